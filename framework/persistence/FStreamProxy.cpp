// The window of another stream: its own position, clamped to the window.
#include "framework/persistence/FStreamProxy.h"

#include <algorithm>

#include "framework/core/FSeekMode.h"

CM_DEFINE_CLASS(FStreamProxy, FStream)

FStreamProxy::FStreamProxy(FStream* t, int64_t s, int64_t l, int32_t mode)
    : target(t), start(s < 0 ? 0 : s), current(start), length(l), openMode(mode) {
  if (target) byteOrder = target->byteOrder;
}

FStreamProxy::FStreamProxy(const FStreamProxy& other)
    : IByteStream(), FStream(other), target(other.target), start(other.start), current(other.current),
      length(other.length), openMode(other.openMode) {}

namespace {
// Runs one read or write on the target at the proxy's own position, cut to the window when the
// window has a length, and keeps the position the target ends at.
template <class Transfer>
int64_t inWindow(FStream* target, int64_t start, int64_t length, int64_t& current, int64_t count,
                 Transfer transfer) {
  if (!target) return -1;
  target->seek(current, 0);
  int64_t n = count;
  if (length > 0) {
    n = std::min(count, start + length - target->tell());
    if (n == 0) return 0;
    if (n < 0) return -1;
  }
  int64_t done = transfer(n);
  current = target->tell();
  return done;
}
}  // namespace

int64_t FStreamProxy::read(void* buffer, int64_t count) {
  return inWindow(target, start, length, current, count, [&](int64_t n) { return target->read(buffer, n); });
}

int64_t FStreamProxy::write(const void* buffer, int64_t count) {
  return inWindow(target, start, length, current, count, [&](int64_t n) { return target->write(buffer, n); });
}

int64_t FStreamProxy::seek(int64_t position, int32_t mode) {
  if (!target) return -1;
  // An unknown mode goes back to the window's start.
  const FSeekFrame window{.start = start, .current = current, .end = start + length};
  int64_t offset = seekTarget(position, mode, window).value_or(start);
  if (mode == kSeekFromEnd && length <= 0) {
    // An open window ends where the target ends.
    if (target->seek(position, 2) < 0) return -1;
    offset = target->tell();
  }
  if (offset < start) offset = start;
  if (length > 0 && offset > start + length) offset = start + length;
  current = offset;
  return tell();
}

void FStreamProxy::flush() {
  if (target) target->flush();
}
