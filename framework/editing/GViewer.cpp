/*
 * Gives a view of a model its selection, tool, cross hair and drag handling. A mouse press goes to
 * the viewer's tool or an enclosing viewer's, which yields a manipulator that is tracked and then
 * finished by its own handler, the target viewer or the tool. A drop of the viewer's own drag
 * becomes an Edit action and is sent through handleMessage, where a derived viewer can carry it
 * out. The viewer holds references to its model, selection, tool and cross hair, while the edit
 * unit that links it to the controller and sibling viewers is merely pointed to.
 */
#include "framework/editing/GViewer.h"

#include <new>
#include <utility>
#include <vector>

#include "framework/app/GAction.h"
#include "framework/core/FMessage.h"
#include "framework/editing/GEditController.h"
#include "framework/editing/GEditModifierPool.h"
#include "framework/editing/GSelection.h"
#include "framework/editing/GManipulator.h"
#include "framework/editing/GTool.h"
#include "framework/core/CmStr.h"
#include "framework/editing/GViewerDragFeedback.h"
#include "framework/editing/UCrossHairCursor.h"
#include "framework/editing/UClipboard.h"
#include "framework/editing/UConverter.h"
#include "framework/editing/UDragPack.h"
#include "framework/ui/graphics/UControllerFacade.h"
#include "framework/ui/graphics/UCursor.h"
#include "framework/ui/views/tree/UScrollView.h"
#include "framework/ui/views/values/UScrollValue.h"

namespace {

// A visible view under a point, with the point in its local coordinates.
struct ViewAtPoint {
  UView* view;
  UPointCoords local;
};

// Lists each view before the views inside it, with the point converted step by step. A hidden
// view, or one that misses the point, is skipped together with everything inside it.
void collectViewsAt(UView& view, const UPointCoords& local, std::vector<ViewAtPoint>& out) {
  for (UView* s : view.getSubviews()) {
    if (!s->isVisible() || !s->getFrame().contains(local)) continue;
    UPointCoords inner = local;
    s->parentToLocal(inner);
    out.push_back({s, inner});
    collectViewsAt(*s, inner, out);
  }
}

// Stops at each viewer it meets, because that viewer's setEditUnit continues with its own
// subviews. Descending further here would tell the inner ones twice.
void tellEditUnit(UView& view, GEditUnitController* unit) {
  for (UView* s : view.getSubviews()) {
    if (auto* viewer = dynamic_cast<GViewer*>(s))
      viewer->setEditUnit(unit);
    else
      tellEditUnit(*s, unit);
  }
}

GSelection* selectionIn(UDragPack& pack) {
  for (int32_t i = 0; i < pack.count(); ++i)
    if (auto* found = dynamic_cast<GSelection*>(pack.at(i, "GSelection"))) return found;
  return nullptr;
}

// Modifier bits of the keys that carry no character: Shift, Ctrl, Alt.
int32_t modifierOfKey(const UKeyCode& key) {
  // A key that carries a character is not a bare modifier key, even if modifiers are held with it.
  if (key.character != 0) return 0;
  switch (key.virtualKey) {
    case UKeyCode::kShiftKey: return UKeyCode::kShift;
    case UKeyCode::kCtrlKey: return UKeyCode::kCtrl;
    case UKeyCode::kAltKey: return UKeyCode::kAlt;
    default: return 0;
  }
}

int32_t liveModifiers() {
  UControllerFacade* facade = UControllerFacade::get();
  return facade ? facade->getModifierKeys() : 0;
}

}  // namespace

GViewer::GViewer(const URectCoords& frame, CmObject* shown) : UView(frame) { setModel(shown); }

// The copy shares the model, with a reference and a dependency of its own, and takes over the
// flags. Selection, tool, cross hair and edit unit are not taken over from the other viewer.
GViewer::GViewer(const GViewer& other) : UView(other), viewerFlags(other.viewerFlags) { setModel(other.model); }

GViewer::~GViewer() {
  // Others may hold the selection or the tool beyond this viewer, so their pointer back is cleared
  // before the release, but only if it still names this viewer and not one that took them over
  // since.
  if (selection) {
    selection->setNotify(false);
    if (selection->getViewer() == this) selection->setViewer(nullptr);
    selection->release();
  }
  if (tool) {
    if (tool->getViewer() == this) tool->setViewer(nullptr);
    tool->release();
  }
  cmRelease(crossHair);
  setModel(nullptr);
}

// Holds a reference to the model and is its dependent for as long as it is shown. Null just lets
// go of the old one, as the destructor does. Setting the same model again returns early, since
// releasing it first could end it.
void GViewer::setModel(CmObject* newModel) {
  if (newModel == model) return;
  if (model) {
    model->removeDependent(this);
    model->release();
  }
  model = newModel;
  if (model) {
    model->addRef();
    model->addDependent(this);
  }
}

void GViewer::setEditUnit(GEditUnitController* unit) {
  editUnit = unit;
  tellEditUnit(*this, unit);
}

GEditController* GViewer::getEditController() const { return editUnit ? editUnit->getController() : nullptr; }

// Takes over the caller's reference without adding one, unlike setTool, which adds its own.
void GViewer::setSelection(GSelection* newSelection) {
  if (selection) selection->release();
  selection = newSelection;
}

// The selection is created when first asked for, so code that must not create one reads the field
// directly, as update and setTool do.
GSelection* GViewer::getSelection() {
  if (!selection) selection = createSelection();
  return selection;
}

GSelection* GViewer::createSelection() { return new GSelectionList(this); }

void GViewer::update(CmObject* changedObject, int32_t code) {
  if (changedObject && changedObject == selection && code == 1 && isAttached()) invalidateAll();
}

GViewer* GViewer::findParentViewer() const {
  for (UView* p = getParent(); p; p = p->getParent())
    if (auto* viewer = dynamic_cast<GViewer*>(p)) return viewer;
  return nullptr;
}

// Passes the question to the viewer under the point with the smallest depth, with the point in
// that viewer's coordinates. On a tie the first found stays: depths 3, 2 and 2 pick the second.
// Without a viewer under the point the result is null, and mouseDown turns to the tool.
GManipulator* GViewer::manipulatorAt(GTool& current, const UPointCoords& where) {
  std::vector<ViewAtPoint> found;
  collectViewsAt(*this, where, found);
  GViewer* best = nullptr;
  UPointCoords bestPoint;
  int32_t bestDepth = 0;
  for (const ViewAtPoint& candidate : found) {
    auto* viewer = dynamic_cast<GViewer*>(candidate.view);
    if (!viewer) continue;
    const int32_t depth = viewer->getDepth();
    if (!best || depth < bestDepth) {
      best = viewer;
      bestPoint = candidate.local;
      bestDepth = depth;
    }
  }
  return best ? best->manipulatorAt(current, bestPoint) : nullptr;
}

void GViewer::makeVisible(CmObject* object, bool horizontally, bool vertically) {
  URectCoords rect;
  if (!getObjectRect(object, rect)) return;
  // Only the top left corner is considered. Once it shows nothing is scrolled, even if the rest of
  // the object is cut off.
  const UPointCoords corner{rect.left, rect.top};
  URectCoords visible;
  getVisibleRect(visible);
  if (visible.contains(corner)) return;
  UScrollView* scroller = getScrollView();
  if (!scroller) return;
  if (horizontally && (corner.x < visible.left || corner.x >= visible.right)) {
    // The corner is placed 20 inside the edge: a corner at 500 outside the view sets the scroll
    // value to 480.
    if (UScrollValue* value = scroller->getHorizontalScrollValue()) value->setValue(corner.x - 20);
    if (GEditController* controller = getEditController()) {
      FMessage suspend("SuspendAutoScroll");
      controller->handleMessage(suspend);
    }
  }
  if (vertically && (corner.y < visible.top || corner.y >= visible.bottom))
    if (UScrollValue* value = scroller->getVerticalScrollValue()) value->setValue(corner.y - 20);
}

// The viewer's own drags and empty packs are accepted at once. Otherwise one acceptable object is
// enough, taken from the pack itself or from the selection it carries.
bool GViewer::canAcceptDrop(const UPointCoords& where, UDragPack& pack) {
  if (pack.isSourceView(this)) return true;
  GSelection* dragged = selectionIn(pack);
  if (!dragged) {
    if (pack.count() == 0) return true;
    for (int32_t i = pack.count() - 1; i >= 0; --i) {
      CmObject* object = pack.getObject(i, "CmObject");
      if (!object) continue;
      const bool accepted = canAcceptObject(where, object);
      object->release();
      if (accepted) return true;
    }
    return false;
  }
  GViewer* owner = dragged->getViewer();
  if (!owner) return false;
  if (CmObject* single = owner->getSingleObject(*dragged)) {
    // The reference keeps the object through removeAll, which may end the selection it came from.
    // From then on the pack holds the object in place of the selection, so the next call takes the
    // branch for plain objects.
    single->addRef();
    pack.removeAll();
    pack.add(single);
    const bool accepted = canAcceptObject(where, single);
    single->release();
    return accepted;
  }
  if (dragged->getKind() == GSelection::kRegion) {
    URectCoords bounds;
    CmDLinkedList inside;
    if (!owner->getSelectionBounds(*dragged, bounds) || !owner->collectObjectsInRect(bounds, inside)) return false;
    CmAutoDelete<CmIterator> it(inside.newIterator());
    while (it && !it->done()) {
      CmObject* object = it->next();
      if (canAcceptObject(where, object)) return true;
    }
    return false;
  }
  UConverter* converter = UConverter::instance();
  CmAutoDelete<CmIterator> it(dragged->newSelectionIterator());
  while (it && !it->done()) {
    CmObject* element = it->next();
    // An element also counts if it can be converted to a model; the converted object itself is not
    // tested.
    if (canAcceptObject(where, element) || (converter && converter->canConvert(element, "GModel"))) return true;
  }
  return false;
}

// Replaces a foreign selection in the pack by the objects it stands for: its single object, the
// objects inside a region, or its elements, converted to models where possible. False means the
// pack was left as it was.
bool GViewer::fillPackFromSelection(UDragPack& pack) {
  if (pack.isSourceView(this)) return false;
  GSelection* dragged = selectionIn(pack);
  if (!dragged || !dragged->getViewer() || dragged->isEmpty()) return false;
  GViewer* owner = dragged->getViewer();
  dragged->addRef();  // emptying the pack must not end it
  std::vector<CmObject*> objects;  // one reference each
  if (CmObject* single = owner->getSingleObject(*dragged)) {
    single->addRef();
    objects.push_back(single);
  } else if (dragged->getKind() == GSelection::kRegion) {
    URectCoords bounds;
    CmDLinkedList inside;
    if (owner->getSelectionBounds(*dragged, bounds) && owner->collectObjectsInRect(bounds, inside)) {
      CmAutoDelete<CmIterator> it(inside.newIterator());
      while (it && !it->done()) {
        CmObject* object = it->next();
        object->addRef();
        objects.push_back(object);
      }
    }
  } else {
    UConverter* converter = UConverter::instance();
    CmAutoDelete<CmIterator> it(dragged->newSelectionIterator());
    while (it && !it->done()) {
      CmObject* element = it->next();
      CmObject* converted = nullptr;
      // Either way one reference is held: the converter's result brings its own, and an element
      // that stays as it is gets one added.
      if (!element->isKindOf("GModel") && converter) converted = converter->convert(element, "GModel");
      if (!converted) {
        converted = element;
        element->addRef();
      }
      objects.push_back(converted);
    }
  }
  // The objects are gathered completely before the pack is emptied, since finding them needs the
  // selection in it. Each reference held here is released after the pack has been given the
  // object.
  pack.removeAll();
  for (CmObject* object : objects) {
    pack.add(object);
    object->release();
  }
  dragged->release();
  return true;
}

// A viewer without a tool of its own uses that of the nearest enclosing viewer that has one.
GTool* GViewer::getTool() const {
  if (tool) return tool;
  GViewer* enclosing = findParentViewer();
  return enclosing ? enclosing->getTool() : nullptr;
}

// Changes the tool and replaces a selection whose kind the new tool cannot work with. The kinds
// are a bit mask: a selection of kind 2 has bit 4, so a tool with mask 3 has it replaced. A mask
// of 0, the flag kToolKeepsSelection or a null tool leaves the selection as it is.
void GViewer::setTool(GTool* newTool) {
  bool replaceSelection = false;
  if (selection && newTool && newTool->getSelectionKinds() != 0 && !(viewerFlags & kToolKeepsSelection) &&
      !(newTool->getSelectionKinds() & (1 << selection->getKind()))) {
    // Both announcements come before removeAll, while the selection still has its elements.
    selection->willBeReplaced();
    selectionWillChange(*selection);
    selection->removeAll();
    replaceSelection = true;
  }
  if (tool) {
    // The old tool is asked about the cross hair while it is still set, so its cross hair does not
    // outlast it.
    if (tool->usesCrossHair() && crossHair) hideCrossHair(false);
    if (tool->getViewer() == this) tool->setViewer(nullptr);
    tool->release();
  }
  tool = newTool;
  if (replaceSelection) {
    selection->release();
    selection = nullptr;
  }
  if (tool) {
    setWantsFocus(true);
    tool->addRef();
    tool->setViewer(this);
  }
  // Made last, so that the new tool is already in place while the selection is created.
  if (replaceSelection) selection = createSelection();
}

GViewerDragFeedback* GViewer::createDragFeedback(UDragPack& pack) {
  auto* made = new GViewerDragFeedback(this, pack);
  made->setShowsCrossHair(usesCrossHairCursor());
  return made;
}

// Answers just the question whether an Edit command is possible: -1 without an action and 0 for
// other messages or categories. An Interpret message also gets 0 here, so carrying out a command
// is up to a derived viewer.
int32_t GViewer::handleMessage(FMessage& message) {
  if (!message.isMessage("CanInterpret")) return 0;
  auto* action = dynamic_cast<GAction*>(message.getObject("Action"));
  if (!action) return -1;
  if (!(action->category() == "Edit")) return 0;
  return canInterpretEdit(*action);
}

int32_t GViewer::canInterpretEdit(const GAction& action) {
  const CmStr& name = action.name();
  if (name == "Select All") return 1;
  if (name == "Delete" || name == "Cut" || name == "Copy" || name == "Select None")
    return getSelection()->count() > 0 ? 1 : 0;
  if (name == "Paste") return UClipboard::instance().count() > 0 ? 1 : 0;
  return 0;
}

// Handles a whole press: finds or creates a manipulator, tracks it and finishes it. A manipulator
// from a viewer below the point comes before one made by the tool. False means there was no tool
// or manipulator, or the finishing step failed.
bool GViewer::mouseDown(const UPointCoords& where) {
  GTool* current = getTool();
  if (!current) return false;
  GManipulator* manipulator = manipulatorAt(*current, where);
  if (!manipulator) manipulator = current->createManipulator(*this, where);
  if (!manipulator) return false;
  GEditController* controller =
      (manipulator->getFlags() & GManipulator::kUsesManipulationHook) ? getEditController() : nullptr;
  // The controller is looked up once, so the hook is switched off on the same one it was switched
  // on for.
  if (controller) controller->manipulationHook(true);
  const bool completed = manipulator->track();
  if (controller) controller->manipulationHook(false);
  // Read before the manipulator is released, because the finished message below still needs it.
  GViewer* target = manipulator->getViewer() ? manipulator->getViewer() : this;
  bool result = true;
  if (completed) {
    // Exactly one of these finishes the manipulation: its own handler if it has one, otherwise the
    // target viewer, and the tool only if that viewer declines. An abandoned track skips them all
    // but still counts as handled.
    if (manipulator->hasFinishHandler())
      result = manipulator->finish();
    else
      result = target->acceptManipulator(*manipulator) || current->finishManipulation(*manipulator);
  }
  manipulator->release();
  FMessage finished("ManipulatorFinished");
  target->handleMessage(finished);
  return result;
}

bool GViewer::mouseUp(const UPointCoords&) { return false; }

bool GViewer::mouseMove(const UPointCoords& where) {
  if (GTool* current = getTool()) {
    current->mouseMoved(*this, where, true);
    // Passing false for quiet lets the sibling viewers' cross hairs follow.
    if (current->usesCrossHair()) updateCrossHair(where, nullptr, false);
  }
  return false;
}

bool GViewer::mouseEnter(const UPointCoords& where) {
  GTool* current = getTool();
  if (!current) return true;
  // Modifier keys may have changed while the pointer was elsewhere, so the live state is read on
  // entering; mouseLeave sets it back to 0.
  current->setModifiers(liveModifiers());
  UCursor* cursor = current->getCursor(where);
  // The facade is given the cursor along with its reference. Without a facade the reference has to
  // be released here.
  if (UControllerFacade* facade = UControllerFacade::get())
    facade->setCursor(cursor, this);
  else if (cursor)
    cursor->release();
  if (current->usesCrossHair() && isCrossHairEnabled())
    showCrossHair(where, nullptr, false, false);
  else if (crossHair)
    hideCrossHair(false);
  return true;
}

bool GViewer::mouseLeave(const UPointCoords& where) {
  if (GTool* current = getTool()) {
    current->setModifiers(0);
    current->mouseMoved(*this, where, false);
  }
  if (crossHair) hideCrossHair(false);
  return true;
}

bool GViewer::draw(const URectCoords& update) {
  const bool drawn = UView::draw(update);
  // Drawn after the view's contents, so the lines lie on top of them.
  drawCrossHairLines(update);
  return drawn;
}

void GViewer::drawCrossHairLines(const URectCoords& update) {
  if (crossHair) crossHair->drawLines(update);
}

// Only a viewer with no enclosing viewer shows a cross hair; an inner one answers 0. The point is
// in this viewer's coordinates. With localOnly the siblings are not told, which keeps a call for
// one viewer from spreading to the others.
int32_t GViewer::showCrossHair(const UPointCoords& point, CmObject* source, bool verticalOnly, bool localOnly) {
  if (findParentViewer()) return 0;
  if (!crossHair) {
    crossHair = new (std::nothrow) UCrossHairCursor(this, verticalOnly);
    if (!crossHair) return 0;
    crossHair->applyPreferences();
  }
  // Quiet, because the siblings are told by showCrossHairInSiblings further down.
  updateCrossHair(point, source, true);
  const int32_t shown = crossHair->show();
  if (localOnly || !editUnit) return localOnly ? shown : 0;
  UPointCoords inWindow = point;
  localToWindow(inWindow);
  editUnit->showCrossHairInSiblings(inWindow, source, this);
  return shown;
}

void GViewer::updateCrossHair(const UPointCoords& point, CmObject* source, bool quiet) {
  if (!crossHair) return;
  UPointCoords moved = point;
  // The adjusted point applies to this viewer alone. The siblings get the point as it came in,
  // converted to window coordinates, which they have in common.
  adjustPoint(moved, source);
  crossHair->moveTo(moved);
  if (quiet || !editUnit) return;
  UPointCoords inWindow = point;
  localToWindow(inWindow);
  editUnit->updateCrossHairInSiblings(inWindow, source, this);
}

void GViewer::hideCrossHair(bool quiet) {
  if (!crossHair) return;
  crossHair->hide();
  // The cross hair is given up and not just hidden, so the next show creates a new one and applies
  // the preferences again.
  cmRelease(crossHair);
  if (!quiet && editUnit) editUnit->hideCrossHairInSiblings(this);
}

bool GViewer::getCrossHairPoint(UPointCoords& out) const {
  if (!crossHair) return false;
  out = crossHair->getPosition();
  return true;
}

// Keeps the modifiers of the viewer's own tool in step with the keys; a tool of an enclosing
// viewer is not changed. True means the modifiers did change, so a repeated key press gives false.
bool GViewer::modifierKey(const UKeyCode& key, bool down) {
  const int32_t bit = modifierOfKey(key);
  if (!bit || !tool) return false;
  const int32_t before = tool->getModifiers();
  const int32_t after = down ? (before | bit) : (before & ~bit);
  if (after == before) return false;
  tool->setModifiers(after);
  const UPointCoords mouse = getMousePosition();
  URectCoords visible;
  // Repeats the last mouse position as a move, so the tool reacts to the key at once and not at
  // the next movement.
  if (getVisibleRect(visible) && visible.contains(mouse)) mouseMove(mouse);
  return true;
}

bool GViewer::keyDown(const UKeyCode& key) {
  // The result is not used: a modifier key goes on to the base class like any other key.
  modifierKey(key, true);
  return UView::keyDown(key);
}

bool GViewer::keyUp(const UKeyCode& key) {
  modifierKey(key, false);
  return UView::keyUp(key);
}

void GViewer::focusGained() {
  UView::focusGained();
  if (editUnit) {
    editUnit->activate();
    editUnit->bringToFront(this);
  }
}

bool GViewer::dragEnter(const UPointCoords& where, CmObject* data) {
  auto* pack = dynamic_cast<UDragPack*>(data);
  if (!pack) return false;
  int32_t action = 0;
  URectCoords rect;
  CmStr tip;
  // Any one of these reasons is enough for drag feedback, and the later ones are not tried once
  // one holds. Without a reason the answer depends on whether a drop would be taken.
  if (pack->isSourceView(this) || welcomesDrag(where, *pack, action) || getDragFeedbackText(where, *pack, tip) ||
      getObjectRect(pack, rect)) {
    // Stays switched on during the drag over this viewer; dragLeave switches it off.
    if (GEditController* controller = getEditController()) controller->manipulationHook(true);
    pack->setFeedback(createDragFeedback(*pack));
    return true;
  }
  return canAcceptDrop(where, *pack);
}

bool GViewer::dragLeave(const UPointCoords&, CmObject*) {
  if (GEditController* controller = getEditController()) controller->manipulationHook(false);
  return true;
}

bool GViewer::dragOver(const UPointCoords& where, CmObject* data) {
  auto* pack = dynamic_cast<UDragPack*>(data);
  return pack && canAcceptDrop(where, *pack);
}

// Handles only drags that began in this viewer and turns them into a "Move" or "Duplicate" action.
// The result is the kind of drop, or 0 if the action was not carried out.
int32_t GViewer::drop(const UPointCoords& where, CmObject* data) {
  auto* pack = dynamic_cast<UDragPack*>(data);
  if (!pack || !pack->isSourceView(this)) return 0;
  // Made just to learn the grab offset and whether there is a viewer, and deleted at once.
  GViewerDragFeedback* made = createDragFeedback(*pack);
  const bool hasViewer = made && made->getViewer();
  const UPointCoords grab = made ? made->getGrabOffset() : UPointCoords{};
  delete made;
  if (!hasViewer) return 0;

  // The key that constrains the direction is masked out, so it can be held along with a copy key.
  // What remains must equal a copy modifier exactly; other combinations make a move.
  const int32_t held = liveModifiers() & ~getConstraintDirectionModifier();
  const bool sharedCopy = held == getSharedCopyModifier();
  const bool copy = sharedCopy || held == getCopyModifier();
  auto* action = copy ? new GAction("Edit", "Duplicate") : new GAction("Edit", "Move");
  if (sharedCopy) action->setIntArgument("LightCopy", 1);
  int32_t result = copy ? UDragPack::kCopied : UDragPack::kMoved;

  UPointCoords origin = pack->getViewStartPoint();
  UPointCoords destination = where;
  // Both points are moved from the pointer to the edge of what was grabbed. With a start at x 100,
  // a grab offset of 10 and a drop at 180, the action goes from 90 to 170. The vertical offset is
  // applied only with kDropRelativeBothAxes, where the destination is also kept from going above
  // 0.
  origin.x -= grab.x;
  destination.x -= grab.x;
  if (viewerFlags & kDropRelativeBothAxes) {
    origin.y -= grab.y;
    destination.y -= grab.y;
    if (destination.y < 0) destination.y = 0;
  }
  // A constrained drag keeps the other coordinate. This follows the offsets, so origin and
  // destination agree exactly on that axis.
  if (pack->getFlags() & UDragPack::kHorizontal) destination.y = origin.y;
  if (pack->getFlags() & UDragPack::kVertical) destination.x = origin.x;

  action->setObjectArgument("Origin", new UPoint(origin), true);
  action->setObjectArgument("Destination", new UPoint(destination), true);
  // Owned by the action: a rectangle attached unowned and then removed would be lost.
  action->setObjectArgument("Pack Size", new URect(pack->getDragRectangle()), true);
  action->setObjectArgument("RefObject", pack->getReferenceObject(), false);
  FMessage interpret("Interpret");
  interpret.setObject("Action", action, false);
  // The action travels unowned in the message. An answer of 0 or less means nobody carried it out,
  // and the drop is reported as not taken.
  if (handleMessage(interpret) <= 0) result = 0;
  // The reference object is only borrowed, so it is taken off again before the action is released.
  for (const char* name : {"Origin", "Destination", "Pack Size", "RefObject"}) action->removeArgument(name);
  action->release();
  return result;
}

// An edit unit that is already set stays. Otherwise the viewer takes the unit of an enclosing
// viewer, or else joins that of the nearest edit frame. The search ends at that frame even if it
// has no unit. All this happens before the base class is told, so the unit is settled by then.
void GViewer::attached(UView* parent) {
  if (!editUnit) {
    if (GViewer* enclosing = findParentViewer()) {
      editUnit = enclosing->getEditUnit();
    } else {
      // A viewer placed straight into an edit frame joins the frame's unit, so its edits reach that
      // unit's controller without the builder wiring it up.
      for (UView* p = getParent(); p; p = p->getParent()) {
        if (!p->isKindOf("GEditFrame")) continue;
        if (GEditUnitController* unit = static_cast<GEditFrame*>(p)->getUnit()) unit->addView(this);
        break;
      }
    }
  }
  UView::attached(parent);
}

void GViewer::detached(UView* parent) {
  // The unit is told before the base class handles the removal.
  if (editUnit) editUnit->removeView(this);
  UView::detached(parent);
}
