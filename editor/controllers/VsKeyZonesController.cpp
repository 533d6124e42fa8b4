// VsKeyZonesController: the keyzone map's views, the navigation's way to them and to the program,
// and the operations the editor forwards to the map.
#include "editor/controllers/VsKeyZonesController.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "editor/VarnixEditor.h"
#include "editor/controllers/VsNavigation.h"
#include "editor/views/CPaintContext.h"
#include "editor/views/KeyboardView.h"
#include "editor/views/KeyzoneMapView.h"
#include "editor/views/ProgramNavigation.h"
#include "engine/model/ProgramNode.h"
#include "framework/runtime/FDefaultPool.h"
#include "framework/ui/views/tree/UViewElement.h"
#include "plugin/InstrumentEditorInterface.h"
#include "plugin/SamplerInstrument.h"

namespace {


// How much of 0..1 the x scroll covers at the zoom steps 0, 1 and 2 (all of it above).
double horizontalReach(int32_t step) {
  // The argument is the zoom divided by its step and rounded, so with a zoom step of 0.5 a zoom of
  // 0.5 is step 1 and the bar covers 0.6. A negative step also takes the default.
  switch (step) {
    case 0:
      return 0.16;
    case 1:
      return 0.6;
    case 2:
      return 0.8;
    default:
      return 1.0;
  }
}

}  // namespace

VsKeyZonesController::VsKeyZonesController(VarnixEditor* editor) : VsEditorController(editor) {
  navigation = new VsNavigation;
  if (CmObject* host = editorObject()) host->addDependent(this);
  navigation->setListener(this);
  // The y bar runs over 0.1..1.0 instead of 0..1: its middle, 0.5, gives 0.5 * 0.9 + 0.1 = 0.55.
  navigation->offsetY = 0.1;
  navigation->scaleY = 0.9;
  patternFill = editor ? editor->getPatternFill() : true;
}

// The navigation's listener is left as it was, so changes go on reaching the controller that set
// itself there. The view pointers start null, which lets the copy make a map of its own.
VsKeyZonesController::VsKeyZonesController(const VsKeyZonesController& other)
    : VsEditorController(other), navigation(other.navigation), patternFill(other.patternFill) {
  if (navigation) navigation->addRef();
  if (CmObject* host = editorObject()) host->addDependent(this);
}

// Takes this controller off the objects it listens to before it goes, since a later change would
// call update on a dead object.
VsKeyZonesController::~VsKeyZonesController() {
  if (keyzoneView) keyzoneView->removeDependent(this);
  if (overview) overview->removeDependent(this);
  setKeyboard(nullptr);
  if (CmObject* host = editorObject()) host->removeDependent(this);
  if (navigation) {
    // A copy shares the navigation, so the listener is cleared just when it is this controller;
    // otherwise the end of a copy would cut off the other one.
    if (navigation->getListener() == this) navigation->setListener(nullptr);
    navigation->release();
  }
}

ProgramNode* VsKeyZonesController::currentProgram() const {
  SamplerInstrument* plugin = getInstrument();
  return plugin ? plugin->getCurrentProgram() : nullptr;
}

void VsKeyZonesController::setKeyboard(KeyboardViewBase* view) {
  // Setting the same view again must not register a second time as its dependent.
  if (keyboard == view) return;
  if (keyboard) keyboard->removeDependent(this);
  keyboard = view;
  if (keyboard) keyboard->addDependent(this);
  alignOverview();
}

void VsKeyZonesController::alignOverview() {
  // Needs both views, so whichever comes second, through createView or setKeyboard, brings the
  // strip into line.
  if (!overview || !keyboard) return;
  if (auto* keys = dynamic_cast<KeyboardView*>(keyboard)) {
    overview->followKeys(keys->getGeometry());
    return;
  }
  // Another keyboard lays its keys out by the same arithmetic from its navigation.
  NavigationState state{};
  keyboard->getNavigationState(state);
  KeyGeometry layout;
  layout.apply(state.scrollX, state.zoomX);
  overview->followKeys(layout);
}

void VsKeyZonesController::applyProgramNavigation() {
  // Notifying sends the state through update to applyNavigation, which passes it to the views and
  // stores it in the program again.
  if (ProgramNode* program = currentProgram()) navigation->setState(programNavigation(program), true);
}

// ---- Forwarded operations ----------------------------------------------------------------------

void VsKeyZonesController::setLocked(bool on) {
  if (keyzoneView) keyzoneView->setLocked(on);
}

void VsKeyZonesController::setPatternFill(bool on) {
  // Kept here even without a map, because update writes this member to the settings when the map
  // is destroyed.
  patternFill = on;
  if (keyzoneView) keyzoneView->setBandFill(on);
}

void VsKeyZonesController::redraw() {
  if (keyzoneView) keyzoneView->markDirty(true);
}

void VsKeyZonesController::centerOn(ProgramNode* program, Zone* zone) {
  if (keyzoneView) keyzoneView->centerOn(program, zone);
}

void VsKeyZonesController::moveSelected(int32_t keyOffset, int32_t velocityOffset, bool moveRoot) {
  if (keyzoneView) keyzoneView->moveSelected(currentProgram(), keyOffset, velocityOffset, moveRoot);
}

void VsKeyZonesController::resizeSelected(int32_t lowKeyDelta, int32_t highKeyDelta, int32_t lowVelocityDelta,
                                          int32_t highVelocityDelta) {
  if (keyzoneView)
    keyzoneView->resizeSelected(currentProgram(), lowKeyDelta, highKeyDelta, lowVelocityDelta, highVelocityDelta);
}

bool VsKeyZonesController::wheel(const UPointCoords& where, float distance) {
  if (!keyzoneView) return false;
  CPaintContext context(keyzoneView);
  return keyzoneView->wheelTurned(context, where, distance);
}

// ---- The skin's lookups ------------------------------------------------------------------------

UValue* VsKeyZonesController::findValue(const char* name) {
  if (UValue* own = VsEditorController::findValue(name)) return own;
  FControllerInterface* controls = editorControls();
  return controls ? controls->findValue(name) : nullptr;
}

FControllerInterface* VsKeyZonesController::findController(const char* name) {
  if (name && std::strcmp(name, "navigation") == 0) return navigation;
  return nullptr;
}

UView* VsKeyZonesController::createView(CmObject* node, void* extra) {
  (void)extra;
  auto* element = dynamic_cast<UViewElement*>(node);
  const char* name = element ? element->getName() : nullptr;
  if (!name) return nullptr;
  if (std::strcmp(name, "keyzones") == 0) {
    // A second map is refused while one lives; update clears the pointer when the map is
    // destroyed, and the next window can have one.
    if (keyzoneView) return nullptr;
    keyzoneView = new KeyzoneMapView(element->getRect(), 0, getInstrument(), false);
    keyzoneView->setEditor(editor);
    keyzoneView->setNavigation(navigation);
    // The map is already in keyzoneView and has its navigation, so the program's stored position
    // reaches it through applyNavigation.
    if (currentProgram()) applyProgramNavigation();
    keyzoneView->addDependent(this);
    int32_t stored = 1;
    FDefaultPool* pool = FDefaultPool::instance();
    if (!pool || !pool->queryInt("keyzone", "PatternFill", stored)) stored = 1;
    patternFill = stored != 0;
    keyzoneView->setBandFill(patternFill);
    return keyzoneView;
  }
  if (std::strcmp(name, "macroKeyzones") == 0) {
    // The newest strip takes over; the one before is no longer listened to, so its later
    // destruction cannot clear the new pointer.
    if (overview) overview->removeDependent(this);
    overview = new KeyzoneOverviewView(element->getRect(), getInstrument(), editorObject());
    overview->addDependent(this);
    alignOverview();
    return overview;
  }
  return nullptr;
}

// ---- Changes -----------------------------------------------------------------------------------

void VsKeyZonesController::update(CmObject* sender, int32_t code) {
  if (sender == navigation) {
    applyNavigation();
    return;
  }
  if (keyzoneView && sender == keyzoneView && code == UView::kDestroyed) {
    if (FDefaultPool* pool = FDefaultPool::instance()) pool->setInt("keyzone", "PatternFill", patternFill ? 1 : 0);
    keyzoneView->removeDependent(this);
    keyzoneView = nullptr;
    return;
  }
  if (overview && sender == overview && code == UView::kDestroyed) {
    overview->removeDependent(this);
    overview = nullptr;
    return;
  }
  if (keyboard && sender == keyboard && code == UView::kDestroyed) {
    keyboard->removeDependent(this);
    keyboard = nullptr;
    return;
  }
  // The codes below belong to the editor object; the same number from another sender is ignored.
  if (sender != editorObject()) return;
  switch (code) {
    case InstrumentEditorInterface::kZoneSelectionChanged:
    case InstrumentEditorInterface::kCurrentZoneChanged:
      redraw();
      break;
    case InstrumentEditorInterface::kPartProgramChanged:
      redraw();
      applyProgramNavigation();
      break;
    default:
      break;
  }
}

void VsKeyZonesController::applyNavigation() {
  // The position is kept across a change of the reach: the bar's units mean another scroll then.
  const double scrollX = navigation->getState().scrollX;
  const auto step = static_cast<int32_t>(std::lround(navigation->getNormalizedByTag(VsNavigation::kZoomX) / navigation->zoomStepX));
  const double reach = horizontalReach(step);
  // Exact comparison works since both sides come from horizontalReach after the first run. With
  // scaleX set before the bar moves, a call back into this method would find them equal and skip
  // the block.
  if (reach != navigation->scaleX) {
    navigation->scaleX = reach;
    navigation->setVisibleX(1.0 - reach);
    // With no x offset, scroll 0.3 at reach 0.6 is a bar at 0.5; at reach 0.8 the bar moves to 0.3
    // / 0.8 = 0.375 and the scroll stays 0.3. Going down to reach 0.16, the bar stops at 1 and the
    // scroll becomes 0.16.
    navigation->setNormalizedByTag(VsNavigation::kScrollX, static_cast<float>(std::min(scrollX / reach, 1.0)));
  }
  const NavigationState state = navigation->getState();
  navigation->setVisibleY(state.zoomY);
  if (keyzoneView) keyzoneView->setNavigationState(state);
  if (keyboard) keyboard->setNavigationState(state);
  // Comes after the keyboard, because the strip reads its layout from the keyboard's new state.
  alignOverview();
  storeProgramNavigation(currentProgram(), state);
}
