// The choices of a value as a menu: a range built item by item without telling the value's
// dependents, and a menu value's own menu by tag or by index, each set through the user setter.
#include "framework/ui/widgets/UValueMenu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/app/UMenu.h"
#include "framework/ui/views/values/UMenuValue.h"
#include "framework/ui/views/values/UValueKinds.h"
#include "tests/framework/ui/widgets/SwitchTestSupport.h"

namespace {

using namespace switch_test;

class ValueMenuTest : public SwitchFixture {};

TEST_F(ValueMenuTest, ARangeMenuListsEveryNumberAndChecksTheCurrentOne) {
  CmRef<UValue> value(new UIntValue(-1, 2));
  value->setValue(1);
  value->setObject(&log, 3, false);
  IMenu* menu = buildValueMenu(value.get(), nullptr, true, false);
  ASSERT_NE(menu, nullptr);
  ASSERT_EQ(menu->countItems(), 4);
  std::vector<int32_t> tags, checked;
  for (int32_t i = 0; i < 4; ++i) {
    tags.push_back(menu->getMenuItem(i)->getItemTag());
    checked.push_back((menu->getMenuItem(i)->getItemState() & IMenuItem::kStateChecked) != 0);
  }
  EXPECT_EQ(tags, std::vector<int32_t>({-1, 0, 1, 2}));
  EXPECT_EQ(checked, std::vector<int32_t>({0, 0, 1, 0}));
  EXPECT_EQ(menu->getMenuFlags() & 0x4, 0x4u);
  menu->release();
  deliverChanges();
  EXPECT_EQ(value->getValue(), 1);
  EXPECT_TRUE(log.sets.empty());
  // The chosen row is the minimum plus its index.
  hl::answerPopupMenu("#1");
  EXPECT_EQ(popupValueMenu(UPointCoords{10, 10}, value.get(), false, true), 0);
  EXPECT_EQ(value->getValue(), -1);
  EXPECT_EQ(log.sets, std::vector<int32_t>({-1}));
}

TEST_F(ValueMenuTest, AMenuValueTakesTheChosenItemsTagOrIndex) {
  for (const bool tagMode : {true, false}) {
    UMenu* menu = new UMenu(UMenu::kPopupMenu);
    menu->addItem("Ten", 10, nullptr);
    menu->addItem("Twenty", 20, nullptr);
    menu->addItem("Thirty", 30, nullptr);
    CmRef<UMenuValue> value(new UMenuValue(menu, tagMode));
    menu->release();
    hl::answerPopupMenu("Twenty");
    EXPECT_EQ(popupValueMenu(UPointCoords{10, 10}, value.get(), false, false), 1) << tagMode;
    EXPECT_EQ(value->getValue(), tagMode ? 20 : 1) << tagMode;
    // The check mark is taken off again once the menu has closed.
    for (int32_t i = 0; i < 3; ++i) EXPECT_FALSE(menu->itemAt(i)->isChecked()) << tagMode << i;
    hl::answerPopupMenu("");
    EXPECT_LT(popupValueMenu(UPointCoords{10, 10}, value.get(), false, false), 0);
    EXPECT_EQ(value->getValue(), tagMode ? 20 : 1);
  }
}

}  // namespace
