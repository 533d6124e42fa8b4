// UPresetListValue: the value behind the preset controls. Its value is the flat index of a
// preset in a preset list; choosing one recalls it into the target, storing takes a snapshot of
// the target under a typed name. UPresetControllerHook adds its store, remove and rename as menu
// commands.
#pragma once

#include <cstdint>

#include "framework/persistence/FPresetPointer.h"
#include "framework/ui/views/values/UValue.h"

class FPresetList;

// Makes and applies preset objects for a context instead of a target object.
class IPresetProvider {
 public:
  virtual ~IPresetProvider() = default;
  // A new object for the caller; null when none can be made.
  virtual CmObject* makePreset(CmObject* context) = 0;
  virtual void applyPreset(CmObject* context, CmObject* preset) = 0;
};

// Supplies preset names instead of asking the user.
class IPresetNameSource {
 public:
  virtual ~IPresetNameSource() = default;
  // False cancels.
  virtual bool presetName(CmStr& name) = 0;
};

class UPresetListValue : public UValue {
 public:
  CM_DECLARE_CLASS(UPresetListValue, UValue)
  enum Mode : int16_t { kObjectMode = 0, kAttributeMode = 1, kProviderMode = 2 };

  UPresetListValue();
  // Selects the preset equal to the target's state, without telling anyone.
  UPresetListValue(CmObject* target, FPresetList* list, int16_t mode);
  UPresetListValue(CmObject* providerContext, FPresetList* list, IPresetProvider* provider);
  UPresetListValue(const UPresetListValue& other);
  ~UPresetListValue() override;

  void setValue(int32_t index) override;
  int32_t getValue() const override { return value; }
  int32_t getMin() const override { return -1; }
  int32_t getMax() const override;
  void toString(CmStr& out) const override;
  // Renames the current preset, without questions.
  void editText(const char* text) override;

  bool storePreset(const char* title);
  bool removePreset();
  bool renamePreset();
  bool isPresetModifiable() const;
  bool recallPreset();

  // The target changed or was replaced: the preset equal to it becomes current.
  void update(CmObject* changedObject, int32_t code) override;
  // "MenuSelect" sets the value to the message's "Tag"; every message counts as handled (1).
  int32_t handleMessage(FMessage& message) override;

  void setNameSource(IPresetNameSource* source) { nameSource = source; }
  FPresetList* getList() const { return list; }
  CmObject* getTarget() const { return targetPointer.getTarget(); }

 private:
  enum Check : int32_t { kAskAgain = -1, kNewName = -2, kCancel = -3 };
  // Kind of a name against the list's presets: one of Check, or the index to overwrite.
  int32_t checkName(FPresetList& holder, const CmStr& name, bool allowOverwrite) const;
  bool askName(const char* title, CmStr& name) const;
  int32_t matchingIndex() const;
  void select(int32_t index);  // makes it current and tells the dependents

  int32_t value = -1;
  int16_t mode = kObjectMode;
  FPresetPointer targetPointer;
  CmObject* providerContext = nullptr;  // not held
  IPresetProvider* provider = nullptr;
  FPresetList* list = nullptr;  // held with retain
  IPresetNameSource* nameSource = nullptr;
};

// "Store Preset", "Remove Preset", "Rename Preset" for a value's menus.
class UPresetControllerHook : public CmObject {
 public:
  CM_DECLARE_CLASS_NAME(UPresetControllerHook, CmObject)
  explicit UPresetControllerHook(UPresetListValue* value = nullptr) : value(value) {}
  UPresetControllerHook(const UPresetControllerHook& other) = default;

  int32_t countCommands() const { return 3; }
  const char* commandTitle(int32_t number) const;
  // False without a value; numbers beyond the three do nothing.
  bool executeCommand(int32_t number);

 private:
  UPresetListValue* value;  // not held
};

// Offers a preset list value and its store, remove and rename commands to a skin by name.
class UPresetListController : public CmObject {
 public:
  CM_CLASS_NAME_OPERATIONS(UPresetListController, CmObject)
  CmObject* clone() const override { return nullptr; }  // bound to its views

  // Takes over the caller's reference.
  explicit UPresetListController(UPresetListValue* value);
  UPresetListController(const UPresetListController&) = delete;
  ~UPresetListController() override;

  // "preset list", "store preset", "remove preset", "rename preset" (exact names); no reference
  // added. Null for any other name.
  CmObject* findObject(const char* name);
  // A command value set to anything but 0 runs its command.
  void update(CmObject* changedObject, int32_t code) override;

 private:
  UPresetListValue* value;
  UValue* commands[3] = {};  // store, remove, rename; made on first request
};
