// Controller targets bound to an instrument: names found and formed, values routed to part
// parameters and quick controls.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/voice/EngineHost.h"
#include "engine/voice/VsMidiTargetList.h"

namespace {

// Records each value the target list routes to the host, so a test can check where it went without
// an engine.
struct NamingHost : EngineHost {
  struct Call {
    int32_t channel, target;
    float value;
    int32_t flag;
    bool quick;
  };
  // Index 128 + n writes "Zone Param n" for n from 0 to 236; any other index leaves the buffer as
  // it came. The buffer needs room for 100 bytes.
  void targetParameterName(int32_t index, char* text) override {
    // Parameters of the first part have names; the global ones before them do not matter.
    if (index >= 128 && index < 128 + 237) std::snprintf(text, 100, "Zone Param %d", index - 128);
  }
  void setParameterFromController(int32_t channel, int32_t parameter, float value, int32_t flag) noexcept override {
    calls.push_back({channel, parameter, value, flag, false});
  }
  // Shares one list with the part parameters, so call order is kept across both routes; `quick`
  // tells them apart.
  void setQuickControlFromController(int32_t channel, int32_t target, float value, int32_t flag) noexcept override {
    calls.push_back({channel, target, value, flag, true});
  }
  std::vector<Call> calls;
};

// A part parameter's target is its number within the part, while quick control n is 9999 + n, so
// "Quick Control 3" gives 10002. A name without a match gives -1.
TEST(ControllerTargets, FindsAndNamesPartParametersAndQuickControls) {
  NamingHost host;
  PluginParameterTargets targets(host);
  EXPECT_EQ(targets.findTarget("Quick Control 3"), 10002);
  EXPECT_EQ(targets.findTarget("Zone Param 0"), 0);
  EXPECT_EQ(targets.findTarget("Zone Param 236"), 236);
  EXPECT_EQ(targets.findTarget("zone param 5"), -1) << "names compare case-sensitively";
  EXPECT_EQ(targets.findTarget("Quick Control 9"), -1);
  EXPECT_EQ(targets.findTarget(nullptr), -1);
  EXPECT_STREQ(targets.targetName(10007), "Quick Control 8");
  EXPECT_STREQ(targets.targetName(12), "Zone Param 12");
  // The -1 of a failed search can be passed straight back: it yields an empty string, not null.
  EXPECT_STREQ(targets.targetName(-1), "");
}

// Position i from 0 to 7 gives target 10000 + i; positions on either side give -1.
TEST(ControllerTargets, ExtraTargetsAreTheEightQuickControls) {
  NamingHost host;
  PluginParameterTargets targets(host);
  EXPECT_EQ(targets.extraTargetCount(), 8);
  EXPECT_EQ(targets.extraTarget(0), 10000);
  EXPECT_EQ(targets.extraTarget(7), 10007);
  EXPECT_EQ(targets.extraTarget(8), -1);
  EXPECT_EQ(targets.extraTarget(-1), -1);
  EXPECT_TRUE(VsMidiTargetList::isExtraTarget(10000));
  EXPECT_FALSE(VsMidiTargetList::isExtraTarget(236));
}

TEST(ControllerTargets, ValuesGoToThePartParameterOrTheQuickControl) {
  NamingHost host;
  PluginParameterTargets targets(host);
  EXPECT_TRUE(targets.setTargetValue(3, 17, 0.25f));
  EXPECT_TRUE(targets.setTargetValue(4, 10005, 0.75f));
  // Stops the test here on a wrong count, since the checks below index both entries.
  ASSERT_EQ(host.calls.size(), 2u);
  EXPECT_FALSE(host.calls[0].quick);
  EXPECT_EQ(host.calls[0].channel, 3);
  EXPECT_EQ(host.calls[0].target, 17);
  // The flag differs by route: 0 with a part parameter, 1 with a quick control.
  EXPECT_EQ(host.calls[0].flag, 0);
  EXPECT_TRUE(host.calls[1].quick);
  EXPECT_EQ(host.calls[1].target, 10005);
  EXPECT_FLOAT_EQ(host.calls[1].value, 0.75f);
  EXPECT_EQ(host.calls[1].flag, 1);
}

}  // namespace
