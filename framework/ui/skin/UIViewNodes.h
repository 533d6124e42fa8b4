// The description nodes of views and controls: the attributes every view element shares, and
// what each element adds. Which view class a node becomes is the view builder's.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "framework/ui/skin/UIResourceNodes.h"
#include "framework/ui/views/tree/IWindowShape.h"

// "view", and with the same attributes "button", "radiobutton", "bitmapradiobutton" and
// "sizehandle"; the base of every view element.
class UIViewNode : public UIDescriptionNode {
 public:
  explicit UIViewNode(int32_t kind = kView) : UIDescriptionNode(kind) {}
  UI_NODE_BODY(UIViewNode)
  bool resolve() override;
  // The nearest enclosing template (a template answers itself); null outside one.
  virtual UIDescriptionNode* getTemplate() const;
  // Evaluates the deferred size; false above 10 levels of references, true with nothing to do.
  virtual bool resolveSize(int32_t depth);
  // The rectangle of its position and size, empty sides included.
  URectCoords getRect() const { return URectCoords{position.x, position.y, position.x + width, position.y + height}; }
  // The rectangle, else the union of the views below.
  URectCoords getBounds() const;

  UPointCoords position;
  int32_t width = 0;
  int32_t height = 0;
  std::string deferredSize;
  int32_t attach = 0;
  std::string title;
  std::string tip;
  std::string cursor;
  // "view" only: the style text as written, for the controller that makes the view.
  std::string styleText;
  bool noFocus = false;

  static constexpr int32_t kMaxSizeDepth = 10;

 private:
  // The element's "size": four numbers, or an expression kept until templates resolve.
  void viewGeometry(UIAttributeIO& io);
};

// "template": a view tree with its window settings.
class UITemplateNode : public UIViewNode {
 public:
  explicit UITemplateNode(int32_t kind = kTemplate) : UIViewNode(kind) {}
  ~UITemplateNode() override;
  UI_NODE_BODY(UITemplateNode)
  UIDescriptionNode* getTemplate() const override { return const_cast<UITemplateNode*>(this); }
  // Depth-first; with conditions, "variant" elements are entered only when theirs holds.
  UIViewNode* findView(const char* viewName, bool followConditions) const;
  std::string background;
  std::string shape;
  int32_t buttons = 0;
  int32_t style = 0;
  int32_t backgroundStyle = 0;
  URectCoords sizeLimit;
  std::string help;
  // The window shape the builder found or made for it (a reference, released with the node).
  IWindowShape* windowShape = nullptr;
  void setWindowShape(IWindowShape* shapeObject);
};

// "control": a control class registered by name reads its attributes from the kept list.
class UIControlNode : public UIViewNode {
 public:
  explicit UIControlNode(int32_t kind = kControl) : UIViewNode(kind) {}
  UI_NODE_BODY(UIControlNode)
  void readAttributes(const UIAttributes& attributes) override;
  void writeAttributes(UIAttributes& attributes) const override;
  bool isValid() const override { return hasClass; }
  bool getAttribute(const char* attributeName, std::string& out) const;
  bool getIntAttribute(const char* attributeName, int32_t& out) const;
  bool getJustification(int32_t& out) const;
  enum StyleTable : int32_t { kTextStyle, kTextEditStyle, kSwitchStyle };
  bool getStyle(StyleTable table, int32_t& out) const;
  const std::string& getClass() const { return className; }
  UIAttributes kept;
  std::string className;
  bool hasClass = false;
};

#define UI_VIEW_NODE(Class, Kind, Fields)                                \
  class Class : public UIViewNode {                                     \
   public:                                                              \
    explicit Class(int32_t kind = Kind) : UIViewNode(kind) {}           \
    UI_NODE_BODY(Class)                                                 \
    Fields                                                              \
  };

UI_VIEW_NODE(UIAlignNode, kAlign, int32_t style = 3;)
UI_VIEW_NODE(UIAlternativeNode, kAlternative, int32_t style = 0;)
UI_VIEW_NODE(UIHelpButtonNode, kHelpButton, std::string locator;)
UI_VIEW_NODE(UICheckBoxNode, kCheckBox, int32_t style = 0; std::string bitmap;)
UI_VIEW_NODE(UIRadioGroupNode, kRadioGroup, int32_t align = 0; int32_t style = 0; std::string bitmaps;
             int32_t spacing = 0;)
UI_VIEW_NODE(UIScrollBarNode, kScrollBar, int32_t style = 0; std::string bitmaps;)
UI_VIEW_NODE(UISliderNode, kSlider, int32_t style = 0; std::string handle; std::string background;
             std::string bitmap; UPointCoords offset; std::optional<UColor> stripColor;)
UI_VIEW_NODE(UIKnobNode, kKnob, std::string bitmap; std::string handle; std::string background;
             UPointCoords offset; int32_t style = 0;)
UI_VIEW_NODE(UIUpDownBoxNode, kUpDownBox, int32_t style = 0;)
UI_VIEW_NODE(UILabelNode, kLabel, int32_t just = 1; int32_t style = 0;)
UI_VIEW_NODE(UITextViewNode, kTextView, int32_t just = 1;)
UI_VIEW_NODE(UIExpandableNode, kExpandable, int32_t style = 0; std::string expandTemplate; std::string id;)
UI_VIEW_NODE(UIDecorNode, kDecor, int32_t style = 0; std::optional<UColor> bgColor;)
UI_VIEW_NODE(UIMultiPaneNode, kMultiPane, int32_t style = 0; int32_t tabWidth = -1;)
UI_VIEW_NODE(UIProgressBarNode, kProgressBar, int32_t style = 0;)
UI_VIEW_NODE(UIScrollDisplayNode, kScrollDisplay, std::string bitmapFont; int32_t step = 1; int32_t distance = 0;
             std::string modeval; int32_t rate = 0;)
UI_VIEW_NODE(UITextEditorNode, kTextEditor, int32_t style = 0; std::optional<UColor> bgColor;)
UI_VIEW_NODE(UISeparatedNode, kSeparated, int32_t style = 0; std::string bitmap; int32_t minTopLeft = 35;
             int32_t minBottomRight = 35;)
UI_VIEW_NODE(UIHoverPadNode, kHoverPad, int32_t style = 0;)

// "listbox" and "matrix".
UI_VIEW_NODE(UIListBoxNode, kListBox, int32_t style = 0;)

// "image": a bitmap drawn with a background style.
class UIImageNode : public UIViewNode {
 public:
  explicit UIImageNode(int32_t kind = kImage) : UIViewNode(kind) {}
  UI_NODE_BODY(UIImageNode)
  bool isValid() const override { return !bitmap.empty(); }
  std::string bitmap;
  int32_t style = 0;
};

class UIBitmapScaleNode : public UIViewNode {
 public:
  explicit UIBitmapScaleNode(int32_t kind = kBitmapScale) : UIViewNode(kind) {}
  UI_NODE_BODY(UIBitmapScaleNode)
  bool isValid() const override { return !bitmap.empty() && !background.empty(); }
  std::string maximum;
  int32_t style = 0;
  std::string bitmap;
  int32_t segmentSize = 1;
  std::string background;
  UPointCoords offset;
};

class UIBitmapDisplayNode : public UIViewNode {
 public:
  explicit UIBitmapDisplayNode(int32_t kind = kBitmapDisplay) : UIViewNode(kind) {}
  UI_NODE_BODY(UIBitmapDisplayNode)
  bool isValid() const override { return !bitmap.empty(); }
  std::string bitmap;
};

class UIGraphicsNode : public UIViewNode {
 public:
  explicit UIGraphicsNode(int32_t kind = kGraphics) : UIViewNode(kind) {}
  UI_NODE_BODY(UIGraphicsNode)
  bool isValid() const override { return !script.empty(); }
  std::string script;
};

// "a": a link.
class UILinkNode : public UIViewNode {
 public:
  explicit UILinkNode(int32_t kind = kLink) : UIViewNode(kind) {}
  UI_NODE_BODY(UILinkNode)
  bool isValid() const override { return !href.empty() || !name.empty(); }
  std::string href;
};

class UIExtensibleNode : public UIViewNode {
 public:
  explicit UIExtensibleNode(int32_t kind = kExtensible) : UIViewNode(kind) {}
  UI_NODE_BODY(UIExtensibleNode)
  bool isValid() const override { return !base.empty() && !extension.empty() && style != 0; }
  int32_t style = 0;
  std::string base;
  std::string extension;
};

// "switch": push, on/off and menu buttons.
class UISwitchNode : public UIViewNode {
 public:
  explicit UISwitchNode(int32_t kind = kSwitch) : UIViewNode(kind) {}
  UI_NODE_BODY(UISwitchNode)
  static constexpr int32_t kOnOff = 1;
  int32_t style = kOnOff;
  int32_t just = 0;
  std::string bitmap;
  std::string icon;
  std::string blink;
  std::string onMouseOver, onMouseOut, onMouseDown, onMouseUp, onSwitchOn, onSwitchOff;
  UPointCoords offset;
};

// "text" and the text family: "edit", "valuebox", "rationalbox", "optmenu", "opttoggle",
// "bitmaptext".
class UITextNode : public UIViewNode {
 public:
  explicit UITextNode(int32_t kind = kText);
  UI_NODE_BODY(UITextNode)
  // Centred for every text kind but the option menu, which is left.
  virtual int32_t getDefaultJustification() const { return getKind() == kOptMenu ? 1 : 0; }
  int32_t style = 0;
  int32_t just;
  std::optional<UColor> bgColor;
  int32_t displayWidth = -1;
  std::string units;
  // "optmenu"
  URectCoords popupSize;
  // "bitmaptext"
  std::string bitmapFont;
  static constexpr int32_t kPopDown = 65536;
};

// "rowcol" and "rack".
class UIRowColNode : public UIViewNode {
 public:
  explicit UIRowColNode(int32_t kind = kRowCol) : UIViewNode(kind) {}
  UI_NODE_BODY(UIRowColNode)
  bool resolve() override;
  static constexpr int32_t kVertical = 2;
  int32_t style = 0;
  URectCoords spacing;  // left, top as the spacing point; right, bottom as its extent
  std::string deferredSpacing;
  int32_t rowHeight = -1;
  int32_t colWidth = -1;
};

class UICustomViewNode : public UIViewNode {
 public:
  explicit UICustomViewNode(int32_t kind = kCustomView) : UIViewNode(kind) {}
  UI_NODE_BODY(UICustomViewNode)
  bool resolve() override;
  URectCoords spacing;
  std::string deferredSpacing;
};
