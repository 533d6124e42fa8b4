// The disk file system and the library's installed instance.
#include "support/IVstFileSystem.h"

#include <atomic>
#include <cerrno>
#include <sys/stat.h>

#include "support/VstFileStream.h"
#include "support/VstNativeFileStream.h"
#include "support/VstPath.h"

namespace {
// Not owned: the installed object must outlive its use. The release store and acquire load make
// sure that a thread seeing the pointer also sees the finished object.
std::atomic<IVstFileSystem*> gInstalled{nullptr};

// Seconds between 1601-01-01 and 1970-01-01.
constexpr int64_t kEpochShift = 11644473600LL;
constexpr int64_t kCopyBlock = 16384;

// Needs an output of VstPath::kBufferSize bytes. A null path leaves an empty string, and empty
// text counts as failure, so callers skip the system call.
bool pathText(const VstPath* path, char* out) {
  out[0] = 0;
  if (!path) return false;
  path->getText(out);
  return out[0] != 0;
}
}  // namespace

IVstFileSystem* getVstFileSystem() {
  static VstDiskFileSystem disk;
  IVstFileSystem* installed = gInstalled.load(std::memory_order_acquire);
  return installed ? installed : &disk;
}

void setGlobalFileSystem(IVstFileSystem* fileSystem) { gInstalled.store(fileSystem, std::memory_order_release); }

// stat follows links and accepts folders as well as files.
bool VstDiskFileSystem::exists(const VstPath* path) {
  char name[VstPath::kBufferSize];
  struct stat info;
  return pathText(path, name) && stat(name, &info) == 0;
}

bool VstDiskFileSystem::createDirectory(const VstPath* path) {
  if (exists(path)) return true;
  char name[VstPath::kBufferSize];
  // The process umask narrows the mode: with 022 the folder gets 0755.
  return pathText(path, name) && mkdir(name, 0777) == 0;
}

void VstDiskFileSystem::getPathName(char* buffer, const VstPath* path) {
  if (buffer) pathText(path, buffer);
}

bool VstDiskFileSystem::copyFile(const VstPath* source, const VstPath* target, int32_t flags, IVstProgress* progress) {
  (void)flags;
  if (!source || !target) return false;
  if (!progress && exists(target)) return false;
  return copyThroughStreams(source, target, progress);
}

bool VstDiskFileSystem::copyThroughStreams(const VstPath* source, const VstPath* target, IVstProgress* progress) {
  if (!source || !target) return false;
  VstFileStream in(source);
  VstFileStream out(target);
  // The source is opened first, so a missing source fails before the target is created or emptied.
  if (!in.open(kVstOpenRead) || !out.open(kVstOpenWrite)) return false;
  uint8_t block[kCopyBlock];
  int64_t done = 0;
  for (;;) {
    const int64_t got = in.read(block, kCopyBlock);
    if (got < 0) return false;
    if (got == 0) return true;
    if (out.write(block, got) != got) return false;
    done += got;
    if (progress) {
      // Reports the running total: a 40000-byte file read in full blocks gives 16384, 32768 and
      // 40000. A cancel is noticed only after a block is written, and that data stays in the
      // target.
      progress->setBytesDone(done);
      if (progress->isCanceled()) return false;
    }
  }
}

int64_t VstDiskFileSystem::getModificationTime(const VstPath* path) {
  char name[VstPath::kBufferSize];
  struct stat info;
  // Folders and other non-regular entries give 0, the same answer as a missing file.
  if (!pathText(path, name) || stat(name, &info) != 0 || !S_ISREG(info.st_mode)) return 0;
  return static_cast<int64_t>(info.st_mtime) + kEpochShift;
}

IVstFileStream* VstDiskFileSystem::createStream(VstFileStream* stream, int32_t mode) {
  if (!stream) return nullptr;
  return VstNativeFileStream::create(stream, mode);
}
