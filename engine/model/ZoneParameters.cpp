// The zone's parameter indexes: one table of descriptors, and reading,
// writing, naming, display and parsing generic over it.
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <type_traits>

#include "engine/model/SampleManager.h"
#include "engine/model/Zone.h"
#include "engine/model/VoiceGroupRecord.h"
#include "platform/system/FloatMath.h"
#include "support/NoteNames.h"

namespace {

// ---- Value mappings ----

float normalised(int32_t v, int32_t lo, int32_t hi) {
  if (v < lo) return 0.0f;
  if (v < hi) return static_cast<float>(v - lo) / static_cast<float>(hi - lo);
  return 1.0f;
}

int32_t integerOf(float x, int32_t lo, int32_t hi) {
  if (x >= 1.0f) return hi;
  return lo + floorToInt(static_cast<double>(x) * (hi - lo) + 0.99999);
}

// Envelope durations in units of 10 s: an exponential curve with D(0.5) = 0.1 and D(1) = 1.
double durationOf(double x) { return x <= 0.0 ? 0.0 : 0.1 * std::pow(10.0, std::log2(16.0 * x) - 3.0); }
double durationToValue(double t) { return t > 0.0 ? std::pow(2.0, std::log10(10.0 * t) + 3.0) / 16.0 : t; }
double levelOf(double x) { return x * x * x; }
double levelToValue(double t) { return std::cbrt(t); }

float clamp01(double x) { return static_cast<float>(x < 0.0 ? 0.0 : (x > 1.0 ? 1.0 : x)); }

// ---- C-locale text ----

// Displays and typed numbers must not follow the user's LC_NUMERIC (a comma
// decimal separator would corrupt stored texts and break parsing).
locale_t cLocale() {
  static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  return locale;
}

void formatC(char* out, const char* format, ...) __attribute__((format(printf, 2, 3)));
void formatC(char* out, const char* format, ...) {
  const locale_t previous = uselocale(cLocale());
  va_list args;
  va_start(args, format);
  std::vsnprintf(out, Zone::kParameterTextSize, format, args);
  va_end(args);
  uselocale(previous);
}

bool readInt(const char* text, int32_t* value) {
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  if (end == text) return false;
  *value = v < INT32_MIN ? INT32_MIN : (v > INT32_MAX ? INT32_MAX : static_cast<int32_t>(v));
  return true;
}

// Typed numbers are taken at single precision, the precision every parameter value has.
bool readFloat(const char* text, double* value) {
  char* end = nullptr;
  const double v = strtod_l(text, &end, cLocale());
  if (end == text) return false;
  *value = static_cast<float>(v);
  return true;
}

// ---- Descriptors ----

struct ParamInfo;
using Getter = float (*)(const Zone&, const ParamInfo&);
using Setter = void (*)(Zone&, const ParamInfo&, float);
using Display = void (*)(const Zone&, const ParamInfo&, float, char*);
using Parser = bool (*)(const ParamInfo&, const char*, float*);

struct FloatAccess {
  float (*get)(const Zone&, int32_t) = nullptr;
  void (*set)(Zone&, int32_t, float) = nullptr;
};
struct IntAccess {
  int32_t (*get)(const Zone&, int32_t) = nullptr;
  void (*set)(Zone&, int32_t, int32_t) = nullptr;
};

#define FLOAT_FIELD(expr)                                                                        \
  FloatAccess {                                                                                  \
    [](const Zone& z, int32_t e) -> float { (void)e; return static_cast<float>(expr); },         \
        [](Zone& z, int32_t e, float v) { (void)e; expr = v; }                                   \
  }
#define INT_FIELD(expr)                                                                          \
  IntAccess {                                                                                    \
    [](const Zone& z, int32_t e) -> int32_t { (void)e; return static_cast<int32_t>(expr); },     \
        [](Zone& z, int32_t e, int32_t v) {                                                      \
          (void)e;                                                                               \
          expr = static_cast<std::remove_reference_t<decltype(expr)>>(v);                        \
        }                                                                                        \
  }

enum class After { Nothing, RenderFlags, OutputGain };

struct ParamInfo {
  char name[40] = "not Used";
  const char* unit = "";
  Getter get = nullptr;
  Setter set = nullptr;
  Display display = nullptr;
  Parser parse = nullptr;
  FloatAccess floatField;
  IntAccess intField;
  int32_t element = 0;
  int32_t lo = 0, hi = 1;          // integer storage range
  int32_t displayLo = 0, displayHi = 100;
  int32_t displayOffset = 0;       // added to a stored integer before display
  int32_t parseLo = 0, parseHi = 100, parseOffset = 0;
  double parseScale = 1.0, parseBias = 0.0;
  bool parseClamped = true;
  uint32_t bit = 0;
  const char* const* names = nullptr;
  const char* format = nullptr;
  double displayScale = 1.0, displayBias = 0.0;
  After after = After::Nothing;
};

void finishWrite(Zone& zone, const ParamInfo& p) {
  if (p.after == After::RenderFlags) zone.computeRenderFlags();
  if (p.after == After::OutputGain) zone.computeOutputGain();
}

// ---- Generic storage kinds ----

float getFloat(const Zone& z, const ParamInfo& p) { return p.floatField.get(z, p.element); }
void setFloat(Zone& z, const ParamInfo& p, float x) {
  p.floatField.set(z, p.element, x);
  finishWrite(z, p);
}

float getInt(const Zone& z, const ParamInfo& p) { return normalised(p.intField.get(z, p.element), p.lo, p.hi); }
void setInt(Zone& z, const ParamInfo& p, float x) {
  p.intField.set(z, p.element, integerOf(x, p.lo, p.hi));
  finishWrite(z, p);
}

float getZoneBit(const Zone& z, const ParamInfo& p) { return (z.zoneFlags & p.bit) ? 1.0f : 0.0f; }
void setZoneBit(Zone& z, const ParamInfo& p, float x) {
  z.zoneFlags = x >= 0.5f ? (z.zoneFlags | p.bit) : (z.zoneFlags & ~p.bit);
  finishWrite(z, p);
}

// ---- Generic displays ----

const char* const kOnOff[] = {"OFF", "ON"};
const char* const kWaveforms[] = {"Sine",    "Triangle", "Pulse",       "Sawtooth", "SawPulse",
                                  "Pulse15", "Pulse30",  "SineComplex", "Log Pos",  "Log Neg"};
const char* const kNoteValues[] = {"1/32", "1/16 T", "1/16", "1/8 T", "1/16 *", "1/8", "1/4 T",
                                   "1/8 *", "1/4",   "1/2 T", "1/4 *", "1/2",   "3/4", "1"};
const char* const kCurves[] = {"Linear", "Pos Log",  "Neg Log",  "Sine",     "Triangle",
                               "Pulse",  "Pulse 25", "Pulse 15", "Pulse 30", "Sine Complex"};
const char* const kVendors[] = {"Varnix", "Waldorf", "Off"};
const char* const kBools[] = {"AND", "OR ", "AND NOT"};
const char* const kMute[] = {"Unmuted", "Muted"};

// "%d" (or the entry's format) of the integer the normalised value stands for.
void showScaledInt(const Zone&, const ParamInfo& p, float x, char* out) {
  formatC(out, p.format != nullptr ? p.format : "%d", integerOf(x, p.displayLo, p.displayHi));
}
void showStoredInt(const Zone& z, const ParamInfo& p, float, char* out) {
  formatC(out, "%d", p.intField.get(z, p.element) + p.displayOffset);
}
void showName(const Zone& z, const ParamInfo& p, float x, char* out) {
  const int32_t v = p.intField.get != nullptr ? p.intField.get(z, p.element) : (x >= 0.5f ? 1 : 0);
  formatC(out, "%s", (v >= p.lo && v <= p.hi) ? p.names[v - p.lo] : "");
}
void showNote(const Zone& z, const ParamInfo& p, float, char* out) { formatNoteName(p.intField.get(z, p.element), out); }
void showScaledFloat(const Zone&, const ParamInfo& p, float x, char* out) {
  formatC(out, p.format, x * p.displayScale + p.displayBias);
}
void showDecibels(double gain, const char* format, char* out) {
  if (gain < 1e-7) {
    formatC(out, "-%sdB", "oo");
  } else {
    formatC(out, format, 20.0 * std::log10(gain));
  }
}

// ---- Generic parsers ----

bool parseIntRange(const ParamInfo& p, const char* text, float* out) {
  int32_t v = 0;
  if (!readInt(text, &v)) return false;
  *out = normalised(v + p.parseOffset, p.parseLo, p.parseHi);
  return true;
}
bool parseLinear(const ParamInfo& p, const char* text, float* out) {
  double v = 0.0;
  if (!readFloat(text, &v)) return false;
  const double x = v * p.parseScale + p.parseBias;
  *out = p.parseClamped ? clamp01(x) : static_cast<float>(x);
  return true;
}
bool parseNote(const ParamInfo&, const char* text, float* out) {
  const int32_t note = parseNoteName(text);
  if (note < 0) return false;
  *out = normalised(note, 0, 127);
  return true;
}
bool parseEnvelopeLevel(const ParamInfo&, const char* text, float* out) {
  double db = 0.0;
  if (!readFloat(text, &db)) return false;
  *out = static_cast<float>(std::pow(10.0, db / 60.0));
  return true;
}
bool parseEnvelopeDuration(const ParamInfo&, const char* text, float* out) {
  double seconds = 0.0;
  if (!readFloat(text, &seconds)) return false;
  *out = static_cast<float>(durationToValue(seconds / 10.0));
  return true;
}

// ---- Envelope points ----

MultiPointEnvelope& envelopeOf(Zone& z, int32_t which) { return which == 0 ? z.filterEnvelope : z.ampEnvelope; }
const MultiPointEnvelope& envelopeOf(const Zone& z, int32_t which) {
  return which == 0 ? z.filterEnvelope : z.ampEnvelope;
}
// A point the envelope does not have reads as 0 rather than as point 0.
const EnvelopePoint* pointOf(const Zone& z, int32_t which, int32_t point) {
  const MultiPointEnvelope& env = envelopeOf(z, which);
  return point >= 0 && point < env.getCount() ? &env.getPoint(point) : nullptr;
}

// element: envelope (0 filter, 1 amplifier) × 100 + point
int32_t whichOf(const ParamInfo& p) { return p.element / 100; }
int32_t pointIndexOf(const ParamInfo& p) { return p.element % 100; }

float getDuration(const Zone& z, int32_t which, int32_t point) {
  const EnvelopePoint* pt = pointOf(z, which, point);
  return pt != nullptr ? static_cast<float>(durationToValue(pt->duration)) : 0.0f;
}
void setDuration(Zone& z, int32_t which, int32_t point, float x) {
  MultiPointEnvelope& env = envelopeOf(z, which);
  env.setDuration(point, durationOf(x));
  env.update();
}
float getLevel(const Zone& z, int32_t which, int32_t point) {
  const EnvelopePoint* pt = pointOf(z, which, point);
  return pt != nullptr ? static_cast<float>(levelToValue(pt->level)) : 0.0f;
}
void setLevel(Zone& z, int32_t which, int32_t point, float x) {
  MultiPointEnvelope& env = envelopeOf(z, which);
  env.setLevel(point, levelOf(x));
  env.update();
}

float getPointDuration(const Zone& z, const ParamInfo& p) { return getDuration(z, whichOf(p), pointIndexOf(p)); }
void setPointDuration(Zone& z, const ParamInfo& p, float x) { setDuration(z, whichOf(p), pointIndexOf(p), x); }
float getPointLevel(const Zone& z, const ParamInfo& p) { return getLevel(z, whichOf(p), pointIndexOf(p)); }
void setPointLevel(Zone& z, const ParamInfo& p, float x) { setLevel(z, whichOf(p), pointIndexOf(p), x); }
float getPointCurve(const Zone& z, const ParamInfo& p) {
  const EnvelopePoint* pt = pointOf(z, whichOf(p), pointIndexOf(p));
  return pt != nullptr ? static_cast<float>(pt->curve) : 0.0f;
}
void setPointCurve(Zone& z, const ParamInfo& p, float x) {
  MultiPointEnvelope& env = envelopeOf(z, whichOf(p));
  env.setCurve(pointIndexOf(p), x);
  env.update();
}
void showDuration(const Zone&, const ParamInfo&, float x, char* out) { formatC(out, "%2.2fs", durationOf(x) * 10.0); }
void showLevel(const Zone&, const ParamInfo&, float x, char* out) { formatC(out, "%1.3f", levelOf(x)); }

// Sustain shortcuts address the sustain point s; the amplifier's release moves
// one point on when the first trigger condition is 2. Points are addressed
// directly, so s = 7 with that shift reaches point 8 instead of a level index.
constexpr int32_t kSustainShortcutPoints = 8;
int32_t sustainOf(const Zone& z, int32_t which) {
  const int32_t s = envelopeOf(z, which).getSustainIndex();
  return s >= 0 && s < kSustainShortcutPoints ? s : -1;
}
int32_t releasePointOf(const Zone& z, int32_t which) {
  const int32_t s = sustainOf(z, which);
  if (s < 0) return -1;
  return (which == 1 && z.trigCond[0] == 2) ? s + 1 : s;
}
float getSustainLevel(const Zone& z, const ParamInfo& p) {
  const int32_t s = sustainOf(z, p.element);
  return s < 0 ? 0.0f : getLevel(z, p.element, s);
}
void setSustainLevel(Zone& z, const ParamInfo& p, float x) {
  const int32_t s = sustainOf(z, p.element);
  if (s >= 0) setLevel(z, p.element, s, x);
}
float getReleaseDuration(const Zone& z, const ParamInfo& p) {
  const int32_t point = releasePointOf(z, p.element);
  return point < 0 ? 0.0f : getDuration(z, p.element, point);
}
void setReleaseDuration(Zone& z, const ParamInfo& p, float x) {
  const int32_t point = releasePointOf(z, p.element);
  if (point >= 0) setDuration(z, p.element, point, x);
}
void showSustainLevel(const Zone&, const ParamInfo&, float x, char* out) { showDecibels(levelOf(x), "%.1fdB", out); }
void showReleaseDuration(const Zone&, const ParamInfo&, float x, char* out) {
  formatC(out, "%.2fs", durationOf(x) * 10.0);
}

// ---- Individual indexes ----

float getVolume(const Zone& z, const ParamInfo&) { return static_cast<float>(z.volume * 0.5); }
void setVolume(Zone& z, const ParamInfo&, float x) {
  z.volume = 2.0 * x;
  z.computeOutputGain();
}
void showVolume(const Zone& z, const ParamInfo&, float, char* out) { showDecibels(z.volume, "%1.1fdB", out); }
bool parseVolume(const ParamInfo&, const char* text, float* out) {
  double db = 0.0;
  if (!readFloat(text, &db)) return false;
  *out = clamp01(std::pow(10.0, db * 0.05) * 0.5);
  return true;
}

void showPan(const Zone& z, const ParamInfo&, float, char* out) {
  const double pan = z.pan;
  if (pan >= 0.48 && pan <= 0.52) {
    formatC(out, "<C>");
  } else if (pan < 0.5) {
    formatC(out, "L %2d", static_cast<int>(0.5 + (0.5 - pan) * 128.0));
  } else {
    formatC(out, "R %2d", static_cast<int>(0.5 + (pan - 0.5) * 128.0));
  }
}
bool parsePan(const ParamInfo&, const char* text, float* out) {
  int32_t p = 0;
  if (!readInt(text, &p)) return false;
  if (p == 0) {
    *out = 0.5f;
  } else if (p < 0) {
    *out = normalised(p, -64, 0) * 0.5f;
  } else {
    *out = normalised(p, 0, 64) * 0.5f + 0.5f;
  }
  return true;
}

int32_t outputSpan(const Zone& z) { return z.sampleManager != nullptr ? z.sampleManager->outputCount() + 9 : 17; }
float getOutput(const Zone& z, const ParamInfo&) {
  if (z.sampleManager == nullptr) return normalised(z.output, 0, 17);
  return normalised(z.output + 10, 0, outputSpan(z));
}
void setOutput(Zone& z, const ParamInfo&, float x) {
  z.output = z.sampleManager != nullptr ? integerOf(x, 0, outputSpan(z)) - 10 : 0;
}

bool inDcfBand(float v) { return v >= 0.495f && v <= 0.505f; }
void setDcfAmount(Zone& z, const ParamInfo&, float x) {
  const bool wasInBand = inDcfBand(z.dcfAmount);
  z.dcfAmount = x;
  if (wasInBand != inDcfBand(x)) z.computeRenderFlags();
}

float getFilterDb(const Zone& z, const ParamInfo&) { return z.filterDb != 0.0f ? 1.0f : 0.0f; }
void setFilterDb(Zone& z, const ParamInfo&, float x) {
  z.filterDb = x;
  z.computeRenderFlags();
}
void showFilterDb(const Zone& z, const ParamInfo&, float, char* out) {
  formatC(out, "%s", z.filterDb == 0.0f ? "12 dB" : "24 dB");
}

// Hosts write parameters on the audio thread, so this write never allocates the table.
void setFatnessParameter(Zone& z, const ParamInfo&, float x) { z.setFatness(x, false); }

void setGlide(Zone& z, const ParamInfo&, float x) {
  z.glide = x < 1e-7f ? 0.0f : x;
  z.computeRenderFlags();
}

float getVoicesParameter(const Zone& z, const ParamInfo&) { return normalised(z.getVoices(), 1, 128); }
void setVoicesParameter(Zone& z, const ParamInfo&, float x) {
  VoiceGroupRecord* record = z.getVoiceLimitRecord();
  if (record != nullptr) record->limit = integerOf(x, 1, 128);
}
void showVoices(const Zone& z, const ParamInfo&, float, char* out) { formatC(out, "%d", z.getVoices()); }

// element: LFO 0 or 1
const float& lfoSync(const Zone& z, int32_t lfo) { return lfo == 0 ? z.lfo1Sync : z.lfo2Sync; }
float getLfoSync(const Zone& z, const ParamInfo& p) { return lfoSync(z, p.element) != 0.0f ? 1.0f : 0.0f; }
void setLfoSync(Zone& z, const ParamInfo& p, float x) { (p.element == 0 ? z.lfo1Sync : z.lfo2Sync) = x; }
void showLfoSync(const Zone& z, const ParamInfo& p, float, char* out) {
  formatC(out, "%s", lfoSync(z, p.element) == 0.0f ? "OFF" : "ON");
}
void showLfoFrequency(const Zone& z, const ParamInfo& p, float x, char* out) {
  if (lfoSync(z, p.element) == 0.0f) {
    formatC(out, "%2.2fHz", x * p.displayScale);
    return;
  }
  int32_t note = floorToInt(x * 14.0f);
  note = note < 0 ? 0 : (note > 13 ? 13 : note);
  formatC(out, "%s", kNoteValues[note]);
}

// Range ends move against each other so the range never inverts.
void setVelocityLow(Zone& z, const ParamInfo&, float x) {
  const int32_t v = integerOf(x, 0, 127);
  z.startVelocity = v < z.endVelocity ? v : z.endVelocity;
}
void setVelocityHigh(Zone& z, const ParamInfo&, float x) {
  const int32_t v = integerOf(x, 0, 127);
  z.endVelocity = v > z.startVelocity ? v : z.startVelocity;
}
void setKeyLow(Zone& z, const ParamInfo&, float x) {
  const int32_t v = integerOf(x, 0, 127);
  z.startKey = v < z.endKey ? v : z.endKey;
}
void setKeyHigh(Zone& z, const ParamInfo&, float x) {
  const int32_t v = integerOf(x, 0, 127);
  z.endKey = v > z.startKey ? v : z.startKey;
}

void setRowSourceParameter(Zone& z, const ParamInfo& p, float x) { z.setRowSource(p.element, integerOf(x, 0, 34)); }
void setRowAmountParameter(Zone& z, const ParamInfo& p, float x) {
  z.setRowAmountSource(p.element, integerOf(x, 0, 34));
}
void setRowDestinationParameter(Zone& z, const ParamInfo& p, float x) {
  z.setRowDestination(p.element, integerOf(x, 0, 21));
}

bool isValueSource(uint8_t s) { return s >= 22 && s <= 33; }
float getSourceValue(const Zone& z, const ParamInfo& p) {
  const uint8_t s = z.modSource[p.element];
  return isValueSource(s) ? z.modValue[s - 22] : 0.0f;
}
void setSourceValueParameter(Zone& z, const ParamInfo& p, float x) { z.setSourceValue(p.element, x); }
float getAmountValue(const Zone& z, const ParamInfo& p) {
  const uint8_t s = z.modAmountSource[p.element];
  return isValueSource(s) ? z.modValue[s - 22] : 0.0f;
}
void setAmountValueParameter(Zone& z, const ParamInfo& p, float x) { z.setAmountValue(p.element, x); }
void showPercentValue(double p, char* out) {
  const double nearest = std::round(p);
  if (std::fabs(p - nearest) <= 0.05) {
    formatC(out, "%d", static_cast<int>(nearest));
  } else {
    formatC(out, "%.1f", p);
  }
}
void showSourceValue(const Zone&, const ParamInfo&, float x, char* out) {
  showPercentValue(integerOf(x, 0, 10000) / 100.0, out);
}
void showAmountValue(const Zone& z, const ParamInfo& p, float x, char* out) {
  // A pitch row's amount reads in semitones.
  if (z.modDestination[p.element] == 5) {
    formatC(out, "%2.1f", (x - 0.5) * 24.0);
    return;
  }
  showPercentValue(integerOf(x, -10000, 10000) / 100.0, out);
}

void setTrigLo(Zone& z, const ParamInfo& p, float x) {
  z.trigLo[p.element] = x < z.trigHi[p.element] ? x : z.trigHi[p.element];
}
void setTrigHi(Zone& z, const ParamInfo& p, float x) {
  z.trigHi[p.element] = x > z.trigLo[p.element] ? x : z.trigLo[p.element];
}

void showPlus36(const Zone&, const ParamInfo&, float x, char* out) {
  if (x < 1e-7f) {
    formatC(out, "-%sdB", "oo");
    return;
  }
  formatC(out, "%1.1fdB", 20.0 * std::log10(64.0 * x + 1.0));
}

float getStateBit(const Zone& z, const ParamInfo& p) { return (z.stateFlags & p.bit) ? 1.0f : 0.0f; }
void setLfoBypass(Zone& z, const ParamInfo&, float x) {
  if (x >= 0.5f) {
    z.stateFlags |= Zone::kLfoBypass;
    z.renderFlags &= ~(Zone::kRenderLfo1 | Zone::kRenderLfo2);
    return;
  }
  z.stateFlags &= ~Zone::kLfoBypass;
  z.computeRenderFlags();
}

float getMute(const Zone& z, const ParamInfo&) { return (z.muteFlags & Zone::kMuted) ? 1.0f : 0.0f; }
void setMute(Zone& z, const ParamInfo&, float x) {
  z.muteFlags = x > 0.5f ? (z.muteFlags | Zone::kMuted) : (z.muteFlags & ~Zone::kMuted);
}
void showMute(const Zone& z, const ParamInfo&, float, char* out) {
  formatC(out, "%s", kMute[(z.muteFlags & Zone::kMuted) ? 1 : 0]);
}

// ---- The table ----

class ParamTable {
 public:
  ParamTable();
  const ParamInfo* find(int32_t index) const {
    return index >= 0 && index < Zone::kParameterCount && entries[index].get != nullptr ? &entries[index] : nullptr;
  }

 private:
  ParamInfo& named(int32_t index, const char* unit, const char* format, ...) __attribute__((format(printf, 4, 5)));

  // Common entry shapes.
  ParamInfo& floatEntry(int32_t index, FloatAccess field, int32_t element = 0);
  ParamInfo& intEntry(int32_t index, IntAccess field, int32_t lo, int32_t hi, int32_t element = 0);
  ParamInfo& bitEntry(int32_t index, uint32_t bit, After after);
  ParamInfo& custom(int32_t index, Getter get, Setter set, Display display, int32_t element = 0);
  void percent(ParamInfo& p, const char* format, int32_t lo, int32_t hi, bool parses);
  void shaper(int32_t index, const char* label, int32_t source);

  ParamInfo entries[Zone::kParameterCount];
};

ParamInfo& ParamTable::named(int32_t index, const char* unit, const char* format, ...) {
  ParamInfo& p = entries[index];
  va_list args;
  va_start(args, format);
  std::vsnprintf(p.name, sizeof p.name, format, args);
  va_end(args);
  p.unit = unit;
  return p;
}

ParamInfo& ParamTable::floatEntry(int32_t index, FloatAccess field, int32_t element) {
  ParamInfo& p = entries[index];
  p.get = getFloat;
  p.set = setFloat;
  p.floatField = field;
  p.element = element;
  p.display = showScaledInt;
  return p;
}

ParamInfo& ParamTable::intEntry(int32_t index, IntAccess field, int32_t lo, int32_t hi, int32_t element) {
  ParamInfo& p = entries[index];
  p.get = getInt;
  p.set = setInt;
  p.intField = field;
  p.lo = lo;
  p.hi = hi;
  p.element = element;
  p.display = showStoredInt;
  return p;
}

ParamInfo& ParamTable::bitEntry(int32_t index, uint32_t bit, After after) {
  ParamInfo& p = entries[index];
  p.get = getZoneBit;
  p.set = setZoneBit;
  p.bit = bit;
  p.after = after;
  p.display = showName;
  p.names = kOnOff;
  p.lo = 0;
  p.hi = 1;
  return p;
}

ParamInfo& ParamTable::custom(int32_t index, Getter get, Setter set, Display display, int32_t element) {
  ParamInfo& p = entries[index];
  p.get = get;
  p.set = set;
  p.display = display;
  p.element = element;
  return p;
}

// "%d" or "%d%%" of I(x, lo, hi), and optionally the parser of the same integer.
void ParamTable::percent(ParamInfo& p, const char* format, int32_t lo, int32_t hi, bool parses) {
  p.display = showScaledInt;
  p.format = format;
  p.displayLo = lo;
  p.displayHi = hi;
  if (!parses) return;
  p.parse = parseIntRange;
  p.parseLo = lo;
  p.parseHi = hi;
}

// Offset, range and curve function of one shaped source, at index, index + 1, index + 2.
void ParamTable::shaper(int32_t index, const char* label, int32_t source) {
  percent(floatEntry(index, FLOAT_FIELD(z.sourceShapeOffsetRange[e].offset), source), "%d", -100, 100, false);
  named(index, "Amount", "Mod Offs %s", label);
  percent(floatEntry(index + 1, FLOAT_FIELD(z.sourceShapeOffsetRange[e].range), source), "%d", 0, 100, false);
  named(index + 1, "Amount", "Mod Range %s", label);
  ParamInfo& f = intEntry(index + 2, INT_FIELD(z.sourceShapeFunction[e]), 0, 9, source);
  f.display = showName;
  f.names = kCurves;
  named(index + 2, "Amount", "Mod Func %s", label);
}

ParamTable::ParamTable() {
  const char* const amount = "Amount";
  const char* const state = "State";
  const char* const midi = "Midi";

  custom(0, getVolume, setVolume, showVolume).parse = parseVolume;
  named(0, amount, "Volume");
  ParamInfo& pan = floatEntry(1, FLOAT_FIELD(z.pan));
  pan.display = showPan;
  pan.parse = parsePan;
  named(1, "Pan", "Pan");
  ParamInfo& dca = floatEntry(2, FLOAT_FIELD(z.dcaAmount));
  dca.after = After::OutputGain;
  percent(dca, "%d%%", 0, 100, true);
  named(2, amount, "DCA Amount");
  percent(floatEntry(3, FLOAT_FIELD(z.velocityAmount)), "%d%%", 0, 100, true);
  named(3, amount, "Velocity Amount");
  percent(floatEntry(4, FLOAT_FIELD(z.spread)), "%d%%", 0, 100, true);
  named(4, amount, "Spread");
  ParamInfo& output = custom(5, getOutput, setOutput, showStoredInt);
  output.intField = INT_FIELD(z.output);
  named(5, "Output", "Output");
  bitEntry(6, Zone::kDcaBypass, After::RenderFlags);
  named(6, state, "DCA Bypass");
  percent(floatEntry(7, FLOAT_FIELD(z.cutoff)), "%d", 0, 100, true);
  named(7, amount, "Cutoff");
  percent(floatEntry(8, FLOAT_FIELD(z.resonance)), "%d", 0, 100, true);
  named(8, amount, "Resonance");
  ParamInfo& dcf = floatEntry(9, FLOAT_FIELD(z.dcfAmount));
  dcf.set = setDcfAmount;
  percent(dcf, "%d%%", -100, 100, true);
  named(9, amount, "DCF Amount");
  percent(floatEntry(10, FLOAT_FIELD(z.dcfVelocity)), "%d%%", 0, 100, true);
  named(10, amount, "DCF Velocity");
  intEntry(11, INT_FIELD(z.filterType), 0, 3).displayOffset = 1;
  named(11, "Type", "Filter Type");
  custom(12, getFilterDb, setFilterDb, showFilterDb);
  named(12, "Range", "Filter dB");
  bitEntry(13, Zone::kDcfBypass, After::RenderFlags);
  named(13, state, "DCF Bypass");
  ParamInfo& fat = floatEntry(14, FLOAT_FIELD(z.fatness));
  fat.set = setFatnessParameter;
  percent(fat, "%d", 0, 100, true);
  named(14, amount, "Fatness");
  ParamInfo& octave = intEntry(15, INT_FIELD(z.octave), 0, 10);
  octave.displayOffset = -5;
  octave.parse = parseIntRange;
  octave.parseLo = -5;
  octave.parseHi = 5;
  named(15, "Octave", "Octave");
  ParamInfo& coarse = intEntry(16, INT_FIELD(z.tuneCoarse), -11, 11);
  coarse.parse = parseIntRange;
  coarse.parseLo = -11;
  coarse.parseHi = 11;
  named(16, "Semi", "Tune Coarse");
  percent(floatEntry(17, FLOAT_FIELD(z.tuneFine)), "%d", -100, 100, true);
  named(17, "Cents", "Tune Fine");
  ParamInfo& glide = floatEntry(18, FLOAT_FIELD(z.glide));
  glide.set = setGlide;
  glide.display = showScaledFloat;
  glide.format = "%2.2fs";
  glide.displayScale = 3.0;
  glide.parse = parseLinear;
  glide.parseScale = 1.0 / 3.0;
  named(18, amount, "Glide");
  ParamInfo& root = intEntry(19, INT_FIELD(z.rootKey), 0, 127);
  root.display = showNote;
  root.parse = parseNote;
  named(19, midi, "Root Key");
  ParamInfo& group = intEntry(20, INT_FIELD(z.voiceGroup), 0, 15);
  group.displayOffset = 1;
  group.parse = parseIntRange;
  group.parseOffset = -1;
  group.parseLo = 0;
  group.parseHi = 15;
  named(20, "Group", "Voice Group");
  ParamInfo& voices = custom(21, getVoicesParameter, setVoicesParameter, showVoices);
  voices.parse = parseIntRange;
  voices.parseLo = 1;
  voices.parseHi = 128;
  named(21, "Voices", "Voices");
  bitEntry(22, Zone::kNoTranspose, After::Nothing);
  named(22, state, "No Transpose");
  bitEntry(23, Zone::kRawPlay, After::RenderFlags);
  named(23, state, "Raw Play");

  for (int32_t lfo = 0; lfo < 2; ++lfo) {
    const int32_t base = 24 + 4 * lfo;
    ParamInfo& freq = lfo == 0 ? floatEntry(base, FLOAT_FIELD(z.lfo1Frequency), 0)
                               : floatEntry(base, FLOAT_FIELD(z.lfo2Frequency), 1);
    freq.display = showLfoFrequency;
    freq.displayScale = lfo == 0 ? 30.0 : 10.0;
    freq.parse = parseLinear;
    freq.parseScale = 1.0 / freq.displayScale;
    named(base, "Hertz", "Lfo%d Frequency", lfo + 1);
    ParamInfo& delay = lfo == 0 ? floatEntry(base + 1, FLOAT_FIELD(z.lfo1Delay))
                                : floatEntry(base + 1, FLOAT_FIELD(z.lfo2Delay));
    delay.display = showScaledFloat;
    delay.format = "%2.2fs";
    delay.displayScale = 6.0;
    delay.displayBias = -3.0;
    delay.parse = parseLinear;
    delay.parseScale = 1.0 / 6.0;
    delay.parseBias = 0.5;
    named(base + 1, amount, "Lfo%d Delay", lfo + 1);
    custom(base + 2, getLfoSync, setLfoSync, showLfoSync, lfo);
    named(base + 2, state, "Lfo%d Sync", lfo + 1);
    ParamInfo& wave = lfo == 0 ? intEntry(base + 3, INT_FIELD(z.lfo1Waveform), 0, 9)
                               : intEntry(base + 3, INT_FIELD(z.lfo2Waveform), 0, 9);
    wave.display = showName;
    wave.names = kWaveforms;
    named(base + 3, "Index", "Lfo%d Waveform", lfo + 1);
  }

  for (int32_t n = 0; n < 12; ++n) {
    ParamInfo& value = floatEntry(32 + n, FLOAT_FIELD(z.modValue[e]), n);
    value.display = showScaledFloat;
    value.format = "%.1f";
    value.displayScale = 200.0;
    value.displayBias = -100.0;
    value.parse = parseLinear;
    value.parseScale = 1.0 / 200.0;
    value.parseBias = 0.5;
    value.parseClamped = false;
    named(32 + n, amount, "Mod Value%d", n + 1);
    percent(floatEntry(44 + n, FLOAT_FIELD(z.modValueLo[e]), n), "%d", 0, 100, true);
    named(44 + n, "Range Lo", "Mod Value%d Lo (offset)", n + 1);
    percent(floatEntry(56 + n, FLOAT_FIELD(z.modValueHi[e]), n), "%d", 0, 100, true);
    named(56 + n, "Range Hi", "Mod Value%d Hi (range)", n + 1);
  }
  for (int32_t k = 0; k < 4; ++k) {
    intEntry(68 + k, INT_FIELD(z.controller[e]), 0, 127, k);
    named(68 + k, midi, "Controller %d", k + 1);
  }
  bitEntry(72, Zone::kEnv1Bypass, After::RenderFlags);
  named(72, state, "Env1 Bypass");
  bitEntry(73, Zone::kEnv2Bypass, After::RenderFlags);
  named(73, state, "Env2 Bypass");

  const Setter rangeSetters[4] = {setVelocityLow, setVelocityHigh, setKeyLow, setKeyHigh};
  const IntAccess rangeFields[4] = {INT_FIELD(z.startVelocity), INT_FIELD(z.endVelocity), INT_FIELD(z.startKey),
                                    INT_FIELD(z.endKey)};
  const char* const rangeNames[4] = {"Velocity Low", "Velocity High", "Note Low", "Note High"};
  for (int32_t k = 0; k < 4; ++k) {
    ParamInfo& range = intEntry(74 + k, rangeFields[k], 0, 127);
    range.set = rangeSetters[k];
    if (k < 2) {
      range.parse = parseIntRange;
      range.parseLo = 0;
      range.parseHi = 127;
    } else {
      range.display = showNote;
      range.parse = parseNote;
    }
    named(74 + k, midi, "%s", rangeNames[k]);
  }

  for (int32_t n = 0; n < 12; ++n) {
    ParamInfo& source = intEntry(78 + n, INT_FIELD(z.modSource[e]), 0, 34, n);
    source.set = setRowSourceParameter;
    source.displayOffset = 1;
    named(78 + n, "Source", "Source%d", n + 1);
    ParamInfo& amountSource = intEntry(90 + n, INT_FIELD(z.modAmountSource[e]), 0, 34, n);
    amountSource.set = setRowAmountParameter;
    amountSource.displayOffset = 1;
    named(90 + n, amount, "Amount%d", n + 1);
    ParamInfo& destination = intEntry(102 + n, INT_FIELD(z.modDestination[e]), 0, 21, n);
    destination.set = setRowDestinationParameter;
    destination.displayOffset = 1;
    named(102 + n, "Destination", "Destination%d", n + 1);
    custom(114 + n, getSourceValue, setSourceValueParameter, showSourceValue, n);
    named(114 + n, "Source Value", "Source Value%d", n + 1);
    custom(126 + n, getAmountValue, setAmountValueParameter, showAmountValue, n);
    named(126 + n, "", "not Used");
  }

  for (int32_t env = 0; env < 2; ++env) {
    const int32_t base = 138 + 16 * env;
    for (int32_t point = 0; point < 8; ++point) {
      ParamInfo& duration = custom(base + point, getPointDuration, setPointDuration, showDuration, env * 100 + point);
      duration.parse = parseEnvelopeDuration;
      if (point == 0) {
        named(base, "Seconds", "%s Attack", env == 0 ? "DCF" : "DCA");
      } else if (point == 1) {
        named(base + 1, "Seconds", "%s Decay", env == 0 ? "DCF" : "DCA");
      } else {
        named(base + point, "Seconds", "Env%d Duration%d", env + 1, point + 1);
      }
      custom(base + 8 + point, getPointLevel, setPointLevel, showLevel, env * 100 + point).parse = parseEnvelopeLevel;
      named(base + 8 + point, "Level", "Env%d Level%d", env + 1, point + 1);
      ParamInfo& curve = custom(194 + 8 * env + point, getPointCurve, setPointCurve, showScaledFloat, env * 100 + point);
      curve.format = "%1.2f";
      named(194 + 8 * env + point, amount, "Env%d Curve%d", env + 1, point + 1);
    }
  }

  const char* const shaped[kShapedSourceCount] = {"Note",        "Note2", "Velo",   "Velo2", "VelocityOff",
                                                  "Pitch",       "Pitch2", "Mod",   "Mod2"};
  int32_t index = 170;
  for (int32_t source = 0; source < kShapedSourceCount; ++source) {
    if (source == kShapeVelocityOff) continue;
    shaper(index, shaped[source], source);
    index += 3;
  }
  shaper(235, shaped[kShapeVelocityOff], kShapeVelocityOff);

  ParamInfo& vendor = intEntry(211, INT_FIELD(z.filterVendor), 0, 2);
  vendor.after = After::RenderFlags;
  vendor.display = showName;
  vendor.names = kVendors;
  named(211, "", "Filter Vendor");
  for (int32_t n = 0; n < 3; ++n) {
    ParamInfo& lo = floatEntry(212 + n, FLOAT_FIELD(z.trigLo[e]), n);
    lo.set = setTrigLo;
    percent(lo, "%d", 0, 127, false);
    named(212 + n, "TrigCont Lo", "Trig Lo %d", n + 1);
    ParamInfo& hi = floatEntry(215 + n, FLOAT_FIELD(z.trigHi[e]), n);
    hi.set = setTrigHi;
    percent(hi, "%d", 0, 127, false);
    named(215 + n, "TrigCont Hi", "Trig Hi %d", n + 1);
    intEntry(218 + n, INT_FIELD(z.trigCont[e]), 0, 123, n);
    named(218 + n, "TrigCont Type", "Trig Cont%d", n + 1);
  }
  for (int32_t n = 0; n < 4; ++n) {
    intEntry(221 + n, INT_FIELD(z.trigCond[e]), 0, 7, n);
    named(221 + n, "TrigCondition", "Trig Cond%d", n + 1);
  }
  const int32_t boolIndexes[3] = {225, 226, 230};
  for (int32_t n = 0; n < 3; ++n) {
    ParamInfo& b = intEntry(boolIndexes[n], INT_FIELD(z.trigBool[e]), 0, 2, n);
    b.display = showName;
    b.names = kBools;
    named(boolIndexes[n], "Bool", "Trig Bool %c", 'A' + n);
  }
  ParamInfo& plus36 = floatEntry(227, FLOAT_FIELD(z.plus36Db));
  plus36.after = After::OutputGain;
  plus36.display = showPlus36;
  named(227, " db", "+36db");
  ParamInfo& keyOff = floatEntry(228, FLOAT_FIELD(z.keyOffDecay));
  keyOff.display = showScaledFloat;
  keyOff.format = "%2.2fs";
  keyOff.displayScale = 10.0;
  keyOff.parse = parseLinear;
  keyOff.parseScale = 0.1;
  named(228, " sec ", "Key Off Decay");
  percent(floatEntry(229, FLOAT_FIELD(z.voicePriority)), "%d", 0, 1000, false);
  named(229, amount, "Voice Priority");
  percent(floatEntry(231, FLOAT_FIELD(z.releaseAmount)), "%d", 0, 100, true);
  named(231, amount, "Release Amount");
  intEntry(232, INT_FIELD(z.releaseMode), 0, 5);
  named(232, "", "Release Mode");
  bitEntry(233, Zone::kCtrlInRelease, After::Nothing);
  named(233, state, "Ctrl in Release");
  ParamInfo& lfoBypass = custom(234, getStateBit, setLfoBypass, showName);
  lfoBypass.bit = Zone::kLfoBypass;
  lfoBypass.names = kOnOff;
  lfoBypass.hi = 1;
  named(234, "", "LFO Bypass");

  const char* const sustainNames[2][2] = {{"DCF Sustain", "DCF Release"}, {"DCA Sustain", "DCA Release"}};
  for (int32_t env = 0; env < 2; ++env) {
    const int32_t base = env == 1 ? 239 : 241;
    custom(base, getSustainLevel, setSustainLevel, showSustainLevel, env).parse = parseEnvelopeLevel;
    named(base, "", "%s", sustainNames[env][0]);
    custom(base + 1, getReleaseDuration, setReleaseDuration, showReleaseDuration, env).parse = parseEnvelopeDuration;
    named(base + 1, "", "%s", sustainNames[env][1]);
  }

  for (int32_t n = 0; n < 4; ++n) {
    const int32_t base = 243 + 3 * n;
    percent(floatEntry(base, FLOAT_FIELD(z.ctrlShapeOffset[e]), n), "%d", -100, 100, false);
    named(base, amount, "Mod Offs Ctrl%d", n + 1);
    percent(floatEntry(base + 1, FLOAT_FIELD(z.ctrlShapeRange[e]), n), "%d", 0, 100, false);
    named(base + 1, amount, "Mod Range Ctrl%d", n + 1);
    ParamInfo& f = intEntry(base + 2, INT_FIELD(z.ctrlShapeFunction[e]), 0, 9, n);
    f.display = showName;
    f.names = kCurves;
    named(base + 2, amount, "Mod Func Ctrl%d", n + 1);
  }
  intEntry(255, INT_FIELD(z.trigLogic), 0, 4);
  named(255, "", "Trig Logic");
  custom(256, getMute, setMute, showMute);
  named(256, "", "Mute");
}

const ParamTable& table() {
  static const ParamTable instance;
  return instance;
}

}  // namespace

float Zone::getParameter(int32_t index) const {
  const ParamInfo* p = table().find(index);
  return p != nullptr ? p->get(*this, *p) : 0.0f;
}

void Zone::setParameter(int32_t index, float x) {
  const ParamInfo* p = table().find(index);
  if (p != nullptr) p->set(*this, *p, x);
}

void Zone::getParameterName(int32_t index, char* buffer) {
  if (buffer == nullptr) return;
  const ParamInfo* p = table().find(index);
  std::snprintf(buffer, kParameterTextSize, "%s", p != nullptr ? p->name : "not Used");
}

void Zone::getParameterUnit(int32_t index, char* buffer) {
  if (buffer == nullptr) return;
  const ParamInfo* p = table().find(index);
  std::snprintf(buffer, kParameterTextSize, "%s", p != nullptr ? p->unit : "");
}

void Zone::getParameterDisplay(int32_t index, char* buffer) const {
  if (buffer == nullptr) return;
  buffer[0] = 0;
  const ParamInfo* p = table().find(index);
  if (p != nullptr && p->display != nullptr) p->display(*this, *p, p->get(*this, *p), buffer);
}

bool Zone::parseParameterText(int32_t index, const char* text, float* out) {
  // No text is a failed parse: a caller must never take its unchanged `out` as the user's value.
  if (text == nullptr || out == nullptr) return false;
  const ParamInfo* p = table().find(index);
  if (p == nullptr || p->parse == nullptr) return false;
  float value = 0.0f;
  if (!p->parse(*p, text, &value)) return false;
  *out = value;
  return true;
}
