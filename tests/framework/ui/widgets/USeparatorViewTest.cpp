// Separators: how the bar settles the gap between its views, drags scripted on the input timeline
// (bounds, live and sprite dragging, stacked peers), the cursor, parent resizes that keep the
// minimum sizes, and the stored positions.
#include "framework/ui/widgets/USeparatorView.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/core/FAttributes.h"
#include "framework/ui/graphics/UCursor.h"
#include "framework/ui/graphics/UDIBitmap.h"
#include "tests/framework/ui/widgets/PanelWindowSupport.h"

namespace separator_test {
namespace {

namespace ui = plat::ui;
namespace hl = plat::ui::headless;
using native_window_test::SpyController;

// Gives left, top, right and bottom as one string, so the tables can hold expected frames as text
// and a failure prints all four edges.
std::string rectText(const URectCoords& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
         std::to_string(r.bottom);
}

// Records the tick of every change of its size.
class Pane final : public UView {
 public:
  // A pane is an ordinary view that also logs when it is resized. The number of entries tells how
  // often the bar changed it, and their values tell whether that was during a drag or after it.
  explicit Pane(const URectCoords& frame) : UView(frame) {}
  bool sizeChanged(const URectCoords& oldBounds) override {
    changeTicks.push_back(plat::ui::tickCount());
    return UView::sizeChanged(oldBounds);
  }
  std::vector<uint32_t> changeTicks;
};

// When the gap is smaller than the bar, each view gives up half of what is missing, rounded down,
// unless a keep style puts it all on one of them. The bar then fills the gap.
TEST(SeparatorConstruction, TheBarSettlesTheGapBetweenItsViews) {
  struct Case {
    const char* what;
    int32_t style;
    int32_t bitmapAcross;  // 0: no bitmap
    URectCoords first, second;
    const char* firstAfter;
    const char* secondAfter;
    const char* bar;
  };
  // Touching views lack 5 pixels, and 5 / 2 = 2 from each leaves a bar of 4, from 98 to 102. An
  // overlap of 10 lacks 15, so each gives 7: 110 - 7 = 103 and 100 + 7 = 107. With a keep style
  // nothing is halved and the bar has its full thickness. The side-by-side bar runs from 10 to
  // 150, the heights both views share.
  const Case cases[] = {
      {"touching at 100: thickness 5 halved", USeparatorView::kVertical, 0, {0, 0, 200, 100}, {0, 100, 200, 200},
       "0,0,200,98", "0,102,200,200", "0,98,200,102"},
      {"overlapping by 10 first meets in the middle", USeparatorView::kVertical, 0, {0, 0, 200, 110},
       {0, 100, 200, 200}, "0,0,200,103", "0,107,200,200", "0,103,200,107"},
      {"a gap as thick as the bar stays", USeparatorView::kVertical, 0, {0, 0, 200, 95}, {0, 100, 200, 200},
       "0,0,200,95", "0,100,200,200", "0,95,200,100"},
      {"keep-tl moves only the second view", USeparatorView::kVertical | USeparatorView::kKeepTopLeft, 0,
       {0, 0, 200, 100}, {0, 100, 200, 200}, "0,0,200,100", "0,105,200,200", "0,100,200,105"},
      {"side by side, the bar spans the overlap", USeparatorView::kHorizontal, 0, {0, 10, 100, 200},
       {100, 0, 300, 150}, "0,10,98,200", "102,0,300,150", "98,10,102,150"},
      {"simple bars are 2 thick", USeparatorView::kHorizontal | USeparatorView::kSimple, 0, {0, 0, 100, 50},
       {100, 0, 200, 50}, "0,0,99,50", "101,0,200,50", "99,0,101,50"},
      {"a bitmap 8 across widens the gap to it", USeparatorView::kVertical, 8, {0, 0, 200, 100},
       {0, 100, 200, 200}, "0,0,200,96", "0,104,200,200", "0,96,200,104"},
      {"keep-br with a bitmap cuts the first view", USeparatorView::kVertical | USeparatorView::kKeepBottomRight, 8,
       {0, 0, 200, 100}, {0, 100, 200, 200}, "0,0,200,92", "0,100,200,200", "0,92,200,100"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CmRef<UView> first(new UView(c.first));
    CmRef<UView> second(new UView(c.second));
    CmRef<UDIBitmap> bitmap(c.bitmapAcross ? new UDIBitmap(UPointCoords{c.bitmapAcross, c.bitmapAcross}, 24, nullptr)
                                           : nullptr);
    CmRef<USeparatorView> bar(new USeparatorView(first.get(), second.get(), c.style, bitmap.get()));
    EXPECT_EQ(rectText(first->getFrame()), c.firstAfter);
    EXPECT_EQ(rectText(second->getFrame()), c.secondAfter);
    EXPECT_EQ(rectText(bar->getFrame()), c.bar);
    EXPECT_TRUE(bar->getFlags() & UView::kStoresState);
    if (bitmap) {
      // One reference is the test's and the other is the bar's.
      EXPECT_EQ(bitmap->getRefCount(), 2);
    }
  }
}

// By default the second view gets 0xF00 and takes up the parent's change of size; kAttachTopLeft
// gives that part to the first. In both cases the bar has the same attachment as the other view,
// so the two stay together.
TEST(SeparatorConstruction, AttachmentsLetOneViewAbsorbTheParentsResizing) {
  CmRef<UView> first(new UView(URectCoords{0, 0, 200, 100}));
  CmRef<UView> second(new UView(URectCoords{0, 100, 200, 200}));
  CmRef<USeparatorView> bar(new USeparatorView(first.get(), second.get(), USeparatorView::kVertical, nullptr));
  EXPECT_EQ(first->getAttachment(), 0x700);
  EXPECT_EQ(second->getAttachment(), 0xF00);
  EXPECT_EQ(bar->getAttachment(), 0x700);
  CmRef<USeparatorView> sideways(new USeparatorView(first.get(), second.get(),
                                                    USeparatorView::kHorizontal | USeparatorView::kAttachTopLeft, nullptr));
  EXPECT_EQ(first->getAttachment(), 0xF00);
  EXPECT_EQ(second->getAttachment(), 0xE00);
  EXPECT_EQ(sideways->getAttachment(), 0xE00);
  // "tl-max" takes the first view's width as the second minimum, which the setter keeps then.
  first->setFrame(URectCoords{0, 0, 200, 100}, false);
  // The bars made above have moved the edges of both views, so the frames are put back before the
  // next one reads them.
  second->setFrame(URectCoords{0, 100, 200, 200}, false);
  CmRef<USeparatorView> capped(new USeparatorView(first.get(), second.get(),
                                                  USeparatorView::kVertical | USeparatorView::kTopLeftMax, nullptr));
  // This call has no effect under kTopLeftMax: the minimum stays at 200, the first view's width,
  // although the bar is vertical and the height is 100. The top-left minimum can still be set.
  capped->setMinBottomRight(10);
  capped->setMinTopLeft(20);
  EXPECT_EQ(capped->getMinBottomRight(), 200);
  EXPECT_EQ(capped->getMinTopLeft(), 20);
}

TEST(SeparatorConstruction, TheStyleKeywordsGiveTheirBits) {
  std::vector<std::string> words;
  uint32_t all = 0;
  for (const UStyleWord& k : USeparatorView::kStyleKeywords) {
    words.emplace_back(k.word);
    all |= k.bits;
  }
  EXPECT_EQ(words, (std::vector<std::string>{"horizontal", "vertical", "tl-max", "br-max", "keep-tl", "keep-br",
                                             "attach-tl", "update", "multiple", "simple", "no-touch"}));
  // The eleven words cover ten bits, and 0x200 belongs to none of them. A style without the
  // vertical bit already acts as horizontal.
  EXPECT_EQ(all, 0x5FFu);
  // 0x1 for vertical and 0x40 for update; the 11 is the number of entries in the table.
  EXPECT_EQ(styleBitsOf(USeparatorView::kStyleKeywords, 11, "vertical update"), 0x41u);
}

// The views lie in a panel of 400 × 320 across the window's client.
class SeparatorWindowTest : public panel_window_test::PanelWindowTest {
 protected:
  void SetUp() override {
    PanelWindowTest::SetUp();
    openPanelWindow(400, 320, URectCoords{0, 0, 400, 320}, &spy);
  }
  Pane* pane(const URectCoords& frame) {
    auto* view = new Pane(frame);
    panel->addSubview(view);
    return view;
  }
  // The bar settles the gap as it is built, so views given as meeting at 100 end at 98 and start
  // at 102 before a test touches them. The drain clears what this leaves pending, so that a
  // scripted drag starts from a quiet queue.
  USeparatorView* separate(UView* first, UView* second, int32_t style) {
    auto* bar = new USeparatorView(first, second, style, nullptr);
    panel->addSubview(bar);
    drain();
    return bar;
  }
  // Compares by pointer, as the same number yields the same cursor object. The comparison comes
  // before the release, which gives back the reference that get handed out.
  bool showsCursor(int32_t number) {
    UCursor* wanted = UCursor::get(number);
    const bool same = controller->getCursor() == wanted;
    cmRelease(wanted);
    return same;
  }
  SpyController spy;
};

// The pointer asks for 100 pixels up, which would put the bar at -2. It stops at 35, the default
// minimum of the first view.
TEST_F(SeparatorWindowTest, ALiveDragStopsWhereTheFirstViewHasItsMinimum) {
  Pane* first = pane(URectCoords{0, 0, 200, 100});
  Pane* second = pane(URectCoords{0, 100, 200, 300});
  USeparatorView* bar = separate(first, second, USeparatorView::kVertical | USeparatorView::kUpdate);
  hl::drag(at(50, 100), at(50, 0), 10, 100);
  drain();
  EXPECT_EQ(first->getFrame().height(), USeparatorView::kDefaultMinSize);
  EXPECT_EQ(rectText(bar->getFrame()), "0,35,200,39");
  EXPECT_EQ(second->getFrame().top, 39);
  // Settling the gap can account for one entry, so more than two means that the size changed
  // repeatedly during the drag.
  EXPECT_GT(first->changeTicks.size(), 2u) << "the views follow the pointer";
  // The many steps of one drag are bracketed by a single pair of messages.
  EXPECT_EQ(spy.only({"Begin Manipulation", "End Manipulation"}),
            (std::vector<std::string>{"Begin Manipulation", "End Manipulation"}));
  EXPECT_FALSE(bar->isDragging());
  // Down past the second view's minimum: it keeps 35 less the bar.
  hl::drag(at(50, 37), at(50, 318), 10, 100);
  drain();
  // The bound is measured from the second view's far edge to the bar's near edge: 300 - 35 = 265.
  // The bar then covers 265 to 269 and the view keeps 31.
  EXPECT_EQ(bar->getFrame().top, 300 - USeparatorView::kDefaultMinSize);
}

TEST_F(SeparatorWindowTest, TopLeftMaxLetsTheBarGoOnlyThatFarPastItsLowBound) {
  Pane* first = pane(URectCoords{0, 0, 100, 200});
  Pane* second = pane(URectCoords{100, 0, 400, 200});
  USeparatorView* bar = separate(first, second, USeparatorView::kTopLeftMax | USeparatorView::kUpdate);
  // The minimum is 100 and not 98, so the first view's width was read before the gap was settled.
  ASSERT_EQ(bar->getMinBottomRight(), 100);
  hl::drag(at(100, 50), at(395, 50), 10, 100);
  drain();
  // The pointer asks for 393 and the usual bound would be 400 - 35 = 365, but this style stops the
  // bar at 35 + 100 = 135.
  EXPECT_EQ(bar->getFrame().left, USeparatorView::kDefaultMinSize + 100) << "low bound 35, plus minBottomRight";
  EXPECT_EQ(first->getFrame().right, 135);
}

// Samples, on every idle step of the drag loop, the first view's bottom and whether the sprite's
// grey lies where the pointer holds the bar.
class DragSampler final : public CmObject {
 public:
  // The sampler keeps plain references, so the window and the pane must outlive it.
  DragSampler(UWindow& window, Pane& first) : window(window), first(first) {}
  int32_t handleMessage(FMessage& message) override {
    // Returns 0 for messages other than "Idle" and 1 for those it has sampled.
    if (!message.isMessage("Idle")) return 0;
    UPointCoords pointer = UControllerFacade::get()->getMousePosition();
    window.screenToLocal(pointer);
    const ui::Surface shot = hl::capture(window.getHandle());
    // Column 20 lies within the bar's width but away from the pointer at 50. The bounds test comes
    // first, so no pixel is read outside the surface, and the mask drops the top byte before the
    // colours are compared.
    grey.push_back(shot.contains(20, pointer.y) && (shot.rgbAt(20, pointer.y) & 0xFFFFFF) == 0x787878);
    bottoms.push_back(first.getFrame().bottom);
    return 1;
  }
  UWindow& window;
  Pane& first;
  std::vector<bool> grey;
  std::vector<int32_t> bottoms;
};

TEST_F(SeparatorWindowTest, WithoutUpdateOnlyTheSpriteMovesUntilTheRelease) {
  Pane* first = pane(URectCoords{0, 0, 200, 100});
  Pane* second = pane(URectCoords{0, 100, 200, 300});
  USeparatorView* bar = separate(first, second, USeparatorView::kVertical);
  // Settling the gap has already resized the pane; without this the count of one below would
  // include it.
  first->changeTicks.clear();
  DragSampler sampler(*window, *first);
  controller->addIdleReceiver(&sampler);
  hl::drag(at(50, 100), at(50, 160), 6, 60);
  // The drag is only queued at this point, so its release is due 60 ms from now. The time has to
  // be taken before the drain moves the clock on.
  const uint32_t released = plat::ui::tickCount() + 60;
  drain();
  // The sampler lives on the stack and has to be out of the controller's list before the test
  // ends.
  controller->removeIdleReceiver(&sampler);
  // Without a sample the loop below would check nothing and still pass.
  ASSERT_FALSE(sampler.bottoms.empty());
  for (int32_t bottom : sampler.bottoms) EXPECT_EQ(bottom, 98) << "the view waits for the release";
  EXPECT_NE(std::find(sampler.grey.begin(), sampler.grey.end(), true), sampler.grey.end())
      << "the grey sprite follows the pointer";
  // One resize, no earlier than the release, shows that the new frame was applied in a single
  // step: 98 + 60 = 158.
  ASSERT_EQ(first->changeTicks.size(), 1u);
  EXPECT_GE(first->changeTicks[0], released);
  EXPECT_EQ(rectText(bar->getFrame()), "0,158,200,162");
  EXPECT_EQ(second->getFrame().top, 162);
  // Row 130 lies on the path the sprite took from 100 to 160, and outside the bar's final place at
  // 158 to 162.
  EXPECT_NE(hl::capture(window->getHandle()).rgbAt(20, 130) & 0xFFFFFF, 0x787878u) << "the sprite is gone";

  // A drag that comes back to where it began changes nothing.
  first->changeTicks.clear();
  // The press falls where the last drag left the pointer, at (50, 160), which is on the bar. The
  // waits keep the move out to 200 and the move back apart on the timeline.
  hl::press();
  hl::moveTo(at(50, 200));
  hl::wait(20);
  hl::moveTo(at(50, 160));
  hl::wait(20);
  hl::release();
  drain();
  EXPECT_TRUE(first->changeTicks.empty());
  EXPECT_EQ(rectText(bar->getFrame()), "0,158,200,162");
}

TEST_F(SeparatorWindowTest, NoTouchBarsIgnorePressesAndKeepTheCursor) {
  // 0x1 is the vertical bit alone, the control case, and 0x400 adds kNoTouch. The same steps must
  // work on the first bar and do nothing on the second.
  for (const int32_t style : {0x1, 0x1 | 0x400}) {
    SCOPED_TRACE(style);
    // The second pass needs fresh views, since the first pass has dragged its bar to 148.
    panel->removeAllSubviews();
    Pane* first = pane(URectCoords{0, 0, 200, 100});
    Pane* second = pane(URectCoords{0, 100, 200, 300});
    USeparatorView* bar = separate(first, second, style | USeparatorView::kUpdate);
    spy.seen.clear();
    // The pointer is first parked outside both views and the bar, so that the cursor seen later
    // comes from entering the bar and is not left over from the previous pass.
    hl::moveTo(at(300, 310));
    drain();
    controller->onIdle(false);  // the idle pass follows the pointer
    hl::moveTo(at(50, 100));
    drain();
    controller->onIdle(false);
    const bool touchable = !(style & USeparatorView::kNoTouch);
    EXPECT_EQ(showsCursor(UCursor::kSplitVertical), touchable);
    hl::drag(at(50, 100), at(50, 150), 5, 50);
    drain();
    EXPECT_EQ(bar->getFrame().top, touchable ? 148 : 98);
    EXPECT_EQ(spy.only({"Begin Manipulation"}).size(), touchable ? 1u : 0u);
  }
}

TEST_F(SeparatorWindowTest, AParentResizeKeepsTheMinimumsWhereBothFit) {
  Pane* first = pane(URectCoords{0, 0, 200, 100});
  Pane* second = pane(URectCoords{0, 100, 200, 320});
  USeparatorView* bar = separate(first, second, USeparatorView::kVertical);
  panel->setFrame(URectCoords{0, 0, 400, 120}, true);  // the second view keeps 18
  EXPECT_EQ(second->getFrame().height(), USeparatorView::kDefaultMinSize);
  // Losing 200 pixels would leave the second view 218 - 200 = 18 high. It is 17 short of 35, so
  // the bar moves up from 98 to 81 and the first view pays for it.
  EXPECT_EQ(rectText(bar->getFrame()), "0,81,200,85");
  EXPECT_EQ(first->getFrame().height(), 81);
  // Too small for both: the bar stays and the first view keeps its minimum.
  panel->setFrame(URectCoords{0, 0, 400, 320}, true);
  // Brings the bar from 81 to 41, so the first view is close to its minimum before the panel
  // shrinks again.
  bar->moveBy(-40, true);
  ASSERT_EQ(first->getFrame().height(), 41);
  panel->setFrame(URectCoords{0, 0, 400, 65}, true);
  EXPECT_EQ(first->getFrame().height(), 41);
  EXPECT_EQ(bar->getFrame().top, 41);
  // Both minimums and the bar need 35 + 4 + 35 = 74, more than the panel's 65. The second view
  // therefore takes what is left, 65 - 45 = 20, below its minimum.
  EXPECT_EQ(second->getFrame().height(), 20);
}

// The lower bar alone is dragged; the upper one has to follow by the same distance, so the view
// between them moves without changing its size.
TEST_F(SeparatorWindowTest, StackedMultipleBarsMoveTogether) {
  Pane* top = pane(URectCoords{0, 0, 200, 100});
  Pane* middle = pane(URectCoords{0, 100, 200, 200});
  Pane* bottom = pane(URectCoords{0, 200, 200, 300});
  const int32_t style = USeparatorView::kVertical | USeparatorView::kMultiple | USeparatorView::kUpdate;
  auto* upper = new USeparatorView(top, middle, style, nullptr);
  auto* lower = new USeparatorView(middle, bottom, style, nullptr);
  panel->addSubview(upper);
  panel->addSubview(lower);
  drain();
  hl::drag(at(50, 200), at(50, 170), 3, 30);
  drain();
  // Settled at 98 and 198, both bars move up by 30, and the middle view keeps its 96 pixels, now
  // from 72 to 168.
  EXPECT_EQ(rectText(upper->getFrame()), "0,68,200,72");
  EXPECT_EQ(rectText(lower->getFrame()), "0,168,200,172");
  EXPECT_EQ(middle->getFrame().height(), 96) << "the middle view moves whole";
  // Up to where the top view, not the middle one, reaches its minimum.
  hl::drag(at(50, 170), at(50, 20), 10, 100);
  drain();
  // The pointer asks for 150 up, but the upper bar can go only from 68 to 35. Both bars stop after
  // those 33 pixels, which puts the lower one at 135.
  EXPECT_EQ(top->getFrame().height(), USeparatorView::kDefaultMinSize);
  EXPECT_EQ(middle->getFrame().height(), 96);
  // Down again: the peer follows from the nearest.
  lower->moveBy(10, true);
  // The upper bar goes down by the same 10, from 35 to 45, and the top view grows with it.
  EXPECT_EQ(top->getFrame().height(), 45);
  EXPECT_EQ(bottom->getFrame().top, lower->getFrame().bottom);
}

TEST_F(SeparatorWindowTest, TheStateRoundTripsAndAShortRestoreChangesOnlyTheFirstViews) {
  Pane* first = pane(URectCoords{0, 0, 200, 100});
  Pane* second = pane(URectCoords{0, 100, 200, 300});
  Pane* beside = pane(URectCoords{200, 0, 400, 60});
  USeparatorView* bar = separate(first, second, USeparatorView::kVertical);
  // A further view on the first side is pulled from 60 to the bar's edge at 98, and from then on
  // it follows the bar and has its own entry in the stored list.
  bar->addTopLeftView(beside, true);
  EXPECT_EQ(beside->getFrame().bottom, 98) << "aligned with the first view's far edge";
  FAttributes stored;
  ASSERT_TRUE(bar->storeAttributes(stored));
  EXPECT_EQ(stored.getListCount("TopLeft"), 2);
  // Moves everything away from the stored state, to 98 + 50 = 148, so that the load has something
  // to restore.
  bar->moveBy(50, true);
  ASSERT_EQ(beside->getFrame().bottom, 148);
  ASSERT_TRUE(bar->loadAttributes(stored));
  EXPECT_EQ(rectText(bar->getFrame()), "0,98,200,102");
  EXPECT_EQ(rectText(first->getFrame()), "0,0,200,98");
  EXPECT_EQ(rectText(beside->getFrame()), "200,0,400,98");
  EXPECT_EQ(rectText(second->getFrame()), "0,102,200,300");

  // One "TopLeft" entry for two views; an inverted "BottomRight" entry comes back empty.
  FAttributes shortList;
  shortList.storeObject("Separator", URect(0, 60, 200, 64));
  // The entry's 50 to 80 differs from the view's 0 to 200 on purpose: only the edges across the
  // bar, 0 and 60, are to be taken over.
  shortList.appendStoredObjectToList("TopLeft", URect(50, 0, 80, 60));
  shortList.appendStoredObjectToList("BottomRight", URect(0, 90, 200, 70));
  ASSERT_TRUE(bar->loadAttributes(shortList));
  EXPECT_EQ(rectText(first->getFrame()), "0,0,200,60") << "the extent along the bar stays";
  // The second view on this side has no entry, so it stays at 98 although the stored bar lies at
  // 60.
  EXPECT_EQ(rectText(beside->getFrame()), "200,0,400,98");
  // The entry runs from 90 back to 70, and the result has its start at 90 and no height instead of
  // a negative one.
  EXPECT_EQ(rectText(second->getFrame()), "0,90,200,90");

  FAttributes none;
  // Attributes without a stored separator make the load report failure.
  EXPECT_FALSE(bar->loadAttributes(none));
}

}  // namespace
}  // namespace separator_test
