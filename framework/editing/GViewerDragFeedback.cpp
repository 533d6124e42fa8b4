/*
 * Places, draws and erases the overlay of a drag over one viewer. The constructor fixes where the
 * objects were grabbed; show and move then turn each screen point into a position, and the frame,
 * tip and cross-hair follow from it. The covered area links the calls: show and move record what
 * they painted, the next move repaints it together with the new place, and hide repaints it once
 * more. Without a viewer, show, move and hide do nothing.
 */
#include "framework/editing/GViewerDragFeedback.h"

#include "framework/core/CmAutoRelease.h"
#include "framework/editing/GSelection.h"
#include "framework/editing/GViewer.h"
#include "framework/ui/graphics/UColor.h"
#include "framework/ui/graphics/UDrawPort.h"
#include "framework/ui/graphics/UFont.h"
#include "framework/ui/graphics/UPen.h"
#include "framework/ui/graphics/UScheme.h"
#include "framework/ui/graphics/UScreen.h"

namespace {

constexpr int32_t kTipFont = 5;  // "smalldata"

// An empty rectangle adds nothing: joining it would stretch the area to the origin.
void joinInto(URectCoords& area, const URectCoords& r) {
  if (r.isEmpty()) return;
  if (area.isEmpty())
    area = r;
  else
    area.join(r);
}

// An area wholly outside the visible part becomes empty, so hide repaints nothing for it.
void cutTo(URectCoords& area, const URectCoords& visible) {
  if (!area.intersect(visible)) area = URectCoords{};
}

}  // namespace

GViewerDragFeedback::GViewerDragFeedback(GViewer* target, UDragPack& pack) : viewer(target) {
  overlay.setMode(UOverlayDrawing::kInvalidateOrRedraw);
  if (!viewer) return;
  URectCoords r;
  // For the viewer's own objects the grab offset keeps the frame where it was under the pointer.
  // With bounds starting at x 100, an item offset of 4 and a press at 130, the grab offset is 26;
  // a pointer at 180 gives position 154 and a frame starting at 150.
  if (fromThisViewer(pack)) {
    GSelection* selection = viewer->getSelection();
    if (!selection || !viewer->getSelectionBounds(*selection, r)) return;
    pack.setDragRectangle(r);
    viewer->getDragOffset(UPointCoords{r.left, r.top}, pack, itemOffset);
    const UPointCoords s = pack.getViewStartPoint();
    grabOffset.x = s.x - itemOffset.x - r.left;
    position.x = itemOffset.x + r.left;
    if (freeVertical()) {
      grabOffset.y = s.y - itemOffset.y - r.top;
      position.y = itemOffset.y + r.top;
    } else {
      // Here the viewer's adjusted y is the position, so the item offset takes up its distance
      // from the top of the bounds: a top of 40 and an adjusted y of 60 give 20, and the frame
      // still starts at 40.
      UPointCoords constrained = s;
      viewer->adjustPoint(constrained, &pack);
      itemOffset.y = constrained.y - r.top;
      grabOffset.y = s.y - constrained.y;
      position.y = constrained.y;
    }
  } else if (viewer->getObjectRect(&pack, r)) {
    // For objects from elsewhere the item offset holds a width and height instead of a distance;
    // getFeedbackRect reads it that way.
    itemOffset = UPointCoords{r.width(), r.height()};
  }
}

bool GViewerDragFeedback::freeVertical() const {
  return viewer && (viewer->getViewerFlags() & GViewer::kDropRelativeBothAxes) != 0;
}

bool GViewerDragFeedback::fromThisViewer(UDragPack& pack) const { return pack.isSourceView(viewer); }

// The return value compares with the stored position, so it tells something only when out is a
// different variable.
bool GViewerDragFeedback::trackPosition(UDragPack& pack, const UPointCoords& screen, UPointCoords& out) {
  out = screen;
  viewer->screenToLocal(out);
  out.x -= grabOffset.x;
  // Otherwise the pointer's own y goes to adjustPoint, as the press point's did in the
  // constructor.
  if (freeVertical()) out.y -= grabOffset.y;
  viewer->adjustPoint(out, &pack);
  const UPointCoords start = pack.getViewStartPoint();
  // Applied after adjustPoint, so a constrained axis returns exactly to its starting position
  // whatever the adjustment did.
  if (pack.getFlags() & UDragPack::kVertical) out.x = start.x - grabOffset.x;
  if (pack.getFlags() & UDragPack::kHorizontal) out.y = start.y - grabOffset.y;
  return out.x != position.x || out.y != position.y;
}

void GViewerDragFeedback::getFeedbackRect(UDragPack& pack, URectCoords& out, bool draw) {
  UPointCoords p = position;
  int32_t width = itemOffset.x, height = itemOffset.y;
  if (fromThisViewer(pack)) {
    p.x -= itemOffset.x;
    p.y -= itemOffset.y;
    if (p.y < 0) p.y = 0;  // the left edge may run out of the view; the top may not
    const URectCoords& dragged = pack.getDragRectangle();
    width = dragged.width();
    height = dragged.height();
  }
  out = URectCoords{p.x, p.y, p.x + width, p.y + height};
  if (!draw) return;
  const CmAutoRelease<UDrawPort> port(makePort(nullptr));
  if (!port) return;
  UPen pen(UColor::named(0));
  pen.setStyle(UPen::kStyleDotted);
  pen.setWidth(1);
  pen.setMode(UPen::kModeCopy);
  port->setPen(pen);
  // On the rectangle's outermost pixels.
  port->moveTo({out.left, out.top});
  // Right and bottom lie just outside the rectangle: one from 10 to 50 has its last column at 49.
  port->lineTo({out.right - 1, out.top});
  port->lineTo({out.right - 1, out.bottom - 1});
  port->lineTo({out.left, out.bottom - 1});
  port->lineTo({out.left, out.top});
}

bool GViewerDragFeedback::getTipRect(URectCoords& out) const {
  const char* text = tipText.text();
  if (!text || !*text) return false;
  UScheme* scheme = UScheme::getDefault();
  if (!scheme) return false;
  const UFont font = scheme->getFont(kTipFont);
  URect extent;
  measureTextExtent(font, text, extent);
  URectCoords r = extent;
  r.left -= 5;
  r.right += 5;
  const int32_t width = r.width(), height = r.height();
  // The box sits right of and above the pointer. A text of 40 by 12 with the pointer at (100, 80)
  // gives a box from (105, 65) to (155, 77).
  r.left = pointer.x + 5;
  r.top = pointer.y - 3 - height;
  r.right = r.left + width;
  r.bottom = r.top + height;
  out = r;
  return true;
}

void GViewerDragFeedback::drawTip(UDragPack&, UView* view, bool show) {
  URectCoords r;
  if (!view || !getTipRect(r)) return;
  // Erasing relies on the text and pointer still being those the box was drawn with.
  if (!show) {
    view->redraw(r);
    return;
  }
  UScheme* scheme = view->getScheme();
  if (!scheme) scheme = UScheme::getDefault();
  if (!scheme) return;
  UFont font = scheme->getFont(kTipFont);
  font.setMode(0);
  font.setColor(UColor::named(0));
  const CmAutoRelease<UDrawPort> port(makePort(view));
  if (!port) return;
  port->setFont(font);
  port->setBrushColor(1);
  port->setPenColor(0);
  port->fillRect(r);
  port->frameRect(r);
  port->drawTextInRect(tipText.text(), r, 0, 0);
}

void GViewerDragFeedback::redrawArea(const URectCoords& rect, bool immediate, UView* view) {
  overlay.refresh(view ? view : viewer, rect, immediate);
}

UDrawPort* GViewerDragFeedback::makePort(UView* view) { return UOverlayDrawing::makePort(view ? view : viewer); }

void GViewerDragFeedback::show(UDragPack& pack, UView*) {
  if (!viewer) return;
  const UPointCoords screen = pack.getLastPoint();
  trackPosition(pack, screen, position);
  // Held while the feedback appears: the frame, tip and cross-hair ports below find its device
  // on the window and draw through that one context instead of each taking one of its own.
  const UDrawPort held(*viewer);
  coveredArea = URectCoords{};
  getFeedbackRect(pack, coveredArea, true);
  pointer = screen;
  viewer->screenToLocal(pointer);
  if (viewer->getDragFeedbackText(position, pack, tipText)) drawTip(pack, viewer, true);
  if (showsCrossHair()) viewer->showCrossHair(position, &pack, false, false);
  URectCoords tip;
  // Only areas actually shown are recorded, since hide and the next move repaint just these.
  if (getTipRect(tip)) joinInto(coveredArea, tip);
  URectCoords visible;
  viewer->getVisibleRect(visible);
  cutTo(coveredArea, visible);
}

void GViewerDragFeedback::move(UDragPack& pack, UView*, const UPointCoords& screen) {
  if (!viewer) return;
  trackPosition(pack, screen, position);
  // Starting from the old area lets one repaint erase the old frame and tip while drawing the new
  // ones.
  URectCoords area = coveredArea;
  URectCoords visible;
  viewer->getVisibleRect(visible);
  URectCoords r;
  getFeedbackRect(pack, r, false);
  joinInto(area, r);
  pointer = viewer->getMousePosition();
  if (viewer->getDragFeedbackText(position, pack, tipText)) {
    getTipRect(r);
    joinInto(area, r);
  }
  if (showsCrossHair()) viewer->updateCrossHair(position, &pack, false);
  cutTo(area, visible);
  {
    // While this port lives the viewer paints into the offscreen; its end copies area at once.
    UDrawPort buffered(*viewer, new UOffscreen(*viewer, area), nullptr, 0);
    // The viewer's content goes first, wiping the old feedback; the frame and tip must follow to
    // lie on top.
    viewer->draw(area);
    coveredArea = URectCoords{};
    getFeedbackRect(pack, coveredArea, true);
    drawTip(pack, viewer, true);
    // Here r is the tip's box if there was a text, else still the frame's rectangle, which adds
    // nothing new.
    joinInto(coveredArea, r);
    cutTo(coveredArea, visible);
  }
}

bool GViewerDragFeedback::hide(UDragPack&, UView* view) {
  if (!viewer) return true;
  const bool immediate = viewer->getMouseButtons() != 0;
  // The covered area leaves out the cross-hair, which is taken away separately below.
  if (!coveredArea.isEmpty()) redrawArea(coveredArea, immediate, view ? view : viewer);
  if (showsCrossHair()) viewer->hideCrossHair(false);
  return true;
}
