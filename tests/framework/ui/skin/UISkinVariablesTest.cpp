// Skin variables: which declarations make a value and with what initial state, sharing per controller and
// per process, and the life of a control variable (it goes with the last control bound to it) and
// of a global one (kept after its controls go).
#include "framework/ui/skin/UISkinVariables.h"

#include <gtest/gtest.h>

#include "framework/ui/windows/controls/UControl.h"
#include "framework/ui/views/values/UValue.h"

namespace {

class SkinVariables : public ::testing::Test {
 protected:
  void SetUp() override { UISkinVariables::releaseProcessState(); }
  void TearDown() override { UISkinVariables::releaseProcessState(); }
  // A control bound to the variable, as the builder makes it: the control keeps its reference and
  // the builder lets go of the one it got.
  static UControl* controlFor(const char* declaration, CmObject* owner) {
    UValue* value = getSkinVariable(declaration, owner);
    auto* control = new UControl(URectCoords{0, 0, 10, 10}, declaration, value);
    cmRelease(value);
    return control;
  }
  CmObject controllerA;
  CmObject controllerB;
};

TEST_F(SkinVariables, ACtrlBoolIsSharedPerControllerAndGoesWithItsLastControl) {
  UControl* first = controlFor("ctrl|bool", &controllerA);
  UControl* second = controlFor("ctrl|bool", &controllerA);
  UControl* other = controlFor("ctrl|bool", &controllerB);
  ASSERT_NE(first->getValue(), nullptr);
  EXPECT_EQ(first->getValue(), second->getValue());
  EXPECT_NE(first->getValue(), other->getValue());
  first->getValue()->setValue(1);
  EXPECT_EQ(second->getValue()->getValue(), 1);
  EXPECT_EQ(other->getValue()->getValue(), 0);
  EXPECT_EQ(UISkinVariables::instance().getControlCount(), 2u);

  // Either control may go first: the other keeps the value.
  first->release();
  EXPECT_EQ(second->getValue()->getValue(), 1);
  EXPECT_EQ(UISkinVariables::instance().getControlCount(), 2u);
  second->release();
  EXPECT_EQ(UISkinVariables::instance().getControlCount(), 1u);
  // Asked again, the controller gets a fresh value in the declaration's initial state.
  UControl* again = controlFor("ctrl|bool", &controllerA);
  EXPECT_EQ(again->getValue()->getValue(), 0);
  again->release();
  other->release();
  EXPECT_EQ(UISkinVariables::instance().getControlCount(), 0u);
}

TEST_F(SkinVariables, AGlobIntIsOneValueForEveryoneAndOutlivesItsControls) {
  UControl* inA = controlFor("glob|int|0|10|5", &controllerA);
  UControl* inB = controlFor("glob|int|0|10|5", &controllerB);
  UValue* value = inA->getValue();
  ASSERT_NE(value, nullptr);
  EXPECT_EQ(inB->getValue(), value);
  EXPECT_EQ(value->getMin(), 0);
  EXPECT_EQ(value->getMax(), 10);
  EXPECT_EQ(value->getValue(), 5);
  value->setValue(8);
  inA->release();
  inB->release();
  UControl* rebuilt = controlFor("glob|int|0|10|5", &controllerA);
  EXPECT_EQ(rebuilt->getValue(), value);
  EXPECT_EQ(rebuilt->getValue()->getValue(), 8);
  rebuilt->release();
  EXPECT_EQ(UISkinVariables::instance().getGlobalCount(), 1u);
}

// The initial state of each declaration, or no variable (kNone).
constexpr int32_t kNone = -1000;
struct SpecCase {
  const char* declaration;
  int32_t value;
  int32_t minimum;
  int32_t maximum;
};

TEST_F(SkinVariables, EachSpecGivesItsInitialStateOrNoVariable) {
  const SpecCase cases[] = {
      {"glob|int|0|10|50", 10, 0, 10},  // the value stays inside the range
      {"glob|int|5", 5, 5, 5},           // a minimum above the maximum raises it
      {"glob|int|x|3|2", 2, 0, 3},       // text that is no number counts 0
      {"glob|int| -4|4|-9", -4, -4, 4},
      {"glob|int", 0, 0, 0},
      {"ctrl|bool|true", 1, 0, 1},
      {"ctrl|bool|TRUE", 0, 0, 1},  // the default rule is case-sensitive
      {"ctrl|bool|yes", 0, 0, 1},
      {"ctrl| bool |true ", 1, 0, 1},  // fields are trimmed
      {"ctrl||bool||true", 1, 0, 1},   // and empty ones dropped
      {" ctrl|bool", kNone, 0, 0},        // the scope must open the text
      {"CTRL|bool", kNone, 0, 0},
      {"ctrl |bool", kNone, 0, 0},
      {"ctrl|", kNone, 0, 0},
      {"ctrl|float|1", kNone, 0, 0},
      {"ctrl|Bool", kNone, 0, 0},
      {"view|bool", kNone, 0, 0},
      {"ctrl", kNone, 0, 0},
      {"", kNone, 0, 0},
  };
  for (const SpecCase& c : cases) {
    SCOPED_TRACE(c.declaration);
    CmRef<UValue> value(getSkinVariable(c.declaration, &controllerA));
    if (c.value == kNone) {
      EXPECT_EQ(value.get(), nullptr);
      continue;
    }
    ASSERT_NE(value.get(), nullptr);
    EXPECT_EQ(value->getValue(), c.value);
    EXPECT_EQ(value->getMin(), c.minimum);
    EXPECT_EQ(value->getMax(), c.maximum);
  }
  EXPECT_EQ(getSkinVariable(nullptr, &controllerA), nullptr);
}

TEST_F(SkinVariables, TheWholeTextIsTheKey) {
  CmRef<UValue> plain(getSkinVariable("ctrl|bool|true|a", &controllerA));
  CmRef<UValue> other(getSkinVariable("ctrl|bool|true|b", &controllerA));
  ASSERT_NE(plain.get(), nullptr);
  ASSERT_NE(other.get(), nullptr);
  EXPECT_NE(plain.get(), other.get());
  EXPECT_EQ(plain->getValue(), 1);
  EXPECT_EQ(other->getValue(), 1);
  CmRef<UValue> spaced(getSkinVariable("glob|int|0|10 ", nullptr));
  CmRef<UValue> tight(getSkinVariable("glob|int|0|10", nullptr));
  EXPECT_NE(spaced.get(), tight.get());
  EXPECT_EQ(UISkinVariables::instance().getGlobalCount(), 2u);
}

}  // namespace
