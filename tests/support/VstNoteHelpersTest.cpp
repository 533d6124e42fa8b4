// Note names, notes found in texts, tuning, the load meter and the signal helpers.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "support/VstLoadMeter.h"
#include "support/VstNoteHelpers.h"
#include "support/VstSignalHelpers.h"

// Names have a fixed width: the letter, a sharp or blank, then the octave in two places. The
// octave is note / 12 - 2, so 60 gives 3, and 13 gives -1 with one semitone left over, "C#-1". A
// note outside the range becomes "?".
TEST(NoteHelpers, FormatsNoteNames) {
  const struct {
    int32_t note;
    const char* text;
  } cases[] = {{60, "C  3"}, {0, "C -2"}, {71, "B  3"}, {127, "G  8"}, {-1, "?"}, {13, "C#-1"}, {11, "B -2"}};
  for (const auto& c : cases) {
    // Filled with x so that a missing closing zero would show up in the comparison.
    char out[8] = "xxxxxxx";
    formatNoteName(c.note, out);
    EXPECT_STREQ(out, c.text) << c.note;
  }
}

TEST(NoteHelpers, ParsesNoteNames) {
  // The note is (octave + 2) * 12 plus the semitone, so G8 is 10 * 12 + 7 = 127. A name without an
  // octave takes octave 0, which makes "C" 24, and the 9 in "C9" is not taken as an octave, giving
  // 24 as well. Names that land outside the range are held to it: A#8 would be 130 and gives 127,
  // Cb-2 would be -1 and gives 0. Plain numbers are not held: 128 is no note.
  const struct {
    const char* text;
    uint16_t note;
  } cases[] = {
      {"C3", 60},    {"c#-1", 13}, {"G8", 127},   {"A#8", 127}, {"C9", 24},  {"C", 24},    {"A", 33},
      {"B", 35},     {"Eb 2", 51}, {"D # 3", 63}, {"C-2", 0},   {"Cb-2", 0}, {"C-x", 0},   {"7", 7},
      {"128", kVstNoNote},         {"1234", kVstNoNote},        {"", kVstNoNote},          {"127", 127},
      {"H2", 59},  // the German name of B
  };
  for (const auto& c : cases) EXPECT_EQ(parseNoteName(c.text), c.note) << c.text;
  EXPECT_EQ(parseNoteName(nullptr), kVstNoNote);
  // Every name the formatter writes reads back as its note.
  for (int32_t note = 0; note < 128; ++note) {
    char out[8];
    formatNoteName(note, out);
    EXPECT_EQ(parseNoteName(out), note) << out;
  }
}

TEST(NoteHelpers, FindsNotesInsideTexts) {
  // With numbersOnly a plain number is looked for, and 0 and 200 both count as none. Without it
  // note names are searched, and unlike parseNoteName a name beyond the range is rejected and not
  // held to the nearest end: A8 would be 129 and finds nothing. A-2 is 0 * 12 + 9 = 9, while A-3
  // lies below note 0.
  const struct {
    const char* text;
    bool numbersOnly;
    uint16_t note;
  } cases[] = {
      {"Piano C#2 soft", false, 49},
      {"kick 36", true, 36},
      {"x 0 y", true, kVstNoNote},
      {"x 200 y", true, kVstNoNote},
      {"Str_C_3_loud", false, 60},
      {"Bass E#1 up", false, 40},   // no E sharp: the sign is read and ignored
      {"Cb3", false, 60},           // no C flat either
      {"Eb3", false, 63},
      {"Lead A-1", false, 21},
      {"Lead A-2", false, 9},
      {"Lead A-3", false, kVstNoNote},
      {"Ab3", false, 68},
      {"Ab 3", false, 71},          // no space after a sign, so the note read is the "b 3"
      {"Gtr D 4", false, 74},
      {"Organ", false, kVstNoNote},
      {"G9 then F1", false, 41},    // a letter with no note after it does not stop the search
      {"A8", false, kVstNoNote},    // beyond the MIDI range
      {"", false, kVstNoNote},
  };
  for (const auto& c : cases) EXPECT_EQ(findNoteInText(c.text, c.numbersOnly), c.note) << c.text;
  EXPECT_EQ(findNoteInText(nullptr, false), kVstNoNote);
}

TEST(NoteHelpers, ConvertsNotesAndFrequencies) {
  NoteFrequencyConverter tuning;
  // The base is the frequency of note 0, which is 69 semitones below 440 Hz: 440 / 2^(69/12) is
  // about 8.1758.
  EXPECT_NEAR(tuning.base(), 8.1758, 1e-3);
  EXPECT_NEAR(tuning.frequencyOf(69), 440.0, 1e-2);
  // Starts at a value no correct answer is near, so the check below proves that noteOf wrote it.
  float deviation = 99.0f;
  EXPECT_EQ(tuning.noteOf(440.0f, &deviation), 69);
  EXPECT_NEAR(deviation, 0.0f, 0.05f);
  // 1 Hz lies far below note 0. Like the values that are not finite, it must give -1 and not an
  // index that a caller might use.
  EXPECT_EQ(tuning.noteOf(1.0f, nullptr), -1);
  EXPECT_EQ(tuning.noteOf(NAN, nullptr), -1);
  EXPECT_EQ(tuning.noteOf(INFINITY, nullptr), -1);
  // Every note's own frequency, and frequencies a little off it, find the note again.
  for (int32_t note = 0; note < 128; ++note) {
    // One percent is about 0.17 of a semitone, well inside the half semitone to either neighbour,
    // so rounding must lead back to the same note.
    const float f = tuning.frequencyOf(note);
    EXPECT_EQ(tuning.noteOf(f * 1.01f, nullptr), note) << note;
    EXPECT_EQ(tuning.noteOf(f * 0.99f, nullptr), note) << note;
  }
  // The reference is the A an octave below note 69, hence half of the 432 Hz expected there.
  tuning.setReference(216.0f);  // A at 432 Hz
  EXPECT_NEAR(tuning.frequencyOf(69), 432.0, 1e-2);
  EXPECT_FLOAT_EQ(tuning.reference(), 216.0f);
}

TEST(SignalHelpers, UnitsSizesAndAngles) {
  // The smallest power of two that is at least twice the length: 100 needs 200 and gets 256, 128
  // fits 256 exactly, 129 needs 258 and gets 512.
  EXPECT_EQ(vst::transformSizeFor(100), 256);
  EXPECT_EQ(vst::transformSizeFor(128), 256);
  EXPECT_EQ(vst::transformSizeFor(129), 512);
  EXPECT_EQ(vst::msToSamples(10.0, 44100.0), 441);
  EXPECT_FLOAT_EQ(vst::samplesToMs(441.0, 44100.0), 10.0f);
  // The input range comes first, then the output range, then the value: 2.5 is a quarter of 0..10,
  // so the result is a quarter of the way from 100 to 200.
  EXPECT_DOUBLE_EQ(vst::mapRange(0, 10, 100, 200, 2.5), 125.0);
  EXPECT_NEAR(vst::decibelsToGain(-6.0206), 0.5, 1e-4);
  EXPECT_NEAR(vst::gainToDecibels(2.0), 6.0206, 1e-4);
  EXPECT_DOUBLE_EQ(vst::radiansToDegrees(vst::degreesToRadians(90.0)), 90.0);
  EXPECT_EQ(vst::sign(-0.5), -1);
  EXPECT_EQ(vst::sign(0.0), 0);
  EXPECT_TRUE(vst::isEven(-4));
  EXPECT_FALSE(vst::isEven(3));
  // wrapToPi brings an angle near zero by whole turns: 7.0 becomes about 0.717 and -3.5 about
  // 2.783. wrapPositive moves negative angles up instead.
  EXPECT_NEAR(vst::wrapToPi(7.0f), 7.0f - 6.2831855f, 1e-6);
  EXPECT_NEAR(vst::wrapToPi(-3.5f), -3.5f + 6.2831855f, 1e-6);
  EXPECT_NEAR(vst::wrapPositive(-1.0f), 5.2831855f, 1e-6);
  // The shorter way round crosses zero: 0.1 and 6.2 are about 0.183 apart, not 6.1.
  EXPECT_NEAR(vst::angleDistance(0.1f, 6.2f), 0.1f + 6.2831855f - 6.2f, 1e-5);
  // Huge or infinite angles end at once.
  EXPECT_LT(std::fabs(vst::wrapToPi(1e30f)), 3.1416f);
  EXPECT_TRUE(std::isinf(vst::wrapPositive(-INFINITY)));
  EXPECT_FLOAT_EQ(vst::slewTowards(0.0f, 0.25f, 1.0f), 0.25f);
  // The last step is shortened to land on the target: 0.9 + 0.25 would overshoot 1.0. The step is
  // given as positive, and its direction follows from where the target lies.
  EXPECT_FLOAT_EQ(vst::slewTowards(0.9f, 0.25f, 1.0f), 1.0f);
  EXPECT_FLOAT_EQ(vst::slewTowards(0.0f, 0.25f, -1.0f), -0.25f);
}

TEST(SignalHelpers, RandomNumbersFollowTheirSequence) {
  vst::setRandomState(222222);
  uint32_t state = 222222;
  for (int i = 0; i < 100; ++i) {
    // The same recurrence computed beside the helper, relying on unsigned arithmetic wrapping at
    // 32 bits. A changed constant or an additional step in nextRandom would break the sequence
    // that a given state stands for.
    state = state * 196314165u + 907633515u;
    const float r = vst::nextRandom();
    EXPECT_FLOAT_EQ(r, static_cast<float>(state * 2.3283064370807974e-10));
    EXPECT_GE(r, 0.0f);
    // The largest state times the factor is 1, so the upper bound belongs to the range and callers
    // must allow for exactly 1.0.
    EXPECT_LE(r, 1.0f);
  }
}

TEST(SignalHelpers, LevelsAndCorrelation) {
  const std::vector<float> a = {0.5f, -1.0f, 0.25f, 0.0f};
  std::vector<float> negated, zeros(a.size(), 0.0f);
  for (float v : a) negated.push_back(-v);
  // The last argument is the peak so far. The sample -1.0 counts by its magnitude and gives 1.0,
  // while a starting value of 2.0 is already higher and stays.
  EXPECT_FLOAT_EQ(vst::peakLevel(a.data(), 4, 0.0f), 1.0f);
  EXPECT_FLOAT_EQ(vst::peakLevel(a.data(), 4, 2.0f), 2.0f);
  EXPECT_NEAR(vst::rmsLevel(a.data(), 4), std::sqrt((0.25 + 1.0 + 0.0625) / 4), 1e-6);
  // The mean keeps signs: (0.5 - 1.0 + 0.25) / 4 = -0.0625.
  EXPECT_FLOAT_EQ(vst::meanLevel(a.data(), 4), -0.0625f);
  EXPECT_FLOAT_EQ(vst::correlation(a.data(), a.data(), 4), 1.0f);
  const std::vector<float> b = {0.5f, -1.0f, 0.25f, 0.5f};
  std::vector<float> nb;
  for (float v : b) nb.push_back(-v);
  EXPECT_FLOAT_EQ(vst::correlation(b.data(), nb.data(), 4), -1.0f);
  // Silence on one side, or no samples at all, would lead to a division by zero; the answer has to
  // be 0 and not NaN.
  EXPECT_FLOAT_EQ(vst::correlation(b.data(), zeros.data(), 4), 0.0f);
  EXPECT_FLOAT_EQ(vst::correlation(a.data(), a.data(), 0), 0.0f);
}

TEST(SignalHelpers, PolarFormRoundTrips) {
  const float re[] = {1.0f, 0.0f, -3.0f}, im[] = {0.0f, 2.0f, 4.0f};
  float magnitude[3], phase[3], phase2[3], re2[3], im2[3];
  vst::toPolar(re, im, magnitude, phase, 3);
  vst::phasesOf(re, im, phase2, 3);
  vst::toCartesian(magnitude, phase, re2, im2, 3);
  // The third point is (-3, 4), with length 5. The second has a real part of 0, so its phase of a
  // quarter turn cannot come from a plain division of the two parts.
  EXPECT_FLOAT_EQ(magnitude[2], 5.0f);
  EXPECT_FLOAT_EQ(phase[1], static_cast<float>(M_PI / 2));
  for (int i = 0; i < 3; ++i) {
    EXPECT_FLOAT_EQ(phase2[i], phase[i]);
    EXPECT_NEAR(re2[i], re[i], 1e-5);
    EXPECT_NEAR(im2[i], im[i], 1e-5);
  }
}

TEST(SignalHelpers, RepeatsSamplesInPlaceAndSortsByKey) {
  std::vector<float> left = {1, 2, 3, 0, 0, 0, 0, 0, 0}, right = {4, 5, 6, 0, 0, 0, 0, 0, 0};
  float* channels[] = {left.data(), right.data()};
  // Source and target are the same buffers, with room for 3 * 3 samples each. Writing the copies
  // of the first sample from the front would overwrite 2 and 3 before they were read, so the work
  // has to be ordered to avoid that.
  vst::repeatSamples(channels, channels, 3, 3, 2);
  EXPECT_EQ(left, (std::vector<float>{1, 1, 1, 2, 2, 2, 3, 3, 3}));
  EXPECT_EQ(right, (std::vector<float>{4, 4, 4, 5, 5, 5, 6, 6, 6}));

  float keys[] = {3.0f, -1.0f, 2.0f, 2.0f, 0.5f};
  int32_t values[] = {30, -10, 20, 21, 5};
  // Each value moves along with its key, and the two entries of key 2.0 keep their order, 20
  // before 21.
  vst::sortByKey(keys, values, 5);
  EXPECT_EQ(std::vector<float>(keys, keys + 5), (std::vector<float>{-1.0f, 0.5f, 2.0f, 2.0f, 3.0f}));
  EXPECT_EQ(std::vector<int32_t>(values, values + 5), (std::vector<int32_t>{-10, 5, 20, 21, 30}));  // stable

  // 77 is no multiple of 16, so a copy working in larger blocks must still bring over the
  // remaining bytes.
  alignas(16) uint8_t source[77], target[77];
  for (int i = 0; i < 77; ++i) source[i] = static_cast<uint8_t>(i * 7);
  vst::copyBlock(source, target, 77);
  EXPECT_EQ(std::vector<uint8_t>(source, source + 77), std::vector<uint8_t>(target, target + 77));
  // Begins one byte off the alignment and covers the bytes 1 to 75. Byte 76 holds 76 * 7 modulo
  // 256 = 20, so clearing one byte too many would be noticed.
  vst::clearBlock(target + 1, 75);
  EXPECT_EQ(target[0], source[0]);
  EXPECT_EQ(target[40], 0);
  EXPECT_EQ(target[76], source[76]);
}

TEST(LoadMeter, ResetsAndAccumulates) {
  VstLoadMeter meter;
  int32_t count = -1;
  // Before anything was measured the average is 0, not a division by a count of 0.
  EXPECT_EQ(meter.average(&count), 0.0);
  EXPECT_EQ(count, 0);
  // One startBlock followed by two accumulate calls counts as two measurements. The average is
  // only checked to be above 0, as the time taken differs from run to run.
  meter.startBlock(512);
  meter.accumulate();
  meter.accumulate();
  EXPECT_GT(meter.average(&count), 0.0);
  EXPECT_EQ(count, 2);
  const double load = meter.load();
  EXPECT_GE(load, 0.0);
  // The peak may not be below the load just read. reset() then has to clear it together with the
  // average.
  EXPECT_GE(meter.peak(), load);
  meter.reset();
  EXPECT_EQ(meter.average(&count), 0.0);
  EXPECT_EQ(meter.peak(), 0.0);
  EXPECT_GT(nowNanoseconds(), 0.0);
}
