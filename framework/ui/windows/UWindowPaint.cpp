// The window's paint cycle, invalidation and background.
#include <algorithm>
#include <utility>

#include "framework/ui/graphics/UBrush.h"
#include "framework/ui/graphics/UDrawPort.h"
#include "framework/ui/graphics/UScheme.h"
#include "framework/ui/graphics/UScreen.h"
#include "framework/ui/windows/UWindow.h"
#include "framework/ui/windows/desktop/UDesktop.h"
#include "framework/ui/windows/controller/UController.h"
#include "platform/ui/Gdi.h"

namespace ui = plat::ui;

namespace {
// One flag for all windows, changed only through setPainting; redraw neither sets nor reads it.
bool paintingFlag = false;

ui::Rect toRect(const URectCoords& r) { return ui::Rect{r.left, r.top, r.right, r.bottom}; }
}  // namespace

bool UWindow::isPainting() { return paintingFlag; }
void UWindow::setPainting(bool on) { paintingFlag = on; }

// False means nothing was queued: the window has no handle, or another window holds exclusive
// redraw. redraw makes the same exclusive test before it paints.
bool UWindow::invalidate(const URectCoords& rect) {
  if (!handle) return false;
  UWindow* exclusive = getExclusiveRedrawWindow();
  if (exclusive && exclusive != this) return false;
  const ui::Rect r = toRect(rect);
  return ui::invalidateRect(handle, &r, true);
}

void UWindow::validate(const URectCoords& rect) {
  if (!handle) return;
  const ui::Rect r = toRect(rect);
  ui::validateRect(handle, &r);
}

void UWindow::redrawTarget(bool now) {
  if (!handle) {
    UView::redrawTarget(now);
    return;
  }
  // A null rectangle marks the whole window area, and updateWindow then has the pending paint done
  // at once instead of when the queue gets to it.
  ui::invalidateRect(handle, nullptr, true);
  if (now) ui::updateWindow(handle);
}

UDrawDevice* UWindow::getDrawDevice(UPointCoords& offset) {
  if (UDrawDevice* own = UView::getDrawDevice(offset)) return own;
  if (!handle) return nullptr;
  // A port outside the paint cycle draws on a context of its own on the window.
  return new UScreen(*this, ui::Hdc());
}

bool UWindow::drawBackground(const URectCoords& update) {
  if (!((style & kResizable) && (style & kSizeGripCorner))) return true;
  UScheme* scheme = UScheme::getDefault();
  // Without a scheme the grip is 0, which fails the next test, so nothing is drawn. A grip no
  // wider than a scroll bar arrow is skipped as well.
  const int32_t grip = scheme ? scheme->getMetric(6) : 0;
  if (grip <= ui::getSystemMetrics(ui::SM_CXHSCROLL)) return true;
  const URect& b = getSizeRect();
  // The square sits in the bottom right corner: a size rectangle of 0,0,400,300 with a grip of 20
  // gives 380,280,400,300. It is filled only when the update touches it.
  const URectCoords corner{b.right - grip, b.bottom - grip, b.right, b.bottom};
  if (!corner.intersects(update)) return true;
  UDrawPort port(*this);
  UColor face;
  face.fromColorRef(ui::getSysColor(ui::COLOR_BTNFACE));
  port.setBrush(UBrush(face));
  port.fillRect(corner);
  return true;
}

void UWindow::drawAll(const URectCoords& updateRect) {
  // Set before any drawing; once it is set, redraw no longer runs its first-show activation.
  state |= kShown;
  drawBackground(updateRect);
  draw(updateRect);
}

bool UWindow::beginPaint(URectCoords& updateRect) {
  if (!handle) return false;
  // The device field's present value is parked with a reference of its own, so it outlives the
  // paint and endPaint can put it back.
  paintKept = getDeviceField();
  if (paintKept) paintKept->addRef();
  const ui::Hdc hdc = ui::beginPaint(handle, paintStruct);
  // Set even when no context came back, because endPaint must still close the platform's paint.
  paintOpen = true;
  paintScreen = hdc ? new UScreen(*this, hdc) : nullptr;
  const ui::Rect& r = paintStruct.rcPaint;
  updateRect = URectCoords{r.left, r.top, r.right, r.bottom};
  return paintScreen != nullptr;
}

void UWindow::endPaint() {
  // The screen device goes before ui::endPaint gives up the context it draws on. The parked device
  // is then restored, its clip marked stale, and its extra reference dropped last, after the final
  // use of the pointer.
  if (UDrawDevice* screen = std::exchange(paintScreen, nullptr)) screen->release();
  if (paintOpen) ui::endPaint(handle, paintStruct);
  paintOpen = false;
  UDrawDevice* kept = std::exchange(paintKept, nullptr);
  setDeviceField(kept);
  if (auto* device = dynamic_cast<UPhysicalDrawDevice*>(kept)) device->markClipStale();
  if (kept) kept->release();
}

void UWindow::redraw(bool useOffscreen) {
  if (!isVisible() || !handle) return;
  UWindow* exclusive = getExclusiveRedrawWindow();
  if (exclusive && exclusive != this) return;
  // First show only: the front document gets a focus view and is activated before its first pixels
  // are drawn.
  if (!(state & kShown) && !(style & kNoActivate)) {
    UDesktop* desktop = UDesktop::getDesktop();
    if (desktop && desktop->getFrontDocument() == this) {
      if (!focusView) focusView = findFirstFocusable();
      if (UController* c = UController::instance) c->activateWindow(this);
    }
  }
  // Leaves before beginPaint, so the update area is not consumed and kShown stays as it was.
  if (isPaintHeld()) return;
  URectCoords update;
  const bool hasDevice = beginPaint(update);
  if (!hasDevice) {
    state |= kShown;
  } else if (update.isEmpty()) {
    state |= kShown;
  } else {
    auto* device = static_cast<UPhysicalDrawDevice*>(paintScreen);
    UOffscreen* offscreen = nullptr;
    if (useOffscreen && !(style & kNoOffscreen)) {
      offscreen = new UOffscreen(*this, update);
      // When the offscreen gets no context, the device field is pointed back at the screen device
      // and the window draws directly.
      if (!offscreen->ensureContext()) {
        offscreen->release();
        offscreen = nullptr;
        setDeviceField(device);
      }
    }
    // The clip goes to whichever device the field holds now, offscreen or screen, so background
    // and content share it.
    if (auto* target = dynamic_cast<UPhysicalDrawDevice*>(getDeviceField())) target->setClipRect(update);
    if (!(style & kNoBackground)) {
      UDrawPort background(*this);
      if (UBrush* brush = getBackground()) background.setBrush(*brush);
      background.fillRect(update);
    }
    drawAll(update);
    if (offscreen) {
      // The finished picture reaches the screen in one copy, and the field returns to the screen
      // device once the offscreen is released.
      offscreen->copyTo(device, nullptr, 0);
      offscreen->release();
      setDeviceField(device);
    }
  }
  // Runs for all three outcomes above, also after a failed beginPaint, since that has already
  // parked the old device and opened the paint.
  endPaint();
}
