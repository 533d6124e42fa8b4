// Stand-in until the draw ports subsystem is built.
// UDrawPort: forwarding to the target's device, moved by its origin and clipped to its visible
// part.
#include "framework/ui/graphics/UDrawPort.h"

#include "framework/ui/graphics/UPolygon.h"

UDrawPort::UDrawPort(IDrawTarget& target, bool frameRelative) : target(target) {
  UPointCoords offset;
  device = target.getDrawDevice(offset);
  if (!device) return;
  URectCoords shown;
  if (frameRelative) {
    const URectCoords& content = target.getContentRect();
    offset = offset.difference(content.topLeft());
    target.getVisibleFrame(shown);
  } else {
    target.getVisibleRect(shown);
  }
  origin = offset;
  visible = toDevice(shown);
  device->getClipRect(savedClip);
  URectCoords clip = visible;
  clip.intersect(savedClip);
  device->setClipRect(clip);
}

UDrawPort::~UDrawPort() {
  if (!device) return;
  device->setClipRect(savedClip);
  device->release();
}

URectCoords UDrawPort::toDevice(const URectCoords& rect) const {
  URectCoords out = rect;
  out.offsetByPoint(origin);
  return out;
}

UPointCoords UDrawPort::toDevice(const UPointCoords& point) const {
  return UPointCoords{geometry::add(point.x, origin.x), geometry::add(point.y, origin.y)};
}

void UDrawPort::prepare(UPathObject* path) const {
  if (path) path->getTransform() = UTransform2D(origin);
}

void UDrawPort::lineTo(const UPointCoords& point) {
  if (device) device->lineTo(toDevice(point));
}
void UDrawPort::moveTo(const UPointCoords& point) {
  if (device) device->moveTo(toDevice(point));
}
void UDrawPort::moveBy(const UPointCoords& delta) {
  if (device) device->moveBy(delta);
}

void UDrawPort::drawLineSegments(int32_t* coordinates, int32_t count) {
  if (!device || !coordinates) return;
  for (int32_t i = 0; i + 1 < count; i += 2) {
    coordinates[i] = geometry::add(coordinates[i], origin.x);
    coordinates[i + 1] = geometry::add(coordinates[i + 1], origin.y);
  }
  device->drawLineSegments(coordinates, count);
}

void UDrawPort::eraseRect(const URectCoords& rect) { forwardRect(&UDrawDevice::eraseRect, rect); }
void UDrawPort::frameRect(const URectCoords& rect) { forwardRect(&UDrawDevice::frameRect, rect); }
void UDrawPort::fillRect(const URectCoords& rect) { forwardRect(&UDrawDevice::fillRect, rect); }
void UDrawPort::drawRoundRect(const URectCoords& rect, int32_t cornerDiameter) {
  forwardRect(&UDrawDevice::drawRoundRect, rect, cornerDiameter);
}
void UDrawPort::invertRect(const URectCoords& rect) { forwardRect(&UDrawDevice::invertRect, rect); }
void UDrawPort::frameEllipse(const URectCoords& rect) { forwardRect(&UDrawDevice::frameEllipse, rect); }
void UDrawPort::fillEllipse(const URectCoords& rect) { forwardRect(&UDrawDevice::fillEllipse, rect); }

void UDrawPort::forwardPolygon(void (UDrawDevice::*operation)(const UPolygon&), const UPolygon& polygon) {
  if (!device) return;
  UPolygon moved(polygon);
  moved.offsetBy(origin);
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
  if (device)
    device->setFont(font);
  else
    idleFont = font;
}
UFont& UDrawPort::getFont() { return device ? device->getFont() : idleFont; }

void UDrawPort::drawString(const char* text, const UPointCoords& point) {
  if (device) device->drawString(text, toDevice(point));
}
int32_t UDrawPort::getTextWidth(const char* text) { return device ? device->getTextWidth(text) : 0; }
void UDrawPort::getTextExtent(const char* text, URectCoords& out) {
  if (device)
    device->getTextExtent(text, out);
  else
    out.setEmpty();
}
FontMetrics& UDrawPort::getFontMetrics(FontMetrics& out) { return device ? device->getFontMetrics(out) : out; }

void UDrawPort::drawBitmap(UBitmap* bitmap, const URectCoords& source, const URectCoords& destination, int16_t mode) {
  if (device) device->drawBitmap(bitmap, source, toDevice(destination), mode);
}
void UDrawPort::scrollRect(const URectCoords& rect, const UPointCoords& delta) {
  if (device) device->scrollRect(toDevice(rect), delta);
}
void UDrawPort::drawBitmapBlended(UBitmap* bitmap, const URectCoords& source, const URectCoords& destination,
                                  int32_t alpha, int32_t mode) {
  if (device) device->drawBitmapBlended(bitmap, source, toDevice(destination), alpha, mode);
}

void UDrawPort::forwardPath(void (UDrawDevice::*operation)(UPathObject*), UPathObject* path) {
  if (!device) return;
  prepare(path);
  (device->*operation)(path);
}
void UDrawPort::strokePath(UPathObject* path, bool build) {
  if (!device) return;
  prepare(path);
  device->strokePath(path, build);
}
void UDrawPort::fillPath(UPathObject* path, bool build) {
  if (!device) return;
  prepare(path);
  device->fillPath(path, build);
}
void UDrawPort::reservedPathOperation(UPathObject* path) { forwardPath(&UDrawDevice::reservedPathOperation, path); }
void UDrawPort::clipToPath(UPathObject* path) { forwardPath(&UDrawDevice::clipToPath, path); }

void UDrawPort::setClipRect(const URectCoords& rect) {
  if (!device) return;
  URectCoords clip = toDevice(rect);
  clip.intersect(visible);
  device->setClipRect(clip);
}

void UDrawPort::getClipRect(URectCoords& out) {
  if (!device) {
    out.setEmpty();
    return;
  }
  device->getClipRect(out);
  out.offset(geometry::sub(0, origin.x), geometry::sub(0, origin.y));
}
