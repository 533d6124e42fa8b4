// UPluginEditor: the host's editor calls turned into framework actions.
#include "framework/desk/plugin/UPluginEditor.h"

#include <cmath>
#include <utility>

#include "framework/app/UApplication.h"
#include "framework/core/FMessage.h"
#include "framework/ui/graphics/ISkinLookup.h"
#include "framework/ui/windows/UChildWindow.h"
#include "framework/ui/windows/controller/UController.h"
#include "platform/ui/Window.h"

namespace {
// Process-wide: every instance in the process shares one skin.
bool skinLoaded = false;
}  // namespace

UPluginEditor::~UPluginEditor() { close(); }

URectCoords& UPluginEditor::getRect(URectCoords& rect) {
  rect = URectCoords{0, 0, 0, 0};
  return rect;
}

bool UPluginEditor::open(void* parent) {
  (void)parent;
  return false;
}

void UPluginEditor::close() { dropWindow(); }

void UPluginEditor::dropWindow() {
  UChildWindow* closing = std::exchange(window, nullptr);
  parentWindow = nullptr;
  if (!closing) return;
  // A window with a native window lets go of its own reference when it closes; one without (never
  // made, or destroyed by its host) has nothing to close, and the editor lets go of it.
  const bool native = closing->hasHandle();
  closing->close();
  if (!native) closing->release();
}

void UPluginEditor::setWindow(UChildWindow* newWindow, void* parent) {
  dropWindow();
  window = newWindow;
  parentWindow = newWindow ? parent : nullptr;
}

void UPluginEditor::idle() {
  UController* controller = UController::instance;
  if (!controller) return;
  controller->processPendingMessagesFor(UController::kEditorMessageBudgetMs);
  const uint32_t now = plat::ui::tickCount();
  if (static_cast<int32_t>(controller->getNextTick() - 5 - now) > 0) return;
  controller->onIdle(false);
}

bool UPluginEditor::onKeyDown(const UKeyCode& key) {
  UController* controller = UController::instance;
  const UKeyCode copy = key;
  return controller && controller->dispatchKeyDown(copy);
}

bool UPluginEditor::onKeyUp(const UKeyCode& key) {
  UController* controller = UController::instance;
  const UKeyCode copy = key;
  return controller && controller->dispatchKeyUp(copy);
}

bool UPluginEditor::onWheel(float distance) {
  if (!window) return false;
  const UPointCoords where = window->getMousePosition();
  FMessage message("Wheel");
  message.setInt("Distance", static_cast<int64_t>(std::trunc(distance)));
  if (UController* controller = UController::instance) controller->getModifierKeys();
  for (UView* view = findWheelTarget(window, &where); view; view = view->getParent()) {
    if (view->handleMessage(message) == 1) return true;
  }
  return false;
}

bool UPluginEditor::loadSkinOnce(const char* skinPath) {
  if (skinLoaded) return true;
  // Set before loading: a failed load is not tried again by the next instance either.
  skinLoaded = true;
  UApplication* application = UApplication::instance;
  if (!application) return false;
  return skinPath ? application->loadSkin(skinPath, true) : application->loadLastSkin(true);
}

bool UPluginEditor::reloadSkin() {
  void* parent = window ? parentWindow : nullptr;
  if (parent) close();
  ISkinLookup* lookup = ISkinLookup::get();
  const bool reloaded = lookup && lookup->reloadDescription();
  if (parent) open(parent);
  return reloaded;
}

void UPluginEditor::forgetSkinLoaded() { skinLoaded = false; }

UView* findWheelTarget(UView* view, const UPointCoords* point) {
  if (!view || view->countSubviews() == 0 || !point) return view;
  const std::vector<UView*> subviews = view->getSubviews();
  for (auto it = subviews.rbegin(); it != subviews.rend(); ++it) {
    UView* subview = *it;
    if (!(subview->getFlags() & UView::kVisible) || !subview->getFrame().contains(*point)) continue;
    FMessage wants("WantsWheel");
    if (subview->handleMessage(wants) < 0) continue;
    UPointCoords local = *point;
    return findWheelTarget(subview, &subview->parentToLocal(local));
  }
  return view;
}
