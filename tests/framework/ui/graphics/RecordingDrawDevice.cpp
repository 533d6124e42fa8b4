// The recording draw device: each call as text, the state as a device keeps it.
#include "tests/framework/ui/graphics/RecordingDrawDevice.h"

#include <cstring>

#include "framework/ui/graphics/UBitmap.h"
#include "framework/ui/graphics/UPolygon.h"

namespace graphics_test {

// Turns drawing calls into lines of text that tests compare, and keeps the pen, brush, font,
// position and clip that later calls use. The setters only change this state and record nothing,
// while each drawing call writes its geometry and, where it uses one, the current colour through
// the text helpers. The order of calls therefore matters: a colour must be set before the shape
// that is to show it.
std::string text(const URectCoords& r) {
  return std::to_string(r.left) + " " + std::to_string(r.top) + " " + std::to_string(r.right) + " " +
         std::to_string(r.bottom);
}

std::string text(const UPointCoords& p) { return std::to_string(p.x) + " " + std::to_string(p.y); }

namespace {
std::string colorOf(const UColor& color) {
  CmStr out;
  UColor::format(color, out);
  return out.text();
}

std::string pointsOf(const UPolygon& polygon) {
  std::string out;
  // Each point brings its own leading space, so the callers add none after the call name: two
  // points give "framePolygon 1 2 3 4".
  for (int32_t i = 0; i < polygon.getPointCount(); ++i) out += " " + text(polygon.pointAt(i));
  return out;
}
}  // namespace

std::string RecordingDrawDevice::penText() const { return " pen " + colorOf(pen.getColor()); }
std::string RecordingDrawDevice::brushText() const { return " brush " + colorOf(brush.getColor()); }

void RecordingDrawDevice::lineTo(const UPointCoords& point) {
  // Recorded before the position moves, since the line needs both its start and its end;
  // afterwards the end is the start of the next line.
  record("lineTo " + text(position) + " " + text(point) + penText());
  position = point;
}

void RecordingDrawDevice::moveTo(const UPointCoords& point) { position = point; }

void RecordingDrawDevice::moveBy(const UPointCoords& delta) {
  position.x += delta.x;
  position.y += delta.y;
}

void RecordingDrawDevice::drawLineSegments(int32_t* coordinates, int32_t count) {
  std::string call = "drawLineSegments";
  // The count is of single integers and not of points or segments, so one segment from (1, 2) to
  // (3, 4) needs a count of 4.
  for (int32_t i = 0; i < count; ++i) call += " " + std::to_string(coordinates[i]);
  record(call + penText());
}

void RecordingDrawDevice::eraseRect(const URectCoords& rect) { record("eraseRect " + text(rect)); }
void RecordingDrawDevice::frameRect(const URectCoords& rect) { record("frameRect " + text(rect) + penText()); }
void RecordingDrawDevice::fillRect(const URectCoords& rect) { record("fillRect " + text(rect) + brushText()); }
void RecordingDrawDevice::drawRoundRect(const URectCoords& rect, int32_t cornerDiameter) {
  record("drawRoundRect " + text(rect) + " " + std::to_string(cornerDiameter) + penText() + brushText());
}
void RecordingDrawDevice::invertRect(const URectCoords& rect) { record("invertRect " + text(rect)); }
void RecordingDrawDevice::frameEllipse(const URectCoords& rect) { record("frameEllipse " + text(rect) + penText()); }
void RecordingDrawDevice::fillEllipse(const URectCoords& rect) { record("fillEllipse " + text(rect) + brushText()); }
void RecordingDrawDevice::framePolygon(const UPolygon& polygon) { record("framePolygon" + pointsOf(polygon) + penText()); }
void RecordingDrawDevice::fillPolygon(const UPolygon& polygon) { record("fillPolygon" + pointsOf(polygon) + brushText()); }
void RecordingDrawDevice::drawPolyline(const UPolygon& polygon) { record("drawPolyline" + pointsOf(polygon) + penText()); }

void RecordingDrawDevice::setPenColor(int32_t namedIndex) {
  pen = UPen(namedIndex);
}

void RecordingDrawDevice::setBrushColor(int32_t namedIndex) {
  brush = UBrush(namedIndex);
}

void RecordingDrawDevice::drawString(const char* string, const UPointCoords& point) {
  if (!string) return;
  record("drawString '" + std::string(string) + "' " + text(point) + " " + colorOf(font.getColor()));
}

int32_t RecordingDrawDevice::getTextWidth(const char* string) {
  // Null has no width and does not count as a measurement, whereas an empty string measures 0 and
  // does count.
  if (!string) return 0;
  ++measurements;
  // The length is in bytes, so "abc" at the default width gives 30, and a character encoded in two
  // bytes counts twice.
  return characterWidth * static_cast<int32_t>(std::strlen(string));
}

void RecordingDrawDevice::getTextExtent(const char* string, URectCoords& out) {
  // The width call does the counting, so an extent adds one measurement and not two. Null still
  // gives the font's full height with a width of 0.
  out.setCoords(0, 0, getTextWidth(string), metrics.height);
}

FontMetrics& RecordingDrawDevice::getFontMetrics(FontMetrics& out) {
  ++measurements;
  out = metrics;
  return out;
}

void RecordingDrawDevice::drawBitmap(UBitmap* bitmap, const URectCoords& source, const URectCoords& destination,
                                     int16_t mode) {
  if (!bitmap) return;
  record("drawBitmap " + text(source) + " -> " + text(destination) + " mode " + std::to_string(mode));
}

void RecordingDrawDevice::scrollRect(const URectCoords& rect, const UPointCoords& delta) {
  record("scrollRect " + text(rect) + " by " + text(delta));
}

void RecordingDrawDevice::drawBitmapBlended(UBitmap* bitmap, const URectCoords& source, const URectCoords& destination,
                                            int32_t alpha, int32_t mode) {
  // A fully transparent blend leaves no line, so a test can't tell it from a call that was never
  // made.
  if (!bitmap || alpha == 0) return;
  record("drawBitmapBlended " + text(source) + " -> " + text(destination) + " alpha " + std::to_string(alpha) +
         " mode " + std::to_string(mode));
}

void RecordingDrawDevice::strokePath(UPathObject* path, bool build) {
  if (!path) return;
  // Building runs against this device, so whatever the path draws or moves while building comes
  // before the "strokePath" line. With build false only that line is recorded.
  if (build) path->build(*this);
  record("strokePath");
}

void RecordingDrawDevice::fillPath(UPathObject* path, bool build) {
  if (!path) return;
  if (build) path->build(*this);
  record("fillPath");
}

void RecordingDrawDevice::clipToPath(UPathObject* path) {
  if (!path) return;
  // Clipping has no build flag and builds the path each time. The clip rectangle kept here does
  // not change, so getClipRect goes on returning the last one set.
  path->build(*this);
  record("clipToPath");
}

void RecordingDrawDevice::setClipRect(const URectCoords& rect) { clip.setCoords(rect.left, rect.top, rect.right, rect.bottom); }

}  // namespace graphics_test
