// Zone operations: ranges and crossfade ranges, attaching and opening samples, fitting the
// play range and loops, loop edits, row curves, the envelope copy, sends and trigger keys.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "engine/audiofile/AudioFile.h"
#include "engine/dsp/EngineMemoryPool.h"
#include "engine/model/ModelHost.h"
#include "engine/model/SampleManager.h"
#include "engine/model/XFadeEnvelope.h"
#include "engine/model/Zone.h"
#include "engine/model/ZoneRange.h"
#include "engine/stream/SampleStream.h"
#include "support/VstPath.h"

namespace {

int32_t clampKey(int32_t key) { return std::clamp(key, 0, 127); }

int32_t stepIntegerOf(float x, int32_t lo, int32_t hi) {
  if (x >= 1.0f) return hi;
  return lo + static_cast<int32_t>(std::floor(x * static_cast<float>(hi - lo) + 0.99999f));
}

constexpr uint8_t kKeySwitchController = 122;
constexpr uint8_t kTriggerKeyController = 121;

}  // namespace

// ---- ZoneRange ----

ZoneRange::ZoneRange(const Zone& zone)
    : startKey(zone.startKey), endKey(zone.endKey), startVelocity(zone.startVelocity), endVelocity(zone.endVelocity) {}

// Steps to the next key of the series, assuming `key` already lies on it. White keys move by 1
// from E and B (64 to 65) and by 2 elsewhere (60 to 62). Black keys move by 3 across the gaps
// after D sharp and A sharp (63 to 66). The result is not limited to 127.
int32_t nextKeyInSeries(int32_t key, KeySeries series) noexcept {
  // The second modulo keeps the semitone in 0..11 for negative keys: -1 gives 11, where a plain %
  // would give -1.
  const int32_t semitone = ((key % 12) + 12) % 12;
  switch (series) {
    case KeySeries::kWhiteKeys:
      return key + (semitone == 4 || semitone == 11 ? 1 : 2);
    case KeySeries::kBlackKeys:
      return key + (semitone == 3 || semitone == 10 ? 3 : 2);
    default:
      return key + 1;
  }
}

// The lowest velocity of a layer when 128 values are cut into `count` layers. Three layers are
// 42.67 wide and start at 0, 43 and 85; layer 3, one past the last, gives 128, so a layer ends one
// below the next bound.
int32_t velocityLayerBound(int32_t layer, int32_t count) noexcept {
  if (count < 1 || count > 128) return 0;
  // The width in single precision, as the layers have always been cut.
  const float width = 128.0f / static_cast<float>(count);
  return static_cast<int32_t>(static_cast<float>(layer) * width + 0.5f);
}

// Step 0 moves the range by `amount`. Any other step ignores `amount` and the end key, and puts
// the range on the single next white (1) or black key after the start key.
int32_t ZoneRange::transpose(int32_t amount, int32_t step) noexcept {
  const int32_t c = startKey;
  if (step == 0) {
    const int32_t low = startKey + amount;
    startKey = clampKey(low);
    endKey = clampKey(endKey + amount);
    // The start key is returned as it was before clamping, so a caller can tell that the move ran
    // past the keyboard: 120 moved by 10 returns 130 while startKey holds 127.
    return low;
  }
  const int32_t key = nextKeyInSeries(c, step == 1 ? KeySeries::kWhiteKeys : KeySeries::kBlackKeys);
  startKey = endKey = key;
  // The result differs by series: the new key for white keys, but for black keys the octave of the
  // key the step started from, which is why `c` is saved before startKey is overwritten.
  return step == 1 ? key : c / 12;
}

// Each end is clamped by itself, so a range pushed against a limit gets narrower: 100..127 moved
// by 20 becomes 120..127.
void ZoneRange::shiftVelocity(int32_t amount) noexcept {
  startVelocity = clampKey(startVelocity + amount);
  endVelocity = clampKey(endVelocity + amount);
}

// Both ends of a range belong to it, so keys 36..48 and 48..60 meet at 48. The ranges must meet in
// key and in velocity for a true result.
bool ZoneRange::intersects(const ZoneRange& other) const noexcept {
  return std::min(endKey, other.endKey) >= std::max(startKey, other.startKey) &&
         std::min(endVelocity, other.endVelocity) >= std::max(startVelocity, other.startVelocity);
}

// ---- Ranges ----

void Zone::transposeRange(int32_t semitones) noexcept {
  if (semitones == 0) return;
  // The ends are clamped separately, so a move past the edge loses width for good: 100..120 up 20
  // becomes 120..127, and down 20 again gives 100..107.
  startKey = clampKey(startKey + semitones);
  endKey = clampKey(endKey + semitones);
}

// Values are taken without clamping to 0..127, and the crossfade ranges are left as they are.
void Zone::setRanges(const ZoneRange& range) noexcept {
  startKey = range.startKey;
  endKey = std::max(range.endKey, range.startKey);
  startVelocity = range.startVelocity;
  endVelocity = std::max(range.endVelocity, range.startVelocity);
}

namespace {

// A crossfade range inside the zone's own range, or off (both 0) unless low < high.
void setXfadeRange(uint8_t& low, uint8_t& high, int32_t from, int32_t to, int32_t start, int32_t end) {
  // The requested pair is compared before it is clipped. In a zone of 40..60, a request of 30..50
  // becomes 40..50. Clamping to 0..127 also makes the cast to a byte lossless.
  if (from < to) {
    low = static_cast<uint8_t>(clampKey(std::max(from, start)));
    high = static_cast<uint8_t>(clampKey(std::min(to, end)));
  } else {
    low = high = 0;
  }
}

// The release loop takes the sustain loop or the other way round.
void copyLoop(const ZoneLoop& from, ZoneLoop& to) {
  to.start = from.start;
  to.end = from.end;
  to.stored1 = from.stored1;
  to.fade = from.fade;
  // Only a continuous loop carries its mode over; single, one-shot and reverse loops arrive
  // switched off, though their positions and fade are copied.
  to.mode = from.mode == ZoneLoop::Continuous ? ZoneLoop::Continuous : ZoneLoop::Off;
}

}  // namespace

// The pair is clipped against the key range of this moment, so set the range first. The flag is
// derived from the stored pairs and has to be refreshed after them.
void Zone::setKeyXfade(int32_t low, int32_t high) noexcept {
  setXfadeRange(keyXfadeLow, keyXfadeHigh, low, high, startKey, endKey);
  updateCrossfadeFlag();
}

void Zone::setVelocityXfade(int32_t low, int32_t high) noexcept {
  setXfadeRange(velocityXfadeLow, velocityXfadeHigh, low, high, startVelocity, endVelocity);
  updateCrossfadeFlag();
}

// ---- Sample hand-over ----

SampleSetup Zone::sampleSetup() const {
  SampleSetup setup;
  setup.first = static_cast<int32_t>(sampleStart);
  setup.last = static_cast<int32_t>(sampleEnd);
  setup.extraPreloadFrames = startRange;
  setup.keepInMemory = (stateFlags & kKeepInMemory) != 0;
  for (int32_t i = 0; i < 2; ++i) {
    // Loops are stored as two pairs: loopSet 0 uses loops 0 and 1, loopSet 1 uses loops 2 and 3.
    // Only the active pair reaches the stream.
    const ZoneLoop& loop = loops[i + 2 * loopSet];
    setup.loops[i].start = loop.start;
    setup.loops[i].end = loop.end;
    setup.loops[i].fade = loop.fade;
    setup.loops[i].mode = loop.mode;
    setup.loops[i].pitchOffset = loop.stored1;
  }
  return setup;
}

void Zone::handSetupToSample(bool forcePlayRange) {
  if (sample == nullptr || sampleManager == nullptr) return;
  // The manager may answer with another stream than the one passed in, so the result must replace
  // `sample`, and through setSample, because the audio thread reads that pointer.
  setSample(sampleManager->configureSample(sample, sampleSetup(), forcePlayRange));
}

void Zone::handLoopToSample(int32_t index) {
  if (index == 0 || index == 1) handSetupToSample(false);
}

void Zone::giveBackSample() {
  if (sample == nullptr) return;
  SampleStream* stream = sample;
  // The pointer is cleared before the stream goes back, so a note starting meanwhile finds no
  // sample instead of a stream already released.
  setSample(nullptr);
  if (sampleManager != nullptr) sampleManager->releaseSample(stream);
}

int64_t Zone::sampleFrames() const noexcept { return sample != nullptr ? sample->getLength() : 0; }

// ---- Sample ----

bool Zone::loadSampleFile(const VstPath* path, const ZoneRange& placement, bool keepSettings, bool applyFileRanges) {
  if (path == nullptr) return false;
  // Dropping the old stream first also clears the wanted flag. This method reads the file's
  // instrument data but acquires no stream; that is left to openSample.
  unloadSample();
  stateFlags &= ~kSampleUnloaded;
  channelsReported = false;
  if (sampleManager != nullptr) {
    sampleManager->releasePath(samplePath);
    samplePath = sampleManager->acquirePath(path);
  } else {
    if (samplePath != nullptr) samplePath->release();
    samplePath = new VstPath(*path);
  }
  if (samplePath == nullptr) return false;
  char fileName[VstPath::kBufferSize] = {};
  const char* text = path->textPointer() != nullptr ? path->textPointer() : "";
  // The later of the two separators wins, so paths of either style work. Only the last extension
  // is cut: "kits/Kick.01.wav" names the zone "Kick.01".
  const char* slash = std::max(std::strrchr(text, '/'), std::strrchr(text, '\\'));
  std::strncpy(fileName, slash != nullptr ? slash + 1 : text, sizeof fileName - 1);
  if (char* dot = std::strrchr(fileName, '.')) *dot = 0;
  setName(fileName);
  if (!placement.isDefault()) {
    // Only the start key of the placement counts: the zone lands on one key, whatever end key was
    // given.
    startKey = endKey = clampKey(placement.startKey);
    startVelocity = placement.startVelocity;
    endVelocity = placement.endVelocity;
    orderIndex = 0;
  }
  computeRenderFlags();
  AudioFile file(samplePath);
  // When the file does not open, the zone still keeps the new path, name and placement.
  if (!file.open(1)) return false;
  if (!keepSettings) {
    // Must be read before readSampleInfo, which resets the loops and may make the sustain loop
    // continuous; the one-shot state is put back afterwards.
    const bool wasRawOneShot = isRawOneShot();
    readSampleInfo(applyFileRanges, applyFileRanges, &file);
    if (wasRawOneShot) {
      setRawPlay(true);
      setLoopMode(0, ZoneLoop::OneShot);
    }
  }
  zoneFlags |= kSelected;
  file.close();
  return true;
}

bool Zone::readSampleInfo(bool applyRanges, bool applyRootAndTune, AudioFile* file) {
  // All four loops are cleared before the file is tried, so they are lost even when the call
  // returns false.
  for (ZoneLoop& loop : loops) loop.reset();
  AudioFile* source = file;
  AudioFile* own = nullptr;
  // A file passed in closed is opened here and left open for its owner; only the one created here
  // is closed and deleted.
  if (source == nullptr || !source->isOpen()) {
    if (source == nullptr) {
      if (samplePath == nullptr) return false;
      own = new AudioFile(samplePath);
      source = own;
    }
    if (source == nullptr || !source->open(1)) {
      delete own;
      return false;
    }
  }
  const SampleInfo& info = *source->getSampleInfo();
  if (info.infoPresent) {
    // A negative root key means the file's key range is ignored as well.
    if (info.rootKey >= 0) {
      if (applyRootAndTune) rootKey = info.rootKey;
      if (applyRanges) {
        startKey = info.lowKey;
        endKey = info.highKey;
      }
    }
    // Velocities are taken only when both are at most 126 and in rising order: 20..100 is applied,
    // while 1..127 leaves the zone's own range.
    if (applyRanges && info.lowVelocity <= 126 && info.highVelocity <= 126 && info.lowVelocity < info.highVelocity) {
      startVelocity = info.lowVelocity;
      endVelocity = info.highVelocity;
    }
    ZoneLoop& sustain = loops[2 * loopSet];
    ZoneLoop& releaseLoop = loops[2 * loopSet + 1];
    if (info.sustainMode != 0) {
      sustain.mode = ZoneLoop::Continuous;
      sustain.start = info.sustainStart;
      sustain.end = info.sustainEnd;
    }
    if (info.releaseMode != 0) {
      releaseLoop.mode = ZoneLoop::Continuous;
      // An empty release range falls back to the sustain loop's range, provided the file has a
      // sustain loop.
      if (info.releaseStart < info.releaseEnd || info.sustainMode == 0) {
        releaseLoop.start = info.releaseStart;
        releaseLoop.end = info.releaseEnd;
      } else {
        releaseLoop.start = info.sustainStart;
        releaseLoop.end = info.sustainEnd;
      }
    } else if (info.sustainMode != 0) {
      // With a sustain loop but no release loop in the file, the release loop repeats the sustain
      // range.
      releaseLoop.mode = ZoneLoop::Continuous;
      releaseLoop.start = sustain.start;
      releaseLoop.end = sustain.end;
    }
    handSetupToSample(false);
    // Maps -100..100 onto 0..1 with 0.5 as no detune: 50 gives 0.75 and -100 gives 0. A value
    // outside leaves the tuning alone.
    if (applyRootAndTune && info.fineTune >= -100 && info.fineTune <= 100) tuneFine = info.fineTune / 200.0f + 0.5f;
  }
  if (own != nullptr) {
    own->close();
    delete own;
  }
  return true;
}

bool Zone::openSample(bool forceReopen) {
  openRanOutOfMemory = false;
  if (sample != nullptr && sampleReady && !forceReopen) return true;
  sampleReady = false;
  // Marked as wanted before anything can fail, so changeSamplePath tries again with the next path
  // even after a failed open.
  stateFlags = (stateFlags & ~kSampleUnloaded) | kSampleWanted;
  if (forceReopen) giveBackSample();
  if (samplePath == nullptr || samplePath->isEmpty() || sampleManager == nullptr) return false;
  // An out-of-memory report that is already pending stops the open before a stream is acquired.
  if (EngineMemoryPool::pool().takeOutOfMemory()) {
    openRanOutOfMemory = true;
    return false;
  }
  if (sample == nullptr) setSample(sampleManager->acquireSample(samplePath));
  if (sample == nullptr) {
    computeFilterMode();
    return false;
  }
  if (!sample->isOpen()) {
    // A stream that did not open is given back, so `sample` stays null after a failure.
    giveBackSample();
    computeFilterMode();
    return false;
  }
  sampleChannels = sample->getChannels();
  // A voice holds eight channels: it refuses other samples at every note, but says why once.
  if ((sampleChannels < 1 || sampleChannels > kPlayableChannels) && !channelsReported) {
    channelsReported = true;
    if (ModelHost* host = sampleManager->getHost())
      host->zoneCannotPlay(this, sampleChannels < 1 ? "The sample has no channels."
                                                    : "The sample has more than eight channels; at most eight can play.");
  }
  const int64_t n = sample->getLength();
  if (n <= 0) {
    giveBackSample();
    computeFilterMode();
    return false;
  }
  const double last = static_cast<double>(n - 1);
  // With 1000 frames the last is 999: an end of 1000 becomes 999, a start of 999 or more returns
  // to 0, and the 0..0 of a new zone is widened to 0..999.
  if (sampleStart >= last) sampleStart = 0.0;
  if (sampleEnd >= static_cast<double>(n)) sampleEnd = last;
  if (sampleStart >= sampleEnd || sampleEnd >= static_cast<double>(n)) {
    sampleStart = 0.0;
    sampleEnd = last;
  }
  // Sample rate over engine rate: a 48000 Hz sample in a 44100 Hz engine gives about 1.088.
  rateRatio = engineRate > 0.0 ? sample->getSampleRate() / engineRate : 1.0;
  stateFlags &= ~kReverseSustain;
  // The inactive pair is fitted too, so its loops also lie within the sample; only the active
  // sustain loop decides the reverse flag.
  for (int32_t i = 0; i < 4; ++i) {
    ZoneLoop& loop = loops[i];
    if (loop.start >= static_cast<double>(n)) loop.start = 0.0;
    // Loop ends stop at the last frame, not one past it: stored programs were made with
    // this limit, and their loops must keep their length.
    if (loop.end >= last) loop.end = last;
    if (loop.end < loop.start) loop.end = loop.start;
    if (i == 2 * loopSet && loop.mode == ZoneLoop::Reverse) stateFlags |= kReverseSustain;
  }
  // The fitted values go to the stream before sampleReady is set, so a ready zone has a configured
  // stream.
  handSetupToSample(true);
  sampleReady = true;
  computeRenderFlags();
  return true;
}

// Does nothing without a ready sample, so setters can call it freely. It gives the stream back and
// acquires it anew; if that fails, the zone is left without a sample.
bool Zone::reopenSample() {
  if (sample == nullptr || !sampleReady) return false;
  return openSample(true);
}

bool Zone::rebuildPreload() {
  if (sample == nullptr || !sampleReady) return false;
  handSetupToSample(true);
  return true;
}

// Clears the wanted flag, so a later path change does not reopen the sample by itself.
void Zone::unloadSample() {
  sampleReady = false;
  stateFlags = (stateFlags & ~kSampleWanted) | kSampleUnloaded;
  giveBackSample();
  computeFilterMode();
}

void Zone::releaseSample(bool markUnloaded) {
  sampleReady = false;
  stateFlags &= ~kSampleWanted;
  if (markUnloaded) stateFlags |= kSampleUnloaded;
  giveBackSample();
  computeFilterMode();
}

void Zone::changeSamplePath(const VstPath* path) {
  // Has to be read before releaseSample, which clears the flag.
  const bool wanted = (stateFlags & kSampleWanted) != 0;
  releaseSample(false);
  stateFlags &= ~kSampleUnloaded;
  VstPath* interned = nullptr;
  // The new path is acquired before the old one is released, so passing the zone's own path still
  // works.
  if (path != nullptr) interned = sampleManager != nullptr ? sampleManager->acquirePath(path) : new VstPath(*path);
  if (samplePath != nullptr) {
    if (sampleManager != nullptr) {
      sampleManager->releasePath(samplePath);
    } else {
      samplePath->release();
    }
  }
  samplePath = interned;
  if (wanted) openSample(false);
}

void Zone::setKeepInMemory(bool on) {
  stateFlags = on ? (stateFlags | kKeepInMemory) : (stateFlags & ~kKeepInMemory);
  // The stream learns of the flag through the set-up that the reopening hands over.
  reopenSample();
}

void Zone::setPlayRange(double start, double end, int32_t frames) {
  if (start == sampleStart && end == sampleEnd && frames == startRange) return;
  // Without a stream there is no length to check against, so the values are stored as given and
  // openSample fits them later.
  if (sample == nullptr) {
    sampleStart = start;
    sampleEnd = end;
    startRange = frames;
    return;
  }
  const int64_t n = sample->getLength();
  const double last = static_cast<double>(n - 1);
  if (end >= static_cast<double>(n)) end = last;
  if (static_cast<double>(frames) > sampleEnd) frames = static_cast<int32_t>(sampleEnd);
  // An empty or reversed range selects the whole sample, not the previous range: 800..500 in 1000
  // frames becomes 0..999.
  if (start >= end) {
    sampleStart = 0.0;
    sampleEnd = last;
  } else {
    sampleStart = start;
    sampleEnd = end;
  }
  startRange = frames;
  reopenSample();
}

void Zone::resetPlayRange() {
  // 0..0 stands for no range yet; openSample widens it to the whole sample. Nothing is handed to
  // an open stream here.
  sampleStart = sampleEnd = 0.0;
  for (ZoneLoop& loop : loops) loop.reset();
}

// ---- Loops ----

void Zone::setLoopStart(int32_t index, double frames) {
  if (index < 0 || index > 3) return;
  loops[index + 2 * loopSet].start = frames;
  handLoopToSample(index);
}

void Zone::setLoopEnd(int32_t index, double frames) {
  if (index < 0 || index > 3) return;
  if (sample != nullptr) {
    const int64_t n = sample->getLength();
    // The same last-frame limit as in openSample, which applies it to ends set while no sample was
    // open.
    if (frames >= static_cast<double>(n)) frames = static_cast<double>(n - 1);
  }
  loops[index + 2 * loopSet].end = frames;
  handLoopToSample(index);
}

void Zone::setLoopFade(int32_t index, int32_t frames) {
  if (index < 0 || index > 3) return;
  loops[index + 2 * loopSet].fade = frames;
  handLoopToSample(index);
}

void Zone::setLoopStored1(int32_t index, double value) {
  if (index < 0 || index > 3) return;
  loops[index + 2 * loopSet].stored1 = value;
  handLoopToSample(index);
}

void Zone::setLoopMode(int32_t index, int32_t mode) {
  if (index < 0 || index > 3) return;
  loops[index + 2 * loopSet].mode = mode;
  const bool reverse = mode == ZoneLoop::Reverse;
  // Switching the sustain loop into or out of reverse reopens the sample instead of only handing
  // over the loop. The mode is stored first because openSample derives the flag from it again.
  if (index == 0 && reverse != ((stateFlags & kReverseSustain) != 0)) {
    stateFlags = reverse ? (stateFlags | kReverseSustain) : (stateFlags & ~kReverseSustain);
    reopenSample();
    return;
  }
  handLoopToSample(index);
}

void Zone::setRawPlay(bool on) {
  setZoneFlag(kRawPlay, on);
  // Switching raw play off makes the sustain loop continuous, whatever its mode was before raw
  // play.
  setLoopMode(0, on ? ZoneLoop::OneShot : ZoneLoop::Continuous);
}

void Zone::copySustainToRelease() {
  copyLoop(loops[2 * loopSet], loops[2 * loopSet + 1]);
  handLoopToSample(1);
}

void Zone::copyReleaseToSustain() {
  copyLoop(loops[2 * loopSet + 1], loops[2 * loopSet]);
  handLoopToSample(0);
}

// ---- Curves, envelopes, sends, trigger keys ----

XFadeEnvelope* Zone::getRowCurve(int32_t row, bool create) {
  if (row < 0 || row >= kRowCurveCount) return nullptr;
  // Curves are made on first request and belong to the zone. The result is null when `create` is
  // false and none exists, or when memory runs out.
  if (rowCurves[row] == nullptr && create) {
    rowCurves[row] = new (std::nothrow) XFadeEnvelope();
    if (rowCurves[row] != nullptr) rowCurves[row]->setFourPoints();
  }
  return rowCurves[row];
}

bool Zone::setRowCurveTable(int32_t row, bool on) {
  if (row < 0 || row >= kRowCurveCount || rowCurves[row] == nullptr) return false;
  if (!on) {
    delete[] rowCurveTables[row];
    rowCurveTables[row] = nullptr;
    return true;
  }
  // An existing table is kept and refilled, so calling this again after a curve edit brings the
  // table up to date. Switching it off frees the table but keeps the curve.
  if (rowCurveTables[row] == nullptr) rowCurveTables[row] = new (std::nothrow) uint16_t[128]();
  if (rowCurveTables[row] == nullptr) return false;
  rowCurves[row]->levelTable(rowCurveTables[row]);
  return true;
}

MultiPointEnvelope* Zone::getEnvelopeCopy() {
  if (!envelopeCopy) envelopeCopy.reset(new (std::nothrow) MultiPointEnvelope(kEnvelopePoints));
  return envelopeCopy.get();
}

void Zone::setEnvelopeCopySide(bool amp) {
  // Each call overwrites the copy with the chosen envelope, so changes made to the copy are lost.
  if (MultiPointEnvelope* copy = getEnvelopeCopy()) copy->copyFrom(amp ? ampEnvelope : filterEnvelope);
  envelopeCopySide = amp ? 1 : 0;
}

void Zone::setSendLevel(int32_t bus, float level) noexcept {
  if (bus < 0 || bus > 3 || sendLevels == nullptr) return;
  sendLevels[bus] = level;
  // The send bit of the render flags depends on the levels, so it is recomputed after the store.
  computeRenderFlags();
}

// Only sets entries and clears none, so several zones can mark one map; it needs 128 entries.
void Zone::markKeys(uint8_t* map, uint8_t controller) const noexcept {
  if (map == nullptr) return;
  for (int32_t i = 0; i < 3; ++i) {
    if (trigCont[i] != controller) continue;
    // A condition refers to trigger slot i as i + 5, so slots 0 to 2 appear as 5 to 7. The first
    // slot with the controller decides: if no condition uses it, nothing is marked and later slots
    // are not tried.
    const bool used = std::find(std::begin(trigCond), std::end(trigCond), static_cast<uint8_t>(i + 5)) != std::end(trigCond);
    if (!used) return;
    const int32_t low = stepIntegerOf(trigLo[i], 0, 127);
    const int32_t high = stepIntegerOf(trigHi[i], 0, 127);
    // Both ends are included, and a low key above the high one marks nothing.
    for (int32_t key = low; key <= high; ++key) map[key] = 1;
    return;
  }
}

void Zone::markKeySwitchKeys(uint8_t* map) const noexcept { markKeys(map, kKeySwitchController); }

void Zone::markTriggerKeys(uint8_t* map) const noexcept { markKeys(map, kTriggerKeyController); }
