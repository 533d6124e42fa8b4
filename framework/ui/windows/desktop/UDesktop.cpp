// Stand-in until the native windows subsystem is built.
#include "framework/ui/windows/desktop/UDesktop.h"

#include <algorithm>

#include "platform/ui/Window.h"

namespace {
UDesktop* desktopInstance = nullptr;
}  // namespace

bool UWindowPlane::contains(const UView* window) const {
  return std::find(windows.begin(), windows.end(), window) != windows.end();
}

bool UWindowPlane::addSubview(UView* window) {
  auto* w = dynamic_cast<UWindow*>(window);
  if (!w) return false;
  windows.insert(windows.begin(), w);
  return true;
}

bool UWindowPlane::removeSubview(UView* window) {
  const auto it = std::find(windows.begin(), windows.end(), window);
  if (it == windows.end()) return false;
  windows.erase(it);
  return true;
}

bool UWindowPlane::bringToFront(UView* window) {
  if (!removeSubview(window)) return false;
  windows.insert(windows.begin(), static_cast<UWindow*>(window));
  return true;
}

bool UWindowPlane::sendToBack(UView* window) {
  if (!removeSubview(window)) return false;
  windows.push_back(static_cast<UWindow*>(window));
  return true;
}

URectCoords UDesktop::getDesktopRect() {
  namespace ui = plat::ui;
  if (ui::getSystemMetrics(ui::SM_CMONITORS) <= 1) {
    return URectCoords{0, 0, ui::getSystemMetrics(ui::SM_CXFULLSCREEN), ui::getSystemMetrics(ui::SM_CYFULLSCREEN)};
  }
  const int32_t x = ui::getSystemMetrics(ui::SM_XVIRTUALSCREEN);
  const int32_t y = ui::getSystemMetrics(ui::SM_YVIRTUALSCREEN);
  return URectCoords{x, y, x + ui::getSystemMetrics(ui::SM_CXVIRTUALSCREEN), y + ui::getSystemMetrics(ui::SM_CYVIRTUALSCREEN)};
}

UDesktop::UDesktop() : UWindow(getDesktopRect()) {
  updateMonitorCount();
  desktopInstance = this;
  for (UWindowPlane*& plane : planes) {
    plane = new UWindowPlane(getDesktopRect());
    UView::addSubview(plane);
  }
}

UDesktop::UDesktop(const UDesktop& other) : UWindow(other), monitorCount(other.monitorCount) {
  for (UWindowPlane*& plane : planes) {
    plane = new UWindowPlane(getDesktopRect());
    UView::addSubview(plane);
  }
}

UDesktop::~UDesktop() {
  if (desktopInstance == this) desktopInstance = nullptr;
}

UDesktop* UDesktop::getDesktop() { return desktopInstance; }

int32_t UDesktop::updateMonitorCount() {
  monitorCount = std::max(1, plat::ui::getSystemMetrics(plat::ui::SM_CMONITORS));
  return monitorCount;
}

UWindowPlane* UDesktop::getPlane(int32_t index) const {
  return index >= 0 && index < kPlaneCount ? planes[index] : nullptr;
}

int32_t UDesktop::countWindows() const {
  size_t count = 0;
  for (const UWindowPlane* plane : planes) count += plane->getWindows().size();
  return static_cast<int32_t>(count);
}

UWindow* UDesktop::findWindowByHandle(plat::ui::Hwnd handle) const {
  if (!handle) return nullptr;
  for (const UWindowPlane* plane : planes) {
    for (UWindow* window : plane->getWindows()) {
      if (window->getHandle() == handle) return window;
    }
  }
  return nullptr;
}

UWindow* UDesktop::findWindowAt(plat::ui::Point screen) const {
  namespace ui = plat::ui;
  for (ui::Hwnd h = ui::windowFromPoint(screen); h; h = ui::getParent(h)) {
    if (UWindow* window = findWindowByHandle(h)) return window;
    // A top-level window that is none of ours ends the climb.
    if (!(static_cast<uint32_t>(ui::getWindowLong(h, ui::GWL_STYLE)) & ui::WS_CHILD)) return nullptr;
  }
  return nullptr;
}
