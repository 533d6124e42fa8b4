// The bitmap scroll bar over a bitmap set drawn in code: its geometry from the arrow bitmaps, the
// thumb for value and page, the held arrow's and the held track's repeat on the fake clock (the
// track turning into a thumb drag), a bar too short for its track, the scheme's factory choosing
// it from the active skin, and the goldens of a vertical and a horizontal bar.
#include "framework/ui/windows/controls/UBitmapScrollBar.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/core/FMessage.h"
#include "framework/ui/graphics/ISkinLookup.h"
#include "framework/ui/graphics/UBitmap.h"
#include "framework/ui/graphics/UDIBitmap.h"
#include "framework/ui/graphics/UScheme.h"
#include "framework/ui/graphics/UScrollBarBitmaps.h"
#include "framework/ui/windows/controls/UScrollBar.h"
#include "framework/ui/views/values/UScrollValue.h"
#include "framework/ui/windows/controller/UController.h"
#include "platform/ui/Headless.h"
#include "tests/framework/ui/windows/ControlTestSupport.h"
#include "tests/framework/ui/windows/DragScript.h"
#include "tests/framework/ui/windows/DrawnView.h"
#include "tests/platform/ui/DrawingFixture.h"

namespace {

using control_test::ControlWindow;
using drag_script::DragController;
using drag_script::Step;

// Each part in colours of its own; an arrow's first (normal) half and second (pressed) half differ.
constexpr uint32_t kArrowRgb = 0x2040C0, kPressedRgb = 0xC04020, kTrackRgb = 0xB0B0B0, kTrackAltRgb = 0x909090,
                   kThumbRgb = 0x30A030, kCapRgb = 0x105010, kEndCapRgb = 0x600060;

// A w x h bitmap: `first` up to `split` pixels along the bar (rows for vertical parts, columns
// for horizontal ones), `second` after.
CmRef<UBitmap> barPart(int32_t w, int32_t h, uint32_t first, uint32_t second, int32_t split, bool vertical) {
  CmRef<UDIBitmap> b(new UDIBitmap(UPointCoords{w, h}, 24, nullptr));
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      const uint32_t rgb = (vertical ? y : x) < split ? first : second;
      uint8_t* p = b->getRow(y) + 3 * x;
      p[0] = rgb & 0xFF;
      p[1] = (rgb >> 8) & 0xFF;
      p[2] = (rgb >> 16) & 0xFF;
    }
  return CmRef<UBitmap>(b.detach());
}

// The sixteen parts for a 12-pixel bar: 12-pixel buttons, an 8-pixel track in two greys, a thumb
// with 3-pixel caps, 2-pixel track end caps.
CmRef<UScrollBarBitmaps> fixtureSet(int32_t parts = UScrollBarBitmaps::kPartCount) {
  CmRef<UBitmapCollection> collection(new UBitmapCollection());
  const auto add = [&](CmRef<UBitmap> b) {
    if (collection->count() < parts) collection->add(b.detach());
  };
  for (int32_t i = 0; i < 2; ++i) add(barPart(12, 24, kArrowRgb, kPressedRgb, 12, true));  // 0, 1
  add(barPart(12, 8, kTrackRgb, kTrackAltRgb, 4, true));                                   // 2
  add(barPart(12, 4, kThumbRgb, kThumbRgb, 4, true));                                      // 3
  for (int32_t i = 0; i < 2; ++i) add(barPart(12, 3, kCapRgb, kCapRgb, 3, true));          // 4, 5
  for (int32_t i = 0; i < 2; ++i) add(barPart(24, 12, kArrowRgb, kPressedRgb, 12, false));  // 6, 7
  add(barPart(8, 12, kTrackRgb, kTrackAltRgb, 4, false));                                  // 8
  add(barPart(4, 12, kThumbRgb, kThumbRgb, 4, false));                                     // 9
  for (int32_t i = 0; i < 2; ++i) add(barPart(3, 12, kCapRgb, kCapRgb, 3, false));         // 10, 11
  for (int32_t i = 0; i < 2; ++i) add(barPart(12, 2, kEndCapRgb, kEndCapRgb, 2, true));    // 12, 13
  for (int32_t i = 0; i < 2; ++i) add(barPart(2, 12, kEndCapRgb, kEndCapRgb, 2, false));   // 14, 15
  return CmRef<UScrollBarBitmaps>(new UScrollBarBitmaps(collection.get()));
}

// A scroll value over 0..max with a page, a line step of 1 and a page step of 10.
UScrollValue* scrollValue(int32_t maximum, int32_t page, int32_t position) {
  auto* v = new UScrollValue();
  v->setMax(maximum);
  v->setPageSize(page);
  v->setLineStep(1);
  v->setPageStep(10);
  v->setValue(position);
  return v;
}

UPointCoords onScreen(const UView& view, UPointCoords local) { return view.localToScreen(local); }

int32_t countRgb(const plat::ui::Surface& s, uint32_t rgb) {
  int32_t n = 0;
  for (int32_t y = 0; y < s.height(); ++y)
    for (int32_t x = 0; x < s.width(); ++x)
      if ((s.rgbAt(x, y) & 0xFFFFFF) == rgb) ++n;
  return n;
}

class BitmapScrollBars : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(plat::ui::init(plat::ui::BackendKind::Headless));
    UScheme::prepareProcessSchemes();
    set = fixtureSet();
    window = std::make_unique<ControlWindow>(URectCoords{100, 100, 400, 300});
  }
  void TearDown() override {
    control_test::deliverChanges();
    window.reset();
    set = CmRef<UScrollBarBitmaps>();
    UOffscreen::releaseMeasuringDevice();
    UScheme::releaseProcessSchemes();
    plat::ui::shutdown();
  }
  // A vertical bar at (10, 10) of the window, 100 high.
  UBitmapScrollBar* verticalBar(UScrollValue* value, int32_t height = 100) {
    auto* bar = window->add(new UBitmapScrollBar(URectCoords{10, 10, 30, 10 + height}, set.get(),
                                                 UBitmapScrollBar::kVertical, value, 1, 2, 4));
    value->release();
    return bar;
  }
  // Holds the press at the bar's local point for the ticks (every 10 ms up to `until`), noting
  // the value at each step, then moves along `then`.
  std::vector<std::pair<uint32_t, int32_t>> hold(UBitmapScrollBar& bar, UPointCoords at, uint32_t until,
                                                 std::vector<UPointCoords> then = {}) {
    std::vector<std::pair<uint32_t, int32_t>> seen;
    controller.steps.clear();
    controller.next = 0;
    uint32_t t = 0;
    for (t = 10; t <= until; t += 10) controller.steps.push_back(Step{onScreen(bar, at), 0, 1, t});
    for (const UPointCoords& p : then) controller.steps.push_back(Step{onScreen(bar, p), 0, 1, t += 20});
    controller.mouse = onScreen(bar, at);
    controller.buttons = 1;
    controller.ticks = 0;
    controller.beforeStep = [&](size_t) { seen.emplace_back(controller.ticks, bar.getIntValue()); };
    bar.mouseDown(at);
    controller.beforeStep = nullptr;
    return seen;
  }
  static std::vector<uint32_t> changeTicks(const std::vector<std::pair<uint32_t, int32_t>>& seen, int32_t initial) {
    std::vector<uint32_t> out;
    for (const auto& [ticks, value] : seen) {
      if (value != initial) out.push_back(ticks);
      initial = value;
    }
    return out;
  }

  CmRef<UScrollBarBitmaps> set;
  DragController controller;
  std::unique_ptr<ControlWindow> window;
};

TEST_F(BitmapScrollBars, TheArrowBitmapsGiveThicknessButtonsAndTrack) {
  struct Case {
    int32_t style;
    URectCoords frame;
    URectCoords placed;
    int32_t button;
    int32_t track;
  } cases[] = {
      {UBitmapScrollBar::kVertical, {0, 0, 20, 100}, {0, 0, 12, 100}, 12, 76},
      {0, {0, 0, 100, 20}, {0, 0, 100, 12}, 12, 76},
      {UBitmapScrollBar::kVertical | UBitmapScrollBar::kNoArrows, {0, 0, 8, 100}, {0, 0, 8, 100}, 0, 100},
  };
  for (const Case& c : cases) {
    UBitmapScrollBar bar(c.frame, set.get(), c.style, nullptr, 1, 2, 4);
    EXPECT_TRUE(URect(bar.getFrame()).isEqual(c.placed)) << c.style;
    EXPECT_EQ(bar.getThickness(), 12);
    EXPECT_EQ(bar.getButtonLength(), c.button);
    EXPECT_EQ(bar.getTrackLength(), c.track);
    EXPECT_TRUE(bar.getStyle() & UBitmapScrollBar::kLargeSet);  // sixteen parts
    EXPECT_TRUE(bar.getValue()->isKindOf("UScrollValue"));
  }
  CmRef<UScrollBarBitmaps> small = fixtureSet(12);
  UBitmapScrollBar plain(URectCoords{0, 0, 12, 100}, small.get(), UBitmapScrollBar::kVertical, nullptr, 1, 2, 4);
  EXPECT_FALSE(plain.getStyle() & UBitmapScrollBar::kLargeSet);
}

TEST_F(BitmapScrollBars, TheThumbShowsThePageAndPositionAndAFullPageHasNone) {
  struct Case {
    int32_t maximum, page, position;
    bool room;
    int32_t start, length;
  } cases[] = {
      {100, 20, 50, true, 44, 12},   // 20 x 76 / 120 = 12; (50 x 64 / 100) + 12 + 0.5
      {100, 20, 0, true, 12, 12},
      {100, 20, 100, true, 76, 12},
      {1000, 1, 0, true, 12, 8},     // at least the caps and the minimum
      {0, 50, 0, false, 12, 76},     // the page covers the whole range
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.maximum * 1000 + c.position);
    UBitmapScrollBar* bar = verticalBar(scrollValue(c.maximum, c.page, c.position));
    const URect thumb = bar->thumbRect();
    EXPECT_EQ(!bar->hasNoThumbRoom(), c.room);
    EXPECT_EQ(thumb.top, c.start);
    EXPECT_EQ(thumb.height(), c.length);
    window->window->removeSubview(bar);
    bar->release();
  }
  // Drawn, the full page shows track and arrows but no thumb.
  auto* full = new UBitmapScrollBar(URectCoords{0, 0, 12, 100}, set.get(), UBitmapScrollBar::kVertical,
                                    nullptr, 1, 2, 4);
  const plat::ui::Surface picture = drawn_view::drawn(full);
  EXPECT_EQ(countRgb(picture, kThumbRgb), 0);
  EXPECT_EQ(countRgb(picture, kCapRgb), 0);
  EXPECT_GT(countRgb(picture, kTrackRgb), 0);
  EXPECT_EQ(countRgb(picture, kArrowRgb), 2 * 12 * 12);
}

TEST_F(BitmapScrollBars, AHeldArrowStepsAtOnceAfter500MsThenEvery20) {
  struct Case {
    UPointCoords at;
    int32_t direction;
  } cases[] = {{{5, 5}, -1}, {{5, 95}, +1}};
  for (const Case& c : cases) {
    UBitmapScrollBar* bar = verticalBar(scrollValue(100, 20, 50));
    const auto seen = hold(*bar, c.at, 600);
    EXPECT_EQ(changeTicks(seen, 50), (std::vector<uint32_t>{0, 500, 520, 540, 560, 580, 600})) << c.direction;
    EXPECT_EQ(bar->getIntValue(), 50 + 7 * c.direction);
    EXPECT_EQ(bar->getPressedPart(), UBitmapScrollBar::kNone);
    window->window->removeSubview(bar);
    bar->release();
  }
}

TEST_F(BitmapScrollBars, HoldingOnTheTrackPagesTowardsTheMouseThenDragsTheThumb) {
  UBitmapScrollBar* bar = verticalBar(scrollValue(100, 20, 0));
  // Below the thumb (12..24): pages of 10 until the thumb's end reaches y 80 at value 90 (thumb
  // 70..82); from then on the thumb follows the mouse, grabbed 10 pixels below its top.
  const auto seen = hold(*bar, {5, 80}, 800, {{5, 60}});
  std::vector<int32_t> values;
  for (const auto& [ticks, value] : seen)
    if (values.empty() || values.back() != value) values.push_back(value);
  ASSERT_GE(values.size(), 3u);
  EXPECT_EQ(values[0], 10);
  EXPECT_EQ(values[8], 90);
  // (60 - 10 - 12) x 100 / 64, rounded: no page could have gone back up.
  EXPECT_EQ(bar->getIntValue(), 59);
}

TEST_F(BitmapScrollBars, ABarShorterThanItsArrowsShowsOnlyTheArrowsAtHalfTheBarEach) {
  UBitmapScrollBar* bar = verticalBar(scrollValue(100, 20, 50), 20);
  bar->addRef();
  window->window->removeSubview(bar);
  const plat::ui::Surface picture = drawn_view::drawn(bar);
  EXPECT_TRUE(bar->isTooShort());
  EXPECT_TRUE(URect(bar->firstButtonRect()).isEqual(URectCoords{0, 0, 12, 10}));
  EXPECT_TRUE(URect(bar->secondButtonRect()).isEqual(URectCoords{0, 10, 12, 20}));
  EXPECT_EQ(countRgb(picture, kTrackRgb) + countRgb(picture, kThumbRgb), 0);
  EXPECT_EQ(countRgb(picture, kArrowRgb), 12 * 20);
  // A press on the lower half steps down.
  controller.steps.clear();
  controller.next = 0;
  window->add(bar);
  controller.mouse = onScreen(*bar, UPointCoords{5, 15});
  bar->mouseDown(UPointCoords{5, 15});
  EXPECT_EQ(bar->getIntValue(), 51);
}

// A skin with a "scrollbar" collection of some size and perhaps the native variable.
class ScrollBarSkin final : public ISkinLookup {
 public:
  bool findColor(const char*, UColor&) override { return false; }
  UBitmapCollection* findBitmapCollection(const char* name) override {
    return std::string(name) == "scrollbar" ? collection.get() : nullptr;
  }
  bool findVariable(const char* name, int32_t& out) override {
    if (std::string(name) != "Use Native Scrollbars" || native < 0) return false;
    out = native;
    return true;
  }
  CmRef<UBitmapCollection> collection{new UBitmapCollection()};
  int32_t native = -1;  // -1: the skin has no such variable
};

TEST_F(BitmapScrollBars, TheFactoryMakesABitmapBarForAnActiveSkinUnlessItAsksForNativeBars) {
  struct Case {
    bool skin;
    int32_t parts;
    int32_t native;
    const char* made;
  } cases[] = {
      {true, 16, -1, "UBitmapScrollBar"}, {true, 12, 0, "UBitmapScrollBar"}, {true, 16, 1, "UScrollBar"},
      {true, 11, -1, "UScrollBar"},       {false, 16, -1, "UScrollBar"},
  };
  for (const Case& c : cases) {
    ScrollBarSkin skin;
    for (int32_t i = 0; i < c.parts; ++i) skin.collection->add(barPart(12, 24, kArrowRgb, kPressedRgb, 12, true).detach());
    skin.native = c.native;
    ISkinLookup* before = ISkinLookup::install(c.skin ? &skin : nullptr);
    UView* made = UScheme::getCurrent()->createControl(UScheme::kScrollBar, URectCoords{0, 0, 16, 100}, 1, nullptr, "");
    ISkinLookup::install(before);
    ASSERT_NE(made, nullptr);
    EXPECT_STREQ(made->getClassName(), c.made) << c.parts << "/" << c.native;
    if (made->isKindOf("UBitmapScrollBar")) {
      EXPECT_TRUE(static_cast<UBitmapScrollBar*>(made)->isVerticalBar());
    }
    made->release();
  }
}

using BitmapScrollBarLooks = control_test::ControlLooks;

// A bar each way at 30 of 0..100 with a page of 25 and the track's end caps, against
// tests/data/golden/scrollbars/<way>.png.
TEST_F(BitmapScrollBarLooks, AVerticalAndAHorizontalBarDrawTheirGoldens) {
  CmRef<UScrollBarBitmaps> set = fixtureSet();
  struct Case {
    const char* way;
    int32_t style;
    URectCoords frame;
  } cases[] = {
      {"vertical", UBitmapScrollBar::kVertical | UBitmapScrollBar::kTrackCaps, {0, 0, 12, 120}},
      {"horizontal", UBitmapScrollBar::kTrackCaps, {0, 0, 120, 12}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.way);
    auto* bar = new UBitmapScrollBar(c.frame, set.get(), c.style, scrollValue(100, 25, 30), 1, 2, 4);
    bar->getValue()->release();
    EXPECT_TRUE(ui_test::matchesGolden(drawn_view::drawn(bar), std::string("scrollbars/") + c.way, 0, 0.0));
  }
}

}  // namespace
