// libFuzzer target: the converter's block reads of sample bytes (16- and 24-bit, float, both byte
// orders, one channel and two) against its per-sample reads; any difference in a value's bits or
// in the end of the source traps.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/audiofile/IntFloatConverter.h"
#include "engine/audiofile/IntFloatLanes.h"

namespace {

using MonoRead = const void* (IntFloatConverter::*)(const void*, float*, int64_t, float) noexcept;
using SplitRead = const void* (IntFloatConverter::*)(const void*, float*, float*, int64_t, float, float) noexcept;

struct Format {
  int32_t bytes;
  MonoRead mono;
  SplitRead split;
};

constexpr Format kFormats[] = {
    {2, &IntFloatConverter::readS16LEMono, &IntFloatConverter::readS16LESplit},
    {2, &IntFloatConverter::readS16BEMono, &IntFloatConverter::readS16BESplit},
    {3, &IntFloatConverter::readS24LEMono, &IntFloatConverter::readS24LESplit},
    {3, &IntFloatConverter::readS24BEMono, &IntFloatConverter::readS24BESplit},
    {4, &IntFloatConverter::readF32LEMono, &IntFloatConverter::readF32LESplit},
    {4, &IntFloatConverter::readF32BEMono, &IntFloatConverter::readF32BESplit},
};

struct Result {
  std::vector<float> a, b;
  const void* end = nullptr;
};

Result readAll(BuiltinIntFloatConverter& c, const Format& f, bool split, const uint8_t* source, int64_t count,
               float gain) {
  Result r;
  r.a.assign(size_t(count), 0.0f);
  r.b.assign(size_t(count), 0.0f);
  r.end = split ? (c.*f.split)(source, r.a.data(), r.b.data(), count, gain, -gain) : (c.*f.mono)(source, r.a.data(), count, gain);
  return r;
}

bool same(const Result& x, const Result& y) {
  if (x.end != y.end) return false;
  return x.a.empty() || (std::memcmp(x.a.data(), y.a.data(), sizeof(float) * x.a.size()) == 0 &&
                         std::memcmp(x.b.data(), y.b.data(), sizeof(float) * x.b.size()) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 5) return 0;
  // The first byte picks the format and the layout, the next four the gain's bits.
  const Format& f = kFormats[(data[0] >> 1) % 6];
  const bool split = data[0] & 1;
  float gain;
  std::memcpy(&gain, data + 1, sizeof gain);
  // Of a NaN gain and a NaN sample the product keeps either NaN, as the compiler orders the
  // operands: no rule to hold the reads to.
  if (gain != gain) gain = 1.0f;
  // The samples in a buffer of their own, so a read past them is the sanitizer's to see.
  const std::vector<uint8_t> bytes(data + 5, data + size);
  const int64_t count = int64_t(bytes.size()) / (f.bytes * (split ? 2 : 1));
  static BuiltinIntFloatConverter c;
  intfloat_lanes::forceLanes(intfloat_lanes::Lanes::kScalar);
  const Result want = readAll(c, f, split, bytes.data(), count, gain);
  for (const intfloat_lanes::Lanes lanes : {intfloat_lanes::Lanes::kBaseline, intfloat_lanes::Lanes::kAvx2}) {
    if (lanes == intfloat_lanes::Lanes::kAvx2 && !intfloat_lanes::avx2Available()) continue;
    intfloat_lanes::forceLanes(lanes);
    if (!same(readAll(c, f, split, bytes.data(), count, gain), want)) __builtin_trap();
  }
  return 0;
}
