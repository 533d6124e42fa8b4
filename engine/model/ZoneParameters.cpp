// The zone's parameter indexes: one table of descriptors, and reading,
// writing, naming, display and parsing generic over it.
#include <atomic>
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
#include "platform/system/CLocale.h"
#include "platform/system/FloatMath.h"
#include "support/VstNoteHelpers.h"

namespace {

// ---- Value mappings ----

float normalised(int32_t v, int32_t lo, int32_t hi) noexcept {
  // Saturates at both ends. The division is reached just when lo <= v < hi, so it never divides by
  // zero, even for a range whose ends are equal.
  if (v < lo) return 0.0f;
  if (v < hi) return static_cast<float>(v - lo) / static_cast<float>(hi - lo);
  return 1.0f;
}

// Turns a normalised value back into an integer of lo..hi, undoing normalised. Callers are
// expected to pass x of at least 0, since just the upper end is limited here.
int32_t integerOf(float x, int32_t lo, int32_t hi) noexcept {
  if (x >= 1.0f) return hi;
  // Adding 0.99999 rounds upwards, with a small allowance for float error so that a stored integer
  // survives the round trip. On 0..10, 0.3 gives floor(3.99999) = 3 while 0.31 gives
  // floor(4.09999) = 4; x = 0 gives floor(0.99999) = 0 and so stays at lo.
  return lo + floorToInt(static_cast<double>(x) * (hi - lo) + 0.99999);
}

// Envelope durations in units of 10 s: an exponential curve with D(0.5) = 0.1 and D(1) = 1.
double durationOf(double x) noexcept { return x <= 0.0 ? 0.0 : 0.1 * std::pow(10.0, std::log2(16.0 * x) - 3.0); }
// Inverse of durationOf: t = 0.1 (one second) gives 2^3 / 16 = 0.5. Halving the parameter divides
// the duration by ten, so 0.25 stands for 0.1 s. A t of zero or less is returned unchanged because
// it has no logarithm.
double durationToValue(double t) noexcept { return t > 0.0 ? std::pow(2.0, std::log10(10.0 * t) + 3.0) / 16.0 : t; }
// Levels are stored as the cube of the parameter, so the lower part of the travel gets finer
// steps: 0.5 stores a gain of 0.125, about -18 dB. levelToValue takes the cube root to get back.
double levelOf(double x) noexcept { return x * x * x; }
double levelToValue(double t) noexcept { return std::cbrt(t); }

float clamp01(double x) noexcept { return static_cast<float>(x < 0.0 ? 0.0 : (x > 1.0 ? 1.0 : x)); }

// ---- C-locale text ----

void formatC(char* out, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Prints in the C locale, so the decimal separator is a point whatever language the host has set.
// `out` must have room for Zone::kParameterTextSize bytes; longer text is cut there and still
// terminated.
void formatC(char* out, const char* format, ...) {
  const locale_t previous = uselocale(cLocale());
  va_list args;
  va_start(args, format);
  std::vsnprintf(out, Zone::kParameterTextSize, format, args);
  va_end(args);
  // uselocale changes the calling thread, which belongs to the host while a display is being
  // built, so the earlier locale has to be put back before returning.
  uselocale(previous);
}

// Reads a leading decimal integer and ignores what follows it, so "50%" reads as 50. Without any
// digits it returns false and leaves `value` untouched. Numbers beyond 32 bits saturate instead of
// wrapping when they are narrowed.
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
  // The C locale makes "0.5" read the same under a locale whose decimal separator is a comma,
  // matching what formatC prints. As in readInt, a unit typed after the number is ignored.
  const double v = strtod_l(text, &end, cLocale());
  if (end == text) return false;
  *value = static_cast<float>(v);
  return true;
}

// ---- Descriptors ----

// Reads and writes may run on the audio thread (hosts automate there), so they are noexcept and
// never allocate; displays and parsers serve the user interface.
struct ParamInfo;
using Getter = float (*)(const Zone&, const ParamInfo&) noexcept;
using Setter = void (*)(Zone&, const ParamInfo&, float) noexcept;
using Display = void (*)(const Zone&, const ParamInfo&, float, char*);
using Parser = bool (*)(const ParamInfo&, const char*, float*);

// A getter and setter pair for one field, held as plain function pointers so that a descriptor can
// be a compile-time constant. The pointers stay null in entries of another storage kind.
struct FloatAccess {
  float (*get)(const Zone&, int32_t) noexcept = nullptr;
  void (*set)(Zone&, int32_t, float) noexcept = nullptr;
};
// Integer counterpart of FloatAccess. Whether `get` is null also tells showName where to take its
// index from.
struct IntAccess {
  int32_t (*get)(const Zone&, int32_t) noexcept = nullptr;
  void (*set)(Zone&, int32_t, int32_t) noexcept = nullptr;
};

// A field of the zone, `e` the entry's element (row, envelope point, shaped source). A host or
// the editor may read a field while the audio thread's controller map writes it: each access is
// one relaxed atomic load or store (a plain move on x86-64).
#define ZONE_FIELD_REF(expr) std::atomic_ref<std::remove_reference_t<decltype((expr))>>(expr)
// `expr` is written in terms of `z`, the zone, and `e`, the element, and is pasted into both
// lambdas. They capture nothing, which is what lets them convert to the function pointers of
// FloatAccess. The cast to void keeps fields that have no element from raising an unused-parameter
// warning.
#define FLOAT_FIELD(expr)                                                                              \
  FloatAccess {                                                                                        \
    [](const Zone& z, int32_t e) noexcept -> float {                                                   \
      (void)e;                                                                                         \
      return static_cast<float>(ZONE_FIELD_REF(expr).load(std::memory_order_relaxed));                 \
    },                                                                                                 \
        [](Zone& z, int32_t e, float v) noexcept {                                                     \
          (void)e;                                                                                     \
          ZONE_FIELD_REF(expr).store(v, std::memory_order_relaxed);                                    \
        }                                                                                              \
  }
// Works like FLOAT_FIELD but widens to int32_t on reading and narrows to the field's own type on
// writing. The range a row gives to ints() must therefore fit that type.
#define INT_FIELD(expr)                                                                                \
  IntAccess {                                                                                          \
    [](const Zone& z, int32_t e) noexcept -> int32_t {                                                 \
      (void)e;                                                                                         \
      return static_cast<int32_t>(ZONE_FIELD_REF(expr).load(std::memory_order_relaxed));               \
    },                                                                                                 \
        [](Zone& z, int32_t e, int32_t v) noexcept {                                                   \
          (void)e;                                                                                     \
          ZONE_FIELD_REF(expr).store(static_cast<std::remove_reference_t<decltype(expr)>>(v),          \
                                     std::memory_order_relaxed);                                       \
        }                                                                                              \
  }

// The table's side-effect column: which of the zone's ParameterEffects a write has.
namespace After {
constexpr uint32_t Nothing = 0;
constexpr uint32_t RenderFlags = Zone::kDerivesRenderFlags;
constexpr uint32_t OutputGain = Zone::kDerivesOutputGain;
// finishWrite does not act on this bit or the next two. They are handed out through
// Zone::parameterEffects, and the caller of setParameter has to carry them out.
constexpr uint32_t Refilter = Zone::kRefiltersVoices;
constexpr uint32_t Retune = Zone::kRetunesVoices;
constexpr uint32_t Remap = Zone::kRemapsProgram;
}  // namespace After

// One index of the table. The name is `nameFormat` printed with the entry's label (by element)
// when the entry has labels, else with its number.
struct ParamInfo {
  // Receives exactly one printf argument: a string when nameLabels is set, otherwise nameNumber
  // for a %d or %c. A name without a conversion simply ignores that argument.
  const char* nameFormat = nullptr;
  const char* const* nameLabels = nullptr;
  int32_t nameNumber = 0;
  const char* unit = "";
  // Also marks an index as described: ParamTable::find and the overlap test in expandRows both
  // treat a null getter as an empty slot, so a row has to set it.
  Getter get = nullptr;
  Setter set = nullptr;
  Display display = nullptr;
  // Null for an index that accepts no typed text; Zone::parseParameterText then returns false.
  Parser parse = nullptr;
  FloatAccess floatField;
  IntAccess intField;
  // What it selects depends on the accessors of the row: an array slot, an LFO, an envelope, or an
  // envelope and point packed into one number. Within a run it rises by one from entry to entry.
  int32_t element = 0;
  // showName also uses this range, taking names[v - lo], so the name array must hold hi - lo + 1
  // strings. The default 0..1 suits the on/off switches.
  int32_t lo = 0, hi = 1;          // integer storage range
  int32_t displayLo = 0, displayHi = 100;
  int32_t displayOffset = 0;       // added to a stored integer before display
  // Range of the typed number, kept apart from the stored and displayed ranges because they can
  // differ. parseOffset is added before normalising: a voice group typed as 3 becomes 2 in 0..15,
  // the number that is stored.
  int32_t parseLo = 0, parseHi = 100, parseOffset = 0;
  double parseScale = 1.0, parseBias = 0.0;
  // False lets a typed number land outside 0..1, as the rows of the twelve "Mod Value" parameters
  // ask for.
  bool parseClamped = true;
  // Mask within zoneFlags or within stateFlags, depending on which getter the row installs.
  uint32_t bit = 0;
  const char* const* names = nullptr;
  // When null, showScaledInt falls back to "%d"; showScaledFloat has no such fallback and needs a
  // format.
  const char* format = nullptr;
  double displayScale = 1.0, displayBias = 0.0;
  // Bits are gathered with Row::then. finishWrite reads them after a write, and
  // Zone::parameterEffects reports them.
  uint32_t after = After::Nothing;
  uint32_t idleUnder = 0;  // zoneFlags bits that leave the parameter nothing to act on
  Zone::RelativeMove relativeMove = Zone::kMoveInProportion;
};

// The zone's switches that leave its filter, or its amplifier envelope, out of the sound.
constexpr uint32_t kFilterOut = Zone::kRawPlay | Zone::kDcfBypass;
constexpr uint32_t kAmplifierOut = Zone::kDcaBypass;

// Called by the generic setters once the new value is stored, because the derived flags and gain
// are to be computed from the new state. A setter installed with Row::writes or Row::custom
// bypasses this and must do its own recomputation.
void finishWrite(Zone& zone, const ParamInfo& p) noexcept {
  if (p.after & After::RenderFlags) zone.computeRenderFlags();
  if (p.after & After::OutputGain) zone.computeOutputGain();
}

// ---- Generic storage kinds ----

float getFloat(const Zone& z, const ParamInfo& p) noexcept { return p.floatField.get(z, p.element); }
// Stores x as it comes, without limiting it to 0..1; any limit has to be applied by the caller or
// by a dedicated setter.
void setFloat(Zone& z, const ParamInfo& p, float x) noexcept {
  p.floatField.set(z, p.element, x);
  finishWrite(z, p);
}

float getInt(const Zone& z, const ParamInfo& p) noexcept { return normalised(p.intField.get(z, p.element), p.lo, p.hi); }
// Converts through the storage range: Tune Coarse on -11..11 with x = 0.5 gives -11 +
// floor(11.99999) = 0. Reading back through getInt returns 0.5.
void setInt(Zone& z, const ParamInfo& p, float x) noexcept {
  p.intField.set(z, p.element, integerOf(x, p.lo, p.hi));
  finishWrite(z, p);
}

float getZoneBit(const Zone& z, const ParamInfo& p) noexcept { return (z.zoneFlags & p.bit) ? 1.0f : 0.0f; }
void setZoneBit(Zone& z, const ParamInfo& p, float x) noexcept {
  // Exactly 0.5 counts as on. Both branches touch just the bit of this entry, so the other
  // switches sharing zoneFlags keep their state.
  z.zoneFlags = x >= 0.5f ? (z.zoneFlags | p.bit) : (z.zoneFlags & ~p.bit);
  finishWrite(z, p);
}

// ---- Generic displays ----

const char* const kOnOff[] = {"OFF", "ON"};
// The position in each of these name arrays is the stored number, so reordering or removing an
// entry would change what existing values are shown as.
const char* const kWaveforms[] = {"Sine",    "Triangle", "Pulse",       "Sawtooth", "SawPulse",
                                  "Pulse15", "Pulse30",  "SineComplex", "Log Pos",  "Log Neg"};
// Ascending in length, with T for triplet and * for dotted. The 14 entries are tied to the factor
// 14 and the upper limit 13 in showLfoFrequency.
const char* const kNoteValues[] = {"1/32", "1/16 T", "1/16", "1/8 T", "1/16 *", "1/8", "1/4 T",
                                   "1/8 *", "1/4",   "1/2 T", "1/4 *", "1/2",   "3/4", "1"};
const char* const kCurves[] = {"Linear", "Pos Log",  "Neg Log",  "Sine",     "Triangle",
                               "Pulse",  "Pulse 25", "Pulse 15", "Pulse 30", "Sine Complex"};
const char* const kVendors[] = {"Varnix", "Waldorf", "Off"};
const char* const kBools[] = {"AND", "OR ", "AND NOT"};
const char* const kMute[] = {"Unmuted", "Muted"};

// "%d" (or the entry's format) of the integer the normalised value stands for.
void showScaledInt(const Zone&, const ParamInfo& p, float x, char* out) {
  // Works from the normalised value alone and does not look at the zone. DCF Amount on -100..100
  // with x = 0.75 gives -100 + floor(150.99999) = 50, printed as "50%".
  formatC(out, p.format != nullptr ? p.format : "%d", integerOf(x, p.displayLo, p.displayHi));
}
void showStoredInt(const Zone& z, const ParamInfo& p, float, char* out) {
  formatC(out, "%d", p.intField.get(z, p.element) + p.displayOffset);
}
void showName(const Zone& z, const ParamInfo& p, float x, char* out) {
  // Entries with an integer field are looked up by what is stored; switches have none and use
  // their 0 or 1 from x with the same 0.5 threshold as setZoneBit.
  const int32_t v = p.intField.get != nullptr ? p.intField.get(z, p.element) : (x >= 0.5f ? 1 : 0);
  // A stored number outside the range gives empty text instead of an index beyond the name array.
  formatC(out, "%s", (v >= p.lo && v <= p.hi) ? p.names[v - p.lo] : "");
}
void showNote(const Zone& z, const ParamInfo& p, float, char* out) { formatNoteName(p.intField.get(z, p.element), out); }
void showScaledFloat(const Zone&, const ParamInfo& p, float x, char* out) {
  // The LFO delays use a scale of 6 and a bias of -3, so x = 0.5 shows "0.00s" and the ends show
  // -3 and 3 seconds.
  formatC(out, p.format, x * p.displayScale + p.displayBias);
}
void showDecibels(double gain, const char* format, char* out) {
  // Zero has no logarithm, so a gain below 1e-7, which is -140 dB, is shown as minus infinity,
  // spelled "oo".
  if (gain < 1e-7) {
    formatC(out, "-%sdB", "oo");
  } else {
    formatC(out, format, 20.0 * std::log10(gain));
  }
}

// ---- Generic parsers ----

bool parseIntRange(const ParamInfo& p, const char* text, float* out) {
  // For Octave, "2" on -5..5 becomes 7 / 10 = 0.7, which setInt stores as 7 of 0..10 and the
  // display shows as 7 - 5 = 2. Numbers past an end of the range are taken as that end by
  // normalised.
  int32_t v = 0;
  if (!readInt(text, &v)) return false;
  *out = normalised(v + p.parseOffset, p.parseLo, p.parseHi);
  return true;
}
// The row's scale and bias must be the inverse of those its display uses. Mod Value shows 200x -
// 100 and parses with 1/200 and 0.5, so "50" gives 0.75, which is shown as 50.0 again.
bool parseLinear(const ParamInfo& p, const char* text, float* out) {
  double v = 0.0;
  if (!readFloat(text, &v)) return false;
  const double x = v * p.parseScale + p.parseBias;
  *out = p.parseClamped ? clamp01(x) : static_cast<float>(x);
  return true;
}
bool parseNote(const ParamInfo&, const char* text, float* out) {
  const int32_t note = parseNoteName(text);
  // A note above the MIDI range is refused and `out` stays as it was; a negative number is not
  // refused and normalises to 0.
  if (note > 127) return false;
  *out = normalised(note, 0, 127);
  return true;
}
// Reads decibels. The divisor is 60 rather than 20 because the level is the cube of the parameter:
// "-18" gives 10^-0.3 = 0.501, whose cube 0.126 is -18 dB.
bool parseEnvelopeLevel(const ParamInfo&, const char* text, float* out) {
  double db = 0.0;
  if (!readFloat(text, &db)) return false;
  *out = static_cast<float>(std::pow(10.0, db / 60.0));
  return true;
}
// Typed seconds are divided by 10 to reach the unit of durationToValue: "1" becomes 0.1 and then
// 0.5. The result is not limited, so more than 10 seconds gives a value above 1.
bool parseEnvelopeDuration(const ParamInfo&, const char* text, float* out) {
  double seconds = 0.0;
  if (!readFloat(text, &seconds)) return false;
  *out = static_cast<float>(durationToValue(seconds / 10.0));
  return true;
}

// ---- Envelope points ----

MultiPointEnvelope& envelopeOf(Zone& z, int32_t which) noexcept { return which == 0 ? z.filterEnvelope : z.ampEnvelope; }
// Envelope 0 is the filter's; any other number selects the amplifier's.
const MultiPointEnvelope& envelopeOf(const Zone& z, int32_t which) noexcept {
  return which == 0 ? z.filterEnvelope : z.ampEnvelope;
}
// A point the envelope does not have reads as 0 rather than as point 0.
const EnvelopePoint* pointOf(const Zone& z, int32_t which, int32_t point) noexcept {
  const MultiPointEnvelope& env = envelopeOf(z, which);
  // Checks the index before getPoint, so the getters below can pass on whatever point number a
  // descriptor carries and handle a missing point through the null result.
  return point >= 0 && point < env.getCount() ? &env.getPoint(point) : nullptr;
}

// element: envelope (0 filter, 1 amplifier) × 100 + point
int32_t whichOf(const ParamInfo& p) noexcept { return p.element / 100; }
// An element of 102, for example, is envelope 1 and point 2, the one that the table names "Env2
// Duration3". The packing leaves room for 100 points per envelope.
int32_t pointIndexOf(const ParamInfo& p) noexcept { return p.element % 100; }

// The envelope holds durations in units of 10 s; the conversion back to a parameter value happens
// on every read, so nothing here caches the value that was written.
float getDuration(const Zone& z, int32_t which, int32_t point) noexcept {
  const EnvelopePoint* pt = pointOf(z, which, point);
  return pt != nullptr ? static_cast<float>(durationToValue(pt->duration)) : 0.0f;
}
void setDuration(Zone& z, int32_t which, int32_t point, float x) noexcept {
  MultiPointEnvelope& env = envelopeOf(z, which);
  env.setDuration(point, durationOf(x));
  // Changes to a point end with update() on the same envelope, here as well as in setLevel and
  // setPointCurve. Keep the two calls together, in this order, when adding another setter.
  env.update();
}
float getLevel(const Zone& z, int32_t which, int32_t point) noexcept {
  const EnvelopePoint* pt = pointOf(z, which, point);
  return pt != nullptr ? static_cast<float>(levelToValue(pt->level)) : 0.0f;
}
void setLevel(Zone& z, int32_t which, int32_t point, float x) noexcept {
  MultiPointEnvelope& env = envelopeOf(z, which);
  env.setLevel(point, levelOf(x));
  env.update();
}

float getPointDuration(const Zone& z, const ParamInfo& p) noexcept { return getDuration(z, whichOf(p), pointIndexOf(p)); }
void setPointDuration(Zone& z, const ParamInfo& p, float x) noexcept { setDuration(z, whichOf(p), pointIndexOf(p), x); }
float getPointLevel(const Zone& z, const ParamInfo& p) noexcept { return getLevel(z, whichOf(p), pointIndexOf(p)); }
void setPointLevel(Zone& z, const ParamInfo& p, float x) noexcept { setLevel(z, whichOf(p), pointIndexOf(p), x); }
// Unlike duration and level, the curve passes through in both directions without a mapping.
float getPointCurve(const Zone& z, const ParamInfo& p) noexcept {
  const EnvelopePoint* pt = pointOf(z, whichOf(p), pointIndexOf(p));
  return pt != nullptr ? static_cast<float>(pt->curve) : 0.0f;
}
void setPointCurve(Zone& z, const ParamInfo& p, float x) noexcept {
  MultiPointEnvelope& env = envelopeOf(z, whichOf(p));
  env.setCurve(pointIndexOf(p), x);
  env.update();
}
// The factor 10 turns the stored unit into seconds: x = 0.5 is a duration of 0.1 and shows
// "1.00s", x = 1 shows "10.00s".
void showDuration(const Zone&, const ParamInfo&, float x, char* out) { formatC(out, "%2.2fs", durationOf(x) * 10.0); }
void showLevel(const Zone&, const ParamInfo&, float x, char* out) { formatC(out, "%1.3f", levelOf(x)); }

// Sustain shortcuts address the sustain point s; the amplifier's release moves
// one point on when the first trigger condition is 2. Points are addressed
// directly, so s = 7 with that shift reaches point 8 instead of a level index.
constexpr int32_t kSustainShortcutPoints = 8;
// Returns the sustain point, or -1 when the envelope has none or it lies beyond the first eight
// points. Callers treat -1 as having nothing to address.
int32_t sustainOf(const Zone& z, int32_t which) noexcept {
  const int32_t s = envelopeOf(z, which).getSustainIndex();
  return s >= 0 && s < kSustainShortcutPoints ? s : -1;
}
int32_t releasePointOf(const Zone& z, int32_t which) noexcept {
  const int32_t s = sustainOf(z, which);
  if (s < 0) return -1;
  // The shift applies to the amplifier alone. With sustain at point 3 and a first trigger
  // condition of 2, the release shortcut works on point 4; the filter's would stay on point 3.
  return (which == 1 && z.trigCond[0] == 2) ? s + 1 : s;
}
// Here and in the three accessors below, p.element is the plain envelope number 0 or 1, not the
// packed envelope and point that the Env rows use. Without a sustain point the value reads as 0.
float getSustainLevel(const Zone& z, const ParamInfo& p) noexcept {
  const int32_t s = sustainOf(z, p.element);
  return s < 0 ? 0.0f : getLevel(z, p.element, s);
}
// With no sustain point the write is dropped. The point is looked up on every call, so the same
// index can address a different point after the envelope has been edited.
void setSustainLevel(Zone& z, const ParamInfo& p, float x) noexcept {
  const int32_t s = sustainOf(z, p.element);
  if (s >= 0) setLevel(z, p.element, s, x);
}
float getReleaseDuration(const Zone& z, const ParamInfo& p) noexcept {
  const int32_t point = releasePointOf(z, p.element);
  return point < 0 ? 0.0f : getDuration(z, p.element, point);
}
void setReleaseDuration(Zone& z, const ParamInfo& p, float x) noexcept {
  const int32_t point = releasePointOf(z, p.element);
  if (point >= 0) setDuration(z, p.element, point, x);
}
// Shows the gain and not the parameter: x = 0.5 is a level of 0.125 and prints "-18.1dB".
void showSustainLevel(const Zone&, const ParamInfo&, float x, char* out) { showDecibels(levelOf(x), "%.1fdB", out); }
void showReleaseDuration(const Zone&, const ParamInfo&, float x, char* out) {
  formatC(out, "%.2fs", durationOf(x) * 10.0);
}

// ---- Individual indexes ----

float getVolume(const Zone& z, const ParamInfo&) noexcept { return static_cast<float>(z.volume * 0.5); }
// The parameter covers gains of 0 to 2, so x = 0.5 is unity and x = 1 is about +6 dB. The output
// gain is computed after the store, as this setter does not go through finishWrite.
void setVolume(Zone& z, const ParamInfo&, float x) noexcept {
  z.volume = 2.0 * x;
  z.computeOutputGain();
}
void showVolume(const Zone& z, const ParamInfo&, float, char* out) { showDecibels(z.volume, "%1.1fdB", out); }
// Inverse of the display: "0" gives a gain of 1 and thus 0.5, "-6" gives about 0.25. Anything
// louder than a gain of 2 is limited to 1.
bool parseVolume(const ParamInfo&, const char* text, float* out) {
  double db = 0.0;
  if (!readFloat(text, &db)) return false;
  *out = clamp01(std::pow(10.0, db * 0.05) * 0.5);
  return true;
}

void showPan(const Zone& z, const ParamInfo&, float, char* out) {
  const double pan = z.pan;
  // A small band around the middle shows as centre, so a knob need not hit 0.5 exactly. Outside it
  // each side counts up to 64: a pan of 0.25 gives 0.5 + 0.25 * 128, shown as "L 32".
  if (pan >= 0.48 && pan <= 0.52) {
    formatC(out, "<C>");
  } else if (pan < 0.5) {
    formatC(out, "L %2d", static_cast<int>(0.5 + (0.5 - pan) * 128.0));
  } else {
    formatC(out, "R %2d", static_cast<int>(0.5 + (pan - 0.5) * 128.0));
  }
}
// Takes a signed number, negative for left and positive for right, with 64 as the far end. "-32"
// gives normalised(-32, -64, 0) * 0.5 = 0.25, the position shown as "L 32". Larger numbers stay at
// the far end.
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

// Number of steps between the lowest and the highest output setting. Stored outputs run from -10
// to outputCount() - 1, which are outputCount() + 9 steps.
int32_t outputSpan(const Zone& z) noexcept { return z.sampleManager != nullptr ? z.sampleManager->outputCount() + 9 : 17; }
float getOutput(const Zone& z, const ParamInfo&) noexcept {
  if (z.sampleManager == nullptr) return normalised(z.output, 0, 17);
  // The offset 10 brings the lowest stored output to 0. With 8 outputs the span is 17, so output 0
  // reads as 10 / 17, and setOutput turns that back into 10 - 10 = 0.
  return normalised(z.output + 10, 0, outputSpan(z));
}
void setOutput(Zone& z, const ParamInfo&, float x) noexcept {
  // The meaning of x depends on how many outputs the sample manager has. Without a manager there
  // is nothing to scale by and the output becomes 0.
  z.output = z.sampleManager != nullptr ? integerOf(x, 0, outputSpan(z)) - 10 : 0;
}

// The band surrounds 0.5, which is a DCF Amount of 0% on its scale of -100 to 100.
bool inDcfBand(float v) noexcept { return v >= 0.495f && v <= 0.505f; }
void setDcfAmount(Zone& z, const ParamInfo&, float x) noexcept {
  // Must be read before the new amount is stored. The render flags are recomputed just when the
  // amount enters or leaves the band, which spares a moving control from recomputing them on each
  // step.
  const bool wasInBand = inDcfBand(z.dcfAmount);
  z.dcfAmount = x;
  if (wasInBand != inDcfBand(x)) z.computeRenderFlags();
}

float getFilterDb(const Zone& z, const ParamInfo&) noexcept { return z.filterDb != 0.0f ? 1.0f : 0.0f; }
// x is stored as given and anything other than 0 means 24 dB, so there is no 0.5 threshold here.
// getFilterDb reports a plain 0 or 1 whatever nonzero value is held.
void setFilterDb(Zone& z, const ParamInfo&, float x) noexcept {
  z.filterDb = x;
  z.computeRenderFlags();
}
void showFilterDb(const Zone& z, const ParamInfo&, float, char* out) {
  formatC(out, "%s", z.filterDb == 0.0f ? "12 dB" : "24 dB");
}

// Hosts write parameters on the audio thread, so this write never allocates the table.
void setFatnessParameter(Zone& z, const ParamInfo&, float x) noexcept { z.setFatness(x, false); }

void setGlide(Zone& z, const ParamInfo&, float x) noexcept {
  // Tiny values become exactly 0 before the render flags are computed, so that a control resting
  // almost at its end counts as no glide.
  z.glide = x < 1e-7f ? 0.0f : x;
  z.computeRenderFlags();
}

float getVoicesParameter(const Zone& z, const ParamInfo&) noexcept { return normalised(z.getVoices(), 1, 128); }
void setVoicesParameter(Zone& z, const ParamInfo&, float x) noexcept {
  // The limit lives in a voice group record and not in a field of this zone. When the zone has no
  // record the write is dropped.
  VoiceGroupRecord* record = z.getVoiceLimitRecord();
  if (record != nullptr) record->limit = integerOf(x, 1, 128);
}
void showVoices(const Zone& z, const ParamInfo&, float, char* out) { formatC(out, "%d", z.getVoices()); }

// element: LFO 0 or 1
const float& lfoSync(const Zone& z, int32_t lfo) noexcept { return lfo == 0 ? z.lfo1Sync : z.lfo2Sync; }
float getLfoSync(const Zone& z, const ParamInfo& p) noexcept { return lfoSync(z, p.element) != 0.0f ? 1.0f : 0.0f; }
// Stores the raw x; the getter and the displays count any nonzero value as on.
void setLfoSync(Zone& z, const ParamInfo& p, float x) noexcept { (p.element == 0 ? z.lfo1Sync : z.lfo2Sync) = x; }
void showLfoSync(const Zone& z, const ParamInfo& p, float, char* out) {
  formatC(out, "%s", lfoSync(z, p.element) == 0.0f ? "OFF" : "ON");
}
// Shows hertz when the LFO runs free and a note length when it is synchronised. displayScale is 30
// for the first LFO and 10 for the second; their rows give no format because this display supplies
// its own.
void showLfoFrequency(const Zone& z, const ParamInfo& p, float x, char* out) {
  if (lfoSync(z, p.element) == 0.0f) {
    formatC(out, "%2.2fHz", x * p.displayScale);
    return;
  }
  // Divides 0..1 into 14 equal parts: x = 0.6 gives floor(8.4) = 8, which is "1/4". The limit on
  // the next line is needed for x = 1, which would otherwise select entry 14, one past the end.
  int32_t note = floorToInt(x * 14.0f);
  note = note < 0 ? 0 : (note > 13 ? 13 : note);
  formatC(out, "%s", kNoteValues[note]);
}

// Range ends move against each other so the range never inverts.
void setVelocityLow(Zone& z, const ParamInfo&, float x) noexcept {
  const int32_t v = integerOf(x, 0, 127);
  // The end being moved stops at the other one, which stays where it is: with a high end of 100, a
  // request for 110 stores 100. The same holds for the three setters that follow.
  z.startVelocity = v < z.endVelocity ? v : z.endVelocity;
}
void setVelocityHigh(Zone& z, const ParamInfo&, float x) noexcept {
  const int32_t v = integerOf(x, 0, 127);
  z.endVelocity = v > z.startVelocity ? v : z.startVelocity;
}
void setKeyLow(Zone& z, const ParamInfo&, float x) noexcept {
  const int32_t v = integerOf(x, 0, 127);
  z.startKey = v < z.endKey ? v : z.endKey;
}
void setKeyHigh(Zone& z, const ParamInfo&, float x) noexcept {
  const int32_t v = integerOf(x, 0, 127);
  z.endKey = v > z.startKey ? v : z.startKey;
}

// The row setters go through the zone's own methods instead of storing into the field directly,
// although the matching getters read the arrays through INT_FIELD. New code that changes a row
// should take the same route.
void setRowSourceParameter(Zone& z, const ParamInfo& p, float x) noexcept { z.setRowSource(p.element, integerOf(x, 0, 34)); }
void setRowAmountParameter(Zone& z, const ParamInfo& p, float x) noexcept {
  z.setRowAmountSource(p.element, integerOf(x, 0, 34));
}
void setRowDestinationParameter(Zone& z, const ParamInfo& p, float x) noexcept {
  z.setRowDestination(p.element, integerOf(x, 0, 21));
}

// Source numbers 22 to 33 are the twelve value sources; subtracting 22 gives the slot in modValue,
// 0 to 11. The test has to come before any such subtraction.
bool isValueSourceId(uint8_t s) noexcept { return s >= 22 && s <= 33; }
// Reads the value through the row's current source and gives 0 when that source is not a value
// source. Two rows that use the same value source read the same slot.
float getSourceValue(const Zone& z, const ParamInfo& p) noexcept {
  const uint8_t s = z.modSource[p.element];
  return isValueSourceId(s) ? z.modValue[s - 22] : 0.0f;
}
void setSourceValueParameter(Zone& z, const ParamInfo& p, float x) noexcept { z.setSourceValue(p.element, x); }
float getAmountValue(const Zone& z, const ParamInfo& p) noexcept {
  const uint8_t s = z.modAmountSource[p.element];
  return isValueSourceId(s) ? z.modValue[s - 22] : 0.0f;
}
void setAmountValueParameter(Zone& z, const ParamInfo& p, float x) noexcept { z.setAmountValue(p.element, x); }
void showPercentValue(double p, char* out) {
  const double nearest = std::round(p);
  // Snaps to a whole number because integerOf rounds upwards: x = 0.3 as a float lies slightly
  // above 0.3, giving 3001 of 10000 and thus 30.01, which should read "30". A value such as 30.5
  // keeps its decimal.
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
    // The parameter's middle is no shift and its ends are 12 semitones either way: x = 0.75 shows
    // "6.0".
    formatC(out, "%2.1f", (x - 0.5) * 24.0);
    return;
  }
  showPercentValue(integerOf(x, -10000, 10000) / 100.0, out);
}

// Keeps trigLo at or below trigHi by stopping at it; setTrigHi does the mirror image. Both compare
// normalised values, not the 0..127 numbers shown.
void setTrigLo(Zone& z, const ParamInfo& p, float x) noexcept {
  z.trigLo[p.element] = x < z.trigHi[p.element] ? x : z.trigHi[p.element];
}
void setTrigHi(Zone& z, const ParamInfo& p, float x) noexcept {
  z.trigHi[p.element] = x > z.trigLo[p.element] ? x : z.trigLo[p.element];
}

void showPlus36(const Zone&, const ParamInfo&, float x, char* out) {
  if (x < 1e-7f) {
    formatC(out, "-%sdB", "oo");
    return;
  }
  // The boost is 64x + 1 as a gain, so x = 0.5 is a gain of 33 and shows "30.4dB", and x = 1 is 65
  // and shows "36.3dB".
  formatC(out, "%1.1fdB", 20.0 * std::log10(64.0 * x + 1.0));
}

float getStateBit(const Zone& z, const ParamInfo& p) noexcept { return (z.stateFlags & p.bit) ? 1.0f : 0.0f; }
void setLfoBypass(Zone& z, const ParamInfo&, float x) noexcept {
  if (x >= 0.5f) {
    z.stateFlags |= Zone::kLfoBypass;
    // Switching the bypass on just takes away the two LFO flags, with no full recomputation.
    z.renderFlags &= ~(Zone::kRenderLfo1 | Zone::kRenderLfo2);
    return;
  }
  z.stateFlags &= ~Zone::kLfoBypass;
  // Switching it off cannot simply set both flags again, since whether they apply depends on the
  // rest of the zone. They are derived anew, after the bypass bit has been cleared.
  z.computeRenderFlags();
}

float getMute(const Zone& z, const ParamInfo&) noexcept { return (z.muteFlags & Zone::kMuted) ? 1.0f : 0.0f; }
void setMute(Zone& z, const ParamInfo&, float x) noexcept {
  // Exactly 0.5 counts as unmuted, unlike the zone switches, where it counts as on.
  z.muteFlags = x > 0.5f ? (z.muteFlags | Zone::kMuted) : (z.muteFlags & ~Zone::kMuted);
}
void showMute(const Zone& z, const ParamInfo&, float, char* out) {
  formatC(out, "%s", kMute[(z.muteFlags & Zone::kMuted) ? 1 : 0]);
}

// ---- The table ----

// One row describes one index, or a run of `count` indexes `stride` apart whose element and name
// number go up by one from entry to entry. The builders below only fill in fields: the rows are
// constants, expanded into the table when the program is compiled.
struct Row {
  int32_t index = 0;
  int32_t count = 1;
  int32_t stride = 1;
  ParamInfo info;

  // This row with one more field of its entries set; every builder below is made of these.
  template <typename Field, typename Value>
  constexpr Row with(Field ParamInfo::*field, Value value) const {
    // Works on a copy, which allows rows to be chained in constant expressions. When two builders
    // set the same field, the later call in the chain wins.
    Row r = *this;
    r.info.*field = value;
    return r;
  }

  // Storage kinds, each with the display it shows unless a row says otherwise.
  constexpr Row floats(FloatAccess field) const {
    // Sets getter, setter and display together, so writes(), shows(), percent() and the like must
    // come after it in a chain or they would be overwritten. The same goes for ints(), zoneBit()
    // and custom().
    return custom(getFloat, setFloat, showScaledInt).with(&ParamInfo::floatField, field);
  }
  constexpr Row ints(IntAccess field, int32_t lo, int32_t hi) const {
    return custom(getInt, setInt, showStoredInt).storedIn(field).with(&ParamInfo::lo, lo).with(&ParamInfo::hi, hi);
  }
  constexpr Row zoneBit(uint32_t bit, uint32_t after) const {
    return custom(getZoneBit, setZoneBit, showName).onBit(bit).then(after).with(&ParamInfo::names, kOnOff);
  }
  constexpr Row custom(Getter get, Setter set, Display display) const {
    return with(&ParamInfo::get, get).writes(set).shows(display);
  }
  // The stored integer a custom entry's display shows, and the state bit a custom entry reads.
  constexpr Row storedIn(IntAccess field) const { return with(&ParamInfo::intField, field); }
  constexpr Row onBit(uint32_t bit) const { return with(&ParamInfo::bit, bit); }

  // With a step above 1 several rows can interleave: three rows that start one index apart and
  // step by 3 fill consecutive triples.
  constexpr Row run(int32_t n, int32_t step = 1) const {
    Row r = *this;
    r.count = n;
    r.stride = step;
    return r;
  }
  constexpr Row element(int32_t first) const { return with(&ParamInfo::element, first); }
  constexpr Row numbered(int32_t first) const { return with(&ParamInfo::nameNumber, first); }
  constexpr Row labelled(const char* const* labels) const { return with(&ParamInfo::nameLabels, labels); }
  // Adds to the effects already collected instead of replacing them, in contrast to the other
  // builders.
  constexpr Row then(uint32_t after) const { return with(&ParamInfo::after, info.after | after); }
  constexpr Row idleUnder(uint32_t flags) const { return with(&ParamInfo::idleUnder, flags); }
  constexpr Row moves(Zone::RelativeMove move) const { return with(&ParamInfo::relativeMove, move); }
  constexpr Row writes(Setter set) const { return with(&ParamInfo::set, set); }
  constexpr Row shows(Display display) const { return with(&ParamInfo::display, display); }
  constexpr Row shows(Display display, const char* const* names) const {
    return shows(display).with(&ParamInfo::names, names);
  }
  constexpr Row showsOffset(int32_t offset) const { return with(&ParamInfo::displayOffset, offset); }
  // "%d" or "%d%%" of I(x, lo, hi), and optionally the parser of the same integer.
  constexpr Row percent(const char* format, int32_t lo, int32_t hi, bool parses) const {
    // One range serves the display and, when asked for, the parser, so that a shown number typed
    // back in means the same value.
    const Row r = shows(showScaledInt).with(&ParamInfo::format, format).with(&ParamInfo::displayLo, lo)
                      .with(&ParamInfo::displayHi, hi);
    return parses ? r.parsesRange(lo, hi) : r;
  }
  // The value x shown as x * scale + bias with the format.
  constexpr Row scaled(const char* format, double scale, double bias = 0.0) const {
    return shows(showScaledFloat).with(&ParamInfo::format, format).with(&ParamInfo::displayScale, scale)
        .with(&ParamInfo::displayBias, bias);
  }
  constexpr Row parses(Parser parser) const { return with(&ParamInfo::parse, parser); }
  constexpr Row parsesRange(int32_t lo, int32_t hi, int32_t offset = 0) const {
    // The offset is applied to the typed number before it is placed in lo..hi, so lo and hi are
    // given in stored numbers. Voice Group shows 1..16 and passes 0, 15 and -1.
    return parses(parseIntRange).with(&ParamInfo::parseLo, lo).with(&ParamInfo::parseHi, hi)
        .with(&ParamInfo::parseOffset, offset);
  }
  // Typed text v read back as v * scale + bias, limited to 0..1 unless `clamped` is false.
  constexpr Row parsesLinear(double scale, double bias = 0.0, bool clamped = true) const {
    return parses(parseLinear).with(&ParamInfo::parseScale, scale).with(&ParamInfo::parseBias, bias)
        .with(&ParamInfo::parseClamped, clamped);
  }
};

constexpr Row entry(int32_t index, const char* unit, const char* name) {
  Row r;
  r.index = index;
  r.info.unit = unit;
  r.info.nameFormat = name;
  return r;
}

constexpr const char* kAmount = "Amount";
constexpr const char* kState = "State";
constexpr const char* kMidi = "Midi";
// The shaped sources by element, for the shaper names.
constexpr const char* kShapedNames[kShapedSourceCount] = {"Note",  "Note2",  "Velo", "Velo2", "VelocityOff",
                                                          "Pitch", "Pitch2", "Mod",  "Mod2"};

// The three indexes of the shaped sources `first` .. `first + n - 1`, starting at `index`: offset,
// range and curve function of each, the sources' triples side by side.
#define SHAPERS(index, n, first)                                                                              \
  entry(index, kAmount, "Mod Offs %s").run(n, 3).element(first).labelled(kShapedNames)                        \
      .floats(FLOAT_FIELD(z.sourceShapeOffsetRange[e].offset)).percent("%d", -100, 100, false),                \
      entry(index + 1, kAmount, "Mod Range %s").run(n, 3).element(first).labelled(kShapedNames)               \
          .floats(FLOAT_FIELD(z.sourceShapeOffsetRange[e].range)).percent("%d", 0, 100, false),               \
      entry(index + 2, kAmount, "Mod Func %s").run(n, 3).element(first).labelled(kShapedNames)                \
          .ints(INT_FIELD(z.sourceShapeFunction[e]), 0, 9).shows(showName, kCurves)

// The eight points of one envelope (0 filter, 1 amplifier): durations, levels and curves.
#define ENVELOPE(env, label, number)                                                                           \
  entry(138 + 16 * (env), "Seconds", label " Attack").element(100 * (env))                                     \
      .custom(getPointDuration, setPointDuration, showDuration).parses(parseEnvelopeDuration)                  \
      .idleUnder((env) == 0 ? kFilterOut : kAmplifierOut).moves(Zone::kMoveAbsolute),                          \
      entry(139 + 16 * (env), "Seconds", label " Decay").element(100 * (env) + 1)                              \
          .custom(getPointDuration, setPointDuration, showDuration).parses(parseEnvelopeDuration)              \
          .idleUnder((env) == 0 ? kFilterOut : kAmplifierOut).moves(Zone::kMoveAbsolute),                      \
      entry(140 + 16 * (env), "Seconds", "Env" number " Duration%d").run(6).element(100 * (env) + 2).numbered(3) \
          .custom(getPointDuration, setPointDuration, showDuration).parses(parseEnvelopeDuration),             \
      entry(146 + 16 * (env), "Level", "Env" number " Level%d").run(8).element(100 * (env)).numbered(1)        \
          .custom(getPointLevel, setPointLevel, showLevel).parses(parseEnvelopeLevel),                         \
      entry(194 + 8 * (env), kAmount, "Env" number " Curve%d").run(8).element(100 * (env)).numbered(1)         \
          .custom(getPointCurve, setPointCurve, showScaledFloat).scaled("%1.2f", 1.0)

// Order does not matter, as expandRows places entries by index; what matters is that no two rows
// claim the same one. ENVELOPE(1, ...) puts the eight levels of the second envelope at 162 to 169
// with elements 100 to 107. SHAPERS(170, 4, ...) puts the offset of its second source at 170 + 3 =
// 173. Indexes 210 and 238 have no row and behave as unknown ones.
constexpr Row kRows[] = {
    entry(0, kAmount, "Volume").custom(getVolume, setVolume, showVolume).parses(parseVolume).moves(Zone::kMoveByRatio),
    entry(1, "Pan", "Pan").floats(FLOAT_FIELD(z.pan)).shows(showPan).parses(parsePan),
    entry(2, kAmount, "DCA Amount").floats(FLOAT_FIELD(z.dcaAmount)).then(After::OutputGain)
        .percent("%d%%", 0, 100, true),
    entry(3, kAmount, "Velocity Amount").floats(FLOAT_FIELD(z.velocityAmount)).percent("%d%%", 0, 100, true),
    entry(4, kAmount, "Spread").floats(FLOAT_FIELD(z.spread)).percent("%d%%", 0, 100, true),
    entry(5, "Output", "Output").custom(getOutput, setOutput, showStoredInt).storedIn(INT_FIELD(z.output)),
    entry(6, kState, "DCA Bypass").zoneBit(Zone::kDcaBypass, After::RenderFlags),
    entry(7, kAmount, "Cutoff").floats(FLOAT_FIELD(z.cutoff)).then(After::Refilter).idleUnder(kFilterOut)
        .percent("%d", 0, 100, true),
    entry(8, kAmount, "Resonance").floats(FLOAT_FIELD(z.resonance)).then(After::Refilter).idleUnder(kFilterOut)
        .percent("%d", 0, 100, true),
    entry(9, kAmount, "DCF Amount").floats(FLOAT_FIELD(z.dcfAmount)).writes(setDcfAmount)
        .percent("%d%%", -100, 100, true),
    entry(10, kAmount, "DCF Velocity").floats(FLOAT_FIELD(z.dcfVelocity)).percent("%d%%", 0, 100, true),
    entry(11, "Type", "Filter Type").ints(INT_FIELD(z.filterType), 0, 3).showsOffset(1),
    entry(12, "Range", "Filter dB").custom(getFilterDb, setFilterDb, showFilterDb),
    entry(13, kState, "DCF Bypass").zoneBit(Zone::kDcfBypass, After::RenderFlags),
    entry(14, kAmount, "Fatness").floats(FLOAT_FIELD(z.fatness)).writes(setFatnessParameter)
        .percent("%d", 0, 100, true),
    entry(15, "Octave", "Octave").ints(INT_FIELD(z.octave), 0, 10).then(After::Retune).moves(Zone::kMoveByDifference)
        .showsOffset(-5)
        .parsesRange(-5, 5),
    entry(16, "Semi", "Tune Coarse").ints(INT_FIELD(z.tuneCoarse), -11, 11).then(After::Retune)
        .moves(Zone::kMoveByDifference).parsesRange(-11, 11),
    entry(17, "Cents", "Tune Fine").floats(FLOAT_FIELD(z.tuneFine)).then(After::Retune)
        .moves(Zone::kMoveByDifference).percent("%d", -100, 100, true),
    entry(18, kAmount, "Glide").floats(FLOAT_FIELD(z.glide)).writes(setGlide).scaled("%2.2fs", 3.0)
        .parsesLinear(1.0 / 3.0),
    entry(19, kMidi, "Root Key").ints(INT_FIELD(z.rootKey), 0, 127).shows(showNote).parses(parseNote),
    entry(20, "Group", "Voice Group").ints(INT_FIELD(z.voiceGroup), 0, 15).showsOffset(1).parsesRange(0, 15, -1),
    entry(21, "Voices", "Voices").custom(getVoicesParameter, setVoicesParameter, showVoices).parsesRange(1, 128),
    entry(22, kState, "No Transpose").zoneBit(Zone::kNoTranspose, After::Retune),
    entry(23, kState, "Raw Play").zoneBit(Zone::kRawPlay, After::RenderFlags),

    // The two LFOs; a frequency's element names its LFO for the sync test of its display.
    entry(24, "Hertz", "Lfo1 Frequency").floats(FLOAT_FIELD(z.lfo1Frequency)).element(0)
        .scaled(nullptr, 30.0).shows(showLfoFrequency).parsesLinear(1.0 / 30.0),
    entry(25, kAmount, "Lfo1 Delay").floats(FLOAT_FIELD(z.lfo1Delay)).scaled("%2.2fs", 6.0, -3.0)
        .parsesLinear(1.0 / 6.0, 0.5),
    entry(26, kState, "Lfo1 Sync").custom(getLfoSync, setLfoSync, showLfoSync).element(0),
    entry(27, "Index", "Lfo1 Waveform").ints(INT_FIELD(z.lfo1Waveform), 0, 9).shows(showName, kWaveforms),
    entry(28, "Hertz", "Lfo2 Frequency").floats(FLOAT_FIELD(z.lfo2Frequency)).element(1)
        .scaled(nullptr, 10.0).shows(showLfoFrequency).parsesLinear(1.0 / 10.0),
    entry(29, kAmount, "Lfo2 Delay").floats(FLOAT_FIELD(z.lfo2Delay)).scaled("%2.2fs", 6.0, -3.0)
        .parsesLinear(1.0 / 6.0, 0.5),
    entry(30, kState, "Lfo2 Sync").custom(getLfoSync, setLfoSync, showLfoSync).element(1),
    entry(31, "Index", "Lfo2 Waveform").ints(INT_FIELD(z.lfo2Waveform), 0, 9).shows(showName, kWaveforms),

    // The twelve value sources.
    entry(32, kAmount, "Mod Value%d").run(12).numbered(1).floats(FLOAT_FIELD(z.modValue[e]))
        .scaled("%.1f", 200.0, -100.0).parsesLinear(1.0 / 200.0, 0.5, false),
    entry(44, "Range Lo", "Mod Value%d Lo (offset)").run(12).numbered(1).floats(FLOAT_FIELD(z.modValueLo[e]))
        .percent("%d", 0, 100, true),
    entry(56, "Range Hi", "Mod Value%d Hi (range)").run(12).numbered(1).floats(FLOAT_FIELD(z.modValueHi[e]))
        .percent("%d", 0, 100, true),
    entry(68, kMidi, "Controller %d").run(4).numbered(1).ints(INT_FIELD(z.controller[e]), 0, 127),
    entry(72, kState, "Env1 Bypass").zoneBit(Zone::kEnv1Bypass, After::RenderFlags),
    entry(73, kState, "Env2 Bypass").zoneBit(Zone::kEnv2Bypass, After::RenderFlags),

    // Key and velocity range; the ends move against each other.
    entry(74, kMidi, "Velocity Low").ints(INT_FIELD(z.startVelocity), 0, 127).writes(setVelocityLow).then(After::Remap)
        .parsesRange(0, 127),
    entry(75, kMidi, "Velocity High").ints(INT_FIELD(z.endVelocity), 0, 127).writes(setVelocityHigh).then(After::Remap)
        .parsesRange(0, 127),
    entry(76, kMidi, "Note Low").ints(INT_FIELD(z.startKey), 0, 127).writes(setKeyLow).then(After::Remap).shows(showNote)
        .parses(parseNote),
    entry(77, kMidi, "Note High").ints(INT_FIELD(z.endKey), 0, 127).writes(setKeyHigh).then(After::Remap).shows(showNote)
        .parses(parseNote),

    // The twelve modulation rows.
    entry(78, "Source", "Source%d").run(12).numbered(1).ints(INT_FIELD(z.modSource[e]), 0, 34)
        .writes(setRowSourceParameter).showsOffset(1),
    entry(90, kAmount, "Amount%d").run(12).numbered(1).ints(INT_FIELD(z.modAmountSource[e]), 0, 34)
        .writes(setRowAmountParameter).showsOffset(1),
    entry(102, "Destination", "Destination%d").run(12).numbered(1).ints(INT_FIELD(z.modDestination[e]), 0, 21)
        .writes(setRowDestinationParameter).showsOffset(1),
    entry(114, "Source Value", "Source Value%d").run(12).numbered(1)
        .custom(getSourceValue, setSourceValueParameter, showSourceValue),
    entry(126, "", "not Used").run(12).custom(getAmountValue, setAmountValueParameter, showAmountValue),

    ENVELOPE(0, "DCF", "1"),
    ENVELOPE(1, "DCA", "2"),
    SHAPERS(170, 4, kShapeNote),
    SHAPERS(182, 4, kShapePitch),

    entry(211, "", "Filter Vendor").ints(INT_FIELD(z.filterVendor), 0, 2).then(After::RenderFlags)
        .shows(showName, kVendors),
    entry(212, "TrigCont Lo", "Trig Lo %d").run(3).numbered(1).floats(FLOAT_FIELD(z.trigLo[e])).writes(setTrigLo)
        .moves(Zone::kMoveByDifference)
        .percent("%d", 0, 127, false),
    entry(215, "TrigCont Hi", "Trig Hi %d").run(3).numbered(1).floats(FLOAT_FIELD(z.trigHi[e])).writes(setTrigHi)
        .moves(Zone::kMoveByDifference)
        .percent("%d", 0, 127, false),
    entry(218, "TrigCont Type", "Trig Cont%d").run(3).numbered(1).ints(INT_FIELD(z.trigCont[e]), 0, 123),
    entry(221, "TrigCondition", "Trig Cond%d").run(4).numbered(1).ints(INT_FIELD(z.trigCond[e]), 0, 7),
    entry(225, "Bool", "Trig Bool %c").run(2).numbered('A').ints(INT_FIELD(z.trigBool[e]), 0, 2)
        .shows(showName, kBools),
    entry(227, " db", "+36db").floats(FLOAT_FIELD(z.plus36Db)).then(After::OutputGain).shows(showPlus36),
    entry(228, " sec ", "Key Off Decay").floats(FLOAT_FIELD(z.keyOffDecay)).scaled("%2.2fs", 10.0)
        .parsesLinear(0.1),
    entry(229, kAmount, "Voice Priority").floats(FLOAT_FIELD(z.voicePriority)).percent("%d", 0, 1000, false),
    entry(230, "Bool", "Trig Bool %c").element(2).numbered('C').ints(INT_FIELD(z.trigBool[e]), 0, 2)
        .shows(showName, kBools),
    entry(231, kAmount, "Release Amount").floats(FLOAT_FIELD(z.releaseAmount)).percent("%d", 0, 100, true),
    entry(232, "", "Release Mode").ints(INT_FIELD(z.releaseMode), 0, 5),
    entry(233, kState, "Ctrl in Release").zoneBit(Zone::kCtrlInRelease, After::Nothing),
    entry(234, "", "LFO Bypass").custom(getStateBit, setLfoBypass, showName).onBit(Zone::kLfoBypass)
        .shows(showName, kOnOff),
    SHAPERS(235, 1, kShapeVelocityOff),

    // The sustain shortcuts: element 0 the filter envelope, 1 the amplifier's.
    entry(239, "", "DCA Sustain").element(1).custom(getSustainLevel, setSustainLevel, showSustainLevel)
        .idleUnder(kAmplifierOut).moves(Zone::kMoveAbsolute)
        .parses(parseEnvelopeLevel),
    entry(240, "", "DCA Release").element(1).custom(getReleaseDuration, setReleaseDuration, showReleaseDuration)
        .idleUnder(kAmplifierOut).moves(Zone::kMoveAbsolute)
        .parses(parseEnvelopeDuration),
    entry(241, "", "DCF Sustain").element(0).custom(getSustainLevel, setSustainLevel, showSustainLevel)
        .idleUnder(kFilterOut).moves(Zone::kMoveAbsolute)
        .parses(parseEnvelopeLevel),
    entry(242, "", "DCF Release").element(0).custom(getReleaseDuration, setReleaseDuration, showReleaseDuration)
        .idleUnder(kFilterOut).moves(Zone::kMoveAbsolute)
        .parses(parseEnvelopeDuration),

    // The shapers of the four controllers.
    entry(243, kAmount, "Mod Offs Ctrl%d").run(4, 3).numbered(1).floats(FLOAT_FIELD(z.ctrlShapeOffset[e]))
        .percent("%d", -100, 100, false),
    entry(244, kAmount, "Mod Range Ctrl%d").run(4, 3).numbered(1).floats(FLOAT_FIELD(z.ctrlShapeRange[e]))
        .percent("%d", 0, 100, false),
    entry(245, kAmount, "Mod Func Ctrl%d").run(4, 3).numbered(1).ints(INT_FIELD(z.ctrlShapeFunction[e]), 0, 9)
        .shows(showName, kCurves),
    entry(255, "", "Trig Logic").ints(INT_FIELD(z.trigLogic), 0, 4),
    entry(256, "", "Mute").custom(getMute, setMute, showMute),
};

#undef SHAPERS
#undef ENVELOPE

struct ParamTable {
  ParamInfo entries[Zone::kParameterCount];
  bool valid = true;  // every row inside the table, no index described twice

  // Gives null both for an index outside the table and for a gap within it, so callers have a
  // single case to handle.
  const ParamInfo* find(int32_t index) const noexcept {
    return index >= 0 && index < Zone::kParameterCount && entries[index].get != nullptr ? &entries[index] : nullptr;
  }
};

// Copies each row into every slot of its run. It is evaluated while compiling, so a mistake in the
// rows is recorded in `valid` for the static_assert below to report.
constexpr ParamTable expandRows() {
  ParamTable table;
  for (const Row& row : kRows) {
    for (int32_t k = 0; k < row.count; ++k) {
      const int32_t index = row.index + k * row.stride;
      // The bounds are tested first, so the slot is not touched for an index outside the table. A
      // slot that already has a getter belongs to an earlier row.
      if (index < 0 || index >= Zone::kParameterCount || table.entries[index].get != nullptr) {
        table.valid = false;
        continue;
      }
      ParamInfo& p = table.entries[index];
      p = row.info;
      // Counts from the row's own starting numbers. For "Trig Bool %c", starting at 'A' with
      // element 0, the second entry becomes 'B' with element 1.
      p.element = row.info.element + k;
      p.nameNumber = row.info.nameNumber + k;
    }
  }
  return table;
}

// Being constexpr, the table is finished before the program starts: lookups need no
// initialisation, lock or allocation and do not depend on the construction order of static
// objects.
constexpr ParamTable kTable = expandRows();
static_assert(kTable.valid, "a row of the zone parameter table lies outside it or overlaps another");

const ParamTable& table() noexcept { return kTable; }

}  // namespace

// An index without a description reads as 0.
float Zone::getParameter(int32_t index) const noexcept {
  const ParamInfo* p = table().find(index);
  return p != nullptr ? p->get(*this, *p) : 0.0f;
}

// Passes x on unchanged, since the conversion and any limits belong to the entry's setter. An
// unknown index is ignored.
void Zone::setParameter(int32_t index, float x) noexcept {
  const ParamInfo* p = table().find(index);
  if (p != nullptr) p->set(*this, *p, x);
}

// Reports what the row declares, not what its setter does. Setters such as setVolume and setGlide
// recompute derived state themselves while their rows declare nothing, so 0 is returned for them.
uint32_t Zone::parameterEffects(int32_t index) noexcept {
  const ParamInfo* p = table().find(index);
  return p != nullptr ? p->after : 0;
}

uint32_t Zone::parameterIdleUnder(int32_t index) noexcept {
  const ParamInfo* p = table().find(index);
  return p != nullptr ? p->idleUnder : 0;
}

Zone::RelativeMove Zone::parameterRelativeMove(int32_t index) noexcept {
  const ParamInfo* p = table().find(index);
  return p != nullptr ? p->relativeMove : kMoveInProportion;
}

void Zone::getParameterName(int32_t index, char* buffer) {
  // The buffer, when given, must hold kParameterTextSize bytes, as it must for the unit and
  // display functions below.
  if (buffer == nullptr) return;
  const ParamInfo* p = table().find(index);
  if (p == nullptr) {
    std::snprintf(buffer, kParameterTextSize, "%s", "not Used");
  } else if (p->nameLabels != nullptr) {
    // Labels are chosen by element and not by position in the run, so a run that starts in the
    // middle of the shaped sources still gets the right names.
    std::snprintf(buffer, kParameterTextSize, p->nameFormat, p->nameLabels[p->element]);
  } else {
    std::snprintf(buffer, kParameterTextSize, p->nameFormat, p->nameNumber);
  }
}

void Zone::getParameterUnit(int32_t index, char* buffer) {
  if (buffer == nullptr) return;
  const ParamInfo* p = table().find(index);
  std::snprintf(buffer, kParameterTextSize, "%s", p != nullptr ? p->unit : "");
}

void Zone::getParameterDisplay(int32_t index, char* buffer) const {
  if (buffer == nullptr) return;
  // Leaves empty text for an unknown index or an entry without a display.
  buffer[0] = 0;
  const ParamInfo* p = table().find(index);
  // The display gets the current normalised value along with the zone, because some displays
  // format x while others read the stored field.
  if (p != nullptr && p->display != nullptr) p->display(*this, *p, p->get(*this, *p), buffer);
}

bool Zone::parseParameterText(int32_t index, const char* text, float* out) {
  // No text is a failed parse: a caller must never take its unchanged `out` as the user's value.
  if (text == nullptr || out == nullptr) return false;
  const ParamInfo* p = table().find(index);
  if (p == nullptr || p->parse == nullptr) return false;
  // Parsed into a local first, so `out` keeps its old content when the text is rejected. The
  // parsed value is not written to a zone; the caller passes it to setParameter.
  float value = 0.0f;
  if (!p->parse(*p, text, &value)) return false;
  *out = value;
  return true;
}
