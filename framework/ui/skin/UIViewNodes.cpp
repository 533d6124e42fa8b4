// The description nodes of views and controls: their attributes with syntax and default, and
// the deferred sizes they evaluate once the whole document is read.
#include "framework/ui/skin/UIViewNodes.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "framework/core/CmObject.h"
#include "framework/ui/graphics/UScheme.h"
#include "framework/ui/skin/UIAttributeIO.h"
#include "framework/ui/skin/UIAttributes.h"
#include "framework/ui/skin/UIDescription.h"
#include "framework/ui/skin/UISizeExpression.h"
#include "framework/ui/skin/UIWizard.h"
#include "framework/ui/windows/controls/UKnob.h"

namespace {
using W = UIWord;
constexpr W kTemplateButtons[] = {{"ok", 1}, {"cancel", 2}};
constexpr W kTemplateChoice[] = {
    {"windowstyle", 255}, {"panelstyle", 210}, {"dialogstyle", 262386}, {"skinstyle", 268468736}};
constexpr W kTemplateWords[] = {
    {"noframe", 268435456}, {"noerase", 512},        {"nooffscreen", 65536}, {"title", 64},
    {"menu", 32},           {"sizable", 1},          {"remembersize", 4096}, {"rememberpos", 8192},
    {"rememberviews", 16384}, {"sizegrip", 2048},    {"transparent", 1073741824}, {"clientmovable", 32768},
    {"minimize", 8},        {"maximize", 4}};
constexpr W kBackgroundStyle[] = {{"scale", 1},      {"hrepeat", 2},      {"vrepeat", 4},
                                  {"animate", 8},    {"custom", 16},      {"tiledmargin", 32},
                                  {"tiledborder", 64}, {"keepaspect", 256}};
constexpr W kAlignStyle[] = {{"hcenter", 1}, {"vcenter", 2}, {"right", 4}, {"bottom", 8}, {"hadjust", 16}, {"vadjust", 32}};
constexpr W kAlternativeStyle[] = {{"resizeToChild", 1}, {"resizeParents", 2}, {"alwaysActive", 4}};
constexpr W kSwitchChoice[] = {{"push", 0}, {"onoff", 1},       {"on", 2},     {"button", 3},  {"menu", 4},
                               {"commandmenu", 5}, {"repeat", 6}, {"multiple", 7}, {"notify", 8}};
constexpr W kSwitchWords[] = {{"immediate", 256},     {"rollover", 1024},  {"nodraw", 2048},
                              {"modifiedclick", 4096}, {"clickthrough", 8192}, {"edit", 8192},
                              {"shaped", 16384},       {"scheme", 32768},   {"action", 65536}};
constexpr W kCheckBoxChoice[] = {{"cross", 1}};
constexpr W kCheckBoxWords[] = {{"radio", 2}, {"usefont", 4}, {"push", 8}};
constexpr W kRadioGroupAlign[] = {{"vert", 1}, {"horiz", 2}};
constexpr W kRadioGroupStyle[] = {{"respectValue", 1}};
constexpr W kScrollBarStyle[] = {{"horizontal", 0}, {"vertical", 1}};
constexpr W kSliderStyle[] = {{"horizontal", 8},   {"vertical", 1},      {"vertical-small", 2},
                              {"horizontal-small", 16}, {"vertical-small-reversed", 4},
                              {"horizontal-small-reversed", 32}, {"no-reverse", 64}, {"jump", 128},
                              {"touch", 256},      {"ramp", 512}};
constexpr W kKnobMode[] = {{"circular", 0}, {"relativ-circular", 1}, {"linear", 2}};
constexpr W kKnobStyle[] = {{"popup-slider", 512}, {"alphaDial", 1024}, {"rotate-handle", 4096}, {"showvalue", 8192}};
constexpr W kTextStyle[] = {{"border", 1},        {"no-title", 2},     {"title-right", 4},   {"hide-inactive", 8},
                            {"size-display", 16}, {"led", 32},         {"ledmixmap", 64},    {"fit-string", 128},
                            {"no-navigation", 256}, {"transparent", 512}, {"showdefault", 1024},
                            {"double-click", 2048}, {"autotooltip", 4096}, {"nodraw", 8192}};
constexpr W kEditStyle[] = {{"immediate", 32768}, {"always-notify", 65536}};
constexpr W kValueBoxStyle[] = {{"no-updown", 32768}, {"popup-slider", 65536}, {"popup-verti-slider", 131072},
                                {"no-slider", 262144}, {"horiz-valuebar", 524288}, {"bilinear", 1048576}};
constexpr W kOptMenuStyle[] = {{"transparent", 512},   {"nodropdown", 32768},  {"popdown", 65536},
                               {"commandmenu", 131072}, {"menubreak", 524288},  {"popupselect", 1048576},
                               {"rollover", 2097152},  {"invisible", 4194304}, {"hidefirst", 8388608}};
constexpr W kUpDownStyle[] = {{"updown", 1}, {"leftright", 2}, {"up", 4},           {"down", 8},
                              {"left", 16},  {"right", 32},    {"transparent", 64}, {"repeat", 128}};
constexpr W kLabelStyle[] = {{"autowidth", 1}};
constexpr W kExpandableStyle[] = {{"title", 1}, {"exchange", 2}, {"static-expand", 8}, {"title-expand", 16}};
constexpr W kBitmapScaleStyle[] = {{"horizontal", 0}, {"vertical", 1}, {"manipulate", 2}};
constexpr W kDecorStyle[] = {{"workarea", 0},  {"dialogframe", 2}, {"groupframe", 3},  {"toptab-inactive", 14},
                             {"separator", 17}, {"solidrect", -1},  {"framerect", -2}, {"invisible", -3},
                             {"mousedowntrue", -4}};
constexpr W kMultiPaneStyle[] = {{"tabsTop", 1},   {"tabsBottom", 2},  {"hideTabs", 4},
                                 {"hideFrame", 8}, {"skipResize", 16}, {"respectValue", 32}};
constexpr W kListBoxStyle[] = {{"hscroll", 1},       {"vscroll", 2},          {"title", 8},
                               {"border", 16},       {"transparent", 128},    {"noscreencopy", 1024},
                               {"vlines", 65536},    {"hlines", 131072},      {"select", 262144},
                               {"exclusive", 524288}, {"selectAlways", 1048576}, {"close", 33554432},
                               {"extLastCol", INT32_MIN}};
constexpr W kProgressStyle[] = {{"border", 1}, {"nodigits", 2}};
constexpr W kTextEditorStyle[] = {{"border", 1}, {"wordwrap", 2}, {"sync-on-detach", 4}, {"sync-on-focus", 8}};
constexpr W kSeparatedStyle[] = {{"horizontal", 0}, {"vertical", 1}, {"tl-max", 2},   {"br-max", 4},
                                 {"keep-tl", 8},    {"keep-br", 16}, {"attach-tl", 32}, {"update", 64},
                                 {"multiple", 128}, {"simple", 256}, {"no-touch", 1024}};
constexpr W kExtensibleChoice[] = {{"top", 8}, {"bottom", 16}, {"left", 32}, {"right", 64}};
constexpr W kExtensibleWords[] = {{"separator", 1}, {"inv", 2}, {"resize", 4}, {"full-sep", 128}};
constexpr W kHoverPadStyle[] = {{"hesitate", 1}, {"modified", 2}};

UIWordTable rowWords() { return kUIRowStyleWords; }

// The style words of a text kind: the family's, then the kind's own.
void textStyle(UIAttributeIO& io, int32_t kind, int32_t& style) {
  UIWordTable extra;
  switch (kind) {
    case UIDescriptionNode::kEdit: extra = kEditStyle; break;
    case UIDescriptionNode::kValueBox: extra = kValueBoxStyle; break;
    case UIDescriptionNode::kOptMenu: extra = kOptMenuStyle; break;
    default: break;
  }
  if (!io.isReading()) {
    std::string text = UIAttributeIO::formatWords(style, kTextStyle);
    const std::string more = UIAttributeIO::formatWords(style & ~0x3FFF, extra);
    if (!more.empty()) text += (text.empty() ? "" : "|") + more;
    io.put("style", text.c_str());
    return;
  }
  if (const char* t = io.raw("style"))
    style = UIAttributes::wordsIn(t, kTextStyle) | UIAttributes::wordsIn(t, extra);
}

// "spacing": four numbers, else an expression kept for later (and then not written).
void exchangeSpacing(UIAttributeIO& io, URectCoords& box, std::string& deferred) {
  if (!io.isReading()) {
    if (!deferred.empty()) return;
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%d,%d,%d,%d", box.left, box.top, box.right, box.bottom);
    io.put("spacing", buffer);
    return;
  }
  const char* t = io.raw("spacing");
  if (t == nullptr) return;
  UIGeometry read;
  if (UIAttributes::parseSize(t, read)) {
    box.setCoords(read.left, read.top, read.width, read.height);
    deferred.clear();
  } else {
    deferred = t;
  }
}

// What a view's size expression refers to: the description's defines and the views of its
// template.
class ViewSizeResolver : public UISizeResolver {
 public:
  explicit ViewSizeResolver(const UIViewNode& view) : view(view) {}

  int32_t defineValue(const char* defineName) override {
    int32_t value = 0;
    if (UIDescription* description = view.getDescription())
      if (UIDescriptionNode* define = description->getDefinitions()->findChild(defineName, UIDescriptionNode::kDefine, false))
        define->getIntValue(value);
    return value;
  }

  Lookup viewGeometry(const char* viewName, int32_t depth, UIGeometry& out) override {
    auto* owner = static_cast<UITemplateNode*>(view.getTemplate());
    UIViewNode* other = owner != nullptr ? owner->findView(viewName, true) : nullptr;
    if (other == nullptr) return kNotFound;
    if (!other->resolveSize(depth)) return kTooDeep;
    out = UIGeometry{other->position.x, other->position.y, other->width, other->height};
    return kFound;
  }

 private:
  const UIViewNode& view;
};

bool evaluate(const UIViewNode& view, const std::string& text, int32_t depth, UIGeometry& geometry) {
  ViewSizeResolver resolver(view);
  return UISizeExpression::evaluate(text.c_str(), depth, geometry, resolver);
}
}  // namespace

// --- View -----------------------------------------------------------------------------------

void UIViewNode::exchange(UIAttributeIO& io) {
  UIDescriptionNode::exchange(io);
  if (io.isReading()) {
    UIGeometry read{position.x, position.y, width, height};
    CmStr deferred;
    if (io.input()->getViewGeometry(read, deferred)) {
      position.set(read.left, read.top);
      width = read.width;
      height = read.height;
      deferredSize = deferred.text() != nullptr ? deferred.text() : "";
    }
  } else if (!deferredSize.empty()) {
    // An expression is evaluated when templates resolve; unresolved, it is not written.
  } else if (position.x == 0 && position.y == 0 && width == 0 && height == 0) {
    io.put("size", "");
  } else {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%d,%d,%d,%d", position.x, position.y, width, height);
    io.put("size", buffer);
  }
  io.attachment("attach", attach);
  io.translated("title", title, true);
  io.translated("tip", tip, true);
  io.text("cursor", cursor);
  // A plain view's style words belong to whoever makes it (a controller's own view kinds).
  if (getKind() == kView && (io.isReading() || !styleText.empty())) io.text("style", styleText);
  if (io.isReading()) {
    if (const char* f = io.raw("focus")) noFocus = std::strstr(f, "no") != nullptr;
  } else if (noFocus) {
    io.put("focus", "no");
  }
}

bool UIViewNode::resolve() {
  resolveSize(0);
  return UIDescriptionNode::resolve();
}

UIDescriptionNode* UIViewNode::getTemplate() const {
  for (UIDescriptionNode* up = getParent(); up != nullptr; up = up->getParent())
    if (up->getKind() == kTemplate) return up;
  return nullptr;
}

bool UIViewNode::resolveSize(int32_t depth) {
  if (depth > kMaxSizeDepth) return false;
  if (deferredSize.empty()) return true;
  UIGeometry geometry{position.x, position.y, width, height};
  // A cycle of references runs into the depth limit; the text then stays. The copy is read
  // because a nested evaluation may resolve this view and clear its text.
  const std::string text = deferredSize;
  if (!evaluate(*this, text, depth, geometry)) return false;
  deferredSize.clear();
  position.set(geometry.left, geometry.top);
  width = geometry.width;
  height = geometry.height;
  return true;
}

URectCoords UIViewNode::getBounds() const {
  URectCoords bounds = getRect();
  if (width > 0 && height > 0) return bounds;
  bool first = true;
  visitViews([&](const UIDescriptionNode& child) {
    const URectCoords r = static_cast<const UIViewNode&>(child).getBounds();
    if (first) {
      bounds = r;
      first = false;
    } else {
      bounds.setCoords(std::min(bounds.left, r.left), std::min(bounds.top, r.top), std::max(bounds.right, r.right),
                       std::max(bounds.bottom, r.bottom));
    }
    return false;
  });
  return bounds;
}

// --- Template -------------------------------------------------------------------------------

UITemplateNode::~UITemplateNode() { setWindowShape(nullptr); }

void UITemplateNode::setWindowShape(IWindowShape* shapeObject) {
  if (shapeObject == windowShape) return;
  if (shapeObject != nullptr) shapeObject->addRef();
  if (windowShape != nullptr) windowShape->release();
  windowShape = shapeObject;
}

void UITemplateNode::exchange(UIAttributeIO& io) {
  UIViewNode::exchange(io);
  io.text("background", background);
  io.text("shape", shape);
  io.words("buttons", buttons, kTemplateButtons);
  io.choiceWords("style", style, kTemplateChoice, kTemplateWords);
  io.words("background-style", backgroundStyle, kBackgroundStyle);
  io.rect("sizelimit", sizeLimit);
  io.text("help", help);
}

namespace {
UIViewNode* searchViews(const UIDescriptionNode& node, const char* wanted, bool followConditions) {
  for (int32_t i = 0; i < node.countChildren(); ++i) {
    UIDescriptionNode* child = node.getChild(i);
    // Without a wizard to ask, every condition holds.
    if (followConditions && child->getKind() == UIDescriptionNode::kVariant) {
      UIWizard* wizard = UIWizard::getActive();
      if (wizard != nullptr && !wizard->evaluateCondition(child->getName().c_str(), nullptr)) continue;
    }
    if (child->isKind(UIDescriptionNode::kView) && child->getName() == wanted) return static_cast<UIViewNode*>(child);
    if (UIViewNode* found = searchViews(*child, wanted, followConditions)) return found;
  }
  return nullptr;
}
}  // namespace

UIViewNode* UITemplateNode::findView(const char* viewName, bool followConditions) const {
  if (viewName == nullptr) return nullptr;
  if (!followConditions) return static_cast<UIViewNode*>(findChild(viewName, kView, true));
  return searchViews(*this, viewName, true);
}

// --- Control ------------------------------------------------------------------------------

void UIControlNode::exchange(UIAttributeIO& io) { UIViewNode::exchange(io); }

void UIControlNode::readAttributes(const UIAttributes& attributes) {
  UIViewNode::readAttributes(attributes);
  kept.clear();
  kept = attributes;
  const char* c = attributes.find("class");
  hasClass = c != nullptr;
  className = c != nullptr ? c : "";
}

void UIControlNode::writeAttributes(UIAttributes& attributes) const {
  for (int32_t i = 0; i < kept.count(); ++i) attributes.set(kept.nameAt(i), kept.valueAt(i));
  UIViewNode::writeAttributes(attributes);
  attributes.setText("class", className.c_str());
}

bool UIControlNode::getAttribute(const char* attributeName, std::string& out) const {
  const char* value = attributeName != nullptr ? kept.find(attributeName) : nullptr;
  if (value == nullptr || value[0] == 0) return false;
  out = value;
  return true;
}

bool UIControlNode::getIntAttribute(const char* attributeName, int32_t& out) const {
  std::string text;
  return getAttribute(attributeName, text) && UIAttributes::parseInt(text.c_str(), out);
}

bool UIControlNode::getJustification(int32_t& out) const {
  std::string text;
  out = 0;
  if (!getAttribute("just", text)) return false;
  kept.getJustification("just", out);
  return true;
}

bool UIControlNode::getStyle(StyleTable table, int32_t& out) const {
  std::string text;
  out = 0;
  if (!getAttribute("style", text)) return false;
  const char* t = text.c_str();
  switch (table) {
    case kTextStyle: out = UIAttributes::wordsIn(t, ::kTextStyle); break;
    case kTextEditStyle:
      out = UIAttributes::wordsIn(t, ::kTextStyle) | UIAttributes::wordsIn(t, kEditStyle);
      break;
    case kSwitchStyle:
      out = UIAttributes::choiceIn(t, kSwitchChoice) | UIAttributes::wordsIn(t, kSwitchWords);
      break;
  }
  return true;
}

// --- The simple view elements ---------------------------------------------------------------

void UIAlignNode::exchange(UIAttributeIO& io) {
  UIViewNode::exchange(io);
  io.words("style", style, kAlignStyle);
  if (io.isReading() && style == 0) style = 3;
}

void UIAlternativeNode::exchange(UIAttributeIO& io) {
  UIViewNode::exchange(io);
  io.words("style", style, kAlternativeStyle);
}

void UIHelpButtonNode::exchange(UIAttributeIO& io) {
  UIViewNode::exchange(io);
  io.text("locator", locator);
}

void UISwitchNode::exchange(UIAttributeIO& io) {
  UIViewNode::exchange(io);
  io.choiceWords("style", style, kSwitchChoice, kSwitchWords);
  io.justification("just", just, 0);
  io.text("bitmap", bitmap);
  io.text("icon", icon);
  io.text("blink", blink);
  io.text("onMouseover", onMouseOver);
  io.text("onMouseout", onMouseOut);
  io.text("onMousedown", onMouseDown);
  io.text("onMouseup", onMouseUp);
  io.text("onSwitchon", onSwitchOn);
  io.text("onSwitchoff", onSwitchOff);
  io.point("offset", offset);
}

void UICheckBoxNode::exchange(UIAttributeIO& io) {
  UIViewNode::exchange(io);
  io.choiceWords("style", style, kCheckBoxChoice, kCheckBoxWords);
  io.text("bitmap", bitmap);
}

void UIRadioGroupNode::exchange(UIAttributeIO& io) {
  UIViewNode::exchange(io);
  io.choice("align", align, kRadioGroupAlign);
  io.words("style", style, kRadioGroupStyle);
  io.text("bitmaps", bitmaps);
  io.integer("spacing", spacing);
}

void UIScrollBarNode::exchange(UIAttributeIO& io) {
  UIViewNode::exchange(io);
  io.choice("style", style, kScrollBarStyle);
  io.text("bitmaps", bitmaps);
}

void UISliderNode::exchange(UIAttributeIO& io) {
  UIViewNode::exchange(io);
  io.words("style", style, kSliderStyle);
  io.text("handle", handle);
  io.text("background", background);
  io.text("bitmap", bitmap);
  io.point("offset", offset);
  io.optionalColor("stripcolor", stripColor);
}

void UIKnobNode::exchange(UIAttributeIO& io) {
  UIViewNode::exchange(io);
  if (io.isReading()) {
    // The mode is every knob's, not this node's.
    if (const char* m = io.raw("knobmode"))
      UKnob::setKnobMode(static_cast<int16_t>(UIAttributes::choiceIn(m, kKnobMode)));
  }
  io.text("bitmap", bitmap);
  if (bitmap.empty()) {
    io.text("handle", handle);
    io.text("background", background);
    io.point("offset", offset);
  }
  io.words("style", style, kKnobStyle);
}

void UIUpDownBoxNode::exchange(UIAttributeIO& io) {
  UIViewNode::exchange(io);
  io.words("style", style, kUpDownStyle);
}

void UIImageNode::exchange(UIAttributeIO& io) {
  UIViewNode::exchange(io);
  io.text("bitmap", bitmap);
  io.words("style", style, kBackgroundStyle);
}

void UILabelNode::exchange(UIAttributeIO& io) {
  UIViewNode::exchange(io);
  io.justification("just", just, 1);
  io.words("style", style, kLabelStyle);
}

void UITextViewNode::exchange(UIAttributeIO& io) {
  UIViewNode::exchange(io);
  io.justification("just", just, 1);
}

void UIExpandableNode::exchange(UIAttributeIO& io) {
  UIViewNode::exchange(io);
  io.words("style", style, kExpandableStyle);
  io.text("expandtemplate", expandTemplate);
  io.text("id", id);
}

void UIBitmapScaleNode::exchange(UIAttributeIO& io) {
  UIViewNode::exchange(io);
  io.text("maximum", maximum);
  io.words("style", style, kBitmapScaleStyle);
  io.text("bitmap", bitmap);
  io.integer("segmentsize", segmentSize);
  io.text("background", background);
  io.point("offset", offset);
}

void UIBitmapDisplayNode::exchange(UIAttributeIO& io) {
  UIViewNode::exchange(io);
  io.text("bitmap", bitmap);
}

void UIDecorNode::exchange(UIAttributeIO& io) {
  UIViewNode::exchange(io);
  io.choice("style", style, kDecorStyle);
  io.optionalColor("bgcolor", bgColor);
}

void UIMultiPaneNode::exchange(UIAttributeIO& io) {
  UIViewNode::exchange(io);
  if (io.isReading()) {
    io.words("style", style, kMultiPaneStyle);
  } else {
    io.put("style", UIAttributeIO::formatChoice(style, kMultiPaneStyle).c_str());
  }
  io.integer("tabwidth", tabWidth);
}

void UIListBoxNode::exchange(UIAttributeIO& io) {
  UIViewNode::exchange(io);
  io.words("style", style, kListBoxStyle);
}

void UIProgressBarNode::exchange(UIAttributeIO& io) {
  UIViewNode::exchange(io);
  io.words("style", style, kProgressStyle);
}

void UIGraphicsNode::exchange(UIAttributeIO& io) {
  UIViewNode::exchange(io);
  io.text("script", script);
}

void UILinkNode::exchange(UIAttributeIO& io) {
  UIViewNode::exchange(io);
  io.translated("href", href, false);
}

void UIScrollDisplayNode::exchange(UIAttributeIO& io) {
  UIViewNode::exchange(io);
  io.text("bitmapfont", bitmapFont);
  io.intOrHex("step", step);
  io.intOrHex("distance", distance);
  io.text("modeval", modeval);
  io.intOrHex("rate", rate);
}

void UITextEditorNode::exchange(UIAttributeIO& io) {
  UIViewNode::exchange(io);
  io.words("style", style, kTextEditorStyle);
  io.optionalColor("bgcolor", bgColor);
}

void UISeparatedNode::exchange(UIAttributeIO& io) {
  UIViewNode::exchange(io);
  io.words("style", style, kSeparatedStyle);
  io.text("bitmap", bitmap);
  io.integer("min-topleft", minTopLeft);
  io.integer("min-bottomright", minBottomRight);
}

void UIExtensibleNode::exchange(UIAttributeIO& io) {
  UIViewNode::exchange(io);
  io.choiceWords("style", style, kExtensibleChoice, kExtensibleWords);
  io.text("base", base);
  io.text("extension", extension);
}

void UIHoverPadNode::exchange(UIAttributeIO& io) {
  UIViewNode::exchange(io);
  io.words("style", style, kHoverPadStyle);
}

// --- Text family ----------------------------------------------------------------------------

UITextNode::UITextNode(int32_t kind) : UIViewNode(kind), just(kind == kOptMenu ? 1 : 0) {}

void UITextNode::exchange(UIAttributeIO& io) {
  UIViewNode::exchange(io);
  textStyle(io, getKind(), style);
  if (io.isReading() && getKind() == kOptMenu) {
    // Option menus pop down unless the style says "nopopdown" (or "popdown" itself is read).
    const char* t = io.raw("style");
    if (t == nullptr || (std::strstr(t, "popdown") == nullptr && std::strstr(t, "nopopdown") == nullptr))
      style |= kPopDown;
  }
  io.justification("just", just, getDefaultJustification());
  io.optionalColor("bgcolor", bgColor);
  io.integer("displaywidth", displayWidth);
  io.text("units", units);
  if (getKind() == kOptMenu) io.size("popup-size", popupSize);
  if (getKind() == kBitmapText) io.text("bitmapfont", bitmapFont);
}

// --- Row and column views -------------------------------------------------------------------

void UIRowColNode::exchange(UIAttributeIO& io) {
  UIViewNode::exchange(io);
  io.words("style", style, rowWords());
  exchangeSpacing(io, spacing, deferredSpacing);
  // Only the length across the rows' direction counts.
  if ((style & kVertical) != 0) {
    io.integer("rowheight", rowHeight);
  } else {
    io.integer("colwidth", colWidth);
  }
}

namespace {
void resolveSpacing(UIViewNode& view, URectCoords& spacing, std::string& deferred) {
  if (deferred.empty()) return;
  UIGeometry geometry{spacing.left, spacing.top, spacing.right, spacing.bottom};
  if (evaluate(view, deferred, 0, geometry)) spacing.setCoords(geometry.left, geometry.top, geometry.width, geometry.height);
  deferred.clear();
}
}  // namespace

bool UIRowColNode::resolve() {
  resolveSpacing(*this, spacing, deferredSpacing);
  return UIViewNode::resolve();
}

void UICustomViewNode::exchange(UIAttributeIO& io) {
  UIViewNode::exchange(io);
  exchangeSpacing(io, spacing, deferredSpacing);
}

bool UICustomViewNode::resolve() {
  resolveSpacing(*this, spacing, deferredSpacing);
  return UIViewNode::resolve();
}
