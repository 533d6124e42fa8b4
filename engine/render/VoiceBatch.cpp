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

template <Layout L>
using DefaultPolicy = KernelPolicy<Kind::CompactMultiMode, L, Filter::MultiMode, 0>;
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
  if ((v.channelCount != 1 && v.channelCount != 2) || v.activeRowCount != 0) return false;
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
  const int32_t channels = e.held.voice[0]->channelCount;
  refill(*e.held.voice[lane / channels], channels, e.guardFrames);
}

// One voice's frames (in its row) times its gains into its two buses, in frame order, with its
// peak: the kernel's additions, four frames at a time.
float addToBuses(const float* yL, const float* yR, const float* amp, float left, float right, float* out0, float* out1,
                 int32_t frames, float peak) noexcept {
  const __m128 l = _mm_set1_ps(left), r = _mm_set1_ps(right);
  __m128 top = _mm_set1_ps(peak);
  int32_t i = 0;
  for (; i + 4 <= frames; i += 4) {
    const __m128 env = _mm_loadu_ps(amp + i);
    const __m128 oL = _mm_mul_ps(_mm_loadu_ps(yL + i), _mm_mul_ps(l, env));
    const __m128 oR = _mm_mul_ps(_mm_loadu_ps(yR + i), _mm_mul_ps(r, env));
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
    const float oL = yL[i] * (left * e), oR = yR[i] * (right * e);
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
  // A group is of one layout (a voice's lanes stay together) and one call length.
  if (h.count > 0 && (h.frames != frames || h.voice[0]->channelCount != v.channelCount)) renderHeldVoices(e);
  float* buses[SamplerVoice::kMaxChannels];
  if (!v.beginRender(outputs, 0, buses)) return true;
  const int32_t lane = h.count;
  const int32_t flags = v.getFlags();
  float* ampRow = h.rows + size_t(lane) * size_t(e.blockSize);
  const bool stereo = v.channelCount == 2;
  const CallState cs = stereo ? setUpCall<DefaultPolicy<Layout::Stereo>>(v, frames, false, ampRow)
                              : setUpCall<DefaultPolicy<Layout::Mono>>(v, frames, false, ampRow);
  // What the set-up decides: levels at their targets, and coefficients the call cannot move.
  float left, right;
  callTargets(v, left, right);
  const bool settled = left == v.levelLeft && right == v.levelRight;
  if (!settled || !v.filters[0].holdsCoefficients(multiModeCutoff(v), multiModeResonance(v))) {
    renderHeldVoices(e);
    if (stereo)
      renderFrames<Kind::CompactMultiMode, Layout::Stereo, Filter::MultiMode, 0, kLowPassRoutine>(v, buses, frames, cs,
                                                                                                 false, flags);
    else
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
  if (h.count * v.channelCount == HeldVoices::kLanes) renderHeldVoices(e);
  return true;
}

void renderHeldVoices(SamplerEngine& e) noexcept {
  HeldVoices& h = e.held;
  const int32_t count = h.count;
  if (count == 0) return;
  h.count = 0;
  const int32_t frames = h.frames;
  const int32_t channels = h.voice[0]->channelCount;
  LaneCall call;
  call.count = count * channels;
  call.frames = frames;
  call.channels = channels;
  call.refill = &refillLane;
  call.context = &e;
  call.interleaved = h.rows + size_t(2 * HeldVoices::kLanes) * size_t(e.blockSize);
  const auto row = [&](int32_t lane) { return h.rows + size_t(HeldVoices::kLanes + lane) * size_t(e.blockSize); };
  for (int32_t j = 0; j < count; ++j) {
    SamplerVoice& v = *h.voice[j];
    const MultiModeFilter& f = v.filters[0];
    for (int32_t c = 0; c < channels; ++c) {
      LaneVoice& l = call.lane[j * channels + c];
      l.window = v.sampleBuffer + c;
      l.row = row(j * channels + c);
      l.position = v.readPosition;
      l.step = callStep(v);
      l.antiDenormal = v.antiDenormal;
      l.G = f.getG();
      l.D = f.getD();
      l.F = f.getF();
      const FilterStateBlock& s = f.getState(c);
      for (int32_t k = 0; k < 4; ++k) l.state[k] = s.s[k];
    }
  }
  // Held voices exist only while a lane loop is chosen; a switch in between still renders them.
  LaneLoop loop = laneLoop();
  (loop ? loop : &runLanesSse2)(call);
  for (int32_t j = 0; j < count; ++j) {
    SamplerVoice& v = *h.voice[j];
    for (int32_t c = 0; c < channels; ++c) {
      FilterStateBlock& s = v.filters[0].laneState(c);
      for (int32_t k = 0; k < 4; ++k) s.s[k] = call.lane[j * channels + c].state[k];
    }
    v.readPosition = call.lane[j * channels].position;
    v.filters[0].finishHeldFrames(frames, v.meterCounter, multiModeCutoff(v), multiModeResonance(v));
    // What the kernel's last frame leaves in the voice: the left channel is the row source.
    const float* left = row(j * channels);
    const float* right = row(j * channels + channels - 1);
    v.sampleOut = left[frames - 1];
    v.ampEnvelopeValue = h.amp[j][frames - 1];
    v.pitchModulation = v.levelModulation = v.levelModulation2 = 0.0f;
    float gainLeft, gainRight;
    callTargets(v, gainLeft, gainRight);
    v.levelLeft = gainLeft;
    v.levelRight = gainRight;
    v.level = addToBuses(left, right, h.amp[j], gainLeft, gainRight, h.buses[j][0], h.buses[j][1], frames,
                         static_cast<float>(v.level));
    if (v.streamAtEnd() || v.ampEnvelope.isIdle()) v.finish();
    v.endRender(frames);
  }
  h.sideBySideFrames += uint64_t(count) * uint64_t(frames);
}

}  // namespace render
