/*
 * Turns an integer value into a menu and sets the value from the user's pick. The texts come from
 * stepping the value itself through its range with notification off, so the value changes briefly
 * and is put back before the menu shows. The popup works either on a menu value's own menu or on
 * one built for the occasion, and both end in the value's user setter and one release.
 */
#include "framework/ui/widgets/UValueMenu.h"

#include "framework/core/CmStr.h"
#include "framework/ui/views/values/IMenu.h"
#include "framework/ui/views/values/UMenuValue.h"
#include "framework/ui/views/values/UValue.h"

namespace {

constexpr uint32_t kValueMenuBreakFlag = 0x4;

void checkValueMenuItem(IMenuItem* item, bool on) {
  // A null item is accepted, since the popup passes on whatever its lookup found. The other state
  // bits stay as they are.
  if (!item) return;
  const int32_t state = item->getItemState();
  item->setItemState(on ? (state | IMenuItem::kStateChecked) : (state & ~IMenuItem::kStateChecked));
}

}  // namespace

IMenu* buildValueMenu(UValue* value, CmObject* target, bool menuBreak, bool noCheck) {
  if (!value) return nullptr;
  IMenu* menu = IMenu::createEmpty();
  if (!menu) return nullptr;
  menu->setMenuFlags(IMenu::kValueMenu | (menuBreak ? kValueMenuBreakFlag : 0));
  const int32_t before = value->getValue();
  const std::vector<CmStr> texts = valueTextsOf(value);
  // Texts arrive in range order from the minimum, so counting along gives each item its number: a
  // range of 5 to 7 yields tags 5, 6 and 7.
  int32_t n = value->getMin();
  for (const CmStr& text : texts) {
    IMenuItem* item = menu->addMenuItem(text.text(), n, target, nullptr, 0);
    if (!noCheck && n == before) checkValueMenuItem(item, true);
    ++n;
  }
  return menu;
}

std::vector<CmStr> valueTextsOf(UValue* value) {
  std::vector<CmStr> texts;
  if (!value) return texts;
  const int32_t before = value->getValue();
  // Setting every number in turn must not reach the value's dependents or its controller.
  value->enableNotify(false);
  // The 64-bit counter lets the loop end when the maximum is the largest 32-bit number.
  for (int64_t n = value->getMin(); n <= value->getMax(); ++n) {
    value->setValue(static_cast<int32_t>(n));
    CmStr text;
    value->toString(text);
    texts.push_back(text);
  }
  value->setValue(before);
  value->enableNotify(true);
  return texts;
}

int32_t popupValueMenu(const UPointCoords& where, UValue* value, bool menuBreak, bool noCheck,
                       const std::function<void(UMenuValue&, IMenu&)>& prepare) {
  if (!value) return -1;
  auto* menuValue = dynamic_cast<UMenuValue*>(value);
  IMenu* menu = menuValue ? menuValue->getMenu() : nullptr;
  const bool ownMenu = menu == nullptr;
  if (ownMenu) {
    menu = buildValueMenu(value, nullptr, menuBreak, noCheck);
    if (!menu) return -1;
  } else {
    // This extra reference balances the release at the end, which a built menu needs as well.
    menu->addRef();
    menuValue->menuOpens();
    if (prepare) prepare(*menuValue, *menu);
  }
  // Tag mode finds the current entry by its tag, index mode by its place.
  const int32_t current = value->getValue();
  const bool tagMode = !ownMenu && menuValue->isTagMode();
  IMenuItem* checked = nullptr;
  if (!ownMenu && !noCheck) {
    checked = tagMode ? menu->findItemByTag(current) : menu->getMenuItem(current);
    checkValueMenuItem(checked, true);
  }
  int32_t tag = 0;
  IMenuItem* chosen = nullptr;
  const int32_t index =
      menu->popup(where.x, where.y, -1, &tag, tagMode && !noCheck ? current : IMenu::kNoOpenTag, &chosen);
  // The value's own menu outlives the popup, so the temporary check mark is taken off again.
  if (!ownMenu) checkValueMenuItem(checked, false);
  // A negative index leaves the value alone. For a built menu over 5 to 10, index 2 sets 7.
  if (index >= 0) {
    if (tagMode)
      value->editValue(tag);
    else if (ownMenu)
      value->editValue(value->getMin() + index);
    else
      value->editValue(index);
  }
  if (!ownMenu) menuValue->menuClosed();
  menu->release();
  return index;
}
