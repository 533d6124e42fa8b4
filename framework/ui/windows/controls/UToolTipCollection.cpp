#include "framework/ui/windows/controls/UToolTipCollection.h"

#include <algorithm>

#include "framework/ui/graphics/UControllerFacade.h"
#include "framework/ui/graphics/UScheme.h"
#include "framework/ui/windows/controls/UControlSupport.h"
#include "framework/ui/views/tree/UView.h"
#include "framework/ui/windows/UWindow.h"
#include "platform/ui/ControlConstants.h"
#include "platform/ui/Window.h"

namespace ui = plat::ui;

namespace {

// Parents before children, siblings in subview order: the last one with a tip of its own is the
// deepest, top-most view under the point.
void collectViewsAt(UView* view, const UPointCoords& local, std::vector<UView*>& out) {
  out.push_back(view);
  for (UView* sub : view->getSubviews()) {
    if (!sub->isVisible() || !sub->getFrame().contains(local)) continue;
    UPointCoords inner = local;
    sub->parentToLocal(inner);
    collectViewsAt(sub, inner, out);
  }
}

ui::ToolInfo toolOf(ui::Hwnd window, UView* view) {
  ui::ToolInfo info;
  info.hwnd = window;
  info.uId = reinterpret_cast<uintptr_t>(view);
  return info;
}

// Built when the library loads, so every view can leave it from then on.
[[maybe_unused]] const UToolTipCollection& builtAtLoad = UToolTipCollection::instance();

}  // namespace

UToolTipCollection::UToolTipCollection() {
  UViewHooks::leaveToolTips = [](UView& view) { UToolTipCollection::instance().viewGone(&view); };
}

UToolTipCollection::~UToolTipCollection() { UViewHooks::leaveToolTips = nullptr; }

UToolTipCollection& UToolTipCollection::instance() {
  static UToolTipCollection collection;
  return collection;
}

int32_t UToolTipCollection::handleMessage(FMessage& message) {
  (void)message;
  return 0;
}

UView* UToolTipCollection::findToolTipView(UWindow* window, const UPointCoords& where) const {
  if (!window) return nullptr;
  std::vector<UView*> under;
  collectViewsAt(window, where, under);
  for (auto it = under.rbegin(); it != under.rend(); ++it)
    if ((*it)->hasToolTipText()) return *it;
  return nullptr;
}

void UToolTipCollection::tipTextFor(UView* view, const UPointCoords& windowPoint, CmStr& out) const {
  out = "";
  if (!view) return;
  UPointCoords local = windowPoint;
  view->windowToLocal(local);
  view->getToolTipText(out, local);
}

bool UToolTipCollection::mouseMoved(UWindow* window, const UPointCoords& windowPoint) {
  UView* view = findToolTipView(window, windowPoint);
  UControllerFacade* controller = UControllerFacade::get();
  if (view && controller && controller->getTrackingView() == view) return true;
  if (!view) {
    clear();
    return true;
  }
  CmStr text;
  tipTextFor(view, windowPoint, text);
  // Native tips are one line; the text is compared in the form it was registered in, so a tip
  // of several lines is not registered again at every move.
  if (flags & kShowTips) text.replaceChar('\n', ',');
  if (text == currentText) return true;
  clear();
  if ((flags & kShowTips) && !text.isEmpty()) registerTool(window, view, text);
  currentView = view;
  currentWindow = window;
  currentText = text;
  if (flags & kInformListeners) tellListeners(window, windowPoint, view);
  return true;
}

void UToolTipCollection::registerTool(UWindow* window, UView* view, const CmStr& text) {
  const ui::Hwnd tooltip = controls::tooltipHandleOf(window);
  if (!tooltip) return;
  ui::ToolInfo info = toolOf(window->getHandle(), view);
  URectCoords visible;
  view->getVisibleRect(visible);
  UPointCoords origin{visible.left, visible.top};
  view->localToWindow(origin);
  info.rect = ui::Rect{origin.x, origin.y, origin.x + visible.width(), origin.y + visible.height()};
  info.lpszText = text.text();
  ui::sendMessage(tooltip, ui::TTM_ADDTOOLA, 0, reinterpret_cast<intptr_t>(&info));
  if (UScheme* scheme = window->getScheme()) {
    ui::sendMessage(tooltip, ui::TTM_SETTIPBKCOLOR, scheme->getColor(UScheme::kTooltipBack).toColorRef(), 0);
    ui::sendMessage(tooltip, ui::TTM_SETTIPTEXTCOLOR, scheme->getColor(UScheme::kTooltipFore).toColorRef(), 0);
  }
  toolTip = tooltip;
  toolWindow = info.hwnd;
}

// By the handles noted at registration: the window may be going away (its views go first), and
// a handle that outlived its window answers nothing.
void UToolTipCollection::removeTool() {
  if (!toolTip || !currentView) return;
  ui::ToolInfo info = toolOf(toolWindow, currentView);
  ui::sendMessage(toolTip, ui::TTM_DELTOOLA, 0, reinterpret_cast<intptr_t>(&info));
}

void UToolTipCollection::forget() {
  toolTip = ui::Hwnd();
  toolWindow = ui::Hwnd();
  currentView = nullptr;
  currentWindow = nullptr;
  currentText = "";
}

bool UToolTipCollection::clear() {
  removeTool();
  forget();
  return true;
}

void UToolTipCollection::viewGone(UView* view) {
  if (!view) return;
  // A window going away takes its tooltip control with it: there is nothing left to tell.
  if (view == currentWindow) {
    forget();
    return;
  }
  if (view == currentView) clear();
}

UView* UToolTipCollection::refreshAtMouse(UWindow* window) {
  if (listeners.empty() || !window) return nullptr;
  UControllerFacade* controller = UControllerFacade::get();
  UPointCoords point = controller ? controller->getMousePosition() : UPointCoords{};
  window->screenToLocal(point);
  UView* view = findToolTipView(window, point);
  if (view) tellListeners(window, point, view);
  return view;
}

void UToolTipCollection::tellListeners(UWindow* window, const UPointCoords& where, UView* view) {
  // A listener may leave while it is told.
  const std::vector<UToolTipListener*> told = listeners;
  for (UToolTipListener* listener : told)
    if (std::find(listeners.begin(), listeners.end(), listener) != listeners.end())
      listener->tipViewChanged(window, where, view);
}

void UToolTipCollection::addListener(UToolTipListener* listener) {
  if (listener && std::find(listeners.begin(), listeners.end(), listener) == listeners.end())
    listeners.push_back(listener);
}

void UToolTipCollection::removeListener(UToolTipListener* listener) {
  listeners.erase(std::remove(listeners.begin(), listeners.end(), listener), listeners.end());
}
