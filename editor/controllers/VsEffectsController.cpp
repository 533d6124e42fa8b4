// VsEffectsController: the rack's values, binding, the parameter view and what a changed value
// does to the rack, the zones and the instrument's effect flags.
#include "editor/controllers/VsEffectsController.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "editor/VarnixEditor.h"
#include "editor/commands/EditorCommandTexts.h"
#include "editor/controllers/VsEffectMenuCatalogue.h"
#include "editor/controllers/VsEffectParamController.h"
#include "engine/effects/EffectRack.h"
#include "engine/effects/EffectSlot.h"
#include "engine/effects/VsEffectPreset.h"
#include "engine/model/ProgramNode.h"
#include "engine/model/Zone.h"
#include "framework/app/UMenu.h"
#include "framework/core/FMessage.h"
#include "framework/core/FMessenger.h"
#include "framework/runtime/FDefaultPool.h"
#include "framework/ui/views/tree/ITemplateFactory.h"
#include "framework/ui/views/tree/UView.h"
#include "framework/ui/views/tree/UViewElement.h"
#include "framework/ui/views/values/UMenuValue.h"
#include "framework/ui/views/values/UValueProxy.h"
#include "plugin/InstrumentEditorInterface.h"
#include "plugin/SamplerInstrument.h"

namespace {

// The zone parameter that routes a zone; 0 sends it into the program effects.
constexpr int32_t kZoneOutputParameter = 5;
// The output menus: the send rack's outputs only, the program rack's the same.
constexpr int32_t kSendOutputMenuKind = 3;
constexpr int32_t kProgramOutputMenuKind = 2;

// Slots count from 0 in the code and from 1 in the names: "fxMenu%d" with slot 0 gives "fxMenu1".
// The pattern must hold exactly one integer conversion.
std::string slotName(const char* pattern, int32_t slot) {
  char name[32];
  std::snprintf(name, sizeof name, pattern, static_cast<int>(slot + 1));
  return name;
}

// A menu value that takes its menu's new items whenever the menu says it changed (code 1).
class FollowingMenuValue : public UMenuValue {
 public:
  explicit FollowingMenuValue(UMenu* followed) : UMenuValue(followed, true), menu(followed) {
    if (menu) menu->addDependent(this);
  }
  // The copy registers with the menu itself; otherwise it would keep showing the old items after a
  // refill.
  FollowingMenuValue(const FollowingMenuValue& other) : UMenuValue(other), menu(other.menu) {
    if (menu) menu->addDependent(this);
  }
  ~FollowingMenuValue() override {
    // Runs before the base destructor gives up the menu, so the menu is still there to remove the
    // dependent from.
    if (menu) menu->removeDependent(this);
  }
  CmObject* clone() const override { return new FollowingMenuValue(*this); }

  void update(CmObject* changedObject, int32_t code) override {
    if (changedObject != menu || code != 1) return;
    // The range depends on the number of items, so it is renewed before the views are told to
    // redraw.
    updateRange();
    changed(1);
  }

 private:
  UMenu* menu;  // the menu value holds the reference
};

}  // namespace

VsEffectsController::VsEffectsController(VarnixEditor* editor, int32_t rackKind)
    : VsEditorController(editor), kind(rackKind), catalogue(VsEffectMenuCatalogue::acquire()) {
  if (CmObject* host = editorObject()) host->addDependent(this);
  // The slot values come first because rebind, at the end, finds them by tag and fills them. They
  // take their menu from the catalogue, which the initialiser list has already acquired.
  for (int32_t s = 0; s < kSlots; ++s) addSlotValues(s);
  if (kind == kSendEffects || kind == kProgramEffects) {
    outputMenu = new UMenu;
    if (editor) editor->fillOutputMenu(outputMenu, kind == kSendEffects ? kSendOutputMenuKind : kProgramOutputMenuKind, 0, nullptr);
    // A send rack has an output per slot and the program rack one for the whole rack; insert
    // effects get neither menu nor output values. resetValues, refreshSlot and testCondition
    // follow the same split.
    const int32_t outputs = kind == kSendEffects ? kSlots : 1;
    for (int32_t s = 0; s < outputs; ++s)
      addValue(new UMenuValue(outputMenu, true), this, kOutput + s, slotName("fxOutput%d", s).c_str());
  }
  if (kind == kProgramEffects)
    for (int32_t s = 0; s < kSlots; ++s) addIntDefValue(0, 100, 0, this, kSendLevel + s, slotName("sendLevel%d", s).c_str());
  rebind();
}

// The base class clones the values; the rack, the parameter view, the output menu and the
// parameter controllers are shared. The copy takes its own references on the menu and the
// controllers, and registers on its own with the editor and the view, matching what the destructor
// undoes.
VsEffectsController::VsEffectsController(const VsEffectsController& other)
    : VsEditorController(other),
      kind(other.kind),
      rack(other.rack),
      paramView(other.paramView),
      shownEffect(other.shownEffect),
      shownSlot(other.shownSlot),
      outputMenu(other.outputMenu),
      catalogue(VsEffectMenuCatalogue::acquire()) {
  if (CmObject* host = editorObject()) host->addDependent(this);
  for (int32_t s = 0; s < kSlots; ++s) {
    paramControllers[s] = other.paramControllers[s];
    if (paramControllers[s]) paramControllers[s]->addRef();
  }
  if (outputMenu) outputMenu->addRef();
  if (paramView) paramView->addDependent(this);
}

VsEffectsController::~VsEffectsController() {
  if (CmObject* host = editorObject()) host->removeDependent(this);
  if (paramView) {
    // The subviews were built on the parameter controllers, so they leave before those are
    // released.
    paramView->removeAllSubviews();
    paramView->removeDependent(this);
  }
  releaseParamControllers();
  // A "presetChanged" posted by a parameter controller may still be waiting for this object and
  // must not arrive after it is gone.
  if (FMessenger::instance) FMessenger::instance->cancel(static_cast<CmObject*>(this), static_cast<FMessage*>(nullptr));
  if (outputMenu) outputMenu->release();
  catalogue->release();
}

void VsEffectsController::addSlotValues(int32_t s) {
  addBoolValue(this, kSelect + s, slotName("fxSelect%d", s).c_str());
  addBoolValue(this, kActive + s, slotName("fxActive%d", s).c_str());
  addStringValue(this, kName + s, slotName("fxName%d", s).c_str());
  if (UValue* menu = addValue(new FollowingMenuValue(catalogue->getEffectMenu()), this, kMenu + s,
                              slotName("fxMenu%d", s).c_str()))
    menu->setValue(VsEffectMenuCatalogue::kNoEffect);
  // The aliases start without a target. Skin controls can bind to these names once and for all,
  // while refreshSlot exchanges what stands behind them whenever the slot's effect changes.
  addAliasValue(this, kPreset + s, slotName("fxPreset%d", s).c_str());
  for (int32_t p = 0; p < kParamsPerSlot; ++p) {
    char name[32];
    std::snprintf(name, sizeof name, "fxSlot%dParam%d", static_cast<int>(s + 1), static_cast<int>(p + 1));
    addAliasValue(this, kSlotParam + s * kParamsPerSlot + p, name);
  }
}

VsEffectParamController* VsEffectsController::getParamController(int32_t slot) const {
  return slot >= 0 && slot < kSlots ? paramControllers[slot] : nullptr;
}

// Any index outside the rack, and any index without a rack, gives null. showSlot relies on this
// when it is called with -1.
EffectSlot* VsEffectsController::slotAt(int32_t index) const {
  return rack && index >= 0 && index < rack->slotCount() ? rack->slot(index) : nullptr;
}

ProgramNode* VsEffectsController::topProgram() const {
  SamplerInstrument* plugin = getInstrument();
  ProgramNode* program = plugin ? plugin->getCurrentProgram() : nullptr;
  return program ? program->getTopProgram() : nullptr;
}

void VsEffectsController::releaseParamControllers() {
  // The loop variable is a reference to the array element, so setting it to null clears the array.
  // Each controller forgets this object first, since someone else's reference may keep it alive
  // after the release.
  for (VsEffectParamController*& controller : paramControllers) {
    if (!controller) continue;
    controller->forgetEffectsController(this);
    controller->release();
    controller = nullptr;
  }
}

// ---- Binding ---------------------------------------------------------------------------------

void VsEffectsController::rebind() {
  EffectRack* next = nullptr;
  if (kind == kSendEffects) {
    // The send effects belong to the instrument, so they need no program; the other two kinds come
    // from the topmost program and are left without a rack when there is none.
    if (SamplerInstrument* plugin = getInstrument()) next = plugin->getMasterRack();
  } else if (ProgramNode* top = topProgram()) {
    next = kind == kInsertEffects ? top->getSendRack(true) : top->getEffectRack(true, true);
  }
  // The old rack may have gone with its program: nothing reads it again.
  rack = nullptr;
  // With the rack already null this empties the parameter view without looking at the old slots,
  // and does so before refreshSlot drops the controllers the view was built on.
  showSlot(-1);
  rack = next;
  for (int32_t i = 0; i < kSlots; ++i) refreshSlot(i);
  int32_t first = 0;
  while (first < kSlots && !isOccupied(first)) ++first;
  // The first occupied slot is shown: with slots 0 and 1 empty and an effect in slot 2, that is
  // slot 2. An empty rack shows nothing.
  showSlot(first < kSlots ? first : -1);
  if (kind == kProgramEffects)
    for (int32_t s = 0; s < kSlots; ++s)
      setIntByTag(kSendLevel + s, rack ? static_cast<int32_t>(std::lround(rack->sendLevelAt(s) * 100.0f)) : 0);
}

// Reads the rack it is handed rather than the bound one. A position that rack lacks, or that is
// empty, gets a disabled switch set to off.
void VsEffectsController::refreshActiveSwitches(const EffectRack* shown) {
  for (int32_t s = 0; s < kSlots; ++s) {
    UValue* active = findValueByTag(kActive + s);
    if (!active) continue;
    const EffectSlot* slot = shown && s < shown->slotCount() ? shown->slot(s) : nullptr;
    active->setEnabled(slot != nullptr);
    active->setValue(slot && slot->isActive() ? 1 : 0);
  }
}

void VsEffectsController::refreshSlot(int32_t i) {
  // Tests the position, not the effect in it: an empty slot of the rack keeps its switches and
  // name enabled, and one past the rack's end has them disabled.
  const bool exists = rack && i < rack->slotCount();
  for (int32_t tag : {kSelect, kActive, kName}) enableByTag(tag + i, exists);
  // The aliases let go of the parameter values before their controller goes.
  auto alias = [this](int32_t tag) { return dynamic_cast<UAliasValue*>(findValueByTag(tag)); };
  for (int32_t p = 0; p < kParamsPerSlot; ++p)
    if (UAliasValue* parameter = alias(kSlotParam + i * kParamsPerSlot + p)) parameter->setTarget(nullptr);
  if (paramControllers[i]) {
    paramControllers[i]->forgetEffectsController(this);
    paramControllers[i]->release();
    paramControllers[i] = nullptr;
  }
  UAliasValue* preset = alias(kPreset + i);
  if (EffectSlot* slot = slotAt(i)) {
    setIntByTag(kActive + i, slot->isActive() ? 1 : 0);
    setStringByTag(kName + i, slot->typeName());
    auto* presets = new FollowingMenuValue(catalogue->presetMenu(slot->typeName()));
    // The new value reports to this controller under the alias's tag, so a preset picked through
    // the alias arrives in valueChanged as kPreset + i and goes on to loadPreset.
    presets->setObject(this, kPreset + i, false);
    if (preset) preset->setTarget(presets);
    // Drops the reference from its creation, after the alias has been given the value as its
    // target.
    presets->release();
    paramControllers[i] = new VsEffectParamController(slot, this, false);
  } else {
    setIntByTag(kActive + i, 0);
    setStringByTag(kName + i, editor_texts::tr("No Effect"));
    if (preset) preset->setTarget(nullptr);
    setIntByTag(kMenu + i, VsEffectMenuCatalogue::kNoEffect);
  }
  if (kind == kSendEffects || (kind == kProgramEffects && i == 0))
    setIntByTag(kOutput + i, rack ? rack->outputBusAt(i) : kNoOutput);
  VsEffectParamController* parameters = paramControllers[i];
  for (int32_t p = 0; p < kParamsPerSlot; ++p) {
    // Parameter p has tag 100 + p in its controller. An effect with fewer parameters finds no
    // value there, so the remaining aliases are left without a target and their controls show
    // nothing of the previous effect.
    UValue* target = parameters ? parameters->findValueByTag(VsEffectParamController::kFirstParamTag + p) : nullptr;
    if (UAliasValue* parameter = alias(kSlotParam + i * kParamsPerSlot + p)) parameter->setTarget(target);
  }
}

void VsEffectsController::showSlot(int32_t index) {
  EffectSlot* effect = slotAt(index);
  // The view is rebuilt only when the effect itself differs. The test compares pointers, so a
  // caller about to replace the shown effect must first call showSlot(-1), as chooseEffect and
  // rebind do.
  if (paramView && effect != shownEffect) {
    paramView->removeAllSubviews();
    ITemplateFactory* factory = ITemplateFactory::get();
    // A non-null effect proves that index lies within the rack, so the array is not read with -1.
    if (effect && factory && paramControllers[index])
      if (UView* view = factory->createTemplateView("effectParameterView", paramControllers[index], nullptr))
        paramView->addSubview(view);
  }
  shownEffect = effect;
  // An empty slot counts as nothing shown, so shownSlot is either -1 or a slot with an effect.
  shownSlot = effect ? index : -1;
  int32_t selected = shownSlot;
  // With nothing shown the first effect of the rack keeps the selection.
  for (int32_t s = 0; selected < 0 && s < kSlots; ++s)
    if (isOccupied(s)) selected = s;
  // The select switches work as a group: one is set and the others cleared. With no effect in the
  // rack all of them are cleared.
  for (int32_t s = 0; s < kSlots; ++s) setIntByTag(kSelect + s, s == selected ? 1 : 0);
}

void VsEffectsController::resetValues() {
  for (int32_t s = 0; s < kSlots; ++s)
    if (UValue* menu = findValueByTag(kMenu + s)) menu->setValueEx(VsEffectMenuCatalogue::kNoEffect, true);
  if (kind == kProgramEffects)
    for (int32_t s = 0; s < kSlots; ++s)
      if (UValue* level = findValueByTag(kSendLevel + s)) level->setValueEx(0, true);
  // Insert effects have no output values, hence 0.
  const int32_t outputs = kind == kSendEffects ? kSlots : (kind == kProgramEffects ? 1 : 0);
  for (int32_t s = 0; s < outputs; ++s)
    if (UValue* output = findValueByTag(kOutput + s)) output->setValueEx(kNoOutput, true);
}

// ---- The skin's lookups ------------------------------------------------------------------------

bool VsEffectsController::testCondition(const char* name) {
  if (!name) return false;
  if (std::strncmp(name, "hasOutput", 9) == 0) {
    if (kind == kSendEffects) return true;
    // The program rack has a single output, so "hasOutput1" holds and "hasOutput2" does not; the
    // send effects answer true whatever number follows.
    return kind == kProgramEffects && std::atoi(name + 9) == 1;
  }
  if (std::strcmp(name, "isSendFx") == 0) return kind == kSendEffects;
  if (std::strcmp(name, "isProgramFx") == 0) return kind == kProgramEffects;
  if (std::strcmp(name, "isInsertFx") == 0) return kind == kInsertEffects;
  FControllerInterface* controls = editorControls();
  return controls && controls->testCondition(name);
}

FControllerInterface* VsEffectsController::findController(const char* name) {
  FControllerInterface* controls = editorControls();
  return controls ? controls->findController(name) : nullptr;
}

UView* VsEffectsController::createView(CmObject* node, void* extra) {
  (void)extra;
  auto* element = dynamic_cast<UViewElement*>(node);
  // One parameter view at a time: a second request gets null until update has seen the first one
  // destroyed.
  if (!element || std::strcmp(element->getName(), "paramView") != 0 || paramView) return nullptr;
  paramView = new UView(element->getRect());
  paramView->addDependent(this);
  // A new view shows nothing yet, whatever the last window's showed.
  shownEffect = nullptr;
  for (int32_t s = 0; s < kSlots; ++s) {
    // The selection outlives the window, so a reopened one shows the effect that was selected. The
    // loop stops at the first hit because showSlot rewrites these same switches.
    if (getIntByTag(kSelect + s) == 0) continue;
    showSlot(s);
    break;
  }
  return paramView;
}

// ---- Changes -----------------------------------------------------------------------------------

void VsEffectsController::update(CmObject* sender, int32_t code) {
  // The senders are told apart in a fixed order: the editor, the parameter view, then a value. A
  // changed program means another rack, so everything is bound anew; the editor's other codes are
  // ignored here.
  if (sender && sender == editorObject()) {
    if (code == InstrumentEditorInterface::kPartProgramChanged) rebind();
    return;
  }
  if (paramView && sender == paramView) {
    if (code == UView::kDestroyed) {
      // The pointer is cleared so that nothing reaches the dying view and createView can make the
      // next one. Clearing shownEffect makes showSlot fill that new view even for the same effect.
      paramView->removeDependent(this);
      paramView = nullptr;
      shownEffect = nullptr;
    }
    return;
  }
  auto* value = dynamic_cast<UValue*>(sender);
  // The handlers below use the rack without testing it, so changes are dropped here while none is
  // bound.
  if (value && rack) valueChanged(*value);
}

void VsEffectsController::valueChanged(UValue& value) {
  const int32_t tag = value.getTag();
  if (tag >= kSelect && tag < kSelect + kSlots) {
    // Switching off the selected slot is turned back on, so a click on it cannot leave the page
    // without a selection.
    if (value.getValue() != 0)
      showSlot(tag - kSelect);
    else
      value.setValue(1);
  } else if (tag >= kActive && tag < kActive + kSlots) {
    setActive(tag - kActive, value.getValue() != 0);
  } else if (tag >= kMenu && tag < kMenu + kSlots) {
    chooseEffect(tag - kMenu, value.getValue());
  } else if (tag >= kPreset && tag < kPreset + kSlots) {
    loadPreset(tag - kPreset, value.getValue());
  } else if (tag >= kOutput && tag < kOutput + kSlots) {
    rack->setOutputBus(tag - kOutput, value.getValue());
  } else if (tag >= kSendLevel && tag < kSendLevel + kSlots && kind == kProgramEffects) {
    setSendLevel(tag - kSendLevel, value.getValue());
  }
}

void VsEffectsController::setActive(int32_t index, bool on) {
  // An empty slot has nothing to switch; its select and active values still exist, so the change
  // can get this far.
  if (!isOccupied(index)) return;
  if (SamplerInstrument* plugin = getInstrument())
    plugin->setEffectActive(rack, index, on);
  else
    rack->setSlotActive(index, on);
  rack->updateHasEffect();
  postEffectsChanged();
  // Switching an effect on also brings it into view. Switching one off leaves the shown slot as it
  // is.
  if (on && getIntByTag(kSelect + index) == 0) showSlot(index);
}

void VsEffectsController::chooseEffect(int32_t index, int32_t choice) {
  // The parameter view was built on the controller that refreshSlot is about to release, so it is
  // emptied first. This also resets shownEffect, so the new effect counts as different even if it
  // lands at the same address.
  if (index == shownSlot) showSlot(-1);
  SamplerInstrument* plugin = getInstrument();
  if (choice == VsEffectMenuCatalogue::kNoEffect) {
    rack->setSlot(index, nullptr);
    refreshSlot(index);
    postEffectsChanged();
    if (plugin) plugin->updateEffectUse();
    return;
  }
  // The choice holds both numbers: 196610 is 3 * 65536 + 2, so type 2 with its preset 3.
  EffectSlot* slot = EffectTypeList::shared().createAt(VsEffectMenuCatalogue::typeOf(choice));
  if (!slot) return;
  // The preset is applied while the slot is still outside the rack, so the rack receives the
  // effect with its settings in place. A type without stored presets offers none here and keeps
  // its initial state.
  if (const VsEffectPreset* preset = EffectPresetIterator(slot->typeName()).presetAt(VsEffectMenuCatalogue::presetOf(choice)))
    slot->applyPreset(*preset);
  // Waits until the audio thread is out of the rack; the old slot goes with the rack's reference.
  rack->setSlot(index, slot);
  refreshSlot(index);
  // Has to follow refreshSlot, which sets this same switch from the slot's own state and makes the
  // parameter controller that showSlot needs next.
  changeIntByTag(kActive + index, 1);
  showSlot(index);
  // In the program rack only the first slot triggers routing, as the zones enter the rack as a
  // whole; with inserts each slot is a destination of its own.
  if ((kind == kProgramEffects && index == 0) || kind == kInsertEffects) routeZonesTo(index);
  postEffectsChanged();
  if (plugin) plugin->updateEffectUse();
}

namespace {
// An insert slot plays only what zones route into it (outputs -1, -3, -5, -7 for slots 1 to 4).
bool routesToAnInsert(const Zone& zone) { return zone.output < 0 && -1 - zone.output < 2 * EffectRack::kMaxSlots; }

// Walks the child programs before the node's own zones and returns how many zones were moved in
// the whole tree. For slot 2 a zone with output 0 gets -1 - 4 = -5, while one already at -3 stays
// with slot 2 of the page and is not counted.
int32_t routeIntoInsert(ProgramNode& node, int32_t slot) {
  int32_t moved = 0;
  for (int32_t i = 0; i < node.getChildCount(); ++i)
    if (ProgramNode* child = node.childAt(i)) moved += routeIntoInsert(*child, slot);
  for (int32_t i = 0; i < node.getZoneCount(); ++i) {
    Zone* zone = node.zoneAt(i);
    if (!zone || routesToAnInsert(*zone)) continue;
    zone->output = -1 - 2 * slot;
    ++moved;
  }
  return moved;
}
}  // namespace

void VsEffectsController::routeZonesTo(int32_t index) {
  int32_t route = 1;
  FDefaultPool* pool = FDefaultPool::instance();
  // Routing is on unless the setting says otherwise. The default is assigned again after a failed
  // query, so whatever the query left in the variable does not count.
  if (!pool || !pool->queryInt("General", "Route automatically to Prog-FX", route)) route = 1;
  ProgramNode* top = topProgram();
  if (route == 0 || !top) return;
  if (kind == kProgramEffects) {
    // Output 0 is set through the top program, without the per-zone test the insert branch makes,
    // so zones are not spared for having another output.
    top->setZoneParameter(kZoneOutputParameter, 0.0f, false);
  } else {
    // A new insert effect takes the zones no insert has yet; a zone the musician gave an insert
    // keeps it. The insert's signal goes on through the program rack, so that rack must exist.
    top->getEffectRack(true, true);
    // No zone moved means nothing to redraw, so the editor is not told.
    if (routeIntoInsert(*top, index) == 0) return;
  }
  notifyEditor(InstrumentEditorInterface::kCurrentZoneChanged);
}

void VsEffectsController::loadPreset(int32_t index, int32_t number) {
  EffectSlot* slot = slotAt(index);
  if (!slot) return;
  // The slot tells its parameter controller, which reads the values again.
  if (const VsEffectPreset* preset = EffectPresetIterator(slot->typeName()).presetAt(number)) slot->applyPreset(*preset);
}

void VsEffectsController::setSendLevel(int32_t index, int32_t level) {
  // The rack's levels are gains 0..1; the page shows percent.
  if (SamplerInstrument* plugin = getInstrument()) {
    // A level of 50 is passed on as 0.5, the inverse of what rebind does when it fills the value.
    // The instrument is preferred because it also brings its effect use up to date; without one
    // the rack is set directly.
    plugin->setRackSendLevel(rack, index, static_cast<float>(level) / 100.0f);
    plugin->updateEffectUse();
  } else {
    rack->setSendLevel(index, static_cast<float>(level) / 100.0f);
  }
}

// Despite the name nothing is queued: the message lives on the stack and the quick controls handle
// it before this returns. Callers therefore finish changing the rack first. The other two kinds
// send nothing.
void VsEffectsController::postEffectsChanged() {
  if (kind != kProgramEffects) return;
  FControllerInterface* controls = editorControls();
  FControllerInterface* quick = controls ? controls->findController("quickControls") : nullptr;
  if (!quick) return;
  FMessage message("effectsChanged");
  quick->handleMessage(message);
}

int32_t VsEffectsController::handleMessage(FMessage& message) {
  if (!message.isMessage("presetChanged")) return VsEditorController::handleMessage(message);
  // Every preset menu, not only the shown effect's: a preset stored while no parameter view was
  // open would leave its menus behind the store.
  catalogue->rebuildEffectMenu();
  // Refilling announces code 1 on each menu, and the following values behind the fxPreset aliases
  // then renew their ranges, so the slots need no refresh here.
  catalogue->refillPresetMenus();
  return 1;
}
