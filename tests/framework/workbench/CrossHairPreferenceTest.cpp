// The cross-hair preference: the command that switches it, the mask width's texts, the reset of
// the page's values, and the settings group and attributes it stores.
#include "framework/workbench/CrossHairPreference.h"

#include <gtest/gtest.h>

#include <string>

#include "framework/app/GAction.h"
#include "framework/core/FAttributes.h"
#include "framework/core/FMessage.h"
#include "framework/editing/UCrossHairCursor.h"
#include "framework/runtime/FDefaultPool.h"
#include "framework/runtime/FDefaults.h"

namespace {

// The cross-hair settings are one process-wide object, and these tests drive CrossHairPreference
// around it. The page's values are filled from the settings by valuesFromSettings() and written
// back by apply(), while store() and load() move the settings to and from the defaults group, and
// the attribute methods do the same with an FAttributes. Each test starts from default settings
// and no stored group, and the fixture puts the earlier settings back afterwards.
class CrossHairPreferenceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved = UCrossHairCursor::settings();
    UCrossHairCursor::settings() = UCrossHairCursor::Settings{};
    FDefaultPool::instance()->removeDefaults(UCrossHairCursor::kSettingsGroup);
  }
  void TearDown() override {
    UCrossHairCursor::settings() = saved;
    FDefaultPool::instance()->removeDefaults(UCrossHairCursor::kSettingsGroup);
  }
  int32_t send(const char* message, const char* category, const char* name) {
    // The local reference keeps the action alive until handleMessage has returned.
    CmRef<GAction> action(new GAction(category, name));
    FMessage m(message);
    m.setObject("Action", action.get(), false);
    return preference->handleMessage(m);
  }
  static std::string text(UValue* value) {
    CmStr out;
    value->toString(out);
    return out.text();
  }
  UCrossHairCursor::Settings saved;
  CmRef<CrossHairPreference> preference{new CrossHairPreference};
};

TEST_F(CrossHairPreferenceTest, TheCommandTogglesTheSettingAndTwiceLeavesItAsItWas) {
  UValue* enabled = preference->findValue("enabled");
  ASSERT_NE(enabled, nullptr);
  // Both starting states are tried, so a command that merely sets or clears the flag would fail
  // one of them.
  for (const bool start : {false, true}) {
    UCrossHairCursor::settings().enabled = start;
    // Asking whether the command can run answers 1 but must leave the setting as it was.
    EXPECT_EQ(send("CanInterpret", "Preferences", "Tools - Use Cross Hair Cursor"), 1);
    EXPECT_EQ(isCrossHairEnabled(), start);
    EXPECT_EQ(send("Interpret", "Preferences", "Tools - Use Cross Hair Cursor"), 1);
    EXPECT_EQ(isCrossHairEnabled(), !start);
    // The page's value follows the command at once, without a call to valuesFromSettings().
    EXPECT_EQ(enabled->getValue(), start ? 0 : 1);
    EXPECT_EQ(send("Interpret", "Preferences", "Tools - Use Cross Hair Cursor"), 1);
    EXPECT_EQ(isCrossHairEnabled(), start);
  }
  // Category and name must both match; otherwise the answer is 0 and the message counts as not
  // handled.
  EXPECT_EQ(send("Interpret", "Preferences", "Something Else"), 0);
  EXPECT_EQ(send("Interpret", "Edit", "Tools - Use Cross Hair Cursor"), 0);
}

TEST_F(CrossHairPreferenceTest, TheMaskWidthShowsPixelsAndReadsThemBack) {
  UValue* width = preference->findValue("maskWidth");
  ASSERT_NE(width, nullptr);
  // The text is 2 * value - 1, so value 3 shows as 5 pixels. Typing goes the other way: 5 gives (5
  // + 1) / 2 = 3.
  for (const auto& [value, shown] : {std::pair{1, "1"}, std::pair{2, "3"}, std::pair{3, "5"}}) {
    width->setValue(value);
    EXPECT_EQ(text(width), shown);
  }
  for (const auto& [typed, value] : {std::pair{"5", 3}, std::pair{"1", 1}, std::pair{"3", 2}}) {
    width->editText(typed);
    EXPECT_EQ(width->getValue(), value) << typed;
  }
}

TEST_F(CrossHairPreferenceTest, ResetGivesThePagesDefaultsAndApplyWritesThemBack) {
  // Enabled, width and both colours differ from the defaults checked below, so a reset that missed
  // one of them would show.
  UCrossHairCursor::settings() = UCrossHairCursor::Settings{true, 3, 0x123456, 0x654321, 1};
  for (const char* name : {"enabled", "maskWidth", "maskColor", "lineColor", "lineStyle"})
    ASSERT_NE(preference->findValue(name), nullptr) << name;
  preference->valuesFromSettings();
  EXPECT_EQ(preference->findValue("maskColor")->getValue(), 0x123456);
  preference->resetToDefault();
  // The reset is made on the page; apply() then carries its values into the settings that are
  // checked.
  preference->apply();
  const UCrossHairCursor::Settings& s = UCrossHairCursor::settings();
  EXPECT_FALSE(s.enabled);
  EXPECT_EQ(s.maskWidth, 2);
  EXPECT_EQ(s.maskColor, 0xAAFFAAu);
  EXPECT_EQ(s.lineColor, 0u);
  EXPECT_EQ(s.lineStyle, 1);  // the stored 2 shows as the value's top, 1
}

TEST_F(CrossHairPreferenceTest, TheSettingsGroupKeepsTheFiveKeys) {
  UCrossHairCursor::settings() = UCrossHairCursor::Settings{true, 3, 0xAAFFAA, 0x112233, 2};
  preference->store();
  // The group is looked up by its literal name, so a changed constant, which would orphan users'
  // stored settings, fails here.
  FDefaults* group = FDefaultPool::instance()->getDefaults("UCrossHairCursor", 0, false);
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->getInt("Show Cursor"), 1);
  EXPECT_EQ(group->getInt("Mask Width"), 3);
  EXPECT_EQ(group->getInt64("Mask Color"), 0xAAFFAA);
  EXPECT_EQ(group->getInt64("Line Color"), 0x112233);
  EXPECT_EQ(group->getInt("Line Style"), 2);
  // Back to defaults between writing and reading, so that the values checked next can only have
  // come from the stored group.
  UCrossHairCursor::settings() = UCrossHairCursor::Settings{};
  preference->load();
  EXPECT_TRUE(isCrossHairEnabled());
  EXPECT_EQ(UCrossHairCursor::settings().lineColor, 0x112233u);
  EXPECT_EQ(UCrossHairCursor::settings().maskWidth, 3);

  FAttributes attributes;
  // The attributes use key names of their own, such as "Enabled" where the group has "Show
  // Cursor".
  preference->storeAttributes(attributes);
  EXPECT_EQ(attributes.getInt64("UserMaskColor"), 0xAAFFAA);
  EXPECT_EQ(attributes.getInt64("Enabled"), 1);
  UCrossHairCursor::settings() = UCrossHairCursor::Settings{};
  preference->loadAttributes(attributes);
  EXPECT_EQ(UCrossHairCursor::settings().maskColor, 0xAAFFAAu);
  EXPECT_EQ(UCrossHairCursor::settings().lineStyle, 2);
}

}  // namespace
