// Menu items, command items and menus, and their native mirror.
#include "framework/app/UMenu.h"

#include <algorithm>
#include <cctype>
#include <new>
#include <string>

#include "framework/app/GCommandManager.h"
#include "framework/app/UMenuBar.h"
#include "framework/core/FHostClassEntry.h"
#include "framework/core/FIDSet.h"
#include "framework/core/FMessage.h"
#include "framework/ui/graphics/UBitmap.h"
#include "framework/ui/windows/controller/IApplicationHooks.h"
#include "framework/ui/windows/controller/UController.h"
#include "platform/ui/Window.h"

// Builds trees of menu items and keeps a native popup menu in step with them. A UMenu owns its
// items, and a setter on an item changes a flag or field, then reports it to the parent menu,
// which touches the native entry if there is one. Native menus come into being in createNative(),
// which first picks mnemonics and then inserts the visible items; hidden items have no entry, so
// positions in the two lists differ. popup() tracks the native menu, gets back a serial id, finds
// the item by it and runs select(), which sends a "MenuSelect" message to the item's target.
// Plug-ins reach the same objects through the IMenu and IMenuItem faces.
CM_DEFINE_CLASS(UMenu, UMenuItem)

namespace {
// Answers null when memory runs out. The cast names the base that supplies the IUnknown pointer,
// as UMenu reaches IUnknown through CmObject as well as IMenu.
IUnknown* newMenu() {
  auto* menu = new (std::nothrow) UMenu;
  return menu ? static_cast<IMenu*>(menu) : nullptr;
}
IUnknown* newItem() {
  auto* item = new (std::nothrow) UCommandMenuItem;
  return item ? static_cast<CmObject*>(item) : nullptr;
}
// One registration each, as every deferred registration makes exactly one.
void registerMenu() { registerUidCreator(IID_IMenu, &newMenu); }
void registerItem() { registerUidCreator(IID_IMenuItem, &newItem); }
// The variable exists so that its initializer runs and queues the registration during static
// initialization.
[[maybe_unused]] const bool menuQueued = addDeferredRegistration(&registerMenu);
[[maybe_unused]] const bool itemQueued = addDeferredRegistration(&registerItem);

// Sub-menus are walked no deeper than this, so a menu that contains itself cannot loop.
constexpr int32_t kMaxDepth = 64;

// The first `count` characters of UTF-8 text (a sequence is never split).
std::string firstCharacters(const char* text, int32_t count, int32_t& total) {
  // Counting goes on after the cut, so `total` ends as the length of the whole text in characters.
  // Bytes of the form 10xxxxxx continue a character and leave the count alone, so they go with the
  // lead byte before them.
  std::string out;
  total = 0;
  for (const char* p = text; *p; ++p) {
    const bool starts = (static_cast<unsigned char>(*p) & 0xC0) != 0x80;
    if (starts) ++total;
    if (total <= count) out += *p;
  }
  return out;
}

// The bound at 0x80 keeps out bytes of UTF-8 sequences, which isalpha may accept as letters in
// some locales. The parameter is unsigned because isalpha is undefined for negative values.
bool isAsciiLetter(unsigned char c) { return std::isalpha(c) != 0 && c < 0x80; }
}  // namespace

// --- UMenuItem ---------------------------------------------------------------------------------

UMenuItem::UMenuItem(const char* text, uint32_t bits) : flags(bits | kEnabled), serialId(FIDSet::menuIds().allocateID()) {
  setTitle(text);
}

// The copy takes a serial id of its own, because ids identify entries in the native menu. It drops
// kHasNative and is in no menu yet, so changes to it reach no native entry until it is inserted.
UMenuItem::UMenuItem(const UMenuItem& other)
    : CmObject(other),
      IMenuItem(),
      flags(other.flags & ~kHasNative),
      tag(other.tag),
      title(other.title),
      name(other.name),
      mnemonic(other.mnemonic),
      serialId(FIDSet::menuIds().allocateID()) {}

UMenuItem::~UMenuItem() { FIDSet::menuIds().releaseID(serialId); }

IMenu* UMenuItem::getItemSubMenu() { return getSubMenu(); }

namespace {

// The menu item behind an object a plug-in passes; null when it is none.
UMenuItem* itemOf(IUnknown* object) {
  // A void pointer may be cast back just to the type it was made from, so it becomes a CmObject
  // first; the dynamic_cast then turns objects of other classes into null.
  void* behind = nullptr;
  if (!object || object->queryInterface(GUID{}, &behind) != S_OK) return nullptr;
  return dynamic_cast<UMenuItem*>(static_cast<CmObject*>(behind));
}

}  // namespace

// Answers the item's own face with a reference added for the caller; other ids go on to CmObject.
HRESULT UMenuItem::queryInterface(const GUID& iid, void** object) {
  if (object && isEqualGUID(iid, IID_IMenuItem)) {
    addRef();
    *object = static_cast<IMenuItem*>(this);
    return S_OK;
  }
  return CmObject::queryInterface(iid, object);
}

// The sub-menu test comes first, so an item with a sub-menu counts as one whatever its other flags
// say.
int32_t UMenuItem::getItemKind() { return getSubMenu() ? kSubMenuItem : isSeparator() ? kSeparatorItem : kPlainItem; }

IMenu* UMenuItem::getItemParent() { return parent; }

int32_t UMenuItem::getItemState() { return (isEnabled() ? kStateEnabled : 0) | (isChecked() ? kStateChecked : 0); }

// Both bits are applied, so a missing bit switches that state off: kStateChecked alone checks the
// item and asks to disable it. The setters run just on a difference. The answer is S_OK even if
// setEnabled() refuses, as it can for kAlwaysEnabled items.
HRESULT UMenuItem::setItemState(int32_t state) {
  if (((state & kStateEnabled) != 0) != isEnabled()) setEnabled((state & kStateEnabled) != 0);
  if (((state & kStateChecked) != 0) != isChecked()) setChecked((state & kStateChecked) != 0);
  return S_OK;
}

// Menus answer 0 here, whatever tag they hold inside, and setItemTag() ignores them while still
// answering S_OK.
int32_t UMenuItem::getItemTag() { return getSubMenu() ? 0 : tag; }

HRESULT UMenuItem::setItemTag(int32_t value) {
  if (!getSubMenu()) tag = value;
  return S_OK;
}

// The wrapper holds a reference on the face, and the item takes over the wrapper's first
// reference. When the item refuses it, the release below drops the wrapper and the face with it. A
// null face clears the target.
HRESULT UMenuItem::setItemTarget(IMenuTarget* face) {
  auto* wrapper = face ? new UPluginMenuTarget(face) : nullptr;
  // Items that take no target (menus) leave the wrapper to go again.
  if (!setTarget(wrapper, true) && wrapper) wrapper->release();
  return S_OK;
}

// Answers null for a target that is no plug-in wrapper, such as the command object that
// addCommand() sets.
IMenuTarget* UMenuItem::getItemTarget() {
  auto* wrapper = dynamic_cast<UPluginMenuTarget*>(getTarget());
  return wrapper ? wrapper->wrapped() : nullptr;
}

// --- UPluginMenuTarget -------------------------------------------------------------------------

UPluginMenuTarget::UPluginMenuTarget(IMenuTarget* target) : face(target) {
  if (face) face->addRef();
}

UPluginMenuTarget::UPluginMenuTarget(const UPluginMenuTarget& other) : CmObject(other), face(other.face) {
  if (face) face->addRef();
}

UPluginMenuTarget::~UPluginMenuTarget() {
  if (face) face->release();
}

// Answers 0 for other messages and for messages without a menu item, and -1 when there is no face.
// UCommandMenuItem::canSelect() takes exactly 1 as yes, so both leave the item unselectable.
int32_t UPluginMenuTarget::handleMessage(FMessage& message) {
  const bool select = message.isMessage("MenuSelect");
  if (!select && !message.isMessage("MenuCanSelect")) return 0;
  UMenuItem* item = dynamic_cast<UMenuItem*>(message.getObject("MenuItem"));
  if (!item) return 0;
  if (!face) return -1;
  if (select) {
    face->onSelect(item);
    return 1;
  }
  const HRESULT answer = face->canSelect(item);
  // A plug-in that does not implement canSelect() counts as agreeing, so its items stay enabled.
  return answer == S_OK || answer == E_NOTIMPL ? 1 : 0;
}

void UMenuItem::setTitle(const char* text) {
  const char* wanted = text ? text : "";
  int32_t total = 0;
  // Room is left for the dots. A title of kMaxTitle + 1 characters becomes its first kMaxTitle - 4
  // plus "...", thus kMaxTitle - 1 in length; one of exactly kMaxTitle characters stays whole.
  std::string shown = firstCharacters(wanted, kMaxTitle - 4, total);
  if (total > kMaxTitle) {
    shown += "...";
  } else {
    shown = wanted;
  }
  // Compared after shortening, so two long titles that shorten to the same text cause no native
  // update.
  if (title == shown.c_str()) return;
  title = shown.c_str();
  update(kTitle);
}

void UMenuItem::setEnabled(bool on) {
  if (isEnabled() == on) return;
  // An item marked kAlwaysEnabled refuses to be disabled unless kBarDisabled is set too.
  if (!on && (flags & kAlwaysEnabled) && !(flags & kBarDisabled)) return;
  setFlag(kEnabled, on);
  update(kEnabledState);
}

// The plain item takes no target. The false tells the caller that its reference was not taken
// over.
bool UMenuItem::setTarget(CmObject* target, bool owned) {
  (void)target;
  (void)owned;
  return false;
}

UBitmap* UMenuItem::getMenuItemIcon() {
  CmObject* icon = getIcon();
  return icon && icon->isKindOf("UBitmap") ? static_cast<UBitmap*>(icon) : nullptr;
}

CmStr UMenuItem::getMenuItemKeyText() {
  CmStr text;
  UKeyCode key;
  // A key code of modifiers alone gives an empty text, although getKeyCode() reports it as a key.
  if (getKeyCode(key) && (key.character || key.virtualKey)) key.toString(text);
  return text;
}

bool UMenuItem::getKeyCode(UKeyCode& out) const {
  (void)out;
  return false;
}

// Items of a choice menu keep the mnemonic they have. Zero stands for no mnemonic.
void UMenuItem::setMnemonic(uint16_t character) {
  if ((flags & kChoiceMenu) || mnemonic == character) return;
  mnemonic = character;
  update(kMnemonic);
}

// Answers true just when the state changed. The flag is set before the parent is told, because
// updateNative() compares it with hasNative() to choose between taking the entry out and putting
// it in. Going through update() would lose the showing case, as that returns early for an item
// without an entry.
bool UMenuItem::setHidden(bool on) {
  if ((flags & kVisibilityFixed) || isHidden() == on) return false;
  setFlag(kHidden, on);
  // A hidden item has no entry to update: the parent takes the entry out or puts it in.
  if (parent)
    parent->updateNative(*this, kHiddenState);
  else if (parentBar)
    parentBar->updateNative(*this, kHiddenState);
  return true;
}

// The loop unchecks this item along with its siblings, so the check must be set after it. Without
// a parent menu just this item is checked.
void UMenuItem::checkExclusive() {
  if (parent)
    for (int32_t i = 0; i < parent->countItems(); ++i) parent->getItem(i)->setChecked(false);
  setChecked(true);
}

int32_t UMenuItem::getIndex() const { return parent ? parent->indexOf(this) : -1; }

// The name is worked out once, from the untranslated key of the title or else the title itself.
// Later title changes leave a name already found as it is, so paths built from it stay stable.
const CmStr& UMenuItem::resolveName() {
  if (name.isEmpty()) {
    const char* key = ITranslator::get().untranslate(title.text());
    name = key && *key ? key : title.text();
  }
  return name;
}

// Climbs to the topmost menu and puts each name in front of the path so far. "Open" in a menu
// "File" gives "File/Open" and false; with that menu on a bar it gives "/MainMenu/File/Open" and
// true. The depth limit ends the climb in a menu that contains itself.
bool UMenuItem::getPath(CmStr& out) {
  std::string path;
  int32_t depth = 0;
  UMenuItem* item = this;
  for (; depth < kMaxDepth; ++depth) {
    path = std::string(item->resolveName().text()) + (path.empty() ? "" : "/" + path);
    if (!item->parent) break;
    item = item->parent;
  }
  const bool underBar = item->parentBar != nullptr;
  out = underBar ? ("/MainMenu/" + path).c_str() : path.c_str();
  return underBar;
}

// Without a native entry there is nothing to refresh: the next insertNative() reads the current
// values anyway.
void UMenuItem::update(int32_t aspect) {
  if (!hasNative()) return;
  if (parent)
    parent->updateNative(*this, aspect);
  else if (parentBar)
    parentBar->updateNative(*this, aspect);
}

// --- UCommandMenuItem --------------------------------------------------------------------------

UCommandMenuItem::UCommandMenuItem(const char* text, int32_t number, CmObject* receiver, CmObject* picture, uint32_t bits)
    : UMenuItem(text, bits), icon(picture), target(receiver) {
  tag = number;
  if (icon) icon->addRef();
}

UCommandMenuItem::UCommandMenuItem(const UCommandMenuItem& other)
    : UMenuItem(other), icon(other.icon), target(other.target), keyCode(other.keyCode) {
  if (icon) icon->addRef();
  // The ownership flag was copied with the other flags and the destructor will release by it, so
  // the copy needs a reference of its own.
  if ((flags & kOwnsTarget) && target) target->addRef();
}

UCommandMenuItem::~UCommandMenuItem() {
  cmRelease(icon);
  if (flags & kOwnsTarget) cmRelease(target);
}

void UCommandMenuItem::setChecked(bool on) {
  if (isChecked() == on) return;
  setFlag(kChecked, on);
  update(kCheckedState);
}

// An owned receiver comes with a reference that the item takes over, so none is added here. A null
// receiver clears the flag, leaving nothing to release later.
bool UCommandMenuItem::setTarget(CmObject* receiver, bool owned) {
  if (flags & kOwnsTarget) cmRelease(target);
  target = receiver;
  setFlag(kOwnsTarget, owned && receiver);
  return true;
}

void UCommandMenuItem::setKeyCode(const UKeyCode& key) {
  if (key.character == keyCode.character && key.virtualKey == keyCode.virtualKey && key.modifiers == keyCode.modifiers)
    return;
  keyCode = key;
  update(kKeyCode);
}

bool UCommandMenuItem::getKeyCode(UKeyCode& out) const {
  out = keyCode;
  // Modifiers alone count as a key here. `out` is filled in either case.
  return keyCode.character || keyCode.virtualKey || keyCode.modifiers;
}

// With kStateFixed the present state is the answer and the target is not asked. An item without a
// target cannot be selected, so updateStates() disables it.
bool UCommandMenuItem::canSelect() {
  if (flags & kStateFixed) return isEnabled();
  if (!target) return false;
  FMessage message("MenuCanSelect");
  message.setObject("MenuItem", this, false);
  message.setInt("Tag", tag);
  return target->handleMessage(message) == 1;
}

// The target's answer is not passed on; the result is true even without a target.
bool UCommandMenuItem::select() {
  if (!target) return true;
  FMessage message("MenuSelect");
  message.setObject("MenuItem", this, false);
  message.setInt("Tag", tag);
  target->handleMessage(message);
  return true;
}

// --- UMenu: the tree ---------------------------------------------------------------------------

UMenu::UMenu(const char* text, uint32_t bits) : UMenuItem(text, bits) {}

// Copies the tree deeply, as clone() makes a new object of each item. The copies are stored
// directly, not through insertItem(), since the new menu has no native side to update. An item
// whose clone is null is left out.
UMenu::UMenu(const UMenu& other) : UMenuItem(other), IMenu() {
  for (UMenuItem* item : other.items)
    if (auto* copy = static_cast<UMenuItem*>(item->clone())) {
      copy->setParentMenu(this);
      items.push_back(copy);
    }
}

// The hooks and the command manager hear of the end while the items are still there.
// destroyNative() comes before removeAllItems() because it clears kHasNative on the items, which
// spares removeItem() the native removal one entry at a time.
UMenu::~UMenu() {
  if (IApplicationHooks* hooks = currentApplicationHooks()) hooks->menuDestroyed(static_cast<IMenu*>(this));
  GCommandManager::instance().removeMacroMenu(this);
  destroyNative();
  removeAllItems();
}

// IMenu and IMenuPopup are separate bases with addresses of their own, so each id needs its own
// cast. What is left goes to UMenuItem, then to CmObject.
HRESULT UMenu::queryInterface(const GUID& iid, void** object) {
  if (object && isEqualGUID(iid, IID_IMenu)) {
    addRef();
    *object = static_cast<IMenu*>(this);
    return S_OK;
  }
  if (object && isEqualGUID(iid, IID_IMenuPopup)) {
    addRef();
    *object = static_cast<IMenuPopup*>(this);
    return S_OK;
  }
  return UMenuItem::queryInterface(iid, object);
}

// On success the menu takes over the caller's reference, which removeItem() releases later; on
// null the reference stays with the caller. An index out of range appends: with three items, both
// -1 and 3 put the new one last.
UMenuItem* UMenu::insertItem(UMenuItem* item, int32_t index) {
  if (!item || item == this) return nullptr;
  // A sub-menu takes on the choice flag of the menu it joins, in both directions.
  if (UMenu* sub = item->getSubMenu()) sub->setFlag(kChoiceMenu, (flags & kChoiceMenu) != 0);
  if (index < 0 || index > countItems())
    items.push_back(item);
  else
    items.insert(items.begin() + index, item);
  item->setParentMenu(this);
  // With a native menu present the order matters: mnemonics first, since the label shows them,
  // then the item's own native menu, since the entry refers to its handle. kHasNative is set after
  // the insertion succeeds, so that nativePosition() counts real entries.
  if (native) {
    assignMnemonics();
    item->createNative();
    if (!item->isHidden() && insertNative(*item)) item->setFlag(kHasNative, true);
  }
  return item;
}

// A failed allocation passes null on to the other insertItem(), which refuses it, so the caller
// gets null.
UMenuItem* UMenu::insertItem(int32_t index, const char* text, int32_t number, CmObject* receiver, CmObject* picture,
                             uint32_t bits) {
  if (!text) return nullptr;
  return insertItem(new (std::nothrow) UCommandMenuItem(text, number, receiver, picture, bits), index);
}

UMenu* UMenu::addSubMenu(const char* text) {
  auto* sub = new (std::nothrow) UMenu(text, flags & kChoiceMenu);
  if (!sub) return nullptr;
  // Sub-menus are skipped by findItem(), so this -1 is not found as a command number.
  sub->setTag(-1);
  addItem(sub);
  return sub;
}

// The command object becomes the item's target without a reference, so the command must outlive
// the item. A null text falls back to the command's own title, and the shortcut is the command's
// main key.
UMenuItem* UMenu::addCommand(const char* category, const char* name, const char* text, int32_t index, int32_t number,
                             CmObject* picture) {
  GCommandManager& manager = GCommandManager::instance();
  GCommand* command = manager.findOrCreateCommand(category, name, text);
  if (!command) return nullptr;
  auto* item = new (std::nothrow) UCommandMenuItem(text ? text : command->title().text(), number, command, picture, 0);
  if (!item) return nullptr;
  item->setKeyCode(manager.mainKeyOf(category, name));
  return insertItem(item, index);
}

// The native entry goes while the item is still in the list, because nativePosition() finds it by
// its place there. The parent link is cleared before the release, as someone else may hold the
// item longer. Once this returns true, the item may be gone.
bool UMenu::removeItem(UMenuItem* item) {
  auto it = std::find(items.begin(), items.end(), item);
  if (it == items.end()) return false;
  if (item->hasNative()) removeNative(*item);
  item->destroyNative();
  items.erase(it);
  item->setParentMenu(nullptr);
  item->release();
  return true;
}

void UMenu::removeAllItems() {
  while (!items.empty()) removeItem(items.front());
}

UMenuItem* UMenu::getItem(int32_t index) const {
  if (index < 0 || index >= countItems()) return nullptr;
  return items[static_cast<size_t>(index)];
}

int32_t UMenu::indexOf(const UMenuItem* item) const {
  for (size_t i = 0; i < items.size(); ++i)
    if (items[i] == item) return static_cast<int32_t>(i);
  return -1;
}

// E_INVALIDARG covers both an object that is no menu item and an item that insertItem() refuses,
// such as the menu itself.
HRESULT UMenu::insertMenuItem(IUnknown* object, int32_t index) {
  UMenuItem* item = itemOf(object);
  if (!item) return E_INVALIDARG;
  return insertItem(item, index) ? S_OK : E_INVALIDARG;
}

// S_FALSE means a valid item that is not directly in this menu; sub-menus are not searched.
HRESULT UMenu::removeMenuItem(IUnknown* object) {
  UMenuItem* item = itemOf(object);
  if (!item) return E_INVALIDARG;
  return removeItem(item) ? S_OK : S_FALSE;
}

int32_t UMenu::indexOfMenuLeaf(IUnknown* object) {
  UMenuItem* item = itemOf(object);
  return item ? indexOfLeaf(item) : -1;
}

// S_FALSE tells that nothing was chosen or that the menu was empty.
HRESULT UMenu::popupAt(int32_t x, int32_t y, int32_t checkIndex, int32_t* tagResult, int32_t openAtTag) {
  return popup(x, y, checkIndex, tagResult, openAtTag) >= 0 ? S_OK : S_FALSE;
}

// Compares as IMenuItem pointers, since that base can lie at another address than the item itself.
int32_t UMenu::indexOfItem(IMenuItem* item) {
  for (size_t i = 0; i < items.size(); ++i)
    if (static_cast<IMenuItem*>(items[i]) == item) return static_cast<int32_t>(i);
  return -1;
}

UMenuItem* UMenu::findItemByName(const char* wanted) const {
  for (UMenuItem* item : items)
    if (item->getName().compare(wanted, kCmCaseInsensitive) == 0) return item;
  return nullptr;
}

UMenuItem* UMenu::findItemByTitle(const char* wanted) const {
  for (UMenuItem* item : items)
    if (equalsText(item->getTitle(), wanted ? wanted : "")) return item;
  return nullptr;
}

namespace {
// Looks through a whole level before going into its sub-menus, so a match in this menu wins over
// one in a sub-menu that stands earlier. The sub-menus are then searched in order, each to its
// end.
template <class Match>
UMenuItem* searchTree(const UMenu& menu, Match match, int32_t depth) {
  for (int32_t i = 0; i < menu.countItems(); ++i)
    if (UMenuItem* item = menu.getItem(i); match(*item)) return item;
  if (depth >= kMaxDepth) return nullptr;
  for (int32_t i = 0; i < menu.countItems(); ++i)
    if (UMenu* sub = menu.getItem(i)->getSubMenu())
      if (UMenuItem* found = searchTree(*sub, match, depth + 1)) return found;
  return nullptr;
}

// Gathers the leaves in display order, going into a sub-menu where it stands. For A, a sub-menu
// with B, separator, C, and then D, the indexes are A 0, B 1, C 2, D 3. Hidden items count;
// sub-menus and separators do not.
void collectLeaves(const UMenu& menu, std::vector<UMenuItem*>& out, int32_t depth) {
  for (int32_t i = 0; i < menu.countItems(); ++i) {
    UMenuItem* item = menu.getItem(i);
    if (UMenu* sub = item->getSubMenu()) {
      if (depth < kMaxDepth) collectLeaves(*sub, out, depth + 1);
    } else if (!item->isSeparator()) {
      out.push_back(item);
    }
  }
}
}  // namespace

// Sub-menus and separators are passed over whatever their tag, so a number leads to a selectable
// leaf.
UMenuItem* UMenu::findItem(int32_t number) const {
  return searchTree(*this, [number](UMenuItem& item) { return !item.getSubMenu() && !item.isSeparator() && item.getTag() == number; }, 0);
}

// Serial ids are unlike tags in that sub-menus and separators can be found by them too. popup()
// uses this to turn the native answer into an item.
UMenuItem* UMenu::findItemById(int32_t id) const {
  return searchTree(*this, [id](UMenuItem& item) { return item.getSerialId() == id; }, 0);
}

int32_t UMenu::countAll() const { return countItems(); }

// Counts the items of this menu alone, separators included.
int32_t UMenu::countVisible() const {
  return static_cast<int32_t>(std::count_if(items.begin(), items.end(), [](UMenuItem* item) { return !item->isHidden(); }));
}

int32_t UMenu::countLeaves() const {
  std::vector<UMenuItem*> leaves;
  collectLeaves(*this, leaves, 0);
  return static_cast<int32_t>(leaves.size());
}

UMenuItem* UMenu::leafAt(int32_t index) const {
  std::vector<UMenuItem*> leaves;
  collectLeaves(*this, leaves, 0);
  return index >= 0 && index < static_cast<int32_t>(leaves.size()) ? leaves[static_cast<size_t>(index)] : nullptr;
}

// Answers -1 for sub-menus and separators as well as for items outside the tree.
int32_t UMenu::indexOfLeaf(const UMenuItem* item) const {
  std::vector<UMenuItem*> leaves;
  collectLeaves(*this, leaves, 0);
  auto it = std::find(leaves.begin(), leaves.end(), item);
  return it == leaves.end() ? -1 : static_cast<int32_t>(it - leaves.begin());
}

// Works in two passes: sub-menus first, because hiding one changes which separators are needed.
// Items marked kVisibilityFixed keep their state but still count as neighbours.
void UMenu::tidy() {
  if (flags & kNoTidy) return;
  for (UMenuItem* item : items) {
    UMenu* sub = item->getSubMenu();
    if (!sub || (sub->getFlags() & kNoTidy)) continue;
    // The inner menu is tidied before it is judged, so a sub-menu whose own sub-menus all end up
    // hidden is hidden as well. This pass hides and does not show again.
    sub->tidy();
    bool visibleLeaf = false;
    for (int32_t i = 0; i < sub->countItems(); ++i)
      if (!sub->getItem(i)->isHidden() && !sub->getItem(i)->isSeparator()) visibleLeaf = true;
    if (!visibleLeaf && !(sub->getFlags() & (kVisibilityFixed | kHidden))) sub->setHidden(true);
  }
  UMenuItem* lastVisible = nullptr;
  for (UMenuItem* item : items) {
    if (item->getFlags() & kVisibilityFixed) {
      if (!item->isHidden()) lastVisible = item;
      continue;
    }
    if (item->isSeparator()) {
      // A separator is wanted just after a visible item that is no separator. Separator, Open,
      // separator, separator, Exit, separator comes out as Open, separator, Exit: the first has
      // nothing before it, the third follows a separator, and the last is hidden after the loop.
      const bool wanted = lastVisible && !lastVisible->isSeparator();
      if (item->isHidden() == wanted) item->setHidden(!wanted);
    }
    if (!item->isHidden()) lastVisible = item;
  }
  // One step is enough: a separator this pass left visible has a visible item of another kind
  // before it.
  if (lastVisible && lastVisible->isSeparator() && !(lastVisible->getFlags() & kVisibilityFixed)) lastVisible->setHidden(true);
}

// Asks the items whether they can be selected and enables or disables them accordingly. A sub-menu
// that answers no is left as it is.
bool UMenu::updateStates() {
  if (flags & kBarDisabled) return false;
  if (flags & kStateFixed) return isEnabled();
  for (UMenuItem* item : items) {
    const bool yes = item->canSelect();
    if (yes)
      item->setEnabled(true);
    else if (!item->getSubMenu())
      item->setEnabled(false);
  }
  // A menu of a bar keeps the state the bar gives it.
  if (!getParentBar()) setEnabled(!items.empty());
  return isEnabled();
}

// Searches in item order and goes into sub-menus as it meets them, so the first match wins. Letter
// case is ignored, but the modifiers must be equal. An item with a key of its own is compared by
// that key and not searched further.
bool UMenu::handleKey(const UKeyCode& key) {
  for (UMenuItem* item : items) {
    UKeyCode own;
    if (item->getKeyCode(own)) {
      if (latin1Upper(own.character) == latin1Upper(key.character) && own.virtualKey == key.virtualKey &&
          own.modifiers == key.modifiers) {
        item->select();
        return true;
      }
      continue;
    }
    if (UMenu* sub = item->getSubMenu())
      if (sub->handleKey(key)) return true;
  }
  return false;
}

void UMenu::assignMnemonics() { assignMnemonics(items); }

// Gives each item the first ASCII letter of its text that no earlier item in the row has taken.
// "File" gets F, and "Find" after it gets i. An item with no free letter gets 0, which means no
// mnemonic.
void UMenu::assignMnemonics(const std::vector<UMenuItem*>& row) {
  // East-Asian titles rarely hold a Latin letter: the mnemonic comes from the untranslated key,
  // in upper case, and the label shows it in brackets (buildLabel).
  ITranslator& translator = ITranslator::get();
  const bool asian = ITranslator::isAsianLanguage(translator.getUILanguage());
  bool used[256] = {};
  for (UMenuItem* item : row) {
    if (item->getFlags() & kChoiceMenu) {
      // Such an item keeps its mnemonic, so the letter is marked as taken for the items after it.
      if (item->getMnemonic() < 256) used[item->getMnemonic()] = true;
      continue;
    }
    const char* source = item->getTitle().text();
    if (asian)
      if (const char* key = translator.untranslate(source)) source = key;
    uint16_t chosen = 0;
    for (const char* p = source; *p; ++p) {
      auto c = static_cast<unsigned char>(*p);
      if (!isAsciiLetter(c)) continue;
      if (asian) c = static_cast<unsigned char>(std::toupper(c));
      if (used[c]) continue;
      chosen = c;
      used[c] = true;
      break;
    }
    item->setMnemonic(chosen);
  }
}

// The native menu underlines the character after "&" and puts what follows the tab in the shortcut
// column. "Find" with mnemonic i becomes "F&ind"; for an Asian language the letter is appended as
// "(&F)" because the title may not contain it.
CmStr UMenu::labelOf(const UMenuItem& item, bool inChoiceMenu) {
  std::string label = item.getTitle().text();
  if (item.getMnemonic() && !inChoiceMenu) {
    if (ITranslator::isAsianLanguage(ITranslator::get().getUILanguage())) {
      label += "(&";
      label += static_cast<char>(item.getMnemonic());
      label += ")";
    } else if (const size_t at = label.find(static_cast<char>(item.getMnemonic())); at != std::string::npos) {
      label.insert(at, "&");
    }
  }
  UKeyCode key;
  if (item.getKeyCode(key)) {
    CmStr text;
    key.toString(text, true);
    label += "\t";
    label += text.text();
  }
  return CmStr(label.c_str());
}

// --- UMenu: the native mirror ------------------------------------------------------------------

int32_t UMenu::nativePosition(const UMenuItem& item) const {
  int32_t position = 0;
  for (UMenuItem* other : items) {
    if (other == &item) break;
    if (other->hasNative()) ++position;
  }
  return position;
}

// Describes the item as it is now, for insertion and for updates alike. The id is the serial id,
// which popup() gets back from the native menu.
plat::ui::MenuItemInfo UMenu::nativeEntry(const UMenuItem& item) const {
  plat::ui::MenuItemInfo info;
  info.mask = plat::ui::MIIM_FTYPE | plat::ui::MIIM_STATE | plat::ui::MIIM_ID;
  info.id = static_cast<uint32_t>(item.getSerialId());
  if (!item.isEnabled()) info.state |= plat::ui::MFS_GRAYED;
  // A check mark and an icon cannot be shown together: such an item is shown bold.
  if (item.isChecked()) info.state |= item.getIcon() ? plat::ui::MFS_DEFAULT : plat::ui::MFS_CHECKED;
  if (item.isSeparator()) {
    info.type = plat::ui::MFT_SEPARATOR;
    return info;
  }
  info.mask |= plat::ui::MIIM_STRING;
  info.text = buildLabel(item).text();
  if (UMenu* sub = const_cast<UMenuItem&>(item).getSubMenu()) {
    info.mask |= plat::ui::MIIM_SUBMENU;
    // The handle is read here, so the sub-menu's createNative() must have run before.
    info.subMenu = sub->getNative();
    if (sub->getFlags() & kOwnerDrawn) {
      info.type |= plat::ui::MFT_OWNERDRAW;
      info.mask |= plat::ui::MIIM_DATA;
      info.itemData = reinterpret_cast<uintptr_t>(&item);
    }
  } else if (item.getIcon()) {
    info.mask |= plat::ui::MIIM_BITMAP | plat::ui::MIIM_DATA;
    // The callback value makes the system ask the owner window to draw the picture; itemData
    // carries the icon for that.
    info.bitmap = plat::ui::HBMMENU_CALLBACK;
    info.itemData = reinterpret_cast<uintptr_t>(item.getIcon());
  }
  return info;
}

bool UMenu::insertNative(UMenuItem& item) {
  if (!native) return false;
  plat::ui::MenuItemInfo info = nativeEntry(item);
  const int32_t height = item.isSeparator() ? kSeparatorHeight : kItemHeight;
  // Takes the tallest work area among the monitors. With no monitor the limit stays 0 and no
  // column break is made.
  int32_t limit = 0;
  for (const plat::ui::MonitorInfo& monitor : plat::ui::monitors()) limit = std::max(limit, monitor.rcWork.height());
  // The popup starts a column before the entry that would pass the work area inside its frame;
  // a break asked one entry later would leave that entry a column of its own.
  if (limit > 0 && runningHeight > 0 && runningHeight + height > limit - 2 * plat::ui::kMenuFrame) {
    info.type |= plat::ui::MFT_MENUBARBREAK;
    runningHeight = 0;
  }
  const int32_t position = nativePosition(item);
  if (!plat::ui::insertMenuItem(native, static_cast<uint32_t>(position), true, info)) return false;
  runningHeight += height;
  entryHeights.insert(entryHeights.begin() + std::min<size_t>(static_cast<size_t>(position), entryHeights.size()), height);
  return true;
}

// The item must have an entry and still be in the list, or the position would be that of another
// entry.
void UMenu::removeNative(UMenuItem& item) {
  const int32_t position = nativePosition(item);
  plat::ui::removeMenu(native, static_cast<uint32_t>(position), plat::ui::MF_BYPOSITION);
  item.setFlag(kHasNative, false);
  if (static_cast<size_t>(position) < entryHeights.size()) {
    // runningHeight restarts at a column break, while the removed entry may stand in an earlier
    // column, so the difference can fall below zero and is held at 0.
    runningHeight = std::max(0, runningHeight - entryHeights[static_cast<size_t>(position)]);
    entryHeights.erase(entryHeights.begin() + position);
  }
}

void UMenu::updateNative(UMenuItem& item, int32_t aspect) {
  if (!native) return;
  if (aspect == kHiddenState) {
    if (item.isHidden() && item.hasNative()) {
      removeNative(item);
    } else if (!item.isHidden() && !item.hasNative()) {
      item.createNative();
      if (insertNative(item)) item.setFlag(kHasNative, true);
    }
    return;
  }
  plat::ui::MenuItemInfo info = nativeEntry(item);
  // Narrows the update to what changed. Title, mnemonic and key code are all part of the label, so
  // they share the string bit; the other fields of the entry stay as they are.
  info.mask &= aspect == kEnabledState || aspect == kCheckedState ? plat::ui::MIIM_STATE : plat::ui::MIIM_STRING;
  plat::ui::setMenuItemInfo(native, static_cast<uint32_t>(nativePosition(item)), true, info);
}

// Does nothing when the native menu exists. Sub-menus build theirs before their entry is inserted,
// since the entry needs the handle.
void UMenu::createNative() {
  if (native) return;
  assignMnemonics();
  native = plat::ui::createPopupMenu();
  if (!native) return;
  // Check marks and pictures share one column in this style.
  plat::ui::setMenuStyle(native, plat::ui::MNS_CHECKORBMP);
  runningHeight = 0;
  entryHeights.clear();
  for (UMenuItem* item : items) {
    if (item->isHidden()) continue;
    item->createNative();
    if (insertNative(*item)) item->setFlag(kHasNative, true);
  }
}

// Leaves the menu as if createNative() had not run, so a later call can build it afresh. The flags
// are cleared even without a native menu here.
void UMenu::destroyNative() {
  for (UMenuItem* item : items) {
    item->destroyNative();
    item->setFlag(kHasNative, false);
  }
  if (native) {
    // The sub-menus destroyed their own native menus first: take their entries out so the
    // layer does not destroy them twice.
    while (plat::ui::getMenuItemCount(native) > 0) plat::ui::removeMenu(native, 0, plat::ui::MF_BYPOSITION);
    plat::ui::destroyMenu(native);
  }
  native = plat::ui::Hmenu();
  entryHeights.clear();
  runningHeight = 0;
}

// Called at the start of popup() for a menu with items, before the check mark is set and the
// native menu is built.
void (*UMenu::popupListener)(const UMenu& menu) = nullptr;

// Shows the menu and waits for the choice. Answers the leaf index of the chosen item, or -1 when
// the menu is empty or closed without a choice; tagResult and itemResult are then left untouched.
int32_t UMenu::popup(int32_t x, int32_t y, int32_t checkIndex, int32_t* tagResult, int32_t openAtTag,
                     IMenuItem** itemResult) {
  if (items.empty()) return -1;
  if (popupListener) popupListener(*this);
  if (checkIndex != -1)
    if (UMenuItem* item = getItem(checkIndex)) item->setChecked(true);
  // Keeps this menu alive to the end of the call, even if a handler run by select() drops the last
  // other reference.
  CmRef<UMenu> hold = CmRef<UMenu>::share(this);
  // A native menu built just for this popup is destroyed again at the end; one that existed before
  // stays.
  const bool temporary = !native;
  createNative();
  if (openAtTag != kNoTag) {
    UMenuItem* item = findItem(openAtTag);
    // Climbs from the wanted item to this menu and marks the entry on the way at each level, so
    // the path through the sub-menus is marked too.
    for (int32_t depth = 0; item && item->getParentMenu() && depth < kMaxDepth; ++depth) {
      UMenu* menu = item->getParentMenu();
      plat::ui::setMenuDefaultItem(menu->getNative(), static_cast<uint32_t>(menu->nativePosition(*item)), true);
      if (menu == this) break;
      item = menu;
    }
  }
  UController* controller = UController::instance;
  const plat::ui::Hwnd owner = controller ? controller->getFrameWindow() : plat::ui::Hwnd();
  // With this flag the chosen id comes back as the return value, and 0 means no choice.
  uint32_t track = plat::ui::TPM_RETURNCMD;
  if (controller && (controller->getMouseEventButtons() & 4)) track |= plat::ui::TPM_RIGHTBUTTON;
  const intptr_t id = plat::ui::trackPopupMenu(native, track, x, y, owner);
  // The click that closed the popup must not reach the window below.
  plat::ui::Msg pending{};
  while (plat::ui::peekMessage(pending, plat::ui::Hwnd(), plat::ui::WM_LBUTTONDOWN, plat::ui::WM_LBUTTONDOWN, plat::ui::PM_REMOVE)) {
  }
  int32_t result = -1;
  if (UMenuItem* chosen = id ? findItemById(static_cast<int32_t>(id)) : nullptr) {
    if (controller) controller->getModifierKeys();
    // A caller that passes itemResult gets the item and must act on it itself; select() runs just
    // when it is null.
    if (tagResult) *tagResult = chosen->getTag();
    if (itemResult)
      *itemResult = chosen;
    else
      chosen->select();
    // Looked up after select(), so the index is the one in the tree as the handler left it.
    result = indexOfLeaf(chosen);
  }
  if (temporary) destroyNative();
  return result;
}
