// Expand views, expansion boxes and extensible views: content built from templates of a fake
// factory and discarded or kept, accordion groups clicked on the input timeline with and
// without Alt, extensions on each side sharing the area or growing the ancestors, the box's
// picture, the stored rectangles and the skin words.
#include "framework/ui/widgets/UExpandView.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "framework/core/FAttributes.h"
#include "framework/runtime/FDependencies.h"
#include "framework/ui/views/tree/ITemplateFactory.h"
#include "framework/ui/views/tree/URackView.h"
#include "framework/ui/views/values/UValueKinds.h"
#include "framework/ui/widgets/UExtensibleView.h"
#include "framework/ui/widgets/USeparatorView.h"
#include "tests/framework/ui/widgets/PanelWindowSupport.h"
#include "tests/framework/ui/windows/DrawnView.h"

namespace expand_test {
namespace {

namespace ui = plat::ui;
namespace hl = plat::ui::headless;

// Gives "left,top,right,bottom", so one string comparison checks a whole frame and a failure
// prints both rectangles. A frame from (0, 20) to (250, 80) reads "0,20,250,80".
std::string rectText(const URectCoords& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
         std::to_string(r.bottom);
}

// Builds a plain view of the size registered under the template's name; counts what it built.
class SizedTemplates final : public ITemplateFactory {
 public:
  // A name without a registered size gives nullptr and leaves the counts and lastController
  // untouched, so both describe only views that were really built. The view takes the template's
  // name, which is how it turns up later in the messages the controller hears.
  UView* createTemplateView(const char* name, FControllerInterface* controller, UTemplateNodeData* data) override {
    (void)data;
    const auto it = sizes.find(name ? name : "");
    if (it == sizes.end()) return nullptr;
    lastController = controller;
    ++built[it->first];
    return new UView(URectCoords{0, 0, it->second.x, it->second.y}, name);
  }
  std::map<std::string, UPointCoords> sizes;
  std::map<std::string, int32_t> built;
  // The controller passed with the latest successful build; not owned here.
  FControllerInterface* lastController = nullptr;
};

// Every message as "id" or "id:name of Parent".
class HearingController final : public FController {
 public:
  UValue* findValue(const char* name) override {
    (void)name;
    return nullptr;
  }
  // The suffix is added only when the message carries a "Parent" that is a UView. Discarded
  // content therefore reads "Reset State:Osc", while an entry such as "View Added" is the bare id.
  // Entries pile up in order until a test clears them.
  int32_t handleMessage(FMessage& message) override {
    std::string entry = message.getId().text();
    if (auto* parent = dynamic_cast<UView*>(message.getObject("Parent"))) {
      entry += ":";
      entry += parent->getName() ? parent->getName() : "";
      parents.push_back(parent);
    }
    heard.push_back(entry);
    return 0;
  }
  std::vector<std::string> heard;
  std::vector<UView*> parents;
};

// A panel of 300 × 200 in a window of 400 × 300; the templates come from the fake factory.
class ExpandTest : public panel_window_test::PanelWindowTest {
 protected:
  void SetUp() override {
    PanelWindowTest::SetUp();
    // Width and height of each template. The later rectangles follow from these: "wide" is too
    // wide for a view of 100, "strip" fits in one.
    templates.sizes = {{"osc", {200, 60}}, {"wide", {150, 30}}, {"strip", {70, 40}}};
    ITemplateFactory::install(&templates);
    openPanelWindow(400, 300, URectCoords{0, 0, 300, 200}, nullptr);
  }
  void TearDown() override {
    // The factory is a member of this fixture and was installed by address, so it has to be
    // uninstalled before the fixture goes away, or the next test would find a pointer to a dead
    // object.
    ITemplateFactory::install(nullptr);
    PanelWindowTest::TearDown();
  }
  SizedTemplates templates;
  CmRef<HearingController> hearing{new HearingController};
};

TEST_F(ExpandTest, CollapsingDiscardsTheContentUnlessStaticExpandKeepsIt) {
  for (const bool keep : {false, true}) {
    SCOPED_TRACE(keep ? "static-expand" : "rebuilt");
    // Both records start afresh in each pass, as the expected messages and build counts below are
    // those of one pass alone.
    hearing->heard.clear();
    templates.built.clear();
    auto* view = new UExpandView(URectCoords{0, 0, 250, 20}, keep ? UExpandView::kStaticExpand : 0, "Osc");
    panel->addSubview(view);
    view->setNoAutoLayout(true);
    EXPECT_FALSE(view->setExpanded(true)) << "no template yet";
    // The first call fixes the name and the controller together. The second has neither effect,
    // which the template name shows here and lastController shows after the build.
    view->setTemplate("osc", hearing.get());
    view->setTemplate("wide", nullptr);
    EXPECT_STREQ(view->getTemplateName(), "osc") << "the first template stays";
    ASSERT_TRUE(view->setExpanded(true));
    // Held, so that a content built again cannot take the discarded one's address.
    const CmRef<UView> held = CmRef<UView>::share(view->getContent());
    UView* first = held.get();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(templates.lastController, hearing.get());
    // The template is built 200 x 60. Below a header of 20 it runs from 20 to 20 + 60 = 80, and
    // its width is stretched from 200 to the view's 250.
    EXPECT_EQ(rectText(first->getFrame()), "0,20,250,80") << "under the header, as wide as the view";
    EXPECT_EQ(view->getFrame().height(), 80) << "sized to fit";
    EXPECT_TRUE(view->isAncestorOf(first));

    ASSERT_TRUE(view->setExpanded(false));
    EXPECT_EQ(view->getFrame().height(), 20);
    // Kept or not, the content leaves the subviews on collapsing. The modes differ in what
    // follows: discarded content is announced with "Reset State" and built a second time, kept
    // content causes no message and comes back as the same object.
    EXPECT_EQ(view->countSubviews(), 0);
    EXPECT_EQ(hearing->heard, keep ? std::vector<std::string>{} : std::vector<std::string>{"Reset State:Osc"});
    ASSERT_TRUE(view->setExpanded(true));
    EXPECT_EQ(view->getContent() == first, keep);
    EXPECT_EQ(templates.built["osc"], keep ? 1 : 2);
    // Taken out of the panel before it is released, so the panel does not list a released view
    // when the next pass adds its own.
    panel->removeSubview(view);
    view->release();
  }
}

TEST_F(ExpandTest, ContentGivenDirectlyComesBackWithoutAController) {
  auto* view = new UExpandView(URectCoords{0, 0, 100, 16}, UExpandView::kExpandAtOnce | UExpandView::kTitle, "Given");
  panel->addSubview(view);
  EXPECT_EQ(view->countSubviews(), 1) << "the title label";
  auto* content = new UView(URectCoords{0, 0, 10, 30}, "content");
  view->setContent(content);
  EXPECT_TRUE(view->isExpanded()) << "expands as soon as it has content";
  // The content was 10 x 30: it starts below the header at 16, ends at 16 + 30 = 46 and takes the
  // full width of 100.
  EXPECT_EQ(rectText(content->getFrame()), "0,16,100,46");
  EXPECT_TRUE(view->setExpanded(false));
  EXPECT_FALSE(view->isAncestorOf(nullptr));
  EXPECT_TRUE(view->isAncestorOf(content)) << "hidden content still counts";
  // No template was set, so there is nothing to build from: reopening works only because the
  // collapsed view held on to the content it was given.
  EXPECT_TRUE(view->setExpanded(true));
  EXPECT_EQ(view->getContent(), content);
  // A content view that grows while shown grows the expand view.
  view->setSubviewFrame(content, URectCoords{0, 16, 100, 66}, true);
  EXPECT_EQ(view->getFrame().height(), 66);
}

// Three title-expand views in a rack, which makes the group.
class ExpandGroupTest : public ExpandTest {
 protected:
  void SetUp() override {
    ExpandTest::SetUp();
    // The rack starts only 10 high, less than a single header.
    rack = new URackView(URectCoords{0, 0, 260, 10});
    panel->addSubview(rack);
    for (const char* name : {"A", "B", "C"}) {
      auto* view = new UExpandView(URectCoords{0, 0, 250, 20}, UExpandView::kTitleExpand, name);
      view->setNoAutoLayout(true);
      view->setTemplate("wide", hearing.get());
      rack->addSubview(view);
      views.push_back(view);
    }
    // Pending work is finished before a test turns view points into screen points, since clicks
    // are aimed at where the views stand by then.
    drain();
  }
  // One digit per view in the order A, B, C, with 1 for expanded: "110" means that A and B are
  // open and C is closed.
  std::string states() const {
    std::string out;
    for (const UExpandView* v : views) out += v->isExpanded() ? '1' : '0';
    return out;
  }
  URackView* rack = nullptr;
  std::vector<UExpandView*> views;
};

TEST_F(ExpandGroupTest, AltClickExpandsTheGroupAndAPlainClickOnlyThisOne) {
  EXPECT_TRUE(views[0]->isInExpandGroup());
  // Alt stays down for the whole click and is let go before the next one, which would otherwise
  // count as an Alt click too. The point (100, 10) lies in the header, which is 20 high.
  hl::keyDown(ui::VK_MENU);
  hl::click(screenOf(*views[1], UPointCoords{100, 10}));
  hl::keyUp(ui::VK_MENU);
  drain();
  EXPECT_EQ(states(), "111");
  // Closing C leaves A and B as they were, so "111" becomes "110". The next click opens C and
  // closes those two, giving "001".
  hl::click(screenOf(*views[2], UPointCoords{100, 10}));
  drain();
  EXPECT_EQ(states(), "110") << "a plain click on an open header closes it";
  hl::click(screenOf(*views[2], UPointCoords{100, 10}));
  drain();
  EXPECT_EQ(states(), "001") << "and on a closed one opens it alone";
  // With C open, its content of 30 reaches from 20 to 50, so a click at 40 lands on the content.
  hl::click(screenOf(*views[2], UPointCoords{100, 40}));
  drain();
  EXPECT_EQ(states(), "001") << "below the header nothing toggles";
  // C is open at this point. A plain click on A would close it and give "100"; with Ctrl it stays
  // open.
  hl::keyDown(ui::VK_CONTROL);
  hl::click(screenOf(*views[0], UPointCoords{100, 10}));
  hl::keyUp(ui::VK_CONTROL);
  drain();
  EXPECT_EQ(states(), "101") << "Ctrl changes the clicked view alone";
}

// An extensible view of 100 x 50 at (10, 10) in the panel, its extension from the template.
class ExtensibleTest : public ExpandTest {
 protected:
  // Replaces base, which then refers to the latest view only. The base starts at 1 x 1, so any
  // larger frame in a test was set by the extensible view. The extension appears at once if value
  // is already on, otherwise with turn(1).
  UExtensibleView* extensible(int32_t style, const char* templateName) {
    base = new UView(URectCoords{0, 0, 1, 1}, "base");
    auto* view = new UExtensibleView(URectCoords{10, 10, 110, 60}, value.get(), style, base, hearing.get(), templateName);
    panel->addSubview(view);
    return view;
  }
  // The value's change reaches its dependents when the deferred changes are delivered.
  void turn(int32_t number) {
    value->setValue(number);
    if (FDependencies::instance) FDependencies::instance->flushDeferredChanges();
  }
  CmRef<UIntValue> value{new UIntValue(0, 1)};
  UView* base = nullptr;
};

TEST_F(ExtensibleTest, AnExtensionSharesTheAreaAndTheBaseKeepsItsRoom) {
  UExtensibleView* view = extensible(UExtensibleView::kRight, "wide");
  EXPECT_EQ(rectText(base->getFrame()), "0,0,100,50");
  EXPECT_TRUE(view->getFlags() & UView::kStoresState) << "no separator to store the state";
  turn(1);
  UView* extension = view->getExtensionView();
  ASSERT_NE(extension, nullptr);
  // At its full width the extension would start at 100 - 150 = -50. The start is held at 10 to
  // leave the base its room, and the height is stretched from 30 to the view's 50.
  EXPECT_EQ(rectText(extension->getFrame()), "10,0,100,50") << "150 wide in 100: the base keeps 10";
  EXPECT_EQ(rectText(base->getFrame()), "0,0,10,50");
  EXPECT_EQ(extension->getAttachment(), 0xE00);
  EXPECT_EQ(base->getAttachment(), 0xF00);
  EXPECT_EQ(hearing->heard, std::vector<std::string>{"View Added"});

  FAttributes stored;
  ASSERT_TRUE(view->storeAttributes(stored));
  // Moved away from the stored place, so the check after loading can only pass if loading really
  // puts the frame back.
  extension->setFrame(URectCoords{50, 0, 100, 50}, true);
  ASSERT_TRUE(view->loadAttributes(stored));
  EXPECT_EQ(rectText(extension->getFrame()), "10,0,100,50");
  FAttributes inverted;
  // The right edge, -20, is left of the left edge, 0. With this rectangle alone the load is
  // refused; once the second is stored too, the right edge comes back as 0.
  inverted.storeObject("BaseViewRect", URect(0, 0, -20, 50));
  EXPECT_FALSE(view->loadAttributes(inverted)) << "both rectangles are needed";
  // Inverted in height: the bottom, 10, lies above the top, 30, and comes back as 30. Left, top
  // and right are kept.
  inverted.storeObject("ExtendedViewRect", URect(40, 30, 100, 10));
  ASSERT_TRUE(view->loadAttributes(inverted));
  EXPECT_EQ(rectText(base->getFrame()), "0,0,0,50") << "an inverted rectangle comes back empty";
  EXPECT_EQ(rectText(extension->getFrame()), "40,30,100,30");

  turn(0);
  EXPECT_EQ(view->getExtensionView(), nullptr);
  EXPECT_EQ(view->countSubviews(), 1);
  EXPECT_EQ(rectText(base->getFrame()), "0,0,100,50");
  EXPECT_EQ(hearing->heard, (std::vector<std::string>{"View Added", "Reset State:wide"}));
  // An empty store is accepted here, although a missing rectangle made the load fail while the
  // extension was shown.
  FAttributes nothing;
  EXPECT_TRUE(view->loadAttributes(nothing)) << "nothing to restore without an extension";
}

TEST_F(ExtensibleTest, EachSidePlacesTheExtensionInTheSharedArea) {
  struct Case {
    int32_t style;
    const char* templateName;
    // Expected frames inside the view, as rectText writes them.
    const char* extension;
    const char* base;
  };
  // The extension keeps its template's size across the split and fills the other direction.
  // "strip" on the left takes 70 of 100; "wide" would need 150 and gets 90, as the base keeps 10.
  // At the bottom "wide" takes 30 of 50, so it starts at 20. On top "strip" takes 40, which leaves
  // the base exactly 10.
  const Case cases[] = {
      {UExtensibleView::kLeft, "strip", "0,0,70,50", "70,0,100,50"},
      {UExtensibleView::kLeft, "wide", "0,0,90,50", "90,0,100,50"},
      {UExtensibleView::kBottom, "wide", "0,20,100,50", "0,0,100,20"},
      {UExtensibleView::kTop, "strip", "0,0,100,40", "0,40,100,50"},
      {UExtensibleView::kRight | UExtensibleView::kLeft, "strip", "0,0,70,50", "70,0,100,50"},  // left goes first
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.style) + c.templateName);
    panel->removeAllSubviews();
    // Switched on before the view exists, to test that the constructor's view shows its extension
    // without a further change. The turn(0) at the end of the pass makes this a real change again
    // next time.
    turn(1);
    UExtensibleView* view = extensible(c.style, c.templateName);
    ASSERT_NE(view->getExtensionView(), nullptr) << "shown at once for a value that is on";
    EXPECT_EQ(rectText(view->getExtensionView()->getFrame()), c.extension);
    EXPECT_EQ(rectText(base->getFrame()), c.base);
    turn(0);
  }
}

TEST_F(ExtensibleTest, ANarrowViewGivesAnEmptyExtensionAtTheFarEdge) {
  auto* narrowBase = new UView(URectCoords{0, 0, 1, 1}, "base");
  auto* view = new UExtensibleView(URectCoords{0, 0, 6, 50}, value.get(), UExtensibleView::kRight, narrowBase,
                                   hearing.get(), "wide");
  panel->addSubview(view);
  turn(1);
  ASSERT_NE(view->getExtensionView(), nullptr);
  // The view is 6 wide, less than the 10 kept for a base. The base gets all 6, and the extension
  // is shown with no width at the right edge rather than inverted from 10 to 6.
  EXPECT_EQ(rectText(view->getExtensionView()->getFrame()), "6,0,6,50");
  EXPECT_EQ(rectText(narrowBase->getFrame()), "0,0,6,50");
}

TEST_F(ExtensibleTest, ResizingOnTopGrowsTheViewAndItsAncestors) {
  UExtensibleView* view = extensible(UExtensibleView::kTop | UExtensibleView::kResize, "strip");
  // Measured first, because only the difference matters: the window's own frame need not be as
  // high as its content.
  const int32_t windowHeight = window->getFrame().height();
  turn(1);
  UView* extension = view->getExtensionView();
  ASSERT_NE(extension, nullptr);
  EXPECT_EQ(rectText(extension->getFrame()), "0,0,100,40");
  EXPECT_EQ(rectText(base->getFrame()), "0,40,100,90") << "the base moves down by 40";
  // The view grows by the 40 of "strip", from 50 to 90 high, and its top stays at 10. Panel and
  // window grow by the same 40, and turn(0) takes it back at each level.
  EXPECT_EQ(rectText(view->getFrame()), "10,10,110,100");
  EXPECT_EQ(rectText(panel->getFrame()), "0,0,300,240");
  EXPECT_EQ(window->getFrame().height(), windowHeight + 40);
  EXPECT_EQ(view->getParent(), panel) << "put back after its parent grew";
  turn(0);
  EXPECT_EQ(rectText(view->getFrame()), "10,10,110,60");
  EXPECT_EQ(rectText(base->getFrame()), "0,0,100,50");
  EXPECT_EQ(rectText(panel->getFrame()), "0,0,300,200");
  EXPECT_EQ(window->getFrame().height(), windowHeight);
}

TEST_F(ExtensibleTest, ASeparatorGoesBetweenAndLeavesWithTheExtension) {
  UExtensibleView* view = extensible(UExtensibleView::kBottom | UExtensibleView::kSeparator, "strip");
  EXPECT_FALSE(view->getFlags() & UView::kStoresState) << "the separator stores the state";
  turn(1);
  // The base, the extension and the separator, which comes last.
  ASSERT_EQ(view->countSubviews(), 3);
  auto* separator = dynamic_cast<USeparatorView*>(view->getLastSubview());
  ASSERT_NE(separator, nullptr);
  EXPECT_EQ(separator->getStyle(), 320 | 0x9) << "simple, live, stacked, the base kept";
  EXPECT_EQ(separator->getTopLeftView(0), base);
  EXPECT_EQ(separator->getBottomRightView(0), view->getExtensionView());
  // The extension's 40 off the height of 50 puts the separator at 10; it is 2 high and spans the
  // full width.
  EXPECT_EQ(rectText(separator->getFrame()), "0,10,100,12");
  turn(0);
  EXPECT_EQ(view->countSubviews(), 1);
  EXPECT_EQ(rectText(base->getFrame()), "0,0,100,50");
  EXPECT_EQ(hearing->heard, (std::vector<std::string>{"View Added", "Reset State:strip"})) << "not for the separator";
}

// One character per pixel of the 9 x 9 box: '#' black, '.' white, 'o' anything else.
std::vector<std::string> boxPicture(const ui::Surface& s, int32_t left, int32_t top) {
  std::vector<std::string> rows;
  for (int32_t y = top; y < top + 9; ++y) {
    std::string row;
    for (int32_t x = left; x < left + 9; ++x) {
      // Only the three colour bytes are compared; whatever the top byte holds is masked off.
      const uint32_t c = s.rgbAt(x, y) & 0xFFFFFF;
      row += c == 0 ? '#' : c == 0xFFFFFF ? '.' : 'o';
    }
    rows.push_back(row);
  }
  return rows;
}

TEST_F(ExpandTest, TheBoxDrawsPlusMinusAndTheBevel) {
  // The bevel is compared with the scheme's colours further down, so the scheme is first put into
  // a known state.
  UScheme::getDefault()->loadDefaultColors();
  CmRef<UIntValue> state(new UIntValue(0, 1));
  auto* collapsed = new UExpansionBox(URectCoords{0, 0, 9, 9}, state.get(), UExpansionBox::kFilled, 256);
  EXPECT_EQ(collapsed->getKind(), USwitchBase::kOnOff);
  // The green passed to drawn() is neither black nor white, so a pixel the box failed to paint
  // would show as 'o'.
  EXPECT_EQ(boxPicture(drawn_view::drawn(collapsed, 0x00FF00), 0, 0),
            (std::vector<std::string>{"#########", "#.......#", "#...#...#", "#...#...#", "#.#####.#", "#...#...#",
                                      "#...#...#", "#.......#", "#########"}));
  state->setValue(1);
  auto* expanded = new UExpansionBox(URectCoords{0, 0, 15, 15}, state.get(), UExpansionBox::kFilled, 256);
  // The box of 9 in a view of 15 leaves (15 - 9) / 2 = 3 on each side, hence the picture is read
  // from (3, 3).
  EXPECT_EQ(boxPicture(drawn_view::drawn(expanded, 0x00FF00), 3, 3),
            (std::vector<std::string>{"#########", "#.......#", "#.......#", "#.......#", "#.#####.#", "#.......#",
                                      "#.......#", "#.......#", "#########"}))
      << "centred in its view";
  auto* plus = new UExpansionBox(URectCoords{0, 0, 9, 9}, state.get(), UExpansionBox::kTransparent |
                                 UExpansionBox::kPlus, 256);
  EXPECT_EQ(plus->getKind(), USwitchBase::kPush) << "a fixed picture keeps the push kind";
  const ui::Surface bevel = drawn_view::drawn(plus, 0xFFFFFF);
  UScheme* scheme = UScheme::getDefault();
  EXPECT_EQ(bevel.rgbAt(0, 0) & 0xFFFFFF, scheme->getColor(UScheme::kFrameTop).toRgb());
  EXPECT_EQ(bevel.rgbAt(8, 8) & 0xFFFFFF, scheme->getColor(UScheme::kFrameBottom).toRgb());
  // This pixel tells the two signs apart: in the pictures above, column 4 of row 2 is black for a
  // plus and white for a minus. The value is still 1, which would otherwise give the minus.
  EXPECT_EQ(bevel.rgbAt(4, 2) & 0xFFFFFF, 0u) << "plus whatever the value says";
  EXPECT_EQ(bevel.rgbAt(1, 1) & 0xFFFFFF, 0xFFFFFFu) << "no filled box";
}

TEST(ExpandKeywords, TheSkinWordsGiveTheirBits) {
  EXPECT_EQ(styleBitsOf(UExpandView::kStyleKeywords, 4, "title static-expand title-expand"), 0x19u);
  EXPECT_EQ(styleBitsOf(UExpandView::kStyleKeywords, 4, "exchange"), 0x2u);
  // Five words set five separate bits. With the 0x38 of the other three sides they fill 0xFF
  // without overlap, which is what lets sides and options share one style number.
  EXPECT_EQ(styleBitsOf(UExtensibleView::kSideKeywords, 4, "right") |
                styleBitsOf(UExtensibleView::kOptionKeywords, 4, "separator inv resize full-sep"),
            0xC7u);
  EXPECT_EQ(styleBitsOf(UExtensibleView::kSideKeywords, 4, "top bottom left"), 0x38u);
  EXPECT_EQ(UExpansionBox::boxStyleOf(nullptr), UExpansionBox::kFilled);
  // "transparent" takes the place of the filled style, and of the two signs plus wins, so the
  // minus bit is not set. With no words at all the box is filled.
  EXPECT_EQ(UExpansionBox::boxStyleOf("transparent plus minus"), UExpansionBox::kTransparent | UExpansionBox::kPlus);
  EXPECT_EQ(UExpansionBox::boxStyleOf("minus"), UExpansionBox::kFilled | UExpansionBox::kMinus);
  // Compares the whole table, order included, so a word added, dropped or moved shows up here.
  std::vector<std::string> words;
  for (const UStyleWord& k : UExpansionBox::kBoxStyleKeywords) words.emplace_back(k.word);
  EXPECT_EQ(words, (std::vector<std::string>{"transparent", "plus", "minus"}));
}

TEST_F(ExpandTest, ASkinBoxTakesItsColoursUnlessTransparent) {
  // The back colour is given as a hex number and the pen colour by name, so both spellings are
  // covered. There is no value, yet the box still gets the on/off kind.
  CmRef<UExpansionBox> filled(UExpansionBox::createFromSkin(URectCoords{0, 0, 9, 9}, nullptr, "", "#FF0000", "blue"));
  EXPECT_EQ(filled->getBackColor().toRgb(), 0xFF0000u);
  EXPECT_EQ(filled->getPenColor().toRgb(), UColor::named(UColor::kBlue).toRgb());
  EXPECT_EQ(filled->getStyle(), USwitchBase::kImmediate | USwitchBase::kOnOff);
  CmRef<UExpansionBox> clear(
      UExpansionBox::createFromSkin(URectCoords{0, 0, 9, 9}, nullptr, "transparent", "#FF0000", "nonsense"));
  // The red asked for is not taken: the back is white, and the pen, given a word that names no
  // colour, is black.
  EXPECT_EQ(clear->getBackColor().toRgb(), 0xFFFFFFu);
  EXPECT_EQ(clear->getPenColor().toRgb(), 0u);
}

}  // namespace
}  // namespace expand_test
