// VsQuickControlsEditor: the shared target menu, binding the eight controls to their targets and
// what the page's values do to the program's quick-control set.
#include "editor/controllers/VsQuickControlsEditor.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "editor/VarnixEditor.h"
#include "editor/commands/EditorCommandTexts.h"
#include "editor/commands/EditorDialogs.h"
#include "editor/controllers/CPresetController.h"
#include "editor/controllers/ParamEditController.h"
#include "editor/controllers/VsEffectsController.h"
#include "editor/controllers/VsQuickControlValues.h"
#include "engine/effects/EffectRack.h"
#include "engine/effects/EffectSlot.h"
#include "engine/model/ProgramNode.h"
#include "engine/model/Zone.h"
#include "framework/app/UMenu.h"
#include "framework/core/FMessage.h"
#include "framework/ui/views/values/UMenuValue.h"
#include "framework/ui/views/values/UValueKinds.h"
#include "framework/ui/views/values/UValueProxy.h"
#include "plugin/InstrumentEditorInterface.h"
#include "plugin/SamplerInstrument.h"
#include "plugin/VSTParamStructure.h"
#include "support/VstPresetStore.h"

namespace {

// The embedded parameter-structure document the target menu is made from.
constexpr int32_t kTargetStructureResource = 1000;
constexpr int32_t kFirstEffectTarget = ProgramNode::kFirstFxParameter;
constexpr int32_t kLastEffectTarget = ProgramNode::kLastFxParameter;
// Matched against the low byte of an entry's type; the menu's position for it is 1, not 2.
constexpr int32_t kQuickControlSwitch = 2;
// The position in this list is not the stored type: Knob is 0 here and stored as 1, Switch is 1
// here and stored as 2. The null ends the list.
constexpr const char* const kTypeTexts[] = {"Knob", "Switch", nullptr};

// The pattern may hold up to two %d and no other conversion; with a single one, b is ignored.
// Results are cut at 39 characters.
std::string numbered(const char* pattern, int32_t a, int32_t b = 0) {
  char name[40];
  std::snprintf(name, sizeof name, pattern, static_cast<int>(a), static_cast<int>(b));
  return name;
}

// Groups become sub-menus, parameters items with their ids.
class TargetMenuBuilder final : public IVSTParamClient {
 public:
  // The context is the menu that group() returned for the enclosing group. Negative ids are
  // skipped, as they could not be told from the menu's special values.
  void param(VSTParamNode* node, int32_t id, VSTValueType*, void* context) override {
    if (context && node && id >= 0) static_cast<UMenu*>(context)->addItem(node->getName().text(), id, nullptr);
  }
  // A null context yields null again, so everything below a group without a menu is dropped.
  void* group(VSTParamNode* node, VSTParamNode*, void* context) override {
    return context && node ? static_cast<UMenu*>(context)->addSubMenu(node->getName().text()) : nullptr;
  }
  void message(const char*) override {}
};

// The one target menu of the process while a quick controls editor holds it.
struct SharedTargetMenu {
  // Valid only while users is above zero. The count is a plain integer without a lock, so acquire
  // and release belong on one thread.
  UMenu* menu = nullptr;
  int32_t users = 0;

  // Only the first user builds the menu; later ones get the same pointer. Each call needs one
  // release().
  UMenu* acquire() {
    if (users++ > 0) return menu;
    menu = new UMenu;
    menu->addItem(editor_texts::tr("Not assigned"), VsQuickControlsEditor::kNotAssignedItem, nullptr);
    menu->addSeparator();
    const char* data = nullptr;
    int32_t size = 0;
    VSTParamStructure structure;
    TargetMenuBuilder builder;
    // If the document can't be read or parsed, the menu still works but offers just "Not
    // assigned".
    if (readVstXmlResource(nullptr, kTargetStructureResource, &data, &size) && structure.parseText(data, size))
      structure.walk(&builder, menu);
    return menu;
  }
  void release() {
    // Surplus calls are ignored, so the count can't go negative. The last user frees the menu, and
    // the next acquire() builds a new one.
    if (users <= 0 || --users > 0) return;
    menu->release();
    menu = nullptr;
  }
};
SharedTargetMenu sharedMenu;

// A target menu value that names the program-effect items after the current effects just before
// its menu pops up.
class TargetMenuValue final : public UMenuValue {
 public:
  explicit TargetMenuValue(UMenu* menu) : UMenuValue(menu, true) {}
  CmObject* clone() const override { return new TargetMenuValue(*this); }
  // The titles are renewed before the base class works on the menu, so it sees the current effect
  // names.
  void updateRange() override {
    if (auto* owner = dynamic_cast<VsQuickControlsEditor*>(getController())) owner->refreshTargetNames();
    UMenuValue::updateRange();
  }
};

bool isZoneTarget(int32_t target) { return target >= 0 && target <= VsQuickControlsEditor::kLastZoneTarget; }
bool isMidiTarget(int32_t target) {
  return target >= VsQuickControlsEditor::kFirstMidiTarget && target <= VsQuickControlsEditor::kLastMidiTarget;
}

}  // namespace

// Null while no editor holds the menu.
UMenu* VsQuickControlsEditor::sharedTargetMenu() { return sharedMenu.menu; }
int32_t VsQuickControlsEditor::targetMenuUsers() { return sharedMenu.users; }

VsQuickControlsEditor::VsQuickControlsEditor(VarnixEditor* editor) : VsEditorController(editor) {
  // From here on the host's program and zone changes reach update().
  if (CmObject* host = editorObject()) host->addDependent(this);
  presets = new CPresetController(&VstPresetStore::shared(), kPresetCategory, this, 0);
  // The effects controller is borrowed and may be absent; effect targets then get a name but no
  // knob value.
  if (FControllerInterface* controls = editorControls())
    if (FControllerInterface* found = controls->findController("programFx"))
      programEffects = dynamic_cast<VsEffectsController*>(found->getObject());
  // The order matters: addValues() hands this menu to the target values, and rebindAll() writes to
  // values that must already exist.
  sharedMenu.acquire();
  addValues();
  rebindAll();
}

VsQuickControlsEditor::VsQuickControlsEditor(const VsQuickControlsEditor& other)
    : VsEditorController(other),
      IVstPresetListener(other),
      options(other.options),
      programEffects(other.programEffects),
      presets(other.presets) {
  // The preset controller is shared with the original, so it needs a reference of its own for the
  // destructor to drop.
  if (presets) presets->addRef();
  sharedMenu.acquire();
  if (CmObject* host = editorObject()) host->addDependent(this);
  // The knob values are not taken over from the original: each one is tied to its control, so the
  // copy makes its own set.
  rebindAll();
}

VsQuickControlsEditor::~VsQuickControlsEditor() {
  if (CmObject* host = editorObject()) host->removeDependent(this);
  for (int32_t c = 0; c < kControls; ++c) {
    // The alias is detached before its value is released, so it never points to a freed object.
    if (auto* alias = dynamic_cast<UAliasValue*>(findValueByTag(kParam + c))) alias->setTarget(nullptr);
    if (controlValues[c]) controlValues[c]->release();
    controlValues[c] = nullptr;
  }
  if (presets) presets->release();
  sharedMenu.release();
}

// Tags run from a base plus the control's index from 0, names count from 1: control 0 is "param1".
// valueChanged() recovers the control by subtracting the same base, so the tag ranges must not
// overlap.
void VsQuickControlsEditor::addValues() {
  UMenu* menu = sharedMenu.menu;
  for (int32_t c = 0; c < kControls; ++c) {
    addAliasValue(this, kParam + c, numbered("param%d", c + 1).c_str());
    if (auto* type = dynamic_cast<UStringListValue*>(addStringListValue(this, kParamType + c, numbered("paramType%d", c + 1).c_str())))
      type->addItems(kTypeTexts);
    addStringValue(this, kTarget + c, numbered("target%d", c + 1).c_str());
    addValue(new TargetMenuValue(menu), this, kSelect + c, numbered("select%d", c + 1).c_str());
    addBoolValue(this, kEdit + c, numbered("edit%d", c + 1).c_str());
  }
  addBoolValue(this, kBypassFx, "bypassFX");
  addBoolValue(this, kSetDefault, "setDefault");
}

// Takes effect at once on the bound zone values; later bindings read the stored bits in rebind().
void VsQuickControlsEditor::setOptions(uint32_t bits) {
  options = bits;
  updateEnabling();
}

// The pointer is borrowed and lasts until the control is next rebound. Null means an index out of
// range or a control without a value.
UValue* VsQuickControlsEditor::getControlValue(int32_t c) const {
  return c >= 0 && c < kControls ? controlValues[c] : nullptr;
}

// The current program may be a sub-program, but the quick controls and the rack used here are
// those of the program at the top.
ProgramNode* VsQuickControlsEditor::topProgram() const {
  SamplerInstrument* plugin = getInstrument();
  ProgramNode* program = plugin ? plugin->getCurrentProgram() : nullptr;
  return program ? program->getTopProgram() : nullptr;
}

// For reading and for changes to existing entries; the paths that may need a new set ask for it
// with true.
VsUserParamSet* VsQuickControlsEditor::controlSet() const {
  ProgramNode* top = topProgram();
  return top ? top->getQuickControls(false) : nullptr;
}

EffectRack* VsQuickControlsEditor::programRack() const {
  ProgramNode* top = topProgram();
  return top ? top->getEffectRack(false, true) : nullptr;
}

void VsQuickControlsEditor::targetName(int32_t target, char* out, int32_t size) const {
  if (!out || size <= 0) return;
  // Starting with an empty text means that kNoTarget, or a number outside the three ranges, gives
  // "" and not leftover bytes.
  out[0] = 0;
  if (isZoneTarget(target)) {
    char name[Zone::kParameterTextSize] = {};
    Zone::getParameterName(target, name);
    std::snprintf(out, static_cast<size_t>(size), "%s", name);
  } else if (target >= kFirstEffectTarget && target <= kLastEffectTarget) {
    char name[ProgramNode::kNameSize] = {};
    if (ProgramNode* top = topProgram()) top->fxParameterName(target, name, true);
    std::snprintf(out, static_cast<size_t>(size), "%s", name);
  } else if (isMidiTarget(target)) {
    // Target 413 is "Midi Contr. 1", 416 is number 4.
    std::snprintf(out, static_cast<size_t>(size), "Midi Contr. %d", static_cast<int>(target - 412));
  }
}

// Finds the value by its name, which counts from 1 where the address counts from 0: slot index 0
// with parameter 2 is "fxSlot1Param3". The result belongs to the effects controller, so the proxy
// made from it takes its own reference.
UValue* VsQuickControlsEditor::effectValueFor(int32_t target) const {
  const ProgramNode::FxAddress at = ProgramNode::addressFxParameter(target);
  if (!programEffects) return nullptr;
  switch (at.kind) {
    case ProgramNode::FxAddress::kParameter:
      return programEffects->findValue(numbered("fxSlot%dParam%d", at.index + 1, at.parameter + 1).c_str());
    case ProgramNode::FxAddress::kSend: return programEffects->findValue(numbered("sendLevel%d", at.index + 1).c_str());
    case ProgramNode::FxAddress::kSwitch: return programEffects->findValue(numbered("fxActive%d", at.index + 1).c_str());
    default: return nullptr;
  }
}

// ---- Binding -----------------------------------------------------------------------------------

void VsQuickControlsEditor::rebind(int32_t c) {
  if (c < 0 || c >= kControls) return;
  auto* alias = dynamic_cast<UAliasValue*>(findValueByTag(kParam + c));
  // Detached first: the alias still points to the value that is released next.
  if (alias) alias->setTarget(nullptr);
  if (controlValues[c]) controlValues[c]->release();
  controlValues[c] = nullptr;

  ProgramNode* top = topProgram();
  VsUserParamSet* set = controlSet();
  const VsUserParam* e = set ? set->entry(c) : nullptr;
  // The writes below come back through update() as if the user had made them. Without this flag,
  // setting the menu value would choose the target again and rebind without end.
  rebinding = true;
  // An unassigned control keeps its menu active, so a target can be picked, while its name and
  // edit button are disabled.
  if (!e || e->target == kNoTarget) {
    setStringByTag(kTarget + c, "");
    setIntByTag(kParamType + c, 0);
    setIntByTag(kSelect + c, kNotAssignedItem);
    enableByTag(kTarget + c, false);
    enableByTag(kEdit + c, false);
    rebinding = false;
    return;
  }
  SamplerInstrument* plugin = getInstrument();
  const int32_t target = e->target;
  UValue* value = nullptr;
  if (isZoneTarget(target)) {
    auto* zoneValue = new VsUserParamValue(plugin, top, c, target);
    zoneValue->updateEnabling((options & kStrictEnabling) != 0);
    value = zoneValue;
  } else if (isMidiTarget(target)) {
    value = new VsModControllerValue(plugin, top, c, target);
  } else if (UValue* effect = effectValueFor(target)) {
    value = new VsCurveParamProxy(plugin, top, c, effect);
  }
  // The reference from new is kept here and dropped by the next rebind or the destructor; the
  // alias is only pointed at the value. Null is possible for an effect target without a matching
  // value.
  controlValues[c] = value;
  if (alias) alias->setTarget(value);
  char name[VsUserParam::kNameSize] = {};
  // A name stored in the entry goes before the one derived from the target.
  if (e->name[0] != 0)
    std::snprintf(name, sizeof name, "%s", e->name);
  else
    targetName(target, name, sizeof name);
  setStringByTag(kTarget + c, name);
  setIntByTag(kParamType + c, (e->type & 0xFF) == kQuickControlSwitch ? 1 : 0);
  setIntByTag(kSelect + c, target);
  enableByTag(kTarget + c, true);
  enableByTag(kEdit + c, true);
  // Cleared last, and on the early return above as well; left set, it would make the page deaf to
  // the user.
  rebinding = false;
}

// Needed whenever the program or its whole set changes, since each value holds the top program it
// was made for. Bypass and effect switches are read from the same program's rack, so they follow
// along.
void VsQuickControlsEditor::rebindAll() {
  for (int32_t c = 0; c < kControls; ++c) rebind(c);
  updateEnabling();
  refreshBypass();
  refreshEffectSwitches();
}

void VsQuickControlsEditor::updateEnabling() {
  for (UValue* value : controlValues)
    if (auto* zoneValue = dynamic_cast<VsUserParamValue*>(value)) zoneValue->updateEnabling((options & kStrictEnabling) != 0);
}

// The loop runs on after a match, because several controls may share one target. A knob being
// turned is skipped so that its own effect on the zone doesn't pull at it.
void VsQuickControlsEditor::zoneParameterChanged(int32_t k) {
  for (UValue* value : controlValues) {
    auto* zoneValue = dynamic_cast<VsUserParamValue*>(value);
    if (!zoneValue || zoneValue->getTarget() != k || zoneValue->isEditing()) continue;
    zoneValue->resetCache();
    zoneValue->changed(1);
  }
}

void VsQuickControlsEditor::programEffectChanged(int32_t target) {
  VsUserParamSet* set = controlSet();
  // Without a set the loop ends at once, which lets the body use entry(c) directly.
  for (int32_t c = 0; set && c < kControls; ++c) {
    auto* effect = dynamic_cast<VsCurveParamProxy*>(controlValues[c]);
    if (!effect || set->entry(c)->target != target || !effect->isEnabled() || effect->isEditing()) continue;
    effect->resetCache();
    effect->changed(1);
  }
}

void VsQuickControlsEditor::refreshTargetNames() {
  UMenu* menu = sharedMenu.menu;
  if (!menu) return;
  // Only effect titles are rewritten, as they depend on what the current rack holds. Numbers that
  // have no item in the menu are passed over.
  for (int32_t target = kFirstEffectTarget; target <= kLastEffectTarget; ++target) {
    UMenuItem* item = menu->findItem(target);
    if (!item) continue;
    char name[ProgramNode::kNameSize] = {};
    targetName(target, name, sizeof name);
    item->setItemTitle(name);
  }
}

// ---- The program effects' bypass ---------------------------------------------------------------

void VsQuickControlsEditor::refreshBypass() {
  EffectRack* rack = programRack();
  // A rack without any filled slot has nothing to bypass, so the button is disabled, though it
  // still shows the stored state.
  enableByTag(kBypassFx, rack && rack->filledCount() > 0);
  setIntByTag(kBypassFx, rack && rack->isBypassed() ? 1 : 0);
}

void VsQuickControlsEditor::refreshEffectSwitches() {
  if (programEffects) programEffects->refreshActiveSwitches(programRack());
}

void VsQuickControlsEditor::setBypass(bool on) {
  EffectRack* rack = programRack();
  if (!rack) return;
  // The flag is set before the two calls that follow, so both run with the new state. The page is
  // refreshed last and shows what the rack then reports, not what was asked for.
  rack->setBypass(on);
  rack->updateHasEffect();
  if (SamplerInstrument* plugin = getInstrument()) plugin->updateEffectUse();
  refreshBypass();
  refreshEffectSwitches();
}

// ---- Lookups, messages and changes --------------------------------------------------------------

FControllerInterface* VsQuickControlsEditor::findController(const char* name) {
  return name && std::strcmp(name, "presets") == 0 ? presets : nullptr;
}

int32_t VsQuickControlsEditor::handleMessage(FMessage& message) {
  if (!message.isMessage("effectsChanged")) return VsEditorController::handleMessage(message);
  // The bypass button depends on the number of filled slots, which may have changed with the
  // effects.
  refreshBypass();
  return 1;
}

void VsQuickControlsEditor::update(CmObject* sender, int32_t code) {
  if (sender && sender == editorObject()) {
    if (code == InstrumentEditorInterface::kPartProgramChanged) {
      rebindAll();
      // No preset is marked as chosen any more, since the new program brings its own controls.
      if (presets) presets->showEntry(-1);
    } else if (code == InstrumentEditorInterface::kCurrentZoneChanged) {
      // Enabling is enough here: zone values look up their zone on each read, so their bindings
      // stay good.
      updateEnabling();
    }
    return;
  }
  auto* value = dynamic_cast<UValue*>(sender);
  // Changes made by rebind() itself are not commands from the user and stop here.
  if (value && !rebinding) valueChanged(*value);
}

void VsQuickControlsEditor::valueChanged(UValue& value) {
  const int32_t tag = value.getTag();
  const int32_t on = value.getValue();
  if (tag >= kSelect && tag < kSelect + kControls) {
    // The menu's id for "Not assigned" differs from the number stored in an entry, so it is
    // translated on the way in; rebind() does the reverse.
    chooseTarget(tag - kSelect, on == kNotAssignedItem ? kNoTarget : on);
  } else if (tag >= kTarget && tag < kTarget + kControls) {
    nameControl(tag - kTarget, value);
  } else if (tag >= kEdit && tag < kEdit + kControls) {
    if (on == 0) return;
    // The button springs back before the dialog opens. The change this causes arrives with 0 and
    // is dropped by the test above.
    value.setValue(0);
    editControl(tag - kEdit);
  } else if (tag >= kParamType && tag < kParamType + kControls) {
    VsUserParamSet* set = controlSet();
    // Only the low byte is replaced: 0x0101 set to Switch becomes 0x0102, so what the upper byte
    // holds survives.
    if (VsUserParam* e = set ? set->entry(tag - kParamType) : nullptr)
      e->type = static_cast<uint16_t>((e->type & 0xFF00) | (on != 0 ? kQuickControlSwitch : 1));
    // For an effect target the type decides whether the curve applies, so the same target value
    // may now mean another knob position.
    if (UValue* knob = controlValues[tag - kParamType]) knob->changed(1);
  } else if (tag == kBypassFx) {
    setBypass(on != 0);
  } else if (tag == kSetDefault) {
    if (on == 0) return;
    value.setValue(0);
    ProgramNode* top = topProgram();
    // Asks with true, so defaults can be set even in a program that had no controls before.
    if (VsUserParamSet* set = top ? top->getQuickControls(true) : nullptr) {
      set->setDefaults();
      // Must come before rebindAll(), so that the new values find their sub-programs.
      set->resolvePatches(top);
    }
    rebindAll();
  }
}

void VsQuickControlsEditor::chooseTarget(int32_t c, int32_t target) {
  ProgramNode* top = topProgram();
  VsUserParamSet* set = top ? top->getQuickControls(true) : nullptr;
  VsUserParam* e = set ? set->entry(c) : nullptr;
  if (!e) return;
  if (target == kNoTarget) {
    // Clearing resets the whole entry, whereas a new target below replaces just the number and
    // leaves curve and type as they were.
    set->resetEntry(c);
  } else {
    e->target = target;
  }
  char name[VsUserParam::kNameSize] = {};
  targetName(target, name, sizeof name);
  // The new target's own name replaces any name typed earlier; for no target it is empty. This has
  // to precede rebind(), which shows the stored name.
  set->setName(c, name);
  rebind(c);
}

void VsQuickControlsEditor::nameControl(int32_t c, UValue& value) {
  VsUserParamSet* set = controlSet();
  const VsUserParam* e = set ? set->entry(c) : nullptr;
  if (!e) return;
  CmStr typed;
  value.toString(typed);
  std::string name = typed.text() ? typed.text() : "";
  // Erasing the name of an assigned control brings back the target's own name; an unassigned one
  // may stay empty.
  if (name.empty() && e->target != kNoTarget) {
    char fallback[VsUserParam::kNameSize] = {};
    targetName(e->target, fallback, sizeof fallback);
    name = fallback;
    // The corrected text is written into the same value whose change is being handled, so the flag
    // keeps it from coming back in here.
    rebinding = true;
    setStringByTag(kTarget + c, fallback);
    rebinding = false;
  }
  set->setName(c, name.c_str());
}

void VsQuickControlsEditor::editControl(int32_t c) {
  ProgramNode* top = topProgram();
  VsUserParamSet* set = controlSet();
  if (!set) return;
  auto* dialog = new ParamEditController(editor, set, c, top);
  // The dialog gets the page's own type value, so a type picked there goes through valueChanged()
  // like one picked on the page.
  dialog->setParamType(findValueByTag(kParamType + c));
  CmStr name;
  if (UValue* shown = findValueByTag(kTarget + c)) shown->toString(name);
  // The 32 extra bytes hold the fixed part, which takes 17 characters for control 8; a longer name
  // is cut by snprintf.
  char title[VsUserParam::kNameSize + 32];
  std::snprintf(title, sizeof title, "Quick Control %d: %s", static_cast<int>(c + 1), name.text() ? name.text() : "");
  runSkinDialog("quickParamEditDialog", title, dialog);
  // The curve, the type or the sub-program may have changed: the knob shows its value again.
  if (UValue* knob = findValueByTag(kParam + c)) knob->changed(1);
  // Released only after runSkinDialog has returned and the knob has been refreshed.
  dialog->release();
}

bool VsQuickControlsEditor::presetEvent(int32_t kind, VstPresetEntry* entry, int32_t cookie) {
  (void)cookie;
  if (!entry) return false;
  if (kind == kStore) {
    VsUserParamSet* set = controlSet();
    // The preset gets a copy, so later edits to the program's controls don't reach into the stored
    // entry.
    VsUserParamSet* copy = set ? set->clone() : nullptr;
    if (!copy) return false;
    // The copy keeps the sub-programs by their paths only: its nodes belong to this program.
    copy->resolvePatches(nullptr);
    VstPresetStore::setEntryItem(entry, copy);
    return true;
  }
  if (kind == kLoad) {
    // An entry holding another kind of item gives null here. The load is then refused before the
    // program's set is asked for, so nothing is changed.
    const auto* preset = dynamic_cast<const VsUserParamSet*>(entry->item);
    ProgramNode* top = topProgram();
    VsUserParamSet* set = preset && top ? top->getQuickControls(true) : nullptr;
    if (!set) return false;
    // The contents are copied into the program's existing set, so pointers to that set stay good.
    // The paths are then resolved against this program before the knobs are bound again.
    set->assignFrom(*preset);
    set->resolvePatches(top);
    rebindAll();
    return true;
  }
  return false;
}
