// The edit-modifier pool: groups by name, and the controls' group whose reset assignment the
// controls read through the lookup the start-up step installs.
#include "framework/editing/GEditModifierPool.h"

#include <gtest/gtest.h>

#include "framework/ui/graphics/UControllerFacade.h"
#include "framework/ui/views/controls/UControl.h"

namespace {

// The buttons of a left press and the modifiers the test sets.
class PressState final : public UControllerFacade {
 public:
  PressState() { previous = UControllerFacade::install(this); }
  ~PressState() { UControllerFacade::install(previous); }
  PressState(const PressState&) = delete;
  PressState& operator=(const PressState&) = delete;
  const char* getModuleFolder() override { return "/"; }
  int32_t getMouseEventButtons() override { return kPrimaryButton; }
  int32_t getCachedModifiers() override { return modifiers; }
  int32_t modifiers = 0;

 private:
  UControllerFacade* previous = nullptr;
};

class EditModifiers : public ::testing::Test {
 protected:
  void SetUp() override { GEditModifierPool::instance().removeAll(); }
  void TearDown() override {
    GEditModifierPool::instance().removeAll();
    UControlHooks::editModifier = nullptr;
  }
};

TEST_F(EditModifiers, TheControlsGroupAssignsCtrlToTheReset) {
  ASSERT_TRUE(GEditModifierPool::addControlsGroup());
  const GEditModifiers* group = GEditModifierPool::instance().findGroup("Controls");
  ASSERT_NE(group, nullptr);
  int32_t bits = 0;
  ASSERT_TRUE(group->getModifiers("Reset to Default Value", bits));
  EXPECT_EQ(bits, 4);
  EXPECT_FALSE(group->getModifiers("Something Else", bits));
  EXPECT_EQ(GEditModifierPool::instance().findGroup("controls"), nullptr);
}

TEST_F(EditModifiers, AControlResetsOnTheModifierTheUserAssigned) {
  ASSERT_TRUE(GEditModifierPool::addControlsGroup());
  GEditModifierPool::instance().findGroup("Controls")->setModifiers("Reset to Default Value", UControllerFacade::kAlt);
  PressState press;
  UControl knob(URect(0, 0, 10, 10), "k", 9, 0, 20, 3);
  press.modifiers = UControllerFacade::kCtrl;
  EXPECT_FALSE(knob.resetOnClick());
  press.modifiers = UControllerFacade::kAlt;
  EXPECT_TRUE(knob.resetOnClick());
  EXPECT_EQ(knob.getIntValue(), 3);
}

TEST_F(EditModifiers, AGroupOfANameTakenReplacesTheOldOne) {
  auto* first = new GEditModifiers("Tools");
  first->setModifiers("Erase", 1);
  GEditModifierPool::instance().addGroup(first);
  auto* second = new GEditModifiers("Tools");
  second->setModifiers("Erase", 2);
  GEditModifierPool::instance().addGroup(second);
  int32_t bits = 0;
  ASSERT_TRUE(GEditModifierPool::instance().findGroup("Tools")->getModifiers("Erase", bits));
  EXPECT_EQ(bits, 2);
}

}  // namespace
