// The views that show more or less of themselves at run time: UExpandView, a header under which
// a content view built from a template shows or hides (an accordion with the other expand views
// under the same group parent); UExpansionBox, the 9 x 9 plus/minus box that users click;
// UExtensibleView, a base view that gains an extension view from a template on one side while
// its value is above 0. Templates come through the template factory with the view's controller,
// which hears "View Added" and "Reset State". User-interface thread only.
#pragma once

#include <cstdint>

#include "framework/core/CmStr.h"
#include "framework/ui/graphics/UColor.h"
#include "framework/ui/views/tree/URackView.h"
#include "framework/ui/views/tree/UView.h"
#include "framework/ui/widgets/UStyleWords.h"
#include "framework/ui/widgets/USwitch.h"

class FAttributes;
class FControllerInterface;
class UValue;

class UExpandView : public UView, public IRackSection {
  CM_DECLARE_CLASS_NAME(UExpandView, UView)

 public:
  enum Style : int32_t {
    kTitle = 0x1,
    kExchange = 0x2,  // a skin word without effect here
    kExpandAtOnce = 0x4,
    kStaticExpand = 0x8,
    kTitleExpand = 0x10,
  };
  // The skin's "style" words of an "expandable" element.
  static const UStyleWord kStyleKeywords[4];

  UExpandView();
  // The frame's height becomes the header height; "title" adds a label showing the title.
  UExpandView(const URectCoords& frame, int32_t style, const char* title);
  // The same style, state, names and controller; the content is not shared, the copy builds its own.
  UExpandView(const UExpandView& other);
  ~UExpandView() override;

  // Only the first template (or controller) given counts; the controller is retained.
  void setTemplate(const char* name, FControllerInterface* controller);
  // Takes the caller's reference; ignored (and released) when content exists already.
  void setContent(UView* view);
  // False when there is no content to show or hide.
  bool setExpanded(bool expand) override;
  bool isExpanded() const override { return expanded != 0; }
  const char* getPersistenceName() const override { return persistenceName.text(); }
  // The skin's "id" of the view, which stores its state under that name in a rack.
  void setPersistenceName(const char* name) { persistenceName = CmStr(name ? name : ""); }
  // What a click asks: Ctrl changes this view alone, Alt the whole group; otherwise expanding
  // this view collapses the others of the group.
  void toggleExpanded(bool state);
  // The group parent holds more than one expand view.
  bool isInExpandGroup() const;

  int32_t getStyle() const { return style; }
  UView* getContent() const { return content; }
  const char* getTemplateName() const { return templateName.text(); }
  FControllerInterface* getController() const { return controller; }

  bool mouseDown(const UPointCoords& where) override;
  // The content and what lies below it count while it is not shown, so focus and drag code
  // still find their way to this view.
  bool isAncestorOf(const UView* view) const override;
  bool setSubviewFrame(UView* subview, const URectCoords& frame, bool redraw) override;

 private:
  // The nearest ancestor that answers 1 to "UExpandViewAware", or null.
  UView* findGroupParent() const;
  std::vector<UExpandView*> collectGroup() const;
  bool expandNow();
  bool collapseNow();
  void placeSelf(const URectCoords& frame, bool redraw);

  int32_t style = 0;
  uint8_t expanded = 0;
  int32_t headerHeight = 0;
  UView* content = nullptr;  // one reference while it is not a subview; the subviews' while it is
  FControllerInterface* controller = nullptr;  // retained
  CmStr templateName;
  CmStr persistenceName;
};

class UExpansionBox : public USwitchBase {
  CM_DECLARE_CLASS_NAME(UExpansionBox, USwitchBase)

 public:
  enum BoxStyle : int32_t { kFilled = 0x1, kTransparent = 0x4, kMinus = 0x8, kPlus = 0x10 };
  static constexpr int32_t kBoxSize = 9;
  // The words a skin's "boxStyle" attribute is searched for.
  static const UStyleWord kBoxStyleKeywords[3];

  UExpansionBox() = default;
  // The switch is an immediate on/off switch unless "plus" or "minus" fixes what it shows.
  UExpansionBox(const URectCoords& frame, UValue* value, int32_t boxStyle, int32_t switchStyle);
  UExpansionBox(const UExpansionBox& other) = default;

  // The box style a skin's "boxStyle" text gives: "transparent" in place of the filled box,
  // "plus", else "minus".
  static int32_t boxStyleOf(const char* text);
  // A box as a skin's "ExpansionBox" element makes it: the colours are colour texts ("#RRGGBB" or
  // a colour name), null or unreadable keeping the default; the back colour is ignored with
  // "transparent".
  static UExpansionBox* createFromSkin(const URectCoords& frame, UValue* value, const char* boxStyleText,
                                       const char* backColor, const char* penColor);

  void setBackColor(const UColor& color) { backColor = color; }
  void setPenColor(const UColor& color) { penColor = color; }
  const UColor& getBackColor() const { return backColor; }
  const UColor& getPenColor() const { return penColor; }
  int32_t getBoxStyle() const { return boxStyle; }
  // Whether the box shows the expanded state (a minus).
  bool showsExpanded() const;

  bool draw(const URectCoords& update) override;
  // Only a small filled box draws at once; others invalidate and update the window.
  void redraw(const URectCoords& rect) override;

 private:
  int32_t boxStyle = kFilled;
  UColor backColor = UColor::named(UColor::kWhite);
  UColor penColor = UColor::named(UColor::kBlack);
};
