// The description nodes that are not views: header entries, resources, scheme entries, scripts,
// definitions, custom-view settings and the structural elements of templates. Their fields are
// the element's stored values, read and written with the syntaxes of UIAttributeIO; the
// description document builds and caches the objects made from them.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/ui/graphics/UColor.h"
#include "framework/ui/graphics/UPoint.h"
#include "framework/ui/graphics/URect.h"
#include "framework/ui/skin/UIAttributes.h"
#include "framework/ui/skin/UIDescriptionNode.h"

class CmObject;
class UFont;

// Nodes whose kind is given: the plain kinds, and classes shared by several rows.
#define UI_NODE_BODY(Class)                                                              \
  UIDescriptionNode* newInstance() const override { return new Class(getKind()); }     \
                                                                                         \
 protected:                                                                              \
  void fields(UIFieldVisitor& visitor) override;                                         \
                                                                                         \
 public:

// "comment": the text is kept as the name.
class UICommentNode : public UIDescriptionNode {
 public:
  explicit UICommentNode(int32_t kind = kComment) : UIDescriptionNode(kind) {}
  UI_NODE_BODY(UICommentNode)
};

// "info": a header entry with a value.
class UIInfoNode : public UIDescriptionNode {
 public:
  explicit UIInfoNode(int32_t kind = kInfo) : UIDescriptionNode(kind) {}
  UI_NODE_BODY(UIInfoNode)
  std::string value;
};

// "include" and "translations": the file is kept as the name.
class UIIncludeNode : public UIDescriptionNode {
 public:
  explicit UIIncludeNode(int32_t kind = kInclude) : UIDescriptionNode(kind) {}
  UI_NODE_BODY(UIIncludeNode)
  std::string condition;
};

// "res", and the base of the path-carrying resources.
class UIResNode : public UIDescriptionNode {
 public:
  explicit UIResNode(int32_t kind = kRes) : UIDescriptionNode(kind) {}
  UI_NODE_BODY(UIResNode)
  bool isValid() const override { return !path.empty(); }
  std::string path;
};

// "bitmap": an image file of the skin. Holds the bitmap made from it once loaded.
class UIBitmapNode : public UIResNode {
 public:
  explicit UIBitmapNode(int32_t kind = kBitmap) : UIResNode(kind) {}
  ~UIBitmapNode() override;
  UI_NODE_BODY(UIBitmapNode)
  std::optional<UColor> mask;
  int32_t alpha = -1;
  // The loaded bitmap (a reference, released with the node); the document fills it.
  CmObject* loaded = nullptr;
  void setLoaded(CmObject* bitmap);
};

// "filmstrip": frames of an image file or of another bitmap resource.
class UIFilmStripNode : public UIBitmapNode {
 public:
  explicit UIFilmStripNode(int32_t kind = kFilmStrip) : UIBitmapNode(kind) {}
  UI_NODE_BODY(UIFilmStripNode)
  bool isValid() const override { return !path.empty() && frameCount > 0; }
  int32_t frameCount = 0;
  int32_t defaultFrame = 0;
  int32_t interval = 100;
  int32_t frameAlign = 0;
};

// "dbitmap": a dynamic bitmap with repeat style and centre.
class UIDynamicBitmapNode : public UIBitmapNode {
 public:
  explicit UIDynamicBitmapNode(int32_t kind = kDBitmap) : UIBitmapNode(kind) {}
  UI_NODE_BODY(UIDynamicBitmapNode)
  int32_t style = 0;
  URectCoords center;
};

// "themebitmap": a bitmap coloured by a theme group.
class UIThemeBitmapNode : public UIBitmapNode {
 public:
  explicit UIThemeBitmapNode(int32_t kind = kThemeBitmap) : UIBitmapNode(kind) {}
  UI_NODE_BODY(UIThemeBitmapNode)
  std::string group;
};

// "section": a rectangle cut out of an image or another bitmap.
class UISectionNode : public UIBitmapNode {
 public:
  explicit UISectionNode(int32_t kind = kSection) : UIBitmapNode(kind) {}
  UI_NODE_BODY(UISectionNode)
  bool isValid() const override { return !path.empty() && rect.width() > 0 && rect.height() > 0; }
  URectCoords rect;
};

// "cursor": a cursor file; reading another path drops the loaded cursor.
class UICursorNode : public UIResNode {
 public:
  explicit UICursorNode(int32_t kind = kCursor) : UIResNode(kind) {}
  ~UICursorNode() override;
  UI_NODE_BODY(UICursorNode)
  CmObject* loaded = nullptr;
  void setLoaded(CmObject* cursor);
};

// "preset": a preset file; the data names the preset list.
class UIPresetNode : public UIResNode {
 public:
  explicit UIPresetNode(int32_t kind = kPreset) : UIResNode(kind) {}
  UI_NODE_BODY(UIPresetNode)
  int32_t flags = 0;
  static constexpr int32_t kTemporary = 1;
};

// "animation": keeps every attribute as given; "bitmap" names the film strip.
class UIAnimationNode : public UIDescriptionNode {
 public:
  explicit UIAnimationNode(int32_t kind = kAnimation) : UIDescriptionNode(kind) {}
  UI_NODE_BODY(UIAnimationNode)
  void readAttributes(const UIAttributes& attributes) override;
  void writeAttributes(UIAttributes& attributes) const override;
  UIAttributes kept;
  std::string bitmap;
  int32_t mode = 0;
};

// "bitmapfont": glyphs cut from a bitmap.
class UIBitmapFontNode : public UIDescriptionNode {
 public:
  explicit UIBitmapFontNode(int32_t kind = kBitmapFont) : UIDescriptionNode(kind) {}
  UI_NODE_BODY(UIBitmapFontNode)
  std::string bitmap;
  std::string chars;
  std::string charWidth;
  int32_t columns = 1;
  int32_t givenWidth = 0;
};

// "area": one piece of a window shape.
class UIAreaNode : public UIDescriptionNode {
 public:
  explicit UIAreaNode(int32_t kind = kArea) : UIDescriptionNode(kind) {}
  UI_NODE_BODY(UIAreaNode)
  bool isValid() const override { return !bitmap.empty(); }
  std::string bitmap;
  UPointCoords offset;
  int32_t attach = 0;
};

// "color": a scheme or skin colour.
class UIColorNode : public UIDescriptionNode {
 public:
  explicit UIColorNode(int32_t kind = kColor) : UIDescriptionNode(kind) {}
  UI_NODE_BODY(UIColorNode)
  bool getColorValue(UColor& out) const override;
  UColor value;
};

// "size": a scheme metric; without a value, the current scheme's metric of its name.
class UISizeNode : public UIDescriptionNode {
 public:
  explicit UISizeNode(int32_t kind = kSize) : UIDescriptionNode(kind) {}
  UI_NODE_BODY(UISizeNode)
  bool getIntValue(int32_t& out) const override;
  int32_t value = 0;
};

// "font": a scheme font, or the font of the views inside it in a template.
class UIFontNode : public UIDescriptionNode {
 public:
  explicit UIFontNode(int32_t kind = kFont) : UIDescriptionNode(kind) {}
  ~UIFontNode() override;
  UI_NODE_BODY(UIFontNode)
  bool isValid() const override { return !face.empty() || !name.empty(); }
  const UFont* getFontValue() const override;
  // The font by the first of the face rules that succeeds; null when none does.
  UFont* makeFont() const;
  std::string face;
  int32_t size = 12;
  int32_t style = 0;
  bool opaque = false;
  UColor color;

 private:
  mutable UFont* made = nullptr;
};

// "script": keeps its element's text; reading attributes again drops the compiled script.
class UIScriptNode : public UIDescriptionNode {
 public:
  explicit UIScriptNode(int32_t kind = kScript) : UIDescriptionNode(kind) {}
  ~UIScriptNode() override;
  UI_NODE_BODY(UIScriptNode)
  void readAttributes(const UIAttributes& attributes) override;
  void setText(const char* text) override;
  const char* getText() const override { return source.c_str(); }
  void appendText(const char* text, int32_t length);
  std::string source;
  CmObject* compiled = nullptr;
  void setCompiled(CmObject* script);
};

// "define": a named integer.
class UIDefineNode : public UIDescriptionNode {
 public:
  explicit UIDefineNode(int32_t kind = kDefine) : UIDescriptionNode(kind) {}
  UI_NODE_BODY(UIDefineNode)
  bool getIntValue(int32_t& out) const override {
    out = value;
    return true;
  }
  int32_t value = 0;
};

// "customsettings": the settings behind a custom view.
class UICustomSettingsNode : public UIDescriptionNode {
 public:
  explicit UICustomSettingsNode(int32_t kind = kCustomSettings) : UIDescriptionNode(kind) {}
  UI_NODE_BODY(UICustomSettingsNode)
  std::string title;
  int32_t style = 0;
  std::string category;
  static constexpr int32_t kDefault = 256;
};

// "customitem": one item of custom-view settings.
class UICustomItemNode : public UIDescriptionNode {
 public:
  explicit UICustomItemNode(int32_t kind = kCustomItem) : UIDescriptionNode(kind) {}
  UI_NODE_BODY(UICustomItemNode)
  std::string title;
  int32_t style = 0;
  std::string group;
  std::string condition;
  std::string command;
  std::string alternative;
  // The key as character, virtual key and modifiers.
  uint8_t shortcut[3] = {0, 0, 0};
};

// "customgroup": a group of extended custom-view settings.
class UICustomGroupNode : public UIDescriptionNode {
 public:
  explicit UICustomGroupNode(int32_t kind = kCustomGroup) : UIDescriptionNode(kind) {}
  UI_NODE_BODY(UICustomGroupNode)
  std::string parentName;
  int32_t style = 0;
  int32_t attach = 0;
};

// "frame", "row" and "col": layout frames of a template.
class UIFrameNode : public UIDescriptionNode {
 public:
  explicit UIFrameNode(int32_t kind = kFrame);
  UI_NODE_BODY(UIFrameNode)
  int32_t width = 0;
  int32_t height = 0;
  int32_t margin;
  int32_t spacing;
  int32_t attach = 0;
  int32_t style = 0;
  std::string title;
};

// "variant" and "set": the condition is kept as the name; nothing else.
class UIConditionNode : public UIDescriptionNode {
 public:
  explicit UIConditionNode(int32_t kind = kVariant) : UIDescriptionNode(kind) {}
  UI_NODE_BODY(UIConditionNode)
};

// "property": a named value, the value kept as the data.
class UIPropertyNode : public UIDescriptionNode {
 public:
  explicit UIPropertyNode(int32_t kind = kProperty) : UIDescriptionNode(kind) {}
  UI_NODE_BODY(UIPropertyNode)
};

// "for": a loop over a range; the variable is kept as the name.
class UIForNode : public UIDescriptionNode {
 public:
  explicit UIForNode(int32_t kind = kFor) : UIDescriptionNode(kind) {}
  UI_NODE_BODY(UIForNode)
  UPointCoords range;
  UPointCoords offset;
  int32_t step = 1;
  std::string condition;
  int32_t style = 0;
};

// "columns": the column set of a list.
class UIColumnsNode : public UIDescriptionNode {
 public:
  explicit UIColumnsNode(int32_t kind = kColumns) : UIDescriptionNode(kind) {}
  UI_NODE_BODY(UIColumnsNode)
  int32_t style = 0;
};

// "column": one column of a list; a bitmap column keeps its bitmap as the data.
class UIColumnNode : public UIDescriptionNode {
 public:
  explicit UIColumnNode(int32_t kind = kColumn) : UIDescriptionNode(kind) {}
  UI_NODE_BODY(UIColumnNode)
  std::string title;
  int32_t just = 1;
  int32_t width = 0;
  int32_t minWidth = 0;
  int32_t style = 0;
  static constexpr int32_t kBitmapStyle = 16;
};
