// Reading frames into a voice (audio thread) and filling slot rings (worker).
#include <atomic>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/audiofile/IntFloatConverter.h"
#include "engine/stream/SampleStream.h"

namespace {

// Read once a unit with relaxed order: the flag guards no other data, so a change simply applies
// to a later unit.
std::atomic<bool> blockPathForced{false};

void zeroFrames(float* destination, int32_t frames, int32_t channels) {
  // The test also catches negative counts, which the cast to size_t would turn into an enormous
  // length.
  if (frames > 0) std::memset(destination, 0, sizeof(float) * static_cast<size_t>(frames) * channels);
}

// Leaves the stream on every return path.
class EnterScope {
 public:
  explicit EnterScope(bool entered, const SampleStream* s) : ok(entered), stream(s) {}
  ~EnterScope();
  explicit operator bool() const { return ok; }
  // Whether enter() succeeded; the destructor gives back only a count that was really taken.
  bool ok;
  const SampleStream* stream;
};

}  // namespace

// --- Conversion -----------------------------------------------------------------------

void SampleStream::convertFrames(float* destination, const uint8_t* data, int32_t frameOffset, int32_t frames) const noexcept {
  IntFloatConverter* conv = StreamingEngine::converter();
  if (!conv || frames <= 0) return;
  const int32_t c = channelCount();
  // The converters count samples, not frames: 64 stereo frames make 128. `frameOffset` counts from
  // the start of `data`, not of the file, so with a frame size of 6 bytes offset 10 starts 60
  // bytes in.
  const int64_t count = static_cast<int64_t>(frames) * c;
  const uint8_t* source = data + static_cast<int64_t>(frameOffset) * getFrameSize();
  const bool big = getByteOrder() == 1;
  switch (bytesPerSample) {
    case 1:
      // Every encoding other than kUnsigned is taken as signed; byte order has no bearing on
      // single bytes.
      if (getSampleEncoding() != kUnsigned) conv->readS8Mono(source, destination, count, 1.0f);
      else conv->readU8Mono(source, destination, count, 1.0f);
      break;
    case 2:
      if (big) conv->readS16BEMono(source, destination, count, 1.0f);
      else conv->readS16LEMono(source, destination, count, 1.0f);
      break;
    case 3:
      if (big) conv->readS24BEMono(source, destination, count, 1.0f);
      else conv->readS24LEMono(source, destination, count, 1.0f);
      break;
    case 4:
      // Four bytes may be float or integer, so the encoding decides before the byte order does.
      if (getSampleEncoding() == kFloat) {
        if (big) conv->readF32BEMono(source, destination, count, 1.0f);
        else conv->readF32LEMono(source, destination, count, 1.0f);
      } else if (big) {
        conv->readS32BEMono(source, destination, count, 1.0f, 0);
      } else {
        conv->readS32LEMono(source, destination, count, 1.0f, 0);
      }
      break;
    default:
      break;
  }
}

void SampleStream::convertReversed(float* destination, const uint8_t* data, int32_t lastFrame, int32_t frames) const noexcept {
  const int32_t c = channelCount();
  // One frame per conversion turns the order of frames round while the channels inside a frame
  // keep theirs. With lastFrame 9 and 3 frames it writes 9, 8, 7; lastFrame must therefore be at
  // least frames - 1.
  for (int32_t i = 0; i < frames; ++i) convertFrames(destination + i * c, data, lastFrame - i, 1);
}

// --- Reading ---------------------------------------------------------------------------

bool SampleStream::read(SampleStreamHandle* handle, float* destination, int32_t frame, int32_t count) noexcept {
  const int32_t c = channelCount();
  StreamSlot* slot = handle ? handle->slot.get() : nullptr;
  // An empty request writes nothing and does not enter the stream; it only answers whether the
  // slot can still play.
  if (count <= 0) return slot && !slot->atEnd;
  EnterScope entered(enter(), this);
  // The end is carried by atEnd here, not by the result: the next read that gets past this test
  // returns false.
  if (!entered || !headBlock || !headBlock->ready) {
    // Being reconfigured: silence, and the voice ends rather than play stale data.
    if (slot) slot->atEnd = true;
    zeroFrames(destination, count, c);
    return true;
  }
  if (!slot) {
    zeroFrames(destination, count, c);
    return false;
  }
  // A voice whose first ring entry points into a replaced block ends instead of
  // reading freed memory.
  if (slot->atEnd || slot->released || slot->blockGeneration != blockGeneration) {
    slot->atEnd = true;
    zeroFrames(destination, count, c);
    return false;
  }
  // `frame` keeps rising through every loop pass, while `pos` is the place in the file. After two
  // wraps of a 1000-frame loop loopOffset is 2000, so frame 5300 reads file frame 3300.
  // playPosition stays in the rising count because the worker measures its read-ahead against it.
  slot->playPosition = frame + count;
  const int32_t pos = frame - slot->loopOffset;
  // A looping slot may stand exactly on playEnd, since a loop can end there and the wrap then
  // takes it back.
  if (pos > playEnd || (pos == playEnd && !slot->looping)) {
    slot->atEnd = true;
    zeroFrames(destination, count, c);
    return false;
  }
  // The sum is widened so that a position near the integer limit cannot overflow. With playEnd
  // 1000, a unit ending at frame 934 or later takes the fade path, which still plays plainly up to
  // 936.
  if (!slot->looping && static_cast<int64_t>(pos) + count >= static_cast<int64_t>(playEnd) - 66) {
    return readFadeOut(slot, destination, pos, count);
  }
  // Cleared for every unit; the loop paths set it again once the position is inside a loop.
  slot->pitchOffset = 0.0;
  // A refusal comes before anything is written to the destination or the slot, so the dispatch can
  // start the same unit afresh.
  if (readDirect(slot, destination, pos, count)) return true;
  return readDispatch(handle, destination, pos, count);
}

void SampleStream::forceBlockPath(bool on) noexcept { blockPathForced.store(on, std::memory_order_relaxed); }

// A unit inside one RAM-resident block (the head, the release block or a held loop) that meets
// no loop end, crossfade or wrap: one conversion, leaving the slot as the dispatch through the
// loop and the block search would (they find the same block: the blocks come first there too).
bool SampleStream::readDirect(StreamSlot* slot, float* destination, int32_t pos, int32_t count) noexcept {
  if (slot->ramOneShot || reverse || blockPathForced.load(std::memory_order_relaxed)) return false;
  const int32_t last = pos + count;
  const StreamLoop* loop = slot->looping ? loops[slot->currentLoop & 3] : nullptr;
  bool plainPart = false;
  if (loop) {
    if (!loop->enabled) return false;
    const int32_t loopEnd = loop->endFrame();
    // A voice leaving its loop ignores the crossfade and plays the plain frames up to the loop's
    // end, unless a crossfade is already under way.
    if (slot->leaveLoop && !slot->inCrossfade && pos <= loopEnd) {
      // Leaving the loop: up to its end.
      if (last > loopEnd) return false;
    } else {
      // With the plain part ending at 900, a 64-frame unit at 836 just fits, while one at 850
      // would end at 914 and goes to the dispatch.
      if (pos >= loop->wrapFrame() || last > loop->plainEndFrame()) return false;
      plainPart = true;
    }
  }
  const StreamBuffer* block = nullptr;
  for (const StreamBuffer* w : windows)
    if (w->holds(pos)) {
      block = w;
      break;
    }
  // The unit has to lie wholly in the first block that holds its start; crossing from one block to
  // another is left to readFromBuffers.
  if (!block || last > block->end) return false;
  convertFrames(destination, block->data, pos - block->first, count);
  if (loop) {
    if (plainPart) slot->inCrossfade = false;
    // Tests the unit's end, as readLoop does after moving its position, so both paths give the
    // same pitch offset to a unit that reaches the loop's start.
    if (last >= loop->start) slot->pitchOffset = loop->pitchOffset;
  }
  // A separate load and store is enough because only the audio thread writes the count; a second
  // writer would lose units.
  directUnits.store(directUnits.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
  return true;
}

bool SampleStream::readFadeOut(StreamSlot* slot, float* destination, int32_t pos, int32_t count) noexcept {
  const int32_t c = channelCount();
  int32_t rest = count;
  // Moves position, destination and rest on by exactly n whatever the read returned. A read that
  // runs dry has already written silence and marked the slot, so its result is not needed here.
  auto plain = [&](int32_t n) {
    if (reverse) {
      readReverse(slot, destination, pos, n);
    } else {
      // A copy, because readFromBuffers advances the position it is given and `pos` is moved
      // below.
      int32_t at = pos;
      readFromBuffers(slot, destination, at, n);
    }
    pos += n;
    destination += static_cast<size_t>(n) * c;
    rest -= n;
  };
  // Splits the unit into plain frames, faded frames and silence. With playEnd 1000, pos 900 and
  // count 128, that is 36 plain frames up to 936, 64 faded ones and 28 of silence.
  const int32_t remaining = playEnd - pos;
  if (remaining > kFadeFrames) {
    plain(std::min(remaining - kFadeFrames, rest));
    if (rest == 0) return true;
  }
  const int32_t n = std::min(rest, playEnd - pos);
  // Destination and position are kept from before the read, as plain() moves both.
  float* faded = destination;
  const int32_t fadeStart = pos;
  plain(n);
  for (int32_t i = 0; i < n; ++i) {
    // The gain follows from the file position, so a fade spread over several units carries on
    // without a step. With playEnd 1000, frame 936 has gain 64/64 and frame 999 has 1/64.
    const float gain = static_cast<float>(playEnd - (fadeStart + i)) / static_cast<float>(kFadeFrames);
    for (int32_t ch = 0; ch < c; ++ch) faded[i * c + ch] *= gain;
  }
  zeroFrames(destination, rest, c);
  return true;
}

bool SampleStream::readDispatch(SampleStreamHandle* handle, float* destination, int32_t pos, int32_t count) noexcept {
  StreamSlot* slot = handle->slot;
  if (!slot) {
    zeroFrames(destination, count, channelCount());
    return false;
  }
  if (slot->ramOneShot) return readRam(slot, destination, pos, count);
  if (reverse) return readReverse(slot, destination, pos, count);
  if (!slot->looping) return readFromBuffers(slot, destination, pos, count);
  return readLoop(handle, destination, pos, count);
}

bool SampleStream::readLoop(SampleStreamHandle* handle, float* destination, int32_t pos, int32_t rest) noexcept {
  const int32_t c = channelCount();
  while (rest > 0) {
    // Looked up again on each pass: leaveLoopAt may have put another slot in the handle, or
    // changed the current loop of this one.
    StreamSlot* slot = handle->slot;
    if (!slot) {
      zeroFrames(destination, rest, c);
      return false;
    }
    if (!slot->looping || slot->ramOneShot || reverse) return readDispatch(handle, destination, pos, rest);
    const StreamLoop* loop = loops[slot->currentLoop & 3];
    if (!loop->enabled) {
      slot->pitchOffset = 0.0;
      slot->looping = false;
      return readFromBuffers(slot, destination, pos, rest);
    }
    const int32_t loopEnd = loop->endFrame();
    const bool fades = loop->hasCrossfade();
    // A loop whose crossfade buffer could not be made plays as a loop without one.
    const int32_t plainEnd = loop->plainEndFrame();
    const int32_t wrapAt = loop->wrapFrame();
    int32_t n = 0;
    // A crossfade already begun is finished first: it wraps as usual, and the loop is left when
    // its end is next reached.
    if (slot->leaveLoop && !slot->inCrossfade && pos <= loopEnd) {
      if (pos >= loopEnd) {
        // On failure leaveLoopAt has already silenced the rest of the unit.
        if (!leaveLoopAt(handle, destination, pos, rest)) return false;
        continue;
      }
      n = std::min(loopEnd - pos, rest);
    } else {
      if (pos >= wrapAt) {
        slot->inCrossfade = false;
        // The first arrival here still wraps; the second plays on past the loop, so the loop is
        // heard twice.
        if (loop->playOnceMore && slot->loopCount != 0) {
          slot->looping = false;
          slot->pitchOffset = 0.0;
          return readFromBuffers(slot, destination, pos, rest);
        }
        // Position and offset move by the same length in opposite directions, which keeps the next
        // unit's `frame - loopOffset` right. With a plain loop from 1000 to 1500, frame 1500
        // becomes pos 1000 with offset 500, and frame 1564 then gives 1064.
        pos -= loop->length;
        slot->loopOffset = slot->loopOffset + loop->length;
        slot->loopCount = slot->loopCount + 1;
        slot->pitchOffset = loop->pitchOffset;
      }
      if (fades && pos >= plainEnd) {
        slot->inCrossfade = true;
        slot->pitchOffset = loop->pitchOffset;
        const int32_t offset = std::clamp(pos - plainEnd, 0, loop->crossfadeLength);
        n = std::min({wrapAt - pos, rest, loop->crossfadeLength - offset});
        if (n <= 0) {
          // Fractional loop points can leave the crossfade a frame short; wrap now.
          pos = wrapAt;
          continue;
        }
        // The crossfade buffer already holds interleaved floats, so it is copied without
        // conversion.
        std::memcpy(destination, loop->crossfade + static_cast<size_t>(offset) * c, sizeof(float) * n * c);
        pos += n;
        destination += static_cast<size_t>(n) * c;
        rest -= n;
        continue;
      }
      slot->inCrossfade = false;
      n = std::min(plainEnd - pos, rest);
    }
    if (n <= 0) {
      // Nothing plain is left before the loop's end: treat the position as wrapped.
      pos = wrapAt;
      continue;
    }
    int32_t at = pos;
    const bool ok = readFromBuffers(slot, destination, at, n);
    if (!ok) {
      slot->atEnd = true;
      // readFromBuffers has silenced what it could not deliver of its n frames; only the frames
      // after them are left.
      zeroFrames(destination + static_cast<size_t>(n) * c, rest - n, c);
      return false;
    }
    pos += n;
    if (pos >= loop->start) slot->pitchOffset = loop->pitchOffset;
    destination += static_cast<size_t>(n) * c;
    rest -= n;
  }
  return true;
}

bool SampleStream::leaveLoopAt(SampleStreamHandle* handle, float* destination, int32_t pos, int32_t rest) noexcept {
  StreamSlot* slot = handle->slot;
  slot->leaveLoop = false;
  slot->pitchOffset = 0.0;
  const StreamLoop* releaseLoop = loops[1];
  const StreamBuffer* releaseWindow = windows[kReleaseWindow];
  // With everything in RAM, or no release block to start from, the same slot carries on, either in
  // loop 1 or straight ahead. Otherwise a fresh slot takes over, starting on the release block
  // with an empty ring.
  if (preloaded || !releaseWindow->data) {
    slot->currentLoop = 1;
    if (releaseLoop->enabled && pos <= releaseLoop->end) {
      slot->loopCount = 0;
      slot->loopStreaming = !preloaded;
    } else {
      slot->looping = false;
    }
    return true;
  }
  // Copied before the old slot is retired, since from then on the worker may free it.
  const int32_t playPosition = slot->playPosition;
  const int32_t loopOffset = slot->loopOffset;
  // The old slot keeps its reference until the worker frees it; the fresh one takes its own
  // first, so the count never reaches zero here.
  StreamSlot* fresh = engine->allocateSlot(this);
  if (fresh) incrementRefCount();
  if (slot->active) streamingUsers.add(-1);
  retireSlot(slot);
  handle->slot = fresh;
  // Without a free slot the handle stays empty, and later reads through it give silence and return
  // false.
  if (!fresh) {
    zeroFrames(destination, rest, channelCount());
    return false;
  }
  fresh->reset(releaseWindow, getChannels(), false);
  // Stamped with the current generation, or the next read would take the slot for a stale one and
  // end it.
  fresh->blockGeneration = blockGeneration.get();
  fresh->playPosition = playPosition;
  fresh->loopOffset = loopOffset;
  fresh->fillBase = loopOffset;
  // Filling starts where the release block stops. With a block end of 30000 and an offset of 2000
  // this is 32000, from which fillSequential subtracts the offset and reads at frame 30000.
  fresh->fillPosition = releaseWindow->end + loopOffset;
  if (releaseLoop->enabled) {
    fresh->currentLoop = 1;
    fresh->looping = true;
    fresh->loopStreaming = true;
  } else {
    fresh->looping = false;
  }
  streamingUsers.add(1);
  fresh->active = true;
  return true;
}

bool SampleStream::readRam(StreamSlot* slot, float* destination, int32_t pos, int32_t count) noexcept {
  const int32_t c = channelCount();
  const StreamBuffer* head = windows[kHeadWindow];
  while (count > 0) {
    // Only the head block is searched, never the ring, so a position outside it ends the voice.
    int32_t n = head->end - pos;
    if (n <= 0 || pos < head->first) {
      slot->atEnd = true;
      zeroFrames(destination, count, c);
      return false;
    }
    n = std::min(n, count);
    convertFrames(destination, head->data, pos - head->first, n);
    pos += n;
    destination += static_cast<size_t>(n) * c;
    count -= n;
  }
  return true;
}

bool SampleStream::readReverse(StreamSlot* slot, float* destination, int32_t pos, int32_t count) noexcept {
  const int32_t c = channelCount();
  int32_t index = slot->readIndex;
  const StreamBuffer* buffer = slot->ringAt(index);
  // The write index marks the first entry not yet filled; standing on it means the ring is empty.
  if (!buffer || index == slot->writeIndex) {
    engine->noteUnderrun(slot);
    slot->atEnd = true;
    zeroFrames(destination, count, c);
    return false;
  }
  while (count > 0) {
    // Mirrors the rising position inside the play range. For a range from 100 to 1100, pos 100
    // reads frame 1099 and pos 1099 reads frame 100.
    const int32_t m = playStart + playEnd - 1 - pos;
    // The first frame of the range is played too (m = playStart is its last frame).
    if (m < playStart) {
      slot->atEnd = true;
      zeroFrames(destination, count, c);
      return false;
    }
    if (buffer->first <= m && m < buffer->end) {
      // Stops at the buffer's first frame. For a buffer from 800 to 1000, m 810 and count 64, it
      // takes the 11 frames from 810 down to 800.
      const int32_t n = std::min(m - std::max(m - count + 1, buffer->first) + 1, count);
      convertReversed(destination, buffer->data, m - buffer->first, n);
      pos += n;
      destination += static_cast<size_t>(n) * c;
      count -= n;
      continue;
    }
    index = (index + 1) & (StreamSlot::kRingSize - 1);
    // Moving the read index gives the old buffer up to the worker, so it must not be touched
    // again. The mask wraps the index correctly only for a ring size that is a power of two.
    slot->readIndex = index;
    buffer = slot->ringAt(index);
    if (index == slot->writeIndex || !buffer) {
      engine->noteUnderrun(slot);
      slot->atEnd = true;
      zeroFrames(destination, count, c);
      return false;
    }
  }
  return true;
}

bool SampleStream::readFromBuffers(StreamSlot* slot, float* destination, int32_t& pos, int32_t count) noexcept {
  const int32_t c = channelCount();
  if (count == 0) return false;
  const StreamBuffer* buffer = findBuffer(slot, pos);
  while (count > 0) {
    if (pos > playEnd || (pos == playEnd && !slot->looping)) {
      zeroFrames(destination, count, c);
      slot->atEnd = true;
      return false;
    }
    // The search is repeated only when the position has run out of the current buffer.
    if (!buffer || !buffer->holds(pos)) buffer = findBuffer(slot, pos);
    if (!buffer) {
      engine->noteUnderrun(slot);
      zeroFrames(destination, count, c);
      return false;
    }
    const int32_t n = std::min(buffer->end - pos, count);
    convertFrames(destination, buffer->data, pos - buffer->first, n);
    pos += n;
    destination += static_cast<size_t>(n) * c;
    count -= n;
  }
  return true;
}

StreamBuffer* SampleStream::findBuffer(StreamSlot* slot, int32_t frame) noexcept {
  // RAM blocks come first and leave the ring untouched, so ring buffers are not used up while a
  // block can serve the frame.
  for (StreamBuffer* w : windows)
    if (w->holds(frame)) return w;
  int32_t index = slot->readIndex;
  const int32_t write = slot->writeIndex;
  while (index != write) {
    StreamBuffer* buffer = slot->ringAt(index);
    if (buffer && buffer->holds(frame)) return buffer;
    // Buffers passed over are given up for good, so frames must be asked for in the order they
    // were filled.
    index = (index + 1) & (StreamSlot::kRingSize - 1);
    slot->readIndex = index;
  }
  // A single miss ends the voice; data arriving later does not revive it.
  slot->atEnd = true;
  return nullptr;
}

// --- Filling ---------------------------------------------------------------------------

void SampleStream::freeReleasedSlot(StreamSlot* slot) {
  // Everything is taken off the slot before freeSlot, after which it may be handed out again.
  slot->returnBuffers();
  slot->released = false;
  slot->stream = nullptr;
  engine->freeSlot(slot);
}

bool SampleStream::fill(StreamSlot* slot) {
  if (!slot || !engine || !enter()) return false;
  if (slot->owner.load(std::memory_order_acquire) != StreamSlot::kOwnerVoice) {
    // Given back (or being taken apart elsewhere): only the side that wins it frees it.
    if (!slot->claimRetired()) {
      // Must come before the reference is dropped, as leaving still writes to the stream's own
      // counter.
      leave();
      return false;
    }
    freeReleasedSlot(slot);
    leave();
    // Last, as this may be the final reference to the stream.
    decrementRefCount();
    return false;
  }
  // Done before filling, so that places the reader has finished with are open to the new buffer.
  slot->releaseConsumed();
  const int32_t ahead = slot->fillPosition - slot->playPosition;
  // A streaming loop goes round without end, so only other slots stop at playEnd. At most one
  // buffer is filled per call, and true does not mean that one was.
  if (ahead < engine->getReadAheadFrames() &&
      (slot->loopStreaming || slot->fillPosition - slot->loopOffset < playEnd)) {
    fillOne(slot);
  }
  leave();
  return true;
}

bool SampleStream::readIntoBuffer(StreamSlot* slot, int32_t first, int32_t end, int32_t rawFrames) {
  StreamBuffer* buffer = slot->cache->takeBuffer();
  if (!buffer) return false;
  buffer->first = first;
  buffer->end = end;
  // The data is read before the buffer is appended, so the reader cannot meet an unfilled one.
  // `rawFrames` may exceed end - first by a guard frame, which `end` leaves out.
  readRawFrames(first, rawFrames, buffer->data);
  if (!slot->appendBuffer(buffer)) {
    // The ring is full up to buffers the reader still holds: try on the next sweep.
    slot->cache->returnBuffer(buffer);
    return false;
  }
  return true;
}

void SampleStream::fillOne(StreamSlot* slot) {
  const StreamLoop* loop = loops[slot->currentLoop & 3];
  const int32_t p = slot->playPosition - slot->loopOffset;
  if (slot->loopStreaming) {
    // Once play is inside a loop held in RAM, the ring has nothing to add.
    if (loop->enabled && loop->heldInRam && p >= loop->start) return;
    if (p >= loop->start) {
      if (!loop->enabled || loop->length <= 0 || loop->end <= loop->start) {
        // A loop without usable length is dropped from streaming here and the slot is filled
        // straight on.
        slot->loopStreaming = false;
      } else {
        fillLoop(slot, loop);
        return;
      }
    }
  }
  fillSequential(slot, loop);
}

void SampleStream::fillLoop(StreamSlot* slot, const StreamLoop* loop) {
  const int32_t base = slot->fillBase;
  // Measured from fillBase and not from loopOffset, which the reader raises at each wrap; `f`
  // therefore keeps growing past the loop's end.
  const int32_t f = slot->fillPosition - base;
  const int32_t loopEnd = truncated(loop->end);
  const int32_t loopStart = truncated(loop->start);
  if (f < loop->end) {
    // One frame less than a full buffer, to leave room for the guard frame.
    const int32_t n = std::min(truncated(loop->end - f), framesPerBuffer - 1);
    if (n <= 0) return;
    // One guard frame past the buffer's end for the voice's interpolation.
    if (readIntoBuffer(slot, f, f + n, n + 1)) slot->fillPosition = slot->fillPosition + n;
    return;
  }
  int32_t s;
  if (!slot->wrapped) {
    s = loopStart;
    // Sequential filling may have run past the loop's end before play entered the loop. Setting
    // the position back to the end makes the first pass start exactly at the loop's start.
    if (f > loopEnd) slot->fillPosition = base + loopEnd;
  } else {
    // Folds the growing position back into the loop: with start 1000 and length 500, f 1700 gives
    // 1000 + 700 % 500 = 1200.
    s = loopStart + (truncated(f - loop->start) % loop->length);
  }
  slot->wrapped = true;
  const int32_t e = std::min(s + framesPerBuffer - 1, loopEnd);
  const int32_t n = e - s;
  if (n <= 0) return;
  // The piece is already in the head block, which the reader searches first, so only the position
  // moves. The strict comparison makes sure the guard frame at `e` is in the head as well.
  if (e < windows[kHeadWindow]->end) {
    slot->fillPosition = slot->fillPosition + n;
    return;
  }
  if (readIntoBuffer(slot, s, e, n + 1)) slot->fillPosition = slot->fillPosition + n;
}

void SampleStream::fillSequential(StreamSlot* slot, const StreamLoop* loop) {
  const int32_t f = slot->fillPosition - slot->loopOffset;
  if (f > playEnd) return;
  const StreamBuffer* head = windows[kHeadWindow];
  int32_t first;
  int32_t end;
  if (!reverse) {
    const int32_t g = f + framesPerBuffer;
    if (g < head->end) return;
    // A loop lying wholly in the head is served from RAM for as long as the slot stays in it.
    if (slot->looping && loop->enabled && f >= loop->start && head->end >= loop->end) return;
    first = f;
    end = g;
  } else {
    // Matches the mirroring in readReverse. For a range from 100 to 1100 and 256 frames per
    // buffer, f 100 fills 844 to 1100 and f 356 fills 588 to 844.
    first = playStart + playEnd - framesPerBuffer - f;
    end = playStart + playEnd - f;
  }
  end = std::min(end, playEnd);
  // Shortens the last reverse buffer instead of reading frames before the range.
  first = std::max(first, playStart);
  if (end - first <= 0) return;
  if (readIntoBuffer(slot, first, end, end - first)) slot->fillPosition = slot->fillPosition + (end - first);
}

bool SampleStream::needsData(StreamSlot* slot) const {
  if (!slot || !enter()) return false;
  // The entry was already made in the test above; the scope only takes over the leaving.
  EnterScope entered(true, this);
  // What follows repeats the choices of fillOne and its helpers without changing the slot, so a
  // change to the filling conditions has to be made here too.
  if (slot->fillPosition - slot->playPosition >= engine->getReadAheadFrames()) return false;
  StreamBufferCache* cache = slot->cache;
  const StreamLoop* loop = loops[slot->currentLoop & 3];
  const int32_t p = slot->playPosition - slot->loopOffset;
  if (slot->loopStreaming) {
    if (loop->enabled && loop->heldInRam && p >= loop->start) return false;
    if (p >= loop->start && loop->enabled && loop->length > 0 && loop->end > loop->start) {
      const int32_t f = slot->fillPosition - slot->fillBase;
      if (f < loop->end) return cache->canProvideBuffer();
      const int32_t s = truncated(loop->start) + (truncated(f - loop->start) % loop->length);
      const int32_t e = std::min(s + framesPerBuffer - 1, truncated(loop->end));
      // When the piece lies in the head, fillLoop only moves the position, so no free buffer is
      // asked for.
      if (e == s || e < windows[kHeadWindow]->end) return true;
      return cache->canProvideBuffer();
    }
  }
  const int32_t f = slot->fillPosition - slot->loopOffset;
  if (f >= playEnd) return false;
  if (!reverse) {
    if (f + framesPerBuffer < windows[kHeadWindow]->end) return false;
    if (slot->looping && loop->enabled && f >= loop->start && windows[kHeadWindow]->end >= loop->end) return false;
  }
  return cache->canProvideBuffer();
}

namespace {
EnterScope::~EnterScope() {
  // A failed enter() has already taken its count back. Leaving again would drive the unsigned
  // count below zero, and its huge value would look like a hold to every later enter().
  if (ok) stream->leave();
}
}  // namespace
