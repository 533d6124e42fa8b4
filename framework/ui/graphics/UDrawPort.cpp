// The draw port: the view's device found, moved, scaled and clipped to what stays visible; the
// offscreen's pixels copied out when a double-buffered port ends.
#include "framework/ui/graphics/UDrawPort.h"

#include <cstring>

#include "framework/ui/graphics/UPhysicalDrawDevice.h"
#include "framework/ui/graphics/UPolygon.h"
#include "framework/ui/graphics/UScreen.h"

namespace {
UPointCoords windowOffsetOf(const IDrawTarget& view) {
  UPointCoords offset;
  view.getWindowOffset(offset);
  return offset;
}

// Where the port's origin lies on the device: the shared offscreen lies in window coordinates;
// a transparent window's device, reached from a view of another window, lies in the coordinates
// of the parent of the view it covers.
UPointCoords portOriginOn(const IDrawTarget& view, UDrawDevice& device, const UPointCoords& reported) {
  if (device.isClass("UOffscreen")) return windowOffsetOf(view);
  const auto* physical = dynamic_cast<const UPhysicalDrawDevice*>(&device);
  const IDrawTarget* owner = physical ? physical->getOwner() : nullptr;
  UPointCoords parentOffset;
  // The name test keeps views under other kinds of owner on the reported origin. The offset call
  // stands last because it fills parentOffset, which counts only when the call returned true.
  if (owner && owner != view.getTargetWindow() && std::strcmp(owner->getTargetClassName(), "UTransparentWindow") == 0 &&
      owner->getOverlaidParentOffset(parentOffset)) {
    const UPointCoords own = windowOffsetOf(view);
    // A view at (50, 40) in its window, over a parent at (30, 10), gets the origin (20, 30).
    return UPointCoords{geometry::sub(own.x, parentOffset.x), geometry::sub(own.y, parentOffset.y)};
  }
  return reported;
}
}  // namespace

// The order of the steps matters. The transform must be complete before clipToVisible, which maps
// the saved clip back through it, and the device's clip must be read before the port sets its own.
// The device reference obtained here is released by the destructor.
UDrawPort::UDrawPort(IDrawTarget& target, bool frameRelative) : view(target) {
  UPointCoords reported;
  device = view.getDrawDevice(reported);
  if (!device) return;
  transform.translate(portOriginOn(view, *device, reported));
  if (frameRelative) {
    const UPointCoords inset = view.getContentRect().topLeft();
    // With a content origin of (2, 2) the port's origin moves two pixels up and left, so frame
    // point (2, 2) lands where (0, 0) lies in a plain port.
    transform.translate(UPointCoords{-inset.x, -inset.y});
  }
  // Paired with endDrawing in the destructor.
  if (UPhysicalDrawDevice* p = physical()) p->beginDrawing();
  device->getClipRect(savedClip);
  URectCoords shown;
  if (frameRelative)
    view.getVisibleFrame(shown);
  else
    view.getVisibleRect(shown);
  clipToVisible(shown);
}

UDrawPort::UDrawPort(IDrawTarget& target, UOffscreen* offscreen, const URectCoords* clip, int16_t mode)
    : view(target), hasCopyClip(clip != nullptr), copyMode(mode) {
  if (clip) copyClip = *clip;
  transform.translate(windowOffsetOf(view));
  // Without a context nothing can be drawn on the offscreen, so the port falls back to the view's
  // device; toOffscreen then stays false and the destructor copies nothing.
  if (offscreen && offscreen->ensureContext()) {
    toOffscreen = true;
    device = offscreen;
  } else {
    // Copied before the release below, after which the offscreen may no longer exist.
    const URectCoords area = offscreen ? offscreen->getArea() : URectCoords{};
    cmRelease(offscreen);
    UPointCoords ignored;
    device = view.getDrawDevice(ignored);
    // Set before savedClip is read further down, so that clipToVisible cuts the visible part to
    // this area as well.
    if (device) device->setClipRect(area);
  }
  if (!device) return;
  if (UPhysicalDrawDevice* p = physical()) p->beginDrawing();
  device->getClipRect(savedClip);
  URectCoords shown;
  view.getVisibleRect(shown);
  clipToVisible(shown);
}

UDrawPort::UDrawPort(IDrawTarget& target, UDrawDevice* adopted) : view(target), device(adopted) {
  if (!device) return;
  if (UPhysicalDrawDevice* p = physical()) p->beginDrawing();
  // The content rectangle stands in for a clip read from the device: setClipRect below cuts to it,
  // and the destructor sets it again at the end. The transform is left untouched, so port and
  // device coordinates agree.
  savedClip = view.getContentRect();
  visibleRect = savedClip;
  setClipRect(visibleRect);
}

UDrawPort* UDrawPort::constructOnDisplay(IDrawTarget& target) {
  // The new port holds the screen made here and releases it when it ends; the caller has to
  // dispose of the port.
  return new UDrawPort(target, UScreen::constructOnDisplay(target));
}

UDrawPort::UDrawPort(const UDrawPort& other)
    : UDrawDevice(other),
      view(other.view),
      attached(other.attached),
      toOffscreen(other.toOffscreen),
      savedClip(other.savedClip),
      visibleRect(other.visibleRect),
      transform(other.transform),
      device(other.device),
      hasCopyClip(other.hasCopyClip),
      copyClip(other.copyClip),
      copyMode(other.copyMode),
      idlePen(other.idlePen),
      idleBrush(other.idleBrush),
      idleFont(other.idleFont) {
  // Each port releases the device in its destructor, so the copy must hold a reference of its own.
  if (device) device->addRef();
}

UDrawPort::~UDrawPort() {
  if (!device) return;
  device->setClipRect(savedClip);
  // The copy still reads the offscreen through device, so it has to come before the release.
  if (toOffscreen) finishOffscreen();
  if (UPhysicalDrawDevice* p = physical()) p->endDrawing();
  cmRelease(device);
}

void UDrawPort::finishOffscreen() {
  // The cast holds because toOffscreen is set only where device is the offscreen.
  auto* offscreen = static_cast<UOffscreen*>(device);
  UPointCoords ignored;
  UDrawDevice* target = view.getParentDrawDevice(ignored);
  // A view whose parent offers no device gets a screen of its own; the release at the end covers
  // either target.
  if (!target) target = new UScreen(view, {});
  auto* to = dynamic_cast<UPhysicalDrawDevice*>(target);
  if (to) {
    URectCoords kept;
    // The target is shared with other drawing, so its clip is kept here and put back after the
    // copy.
    to->getClipRect(kept);
    if (hasCopyClip) {
      // Mapped in a local because transformRect changes its argument. With an origin of (10, 20) a
      // clip of (0, 0, 50, 50) becomes (10, 20, 60, 70).
      URectCoords clip = copyClip;
      transform.transformRect(clip);
      offscreen->copyTo(to, &clip, copyMode);
    } else {
      // Without a copy clip the target's own clip limits the copy to the part the port could draw
      // on, so it must be applied before copyTo runs.
      to->setClipRect(toDevice(visibleRect));
      to->applyClip();
      offscreen->copyTo(to, nullptr, copyMode);
    }
    to->setClipRect(kept);
  }
  target->release();
}

// A null device gives null here too, so callers need to test only the result.
UPhysicalDrawDevice* UDrawPort::physical() const { return dynamic_cast<UPhysicalDrawDevice*>(device); }

URectCoords UDrawPort::toDevice(const URectCoords& rect) const {
  URectCoords out = rect;
  transform.transformRect(out);
  return out;
}

UPointCoords UDrawPort::toDevice(const UPointCoords& point) const {
  UPointCoords out = point;
  transform.transformPoint(out);
  return out;
}

// Example: the device clip (0, 0, 100, 100) seen from a port at (20, 30) is (-20, -30, 80, 70).
// With (0, 0, 200, 50) shown, visibleRect becomes (0, 0, 80, 50) and the device is clipped to (20,
// 30, 100, 80). The transform must be up to date before this is called.
void UDrawPort::clipToVisible(const URectCoords& shown) {
  URectCoords saved = savedClip;
  transform.inverseTransformRect(saved);
  visibleRect = shown;
  if (!visibleRect.intersect(saved)) visibleRect.setEmpty();
  setClipRect(visibleRect);
}

// --- The port's own operations --------------------------------------------------------------------

void UDrawPort::attach() {
  // A second call would shift the transform twice, hence the flag.
  if (attached || !device) return;
  attached = true;
  const UPointCoords bounds = view.getContentRect().topLeft();
  // With the content scrolled to (0, 15), content point (0, 15) now lands on the view's top-left
  // corner.
  transform.translate(UPointCoords{-bounds.x, -bounds.y});
  URectCoords shown;
  view.getVisibleRect(shown);
  // The visible rectangle arrives in local coordinates, while the transform now expects content
  // coordinates, so it has to move by the same amount.
  shown.offsetByPoint(bounds);
  clipToVisible(shown);
}

void UDrawPort::detach() {
  if (!attached || !device) return;
  attached = false;
  // Read afresh, not remembered from attach: the content origin must not change between the two
  // calls, or the port does not return to its former place.
  const UPointCoords bounds = view.getContentRect().topLeft();
  transform.translate(bounds);
  URectCoords shown;
  view.getVisibleRect(shown);
  clipToVisible(shown);
}

void UDrawPort::scaleBy(const UPointCoords& factors) { transform.scaleBy(factors); }

void UDrawPort::getScale(UPointCoords& out) const { out = UPointCoords{transform.getScaleX(), transform.getScaleY()}; }

bool UDrawPort::applyFont() {
  // False also when the device is not a physical one, since there is then no context to select
  // into.
  UPhysicalDrawDevice* p = physical();
  return p && p->applyFont();
}

bool UDrawPort::applyBrush() {
  UPhysicalDrawDevice* p = physical();
  return p && p->applyBrush();
}

// --- Forwarding ------------------------------------------------------------------------------------

void UDrawPort::lineTo(const UPointCoords& point) {
  if (device) device->lineTo(toDevice(point));
}
void UDrawPort::moveTo(const UPointCoords& point) {
  if (device) device->moveTo(toDevice(point));
}
void UDrawPort::moveBy(const UPointCoords& delta) {
  // A delta is a distance, so it is scaled but not offset: at scale 2, (3, 4) becomes (6, 8).
  if (device) device->moveBy(UPointCoords{delta.x * transform.getScaleX(), delta.y * transform.getScaleY()});
}

void UDrawPort::drawLineSegments(int32_t* coordinates, int32_t count) {
  if (!device || !coordinates) return;
  // The caller's array holds device coordinates afterwards; passing it in again would move the
  // points a second time.
  for (int32_t i = 0; i + 1 < count; i += 2) {
    UPointCoords p{coordinates[i], coordinates[i + 1]};
    transform.transformPoint(p);
    coordinates[i] = p.x;
    coordinates[i + 1] = p.y;
  }
  device->drawLineSegments(coordinates, count);
}

void UDrawPort::eraseRect(const URectCoords& rect) {
  if (!device) return;
  const UBrush* background = view.getWindowBackground();
  // The brush stays set on the device, so a caller that fills after erasing has to set its own
  // again.
  device->setBrush(background ? *background : UBrush(1));
  fillRect(rect);
}

void UDrawPort::frameRect(const URectCoords& rect) {
  if (device) device->frameRect(toDevice(rect));
}
void UDrawPort::fillRect(const URectCoords& rect) {
  if (device) device->fillRect(toDevice(rect));
}
void UDrawPort::drawRoundRect(const URectCoords& rect, int32_t cornerDiameter) {
  if (device) device->drawRoundRect(toDevice(rect), cornerDiameter);
}
void UDrawPort::invertRect(const URectCoords& rect) {
  if (device) device->invertRect(toDevice(rect));
}
void UDrawPort::frameEllipse(const URectCoords& rect) {
  if (device) device->frameEllipse(toDevice(rect));
}
void UDrawPort::fillEllipse(const URectCoords& rect) {
  if (device) device->fillEllipse(toDevice(rect));
}

// The mapped points go into a copy, which leaves the caller's polygon in port coordinates. Calling
// through the member pointer still dispatches virtually, so the device's own override runs.
void UDrawPort::forwardPolygon(void (UDrawDevice::*operation)(const UPolygon&), const UPolygon& polygon) {
  if (!device) return;
  UPolygon moved(polygon);
  moved.clear();
  for (int32_t i = 0; i < polygon.getPointCount(); ++i) moved.addPoint(toDevice(polygon.pointAt(i)));
  (device->*operation)(moved);
}
void UDrawPort::framePolygon(const UPolygon& polygon) { forwardPolygon(&UDrawDevice::framePolygon, polygon); }
void UDrawPort::fillPolygon(const UPolygon& polygon) { forwardPolygon(&UDrawDevice::fillPolygon, polygon); }
void UDrawPort::drawPolyline(const UPolygon& polygon) { forwardPolygon(&UDrawDevice::drawPolyline, polygon); }

void UDrawPort::setPenColor(int32_t namedIndex) {
  if (device) device->setPenColor(namedIndex);
}
void UDrawPort::setPen(const UPen& pen) {
  if (device)
    device->setPen(pen);
  else
    idlePen = pen;
}
// With a device this is the device's own pen, so a change made in place outlives the port.
UPen& UDrawPort::getPen() { return device ? device->getPen() : idlePen; }
void UDrawPort::setBrushColor(int32_t namedIndex) {
  if (device) device->setBrushColor(namedIndex);
}
void UDrawPort::setBrush(const UBrush& brush) {
  if (device)
    device->setBrush(brush);
  else
    idleBrush = brush;
}
UBrush& UDrawPort::getBrush() { return device ? device->getBrush() : idleBrush; }

void UDrawPort::setFont(const UFont& font) {
  UFont scaled(font);
  // Size 10 at vertical scale 2 is set as 20. getFont hands back the scaled font, so passing that
  // to setFont again would give 40.
  if (transform.getScaleY() != 1) scaled.setSize(font.getSize() * transform.getScaleY());
  if (device)
    device->setFont(scaled);
  else
    idleFont = scaled;
}
UFont& UDrawPort::getFont() { return device ? device->getFont() : idleFont; }

void UDrawPort::drawString(const char* text, const UPointCoords& point) {
  if (device) device->drawString(text, toDevice(point));
}
void UDrawPort::drawTextInRect(const char* text, const URectCoords& rect, int32_t flags, int32_t margin) {
  // Only the rectangle is mapped; the margin counts in device pixels whatever the scale.
  if (device) device->drawTextInRect(text, toDevice(rect), flags, margin);
}
void UDrawPort::drawChar(char character, const UPointCoords& point) {
  if (device) device->drawChar(character, toDevice(point));
}
// Measured with the device's font, whose size setFont has already scaled; the result is not
// divided by the scale.
int32_t UDrawPort::getTextWidth(const char* text) { return device ? device->getTextWidth(text) : 0; }
void UDrawPort::getTextExtent(const char* text, URectCoords& out) {
  if (device)
    device->getTextExtent(text, out);
  else
    out.setEmpty();
}
FontMetrics& UDrawPort::getFontMetrics(FontMetrics& out) {
  if (device) return device->getFontMetrics(out);
  out = FontMetrics{};
  return out;
}

void UDrawPort::drawBitmap(UBitmap* bitmap, const URectCoords& source, const URectCoords& destination, int16_t mode) {
  // The source rectangle counts the bitmap's own pixels and must not be mapped; a scaled port
  // therefore stretches the picture.
  if (device) device->drawBitmap(bitmap, source, toDevice(destination), mode);
}
void UDrawPort::drawBitmapAt(UBitmap* bitmap, const UPointCoords& point, int16_t mode) {
  // Only the position is mapped, so the bitmap keeps its size even in a scaled port.
  if (device) device->drawBitmapAt(bitmap, toDevice(point), mode);
}
void UDrawPort::scrollRect(const URectCoords& rect, const UPointCoords& delta) {
  if (device) device->scrollRect(toDevice(rect), delta);
}
void UDrawPort::drawBitmapBlended(UBitmap* bitmap, const URectCoords& source, const URectCoords& destination,
                                  int32_t alpha, int32_t mode) {
  if (device) device->drawBitmapBlended(bitmap, source, toDevice(destination), alpha, mode);
}

void UDrawPort::strokePath(UPathObject* path, bool build) {
  if (!device) return;
  // The path offers the port no points to map, so it receives a copy of the transform. Later
  // changes to the port reach it only with the next path call.
  if (path) path->getTransform() = transform;
  device->strokePath(path, build);
}
void UDrawPort::fillPath(UPathObject* path, bool build) {
  if (!device) return;
  if (path) path->getTransform() = transform;
  device->fillPath(path, build);
}
void UDrawPort::reservedPathOperation(UPathObject* path) {
  if (device) device->reservedPathOperation(path);
}
void UDrawPort::clipToPath(UPathObject* path) {
  if (!device) return;
  if (path) path->getTransform() = transform;
  device->clipToPath(path);
}

void UDrawPort::setClipRect(const URectCoords& rect) {
  if (!device) return;
  URectCoords clip = rect;
  // An empty rectangle at the visible part's corner, so that nothing is drawn: visible (10, 10,
  // 50, 50) with a request of (60, 0, 90, 90) gives (10, 10, 10, 10).
  if (!clip.intersect(visibleRect)) clip = URectCoords{visibleRect.left, visibleRect.top, visibleRect.left, visibleRect.top};
  device->setClipRect(toDevice(clip));
}

void UDrawPort::getClipRect(URectCoords& out) {
  if (!device) {
    out.setEmpty();
    return;
  }
  device->getClipRect(out);
  // Mapped back to port coordinates, so a caller can keep the result and hand it to setClipRect
  // later.
  transform.inverseTransformRect(out);
}
