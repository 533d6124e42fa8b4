// The system-drawn push button: presses by click, Space and Return reach the value's maximum,
// the default look on the native button, growing to the title, and the disabled state.
#include "framework/ui/widgets/UTextButton.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/ui/graphics/UFont.h"
#include "framework/ui/graphics/UScheme.h"
#include "framework/ui/views/values/UValueKinds.h"
#include "framework/ui/widgets/UHelpButton.h"
#include "framework/ui/windows/UModalDialog.h"
#include "framework/ui/windows/controls/UControl.h"
#include "platform/ui/ControlConstants.h"
#include "tests/framework/ui/widgets/SwitchTestSupport.h"

namespace {

using namespace switch_test;

class TextButtonTest : public SwitchFixture {
 protected:
  // A button at (10, 10, 90, 34) in the window over a logged 0..1 value.
  UTextButton* addButton(UValue* value, int32_t style = 0) {
    return window->add(new UTextButton(URectCoords{10, 10, 90, 34}, style, value, "Go"));
  }
  static uint32_t nativeStyle(const UTextButton& button) {
    return static_cast<uint32_t>(ui::getWindowLong(button.getNativeWindow(), ui::GWL_STYLE));
  }
};

TEST_F(TextButtonTest, AttachingMakesANativeButtonWithTheTitleAndItsFont) {
  CmRef<UValue> value = loggedValue();
  UTextButton* button = addButton(value.get());
  const ui::Hwnd native = button->getNativeWindow();
  ASSERT_TRUE(native);
  EXPECT_EQ(ui::getClassName(native), "Button");
  EXPECT_EQ(ui::getWindowText(native), "Go");
  EXPECT_EQ(nativeStyle(*button) & 0xF0000000u, ui::WS_CHILD | ui::WS_VISIBLE);
  EXPECT_TRUE(ui::sendMessage(native, ui::WM_GETFONT, 0, 0) != 0);
  ui::Rect r;
  ui::getWindowRect(native, r);
  EXPECT_EQ(r.left, 110);
  EXPECT_EQ(r.top, 110);
  EXPECT_EQ(r.right - r.left, 80);
  // A new size moves the native button along.
  button->setFrame(URectCoords{20, 30, 140, 60}, true);
  ui::getWindowRect(native, r);
  EXPECT_EQ(r.left, 120);
  EXPECT_EQ(r.top, 130);
  EXPECT_EQ(r.right - r.left, 120);
  EXPECT_EQ(r.bottom - r.top, 30);
  button->setName("Again");
  EXPECT_EQ(ui::getWindowText(native), "Again");
  window->window->removeSubview(button);
  EXPECT_FALSE(ui::isWindow(native));
  button->release();
}

// Each way of pressing an enabled button sets the value to its maximum once; a disabled one
// hears nothing.
TEST_F(TextButtonTest, ClickSpaceAndReturnSetTheValueToItsMaximum) {
  struct Case {
    const char* name;
    bool enabled;
    void (*press)();
  };
  const Case cases[] = {
      {"click", true, [] { hl::click(ui::Point{130, 120}); }},
      {"space", true, [] { hl::key(ui::VK_SPACE); }},
      {"return", true, [] { hl::key(ui::VK_RETURN); }},
      {"click disabled", false, [] { hl::click(ui::Point{130, 120}); }},
      {"return disabled", false, [] { hl::key(ui::VK_RETURN); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log.sets.clear();
    CmRef<UIntValue> value(new UIntValue(0, 5));
    value->setObject(&log, 3, false);
    UTextButton* button = addButton(value.get());
    controller->setFocusView(button);
    if (!c.enabled) value->setEnabled(false);
    deliverChanges();
    drain();
    EXPECT_EQ(ui::getFocus(), c.enabled ? button->getNativeWindow() : ui::getFocus());
    c.press();
    drain();
    if (c.enabled) {
      EXPECT_EQ(log.sets, std::vector<int32_t>({5}));
      EXPECT_EQ(value->getValue(), 5);
    } else {
      EXPECT_TRUE(log.sets.empty());
      EXPECT_FALSE(ui::isWindowEnabled(button->getNativeWindow()));
      EXPECT_FALSE(button->wantsFocus());
    }
    window->window->removeSubview(button);
    button->release();
  }
}

TEST_F(TextButtonTest, OtherKeysAndAButtonWithoutValueAreNotTaken) {
  UTextButton button(URectCoords{0, 0, 80, 24}, 0, nullptr, "Go");
  UKeyCode escape;
  escape.virtualKey = UKeyCode::kEsc;
  EXPECT_FALSE(button.keyDown(escape));
  UKeyCode space;
  space.virtualKey = UKeyCode::kSpace;
  EXPECT_FALSE(button.keyDown(space));
  FMessage wheel("Wheel");
  EXPECT_EQ(button.handleMessage(wheel), 0);
}

TEST_F(TextButtonTest, SetDefaultSwitchesTheDefaultPushStyle) {
  CmRef<UValue> value = loggedValue();
  UTextButton* button = addButton(value.get());
  button->setDefault(true);
  EXPECT_TRUE(button->isDefault());
  EXPECT_EQ(nativeStyle(*button) & ui::BS_TYPEMASK, ui::BS_DEFPUSHBUTTON);
  button->setDefault(false);
  EXPECT_EQ(nativeStyle(*button), ui::WS_CHILD | ui::WS_VISIBLE);
  value->setEnabled(false);
  deliverChanges();
  button->setDefault(true);
  button->setDefault(false);
  EXPECT_EQ(nativeStyle(*button), ui::WS_CHILD | ui::WS_VISIBLE | ui::WS_DISABLED);
  // A default button made before attaching starts with the style.
  window->window->removeSubview(button);
  value->setEnabled(true);
  button->setDefault(true);
  window->window->addSubview(button);
  EXPECT_EQ(nativeStyle(*button) & ui::BS_TYPEMASK, ui::BS_DEFPUSHBUTTON);
}

// Style 0x1 makes a focused button its dialog's default button, which the old one stops being.
TEST_F(TextButtonTest, AFocusedButtonOfStyleOneBecomesItsDialogsDefault) {
  auto* dialog = new UModalDialog(URectCoords{50, 50, 350, 250}, 0, "Buttons");
  auto* first = new UTextButton(URectCoords{10, 10, 90, 34}, UTextButton::kDefaultOnFocus, nullptr, "One");
  auto* second = new UTextButton(URectCoords{100, 10, 180, 34}, UTextButton::kDefaultOnFocus, nullptr, "Two");
  auto* plain = new UTextButton(URectCoords{190, 10, 270, 34}, 0, nullptr, "Three");
  dialog->addSubview(first);
  dialog->addSubview(second);
  dialog->addSubview(plain);
  ASSERT_TRUE(dialog->open());
  controller->setFocusView(first);
  EXPECT_EQ(dialog->getDefaultButton(), first);
  controller->setFocusView(second);
  EXPECT_EQ(dialog->getDefaultButton(), second);
  EXPECT_FALSE(first->isDefault());
  EXPECT_TRUE(second->isDefault());
  EXPECT_EQ(nativeStyle(*second) & ui::BS_TYPEMASK, ui::BS_DEFPUSHBUTTON);
  EXPECT_EQ(ui::getFocus(), second->getNativeWindow());
  controller->setFocusView(plain);
  EXPECT_EQ(dialog->getDefaultButton(), second);
  // Keys the button leaves go the way of the running dialog: Escape closes it and ends its run.
  hl::key(ui::VK_ESCAPE);
  dialog->runModal();
  EXPECT_FALSE(dialog->isVisible());
  dialog->close();
  dialog->release();
}

// The title's width in the label font plus 25, growing from the attached edge.
TEST_F(TextButtonTest, SizeToFitGrowsByTheTitleWidthFromItsAttachment) {
  const int32_t needed =
      measureTextWidth(UScheme::getCurrent()->getFont(UScheme::kLabelFont), "A rather long title") + 25;
  struct Case {
    int32_t attachment;
    int32_t left;  // of a frame 100..120 wide enough only for a short title
  };
  const int32_t grow = needed - 20;
  const Case cases[] = {
      {UView::kAttachLeft, 100},
      {UView::kAttachRight, 120 - needed},
      {UView::kAttachLeft | UView::kAttachRight, 100 - grow / 2},
      {0, 100 - grow / 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.attachment);
    UTextButton* button = window->add(new UTextButton(URectCoords{100, 10, 120, 30}, 0, nullptr, "A rather long title"));
    button->setAttachment(c.attachment);
    button->sizeToFit(0, 0);
    EXPECT_EQ(button->getFrame().left, c.left);
    EXPECT_EQ(button->getFrame().width(), needed);
    window->window->removeSubview(button);
    button->release();
  }
  // Wide enough already, or untitled: nothing changes.
  UTextButton wide(URectCoords{0, 0, needed + 10, 20}, 0, nullptr, "A rather long title");
  wide.sizeToFit(0, 0);
  EXPECT_EQ(wide.getFrame().width(), needed + 10);
  UTextButton untitled(URectCoords{0, 0, 5, 20}, 0, nullptr, "");
  untitled.sizeToFit(0, 0);
  EXPECT_EQ(untitled.getFrame().width(), 5);
}

TEST_F(TextButtonTest, IsMadeAsTheSchemesTextButton) {
  UView* made = UScheme::getCurrent()->createControl(UScheme::kTextButton, URectCoords{0, 0, 60, 20}, 1, nullptr, "OK");
  ASSERT_NE(made, nullptr);
  ASSERT_TRUE(made->isKindOf("UTextButton"));
  EXPECT_TRUE(made->isKindOf("UDialogControl"));
  EXPECT_STREQ(static_cast<UTextButton*>(made)->getTitle(), "OK");
  EXPECT_EQ(static_cast<UTextButton*>(made)->getStyle(), 1);
  // A copy starts without a native button.
  auto* copy = static_cast<UTextButton*>(made->clone());
  EXPECT_FALSE(copy->getNativeWindow());
  EXPECT_STREQ(copy->getTitle(), "OK");
  copy->release();
  made->release();
}

// The scheme's standard controls are there from load in every program with the widgets, each
// kind given only the arguments its control takes; kinds past the table make nothing.
TEST_F(TextButtonTest, TheSchemesControlTableIsFilledForEveryStandardKind) {
  CmRef<UValue> value = loggedValue();
  const struct {
    int32_t kind;
    const char* made;  // "" for nothing
    bool keepsValue;
  } kinds[] = {
      {UScheme::kTextButton, "UTextButton", true}, {UScheme::kHelpButton, "UHelpButton", false},
      {UScheme::kCheckBox, "UCheckBox", true},     {UScheme::kRadioButton, "URadioButton", true},
      {UScheme::kScrollBar, "UScrollBar", true},   {UScheme::kSlider, "USlider", true},
      {6, "", false},                              {7, "", false},
      {-1, "", false},
  };
  for (const auto& k : kinds) {
    SCOPED_TRACE(k.kind);
    UView* made = UScheme::getCurrent()->createControl(k.kind, URectCoords{0, 0, 60, 20}, 0, value.get(), "topic");
    if (k.made[0] == 0) {
      EXPECT_EQ(made, nullptr);
      continue;
    }
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->isClass(k.made)) << made->getClassName();
    auto* control = dynamic_cast<UControl*>(made);
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->getValue() == value.get(), k.keepsValue);
    if (k.kind == UScheme::kHelpButton) {
      EXPECT_STREQ(static_cast<UHelpButton*>(made)->getHelpTopic(), "topic");
    }
    made->release();
  }
}

}  // namespace
