/*
 * Draws lines through the mouse position over a view and moves them without repainting the whole
 * view. Mouse events reach the client, which moves, shows or hides its cursor; the cursor
 * invalidates bands, and the painting comes back through the view's draw into drawLines. What
 * drawLines paints depends on the shown bit and keepMask at that moment, so both must be set
 * before redraw. The bands are worked out from position, so the old ones have to be invalidated
 * before position changes.
 */
#include "framework/editing/UCrossHairCursor.h"

#include "framework/ui/graphics/UColor.h"
#include "framework/ui/graphics/UDrawPort.h"
#include "framework/ui/views/tree/UView.h"
#include "framework/ui/windows/UWindow.h"

namespace {

bool meetsRect(const URectCoords& band, const URectCoords& rect) { return !band.isEmpty() && band.intersects(rect); }

// Made even: towards zero for the low end, away from zero for the high end.
int32_t evenTowardsZero(int32_t v) { return v / 2 * 2; }
// 7 becomes 8 and -7 becomes -8; the low-end twin turns them into 6 and -6.
int32_t evenAwayFromZero(int32_t v) { return v % 2 == 0 ? v : (v > 0 ? v + 1 : v - 1); }

}  // namespace

bool UCrossHairLines::intersects(const URectCoords& rect) const {
  return meetsRect(horizontal, rect) || meetsRect(vertical, rect);
}

UCrossHairCursor::Settings& UCrossHairCursor::settings() {
  static Settings shared;
  return shared;
}

bool isCrossHairEnabled() { return UCrossHairCursor::settings().enabled; }

UCrossHairCursor::UCrossHairCursor(UView* owner, bool verticalOnly)
    : view(owner), style(verticalOnly ? kVerticalOnly : 0) {}

void UCrossHairCursor::applyPreferences() {
  const Settings& s = settings();
  linePen.setColor(UColor(s.lineColor));
  linePen.setStyle(static_cast<int16_t>(s.lineStyle));
  maskBrush.setColor(UColor(s.maskColor));
  maskWidth = s.maskWidth;
}

int32_t UCrossHairCursor::show() {
  if (isShown()) return 1;
  visibility |= 1;
  redraw(0);
  return 0;
}

void UCrossHairCursor::hide() {
  if (!isShown()) return;
  visibility &= ~1u;
  redraw(kNoImmediateRedraw);
}

void UCrossHairCursor::moveTo(const UPointCoords& point) {
  if (point.x == position.x && point.y == position.y) return;
  uint32_t keep = 0;
  // These bits have the same values as kSkipHorizontal and kSkipVertical, so keep can go to redraw
  // as its flags.
  if (point.y == position.y) keep |= kKeepHorizontal;
  if (point.x == position.x) keep |= kKeepVertical;
  const bool wasShown = isShown();
  if (wasShown) {
    // First the old place is repainted with the lines gone, then the new one with them back. From
    // (10,20) to (15,20) keep is 1: only the vertical band around x 10 is repainted, and keepMask
    // has drawLines mend the horizontal line across it.
    visibility &= ~1u;
    keepMask = keep;
    redraw(keep);
    keepMask = 0;
  }
  position = point;
  if (wasShown) {
    visibility |= 1;
    redraw(keep);
  }
}

UCrossHairLines& UCrossHairCursor::getLineRects(UCrossHairLines& out) const {
  URectCoords v;
  if (view) view->getVisibleRect(v);
  const int32_t w = maskWidth;
  // Width 2 at (100,50): before is 5 / 2 = 2, so the horizontal band runs from y 48 to 54 and the
  // vertical one from x 98 to 104. Both reach past the mask that drawLines fills, 49 to 52 in y.
  const int32_t before = (2 * w + 1) / 2;  // w for any width the preference page offers
  out.horizontal =
      (style & kVerticalOnly) ? URectCoords{} : URectCoords{v.left, position.y - before, v.right, position.y + 2 * w};
  out.vertical = URectCoords{position.x - before, v.top, position.x + 2 * w, v.bottom};
  return out;
}

UCrossHairLines UCrossHairCursor::lines() const {
  UCrossHairLines out;
  return getLineRects(out);
}

void UCrossHairCursor::redraw(uint32_t flags) {
  if (!view) return;
  const UCrossHairLines b = lines();
  auto redrawWindow = [&] {
    if (flags & kNoImmediateRedraw) return;
    if (auto* window = dynamic_cast<UWindow*>(view->getWindow())) window->redraw(true);
  };
  if (!(flags & kSkipHorizontal) && !b.horizontal.isEmpty()) {
    view->invalidate(b.horizontal);
    redrawWindow();
  }
  if (!(flags & kSkipVertical) && !b.vertical.isEmpty()) {
    view->invalidate(b.vertical);
    redrawWindow();
  }
}

void UCrossHairCursor::drawLines(const URectCoords& updateRect) {
  if (!view || (!isShown() && keepMask == 0)) return;
  const UCrossHairLines b = lines();
  if (!b.intersects(updateRect)) return;
  URectCoords v;
  view->getVisibleRect(v);
  const int32_t w = maskWidth;
  const int32_t x = position.x, y = position.y;
  const bool verticalOnly = (style & kVerticalOnly) != 0;
  UDrawPort port(*view);
  port.setPen(linePen);
  port.setBrush(maskBrush);
  if (isShown()) {
    // Both masks go down before either line, or the second mask would cut the first line at the
    // crossing.
    port.fillRect(URectCoords{x - w + 1, v.top, x + w, v.bottom});
    if (!verticalOnly) port.fillRect(URectCoords{v.left + 1, y - w + 1, v.right, y + w});
    port.moveTo({x, v.top});
    port.lineTo({x, v.bottom});
    if (!verticalOnly) {
      port.moveTo({v.left, y});
      port.lineTo({v.right, y});
    }
    return;
  }
  // Mid-move: the line that keeps its place is drawn again only across the other band.
  if ((keepMask & kKeepHorizontal) && !verticalOnly) {
    // For a vertical band from 98 to 104 this gives 96 to 106: one further out on each side, then
    // evened.
    const int32_t from = evenTowardsZero(b.vertical.left - 1), to = evenAwayFromZero(b.vertical.right + 1);
    port.fillRect(URectCoords{from, y - w + 1, to, y + w});
    port.moveTo({from, y});
    port.lineTo({to, y});
  }
  if (keepMask & kKeepVertical) {
    const int32_t from = evenTowardsZero(b.horizontal.top - 1), to = evenAwayFromZero(b.horizontal.bottom + 1);
    port.fillRect(URectCoords{x - w + 1, from, x + w, to});
    port.moveTo({x, from});
    port.lineTo({x, to});
  }
}

UCrossHairClient::~UCrossHairClient() { cmRelease(cursor); }

void UCrossHairClient::setCursor(UCrossHairCursor* newCursor) {
  // Taken before the old one is let go, so that setting the same cursor again cannot destroy it.
  if (newCursor) newCursor->addRef();
  cmRelease(cursor);
  cursor = newCursor;
}

void UCrossHairClient::drawLines(const URectCoords& updateRect) {
  if (cursor) cursor->drawLines(updateRect);
}

void UCrossHairClient::mouseMoved(const UPointCoords& point) {
  if (cursor) cursor->moveTo(mapPoint(point));
}

void UCrossHairClient::mouseEntered(const UPointCoords& point) {
  if (!cursor) return;
  // Moved while still hidden, the cursor paints nothing; show then paints it once at the new
  // place.
  cursor->moveTo(mapPoint(point));
  cursor->show();
}

void UCrossHairClient::mouseLeft() {
  if (cursor) cursor->hide();
}

UCrossHairView::UCrossHairView(const URectCoords& frame) : UView(frame) {
  auto* cursor = new UCrossHairCursor(this, false);
  cursor->applyPreferences();
  client.setCursor(cursor);
  // The client holds its own reference now; this gives up the one from new.
  cursor->release();
}

bool UCrossHairView::draw(const URectCoords& update) {
  UView::draw(update);
  client.drawLines(update);
  return true;
}

bool UCrossHairView::mouseMove(const UPointCoords& where) {
  client.mouseMoved(where);
  return true;
}

bool UCrossHairView::mouseEnter(const UPointCoords& where) {
  client.mouseEntered(where);
  return true;
}

bool UCrossHairView::mouseLeave(const UPointCoords&) {
  client.mouseLeft();
  return true;
}
