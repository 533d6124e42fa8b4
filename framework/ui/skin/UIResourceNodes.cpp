// The description nodes that are not views: their attributes with syntax and default.
#include "framework/ui/skin/UIResourceNodes.h"

#include <cstring>

#include "framework/core/CmObject.h"
#include "framework/ui/graphics/UFont.h"
#include "framework/ui/graphics/UFontTable.h"
#include "framework/ui/graphics/UScheme.h"
#include "framework/ui/skin/UIAttributeIO.h"
#include "framework/ui/skin/UIAttributes.h"
#include "framework/ui/views/tree/UKeyCode.h"

namespace {
constexpr UIWord kDynamicBitmapStyle[] = {{"hrepeat", 1}, {"vrepeat", 2}};
constexpr UIWord kFrameAlign[] = {{"vertical", 0}, {"horizontal", 1}};
constexpr UIWord kAnimationMode[] = {
    {"once", 0}, {"repeat", 1}, {"forward", 16}, {"backward", 32}, {"interrupt", 64}};
constexpr UIWord kPresetFlags[] = {{"temporary", 1}};
constexpr UIWord kFontStyle[] = {{"bold", 1}, {"italic", 2}, {"underline", 4}, {"strikeout", 8}};
constexpr UIWord kCustomSettingsStyle[] = {
    {"grouping", 1}, {"reorder", 2},  {"sizewindow", 4}, {"extended", 8},     {"nomenu", 16},
    {"vertical", 32}, {"commands", 128}, {"default", 256}, {"separators", 512}};
constexpr UIWord kCustomItemStyle[] = {
    {"fixed", 1}, {"hidden", 2}, {"variant", 8}, {"sizable", 16}, {"floating", 32}};
constexpr UIWord kCustomGroupStyle[] = {{"vertical", 1}};
constexpr UIWord kForStyle[] = {{"failskip", 1}, {"failspace", 2}};
constexpr UIWord kColumnsStyle[] = {
    {"move", 1}, {"size", 2}, {"translate", 4}, {"sort", 8}, {"hideable", 16}};
constexpr UIWord kColumnChoice[] = {
    {"text", 1}, {"counter", 2}, {"checkbox", 4}, {"checkmark", 8}, {"bitmap", 16}};
constexpr UIWord kColumnWords[] = {{"edit", 65536}, {"doubleclick", 131072}};

void replaceHeld(CmObject*& held, CmObject* object) {
  if (object == held) return;
  if (object != nullptr) object->addRef();
  if (held != nullptr) held->release();
  held = object;
}

const char* const kGenericFaces[] = {"System", "Geneva", "Helvetica", "Courier", "Times", "Symbol"};
}  // namespace

void UICommentNode::exchange(UIAttributeIO& io) { io.text("comment", name); }

void UIInfoNode::exchange(UIAttributeIO& io) {
  UIDescriptionNode::exchange(io);
  io.text("value", value);
}

void UIIncludeNode::exchange(UIAttributeIO& io) {
  io.path("file", name);
  io.text("condition", condition);
}

void UIResNode::exchange(UIAttributeIO& io) {
  UIDescriptionNode::exchange(io);
  io.path("path", path);
}

UIBitmapNode::~UIBitmapNode() { setLoaded(nullptr); }

void UIBitmapNode::setLoaded(CmObject* bitmap) { replaceHeld(loaded, bitmap); }

void UIBitmapNode::exchange(UIAttributeIO& io) {
  UIResNode::exchange(io);
  io.optionalColor("mask", mask);
  if (io.isReading()) {
    io.intOrHex("alpha", alpha);
  } else if (alpha == -1) {
    io.put("alpha", "");
  } else {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "#%02X", static_cast<unsigned>(alpha));
    io.put("alpha", buffer);
  }
}

void UIFilmStripNode::exchange(UIAttributeIO& io) {
  UIBitmapNode::exchange(io);
  io.intOrHex("framecount", frameCount);
  io.intOrHex("defaultframe", defaultFrame);
  io.intOrHex("interval", interval);
  if (interval <= 0) interval = 100;
  io.choice("framealign", frameAlign, kFrameAlign);
}

void UIDynamicBitmapNode::exchange(UIAttributeIO& io) {
  UIBitmapNode::exchange(io);
  io.words("style", style, kDynamicBitmapStyle);
  io.size("center", center);
}

void UIThemeBitmapNode::exchange(UIAttributeIO& io) {
  UIBitmapNode::exchange(io);
  io.text("group", group);
}

void UISectionNode::exchange(UIAttributeIO& io) {
  UIBitmapNode::exchange(io);
  if (!io.isReading()) {
    io.rect("rect", rect);
    return;
  }
  UIGeometry read;
  if (io.input()->getRect("rect", read) || io.input()->getSize("size", read))
    rect.setCoords(read.left, read.top, read.right(), read.bottom());
}

UICursorNode::~UICursorNode() { setLoaded(nullptr); }

void UICursorNode::setLoaded(CmObject* cursor) { replaceHeld(loaded, cursor); }

void UICursorNode::exchange(UIAttributeIO& io) {
  const std::string before = path;
  UIResNode::exchange(io);
  if (io.isReading() && path != before) setLoaded(nullptr);
}

void UIPresetNode::exchange(UIAttributeIO& io) {
  UIResNode::exchange(io);
  io.words("flags", flags, kPresetFlags);
}

void UIAnimationNode::exchange(UIAttributeIO& io) { UIDescriptionNode::exchange(io); }

void UIAnimationNode::readAttributes(const UIAttributes& attributes) {
  UIAttributeIO io(attributes);
  exchange(io);
  kept.clear();
  for (int32_t i = 0; i < attributes.count(); ++i) {
    const char* key = attributes.nameAt(i);
    const char* value = attributes.valueAt(i);
    if (std::strcmp(key, "bitmap") == 0) {
      bitmap = value;
    } else if (std::strcmp(key, "mode") == 0) {
      mode = UIAttributes::wordsIn(value, kAnimationMode);
    } else if (std::strcmp(key, "name") != 0 && std::strcmp(key, "data") != 0) {
      kept.set(key, value);
    }
  }
}

void UIAnimationNode::writeAttributes(UIAttributes& attributes) const {
  UIDescriptionNode::writeAttributes(attributes);
  for (int32_t i = 0; i < kept.count(); ++i) attributes.set(kept.nameAt(i), kept.valueAt(i));
  UIAttributeIO io(attributes);
  std::string b = bitmap;
  int32_t m = mode;
  io.text("bitmap", b);
  io.words("mode", m, kAnimationMode);
}

void UIBitmapFontNode::exchange(UIAttributeIO& io) {
  UIDescriptionNode::exchange(io);
  io.text("bitmap", bitmap);
  io.text("chars", chars);
  io.text("charwidth", charWidth);
  io.intOrHex("columns", columns);
  io.intOrHex("givenwidth", givenWidth);
}

void UIAreaNode::exchange(UIAttributeIO& io) {
  UIDescriptionNode::exchange(io);
  io.text("bitmap", bitmap);
  io.point("offset", offset);
  io.attachment("attach", attach);
}

void UIColorNode::exchange(UIAttributeIO& io) {
  UIDescriptionNode::exchange(io);
  io.color("value", value);
}

bool UIColorNode::getColorValue(UColor& out) const {
  out = value;
  return true;
}

void UISizeNode::exchange(UIAttributeIO& io) {
  UIDescriptionNode::exchange(io);
  if (io.isReading() && !io.has("value")) {
    // A metric's name without a value takes the current scheme's metric.
    const int32_t index = UScheme::findMetricIndex(name.c_str());
    if (UScheme* scheme = UScheme::getCurrent(); scheme != nullptr && index >= 0) value = scheme->getMetric(index);
    return;
  }
  io.integer("value", value);
}

bool UISizeNode::getIntValue(int32_t& out) const {
  out = value;
  return true;
}

UIFontNode::~UIFontNode() { delete made; }

void UIFontNode::exchange(UIAttributeIO& io) {
  UIDescriptionNode::exchange(io);
  io.text("face", face);
  io.integer("size", size);
  io.words("style", style, kFontStyle);
  if (io.isReading()) {
    if (const char* m = io.raw("mode")) opaque = std::strcmp(m, "opaque") == 0;
  } else {
    io.put("mode", opaque ? "opaque" : "");
  }
  io.color("color", color);
  if (io.isReading()) {
    delete made;
    made = nullptr;
  }
}

const UFont* UIFontNode::getFontValue() const {
  if (made == nullptr) made = makeFont();
  return made;
}

UFont* UIFontNode::makeFont() const {
  const int16_t mode = opaque ? UFont::kModeOpaque : 0;
  auto withOwnLook = [&](int16_t familyCode, const char* faceName) {
    auto* font = new UFontDesc(familyCode, faceName);
    font->setSize(size);
    font->setStyle(static_cast<int16_t>(style));
    font->setMode(mode);
    font->setColor(color);
    return font;
  };
  std::vector<std::string> faces;
  for (size_t at = 0; at <= face.size();) {
    size_t comma = face.find(',', at);
    if (comma == std::string::npos) comma = face.size();
    std::string one = face.substr(at, comma - at);
    while (!one.empty() && one.front() == ' ') one.erase(0, 1);
    while (!one.empty() && one.back() == ' ') one.pop_back();
    if (!one.empty()) faces.push_back(one);
    at = comma + 1;
  }
  // 1: a face the font table knows.
  if (UFontTable* table = UFontTable::instance()) {
    for (const std::string& f : faces) {
      if (UFontDesc* known = table->findFont(f.c_str()); known != nullptr && known->getFace() != nullptr)
        return withOwnLook(known->getFamilyCode(), known->getFace());
    }
  }
  // 2: a generic face.
  for (const std::string& f : faces) {
    for (const char* generic : kGenericFaces) {
      if (f == generic) return withOwnLook(0, generic);
    }
  }
  // 3: a scheme font of the element's name.
  const int32_t index = UScheme::findFontIndex(name.c_str());
  UScheme* scheme = UScheme::getCurrent();
  if (index < 0 || scheme == nullptr) return nullptr;
  const UFont& schemeFont = scheme->getFont(index);
  auto* font = new UFontDesc(schemeFont.getFamilyCode(), schemeFont.getFace());
  font->setSize(schemeFont.getSize());
  font->setStyle(style != 0 ? static_cast<int16_t>(style) : schemeFont.getStyle());
  font->setMode(mode);
  font->setColor(color.isEqual(UColor()) ? schemeFont.getColor() : color);
  return font;
}

UIScriptNode::~UIScriptNode() { setCompiled(nullptr); }

void UIScriptNode::setCompiled(CmObject* script) { replaceHeld(compiled, script); }

void UIScriptNode::exchange(UIAttributeIO& io) { UIDescriptionNode::exchange(io); }

void UIScriptNode::readAttributes(const UIAttributes& attributes) {
  UIDescriptionNode::readAttributes(attributes);
  setCompiled(nullptr);
}

void UIScriptNode::setText(const char* text) { source = text != nullptr ? text : ""; }

void UIScriptNode::appendText(const char* text, int32_t length) {
  if (text != nullptr && length > 0) source.append(text, static_cast<size_t>(length));
}

void UIDefineNode::exchange(UIAttributeIO& io) {
  UIDescriptionNode::exchange(io);
  io.intOrHex("value", value);
}

void UICustomSettingsNode::exchange(UIAttributeIO& io) {
  UIDescriptionNode::exchange(io);
  io.text("title", title);
  io.words("style", style, kCustomSettingsStyle);
  io.text("category", category);
}

void UICustomItemNode::exchange(UIAttributeIO& io) {
  UIDescriptionNode::exchange(io);
  io.translated("title", title, false);
  io.words("style", style, kCustomItemStyle);
  io.text("group", group);
  io.text("condition", condition);
  io.text("command", command);
  io.text("alternative", alternative);
  UKeyCode key(shortcut[0], shortcut[1], shortcut[2]);
  if (io.isReading()) {
    if (const char* text = io.raw("shortcut")) {
      key.fromString(text);
      shortcut[0] = key.character;
      shortcut[1] = key.virtualKey;
      shortcut[2] = key.modifiers;
    }
  } else {
    CmStr text;
    key.toString(text);
    io.put("shortcut", text.text());
  }
}

void UICustomGroupNode::exchange(UIAttributeIO& io) {
  UIDescriptionNode::exchange(io);
  io.text("parent", parentName);
  io.words("style", style, kCustomGroupStyle);
  io.attachment("attach", attach);
}

UIFrameNode::UIFrameNode(int32_t kind) : UIDescriptionNode(kind) {
  UScheme* scheme = UScheme::getCurrent();
  margin = spacing = scheme != nullptr ? scheme->getMetric(0) : 0;
}

void UIFrameNode::exchange(UIAttributeIO& io) {
  UIDescriptionNode::exchange(io);
  io.integer("width", width);
  io.integer("height", height);
  io.integer("margin", margin);
  io.integer("spacing", spacing);
  io.attachment("attach", attach);
  io.words("style", style, kUIRowStyleWords);
  io.translated("title", title, false);
}

void UIConditionNode::exchange(UIAttributeIO& io) { io.text("condition", name); }

void UIPropertyNode::exchange(UIAttributeIO& io) {
  io.text("name", name);
  io.text("value", data);
}

void UIForNode::exchange(UIAttributeIO& io) {
  io.text("variable", name);
  io.point("range", range);
  io.point("offset", offset);
  io.intOrHex("step", step);
  io.text("condition", condition);
  io.words("style", style, kForStyle);
}

void UIColumnsNode::exchange(UIAttributeIO& io) {
  UIDescriptionNode::exchange(io);
  io.words("style", style, kColumnsStyle);
}

void UIColumnNode::exchange(UIAttributeIO& io) {
  UIDescriptionNode::exchange(io);
  io.translated("title", title, false);
  io.justification("just", just, 1);
  io.integer("width", width);
  io.integer("minwidth", minWidth);
  io.choiceWords("style", style, kColumnChoice, kColumnWords);
  // A bitmap column keeps its bitmap as the data.
  if ((style & kBitmapStyle) != 0) io.text("bitmap", data);
}
