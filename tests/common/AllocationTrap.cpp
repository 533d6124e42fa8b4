// The allocation trap: every global operator new and delete, checked against the audio-block scope.
// Each replacement forwards to the allocator it replaces (the sanitizer's when there is one, found
// with RTLD_NEXT), so the sanitizers keep checking what was allocated and how it was freed. Under a
// sanitizer its allocator also reports every malloc, calloc, realloc and free to the trap. And
// pthread_mutex_lock is interposed: a lock taken inside a block may wait for another thread.
#include "tests/common/AllocationTrap.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/system/AudioBlockScope.h"

extern "C" void __sanitizer_print_stack_trace() __attribute__((weak));
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void*, size_t),
                                                         void (*)(const volatile void*)) __attribute__((weak));
// Where a sanitizer watches locks, its own pthread_mutex_lock; forwarding past it would hide every
// lock from it.
extern "C" int __interceptor_pthread_mutex_lock(pthread_mutex_t*) __attribute__((weak));

namespace {

std::atomic<int> hits{0};
// Inside the trap's own report (gtest allocates its messages) and inside AllocationsAllowed.
thread_local int reporting = 0;
thread_local int allowed = 0;
// Inside a replaced operator: what it forwards to may call another form (libstdc++'s nothrow and
// sized forms call the plain ones, which are ours again) or malloc (the sanitizer's hook), and
// one allocation is one finding.
thread_local int forwarding = 0;
bool mallocHooked = false;

void caught(const char* what) {
  if (!plat::sys::inAudioBlock() || reporting > 0 || allowed > 0 || forwarding > 0) return;
  ++reporting;
  hits.fetch_add(1, std::memory_order_relaxed);
  ADD_FAILURE() << what << " inside an audio block (the audio thread must not allocate, free or wait)";
  if (__sanitizer_print_stack_trace) __sanitizer_print_stack_trace();
  --reporting;
}

[[noreturn]] void unresolved(const char* symbol) {
  static const char text[] = "allocation trap: the replaced allocator could not be found: ";
  (void)!write(2, text, sizeof text - 1);
  (void)!write(2, symbol, std::strlen(symbol));
  (void)!write(2, "\n", 1);
  std::abort();
}

// The next definition of the symbol after this program's own, looked up once. dlsym allocates
// with malloc, never with operator new, so the first call cannot come back here.
template <typename Function>
Function next(std::atomic<void*>& cache, const char* symbol) {
  void* found = cache.load(std::memory_order_acquire);
  if (found == nullptr) {
    found = dlsym(RTLD_NEXT, symbol);
    if (found == nullptr) unresolved(symbol);
    cache.store(found, std::memory_order_release);
  }
  return reinterpret_cast<Function>(found);
}

void onMalloc(const volatile void*, size_t) { caught("malloc"); }

void onFree(const volatile void* pointer) {
  if (pointer != nullptr) caught("free");
}

// Counts the thread into a replaced operator for as long as it forwards.
struct Forwarding {
  Forwarding() { ++forwarding; }
  ~Forwarding() { --forwarding; }
};

}  // namespace

extern "C" int pthread_mutex_lock(pthread_mutex_t* mutex) {
  caught("pthread_mutex_lock");
  if (__interceptor_pthread_mutex_lock) return __interceptor_pthread_mutex_lock(mutex);
  static std::atomic<void*> cache{nullptr};
  return next<int (*)(pthread_mutex_t*)>(cache, "pthread_mutex_lock")(mutex);
}

// One replacement per form: check, then call the form it replaces.
#define VARNIX_NEW(signature, mangled, ...)                                             \
  void* operator new signature {                                                        \
    caught("operator new");                                                             \
    static std::atomic<void*> cache{nullptr};                                           \
    const Forwarding inside;                                                            \
    return next<void* (*) signature>(cache, #mangled)(__VA_ARGS__);                     \
  }
#define VARNIX_NEW_ARRAY(signature, mangled, ...)                                       \
  void* operator new[] signature {                                                      \
    caught("operator new[]");                                                           \
    static std::atomic<void*> cache{nullptr};                                           \
    const Forwarding inside;                                                            \
    return next<void* (*) signature>(cache, #mangled)(__VA_ARGS__);                     \
  }
#define VARNIX_DELETE(signature, mangled, ...)                                          \
  void operator delete signature noexcept {                                             \
    if (pointer != nullptr) caught("operator delete");                                  \
    static std::atomic<void*> cache{nullptr};                                           \
    const Forwarding inside;                                                            \
    next<void (*) signature>(cache, #mangled)(__VA_ARGS__);                             \
  }
#define VARNIX_DELETE_ARRAY(signature, mangled, ...)                                    \
  void operator delete[] signature noexcept {                                           \
    if (pointer != nullptr) caught("operator delete[]");                                \
    static std::atomic<void*> cache{nullptr};                                           \
    const Forwarding inside;                                                            \
    next<void (*) signature>(cache, #mangled)(__VA_ARGS__);                             \
  }

VARNIX_NEW((std::size_t size), _Znwm, size)
VARNIX_NEW_ARRAY((std::size_t size), _Znam, size)
VARNIX_NEW((std::size_t size, const std::nothrow_t& tag) noexcept, _ZnwmRKSt9nothrow_t, size, tag)
VARNIX_NEW_ARRAY((std::size_t size, const std::nothrow_t& tag) noexcept, _ZnamRKSt9nothrow_t, size, tag)
VARNIX_NEW((std::size_t size, std::align_val_t align), _ZnwmSt11align_val_t, size, align)
VARNIX_NEW_ARRAY((std::size_t size, std::align_val_t align), _ZnamSt11align_val_t, size, align)
VARNIX_NEW((std::size_t size, std::align_val_t align, const std::nothrow_t& tag) noexcept,
           _ZnwmSt11align_val_tRKSt9nothrow_t, size, align, tag)
VARNIX_NEW_ARRAY((std::size_t size, std::align_val_t align, const std::nothrow_t& tag) noexcept,
                 _ZnamSt11align_val_tRKSt9nothrow_t, size, align, tag)

VARNIX_DELETE((void* pointer), _ZdlPv, pointer)
VARNIX_DELETE_ARRAY((void* pointer), _ZdaPv, pointer)
VARNIX_DELETE((void* pointer, std::size_t size), _ZdlPvm, pointer, size)
VARNIX_DELETE_ARRAY((void* pointer, std::size_t size), _ZdaPvm, pointer, size)
VARNIX_DELETE((void* pointer, const std::nothrow_t& tag), _ZdlPvRKSt9nothrow_t, pointer, tag)
VARNIX_DELETE_ARRAY((void* pointer, const std::nothrow_t& tag), _ZdaPvRKSt9nothrow_t, pointer, tag)
VARNIX_DELETE((void* pointer, std::align_val_t align), _ZdlPvSt11align_val_t, pointer, align)
VARNIX_DELETE_ARRAY((void* pointer, std::align_val_t align), _ZdaPvSt11align_val_t, pointer, align)
VARNIX_DELETE((void* pointer, std::size_t size, std::align_val_t align), _ZdlPvmSt11align_val_t, pointer, size,
              align)
VARNIX_DELETE_ARRAY((void* pointer, std::size_t size, std::align_val_t align), _ZdaPvmSt11align_val_t, pointer,
                    size, align)
VARNIX_DELETE((void* pointer, std::align_val_t align, const std::nothrow_t& tag),
              _ZdlPvSt11align_val_tRKSt9nothrow_t, pointer, align, tag)
VARNIX_DELETE_ARRAY((void* pointer, std::align_val_t align, const std::nothrow_t& tag),
                    _ZdaPvSt11align_val_tRKSt9nothrow_t, pointer, align, tag)

namespace testing_support {

void armAllocationTrap() {
  // One allocation and release through the trap resolves the plain forms before any test runs,
  // and one lock the forwarding of pthread_mutex_lock.
  ::operator delete(::operator new(1));
  pthread_mutex_t mutex = PTHREAD_MUTEX_INITIALIZER;
  pthread_mutex_lock(&mutex);
  pthread_mutex_unlock(&mutex);
  if (__sanitizer_install_malloc_and_free_hooks)
    mallocHooked = __sanitizer_install_malloc_and_free_hooks(&onMalloc, &onFree) != 0;
}

bool allocationTrapSeesMalloc() { return mallocHooked; }

int allocationTrapHits() { return hits.load(std::memory_order_relaxed); }

AllocationsAllowed::AllocationsAllowed() { ++allowed; }
AllocationsAllowed::~AllocationsAllowed() { --allowed; }

}  // namespace testing_support
