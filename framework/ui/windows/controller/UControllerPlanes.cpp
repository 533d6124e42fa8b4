// The controller's side of the desktop's planes: which plane a window joins and leaves, the
// activation that goes with it, and the plane whose new front the next idle pass activates.
#include <utility>

#include "framework/ui/windows/UWindow.h"
#include "framework/ui/windows/desktop/UDesktop.h"
#include "framework/ui/windows/controller/UController.h"
#include "framework/ui/windows/controller/UControllerHooks.h"

namespace {

// The plane a window's class names; -1 for a class that names none.
int32_t planeOfClass(const UWindow& window) {
  if (window.isKindOf("UPopupWindow")) return UDesktop::kPopupPlane;
  if (window.isKindOf("UPanel")) return UDesktop::kPanelPlane;
  if (window.isKindOf("UFullScreenWindow")) return UDesktop::kFullScreenPlane;
  if (window.isKindOf("UDocWindow") || window.isKindOf("UDialog")) return UDesktop::kDocumentPlane;
  return -1;
}

// Where a window of no named class is looked for.
constexpr int32_t kRemovalOrder[] = {UDesktop::kPanelPlane, UDesktop::kDocumentPlane, UDesktop::kModalPlane,
                                     UDesktop::kPopupPlane, UDesktop::kFullScreenPlane};

}  // namespace

bool UController::joinFrontPlane(UWindow* window, int32_t plane) {
  if (!window || !desktop) return true;
  if (UWindow* front = desktop->getFrontDocument(); front && front != window) {
    UControllerHooks::get().hideToolTips();
    front->setActive(false);
    front->focusLost();
  }
  desktop->getPlane(plane)->addSubview(window);
  window->setActive(true);
  return true;
}

bool UController::addFullScreenWindow(UWindow* window) { return joinFrontPlane(window, UDesktop::kFullScreenPlane); }
bool UController::addDocWindow(UWindow* window) { return joinFrontPlane(window, UDesktop::kDocumentPlane); }
bool UController::addDialog(UWindow* window) { return joinFrontPlane(window, UDesktop::kDocumentPlane); }

bool UController::addPanel(UWindow* window) {
  if (window && desktop) desktop->getPanelPlane()->addSubview(window);
  return true;
}

bool UController::addPopup(UWindow* window) {
  if (window && desktop) desktop->getPopupPlane()->addSubview(window);
  return true;
}

bool UController::removeWindow(UWindow* window) {
  if (!window || !desktop) return true;
  window->focusLost();
  int32_t plane = planeOfClass(*window);
  // A subclass may sit elsewhere (a running modal dialog is a dialog too): then search.
  if (plane < 0 || !desktop->getPlane(plane)->contains(window)) {
    plane = -1;
    for (int32_t candidate : kRemovalOrder) {
      if (desktop->getPlane(candidate)->contains(window)) {
        plane = candidate;
        break;
      }
    }
  }
  if (plane >= 0) {
    desktop->getPlane(plane)->removeSubview(window);
    if (!closingAllWindows) pendingActivationPlane = plane;
  }
  if (focusView && focusView->getWindow() == window) focusView = nullptr;
  if (enteredView && enteredView->getWindow() == window) enteredView = nullptr;
  if (activeWindow == window) activeWindow = nullptr;
  return true;
}

void UController::activatePendingPlane() {
  const int32_t plane = std::exchange(pendingActivationPlane, -1);
  if (plane < 0 || !desktop) return;
  UWindow* front = desktop->getPlane(plane)->getFront();
  if (!front) return;
  front->setActive(true);
  if (front != activeWindow) front->activate();
}
