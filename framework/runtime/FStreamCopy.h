// FStreamCopy: moves the rest of one stream into another in blocks, reporting to a copy progress.
#pragma once

#include <cstdint>

class FStream;
class FCopyProgress;

class FStreamCopy {
 public:
  enum Result { kCopied, kFailed, kCanceled };

  // Reads `in` to its end and writes every block to `out`. A read error or a source that turns
  // invalid fails the copy rather than passing for the end; so do a short write and a block
  // that cannot be allocated. With `progress` (may be null) each block moves its position to the
  // bytes copied over `divisor` (at least 1) and is told to it; a cancel answers kCanceled. The
  // streams stay open and what reached `out` stays there: removing it is the caller's.
  static Result copyBlocks(FStream& in, FStream& out, FCopyProgress* progress, int64_t divisor);
};
