// IVstFileSystem: the one file-system interface behind every support path and stream.
#pragma once

#include <cstdint>

class VstPath;
class VstFileStream;
class IVstFileStream;

// Told about a long copy; asked after each block whether to stop.
class IVstProgress {
 public:
  virtual ~IVstProgress() = default;
  virtual void setBytesDone(int64_t bytes) = 0;
  virtual bool isCanceled() = 0;
};

// Open-mode bits shared by every implementation.
enum VstOpenMode : int32_t {
  kVstOpenRead = 0x01,
  kVstOpenWrite = 0x02,  // creates the file when missing and empties an existing one
  kVstOpenThrough = 0x20,  // write-through with write; a hint only for reading
};

class IVstFileSystem {
 public:
  virtual ~IVstFileSystem() = default;
  virtual bool exists(const VstPath* path) = 0;
  // Parent folders are not created; true when the folder is already there.
  virtual bool createDirectory(const VstPath* path) = 0;
  virtual void getPathText(const VstPath* path, char* buffer) = 0;
  // Without progress the copy refuses an existing target.
  virtual bool copyFile(const VstPath* source, const VstPath* target, IVstProgress* progress) = 0;
  // Whole seconds since 1601-01-01; 0 when the file cannot be read.
  virtual int64_t modificationTime(const VstPath* path) = 0;
  // A native stream for `stream`'s path, owned by the caller; null when the file cannot be opened.
  virtual IVstFileStream* createStream(VstFileStream* stream, int32_t mode) = 0;
};

// The installed file system, or the disk file system when none is installed.
IVstFileSystem* getVstFileSystem();
// Installs the object that answers for the library (not owned); null restores the disk one.
void setVstFileSystem(IVstFileSystem* fileSystem);

// The plain disk implementation.
class VstDiskFileSystem : public IVstFileSystem {
 public:
  bool exists(const VstPath* path) override;
  bool createDirectory(const VstPath* path) override;
  void getPathText(const VstPath* path, char* buffer) override;
  bool copyFile(const VstPath* source, const VstPath* target, IVstProgress* progress) override;
  int64_t modificationTime(const VstPath* path) override;
  IVstFileStream* createStream(VstFileStream* stream, int32_t mode) override;
};
