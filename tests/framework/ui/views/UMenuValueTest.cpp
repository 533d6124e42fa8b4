// Menu values over the application layer's menu: index mode with separators, tag mode through
// sub-menus, and a value without a menu of its own.
#include <gtest/gtest.h>

#include "framework/app/UMenu.h"
#include "framework/core/FHostClassEntry.h"
#include "framework/ui/views/values/UMenuValue.h"
#include "tests/framework/ui/views/ValuesFixture.h"

namespace values_test {
namespace {

// In index mode the value is an item's position in the menu, so three entries give the range 0 to
// 2 whatever their tags are. The separator keeps its position 1 in that range, though stepping
// passes over it.
TEST(UMenuValueTest, IndexModeSkipsSeparators) {
  CmRef<UMenu> menu(new UMenu("Choices"));
  menu->addItem("A", 1, nullptr);
  menu->addItem("~-~", 0, nullptr);
  menu->addItem("B", 2, nullptr);
  RecordingController controller;
  UMenuValue value(menu.get(), false);
  value.setObject(&controller, 0, false);
  EXPECT_TRUE(menu->getMenuFlags() & UMenu::kValueMenu);
  EXPECT_EQ(value.getMin(), 0);
  EXPECT_EQ(value.getMax(), 2);
  EXPECT_EQ(text(value), "A");
  // Position 1 holds the separator, so a single step goes from 0 to 2.
  value.increment();
  EXPECT_EQ(value.getValue(), 2);
  EXPECT_EQ(text(value), "B");
  // Already at the maximum: the value stays, and the controller hears nothing. The log count below
  // relies on that, since only 0 to 2 and 2 to 0 are in it.
  value.increment();
  EXPECT_EQ(value.getValue(), 2);
  value.decrement();
  EXPECT_EQ(value.getValue(), 0);
  EXPECT_EQ(controller.log.size(), 2u) << "each step tells the controller";
  // Setting a value directly does not skip as stepping does, so it can land on the separator.
  value.setValue(1);
  EXPECT_EQ(text(value), " - ") << "a separator shows no title";
  value.setObject(nullptr, 0, false);
}

// In tag mode the value is the tag of an item, and the range runs from the smallest to the largest
// tag. Tags 10 and 20 in the menu and 30 in the sub-menu give 10 to 30.
TEST(UMenuValueTest, TagModeWalksSubMenus) {
  CmRef<UMenu> menu(new UMenu);
  menu->addItem("Ten", 10, nullptr);
  auto* sub = new UMenu("More");
  sub->addItem("Thirty", 30, nullptr);
  menu->addItem("Twenty", 20, nullptr);
  menu->addItem(sub);
  UMenuValue value(menu.get(), true);
  EXPECT_EQ(value.getMin(), 10);
  EXPECT_EQ(value.getMax(), 30);
  value.setValue(15);
  EXPECT_EQ(value.getValue(), 15) << "tags are not clamped";
  EXPECT_EQ(text(value), " - ");
  value.setValue(30);
  EXPECT_EQ(text(value), "Thirty");
  value.setValue(10);
  // A step goes to the next item's tag, 10 to 20 here, and not to the next number.
  value.increment();
  EXPECT_EQ(value.getValue(), 20);
  value.setValue(15);
  value.increment();  // no item with the tag: nothing happens
  EXPECT_EQ(value.getValue(), 15);

  // The interface pointer holds a reference of its own, which the release at the end gives back.
  IMenuValue* face = nullptr;
  ASSERT_EQ(value.queryInterface(IID_IMenuValueFace, reinterpret_cast<void**>(&face)), S_OK);
  EXPECT_TRUE(face->isTagMode());
  EXPECT_EQ(face->getMenu(), static_cast<IMenu*>(menu.get()));
  // The range is checked after updateRange under the new mode. Back in index mode only the top
  // level counts: Ten, Twenty and the sub-menu as one entry, so the maximum is 2.
  face->setTagMode(false);
  face->updateRange();
  EXPECT_EQ(value.getMax(), 2);
  face->release();
}

TEST(UMenuValueTest, WithoutMenuAndCopies) {
  UMenuValue value;
  ASSERT_NE(value.getMenu(), nullptr) << "an empty menu is made";
  EXPECT_EQ(value.getMenu()->countItems(), 0);
  EXPECT_EQ(value.getMin(), 0);
  // The maximum is the item count less one, so an empty menu gives -1, below the minimum. The
  // value is then -1 too and matches no item, which shows as the " - " text.
  EXPECT_EQ(value.getMax(), -1);
  EXPECT_EQ(value.getValue(), -1);
  EXPECT_EQ(text(value), " - ");
  EXPECT_STREQ(value.getClassName(), "UMenuValue");
  EXPECT_TRUE(value.isKindOf("UIntValue"));
  EXPECT_EQ(value.getClassInfo(), &UIntValue::classInfo);

  // With no tags to compare, tag mode falls back to the range 0 to 0, unlike the 0 to -1 of index
  // mode.
  UMenuValue tagged(nullptr, true);
  EXPECT_EQ(tagged.getMin(), 0);
  EXPECT_EQ(tagged.getMax(), 0);

  CmRef<UMenu> menu(new UMenu);
  menu->addItem("One", 1, nullptr);
  {
    UMenuValue first(menu.get());
    CmRef<CmObject> copy(first.clone());
    // One reference each for the local, the first value and its clone: the clone shares the menu
    // and does not copy it. Both values give theirs back at the end of the block, which leaves 1.
    EXPECT_EQ(menu->getRefCount(), 3);
  }
  EXPECT_EQ(menu->getRefCount(), 1);

  // The class registers itself late, so the pending registrations have to run before it can be
  // made by its id.
  runDeferredRegistrations();
  IUnknown* made = createInstanceForUid(CID_UMenuValue);
  ASSERT_NE(made, nullptr);
  auto* byId = dynamic_cast<UMenuValue*>(UValue::fromIValue(static_cast<IValue*>(made)));
  ASSERT_NE(byId, nullptr);
  EXPECT_FALSE(byId->isTagMode());
  made->release();
}

// Selecting an item sends its target the "MenuSelect" message. The rest covers lookup by position
// and tag, and what a nested menu takes from its parent.
TEST(UMenuValueTest, MenuItemsSelectTheirTargets) {
  RecordingController target;
  UMenu menu;
  UMenuItem* item = menu.addItem("Go", 42, &target);
  EXPECT_EQ(item->select(), 1);
  EXPECT_EQ(target.log, std::vector<std::string>{"MenuSelect"});
  EXPECT_EQ(menu.indexOfItem(item), 0);
  EXPECT_EQ(menu.findItemByTag(42), item);
  EXPECT_EQ(menu.findItemByTag(43), nullptr);
  EXPECT_EQ(menu.itemAt(1), nullptr);
  // A menu answers with itself and a plain item with null, which is how the two are told apart
  // when walking a tree.
  EXPECT_EQ(menu.getSubMenu(), &menu);
  EXPECT_EQ(item->getSubMenu(), nullptr);

  UMenu popup(UMenu::kPopupMenu);
  popup.addSeparator();
  UMenu* sub = popup.addSubMenu("Pads");
  sub->addItem("Kick", 6, nullptr)->setChecked(true);
  EXPECT_TRUE(popup.getFlags() & UMenu::kPopupMenu);
  EXPECT_TRUE(popup.itemAt(0)->isSeparator());
  EXPECT_EQ(popup.itemAt(1)->getSubMenu(), sub);
  EXPECT_EQ(sub->getTag(), -1);
  EXPECT_TRUE(sub->getFlags() & UMenu::kPopupMenu) << "sub-menus take their menu's choice bit";
  EXPECT_TRUE(sub->itemAt(0)->isChecked());
  EXPECT_EQ(popup.findItemByTag(6), sub->itemAt(0)) << "found through the sub-menu";
  CmRef<CmObject> copy(popup.clone());
  // Walking the clone down to Kick's tag shows that the sub-menu and its items came along.
  EXPECT_EQ(static_cast<UMenu*>(copy.get())->itemAt(1)->getSubMenu()->itemAt(0)->getTag(), 6);
  CmRef<CmObject> byName(ClassRegistry::createByName("UMenu"));
  EXPECT_TRUE(byName && byName->isClass("UMenu"));
}

}  // namespace
}  // namespace values_test
