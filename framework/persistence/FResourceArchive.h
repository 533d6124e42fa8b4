// FResourceArchive: the file archive on the resource file format (".qrf"):
// a header line, the entries' data (stored or compressed), the directory and
// a trailer at the very end. Skin packages and content archives use it.
#pragma once

#include <cstdint>
#include <string>

#include "framework/persistence/FFileArchive.h"

class FCompressionEngine;
class FFileType;
class FResourceArchive;

// One entry of a resource file.
class FResourceEntry : public FFileArchiveNode {
 public:
  CM_DECLARE_CLASS(FResourceEntry, FFileArchiveNode)

  static constexpr int32_t kFolder = 1;
  static constexpr int32_t kFile = 2;
  static constexpr int32_t kCompressed = 4;

  FResourceEntry() : typeFlags(kFile) {}
  explicit FResourceEntry(bool folder) : typeFlags(folder ? kFolder : kFile) {}
  FResourceEntry(const FResourceEntry& other) = default;

  bool isFolder() const override { return (typeFlags & kFolder) != 0; }
  void getDisplayName(CmStr& out) const override { out = name; }
  void getName(CmStr& out) const override { out = name; }
  void setName(const char* text) override { name = text ? text : ""; }
  int64_t getOffset() const override { return offset; }
  int64_t getStoredSize() const override { return storedSize; }
  int64_t getSize() const override { return size; }

  int32_t typeFlags;
  int64_t offset = 0;
  int64_t storedSize = 0;
  int64_t size = 0;
  CmCharString name;
};

// Told about the entries of an import or a save.
class IResourceEntryHandler {
 public:
  virtual ~IResourceEntryHandler() = default;
  // Whether a file or folder of a folder being imported is taken.
  virtual bool acceptSource(FNPath& diskPath) = 0;
  // Before the entry's data is written.
  virtual void beforeAdd(FResourceArchive& archive, FFileArchiveNode& node) = 0;
  // The entry's data cannot be opened during a save; `abort` arrives true and
  // is cleared to skip the entry and go on.
  virtual void sourceMissing(FResourceArchive& archive, FFileArchiveNode& node, bool& abort) = 0;
};

class FResourceArchive : public FFileArchive {
 public:
  CM_CLASS_NAME_OPERATIONS(FResourceArchive, FFileArchive)
  static ClassInfo classInfo;
  const ClassInfo* getClassInfo() const override { return &FResourceArchive::classInfo; }

  static constexpr const char* kHeaderLine = "Quillmark Resource File\r\n";
  static constexpr int32_t kHeaderSize = 25;

  // createFromFolder flags.
  static constexpr int32_t kIncludeSubFolders = 1;
  static constexpr int32_t kCompress = 2;
  static constexpr int32_t kSkipEmptyFolders = 4;

  FResourceArchive() = default;
  explicit FResourceArchive(const FPath& containerPath) : FFileArchive(containerPath) {}
  explicit FResourceArchive(FStream* container) : FFileArchive(container) {}
  ~FResourceArchive() override;

  bool createFromFolder(FNPath& folder, int32_t flags, FCopyProgress* progress, const FUID* engineId) override;
  bool open() override;
  // Why the last `open` failed, for the user; empty after one that succeeded.
  const std::string& getOpenProblem() const { return openProblem; }
  bool save(int32_t flags, FPath* target, FCopyProgress* progress) override;
  bool close() override;
  FFileArchiveNode* newNode(bool folder) override;

  FStream* openNodeStream(FFileArchiveNode& node, int32_t mode, int32_t* error) override;
  bool closeStream(FStream* stream) override;
  int64_t getStreamSize(FStream* stream) override;

  // A new, empty resource file at the archive's path; flag kCompress selects the engine.
  virtual bool create(int32_t flags, const FUID* engineId);
  // The directory and trailer, written at the container's position.
  virtual bool writeDirectory();

  // With an id, the registered engine of that class; without, the first
  // "Compression Engine" component. Answers whether an engine is set.
  bool selectEngine(const FUID* engineId);
  FCompressionEngine* getEngine() const { return engine; }
  // Appends one entry's data to the container.
  bool addData(FStream& source, FResourceEntry& entry, FCopyProgress* progress);

  void setEntryHandler(IResourceEntryHandler* handler) { entryHandler = handler; }
  IResourceEntryHandler* getEntryHandler() const { return entryHandler; }

  // 0: version 2 with an engine, 1 without; 3 or more: that version.
  static void setWriteVersion(int16_t version);
  static int16_t getWriteVersion();
  // Makes `open` tell the user when the file's compression engine is missing.
  static void setShowErrors(bool show);

  // Registers the resource file type, its sniffer and the virtual-file-system
  // handler; runs once however often it is called.
  static bool registerTypes();
  static const FFileType& fileType();

 private:
  bool importFolder(FNPath& folder, FResourceEntry& into, int32_t flags, FCopyProgress* progress, int32_t divisor,
                    int32_t depth);
  bool writeEntries(FResourceArchive& target, FFileArchiveNode& folder, FCopyProgress* progress, bool& cancelled);
  bool readDirectory(int64_t fileSize);

  FCompressionEngine* engine = nullptr;
  IResourceEntryHandler* entryHandler = nullptr;
  std::string openProblem;
};
