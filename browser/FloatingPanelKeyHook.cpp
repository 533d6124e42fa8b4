#include "browser/FloatingPanelKeyHook.h"

#include "framework/ui/views/tree/UKeyCode.h"
#include "framework/ui/windows/UBaseView.h"
#include "framework/ui/windows/UPanel.h"
#include "framework/ui/windows/UWindow.h"
#include "framework/ui/windows/platform/UController.h"
#include "platform/ui/WinConstants.h"
#include "platform/ui/Window.h"

namespace ui = plat::ui;

namespace {
constexpr const char* kPanelClass = "QuillmarkPanelWindowClass";

void hookPanelWindow(UWindow& window) { installFloatingPanelKeyHook(window.getHandle()); }
}  // namespace

intptr_t floatingPanelKeyHook(ui::Hwnd hwnd, uint32_t msg, uintptr_t wParam, intptr_t lParam) {
  UController* controller = UController::instance;
  if (msg == ui::WM_KEYDOWN && controller && !controller->isRoutedKeyMessage(hwnd, msg, wParam, lParam)) {
    UKeyCode key;
    if (UKeyCode::translateVirtualKey(static_cast<uint32_t>(wParam), lParam, key)) {
      // What the controller recorded at its last poll: the hook never reads the keyboard itself.
      key.modifiers = static_cast<uint8_t>(controller->getCachedModifiers());
      const UKeyCode passed = key;
      // A key the framework took still reaches the panel.
      (void)controller->dispatchKeyDown(passed);
    }
  }
  return UPanel::windowProc(hwnd, msg, wParam, lParam);
}

bool installFloatingPanelKeyHook(ui::Hwnd hwnd) {
  if (!hwnd || ui::getClassName(hwnd) != kPanelClass) return false;
  ui::setWindowLong(hwnd, ui::GWL_WNDPROC, reinterpret_cast<intptr_t>(&floatingPanelKeyHook));
  return true;
}

void enableFloatingPanelKeyHook(bool on) { UBaseView::setPanelWindowHook(on ? &hookPanelWindow : nullptr); }
