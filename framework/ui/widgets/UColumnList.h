// UColumnList: the shared, persistent description of a list's columns: the columns in display
// order (hidden ones stay in place), list-wide flags and the sorting column; and the "columns"
// style words of skins.
//
// Sections: flags; construction; building; lookup by position, visible index, number and x;
// widths and visibility; moving; sorting and flags; persistence.
//
// Dependents hear change code 1 (kChanged) on every structural, width, visibility and sort change,
// synchronously. The transient flags kSortChanged, kDirectionToggled and kVisibilityChanged are
// set only while such a notification runs. User-interface thread only.
#pragma once

#include <cstdint>

#include "framework/core/CmLinkedList.h"
#include "framework/core/CmObject.h"
#include "framework/ui/widgets/UColumn.h"
#include "framework/ui/widgets/UStyleWords.h"

class CmBitSet;

// Supplies the best width of a column (a double click on its resize zone asks for it).
class IColumnWidthProvider {
 public:
  virtual int32_t getBestColumnWidth(int32_t columnNumber) = 0;

 protected:
  ~IColumnWidthProvider() = default;
};

class UColumnList : public CmObject {
  CM_DECLARE_CLASS(UColumnList, CmObject)

 public:
  static constexpr uint16_t kMovable = 0x1;           // new columns are movable
  static constexpr uint16_t kResizable = 0x2;         // the header reacts to the mouse
  static constexpr uint16_t kTranslated = 0x4;        // titles are translated
  static constexpr uint16_t kSortable = 0x8;          // the list sorts; new columns are sortable
  static constexpr uint16_t kHideable = 0x10;         // new columns are hideable
  static constexpr uint16_t kDescending = 0x20;
  static constexpr uint16_t kSortChanged = 0x40;        // transient
  static constexpr uint16_t kDirectionToggled = 0x80;  // transient
  static constexpr uint16_t kVisibilityChanged = 0x100;  // transient
  static constexpr int32_t kChanged = 1;                 // the change code dependents hear
  // Version 0 stored one int32 of flags and no sorting column after the columns.
  static constexpr uint16_t kArchiveVersion = 1;

  // The class creator's list: movable columns, resizable header.
  UColumnList() : UColumnList(kMovable | kResizable) {}
  explicit UColumnList(uint16_t flags);
  // Clones the columns; copies flags and sorting column but not the width provider.
  UColumnList(const UColumnList& other);
  // Copies all four, the width provider included. Dependents are not told.
  UColumnList& operator=(const UColumnList& other);
  ~UColumnList() override;

  // --- Building -------------------------------------------------------------------------------
  // A width below 0 with a title measures the title in the scheme's column font plus 11; a width
  // still not above 0 adds nothing (null). Column flags are derived from the list flags (see the
  // definition). The new column's number is the column count before adding. The list keeps the
  // column; the pointer is borrowed.
  UColumn* addColumn(int32_t width, const char* title, int32_t minimumWidth = -1, uint32_t flags = 0);
  // Number 0 for the new column, every other column's number one higher; no measuring.
  UColumn* insertColumnFirst(int32_t width, const char* title, int32_t minimumWidth = -1, uint32_t flags = 0);
  // The new column takes the number `position`; columns at that position or later get one more.
  UColumn* insertColumnAt(int32_t position, int32_t width, const char* title, int32_t minimumWidth = -1,
                          uint32_t flags = 0);
  void removeAllColumns();
  // Leaves the other columns' numbers alone.
  bool removeColumn(UColumn* column);
  // Removes the visible column at that index and renumbers the columns above it.
  bool removeColumnAt(int32_t visibleIndex);

  // --- Lookup ---------------------------------------------------------------------------------
  int32_t getColumnCount() const { return columns.count(); }
  int32_t getVisibleCount() const;
  int32_t getVisibleWidth() const;
  // The column at a display position, hidden ones included.
  UColumn* columnAt(int32_t position) const { return static_cast<UColumn*>(columns.at(position)); }
  int32_t positionOf(const UColumn* column) const;
  UColumn* columnAtVisibleIndex(int32_t visibleIndex) const;
  UColumn* findColumn(int32_t number) const;
  UColumn* findColumnByName(const char* name) const;
  // left = the visible widths before the column, right = left + its width.
  bool getColumnRange(int32_t position, int32_t& left, int32_t& right) const;
  bool getColumnRangeByNumber(int32_t number, int32_t& left, int32_t& right) const;
  // Spans of the visible columns accumulate from x = 0; -1 when x meets none.
  int32_t visibleIndexAt(int32_t x) const;
  int32_t columnNumberAt(int32_t x) const;
  int32_t visibleIndexOfNumber(int32_t number) const;
  int32_t numberOfVisibleIndex(int32_t visibleIndex) const;

  // --- Widths and visibility (each change notifies kChanged) ----------------------------------
  bool setMinWidth(int32_t number, int32_t width);
  // Refuses a width below the column's minimum.
  bool setColumnWidth(int32_t number, int32_t width);
  // A column that is not hideable stays shown. Hiding the sorting column makes 0 the sorting
  // column and notifies with kSortChanged beside kVisibilityChanged.
  bool setColumnVisible(int32_t number, bool show);
  // Hideable columns are shown exactly when their number's bit is set, the others always.
  bool applyVisibility(const CmBitSet& shown);
  // False for an empty list; else the set is sized to the column count and holds the numbers of
  // the visible columns.
  bool getVisibleSet(CmBitSet& shown) const;

  // --- Moving ---------------------------------------------------------------------------------
  // Refuses a move of a fixed column or across one (positions from and to included).
  bool moveColumn(int32_t from, int32_t to);

  // --- Sorting and flags ----------------------------------------------------------------------
  int32_t getSortColumn() const { return sortColumn; }
  void setSortColumn(int32_t number) { sortColumn = static_cast<int16_t>(number); }
  IColumnWidthProvider* getWidthProvider() const { return widthProvider; }
  void setWidthProvider(IColumnWidthProvider* provider) { widthProvider = provider; }
  uint16_t getFlags() const { return flags; }
  void setFlags(uint16_t f) { flags = f; }
  bool hasFlag(uint16_t bit) const { return (flags & bit) != 0; }
  void setFlag(uint16_t bit, bool on) { flags = on ? (flags | bit) : (flags & ~bit); }
  bool isMovable() const { return hasFlag(kMovable); }
  void setMovable(bool on) { setFlag(kMovable, on); }
  bool isResizable() const { return hasFlag(kResizable); }
  bool isSortable() const { return hasFlag(kSortable); }
  void setSortable(bool on) { setFlag(kSortable, on); }
  bool isHideable() const { return hasFlag(kHideable); }
  void setHideable(bool on) { setFlag(kHideable, on); }
  bool isDescending() const { return hasFlag(kDescending); }
  void setDescending(bool on) { setFlag(kDescending, on); }
  bool isSortChanged() const { return hasFlag(kSortChanged); }
  bool isDirectionToggled() const { return hasFlag(kDirectionToggled); }

  // A press on a header cell of a sortable column: the sorting column toggles its direction
  // (kDirectionToggled), another column becomes the sorting column, ascending. Notifies with
  // kSortChanged.
  void sortBy(int32_t number);
  // Tells the dependents of a change (code kChanged) with the transient bits set for its duration.
  void notifyChange(uint16_t transientBits = 0);

  // --- Persistence ----------------------------------------------------------------------------
  // Archive: the columns as an object list, int16 flags, int16 sorting column. Attributes:
  // "Columns" (objects of class "UColumn"), "Flags", "SortingCol". Reading replaces the columns
  // and sets kTranslated.
  bool loadFromArchive(FBinaryArchive& archive) override;
  bool storeToArchive(FBinaryArchive& archive) const override;
  bool storeAttributes(FAttributes& attributes) const override;
  bool loadAttributes(FAttributes& attributes) override;

 private:
  UColumn* makeColumn(int32_t width, const char* title, int32_t minimumWidth, uint32_t flags, int32_t number);
  // Shows or hides one column; hiding the sorting column makes 0 sort and marks kSortChanged.
  // True when the column changed.
  bool showColumn(UColumn& column, bool show);

  CmLinkedList columns;  // owns its columns
  uint16_t flags = 0;
  int16_t sortColumn = 0;
  IColumnWidthProvider* widthProvider = nullptr;
};

// The "columns" element's style words: each sets its list flag on a new column list.
inline constexpr UStyleWord kColumnStyleWords[] = {
    {"move", UColumnList::kMovable},   {"size", UColumnList::kResizable}, {"translate", UColumnList::kTranslated},
    {"sort", UColumnList::kSortable}, {"hideable", UColumnList::kHideable},
};
// The list flags of a style text; unknown words add nothing.
uint16_t columnListFlagsFromStyle(const char* style);
