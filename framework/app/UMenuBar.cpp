// The menu bar, its native mirror and the "Window" menu.
#include "framework/app/UMenuBar.h"

#include <algorithm>
#include <new>
#include <string>
#include <utility>

#include "framework/app/GCommandManager.h"
#include "framework/core/FMessage.h"
#include "framework/ui/graphics/ITranslator.h"
#include "framework/ui/views/tree/UView.h"
#include "framework/ui/windows/UWindow.h"
#include "framework/ui/windows/desktop/UDesktop.h"
#include "framework/ui/windows/controller/UController.h"
#include "platform/ui/Menu.h"
#include "platform/ui/Window.h"

namespace {

// Keeps a row of menus and, while attached to a window, mirrors it into one native bar whose
// entries must stay in step with the row. attach builds the mirror and detach tears it down; in
// between, insertions, removals and item changes are pushed entry by entry. Native notifications
// arrive through handleMessage and are matched back to items by serial id or native handle. The
// same bar is the target of the fixed commands in its "Window" menu, which lists open windows up
// to a limit and queues the rest. The hooks declared here are shared by all bars.
UMenuBar::WindowsBrowserOpener browserOpener = nullptr;
UMenuBar::WindowManagerMenu managerMenu = nullptr;
UMenuBar::WindowManagerMenuGone managerMenuGone = nullptr;

// Without a controller the program counts as being in application mode, so callers need no null
// check of their own.
int32_t controllerMode() { return UController::instance ? UController::instance->getMode() : UController::kApplicationMode; }

// The window's parent window, the desktop (and no window) counting as none.
UWindow* parentWindowOf(UWindow* window) {
  // Starts at the parent, so a window is never its own result, and passes over plain views until
  // it meets the first window.
  for (UView* view = window ? window->getParent() : nullptr; view; view = view->getParent())
    if (auto* parent = dynamic_cast<UWindow*>(view)) return parent->isKindOf("UDesktop") ? nullptr : parent;
  return nullptr;
}

// Matches by class name and answers false for null. Both the tile and the cascade commands pass it
// to the desktop.
bool isWindowsBrowser(UWindow* window) { return window && window->isOfClass("GWindowsBrowserWindow"); }

// Every bar alive, so that the command manager's shortcut updates reach their menus.
std::vector<UMenuBar*>& liveBars() {
  // Built on first use, so it exists even for a bar constructed during static initialization.
  static std::vector<UMenuBar*> bars;
  return bars;
}

void walkBars(void (*visit)(UMenu& menu, void* context), void* context) {
  // Walks a copy of the list, because a visit that creates a bar would otherwise invalidate the
  // iteration. The menu count is read again on each round for the same reason.
  for (UMenuBar* bar : std::vector<UMenuBar*>(liveBars()))
    for (int32_t i = 0; i < bar->countMenus(); ++i) visit(*bar->menuAt(i), context);
}

void joinBars(UMenuBar* bar) {
  // The walker is installed when the first bar joins, and again if the list has emptied in
  // between. It must be a plain function, since it finds the bars through liveBars.
  if (liveBars().empty()) GCommandManager::setMenuBarWalker(&walkBars);
  liveBars().push_back(bar);
}

}  // namespace

// --- UWindowMenuItem ---------------------------------------------------------------------------

UWindowMenuItem::UWindowMenuItem(const char* text, UWindow* window)
    : UCommandMenuItem(text, UMenuBar::kTagWindowEntry, window) {}

// Null when the target is not a window, because the cast is checked.
UWindow* UWindowMenuItem::getWindow() const { return dynamic_cast<UWindow*>(getTarget()); }

int32_t UWindowMenuItem::handleMessage(FMessage& message) {
  // Choosing the entry is reported as handled with no further action here; other messages take the
  // base class's path.
  return message.isMessage("MenuSelect") ? 1 : UCommandMenuItem::handleMessage(message);
}

// --- The "Window" menu -------------------------------------------------------------------------

// A UMenu to everyone who asks its class: the overflow list and the count of its fixed items.
class UMenuBar::WindowMenu : public UMenu {
 public:
  // The title is translated but the name stays "Window", so findMenu("Window") works in every
  // language.
  WindowMenu() : UMenu(ITranslator::get().translate("Window"), kStateFixed) { setName("Window"); }
  // Runs before the base destructor, so the items are still there to be walked. The hook is told
  // of each sub-menu, and the hook used is the one set at this moment, not the one set when the
  // menu was built.
  ~WindowMenu() override {
    if (managerMenuGone)
      for (int32_t i = 0; i < countItems(); ++i)
        if (UMenu* sub = getItem(i)->getSubMenu()) managerMenuGone(sub);
  }
  // Windows waiting for an entry, in order: removeWindow gives the next free place to the front
  // one.
  std::vector<UWindow*> overflow;  // not referenced
  // Number of items ahead of the window part. The separator before the first window is not
  // included, so with 10 fixed items it stands at index 10 and the first window at 11.
  int32_t fixedCount = 0;

  // Counts by class instead of subtracting fixedCount, because the separator comes and goes with
  // the window entries.
  int32_t countEntries() const {
    int32_t count = 0;
    for (int32_t i = 0; i < countItems(); ++i)
      if (isEntry(getItem(i))) ++count;
    return count;
  }
  static bool isEntry(const UMenuItem* item) { return item && item->isKindOf("UWindowMenuItem"); }
  // Finds listed windows only; one in the overflow gives -1.
  int32_t indexOfWindow(const UWindow* window) const {
    for (int32_t i = 0; i < countItems(); ++i)
      if (isEntry(getItem(i)) && getItem(i)->getTarget() == window) return i;
    return -1;
  }
};

// --- Menus -------------------------------------------------------------------------------------

UMenuBar::UMenuBar() { joinBars(this); }

// The menus are shared, not cloned: each gets one more reference, and its parent bar stays the one
// it had. The copy starts without a native bar, hence the cleared attached and pending marks.
UMenuBar::UMenuBar(const UMenuBar& other) : CmObject(other), specialMenu(other.specialMenu), window(other.window) {
  joinBars(this);
  flags = other.flags & ~(kAttached | kTidyPending);
  for (UMenu* menu : other.menus) {
    menu->addRef();
    menus.push_back(menu);
  }
  // The window menu lists windows for one bar only: the copy has none of its own.
}

UMenuBar::~UMenuBar() {
  // Leaves the list first, so the command manager's walk can no longer reach a bar that is being
  // taken apart.
  liveBars().erase(std::remove(liveBars().begin(), liveBars().end(), this), liveBars().end());
  detach();
  for (UMenu* menu : menus) {
    // A menu shared with a copied bar may name another bar as its parent; that link must survive.
    if (menu->getParentBar() == this) menu->setParentBar(nullptr);
    menu->release();
  }
}

// Takes over the caller's reference: nothing is added here, and the destructor releases it. A null
// or unknown "before" appends.
void UMenuBar::insertMenu(UMenu* menu, UMenu* before) {
  if (!menu) return;
  const int32_t at = indexOf(before);
  if (at >= 0)
    menus.insert(menus.begin() + at, menu);
  else
    menus.push_back(menu);
  // A menu in a bar has a bar and no parent menu, so any earlier parent link is dropped.
  menu->setParentMenu(nullptr);
  menu->setParentBar(this);
  if (native && !menu->isHidden()) showMenuNative(*menu, true);
}

void UMenuBar::addMenu(UMenu* menu) { insertMenu(menu, nullptr); }

void UMenuBar::setSpecialMenu(UMenu* menu) {
  if (!menu) return;
  specialMenu = menu;
  // Set before the menu joins the row, so it already holds when the native entry is made.
  menu->setFlag(UMenuItem::kStateFixed, true);
  addMenu(menu);
}

// Unlinks the menu without releasing it, so the bar's reference is left with the caller. Returns
// false if the menu is not in the row.
bool UMenuBar::removeMenu(UMenu* menu) {
  const int32_t at = indexOf(menu);
  if (at < 0) return false;
  if (menu->hasNative()) {
    // Must come before the erase below: nativePosition finds the entry by the menu's place in the
    // row.
    removeNative(*menu);
    menu->destroyNative();
    redraw();
  }
  menus.erase(menus.begin() + at);
  menu->setParentBar(nullptr);
  if (menu == specialMenu) specialMenu = nullptr;
  if (menu == windowMenu) windowMenu = nullptr;
  return true;
}

// Ignores case and returns the first match. resolveName fills an empty name from the title, so a
// menu that was never named can be found too.
UMenu* UMenuBar::findMenu(const char* wanted) const {
  if (!wanted) return nullptr;
  for (UMenu* menu : menus)
    if (menu->resolveName().compare(wanted, kCmCaseInsensitive) == 0) return menu;
  return nullptr;
}

UMenu* UMenuBar::menuAt(int32_t index) const {
  return index >= 0 && index < countMenus() ? menus[static_cast<size_t>(index)] : nullptr;
}

int32_t UMenuBar::indexOf(const UMenu* menu) const {
  auto it = std::find(menus.begin(), menus.end(), menu);
  // Null gives -1 explicitly; insertMenu relies on this to append.
  return it == menus.end() || !menu ? -1 : static_cast<int32_t>(it - menus.begin());
}

// --- The native bar ----------------------------------------------------------------------------

void UMenuBar::redraw() const {
  if (native) plat::ui::drawMenuBar(nativeOwner);
}

// Row index and native index differ once a menu is hidden, because only menus with a native entry
// count. With File, a hidden Edit and View, the row index of View is 2 but its native position is
// 1.
int32_t UMenuBar::nativePosition(const UMenu& menu) const {
  int32_t position = 0;
  for (UMenu* other : menus) {
    if (other == &menu) break;
    if (other->hasNative()) ++position;
  }
  return position;
}

bool UMenuBar::insertNative(UMenu& menu) {
  // Comes first, because the entry below needs the handle of the menu's own native menu.
  menu.createNative();
  plat::ui::MenuItemInfo info;
  info.mask = plat::ui::MIIM_FTYPE | plat::ui::MIIM_STATE | plat::ui::MIIM_ID | plat::ui::MIIM_STRING | plat::ui::MIIM_SUBMENU;
  info.id = static_cast<uint32_t>(menu.getSerialId());
  if (!menu.isEnabled()) info.state |= plat::ui::MFS_GRAYED;
  info.text = UMenu::labelOf(menu, false).text();
  info.subMenu = menu.getNative();
  if (!plat::ui::insertMenuItem(native, static_cast<uint32_t>(nativePosition(menu)), true, info)) return false;
  // Set only after the insertion succeeded, as nativePosition counts this flag for every menu
  // further along.
  menu.setFlag(UMenuItem::kHasNative, true);
  return true;
}

// Takes away only the bar's entry. The menu's own native menu remains until destroyNative, which
// the callers run next.
void UMenuBar::removeNative(UMenu& menu) {
  plat::ui::removeMenu(native, static_cast<uint32_t>(nativePosition(menu)), plat::ui::MF_BYPOSITION);
  menu.setFlag(UMenuItem::kHasNative, false);
}

// A repeated call while the native bar exists only records the new window; the native bar stays
// with its first owner until detach.
bool UMenuBar::attach(UWindow* target) {
  window = target;
  if (!native) {
    UController* controller = UController::instance;
    // Prefers the given window, then the controller's frame window, and otherwise an empty handle.
    nativeOwner = window ? window->getHandle() : controller ? controller->getFrameWindow() : plat::ui::Hwnd();
  }
  if (!native) {
    std::vector<UMenuItem*> row(menus.begin(), menus.end());
    // Needed before any entry is inserted, since the labels carry the mnemonic mark. It also runs
    // for a bar that wants no native one.
    UMenu::assignMnemonics(row);
    if (!(flags & kWithoutNativeBar)) {
      native = plat::ui::createMenu();
      if (native) {
        for (UMenu* menu : menus)
          if (!menu->isHidden()) insertNative(*menu);
        // The bar is handed to the window once it is filled, so it does not appear empty first.
        plat::ui::setMenu(nativeOwner, native);
        redraw();
      }
    }
  }
  // Set even without a native bar, so that onCommand still accepts commands.
  flags |= kAttached;
  return true;
}

void UMenuBar::detach() {
  for (UMenu* menu : menus) {
    menu->destroyNative();
    menu->setFlag(UMenuItem::kHasNative, false);
  }
  if (native) {
    // The window may have been given another bar since; only this one is taken off.
    if (plat::ui::getMenu(nativeOwner) == native) plat::ui::setMenu(nativeOwner, plat::ui::Hmenu());
    // The menus destroyed their own native menus: their entries go first, so the layer does
    // not destroy them twice.
    while (plat::ui::getMenuItemCount(native) > 0) plat::ui::removeMenu(native, 0, plat::ui::MF_BYPOSITION);
    plat::ui::destroyMenu(native);
    native = plat::ui::Hmenu();
  }
  // Cleared so that the next attach chooses its owner afresh.
  nativeOwner = plat::ui::Hwnd();
  flags &= ~kAttached;
}

void UMenuBar::showMenuNative(UMenu& menu, bool show) {
  if (!native) return;
  if (show) {
    std::vector<UMenuItem*> row(menus.begin(), menus.end());
    // Redone over the whole row before the label is built, as a menu coming in can change how
    // mnemonics are shared out.
    UMenu::assignMnemonics(row);
    if (!menu.hasNative()) insertNative(menu);
  } else if (menu.hasNative()) {
    removeNative(menu);
    menu.destroyNative();
  }
  redraw();
}

// Ignores items that are not menus of this row. Apart from a hidden-state change, the menu must
// already have a native entry, because nativePosition yields an index either way.
void UMenuBar::updateNative(UMenuItem& item, int32_t aspect) {
  UMenu* menu = item.getSubMenu();
  if (!native || !menu || indexOf(menu) < 0) return;
  if (aspect == UMenuItem::kHiddenState) {
    showMenuNative(*menu, !menu->isHidden());
    return;
  }
  plat::ui::MenuItemInfo info;
  if (aspect == UMenuItem::kEnabledState || aspect == UMenuItem::kCheckedState) {
    info.mask = plat::ui::MIIM_STATE;
    // The state is pushed whole, as greyed or nothing, so a checked change sends the same value as
    // an enabled change.
    info.state = menu->isEnabled() ? 0u : static_cast<uint32_t>(plat::ui::MFS_GRAYED);
  } else {
    info.mask = plat::ui::MIIM_STRING;
    info.text = UMenu::labelOf(*menu, false).text();
  }
  plat::ui::setMenuItemInfo(native, static_cast<uint32_t>(nativePosition(*menu)), true, info);
  redraw();
}

// --- Notifications, keys, states ---------------------------------------------------------------

bool UMenuBar::onCommand(plat::ui::Hwnd control, int32_t id) {
  // A control's notification carries its handle: it is never a menu choice.
  if (!(flags & kAttached) || menus.empty() || control) return false;
  UMenuItem* found = nullptr;
  for (UMenu* menu : menus) {
    if (menu->isHidden()) continue;
    if ((found = menu->findItemById(id)) != nullptr && !found->isHidden() && !found->getSubMenu()) break;
    // Drops a match that is hidden or is itself a menu; otherwise the last rejected item would be
    // selected after the loop.
    found = nullptr;
  }
  if (!found) return false;
  UController* controller = UController::instance;
  const int32_t tag = found->getTag();
  // Items tagged 8 to 15 are offered to the view being tracked first. Only if it answers 0 does
  // the item's own target get the choice.
  if (UView* tracking = controller ? controller->getTrackingView() : nullptr; tracking && tag >= 8 && tag <= 15) {
    FMessage select("MenuSelect");
    select.setInt("Tag", tag);
    if (tracking->handleMessage(select) != 0) return true;
  }
  // Selecting runs foreign code that may remove the item from its menu, so a reference is held
  // until the call returns.
  CmRef<UMenuItem> hold = CmRef<UMenuItem>::share(found);
  found->select();
  return true;
}

// Refreshes a menu's item states as it opens. Only menus directly on this bar match, since the
// containing handle must be the bar's own.
bool UMenuBar::onMenuSelect(plat::ui::Hmenu menu, plat::ui::Hmenu subMenu) {
  if (!native || menu != native || !subMenu) return false;
  for (UMenu* own : menus)
    if (own->getNative() == subMenu) {
      own->updateStates();
      return true;
    }
  return false;
}

bool UMenuBar::handleKey(const UKeyCode& key) {
  // Without a native bar Alt alone would open the system menu: it is taken here.
  if (flags & kWithoutNativeBar) return key.virtualKey == 56 && key.character == 0;
  // Works on a copy, because a handled key may run a command that changes the row. The first menu
  // to take the key ends the search.
  for (UMenu* menu : std::vector<UMenu*>(menus))
    if (menu->handleKey(key)) return true;
  return false;
}

void UMenuBar::setDisabled(bool disabled) {
  if (isDisabled() == disabled) return;
  flags = disabled ? flags | kDisabled : flags & ~kDisabled;
  for (UMenu* menu : menus) {
    // The bar's own mark lets even an always-enabled menu be disabled.
    menu->setFlag(UMenuItem::kBarDisabled, disabled);
    menu->setEnabled(!disabled);
  }
  redraw();
}

void UMenuBar::tidy() {
  for (UMenu* menu : menus)
    if (!(menu->getFlags() & UMenuItem::kNoTidy)) menu->tidy();
  redraw();
}

void UMenuBar::tidyIfPending() {
  // Does nothing unless a tidy was requested, so repeated TidyMenuBar messages cost no extra work.
  if (!(flags & kTidyPending)) return;
  tidy();
  flags &= ~kTidyPending;
}

// --- The "Window" menu -------------------------------------------------------------------------

UMenuBar::WindowsBrowserOpener UMenuBar::setWindowsBrowserOpener(WindowsBrowserOpener opener) {
  // Returns the previous opener, so a caller can put it back later.
  return std::exchange(browserOpener, opener);
}

void UMenuBar::setWindowManagerMenu(WindowManagerMenu factory, WindowManagerMenuGone gone) {
  // Read when a "Window" menu is created, so a menu that already exists does not gain the
  // sub-menu.
  managerMenu = factory;
  managerMenuGone = gone;
}

UMenu* UMenuBar::getWindowMenu() const { return windowMenu; }

const std::vector<UWindow*>& UMenuBar::getOverflowWindows() const {
  // A lasting empty list, so the returned reference is valid even without a "Window" menu.
  static const std::vector<UWindow*> none;
  return windowMenu ? windowMenu->overflow : none;
}

// Returns false if the menu exists already or memory runs out. The bar is the target of the fixed
// items, so their choices come back through handleMessage.
bool UMenuBar::createWindowMenu() {
  if (windowMenu) return false;
  auto* menu = new (std::nothrow) WindowMenu;
  if (!menu) return false;
  const struct {
    const char* title;
    int32_t tag;
  } fixed[] = {
      {"Close", kTagClose}, {"Close All", kTagCloseAll}, {"Minimize All", kTagMinimizeAll},
      {"Restore All", kTagRestoreAll}, {UMenuItem::kSeparator, 0}, {"Tile Horizontally", kTagTileHorizontally},
      {"Tile Vertically", kTagTileVertically}, {"Cascade", kTagCascade}, {UMenuItem::kSeparator, 0},
  };
  for (const auto& entry : fixed)
    menu->addItem(entry.tag ? ITranslator::get().translate(entry.title) : entry.title, entry.tag, this);
  if (managerMenu)
    if (UMenu* sub = managerMenu()) menu->addItem(sub);
  menu->addItem(ITranslator::get().translate("Windows..."), kTagWindowsBrowser, this);
  // Taken before any window is listed: nine items from the table and "Windows..." make 10, or 11
  // with the window manager's sub-menu.
  menu->fixedCount = menu->countItems();
  windowMenu = menu;
  addMenu(menu);
  return true;
}

namespace {

// The entry's title: two blanks for each window between it and the desktop.
std::string indentedTitle(UWindow* window) {
  std::string title;
  // For a window inside a window that lies on the desktop, the loop runs once and gives two
  // blanks.
  for (UWindow* parent = parentWindowOf(window); parent; parent = parentWindowOf(parent)) title += "  ";
  const char* own = window->getName();
  return title + (own ? own : "");
}

}  // namespace

// Lists a window, below its relatives where nesting applies and otherwise at the end. When the
// entries are full, a window goes to the overflow instead, so their number stays within
// kMaxWindowEntries. Duplicates are not checked for.
void UMenuBar::addWindow(UWindow* added) {
  WindowMenu* menu = windowMenu;
  if (!menu || !added) return;
  if (!menu->isEnabled()) menu->setEnabled(true);
  const bool full = menu->countEntries() >= kMaxWindowEntries;
  if (menu->countEntries() == 0) menu->addSeparator();
  // Only a bar of a window that holds its children owns them; the flag is the window's own.
  UWindow* owner = window && (window->getState() & 0x8) ? window : nullptr;
  UWindow* parent = parentWindowOf(added);
  // Nested placement needs a parent window other than the bar's own; in application mode it also
  // needs a bar whose window holds its children.
  if ((controllerMode() != UController::kApplicationMode || owner) && parent && parent != owner) {
    int32_t position = menu->countItems();
    for (int32_t i = 0; i < menu->countItems(); ++i) {
      UMenuItem* item = menu->getItem(i);
      if (!WindowMenu::isEntry(item)) continue;
      // Climbs from each listed window through its parents, so the position ends up behind the
      // last entry that is the parent or lies below it. With A at 11, its child A1 at 12 and B at
      // 13, a second child of A gets 13, ahead of B.
      for (UWindow* w = static_cast<UWindow*>(item->getTarget()); w; w = parentWindowOf(w))
        if (w == parent) {
          position = i + 1;
          break;
        }
    }
    const bool atEnd = position >= menu->countItems();
    if (full && atEnd) {
      menu->overflow.push_back(added);
      return;
    }
    if (full) {
      // Offset from the fixed items, where the separator is 0 and the first window 1. With 10
      // fixed items, position 20 gives 10 and so overflow index 0; larger results are cut to the
      // end of the list.
      const int32_t beyond = position - menu->fixedCount;
      if (beyond > 9) {
        const auto at = std::min<size_t>(static_cast<size_t>(beyond - 10), menu->overflow.size());
        menu->overflow.insert(menu->overflow.begin() + static_cast<std::ptrdiff_t>(at), added);
        return;
      }
      UMenuItem* last = menu->getItem(menu->countItems() - 1);
      if (WindowMenu::isEntry(last)) {
        // The last entry makes room and goes to the front, since it preceded all waiting windows.
        // Its target is read before the item is removed. The insert position was below the old
        // count, so it is still valid after the removal.
        menu->overflow.insert(menu->overflow.begin(), static_cast<UWindow*>(last->getTarget()));
        menu->removeItem(last);
      }
    }
    menu->insertItem(new (std::nothrow) UWindowMenuItem(indentedTitle(added).c_str(), added), position);
    return;
  }
  if (full) {
    menu->overflow.push_back(added);
    return;
  }
  menu->addItem(new (std::nothrow) UWindowMenuItem(added->getName(), added));
}

void UMenuBar::removeWindow(UWindow* removed) {
  WindowMenu* menu = windowMenu;
  if (!menu || !removed) return;
  // A waiting window has no entry, so dropping it from the overflow leaves the menu as it is.
  if (auto it = std::find(menu->overflow.begin(), menu->overflow.end(), removed); it != menu->overflow.end()) {
    menu->overflow.erase(it);
    return;
  }
  const int32_t at = menu->indexOfWindow(removed);
  if (at < 0) return;
  menu->removeItem(menu->getItem(at));
  if (!menu->overflow.empty()) {
    UWindow* next = menu->overflow.front();
    // Taken off the list before addWindow, which may itself put the window back into the overflow.
    menu->overflow.erase(menu->overflow.begin());
    addWindow(next);
  }
  UMenuItem* last = menu->getItem(menu->countItems() - 1);
  // The separator goes only with the last window entry; addWindow adds it again with the next one.
  if (menu->countEntries() == 0 && last && last->isSeparator()) menu->removeItem(last);
}

// A window in the overflow is passed over; its name is read when it gets an entry.
void UMenuBar::updateWindowTitle(UWindow* renamed) {
  WindowMenu* menu = windowMenu;
  const int32_t at = menu && renamed ? menu->indexOfWindow(renamed) : -1;
  if (at < 0) return;
  const bool indented = controllerMode() != UController::kApplicationMode || (window && (window->getState() & 0x8));
  menu->getItem(at)->setTitle(indented ? indentedTitle(renamed).c_str() : renamed->getName());
}

int32_t UMenuBar::selectWindowCommand(int32_t tag) {
  UController* controller = UController::instance;
  UDesktop* desktop = UDesktop::getDesktop();
  // A snapshot, because closing windows changes the menu while the loop runs. Close All uses these
  // listed windows; minimizing and restoring also cover the overflow.
  std::vector<UWindow*> listed;
  if (windowMenu)
    for (int32_t i = 0; i < windowMenu->countItems(); ++i)
      if (UMenuItem* item = windowMenu->getItem(i); WindowMenu::isEntry(item))
        listed.push_back(static_cast<UWindow*>(item->getTarget()));
  std::vector<UWindow*> every = listed;
  if (windowMenu) every.insert(every.end(), windowMenu->overflow.begin(), windowMenu->overflow.end());
  switch (tag) {
    case kTagClose:
      // Asked, not forced: a window with unsaved changes may refuse.
      if (UWindow* active = controller ? controller->getActiveWindow() : nullptr) active->requestClose();
      break;
    case kTagCloseAll:
      for (UWindow* w : listed) {
        // Keeps the window alive through its own closing, as it is still needed for removeWindow.
        // If closing has already removed its entry, that call finds nothing and returns.
        CmRef<UWindow> hold = CmRef<UWindow>::share(w);
        if (w->requestClose()) removeWindow(w);
      }
      break;
    case kTagMinimizeAll:
      for (UWindow* w : every) {
        // The maximized state is given up first, and Restore All only undoes the minimizing.
        if (w->isMaximized()) w->maximize(false);
        w->minimize(true);
      }
      break;
    case kTagRestoreAll:
      for (UWindow* w : every)
        if (w->isMinimized()) w->minimize(false);
      break;
    case kTagTileHorizontally:
    case kTagTileVertically:
      if (desktop) desktop->tile(tag == kTagTileHorizontally, nullptr, &isWindowsBrowser);
      break;
    case kTagCascade:
      if (desktop) desktop->cascade(nullptr, &isWindowsBrowser);
      break;
    case kTagWindowsBrowser:
      if (browserOpener) browserOpener(controllerMode());
      break;
    default:
      // 0 means the tag is none of these commands; a known tag gives 1 even when there was no
      // window or desktop to act on.
      return 0;
  }
  return 1;
}

int32_t UMenuBar::handleMessage(FMessage& message) {
  if (message.isMessage("MenuSelect")) return selectWindowCommand(static_cast<int32_t>(message.getInt("Tag")));
  if (message.isMessage("MenuCanSelect")) {
    const auto tag = static_cast<int32_t>(message.getInt("Tag"));
    // Compares tag numbers, so the order of the tag constants matters: moving one across either
    // bound changes its answer.
    return tag >= kTagMinimizeAll && tag <= kTagCascade ? 1 : 0;
  }
  if (message.isMessage("InvalidateMenuBar")) {
    // Only marks the bar; the work waits for a "TidyMenuBar" message.
    markForTidy();
    return 1;
  }
  if (message.isMessage("TidyMenuBar")) {
    tidyIfPending();
    return 1;
  }
  if (message.isMessage("MenuCommand")) {
    // Handles travel in the message as integers and are rebuilt here before they are compared.
    const auto control = plat::ui::Hwnd::fromRaw(static_cast<uint64_t>(message.getInt("Control")));
    return onCommand(control, static_cast<int32_t>(message.getInt("Id"))) ? 1 : 0;
  }
  if (message.isMessage("MenuSelectNative")) {
    const auto menu = plat::ui::Hmenu::fromRaw(static_cast<uint64_t>(message.getInt("Menu")));
    const auto sub = plat::ui::Hmenu::fromRaw(static_cast<uint64_t>(message.getInt("SubMenu")));
    return onMenuSelect(menu, sub) ? 1 : 0;
  }
  return CmObject::handleMessage(message);
}
