// UView layout: frames, the attachment rule on size changes, fitting around the subviews, and
// rows and columns that make or close room for a view.
#include <algorithm>

#include "framework/ui/views/tree/UView.h"

namespace {
bool isVertical(int32_t direction) { return (direction & UView::kVertical) != 0; }
bool isForward(int32_t direction) { return (direction & UView::kForward) != 0; }

// The edges along the axis: near is where the rows start in the direction, far where they end.
int32_t nearEdge(const URectCoords& r, int32_t direction) {
  if (isVertical(direction)) return isForward(direction) ? r.top : r.bottom;
  return isForward(direction) ? r.left : r.right;
}
int32_t farEdge(const URectCoords& r, int32_t direction) {
  if (isVertical(direction)) return isForward(direction) ? r.bottom : r.top;
  return isForward(direction) ? r.right : r.left;
}
int32_t& nearEdgeOf(URectCoords& r, int32_t direction) {
  if (isVertical(direction)) return isForward(direction) ? r.top : r.bottom;
  return isForward(direction) ? r.left : r.right;
}

bool stretchesAlong(const UView& view, int32_t direction) {
  const int32_t both = isVertical(direction) ? (UView::kAttachTop | UView::kAttachBottom)
                                             : (UView::kAttachLeft | UView::kAttachRight);
  return (view.getFlags() & both) == both;
}

// c lies wholly beyond s's far edge.
bool whollyBeyond(const URectCoords& c, const URectCoords& s, int32_t direction) {
  const int32_t far = farEdge(s, direction);
  return isForward(direction) ? nearEdge(c, direction) >= far : nearEdge(c, direction) <= far;
}

void moveAlong(URectCoords& r, int32_t direction, int32_t distance) {
  if (isVertical(direction))
    r.offset(0, distance);
  else
    r.offset(distance, 0);
}

// Moves each collected sibling by `shift` along the axis; one that stretches with both edges of
// the axis moves only its near edge, and the siblings wholly beyond its far edge stay.
void shiftSiblings(UView& parent, std::vector<UView*>& siblings, int32_t direction, int32_t shift) {
  for (size_t i = 0; i < siblings.size(); ++i) {
    UView* s = siblings[i];
    if (!s) continue;
    URectCoords r = s->getFrame();
    if (stretchesAlong(*s, direction)) {
      int32_t& edge = nearEdgeOf(r, direction);
      edge = geometry::add(edge, shift);
      for (size_t j = i + 1; j < siblings.size(); ++j)
        if (siblings[j] && whollyBeyond(siblings[j]->getFrame(), s->getFrame(), direction)) siblings[j] = nullptr;
    } else {
      moveAlong(r, direction, shift);
    }
    if (r.isNotEqual(s->getFrame())) parent.setSubviewFrame(s, r, true);
  }
}
}  // namespace

bool UView::setFrame(const URectCoords& newFrame, bool redraw) {
  if (!frame.isNotEqual(newFrame)) return true;
  const URect oldBounds(bounds);
  const URect oldFrame(frame);
  if (parent && redraw) invalidateChange(oldFrame, newFrame);
  frame = newFrame;
  updateBounds();
  sizeChanged(oldBounds);
  if (oldFrame.left != frame.left || oldFrame.top != frame.top) moved();
  return true;
}

void UView::invalidateChange(const URectCoords& old, const URectCoords& r) {
  if (old.left != r.left || old.top != r.top) {
    parent->invalidate(old);
    parent->invalidate(r);
    return;
  }
  // Only the size changes: the strips between the old and new right and bottom edges, taken in
  // this order so that a later case wins where several apply.
  URectCoords a, b;
  if (old.right >= r.right && old.bottom >= r.bottom) {
    a = {r.right, old.top, old.right, old.bottom};
    b = {old.left, r.bottom, r.right, old.bottom};
  }
  if (old.right <= r.right && old.bottom <= r.bottom) {
    a = {old.right, old.top, r.right, r.bottom};
    b = {old.left, old.bottom, old.right, r.bottom};
  }
  if (old.right >= r.right && old.bottom <= r.bottom) {
    a = {r.right, old.top, old.right, old.bottom};
    b = {old.left, old.bottom, r.right, r.bottom};
  }
  if (old.right <= r.right && old.bottom >= r.bottom) {
    a = {old.right, old.top, r.right, r.bottom};
    b = {old.left, r.bottom, old.right, old.bottom};
  }
  // Each strip takes the old right or bottom border with it, plus one pixel.
  if (!a.isEmpty()) {
    a.left = geometry::sub(a.left, 1 + geometry::sub(old.width(), bounds.right));
    parent->invalidate(a);
  }
  if (!b.isEmpty()) {
    b.top = geometry::sub(b.top, 1 + geometry::sub(old.height(), bounds.bottom));
    parent->invalidate(b);
  }
}

void UView::updateFrame() {}

void UView::updateBounds() { bounds.setSize(frame.width(), frame.height()); }

void UView::moved() {
  for (UView* s : getSubviews()) s->moved();
}

bool UView::sizeChanged(const URectCoords& oldBounds) {
  if (countSubviews() > 0 && !(flags & kNoAutoLayout)) {
    const int32_t dx = geometry::sub(bounds.width(), oldBounds.width());
    const int32_t dy = geometry::sub(bounds.height(), oldBounds.height());
    for (UView* s : getSubviews()) {
      const int32_t f = s->flags;
      if (!(f & (kAttachAll | kRelayoutOnParentSize))) continue;
      URectCoords r = s->frame;
      if (f & kAttachRight) {
        r.right = geometry::add(r.right, dx);
        if (!(f & kAttachLeft)) r.left = geometry::add(r.left, dx);
      }
      if (f & kAttachBottom) {
        r.bottom = geometry::add(r.bottom, dy);
        if (!(f & kAttachTop)) r.top = geometry::add(r.top, dy);
      }
      if (r.isNotEqual(s->frame))
        s->setFrame(r, (f & kVisible) != 0);
      else if (f & kRelayoutOnParentSize)
        s->sizeChanged(URect(s->bounds));  // no change in size: it lays its content out again
    }
  }
  changed(kSizeChanged);
  return true;
}

bool UView::setSubviewFrame(UView* subview, const URectCoords& newFrame, bool redraw) {
  if (subview) subview->setFrame(newFrame, redraw);
  return true;
}

void UView::sizeToFit(int32_t rightMargin, int32_t bottomMargin) {
  if (countSubviews() == 0) return;
  URectCoords extent{30000, 30000, -30000, -30000};
  for (UView* s : getSubviews()) extent.join(s->frame);
  // Only the right and bottom extents count: the content is taken to start at the origin.
  URectCoords r = frame;
  if (bottomMargin >= 0)
    r.bottom = geometry::add(r.top, extent.bottom + bottomMargin + geometry::sub(frame.height(), bounds.height()));
  if (rightMargin >= 0)
    r.right = geometry::add(r.left, extent.right + rightMargin + geometry::sub(frame.width(), bounds.width()));
  if (!r.isNotEqual(frame)) return;
  if (parent)
    parent->setSubviewFrame(this, r, isVisible());
  else
    setFrame(r, false);
}

bool UView::collectSiblingsBeyond(const std::vector<UView*>& subviews, std::vector<UView*>& out, const UView* v,
                                  int32_t direction) {
  out.clear();
  bool meets = false;
  const URectCoords& vf = v->frame;
  for (UView* c : subviews) {
    if (c == v) continue;
    const URectCoords& cf = c->frame;
    if (cf.intersects(vf)) meets = true;
    const bool across = isVertical(direction) ? (cf.left <= vf.right && vf.left <= cf.right)
                                              : (cf.top <= vf.bottom && vf.top <= cf.bottom);
    const bool beyond = isForward(direction) ? nearEdge(cf, direction) >= nearEdge(vf, direction)
                                             : nearEdge(cf, direction) <= nearEdge(vf, direction);
    if (across && beyond) out.push_back(c);
  }
  // Nearest first; a stable sort keeps equal edges in list order.
  std::stable_sort(out.begin(), out.end(), [direction](const UView* a, const UView* b) {
    return isForward(direction) ? nearEdge(a->frame, direction) < nearEdge(b->frame, direction)
                                : nearEdge(a->frame, direction) > nearEdge(b->frame, direction);
  });
  return meets;
}

bool UView::insertSubviewPushing(UView* view, int32_t distance, int32_t direction) {
  if (!view) return false;
  if (countSubviews() == 0) return addSubview(view);
  std::vector<UView*> beyond;
  if (!collectSiblingsBeyond(getSubviews(), beyond, view, direction)) return addSubview(view);
  const int32_t extent = isVertical(direction) ? view->frame.height() : view->frame.width();
  const int32_t shift = geometry::add(extent, distance);
  shiftSiblings(*this, beyond, direction, isForward(direction) ? shift : geometry::sub(0, shift));
  addSubview(view);
  return true;
}

bool UView::removeSubviewPulling(UView* view, int32_t direction) {
  if (!view) return false;
  std::vector<UView*> beyond;
  collectSiblingsBeyond(getSubviews(), beyond, view, direction);
  if (beyond.empty()) return removeSubview(view);
  const int32_t gap = isForward(direction) ? geometry::sub(nearEdge(beyond[0]->frame, direction), nearEdge(view->frame, direction))
                                           : geometry::sub(nearEdge(view->frame, direction), nearEdge(beyond[0]->frame, direction));
  shiftSiblings(*this, beyond, direction, isForward(direction) ? geometry::sub(0, gap) : gap);
  removeSubview(view);
  return true;
}
