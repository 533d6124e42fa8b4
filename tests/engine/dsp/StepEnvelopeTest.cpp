// Step envelopes and their generator: step lengths, glide, block continuity and the binary record.
#include <gtest/gtest.h>

#include <vector>

#include "engine/dsp/StepEnvelope.h"
#include "platform/system/AudioBlockScope.h"
#include "support/VstMemoryStream.h"

// Checks the step envelope model and the generator that renders it into frames. The model holds
// levels, flags, denominator and frequency; the generator derives step length, cycle length and
// glide from it together with sample rate and tempo, then fills buffers block by block. After
// changing a model already in use, the tests hand it over again with setModel before reading the
// new lengths. The binary record is tested by a round trip and by records written field by field.
TEST(StepEnvelope, DefaultsAndSetters) {
  StepEnvelope e;
  EXPECT_EQ(e.getStepCount(), 16);
  EXPECT_EQ(e.getFlags(), 3u);
  EXPECT_EQ(e.getDenominator(), 1);
  ASSERT_NE(e.getLevel(15), nullptr);
  EXPECT_EQ(*e.getLevel(15), 0.5);
  EXPECT_EQ(e.getLevel(16), nullptr);
  EXPECT_EQ(e.getLevel(-1), nullptr);
  e.setStepCount(40);
  EXPECT_EQ(e.getStepCount(), 32);
  e.setStepCount(1);
  EXPECT_EQ(e.getStepCount(), 2);
  e.setDenominator(0);
  EXPECT_EQ(e.getDenominator(), 1);
  e.setTriplet(true);
  EXPECT_EQ(e.getFlags(), 7u);
  e.setTriplet(false);
  EXPECT_EQ(e.getFlags(), 3u);
  e.setFrequency(1.0);
  EXPECT_DOUBLE_EQ(e.rateHz(), 30.0);
}

// At 120 BPM a beat is 22050 frames, so a sixteenth is 5512.5. The step length is truncated to
// 5512, while the cycle keeps the fraction: 16 * 5512.5 = 88200. Triplets take two thirds, 3675.
TEST(StepEnvelopeGenerator, SyncedStepLengths) {
  StepEnvelope e;
  e.setDenominator(16);
  StepEnvelopeGenerator g(&e, 44100.0, 120.0);
  EXPECT_EQ(g.getStepLength(), 5512);
  EXPECT_DOUBLE_EQ(g.getCycleLength(), 88200.0);
  e.setTriplet(true);
  g.setModel(&e);
  EXPECT_EQ(g.getStepLength(), 3675);
  // Tempo and rate changes recompute; sync off gives the free rate.
  e.setTriplet(false);
  g.setModel(&e);
  g.setTempo(60.0);
  EXPECT_EQ(g.getStepLength(), 11025);
  e.setSync(false);
  g.setModel(&e);
  // Frequency 0 means a pass of 100 seconds and frequency 1 means 30 passes per second: 44100 / 30
  // = 1470 frames.
  EXPECT_DOUBLE_EQ(g.getCycleLength(), 44100.0 * 100.0);
  e.setFrequency(1.0);
  g.setModel(&e);
  EXPECT_DOUBLE_EQ(g.getCycleLength(), 1470.0);
}

TEST(StepEnvelopeGenerator, StepLengthNeverReachesZero) {
  StepEnvelope e(32, StepEnvelope::kFlagSync);
  // Four beats are 88200 frames; divided by two billion, the step would truncate to 0 without the
  // lower limit of 1.
  e.setDenominator(2000000000);
  StepEnvelopeGenerator g(&e, 44100.0, 120.0);
  EXPECT_GE(g.getStepLength(), 1);
  std::vector<float> out(1000);
  g.process(out.data(), 1000);
  StepEnvelope free(16, 0);
  free.setFrequency(-1.0);
  g.setModel(&free);
  EXPECT_GE(g.getStepLength(), 1);
  g.process(out.data(), 1000);
  g.setTempo(1e300);
  g.process(out.data(), 1000);
  g.setSampleRate(0.0);
  g.process(out.data(), 1000);
  EXPECT_GE(g.getStepLength(), 1);
}

TEST(StepEnvelopeGenerator, GlidesAtMostFiveMillisecondsPerFullRange) {
  StepEnvelope e(2, StepEnvelope::kFlagAbsolute);
  *e.getLevel(0) = 0.0;
  *e.getLevel(1) = 1.0;
  e.setFrequency(0.0);  // 100 s per pass: 50 s per step
  StepEnvelopeGenerator g(&e, 44100.0, 120.0);
  EXPECT_FLOAT_EQ(g.getGlideStep(), 1.0f / 220.5f);
  std::vector<float> out(g.getStepLength() + 400);
  g.process(out.data(), static_cast<int32_t>(out.size()));
  EXPECT_EQ(out[0], 0.0f);
  const int start = g.getStepLength();
  // 5 ms are 220.5 frames. After 220 glide steps the value is 220 / 220.5, just below 1, and the
  // next step is limited to the target.
  EXPECT_LT(out[start + 219], 1.0f);
  EXPECT_EQ(out[start + 220], 1.0f);  // the 221st frame of the step lands on the target
  EXPECT_EQ(out[start + 399], 1.0f);
}

TEST(StepEnvelopeGenerator, BipolarOutputAndContinuityAcrossBlocks) {
  StepEnvelope e(4, StepEnvelope::kFlagSync);
  *e.getLevel(0) = 0.5;
  *e.getLevel(1) = 1.0;
  *e.getLevel(2) = 0.0;
  *e.getLevel(3) = 0.75;
  e.setDenominator(64);
  StepEnvelopeGenerator whole(&e, 44100.0, 120.0);
  StepEnvelopeGenerator pieces(&e, 44100.0, 120.0);
  const int step = whole.getStepLength();  // 1378 frames
  const int total = step * 9 + 17;
  std::vector<float> a(total), b(total);
  {
    plat::sys::AudioBlockScope audio;
    whole.process(a.data(), total);
    for (int done = 0; done < total;) {
      // 97 does not divide the step length of 1378, so block edges fall at changing places within
      // steps and glides.
      const int n = std::min(97, total - done);
      pieces.process(b.data() + done, n);
      done += n;
    }
  }
  for (int i = 0; i < total; ++i) ASSERT_EQ(a[i], b[i]) << i;
  EXPECT_EQ(a[0], 0.0f);
  // Without the absolute flag a level maps to 2 * level - 1, so 0.75 gives 0.5. The last frame of
  // a step is read because the glide is over by then.
  EXPECT_EQ(a[step - 1], 0.0f);
  EXPECT_EQ(a[2 * step - 1], 1.0f);
  EXPECT_EQ(a[3 * step - 1], -1.0f);
  EXPECT_EQ(a[4 * step - 1], 0.5f);
  EXPECT_EQ(a[5 * step - 1], 0.0f);  // the second pass
  EXPECT_LE(whole.getPosition(), static_cast<int>(whole.getCycleLength()));
}

TEST(StepEnvelope, BinaryRecordRoundTripsAndRefusesBadCounts) {
  StepEnvelope e(5, StepEnvelope::kFlagAbsolute | StepEnvelope::kFlagTriplet);
  for (int i = 0; i < 5; ++i) *e.getLevel(i) = i * 0.2;
  e.setDenominator(8);
  e.setFrequency(0.25);
  VstMemoryStream stream;
  ASSERT_TRUE(e.writeBinary(stream));
  // Three int32 fields, a double, the step count, five levels as doubles and a closing int32 make
  // 68 bytes.
  EXPECT_EQ(stream.size(), 4 + 4 + 4 + 8 + 4 + 5 * 8 + 4);
  stream.rewind();
  StepEnvelope r;
  ASSERT_TRUE(r.readBinary(stream));
  EXPECT_EQ(r.getStepCount(), 5);
  EXPECT_EQ(r.getFlags(), e.getFlags());
  EXPECT_EQ(r.getDenominator(), 8);
  EXPECT_EQ(r.getFrequency(), 0.25);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(*r.getLevel(i), i * 0.2);

  VstMemoryStream tooMany;
  tooMany.writeInt32(1);
  tooMany.writeInt32(3);
  tooMany.writeInt32(1);
  tooMany.writeDouble(0.0);
  tooMany.writeInt32(33);
  for (int i = 0; i < 33; ++i) tooMany.writeDouble(0.1);
  tooMany.writeInt32(-1);
  tooMany.rewind();
  StepEnvelope t;
  EXPECT_FALSE(t.readBinary(tooMany));
  // The refused record leaves the default step count in place.
  EXPECT_EQ(t.getStepCount(), 16);

  VstMemoryStream truncated;
  truncated.writeInt32(1);
  truncated.writeInt32(3);
  truncated.rewind();
  EXPECT_FALSE(t.readBinary(truncated));
}

// setStepCount never goes below 2, so a single step has to come from a binary record. The buffer
// is prefilled with 5 to prove that process writes the zeros, whatever the stored level.
TEST(StepEnvelopeGenerator, OneStepGivesZeros) {
  VstMemoryStream stream;
  stream.writeInt32(1);
  stream.writeInt32(1);
  stream.writeInt32(1);
  stream.writeDouble(0.0);
  stream.writeInt32(1);
  stream.writeDouble(0.9);
  stream.writeInt32(-1);
  stream.rewind();
  StepEnvelope one;
  ASSERT_TRUE(one.readBinary(stream));
  StepEnvelopeGenerator g(&one, 44100.0, 120.0);
  std::vector<float> out(64, 5.0f);
  g.process(out.data(), 64);
  for (float v : out) ASSERT_EQ(v, 0.0f);
}
