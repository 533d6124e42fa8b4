/*
 * Shows and hides a content view below a header of fixed height, and draws the small plus/minus
 * box. With kTitleExpand, a click in the header runs from mouseDown() through toggleExpanded(),
 * which picks the views of the group to change, to setExpanded(), which attaches or detaches the
 * content. The content's reference changes hands on that path: the subviews hold it while it is
 * attached, this view while it is not. While expanded, a new content frame travels back through
 * setSubviewFrame() and placeSelf() into the view's own height. UExpansionBox shares no state with
 * UExpandView.
 */
#include "framework/ui/widgets/UExpandView.h"

#include <cstring>

#include "framework/core/CmLinkedList.h"
#include "framework/core/FMessage.h"
#include "framework/ui/graphics/UBrush.h"
#include "framework/ui/graphics/UControllerFacade.h"
#include "framework/ui/graphics/UDrawPort.h"
#include "framework/ui/graphics/UPen.h"
#include "framework/ui/graphics/UScheme.h"
#include "framework/ui/windows/controls/ULabel.h"
#include "framework/ui/views/tree/ITemplateFactory.h"
#include "framework/ui/views/values/FValueTable.h"
#include "framework/ui/views/values/UValue.h"
#include "framework/ui/windows/UWindow.h"

namespace {

constexpr URectCoords kExpandTitleFrame{5, 0, 40, 20};

void expandResetState(FControllerInterface* controller, UView* discarded) {
  if (!controller) return;
  FMessage message("Reset State");
  message.setObject("Parent", discarded, false);
  controller->handleMessage(message);
}

}  // namespace

// No word here gives kExpandAtOnce; that bit has to be in the style number the constructor gets.
const UStyleWord UExpandView::kStyleKeywords[4] = {
    {"title", kTitle}, {"exchange", kExchange}, {"static-expand", kStaticExpand}, {"title-expand", kTitleExpand}};

UExpandView::UExpandView() = default;

UExpandView::UExpandView(const URectCoords& frame, int32_t style, const char* title)
    : UView(frame, title), style(style), headerHeight(frame.height()) {
  if (style & kTitle) addSubview(new ULabel(kExpandTitleFrame, title, UDrawDevice::kAlignLeft, 0));
}

UExpandView::UExpandView(const UExpandView& other)
    : UView(other),
      IRackSection(other),
      style(other.style),
      headerHeight(other.headerHeight),
      controller(other.controller),
      templateName(other.templateName),
      persistenceName(other.persistenceName) {
  // Pairs with the release in the destructor. The expanded flag and the content pointer are not
  // copied, so isExpanded() is false on the copy even when the source is open.
  if (controller) controller->retain();
}

UExpandView::~UExpandView() {
  // Attached content belongs to the subviews; releasing it here as well would drop its reference
  // twice.
  if (content && content->getParent() != this) content->release();
  content = nullptr;
  if (controller) controller->release();
}

void UExpandView::setTemplate(const char* name, FControllerInterface* newController) {
  // Either one being set blocks a later call, so a name given without a controller still uses up
  // the one chance.
  if (!templateName.isEmpty() || controller) return;
  templateName = CmStr(name ? name : "");
  controller = newController;
  if (controller) controller->retain();
  if (style & kExpandAtOnce) setExpanded(true);
}

void UExpandView::setContent(UView* view) {
  if (!view) return;
  if (content) {
    view->release();
    return;
  }
  content = view;
  if (style & kExpandAtOnce) setExpanded(true);
}

bool UExpandView::setExpanded(bool expand) {
  if (expand == isExpanded()) return true;
  return expand ? expandNow() : collapseNow();
}

bool UExpandView::expandNow() {
  // Content that was set by hand or kept by an earlier collapse is reused; the factory is asked
  // only when there is none.
  if (!content && controller)
    if (ITemplateFactory* factory = ITemplateFactory::get())
      content = factory->createTemplateView(templateName.text(), controller, nullptr);
  if (!content) return false;
  URectCoords r = content->getFrame();
  r.moveTo(UPointCoords{0, headerHeight});
  r.right = r.left + getWidth();
  content->setFrame(r, true);
  addSubview(content);
  if (flags & kNoAutoLayout) sizeToFit(0, 0);
  invalidateAll();
  // Until this is set, setSubviewFrame() treats the content like any other subview, so a frame
  // change during attaching does not resize this view.
  expanded = 1;
  return true;
}

bool UExpandView::collapseNow() {
  if (!content) return false;
  // Detaching leaves the content's reference with this view, which keeps it for the next expansion
  // or releases it below.
  removeSubview(content);
  // Without a controller the content could not be built again: it stays.
  if (!(style & kStaticExpand) && controller) {
    expandResetState(controller, this);
    content->release();
    content = nullptr;
  }
  URectCoords r = getFrame();
  r.bottom = r.top + headerHeight;
  placeSelf(r, true);
  invalidateAll();
  expanded = 0;
  return true;
}

// Going through the parent lets it react to the new size: an outer expand view whose content is
// this view then adjusts its own height in its setSubviewFrame().
void UExpandView::placeSelf(const URectCoords& r, bool redraw) {
  if (UView* parent = getParent())
    parent->setSubviewFrame(this, r, redraw);
  else
    setFrame(r, redraw);
}

UView* UExpandView::findGroupParent() const {
  for (UView* up = getParent(); up; up = up->getParent()) {
    FMessage aware("UExpandViewAware");
    if (up->handleMessage(aware) == 1) return up;
  }
  return nullptr;
}

// Empty when no ancestor answers as group parent; toggleExpanded() then changes this view alone.
std::vector<UExpandView*> UExpandView::collectGroup() const {
  std::vector<UExpandView*> group;
  UView* parent = findGroupParent();
  if (!parent) return group;
  CmLinkedList found;
  parent->findViewsOfClass("UExpandView", &found, true);
  for (int32_t i = 0; i < found.count(); ++i)
    if (auto* view = dynamic_cast<UExpandView*>(found.at(i))) group.push_back(view);
  return group;
}

bool UExpandView::isInExpandGroup() const { return collectGroup().size() > 1; }

void UExpandView::toggleExpanded(bool state) {
  UControllerFacade* facade = UControllerFacade::get();
  const int32_t modifiers = facade ? facade->getModifierKeys() : 0;
  // Collapsing without Alt never touches the others. With both keys down Ctrl wins, as it is
  // tested first.
  if ((modifiers & UControllerFacade::kCtrl) || (!state && !(modifiers & UControllerFacade::kAlt))) {
    setExpanded(state);
    return;
  }
  // A view may rebuild its neighbours' content while it changes: hold the group.
  const std::vector<UExpandView*> group = collectGroup();
  std::vector<CmRef<UExpandView>> held;
  for (UExpandView* view : group) held.push_back(CmRef<UExpandView>::share(view));
  if (group.empty()) {
    setExpanded(state);
    return;
  }
  if (modifiers & UControllerFacade::kAlt) {
    for (UExpandView* view : group) view->setExpanded(state);
    return;
  }
  // Accordion case: with A open and B clicked, B opens first and then A closes. Views already
  // collapsed return at once from setExpanded().
  setExpanded(true);
  for (UExpandView* view : group)
    if (view != this) view->setExpanded(false);
}

bool UExpandView::mouseDown(const UPointCoords& where) {
  if (UView::mouseDown(where)) return true;
  UControllerFacade* facade = UControllerFacade::get();
  if (facade && facade->getTrackingView()) return false;
  // The header's range excludes its lower edge: with a header height of 20, a click at y 19
  // toggles and one at y 20 does not.
  if (!(style & kTitleExpand) || where.y >= headerHeight) return false;
  // Toggling sends messages to controllers and rebuilds content; the extra reference keeps this
  // view alive until the call returns.
  const CmRef<UExpandView> self = CmRef<UExpandView>::share(this);
  toggleExpanded(!isExpanded());
  return true;
}

bool UExpandView::isAncestorOf(const UView* view) const {
  if (UView::isAncestorOf(view)) return true;
  // Attached content was already covered by the base class's walk; only detached content needs the
  // test below.
  if (!content || !view || content->getParent() == this) return false;
  return view == content || content->isAncestorOf(view);
}

bool UExpandView::setSubviewFrame(UView* subview, const URectCoords& frame, bool redraw) {
  const bool answer = UView::setSubviewFrame(subview, frame, redraw);
  if (subview && subview == content && isExpanded()) {
    URectCoords r = getFrame();
    // Reads the frame the content really has after the base call, not the one asked for. A header
    // of 20 and content 100 high give a view 120 high.
    r.bottom = r.top + headerHeight + content->getFrame().height();
    placeSelf(r, redraw);
  }
  return answer;
}

// --- UExpansionBox ------------------------------------------------------------------------

const UStyleWord UExpansionBox::kBoxStyleKeywords[3] = {
    {"transparent", kTransparent}, {"plus", kPlus}, {"minus", kMinus}};

// A box with a fixed plus or minus does not get kOnOff added.
UExpansionBox::UExpansionBox(const URectCoords& frame, UValue* value, int32_t boxStyle, int32_t switchStyle)
    : USwitchBase(frame, value, nullptr, (boxStyle & (kPlus | kMinus)) ? switchStyle : (switchStyle | kOnOff)),
      boxStyle(boxStyle) {}

// Words are found anywhere in the text, and plus wins over minus: "transparent minus" gives 0x4 |
// 0x8 = 0xC, null gives the filled box.
int32_t UExpansionBox::boxStyleOf(const char* text) {
  if (!text) return kFilled;
  int32_t bits = std::strstr(text, "transparent") ? kTransparent : kFilled;
  if (std::strstr(text, "plus"))
    bits |= kPlus;
  else if (std::strstr(text, "minus"))
    bits |= kMinus;
  return bits;
}

UExpansionBox* UExpansionBox::createFromSkin(const URectCoords& frame, UValue* value, const char* boxStyleText,
                                             const char* backText, const char* penText) {
  const int32_t bits = boxStyleOf(boxStyleText);
  auto* box = new UExpansionBox(frame, value, bits, kImmediate);
  UColor color;
  if (!(bits & kTransparent) && backText && UColor::parse(backText, color)) box->setBackColor(color);
  if (penText && UColor::parse(penText, color)) box->setPenColor(color);
  return box;
}

// A fixed sign ignores the value; otherwise anything above the value's minimum counts as expanded,
// and a missing value as collapsed.
bool UExpansionBox::showsExpanded() const {
  if (boxStyle & kPlus) return false;
  if (boxStyle & kMinus) return true;
  UValue* value = getValue();
  return value && value->getValue() > value->getMin();
}

bool UExpansionBox::draw(const URectCoords& update) {
  (void)update;
  URectCoords box{0, 0, kBoxSize, kBoxSize};
  box.centerIn(getSizeRect());
  // An odd width and height give the sign a true middle line.
  if (box.width() % 2 == 0) --box.right;
  if (box.height() % 2 == 0) --box.bottom;
  UDrawPort port(*this);
  if (boxStyle & kFilled) {
    port.setBrush(UBrush(backColor));
    port.fillRect(box);
    port.setPen(UPen(penColor));
    port.frameRect(box);
  } else if (UScheme* scheme = UScheme::getDefault()) {
    scheme->drawRaisedBevel(port, box);
  }
  // For a box from 0 to 9, half is 4: the bar runs from 2 to 6 at y 4 and the stem from 2 to 6 at
  // x 4, so both centre on the same point.
  const int32_t half = box.width() / 2;
  port.setPen(UPen(penColor));
  port.moveTo(UPointCoords{box.left + 2, box.top + half});
  port.lineTo(UPointCoords{box.right - 3, box.top + half});
  if (!showsExpanded()) {
    port.moveTo(UPointCoords{box.left + half, box.top + 2});
    port.lineTo(UPointCoords{box.left + half, box.bottom - 3});
  }
  return true;
}

// draw() fills at most the box itself. A transparent box, or a view wider than the box, leaves
// background showing that has to be drawn by the views behind it, hence the update through the
// window.
void UExpansionBox::redraw(const URectCoords& rect) {
  if (!(boxStyle & kTransparent) && getWidth() <= kBoxSize) {
    USwitchBase::redraw(rect);
    return;
  }
  invalidate(rect);
  if (isDrawDeferred()) return;
  if (auto* window = dynamic_cast<UWindow*>(getWindow())) window->redraw(true);
}
