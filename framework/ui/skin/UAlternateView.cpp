/*
 * Shows one of several stacked subviews, chosen by the control's value, and hides and disables the
 * others. Attaching, adding a subview and a change of the value all lead through update to
 * showSelected. That can then fit the control to the chosen subview and pass the new size up
 * through the ancestors. Messages other than the wheel's go to the subview at the value's index.
 */
#include "framework/ui/skin/UAlternateView.h"

#include <algorithm>
#include <cstring>

#include "framework/core/FMessage.h"
#include "framework/ui/views/tree/URowColumn.h"
#include "framework/ui/views/values/FValueTable.h"
#include "framework/ui/views/values/UValue.h"
#include "framework/ui/windows/UWindow.h"

UAlternateView::UAlternateView(const URectCoords& frame, const char* name, UValue* value, int32_t flags)
    : UControl(frame, name, value), alternateFlags(flags) {
  if (flags & kAlwaysActive) setFlag(kDisabled, false);
}

// The style words are looked for anywhere in the string, so both can be given together. Resizing
// the parents takes effect only along with resizing to the child, since showSelected returns
// before it otherwise.
UAlternateView* UAlternateView::createForNode(const URectCoords& frame, const char* name, const char* style,
                                              FControllerInterface* controller) {
  UValue* value = controller && name ? controller->findValue(name) : nullptr;
  int32_t flags = 0;
  if (style && std::strstr(style, "resizeToChild")) flags |= kResizeToChild;
  if (style && std::strstr(style, "resizeToParents")) flags |= kResizeParents;
  return new UAlternateView(frame, name, value, flags);
}

void UAlternateView::attached(UView* parent) {
  UControl::attached(parent);
  update(getValue(), 1);
}

bool UAlternateView::addSubview(UView* view) {
  const bool added = UControl::addSubview(view);
  // Runs the value's own update path, so the newcomer is shown or hidden at once.
  update(getValue(), 1);
  return added;
}

int32_t UAlternateView::handleMessage(FMessage& message) {
  if (message.isMessage("Wheel")) return 0;
  const int32_t index = getIntValue();
  int32_t position = 0;
  // Falls through to the control's own handling when no subview has that position.
  for (UView* subview : getSubviews())
    if (position++ == index) return subview->handleMessage(message);
  return UControl::handleMessage(message);
}

void UAlternateView::update(CmObject* changedObject, int32_t code) {
  UValue* value = getValue();
  // Only code 1 from the control's own value switches the views; everything else is the base's
  // business.
  if (changedObject != value || code != 1) {
    UControl::update(changedObject, code);
    return;
  }
  if (!isAlwaysActive()) setEnabled(value->isEnabled());
  showSelected();
}

void UAlternateView::showSelected() {
  const std::vector<UView*> subviews = getSubviews();
  if (subviews.empty()) return;
  UValue* value = getValue();
  // Positions count from the value's minimum: value 5 with minimum 3 selects the third subview. A
  // value outside the range selects none and hides them all.
  const int32_t selected = value->getValue() - value->getMin();
  UWindow* window = dynamic_cast<UWindow*>(getWindow());
  UView* shown = nullptr;
  for (int32_t position = 0; position < static_cast<int32_t>(subviews.size()); ++position) {
    UView* subview = subviews[static_cast<size_t>(position)];
    if (position == selected) {
      shown = subview;
      subview->show();
      subview->setEnabled(true);
      continue;
    }
    // A focused view that goes out of sight would go on taking keys.
    if (window) {
      UView* focus = window->getFocusView();
      if (focus && focus != this && isAncestorOf(focus)) window->setFocusView(nullptr);
    }
    subview->hide();
    subview->setEnabled(false);
  }
  if (!getResizeToChild()) return;
  const URect& frame = getFrame();
  // The right and bottom edges, not the width and height, so the child's margin at the left and
  // top is included: a child at 5,5,105,45 makes the control 105 by 45. With nothing selected the
  // size becomes 0 by 0.
  const int32_t width = shown ? shown->getFrame().right : 0;
  const int32_t height = shown ? shown->getFrame().bottom : 0;
  setFrame(URectCoords{frame.left, frame.top, frame.left + width, frame.top + height}, true);
  if (getResizeParents()) resizeAncestors();
}

// Sizes the view to reach the furthest right and bottom edges of its subviews, keeping its top
// left corner.
void UAlternateView::encloseSubviews(UView& view) {
  URectCoords all{};
  bool any = false;
  for (UView* subview : view.getSubviews()) {
    const URect& f = subview->getFrame();
    if (!any) {
      all = f;
      any = true;
      continue;
    }
    all.left = std::min(all.left, f.left);
    all.top = std::min(all.top, f.top);
    all.right = std::max(all.right, f.right);
    all.bottom = std::max(all.bottom, f.bottom);
  }
  const URect& frame = view.getFrame();
  const URect& bounds = view.getBounds();
  // Adds back what the frame has beyond the bounds: subviews reaching 200 in a frame 210 wide with
  // bounds ending at 206 give 204.
  const int32_t width = all.right + (frame.width() - bounds.right);
  const int32_t height = all.bottom + (frame.height() - bounds.bottom);
  const URectCoords wanted{frame.left, frame.top, frame.left + width, frame.top + height};
  if (wanted.left != frame.left || wanted.top != frame.top || wanted.right != frame.right ||
      wanted.bottom != frame.bottom)
    view.setFrame(wanted, false);
}

namespace {
// Walks the whole tree below the view. The bounds passed as the old ones are the current ones, so
// the call serves as a notice even where the size stayed the same.
void tellDialogControls(UView& view) {
  for (UView* subview : view.getSubviews()) {
    if (subview->isKindOf("UDialogControl")) subview->sizeChanged(subview->getBounds());
    tellDialogControls(*subview);
  }
}
}  // namespace

// Goes from the inside out, because each ancestor's size depends on the child just resized. A row
// or column arranges itself, and the walk ends at the window, whose own frame is left alone.
void UAlternateView::resizeAncestors() {
  UView* top = this;
  for (UView* ancestor = getParent(); ancestor; ancestor = ancestor->getParent()) {
    top = ancestor;
    if (auto* rowColumn = dynamic_cast<URowColumn*>(ancestor)) {
      rowColumn->arrange();
      continue;
    }
    if (dynamic_cast<UWindow*>(ancestor)) break;
    encloseSubviews(*ancestor);
    ancestor->invalidateAll();
  }
  // Comes after the walk, when the ancestors have their new sizes.
  tellDialogControls(*top);
  if (auto* window = dynamic_cast<UWindow*>(top)) window->redraw(false);
}
