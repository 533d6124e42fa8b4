// UView: construction and destruction, drawing and invalidation, visibility and attachment,
// structure, search and coordinates.
#include "framework/ui/views/tree/UView.h"

#include "platform/ui/Window.h"

#include <algorithm>

#include "framework/core/CmContainer.h"
#include "framework/ui/graphics/UControllerFacade.h"
#include "framework/ui/graphics/UDrawDevice.h"
#include "framework/ui/graphics/UDrawPort.h"
#include "framework/ui/graphics/UScheme.h"
#include "framework/ui/graphics/UTransform2D.h"
#include "platform/ui/Window.h"

// Keeps views in a tree: a parent lists its subviews and holds one reference to each, while a
// subview points back without counting. Drawing runs down the tree, with the update rectangle cut
// and shifted into each subview's coordinates, while invalidation and window, scheme and device
// lookups climb through the parents until an ancestor answers. Walks over subviews use a copied
// list, so a call made during the walk may reorder the real one. The hooks start null, so the code
// here tests a hook before calling it.
UViewHooks::Hook UViewHooks::leaveToolTips = nullptr;
UViewHooks::Hook UViewHooks::dropSkinEvents = nullptr;
UViewHooks::EventHook UViewHooks::fireSkinEvent = nullptr;

namespace {
UPointCoords originOf(const URectCoords& r) { return r.topLeft(); }

UPointCoords negated(const UPointCoords& p) { return UPointCoords{geometry::sub(0, p.x), geometry::sub(0, p.y)}; }

void add(UPointCoords& p, const UPointCoords& d) {
  p.x = geometry::add(p.x, d.x);
  p.y = geometry::add(p.y, d.y);
}
}  // namespace

UView::UView() = default;

// The frame lies in the parent's coordinates and the bounds lie inside the frame: a frame of (10,
// 20, 110, 70) gives bounds of (0, 0, 100, 50).
UView::UView(const URectCoords& frame, const char* name) : bounds(frame.width(), frame.height()), frame(frame), name(name ? name : "") {}

// The copy takes no parent, subviews or draw device from the other view; with a shared subview
// list both destructors would release the same views.
UView::UView(const UView& other)
    : CmObject(other),
      IDrawTarget(),
      flags(other.flags),
      bounds(other.bounds),
      frame(other.frame),
      name(other.name),
      toolTipText(other.toolTipText) {}

UView::~UView() {
  if (subviews) {
    for (UView* s : getSubviews()) {
      // Cleared before the release, because a subview that someone else still holds lives on and
      // must not point at a dead parent.
      s->parent = nullptr;
      s->release();
    }
    delete subviews;
    subviews = nullptr;
  }
  setDeviceField(nullptr);
  if (UControllerFacade* controller = UControllerFacade::get()) controller->viewRemoved(this);
  leaveToolTips();
  if (UViewHooks::dropSkinEvents) UViewHooks::dropSkinEvents(*this);
  // By now the derived parts are destroyed, so a virtual call made by a listener reaches UView's
  // own version.
  changed(kDestroyed);
}

void UView::leaveToolTips() {
  if (UViewHooks::leaveToolTips) UViewHooks::leaveToolTips(*this);
}

// --- Drawing ---------------------------------------------------------------------------------

bool UView::draw(const URectCoords& update) {
  if (countSubviews() == 0) return false;
  // Open while the subviews draw, so their ports nest inside this one's clip.
  const UDrawPort port(*this);
  for (UView* s : getSubviews()) {
    // Only the subview's own flag is tested here; isVisible() would climb through all the
    // ancestors for each subview.
    if (!(s->flags & kVisible)) continue;
    URectCoords cut = update;
    if (!cut.intersect(s->frame)) continue;
    // From the parent's coordinates to the subview's frame: an update of (0, 0, 100, 100) over a
    // frame of (30, 40, 80, 90) is cut to that frame and becomes (0, 0, 50, 50).
    cut.offsetByPoint(negated(originOf(s->frame)));
    drawView(s, cut);
  }
  return true;
}

// The background is drawn in frame coordinates and the content in local ones, whose origin is the
// bounds' top-left. With bounds of (2, 2, 98, 48), a full update of (0, 0, 100, 50) reaches draw()
// as (0, 0, 96, 46). The focus mark comes last so that the content does not cover it.
void UView::drawView(UView* subview, const URectCoords& frameRelative) {
  subview->drawBackground(frameRelative);
  URectCoords content = frameRelative;
  content.intersect(subview->bounds);
  content.offsetByPoint(negated(originOf(subview->bounds)));
  subview->draw(content);
  if (subview->wantsFocus()) subview->drawFocus(subview->isFocused());
}

bool UView::drawBackground(const URectCoords&) { return true; }

void UView::setActive(bool active) {
  if (((flags & kActive) != 0) == active) return;
  setFlag(kActive, active);
  invalidateAll();
}

void UView::setHilite(bool hilite) {
  if (((flags & kHilite) != 0) == hilite) return;
  setFlag(kHilite, hilite);
  invalidateFrame();
}

// Passes the state on without setting kActive on this view. The walk runs from the last subview to
// the first over a copy, so a subview that changes the order while it is activated does not
// disturb it.
void UView::activate(bool active) {
  if (!isEnabled()) return;
  std::vector<UView*> list = getSubviews();
  for (auto it = list.rbegin(); it != list.rend(); ++it) (*it)->activate(active);
}

// Takes a local rectangle, cuts it to the part that no ancestor clips and hands it to the window
// in window coordinates. A hidden view, or one without a window, answers false.
bool UView::invalidate(const URectCoords& rect) {
  UView* window = getWindow();
  if (!window || !isVisible()) return false;
  URectCoords cut = rect;
  URectCoords visible;
  getVisibleRect(visible);
  cut.intersect(visible);
  UPointCoords offset;
  getWindowOffset(offset);
  UTransform2D(offset).transformRect(cut);
  // A view that answers itself from getWindow() needs its own invalidate(); with this one the call
  // would come straight back here without end.
  return window->invalidate(cut);
}

void UView::validate(const URectCoords& rect) {
  UView* window = getWindow();
  if (!window) return;
  URectCoords moved = rect;
  UPointCoords offset;
  getWindowOffset(offset);
  UTransform2D(offset).transformRect(moved);
  window->validate(moved);
}

// Paints at once only when no ancestor defers drawing; otherwise the rectangle just joins the
// window's invalid area.
void UView::redraw(const URectCoords& rect) {
  if (!isVisible()) return;
  if (isDrawDeferred()) {
    invalidate(rect);
    return;
  }
  UDrawPort port(*this);
  port.eraseRect(rect);
  draw(rect);
}

// The topmost view decides, and by default it defers.
bool UView::isDrawDeferred() const { return parent ? parent->isDrawDeferred() : true; }

// A view without a parent counts as hidden even with kVisible set, unless its class overrides
// this.
bool UView::isVisible() const { return (flags & kVisible) && parent && parent->isVisible(); }

// The flag must be set before attached() runs: attached() passes the call only to subviews whose
// isVisible() is true, and that test climbs back through this view's flag.
void UView::show() {
  if (flags & kVisible) return;
  setFlag(kVisible, true);
  if (isAttached()) attached(parent);
  invalidateFrame();
}

void UView::hide() {
  leaveToolTips();
  if (!(flags & kVisible)) return;
  // Detaching comes before the flag is cleared, since detached() skips subviews that are no longer
  // visible and they would never hear of it.
  if (isAttached()) detached(parent);
  setFlag(kVisible, false);
  invalidateFrame();
}

UScheme* UView::getScheme() const { return parent ? parent->getScheme() : UScheme::getCurrent(); }

UBrush* UView::getBackground() const {
  if (parent) return parent->getBackground();
  UScheme* scheme = getScheme();
  return scheme ? &scheme->getBrush(UScheme::kWindowBack) : nullptr;
}

void UView::idle(uint32_t) {}
bool UView::dragEnter(const UPointCoords&, CmObject*) { return false; }
bool UView::dragLeave(const UPointCoords&, CmObject*) { return false; }
bool UView::dragOver(const UPointCoords&, CmObject*) { return true; }
int32_t UView::drop(const UPointCoords&, CmObject*) { return 0; }

// --- Structure -------------------------------------------------------------------------------

bool UView::addSubview(UView* view) { return insertSubview(countSubviews(), view); }

// On success the caller's reference passes to this view, as no new one is added. The view must not
// be listed by another parent, because its parent pointer is simply overwritten. On failure the
// caller still owns it.
bool UView::insertSubview(int32_t index, UView* view) {
  if (!view) return false;
  if (!subviews) subviews = new CmLinkedList;  // no ownership mode: the view counts itself
  // An index out of range is moved to the nearest end: with three subviews, -5 inserts at 0 and 99
  // at 3.
  if (!subviews->insertAt(std::clamp(index, 0, subviews->count()), view)) return false;
  view->parent = this;
  view->updateBounds();
  // Under a hidden parent nothing is attached yet; show() does that later for the visible
  // subviews.
  if (isVisible()) {
    view->attached(this);
    invalidate(view->frame);
  }
  return true;
}

bool UView::removeSubview(UView* view) {
  // A stranger is left alone: its real parent still lists it.
  if (!subviews || !view || !subviews->contains(view)) return false;
  // Done while the parent pointer is still set, so detached() can still reach the window and the
  // device through it.
  if (isVisible()) {
    view->detached(this);
    invalidate(view->frame);
  }
  subviews->removeObject(view);
  // The list's reference goes back to the caller, who must release the view or insert it
  // elsewhere.
  view->parent = nullptr;
  return true;
}

void UView::removeAllSubviews() {
  // The copied list is needed because removeSubview() changes the real one during the loop. The
  // release drops the reference that removal hands back.
  for (UView* s : getSubviews())
    if (removeSubview(s)) s->release();
}

bool UView::isAncestorOf(const UView* view) const { return view && view->hasAncestor(this); }

// The front is the end of the list, since draw() paints later subviews over earlier ones. The view
// stays attached throughout, and no repaint is requested here.
bool UView::bringToFront(UView* subview) {
  if (!subviews || !subviews->contains(subview)) return false;
  subviews->removeObject(subview);
  return subviews->append(subview);
}

bool UView::sendToBack(UView* subview) {
  if (!subviews || !subviews->contains(subview)) return false;
  subviews->removeObject(subview);
  return subviews->prepend(subview);
}

void UView::setName(const char* text) { name = text ? text : ""; }

void UView::getToolTipText(CmStr& out, const UPointCoords&) const { out = toolTipText.text(); }

bool UView::hasToolTipText() const { return toolTipText.text()[0] != 0; }

int32_t UView::countSubviews() const { return subviews ? subviews->count() : 0; }

UView* UView::getFirstSubview() const { return subviews ? static_cast<UView*>(subviews->getFirst()) : nullptr; }

UView* UView::getLastSubview() const { return subviews ? static_cast<UView*>(subviews->getLast()) : nullptr; }

CmIterator* UView::newSubviewIterator() const { return subviews ? subviews->newIterator() : nullptr; }

// Returns the subviews from back to front. The pointers are not counted, so the copy survives
// changes to the list but does not keep a view alive.
std::vector<UView*> UView::getSubviews() const {
  std::vector<UView*> out;
  if (!subviews) return out;
  out.reserve(static_cast<size_t>(subviews->count()));
  CmIterator* it = subviews->newIterator();
  if (!it) return out;
  while (!it->done()) out.push_back(static_cast<UView*>(it->next()));
  delete it;
  return out;
}

UView* UView::getNextSubview(const UView* subview) const {
  const std::vector<UView*> list = getSubviews();
  const auto it = std::find(list.begin(), list.end(), subview);
  // The end test comes first, because it + 1 is not valid on the end iterator. An unknown view
  // gives null, just as the last one does.
  return it == list.end() || it + 1 == list.end() ? nullptr : *(it + 1);
}

UView* UView::getPreviousSubview(const UView* subview) const {
  const std::vector<UView*> list = getSubviews();
  const auto it = std::find(list.begin(), list.end(), subview);
  return it == list.end() || it == list.begin() ? nullptr : *(it - 1);
}

// The walk starts at the parent, so a view is not its own ancestor.
bool UView::hasAncestor(const UView* view) const {
  for (const UView* p = parent; p; p = p->parent)
    if (p == view) return true;
  return false;
}

int32_t UView::getDepth() const {
  int32_t depth = 0;
  for (const UView* p = parent; p; p = p->parent) ++depth;
  return depth;
}

UView* UView::findParentOfClass(const char* className) const {
  for (UView* p = parent; p; p = p->parent)
    if (p->isClass(className)) return p;
  return nullptr;
}

// --- Search ------------------------------------------------------------------------------------

UView* UView::findViewsOfClass(const char* className, CmContainer* list, bool deep) {
  // Without a list the first match is returned and the search stops. With a list every match is
  // added and the result is always null, so callers must look in the list. A subview is tested
  // before its descendants, unlike in the descendant searches.
  for (UView* s : getSubviews()) {
    if (s->isKindOf(className)) {
      if (!list) return s;
      list->add(s);
    }
    if (deep) {
      UView* below = s->findViewsOfClass(className, list, true);
      if (below && !list) return below;
    }
  }
  return nullptr;
}

namespace {

// The order of the descendant searches: each subview's own descendants before the subview.
void collectOrder(const UView& view, bool reverse, std::vector<UView*>& out) {
  std::vector<UView*> list = view.getSubviews();
  // Only siblings are reversed; descendants still come before their own view. For A with children
  // a1 and a2, followed by B, forward gives a1, a2, A, B and reverse gives B, a2, a1, A, which is
  // not the forward order read backwards.
  if (reverse) std::reverse(list.begin(), list.end());
  for (UView* s : list) {
    collectOrder(*s, reverse, out);
    out.push_back(s);
  }
}

UView* firstPassing(const std::vector<UView*>& order, UView::ViewTest test, void* argument, const UView* start) {
  auto it = order.begin();
  if (start) {
    it = std::find(order.begin(), order.end(), start);
    // A start that is not in the order ends the search instead of restarting it from the
    // beginning. The start itself is never tested.
    if (it == order.end()) return nullptr;
    ++it;
  }
  for (; it != order.end(); ++it)
    if (test(*it, argument)) return *it;
  return nullptr;
}

std::vector<UView*> reversed(std::vector<UView*> list) {
  std::reverse(list.begin(), list.end());
  return list;
}

std::vector<UView*> descendantOrder(const UView& view, bool reverse) {
  std::vector<UView*> out;
  collectOrder(view, reverse, out);
  return out;
}

}  // namespace

UView* UView::findSubview(ViewTest test, void* argument) const { return firstPassing(getSubviews(), test, argument, nullptr); }
UView* UView::findSubviewReverse(ViewTest test, void* argument) const {
  return firstPassing(reversed(getSubviews()), test, argument, nullptr);
}
UView* UView::findSubviewAfter(ViewTest test, void* argument, const UView* start) const {
  // A null start is refused here, because firstPassing() would take it as a search from the
  // beginning.
  return start ? firstPassing(getSubviews(), test, argument, start) : nullptr;
}
UView* UView::findSubviewBefore(ViewTest test, void* argument, const UView* start) const {
  // Walking the reversed list finds the nearest match before the start first.
  return start ? firstPassing(reversed(getSubviews()), test, argument, start) : nullptr;
}
UView* UView::findDescendant(ViewTest test, void* argument) const {
  return firstPassing(descendantOrder(*this, false), test, argument, nullptr);
}
UView* UView::findDescendantReverse(ViewTest test, void* argument) const {
  return firstPassing(descendantOrder(*this, true), test, argument, nullptr);
}
UView* UView::findDescendantAfter(ViewTest test, void* argument, const UView* start) const {
  return start ? firstPassing(descendantOrder(*this, false), test, argument, start) : nullptr;
}
UView* UView::findDescendantBefore(ViewTest test, void* argument, const UView* start) const {
  return start ? firstPassing(descendantOrder(*this, true), test, argument, start) : nullptr;
}

bool UView::containsPoint(const UPointCoords& where) const {
  // The far edges are outside: a width of 10 accepts x from 0 to 9.
  return where.x >= 0 && where.x < getWidth() && where.y >= 0 && where.y < getHeight();
}

// The climb ends in null unless some ancestor's class overrides this to answer a window.
UView* UView::getWindow() const { return parent ? parent->getWindow() : nullptr; }

bool UView::isAttached() const { return parent ? parent->isAttached() : false; }

// --- Devices and attachment -------------------------------------------------------------------

void UView::setDrawDevice(UDrawDevice* device) {
  // The new reference is taken before the old one is dropped; otherwise setting the same device
  // again could destroy it in between.
  if (device) device->addRef();
  setDeviceField(nullptr);
  drawDevice = device;
  drawDeviceCounted = device != nullptr;
}

// Stores a device without counting it and releases the old one only if it was counted.
// setDrawDevice() turns counting on afterwards.
void UView::setDeviceField(UDrawDevice* device) {
  if (drawDeviceCounted) cmRelease(drawDevice);
  drawDevice = device;
  drawDeviceCounted = false;
}

UDrawDevice* UView::getParentDrawDevice(UPointCoords& offset) {
  if (!parent) return nullptr;
  return parent->getDrawDevice(offset);
}

const UBrush* UView::getWindowBackground() const {
  const UView* window = getWindow();
  return window ? window->getBackground() : nullptr;
}

const IDrawTarget* UView::getTargetWindow() const {
  const UView* window = getWindow();
  return window ? window : this;
}

// The result carries a reference that the caller must release. Each view climbed through adds its
// frame and bounds origins to the offset, so a frame at (10, 20) with bounds at (2, 2) adds (12,
// 22). The view that owns the device adds nothing.
UDrawDevice* UView::getDrawDevice(UPointCoords& offset) {
  if (drawDevice) {
    drawDevice->addRef();
    return drawDevice;
  }
  if (!parent) return nullptr;
  add(offset, originOf(frame));
  add(offset, originOf(bounds));
  return parent->getDrawDevice(offset);
}

// Adds to whatever the caller passes in, so the offset must start at zero to get the plain
// distance.
bool UView::getWindowOffset(UPointCoords& offset) const {
  if (parent) parent->getWindowOffset(offset);
  add(offset, originOf(frame));
  add(offset, originOf(bounds));
  return true;
}

void UView::detached(UView*) {
  if (hasToolTipText()) leaveToolTips();
  for (UView* s : getSubviews())
    if (s->isVisible()) s->detached(this);
}

void UView::attached(UView*) {
  for (UView* s : getSubviews())
    if (s->isVisible()) s->attached(this);
}

// --- Coordinates -------------------------------------------------------------------------------

UPointCoords& UView::parentToLocal(UPointCoords& p) const {
  // Two steps, from parent to frame and from frame to bounds: with a frame at (10, 20) and bounds
  // at (2, 2), the point (50, 60) becomes (38, 38).
  add(p, negated(originOf(frame)));
  add(p, negated(originOf(bounds)));
  return p;
}
UPointCoords& UView::localToParent(UPointCoords& p) const {
  add(p, originOf(frame));
  add(p, originOf(bounds));
  return p;
}
UPointCoords& UView::parentToFrame(UPointCoords& p) const {
  add(p, negated(originOf(frame)));
  return p;
}
UPointCoords& UView::frameToParent(UPointCoords& p) const {
  add(p, originOf(frame));
  return p;
}
UPointCoords& UView::localToWindow(UPointCoords& p) const {
  UPointCoords offset;
  getWindowOffset(offset);
  add(p, offset);
  return p;
}
UPointCoords& UView::windowToLocal(UPointCoords& p) const {
  UPointCoords offset;
  getWindowOffset(offset);
  add(p, negated(offset));
  return p;
}
// The local origin lies at the bounds' top-left in the frame.
UPointCoords& UView::frameToWindow(UPointCoords& p) const {
  add(p, negated(originOf(bounds)));
  return localToWindow(p);
}
UPointCoords& UView::windowToFrame(UPointCoords& p) const {
  windowToLocal(p);
  add(p, originOf(bounds));
  return p;
}
namespace {
// The native window of a window view that is a child window (an editor inside a host's window):
// its frame lies in its parent window's coordinates, not the screen's, so only the native layer
// knows where it is on the screen. None for every other window, whose frame is on the screen.
plat::ui::Hwnd hostedNativeWindow(const UView& window) {
  const plat::ui::Hwnd handle = window.getTargetWindowHandle();
  const bool child = handle && (plat::ui::getWindowLong(handle, plat::ui::GWL_STYLE) & plat::ui::WS_CHILD) != 0;
  return child ? handle : plat::ui::Hwnd();
}
}  // namespace

UPointCoords& UView::localToScreen(UPointCoords& p) const {
  localToWindow(p);
  const UView* window = getWindow();
  // Without a window the point stays relative to the topmost view.
  if (!window) return p;
  if (const plat::ui::Hwnd hosted = hostedNativeWindow(*window)) {
    // The native call measures from the client area's corner, so the offset of the window's bounds
    // has to be put back first.
    add(p, originOf(window->bounds));
    plat::ui::Point q{p.x, p.y};
    plat::ui::clientToScreen(hosted, q);
    p = UPointCoords{q.x, q.y};
    return p;
  }
  // The window's own frame lies in screen coordinates.
  window->localToParent(p);
  return p;
}
UPointCoords& UView::screenToLocal(UPointCoords& p) const {
  const UView* window = getWindow();
  if (!window) return windowToLocal(p);
  if (const plat::ui::Hwnd hosted = hostedNativeWindow(*window)) {
    plat::ui::Point q{p.x, p.y};
    plat::ui::screenToClient(hosted, q);
    p = UPointCoords{q.x, q.y};
    // Undoes localToScreen() in reverse order: native conversion, then the window's bounds origin,
    // then the way down to this view.
    add(p, negated(originOf(window->bounds)));
    return windowToLocal(p);
  }
  window->parentToLocal(p);
  return windowToLocal(p);
}
UPointCoords& UView::frameToScreen(UPointCoords& p) const {
  add(p, negated(originOf(bounds)));
  return localToScreen(p);
}
UPointCoords& UView::screenToFrame(UPointCoords& p) const {
  screenToLocal(p);
  add(p, originOf(bounds));
  return p;
}

UPointCoords UView::getMousePosition() const {
  UControllerFacade* controller = UControllerFacade::get();
  // Without a controller the screen's origin is converted, so the result is usually not (0, 0).
  UPointCoords p = controller ? controller->getMousePosition() : UPointCoords{};
  return screenToLocal(p);
}

int32_t UView::getMouseButtons() const {
  UControllerFacade* controller = UControllerFacade::get();
  return controller ? controller->getMouseButtons() : 0;
}

// --- Visibility --------------------------------------------------------------------------------

namespace {
// Walks the ancestors: r, in the parent's local coordinates, is cut by each ancestor's bounds
// on its way up; `toLocal` gathers the offsets that lead back down.
URectCoords cutByAncestors(URectCoords r, const UView* first, UPointCoords& total) {
  for (const UView* a = first; a; a = a->getParent()) {
    // r goes from the ancestor's local to its frame coordinates, is cut there by the bounds, and
    // then moves into the next parent's local coordinates.
    r.offsetByPoint(originOf(a->getBounds()));
    r.intersect(a->getBounds());
    r.offsetByPoint(originOf(a->getFrame()));
    add(total, originOf(a->getFrame()));
    add(total, originOf(a->getBounds()));
  }
  return r;
}
}  // namespace

// Looks at clipping only, not at kVisible. For a frame of (10, 10, 60, 60) without a border, in a
// topmost parent with bounds of (0, 0, 40, 40) and a frame at (5, 5), the cut gives (10, 10, 40,
// 40), shifted to (15, 15, 45, 45); taking off the total of (15, 15) leaves (0, 0, 30, 30) in
// local coordinates.
bool UView::getVisibleRect(URectCoords& out) const {
  URectCoords r = bounds;
  r.offsetByPoint(originOf(frame));
  UPointCoords total = originOf(frame);
  add(total, originOf(bounds));
  r = cutByAncestors(r, parent, total);
  r.offsetByPoint(negated(total));
  out = r;
  return !out.isEmpty();
}

bool UView::getVisibleFrame(URectCoords& out) const {
  URectCoords r = frame;
  // The bounds' origin is left out of the total, so the result is relative to the frame's corner
  // and includes the border.
  UPointCoords total = originOf(frame);
  r = cutByAncestors(r, parent, total);
  r.offsetByPoint(negated(total));
  out = r;
  return !out.isEmpty();
}

void UView::invalidateAll() { invalidate(getSizeRect()); }

void UView::redrawTarget(bool now) {
  invalidateAll();
  if (!now) return;
  const plat::ui::Hwnd window = getTargetWindowHandle();
  // Has the native window paint its pending area now instead of when its paint message comes up.
  if (window) plat::ui::updateWindow(window);
}

void UView::invalidateFrame() {
  // Going through the parent covers the border as well, and still works in hide() after this
  // view's own flag is cleared.
  if (parent) parent->invalidate(frame);
}

void UView::redrawVisible() {
  URectCoords visible;
  // A view that is clipped away completely is not redrawn.
  if (getVisibleRect(visible)) redraw(visible);
}
