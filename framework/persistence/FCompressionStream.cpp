// The compressing and expanding stream over a target stream.
#include "framework/persistence/FCompressionStream.h"

#include <algorithm>
#include <memory>
#include <new>

#include "framework/core/FSeekMode.h"
#include "framework/core/FStreamCounter.h"
#include "framework/persistence/FCompressionEngine.h"
#include "framework/persistence/FZlibCompressor.h"
#include "framework/runtime/FComponentRegistry.h"
#include "framework/runtime/FMemoryStream.h"
#include "framework/runtime/IProgressNotify.h"

// Turns a target stream into a one-way compressing or expanding stream, leaving the coding itself
// to a compressor or decompressor made by an engine. Opening fixes the direction: writes pass
// through the compressor into the target, reads come out of the decompressor, and position counts
// uncompressed bytes either way. The compressed body is complete only after finish(), which the
// destructor calls as a last resort. The static helpers run this cycle over whole streams, and the
// expanded view drains a reading stream into memory so that it can be sought freely.
CM_CLASS_INFO_RECORD(FCompressionStream, FStream, &::cm::createInstance<FCompressionStream>, 0)

namespace {

constexpr int64_t kCopyBlock = 65536;
constexpr int64_t kRatioSample = 8192;
// The compressor and decompressor take 32-bit counts.
constexpr int64_t kLargestPiece = 1 << 30;

// No progress, or an option of 0 or less, gives 1, so the division in pumpBlocks never meets a
// zero.
int32_t divisorOf(IProgressNotify* progress) {
  const int32_t divisor = progress ? progress->getOption() : 1;
  return divisor > 0 ? divisor : 1;
}

// Moves `from` to `to` through `block` until the end, a short write or a cancel; true when every
// block arrived whole and nobody cancelled. Whether a failed read counts as the end is the
// caller's: a decompressor reports its own damage through its validity instead.
bool pumpBlocks(FStream& from, FStream& to, uint8_t* block, int64_t size, IProgressNotify* progress,
                bool readErrorFails) {
  const int32_t divisor = divisorOf(progress);
  int64_t total = 0;
  for (;;) {
    const int64_t got = from.read(block, size);
    if (got < 0 && readErrorFails) return false;
    if (got <= 0) return true;
    const bool whole = to.write(block, got) == got;
    if (progress) {
      total += got;
      // With a divisor of 4, two full blocks of 65536 bytes are reported as position 131072 / 4 =
      // 32768.
      progress->setPosition(total / divisor);
      if (progress->isCanceled()) return false;
    }
    if (!whole) return false;
  }
}

}  // namespace

FCompressionStream::FCompressionStream() = default;

// A given engine is counted here, while the default engine already arrives with a reference, so in
// both cases the destructor has exactly one to release.
FCompressionStream::FCompressionStream(FStream* t, FCompressionEngine* e) : target(t), engine(e) {
  if (target) target->addRef();
  if (engine)
    engine->addRef();
  else
    engine = getDefaultEngine();
}

FCompressionStream::FCompressionStream(FStream* t, const FUID& engineClassID) : target(t) {
  if (target) target->addRef();
  registerZlibCompressor();
  CmObject* made = FComponentRegistry::instance()->createInstanceByClassID(nullptr, engineClassID);
  if (made && made->isKindOf("FCompressionEngine"))
    engine = static_cast<FCompressionEngine*>(made);
  else if (made)
    made->release();
}

// The order matters: finish() still writes through the compressor into the target, so the engine
// and target references are dropped only after both coders are gone.
FCompressionStream::~FCompressionStream() {
  finish();
  delete compressor;
  if (decompressor) decompressor->end();
  delete decompressor;
  cmRelease(engine);
  cmRelease(target);
}

// Refused once either direction is open. A failed begin removes the compressor again, which leaves
// the stream unopened and free for another attempt.
bool FCompressionStream::openForWriting(float level) {
  if (!engine || !target || compressor || decompressor) return false;
  compressor = engine->createCompressor();
  if (!compressor) return false;
  if (!compressor->begin(target, level)) {
    delete compressor;
    compressor = nullptr;
    return false;
  }
  position = 0;
  return true;
}

bool FCompressionStream::openForReading(int64_t size) {
  expectedSize = size;
  if (!engine || !target || compressor || decompressor) return false;
  decompressor = engine->createDecompressor();
  if (!decompressor) return false;
  // rewind() goes back to this place. A target that reports a negative position is taken to be at
  // 0.
  readStart = std::max<int64_t>(0, target->tell());
  if (!decompressor->begin(target)) {
    delete decompressor;
    decompressor = nullptr;
    return false;
  }
  position = 0;
  return true;
}

// Works once: a second call returns false instead of repeating the first result. After a failed
// write the compressor is still finished, but the result stays false.
bool FCompressionStream::finish() {
  if (!compressor || finished) return false;
  finished = true;
  if (!compressor->finish()) failed = true;
  return !failed;
}

bool FCompressionStream::isValid() { return !failed && !(decompressor && decompressor->hasFailed()); }

int64_t FCompressionStream::write(const void* buffer, int64_t count) {
  if (!compressor || finished || failed || count <= 0) return 0;
  const auto* in = static_cast<const uint8_t*>(buffer);
  for (int64_t done = 0; done < count;) {
    // A count of 3221225472 bytes goes out as three pieces of 1 << 30. If a later piece fails,
    // write() returns 0 although earlier ones were already handed over, and the failed flag blocks
    // further writes.
    const auto piece = static_cast<uint32_t>(std::min(count - done, kLargestPiece));
    if (!compressor->write(in + done, piece)) {
      failed = true;
      return 0;
    }
    done += piece;
  }
  position += count;
  return count;
}

int64_t FCompressionStream::read(void* buffer, int64_t count) {
  if (!decompressor || count <= 0) return 0;
  // A count above 1 << 30 gives a short read, so a caller that wants more has to loop.
  const auto piece = static_cast<uint32_t>(std::min(count, kLargestPiece));
  const uint32_t got = decompressor->read(buffer, piece);
  position += got;
  return got;
}

// read() advances position itself, so only the remaining count is tracked here. When the data ends
// early, the returned position lies short of the wanted one, and a caller of seek() has to compare
// the two.
int64_t FCompressionStream::skipForward(int64_t count) {
  uint8_t scratch[4096];
  while (count > 0) {
    const int64_t got = read(scratch, std::min<int64_t>(count, sizeof scratch));
    if (got <= 0) break;
    count -= got;
  }
  return position;
}

int64_t FCompressionStream::seek(int64_t offset, int32_t mode) {
  if (decompressor && decompressor->canSeek()) {
    const int64_t landed = decompressor->seek(offset, mode);
    if (landed >= 0) position = landed;
    return landed;
  }
  // Without a seeking decompressor the end is unknown until everything is expanded.
  if (mode == kSeekFromEnd) return -1;
  const std::optional<int64_t> landed = seekTarget(offset, mode, {.current = position});
  if (!landed || *landed < 0) return -1;
  const int64_t wanted = *landed;
  if (wanted == position) return position;
  // A stream open for writing can only confirm the place it is at; a real move is refused.
  if (!decompressor) return -1;
  // Backward means starting over; either way the bytes up to the wanted place are expanded.
  if (wanted < position) rewind();
  // The distance is worked out after rewind() has changed position: going from 500 back to 200
  // sets position to 0 and then skips 200 bytes.
  return skipForward(wanted - position);
}

void FCompressionStream::rewind() {
  if (position == 0) return;
  if (decompressor) {
    if (decompressor->canSeek()) {
      const int64_t landed = decompressor->seek(0, 0);
      if (landed >= 0) position = landed;
    }
    if (position != 0) {
      decompressor->end();
      // The body starts where reading began, which need not be the target's start.
      target->seek(readStart, 0);
      // A restart that fails shows up through isValid(), since this method has no result to
      // return.
      if (!decompressor->begin(target)) failed = true;
    }
  }
  position = 0;
}

// Each component has to be created before it can be asked for its kind. Those that do not match
// are released at once, and the match keeps its creation reference for the caller.
FCompressionEngine* FCompressionStream::getDefaultEngine() {
  registerZlibCompressor();
  FComponentRegistry* registry = FComponentRegistry::instance();
  const int32_t count = registry->countComponents(kCompressionEngineCategory);
  for (int32_t i = 0; i < count; ++i) {
    CmObject* made = registry->createInstance(nullptr, kCompressionEngineCategory, i);
    if (!made) continue;
    if (made->isKindOf("FCompressionEngine") && static_cast<FCompressionEngine*>(made)->getKind() == 1)
      return static_cast<FCompressionEngine*>(made);
    made->release();
  }
  return nullptr;
}

bool FCompressionStream::compressStream(FStream& source, FStream& destination, FCompressionEngine* engine,
                                        float level, IProgressNotify* progress) {
  std::unique_ptr<uint8_t[]> block(new (std::nothrow) uint8_t[kCopyBlock]);
  if (!block) return false;
  FCompressionStream stream(&destination, engine);
  if (!stream.openForWriting(level)) return false;
  // A read error must not pass for the end of the source.
  const bool copied = pumpBlocks(source, stream, block.get(), kCopyBlock, progress, true);
  // Called even after a failed copy, and explicitly, because the destructor would discard the
  // result.
  const bool complete = stream.finish();
  return copied && complete;
}

bool FCompressionStream::decompressStream(FStream& source, FStream& destination, FCompressionEngine* engine,
                                          IProgressNotify* progress, int32_t blockSize) {
  const int64_t size = blockSize > 0 ? blockSize : kCopyBlock;
  std::unique_ptr<uint8_t[]> block(new (std::nothrow) uint8_t[static_cast<size_t>(size)]);
  if (!block) return false;
  FCompressionStream stream(&source, engine);
  if (!stream.openForReading(-1)) return false;
  // A corrupt or cut body ends the reads early just like its real end does.
  return pumpBlocks(stream, destination, block.get(), size, progress, false) && stream.isValid();
}

// Consumes up to 8192 bytes of the source and does not move it back. If those 8192 bytes compress
// to 2048, the result is 0.25.
float FCompressionStream::estimateRatio(FStream& source, FCompressionEngine* engine, float level) {
  FStreamCounter counter;
  uint8_t block[kRatioSample];
  int64_t taken = 0;
  bool whole = true;
  {
    FCompressionStream stream(&counter, engine);
    if (!stream.openForWriting(level)) return 1.0f;
    while (taken < kRatioSample) {
      const int64_t got = source.read(block, kRatioSample - taken);
      if (got <= 0) break;
      if (stream.write(block, got) != got) {
        whole = false;
        break;
      }
      taken += got;
    }
    if (!stream.finish()) whole = false;
  }
  if (!whole || taken == 0) return 1.0f;
  return static_cast<float>(counter.getSize()) / static_cast<float>(taken);
}

FExpandedStreamView::FExpandedStreamView(FStream* stream) : original(stream) {
  if (!stream || !stream->isKindOf("FCompressionStream")) return;
  auto* compressed = static_cast<FCompressionStream*>(stream);
  if (compressed->getExpectedSize() <= 0) return;
  expanded = new (std::nothrow) FMemoryStream;
  if (!expanded) return;
  // Memory grows with the bytes that actually arrive, so a false expected size cannot force a
  // large allocation.
  uint8_t block[8192];
  int64_t left = compressed->getExpectedSize();
  while (left > 0) {
    // An expected size of 10000 leads to requests of 8192 and then 1808 bytes. If the data ends
    // sooner, the view keeps what arrived.
    const int64_t got = compressed->read(block, std::min<int64_t>(left, sizeof block));
    if (got <= 0) break;
    if (expanded->write(block, got) != got) break;
    left -= got;
  }
  expanded->rewind();
}

FExpandedStreamView::~FExpandedStreamView() { cmRelease(expanded); }

// The pointer is not counted for the caller, and the view drops its hold on the expanded memory
// when it is destroyed.
FStream* FExpandedStreamView::getStream() const { return expanded ? static_cast<FStream*>(expanded) : original; }
