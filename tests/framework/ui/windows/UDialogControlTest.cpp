// Dialog controls: the native child follows the view's place, hides while the view is clipped
// away entirely and shows again when it comes back, and carries the title, enabled state and focus.
#include "framework/ui/windows/controls/UDialogControl.h"

#include <gtest/gtest.h>

#include "framework/ui/graphics/UScheme.h"
#include "framework/ui/views/values/UValue.h"
#include "platform/ui/ControlConstants.h"
#include "platform/ui/Gdi.h"
#include "platform/ui/Headless.h"
#include "tests/framework/ui/windows/ControlTestSupport.h"

namespace {

namespace ui = plat::ui;
using control_test::ControlWindow;

// An edit field as its native child, made while the control is attached.
class NativeField final : public UDialogControl {
 public:
  explicit NativeField(const URectCoords& frame) : UDialogControl(frame, "field", 0, 0, 10) {}
  // The base class runs first so that getWindow() can find the window. The guard then stops when
  // the view is not in a window yet, since there would be no parent handle, and when a child
  // already exists, since a second one would replace the stored handle and leave the first behind.
  void attached(UView* parent) override {
    UDialogControl::attached(parent);
    UView* root = getWindow();
    if (!root || getNativeWindow()) return;
    // The child starts as 1 by 1 at the origin; its real place comes from placeNativeWindow(),
    // which needs the handle to be stored first.
    setNativeWindow(ui::createWindowEx(0, "Edit", "", ui::WS_CHILD | ui::WS_VISIBLE, 0, 0, 1, 1,
                                       root->getTargetWindowHandle(), 0));
    placeNativeWindow();
  }
  // Undoes attached() in reverse: the child is destroyed while its handle is still known, the
  // handle is cleared so that a later attach makes a new child, and the base class goes last.
  void detached(UView* parent) override {
    if (getNativeWindow()) ui::destroyWindow(getNativeWindow());
    setNativeWindow(ui::Hwnd());
    UDialogControl::detached(parent);
  }
};

// Each test gets its own headless backend. The host windows are locals of the test bodies, so they
// are gone before TearDown() shuts the backend down.
class DialogControls : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(ui::init(ui::BackendKind::Headless)); }
  void TearDown() override { ui::shutdown(); }
  // Reads the child's own style bit, so the answer does not depend on whether its parent window is
  // visible.
  static bool shown(ui::Hwnd hwnd) { return (ui::getWindowLong(hwnd, ui::GWL_STYLE) & ui::WS_VISIBLE) != 0; }
  // The native child's rectangle in its window's client coordinates.
  static ui::Rect placeOf(ui::Hwnd child, ui::Hwnd window) {
    ui::Rect r;
    ui::getWindowRect(child, r);
    // Only the top left corner is converted from screen to client coordinates. The size is the
    // same in both, so the right and bottom edges are rebuilt from it.
    ui::Point topLeft{r.left, r.top};
    ui::screenToClient(window, topLeft);
    return ui::Rect{topLeft.x, topLeft.y, topLeft.x + r.width(), topLeft.y + r.height()};
  }
};

// The field sits in a panel, not directly in the window, so its place has to add up the offsets of
// both views: 20 + 10 = 30 across and 30 + 5 = 35 down, with the size 60 by 20 unchanged. The
// window itself is at 100, 100 on the screen, which must not show up in the result.
TEST_F(DialogControls, TheNativeChildSitsWhereTheViewIsInItsWindow) {
  ControlWindow host(URect(100, 100, 400, 300));
  UView* panel = host.add(new UView(URect(20, 30, 220, 130)));
  NativeField* field = host.add(new NativeField(URect(10, 5, 70, 25)), panel);
  ASSERT_TRUE(field->getNativeWindow());
  ui::Rect at = placeOf(field->getNativeWindow(), host.hwnd);
  EXPECT_EQ(at.left, 30);
  EXPECT_EQ(at.top, 35);
  EXPECT_EQ(at.width(), 60);
  EXPECT_EQ(at.height(), 20);
  // Moving the view must move the child without a new attach: 20 + 40 = 60, 30 + 50 = 80, and the
  // width grows to 140 - 40 = 100.
  field->setFrame(URect(40, 50, 140, 70), false);
  at = placeOf(field->getNativeWindow(), host.hwnd);
  EXPECT_EQ(at.left, 60);
  EXPECT_EQ(at.top, 80);
  EXPECT_EQ(at.width(), 100);
}

// The panel is 100 wide inside a window of 300, so it is the panel's edge, not the window's, that
// clips the field in the steps below.
TEST_F(DialogControls, AFullyClippedControlHidesItsChildAndShowsItWhenItComesBack) {
  ControlWindow host(URect(0, 0, 300, 200));
  UView* panel = host.add(new UView(URect(0, 0, 100, 100)));
  NativeField* field = host.add(new NativeField(URect(10, 10, 60, 30)), panel);
  const ui::Hwnd child = field->getNativeWindow();
  ASSERT_TRUE(child);
  EXPECT_TRUE(shown(child));
  // The panel ends at 100, so of the columns 80 to 129 those from 80 to 99 remain. A partly
  // clipped child stays visible.
  field->setFrame(URect(80, 10, 130, 30), false);  // half of it still shows
  EXPECT_TRUE(shown(child));
  // From 150 on, nothing of the field lies in the panel, though it would still fit in the window.
  field->setFrame(URect(150, 10, 200, 30), false);
  EXPECT_FALSE(shown(child));
  // Resizing places the child again, and that must not bring it back while it is still clipped
  // away.
  field->setFrame(URect(150, 10, 210, 40), false);  // a new size, still outside
  EXPECT_FALSE(shown(child));
  field->setFrame(URect(10, 10, 60, 30), false);
  EXPECT_TRUE(shown(child));
}

TEST_F(DialogControls, TitleEnabledStateAndFocusReachTheNativeChild) {
  ControlWindow host(URect(0, 0, 300, 200));
  NativeField* field = host.add(new NativeField(URect(10, 10, 60, 30)));
  const ui::Hwnd child = field->getNativeWindow();
  ASSERT_TRUE(child);
  // The title has to arrive in two places: the native window's text and the control's own copy,
  // which getTitle() returns.
  field->setTitle("Name");
  EXPECT_EQ(ui::getWindowText(child), "Name");
  EXPECT_STREQ(field->getTitle(), "Name");
  field->focusGained();
  EXPECT_EQ(ui::getFocus(), child);
  // Besides testing focusLost(), this leaves the child without the focus, which the check after
  // disabling relies on.
  field->focusLost();
  EXPECT_NE(ui::getFocus(), child);
  // Disabling reaches both the native window and the control's value.
  field->enable(false);
  EXPECT_FALSE(ui::isWindowEnabled(child));
  EXPECT_FALSE(field->getValue()->isEnabled());
  // A disabled value keeps the keys away from the child.
  field->focusGained();
  EXPECT_NE(ui::getFocus(), child);
  field->enable(true);
  EXPECT_TRUE(ui::isWindowEnabled(child));
}

// The native window belongs to the control that made it. If a copy took over the handle, two
// controls would place and destroy the same window.
TEST_F(DialogControls, ACopyStartsWithoutANativeChild) {
  ControlWindow host(URect(0, 0, 300, 200));
  NativeField* field = host.add(new NativeField(URect(10, 10, 60, 30)));
  ASSERT_TRUE(field->getNativeWindow());
  UDialogControl copy(*field);
  EXPECT_FALSE(copy.getNativeWindow());
  // Compares pointers: the copy refers to the same value object as the original, not to an equal
  // one.
  EXPECT_EQ(copy.getValue(), field->getValue());
}


// A push button the layer leaves to its window to draw, carrying the control in its user data.
class OwnerDrawnButton final : public UDialogControl {
 public:
  // The title is set here because attached() passes getTitle() on when it creates the button.
  OwnerDrawnButton(const URectCoords& frame, bool framed) : UDialogControl(frame, "button", 0, 0, 1), framed(framed) {
    setTitle("Press");
  }
  void attached(UView* parent) override {
    UDialogControl::attached(parent);
    UView* root = getWindow();
    if (!root || getNativeWindow()) return;
    const ui::Hwnd button = ui::createWindowEx(0, "BUTTON", getTitle(), ui::WS_CHILD | ui::WS_VISIBLE | ui::BS_OWNERDRAW, 0,
                                               0, 1, 1, root->getTargetWindowHandle(), 0);
    // The pointer is turned into a CmObject* before it becomes an integer. Code that reads the
    // user data back can then cast it to that same type, which matters because a base class may
    // lie at a different address than the whole object.
    ui::setWindowLong(button, ui::GWL_USERDATA, reinterpret_cast<intptr_t>(static_cast<CmObject*>(this)));
    setNativeWindow(button);
    placeNativeWindow();
  }
  void detached(UView* parent) override {
    if (getNativeWindow()) ui::destroyWindow(getNativeWindow());
    setNativeWindow(ui::Hwnd());
    UDialogControl::detached(parent);
  }
  // Overrides the base class's answer, so that a test case can choose between the frame and the
  // bevel.
  bool framesOwnerDrawnButton() const override { return framed; }

 private:
  bool framed;
};

class OwnerDrawnButtons : public control_test::ControlLooks {
 protected:
  // The base fixture goes first, as the colours are then written into the default scheme. They
  // differ from each other so that a pixel's colour tells which part of the button drew it.
  void SetUp() override {
    control_test::ControlLooks::SetUp();
    // Colours told apart from each other: the face, the bevel's edges, the frame and the titles.
    const std::pair<int32_t, uint32_t> colours[] = {
        {UScheme::kButtonFace, 0xC0C0C0u}, {UScheme::kButtonTop2, 0xF0F0F0u},  {UScheme::kButtonBottom, 0x404040u},
        {UScheme::kFrame, 0x904010u},      {UScheme::kLabelColor, 0x102030u}, {UScheme::kLabelColorInactive, 0x707070u},
    };
    for (const auto& [index, rgb] : colours) UScheme::getDefault()->setColor(index, UColor(rgb));
  }
  // Takes the colour through the same conversion to a surface pixel, so it can be compared with
  // pixel() directly.
  static uint32_t schemeColour(int32_t index) {
    return ui::Surface::pixelOf(UScheme::getDefault()->getColor(index).toColorRef());
  }
  // The leftmost column holding a pixel of the colour at least `margin` inside the edges, or -1.
  static int32_t leftmostOf(const ui::Surface& s, uint32_t colour, int32_t margin = 0) {
    // Goes column by column, so the first hit has the smallest x whatever its row is.
    for (int32_t x = margin; x < s.width() - margin; ++x)
      for (int32_t y = margin; y < s.height() - margin; ++y)
        if (s.pixel(x, y) == colour) return x;
    return -1;
  }
  // Counts from `from` up to but not including `to`.
  static int32_t countInRow(const ui::Surface& s, int32_t y, int32_t from, int32_t to, uint32_t colour) {
    int32_t n = 0;
    for (int32_t x = from; x < to; ++x) n += s.pixel(x, y) == colour ? 1 : 0;
    return n;
  }
};

// Each case builds a new window and button, puts the button in its state, paints it once and
// checks single pixels of the capture. The checks run from the outside in: edge, face, title,
// focus mark.
TEST_F(OwnerDrawnButtons, TheWindowDrawsTheFaceTitleFrameAndFocusOfItsControlsButton) {
  struct Case {
    const char* name;
    bool pressed, disabled, focused, framed;
  };
  const Case cases[] = {
      {"plain", false, false, false, false}, {"pressed", true, false, false, false},
      {"disabled", false, true, false, false}, {"framed", false, false, false, true},
      {"focused", false, false, true, false}, {"pressed and focused", true, false, true, false},
  };
  // Filled by the "plain" case and read by the "pressed" one, so "plain" has to stay ahead of it
  // in the table.
  int32_t plainTitleLeft = -1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    control_test::ControlWindow host(URect(100, 100, 300, 200), "QuillmarkDocWindowClass");
    auto* control = host.add(new OwnerDrawnButton(URect(20, 20, 120, 50), c.framed));
    const ui::Hwnd button = control->getNativeWindow();
    ASSERT_TRUE(button);
    // Sets the pressed look directly, without a mouse click and so without a command being sent.
    if (c.pressed) ui::sendMessage(button, ui::BM_SETSTATE, 1, 0);
    if (c.disabled) ui::enableWindow(button, false);
    if (c.focused) ui::setFocus(button);
    // Invalidating marks the button as needing paint and updateWindow() paints it at once, so the
    // capture shows the state set above.
    ui::invalidateRect(button, nullptr, false);
    ui::updateWindow(button);
    const ui::Surface s = ui::headless::capture(button);
    ASSERT_EQ(s.width(), 100);
    ASSERT_EQ(s.height(), 30);

    EXPECT_EQ(s.pixel(50, 2), schemeColour(UScheme::kButtonFace)) << "the face";
    // The frame wins over the bevel. Without a frame, pressing swaps the light left edge for the
    // dark one.
    const uint32_t outer = c.framed    ? schemeColour(UScheme::kFrame)
                           : c.pressed ? schemeColour(UScheme::kButtonBottom)
                                       : schemeColour(UScheme::kButtonTop2);
    EXPECT_EQ(s.pixel(0, 10), outer) << "the left edge: the frame, else the bevel";

    const uint32_t shown = schemeColour(UScheme::kLabelColor), greyed = schemeColour(UScheme::kLabelColorInactive);
    // Inside the focus mark's rectangle only the title is drawn.
    const int32_t titleLeft = leftmostOf(s, c.disabled ? greyed : shown, 7);
    EXPECT_GT(titleLeft, 20) << "the title, centred";
    // The colour of the opposite state must be absent, so the title is not drawn in both.
    EXPECT_EQ(leftmostOf(s, c.disabled ? shown : greyed, 7), -1);
    if (!c.pressed && !c.disabled && !c.focused && !c.framed) plainTitleLeft = titleLeft;
    if (c.pressed && !c.focused) {
      EXPECT_EQ(titleLeft, plainTitleLeft + 1) << "moved by one when pressed";
    }

    // The dotted focus mark runs along the top of the rectangle inset by 4, or by 5 when pressed.
    const int32_t markRow = c.pressed ? 5 : 4;
    // The mark is dotted, so it does not fill the 80 columns looked at; more than 20 hits count as
    // a mark, and without the focus there must not be as many.
    EXPECT_EQ(countInRow(s, markRow, 10, 90, shown) > 20, c.focused);
    if (c.focused) {
      // Without a margin the mark's left side is the first thing found in the label colour. The
      // inset is the same on both axes, so the row number serves as the column too.
      EXPECT_EQ(leftmostOf(s, shown), markRow) << "its left side";
    }
    EXPECT_EQ(control->getDeviceField(), nullptr) << "the control's device field is given back";
  }
}

// The button has the same style and parent class as above, but its user data is never set, so the
// window has no control to draw it for and must leave its pixels as they were.
TEST_F(OwnerDrawnButtons, AButtonWithoutAControlIsNotDrawnByTheWindow) {
  control_test::ControlWindow host(URect(100, 100, 300, 200), "QuillmarkDocWindowClass");
  const ui::Hwnd button = ui::createWindowEx(0, "BUTTON", "Press", ui::WS_CHILD | ui::WS_VISIBLE | ui::BS_OWNERDRAW, 20, 20,
                                             100, 30, host.hwnd, 0);
  ui::Surface before = ui::headless::capture(button);
  ui::invalidateRect(button, nullptr, false);
  ui::updateWindow(button);
  const ui::Surface after = ui::headless::capture(button);
  EXPECT_NE(after.pixel(50, 2), schemeColour(UScheme::kButtonFace));
  EXPECT_EQ(after.pixel(50, 2), before.pixel(50, 2));
  ui::destroyWindow(button);
}

}  // namespace
