// The side-by-side frame loop of the special renderers whose calls hold their gains and filter
// coefficients (one or two channels, three-point interpolation): one voice channel per SIMD
// lane, each lane repeating the kernel's scalar operations in their order, so every lane's
// frames are the kernel's bit for bit. The lanes' gains, peaks and bus additions are the
// caller's, voice by voice.
//
// Plain records only: the AVX2 instance is compiled with -mavx2 and must share no inline code
// with the rest of the library (the linker could keep its AVX2 copy for every caller).
#pragma once

#include <cstdint>

namespace render {

// The filter every lane of a call runs: the vendor filter's 12 dB low-pass, the 12 dB
// state-variable filter, or none.
enum class LaneFilter : int32_t { kVendorLowPass = 0, kStateVariable, kNone };

struct LaneVoice {
  // The voice's read window (at its channel's first sample; `channels` floats a frame) and the
  // row its frames go to.
  float* window = nullptr;
  float* row = nullptr;
  float position = 0.0f;
  float step = 1.0f;
  float antiDenormal = 0.0f;
  // The filter's held coefficients: the vendor filter's G, D and F; the state-variable
  // filter's F and Q.
  float coefficient[3] = {};
  // The lane's channel's filter state: the vendor filter's s0..s3; the state-variable filter's
  // notch, high, band and low pass.
  float state[4] = {};
  // The state-variable filter's output, as the voice's tap numbers it (1 high, 2 band, 3 notch,
  // any other the low pass).
  int32_t tap = 0;
};

struct LaneCall {
  static constexpr int32_t kMaxLanes = 8;
  int32_t count = 0;
  int32_t frames = 0;
  // 1, or 2: each voice takes two neighbouring lanes from an even one, left then right, and
  // only its left lane asks for the refill.
  int32_t channels = 1;
  LaneFilter filter = LaneFilter::kVendorLowPass;
  LaneVoice lane[kMaxLanes];
  // Scratch of kMaxLanes x frames floats: the frames lane by lane as they come, before they
  // go to the rows.
  float* interleaved = nullptr;
  // Moves lane j's voice's window on by one 128-frame unit (the voice's refill); the kernel
  // takes 128 off the lane's position.
  void (*refill)(void* context, int32_t lane) noexcept = nullptr;
  void* context = nullptr;
};

// Four lanes at a time (the baseline; the reference of the side-by-side path) and eight.
void runLanesSse2(LaneCall& call) noexcept;
void runLanesAvx2(LaneCall& call) noexcept;

}  // namespace render
