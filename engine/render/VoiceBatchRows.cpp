// Modulated compact voices side by side: which calls qualify and which group they join (one
// function, layout, call length and row shape), their set-up by the kernel's own stage into
// rows of their own, the lanes, and the voice-by-voice peak and bus additions.
#include "engine/render/VoiceBatchRows.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <type_traits>

#include <emmintrin.h>

#include "engine/dsp/PitchTables.h"
#include "engine/render/RenderKernel.h"
#include "engine/render/VoiceBatch.h"

namespace render {
namespace {

// The rows of HeldVoices::rows a modulated voice's call takes, from the group's next free one:
// its amplitude and filter envelopes' (unless they hold their levels), LFO 1's and the step
// envelope's when its frames take them, and its two sides' outputs (a mono voice's left and
// right, a stereo voice's two lanes). A group holds as many voices as lanes and rows allow.
struct RowLayout {
  bool lfo1 = false, step = false;
};

// Where each lane slot lives in the voice, as a byte offset; the same for every voice.
struct SlotPlaces {
  std::ptrdiff_t offset[LaneRows::kSlots] = {};
  int32_t count = 0;
};

// A group's shape: its rows as slot numbers, and where their slots live.
struct RowShape {
  LaneRows rows;
  SlotPlaces places;
  bool ladder = false;
};

std::ptrdiff_t placeOf(const SamplerVoice& v, const float* field) noexcept {
  return reinterpret_cast<const char*>(field) - reinterpret_cast<const char*>(&v);
}

float& slotIn(SamplerVoice& v, std::ptrdiff_t offset) noexcept {
  return *reinterpret_cast<float*>(reinterpret_cast<char*>(&v) + offset);
}

// The slot number of a row's field, numbered on first sight; -1 when it is not the voice's or
// the slots are full.
int32_t slotOf(const SamplerVoice& v, const float* field, SlotPlaces& places) noexcept {
  const char* base = reinterpret_cast<const char*>(&v);
  const char* at = reinterpret_cast<const char*>(field);
  if (at < base || at + sizeof(float) > base + sizeof(SamplerVoice)) return -1;
  const std::ptrdiff_t offset = at - base;
  for (int32_t k = 0; k < places.count; ++k)
    if (places.offset[k] == offset) return k;
  if (places.count == LaneRows::kSlots) return -1;
  places.offset[places.count] = offset;
  return places.count++;
}

bool isDestination(const LaneRows& rows, int32_t slot) noexcept {
  for (int32_t j = 0; j < rows.count; ++j)
    if (rows.destination[j] == slot) return true;
  return false;
}

// The voice's rows as slots, and what its frames take (false: more slots than the lanes carry).
bool shapeOf(const SamplerVoice& v, RowShape& shape) noexcept {
  SlotPlaces& places = shape.places;
  const float* const fixed[LaneRows::kFixedSlots] = {
      &v.env1Value,       &v.lfo1Value,       &v.stepEnvelopeValue, &v.ampEnvelopeValue,
      &v.sampleOut,       &v.pitchModulation, &v.levelModulation,   &v.levelModulation2,
      &v.panModulation,   &v.cutoffMod,       &v.resonanceMod};
  for (const float* f : fixed) places.offset[places.count++] = placeOf(v, f);
  LaneRows& rows = shape.rows;
  rows.count = v.activeRowCount;
  if (rows.count < 0 || rows.count > LaneRows::kMaxRows) return false;
  for (int32_t j = 0; j < rows.count; ++j) {
    const int32_t s = slotOf(v, v.rowSource[j], places), a = slotOf(v, v.rowAmount[j], places),
                  d = slotOf(v, v.rowDestination[j], places);
    if (s < 0 || a < 0 || d < 0) return false;
    rows.source[j] = static_cast<int8_t>(s);
    rows.amount[j] = static_cast<int8_t>(a);
    rows.destination[j] = static_cast<int8_t>(d);
  }
  const bool anyRows = rows.count > 0;
  rows.takeEnvelope1 = (v.getFlags() & SamplerVoice::kFilterEnvelope) != 0;
  rows.takeLfo1 = anyRows;
  rows.takeStep = anyRows && (v.modFlags & kModStepEnvelope);
  rows.pitchEveryFrame = anyRows && (v.modFlags & kModPitch) && isDestination(rows, LaneRows::kPitch);
  rows.levelsMove = isDestination(rows, LaneRows::kLevel) || isDestination(rows, LaneRows::kLevel2) ||
                    isDestination(rows, LaneRows::kPan);
  shape.ladder = v.renderer == kernelRenderTable().special[RenderTable::kCompactLadder];
  rows.doubledSampleOut = shape.ladder && v.channelCount == 1;
  return true;
}

RowLayout layoutOf(const SamplerVoice& v, const LaneRows& rows) noexcept {
  RowLayout l;
  l.lfo1 = rows.takeLfo1 && (v.modFlags & kModLfo1);
  l.step = rows.takeStep;
  return l;
}

// The fewest rows a voice's call takes: its outputs and LFO 1's.
constexpr int32_t kFewestRows = 3;

// Whether two voices' calls have one shape: the same function, channels, rows (by where their
// slots lie in the voice) and frame sources. Cheaper than comparing their shapes.
bool sameShape(const SamplerVoice& a, const SamplerVoice& b) noexcept {
  constexpr uint32_t kShapeFlags = kModPitch | kModStepEnvelope | kModLfo1;
  if (a.renderer != b.renderer || a.channelCount != b.channelCount || a.activeRowCount != b.activeRowCount ||
      ((a.getFlags() ^ b.getFlags()) & SamplerVoice::kFilterEnvelope) || ((a.modFlags ^ b.modFlags) & kShapeFlags))
    return false;
  for (int32_t j = 0; j < a.activeRowCount && j < SamplerVoice::kRowCount; ++j)
    if (placeOf(a, a.rowSource[j]) != placeOf(b, b.rowSource[j]) || placeOf(a, a.rowAmount[j]) != placeOf(b, b.rowAmount[j]) ||
        placeOf(a, a.rowDestination[j]) != placeOf(b, b.rowDestination[j]))
      return false;
  return true;
}

// The compact functions whose modulated calls the lanes take: the ladder's always, the 12 dB
// filter's when its steady path declines them.
bool takesModulated(const SamplerVoice& v) noexcept {
  const RenderTable& t = kernelRenderTable();
  return v.renderer && (v.renderer == t.special[RenderTable::kCompactLadder] ||
                        v.renderer == t.special[RenderTable::kCompact12dB]);
}

// What can be told before the call changes anything: a running voice of one or two channels
// past its first block, no release pending, three-point reading, no sends.
bool qualifiesModulated(const SamplerVoice& v, int32_t frames) noexcept {
  const SamplerEngine& e = *v.engine;
  if (frames <= 0 || frames > e.blockSize || !e.held.rows || !takesModulated(v)) return false;
  if (v.state != VoiceBase::kPlaying || !v.zone || !v.streamHandle || !v.sampleBuffer) return false;
  if (v.channelCount != 1 && v.channelCount != 2) return false;
  if (e.quality == 0 || e.quality == 2) return false;
  if (v.modFlags & SamplerVoice::kRenderSends) return false;
  return !(v.getFlags() & (SamplerVoice::kFirstBlock | SamplerVoice::kDeferredRelease));
}

// Calls f with the compact function's kind and filter, the layout and the row count as
// constants.
template <class F>
void withModulated(const SamplerVoice& v, bool ladder, F&& f) noexcept {
  const auto byRows = [&](auto kind, auto filter, auto layout) {
    switch (v.activeRowCount) {
      case 0: f(kind, filter, layout, std::integral_constant<int, 0>{}); break;
      case 1: f(kind, filter, layout, std::integral_constant<int, 1>{}); break;
      default: f(kind, filter, layout, std::integral_constant<int, 2>{}); break;
    }
  };
  const auto byLayout = [&](auto kind, auto filter) {
    if (v.channelCount == 2) byRows(kind, filter, std::integral_constant<Layout, Layout::Stereo>{});
    else byRows(kind, filter, std::integral_constant<Layout, Layout::Mono>{});
  };
  if (ladder)
    byLayout(std::integral_constant<Kind, Kind::CompactLadder>{}, std::integral_constant<Filter, Filter::Ladder>{});
  else
    byLayout(std::integral_constant<Kind, Kind::Compact12dB>{}, std::integral_constant<Filter, Filter::Svf12>{});
}

float* rowOf(SamplerEngine& e, int32_t row) noexcept { return e.held.rows + size_t(row) * size_t(e.blockSize); }

// The frame advance when the pitch slot holds 0 all call (no row moves it).
float steadyStep(const SamplerVoice& v) noexcept {
  return (v.modFlags & kModPitch) ? modulatedAdvance(v, 0.0f) : v.frameStep;
}

struct ControlContext {
  SamplerEngine* engine;
  int32_t channels;
  bool ladder;
};

void refillModulated(void* context, int32_t lane) noexcept {
  const ControlContext& c = *static_cast<ControlContext*>(context);
  refill(*c.engine->held.voice[lane / c.channels], c.channels, c.engine->guardFrames);
}

// A lane's voice's control step, as the kernel's: the slots it reads, then its filter's.
void controlModulated(void* context, int32_t lane, const float* slots, float* coefficients) noexcept {
  const ControlContext& c = *static_cast<ControlContext*>(context);
  SamplerVoice& v = *c.engine->held.voice[lane / c.channels];
  v.env1Value = slots[0];
  v.cutoffMod = slots[1];
  v.resonanceMod = slots[2];
  if (c.ladder) {
    ladderControlStep(v);
    coefficients[0] = v.ladderFeedbackGain;
    coefficients[1] = v.ladderPole;
    coefficients[2] = v.ladderGain;
  } else {
    updateSvfControls(v);
    coefficients[0] = v.svfF;
    coefficients[1] = v.svfQ;
  }
}

float addRows(const float* oL, const float* oR, float* out0, float* out1, int32_t frames, float peak) noexcept {
  return addToBusPair(
      out0, out1, frames, peak,
      [&](int32_t i, __m128& l, __m128& r) {
        l = _mm_loadu_ps(oL + i);
        r = _mm_loadu_ps(oR + i);
      },
      [&](int32_t i, float& l, float& r) {
        l = oL[i];
        r = oR[i];
      });
}

// A held voice's lanes: window, advance, levels, slots, source rows, filter.
void fillModulated(SamplerEngine& e, int32_t voice, const RowShape& shape, LaneVoice* lanes, int32_t channels) noexcept {
  SamplerVoice& v = *e.held.voice[voice];
  const LaneRows& rows = shape.rows;
  const int32_t* taken = e.held.voiceRows[voice];
  const float step = rows.pitchEveryFrame ? 1.0f : steadyStep(v);
  const float* lfo1 = taken[0] >= 0 ? rowOf(e, taken[0]) : e.env1Idle;
  for (int32_t c = 0; c < channels; ++c) {
    LaneVoice& l = lanes[c];
    l.window = v.sampleBuffer + c;
    l.position = v.readPosition;
    l.step = step;
    l.antiDenormal = v.antiDenormal;
    l.smoothCoeff = v.smoothCoeff;
    l.basePitch = v.basePitch;
    l.rateScale = v.rateScale;
    l.meterCounter = static_cast<float>(v.meterCounter);
    for (int32_t k = 0; k < shape.places.count; ++k) l.slot[k] = slotIn(v, shape.places.offset[k]);
    // An envelope without a row holds its level all call, as it held it at the set-up.
    l.source[0] = rows.takeEnvelope1 ? e.held.env1[voice] : nullptr;
    if (rows.takeEnvelope1 && !l.source[0]) v.filterEnvelope.holdsLevel(l.held[0]);
    l.source[1] = rows.takeLfo1 ? lfo1 : nullptr;
    l.source[2] = rows.takeStep ? rowOf(e, taken[1]) : nullptr;
    l.source[3] = e.held.amp[voice];
    if (!l.source[3]) v.ampEnvelope.holdsLevel(l.held[3]);
    if (channels == 1) {
      l.blockGain[0] = v.blockGainLeft;
      l.blockGain[1] = v.blockGainRight;
      l.panSign[0] = 1.0f;
      l.panSign[1] = -1.0f;
      l.level[0] = v.levelLeft;
      l.level[1] = v.levelRight;
      l.out[0] = rowOf(e, taken[2]);
      l.out[1] = rowOf(e, taken[2] + 1);
    } else {
      l.blockGain[0] = c == 0 ? v.blockGainLeft : v.blockGainRight;
      l.panSign[0] = c == 0 ? 1.0f : -1.0f;
      l.level[0] = c == 0 ? v.levelLeft : v.levelRight;
      l.out[0] = rowOf(e, taken[2] + c);
    }
    if (shape.ladder) {
      const LadderChannelState& s = v.ladder[c];
      l.coefficient[0] = v.ladderFeedbackGain;
      l.coefficient[1] = v.ladderPole;
      l.coefficient[2] = v.ladderGain;
      l.state[0] = s.previousInput;
      std::copy_n(s.stage, 4, l.state + 1);
      l.state[5] = s.feedback;
    } else {
      takeStateVariable(l, v, c);
    }
  }
}

// What the frames leave in a held voice; its outputs, as the kernel's two sides.
void finishModulated(SamplerVoice& v, const RowShape& shape, const LaneVoice* lanes, int32_t channels) noexcept {
  const LaneVoice& left = lanes[0];
  v.readPosition = left.position;
  v.meterCounter = static_cast<int32_t>(left.meterCounter);
  for (int32_t k = 0; k < shape.places.count; ++k) slotIn(v, shape.places.offset[k]) = left.slot[k];
  v.levelLeft = left.level[0];
  v.levelRight = channels == 1 ? left.level[1] : lanes[1].level[0];
  for (int32_t c = 0; c < channels; ++c) {
    if (shape.ladder) {
      LadderChannelState& s = v.ladder[c];
      s.previousInput = lanes[c].state[0];
      std::copy_n(lanes[c].state + 1, 4, s.stage);
      s.feedback = lanes[c].state[5];
    } else {
      giveStateVariable(lanes[c], v, c);
    }
  }
}

}  // namespace

bool holdModulated(SamplerVoice& v, float** outputs, int32_t frames) noexcept {
  if (!qualifiesModulated(v, frames)) return false;
  RowShape shape;
  if (!shapeOf(v, shape)) return false;
  SamplerEngine& e = *v.engine;
  HeldVoices& h = e.held;
  if (h.count > 0 && !(h.path == kHeldModulated && h.frames == frames && sameShape(*h.voice[0], v)))
    e.renderHeldVoices();
  float* buses[SamplerVoice::kMaxChannels];
  if (!v.beginRender(outputs, 0, buses)) return true;
  // The rows this call takes; an envelope that holds its level now holds it all call (the
  // set-up's own test), and takes none.
  const RowLayout layout = layoutOf(v, shape.rows);
  float level = 0.0f;
  const bool ampRow = (v.getFlags() & SamplerVoice::kAmpEnvelope) && !v.ampEnvelope.holdsLevel(level);
  const bool env1Row = shape.rows.takeEnvelope1 && !v.filterEnvelope.holdsLevel(level);
  const int32_t need = int32_t(ampRow) + int32_t(env1Row) + int32_t(layout.lfo1) + int32_t(layout.step) + 2;
  if (h.count > 0 && h.nextRow + need > HeldVoices::kRows) e.renderHeldVoices();
  if (h.count == 0) h.nextRow = 0;
  const int32_t voice = h.count;
  int32_t next = h.nextRow;
  CallRows rows;
  if (ampRow) rows.amp = rowOf(e, next++);
  if (env1Row) rows.env1 = rowOf(e, next++);
  int32_t* taken = h.voiceRows[voice];
  taken[0] = layout.lfo1 ? next++ : -1;
  taken[1] = layout.step ? next++ : -1;
  taken[2] = next;
  h.nextRow = next + 2;
  if (layout.lfo1) rows.lfo1 = rowOf(e, taken[0]);
  if (layout.step) rows.step = rowOf(e, taken[1]);
  rows.holdLevels = true;
  rows.lfo1Later = layout.lfo1;
  CallState cs;
  withModulated(v, shape.ladder, [&](auto kind, auto filter, auto layout, auto n) {
    cs = setUpCall<KernelPolicy<decltype(kind)::value, decltype(layout)::value, decltype(filter)::value,
                                decltype(n)::value>>(v, frames, false, rows);
  });
  h.voice[voice] = &v;
  h.buses[voice][0] = buses[0];
  h.buses[voice][1] = buses[1];
  h.amp[voice] = cs.amp;
  h.env1[voice] = cs.env1;
  h.frames = frames;
  h.path = kHeldModulated;
  h.count = voice + 1;
  if (h.count == HeldVoices::kLanes || h.nextRow + kFewestRows > HeldVoices::kRows)
    e.renderHeldVoices();
  return true;
}

void renderHeldModulated(SamplerEngine& e) noexcept {
  HeldVoices& h = e.held;
  const int32_t count = h.count;
  h.count = 0;
  const int32_t frames = h.frames;
  const int32_t channels = h.voice[0]->channelCount;
  RowShape shape;
  shapeOf(*h.voice[0], shape);
  ControlContext context{&e, channels, shape.ladder};
  LaneCall call;
  call.count = count * channels;
  call.frames = frames;
  call.channels = channels;
  call.filter = shape.ladder ? LaneFilter::kLadder : LaneFilter::kStateVariable;
  call.refill = &refillModulated;
  call.control = &controlModulated;
  call.context = &context;
  call.modulated = true;
  call.rows = shape.rows;
  const PitchTables& pitch = PitchTables::get();
  call.pitchUp = pitch.up;
  call.pitchDown = pitch.down;
  // LFO 1's rows, which the set-up left to the group (their walks run side by side).
  if (layoutOf(*h.voice[0], shape.rows).lfo1) {
    VoiceLfo* lfos[HeldVoices::kLanes];
    float* lfoRows[HeldVoices::kLanes];
    for (int32_t j = 0; j < count; ++j) {
      lfos[j] = &h.voice[j]->lfo1;
      lfoRows[j] = rowOf(e, h.voiceRows[j][0]);
    }
    VoiceLfo::fillTogether(lfos, lfoRows, count, frames);
  }
  for (int32_t j = 0; j < count; ++j) fillModulated(e, j, shape, call.lane + j * channels, channels);
  // Held voices exist only while a lane loop is chosen; a switch in between still renders them.
  LaneLoop loop = chosenLaneLoop();
  (loop ? loop : &runLanesSse2)(call);
  for (int32_t j = 0; j < count; ++j) {
    SamplerVoice& v = *h.voice[j];
    const LaneVoice* lanes = call.lane + j * channels;
    finishModulated(v, shape, lanes, channels);
    const float* oR = channels == 1 ? lanes[0].out[1] : lanes[1].out[0];
    v.level = addRows(lanes[0].out[0], oR, h.buses[j][0], h.buses[j][1], frames, static_cast<float>(v.level));
    if (v.streamAtEnd() || v.ampEnvelope.isIdle()) v.finish();
    v.endRender(frames);
  }
  h.sideBySideFrames += uint64_t(count) * uint64_t(frames);
}

}  // namespace render
