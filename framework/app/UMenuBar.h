// UMenuBar: the top-level menus of the frame window or of one document window, mirrored into the
// window layer's native menu bar while attached. It turns the native command and menu-highlight
// notifications into item selections and last-moment enabling, runs the menus' keys, can be
// disabled as a whole during modal work, and owns the standard "Window" menu: the open windows
// (ten at most, the rest wait in an overflow list) and closing, minimising, restoring, tiling,
// cascading and the windows browser. User-interface thread.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/app/UMenu.h"
#include "platform/system/Handle.h"

class UWindow;

// A window's entry in the "Window" menu; choosing it brings the window to the front.
class UWindowMenuItem : public UCommandMenuItem {
 public:
  CM_DECLARE_CLASS_NAME(UWindowMenuItem, UCommandMenuItem)

  UWindowMenuItem() = default;
  UWindowMenuItem(const char* title, UWindow* window);
  UWindow* getWindow() const;
  // The window asks its entry whether the selection is one of it: "MenuSelect" answers 1.
  int32_t handleMessage(FMessage& message) override;
};

class UMenuBar : public CmObject {
 public:
  CM_DECLARE_CLASS_NAME(UMenuBar, CmObject)

  enum Flag : uint32_t { kAttached = 0x1, kTidyPending = 0x2, kDisabled = 0x4, kWithoutNativeBar = 0x8 };
  // The "Window" menu's tags.
  enum WindowTag : int32_t {
    kTagMinimizeAll = -1000, kTagRestoreAll = -999, kTagCloseAll = -998, kTagClose = -997, kTagWindowsBrowser = -996,
    kTagWindowEntry = -995, kTagTileHorizontally = -994, kTagTileVertically = -993, kTagCascade = -992,
  };
  static constexpr int32_t kMaxWindowEntries = 10;

  UMenuBar();
  // Holds the same menus, each with a reference of its own; never attached.
  UMenuBar(const UMenuBar& other);
  ~UMenuBar() override;

  // Each takes over the caller's reference.
  void addMenu(UMenu* menu);
  // In front of `before` when that is in the bar, else at the end.
  void insertMenu(UMenu* menu, UMenu* before);
  // Marked state-fixed and appended.
  void setSpecialMenu(UMenu* menu);
  UMenu* getSpecialMenu() const { return specialMenu; }
  // The caller gets the reference back; false when the menu is not in the bar.
  bool removeMenu(UMenu* menu);
  // By name, ignoring case (an item's name is its title's untranslated key until set).
  UMenu* findMenu(const char* name) const;
  int32_t countMenus() const { return static_cast<int32_t>(menus.size()); }
  UMenu* menuAt(int32_t index) const;
  int32_t indexOf(const UMenu* menu) const;

  // On the window (null: the controller's frame window); always true.
  bool attach(UWindow* window);
  void detach();
  bool isAttached() const { return (flags & kAttached) != 0; }
  UWindow* getWindow() const { return window; }
  plat::ui::Hmenu getNative() const { return native; }
  uint32_t getFlags() const { return flags; }

  // The native command and menu-highlight notifications; true when the bar handled them.
  bool onCommand(plat::ui::Hwnd control, int32_t id);
  bool onMenuSelect(plat::ui::Hmenu menu, plat::ui::Hmenu subMenu);
  // True when a menu item took the key.
  bool handleKey(const UKeyCode& key);
  void setDisabled(bool disabled);
  bool isDisabled() const { return (flags & kDisabled) != 0; }
  // Tidies every menu that allows it and redraws the native bar.
  void tidy();
  // Marks the bar for the next tidyIfPending, which tidies it once.
  void markForTidy() { flags |= kTidyPending; }
  void tidyIfPending();

  // --- The "Window" menu -------------------------------------------------------------------------
  // False when it exists.
  bool createWindowMenu();
  UMenu* getWindowMenu() const;
  void addWindow(UWindow* window);
  void removeWindow(UWindow* window);
  void updateWindowTitle(UWindow* window);
  // The windows waiting for an entry, in order.
  const std::vector<UWindow*>& getOverflowWindows() const;
  // "Windows..." opens the windows browser through the opener its subsystem installs; without one
  // it does nothing. Answers the opener replaced.
  using WindowsBrowserOpener = void (*)(int32_t controllerMode);
  static WindowsBrowserOpener setWindowsBrowserOpener(WindowsBrowserOpener opener);
  // The window manager's sub-menu (a new reference, or null while window layouts are off),
  // appended to a "Window" menu made after it is installed; `gone` hears of it before the
  // "Window" menu releases it.
  using WindowManagerMenu = UMenu* (*)();
  using WindowManagerMenuGone = void (*)(UMenu* menu);
  static void setWindowManagerMenu(WindowManagerMenu factory, WindowManagerMenuGone gone);

  // "MenuSelect" of the "Window" menu's commands (answers 1; other tags 0), "MenuCommand" ("Id",
  // "Control") and "MenuSelectNative" ("Menu", "SubMenu") from the window the bar hangs in, and
  // the controller's "InvalidateMenuBar" (marks it) and "TidyMenuBar" (tidies a marked bar).
  int32_t handleMessage(FMessage& message) override;

  // A menu's entry in the native bar changed (or must come or go).
  void updateNative(UMenuItem& menu, int32_t aspect);
  void showMenuNative(UMenu& menu, bool show);

 private:
  class WindowMenu;
  void redraw() const;
  int32_t nativePosition(const UMenu& menu) const;
  bool insertNative(UMenu& menu);
  void removeNative(UMenu& menu);
  int32_t selectWindowCommand(int32_t tag);

  std::vector<UMenu*> menus;  // one reference each
  WindowMenu* windowMenu = nullptr;
  UMenu* specialMenu = nullptr;
  UWindow* window = nullptr;  // not referenced
  plat::ui::Hwnd nativeOwner;  // where the native bar was installed; safe to ask after it died
  plat::ui::Hmenu native;
  uint32_t flags = 0;
};
