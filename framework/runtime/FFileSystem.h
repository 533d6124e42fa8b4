// FFileSystem: the abstract file system every file operation goes through,
// and FFileIterator, the abstract folder listing it hands out.
#pragma once

#include <cstdint>

#include "framework/core/CmObject.h"
#include "framework/core/CmStr.h"

class FPath;
class FStream;
class CmTime;

// The progress a copy reports to. Positions are byte counts divided by the divisor; the copy
// lends its own cancel flag to a progress that has none.
class FCopyProgress {
 public:
  virtual void begin() {}
  virtual void end() {}
  virtual void setText(const char* text) { (void)text; }
  // The range maximum, in positions.
  virtual void setRange(int64_t maximum) { (void)maximum; }
  virtual void setPosition(int64_t position) { (void)position; }
  virtual int64_t getPosition() { return 0; }
  // Told the bytes each block moved; answers true to cancel the copy.
  virtual bool advance(int64_t bytes) {
    (void)bytes;
    return false;
  }
  virtual bool isCanceled() { return cancelFlag && *cancelFlag; }
  virtual void setCancelFlag(uint8_t* flag) { cancelFlag = flag; }
  virtual uint8_t* getCancelFlag() { return cancelFlag; }
  // 1: the copy picks a divisor that keeps positions within 31 bits.
  virtual int32_t getDivisor() { return 1; }

 protected:
  ~FCopyProgress() = default;

 private:
  uint8_t* cancelFlag = nullptr;
};

class FFileIterator : public CmObject {
 public:
  CM_DECLARE_CLASS(FFileIterator, CmObject)

  FFileIterator() = default;
  explicit FFileIterator(FPath* folder) : folderRef(folder) {}
  FFileIterator(const FFileIterator& other) : CmObject(other), folderRef(other.folderRef) {}

  // The entry the iterator stands on, or null at the end. The path belongs to the iterator and
  // stays valid until the next call on it.
  virtual FPath* current() { return nullptr; }
  // The same path as `current`, then the iterator moves on; null when no entry is left.
  virtual FPath* next() { return nullptr; }
  // Back before the first entry.
  virtual void restart() {}

 protected:
  FPath* folderRef = nullptr;  // not counted
};

// The base answers as a file system that supports nothing, except `copy` and `countEntries`,
// which it builds from the other operations.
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

  // Creates the file or truncates an existing one. `error` (may be null) gets the system's
  // error number.
  virtual FStream* createStream(FPath& path, int32_t flags, int32_t* error);
  // The file must exist.
  virtual FStream* openStream(FPath& path, int32_t flags, int32_t* error);
  // Closes a stream this file system handed out and releases the caller's reference.
  virtual bool closeStream(FStream* stream);
  virtual bool removeFile(FPath& path);
  virtual bool exists(FPath& path);
  virtual bool rename(FPath& path, const char* newName);
  virtual bool move(FPath& source, FPath& destination, bool update);
  // Never replaces an existing destination. The destination path for the caller, or null.
  virtual FPath* copy(FPath& source, FPath& destination, FCopyProgress* progress);
  virtual bool createFolder(FPath& path);
  // Ask the user for a folder that may be created, or an existing one.
  virtual FPath* selectNewFolder(const char* title, FPath* start);
  virtual FPath* selectFolder(const char* title, FPath* start);
  virtual bool setCurrentFolder(FPath& path);
  virtual bool getVolumeName(FPath& path, CmStr& out);
  virtual bool removeFolder(FPath& path, bool recursive);
  // The base answers true and leaves the times alone.
  virtual bool getFileTimes(FPath& path, CmTime* modified, CmTime* created);
  virtual int64_t getStreamSize(FStream* stream);
  virtual int64_t getFileSize(FPath& path);
  // Kept free in the order of operations; no file system answers anything but 0.
  virtual int32_t reservedOperation(intptr_t argument) {
    (void)argument;
    return 0;
  }
  // True when the name was changed; the base changes nothing and answers true.
  virtual bool makeValidName(CmStr& name, char replacement);
  virtual FFileIterator* newIterator(FPath* path, int32_t mode);
  // Files count 1 and add their size to `totalSize` (may be null); folders count 1 only with
  // `countFolders` and are entered with `recursive`. 0 for a folder that cannot be listed.
  virtual int32_t countEntries(FPath& folder, bool countFolders, bool recursive, int64_t* totalSize);

  // Copies between two file systems in 64 KiB blocks. Refuses an existing destination unless
  // `overwrite`; a copy that fails or is cancelled removes the destination. `error` (may be
  // null) gets the open and create errors. The destination path for the caller, or null.
  static FPath* copyBetween(FFileSystem& sourceSystem, FPath& source, FFileSystem& destinationSystem,
                            FPath& destination, FCopyProgress* progress, bool overwrite, int32_t* error);
};
