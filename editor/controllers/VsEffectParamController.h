// VsEffectParamController: the parameters of the effect in one rack slot, as values the skin's
// parameter view binds ("paramValue%d" and "paramName%d" per parameter), with the effect type's
// stored presets as its "presets" list. It listens to the slot (a preset applied there refreshes
// the values) and is the target of its preset list: loading applies a preset to the slot,
// storing captures the slot's state, and after a store or before a removal it posts
// "presetChanged" to its effects controller, which rebuilds the menus then.
//
// VsEffectPresetSource: the stored presets of one effect type as the preset list sees them.
// VsEffectParamValue: one effect parameter as a value 0..32767 with the effect's own text form.
#pragma once

#include <cstdint>

#include "engine/effects/EffectSlot.h"
#include "framework/core/CmObject.h"
#include "framework/ui/views/values/FValueTable.h"
#include "framework/ui/views/values/UValueKinds.h"
#include "support/VstPresetListController.h"

class CPresetController;
class FMessage;
class UView;
class VsEffectsController;

class VsEffectPresetSource : public VstPresetList {
 public:
  explicit VsEffectPresetSource(const char* effectName);

  int32_t count() const override;
  VstPresetEntry* entryAt(int32_t i) const override;
  // Among this type's presets only, so a name another type uses is a new entry here.
  int32_t find(const char* name) const override;
  // Without an item the entry gets an empty preset of the type, so it counts as the type's at once.
  VstPresetEntry* add(const char* name, VstPresetItem* item) override;
  void remove(int32_t i) override;
  void markModified() override;
  VstPresetList* copy() const override { return new VsEffectPresetSource(effectName); }
  const char* getEffectName() const { return effectName; }

 private:
  char effectName[128] = {};
};

class VsEffectParamValue : public UFloatDefValue {
 public:
  CM_CLASS_NAME_OPERATIONS(VsEffectParamValue, UFloatDefValue)
  CmObject* clone() const override { return new VsEffectParamValue(*this); }
  static constexpr float kRange = 32767.0f;

  // Holds a reference on the slot.
  VsEffectParamValue(EffectSlot* slot, int32_t index);
  VsEffectParamValue(const VsEffectParamValue& other);
  ~VsEffectParamValue() override;

  // The effect's display text of the parameter.
  void toString(CmStr& text) const override;
  // The effect's own parser first; else a number 0..100, a percentage of the range.
  void editText(const char* text) override;

  int32_t getIndex() const { return index; }

 private:
  EffectSlot* slot;
  int32_t index;
};

class VsEffectParamController : public CmObject, public FValueTable, public EffectSlotListener, public IVstPresetListener {
 public:
  CM_CLASS_NAME_OPERATIONS(VsEffectParamController, CmObject)
  CmObject* clone() const override { return nullptr; }  // one per shown slot, never copied

  static constexpr int32_t kFirstParamTag = 100;
  static constexpr int32_t kMaxParams = 32;

  // Retains the slot and listens to it; with the name mode the values carry the parameters' own
  // names in place of "paramValue%d". Without a slot it has no values and no presets.
  VsEffectParamController(EffectSlot* slot, VsEffectsController* effects, bool nameMode);
  VsEffectParamController(const VsEffectParamController&) = delete;
  VsEffectParamController& operator=(const VsEffectParamController&) = delete;
  ~VsEffectParamController() override;

  EffectSlot* getSlot() const { return slot; }
  CPresetController* getPresetList() const { return presetList; }
  // The effects controller going away: no more "presetChanged" for it.
  void forgetEffectsController(const VsEffectsController* effects) {
    if (effectsController == effects) effectsController = nullptr;
  }
  // Every parameter value read again from the effect.
  void refreshValues();

  // A parameter value changed: the effect's parameter follows.
  void update(CmObject* sender, int32_t code) override;

  // ---- The controller face ----
  void retain() override;
  uint32_t release() override;
  CmObject* getObject() override;
  int32_t handleMessage(FMessage& message) override;
  // "hasParam" and a number n: whether the effect has at least n parameters.
  bool testCondition(const char* name) override;
  // "presets": the preset list.
  FControllerInterface* findController(const char* name) override;
  // "paramContainer": the template "effectParameterViewInner" with this controller, in a scroll
  // view when it is taller than the element.
  UView* createView(CmObject* node, void* extra) override;

  // ---- The slot's listener: a preset applied there (code 100) ----
  void notify(EffectSlot* changedSlot, int32_t code) override;
  // ---- The preset list's target: 0 load, 1 store, 2 an entry is about to be removed ----
  bool presetEvent(int32_t kind, VstPresetEntry* entry, int32_t cookie) override;

 private:
  void postPresetChanged();

  EffectSlot* slot = nullptr;                     // retained
  VsEffectsController* effectsController = nullptr;  // not retained: it owns this controller
  CPresetController* presetList = nullptr;        // owned
};
