// The side-by-side frame loop of the default zone's renderer (vendor low-pass at 12 dB, one or
// two channels, three-point interpolation, no rows): one voice channel per SIMD lane, each lane repeating
// the kernel's scalar operations in their order, so every lane's frames are the kernel's bit
// for bit. The lanes' gains, peaks and bus additions are the caller's, voice by voice.
//
// Plain records only: the AVX2 instance is compiled with -mavx2 and must share no inline code
// with the rest of the library (the linker could keep its AVX2 copy for every caller).
#pragma once

#include <cstdint>

namespace render {

struct LaneVoice {
  // The voice's read window (at its channel's first sample; `channels` floats a frame) and the
  // row its frames go to.
  float* window = nullptr;
  float* row = nullptr;
  float position = 0.0f;
  float step = 1.0f;
  float antiDenormal = 0.0f;
  // The filter's held coefficients and its first channel's s0..s3.
  float G = 0.0f, D = 0.0f, F = 0.0f;
  float state[4] = {};
};

struct LaneCall {
  static constexpr int32_t kMaxLanes = 8;
  int32_t count = 0;
  int32_t frames = 0;
  // 1, or 2: each voice takes two neighbouring lanes from an even one, left then right, and
  // only its left lane asks for the refill.
  int32_t channels = 1;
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
