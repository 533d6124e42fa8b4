// The keyboard view: presses counted from MIDI and the mouse, the per-key setters and their
// bounds, the navigation it takes, the bitmap set by scale, and its pictures at the three scales
// (labels, held keys, the selected key's marker, the used-key lines and the key-switch marks).
#include "editor/views/KeyboardView.h"

#include <gtest/gtest.h>

#include "editor/views/CColorRGBA.h"
#include "platform/ui/Headless.h"
#include "tests/editor/views/KeyboardViewFixture.h"
#include "tests/framework/ui/windows/DrawnView.h"
#include "tests/platform/ui/DrawingFixture.h"

namespace {

using namespace keyboard_test;

class KeyboardViewTest : public ::testing::Test {
 protected:
  // The layer stays: the library's application, which lives as long as the program, uses it.
  void SetUp() override {
    if (!plat::ui::isInitialized()) {
      ASSERT_TRUE(plat::ui::init(plat::ui::BackendKind::Headless));
    }
  }

  // A keyboard of 600 × 60 at the origin, with the tests' bitmaps.
  static KeyboardView* keyboard(double zoom, int32_t firstKey, KeyboardListener* listener = nullptr) {
    auto* view = new KeyboardView(URectCoords{0, 0, 600, kOctaveHeight}, listener, nullptr);
    giveImages(*view);
    NavigationState state;
    state.zoomX = zoom;
    state.scrollX = firstKey / 128.0;
    view->setNavigationState(state);
    return view;
  }
};

uint32_t rgb(const CColorRGBA& c) { return (uint32_t{c.red} << 16) | (uint32_t{c.green} << 8) | c.blue; }

TEST_F(KeyboardViewTest, AKeyStaysHeldUntilEveryPressIsReleased) {
  CmRef<KeyboardView> view(keyboard(1.0, 48));
  view->setKeyPressed(60, true);   // MIDI
  view->setKeyPressed(60, true);   // the mouse
  view->setKeyPressed(60, false);  // MIDI lets go
  EXPECT_EQ(view->getPressedCount(60), 1);
  view->setKeyPressed(60, false);
  EXPECT_EQ(view->getPressedCount(60), 0);
  view->setKeyPressed(60, false);  // released while not held
  EXPECT_EQ(view->getPressedCount(60), 0);
  view->setKeyPressed(200, true);  // clamped onto the keyboard's ends
  view->setKeyPressed(-5, true);
  EXPECT_EQ(view->getPressedCount(127), 1);
  EXPECT_EQ(view->getPressedCount(0), 1);
  view->clearPressedKeys();
  EXPECT_EQ(view->getPressedCount(127), 0);
  EXPECT_TRUE(view->isDirty());
}

TEST_F(KeyboardViewTest, CountsAndMarksOutsideTheKeyboardAreIgnored) {
  CmRef<KeyboardView> view(keyboard(1.0, 48));
  for (int32_t key : {-1, 128, 1000}) {
    view->setKeyCount(key, 3);
    view->setKeyMark(key, 2);
  }
  for (int32_t key = 0; key < 128; ++key) {
    ASSERT_EQ(view->getKeyCount(key), 0) << key;
    ASSERT_EQ(view->getKeyMark(key), 0) << key;
  }
  view->setKeyMark(40, -3);
  view->setKeyCount(40, 7);
  EXPECT_EQ(view->getKeyMark(40), -3);
  EXPECT_EQ(view->getKeyCount(40), 7);
  view->clearKeyCounts();
  view->clearKeyMarks();
  EXPECT_EQ(view->getKeyMark(40), 0);
  EXPECT_EQ(view->getKeyCount(40), 0);
}

TEST_F(KeyboardViewTest, TheNavigationPicksTheScaleItsBitmapsAndTheKeySizes) {
  struct Case {
    double zoom, scroll;
    double scale;
    int32_t firstKey;
  };
  const Case cases[] = {{0.0, 0.5, 0.25, 20}, {0.4, 0.5, 0.5, 64}, {0.9, 1.0, 1.0, 101}};
  CmRef<KeyboardView> view(keyboard(0.5, 36));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scale);
    view->setNavigationState(NavigationState{c.scroll, 0.2, c.zoom, 0.7});
    EXPECT_DOUBLE_EQ(view->getGeometry().scale, c.scale);
    EXPECT_EQ(view->getGeometry().firstKey, c.firstKey);
    EXPECT_DOUBLE_EQ(view->getWhiteKeyWidth(), 40 * c.scale);
    EXPECT_EQ(view->getWhiteKeyHeight(), kOctaveHeight);
    EXPECT_EQ(view->getBlackKeyWidth(), blackWidth(c.scale));
    EXPECT_EQ(view->getBlackKeyHeight(), kBlackHeight);
    NavigationState out;
    view->getNavigationState(out);
    EXPECT_DOUBLE_EQ(out.scrollX, c.scroll);
    EXPECT_DOUBLE_EQ(out.zoomX, c.zoom);
    EXPECT_DOUBLE_EQ(out.scrollY, 1.0);
    EXPECT_DOUBLE_EQ(out.zoomY, 1.0);
  }
}

TEST_F(KeyboardViewTest, ACopyKeepsItsStatesAndSharesTheBitmaps) {
  CmRef<KeyboardView> view(keyboard(1.0, 48));
  view->setKeyPressed(61, true);
  view->setSelectedKey(70);
  view->setKeyMark(30, 2);
  CmRef<KeyboardView> copy(static_cast<KeyboardView*>(view->clone()));
  EXPECT_EQ(copy->getPressedCount(61), 1);
  EXPECT_EQ(copy->getSelectedKey(), 70);
  EXPECT_EQ(copy->getKeyMark(30), 2);
  EXPECT_EQ(copy->getImage(2), view->getImage(2));
  EXPECT_EQ(copy->getBlackKeyHeight(), kBlackHeight);
  EXPECT_TRUE(copy->isKindOf("KeyboardView"));
  EXPECT_TRUE(copy->isKindOf("CView"));
}

TEST_F(KeyboardViewTest, WithoutBitmapsNothingIsDrawn) {
  auto* view = new KeyboardView(URectCoords{0, 0, 200, 40}, nullptr, nullptr);
  view->setKeyPressed(60, true);
  view->setSelectedKey(60);
  const plat::ui::Surface drawn = drawn_view::drawn(view, 0x112233);
  EXPECT_TRUE(ui_test::pixelsEqual(drawn, ui_test::solid(200, 40, 0x112233)));
}

// The pictures: the three scales with held, selected, used and marked keys.
struct Picture {
  const char* name;
  double zoom;
  int32_t firstKey;
  bool groupByCount;
  int32_t selectedKey;
  int32_t selectedVelocity;
};
const Picture kPictures[] = {
    {"scale-0.25", 0.0, 0, false, 63, 127},
    {"scale-0.5", 0.5, 48, false, 62, 0},
    {"scale-1", 1.0, 48, false, 62, 127},
    {"scale-1-grouped-from-F", 1.0, 53, true, 61, 64},
};

KeyboardView* dressed(const Picture& p) {
  auto* view = new KeyboardView(URectCoords{0, 0, 600, kOctaveHeight}, nullptr, nullptr);
  giveImages(*view);
  view->setNavigationState(NavigationState{p.firstKey / 128.0, 1.0, p.zoom, 1.0});
  view->setGroupByCount(p.groupByCount);
  for (int32_t key : {61, 64, 65}) view->setKeyPressed(key, true);
  view->setSelectedKey(p.selectedKey);
  view->setSelectedVelocity(p.selectedVelocity);
  for (int32_t key : {55, 56, 57}) view->setKeyCount(key, 2);
  for (int32_t key : {58, 59, 60}) view->setKeyCount(key, 3);
  view->setKeyCount(65, 1);
  view->setKeyMark(50, 1);
  view->setKeyMark(52, 2);
  view->setKeyMark(66, -1);
  view->setKeyMark(67, -2);
  return view;
}

TEST_F(KeyboardViewTest, PicturesAtTheThreeScales) {
  for (const Picture& p : kPictures) {
    SCOPED_TRACE(p.name);
    const plat::ui::Surface drawn = drawn_view::drawn(dressed(p), 0xFFFFFF);
    EXPECT_TRUE(ui_test::matchesGolden(drawn, std::string("keyboard/") + p.name, 0, 0.0));
  }
}

TEST_F(KeyboardViewTest, TheSelectedKeysMarkerIsTintedByItsVelocity) {
  struct Case {
    int32_t velocity;
    CColorRGBA colour;
  };
  for (const Case& c : {Case{127, {116, 196, 232, 255}}, Case{0, {74, 154, 190, 255}}, Case{63, {95, 175, 211, 255}}}) {
    Picture p = kPictures[2];
    p.selectedVelocity = c.velocity;
    CmRef<KeyboardView> view(dressed(p));
    view->addRef();
    const plat::ui::Surface drawn = drawn_view::drawn(view.get(), 0xFFFFFF);
    // D3 (62) at scale 1 from C2: x 280 + 40; the marker's side is 24 / 2 − 2 = 10, at
    // (40 − 10) / 2 − 2 + 2 = 15 in and 60 − 10 − 3 = 47 down; the tinted copy one pixel up and left.
    const int32_t x = 320 + 15, y = 47;
    EXPECT_EQ(drawn.value(x - 1, y - 1), rgb(c.colour)) << c.velocity;
    EXPECT_EQ(drawn.value(x + 9, y + 9), 0x0000FFu) << "the blue square shows below right";
  }
}

TEST_F(KeyboardViewTest, UsedKeyLinesAlternateKeyByKeyOrByRuns) {
  // Along the line's row (y 3) the colour at each white key's middle from G2 (55) to C3 (60).
  const int32_t whiteKeys[] = {55, 57, 59, 60};
  auto coloursAlong = [&](bool grouped) {
    Picture p = kPictures[2];
    p.groupByCount = grouped;
    KeyboardView* view = dressed(p);
    const KeyGeometry geometry = view->getGeometry();
    const plat::ui::Surface drawn = drawn_view::drawn(view, 0xFFFFFF);
    std::vector<uint32_t> out;
    for (int32_t key : whiteKeys) out.push_back(drawn.value(static_cast<int32_t>(geometry.keyX(key)) + 20, 3));
    return out;
  };
  const uint32_t first = rgb(KeyboardView::kUsedKeyColor1), second = rgb(KeyboardView::kUsedKeyColor2);
  // Key by key: 55 first, 56 second, 57 first, 58 second, 59 first, 60 second.
  EXPECT_EQ(coloursAlong(false), (std::vector<uint32_t>{first, first, first, second}));
  // By runs: 55-57 (count 2) first, 58-60 (count 3) second.
  EXPECT_EQ(coloursAlong(true), (std::vector<uint32_t>{first, first, second, second}));
}

}  // namespace
