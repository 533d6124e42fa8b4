// Skin attribute values: what each syntax reads from an element's texts, what it writes back, and
// how deferred view sizes evaluate against defines, the scheme and the other views of a template.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "framework/persistence/FXmlAttributeList.h"
#include "framework/ui/graphics/UColor.h"
#include "framework/ui/graphics/UPoint.h"
#include "framework/ui/graphics/UScheme.h"
#include "framework/ui/skin/UIAttributes.h"
#include "framework/ui/skin/UISizeExpression.h"
#include "tests/framework/ui/graphics/LanguageStub.h"

namespace {

// The slider's style words: the small forms are separate words that also contain the plain ones.
constexpr UIWord kSliderWords[] = {{"horizontal", 8},       {"vertical", 1},   {"vertical-small", 2},
                                   {"horizontal-small", 16}, {"vertical-small-reversed", 4},
                                   {"horizontal-small-reversed", 32}};
// "none" carries no bits, so it can be read but adds nothing to a value, and a value of 0 is
// written back as an empty text, not as "none".
constexpr UIWord kEditWords[] = {{"edit", 1}, {"border", 2}, {"none", 0}};

// Prints width and height, not the right and bottom edges, so the rectangle "10,20,40,60" is
// expected as "10,20,30,40".
std::string text(const UIGeometry& g) {
  return std::to_string(g.left) + "," + std::to_string(g.top) + "," + std::to_string(g.width) + "," +
         std::to_string(g.height);
}

// A template's views as the view nodes keep them: geometry plus the deferred text, evaluated the
// way a view node's resolveSize does (cleared only on success).
class Template : public UISizeResolver {
 public:
  // An empty deferred text means the geometry is final. Otherwise the geometry holds the earlier
  // values, which the expression itself may refer to.
  struct View {
    UIGeometry geometry;
    std::string deferred;
  };

  // Evaluating a text can ask viewGeometry for another view, which comes back here, so the depth
  // limit is what ends a circle of views. It is checked first, before any more work is done. On
  // failure the text stays, so a later call can try again; on success it is cleared and the next
  // call returns at once.
  bool resolveSize(View& view, int32_t depth) {
    if (depth > UISizeExpression::kMaxDepth) return false;
    if (view.deferred.empty()) return true;
    if (!UISizeExpression::evaluate(view.deferred.c_str(), depth, view.geometry, *this)) return false;
    view.deferred.clear();
    return true;
  }
  // An unknown name counts as 0 instead of failing the expression: def.Q+3 gives 3.
  int32_t defineValue(const char* name) override {
    const auto it = defines.find(name);
    return it == defines.end() ? 0 : it->second;
  }
  // The named view is resolved before its geometry is handed out, so the order in which views are
  // evaluated doesn't matter. Every failure to resolve it is reported as kTooDeep; kNotFound is
  // kept for a name that isn't in the map.
  Lookup viewGeometry(const char* name, int32_t depth, UIGeometry& out) override {
    const auto it = views.find(name);
    if (it == views.end()) return kNotFound;
    if (!resolveSize(it->second, depth)) return kTooDeep;
    out = it->second.geometry;
    return kFound;
  }

  std::map<std::string, int32_t> defines;
  // resolveSize holds references to entries while it recurses through others; a std::map keeps
  // them valid even when entries are added.
  std::map<std::string, View> views;
};

// Puts a scheme with known metrics and colours in place of the process-wide current one, so the
// expected texts don't depend on what ran before.
class SkinAttributes : public ::testing::Test {
 protected:
  void SetUp() override {
    previous = UScheme::getCurrent();
    // The fixture holds its own reference so that the earlier scheme lives until TearDown can
    // restore it. There may be none, hence the null checks.
    if (previous != nullptr) previous->addRef();
    scheme = new UScheme();
    scheme->setMetric(UScheme::kButtonHeight, 23);
    scheme->setColor(UScheme::kFocus, UColor(0x123456u));
    scheme->setSkinColor("panelstripe", UColor(0x0A0B0Cu));
    UScheme::setCurrent(scheme);
  }
  void TearDown() override {
    // The earlier scheme becomes current again before either reference is dropped, so the test's
    // scheme is no longer the current one when it is released.
    UScheme::setCurrent(previous);
    if (previous != nullptr) previous->release();
    scheme->release();
  }

  // Builds the attributes through the XML list, as a parsed element would. Pairs are added in the
  // order given, repeated names included.
  static UIAttributes element(std::vector<std::pair<const char*, const char*>> pairs) {
    FXmlAttributeList list;
    for (const auto& [name, value] : pairs) list.add(name, value);
    return UIAttributes(list);
  }

  // A view element's geometry as the template resolves it: the size, else the rectangle, else the
  // deferred text evaluated (its earlier geometry 1,2,3,4); "kept" marks a text still deferred.
  std::string resolvedGeometry(const UIAttributes& attributes) {
    // The entry is shared by all cases, so geometry and deferred text are both set anew on each
    // call. Without that, an expression such as width*2 would start from the previous case's
    // result.
    Template::View& view = templ.views["self"];
    view.geometry = UIGeometry{1, 2, 3, 4};
    CmStr deferred;
    attributes.getViewGeometry(view.geometry, deferred);
    view.deferred = deferred.text();
    const bool resolved = templ.resolveSize(view, 0);
    return text(view.geometry) + (resolved ? "" : " kept");
  }

  UScheme* previous = nullptr;
  UScheme* scheme = nullptr;
  Template templ;
};

TEST_F(SkinAttributes, EachSyntaxReadsItsValueOrKeepsTheDefault) {
  // These entries feed the rows below. x ends at 10+50=60, so x.right-5 is 55. Resolving a asks
  // for b, which asks for a again, until the depth limit fails the whole chain and the asking view
  // keeps 1,2,3,4.
  templ.defines["W"] = 40;
  templ.views["x"] = {UIGeometry{10, 0, 50, 20}, ""};
  templ.views["a"] = {UIGeometry{5, 6, 7, 8}, "b.left,0,10,10"};
  templ.views["b"] = {UIGeometry{9, 9, 9, 9}, "a.left,0,10,10"};

  const auto geometry = [this](const UIAttributes& a) { return resolvedGeometry(a); };
  // Starting from -1 tells an absent attribute, which leaves -1, from one that is present but has
  // no known word, which gives 0.
  const auto words = [](const char* name, UIWordTable table) {
    return [name, table](const UIAttributes& a) {
      int32_t bits = -1;
      a.getWords(name, table, bits);
      return std::to_string(bits);
    };
  };
  // The default is 1, so "center" has to write 0 explicitly, while an unknown word leaves the 1
  // alone.
  const auto just = [](const UIAttributes& a) {
    int32_t value = UIAttributes::kJustLeft;  // the element's default
    a.getJustification("just", value);
    return std::to_string(value);
  };
  // Unlike word lists, an absent attachment overwrites the -1 with 0. The expected sums combine
  // single bits: left is 256, top 512, right 1024 and bottom 2048, so left and right make 1280 and
  // all four 3840.
  const auto attach = [](const UIAttributes& a) {
    int32_t bits = -1;
    a.getAttachment("attach", bits);
    return std::to_string(bits);
  };
  // The colour is compared in its formatted form: a name where the colour has one, otherwise # and
  // upper-case digits. A result of #777777 means the text was not accepted.
  const auto color = [](const UIAttributes& a) {
    UColor c(0x777777u);  // the default
    a.getColor("color", c);
    CmStr out;
    UColor::format(c, out);
    return std::string(out.text());
  };
  const auto integer = [](const char* name) {
    return [name](const UIAttributes& a) {
      int32_t value = -7;
      a.getIntOrHex(name, value);
      return std::to_string(value);
    };
  };

  // Each row brings its own reader that returns a string, so geometries, bits, colours and numbers
  // fit into one table.
  struct Case {
    const char* what;
    UIAttributes attributes;
    std::function<std::string(const UIAttributes&)> read;
    std::string expected;
  };
  // Some rows worked out: 2+3*4 runs left to right as (2+3)*4=20, 10/0 leaves 10, and width*2
  // takes the earlier width 3 to give 6. "horizontal-small" gives 8+16=24 because "horizontal"
  // also counts before a hyphen, whereas "edit" inside "noedit" doesn't count, which leaves only
  // border's 2.
  const Case cases[] = {
      {"width and height unlimited", element({{"size", "0,0,*,*"}}), geometry, "0,0,2147483647,2147483647"},
      {"three numbers are an expression", element({{"size", "10,20,30"}}), geometry, "10,20,30,0"},
      {"a rectangle when the size fails", element({{"size", "10,20,30"}, {"rect", "10,20,40,60"}}), geometry,
       "10,20,30,40"},
      {"a define times two", element({{"size", "0,0,def.W*2,5"}}), geometry, "0,0,80,5"},
      {"an unknown define is 0", element({{"size", "0,0,def.Q+3,5"}}), geometry, "0,0,3,5"},
      {"the scheme's button height", element({{"size", "0,0,10,scheme.buttonheight"}}), geometry, "0,0,10,23"},
      {"a first component -5 is a plain size", element({{"size", "-5,1,2,3"}}), geometry, "-5,1,2,3"},
      {"another view's right edge", element({{"size", "x.right-5,0,10,10"}}), geometry, "55,0,10,10"},
      {"left to right without precedence", element({{"size", "2+3*4,10/0,width*2,bottom-top"}}), geometry,
       "20,10,6,4"},
      {"an unlimited right edge saturates", element({{"size", "1,0,*,5"}, {"name", "self"}}), [](const UIAttributes& a) {
         // Reads the size without evaluating anything. The width is already the largest int32_t,
         // so adding the left edge 1 would overflow if right() didn't stop at the limit.
         UIGeometry g;
         CmStr deferred;
         a.getViewGeometry(g, deferred);
         return std::to_string(g.right());
       },
       "2147483647"},
      {"views naming each other keep their geometry", element({{"size", "a.left,0,1,1"}}), geometry, "1,2,3,4 kept"},
      {"horizontal-small sets both words", element({{"style", "horizontal-small"}}), words("style", kSliderWords), "24"},
      {"words inside longer words do not count", element({{"style", "noedit|border"}}), words("style", kEditWords), "2"},
      {"words joined by blanks", element({{"style", "edit border"}}), words("style", kEditWords), "3"},
      {"an absent word list keeps its default", element({}), words("style", kEditWords), "-1"},
      {"center is 0 whatever the default", element({{"just", "center"}}), just, "0"},
      {"an unknown just word keeps the default", element({{"just", "middle"}}), just, "1"},
      {"just words", element({{"just", "right|bottom"}}), just, "34"},
      {"all attaches every edge", element({{"attach", "all"}}), attach, "3840"},
      {"ALL is no word", element({{"attach", "ALL"}}), attach, "0"},
      {"attach words", element({{"attach", "left right"}}), attach, "1280"},
      {"left and top", element({{"attach", "left top"}}), attach, "768"},
      {"absent attach is 0", element({}), attach, "0"},
      {"a seven-character hex colour", element({{"color", "#A0b1C2"}}), color, "#A0B1C2"},
      {"a six-character # colour is ignored", element({{"color", "#A0B1C"}}), color, "#777777"},
      {"a named colour", element({{"color", "darkred"}}), color, "darkred"},
      {"a scheme colour", element({{"color", "focus"}}), color, "#123456"},
      {"a skin colour of the scheme", element({{"color", "panelstripe"}}), color, "#0A0B0C"},
      {"colour names are case-sensitive", element({{"color", "Focus"}}), color, "#777777"},
      {"decimal with trailing text", element({{"n", "  -12px"}}), integer("n"), "-12"},
      {"not a number keeps the default", element({{"n", "px12"}}), integer("n"), "-7"},
      {"hexadecimal", element({{"n", "#1f"}}), integer("n"), "31"},
      {"a too large number saturates", element({{"n", "99999999999"}}), integer("n"), "2147483647"},
      {"a path's backslashes", element({{"path", "images\\knob.png"}}), [](const UIAttributes& a) {
         CmStr path;
         a.getPath("path", path);
         return std::string(path.text());
       },
       "images/knob.png"},
      {"a point needs both numbers", element({{"offset", "4"}}), [](const UIAttributes& a) {
         // Neither coordinate may change when one number is missing; a half-read point would show
         // as 4,9.
         UPointCoords p{8, 9};
         a.getPoint("offset", p);
         return std::to_string(p.x) + "," + std::to_string(p.y);
       },
       "8,9"},
      {"focus unless no", element({{"focus", "no"}}), [](const UIAttributes& a) {
         // Starts as true, so "refuses" can only come from the attribute.
         bool takes = true;
         a.getFocus("focus", takes);
         return std::string(takes ? "takes" : "refuses");
       },
       "refuses"},
  };
  // Expectations don't stop the loop, so one run reports every failing row by its description.
  for (const Case& c : cases) EXPECT_EQ(c.read(c.attributes), c.expected) << c.what;
}

TEST_F(SkinAttributes, TranslatedTextsAndPropertiesAndTheListItself) {
  graphics_test::LanguageStub language(0, 0);
  // This one pair serves both directions: reading turns "Volume" into the translation, and writing
  // turns the translation back into "Volume".
  language.texts["Volume"] = "Lautstärke";
  UIAttributes attributes = element({{"title", "Volume"}, {"tip", ""}, {"title", "Pan"}});
  EXPECT_EQ(attributes.count(), 2) << "a repeated name replaces its value";
  CmStr title;
  EXPECT_TRUE(attributes.getTranslatedText("title", title));
  EXPECT_STREQ(title.text(), "Pan");
  attributes.set("title", "Volume");
  attributes.getTranslatedText("title", title);
  EXPECT_STREQ(title.text(), "Lautstärke");
  CmStr tip("default");
  // The return value tells whether the attribute exists, not whether it has text: the empty tip is
  // found and replaces "default", while the missing cursor returns false.
  EXPECT_TRUE(attributes.getText("tip", tip)) << "present and empty";
  EXPECT_FALSE(attributes.getText("cursor", tip));
  EXPECT_STREQ(tip.text(), "");

  UIAttributes written;
  // Elements store the untranslated text. A text without a known translation is stored as it is.
  written.setUntranslatedText("title", "Lautstärke");
  written.setUntranslatedText("tip", "Unknown");
  EXPECT_STREQ(written.find("title"), "Volume");
  EXPECT_STREQ(written.find("tip"), "Unknown");

  // The copy has its own values, so changing the source afterwards doesn't reach it. Positions
  // follow the order of writing, which puts tip at 1.
  const UIAttributes copy = written;
  written.set("title", "changed");
  EXPECT_STREQ(copy.find("title"), "Volume");
  EXPECT_STREQ(copy.nameAt(1), "tip");

  // The second argument is used only for a null text. Any text present decides for itself, so "on"
  // is false even with a default of true.
  EXPECT_TRUE(UIAttributes::propertyValue("1", false));
  EXPECT_TRUE(UIAttributes::propertyValue("Yes", false));
  EXPECT_TRUE(UIAttributes::propertyValue("TRUE", false));
  EXPECT_FALSE(UIAttributes::propertyValue("on", true));
  EXPECT_TRUE(UIAttributes::propertyValue(nullptr, true));
}

TEST_F(SkinAttributes, WrittenFormsReadBackAsTheyWereStored) {
  UIAttributes a;
  a.setWords("style", kSliderWords, 8 | 16);
  EXPECT_STREQ(a.find("style"), "horizontal|horizontal-small");
  // Setting a name again replaces its text, so each check sees only the latest write.
  a.setWords("style", kEditWords, 0);
  EXPECT_STREQ(a.find("style"), "");
  // A value equal to the default is written as an empty text. With the same default, 0 must be
  // spelled out as "center", or reading it back would give left.
  a.setJustification("just", UIAttributes::kJustLeft, UIAttributes::kJustLeft);
  EXPECT_STREQ(a.find("just"), "");
  a.setJustification("just", 0, UIAttributes::kJustLeft);
  EXPECT_STREQ(a.find("just"), "center");
  a.setJustification("just", UIAttributes::kJustRight | UIAttributes::kJustTop, 0);
  EXPECT_STREQ(a.find("just"), "right|top");
  a.setAttachment("attach", UIAttributes::kAttachAll);
  EXPECT_STREQ(a.find("attach"), "all");
  a.setAttachment("attach", UIAttributes::kAttachRight | UIAttributes::kAttachBottom);
  EXPECT_STREQ(a.find("attach"), "right|bottom");
  a.setViewSize("size", UIGeometry{});
  EXPECT_STREQ(a.find("size"), "");
  a.setViewSize("size", UIGeometry{-1, 2, 3, 4});
  EXPECT_STREQ(a.find("size"), "-1,2,3,4");
  // Stored as edges, not as a size: 10+30=40 and 20+40=60.
  a.setRect("rect", UIGeometry{10, 20, 30, 40});
  EXPECT_STREQ(a.find("rect"), "10,20,40,60");
  a.setHex("mask", 0xFF00FF);
  EXPECT_STREQ(a.find("mask"), "#FF00FF");
  a.setColor("color", UColor::named(UColor::kGold));
  EXPECT_STREQ(a.find("color"), "gold");
  // Taking the focus is the default, so nothing is stored for it.
  a.setFocus("focus", true);
  EXPECT_FALSE(a.has("focus"));

  // Reads what the last writes above left behind. The rectangle's edges turn back into a size,
  // 40-10=30 and 60-20=40.
  UIGeometry rect;
  ASSERT_TRUE(a.getRect("rect", rect));
  EXPECT_EQ(rect, (UIGeometry{10, 20, 30, 40}));
  int32_t bits = 0;
  ASSERT_TRUE(a.getAttachment("attach", bits));
  EXPECT_EQ(bits, UIAttributes::kAttachRight | UIAttributes::kAttachBottom);
  int32_t mask = 0;
  ASSERT_TRUE(a.getIntOrHex("mask", mask));
  EXPECT_EQ(mask, 0xFF00FF);
}

}  // namespace
