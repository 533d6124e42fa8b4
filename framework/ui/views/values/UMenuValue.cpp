// Index and tag mode of the menu value, and the menu seam's shared pieces.
#include "framework/ui/views/values/UMenuValue.h"

#include <cstring>
#include <new>

#include "framework/core/FHostClassEntry.h"

// Holds a number that picks an item of a menu, by its index or, in tag mode, by the item's tag.
// Copies of a value share one counted menu, and the shown text and stepping look the item up
// afresh on each call. The range is stored instead: setTagMode leaves it as it was until
// updateRange runs.
bool IMenuItem::isSeparator() { return std::strcmp(getItemTitle(), kSeparatorTitle) == 0; }

IMenu* IMenu::createEmpty() {
  CmObject* object = ClassRegistry::createByName("UMenu");
  if (!object) return nullptr;
  IMenu* face = nullptr;
  object->queryInterface(IID_IMenu, reinterpret_cast<void**>(&face));
  // A successful query added its own reference, so dropping the creation's leaves the caller with
  // one; after a failed query, null is returned.
  object->release();
  return face;
}

namespace {

IUnknown* newMenuValue() {
  auto* value = new (std::nothrow) UMenuValue;
  return value ? value->asIValue() : nullptr;
}
void registerMenuValue() { registerUidCreator(CID_UMenuValue, &newMenuValue); }
[[maybe_unused]] const bool queued = addDeferredRegistration(&registerMenuValue);

// Smallest and largest tag of the plain items, sub-menus walked in place. An empty menu resets
// the bounds gathered so far, as the range always did.
void gatherTags(IMenu* menu, bool& any, int32_t& low, int32_t& high, int32_t depth) {
  const int32_t count = menu->countItems();
  if (count == 0) {
    any = false;
    low = high = 0;
    return;
  }
  for (int32_t i = 0; i < count; ++i) {
    IMenuItem* item = menu->getMenuItem(i);
    if (!item) continue;
    if (IMenu* sub = item->getItemSubMenu()) {
      // Caps the recursion for menus nested in a loop; the top menu is depth 0, and items below
      // depth 64 are left out.
      if (depth < 64) gatherTags(sub, any, low, high, depth + 1);
      continue;
    }
    const int32_t tag = item->getItemTag();
    // The first tag sets both bounds, so tags 5 and 9 give 5 to 9, not 0 to 9.
    if (!any || tag < low) low = tag;
    if (!any || tag > high) high = tag;
    any = true;
  }
}

}  // namespace

UMenuValue::UMenuValue(IMenu* given, bool tagMode) : UIntValue(0, 1), options(tagMode ? kTagMode : 0) {
  if (given) {
    given->addRef();
    menu = given;
  } else {
    menu = IMenu::createEmpty();
  }
  if (menu) menu->setMenuFlags(menu->getMenuFlags() | IMenu::kValueMenu);
  updateRange();
}

UMenuValue::UMenuValue(const UMenuValue& other) : UIntValue(other), menu(other.menu), options(other.options) {
  if (menu) menu->addRef();
}

UMenuValue::~UMenuValue() { cmRelease(menu); }

HRESULT UMenuValue::queryInterface(const GUID& iid, void** object) {
  if (object && isEqualGUID(iid, IID_IMenuValueFace)) {
    addRef();
    *object = asMenuValue();
    return S_OK;
  }
  return UIntValue::queryInterface(iid, object);
}

void UMenuValue::setTagMode(bool state) { options = state ? (options | kTagMode) : (options & ~kTagMode); }

void UMenuValue::updateRange() {
  if (!isTagMode()) {
    setMin(0);
    setMax(menu ? menu->countItems() - 1 : -1);
    return;
  }
  bool any = false;
  int32_t low = 0;
  int32_t high = 0;
  if (menu) gatherTags(menu, any, low, high, 0);
  setMin(low);
  setMax(high);
}

// Tags pass unchanged, since the range says little about them: with tags 10 and 50, 30 lies inside
// yet matches no item.
int32_t UMenuValue::clamp(int32_t number) const { return isTagMode() ? number : UIntValue::clamp(number); }

void UMenuValue::toString(CmStr& text) const {
  IMenuItem* item = nullptr;
  if (menu) item = isTagMode() ? menu->findItemByTag(value) : menu->getMenuItem(value);
  text = item && !item->isSeparator() ? item->getItemTitle() : kNoItemText;
}

void UMenuValue::step(int32_t direction) {
  if (!menu) return;
  int32_t position = value;
  if (isTagMode()) {
    IMenuItem* current = menu->findItemByTag(value);
    // findItemByTag also searches sub-menus but indexOfItem knows only direct items, so a value
    // chosen inside a sub-menu gives -1 and is not stepped.
    position = current ? menu->indexOfItem(current) : -1;
    if (position < 0) return;
  }
  for (;;) {
    // With a separator at 1, a step up from 0 lands on 2. Past either end getMenuItem answers
    // null, so the value stays and does not wrap.
    position += direction;
    IMenuItem* item = menu->getMenuItem(position);
    if (!item) return;
    if (item->isSeparator()) continue;
    editValue(isTagMode() ? item->getItemTag() : position);
    return;
  }
}

void UMenuValue::decrement() { step(-1); }
void UMenuValue::increment() { step(1); }
