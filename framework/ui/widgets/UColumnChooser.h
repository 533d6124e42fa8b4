// UColumnChooser: the dialog in which the user shows, hides, reorders and sizes the columns of a
// list. Live, it edits the list itself and puts back a saved copy on Cancel; otherwise it edits a
// copy that OK writes back. Its view is the skin template "chooseColumnsDlg" built through the
// template factory; the template's "columns" view becomes a matrix view of the columns.
// User-interface thread only.
#pragma once

#include <cstdint>

#include "framework/ui/graphics/URect.h"
#include "framework/ui/views/values/FValueTable.h"

class UColumnList;
class UColumnChooserDef;
class UMatrixView;

class UColumnChooser : public FController {
  CM_CLASS_NAME_OPERATIONS(UColumnChooser, FController)

 public:
  static constexpr const char* kTemplateName = "chooseColumnsDlg";
  // The template as the skin carries it.
  static const char* const kTemplate;
  enum Tag : int32_t { kUp = 100, kDown = 101, kShow = 102, kHide = 103, kOk = 1, kCancel = -1, kWidth = 104 };
  // The list view's style: vertical bar, border, row selection, single selection, a kept
  // selection and selection on the press.
  static constexpr uint32_t kListStyle = 0x5C0012;
  static constexpr int32_t kListHeaderHeight = 16;

  // The list is retained.
  UColumnChooser(UColumnList* list, bool live);
  ~UColumnChooser() override;

  // Builds the dialog from the template and runs it modally. False when there is no template.
  // A dialog closed without OK counts as cancelled.
  bool run();

  UValue* findValue(const char* name) override { return values.findValue(name); }
  // A custom view of the template: the node is the view's attribute set ("name" and "size" as
  // "left,top,right,bottom"); only "columns" gets a view.
  UView* createView(CmObject* node, void* extra) override;
  // The list view on that rectangle for the name "columns", else null.
  UView* createCustomView(const char* name, const URectCoords& frame);

  void update(CmObject* changedObject, int32_t code) override;

  FValueTable& getValues() { return values; }
  // The list the dialog changes: the target itself when live, else the copy.
  UColumnList* getEditedList() const { return edited; }
  UMatrixView* getListView() const { return listView; }

  // Selecting a row refreshes the values; toggling shows or hides a hideable column.
  void refresh();
  void toggle(int32_t row);

 private:
  friend class UColumnChooserDef;
  int32_t selectedRow() const;
  void moveSelected(int32_t by);
  void finish(bool confirmed);

  FValueTable values;
  UColumnList* target;        // counted
  UColumnList* edited;        // counted: the target when live
  UColumnList* saved = nullptr;  // live: the state to restore on Cancel
  UMatrixView* listView = nullptr;  // in the dialog's tree, not counted
  UColumnChooserDef* cells = nullptr;  // owned by the list view
  bool live;
  bool finished = false;
};
