// URackView, a column of expandable sections that remembers which are open, and URackSlotColumn,
// a column that shows an owner's slots up to the last used one plus one empty slot.
#pragma once

#include <cstdint>

#include "framework/core/CmLinkedList.h"
#include "framework/ui/views/tree/URowColumn.h"

class FAttributes;
class FMessage;

// What a rack needs of its sections ("UExpandView"s): their expanded state and the name their
// state is stored under. The section classes implement it beside UView.
class IRackSection {
 public:
  virtual bool isExpanded() const = 0;
  // False when the section has nothing to show or hide.
  virtual bool setExpanded(bool state) = 0;
  // Null or empty when the section's state has no name.
  virtual const char* getPersistenceName() const = 0;

 protected:
  ~IRackSection() = default;
};

class URackView : public URowColumn {
  CM_DECLARE_CLASS_NAME(URackView, URowColumn)

 public:
  // A column whose section states are stored with its window.
  explicit URackView(const URectCoords& frame = URectCoords{});
  // The copy has no sections: they belong to the original's subviews.
  URackView(const URackView& other);
  ~URackView() override;

  // A "UExpandView" joins the section list the first time it is added. Sections stay in the
  // list after removal; the list keeps them alive until the rack goes.
  bool addSubview(UView* view) override;
  // Answers 1 to "UExpandViewAware".
  int32_t handleMessage(FMessage& message) override;

  int32_t countSections() const { return sections.count(); }
  UView* getSection(int32_t index) const;
  // The first expanded section's index, or -1.
  int32_t getExpandedIndex() const;
  bool isAllCollapsed() const { return getExpandedIndex() < 0; }
  // True expands the view and collapses the others; false collapses only the view. Null does
  // nothing.
  void expandExclusive(UView* view, bool state);
  void setAllExpanded(bool state);
  void expandFirst();
  // The section after the expanded one, or the first when none or the last is expanded.
  void expandNext();
  // The section before the expanded one, or the last.
  void expandPrevious();
  // By persistence name; null when none has it.
  UView* findExpandView(const char* name) const;
  void setExpandedByName(const char* name, bool state, bool exclusive);
  bool isExpandedByName(const char* name) const;
  // Section i gets bit i.
  void setExpandedStates(uint32_t bits);

  // One integer per section, named by its persistence name: 1 expanded, 0 collapsed.
  bool storeAttributes(FAttributes& attributes) const override;
  bool loadAttributes(FAttributes& attributes) override;

 private:
  CmLinkedList sections;
};

// What a slot column asks of the slots' owner; the tag says which owner's slots.
class URackSlotSource {
 public:
  virtual int32_t getSlotCount(int32_t tag) = 0;
  virtual bool isSlotEmpty(int32_t index, int32_t tag) = 0;
  // A new view for the slot, with one reference for the caller; null when none can be made.
  virtual UView* createSlotView(int32_t index, int32_t tag) = 0;

 protected:
  ~URackSlotSource() = default;
};

// Reports the class name "URowColumn". Its i-th subview shows slot i.
class URackSlotColumn : public URowColumn {
 public:
  // The source is not retained and must outlive the column.
  URackSlotColumn(const URectCoords& frame, int32_t tag, URackSlotSource* source);
  URackSlotColumn(const URackSlotColumn& other) = default;
  CmObject* clone() const override { return ::cm::cloneOf(this); }

  // Follows a slot that became used or empty; false for an index outside the slots.
  bool updateSlot(int32_t index);
  // "Update Slot" with the integer "Index" runs updateSlot and answers 1.
  int32_t handleMessage(FMessage& message) override;
  // Gives the parent this column's width and height unless it has them already.
  void fitParent();

  int32_t getTag() const { return tag; }

 private:
  bool slotShownEmpty(int32_t index);

  int32_t tag = 0;
  URackSlotSource* source = nullptr;
};
