// IntFloatConverter: block conversions between stored sample formats and the
// engine's float samples, and the built-in implementation.
#pragma once

#include <cstdint>

#include "support/VstPlugObject.h"

// Every routine handles `count` frames, four per loop step plus a remainder.
// Read routines return the source advanced past what they read. Write
// routines ramp their gain linearly from (end gain - count x step) so that the
// last frame uses the end gain exactly; they return the peak (input units).
// Routines are pure and noexcept: callable from the streaming and audio threads at once.
class IntFloatConverter {
 public:
  // Must stay virtual: deleting through the interface then runs the derived destructor and picks
  // the derived class's operator delete, which matches the allocator the object came from.
  virtual ~IntFloatConverter() = default;
  virtual int32_t descriptionTextId() const = 0;
  virtual int32_t secondQuery() const = 0;

  using ReadMono = const void* (IntFloatConverter::*)(const void*, float*, int64_t, float) noexcept;
  // In the built-in converter a stored byte is divided by 128 and multiplied by the gain, so at
  // gain 1 the output runs from -1 to 127/128.
  virtual const void* readS8Mono(const void* src, float* out, int64_t count, float gain) noexcept = 0;
  // The source holds left and right bytes in turn, so the returned pointer lies 2 x count bytes
  // on. Each side has its own constant gain; reads do not ramp.
  virtual const void* readS8Split(const void* src, float* left, float* right, int64_t count, float gainL, float gainR) noexcept = 0;
  // Bytes are centred on 128: at gain 1, 0 reads as -1, 128 as 0 and 255 as 0.9921875.
  virtual const void* readU8Mono(const void* src, float* out, int64_t count, float gain) noexcept = 0;
  virtual const void* readU8Split(const void* src, float* left, float* right, int64_t count, float gainL, float gainR) noexcept = 0;
  // Low byte first: 00 40 is 16384, which divided by 32768 gives 0.5. The source advances 2 bytes
  // per frame.
  virtual const void* readS16LEMono(const void* src, float* out, int64_t count, float gain) noexcept = 0;
  virtual const void* readS16LESplit(const void* src, float* left, float* right, int64_t count, float gainL, float gainR) noexcept = 0;
  // The same scaling with the high byte first, so 40 00 gives 0.5.
  virtual const void* readS16BEMono(const void* src, float* out, int64_t count, float gain) noexcept = 0;
  virtual const void* readS16BESplit(const void* src, float* left, float* right, int64_t count, float gainL, float gainR) noexcept = 0;
  // Samples are packed in 3 bytes with no padding, so the source advances 3 x count bytes and
  // needs no alignment in the built-in converter.
  virtual const void* readS24LEMono(const void* src, float* out, int64_t count, float gain) noexcept = 0;
  // A frame takes 6 bytes, three for left and then three for right.
  virtual const void* readS24LESplit(const void* src, float* left, float* right, int64_t count, float gainL, float gainR) noexcept = 0;
  virtual const void* readS24BEMono(const void* src, float* out, int64_t count, float gain) noexcept = 0;
  virtual const void* readS24BESplit(const void* src, float* left, float* right, int64_t count, float gainL, float gainR) noexcept = 0;
  // The shift is applied to the left before scaling, for samples that do not fill the word: 24
  // bits held in the low part need shift 8, full 32-bit samples need 0. A wrong shift changes the
  // level, since the scale stays 2^31.
  virtual const void* readS32LEMono(const void* src, float* out, int64_t count, float gain, int32_t shift) noexcept = 0;
  // One shift serves both channels, while the gains stay separate.
  virtual const void* readS32LESplit(const void* src, float* left, float* right, int64_t count, float gainL, float gainR, int32_t shift) noexcept = 0;
  virtual const void* readS32BEMono(const void* src, float* out, int64_t count, float gain, int32_t shift) noexcept = 0;
  virtual const void* readS32BESplit(const void* src, float* left, float* right, int64_t count, float gainL, float gainR, int32_t shift) noexcept = 0;
  // At gain 1 the built-in converter copies the block unchanged, so values beyond 1 and the exact
  // bit patterns are kept.
  virtual const void* readF32LEMono(const void* src, float* out, int64_t count, float gain) noexcept = 0;
  virtual const void* readF32LESplit(const void* src, float* left, float* right, int64_t count, float gainL, float gainR) noexcept = 0;
  // The bytes are reordered before the gain is applied, so this layout is converted even at gain
  // 1.
  virtual const void* readF32BEMono(const void* src, float* out, int64_t count, float gain) noexcept = 0;
  virtual const void* readF32BESplit(const void* src, float* left, float* right, int64_t count, float gainL, float gainR) noexcept = 0;

  // Gains of a two-input write: end gain and step per input.
  struct Ramp2 {
    // The step is the gain change per frame. To go from 0.5 to 1 in 4 frames, pass gain 1 and step
    // 0.125: the frames get 0.625, 0.75, 0.875 and 1. A step of 0 holds the gain constant.
    float gainL, stepL, gainR, stepR;
  };
  // Peak is the maximum so far and comes back raised if this block is louder, so one meter value
  // can be threaded through successive calls. With clear set, the input is zeroed once it has been
  // used, which is why it is not const.
  virtual float writeF32LEMono(float* in, void* out, int64_t count, float gain, float step, float peak, bool clear) noexcept = 0;
  virtual float writeF32BEMono(float* in, void* out, int64_t count, float gain, float step, float peak, bool clear) noexcept = 0;
  // The channels go to separate outputs but share one peak, the larger of the two.
  virtual float writeF32LEPair(float* inL, float* inR, void* outL, void* outR, int64_t count, Ramp2 ramp, float peak, bool clear) noexcept = 0;
  virtual float writeF32BEPair(float* inL, float* inR, void* outL, void* outR, int64_t count, Ramp2 ramp, float peak, bool clear) noexcept = 0;
  // Stored values are limited to -128 and 127 and lose their fraction, but the peak is taken
  // before that: an input of 1 at gain 1 stores 127 and reports 1.
  virtual float writeS8Mono(float* in, void* out, int64_t count, float gain, float step, float peak, bool clear) noexcept = 0;
  virtual float writeS8Pair(float* inL, float* inR, void* outL, void* outR, int64_t count, Ramp2 ramp, float peak, bool clear) noexcept = 0;
  // The output is centred on 128 at gain 1: -1 stores 0, silence stores 128 and 1 stores 255. The
  // peak leaves the offset out, so silence reports 0.
  virtual float writeU8Mono(float* in, void* out, int64_t count, float gain, float step, float peak, bool clear) noexcept = 0;
  virtual float writeU8Pair(float* inL, float* inR, void* outL, void* outR, int64_t count, Ramp2 ramp, float peak, bool clear) noexcept = 0;
  // The built-in converter rounds to the nearest step and limits the result: 0.5 stores 16384,
  // while 1 stores 32767.
  virtual float writeS16LEMono(float* in, void* out, int64_t count, float gain, float step, float peak, bool clear) noexcept = 0;
  virtual float writeS16BEMono(float* in, void* out, int64_t count, float gain, float step, float peak, bool clear) noexcept = 0;
  virtual float writeS16LEPair(float* inL, float* inR, void* outL, void* outR, int64_t count, Ramp2 ramp, float peak, bool clear) noexcept = 0;
  virtual float writeS16BEPair(float* inL, float* inR, void* outL, void* outR, int64_t count, Ramp2 ramp, float peak, bool clear) noexcept = 0;
  // Writes exactly 3 bytes per frame, so the output needs 3 x count bytes; an input of 1 at gain 1
  // stores 0x7FFFFF.
  virtual float writeS24LEMono(float* in, void* out, int64_t count, float gain, float step, float peak, bool clear) noexcept = 0;
  virtual float writeS24BEMono(float* in, void* out, int64_t count, float gain, float step, float peak, bool clear) noexcept = 0;
  virtual float writeS24LEPair(float* inL, float* inR, void* outL, void* outR, int64_t count, Ramp2 ramp, float peak, bool clear) noexcept = 0;
  virtual float writeS24BEPair(float* inL, float* inR, void* outL, void* outR, int64_t count, Ramp2 ramp, float peak, bool clear) noexcept = 0;
  // The shift moves the scaled value to the right, the reverse of the matching read: with shift 8,
  // 0.5 is stored as 0x00400000. The low bits it drops are lost.
  virtual float writeS32LEMono(float* in, void* out, int64_t count, float gain, float step, float peak, bool clear, int32_t shift) noexcept = 0;
  virtual float writeS32BEMono(float* in, void* out, int64_t count, float gain, float step, float peak, bool clear, int32_t shift) noexcept = 0;
  // Both outputs use the same shift, and the single returned peak covers both channels.
  virtual float writeS32LEPair(float* inL, float* inR, void* outL, void* outR, int64_t count, Ramp2 ramp, float peak, bool clear, int32_t shift) noexcept = 0;
  virtual float writeS32BEPair(float* inL, float* inR, void* outL, void* outR, int64_t count, Ramp2 ramp, float peak, bool clear, int32_t shift) noexcept = 0;
  // Interleaved: left then right per frame; each channel's peak through its pointer (null: none).
  virtual void writeS8Interleaved(float* inL, float* inR, void* out, int64_t count, Ramp2 ramp, float* peakL, float* peakR, bool clear) noexcept = 0;
  // The peak pointers are read as well as written, so each must hold the running peak, or 0,
  // before the call.
  virtual void writeU8Interleaved(float* inL, float* inR, void* out, int64_t count, Ramp2 ramp, float* peakL, float* peakR, bool clear) noexcept = 0;
  virtual void writeS16LEInterleaved(float* inL, float* inR, void* out, int64_t count, Ramp2 ramp, float* peakL, float* peakR, bool clear) noexcept = 0;
  virtual void writeS16BEInterleaved(float* inL, float* inR, void* out, int64_t count, Ramp2 ramp, float* peakL, float* peakR, bool clear) noexcept = 0;
  virtual void writeS24LEInterleaved(float* inL, float* inR, void* out, int64_t count, Ramp2 ramp, float* peakL, float* peakR, bool clear) noexcept = 0;
  virtual void writeS24BEInterleaved(float* inL, float* inR, void* out, int64_t count, Ramp2 ramp, float* peakL, float* peakR, bool clear) noexcept = 0;
  // Each frame takes 8 bytes in the output. In the built-in converter the inputs are cleared after
  // the whole block, so with clear set the output must not overlap them.
  virtual void writeF32LEInterleaved(float* inL, float* inR, void* out, int64_t count, Ramp2 ramp, float* peakL, float* peakR, bool clear) noexcept = 0;
  virtual void writeF32BEInterleaved(float* inL, float* inR, void* out, int64_t count, Ramp2 ramp, float* peakL, float* peakR, bool clear) noexcept = 0;
  // Summed: g1 x left + g2 x right into one mono output.
  virtual float writeF32LESum(float* inL, float* inR, void* out, int64_t count, Ramp2 ramp, float peak, bool clear) noexcept = 0;
  // The peak belongs to the sum, not to either input: 0.75 on both sides at gain 1 stores 1.5
  // without a limit and reports 1.5.
  virtual float writeF32BESum(float* inL, float* inR, void* out, int64_t count, Ramp2 ramp, float peak, bool clear) noexcept = 0;
  // Takes the same arguments as writeF32LEMono, and the built-in converter gives the same result
  // for both.
  virtual float writeF32LEMonoLate(float* in, void* out, int64_t count, float gain, float step, float peak, bool clear) noexcept = 0;
  virtual float writeF32BEMonoLate(float* in, void* out, int64_t count, float gain, float step, float peak, bool clear) noexcept = 0;
};

// Made with the counting allocator; deleted through the interface.
class BuiltinIntFloatConverter final : public IntFloatConverter {
 public:
  // Being noexcept, it may report failure by returning null; the new expression then skips
  // construction and gives null, so the caller has to test the pointer.
  static void* operator new(size_t size) noexcept { return VstPlugObject::operator new(size); }
  // Reached through the virtual destructor, so it must stay paired with the operator new above.
  static void operator delete(void* p) noexcept { VstPlugObject::operator delete(p); }

  int32_t descriptionTextId() const override { return 0; }
  int32_t secondQuery() const override { return 0; }
// Declares the two reads of one layout. The 32-bit integer reads take a shift as well and are
// declared by hand below.
#define VARNIX_READS(F)                                                                                     \
  const void* read##F##Mono(const void* src, float* out, int64_t count, float gain) noexcept override;               \
  const void* read##F##Split(const void* src, float* left, float* right, int64_t count, float gainL, float gainR) noexcept override;
  // Each name listed here needs its definition in the source file, where the same name is mapped
  // to a format struct; override makes a signature that differs from the interface fail to
  // compile.
  VARNIX_READS(S8)
  VARNIX_READS(U8)
  VARNIX_READS(S16LE)
  VARNIX_READS(S16BE)
  VARNIX_READS(S24LE)
  VARNIX_READS(S24BE)
  VARNIX_READS(F32LE)
  VARNIX_READS(F32BE)
#undef VARNIX_READS
  const void* readS32LEMono(const void* src, float* out, int64_t count, float gain, int32_t shift) noexcept override;
  const void* readS32LESplit(const void* src, float* left, float* right, int64_t count, float gainL, float gainR, int32_t shift) noexcept override;
  const void* readS32BEMono(const void* src, float* out, int64_t count, float gain, int32_t shift) noexcept override;
  const void* readS32BESplit(const void* src, float* left, float* right, int64_t count, float gainL, float gainR, int32_t shift) noexcept override;

// The parameter lists repeat the interface's exactly, so a change there has to be made here and in
// the defining macros too.
#define VARNIX_MONO(F) float write##F##Mono(float* in, void* out, int64_t count, float gain, float step, float peak, bool clear) noexcept override;
#define VARNIX_PAIR(F) float write##F##Pair(float* inL, float* inR, void* outL, void* outR, int64_t count, Ramp2 ramp, float peak, bool clear) noexcept override;
#define VARNIX_INTERLEAVED(F) void write##F##Interleaved(float* inL, float* inR, void* out, int64_t count, Ramp2 ramp, float* peakL, float* peakR, bool clear) noexcept override;
  // The two-output and interleaved lists cover the same eight layouts as the mono list; the 32-bit
  // integer writes have no interleaved form.
  VARNIX_MONO(F32LE) VARNIX_MONO(F32BE) VARNIX_MONO(S8) VARNIX_MONO(U8) VARNIX_MONO(S16LE) VARNIX_MONO(S16BE)
  VARNIX_MONO(S24LE) VARNIX_MONO(S24BE)
  VARNIX_PAIR(F32LE) VARNIX_PAIR(F32BE) VARNIX_PAIR(S8) VARNIX_PAIR(U8) VARNIX_PAIR(S16LE) VARNIX_PAIR(S16BE)
  VARNIX_PAIR(S24LE) VARNIX_PAIR(S24BE)
  VARNIX_INTERLEAVED(S8) VARNIX_INTERLEAVED(U8) VARNIX_INTERLEAVED(S16LE) VARNIX_INTERLEAVED(S16BE)
  VARNIX_INTERLEAVED(S24LE) VARNIX_INTERLEAVED(S24BE) VARNIX_INTERLEAVED(F32LE) VARNIX_INTERLEAVED(F32BE)
#undef VARNIX_MONO
#undef VARNIX_PAIR
#undef VARNIX_INTERLEAVED
  float writeS32LEMono(float* in, void* out, int64_t count, float gain, float step, float peak, bool clear, int32_t shift) noexcept override;
  float writeS32BEMono(float* in, void* out, int64_t count, float gain, float step, float peak, bool clear, int32_t shift) noexcept override;
  float writeS32LEPair(float* inL, float* inR, void* outL, void* outR, int64_t count, Ramp2 ramp, float peak, bool clear, int32_t shift) noexcept override;
  float writeS32BEPair(float* inL, float* inR, void* outL, void* outR, int64_t count, Ramp2 ramp, float peak, bool clear, int32_t shift) noexcept override;
  // The sum exists for the two float layouts only, because its shared template does no scaling of
  // the peak.
  float writeF32LESum(float* inL, float* inR, void* out, int64_t count, Ramp2 ramp, float peak, bool clear) noexcept override;
  float writeF32BESum(float* inL, float* inR, void* out, int64_t count, Ramp2 ramp, float peak, bool clear) noexcept override;
  float writeF32LEMonoLate(float* in, void* out, int64_t count, float gain, float step, float peak, bool clear) noexcept override;
  float writeF32BEMonoLate(float* in, void* out, int64_t count, float gain, float step, float peak, bool clear) noexcept override;
};
