/*
 * Shares memory and wake-ups between two processes through POSIX named objects. One side calls
 * create, which makes the object exclusively and remembers its path so that close unlinks it; the
 * other calls open, which attaches only to an object of the same user and leaves the name in place
 * at close. Both calls first drop whatever the instance held, so one can be reused, and both
 * return false with the instance empty on failure.
 */
#include "platform/rewire/ReWireShared.h"

#include <fcntl.h>
#include <semaphore.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#if defined(__SANITIZE_THREAD__)
// GCC announces ThreadSanitizer with this macro, Clang through __has_feature below.
#define VARNIX_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define VARNIX_TSAN 1
#endif
#endif
#ifdef VARNIX_TSAN
#include <sanitizer/tsan_interface.h>
#endif

namespace plat::rewire {

bool isValidIpcName(const std::string& name) {
  return !name.empty() && name.size() <= 188 && name.find('/') == std::string::npos;
}

namespace {
// A failed fstat counts as not ours.
bool ownedByUs(int fd) {
  struct stat info {};
  return fstat(fd, &info) == 0 && info.st_uid == geteuid();
}
}  // namespace

bool SharedSection::create(const std::string& name, size_t size) {
  close();
  if (!isValidIpcName(name) || size == 0) return false;
  const std::string path = "/" + name;
  int fd = shm_open(path.c_str(), O_CREAT | O_EXCL | O_RDWR, 0600);
  if (fd < 0 && errno == EEXIST) {
    // Left by a mixer of ours that died; another user's object stays untouched.
    const int old = shm_open(path.c_str(), O_RDONLY, 0);
    const bool ours = old >= 0 && ownedByUs(old);
    if (old >= 0) ::close(old);
    if (!ours) return false;
    // Unlinking removes only the name: a process that still maps the old section keeps that
    // memory, and the new section starts zero-filled.
    shm_unlink(path.c_str());
    fd = shm_open(path.c_str(), O_CREAT | O_EXCL | O_RDWR, 0600);
  }
  if (fd < 0) return false;
  // A new object has length 0, and touching mapped pages beyond its end raises SIGBUS, so the size
  // is set before mapping.
  if (ftruncate(fd, static_cast<off_t>(size)) != 0) {
    ::close(fd);
    shm_unlink(path.c_str());
    return false;
  }
  // The mapping stays valid after its descriptor is closed.
  void* mapped = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  ::close(fd);
  if (mapped == MAP_FAILED) {
    shm_unlink(path.c_str());
    return false;
  }
  view = mapped;
  length = size;
  owned = path;
  return true;
}

bool SharedSection::open(const std::string& name) {
  close();
  if (!isValidIpcName(name)) return false;
  const int fd = shm_open(("/" + name).c_str(), O_RDWR, 0);
  if (fd < 0) return false;
  struct stat info {};
  if (fstat(fd, &info) != 0 || info.st_uid != geteuid() || info.st_size <= 0) {
    ::close(fd);
    return false;
  }
  void* mapped = mmap(nullptr, static_cast<size_t>(info.st_size), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  ::close(fd);
  if (mapped == MAP_FAILED) return false;
  view = mapped;
  length = static_cast<size_t>(info.st_size);
  return true;
}

void SharedSection::close() {
  if (view) munmap(view, length);
  if (!owned.empty()) shm_unlink(owned.c_str());
  view = nullptr;
  length = 0;
  owned.clear();
}

bool NamedEvent::create(const std::string& name) {
  close();
  if (!isValidIpcName(name)) return false;
  const std::string path = "/" + name;
  // The initial count of 0 makes the event start unset.
  sem_t* sem = sem_open(path.c_str(), O_CREAT | O_EXCL, 0600, 0);
  if (sem == SEM_FAILED && errno == EEXIST) {
    // Named semaphores are files of the shared-memory folder, "sem." before the name.
    const int old = shm_open(("/sem." + name).c_str(), O_RDONLY, 0);
    const bool ours = old >= 0 && ownedByUs(old);
    if (old >= 0) ::close(old);
    if (!ours) return false;
    sem_unlink(path.c_str());
    sem = sem_open(path.c_str(), O_CREAT | O_EXCL, 0600, 0);
  }
  if (sem == SEM_FAILED) return false;
  handle = sem;
  owned = path;
  return true;
}

bool NamedEvent::open(const std::string& name) {
  close();
  if (!isValidIpcName(name)) return false;
  // sem_open gives no descriptor to ask for the owner, so the semaphore's file is checked first.
  const int probe = shm_open(("/sem." + name).c_str(), O_RDONLY, 0);
  const bool ours = probe >= 0 && ownedByUs(probe);
  if (probe >= 0) ::close(probe);
  if (!ours) return false;
  sem_t* sem = sem_open(("/" + name).c_str(), 0);
  if (sem == SEM_FAILED) return false;
  handle = sem;
  return true;
}

void NamedEvent::close() {
  if (handle) sem_close(static_cast<sem_t*>(handle));
  if (!owned.empty()) sem_unlink(owned.c_str());
  handle = nullptr;
  owned.clear();
}

void NamedEvent::set() {
  if (!handle) return;
  int value = 0;
  // Two sets in a row with no wait between them leave the count at 1, so a single wait uses up
  // both.
  if (sem_getvalue(static_cast<sem_t*>(handle), &value) == 0 && value == 0) sem_post(static_cast<sem_t*>(handle));
}

void NamedEvent::reset() {
  if (!handle) return;
  while (sem_trywait(static_cast<sem_t*>(handle)) == 0) {
  }
}

NamedEvent::Result NamedEvent::wait(int32_t milliseconds) {
  if (!handle) return Result::kFailed;
  sem_t* sem = static_cast<sem_t*>(handle);
  if (milliseconds < 0) {
    while (sem_wait(sem) != 0) {
      if (errno != EINTR) return Result::kFailed;
    }
    return Result::kSet;
  }
  timespec until {};
  clock_gettime(CLOCK_MONOTONIC, &until);
  // For 1500 ms from a clock at 10.7 s: seconds become 11, nanoseconds 1,200,000,000, and the
  // carry below makes it 12.2 s.
  until.tv_sec += milliseconds / 1000;
  until.tv_nsec += static_cast<long>(milliseconds % 1000) * 1000000L;
  if (until.tv_nsec >= 1000000000L) {
    until.tv_sec += 1;
    until.tv_nsec -= 1000000000L;
  }
  // The deadline is absolute, so going round again after a signal does not lengthen the wait.
  while (sem_clockwait(sem, CLOCK_MONOTONIC, &until) != 0) {
    if (errno == ETIMEDOUT) return Result::kTimedOut;
    if (errno != EINTR) return Result::kFailed;
  }
#ifdef VARNIX_TSAN
  // ThreadSanitizer sees sem_post and sem_wait but not sem_clockwait: without this, what a thread
  // of this process wrote before the post reads here as a race.
  __tsan_acquire(sem);
#endif
  return Result::kSet;
}

}  // namespace plat::rewire
