// Description nodes: the element table, the kind hierarchy, the tree operations and what each
// element reads from and writes back into its attributes.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "framework/runtime/FMemoryStream.h"
#include "framework/ui/graphics/UScheme.h"
#include "framework/ui/skin/UIAttributes.h"
#include "framework/ui/skin/UIDescription.h"
#include "framework/ui/skin/UIDescriptionReader.h"
#include "framework/ui/skin/UIViewNodes.h"

namespace {
using N = UIDescriptionNode;

// A row's position in kRows is its kind number, so a row put in or taken out of the middle shifts
// all the rows after it and the literal base numbers with them. The numbers used below are 5
// include, 7 res, 8 bitmap, 35 frame, 59 text, 71 rowcol and 77 listbox.
struct Row {
  const char* tag;
  // Bases are listed in full, not just the nearest one: a filmstrip names both 8 and 7, although
  // bitmap itself already has 7 as its base.
  std::set<int32_t> bases;  // besides 0 and the row itself
  bool rule;                // accepted only by a rule of its own
  // False for fontresource, brush and pen: their tags are known to the table, but createNode gives
  // null for them.
  bool creator;
};

// Short name for the base kind that most view rows repeat; it has to stand before the table that
// uses it.
constexpr int32_t V = N::kView;

// The element table as the skin format defines it: row, tag, base kinds, validity, creator.
const Row kRows[N::kKindCount] = {
    {"unknown", {}, false, true},        {"comment", {}, false, true},      {"skin", {}, false, true},
    {"header", {}, false, true},         {"info", {}, false, true},         {"include", {}, false, true},
    {"resources", {}, false, true},      {"res", {}, true, true},           {"bitmap", {7}, true, true},
    {"filmstrip", {7, 8}, true, true},   {"dbitmap", {7, 8}, true, true},   {"themebitmap", {7, 8}, true, true},
    {"collection", {}, false, true},     {"section", {7, 8}, true, true},   {"cursor", {7}, true, true},
    {"animation", {}, false, true},      {"fontresource", {}, false, false}, {"bitmapfont", {}, false, true},
    {"shape", {}, false, true},          {"area", {}, true, true},          {"preset", {7}, true, true},
    {"scheme", {}, false, true},         {"color", {}, false, true},        {"size", {}, false, true},
    {"brush", {}, false, false},         {"pen", {}, false, false},         {"translations", {5}, false, true},
    {"scripts", {}, false, true},        {"script", {}, false, true},       {"definitions", {}, false, true},
    {"define", {}, false, true},         {"customsettings", {}, false, true}, {"customitem", {}, false, true},
    {"customgroup", {}, false, true},    {"templates", {}, false, true},    {"frame", {}, false, true},
    {"row", {35}, false, true},          {"col", {35}, false, true},        {"font", {}, true, true},
    {"variant", {}, false, true},        {"controller", {}, false, true},   {"separated", {V}, false, true},
    {"property", {}, false, true},       {"for", {}, false, true},          {"set", {}, false, true},
    {"view", {}, false, true},           {"template", {V}, false, true},    {"control", {V}, true, true},
    {"align", {V}, false, true},         {"alternative", {V}, false, true}, {"button", {V}, false, true},
    {"helpbutton", {V}, false, true},    {"switch", {V}, false, true},      {"checkbox", {V}, false, true},
    {"radiobutton", {V}, false, true},   {"radiogroup", {V}, false, true},  {"scrollbar", {V}, false, true},
    {"slider", {V}, false, true},        {"knob", {V}, false, true},        {"text", {V}, false, true},
    {"edit", {V, 59}, false, true},      {"valuebox", {V, 59}, false, true}, {"rationalbox", {V, 59}, false, true},
    {"updownbox", {V}, false, true},     {"optmenu", {V, 59}, false, true}, {"opttoggle", {V, 59}, false, true},
    {"bitmaptext", {V, 59}, false, true}, {"image", {V}, true, true},       {"label", {V}, false, true},
    {"textview", {V}, false, true},      {"expandable", {V}, false, true},  {"rowcol", {V}, false, true},
    {"rack", {V, 71}, false, true},      {"bitmapscale", {V}, true, true},  {"bitmapdisplay", {V}, true, true},
    {"decor", {V}, false, true},         {"multipane", {V}, false, true},   {"listbox", {V}, false, true},
    {"progressbar", {V}, false, true},   {"bitmapradiobutton", {V}, false, true}, {"graphics", {V}, true, true},
    {"a", {V}, true, true},              {"customview", {V}, false, true},  {"scrolldisplay", {V}, false, true},
    {"texteditor", {V}, false, true},    {"pathselector", {V}, false, true}, {"matrix", {V, 77}, false, true},
    {"columns", {}, false, true},        {"column", {}, false, true},       {"extensible", {V}, true, true},
    {"sizehandle", {V}, false, true},    {"hoverpad", {V}, false, true},
};

// Turns literal pairs into the list that readAttributes takes, so a test can state an element's
// attributes in one line without going through the parser.
UIAttributes attributes(std::initializer_list<std::pair<const char*, const char*>> pairs) {
  UIAttributes list;
  for (const auto& [name, value] : pairs) list.set(name, value);
  return list;
}

// Runs one element through creation and attribute reading and hands it back as the class the test
// expects. The kind must have a creator, since the new node is used without a null check. EXPECT
// is used and not ASSERT because gtest's ASSERT macros only work in functions that return void.
template <typename Node>
std::unique_ptr<Node> read(int32_t kind, std::initializer_list<std::pair<const char*, const char*>> pairs) {
  std::unique_ptr<N> node(N::createNode(kind));
  node->readAttributes(attributes(pairs));
  auto* typed = dynamic_cast<Node*>(node.get());
  EXPECT_NE(typed, nullptr) << N::tagOfKind(kind);
  // Ownership moves from the base pointer to the typed one; without the release both would delete
  // the same node.
  node.release();
  return std::unique_ptr<Node>(typed);
}

// Writes the node into a new list and looks up one attribute. An attribute that was not written
// comes back as a marker text, which keeps it apart from one written with an empty value. Several
// tests below depend on that difference.
std::string written(const N& node, const char* name) {
  UIAttributes list;
  node.writeAttributes(list);
  const char* value = list.find(name);
  return value != nullptr ? value : "<absent>";
}
}  // namespace

// Walks the whole table by number and holds the tag lookup, the kind tests, the validity rule and
// the C++ class of every kind against its row.
TEST(UIDescriptionNode, ElementTableRowsKindsAndCreators) {
  for (int32_t kind = 0; kind < N::kKindCount; ++kind) {
    const Row& row = kRows[kind];
    SCOPED_TRACE(row.tag);
    EXPECT_STREQ(N::tagOfKind(kind), row.tag);
    // The lookup has to work in both directions, because the round-trip tests further down rebuild
    // nodes from the tag they were written under.
    EXPECT_EQ(N::kindOfTag(row.tag), kind);
    EXPECT_EQ(N::kindHasValidityRule(kind), row.rule);
    std::unique_ptr<N> node(N::createNode(kind));
    // ASSERT, since a null node where the row promises a creator would be dereferenced a few lines
    // on.
    ASSERT_EQ(node != nullptr, row.creator);
    if (!node) continue;
    EXPECT_EQ(node->getKind(), kind);
    EXPECT_STREQ(node->getTagName(), row.tag);
    // Every kind is asked about every other, so a base too many fails just like one too few. An
    // edit, kind 60, must say yes to 0, 45, 59 and 60 and no to the rest.
    for (int32_t other = 0; other < N::kKindCount; ++other)
      EXPECT_EQ(node->isKind(other), other == 0 || other == kind || row.bases.count(other) > 0) << other;
    // A fresh node has nothing its rule could ask for.
    EXPECT_EQ(node->isValid(), !row.rule);
    // newInstance has to give a node of the same kind, not a plain base node; the caller owns the
    // result.
    std::unique_ptr<N> twin(node->newInstance());
    EXPECT_EQ(twin->getKind(), kind);
    // The kind number and the C++ class must agree: code that looks a node up by kind and then
    // uses static_cast, as the deferred size test does, depends on it.
    EXPECT_EQ(dynamic_cast<UIViewNode*>(node.get()) != nullptr, node->isKind(N::kView));
    EXPECT_EQ(dynamic_cast<UITextNode*>(node.get()) != nullptr, node->isKind(N::kText));
  }
  EXPECT_EQ(N::createNode(-1), nullptr);
  // The last row, hoverpad, is 91, so 92 is the first number past the table. Adding a kind moves
  // this limit and the literals here must follow.
  EXPECT_EQ(N::createNode(92), nullptr);
  EXPECT_EQ(N::tagOfKind(92), nullptr);
  // Tags are compared with case: the capital letter alone makes the lookup answer -1.
  EXPECT_EQ(N::kindOfTag("Bitmap"), -1);
  EXPECT_EQ(N::kindOfTag("sizehandle"), 90);
  EXPECT_EQ(N::kindOfTag("hoverpad"), 91);
}

// The five children go in as b, a, b, c, d and must stand as a, b, b, c, d. The raw pointers are
// borrowed from the parent, so b1 and view must not be used once the removal by kind has taken
// them out.
TEST(UIDescriptionNode, TreeOperations) {
  N parent(N::kTemplates);
  auto add = [&](int32_t kind, const char* name) {
    N* node = N::createNode(kind);
    // The name has to be set before the insertion, because insertSorted places the node by it.
    node->setName(name);
    parent.insertSorted(node);
    return node;
  };
  N* b1 = add(N::kView, "b");
  N* a = add(N::kButton, "a");
  N* b2 = add(N::kTemplate, "b");
  add(N::kText, "c");
  N* view = add(N::kView, "d");
  // Equal names keep their order; the binary search finds the kind among them.
  ASSERT_EQ(parent.countChildren(), 5);
  EXPECT_EQ(parent.getChild(0), a);
  EXPECT_EQ(parent.getChild(1), b1);
  EXPECT_EQ(parent.getChild(2), b2);
  EXPECT_EQ(parent.findSorted("b", N::kTemplate), b2);
  EXPECT_EQ(parent.findSorted("b", N::kView), b1);
  // The name exists twice but neither node is a colour, so a matching name alone is not enough.
  EXPECT_EQ(parent.findSorted("b", N::kColor), nullptr);
  // The name sorts behind the last child, so the search runs off the end; even kind 0, which
  // accepts any kind, must then give null.
  EXPECT_EQ(parent.findSorted("e", 0), nullptr);
  EXPECT_EQ(b2->getParent(), &parent);
  // Kind 0 finds any kind; deep searches below children that do not match.
  EXPECT_EQ(parent.findChild("a", 0, false), a);
  N* inner = N::createNode(N::kSlider);
  inner->setName("deep");
  // The slider now hangs one level below the parent's own children, so the flat search misses it
  // and the deep one finds it. It answers to kView because view is among its bases.
  b2->addChild(inner);
  EXPECT_EQ(parent.findChild("deep", N::kView, false), nullptr);
  EXPECT_EQ(parent.findChild("deep", N::kView, true), inner);
  // The search climbs two levels: the slider's parent is a template, which does not match, and the
  // next one up is the templates node.
  EXPECT_EQ(inner->getAncestorOfKind(N::kTemplates), &parent);
  // The node before "d" is a text element, which counts as a view through its base kind.
  EXPECT_EQ(view->getPreviousView()->getName(), "c");
  std::vector<N*> prefixed;
  // Here the kind includes derived kinds: b1 is a plain view and b2 a template, and both are
  // collected. The removal below compares the exact kind instead and leaves b2 where it is.
  parent.collectByPrefix(prefixed, "b", N::kView);
  EXPECT_EQ(prefixed.size(), 2u);
  int visited = 0;
  // The comma expression counts the call and then returns false, which lets the walk go on. The
  // count is 5 and not 6 because the slider below b2 is not visited.
  parent.visitViews([&](const N&) { return ++visited, false; });
  EXPECT_EQ(visited, 5);
  // Exact kind: the "view" nodes go, the button, text and template stay.
  EXPECT_EQ(parent.removeChildrenOfKind(N::kView), 2);
  EXPECT_EQ(parent.countChildren(), 3);
  // An index past the end is no error: the parent has three children, so 99 appends and the colour
  // lands at index 3.
  parent.insertAt(N::createNode(N::kColor), 99);
  EXPECT_EQ(parent.getChild(3)->getKind(), N::kColor);
}

// Each default passed below is the opposite of the expected answer, so a result can only come from
// the property's own value. The last line reverses this: with no such property, the default is
// what comes back.
TEST(UIDescriptionNode, PropertiesAndTheirTruth) {
  N element(N::kView);
  // Covers a digit, mixed case and capitals, so the words are matched without regard to case.
  for (const auto& [name, value] : {std::pair{"a", "1"}, {"b", "Yes"}, {"c", "no"}, {"d", "TRUE"}}) {
    // release gives the node up to the element, which holds it from then on.
    auto* p = read<UIPropertyNode>(N::kProperty, {{"name", name}, {"value", value}}).release();
    element.addChild(p);
  }
  EXPECT_EQ(element.countProperties(), 4);
  EXPECT_STREQ(element.getPropertyName(1), "b");
  EXPECT_STREQ(element.getPropertyValue(2), "no");
  EXPECT_TRUE(element.getBoolProperty("a", false));
  EXPECT_TRUE(element.getBoolProperty("b", false));
  EXPECT_FALSE(element.getBoolProperty("c", true));
  EXPECT_TRUE(element.getBoolProperty("d", false));
  EXPECT_TRUE(element.getBoolProperty("missing", true));
}

TEST(UIDescriptionNode, ResourceAndStructuralElements) {
  // A section's rectangle wins over its size; an unreadable one gives way to the size.
  auto both = read<UISectionNode>(N::kSection, {{"path", "a.png"}, {"rect", "1,2,11,12"}, {"size", "0,0,5,5"}});
  // A rect gives left, top, right, bottom, so the right edge is 11 as written. Had the size been
  // used, it would be 0 + 5 = 5.
  EXPECT_EQ(both->rect.right, 11);
  auto sized = read<UISectionNode>(N::kSection, {{"path", "a.png"}, {"rect", "x"}, {"size", "1,1,5,5"}});
  // A size gives x, y, width, height: the right edge is 1 + 5 = 6, not the 5 a rect would give.
  EXPECT_EQ(sized->rect.right, 6);
  EXPECT_TRUE(sized->isValid());
  // A path alone does not satisfy the rule: with neither rect nor size the rectangle stays empty.
  auto emptyRect = read<UISectionNode>(N::kSection, {{"path", "a.png"}});
  EXPECT_FALSE(emptyRect->isValid());
  // A film strip needs frames; an unset or bad interval is 100.
  EXPECT_FALSE(read<UIFilmStripNode>(N::kFilmStrip, {{"path", "f.png"}})->isValid());
  // One strip tests three conversions: "#10" is hexadecimal and gives 16, the interval of -3 is
  // replaced by 100, and the backslash in the path becomes a slash.
  auto strip = read<UIFilmStripNode>(N::kFilmStrip, {{"path", "f\\g.png"}, {"framecount", "#10"}, {"interval", "-3"}});
  EXPECT_TRUE(strip->isValid());
  EXPECT_EQ(strip->frameCount, 16);
  EXPECT_EQ(strip->interval, 100);
  EXPECT_EQ(strip->path, "f/g.png");
  // Alpha is read as hexadecimal, #80 being 8 * 16 = 128, and goes back out in the same notation.
  auto bitmap = read<UIBitmapNode>(N::kBitmap, {{"path", "b.png"}, {"alpha", "#80"}, {"mask", "#FF00FF"}});
  EXPECT_EQ(bitmap->alpha, 128);
  ASSERT_TRUE(bitmap->mask.has_value());
  EXPECT_EQ(written(*bitmap, "alpha"), "#80");
  // The two unset values are written differently: alpha appears with an empty value, while the
  // mask is left out altogether.
  EXPECT_EQ(written(*read<UIBitmapNode>(N::kBitmap, {{"path", "b.png"}}), "alpha"), "");
  EXPECT_EQ(written(*read<UIBitmapNode>(N::kBitmap, {{"path", "b.png"}}), "mask"), "<absent>");
  // A metric without a value takes the current scheme's.
  UScheme::prepareProcessSchemes();
  // The schemes must have been prepared before the current one can be asked for, and the size
  // nodes below need it too, so the release waits until after them.
  UScheme* scheme = UScheme::getCurrent();
  ASSERT_NE(scheme, nullptr);
  // The expected number is taken from the scheme itself, so the test holds for whatever height the
  // scheme has.
  const int32_t tab = scheme->getMetric(UScheme::findMetricIndex("tabheight"));
  EXPECT_EQ(read<UISizeNode>(N::kSize, {{"name", "tabheight"}})->value, tab);
  EXPECT_EQ(read<UISizeNode>(N::kSize, {{"name", "tabheight"}, {"value", "7"}})->value, 7);
  UScheme::releaseProcessSchemes();
  // A bitmap column keeps its bitmap as the data and writes it back as "bitmap".
  auto column = read<UIColumnNode>(N::kColumn, {{"style", "bitmap|edit"}, {"bitmap", "icons"}, {"data", "x"}});
  EXPECT_EQ(column->getData(), "icons");
  // Each word of the style is one bit, 16 for bitmap and 65536 for edit, and the writer has to
  // recover both words from the sum.
  EXPECT_EQ(column->style, 16 | 65536);
  EXPECT_EQ(written(*column, "bitmap"), "icons");
  EXPECT_EQ(written(*column, "style"), "bitmap|edit");
  // Without the bitmap style word the attribute is not taken as data, so the result is empty.
  EXPECT_EQ(read<UIColumnNode>(N::kColumn, {{"bitmap", "icons"}})->getData(), "");
  // Elements that keep another attribute in the name.
  EXPECT_EQ(read<UIIncludeNode>(N::kInclude, {{"file", "a/b.xml"}, {"name", "n"}})->getName(), "a/b.xml");
  EXPECT_EQ(read<UIConditionNode>(N::kVariant, {{"condition", "X"}})->getName(), "X");
  auto loop = read<UIForNode>(N::kFor, {{"variable", "i"}, {"range", "1,4"}, {"step", "2"}, {"data", "d"}});
  EXPECT_EQ(loop->getName(), "i");
  // The loop element does not keep a data attribute even when one is given.
  EXPECT_EQ(loop->getData(), "");
  // The range is held as a point: x is the first number and y the last.
  EXPECT_EQ(loop->range.y, 4);
  auto font = read<UIFontNode>(N::kFont, {{"face", "Nothing,Helvetica"}, {"style", "bold italic"}, {"mode", "opaque"}});
  EXPECT_TRUE(font->isValid());
  // Bold and italic are separate bits, 1 and 2 in some order, adding up to 3. Here the words are
  // parted by a space, elsewhere by a bar; both are read.
  EXPECT_EQ(font->style, 3);
  EXPECT_TRUE(font->opaque);
  auto item = read<UICustomItemNode>(N::kCustomItem, {{"shortcut", "Ctrl+A"}, {"style", "hidden floating"}});
  EXPECT_EQ(item->style, 2 | 32);
  EXPECT_EQ(written(*item, "shortcut"), "Ctrl+A");
  auto animation = read<UIAnimationNode>(N::kAnimation, {{"bitmap", "strip"}, {"mode", "repeat|backward"}, {"speed", "3"}});
  // 33 is 32 + 1, one bit for each of the two words.
  EXPECT_EQ(animation->mode, 33);
  EXPECT_EQ(written(*animation, "speed"), "3");
  EXPECT_EQ(written(*animation, "mode"), "repeat|backward");
}

TEST(UIDescriptionNode, ViewElementsAndTheirDefaults) {
  // A knob with its own bitmap ignores the handle, background and offset.
  auto knob = read<UIKnobNode>(N::kKnob, {{"bitmap", "k"}, {"handle", "h"}, {"background", "b"}, {"offset", "3,4"}});
  EXPECT_EQ(knob->handle, "");
  EXPECT_EQ(knob->background, "");
  // The offset 3,4 was given but dropped along with the handle and background, so it stays at
  // zero.
  EXPECT_EQ(knob->offset.x, 0);
  // The counterpart: with no bitmap the handle is kept.
  EXPECT_EQ(read<UIKnobNode>(N::kKnob, {{"handle", "h"}})->handle, "h");
  // Option menus pop down unless told "nopopdown".
  const struct {
    // Null stands for no style attribute at all, which is a different case from a style that
    // merely does not mention popping down.
    const char* style;
    bool popdown;
  } menus[] = {{nullptr, true}, {"transparent", true}, {"nopopdown", false}, {"popdown", true}, {"border", true}};
  for (const auto& m : menus) {
    // Two calls are needed because the null case must leave the attribute out rather than pass it
    // with some value.
    auto menu = m.style ? read<UITextNode>(N::kOptMenu, {{"style", m.style}}) : read<UITextNode>(N::kOptMenu, {});
    EXPECT_EQ((menu->style & UITextNode::kPopDown) != 0, m.popdown) << (m.style ? m.style : "(none)");
    // Menus start with justification 1 and plain text with 0, although both are the same class:
    // the default depends on the kind.
    EXPECT_EQ(menu->just, 1);
  }
  EXPECT_EQ(read<UITextNode>(N::kText, {})->just, 0);
  // The pop-down word means something only to option menus; a plain text element ignores it and
  // its style stays 0.
  EXPECT_EQ(read<UITextNode>(N::kText, {{"style", "popdown"}})->style, 0);
  // No style: a slider is 0, a switch "onoff"; "push" is 0.
  EXPECT_EQ(read<UISliderNode>(N::kSlider, {})->style, 0);
  // A hyphen parts the words as well, giving the bits 8 and 16.
  EXPECT_EQ(read<UISliderNode>(N::kSlider, {{"style", "horizontal-small"}})->style, 8 | 16);
  EXPECT_EQ(read<UISwitchNode>(N::kSwitch, {})->style, 1);
  EXPECT_EQ(read<UISwitchNode>(N::kSwitch, {{"style", "push"}})->style, 0);
  auto menuSwitch = read<UISwitchNode>(N::kSwitch, {{"style", "menu|rollover"}});
  // The writer must find exactly the words whose bits are set, 4 for menu and 1024 for rollover,
  // and add none of its own.
  EXPECT_EQ(menuSwitch->style, 4 | 1024);
  EXPECT_EQ(written(*menuSwitch, "style"), "menu|rollover");
  // A row of views reads the length across its direction only.
  auto vertical = read<UIRowColNode>(N::kRowCol, {{"style", "vertical"}, {"rowheight", "20"}, {"colwidth", "30"}});
  EXPECT_EQ(vertical->rowHeight, 20);
  // -1 marks a length that was not taken over: a vertical row keeps only its row height, even
  // though colwidth was given.
  EXPECT_EQ(vertical->colWidth, -1);
  auto horizontal = read<UIRowColNode>(N::kRack, {{"style", "horizontal"}, {"rowheight", "20"}, {"colwidth", "30"}});
  EXPECT_EQ(horizontal->rowHeight, -1);
  EXPECT_EQ(horizontal->colWidth, 30);
  // Validity rules of the view elements.
  EXPECT_FALSE(read<UIExtensibleNode>(N::kExtensible, {{"extension", "e"}, {"style", "top"}})->isValid());
  // Together with the case before, this shows that neither the base nor the style may be left out
  // when the extension is given.
  EXPECT_FALSE(read<UIExtensibleNode>(N::kExtensible, {{"base", "b"}, {"extension", "e"}})->isValid());
  EXPECT_TRUE(read<UIExtensibleNode>(N::kExtensible, {{"base", "b"}, {"extension", "e"}, {"style", "top"}})->isValid());
  EXPECT_TRUE(read<UILinkNode>(N::kLink, {{"name", "n"}})->isValid());
  // The class only has to be present, an empty one will do; a control with no class attribute is
  // invalid, as the test of controls shows.
  EXPECT_TRUE(read<UIControlNode>(N::kControl, {{"class", ""}})->isValid());
  // An unknown word falls back to 3 instead of leaving the style at zero.
  EXPECT_EQ(read<UIAlignNode>(N::kAlign, {{"style", "nothing"}})->style, 3);
  EXPECT_EQ(read<UIAlignNode>(N::kAlign, {{"style", "right"}})->style, 4);
  // Geometry: zero writes an empty size; "rect" when "size" does not read; focus.
  auto zero = read<UIViewNode>(N::kView, {{"size", "0,0,0,0"}});
  EXPECT_EQ(written(*zero, "size"), "");
  // Focus is written only if it was given, as the next case does.
  EXPECT_EQ(written(*zero, "focus"), "<absent>");
  auto rect = read<UIViewNode>(N::kSizeHandle, {{"rect", "10,20,40,60"}, {"focus", "no"}});
  // The rect is turned into position and extent: 40 - 10 = 30 wide and 60 - 20 = 40 high.
  EXPECT_EQ(written(*rect, "size"), "10,20,30,40");
  EXPECT_EQ(written(*rect, "focus"), "no");
  // Three numbers do not make a size, so the text is kept for later and nothing is written until
  // it has been resolved.
  auto deferred = read<UIViewNode>(N::kView, {{"size", "10,20,30"}});
  EXPECT_EQ(deferred->deferredSize, "10,20,30");
  EXPECT_EQ(written(*deferred, "size"), "<absent>");
  EXPECT_TRUE(deferred->resolveSize(0));
  EXPECT_EQ(deferred->width, 30);
  // The fourth part was never given and resolves to 0, which is then written out like the others.
  EXPECT_EQ(deferred->height, 0);
  EXPECT_EQ(written(*deferred, "size"), "10,20,30,0");
  // Window styles share bits with their words; the widest choice held is written.
  auto window = read<UITemplateNode>(N::kTemplate, {{"style", "windowstyle|sizegrip"}, {"buttons", "ok cancel"}});
  // The window style word covers the eight low bits, 255, which other words share; the size grip
  // adds 2048 above them.
  EXPECT_EQ(window->style, 255 | 2048);
  EXPECT_EQ(written(*window, "style"), "windowstyle|sizegrip");
  // One bit for each button, 1 and 2.
  EXPECT_EQ(window->buttons, 3);
  // "decor" and "multipane" write one word for the whole value.
  EXPECT_EQ(written(*read<UIDecorNode>(N::kDecor, {{"style", "framerect"}}), "style"), "framerect");
  EXPECT_EQ(written(*read<UIMultiPaneNode>(N::kMultiPane, {{"style", "tabsBottom"}}), "style"), "tabsBottom");
  // The word stands for the topmost bit of a 32-bit value, so the signed style is negative; code
  // that tests styles must use bit masks, not comparisons with zero.
  EXPECT_EQ(read<UIListBoxNode>(N::kMatrix, {{"style", "extLastCol"}})->style, INT32_MIN);
}

// A control reads its typed values from the list it keeps, at the time they are asked for. The
// attribute "peak" means nothing to the node but must survive being read and written.
TEST(UIDescriptionNode, ControlsKeepTheirWholeAttributeList) {
  auto control = read<UIControlNode>(
      N::kControl, {{"class", "Meter"}, {"size", "1,2,3,4"}, {"peak", "12"}, {"just", "right"}, {"style", "menu|immediate"}});
  ASSERT_TRUE(control->isValid());
  EXPECT_EQ(control->getClass(), "Meter");
  int32_t value = 0;
  EXPECT_TRUE(control->getIntAttribute("peak", value));
  EXPECT_EQ(value, 12);
  std::string text;
  // An absent attribute is reported by the return value alone.
  EXPECT_FALSE(control->getAttribute("missing", text));
  EXPECT_TRUE(control->getJustification(value));
  EXPECT_EQ(value, 2);
  // The same style text is looked up in a different set of words depending on the argument: as a
  // switch it gives 4 for menu and 256 for immediate, as a text edit 32768.
  EXPECT_TRUE(control->getStyle(UIControlNode::kSwitchStyle, value));
  EXPECT_EQ(value, 4 | 256);
  EXPECT_TRUE(control->getStyle(UIControlNode::kTextEditStyle, value));
  EXPECT_EQ(value, 32768);
  EXPECT_FALSE(read<UIControlNode>(N::kControl, {})->isValid());
  EXPECT_EQ(written(*control, "peak"), "12");
  EXPECT_EQ(written(*control, "class"), "Meter");
}

TEST(UIDescriptionNode, WrittenAttributesReadBackAsTheSameNode) {
  // Every kind with a creator writes attributes that rebuild an equal node under its own tag.
  const struct {
    int32_t kind;
    // Each list refers to an array that lives as long as cases does, which is why the pairs can be
    // used in the loop below.
    std::initializer_list<std::pair<const char*, const char*>> pairs;
  } cases[] = {
      {N::kHoverPad, {{"name", "pad"}, {"size", "1,2,3,4"}, {"style", "hesitate|modified"}}},
      {N::kSizeHandle, {{"name", "grip"}, {"attach", "right bottom"}}},
      {N::kTemplate, {{"name", "t"}, {"style", "dialogstyle|noframe"}, {"background-style", "scale|keepaspect"}}},
      {N::kSwitch, {{"style", "commandmenu|shaped"}, {"just", "left"}, {"offset", "1,2"}}},
      {N::kText, {{"style", "border|led"}, {"bgcolor", "red"}, {"displaywidth", "4"}}},
      {N::kExtensible, {{"base", "b"}, {"extension", "e"}, {"style", "left|inv"}}},
      {N::kFrame, {{"margin", "3"}, {"style", "vertical|clip"}, {"attach", "all"}}},
      {N::kBitmap, {{"path", "p.png"}, {"alpha", "#7F"}}},
      {N::kAnimation, {{"bitmap", "s"}, {"mode", "forward"}, {"extra", "1"}}},
  };
  for (const auto& c : cases) {
    std::unique_ptr<N> first(N::createNode(c.kind));
    first->readAttributes(attributes(c.pairs));
    UIAttributes once;
    first->writeAttributes(once);
    // Built from the tag and not from c.kind, the way a parser meets the element, so a wrong tag
    // shows up here.
    std::unique_ptr<N> second(N::createNode(N::kindOfTag(first->getTagName())));
    ASSERT_EQ(second->getKind(), c.kind);
    second->readAttributes(once);
    // The second writing is compared with the first, not with the literal pairs, because writing
    // may change the spelling: words parted by a space when read can come back parted by a bar.
    UIAttributes twice;
    second->writeAttributes(twice);
    // Equal counts are required before the loop, which uses one index for both lists; the order of
    // the attributes is compared too.
    ASSERT_EQ(once.count(), twice.count()) << first->getTagName();
    for (int32_t i = 0; i < once.count(); ++i) {
      EXPECT_STREQ(once.nameAt(i), twice.nameAt(i));
      EXPECT_STREQ(once.valueAt(i), twice.valueAt(i)) << first->getTagName() << " " << once.nameAt(i);
    }
  }
}

// View y takes its place from x, its width from a define and its height from the scheme, so all
// three sources of a size expression are covered. Views p and q refer to each other and can never
// be resolved.
TEST(UIDescriptionNode, DeferredSizesResolveAgainstTheirTemplate) {
  const std::string text =
      "<skin><definitions><define name=\"W\" value=\"25\"/></definitions><templates><template name=\"t\">"
      "<view name=\"x\" size=\"10,10,40,20\"/>"
      "<view name=\"y\" size=\"x.right-5,0,def.W*2,scheme.buttonheight\"/>"
      "<view name=\"p\" size=\"q.left,0,10,10\"/><view name=\"q\" size=\"p.left,0,10,10\" rect=\"bad\"/>"
      "</template></templates></skin>";
  // Must come before the description is taken with preparation, since that is when the expression
  // asks the scheme for its button height.
  UScheme::prepareProcessSchemes();
  UIDescriptionReader reader(text.c_str(), static_cast<int32_t>(text.size()));
  ASSERT_TRUE(reader.parse(nullptr));
  std::unique_ptr<UIDescription> description(reader.takeDescription(true));
  auto* t = static_cast<UITemplateNode*>(description->getTemplates()->findChild("t", N::kTemplate, false));
  ASSERT_NE(t, nullptr);
  UIViewNode* y = t->findView("y", true);
  ASSERT_NE(y, nullptr);
  // x ends at 10 + 40 = 50, and 50 - 5 = 45. The width is the define 25 * 2 = 50.
  EXPECT_EQ(y->position.x, 45);
  EXPECT_EQ(y->width, 50);
  EXPECT_EQ(y->height, UScheme::getCurrent()->getMetric(UScheme::findMetricIndex("buttonheight")));
  // Resolving clears the text, so an empty deferredSize is the sign that a view's geometry is
  // final.
  EXPECT_TRUE(y->deferredSize.empty());
  // Two views naming each other stop at the nesting limit and keep their geometry.
  UIViewNode* p = t->findView("p", false);
  EXPECT_FALSE(p->deferredSize.empty());
  EXPECT_EQ(p->width, 0);
  // The right edge is that of y, 45 + 50 = 95; the unresolved p and q have no extent and add
  // nothing.
  EXPECT_EQ(t->getBounds().right, 95);
  UScheme::releaseProcessSchemes();
}

TEST(UIDescriptionNode, SchemeSectionReachesTheSchemeAsSkinElements) {
  const std::string text = "<skin><scheme><color name=\"listback\" value=\"#102030\"/><color name=\"accent\" value=\"red\"/>"
                           "<size name=\"margin\" value=\"9\"/></scheme></skin>";
  UIDescriptionReader reader(text.c_str(), static_cast<int32_t>(text.size()));
  ASSERT_TRUE(reader.parse(nullptr));
  std::unique_ptr<UIDescription> description(reader.takeDescription(false));
  // Prepared only after the skin has been read, so the values checked below must have come from
  // applyDescription and not from the reading itself.
  UScheme::prepareProcessSchemes();
  UScheme* scheme = UScheme::getDefault();
  scheme->applyDescription(*description->getScheme());
  UColor color;
  // "listback" is a colour the scheme knows by index, and its entry is replaced. "accent" is
  // looked up by name among the skin's own colours instead.
  EXPECT_EQ(scheme->getColor(UScheme::findColorIndex("listback")).toRgb(), 0x102030u);
  EXPECT_TRUE(scheme->findSkinColor("accent", color));
  EXPECT_EQ(scheme->getMetric(UScheme::findMetricIndex("margin")), 9);
  // Exported back: the scheme's entries become colour, size and font nodes.
  N section(N::kScheme);
  // The section starts empty, so its first child has to come from the metrics; the fonts are added
  // behind them.
  scheme->exportMetrics(section, true);
  EXPECT_EQ(section.getChild(0)->getKind(), N::kSize);
  scheme->exportFonts(section, false);
  EXPECT_NE(section.findChild("label", N::kFont, false), nullptr);
  UScheme::releaseProcessSchemes();
}

// Saves a node that has a name but no data and loads it into one that already holds data: the
// empty value must overwrite the old one, not be skipped.
TEST(UIDescriptionNode, BaseRecordKeepsNameAndData) {
  N node(N::kController);
  node.setName("ctl");
  CmRef<FMemoryStream> stream(new FMemoryStream);
  ASSERT_TRUE(node.save(*stream));
  // Writing leaves the position at the end of the record; loading needs it back at the start.
  stream->rewind();
  N back(N::kController);
  back.setData("old");
  ASSERT_TRUE(back.load(*stream));
  EXPECT_EQ(back.getName(), "ctl");
  EXPECT_EQ(back.getData(), "");
}

// Parses a template, writes it as XML, parses that again and compares the two trees child by
// child.
TEST(UIDescriptionNode, EveryTemplateKindKeepsItsKindThroughXml) {
  // One element of every kind a template holds, with what its rule asks for.
  std::string body;
  std::vector<int32_t> kinds;
  // Starts at kRow because the frame just before it is refused inside a template. Rows 36 to 91
  // without the two skipped kinds leave 54 elements.
  for (int32_t kind = N::kRow; kind < N::kKindCount; ++kind) {
    if (kind == N::kVariant || kind == N::kTemplate) continue;
    kinds.push_back(kind);
    // All elements carry the same attributes, enough for each rule: a face for the font, a class
    // for the control, base, extension and style for the extensible. The reader drops invalid
    // elements, so a new rule that asks for something else shows up as a wrong count below. The
    // name holds the kind number so that single nodes can be found again.
    body += std::string("<") + N::tagOfKind(kind) + " name=\"n" + std::to_string(kind) +
            "\" path=\"p.png\" face=\"Arial\" class=\"c\" bitmap=\"b\" background=\"g\" script=\"s\" base=\"a\""
            " extension=\"e\" style=\"top|vertical\" size=\"1,2,3,4\"/>";
  }
  const std::string text = "<skin><template name=\"t\">" + body + "</template></skin>";
  // The reader lives only for this call, and the description it hands over lives on in the
  // returned reference.
  auto parse = [](const std::string& skin) {
    UIDescriptionReader reader(skin.c_str(), static_cast<int32_t>(skin.size()));
    EXPECT_TRUE(reader.parse(nullptr)) << reader.getErrorText();
    return CmRef<UIDescription>(reader.takeDescription(true));
  };
  CmRef<UIDescription> first = parse(text);
  // The text has no templates element; the reader puts a template standing directly under the skin
  // there by itself.
  N* t = first->getTemplates()->getChild(0);
  ASSERT_EQ(t->countChildren(), static_cast<int32_t>(kinds.size()));
  CmRef<FMemoryStream> out(new FMemoryStream);
  ASSERT_TRUE(first->writeXml(*out));
  // The length is passed along so that the string takes exactly the bytes written and does not
  // look for a terminator.
  const std::string xml(reinterpret_cast<const char*>(out->getBuffer()), static_cast<size_t>(out->getSize()));
  // The written XML is put inside a skin element again, which the reader expects around the
  // sections.
  CmRef<UIDescription> second = parse("<skin>" + xml + "</skin>");
  N* again = second->getTemplates()->getChild(0);
  // ASSERT, because the loop uses the same index for both trees.
  ASSERT_EQ(again->countChildren(), t->countChildren());
  for (int32_t i = 0; i < t->countChildren(); ++i) {
    EXPECT_EQ(t->getChild(i)->getKind(), kinds[static_cast<size_t>(i)]);
    EXPECT_EQ(again->getChild(i)->getKind(), kinds[static_cast<size_t>(i)]);
    // The kinds alone would not reveal a lost attribute; comparing the descriptions of both nodes
    // catches that as well.
    EXPECT_EQ(UIDescription::describeNode(*again->getChild(i)), UIDescription::describeNode(*t->getChild(i)));
  }
  EXPECT_EQ(again->findChild("n91", 0, false)->getKind(), N::kHoverPad);
  EXPECT_EQ(again->findChild("n90", 0, false)->getKind(), N::kSizeHandle);
}
