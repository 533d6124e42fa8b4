// UControllerHooks: what the controller asks of subsystems built above it (progress dialogs,
// the menu bar, tool tips, the window manager's restoring flag). Until a subsystem installs its
// answers, every question gets "none": no dialog, no menu bar, nothing to hide, not restoring.
#pragma once

#include <atomic>

class CmObject;
class UWindow;

class UControllerHooks {
 public:
  virtual ~UControllerHooks() = default;

  // An open progress dialog bound to the cancel flag, with `title` (null: the standard text);
  // null when none can be made.
  virtual UWindow* openProgress(const char* title, std::atomic<bool>& cancel) {
    (void)title;
    (void)cancel;
    return nullptr;
  }
  virtual void closeProgress(UWindow* dialog) { (void)dialog; }
  // The installed menu bar, or null.
  virtual CmObject* getMenuBar() { return nullptr; }
  virtual void hideToolTips() {}
  // True while the window manager restores a layout: activation waits until it is done.
  virtual bool isRestoringLayout() { return false; }
  // After the controller started up, on its thread, and before it shuts down: what the
  // subsystems above hand to the running window layer (the message box) they take back here.
  virtual void controllerStarted() {}
  virtual void controllerStopping() {}

  // The installed hooks; the answers of none while nothing is installed.
  static UControllerHooks& get();
  // Null goes back to the answers of none. Answers the hooks installed before; the caller
  // keeps the object alive while it is installed.
  static UControllerHooks* install(UControllerHooks* hooks);
};
