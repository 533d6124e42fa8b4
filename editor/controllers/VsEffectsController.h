// VsEffectsController: one effect rack of the editor's effect page: the insert effects (kind 0)
// or the program effects (kind 1) of the current program's top program, or the instrument's send
// effects (kind 2). Per slot a selector, an on/off switch, the effect's name, a menu of effect
// types and presets, a preset menu and twelve parameter aliases; the send rack has an output per
// slot, the program rack an output and four send levels. The selected slot's parameters are shown
// in the skin's "paramView" through the slot's VsEffectParamController. The program effects tell
// the editor's "quickControls" of every change ("effectsChanged").
#pragma once

#include <cstdint>

#include "editor/controllers/VsEditorController.h"

class EffectRack;
class EffectSlot;
class ProgramNode;
class UMenu;
class VsEffectMenuCatalogue;
class VsEffectParamController;

class VsEffectsController : public VsEditorController {
 public:
  CM_CLASS_NAME_OPERATIONS(VsEffectsController, VsEditorController)
  CmObject* clone() const override { return new VsEffectsController(*this); }

  enum Kind : int32_t { kInsertEffects = 0, kProgramEffects = 1, kSendEffects = 2 };
  static constexpr int32_t kSlots = 4;
  static constexpr int32_t kParamsPerSlot = 12;
  static constexpr int32_t kNoOutput = -9999;

  // A slot's value is its first tag + the slot index 0..3; a parameter alias is kSlotParam +
  // slot * 12 + parameter.
  enum Tag : int32_t {
    kSelect = 100,
    kActive = 104,
    kName = 108,
    kMenu = 112,
    kPreset = 116,
    kOutput = 120,
    kSendLevel = 124,
    kSlotParam = 128,
  };

  // Listens to the editor, takes a reference on the effect-menu catalogue, makes the values and
  // binds to the rack of its kind.
  VsEffectsController(VarnixEditor* editor, int32_t kind);
  // The same kind, rack and view; shares the parameter controllers and the output menu.
  VsEffectsController(const VsEffectsController& other);
  ~VsEffectsController() override;

  int32_t getKind() const { return kind; }
  EffectRack* getRack() const { return rack; }
  VsEffectParamController* getParamController(int32_t slot) const;
  UView* getParamView() const { return paramView; }
  // The slot whose parameters are shown, -1 for none.
  int32_t getShownSlot() const { return shownSlot; }

  // The rack of the current program's top program (or the instrument's send rack) bound again.
  void rebind();
  // The "fxActive%d" switches after the rack was passed by or let through: enabled per occupied
  // slot of `shown`, on per active one.
  void refreshActiveSwitches(const EffectRack* shown);
  // What the clear commands do to the page: every slot emptied as by its menu, the send levels 0
  // and the outputs none.
  void resetValues();

  // ---- The skin's lookups ----
  // "hasOutput%d", "isInsertFx", "isProgramFx", "isSendFx"; any other name is the editor's.
  bool testCondition(const char* name) override;
  FControllerInterface* findController(const char* name) override;
  // "paramView", once a window.
  UView* createView(CmObject* node, void* extra) override;

  // A changed value (by tag), the editor's 1001, the parameter view going away.
  void update(CmObject* sender, int32_t code) override;
  // "presetChanged", queued by a parameter controller after a store or before a removal.
  int32_t handleMessage(FMessage& message) override;

 private:
  void addSlotValues(int32_t slot);
  EffectSlot* slotAt(int32_t index) const;
  bool isOccupied(int32_t index) const { return slotAt(index) != nullptr; }
  ProgramNode* topProgram() const;
  void refreshSlot(int32_t index);
  // Shows the slot's parameters in the parameter view (-1 none) and selects the shown slot.
  void showSlot(int32_t index);
  void valueChanged(UValue& value);
  void chooseEffect(int32_t index, int32_t choice);
  // With the automatic routing on: every zone into the program effects, or the zones no insert
  // has yet into insert slot index.
  void routeZonesTo(int32_t index);
  void setActive(int32_t index, bool on);
  void setSendLevel(int32_t index, int32_t level);
  void loadPreset(int32_t index, int32_t preset);
  // The program effects tell the quick controls; the other racks say nothing.
  void postEffectsChanged();
  void releaseParamControllers();

  int32_t kind;
  EffectRack* rack = nullptr;  // not owned
  VsEffectParamController* paramControllers[kSlots] = {};  // one reference each
  UView* paramView = nullptr;  // not owned; this controller is one of its dependents
  EffectSlot* shownEffect = nullptr;  // what the parameter view shows; compared, never used
  int32_t shownSlot = -1;
  UMenu* outputMenu = nullptr;  // owned; the output values hold it too
  VsEffectMenuCatalogue* catalogue = nullptr;  // one reference
};
