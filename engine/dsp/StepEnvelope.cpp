// StepEnvelope: levels and the preset and binary forms; the generator's steps, rate and glide.
#include "engine/dsp/StepEnvelope.h"

#include <cmath>

#include <cstdio>
#include <cstring>

#include "support/VstFileStream.h"
#include "support/VstXmlElement.h"
#include "support/VstXmlElementWriter.h"

// Holds a looped row of step levels with its rate settings, moves it to and from XML and binary,
// and renders it as a control signal. The generator derives from the model and copies another
// model's data into itself, so later edits to that source reach it only through another setModel.
// Its update turns rate, tempo and flags into frame lengths and a glide step, and process relies
// on the step length being at least 1 because it divides by it. process resumes from the saved
// position and value, then stores both for the next block.
StepEnvelope::StepEnvelope(int32_t count, uint32_t flagWord) : stepCount(2), flags(flagWord) {
  // All 32 levels get a value, not just the steps in use, because raising the count later exposes
  // the rest.
  for (double& level : levels) level = 0.5;
  setStepCount(count);
}

void StepEnvelope::setStepCount(int32_t value) { stepCount = value < 2 ? 2 : (value > kMaxSteps ? kMaxSteps : value); }

double* StepEnvelope::getLevel(int32_t index) noexcept {
  return (index >= 0 && index < stepCount) ? &levels[index] : nullptr;
}

void StepEnvelope::copyFrom(const StepEnvelope& other) noexcept {
  stepCount = other.stepCount;
  for (int32_t i = 0; i < kMaxSteps; ++i) levels[i] = other.levels[i];
  flags = other.flags;
  frequency = other.frequency;
  denominator = other.denominator;
}

bool StepEnvelope::readElement(const VstXmlElement& element) {
  if (element.index() == 0) {
    stepCount = 0;
    flags = 0;
  }
  const char* name = element.name();
  if (std::strcmp(name, "Step") == 0) {
    const int32_t index = element.index();
    if (index < 0 || index >= kMaxSteps) return false;
    double level = 0.5;
    if (!parseNumber(element.getAttribute("level"), &level)) level = 0.5;
    levels[index] = level;
    if (stepCount < kMaxSteps) ++stepCount;
  } else if (std::strcmp(name, "Params") == 0) {
    if (const char* mode = element.getAttribute("mode")) {
      if (std::strstr(mode, "abs")) flags |= kFlagAbsolute;
      if (std::strstr(mode, "sync")) flags |= kFlagSync;
      // Neither "abs" nor "sync" contains a "t", so the single letter is enough to mark a triplet,
      // which also implies sync.
      if (std::strstr(mode, "t")) flags |= kFlagSync | kFlagTriplet;
    }
    parseNumber(element.getAttribute("frequency"), &frequency);
    int32_t denom = 1;
    if (parseInteger(element.getAttribute("denom"), &denom)) denominator = denom < 1 ? 1 : denom;
  }
  return true;
}

bool StepEnvelope::writeElements(VstXmlElementWriter& writer) const {
  char text[64];
  const char* stepName[1] = {"level"};
  // Points at the buffer, so refilling text in the loop changes the value written for each step.
  const char* stepValue[1] = {text};
  for (int32_t i = 0; i < stepCount; ++i) {
    formatNumber(levels[i], text, sizeof text);
    writer.writeElement("Step", 1, stepName, stepValue);
  }
  char mode[16] = "";
  if (flags & kFlagAbsolute) std::strcat(mode, "abs");
  if (flags & kFlagSync) std::strcat(mode, "sync");
  if (flags & kFlagTriplet) std::strcat(mode, "t");
  char denom[16];
  std::snprintf(denom, sizeof denom, "%d", denominator);
  formatNumber(frequency, text, sizeof text);
  const char* names[3] = {"mode", "frequency", "denom"};
  const char* values[3] = {mode, text, denom};
  writer.writeElement("Params", 3, names, values);
  return true;
}

bool StepEnvelope::writeBinary(VstFileStream& s) const {
  // The field order must match readBinary: 1, flags, denominator, frequency, step count, levels,
  // then -1.
  if (!s.writeInt32(1)) return false;
  bool ok = s.writeInt32(static_cast<int32_t>(flags)) && s.writeInt32(denominator) && s.writeDouble(frequency) &&
            s.writeInt32(stepCount);
  for (int32_t i = 0; ok && i < stepCount; ++i) ok = s.writeDouble(levels[i]);
  return ok && s.writeInt32(-1);
}

bool StepEnvelope::readBinary(VstFileStream& s) {
  int32_t version = 0, flagWord = 0, denom = 1, count = 0, endMark = 0;
  double freq = 0.0;
  if (!(s.readInt32(&version) && s.readInt32(&flagWord) && s.readInt32(&denom) && s.readDouble(&freq) &&
        s.readInt32(&count)))
    return false;
  // More than 32 stored levels would run past the table.
  if (count < 0 || count > kMaxSteps) return false;
  // Levels wait here until the end mark has been read, so a stream that stops midway cannot leave
  // a half-loaded envelope.
  double read[kMaxSteps];
  for (int32_t i = 0; i < count; ++i)
    if (!s.readDouble(&read[i])) return false;
  if (!s.readInt32(&endMark)) return false;
  flags = static_cast<uint32_t>(flagWord);
  denominator = denom;
  frequency = freq;
  stepCount = count;
  for (int32_t i = 0; i < count; ++i) levels[i] = read[i];
  return true;
}

StepEnvelopeGenerator::StepEnvelopeGenerator(const StepEnvelope* model, double rate, double bpm)
    : StepEnvelope(16, kFlagAbsolute | kFlagSync), sampleRate(rate), tempo(bpm) {
  if (model) copyFrom(*model);
  update();
}

void StepEnvelopeGenerator::setModel(const StepEnvelope* model) noexcept {
  if (model) copyFrom(*model);
  update();
}

void StepEnvelopeGenerator::setSampleRate(double rate) noexcept {
  // An unchanged rate must not reach update, which would set the output back to the first step's
  // level.
  if (rate == sampleRate) return;
  sampleRate = rate;
  update();
}

void StepEnvelopeGenerator::setTempo(double bpm) noexcept {
  if (bpm == tempo) return;
  tempo = bpm;
  update();
}

void StepEnvelopeGenerator::update() noexcept {
  if (stepCount < 2) return;
  if (isSync() && tempo > 0.0) {
    const double beat = sampleRate / (tempo / 60.0);
    // At 120 bpm and 44100 Hz a beat is 22050 frames; denominator 4 gives steps of 22050 frames,
    // or 14700 as triplets.
    double note = 4.0 / (denominator > 1 ? denominator : 1);
    if (isTriplet()) note = note / 1.5;
    cycleLength = beat * note * stepCount;
  } else {
    cycleLength = sampleRate / (0.01 + 29.99 * frequency);
  }
  // A step never lasts less than one frame, and a rate that is not a number
  // gives steps of one frame: the audio thread divides by this length.
  const double frames = cycleLength / stepCount;
  stepLength = (frames >= 1.0 && frames < 2147483647.0) ? static_cast<int32_t>(frames) : (frames >= 1.0 ? 2147483647 : 1);
  // The negated test also catches NaN; with 16 one-frame steps the cycle becomes 16.
  if (!(cycleLength >= 1.0)) cycleLength = stepLength * static_cast<double>(stepCount);
  const float range = isAbsolute() ? 1.0f : 2.0f;
  const float offset = isAbsolute() ? 0.0f : 1.0f;
  // The full range takes 5 ms in either mode: 220.5 frames at 44100 Hz, so about 0.0045 a frame
  // when absolute and twice that otherwise.
  glideStep = static_cast<float>(range / (0.005 * sampleRate));
  currentValue = static_cast<float>(range * levels[0] - offset);
}

void StepEnvelopeGenerator::process(float* buffer, int32_t n) noexcept {
  if (n <= 0) return;
  if (stepCount < 2) {
    for (int32_t i = 0; i < n; ++i) buffer[i] = 0.0f;
    return;
  }
  const double range = isAbsolute() ? 1.0 : 2.0;
  const double offset = isAbsolute() ? 0.0 : 1.0;
  // With a step length of 100 and at least three steps, position 250 resumes in step 2 with 50
  // frames left.
  int32_t i = (position / stepLength) % stepCount;
  int32_t left = stepLength - position % stepLength;
  int32_t written = 0;
  float v = currentValue;
  while (written < n) {
    const float target = static_cast<float>(range * levels[i] - offset);
    const int32_t run = left < n - written ? left : n - written;
    for (int32_t j = 0; j < run; ++j) {
      if (v != target) {
        // Within one glide step of the target the value lands on it exactly, so it neither
        // overshoots nor swings around it.
        if (v + glideStep < target) v = v + glideStep;
        else if (v - glideStep > target) v = v - glideStep;
        else v = target;
      }
      buffer[written + j] = v;
    }
    written += run;
    left = stepLength;
    if (++i >= stepCount) i = 0;
  }
  currentValue = v;
  // 64-bit so a long block at a long cycle cannot overflow before the wrap.
  int64_t p = static_cast<int64_t>(position) + n;
  const int64_t cycle = cycleLength < 2147483647.0 ? static_cast<int64_t>(cycleLength) : 2147483647;
  // Wraps into 1..cycle: with a cycle of 1000, 1000 stays and 1001 becomes 1.
  if (cycle > 0 && p > cycle) p = (p - 1) % cycle + 1;
  position = static_cast<int32_t>(p);
}
