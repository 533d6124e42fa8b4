// Dialog controls: the native child follows the view's place, hides while the view is clipped
// away entirely and shows again when it comes back, and carries the title, enabled state and focus.
#include "framework/ui/views/controls/UDialogControl.h"

#include <gtest/gtest.h>

#include "framework/ui/views/values/UValue.h"
#include "platform/ui/Headless.h"
#include "tests/framework/ui/windows/ControlTestSupport.h"

namespace {

namespace ui = plat::ui;
using control_test::ControlWindow;

// An edit field as its native child, made while the control is attached.
class NativeField final : public UDialogControl {
 public:
  explicit NativeField(const URectCoords& frame) : UDialogControl(frame, "field", 0, 0, 10) {}
  void attached(UView* parent) override {
    UDialogControl::attached(parent);
    UView* root = getWindow();
    if (!root || getNativeWindow()) return;
    setNativeWindow(ui::createWindowEx(0, "Edit", "", ui::WS_CHILD | ui::WS_VISIBLE, 0, 0, 1, 1,
                                       root->getTargetWindowHandle(), 0));
    placeNativeWindow();
  }
  void detached(UView* parent) override {
    if (getNativeWindow()) ui::destroyWindow(getNativeWindow());
    setNativeWindow(ui::Hwnd());
    UDialogControl::detached(parent);
  }
};

class DialogControls : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(ui::init(ui::BackendKind::Headless)); }
  void TearDown() override { ui::shutdown(); }
  static bool shown(ui::Hwnd hwnd) { return (ui::getWindowLong(hwnd, ui::GWL_STYLE) & ui::WS_VISIBLE) != 0; }
  // The native child's rectangle in its window's client coordinates.
  static ui::Rect placeOf(ui::Hwnd child, ui::Hwnd window) {
    ui::Rect r;
    ui::getWindowRect(child, r);
    ui::Point topLeft{r.left, r.top};
    ui::screenToClient(window, topLeft);
    return ui::Rect{topLeft.x, topLeft.y, topLeft.x + r.width(), topLeft.y + r.height()};
  }
};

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
  field->setFrame(URect(40, 50, 140, 70), false);
  at = placeOf(field->getNativeWindow(), host.hwnd);
  EXPECT_EQ(at.left, 60);
  EXPECT_EQ(at.top, 80);
  EXPECT_EQ(at.width(), 100);
}

TEST_F(DialogControls, AFullyClippedControlHidesItsChildAndShowsItWhenItComesBack) {
  ControlWindow host(URect(0, 0, 300, 200));
  UView* panel = host.add(new UView(URect(0, 0, 100, 100)));
  NativeField* field = host.add(new NativeField(URect(10, 10, 60, 30)), panel);
  const ui::Hwnd child = field->getNativeWindow();
  ASSERT_TRUE(child);
  EXPECT_TRUE(shown(child));
  field->setFrame(URect(80, 10, 130, 30), false);  // half of it still shows
  EXPECT_TRUE(shown(child));
  field->setFrame(URect(150, 10, 200, 30), false);
  EXPECT_FALSE(shown(child));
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
  field->setTitle("Name");
  EXPECT_EQ(ui::getWindowText(child), "Name");
  EXPECT_STREQ(field->getTitle(), "Name");
  field->focusGained();
  EXPECT_EQ(ui::getFocus(), child);
  field->focusLost();
  EXPECT_NE(ui::getFocus(), child);
  field->enable(false);
  EXPECT_FALSE(ui::isWindowEnabled(child));
  EXPECT_FALSE(field->getValue()->isEnabled());
  // A disabled value keeps the keys away from the child.
  field->focusGained();
  EXPECT_NE(ui::getFocus(), child);
  field->enable(true);
  EXPECT_TRUE(ui::isWindowEnabled(child));
}

TEST_F(DialogControls, ACopyStartsWithoutANativeChild) {
  ControlWindow host(URect(0, 0, 300, 200));
  NativeField* field = host.add(new NativeField(URect(10, 10, 60, 30)));
  ASSERT_TRUE(field->getNativeWindow());
  UDialogControl copy(*field);
  EXPECT_FALSE(copy.getNativeWindow());
  EXPECT_EQ(copy.getValue(), field->getValue());
}

}  // namespace
