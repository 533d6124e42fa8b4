// The special renderers' voices side by side: which calls qualify, their set-up by the kernel's
// own stages, the lanes, and the voice-by-voice gains, peak and bus additions.
#include "engine/render/VoiceBatch.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <type_traits>

#include <emmintrin.h>

#include "engine/render/RenderMembers.h"
#include "engine/render/VoiceBatchRows.h"
#include "engine/render/VoiceLanes.h"

namespace render {
namespace {

// The vendor filter's 12 dB low-pass routine.
constexpr int32_t kLowPassRoutine = 0;

std::atomic<int32_t> forced{static_cast<int32_t>(SideBySide::kAuto)};

LaneLoop detectedLoop() noexcept {
  static const LaneLoop loop = avx512Available() ? &runLanesAvx512 : avx2Available() ? &runLanesAvx2 : &runLanesSse2;
  return loop;
}

LaneLoop laneLoop() noexcept {
  switch (static_cast<SideBySide>(forced.load(std::memory_order_relaxed))) {
    case SideBySide::kOff: return nullptr;
    case SideBySide::kBaseline: return &runLanesSse2;
    case SideBySide::kAvx2: return avx2Available() ? &runLanesAvx2 : nullptr;
    case SideBySide::kAvx512: return avx512Available() ? &runLanesAvx512 : nullptr;
    default: return detectedLoop();
  }
}

bool sameBits(float a, float b) noexcept { return std::memcmp(&a, &b, sizeof a) == 0; }

// The special functions that go side by side, by the instance their voices run: its kind,
// filter and row count (RenderMembers.h), and what its lanes run.
template <int32_t Special>
struct Lanes {
  static constexpr SpecialShape shape = shapeOf(Special);
  static constexpr Kind kind = shape.kind;
  static constexpr Filter filter = shape.filter;
  static constexpr int rows = shape.minRows;
  template <Layout L>
  using Policy = KernelPolicy<kind, L, filter, rows>;
  static constexpr int32_t routine = filter == Filter::MultiMode ? kLowPassRoutine : kAnyRoutine;
  static constexpr LaneFilter lanes = filter == Filter::MultiMode ? LaneFilter::kVendorLowPass
                                      : filter == Filter::Svf12   ? LaneFilter::kStateVariable
                                                                  : LaneFilter::kNone;
};

constexpr int32_t kLaneSpecials[] = {RenderTable::kCompactMultiMode, RenderTable::kCompact12dB, RenderTable::kRaw,
                                     RenderTable::kOneRow};
constexpr int32_t kNoLanes = -1;

// The position in kLaneSpecials of the voice's renderer, or kNoLanes.
int32_t laneKindOf(const SamplerVoice& v) noexcept {
  const RenderTable& t = kernelRenderTable();
  for (int32_t k = 0; k < int32_t(std::size(kLaneSpecials)); ++k)
    if (v.renderer == t.special[kLaneSpecials[k]]) return k;
  return kNoLanes;
}

// Calls f with the special of a lane kind as a constant.
template <class F>
void withLanes(int32_t kind, F&& f) noexcept {
  switch (kind) {
    case 0: f(std::integral_constant<int32_t, kLaneSpecials[0]>{}); break;
    case 1: f(std::integral_constant<int32_t, kLaneSpecials[1]>{}); break;
    case 2: f(std::integral_constant<int32_t, kLaneSpecials[2]>{}); break;
    default: f(std::integral_constant<int32_t, kLaneSpecials[3]>{}); break;
  }
}

// The one-row function's row writes its slot every frame: the frames all write one value (and
// the level factors stay) when neither its source nor its amount is a slot the frames change.
bool rowHolds(const SamplerVoice& v) noexcept {
  const float* const changing[] = {&v.ampEnvelopeValue, &v.levelModulation, &v.levelModulation2, v.rowDestination[0]};
  for (const float* slot : changing)
    if (v.rowSource[0] == slot || v.rowAmount[0] == slot) return false;
  return v.rowDestination[0] != &v.ampEnvelopeValue;
}

// What can be told before the call changes anything: a running voice past its first block with
// no release pending, three-point reading, the rows its function takes, no filter envelope and
// no sends where the function would run them.
template <int32_t S>
bool qualifiesBeforeCall(const SamplerVoice& v, int32_t frames) noexcept {
  using T = Lanes<S>;
  using P = typename T::template Policy<Layout::Mono>;
  const SamplerEngine& e = *v.engine;
  if (frames <= 0 || frames > e.blockSize || !e.held.rows) return false;
  if (v.state != VoiceBase::kPlaying || !v.zone || !v.streamHandle || !v.sampleBuffer) return false;
  if ((v.channelCount != 1 && v.channelCount != 2) || v.activeRowCount != T::rows) return false;
  if (e.quality == 0 || e.quality == 2) return false;
  if constexpr (P::sends == 0) {
    if (v.modFlags & SamplerVoice::kRenderSends) return false;
  }
  if constexpr (T::filter == Filter::MultiMode) {
    if (v.filters[0].routine() != kLowPassRoutine) return false;
  }
  if constexpr (T::kind == Kind::OneRow) {
    if (!rowHolds(v)) return false;
  }
  int32_t excluded = SamplerVoice::kFirstBlock | SamplerVoice::kDeferredRelease;
  if constexpr (T::filter != Filter::None) excluded |= SamplerVoice::kFilterEnvelope;
  return !(v.getFlags() & excluded);
}

// The level slots after one frame's row step of the one-row function (its one value each frame).
void oneRowStep(SamplerVoice& v) noexcept {
  v.levelModulation = v.levelModulation2 = 0.0f;
  *v.rowDestination[0] = static_cast<float>(rowValue<0>(v));
}

// The level targets every frame of the call takes (the kernel's call targets, or its frame
// targets when its row holds).
template <int32_t S>
void callTargets(SamplerVoice& v, float& left, float& right) noexcept {
  using P = typename Lanes<S>::template Policy<Layout::Mono>;
  LevelFactors f;
  if constexpr (P::oneRow) {
    const float lm = v.levelModulation, lm2 = v.levelModulation2, row = *v.rowDestination[0];
    oneRowStep(v);
    f = levelFactors<P>(v);
    *v.rowDestination[0] = row;
    v.levelModulation = lm;
    v.levelModulation2 = lm2;
  } else if constexpr (P::rows) {
    f.pan = v.panModulation;
  }
  left = static_cast<float>(f.m * (1.0 - f.pan) * double(v.blockGainLeft));
  right = static_cast<float>(f.m * (1.0 + f.pan) * double(v.blockGainRight));
}

// Whether the call's control steps leave the filter's coefficients as they are.
template <int32_t S>
bool filterHolds(SamplerVoice& v) noexcept {
  if constexpr (Lanes<S>::filter == Filter::MultiMode) {
    return v.filters[0].holdsCoefficients(multiModeCutoff(v), multiModeResonance(v));
  } else if constexpr (Lanes<S>::filter == Filter::Svf12) {
    const float f = v.svfF, q = v.svfQ;
    updateSvfControls(v);
    const bool same = sameBits(f, v.svfF) && sameBits(q, v.svfQ);
    v.svfF = f;
    v.svfQ = q;
    return same;
  } else {
    return true;
  }
}

// The advance of every frame: the rows clear the pitch slot before it is read.
template <int32_t S>
float callStep(const SamplerVoice& v) noexcept {
  using P = typename Lanes<S>::template Policy<Layout::Mono>;
  if (!P::modulatedPitch || !(v.modFlags & kModPitch)) return v.frameStep;
  const float a = static_cast<float>(double(pitchToRatio(static_cast<float>(0.0 + double(v.basePitch)))) *
                                     double(v.rateScale));
  return a == a ? std::min(a, 128.0f) : 1.0f;
}

// The control counter after `frames` frames: each frame steps it, and one that finds it past 31
// sets it to 0 instead.
int32_t meterAfter(int32_t m, int32_t frames) noexcept {
  for (int32_t i = 0; i < frames;) {
    const int32_t run = std::min(m > 31 ? 0 : 32 - m, frames - i);
    m += run;
    i += run;
    if (i == frames) break;
    m = m > 31 ? 0 : m + 1;
    ++i;
  }
  return m;
}

void refillLane(void* context, int32_t lane) noexcept {
  SamplerEngine& e = *static_cast<SamplerEngine*>(context);
  // One or two channels: a two-channel voice's lanes are 2v and 2v + 1.
  const int32_t channels = e.held.voice[0]->channelCount;
  refill(*e.held.voice[lane >> (channels - 1)], channels, e.guardFrames);
}

// The call by the kernel, its set-up already made (a voice whose gains or filter move).
template <int32_t S, Layout L>
void renderAlone(SamplerVoice& v, float* const* buses, int32_t frames, const CallState& cs, int32_t flags) noexcept {
  using T = Lanes<S>;
  renderFrames<T::kind, L, T::filter, T::rows, T::routine>(v, buses, frames, cs, false, flags);
}

template <int32_t S>
void holdAs(SamplerVoice& v, float* const* buses, int32_t frames) noexcept {
  SamplerEngine& e = *v.engine;
  HeldVoices& h = e.held;
  const int32_t lane = h.count;
  const int32_t flags = v.getFlags();
  float* ampRow = h.rows + size_t(lane) * size_t(e.blockSize);
  const bool stereo = v.channelCount == 2;
  using T = Lanes<S>;
  // The lanes read a held envelope level themselves (renderHeldAs asks for it again: nothing
  // between the hold and the lanes moves the envelope).
  CallRows rows{ampRow};
  rows.holdLevels = true;
  const CallState cs = stereo ? setUpCall<typename T::template Policy<Layout::Stereo>>(v, frames, false, rows)
                              : setUpCall<typename T::template Policy<Layout::Mono>>(v, frames, false, rows);
  // What the set-up decides: levels at their targets, and coefficients the call cannot move.
  float left, right;
  callTargets<S>(v, left, right);
  const bool settled = left == v.levelLeft && right == v.levelRight;
  if (!settled || !filterHolds<S>(v)) {
    renderHeldVoices(e);
    if (stereo) renderAlone<S, Layout::Stereo>(v, buses, frames, cs, flags);
    else renderAlone<S, Layout::Mono>(v, buses, frames, cs, flags);
    v.endRender(frames);
    return;
  }
  h.voice[lane] = &v;
  h.buses[lane][0] = buses[0];
  h.buses[lane][1] = buses[1];
  h.amp[lane] = cs.amp;
  h.frames = frames;
  h.count = lane + 1;
  if (h.count * v.channelCount == HeldVoices::kSteadyLanes) renderHeldVoices(e);
}

// A held voice's lanes: its read window and filter.
template <int32_t S>
void fillLanes(SamplerVoice& v, LaneVoice* lanes, int32_t channels) noexcept {
  for (int32_t c = 0; c < channels; ++c) {
    LaneVoice& l = lanes[c];
    l.window = v.sampleBuffer + c;
    l.position = v.readPosition;
    l.step = callStep<S>(v);
    l.antiDenormal = v.antiDenormal;
    if constexpr (Lanes<S>::filter == Filter::MultiMode) {
      const MultiModeFilter& f = v.filters[0];
      l.coefficient[0] = f.getG();
      l.coefficient[1] = f.getD();
      l.coefficient[2] = f.getF();
      std::copy_n(f.getState(c).s, 4, l.state);
    } else if constexpr (Lanes<S>::filter == Filter::Svf12) {
      takeStateVariable(l, v, c);
    }
  }
}

// What the kernel's frames leave in a held voice besides its position, levels and peak.
template <int32_t S>
void finishLanes(SamplerVoice& v, const LaneVoice* lanes, int32_t channels, int32_t frames) noexcept {
  using T = Lanes<S>;
  using P = typename T::template Policy<Layout::Mono>;
  if constexpr (T::filter == Filter::MultiMode) {
    for (int32_t c = 0; c < channels; ++c) std::copy_n(lanes[c].state, 4, v.filters[0].laneState(c).s);
    v.filters[0].finishHeldFrames(frames, v.meterCounter, multiModeCutoff(v), multiModeResonance(v));
  } else if constexpr (T::filter == Filter::Svf12) {
    for (int32_t c = 0; c < channels; ++c) giveStateVariable(lanes[c], v, c);
    // Every control step finds the controls as they are.
    v.meterCounter = meterAfter(v.meterCounter, frames);
  }
  // Raw voices keep the envelope to themselves; the left channel is the row source.
  if constexpr (!P::raw) v.ampEnvelopeValue = lanes[0].envelope ? lanes[0].envelope[frames - 1] : lanes[0].envelopeLevel;
  if constexpr (P::sampleOut) v.sampleOut = lanes[0].last;
  if constexpr (P::rows) v.pitchModulation = v.levelModulation = v.levelModulation2 = 0.0f;
  if constexpr (P::oneRow) oneRowStep(v);
}

template <int32_t S>
void renderHeldAs(SamplerEngine& e) noexcept {
  HeldVoices& h = e.held;
  const int32_t count = h.count;
  h.count = 0;
  const int32_t frames = h.frames;
  const int32_t channels = h.voice[0]->channelCount;
  LaneCall call;
  call.count = count * channels;
  call.frames = frames;
  call.channels = channels;
  call.filter = Lanes<S>::lanes;
  call.refill = &refillLane;
  call.context = &e;
  // The gains and peaks go with each voice's first lane: the lanes add its frames to its buses.
  for (int32_t j = 0; j < count; ++j) {
    SamplerVoice& v = *h.voice[j];
    LaneVoice& l = call.lane[j * channels];
    fillLanes<S>(v, &l, channels);
    callTargets<S>(v, l.gain[0], l.gain[1]);
    l.envelope = h.amp[j];
    if (!l.envelope) v.ampEnvelope.holdsLevel(l.envelopeLevel);
    l.bus[0] = h.buses[j][0];
    l.bus[1] = h.buses[j][1];
    l.peak = static_cast<float>(v.level);
  }
  // Held voices exist only while a lane loop is chosen; a switch in between still renders them.
  LaneLoop loop = laneLoop();
  (loop ? loop : &runLanesSse2)(call);
  for (int32_t j = 0; j < count; ++j) {
    SamplerVoice& v = *h.voice[j];
    const LaneVoice& l = call.lane[j * channels];
    v.readPosition = l.position;
    finishLanes<S>(v, &l, channels, frames);
    v.levelLeft = l.gain[0];
    v.levelRight = l.gain[1];
    v.level = l.peak;
    if (v.streamAtEnd() || v.ampEnvelope.isIdle()) v.finish();
    v.endRender(frames);
  }
  h.sideBySideFrames += uint64_t(count) * uint64_t(frames);
}

}  // namespace

// Asked also by static initialisers (the tests' lists of paths), which may run before the
// compiler's own reading of the processor: it is read here first.
bool avx2Available() noexcept {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2");
}

bool avx512Available() noexcept {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl");
}

void forceSideBySide(SideBySide mode) noexcept { forced.store(static_cast<int32_t>(mode), std::memory_order_relaxed); }

LaneLoop chosenLaneLoop() noexcept { return laneLoop(); }

bool holdVoice(SamplerVoice& v, float** outputs, int32_t frames) noexcept {
  SamplerEngine& e = *v.engine;
  HeldVoices& h = e.held;
  if (!laneLoop()) return false;
  const int32_t kind = laneKindOf(v);
  bool qualifies = false;
  if (kind != kNoLanes)
    withLanes(kind, [&](auto s) { qualifies = qualifiesBeforeCall<decltype(s)::value>(v, frames); });
  if (!qualifies) return holdModulated(v, outputs, frames);
  // A group is of one function, one layout (a voice's lanes stay together) and one call length.
  if (h.count > 0 && (h.path != kHeldSteady || h.frames != frames || h.voice[0]->channelCount != v.channelCount ||
                      laneKindOf(*h.voice[0]) != kind))
    renderHeldVoices(e);
  float* buses[SamplerVoice::kMaxChannels];
  if (!v.beginRender(outputs, 0, buses)) return true;
  h.path = kHeldSteady;
  withLanes(kind, [&](auto s) { holdAs<decltype(s)::value>(v, buses, frames); });
  return true;
}

void renderHeldVoices(SamplerEngine& e) noexcept {
  if (e.held.count == 0) return;
  if (e.held.path == kHeldModulated) renderHeldModulated(e);
  else withLanes(laneKindOf(*e.held.voice[0]), [&](auto s) { renderHeldAs<decltype(s)::value>(e); });
}

}  // namespace render
