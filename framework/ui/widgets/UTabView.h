// UTabView: a free-standing row of tabs. It lists views only to label its tabs with their titles,
// tracks the active tab and mirrors its index into an optional integer value; it never shows the
// views, so another part of the interface reacts to the value instead.
//
// The tab row helpers below are the tab model every tabbed view shares: the width rule and the
// drawing of one labelled tab.
#pragma once

#include <cstdint>

#include "framework/core/CmLinkedList.h"
#include "framework/ui/views/tree/UView.h"

class UDrawDevice;
class UScheme;
class UValue;

// The width of each tab of a row: `fixedWidth` when positive, else the widest title of `tabs` (their
// view names) in the scheme's "tab" font made bold, plus 18 when that is not 0; when the row would
// be wider than `availableWidth` the width is shared out (integer division).
int32_t layoutTabWidth(UScheme& scheme, const CmLinkedList& tabs, int32_t fixedWidth, int32_t availableWidth);

// Draws one tab over `rect` with the scheme element `kind`, clipped to `rect`, labelled `title` in
// the scheme's "tab" font coloured "labelcolor", bold when active. A title wider than the tab is
// shortened in the middle to the tab less 2 pixels each side and drawn left aligned; other titles
// are centred. The device's clip is restored.
void drawTab(UDrawDevice& device, UScheme& scheme, const URectCoords& rect, int32_t kind, const char* title,
             bool active);

class UTabView : public UView {
  CM_DECLARE_CLASS_NAME(UTabView, UView)

 public:
  enum Style : int32_t { kSkipResize = 0x10, kRespectValue = 0x20 };
  enum InternalFlag : int16_t { kSkipResizeFlag = 0x1, kRespectValueFlag = 0x8 };

  UTabView();
  UTabView(const URectCoords& frame, int32_t style);
  // The same tabs (a reference of its own on each) and value (likewise); not attached.
  UTabView(const UTabView& other);
  ~UTabView() override;

  // Stores the index and sets a bound value to it; nothing is shown or hidden.
  virtual void setActivePane(int32_t index);
  int32_t getActivePane() const { return activeIndex; }
  // 0 = automatic.
  void setTabWidth(int32_t pixels) { fixedTabWidth = pixels; }
  int32_t getTabWidth() const { return tabWidth; }
  // Left = index × tab width + strip left, right = left + tab width, top and bottom of the strip.
  void getTabRect(int32_t index, URectCoords& out) const;
  const URect& getTabStrip() const { return tabStrip; }
  int32_t getPaneCount() const { return tabs.count(); }
  // The tab's view, or null.
  UView* getPane(int32_t index) const;

  // Null unbinds. The value's maximum rises to tabs − 1; with "respectValue" its number becomes
  // the active tab, else it takes the active index.
  void setValue(UValue* value);
  UValue* getValue() const { return value; }

  int32_t getStyle() const { return style; }
  bool isSkipResize() const { return (internalFlags & kSkipResizeFlag) != 0; }
  void setSkipResize(bool state) { setInternalFlag(kSkipResizeFlag, state); }
  bool isRespectValue() const { return (internalFlags & kRespectValueFlag) != 0; }
  void setRespectValue(bool state) { setInternalFlag(kRespectValueFlag, state); }
  bool isTabViewAttached() const { return attachedByte != 0; }

  // The view joins the tab list (taking the caller's reference), never the subviews.
  bool addSubview(UView* view) override;
  // Hands the caller its reference back; the active index stays.
  bool removeSubview(UView* view) override;

  bool draw(const URectCoords& update) override;
  bool mouseDown(const UPointCoords& where) override;
  void attached(UView* parent) override;
  void update(CmObject* changedObject, int32_t code) override;

 private:
  void setInternalFlag(int16_t flag, bool state) {
    internalFlags = static_cast<int16_t>(state ? (internalFlags | flag) : (internalFlags & ~flag));
  }
  void layoutTabs();
  void raiseValueMaximum();

  CmLinkedList tabs;  // one reference per view, released when it leaves
  int32_t style = 0;
  int16_t internalFlags = 0;
  int32_t tabWidth = 0;
  int32_t fixedTabWidth = 0;
  URect tabStrip;
  int32_t activeIndex = 0;
  UValue* value = nullptr;  // retained, with this view as its dependent
  uint8_t attachedByte = 1;
};
