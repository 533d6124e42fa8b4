/*
 * Lays out the items of a row or column group, shares its length among them and keeps the window's
 * size limits in step with the tree of nested groups. Inserting or removing an item first looks
 * for a sizable sibling to give or take the space; failing that the group changes its own length,
 * and the change travels up through setSubviewFrame from group to group and on to the window. Each
 * such edit ends by recomputing the limits from the outermost group. Mouse handling is separate:
 * dragging a separator moves length between two neighbours and leaves the group's own frame alone.
 */
#include "framework/desk/script/UCustomGroupView.h"

#include <algorithm>

#include "framework/core/FMessage.h"
#include "framework/ui/graphics/UControllerFacade.h"
#include "framework/ui/graphics/UCursor.h"
#include "framework/desk/script/UCustomViewSettings.h"
#include "framework/ui/skin/UIDescription.h"
#include "framework/ui/skin/UIViewNodes.h"
#include "framework/ui/skin/UIWizard.h"
#include "framework/ui/windows/UWindow.h"

namespace {

constexpr int32_t kUnbounded = UCustomGroupView::kUnbounded;
constexpr int32_t kSeparatorReach = 5;

// Limits add up without wrapping: an unbounded child keeps the group unbounded.
int32_t saturatingAdd(int32_t a, int32_t b) {
  // The sum is taken in 64 bits and then clamped, so kUnbounded + 20 stays kUnbounded instead of
  // turning negative.
  const int64_t sum = int64_t{a} + b;
  return static_cast<int32_t>(std::clamp<int64_t>(sum, -int64_t{kUnbounded} - 1, kUnbounded));
}

// An all-zero rectangle stands for "no limits given": childLimits tests a template's size limit
// this way, and groupLimits skips children, such as empty groups, that report it.
bool isZero(const URectCoords& r) { return r.left == 0 && r.top == 0 && r.right == 0 && r.bottom == 0; }

// Looks the item's template up by name, then by the alternative name if there is one. The result
// is null without an active wizard or description, or when neither name is found, so callers must
// test it.
UITemplateNode* templateFor(const UCustomSettingsItem& item) {
  UIWizard* wizard = UIWizard::getActive();
  UIDescription* description = wizard != nullptr ? wizard->getDescription() : nullptr;
  if (description == nullptr) return nullptr;
  UIDescriptionNode* node = description->findTemplate(item.name.text());
  if (node == nullptr && !item.alternative.isEmpty()) node = description->findTemplate(item.alternative.text());
  return static_cast<UITemplateNode*>(node);
}

// The class name is tested before the static cast, so null and views of other kinds both come back
// as null.
UCustomGroupView* asGroup(UView* view) {
  return view != nullptr && view->isKindOf("UCustomGroupView") ? static_cast<UCustomGroupView*>(view) : nullptr;
}
const UCustomGroupView* asGroup(const UView* view) {
  return view != nullptr && view->isKindOf("UCustomGroupView") ? static_cast<const UCustomGroupView*>(view) : nullptr;
}

// Lifted as far as the window takes it: a minimum of zero would leave the old one in place.
void liftLimits(UWindow& window) { window.setSizeLimits(URectCoords{1, 1, kUnbounded, kUnbounded}); }

}  // namespace

// The group starts with an empty frame and gets its length from what is inserted: a first view 120
// long finds no free space and no sibling to shrink, so the group grows by 120.
UCustomGroupView::UCustomGroupView(bool vertical, bool withSeparators, int32_t attachment)
    : URowColumn(URectCoords{}, kLayoutFlags | (vertical ? 0 : URowColumnLayout::kRow)), separators(withSeparators) {
  setAttachment(attachment);
}

// The cursor was set in this view's name, so it has to be withdrawn before the view goes away. The
// controller may already be gone by then.
UCustomGroupView::~UCustomGroupView() {
  if (showsResizeCursor)
    if (UControllerFacade* controller = UControllerFacade::get()) controller->setCursor(nullptr, this);
}

int32_t UCustomGroupView::extentOf(const UView& view) const {
  return layout.isRow() ? view.getFrame().width() : view.getFrame().height();
}

int32_t UCustomGroupView::crossExtentOf(const UView& view) const {
  return layout.isRow() ? view.getFrame().height() : view.getFrame().width();
}

// Negative when the children together are longer than the group: a group of 300 holding 120 and 90
// has 90 free, one holding 200 and 150 has -50.
int32_t UCustomGroupView::freeSpace() const {
  int32_t used = 0;
  for (const UView* child : getSubviews()) used = saturatingAdd(used, extentOf(*child));
  return extentOf(*this) - used;
}

// Moves the far edge and keeps the near one. The frame is set on the view itself, so the parent's
// setSubviewFrame does not run and siblings are not refitted; callers arrange the group or set its
// frame themselves.
void UCustomGroupView::setExtent(UView& view, int32_t extent) {
  URectCoords r = view.getFrame();
  (layout.isRow() ? r.right : r.bottom) = (layout.isRow() ? r.left : r.top) + extent;
  view.setFrame(r, true);
}

bool UCustomGroupView::isSizableItemView(const UView* view) const {
  const UCustomSettingsItem* item = itemOf(view);
  return item != nullptr && (item->style & UCustomSettingsItem::kSizable) != 0;
}

UView* UCustomGroupView::viewOf(const UCustomSettingsItem* item) const {
  for (const Entry& e : entries)
    if (e.item == item) return e.view;
  return nullptr;
}

UCustomSettingsItem* UCustomGroupView::itemOf(const UView* view) const {
  for (const Entry& e : entries)
    if (e.view == view) return e.item;
  return nullptr;
}

// A view that is not sizable is pinned to its current size, with minimum equal to maximum. For a
// sizable one the template's own size limit wins. Without it the minimum is the smaller of
// template and current size, and the maximum is open in the directions the view is attached to.
// For a 200 x 100 template, a view now 150 x 120 and attached right but not bottom gets (150, 100,
// kUnbounded, 120).
URectCoords UCustomGroupView::childLimits(const UView* child) const {
  if (const UCustomGroupView* group = asGroup(child)) return group->groupLimits();
  const int32_t w = child->getFrame().width(), h = child->getFrame().height();
  if (!isSizableItemView(child)) return URectCoords{w, h, w, h};
  // itemOf cannot return null here, because isSizableItemView has just found an item for this
  // view.
  const UITemplateNode* node = templateFor(*itemOf(child));
  if (node != nullptr && !isZero(node->sizeLimit)) return node->sizeLimit;
  int32_t templateW = w, templateH = h;
  if (node != nullptr) {
    URectCoords r = node->getRect();
    if (r.isEmpty()) r = node->getBounds();
    templateW = r.width();
    templateH = r.height();
  }
  const int32_t attachment = child->getAttachment();
  return URectCoords{std::min(templateW, w), std::min(templateH, h),
                     (attachment & kAttachRight) != 0 ? kUnbounded : w,
                     (attachment & kAttachBottom) != 0 ? kUnbounded : h};
}

URectCoords UCustomGroupView::groupLimits() const {
  if (countSubviews() == 0) return URectCoords{};
  const bool row = layout.isRow();
  // Along the axis the minima add up; across it the tightest child decides.
  int32_t alongMin = 0, alongMax = 0, crossMin = kUnbounded, crossMax = kUnbounded;
  for (const UView* child : getSubviews()) {
    const URectCoords l = childLimits(child);
    if (isZero(l)) continue;
    const int32_t childAlongMin = row ? l.left : l.top, childAlongMax = row ? l.right : l.bottom;
    const int32_t childCrossMin = row ? l.top : l.left, childCrossMax = row ? l.bottom : l.right;
    alongMin = saturatingAdd(alongMin, childAlongMin);
    // The running minimum also lifts the maximum, so a row of two fixed children, 50 and 80 wide,
    // ends with 130 for both. One unbounded child makes the whole axis unbounded.
    alongMax = std::max({alongMax, alongMin, childAlongMax});
    crossMin = std::min(crossMin, childCrossMin);
    crossMax = std::min(crossMax, childCrossMax);
  }
  return row ? URectCoords{alongMin, crossMin, alongMax, crossMax} : URectCoords{crossMin, alongMin, crossMax, alongMax};
}

// A negative delta asks a child to shrink, a positive one to grow, and the change is never split.
// With delta -30, a child of 100 whose minimum is 80 is passed over, since 70 is too small; a
// following child of 150 with the same minimum becomes 120, and -30 is returned.
int32_t UCustomGroupView::takeSpace(int32_t delta) {
  const bool row = layout.isRow();
  for (UView* child : getSubviews()) {
    if (!isSizableItemView(child)) continue;
    const URectCoords l = childLimits(child);
    const int32_t extent = saturatingAdd(extentOf(*child), delta);
    if (extent < (row ? l.left : l.top)) continue;
    setExtent(*child, extent);
    return delta;
  }
  return 0;
}

void UCustomGroupView::resizeGroup(int32_t delta) {
  URectCoords r = getFrame();
  (layout.isRow() ? r.right : r.bottom) = saturatingAdd(layout.isRow() ? r.right : r.bottom, delta);
  setOwnFrame(r);
}

// Goes through the parent where there is one, so that a parent group can refit its other children
// and pass the change further up. The earlier guard state is put back afterwards, which keeps an
// outer guard in force when calls nest.
void UCustomGroupView::setOwnFrame(const URectCoords& frame) {
  // The group places its children itself: their attachments must not stretch them meanwhile.
  const bool wasGuarded = (getFlags() & kNoAutoLayout) != 0;
  setNoAutoLayout(true);
  if (UView* parent = getParent())
    parent->setSubviewFrame(this, frame, true);
  else
    setFrame(frame, true);
  setNoAutoLayout(wasGuarded);
}

void UCustomGroupView::insertItem(UCustomSettingsItem* item, UView* view, int32_t position) {
  if (view == nullptr) return;
  const bool sizable = item != nullptr && (item->style & UCustomSettingsItem::kSizable) != 0;
  const int32_t wanted = extentOf(*view);
  const int32_t free = freeSpace();
  // Registered first so that the view counts as a sizable item while space is shared.
  entries.push_back(Entry{item, view});
  // With 50 free and 120 wanted, a sibling is asked to give up 70. If none can, a sizable view is
  // squeezed into the 50, while a fixed view, or any view when nothing is free, makes the group
  // grow by the missing amount.
  if (free < wanted) {
    if (takeSpace(free - wanted) == 0) {
      if (free < 1 || !sizable)
        resizeGroup(wanted - free);
      else
        setExtent(*view, free);
    }
  } else if (free > wanted && sizable) {
    setExtent(*view, free);
  }
  // A sizable view narrower than the group across the axis is stretched to the group's full cross
  // extent; a wider one is left as it is.
  if (sizable && crossExtentOf(*view) < crossExtentOf(*this)) {
    URectCoords r = view->getFrame();
    (layout.isRow() ? r.bottom : r.right) = (layout.isRow() ? r.top : r.left) + crossExtentOf(*this);
    view->setFrame(r, true);
  }
  // The view joins the subviews after the sizing, so freeSpace and takeSpace above have measured
  // the siblings alone. A position out of range lands at the nearer end.
  insertSubviewAt(view, std::clamp(position, 0, countSubviews()));
  updateSizeLimits();
}

void UCustomGroupView::removeItem(UCustomSettingsItem* item) {
  auto found = std::find_if(entries.begin(), entries.end(), [item](const Entry& e) { return e.item == item; });
  if (found == entries.end()) return;
  UView* view = found->view;
  entries.erase(found);
  // The extent is read while the view is still held; after the release below the view must not be
  // touched.
  const int32_t freed = extentOf(*view);
  UView::removeSubview(view);
  view->release();
  // takeSpace returns all of the freed extent or 0, so the group either keeps its length or
  // shrinks by the whole amount.
  const int32_t taken = takeSpace(freed);
  if (taken < freed) resizeGroup(taken - freed);
  arrange();
  updateSizeLimits();
}

// The walk up does not stop at views of other kinds, so the topmost group is found even when plain
// containers lie between groups. While the tree is not in a window nothing happens.
void UCustomGroupView::updateSizeLimits() {
  UCustomGroupView* root = this;
  for (UView* up = getParent(); up != nullptr; up = up->getParent())
    if (UCustomGroupView* group = asGroup(up)) root = group;
  auto* window = dynamic_cast<UWindow*>(root->getWindow());
  if (window == nullptr) return;
  URectCoords l = root->groupLimits();
  const bool wasMaximized = window->isMaximized();
  // A window cannot stay maximized once the tree is bounded in either direction. The old limits
  // are lifted before it is restored, so that they do not constrain the size it returns to.
  if (wasMaximized && (l.right != kUnbounded || l.bottom != kUnbounded)) {
    liftLimits(*window);
    window->maximize(false);
    if (UView* custom = root->findParentOfClass("UCustomView")) custom->setFrame(custom->getFrame(), true);
  }
  window->setMaximizable(l.right == kUnbounded && l.bottom == kUnbounded);
  UPointCoords windowSize;
  window->getSize(windowSize);
  // The limits describe the root group, so whatever the window shows around it is added. A window
  // of 640 x 480 with a root of 620 x 400 adds 20 and 80, turning a minimum of 300 x 200 into 320
  // x 280.
  const int32_t dx = windowSize.x - root->getFrame().width(), dy = windowSize.y - root->getFrame().height();
  l.setCoords(saturatingAdd(l.left, dx), saturatingAdd(l.top, dy), saturatingAdd(l.right, dx), saturatingAdd(l.bottom, dy));
  window->setSizeLimits(l);
  if (wasMaximized) window->setSize(UPointCoords{l.left, l.top});
}

// The window's limits are lifted first because the old maximum could refuse the larger size. They
// stay lifted on return; insertItem and removeItem restore them through their closing
// updateSizeLimits call.
void UCustomGroupView::grow(UView* view, int32_t dx, int32_t dy) {
  if (dx == 0 && dy == 0) return;
  for (UView* v = view; v != nullptr; v = v->getParent()) {
    if (auto* window = dynamic_cast<UWindow*>(v)) {
      liftLimits(*window);
      UPointCoords size;
      window->getSize(size);
      window->setSize(UPointCoords{saturatingAdd(size.x, dx), saturatingAdd(size.y, dy)});
      return;
    }
    URectCoords r = v->getFrame();
    r.right = saturatingAdd(r.right, dx);
    r.bottom = saturatingAdd(r.bottom, dy);
    v->setFrame(r, true);
    // The walk ends at the custom view and so never reaches the window, which is why the window is
    // enlarged here by the same change.
    if (!v->isKindOf("UCustomView")) continue;
    if (auto* window = dynamic_cast<UWindow*>(v->getWindow())) {
      liftLimits(*window);
      UPointCoords size;
      window->getSize(size);
      window->setSize(UPointCoords{saturatingAdd(size.x, dx), saturatingAdd(size.y, dy)});
    }
    v->setFrame(v->getFrame(), true);
    return;
  }
}

// For a nested group this does more than set a frame: all non-empty children get one common cross
// extent, the group's frame is refitted around them, and the difference is handed to the parent
// group or, at the top, to grow. Other subviews take the ordinary row and column path.
bool UCustomGroupView::setSubviewFrame(UView* subview, const URectCoords& frame, bool redraw) {
  UCustomGroupView* child = asGroup(subview);
  if (child == nullptr) return URowColumn::setSubviewFrame(subview, frame, redraw);
  URectCoords target = frame;
  if (target.isEmpty()) target.setCoords(target.left, target.top, target.left, target.top);
  const URectCoords before = child->getFrame();
  UView::setSubviewFrame(child, target, redraw);
  const bool row = layout.isRow();
  const std::vector<UView*> children = getSubviews();
  int32_t largest = 0, smallest = kUnbounded;
  for (const UView* c : children) {
    largest = std::max(largest, crossExtentOf(*c));
    smallest = std::min(smallest, crossExtentOf(*c));
  }
  const bool childRow = child->getLayout().isRow();
  const int32_t grewBy = childRow ? target.width() - before.width() : target.height() - before.height();
  // In a column whose children are 200 wide, a nested row growing to 260 pulls the others to 260,
  // the largest; shrinking it back to 200 brings them down to the smallest. An emptied child picks
  // the largest, since the smallest would be its own 0 and would collapse its siblings.
  const int32_t cross = grewBy > 0 || target.isEmpty() ? largest : smallest;
  int32_t along = 0;
  for (UView* c : children) {
    URectCoords r = c->getFrame();
    // Empty children stay empty rather than being given a cross extent.
    if (!r.isEmpty()) {
      (row ? r.bottom : r.right) = (row ? r.top : r.left) + cross;
      if (r.isNotEqual(c->getFrame())) UView::setSubviewFrame(c, r, redraw);
    }
    along = saturatingAdd(along, extentOf(*c));
  }
  URectCoords mine = getFrame();
  const URectCoords old = mine;
  (row ? mine.right : mine.bottom) = (row ? mine.left : mine.top) + along;
  (row ? mine.bottom : mine.right) = (row ? mine.top : mine.left) + cross;
  if (mine.isNotEqual(old)) {
    // A parent group repeats the same refit one level up, so grow runs just once, from the
    // outermost group of the chain.
    if (UCustomGroupView* parent = asGroup(getParent())) {
      parent->setSubviewFrame(this, mine, redraw);
    } else {
      const bool wasGuarded = (getFlags() & kNoAutoLayout) != 0;
      setNoAutoLayout(true);
      setFrame(mine, redraw);
      setNoAutoLayout(wasGuarded);
      if (getParent() != nullptr) grow(getParent(), mine.width() - old.width(), mine.height() - old.height());
    }
  }
  // Placing the children comes last, when their sizes and the group's own frame are settled.
  arrange();
  return true;
}

// Calls the base view's drawing directly and bypasses URowColumn.
bool UCustomGroupView::draw(const URectCoords& update) { return UView::draw(update); }

bool UCustomGroupView::findSeparator(const UPointCoords& where, UView*& first, UView*& second) const {
  first = second = nullptr;
  if (!separators) return false;
  const URectCoords square{where.x - kSeparatorReach, where.y - kSeparatorReach, where.x + kSeparatorReach,
                           where.y + kSeparatorReach};
  std::vector<UView*> met;
  for (UView* child : getSubviews())
    if (child->getFrame().intersects(square)) met.push_back(child);
  if (met.size() != 2) return false;
  const bool row = layout.isRow();
  const auto nearEdge = [row](const UView* v) { return row ? v->getFrame().left : v->getFrame().top; };
  // Subview order need not match position, so the pair is put in order by near edge. In a row with
  // children at 0..100 and 104..200, a point at x = 102 reaches from 97 to 107 and meets both.
  if (nearEdge(met[1]) < nearEdge(met[0])) std::swap(met[0], met[1]);
  for (const UView* v : met)
    if (itemOf(v) == nullptr && asGroup(v) == nullptr) return false;
  first = met[0];
  second = met[1];
  return true;
}

void UCustomGroupView::updateCursor(const UPointCoords& where) {
  UControllerFacade* controller = UControllerFacade::get();
  if (controller == nullptr) return;
  UView* first = nullptr;
  UView* second = nullptr;
  const bool over = findSeparator(where, first, second);
  // Only changes are passed on: the arrow is not set again on every move.
  if (over == showsResizeCursor) return;
  showsResizeCursor = over;
  controller->setCursor(over ? UCursor::get(layout.isRow() ? UCursor::kSizeHorizontal : UCursor::kSizeVertical) : nullptr,
                        this);
}

bool UCustomGroupView::mouseMove(const UPointCoords& where) {
  URowColumn::mouseMove(where);
  if (separators) updateCursor(where);
  return true;
}

bool UCustomGroupView::mouseEnter(const UPointCoords& where) {
  URowColumn::mouseEnter(where);
  if (separators) updateCursor(where);
  return true;
}

bool UCustomGroupView::mouseLeave(const UPointCoords& where) {
  URowColumn::mouseLeave(where);
  // The flag is reset even without a controller, so the next entry starts from a known state and
  // sets the cursor again if needed.
  if (showsResizeCursor)
    if (UControllerFacade* controller = UControllerFacade::get()) controller->setCursor(nullptr, this);
  showsResizeCursor = false;
  return true;
}

bool UCustomGroupView::mouseDown(const UPointCoords& where) {
  // The base class goes first, so a press it handles never starts a separator drag.
  if (URowColumn::mouseDown(where)) return true;
  UView* first = nullptr;
  UView* second = nullptr;
  if (!findSeparator(where, first, second)) return false;
  trackSeparator(where, first, second);
  return true;
}

// Runs its own loop until the button is released or polling ends, so mouseDown does not return
// before the drag is over.
void UCustomGroupView::trackSeparator(const UPointCoords& where, UView* first, UView* second) {
  UControllerFacade* controller = UControllerFacade::get();
  if (controller == nullptr) return;
  const bool row = layout.isRow();
  const URectCoords firstStart = first->getFrame(), secondStart = second->getFrame();
  const int32_t startEdge = row ? firstStart.right : firstStart.bottom;
  // The edge stays where both children keep within their limits; it stops at the first bound.
  const URectCoords firstLimits = childLimits(first), secondLimits = childLimits(second);
  // The outer edges of the pair stay fixed and just the shared edge moves. With children at 0..100
  // and 100..300, minima of 50 and 80 and no maxima, the edge may go from 50 to 220, so a drag 150
  // to the right stops at 220. The sums use 64 bits because an edge plus kUnbounded would overflow
  // 32.
  const int64_t aNear = row ? firstStart.left : firstStart.top, bFar = row ? secondStart.right : secondStart.bottom;
  const int64_t lowest = std::max(aNear + (row ? firstLimits.left : firstLimits.top),
                                  bFar - (row ? secondLimits.right : secondLimits.bottom));
  const int64_t highest = std::min(aNear + (row ? firstLimits.right : firstLimits.bottom),
                                   bFar - (row ? secondLimits.left : secondLimits.top));
  // No position satisfies both children, so there is nothing to drag; std::clamp below also
  // requires ordered bounds.
  if (lowest > highest) return;
  // The release's own position counts: a quick drag may end on it.
  while (controller->poll()) {
    const bool down = controller->getMouseButtons() != 0;
    UPointCoords local = controller->getMousePosition();
    screenToLocal(local);
    // The edge moves by the pointer's distance from the press, so it does not jump when the press
    // was a few pixels beside it.
    const int64_t wanted = int64_t{startEdge} + (row ? local.x - where.x : local.y - where.y);
    const auto edge = static_cast<int32_t>(std::clamp(wanted, lowest, highest));
    URectCoords a = first->getFrame(), b = second->getFrame();
    if (edge != (row ? a.right : a.bottom)) {
      (row ? a.right : a.bottom) = edge;
      (row ? b.left : b.top) = edge;
      UWindowDrawHold hold(this);
      // The base version is named explicitly: this class's own override would refit the whole
      // group, and possibly the window, if one of the two is a nested group.
      UView::setSubviewFrame(first, a, true);
      UView::setSubviewFrame(second, b, true);
    }
    if (!down) break;
  }
}

int32_t UCustomGroupView::handleMessage(FMessage& message) {
  // Lets other code request a recomputation by message, without needing this class's type.
  if (message.isMessage("updateSizeLimits")) {
    updateSizeLimits();
    return 1;
  }
  return URowColumn::handleMessage(message);
}
