// Block reads of the stored formats that pay for SIMD (16- and 24-bit, float), several samples
// a step: each lane repeats the scalar decode's two multiplications (v x 2^-(bits-1), then the
// gain; float data takes the gain alone), so every value is the per-sample rule's bit for bit.
// A read does the whole steps it can and returns how many frames it did; the converter does
// the rest one by one.
//
// Plain records only: the AVX2 instance is compiled with -mavx2 and must share no inline code
// with the rest of the library (the linker could keep its AVX2 copy for every caller).
#pragma once

#include <cstdint>

namespace intfloat_lanes {

enum Format : int32_t { kS16LE = 0, kS16BE, kS24LE, kS24BE, kF32LE, kF32BE, kFormats };

using MonoRead = int64_t (*)(const uint8_t* source, float* out, int64_t count, float gain) noexcept;
using SplitRead = int64_t (*)(const uint8_t* source, float* left, float* right, int64_t count, float gainL,
                              float gainR) noexcept;

struct Reads {
  MonoRead mono[kFormats];
  SplitRead split[kFormats];
};

// Four samples a step on the baseline instruction set, and eight.
const Reads& baselineReads() noexcept;
const Reads& avx2Reads() noexcept;

// Which reads the built-in converter runs: chosen once by the processor (AVX2 or the
// baseline); tests and benchmarks may force one, or none (every sample by the scalar rule).
enum class Lanes : int32_t { kAuto = 0, kScalar, kBaseline, kAvx2 };
void forceLanes(Lanes lanes) noexcept;
bool avx2Available() noexcept;
// The reads in force (null: scalar).
const Reads* activeReads() noexcept;

}  // namespace intfloat_lanes
