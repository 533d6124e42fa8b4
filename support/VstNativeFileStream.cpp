// Disk streams over POSIX descriptors.
#include "support/VstNativeFileStream.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "framework/core/FSeekMode.h"
#include "support/IVstFileSystem.h"

// Implements the native stream over one POSIX descriptor. create is the sole way in: it builds the
// object, runs open with the owner's path, and deletes the object again if that fails, so callers
// never hold an unopened one. Transfers loop until the full count is done, the data ends or an
// error occurs, and failures leave errno in error.
VstNativeFileStream* VstNativeFileStream::create(VstFileStream* owner, int32_t mode) {
  auto* stream = new (std::nothrow) VstNativeFileStream(owner);
  if (stream && !stream->open(mode)) {
    delete stream;
    return nullptr;
  }
  return stream;
}

VstNativeFileStream::~VstNativeFileStream() {
  // Stays -1 when opening failed, and there is then nothing to close.
  if (descriptor >= 0) ::close(descriptor);
}

bool VstNativeFileStream::open(int32_t mode) {
  char name[2048] = {};
  owner->getPath().getText(name);
  if (!name[0]) return false;
  int flags = O_CLOEXEC;
  const bool reading = mode & kVstOpenRead;
  if (mode & kVstOpenWrite) {
    // An overwritten file must not keep stale bytes past its new end.
    flags |= (reading ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC;
    // With O_DSYNC each write returns after its data has reached the storage device.
    if (mode & kVstOpenThrough) flags |= O_DSYNC;
  } else {
    flags |= O_RDONLY;
  }
  // The process umask narrows the 0666 permissions of a newly created file.
  descriptor = ::open(name, flags, 0666);
  if (descriptor < 0) {
    error = errno;
    return false;
  }
  struct stat info;
  // A directory can be opened read-only, so it has to be refused here. The descriptor is released
  // by the destructor when create deletes the stream.
  if (fstat(descriptor, &info) == 0 && S_ISDIR(info.st_mode)) {
    error = EISDIR;
    return false;
  }
  return true;
}

bool VstNativeFileStream::setSize(int64_t newSize) {
  if (ftruncate(descriptor, newSize) != 0) {
    error = errno;
    return false;
  }
  return true;
}

int64_t VstNativeFileStream::size() {
  struct stat info;
  if (fstat(descriptor, &info) != 0) {
    error = errno;
    return -1;
  }
  return info.st_size;
}

int64_t VstNativeFileStream::tell() { return lseek(descriptor, 0, SEEK_CUR); }
void VstNativeFileStream::rewind() { lseek(descriptor, 0, SEEK_SET); }

int64_t VstNativeFileStream::seek(int64_t offset, int32_t origin) {
  const off_t at = lseek(descriptor, offset, seekWhence(origin));
  if (at < 0) error = errno;
  return at;
}

int64_t VstNativeFileStream::write(const void* data, int64_t count) {
  int64_t done = 0;
  const auto* bytes = static_cast<const uint8_t*>(data);
  while (done < count) {
    const ssize_t n = ::write(descriptor, bytes + done, static_cast<size_t>(count - done));
    // A signal that interrupts the call before any byte moved is no failure; the same remainder is
    // tried again.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error = errno;
      break;
    }
    done += n;
  }
  return done;
}

int64_t VstNativeFileStream::read(void* data, int64_t count) {
  int64_t done = 0;
  auto* bytes = static_cast<uint8_t*>(data);
  while (done < count) {
    const ssize_t n = ::read(descriptor, bytes + done, static_cast<size_t>(count - done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) error = errno;
    // Zero means the end of the file, so a short count without an error is normal there.
    if (n <= 0) break;
    done += n;
  }
  return done;
}
