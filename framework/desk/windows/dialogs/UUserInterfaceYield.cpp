// The user-interface yield.
#include "framework/desk/windows/dialogs/UUserInterfaceYield.h"

#include "framework/runtime/FDependencies.h"
#include "framework/ui/windows/controller/UController.h"
#include "platform/ui/Window.h"

namespace ui = plat::ui;

namespace {

// User-interface thread only, like the yield itself.
uint32_t yieldFullTick = 0;
uint32_t yieldLightTick = 0;

// A non-removing look for a waiting mouse-button message.
bool yieldMousePressWaits() {
  // The range spans presses, releases and double clicks of the left, right and middle button; the
  // message stays queued for the pass that handles it.
  ui::Msg msg{};
  return ui::peekMessage(msg, ui::Hwnd(), ui::WM_LBUTTONDOWN, ui::WM_MBUTTONDBLCLK, ui::PM_NOREMOVE);
}

}  // namespace

void UUserInterfaceYield::reset() {
  yieldFullTick = 0;
  yieldLightTick = 0;
}
uint32_t UUserInterfaceYield::lastFullPass() { return yieldFullTick; }
uint32_t UUserInterfaceYield::lastLightPass() { return yieldLightTick; }

void yieldToUserInterface() {
  UController* controller = UController::instance;
  if (!controller || !controller->isMainThread()) return;
  const uint32_t now = controller->getTickCount();
  // The earlier setting is kept and put back at the end, so a nested yield does not lift the
  // suppression of an outer one.
  const bool wasInIdle = controller->setIdleSuppressed(true);
  // Unsigned subtraction carries over a wrap of the tick count: from 0xFFFFFFF0 to 0x10 makes 32
  // ms.
  if (now - yieldFullTick > UUserInterfaceYield::kFullPassMs || yieldMousePressWaits()) {
    controller->processNextMessage();
    yieldFullTick = now;
  } else if (now - yieldLightTick > UUserInterfaceYield::kLightPassMs ||
             static_cast<int32_t>(now - yieldLightTick) < 0) {
    if (FDependencies::instance) FDependencies::instance->flushDeferredChanges();
    controller->poll();
    yieldLightTick = now;
  }
  controller->setIdleSuppressed(wasInIdle);
}
