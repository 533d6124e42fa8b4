// The code-built key command editor's two small dialogs and what they share:
// - GKeyListDef: the cells of a table of key rows (key, category, command);
// - UMatrixKeyView: that table, in which pressing a key selects the row that has it;
// - UListKeyDialog ("Show List"): every key command in such a table;
// - UCommandSearchDialog ("Search"): a text field and the commands whose title or category match.
// Both tables use the column layout of the settings group "ListKeyDialog", which the list dialog
// stores when it goes, so widths the user changed there show in both from then on.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/app/GKeyCommand.h"
#include "framework/ui/widgets/UMatrixDef.h"
#include "framework/ui/widgets/UMatrixView.h"
#include "framework/ui/windows/UModalDialog.h"

class CmStr;
class GCommandManager;
class UColumnList;
class UStringValue;

// Rows: category text (translated), command text (title) and the key.
using GKeyRows = std::vector<CmRef<GKeyCommand>>;

class GKeyListDef : public UMatrixDef {
  CM_DECLARE_CLASS_NAME(GKeyListDef, UMatrixDef)

 public:
  enum Column : int32_t { kKeyColumn = 0, kCategoryColumn = 1, kCommandColumn = 2 };
  static constexpr int32_t kTextInset = 3;

  // The rows are borrowed and must outlive the definition.
  explicit GKeyListDef(const GKeyRows* rows);
  GKeyListDef(const GKeyListDef& other) = default;

  // The cell's text: the key translated, the category or the command.
  static void cellText(const GKeyCommand& row, int32_t column, CmStr& out);
  const GKeyCommand* rowAt(int32_t row) const;

  bool drawCell(UDrawDevice& device, const URectCoords& cell, int32_t column, int32_t row) override;
  bool keyDown(const UKeyCode& key) override;
  const char* getRowText(int32_t row) override;

 private:
  const GKeyRows* rows = nullptr;
};

class UMatrixKeyView : public UMatrixView {
 public:
  bool isClass(const char* className) const override {
    return ::cm::nameEquals(className, "UMatrixKeyView") || UMatrixView::isClass(className);
  }
  const char* getClassName() const override { return "UMatrixKeyView"; }
  bool isKindOf(const char* className) const override {
    return ::cm::nameEquals(className, "UMatrixKeyView") || UMatrixView::isKindOf(className);
  }

  static constexpr uint32_t kStyle = 67371034;

  // Takes over the columns; the rows are borrowed.
  UMatrixKeyView(const URectCoords& frame, const GKeyRows* rows, UColumnList* columns);

  // The first row with the key (compared as key commands compare keys) becomes the only selected
  // row and is scrolled into view; false, nothing changed, when no row has it.
  bool selectRowOfKey(const UKeyCode& key);
  bool keyDown(const UKeyCode& key) override;

 private:
  const GKeyRows* rows = nullptr;
};

class UListKeyDialog : public UModalDialog {
  CM_CLASS_NAME_OPERATIONS(UListKeyDialog, UModalDialog)
  CmObject* clone() const override { return nullptr; }  // a dialog over borrowed rows

 public:
  static constexpr const char* kSettingsGroup = "ListKeyDialog";
  static constexpr const char* kColumnsKey = "Columns";
  static constexpr int32_t kWidth = 490;
  static constexpr int32_t kHeight = 430;
  // The window keeps its size and place.
  static constexpr uint32_t kRememberedPlacement = 4096 | 8192;

  // The rows are borrowed and must outlive the dialog.
  UListKeyDialog(const URectCoords& frame, uint32_t style, const char* title, const GKeyRows* rows);
  UListKeyDialog(const UListKeyDialog&) = delete;
  ~UListKeyDialog() override;

  // Every key command of the registry: categories and commands in registry order, each
  // command's keys in table order; keys that are all zero are left out.
  static void collectRows(const GCommandManager& manager, GKeyRows& out);
  // A copy of the stored layout, or the default one (the caller owns it).
  static UColumnList* storedColumns();
  // The editor's "Show List": the dialog over the rows, run and released.
  static void show(const GCommandManager& manager);

  UMatrixKeyView* getTable() const { return table; }
  void update(CmObject* changedObject, int32_t code) override;

 private:
  UMatrixKeyView* table = nullptr;  // a subview
};

class UCommandSearchDialog : public UModalDialog {
  CM_CLASS_NAME_OPERATIONS(UCommandSearchDialog, UModalDialog)
  CmObject* clone() const override { return nullptr; }  // owns its results

 public:
  static constexpr uint32_t kStyle = 274675;

  UCommandSearchDialog();
  UCommandSearchDialog(const UCommandSearchDialog&) = delete;
  ~UCommandSearchDialog() override;

  // The commands whose title, or whose category's translated name, matches the text as a
  // wildcard pattern with "*" added at an end that has none, ignoring case; none for an empty
  // text. Each row carries the command's first key, or none.
  static void search(const GCommandManager& manager, const char* text, GKeyRows& out);

  // The category text and command title of the first selected row; false without one.
  bool getChosenCommand(CmStr& category, CmStr& title) const;
  UStringValue* getSearchText() const { return searchText; }
  UMatrixView* getTable() const { return table; }
  void update(CmObject* changedObject, int32_t code) override;

 private:
  UStringValue* searchText = nullptr;  // owned
  GKeyRows results;
  UMatrixView* table = nullptr;  // a subview
};
