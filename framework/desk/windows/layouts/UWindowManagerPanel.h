// The window manager's user-facing side: the panel that lists the workspaces and the layouts
// side by side with a button for every manager operation and option (its content comes from the
// skin template "WindowManagerPanel"), the cell source that draws and edits the two lists, and
// the small dialog that names a new or recaptured layout or workspace.
#pragma once

#include <cstdint>

#include "framework/ui/views/values/FValueTable.h"
#include "framework/ui/widgets/UMatrixDef.h"
#include "framework/ui/windows/UModalDialog.h"
#include "framework/ui/windows/UPanel.h"

class ULabel;
class UMatrixView;
class UTextEdit;
class UWindowLayout;
class UWindowManager;
class UWindowManagerPanel;

// Draws and edits one of the panel's lists: the workspaces, or the current layout list.
class UWindowManagerListDef : public UMatrixDef {
  CM_DECLARE_CLASS_NAME(UWindowManagerListDef, UMatrixDef)

 public:
  enum Column : int32_t { kNumber = 0, kName, kLocked, kId };
  // Name edits report under 1000 + row; id edits under 23000 + row.
  static constexpr int32_t kNameTag = 1000, kIdTag = 23000;

  UWindowManagerListDef() = default;
  UWindowManagerListDef(UWindowManagerPanel* panel, bool workspaces) : panel(panel), workspaces(workspaces) {}
  UWindowManagerListDef(const UWindowManagerListDef& other) = default;

  bool drawCell(UDrawDevice& device, const URectCoords& cell, int32_t column, int32_t row) override;
  bool clickCell(const URectCoords& cell, int32_t column, int32_t row, bool byKeyboard) override;
  bool keyDown(const UKeyCode& key) override;
  void update(CmObject* changedObject, int32_t code) override;

  // A press on a cell, the double click decided by the caller.
  bool cellClicked(const URectCoords& cell, int32_t column, int32_t row, bool directEdit, bool doubleClick);
  void activateRow(int32_t row);
  // The id popup: "Undefined", a separator, "1" … "9"; the chosen item's position (the
  // separator counted) less one becomes the id.
  void chooseId(const URectCoords& cell, int32_t row);

  void setKeepOpen(UValue* value) { keepOpen = value; }
  UWindowLayout* entryAt(int32_t row) const;

 private:
  UWindowManagerPanel* panel = nullptr;
  UValue* keepOpen = nullptr;  // the panel's
  bool workspaces = false;
};

class UWindowManagerPanel : public UPanel, public FControllerInterface {
  CM_DECLARE_CLASS(UWindowManagerPanel, UPanel)

 public:
  enum Tag : int32_t {
    kNewWorkspace = 0, kRemoveWorkspace, kActivateWorkspace, kNewLayout, kRemoveLayout, kRestoreLayout,
    kUseIds, kKeepOpen, kProjectLayouts, kOk, kLayoutToWorkspace, kWorkspaceToLayout, kAutoInstantiate,
  };
  static constexpr const char* kTemplateName = "WindowManagerPanel";

  // An empty panel with no window (what a lookup by class name makes).
  UWindowManagerPanel() = default;
  // The panel over the manager: the values, the content of the template and the size limits.
  explicit UWindowManagerPanel(UWindowManager& manager);
  UWindowManagerPanel(const UWindowManagerPanel& other) : UPanel(other), FControllerInterface(other) {}
  ~UWindowManagerPanel() override;

  // Brings the open panel to front, or opens a new one.
  static void openPanel();

  // FControllerInterface.
  UValue* findValue(const char* name) override;
  UView* createView(CmObject* node, void* extra) override;
  UView* viewCreated(UView* view, CmObject* node) override;
  int32_t handleMessage(FMessage& message) override { return UPanel::handleMessage(message); }

  void update(CmObject* changedObject, int32_t code) override;
  // The list made for "workspaceList" or "layoutList" (null for other names).
  UMatrixView* createList(const char* name, const URectCoords& frame);
  void refreshList(UMatrixView* list);
  UMatrixView* getWorkspaceList() const { return workspaceList; }
  UMatrixView* getLayoutList() const { return layoutList; }
  ULabel* getTitleLabel() const { return titleLabel; }
  UValue* valueByTag(int32_t tag) { return values.findValueByTag(tag); }
  bool isKeepOpen() { return values.getIntByTag(kKeepOpen) > 0; }

 private:
  void retitle();
  void addRowAndEdit(UMatrixView* list, int32_t position);
  void removeSelected(UMatrixView* list, bool workspaces);

  UWindowManager* manager = nullptr;  // the manager outlives its panels
  FValueTable values;
  UMatrixView* workspaceList = nullptr;
  UMatrixView* layoutList = nullptr;
  ULabel* titleLabel = nullptr;
};

// Asks the name of a new or recaptured layout or workspace.
class UNewLayoutDialog : public UModalDialog {
  CM_CLASS_NAME_OPERATIONS(UNewLayoutDialog, UModalDialog)
  CmObject* clone() const override { return nullptr; }  // a dialog runs once

 public:
  UNewLayoutDialog(UWindowLayout& layout, const char* title);
  UNewLayoutDialog(const UNewLayoutDialog& other) = delete;

  void update(CmObject* changedObject, int32_t code) override;
  bool isAccepted() const { return accepted; }
  UTextEdit* getEdit() const { return edit; }
  // The manager's way of asking: runs the dialog; true when confirmed.
  static bool ask(UWindowLayout& layout, const char* title);

 private:
  bool accepted = false;
  UWindowLayout* layout;
  UTextEdit* edit = nullptr;
};
