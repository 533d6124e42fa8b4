// The description nodes of views and controls: their fields, each an attribute with its syntax
// and default and a place in the binary record, listed in the record's order; and the deferred
// sizes they evaluate once the whole document is read.
#include "framework/ui/skin/UIViewNodes.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "framework/core/CmObject.h"
#include "framework/ui/graphics/UScheme.h"
#include "framework/ui/skin/UIAttributeIO.h"
#include "framework/ui/skin/UIAttributes.h"
#include "framework/ui/skin/UIDescription.h"
#include "framework/ui/skin/UINodeFields.h"
#include "framework/ui/skin/UISizeExpression.h"
#include "framework/ui/skin/UIWizard.h"
#include "framework/ui/windows/controls/UKnob.h"

namespace {
using W = UIWord;
constexpr W kTemplateButtons[] = {{"ok", 1}, {"cancel", 2}};
// The presets are sums that overlap the words of the next table. 268468736 is 268435456 + 32768 +
// 512, so "skinstyle" holds the bits of "noframe", "clientmovable" and "noerase"; 255 already
// contains those of "title", "menu", "sizable", "minimize" and "maximize".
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
// These are consecutive numbers, not bits, so a switch has one of them at a time. They fit below
// 16, and the words of the next table start at 256, which lets both share one integer: "on" with
// "immediate" is 2 | 256 = 258.
constexpr W kSwitchChoice[] = {{"push", 0}, {"onoff", 1},       {"on", 2},     {"button", 3},  {"menu", 4},
                               {"commandmenu", 5}, {"repeat", 6}, {"multiple", 7}, {"notify", 8}};
// "clickthrough" and "edit" share the bit 8192, so once read into a style the two can no longer be
// told apart.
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
// These words fill the bits 1 to 8192, which is exactly the mask 0x3FFF that textStyle strips
// before it formats a kind's own words. A new word above 8192 would need that mask changed too.
constexpr W kTextStyle[] = {{"border", 1},        {"no-title", 2},     {"title-right", 4},   {"hide-inactive", 8},
                            {"size-display", 16}, {"led", 32},         {"ledmixmap", 64},    {"fit-string", 128},
                            {"no-navigation", 256}, {"transparent", 512}, {"showdefault", 1024},
                            {"double-click", 2048}, {"autotooltip", 4096}, {"nodraw", 8192}};
constexpr W kEditStyle[] = {{"immediate", 32768}, {"always-notify", 65536}};
constexpr W kValueBoxStyle[] = {{"no-updown", 32768}, {"popup-slider", 65536}, {"popup-verti-slider", 131072},
                                {"no-slider", 262144}, {"horiz-valuebar", 524288}, {"bilinear", 1048576}};
// "transparent" repeats the bit 512 of the text family. Reading it through either table gives the
// same result; writing relies on the mask in textStyle to name it once.
constexpr W kOptMenuStyle[] = {{"transparent", 512},   {"nodropdown", 32768},  {"popdown", 65536},
                               {"commandmenu", 131072}, {"menubreak", 524288},  {"popupselect", 1048576},
                               {"rollover", 2097152},  {"invisible", 4194304}, {"hidefirst", 8388608}};
constexpr W kUpDownStyle[] = {{"updown", 1}, {"leftright", 2}, {"up", 4},           {"down", 8},
                              {"left", 16},  {"right", 32},    {"transparent", 64}, {"repeat", 128}};
constexpr W kLabelStyle[] = {{"autowidth", 1}};
constexpr W kExpandableStyle[] = {{"title", 1}, {"exchange", 2}, {"static-expand", 8}, {"title-expand", 16}};
constexpr W kBitmapScaleStyle[] = {{"horizontal", 0}, {"vertical", 1}, {"manipulate", 2}};
// Plain numbers, some of them negative, so they cannot be combined with one another; the field is
// read and written as a choice.
constexpr W kDecorStyle[] = {{"workarea", 0},  {"dialogframe", 2}, {"groupframe", 3},  {"toptab-inactive", 14},
                             {"separator", 17}, {"solidrect", -1},  {"framerect", -2}, {"invisible", -3},
                             {"mousedowntrue", -4}};
constexpr W kMultiPaneStyle[] = {{"tabsTop", 1},   {"tabsBottom", 2},  {"hideTabs", 4},
                                 {"hideFrame", 8}, {"skipResize", 16}, {"respectValue", 32}};
// "extLastCol" is the sign bit. It is spelt INT32_MIN because 2147483648 does not fit an int32_t.
constexpr W kListBoxStyle[] = {{"hscroll", 1},       {"vscroll", 2},          {"title", 8},
                               {"border", 16},       {"transparent", 128},    {"noscreencopy", 1024},
                               {"vlines", 65536},    {"hlines", 131072},      {"select", 262144},
                               {"exclusive", 524288}, {"selectAlways", 1048576}, {"close", 33554432},
                               {"extLastCol", INT32_MIN}};
constexpr W kProgressStyle[] = {{"border", 1}, {"nodigits", 2}};
constexpr W kTextEditorStyle[] = {{"border", 1}, {"wordwrap", 2}, {"sync-on-detach", 4}, {"sync-on-focus", 8}};
// "horizontal" is 0 and adds no bit: a horizontal view is one without the "vertical" bit.
constexpr W kSeparatedStyle[] = {{"horizontal", 0}, {"vertical", 1}, {"tl-max", 2},   {"br-max", 4},
                                 {"keep-tl", 8},    {"keep-br", 16}, {"attach-tl", 32}, {"update", 64},
                                 {"multiple", 128}, {"simple", 256}, {"no-touch", 1024}};
// The side is a choice among 8, 16, 32 and 64, while the words below use 1, 2, 4 and 128. The two
// tables must stay free of shared bits, since both end up in one style value.
constexpr W kExtensibleChoice[] = {{"top", 8}, {"bottom", 16}, {"left", 32}, {"right", 64}};
constexpr W kExtensibleWords[] = {{"separator", 1}, {"inv", 2}, {"resize", 4}, {"full-sep", 128}};
constexpr W kHoverPadStyle[] = {{"hesitate", 1}, {"modified", 2}};

UIWordTable rowWords() { return kUIRowStyleWords; }

// The style words of a text kind: the family's, then the kind's own.
void textStyle(UIAttributeIO& io, int32_t kind, int32_t& style) {
  // Stays empty for kinds without words of their own, which then get the family's words alone.
  UIWordTable extra;
  switch (kind) {
    case UIDescriptionNode::kEdit: extra = kEditStyle; break;
    case UIDescriptionNode::kValueBox: extra = kValueBoxStyle; break;
    case UIDescriptionNode::kOptMenu: extra = kOptMenuStyle; break;
    default: break;
  }
  if (!io.isReading()) {
    std::string text = UIAttributeIO::formatWords(style, kTextStyle);
    // The family's fourteen bits are masked off first. An option menu with 512 | 65536 gives
    // "transparent" from the family and "popdown" from its own table; without the mask
    // "transparent" would appear a second time.
    const std::string more = UIAttributeIO::formatWords(style & ~0x3FFF, extra);
    if (!more.empty()) text += (text.empty() ? "" : "|") + more;
    io.put("style", text.c_str());
    return;
  }
  // A missing attribute leaves the style as it was; a present one replaces it with the union of
  // both tables' words.
  if (const char* t = io.raw("style"))
    style = UIAttributes::wordsIn(t, kTextStyle) | UIAttributes::wordsIn(t, extra);
}

// "spacing": four numbers, else an expression kept for later (and then not written).
void exchangeSpacing(UIAttributeIO& io, URectCoords& box, std::string& deferred) {
  if (!io.isReading()) {
    if (!deferred.empty()) return;
    char buffer[64];
    // Four 32-bit numbers take at most 11 characters each, so with three commas and the terminator
    // the text needs 48 of the 64 bytes.
    std::snprintf(buffer, sizeof buffer, "%d,%d,%d,%d", box.left, box.top, box.right, box.bottom);
    io.put("spacing", buffer);
    return;
  }
  const char* t = io.raw("spacing");
  // Without the attribute both the box and an earlier expression stay untouched.
  if (t == nullptr) return;
  UIGeometry read;
  if (UIAttributes::parseSize(t, read)) {
    // The third and fourth numbers go into right and bottom as they stand; they are not added to
    // left and top. The writing branch above prints the same four members, so the values survive a
    // round trip.
    box.setCoords(read.left, read.top, read.width, read.height);
    // Plain numbers drop an older expression, which would otherwise overwrite them when the node
    // resolves.
    deferred.clear();
  } else {
    // The box keeps its former values until resolveSpacing evaluates this text.
    deferred = t;
  }
}

// What a view's size expression refers to: the description's defines and the views of its
// template.
class ViewSizeResolver : public UISizeResolver {
 public:
  // Holds a reference, so the resolver must not outlive the view; evaluate creates one for the
  // length of a single call.
  explicit ViewSizeResolver(const UIViewNode& view) : view(view) {}

  // An unknown name, or a view that belongs to no description, yields 0 instead of failing the
  // expression.
  int32_t defineValue(const char* defineName) override {
    int32_t value = 0;
    if (UIDescription* description = view.getDescription())
      if (UIDescriptionNode* define = description->getDefinitions()->findChild(defineName, UIDescriptionNode::kDefine, false))
        define->getIntValue(value);
    return value;
  }

  // Resolves the other view before reading its numbers, so expressions may refer to views that
  // come later in the document or are themselves still deferred. A chain of references thus
  // recurses through resolveSize and evaluate. Neither of these adds to the depth, so the limit
  // depends on UISizeExpression passing a higher one for each nested lookup.
  Lookup viewGeometry(const char* viewName, int32_t depth, UIGeometry& out) override {
    auto* owner = static_cast<UITemplateNode*>(view.getTemplate());
    // Conditions are followed here, so a view inside a variant whose condition fails is not found,
    // and a same-named view in another variant can be found in its place.
    UIViewNode* other = owner != nullptr ? owner->findView(viewName, true) : nullptr;
    if (other == nullptr) return kNotFound;
    // Kept apart from kNotFound so that the evaluator can tell a missing view from a chain of
    // references that ran past the limit.
    if (!other->resolveSize(depth)) return kTooDeep;
    out = UIGeometry{other->position.x, other->position.y, other->width, other->height};
    return kFound;
  }

 private:
  const UIViewNode& view;
};

// The geometry goes in with the current numbers and comes back with the evaluated ones. Callers
// must use it only when the result is true.
bool evaluate(const UIViewNode& view, const std::string& text, int32_t depth, UIGeometry& geometry) {
  ViewSizeResolver resolver(view);
  return UISizeExpression::evaluate(text.c_str(), depth, geometry, resolver);
}
}  // namespace

// --- View -----------------------------------------------------------------------------------

void UIViewNode::fields(UIFieldVisitor& v) {
  // The base fields come first here and in the derived kinds. The sequence of calls is the layout
  // of the binary record, so moving or inserting a call that reaches the record makes existing
  // records unreadable.
  UIDescriptionNode::fields(v);
  // The record takes four plain numbers and no expression: a size that is still deferred goes in
  // as whatever the four members hold at that moment.
  if (v.record != nullptr) {
    v.record->i32(position.x);
    v.record->i32(position.y);
    v.record->i32(width);
    v.record->i32(height);
  } else {
    viewGeometry(*v.xml);
  }
  v.attachment("attach", attach);
  v.translated("title", title, true);
  v.translated("tip", tip, true);
  v.text("cursor", cursor);
  UIAttributeIO* io = v.xml;
  // The style text and the focus flag below belong to the XML form alone; the record ends its view
  // part with the cursor.
  if (io == nullptr) return;
  // A plain view's style words belong to whoever makes it (a controller's own view kinds).
  if (getKind() == kView && (io->isReading() || !styleText.empty())) io->text("style", styleText);
  if (io->isReading()) {
    // A substring test: a value containing "no" switches focus off, another value switches it on,
    // and a missing attribute changes nothing.
    if (const char* f = io->raw("focus")) noFocus = std::strstr(f, "no") != nullptr;
  } else if (noFocus) {
    io->put("focus", "no");
  }
}

// Geometry in XML is either numbers or an expression. Reading fills both the numbers and
// deferredSize; writing picks its form from whether deferredSize is empty and whether all four
// numbers are zero.
void UIViewNode::viewGeometry(UIAttributeIO& io) {
  if (io.isReading()) {
    // The current values go in as the starting point, and if getViewGeometry returns false the
    // members stay as they are.
    UIGeometry read{position.x, position.y, width, height};
    CmStr deferred;
    if (io.input()->getViewGeometry(read, deferred)) {
      position.set(read.left, read.top);
      width = read.width;
      height = read.height;
      // A null text means that there was no expression; storing the empty string also clears one
      // left from an earlier read.
      deferredSize = deferred.text() != nullptr ? deferred.text() : "";
    }
  } else if (!deferredSize.empty()) {
    // An expression is evaluated when templates resolve; unresolved, it is not written.
  } else if (position.x == 0 && position.y == 0 && width == 0 && height == 0) {
    // All zeros are put as an empty text rather than as "0,0,0,0".
    io.put("size", "");
  } else {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%d,%d,%d,%d", position.x, position.y, width, height);
    io.put("size", buffer);
  }
}

// The outcome of resolveSize is not passed on: when it fails, the numbers and the expression stay
// as they were, and the base class still resolves.
bool UIViewNode::resolve() {
  resolveSize(0);
  return UIDescriptionNode::resolve();
}

// Starts at the parent, so a template is not its own template. A size expression on an outermost
// template therefore finds no views by name, though defines still work there.
UIDescriptionNode* UIViewNode::getTemplate() const {
  for (UIDescriptionNode* up = getParent(); up != nullptr; up = up->getParent())
    if (up->getKind() == kTemplate) return up;
  return nullptr;
}

// Returns true when the numbers can be used, which is at once the case if nothing is deferred. The
// depth is tested first, so past the limit even a view with plain numbers reports false; a depth
// equal to the limit still passes.
bool UIViewNode::resolveSize(int32_t depth) {
  if (depth > kMaxSizeDepth) return false;
  if (deferredSize.empty()) return true;
  // Seeds the evaluation with the present numbers, which remain in the members if it fails.
  UIGeometry geometry{position.x, position.y, width, height};
  // A cycle of references runs into the depth limit; the text then stays. The copy is read
  // because a nested evaluation may resolve this view and clear its text.
  const std::string text = deferredSize;
  if (!evaluate(*this, text, depth, geometry)) return false;
  // Cleared only after success, so that a later call can try a failed expression again and a
  // resolved view is not evaluated twice.
  deferredSize.clear();
  position.set(geometry.left, geometry.top);
  width = geometry.width;
  height = geometry.height;
  return true;
}

// A view with a positive width and height answers with its own rectangle, whatever its children
// cover. Otherwise the answer is the union of the child views' bounds, found recursively: children
// at 10,10,50,30 and 40,5,90,20 (left, top, right, bottom) give 10,5,90,30. Without child views
// the view's own rectangle is returned, empty as it is.
URectCoords UIViewNode::getBounds() const {
  URectCoords bounds = getRect();
  if (width > 0 && height > 0) return bounds;
  bool first = true;
  visitViews([&](const UIDescriptionNode& child) {
    const URectCoords r = static_cast<const UIViewNode&>(child).getBounds();
    // The first child replaces the rectangle instead of being merged, or the parent's own empty
    // one would pull the union towards its origin.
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

// The node owns one reference to its shape; the destructor gives it up by setting null. The new
// shape is referenced before the old one is released, so the new one cannot die in between if the
// old one held its last reference.
void UITemplateNode::setWindowShape(IWindowShape* shapeObject) {
  if (shapeObject == windowShape) return;
  if (shapeObject != nullptr) shapeObject->addRef();
  if (windowShape != nullptr) windowShape->release();
  windowShape = shapeObject;
}

void UITemplateNode::fields(UIFieldVisitor& v) {
  UIViewNode::fields(v);
  v.text("background", background);
  v.text("shape", shape);
  v.words("buttons", buttons, kTemplateButtons, UIFieldVisitor::kInt8);
  v.choiceWords("style", style, kTemplateChoice, kTemplateWords);
  // These two attributes have no place in the record, so a template read from one keeps the values
  // its members already had.
  if (v.xml != nullptr) {
    v.xml->words("background-style", backgroundStyle, kBackgroundStyle);
    v.xml->rect("sizelimit", sizeLimit);
  }
  v.text("help", help);
}

namespace {
// Searches depth first in document order and returns the first match; the node passed in is not
// tested itself. The wanted name must not be null, which findView ensures.
UIViewNode* searchViews(const UIDescriptionNode& node, const char* wanted, bool followConditions) {
  for (int32_t i = 0; i < node.countChildren(); ++i) {
    UIDescriptionNode* child = node.getChild(i);
    // Without a wizard to ask, every condition holds.
    if (followConditions && child->getKind() == UIDescriptionNode::kVariant) {
      UIWizard* wizard = UIWizard::getActive();
      // Skips the variant together with everything below it. The variant's name is the condition
      // that the wizard evaluates.
      if (wizard != nullptr && !wizard->evaluateCondition(child->getName().c_str(), nullptr)) continue;
    }
    if (child->isKind(UIDescriptionNode::kView) && child->getName() == wanted) return static_cast<UIViewNode*>(child);
    if (UIViewNode* found = searchViews(*child, wanted, followConditions)) return found;
  }
  return nullptr;
}
}  // namespace

// Without conditions the first match may lie in a variant that is not in effect; with them the
// active wizard decides which variants are searched. A null name finds nothing.
UIViewNode* UITemplateNode::findView(const char* viewName, bool followConditions) const {
  if (viewName == nullptr) return nullptr;
  if (!followConditions) return static_cast<UIViewNode*>(findChild(viewName, kView, true));
  return searchViews(*this, viewName, true);
}

// --- Control ------------------------------------------------------------------------------

// The XML form keeps every attribute as given (readAttributes, writeAttributes); the record has
// them all after the view's fields.
void UIControlNode::fields(UIFieldVisitor& v) {
  UIViewNode::fields(v);
  if (v.record == nullptr) return;
  v.record->attributes(kept);
  // The class members are copies derived from the kept attributes, so they are refreshed after a
  // read; on writing, kept goes out as it is.
  if (!v.isReading()) return;
  const char* c = kept.find("class");
  hasClass = c != nullptr;
  className = c != nullptr ? c : "";
}

// The view's fields are parsed from the same attributes, yet kept takes all of them, including
// those the view understands. hasClass tells an absent "class" from an empty one, which className
// alone cannot.
void UIControlNode::readAttributes(const UIAttributes& attributes) {
  UIViewNode::readAttributes(attributes);
  kept.clear();
  kept = attributes;
  const char* c = attributes.find("class");
  hasClass = c != nullptr;
  className = c != nullptr ? c : "";
}

// The order decides who wins: the attributes as read come first, then the view's current fields,
// then the class name. An attribute the view does not put, such as an unresolved size expression,
// thus goes out with the text that was read.
void UIControlNode::writeAttributes(UIAttributes& attributes) const {
  for (int32_t i = 0; i < kept.count(); ++i) attributes.set(kept.nameAt(i), kept.valueAt(i));
  UIViewNode::writeAttributes(attributes);
  attributes.setText("class", className.c_str());
}

// An empty value counts as missing. On false the output is left untouched, so callers can preset a
// default.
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

// Unlike getAttribute this sets the output to 0 before looking. True means that the attribute is
// present and not empty, not that its words were understood.
bool UIControlNode::getJustification(int32_t& out) const {
  std::string text;
  out = 0;
  if (!getAttribute("just", text)) return false;
  kept.getJustification("just", out);
  return true;
}

// The caller names the table because a control is generic and its style words depend on what it
// stands for. The output is 0 when there is no style.
bool UIControlNode::getStyle(StyleTable table, int32_t& out) const {
  std::string text;
  out = 0;
  if (!getAttribute("style", text)) return false;
  const char* t = text.c_str();
  switch (table) {
    // The global qualifier is needed: inside the class the plain name means the StyleTable
    // enumerator, which hides the word table.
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

void UIAlignNode::fields(UIFieldVisitor& v) {
  UIViewNode::fields(v);
  v.words("style", style, kAlignStyle);
  // 3 is "hcenter" | "vcenter", so XML without a usable style centres both ways. A record's 0 is
  // kept as it is.
  if (v.xml != nullptr && v.isReading() && style == 0) style = 3;
}

void UIAlternativeNode::fields(UIFieldVisitor& v) {
  UIViewNode::fields(v);
  v.words("style", style, kAlternativeStyle);
}

void UIHelpButtonNode::fields(UIFieldVisitor& v) {
  UIViewNode::fields(v);
  v.text("locator", locator);
}

void UISwitchNode::fields(UIFieldVisitor& v) {
  UIViewNode::fields(v);
  v.choiceWords("style", style, kSwitchChoice, kSwitchWords);
  v.justification("just", just, 0);
  v.text("bitmap", bitmap);
  v.text("icon", icon);
  v.text("blink", blink);
  // The order of this table is the order of the texts in the record. The pointers let one loop
  // serve both reading and writing.
  const std::pair<const char*, std::string*> events[] = {
      {"onMouseover", &onMouseOver}, {"onMouseout", &onMouseOut}, {"onMousedown", &onMouseDown},
      {"onMouseup", &onMouseUp},     {"onSwitchon", &onSwitchOn}, {"onSwitchoff", &onSwitchOff}};
  if (UINodeRecordIo* record = v.record) {
    // The six texts follow a 1, or a 0 stands for six empty ones.
    int32_t any = 0;
    // Matters for writing only: when reading, the next call replaces the value with the flag from
    // the record.
    for (const auto& event : events) any = any != 0 || !event.second->empty() ? 1 : 0;
    record->i32(any);
    if (any != 0)
      for (const auto& event : events) record->text(*event.second);
    // Leaves before "offset", which only the XML form carries.
    return;
  }
  for (const auto& event : events) v.xml->text(event.first, *event.second);
  v.xml->point("offset", offset);
}

void UICheckBoxNode::fields(UIFieldVisitor& v) {
  UIViewNode::fields(v);
  v.choiceWords("style", style, kCheckBoxChoice, kCheckBoxWords);
  v.text("bitmap", bitmap);
}

void UIRadioGroupNode::fields(UIFieldVisitor& v) {
  UIViewNode::fields(v);
  v.choice("align", align, kRadioGroupAlign);
  v.integer("spacing", spacing);
  v.words("style", style, kRadioGroupStyle);
  v.text("bitmaps", bitmaps);
}

void UIScrollBarNode::fields(UIFieldVisitor& v) {
  UIViewNode::fields(v);
  v.choice("style", style, kScrollBarStyle);
  v.text("bitmaps", bitmaps);
}

void UISliderNode::fields(UIFieldVisitor& v) {
  UIViewNode::fields(v);
  v.words("style", style, kSliderStyle);
  v.text("handle", handle);
  v.text("background", background);
  // The record has no slot for the slider's bitmap, so this bypasses the shared visitor call.
  if (v.xml != nullptr) v.xml->text("bitmap", bitmap);
  v.point("offset", offset);
  if (UINodeRecordIo* record = v.record) {
    // The record always carries a colour: a slider without one reads back with black.
    UColor strip = stripColor.value_or(UColor());
    record->color(strip);
    // Assigned only when reading, so that writing a record does not turn a missing colour into an
    // explicit black.
    if (record->isReading()) stripColor = strip;
    return;
  }
  v.xml->optionalColor("stripcolor", stripColor);
}

void UIKnobNode::fields(UIFieldVisitor& v) {
  UIViewNode::fields(v);
  if (v.xml != nullptr && v.isReading()) {
    // The mode is every knob's, not this node's.
    if (const char* m = v.xml->raw("knobmode"))
      UKnob::setKnobMode(static_cast<int16_t>(UIAttributes::choiceIn(m, kKnobMode)));
  }
  // A knob drawn from one bitmap names no handle, background or offset in XML.
  bool own = true;
  // Reading looks at the raw attribute because the bitmap member is filled only further down. An
  // empty attribute counts as no bitmap; an absent one, like writing, goes by the member. For
  // records own stays true, which keeps their layout the same for all knobs.
  if (v.xml != nullptr) {
    const char* given = v.isReading() ? v.xml->raw("bitmap") : nullptr;
    own = given != nullptr ? given[0] == 0 : bitmap.empty();
  }
  v.words("style", style, kKnobStyle);
  if (own) {
    v.text("handle", handle);
    v.text("background", background);
  }
  v.text("bitmap", bitmap);
  if (own) v.point("offset", offset);
}

void UIUpDownBoxNode::fields(UIFieldVisitor& v) {
  UIViewNode::fields(v);
  v.words("style", style, kUpDownStyle);
}

void UIImageNode::fields(UIFieldVisitor& v) {
  UIViewNode::fields(v);
  v.words("style", style, kBackgroundStyle);
  v.text("bitmap", bitmap);
}

void UILabelNode::fields(UIFieldVisitor& v) {
  UIViewNode::fields(v);
  v.words("style", style, kLabelStyle);
  v.justification("just", just, 1);
}

void UITextViewNode::fields(UIFieldVisitor& v) {
  UIViewNode::fields(v);
  v.justification("just", just, 1);
}

void UIExpandableNode::fields(UIFieldVisitor& v) {
  UIViewNode::fields(v);
  v.words("style", style, kExpandableStyle);
  v.text("expandtemplate", expandTemplate);
  v.text("id", id);
}

void UIBitmapScaleNode::fields(UIFieldVisitor& v) {
  UIViewNode::fields(v);
  v.words("style", style, kBitmapScaleStyle);
  v.integer("segmentsize", segmentSize);
  v.text("maximum", maximum);
  v.text("bitmap", bitmap);
  v.text("background", background);
  v.point("offset", offset);
}

void UIBitmapDisplayNode::fields(UIFieldVisitor& v) {
  UIViewNode::fields(v);
  v.text("bitmap", bitmap);
}

void UIDecorNode::fields(UIFieldVisitor& v) {
  UIViewNode::fields(v);
  v.choice("style", style, kDecorStyle);
  v.optionalColor("bgcolor", bgColor);
}

void UIMultiPaneNode::fields(UIFieldVisitor& v) {
  UIViewNode::fields(v);
  if (v.xml == nullptr || v.isReading()) {
    v.words("style", style, kMultiPaneStyle);
  } else {
    v.xml->put("style", UIAttributeIO::formatChoice(style, kMultiPaneStyle).c_str());
  }
  v.integer("tabwidth", tabWidth);
}

void UIListBoxNode::fields(UIFieldVisitor& v) {
  UIViewNode::fields(v);
  v.words("style", style, kListBoxStyle);
}

// The record keeps only the view's fields.
void UIProgressBarNode::fields(UIFieldVisitor& v) {
  UIViewNode::fields(v);
  // Goes to the XML directly, as the shared call would add a style to the record.
  if (v.xml != nullptr) v.xml->words("style", style, kProgressStyle);
}

void UIGraphicsNode::fields(UIFieldVisitor& v) {
  UIViewNode::fields(v);
  v.text("script", script);
}

void UILinkNode::fields(UIFieldVisitor& v) {
  UIViewNode::fields(v);
  v.translated("href", href, false);
}

void UIScrollDisplayNode::fields(UIFieldVisitor& v) {
  UIViewNode::fields(v);
  // XML only; the step, distance, rate and modeval that follow are in both forms.
  if (v.xml != nullptr) v.xml->text("bitmapfont", bitmapFont);
  v.intOrHex("step", step);
  v.intOrHex("distance", distance);
  v.intOrHex("rate", rate);
  v.text("modeval", modeval);
}

void UITextEditorNode::fields(UIFieldVisitor& v) {
  UIViewNode::fields(v);
  v.words("style", style, kTextEditorStyle);
  v.optionalColor("bgcolor", bgColor);
}

void UISeparatedNode::fields(UIFieldVisitor& v) {
  UIViewNode::fields(v);
  v.words("style", style, kSeparatedStyle);
  v.integer("min-topleft", minTopLeft);
  v.integer("min-bottomright", minBottomRight);
  v.text("bitmap", bitmap);
}

void UIExtensibleNode::fields(UIFieldVisitor& v) {
  UIViewNode::fields(v);
  v.choiceWords("style", style, kExtensibleChoice, kExtensibleWords);
  v.text("base", base);
  v.text("extension", extension);
}

void UIHoverPadNode::fields(UIFieldVisitor& v) {
  UIViewNode::fields(v);
  v.words("style", style, kHoverPadStyle);
}

// --- Text family ----------------------------------------------------------------------------

UITextNode::UITextNode(int32_t kind) : UIViewNode(kind), just(kind == kOptMenu ? 1 : 0) {}

void UITextNode::fields(UIFieldVisitor& v) {
  UIViewNode::fields(v);
  if (v.record != nullptr) {
    // The record stores the whole style as a number, so bits without a word survive there but not
    // in XML.
    v.record->i32(style);
  } else {
    textStyle(*v.xml, getKind(), style);
    // Confined to reading XML: a record's style already states whether the menu pops down. The
    // test is on substrings, so a text containing either word suppresses the default, and a
    // missing style gets it.
    if (v.isReading() && getKind() == kOptMenu) {
      // Option menus pop down unless the style says "nopopdown" (or "popdown" itself is read).
      const char* t = v.xml->raw("style");
      if (t == nullptr || (std::strstr(t, "popdown") == nullptr && std::strstr(t, "nopopdown") == nullptr))
        style |= kPopDown;
    }
  }
  v.justification("just", just, getDefaultJustification());
  v.optionalColor("bgcolor", bgColor);
  v.integer("displaywidth", displayWidth);
  v.text("units", units);
  // XML only, whereas the bitmap font in the next line is in both forms but only for its one kind.
  if (getKind() == kOptMenu && v.xml != nullptr) v.xml->size("popup-size", popupSize);
  if (getKind() == kBitmapText) v.text("bitmapfont", bitmapFont);
}

// --- Row and column views -------------------------------------------------------------------

void UIRowColNode::fields(UIFieldVisitor& v) {
  UIViewNode::fields(v);
  // A slot that carries none of this node's fields; dropping it would shift the style and all that
  // follows.
  if (v.record != nullptr) v.record->zero();
  // Must come before the test for kVertical below, which relies on the style just read to choose
  // the next field.
  v.words("style", style, rowWords());
  if (UINodeRecordIo* record = v.record) {
    // The record stores the spacing as two points: 1,2,3,4 becomes 1,2 and then 3,4. The copies
    // serve both directions, and when writing, the final setCoords puts the same values back.
    UPointCoords at{spacing.left, spacing.top}, extent{spacing.right, spacing.bottom};
    record->point(at);
    record->point(extent);
    spacing.setCoords(at.x, at.y, extent.x, extent.y);
  } else {
    exchangeSpacing(*v.xml, spacing, deferredSpacing);
  }
  // Only the length across the rows' direction counts.
  if ((style & kVertical) != 0) {
    // One integer sits at this place in the record, and the vertical bit says whose it is. The
    // other length is neither written nor read and keeps its value.
    v.integer("rowheight", rowHeight);
  } else {
    v.integer("colwidth", colWidth);
  }
}

namespace {
// The spacing borrows the size evaluator, with right and bottom travelling as width and height.
// Unlike resolveSize this drops the text even when the evaluation fails, so there is one attempt
// and the old spacing then stays.
void resolveSpacing(UIViewNode& view, URectCoords& spacing, std::string& deferred) {
  if (deferred.empty()) return;
  UIGeometry geometry{spacing.left, spacing.top, spacing.right, spacing.bottom};
  if (evaluate(view, deferred, 0, geometry)) spacing.setCoords(geometry.left, geometry.top, geometry.width, geometry.height);
  deferred.clear();
}
}  // namespace

// The spacing may refer to views whose sizes are still deferred, this one included; viewGeometry
// resolves them on demand, so it need not wait for the base class.
bool UIRowColNode::resolve() {
  resolveSpacing(*this, spacing, deferredSpacing);
  return UIViewNode::resolve();
}

// The record keeps only the view's fields.
void UICustomViewNode::fields(UIFieldVisitor& v) {
  UIViewNode::fields(v);
  // The same syntax and deferral as for rows and columns, but without a record form.
  if (v.xml != nullptr) exchangeSpacing(*v.xml, spacing, deferredSpacing);
}

bool UICustomViewNode::resolve() {
  resolveSpacing(*this, spacing, deferredSpacing);
  return UIViewNode::resolve();
}
