// Copying the rest of a stream into another in blocks, with progress and cancel.
#include "framework/runtime/FStreamCopy.h"

#include <memory>
#include <new>

#include "framework/core/FStream.h"
#include "framework/runtime/FFileSystem.h"

FStreamCopy::Result FStreamCopy::copyBlocks(FStream& in, FStream& out, FCopyProgress* progress, int64_t divisor) {
  constexpr int64_t kBlock = 65536;
  // The non-throwing form gives null when memory is short, which becomes kFailed instead of an
  // exception.
  std::unique_ptr<char[]> block(new (std::nothrow) char[kBlock]);
  if (!block) return kFailed;
  if (divisor < 1) divisor = 1;
  int64_t copied = 0;
  for (;;) {
    const int64_t got = in.read(block.get(), kBlock);
    // This comes before the test for 0, because a source that turned invalid may also deliver no
    // bytes.
    if (got < 0 || !in.isValid()) return kFailed;
    if (got == 0) return kCopied;
    if (out.write(block.get(), got) != got) return kFailed;
    if (progress) {
      // Only bytes already written are counted. With a divisor of 1024, a first full block moves
      // the position to 65536 / 1024 = 64.
      copied += got;
      progress->setPosition(copied / divisor);
      if (progress->advance(got) || progress->isCanceled()) return kCanceled;
    }
  }
}
