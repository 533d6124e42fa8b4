// The controls around a preset list value: the option menu that shows the list (sub-lists as
// sub-menus, a double click renaming a modifiable preset), the ready-made view with the menu and
// "Store" and "Remove", and the modal dialog that renames and deletes presets on a working copy
// of a list until OK hands the copy back. User-interface thread only.
#pragma once

#include <cstdint>

#include "framework/ui/widgets/UOptionMenu.h"
#include "framework/ui/windows/UModalDialog.h"

class CmObject;
class FPresetList;
class UControl;
class UFrame;
class UPresetListValue;
class UStringList;

class UPresetOptionMenu : public UOptionMenu {
  CM_DECLARE_CLASS_NAME(UPresetOptionMenu, UOptionMenu)

 public:
  // Added to every preset option menu's style: the popup opens below the control.
  static constexpr int32_t kPresetStyle = kPopDown;

  UPresetOptionMenu(const URectCoords& frame, int32_t style, UPresetListValue* value, const char* title = nullptr);
  UPresetOptionMenu(const UPresetOptionMenu& other) = default;

  // A double click on a modifiable preset renames it; over a list with sub-lists the preset menu
  // pops up, and the chosen item reaches the value as "MenuSelect"; else the plain option menu.
  bool mouseDown(const UPointCoords& where) override;

  UPresetListValue* getPresetValue() const;
};

class UPresetView : public UView {
  CM_CLASS_NAME_OPERATIONS(UPresetView, UView)

 public:
  static constexpr int32_t kStoreTag = 1000;
  static constexpr int32_t kRemoveTag = 1001;

  // An object-mode value on the memory list of that name.
  UPresetView(const UPointCoords& position, CmObject* target, const char* listName, bool wide);
  // The value with a reference of the view's own.
  UPresetView(const UPointCoords& position, UPresetListValue* value, bool wide);
  UPresetView(const UPresetView&) = delete;
  ~UPresetView() override;
  CmObject* clone() const override { return nullptr; }  // bound to its value and buttons

  // A button turned on: "Store" stores under a typed name, "Remove" removes the current preset.
  void update(CmObject* changedObject, int32_t code) override;

  // The view's size for the current scheme.
  static UPointCoords sizeFor(bool wide);

  UPresetListValue* getValue() const { return value; }
  UPresetOptionMenu* getMenu() const { return menu; }
  UControl* getStoreButton() const { return store; }
  UControl* getRemoveButton() const { return remove; }

 private:
  void build(bool wide);

  UPresetListValue* value;  // held
  UPresetOptionMenu* menu = nullptr;
  UControl* store = nullptr;
  UControl* remove = nullptr;
};

class UOrganizePresetsDialog : public UModalDialog {
  CM_CLASS_NAME_OPERATIONS(UOrganizePresetsDialog, UModalDialog)

 public:
  enum Command : int32_t { kOk = 96547, kCancel = 96548, kRename = 96549, kDelete = 96550 };

  // "Organize Presets" without a title. The list is held (retain) and cloned into the working copy.
  explicit UOrganizePresetsDialog(FPresetList* list, const char* title = nullptr);
  UOrganizePresetsDialog(const UOrganizePresetsDialog&) = delete;
  ~UOrganizePresetsDialog() override;
  CmObject* clone() const override { return nullptr; }  // bound to its list

  // The buttons' commands: rename the selected row, delete every selected row (working copy and
  // view), OK (the list takes the working copy, then the dialog closes), Cancel (only closes).
  void update(CmObject* changedObject, int32_t code) override;
  void rename();
  void deleteSelected();
  void accept();

  // Runs the dialog; true when OK took the working copy.
  bool run();

  FPresetList* getWorkingCopy() const { return workingCopy; }
  UStringList* getListView() const { return listView; }
  UControl* getButton(int32_t command) const;

 private:
  void addCommandButton(const URectCoords& frame, const char* title, int32_t command);

  FPresetList* list;         // retained
  FPresetList* workingCopy;  // owned
  UStringList* listView = nullptr;
  bool accepted = false;
};
