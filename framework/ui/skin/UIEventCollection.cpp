/*
 * Keeps up to six event handlers for each view and starts them when the mouse moves or clicks, or
 * when a switch changes state. setEnabled installs the free functions below as hooks; they forward
 * to the one collection, which finds the view's record, and the record stops the running handler
 * and starts the new one. bindSwitchEvents fills the records from a switch's texts. The collection
 * owns the records and a record owns its handlers, while views and the hover pointers are only
 * borrowed, so a view has to be removed before its address can be used again.
 */
#include "framework/ui/skin/UIEventCollection.h"

#include <cstring>

#include "framework/ui/graphics/UAnimation.h"
#include "framework/ui/graphics/UBitmapKinds.h"
#include "framework/ui/skin/UIDescription.h"
#include "framework/ui/views/tree/UView.h"
#include "framework/ui/windows/UWindow.h"
#include "framework/ui/windows/controller/UController.h"

namespace {

// Null until setScriptEventBinder is called. Script texts bound before that stay unbound, since
// nothing binds them again later.
UIScriptEventBinder scriptBinder = nullptr;

bool validEventIndex(int32_t index) { return index >= 0 && index < UIEventRecord::kEventCount; }

// While a modal window runs, only its own mouse messages count.
bool blockedByModal(const UWindow& window) {
  UController* c = UController::instance;
  UWindow* modal = c ? c->getModalWindow() : nullptr;
  return modal && modal != &window;
}

// The hooks are plain function pointers, so these wrappers look up the collection at each call.
void dropView(UView& view) { UIEventCollection::instance().removeView(&view); }
void fireOnView(UView& view, int32_t index) { UIEventCollection::instance().fire(&view, index); }
void trackOnWindow(UWindow& window, const UPointCoords& where) {
  UIEventCollection::instance().trackMouse(window, where);
}
void downOnWindow(UWindow& window, const UPointCoords& where) {
  UIEventCollection::instance().mouseDown(window, where);
}
void upOnWindow(UWindow& window, const UPointCoords& where) { UIEventCollection::instance().mouseUp(window, where); }

// Both prefixes in use are seven characters long, the same count bindSwitchEvents skips to reach
// the name or code. A shorter text ends the comparison at its terminator.
bool hasEventPrefix(const char* text, const char* prefix) { return std::strncmp(text, prefix, 7) == 0; }

}  // namespace

// --- Handlers and records --------------------------------------------------------------------------

void UIEventHandler::detach() {
  // Without an owner there is nothing to clear: the record has gone, or another handler took the
  // slot.
  if (owner) owner->clearActive(this);
}

UIEventRecord::~UIEventRecord() {
  for (UIEventHandler*& handler : handlers) {
    if (!handler) continue;
    // A handler that someone else still holds outlives the record, and its detach must not reach
    // back into it.
    handler->setOwner(nullptr);
    cmRelease(handler);
  }
}

void UIEventRecord::setHandler(int32_t index, UIEventHandler* handler) {
  // The caller's reference is used up even when the index is refused, so callers never release the
  // handler themselves.
  if (!validEventIndex(index)) {
    cmRelease(handler);
    return;
  }
  if (UIEventHandler* old = handlers[index]) {
    // The active pointer holds no reference, so it must be cleared before the old handler may be
    // destroyed.
    if (active == old) active = nullptr;
    old->setOwner(nullptr);
    old->release();
  }
  handlers[index] = handler;
  if (handler) handler->setOwner(this);
}

UIEventHandler* UIEventRecord::getHandler(int32_t index) const {
  return validEventIndex(index) ? handlers[index] : nullptr;
}

void UIEventRecord::clearActive(const UIEventHandler* handler) {
  if (active == handler) active = nullptr;
}

void UIEventRecord::fire(int32_t index) {
  if (UIEventHandler* handler = getHandler(index)) {
    // Firing the handler that is already active does not stop it; it is just started again.
    if (active && active != handler) active->stop(true);
    active = handler;
    handler->start();
  } else if (active) {
    // The handler stays active while its last run plays out. Its own detach clears it, so an event
    // arriving in between can still stop it at once.
    active->stop(false);
  }
}

// --- Animation executor ----------------------------------------------------------------------------

UAnimationExecutor::UAnimationExecutor(UAnimation* animation, UAnimatedBitmap* bitmap)
    : animation(animation), bitmap(bitmap) {
  if (bitmap) bitmap->addRef();
  // Being a dependent brings the animation's messages to update. No reference is added here
  // because the caller's is taken over; the copy constructor has to add its own.
  if (animation) animation->addDependent(this);
}

// The base copy leaves the owner null, so a copy belongs to no record until setHandler stores it.
UAnimationExecutor::UAnimationExecutor(const UAnimationExecutor& other)
    : UIEventHandler(other), animation(other.animation), bitmap(other.bitmap) {
  if (bitmap) bitmap->addRef();
  if (animation) {
    animation->addRef();
    animation->addDependent(this);
  }
}

UAnimationExecutor::~UAnimationExecutor() {
  if (animation) {
    // Leaving the dependents first keeps a message sent during the stop below from reaching an
    // executor that is being destroyed.
    animation->removeDependent(this);
    // A bitmap that still shows the animation must not draw through a stopped one.
    if (bitmap && bitmap->getAnimation() == animation) bitmap->setAnimation(nullptr);
    animation->stop();
    animation->release();
  }
  cmRelease(bitmap);
}

void UAnimationExecutor::start() {
  if (!animation) return;
  animation->start();
  // Needed at each start, because update takes the animation off the bitmap when a run is over.
  if (bitmap) bitmap->setAnimation(animation);
}

void UAnimationExecutor::stop(bool immediately) {
  if (!animation) return;
  if (immediately)
    animation->stop();
  else
    animation->requestStop();
}

void UAnimationExecutor::update(CmObject* sender, int32_t code) {
  (void)code;
  if (!animation || sender != animation) return;
  // Several executors may share one bitmap. If mouse-out has already put its animation there, the
  // end of the mouse-over animation must leave it alone.
  if (bitmap && bitmap->getAnimation() == animation) bitmap->setAnimation(nullptr);
  animation->redrawOwner(false);
  // Comes last, so the record counts this handler as running until the bitmap is back to its own
  // drawing.
  detach();
}

// --- The collection --------------------------------------------------------------------------------

UIEventCollection::~UIEventCollection() {
  // Views that outlive the collection at the end of the process must not reach it.
  UViewHooks::dropSkinEvents = nullptr;
  UViewHooks::fireSkinEvent = nullptr;
  clear();
}

UIEventCollection& UIEventCollection::instance() {
  static UIEventCollection collection;
  return collection;
}

void UIEventCollection::setHandler(UView* view, int32_t index, UIEventHandler* handler) {
  if (!view || !validEventIndex(index)) {
    cmRelease(handler);
    return;
  }
  UIEventRecord*& record = records[view];
  // The lookup above inserts a null entry for a new view, which is filled here. Even a null
  // handler creates a record, and hasEvents then answers true.
  if (!record) record = new UIEventRecord;
  record->setHandler(index, handler);
  // A record is keyed by its view's address: the view must take it along when it goes, also while
  // the collection is off, or a view made later at the same address would find its events.
  UViewHooks::dropSkinEvents = &dropView;
}

void UIEventCollection::removeView(UView* view) {
  // Checked before the record lookup, because the hover view may have no record at all.
  if (view && view == hoverView) {
    hoverView = nullptr;
    hoverRecord = nullptr;
  }
  auto it = records.find(view);
  if (it == records.end()) return;
  UIEventRecord* record = it->second;
  // Taken out of the map before the release, so code run by the handlers' destructors no longer
  // finds the record.
  records.erase(it);
  if (record == hoverRecord) hoverRecord = nullptr;
  record->release();
}

UIEventRecord* UIEventCollection::getRecord(UView* view) const {
  auto it = records.find(view);
  return it == records.end() ? nullptr : it->second;
}

bool UIEventCollection::fire(UView* view, int32_t index) {
  UIEventRecord* record = getRecord(view);
  if (!record) return false;
  // True means only that a record exists; an empty slot still lets the running handler end.
  record->fire(index);
  return true;
}

bool UIEventCollection::hasEvents(UView* view) const { return getRecord(view) != nullptr; }

UIEventHandler* UIEventCollection::getHandler(UView* view, int32_t index) const {
  UIEventRecord* record = getRecord(view);
  return record ? record->getHandler(index) : nullptr;
}

void UIEventCollection::trackMouse(UWindow& window, const UPointCoords& where) {
  if (blockedByModal(window)) return;
  UView* view = window.findViewAt(where, true);
  // Moves within the same view stop here, so mouse-over fires once on entry and not at each
  // movement.
  if (!view || !view->isVisible() || view == hoverView) return;
  if (hoverRecord) {
    UIEventRecord* left = hoverRecord;
    // Cleared before firing, so a handler that leads back here does not send mouse-out twice.
    hoverRecord = nullptr;
    left->fire(kMouseOut);
  }
  if (UIEventRecord* record = getRecord(view)) {
    record->fire(kMouseOver);
    hoverRecord = record;
  }
  // Set even for a view without a record. Going from A with events to B without, A gets mouse-out,
  // hoverRecord stays null, and leaving B later fires nothing.
  hoverView = view;
}

namespace {

// The first record among the subviews under the point, the deepest first; only the first visible
// subview that holds the point is searched.
UIEventRecord* recordUnder(const UIEventCollection& collection, UView& parent, const UPointCoords& where) {
  for (UView* s : parent.getSubviews()) {
    UPointCoords local = where;
    s->parentToLocal(local);
    if (!s->isVisible() || !s->containsPoint(local)) continue;
    if (UIEventRecord* deeper = recordUnder(collection, *s, local)) return deeper;
    // When the child under the point has no record, its parent's is used, and so on upwards, but
    // never the window's own. Hovering differs: it asks only the view that was found.
    return collection.getRecord(s);
  }
  return nullptr;
}

}  // namespace

void UIEventCollection::click(UWindow& window, const UPointCoords& where, int32_t index) {
  if (blockedByModal(window)) return;
  if (UIEventRecord* record = recordUnder(*this, window, where)) record->fire(index);
}

void UIEventCollection::mouseDown(UWindow& window, const UPointCoords& where) { click(window, where, kMouseDown); }
void UIEventCollection::mouseUp(UWindow& window, const UPointCoords& where) { click(window, where, kMouseUp); }

void UIEventCollection::setEnabled(bool on) {
  enabled = on;
  // The hover may not outlast the switch-off. Views still take their records along when they go.
  if (!on) {
    hoverView = nullptr;
    hoverRecord = nullptr;
  }
  // Switched off, the drop hook must stay while records remain, since they are keyed by view
  // address.
  UViewHooks::dropSkinEvents = on || !records.empty() ? &dropView : nullptr;
  UViewHooks::fireSkinEvent = on ? &fireOnView : nullptr;
  UWindow::SkinMouseHooks hooks;
  if (on) hooks = UWindow::SkinMouseHooks{&trackOnWindow, &downOnWindow, &upOnWindow};
  UWindow::setSkinMouseHooks(hooks);
}

void UIEventCollection::clear() {
  hoverView = nullptr;
  hoverRecord = nullptr;
  std::map<UView*, UIEventRecord*> gone;
  // The map is emptied before any release, so handlers going away cannot find or change entries
  // that are being walked.
  gone.swap(records);
  for (auto& entry : gone) entry.second->release();
  // While enabled the hook stays, as new records may follow.
  if (!enabled) UViewHooks::dropSkinEvents = nullptr;
}

void installSkinEvents() { UIEventCollection::instance().setEnabled(true); }

// --- Binding a switch's events ---------------------------------------------------------------------

void setScriptEventBinder(UIScriptEventBinder binder) { scriptBinder = binder; }

void bindSwitchEvents(UView& view, const char* const texts[UIEventRecord::kEventCount], UIDescription* description,
                      UAnimatedBitmap* animated) {
  UIEventCollection& collection = UIEventCollection::instance();
  for (int32_t index = 0; index < UIEventRecord::kEventCount; ++index) {
    const char* text = texts[index];
    if (!text || !*text) continue;
    UIEventHandler* handler = nullptr;
    const bool script = hasEventPrefix(text, "script:");
    if (script || hasEventPrefix(text, "inline:")) {
      // "script:open" passes "open" with inlined false. Without a binder the event stays unbound;
      // the text is not tried as an animation name.
      if (scriptBinder) handler = scriptBinder(view, description, text + 7, !script);
    } else if (animated && description) {
      if (UAnimation* animation = description->getAnimation(text, &view, animated))
        handler = new UAnimationExecutor(animation, animated);
    }
    // Finding no handler leaves the slot as it was, so an earlier binding is kept.
    if (handler) collection.setHandler(&view, index, handler);
  }
}
