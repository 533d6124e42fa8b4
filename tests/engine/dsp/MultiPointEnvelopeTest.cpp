// Multi-point envelopes and their generator: editing, shapes, segment timing, loops, release and scales.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "engine/dsp/MultiPointEnvelope.h"
#include "platform/system/AudioBlockScope.h"
#include "support/VstMemoryStream.h"

namespace {
// One duration unit is 10 seconds, 441000 frames at this rate; 0.01 units are therefore 4410
// frames, the length used in many tests below.
constexpr double kEnvelopeRate = 44100.0;

// Runs the generator in blocks and keeps every value.
std::vector<float> run(MultiPointEnvelopeGenerator& g, int frames, int block = 64) {
  std::vector<float> out(frames);
  plat::sys::AudioBlockScope audio;
  for (int done = 0; done < frames; done += block) {
    // The last block is cut to the frames left, so the output holds exactly the requested number.
    const int n = frames - done < block ? frames - done : block;
    g.process(out.data() + done, n);
  }
  return out;
}

// Frames until the generator goes idle, processing one frame at a time.
int framesUntilIdle(MultiPointEnvelopeGenerator& g, int limit) {
  float v;
  plat::sys::AudioBlockScope audio;
  for (int i = 0; i < limit; ++i) {
    g.process(&v, 1);
    // The count includes the call in which the generator went idle; -1 means that the limit came
    // first.
    if (g.isIdle()) return i + 1;
  }
  return -1;
}

// Each triple is duration, level and curve. The point count is settled first, then the fields are
// filled in, and a single update follows when all of them hold their final values.
MultiPointEnvelope makeEnvelope(std::initializer_list<std::array<double, 3>> points, int sustain) {
  // A new envelope already has four points, so it is cut to one and grown again to the wanted
  // count.
  MultiPointEnvelope e;
  while (e.getCount() > 1) e.removePoint(0);
  while (e.getCount() < static_cast<int>(points.size())) e.insertPoint(-1);
  // Fields are set directly: setPoint's update would raise the durations of
  // intermediate last segments on the way.
  e.setLastLevelZero(false);
  int i = 0;
  for (const auto& p : points) {
    e.setDuration(i, p[0]);
    e.setLevel(i, p[1]);
    e.setCurve(i, p[2]);
    ++i;
  }
  // The sustain index is set after the points exist, because it refers to one of them.
  e.setSustainPoint(sustain);
  e.update();
  return e;
}
}  // namespace

TEST(MultiPointEnvelope, DefaultShape) {
  MultiPointEnvelope e;
  ASSERT_EQ(e.getCount(), 4);
  EXPECT_EQ(e.getSustainIndex(), 2);
  EXPECT_EQ(e.getLoopStart(), 1);
  EXPECT_EQ(e.getLoopEnd(), 2);
  EXPECT_EQ(e.getFlags(), 0u);
  // Columns are duration, level, delta and curve. Delta is the step to the next point's level: 1 -
  // 0 = 1, 1 - 1 = 0, 0 - 1 = -1, and 0 for the last point.
  const double expected[4][4] = {{0, 0, 1, -0.5}, {0.25, 1, 0, -0.5}, {0.0005, 1, -1, 0}, {0, 0, 0, 0.5}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(e.getPoint(i).duration, expected[i][0]) << i;
    EXPECT_EQ(e.getPoint(i).level, expected[i][1]) << i;
    EXPECT_EQ(e.getPoint(i).delta, expected[i][2]) << i;
    EXPECT_EQ(e.getPoint(i).curve, expected[i][3]) << i;
  }
  EXPECT_DOUBLE_EQ(e.totalDuration(), 0.2505);
  // An index out of range yields point 0 itself, not a copy or an error.
  EXPECT_EQ(&e.getPoint(99), &e.getPoint(0));
  EXPECT_EQ(e.queryConstant(), 160);
}

TEST(MultiPointEnvelope, InsertAndRemoveKeepSustainAndLoop) {
  MultiPointEnvelope e;
  EXPECT_EQ(e.insertPoint(1), 1);  // before the sustain point: it moves up, and loopEnd with it
  EXPECT_EQ(e.getCount(), 5);
  EXPECT_EQ(e.getSustainIndex(), 3);
  EXPECT_EQ(e.getLoopEnd(), 3);
  // The loop start equals the insert position and stays at 1, so the new point becomes the first
  // one in the loop.
  EXPECT_EQ(e.getLoopStart(), 1);
  // The result is the index actually used: with five points, 99 becomes 5, behind the sustain
  // point, which therefore keeps its index.
  EXPECT_EQ(e.insertPoint(99), 5);  // append
  EXPECT_EQ(e.getSustainIndex(), 3);
  e.removePoint(1);
  EXPECT_EQ(e.getSustainIndex(), 2);
  EXPECT_EQ(e.getLoopEnd(), 2);
  const int before = e.getCount();
  e.removePoint(before - 1);  // the last point stays
  e.removePoint(-1);
  EXPECT_EQ(e.getCount(), before);
  while (e.getCount() < MultiPointEnvelope::kMaxPoints) e.insertPoint(-1);
  // A full envelope refuses the insert and returns 0, so the unchanged count is what shows the
  // refusal.
  EXPECT_EQ(e.insertPoint(3), 0);
  EXPECT_EQ(e.getCount(), MultiPointEnvelope::kMaxPoints);
  MultiPointEnvelope single;
  while (single.getCount() > 1) single.removePoint(0);
  // With one point left, index 0 is also the last point, which cannot be removed; an envelope is
  // not emptied this way.
  single.removePoint(0);
  EXPECT_EQ(single.getCount(), 1);
}

TEST(MultiPointEnvelope, LoopSettersAndFlags) {
  MultiPointEnvelope e;
  // The setters return the limited value: 0 is raised to 1, and 7 is lowered to 2, the default
  // sustain index and loop end.
  EXPECT_EQ(e.setLoopStart(0), 1);
  EXPECT_EQ(e.setLoopStart(7), 2);
  // The end is limited to 1 although the start was just set to 2, so its lower limit is not the
  // loop start.
  EXPECT_EQ(e.setLoopEnd(-3), 1);
  // Switching triplet on sets bits 1 and 2 together; switching it off clears bit 2 and leaves bit
  // 1 set.
  e.setTriplet(true);
  EXPECT_EQ(e.getFlags(), 3u);
  e.setTriplet(false);
  EXPECT_EQ(e.getFlags(), 1u);
  e.setLoop(true);
  EXPECT_TRUE(e.isLoop());
}

TEST(MultiPointEnvelope, CurveShapes) {
  // The positive table holds (i / 4096)^5, so entry 2048 is 0.5^5 = 1/32. The negative one is its
  // mirror, shifted by one entry: 1 - (1 - (i + 1) / 4096)^5, which makes entry 4095 exactly the
  // end value 1.
  const CurveShapeTables& t = CurveShapeTables::get();
  EXPECT_EQ(t.positive[0], 0.0f);
  EXPECT_FLOAT_EQ(t.positive[2048], 1.0f / 32.0f);
  EXPECT_FLOAT_EQ(t.negative[4095], 1.0f);
  // Entry 2047 stands for the middle of the segment: 1 - 0.5^5 = 0.96875.
  EXPECT_FLOAT_EQ(t.negative[2047], static_cast<float>(1.0 - std::pow(2048.0 / 4096.0, 5)));
  MultiPointEnvelope e = makeEnvelope({{0.1, 0.0, 1.0}, {0.1, 1.0, 0.0}, {0.0, 0.0, 0.0}}, 1);
  // A position and a length in the same unit give the table index: L / 2 of L is entry 2048.
  const double L = 44100.0;
  EXPECT_DOUBLE_EQ(e.shapeAt(0, L / 2, L), t.positive[2048]);
  e.setCurve(0, -1.0);
  EXPECT_DOUBLE_EQ(e.shapeAt(0, L / 2, L), t.negative[2048]);
  e.setCurve(0, 0.5);
  // Curves between 0 and 1 blend the table with a straight line: 0.5 x 1/32 + 0.5 x 0.5 =
  // 0.265625. A curve of 0 is the line alone.
  EXPECT_DOUBLE_EQ(e.shapeAt(0, L / 2, L), 0.5 * t.positive[2048] + 0.5 * 0.5);
  e.setCurve(0, 0.0);
  EXPECT_DOUBLE_EQ(e.shapeAt(0, L / 4, L), 0.25);
}

TEST(MultiPointEnvelopeGenerator, DefaultEnvelopeRisesSustainsAndReleases) {
  MultiPointEnvelope e;
  MultiPointEnvelopeGenerator g(kEnvelopeRate);
  g.setEnvelope(e);
  g.start(0);
  EXPECT_EQ(g.getState(), MultiPointEnvelopeGenerator::Running);
  // Segment 0 takes no time: the level is 1 from the first frame, and after
  // 2.5 s the envelope sustains at 1.
  std::vector<float> out = run(g, 110250 + 10);
  EXPECT_EQ(out[0], 1.0f);
  EXPECT_EQ(out[110249], 1.0f);
  EXPECT_EQ(g.getState(), MultiPointEnvelopeGenerator::Sustaining);
  g.release(false);
  EXPECT_EQ(g.getState(), MultiPointEnvelopeGenerator::Releasing);
  // 0.0005 units = 5 ms = 220.5 frames.
  const int frames = framesUntilIdle(g, 10000);
  // The release ends between two frames, and the helper also counts the call that finds the
  // generator idle, hence the small range.
  EXPECT_GE(frames, 220);
  EXPECT_LE(frames, 222);
}

// The level is offered instead of a row only while sustaining, and it is what process fills.
TEST(MultiPointEnvelopeGenerator, HoldsItsLevelOnlyWhileSustaining) {
  MultiPointEnvelope e;
  MultiPointEnvelopeGenerator g(kEnvelopeRate);
  g.setEnvelope(e);
  // A value outside the levels of this envelope, so a level taken over by holdsLevel cannot be
  // confused with it.
  float level = -1.0f;
  EXPECT_FALSE(g.holdsLevel(level)) << "before its start";
  g.start(0);
  EXPECT_FALSE(g.holdsLevel(level)) << "running";
  run(g, 110250 + 10);
  ASSERT_EQ(g.getState(), MultiPointEnvelopeGenerator::Sustaining);
  ASSERT_TRUE(g.holdsLevel(level));
  const std::vector<float> row = run(g, 64);
  // The comparison is exact because a caller may use the single level in place of a processed row.
  for (float x : row) ASSERT_EQ(x, level);
  EXPECT_EQ(g.getState(), MultiPointEnvelopeGenerator::Sustaining);
  g.release(false);
  EXPECT_FALSE(g.holdsLevel(level)) << "releasing";
  framesUntilIdle(g, 10000);
  EXPECT_FALSE(g.holdsLevel(level)) << "idle";
}

TEST(MultiPointEnvelopeGenerator, SegmentTimesInFramesAndStartOffset) {
  // 0 -> 1 over 0.01 units (4410 frames), then down to 0.5 over 4410, sustain at 0.5.
  MultiPointEnvelope e = makeEnvelope({{0.01, 0.0, 0.0}, {0.01, 1.0, 0.0}, {0.02, 0.5, 0.0}, {0.0, 0.0, 0.0}}, 2);
  MultiPointEnvelopeGenerator g(kEnvelopeRate);
  g.setEnvelope(e);
  g.start(0);
  // Blocks of 100 do not divide 4410, so both segment ends fall inside a block and process must
  // change segments midway.
  std::vector<float> out = run(g, 9000, 100);
  EXPECT_EQ(out[0], 0.0f);
  EXPECT_NEAR(out[2205], 0.5, 1e-6);
  EXPECT_NEAR(out[4410], 1.0, 1e-6);
  // Halfway from 1 down to 0.5 is 0.75.
  EXPECT_NEAR(out[4410 + 2205], 0.75, 1e-6);
  // Two segments of 4410 frames lie before sustain point 2. The third, 0.02 units long, is left
  // for the release.
  EXPECT_EQ(out[8820], 0.5f);
  EXPECT_EQ(out[8999], 0.5f);
  EXPECT_EQ(g.getState(), MultiPointEnvelopeGenerator::Sustaining);

  // Starting 6615 frames in continues from there.
  MultiPointEnvelopeGenerator h(kEnvelopeRate);
  h.setEnvelope(e);
  // 6615 = 4410 + 2205: segment 0 is skipped whole and segment 1 is entered at its middle, at
  // 0.75.
  h.start(6615);
  EXPECT_EQ(h.getSegment(), 1);
  EXPECT_NEAR(h.currentValue, 0.75, 1e-9);
  float v[2];
  h.process(v, 2);
  EXPECT_NEAR(v[0], 0.75, 1e-6);
  // Past every segment before the sustain point it sustains at once.
  h.start(100000);
  EXPECT_EQ(h.getState(), MultiPointEnvelopeGenerator::Sustaining);
  EXPECT_EQ(h.currentValue, 0.5);
}

TEST(MultiPointEnvelopeGenerator, ReleaseFromTheCurrentValueAtAnyStage) {
  MultiPointEnvelope e = makeEnvelope({{0.01, 0.0, 0.0}, {0.01, 1.0, 0.0}, {0.01, 0.5, 0.0}, {0.0, 0.0, 0.0}}, 2);
  // Released while still rising: the release starts at the value reached.
  MultiPointEnvelopeGenerator g(kEnvelopeRate);
  g.setEnvelope(e);
  g.start(0);
  // Half of the 4410-frame rise; the last value is 2204 / 4410, just under 0.5.
  std::vector<float> out = run(g, 2205);
  const float reached = out.back();
  EXPECT_NEAR(reached, 0.5, 1e-3);
  g.release(false);
  float v[4410];
  // The release uses the sustain point's segment, 0.01 units or 4410 frames, so this buffer covers
  // it up to rounding.
  g.process(v, 4410);
  EXPECT_NEAR(v[0], reached, 1e-3);
  EXPECT_LT(v[4000], v[1000]);
  EXPECT_TRUE(g.isIdle() || v[4409] < 0.05f);
  // Called for its effect: it processes any frames the release still needs before the idle check
  // that follows.
  EXPECT_GE(framesUntilIdle(g, 1000), -1);
  EXPECT_TRUE(g.isIdle());

  // Not moved yet (position 0): the release starts from the sustain level.
  MultiPointEnvelopeGenerator h(kEnvelopeRate);
  h.setEnvelope(e);
  h.start(0);
  // The value at position 0 is still 0; releasing from there would be silent, so the sustain level
  // 0.5 serves as the start.
  h.release(false);
  h.process(v, 2);
  EXPECT_NEAR(v[0], 0.5, 1e-6);
  // A second slow release changes nothing; a fast one still cuts in.
  h.release(false);
  EXPECT_EQ(h.getState(), MultiPointEnvelopeGenerator::Releasing);
}

TEST(MultiPointEnvelopeGenerator, FastReleaseEndsWithinTenMilliseconds) {
  // The sustain segment lasts 1.0 units, 441000 frames, so a fast release that used its length
  // would miss the expected time by far.
  MultiPointEnvelope e = makeEnvelope({{0.0, 1.0, 0.0}, {0.5, 1.0, 0.0}, {1.0, 0.2, 0.0}, {0.0, 0.0, 0.0}}, 2);
  for (float scale : {1.0f, 0.5f}) {
    MultiPointEnvelopeGenerator g(kEnvelopeRate);
    g.setEnvelope(e);
    g.setReleaseScale(scale);
    g.start(0);
    run(g, 1000);
    g.release(true);
    // At scale 0.5 the expected count is 220.5 frames; applying the scale twice would give about
    // 110, well outside the tolerance.
    const int frames = framesUntilIdle(g, 100000);
    // 0.001 units = 441 frames whatever the sustain segment's length, times the release scale once.
    EXPECT_NEAR(frames, 441.0 * scale, 2.0) << scale;
  }
}

TEST(MultiPointEnvelopeGenerator, ScalesApply) {
  MultiPointEnvelopeGenerator g;
  // The two setters treat negative input differently: a release scale loses its sign, while an
  // attack scale is added to 1, so -0.25 becomes 0.75. A release scale as small as 1e-8 becomes
  // exactly 0.
  g.setReleaseScale(-0.5f);
  EXPECT_EQ(g.getReleaseScale(), 0.5f);
  g.setReleaseScale(1e-8f);
  EXPECT_EQ(g.getReleaseScale(), 0.0f);
  g.setAttackScale(-0.25f);
  EXPECT_EQ(g.getAttackScale(), 0.75f);

  // A release scale of 0: release and later segments take no time; idle and zeros in one call.
  MultiPointEnvelope e = makeEnvelope({{0.0, 1.0, 0.0}, {0.5, 1.0, 0.0}, {1.0, 0.2, 0.0}, {1.0, 0.1, 0.0}, {0.0, 0.0, 0.0}}, 1);
  MultiPointEnvelopeGenerator h(kEnvelopeRate);
  h.setEnvelope(e);
  h.setReleaseScale(1e-8f);
  h.start(0);
  run(h, 100);
  h.release(false);
  float v[64];
  // One call has to pass through all remaining segments, go idle and still fill the whole buffer,
  // so that no stale samples are left in it.
  h.process(v, 64);
  EXPECT_TRUE(h.isIdle());
  EXPECT_EQ(v[0], 0.0f);
  EXPECT_EQ(v[63], 0.0f);

  // Attack scale stretches segment 0 only.
  MultiPointEnvelope a = makeEnvelope({{0.01, 0.0, 0.0}, {0.01, 1.0, 0.0}, {0.0, 0.0, 0.0}}, 1);
  MultiPointEnvelopeGenerator k(kEnvelopeRate);
  k.setEnvelope(a);
  k.setAttackScale(2.0f);
  k.start(0);
  std::vector<float> out = run(k, 9000);
  // Segment 0 now takes 8820 frames, which puts its middle at frame 4410 and the sustain level at
  // frame 8820.
  EXPECT_NEAR(out[4410], 0.5, 1e-6);
  EXPECT_EQ(out[8820], 1.0f);
}

TEST(MultiPointEnvelopeGenerator, SustainAtIndexZero) {
  MultiPointEnvelope e = makeEnvelope({{0.01, 0.8, 0.0}, {0.0, 0.0, 0.0}}, 0);
  MultiPointEnvelopeGenerator g(kEnvelopeRate);
  g.setEnvelope(e);
  g.setAttackScale(2.0f);
  g.setReleaseScale(0.5f);
  g.start(0);
  // No segment lies before sustain point 0, so the generator sustains from the start and the
  // attack scale has no rise to stretch.
  EXPECT_EQ(g.getState(), MultiPointEnvelopeGenerator::Sustaining);
  float v[8];
  g.process(v, 8);
  EXPECT_EQ(v[7], 0.8f);
  g.release(false);
  // Release duration 0.5 x 0.01 units, scaled by the attack scale (segment 0): 4410 frames.
  const int frames = framesUntilIdle(g, 100000);
  EXPECT_NEAR(frames, 4410, 2);
}

TEST(MultiPointEnvelopeGenerator, SyncAtTempo60DoublesLengths) {
  MultiPointEnvelope e = makeEnvelope({{0.01, 0.0, 0.0}, {0.0, 1.0, 0.0}, {0.0, 0.0, 0.0}}, 1);
  e.setSync(true);
  // Lengths scale by 120 / tempo: tempo 60 turns 4410 frames into 8820. A tempo of zero or below
  // behaves like 120, which avoids a division by zero or a negative length.
  for (double tempo : {60.0, 120.0, 0.0, -5.0}) {
    MultiPointEnvelopeGenerator g(kEnvelopeRate);
    g.setEnvelope(e);
    g.tempo = tempo;
    g.start(0);
    std::vector<float> out = run(g, 10000, 1);
    // Finds the first frame at full level, which is the length of segment 0.
    int reached = 0;
    while (out[reached] < 1.0f) ++reached;
    const int expected = tempo == 60.0 ? 8820 : 4410;
    EXPECT_NEAR(reached, expected, 1) << tempo;
  }
}

TEST(MultiPointEnvelopeGenerator, LoopOrderUntilRelease) {
  // Sustain 3, loop 1..3: segments 0, 1, 2, then 1, 2, 1, 2, ...; each segment
  // rises from its own level so the value tells the segment.
  MultiPointEnvelope e = makeEnvelope(
      {{0.001, 0.0, 0.0}, {0.001, 0.2, 0.0}, {0.001, 0.4, 0.0}, {0.001, 0.6, 0.0}, {0.001, 0.8, 0.0}, {0.0, 0.0, 0.0}}, 3);
  e.setLoop(true);
  e.setLoopStart(1);
  // The loop end is exclusive: reaching point 3 jumps back to point 1, so segments 1 and 2 repeat.
  e.setLoopEnd(3);
  MultiPointEnvelopeGenerator g(kEnvelopeRate);
  g.setEnvelope(e);
  g.start(0);
  std::vector<int> order;
  float v;
  int last = -1;
  // Each segment lasts 0.001 units or 441 frames, which leaves time for eight of them.
  for (int i = 0; i < 441 * 8; ++i) {
    g.process(&v, 1);
    // A segment is noted when it differs from the previous one, so a long stay counts once.
    if (g.getSegment() != last) order.push_back(last = g.getSegment());
  }
  const std::vector<int> expected = {0, 1, 2, 1, 2, 1, 2, 1};
  ASSERT_GE(order.size(), expected.size());
  EXPECT_EQ(std::vector<int>(order.begin(), order.begin() + expected.size()), expected);
  // The loop takes the place of sustaining: the state stays Running until the release leads out of
  // it.
  EXPECT_EQ(g.getState(), MultiPointEnvelopeGenerator::Running);
  g.release(false);
  EXPECT_GT(framesUntilIdle(g, 100000), 0);
}

TEST(MultiPointEnvelopeGenerator, ZeroLengthLoopDoesNotHang) {
  // Segments 1 and 2 have no length, so a pass through the loop would consume no frames and
  // process could jump back forever. The generator sustains instead.
  MultiPointEnvelope e = makeEnvelope({{0.001, 0.0, 0.0}, {0.0, 0.3, 0.0}, {0.0, 0.6, 0.0}, {0.001, 0.6, 0.0}, {0.0, 0.0, 0.0}}, 3);
  e.setLoop(true);
  e.setLoopStart(1);
  e.setLoopEnd(3);
  MultiPointEnvelopeGenerator g(kEnvelopeRate);
  g.setEnvelope(e);
  g.start(0);
  std::vector<float> out = run(g, 2000);
  EXPECT_EQ(g.getState(), MultiPointEnvelopeGenerator::Sustaining);
}

TEST(MultiPointEnvelopeGenerator, CopiedStateIsHeldUntilRelease) {
  MultiPointEnvelope e = makeEnvelope({{0.01, 0.0, 0.0}, {0.01, 1.0, 0.0}, {0.0, 0.0, 0.0}}, 2);
  MultiPointEnvelopeGenerator old(kEnvelopeRate);
  old.setEnvelope(e);
  old.start(0);
  run(old, 2205);
  MultiPointEnvelopeGenerator taker(kEnvelopeRate);
  // The taker is given no envelope of its own; the copied state is enough for it to continue with
  // the same samples.
  taker.copyStateFrom(old);
  taker.start(0);  // ignored while held
  EXPECT_EQ(taker.getPosition(), old.getPosition());
  float a[100], b[100];
  old.process(a, 100);
  taker.process(b, 100);
  for (int i = 0; i < 100; ++i) ASSERT_EQ(a[i], b[i]);
  // Unlike start, restart takes effect on a held state: it returns to position 0 and gives the
  // level there.
  EXPECT_EQ(taker.restart(0), 0.0);  // level of point 0
  EXPECT_EQ(taker.getPosition(), 0.0);
  // Remaining time is in seconds: two segments of 0.01 units before the sustain point are 2 x 0.1
  // s.
  EXPECT_NEAR(taker.remainingTime(), 0.2, 1e-12);
}

TEST(MultiPointEnvelope, BinaryRecordRoundTrips) {
  MultiPointEnvelope e = makeEnvelope({{0.1, 0.0, 0.3}, {0.2, 0.9, -0.4}, {0.3, 0.5, 0.0}, {0.0, 0.0, 0.0}}, 2);
  e.setLoop(true);
  e.setLoopStart(1);
  e.setLoopEnd(2);
  // Both byte orders of the stream must give the same size and the same values.
  for (int16_t order : {0, 1}) {
    VstMemoryStream stream;
    stream.setByteOrder(order);
    ASSERT_TRUE(e.writeBinary(stream));
    // 124 bytes: a 12-byte head, three doubles for each of the four points, then the sustain
    // index, the flags, two 16-bit loop indices and a closing 32-bit word.
    EXPECT_EQ(stream.size(), 12 + 4 * 24 + 4 + 4 + 2 + 2 + 4);
    stream.rewind();
    MultiPointEnvelope r;
    ASSERT_TRUE(r.readBinary(stream));
    ASSERT_EQ(r.getCount(), 4);
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(r.getPoint(i).duration, e.getPoint(i).duration);
      EXPECT_EQ(r.getPoint(i).level, e.getPoint(i).level);
      EXPECT_EQ(r.getPoint(i).curve, e.getPoint(i).curve);
      // Delta is not among the stored doubles, so equality here shows that reading derives it
      // again from the levels.
      EXPECT_EQ(r.getPoint(i).delta, e.getPoint(i).delta);
    }
    EXPECT_EQ(r.getSustainIndex(), 2);
    // Bit 4 marks the loop and is the one flag set here.
    EXPECT_EQ(r.getFlags(), 4u);
    EXPECT_EQ(r.getLoopStart(), 1);
    EXPECT_EQ(r.getLoopEnd(), 2);
    EXPECT_EQ(stream.tell(), stream.size());
  }
}

TEST(MultiPointEnvelope, BinaryReadClampsWhatAFileHolds) {
  // Written field by field to hold values the setters would not let through: version 2, three
  // points, then indices out of range.
  VstMemoryStream stream;
  stream.writeInt32(2);
  stream.writeInt32(32);
  stream.writeInt32(3);
  for (int i = 0; i < 3; ++i) {
    stream.writeDouble(0.1);
    stream.writeDouble(0.5);
    stream.writeDouble(0.0);
  }
  stream.writeInt32(-7);  // sustain index
  stream.writeInt32(4);
  // The loop start and end lie outside the point array and would index past it if taken as they
  // are.
  stream.writeInt16(-300);
  stream.writeInt16(5000);
  stream.writeInt32(-1);
  stream.rewind();
  MultiPointEnvelope r;
  ASSERT_TRUE(r.readBinary(stream));
  EXPECT_EQ(r.getSustainIndex(), 0);
  EXPECT_GE(r.getLoopStart(), 0);
  EXPECT_LT(r.getLoopEnd(), MultiPointEnvelope::kMaxPoints);
  // Plays the envelope as well, since limited indices must also let the generator run and finish
  // its release.
  MultiPointEnvelopeGenerator g(kEnvelopeRate);
  g.setEnvelope(r);
  g.start(0);
  run(g, 20000);
  g.release(false);
  EXPECT_GT(framesUntilIdle(g, 1000000), 0);

  // A short record fails instead of reporting success.
  VstMemoryStream shortStream;
  shortStream.writeInt32(2);
  shortStream.writeInt32(32);
  // Five points are announced but no data follows.
  shortStream.writeInt32(5);
  shortStream.rewind();
  MultiPointEnvelope s;
  EXPECT_FALSE(s.readBinary(shortStream));
}

TEST(MultiPointEnvelope, LegacyRecordIsReadAndReportedOld) {
  MultiPointEnvelope e = makeEnvelope({{0.1, 0.0, 0.0}, {0.2, 0.9, 0.0}, {0.3, 0.5, 0.0}, {0.0, 0.0, 0.0}}, 2);
  VstMemoryStream stream;
  ASSERT_TRUE(e.writeLegacyBinary(stream));
  // 160 bytes, against 124 for the current record with the same four points.
  EXPECT_EQ(stream.size(), 16 + 8 * 16 + 16);
  stream.rewind();
  MultiPointEnvelope r;
  // False does not mean that nothing was read: the points and sustain index are filled in and the
  // stream stands at its end, whereas a short record also returns false.
  EXPECT_FALSE(r.readBinary(stream));  // version 1 is read, then reported as old
  EXPECT_EQ(r.getCount(), 4);
  EXPECT_EQ(r.getPoint(1).level, 0.9);
  EXPECT_EQ(r.getPoint(2).duration, 0.3);
  EXPECT_EQ(r.getSustainIndex(), 2);
  EXPECT_EQ(stream.tell(), stream.size());
}
