// The side-by-side frame loop of the special renderers (one or two channels, three-point
// interpolation): one voice channel per SIMD lane, each lane repeating the kernel's scalar
// operations in their order, so every lane's frames are the kernel's bit for bit. Calls that
// hold their gains and filter coefficients also take each voice's held gains, its envelope row
// and its buses, and add its frames to them, voice by voice in the caller's order, with its
// peak; modulated calls run the rows, the slewed levels, the control steps and the pitch in
// the lanes too and give each side's output, the peaks and bus additions still the caller's.
//
// Plain records only: the AVX2 instance is compiled with -mavx2 and must share no inline code
// with the rest of the library (the linker could keep its AVX2 copy for every caller).
#pragma once

#include <cstdint>

namespace render {

// The filter every lane of a call runs: the vendor filter's 12 dB low-pass, the 12 dB
// state-variable filter, none, or the 24 dB ladder (modulated calls only).
enum class LaneFilter : int32_t { kVendorLowPass = 0, kStateVariable, kNone, kLadder };

// A modulated call's rows as slot numbers: every slot a row or the frame reads or writes is
// one vector of the lanes (the voice's float at the same place), so the rows run as the
// kernel's row step does, slot by slot, in row order.
struct LaneRows {
  // The slots the frame itself takes, gives or reads; rows' other slots follow them.
  enum Slot : int32_t {
    kEnvelope1 = 0, kLfo1, kStepEnvelope, kAmpEnvelope, kSampleOut, kPitch, kLevel, kLevel2, kPan, kCutoff,
    kResonance, kFixedSlots
  };
  static constexpr int32_t kSlots = 18;
  static constexpr int32_t kMaxRows = 2;
  int32_t count = 0;
  int8_t source[kMaxRows] = {};
  int8_t amount[kMaxRows] = {};
  int8_t destination[kMaxRows] = {};
  // Which frame sources come from each voice's filled rows: the filter envelope, LFO 1 (its
  // row or zeros: the frames write it either way) and the step envelope.
  bool takeEnvelope1 = false;
  bool takeLfo1 = false;
  bool takeStep = false;
  // The advance follows the pitch slot frame by frame (else the lane's step holds).
  bool pitchEveryFrame = false;
  // The level targets move with the rows (else they hold for the call, and a lane whose
  // levels hold them already keeps them).
  bool levelsMove = false;
  // The mono ladder's row source is its output times twice the level product.
  bool doubledSampleOut = false;
};

struct LaneVoice {
  // The voice's read window (at its channel's first sample; `channels` floats a frame).
  float* window = nullptr;
  float position = 0.0f;
  float step = 1.0f;
  float antiDenormal = 0.0f;
  // The filter's held coefficients: the vendor filter's G, D and F; the state-variable
  // filter's F and Q.
  float coefficient[3] = {};
  // The lane's channel's filter state: the vendor filter's s0..s3; the state-variable filter's
  // notch, high, band and low pass; the ladder's last input, four stages and feedback.
  float state[6] = {};
  // The state-variable filter's output, as the voice's tap numbers it (1 high, 2 band, 3 notch,
  // any other the low pass).
  int32_t tap = 0;

  // ---- Calls that hold their gains: the lanes add each voice's frames to its buses ----
  // On a voice's first lane: its amplitude envelope row (null while the envelope holds
  // `envelopeLevel` all call), the held level of each side, its two buses and its peak so far
  // (and after the call).
  const float* envelope = nullptr;
  float envelopeLevel = 0.0f;
  float gain[2] = {};
  float* bus[2] = {};
  float peak = 0.0f;
  // The lane's output at the call's last frame.
  float last = 0.0f;

  // ---- Modulated calls ----
  // The voice's frame source rows by LaneRows (envelope 1, LFO 1, step, amplitude envelope);
  // a null row is a source that holds `held` all call (an envelope sustaining).
  static constexpr int32_t kSourceRows = 4;
  const float* source[kSourceRows] = {};
  float held[kSourceRows] = {};
  float slot[LaneRows::kSlots] = {};
  // Per side the lane feeds (a mono voice's lane both, left then right; a stereo voice's its
  // own): the call's gain, the pan's sign (1 left, -1 right), the slewed level and the row
  // its output goes to.
  float blockGain[2] = {};
  float panSign[2] = {1.0f, -1.0f};
  float level[2] = {};
  float* out[2] = {};
  float smoothCoeff = 0.0f;
  float basePitch = 0.0f;
  float rateScale = 1.0f;
  float meterCounter = 0.0f;
};

struct LaneCall {
  // Calls that hold their gains take two vectors of lanes a frame (two dependency chains of the
  // filter in flight); modulated calls one.
  static constexpr int32_t kMaxLanes = 16;
  int32_t count = 0;
  int32_t frames = 0;
  // 1, or 2: each voice takes two neighbouring lanes from an even one, left then right, and
  // only its left lane asks for the refill.
  int32_t channels = 1;
  LaneFilter filter = LaneFilter::kVendorLowPass;
  LaneVoice lane[kMaxLanes];
  // Moves lane j's voice's window on by one 128-frame unit (the voice's refill); the kernel
  // takes 128 off the lane's position.
  void (*refill)(void* context, int32_t lane) noexcept = nullptr;
  void* context = nullptr;

  // ---- Modulated calls: rows, moving levels, control steps and pitch ----
  bool modulated = false;
  LaneRows rows;
  // Lane j's voice's control step from its envelope 1, cutoff and resonance slots: its
  // filter's new coefficients (as LaneVoice::coefficient).
  void (*control)(void* context, int32_t lane, const float* slots, float* coefficients) noexcept = nullptr;
  // The pitch tables' rising and falling halves (PitchTables::kLength entries each).
  const float* pitchUp = nullptr;
  const float* pitchDown = nullptr;
};

// Four lanes at a time (the baseline; the reference of the side-by-side path) and eight; with
// AVX-512, eight lanes with the double steps in wider registers, and modulated calls of more
// than eight lanes sixteen a register.
void runLanesSse2(LaneCall& call) noexcept;
void runLanesAvx2(LaneCall& call) noexcept;
void runLanesAvx512(LaneCall& call) noexcept;

}  // namespace render
