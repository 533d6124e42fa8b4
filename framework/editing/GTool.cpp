/*
 * Turns presses in a viewer into manipulators and keeps the option, icon and cursor state of the
 * tools. The size, draw and line tools return a manipulator that follows the mouse afterwards. The
 * select tool often does the whole job inside createManipulator, drags and opening included, and
 * returns a GNullManipulator that just carries the result. Replacing the selection happens with
 * notification off, so the viewer gets one report for the batch. A changed option and a newly set
 * viewer both lead to a "ToolConfigure" message.
 */
#include "framework/editing/GTool.h"

#include <new>

#include "framework/app/GAction.h"
#include "framework/app/GCommandManager.h"
#include "framework/core/FMessage.h"
#include "framework/editing/GEditModifierPool.h"
#include "framework/editing/GManipulator.h"
#include "framework/editing/GSelection.h"
#include "framework/editing/GViewer.h"
#include "framework/editing/UCrossHairCursor.h"
#include "framework/editing/UDragPack.h"
#include "framework/ui/graphics/ISkinLookup.h"
#include "framework/ui/graphics/ITranslator.h"
#include "framework/ui/graphics/UCursor.h"
#include "framework/ui/views/tree/UView.h"
#include "framework/ui/windows/controller/UController.h"

namespace {

constexpr int32_t kSizeCursor = 7;

// Without a controller there is neither a double click nor a drag, so every press counts as a
// single click.
bool isDoubleClick() { return UController::instance && UController::instance->isDoubleClick(); }
bool isDragStart() { return UController::instance && UController::instance->waitForDrag(); }

// The copy and constraint decisions of a selection drag, from the "Drag & Drop" keys.
class DragDropDecider final : public UDragDecider {
 public:
  DragDropDecider(int32_t copy, int32_t sharedCopy, int32_t constraint)
      : copy(copy), sharedCopy(sharedCopy), constraint(constraint) {}
  // Copying needs exactly one of the two combinations: with copy 4 and shared copy 5, held 4 and 5
  // copy, but 6 does not.
  bool isCopy(int32_t modifiers) const override { return modifiers == copy || modifiers == sharedCopy; }
  // Every constraint bit must be held, extra ones do no harm, and a constraint of 0 never applies.
  // With constraint 6, held 2 is not enough and held 7 is.
  bool isConstrained(int32_t modifiers) const override {
    return constraint != 0 && (modifiers & constraint) == constraint;
  }

 private:
  int32_t copy, sharedCopy, constraint;
};

// Without notices in between: removes the rest and leaves the object the only one selected.
void selectOnly(GViewer& viewer, GSelection& selection, CmObject* object) {
  selection.setNotify(false);
  // The object is taken out first, so selectionWillChange sees just the objects about to be
  // deselected. With A, B and C selected and B pressed, the viewer is told while A and C are in
  // the selection, and B comes back as the only one.
  if (selection.contains(object)) selection.remove(object);
  viewer.selectionWillChange(selection);
  selection.removeAll();
  selection.add(object);
  selection.setNotify(true);
  viewer.selectionChanged(selection);
}

}  // namespace

// --- GTool ---------------------------------------------------------------------------------------

GTool::GTool(const GTool& other)
    : CmObject(other), toolFlags(other.toolFlags), currentOption(other.currentOption), cursorKind(other.cursorKind) {
  // Each copy gets option objects of its own, which its destructor releases; their icon and cursor
  // pointers are shared. An option that cannot be allocated is left out.
  for (const GToolOption* option : other.options)
    if (auto* copy = new (std::nothrow) GToolOption(*option)) options.push_back(copy);
}

GTool::~GTool() {
  for (GToolOption* option : options) option->release();
}

GManipulator* GTool::createManipulator(GViewer&, const UPointCoords&) { return nullptr; }

bool GTool::finishManipulation(GManipulator& manipulator) { return manipulator.finish(); }

void GTool::setViewer(GViewer* owner) {
  viewer = owner;
  // An option of -1 keeps the tool silent. The initial 0 is announced even when the tool has no
  // options.
  if (viewer && currentOption != -1) sendConfigure();
}

void GTool::sendConfigure() {
  if (!viewer) return;
  FMessage configure("ToolConfigure");
  configure.setInt("OptionTag", currentOption);
  configure.setObject("Tool", this, false);
  viewer->handleMessage(configure);
}

void GTool::mouseMoved(GViewer&, const UPointCoords&, bool) {}

UCursor* GTool::cursorOfKind(int32_t kind) const {
  switch (kind) {
    // The caller takes a reference, but the option does not own its cursor, so one is added here.
    case 0: {
      const int32_t index = getOptionIndex();
      UCursor* cursor = index >= 0 ? options[static_cast<size_t>(index)]->cursor : nullptr;
      if (cursor) cursor->addRef();
      return cursor;  // null is the arrow
    }
    case 1: return UCursor::get(6);
    case 2: return UCursor::get(7);
    case 3: return UCursor::create(8);
    case 4: return UCursor::create(7);
    case 5: return UCursor::get(11);
    default: return nullptr;
  }
}

UCursor* GTool::getCursor(const UPointCoords&) { return cursorOfKind(cursorKind); }

UBitmap* GTool::getIcon() {
  const int32_t index = getOptionIndex();
  return index >= 0 ? options[static_cast<size_t>(index)]->icon : nullptr;
}

UBitmap* GTool::skinIcon(const char* name) {
  ISkinLookup* skin = ISkinLookup::get();
  return skin ? skin->findBitmap(name) : nullptr;
}

// The tag is stored before the dependents and the viewer hear of it, so both read the new value.
// It is not checked against the options; with an unknown tag getOptionIndex gives -1 and the
// option's icon and cursor are null.
void GTool::setOption(int32_t tag) {
  currentOption = tag;
  changed(1);
  if (viewer) sendConfigure();
}

void GTool::addOption(const char* name, int32_t tag, UBitmap* icon, UCursor* cursor) {
  auto* option = new (std::nothrow) GToolOption(name, tag, icon, cursor);
  if (!option) return;
  options.push_back(option);
  // Set directly, without the change report and "ToolConfigure" that setOption sends.
  if (options.size() == 1) currentOption = tag;
}

// The first option with the current tag wins, so tags need to be distinct. With tags 3, 5 and 5,
// setOptionByIndex(2) makes 5 current and this returns 1.
int32_t GTool::getOptionIndex() const {
  for (size_t i = 0; i < options.size(); ++i)
    if (options[i]->tag == currentOption) return static_cast<int32_t>(i);
  return -1;
}

void GTool::setOptionByIndex(int32_t index) {
  if (const GToolOption* option = optionAt(index)) setOption(option->tag);
}

// Name and tag must match in the same option; a null name is compared as an empty one.
bool GTool::hasOption(const char* name, int32_t tag) const {
  for (const GToolOption* option : options)
    if (option->tag == tag && option->name.compare(name ? name : "") == 0) return true;
  return false;
}

const GToolOption* GTool::optionAt(int32_t index) const {
  return index >= 0 && index < countOptions() ? options[static_cast<size_t>(index)] : nullptr;
}

bool GTool::setCursorKind(int32_t kind) {
  if (kind == cursorKind) return false;
  cursorKind = kind;
  return true;
}

// --- GSelectTool ---------------------------------------------------------------------------------

GSelectTool::GSelectTool(GViewer* target, bool showsCrossHair) {
  // The flags are set before the viewer, because setViewer sends "ToolConfigure" with this tool at
  // once.
  setFlags(kSelectsObjects | (showsCrossHair ? kUsesCrossHair : 0));
  GTool::setViewer(target);
}

UBitmap* GSelectTool::getIcon() { return skinIcon("bmArrowIcon"); }

const char* GSelectTool::getTitle() const { return ITranslator::get().translate("Object Selection"); }

// Sorts the press by the object under it and the keys held. Empty space starts a rubber band,
// Shift alone toggles or starts a band, other key combinations go to clickWithModifier, and a
// plain press selects, drags or opens. Null means there is no selection or an allocation failed.
GManipulator* GSelectTool::createManipulator(GViewer& target, const UPointCoords& where) {
  GSelection* selection = target.getSelection();
  if (!selection) return nullptr;
  CmObject* object = target.objectAt(where);
  target.objectClicked(object);
  const int32_t held = liveEditModifiers();
  const bool shift = held & UControllerFacade::kShift, alt = held & UControllerFacade::kAlt,
             ctrl = held & UControllerFacade::kCtrl;
  if (!object) {
    // Shift or Ctrl keeps the present selection while the band is drawn; Alt alone clears it like
    // a plain press.
    if (!shift && !ctrl) {
      target.selectionWillChange(*selection);
      selection->removeAll();
    }
    return new (std::nothrow) GSelectManipulator(&target, where, selection);
  }
  if (shift && !alt && !ctrl) {
    if (isDragStart()) return new (std::nothrow) GSelectManipulator(&target, where, selection);
    toggle(*selection, object);
    // The second press of a double click may just have toggled the object off again, so it is
    // selected alone before the command runs.
    if (isDoubleClick()) {
      select(object, true);
      GCommandManager::instance().executeCommand("Edit", "Select Equal Vertical");
    }
    return new (std::nothrow) GNullManipulator(true);
  }
  // Ctrl alone toggles on a click. Ctrl with Alt, Alt alone, and Shift with another key select
  // just the object.
  if (ctrl && !shift) return clickWithModifier(target, *selection, object, where, !alt);
  if (shift || alt || ctrl) return clickWithModifier(target, *selection, object, where, false);

  // Remembered before select changes it. Pressing A while A and B are selected must leave both in
  // place until isDragStart answers: a drag then takes both, and a mere click reduces the
  // selection to A.
  const bool wasSelected = selection->contains(object);
  if (!wasSelected) select(object, true);
  if (!isDoubleClick()) {
    if (isDragStart())
      dragSelection(target, *selection, where);
    else if (wasSelected)
      select(object, true);
    return new (std::nothrow) GNullManipulator(true);
  }
  auto* action = new (std::nothrow) GAction("Edit", "Open");
  if (!action) return nullptr;
  // With several objects selected the action names none of them.
  if (selection->count() == 1) action->setObjectArgument("Object", object, false);
  FMessage interpret("Interpret");
  interpret.setObject("Action", action, false);
  // The window is asked first; a viewer without one handles the message itself.
  CmObject* window = target.getWindow();
  const int32_t answer = window ? window->handleMessage(interpret) : target.handleMessage(interpret);
  // Taken out before the reference is dropped, so an action that a handler kept no longer carries
  // the object.
  action->removeArgument("Object");
  action->release();
  return new (std::nothrow) GNullManipulator(answer > 0);
}

GManipulator* GSelectTool::clickWithModifier(GViewer& target, GSelection& selection, CmObject* object,
                                             const UPointCoords& where, bool toggleIt) {
  if (isDragStart()) {
    // An object that is already selected leaves the selection as it is, so the drag takes all of
    // it.
    select(object, false);
    // The press point, as a plain drag has it: the drop places the objects by their offset from it.
    dragSelection(target, selection, where);
  } else if (toggleIt) {
    toggle(selection, object);
  } else {
    select(object, true);
  }
  return new (std::nothrow) GNullManipulator(true);
}

void GSelectTool::select(CmObject* object, bool exclusive) {
  GViewer* target = getViewer();
  GSelection* selection = target ? target->getSelection() : nullptr;
  if (!selection || !object) return;
  // With A and B selected, select(A, false) stops here, while select(A, true) goes on and leaves A
  // alone. A sole selected object is never reselected, which spares the viewer a needless report.
  if (selection->contains(object) && (!exclusive || selection->count() <= 1)) return;
  selectOnly(*target, *selection, object);
}

void GSelectTool::toggle(GSelection& selection, CmObject* object) {
  GViewer* target = getViewer();
  if (!target) return;
  if (selection.contains(object)) {
    // The removal's own deferred report is suppressed, and setNotify(true) sends one at once when
    // the object is out. The add below reports by itself.
    selection.setNotify(false);
    target->selectionWillChange(selection);
    selection.remove(object);
    selection.setNotify(true);
  } else {
    selection.add(object);
  }
  target->selectionChanged(selection);
}

// One shared bit is enough here, whereas the decider's isConstrained wants them all: with
// constraint 6 and 2 held this gives 0xF.
int32_t GSelectTool::dragOptions(int32_t held) {
  const GEditModifiers* set = GEditModifierPool::instance().find("Drag & Drop");
  const bool constrained = set && held != 0 && (held & set->getModifier("Constraint Direction")) != 0;
  return constrained ? 0xF : 0xB;
}

void GSelectTool::dragSelection(GViewer& target, GSelection& selection, const UPointCoords& where) {
  const GEditModifiers* set = GEditModifierPool::instance().find("Drag & Drop");
  auto* pack = new (std::nothrow) UDragPack(&selection, &target, dragOptions(liveEditModifiers()));
  if (!pack) return;
  if (set)
    pack->setDecider(new (std::nothrow) DragDropDecider(set->getModifier("Copy"), set->getModifier("Shared Copy"),
                                                         set->getModifier("Constraint Direction")));
  URectCoords bounds;
  if (target.getSelectionBounds(selection, bounds)) pack->setDragRectangle(bounds);
  // The point lives on this stack frame, so the pack has to let go of it before the method
  // returns, even if something else still holds the pack.
  UPoint reference(where);
  pack->setReferenceObject(&reference);
  pack->doDragDrop();
  pack->setReferenceObject(nullptr);
  pack->release();
}

void GSelectTool::mouseMoved(GViewer& target, const UPointCoords&, bool inside) {
  // Acts only when the pointer leaves the viewer with a special cursor kind set; kind 0 makes the
  // current option's cursor apply again.
  if (inside || getCursorKind() == 0) return;
  setCursorKind(0);
  if (UControllerFacade* facade = UControllerFacade::get()) facade->setCursor(nullptr, &target);
}

// --- GSizeTool -----------------------------------------------------------------------------------

GSizeTool::GSizeTool(GViewer* target, int32_t edgeMask) : edges(edgeMask) {
  setFlags(kSelectsObjects);
  GTool::setViewer(target);
}

UBitmap* GSizeTool::getIcon() { return skinIcon("bmTrimIcon"); }

const char* GSizeTool::getTitle() const { return ITranslator::get().translate("Size Objects"); }

GManipulator* GSizeTool::createManipulator(GViewer& target, const UPointCoords& where) {
  GSelection* selection = target.getSelection();
  CmObject* object = selection ? target.objectAt(where) : nullptr;
  if (!object) return nullptr;
  // Pressing an object that is already selected keeps the others selected too.
  if (!selection->contains(object)) selectOnly(target, *selection, object);
  URectCoords objectRect;
  target.getObjectRect(object, objectRect);
  const URectCoords viewerRect{0, 0, target.getWidth(), target.getHeight()};
  // The whole mask is passed on, so the option bits above the four edges reach the manipulator;
  // getCursor masks them off.
  return new (std::nothrow) GSizeManipulator(&target, where, static_cast<uint32_t>(edges), objectRect, viewerRect, object);
}

// Where both edges of an axis are allowed, the half holding the point picks one; the answer is 7
// only if a single edge remains. With mask 5 and a rectangle from 0 to 100, x 30 picks left and x
// 50 picks right, both giving 7. Mask 15 keeps an edge on each axis and gives 0.
int32_t GSizeTool::cursorForEdges(int32_t mask, const URectCoords& rect, const UPointCoords& where) {
  if (mask == 1 || mask == 2 || mask == 4 || mask == 8) return kSizeCursor;
  int32_t chosen = 0;
  if ((mask & 1) && (mask & 4))
    chosen |= where.x < (rect.left + rect.right) / 2 ? 1 : 4;
  else
    chosen |= mask & (1 | 4);
  if ((mask & 2) && (mask & 8))
    chosen |= where.y < (rect.top + rect.bottom) / 2 ? 2 : 8;
  else
    chosen |= mask & (2 | 8);
  return chosen == 1 || chosen == 2 || chosen == 4 || chosen == 8 ? kSizeCursor : 0;
}

UCursor* GSizeTool::getCursor(const UPointCoords& where) {
  GViewer* target = getViewer();
  CmObject* object = target ? target->objectAt(where) : nullptr;
  URectCoords rect;
  if (!object || !target->getObjectRect(object, rect)) return nullptr;
  const int32_t number = cursorForEdges(edges & 0xF, rect, where);
  return number != 0 ? UCursor::get(number) : nullptr;
}

// --- GDrawTool, GLineTool ------------------------------------------------------------------------

GDrawTool::GDrawTool(GViewer* target) {
  setFlags(kUsesCrossHair);
  GTool::setViewer(target);
}

UBitmap* GDrawTool::getIcon() { return skinIcon("bmDrawIcon"); }
const char* GDrawTool::getTitle() const { return ITranslator::get().translate("Draw"); }
UCursor* GDrawTool::getCursor(const UPointCoords&) { return UCursor::get(11); }

GManipulator* GDrawTool::createManipulator(GViewer& target, const UPointCoords& where) {
  auto* manipulator = new (std::nothrow) GDirectManipulator(&target, where, 0, nullptr);
  // Asked at each press, and independent of the tool's own kUsesCrossHair flag.
  if (manipulator && isCrossHairEnabled()) manipulator->addHook(new (std::nothrow) GCrossHairCursorManipHook);
  return manipulator;
}

GLineTool::GLineTool(GViewer* target) { GTool::setViewer(target); }

UBitmap* GLineTool::getIcon() { return skinIcon("bmLineIcon"); }
const char* GLineTool::getTitle() const { return ITranslator::get().translate("Line"); }
UCursor* GLineTool::getCursor(const UPointCoords&) { return UCursor::get(1); }

// The manipulator tracks the line and produces the result; the tool keeps no state for it.
GManipulator* GLineTool::createManipulator(GViewer& target, const UPointCoords& where) {
  return new (std::nothrow) GLineManipulator(&target, where);
}
