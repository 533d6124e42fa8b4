// UControllerHooks: what the controller asks of subsystems built above it (progress dialogs,
// the menu bar, tool tips, the window manager's restoring flag). Until a subsystem installs its
// answers, every question gets "none": no dialog, no menu bar, nothing to hide, not restoring.
// Hooks chained on in front of others pass on what they do not answer themselves, so that each
// library can hand its own part to the running layer whatever order they start in.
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
    return next ? next->openProgress(title, cancel) : nullptr;
  }
  virtual void closeProgress(UWindow* dialog) {
    if (next) next->closeProgress(dialog);
  }
  // The installed menu bar, or null.
  virtual CmObject* getMenuBar() { return next ? next->getMenuBar() : nullptr; }
  virtual void hideToolTips() {
    if (next) next->hideToolTips();
  }
  // True while the window manager restores a layout: activation waits until it is done.
  virtual bool isRestoringLayout() { return next && next->isRestoringLayout(); }
  // After the controller started up, on its thread, and before it shuts down: what the
  // subsystems above hand to the running window layer (the message box, the colour dialog)
  // they take back here. Overrides call these too, so that the chained hooks hear it.
  virtual void controllerStarted() {
    if (next) next->controllerStarted();
  }
  virtual void controllerStopping() {
    if (next) next->controllerStopping();
  }

  // The installed hooks; the answers of none while nothing is installed.
  static UControllerHooks& get();
  // Null goes back to the answers of none. Answers the hooks installed before; the caller
  // keeps the object alive while it is installed.
  static UControllerHooks* install(UControllerHooks* hooks);
  // Installs the hooks in front of those installed now, which answer what these pass on. A
  // library's start-up does it once.
  static void chain(UControllerHooks* hooks);
  // Takes chained hooks out again wherever they are in the chain; the others keep their order.
  static void unchain(UControllerHooks* hooks);

 private:
  UControllerHooks* next = nullptr;
};
