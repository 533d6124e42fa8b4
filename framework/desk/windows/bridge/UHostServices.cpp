/*
 * Lets modules outside the framework put commands into the application's menus, keep lists of
 * interface pointers and compare objects. Creators for the three ids are queued during static
 * initialization, so a module gets its object by id and then works through the interface. The menu
 * bar object keeps no record of its own: insertCommand writes the command number as text into the
 * new item's name, and removeCommand finds items again by that text. The comparer is one static
 * object, so its reference calls change nothing.
 */
#include "framework/desk/windows/bridge/UHostServices.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "framework/app/GCommand.h"
#include "framework/app/GCommandManager.h"
#include "framework/app/UApplication.h"
#include "framework/app/UMenu.h"
#include "framework/app/UMenuBar.h"
#include "framework/core/FHostClassEntry.h"
#include "framework/ui/windows/controller/UController.h"

namespace {

// Commands go only into the menus of an application with commands, which is told by its class
// name: its class lives in a library above this one. It inserts command items as the menu does.
UMenuBar* commandMenuBar() {
  UApplication* app = UApplication::instance;
  return app && app->isKindOf("GApplication") ? app->getMenuBar() : nullptr;
}

class Comparer final : public IObjectComparer {
 public:
  HRESULT queryInterface(const GUID& iid, void** object) override {
    if (!object) return E_INVALIDARG;
    if (isEqualGUID(iid, IID_IUnknown) || isEqualGUID(iid, IID_IObjectComparer)) {
      *object = static_cast<IObjectComparer*>(this);
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  uint32_t addRef() override { return 1; }
  uint32_t release() override { return 1; }
  // Two framework objects are compared by their object address. Otherwise both are asked for
  // IUnknown, because one object may show different pointers for its different interfaces and the
  // IUnknown pointer is the one that identifies it.
  HRESULT isSameObject(IUnknown* a, IUnknown* b) override {
    CmObject* first = bridge::frameworkObjectOf(a);
    CmObject* second = bridge::frameworkObjectOf(b);
    if (first && second) return first == second ? S_OK : S_FALSE;
    IUnknown* x = bridge::queryFace<IUnknown>(a, IID_IUnknown);
    IUnknown* y = bridge::queryFace<IUnknown>(b, IID_IUnknown);
    const bool same = x == y;
    if (x) x->release();
    if (y) y->release();
    return same ? S_OK : S_FALSE;
  }
  HRESULT compareObjects(IUnknown* a, IUnknown* b, int32_t* result) override {
    CmObject* first = bridge::frameworkObjectOf(a);
    CmObject* second = bridge::frameworkObjectOf(b);
    if (!result || !first || !second) return E_INVALIDARG;
    *result = first->compare(second);
    return S_OK;
  }
};

IUnknown* newHostMenuBar() {
  auto* bar = new (std::nothrow) UHostMenuBar;
  return bar ? static_cast<IHostMenuBar*>(bar) : nullptr;
}
IUnknown* newHostList() {
  auto* list = new (std::nothrow) UHostList;
  return list ? static_cast<IHostList*>(list) : nullptr;
}
IUnknown* theComparer() { return &objectComparer(); }
void registerHostMenuBar() { registerUidCreator(IID_IHostMenuBarFace, &newHostMenuBar); }
void registerHostList() { registerUidCreator(IID_IHostListFace, &newHostList); }
void registerComparer() { registerUidCreator(IID_IObjectComparer, &theComparer); }
// The initializer is there for its side effect. The calls are chained, so a registration that
// returns false keeps the later ones from being queued.
[[maybe_unused]] const bool hostServicesQueued = addDeferredRegistration(&registerHostMenuBar) &&
                                                 addDeferredRegistration(&registerHostList) &&
                                                 addDeferredRegistration(&registerComparer);

bool isSeparator(const UMenuItem& item) { return item.isSeparator() || item.getTitle() == UMenu::kSeparator; }

}  // namespace

CM_DEFINE_CLASS(UHostList, CmObject)

IObjectComparer& objectComparer() {
  static Comparer comparer;
  return comparer;
}

// --- UHostMenuBar --------------------------------------------------------------------------------

void UHostMenuBar::formatNumber(int32_t number, char (&text)[24]) {
  // Widening to signed 64 bits first copies the sign bit upwards: -2147483648 becomes
  // 18446744071562067968. The longest result has 20 digits, which fits the 24 characters with its
  // terminator.
  std::snprintf(text, sizeof(text), "%" PRIu64, static_cast<uint64_t>(static_cast<int64_t>(number)));
}

HRESULT UHostMenuBar::queryInterface(const GUID& iid, void** object) {
  if (object && isEqualGUID(iid, IID_IHostMenuBarFace)) {
    CmObject::addRef();
    *object = static_cast<IHostMenuBar*>(this);
    return S_OK;
  }
  return CmObject::queryInterface(iid, object);
}

HRESULT UHostMenuBar::insertCommand(int32_t number, const char* menuName, const char* title, int32_t position,
                                    const char* category, const char* name) {
  UApplication* app = UApplication::instance;
  UMenuBar* bar = commandMenuBar();
  if (!app || !bar) return E_FAIL;
  UMenu* menu = bar->findMenu(menuName);
  if (!menu) return E_INVALIDARG;
  // The position counts the items that are no separators.
  int32_t index = -1;
  // With the items A, separator, B, C and position 1, A is counted as 0, the separator is skipped
  // and B matches, so index becomes 2. A negative position, or one past the counted items, leaves
  // index at -1.
  for (int32_t i = 0, counted = 0; i < menu->countItems(); ++i) {
    if (isSeparator(*menu->itemAt(i))) continue;
    if (counted++ == position) {
      index = i;
      break;
    }
  }
  if (GCommand* command = GCommandManager::instance().findOrCreateCommand(category, name, nullptr))
    command->setCanBeDisabledFlag(false);
  UMenuItem* item = menu->addCommand(category, name, title, index);
  // The number is kept as the item's name, and removeCommand depends on this exact text.
  if (item) {
    char text[24];
    formatNumber(number, text);
    item->setName(text);
  }
  return S_OK;
}

HRESULT UHostMenuBar::removeCommand(int32_t number) {
  if (UController::instance && UController::instance->isQuitting()) return S_OK;
  UMenuBar* bar = commandMenuBar();
  if (!bar) return E_FAIL;
  char text[24];
  formatNumber(number, text);
  for (int32_t m = 0; m < bar->countMenus(); ++m) {
    UMenu* menu = bar->menuAt(m);
    // Runs from the end because a removal shifts the later items down; going forward, the item
    // after a removed one would be skipped. The search goes on after a match, so repeated
    // insertions under one number are all removed.
    for (int32_t i = menu->countItems() - 1; i >= 0; --i) {
      UMenuItem* item = menu->itemAt(i);
      if (item && item->getName() == text) menu->removeItem(item);
    }
  }
  return S_OK;
}

// --- UHostList -----------------------------------------------------------------------------------

UHostList::UHostList(IHostList& other) {
  for (int32_t i = 0; i < other.getCount(); ++i) add(other.getAt(i));
}

UHostList::UHostList(const UHostList& other) : IHostList(), CmObject(other) {
  for (IUnknown* element : other.elements) add(element);
}

UHostList::~UHostList() {
  for (IUnknown* element : elements) element->release();
}

HRESULT UHostList::queryInterface(const GUID& iid, void** object) {
  if (object && isEqualGUID(iid, IID_IHostListFace)) {
    CmObject::addRef();
    *object = static_cast<IHostList*>(this);
    return S_OK;
  }
  return CmObject::queryInterface(iid, object);
}

IUnknown* UHostList::getAt(int32_t index) {
  return index >= 0 && index < getCount() ? elements[static_cast<size_t>(index)] : nullptr;
}

// A null is accepted but not stored, so the count does not grow. The same pointer may be added
// twice and then holds two references.
HRESULT UHostList::add(IUnknown* element) {
  if (!element) return S_OK;
  element->addRef();
  elements.push_back(element);
  return S_OK;
}

// Takes out the first match, so a pointer added twice stays once. A pointer that is not in the
// list changes nothing and still gives S_OK.
HRESULT UHostList::remove(IUnknown* element) {
  for (auto it = elements.begin(); it != elements.end(); ++it) {
    if (*it != element) continue;
    // The entry goes before the reference, so the list does not hold a pointer whose object the
    // release may have destroyed.
    elements.erase(it);
    element->release();
    break;
  }
  return S_OK;
}
