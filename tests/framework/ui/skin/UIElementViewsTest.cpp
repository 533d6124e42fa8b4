// The views skin elements make, over a fixture skin in a temporary folder whose bitmaps the test
// writes: every element with the skin's bitmaps and again with none of them (the scheme's
// standard controls and the fallbacks), the scheme's default sizes, and the rules inside single
// elements (switch kinds, display widths, animated switches, links).
#include "framework/ui/skin/UIElementViews.h"

#include <cxxabi.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <typeinfo>
#include <string>
#include <vector>

#include "framework/core/CmStr.h"
#include "framework/runtime/FNPath.h"
#include "framework/ui/graphics/UBitmapFileHandler.h"
#include "framework/ui/graphics/UBitmapKinds.h"
#include "framework/ui/graphics/UGraphicFileHandler.h"
#include "framework/ui/graphics/UScheme.h"
#include "framework/ui/skin/UIDescription.h"
#include "framework/ui/skin/UIEventCollection.h"
#include "framework/ui/skin/UIViewNodes.h"
#include "framework/ui/skin/UIWizard.h"
#include "tests/framework/ui/skin/SkinImagesFixture.h"
#include "framework/ui/windows/controls/UTextDisplay.h"
#include "framework/ui/windows/controls/ULinkView.h"
#include "framework/ui/views/tree/UView.h"
#include "framework/ui/views/values/FValueTable.h"
#include "framework/ui/views/values/UValueKinds.h"
#include "framework/ui/widgets/UExtensibleView.h"
#include "framework/ui/widgets/USwitch.h"
#include "framework/ui/widgets/UTextSwitch.h"
#include "platform/ui/Png.h"
#include "platform/ui/Window.h"
#include "tests/common/TestFolders.h"
#include "tests/framework/ui/graphics/LanguageStub.h"

namespace element_views_test {
namespace {

using testing_support::writeFile;

// Metrics the fixture gives the scheme, so default sizes are told apart from each other.
constexpr int32_t kButtonWidth = 71, kButtonHeight = 23, kDataWidth = 83, kDataHeight = 19, kCheckSide = 13,
                  kRadioSide = 12, kScrollSide = 15;

// Each row gets a colour of its own by adding y to the lowest byte. The tallest image has 96 rows,
// and 0x99 + 95 = 0xF8, so the sum does not carry into the next byte.
void writePng(const std::string& path, int32_t w, int32_t h) {
  plat::ui::Surface surface(w, h);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) surface.row(y)[x] = 0x336699u + static_cast<uint32_t>(y);
  ASSERT_TRUE(plat::ui::writePng(surface, path));
}

// Sizes expected further down derive from these resources. The strip image is 24 x 96 with 4
// frames, so one frame is 24 x 24, the size of a slider or knob that takes its frame from it.
constexpr const char* kResources = R"(<resources>
  <bitmap name="plain" path="plain.png"/>
  <bitmap name="tall" path="tall.png"/>
  <filmstrip name="strip" path="strip.png" framecount="4"/>
  <collection name="bars"><bitmap name="b0" path="plain.png"/><bitmap name="b1" path="tall.png"/></collection>
  <bitmapfont name="font" bitmap="plain" chars="ab" columns="2"/>
  <animation name="glow" bitmap="strip" mode="repeat"/>
</resources>)";

// Answers values by name and records every name asked for.
class RecordingController : public FControllerInterface {
 public:
  // The map keeps the reference that each new value starts with, and the destructor gives it back.
  // Names such as "Caption" and "url" are chosen to match titles and links in the tests, so
  // renaming one changes which rule an element falls under.
  RecordingController() {
    values["level"] = new UIntValue(0, 100);
    values["blinker"] = new UIntValue(0, 1);
    values["top"] = new UIntValue(0, 100);
    values["Caption"] = new UStringValue("From the value");
    values["url"] = new UStringValue("https://example.org/from-value");
    // The null pointer ends the list of texts, so the string list has two entries.
    static const char* const kTexts[] = {"one", "two", nullptr};
    values["choice"] = new UStringListValue(kTexts);
  }
  ~RecordingController() override {
    for (auto& entry : values) entry.second->release();
  }
  // The name is recorded before the lookup, so failed requests show up as well. The pointer
  // returned carries no added reference and still belongs to the map. The name must not be null,
  // since a std::string is made from it.
  UValue* findValue(const char* name) override {
    asked.emplace_back(name);
    auto found = values.find(name);
    return found != values.end() ? found->second : nullptr;
  }

  std::map<std::string, UValue*> values;
  // Grows over the whole test in the order of the requests, including those make sends itself.
  std::vector<std::string> asked;
};

// Holds one wizard and one controller per test. loadSkin writes a skin and loads it into the
// wizard, element picks a node from the result, and make turns that node into a view that the test
// must release.
class ElementViews : public ::testing::Test {
 protected:
  void SetUp() override {
    skin_test::startImages();
    // The metrics are set on the scheme that is current once the image support has started; a test
    // that installs another scheme does not have them there.
    UScheme& scheme = *UScheme::getCurrent();
    scheme.setMetric(UScheme::kButtonWidth, kButtonWidth);
    scheme.setMetric(UScheme::kButtonHeight, kButtonHeight);
    scheme.setMetric(UScheme::kDataFieldWidth, kDataWidth);
    scheme.setMetric(UScheme::kDataFieldHeight, kDataHeight);
    scheme.setMetric(UScheme::kCheckboxHeight, kCheckSide);
    scheme.setMetric(UScheme::kRadioButtonHeight, kRadioSide);
    scheme.setMetric(UScheme::kScrollbarWidth, kScrollSide);
    folder = testing_support::makeTempFolder("elements");
    writePng(folder + "/plain.png", 20, 20);
    writePng(folder + "/tall.png", 20, 40);
    // 96 rows divide evenly into the 4 frames of the "strip" resource. Changing either number
    // changes the frame sizes expected in the table.
    writePng(folder + "/strip.png", 24, 96);
  }
  void TearDown() override {
    // The event collection is one instance for the process, so it is emptied here to keep records
    // of one test's views out of the next test.
    UIEventCollection::instance().clear();
    skin_test::stopImages();
  }

  // Loads a skin whose template "t" holds the elements, with or without the fixture's resources.
  void loadSkin(const std::string& elements, bool withBitmaps) {
    // The same file is overwritten at each call, so a test can load many skins through one wizard.
    // The template "part" is there for elements that name a template of their own, such as
    // expandable and extensible.
    writeFile(folder + "/skin.xml", std::string("<skin>") + (withBitmaps ? kResources : "") +
                                        "<templates><template name=\"part\" size=\"0,0,40,10\"><view/></template>"
                                        "<template name=\"t\" size=\"0,0,400,300\">" +
                                        elements + "</template></templates></skin>");
    FNPath path((folder + "/skin.xml").c_str(), FPath::kFile);
    ASSERT_TRUE(wizard.load(path)) << wizard.getErrorMessage().text() << " " << wizard.getErrorPosition().text();
  }
  UIViewNode& element(int32_t index) {
    UIDescriptionNode* templateNode = wizard.currentDescription()->findTemplate("t");
    EXPECT_NE(templateNode, nullptr);
    // The index counts the children of "t" in document order. The cast relies on the child being a
    // view element, which a loop or another kind of node is not.
    return static_cast<UIViewNode&>(*templateNode->getChild(index));
  }
  // The first element's view, bound to the value of its name as the builder binds it.
  UView* make(UIViewNode& node) {
    // The node stores position and extent while the frame takes two corners: size="1,2,30,20"
    // becomes the corners (1, 2) and (31, 22). An element without a size passes an empty extent,
    // which the builder may replace by the scheme's default.
    UIElementBuild build{wizard, node, &controller,
                         URectCoords{node.position.x, node.position.y, node.position.x + node.width,
                                     node.position.y + node.height}};
    // An element without a name gets no value and causes no request here; a name the controller
    // does not know also ends up as null.
    build.value = node.getName().empty() ? nullptr : controller.findValue(node.getName().c_str());
    UView* view = makeElementView(build);
    childrenBuilt = build.childrenBuilt;
    return view;
  }
  // Returns null where the element makes no view, so callers check the result before they use it.
  // The reference is the caller's to release.
  UView* makeFirst(const std::string& xml, bool withBitmaps = true) {
    loadSkin(xml, withBitmaps);
    return make(element(0));
  }

  std::string folder;
  UIWizard wizard;
  RecordingController controller;
  bool childrenBuilt = false;
};

// The view's own class: several of the classes made here answer their base's registered name.
std::string classOf(const UView& view) {
  // typeid on a reference gives the class of the actual object, not UView. The demangled name is
  // allocated with malloc and must go back through free, which accepts null; if demangling fails,
  // the raw name is used.
  int status = 0;
  char* name = abi::__cxa_demangle(typeid(view).name(), nullptr, nullptr, &status);
  std::string out = status == 0 && name != nullptr ? name : typeid(view).name();
  std::free(name);
  return out;
}

// One row serves two runs, with and without the skin's bitmaps. The frame is compared in the first
// run alone, because the fallback control may have another size.
struct Row {
  const char* xml;
  const char* withBitmaps;  // the class made when the skin has its bitmaps; "" for nothing
  const char* without;      // the class made when it has none
  int32_t width, height;    // the frame with bitmaps; -1 where the control sizes itself
};

// clang-format off
const Row kRows[] = {
  {R"(<align size="1,2,30,20"/>)", "UAlignView", "UAlignView", 30, 20},
  {R"(<alternative name="level" size="0,0,30,20"/>)", "UAlternateView", "UAlternateView", 30, 20},
  {R"(<button title="Go"/>)", "UTextButton", "UTextButton", kButtonWidth, kButtonHeight},
  {R"(<helpbutton title="Help" locator="topic"/>)", "UHelpButton", "UHelpButton", kButtonWidth, kButtonHeight},
  {R"(<switch name="level" bitmap="tall"/>)", "USwitch", "UTransparentButton", -1, -1},
  {R"(<switch name="level" bitmap="tall" icon="plain"/>)", "UIconSwitch", "UTransparentButton", -1, -1},
  {R"(<switch name="level" bitmap="tall" blink="blinker"/>)", "UBlinkSwitch", "UTransparentButton", -1, -1},
  {R"(<switch name="level" title="Go" icon="plain"/>)", "UTransparentButton", "UTextSwitch", kButtonWidth, kButtonHeight},
  {R"(<switch name="level" style="scheme" bitmap="tall"/>)", "USwitch", "UTransparentButton", -1, -1},
  {R"(<checkbox name="level" bitmap="plain"/>)", "UBitmapCheckBox", "UCheckBox", kCheckSide, kCheckSide},
  {R"(<checkbox name="level" style="cross"/>)", "UCrossCheckBox", "UCrossCheckBox", kCheckSide, kCheckSide},
  {R"(<radiobutton name="level" title="A"/>)", "URadioButton", "URadioButton", -1, -1},
  {R"(<bitmapradiobutton name="level" title="A"/>)", "URadioButton", "URadioButton", -1, -1},
  {R"(<radiogroup name="choice" bitmaps="bars" align="horiz"/>)", "URadioGroupControl", "URadioGroupControl", -1, -1},
  {R"(<radiogroup name="level" size="0,0,50,50"/>)", "URadioGroup", "URadioGroup", 50, 50},
  {R"(<scrollbar name="level" bitmaps="bars"/>)", "UBitmapScrollBar", "UScrollBar", -1, -1},
  {R"(<slider name="level" bitmap="strip"/>)", "URibbonSlider", "USlider", 24, 24},
  {R"(<slider name="level" bitmap="strip" handle="plain" size="0,0,60,20"/>)", "UBitmapSlider", "UBitmapSlider", 60, 20},
  {R"(<slider name="level" size="0,0,60,20"/>)", "USlider", "USlider", 60, 20},
  {R"(<knob name="level" bitmap="strip"/>)", "UAnimatedKnob", "UKnob", 24, 24},
  {R"(<knob name="level" background="plain" handle="plain" size="0,0,20,20"/>)", "UBitmapKnob", "UKnob", 20, 20},
  {R"(<text name="level"/>)", "UTextDisplay", "UTextDisplay", kDataWidth, kDataHeight},
  {R"(<edit name="level" size="0,0,50,0"/>)", "UTextEdit", "UTextEdit", 50, kDataHeight},
  {R"(<valuebox name="level"/>)", "UValueBox", "UValueBox", kDataWidth, kDataHeight},
  {R"(<optmenu name="level"/>)", "UOptionMenu", "UOptionMenu", kDataWidth, kDataHeight},
  {R"(<opttoggle name="level"/>)", "UOptionToggle", "UOptionToggle", kDataWidth, kDataHeight},
  {R"(<bitmaptext name="level" bitmapfont="font"/>)", "UBitmapTextDisplay", "UTextDisplay", kDataWidth, kDataHeight},
  {R"(<rationalbox name="level"/>)", "URationalValueBox", "URationalValueBox", kButtonWidth, kButtonHeight},
  {R"(<updownbox name="level"/>)", "UUpDownBox", "UUpDownBox", kButtonHeight, kButtonHeight},
  {R"(<image bitmap="plain"/>)", "UImage", "UImage", 20, 20},
  {R"(<label title="Hello"/>)", "ULabel", "ULabel", kDataWidth, kDataHeight},
  {R"(<textview title="Text" size="0,0,90,40"/>)", "UTextView", "UTextView", 90, 40},
  {R"(<expandable title="More" expandtemplate="part" size="0,0,90,16"/>)", "UExpandView", "UExpandView", -1, -1},
  {R"(<rowcol size="0,0,90,40"/>)", "URowColumn", "URowColumn", 90, 40},
  {R"(<rack size="0,0,90,40"/>)", "URackView", "URackView", 90, 40},
  {R"(<bitmapscale name="level" bitmap="plain" background="plain" size="0,0,20,20"/>)", "UBitmapScale", "", 20, 20},
  {R"(<bitmapdisplay name="level" bitmap="plain" size="0,0,20,20"/>)", "UBitmapDisplay", "", 20, 20},
  {R"(<decor size="0,0,90,40"/>)", "UFrame", "UFrame", 90, 40},
  {R"(<multipane name="level" size="0,0,90,40"/>)", "UMultiPane", "UMultiPane", 90, 40},
  {R"(<multipane name="level" style="hideFrame" size="0,0,90,40"/>)", "UTabView", "UTabView", 90, 40},
  {R"(<listbox name="level" size="0,0,90,40"/>)", "UListBox", "UListBox", 90, 40},
  {R"(<graphics script="paint" size="0,0,90,10"/>)", "", "", 0, 0},
  {R"(<a href="https://example.org" size="0,0,90,10"/>)", "ULinkView", "ULinkView", 90, 10},
  {R"(<customview name="level" size="0,0,90,10"/>)", "", "", 0, 0},
  {R"(<scrolldisplay name="level" bitmapfont="font" size="0,0,90,10"/>)", "UScrollDisplay", "UScrollDisplay", 90, 10},
  {R"(<texteditor name="level" size="0,0,90,40"/>)", "UTextEditorView", "UTextEditorView", 90, 40},
  {R"(<pathselector name="level" size="0,0,190,20"/>)", "UPathSelectorView", "UPathSelectorView", 190, 20},
  {R"(<sizehandle size="0,0,12,12"/>)", "USizeGrip", "USizeGrip", 12, 12},
  {R"(<hoverpad name="level" size="0,0,40,40"/>)", "UHoverPad", "UHoverPad", 40, 40},
};
// clang-format on

TEST_F(ElementViews, EveryElementWithTheSkinsBitmapsAndWithoutThem) {
  for (const Row& row : kRows) {
    // The skin is written and loaded again for both runs, so the second has no resources section
    // and names such as "tall" or "strip" lead nowhere.
    for (const bool withBitmaps : {true, false}) {
      // The element's text is added to a failure message, since the checks below are the same
      // lines for the whole table.
      SCOPED_TRACE(std::string(row.xml) + (withBitmaps ? " with bitmaps" : " without bitmaps"));
      UView* view = makeFirst(row.xml, withBitmaps);
      const char* expected = withBitmaps ? row.withBitmaps : row.without;
      // An empty class name means that no view may be made. There is then nothing to release, so
      // the loop goes on to the next run.
      if (expected[0] == 0) {
        EXPECT_EQ(view, nullptr);
        continue;
      }
      ASSERT_NE(view, nullptr);
      EXPECT_EQ(classOf(*view), expected);
      // A width of -1 skips both comparisons. Otherwise a missing size falls back to a metric: a
      // button becomes 71 x 23, and an edit field of size "0,0,50,0" keeps its width of 50 and
      // takes the data field's height of 19.
      if (withBitmaps && row.width >= 0) {
        EXPECT_EQ(view->getFrame().width(), row.width);
        EXPECT_EQ(view->getFrame().height(), row.height);
      }
      view->release();
    }
  }
}

// A program's own scheme can make the knobs and switches the standard table has no row for: the
// builder asks it for kind 6 for a knob without bitmaps and kind 7 for a "scheme" switch, and
// uses what it makes as it is; a scheme that makes none leaves the knob a UKnob and the switch
// the skin's own.
class KnobAndSwitchScheme : public UScheme {
 public:
  // The kind is noted before anything is decided, so requests that go on to the standard scheme
  // are recorded too. The view made for kind 6 or 7 is a plain UView whose name serves as a mark
  // the test can recognise.
  UView* createControl(int32_t kind, const URectCoords& frame, int32_t style, UValue* value, const char* title) override {
    asked.push_back(kind);
    if (makes && (kind == 6 || kind == 7)) return new UView(frame, kind == 6 ? "scheme knob" : "scheme switch");
    return UScheme::createControl(kind, frame, style, value, title);
  }
  std::vector<int32_t> asked;
  // When false, kinds 6 and 7 go to the standard scheme like the others, so one class covers both
  // outcomes.
  bool makes = true;
};

TEST_F(ElementViews, KnobsAndSchemeSwitchesAskTheSchemeForKindsSixAndSeven) {
  // This reference keeps the scheme alive until the end of the test, which is after the previous
  // scheme has been made current again.
  const CmRef<KnobAndSwitchScheme> scheme(new KnobAndSwitchScheme);
  UScheme* previous = UScheme::getCurrent();
  // The extra reference makes sure that the previous scheme survives while another one is current,
  // whatever setCurrent does with its own. It is given back after the scheme has been restored.
  previous->addRef();
  UScheme::setCurrent(scheme.get());
  const struct {
    const char* xml;
    bool makes;
    const char* made;  // the view's name when the scheme made it, else its class
    int32_t kind;
  } cases[] = {
      {R"(<knob name="level" size="0,0,20,20"/>)", true, "scheme knob", 6},
      {R"(<switch name="level" style="scheme" bitmap="tall"/>)", true, "scheme switch", 7},
      {R"(<knob name="level" size="0,0,20,20"/>)", false, "UKnob", 6},
      {R"(<switch name="level" style="scheme" bitmap="tall"/>)", false, "USwitch", 7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.xml);
    // The scheme is shared by the four cases, so its answer is set and its record cleared before
    // each view is made.
    scheme->makes = c.makes;
    scheme->asked.clear();
    UView* view = makeFirst(c.xml);
    ASSERT_NE(view, nullptr);
    // A view from the scheme is known by its name, since its class is just UView; a fallback is
    // known by its class.
    EXPECT_EQ(c.makes ? std::string(view->getName()) : classOf(*view), c.made);
    // The list must hold exactly one entry, so the scheme is asked once, and a refusal does not
    // lead to a second request of another kind.
    EXPECT_EQ(scheme->asked, std::vector<int32_t>{c.kind});
    view->release();
  }
  // The fixture's scheme has to be current again before the test ends, because the local one is
  // destroyed with its reference.
  UScheme::setCurrent(previous);
  previous->release();
}

// A titled switch is the scheme's push button only at the standard height with a plain "push" or
// "button" style and no value named like its title.
TEST_F(ElementViews, TitledSwitchesBecomeSchemeButtonsOnlyWithThePlainRule) {
  // The cases break one condition at a time. A frame 30 high is not the standard 23, "push
  // rollover" has a second style word, and the fifth has no style. The titles "level" and
  // "Caption" both name a value of the controller, and the kind of value makes no difference to
  // this rule.
  const struct {
    const char* xml;
    const char* made;
  } cases[] = {
      {R"(<switch name="level" title="Go" style="push"/>)", "UTextButton"},
      {R"(<switch name="level" title="Go" style="button"/>)", "UTextButton"},
      {R"(<switch name="level" title="Go" style="push" size="0,0,60,30"/>)", "UTextSwitch"},
      {R"(<switch name="level" title="Go" style="push rollover"/>)", "UTextSwitch"},
      {R"(<switch name="level" title="Go"/>)", "UTextSwitch"},
      {R"(<switch name="level" title="level" style="push"/>)", "UTextSwitch"},
      {R"(<switch name="level" title="Caption" style="push"/>)", "UTextSwitch"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.xml);
    // Loaded without the resources, so the choice depends on the title, style, size and values
    // alone.
    UView* view = makeFirst(c.xml, false);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(classOf(*view), c.made);
    view->release();
  }
  // A string value named like the title becomes the text the switch shows.
  UView* view = makeFirst(R"(<switch name="level" title="Caption" offset="3,4" just="left"/>)", false);
  // The cast also gives null for a null view, so the one assertion below covers both a missing
  // view and one of another class.
  auto* textSwitch = dynamic_cast<UTextSwitch*>(view);
  ASSERT_NE(textSwitch, nullptr);
  // The switch must hold the controller's own value object, not a copy, so that a later change of
  // the value can reach it.
  EXPECT_EQ(textSwitch->getTitleValue(), controller.values["Caption"]);
  // just="left" arrives as 1, the same number the text display reports for it in the display test.
  EXPECT_EQ(textSwitch->getTextAlignment(), 1);
  view->release();
}

// The value a text switch shows is found by the title's key, so the binding is the same in every
// language.
TEST_F(ElementViews, TextSwitchesFindTheirTitleValueByTheUntranslatedTitle) {
  // Must exist before makeFirst loads the skin, because the node's title is already the translated
  // text once loading is done.
  graphics_test::LanguageStub german(0, 0);
  german.texts["Caption"] = "Beschriftung";
  UView* view = makeFirst(R"(<switch name="level" title="Caption"/>)", false);
  auto* textSwitch = dynamic_cast<UTextSwitch*>(view);
  ASSERT_NE(textSwitch, nullptr);
  // Confirms that the title really was translated; without this the checks below would also hold
  // if the stub had no effect.
  EXPECT_STREQ(element(0).title.c_str(), "Beschriftung");
  EXPECT_EQ(textSwitch->getTitleValue(), controller.values["Caption"]);
  // The record of requests shows that the translated title was not tried as a name, not even
  // before the right one.
  EXPECT_EQ(std::count(controller.asked.begin(), controller.asked.end(), "Beschriftung"), 0);
  view->release();
}

TEST_F(ElementViews, SwitchWithEventsAnimatesItsBitmapOrIcon) {
  // "glow" is the name of an animation resource, which is what the event attribute refers to, so
  // this case needs the fixture's bitmaps.
  UView* view = makeFirst(R"(<switch name="level" bitmap="tall" onMouseover="glow"/>)");
  auto* sw = dynamic_cast<USwitch*>(view);
  ASSERT_NE(sw, nullptr);
  ASSERT_NE(sw->getBitmap(), nullptr);
  EXPECT_STREQ(sw->getBitmap()->getClassName(), "UAnimatedBitmap");
  // Handlers are recorded by view and event together, so the mouse-out lookup for the same view
  // finds nothing.
  UIEventHandler* handler = UIEventCollection::instance().getHandler(view, UIEventCollection::kMouseOver);
  ASSERT_NE(handler, nullptr);
  EXPECT_STREQ(handler->getClassName(), "UAnimationExecutor");
  EXPECT_EQ(UIEventCollection::instance().getHandler(view, UIEventCollection::kMouseOut), nullptr);
  // The view takes its events along when it goes, though the collection is off: the handler,
  // held here, has no record any more.
  ASSERT_FALSE(UIEventCollection::instance().isEnabled());
  // The extra reference keeps the handler alive past the view. Without it, reading its owner after
  // the release could touch a destroyed object.
  const CmRef<UIEventHandler> held = CmRef<UIEventHandler>::share(handler);
  ASSERT_NE(handler->getOwner(), nullptr);
  view->release();
  // The owner was set before the release and is null after it, so the handler is left with no
  // pointer to the destroyed view.
  EXPECT_EQ(held->getOwner(), nullptr);

  // With an icon the icon is the one animated; the strip stays as it is.
  view = makeFirst(R"(<switch name="level" bitmap="tall" icon="plain" onMouseover="glow"/>)");
  // This switch has both a bitmap and an icon. Just one of them is wrapped in the animated bitmap,
  // and the icon takes precedence.
  auto* iconSwitch = dynamic_cast<UIconSwitch*>(view);
  ASSERT_NE(iconSwitch, nullptr);
  EXPECT_STREQ(iconSwitch->getIcon()->getClassName(), "UAnimatedBitmap");
  EXPECT_STRNE(iconSwitch->getBitmap()->getClassName(), "UAnimatedBitmap");
  view->release();

  // Without events nothing is wrapped.
  view = makeFirst(R"(<switch name="level" bitmap="tall"/>)");
  EXPECT_STRNE(static_cast<USwitch*>(view)->getBitmap()->getClassName(), "UAnimatedBitmap");
  // An element without event attributes must leave no record at all, which is checked separately
  // from its bitmap being unwrapped.
  EXPECT_FALSE(UIEventCollection::instance().hasEvents(view));
  view->release();
}

TEST_F(ElementViews, DisplayWidthStaysMinusOneOnlyForText) {
  // Without the attribute a text display keeps -1, while edit and valuebox turn it into 0. An
  // explicit width of 30 reaches text and edit unchanged.
  const struct {
    const char* xml;
    int32_t width;
  } cases[] = {
      {R"(<text name="level"/>)", -1},
      {R"(<edit name="level"/>)", 0},
      {R"(<valuebox name="level"/>)", 0},
      {R"(<text name="level" displaywidth="30"/>)", 30},
      {R"(<edit name="level" displaywidth="30"/>)", 30},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.xml);
    // The cast succeeds for edit and valuebox as well because their classes derive from
    // UTextDisplay, so one check reads the field width of the three kinds.
    auto* display = dynamic_cast<UTextDisplay*>(makeFirst(c.xml));
    ASSERT_NE(display, nullptr);
    EXPECT_EQ(display->getFieldWidth(), c.width);
    display->release();
  }
  auto* display = dynamic_cast<UTextDisplay*>(makeFirst(R"(<text name="level" units="dB" just="left"/>)"));
  ASSERT_NE(display, nullptr);
  EXPECT_STREQ(display->getUnit(), "dB");
  // The number 1 is the alignment that just="left" stands for.
  EXPECT_EQ(display->getAlignment(), 1);
  display->release();
}

TEST_F(ElementViews, LinksShowTheirTargetForUrlAndTakeTheNamedValuesText) {
  // The title "%url" is replaced by the link's target. The content view's name shows the result,
  // since it is made from the title.
  auto* link = dynamic_cast<ULinkView*>(makeFirst(R"(<a href="https://example.org" title="%url"/>)"));
  ASSERT_NE(link, nullptr);
  EXPECT_STREQ(link->getLink().text(), "https://example.org");
  ASSERT_NE(link->getContentView(), nullptr);
  EXPECT_STREQ(link->getContentView()->getName(), "https://example.org");
  link->release();

  // "url" is a string value of the controller. Its text replaces the href as the target, while the
  // title "Site" is used as written.
  link = dynamic_cast<ULinkView*>(makeFirst(R"(<a name="url" href="https://example.org" title="Site"/>)"));
  ASSERT_NE(link, nullptr);
  EXPECT_STREQ(link->getLink().text(), "https://example.org/from-value");
  EXPECT_STREQ(link->getContentView()->getName(), "Site");
  link->release();

  // A name the controller does not know keeps the address.
  link = dynamic_cast<ULinkView*>(makeFirst(R"(<a name="nothing" href="https://example.org"/>)"));
  ASSERT_NE(link, nullptr);
  EXPECT_STREQ(link->getLink().text(), "https://example.org");
  // The element has no title, so there is no text to show and no content view is made.
  EXPECT_EQ(link->getContentView(), nullptr);
  link->release();
}

// Built through the wizard, as a window builds a page: the elements that build their own
// children do it once, and a radio group of a string list builds none.
TEST_F(ElementViews, RadioGroupsBuildTheirChildrenOnceAndExtensibleViewsTheirBaseTemplate) {
  // The first group holds two plain boxes around a loop, the second is bound to a string list, and
  // the two extensible elements differ only in whether their base template exists. The positions
  // "7,9" are there to be overridden by the group's own layout.
  loadSkin(R"(<radiogroup name="level" align="vert" spacing="3" size="5,5,60,60">
        <checkbox name="level" style="cross" size="7,9,20,10"/>
        <for variable="$i" range="1,2"><checkbox name="level" style="cross" size="0,0,20,10"/></for>
        <checkbox name="level" style="cross" size="7,9,20,12"/>
      </radiogroup>
      <radiogroup name="choice" size="5,70,60,20"><checkbox name="level" style="cross" size="0,0,20,10"/></radiogroup>
      <extensible name="level" base="part" extension="part" style="top" size="0,100,80,30"/>
      <extensible name="level" base="nothing" extension="part" style="top" size="0,100,80,30"/>)",
           true);
  // createView builds the children too, unlike make, which calls the element's maker alone. That
  // is needed here to see whether a child is built twice. The reference releases the page with its
  // views at the end.
  CmRef<UView> page(wizard.createView("t", &controller, nullptr));
  ASSERT_TRUE(page);
  const std::vector<UView*> views = page->getSubviews();
  // The template has four elements. The fourth names the base "nothing", for which there is no
  // template, and yields no view. An assertion is used because the lines below index the list.
  ASSERT_EQ(views.size(), 3u) << "the extensible view without its base template is left out";

  EXPECT_EQ(classOf(*views[0]), "URadioGroup");
  const std::vector<UView*> members = views[0]->getSubviews();
  ASSERT_EQ(members.size(), 2u) << "only view elements, each once; the loop is not entered";
  // The group places its members itself: the first goes to (0, 0) although its size says "7,9".
  EXPECT_EQ(members[0]->getFrame().left, 0);
  EXPECT_EQ(members[0]->getFrame().top, 0);
  // The second member starts below the first one's height of 10 plus the spacing of 3, so at 13.
  // Its height of 12 tells it apart from the first box.
  EXPECT_EQ(members[1]->getFrame().top, 10 + 3);
  EXPECT_EQ(members[1]->getFrame().height(), 12);

  EXPECT_EQ(classOf(*views[1]), "URadioGroupControl");
  // The control makes its entries from the texts of the list, so the checkbox written inside the
  // element must not appear among them.
  for (UView* entry : views[1]->getSubviews()) EXPECT_NE(classOf(*entry), "UCrossCheckBox");

  // Asserted rather than expected, because the cast in the next line is valid for this class
  // alone.
  ASSERT_EQ(classOf(*views[2]), "UExtensibleView");
  EXPECT_NE(static_cast<UExtensibleView*>(views[2])->getBaseView(), nullptr);
}

}  // namespace
}  // namespace element_views_test
