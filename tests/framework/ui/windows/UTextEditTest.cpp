// Text displays and edits: what a typed text does to the value when the edit ends by Tab, Return
// or Escape, live and limited edits, the keys the field routes, the automatic field width and the
// field's colours from its window.
#include "framework/ui/windows/controls/UTextEdit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>

#include "framework/core/FMessage.h"
#include "framework/ui/graphics/UBitmap.h"
#include "framework/ui/graphics/UControllerFacade.h"
#include "framework/ui/graphics/UScreen.h"
#include "framework/ui/graphics/UScheme.h"
#include "framework/ui/views/tree/UKeyCode.h"
#include "framework/ui/views/values/UValueKinds.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/Gdi.h"
#include "platform/ui/Headless.h"
#include "tests/framework/ui/windows/ControlTestSupport.h"
#include "tests/framework/ui/windows/NativeWindowFixture.h"

namespace {

namespace ui = plat::ui;
using control_test::ControlWindow;

// A controller whose focus moves as the real one's does: the old focus view loses it first.
class TextFocusController final : public UControllerFacade {
 public:
  // Installing hands back the controller that was in place, and the destructor puts that one back,
  // so such controllers may nest as long as they go in reverse order. Copying is deleted because a
  // copy's destructor would install the previous controller a second time.
  TextFocusController() { previous = UControllerFacade::install(this); }
  ~TextFocusController() { UControllerFacade::install(previous); }
  TextFocusController(const TextFocusController&) = delete;
  TextFocusController& operator=(const TextFocusController&) = delete;

  const char* getModuleFolder() override { return "/"; }
  UView* getFocusView() override { return focus; }
  // Null and the view that already has the focus change nothing. The old view is taken out of the
  // focus before it hears focusLost, so anything it does while ending its edit finds no focus view
  // and cannot make it lose the focus twice. The new view is already in place when focusGained
  // runs.
  void setFocusView(UView* view) override {
    if (!view || view == focus) return;
    if (UView* old = std::exchange(focus, nullptr)) old->focusLost();
    focus = view;
    view->focusGained();
  }
  // Drops the focus without telling the view, unlike setFocusView, so an open edit is not ended by
  // this call.
  void clearFocusView() override { focus = nullptr; }
  UView* getTrackingView() override { return tracking; }
  void setTrackingView(UView* view) override { tracking = view; }
  int32_t getModifierKeys() override { return modifiers; }
  int32_t getCachedModifiers() override { return modifiers; }
  // Takes only Tab, and only while a focus view sits in a window. After the last focusable view it
  // starts again from the first. It answers true even when neither search finds a view, because
  // setFocusView then ignores the null.
  bool navigateFocus(const UKeyCode& key) override {
    if (key.virtualKey != UKeyCode::kTab || !focus || !focus->getWindow()) return false;
    UView* next = focus->getWindow()->findNextFocusable(focus);
    if (!next) next = focus->getWindow()->findFirstFocusable();
    setFocusView(next);
    return true;
  }

  UView* focus = nullptr;
  UView* tracking = nullptr;
  // Both modifier getters read this field, so a test sets the held keys here and no key messages
  // are needed for them.
  int32_t modifiers = 0;

 private:
  UControllerFacade* previous = nullptr;
};

// Counts what the value tells its controller.
class TextValueListener final : public CmObject {
 public:
  // Only code 1 counts; any other code is ignored, so told is the number of code 1 updates and not
  // of all updates.
  void update(CmObject* changedObject, int32_t code) override {
    (void)changedObject;
    if (code == 1) ++told;
  }
  int32_t told = 0;
};

// Records the keys its subviews pass up.
class KeyParent final : public UView {
 public:
  explicit KeyParent(const URectCoords& frame) : UView(frame) {}
  // Answers true so that the key ends here. A lastKey still at -1 means that no key was passed up.
  bool keyDown(const UKeyCode& key) override {
    lastKey = key.virtualKey;
    return true;
  }
  int32_t lastKey = -1;
};

std::string textOf(UValue* value) {
  CmStr out;
  value->toString(out);
  return out.text();
}

class TextEdits : public ::testing::Test {
 protected:
  // The platform layer has to run before the schemes are prepared, and both before the host window
  // is made.
  void SetUp() override {
    ASSERT_TRUE(ui::init(ui::BackendKind::Headless));
    UScheme::prepareProcessSchemes();
    host = std::make_unique<ControlWindow>(URect(50, 50, 450, 250));
  }
  // Undoes SetUp in reverse: the window goes first while the schemes and the layer it draws with
  // still exist, and the layer is shut down last.
  void TearDown() override {
    host.reset();
    UOffscreen::releaseMeasuringDevice();  // its fonts belong to this run of the layer
    UScheme::releaseProcessSchemes();
    ui::shutdown();
  }

  // An edit at the top of the window over the value, with a second edit below to tab to.
  UTextEdit* addEdit(UValue* value, int32_t style = 0) {
    auto* edit = host->add(new UTextEdit(URect(10, 10, 210, 30), style, value, nullptr));
    host->add(new UTextEdit(URect(10, 50, 210, 70), 0, "other", nullptr));
    // Changes of the value reach the fixture's listener, which is how told counts commits. The
    // test keeps its own reference to the value, can read it after the edit has closed, and
    // releases it at the end.
    value->setObject(&listener, 7, false);
    return edit;
  }
  // A message needs an open field to go to, hence the check. A failed ASSERT leaves only this
  // helper, not the calling test, which goes on with its next line.
  static void send(UTextEdit* edit, uint32_t msg, uintptr_t wParam, intptr_t lParam = 0) {
    ASSERT_TRUE(edit->getCell().isEditing());
    ui::sendMessage(edit->getCell().getField(), msg, wParam, lParam);
  }
  static void type(UTextEdit* edit, const std::string& text) {
    // Sends one WM_CHAR per byte. The cast keeps bytes above 127 positive: without it a char of
    // -28 would widen to a huge wParam where 228 is meant.
    for (char c : text) send(edit, ui::WM_CHAR, static_cast<unsigned char>(c));
  }
  static std::string fieldText(UTextEdit* edit) { return ui::getWindowText(edit->getCell().getField()); }

  TextFocusController controller;
  TextValueListener listener;
  // Declared after the controller and the listener, so it is also destroyed before them. Tests
  // that loop over cases assign a new window here, which destroys the one of the case before.
  std::unique_ptr<ControlWindow> host;
};

TEST_F(TextEdits, FocusOpensTheFieldOverTheTextWithItAllSelectedAndTabCommitsWhatWasTyped) {
  auto* value = new UStringValue("old");
  UTextEdit* edit = addEdit(value);
  controller.setFocusView(edit);
  ASSERT_TRUE(edit->getCell().isEditing());
  EXPECT_EQ(fieldText(edit), "old");
  EXPECT_EQ(controller.tracking, edit);
  type(edit, "new");  // replaces the selection
  EXPECT_EQ(textOf(value), "old") << "nothing reaches the value before the edit ends";
  // The key goes to the native field, not to the edit. The end of the edit, the commit and the
  // move of the focus to the second edit all follow from this one message.
  send(edit, ui::WM_KEYDOWN, ui::VK_TAB);
  EXPECT_FALSE(edit->getCell().isEditing());
  // Checked as "not this edit" and not as null, because the second edit gains the focus and may be
  // tracking by now.
  EXPECT_NE(controller.tracking, edit);
  EXPECT_NE(controller.focus, edit);
  EXPECT_EQ(textOf(value), "new");
  // Three typed characters make one notification, since the value is set once, when the edit ends.
  EXPECT_EQ(listener.told, 1);
  value->release();
}

TEST_F(TextEdits, EscapeDropsTheTypedTextAndShowsTheValuesTextAgain) {
  auto* value = new UStringValue("kept");
  UTextEdit* edit = addEdit(value);
  controller.setFocusView(edit);
  type(edit, "typed");
  send(edit, ui::WM_KEYDOWN, ui::VK_ESCAPE);
  EXPECT_FALSE(edit->getCell().isEditing());
  EXPECT_EQ(textOf(value), "kept");
  // Escape sets nothing, so the controller is not told either, although the field held another
  // text when it closed.
  EXPECT_EQ(listener.told, 0);
  EXPECT_TRUE(value->isEnabled());
  CmStr shown;
  // Reads the text the display would show, not the native field, which has closed by now.
  edit->getText(shown);
  EXPECT_STREQ(shown.text(), "kept");
  EXPECT_NE(controller.focus, edit);
  value->release();
}

TEST_F(TextEdits, ReturnOnAnUnchangedTextTellsTheControllerOnlyWhenAskedOrWithAModifier) {
  struct Case {
    int32_t style;
    int32_t modifiers;
    int32_t told;
  };
  // Each case gives style, modifiers and the notifications expected. The text is never changed, so
  // a plain Return has nothing to commit and tells 0 times; the style flag, Shift or Ctrl each
  // bring it to 1.
  const Case cases[] = {{0, 0, 0}, {UTextDisplay::kReturnAlwaysNotifies, 0, 1}, {0, UControllerFacade::kShift, 1},
                        {0, UControllerFacade::kCtrl, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "style " << c.style << " modifiers " << c.modifiers);
    host = std::make_unique<ControlWindow>(URect(50, 50, 450, 250));
    listener.told = 0;
    // The focus still points at the edit that went with the previous window. Left there, the next
    // setFocusView would call focusLost on a destroyed view.
    controller.focus = nullptr;
    controller.modifiers = 0;
    auto* value = new UStringValue("same");
    UTextEdit* edit = addEdit(value, c.style);
    controller.setFocusView(edit);
    // Set only after the field has opened, so the modifier is in force for the Return and not for
    // gaining the focus.
    controller.modifiers = c.modifiers;
    send(edit, ui::WM_KEYDOWN, ui::VK_RETURN);
    EXPECT_FALSE(edit->getCell().isEditing());
    EXPECT_EQ(listener.told, c.told);
    // The flag is asked of the class and not of one cell, so one left set would outlast this edit.
    // It has to be down again once the Return has been handled.
    EXPECT_FALSE(UTextEditCell::isCommittingByReturn());
    value->release();
  }
}

TEST_F(TextEdits, ReturnCommitsAChangedTextAndMovesTheFocusUnlessItKeepsIt) {
  // The braces turn the flag into an int32_t, as the list needs elements of one type.
  for (int32_t style : {0, int32_t{UTextDisplay::kReturnKeepsFocus}}) {
    SCOPED_TRACE(style);
    host = std::make_unique<ControlWindow>(URect(50, 50, 450, 250));
    controller.focus = nullptr;
    listener.told = 0;
    auto* value = new UStringValue("a");
    UTextEdit* edit = addEdit(value, style);
    controller.setFocusView(edit);
    type(edit, "b");
    send(edit, ui::WM_KEYDOWN, ui::VK_RETURN);
    EXPECT_EQ(textOf(value), "b");
    EXPECT_EQ(listener.told, 1);
    // One check serves both styles. With style 0 the focus has moved on, so both sides are false;
    // with kReturnKeepsFocus the edit still has it, so both are true.
    EXPECT_EQ(controller.focus == edit, style != 0);
    value->release();
  }
}

// Unlike the plain edit, which commits once at its end, a live one sets the value while the field
// is still open: "a" and then "ab", with one notification for each character.
TEST_F(TextEdits, ALiveEditHandsEachCharacterToTheValue) {
  auto* value = new UStringValue("");
  UTextEdit* edit = addEdit(value, UTextDisplay::kLive);
  controller.setFocusView(edit);
  type(edit, "a");
  EXPECT_EQ(textOf(value), "a");
  type(edit, "b");
  EXPECT_EQ(textOf(value), "ab");
  EXPECT_EQ(listener.told, 2);
  value->release();
}

TEST_F(TextEdits, APasteLongerThanTheLimitIsCutToItAndTypingStopsThere) {
  auto* value = new UStringValue("");
  UTextEdit* edit = addEdit(value);
  // The limit is set before the focus opens the field, so it holds from the first character.
  edit->getCell().setLengthLimit(5);
  controller.setFocusView(edit);
  ASSERT_TRUE(ui::clipboard().putText(host->hwnd, "abcdefgh"));
  send(edit, ui::WM_PASTE, 0);
  // Of the eight pasted characters the first five stay. The paste is shortened, not refused.
  EXPECT_EQ(fieldText(edit), "abcde");
  EXPECT_TRUE(edit->getCell().isAtLimit());
  // The field's own key handling: a character key at the limit is swallowed.
  EXPECT_TRUE(edit->keyDown(UKeyCode('x', 0, 0)));
  // This key carries no character, only a virtual key. It cannot lengthen the text, so the limit
  // leaves it unhandled for the field to act on.
  EXPECT_FALSE(edit->keyDown(UKeyCode(0, UKeyCode::kLeftArrow, 0))) << "moving the caret stays possible";
  value->release();
}

TEST_F(TextEdits, ANumberTypedIntoANumericValueShowsInTheValuesFormat) {
  // The range runs from 0 to 10, so 3.5 is stored without being clamped. With a precision of 2 it
  // reads back as "3.50": the display shows the value's own text after the commit, not the
  // characters typed.
  auto* value = new UFloatValue(0.0f, 10.0f);
  value->setPrecision(2);
  UTextEdit* edit = addEdit(value);
  controller.setFocusView(edit);
  type(edit, "3.5");
  send(edit, ui::WM_KEYDOWN, ui::VK_TAB);
  EXPECT_FLOAT_EQ(value->getValueFloat(), 3.5f);
  CmStr shown;
  edit->getText(shown);
  EXPECT_STREQ(shown.text(), "3.50");
  value->release();
}

TEST_F(TextEdits, ATextLongerThanTheOldCapCommitsWhole) {
  auto* value = new UStringValue("");
  UTextEdit* edit = addEdit(value);
  controller.setFocusView(edit);
  const std::string longText(300, 'q');
  // Fills the field in one step instead of sending 300 WM_CHAR messages. The next check reads it
  // back through the cell, so a cut there would be told apart from a cut in the commit.
  ui::setWindowText(edit->getCell().getField(), longText);
  EXPECT_EQ(edit->getCell().getText().size(), 300u);
  send(edit, ui::WM_KEYDOWN, ui::VK_TAB);
  EXPECT_EQ(textOf(value), longText);
  value->release();
}

TEST_F(TextEdits, AFieldDestroyedFromOutsideCommitsWhatWasTypedAndLeavesTheEditClosed) {
  auto* value = new UStringValue("before");
  UTextEdit* edit = addEdit(value);
  controller.setFocusView(edit);
  type(edit, "after");
  // Destroys the native window behind the edit's back, with no Tab, Return or change of focus. The
  // cell has to notice its field going and still save the text.
  ui::destroyWindow(edit->getCell().getField());
  EXPECT_FALSE(edit->getCell().isEditing());
  // No other edit takes over as it would after Tab, so nobody tracks the mouse now.
  EXPECT_EQ(controller.tracking, nullptr);
  EXPECT_EQ(textOf(value), "after");
  edit->focusLost();  // the later end finds nothing to do
  // Still one: the commit came with the destruction, and the focusLost after it must not repeat
  // it.
  EXPECT_EQ(listener.told, 1);
  value->release();
}

TEST_F(TextEdits, UpAndDownStepSteppedValuesAndGoToTheParentOtherwise) {
  struct Case {
    int32_t valueStyle;
    uint32_t windowsKey;
    int32_t expected;
    int32_t parentKey;
  };
  // The value starts at 5. Styles 2 and 3 step it, Up to 6 and Down to 4, and the parent sees no
  // key, shown by -1. Styles 0 and 1 leave it at 5 and the arrow reaches the parent.
  const Case cases[] = {{2, ui::VK_UP, 6, -1}, {3, ui::VK_DOWN, 4, -1}, {0, ui::VK_UP, 5, UKeyCode::kUpArrow},
                        {1, ui::VK_DOWN, 5, UKeyCode::kDownArrow}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "style " << c.valueStyle << " key " << c.windowsKey);
    host = std::make_unique<ControlWindow>(URect(50, 50, 450, 250));
    controller.focus = nullptr;
    auto* parent = host->add(new KeyParent(URect(0, 0, 300, 100)));
    auto* value = new UIntValue(0, 10);
    // The start lies in the middle of the range, so a step either way is not stopped at an end.
    value->setValue(5);
    value->setStyle(c.valueStyle);
    // The edit is placed inside the KeyParent and not straight in the window, so the keys it does
    // not use go up to a view that records them.
    auto* edit = host->add(new UTextEdit(URect(10, 10, 210, 30), 0, value, nullptr), parent);
    controller.setFocusView(edit);
    // Bit 24 of a key message's lParam marks an extended key. Without it Up would count as the
    // keypad's 8 and type a digit, as the keypad test below shows.
    const intptr_t extended = intptr_t{1} << 24;  // the cursor block, not the keypad
    send(edit, ui::WM_KEYDOWN, c.windowsKey, extended);
    EXPECT_EQ(value->getValue(), c.expected);
    EXPECT_EQ(parent->lastKey, c.parentKey);
    // When the value took the step the field is still open, so its text has to be renewed as well;
    // otherwise the next commit would bring the old number back.
    if (c.parentKey < 0) {
      EXPECT_EQ(fieldText(edit), std::to_string(c.expected));
    }
    value->release();
  }
}

TEST_F(TextEdits, KeypadKeysTypeDigitsWithNumLockOff) {
  // The low bit of the key state is the toggle. The test depends on NumLock being off, so it stops
  // here if it is on.
  ASSERT_EQ(ui::getKeyState(ui::VK_NUMLOCK) & 1, 0);
  auto* value = new UStringValue("");
  UTextEdit* edit = addEdit(value);
  controller.setFocusView(edit);
  // Without NumLock the keypad's 0, 8 and 3 arrive as Insert, Up and Page Down (not extended).
  for (uint32_t key : {ui::VK_INSERT, ui::VK_UP, ui::VK_NEXT}) send(edit, ui::WM_KEYDOWN, key, 0);
  // The digits stand in the order of the keys sent. VK_UP with an lParam of 0 typed the 8, where
  // the same key with the extended bit steps the value or goes to the parent.
  EXPECT_EQ(fieldText(edit), "083");
  value->release();
}

TEST_F(TextEdits, AnEditAskedForItsColoursAnswersThroughItsWindow) {
  auto* value = new UStringValue("x");
  UTextEdit* edit = addEdit(value);
  const ui::Hdc dc = ui::getDC(host->hwnd);
  // Asks as the platform does when an edit field is about to paint: the device context in wParam,
  // the field's handle in lParam. The answer is the brush for the background, or -1 when the
  // window leaves the message to the default handling.
  const auto ask = [&](ui::Hwnd child) {
    return UWindow::handleWindowMessage(host->hwnd, ui::WM_CTLCOLOREDIT, static_cast<uintptr_t>(dc.raw()),
                                        static_cast<intptr_t>(child.raw()));
  };
  UBrush back(UColor(0x00112233u));
  // Set before the focus opens the field, so the field's colours should come from this brush.
  edit->setBackground(back);
  controller.setFocusView(edit);
  const ui::Hwnd field = edit->getCell().getField();
  const intptr_t brush = ask(field);
  EXPECT_NE(brush, -1);
  EXPECT_NE(brush, 0);
  // The answer is more than the brush: the handler also writes the background and text colours
  // into the device context, and these are read back here.
  EXPECT_EQ(ui::getBkColor(dc), back.getColor().toColorRef());
  EXPECT_EQ(ui::getTextColor(dc), edit->getTextFont().getColor().toColorRef());
  // A child edit field that is no cell's is left to the default.
  const ui::Hwnd stranger = ui::createWindowEx(0, "Edit", "", ui::WS_CHILD, 0, 0, 10, 10, host->hwnd);
  EXPECT_EQ(ask(stranger), -1);
  ui::destroyWindow(stranger);
  ui::releaseDC(host->hwnd, dc);
  value->release();
}

TEST_F(TextEdits, ADisabledValueOpensNoFieldAndDoubleClickStyleDoesNotTakeTheFocus) {
  auto* value = new UStringValue("x");
  UTextEdit* edit = addEdit(value);
  value->setEnabled(false);
  // The edit may be given the focus, but with its value disabled it opens no field.
  controller.setFocusView(edit);
  EXPECT_FALSE(edit->getCell().isEditing());
  auto* later = host->add(new UTextEdit(URect(10, 80, 210, 100), UTextDisplay::kEditOnDoubleClick, "y", nullptr));
  // Such an edit declines the focus, so setting its field open is not a side effect of tabbing
  // through the window.
  EXPECT_FALSE(later->acceptsFocus());
  value->release();
}

TEST_F(TextEdits, WhileEditingTheCellKeepsMenuCommandsToItself) {
  auto* value = new UStringValue("x");
  UTextEdit* edit = addEdit(value);
  // Builds a message with the given id and tag and returns the edit's answer: 1 when it takes the
  // message, 0 when it leaves it to others.
  const auto answer = [&](const char* id, int64_t tag) {
    FMessage m(id);
    m.setInt("Tag", tag);
    return edit->handleMessage(m);
  };
  // The same message before and after the focus: with no field open the edit does not take it, so
  // the command stays free for other receivers.
  EXPECT_EQ(answer("MenuSelect", 3), 0);
  controller.setFocusView(edit);
  EXPECT_EQ(answer("MenuSelect", 3), 1);
  EXPECT_EQ(answer("MenuCanSelect", 8), 1);
  // Having a field open does not make every query succeed: tag 8 is answered with 1 and tag 16
  // with 0.
  EXPECT_EQ(answer("MenuCanSelect", 16), 0);
  EXPECT_EQ(answer("Idle", 0), 1);
  value->release();
}

class TextDisplays : public ::testing::Test {
 protected:
  // These tests need neither a controller nor a host window. The displays are asked directly, or
  // drawn through a window that drawnDisplay makes for the purpose.
  void SetUp() override {
    ASSERT_TRUE(ui::init(ui::BackendKind::Headless));
    UScheme::prepareProcessSchemes();
    UScheme::loadProcessDefaults();  // the system's colours: text and field differ
  }
  void TearDown() override {
    UOffscreen::releaseMeasuringDevice();  // its fonts belong to this run of the layer
    UScheme::releaseProcessSchemes();
    ui::shutdown();
  }
};

// The display drawn alone on white, as a window draws it through an offscreen.
ui::Surface drawnDisplay(UTextDisplay* display) {
  const URect f = display->getFrame();
  // The window reaches from 0,0 to the display's right and bottom edges, so a display that does
  // not start at the origin still fits in and keeps its place.
  UWindow window(URectCoords{0, 0, f.right, f.bottom});
  window.addSubview(display);
  CmRef<UBitmap> bitmap(new UBitmap(f.right, f.bottom));
  bitmap->getHandle();
  {
    // The device lives only inside this block, so its reference is dropped before the bitmap's
    // pixels are read below.
    CmRef<UOffscreen> device(new UOffscreen(*bitmap));
    device->setBrush(UBrush(UColor(0xFFFFFFu)));
    device->fillRect(URectCoords{0, 0, f.right, f.bottom});
    window.setDrawDevice(device.get());
    window.draw(URectCoords{0, 0, f.right, f.bottom});
    // The window outlives the block, so it must let go of the device before the device's reference
    // ends.
    window.setDrawDevice(nullptr);
  }
  // The display belongs to the caller, who releases it. It has to leave this local window before
  // the window is destroyed.
  window.removeSubview(display);
  ui::Image image;
  EXPECT_TRUE(ui::imageFromBitmap(bitmap->peekHandle(), image, false));
  ui::Surface out = ui::Surface::make(image.width, image.height, 32, false, {}, 32);
  // The pixels lie row by row, so x, y is found at y * width + x. Masking off the top byte leaves
  // only the colour, so the comparisons do not depend on what the bitmap holds there.
  for (int32_t y = 0; y < image.height; ++y)
    for (int32_t x = 0; x < image.width; ++x)
      out.setValue(x, y, image.pixels[static_cast<size_t>(y * image.width + x)] & 0xFFFFFFu);
  return out;
}

// How many pixels of the rectangle differ from the colour.
int32_t pixelsOtherThan(const ui::Surface& surface, const URectCoords& r, uint32_t colour) {
  // The right and bottom edges are not counted, so an empty rectangle gives 0.
  int32_t n = 0;
  for (int32_t y = r.top; y < r.bottom; ++y)
    for (int32_t x = r.left; x < r.right; ++x) n += (surface.value(x, y) & 0xFFFFFFu) != colour ? 1 : 0;
  return n;
}

TEST_F(TextDisplays, TheFieldShowsTheTextOnItsBackgroundWithTheLabelBesideIt) {
  struct Case {
    int32_t style;
    bool valueEnabled;
    bool textShown;
    bool fieldFilled;
  };
  const Case cases[] = {
      {UTextDisplay::kFramed, true, true, true},
      {UTextDisplay::kFramed | UTextDisplay::kHideWhenDisabled, false, false, true},
      {UTextDisplay::kTransparent, true, true, false},
      {UTextDisplay::kInvisible, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.style);
    auto* value = new UStringValue("WWWW");
    value->setEnabled(c.valueEnabled);
    auto* display = new UTextDisplay(URect(0, 0, 200, 24), c.style, value, "Gain");
    // The display keeps its own reference to the value, so the test can drop its one already and
    // release only the display later.
    value->release();
    display->setBackground(UBrush(UColor(0x00C8C8C8u)));  // apart from the white page
    const URect field = display->getBounds();
    const UBrush back = display->getBackgroundBrush();
    const uint32_t fieldColour = back.getColor().toColorRef() & 0xFFFFFFu;
    // The label starts where the field ends, so the strip from here to the frame's right edge at
    // 200 holds only the label.
    const int32_t labelLeft = field.right;
    const bool labelShown = !(c.style & UTextDisplay::kInvisible);
    // If text and background had the same colour, counting differing pixels could not find the
    // text and the checks below would mean nothing.
    ASSERT_NE(display->getTextFont().getColor().toColorRef(), back.getColor().toColorRef());
    const ui::Surface s = drawnDisplay(display);
    // One pixel in from the corner of the field shows whether the background was filled, apart
    // from the text.
    const uint32_t atCorner = s.value(field.left + 1, field.top + 1) & 0xFFFFFFu;
    EXPECT_EQ(atCorner == fieldColour, c.fieldFilled);
    // Text is counted as whatever differs from what lies behind it: the field's colour if it was
    // filled, else the white page. For kTransparent that is white, so only the letters count.
    const uint32_t behindText = c.fieldFilled ? fieldColour : 0xFFFFFFu;
    EXPECT_EQ(pixelsOtherThan(s, field, behindText) > 0, c.textShown);
    EXPECT_EQ(pixelsOtherThan(s, URect(labelLeft, 0, 200, 24), 0xFFFFFFu) > 0, labelShown);
    display->release();
  }
}

TEST_F(TextDisplays, ATooLongTextKeepsItsLastTwoCharactersAndTheLongestHeadThatFitsBeforeThem) {
  // A display that shortens draws exactly what a plain one draws of the shortened text.
  auto drawn = [](const char* text, int32_t style, int32_t width) {
    auto* value = new UStringValue(text);
    // Transparent, so the two drawings being compared hold just the text on white.
    auto* display = new UTextDisplay(URect(0, 0, width, 20), style | UTextDisplay::kTransparent, value, nullptr);
    value->release();
    const ui::Surface s = drawnDisplay(display);
    display->release();
    return s;
  };
  // Takes the font from a throwaway display, so the widths are measured with the font the displays
  // draw with. The font is copied out before that display is released.
  const UFont font = [] {
    auto* display = new UTextDisplay(URect(0, 0, 10, 20), UTextDisplay::kTransparent, nullptr, nullptr);
    const UFont f = display->getTextFont();
    display->release();
    return f;
  }();
  struct Case {
    const char* text;
    const char* fitted;  // the shortest form the width is sized for (drawn 1 pixel wider)
    const char* shown;
  };
  const Case cases[] = {
      // Seven characters stay whole, however narrow the field.
      {"Program", "Pro", "Program"},
      // The first candidate: all but five characters, "...", the last two.
      {"DCF Amount 1", "DCF Amo... 1", "DCF Amo... 1"},
      {"DCF Amount", "DCF A...nt", "DCF A...nt"},
      // Narrower: a shorter head before the same tail.
      {"Programs List", "Prog...st", "Prog...st"},
      // A text that fits is left alone.
      {"Volume Env", "Volume Env", "Volume Env"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Sizes the field from the fitted form. "Programs List" first gives "Programs...st", all but
    // five characters as the head, which is too wide here; the head then shrinks until "Prog...st"
    // fits.
    const int32_t width = measureTextWidth(font, c.fitted) + 1;
    const ui::Surface shortened = drawn(c.text, UTextDisplay::kEllipsis, width);
    // The expected text is drawn without kEllipsis at the same width, so where it does not fit, as
    // with "Program" in the room for "Pro", both drawings are clipped alike.
    const ui::Surface expected = drawn(c.shown, 0, width);
    ASSERT_EQ(shortened.width(), expected.width());
    int32_t differing = 0;
    for (int32_t y = 0; y < expected.height(); ++y)
      for (int32_t x = 0; x < expected.width(); ++x) differing += shortened.value(x, y) != expected.value(x, y) ? 1 : 0;
    EXPECT_EQ(differing, 0) << "shown as " << c.shown << " in " << width << " pixels";
  }
}

TEST_F(TextDisplays, ALabelledDisplayGetsAnAutomaticFieldWidthAndLeftAlignment) {
  struct Case {
    int32_t width;
    int32_t style;
    const char* name;
    int32_t field;
    uint8_t alignment;
  };
  // The automatic width is 100 or the frame's width less 20, whichever is smaller: 300 gives 100,
  // and 110 gives 90. With the opt-out style or without a name the width stays -1 and the
  // alignment 0.
  const Case cases[] = {
      {300, 0, "Gain", 100, UTextDisplay::kLeft},
      {110, 0, "Gain", 90, UTextDisplay::kLeft},  // at most the width less 20
      {300, UTextDisplay::kNoAutoFieldWidth, "Gain", -1, 0},
      {300, 0, nullptr, -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " " << c.style << " " << (c.name ? c.name : "-"));
    auto* display = new UTextDisplay(URect(0, 0, c.width, 20), c.style, nullptr, c.name);
    EXPECT_EQ(display->getFieldWidth(), c.field);
    EXPECT_EQ(display->getAlignment(), c.alignment);
    if (c.field > 0) {
      // The bounds of a display with a field width are those of the field, not of the whole frame
      // with the label.
      EXPECT_EQ(display->getBounds().width(), c.field);
    }
    display->release();
  }
}

TEST_F(TextDisplays, AFieldFollowingTheFrameLeavesRoomForTheLabel) {
  auto* display = new UTextDisplay(URect(0, 0, 200, 20), UTextDisplay::kFollowFrameWidth | UTextDisplay::kFramed,
                                   nullptr, "A long level label");
  // The label, a gap of 4 and the frame's allowance are taken from the 200 pixels, and the field
  // gets the rest.
  const int32_t room = 200 - (display->labelWidth() + 4 + display->frameAllowance());
  ASSERT_LT(room, 180) << "the label is long enough to narrow the field ";
  EXPECT_GT(display->frameAllowance(), 0);
  EXPECT_EQ(display->getFieldWidth(), room);
  const int32_t before = display->getFieldWidth();
  display->setFrame(URect(0, 0, 230, 20), false);
  // The label and the frame keep their size, so all 30 added pixels go to the field.
  EXPECT_EQ(display->getFieldWidth(), before + 30);
  display->release();
}

TEST_F(TextDisplays, HiddenWhenDisabledEmptiesTheTextWhileTheValueIsDisabled) {
  for (int32_t style : {0, int32_t{UTextDisplay::kHideWhenDisabled}}) {
    SCOPED_TRACE(style);
    auto* value = new UStringValue("shown");
    auto* display = new UTextDisplay(URect(0, 0, 100, 20), style, value, nullptr);
    CmStr text;
    display->getText(text);
    EXPECT_STREQ(text.text(), "shown");
    value->setEnabled(false);
    display->getText(text);
    // The string still holds "shown" from the first call, so the empty result also proves that
    // getText overwrites it and does not just leave it alone.
    EXPECT_STREQ(text.text(), style ? "" : "shown");
    display->release();
    value->release();
  }
}

TEST_F(TextDisplays, ADisplayIgnoresTheWheelAndPassesPressesToTheController) {
  class PressListener final : public CmObject {
   public:
    int32_t handleMessage(FMessage& message) override {
      // Answers 0 to anything but the press, so other messages count as not handled.
      if (!message.isMessage("TD Mouse Down")) return 0;
      tag = message.getInt("Tag");
      control = message.getObject("Control");
      return 1;
    }
    int64_t tag = 0;
    CmObject* control = nullptr;
  } listener;
  auto* value = new UIntValue(0, 10);
  value->setObject(&listener, 42, false);
  auto* display = new UTextDisplay(URect(0, 0, 100, 20), 0, value, nullptr);
  FMessage wheel("Wheel");
  wheel.setInt("Distance", 1);
  // The value would show a step if the wheel reached it, but it stays at 0 and the message is
  // answered as not handled.
  EXPECT_EQ(display->handleMessage(wheel), 0);
  EXPECT_EQ(value->getValue(), 0);
  EXPECT_TRUE(display->mouseDown(UPointCoords{5, 5}));
  EXPECT_EQ(listener.tag, 42);
  EXPECT_EQ(listener.control, display);
  value->setEnabled(false);
  // Cleared so that a second message would show as 42 again. A disabled value's display neither
  // takes the press nor passes it on.
  listener.tag = 0;
  EXPECT_FALSE(display->mouseDown(UPointCoords{5, 5}));
  EXPECT_EQ(listener.tag, 0);
  display->release();
  value->release();
}

// With the platform controller: a press on another view while a field is open ends the edit as
// Tab does, so the value takes what was typed, the field closes and the other view has the focus.
class TextEditsInAWindow : public native_window_test::HeadlessWindowTest {
 protected:
  TextValueListener listener;
};

TEST_F(TextEditsInAWindow, APressOnAnotherViewCommitsWhatWasTypedAndClosesTheField) {
  startUi(URectCoords{50, 50, 450, 250});
  auto* value = new UStringValue("old");
  value->setObject(&listener, 3, false);
  auto* edit = new UTextEdit(URect(10, 10, 210, 30), 0, value, nullptr);
  auto* other = new UTextEdit(URect(10, 50, 210, 70), 0, "other", nullptr);
  window->addSubview(edit);
  window->addSubview(other);
  namespace hl = plat::ui::headless;
  // Clicks use screen points. The window starts at 50,50, so this is 100,20 inside it, over the
  // first edit; the click at 150,110 below falls at 100,60, over the second.
  hl::click(ui::Point{150, 70});
  ASSERT_TRUE(hl::typeText("typed"));
  hl::click(ui::Point{150, 110});
  // Lets the queued messages run before the results are checked.
  drain();
  // The result is "typed" and not "oldtyped", so the typing replaced the old text here too.
  EXPECT_EQ(textOf(value), "typed");
  EXPECT_EQ(listener.told, 1);
  EXPECT_FALSE(edit->getCell().isEditing());
  EXPECT_TRUE(other->getCell().isEditing());
  EXPECT_EQ(controller->getFocusView(), other);
  // Unlike the fixture's simple controller, the real one is asked here: the press has moved both
  // the focus and the tracking to the second edit.
  EXPECT_EQ(controller->getTrackingView(), other);
  value->release();
  stopUi();
}

}  // namespace
