// The solo manager's preference: where it is registered, what it loads and what it stores.
#include <gtest/gtest.h>

#include "framework/workbench/GPreference.h"
#include "framework/workbench/GPreferenceManager.h"
#include "framework/runtime/FDefaultPool.h"
#include "framework/runtime/FDefaults.h"
#include "host/PSoloManager.h"
#include "host/app/PSoloPreference.h"

namespace {

// Gives each case a fresh preference manager, the flag off and no stored setting. Flag and
// defaults pool are shared by the whole process, so both are reset before and after.
struct SoloPreference : ::testing::Test {
  void SetUp() override {
    FDefaultPool::instance()->removeDefaults(PSoloManager::kSettingsGroup);
    PSoloManager::muteGroupSources = false;
    manager = new GPreferenceManager;
    ASSERT_EQ(GPreferenceManager::instance(), manager);
  }
  void TearDown() override {
    manager->release();
    PSoloManager::muteGroupSources = false;
    FDefaultPool::instance()->removeDefaults(PSoloManager::kSettingsGroup);
  }
  // Looks the switch up by its null-terminated path. The result is null when nothing is registered
  // there or when it is not a bool preference.
  GPrefBoolValue* find() {
    const char* const path[] = {"VST", PSoloManager::kPreferenceTitle, nullptr};
    return dynamic_cast<GPrefBoolValue*>(manager->getPreference(path));
  }
  GPreferenceManager* manager = nullptr;
};

// The 1 is stored before registration, so the flag can only turn true if registering loads it.
TEST_F(SoloPreference, TheStoredValueReachesTheFlagWhenTheSwitchIsRegistered) {
  FDefaultPool::instance()->setInt(PSoloManager::kSettingsGroup, PSoloManager::kSettingsKey, 1);
  ASSERT_TRUE(addSoloManagerPreference());
  GPrefBoolValue* preference = find();
  ASSERT_NE(preference, nullptr);
  EXPECT_EQ(preference->getVariable(), &PSoloManager::muteGroupSources);
  EXPECT_TRUE(PSoloManager::muteGroupSources);
  EXPECT_EQ(preference->getValue()->getValue(), 1);
}

TEST_F(SoloPreference, TurningTheSwitchSetsTheFlagAndIsStoredUnderVst) {
  ASSERT_TRUE(addSoloManagerPreference());
  GPrefBoolValue* preference = find();
  ASSERT_NE(preference, nullptr);
  EXPECT_FALSE(PSoloManager::muteGroupSources);  // off at a first start
  CmStr storage;
  ASSERT_TRUE(preference->getStorageName(storage));
  EXPECT_EQ(storage, "VSTMute Group Sources");
  // The flag is checked before store(), which shows that it follows the value at once and does not
  // wait for saving.
  preference->getValue()->setValueEx(1, true);
  EXPECT_TRUE(PSoloManager::muteGroupSources);
  preference->store();
  // SetUp removed this group, so the 1 read below was written during this case.
  FDefaults* stored = FDefaultPool::instance()->getDefaults(PSoloManager::kSettingsGroup, 0, false);
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(stored->getInt(PSoloManager::kSettingsKey), 1);
}

// Uses no fixture, since SetUp would create a manager. It also relies on the release in TearDown
// leaving instance() null after the cases above.
TEST(SoloPreferenceWithoutManager, IsNotRegistered) {
  ASSERT_EQ(GPreferenceManager::instance(), nullptr);
  EXPECT_FALSE(addSoloManagerPreference());
}

}  // namespace
