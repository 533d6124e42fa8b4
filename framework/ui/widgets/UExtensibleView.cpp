/*
 * Adds an extension view beside a base view while a bound value is above 0, and takes it away
 * again. A change of the value arrives in update(), which calls showExtension() or
 * hideExtension(); both do nothing when the view is already in the wanted state, judged by the
 * number of subviews. Showing builds the extension from the template, computes both rectangles,
 * sets the attachments and, in resize style, enlarges the view and its ancestors before placing
 * the two views. Hiding reverses this from the base view's current size. Stored rectangles can be
 * loaded only while an extension is present.
 */
#include "framework/ui/widgets/UExtensibleView.h"

#include <algorithm>

#include "framework/core/FAttributes.h"
#include "framework/core/FMessage.h"
#include "framework/ui/views/tree/ITemplateFactory.h"
#include "framework/ui/views/values/FValueTable.h"
#include "framework/ui/views/values/UValue.h"
#include "framework/ui/widgets/USeparatorView.h"

namespace {

// Holds the window's full redraw while the views change, and redraws it once at the end unless
// it was held already.
class ExtensionRedrawGuard {
 public:
  // The earlier hold state is remembered so that guards can nest: an inner one puts the hold back
  // as it was and leaves the redraw to the outermost.
  explicit ExtensionRedrawGuard(UView& view) : window(view.getWindow()) {
    if (window) heldBefore = window->holdFullRedraw(true);
  }
  ~ExtensionRedrawGuard() {
    if (!window) return;
    window->holdFullRedraw(heldBefore);
    if (!heldBefore) window->redrawTarget(true);
  }
  ExtensionRedrawGuard(const ExtensionRedrawGuard&) = delete;
  ExtensionRedrawGuard& operator=(const ExtensionRedrawGuard&) = delete;

 private:
  UView* window;
  bool heldBefore = false;
};

// One row per side. Opposite sides swap their two attachment masks, so left's baseSides equals
// right's extensionSides, and likewise for top and bottom.
struct ExtensionSide {
  int32_t bit;
  int32_t baseSides;       // when the extension stretches
  int32_t extensionSides;  // when the base stretches
  int32_t separatorFlags;
  bool extensionFirst;     // the extension is the separator's top/left view
};

constexpr ExtensionSide kExtensionSides[] = {
    {UExtensibleView::kLeft, 0xE00, 0xB00, 0x10, true},
    {UExtensibleView::kRight, 0xB00, 0xE00, 0x8, false},
    {UExtensibleView::kBottom, 0x700, 0xD00, 0x9, false},
    {UExtensibleView::kTop, 0xD00, 0x700, 0x11, true},
};

// With several side bits set the table's order decides: kTop | kLeft gives left. Without a side
// bit the answer is null and no extension is shown.
const ExtensionSide* extensionSideOf(int32_t style) {
  for (const ExtensionSide& side : kExtensionSides)
    if (style & side.bit) return &side;
  return nullptr;
}

// The extension's and the base's rectangles for a view of W x H and an extension of w x h. A
// view too small to leave the base its room gets an empty extension at the edge, never an
// inverted one.
void extensionRects(int32_t side, bool resize, int32_t W, int32_t H, int32_t w, int32_t h, URectCoords& e,
                    URectCoords& b) {
  // When the area is shared, b stays the whole view here and the caller subtracts e from it; only
  // resizing to the left or top moves b.
  b = URectCoords{0, 0, W, H};
  switch (side) {
    case UExtensibleView::kLeft:
      if (resize) {
        e = URectCoords{0, 0, w, H};
        b = URectCoords{w, 0, w + W, H};
      } else {
        // For W 200, w 50 gives an extension 50 wide, while w 300 is cut to 190 so that 10 remain
        // for the base. For W 5 the limit is negative and the width becomes 0.
        e = URectCoords{0, 0, std::max(0, std::min(w, W - UExtensibleView::kBaseRoom)), H};
      }
      break;
    case UExtensibleView::kRight:
      // Shared case, by left edge: W 200 and w 50 start at 150, w 300 starts at 10, and W 5 starts
      // at 5, which is an empty rectangle.
      e = resize ? URectCoords{W, 0, W + w, H}
                 : URectCoords{std::min(W, std::max(W - w, UExtensibleView::kBaseRoom)), 0, W, H};
      break;
    case UExtensibleView::kBottom:
      e = resize ? URectCoords{0, H, W, H + h}
                 : URectCoords{0, std::min(H, std::max(H - h, UExtensibleView::kBaseRoom)), W, H};
      break;
    default:  // top
      if (resize) {
        e = URectCoords{0, 0, W, h};
        b = URectCoords{0, h, W, h + H};
      } else {
        e = URectCoords{0, 0, W, std::max(0, std::min(h, H - UExtensibleView::kBaseRoom))};
      }
      break;
  }
}

}  // namespace

const UStyleWord UExtensibleView::kSideKeywords[4] = {
    {"top", kTop}, {"bottom", kBottom}, {"left", kLeft}, {"right", kRight}};
const UStyleWord UExtensibleView::kOptionKeywords[4] = {
    {"separator", kSeparator}, {"inv", kInverse}, {"resize", kResize}, {"full-sep", kFullSeparator}};

UExtensibleView::UExtensibleView() = default;

UExtensibleView::UExtensibleView(const URectCoords& frame, UValue* value, int32_t style, UView* baseView,
                                 FControllerInterface* controller, const char* templateName)
    : UView(frame), value(value), style(style), baseView(baseView), controller(controller),
      templateName(templateName ? templateName : "") {
  // With a separator this constructor does not set kStoresState.
  if (!(style & kSeparator)) flags |= kStoresState;
  if (controller) controller->retain();
  if (baseView) {
    baseView->setFrame(getSizeRect(), false);
    baseView->setAttachment(kAttachAll);
    addSubview(baseView);
  }
  // Without a value nothing triggers the extension; only direct calls of showExtension() and
  // hideExtension() do.
  if (!value) return;
  value->addRef();
  value->addDependent(this);
  if (value->getValue() == 0) return;
  showExtension();
  // showExtension() has just grown the view by the extension; putting the given frame back makes
  // that frame the outer size of a view created open.
  if (style & kResize) setFrame(frame, false);
}

UExtensibleView::UExtensibleView(const UExtensibleView& other)
    : UView(other), style(other.style), controller(other.controller), templateName(other.templateName) {
  // The copy has no base view, so showExtension() and hideExtension() return at once on it.
  if (controller) controller->retain();
}

UExtensibleView::~UExtensibleView() {
  if (value) {
    // Leaves the value's dependents before giving up the reference, so a value that lives on does
    // not notify a destroyed view.
    value->removeDependent(this);
    value->release();
  }
  if (controller) controller->release();
}

UView* UExtensibleView::getExtensionView() const {
  for (UView* view : getSubviews())
    if (view != baseView && !dynamic_cast<USeparatorView*>(view)) return view;
  return nullptr;
}

void UExtensibleView::update(CmObject* changedObject, int32_t code) {
  if (!value || changedObject != value) {
    UView::update(changedObject, code);
    return;
  }
  if (code == kDestroyed) {
    value->removeDependent(this);
    // The value is going away by itself: its reference is not released, and the null pointer keeps
    // the destructor from touching it.
    value = nullptr;
    return;
  }
  if (code != kChanged) return;
  if (value->getValue() > 0)
    showExtension();
  else
    hideExtension();
}

void UExtensibleView::growWithAncestors(int32_t dx, int32_t dy) {
  if (dx == 0 && dy == 0) return;
  const bool layoutWasOff = (flags & kNoAutoLayout) != 0;
  // Layout is off while the frame changes, so the base view and extension are not moved; the
  // callers place them afterwards. The former setting is put back, as it may have been off
  // already.
  setNoAutoLayout(true);
  URectCoords own = getFrame();
  own.right += dx;
  own.bottom += dy;
  setFrame(own, true);
  setNoAutoLayout(layoutWasOff);
  // Each ancestor grows with the child taken out, so its layout does not move the child again.
  const CmRef<UView> self = CmRef<UView>::share(this);
  UView* child = this;
  for (UView* parent = getParent(); parent; child = parent, parent = parent->getParent()) {
    const std::vector<UView*> siblings = parent->getSubviews();
    // The position among the siblings is noted before the removal, so that the child returns to
    // the same place in the order.
    const int32_t index =
        static_cast<int32_t>(std::find(siblings.begin(), siblings.end(), child) - siblings.begin());
    const CmRef<UView> parentHold = CmRef<UView>::share(parent);
    parent->removeSubview(child);
    URectCoords r = parent->getFrame();
    r.right += dx;
    r.bottom += dy;
    parent->setFrame(r, true);
    parent->insertSubview(index, child);
  }
}

void UExtensibleView::showExtension() {
  // More than one subview means the extension is already there, so repeated changes among values
  // above 0 do not build a second one.
  if (!controller || !baseView || countSubviews() > 1) return;
  const ExtensionSide* side = extensionSideOf(style);
  ITemplateFactory* factory = ITemplateFactory::get();
  if (!side || !factory) return;
  UView* extension = factory->createTemplateView(templateName.text(), controller, nullptr);
  if (!extension) return;
  ExtensionRedrawGuard guard(*this);
  const int32_t width = getWidth(), height = getHeight();
  const bool resize = (style & kResize) != 0;
  URectCoords e{}, b{};
  extensionRects(side->bit, resize, width, height, extension->getFrame().width(), extension->getFrame().height(), e,
                 b);

  // kInverse swaps which view takes up later size changes, but only without a separator; with one
  // it sets a separator flag instead.
  const bool extensionStretches = (style & kInverse) && !(style & kSeparator);
  extension->setAttachment(extensionStretches ? kAttachAll : side->extensionSides);
  baseView->setAttachment(extensionStretches ? side->baseSides : kAttachAll);

  if (resize) {
    URectCoords all = b;
    // For a 200 x 100 view and a left extension 50 wide, e spans 0 to 50 and b 50 to 250; the join
    // is 250 wide, so everything grows by 50 across and 0 down.
    all.join(e);
    growWithAncestors(all.width() - width, all.height() - height);
  } else {
    // Same numbers with a shared area: b shrinks from 0 to 200 down to 50 to 200.
    b.subtract(e);
  }
  baseView->setFrame(b, true);
  extension->setFrame(e, true);
  addSubview(extension);

  if (style & kSeparator) {
    int32_t separatorStyle = (style & kFullSeparator) ? 64 : 320;
    if (style & kInverse) separatorStyle |= USeparatorView::kAttachTopLeft;
    separatorStyle |= side->separatorFlags;
    // The separator takes its views in top/left, bottom/right order, so an extension on the left
    // or top goes first.
    UView* first = side->extensionFirst ? extension : baseView;
    UView* second = side->extensionFirst ? baseView : extension;
    addSubview(new USeparatorView(first, second, separatorStyle, nullptr));
  }
  if (controller) {
    FMessage added("View Added");
    // Sent last, when the extension and the separator are in place and the controller can find
    // them.
    controller->handleMessage(added);
  }
}

void UExtensibleView::hideExtension() {
  if (!baseView || countSubviews() < 2) return;
  ExtensionRedrawGuard guard(*this);
  for (UView* view : getSubviews()) {
    if (view == baseView) continue;
    // Only the extension is announced, and before its removal, since the message carries a pointer
    // to it.
    if (controller && !dynamic_cast<USeparatorView*>(view)) {
      FMessage reset("Reset State");
      reset.setObject("Parent", view, false);
      controller->handleMessage(reset);
    }
    removeSubview(view);
    // Drops the reference that removeSubview() left with this code.
    view->release();
  }
  if (style & kResize) {
    // The base view's present size decides, not the size before showing: a view 250 wide with a
    // base of 200 shrinks by 50, and one whose base was dragged to 180 shrinks by 70.
    const URect base = baseView->getFrame();
    growWithAncestors(base.width() - getWidth(), base.height() - getHeight());
    baseView->setFrame(URectCoords{0, 0, base.width(), base.height()}, true);
  } else {
    baseView->setFrame(getSizeRect(), true);
  }
  // showExtension() may have tied the base view to some sides only; alone again, it must follow
  // the whole view.
  baseView->setAttachment(kAttachAll);
}

bool UExtensibleView::storeAttributes(FAttributes& attributes) const {
  UView* extension = getExtensionView();
  if (!extension || !baseView) return true;
  attributes.storeObject("BaseViewRect", URect(baseView->getFrame()));
  attributes.storeObject("ExtendedViewRect", URect(extension->getFrame()));
  return true;
}

bool UExtensibleView::loadAttributes(FAttributes& attributes) {
  UView* extension = getExtensionView();
  if (!extension || !baseView) return true;
  URect base, extended;
  if (!attributes.hasAttribute("BaseViewRect") || !attributes.hasAttribute("ExtendedViewRect")) return false;
  // Both rectangles are read into locals first, so a failed read leaves the shown frames
  // untouched.
  if (!attributes.restoreObject("BaseViewRect", base) || !attributes.restoreObject("ExtendedViewRect", extended))
    return false;
  emptyInvertedRect(base);
  emptyInvertedRect(extended);
  const bool layoutWasOff = (flags & kNoAutoLayout) != 0;
  // With layout on, placing the first view could move the other one.
  setNoAutoLayout(true);
  baseView->setFrame(base, true);
  extension->setFrame(extended, true);
  setNoAutoLayout(layoutWasOff);
  return true;
}
