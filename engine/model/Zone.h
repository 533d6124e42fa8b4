// Zone: one sample mapped to a key and velocity range with everything the
// voice needs to play it, and the derived values that pick its renderer.
//
// Sections: ZoneLoop; ZoneValues and ZoneBase (the edited values); Zone (sample, envelopes,
// derived values); the parameter interface (ZoneParameters.cpp); ranges, samples, loops,
// curves and the description (ZoneOperations.cpp).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>

#include "engine/dsp/MultiPointEnvelope.h"
#include "engine/dsp/StepEnvelope.h"
#include "support/VstPlugObject.h"

class AudioFile;
class VstFileStream;
class VstPath;
class ZoneRange;
struct SampleSetup;
class SampleManager;
class SampleStream;
class ProgramNode;
class VoiceGroupRecord;
class XFadeEnvelope;

// One loop of a zone, in frames of the sample; the bank text writes `end` minus 1.
class ZoneLoop {
 public:
  static constexpr int32_t kRecordSize = 48;
  enum Mode : int32_t { Off = 0, Continuous = 1, Single = 2, OneShot = 3, Reverse = 4 };

  virtual ~ZoneLoop() = default;
  virtual void reset();
  virtual int32_t recordSize() const { return kRecordSize; }
  // Negative frames from a file would index before the sample, so they become 0.
  virtual bool read(VstFileStream& stream);
  virtual bool write(VstFileStream& stream) const;

  void setStart(double value) { start = value; }
  void setEnd(double value) { end = value; }
  void setStored1(double value) { stored1 = value; }
  void setFade(int32_t value) { fade = value; }
  void setMode(int32_t value) { mode = value; }

  double start = 0.0;
  double end = 0.0;
  double stored1 = 0.0;
  double stored2 = 0.0;
  int32_t stored3 = 0;
  int32_t stored4 = 0;
  int32_t fade = 0;
  int32_t mode = 0;
};

// The source shapers, in the order of `sourceShapeOffsetRange` and `sourceShapeFunction`.
enum ZoneShapedSource : int32_t {
  kShapeNote = 0, kShapeNote2, kShapeVelo, kShapeVelo2, kShapeVelocityOff,
  kShapePitch, kShapePitch2, kShapeMod, kShapeMod2, kShapedSourceCount
};

struct ShapeOffsetRange {
  float offset = 0.5f;
  float range = 1.0f;
};

// The edited values of a zone, all plain data. Zone::copyFrom copies them as one block, so a
// value added here is copied with the others without another line.
struct ZoneValues {
  static constexpr int32_t kRowCount = 12;
  // The most channels a voice plays (its per-channel state is sized for them).
  static constexpr int32_t kPlayableChannels = 8;
  static constexpr int32_t kRowCurveCount = 13;
  static constexpr int32_t kNameSize = 64;

  // zoneFlags
  static constexpr uint32_t kSelected = 0x01;
  static constexpr uint32_t kNoTranspose = 0x02;
  static constexpr uint32_t kRawPlay = 0x04;
  static constexpr uint32_t kCtrlInRelease = 0x08;
  static constexpr uint32_t kEnv1Bypass = 0x10;
  static constexpr uint32_t kEnv2Bypass = 0x20;
  static constexpr uint32_t kDcfBypass = 0x40;
  static constexpr uint32_t kDcaBypass = 0x80;

  ZoneValues();

  double volume = 1.0;
  double pan = 0.5;
  double sampleStart = 0.0;
  double sampleEnd = 0.0;
  float cutoff = 1.0f;
  float resonance = 0.0f;
  float dcfAmount = 0.5f;
  float fatness = 0.0f;
  float filterDb = 0.0f;
  float dcfVelocity = 0.0f;
  float dcaAmount = 1.0f;
  float outputGain = 1.0f;
  float tuneFine = 0.5f;
  float spread = 0.0f;
  float velocityAmount = 0.5f;
  float glide = 0.0f;
  float lfo1Frequency = 0.22566667f;
  float lfo1Delay = 0.5f;
  float lfo1Sync = 0.0f;
  float lfo2Frequency = 0.25f;
  float lfo2Delay = 0.5f;
  float lfo2Sync = 0.0f;
  float plus36Db = 0.0f;
  float keyOffDecay = 0.0f;
  float voicePriority = 0.0f;
  float modValue[kRowCount];
  float modValueLo[kRowCount];
  float modValueHi[kRowCount];
  ShapeOffsetRange sourceShapeOffsetRange[kShapedSourceCount];
  float ctrlShapeOffset[4] = {0.5f, 0.5f, 0.5f, 0.5f};
  float ctrlShapeRange[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  float releaseAmount = 1.0f;
  float trigLo[3] = {0.0f, 0.0f, 0.0f};
  float trigHi[3] = {1.0f, 1.0f, 1.0f};
  uint8_t trigCont[3] = {1, 2, 11};
  uint8_t trigCond[4] = {1, 0, 0, 0};
  uint8_t trigBool[3] = {0, 0, 0};
  uint8_t trigLogic = 0;
  int32_t startVelocity = 1;
  int32_t endVelocity = 127;
  // A new zone answers the whole keyboard until a sample or caller narrows it.
  int32_t startKey = 0;
  int32_t endKey = 127;
  int32_t rootKey = 36;
  int32_t octave = 5;
  int32_t tuneCoarse = 0;
  int32_t voiceGroup = 0;
  int32_t sampleChannels = 0;
  int32_t output = 0;
  int32_t filterType = 0;
  int32_t orderIndex = 0;
  int32_t lfo1Waveform = 0;
  int32_t lfo2Waveform = 0;
  int32_t startRange = 0;
  int32_t releaseMode = 0;
  uint8_t controller[4] = {7, 10, 74, 71};
  uint8_t modSource[kRowCount] = {};
  uint8_t modAmountSource[kRowCount] = {};
  uint8_t modDestination[kRowCount] = {};
  uint8_t sourceShapeFunction[kShapedSourceCount] = {0, 1, 0, 1, 0, 0, 1, 0, 1};
  uint8_t ctrlShapeFunction[4] = {0, 0, 0, 0};
  int32_t filterVendor = 1;
  int32_t loopSet = 0;
  uint32_t zoneFlags = kCtrlInRelease;
  char name[kNameSize] = {};
};

static_assert(std::is_trivially_copyable_v<ZoneValues>, "a zone's values are copied as one block");

// The zone's values with what it owns apart from them: its loops and its row curves.
class ZoneBase : public VstPlugObject, public ZoneValues {
 public:
  ZoneBase() = default;
  ~ZoneBase() override;
  ZoneBase(const ZoneBase&) = delete;
  ZoneBase& operator=(const ZoneBase&) = delete;

  ZoneLoop loops[4];
  uint16_t* rowCurveTables[kRowCurveCount] = {};
  XFadeEnvelope* rowCurves[kRowCurveCount] = {};
};

// How the zone's filter is run; the one rule behind the filter mode, the
// voice's filter flags and its filter set-up. Vendor 2 and vendor 0 below
// "24 dB" both run the 12 dB state-variable filter.
enum class FilterKind { None, Svf12, Ladder, MultiMode };

class Zone : public ZoneBase {
 public:
  static constexpr int32_t kFatnessTableSize = 4096;
  static constexpr int32_t kFatnessCurveSize = 2048;
  static constexpr int32_t kEnvelopePoints = 32;
  static constexpr int32_t kStepCount = 16;
  static constexpr int32_t kParameterCount = 257;
  // The host sees indexes 0..236 of each part as parameter kHostParameterBase
  // + kHostParameterCount x part + index; the rest are the editor's own.
  static constexpr int32_t kHostParameterBase = 128;
  static constexpr int32_t kHostParameterCount = 237;
  // Every text the parameter interface writes fits in this many bytes.
  static constexpr int32_t kParameterTextSize = 64;

  // renderFlags
  static constexpr uint32_t kRenderLfo1 = 0x001;
  static constexpr uint32_t kRenderLfo2 = 0x002;
  static constexpr uint32_t kRenderNoise = 0x004;
  static constexpr uint32_t kRenderPitch = 0x008;
  static constexpr uint32_t kRenderFatness = 0x010;
  static constexpr uint32_t kRenderDcf = 0x020;
  static constexpr uint32_t kRenderGlide = 0x040;
  static constexpr uint32_t kRenderStepEnvelope = 0x080;
  static constexpr uint32_t kRenderAttackScale = 0x100;
  static constexpr uint32_t kRenderReleaseScale = 0x200;
  static constexpr uint32_t kRenderStartOffset = 0x400;
  static constexpr uint32_t kRenderSends = 0x800;

  // stateFlags
  static constexpr uint32_t kKeepInMemory = 0x100;
  static constexpr uint32_t kLfoBypass = 0x200;
  static constexpr uint32_t kLegatoTakeOver = 0x400;
  static constexpr uint32_t kSampleUnloaded = 0x800;
  static constexpr uint32_t kReverseSustain = 0x1000;
  static constexpr uint32_t kSampleWanted = 0x2000;
  static constexpr uint32_t kHasCrossfade = 0x4000;
  static constexpr uint32_t kCrossfadeMark = 0x8000;

  // muteFlags
  static constexpr uint32_t kMuted = 0x1;
  static constexpr uint32_t kSkipProgramWrites = 0x2;

  Zone(SampleManager* sampleManager = nullptr, double engineRate = 44100.0, int32_t zoneTag = 0);
  ~Zone() override;

  void setName(const char* text);
  void getName(char* buffer) const;

  bool isNoTranspose() const noexcept { return (zoneFlags & kNoTranspose) != 0; }
  bool isCtrlInRelease() const noexcept { return (zoneFlags & kCtrlInRelease) != 0; }
  bool isEnv1Bypass() const noexcept { return (zoneFlags & kEnv1Bypass) != 0; }
  bool isEnv2Bypass() const noexcept { return (zoneFlags & kEnv2Bypass) != 0; }
  // Plain bit stores; the parameter writes add the recomputation.
  void setNoTranspose(bool on) { setZoneFlag(kNoTranspose, on); }
  void setEnv1Bypass(bool on) { setZoneFlag(kEnv1Bypass, on); }
  void setEnv2Bypass(bool on) { setZoneFlag(kEnv2Bypass, on); }
  void setDcfBypass(bool on) { setZoneFlag(kDcfBypass, on); }
  // Whether the selection bit changed, so the editor redraws only then.
  bool setSelected(bool on);
  bool isLfoBypass() const noexcept { return (stateFlags & kLfoBypass) != 0; }
  bool isSampleUnloaded() const noexcept { return (stateFlags & kSampleUnloaded) != 0; }
  bool isReverseSustain() const noexcept { return (stateFlags & kReverseSustain) != 0; }
  bool isSampleWanted() const noexcept { return (stateFlags & kSampleWanted) != 0; }

  uint8_t getKeyXfadeLow() const noexcept { return keyXfadeLow; }
  uint8_t getKeyXfadeHigh() const noexcept { return keyXfadeHigh; }
  uint8_t getVelocityXfadeLow() const noexcept { return velocityXfadeLow; }
  uint8_t getVelocityXfadeHigh() const noexcept { return velocityXfadeHigh; }

  void setEngineRate(double rate);
  bool isSampleReady() const noexcept { return sampleReady; }
  // The audio thread's read of the sample a note starts on; the user-interface thread changes
  // `sample` only through setSample, so the two never race.
  SampleStream* playingSample() const noexcept {
    return std::atomic_ref<SampleStream* const>(sample).load(std::memory_order_acquire);
  }
  void setZoneTag(int32_t value) { zoneTag = value; }
  bool isRawOneShot() const noexcept;

  struct RangeRecord {
    int32_t startKey, endKey, startVelocity, endVelocity;
  };
  RangeRecord getRangeRecord() const noexcept { return {startKey, endKey, startVelocity, endVelocity}; }
  bool overlaps(const Zone* other) const noexcept;
  VoiceGroupRecord* getVoiceLimitRecord() const noexcept;
  int32_t getVoices() const noexcept;

  // Copies every stored value of source; with parametersOnly the sample-bound
  // values (path, name, loops, play range, start range, channel count, key and
  // velocity ranges, root key) stay this zone's own.
  void copyFrom(const Zone* source, bool parametersOnly);
  // A new zone of the same sample manager holding a full copy; null when none can be made.
  Zone* clone() const override;

  // Modulation rows; each store recounts the rows and recomputes the render flags.
  void setRowSource(int32_t row, int32_t value) noexcept;
  void setRowAmountSource(int32_t row, int32_t value) noexcept;
  void setRowDestination(int32_t row, int32_t value) noexcept;
  void setRow(int32_t row, int32_t source, float sourceValue, int32_t amountSource, float amountValue,
              int32_t destination) noexcept;
  void setSourceValue(int32_t row, float x) noexcept;
  void setAmountValue(int32_t row, float x) noexcept;

  // Stores fatness; above 0.001 it fills the spare waveshaper table and swaps it in, so a voice
  // never reads a table while it is written. Any thread, the audio thread included: the two
  // tables exist from the zone's creation on, and only with mayAllocate (never from
  // setParameter) are missing ones taken from the engine pool. Without tables the zone stays
  // as it was.
  void setFatness(float x, bool mayAllocate = true) noexcept;
  // User-interface thread: makes the two tables when they are missing and fills the current
  // one from the stored fatness; false when the pool has no memory for them.
  bool prepareFatnessTable();
  // The render call's hold on the waveshaper table: counted in before the table is taken and
  // out when the call is done, so an edit reuses a table only once no call can still read it.
  const float* beginFatnessRead() const noexcept {
    fatnessReaders.fetch_add(1, std::memory_order_seq_cst);
    return std::atomic_ref<float* const>(fatnessTable).load(std::memory_order_seq_cst);
  }
  void endFatnessRead() const noexcept { fatnessReaders.fetch_sub(1, std::memory_order_seq_cst); }
  float playingFatness() const noexcept { return std::atomic_ref<const float>(fatness).load(std::memory_order_relaxed); }

  // Derived values; every edit of an input calls the matching one before returning.
  void recountActiveRows() noexcept;
  void computeRenderFlags() noexcept;
  void computeFilterMode() noexcept;
  void computeOutputGain() noexcept;
  void updateCrossfadeFlag() noexcept;

  // ---- Ranges (ZoneOperations.cpp) ----
  // Plain stores; the parameter writes clamp.
  void setStartKey(int32_t key) noexcept { startKey = key; }
  void setEndKey(int32_t key) noexcept { endKey = key; }
  // Both keys move by the offset and stay within 0..127.
  void transposeRange(int32_t semitones) noexcept;
  // In each pair a high value below the low one is raised to it.
  void setRanges(const ZoneRange& range) noexcept;
  // low < high keeps the part inside the zone's own range; otherwise the crossfade is off.
  void setKeyXfade(int32_t low, int32_t high) noexcept;
  void setVelocityXfade(int32_t low, int32_t high) noexcept;

  // ---- Sample (ZoneOperations.cpp); all on the user-interface thread ----
  // Attaches the file: name from the file name, optional placement on one key, the file's
  // instrument data unless keepSettings. Whether the file opened.
  bool loadSampleFile(const VstPath* path, const ZoneRange& placement, bool keepSettings, bool applyFileRanges);
  // Opens the sample through the sample manager and fits the play range and loops to it.
  bool openSample(bool forceReopen);
  bool openSampleIfWanted() { return openSample(false); }
  // Reopens only a sample that is open and ready (its preload is rebuilt).
  bool reopenSample();
  // Rebuilds the open sample's preload in place with the streaming engine's current length;
  // the zone keeps its stream.
  bool rebuildPreload();
  void unloadSample();
  void releaseSample(bool markUnloaded);
  // Reopens the sample at once when it was wanted before.
  void changeSamplePath(const VstPath* path);
  void setKeepInMemory(bool on);
  // Resets the loops, then applies the file's instrument record; a null file means the
  // zone's own file, opened for the call.
  bool readSampleInfo(bool applyRanges, bool applyRootAndTune, AudioFile* file);
  void setPlayRange(double start, double end, int32_t frames);
  void setSampleStart(double start) { setPlayRange(start, sampleEnd, startRange); }
  void setSampleEnd(double end) { setPlayRange(sampleStart, end, startRange); }
  void setStartRange(int32_t frames) { setPlayRange(sampleStart, sampleEnd, frames > 32768 ? 32768 : frames); }
  void resetPlayRange();
  int64_t sampleFrames() const noexcept;

  // ---- Loops: index 0 sustain, 1 release (of the active pair); above 3 ignored ----
  void setLoopStart(int32_t index, double frames);
  void setLoopEnd(int32_t index, double frames);
  void setLoopFade(int32_t index, int32_t frames);
  void setLoopStored1(int32_t index, double value);
  void setLoopMode(int32_t index, int32_t mode);
  void setRawPlay(bool on);
  void copySustainToRelease();
  void copyReleaseToSustain();

  // ---- Curves, envelopes, sends, trigger keys ----
  XFadeEnvelope* getRowCurve(int32_t row, bool create);
  bool setRowCurveTable(int32_t row, bool on);
  bool hasRowCurveTable(int32_t row) const noexcept { return row >= 0 && row < kRowCurveCount && rowCurveTables[row]; }
  MultiPointEnvelope* getEnvelopeCopy();
  void setEnvelopeCopySide(bool amp);
  void setSendLevel(int32_t bus, float level) noexcept;
  void markKeySwitchKeys(uint8_t* map) const noexcept;
  void markTriggerKeys(uint8_t* map) const noexcept;

  // Parameter interface (ZoneParameters.cpp). Buffers hold kParameterTextSize bytes.
  float getParameter(int32_t index) const noexcept;
  void setParameter(int32_t index, float x) noexcept;
  static void getParameterName(int32_t index, char* buffer);
  static void getParameterUnit(int32_t index, char* buffer);
  void getParameterDisplay(int32_t index, char* buffer) const;
  static bool parseParameterText(int32_t index, const char* text, float* out);
  // What else a write of a parameter changes beyond its own field, from the parameter table.
  // The zone's derived values the write itself takes care of; the rest falls to whoever owns
  // the zone's voices and its program's maps.
  enum ParameterEffect : uint32_t {
    kDerivesRenderFlags = 0x1,  // the zone's render flags (the write recomputes them)
    kDerivesOutputGain = 0x2,   // the zone's output gain (the write recomputes it)
    kRefiltersVoices = 0x4,     // the sounding voices of the zone take the new filter settings
    kRetunesVoices = 0x8,       // the sounding voices of the zone take the new pitch
    kRemapsProgram = 0x10,      // the key and velocity maps of the zone's program are rebuilt
  };
  static uint32_t parameterEffects(int32_t index) noexcept;
  // The zoneFlags bits under any of which a parameter has nothing to act on (a filter setting in
  // a zone whose filter is off or that plays raw, an amplifier envelope setting in a zone whose
  // amplifier is bypassed); 0 for a parameter that always acts.
  static uint32_t parameterIdleUnder(int32_t index) noexcept;
  // How a relative gesture over many zones moves each zone from its own start value when the
  // gesture's reference zone moved.
  enum RelativeMove : uint8_t {
    kMoveInProportion,  // towards the end the reference moved to, by the same share of the way
    kMoveByDifference,  // by the reference's difference, kept inside the range
    kMoveByRatio,       // by the reference's ratio (a level)
    kMoveAbsolute,      // to the gesture's value: the quick controls' own edits are relative
  };
  static RelativeMove parameterRelativeMove(int32_t index) noexcept;

  // The region element of the bank text, appended to text (ZoneRecord.cpp). False after the
  // opening line when the zone has no sample path: the caller leaves the zone out.
  bool writeRegion(std::string& text, int32_t id) const;

  // The two process-wide curves the fatness tables are built from.
  static const float* fatnessCurveA() noexcept;
  static const float* fatnessCurveB() noexcept;

  double engineRate;
  double rateRatio = 1.0;
  float* sendLevels = nullptr;
  VstPath* samplePath = nullptr;
  SampleStream* sample = nullptr;
  MultiPointEnvelope filterEnvelope{kEnvelopePoints};
  MultiPointEnvelope ampEnvelope{kEnvelopePoints};
  StepEnvelope stepEnvelope{kStepCount, StepEnvelope::kFlagAbsolute | StepEnvelope::kFlagSync};
  std::unique_ptr<MultiPointEnvelope> envelopeCopy;
  ProgramNode* parent = nullptr;
  // The table voices read (published by an atomic swap) and the one the next edit fills.
  float* fatnessTable = nullptr;
  float* spareFatnessTable = nullptr;
  uint8_t activeRows[3][kRowCount] = {};
  // A row lists its source and its amount: two entries a row at most.
  uint8_t valueSources[2 * kRowCount] = {};
  int32_t zoneTag;
  uint8_t keyXfadeLow = 0;
  uint8_t keyXfadeHigh = 0;
  uint8_t velocityXfadeLow = 0;
  uint8_t velocityXfadeHigh = 0;
  int32_t keyVoiceCounts[128] = {};
  int32_t filterMode = 0;
  int32_t activeRowCount = 0;
  int32_t valueSourceCount = 0;
  int32_t legatoMode = 0;
  int32_t keyVoiceLimit = 0;
  bool sampleReady = false;
  // Set by the last openSample that failed on the engine memory pool's out-of-memory report.
  bool openRanOutOfMemory = false;
  // The instrument has been told that this sample's channels cannot play.
  bool channelsReported = false;
  uint32_t renderFlags = kRenderDcf;
  uint32_t muteFlags = 0;
  uint32_t stateFlags = 0;
  uint8_t envelopeCopySide = 1;
  uint8_t dcfActive = 1;
  uint8_t filterEnvNeeded = 0;
  uint8_t dcaEnvActive = 1;
  SampleManager* sampleManager;
  // Edits of the pitch and of the filter inputs that playing voices take up (SamplerEngine's
  // retuneVoicesOfZone and refilterVoicesOfZone): counted from any thread.
  std::atomic<uint32_t> pitchEdits{0};
  std::atomic<uint32_t> filterEdits{0};
  mutable std::atomic<int32_t> fatnessReaders{0};

 private:
  void setZoneFlag(uint32_t bit, bool on) noexcept { zoneFlags = on ? (zoneFlags | bit) : (zoneFlags & ~bit); }
  void setStateFlag(uint32_t bit, bool on) noexcept { stateFlags = on ? (stateFlags | bit) : (stateFlags & ~bit); }
  void rowsChanged() noexcept;
  void markKeys(uint8_t* map, uint8_t controller) const noexcept;
  // What this zone sets on its stream, and its hand-over (the stream may change).
  SampleSetup sampleSetup() const;
  void handSetupToSample(bool forcePlayRange);
  void handLoopToSample(int32_t index);
  void giveBackSample();
  void fillFatnessTable(float* table, float x) const noexcept;
  void setSample(SampleStream* stream) noexcept {
    std::atomic_ref<SampleStream*>(sample).store(stream, std::memory_order_release);
  }
};

FilterKind filterKindOf(const Zone& zone) noexcept;
