// XFadeEditorView: geometry, painting through the offscreen, and the two mouse gestures.
#include "editor/views/XFadeEditorView.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "editor/views/CImage.h"
#include "editor/views/CPaintContext.h"
#include "editor/views/CViewMath.h"
#include "engine/model/XFadeEnvelope.h"
#include "framework/ui/graphics/UBitmap.h"

namespace {

// A negative inset widens the box by that many pixels on each side; the copy leaves the caller's
// rectangle as it was.
URectCoords grown(URectCoords rect, int32_t by) {
  rect.inset(-by);
  return rect;
}

// A curvature × 10 as the value label shows it: one decimal, the ends as whole numbers.
void curvatureText(float curvature, char* out, int32_t size) {
  // A curvature of 0.25 reads "2.5", and 1.0 reads "10" rather than "10.0".
  const float shown = curvature * 10.0f;
  if (shown >= 10.0f)
    std::snprintf(out, static_cast<size_t>(size), "10");
  else if (shown <= -10.0f)
    std::snprintf(out, static_cast<size_t>(size), "-10");
  else
    std::snprintf(out, static_cast<size_t>(size), "%.1f", static_cast<double>(shown));
}

// A point's label carries two numbers, such as "127 - 127", a fade's a single one such as "-2.5",
// hence the two widths.
constexpr int32_t kPointLabelWidth = 56;
constexpr int32_t kFadeLabelWidth = 23;
constexpr uint8_t kLabelAlpha = 180;
// A fade is drawn from its curve only when its handles lie further apart than this both ways.
constexpr int32_t kCurveMinimum = 3;
// The share of the mouse's travel that counts in fine mode.
constexpr double kFine = 0.2;

}  // namespace

XFadeEditorView::XFadeEditorView(const URectCoords& rect, XFadeEditorListener* listener, int32_t tag,
                                 XFadeEnvelope* edited, int32_t creatorFlags)
    : CValueView(rect, listener, tag, nullptr), envelope(edited), flags(creatorFlags) {
  // Has to precede updateHandles(): innerRect() takes labelHeight off the bottom, so the handles
  // would otherwise be placed for a shorter area. Zero also switches paintPositionLabels() off.
  if (flags & (kReadOnly | kNoPositionLabels)) labelHeight = 0;
  updateHandles();
}

// The offscreen is the view's own; the envelope is only borrowed and must be freed elsewhere.
XFadeEditorView::~XFadeEditorView() { delete offscreen; }

// Null is accepted: points() then gives 0 and updateHandles() empties the handles. The previous
// envelope is not deleted.
void XFadeEditorView::setEnvelope(XFadeEnvelope* newEnvelope) {
  envelope = newEnvelope;
  highlightedPoint = 0;
  updateHandles();
  markDirty(true);
}

// ---- Geometry ----------------------------------------------------------------------------------

int32_t XFadeEditorView::points() const {
  // The count is held to at least 1 while there is an envelope, so the painting code may take
  // localPoint(0) and localPoint(count - 1) without a check. Zero means no envelope.
  return envelope != nullptr ? std::clamp(envelope->pointCount, 1, XFadeEnvelope::kMaxPoints) : 0;
}

// Local coordinates, with the view's top left corner as origin. The inset of one handle radius
// leaves room for a handle centred on the end of an axis.
URectCoords XFadeEditorView::innerRect() const {
  URectCoords inner{0, 0, sizeRect.width(), sizeRect.height()};
  inner.inset(handleRadius);
  inner.bottom -= labelHeight;
  return inner;
}

// Maps x 0..127 from left to right and y 0..65535 from bottom to top. With an inner width of 254,
// x = 64 lies 128 pixels right of inner.left; y = 65535 lies on inner.top. The caller guarantees
// an envelope and a valid index.
UPointCoords XFadeEditorView::localPoint(int32_t index) const {
  const URectCoords inner = innerRect();
  // A position read from a file may lie beyond the axis; it is drawn at its end.
  const int32_t position = std::min<int32_t>(envelope->x[index], 127);
  return UPointCoords{inner.left + roundedPixel(inner.width() * position / 127.0),
                      inner.top + roundedPixel((1.0 - envelope->y[index] / 65535.0) * inner.height())};
}

// The checked form of localPoint(), in the parent's coordinates; a default point comes back for a
// bad index or without an envelope.
UPointCoords XFadeEditorView::pointPosition(int32_t index) const {
  if (envelope == nullptr || index < 0 || index >= points()) return UPointCoords{};
  const UPointCoords local = localPoint(index);
  return UPointCoords{local.x + sizeRect.left, local.y + sizeRect.top};
}

void XFadeEditorView::updateHandles() {
  for (int32_t i = 0; i < 4; ++i) {
    if (i >= points()) {
      // Slots past the last point are emptied, so a longer envelope shown before leaves no stale
      // handle behind.
      handles[i] = URectCoords{};
      continue;
    }
    const UPointCoords p = localPoint(i);
    handles[i] = URectCoords{p.x - handleRadius, p.y - handleRadius, p.x + handleRadius, p.y + handleRadius};
  }
}

// The cast relies on the listener being of the type the constructor takes; a listener of another
// type would make it undefined.
void XFadeEditorView::tell() {
  if (listener) static_cast<XFadeEditorListener*>(listener)->valueChanged(this);
}

// A dragged point takes precedence over a hovered fade. With neither, the text stays empty, which
// paintValueLabel() takes as nothing to draw.
void XFadeEditorView::valueLabel(char* out, int32_t size) const {
  if (size <= 0) return;
  out[0] = '\0';
  if (envelope == nullptr || (flags & kReadOnly)) return;
  if (draggedPoint >= 0 && draggedPoint < points()) {
    // The shift brings the 16-bit level to 0..127, the scale of the position: 65535 becomes 127
    // and 32768 becomes 64. The level comes first, then the position.
    std::snprintf(out, static_cast<size_t>(size), "%d - %d", envelope->y[draggedPoint] >> 9, envelope->x[draggedPoint]);
  } else if (hoveredFade == 0 || hoveredFade == 2) {
    curvatureText(hoveredFade == 0 ? envelope->curveIn : envelope->curveOut, out, size);
  }
}

// ---- Attachment --------------------------------------------------------------------------------

void XFadeEditorView::ensureOffscreen() {
  const int32_t width = sizeRect.width();
  const int32_t height = sizeRect.height();
  if (offscreen != nullptr) {
    UBitmap* bitmap = offscreen->getBitmap();
    // The size is compared as at least 1, so a view of zero width can match a one-pixel bitmap
    // instead of building a new context at each paint.
    if (bitmap != nullptr && bitmap->getWidth() == std::max(width, 1) && bitmap->getHeight() == std::max(height, 1))
      return;
    delete offscreen;
  }
  offscreen = new COffscreenPaintContext(getFrameView(), width, height, fillColor);
}

bool XFadeEditorView::attachedTo(CView* parent) {
  ensureOffscreen();
  return CValueView::attachedTo(parent);
}

bool XFadeEditorView::detachedFrom(CView* parent) {
  delete offscreen;
  offscreen = nullptr;
  // A view attached again starts without a value label from an earlier gesture.
  draggedPoint = -1;
  hoveredFade = -1;
  return CValueView::detachedFrom(parent);
}

// ---- Painting ----------------------------------------------------------------------------------

void XFadeEditorView::paint(CPaintContext& context) {
  // Repeated here because the view may have changed size since it was attached.
  ensureOffscreen();
  CPaintContext& into = *offscreen;
  const URectCoords whole{0, 0, sizeRect.width(), sizeRect.height()};
  if (background != nullptr) {
    background->draw(into, whole, &backgroundOffset);
  } else {
    into.setBrushColor(fillColor);
    into.fillRect(whole);
  }
  // The envelope can be changed from outside between two paints, so the handles are derived from
  // it again before they are drawn.
  if (envelope != nullptr) updateHandles();
  const URectCoords inner = innerRect();
  paintGrid(into, inner);
  if (envelope != nullptr) {
    paintEnvelope(into, inner);
    paintHandles(into);
    paintValueLabel(into);
    paintPositionLabels(into);
  }
  // Everything above was drawn in local coordinates; one copy puts the finished picture at the
  // view's place, so no half-drawn state shows.
  offscreen->copyFrom(context, sizeRect, UPointCoords{0, 0});
  markDirty(false);
}

void XFadeEditorView::paintGrid(CPaintContext& context, const URectCoords& inner) {
  context.setPenWidth(1);
  context.setPenColor(gridColor);
  context.frameRect(inner);
  for (int32_t q = 1; q < 4; ++q) {
    // Multiplying before dividing keeps the rounding from adding up: a width of 102 gives 25, 51
    // and 76.
    const int32_t x = inner.left + inner.width() * q / 4;
    const int32_t y = inner.top + inner.height() * q / 4;
    context.moveTo(UPointCoords{x, inner.top});
    context.lineTo(UPointCoords{x, inner.bottom});
    context.moveTo(UPointCoords{inner.left, y});
    context.lineTo(UPointCoords{inner.right, y});
  }
}

void XFadeEditorView::paintEnvelope(CPaintContext& context, const URectCoords& inner) {
  const int32_t count = points();
  context.setPenColor(lineColor);
  context.setPenWidth(2);
  const UPointCoords first = localPoint(0);
  // The first point's level is extended to the left edge and the last one's to the right edge, so
  // an envelope of one point is a flat line.
  context.moveTo(UPointCoords{inner.left, first.y});
  context.lineTo(first);
  for (int32_t i = 0; i + 1 < count; ++i) {
    // The segments starting at points 0 and 2 are the fades, bent by curveIn and curveOut; the one
    // from 1 to 2 is straight. Each segment starts where the pen was left by the one before.
    const bool fade = i == 0 || i == 2;
    if (fade)
      paintFade(context, inner, i);
    else
      context.lineTo(localPoint(i + 1));
  }
  const UPointCoords last = localPoint(count - 1);
  context.lineTo(UPointCoords{inner.right, last.y});
  // The handle and label frames drawn next don't set a width themselves and would come out two
  // pixels thick.
  context.setPenWidth(1);
}

void XFadeEditorView::paintFade(CPaintContext& context, const URectCoords& inner, int32_t first) {
  const UPointCoords from = localPoint(first);
  const UPointCoords to = localPoint(first + 1);
  const float curvature = first == 0 ? envelope->curveIn : envelope->curveOut;
  const int32_t dx = to.x - from.x;
  // Without curvature, or where the handles are too close for a bend to show, one straight line
  // does.
  if (curvature == 0.0f || dx <= kCurveMinimum || std::abs(to.y - from.y) <= kCurveMinimum) {
    context.lineTo(to);
    return;
  }
  for (int32_t column = 1; column <= dx; ++column) {
    // One step per pixel column, with t running from 1/dx to 1: at dx = 50, column 25 gives 0.5.
    const float t = static_cast<float>(column) / static_cast<float>(dx);
    // The level is on the points' own 0..65535 scale, so it is turned into a height just as in
    // localPoint().
    const uint16_t level = envelope->evaluate(first == 0, t);
    context.lineTo(UPointCoords{from.x + column, inner.top + roundedPixel((1.0 - level / 65535.0) * inner.height())});
  }
  // Ends exactly on the handle's centre, whatever the curve's last value rounded to.
  context.lineTo(to);
}

void XFadeEditorView::paintHandles(CPaintContext& context) {
  const bool readOnly = (flags & kReadOnly) != 0;
  for (int32_t i = 0; i < points(); ++i) {
    // Only the drawn box is enlarged; mousePressed() tests the smaller handles[i].
    const URectCoords box = grown(handles[i], readOnly ? 2 : 1);
    context.setBrushColor(fillColor);
    context.fillRect(box);
    // In a read-only view the highlighted point looks like the others.
    context.setPenColor(i == highlightedPoint ? (readOnly ? lineColor : selectedColor) : lineColor);
    context.frameRect(box);
  }
}

void XFadeEditorView::paintValueLabel(CPaintContext& context) {
  char text[32];
  valueLabel(text, sizeof text);
  // Besides sparing the drawing, this keeps handles[] from being indexed with -1 when nothing is
  // dragged or hovered.
  if (text[0] == '\0') return;
  const bool fade = draggedPoint < 0;
  const URectCoords& handle = handles[fade ? hoveredFade : draggedPoint];
  const int32_t width = sizeRect.width();
  const int32_t height = sizeRect.height();
  URectCoords box{handle.right, handle.top, handle.right + (fade ? kFadeLabelWidth : kPointLabelWidth), handle.bottom};
  // A label that would stick out on the right is pushed back inside: in a view 200 wide, a point's
  // label from 180 to 236 moves to 144..200.
  if (box.right > width) box.offset(width - box.right, 0);
  if (box.bottom >= height) box.offset(0, height - 1 - box.bottom);
  // The translucent fill lets the curve show through the label.
  context.setBrushColor(CColorRGBA{fillColor.red, fillColor.green, fillColor.blue, kLabelAlpha});
  context.fillRect(box);
  context.setPenColor(lineColor);
  context.frameRect(box);
  context.setFontById(fontId);
  context.setTextColor(lineColor);
  context.drawText(text, box);
}

void XFadeEditorView::paintPositionLabels(CPaintContext& context) {
  if (labelHeight == 0) return;
  const int32_t count = points();
  const int32_t width = sizeRect.width();
  const int32_t height = sizeRect.height();
  context.setFontById(fontId);
  context.setTextColor(lineColor);
  char text[32];
  for (int32_t i = 0; i < count; ++i) {
    // The first point of each fade also carries the fade's curvature, as in "32 (2.5)".
    if (i == 0 || i == 2)
      std::snprintf(text, sizeof text, "%d (%.1f)", envelope->x[i],
                    static_cast<double>((i == 0 ? envelope->curveIn : envelope->curveOut) * 10.0f));
    else
      std::snprintf(text, sizeof text, "%d", envelope->x[i]);
    // The cells divide the whole width evenly instead of following the points, so the labels of
    // close points don't collide. For a width of 202 and four points the borders are 0, 50, 101,
    // 151 and 202.
    const URectCoords cell{width * i / count, height - labelHeight, width * (i + 1) / count, height};
    context.drawText(text, cell);
  }
}

// ---- The mouse ---------------------------------------------------------------------------------

void XFadeEditorView::mousePressed(CPaintContext& context, const UPointCoords& where) {
  if (!isMouseEnabled() || (flags & kReadOnly) || envelope == nullptr) return;
  updateHandles();
  const UPointCoords local{where.x - sizeRect.left, where.y - sizeRect.top};
  // Searched from the last point down, because later handles are painted over earlier ones: where
  // two overlap, the press takes the one on top. Points also win over fades.
  for (int32_t i = points() - 1; i >= 0; --i) {
    if (handles[i].contains(local)) {
      dragPoint(context, where, i);
      return;
    }
  }
  // Between two handles of a fade: the fade.
  for (const int32_t fade : {0, 2}) {
    // A fade needs both its ends: with two or three points only the first fade can be bent.
    if (fade + 1 >= points()) break;
    // Only the horizontal place counts, so a press at any height between the two handles takes the
    // fade.
    if (local.x >= handles[fade].right && local.x < handles[fade + 1].left) {
      bendFade(context, where, fade);
      return;
    }
  }
}

void XFadeEditorView::bendFade(CPaintContext& context, const UPointCoords& where, int32_t fade) {
  // A reference into the envelope: each assignment below changes it directly.
  float& curvature = fade == 0 ? envelope->curveIn : envelope->curveOut;
  const int32_t pressState = context.getMouseButtons();
  // Control makes the fade straight at once and starts no drag.
  if (pressState & CPaintContext::kControl) {
    curvature = 0.0f;
    tell();
    markDirty(true);
    return;
  }
  if (!(pressState & CPaintContext::kLeftButton)) return;
  // Makes valueLabel() show the curvature during the drag.
  hoveredFade = fade;
  markDirty(true);
  // Each step is computed from this value and the whole travel since the press, so rounding
  // doesn't build up and bringing the mouse back restores the curvature.
  const float start = curvature;
  // The travel bends the fade down when the mouse goes right or down on a rising fade.
  const bool rising = localPoint(fade).y > localPoint(fade + 1).y;
  UPointCoords last = where;
  for (int32_t state = pressState; state & CPaintContext::kLeftButton; state = context.getMouseButtons()) {
    UPointCoords mouse;
    context.getMousePosition(mouse);
    if (!mouse.isEqual(last)) {
      last = mouse;
      // Shift doubles the span and so halves the effect: in a view 100 high, a travel of 50
      // changes the curvature by 0.5, with Shift by 0.25.
      const double span = (state & CPaintContext::kShift) ? sizeRect.height() : sizeRect.height() / 2.0;
      const int32_t dx = mouse.x - where.x;
      const int32_t dy = mouse.y - where.y;
      // On a falling fade the vertical part is mirrored: right and up add, left and down subtract.
      const double travel = rising ? dx + dy : dx - dy;
      const float bent = static_cast<float>(std::clamp(start + travel / 2.0 / std::max(span, 1.0), -1.0, 1.0));
      // Once the curvature is at -1 or 1, pushing further tells the listener nothing.
      if (bent != curvature) {
        curvature = bent;
        tell();
        markDirty(true);
      }
    }
    // The loop keeps control until the button is released, so pending events have to be run from
    // here.
    processEvents();
    // A host that closes the window under the loop ends it.
    if (!isWindowAlive()) break;
  }
  hoveredFade = -1;
  markDirty(true);
}

void XFadeEditorView::dragPoint(CPaintContext& context, const UPointCoords& where, int32_t index) {
  draggedPoint = index;
  highlightedPoint = index;
  markDirty(true);
  const int32_t last = points() - 1;
  // Fixed ends hold their position only; their level can still be dragged.
  const bool fixedEnd = (flags & kFixedEnds) && (index == 0 || index == last);
  const URectCoords inner = innerRect();
  // The handle follows the mouse from where it was grabbed; its centre starts on the point.
  const UPointCoords centre = localPoint(index);
  // Kept as fractions so that fine mode adds up: one pixel with Shift is 0.2, which whole pixels
  // would lose.
  double handleX = centre.x;
  double handleY = centre.y;
  UPointCoords previous = where;
  for (int32_t state = context.getMouseButtons(); state & CPaintContext::kLeftButton; state = context.getMouseButtons()) {
    UPointCoords mouse;
    context.getMousePosition(mouse);
    if (!mouse.isEqual(previous)) {
      // Measured from the previous mouse position, not from the press, so pressing or releasing a
      // modifier during the drag doesn't make the handle jump.
      const int32_t dx = mouse.x - previous.x;
      const int32_t dy = mouse.y - previous.y;
      previous = mouse;
      const bool shift = (state & CPaintContext::kShift) != 0;
      double shareX = shift ? kFine : 1.0;
      double shareY = shift ? kFine : 1.0;
      // Control leaves only the horizontal movement and Alt only the vertical; Control wins when
      // both are held. Shift still slows the remaining axis.
      if (state & CPaintContext::kControl) {
        shareY = 0.0;
        shareX = shift ? kFine : 1.0;
      } else if (state & CPaintContext::kAlt) {
        shareX = 0.0;
        shareY = shift ? kFine : 1.0;
      }
      handleX = std::clamp(handleX + dx * shareX, static_cast<double>(inner.left), static_cast<double>(inner.right));
      handleY = std::clamp(handleY + dy * shareY, static_cast<double>(inner.top), static_cast<double>(inner.bottom));
      // An axis the handle has not left keeps the point's own value, which the pixel grid
      // would round.
      int32_t position = envelope->x[index];
      // Stands for no new level and is passed on while the handle is at its starting height.
      int32_t level = -1;
      // The result is cut to a whole position: 101 pixels into an inner width of 254 is 50.5 and
      // gives 50. The width check avoids a division by zero.
      if (handleX != centre.x && !fixedEnd && inner.width() > 0)
        position = static_cast<int32_t>((handleX - inner.left) / inner.width() * 127.0);
      // The top edge gives 65535, the bottom 0 and the middle 32767.
      if (handleY != centre.y && inner.height() > 0)
        level = static_cast<int32_t>((1.0 - (handleY - inner.top) / inner.height()) * 65535.0);
      envelope->setPoint(index, position, level, true);
      // Sent at each mouse movement, even if the point ended up with the same values, unlike in
      // bendFade().
      tell();
      markDirty(true);
    }
    processEvents();
    if (!isWindowAlive()) break;
  }
  // The label stays while the right button or Meta is held.
  while (isWindowAlive() && (context.getMouseButtons() & (CPaintContext::kRightButton | CPaintContext::kMeta))) processEvents();
  // Cleared only after the wait above, since the value label is drawn for as long as this names a
  // point.
  draggedPoint = -1;
  hoveredFade = -1;
  markDirty(true);
}
