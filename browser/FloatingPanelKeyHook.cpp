#include "browser/FloatingPanelKeyHook.h"

#include <map>

#include "framework/ui/views/tree/UKeyCode.h"
#include "framework/ui/windows/UBaseView.h"
#include "framework/ui/windows/UPanel.h"
#include "framework/ui/windows/UWindow.h"
#include "framework/ui/windows/controller/UController.h"
#include "platform/ui/WinConstants.h"
#include "platform/ui/Window.h"

namespace ui = plat::ui;

namespace {
constexpr const char* kPanelClass = "QuillmarkPanelWindowClass";

// The procedure each hooked window ran before: the panel class's own (user-interface thread only).
std::map<ui::Hwnd, ui::WndProc>& replacedProcedures() {
  static std::map<ui::Hwnd, ui::WndProc> procedures;
  return procedures;
}

void hookPanelWindow(UWindow& window) { installFloatingPanelKeyHook(window.getHandle()); }

bool isKeyMessage(uint32_t msg) {
  return msg == ui::WM_KEYDOWN || msg == ui::WM_KEYUP || msg == ui::WM_SYSKEYDOWN || msg == ui::WM_SYSKEYUP;
}
}  // namespace

intptr_t floatingPanelKeyHook(ui::Hwnd hwnd, uint32_t msg, uintptr_t wParam, intptr_t lParam) {
  ui::WndProc panelProcedure = &UPanel::windowProc;
  auto& replaced = replacedProcedures();
  if (const auto found = replaced.find(hwnd); found != replaced.end()) {
    panelProcedure = found->second;
    if (msg == ui::WM_NCDESTROY) replaced.erase(found);
  }
  UController* controller = UController::instance;
  if (!controller || !isKeyMessage(msg)) return ui::callWindowProc(panelProcedure, hwnd, msg, wParam, lParam);
  if (msg == ui::WM_KEYDOWN && !controller->isRoutedKeyMessage(hwnd, msg, wParam, lParam)) {
    UKeyCode key;
    if (UKeyCode::translateVirtualKey(static_cast<uint32_t>(wParam), lParam, key)) {
      // What the controller recorded at its last poll: the hook never reads the keyboard itself.
      key.modifiers = static_cast<uint8_t>(controller->getCachedModifiers());
      const UKeyCode passed = key;
      // A key the framework took still reaches the panel.
      (void)controller->dispatchKeyDown(passed);
    }
  }
  // The panel's keys are routed here alone: the framework's window procedure behind would offer
  // them again.
  const ui::Msg previous = controller->holdKeyMessage(ui::Msg{hwnd, msg, wParam, lParam, 0, {}});
  const intptr_t result = ui::callWindowProc(panelProcedure, hwnd, msg, wParam, lParam);
  controller->holdKeyMessage(previous);
  return result;
}

bool installFloatingPanelKeyHook(ui::Hwnd hwnd) {
  if (!hwnd || ui::getClassName(hwnd) != kPanelClass) return false;
  const auto before = reinterpret_cast<ui::WndProc>(
      ui::setWindowLong(hwnd, ui::GWL_WNDPROC, reinterpret_cast<intptr_t>(&floatingPanelKeyHook)));
  if (before && before != &floatingPanelKeyHook) replacedProcedures()[hwnd] = before;
  return true;
}

void enableFloatingPanelKeyHook(bool on) { UBaseView::setPanelWindowHook(on ? &hookPanelWindow : nullptr); }
