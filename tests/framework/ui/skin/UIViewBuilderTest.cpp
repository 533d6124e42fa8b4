// Templates built into view trees over fixture skins in temporary folders, with a recording
// controller: template sizes, backgrounds and their shapes, "set" and "variant", loops, separators,
// sub-controllers, value binding, the "view" and "control" elements with the class registries and
// the control fallback, the common steps, building into an existing view.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "framework/runtime/FNPath.h"
#include "framework/ui/graphics/UColor.h"
#include "framework/ui/skin/UIClassRegistry.h"
#include "framework/ui/skin/UIDescription.h"
#include "framework/ui/skin/UISkinProbe.h"
#include "framework/ui/skin/UISkinVariables.h"
#include "framework/ui/skin/UIViewBuilder.h"
#include "framework/ui/skin/UIViewNodes.h"
#include "framework/ui/skin/UIWizard.h"
#include "framework/ui/windows/URegion.h"
#include "framework/ui/windows/controls/UTextDisplay.h"
#include "framework/ui/views/tree/UCursorView.h"
#include "framework/ui/widgets/URadioGroup.h"
#include "framework/ui/windows/UBaseView.h"
#include "platform/ui/Png.h"
#include "platform/ui/Window.h"
#include "tests/common/TestFolders.h"
#include "tests/framework/ui/skin/SkinImagesFixture.h"

namespace {

using testing_support::writeFile;

// A probe that also makes the views of "view" elements named "made..." itself, hands out the
// sub-controllers it was given, can refuse separators, and keeps what the builder told it.
class RecordingController : public UISkinProbe {
 public:
  // Answers for names that begin with "made" and returns null for the rest, which leaves the
  // choice of view to the builder: "plainView" or an unnamed element still becomes an ordinary
  // UView. The prefix "made" is therefore how a fixture skin routes an element through the
  // controller.
  UView* createView(CmObject* object, void* extra) override {
    UIDescriptionNode* node = UINodeObject::nodeOf(object);
    if (node == nullptr || extra == nullptr) return nullptr;
    const std::string& name = node->getName();
    // rfind with start position 0 can match at index 0 alone, so this is a prefix test: "made1"
    // passes, "remade" does not.
    if (name.rfind("made", 0) != 0) return nullptr;
    // The cast is unchecked. It holds because the skins here give "made..." names to "view"
    // elements and to no other kind.
    const auto& viewNode = static_cast<const UIViewNode&>(*node);
    made.push_back(name);
    // A node stores position and extent while URectCoords takes edges, so size="5,0,10,10" becomes
    // 5,0,15,10. The name, already substituted by then, becomes the title that the expected trees
    // show.
    return new UView(URectCoords{viewNode.position.x, viewNode.position.y, viewNode.position.x + viewNode.width,
                                 viewNode.position.y + viewNode.height},
                     name.c_str());
  }
  // The name is recorded before the lookup, so a request for an unknown controller is logged as
  // well as answered with null. The pointer returned is the raw one from the map.
  FControllerInterface* findController(const char* name) override {
    askedControllers.emplace_back(name);
    auto found = subs.find(name);
    return found != subs.end() ? found->second : nullptr;
  }
  // The tag is recorded before a refusal is decided, so the list is the same whether separators
  // are accepted or refused. Null means the view is refused; returning the view unchanged accepts
  // it.
  UView* viewCreated(UView* view, CmObject* object) override {
    UIDescriptionNode* node = UINodeObject::nodeOf(object);
    created.push_back(node != nullptr ? node->getTagName() : "?");
    if (refuseSeparators && view->isKindOf("USeparatorView")) return nullptr;
    return view;
  }
  // Stores "class:node name". The second half comes from the node and not from the view's title,
  // so a template titled "Page" but named "page" is recorded as "UBaseView:page".
  void viewReady(UView* view, CmObject* object) override {
    UIDescriptionNode* node = UINodeObject::nodeOf(object);
    ready.push_back(std::string(view->getClassName()) + ":" + (node != nullptr ? node->getName() : "?"));
  }

  // Raw pointers that hold no reference. A test that fills the map must keep its own CmRef to each
  // sub-controller for as long as it builds with them.
  std::map<std::string, FControllerInterface*> subs;
  std::vector<std::string> made;
  std::vector<std::string> askedControllers;
  std::vector<std::string> created;
  std::vector<std::string> ready;
  bool refuseSeparators = false;
};

// Lists the view itself as well as what lies below it, two spaces of indent per level. contentOf
// is the counterpart that leaves the outer view out.
std::string treeOf(const UView& view, const UISkinProbe* probe = nullptr) {
  std::string out;
  UISkinProbe::listTree(view, probe, out);
  return out;
}

// Left half of the image the mask colour, right half blue.
void writeHalfMaskedPng(const std::string& path, int32_t w, int32_t h) {
  // With w = 16 the columns 0 to 7 get the mask colour and 8 to 15 get blue, so an opaque area
  // starts at x = 8. An odd width gives the extra column to blue, as w / 2 rounds down.
  plat::ui::Surface surface(w, h);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) surface.row(y)[x] = x < w / 2 ? 0xFF00FF : 0x0000FF;
  // A fatal assertion in a helper returns from the helper alone; the calling test still runs on,
  // with the failure recorded.
  ASSERT_TRUE(plat::ui::writePng(surface, path));
}

// Common ground of the tests below: loadSkin writes and parses a skin, build turns one of its
// templates into a view tree, and contentOf gives that tree as text. GoogleTest makes a new
// fixture object per test, so defines added to the wizard and lists kept by the controller do not
// carry over.
class UIViewBuilderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    skin_test::startImages();
    folder = testing_support::makeTempFolder("builder");
    controller = CmRef<RecordingController>(new RecordingController);
  }
  // The controller is let go before the image support stops. The control fallback is set through a
  // static call and would outlive the fixture's wizard, so it is cleared here for tests that
  // installed one.
  void TearDown() override {
    controller = CmRef<RecordingController>();
    UIWizard::setControlFallback(nullptr);
    skin_test::stopImages();
  }

  // Writes the skin with the templates given and loads it into the test's wizard.
  void loadSkin(const std::string& templates, const std::string& resources = "") {
    // Resources come ahead of the templates, and both are pasted in as given, so callers pass
    // well-formed XML fragments. Bitmap paths such as "back.png" name files in the same folder as
    // the skin.
    writeFile(folder + "/skin.xml",
              "<skin><resources>" + resources + "</resources><templates>" + templates + "</templates></skin>");
    FNPath path((folder + "/skin.xml").c_str(), FPath::kFile);
    ASSERT_TRUE(wizard.load(path)) << wizard.getErrorMessage().text() << " " << wizard.getErrorPosition().text();
  }
  // Makes the fixture's wizard the active one for the length of the build and then puts the former
  // one back. A null controller argument stands for the recording controller. The CmRef returned
  // owns the view: clearing it lets the whole tree go, which the skin variable test relies on.
  CmRef<UView> build(const char* name, FControllerInterface* with = nullptr) {
    UIWizard* previous = UIWizard::getActive();
    UIWizard::setActive(&wizard);
    CmRef<UView> view(wizard.createView(name, with != nullptr ? with : controller.get(), nullptr));
    UIWizard::setActive(previous);
    return view;
  }
  // The tree below the template's own view.
  std::string contentOf(const char* name) {
    // "(nothing)" means no view was made at all. A template that was built but has no children
    // gives an empty string, which is what the loops with step 0 or -1 expect.
    CmRef<UView> view = build(name);
    if (!view) return "(nothing)";
    std::string out;
    for (const UView* subview : view->getSubviews()) UISkinProbe::listTree(*subview, controller.get(), out);
    return out;
  }

  std::string folder;
  UIWizard wizard;
  CmRef<RecordingController> controller;
};

// A zero size on the referring element takes the template's own: "10,10,0,0" with a 30 by 20 cell
// gives 10,10,40,30, while "50,10,40,40" keeps its 40 by 40. The panel has no size of its own and
// takes the 16 by 8 of its bitmap, so it ends at 16,58.
TEST_F(UIViewBuilderTest, TemplatesGiveTheirSizeAndTheirBackgroundCarriesTheChildrenAndGivesTheShape) {
  writeHalfMaskedPng(folder + "/back.png", 16, 8);
  loadSkin(R"(
    <template name="cell" size="0,0,30,20"><view size="2,2,4,4"/></template>
    <template name="panel" background="back"><view size="1,1,3,3"/></template>
    <template name="main" size="0,0,200,100">
      <view name="cell" size="10,10,0,0"/>
      <view name="cell" size="50,10,40,40"/>
      <view name="panel" size="0,50,0,0"/>
    </template>)",
           R"(<bitmap name="back" path="back.png" mask="#FF00FF"/>)");
  CmRef<UView> view = build("main");
  ASSERT_TRUE(view);
  EXPECT_EQ(treeOf(*view),
            "UBaseView 0,0,200,100 title=\"main\"\n"
            "  UBaseView 10,10,40,30 title=\"cell\"\n"
            "    UView 2,2,6,6\n"
            "  UBaseView 50,10,90,50 title=\"cell\"\n"
            "    UView 2,2,6,6\n"
            "  UBaseView 0,50,16,58 title=\"panel\"\n"
            "    UImage 0,0,16,8\n"
            "      UView 1,1,4,4\n");
  // The shape is kept on the template's node and not on the view, so it is read from the
  // description after the build.
  auto* panel = static_cast<UITemplateNode*>(wizard.currentDescription()->findTemplate("panel"));
  auto* region = dynamic_cast<URegion*>(panel->windowShape);
  ASSERT_NE(region, nullptr) << "the mask colour gives the template's shape";
  URectCoords bounds;
  region->getBounds(bounds);
  // The masked columns 0 to 7 are left out of the region, so its bounds start at 8 although the
  // image starts at 0.
  EXPECT_EQ(bounds.left, 8);
  EXPECT_EQ(bounds.top, 0);
  EXPECT_EQ(bounds.right, 16);
  EXPECT_EQ(bounds.bottom, 8);
  // Every built template was announced once, the outer one last, each with its own node.
  EXPECT_EQ(controller->ready, (std::vector<std::string>{"UBaseView:cell", "UBaseView:cell", "UBaseView:panel",
                                                         "UBaseView:main"}));
  EXPECT_EQ(static_cast<UBaseView*>(view.get())->getController(), controller.get());
}

// "Mode" exists only through the first set, while "Editor" is defined on the wizard beforehand.
// The second set names "Editor" again, and leaving that set must not take the earlier define away.
TEST_F(UIViewBuilderTest, SetDefinesOnlyForItsChildrenAndLeavesADefineMadeBeforeIt) {
  loadSkin(R"(
    <template name="main" size="0,0,100,100">
      <set condition="Mode">
        <variant condition="Mode"><view title="inSet" size="0,0,1,1"/></variant>
        <variant condition="Editor"><view title="editorInSet" size="0,0,1,1"/></variant>
      </set>
      <variant condition="Mode"><view title="modeAfterSet" size="0,0,1,1"/></variant>
      <variant condition="NOT Mode"><view title="notModeAfterSet" size="0,0,1,1"/></variant>
      <set condition="Editor"><view title="inSecondSet" size="0,0,1,1"/></set>
      <variant condition="Editor"><view title="editorAfterSecondSet" size="0,0,1,1"/></variant>
      <variant condition="Probed"><view title="controllerSaysYes" size="0,0,1,1"/></variant>
      <variant><view title="noCondition" size="0,0,1,1"/></variant>
    </template>)");
  wizard.addDefine("Editor");
  // This condition is known to the controller and not to the wizard, so the "Probed" variant shows
  // that the controller is asked too.
  controller->conditions.insert("Probed");
  EXPECT_EQ(contentOf("main"),
            "UView 0,0,1,1 title=\"inSet\"\n"
            "UView 0,0,1,1 title=\"editorInSet\"\n"
            "UView 0,0,1,1 title=\"notModeAfterSet\"\n"
            "UView 0,0,1,1 title=\"inSecondSet\"\n"
            "UView 0,0,1,1 title=\"editorAfterSecondSet\"\n"
            "UView 0,0,1,1 title=\"controllerSaysYes\"\n"
            "UView 0,0,1,1 title=\"noCondition\"\n");
  // The build must leave the wizard's defines as it found them, or the next template built would
  // see other conditions.
  EXPECT_FALSE(wizard.isDefined("Mode"));
  EXPECT_TRUE(wizard.isDefined("Editor"));
}

// The attributes are pasted unchanged into the "for" element, and the expected text is the full
// listing from contentOf, so an empty string means no pass built anything.
struct LoopCase {
  const char* attributes;
  const char* expected;
};

class LoopTest : public UIViewBuilderTest, public ::testing::WithParamInterface<LoopCase> {};

TEST_P(LoopTest, PassesOffsetsAndConditions) {
  const LoopCase& c = GetParam();
  // The inner view sits at 5,0 with size 10,10, and the offset is added once per pass already
  // counted. With offset "0,20" the third pass lands at 5,40.
  loadSkin(std::string("<template name=\"main\" size=\"0,0,100,200\"><for variable=\"$i\" ") + c.attributes +
           "><view name=\"made$i\" size=\"5,0,10,10\"/></for></template>");
  // "ok2" is absent on purpose for the conditional cases: pass 2 of a range 1 to 3 fails while
  // passes 1 and 3 hold.
  controller->conditions = {"ok1", "ok3", "ok4"};
  EXPECT_EQ(contentOf("main"), c.expected) << c.attributes;
}

// Pass 2 fails in the conditional cases. "failspace" keeps its place free, so made3 stands at 40;
// "failskip" closes the gap, so made3 stands at 20; without a style the loop ends there and made3
// is not built although its condition holds. A range given as "3,1" counts down, while the offsets
// still grow from the first pass.
INSTANTIATE_TEST_SUITE_P(
    Loops, LoopTest,
    ::testing::Values(
        LoopCase{R"(range="1,3" offset="0,20")",
                 "UView 5,0,15,10 title=\"made1\"\nUView 5,20,15,30 title=\"made2\"\nUView 5,40,15,50 title=\"made3\"\n"},
        LoopCase{R"(range="1,3" offset="0,20" condition="ok$i" style="failspace")",
                 "UView 5,0,15,10 title=\"made1\"\nUView 5,40,15,50 title=\"made3\"\n"},
        LoopCase{R"(range="1,3" offset="0,20" condition="ok$i" style="failskip")",
                 "UView 5,0,15,10 title=\"made1\"\nUView 5,20,15,30 title=\"made3\"\n"},
        LoopCase{R"(range="1,3" offset="0,20" condition="ok$i")", "UView 5,0,15,10 title=\"made1\"\n"},
        LoopCase{R"(range="3,1" offset="10,0")",
                 "UView 5,0,15,10 title=\"made3\"\nUView 15,0,25,10 title=\"made2\"\nUView 25,0,35,10 title=\"made1\"\n"},
        LoopCase{R"(range="1,4" step="2" offset="0,20")",
                 "UView 5,0,15,10 title=\"made1\"\nUView 5,20,15,30 title=\"made3\"\n"},
        LoopCase{R"(range="2,2" offset="0,20")", "UView 5,0,15,10 title=\"made2\"\n"},
        LoopCase{R"(range="1,3" step="0")", ""},
        LoopCase{R"(range="1,3" step="-1")", ""},
        // The count of passes does not overflow on the widest range: with a step that large it is 2.
        LoopCase{R"(range="-2147483648,2147483647" step="2147483647" offset="0,20")",
                 "UView 5,0,15,10 title=\"made-2147483648\"\nUView 5,20,15,30 title=\"made-1\"\n"}));

// Three views inside the element give two separators. The view titled "before" stands outside it
// and gets none.
TEST_F(UIViewBuilderTest, SeparatedViewsGetOneSeparatorBetweenEachPairUnlessTheControllerRefuses) {
  loadSkin(R"(
    <template name="main" size="0,0,100,100">
      <view size="0,0,5,5" title="before"/>
      <separated style="vertical">
        <view size="0,0,100,20"/><view size="0,30,100,20"/><view size="0,60,100,20"/>
      </separated>
    </template>)");
  for (const bool refuse : {false, true}) {
    controller->refuseSeparators = refuse;
    // Both rounds share one controller, so the record of the first must go before the second
    // builds.
    controller->created.clear();
    CmRef<UView> view = build("main");
    ASSERT_TRUE(view);
    std::vector<std::string> classes;
    for (const UView* subview : view->getSubviews()) classes.emplace_back(subview->getClassName());
    // Accepted separators come after the views they divide and not between them, because they are
    // added once the element's children are in place. Refused ones leave just the four views.
    const std::vector<std::string> expected =
        refuse ? std::vector<std::string>{"UView", "UView", "UView", "UView"}
               : std::vector<std::string>{"UView", "UView", "UView", "UView", "USeparatorView", "USeparatorView"};
    EXPECT_EQ(classes, expected) << (refuse ? "refused" : "accepted");
    // Each separator was offered to the controller with the "separated" node.
    EXPECT_EQ(controller->created,
              (std::vector<std::string>{"view", "view", "view", "view", "separated", "separated"}));
  }
}

TEST_F(UIViewBuilderTest, SubControllersAreFoundByTheLoopVariableAndAMissingOneBuildsNothing) {
  // These references keep the sub-controllers alive, as the map below holds plain pointers.
  CmRef<RecordingController> first(new RecordingController);
  CmRef<RecordingController> second(new RecordingController);
  controller->subs = {{"sub1", first.get()}, {"sub2", second.get()}};
  loadSkin(R"(
    <template name="main" size="0,0,100,100">
      <for variable="$i" range="1,2"><controller name="sub$i"><view name="made$i" size="0,0,5,5"/></controller></for>
      <controller name="missing"><view name="madeNever" size="0,0,5,5"/></controller>
    </template>)");
  EXPECT_EQ(contentOf("main"), "UView 0,0,5,5 title=\"made1\"\nUView 0,0,5,5 title=\"made2\"\n");
  EXPECT_EQ(first->made, std::vector<std::string>{"made1"});
  EXPECT_EQ(second->made, std::vector<std::string>{"made2"});
  // The outer controller supplies the sub-controllers but is not asked for views inside their
  // elements; "madeNever" is missing as well, since the element without a controller is skipped
  // with its content.
  EXPECT_TRUE(controller->made.empty());
  EXPECT_EQ(controller->askedControllers, (std::vector<std::string>{"sub1", "sub2", "missing"}));
}

// Five kinds of element: a plain name is asked as it stands, "knob$i" is asked as knob1 and knob2,
// and the unnamed text, the "ctrl|" name and the "view" element are not asked for at all.
TEST_F(UIViewBuilderTest, ValuesAreAskedByTheSubstitutedNameAndNeverForAnEmptyNameOrASkinVariable) {
  // The variables are shared by the whole process, so the counts below mean something only from an
  // empty start.
  UISkinVariables::releaseProcessState();
  loadSkin(R"(
    <template name="main" size="0,0,100,100">
      <text name="level" size="0,0,10,10"/>
      <text size="0,0,10,10"/>
      <text name="ctrl|bool|true" size="0,0,10,10"/>
      <for variable="$i" range="1,2"><knob name="knob$i" size="0,0,10,10"/></for>
      <view name="plainView" size="0,0,10,10"/>
    </template>)");
  CmRef<UView> view = build("main");
  ASSERT_TRUE(view);
  EXPECT_EQ(controller->askedValues, (std::vector<std::string>{"level", "knob1", "knob2"}));
  // The text display holds the variable; the builder keeps no reference of its own.
  EXPECT_EQ(UISkinVariables::instance().getControlCount(), 1u);
  // Dropping the last reference destroys the tree and with it the text display, the one control
  // bound to the variable. A reference left over in the builder would keep the count at 1.
  view = CmRef<UView>();
  EXPECT_EQ(UISkinVariables::instance().getControlCount(), 0u) << "the builder's reference is released";
  UISkinVariables::releaseProcessState();
}

// Puts the node's name into the title, so the listing shows both which creator ran and that it was
// given the right node.
UView* firstViewClass(UIDescriptionNode& node, FControllerInterface*) {
  return new UView(URectCoords{0, 0, 7, 7}, ("first " + node.getName()).c_str());
}
UView* secondViewClass(UIDescriptionNode&, FControllerInterface*) { return new UView(URectCoords{0, 0, 7, 7}, "second"); }
// Stands for a registered class whose creator declines. The builder must treat it like an unknown
// class and go to the fallback, if there is one.
UView* nullControlClass(UIDescriptionNode&, FControllerInterface*) { return nullptr; }
// A radio group with one member of its own; the walk must not add the node's children to it.
UView* radioControlClass(UIDescriptionNode&, FControllerInterface*) {
  auto* group = new URadioGroup(URectCoords{0, 0, 50, 20}, "radios", nullptr, 0);
  group->addSubview(new UView(URectCoords{0, 0, 10, 10}, "own"));
  return group;
}
UView* textControlClass(UIDescriptionNode&, FControllerInterface*) {
  return new UTextDisplay(URectCoords{0, 0, 40, 12}, 0, nullptr, "text");
}
UView* fallbackControl(UIDescriptionNode& node, FControllerInterface*) {
  // The cast needs a control node. The fallback is reached from "control" elements; an unknown
  // "view" name becomes a plain UView instead.
  const std::string& name = static_cast<UIControlNode&>(node).getClass();
  return new UView(URectCoords{0, 0, 3, 3}, ("fallback " + name).c_str());
}

TEST_F(UIViewBuilderTest, ViewAndControlElementsFollowTemplatesRegistriesAndTheFallback) {
  UViewClass::registerClass("BuilderTestView", &firstViewClass);
  // A second registration under a name already taken has no effect: the tree below shows the title
  // from firstViewClass, and "second" does not appear.
  UViewClass::registerClass("BuilderTestView", &secondViewClass);
  UControlClass::registerClass("BuilderTestRadios", &radioControlClass);
  UControlClass::registerClass("BuilderTestNull", &nullControlClass);
  loadSkin(R"(
    <template name="main" size="0,0,100,100">
      <view name="BuilderTestView" attach="right"/>
      <view name="NoSuchThing" title="plain" size="1,1,5,5"><view title="inner" size="0,0,2,2"/></view>
      <control class="NoSuchClass" name="x" size="0,0,5,5"/>
      <control class="BuilderTestNull" size="0,0,5,5"/>
      <control class="BuilderTestRadios" size="0,0,50,20"><view title="notInGroup" size="0,0,2,2"/></control>
    </template>)");
  const std::string registered =
      "UView 0,0,7,7 title=\"first BuilderTestView\"\n"
      "UView 1,1,6,6 title=\"plain\"\n"
      "  UView 0,0,2,2 title=\"inner\"\n";
  const std::string radios =
      "URadioGroup 0,0,50,20 title=\"radios\"\n"
      "  UView 0,0,10,10 title=\"own\"\n";
  // With no fallback set, the unknown class and the null creator leave no view behind, and the
  // build goes on with the next element. "notInGroup" is absent because the radio group brings its
  // own members.
  EXPECT_EQ(contentOf("main"), registered + radios);
  // With the application's fallback, controls of no class or a creator that made nothing reach it.
  UIWizard::setControlFallback(&fallbackControl);
  EXPECT_EQ(contentOf("main"), registered +
                                   "UView 0,0,3,3 title=\"fallback NoSuchClass\"\n"
                                   "UView 0,0,3,3 title=\"fallback BuilderTestNull\"\n" +
                                   radios);
  CmRef<UView> view = build("main");
  ASSERT_TRUE(view);
  // The creator ignores the "attach" attribute, so this value shows that the common steps also run
  // on views from the registry.
  EXPECT_EQ(view->getFirstSubview()->getAttachment(), UView::kAttachRight);
}

TEST_F(UIViewBuilderTest, CommonStepsGiveTipsFocusAttachmentCursorAreasAndSizeToContent) {
  loadSkin(R"(
    <template name="main" size="0,0,100,100">
      <for variable="$i" range="1,1"><view title="tipped" tip="tip $i" size="0,0,4,4" focus="no" attach="all"/></for>
      <view title="pointed" cursor="pointhand" size="10,10,5,5"/>
      <view title="fitted" size="20,20,0,0"><view size="0,0,8,6"/><view size="4,4,10,10"/></view>
    </template>)");
  CmRef<UView> view = build("main");
  ASSERT_TRUE(view);
  const std::vector<UView*> subviews = view->getSubviews();
  // Three elements give four subviews, as the cursor area is a view of its own placed before the
  // one it serves. The count is asserted because the indexes below depend on it.
  ASSERT_EQ(subviews.size(), 4u);
  EXPECT_STREQ(subviews[0]->getToolTip(), "tip 1");
  EXPECT_FALSE(subviews[0]->wantsFocus());
  EXPECT_EQ(subviews[0]->getAttachment(), UView::kAttachAll);
  // The cursor area covers the view and lies below it.
  ASSERT_TRUE(subviews[1]->isKindOf("UCursorView"));
  EXPECT_FALSE(subviews[1]->getFrame().isNotEqual(subviews[2]->getFrame()));
  EXPECT_NE(static_cast<UCursorView*>(subviews[1])->getCursor(), nullptr);
  EXPECT_STREQ(subviews[2]->getName(), "pointed");
  // The element has zero size, so it grows to its children: the second one reaches 4 + 10 = 14
  // both ways, and 20 + 14 = 34 gives the right and bottom edges.
  EXPECT_EQ(treeOf(*subviews[3]), "UView 20,20,34,34 title=\"fitted\"\n  UView 0,0,8,6\n  UView 4,4,14,14\n");
}

TEST_F(UIViewBuilderTest, AControlsTextTakesItsFontChildAndTheBackgroundOfItsKeptAttributes) {
  // This creator uses nothing from its node, so font and background colour in the result must have
  // been applied by the builder afterwards.
  UControlClass::registerClass("BuilderTestText", &textControlClass);
  loadSkin(R"(
    <template name="main" size="0,0,100,100">
      <control class="BuilderTestText" bgcolor="#102030" size="0,0,40,12"><font face="Helvetica" size="17"/></control>
      <control class="BuilderTestText" bgcolor="nocolour" size="0,0,40,12"/>
    </template>)");
  CmRef<UView> view = build("main");
  ASSERT_TRUE(view);
  ASSERT_EQ(view->countSubviews(), 2);
  auto* styled = dynamic_cast<UTextDisplay*>(view->getFirstSubview());
  auto* plain = dynamic_cast<UTextDisplay*>(view->getLastSubview());
  ASSERT_NE(styled, nullptr);
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(styled->getFont().getSize(), 17);
  EXPECT_TRUE(styled->getBackgroundBrush().getColor().isEqual(UColor(0x102030u)));
  // A display made directly gives the defaults to compare with, so the test does not fix what the
  // default colour and font size are.
  const UTextDisplay untouched(URectCoords{0, 0, 1, 1}, 0, nullptr, "reference");
  EXPECT_TRUE(plain->getBackgroundBrush().getColor().isEqual(untouched.getBackgroundBrush().getColor()))
      << "an unreadable colour changes nothing";
  EXPECT_EQ(plain->getFont().getSize(), untouched.getFont().getSize());
}

// "first" contains "second", which names "first" again while it is still being built. That inner
// element becomes a plain view with its own title and size, which ends the chain at the third
// level.
TEST_F(UIViewBuilderTest, ATemplateThatNamesItselfBuildsAPlainViewInsteadOfRecursing) {
  loadSkin(R"(
    <template name="first" size="0,0,50,50"><view name="second" size="1,1,20,20"/></template>
    <template name="second" size="0,0,20,20"><view name="first" title="again" size="2,2,5,5"/></template>)");
  CmRef<UView> view = build("first");
  ASSERT_TRUE(view);
  EXPECT_EQ(treeOf(*view),
            "UBaseView 0,0,50,50 title=\"first\"\n"
            "  UBaseView 1,1,21,21 title=\"second\"\n"
            "    UView 2,2,7,7 title=\"again\"\n");
}

// In the row the first child starts at the margin, 2, and ends at 12; the spacing of 3 puts the
// second at 15, ending at 35, and the closing margin makes 37. In the column the second child
// starts at 10 + 1 = 11.
TEST_F(UIViewBuilderTest, RowsAndColumnsLayTheirChildrenOutAndKeepTheirMinimumSize) {
  loadSkin(R"(
    <template name="main">
      <row margin="2" spacing="3" title="line"><view size="0,0,10,10"/><view size="0,0,20,5"/></row>
      <col margin="0" spacing="1" width="50"><view size="0,0,10,10"/><view size="0,0,20,5"/></col>
    </template>)");
  CmRef<UView> view = build("main");
  ASSERT_TRUE(view);
  const std::vector<UView*> groups = view->getSubviews();
  ASSERT_EQ(groups.size(), 2u);
  ASSERT_TRUE(groups[0]->isKindOf("URowColumn"));
  EXPECT_STREQ(groups[0]->getName(), "line");
  const std::vector<UView*> inRow = groups[0]->getSubviews();
  ASSERT_EQ(inRow.size(), 2u);
  EXPECT_EQ(inRow[0]->getFrame().left, 2);
  EXPECT_EQ(inRow[1]->getFrame().left, 15) << "after the first and the spacing";
  EXPECT_EQ(inRow[0]->getFrame().top, inRow[1]->getFrame().top);
  EXPECT_GE(groups[0]->getWidth(), 37);
  const std::vector<UView*> inColumn = groups[1]->getSubviews();
  ASSERT_EQ(inColumn.size(), 2u);
  EXPECT_EQ(inColumn[1]->getFrame().top, 11);
  // The widest child is 20, so the width attribute acts as a lower bound and lifts the column to
  // 50.
  EXPECT_EQ(groups[1]->getWidth(), 50) << "raised to its width";
  // The template without a size fits its content.
  EXPECT_EQ(view->getWidth(), std::max(groups[0]->getFrame().right, groups[1]->getFrame().right));
  // Once built the row arranges itself again when its content changes.
  groups[0]->addSubview(new UView(URectCoords{0, 0, 5, 5}));
  // The former last child ends at 35, and the spacing of 3 puts the new one at 38, although it was
  // added with a left edge of 0.
  EXPECT_EQ(groups[0]->getLastSubview()->getFrame().left, 38);
}

TEST_F(UIViewBuilderTest, BuildingIntoAnExistingViewReplacesItsContentAndUsesTheTemplatesController) {
  CmRef<RecordingController> sub(new RecordingController);
  // The template's data attribute names this entry, so the controller passed in is used to find
  // the one that then builds the content.
  controller->subs = {{"page2", sub.get()}};
  loadSkin(R"(
    <template name="page" title="Page" size="5,6,40,30" data="page2"><view name="madeHere" size="0,0,4,4"/></template>
    <template name="main" size="0,0,10,10"/>)");
  CmRef<UBaseView> existing(new UBaseView(URectCoords{0, 0, 1, 1}, 0, "old"));
  existing->addSubview(new UView(URectCoords{0, 0, 1, 1}, "stale"));
  // build() passes no existing view, so this test sets and restores the active wizard itself.
  UIWizard* previous = UIWizard::getActive();
  UIWizard::setActive(&wizard);
  UView* made = wizard.createView("page", controller.get(), existing.get());
  UIWizard::setActive(previous);
  // The builder returns the view it was given, so the result is held as a plain pointer; the
  // reference belongs to the CmRef above.
  EXPECT_EQ(made, existing.get());
  // The template replaces frame and title too: size "5,6,40,30" gives 5,6,45,36, "old" becomes
  // "Page", and the "stale" child is gone.
  EXPECT_EQ(treeOf(*existing), "UBaseView 5,6,45,36 title=\"Page\"\n  UView 0,0,4,4 title=\"madeHere\"\n");
  EXPECT_EQ(existing->getController(), nullptr) << "an existing view keeps its own controller";
  EXPECT_EQ(sub->made, std::vector<std::string>{"madeHere"});
  EXPECT_EQ(sub->ready, std::vector<std::string>{"UBaseView:page"});
}

}  // namespace
