// UView input: presses and releases down the tree, the focus they move, keys, hit tests,
// enabling and focus traversal.
#include <algorithm>

#include "framework/ui/graphics/UControllerFacade.h"
#include "framework/ui/views/tree/UView.h"

namespace {

// The subviews as they are now, each held while a handler runs, since a handler may remove
// or release its siblings.
class HeldSubviews {
 public:
  // The list is a copy, so handlers can change the view's own list while this one is walked.
  explicit HeldSubviews(const UView& view) : list(view.getSubviews()) {
    for (UView* s : list) s->addRef();
  }
  // A view whose other references went away while a handler ran is destroyed here, after the walk
  // is over.
  ~HeldSubviews() {
    for (UView* s : list) s->release();
  }
  HeldSubviews(const HeldSubviews&) = delete;
  HeldSubviews& operator=(const HeldSubviews&) = delete;
  const std::vector<UView*>& topMostFirst() {
    // The list is reversed in place, so the flag keeps a second call from turning it back to
    // bottom-first.
    if (!reversed) {
      std::reverse(list.begin(), list.end());
      reversed = true;
    }
    return list;
  }

 private:
  std::vector<UView*> list;
  bool reversed = false;
};

// The press point, in s's local coordinates, carried down to the local coordinates of `below`'s
// parent, which lies at or below s.
UPointCoords intoParentOf(const UView* below, const UView* s, UPointCoords p) {
  // The point is already in s's coordinates, so the climb stops before s. The chain is gathered
  // innermost first and applied in reverse: with s > a > b > below it holds b, a, and the point
  // passes through a, then b. When s is the direct parent, the chain is empty and the point stays
  // as it is.
  std::vector<const UView*> chain;
  for (const UView* v = below->getParent(); v && v != s; v = v->getParent()) chain.push_back(v);
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) (*it)->parentToLocal(p);
  return p;
}

// A primary press on a view that wants the focus gives it the focus, unless the focus view
// lies below it and the press lies inside that focus view.
void moveFocusOnPress(UView* s, const UPointCoords& inSubview) {
  // Without a controller there is no focus to move. The button comparison is exact, so a press
  // with further buttons or flags set in the same value moves nothing.
  UControllerFacade* controller = UControllerFacade::get();
  if (!controller || !s->wantsFocus() || controller->getMouseEventButtons() != UControllerFacade::kPrimaryButton)
    return;
  UView* focus = controller->getFocusView();
  if (focus == s) return;
  if (!focus || !s->isAncestorOf(focus)) {
    controller->setFocusView(s);
    return;
  }
  // A frame is given in its parent's coordinates, so the point is carried only as far as the
  // parent of the focus view, not into that view itself.
  if (!focus->getFrame().contains(intoParentOf(focus, s, inSubview))) controller->setFocusView(s);
}

// Adapts canTakeFocus to the callback form of the findDescendant searches; the context pointer is
// not used.
bool canTake(UView* view, void*) { return view->canTakeFocus(); }

}  // namespace

bool UView::mouseDown(const UPointCoords& where) {
  if (countSubviews() == 0 || !isEnabled()) return false;
  HeldSubviews held(*this);
  for (UView* s : held.topMostFirst()) {
    // The parent test drops a view that an earlier handler removed: the hold keeps it alive, but
    // it no longer belongs to this view.
    if (s->getParent() != this || !s->isVisible() || !s->isEnabled() || !s->frame.contains(where)) continue;
    UPointCoords local = where;
    s->parentToLocal(local);
    // The focus moves before the press is delivered, so the handler already sees the new focus
    // view. It may move even when the handler then declines the press.
    moveFocusOnPress(s, local);
    UPointCoords inFrame = where;
    // A press inside the frame that containsPoint rejects goes to the border handler, with a point
    // in frame rather than local coordinates. If neither takes it, the next view below gets its
    // chance.
    const bool taken = s->containsPoint(local) ? s->mouseDown(local) : s->mouseDownOnBorder(s->parentToFrame(inFrame));
    if (taken) return true;
  }
  return false;
}

bool UView::mouseUp(const UPointCoords& where) {
  if (countSubviews() == 0 || !isEnabled()) return false;
  HeldSubviews held(*this);
  for (UView* s : held.topMostFirst()) {
    if (s->getParent() != this) continue;
    UPointCoords local = where;
    s->parentToLocal(local);
    // The release is tested by containsPoint alone, without the frame test or the border handler
    // of mouseDown.
    if (s->isVisible() && s->isEnabled() && s->containsPoint(local) && s->mouseUp(local)) return true;
  }
  return false;
}

bool UView::mouseMove(const UPointCoords&) { return false; }
bool UView::mouseEnter(const UPointCoords&) { return false; }
bool UView::mouseLeave(const UPointCoords&) { return true; }
bool UView::mouseDownOnBorder(const UPointCoords&) { return false; }

// Walks from the topmost subview down and answers this view when none is hit. Disabled views are
// found as well; only invisible ones are passed over.
UView* UView::findViewAt(const UPointCoords& where, bool deep) {
  std::vector<UView*> list = getSubviews();
  for (auto it = list.rbegin(); it != list.rend(); ++it) {
    UView* s = *it;
    if (!s->isVisible() || !s->frame.contains(where)) continue;
    if (!deep) return s;
    UPointCoords local = where;
    // The topmost hit decides: its own subtree gives the answer, and siblings beneath it are not
    // tried. That call never answers null, since it falls back to the subview itself.
    return s->findViewAt(s->parentToLocal(local), true);
  }
  return this;
}

bool UView::keyDown(const UKeyCode& key) {
  if (key.modifiers != 0 || (key.virtualKey != UKeyCode::kPageUp && key.virtualKey != UKeyCode::kPageDown)) return false;
  // The nearest enclosing scroll view gets the page key, and its answer is final; scroll views
  // further out are not asked.
  for (UView* a = parent; a; a = a->parent)
    if (a->isKindOf("UScrollView")) return a->scrollPage(key.virtualKey == UKeyCode::kPageDown);
  return false;
}

bool UView::keyUp(const UKeyCode&) { return false; }

bool UView::scrollPage(bool) { return false; }

// This query and the two below climb the parent chain until an override answers; a root without
// one gives the default.
bool UView::holdFullRedraw(bool on) { return parent ? parent->holdFullRedraw(on) : false; }

bool UView::hasSizeGripCorner() const { return parent ? parent->hasSizeGripCorner() : false; }

bool UView::isWindowAlive() const { return parent ? parent->isWindowAlive() : true; }

bool UView::wantsFocus() const { return (flags & kWantsFocus) != 0; }
void UView::focusGained() {}
void UView::focusLost() {}

void UView::drawFocus(bool focused) {
  // Looks at direct subviews only and stops at the first scroll view.
  for (UView* s : getSubviews()) {
    if (!s->isKindOf("UScrollView")) continue;
    s->drawFocus(focused);
    return;
  }
}

void UView::setEnabled(bool enabled) {
  if (isEnabled() != enabled) invalidateFrame();
  setFlag(kDisabled, !enabled);
}

void UView::enableControls(bool enabled) {
  // A control's own enable operation also enables its value, and its subviews are its own.
  for (UView* s : getSubviews()) {
    // The descent stops at a control, which gets setEnabled; other views are only passed through
    // and keep their own enabled flag.
    if (s->isKindOf("UControl"))
      s->setEnabled(enabled);
    else
      s->enableControls(enabled);
  }
}

bool UView::acceptsFocus() const { return wantsFocus() && isEnabled(); }

// Stricter than acceptsFocus: the view must also be visible and getVisibleRect must succeed, so
// focus traversal passes over views that cannot be seen.
bool UView::canTakeFocus() const {
  URectCoords visible;
  return wantsFocus() && isVisible() && isEnabled() && getVisibleRect(visible);
}

bool UView::isFocused() const {
  UControllerFacade* controller = UControllerFacade::get();
  return controller && controller->getFocusView() == this;
}

UView* UView::findFirstFocusable() const { return findDescendant(&canTake, nullptr); }
UView* UView::findLastFocusable() const { return findDescendantReverse(&canTake, nullptr); }
UView* UView::findNextFocusable(const UView* after) const { return findDescendantAfter(&canTake, nullptr, after); }
UView* UView::findPreviousFocusable(const UView* before) const {
  return findDescendantBefore(&canTake, nullptr, before);
}

void UView::setWantsIdle(bool state) {
  UControllerFacade* controller = UControllerFacade::get();
  if (!controller) return;
  if (state)
    controller->addIdleView(this);
  else
    controller->removeIdleView(this);
}
