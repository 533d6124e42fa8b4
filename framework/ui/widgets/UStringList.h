// The ready-made text lists on the matrix view: UStringList (one column of texts, an integer
// selection value, in-place editing, separators, a bold row), its cell source UStringListDef, and
// UStringListWithTranslation (shown translations kept sorted, each entry knowing its key).
// User-interface thread only.
#pragma once

#include <cstdint>

#include "framework/core/CmLinkedList.h"
#include "framework/core/CmString.h"
#include "framework/ui/graphics/UFont.h"
#include "framework/ui/views/values/UValueKinds.h"
#include "framework/ui/widgets/UMatrixDef.h"
#include "framework/ui/widgets/UMatrixView.h"

class CmContainer;
class UColumnList;
class CmIterator;

// A text with a 32-bit id the owner chooses (an index, a number, an object's address). Stored as
// the text alone.
class CmStringWithId : public CmString {
  CM_DECLARE_CLASS_NAME(CmStringWithId, CmString)

 public:
  CmStringWithId() = default;
  CmStringWithId(const char* text, int32_t id) : CmString(text), id(id) {}
  CmStringWithId(const CmStringWithId& other) = default;

  int32_t getId() const { return id; }

 private:
  int32_t id = 0;
};

class UStringList;

// Draws and edits the entries of a string list. During a full draw it walks the entries with an
// iterator, one step a row, so drawing a page is linear in the rows above it instead of
// quadratic. Outside a draw an entry is found by its index from the last one looked up (or from
// the first when that lies behind), so the row-by-row walk of type-ahead stays linear too.
class UStringListDef : public UMatrixDef {
  CM_DECLARE_CLASS_NAME(UStringListDef, UMatrixDef)

 public:
  UStringListDef(CmLinkedList* entries, UFont* font, bool translate);
  UStringListDef(const UStringListDef& other);
  ~UStringListDef() override;

  bool drawCell(UDrawDevice& device, const URectCoords& cell, int32_t column, int32_t row) override;
  bool clickCell(const URectCoords& cell, int32_t column, int32_t row, bool byKeyboard) override;
  const char* getRowText(int32_t row) override;
  void beginDraw() override;
  void nextRow() override;
  void endDraw() override;
  // The in-place editor's value: its text replaces the selected entry's.
  void update(CmObject* changedObject, int32_t code) override;

  // The list changed its entries: the remembered position may point at a removed one.
  void forgetLookup();

 private:
  CmString* entryAt(int32_t row);
  UStringList* list() const;

  CmLinkedList* entries;
  UFont* font;
  CmIterator* drawIterator = nullptr;
  uint8_t translate;
  CmIterator* lookupIterator = nullptr;  // at entry lookupIndex
  int32_t lookupIndex = 0;
};

class UStringList : public UMatrixView {
  CM_CLASS_NAME_OPERATIONS(UStringList, UMatrixView)
  // A copy is a list of its own with copies of the entries, over a cell source of its own; it
  // shares the column list and keeps the list flags, font, bold row and selection.
  CmObject* clone() const override;

 public:
  // listFlags.
  static constexpr uint32_t kEditOnDoubleClick = 0x1;  // also on a keyboard activation of the cell
  static constexpr uint32_t kEditOnClick = 0x2;
  static constexpr uint32_t kTranslate = 0x4;
  // An entry of this text is a separator line, never translated.
  static constexpr const char* kSeparator = "~-~";

  // The frame's height is cut to whole rows of the scheme's "listrowheight"; a title makes a
  // header with one column of that title.
  UStringList(const URectCoords& frame, uint32_t style, uint32_t listFlags = 0, const char* title = nullptr);
  ~UStringList() override;

  // --- Entries: each change of their number sets the row count and the selection's maximum -----
  virtual void addString(const char* text);
  // In ascending order; with kTranslate by the translated texts, the entry keeping its key.
  virtual void addStringSorted(const char* text);
  // Before the entry at index; at the end for index = count.
  virtual void insertString(int32_t index, const char* text);
  virtual void setString(int32_t index, const char* text);
  // Replaces every entry by one of each text of the container (its CmString elements).
  virtual void setStrings(const CmContainer& texts);
  // A selection on that index becomes -1.
  virtual void removeAt(int32_t index);
  virtual void removeAll();
  // The shared empty text when there is no such entry.
  const char* getString(int32_t index) const;
  int32_t getCount() const { return entries.count(); }

  // --- Selection value: the selected index, -1 for none --------------------------------------
  int32_t getSelectedIndex() const { return selectionValue.getValue(); }
  // Also selects that row alone (-1: none), so the list shows what the value says.
  void setSelectedIndex(int32_t index);
  // The selection value answers to the controller with that tag, as a control's value does.
  void setController(CmObject* controller, int32_t tag);
  UIntValue& getSelectionValue() { return selectionValue; }

  void setFont(const UFont& newFont);
  const UFont& getFont() const { return font; }
  int32_t getBoldRow() const { return boldRow; }
  void setBoldRow(int32_t row);
  uint32_t getListFlags() const { return listFlags; }

  // What the ready-made lists share: a column list of one column under a title (null without a
  // title), and rows as high as the scheme's "listrowheight", the vertical scroll step with them.
  static UColumnList* makeTitleColumns(const char* title);
  static void applyListRowHeight(UMatrixView& list);

  // The selection value follows the row selection.
  void selectRow(int32_t row) override;
  void deselectRow(int32_t row) override;
  void deselectAll() override;

 protected:
  // The copy's column list, font, bold row and list state become this list's.
  void copyStringListStateTo(UStringList& copy) const;
  // Changing the entries directly must end with entriesChanged.
  CmLinkedList& getEntries() { return entries; }
  // Row count and selection maximum after the number of entries changed.
  void entriesChanged();
  void forgetLookup();
  // With a horizontal scroll bar column 0 grows to fit the text.
  void widenFor(const char* text);
  CmString* entryAt(int32_t index) const { return static_cast<CmString*>(entries.at(index)); }

 private:
  int32_t boldRow = -1;
  uint32_t listFlags;
  UIntValue selectionValue;
  UFont font;
  CmLinkedList entries;
};

// A string list whose shown texts are translations kept in ascending order, each entry's id the
// index of its untranslated key.
class UStringListWithTranslation : public UStringList {
  CM_CLASS_NAME_OPERATIONS(UStringListWithTranslation, UStringList)
  // As its base, each entry keeping its key.
  CmObject* clone() const override;

 public:
  UStringListWithTranslation(const URectCoords& frame, uint32_t style, const char* title = nullptr);
  ~UStringListWithTranslation() override;

  // With translate the shown entry is the translation of text and its key is text; otherwise the
  // entry shows text under the given key.
  void addString(const char* text, bool translate, const char* key);
  using UStringList::addString;
  // shown: the row's text; otherwise its key. Null when there is none.
  const char* getText(int32_t row, bool shown) const;
  void removeAll() override;
  int32_t getKeyCount() const { return keys.count(); }

 private:
  CmLinkedList keys;
};
