// Buttons, scroll bars, the size grip and tooltips driven through the input timeline on the
// fake clock.
#include "platform/ui/Controls.h"
#include "tests/platform/ui/HeadlessFixture.h"

namespace ui_test {
namespace {

// Queued pointer and key input goes through the message loop, and the tests then check what the
// controls told their parent or how they look. The usual order is a headless call to queue input,
// pump() or runFor() to deliver it, and commands() to pick the parent's messages out of the
// heard() log. That log grows through a test, so a count includes earlier steps unless the log was
// cleared. ScrollBars and Tooltips extend this fixture with a ready control.
class Controls : public HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    parent = topLevel(Rect{100, 100, 500, 400});
  }
  // Runs the loop until the fake clock shows `ms` more; every empty peek moves it 1 ms.
  void runFor(uint32_t ms) {
    const uint64_t end = headless::now() + ms;
    Msg m;
    // The clock is checked before each peek, so the loop ends as soon as it reaches the end time.
    // A timer due at exactly that moment may be left for the next call, which is why the timing
    // tests stop a few milliseconds to either side of a deadline.
    while (headless::now() < end) {
      if (peekMessage(m, Hwnd(), 0, 0, PM_REMOVE)) {
        translateMessage(m);
        dispatchMessage(m);
      }
    }
  }
  // Returns copies in the order of arrival, so a result stays valid after heard() is cleared.
  // Messages to other windows are skipped, so a control must have this parent to be seen here.
  std::vector<Heard> commands(uint32_t msg) {
    std::vector<Heard> out;
    for (const Heard& h : heard()) {
      if (h.hwnd == parent && h.msg == msg) out.push_back(h);
    }
    return out;
  }
  // The point is taken by value and converted in place, so the caller's point is unchanged.
  // Headless input needs screen coordinates, while the tests think in a control's own.
  Point screen(Hwnd h, Point p) {
    clientToScreen(h, p);
    return p;
  }
  Hwnd parent;
};

TEST_F(Controls, AButtonClicksForAPressReleasedOverItAndForSpace) {
  const Hwnd b = createWindowEx(0, "BUTTON", "Go", WS_CHILD | WS_VISIBLE | BS_DEFPUSHBUTTON, 10, 10, 80, 24, parent, 42);
  ASSERT_TRUE(b);
  EXPECT_EQ(sendMessage(b, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON, DLGC_DEFPUSHBUTTON);
  headless::click(screen(b, Point{40, 12}));
  pump();
  // Fatal on a mismatch, because the next lines index the first entry.
  ASSERT_EQ(commands(WM_COMMAND).size(), 1u);
  // WM_COMMAND packs the control id into the low word and the notification code into the high
  // word, with the button's handle in lParam. The 42 is the id given at creation.
  EXPECT_EQ(loWord(commands(WM_COMMAND)[0].wParam), 42);
  EXPECT_EQ(hiWord(commands(WM_COMMAND)[0].wParam), BN_CLICKED);
  EXPECT_EQ(Hwnd::fromRaw(static_cast<uint64_t>(commands(WM_COMMAND)[0].lParam)), b);
  // Pressed, then released outside: no click, and it is drawn up again.
  headless::drag(screen(b, Point{40, 12}), screen(b, Point{200, 100}), 4, 40);
  pump();
  // The count is cumulative: still one means that the drag added no click.
  EXPECT_EQ(commands(WM_COMMAND).size(), 1u);
  EXPECT_EQ(sendMessage(b, BM_GETSTATE, 0, 0) & BST_PUSHED, 0);
  // Space pressed and released clicks once.
  setFocus(b);
  headless::key(VK_SPACE);
  pump();
  EXPECT_EQ(commands(WM_COMMAND).size(), 2u);
  // The dialog code has to follow the current style, not the one the button was created with. The
  // last argument asks for a redraw.
  sendMessage(b, BM_SETSTYLE, BS_PUSHBUTTON, 1);
  EXPECT_EQ(sendMessage(b, WM_GETDLGCODE, 0, 0) & DLGC_UNDEFPUSHBUTTON, DLGC_UNDEFPUSHBUTTON);
}

TEST_F(Controls, AnOwnerDrawnButtonAsksItsParentToDraw) {
  // The class name is spelled in another case than in the test above, and both must find the same
  // class.
  const Hwnd b = createWindowEx(0, "Button", "", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, 10, 10, 80, 24, parent, 5);
  // The draw request comes with painting, so the loop has to run before the log is read.
  pump();
  const auto draws = commands(WM_DRAWITEM);
  ASSERT_FALSE(draws.empty());
  EXPECT_EQ(draws[0].wParam, 5u);
  (void)b;
}

class ScrollBars : public Controls {
 protected:
  void SetUp() override {
    Controls::SetUp();
    bar = createWindowEx(0, "Scrollbar", "", WS_CHILD | WS_VISIBLE | SBS_VERT, 300, 10, 16, 200, parent, 3);
    ASSERT_TRUE(bar);
    ScrollInfo info;
    // The mask names the fields that the call takes from the structure. With range 0 to 100 and
    // page 10, the last reachable position is 100 - 10 + 1 = 91, which the tests below rely on.
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    info.nMin = 0;
    info.nMax = 100;
    info.nPage = 10;
    info.nPos = 0;
    setScrollInfo(bar, SB_CTL, info, true);
    // Drops whatever creation and setup logged, so that the tests count just their own messages.
    heard().clear();
  }
  std::vector<std::pair<uint32_t, uint32_t>> codesAndTimes() {
    std::vector<std::pair<uint32_t, uint32_t>> out;
    for (const Heard& h : commands(WM_VSCROLL)) out.emplace_back(loWord(h.wParam), h.time);
    return out;
  }
  Hwnd bar;
};

TEST_F(ScrollBars, AHeldArrowRepeatsAfter400MsThenEvery50) {
  // The bar is 200 pixels high with a 16-pixel arrow at each end, so y 195 falls in the lower
  // arrow, which starts at 184.
  headless::moveTo(screen(bar, Point{8, 195}));
  headless::press();
  pump();
  // 520 ms covers the repeats at 400, 450 and 500 but ends before the one at 550. With the first
  // press and the closing SB_ENDSCROLL that makes five messages.
  runFor(520);
  headless::release();
  pump();
  const auto got = codesAndTimes();
  ASSERT_EQ(got.size(), 5u);
  // Times are compared with the first message, so the clock's value at the start of the test
  // doesn't matter.
  const uint32_t t0 = got[0].second;
  const uint32_t at[] = {0, 400, 450, 500};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(got[i].first, SB_LINEDOWN);
    EXPECT_EQ(got[i].second - t0, at[i]) << i;
  }
  EXPECT_EQ(got[4].first, SB_ENDSCROLL);
}

TEST_F(ScrollBars, PagePressesAndAThumbDragGiveTheirCodes) {
  headless::click(screen(bar, Point{8, 150}));  // below the thumb
  pump();
  // The bar doesn't move by itself after SB_PAGEDOWN, so the test does the owner's part. At 50 the
  // thumb starts about 83 pixels down its travel, near y 99, which puts y 30 in the page area
  // above it.
  setScrollPos(bar, SB_CTL, 50, true);
  headless::click(screen(bar, Point{8, 30}));  // above it now
  pump();
  auto got = codesAndTimes();
  // Two clicks, each a page code followed by SB_ENDSCROLL.
  ASSERT_EQ(got.size(), 4u);
  EXPECT_EQ(got[0].first, SB_PAGEDOWN);
  EXPECT_EQ(got[1].first, SB_ENDSCROLL);
  EXPECT_EQ(got[2].first, SB_PAGEUP);
  heard().clear();
  // The thumb (page 10 of 101 over a 168-pixel track) lies near the middle at position 50.
  setScrollPos(bar, SB_CTL, 0, true);
  // At position 0 the thumb covers roughly y 16 to 32, so y 20 grabs it. Moving 100 pixels over
  // about 151 pixels of travel and 91 positions gives about 60, well above the 40 demanded below.
  headless::drag(screen(bar, Point{8, 20}), screen(bar, Point{8, 120}), 5, 50);
  pump();
  std::vector<int32_t> tracks;
  // Stays -1 if SB_THUMBPOSITION does not arrive, which the comparison with the last track value
  // then catches.
  int32_t final = -1;
  std::vector<uint32_t> codes;
  for (const Heard& h : commands(WM_VSCROLL)) {
    codes.push_back(loWord(h.wParam));
    if (loWord(h.wParam) == SB_THUMBTRACK) tracks.push_back(hiWord(h.wParam));
    if (loWord(h.wParam) == SB_THUMBPOSITION) final = hiWord(h.wParam);
  }
  ASSERT_GE(tracks.size(), 3u);
  EXPECT_TRUE(std::is_sorted(tracks.begin(), tracks.end()));
  EXPECT_EQ(final, tracks.back());
  EXPECT_GT(final, 40);
  EXPECT_EQ(codes.back(), SB_ENDSCROLL);
  // The bar itself does not move: its owner sets the position.
  EXPECT_EQ(getScrollPos(bar, SB_CTL), 0);
}

// Reads the track position while it hears the bar, as scroll views do.
std::vector<std::pair<uint32_t, int32_t>> gTrackReads;
// Stands in for an owner that asks the bar for its position instead of trusting the message.
// lParam carries the bar's handle. The read happens inside the handler because the track position
// differs from the plain position just while the drag lasts.
intptr_t trackReaderProc(Hwnd h, uint32_t msg, uintptr_t w, intptr_t l) {
  if (msg == WM_VSCROLL) {
    ScrollInfo info;
    info.fMask = SIF_TRACKPOS;
    getScrollInfo(Hwnd::fromRaw(static_cast<uint64_t>(l)), SB_CTL, info);
    gTrackReads.emplace_back(loWord(w), info.nTrackPos);
    if (loWord(w) == SB_THUMBTRACK || loWord(w) == SB_THUMBPOSITION) {
      // The message holds 16 bits of the position, which is enough for this range of 0 to 100.
      // EXPECT is used because a fatal assertion needs a function that returns void.
      EXPECT_EQ(info.nTrackPos, hiWord(w));
    }
  }
  return defWindowProc(h, msg, w, l);
}

TEST_F(ScrollBars, TheOwnerReadsTheTrackPositionDuringAThumbDrag) {
  WindowClass windowClass;
  windowClass.name = "TrackReader";
  windowClass.proc = &trackReaderProc;
  ASSERT_TRUE(registerClass(windowClass));
  // This window is the bar's parent, so the scroll messages go to its procedure and not to the
  // fixture's parent.
  const Hwnd reader = createWindowEx(0, "TrackReader", "", WS_CHILD | WS_VISIBLE, 0, 0, 100, 250, parent);
  const Hwnd own = createWindowEx(0, "Scrollbar", "", WS_CHILD | WS_VISIBLE | SBS_VERT, 10, 10, 16, 200, reader, 3);
  ScrollInfo info;
  info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
  info.nMax = 100;
  info.nPage = 10;
  setScrollInfo(own, SB_CTL, info, true);
  // The vector is global and would otherwise keep reads from an earlier run.
  gTrackReads.clear();
  headless::drag(screen(own, Point{8, 20}), screen(own, Point{8, 100}), 4, 40);
  pump();
  ASSERT_GE(gTrackReads.size(), 3u);
  EXPECT_EQ(gTrackReads.back().first, SB_ENDSCROLL);
  EXPECT_EQ(gTrackReads.back().second, 0);  // the drag is over: the track position is the position again
  // The entry before SB_ENDSCROLL is the last read of the drag itself. 80 pixels come to about 48
  // positions, so 30 leaves room for rounding.
  EXPECT_GT(gTrackReads[gTrackReads.size() - 2].second, 30);
}

TEST_F(ScrollBars, KeysScrollAFocusedBarOfEitherDirection) {
  const Hwnd across = createWindowEx(0, "Scrollbar", "", WS_CHILD | WS_VISIBLE | SBS_HORZ, 10, 250, 200, 16, parent, 6);
  struct Case {
    Hwnd bar;
    uint32_t vk;
    uint32_t message;
    uint32_t code;  // SB_ENDSCROLL: nothing but the end
  };
  const Case cases[] = {
      {bar, VK_DOWN, WM_VSCROLL, SB_LINEDOWN},   {bar, VK_UP, WM_VSCROLL, SB_LINEUP},
      {bar, VK_NEXT, WM_VSCROLL, SB_PAGEDOWN},   {bar, VK_HOME, WM_VSCROLL, SB_TOP},
      {bar, VK_END, WM_VSCROLL, SB_BOTTOM},      {bar, VK_LEFT, WM_VSCROLL, SB_ENDSCROLL},
      {across, VK_RIGHT, WM_HSCROLL, SB_LINERIGHT}, {across, VK_PRIOR, WM_HSCROLL, SB_PAGELEFT},
  };
  for (const Case& c : cases) {
    heard().clear();
    // Keys go to the window with the focus, so each case has to move it to its own bar first.
    setFocus(c.bar);
    headless::key(c.vk);
    pump();
    std::vector<uint32_t> codes;
    for (const Heard& h : commands(c.message)) codes.push_back(loWord(h.wParam));
    // A key that the bar has no use for, such as Left on a vertical bar, still yields the end code
    // alone.
    const std::vector<uint32_t> expect = c.code == SB_ENDSCROLL ? std::vector<uint32_t>{SB_ENDSCROLL}
                                                                 : std::vector<uint32_t>{c.code, SB_ENDSCROLL};
    EXPECT_EQ(codes, expect) << "key " << c.vk;
  }
  // The horizontal bar's arrows and page areas work as the vertical one's.
  heard().clear();
  // x 195 lies in the right arrow and x 150 in the track between the thumb and that arrow.
  headless::click(screen(across, Point{195, 8}));
  headless::click(screen(across, Point{150, 8}));
  pump();
  std::vector<uint32_t> codes;
  for (const Heard& h : commands(WM_HSCROLL)) codes.push_back(loWord(h.wParam));
  EXPECT_EQ(codes, (std::vector<uint32_t>{SB_LINERIGHT, SB_ENDSCROLL, SB_PAGERIGHT, SB_ENDSCROLL}));
}

TEST_F(ScrollBars, PositionsClampToTheRange) {
  struct Case {
    int32_t pos;
    uint32_t page;
    int32_t expect;
  };
  // The highest position is the maximum less page - 1, or the maximum itself for page 0. So 500
  // with page 10 becomes 91, and 100 with page 0 stays. A page of 500 is cut to the 101 units of
  // the range, which leaves 0 as the one position.
  for (const Case& c : {Case{500, 10, 91}, Case{-5, 10, 0}, Case{50, 0, 50}, Case{100, 0, 100}, Case{30, 500, 0}}) {
    ScrollInfo info;
    // Without SIF_RANGE the fixture's range of 0 to 100 stays in force for every case.
    info.fMask = SIF_PAGE | SIF_POS;
    info.nPage = c.page;
    info.nPos = c.pos;
    EXPECT_EQ(setScrollInfo(bar, SB_CTL, info, false), c.expect) << c.pos << " page " << c.page;
    ScrollInfo back;
    back.fMask = SIF_ALL;
    ASSERT_TRUE(getScrollInfo(bar, SB_CTL, back));
    EXPECT_EQ(back.nPos, c.expect);
    EXPECT_LE(back.nPage, 101u);
  }
  // A disabled bar must stay silent: a click on its arrow gives not even SB_ENDSCROLL.
  EXPECT_TRUE(enableScrollBar(bar, SB_CTL, ESB_DISABLE_BOTH));
  headless::click(screen(bar, Point{8, 195}));
  pump();
  EXPECT_TRUE(commands(WM_VSCROLL).empty());
}

TEST_F(Controls, TheSizeGripResizesItsTopLevel) {
  // 384 + 16 and 284 + 16 put the grip in the lower right corner of the 400 by 300 parent.
  const Hwnd grip = createWindowEx(0, "Scrollbar", "", WS_CHILD | WS_VISIBLE | SBS_SIZEGRIP, 384, 284, 16, 16, parent, 4);
  // The pointer moves by 50 and 30, so the right edge goes from 500 to 550 and the bottom from 400
  // to 430, while the top left corner stays.
  headless::drag(screen(grip, Point{8, 8}), screen(grip, Point{58, 38}), 5, 50);
  pump();
  Rect r;
  getWindowRect(parent, r);
  EXPECT_EQ(r, (Rect{100, 100, 550, 430}));
  EXPECT_EQ(messagesOf(parent, {WM_ENTERSIZEMOVE, WM_EXITSIZEMOVE}), (std::vector<uint32_t>{WM_ENTERSIZEMOVE, WM_EXITSIZEMOVE}));
}

// A window that relays its mouse messages to the tooltip, as the framework's windows do.
Hwnd gTip;
// The tip learns of the pointer through these relayed messages. The Msg lives on the stack, which
// works because sendMessage returns after the tip has handled it. A null gTip, as before the tip
// exists and after TearDown, skips the relay.
intptr_t relayingProc(Hwnd h, uint32_t msg, uintptr_t w, intptr_t l) {
  if (msg >= WM_MOUSEFIRST && msg <= WM_MOUSELAST && gTip) {
    Msg m{h, msg, w, l, getMessageTime(), getMessagePos()};
    sendMessage(gTip, TTM_RELAYEVENT, 0, reinterpret_cast<intptr_t>(&m));
  }
  return defWindowProc(h, msg, w, l);
}

class Tooltips : public Controls {
 protected:
  void SetUp() override {
    Controls::SetUp();
    WindowClass windowClass;
    windowClass.name = "Relayer";
    windowClass.proc = &relayingProc;
    ASSERT_TRUE(registerClass(windowClass));
    host = createWindowEx(0, "Relayer", "", WS_CHILD | WS_VISIBLE, 0, 0, 400, 300, parent);
    gTip = createWindowEx(0, "tooltips_class32", "", WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP, CW_USEDEFAULT, CW_USEDEFAULT,
                          CW_USEDEFAULT, CW_USEDEFAULT, host);
    ASSERT_TRUE(gTip);
    ToolInfo tool;
    tool.hwnd = host;
    tool.uId = 1;
    // In client coordinates of the host, which lies at the parent's origin. On the screen this is
    // 110 to 210 by 110 to 160, so the point 150, 130 used below is inside.
    tool.rect = Rect{10, 10, 110, 60};
    tool.lpszText = "Cutoff frequency";
    EXPECT_EQ(sendMessage(gTip, TTM_ADDTOOLA, 0, reinterpret_cast<intptr_t>(&tool)), 1);
    sendMessage(gTip, TTM_SETTIPBKCOLOR, rgb(1, 2, 3), 0);
    sendMessage(gTip, TTM_SETTIPTEXTCOLOR, rgb(250, 240, 230), 0);
  }
  void TearDown() override {
    // Cleared before the windows go, so that the host's procedure can't relay to a tip that is
    // being destroyed.
    gTip = Hwnd();
    Controls::TearDown();
  }
  Hwnd host;
};

TEST_F(Tooltips, ShowsAfterHalfASecondOfHoverAndGoesAfterFiveSeconds) {
  headless::moveTo(Point{150, 130});
  pump();
  // One millisecond short of the half second; the next two carry the clock past it.
  runFor(499);
  EXPECT_FALSE(tooltipState(gTip).visible);
  runFor(2);
  const TooltipState shown = tooltipState(gTip);
  ASSERT_TRUE(shown.visible);
  EXPECT_EQ(shown.text, "Cutoff frequency");
  EXPECT_EQ(shown.background, rgb(1, 2, 3));
  EXPECT_EQ(shown.textColor, rgb(250, 240, 230));
  EXPECT_EQ(shown.rect.left, 150);
  EXPECT_GT(shown.rect.top, 130);
  EXPECT_GT(shown.rect.width(), 0);
  // The pointer over the tip still reaches the tool below it.
  const Point onTip{shown.rect.left + 2, shown.rect.top + 2};
  // Hit testing passes through the tip, so the host keeps getting and relaying the moves made over
  // it.
  EXPECT_EQ(windowFromPoint(onTip), host);
  headless::moveTo(onTip);
  pump();
  EXPECT_TRUE(tooltipState(gTip).visible);
  // The tip appeared near 500 ms and is due to go near 5500. This wait ends at about 5490 and the
  // next one passes the limit.
  runFor(4990 - 2);
  EXPECT_TRUE(tooltipState(gTip).visible);
  runFor(20);
  EXPECT_FALSE(tooltipState(gTip).visible);
}

TEST_F(Tooltips, APressOrLeavingTheToolHidesIt) {
  headless::moveTo(Point{150, 130});
  pump();
  runFor(510);
  ASSERT_TRUE(tooltipState(gTip).visible);
  headless::press();
  headless::release();
  pump();
  EXPECT_FALSE(tooltipState(gTip).visible);
  runFor(1000);
  EXPECT_FALSE(tooltipState(gTip).visible);  // not again until the pointer leaves the tool
  // Outside the tool but still over the host, so the host can relay the move that tells the tip
  // the pointer has left.
  headless::moveTo(Point{300, 300});
  headless::moveTo(Point{151, 131});
  pump();
  runFor(510);
  ASSERT_TRUE(tooltipState(gTip).visible);
  headless::moveTo(Point{300, 300});
  pump();
  EXPECT_FALSE(tooltipState(gTip).visible);
  // Switched off, nothing shows.
  sendMessage(gTip, TTM_ACTIVATE, 0, 0);
  headless::moveTo(Point{150, 130});
  pump();
  runFor(600);
  EXPECT_FALSE(tooltipState(gTip).visible);
}

TEST_F(Tooltips, ToolsChangeTheirTextAndGoAway) {
  ToolInfo second;
  second.hwnd = host;
  second.uId = 2;
  second.rect = Rect{200, 10, 300, 60};
  second.lpszText = reinterpret_cast<const char*>(~uintptr_t{0});  // asks back later: no text here
  sendMessage(gTip, TTM_ADDTOOLA, 0, reinterpret_cast<intptr_t>(&second));
  // The fixture's own tool counts as the first.
  EXPECT_EQ(sendMessage(gTip, TTM_GETTOOLCOUNT, 0, 0), 2);
  headless::moveTo(Point{150, 130});
  pump();
  runFor(510);
  ASSERT_TRUE(tooltipState(gTip).visible);
  ToolInfo first;
  first.hwnd = host;
  // The window and the id together name the tool, so they must match what SetUp registered for the
  // update and the removal to find it.
  first.uId = 1;
  first.lpszText = "Resonance";
  sendMessage(gTip, TTM_UPDATETIPTEXTA, 0, reinterpret_cast<intptr_t>(&first));
  // Read without pumping: the text of a visible tip changes during the call, and so does the
  // hiding after the removal below.
  EXPECT_EQ(tooltipState(gTip).text, "Resonance");
  sendMessage(gTip, TTM_DELTOOLA, 0, reinterpret_cast<intptr_t>(&first));
  EXPECT_FALSE(tooltipState(gTip).visible);
  EXPECT_EQ(sendMessage(gTip, TTM_GETTOOLCOUNT, 0, 0), 1);
  // The remaining tool has no text: hovering it shows nothing.
  headless::moveTo(Point{350, 130});
  pump();
  runFor(600);
  EXPECT_FALSE(tooltipState(gTip).visible);
}

}  // namespace
}  // namespace ui_test
