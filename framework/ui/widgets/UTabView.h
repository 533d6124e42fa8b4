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
#include "framework/ui/widgets/UMultiPane.h"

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

class UTabView : public UPaneTabs {
  CM_DECLARE_CLASS_NAME(UTabView, UPaneTabs)

 public:
  enum Style : int32_t { kSkipResize = 0x10, kRespectValue = 0x20 };

  UTabView();
  // Tab 0 active and the attached mark set; of the flags only skip resize and respect value.
  UTabView(const URectCoords& frame, int32_t style);
  // The same tabs (a reference of its own on each) and value (likewise).
  UTabView(const UTabView& other) = default;

  // Null unbinds. The value's maximum rises to tabs − 1; with "respectValue" its number becomes
  // the active tab, else it takes the active index.
  void setValue(UValue* value);

  // The view joins the tab list (taking the caller's reference), never the subviews.
  bool addSubview(UView* view) override;
  // Hands the caller its reference back; the active index stays.
  bool removeSubview(UView* view) override;

  bool draw(const URectCoords& update) override;
  bool mouseDown(const UPointCoords& where) override;
  void update(CmObject* changedObject, int32_t code) override;

 private:
  void layoutTabs() override;
};
