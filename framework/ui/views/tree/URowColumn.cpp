// URowColumnLayout's rules (stacking, spreading, wrapping, hiding, grids, fitting) and the
// container view that applies them whenever its content changes.
#include "framework/ui/views/tree/URowColumn.h"

#include <algorithm>
#include <vector>

namespace {
// Along the layout's direction: the near and far edge and the extent.
int32_t rowColumnNear(const URectCoords& r, bool row) { return row ? r.left : r.top; }
int32_t rowColumnFar(const URectCoords& r, bool row) { return row ? r.right : r.bottom; }
int32_t rowColumnExtent(const URectCoords& r, bool row) { return row ? r.width() : r.height(); }

// Moves the child without resizing it. It calls the child's setFrame and not the container's
// setSubviewFrame, which in URowColumn would start another arrangement.
void rowColumnPlace(UView& child, int32_t x, int32_t y) {
  URectCoords r = child.getFrame();
  r.moveTo(UPointCoords{x, y});
  child.setFrame(r, true);
}

}  // namespace

// --- URowColumnLayout ------------------------------------------------------------------------

void URowColumnLayout::init(int32_t layoutFlags) {
  *this = URowColumnLayout{};
  // The record was just reset, so earlier margins, item size and suspension are gone; setFlags is
  // the call that keeps them.
  flags = layoutFlags;
}

void URowColumnLayout::setMarginAndSpacing(int32_t x, int32_t y) { setMargins(x, y, x, y); }

void URowColumnLayout::setMargins(int32_t newMarginX, int32_t newMarginY, int32_t newSpacingX, int32_t newSpacingY) {
  marginX = newMarginX;
  marginY = newMarginY;
  spacingX = newSpacingX;
  spacingY = newSpacingY;
}

void URowColumnLayout::arrange(UView& container) const {
  // The empty case must stop here, because arrangeSpread divides by the number of children. When
  // several mode flags are set, wrapping wins over spreading and spreading over the grid.
  if (container.countSubviews() == 0 || suspended != 0) return;
  if (flags & kWrap) {
    arrangeWrapped(container);
    if (flags & kHideOverflow) hideOverflow(container);
  } else if (flags & kSpread) {
    arrangeSpread(container);
  } else if (flags & kGrid) {
    alignGrid(container);
  } else {
    arrangeStacked(container);
  }
}

void URowColumnLayout::arrangeSpread(UView& container) const {
  URectCoords inner{0, 0, container.getWidth(), container.getHeight()};
  inner.insetXY(marginX, marginY);
  // The local list stays steady even if setting a child's frame changes the container's subviews.
  const std::vector<UView*> children = container.getSubviews();
  const bool row = isRow();
  const int32_t start = rowColumnNear(inner, row);
  const double step = static_cast<double>(rowColumnExtent(inner, row)) / static_cast<double>(children.size());
  for (size_t k = 0; k < children.size(); ++k) {
    URectCoords r = inner;
    // Both edges are computed from the child's index, so neighbours share an edge and truncation
    // does not add up. An inner extent of 10 for four children gives a step of 2.5 and edges at 0,
    // 2, 5, 7 and 10. Spacing plays no part here.
    const auto nearEdge = static_cast<int32_t>(start + static_cast<double>(k) * step);
    const auto farEdge = static_cast<int32_t>(start + static_cast<double>(k + 1) * step);
    (row ? r.left : r.top) = nearEdge;
    (row ? r.right : r.bottom) = farEdge;
    children[k]->setFrame(r, true);
  }
}

void URowColumnLayout::arrangeStacked(UView& container) const {
  const bool row = isRow();
  const int32_t spacing = row ? spacingX : spacingY;
  int32_t p = row ? marginX : marginY;
  int32_t largestRight = 0;
  int32_t largestBottom = 0;
  const std::vector<UView*> children = container.getSubviews();
  for (UView* child : children) {
    // A child with an empty frame takes neither room nor spacing.
    if (child->getFrame().isEmpty()) continue;
    URectCoords r = child->getFrame();
    r.moveTo(row ? UPointCoords{p, marginY} : UPointCoords{marginX, p});
    // In a column with marginY 4 and spacingY 2, children 10 and 20 high start at 4 and 16, since
    // 4 + 10 + 2 = 16. With an itemSize of 15 the second starts at 21, whatever the first one's
    // height.
    p = itemSize == -1 ? geometry::add(rowColumnFar(r, row), spacing)
                       : geometry::add(geometry::add(rowColumnNear(r, row), itemSize), spacing);
    largestRight = std::max(largestRight, r.right);
    largestBottom = std::max(largestBottom, r.bottom);
    child->setFrame(r, true);
  }
  // Needs a second pass, because the largest edge is known only after the children have been
  // placed.
  if (flags & kEqualCross)
    for (UView* child : children) {
      URectCoords r = child->getFrame();
      (row ? r.bottom : r.right) = row ? largestBottom : largestRight;
      child->setFrame(r, true);
    }
  if (flags & kHideOverflow) {
    hideOverflow(container);
    return;
  }
  URectCoords frame = container.getFrame();
  // The largest edges already contain the leading margin, so only the trailing one is added.
  // Children ending at 36 with a marginY of 4 make the container 40 high.
  frame.right = geometry::add(geometry::add(frame.left, largestRight), marginX);
  frame.bottom = geometry::add(geometry::add(frame.top, largestBottom), marginY);
  resizeContainer(container, frame);
}

void URowColumnLayout::resizeContainer(UView& container, const URectCoords& frame) const {
  // Stopping on an unchanged frame lets nested columns that resize through one another settle
  // instead of going round again.
  if (!frame.isNotEqual(container.getFrame())) return;
  const bool guard = (flags & kNoAutoLayoutWhileSizing) != 0;
  const bool wasGuarded = (container.getFlags() & UView::kNoAutoLayout) != 0;
  if (guard) container.setNoAutoLayout(true);
  if (UView* parent = container.getParent())
    parent->setSubviewFrame(&container, frame, true);
  else
    container.setFrame(frame, true);
  // Puts back the earlier state rather than clearing the flag, so a guard set by an outer caller
  // survives.
  if (guard) container.setNoAutoLayout(wasGuarded);
}

void URowColumnLayout::arrangeWrapped(UView& container) const {
  const std::vector<UView*> children = container.getSubviews();
  if (children.empty()) return;
  const bool downwards = isRow();  // the row flag makes the flow run top to bottom
  const int32_t available = downwards ? geometry::sub(container.getHeight(), 2 * marginY)
                                      : geometry::sub(container.getWidth(), 2 * marginX);
  const URect& first = children.front()->getFrame();
  // Without an item size the first child's cross extent sets the thickness of each line; a thicker
  // child further on does not widen its line.
  const int32_t line = itemSize != -1 ? itemSize : (downwards ? first.width() : first.height());
  // The same flow for both directions: "along" runs within a line, "across" from line to line.
  const int32_t startAlong = downwards ? marginY : marginX;
  const int32_t startAcross = downwards ? marginX : marginY;
  const int32_t spacingAlong = downwards ? spacingY : spacingX;
  const int32_t spacingAcross = downwards ? spacingX : spacingY;
  const auto place = [downwards](UView& child, int32_t along, int32_t across) {
    rowColumnPlace(child, downwards ? across : along, downwards ? along : across);
  };
  int32_t along = startAlong;
  int32_t across = startAcross;
  for (UView* child : children) {
    const int32_t extent = rowColumnExtent(child->getFrame(), !downwards);
    // The first child of a line is placed even if it is too long, since a new line would not help
    // it. With no margins, a spacing of 5 and a width of 100, children 40 wide go to 0 and 45; the
    // third would end at 130 and starts the next line.
    if (along == startAlong || geometry::add(along, extent) <= available) {
      place(*child, along, across);
      along = geometry::add(along, geometry::add(extent, spacingAlong));
    } else {
      across = geometry::add(across, geometry::add(line, spacingAcross));
      place(*child, startAlong, across);
      along = geometry::add(startAlong, geometry::add(extent, spacingAlong));
    }
  }
}

void URowColumnLayout::hideOverflow(UView& container) const {
  const bool row = isRow();
  // Measured along the row flag's direction. Wrapped lines follow one another in that same
  // direction, so after wrapping it is whole lines that are tested against this limit.
  const int32_t limit = row ? geometry::sub(container.getWidth(), marginX) : geometry::sub(container.getHeight(), marginY);
  bool haveFirst = false;
  int32_t firstNear = 0;
  for (UView* child : container.getSubviews()) {
    const URect& r = child->getFrame();
    const int32_t n = rowColumnNear(r, row);
    if (!haveFirst) {
      haveFirst = true;
      firstNear = n;
    }
    const int32_t farEdge = itemSize >= 0 ? geometry::add(n, itemSize) : rowColumnFar(r, row);
    // Compares near edges instead of taking just the first child: in a stack this spares the first
    // child, in a wrapped layout the whole first line.
    const bool leads = n <= firstNear && !(flags & kHideFirst);
    const bool visible = (child->getFlags() & UView::kVisible) != 0;
    // With a width of 100 and a marginX of 5, a child ending at 95 stays and one ending at 96 is
    // hidden. The visibility tests avoid hide and show calls that would change nothing.
    if (!leads && farEdge > limit) {
      if (visible) child->hide();
    } else if (!visible) {
      child->show();
    }
  }
}

void URowColumnLayout::alignGrid(UView& container) const {
  std::vector<URowColumn*> rows;
  // Children that are not of this class are left out of the grid; the check is what makes the cast
  // valid.
  for (UView* child : container.getSubviews())
    if (child->isKindOf("URowColumn")) rows.push_back(static_cast<URowColumn*>(child));
  std::vector<int32_t> extents;
  for (URowColumn* nested : rows) {
    const bool row = nested->getLayout().isRow();
    const std::vector<UView*> cells = nested->getSubviews();
    // Rows may have different numbers of cells, so the list grows to the longest row. Rows with
    // cells 30, 50 and 40, 20 wide give the extents 40 and 50.
    if (extents.size() < cells.size()) extents.resize(cells.size(), 0);
    for (size_t i = 0; i < cells.size(); ++i) extents[i] = std::max(extents[i], rowColumnExtent(cells[i]->getFrame(), row));
  }
  // A second loop, because an extent is final only after the last row has been measured.
  for (URowColumn* nested : rows) {
    const bool row = nested->getLayout().isRow();
    const std::vector<UView*> cells = nested->getSubviews();
    for (size_t i = 0; i < cells.size(); ++i) {
      URectCoords r = cells[i]->getFrame();
      if (row)
        r.right = geometry::add(r.left, extents[i]);
      else
        r.bottom = geometry::add(r.top, extents[i]);
      // Through the row's own hook, so that it stacks its cells again around the new extent.
      nested->setSubviewFrame(cells[i], r, true);
    }
  }
}

void URowColumnLayout::sizeChanged(UView& container, const URectCoords& oldBounds) const {
  const bool row = isRow();
  const URect& now = container.getBounds();
  if (flags & kSpread) {
    arrange(container);
  } else if (flags & kWrap) {
    // Only the extent along the flow can change where lines break. As the flow runs across the row
    // flag's direction, the test uses the opposite of row. Plain stacks and grids have no branch
    // here: they depend on their content, not on the container's size.
    if (rowColumnExtent(now, !row) != rowColumnExtent(oldBounds, !row)) arrange(container);
  } else if (flags & kHideOverflow) {
    if (rowColumnExtent(now, row) != rowColumnExtent(oldBounds, row)) hideOverflow(container);
  }
}

void URowColumnLayout::sizeToFit(UView& container, int32_t dx, int32_t dy) const {
  // The other branch names UView's version explicitly. A virtual call would reach
  // URowColumn::sizeToFit, which comes back here without end.
  if (flags & kWrap)
    fitWrapped(container);
  else
    container.UView::sizeToFit(geometry::add(marginX, dx), geometry::add(marginY, dy));
}

void URowColumnLayout::fitWrapped(UView& container) const {
  const std::vector<UView*> children = container.getSubviews();
  if (children.empty()) return;
  int32_t largestRight = 0;
  int32_t largestBottom = 0;
  for (UView* child : children) {
    // Children hidden as overflow are shown first, so the container grows to include them.
    if (!(child->getFlags() & UView::kVisible)) child->show();
    largestRight = std::max(largestRight, child->getFrame().right);
    largestBottom = std::max(largestBottom, child->getFrame().bottom);
  }
  URectCoords frame = container.getFrame();
  // Only the direction in which lines follow one another is fitted. The extent along the flow
  // decided the line breaks, and changing it would move them.
  if (isRow())
    frame.right = geometry::add(geometry::add(frame.left, largestRight), marginX);
  else
    frame.bottom = geometry::add(geometry::add(frame.top, largestBottom), marginY);
  resizeContainer(container, frame);
}

// --- URowColumn ------------------------------------------------------------------------------

URowColumn::URowColumn(const URectCoords& frame, int32_t layoutFlags) : UView(frame) { layout.init(layoutFlags); }

void URowColumn::setMarginAndSpacing(int32_t x, int32_t y) {
  layout.setMarginAndSpacing(x, y);
  arrange();
}

void URowColumn::setMargins(int32_t marginX, int32_t marginY, int32_t spacingX, int32_t spacingY) {
  layout.setMargins(marginX, marginY, spacingX, spacingY);
  arrange();
}

bool URowColumn::insertSubviewBefore(UView* view, UView* existing) {
  const std::vector<UView*> children = getSubviews();
  const auto at = std::find(children.begin(), children.end(), existing);
  // A view that was not found gives the list's end, so the index equals the number of children and
  // the new view goes last.
  return insertSubviewAt(view, static_cast<int32_t>(at - children.begin()));
}

bool URowColumn::insertSubviewAt(UView* view, int32_t index) {
  if (!UView::insertSubview(index, view)) return false;
  arrange();
  return true;
}

bool URowColumn::addSubview(UView* view) {
  if (!UView::addSubview(view)) return false;
  arrange();
  return true;
}

bool URowColumn::removeSubview(UView* view) {
  if (!UView::removeSubview(view)) return false;
  // As with adding, a refused change returns before this, so the layout runs only when the
  // subviews really changed.
  arrange();
  return true;
}

bool URowColumn::setSubviewFrame(UView* subview, const URectCoords& frame, bool redraw) {
  UView::setSubviewFrame(subview, frame, redraw);
  // The arrangement has the last word on position: in a stack the new size stays, but the child
  // moves back into its place and later ones shift.
  arrange();
  return true;
}

void URowColumn::attached(UView* parent) {
  // Arranged first, so the base class handles the attachment with the children already in place.
  arrange();
  UView::attached(parent);
}

bool URowColumn::sizeChanged(const URectCoords& oldBounds) {
  UView::sizeChanged(oldBounds);
  layout.sizeChanged(*this, oldBounds);
  return true;
}

void URowColumn::sizeToFit(int32_t dx, int32_t dy) { layout.sizeToFit(*this, dx, dy); }
