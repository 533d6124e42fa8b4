// Import items dragged onto the keyboard: keys per sample by the pointer's height, one sample per
// black or white key with Ctrl, the key outlines the feedback draws, the tooltip while the drag
// is over the keyboard, and the drop that imports with the final options through the content seam.
#include "editor/views/KeyboardDropHandler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "editor/views/KeyboardView.h"
#include "framework/editing/UDragPack.h"
#include "framework/ui/windows/UWindow.h"
#include "platform/ui/Headless.h"
#include "tests/editor/views/FakeEditorContent.h"
#include "tests/editor/views/KeyboardViewFixture.h"

namespace {

using namespace keyboard_test;
using Range = KeyboardDropHandler::Range;

constexpr int32_t kCtrl = 4;

// A browser whose every pack carries `items` import items, and which notes each import.
class FakeContent final : public FakeEditorContent {
 public:
  int32_t countImportItems(UDragPack*, SamplerInstrument*) override { return items; }
  bool importItems(UDragPack*, SamplerInstrument*, CmObject* options) override {
    auto* given = dynamic_cast<KeyboardImportOptions*>(options);
    if (given) imported.push_back(*given);
    return given && succeeds;
  }

  int32_t items = 0;
  bool succeeds = true;
  std::vector<KeyboardImportOptions> imported;
};

class KeyboardViewDrop : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(plat::ui::init(plat::ui::BackendKind::Headless));
    // 80 pixels high, scale 1 from C3 (60).
    view = new KeyboardView(URectCoords{0, 0, 600, 80}, nullptr, nullptr);
    giveImages(*view);
    view->setNavigationState(NavigationState{60 / 128.0, 1.0, 1.0, 1.0});
  }
  void TearDown() override {
    view->release();
    plat::ui::shutdown();
  }
  KeyboardView* view = nullptr;
};


TEST_F(KeyboardViewDrop, TheHigherThePointTheMoreKeysEachSampleTakes) {
  struct Case {
    int32_t y;  // of 80: the ratio times 80
    int32_t keysPerSample;
  };
  const Case cases[] = {{64, 1}, {79, 1}, {30, 10}, {20, 12}, {16, 24}, {0, 72}};
  KeyboardDropHandler handler(3, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.y);
    // Over D3 in the lower row or its upper part: either way D3.
    const std::vector<Range> ranges = handler.place(*view, UPointCoords{60, c.y}, 0);
    const KeyboardImportOptions& options = handler.getOptions();
    EXPECT_EQ(options.keysPerSample, c.keysPerSample);
    EXPECT_EQ(options.mappingMode, KeyboardImportOptions::kChromatic);
    EXPECT_EQ(options.lowKey, 62);
    EXPECT_EQ(options.highKey, 62);
    EXPECT_EQ(options.lowVelocity, 0);
    EXPECT_EQ(options.highVelocity, 127);
    const int32_t span = c.keysPerSample;
    std::vector<Range> expected;
    for (int32_t n = 0, key = 62; n < 3 && key < 128; ++n, key += span) expected.push_back({key, std::min(key + span - 1, 127)});
    EXPECT_EQ(ranges, expected);
  }
}

TEST_F(KeyboardViewDrop, CtrlPutsOneSamplePerBlackOrWhiteKey) {
  KeyboardDropHandler handler(5, nullptr);
  // Over C#3 (the upper row at x 30): black keys only, stepping over E-F and B-C.
  EXPECT_EQ(handler.place(*view, UPointCoords{30, 10}, kCtrl),
            (std::vector<Range>{{61, 61}, {63, 63}, {66, 66}, {68, 68}, {70, 70}}));
  EXPECT_EQ(handler.getOptions().mappingMode, KeyboardImportOptions::kBlackKeys);
  EXPECT_EQ(handler.getOptions().keysPerSample, 1);
  // Over E3 in the lower row: white keys.
  EXPECT_EQ(handler.place(*view, UPointCoords{100, 70}, kCtrl),
            (std::vector<Range>{{64, 64}, {65, 65}, {67, 67}, {69, 69}, {71, 71}}));
  EXPECT_EQ(handler.getOptions().mappingMode, KeyboardImportOptions::kWhiteKeys);
  // Near the top of the keyboard only the samples that still find keys are placed.
  KeyboardDropHandler many(40, nullptr);
  view->setNavigationState(NavigationState{1.0, 1.0, 1.0, 1.0});  // from F7 (101)
  const std::vector<Range> placed = many.place(*view, UPointCoords{5, 70}, kCtrl);
  ASSERT_FALSE(placed.empty());
  EXPECT_EQ(placed.front().low, 101);
  EXPECT_LE(placed.back().low, 127);
  EXPECT_LT(placed.size(), 40u);
}

TEST_F(KeyboardViewDrop, OutlinesFollowTheKeysEdges) {
  struct Case {
    const char* name;
    int32_t low, high;
    std::vector<UPointCoords> points;
  };
  // Scale 1 from C3: white keys 40 wide and 60 high, black keys 24 × 36; inset 1.
  const Case cases[] = {
      {"C..E", 60, 64, {{1, 1}, {1, 57}, {118, 57}, {118, 1}, {1, 1}}},
      {"C#..D#", 61, 63, {{28, 1}, {28, 34}, {41, 34}, {41, 57}, {78, 57}, {78, 34}, {88, 34}, {88, 1}, {28, 1}}},
      {"D#..D#", 63, 63, {{68, 1}, {68, 34}, {88, 34}, {88, 1}, {68, 1}}},
      {"E..G", 64, 67, {{92, 1}, {92, 36}, {81, 36}, {81, 57}, {198, 57}, {198, 36}, {188, 36}, {188, 1}, {92, 1}}},
  };
  for (const Case& c : cases) {
    const std::vector<UPointCoords> points = KeyboardDropHandler::outline(*view, c.low, c.high, 1);
    ASSERT_EQ(points.size(), c.points.size()) << c.name;
    for (size_t i = 0; i < points.size(); ++i) {
      EXPECT_EQ(points[i].x, c.points[i].x) << c.name << " point " << i;
      EXPECT_EQ(points[i].y, c.points[i].y) << c.name << " point " << i;
    }
  }
}

TEST_F(KeyboardViewDrop, TheFeedbackCoversTheOutlinesItDrewAndHidingForgetsThem) {
  UWindow window(URectCoords{0, 0, 600, 80});
  window.addSubview(view);
  UDragPack pack(nullptr, nullptr, 0);
  KeyboardDropHandler handler(2, nullptr);
  // Over D3's lower row at half height: 7 keys per sample, D3..G#3 and A3..D#4.
  UPointCoords screen{60, 40};
  view->localToScreen(screen);
  handler.move(pack, view, screen);
  const URectCoords drawn = handler.getFeedbackRect();
  EXPECT_EQ(handler.getOptions().keysPerSample, 7);
  const std::vector<UPointCoords> first = KeyboardDropHandler::outline(*view, 62, 68, 1);
  const std::vector<UPointCoords> last = KeyboardDropHandler::outline(*view, 69, 75, 1);
  EXPECT_EQ(drawn.left, std::min_element(first.begin(), first.end(), [](auto& a, auto& b) { return a.x < b.x; })->x);
  EXPECT_EQ(drawn.right - 1, std::max_element(last.begin(), last.end(), [](auto& a, auto& b) { return a.x < b.x; })->x);
  EXPECT_EQ(drawn.top, 1);
  EXPECT_EQ(drawn.bottom - 1, kOctaveHeight - 1 - 2);
  EXPECT_TRUE(handler.hide(pack, view));
  EXPECT_TRUE(handler.getFeedbackRect().isEmpty());
  window.removeSubview(view);
}

TEST_F(KeyboardViewDrop, TheOptionsDescribeThemselves) {
  KeyboardImportOptions options;
  options.lowKey = 60;
  options.mappingMode = KeyboardImportOptions::kWhiteKeys;
  CmStr text;
  options.describe(text);
  EXPECT_STREQ(text.text(), "Key: C  3 (60)\nMap on white keys");
  options.mappingMode = KeyboardImportOptions::kChromatic;
  options.keysPerSample = 12;
  options.describe(text);
  EXPECT_STREQ(text.text(), "Key: C  3 (60)\nMap chromatic, 12 keys per sample");
}

TEST_F(KeyboardViewDrop, ADragOfImportItemsShowsItsOptionsAndDropsThem) {
  FakeContent content;
  CmStr tip;
  view->getToolTipText(tip, UPointCoords{60, 70});
  EXPECT_STREQ(tip.text(), "Key: D  3 (62)");
  view->getToolTipText(tip, UPointCoords{600, 70});
  EXPECT_STREQ(tip.text(), "") << "outside the view";

  UDragPack plain(nullptr, nullptr, 0);
  EXPECT_FALSE(view->dragEnter(UPointCoords{60, 70}, &plain)) << "no import items";
  EXPECT_EQ(plain.getFeedback(), nullptr);

  content.items = 2;
  UDragPack pack(nullptr, nullptr, 0);
  ASSERT_TRUE(view->dragEnter(UPointCoords{60, 70}, &pack));
  auto* handler = dynamic_cast<KeyboardDropHandler*>(pack.getFeedback());
  ASSERT_NE(handler, nullptr);
  EXPECT_EQ(handler->getItemCount(), 2);
  handler->place(*view, UPointCoords{60, 20}, 0);
  view->getToolTipText(tip, UPointCoords{60, 20});
  EXPECT_STREQ(tip.text(), "Key: D  3 (62)\nMap chromatic, 12 keys per sample");

  // Without a target program (the instrument's current one) the drop imports nothing.
  EXPECT_EQ(view->drop(UPointCoords{60, 20}, &pack), UDragPack::kNothing);
  EXPECT_TRUE(content.imported.empty());
  ASSERT_TRUE(view->dragEnter(UPointCoords{60, 70}, &pack));
  handler = dynamic_cast<KeyboardDropHandler*>(pack.getFeedback());
  auto* program = reinterpret_cast<ProgramNode*>(&content);  // only compared, never used
  handler->getOptions().targetProgram = program;
  handler->place(*view, UPointCoords{60, 20}, 0);
  EXPECT_EQ(view->drop(UPointCoords{60, 20}, &pack), UDragPack::kCopied);
  ASSERT_EQ(content.imported.size(), 1u);
  EXPECT_TRUE(content.imported[0].final);
  EXPECT_EQ(content.imported[0].keysPerSample, 12);
  EXPECT_EQ(content.imported[0].lowKey, 62);
  EXPECT_EQ(content.imported[0].targetProgram, program);
  view->getToolTipText(tip, UPointCoords{60, 70});
  EXPECT_STREQ(tip.text(), "Key: D  3 (62)") << "the drag is over";

  content.succeeds = false;
  ASSERT_TRUE(view->dragEnter(UPointCoords{60, 70}, &pack));
  dynamic_cast<KeyboardDropHandler*>(pack.getFeedback())->getOptions().targetProgram = program;
  EXPECT_EQ(view->drop(UPointCoords{60, 20}, &pack), UDragPack::kNothing);
}

}  // namespace
