// Schemes: the name tables, the system and grey defaults, fonts with the East-Asian reduction,
// skins applied and written back, reset, the scheme kinds and the process-wide references.
#include "framework/ui/graphics/UScheme.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/framework/ui/graphics/GraphicsFixture.h"
#include "tests/framework/ui/graphics/RecordingDrawDevice.h"

namespace graphics_test {
namespace {

// Checks scheme objects, which hold colours with matching pens and brushes, metrics and fonts
// under fixed indexes, against tables of expected values. Each test builds a scheme, loads colours
// or fonts as separate steps, changes it through setters or FakeSkinElement descriptions, and
// reads the result back. Colour checks mostly go through expectSchemeColor, so a colour cannot
// change without its pen and brush. Loading is explicit because a new scheme has neither default
// colours nor fonts. The final test works on process-wide references: it expects no current scheme
// at the start and releases the references again before it ends.
class USchemeTest : public GraphicsTest {};

// UColor::format fills a local CmStr, and the returned std::string is a copy that outlives it. The
// expected texts are names such as "black" for some colours and #RRGGBB for others, so two
// spellings of a similar shade do not compare equal.
std::string colorText(const UColor& color) {
  CmStr text;
  UColor::format(color, text);
  return text.text();
}

// Pen i, brush i and colour i of the scheme agree and have this colour.
void expectSchemeColor(UScheme& scheme, int32_t index, const std::string& expected) {
  // The entry's name is streamed into each check because the loops call this for many indexes, and
  // the two colour texts alone would not say which entry failed.
  EXPECT_EQ(colorText(scheme.getColor(index)), expected) << UScheme::colorName(index);
  EXPECT_EQ(colorText(scheme.getPen(index).getColor()), expected) << UScheme::colorName(index);
  EXPECT_EQ(colorText(scheme.getBrush(index).getColor()), expected) << UScheme::colorName(index);
}

TEST_F(USchemeTest, NamesAreLookedUpCaseSensitively) {
  EXPECT_EQ(UScheme::findColorIndex("frame"), 6);
  // Only the exact lower-case spelling matches; a capital letter gives -1, the same answer as a
  // null name.
  EXPECT_EQ(UScheme::findColorIndex("Frame"), -1);
  EXPECT_EQ(UScheme::findColorIndex("datafieldledback"), 38);
  EXPECT_EQ(UScheme::findColorIndex(nullptr), -1);
  EXPECT_EQ(UScheme::findFontIndex("smallsongpos"), 13);
  EXPECT_EQ(UScheme::findFontIndex("Data"), -1);
  EXPECT_EQ(UScheme::findMetricIndex("scrollbarwidth"), 6);
  EXPECT_EQ(UScheme::findMetricIndex("columnheaderheight"), 15);
  EXPECT_STREQ(UScheme::colorName(24), "focus");
  EXPECT_STREQ(UScheme::fontName(7), "monospaced");
  EXPECT_STREQ(UScheme::metricName(0), "margin");
  // The last colour is 38 and the first metric is 0, so these two indexes lie just outside their
  // tables; the answer is null instead of a neighbouring name.
  EXPECT_EQ(UScheme::colorName(39), nullptr);
  EXPECT_EQ(UScheme::metricName(-1), nullptr);
}

TEST_F(USchemeTest, ConstructionGivesDefaultMetricsAndAWhiteTransparentColour) {
  UScheme scheme;
  // The values stand in metric index order: entry 0 is the margin, 8, and entry 6 the scrollbar
  // width, 18. The latter holds only until the default fonts are loaded.
  const int32_t metrics[UScheme::kMetricCount] = {8, 22, 80, 20, 80, 2, 18, 16, 20, 20, 2, 2, 20, 50, 2, 16};
  for (int32_t i = 0; i < UScheme::kMetricCount; ++i) EXPECT_EQ(scheme.getMetric(i), metrics[i]) << i;
  EXPECT_EQ(colorText(scheme.getTransparentColor()), "white");
  EXPECT_FALSE(scheme.isSkinned());
  EXPECT_EQ(scheme.countSkinColors(), 0);
  EXPECT_FALSE(scheme.getFont(UScheme::kDataFont).hasFace()) << "fonts load at application start";
}

TEST_F(USchemeTest, SystemDefaultsComeFromTheClassicColours) {
  UScheme scheme;
  ASSERT_TRUE(scheme.loadDefaultColors());
  // A sample of entries, not the whole table. The texts must match exactly what the formatter
  // yields, so "#808080" here cannot be swapped for the "gray50" used in the grey table.
  const std::pair<int32_t, const char*> expected[] = {
      {UScheme::kButtonFace, "#D4D0C8"},     {UScheme::kButtonBottom2, "#404040"}, {UScheme::kFrame, "black"},
      {UScheme::kFrameBottom, "#808080"},    {UScheme::kDataFieldBack, "white"},    {UScheme::kFocus, "#0A246A"},
      {UScheme::kTooltipBack, "#FFFFE1"},    {UScheme::kMenuBack, "#D4D0C8"},       {UScheme::kHyperlink, "blue"},
      {UScheme::kPreferenceHeader, "gray70"}, {UScheme::kDataFieldLedBack, "black"}, {UScheme::kSortMarker, "#D4D0C8"},
      {UScheme::kDataFieldForeInactive, "#808080"},
  };
  for (const auto& [index, color] : expected) expectSchemeColor(scheme, index, color);
}

TEST_F(USchemeTest, TheGreySchemeTakesTheGreyColumn) {
  // One text per colour in index order, for example entry 6, frame, is black and entry 24, focus,
  // is lightblue. A colour added to the scheme needs its text at the same position: a missing
  // trailing entry would be a null pointer, from which no std::string may be built.
  const char* const gray[UScheme::kColorCount] = {
      "gray50", "gray20", "gray20", "gray80", "white",  "gray80", "black",     "gray20",     "gray70", "black",
      "gray20", "gray70", "gray10", "black",  "gray50", "gray20", "gray80",    "gray50",     "gray50", "gray50",
      "black",  "gray70", "gray20", "gray20", "lightblue", "red", "black",     "black",      "gray10", "black",
      "blue",   "lightblue", "lightyellow", "black", "gray20", "blue", "gray70", "gray50", "black"};
  UGrayScheme scheme;
  ASSERT_TRUE(scheme.loadDefaultColors());
  for (int32_t i = 0; i < UScheme::kColorCount; ++i) expectSchemeColor(scheme, i, gray[i]);
}

TEST_F(USchemeTest, DefaultFontsAndTheEastAsianReduction) {
  struct Row {
    const char* face;
    int32_t size;
    int16_t style;
  };
  // The rows follow the font index order and hold the unreduced sizes; the loop below takes the
  // reduction off where it applies. Entry 7 is the monospaced font and entry 13 the small song
  // position font.
  const Row rows[UScheme::kFontCount] = {
      {"MS Sans Serif", 12, 0}, {"MS Sans Serif", 12, 0}, {"Arial", 11, 0},       {"Arial", 9, 0},
      {"Arial", 12, 1},         {"Arial", 11, 0},         {"Arial", 16, 1},       {"Courier New", 12, 1},
      {"Courier New", 10, 1},   {"MS Sans Serif", 12, 0}, {"MS Sans Serif", 12, 0}, {"MS Sans Serif", 11, 0},
      {"Arial", 11, 1},         {"Arial", 11, 0},
  };
  for (int32_t language : {ITranslator::kEnglish, ITranslator::kJapanese, ITranslator::kChinese, ITranslator::kKorean,
                           ITranslator::kRussian}) {
    SCOPED_TRACE(language);
    // The stub is in place before the scheme loads its fonts, since the sizes depend on the
    // current language. It lives for one pass of the loop, so the next pass starts with its own
    // language.
    LanguageStub languages(language, ITranslator::kEnglish);
    // Russian is in the list to show that the reduction is tied to the three East-Asian languages
    // and not to everything other than English.
    const bool asian = language != ITranslator::kEnglish && language != ITranslator::kRussian;
    UScheme scheme;
    ASSERT_TRUE(scheme.loadDefaultFonts());
    for (int32_t i = 0; i < UScheme::kFontCount; ++i) {
      const UFont& font = scheme.getFont(i);
      // Two fonts lose one unit of size: the data font is 12 in English and Russian but 11 in
      // Japanese, Chinese and Korean. All other entries must keep the size from the table.
      const bool smaller = asian && (i == UScheme::kSmallLabelFont || i == UScheme::kDataFont);
      EXPECT_STREQ(font.getFaceName(), rows[i].face) << i;
      EXPECT_EQ(font.getSize(), rows[i].size - (smaller ? 1 : 0)) << i;
      EXPECT_EQ(font.getStyle(), rows[i].style) << i;
      EXPECT_EQ(font.getFamilyCode(), 0) << i;
      EXPECT_EQ(colorText(font.getColor()), "black");
    }
    // Construction set this metric to 18, so 16 shows that loading the fonts also updates the
    // scrollbar width.
    EXPECT_EQ(scheme.getMetric(UScheme::kScrollbarWidth), 16) << "the system's scroll-arrow width";
  }
}

TEST_F(USchemeTest, SkinColourAttributesSetSchemeColoursOnly) {
  UScheme scheme;
  scheme.loadDefaultColors();
  FakeSkinElement element;
  // An attribute counts when it has the "scheme." prefix followed by a known colour name. The
  // unknown name and the bare "select" each break one half of that rule. The rejected entries are
  // green, so a wrong match on select would not come out red.
  element.attributes = {{"scheme.select", UColor::named(UColor::kRed)},
                        {"scheme.nonsense", UColor::named(UColor::kGreen)},
                        {"select", UColor::named(UColor::kGreen)},
                        {"scheme.", UColor::named(UColor::kGreen)}};
  // A second scheme with the same defaults serves as the baseline: every colour other than select
  // must still equal its counterpart there, which catches an attribute that lands on the wrong
  // index.
  UScheme untouched;
  untouched.loadDefaultColors();
  EXPECT_TRUE(scheme.applySkinColors(element));
  EXPECT_TRUE(scheme.isSkinned());
  expectSchemeColor(scheme, UScheme::kSelect, "red");
  for (int32_t i = 0; i < UScheme::kColorCount; ++i) {
    if (i == UScheme::kSelect) continue;
    EXPECT_TRUE(scheme.getColor(i).isEqual(untouched.getColor(i))) << i;
  }
}

TEST_F(USchemeTest, DescriptionsSetColoursMetricsFontsAndSkinColours) {
  UScheme scheme;
  scheme.loadDefaultColors();
  scheme.loadDefaultFonts();
  const UFont bigArial(1, 30, UFont::kItalic, 0, 1.0f);
  UFont namedFace;
  // The face name is handed over from a string the test changes later. If the scheme's font still
  // read these characters, the label font check at the end would see the new text.
  std::string faceText = "Liberation Serif";
  namedFace.setFace(0, faceText.c_str());
  FakeSkinElement description;
  // The children mix usable entries with ones that cannot be used. The data and label fonts come
  // after the unknown metric, so their checks also show that an unknown name does not stop the
  // rest from being applied. A colour name outside the scheme's table is not dropped but kept as a
  // skin colour.
  description.children = {
      FakeSkinElement::colorElement("listback", UColor(0x112233u)),
      FakeSkinElement::colorElement("accent", UColor(0x445566u)),
      FakeSkinElement::colorElement("accent", UColor(0x778899u)),  // replaces the first
      FakeSkinElement::metricElement("margin", 5),
      FakeSkinElement::metricElement("nonsense", 99),
      FakeSkinElement::fontElement("data", bigArial),
      FakeSkinElement::fontElement("label", namedFace),
      FakeSkinElement::fontElement("nofont", bigArial),
      FakeSkinElement(ISkinElement::kFont, "list"),  // yields no font
      FakeSkinElement(ISkinElement::kColor, nullptr),  // no name, no value
      FakeSkinElement(ISkinElement::kCursor, "arrow"),
  };
  scheme.applyDescription(description);
  EXPECT_TRUE(scheme.isSkinned());
  expectSchemeColor(scheme, UScheme::kListBack, "#112233");
  UColor accent;
  ASSERT_TRUE(scheme.findSkinColor("accent", accent));
  EXPECT_EQ(accent.toRgb(), 0x778899u);
  // The count covers accent alone: its second value replaced the first instead of adding an entry,
  // and listback went into the scheme's own colours.
  EXPECT_EQ(scheme.countSkinColors(), 1);
  // The fixed name table is shared by all schemes and does not grow; a skin colour is reached by
  // name only, never by index.
  EXPECT_EQ(UScheme::findColorIndex("accent"), -1);
  EXPECT_EQ(scheme.getMetric(UScheme::kMargin), 5);
  EXPECT_EQ(scheme.getFont(UScheme::kDataFont).getSize(), 30);
  EXPECT_STREQ(scheme.getFont(UScheme::kDataFont).getFaceName(), "Arial");
  // The element named "list" supplied no font, so the list font keeps the size it got from the
  // defaults.
  EXPECT_EQ(scheme.getFont(UScheme::kListFont).getSize(), 12);
  faceText = "overwritten after the skin went";
  EXPECT_STREQ(scheme.getFont(UScheme::kLabelFont).getFaceName(), "Liberation Serif")
      << "a skin font keeps a face of its own";

  // The three getters look for the name first and differ in what they fall back to: the scheme
  // colour at an index, a named colour, or a plain RGB value. With accent present the index is
  // ignored; with "missing" the frame colour, black, comes back.
  EXPECT_EQ(scheme.getSkinColor("accent", UScheme::kFrame).toRgb(), 0x778899u);
  EXPECT_EQ(colorText(scheme.getSkinColor("missing", UScheme::kFrame)), "black");
  EXPECT_EQ(colorText(scheme.getSkinColorOrNamed("missing", UColor::kGold)), "gold");
  EXPECT_EQ(scheme.getSkinColorOrRgb("missing", 0xABCDEF).toRgb(), 0xABCDEFu);
  UColor none;
  // The name differs from the stored one in case and by a trailing space, so the lookup misses
  // although accent exists.
  EXPECT_FALSE(scheme.findSkinColor("Accent ", none));
}

TEST_F(USchemeTest, ResetRestoresSystemColoursAndFontsButKeepsSkinnedMetrics) {
  UScheme scheme;
  scheme.loadDefaultColors();
  scheme.loadDefaultFonts();
  FakeSkinElement description;
  // One change of each kind that reset treats differently: a scheme colour, a skin colour, two
  // metrics and a font.
  description.children = {FakeSkinElement::colorElement("frame", UColor(0x00FF00u)),
                          FakeSkinElement::colorElement("accent", UColor(0x010101u)),
                          FakeSkinElement::metricElement("margin", 3),
                          FakeSkinElement::metricElement("scrollbarwidth", 40),
                          FakeSkinElement::fontElement("data", UFont(3, 20, 0, 0, 1.0f))};
  scheme.applyDescription(description);
  scheme.reset();
  EXPECT_FALSE(scheme.isSkinned());
  EXPECT_EQ(scheme.countSkinColors(), 0);
  expectSchemeColor(scheme, UScheme::kFrame, "black");
  EXPECT_STREQ(scheme.getFont(UScheme::kDataFont).getFaceName(), "Arial");
  EXPECT_EQ(scheme.getFont(UScheme::kDataFont).getSize(), 12);
  // Reset has no general step back for metrics, so the margin stays at the skin's 3. The scrollbar
  // width is the exception and goes from 40 to 16, the value that loading the default fonts sets
  // as well.
  EXPECT_EQ(scheme.getMetric(UScheme::kMargin), 3);
  EXPECT_EQ(scheme.getMetric(UScheme::kScrollbarWidth), 16);
}

TEST_F(USchemeTest, ExportWritesEveryEntryUnderItsName) {
  UScheme scheme;
  scheme.loadDefaultColors();
  scheme.loadDefaultFonts();
  FakeSkinElement description;
  // The second argument decides whether existing elements of that type are removed. It is false
  // for the metrics, which is why removedTypes ends up with the colour and font types alone.
  scheme.exportColors(description, true);
  scheme.exportMetrics(description, false);
  scheme.exportFonts(description, true);
  // 39 colours, 16 metrics and 14 fonts make 69 entries. The assertion has to stop the test on a
  // mismatch, because the lines below index into the list.
  ASSERT_EQ(description.added.size(), size_t{UScheme::kColorCount + UScheme::kMetricCount + UScheme::kFontCount});
  EXPECT_EQ(description.added.front(), "color buttonface #D4D0C8");
  EXPECT_EQ(description.added[38], "color datafieldledback black");
  // Metrics follow the 39 colours, so metric i is found at 39 + i: the margin at 39 and the
  // scrollbar width, metric 6, at 45.
  EXPECT_EQ(description.added[39], "size margin 8");
  EXPECT_EQ(description.added[45], "size scrollbarwidth 16");
  EXPECT_EQ(description.added.back(), "font smallsongpos Arial 11");
  EXPECT_EQ(description.removedTypes, (std::vector<int32_t>{ISkinElement::kColor, ISkinElement::kFont}));
}

TEST_F(USchemeTest, CopiesTakeEverythingIncludingSkinColours) {
  UScheme scheme;
  scheme.loadDefaultColors();
  scheme.setSkinColor("accent", UColor(0x123456u));
  scheme.setMetric(UScheme::kTabWidth, 77);
  scheme.setTransparentColor(UColor::named(UColor::kMagenta));
  FakeSkinElement none;
  // An element without attributes changes no colour, yet the scheme has to be skinned by the time
  // it is cloned, because the copy is checked for that flag.
  scheme.applySkinColors(none);
  CmRef<CmObject> clone(scheme.clone());
  // The CmRef owns the clone; this pointer is borrowed and valid only while the CmRef lives.
  auto* copy = static_cast<UScheme*>(clone.get());
  // The original changes after the clone was made, so a skin colour table shared between the two
  // would show 0 in the copy instead of 0x123456.
  scheme.setSkinColor("accent", UColor(0u));
  UColor accent;
  ASSERT_TRUE(copy->findSkinColor("accent", accent));
  EXPECT_EQ(accent.toRgb(), 0x123456u) << "the copy has its own entries";
  EXPECT_EQ(copy->getMetric(UScheme::kTabWidth), 77);
  EXPECT_EQ(colorText(copy->getTransparentColor()), "magenta");
  EXPECT_TRUE(copy->isSkinned());
  expectSchemeColor(*copy, UScheme::kButtonFace, "#D4D0C8");
}

TEST_F(USchemeTest, SystemSchemeSwapsFrameBottomOnlyWhileDrawingFrames) {
  USystemScheme scheme;
  scheme.loadDefaultColors();
  scheme.loadDefaultFonts();
  // The window background gets a colour found nowhere else in the test. Were it left behind in the
  // frame bottom entry after drawing, the check would read #0000AA instead of #808080.
  scheme.setColor(UScheme::kWindowBack, UColor(0x0000AAu));
  expectSchemeColor(scheme, UScheme::kFrameBottom, "#808080");
  RecordingDrawDevice device;
  scheme.drawFrame(device, URectCoords{0, 0, 10, 10}, false);
  // The flag and the colour are checked after drawFrame has returned: both the drawing state and
  // the swapped entry must be back to normal by then.
  EXPECT_FALSE(scheme.isDrawingFrame());
  expectSchemeColor(scheme, UScheme::kFrameBottom, "#808080");
  // The plain scheme has Arial here, so this scheme replaces the data font when it loads its
  // defaults.
  EXPECT_STREQ(scheme.getFont(UScheme::kDataFont).getFaceName(), "MS Sans Serif");
  EXPECT_EQ(scheme.getFont(UScheme::kSmallDataFont).getSize(), 12) << "the message font";
  EXPECT_EQ(scheme.getFont(UScheme::kLargeDataFont).getSize(), 16);
  CmRef<CmObject> copy(scheme.clone());
  // Cloning through the base interface must give the derived class, or the copy would lose its own
  // fonts and frame drawing.
  EXPECT_STREQ(copy->getClassName(), "USystemScheme");
}

TEST_F(USchemeTest, DelegatingAndDialogSchemesForward) {
  // The test holds the first reference itself and gives it up with the release at the end; the
  // dialog scheme below adds and drops its own.
  auto* gray = new UGrayScheme;
  gray->loadDefaultColors();
  gray->setColor(UScheme::kDialogBack, UColor::named(UColor::kGray50));
  gray->setMetric(UScheme::kMargin, 4);
  gray->setSkinColor("accent", UColor(0x101010u));
  {
    UDialogScheme dialog(gray);
    EXPECT_EQ(gray->getRefCount(), 2);
    expectSchemeColor(dialog, UScheme::kWindowBack, "gray50");
    // The delegate is changed after the dialog scheme was built. The new colour shows at once, so
    // colours are read through on each access and not copied at construction.
    gray->setColor(UScheme::kDialogBack, UColor::named(UColor::kGold));
    expectSchemeColor(dialog, UScheme::kWindowBack, "gold");  // the delegate's dialogback
    expectSchemeColor(dialog, UScheme::kFrame, "black");
    EXPECT_EQ(dialog.getMetric(UScheme::kMargin), 4);
    // Setters go through as well: the 6 lands in the delegate, so it affects every other user of
    // that scheme.
    dialog.setMetric(UScheme::kMargin, 6);
    EXPECT_EQ(gray->getMetric(UScheme::kMargin), 6);
    UColor accent;
    EXPECT_TRUE(dialog.findSkinColor("accent", accent));
    // A forwarding scheme refuses to load defaults and answers false, even with a delegate that
    // could load its own.
    EXPECT_FALSE(dialog.loadDefaultColors());
    EXPECT_FALSE(dialog.loadDefaultFonts());
    expectSchemeColor(dialog, UScheme::kFrame, "black");
  }
  EXPECT_EQ(gray->getRefCount(), 1);

  // With no delegate the calls reach the object's own entries: the button height of 22 is the
  // construction default, and the colour is white because its colours were never loaded.
  UDelegatingScheme lonely(nullptr);
  EXPECT_EQ(lonely.getMetric(UScheme::kButtonHeight), 22) << "without a delegate it answers for itself";
  EXPECT_FALSE(lonely.loadDefaultColors());
  EXPECT_EQ(colorText(lonely.getColor(UScheme::kButtonFace)), "white") << "its own unloaded brush";
  gray->release();
}

TEST_F(USchemeTest, IndexesOutsideTheirTablesAnswerEntryZero) {
  UScheme scheme;
  // Entry zero gets recognisable values, so that an out-of-range index answered from it can be
  // told from any other result.
  scheme.setMetric(UScheme::kMargin, 3);
  scheme.setColor(UScheme::kButtonFace, UColor(0x0A0B0Cu));
  // In a debug build the call must end the process with a message containing "scheme index". In a
  // release build the inner EXPECT_EQ runs instead and checks the fallback to entry zero. Index 16
  // is one past the last metric, as 14 is one past the last font.
  EXPECT_DEBUG_DEATH(EXPECT_EQ(scheme.getMetric(16), 3), "scheme index");
  EXPECT_DEBUG_DEATH(EXPECT_EQ(scheme.getColor(-1).toRgb(), 0x0A0B0Cu), "scheme index");
  EXPECT_DEBUG_DEATH(EXPECT_EQ(scheme.getFont(14).getSize(), 12), "scheme index");
}

TEST_F(USchemeTest, ProcessSchemesFillEmptyReferencesFromTheDefault) {
  EXPECT_EQ(UScheme::getCurrent(), nullptr);
  auto* own = new UGrayScheme;
  UScheme::setDialog(own);  // the program's own start-up comes first
  // Preparing creates one default scheme and puts it where no reference is set: menu and current
  // get it, while the dialog reference set beforehand is left alone.
  UScheme::prepareProcessSchemes();
  UScheme* made = UScheme::getDefault();
  ASSERT_NE(made, nullptr);
  EXPECT_STREQ(made->getClassName(), "UScheme");
  EXPECT_EQ(UScheme::getDialog(), own);
  EXPECT_EQ(UScheme::getMenu(), made);
  EXPECT_EQ(UScheme::getCurrent(), made);

  // Each scheme loads the defaults of its own class, so the plain one gets the system colours and
  // the grey one its grey column. This comes after preparing, since the default scheme does not
  // exist before.
  UScheme::loadProcessDefaults();
  expectSchemeColor(*made, UScheme::kButtonFace, "#D4D0C8");
  expectSchemeColor(*own, UScheme::kButtonFace, "gray50");
  EXPECT_STREQ(own->getFont(UScheme::kDataFont).getFaceName(), "Arial");

  UScheme::setCurrent(own);
  EXPECT_EQ(UScheme::getCurrent(), own);
  UScheme::setCurrent(nullptr);
  EXPECT_EQ(UScheme::getCurrent(), made) << "without a current scheme, the default";
  UScheme::setMenu(nullptr);
  EXPECT_EQ(UScheme::getMenu(), made);
  // One reference belongs to the test and one to the dialog setting. The one taken by setCurrent
  // has been dropped again by setting null.
  EXPECT_EQ(own->getRefCount(), 2);
  // The references are static and would carry over into later tests, which would then no longer
  // start from an empty state.
  UScheme::releaseProcessSchemes();
  EXPECT_EQ(own->getRefCount(), 1);
  EXPECT_EQ(UScheme::getDefault(), nullptr);
  own->release();
}

}  // namespace
}  // namespace graphics_test
