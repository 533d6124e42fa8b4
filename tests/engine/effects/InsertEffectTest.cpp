// The base effect, the factory, effect slots and the effect type list.
#include <cmath>
#include <memory>

#include "engine/effects/EffectFactory.h"
#include "tests/engine/effects/EffectFixtures.h"

using namespace effects_test;

// Checks the behaviour that effects share and the layers above them: a factory that turns type ids
// into effects, a host slot that maps, limits and forwards parameters, sample rate and tempo to
// one effect, and a list that creates slots from registered creators. The slot tests use a probe
// effect that counts the calls reaching it, which shows repeated work as well as missing work.
// Slots go back through release(), while effects made by the factory are held in a unique_ptr.
// Names and display texts are written into buffers that the caller supplies.
TEST(InsertEffect, FreshBaseNamesAndShowsItsFourSharedParameters) {
  InsertEffect base;
  EXPECT_EQ(nameOf(base, 0), "Mix");
  EXPECT_EQ(nameOf(base, 1), "Sync");
  EXPECT_EQ(nameOf(base, 2), "Rate");
  EXPECT_EQ(nameOf(base, 3), "Depth");
  for (int i = 4; i < 12; ++i) EXPECT_EQ(nameOf(base, i), "") << i;
  EXPECT_EQ(nameOf(base, -1), "");
  char text[InsertEffect::kTextSize];
  const char* expected[] = {"50 %", "OFF", "1.00 s", "50 %"};
  for (int i = 0; i < 4; ++i) {
    base.getParamDisplay(i, text);
    EXPECT_STREQ(text, expected[i]) << i;
  }
}

// The rate cases fit 20^(2v - 1) Hz: 0.75 gives 20^0.5 = 4.47 Hz, while 0 and 0.5 are shown as
// periods of 20.00 s and 1.00 s. High damping is displayed inverted, so 0.25 reads 75 %, and a
// type number without a format of its own, such as 42, falls back to a plain percentage.
TEST(InsertEffect, SharedDisplaysByType) {
  struct Case {
    int type;
    float v;
    const char* text;
  } cases[] = {
      {kParamRate, 0.0f, "20.00 s"},  {kParamRate, 1.0f, "20.00 Hz"}, {kParamRate, 0.5f, "1.00 s"},
      {kParamRate, 0.75f, "4.47 Hz"}, {kParamDelay, 0.5f, "10.0 ms"}, {kParamGain, 0.5f, "0.0 dB"},
      {kParamGain, 0.0f, "-18.0 dB"}, {kParamHfDamp, 0.25f, "75 %"},  {kParamSync, 0.51f, "ON"},
      {kParamPhase, 0.5f, "180\xC2\xB0"}, {kParamFeedback, 0.3f, "30 %"}, {42, 0.25f, "25 %"},
  };
  for (const Case& c : cases) {
    char text[InsertEffect::kTextSize];
    InsertEffect::sharedDisplay(c.type, c.v, text);
    EXPECT_STREQ(text, c.text) << c.type << " " << c.v;
  }
}

// The value counts how many of the named notes fit in one quarter note: 1/4 gives 1, 1/32 gives 8,
// and 8/4, eight quarters long, gives 0.125. All expected values are powers of two, so exact
// comparison works. A value slightly below zero (-0.04) still lands on the first division.
TEST(InsertEffect, SyncDivisions) {
  struct Case {
    float x;
    float value;
    const char* name;
  } cases[] = {{0.0f, 0.125f, "8/4"}, {1.0f, 16.0f, "1/64"}, {0.5f, 1.0f, "1/4"},
               {0.95f, 8.0f, "1/32"}, {-0.04f, 0.125f, "8/4"}};
  for (const Case& c : cases) {
    EXPECT_EQ(InsertEffect::syncDivisionValue(c.x), c.value) << c.x;
    char text[InsertEffect::kTextSize];
    InsertEffect::syncDivisionName(text, c.x);
    EXPECT_STREQ(text, c.name) << c.x;
  }
  // Hostile values select no division but stay finite.
  for (float x : {NAN, 1e9f, -5.0f}) {
    // The fallback equals the value of 1/64, so code using the result gets a finite, non-zero
    // number; only the empty name shows that nothing was selected.
    EXPECT_EQ(InsertEffect::syncDivisionValue(x), 16.0f);
    char text[InsertEffect::kTextSize];
    InsertEffect::syncDivisionName(text, x);
    // The buffer starts uninitialised, so this passes only if the function writes the terminator
    // even when it finds no division.
    EXPECT_STREQ(text, "");
  }
}

TEST(InsertEffect, RefreshAppliesTwelveValuesInOrder) {
  ProbeEffect probe;
  probe.refreshParameters();
  // The probe counts every parameter call it gets, so 12 also means that none came before the
  // refresh.
  EXPECT_EQ(probe.parameterCalls, 12);
  EXPECT_EQ(probe.firstParameter, 0);
}

TEST(EffectFactory, NamesWithoutMakingAndMakesWithoutNames) {
  char name[100] = {};
  int32_t category = -7;
  // Passing a name buffer asks only for a description: the call fills the name and category and
  // returns null instead of an effect.
  EXPECT_EQ(createInsertEffect(1, name, &category), nullptr);
  EXPECT_STREQ(name, "Hall Reverb");
  EXPECT_EQ(category, 0);
  // With both pointers null the same call builds the effect, and the caller owns the raw pointer
  // it returns.
  std::unique_ptr<InsertEffect> hall(createInsertEffect(1, nullptr, nullptr));
  ASSERT_TRUE(hall);
  EXPECT_EQ(nameOf(*hall, -1), "Hall Reverb");
}

TEST(EffectFactory, IdsThatAreNoTypeWriteNothing) {
  // Ids 0 and 2 are gaps around the Hall Reverb at 1. The preset name and category show that such
  // an id leaves the caller's buffers alone.
  for (int id : {0, 2, 111, -1}) {
    char name[100] = "untouched";
    int32_t category = 77;
    EXPECT_EQ(createInsertEffect(id, name, &category), nullptr) << id;
    EXPECT_EQ(createInsertEffect(id, nullptr, nullptr), nullptr) << id;
    EXPECT_STREQ(name, "untouched");
    EXPECT_EQ(category, 77);
  }
}

TEST(EffectFactory, EveryTypeInIdOrderMakesAnEffectOfItsOwnName) {
  const char* expected[] = {"Hall Reverb", "Non-Linear Reverb", "Early Reflections", "Delay",   "Stereo Delay",
                            "Long Delay",  "Tape Delay",        "Chorus",            "Ensemble", "Flanger",
                            "Phaser",      "Pan / Tremolo",     "Stereo Width",      "Rotary Speaker",
                            "Wah Pedal",   "TalkBox",
                            "Shelf EQ",    "Parametric EQ",     "Enhancer",          "Limiter",
                            "Compressor",  "Multiband",         "Gate",              "Distortion",        "Overdrive",
                            "Bit Reduction", "Amp Simulator", "Modulate L/R"};
  std::vector<std::string> names;
  // Ids have gaps, so the scan visits each one up to and including the highest. The name is
  // cleared on every pass, because a gap writes nothing and an earlier name would otherwise count
  // twice.
  for (int id = 0; id <= kHighestEffectTypeId; ++id) {
    char name[100] = {};
    createInsertEffect(id, name, nullptr);
    if (name[0] == 0) continue;
    names.push_back(name);
    std::unique_ptr<InsertEffect> effect(createInsertEffect(id, nullptr, nullptr));
    ASSERT_TRUE(effect) << id;
    // Three types carry a label of their own beside the factory's name.
    const std::string label = names.back() == "Multiband"        ? "Multiband Comp"
                              : names.back() == "Rotary Speaker" ? "Rotary"
                              : names.back() == "Modulate L/R"   ? "Modulate L->R"
                                                                 : names.back();
    // Index -1 asks the effect for its own label instead of a parameter name.
    EXPECT_EQ(nameOf(*effect, -1), label);
  }
  ASSERT_EQ(names.size(), 28u);
  // This has to stop the test on a mismatch, since the loop below indexes both tables with one
  // counter.
  ASSERT_EQ(names.size(), std::size(expected));
  for (size_t i = 0; i < names.size(); ++i) EXPECT_EQ(names[i], expected[i]);
}

TEST(EffectHost, ShowsOnlyNamedParametersThroughItsMap) {
  ProbeEffect* probe = nullptr;
  // The map lists effect parameters by slot position: slot index 2 reaches effect parameter 3, and
  // parameter 2 is not exposed.
  EffectHost* slot = probeSlot(&probe, {0, 1, 3});
  EXPECT_EQ(slot->numParameters(), 3);
  slot->setParameter(2, 0.25f);
  EXPECT_EQ(probe->getParameter(3), 0.25f);
  EXPECT_EQ(slot->getParameter(2), 0.25f);
  char text[InsertEffect::kTextSize] = "kept";
  // Index 3 lies just past the three mapped parameters, so the buffer must keep its old text.
  slot->getParamName(3, text);
  EXPECT_STREQ(text, "kept");
  slot->getParamName(2, text);
  EXPECT_STREQ(text, "P3");
  EXPECT_FALSE(slot->parameterFromText(0, "50"));
  slot->release();
}

// NaN compares false with both limits, so a plain clamp would let it through; here it becomes the
// middle value 0.5.
TEST(EffectHost, HoldsValuesAndRatesToTheirRanges) {
  ProbeEffect* probe = nullptr;
  EffectHost* slot = probeSlot(&probe);
  struct Case {
    float in;
    float out;
  } cases[] = {{-1.0f, 0.0f}, {1.5f, 1.0f}, {NAN, 0.5f}, {0.3f, 0.3f}};
  for (const Case& c : cases) {
    slot->setParameter(0, c.in);
    EXPECT_EQ(probe->getParameter(0), c.out) << c.in;
  }
  for (float rate : {0.0f, NAN, 1e9f}) {
    slot->setSampleRate(rate, 512);
    // A NaN rate would fail both comparisons, so together they also prove that the stored rate is
    // a number. A rate of zero would make beats per frame infinite.
    EXPECT_GE(slot->slotSampleRate(), EffectHost::kMinRate);
    EXPECT_LE(slot->slotSampleRate(), EffectHost::kMaxRate);
    EXPECT_TRUE(std::isfinite(probe->lastBeatsPerFrame));
  }
  slot->release();
}

TEST(EffectHost, PreparesWithTheTempoAndUpdatesItOncePerChange) {
  ProbeEffect* probe = nullptr;
  EffectHost* slot = probeSlot(&probe);
  slot->setSampleRate(48000.0f, 256);
  EXPECT_EQ(probe->rateCalls, 1);
  EXPECT_EQ(probe->beatCalls, 1);
  // No tempo has been given yet, so 120 beats per minute applies: 120 / (48000 * 60) is about
  // 0.0000417 beats per frame.
  EXPECT_FLOAT_EQ(probe->lastBeatsPerFrame, 120.0f / (48000.0f * 60.0f));
  float left[4] = {}, right[4] = {};
  slot->process({left, right}, 4, 140.0, 0.0);
  slot->process({left, right}, 4, 140.0, 0.0);
  // One call came from setSampleRate and one from the first block at 140; the second block has the
  // same tempo and adds none.
  EXPECT_EQ(probe->beatCalls, 2);
  EXPECT_EQ(probe->lastTempo, 140.0f);
  // A tempo no host means keeps the last one.
  for (double hostile : {0.0, static_cast<double>(NAN), 1e9}) slot->process({left, right}, 4, hostile, 0.0);
  EXPECT_EQ(probe->beatCalls, 2);
  slot->release();
}

TEST(EffectSlot, SwitchingOnResetsOnceAndOffDoesNot) {
  ProbeEffect* probe = nullptr;
  EffectHost* slot = probeSlot(&probe);
  slot->setActive(false);
  // Switching off does not prepare the effect; the rate call serves as the sign of a reset, and it
  // comes only on the change from off to on.
  EXPECT_EQ(probe->rateCalls, 0);
  slot->setActive(true);
  slot->setActive(true);
  EXPECT_TRUE(slot->isActive());
  EXPECT_EQ(probe->rateCalls, 1);
  slot->setActive(false);
  EXPECT_FALSE(slot->isActive());
  EXPECT_EQ(probe->rateCalls, 1);
  slot->release();
}

TEST(EffectTypeList, CreatesByPositionAndExactName) {
  EffectTypeList& list = registeredTypes();
  ASSERT_GE(list.count(), 11);
  EXPECT_STREQ(list.nameAt(0), "Hall Reverb");
  // Positions out of range give an empty name, category -1 and a null slot, so callers need no
  // bounds check of their own.
  EXPECT_STREQ(list.nameAt(-1), "");
  EXPECT_EQ(list.categoryAt(list.count()), -1);
  EXPECT_EQ(list.createAt(list.count()), nullptr);
  EXPECT_EQ(list.createByName(nullptr), nullptr);
  EXPECT_EQ(list.createByName(""), nullptr);
  // Names match by exact case, so "delay" does not find "Delay".
  EXPECT_EQ(list.createByName("delay"), nullptr);
  EffectSlot* delay = list.createByName("Delay");
  ASSERT_NE(delay, nullptr);
  EXPECT_STREQ(delay->typeName(), "Delay");
  EXPECT_EQ(delay->typeEntry()->typeId, 10);
  delay->release();
  const int before = list.count();
  // Registering again must add no duplicates.
  list.registerTypes();
  EXPECT_EQ(list.count(), before);
}

TEST(EffectTypeList, RefusesAMissingCreatorAndAFullList) {
  EffectTypeList own;
  EXPECT_FALSE(own.add("None", nullptr, 1, 0));
  // The creator ignores the type id it is given, so every entry makes the same kind of probe slot.
  auto creator = [](int32_t) -> EffectSlot* { return probeSlot(); };
  // Neither a repeated name nor a high id is refused; the only limit met here is the number of
  // entries.
  for (int i = 0; i < EffectTypeList::kMaxEntries; ++i) ASSERT_TRUE(own.add("Probe", creator, i, 0));
  EXPECT_FALSE(own.add("Probe", creator, 100, 0));
  EffectSlot* made = own.createAt(99);
  ASSERT_NE(made, nullptr);
  EXPECT_STREQ(made->typeName(), "Probe");
  made->release();
}
