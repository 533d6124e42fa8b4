/*
 * Takes a framework window out of input while a modal dialog runs, and keeps two process-wide
 * tallies: locks held and native modal dialogs in progress. A lock retains the window, hides the
 * panels and disables the native window found by climbing its parents. Releasing undoes those
 * steps and runs again from the destructor, so it must do no harm when nothing is held.
 */
#include "framework/ui/windows/UWindowDisabler.h"

#include <atomic>
#include <utility>

#include "framework/ui/windows/UWindow.h"
#include "framework/ui/windows/desktop/UDesktop.h"
#include "framework/ui/windows/controller/UController.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/GdiConstants.h"
#include "platform/ui/Window.h"

namespace ui = plat::ui;

namespace {
// User-interface thread only, like the windows they lock.
int32_t lockNesting = 0;
bool ownerLockMode = false;
std::atomic<int32_t> nativeModalCount{0};

void showPanels(bool show) {
  if (UDesktop* desktop = UDesktop::getDesktop()) desktop->showPanels(show);
}
}  // namespace

void UWindowDisabler::lock(UView* view) {
  if (disabled || locked) return;
  UWindow* window = view ? dynamic_cast<UWindow*>(view->getWindow()) : nullptr;
  if (!window && UController::instance) window = UController::instance->getActiveWindow();
  if (!window) return;
  ui::Hwnd top = window->getHandle();
  if (!top) return;
  window->addRef();
  locked = window;
  ++lockNesting;
  showPanels(false);
  // The climb ends at the first ancestor without WS_CHILD, or at a child that has no parent.
  while (top && (ui::getWindowLong(top, ui::GWL_STYLE) & ui::WS_CHILD)) {
    const ui::Hwnd up = ui::getParent(top);
    if (!up) break;
    top = up;
  }
  disabled = top;
  // Another program's window keeps its state: it is that program's to enable.
  enabledBefore = false;
  // enableWindow answers whether the window was already disabled, so enabledBefore is true only
  // when this lock did the disabling. A second lock on the same native window records false and
  // leaves the enabling to the first.
  if (!ui::isForeignWindow(top)) enabledBefore = !ui::enableWindow(top, false);
}

void UWindowDisabler::release() {
  if (disabled) {
    showPanels(true);
    --lockNesting;
    const ui::Hwnd top = std::exchange(disabled, ui::Hwnd());
    if (enabledBefore && ui::isWindow(top)) ui::enableWindow(top, true);
    enabledBefore = false;
  }
  if (UWindow* window = std::exchange(locked, nullptr)) window->release();
}

int32_t UWindowDisabler::getNestingCount() { return lockNesting; }
void UWindowDisabler::setOwnerLockMode(bool on) { ownerLockMode = on; }
bool UWindowDisabler::isOwnerLockMode() { return ownerLockMode; }

UNativeModalGuard::UNativeModalGuard() { nativeModalCount.fetch_add(1); }
UNativeModalGuard::~UNativeModalGuard() { nativeModalCount.fetch_sub(1); }
int32_t UNativeModalGuard::getCount() { return nativeModalCount.load() + plat::ui::runningDialogHelpers(); }
