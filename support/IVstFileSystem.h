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

// copyFile flags.
constexpr int32_t kVstCopyByReference = 0x01;

class IVstFileSystem {
 public:
  virtual ~IVstFileSystem() = default;
  virtual bool exists(const VstPath* path) = 0;
  // Parent folders are not created; true when the folder is already there.
  virtual bool createDirectory(const VstPath* path) = 0;
  // The path's display text into `buffer` of VstPath::kBufferSize bytes, cut to fit.
  virtual void getPathName(char* buffer, const VstPath* path) = 0;
  // Without progress the copy refuses an existing target. Flag bit 0 (kVstCopyByReference) lets
  // a file system that can keep a reference to the source do so instead of copying its bytes.
  virtual bool copyFile(const VstPath* source, const VstPath* target, int32_t flags, IVstProgress* progress) = 0;
  // Whole seconds, 0 when the file cannot be read; native files count from 1601-01-01.
  virtual int64_t getModificationTime(const VstPath* path) = 0;
  // A native stream for `stream`'s path, owned by the caller; null when the file cannot be opened.
  virtual IVstFileStream* createStream(VstFileStream* stream, int32_t mode) = 0;
};

// The installed file system, or the disk file system when none is installed.
IVstFileSystem* getVstFileSystem();
// Installs the object that answers for the library (not owned); null restores the disk one.
void setGlobalFileSystem(IVstFileSystem* fileSystem);

// The plain disk implementation: the native behaviour other file systems fall back on.
class VstDiskFileSystem : public IVstFileSystem {
 public:
  bool exists(const VstPath* path) override;
  bool createDirectory(const VstPath* path) override;
  void getPathName(char* buffer, const VstPath* path) override;
  bool copyFile(const VstPath* source, const VstPath* target, int32_t flags, IVstProgress* progress) override;
  int64_t getModificationTime(const VstPath* path) override;
  IVstFileStream* createStream(VstFileStream* stream, int32_t mode) override;

  // Source opened for reading, target for writing, 16384-byte blocks, the running total told to
  // the progress after each write; false on a short write, a cancel or a failed open.
  static bool copyThroughStreams(const VstPath* source, const VstPath* target, IVstProgress* progress);
};
