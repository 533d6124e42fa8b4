// VsQuickControlsEditor: the eight quick controls of the current program (the editor's
// "quickControls"). Per control a knob on the value behind its target (a zone parameter, a
// program-effect value or a zone MIDI controller), a target menu, a name, a knob/switch type and
// an edit button that opens the control's curve dialog; the program effects' bypass, the reset
// to the defaults and the quick-control set presets.
#pragma once

#include <cstdint>

#include "editor/controllers/VsEditorController.h"
#include "engine/model/VsUserParamSet.h"
#include "support/VstPresetListController.h"

class CPresetController;
class EffectRack;
class ProgramNode;
class UMenu;
class VsEffectsController;

class VsQuickControlsEditor : public VsEditorController, public IVstPresetListener {
 public:
  CM_CLASS_NAME_OPERATIONS(VsQuickControlsEditor, VsEditorController)
  CmObject* clone() const override { return new VsQuickControlsEditor(*this); }

  static constexpr int32_t kControls = VsUserParamSet::kCount;
  // The preset store's category of quick-control sets.
  static constexpr int32_t kPresetCategory = 6;
  // Bit 0: zone parameters that a zone's filter or envelope flags switch off are disabled.
  static constexpr uint32_t kStrictEnabling = 0x1;

  // Control c (0..7) has the tag first + c; "param%d" counts from 1 in the skin.
  enum Tag : int32_t {
    kParam = 100,
    kParamType = 108,
    kSelect = 116,
    kTarget = 124,
    kEdit = 132,
    kBypassFx = 141,
    kSetDefault = 142,
  };
  // Target ids.
  static constexpr int32_t kNoTarget = -1;
  static constexpr int32_t kNotAssignedItem = 10000;
  static constexpr int32_t kLastZoneTarget = 256;
  static constexpr int32_t kFirstMidiTarget = 413;
  static constexpr int32_t kLastMidiTarget = 416;

  explicit VsQuickControlsEditor(VarnixEditor* editor);
  // Shares the presets and the target menu; its controls are bound afresh.
  VsQuickControlsEditor(const VsQuickControlsEditor& other);
  ~VsQuickControlsEditor() override;

  uint32_t getOptions() const { return options; }
  void setOptions(uint32_t bits);
  CPresetController* getPresets() const { return presets; }
  // The value behind control c now (what "param%d" aliases), null when unbound.
  UValue* getControlValue(int32_t c) const;
  // The process's target menu while a quick controls editor holds it, and how many do.
  static UMenu* sharedTargetMenu();
  static int32_t targetMenuUsers();
  // The name a target shows: the zone parameter's, the program effect's, "Midi Contr. %d".
  void targetName(int32_t target, char* out, int32_t size) const;

  // Every control bound again to the top program's set; the enabling of zone values recomputed.
  void rebindAll();
  void rebind(int32_t c);
  void updateEnabling();
  // The editor's notices: part parameter k changed (the zone controls on k show it); a program
  // effect's value changed (the controls on it show it unless they are being turned).
  void zoneParameterChanged(int32_t k);
  void programEffectChanged(int32_t target);
  // The target menu's program-effect items named after the current program's effects.
  void refreshTargetNames();

  FControllerInterface* findController(const char* name) override;
  // "effectsChanged" from the program effects: the bypass shows the rack again.
  int32_t handleMessage(FMessage& message) override;
  void update(CmObject* sender, int32_t code) override;
  bool presetEvent(int32_t kind, VstPresetEntry* entry, int32_t cookie) override;

 private:
  void addValues();
  ProgramNode* topProgram() const;
  VsUserParamSet* controlSet() const;
  EffectRack* programRack() const;
  // The program effects' value for an effect target 355..411, null when there is none.
  UValue* effectValueFor(int32_t target) const;
  void valueChanged(UValue& value);
  void chooseTarget(int32_t c, int32_t target);
  void nameControl(int32_t c, UValue& value);
  void editControl(int32_t c);
  void setBypass(bool on);
  void refreshBypass();
  // The program effects' "fxActive%d": enabled per occupied slot, on per active one.
  void refreshEffectSwitches();

  uint32_t options = 0;
  VsEffectsController* programEffects = nullptr;  // the editor's "programFx", not owned
  CPresetController* presets = nullptr;           // owned
  UValue* controlValues[kControls] = {};          // owned
  bool rebinding = false;
};
