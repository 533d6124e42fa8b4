// FFileType: one kind of file under the names different systems give it, the
// process-wide table of registered types and the content sniffers.
#pragma once

#include <cstdint>

#include "framework/core/CmObject.h"
#include "framework/core/CmStr.h"

class FStream;

// The 76-byte record the COM-style path and file-system faces exchange.
struct FileTypeRecord {
  uint32_t macType;       // machine byte order
  char dosExtension[8];   // at most 7 characters and a terminator
  char name[64];          // at most 63 characters and a terminator
};
static_assert(sizeof(FileTypeRecord) == 76);

class FFileType : public CmObject {
 public:
  CM_DECLARE_CLASS(FFileType, CmObject)

  using Sniffer = const FFileType* (*)(const uint8_t* bytes, int32_t count);

  FFileType() = default;
  FFileType(const char* name, const char* macCode, const char* dosExtension, const char* unixExtension,
            const char* mimeType, const char* mimeType2);
  explicit FFileType(uint32_t macType) : macType(macType) {}
  explicit FFileType(const FileTypeRecord& record);
  FFileType(const FFileType& other) = default;
  FFileType& operator=(const FFileType& other) = default;

  void clear();

  const char* getDosExtension() const { return dosExtension.text(); }
  const char* getUnixExtension() const { return unixExtension.text(); }
  const char* getMimeType() const { return mimeType.text(); }
  const char* getMimeType2() const { return mimeType2.text(); }
  const char* getName() const { return name.text(); }
  uint32_t getMacType() const { return macType; }
  void setName(const char* text) { name = text ? text : ""; }
  void setDosExtension(const char* text);
  void setUnixExtension(const char* text);
  void setMimeTypes(const char* first, const char* second);

  bool isValid() const;
  bool matches(const FFileType& other) const;
  bool isEqual(const CmObject* other) const override;

  void toRecord(FileTypeRecord& record) const;
  void fromRecord(const FileTypeRecord& record);

  bool loadFromArchive(FBinaryArchive& archive) override;
  bool storeToArchive(FBinaryArchive& archive) const override;
  // "MacType", "DosType", "UnixType" and "Name", each only when set; loading leaves the fields
  // whose attribute is missing as they were.
  bool storeAttributes(FAttributes& attributes) const override;
  bool loadAttributes(FAttributes& attributes) override;

  // Four characters, first one most significant; shorter codes are padded with zero bytes.
  static uint32_t codeFromText(const char* text);

  // The table keeps the pointers it is given; registrants own the types.
  static void registerType(const FFileType* type);
  static void registerContentSniffer(Sniffer sniffer);
  static const FFileType* findType(const char* extension);
  // Reads up to 1024 bytes from the stream's position (not undone) and asks
  // every sniffer in registration order.
  static const FFileType* sniffType(FStream& stream);
  // Empties both tables; for tests that need a known table.
  static void resetRegistry();

 private:
  uint32_t macType = 0;
  CmCharString dosExtension;
  CmCharString unixExtension;
  CmCharString mimeType;
  CmCharString mimeType2;
  CmCharString name;
};
