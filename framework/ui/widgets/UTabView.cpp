#include "framework/ui/widgets/UTabView.h"

#include <algorithm>

#include "framework/core/CmStr.h"
#include "framework/core/FMessage.h"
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

UTabView::UTabView() = default;

UTabView::UTabView(const URectCoords& frame, int32_t style) : UView(frame), style(style) {
  if (style & kSkipResize) internalFlags |= kSkipResizeFlag;
  if (style & kRespectValue) internalFlags |= kRespectValueFlag;
}

UTabView::UTabView(const UTabView& other)
    : UView(other),
      style(other.style),
      internalFlags(other.internalFlags),
      tabWidth(other.tabWidth),
      fixedTabWidth(other.fixedTabWidth),
      tabStrip(other.tabStrip),
      activeIndex(other.activeIndex),
      attachedByte(other.attachedByte) {
  for (int32_t i = 0; i < other.tabs.count(); ++i)
    if (CmObject* tab = other.tabs.at(i); tab && tabs.append(tab)) tab->addRef();
  if (other.value) {
    value = other.value;
    value->addRef();
    value->addDependent(this);
  }
}

UTabView::~UTabView() {
  for (int32_t i = 0; i < tabs.count(); ++i)
    if (CmObject* tab = tabs.at(i)) tab->release();
  tabs.removeAll();
  if (value) {
    value->removeDependent(this);
    value->release();
  }
}

UView* UTabView::getPane(int32_t index) const {
  return index >= 0 && index < tabs.count() ? dynamic_cast<UView*>(tabs.at(index)) : nullptr;
}

void UTabView::setActivePane(int32_t index) {
  activeIndex = index;
  if (value) value->setValue(index);
}

void UTabView::getTabRect(int32_t index, URectCoords& out) const {
  out.left = index * tabWidth + tabStrip.left;
  out.right = out.left + tabWidth;
  out.top = tabStrip.top;
  out.bottom = tabStrip.bottom;
}

void UTabView::raiseValueMaximum() {
  if (value && value->getMax() < tabs.count() - 1) value->setMax(tabs.count() - 1);
}

void UTabView::setValue(UValue* newValue) {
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
  if (isRespectValue())
    setActivePane(value->getValue());
  else if (activeIndex >= 0)
    value->setValue(activeIndex);
  value->addDependent(this);
}

bool UTabView::addSubview(UView* view) {
  if (!view || !tabs.append(view)) return false;
  if (!isRespectValue()) setActivePane(0);
  layoutTabs();
  raiseValueMaximum();
  return true;
}

bool UTabView::removeSubview(UView* view) {
  if (!view || !tabs.contains(view)) return UView::removeSubview(view);
  tabs.removeObject(view);
  invalidateAll();
  return true;
}

void UTabView::layoutTabs() {
  if (!isAttached()) return;
  UScheme* scheme = getScheme();
  if (!scheme) return;
  tabWidth = layoutTabWidth(*scheme, tabs, fixedTabWidth, getWidth());
  tabStrip = URectCoords{0, 0, getWidth(), scheme->getMetric(UScheme::kTabHeight)};
}

bool UTabView::draw(const URectCoords& update) {
  (void)update;
  UScheme* scheme = getScheme();
  if (!scheme) return false;
  UDrawPort port(*this);
  for (int32_t i = 0; i < tabs.count(); ++i) {
    URectCoords tab{};
    getTabRect(i, tab);
    const bool active = i == activeIndex;
    const UView* view = getPane(i);
    drawTab(port, *scheme, tab, active ? 13 : 14, view ? view->getName() : nullptr, active);
  }
  return true;
}

bool UTabView::mouseDown(const UPointCoords& where) {
  if (value && !value->isEnabled()) return true;
  // The value's dependents may rebuild the views around this one while they hear the change.
  CmRef<UTabView> hold = CmRef<UTabView>::share(this);
  for (int32_t i = 0; i < tabs.count(); ++i) {
    URectCoords tab{};
    getTabRect(i, tab);
    if (!URect(tab).contains(where)) continue;
    setActivePane(i);
    invalidateAll();
    return true;
  }
  return false;
}

void UTabView::attached(UView* parent) {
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

void UTabView::update(CmObject* changedObject, int32_t code) {
  if (value && changedObject == value) {
    if (value->getValue() != activeIndex) {
      activeIndex = value->getValue();
      invalidateAll();
    }
    return;
  }
  UView::update(changedObject, code);
}
