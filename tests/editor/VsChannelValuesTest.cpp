// The program table's own value kinds: key values as note names and numbers, channel volume in
// decibels with its steps, and channel pan as left, centre and right.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "editor/controllers/VsChannelValues.h"
#include "editor/controllers/VsKeyValue.h"
#include "framework/core/FMessage.h"

namespace {

// Records what its values tell it: "update" per change, and the edit messages by name.
class RecordingController : public CmObject {
 public:
  void update(CmObject* changedObject, int32_t code) override {
    // Any other change code is dropped, so the size of the log counts value changes and edit
    // messages only.
    if (code != 1) return;
    senders.push_back(changedObject);
    log.push_back("update");
  }
  int32_t handleMessage(FMessage& message) override {
    // Messages go into the same log as the updates, so one comparison checks both what arrived and
    // in which order.
    log.push_back(message.getId().text());
    return 1;
  }
  std::vector<std::string> log;
  std::vector<CmObject*> senders;
};

std::string textOf(UValue& value) {
  CmStr text;
  value.toString(text);
  return text.text();
}

TEST(VsKeyValueTest, ShowsNotesOrNumbersAndReadsNotesInEveryMode) {
  struct Case {
    int32_t mode;
    const char* typed;
    int32_t expected;
    const char* shown;
  };
  // Octaves start at -2 and hold twelve keys: C3 is (3 + 2) * 12 = 60 and c#-1 is 12 + 1 = 13. G#8
  // would be 128 and stops at 127, while the number 200 gives 0, as empty text does. Note and
  // octave are each padded to two characters, hence the two blanks in "C  3" and the single one in
  // "C -2".
  const Case cases[] = {
      {0, "C3", 60, "C  3"}, {0, "c#-1", 13, "C#-1"}, {0, "64", 64, "E  3"}, {1, "C3", 60, "60"},
      {1, "127", 127, "127"}, {1, "200", 0, "0"},      {0, "", 0, "C -2"}, {1, "G#8", 127, "127"},
  };
  for (const Case& c : cases) {
    RecordingController controller;
    // No row expects 100, so a text that left the value alone would show up.
    VsKeyValue value(100);
    value.setObject(&controller, 212, false);
    value.setDisplayMode(c.mode);
    value.asIValue()->setText(c.typed);
    EXPECT_EQ(value.getValue(), c.expected) << c.typed;
    EXPECT_EQ(textOf(value), c.shown) << c.typed;
    // Typing is an edit of the controller's, however the text read.
    ASSERT_EQ(controller.log.size(), 1u) << c.typed;
    EXPECT_EQ(controller.senders[0], &value);
  }
}

TEST(VsKeyValueTest, RangeDefaultModeAndCopies) {
  VsKeyValue high(127);
  EXPECT_EQ(high.getValue(), 127);
  // -1 lies outside the key range, so the check below passes only if getDefault writes its
  // argument.
  int32_t fallback = -1;
  EXPECT_TRUE(high.getDefault(fallback));
  EXPECT_EQ(fallback, 127);
  EXPECT_EQ(high.getMin(), 0);
  EXPECT_EQ(high.getMax(), 127);
  EXPECT_TRUE(high.isKindOf("UIntDefValue"));
  EXPECT_STREQ(high.getClassName(), "VsKeyValue");

  // The range controls bracket their edits for the controller.
  RecordingController controller;
  high.setObject(&controller, 228, false);
  high.beginEdit();
  high.endEdit();
  // No "update" stands between the two, since bracketing an edit changes no value.
  EXPECT_EQ(controller.log, (std::vector<std::string>{"BeginEdit", "EndEdit"}));

  high.setDisplayMode(1);
  // The clone belongs to the caller. The cast below yields the same object, so it is released
  // once, through copy.
  CmObject* copy = high.clone();
  auto* key = dynamic_cast<VsKeyValue*>(copy);
  ASSERT_NE(key, nullptr);
  EXPECT_EQ(key->getDisplayMode(), 1);
  EXPECT_EQ(textOf(*key), "127");
  copy->release();
}

TEST(VsChannelVolumeValueTest, TextsOfGains) {
  struct Case {
    double gain;
    const char* shown;
  };
  // The text is 20 * log10(gain) to one decimal: 1.5 gives 3.52, shown as "+3.5". Only exact unity
  // reads "0"; 0.999 is about -0.009 dB and keeps its sign as "-0.0". 1e-8 is -160 dB and already
  // reads as silence.
  const Case cases[] = {{0.0, "-oo"}, {1.0, "0"},      {0.5, "-6.0"}, {2.0, "+6.0"},
                        {0.1, "-20.0"}, {1e-8, "-oo"}, {1.5, "+3.5"}, {0.999, "-0.0"}, {1.001, "+0.0"}};
  for (const Case& c : cases) {
    VsChannelVolumeValue value;
    value.setGain(c.gain);
    EXPECT_EQ(textOf(value), c.shown) << c.gain;
  }
  // The default stands for unity gain.
  VsChannelVolumeValue fresh;
  EXPECT_DOUBLE_EQ(fresh.getGain(), 1.0);
  EXPECT_EQ(textOf(fresh), "0");
}

TEST(VsChannelVolumeValueTest, TypedDecibels) {
  struct Case {
    const char* typed;
    double gain;  // negative: unchanged from 1.0, controller not told
  };
  // Typed decibels become 10^(dB / 20). +6 gives 1.99526, just under the top gain of 2.0, where 20
  // dB (a gain of 10) is held.
  const Case cases[] = {{"-6", std::pow(10.0, -0.3)}, {"0", 1.0}, {"+6", 2.0 * 0.99763}, {"20", 2.0},
                        {"-200", 1e-10},             {"abc", -1}, {"", -1}};
  for (const Case& c : cases) {
    RecordingController controller;
    VsChannelVolumeValue value;
    value.setObject(&controller, 180, false);
    value.asIValue()->setText(c.typed);
    if (c.gain < 0) {
      EXPECT_DOUBLE_EQ(value.getGain(), 1.0) << c.typed;
      EXPECT_TRUE(controller.log.empty()) << c.typed;
      continue;
    }
    // The relative part allows about 0.002 near the top, less than the 0.0047 between +6 dB and
    // the limit, so those two rows stay distinct.
    EXPECT_NEAR(value.getGain(), c.gain, 1e-5 + c.gain * 1e-3) << c.typed;
    EXPECT_EQ(controller.log.size(), 1u) << c.typed;
  }
}

TEST(VsChannelVolumeValueTest, StepsInDecibelsAtTheThresholds) {
  struct Case {
    double gain;
    bool up;
    double stepDb;  // 0: the result is silence
  };
  // The gain before the step picks its size: 10 dB at 0.049, 1 dB at 0.051, 0.1 dB just above 0.1.
  // The first row starts near -86 dB, and 10 dB less ends in silence.
  const Case cases[] = {
      {0.00005, false, 0}, {0.049, false, 10}, {0.051, false, 1}, {0.1, false, 1},  {0.102, false, 0.1},
      {0.049, true, 10},   {0.051, true, 1},   {0.099, true, 1},  {0.101, true, 0.1}, {1.0, true, 0.1},
      {1.99, true, 0.1},
  };
  for (const Case& c : cases) {
    RecordingController controller;
    VsChannelVolumeValue value;
    value.setGain(c.gain);
    // Attached after the gain is set, so the log holds the step alone.
    value.setObject(&controller, 181, false);
    // Read back instead of using c.gain, so that rounding in the stored value does not count as an
    // error of the step.
    const double before = value.getGain();
    if (c.up)
      value.increment();
    else
      value.decrement();
    double expected = 0;
    // Multiplying by 0.05 divides the decibels by 20. From 1.99, 0.1 dB up would give 2.013, which
    // the limit cuts to 2.0.
    if (c.stepDb > 0) expected = std::min(2.0, before * std::pow(10.0, (c.up ? c.stepDb : -c.stepDb) * 0.05));
    EXPECT_NEAR(value.getGain(), expected, expected * 1e-4 + 1e-9) << c.gain << (c.up ? " up" : " down");
    EXPECT_EQ(controller.log.size(), 1u);
  }
  // From silence the first step up reaches -90 dB.
  VsChannelVolumeValue silent;
  silent.setGain(0);
  silent.increment();
  EXPECT_NEAR(silent.getGain(), std::pow(10.0, -4.5), 1e-8);
}

TEST(VsChannelPanValueTest, TextsOfPositions) {
  struct Case {
    double position;
    const char* shown;
  };
  // The number is the distance from 0.5 times 128, rounded: 0.6 gives 12.8, shown as "R13". Close
  // to the middle the text stays "<C>": 0.48 is 2.56 away and still centre, 0.47 is 3.84 away and
  // reads "L 4".
  const Case cases[] = {{0.5, "<C>"}, {0.0, "L64"}, {1.0, "R64"}, {0.25, "L32"},
                        {0.48, "<C>"}, {0.52, "<C>"}, {0.47, "L 4"}, {0.6, "R13"}};
  for (const Case& c : cases) {
    VsChannelPanValue value;
    value.setNormalized(static_cast<float>(c.position));
    EXPECT_EQ(textOf(value), c.shown) << c.position;
  }
}

TEST(VsChannelPanValueTest, TypedPositions) {
  struct Case {
    const char* typed;
    double expected;  // from 0.25
    bool told;
  };
  // A bare number counts to the right and a negative one to the left. R100 would be 0.5 + 100 /
  // 128 = 1.28 and stops at 1.0. A side letter without a number is not a position and leaves the
  // value alone.
  const Case cases[] = {
      {"c", 0.5, true},          {"<C>", 0.5, true},        {"L20", 0.5 - 20.0 / 128, true},
      {"r 10", 0.5 + 10.0 / 128, true}, {"12", 0.5 + 12.0 / 128, true}, {"-12", 0.5 - 12.0 / 128, true},
      {"R100", 1.0, true},       {"l99", 0.0, true},         {"abc", 0.25, false},
      {"L", 0.25, false},        {"", 0.25, false},
  };
  for (const Case& c : cases) {
    RecordingController controller;
    VsChannelPanValue value;
    // None of the readable texts leads to 0.25, so an unchanged value cannot be mistaken for a
    // typed one.
    value.setNormalized(0.25f);
    value.setObject(&controller, 196, false);
    value.asIValue()->setText(c.typed);
    EXPECT_NEAR(value.getNormalized(), c.expected, 1e-6) << c.typed;
    EXPECT_EQ(controller.log.size(), c.told ? 1u : 0u) << c.typed;
  }
}

}  // namespace
