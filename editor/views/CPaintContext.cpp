/*
 * Draws for a view that works in its parent's coordinates: shapes have a stored origin subtracted
 * and then go to a framework device. Pen, brush and font live in that device, so a setter reads a
 * copy, changes what it needs and writes it back, leaving the rest as it was. The context holds
 * one device reference, taken by the constructor or adoptPort and given up by releasePort. Drawing
 * calls made without a device do nothing. The offscreen kind sends the same calls to its own
 * bitmap and drops its device while that bitmap is copied to another context.
 */
#include "editor/views/CPaintContext.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "framework/ui/graphics/UBitmap.h"
#include "framework/ui/graphics/UBrush.h"
#include "framework/ui/graphics/UColor.h"
#include "framework/ui/graphics/UDrawPort.h"
#include "framework/ui/graphics/UFont.h"
#include "framework/ui/graphics/UFontTable.h"
#include "framework/ui/graphics/UPen.h"
#include "framework/ui/graphics/UPolygon.h"
#include "framework/ui/graphics/UScreen.h"
#include "framework/ui/views/tree/UView.h"
#include "framework/ui/windows/controller/UController.h"
#include "platform/ui/Window.h"

namespace {

// One row of the font table; the height applies only when the caller gives no size above 0.
struct FontEntry {
  int32_t id;
  const char* face;
  int32_t height;
};
// Searched in this order.
constexpr FontEntry kFonts[] = {
    {0, "Arial", 12}, {7, "Arial", 18}, {8, "Arial", 14}, {9, "Arial", 12},
    {10, "Arial", 11}, {11, "Arial", 10}, {12, "Arial", 9}, {5, "Symbol", 13},
};

// Null for an id outside the table, which tells setFontById to leave the face alone.
const FontEntry* findFontEntry(int32_t id) {
  for (const FontEntry& entry : kFonts)
    if (entry.id == id) return &entry;
  return nullptr;
}

// Each axis is swapped on its own, so left 10, top 8, right 2, bottom 3 becomes 2, 3, 10, 8.
URectCoords ordered(const URectCoords& rect) {
  URectCoords out = rect;
  if (out.left > out.right) std::swap(out.left, out.right);
  if (out.top > out.bottom) std::swap(out.top, out.bottom);
  return out;
}

// The framework's pen style that draws dots; solid is 0.
constexpr int16_t kFrameworkDottedPen = 2;

}  // namespace

// ---- CColorRGBA ---------------------------------------------------------------------------------

CColorRGBA makeColorRGBA(const UColor& color) {
  // The drawing layer's colour reference keeps red in its low byte.
  const uint32_t ref = color.toColorRef();
  // A reference of 0x332211 gives red 0x11, green 0x22 and blue 0x33. Alpha is not among those
  // bytes, so the result is made opaque.
  return CColorRGBA{static_cast<uint8_t>(ref & 0xFF), static_cast<uint8_t>((ref >> 8) & 0xFF),
                    static_cast<uint8_t>((ref >> 16) & 0xFF), 255};
}

// Red goes into the high byte here, the reverse of the colour reference read above. Alpha is
// dropped; setBrushColor passes it on separately.
UColor toFrameworkColor(const CColorRGBA& color) {
  return UColor((uint32_t(color.red) << 16) | (uint32_t(color.green) << 8) | uint32_t(color.blue));
}

// ---- CPaintContext ------------------------------------------------------------------------------

CPaintContext::CPaintContext() = default;

// A null view leaves the port null. Otherwise the origin is the frame's corner plus the bounds'
// corner: a frame at (100, 40) whose bounds start at (3, 0) gives (103, 40).
CPaintContext::CPaintContext(UView* forView) : view(forView) {
  if (!view) return;
  port = new UDrawPort(*view);
  origin = view->getFrame().topLeft();
  const UPointCoords inset = view->getBounds().topLeft();
  origin.x += inset.x;
  origin.y += inset.y;
}

CPaintContext::~CPaintContext() { releasePort(); }

// Takes over the caller's reference without adding one. The former device is released first, so
// the context holds one at a time.
void CPaintContext::adoptPort(UDrawDevice* device) {
  releasePort();
  port = device;
}

// Clearing the pointer makes a second call harmless; the offscreen destructor releases before the
// base destructor does so again.
void CPaintContext::releasePort() {
  if (port) port->release();
  port = nullptr;
}

// Null both without a port and when the port is some other kind of device, since a dynamic_cast of
// null gives null.
UDrawPort* CPaintContext::drawPort() const { return dynamic_cast<UDrawPort*>(port); }

UDrawDevice* CPaintContext::getDevice() const {
  if (UDrawPort* p = drawPort()) return p->getDevice();
  return port;
}

// With the origin at (100, 40), a corner at (105, 42) becomes (5, 2). The size stays the same.
URectCoords CPaintContext::toPort(const URectCoords& rect) const {
  URectCoords out = rect;
  out.offset(-origin.x, -origin.y);
  return out;
}

UPointCoords CPaintContext::toPort(const UPointCoords& point) const {
  return UPointCoords{point.x - origin.x, point.y - origin.y};
}

void CPaintContext::frameRect(const URectCoords& rect) {
  if (port) port->frameRect(toPort(ordered(rect)));
}

void CPaintContext::fillRect(const URectCoords& rect) {
  if (port) port->fillRect(toPort(ordered(rect)));
}

void CPaintContext::frameEllipse(const URectCoords& rect) {
  if (port) port->frameEllipse(toPort(rect));
}

void CPaintContext::fillEllipse(const URectCoords& rect) {
  if (port) port->fillEllipse(toPort(rect));
}

namespace {
// The points are shifted here, so the callers pass the result on without toPort. They have already
// ruled out null points and a count below 1.
UPolygon polygonOf(const UPointCoords* points, int32_t count, const UPointCoords& origin) {
  // Clamped before narrowing to 16 bits: 40000 points ask for 65535, where a plain cast would wrap
  // 80000 to 14464.
  UPolygon polygon(static_cast<uint16_t>(std::clamp(count * 2, 2, 0xFFFF)));
  for (int32_t i = 0; i < count; ++i) {
    const UPointCoords p{points[i].x - origin.x, points[i].y - origin.y};
    if (i == 0)
      polygon.setStartPoint(p);
    else
      polygon.addPoint(p);
  }
  return polygon;
}
}  // namespace

void CPaintContext::framePolygon(const UPointCoords* points, int32_t count) {
  if (port && points && count > 0) port->framePolygon(polygonOf(points, count, origin));
}

void CPaintContext::fillPolygon(const UPointCoords* points, int32_t count) {
  if (port && points && count > 0) port->fillPolygon(polygonOf(points, count, origin));
}

// The port keeps the current position, which is where the next lineTo starts.
void CPaintContext::moveTo(const UPointCoords& point) {
  if (port) port->moveTo(toPort(point));
}

void CPaintContext::lineTo(const UPointCoords& point) {
  if (port) port->lineTo(toPort(point));
}

// Fills a rectangle of one pixel: point (10, 5) with the origin at (4, 2) fills from (6, 3) to (7,
// 4).
void CPaintContext::plotPoint(const UPointCoords& point, const CColorRGBA& color) {
  if (!port) return;
  // Copied before setBrushColor alters the port's brush, so the caller's colour and alpha both
  // come back afterwards.
  const UBrush saved(port->getBrush());
  setBrushColor(color);
  port->fillRect(URectCoords{point.x - origin.x, point.y - origin.y, point.x - origin.x + 1, point.y - origin.y + 1});
  port->setBrush(saved);
}

void CPaintContext::drawBitmap(UBitmap* bitmap, const URectCoords& source, const URectCoords& destination,
                               int16_t mode) {
  // Only the destination is shifted; the source is in the bitmap's own coordinates.
  if (port && bitmap) port->drawBitmap(bitmap, source, toPort(destination), mode);
}

// ---- Colours and pens ---------------------------------------------------------------------------

void CPaintContext::setPenColor(const CColorRGBA& color) {
  if (!port) return;
  UPen pen(port->getPen());
  pen.setColor(toFrameworkColor(color));
  port->setPen(pen);
}

void CPaintContext::setBrushColor(const CColorRGBA& color) {
  if (!port) return;
  UBrush brush(port->getBrush());
  brush.setColor(toFrameworkColor(color));
  // Opacity goes from 0..255 to 0..1, so 255 becomes 1.0 and 51 becomes 0.2. The pen and text
  // setters ignore alpha.
  brush.setAlpha(static_cast<float>(color.alpha) / 255.0f);
  port->setBrush(brush);
}

void CPaintContext::setTextColor(const CColorRGBA& color) {
  if (!port) return;
  UFont font(port->getFont());
  font.setColor(toFrameworkColor(color));
  port->setFont(font);
}

// Without a port the colour getters answer black, which a caller cannot tell from a pen that is
// black.
CColorRGBA CPaintContext::getPenColor() const { return port ? makeColorRGBA(port->getPen().getColor()) : colorBlack; }

CColorRGBA CPaintContext::getBrushColor() const {
  return port ? makeColorRGBA(port->getBrush().getColor()) : colorBlack;
}

CColorRGBA CPaintContext::getTextColor() const {
  return port ? makeColorRGBA(port->getFont().getColor()) : colorBlack;
}

void CPaintContext::setPenWidth(int32_t pixels) {
  if (!port) return;
  UPen pen(port->getPen());
  pen.setWidth(pixels);
  port->setPen(pen);
}

int32_t CPaintContext::getPenWidth() const { return port ? port->getPen().getWidth() : 0; }

void CPaintContext::setPenStyle(int32_t style) {
  if (!port) return;
  UPen pen(port->getPen());
  // The two numberings differ: kPenDotted is 1 but the framework's dots are 2, so the value cannot
  // be passed straight through.
  pen.setStyle(style == kPenDotted ? kFrameworkDottedPen : 0);
  port->setPen(pen);
}

int32_t CPaintContext::getPenStyle() const { return port && port->getPen().getStyle() != 0 ? kPenDotted : kPenSolid; }

void CPaintContext::setMixMode(int32_t mode) {
  if (!port) return;
  // Pen and brush each have a mode of their own. Writing both keeps outlines and fills alike and
  // lets getMixMode read just the pen.
  UPen pen(port->getPen());
  pen.setMode(static_cast<int16_t>(mode));
  port->setPen(pen);
  UBrush brush(port->getBrush());
  brush.setMode(static_cast<int16_t>(mode));
  port->setBrush(brush);
}

int32_t CPaintContext::getMixMode() const { return port ? port->getPen().getMode() : 0; }

// ---- Fonts and text -----------------------------------------------------------------------------

void CPaintContext::setFontById(int32_t id, int32_t size, int32_t style) {
  // Remembered even without a port, so getFontId reports the id last asked for.
  fontId = id;
  if (!port) return;
  UFont font(port->getFont());
  if (const FontEntry* entry = findFontEntry(id)) {
    if (UFontTable* table = UFontTable::instance()) {
      if (UFontDesc* desc = table->findFont(entry->face)) {
        // The name in the font description is preferred; the table's name stands in when the
        // description has none.
        font.setFace(desc->getFamilyCode(), desc->getFace() ? desc->getFace() : entry->face);
      } else {
        font.setFace(0, entry->face);
      }
    } else {
      font.setFace(0, entry->face);
    }
    // Id 7 with size 0 takes the table's 18, and with size 30 takes 30.
    font.setSize(size > 0 ? size : entry->height);
  } else if (size > 0) {
    font.setSize(size);
  }
  // Bits outside these four are dropped before the value is narrowed to 16 bits.
  font.setStyle(static_cast<int16_t>(style & (UFont::kBold | UFont::kItalic | UFont::kUnderline | UFont::kStrikeOut)));
  port->setFont(font);
}

bool CPaintContext::setDefaultFont() {
  setFontById(kDefaultFont);
  return true;
}

int32_t CPaintContext::getTextWidth(const char* text) const { return port && text ? port->getTextWidth(text) : 0; }

void CPaintContext::drawText(const char* text, const URectCoords& rect, bool opaque, int32_t alignment) {
  if (!port || !text) return;
  UFont font(port->getFont());
  // Written on every call, so one opaque text does not make the next one opaque too.
  font.setMode(opaque ? UFont::kModeOpaque : 0);
  port->setFont(font);
  port->drawTextInRect(text, toPort(rect), alignment, 0);
}

// ---- Clip, mouse and time -----------------------------------------------------------------------

void CPaintContext::resetClip() {
  // The draw port cuts any clip to what the view shows; a huge rectangle leaves exactly that.
  if (UDrawPort* p = drawPort()) p->setClipRect(URectCoords{-0x3FFFFFFF, -0x3FFFFFFF, 0x3FFFFFFF, 0x3FFFFFFF});
}

// Builds one word from buttons and keys: left with Shift gives 1 + 8 = 9. Without a controller it
// is 0 even if modifier keys are down.
int32_t CPaintContext::getMouseButtons() const {
  UController* controller = UController::instance;
  if (!controller) return 0;
  // Only button bits are taken from the controller, so the modifiers come solely from the key
  // queries below.
  int32_t state = controller->getMouseButtons() & (kLeftButton | kMiddleButton | kRightButton);
  // The keys as they are now: a view's tracking loop takes no key messages that would update
  // the controller's own record of them.
  namespace ui = plat::ui;
  // A key that is down sets the top bit of the result, which makes it negative.
  if (ui::getAsyncKeyState(ui::VK_SHIFT) < 0) state |= kShift;
  if (ui::getAsyncKeyState(ui::VK_CONTROL) < 0) state |= kControl;
  if (ui::getAsyncKeyState(ui::VK_MENU) < 0) state |= kAlt;
  if (ui::getAsyncKeyState(ui::VK_META) < 0 || ui::getAsyncKeyState(ui::VK_LWIN) < 0 || ui::getAsyncKeyState(ui::VK_RWIN) < 0)
    state |= kMeta;
  return state;
}

// Adds back the origin that toPort subtracts: local (5, 2) with the origin at (100, 40) gives
// (105, 42), comparable with the view's own rectangle.
void CPaintContext::getMousePosition(UPointCoords& out) const {
  if (view) {
    out = view->getMousePosition();
    out.x += origin.x;
    out.y += origin.y;
    return;
  }
  UController* controller = UController::instance;
  out = controller ? controller->getMousePosition() : UPointCoords{};
}

void getMousePosition(const CPaintContext& context, UPointCoords& out) { context.getMousePosition(out); }

// False without a controller, as waitForDragStart is.
bool CPaintContext::waitForDoubleClick() {
  UController* controller = UController::instance;
  return controller && controller->isDoubleClick();
}

bool CPaintContext::waitForDragStart() {
  UController* controller = UController::instance;
  return controller && controller->waitForDrag();
}

uint32_t CPaintContext::getTicks() { return plat::ui::tickCount(); }

// Message handlers can run inside this call, so a tracking loop must check its state again
// afterwards.
void CPaintContext::processEvents() {
  if (UController* controller = UController::instance) controller->poll();
}

// ---- COffscreenPaintContext ---------------------------------------------------------------------

COffscreenPaintContext::COffscreenPaintContext(CFrame* frame, int32_t width, int32_t height,
                                               const CColorRGBA& background) {
  (void)frame;
  // A width or height of 0 or less still gets a bitmap one pixel wide or high.
  bitmap = new UBitmap(std::max(width, 1), std::max(height, 1));
  bitmap->createHandle();
  adoptPort(new UOffscreen(*bitmap));
  // The background stays the brush colour after the fill, until the caller sets another.
  setBrushColor(background);
  fillRect(URectCoords{0, 0, width, height});
}

// The device goes before the bitmap it draws on.
COffscreenPaintContext::~COffscreenPaintContext() {
  releasePort();
  if (bitmap) bitmap->release();
}

// Source and destination have the same size, so nothing is scaled: offset (10, 0) onto a 50 by 20
// rectangle reads from (10, 0) to (60, 20). Pen, brush and font are carried over to the new
// device; the position set by moveTo is not.
void COffscreenPaintContext::copyFrom(CPaintContext& destination, const URectCoords& destinationRect,
                                      const UPointCoords& sourceOffset) {
  if (!bitmap) return;
  // The bitmap cannot be drawn while our own device has it selected.
  const UPen pen(port ? port->getPen() : UPen());
  const UBrush brush(port ? port->getBrush() : UBrush());
  const UFont font(port ? port->getFont() : UFont());
  releasePort();
  URectCoords source;
  source.setOriginAndSize(sourceOffset, destinationRect.width(), destinationRect.height());
  destination.drawBitmap(bitmap, source, destinationRect, UBitmap::kModeNormal);
  adoptPort(new UOffscreen(*bitmap));
  // The new device knows nothing of the old one's settings, so they are put back for drawing to go
  // on as before.
  port->setPen(pen);
  port->setBrush(brush);
  port->setFont(font);
}
