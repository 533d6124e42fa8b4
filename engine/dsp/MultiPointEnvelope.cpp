// MultiPointEnvelope: point editing and the preset and binary forms; the generator's segments, loops and release.
#include "engine/dsp/MultiPointEnvelope.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/system/FloatMath.h"
#include "support/VstFileStream.h"
#include "support/VstXmlElement.h"
#include "support/VstXmlElementWriter.h"

namespace {
// The storage is a function static, so the returned pointer stays valid for the life of the
// program. Index i stands for i/4096 of a segment. The positive table is that fraction to the
// fifth power, a slow start; the negative one mirrors it, a fast start. At i = 2048 they hold
// 0.03125 and about 0.969.
CurveShapeTables* buildCurveTables() {
  static CurveShapeTables tables;
  for (int32_t i = 0; i < CurveShapeTables::kLength; ++i) {
    const double rising = i / 4096.0;
    const double falling = (4095 - i) / 4096.0;
    tables.positive[i] = static_cast<float>(std::pow(rising, 5.0));
    tables.negative[i] = static_cast<float>(1.0 - std::pow(falling, 5.0));
  }
  return &tables;
}

template <typename T>
T clampTo(T v, T lo, T hi) {
  return v < lo ? lo : (v > hi ? hi : v);
}
}  // namespace

const CurveShapeTables& CurveShapeTables::get() {
  // The static initialiser builds the tables once, on the first call. The envelope constructor
  // makes that call, so curve lookups during rendering only read them.
  static const CurveShapeTables* tables = buildCurveTables();
  return *tables;
}

// ---------------------------------------------------------------------------
// MultiPointEnvelope

MultiPointEnvelope::MultiPointEnvelope(int32_t capacityValue)
    : capacity(clampTo(capacityValue, 1, kMaxPoints)) {
  CurveShapeTables::get();
  resetToDefault();
}

// A segment i runs from point i's level to point i+1's level over point i's duration. This shape
// jumps from 0 to 1, stays there for 0.25 and sustains at point 2; update() then raises the zero
// duration of point 2 to the minimum.
void MultiPointEnvelope::resetToDefault() {
  for (auto& p : points) p = EnvelopePoint();
  const double shape[4][3] = {{0.0, 0.0, -0.5}, {0.25, 1.0, -0.5}, {0.0, 1.0, 0.0}, {0.0, 0.0, 0.5}};
  count = capacity < 4 ? capacity : 4;
  for (int32_t i = 0; i < count; ++i) {
    points[i].duration = shape[i][0];
    points[i].level = shape[i][1];
    points[i].curve = shape[i][2];
  }
  sustainIndex = 2;
  loopStart = 1;
  loopEnd = 2;
  flags = 0;
  update();
}

// The last point starts no segment, so its delta is left untouched.
void MultiPointEnvelope::computeDeltas() noexcept {
  for (int32_t i = 0; i + 1 < count; ++i) points[i].delta = points[i + 1].level - points[i].level;
}

// Call this after levels or durations change. The deltas come last because forcing the final level
// to zero changes the slope of the segment leading to it. With fewer than two points there is no
// segment to adjust.
void MultiPointEnvelope::update() noexcept {
  if (count < 2) return;
  if (lastLevelZero) points[count - 1].level = 0.0;
  // The last segment never takes zero time, so a release always has a slope.
  if (points[count - 2].duration < kMinLastDuration) points[count - 2].duration = kMinLastDuration;
  computeDeltas();
}

// An index outside 0..count appends. A full envelope returns 0, which is also a valid insert
// position, so a caller that must tell them apart checks the capacity first, as readElement does.
int32_t MultiPointEnvelope::insertPoint(int32_t index) {
  if (count >= capacity) return 0;
  if (index < 0 || index > count) index = count;
  // Shifting from the top down keeps a point from being overwritten before it has been moved.
  for (int32_t i = count; i > index; --i) points[i] = points[i - 1];
  points[index].duration = 0.0;
  points[index].level = 0.0;
  points[index].curve = 0.0;
  ++count;
  // The sustain index keeps naming the same point after the shift, and loopEnd follows only when
  // it sat on that point. With sustain and loopEnd both 2, an insert at 1 makes both 3.
  if (index <= sustainIndex) {
    if (loopEnd == sustainIndex) ++loopEnd;
    ++sustainIndex;
  }
  // Only the deltas are refreshed here; the minimum duration and the zero final level are applied
  // by the next update().
  computeDeltas();
  return index;
}

void MultiPointEnvelope::removePoint(int32_t index) {
  // The final point cannot be removed, so a non-empty envelope keeps at least one point.
  if (index < 0 || index >= count - 1) return;
  for (int32_t i = index; i + 1 < count; ++i) points[i] = points[i + 1];
  --count;
  if (index <= sustainIndex) {
    if (loopEnd == sustainIndex) --loopEnd;
    --sustainIndex;
  }
  update();
}

// A null point or an index out of range changes no point. The delta passed in for a segment does
// not matter, since update() derives it again from the levels.
void MultiPointEnvelope::setPoint(int32_t index, const EnvelopePoint* point) {
  if (point && index >= 0 && index < count) points[index] = *point;
  update();
}

const EnvelopePoint& MultiPointEnvelope::getPoint(int32_t index) const noexcept {
  return points[(index < 0 || index >= count) ? 0 : index];
}

double MultiPointEnvelope::durationUpTo(int32_t n) const noexcept {
  const int32_t last = n < count ? n : count;
  double sum = 0.0;
  for (int32_t i = 0; i < last; ++i) sum += points[i].duration;
  return sum;
}

// The whole array is copied, but count is cut to this object's own capacity, which stays as it
// was. The indexes are taken unchecked, so the generator calls clampIndexes() afterwards.
void MultiPointEnvelope::copyFrom(const MultiPointEnvelope& other) noexcept {
  std::memcpy(points, other.points, sizeof points);
  count = other.count < capacity ? other.count : capacity;
  sustainIndex = other.sustainIndex;
  loopStart = other.loopStart;
  loopEnd = other.loopEnd;
  flags = other.flags;
  update();
}

void MultiPointEnvelope::copyCurvesFrom(const MultiPointEnvelope& other) noexcept {
  // Curves can be matched point by point only when both envelopes have the same number of points;
  // otherwise everything is copied.
  if (other.count != count) {
    copyFrom(other);
    return;
  }
  for (int32_t i = 0; i < count; ++i) points[i].curve = other.points[i].curve;
  update();
}

// Limits the value to 1..sustainIndex and returns what was stored, so the caller sees the
// correction: with sustain at 3, 5 gives 3 and 0 gives 1. It is not compared with loopEnd.
int16_t MultiPointEnvelope::setLoopStart(int32_t value) {
  loopStart = static_cast<int16_t>(value <= 0 ? 1 : (value < sustainIndex ? value : sustainIndex));
  return loopStart;
}

int16_t MultiPointEnvelope::setLoopEnd(int32_t value) {
  loopEnd = static_cast<int16_t>(value <= 0 ? 1 : (value < sustainIndex ? value : sustainIndex));
  return loopEnd;
}

// The limit is the array size rather than count, so points beyond those in use can be set too. No
// update is needed, as deltas do not depend on the curve.
void MultiPointEnvelope::setCurve(int32_t index, double value) noexcept {
  if (index >= 0 && index < kMaxPoints) points[index].curve = value;
}

void MultiPointEnvelope::setSync(bool on) noexcept { flags = on ? (flags | kFlagSync) : (flags & ~kFlagSync); }
// Triplet timing implies sync, so switching it on sets both flags; switching it off leaves sync
// on.
void MultiPointEnvelope::setTriplet(bool on) noexcept {
  flags = on ? (flags | kFlagTriplet | kFlagSync) : (flags & ~kFlagTriplet);
}
void MultiPointEnvelope::setLoop(bool on) noexcept { flags = on ? (flags | kFlagLoop) : (flags & ~kFlagLoop); }

void MultiPointEnvelope::clearPoint(int32_t index) noexcept {
  if (index >= 0 && index < kMaxPoints) points[index] = EnvelopePoint();
}
void MultiPointEnvelope::setDuration(int32_t index, double value) noexcept {
  if (index >= 0 && index < kMaxPoints) points[index].duration = value;
}
// The deltas keep their old values until the next update(), so the slopes do not follow a level
// set here until then.
void MultiPointEnvelope::setLevel(int32_t index, double value) noexcept {
  if (index >= 0 && index < kMaxPoints) points[index].level = value;
}

const float* MultiPointEnvelope::curveTable(double curve) noexcept {
  return curve >= 0.0 ? CurveShapeTables::get().positive : CurveShapeTables::get().negative;
}

// Here t is the offset into the segment, in the same unit as length. The result blends the table
// curve, weighted by the absolute curve value, with a straight line for the rest. From level 0
// with delta 1 and curve 0.5, halfway gives 0.5 * 0.03125 + 0.5 * 0.5 = 0.265625. process()
// repeats this formula, so keep the two in step.
double MultiPointEnvelope::shapeAt(int32_t index, double t, double length) const noexcept {
  const EnvelopePoint& p = points[index];
  const double fraction = length > 0.0 ? t / length : 0.0;
  if (p.curve == 0.0 || p.delta == 0.0) return p.level + p.delta * fraction;
  const double c = std::fabs(p.curve);
  // Holding the fraction just below 1 makes the end of the segment read entry 4095, the last one.
  const int32_t k = clampTo(floorToInt(4096.0 * (fraction < 0.999999999999 ? fraction : 0.999999999999)), 0, 4095);
  return p.level + c * p.delta * curveTable(p.curve)[k] + (1.0 - c) * p.delta * fraction;
}

void MultiPointEnvelope::clampIndexes() noexcept {
  if (count < 0) count = 0;
  // The limits come from the capacity, not from count. A sustain index that is too large falls
  // back to 2, or to the last slot of a smaller envelope, rather than to the nearest valid value.
  if (sustainIndex >= capacity) sustainIndex = 2 < capacity ? 2 : capacity - 1;
  if (sustainIndex < 0) sustainIndex = 0;
  loopStart = clampTo<int16_t>(loopStart, 0, static_cast<int16_t>(capacity - 1));
  loopEnd = clampTo<int16_t>(loopEnd, 0, static_cast<int16_t>(capacity - 1));
}

bool MultiPointEnvelope::readElement(const VstXmlElement& element) {
  // Elements arrive one per call, and index 0 marks the start of a new envelope, so the old
  // contents are dropped here and later calls add to the result.
  if (element.index() == 0) {
    count = 0;
    sustainIndex = 0;
    loopStart = 1;
    loopEnd = 0;
    flags = 0;
  }
  const char* name = element.name();
  const bool sustain = std::strcmp(name, "Sustain") == 0;
  if (sustain || std::strcmp(name, "MpPoint") == 0) {
    // A full envelope skips further points rather than overwriting its first one.
    if (count >= capacity) return true;
    // insertPoint computes deltas before the level below is read, so the last segment's delta is
    // out of date until an update(), such as the one in copyFrom when a generator takes the
    // envelope.
    const int32_t index = insertPoint(-1);
    EnvelopePoint& p = points[index];
    parseNumber(element.getAttribute("duration"), &p.duration);
    p.duration = clampTo(p.duration, 0.0, 1.0);
    parseNumber(element.getAttribute("level"), &p.level);
    p.level = clampTo(p.level, 0.0, 1.0);
    parseNumber(element.getAttribute("bend"), &p.curve);
    p.curve = clampTo(p.curve, -1.0, 1.0);
    if (sustain) {
      // Until this element arrives, appended points push the sustain index ahead of themselves;
      // this fixes it to the point just added.
      sustainIndex = index;
      if (loopEnd == 0) loopEnd = static_cast<int16_t>(index);
    }
  } else if (std::strcmp(name, "Params") == 0) {
    int32_t value = 0;
    if (parseInteger(element.getAttribute("loopS"), &value)) loopStart = static_cast<int16_t>(value);
    if (parseInteger(element.getAttribute("loopE"), &value)) loopEnd = static_cast<int16_t>(value);
    if (const char* mode = element.getAttribute("mode")) {
      if (std::strstr(mode, "sync")) flags |= kFlagSync;
      // Neither "sync" nor "loop" contains a t, so the single letter is enough to recognise a mode
      // such as "synctloop".
      if (std::strstr(mode, "t")) flags |= kFlagSync | kFlagTriplet;
      if (std::strstr(mode, "loop")) flags |= kFlagLoop;
    }
  }
  return true;
}

bool MultiPointEnvelope::writeElements(VstXmlElementWriter& writer) const {
  const char* names[3] = {"duration", "level", "bend"};
  char texts[3][64];
  const char* values[3] = {texts[0], texts[1], texts[2]};
  for (int32_t i = 0; i < count; ++i) {
    formatNumber(points[i].duration, texts[0], sizeof texts[0]);
    formatNumber(points[i].level, texts[1], sizeof texts[1]);
    formatNumber(points[i].curve, texts[2], sizeof texts[2]);
    writer.writeElement(i == sustainIndex ? "Sustain" : "MpPoint", 3, names, values);
  }
  // The longest text, "synctloop", takes 10 bytes with its terminator. Params is written after the
  // points because insertPoint can move loopEnd while they are being read back.
  char mode[16] = "";
  if (flags & kFlagSync) std::strcat(mode, "sync");
  if (flags & kFlagTriplet) std::strcat(mode, "t");
  if (flags & kFlagLoop) std::strcat(mode, "loop");
  const char* paramNames[3] = {"mode", "loopS", "loopE"};
  std::snprintf(texts[0], sizeof texts[0], "%d", loopStart);
  std::snprintf(texts[1], sizeof texts[1], "%d", loopEnd);
  const char* paramValues[3] = {mode, texts[0], texts[1]};
  writer.writeElement("Params", 3, paramNames, paramValues);
  return true;
}

// Deltas are not stored, as update() rebuilds them on reading. The reader skips the kMaxPoints
// word and the closing -1, but both must stay in place for the layout to match.
bool MultiPointEnvelope::writeBinary(VstFileStream& s) const {
  bool ok = s.writeInt32(2) && s.writeInt32(kMaxPoints) && s.writeInt32(count);
  for (int32_t i = 0; ok && i < count; ++i)
    ok = s.writeDouble(points[i].duration) && s.writeDouble(points[i].level) && s.writeDouble(points[i].curve);
  return ok && s.writeInt32(sustainIndex) && s.writeInt32(static_cast<int32_t>(flags)) && s.writeInt16(loopStart) &&
         s.writeInt16(loopEnd) && s.writeInt32(-1);
}

bool MultiPointEnvelope::readBinary(VstFileStream& s) {
  int32_t version = 0;
  if (!s.readInt32(&version) || version < 0) return false;
  if (version < 2) {
    // The legacy reader reads the version word itself, so the stream steps back over it. This path
    // returns false whatever that reader reports.
    s.seek(-4, 1);
    readLegacyBinary(s);
    return false;
  }
  int32_t ignored = 0, stored = 0;
  if (!s.readInt32(&ignored) || !s.readInt32(&stored)) return false;
  if (stored < 0) stored = 0;
  count = stored < capacity ? stored : capacity;
  bool ok = true;
  for (int32_t i = 0; ok && i < stored; ++i) {
    EnvelopePoint scratch;
    // Points beyond the capacity are read into a scratch point, which keeps the stream aligned for
    // the fields that follow.
    EnvelopePoint& p = i < capacity ? points[i] : scratch;
    ok = s.readDouble(&p.duration) && s.readDouble(&p.level) && s.readDouble(&p.curve);
  }
  int32_t flagWord = 0;
  ok = ok && s.readInt32(&sustainIndex) && s.readInt32(&flagWord) && s.readInt16(&loopStart) &&
       s.readInt16(&loopEnd) && s.readInt32(&ignored);
  flags = static_cast<uint32_t>(flagWord);
  // This also runs after a failed read, so a false result can still leave the envelope changed.
  clampIndexes();
  update();
  return ok;
}

// Eight points are written whatever count is, and curves, flags and loop positions are left out.
bool MultiPointEnvelope::writeLegacyBinary(VstFileStream& s) const {
  bool ok = s.writeInt32(1) && s.writeInt32(count) && s.writeInt32(capacity) && s.writeInt32(8);
  for (int32_t i = 0; ok && i < 8; ++i) ok = s.writeDouble(points[i].duration) && s.writeDouble(points[i].level);
  return ok && s.writeInt32(sustainIndex) && s.writeInt32(0) && s.writeInt32(0) && s.writeInt32(0);
}

bool MultiPointEnvelope::readLegacyBinary(VstFileStream& s) {
  int32_t version = 0, storedCount = 0, storedCapacity = 0, n = 0;
  bool ok = s.readInt32(&version) && s.readInt32(&storedCount) && s.readInt32(&storedCapacity) && s.readInt32(&n);
  if (ok) {
    count = storedCount > 8 ? 8 : storedCount;
    // The stored capacity is read but not used. Curves are absent from this form, so the points
    // keep those they already had.
    capacity = kMaxPoints;
    for (int32_t i = 0; ok && i < n; ++i) {
      EnvelopePoint scratch;
      EnvelopePoint& p = i < kMaxPoints ? points[i] : scratch;
      ok = s.readDouble(&p.duration) && s.readDouble(&p.level);
    }
    int32_t unused = 0;
    ok = ok && s.readInt32(&sustainIndex) && s.readInt32(&unused) && s.readInt32(&unused) && s.readInt32(&unused);
    if (sustainIndex > 31) sustainIndex = 0;
  }
  clampIndexes();
  update();
  return ok;
}

// ---------------------------------------------------------------------------
// MultiPointEnvelopeGenerator

MultiPointEnvelopeGenerator::MultiPointEnvelopeGenerator(double rate) : sampleRate(rate), envelope(32) {}

// Length in samples, possibly fractional. Synced durations are relative to tempo 120, so tempo 60
// doubles the length and 240 halves it; a tempo of zero or less leaves it unsynced.
double MultiPointEnvelopeGenerator::unscaledLength(double duration) const noexcept {
  double length = duration * timeUnit * sampleRate;
  if (envelope.isSync() && tempo > 0.0) length = length * (120.0 / tempo);
  return length;
}

double MultiPointEnvelopeGenerator::scaledLength(double duration, int32_t index) const noexcept {
  const double length = unscaledLength(duration);
  // The attack scale belongs to segment 0 and takes precedence even when the sustain point is 0.
  if (index == 0) return length * attackScale;
  if (index >= envelope.sustainIndex) return length * releaseScale;
  return length;
}

void MultiPointEnvelopeGenerator::setEnvelope(const MultiPointEnvelope& model) noexcept {
  envelope.copyFrom(model);
  envelope.clampIndexes();
  attackScale = 1.0f;
  releaseScale = 1.0f;
  state = Idle;
  holdState = false;
}

void MultiPointEnvelopeGenerator::copyStateFrom(const MultiPointEnvelopeGenerator& other) noexcept {
  // The hold makes start() return at once, so the copied position carries on instead of beginning
  // again; restart() and release() lift it.
  holdState = true;
  envelope.copyFrom(other.envelope);
  envelope.clampIndexes();
  releaseSegment = other.releaseSegment;
  sampleRate = other.sampleRate;
  timeUnit = other.timeUnit;
  tempo = other.tempo;
  position = other.position;
  currentValue = other.currentValue;
  segment = other.segment;
  segmentStart = other.segmentStart;
  state = other.state;
  inReleaseSegment = other.inReleaseSegment;
  looped = other.looped;
  attackScale = other.attackScale;
  releaseScale = other.releaseScale;
}

// Negative values count down from 1: -0.25 gives 0.75, and -1 or less gives 0. Others are used as
// they are.
void MultiPointEnvelopeGenerator::setReleaseScale(float x) noexcept {
  releaseScale = x < 0.0f ? x + 1.0f : x;
  if (releaseScale < 1e-7f) releaseScale = 0.0f;
}

// Starts the envelope as if time samples had already passed, walking the segments until one
// contains that moment. With lengths 0 and 100 before the sustain point, time 40 lands 40 samples
// into segment 1, and time 100 is already sustaining.
void MultiPointEnvelopeGenerator::start(int32_t time) noexcept {
  const MultiPointEnvelope& e = envelope;
  if (e.count <= 0 || holdState) return;
  state = Idle;
  inReleaseSegment = false;
  looped = false;
  segment = -1;
  segmentStart = 0.0;
  currentValue = e.points[0].level;
  if (time <= 0) {
    segment = 0;
    position = 0.0;
    state = e.sustainIndex == 0 ? Sustaining : Running;
    return;
  }
  state = Running;
  position = 0.0;
  const double t = time;
  for (int32_t i = 0; i < e.count; ++i) {
    segmentStart = position;
    segment = i;
    if (i == e.sustainIndex) {
      state = Sustaining;
      currentValue = e.points[i].level;
      // release() takes position 0 to mean that nothing has played yet, so a non-zero value is
      // kept here.
      if (position == 0.0) position = 1.0;
      return;
    }
    const double length = scaledLength(e.points[i].duration, i);
    if (t < position + length) {
      position = t;
      const EnvelopePoint& p = e.points[i];
      currentValue = (p.level == 0.0 || p.delta == 0.0) ? p.level : e.shapeAt(i, t - segmentStart, length);
      return;
    }
    position += length;
  }
}

double MultiPointEnvelopeGenerator::restart(int32_t time) noexcept {
  if (envelope.count <= 0) return 0.0;
  holdState = false;
  start(time);
  position = 0.0;
  return currentValue;
}

// Builds a separate first release segment that starts from the current value, so the output does
// not jump to the sustain level. From 0.6 towards a next level of 0, its delta is -0.6. A release
// already under way is restarted only by a fast one.
void MultiPointEnvelopeGenerator::release(bool fast) noexcept {
  holdState = false;
  const MultiPointEnvelope& e = envelope;
  if (e.count <= 0 || (!fast && state == Releasing)) return;
  const int32_t sustain = e.sustainIndex;
  if (position == 0.0) currentValue = e.points[sustain].level;
  position = 0.0;
  segmentStart = 0.0;
  segment = sustain;
  state = Releasing;
  inReleaseSegment = true;
  releaseSegment.duration = releaseScale * e.points[sustain].duration;
  releaseSegment.curve = e.points[sustain].curve;
  if (fast) {
    releaseSegment.duration = 2.0 * MultiPointEnvelope::kMinLastDuration;
    // Naming the last point as the segment makes the fade head for zero and lets process() finish
    // as soon as it ends.
    segment = e.count - 1;
  }
  releaseSegment.level = currentValue;
  releaseSegment.delta = 0.0;
  if (releaseSegment.duration != 0.0)
    releaseSegment.delta = segment < e.count - 1 ? e.points[segment + 1].level - currentValue : -currentValue;
}

// Returns true also for the block in which the envelope ends, with the tail zeroed; the following
// call returns false. Without room for samples it only reports whether a segment is active.
bool MultiPointEnvelopeGenerator::process(float* buffer, int32_t n) noexcept {
  if (n <= 0) return segment >= 0;
  const MultiPointEnvelope& e = envelope;
  // buffer and n are captured by reference, so this fills just what remains after the loop below
  // has advanced them.
  auto fillRest = [&](float value) {
    for (int32_t i = 0; i < n; ++i) buffer[i] = value;
  };
  buffer[0] = 0.0f;
  if (segment < 0) {
    fillRest(0.0f);
    return false;
  }
  if (state == Sustaining) {
    fillRest(static_cast<float>(currentValue));
    return true;
  }
  EnvelopePoint p = inReleaseSegment ? releaseSegment : e.points[segment];
  double length = scaledLength(p.duration, segment);
  double u = length != 0.0 ? p.delta / length : 0.0;
  double w = currentValue;
  // A loop whose segments all take no time would spin here for ever.
  double lastWrapPosition = -1.0;
  while (n > 0) {
    const double m = position - segmentStart;
    const double r = length - m;
    // The length is worked out afresh on each call, so the position may lie past the end if it
    // shrank meanwhile, for example through setReleaseScale. The envelope then stops.
    if (r < 0.0) {
      state = Idle;
      segment = -1;
      fillRest(0.0f);
      return false;
    }
    // Whole samples are written, but the position moves by the exact amount so that it meets the
    // fractional boundary. With 10.5 samples left and n = 64, 10 are written, the position
    // advances 10.5 and 54 remain for the next segments.
    const double s = n < r ? static_cast<double>(n) : r;
    const int32_t k = floorToInt(s);
    position += s;
    if (k > 0) {
      n -= k;
      if (p.curve == 0.0 || u == 0.0) {
        for (int32_t j = 0; j < k; ++j) buffer[j] = static_cast<float>(w + j * u);
        // This is the value of the next sample, so a following block continues the line without
        // repeating one.
        currentValue = w + k * u;
      } else {
        const double c = std::fabs(p.curve);
        const float* table = MultiPointEnvelope::curveTable(p.curve);
        // A non-zero u implies a non-zero length, so these divisions are defined. Samples are
        // computed from the offset m rather than accumulated, so the curve carries on correctly
        // across blocks.
        const double fraction = m / length;
        const double index0 = 4096.0 * (fraction < 0.999999999999 ? fraction : 0.999999999999);
        const double indexStep = 4096.0 / length;
        double value = currentValue;
        for (int32_t j = 0; j < k; ++j) {
          int32_t index = floorToInt(index0 + j * indexStep);
          index = index < 0 ? 0 : (index > 4095 ? 4095 : index);
          value = p.level + c * p.delta * table[index] + (1.0 - c) * u * (m + j);
          buffer[j] = static_cast<float>(value);
        }
        currentValue = value;
      }
      buffer += k;
      w = currentValue;
    }
    if (segmentStart + length <= position) {
      ++segment;
      if (state == Running && e.isLoop()) {
        // The first pass runs up to the sustain point; later passes turn back on reaching loopEnd,
        // whose own segment is not played. With loopStart 1, loopEnd 2 and sustain 3, the order is
        // 0, 1, 2, then 1 repeatedly. Releasing ignores the loop.
        if (looped && segment == e.loopEnd) {
          segment = e.loopStart;
          if (position == lastWrapPosition) {
            state = Sustaining;
            currentValue = e.points[segment].level;
            fillRest(static_cast<float>(currentValue));
            return true;
          }
          lastWrapPosition = position;
        } else if (!looped && segment >= e.sustainIndex) {
          looped = true;
          segment = e.loopStart;
        }
      }
      // Only the first release segment is replaced; those after it come from the envelope's own
      // points.
      inReleaseSegment = false;
      if (segment >= e.count - 1) {
        state = Idle;
        segment = -1;
        fillRest(0.0f);
        return true;
      }
      // This must use the finished segment's length, before it is replaced below.
      segmentStart = segmentStart + length;
      if (state != Releasing && segment >= e.sustainIndex) {
        state = Sustaining;
        currentValue = e.points[segment].level;
        fillRest(static_cast<float>(currentValue));
        return true;
      }
      p = e.points[segment];
      length = unscaledLength(p.duration);
      if (segment >= e.sustainIndex) length = length * releaseScale;
      w = currentValue = p.level;
      u = length != 0.0 ? p.delta / length : 0.0;
    }
  }
  return true;
}

// Counts the current segment in full, without subtracting what has played, and leaves tempo out.
// At release scale 1, remaining durations of 0.25 and 0.05 give 3. The result is kept above zero
// even when idle.
double MultiPointEnvelopeGenerator::remainingTime() const noexcept {
  if (segment < 0) return 0.001;
  double sum = 0.0;
  for (int32_t i = segment; i < envelope.count; ++i) sum += releaseScale * envelope.points[i].duration * 10.0;
  return sum > 0.0 ? sum : 0.001;
}
