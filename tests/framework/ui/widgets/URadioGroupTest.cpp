// Radio groups: the "radiogroup" words, a group of member switches following its value (with and
// without a controller, raising the maximum, enabled state), the control that builds a button per
// entry of a string list (cells, titles, an untouched value, bitmaps, its class test, following
// its value both ways), and the bare value group (names, lookups, one member on, its index).
#include "framework/ui/widgets/URadioGroup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/ui/graphics/UBitmap.h"
#include "framework/ui/views/values/UValueKinds.h"
#include "framework/ui/widgets/UCheckBox.h"
#include "tests/framework/ui/widgets/SwitchTestSupport.h"

namespace {

using namespace switch_test;

TEST(RadioGroupKeywordTest, RespectValueAndTheAlignWord) {
  ASSERT_EQ(std::size(URadioGroup::kOptionWords), 1u);
  EXPECT_STREQ(URadioGroup::kOptionWords[0].word, "respectValue");
  EXPECT_EQ(URadioGroup::kOptionWords[0].bits, 0x1u);
  EXPECT_EQ(styleBitsOf(URadioGroup::kOptionWords, 1, "respectValue"), 0x1u);
  EXPECT_EQ(URadioGroupControl::alignmentFromWord("horiz"), 0x200);
  EXPECT_EQ(URadioGroupControl::alignmentFromWord("vert"), 0x100);
  EXPECT_EQ(URadioGroupControl::alignmentFromWord(nullptr), 0x100);
}

// The numbers of the values, in order.
std::vector<int32_t> radioNumbers(const std::vector<CmRef<UValue>>& values) {
  std::vector<int32_t> out;
  for (const CmRef<UValue>& v : values) out.push_back(v->getValue());
  return out;
}

class RadioGroupTest : public SwitchFixture {
 protected:
  // A group at (10, 10) in the window; member i is an "onoff" switch at (0, 10 i) in it, so
  // kInside falls on member 0.
  URadioGroup* placeGroup(UValue* value, uint32_t groupFlags, const std::vector<int32_t>& initial) {
    auto* group = new URadioGroup(URectCoords{10, 10, 40, 60}, "g", value, groupFlags);
    for (size_t i = 0; i < initial.size(); ++i) addMember(group, initial[i]);
    return group;
  }
  void TearDown() override {
    memberValues.clear();
    strip = CmRef<UDIBitmap>();
    SwitchFixture::TearDown();
  }
  void addMember(URadioGroup* group, int32_t number) {
    if (!strip.get()) strip = CmRef<UDIBitmap>(newStrip(4));
    CmRef<UValue> own(new UValue);
    own->setValue(number);
    const int32_t top = 10 * static_cast<int32_t>(memberValues.size());
    group->addSubview(new USwitch(URectCoords{0, top, 1, top + 1}, own.get(), strip.get(), USwitchBase::kOnOff));
    memberValues.push_back(own);
  }
  // The changes delivered until none is left.
  static void settle() {
    for (int32_t i = 0; i < 4; ++i) deliverChanges();
  }
  CmRef<UValue> ranged(int32_t minimum, int32_t maximum, int32_t number, bool logged) {
    CmRef<UValue> value(new UIntValue(minimum, maximum));
    value->setValue(number);
    if (logged) value->setObject(&log, 9, false);
    return value;
  }

  CmRef<UDIBitmap> strip;
  std::vector<CmRef<UValue>> memberValues;
};

TEST_F(RadioGroupTest, MembersFollowTheGroupValueAndAClickedMemberSetsItThroughTheUserSetter) {
  CmRef<UValue> value = ranged(0, 2, 0, true);
  URadioGroup* group = window->add(placeGroup(value.get(), 0, {0, 1, 0}));
  settle();
  EXPECT_EQ(radioNumbers(memberValues), std::vector<int32_t>({1, 0, 0}));
  value->setValue(2);
  settle();
  EXPECT_EQ(radioNumbers(memberValues), std::vector<int32_t>({0, 0, 1}));
  EXPECT_TRUE(log.sets.empty());
  pressAndRelease(kInside, 40, kInside);
  settle();
  EXPECT_EQ(value->getValue(), 0);
  EXPECT_EQ(log.sets, std::vector<int32_t>({0}));
  EXPECT_EQ(radioNumbers(memberValues), std::vector<int32_t>({1, 0, 0}));
  // An index that names no member turns nothing on.
  value->setMax(5);
  value->setValue(4);
  settle();
  EXPECT_EQ(radioNumbers(memberValues), std::vector<int32_t>({1, 0, 0}));
  EXPECT_EQ(group->countMembers(), 3);
}

// A member switched on is heard as it changes, not at the next idle: at no moment are two
// members on or the group's value behind.
TEST_F(RadioGroupTest, AMemberSwitchedOnIsHeardAtOnce) {
  CmRef<UValue> value = ranged(0, 2, 2, true);
  window->add(placeGroup(value.get(), 0, {0, 0, 1}));
  settle();
  ASSERT_EQ(radioNumbers(memberValues), std::vector<int32_t>({0, 0, 1}));
  memberValues[0]->editValue(1);
  EXPECT_EQ(value->getValue(), 0);
  EXPECT_EQ(log.sets, std::vector<int32_t>({0}));
  EXPECT_EQ(radioNumbers(memberValues), std::vector<int32_t>({1, 0, 0}));
  memberValues[1]->editValue(1);
  EXPECT_EQ(value->getValue(), 1);
  EXPECT_EQ(radioNumbers(memberValues), std::vector<int32_t>({0, 1, 0}));
  // What the idle then delivers changes nothing.
  settle();
  EXPECT_EQ(value->getValue(), 1);
  EXPECT_EQ(log.sets, std::vector<int32_t>({0, 1}));
  EXPECT_EQ(radioNumbers(memberValues), std::vector<int32_t>({0, 1, 0}));
}

// The group's own value moved from outside (its controller, another control bound to it) is heard
// as it changes too: the members follow before the next idle, in the group and in a copy of it.
TEST_F(RadioGroupTest, TheGroupsOwnValueIsHeardAtOnce) {
  CmRef<UValue> value = ranged(0, 2, 0, true);
  URadioGroup* group = window->add(placeGroup(value.get(), 0, {1, 0, 0}));
  settle();
  ASSERT_EQ(radioNumbers(memberValues), std::vector<int32_t>({1, 0, 0}));
  value->setValue(2);
  EXPECT_EQ(radioNumbers(memberValues), std::vector<int32_t>({0, 0, 1}));
  value->setValue(1);
  EXPECT_EQ(radioNumbers(memberValues), std::vector<int32_t>({0, 1, 0}));
  settle();
  EXPECT_EQ(radioNumbers(memberValues), std::vector<int32_t>({0, 1, 0}));
  // The members followed; none of that went back to the group's controller.
  EXPECT_TRUE(log.sets.empty());
  EXPECT_EQ(group->countMembers(), 3);

  // A copy of a group outside any window, left alone by its original.
  memberValues.clear();
  CmRef<UValue> other = ranged(0, 2, 0, true);
  CmRef<URadioGroup> original(placeGroup(other.get(), 0, {1, 0, 0}));
  CmRef<URadioGroup> copy(static_cast<URadioGroup*>(original->clone()));
  ASSERT_TRUE(copy);
  original = CmRef<URadioGroup>();
  other->setValue(2);
  EXPECT_EQ(radioNumbers(memberValues), std::vector<int32_t>({0, 0, 1}));
}

TEST_F(RadioGroupTest, WithoutAControllerAMemberAlreadyOnChoosesTheIndex) {
  CmRef<UValue> value = ranged(0, 5, 0, false);
  CmRef<URadioGroup> group(placeGroup(value.get(), 0, {0, 1, 0}));
  // The group's maximum started at 0 and grew with the members.
  EXPECT_EQ(value->getMax(), 2);
  EXPECT_EQ(value->getValue(), 1);
  // A control whose value is already a member does not join again.
  ASSERT_NE(strip.get(), nullptr);
  group->addSubview(new USwitch(URectCoords{0, 0, 1, 1}, memberValues[0].get(), strip.get(), USwitchBase::kOnOff));
  EXPECT_EQ(group->countMembers(), 3);
}

TEST_F(RadioGroupTest, TheMaximumGrowsWithTheMembersUnlessTheValueIsRespected) {
  struct Case {
    const char* what;
    uint32_t groupFlags;
    bool controller;
    int32_t maximum;
    int32_t beforeAttach, afterAttach;
  };
  const Case cases[] = {
      {"raised to the fourth member", 0, true, 1, 3, 3},
      {"never lowered", 0, true, 5, 5, 5},
      {"respected until attached", URadioGroup::kRespectValue, false, 7, 7, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    memberValues.clear();
    CmRef<UValue> value = ranged(0, c.maximum, 0, c.controller);
    URadioGroup* group = placeGroup(value.get(), c.groupFlags, {0, 0, 0, 0});
    EXPECT_EQ(value->getMax(), c.beforeAttach);
    window->add(group);
    EXPECT_EQ(value->getMax(), c.afterAttach);
    window->window->removeSubview(group);
    group->release();
  }
}

TEST_F(RadioGroupTest, TheGroupValuesEnabledStateReachesTheViewAndEveryMember) {
  CmRef<UValue> value = ranged(0, 2, 0, true);
  value->setEnabled(false);
  URadioGroup* group = window->add(placeGroup(value.get(), 0, {0, 0}));
  EXPECT_FALSE(memberValues[0]->isEnabled());
  EXPECT_FALSE(memberValues[1]->isEnabled());
  value->setEnabled(true);
  settle();
  EXPECT_TRUE(group->isEnabled());
  EXPECT_TRUE(memberValues[0]->isEnabled());
  EXPECT_TRUE(memberValues[1]->isEnabled());
  value->setEnabled(false);
  settle();
  EXPECT_FALSE(group->isEnabled());
  EXPECT_FALSE(memberValues[1]->isEnabled());
}

class RadioGroupControlTest : public SwitchFixture {
 protected:
  static constexpr const char* kTexts[] = {"Sine", "Saw", "Square", nullptr};
  // A list of the three texts at `number`, told to the log.
  CmRef<UStringListValue> list(int32_t number) {
    CmRef<UStringListValue> value(new UStringListValue(kTexts));
    value->setValue(number);
    value->setObject(&log, 3, false);
    return value;
  }
  static std::string frameOf(const UView* view) {
    const URect& f = view->getFrame();
    return std::to_string(f.left) + " " + std::to_string(f.top) + " " + std::to_string(f.right) + " " +
           std::to_string(f.bottom);
  }
  static void settle() {
    for (int32_t i = 0; i < 4; ++i) deliverChanges();
  }
  // A column of the list's buttons at (10, 10) in the window, so kInside falls on the first.
  URadioGroupControl* placeControl(UValue* value) {
    return window->add(new URadioGroupControl(URectCoords{10, 10, 90, 70}, URadioGroupControl::kVertical, value, nullptr));
  }
  static std::vector<int32_t> numbersOf(const URadioGroupControl* control) {
    std::vector<int32_t> out;
    for (int32_t i = 0; i < 3; ++i) out.push_back(control->getNthControl(i)->getIntValue());
    return out;
  }
};

TEST_F(RadioGroupControlTest, ButtonsFillTheirCellsTitledWithTheTextsAndTheValueStaysUntold) {
  struct Case {
    const char* what;
    URectCoords frame;
    uint16_t flags;
    std::vector<std::string> frames;
  };
  const Case cases[] = {
      {"vertical", URectCoords{0, 0, 80, 60}, URadioGroupControl::kVertical, {"0 0 80 20", "0 20 80 40", "0 40 80 60"}},
      {"horizontal", URectCoords{0, 0, 150, 60}, URadioGroupControl::kHorizontal,
       {"0 0 50 60", "50 0 100 60", "100 0 150 60"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CmRef<UStringListValue> value = list(1);
    LoggingController dependent;
    value->addDependent(&dependent);
    CmRef<URadioGroupControl> control(new URadioGroupControl(c.frame, c.flags, value.get(), nullptr));
    settle();
    EXPECT_EQ(value->getValue(), 1);
    EXPECT_TRUE(log.sets.empty());
    EXPECT_TRUE(dependent.sets.empty());
    const std::vector<UView*> buttons = control->getSubviews();
    ASSERT_EQ(buttons.size(), 3u);
    for (size_t i = 0; i < buttons.size(); ++i) {
      EXPECT_STREQ(buttons[i]->getClassName(), "URadioButton");
      EXPECT_EQ(frameOf(buttons[i]), c.frames[i]) << i;
      EXPECT_STREQ(buttons[i]->getName(), kTexts[i]);
      // The value's choice is the button that is on.
      EXPECT_EQ(static_cast<UControl*>(buttons[i])->getIntValue(), i == 1 ? 1 : 0) << i;
    }
    value->removeDependent(&dependent);
  }
}

TEST_F(RadioGroupControlTest, AnEmptyOrMissingListBuildsNoButtons) {
  CmRef<UStringListValue> empty(new UStringListValue);
  CmRef<URadioGroupControl> onEmpty(new URadioGroupControl(URectCoords{0, 0, 80, 60}, 0x100, empty.get(), nullptr));
  EXPECT_EQ(onEmpty->countSubviews(), 0);
  CmRef<URadioGroupControl> bare(new URadioGroupControl(URectCoords{0, 0, 80, 60}, 0x100, nullptr, nullptr));
  EXPECT_EQ(bare->countSubviews(), 0);
  EXPECT_NE(dynamic_cast<UStringListValue*>(bare->getValue()), nullptr);
}

TEST_F(RadioGroupControlTest, ButtonsAndValueFollowEachOther) {
  CmRef<UStringListValue> value = list(0);
  URadioGroupControl* control = placeControl(value.get());
  auto buttonNumbers = [&] { return numbersOf(control); };
  value->setValue(2);
  settle();
  EXPECT_EQ(buttonNumbers(), std::vector<int32_t>({0, 0, 1}));
  EXPECT_TRUE(log.sets.empty());
  // A click on the first button: the value follows through its user setter.
  pressAndRelease(kInside, 40, kInside);
  settle();
  EXPECT_EQ(value->getValue(), 0);
  EXPECT_EQ(log.sets, std::vector<int32_t>({0}));
  EXPECT_EQ(buttonNumbers(), std::vector<int32_t>({1, 0, 0}));
  EXPECT_EQ(control->getNthControl(3), nullptr);
  control->getNthControl(1)->setTag(44);
  EXPECT_EQ(control->findControlWithTag(44), control->getNthControl(1));
  EXPECT_EQ(control->findControlWithTag(45), nullptr);
}

TEST_F(RadioGroupControlTest, AButtonSwitchedOnIsHeardAtOnce) {
  CmRef<UStringListValue> value = list(2);
  URadioGroupControl* control = placeControl(value.get());
  auto buttonNumbers = [&] { return numbersOf(control); };
  settle();
  ASSERT_EQ(buttonNumbers(), std::vector<int32_t>({0, 0, 1}));
  control->getNthControl(0)->getValue()->editValue(1);
  EXPECT_EQ(value->getValue(), 0);
  EXPECT_EQ(log.sets, std::vector<int32_t>({0}));
  EXPECT_EQ(buttonNumbers(), std::vector<int32_t>({1, 0, 0}));
  settle();
  EXPECT_EQ(value->getValue(), 0);
  EXPECT_EQ(buttonNumbers(), std::vector<int32_t>({1, 0, 0}));
}

// Its own value set from outside switches the buttons as it changes, not at the next idle.
TEST_F(RadioGroupControlTest, ItsOwnValueIsHeardAtOnce) {
  CmRef<UStringListValue> value = list(0);
  URadioGroupControl* control = placeControl(value.get());
  settle();
  ASSERT_EQ(numbersOf(control), std::vector<int32_t>({1, 0, 0}));
  value->setValue(2);
  EXPECT_EQ(numbersOf(control), std::vector<int32_t>({0, 0, 1}));
  value->setValue(1);
  EXPECT_EQ(numbersOf(control), std::vector<int32_t>({0, 1, 0}));
  settle();
  EXPECT_EQ(numbersOf(control), std::vector<int32_t>({0, 1, 0}));
  EXPECT_TRUE(log.sets.empty());
}

TEST_F(RadioGroupControlTest, BitmapButtonsAreSwitchesOfTheirStripsAndTheCollectionIsHeld) {
  CmRef<UBitmapCollection> strips(new UBitmapCollection);
  for (int32_t i = 0; i < 3; ++i) strips->add(newStrip(4));
  CmRef<UStringListValue> value = list(0);
  auto* control = new URadioGroupControl(URectCoords{0, 0, 80, 60}, URadioGroupControl::kVertical, value.get(),
                                         strips.get());
  EXPECT_EQ(strips->addRef(), 3u);  // the test's, the control's and this one
  strips->release();
  const std::vector<UView*> buttons = control->getSubviews();
  ASSERT_EQ(buttons.size(), 3u);
  for (size_t i = 0; i < buttons.size(); ++i) {
    auto* button = dynamic_cast<USwitch*>(buttons[i]);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->getBitmap(), strips->at(static_cast<int32_t>(i)));
    EXPECT_EQ(button->getKind(), USwitchBase::kOnOff);
    EXPECT_EQ(frameOf(button), "0 " + std::to_string(20 * i) + " 20 " + std::to_string(20 * i + 10));
  }
  control->release();
  EXPECT_EQ(strips->addRef(), 2u);
  strips->release();
}

TEST_F(RadioGroupControlTest, ItsClassTestDoesNotAnswerControl) {
  CmRef<URadioGroupControl> control(new URadioGroupControl(URectCoords{0, 0, 80, 60}, 0x100, nullptr, nullptr));
  EXPECT_STREQ(control->getClassName(), "URadioGroupControl");
  for (const char* name : {"URadioGroupControl", "UView", "CmObject"}) EXPECT_TRUE(control->isKindOf(name)) << name;
  EXPECT_FALSE(control->isKindOf("UControl"));
  CmObject* copy = control->clone();
  EXPECT_STREQ(copy->getClassName(), "URadioGroupControl");
  copy->release();
}

class RadioValueGroupTest : public SwitchFixture {
 protected:
  // Three unnamed on/off members, all off.
  static std::vector<CmRef<UValue>> threeMembers(URadioValueGroup& group) {
    std::vector<CmRef<UValue>> members;
    for (int32_t i = 0; i < 3; ++i) {
      members.emplace_back(new UValue);
      group.addMember(members.back().get(), "");
    }
    return members;
  }
};

TEST_F(RadioValueGroupTest, MembersAreNamedAndFoundByNumberOrIndex) {
  CmRef<URadioValueGroup> group(new URadioValueGroup);
  CmRef<UValue> a(new UValue), b(new UValue), c(new UValue);
  EXPECT_EQ(group->addMember(a.get(), "low"), a.get());
  group->addMember(b.get(), "high");
  group->addMember(c.get(), "");
  UStringListValue* index = group->getIndexValue();
  ASSERT_EQ(index->countItems(), 3);
  EXPECT_STREQ(index->getItemText(2), "2");
  EXPECT_EQ(index->getController(), group.get());
  EXPECT_EQ(index->getTag(), URadioValueGroup::kIndexTag);
  struct Case {
    const char* name;
    CmObject* found;
  };
  const Case cases[] = {{"index", index}, {"1", b.get()}, {"0", a.get()}, {"3", nullptr},
                        {"-1", nullptr},  {"x", nullptr}, {"indexes", nullptr}};
  for (const Case& k : cases) EXPECT_EQ(group->findObject(k.name), k.found) << k.name;
  EXPECT_EQ(group->findValue("1"), b.get());
}

TEST_F(RadioValueGroupTest, OneMemberIsOnAndTheIndexFollowsBothWays) {
  CmRef<URadioValueGroup> group(new URadioValueGroup);
  std::vector<CmRef<UValue>> members = threeMembers(*group);
  UStringListValue* index = group->getIndexValue();
  members[2]->setValue(1);
  deliverChanges();
  EXPECT_EQ(index->getValue(), 2);
  members[0]->setValue(1);
  deliverChanges();
  EXPECT_EQ(radioNumbers(members), std::vector<int32_t>({1, 0, 0}));
  EXPECT_EQ(index->getValue(), 0);
  // The index told to its controller switches the member on.
  index->editValue(1);
  for (int32_t i = 0; i < 4; ++i) deliverChanges();
  EXPECT_EQ(radioNumbers(members), std::vector<int32_t>({0, 1, 0}));
  EXPECT_EQ(index->getValue(), 1);
  // A member turning off changes nothing.
  members[1]->setValue(0);
  deliverChanges();
  EXPECT_EQ(index->getValue(), 1);
}

TEST_F(RadioValueGroupTest, AMemberSwitchedOnIsHeardAtOnceAndSoIsItsCopy) {
  CmRef<URadioValueGroup> group(new URadioValueGroup);
  std::vector<CmRef<UValue>> members = threeMembers(*group);
  members[2]->setValue(1);
  EXPECT_EQ(group->getIndexValue()->getValue(), 2);
  members[0]->setValue(1);
  EXPECT_EQ(radioNumbers(members), std::vector<int32_t>({1, 0, 0}));
  EXPECT_EQ(group->getIndexValue()->getValue(), 0);
  // A copy follows the same members as it was made to.
  CmRef<URadioValueGroup> copy(static_cast<URadioValueGroup*>(group->clone()));
  group = CmRef<URadioValueGroup>();
  members[1]->setValue(1);
  EXPECT_EQ(radioNumbers(members), std::vector<int32_t>({0, 1, 0}));
  EXPECT_EQ(copy->getIndexValue()->getValue(), 1);
  deliverChanges();
  EXPECT_EQ(radioNumbers(members), std::vector<int32_t>({0, 1, 0}));
}

TEST_F(RadioValueGroupTest, AnIndexValueThatOutlivesItsGroupTellsNoOne) {
  CmRef<UValue> member(new UValue);
  CmRef<UStringListValue> index;
  {
    CmRef<URadioValueGroup> group(new URadioValueGroup);
    group->addMember(member.get(), "only");
    index = CmRef<UStringListValue>::share(group->getIndexValue());
    CmRef<URadioValueGroup> copy(static_cast<URadioValueGroup*>(group->clone()));
    EXPECT_EQ(copy->getIndexValue(), index.get());
    EXPECT_EQ(copy->countMembers(), 1);
  }
  EXPECT_EQ(index->getController(), nullptr);
  // ASan reports any call into the freed group.
  index->editValue(0);
  member->setValue(1);
  deliverChanges();
  EXPECT_EQ(member->addRef(), 2u);
  member->release();
}

}  // namespace
