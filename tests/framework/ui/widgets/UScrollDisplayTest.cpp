// The ticker on the headless layer's fake clock: where the second copy of the text starts, the
// pixel a tick at 150 ms, the fast one-shot run of mode 1 that stops back at the start, a click
// that stops and restarts it, drags that move the text by hand and wrap at the loop's ends, and
// the timer that goes with the ticker.
#include "framework/ui/widgets/UScrollDisplay.h"

#include <gtest/gtest.h>

#include <string>

#include "framework/ui/views/tree/UScrollView.h"
#include "framework/ui/views/values/UValueKinds.h"
#include "framework/ui/widgets/UBitmapTextDisplay.h"
#include "tests/framework/ui/widgets/RecordingBitmapFont.h"
#include "tests/framework/ui/widgets/SwitchTestSupport.h"

namespace {

using namespace switch_test;
using bitmap_text_test::kGlyphWidth;
using bitmap_text_test::newRecordingFont;
using bitmap_text_test::RecordingBitmapFont;

// The fixture holds the references to the font and the text value, so a test can change the text
// behind a ticker it has already added. Another addTicker call replaces both.
class ScrollDisplayTest : public SwitchFixture {
 protected:
  // A 100 x 20 ticker at (10, 10) in the window whose pieces are 8 pixels a character.
  UScrollDisplay* addTicker(const char* text) {
    font = CmRef<RecordingBitmapFont>(newRecordingFont());
    CmRef<UBitmapScrollDisplayDef> pieces(new UBitmapScrollDisplayDef(font.get()));
    textValue = CmRef<UStringValue>(new UStringValue(text));
    return window->add(new UScrollDisplay(URectCoords{10, 10, 110, 30}, textValue.get(), 0, pieces.get(), nullptr,
                                          "ticker"));
  }
  // Handles what is due until the fake clock shows `until` (empty peeks move it on).
  void runUntil(uint32_t until) {
    // PM_NOREMOVE leaves the message in the queue for processMessage to take. The loop goes on
    // past the time limit while events are pending, so the clock may end a little later than
    // asked.
    plat::ui::Msg m{};
    while (now() < until || hl::pendingEvents() > 0)
      if (plat::ui::peekMessage(m, plat::ui::Hwnd(), 0, 0, plat::ui::PM_NOREMOVE)) controller->processMessage();
  }
  void runFor(uint32_t ms) { runUntil(now() + ms); }

  CmRef<RecordingBitmapFont> font;
  CmRef<UStringValue> textValue;
};

// The copy starts at the larger of the text's width plus a 10-pixel gap and the 100-pixel view
// width, and that start is also the loop's length.
TEST_F(ScrollDisplayTest, TheCopyFollowsAfterTheGapOrOneViewWidthOnWhicheverIsFurther) {
  struct Case {
    const char* text;
    int32_t copyAt;
  };
  // At 8 pixels a character, 3 letters need 24 + 10 = 34 and 10 letters need 80 + 10 = 90, so both
  // fall back to 100. 12 letters need 96 + 10 = 106, which is further than the view.
  const Case cases[] = {{"abc", 100}, {"abcdefghij", 100}, {"abcdefghijkl", 12 * kGlyphWidth + 10}};
  for (const Case& c : cases) {
    UScrollDisplay* ticker = addTicker(c.text);
    const int32_t width = static_cast<int32_t>(std::string(c.text).size()) * kGlyphWidth;
    EXPECT_EQ(ticker->getPiece(0)->getFrame().width(), width) << c.text;
    EXPECT_EQ(ticker->getPiece(1)->getFrame().left, c.copyAt) << c.text;
    EXPECT_EQ(ticker->getPiece(1)->getFrame().width(), width) << c.text;
    EXPECT_EQ(ticker->getLoopLength(), c.copyAt);
    EXPECT_EQ(ticker->getScrollView()->getContentView()->getFrame().width(), c.copyAt + width);
    // The ticker is taken out and its reference given up before the next case puts another in the
    // same place.
    window->window->removeSubview(ticker);
    ticker->release();
  }
}

TEST_F(ScrollDisplayTest, ANewTextIsLaidOutAgainAndStartsFromTheBeginning) {
  UScrollDisplay* ticker = addTicker("abc");
  // A position other than 0 is set first, otherwise the check for 0 below would pass without any
  // reset.
  ticker->setPosition(40);
  textValue->setText("abcdefghijklmnop");
  deliverChanges();
  EXPECT_EQ(ticker->getPosition(), 0);
  // 16 letters make 128 pixels, and the gap brings the loop to 138.
  EXPECT_EQ(ticker->getLoopLength(), 16 * kGlyphWidth + 10);
  EXPECT_TRUE(ticker->isRunning());
}

TEST_F(ScrollDisplayTest, EachTickOf150MsMovesOnePixelAndTheLoopComesBackToTheStart) {
  UScrollDisplay* ticker = addTicker("abc");
  ASSERT_TRUE(ticker->isRunning());
  const uint32_t start = now();
  // The extra 5 ms put the check just after the third tick, well before the fourth at 600 ms.
  runUntil(start + 3 * 150 + 5);
  EXPECT_EQ(ticker->getPosition(), 3);
  EXPECT_EQ(ticker->getScrollView()->getContentView()->getFrame().left, -3) << "the strip moves with the position";
  runUntil(start + 4 * 150 + 5);
  EXPECT_EQ(ticker->getPosition(), 4);
  // The position is set to 99 in a loop of 100, so a single step has to wrap. The clock stands
  // about 605 ms after the start, and 150 ms more take in just the tick at 750.
  ticker->setPosition(ticker->getLoopLength() - 1);
  runFor(150);
  EXPECT_EQ(ticker->getPosition(), 0) << "the copy stands where the text started";
  EXPECT_TRUE(ticker->isRunning());
}

TEST_F(ScrollDisplayTest, ModeOneRunsEvery15MsByThreePixelsFromTheEndOfTheTextAndStopsAtZero) {
  UScrollDisplay* ticker = addTicker("abcdefghijklmnop");
  ticker->setMode(1);
  deliverChanges();
  EXPECT_EQ(ticker->getMode(), 1);
  // 10 + 128 - 100 = 38. From there the 100-pixel view ends at 138, exactly where the copy begins,
  // so it shows the end of the text and the gap.
  const int32_t from = 10 + 16 * kGlyphWidth - 100;
  EXPECT_EQ(ticker->getPosition(), from);
  const uint32_t start = now();
  runUntil(start + 15 + 2);
  EXPECT_EQ(ticker->getPosition(), from + 3);
  runUntil(start + 2 * 15 + 2);
  EXPECT_EQ(ticker->getPosition(), from + 6);
  // From 38 the run needs 34 steps of 3 to reach the loop's end at 138, and two are done. 60 more
  // periods are ample, and the overshoot of the last step must end at 0.
  runFor(60 * 15);
  EXPECT_EQ(ticker->getPosition(), 0);
  EXPECT_FALSE(ticker->isRunning());
  runFor(300);
  EXPECT_EQ(ticker->getPosition(), 0) << "the run is over";
}

TEST_F(ScrollDisplayTest, AClickStopsARunningTickerAndASecondClickRestartsIt) {
  UScrollDisplay* ticker = addTicker("abc");
  // The ticker starts out running, so the odd clicks stop it. Three clicks leave it stopped for
  // the check that follows.
  const std::vector<bool> expected{false, true, false};
  for (bool running : expected) {
    hl::click(plat::ui::Point{150, 120});
    runFor(40);
    EXPECT_EQ(ticker->isRunning(), running);
  }
  const int32_t stoppedAt = ticker->getPosition();
  // 600 ms would hold four ticks of a running ticker.
  runFor(600);
  EXPECT_EQ(ticker->getPosition(), stoppedAt);
}

TEST_F(ScrollDisplayTest, ADragMovesTheTextByHandAndWrapsPastEitherEndOfTheLoop) {
  struct Case {
    int32_t from;
    int32_t moveBy;
    int32_t position;
  };
  // The loop of "abc" in a 100-pixel ticker is 100 long.
  const Case cases[] = {{0, -7, 7}, {0, 5, 95}, {98, -6, 4}, {50, 30, 20}};
  UScrollDisplay* ticker = addTicker("abc");
  // The position moves against the pointer, modulo 100: 0 - 5 = -5 becomes 95, and 98 + 6 = 104
  // becomes 4.
  for (const Case& c : cases) {
    ticker->setPosition(c.from);
    hl::drag(plat::ui::Point{150, 120}, plat::ui::Point{150 + c.moveBy, 120}, 4, 40);
    // The 60 ms cover the drag's 40 and still end before a full 150 ms tick period, so the
    // expected position is the drag's alone.
    runFor(60);
    EXPECT_EQ(ticker->getPosition(), c.position) << c.from << " by " << c.moveBy;
    EXPECT_TRUE(ticker->isRunning()) << "a drag keeps the running state";
  }
}

TEST_F(ScrollDisplayTest, TheTimerGoesWithTheTickerAndTheDefaultPiecesAreTextDisplays) {
  const size_t before = hl::countTimers();
  auto* ticker = new UScrollDisplay(URectCoords{0, 0, 100, 20}, nullptr, 0, nullptr, nullptr, nullptr);
  // The timer exists from construction on, without a window, because the ticker starts out
  // running.
  EXPECT_EQ(hl::countTimers(), before + 1);
  EXPECT_STREQ(ticker->getPiece(0)->getClassName(), "UTextDisplay");
  // Without a text the piece has no width, so the loop is one view width.
  EXPECT_EQ(ticker->getLoopLength(), 100);
  ticker->setRunning(false);
  EXPECT_EQ(hl::countTimers(), before);
  // The timer is started again so that the release has one to take away; a stopped ticker would
  // prove nothing.
  ticker->setRunning(true);
  ticker->release();
  EXPECT_EQ(hl::countTimers(), before);
  UView plain(URectCoords{0, 0, 10, 10});
  CmRef<UScrollDisplayDef> pieces(new UScrollDisplayDef);
  // The base definition measures a view that is not one of its text pieces as 0.
  EXPECT_EQ(pieces->measurePiece(&plain), 0);
}

}  // namespace
