// The default zone's voices side by side: which calls qualify, their set-up by the kernel's own
// stages, the lanes, and the voice-by-voice gains, peak and bus additions.
#include "engine/render/VoiceBatch.h"

#include <algorithm>
#include <atomic>

#include <emmintrin.h>

#include "engine/render/RenderKernel.h"
#include "engine/render/VoiceLanes.h"

namespace render {
namespace {

using DefaultPolicy = KernelPolicy<Kind::CompactMultiMode, Layout::Mono, Filter::MultiMode, 0>;
// The vendor filter's 12 dB low-pass routine.
constexpr int32_t kLowPassRoutine = 0;

using LaneLoop = void (*)(LaneCall&) noexcept;

std::atomic<int32_t> forced{static_cast<int32_t>(SideBySide::kAuto)};

LaneLoop detectedLoop() noexcept {
  static const LaneLoop loop = avx2Available() ? &runLanesAvx2 : &runLanesSse2;
  return loop;
}

LaneLoop laneLoop() noexcept {
  switch (static_cast<SideBySide>(forced.load(std::memory_order_relaxed))) {
    case SideBySide::kOff: return nullptr;
    case SideBySide::kBaseline: return &runLanesSse2;
    case SideBySide::kAvx2: return avx2Available() ? &runLanesAvx2 : nullptr;
    default: return detectedLoop();
  }
}

// What can be told before the call changes anything: the renderer, a running voice past its
// first block with no release pending, no filter envelope and no sends, three-point reading.
bool qualifiesBeforeCall(const SamplerVoice& v, int32_t frames) noexcept {
  const SamplerEngine& e = *v.engine;
  if (frames <= 0 || frames > e.blockSize || !e.held.rows) return false;
  if (v.state != VoiceBase::kPlaying || !v.zone || !v.streamHandle || !v.sampleBuffer) return false;
  if (v.renderer != kernelRenderTable().special[RenderTable::kCompactMultiMode]) return false;
  if (v.channelCount != 1 || v.activeRowCount != 0) return false;
  if (e.quality == 0 || e.quality == 2) return false;
  if (v.modFlags & SamplerVoice::kRenderSends) return false;
  if (v.filters[0].routine() != kLowPassRoutine) return false;
  const int32_t flags = v.getFlags();
  return !(flags & (SamplerVoice::kFirstBlock | SamplerVoice::kDeferredRelease | SamplerVoice::kFilterEnvelope));
}

// The level targets of a call without rows (the kernel's call targets).
void callTargets(const SamplerVoice& v, float& left, float& right) noexcept {
  const double pan = v.panModulation;
  left = static_cast<float>(1.0 * (1.0 - pan) * double(v.blockGainLeft));
  right = static_cast<float>(1.0 * (1.0 + pan) * double(v.blockGainRight));
}

// The advance of every frame: the rows clear the pitch slot before it is read.
float callStep(const SamplerVoice& v) noexcept {
  if (!(v.modFlags & kModPitch)) return v.frameStep;
  const float a = static_cast<float>(double(pitchToRatio(static_cast<float>(0.0 + double(v.basePitch)))) *
                                     double(v.rateScale));
  return a == a ? std::min(a, 128.0f) : 1.0f;
}

void refillLane(void* context, int32_t lane) noexcept {
  SamplerEngine& e = *static_cast<SamplerEngine*>(context);
  refill(*e.held.voice[lane], 1, e.guardFrames);
}

// One voice's frames (in its row) times its gains into its two buses, in frame order, with its
// peak: the kernel's additions, four frames at a time.
float addToBuses(const float* y, const float* amp, float left, float right, float* out0, float* out1, int32_t frames,
                 float peak) noexcept {
  const __m128 l = _mm_set1_ps(left), r = _mm_set1_ps(right);
  __m128 top = _mm_set1_ps(peak);
  int32_t i = 0;
  for (; i + 4 <= frames; i += 4) {
    const __m128 env = _mm_loadu_ps(amp + i), x = _mm_loadu_ps(y + i);
    const __m128 oL = _mm_mul_ps(x, _mm_mul_ps(l, env)), oR = _mm_mul_ps(x, _mm_mul_ps(r, env));
    // max(o, top) is "o > top ? o : top", the kernel's test, lane by lane.
    top = _mm_max_ps(oL, top);
    top = _mm_max_ps(oR, top);
    _mm_storeu_ps(out0 + i, _mm_add_ps(_mm_loadu_ps(out0 + i), oL));
    _mm_storeu_ps(out1 + i, _mm_add_ps(_mm_loadu_ps(out1 + i), oR));
  }
  alignas(16) float lanes[4];
  _mm_store_ps(lanes, top);
  for (const float x : lanes)
    if (x > peak) peak = x;
  for (; i < frames; ++i) {
    const float e = amp[i];
    const float oL = y[i] * (left * e), oR = y[i] * (right * e);
    if (oL > peak) peak = oL;
    if (oR > peak) peak = oR;
    out0[i] += oL;
    out1[i] += oR;
  }
  return peak;
}

}  // namespace

bool avx2Available() noexcept { return __builtin_cpu_supports("avx2"); }

void forceSideBySide(SideBySide mode) noexcept { forced.store(static_cast<int32_t>(mode), std::memory_order_relaxed); }

bool holdVoice(SamplerVoice& v, float** outputs, int32_t frames) noexcept {
  SamplerEngine& e = *v.engine;
  HeldVoices& h = e.held;
  if (!laneLoop() || !qualifiesBeforeCall(v, frames)) return false;
  if (h.count > 0 && h.frames != frames) renderHeldVoices(e);
  float* buses[SamplerVoice::kMaxChannels];
  if (!v.beginRender(outputs, 0, buses)) return true;
  const int32_t lane = h.count;
  const int32_t flags = v.getFlags();
  const CallState cs = setUpCall<DefaultPolicy>(v, frames, false, h.rows + size_t(lane) * size_t(e.blockSize));
  // What the set-up decides: levels at their targets, and coefficients the call cannot move.
  float left, right;
  callTargets(v, left, right);
  const bool settled = left == v.levelLeft && right == v.levelRight;
  if (!settled || !v.filters[0].holdsCoefficients(multiModeCutoff(v), multiModeResonance(v))) {
    renderHeldVoices(e);
    renderFrames<Kind::CompactMultiMode, Layout::Mono, Filter::MultiMode, 0, kLowPassRoutine>(v, buses, frames, cs,
                                                                                             false, flags);
    v.endRender(frames);
    return true;
  }
  h.voice[lane] = &v;
  h.buses[lane][0] = buses[0];
  h.buses[lane][1] = buses[1];
  h.amp[lane] = cs.amp;
  h.frames = frames;
  h.count = lane + 1;
  if (h.count == HeldVoices::kLanes) renderHeldVoices(e);
  return true;
}

void renderHeldVoices(SamplerEngine& e) noexcept {
  HeldVoices& h = e.held;
  const int32_t count = h.count;
  if (count == 0) return;
  h.count = 0;
  const int32_t frames = h.frames;
  LaneCall call;
  call.count = count;
  call.frames = frames;
  call.refill = &refillLane;
  call.context = &e;
  call.interleaved = h.rows + size_t(2 * HeldVoices::kLanes) * size_t(e.blockSize);
  for (int32_t j = 0; j < count; ++j) {
    SamplerVoice& v = *h.voice[j];
    LaneVoice& l = call.lane[j];
    const MultiModeFilter& f = v.filters[0];
    l.window = v.sampleBuffer;
    l.row = h.rows + size_t(HeldVoices::kLanes + j) * size_t(e.blockSize);
    l.position = v.readPosition;
    l.step = callStep(v);
    l.antiDenormal = v.antiDenormal;
    l.G = f.getG();
    l.D = f.getD();
    l.F = f.getF();
    const FilterStateBlock& s = f.getState(0);
    for (int32_t c = 0; c < 4; ++c) l.state[c] = s.s[c];
  }
  // Held voices exist only while a lane loop is chosen; a switch in between still renders them.
  LaneLoop loop = laneLoop();
  (loop ? loop : &runLanesSse2)(call);
  for (int32_t j = 0; j < count; ++j) {
    SamplerVoice& v = *h.voice[j];
    const LaneVoice& l = call.lane[j];
    FilterStateBlock& s = v.filters[0].laneState();
    for (int32_t c = 0; c < 4; ++c) s.s[c] = l.state[c];
    v.readPosition = l.position;
    v.filters[0].finishHeldFrames(frames, v.meterCounter, multiModeCutoff(v), multiModeResonance(v));
    // What the kernel's last frame leaves in the voice.
    v.sampleOut = l.row[frames - 1];
    v.ampEnvelopeValue = h.amp[j][frames - 1];
    v.pitchModulation = v.levelModulation = v.levelModulation2 = 0.0f;
    float left, right;
    callTargets(v, left, right);
    v.levelLeft = left;
    v.levelRight = right;
    v.level = addToBuses(l.row, h.amp[j], left, right, h.buses[j][0], h.buses[j][1], frames, static_cast<float>(v.level));
    if (v.streamAtEnd() || v.ampEnvelope.isIdle()) v.finish();
    v.endRender(frames);
  }
  h.sideBySideFrames += uint64_t(count) * uint64_t(frames);
}

}  // namespace render
