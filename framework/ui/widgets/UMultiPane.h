// UMultiPane: a container that owns a list of pane views and shows exactly one of them, with an
// optional row of tabs (one per pane, titled with the pane's name) along its top or bottom edge.
// A bound integer value follows and drives the active pane. The shown pane is the only subview;
// every pane, shown or not, stays in the pane list. User-interface thread only.
#pragma once

#include <cstdint>

#include "framework/core/CmLinkedList.h"
#include "framework/ui/views/tree/UView.h"
#include "framework/ui/widgets/UStyleWords.h"

class UValue;

// What the tabbed views share: the list of views that title the tabs (one reference each), the
// style and internal flags, the tab widths and strip, the active index and the bound value
// (retained, with the view as its dependent). The tab row helpers of UTabView.h lay it out and
// draw it.
class UPaneTabs : public UView {
  CM_DECLARE_CLASS_NAME(UPaneTabs, UView)

 public:
  enum InternalFlag : int16_t {
    kSkipResizeFlag = 0x1,
    kHideTabsFlag = 0x2,
    kHideFrameFlag = 0x4,
    kRespectValueFlag = 0x8,
  };

  UPaneTabs() = default;
  UPaneTabs(const URectCoords& frame, int32_t style, int32_t activeIndex, uint8_t attachedByte);
  // The same views (a reference of its own on each), flags, widths, strip, index and value.
  UPaneTabs(const UPaneTabs& other);
  ~UPaneTabs() override;

  // Stores the index and sets a bound value to it; what is shown is the derived view's.
  virtual void setActivePane(int32_t index);
  int32_t getActivePane() const { return activeIndex; }
  // 0 = automatic.
  void setTabWidth(int32_t pixels) { fixedTabWidth = pixels; }
  int32_t getTabWidth() const { return tabWidth; }
  // Left = index × tab width + strip left, right = left + tab width, top and bottom of the strip.
  void getTabRect(int32_t index, URectCoords& out) const;
  const URect& getTabStrip() const { return tabStrip; }
  int32_t getPaneCount() const { return panes.count(); }
  UView* getPane(int32_t index) const;
  UValue* getValue() const { return value; }
  int32_t getStyle() const { return style; }

  // The style's flags, as the constructor took them.
  bool isSkipResize() const { return (internalFlags & kSkipResizeFlag) != 0; }
  bool isHideTabs() const { return (internalFlags & kHideTabsFlag) != 0; }
  bool isHideFrame() const { return (internalFlags & kHideFrameFlag) != 0; }
  bool isRespectValue() const { return (internalFlags & kRespectValueFlag) != 0; }

  // With "respectValue" the value's number becomes the active index first; then the tabs are
  // laid out, the attached byte is set and the shown view hears "SetActivePane" with "Index"
  // and "onAttach" 1, before the subviews are attached.
  void attached(UView* parent) override;

 protected:
  // A press on a tab makes its pane active and marks the view for drawing; false off the tabs.
  bool activateTabAt(const UPointCoords& where);
  // Lays the tab row out once attached; the base has no row.
  virtual void layoutTabs() {}
  // A bound value whose maximum is below views − 1 gets that maximum.
  void raiseValueMaximum();
  // Unbinds the old value and retains the new one (null: none), raising its maximum; the view
  // becomes its dependent last, so what the caller sets meanwhile reaches no one.
  void bindValue(UValue* newValue);
  void listenToValue();
  // The value's number when it differs from the active index, else false.
  bool valueMovedFrom(CmObject* changedObject, int32_t& number) const;

  CmLinkedList panes;  // one reference per view
  int32_t style = 0;
  int16_t internalFlags = 0;
  int32_t tabWidth = 0;
  int32_t fixedTabWidth = 0;
  URect tabStrip;
  int32_t activeIndex = -1;
  UValue* value = nullptr;  // retained, with this view as its dependent
  uint8_t attachedByte = 0;
};

class UMultiPane : public UPaneTabs {
  CM_DECLARE_CLASS_NAME(UMultiPane, UPaneTabs)

 public:
  enum Style : int32_t {
    kTabsTop = 0x1,
    kTabsBottom = 0x2,
    kHideTabs = 0x4,
    kHideFrame = 0x8,
    kSkipResize = 0x10,
    kRespectValue = 0x20,
  };
  // The skin's "style" keywords of a "multipane" element; the skin builder reads them.
  static const UStyleWord kStyleKeywords[6];

  UMultiPane();
  UMultiPane(const URectCoords& frame, int32_t style);
  // The same panes (a reference of its own on each), flags, tab widths and value; not attached.
  UMultiPane(const UMultiPane& other) = default;
  ~UMultiPane() override;
  // Shows pane `index` alone and tells it "SetActivePane"; an index without a pane leaves the
  // display empty and is still stored. A bound value takes the index.
  void setActivePane(int32_t index) override;
  // Null unbinds. The value's maximum rises to panes − 1; an active pane sets its number.
  void setValue(UValue* value);
  bool isTabsAttached() const { return attachedByte != 0; }

  // A view joins the pane list (taking the caller's reference), not the subviews.
  bool addSubview(UView* view) override;
  // Hands the caller its reference back; the shown pane leaves the display and pane 0 shows.
  bool removeSubview(UView* view) override;

  void updateBounds() override;
  bool sizeChanged(const URectCoords& oldBounds) override;
  void sizeToFit(int32_t rightMargin, int32_t bottomMargin) override;
  bool drawBackground(const URectCoords& update) override;
  UBrush* getBackground() const override;
  bool mouseDownOnBorder(const UPointCoords& where) override;
  bool keyDown(const UKeyCode& key) override;
  void update(CmObject* changedObject, int32_t code) override;

 private:
  void layoutTabs() override;
  // Takes the shown pane off the display, dropping the display's reference.
  void hideShownPanes();
};
