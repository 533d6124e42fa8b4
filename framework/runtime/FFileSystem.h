// FFileSystem: the abstract file system every file operation goes through,
// and FFileIterator, the abstract folder listing it hands out.
#pragma once

#include <cstdint>

#include "framework/core/CmObject.h"
#include "framework/core/CmStr.h"

class FPath;
class FStream;
class CmTime;

// Told about a long copy; answers true from advance() to cancel.
class FCopyProgress {
 public:
  virtual void setRange(int64_t total) = 0;
  virtual void setText(const char* text) = 0;
  virtual bool advance(int64_t bytes) = 0;

 protected:
  ~FCopyProgress() = default;
};

class FFileIterator : public CmObject {
 public:
  CM_DECLARE_CLASS(FFileIterator, CmObject)

  FFileIterator() = default;
  explicit FFileIterator(FPath* folder) : folderRef(folder) {}
  FFileIterator(const FFileIterator& other) : CmObject(other), folderRef(other.folderRef) {}

  virtual FPath* current() { return nullptr; }
  virtual FPath* next() { return nullptr; }
  virtual void reset() {}

 protected:
  FPath* folderRef = nullptr;  // not counted
};

class FFileSystem : public CmObject {
 public:
  CM_DECLARE_CLASS(FFileSystem, CmObject)

  // Open flags.
  static constexpr int32_t kRead = 1;
  static constexpr int32_t kWrite = 2;
  static constexpr int32_t kShareRead = 4;
  static constexpr int32_t kShareWrite = 8;
  static constexpr int32_t kForceWritable = 16;
  static constexpr int32_t kWriteThrough = 32;
  static constexpr int32_t kSequential = 64;

  virtual FStream* createFile(FPath& path, int32_t flags, int32_t* error);
  virtual FStream* openStream(FPath& path, int32_t flags, int32_t* error);
  virtual bool closeStream(FStream* stream);
  virtual bool removeFile(FPath& path);
  virtual bool exists(FPath& path);
  virtual bool rename(FPath& path, const char* newName);
  virtual bool move(FPath& source, FPath& destination, bool update);
  virtual FPath* copy(FPath& source, FPath& destination, FCopyProgress* progress);
  virtual bool createFolder(FPath& path);
  virtual FPath* selectFolder(const char* title, FPath* start);
  virtual FPath* selectExistingFolder(const char* title, FPath* start);
  virtual bool setCurrentFolder(FPath& path);
  virtual bool volumeName(FPath& path, CmStr& out);
  virtual bool removeFolder(FPath& path, bool recursive);
  virtual bool fileTimes(FPath& path, CmTime* modified, CmTime* created);
  virtual int64_t streamSize(FStream* stream);
  virtual int64_t fileSize(FPath& path);
  virtual int32_t unusedOperation() { return 0; }
  virtual bool makeValidName(CmStr& name, char replacement);
  virtual FFileIterator* newIterator(FPath* path, int32_t mode);
  virtual int32_t countEntries(FPath& folder, bool countFolders, bool recursive, int64_t* totalSize);

  // Copies between two file systems; the destination path for the caller, or null.
  // A failed copy leaves no partial destination behind.
  static FPath* copyBetween(FFileSystem& sourceSystem, FPath& source, FFileSystem& destinationSystem,
                            FPath& destination, FCopyProgress* progress, bool overwrite, int32_t extraFlags);
};
