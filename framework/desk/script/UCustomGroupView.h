// UCustomGroupView: one group of a user-configurable view, a row or a column whose sizable items
// share the space, with optional draggable separators between its children. Nested group views
// form a tree whose size limits the window follows (minimum and maximum size, the maximize box).
//
// Size limits are rectangles read as (minimum width, minimum height, maximum width, maximum
// height), kUnbounded for no limit. User-interface thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/ui/views/tree/URowColumn.h"

class UCustomSettingsItem;
class UWindow;

class UCustomGroupView : public URowColumn {
  CM_DECLARE_CLASS_NAME(UCustomGroupView, URowColumn)

 public:
  static constexpr int32_t kUnbounded = 2147483647;
  // The row/column flags of every group view: equal cross extents, no auto layout while it
  // sizes itself.
  static constexpr int32_t kLayoutFlags = 264;

  UCustomGroupView(bool vertical, bool separators, int32_t attachment);
  ~UCustomGroupView() override;

  bool isVertical() const { return !layout.isRow(); }
  bool hasSeparators() const { return separators; }

  // Takes over the caller's reference on the view; the item is remembered (not owned) as the
  // one the view shows. The view gets its extent from the free space or a sizable sibling, or
  // the group grows; the position counts subviews.
  void insertItem(UCustomSettingsItem* item, UView* view, int32_t position);
  // Removes and releases the item's view and gives the freed extent back.
  void removeItem(UCustomSettingsItem* item);
  UView* viewOf(const UCustomSettingsItem* item) const;
  UCustomSettingsItem* itemOf(const UView* view) const;
  int32_t countItems() const { return static_cast<int32_t>(entries.size()); }

  URectCoords groupLimits() const;
  // The limits of one subview: a group's own, a sizable item's from its template, else its
  // current size.
  URectCoords childLimits(const UView* child) const;
  // Hands the limits of the outermost group view to its window, enabling the maximize box only
  // while the tree can grow both ways.
  void updateSizeLimits();

  // Grows the view and its ancestors up to the custom view (and that view's window) by the
  // change; without a custom view up to and including the window.
  static void grow(UView* view, int32_t dx, int32_t dy);

  bool setSubviewFrame(UView* subview, const URectCoords& frame, bool redraw) override;
  bool draw(const URectCoords& update) override;
  bool mouseDown(const UPointCoords& where) override;
  bool mouseMove(const UPointCoords& where) override;
  bool mouseEnter(const UPointCoords& where) override;
  bool mouseLeave(const UPointCoords& where) override;
  int32_t handleMessage(FMessage& message) override;

  // The two children that meet within five pixels of the point, in order along the axis;
  // false unless exactly two meet there and both are item or group views.
  bool findSeparator(const UPointCoords& where, UView*& first, UView*& second) const;

 private:
  struct Entry {
    UCustomSettingsItem* item;
    UView* view;
  };

  int32_t extentOf(const UView& view) const;
  int32_t crossExtentOf(const UView& view) const;
  int32_t freeSpace() const;
  // The first sizable item view that stays within its limits after changing by the delta
  // takes it all; the delta, or 0 when none could.
  int32_t takeSpace(int32_t delta);
  void resizeGroup(int32_t delta);
  void setOwnFrame(const URectCoords& frame);
  void setExtent(UView& view, int32_t extent);
  bool isSizableItemView(const UView* view) const;
  void trackSeparator(const UPointCoords& where, UView* first, UView* second);
  void updateCursor(const UPointCoords& where);

  std::vector<Entry> entries;
  bool separators;
  bool showsResizeCursor = false;
};
