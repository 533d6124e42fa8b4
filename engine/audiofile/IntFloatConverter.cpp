// The built-in converter: one template per direction and layout, instantiated per format.
#include "engine/audiofile/IntFloatConverter.h"

#include <cmath>
#include <cstring>

#include "engine/audiofile/IntFloatLanes.h"

namespace {
// Builds the word from single bytes, so the result depends neither on the machine's byte order nor
// on the alignment of the address.
inline uint32_t load32(const uint8_t* p, bool big) {
  return big ? (uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3])
             : (uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0]);
}
// Takes the lowest byte first and puts it at the far end for big-endian, the near end for
// little-endian, so it undoes load32 with the same flag.
inline void store32(uint8_t* p, uint32_t v, bool big) {
  for (int i = 0; i < 4; ++i) p[big ? 3 - i : i] = static_cast<uint8_t>(v >> (8 * i));
}

// Stored formats: width, full scale, decoding to scaled float and encoding of a scaled value.



struct S8 {
  // Every format struct has this same shape: bytes moves the pointers, scale turns a float into
  // stored units, and encode expects a value already multiplied by that scale. The templates below
  // rely on nothing else.
  static constexpr int bytes = 1;
  static constexpr float scale = 128.0f;
  static float decode(const uint8_t* p, int32_t) { return static_cast<int8_t>(p[0]) * (1.0f / 128); }
  static void encode(float v, uint8_t* p, int32_t) {
    // The range test comes before the cast because converting an out-of-range float to int is
    // undefined. The cast drops the fraction: 0.9 x 128 = 115.2 is stored as 115, and 1.0 x 128 =
    // 128 is held at 127.
    p[0] = static_cast<uint8_t>(v >= 127.0f ? 127 : v < -128.0f ? -128 : static_cast<int>(v));
  }
};
// Silence is the byte 128, which decode subtracts. Encode does not add it back: it expects
// sampleValue to have shifted the input already, so its limits are 0 and 255 rather than -128 and
// 127.
struct U8 {
  static constexpr int bytes = 1;
  static constexpr float scale = 128.0f;
  static float decode(const uint8_t* p, int32_t) { return (int(p[0]) - 128) * (1.0f / 128); }
  static void encode(float v, uint8_t* p, int32_t) {
    p[0] = static_cast<uint8_t>(v >= 255.0f ? 255 : v < 0.0f ? 0 : static_cast<int>(v));
  }
};
template <bool Big>
struct S16 {
  static constexpr int bytes = 2;
  static constexpr float scale = 32768.0f;
  static float decode(const uint8_t* p, int32_t) {
    // The cast to int16_t restores the sign: big-endian bytes FF FE form 65534, which becomes -2.
    const auto v = static_cast<int16_t>(Big ? (p[0] << 8 | p[1]) : (p[1] << 8 | p[0]));
    return v * (1.0f / 32768);
  }
  static void encode(float v, uint8_t* p, int32_t) {
    // Rounds to the nearest step, where the 8-bit formats truncate: 0.1 x 32768 = 3276.8 is stored
    // as 3277. Full scale, 32768, has no positive 16-bit value and is held at 32767.
    const int32_t s = v >= 32767.0f ? 32767 : v < -32768.0f ? -32768 : static_cast<int32_t>(std::lrintf(v));
    p[Big ? 0 : 1] = static_cast<uint8_t>(s >> 8);
    p[Big ? 1 : 0] = static_cast<uint8_t>(s);
  }
};
template <bool Big>
struct S24 {
  static constexpr int bytes = 3;
  // Encoding works at 32-bit scale and then drops the low 8 bits, while decode divides by 2^23.
  // The two agree: 0.5 becomes 2^30, is stored as 0x400000, and reads back as 4194304 / 8388608 =
  // 0.5.
  static constexpr float scale = 2147483648.0f;
  static float decode(const uint8_t* p, int32_t) {
    // The three bytes go into the top of the word so that the sign bit lands in bit 31; the signed
    // shift by 8 then extends it. FF FF FF becomes 0xFFFFFF00 and then -1.
    const uint32_t u = Big ? (uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8)
                           : (uint32_t(p[2]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[0]) << 8);
    return static_cast<float>(static_cast<int32_t>(u) >> 8) * (1.0f / 8388608);
  }
  static void encode(float v, uint8_t* p, int32_t) {
    // The upper limit is 2^31 - 256, the value that shifts down to exactly 0x7FFFFF. Without the
    // limit, an input of 1.0 would scale to 2^31, which does not fit the 32-bit cast.
    const int32_t s = v >= 2147483392.0f ? 0x7FFFFF
                      : v < -2147483648.0f ? -0x800000
                                           : static_cast<int32_t>(std::llrintf(v)) >> 8;
    for (int i = 0; i < 3; ++i) p[Big ? 2 - i : i] = static_cast<uint8_t>(s >> (8 * i));
  }
};
template <bool Big>
struct S32 {
  static constexpr int bytes = 4;
  static constexpr float scale = 2147483648.0f;
  static float decode(const uint8_t* p, int32_t shift) {
    // The shift moves a sample held in the low bits up to full scale: with shift 8, 0x00400000
    // becomes 0x40000000 and decodes to 0.5. The mask keeps the shift count within what a 32-bit
    // word allows.
    const uint32_t u = load32(p, Big) << (shift & 31);
    return static_cast<float>(static_cast<int32_t>(u)) * (1.0f / 2147483648.0f);
  }
  static void encode(float v, uint8_t* p, int32_t shift) {
    // 2147483520 is the largest float below 2^31, so anything from there up takes the integer
    // maximum instead of overflowing.
    const int64_t s = v >= 2147483520.0f ? INT32_MAX : v < -2147483648.0f ? INT32_MIN : std::llrintf(v);
    // Shifting as a signed number keeps the sign and reverses decode's left shift: 0.5 with shift
    // 8 is 2^30, stored as 0x00400000.
    store32(p, static_cast<uint32_t>(static_cast<int32_t>(s) >> (shift & 31)), Big);
  }
};
template <bool Big>
struct F32 {
  static constexpr int bytes = 4;
  static constexpr float scale = 1.0f;
  static float decode(const uint8_t* p, int32_t) {
    const uint32_t u = load32(p, Big);
    float f;
    // Copying the bits reads them as a float without breaking the aliasing rules that a pointer
    // cast would violate.
    std::memcpy(&f, &u, 4);
    return f;
  }
  // Floats are stored without a limit, so values beyond 1.0 survive, unlike in the integer
  // formats.
  static void encode(float v, uint8_t* p, int32_t) {
    uint32_t u;
    std::memcpy(&u, &v, 4);
    store32(p, u, Big);
  }
};

// The returned pointer is src plus count x F::bytes, so a caller can pass it straight in as the
// source of the next block; a count of 0 returns src itself.
template <class F>
const void* readMono(const void* src, float* out, int64_t count, float gain, int32_t shift = 0) {
  const auto* p = static_cast<const uint8_t*>(src);
  for (int64_t i = 0; i < count; ++i, p += F::bytes) out[i] = gain * F::decode(p, shift);
  return p;
}
// The source is interleaved, left first: the right sample lies F::bytes after the left one, and
// each frame takes twice that width.
template <class F>
const void* readSplit(const void* src, float* left, float* right, int64_t count, float gainL, float gainR,
                      int32_t shift = 0) {
  const auto* p = static_cast<const uint8_t*>(src);
  for (int64_t i = 0; i < count; ++i, p += 2 * F::bytes) {
    left[i] = gainL * F::decode(p, shift);
    right[i] = gainR * F::decode(p + F::bytes, shift);
  }
  return p;
}

// The formats with block reads (IntFloatLanes.h): the whole steps there, the rest here.
template <class F, intfloat_lanes::Format Format>
const void* readMonoLanes(const void* src, float* out, int64_t count, float gain) {
  const auto* p = static_cast<const uint8_t*>(src);
  const intfloat_lanes::Reads* lanes = intfloat_lanes::activeReads();
  // The table of block reads may be null, and then done is 0 and the scalar loop takes the whole
  // block. Otherwise done is the number of frames already converted.
  const int64_t done = lanes && count > 0 ? lanes->mono[Format](p, out, count, gain) : 0;
  // The tail starts where the block read stopped. With 10 frames of 16-bit data and 8 done, it
  // reads 2 frames from byte 16, and the pointer returned is still src plus 20.
  return readMono<F>(p + done * F::bytes, out + done, count - done, gain);
}
template <class F, intfloat_lanes::Format Format>
const void* readSplitLanes(const void* src, float* left, float* right, int64_t count, float gainL, float gainR) {
  const auto* p = static_cast<const uint8_t*>(src);
  const intfloat_lanes::Reads* lanes = intfloat_lanes::activeReads();
  const int64_t done = lanes && count > 0 ? lanes->split[Format](p, left, right, count, gainL, gainR) : 0;
  // A frame holds two samples here, so the source moves twice as far as in the mono case, while
  // both outputs move by done.
  return readSplit<F>(p + 2 * done * F::bytes, left + done, right + done, count - done, gainL, gainR);
}

// A linear gain ramp that lands on the end gain at the block's last frame, in stored units.
template <class F>
struct Ramp {
  // The gain starts one step before the first frame because next() adds the step before answering.
  // With end gain 1, step 0.25 and 4 frames at scale 1, it starts at 0 and gives 0.25, 0.5, 0.75
  // and 1.
  float g, step;
  Ramp(float endGain, float perFrame, int64_t count)
      : g((endGain - static_cast<float>(count) * perFrame) * F::scale), step(perFrame * F::scale) {}
  float next() { return g += step; }
};

// Unsigned 8-bit data is offset: the ramp works on input + 1 and the peak is re-centred.
template <class F>
constexpr bool kOffset = false;
template <>
constexpr bool kOffset<U8> = true;

// The gain passed in already contains F::scale. For unsigned data at gain 1 it is 128, so -1 gives
// 0, 0 gives 128, and 1 gives 256, which encode holds at 255.
template <class F>
float sampleValue(float gain, float in) {
  return kOffset<F> ? gain * (in + 1.0f) : gain * in;
}
// The peak is measured around the offset, so it stays in input units.
template <class F>
float peakOf(float v, float gain) {
  // Taking the gain away removes the offset, since g x (in + 1) - g = g x in. At gain 1 an input
  // of -0.5 gives 64, and |64 - 128| / 128 reports 0.5.
  return std::fabs(kOffset<F> ? v - gain : v);
}
// Undoes the scaling that the write loops apply to the incoming peak, so peaks can be carried from
// block to block and between formats.
template <class F>
float peakOut(float m) {
  return m / F::scale;
}

// The incoming peak seeds the maximum, so the result is never below a valid peak passed in. It is
// measured after the gain but before encode limits the value: an input of 1.5 at gain 1 reports
// 1.5 though 16-bit data stores 32767.
template <class F>
float writeMono(float* in, void* out, int64_t count, float gain, float step, float peak, bool clear,
                int32_t shift = 0) {
  Ramp<F> ramp(gain, step, count);
  float m = peak * F::scale;
  auto* p = static_cast<uint8_t*>(out);
  for (int64_t i = 0; i < count; ++i, p += F::bytes) {
    const float g = ramp.next();
    const float v = sampleValue<F>(g, in[i]);
    // The input is cleared after it has been used but before encode stores the result, so a
    // four-byte output laid over its own input keeps the encoded sample.
    if (clear) in[i] = 0.0f;
    F::encode(v, p, shift);
    m = std::fmax(m, peakOf<F>(v, g));
  }
  return peakOut<F>(m);
}

// The left channel is finished before the right one starts. With clear set, the two inputs must
// therefore be different buffers, or the right pass would read silence. Both passes start from the
// same peak and the larger result is returned.
template <class F>
float writePair(float* inL, float* inR, void* outL, void* outR, int64_t count, IntFloatConverter::Ramp2 r,
                float peak, bool clear, int32_t shift = 0) {
  const float a = writeMono<F>(inL, outL, count, r.gainL, r.stepL, peak, clear, shift);
  const float b = writeMono<F>(inR, outR, count, r.gainR, r.stepR, peak, clear, shift);
  return std::fmax(a, b);
}

template <class F>
void writeInterleaved(float* inL, float* inR, void* out, int64_t count, IntFloatConverter::Ramp2 r, float* peakL,
                      float* peakR, bool clear) {
  Ramp<F> left(r.gainL, r.stepL, count), right(r.gainR, r.stepR, count);
  // A null peak pointer counts as 0 here and is skipped at the end; a pointer that is given must
  // hold a starting peak, as it is read first.
  float mL = (peakL ? *peakL : 0.0f) * F::scale, mR = (peakR ? *peakR : 0.0f) * F::scale;
  auto* p = static_cast<uint8_t*>(out);
  for (int64_t i = 0; i < count; ++i, p += 2 * F::bytes) {
    const float gL = left.next(), gR = right.next();
    const float vL = sampleValue<F>(gL, inL[i]);
    const float vR = sampleValue<F>(gR, inR[i]);
    F::encode(vL, p, 0);
    F::encode(vR, p + F::bytes, 0);
    mL = std::fmax(mL, peakOf<F>(vL, gL));
    mR = std::fmax(mR, peakOf<F>(vR, gR));
  }
  // Both inputs are cleared after the loop, so one buffer may serve as both channels, but an
  // output that overlaps an input would be wiped.
  if (clear) {
    std::memset(inL, 0, sizeof(float) * static_cast<size_t>(count));
    std::memset(inR, 0, sizeof(float) * static_cast<size_t>(count));
  }
  if (peakL) *peakL = peakOut<F>(mL);
  if (peakR) *peakR = peakOut<F>(mR);
}

// Works only for a format with scale 1 and no offset: the peak is not converted and sampleValue is
// not used. The float formats, for which it is instantiated, satisfy both.
template <class F>
float writeSum(float* inL, float* inR, void* out, int64_t count, IntFloatConverter::Ramp2 r, float peak, bool clear) {
  Ramp<F> left(r.gainL, r.stepL, count), right(r.gainR, r.stepR, count);
  float m = peak;
  auto* p = static_cast<uint8_t*>(out);
  for (int64_t i = 0; i < count; ++i, p += F::bytes) {
    // The channels are added before the peak is taken, so opposite signals cancel: 0.8 and -0.8 at
    // equal gains store 0 and leave the peak as it was.
    const float v = left.next() * inL[i] + right.next() * inR[i];
    F::encode(v, p, 0);
    m = std::fmax(m, std::fabs(v));
  }
  if (clear) {
    std::memset(inL, 0, sizeof(float) * static_cast<size_t>(count));
    std::memset(inR, 0, sizeof(float) * static_cast<size_t>(count));
  }
  return m;
}
}  // namespace

using B = BuiltinIntFloatConverter;

#define VARNIX_DEFINE_READS(Name, F)                                                                        \
  const void* B::read##Name##Mono(const void* s, float* o, int64_t c, float g) noexcept { return readMono<F>(s, o, c, g); } \
  const void* B::read##Name##Split(const void* s, float* l, float* r, int64_t c, float gl, float gr) noexcept { \
    return readSplit<F>(s, l, r, c, gl, gr);                                                                  \
  }
// The 8-bit formats use the scalar templates directly; the block-read macros below cover the
// 16-bit, 24-bit and float layouts.
VARNIX_DEFINE_READS(S8, S8)
VARNIX_DEFINE_READS(U8, U8)
#undef VARNIX_DEFINE_READS
#define VARNIX_DEFINE_LANE_SPLIT(Name, F)                                                                    \
  const void* B::read##Name##Split(const void* s, float* l, float* r, int64_t c, float gl, float gr) noexcept { \
    return readSplitLanes<F, intfloat_lanes::k##Name>(s, l, r, c, gl, gr);                                    \
  }
#define VARNIX_DEFINE_LANE_MONO(Name, F)                                                  \
  const void* B::read##Name##Mono(const void* s, float* o, int64_t c, float g) noexcept { \
    return readMonoLanes<F, intfloat_lanes::k##Name>(s, o, c, g);                         \
  }
VARNIX_DEFINE_LANE_SPLIT(S16LE, S16<false>)
VARNIX_DEFINE_LANE_SPLIT(S16BE, S16<true>)
VARNIX_DEFINE_LANE_SPLIT(S24LE, S24<false>)
VARNIX_DEFINE_LANE_SPLIT(S24BE, S24<true>)
VARNIX_DEFINE_LANE_SPLIT(F32LE, F32<false>)
VARNIX_DEFINE_LANE_SPLIT(F32BE, F32<true>)
VARNIX_DEFINE_LANE_MONO(S16LE, S16<false>)
VARNIX_DEFINE_LANE_MONO(S16BE, S16<true>)
VARNIX_DEFINE_LANE_MONO(S24LE, S24<false>)
VARNIX_DEFINE_LANE_MONO(S24BE, S24<true>)
VARNIX_DEFINE_LANE_MONO(F32BE, F32<true>)
#undef VARNIX_DEFINE_LANE_SPLIT
#undef VARNIX_DEFINE_LANE_MONO

const void* B::readF32LEMono(const void* s, float* o, int64_t c, float g) noexcept {
  // Only a gain of exactly 1 takes the copy, which requires source and output not to overlap.
  // Other gains have to multiply each sample.
  if (g == 1.0f) {  // the stored block already is the engine's format
    // An empty read may come with no buffers at all.
    if (c > 0) std::memcpy(o, s, sizeof(float) * static_cast<size_t>(c));
    // The copy must return the same end address as the converting path, 4 bytes per frame.
    return static_cast<const uint8_t*>(s) + 4 * c;
  }
  return readMonoLanes<F32<false>, intfloat_lanes::kF32LE>(s, o, c, g);
}
// The 32-bit integer reads are written out because the macros have no shift parameter; they run in
// the scalar loop for the whole block.
const void* B::readS32LEMono(const void* s, float* o, int64_t c, float g, int32_t sh) noexcept {
  return readMono<S32<false>>(s, o, c, g, sh);
}
const void* B::readS32LESplit(const void* s, float* l, float* r, int64_t c, float gl, float gr, int32_t sh) noexcept {
  return readSplit<S32<false>>(s, l, r, c, gl, gr, sh);
}
const void* B::readS32BEMono(const void* s, float* o, int64_t c, float g, int32_t sh) noexcept {
  return readMono<S32<true>>(s, o, c, g, sh);
}
const void* B::readS32BESplit(const void* s, float* l, float* r, int64_t c, float gl, float gr, int32_t sh) noexcept {
  return readSplit<S32<true>>(s, l, r, c, gl, gr, sh);
}

// These macros leave the template's shift at its default of 0, which is why the 32-bit integer
// writes are defined separately below.
#define VARNIX_DEFINE_MONO(Name, F)                                                                    \
  float B::write##Name##Mono(float* i, void* o, int64_t c, float g, float s, float p, bool cl) noexcept {     \
    return writeMono<F>(i, o, c, g, s, p, cl);                                                         \
  }
#define VARNIX_DEFINE_PAIR(Name, F)                                                                           \
  float B::write##Name##Pair(float* il, float* ir, void* ol, void* orr, int64_t c, Ramp2 r, float p, bool cl) noexcept { \
    return writePair<F>(il, ir, ol, orr, c, r, p, cl);                                                         \
  }
#define VARNIX_DEFINE_INTERLEAVED(Name, F)                                                                    \
  void B::write##Name##Interleaved(float* il, float* ir, void* o, int64_t c, Ramp2 r, float* pl, float* pr,   \
                                   bool cl) noexcept {                                                        \
    writeInterleaved<F>(il, ir, o, c, r, pl, pr, cl);                                                         \
  }
VARNIX_DEFINE_MONO(F32LE, F32<false>)
VARNIX_DEFINE_MONO(F32BE, F32<true>)
VARNIX_DEFINE_MONO(S8, S8)
VARNIX_DEFINE_MONO(U8, U8)
VARNIX_DEFINE_MONO(S16LE, S16<false>)
VARNIX_DEFINE_MONO(S16BE, S16<true>)
VARNIX_DEFINE_MONO(S24LE, S24<false>)
VARNIX_DEFINE_MONO(S24BE, S24<true>)
VARNIX_DEFINE_PAIR(F32LE, F32<false>)
VARNIX_DEFINE_PAIR(F32BE, F32<true>)
VARNIX_DEFINE_PAIR(S8, S8)
VARNIX_DEFINE_PAIR(U8, U8)
VARNIX_DEFINE_PAIR(S16LE, S16<false>)
VARNIX_DEFINE_PAIR(S16BE, S16<true>)
VARNIX_DEFINE_PAIR(S24LE, S24<false>)
VARNIX_DEFINE_PAIR(S24BE, S24<true>)
VARNIX_DEFINE_INTERLEAVED(S8, S8)
VARNIX_DEFINE_INTERLEAVED(U8, U8)
VARNIX_DEFINE_INTERLEAVED(S16LE, S16<false>)
VARNIX_DEFINE_INTERLEAVED(S16BE, S16<true>)
VARNIX_DEFINE_INTERLEAVED(S24LE, S24<false>)
VARNIX_DEFINE_INTERLEAVED(S24BE, S24<true>)
VARNIX_DEFINE_INTERLEAVED(F32LE, F32<false>)
VARNIX_DEFINE_INTERLEAVED(F32BE, F32<true>)

float B::writeS32LEMono(float* i, void* o, int64_t c, float g, float s, float p, bool cl, int32_t sh) noexcept {
  // The shift reaches encode unchanged, so data written with one shift must be read back with the
  // same one.
  return writeMono<S32<false>>(i, o, c, g, s, p, cl, sh);
}
float B::writeS32BEMono(float* i, void* o, int64_t c, float g, float s, float p, bool cl, int32_t sh) noexcept {
  return writeMono<S32<true>>(i, o, c, g, s, p, cl, sh);
}
float B::writeS32LEPair(float* il, float* ir, void* ol, void* orr, int64_t c, Ramp2 r, float p, bool cl, int32_t sh) noexcept {
  return writePair<S32<false>>(il, ir, ol, orr, c, r, p, cl, sh);
}
float B::writeS32BEPair(float* il, float* ir, void* ol, void* orr, int64_t c, Ramp2 r, float p, bool cl, int32_t sh) noexcept {
  return writePair<S32<true>>(il, ir, ol, orr, c, r, p, cl, sh);
}
float B::writeF32LESum(float* il, float* ir, void* o, int64_t c, Ramp2 r, float p, bool cl) noexcept {
  return writeSum<F32<false>>(il, ir, o, c, r, p, cl);
}
float B::writeF32BESum(float* il, float* ir, void* o, int64_t c, Ramp2 r, float p, bool cl) noexcept {
  return writeSum<F32<true>>(il, ir, o, c, r, p, cl);
}
// Runs the same template with the same arguments as writeF32LEMono, so a change to writeMono
// affects both.
float B::writeF32LEMonoLate(float* i, void* o, int64_t c, float g, float s, float p, bool cl) noexcept {
  return writeMono<F32<false>>(i, o, c, g, s, p, cl);
}
float B::writeF32BEMonoLate(float* i, void* o, int64_t c, float g, float s, float p, bool cl) noexcept {
  return writeMono<F32<true>>(i, o, c, g, s, p, cl);
}
