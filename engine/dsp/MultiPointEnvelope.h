// MultiPointEnvelope: an editable envelope of up to 32 points with a sustain
// point, an optional loop and tempo sync; and the per-voice generator running it.
#pragma once

#include <cstdint>

#include "support/VstPresetItem.h"

class VstFileStream;

struct EnvelopePoint {
  double duration = 0.0;  // 1.0 = 10 seconds at the generator's default time unit
  double level = 0.0;
  double delta = 0.0;  // next level minus this level, kept by computeDeltas
  double curve = 0.0;  // -1..1, 0 = straight
};

// Shape tables of curved segments: (i/4096)^5 for curves of 0 or more, its
// mirror 1 - ((4095-i)/4096)^5 below 0.
struct CurveShapeTables {
  static constexpr int32_t kLength = 4096;
  float positive[kLength];
  float negative[kLength];
  static const CurveShapeTables& get();
};

class MultiPointEnvelope : public VstPresetItem {
 public:
  static constexpr int32_t kMaxPoints = 32;
  static constexpr uint32_t kFlagSync = 1;
  static constexpr uint32_t kFlagTriplet = 2;
  static constexpr uint32_t kFlagLoop = 4;
  static constexpr double kMinLastDuration = 0.0005;

  explicit MultiPointEnvelope(int32_t capacity = kMaxPoints);

  const char* tagName() const override { return "MultiPointEnvelope"; }
  bool readElement(const VstXmlElement& element) override;
  bool writeElements(VstXmlElementWriter& writer) const override;

  // The index used, or 0 when the envelope is full (nothing changes then).
  virtual int32_t insertPoint(int32_t index);
  // The last point is never removed.
  virtual void removePoint(int32_t index);
  virtual void setPoint(int32_t index, const EnvelopePoint* point);
  virtual const EnvelopePoint& getPoint(int32_t index) const noexcept;
  virtual double totalDuration() const noexcept { return durationUpTo(count - 1); }
  virtual double durationUpTo(int32_t n) const noexcept;
  virtual int32_t queryConstant() const { return 160; }
  virtual void update() noexcept;
  virtual bool writeBinary(VstFileStream& stream) const;
  virtual bool readBinary(VstFileStream& stream);
  virtual bool writeLegacyBinary(VstFileStream& stream) const;
  virtual bool readLegacyBinary(VstFileStream& stream);
  virtual void copyFrom(const MultiPointEnvelope& other) noexcept;
  virtual void copyCurvesFrom(const MultiPointEnvelope& other) noexcept;
  virtual void setSustainPoint(int32_t index) { sustainIndex = index; }
  virtual int16_t setLoopStart(int32_t value);
  virtual int16_t setLoopEnd(int32_t value);
  virtual void setCurve(int32_t index, double value) noexcept;
  virtual void computeDeltas() noexcept;

  void resetToDefault();
  void setSync(bool on) noexcept;
  void setTriplet(bool on) noexcept;
  void setLoop(bool on) noexcept;
  bool isSync() const noexcept { return (flags & kFlagSync) != 0; }
  bool isLoop() const noexcept { return (flags & kFlagLoop) != 0; }

  void clearPoint(int32_t index) noexcept;
  void setDuration(int32_t index, double value) noexcept;
  void setLevel(int32_t index, double value) noexcept;
  static const float* curveTable(double curve) noexcept;

  int32_t getCount() const noexcept { return count; }
  int32_t getCapacity() const noexcept { return capacity; }
  int32_t getSustainIndex() const noexcept { return sustainIndex; }
  int16_t getLoopStart() const noexcept { return loopStart; }
  int16_t getLoopEnd() const noexcept { return loopEnd; }
  uint32_t getFlags() const noexcept { return flags; }
  void setLastLevelZero(bool on) { lastLevelZero = on; }

  // Value t frames into segment index of length L frames.
  double shapeAt(int32_t index, double t, double length) const noexcept;

 private:
  friend class MultiPointEnvelopeGenerator;
  // Values read from outside are brought into range before a generator uses them.
  void clampIndexes() noexcept;

  EnvelopePoint points[kMaxPoints];
  int32_t sustainIndex = 0;
  int32_t capacity;
  int32_t count = 0;
  int16_t loopStart = 1;
  int16_t loopEnd = 0;
  uint32_t flags = 0;
  bool lastLevelZero = true;
};

class MultiPointEnvelopeGenerator {
 public:
  enum State : int32_t { Idle = 0, Running = 1, Sustaining = 2, Releasing = 3 };

  explicit MultiPointEnvelopeGenerator(double sampleRate = 44100.0);
  virtual ~MultiPointEnvelopeGenerator() = default;

  // Does nothing while a copied state is held (copyStateFrom).
  virtual void start(int32_t time) noexcept;
  virtual double restart(int32_t time) noexcept;
  virtual void release(bool fast) noexcept;
  // False when the envelope was cut short or had no segment.
  virtual bool process(float* buffer, int32_t count) noexcept;
  virtual bool isIdle() const noexcept { return state == Idle; }
  // True while the envelope holds its sustain level: process would fill every frame with
  // `level` and change nothing else, so a caller may take the level instead of a row.
  bool holdsLevel(float& level) const noexcept {
    if (segment < 0 || state != Sustaining) return false;
    level = static_cast<float>(currentValue);
    return true;
  }

  void setEnvelope(const MultiPointEnvelope& model) noexcept;
  void copyStateFrom(const MultiPointEnvelopeGenerator& other) noexcept;
  void setAttackScale(float x) noexcept { attackScale = x < 0.0f ? x + 1.0f : x; }
  void setReleaseScale(float x) noexcept;
  double remainingTime() const noexcept;
  int32_t getState() const noexcept { return state; }

  double currentValue = 0.0;
  double sampleRate;
  double timeUnit = 10.0;
  double tempo = 120.0;

  double getPosition() const noexcept { return position; }
  int32_t getSegment() const noexcept { return segment; }
  float getAttackScale() const noexcept { return attackScale; }
  float getReleaseScale() const noexcept { return releaseScale; }
  const MultiPointEnvelope& getEnvelope() const noexcept { return envelope; }

 private:
  double unscaledLength(double duration) const noexcept;
  double scaledLength(double duration, int32_t index) const noexcept;

  double position = 0.0;
  double segmentStart = 0.0;
  float attackScale = 1.0f;
  float releaseScale = 1.0f;
  EnvelopePoint releaseSegment;
  MultiPointEnvelope envelope;
  int32_t segment = -1;
  int32_t state = Idle;
  bool inReleaseSegment = false;
  bool looped = false;
  bool holdState = false;
};
