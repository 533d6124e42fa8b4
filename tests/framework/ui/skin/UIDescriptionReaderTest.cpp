// The skin description reader: where each element's node goes, what is skipped, and what fails.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "framework/runtime/FMemoryStream.h"
#include "framework/runtime/FNFileSystem.h"
#include "framework/ui/graphics/UScheme.h"
#include "framework/ui/skin/UIDescription.h"
#include "framework/ui/skin/UIDescriptionReader.h"
#include "framework/ui/skin/UIViewNodes.h"
#include "framework/ui/skin/UIWizard.h"

namespace {
// Copies out what the tests ask for, because the reader itself is gone when readSkin returns. On a
// failed read the tests look only at the error fields.
struct Read {
  bool ok = false;
  int32_t error = 0;
  std::string line;
  std::unique_ptr<UIDescription> description;
};

// The common path of most tests: set the mask, parse, collect the error, take the description. The
// description is taken without preparation, so no deferred size is evaluated and no scheme is
// needed for it.
Read readSkin(const std::string& text, UIWizard* wizard = nullptr, int32_t mask = UIDescriptionReader::kAllSections) {
  UIDescriptionReader reader(text.c_str(), static_cast<int32_t>(text.size()));
  // The mask must be set before parsing, since it decides which sections are read at all.
  reader.setSectionMask(mask);
  Read r;
  r.ok = reader.parse(wizard);
  r.error = reader.getErrorCode();
  CmStr line;
  reader.getErrorLine(line);
  r.line = line.text();
  r.description.reset(reader.takeDescription(false));
  // Taking hands over ownership, so a second call has nothing left to give, whatever its argument.
  EXPECT_EQ(reader.takeDescription(true), nullptr);
  return r;
}

// The node's element names below it, as "name(child child)".
std::string shape(const UIDescriptionNode& node) {
  // Recurses depth first; a node without children is just its tag, without brackets. Names and
  // attributes are left out, so a shape compares structure only.
  std::string out = node.getTagName();
  if (node.countChildren() == 0) return out;
  out += "(";
  for (int32_t i = 0; i < node.countChildren(); ++i) out += (i ? " " : "") + shape(*node.getChild(i));
  return out + ")";
}

// The reference points into the description, so the Read must outlive it and must hold a
// description.
UIDescriptionNode& rootOf(Read& r) { return r.description->getRoot(); }
}  // namespace

TEST(UIDescriptionReader, PlacesEachElementInItsSection) {
  // Shows where a node ends up when its section is not spelled out: a template directly under the
  // skin goes into templates, custom settings go into the resources. Unknown tags are skipped with
  // everything inside them, so a bitmap within one is harmless where it would otherwise stop the
  // parse. A capital letter is enough to make a tag unknown.
  const struct {
    const char* text;
    const char* shape;
  } cases[] = {
      {"<skin><resources><bitmap name=\"a\" path=\"a.png\"/></resources></skin>", "skin(resources(bitmap))"},
      {"<skin><resources><collection><bitmap path=\"b.png\"/><shape/></collection></resources></skin>",
       "skin(resources(collection(bitmap) shape))"},
      {"<skin><foo><bitmap path=\"b.png\"/></foo><resources><foo><bitmap path=\"b.png\"/></foo><bitmap path=\"b.png\"/></resources></skin>",
       "skin(resources(bitmap))"},
      {"<skin><header><info/><include/><translations/></header></skin>", "skin(header(info include translations))"},
      {"<skin><scheme><color/><size/><font face=\"Arial\"/><cursor path=\"c.cur\"/></scheme></skin>", "skin(scheme(color size font cursor))"},
      {"<skin><templates><template name=\"t\"><view><knob/></view></template></templates></skin>",
       "skin(templates(template(view(knob))))"},
      {"<skin><customsettings><customitem/><customgroup/></customsettings></skin>",
       "skin(resources(customsettings(customitem customgroup)))"},
      {"<skin><resources><area bitmap=\"m\"/><customitem/><fontresource><bitmap path=\"b.png\"/></fontresource></resources></skin>", "skin(resources)"},
      {"<skin><definitions><define/></definitions><scripts><script/></scripts></skin>",
       "skin(definitions(define) scripts(script))"},
      {"<skin><resources><Bitmap path=\"b.png\"><bitmap path=\"b.png\"/></Bitmap></resources></skin>", "skin(resources)"},
      {"<skin><templates><template><variant><label/></variant></template></templates></skin>",
       "skin(templates(template(variant(label))))"},
      // Fonts stand in the scheme and in templates; rows and columns in templates.
      {"<skin><template name=\"t\"><font face=\"Arial\"><row><col><text/></col></row></font></template></skin>",
       "skin(templates(template(font(row(col(text))))))"},
      // Invalid nodes vanish with their content; so do the tags without creator.
      {"<skin><template><extensible extension=\"e\" style=\"top\"><view/></extensible><brush/><pen/></template></skin>",
       "skin(templates(template))"},
      {"<skin><resources><filmstrip path=\"f.png\"/><section path=\"s.png\" rect=\"0,0,2,2\"/></resources></skin>",
       "skin(resources(section))"},
      // Bitmaps inside another resource go to it; items only into custom settings.
      {"<skin><resources><customsettings><customitem/><bitmap path=\"b.png\"/></customsettings>"
       "<shape><area bitmap=\"m\"/></shape></resources></skin>",
       "skin(resources(customsettings(customitem bitmap) shape(area)))"},
      {"<skin><templates><template><view><hoverpad/><sizehandle/></view></template></templates></skin>",
       "skin(templates(template(view(hoverpad sizehandle))))"},
  };
  for (const auto& c : cases) {
    Read r = readSkin(c.text);
    // Dropped elements are not errors: the parse must succeed even where only the empty section is
    // left.
    EXPECT_TRUE(r.ok) << c.text;
    EXPECT_EQ(shape(rootOf(r)), c.shape) << c.text;
  }
}

// An unknown tag is skipped, but a known one in the wrong place ends the parse. The tags "unknown"
// and "comment" stand in the element table themselves, so they count as known and fail here.
TEST(UIDescriptionReader, ElementsOutOfPlaceStopTheParse) {
  const struct {
    const char* text;
    const char* line;
  } cases[] = {
      {"<skin><bitmap name=\"a\" path=\"a.png\"/></skin>", "Line 1"},
      {"<skin>\n<header>\n<color/>\n</header></skin>", "Line 3"},
      {"<skin><templates><template><frame/></template></templates></skin>", "Line 1"},
      {"<skin><scripts><define/></scripts></skin>", "Line 1"},
      {"<skin>\n<resources>\n\n<unknown/></resources></skin>", "Line 4"},
      {"<skin><template>\n<comment/></template></skin>", "Line 2"},
      {"<skin>\n<frame/></skin>", "Line 2"},
      {"<skin><resources>\n<frame/></resources></skin>", "Line 2"},
      {"<skin><resources>\n<font face=\"Arial\"/></resources></skin>", "Line 2"},
      {"<skin><scheme><bitmap path=\"b.png\"/></scheme></skin>", "Line 1"},
      {"<skin><header><define/></header></skin>", "Line 1"},
  };
  for (const auto& c : cases) {
    Read r = readSkin(c.text);
    EXPECT_FALSE(r.ok) << c.text;
    // The same code for every misplaced element; text that is malformed gives 1 instead, as the
    // nesting test shows.
    EXPECT_EQ(r.error, 5) << c.text;
    EXPECT_EQ(r.line, c.line) << c.text;
  }
  // The text is kept in a variable because the reader is given only a pointer and a length.
  const std::string misplaced = "<skin><bitmap path=\"b.png\"/></skin>";
  UIDescriptionReader reader(misplaced.c_str(), static_cast<int32_t>(misplaced.size()));
  reader.parse(nullptr);
  EXPECT_STREQ(reader.getErrorText(), "Unexpected Tag!");
}

// The same text is read with no condition met, with X defined and with no wizard at all. The
// second variant is empty and its condition is never met with a wizard, so the bitmap behind it
// shows that reading resumes at the right place after a skipped element.
TEST(UIDescriptionReader, VariantsFollowTheWizardsConditions) {
  const std::string text = "<skin><resources><variant condition=\"X\"><bitmap path=\"b.png\"/></variant><variant condition=\"Y\"/>"
                           "<bitmap name=\"after\" path=\"a.png\"/></resources></skin>";
  UIWizard wizard;
  Read without = readSkin(text, &wizard);
  ASSERT_TRUE(without.ok);
  EXPECT_EQ(shape(rootOf(without)), "skin(resources(bitmap))");
  // The name proves which of the two bitmaps was left: the one outside the variants.
  EXPECT_STREQ(without.description->getResources()->getChild(0)->getName().c_str(), "after");
  // Defines are looked up when the skin is read, so the same wizard can be used again after one is
  // added.
  wizard.addDefine("X");
  Read with = readSkin(text, &wizard);
  EXPECT_EQ(shape(rootOf(with)), "skin(resources(bitmap bitmap))");
  // Without a wizard there is nothing to test conditions against, and every variant is read,
  // including the one for Y.
  Read noContext = readSkin(text);
  EXPECT_EQ(shape(rootOf(noContext)), "skin(resources(bitmap bitmap))");
  // A false condition hides whole sections; inside templates a variant is a node.
  const std::string sections = "<skin><variant condition=\"Z\"><resources><bitmap path=\"b.png\"/></resources>"
                               "<template name=\"t\"/></variant></skin>";
  // The wizard still has X defined, but the condition here is Z, so both sections vanish and not
  // even their empty nodes remain.
  Read hidden = readSkin(sections, &wizard);
  EXPECT_EQ(shape(rootOf(hidden)), "skin");
  Read shown = readSkin(sections);
  // Outside templates the variant leaves no node of its own: its content lands where it would have
  // without it.
  EXPECT_EQ(shape(rootOf(shown)), "skin(resources(bitmap) templates(template))");
}

// Leaving a section out of the mask empties it but does not remove its node, so code that asks a
// description for a section still finds one.
TEST(UIDescriptionReader, SectionMaskReadsOnlyTheChosenSections) {
  const std::string text = "<skin><header><info/></header><resources><bitmap path=\"b.png\"/></resources>"
                           "<scheme><color/></scheme><scripts><script>x</script></scripts>"
                           "<definitions><define/></definitions><customsettings><customitem/></customsettings>"
                           "<template name=\"top\"><view/></template>"
                           "<templates><template><view/></template></templates></skin>";
  Read r = readSkin(text, nullptr, UIDescriptionReader::kHeader);
  ASSERT_TRUE(r.ok);
  // Only the header has content. The custom settings leave no trace, since their node would have
  // been a child of the resources, which were not read either.
  EXPECT_EQ(shape(rootOf(r)), "skin(header(info) resources scheme scripts definitions templates)");
  Read all = readSkin(text);
  // With all sections chosen, the template directly under the skin and the one inside the
  // templates element end up side by side in a single templates node.
  EXPECT_EQ(shape(rootOf(all)),
            "skin(header(info) resources(bitmap customsettings(customitem)) scheme(color) scripts(script) "
            "definitions(define) templates(template(view) template(view)))");
}

TEST(UIDescriptionReader, ScriptTextIsDecodedOtherTextIgnored) {
  Read r = readSkin("<skin><scripts><script>a &lt; b</script></scripts><resources><bitmap path=\"b.png\">x</bitmap></resources></skin>");
  ASSERT_TRUE(r.ok);
  EXPECT_STREQ(r.description->getScripts()->getChild(0)->getText(), "a < b");
  // Ignored text leaves a null pointer, not an empty string, so callers must test for it.
  EXPECT_EQ(r.description->getResources()->getChild(0)->getText(), nullptr);
}

TEST(UIDescriptionReader, CommentsAreKeptWhereTheyStandWhenAsked) {
  const std::string text = "<skin><!--top--><templates><!--before--><template/><!--after template--></templates>"
                           "<resources><!--in resources--></resources><header><!--in header--></header>"
                           "<template name=\"x\"><view><!--in view--></view></template></skin>";
  // The options are static and shared by all readers, so they are set even for the default case;
  // the result must not depend on what another test left behind.
  UIWizard::setSkinOptions(UIWizard::kDefaultOptions);
  Read dropped = readSkin(text);
  EXPECT_EQ(shape(rootOf(dropped)), "skin(templates(template template(view)) resources header)");
  UIWizard::setSkinOptions(UIWizard::kDefaultOptions | UIWizard::kKeepComments);
  Read kept = readSkin(text);
  // Reset straight after the read and before the first ASSERT, which could leave the test and let
  // the option leak into others.
  UIWizard::setSkinOptions(UIWizard::kDefaultOptions);
  ASSERT_TRUE(kept.ok);
  UIDescriptionNode& root = rootOf(kept);
  EXPECT_EQ(shape(root),
            "skin(comment templates(template comment template(view(comment))) comment resources(comment) header comment)");
  // The positions tell how comments are placed. The one opening the templates element and the one
  // inside the header become children of the root, right after their section. Those after a
  // template or inside the resources stay within the section.
  EXPECT_EQ(root.getChild(0)->getName(), "top");
  EXPECT_EQ(root.getChild(2)->getName(), "before");
  EXPECT_EQ(root.getChild(5)->getName(), "in header");
  EXPECT_EQ(kept.description->getTemplates()->getChild(1)->getName(), "after template");
  EXPECT_EQ(kept.description->getResources()->getChild(0)->getName(), "in resources");
}

TEST(UIDescriptionReader, SchemeAndHeaderEndsReachTheSchemeAndTranslations) {
  // The schemes have to exist before the skin is read, since its scheme section is handed to the
  // default one.
  UScheme::prepareProcessSchemes();
  UScheme* scheme = UScheme::getDefault();
  ASSERT_NE(scheme, nullptr);
  // The test compares with this count, because the scheme may hold skin colours already; exactly
  // one must be added.
  const int32_t before = scheme->countSkinColors();
  Read r = readSkin("<skin><header><info/></header><scheme><color name=\"skin.reader\" value=\"#010203\"/></scheme></skin>");
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(scheme->countSkinColors(), before + 1) << "the scheme section reached the default scheme";
  UScheme::releaseProcessSchemes();

  // Taken with preparation, the templates' deferred sizes are evaluated; without, they wait.
  const std::string text =
      "<skin><definitions><define name=\"W\" value=\"7\"/></definitions>"
      "<template name=\"t\"><view name=\"v\" size=\"0,0,def.W*2,10\"/></template></skin>";
  // Each round needs a reader and a parse of its own, because a description can be taken only
  // once.
  for (bool prepare : {true, false}) {
    UIDescriptionReader reader(text.c_str(), static_cast<int32_t>(text.size()));
    ASSERT_TRUE(reader.parse(nullptr));
    std::unique_ptr<UIDescription> taken(reader.takeDescription(prepare));
    ASSERT_NE(taken, nullptr);
    // The template's only child is a view element, which makes the cast right.
    auto* view = static_cast<UIViewNode*>(taken->findTemplate("t")->getChild(0));
    // Prepared, the width is 7 * 2 = 14; otherwise it keeps its initial 0 until someone resolves
    // the size.
    EXPECT_EQ(view->width, prepare ? 14 : 0) << prepare;
  }
}

// A thousand elements are opened and none is closed. The reader has to end with an error of its
// own accord, and with code 1, not the 5 of a misplaced tag.
TEST(UIDescriptionReader, DeepNestingEndsAsMalformed) {
  std::string text = "<skin><templates><template>";
  for (int i = 0; i < 1000; ++i) text += "<view>";
  Read r = readSkin(text);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.error, 1);
  // Skipped elements must fail in the same orderly way, although no nodes are made for them.
  std::string skipped = "<skin>";
  for (int i = 0; i < 1000; ++i) skipped += "<foo>";
  EXPECT_FALSE(readSkin(skipped).ok);
}

// Reads from a stream instead of a text in memory, and passes along the file system the skin came
// from.
TEST(UIDescriptionReader, ReadsStreamsAndKeepsItsSource) {
  const std::string text = "<skin><resources><bitmap name=\"a\" path=\"a.png\"/></resources></skin>";
  CmRef<FMemoryStream> stream(new FMemoryStream);
  stream->write(text.data(), static_cast<int64_t>(text.size()));
  // The reader starts at the stream's current position, which after writing is the end.
  stream->rewind();
  FFileSystem* source = FNFileSystem::instance();
  UIDescriptionReader reader(stream.get(), source);
  ASSERT_TRUE(reader.parse(nullptr));
  std::unique_ptr<UIDescription> description(reader.takeDescription(false));
  ASSERT_NE(description, nullptr);
  // The very same pointer comes back: the description refers to the file system it was given.
  EXPECT_EQ(description->getSource(), source);
  EXPECT_EQ(description->getResources()->countChildren(), 1);
}
