// Group views of user-configurable views over a fixture skin whose templates give the items'
// sizes: sharing space between sizable items, the group limits and their saturation, the
// window's size limits and maximize box, nested groups resizing their parent, and separator
// dragging with a scripted mouse.
#include "framework/desk/script/UCustomGroupView.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/runtime/FNPath.h"
#include "framework/desk/script/UCustomViewSettings.h"
#include "framework/ui/skin/UIDescription.h"
#include "framework/ui/skin/UIViewNodes.h"
#include "framework/ui/skin/UIWizard.h"
#include "framework/ui/windows/UWindow.h"
#include "tests/common/TestFolders.h"
#include "tests/framework/ui/windows/DragScript.h"

namespace {

constexpr int32_t kUnbounded = UCustomGroupView::kUnbounded;
constexpr int32_t kSizable = UCustomSettingsItem::kSizable;

std::string groupRectText(const URectCoords& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
         std::to_string(r.bottom);
}

// Makes a skin with three 100 x 50 templates the active one, so a sizable item named like a
// template gets its sizes from there. Items made through item() belong to the fixture; the
// pointers a test gets are borrowed.
class CustomGroupViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string folder = testing_support::makeTempFolder("groups");
    testing_support::writeFile(folder + "/skin.xml", R"(<skin><resources/><templates>
        <template name="tall" size="0,0,100,50"/>
        <template name="other" size="0,0,100,50"/>
        <template name="limited" size="0,0,100,50"/>
      </templates></skin>)");
    FNPath path((folder + "/skin.xml").c_str(), FPath::kFile);
    ASSERT_TRUE(wizard.load(path)) << wizard.getErrorMessage().text();
    // Remembered because wizard is a member and dies with the fixture: the global pointer must be
    // put back before that.
    previous = UIWizard::getActive();
    UIWizard::setActive(&wizard);
  }
  void TearDown() override {
    UIWizard::setActive(previous);
    // By now the test body has ended and its CmRef groups are gone, so this is the fixture's own
    // reference being given back.
    for (UCustomSettingsItem* item : items) item->release();
  }

  UCustomSettingsItem* item(const char* name, int32_t style) {
    items.push_back(new UCustomSettingsItem(name, name, "", style));
    return items.back();
  }
  void setTemplateLimits(const char* name, const URectCoords& limits) {
    // The cast and the write are unchecked, so the name must be one of the skin's templates. The
    // change lasts for one test, as each test loads its own wizard.
    static_cast<UITemplateNode*>(wizard.getDescription()->findTemplate(name))->sizeLimit = limits;
  }
  static UView* view(int32_t w, int32_t h, int32_t attachment = 0) {
    auto* v = new UView(URectCoords{0, 0, w, h});
    v->setAttachment(attachment);
    return v;
  }

  UIWizard wizard;
  UIWizard* previous = nullptr;
  std::vector<UCustomSettingsItem*> items;
};

TEST_F(CustomGroupViewTest, SizableItemsShareSpaceTheFirstThatCanAbsorbAChangeTakesItAll) {
  CmRef<UCustomGroupView> column(new UCustomGroupView(true, false, UView::kAttachAll));
  UCustomSettingsItem* tall = item("tall", kSizable);
  UCustomSettingsItem* other = item("other", kSizable);
  UCustomSettingsItem* fixed = item("fixed", 0);
  column->insertItem(tall, view(100, 50, UView::kAttachAll), 0);
  column->insertItem(other, view(100, 50, UView::kAttachAll), 1);
  column->insertItem(fixed, view(100, 40), 2);
  // The column is as high as its items together: 50 + 50 + 40 = 140.
  ASSERT_EQ(column->getHeight(), 140);

  // The freed height goes to the first sizable item only.
  column->removeItem(fixed);
  // The 40 freed by the fixed item all go to tall, 50 + 40 = 90, and so the column keeps its 140.
  EXPECT_EQ(column->viewOf(tall)->getHeight(), 90);
  EXPECT_EQ(column->viewOf(other)->getHeight(), 50);
  EXPECT_EQ(column->getHeight(), 140);
  EXPECT_EQ(column->viewOf(fixed), nullptr);

  // A new item takes its height from the first sizable item that stays above its template's
  // height; when none can give it, the column grows.
  UCustomSettingsItem* first = item("first", 0);
  column->insertItem(first, view(100, 30), 2);
  // Tall gives all 30, 90 - 30 = 60, and still stands above its template's 50.
  EXPECT_EQ(column->viewOf(tall)->getHeight(), 60);
  EXPECT_EQ(column->getHeight(), 140);
  UCustomSettingsItem* second = item("second", 0);
  column->insertItem(second, view(100, 30), 3);
  // Now tall could give only 10 and other nothing, and the 30 are not pieced together from both.
  // Both keep their heights and the column grows, 140 + 30 = 170.
  EXPECT_EQ(column->viewOf(tall)->getHeight(), 60);
  EXPECT_EQ(column->viewOf(other)->getHeight(), 50);
  EXPECT_EQ(column->getHeight(), 170);
  // The new view starts where the three before it end: 60 + 50 + 30 = 140.
  EXPECT_EQ(column->viewOf(second)->getFrame().top, 140);
}

// One group to build and the limits it must report. In a limits rectangle left and top hold the
// minimum width and height, right and bottom the maximum width and height.
struct LimitsCase {
  const char* name;
  bool vertical;
  std::vector<URectCoords> explicitLimits;  // one sizable item per entry, its template's limits
  std::vector<UPointCoords> fixedSizes;     // then one fixed item per entry (stretched across)
  URectCoords expected;
};

class GroupLimitsTest : public CustomGroupViewTest, public ::testing::WithParamInterface<LimitsCase> {};

// Fills the group from the case, sizable items first, and compares the limits as text so that a
// failure shows all four numbers.
TEST_P(GroupLimitsTest, AddUpAlongTheAxisTakeTheTightestAcrossAndSaturate) {
  const LimitsCase& c = GetParam();
  CmRef<UCustomGroupView> group(new UCustomGroupView(c.vertical, false, 0));
  // Two names, so a case may give at most two explicitLimits; a third would read past the array.
  const char* names[] = {"tall", "other"};
  for (size_t i = 0; i < c.explicitLimits.size(); ++i) {
    setTemplateLimits(names[i], c.explicitLimits[i]);
    group->insertItem(item(names[i], kSizable), view(100, 50), static_cast<int32_t>(i));
  }
  // Index 99 lies behind every item a case inserts. The fixed items share one name, which does no
  // harm because each is an object of its own.
  for (const UPointCoords& size : c.fixedSizes) group->insertItem(item("fixed", 0), view(size.x, size.y), 99);
  EXPECT_EQ(groupRectText(group->groupLimits()), groupRectText(c.expected));
}

// Two of these add up to 4,000,000,000, more than an int32_t holds, so a plain sum would overflow.
// One alone still fits.
const int32_t kHuge = 2000000000;
// The fixed column adds heights, 40 + 30 = 70, and is 100 wide; the fixed row adds widths, 100 +
// 80 = 180, and is 40 high. In the saturated cases the sum along the axis becomes kUnbounded,
// while across it the smaller value of each bound is expected: minimum 10 of 10 and 20, maximum
// 200 of 300 and 200.
INSTANTIATE_TEST_SUITE_P(
    Cases, GroupLimitsTest,
    ::testing::Values(LimitsCase{"Empty", true, {}, {}, URectCoords{}},
                      LimitsCase{"FixedColumn", true, {}, {{100, 40}, {80, 30}}, URectCoords{100, 70, 100, 70}},
                      LimitsCase{"FixedRow", false, {}, {{100, 40}, {80, 30}}, URectCoords{180, 40, 180, 40}},
                      LimitsCase{"SaturatedColumn",
                                 true,
                                 {{10, kHuge, kUnbounded, kUnbounded}, {20, kHuge, kUnbounded, kUnbounded}},
                                 {},
                                 URectCoords{10, kUnbounded, kUnbounded, kUnbounded}},
                      LimitsCase{"SaturatedRow",
                                 false,
                                 {{kHuge, 10, kUnbounded, 300}, {kHuge, 20, kUnbounded, 200}},
                                 {},
                                 URectCoords{kUnbounded, 10, kUnbounded, 200}}),
    [](const ::testing::TestParamInfo<LimitsCase>& info) { return std::string(info.param.name); });

TEST_F(CustomGroupViewTest, SizableItemsWithoutLimitsGrowOnlyWhereTheyAreAttached) {
  CmRef<UCustomGroupView> column(new UCustomGroupView(true, false, 0));
  UCustomSettingsItem* tall = item("tall", kSizable);
  column->insertItem(tall, view(120, 80, UView::kAttachRight), 0);
  // Minimum: the smaller of the template's 100 x 50 and the view's size; maximum: the view's
  // size, unbounded in width only.
  EXPECT_EQ(groupRectText(column->childLimits(column->viewOf(tall))), groupRectText(URectCoords{100, 50, kUnbounded, 80}));
  // An item that is not sizable has no room either way: minimum and maximum are both its view's
  // size, 120 x 10. The skin has no template of this name.
  UCustomSettingsItem* fixed = item("fixed", 0);
  column->insertItem(fixed, view(120, 10), 1);
  EXPECT_EQ(groupRectText(column->childLimits(column->viewOf(fixed))), groupRectText(URectCoords{120, 10, 120, 10}));
}

// Each case puts one 100 x 50 item into a root group inside a window and reads the window's
// limits: 100 + 20 = 120 wide and 50 + 20 = 70 high at the least. An unbounded maximum stays
// kUnbounded and gets no 20 added. One unbounded direction, as in the last case, is not enough for
// the maximize box.
TEST_F(CustomGroupViewTest, TheWindowFollowsTheTreesLimitsAndGetsAMaximizeBoxOnlyWhenUnbounded) {
  struct Case {
    int32_t style;
    int32_t attachment;
    URectCoords expectedLimits;
    bool maximizable;
  };
  // The root sits 10 px inside a window 20 px larger both ways.
  const Case cases[] = {
      {0, 0, URectCoords{120, 70, 120, 70}, false},
      {kSizable, UView::kAttachAll, URectCoords{120, 70, kUnbounded, kUnbounded}, true},
      {kSizable, UView::kAttachRight, URectCoords{120, 70, kUnbounded, 70}, false},
  };
  for (const Case& c : cases) {
    // Starts with the maximize style set, so the cases that expect it gone prove that the group
    // took it away.
    CmRef<UWindow> window(new UWindow(URectCoords{0, 0, 120, 70}, UWindow::kMaximizable));
    auto* root = new UCustomGroupView(true, false, UView::kAttachAll);
    root->setFrame(URectCoords{10, 10, 10, 10}, false);
    window->addSubview(root);
    // Inserted after the root has joined the window, so the new limits have to travel up from the
    // group to the window.
    root->insertItem(item("tall", c.style), view(100, 50, c.attachment), 0);
    URectCoords limits;
    window->getSizeLimits(limits);
    EXPECT_EQ(groupRectText(limits), groupRectText(c.expectedLimits)) << c.style << " " << c.attachment;
    EXPECT_EQ((window->getStyle() & UWindow::kMaximizable) != 0, c.maximizable) << c.style << " " << c.attachment;
  }
}

TEST_F(CustomGroupViewTest, ANestedGroupThatGrowsResizesItsParentAndEvensTheCrossExtents) {
  CmRef<UCustomGroupView> row(new UCustomGroupView(false, false, 0));
  // Groups are filled before they are nested, as the settings' layout does.
  auto* left = new UCustomGroupView(true, false, 0);
  auto* right = new UCustomGroupView(true, false, 0);
  left->insertItem(item("fixed", 0), view(60, 40), 0);
  right->insertItem(item("fixed", 0), view(50, 30), 0);
  row->insertSubviewAt(left, 0);
  row->insertSubviewAt(right, 1);
  // The row adds the widths, 60 + 50 = 110, and takes the larger height, 40 of 40 and 30.
  EXPECT_EQ(groupRectText(row->getFrame()), "0,0,110,40");
  // A column growing in height makes every column of the row that tall.
  right->insertItem(item("fixed", 0), view(50, 30), 1);
  // The right column is now 30 + 30 = 60 high. That is across the row's axis, so the widths and
  // the left edge at 60 stay as they were.
  EXPECT_EQ(groupRectText(right->getFrame()), "60,0,110,60");
  EXPECT_EQ(groupRectText(left->getFrame()), "0,0,60,60");
  EXPECT_EQ(groupRectText(row->getFrame()), "0,0,110,60");
}

// Two 80 high views meet at y 80. The drag asks for 70, 60 and then 10, but tall stops at its
// minimum of 40. The limits set here lie below the template's height of 50, so they, and not the
// template, decide where it stops.
TEST_F(CustomGroupViewTest, ASeparatorDragMovesBothEdgesAndStopsAtAChildsMinimum) {
  setTemplateLimits("tall", URectCoords{0, 40, kUnbounded, kUnbounded});
  setTemplateLimits("other", URectCoords{0, 40, kUnbounded, kUnbounded});
  CmRef<UCustomGroupView> column(new UCustomGroupView(true, true, 0));
  UCustomSettingsItem* tall = item("tall", kSizable);
  UCustomSettingsItem* other = item("other", kSizable);
  column->insertItem(tall, view(100, 80), 0);
  column->insertItem(other, view(100, 80), 1);
  UView* first = nullptr;
  UView* second = nullptr;
  // The edge is at 80 and the point at 82, so a hit may be slightly off the edge. The point at 40
  // is in the middle of the upper view and hits nothing.
  ASSERT_TRUE(column->findSeparator(UPointCoords{50, 82}, first, second));
  EXPECT_EQ(first, column->viewOf(tall));
  EXPECT_FALSE(column->findSeparator(UPointCoords{50, 40}, first, second));

  drag_script::DragController mouse;
  const int32_t held = UControllerFacade::kPrimaryButton;
  // The last step has no button held and ends the drag; its position does not count, as tall is at
  // its minimum already.
  mouse.steps = {{UPointCoords{50, 70}, 0, held}, {UPointCoords{50, 60}, 0, held}, {UPointCoords{50, 10}, 0, held},
                 {UPointCoords{50, 0}, 0, 0}};
  // Runs while mouseDown is still tracking. Before step 2 the moves to 70 and 60 have been
  // handled, so the views must already follow the mouse during the drag and not just at its end.
  mouse.beforeStep = [&](size_t step) {
    if (step == 2) {
      EXPECT_EQ(column->viewOf(tall)->getHeight(), 60);
      EXPECT_EQ(groupRectText(column->viewOf(other)->getFrame()), "0,60,100,160");
    }
  };
  EXPECT_TRUE(column->mouseDown(UPointCoords{50, 80}));
  // All steps were used, so the drag went on past the limit until the button was let go.
  EXPECT_EQ(mouse.next, mouse.steps.size());
  EXPECT_EQ(column->viewOf(tall)->getHeight(), 40);
  EXPECT_EQ(groupRectText(column->viewOf(other)->getFrame()), "0,40,100,160");
  // What tall loses other gains, 40 + 120 = 160, so the column itself keeps its height.
  EXPECT_EQ(column->getHeight(), 160);
}

}  // namespace
