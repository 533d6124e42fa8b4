// UCustomViewSetupController: the dialog in which the user sorts a custom view's items and shows
// or hides them, two lists over the view's settings: the visible items and the hidden ones.
// Fixed items are in neither list. The dialog comes from the skin template the caller names; its
// buttons bind to "showItems", "hideItems", "moveUp" and "moveDown", and its lists are the nodes
// "visibleItems" and "hiddenItems". User-interface thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/ui/views/values/FValueTable.h"
#include "framework/ui/widgets/UMatrixDef.h"
#include "framework/desk/windows/dialogs/UDialogController.h"

class UCustomSettingsItem;
class UCustomViewSettings;

// The rows of one of the dialog's lists: the settings' items, in their order, that are not fixed
// and whose hidden state equals the list's.
class UCustomItemListDef : public UMatrixDef {
  CM_DECLARE_CLASS_NAME(UCustomItemListDef, UMatrixDef)

 public:
  UCustomItemListDef(UCustomViewSettings* settings, bool hidden) : settings(settings), hidden(hidden) {}
  UCustomItemListDef(const UCustomItemListDef& other) = default;

  // Sets the view's row count when it changed, else with `redraw` redraws it; nothing without a
  // view.
  void refill(bool redraw);
  int32_t countRows() const;
  // Null for a row beyond the list.
  UCustomSettingsItem* itemAt(int32_t row) const;
  // The selected rows' items, first row first.
  std::vector<UCustomSettingsItem*> selectedItems() const;

  bool prepareRows() override;
  // An item the settings cannot show now is drawn grey where the list draws black.
  bool drawCell(UDrawDevice& device, const URectCoords& cell, int32_t column, int32_t row) override;

 private:
  UCustomViewSettings* settings;  // not counted
  bool hidden;
};

class UCustomViewSetupController : public UDialogController {
  CM_CLASS_NAME_OPERATIONS(UDialogController, CmObject)

 public:
  enum Tag : int32_t { kShowItems = 100, kHideItems = 101, kMoveUp = 102, kMoveDown = 103 };
  // The list views' style: vertical scroll bar, border, selection.
  static constexpr uint32_t kListStyle = 262162;
  static constexpr int32_t kListHeaderHeight = 16;

  // The settings outlive the controller; it follows them while it lives.
  UCustomViewSetupController(const char* templateName, UCustomViewSettings* settings);
  UCustomViewSetupController(const UCustomViewSetupController&) = delete;
  ~UCustomViewSetupController() override;
  CmObject* clone() const override { return nullptr; }  // bound to its settings and dialog

  UValue* findValue(const char* name) override { return values.findValue(name); }
  // "visibleItems" and "hiddenItems" become the two lists; the builder makes every other node.
  UView* createView(CmObject* node, void* extra) override;
  using UDialogController::createView;
  void update(CmObject* changedObject, int32_t code) override;

  UCustomItemListDef* getVisibleList() const { return visibleList; }
  UCustomItemListDef* getHiddenList() const { return hiddenList; }

 private:
  void toggleSelected(bool show);
  void moveSelected(bool up);

  FValueTable values;
  UCustomViewSettings* settings;  // not counted
  UCustomItemListDef* visibleList = nullptr;  // owned by its view
  UCustomItemListDef* hiddenList = nullptr;   // owned by its view
};
