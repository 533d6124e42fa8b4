// FNPath: the path of the native file system: native separators, Windows-form
// text accepted on input, names compared without regard to case.
#pragma once

#include <cstdint>

#include "framework/runtime/FPath.h"

class FNPath : public FPath {
 public:
  CM_DECLARE_CLASS(FNPath, FPath)

  // The standard base folders of the standard-folder constructor.
  enum BaseFolder : int32_t { kUserData = 1, kTemporary = 2, kModule = 3, kSystem = 4 };
  // Longest native text accepted by getNativePath (the platform's limit).
  static constexpr int32_t kMaxPath = 4096;

  explicit FNPath(uint16_t kind = kFile);
  FNPath(const char* name, const FNPath& parent, uint16_t kind);
  FNPath(const FNPath& other);
  FNPath(const char* nativeText, uint16_t kind);
  FNPath(const FNPath& base, const FNPath& target);
  FNPath(const char* name, int32_t baseFolder, uint16_t kind, const char* subFolder, bool create);
  FNPath& operator=(const FNPath& other);

  bool isEqual(const CmObject* other) const override;
  int32_t compare(const CmObject* other) const override;
  bool loadFromArchive(FBinaryArchive& archive) override;
  bool storeToArchive(FBinaryArchive& archive) const override;
  // "Name", "Path", "Type" and "FileType"; loading also reads "PathType".
  bool storeAttributes(FAttributes& attributes) const override;
  bool loadAttributes(FAttributes& attributes) override;

  bool makeUnique() override;
  void appendTypeExtension(bool replace) override;
  void determineFileType(bool sniff) override;
  bool isAbsolute() const override;
  bool isRootText(const char* text) const override;
  void setPath(const char* text, uint16_t newKind) override;
  bool isCaseSensitive() const override { return false; }

  virtual bool makeValid(char replacement);
  virtual int32_t getCachedSize() const { return cachedSize == -1 ? 0 : cachedSize; }
  // Writes the full text; an empty text when it would not fit kMaxPath.
  virtual bool getNativePath(char* buffer, int32_t size = kMaxPath) const;
  virtual void setNativePath(const char* text);

  void setCachedSize(int32_t size) { cachedSize = size; }

  // The full text under `key` in the settings group "Default Paths" of the
  // process-wide settings pool; false for an empty key or without the pool.
  bool storeDefaultPath(const char* key) const;
  // Name and folder from the remembered text; kind and flags stay.
  bool loadDefaultPath(const char* key);
  bool makeRelative(const FNPath& base, const FNPath& target);
  bool makeRelativeTo(const FNPath& base);
  FNPath* resolveRelative(const FNPath& base) const;  // new path for the caller, or null
  bool resolveRelativeInPlace(const FNPath& base);
  int32_t countParentSteps() const;

  // The text rules every native path and the native file system share.
  static bool rootText(const char* text);
  static bool absoluteFolderText(const char* folderText);

 private:
  int32_t cachedSize = -1;
};
