// The edit controls through their messages: typing, pasting to the limit, the password mask,
// alignment, subclassing, the clipboard between controls, and the rich edit's line ends,
// search and bounded selection text.
#include <cstring>

#include "platform/shell/Clipboard.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Gdi.h"
#include "tests/platform/ui/HeadlessFixture.h"

namespace ui_test {
namespace {

// Drives edit and rich edit controls on the headless layer and checks how they respond. Controls
// are children of one top-level window made in SetUp. Tests give them synthetic keys and clicks,
// which are pumped before the result is checked, or direct messages, which are answered at once.
// Results come back through messages, screen captures, the clipboard and the base fixture's record
// of what the parent heard.
class EditControls : public HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    // The wheel test works out its screen point from this origin, so moving the window means
    // changing that point too.
    parent = topLevel(Rect{100, 100, 500, 400});
  }
  Hwnd edit(const char* cls, uint32_t style, const char* text = "", Rect r = Rect{10, 10, 210, 34}, uintptr_t id = 7) {
    // The rectangle holds edges while createWindowEx wants a size, hence width() and height(). The
    // default field is 200 by 24 pixels.
    return createWindowEx(0, cls, text, WS_CHILD | WS_VISIBLE | style, r.left, r.top, r.width(), r.height(), parent, id);
  }
  std::vector<uint32_t> notifications() {
    std::vector<uint32_t> out;
    for (const Heard& h : heard()) {
      // WM_COMMAND carries the notification code in the high word of wParam. The control id in the
      // low word is not looked at, so codes from all children of the parent are mixed, in the
      // order heard.
      if (h.hwnd == parent && h.msg == WM_COMMAND) out.push_back(hiWord(h.wParam));
    }
    return out;
  }
  Hwnd parent;
};

std::string textOf(Hwnd h) { return getWindowText(h); }

TEST_F(EditControls, TypingEditsAndTellsTheParent) {
  const Hwnd e = edit("EDIT", ES_AUTOHSCROLL);
  ASSERT_TRUE(e);
  // Class names are matched without regard to case, and the control reports the registered
  // spelling rather than the one it was created with.
  EXPECT_EQ(getClassName(e), "Edit");
  setFocus(e);
  ASSERT_TRUE(headless::typeText("Hallo Welt"));
  pump();
  EXPECT_EQ(textOf(e), "Hallo Welt");
  // Home, Shift+End selects the line; typing replaces it; Backspace takes one character.
  headless::key(VK_HOME);
  // With Shift held, two presses of Right select "Ha". Typing X over it gives "Xllo Welt", and End
  // with Backspace then removes the final t.
  headless::keyDown(VK_SHIFT);
  headless::key(VK_RIGHT);
  headless::key(VK_RIGHT);
  headless::keyUp(VK_SHIFT);
  headless::typeText("X");
  headless::key(VK_END);
  headless::key(VK_BACK);
  pump();
  EXPECT_EQ(textOf(e), "Xllo Wel");
  // A Latin-1 character without a key of its own arrives as UTF-8 and goes as one character.
  headless::typeText("\xC3\xA9");
  pump();
  EXPECT_EQ(textOf(e), "Xllo Wel\xC3\xA9");
  headless::key(VK_BACK);
  pump();
  uint32_t start = 0, end = 0;
  sendMessage(e, EM_GETSEL, reinterpret_cast<uintptr_t>(&start), reinterpret_cast<intptr_t>(&end));
  // "Xllo Wel" is 8 characters long, so the one Backspace took both UTF-8 bytes of the accented
  // letter. A byte left behind would put the caret at 9.
  EXPECT_EQ(start, 8u);
  EXPECT_EQ(end, 8u);
  const auto told = notifications();
  EXPECT_NE(std::find(told.begin(), told.end(), EN_CHANGE), told.end());
  EXPECT_NE(std::find(told.begin(), told.end(), EN_SETFOCUS), told.end());
}

TEST_F(EditControls, ADoubleClickSelectsAWord) {
  const Hwnd e = edit("Edit", ES_AUTOHSCROLL, "cut off_freq now");
  // Find where "off_freq" shows, then click there twice quickly.
  const int32_t x = getXLParam(sendMessage(e, EM_POSFROMCHAR, 6, 0));
  // Character 6 is the second f of "off_freq", so the point falls inside the word, and 12 is half
  // the field's height.
  Point at{x, 12};
  clientToScreen(e, at);
  headless::click(at);
  headless::click(at);
  pump();
  uint32_t start = 0, end = 0;
  sendMessage(e, EM_GETSEL, reinterpret_cast<uintptr_t>(&start), reinterpret_cast<intptr_t>(&end));
  // The underscore counts as part of the word, and the space after it is not taken: "off_freq"
  // covers 4 up to 12.
  EXPECT_EQ(start, 4u);
  EXPECT_EQ(end, 12u);
  // Slow clicks only place the caret.
  headless::click(at);
  // The pause outlasts the usual double-click time of 500 ms, so the next click counts as a single
  // one.
  headless::wait(600);
  headless::click(at);
  pump();
  sendMessage(e, EM_GETSEL, reinterpret_cast<uintptr_t>(&start), reinterpret_cast<intptr_t>(&end));
  EXPECT_EQ(start, end);
}

TEST_F(EditControls, PasteStopsAtTheLimitAndAOneLineEditTakesTheFirstLine) {
  const Hwnd e = edit("Edit", 0);
  // Eight characters meet a limit of five: the paste is cut to what fits instead of being refused,
  // and EN_MAXTEXT tells the parent.
  sendMessage(e, EM_LIMITTEXT, 5, 0);
  ASSERT_TRUE(clipboard().putText(parent, "abcdefgh"));
  sendMessage(e, WM_PASTE, 0, 0);
  EXPECT_EQ(textOf(e), "abcde");
  const auto told = notifications();
  EXPECT_NE(std::find(told.begin(), told.end(), EN_MAXTEXT), told.end());
  // Typing at the limit changes nothing.
  sendMessage(e, WM_CHAR, 'z', 0);
  EXPECT_EQ(textOf(e), "abcde");

  const Hwnd one = edit("Edit", 0, "", Rect{10, 40, 210, 64}, 8);
  clipboard().putText(parent, "first\r\nsecond");
  sendMessage(one, WM_PASTE, 0, 0);
  EXPECT_EQ(textOf(one), "first");
  // The clipboard still holds both lines, so the same paste shows the difference that ES_MULTILINE
  // makes.
  const Hwnd multi = edit("Edit", ES_MULTILINE, "", Rect{10, 70, 210, 130}, 9);
  sendMessage(multi, WM_PASTE, 0, 0);
  EXPECT_EQ(textOf(multi), "first\r\nsecond");  // verbatim: CR LF counts two
  // 5 + 2 + 6 characters make 13, and the second line starts at 7, right behind the CR LF.
  EXPECT_EQ(sendMessage(multi, WM_GETTEXTLENGTH, 0, 0), 13);
  EXPECT_EQ(sendMessage(multi, EM_LINEINDEX, 1, 0), 7);
}

TEST_F(EditControls, APasswordShowsMasksAndKeepsItsTextOffTheClipboard) {
  const Hwnd secret = edit("Edit", ES_PASSWORD, "abcd");
  // An ordinary field holding four asterisks is the reference picture. The password field must
  // match it pixel for pixel, which rules out any trace of the real letters.
  const Hwnd stars = edit("Edit", 0, "****", Rect{10, 50, 210, 74}, 8);
  pump();
  const Surface a = headless::capture(secret);
  const Surface b = headless::capture(stars);
  ASSERT_EQ(a.width(), b.width());
  bool same = true;
  for (int32_t y = 0; y < a.height(); ++y) {
    for (int32_t x = 0; x < a.width(); ++x) same = same && a.pixel(x, y) == b.pixel(x, y);
  }
  EXPECT_TRUE(same);
  EXPECT_EQ(sendMessage(secret, EM_GETPASSWORDCHAR, 0, 0), '*');
  // Known text goes onto the clipboard first, so that a copy or cut that got through would show as
  // a change. The cut must not remove the password either.
  clipboard().putText(parent, "before");
  sendMessage(secret, EM_SETSEL, 0, -1);
  sendMessage(secret, WM_COPY, 0, 0);
  sendMessage(secret, WM_CUT, 0, 0);
  EXPECT_EQ(clipboard().takeText(parent).value_or(""), "before");
  EXPECT_EQ(textOf(secret), "abcd");
}

// The columns where ink shows in a capture.
std::pair<int32_t, int32_t> inkColumns(const Surface& s) {
  // These starting values make the first ink pixel set both ends. A capture without ink returns
  // them unchanged, with left greater than right.
  int32_t left = s.width(), right = -1;
  for (int32_t y = 2; y < s.height() - 2; ++y) {
    for (int32_t x = 0; x < s.width(); ++x) {
      const uint32_t v = s.pixel(x, y) & 0xFFFFFF;
      // Looking at the lowest byte alone is enough to tell dark text from a light background.
      if ((v & 0xFF) < 0x80) {
        left = std::min(left, x);
        right = std::max(right, x);
      }
    }
  }
  return {left, right};
}

TEST_F(EditControls, AlignmentPlacesTheText) {
  struct Case {
    uint32_t style;
    int32_t expectLeftBelow, expectRightAbove;  // in pixels of a 200-wide control
  };
  const Case cases[] = {{ES_LEFT, 12, 0}, {ES_CENTER, 200, 0}, {ES_RIGHT, 200, 185}};
  std::vector<std::pair<int32_t, int32_t>> ink;
  int i = 0;
  for (const Case& c : cases) {
    // Each field sits 30 pixels below the last and is 24 high, so the three never overlap.
    const Hwnd e = edit("Edit", c.style, "Mid", Rect{10, 10 + 30 * i, 210, 34 + 30 * i}, static_cast<uintptr_t>(20 + i));
    ++i;
    pump();
    ink.push_back(inkColumns(headless::capture(e)));
  }
  EXPECT_LT(ink[0].first, 12);
  // The midpoint of the ink is compared with the middle of the 200-pixel field. The tolerance of 3
  // leaves room for the uneven blank space around glyphs.
  const int32_t centre = (ink[1].first + ink[1].second) / 2;
  EXPECT_NEAR(centre, 100, 3);
  EXPECT_GT(ink[2].second, 185);
  // Together with the check on the right edge this puts all the ink in the last quarter of the
  // field.
  EXPECT_GT(ink[2].first, 150);
}

TEST_F(EditControls, AWrappingEditCountsShownLinesAndMovesTheCaretBetweenThem) {
  // Without ES_AUTOHSCROLL a multiline edit wraps at its width, here 80 pixels, so the text takes
  // several shown lines although it contains no break.
  const Hwnd e = edit("Edit", ES_MULTILINE, "alpha beta gamma delta epsilon", Rect{10, 10, 90, 200});
  const intptr_t lines = sendMessage(e, EM_GETLINECOUNT, 0, 0);
  ASSERT_GE(lines, 3);
  const std::string text = textOf(e);
  for (intptr_t line = 1; line < lines; ++line) {
    const intptr_t start = sendMessage(e, EM_LINEINDEX, static_cast<uintptr_t>(line), 0);
    ASSERT_GT(start, 0);
    // A wrapped line keeps its trailing space, so the character before each later line's start
    // must be that space.
    EXPECT_EQ(text[static_cast<size_t>(start) - 1], ' ') << "line " << line << " starts inside a word";
    EXPECT_EQ(sendMessage(e, EM_LINEFROMCHAR, static_cast<uintptr_t>(start), 0), line);
  }
  // Line numbers start at 0, so the line count itself is one past the last line and gets -1.
  EXPECT_EQ(sendMessage(e, EM_LINEINDEX, static_cast<uintptr_t>(lines), 0), -1);
  // Down from the first character lands on the second shown line; End stays on it.
  setFocus(e);
  sendMessage(e, EM_SETSEL, 0, 0);
  headless::key(VK_DOWN);
  headless::key(VK_END);
  pump();
  uint32_t caret = 0;
  // A null pointer for the start is allowed in EM_GETSEL when only the end is wanted.
  sendMessage(e, EM_GETSEL, 0, reinterpret_cast<intptr_t>(&caret));
  EXPECT_EQ(sendMessage(e, EM_LINEFROMCHAR, caret, 0), 1);
  EXPECT_EQ(caret, static_cast<uint32_t>(sendMessage(e, EM_LINEINDEX, 2, 0)) - 1);
}

TEST_F(EditControls, FieldsScrollToKeepTheCaretInView) {
  // One line: typing past the right edge scrolls the start out to the left.
  const Hwnd line = edit("Edit", ES_AUTOHSCROLL, "", Rect{10, 10, 110, 34});
  setFocus(line);
  headless::typeText("The quick brown fox jumps over the lazy dog");
  pump();
  const intptr_t end = sendMessage(line, WM_GETTEXTLENGTH, 0, 0);
  const int32_t caretX = getXLParam(sendMessage(line, EM_POSFROMCHAR, static_cast<uintptr_t>(end), 0));
  // Positions are relative to the field's client area: between 0 and 100 the caret is visible,
  // while a negative x for character 0 means the start has scrolled out to the left.
  EXPECT_GT(caretX, 0);
  EXPECT_LT(caretX, 100);
  EXPECT_LT(getXLParam(sendMessage(line, EM_POSFROMCHAR, 0, 0)), 0);
  headless::key(VK_HOME);
  pump();
  EXPECT_GE(getXLParam(sendMessage(line, EM_POSFROMCHAR, 0, 0)), 0);

  // Several lines: the caret at the end brings the last lines into view; the wheel scrolls back.
  std::string text;
  for (int i = 0; i < 40; ++i) text += "line " + std::to_string(i) + "\r\n";
  const Hwnd box = edit("Edit", ES_MULTILINE | ES_AUTOHSCROLL, text.c_str(), Rect{10, 50, 210, 130}, 8);
  EXPECT_EQ(sendMessage(box, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
  sendMessage(box, EM_SETSEL, static_cast<uintptr_t>(text.size()), static_cast<intptr_t>(text.size()));
  sendMessage(box, EM_SCROLLCARET, 0, 0);
  const intptr_t top = sendMessage(box, EM_GETFIRSTVISIBLELINE, 0, 0);
  EXPECT_GT(top, 30);
  const int32_t caretY = getYLParam(sendMessage(box, EM_POSFROMCHAR, text.size(), 0));
  EXPECT_GE(caretY, 0);
  EXPECT_LT(caretY, 80);
  // The point is in screen coordinates. The box starts at (110, 150), so (160, 180) is inside it.
  // The focus is still on the one-line field, so the wheel has to go to the window under the
  // pointer.
  headless::wheel(Point{110 + 50, 100 + 80}, WHEEL_DELTA);
  pump();
  // One notch away from the user moves three lines up.
  EXPECT_EQ(sendMessage(box, EM_GETFIRSTVISIBLELINE, 0, 0), top - 3);
  sendMessage(box, EM_LINESCROLL, 0, -100);
  EXPECT_EQ(sendMessage(box, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
}

TEST_F(EditControls, TheParentsControlColourBrushPaintsTheField) {
  const Hbrush brush = createSolidBrush(rgb(240, 10, 10));
  // The parent will return this brush when a field asks for its colours, so the answer has to be
  // in place before the field first paints.
  answers().push_back({WM_CTLCOLOREDIT, static_cast<intptr_t>(brush.raw())});
  const Hwnd e = edit("Edit", 0, "");
  pump();
  // The field is empty, so its middle shows bare background. pixelOf turns the ColorRef into the
  // surface's channel order before the two are compared.
  EXPECT_EQ(headless::capture(e).pixel(100, 12) & 0xFFFFFF, Surface::pixelOf(rgb(240, 10, 10)) & 0xFFFFFF);
  EXPECT_FALSE(messagesOf(parent, {WM_CTLCOLOREDIT}).empty());
  // Emptying the record keeps the first field's WM_CTLCOLOREDIT out of the checks on the second.
  heard().clear();
  const Hwnd fixed = edit("Edit", ES_READONLY, "", Rect{10, 50, 210, 74}, 8);
  pump();
  // A read-only edit asks for its colours as a static control does, so the brush set for
  // WM_CTLCOLOREDIT doesn't apply to it.
  EXPECT_FALSE(messagesOf(parent, {WM_CTLCOLORSTATIC}).empty());
  EXPECT_TRUE(messagesOf(parent, {WM_CTLCOLOREDIT}).empty());
  sendMessage(fixed, WM_CHAR, 'q', 0);
  EXPECT_EQ(textOf(fixed), "");
  // The answer and the field go before the brush, so nothing can be handed or paint with a deleted
  // handle.
  answers().clear();
  destroyWindow(e);
  deleteObject(brush);
}

// A window procedure is a plain function without a context argument, so the procedure it forwards
// to and its log live at namespace scope. The log outlasts a test and has to be cleared before
// use.
WndProc gOriginal = nullptr;
std::vector<uint32_t> gSubclassSaw;

// Messages are logged before any is swallowed, so the log also holds those the control never gets.
// Everything not swallowed must be forwarded, or the control would stop working.
intptr_t swallowingProc(Hwnd h, uint32_t msg, uintptr_t w, intptr_t l) {
  if (msg == WM_KEYDOWN || msg == WM_CHAR || msg == WM_PASTE) gSubclassSaw.push_back(msg);
  if (msg == WM_CHAR && w == 'x') return 0;  // swallowed: the control never sees it
  if (msg == WM_PASTE) return 0;
  return callWindowProc(gOriginal, h, msg, w, l);
}

TEST_F(EditControls, ASubclassSeesKeysCharactersAndPastesFirstAndMaySwallowThem) {
  const Hwnd e = edit("Edit", 0);
  gSubclassSaw.clear();
  // setWindowLong returns the procedure it replaces, which swallowingProc needs for forwarding.
  gOriginal = reinterpret_cast<WndProc>(setWindowLong(e, GWL_WNDPROC, reinterpret_cast<intptr_t>(&swallowingProc)));
  ASSERT_TRUE(gOriginal);
  setFocus(e);
  headless::typeText("axb");
  pump();
  clipboard().putText(parent, "pasted");
  sendMessage(e, WM_PASTE, 0, 0);
  EXPECT_EQ(textOf(e), "ab");
  // Each letter of "axb" gives one key-down and one character, the swallowed x included, although
  // only "ab" reaches the text.
  EXPECT_EQ(std::count(gSubclassSaw.begin(), gSubclassSaw.end(), WM_KEYDOWN), 3);
  EXPECT_EQ(std::count(gSubclassSaw.begin(), gSubclassSaw.end(), WM_CHAR), 3);
  EXPECT_EQ(std::count(gSubclassSaw.begin(), gSubclassSaw.end(), WM_PASTE), 1);
}

TEST_F(EditControls, TextCopiedFromOneEditPastesIntoAnotherByKeys) {
  const Hwnd from = edit("Edit", 0, "copy me");
  const Hwnd to = edit("Edit", 0, "", Rect{10, 50, 210, 74}, 8);
  setFocus(from);
  headless::keyDown(VK_CONTROL);
  headless::key('A');
  headless::key('C');
  headless::keyUp(VK_CONTROL);
  // Ctrl+A and Ctrl+C are handled before the focus moves on, so the copy is complete when Ctrl+V
  // is typed.
  pump();
  setFocus(to);
  headless::keyDown(VK_CONTROL);
  headless::key('V');
  headless::keyUp(VK_CONTROL);
  pump();
  EXPECT_EQ(textOf(to), "copy me");
  // Undo takes the paste back; the plain control's second undo puts it back again.
  sendMessage(to, EM_UNDO, 0, 0);
  EXPECT_EQ(textOf(to), "");
  sendMessage(to, EM_UNDO, 0, 0);
  EXPECT_EQ(textOf(to), "copy me");
}

TEST_F(EditControls, ClipboardKeepsPrivateFormatsAndItsOpenRules) {
  Clipboard& c = clipboard();
  const uint32_t id = registerClipboardFormat("Varnix Pattern");
  // Registered formats have numbers from 0xC000 up, clear of the predefined ones such as CF_TEXT.
  // Asking again for a name in another case gives the same number.
  EXPECT_GE(id, 0xC000u);
  EXPECT_EQ(registerClipboardFormat("varnix pattern"), id);
  EXPECT_NE(registerClipboardFormat("Other"), id);
  EXPECT_FALSE(setClipboardData(id, "x"));  // not open
  ASSERT_TRUE(openClipboard(parent));
  EXPECT_FALSE(openClipboard(Hwnd()));      // already open
  ASSERT_TRUE(emptyClipboard());
  // The length is passed because the data contains a zero byte. Without it the string would end
  // after the first of its 10 bytes.
  const std::string bytes("\x01\x00\x02pattern", 10);
  ASSERT_TRUE(setClipboardData(id, bytes));
  ASSERT_TRUE(closeClipboard());
  EXPECT_TRUE(isClipboardFormatAvailable(id));
  EXPECT_FALSE(isClipboardFormatAvailable(CF_TEXT));
  // Emptying the clipboard made the window that had opened it the owner, and closing it doesn't
  // change that.
  EXPECT_EQ(c.owner(), parent);
  EXPECT_FALSE(getClipboardData(id).has_value());  // reading needs it open
  ASSERT_TRUE(openClipboard(Hwnd()));
  EXPECT_EQ(getClipboardData(id).value_or(""), bytes);
  EXPECT_EQ(c.formatName(id), "Varnix Pattern");
  closeClipboard();
}

TEST_F(EditControls, TheShellsTextClipboardIsTheLayersWhileItRuns) {
  ASSERT_TRUE(plat::shell::setClipboardText("from the helpers"));
  // Text goes in on one side and is read on the other, then the reverse, so two separate stores
  // could not pass.
  EXPECT_EQ(clipboard().takeText(Hwnd()).value_or(""), "from the helpers");
  ASSERT_TRUE(clipboard().putText(parent, "from an edit"));
  std::string text;
  ASSERT_TRUE(plat::shell::getClipboardText(text));
  EXPECT_EQ(text, "from an edit");
  ASSERT_TRUE(plat::shell::clearClipboard());
  EXPECT_FALSE(isClipboardFormatAvailable(CF_TEXT));
  EXPECT_FALSE(plat::shell::clipboardHasText());
}

// ---- the rich edit ----

TEST_F(EditControls, RichEditKeepsOneCharacterBreaksAndAnswersCrLf) {
  const Hwnd r = edit("RichEdit20A", ES_MULTILINE, "", Rect{10, 10, 300, 200});
  ASSERT_TRUE(r);
  sendMessage(r, EM_SETTEXTMODE, TM_PLAINTEXT | TM_MULTILEVELUNDO, 0);
  // The input mixes a bare LF with a CR LF, and each must become a single break.
  setWindowText(r, "ab\ncd\r\nef");
  char buf[64] = {};
  const intptr_t n = sendMessage(r, WM_GETTEXT, sizeof buf, reinterpret_cast<intptr_t>(buf));
  EXPECT_EQ(std::string(buf, static_cast<size_t>(n)), "ab\r\ncd\r\nef");
  // Three pairs of letters and two breaks of two characters make 10, although the control counts
  // only 8 positions inside.
  EXPECT_EQ(sendMessage(r, WM_GETTEXTLENGTH, 0, 0), 10);
  // Offsets count a break once: stripping CR from WM_GETTEXT gives the same offsets.
  std::string stripped;
  for (char c : std::string(buf)) {
    if (c != '\r') stripped.push_back(c);
  }
  EXPECT_EQ(stripped, "ab\ncd\nef");
  const size_t d = stripped.find('d');
  sendMessage(r, EM_SETSEL, d, static_cast<intptr_t>(d + 1));
  // EM_GETSELTEXT is given no buffer size, so the caller must provide room for the selection and
  // its terminating zero.
  char sel[4] = {};
  EXPECT_EQ(sendMessage(r, EM_GETSELTEXT, 0, reinterpret_cast<intptr_t>(sel)), 1);
  EXPECT_STREQ(sel, "d");
  EXPECT_EQ(sendMessage(r, EM_LINEFROMCHAR, d, 0), 1);
  EXPECT_EQ(sendMessage(r, EM_LINEINDEX, 2, 0), 6);
  EXPECT_EQ(sendMessage(r, EM_LINEINDEX, 3, 0), -1);
  // (0, -1) selects everything; (-1, -1) drops the selection.
  uint32_t a = 0, b = 0;
  sendMessage(r, EM_SETSEL, 0, -1);
  sendMessage(r, EM_GETSEL, reinterpret_cast<uintptr_t>(&a), reinterpret_cast<intptr_t>(&b));
  EXPECT_EQ(a, 0u);
  // The end is 8, not the 10 of WM_GETTEXTLENGTH, because a selection counts each break once.
  EXPECT_EQ(b, 8u);
  sendMessage(r, EM_SETSEL, static_cast<uintptr_t>(-1), -1);
  sendMessage(r, EM_GETSEL, reinterpret_cast<uintptr_t>(&a), reinterpret_cast<intptr_t>(&b));
  EXPECT_EQ(a, b);
}

TEST_F(EditControls, RichEditSelectionTextStaysInsideTheCallersBuffer) {
  const Hwnd r = edit("RichEdit20A", ES_MULTILINE, "", Rect{10, 10, 300, 200});
  setWindowText(r, "one\ntwo\nthree");
  struct Range {
    int32_t start, end;
    const char* expect;
  };
  for (const Range& range : {Range{0, 3, "one"}, Range{2, 6, "e\ntw"}, Range{8, 13, "three"}, Range{5, 5, ""}}) {
    sendMessage(r, EM_SETSEL, static_cast<uintptr_t>(range.start), range.end);
    // Exactly the selected characters plus the terminating zero. For 2 to 6, "e\ntw" needs 5
    // bytes; a break written as CR LF would need a sixth and overwrite the first guard byte.
    const size_t room = static_cast<size_t>(range.end - range.start + 1);
    // Eight guard bytes follow the permitted room, and the loop below checks that they are
    // untouched.
    std::vector<char> buf(room + 8, '#');
    const intptr_t got = sendMessage(r, EM_GETSELTEXT, 0, reinterpret_cast<intptr_t>(buf.data()));
    EXPECT_EQ(std::string(buf.data(), static_cast<size_t>(got)), range.expect);
    for (size_t i = room; i < buf.size(); ++i) EXPECT_EQ(buf[i], '#') << "written past the selection at " << i;
  }
}

TEST_F(EditControls, RichEditFindsByDirectionCaseAndWholeWords) {
  const Hwnd r = edit("RichEdit20A", ES_MULTILINE, "", Rect{10, 10, 300, 200});
  setWindowText(r, "The cat scattered the Cats");
  // A `to` of -1 means the end of the text. The expected value is the offset of the match, or -1
  // for none.
  struct Case {
    uint32_t flags;
    int32_t from, to;
    const char* what;
    int32_t expect;
  };
  // The words start at 0, 4, 8, 18 and 22, and "scattered" has a "cat" at 9. A match must lie
  // wholly inside the range: the one at 4 ends at 7, so a limit of 6 misses it and 7 finds it.
  // Without FR_DOWN the search runs backwards from the first offset to the second, so from 21 it
  // finds 9 and not 22.
  const Case cases[] = {
      {FR_DOWN, 0, -1, "cat", 4},
      {FR_DOWN, 5, -1, "cat", 9},
      {FR_DOWN | FR_WHOLEWORD, 5, -1, "cat", -1},
      {FR_DOWN | FR_MATCHCASE, 0, -1, "the", 18},
      {FR_DOWN, 0, -1, "THE", 0},
      {FR_DOWN | FR_MATCHCASE, 0, -1, "Cats", 22},
      {FR_DOWN, 0, 6, "cat", -1},
      {FR_DOWN, 0, 7, "cat", 4},
      {0, 26, 0, "cat", 22},
      {0, 21, 0, "cat", 9},
      {0, 26, 0, "the", 18},
      {FR_DOWN, 0, -1, "dog", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what + std::string(" from ") + std::to_string(c.from) + " flags " + std::to_string(c.flags));
    FindTextEx find;
    find.chrg = CharRange{c.from, c.to};
    find.lpstrText = c.what;
    EXPECT_EQ(sendMessage(r, EM_FINDTEXTEX, c.flags, reinterpret_cast<intptr_t>(&find)), c.expect);
    // The found range is checked only after a hit. Its end is exclusive: "Cats" at 22 gives 22 to
    // 26.
    if (c.expect >= 0) {
      EXPECT_EQ(find.chrgText.cpMin, c.expect);
      EXPECT_EQ(find.chrgText.cpMax, c.expect + static_cast<int32_t>(std::strlen(c.what)));
    }
  }
}

TEST_F(EditControls, RichEditUndoesToItsLimitAndRedoes) {
  const Hwnd r = edit("RichEdit20A", ES_MULTILINE, "", Rect{10, 10, 300, 200});
  sendMessage(r, EM_SETUNDOLIMIT, 2, 0);
  // The 1 in wParam makes an insertion undoable. Each piece leaves the caret behind it, so the
  // next one is appended.
  for (const char* piece : {"a", "b", "c"}) sendMessage(r, EM_REPLACESEL, 1, reinterpret_cast<intptr_t>(piece));
  EXPECT_EQ(textOf(r), "abc");
  EXPECT_EQ(sendMessage(r, EM_UNDO, 0, 0), 1);
  EXPECT_EQ(sendMessage(r, EM_UNDO, 0, 0), 1);
  // The limit of 2 keeps only the steps for "b" and "c", so a third undo answers 0 and "a" stays.
  EXPECT_EQ(sendMessage(r, EM_UNDO, 0, 0), 0);
  EXPECT_EQ(textOf(r), "a");
  EXPECT_EQ(sendMessage(r, EM_REDO, 0, 0), 1);
  EXPECT_EQ(textOf(r), "ab");
}

TEST_F(EditControls, RichEditColoursAndTheAvailabilitySwitch) {
  const Hwnd r = edit("RichEdit20A", ES_MULTILINE, "", Rect{10, 10, 110, 60});
  // A wParam of 0 means that the colour in lParam is used rather than the system's window colour.
  // The answer is the previous background.
  const ColorRef old = static_cast<ColorRef>(sendMessage(r, EM_SETBKGNDCOLOR, 0, rgb(10, 200, 30)));
  EXPECT_EQ(old, getSysColor(COLOR_WINDOW));
  pump();
  const Surface shot = headless::capture(r);
  EXPECT_EQ(shot.pixel(50, 40) & 0xFFFFFF, Surface::pixelOf(rgb(10, 200, 30)) & 0xFFFFFF);
  setRichEditAvailable(false);
  EXPECT_FALSE(richEditAvailable());
  EXPECT_FALSE(edit("RichEdit20A", ES_MULTILINE));
  // The switch is set by a free function and not on a window, so the test turns it back on and
  // checks that rich edits can be created again.
  setRichEditAvailable(true);
  EXPECT_TRUE(edit("RichEdit20A", ES_MULTILINE));
}

}  // namespace
}  // namespace ui_test
