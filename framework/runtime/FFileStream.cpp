// The native file stream: one system call per primitive, error keeping and progress.
#include "framework/runtime/FFileStream.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "framework/core/CmStr.h"
#include "framework/core/FSeekMode.h"
#include "framework/runtime/FNPath.h"
#include "framework/runtime/IProgressNotify.h"

// Carries out stream operations directly on a POSIX descriptor and translates failures into
// Windows error numbers. Operations first pass `refuseWithoutHandle`, then make their system call
// and hand a failing errno to `keepErrno`, which stores the number and the errno together. Only
// the first failure is kept until `clearError`, so `getError` and `getErrorText` describe the
// start of a chain of failures. A progress, when set, is moved before the handle is checked.
CM_CLASS_INFO_RECORD(FFileStream, FStream, &::cm::createInstance<FFileStream>, 0)

namespace {
constexpr uint32_t kInvalidHandle = 6;
constexpr uint32_t kInvalidParameter = 87;
// Bits of the open flags. Unbuffered without write access sets a sector size; unbuffered with
// write access changes how `getSize` measures.
constexpr int32_t kUnbuffered = 0x20;
constexpr int32_t kWriteAccess = 0x02;
}  // namespace

FFileStream::FFileStream(int32_t openMode) : openFlags(openMode) {}

// `path` may be null; otherwise the reference added here is given back in the destructor.
FFileStream::FFileStream(int32_t flags, FNPath* p, int descriptor) : path(p), fd(descriptor), openFlags(flags) {
  if (path) {
    path->addRef();
    fileType = path->fileTypeField();
  }
  struct stat st;
  // Only unbuffered readers need whole sectors; the preferred transfer size is a multiple of one.
  if ((flags & kUnbuffered) && !(flags & kWriteAccess) && fd >= 0 && fstat(fd, &st) == 0)
    sectorSize = static_cast<int32_t>(st.st_blksize);
}

FFileStream::~FFileStream() {
  close();
  cmRelease(path);
  cmRelease(owner);
}

// The new owner is counted before the old one is released, so setting the same owner again cannot
// destroy it in between.
void FFileStream::setOwner(CmObject* fileSystem) {
  if (fileSystem) fileSystem->addRef();
  cmRelease(owner);
  owner = fileSystem;
}

bool FFileStream::close() {
  if (fd < 0) return false;
  int r = ::close(fd);
  // Forgotten even when the close failed: the number may already belong to another open file, and
  // a second attempt could close that one. A repeated call just answers false.
  fd = -1;
  return r == 0;
}

// Answers true when the caller must stop, with error 6 kept unless an earlier one is there.
bool FFileStream::refuseWithoutHandle() {
  if (fd >= 0) return false;
  setError(kInvalidHandle);
  return true;
}

// Repeats short transfers until the count is reached, the file ends or an error occurs. Asking for
// 100 bytes with 60 left gives 60 and keeps no error. The progress has moved by 100 all the same.
int64_t FFileStream::read(void* buffer, int64_t count) {
  if (progress && count > 0) progress->advance(count);
  if (refuseWithoutHandle() || count <= 0) return 0;
  int64_t done = 0;
  auto* out = static_cast<char*>(buffer);
  while (done < count) {
    ssize_t n = ::read(fd, out + done, static_cast<size_t>(count - done));
    if (n < 0) {
      // A signal interrupted the call before any byte was moved, so the same piece is tried again.
      if (errno == EINTR) continue;
      keepErrno(errno);
      break;
    }
    if (n == 0) break;
    done += n;
  }
  return done;
}

int64_t FFileStream::write(const void* buffer, int64_t count) {
  if (progress && count > 0) progress->advance(count);
  if (refuseWithoutHandle() || count <= 0) return 0;
  int64_t done = 0;
  auto* in = static_cast<const char*>(buffer);
  while (done < count) {
    ssize_t n = ::write(fd, in + done, static_cast<size_t>(count - done));
    if (n < 0) {
      if (errno == EINTR) continue;
      keepErrno(errno);
      break;
    }
    // Without this exit a call that accepts nothing would repeat forever. It is kept as a full
    // disk: ENOSPC becomes 112, then code -2004.
    if (n == 0) {
      keepErrno(ENOSPC);
      break;
    }
    done += n;
  }
  return done;
}

int64_t FFileStream::seek(int64_t position, int32_t mode) {
  // Checked before the progress moves, so a refused mode changes nothing but the error.
  if (!isSeekMode(mode)) {
    setError(kInvalidParameter);
    return -1;
  }
  // A seek from the end leaves the progress alone, as its target is not known before the call.
  if (progress) {
    if (mode == kSeekFromStart)
      progress->setPosition(position);
    else if (mode == kSeekFromCurrent)
      progress->advance(position);
  }
  if (refuseWithoutHandle()) return -1;
  off_t r = lseek(fd, static_cast<off_t>(position), seekWhence(mode));
  if (r < 0) {
    keepErrno(errno);
    return -1;
  }
  return r;
}

int64_t FFileStream::tell() {
  if (refuseWithoutHandle()) return -1;
  off_t r = lseek(fd, 0, SEEK_CUR);
  if (r < 0) keepErrno(errno);
  return r;
}

void FFileStream::rewind() {
  if (progress) progress->setPosition(0);
  if (refuseWithoutHandle()) return;
  if (lseek(fd, 0, SEEK_SET) < 0) keepErrno(errno);
}

void FFileStream::flush() {
  if (refuseWithoutHandle()) return;
  // The stream has no buffer of its own; this makes the system write its cached data for the file
  // to the device.
  if (fsync(fd) != 0) keepErrno(errno);
}

int64_t FFileStream::getSize() {
  if (refuseWithoutHandle()) return 0;
  if ((openFlags & kUnbuffered) && (openFlags & kWriteAccess)) {
    const off_t here = lseek(fd, 0, SEEK_CUR);
    // Skipped when the current position is unknown, because there would be no way back to it.
    const off_t end = here < 0 ? -1 : lseek(fd, 0, SEEK_END);
    if (here < 0 || end < 0 || lseek(fd, here, SEEK_SET) < 0) {
      keepErrno(errno);
      return 0;
    }
    return end;
  }
  struct stat st;
  if (fstat(fd, &st) != 0) {
    keepErrno(errno);
    return 0;
  }
  return st.st_size;
}

// A position beyond the end counts as at the end: after cutting a file to 50 bytes at position 80,
// 80 >= 50 answers true.
bool FFileStream::isAtEnd() {
  const int64_t here = tell();
  return here >= getSize();
}

bool FFileStream::setSize(int64_t newSize) {
  if (refuseWithoutHandle()) return false;
  if (newSize < 0) {
    setError(kInvalidParameter);
    return false;
  }
  // The file pointer is not moved by changing the size, so the position is kept as it was.
  while (ftruncate(fd, static_cast<off_t>(newSize)) != 0) {
    if (errno == EINTR) continue;
    keepErrno(errno);
    return false;
  }
  return true;
}

// Answers 0 on failure like `getSize`, but keeps no error and leaves the file pointer alone in
// every mode.
int64_t FFileStream::size() const {
  struct stat st;
  if (fd < 0 || fstat(fd, &st) != 0) return 0;
  return st.st_size;
}

void FFileStream::clearError() {
  windowsError = 0;
  lastErrno = 0;
}

// Number and errno are stored as a pair, so a later failure cannot pair its message with the first
// number.
void FFileStream::setError(uint32_t number, int systemErrno) {
  if (number == 0 || windowsError != 0) return;
  windowsError = number;
  lastErrno = systemErrno;
}

int32_t FFileStream::getError(bool raw) const {
  return raw ? static_cast<int32_t>(windowsError) : codeFromWindowsError(windowsError);
}

int32_t FFileStream::getErrorCode() const { return codeFromWindowsError(windowsError); }

// Errors set without an errno, such as a missing handle, take their text from the table. The
// `strerror` text may be overwritten by a later call, so it should be used or copied at once.
const char* FFileStream::getErrorText() const {
  if (windowsError == 0) return "No error occurred.";
  // The system's own message for what actually failed is the most precise text.
  if (lastErrno) return std::strerror(lastErrno);
  return textOfWindowsError(windowsError);
}

void FFileStream::formatError(CmStr& text) const { text.assign(getErrorText()); }

// Several errnos share a number, so the way back is ambiguous: EACCES, EPERM and EISDIR all become
// 5.
uint32_t FFileStream::windowsErrorFromErrno(int error) {
  switch (error) {
    case 0: return 0;
    case ENOENT: return 2;      // file not found
    case ENOTDIR: return 3;     // path not found
    case EMFILE: case ENFILE: return 4;
    case EACCES: case EPERM: return 5;  // access denied
    case EBADF: return 6;
    case ENOMEM: return 8;
    case EIO: return 31;        // general failure
    case ENOSPC: case EDQUOT: return 112;
    case ENAMETOOLONG: case EINVAL: case EILSEQ: return 123;  // invalid name
    case EEXIST: return 80;
    case ENOTEMPTY: return 145;
    case EBUSY: case ETXTBSY: return 32;  // sharing violation
    case EROFS: return 6009;    // read-only
    case EXDEV: return 17;      // not same device
    case EISDIR: return 5;
    default: return 1117;       // I/O device error: anything else
  }
}

// Coarser again: ENOENT goes 2, then -2002, while ENOTDIR goes 3 and falls to the general -2000.
int32_t FFileStream::codeFromWindowsError(uint32_t n) {
  switch (n) {
    case 0: return 0;
    case 29: case 30: case 31: return -2001;
    case 2: return -2002;
    case 123: return -2003;
    case 112: return -2004;
    case 6009: return -2005;
    case 5: return -2006;
    default: return -2000;
  }
}

// Knows fewer numbers than `windowsErrorFromErrno` produces; 4, 8 or 17 get the general sentence
// here. `getErrorText` comes here only when no errno was kept.
const char* FFileStream::textOfWindowsError(uint32_t n) {
  switch (n) {
    case 0: return "No error occurred.";
    case 2: return "The system cannot find the file.";
    case 3: return "The system cannot find the path.";
    case 5: return "Access is denied.";
    case 29: return "The system cannot write to the device.";
    case 30: return "The system cannot read from the device.";
    case 31: return "A device attached to the system is not functioning.";
    case 6: return "The handle is invalid.";
    case 80: return "The file exists.";
    case 87: return "The parameter is incorrect.";
    case 112: return "There is not enough space on the disk.";
    case 123: return "The filename, directory name, or volume label syntax is incorrect.";
    case 6009: return "The file is read only.";
    default: return "An unexpected error occurred.";
  }
}
