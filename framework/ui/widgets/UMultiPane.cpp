/*
 * Shows one pane out of a list, with an optional row of tabs along the top or bottom edge. The
 * list keeps a reference on each pane and the display takes a second one on the pane it shows, so
 * switching touches display references only. Tab presses, Ctrl+Tab and changes of the bound value
 * end in setActivePane, which swaps the displayed pane, stores the index and then writes it to the
 * value. layoutTabs computes the tab width and strip that drawing, hit testing and sizeToFit read,
 * so it runs again after the pane list or the size changes.
 */
#include "framework/ui/widgets/UMultiPane.h"

#include <vector>

#include "framework/core/FMessage.h"
#include "framework/ui/graphics/UDrawPort.h"
#include "framework/ui/graphics/UScheme.h"
#include "framework/ui/views/tree/UKeyCode.h"
#include "framework/ui/views/values/UValue.h"
#include "framework/ui/widgets/UTabView.h"
#include "framework/ui/windows/UWindow.h"

namespace {

constexpr int32_t kMultiPaneStripInsetLeft = 6;
constexpr int32_t kMultiPaneStripInsetRight = 12;
constexpr int32_t kMultiPaneFrameTop = 11, kMultiPaneFrameBottom = 12;
constexpr int32_t kMultiPaneTopTab = 13, kMultiPaneBottomTab = 15;  // active; the inactive kind is one more

// Falls back to the current scheme when the view has none. The result can still be null, so
// callers test it; the tab height is then 0.
UScheme* multiPaneScheme(const UView& view) {
  UScheme* scheme = view.getScheme();
  return scheme ? scheme : UScheme::getCurrent();
}

int32_t multiPaneTabHeight(const UView& view) {
  UScheme* scheme = multiPaneScheme(view);
  return scheme ? scheme->getMetric(UScheme::kTabHeight) : 0;
}

}  // namespace

const UStyleWord UMultiPane::kStyleKeywords[6] = {
    {"tabsTop", kTabsTop},     {"tabsBottom", kTabsBottom}, {"hideTabs", kHideTabs},
    {"hideFrame", kHideFrame}, {"skipResize", kSkipResize}, {"respectValue", kRespectValue},
};

// --- UPaneTabs ------------------------------------------------------------------------------

UPaneTabs::UPaneTabs(const URectCoords& frame, int32_t style, int32_t activeIndex, uint8_t attachedByte)
    : UView(frame), style(style), activeIndex(activeIndex), attachedByte(attachedByte) {
  // The style bits 0x4, 0x8, 0x10 and 0x20 give the flags hideTabs, hideFrame, skipResize and
  // respectValue.
  if (style & 0x10) internalFlags |= kSkipResizeFlag;
  // Style bits and internal flags use different numbers, so the style can't be copied over: style
  // 0x24 (hideTabs and respectValue) becomes flags 0x2 + 0x8 = 0xA.
  if (style & 0x4) internalFlags |= kHideTabsFlag;
  if (style & 0x8) internalFlags |= kHideFrameFlag;
  if (style & 0x20) internalFlags |= kRespectValueFlag;
}

UPaneTabs::UPaneTabs(const UPaneTabs& other)
    : UView(other),
      style(other.style),
      internalFlags(other.internalFlags),
      tabWidth(other.tabWidth),
      fixedTabWidth(other.fixedTabWidth),
      tabStrip(other.tabStrip),
      activeIndex(other.activeIndex),
      attachedByte(other.attachedByte) {
  // A pane gets its extra reference only once the new list has accepted it, which matches the
  // single release per listed pane in the destructor.
  for (int32_t i = 0; i < other.panes.count(); ++i)
    if (CmObject* pane = other.panes.at(i); pane && panes.append(pane)) pane->addRef();
  if (other.value) {
    value = other.value;
    value->addRef();
    value->addDependent(this);
  }
}

UPaneTabs::~UPaneTabs() {
  for (int32_t i = 0; i < panes.count(); ++i)
    if (CmObject* pane = panes.at(i)) pane->release();
  panes.removeAll();
  if (value) {
    // The value may outlive this view through other references, so the view leaves its dependents
    // before letting go; otherwise a later change would be sent to a destroyed object.
    value->removeDependent(this);
    value->release();
  }
}

// An index outside the list gives null instead of failing, which lets setActivePane(-1) clear the
// display. An entry that is not a UView also gives null.
UView* UPaneTabs::getPane(int32_t index) const {
  return index >= 0 && index < panes.count() ? dynamic_cast<UView*>(panes.at(index)) : nullptr;
}

void UPaneTabs::setActivePane(int32_t index) {
  // The index must be stored before the value is set. Setting the value can call back into
  // update(), where valueMovedFrom compares the value's number with activeIndex; finding them
  // equal, it ends the round trip instead of switching again.
  activeIndex = index;
  if (value) value->setValue(index);
}

void UPaneTabs::getTabRect(int32_t index, URectCoords& out) const {
  // With a tab width of 80 and a strip starting at 6, tab 2 runs from 2 * 80 + 6 = 166 to 246. The
  // index is not checked against the pane count.
  out.left = index * tabWidth + tabStrip.left;
  out.right = out.left + tabWidth;
  out.top = tabStrip.top;
  out.bottom = tabStrip.bottom;
}

void UPaneTabs::raiseValueMaximum() {
  // The maximum only ever rises: four panes lift a maximum of 2 to 3, while a maximum of 10 stays,
  // even after panes are removed.
  if (value && value->getMax() < panes.count() - 1) value->setMax(panes.count() - 1);
}

void UPaneTabs::bindValue(UValue* newValue) {
  if (value) {
    value->removeDependent(this);
    value->release();
    value = nullptr;
  }
  if (!newValue) return;
  // Retained before anything is set, so a dependent that drops it meanwhile frees nothing.
  newValue->addRef();
  value = newValue;
  raiseValueMaximum();
}

void UPaneTabs::listenToValue() {
  // Kept apart from bindValue so that setValue can first push the active index into the new value
  // without this view being told of its own change.
  if (value) value->addDependent(this);
}

bool UPaneTabs::valueMovedFrom(CmObject* changedObject, int32_t& number) const {
  if (!value || changedObject != value) return false;
  number = value->getValue();
  return number != activeIndex;
}

void UPaneTabs::attached(UView* parent) {
  // The virtual call reaches the derived view, so the pane for the value's number is already on
  // display when the first subview is looked up below.
  if (isRespectValue() && value) setActivePane(value->getValue());
  layoutTabs();
  attachedByte = 1;
  if (UView* first = getFirstSubview()) {
    FMessage message("SetActivePane");
    message.setInt("Index", activeIndex);
    message.setInt("onAttach", 1);
    first->handleMessage(message);
  }
  UView::attached(parent);
}

// --- UMultiPane ------------------------------------------------------------------------------

UMultiPane::UMultiPane() = default;

UMultiPane::UMultiPane(const URectCoords& frame, int32_t style) : UPaneTabs(frame, style, -1, 0) {
  // A virtual call made from the base constructor can't reach this class's override, so the tab
  // row is taken off the bounds here.
  updateBounds();
  setWantsFocus(true);
}

// The base releases the panes and the value.
UMultiPane::~UMultiPane() { hideShownPanes(); }

void UMultiPane::hideShownPanes() {
  // Works on a copy, because each removal changes the subview list. The qualified call bypasses
  // this class's removeSubview, which would also drop the pane from the pane list; only the
  // reference taken when the pane was shown is released.
  const std::vector<UView*> shown = getSubviews();
  for (UView* s : shown)
    if (UView::removeSubview(s)) s->release();
}

void UMultiPane::setActivePane(int32_t index) {
  // Held while the pane and the value's dependents hear of the change: they may rebuild views.
  CmRef<UMultiPane> hold = CmRef<UMultiPane>::share(this);
  auto* window = dynamic_cast<UWindow*>(getWindow());
  CmRef<UWindow> holdWindow = CmRef<UWindow>::share(window);
  // A window that is still holding its paint keeps holding it afterwards.
  const bool wasHeld = window && window->isPaintHeld();
  if (window) window->setNeedsRedraw(true);
  hideShownPanes();
  if (UView* pane = getPane(index)) {
    pane->addRef();  // the display's own reference
    // The base version is needed here: this class's own addSubview would append the pane to the
    // list a second time.
    UView::addSubview(pane);
    FMessage message("SetActivePane");
    message.setObject("View", pane, false);
    message.setInt("Index", index);
    pane->handleMessage(message);
  }
  UPaneTabs::setActivePane(index);
  if (window && window->isPaintHeld() && !wasHeld) {
    window->setNeedsRedraw(false);
    window->invalidateAll();
    window->redrawTarget(true);
  }
}

void UMultiPane::setValue(UValue* newValue) {
  bindValue(newValue);
  if (value && activeIndex >= 0) value->setValue(activeIndex);
  listenToValue();
}

bool UMultiPane::addSubview(UView* view) {
  if (!view || !panes.append(view)) return false;
  // The first pane added shows at once. With respectValue nothing is chosen yet; attached() later
  // takes the index from the bound value.
  if (activeIndex < 0 && !isRespectValue()) setActivePane(0);
  layoutTabs();
  raiseValueMaximum();
  return true;
}

bool UMultiPane::removeSubview(UView* view) {
  if (!view || !panes.contains(view)) return UView::removeSubview(view);
  // Read before the pane is taken off the display, since the parent tells whether it is the one
  // shown. A listed pane that is not shown has no display reference to drop.
  const bool shown = view->getParent() == this;
  panes.removeObject(view);
  if (shown) {
    if (UView::removeSubview(view)) view->release();
    setActivePane(0);
  }
  layoutTabs();
  return true;
}

void UMultiPane::layoutTabs() {
  if (!isAttached() || isHideTabs()) return;
  UScheme* scheme = multiPaneScheme(*this);
  if (!scheme) return;
  const int32_t w = getFrame().width(), h = getFrame().height();
  tabWidth = layoutTabWidth(*scheme, panes, fixedTabWidth, w);
  const int32_t tabHeight = scheme->getMetric(UScheme::kTabHeight);
  tabStrip.left = isHideFrame() ? 0 : kMultiPaneStripInsetLeft;
  // A frame 200 wide gives a strip from 6 to 188, or from 0 to 200 when the frame is hidden. Any
  // style without tabsTop places the strip at the bottom edge.
  tabStrip.right = isHideFrame() ? w : w - kMultiPaneStripInsetRight;
  tabStrip.top = (style & kTabsTop) ? 0 : h - tabHeight;
  tabStrip.bottom = (style & kTabsTop) ? tabHeight : h;
}

void UMultiPane::updateBounds() {
  // Starts from the whole frame and takes the tab row off one edge: 200 by 150 with tabs 20 high
  // on top leaves 20 to 150 vertically. If both tab bits are set, top wins; with neither, the
  // bounds fill the frame.
  URect area(getFrame().width(), getFrame().height());
  if (style & kTabsTop)
    area.top += multiPaneTabHeight(*this);
  else if (style & kTabsBottom)
    area.bottom -= multiPaneTabHeight(*this);
  setBounds(area);
}

bool UMultiPane::sizeChanged(const URectCoords& oldBounds) {
  const bool handled = UView::sizeChanged(oldBounds);
  layoutTabs();
  return handled;
}

void UMultiPane::sizeToFit(int32_t rightMargin, int32_t bottomMargin) {
  if (isSkipResize()) {
    UView::sizeToFit(rightMargin, bottomMargin);
    return;
  }
  // Every pane counts, shown or not, and the frame is at least as wide as the tab row.
  URectCoords extent{0, 30000, panes.count() * tabWidth, -30000};
  for (int32_t i = 0; i < panes.count(); ++i)
    if (UView* pane = getPane(i)) extent.join(pane->getFrame());
  const URect& frame = getFrame();
  URectCoords r = frame;
  // The last term adds back what the tab row takes from the frame. Panes reaching down to 100, a
  // margin of 5, a frame height of 150 and a bounds height of 130 give 100 + 5 + 20 = 125. A
  // negative margin leaves that dimension unchanged.
  if (bottomMargin >= 0) r.bottom = r.top + extent.bottom + bottomMargin + (frame.height() - getBounds().height());
  if (rightMargin >= 0) r.right = r.left + extent.right + rightMargin + (frame.width() - getBounds().width());
  if (!r.isNotEqual(frame)) return;
  if (UView* parent = getParent())
    parent->setSubviewFrame(this, r, isVisible());
  else
    setFrame(r, false);
}

UBrush* UMultiPane::getBackground() const {
  UScheme* scheme = multiPaneScheme(*this);
  return scheme ? &scheme->getBrush(UScheme::kWindowBack) : UView::getBackground();
}

bool UMultiPane::drawBackground(const URectCoords& update) {
  (void)update;
  UScheme* scheme = multiPaneScheme(*this);
  if (!scheme) return false;
  UDrawPort port(*this, true);
  if (!port.isValid()) return true;
  const bool top = (style & kTabsTop) != 0;
  URect area(getFrame().width(), getFrame().height());
  if (top)
    area.top += tabStrip.height();
  else if (style & kTabsBottom)
    area.bottom -= tabStrip.height();
  if (!isHideFrame()) scheme->drawElement(port, area, top ? kMultiPaneFrameTop : kMultiPaneFrameBottom, nullptr);
  if (isHideTabs()) return true;
  const int32_t overlap = scheme->getMetric(UScheme::kTabOverlap);
  for (int32_t i = 0; i < panes.count(); ++i) {
    URectCoords tab{};
    // Each tab is stretched by the overlap towards the frame, which was drawn first, so the tab
    // covers its edge. A top tab from 0 to 20 with an overlap of 2 is drawn down to 22; hit
    // testing uses the unstretched rectangle.
    getTabRect(i, tab);
    if (top)
      tab.bottom += overlap;
    else
      tab.top -= overlap;
    const bool active = i == activeIndex;
    const int32_t kind = (top ? kMultiPaneTopTab : kMultiPaneBottomTab) + (active ? 0 : 1);
    const UView* pane = getPane(i);
    drawTab(port, *scheme, tab, kind, pane ? pane->getName() : nullptr, active);
  }
  return true;
}

bool UPaneTabs::activateTabAt(const UPointCoords& where) {
  for (int32_t i = 0; i < panes.count(); ++i) {
    URectCoords tab{};
    getTabRect(i, tab);
    if (!URect(tab).contains(where)) continue;
    setActivePane(i);
    invalidateAll();
    return true;
  }
  return false;
}

bool UMultiPane::mouseDownOnBorder(const UPointCoords& where) {
  // A disabled value locks the tabs: the press counts as handled and the active pane stays.
  if (value && !value->isEnabled()) return true;
  CmRef<UMultiPane> hold = CmRef<UMultiPane>::share(this);
  if (activateTabAt(where)) {
    redrawTarget(true);
    return true;
  }
  return false;
}

bool UMultiPane::keyDown(const UKeyCode& key) {
  const bool ctrlTab = key.virtualKey == UKeyCode::kTab && (key.modifiers & UKeyCode::kCtrl);
  if (!ctrlTab) return UView::keyDown(key);
  const int32_t count = panes.count();
  if (count == 0) return false;  // nothing to cycle through
  // Adding count before subtracting keeps the left operand from going negative when stepping back
  // from pane 0: with four panes, (0 + 4 - 1) % 4 = 3. Stepping forward from 3 gives 4 % 4 = 0.
  const int32_t next = (key.modifiers & UKeyCode::kShift) ? (activeIndex + count - 1) % count : (activeIndex + 1) % count;
  setActivePane(next);
  invalidateAll();
  return true;
}

void UMultiPane::update(CmObject* changedObject, int32_t code) {
  int32_t number = 0;
  if (valueMovedFrom(changedObject, number)) {
    setActivePane(number);
    invalidateAll();
    return;
  }
  // A notice from the bound value whose number already matches the active index ends here; changes
  // of other objects go on to the base.
  if (changedObject != value) UView::update(changedObject, code);
}
