// The description nodes that are not views: their fields, each an attribute with its syntax and
// default and a place in the binary record, listed in the record's order.
#include "framework/ui/skin/UIResourceNodes.h"

#include <cstring>

#include "framework/core/CmObject.h"
#include "framework/ui/graphics/UFont.h"
#include "framework/ui/graphics/UFontTable.h"
#include "framework/ui/graphics/UScheme.h"
#include "framework/ui/skin/UIAttributeIO.h"
#include "framework/ui/skin/UIAttributes.h"
#include "framework/ui/skin/UINodeFields.h"
#include "framework/ui/views/tree/UKeyCode.h"

namespace {
// The values of each style table are separate bits, so words combine by addition: "hrepeat" with
// "vrepeat" is 1 + 2 = 3. Stored records hold these numbers, so changing one changes the meaning
// of records already written.
constexpr UIWord kDynamicBitmapStyle[] = {{"hrepeat", 1}, {"vrepeat", 2}};
constexpr UIWord kFrameAlign[] = {{"vertical", 0}, {"horizontal", 1}};
// "once" is 0 and so sets no bit. A repeating backward animation is 1 + 32 = 33.
constexpr UIWord kAnimationMode[] = {
    {"once", 0}, {"repeat", 1}, {"forward", 16}, {"backward", 32}, {"interrupt", 64}};
constexpr UIWord kPresetFlags[] = {{"temporary", 1}};
constexpr UIWord kFontStyle[] = {{"bold", 1}, {"italic", 2}, {"underline", 4}, {"strikeout", 8}};
// The 256 of "default" must stay equal to UICustomSettingsNode::kDefault.
constexpr UIWord kCustomSettingsStyle[] = {
    {"grouping", 1}, {"reorder", 2},  {"sizewindow", 4}, {"extended", 8},     {"nomenu", 16},
    {"vertical", 32}, {"commands", 128}, {"default", 256}, {"separators", 512}};
constexpr UIWord kCustomItemStyle[] = {
    {"fixed", 1}, {"hidden", 2}, {"variant", 8}, {"sizable", 16}, {"floating", 32}};
constexpr UIWord kCustomGroupStyle[] = {{"vertical", 1}};
constexpr UIWord kForStyle[] = {{"failskip", 1}, {"failspace", 2}};
constexpr UIWord kColumnsStyle[] = {
    {"move", 1}, {"size", 2}, {"translate", 4}, {"sort", 8}, {"hideable", 16}};
// The 16 of "bitmap" must stay equal to UIColumnNode::kBitmapStyle, which UIColumnNode::fields
// tests to decide what the column's data is.
constexpr UIWord kColumnChoice[] = {
    {"text", 1}, {"counter", 2}, {"checkbox", 4}, {"checkmark", 8}, {"bitmap", 16}};
// These bits lie above all values of kColumnChoice because both tables share one style field: an
// editable checkbox column is 4 + 65536 = 65540.
constexpr UIWord kColumnWords[] = {{"edit", 65536}, {"doubleclick", 131072}};

// Makes held own one reference to object, or none when object is null. The new object gains its
// reference before the old one loses its own: releasing the old one first could destroy the new
// one, if the old one was what kept it alive. Setting the same object again changes no count.
void replaceHeld(CmObject*& held, CmObject* object) {
  if (object == held) return;
  if (object != nullptr) object->addRef();
  if (held != nullptr) held->release();
  held = object;
}

// Compared exactly, case included, by the second rule of makeFont.
const char* const kGenericFaces[] = {"System", "Geneva", "Helvetica", "Courier", "Times", "Symbol"};
}  // namespace

namespace {
// The record of an element that keeps its own attribute in the name: name and data, as every
// plain node's.
void recordData(UIFieldVisitor& v, std::string& data) {
  // An XML pass skips this, so for these elements data is neither read from an attribute nor
  // written to one.
  if (v.record != nullptr) v.record->text(data);
}
}  // namespace

// The base's fields are not called here, since the name is bound to the "comment" attribute;
// recordData then adds the data in its usual place after the name.
void UICommentNode::fields(UIFieldVisitor& v) {
  v.text("comment", name);
  recordData(v, data);
}

void UIInfoNode::fields(UIFieldVisitor& v) {
  UIDescriptionNode::fields(v);
  v.text("value", value);
}

void UIIncludeNode::fields(UIFieldVisitor& v) {
  v.path("file", name);
  recordData(v, data);
  if (v.xml != nullptr) v.xml->text("condition", condition);
}

void UIResNode::fields(UIFieldVisitor& v) {
  UIDescriptionNode::fields(v);
  v.path("path", path);
}

UIBitmapNode::~UIBitmapNode() { setLoaded(nullptr); }

void UIBitmapNode::setLoaded(CmObject* bitmap) { replaceHeld(loaded, bitmap); }

// In the record the image block comes after path, mask and alpha, and before the fields of the
// derived classes, which call this method first.
void UIBitmapNode::fields(UIFieldVisitor& v) {
  UIResNode::fields(v);
  v.optionalColor("mask", mask);
  // Both directions of the record and the reading of XML share one call; only writing XML needs
  // its own formatting.
  if (v.xml == nullptr || v.isReading()) {
    v.intOrHex("alpha", alpha, UIFieldVisitor::kInt16);
  } else if (alpha == -1) {
    // As a hexadecimal number, -1 would come out as #FFFFFFFF, so it is written as an empty value
    // instead.
    v.xml->put("alpha", "");
  } else {
    // At least two hexadecimal digits: 5 becomes #05 and 128 becomes #80. The longest result,
    // eight digits with the sign and the terminating zero, takes 10 of the 16 bytes.
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "#%02X", static_cast<unsigned>(alpha));
    v.xml->put("alpha", buffer);
  }
  // This must stay after mask and alpha: when reading, image() hands both to the bitmap it has
  // just made, so they have to be read by then.
  if (v.record != nullptr) v.record->image(*this);
}

void UIFilmStripNode::fields(UIFieldVisitor& v) {
  UIBitmapNode::fields(v);
  v.intOrHex("framecount", frameCount);
  v.intOrHex("defaultframe", defaultFrame);
  v.choice("framealign", frameAlign, kFrameAlign);
  v.intOrHex("interval", interval);
  // After XML is read the interval is positive, a missing, zero or negative one having become 100.
  // A record's interval is taken as stored.
  if (v.xml != nullptr && interval <= 0) interval = 100;
}

void UIDynamicBitmapNode::fields(UIFieldVisitor& v) {
  UIBitmapNode::fields(v);
  v.words("style", style, kDynamicBitmapStyle);
  v.size("center", center);
}

void UIThemeBitmapNode::fields(UIFieldVisitor& v) {
  UIBitmapNode::fields(v);
  v.text("group", group);
}

void UISectionNode::fields(UIFieldVisitor& v) {
  UIBitmapNode::fields(v);
  if (v.xml == nullptr || !v.isReading()) {
    v.rect("rect", rect);
    return;
  }
  // Reading accepts either "rect" or, failing that, "size", and turns the result into edge
  // coordinates. When neither can be read, rect keeps its former value. Writing uses "rect" alone.
  UIGeometry read;
  if (v.xml->input()->getRect("rect", read) || v.xml->input()->getSize("size", read))
    rect.setCoords(read.left, read.top, read.right(), read.bottom());
}

UICursorNode::~UICursorNode() { setLoaded(nullptr); }

void UICursorNode::setLoaded(CmObject* cursor) { replaceHeld(loaded, cursor); }

void UICursorNode::fields(UIFieldVisitor& v) {
  // The base call overwrites path, so the old one is copied first. Reading the same path again
  // keeps the loaded cursor.
  const std::string before = path;
  UIResNode::fields(v);
  if (v.xml != nullptr && v.isReading() && path != before) setLoaded(nullptr);
}

void UIPresetNode::fields(UIFieldVisitor& v) {
  UIResNode::fields(v);
  v.words("flags", flags, kPresetFlags);
}

// The XML form keeps every attribute as given (readAttributes, writeAttributes); the record has
// the mode and the kept attributes, among which the film strip's name travels, where the element
// had it.
void UIAnimationNode::fields(UIFieldVisitor& v) {
  UIDescriptionNode::fields(v);
  // In an XML pass the rest is done by readAttributes and writeAttributes.
  if (v.record == nullptr) return;
  v.record->i16(mode);
  // Writing works on a copy, so the film strip's name can join the list without entering kept.
  // When reading, the list from the record replaces the copy's contents.
  UIAttributes all = kept;
  if (!v.isReading()) all.set("bitmap", bitmap.c_str());
  v.record->attributes(all);
  if (!v.isReading()) return;
  // This points into all, so the name is copied to bitmap while all is unchanged.
  const char* named = all.find("bitmap");
  bitmap = named != nullptr ? named : "";
  // The list is split again: "bitmap" has gone to its own field and the other entries make up
  // kept, as after readAttributes.
  kept.clear();
  for (int32_t i = 0; i < all.count(); ++i)
    if (std::strcmp(all.nameAt(i), "bitmap") != 0) kept.set(all.nameAt(i), all.valueAt(i));
}

// Sorts the attributes three ways: "bitmap" and "mode" go to their fields, "name" and "data" are
// left to the base, and the others go to kept unchanged, known or not. kept starts empty each
// time, while bitmap and mode hold their former values if their attributes are absent.
void UIAnimationNode::readAttributes(const UIAttributes& attributes) {
  UIDescriptionNode::readAttributes(attributes);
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
  // The kept attributes go first, so that bitmap and mode, written last, come from their fields.
  for (int32_t i = 0; i < kept.count(); ++i) attributes.set(kept.nameAt(i), kept.valueAt(i));
  UIAttributeIO io(attributes);
  // The calls below take references they could write through, which a const method can't give to
  // its own fields, hence the copies.
  std::string b = bitmap;
  int32_t m = mode;
  io.text("bitmap", b);
  io.words("mode", m, kAnimationMode);
}

void UIBitmapFontNode::fields(UIFieldVisitor& v) {
  UIDescriptionNode::fields(v);
  v.text("bitmap", bitmap);
  v.text("chars", chars);
  v.intOrHex("columns", columns, UIFieldVisitor::kInt16);
  v.intOrHex("givenwidth", givenWidth, UIFieldVisitor::kInt16);
  v.text("charwidth", charWidth);
}

void UIAreaNode::fields(UIFieldVisitor& v) {
  UIDescriptionNode::fields(v);
  v.attachment("attach", attach);
  v.text("bitmap", bitmap);
  v.point("offset", offset);
}

void UIColorNode::fields(UIFieldVisitor& v) {
  UIDescriptionNode::fields(v);
  v.color("value", value);
}

bool UIColorNode::getColorValue(UColor& out) const {
  out = value;
  return true;
}

void UISizeNode::fields(UIFieldVisitor& v) {
  UIDescriptionNode::fields(v);
  // The base call must come first, because the lookup needs the name. With an unknown name or no
  // current scheme, value stays as it was. A record holds the number found here, so reading it
  // back doesn't ask the scheme.
  if (v.xml != nullptr && v.isReading() && !v.xml->has("value")) {
    // A metric's name without a value takes the current scheme's metric.
    const int32_t index = UScheme::findMetricIndex(name.c_str());
    if (UScheme* scheme = UScheme::getCurrent(); scheme != nullptr && index >= 0) value = scheme->getMetric(index);
    return;
  }
  v.integer("value", value);
}

bool UISizeNode::getIntValue(int32_t& out) const {
  out = value;
  return true;
}

UIFontNode::~UIFontNode() { delete made; }

void UIFontNode::fields(UIFieldVisitor& v) {
  UIDescriptionNode::fields(v);
  v.text("face", face);
  v.integer("size", size);
  v.words("style", style, kFontStyle, UIFieldVisitor::kInt16);
  // The record holds the flag as a 16-bit 0 or 1 between style and color. When writing, the number
  // comes back unchanged, so the assignment to opaque has no effect.
  if (v.record != nullptr) {
    int32_t mode = opaque ? 1 : 0;
    v.record->i16(mode);
    opaque = mode != 0;
  } else if (v.isReading()) {
    // Only the exact word "opaque" sets the flag and any other text clears it; without the
    // attribute it stays as it was.
    if (const char* m = v.xml->raw("mode")) opaque = std::strcmp(m, "opaque") == 0;
  } else {
    v.xml->put("mode", opaque ? "opaque" : "");
  }
  v.color("color", color);
  // The made font was built from the old fields. Deleting it here means that a pointer from
  // getFontValue is no longer valid once the node is read again.
  if (v.isReading()) {
    delete made;
    made = nullptr;
  }
}

// Makes the font on first use and keeps it; the node owns it and callers must not delete it. A
// null result isn't remembered, so a later call tries again and can succeed once a font table or
// scheme is there.
const UFont* UIFontNode::getFontValue() const {
  if (made == nullptr) made = makeFont();
  return made;
}

// The caller owns the result. The rules run in order over the whole face list, so a later face
// known to the table wins over an earlier generic one that the table lacks.
UFont* UIFontNode::makeFont() const {
  const int16_t mode = opaque ? UFont::kModeOpaque : 0;
  // For the first two rules: the match gives only family code and face, while size, style, mode
  // and colour are the node's own.
  auto withOwnLook = [&](int16_t familyCode, const char* faceName) {
    auto* font = new UFontDesc(familyCode, faceName);
    font->setSize(size);
    font->setStyle(static_cast<int16_t>(style));
    font->setMode(mode);
    font->setColor(color);
    return font;
  };
  std::vector<std::string> faces;
  // Splits at commas and trims spaces. For "Arial, Times", 12 characters long, the first comma is
  // at 5, giving "Arial"; the rest from 6 gives "Times", and at becomes 13, which ends the loop.
  // An empty face runs once and adds nothing.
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
  // The size is the scheme font's here; the node's own isn't used.
  font->setSize(schemeFont.getSize());
  // Style 0 counts as not given, so a scheme font that is bold stays bold.
  font->setStyle(style != 0 ? static_cast<int16_t>(style) : schemeFont.getStyle());
  font->setMode(mode);
  // A colour equal to a default UColor likewise counts as not given and yields the scheme font's
  // colour.
  font->setColor(color.isEqual(UColor()) ? schemeFont.getColor() : color);
  return font;
}

UIScriptNode::~UIScriptNode() { setCompiled(nullptr); }

void UIScriptNode::setCompiled(CmObject* script) { replaceHeld(compiled, script); }

// The source is the element's character data in XML; the record carries it after the base.
void UIScriptNode::fields(UIFieldVisitor& v) {
  UIDescriptionNode::fields(v);
  if (v.record == nullptr) return;
  std::string text = source;
  v.record->text(text);
  if (v.isReading()) setText(text.c_str());
}

// Only the compiled script is dropped; the source stays, since it isn't an attribute.
void UIScriptNode::readAttributes(const UIAttributes& attributes) {
  UIDescriptionNode::readAttributes(attributes);
  setCompiled(nullptr);
}

// Replaces the whole source, null counting as empty, and leaves the compiled script alone, as
// appendText does.
void UIScriptNode::setText(const char* text) { source = text != nullptr ? text : ""; }

// Adds length bytes, so text needs no terminating zero and the source can arrive in pieces. Null
// text or a length of 0 or less adds nothing.
void UIScriptNode::appendText(const char* text, int32_t length) {
  if (text != nullptr && length > 0) source.append(text, static_cast<size_t>(length));
}

void UIDefineNode::fields(UIFieldVisitor& v) {
  UIDescriptionNode::fields(v);
  v.intOrHex("value", value);
}

void UICustomSettingsNode::fields(UIFieldVisitor& v) {
  UIDescriptionNode::fields(v);
  v.words("style", style, kCustomSettingsStyle);
  v.text("title", title);
  v.text("category", category);
}

void UICustomItemNode::fields(UIFieldVisitor& v) {
  UIDescriptionNode::fields(v);
  v.words("style", style, kCustomItemStyle);
  v.translated("title", title, false);
  v.text("group", group);
  v.text("condition", condition);
  UIAttributeIO* io = v.xml;
  if (io == nullptr) return;
  io->text("command", command);
  io->text("alternative", alternative);
  // The key object translates between the text and the three stored bytes, whose order is that of
  // its constructor. Without a "shortcut" attribute, reading leaves the bytes as they were.
  UKeyCode key(shortcut[0], shortcut[1], shortcut[2]);
  if (io->isReading()) {
    if (const char* text = io->raw("shortcut")) {
      key.fromString(text);
      shortcut[0] = key.character;
      shortcut[1] = key.virtualKey;
      shortcut[2] = key.modifiers;
    }
  } else {
    CmStr text;
    key.toString(text);
    io->put("shortcut", text.text());
  }
}

void UICustomGroupNode::fields(UIFieldVisitor& v) {
  UIDescriptionNode::fields(v);
  v.words("style", style, kCustomGroupStyle);
  v.text("parent", parentName);
  if (v.xml != nullptr) v.xml->attachment("attach", attach);
}

UIFrameNode::UIFrameNode(int32_t kind) : UIDescriptionNode(kind) {
  UScheme* scheme = UScheme::getCurrent();
  // Taken from the current scheme once, when the node is made, and 0 without a scheme; a later
  // change of scheme doesn't reach existing nodes. Values read afterwards replace these.
  margin = spacing = scheme != nullptr ? scheme->getMetric(0) : 0;
}

void UIFrameNode::fields(UIFieldVisitor& v) {
  UIDescriptionNode::fields(v);
  v.integer("width", width);
  v.integer("height", height);
  v.integer("margin", margin);
  v.integer("spacing", spacing);
  // The attachment takes no place in the record, where style directly follows spacing.
  if (v.xml != nullptr) v.xml->attachment("attach", attach);
  v.words("style", style, kUIRowStyleWords);
  if (v.xml != nullptr) v.xml->translated("title", title, false);
}

void UIConditionNode::fields(UIFieldVisitor& v) {
  v.text("condition", name);
  recordData(v, data);
}

// Both values go through the visitor, so the record gets name and data without recordData.
void UIPropertyNode::fields(UIFieldVisitor& v) {
  v.text("name", name);
  v.text("value", data);
}

// The record keeps only the variable.
void UIForNode::fields(UIFieldVisitor& v) {
  v.text("variable", name);
  recordData(v, data);
  // A loop read from a record keeps the defaults for all that follows, such as a step of 1 and an
  // empty condition.
  UIAttributeIO* io = v.xml;
  if (io == nullptr) return;
  io->point("range", range);
  io->point("offset", offset);
  io->intOrHex("step", step);
  io->text("condition", condition);
  io->words("style", style, kForStyle);
}

void UIColumnsNode::fields(UIFieldVisitor& v) {
  UIDescriptionNode::fields(v);
  if (v.xml != nullptr) v.xml->words("style", style, kColumnsStyle);
}

// The record keeps only name and data.
void UIColumnNode::fields(UIFieldVisitor& v) {
  UIDescriptionNode::fields(v);
  UIAttributeIO* io = v.xml;
  if (io == nullptr) return;
  io->translated("title", title, false);
  io->justification("just", just, 1);
  io->integer("width", width);
  io->integer("minwidth", minWidth);
  // Must come before the test below, which needs the style just read: "bitmap" with "edit" is 16 +
  // 65536 = 65552 and has the bitmap bit, while "checkbox", 4, leaves data untouched.
  io->choiceWords("style", style, kColumnChoice, kColumnWords);
  // A bitmap column keeps its bitmap as the data.
  if ((style & kBitmapStyle) != 0) io->text("bitmap", data);
}
