// Alerts over the headless layer: their size from text, icon and buttons, the button row, the
// answers of buttons, keys and the close box, the do-not-show-again box, inserted content, the
// layer's message box answered by an alert, the service object and the golden looks.
#include "framework/desk/windows/dialogs/UAlert.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "framework/core/FHostClassEntry.h"
#include "framework/core/InterfaceIds.h"
#include "framework/ui/graphics/UFont.h"
#include "framework/ui/graphics/UScheme.h"
#include "framework/ui/graphics/UWrappedText.h"
#include "framework/ui/skin/UIDescription.h"
#include "framework/ui/skin/UIWizard.h"
#include "framework/ui/views/tree/ITemplateFactory.h"
#include "framework/ui/windows/controls/UControl.h"
#include "framework/ui/views/values/UValue.h"
#include "framework/ui/widgets/UCheckBox.h"
#include "framework/ui/widgets/UFrame.h"
#include "framework/desk/windows/dialogs/UCustomAlert.h"
#include "framework/ui/widgets/UTextView.h"
#include "platform/ui/Dialogs.h"
#include "tests/common/alerts/ScriptedAlerts.h"
#include "tests/framework/ui/windows/NativeWindowFixture.h"
#include "tests/platform/ui/DrawingFixture.h"

namespace {

using native_window_test::NativeWindowTest;
namespace ui = plat::ui;
namespace hl = plat::ui::headless;

// Looks at the direct subviews and keeps their order, so index i holds the button with tag i + 1.
// The tests index the result and therefore depend on that order.
std::vector<UControl*> alertButtons(UView& alert) {
  std::vector<UControl*> out;
  for (UView* s : alert.getSubviews())
    if (s->isKindOf("UTextButton")) out.push_back(static_cast<UControl*>(s));
  return out;
}

// Answers null for an alert made without a check pointer, so a caller has to test the result
// before using it.
UCheckBox* alertCheckBox(UView& alert) {
  for (UView* s : alert.getSubviews())
    if (auto* box = dynamic_cast<UCheckBox*>(s)) return box;
  return nullptr;
}

// A press as the button's own click gives it: its value at the maximum, told to the controller.
void pressAlertControl(UControl& control) { control.getValue()->setValueEx(control.getValue()->getMax(), true); }

// The fixture holds the result that the alerts write through a pointer, so an alert must be
// released before the test ends. The metrics come from the dialog scheme, and the expected sizes
// are worked out from them rather than from fixed pixels.
class AlertTest : public NativeWindowTest {
 protected:
  void SetUp() override {
    NativeWindowTest::SetUp();
    scheme = UScheme::getDialog();
    m = scheme->getMetric(UScheme::kMargin);
    bh = scheme->getMetric(UScheme::kButtonHeight);
  }
  // The result is cleared first because the constructor reads it: a value other than 0 chooses the
  // question icon. A null t2 or t3 leaves that button out. The caller has to release the alert.
  UAlert* make(const char* message, const char* t1, const char* t2 = nullptr, const char* t3 = nullptr,
               uint8_t* check = nullptr) {
    result = 0;
    return new UAlert(&result, message, t1, t2, t3, check);
  }
  static UPointCoords sizeOf(UWindow& window) {
    UPointCoords size;
    window.getSize(size);
    return size;
  }
  UScheme* scheme = nullptr;
  int32_t m = 0, bh = 0;
  int32_t result = 0;
};

TEST_F(AlertTest, AShortMessageIsSizedByItsButtonsOrByIconMarginsAndTheMinimumTextHeight) {
  struct Case {
    const char* what;
    const char* message;
    const char* t1;
    const char* t2;
    const char* t3;
  };
  const Case cases[] = {
      {"one short button", "Hi", "OK", nullptr, nullptr},
      {"a wide button row", "Hi", "Replace Everything", "Keep Both Versions", "Cancel the Operation"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UAlert* alert = make(c.message, c.t1, c.t2, c.t3);
    const int32_t textWidth = measureTextWidth(scheme->getFont(UScheme::kMessageFont), c.message) + 3 * m;
    const int32_t row = UAlert::buttonRowWidth(c.t1, c.t2, c.t3);
    // The cap holds back the text but not the buttons: with a cap of 300, a text of 500 and a row
    // of 350, the frame is 350 wide.
    const int32_t w = std::max(std::min(textWidth, UAlert::kMaxTextWidth), row);
    const UPointCoords size = sizeOf(*alert);
    // From left to right stand a margin, the icon, a margin, the text frame and a margin, which
    // gives the three margins. The frame's left edge, checked below, is the sum of the first three
    // parts.
    EXPECT_EQ(size.x, w + 3 * m + UAlert::kIconSize);
    // One line is lower than the icon: the 48-pixel minimum decides.
    EXPECT_EQ(size.y, UAlert::kIconSize + 3 * m + bh);
    ASSERT_NE(alert->getTextFrame(), nullptr);
    EXPECT_EQ(alert->getTextFrame()->getFrame().width(), w);
    EXPECT_EQ(alert->getTextFrame()->getFrame().left, 2 * m + UAlert::kIconSize);
    alert->release();
  }
}

TEST_F(AlertTest, ALineWiderThanTheCapWrapsTenPixelsInsideIt) {
  std::string line;
  // The line has 200 characters and no line break, so more than one line can come only from
  // wrapping at the cap.
  for (int32_t i = 0; i < 40; ++i) line += "wide ";
  UAlert* alert = make(line.c_str(), "OK");
  const UFont& font = scheme->getFont(UScheme::kMessageFont);
  const int32_t wrapped = getWrappedTextHeight(line.c_str(), UAlert::kMaxTextWidth - 10, font);
  EXPECT_GT(wrapped, getWrappedTextHeight("w", 1000, font));  // more than one line
  EXPECT_EQ(alert->getTextFrame()->getFrame().width(), UAlert::kMaxTextWidth);
  // Three margins are added to the wrapped height before it is compared with the icon: at a margin
  // of 8, a text 60 high makes a frame 84 high.
  EXPECT_EQ(alert->getTextFrame()->getFrame().height(), std::max(wrapped + 3 * m, UAlert::kIconSize));
  EXPECT_EQ(sizeOf(*alert).x, UAlert::kMaxTextWidth + 3 * m + UAlert::kIconSize);
  alert->release();
}

TEST_F(AlertTest, ThreeButtonsStandRightAlignedInTheirOrderWithTheFirstDefaultAndFocused) {
  UAlert* alert = make("Save the changes?", "Save", "Discard", "Cancel");
  const std::vector<UControl*> buttons = alertButtons(*alert);
  ASSERT_EQ(buttons.size(), 3u);
  const UPointCoords size = sizeOf(*alert);
  const char* titles[] = {"Save", "Discard", "Cancel"};
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(titles[i]);
    EXPECT_STREQ(buttons[i]->getName(), titles[i]);
    EXPECT_EQ(buttons[i]->getTag(), static_cast<int32_t>(i) + 1);
    // getButtonWidth counts from 1 like the tags, while the vector counts from 0.
    EXPECT_EQ(buttons[i]->getFrame().width(), alert->getButtonWidth(static_cast<int32_t>(i) + 1));
    EXPECT_EQ(buttons[i]->getFrame().top, size.y - m - bh);
    EXPECT_EQ(buttons[i]->getFrame().bottom, size.y - m);
    if (i > 0) {
      EXPECT_EQ(buttons[i]->getFrame().left, buttons[i - 1]->getFrame().right + m);
    }
  }
  // The last right edge together with the gaps checked in the loop fixes the whole row: it ends
  // one margin inside the window, and spare room stays on the left.
  EXPECT_EQ(buttons[2]->getFrame().right, size.x - m);
  // Default and focus are two separate states, and both have to start on button 1.
  EXPECT_EQ(alert->getDefaultButton(), buttons[0]);
  EXPECT_EQ(controller->getFocusView(), buttons[0]);
  alert->release();
}

TEST_F(AlertTest, ButtonWidthsRoundUpToTheMarginAndNeverFallBelowTheSchemeWidth) {
  // The button width is taken from the default scheme, not from the dialog scheme that the fixture
  // holds.
  UScheme* defaults = UScheme::getDefault();
  const int32_t unit = defaults->getMetric(UScheme::kMargin);
  const int32_t least = defaults->getMetric(UScheme::kButtonWidth);
  // With a unit of 1 every width would be a multiple, and the rounding check would prove nothing.
  ASSERT_GT(unit, 1);
  EXPECT_EQ(UAlert::buttonWidth(0), least);
  const int32_t wide = least + 3 * unit + 1;  // + 20 and rounded up to the next multiple
  // With a unit of 8 and a least width of 70, wide is 95. Adding 20 gives 115, adding 7 gives 122,
  // and the integer division yields 15 units, so 120.
  const int32_t expected = (wide + 20 + unit - 1) / unit * unit;
  EXPECT_EQ(UAlert::buttonWidth(wide), expected);
  EXPECT_EQ(UAlert::buttonWidth(wide) % unit, 0);
  // Null titles add neither a button nor a gap, so a row of one title is as wide as that button.
  EXPECT_EQ(UAlert::buttonRowWidth("OK", nullptr, nullptr), UAlert::buttonWidth(measureTextWidth(
                                                                  scheme->getFont(UScheme::kLabelFont), "OK")));
}

TEST_F(AlertTest, EachButtonAnswersItsNumberAndClosesTheAlert) {
  for (int32_t pressed = 1; pressed <= 3; ++pressed) {
    SCOPED_TRACE(pressed);
    UAlert* alert = make("Which?", "One", "Two", "Three");
    // open() shows the alert without waiting for an answer, so the test can press a button itself
    // and look at the result right afterwards.
    ASSERT_TRUE(alert->open());
    pressAlertControl(*alertButtons(*alert)[static_cast<size_t>(pressed - 1)]);
    EXPECT_EQ(result, pressed);
    // Closing hides the window but does not destroy the object while the test still holds it. That
    // is why it can be asked here and is released on the next line.
    EXPECT_FALSE(alert->isVisible());
    alert->release();
  }
}

TEST_F(AlertTest, ReturnPressesButtonOneAndTheCloseBoxOrEscAnswerZero) {
  struct Case {
    const char* what;
    bool closeBox;
    uint32_t key;
    int32_t answer;
  };
  const Case cases[] = {
      {"Return", false, ui::VK_RETURN, 1},
      {"Esc", false, ui::VK_ESCAPE, 0},
      {"close box", true, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh alert with a cleared result is made for each case, so the 0 of a closed alert is not
    // left over from the Return case.
    UAlert* alert = make("Go on?", "Yes", "No");
    if (c.closeBox) {
      // The message is posted rather than sent, so it waits in the queue until the loop of
      // runAlert takes it. The key below is likewise supplied beforehand, because runAlert does
      // not come back without an answer.
      ui::postMessage(alert->getHandle(), ui::WM_CLOSE, 0, 0);
    } else {
      hl::key(c.key);
    }
    // The answer arrives twice, as the return value and through the result pointer, and both have
    // to agree.
    EXPECT_EQ(alert->runAlert(), c.answer);
    EXPECT_EQ(result, c.answer);
    EXPECT_FALSE(controller->isModalLoop());
    alert->release();
  }
}

TEST_F(AlertTest, TheCheckFlagFollowsTheBoxUntilAButtonIsPressed) {
  struct Case {
    const char* what;
    // These values are given to the box one after the other while the alert is open; an empty list
    // leaves the box alone.
    std::vector<int32_t> boxValues;
    uint8_t flag;
  };
  const Case cases[] = {
      {"checked", {1}, 1},
      {"checked and unchecked again", {1, 0}, 0},
      {"never touched", {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    uint8_t flag = 7;
    UAlert* alert = make("Delete the file?", "Delete", "Keep", nullptr, &flag);
    UCheckBox* box = alertCheckBox(*alert);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->getTag(), UAlert::kCheckBoxTag);
    // The box adds its own height and half a margin to the plain alert's height; with a margin of
    // 8 that is 4 pixels more than the box.
    EXPECT_EQ(sizeOf(*alert).y, UAlert::kIconSize + 3 * m + bh + m / 2 + scheme->getMetric(UScheme::kCheckboxHeight));
    ASSERT_TRUE(alert->open());
    // The flag is cleared after opening, so a 1 at the end can come only from the ticked box.
    flag = 0;
    for (int32_t v : c.boxValues) box->getValue()->setValueEx(v, true);
    EXPECT_TRUE(alert->isVisible());  // the box closes nothing
    // Button 1 ends the alert in all cases, so the differing flags are due to the box and not to
    // the answer.
    pressAlertControl(*alertButtons(*alert)[0]);
    EXPECT_EQ(flag, c.flag);
    EXPECT_EQ(result, 1);
    alert->release();
  }
}

TEST_F(AlertTest, ANonZeroResultHolderPicksTheQuestionIconAndIsReset) {
  result = 5;
  // The alert is built directly because make() would set the result to 0 and so take away the
  // value this case is about.
  auto* alert = new UAlert(&result, "Really?", nullptr, nullptr, nullptr, nullptr);
  // The constructor has already read the 5 and cleared it, so a holder read before any answer
  // shows 0.
  EXPECT_EQ(result, 0);
  const std::vector<UControl*> buttons = alertButtons(*alert);
  ASSERT_EQ(buttons.size(), 1u);
  EXPECT_STREQ(buttons[0]->getName(), "OK");  // a null title 1
  alert->release();
}

TEST_F(AlertTest, CustomContentGoesUnderTheTextAndPushesTheButtonsDown) {
  struct Case {
    const char* what;
    const char* message;
  };
  const Case cases[] = {{"under the message", "Pick one:"}, {"in place of an empty message", ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UAlert* alert = make(c.message, "OK", "Cancel");
    const std::vector<UControl*> buttons = alertButtons(*alert);
    const int32_t before = buttons[0]->getFrame().top;
    // The rectangle is a copy, so it still tells where the text stood once the content has been
    // inserted.
    const URectCoords frame = alert->getTextFrame()->getFrame();
    auto* content = new UView(URectCoords{0, 0, 60, 40}, "Content");
    ASSERT_TRUE(UCustomAlert::insertContent(*alert, content));
    // The buttons move by the content's height and one margin: 40 + 8 = 48 pixels at a margin of
    // 8. This holds for the empty message too, where the content takes the frame's place.
    EXPECT_EQ(buttons[0]->getFrame().top, before + 40 + m);
    EXPECT_EQ(buttons[1]->getFrame().top, before + 40 + m);
    EXPECT_EQ(content->getParent(), alert);
    EXPECT_EQ(content->getFrame().left, frame.left);
    EXPECT_EQ(content->getFrame().width(), frame.right - frame.left);  // widened to the frame
    EXPECT_EQ(content->getFrame().top, *c.message ? frame.bottom + m : frame.top);
    EXPECT_LE(content->getFrame().bottom + m, buttons[0]->getFrame().top);
    // The window has to grow by the same amount, or the buttons would lose their margin at the
    // bottom.
    EXPECT_EQ(sizeOf(*alert).y, buttons[0]->getFrame().bottom + m);
    alert->release();
  }
}

TEST_F(AlertTest, ACustomAlertRunsWithItsContentAndAnswersThePressedButton) {
  auto* content = new UView(URectCoords{0, 0, 200, 30}, "Extra");
  UCustomAlert custom(content);
  // The key is supplied before run(), which returns only after the alert has been answered.
  hl::key(ui::VK_RETURN);
  // The start value -1 is not an answer of a two-button alert, so the 1 below must have been
  // written by the run.
  int32_t answer = -1;
  EXPECT_EQ(custom.run(&answer, "With content", "Fine", "Cancel"), 1);
  EXPECT_EQ(answer, 1);
  // The alert lives no longer than the run, and the pointer to it must not be left behind.
  EXPECT_EQ(custom.getRunningAlert(), nullptr);
}

// Builds the named template's view and notes who asked with which controller.
class AlertTemplateFactory final : public ITemplateFactory {
 public:
  UView* createTemplateView(const char* name, FControllerInterface* controller, UTemplateNodeData* data) override {
    (void)data;
    // A std::string cannot be made from a null pointer, so a missing name is noted as empty text.
    asked = name ? name : "";
    askedBy = controller;
    return new UView(URectCoords{0, 0, 120, 24}, "Built");
  }
  std::string asked;
  FControllerInterface* askedBy = nullptr;
};

TEST_F(AlertTest, ACustomAlertBuildsItsTemplateWithItselfAsController) {
  AlertTemplateFactory factory;
  ITemplateFactory::install(&factory);
  UCustomAlert custom("skin", "AlertExtras");
  hl::key(ui::VK_ESCAPE);
  // The answer pointer may be null; the return value then carries the answer alone.
  EXPECT_EQ(custom.run(nullptr, "Templated", "OK", "Cancel"), 0);
  EXPECT_EQ(factory.asked, "AlertExtras");
  EXPECT_EQ(factory.askedBy, &custom);
  // The factory is a local object, and the installed pointer would outlive it. The checks above
  // are all EXPECTs, so this line is reached even when one of them fails.
  ITemplateFactory::install(nullptr);
}

// A template text becomes the content with the alert as its controller: the scripted user's
// tick reaches the alert's own value through the built box. The skin's description is left as it
// was; a text without a template, or one that does not parse, leaves the alert without content.
TEST_F(AlertTest, ACustomAlertBuildsItsTemplateTextApartFromTheSkinsDescription) {
  struct Case {
    const char* what;
    const char* text;
    bool built;
  };
  const Case cases[] = {
      {"a template",
       "<template name=\"extras\"><checkbox name=\"keep\" size=\"0,0,120,20\" title=\"Keep it\"/></template>", true},
      {"no template", "<skin><templates/></skin>", false},
      {"not a description", "<template name=\"extras\"><checkbox", false},
  };
  UIWizard& wizard = UIWizard::instance();
  UIDescription* before = wizard.currentDescription();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedAlerts alerts;
    alerts.scriptDialogs({{2, -1, 1}});
    UCustomAlert custom;
    custom.setTemplateText(c.text);
    // The value is registered before the run under the name that the checkbox carries in the
    // template, which is how the built box finds it.
    UValue* keep = custom.addBoolValue(nullptr, 0, "keep");
    // Cancel is button 2. The alert hands on the button's number and does not undo the tick, so
    // keep is still 1 after a cancelled run with a built box.
    EXPECT_EQ(custom.run(nullptr, "Templated", "OK", "Cancel"), 2);
    // The check must stop the test here, since the next line reads the first recorded dialog.
    ASSERT_EQ(alerts.dialogs.size(), 1u);
    const std::vector<std::string>& texts = alerts.dialogs[0].texts;
    EXPECT_EQ(std::find(texts.begin(), texts.end(), "Keep it") != texts.end(), c.built);
    EXPECT_EQ(keep->getValue(), c.built ? 1 : 0);
    EXPECT_EQ(wizard.currentDescription(), before);
    // There may be no current description at all; the comparison above then checks that it is
    // still null.
    if (before) {
      EXPECT_EQ(before->findTemplate("extras"), nullptr);
    }
  }
}

TEST_F(AlertTest, TheLayersMessageBoxBecomesAnAlertWithTheMatchingAnswer) {
  // Answer 1 becomes IDOK or IDYES by the kind of box. A closed alert answers 0, which becomes the
  // refusing button of that kind: Cancel where there is one, No for Yes-No, and IDOK when OK is
  // the sole button.
  struct Case {
    const char* what;
    uint32_t type;
    uint32_t key;
    int32_t answer;
  };
  const Case cases[] = {
      {"OK by Return", ui::MB_OK, ui::VK_RETURN, ui::IDOK},
      {"OK closed", ui::MB_OK, ui::VK_ESCAPE, ui::IDOK},
      {"OK-Cancel by Return", ui::MB_OKCANCEL | ui::MB_ICONWARNING, ui::VK_RETURN, ui::IDOK},
      {"OK-Cancel closed", ui::MB_OKCANCEL, ui::VK_ESCAPE, ui::IDCANCEL},
      {"Yes-No by Return", ui::MB_YESNO | ui::MB_ICONQUESTION, ui::VK_RETURN, ui::IDYES},
      {"Yes-No closed", ui::MB_YESNO, ui::VK_ESCAPE, ui::IDNO},
      {"Yes-No-Cancel closed", ui::MB_YESNOCANCEL, ui::VK_ESCAPE, ui::IDCANCEL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    hl::key(c.key);
    EXPECT_EQ(ui::messageBox(ui::Hwnd(), "Proceed?", "Caption", c.type), c.answer);
    EXPECT_FALSE(controller->isModalLoop());
  }
  // No alert went by the layer's scripted box.
  EXPECT_TRUE(hl::prompts().empty());
}

TEST_F(AlertTest, TheServiceIsOneStaticObjectFoundByItsId) {
  // The registrations have to run before the lookup, which finds the service by its id.
  runDeferredRegistrations();
  IUnknown* found = createInstanceForUid(IID_IAlertService);
  ASSERT_EQ(found, static_cast<IUnknown*>(&UAlertService::instance()));
  void* face = nullptr;
  EXPECT_EQ(found->queryInterface(IID_IUnknown, &face), S_OK);
  EXPECT_EQ(face, static_cast<IAlertService*>(&UAlertService::instance()));
  // The pointer still holds the face from the query before, so the null checked next shows that a
  // refused query clears it.
  EXPECT_EQ(found->queryInterface(IID_IDesktop, &face), E_NOINTERFACE);
  EXPECT_EQ(face, nullptr);
  // Both counts stay at 1 because the object is static: taking and giving back references neither
  // counts nor destroys it. The successful query above therefore needs no matching release.
  EXPECT_EQ(found->addRef(), 1u);
  EXPECT_EQ(found->release(), 1u);
  hl::key(ui::VK_RETURN);
  EXPECT_EQ(UAlertService::instance().notify("Done.", nullptr, nullptr, nullptr), 1);
  // The 9 is neither ticked nor unticked, so the 0 at the end shows that the flag is written even
  // when the alert is closed with Esc.
  uint8_t check = 9;
  hl::key(ui::VK_ESCAPE);
  EXPECT_EQ(UAlertService::instance().ask("Again?", "Yes", "No", nullptr, &check), 0);
  EXPECT_EQ(check, 0);
}

TEST_F(AlertTest, TheTopmostFlagReachesEveryAlertWindow) {
  for (bool topmost : {true, false}) {
    SCOPED_TRACE(topmost);
    // The flag belongs to the class, not to one alert, and is set before the alert is made.
    UAlert::setTopmost(topmost);
    UAlert* alert = make("Front?", "OK");
    hl::key(ui::VK_RETURN);
    alert->runAlert();
    EXPECT_EQ((alert->getState() & UWindow::kTopmost) != 0, topmost);
    alert->release();
  }
  // Left on, the static flag would carry over to the alerts of later tests.
  UAlert::setTopmost(false);
}

TEST_F(AlertTest, GoldenLooksOfATwoButtonAlertAndAQuestionWithCheckBox) {
  struct Case {
    const char* golden;
    bool question;
    bool check;
  };
  const Case cases[] = {{"alerts/two-buttons", false, false}, {"alerts/question-check", true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.golden);
    uint8_t flag = 0;
    // A start value other than 0 gives the question icon. The alert is built directly below so
    // that this value reaches the constructor.
    result = c.question ? 1 : 0;
    auto* alert = new UAlert(&result, "The file was changed by another program.\nReload it?", "Reload", "Keep",
                             nullptr, c.check ? &flag : nullptr);
    ASSERT_TRUE(alert->open());
    // The pending messages, painting among them, have to be handled before the window is captured.
    drain();
    EXPECT_TRUE(ui_test::matchesGolden(hl::capture(alert->getHandle()), c.golden, 0, 0.0));
    alert->release();
  }
}

}  // namespace
