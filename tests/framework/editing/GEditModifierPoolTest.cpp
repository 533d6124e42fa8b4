// Edit modifiers: the stored texts of a set, the pool's nested lists, the standard sets' defaults,
// and the controls' set whose reset assignment the controls read through the pool.
#include "framework/editing/GEditModifierPool.h"

#include <gtest/gtest.h>

#include "framework/core/FAttributes.h"
#include "framework/ui/graphics/UControllerFacade.h"
#include "framework/ui/windows/controls/UControl.h"

namespace {

// The buttons of a left press and the modifiers the test sets.
class PressState final : public UControllerFacade {
 public:
  // Keeps the facade that was installed before, so the destructor can put it back and a press
  // lasts only as long as its test scope.
  PressState() { previous = UControllerFacade::install(this); }
  ~PressState() { UControllerFacade::install(previous); }
  PressState(const PressState&) = delete;
  PressState& operator=(const PressState&) = delete;
  const char* getModuleFolder() override { return "/"; }
  int32_t getMouseEventButtons() override { return kPrimaryButton; }
  // Both key queries answer from the same field, so a test sets the keys once whichever query the
  // code under test asks.
  int32_t getCachedModifiers() override { return modifiers; }
  int32_t getModifierKeys() override { return modifiers; }
  int32_t modifiers = 0;

 private:
  UControllerFacade* previous = nullptr;
};

class GEditModifierPoolTest : public ::testing::Test {
 protected:
  // The pool is one instance for the process and the free functions fill it too, so it is emptied
  // before each test; sets left behind would upset the counts and the defaults.
  void SetUp() override { GEditModifierPool::instance().removeAll(); }
  void TearDown() override {
    GEditModifierPool::instance().removeAll();
    UControlHooks::editModifier = nullptr;
  }
};
using GEditModifiersTest = GEditModifierPoolTest;

TEST_F(GEditModifiersTest, StoresTheKeyTextsAndNoneForZero) {
  GEditModifiers set("Drag & Drop");
  set.setModifier("Copy", 2);
  set.setModifier("Shared Copy", 0);
  // The value is 13, and its text lists the keys from the lowest bit up: 1 is Shift, 4 Ctrl, 8
  // Meta, while Alt (2) is absent.
  set.setModifier("Constraint Direction", 1 | 4 | 8);
  FAttributes stored;
  ASSERT_TRUE(set.storeAttributes(stored));
  EXPECT_STREQ(stored.getString("Copy"), "Alt");
  EXPECT_STREQ(stored.getString("Shared Copy"), "none");
  EXPECT_STREQ(stored.getString("Constraint Direction"), "Shift+Ctrl+Meta");
}

TEST_F(GEditModifiersTest, LoadsOnlyEntriesItHas) {
  struct Case {
    const char* text;
    int32_t bits;
  };
  // The order of the words does not matter: "Ctrl+Shift" is 4 + 1 = 5. "Option" reads as Alt's
  // bit, and "Command+Control" gives the bits 4 and 8 together.
  const Case cases[] = {{"Ctrl+Shift", 5}, {"Option", 2}, {"Command+Control", 12}, {"none", 0}, {"Alt+Meta", 10}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    GEditModifiers set("Drag & Drop");
    // No case expects 1, so a text that failed to load would show as an unchanged value.
    set.setModifier("Copy", 1);
    FAttributes stored;
    stored.setString("Copy", c.text);
    stored.setString("Unknown", "Alt");
    ASSERT_TRUE(set.loadAttributes(stored));
    EXPECT_EQ(set.getModifier("Copy"), c.bits);
    EXPECT_EQ(set.count(), 1);  // "Unknown" was ignored
    EXPECT_FALSE(set.hasEntry("Unknown"));
  }
  GEditModifiers untouched("S");
  untouched.setModifier("Copy", 2);
  FAttributes empty;
  untouched.loadAttributes(empty);
  EXPECT_EQ(untouched.getModifier("Copy"), 2);
}

TEST_F(GEditModifierPoolTest, StoresEachSetAsANestedList) {
  addDragDropModifiers(2, 3, 4);
  addSelectToolModifier("Toggle", 1);
  addSelectToolModifier("Add", 4);
  GEditModifierPool& pool = GEditModifierPool::instance();
  ASSERT_EQ(pool.count(), 2);
  // The second call extended the existing "Select Tool" set, which is why the pool holds two sets
  // and not three.
  EXPECT_EQ(pool.find("Select Tool")->count(), 2);
  FAttributes stored;
  pool.storeAttributes(stored);
  ASSERT_NE(stored.getAttributes("Drag & Drop"), nullptr);
  EXPECT_STREQ(stored.getAttributes("Drag & Drop")->getString("Shared Copy"), "Shift+Alt");
  EXPECT_STREQ(stored.getAttributes("Select Tool")->getString("Add"), "Ctrl");

  GEditModifierPool copy(pool);
  copy.find("Drag & Drop")->setModifier("Copy", 8);
  EXPECT_EQ(getCopyModifier(), 2);  // the copy's sets are its own
  // The attributes were stored while Copy was still 2, so loading them undoes the copy's 8.
  copy.loadAttributes(stored);
  EXPECT_EQ(copy.find("Drag & Drop")->getModifier("Copy"), 2);
}

TEST_F(GEditModifierPoolTest, WithoutADragAndDropSetTheDefaultsHold) {
  EXPECT_EQ(getCopyModifier(), 2);
  EXPECT_EQ(getSharedCopyModifier(), 3);
  EXPECT_EQ(getConstraintDirectionModifier(), 4);
  // An entry of 0 counts as an assignment: the shared copy then reads 0 and does not fall back to
  // its default 3.
  addDragDropModifiers(8, 0, 1);
  EXPECT_EQ(getCopyModifier(), 8);
  EXPECT_EQ(getSharedCopyModifier(), 0);
  EXPECT_EQ(getConstraintDirectionModifier(), 1);
}

TEST_F(GEditModifierPoolTest, TheSelectToolModifierMatchesTheLiveKeysOnly) {
  PressState press;
  EXPECT_FALSE(isSelectToolModifier("Toggle"));  // no set
  addSelectToolModifier("Toggle", 1);
  addSelectToolModifier("Cleared", 0);
  press.modifiers = 1;
  EXPECT_TRUE(isSelectToolModifier("Toggle"));
  // The held keys must equal the entry exactly: 1 | 4 is 5, which contains Shift but is not 1.
  press.modifiers = 1 | 4;
  EXPECT_FALSE(isSelectToolModifier("Toggle"));
  // With no key held the live keys are 0 as well, so a plain comparison with the cleared entry
  // would match; the 0 has to be ruled out separately.
  press.modifiers = 0;
  EXPECT_FALSE(isSelectToolModifier("Cleared"));  // a cleared entry never matches
  EXPECT_FALSE(editModifierHeld("Select Tool", "Cleared"));
}

TEST_F(GEditModifierPoolTest, TheControlsSetAssignsCtrlToTheReset) {
  ASSERT_TRUE(GEditModifierPool::addControlsSet());
  const GEditModifiers* set = GEditModifierPool::instance().find("Controls");
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(set->getModifier("Reset to Default Value"), 4);
  // Set names are matched with their case.
  EXPECT_EQ(GEditModifierPool::instance().find("controls"), nullptr);
}

TEST_F(GEditModifierPoolTest, AControlResetsOnTheModifierTheUserAssigned) {
  ASSERT_TRUE(GEditModifierPool::addControlsSet());
  // Replaces the Ctrl that the set starts with, so the Ctrl click below must no longer reset.
  GEditModifierPool::instance().find("Controls")->setModifier("Reset to Default Value", UControllerFacade::kAlt);
  PressState press;
  UControl knob(URect(0, 0, 10, 10), "k", 9, 0, 20, 3);
  press.modifiers = UControllerFacade::kCtrl;
  EXPECT_FALSE(knob.resetOnClick());
  press.modifiers = UControllerFacade::kAlt;
  EXPECT_TRUE(knob.resetOnClick());
  EXPECT_EQ(knob.getIntValue(), 3);
}

TEST_F(GEditModifierPoolTest, TheFirstSetOfTheProcessPoolRunsTheHookOnce) {
  // Static so that the lambda reaches it without a capture, and set to 0 again because a repeated
  // run in the same process would find the old count.
  static int calls = 0;
  calls = 0;
  GEditModifierPool::setFirstSetHook([] { ++calls; });
  // A pool of its own: its first set must leave the process pool's hook alone.
  GEditModifierPool other;
  other.add(new GEditModifiers("Elsewhere"));
  EXPECT_EQ(calls, 0);
  addDragDropModifiers(2, 3, 4);
  addSelectToolModifier("Toggle", 1);
  EXPECT_EQ(calls, 1);
  // The hook outlives the test unless it is cleared, and later tests also add a first set to the
  // emptied pool.
  GEditModifierPool::setFirstSetHook(nullptr);
}

}  // namespace
