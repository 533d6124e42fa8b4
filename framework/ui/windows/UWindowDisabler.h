// UWindowDisabler: the owner lock of modal dialogs. While held, the top-level native window of
// the locked framework window is disabled and the panels are hidden, so nothing but the dialog
// takes input. A host's window (another program's) is never disabled: our modal filter keeps our
// own windows from input and the host waits for the modal loop.
//
// UNativeModalGuard counts native modal dialogs in progress (message boxes, file helpers), which
// the application's activation handling reads so it does not show or hide panels under them. A
// running file dialog helper program counts without a guard of its own.
#pragma once

#include <cstdint>

#include "platform/system/Handle.h"

class UView;
class UWindow;

class UWindowDisabler {
 public:
  UWindowDisabler() = default;
  UWindowDisabler(const UWindowDisabler&) = delete;
  UWindowDisabler& operator=(const UWindowDisabler&) = delete;
  ~UWindowDisabler() { release(); }

  // Takes the view's window, or the platform controller's active window when the view is null or
  // has none; nothing happens without a window or while a lock is held already.
  void lock(UView* view);
  // Shows the panels, enables the disabled window and lets go of the locked one; nothing
  // happens when nothing is held.
  void release();
  bool isHeld() const { return static_cast<bool>(disabled); }
  UWindow* getLockedWindow() const { return locked; }
  // The top-level native window that was disabled (the dialog's owner), or none.
  plat::ui::Hwnd getDisabledHandle() const { return disabled; }

  // How many locks are held in the process.
  static int32_t getNestingCount();
  // Switched on by embedding code (a plug-in in another program): modal dialogs then lock the
  // active window instead of being owned by the client window.
  static void setOwnerLockMode(bool on);
  static bool isOwnerLockMode();

 private:
  UWindow* locked = nullptr;  // retained
  plat::ui::Hwnd disabled;
  bool enabledBefore = false;
};

class UNativeModalGuard {
 public:
  UNativeModalGuard();
  ~UNativeModalGuard();
  UNativeModalGuard(const UNativeModalGuard&) = delete;
  UNativeModalGuard& operator=(const UNativeModalGuard&) = delete;
  // The guards alive and the helper programs running.
  static int32_t getCount();
};
