/*
 * Lays out and paints a row of equally wide tabs and keeps the active index in step with an
 * optional value. The layout step stores the tab width and the strip, and painting then asks for
 * each tab's rectangle and hands it to the shared drawing helper. A click goes to the inherited
 * tab activation, while a change made to the value elsewhere comes back as a notice that moves the
 * index and repaints. The two free helpers keep no state of their own, so other tabbed views can
 * call them with their own list and rectangles.
 */
#include "framework/ui/widgets/UTabView.h"

#include <algorithm>

#include "framework/core/CmStr.h"
#include "framework/ui/graphics/UDrawPort.h"
#include "framework/ui/graphics/UFont.h"
#include "framework/ui/graphics/UScheme.h"
#include "framework/ui/graphics/UWrappedText.h"
#include "framework/ui/views/values/UValue.h"

namespace {
constexpr int32_t kTabViewTitleRoom = 18;  // around the widest title of an automatic tab
constexpr int32_t kTabViewTitleInset = 2;  // each side of a shortened title

UFont tabViewFont(UScheme& scheme, bool bold) {
  UFont font(scheme.getFont(UScheme::kTabFont));
  if (bold) font.addStyle(UFont::kBold);
  return font;
}
}  // namespace

// Titles are measured in bold because the active tab is drawn bold, so the width need not change
// when another tab becomes active. For example, three tabs whose widest title is 60 get 60 + 18 =
// 78 each, 234 in all; with 200 available each gets 200 / 3 = 66 and 2 pixels stay free.
int32_t layoutTabWidth(UScheme& scheme, const CmLinkedList& tabs, int32_t fixedWidth, int32_t availableWidth) {
  const int32_t count = tabs.count();
  int32_t width = fixedWidth;
  if (width <= 0) {
    const UFont font = tabViewFont(scheme, true);
    width = 0;
    for (int32_t i = 0; i < count; ++i)
      if (auto* view = dynamic_cast<UView*>(tabs.at(i)))
        width = std::max(width, measureTextWidth(font, view->getName()));
    if (width != 0) width += kTabViewTitleRoom;
  }
  // The product is taken in 64 bits so that a large fixed width cannot overflow, and the count
  // test also guards the division.
  if (count > 0 && static_cast<int64_t>(count) * width > availableWidth) width = availableWidth / count;
  return width;
}

void drawTab(UDrawDevice& device, UScheme& scheme, const URectCoords& rect, int32_t kind, const char* title,
             bool active) {
  URectCoords savedClip{};
  device.getClipRect(savedClip);
  device.setClipRect(rect);
  scheme.drawElement(device, rect, kind, nullptr);
  UFont font = tabViewFont(scheme, active);
  font.setColor(scheme.getColor(UScheme::kLabelColor));
  font.setMode(0);
  // The font must be on the device before getTextWidth, which is given only the text.
  device.setFont(font);
  CmStr text(title ? title : "");
  const URect tab(rect);
  if (device.getTextWidth(text.text()) > tab.width()) {
    URect room(tab);
    room.left += kTabViewTitleInset;
    room.right -= kTabViewTitleInset;
    elideText(device, text, room, 1);
    device.drawTextInRect(text.text(), room, UDrawDevice::kAlignLeft, 0);
  } else {
    device.drawTextInRect(text.text(), rect, 0, 0);
  }
  device.setClipRect(savedClip);
}

UTabView::UTabView() : UPaneTabs(URectCoords{}, 0, 0, 1) {}

UTabView::UTabView(const URectCoords& frame, int32_t style) : UPaneTabs(frame, style, 0, 1) {
  // The shared flags also read the multi-pane's hide bits, which a tab view has no use for.
  internalFlags &= kSkipResizeFlag | kRespectValueFlag;
}

void UTabView::setValue(UValue* newValue) {
  bindValue(newValue);
  if (!value) return;
  if (isRespectValue())
    setActivePane(value->getValue());
  else if (activeIndex >= 0)
    value->setValue(activeIndex);
  listenToValue();
}

bool UTabView::addSubview(UView* view) {
  // A null view or a failed append changes nothing. Without "respect value" each added view asks
  // for pane 0 again, so pick another tab after the views are in.
  if (!view || !panes.append(view)) return false;
  if (!isRespectValue()) setActivePane(0);
  layoutTabs();
  raiseValueMaximum();
  return true;
}

bool UTabView::removeSubview(UView* view) {
  if (!view || !panes.contains(view)) return UView::removeSubview(view);
  panes.removeObject(view);
  invalidateAll();
  return true;
}

void UTabView::layoutTabs() {
  if (!isAttached()) return;
  UScheme* scheme = getScheme();
  if (!scheme) return;
  tabWidth = layoutTabWidth(*scheme, panes, fixedTabWidth, getWidth());
  tabStrip = URectCoords{0, 0, getWidth(), scheme->getMetric(UScheme::kTabHeight)};
}

bool UTabView::draw(const URectCoords& update) {
  (void)update;
  UScheme* scheme = getScheme();
  if (!scheme) return false;
  UDrawPort port(*this);
  for (int32_t i = 0; i < panes.count(); ++i) {
    URectCoords tab{};
    getTabRect(i, tab);
    const bool active = i == activeIndex;
    const UView* view = getPane(i);
    drawTab(port, *scheme, tab, active ? 13 : 14, view ? view->getName() : nullptr, active);
  }
  return true;
}

bool UTabView::mouseDown(const UPointCoords& where) {
  // With a disabled value the click counts as handled but no tab changes.
  if (value && !value->isEnabled()) return true;
  // The value's dependents may rebuild the views around this one while they hear the change.
  CmRef<UTabView> hold = CmRef<UTabView>::share(this);
  return activateTabAt(where);
}

void UTabView::update(CmObject* changedObject, int32_t code) {
  int32_t number = 0;
  // The number is only taken over, not written back to the value, so a change does not echo. Other
  // notices from the view's own value stop here, and those from other objects go to the base
  // class.
  if (valueMovedFrom(changedObject, number)) {
    activeIndex = number;
    invalidateAll();
    return;
  }
  if (!value || changedObject != value) UPaneTabs::update(changedObject, code);
}
