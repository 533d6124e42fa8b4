// Input through the timeline: mouse activation, cursors on disabled windows, capture,
// interpolated drags, key messages with their lParam, characters and the layout.
#include <vector>

#include "platform/ui/Cursors.h"
#include "platform/ui/Keyboard.h"
#include "tests/platform/ui/HeadlessFixture.h"

namespace ui_test {
namespace {

// Feeds scripted mouse and keyboard events through the headless timeline and checks which messages
// the windows hear, in what order and with what parameters. Calls such as press, drag or key only
// schedule input; pump delivers it, the window procedures log it, and the tests then compare the
// log. InputTest's set-up leaves one window active and the pointer over the other, and clears the
// log last so that a test starts with nothing heard. The Keyboard tests call the layout functions
// directly and need no window.
struct Step {
  Hwnd hwnd;
  uint32_t msg;
  uintptr_t wParam;
  intptr_t lParam;
};

// The heard messages other than painting, with the parameters that matter to the order.
std::vector<Step> steps() {
  std::vector<Step> out;
  for (const Heard& h : heard()) {
    if (h.msg == WM_PAINT || h.msg == WM_ERASEBKGND) continue;
    out.push_back(Step{h.hwnd, h.msg, h.wParam, h.lParam});
  }
  return out;
}

void expectSteps(const std::vector<Step>& expected) {
  const std::vector<Step> got = steps();
  // A failed size check leaves only this helper, not the calling test. It also keeps the loop
  // below from indexing past the shorter list.
  ASSERT_EQ(got.size(), expected.size());
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].hwnd, expected[i].hwnd) << i;
    EXPECT_EQ(got[i].msg, expected[i].msg) << i;
    EXPECT_EQ(got[i].wParam, expected[i].wParam) << i;
    EXPECT_EQ(got[i].lParam, expected[i].lParam) << i;
  }
}

// Puts a handle into the form in which activation, focus and cursor messages carry it in wParam.
uintptr_t raw(Hwnd h) { return static_cast<uintptr_t>(h.raw()); }

class InputTest : public HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    a = topLevel(Rect{0, 0, 100, 100}, "A");
    b = topLevel(Rect{200, 0, 300, 100}, "B");  // made last: active and focused
    // The pointer goes over A while B is active, so a press at this spot is a click on an inactive
    // window. Pumping before the clear keeps creation and motion messages out of the tests' logs.
    headless::moveTo(Point{50, 40});
    pump();
    heard().clear();
  }
  Hwnd a, b;
};

TEST_F(InputTest, ClickOnAnInactiveWindowActivatesFocusesThenPresses) {
  ASSERT_EQ(getActiveWindow(), b);
  headless::press();
  headless::release();
  pump();
  // A's corner is at the screen's origin, so client and screen coordinates are the same here.
  const intptr_t at = makeLParam(50, 40);
  // A is asked first whether it wants activation, then B hears that it loses it before A hears
  // that it gains it, and focus follows. Both cursor messages come before the press because they
  // are sent while the input is read, whereas the button messages wait in the queue until pump
  // dispatches them.
  expectSteps({
      {a, WM_MOUSEACTIVATE, raw(a), makeLParam(HTCLIENT, WM_LBUTTONDOWN)},
      {b, WM_NCACTIVATE, 0, 0},
      {b, WM_ACTIVATE, WA_INACTIVE, static_cast<intptr_t>(a.raw())},
      {a, WM_NCACTIVATE, 1, 0},
      {a, WM_ACTIVATE, WA_CLICKACTIVE, static_cast<intptr_t>(b.raw())},
      {b, WM_KILLFOCUS, raw(a), 0},
      {a, WM_SETFOCUS, raw(b), 0},
      {a, WM_SETCURSOR, raw(a), makeLParam(HTCLIENT, WM_LBUTTONDOWN)},
      {a, WM_SETCURSOR, raw(a), makeLParam(HTCLIENT, WM_LBUTTONUP)},
      {a, WM_LBUTTONDOWN, MK_LBUTTON, at},
      {a, WM_LBUTTONUP, 0, at},
  });
  EXPECT_EQ(getActiveWindow(), a);
  EXPECT_EQ(getFocus(), a);
  EXPECT_EQ(windowFromPoint(Point{50, 40}), a);
}

TEST_F(InputTest, MouseActivateAnswersThatEatThePress) {
  struct Case {
    intptr_t answer;
    bool activates;
  };
  for (const Case& c : {Case{MA_ACTIVATEANDEAT, true}, Case{MA_NOACTIVATEANDEAT, false}}) {
    // The first case activates A, so B must be made active again or the second would have nothing
    // to refuse. The log is cleared afterwards to drop the messages of the switch.
    setActiveWindow(b);
    heard().clear();
    answers() = {{WM_MOUSEACTIVATE, c.answer}};
    headless::press();
    headless::release();
    pump();
    EXPECT_TRUE(messagesOf(a, {WM_LBUTTONDOWN}).empty()) << c.answer;
    // Only the press is eaten; its release still reaches the window.
    EXPECT_EQ(messagesOf(a, {WM_LBUTTONUP}).size(), 1u) << c.answer;
    EXPECT_EQ(getActiveWindow() == a, c.activates) << c.answer;
  }
}

// A window that repaints when a press activates it pumps the queue before the press is queued:
// a release that arrived meanwhile must still come after its press, or the button would stay
// down in the key state and every later left press would read as a right one.
intptr_t repaintingProc(Hwnd hwnd, uint32_t msg, uintptr_t wParam, intptr_t lParam) {
  heard().push_back(Heard{hwnd, msg, wParam, lParam, getMessageTime()});
  if (msg == WM_MOUSEACTIVATE) {
    Msg paint;
    // The filter lets only WM_PAINT out, but the peek still reads pending input, and that is what
    // brings the release in early. The paint message taken here is not dispatched.
    peekMessage(paint, Hwnd(), WM_PAINT, WM_PAINT, PM_REMOVE);
  }
  return defWindowProc(hwnd, msg, wParam, lParam);
}

TEST_F(InputTest, AReleaseReadWhileItsPressActivatesComesAfterThePress) {
  WindowClass repainting;
  repainting.name = "Repainting";
  repainting.proc = &repaintingProc;
  ASSERT_TRUE(registerClass(repainting));
  const Hwnd c = createWindowEx(0, "Repainting", "", WS_POPUP | WS_VISIBLE, 400, 0, 100, 100, Hwnd());
  // The new window was created last, so B is made active again to give the click something to
  // activate.
  setActiveWindow(b);
  headless::moveTo(Point{450, 40});
  pump();
  // The right button goes first so that a release lost in its round would still show as a button
  // held down in the left button's round.
  for (const headless::Button button : {headless::Button::Right, headless::Button::Left}) {
    SCOPED_TRACE(button == headless::Button::Right ? "right" : "left");
    setActiveWindow(b);
    pump();
    heard().clear();
    // A quick click: press and release in the same read.
    headless::press(button);
    headless::release(button);
    pump();
    const std::vector<uint32_t> expected = button == headless::Button::Right
                                               ? std::vector<uint32_t>{WM_RBUTTONDOWN, WM_RBUTTONUP}
                                               : std::vector<uint32_t>{WM_LBUTTONDOWN, WM_LBUTTONUP};
    EXPECT_EQ(messagesOf(c, {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_RBUTTONDOWN, WM_RBUTTONUP}), expected);
    // getKeyState sets the sign bit while a key is down, so a value of 0 or more means up.
    EXPECT_GE(getKeyState(VK_RBUTTON), 0) << "the right button is up";
    EXPECT_GE(getKeyState(VK_LBUTTON), 0) << "the left button is up";
  }
}

TEST_F(InputTest, DisabledWindowHearsOnlyWhereThePointerIs) {
  enableWindow(a, false);
  heard().clear();
  headless::moveTo(Point{60, 40});
  headless::press();
  headless::release();
  pump();
  // The disabled window gets no move or button message, only the cursor query, once for each event
  // and with HTNOWHERE in place of HTCLIENT. WM_MOUSEACTIVATE is absent as well, so B stays
  // active.
  expectSteps({
      {a, WM_SETCURSOR, raw(a), makeLParam(static_cast<uint32_t>(HTNOWHERE), WM_MOUSEMOVE)},
      {a, WM_SETCURSOR, raw(a), makeLParam(static_cast<uint32_t>(HTNOWHERE), WM_LBUTTONDOWN)},
      {a, WM_SETCURSOR, raw(a), makeLParam(static_cast<uint32_t>(HTNOWHERE), WM_LBUTTONUP)},
  });
  EXPECT_EQ(getActiveWindow(), b);
}

TEST_F(InputTest, DragUnderCaptureThatLeavesTheWindowStillReachesIt) {
  setActiveWindow(a);
  setCapture(a);
  heard().clear();
  // Two steps over 20 ms move the pointer by (50, -30) each: (50, 40), (100, 10), (150, -20). The
  // last point is outside A, to the right and above.
  headless::drag(Point{50, 40}, Point{150, -20}, 2, 20);
  pump();
  std::vector<Point> moves;
  for (const Heard& h : heard()) {
    EXPECT_EQ(h.hwnd, a);
    // While the mouse is captured no window is asked for a cursor.
    EXPECT_NE(h.msg, static_cast<uint32_t>(WM_SETCURSOR));
    // The coordinates must be unpacked as signed 16-bit values, or the -20 would read as 65516.
    if (h.msg == WM_MOUSEMOVE) moves.push_back(Point{getXLParam(h.lParam), getYLParam(h.lParam)});
  }
  EXPECT_EQ(moves, (std::vector<Point>{{50, 40}, {100, 10}, {150, -20}}));
  EXPECT_EQ(messagesOf(a, {WM_LBUTTONDOWN, WM_LBUTTONUP}), (std::vector<uint32_t>{WM_LBUTTONDOWN, WM_LBUTTONUP}));
  EXPECT_TRUE(messagesOf(b, {WM_MOUSEMOVE, WM_LBUTTONUP}).empty());
  releaseCapture();
  // Checked without pumping, since the message is sent during releaseCapture itself.
  EXPECT_EQ(messagesOf(a, {WM_CAPTURECHANGED}).size(), 1u);
}

TEST_F(InputTest, DragGivesInterpolatedMovesWithTimesAndKeyFlags) {
  setActiveWindow(a);
  heard().clear();
  const uint32_t start = tickCount();
  headless::keyDown(VK_SHIFT);
  // Four steps over 40 ms from (10, 10) to (50, 30) give a move of (10, 5) every 10 ms.
  headless::drag(Point{10, 10}, Point{50, 30}, 4, 40);
  headless::keyUp(VK_SHIFT);
  pump();
  struct Move {
    int32_t x, y;
    uint32_t at;
    uintptr_t mk;
  };
  // The first move brings the pointer to the start before the button goes down, so it carries
  // MK_SHIFT alone. Times count from the tick read before the input was scheduled.
  const Move expected[] = {
      {10, 10, 0, MK_SHIFT},
      {20, 15, 10, MK_SHIFT | MK_LBUTTON},
      {30, 20, 20, MK_SHIFT | MK_LBUTTON},
      {40, 25, 30, MK_SHIFT | MK_LBUTTON},
      {50, 30, 40, MK_SHIFT | MK_LBUTTON},
  };
  size_t i = 0;
  for (const Heard& h : heard()) {
    if (h.msg != WM_MOUSEMOVE) continue;
    // Stops an extra move from reading past the table; the count after the loop catches a missing
    // one.
    ASSERT_LT(i, std::size(expected));
    EXPECT_EQ(getXLParam(h.lParam), expected[i].x) << i;
    EXPECT_EQ(getYLParam(h.lParam), expected[i].y) << i;
    EXPECT_EQ(h.time - start, expected[i].at) << i;
    EXPECT_EQ(h.wParam, expected[i].mk) << i;
    ++i;
  }
  EXPECT_EQ(i, std::size(expected));
  for (const Heard& h : heard()) {
    if (h.msg == WM_LBUTTONUP) {
      // The release comes at the same fake time as the last move, without a delay of its own.
      EXPECT_EQ(h.time - start, 40u);
    }
  }
}

TEST_F(InputTest, SetCursorPosMovesThePointerWithAMouseMove) {
  // The target lies in B, which spans x 200 to 299, so B hears the messages although the pointer
  // started over A. The cursor query comes before the move.
  ASSERT_TRUE(setCursorPos(220, 30));
  pump();
  EXPECT_EQ(messagesOf(b, {WM_SETCURSOR, WM_MOUSEMOVE}), (std::vector<uint32_t>{WM_SETCURSOR, WM_MOUSEMOVE}));
  Point p;
  getCursorPos(p);
  EXPECT_EQ(p, (Point{220, 30}));
  headless::moveTo(Point{5, 5});
  getCursorPos(p);  // the pointer is there before the motion reaches the queue
  EXPECT_EQ(p, (Point{5, 5}));
}

TEST_F(InputTest, EachWindowRecordsTheCursorShownOverIt) {
  // A cursor made from masks: a 16 x 16 black square with a white frame around its hot spot.
  std::vector<uint8_t> andMask(32, 0), xorMask(32, 0);
  // Sets the first 8 pixels of the top row, the highest bit being the leftmost: pixel 7 is set and
  // pixel 8 is clear, as checked below.
  xorMask[0] = 0xFF;
  const Hcursor made = createCursor(0, 3, 4, 16, 16, andMask.data(), xorMask.data());
  ASSERT_TRUE(made);
  CursorImage image;
  ASSERT_TRUE(getCursorImage(made, image));
  EXPECT_EQ((std::vector<int32_t>{image.width, image.height, image.hotX, image.hotY}), (std::vector<int32_t>{16, 16, 3, 4}));
  EXPECT_TRUE(image.bit(image.xorMask, 7, 0));
  EXPECT_FALSE(image.bit(image.xorMask, 8, 0));

  const Hcursor beam = loadCursor(0, IDC_IBEAM);
  // A cursor is recorded for the window under the pointer at the time of the call, so the pointer
  // has to move to B before the second one is set.
  setCursor(made);  // the pointer is over A
  headless::moveTo(Point{250, 40});
  pump();
  setCursor(beam);
  EXPECT_EQ(headless::cursorOver(a), made);
  EXPECT_EQ(headless::cursorOver(b), beam);
  EXPECT_EQ(headless::cursorOver(child(a, Rect{1, 1, 9, 9})), made) << "a child answers for its window";
  EXPECT_TRUE(destroyCursor(made));
  // Destroying the same handle again is refused rather than repeated.
  EXPECT_FALSE(destroyCursor(made));
  EXPECT_FALSE(destroyCursor(beam)) << "system cursors are not destroyed";
  // A width of 0 gives no cursor, even with usable masks.
  EXPECT_FALSE(createCursor(0, 0, 0, 0, 16, andMask.data(), xorMask.data()));
}

TEST_F(InputTest, PressInsideAHostWindowFocusesOurWindow) {
  const Hwnd host = headless::hostWindow(Rect{400, 400, 800, 700}, "HostFrame");
  const Hwnd editor = child(host, Rect{10, 10, 210, 110});
  // The editor starts at screen (410, 410) and the knob at (415, 415) with a size of 20 x 20, so a
  // click at (420, 420) hits the knob.
  const Hwnd knob = child(editor, Rect{5, 5, 25, 25});
  pump();
  headless::click(Point{420, 420});  // on the knob
  pump();
  // The press itself goes to the knob, but focus goes to the editor, our outermost window inside
  // the host. The key typed next therefore arrives at the editor.
  EXPECT_EQ(getFocus(), editor);
  EXPECT_EQ(messagesOf(knob, {WM_LBUTTONDOWN, WM_LBUTTONUP}), (std::vector<uint32_t>{WM_LBUTTONDOWN, WM_LBUTTONUP}));
  heard().clear();
  headless::key('K');
  pump();
  EXPECT_EQ(messagesOf(editor, {WM_KEYDOWN, WM_CHAR, WM_KEYUP}), (std::vector<uint32_t>{WM_KEYDOWN, WM_CHAR, WM_KEYUP}));
}

TEST_F(InputTest, WheelAndMediaKeys) {
  setActiveWindow(a);
  heard().clear();
  headless::wheel(Point{20, 30}, -WHEEL_DELTA);
  headless::key(VK_MEDIA_PLAY_PAUSE);
  pump();
  ASSERT_EQ(messagesOf(a, {WM_MOUSEWHEEL, WM_APPCOMMAND}), (std::vector<uint32_t>{WM_MOUSEWHEEL, WM_APPCOMMAND}));
  for (const Heard& h : heard()) {
    if (h.msg == WM_MOUSEWHEEL) {
      // The delta is signed, so turning the wheel towards the user gives a negative number.
      EXPECT_EQ(getWheelDelta(h.wParam), -WHEEL_DELTA);
      EXPECT_EQ(getXLParam(h.lParam), 20);  // screen coordinates
    }
    if (h.msg == WM_APPCOMMAND) {
      EXPECT_EQ(getAppCommandLParam(h.lParam), static_cast<uint32_t>(APPCOMMAND_MEDIA_PLAY_PAUSE));
    }
  }
}

// The lParam values pack the repeat count in bits 0 to 15, the scan code in 16 to 23 and the
// extended flag in bit 24. Home is 0x01470001: count 1, scan code 0x47, extended. The release adds
// bits 30 and 31, previously down and now going up, which turns 0x01470001 into 0xC1470001.
struct KeyCase {
  const char* name;
  uint32_t vk;
  headless::KeySide side;
  uint32_t downMsg;
  uint32_t downLParam;
  uint32_t upLParam;
};

// Takes the two windows and the cleared log from InputTest and adds the parameter, so each key
// runs as a test of its own.
class KeyMessageTest : public InputTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(KeyMessageTest, PacksScanCodeExtendedBitRepeatAndTransition) {
  const KeyCase& c = GetParam();
  headless::key(c.vk, c.side);
  pump();
  std::vector<Step> keys;
  for (const Step& s : steps()) {
    // WM_CHAR lies inside the key message range and is skipped, because letters and Return produce
    // one and the other keys do not. A down and an up message remain for each case.
    if (s.msg >= WM_KEYFIRST && s.msg <= WM_KEYLAST && s.msg != WM_CHAR) keys.push_back(s);
  }
  ASSERT_EQ(keys.size(), 2u);
  EXPECT_EQ(keys[0].msg, c.downMsg);
  EXPECT_EQ(keys[0].wParam, c.vk);
  EXPECT_EQ(static_cast<uint32_t>(keys[0].lParam), c.downLParam);
  // In both families the up message is numbered one after its down message, so this holds for
  // WM_KEYDOWN and for WM_SYSKEYDOWN.
  EXPECT_EQ(keys[1].msg, c.downMsg + 1);
  EXPECT_EQ(static_cast<uint32_t>(keys[1].lParam), c.upLParam);
}

// Pairs such as Home and PadHome share a key code and a scan code and differ only in the extended
// bit. F10 arrives as a system key without Alt, so its bit 29 stays clear.
INSTANTIATE_TEST_SUITE_P(
    Keys, KeyMessageTest,
    ::testing::Values(KeyCase{"Letter", 'A', headless::KeySide::Standard, WM_KEYDOWN, 0x001E0001, 0xC01E0001},
                      KeyCase{"Home", VK_HOME, headless::KeySide::Standard, WM_KEYDOWN, 0x01470001, 0xC1470001},
                      KeyCase{"PadHome", VK_HOME, headless::KeySide::Plain, WM_KEYDOWN, 0x00470001, 0xC0470001},
                      KeyCase{"Return", VK_RETURN, headless::KeySide::Standard, WM_KEYDOWN, 0x001C0001, 0xC01C0001},
                      KeyCase{"PadEnter", VK_RETURN, headless::KeySide::Extended, WM_KEYDOWN, 0x011C0001, 0xC11C0001},
                      KeyCase{"PadDivide", VK_DIVIDE, headless::KeySide::Standard, WM_KEYDOWN, 0x01350001, 0xC1350001},
                      KeyCase{"Delete", VK_DELETE, headless::KeySide::Standard, WM_KEYDOWN, 0x01530001, 0xC1530001},
                      KeyCase{"F10", VK_F10, headless::KeySide::Standard, WM_SYSKEYDOWN, 0x00440001, 0xC0440001}),
    [](const ::testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

TEST_F(InputTest, HeldKeyRepeatsAndAltGivesSystemKeys) {
  answers() = {{WM_SYSKEYDOWN, 0}};  // keep Alt+F4 from closing the window
  headless::keyDown('A');
  // A second press without a release counts as a repeat: bit 30 says the key was already down,
  // which turns 0x001E0001 into 0x401E0001.
  headless::keyDown('A');
  headless::keyUp('A');
  headless::keyDown(VK_MENU);
  headless::key(VK_F4);
  headless::keyUp(VK_MENU);
  pump();
  std::vector<std::pair<uint32_t, uint32_t>> keys;
  for (const Step& s : steps()) {
    if (s.msg >= WM_KEYFIRST && s.msg <= WM_KEYLAST) keys.emplace_back(s.msg, static_cast<uint32_t>(s.lParam));
  }
  // Each character carries the lParam of the key press that made it. Under Alt the messages become
  // the system kind and gain bit 29, so F4 with scan code 0x3E reads 0x203E0001 going down and
  // 0xE03E0001 going up.
  const std::vector<std::pair<uint32_t, uint32_t>> expected = {
      {WM_KEYDOWN, 0x001E0001}, {WM_CHAR, 0x001E0001}, {WM_KEYDOWN, 0x401E0001}, {WM_CHAR, 0x401E0001},
      {WM_KEYUP, 0xC01E0001},   {WM_SYSKEYDOWN, 0x20380001}, {WM_SYSKEYDOWN, 0x203E0001},
      {WM_SYSKEYUP, 0xE03E0001}, {WM_SYSKEYUP, 0xE0380001},
  };
  EXPECT_EQ(keys, expected);
  EXPECT_TRUE(isWindow(a));
}

TEST_F(InputTest, TypeTextGivesKeysAndCharacters) {
  ASSERT_TRUE(headless::typeText("aB\xC3\xA9"));  // a, B, e acute
  // Refused text schedules nothing: the expected list below has no messages for it.
  EXPECT_FALSE(headless::typeText("\xE2\x82\xAC"));  // the euro sign is not Latin-1
  pump();
  std::vector<std::pair<uint32_t, uintptr_t>> got;
  for (const Step& s : steps()) {
    if (s.msg == WM_KEYDOWN || s.msg == WM_KEYUP || s.msg == WM_CHAR) got.emplace_back(s.msg, s.wParam);
  }
  // The capital B is wrapped in a press and release of Shift. The accented letter has no key on
  // this layout, so it travels as VK_PACKET, and its character is the Latin-1 code 0xE9, not the
  // two UTF-8 bytes.
  const std::vector<std::pair<uint32_t, uintptr_t>> expected = {
      {WM_KEYDOWN, 'A'},       {WM_CHAR, 'a'},     {WM_KEYUP, 'A'},       {WM_KEYDOWN, VK_SHIFT},
      {WM_KEYDOWN, 'B'},       {WM_CHAR, 'B'},     {WM_KEYUP, 'B'},       {WM_KEYUP, VK_SHIFT},
      {WM_KEYDOWN, VK_PACKET}, {WM_CHAR, 0xE9},    {WM_KEYUP, VK_PACKET},
  };
  EXPECT_EQ(got, expected);
}

struct AsciiCase {
  uint32_t vk;
  uint32_t scan;
  std::vector<uint32_t> held;  // keys down; VK_CAPITAL means Caps Lock on
  int count;
  unsigned char c;
};

TEST(Keyboard, ToAsciiFollowsTheUsLayoutInLatin1) {
  // Shift cancels Caps Lock, Control turns a letter into its control code (Z, 0x5A, becomes 0x1A),
  // and Control with Alt gives nothing. For VK_PACKET the character itself stands in the scan
  // code's place.
  const AsciiCase cases[] = {
      {'A', 0x1E, {}, 1, 'a'},
      {'A', 0x1E, {VK_SHIFT}, 1, 'A'},
      {'A', 0x1E, {VK_CAPITAL}, 1, 'A'},
      {'A', 0x1E, {VK_CAPITAL, VK_LSHIFT}, 1, 'a'},
      {'A', 0x1E, {VK_CONTROL}, 1, 0x01},
      {'Z', 0x2C, {VK_RCONTROL, VK_SHIFT}, 1, 0x1A},
      {'A', 0x1E, {VK_MENU}, 1, 'a'},
      {'A', 0x1E, {VK_CONTROL, VK_MENU}, 0, 0},
      {'1', 0x02, {VK_SHIFT}, 1, '!'},
      {VK_OEM_2, 0x35, {VK_SHIFT}, 1, '?'},
      {VK_OEM_4, 0x1A, {VK_CONTROL}, 1, 0x1B},
      {VK_NUMPAD0 + 5, 0x4C, {}, 1, '5'},
      {VK_RETURN, 0x1C, {}, 1, '\r'},
      {VK_RETURN, 0x1C, {VK_CONTROL}, 1, '\n'},
      {VK_ESCAPE, 0x01, {}, 1, 0x1B},
      {VK_F1, 0x3B, {}, 0, 0},
      {VK_HOME, 0x47, {}, 0, 0},
      {VK_PACKET, 0xE9, {}, 1, 0xE9},
  };
  for (const AsciiCase& c : cases) {
    uint8_t state[256] = {};
    // The high bit marks a key held down and the low bit a lock that is on, so Caps Lock is set
    // differently from the others.
    for (uint32_t vk : c.held) state[vk] = vk == VK_CAPITAL ? 0x01 : 0x80;
    // No case expects an x, so an output byte that was never written fails the comparison.
    char out[2] = {'x', 'x'};
    EXPECT_EQ(toAscii(c.vk, c.scan, state, out), c.count) << c.vk;
    if (c.count == 1) {
      // The cast matters for 0xE9, which would be negative where char is signed.
      EXPECT_EQ(static_cast<unsigned char>(out[0]), c.c) << c.vk;
    }
  }
}

TEST(Keyboard, VkKeyScanFindsTheKeyAndItsShift) {
  EXPECT_EQ(vkKeyScan('a'), 0x41);
  // The low byte is the key and the high byte the modifiers, 1 for Shift and 2 for Control: 0x141
  // is Shift with 0x41, and 0x241 is Control with the same key. A result of -1 means no key gives
  // the character.
  EXPECT_EQ(vkKeyScan('A'), 0x141);
  EXPECT_EQ(vkKeyScan('!'), 0x131);
  EXPECT_EQ(vkKeyScan('?'), 0x1BF);
  EXPECT_EQ(vkKeyScan(' '), 0x20);
  EXPECT_EQ(vkKeyScan('\x01'), 0x241);
  EXPECT_EQ(vkKeyScan('\xE9'), -1);
}


// A press on a child window is told to each of its ancestors first, in their own coordinates,
// up to one that asked not to be told.
TEST_F(InputTest, APressOnAChildIsToldToItsAncestorsBeforeTheChildGetsIt) {
  const Hwnd middle = child(a, Rect{10, 10, 90, 90}, "middle");
  const Hwnd inner = child(middle, Rect{5, 5, 60, 60}, "inner");
  pump();
  heard().clear();
  headless::click(Point{30, 30});
  pump();
  EXPECT_EQ(messagesOf(a, {WM_PARENTNOTIFY}).size(), 1u);
  EXPECT_EQ(messagesOf(middle, {WM_PARENTNOTIFY}).size(), 1u);
  for (const Heard& h : heard()) {
    if (h.msg != WM_PARENTNOTIFY) continue;
    EXPECT_EQ(h.wParam, static_cast<uintptr_t>(WM_LBUTTONDOWN));
    // The middle window starts at (10, 10) inside A, so the click at (30, 30) is (20, 20) in its
    // own coordinates.
    EXPECT_EQ(h.lParam, h.hwnd == a ? makeLParam(30, 30) : makeLParam(20, 20));
  }
  EXPECT_EQ(messagesOf(inner, {WM_LBUTTONDOWN}).size(), 1u);
  EXPECT_TRUE(messagesOf(inner, {WM_PARENTNOTIFY}).empty());

  // The other extended style bits are read and kept; writing the flag alone would clear them.
  setWindowLong(middle, GWL_EXSTYLE, getWindowLong(middle, GWL_EXSTYLE) | WS_EX_NOPARENTNOTIFY);
  heard().clear();
  // Inner covers screen x and y from 15 to 69, so this second click still lands on it.
  headless::click(Point{20, 20});
  pump();
  EXPECT_TRUE(messagesOf(a, {WM_PARENTNOTIFY}).empty()) << "the middle window asked not to tell its parent";
  // The flag stops the notice above the window that has it. Inner does not have it, so middle is
  // still told.
  EXPECT_EQ(messagesOf(middle, {WM_PARENTNOTIFY}).size(), 1u);
}

// The id another component is given for a window turns back into that window.
TEST_F(InputTest, AComponentWindowIdLeadsBackToItsWindow) {
  const Hwnd inner = child(a, Rect{10, 10, 50, 50}, "inner");
  const uintptr_t id = componentWindowId(inner);
  ASSERT_NE(id, 0u);
  // Asking again must not hand out a new id, since another component may still hold the first.
  EXPECT_EQ(componentWindowId(inner), id) << "the same id each time";
  EXPECT_NE(componentWindowId(a), id);
  EXPECT_EQ(foreignWindow(id), inner);
  EXPECT_FALSE(isForeignWindow(inner)) << "still one of ours";
  // No window gives 0, so a real window's id has to differ from 0, as asserted above.
  EXPECT_EQ(componentWindowId(Hwnd()), 0u);
}

}  // namespace
}  // namespace ui_test
