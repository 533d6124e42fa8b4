/*
 * Runs mouse drags in a viewer: dragging an object directly, selecting by rectangle, sizing and
 * drawing a line. A manipulator's track() loops while a mouse button is down, turns each mouse
 * position into an allowed point and reports it to the hooks as start, move and end. finish() must
 * come after it, because it reads the rectangle or points that track() left behind. A finish
 * handler gets the first say there; otherwise the selection is changed directly, or a GAction goes
 * to the viewer in an "Interpret" message. Hooks draw the extra feedback and tell the stages apart
 * by the manipulator's phase, which is set before they are called.
 */
#include "framework/editing/GManipulator.h"

#include <algorithm>
#include <cstdlib>
#include <new>

#include "framework/app/GAction.h"
#include "framework/core/CmLinkedList.h"
#include "framework/core/FMessage.h"
#include "framework/editing/GEditModifierPool.h"
#include "framework/editing/GSelection.h"
#include "framework/editing/GViewer.h"
#include "framework/editing/URubberBand.h"
#include "framework/editing/UCrossHairCursor.h"
#include "framework/ui/graphics/UControllerFacade.h"
#include "framework/ui/graphics/UDrawPort.h"
#include "framework/ui/graphics/UFont.h"
#include "framework/ui/graphics/UScheme.h"
#include "framework/ui/windows/controller/UController.h"

namespace {

// The modifier set that snapEnabled(), GSizeManipulator::track() and its finish() all look up, so
// the keys mean the same during the drag and when the size is applied.
constexpr const char* kSizeSet = "Size Objects";

// Reads the modifiers at the moment of the call, so Ctrl pressed or let go in the middle of a drag
// takes effect at the next step.
bool ctrlHeld() { return (liveEditModifiers() & UControllerFacade::kCtrl) != 0; }

UPointCoords plus(const UPointCoords& a, const UPointCoords& b) { return {a.x + b.x, a.y + b.y}; }
bool same(const UPointCoords& a, const UPointCoords& b) { return a.x == b.x && a.y == b.y; }

}  // namespace

// --- GManipulator --------------------------------------------------------------------------------

GManipulator::GManipulator(GViewer* target, const UPointCoords& start, uint32_t flags)
    : viewer(target), startPoint(start), manipFlags(flags) {}

// The copy shares the data object under a reference of its own but gets its own clones of the
// hooks. Viewer, selection and finish handler are plain pointers to the same objects as in the
// source; a class that is its own handler must set the handler again.
GManipulator::GManipulator(const GManipulator& other)
    : CmObject(other), data(other.data), viewer(other.viewer), finishHandler(other.finishHandler),
      selection(other.selection), startPoint(other.startPoint), phase(other.phase), manipFlags(other.manipFlags),
      overlay(other.overlay) {
  if (data) data->addRef();
  // A hook whose clone() returns null is left out, so the copy may hold fewer hooks, at other
  // indexes, than the source.
  for (const GManipulationHook* hook : other.hooks)
    if (auto* copy = static_cast<GManipulationHook*>(hook->clone())) hooks.push_back(copy);
}

GManipulator::~GManipulator() {
  for (GManipulationHook* hook : hooks) hook->release();
  cmRelease(data);
}

bool GManipulator::track() { return true; }

// Without a finish handler the result is false. The overrides below ask their handler first too,
// and go on to their own work when it returns false.
bool GManipulator::finish() { return finishHandler && finishHandler->finishManipulation(*this); }

// Takes over the caller's reference, which the destructor releases. Null is ignored, so the result
// of a failed nothrow allocation can be passed straight in.
void GManipulator::addHook(GManipulationHook* hook) {
  if (hook) hooks.push_back(hook);
}

GManipulationHook* GManipulator::hookAt(int32_t index) const {
  return index >= 0 && index < countHooks() ? hooks[static_cast<size_t>(index)] : nullptr;
}

// Takes over the caller's reference: the old object is released and no reference is added to the
// new one.
void GManipulator::setData(CmObject* object) {
  cmRelease(data);
  data = object;
}

// The phase is stored first because the viewer and the hooks read it from the manipulator. With
// feedback set the viewer hears of the step before the hooks do; GDirectManipulator passes false
// and calls manipulate() itself.
void GManipulator::notifyHooks(const UPointCoords& point, int32_t newPhase, bool feedback) {
  phase = newPhase;
  if (feedback && viewer) viewer->manipulationFeedback(*this, point);
  for (GManipulationHook* hook : hooks) hook->manipulated(*this, point);
}

// Hides or redraws just the text hooks by posing as an end or a move step, then restores the real
// phase. The tracking loops call it around scrolling, so that the text is erased at its old place
// before the contents shift; other hooks notice nothing.
void GManipulator::stringFeedback(bool visible, const UPointCoords& point) {
  const int32_t previous = phase;
  phase = visible ? kMove : kEnd;
  for (GManipulationHook* hook : hooks)
    if (hook->isClass("GStringFeedbackManipHook")) hook->manipulated(*this, point);
  phase = previous;
}

// A null view stands for the manipulator's viewer, as in eraseOverlay(). Both calls must name the
// same view, since the rectangle to erase is in that view's coordinates.
UDrawPort* GManipulator::getOverlayPort(UView* view) { return UOverlayDrawing::makePort(view ? view : viewer); }

void GManipulator::eraseOverlay(const URectCoords& rect, UView* view) { overlay.refresh(view ? view : viewer, rect, true); }

// Polls the facade once per pass of a tracking loop; false, also when there is no facade, ends the
// drag as if the button had been let go.
bool GManipulator::trackingStep() {
  UControllerFacade* facade = UControllerFacade::get();
  return facade && facade->poll();
}

bool GManipulator::mouseButtonsDown() {
  UControllerFacade* facade = UControllerFacade::get();
  return facade && facade->getMouseButtons() != 0;
}

bool GManipulator::escapePressed() { return UController::instance && UController::instance->isEscapePressed(); }

UPointCoords GManipulator::mouseInViewer() const { return viewer ? viewer->getMousePosition() : UPointCoords{}; }

bool GManipulator::scrollIntoView(const URectCoords& rect) { return viewer && viewer->scrollRectVisible(rect); }

bool GManipulator::visibleRect(URectCoords& out) const { return viewer && viewer->getVisibleRect(out); }

// The message only borrows the action, so the caller still has to release it. The result is the
// viewer's answer, 0 without a viewer.
int32_t GManipulator::sendInterpret(CmObject* action) {
  if (!viewer) return 0;
  FMessage interpret("Interpret");
  interpret.setObject("Action", action, false);
  return viewer->handleMessage(interpret);
}

// --- GNullManipulator ----------------------------------------------------------------------------

GNullManipulator::GNullManipulator(bool handled) : GManipulator(nullptr, {}, handled ? uint32_t{kUsesManipulationHook} : 0u) {
  setPhase(handled ? 1 : 0);
  // As its own finish handler, the object has the inherited finish() call its own
  // finishManipulation().
  setFinishHandler(this);
}

GNullManipulator::GNullManipulator(const GNullManipulator& other) : GManipulator(other), ManipulatorFinishHandler() {
  // The base copy took over the handler pointer, which refers to the source object; without this
  // line the copy would call into the source, even after that was destroyed.
  setFinishHandler(this);
}

// --- GDirectManipulator --------------------------------------------------------------------------

GDirectManipulator::GDirectManipulator(GViewer* viewerIn, const UPointCoords& start, uint8_t optionBits, CmObject* object)
    : GManipulator(viewerIn, start), target(object), options(optionBits) {}

// Reports points to the hooks and to the viewer's manipulate() until the buttons are up. Each
// point passes through offset, adjustment, axis lock, scrolling and clamping in that order, so the
// clamps have the last word. Escape is not looked at: the result is false only without a viewer.
bool GDirectManipulator::track() {
  GViewer* viewer = getViewer();
  if (!viewer) return false;
  const UPointCoords start = getStartPoint();
  // Ctrl already down at the start selects the mode for the whole drag: the axis is chosen anew at
  // each step, whether or not Ctrl stays down.
  const bool constrained = (options & kAxisWithCtrl) && ctrlHeld();
  UPointCoords p = plus(start, offset);
  URectCoords v;
  visibleRect(v);
  if (options & kAdjustPoints) viewer->adjustPoint(p, this);
  notifyHooks(p, kStart, false);
  viewer->manipulate(*this, p);
  UPointCoords last = p;
  bool axisHeld = false, horizontalAxis = false, scrollAllowed = true;
  while (mouseButtonsDown()) {
    if (!trackingStep()) break;
    UPointCoords q = plus(mouseInViewer(), offset);
    if (options & kAdjustPoints) viewer->adjustPoint(q, this);
    if (options & kAxisWithCtrl) {
      const bool ctrl = ctrlHeld();
      // The axis with the larger distance from the start wins, a tie going to the vertical one.
      // From (100,100) to (130,110) the distances are 30 and 10, so the move is horizontal and the
      // point becomes (130,100).
      const auto choose = [&] { horizontalAxis = std::abs(q.y - start.y) < std::abs(q.x - start.x); };
      if (constrained) {
        choose();
        axisHeld = true;
      } else if (ctrl) {
        // Ctrl pressed during the drag fixes the axis at that moment and keeps it until Ctrl is
        // let go; pressing it again chooses afresh.
        if (!axisHeld) choose();
        axisHeld = true;
      } else {
        axisHeld = false;
      }
      if (axisHeld) {
        if (horizontalAxis)
          q.y = start.y;
        else
          q.x = start.x;
      }
    }
    // After a scroll that fails, no further one is tried until a changed point has been reported.
    // Otherwise a mouse resting outside would erase and redraw the text at each pass.
    if ((options & kAutoScroll) && !v.contains(q) && scrollAllowed) {
      stringFeedback(false, q);
      if (scrollIntoView(URectCoords{q.x, q.y, q.x + 1, q.y + 1}))
        visibleRect(v);
      else
        scrollAllowed = false;
      stringFeedback(true, q);
    }
    // std::clamp needs a lower bound not above the upper one; std::max guarantees that even if the
    // rectangle is inverted. The same guard is used in the other tracking loops.
    if (!(options & kNoHorizontalClamp)) q.x = std::clamp(q.x, v.left, std::max(v.left, v.right));
    if (!(options & kNoVerticalClamp)) q.y = std::clamp(q.y, v.top, std::max(v.top, v.bottom));
    // Compared after clamping, so mouse movement beyond the edge that gives the same clamped point
    // is not reported again.
    if (same(q, last)) continue;
    notifyHooks(q, kMove, false);
    viewer->manipulate(*this, q);
    last = q;
    scrollAllowed = true;
  }
  // The end repeats the last reported point and not a new mouse reading, so the drag ends exactly
  // where the last step showed it.
  notifyHooks(last, kEnd, false);
  viewer->manipulate(*this, last);
  return true;
}

// --- GSelectManipulator --------------------------------------------------------------------------

namespace {
constexpr uint16_t kSelectBandFlags = 0x8028;
}

GSelectManipulator::GSelectManipulator(GViewer* target, const UPointCoords& start, GSelection* shown)
    : GManipulator(target, start),
      band(new (std::nothrow) URubberBand(target, URectCoords{start.x, start.y, start.x, start.y}, start, kSelectBandFlags)) {
  setSelection(shown);
}

// A band belongs to one manipulator, so the copy builds its own from the source's current
// rectangle, with the same start point and flags.
GSelectManipulator::GSelectManipulator(const GSelectManipulator& other) : GManipulator(other) {
  URectCoords rect;
  other.getRect(rect);
  band = new (std::nothrow) URubberBand(other.getViewer(), rect, other.getStartPoint(), kSelectBandFlags);
}

GSelectManipulator::~GSelectManipulator() {
  if (band && band->isVisible()) band->hide();
  cmRelease(band);
}

void GSelectManipulator::getRect(URectCoords& out) const {
  if (band)
    band->getRect(out);
  else
    out = URectCoords{};
}

// Returns false when Escape ended the drag or the band could not be allocated. The end step
// reaches the hooks after a cancel too, so they can take down their feedback.
bool GSelectManipulator::track() {
  if (!band) return false;
  URectCoords v;
  visibleRect(v);
  band->show();
  notifyHooks(getStartPoint(), kStart, true);
  UPointCoords last = getStartPoint();
  bool cancelled = false;
  while (mouseButtonsDown() && trackingStep()) {
    if (escapePressed()) {
      cancelled = true;
      break;
    }
    const UPointCoords q = mouseInViewer();
    // The band is hidden while the contents may move and shown again afterwards. Scrolling is
    // tried at each pass, so a mouse held still outside the view keeps it scrolling.
    if (!v.contains(q)) {
      band->hide();
      if (scrollIntoView(URectCoords{q.x, q.y, q.x + 1, q.y + 1})) visibleRect(v);
      band->show();
    }
    band->track(q);
    notifyHooks(q, kMove, true);
    last = q;
  }
  band->hide();
  notifyHooks(last, kEnd, true);
  return !cancelled;
}

// Applies the band's rectangle to the selection. Ctrl is read here, after the drag, so its state
// at the end decides between toggling and adding.
bool GSelectManipulator::finish() {
  if (hasFinishHandler() && getFinishHandler()->finishManipulation(*this)) return true;
  GViewer* viewer = getViewer();
  GSelection* selection = getSelection();
  if (!viewer || !selection) return false;
  URectCoords r;
  getRect(r);
  // A drag to the left or upwards leaves the edges swapped; they are put in order before objects
  // are looked up.
  r.normalize();
  CmDLinkedList inside;
  if (!viewer->collectObjectsInRect(r, inside)) return false;
  CmObject* only = nullptr;
  int32_t found = 0;
  if (ctrlHeld()) {
    // Toggling can change many objects, so full redraws are held back until the loop is done. The
    // earlier state is restored, and the view is invalidated here only if no caller was already
    // holding.
    const bool wasHeld = viewer->holdFullRedraw(true);
    viewer->selectionWillChange(*selection);
    CmAutoDelete<CmIterator> it(inside.newIterator());
    while (it && !it->done()) {
      CmObject* object = it->next();
      only = object;
      ++found;
      if (selection->contains(object))
        selection->remove(object);
      else
        selection->add(object);
    }
    viewer->selectionChanged(*selection);
    viewer->holdFullRedraw(wasHeld);
    if (!wasHeld) viewer->invalidateAll();
  } else {
    // Without Ctrl the objects found are added; nothing is removed from the selection here.
    CmAutoDelete<CmIterator> it(inside.newIterator());
    while (it && !it->done()) {
      CmObject* object = it->next();
      only = object;
      ++found;
      selection->add(object);
    }
    viewer->selectionChanged(*selection);
  }
  // A rectangle holding exactly one object also counts as a click on it, even when Ctrl has just
  // taken it out of the selection.
  if (found == 1) viewer->objectClicked(only);
  return true;
}

// --- GSizeManipulator ----------------------------------------------------------------------------

GSizeManipulator::GSizeManipulator(GViewer* target, const UPointCoords& start, uint32_t flags, const URectCoords& objectRect,
                                   const URectCoords& viewerRect, CmObject* sized)
    : GManipulator(target, start), sizeFlags(flags), anchor(start), oldRect(objectRect), limitRect(viewerRect),
      commonLimitRect(viewerRect), object(sized) {
  if (isCrossHairEnabled()) addHook(new (std::nothrow) GCrossHairCursorManipHook);
}

// The base copy has already cloned the hooks, so no cross-hair hook is added here. Bands are not
// copied; track() builds them.
GSizeManipulator::GSizeManipulator(const GSizeManipulator& other)
    : GManipulator(other), sizeFlags(other.sizeFlags), offset(other.offset), anchor(other.anchor), oldRect(other.oldRect),
      newRect(other.newRect), limitRect(other.limitRect), commonLimitRect(other.commonLimitRect), object(other.object),
      additionalObjects(other.additionalObjects) {}

GSizeManipulator::~GSizeManipulator() { releaseBands(); }

void GSizeManipulator::releaseBands() {
  for (Band& b : bands) {
    if (b.band->isVisible()) b.band->hide();
    b.band->release();
  }
  bands.clear();
}

std::vector<URectCoords> GSizeManipulator::bandRects() const {
  std::vector<URectCoords> out;
  for (const Band& b : bands) {
    URectCoords r;
    b.band->getRect(r);
    out.push_back(r);
  }
  return out;
}

// Asks for the modifier at each call, so snapping can be switched during the drag, and finish()
// records the state it finds then.
bool GSizeManipulator::snapEnabled() const {
  if (sizeFlags & kNoSnapping) return false;
  return !editModifierHeld(kSizeSet, "Disable Snapping");
}

// How far the dragged edge has moved, the left edge going before the right if both flags are set.
// With the right edge going from 200 to 230 the result is 30; without a horizontal edge it is 0.
int32_t GSizeManipulator::horizontalDelta() const {
  if (sizeFlags & kLeft) return newRect.left - oldRect.left;
  if (sizeFlags & kRight) return newRect.right - oldRect.right;
  return 0;
}

int32_t GSizeManipulator::verticalDelta() const {
  if (sizeFlags & kTop) return newRect.top - oldRect.top;
  if (sizeFlags & kBottom) return newRect.bottom - oldRect.bottom;
  return 0;
}

// Drags the edges named by the flags, drawing one band per sized object, and leaves the result in
// newRect. Returns false without a viewer or when Escape cancelled, which needs kEscCancels.
bool GSizeManipulator::track() {
  GViewer* viewer = getViewer();
  if (!viewer) return false;
  const uint32_t horizontal = sizeFlags & (kLeft | kRight), verticalEdges = sizeFlags & (kTop | kBottom);
  const bool corner = horizontal && verticalEdges;
  uint16_t mode = 0;
  if (sizeFlags & kLeft)
    mode |= URubberBand::kLeftEdge;
  else if (sizeFlags & kRight)
    mode |= URubberBand::kRightEdge;
  if (sizeFlags & kTop)
    mode |= URubberBand::kTopEdge;
  else if (sizeFlags & kBottom)
    mode |= URubberBand::kBottomEdge;
  anchor = plus(anchor, offset);

  releaseBands();
  const auto addBand = [&](const URectCoords& rect, int32_t distance) {
    if (auto* band = new (std::nothrow) URubberBand(viewer, rect, anchor, mode)) bands.push_back({band, distance});
  };
  GSelection* selection = (sizeFlags & kSizeSelection) ? viewer->getSelection() : nullptr;
  if (selection) {
    // The object under the mouse gets its band first, with distance 0, because the first band
    // follows the mouse itself and supplies newRect. The loop below skips the object so that it
    // does not get a second band.
    if (object) addBand(oldRect, 0);
    CmAutoDelete<CmIterator> it(selection->newSelectionIterator());
    while (it && !it->done()) {
      CmObject* other = it->next();
      URectCoords rect;
      if (other == object || !viewer->getObjectRect(other, rect)) continue;
      // The distance between the dragged edges keeps the objects' offsets during the drag. With
      // right edges at 200 and 260 it is 60, so a drag to 220 puts the second band's edge at 280.
      const int32_t distance = (sizeFlags & kLeft) ? rect.left - oldRect.left : (sizeFlags & kRight) ? rect.right - oldRect.right : 0;
      addBand(rect, distance);
    }
  } else {
    addBand(oldRect, 0);
  }
  // followEdges() writes only the dragged edges, so the others must get their values here.
  if (!bands.empty()) bands.front().band->getRect(newRect);

  URectCoords v;
  visibleRect(v);
  const UPointCoords start = getStartPoint();
  // The hooks first: a cross-hair shown over a drawn band would repaint half of it, and hiding
  // the band (it inverts) would then leave the other half behind.
  notifyHooks(start, kStart, true);
  for (Band& b : bands) b.band->show();
  UPointCoords last = plus(start, offset);
  bool lastCommon = false, scrollAllowed = true, cancelled = false;
  UPointCoords q = last;
  const auto followEdges = [&](const UPointCoords& at) {
    if (sizeFlags & kLeft)
      newRect.left = at.x;
    else if (sizeFlags & kRight)
      newRect.right = at.x;
    if (sizeFlags & kTop)
      newRect.top = at.y;
    else if (sizeFlags & kBottom)
      newRect.bottom = at.y;
  };
  while (mouseButtonsDown() && trackingStep()) {
    q = plus(mouseInViewer(), offset);
    const bool common = editModifierHeld(kSizeSet, "Common Position");
    if ((sizeFlags & kEscCancels) && escapePressed()) {
      cancelled = true;
      break;
    }
    // With edges of one direction only, the other coordinate stays at the start point, so sideways
    // drift neither scrolls the view nor counts as movement.
    if (!corner) {
      if (horizontal) q.y = start.y;
      if (verticalEdges) q.x = start.x;
    }
    // Scrolling begins 10 units before the border is reached: with the visible right edge at 400,
    // a point at x 395 gives a square ending at 405 and asks for a scroll.
    const URectCoords square{q.x - 10, q.y - 10, q.x + 10, q.y + 10};
    const bool inside = square.left >= v.left && square.top >= v.top && square.right <= v.right && square.bottom <= v.bottom;
    if (scrollAllowed && !inside) {
      stringFeedback(false, q);
      for (Band& b : bands) b.band->hide();
      if (scrollIntoView(square))
        visibleRect(v);
      else
        scrollAllowed = false;
      for (Band& b : bands) b.band->show();
      stringFeedback(true, q);
    }
    // kEdgesAfterClamp decides which point newRect follows. If the mouse is at 317, snapping gives
    // 320 and the limit is 310, the right edge becomes 317 without the flag and 310 with it, while
    // the band is drawn at 310 either way.
    if (!(sizeFlags & kEdgesAfterClamp)) followEdges(q);
    if (snapEnabled()) {
      UPointCoords snapped = q;
      // The viewer adjusts a copy, because its y is taken over only when a top or bottom edge is
      // being dragged.
      viewer->adjustPoint(snapped, this);
      q.x = snapped.x;
      if (verticalEdges) q.y = snapped.y;
    }
    const URectCoords& limit = common ? commonLimitRect : limitRect;
    q.x = std::clamp(q.x, limit.left, std::max(limit.left, limit.right));
    if (sizeFlags & kEdgesAfterClamp) followEdges(q);
    // Switching "Common Position" moves the other bands even when the mouse rests, so it counts as
    // a change.
    if (same(q, last) && common == lastCommon) continue;
    // The bands come down before the hooks paint, for the reason given at the start step; tracking
    // them below brings them back.
    for (Band& b : bands) b.band->hide();
    notifyHooks(q, kMove, true);
    // With "Common Position" all bands go to the same point; otherwise each one after the first is
    // shifted by its distance. The first is never shifted.
    for (size_t i = 0; i < bands.size(); ++i) {
      UPointCoords to = q;
      if (i > 0 && !common) to.x += bands[i].distance;
      bands[i].band->track(to);  // shows it again
    }
    last = q;
    lastCommon = common;
    scrollAllowed = true;
  }
  for (Band& b : bands) b.band->hide();
  notifyHooks(q, kEnd, true);
  return !cancelled;
}

// Describes the new size in an "Edit"/"Size" action and leaves applying it to the viewer's
// handling of the message. An unchanged rectangle counts as finished and sends nothing. The
// modifiers are read again here, after the drag.
bool GSizeManipulator::finish() {
  if (hasFinishHandler() && getFinishHandler()->finishManipulation(*this)) return true;
  if (newRect.left == oldRect.left && newRect.top == oldRect.top && newRect.right == oldRect.right &&
      newRect.bottom == oldRect.bottom)
    return true;
  auto* action = new (std::nothrow) GAction("Edit", "Size");
  if (!action) return false;
  const bool common = editModifierHeld(kSizeSet, "Common Position");
  action->setObjectArgument("NewSize", new (std::nothrow) URect(newRect), true);
  action->setObjectArgument("OldSize", new (std::nothrow) URect(oldRect), true);
  if (sizeFlags & kAlternative) action->setIntArgument("Alternative", 1);
  if (!snapEnabled()) action->setIntArgument("No Snapping", 1);
  if (common) action->setIntArgument("Common Position", 1);
  if (object) action->setObjectArgument("Object", object, false);
  CmDLinkedList additional;
  for (CmObject* extra : additionalObjects) additional.add(extra);
  if (!additionalObjects.empty()) action->setObjectArgument("Additional Objects", &additional, false);
  if (sizeFlags & kSizeSelection) action->setIntArgument("SizeSelection", 1);
  const URectCoords& maxSize = common ? commonLimitRect : limitRect;
  if (!maxSize.isEmpty()) action->setObjectArgument("MaxSize", new (std::nothrow) URect(maxSize), true);
  sendInterpret(action);
  // The list lives on this stack frame, so it is taken out of the action before the function ends;
  // anyone still holding the action would otherwise keep a dangling pointer.
  action->removeArgument("Additional Objects");
  additional.removeAll();
  action->release();
  return true;
}

// --- GLineManipulator ----------------------------------------------------------------------------

GLineManipulator::GLineManipulator(GViewer* target, const UPointCoords& start)
    : GManipulator(target, start), currentPoint(start) {}

// Orders the two ends by x alone, so a line drawn leftwards still has its start on the left: from
// (80,10) to (30,40) the left point is (30,40). With equal x the start point counts as left.
UPointCoords GLineManipulator::leftPoint() const {
  return currentPoint.x < getStartPoint().x ? currentPoint : getStartPoint();
}

UPointCoords GLineManipulator::rightPoint() const {
  return currentPoint.x < getStartPoint().x ? getStartPoint() : currentPoint;
}

// Follows the mouse with a line band and leaves the end in currentPoint. A band that could not be
// allocated costs only the drawing; the tracking goes on without it.
bool GLineManipulator::track() {
  GViewer* viewer = getViewer();
  if (!viewer) return false;
  URectCoords v;
  visibleRect(v);
  notifyHooks(getStartPoint(), kStart, true);
  auto* band = new (std::nothrow)
      URubberBand(viewer, URectCoords{currentPoint.x, currentPoint.y, currentPoint.x + 2, currentPoint.y + 2}, UPointCoords{0, 0}, URubberBand::kLine);
  if (band) band->show();
  // The body runs before the button is checked, so the mouse is read at least once even if the
  // button is already up.
  do {
    UPointCoords p = plus(mouseInViewer(), offset);
    if (vertical()) p.x = getStartPoint().x;
    if (!v.contains(p)) {
      if (band) band->hide();
      if (scrollIntoView(URectCoords{p.x, p.y, p.x + 1, p.y + 1})) visibleRect(v);
      if (band) band->show();
    }
    p.x = std::clamp(p.x, v.left, std::max(v.left, v.right));
    p.y = std::clamp(p.y, v.top, std::max(v.top, v.bottom));
    // An empty limit rectangle means no limit. One with extent in a single direction pins the
    // other: {0,40,500,40} holds y at 40. It is applied after the visible area and so wins over
    // it.
    if (limitRect.width() > 0 || limitRect.height() > 0) {
      p.x = std::clamp(p.x, limitRect.left, std::max(limitRect.left, limitRect.right));
      p.y = std::clamp(p.y, limitRect.top, std::max(limitRect.top, limitRect.bottom));
    }
    currentPoint = p;
    if (band) band->track(p);
    notifyHooks(p, kMove, true);
  } while (mouseButtonsDown() && trackingStep());
  if (band) {
    band->hide();
    band->release();
  }
  notifyHooks(currentPoint, kEnd, true);
  return true;
}

// Sends the ends, ordered left to right, in a "LineManipulation" action; a line whose ends
// coincide is dropped without one.
bool GLineManipulator::finish() {
  if (hasFinishHandler() && getFinishHandler()->finishManipulation(*this)) return true;
  UPoint start(leftPoint()), end(rightPoint());
  if (same(start, end)) return true;
  auto* action = new (std::nothrow) GAction("Edit", "LineManipulation");
  if (!action) return false;
  action->setObjectArgument("Start", &start, false);
  action->setObjectArgument("End", &end, false);
  sendInterpret(action);
  // Both points are locals that the action only borrows, so they are removed before the action is
  // released and they go out of scope.
  action->removeArgument("End");
  action->removeArgument("Start");
  action->release();
  return true;
}

// --- Hooks ---------------------------------------------------------------------------------------

GStringFeedbackManipHook::GStringFeedbackManipHook(StringFeedbackSource* textSource, bool owns)
    : source(textSource), ownsSource(owns) {}

// The copy borrows the text source and never deletes it, which avoids a double delete; the owner
// must therefore outlive the copy's use of it.
GStringFeedbackManipHook::GStringFeedbackManipHook(const GStringFeedbackManipHook& other)
    : GManipulationHook(other), source(other.source), ownsSource(false), lastRect(other.lastRect) {}

GStringFeedbackManipHook::~GStringFeedbackManipHook() {
  if (ownsSource) delete source;
}

// Erases the previous text on a move or end step, then, unless it is the end, asks the source for
// a new text and draws it in a framed box near the point. An empty lastRect means that nothing is
// on screen.
void GStringFeedbackManipHook::manipulated(GManipulator& manipulator, const UPointCoords& point) {
  GViewer* viewer = manipulator.getViewer();
  if (!viewer) return;
  UView* window = viewer->getWindow();
  UView* drawView = window ? window : viewer;
  const int32_t phase = manipulator.getPhase();
  if ((phase == GManipulator::kMove || phase == GManipulator::kEnd) && !lastRect.isEmpty()) {
    manipulator.eraseOverlay(lastRect, drawView);
    lastRect = URectCoords{};
  }
  if (phase == GManipulator::kEnd) return;
  CmStr text;
  if (!source || !source->getFeedbackText(*viewer, point, text)) {
    lastRect = URectCoords{};
    return;
  }
  UPointCoords at = point;
  // Drawing goes to the window when there is one, so the point must be in window coordinates;
  // lastRect is kept in them as well, matching the view passed to eraseOverlay().
  if (window) viewer->localToWindow(at);
  at.x += 15;
  at.y += 2;
  CmRef<UDrawPort> port(manipulator.getOverlayPort(drawView));
  if (!port) return;
  UScheme* scheme = viewer->getScheme();
  UFont font = scheme ? scheme->getFont(5) : UFont();
  font.setColor(UColor::named(0));
  font.setMode(0);  // transparent background
  port->setFont(font);
  URectCoords extent;
  port->getTextExtent(text.text(), extent);
  const int32_t height = extent.height();
  // The box has 5 units of margin on each side and sits one text height below the shifted point.
  // With the point at (100,50) in the drawing view, at is (115,52); an extent of {0,0,40,12} then
  // gives {110,64,160,76}.
  lastRect = URectCoords{extent.left - 5 + at.x, extent.top + at.y + height, extent.right + 5 + at.x,
                         extent.bottom + at.y + height};
  port->setBrushColor(1);
  port->fillRect(lastRect);
  port->setPenColor(0);
  port->frameRect(lastRect);
  port->drawTextInRect(text.text(), lastRect, 0, 0);
}

// Shows, moves or hides the viewer's cross-hair according to the phase.
void GCrossHairCursorManipHook::manipulated(GManipulator& manipulator, const UPointCoords& point) {
  GViewer* viewer = manipulator.getViewer();
  if (!viewer) return;
  UPointCoords at = point;
  // Inside another viewer the cross-hair belongs to the outer one. The two share no coordinates
  // directly, so the point is converted by way of the window.
  if (GViewer* outer = viewer->findParentViewer()) {
    viewer->localToWindow(at);
    outer->windowToLocal(at);
    viewer = outer;
  }
  switch (manipulator.getPhase()) {
    case GManipulator::kStart:
      viewer->showCrossHair(at, &manipulator, false, false);
      break;
    case GManipulator::kMove: {
      UPointCoords shown;
      // The cross-hair may have gone since the start step; it is then shown again, as there is
      // nothing to update.
      if (viewer->getCrossHairPoint(shown))
        viewer->updateCrossHair(at, &manipulator, false);
      else
        viewer->showCrossHair(at, &manipulator, false, false);
      break;
    }
    // Any phase other than start or move hides it, the end step of a cancelled drag included.
    default:
      viewer->hideCrossHair(false);
      break;
  }
}
