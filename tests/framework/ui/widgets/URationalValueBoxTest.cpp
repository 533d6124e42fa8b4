// The rational value box over the real up/down boxes it makes by class name: a press on the left
// box's upper half raises the numerator, one on the right box's lower half lowers the denominator.
#include "framework/ui/windows/controls/URationalValueBox.h"

#include <gtest/gtest.h>

#include "framework/ui/views/values/UValueKinds.h"
#include "framework/ui/widgets/UUpDownBox.h"
#include "tests/framework/ui/widgets/SwitchTestSupport.h"

namespace {

using namespace switch_test;

class RationalBoxTest : public SwitchFixture {};

TEST_F(RationalBoxTest, ItsUpDownBoxesStepTheNumeratorAndTheDenominator) {
  CmRef<URationalValue> fraction(new URationalValue());
  fraction->setFraction(3, 4);
  // At (10, 10) of the window: the box's top-left is (110, 110) on the screen.
  auto* box = window->add(new URationalValueBox(URectCoords{10, 10, 70, 26}, 0, "", fraction.get()));
  auto* top = dynamic_cast<UUpDownBox*>(box->getNumeratorBox());
  auto* bottom = dynamic_cast<UUpDownBox*>(box->getDenominatorBox());
  ASSERT_NE(top, nullptr);
  ASSERT_NE(bottom, nullptr);
  EXPECT_EQ(top->getIntValue(), 3);
  EXPECT_EQ(bottom->getIntValue(), 4);
  struct Case {
    UPointCoords at;  // on the screen
    int32_t numerator, denominator;
  } cases[] = {
      {{115, 113}, 4, 4},  // the left box (0..10 of the box), upper half
      {{166, 124}, 4, 3},  // the right box (51..61), lower half
  };
  for (const Case& c : cases) {
    pressAndRelease(c.at, 100, c.at);  // one step: the repeat waits 200 ms
    deliverChanges();
    EXPECT_EQ(fraction->getNumerator(), c.numerator);
    EXPECT_EQ(fraction->getDenominator(), c.denominator);
  }
  EXPECT_EQ(top->getIntValue(), 4);
  EXPECT_EQ(bottom->getIntValue(), 3);
}

}  // namespace
