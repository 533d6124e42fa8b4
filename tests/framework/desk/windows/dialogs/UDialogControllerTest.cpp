// Dialogs from templates over the headless layer: the standard buttons a template's flags ask
// for and the width they need, the default button, the title, storage name and scheme around the
// run, the answers of OK and Esc, and the empty centred dialog of a template that builds nothing.
#include "framework/desk/windows/dialogs/UDialogController.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/core/FMessage.h"
#include "framework/ui/graphics/UScheme.h"
#include "framework/ui/skin/UIDescriptionNode.h"
#include "framework/ui/skin/UIWizard.h"
#include "framework/ui/windows/controls/UControl.h"
#include "framework/ui/views/tree/ITemplateFactory.h"
#include "framework/ui/windows/UModalDialog.h"
#include "framework/ui/windows/desktop/UDesktop.h"
#include "tests/framework/ui/windows/NativeWindowFixture.h"

namespace {

using native_window_test::NativeWindowTest;
namespace ui = plat::ui;
namespace hl = plat::ui::headless;

// The scheme's push button, whatever class the widgets register for it.
class DialogControllerButton final : public UControl {
 public:
  DialogControllerButton(const URectCoords& frame, const char* title, UValue* value) : UControl(frame, title, value) {}
};

// Making its own class lets RecordingDialogController tell the standard buttons from the
// template's controls with a dynamic_cast.
UView* makeDialogControllerButton(const URectCoords& frame, int32_t style, UValue* value, const char* title) {
  (void)style;
  return new DialogControllerButton(frame, title, value);
}

// One template, 200 x 60: a group that holds controls tagged 1 and 5.
class DialogControllerTemplates final : public ITemplateFactory {
 public:
  // The request is noted before the check for buildsView, so asked also counts the calls that
  // build nothing. The caller takes over the returned view.
  UView* createTemplateView(const char* name, FControllerInterface* controller, UTemplateNodeData* data) override {
    asked.emplace_back(name);
    controllerSeen = controller;
    // The scheme is noted during the build because the run puts the former one back before it
    // returns.
    schemeSeen = UScheme::getCurrent();
    if (!buildsView) return nullptr;
    // The flags and the help topic travel to the dialog by this copy; a test sets node before it
    // starts the run.
    if (data) *data = node;
    auto* root = new UView(URectCoords{0, 0, 200, 60}, "Root");
    auto* group = new UView(URectCoords{0, 0, 200, 40}, "Group");
    // The two controls sit two levels below the returned view, so finding them by tag needs a
    // search through the whole tree.
    tagged1 = new UControl(URectCoords{10, 10, 60, 30}, "One", 0, 0, 1);
    tagged5 = new UControl(URectCoords{70, 10, 120, 30}, "Five", 0, 0, 1);
    tagged1->setController(nullptr, 1);
    tagged5->setController(nullptr, 5);
    group->addSubview(tagged1);
    group->addSubview(tagged5);
    root->addSubview(group);
    return root;
  }
  bool buildsView = true;
  UTemplateNodeData node;
  std::vector<std::string> asked;
  FControllerInterface* controllerSeen = nullptr;
  UScheme* schemeSeen = nullptr;
  // These point into the view built last and may be used only while that view lives.
  UControl* tagged1 = nullptr;
  UControl* tagged5 = nullptr;
};

// Notes what the dialog looks like as it opens.
class RecordingDialogController : public UDialogController {
 public:
  using UDialogController::UDialogController;
  int32_t defaultControlTag() override { return tag; }
  // Takes a snapshot at "Before Open", when the dialog is laid out but the run has not ended;
  // afterwards getDialog() is null. The message is then passed to the base class in every case.
  int32_t handleMessage(FMessage& message) override {
    if (message.isMessage("Before Open") && getDialog()) {
      UModalDialog* d = getDialog();
      opened = true;
      d->getSize(size);
      frame = d->getFrame();
      title = d->getName() ? d->getName() : "";
      storage = d->getStorageName().text();
      // One controller may run several dialogs, and without clearing, the lists of the second run
      // would hold those of the first as well.
      buttons.clear();
      controls.clear();
      for (UView* s : d->getSubviews()) {
        const std::string name = s->getName() ? s->getName() : "";
        if (dynamic_cast<DialogControllerButton*>(s)) buttons.push_back(name);
        if (s->isKindOf("UControl")) controls.push_back(std::string(s->getClassName()) + " " + name);
      }
      defaultButton = d->getDefaultButton();
      // The title is copied as text because the button does not outlast the dialog.
      defaultTitle = defaultButton && defaultButton->getName() ? defaultButton->getName() : "";
    }
    return UDialogController::handleMessage(message);
  }
  int32_t tag = 1;
  bool opened = false;
  UPointCoords size{};
  URectCoords frame{};
  std::string title, storage, defaultTitle;
  std::vector<std::string> buttons;
  std::vector<std::string> controls;  // class and title of each control the dialog holds itself
  // After the run this may be compared with null but not followed; defaultTitle holds what can be
  // read.
  UControl* defaultButton = nullptr;
};

class DialogControllers : public NativeWindowTest {
 protected:
  void SetUp() override {
    NativeWindowTest::SetUp();
    scheme = UScheme::getDialog();
    // Margin and button width are fixed so that the expected widths can be written as plain
    // numbers.
    scheme->setMetric(UScheme::kMargin, 8);
    scheme->setMetric(UScheme::kButtonWidth, 70);
    m = 8;
    bh = scheme->getMetric(UScheme::kButtonHeight);
    // The widgets' own buttons come back afterwards.
    keptText = UScheme::setControlCreator(UScheme::kTextButton, &makeDialogControllerButton);
    keptHelp = UScheme::setControlCreator(UScheme::kHelpButton, &makeDialogControllerButton);
    // The help button needs both a topic in the template and online help being available, so help
    // is switched on for all tests here.
    UModalDialog::setOnlineHelpAvailable(true);
    ITemplateFactory::install(&templates);
  }
  void TearDown() override {
    // The installed factory is a member of this fixture, so it is taken out before the fixture
    // goes away. The static help switch and the button creators are put back for later tests as
    // well.
    ITemplateFactory::install(nullptr);
    UModalDialog::setOnlineHelpAvailable(false);
    UScheme::setControlCreator(UScheme::kTextButton, keptText);
    UScheme::setControlCreator(UScheme::kHelpButton, keptHelp);
    NativeWindowTest::TearDown();
  }
  // Esc ends the run as soon as the dialog has the keys.
  int32_t runEscaped(RecordingDialogController& dialogs, uint32_t style = 0, const char* title = nullptr) {
    // The key is supplied first because runDialog returns only after the dialog has ended.
    hl::key(ui::VK_ESCAPE);
    return dialogs.runDialog(style, title);
  }
  DialogControllerTemplates templates;
  UScheme::ControlCreator keptText = nullptr, keptHelp = nullptr;
  UScheme* scheme = nullptr;
  int32_t m = 0, bh = 0;
};

TEST_F(DialogControllers, TheTemplatesFlagsAskForTheButtonsAndTheWidthTheyNeed) {
  struct Case {
    const char* name;
    int32_t flags;
    const char* help;
    std::vector<std::string> buttons;
    // The view of 200 and two margins of 8 give 216. OK alone needs 70 + 2 * 8 = 86 and changes
    // nothing. The extra height is one button and two margins, added to the 60 + 2 * 8 = 76 that
    // the view takes.
    int32_t width, extraHeight;
  } cases[] = {
      // 3 x 70 + 4 x 8 = 242 is wider than the view and its margins (216).
      {"OK, Cancel and help", 0x1 | 0x2, "Topic", {"OK", "Cancel", "Topic"}, 242, bh + 2 * 8},
      {"OK alone", 0x1, nullptr, {"OK"}, 216, bh + 2 * 8},
      // Cancel alone makes room for its row but shows no buttons.
      {"Cancel alone", 0x2, nullptr, {}, 216, bh + 2 * 8},
      {"no buttons", 0, nullptr, {}, 216, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The node is reset for each case, or the help topic of the first case would add a button to
    // the later ones.
    templates.node = UTemplateNodeData();
    templates.node.flags = c.flags;
    if (c.help) templates.node.helpTopic = c.help;
    RecordingDialogController dialogs("Prefs");
    // Esc ends the run with -1, also in the case that has no buttons at all.
    EXPECT_EQ(runEscaped(dialogs), -1);
    ASSERT_TRUE(dialogs.opened);
    EXPECT_EQ(dialogs.buttons, c.buttons);
    EXPECT_EQ(dialogs.size.x, c.width);
    EXPECT_EQ(dialogs.size.y, 60 + 2 * m + c.extraHeight);
    // The cast makes both sides pointers to the same base, as the factory was given the controller
    // through its interface.
    EXPECT_EQ(templates.controllerSeen, static_cast<FControllerInterface*>(&dialogs));
    EXPECT_EQ(dialogs.getDialog(), nullptr);
  }
}

// The template's control "One" shares tag 1 with the standard OK. With OK present, tag 1 leaves OK
// as the default; without buttons the same tag finds "One". Tag 9 finds nothing and leaves OK in
// place, while -1 without buttons ends with no default at all.
TEST_F(DialogControllers, TheDefaultControlTagPicksTheDefaultButtonUnlessItIsOnesOk) {
  struct Case {
    const char* name;
    int32_t flags;
    int32_t tag;
    const char* expected;  // the default button's title; null for none
  } cases[] = {
      {"tag 5 wins over OK", 0x1, 5, "Five"},
      {"tag 1 keeps OK", 0x1 | 0x2, 1, "OK"},
      {"tag 1 without buttons", 0, 1, "One"},
      {"a negative tag picks none", 0, -1, nullptr},
      {"a tag no control has leaves OK", 0x1, 9, "OK"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    templates.node = UTemplateNodeData();
    templates.node.flags = c.flags;
    RecordingDialogController dialogs("Prefs");
    dialogs.tag = c.tag;
    runEscaped(dialogs);
    ASSERT_TRUE(dialogs.opened);
    // A null title stands for no default button, so the pointer is checked instead of the text.
    if (c.expected)
      EXPECT_EQ(dialogs.defaultTitle, c.expected);
    else
      EXPECT_EQ(dialogs.defaultButton, nullptr);
  }
}

TEST_F(DialogControllers, TheStandardButtonsAreTheWidgetsTextButtons) {
  // Puts back the creator that was registered before SetUp, so this test sees real widgets.
  // TearDown sets the same creator again.
  UScheme::setControlCreator(UScheme::kTextButton, keptText);
  ASSERT_NE(keptText, nullptr);
  templates.node.flags = 0x1 | 0x2;
  RecordingDialogController dialogs("Prefs");
  hl::key(ui::VK_RETURN);
  EXPECT_EQ(dialogs.runDialog(0), 1);
  // The template's own two controls are missing from this list because they are inside the group,
  // not direct subviews of the dialog.
  EXPECT_EQ(dialogs.controls, (std::vector<std::string>{"UTextButton OK", "UTextButton Cancel"}));
  EXPECT_EQ(dialogs.defaultTitle, "OK");
  EXPECT_EQ(runEscaped(dialogs), -1);
}

TEST_F(DialogControllers, OkConfirmsEscCancelsAndTheSchemeAndNamesFollowTheTemplate) {
  templates.node.flags = 0x1 | 0x2;
  RecordingDialogController dialogs("Prefs");
  // The current scheme is set to something other than the default, so the checks below can tell
  // that the run switches to the default for the build and then restores the caller's scheme.
  UScheme::setCurrent(UScheme::getDialog());
  // Return presses the default button, OK.
  hl::key(ui::VK_RETURN);
  EXPECT_EQ(dialogs.runDialog(0), 1);
  EXPECT_EQ(templates.schemeSeen, UScheme::getDefault());
  EXPECT_EQ(UScheme::getCurrent(), UScheme::getDialog());
  EXPECT_EQ(dialogs.title, "Prefs");  // no translation table: the key itself
  EXPECT_EQ(dialogs.storage, "Prefs");
  EXPECT_FALSE(controller->isModalLoop());

  // A title given to the run replaces the one taken from the template's name.
  EXPECT_EQ(runEscaped(dialogs, 0, "Given"), -1);
  EXPECT_EQ(dialogs.title, "Given");
  // The same controller runs as many dialogs as its owner asks for.
  EXPECT_EQ(templates.asked.size(), 2u);
  // The current scheme is shared by all tests and must not stay set.
  UScheme::setCurrent(nullptr);
}

// Reads the size limits as the dialog opens.
class LimitsDialogController final : public RecordingDialogController {
 public:
  using RecordingDialogController::RecordingDialogController;
  int32_t handleMessage(FMessage& message) override {
    // The limits are read while the dialog exists; they cannot be asked for after the run.
    if (message.isMessage("Before Open") && getDialog()) getDialog()->getSizeLimits(limits);
    return RecordingDialogController::handleMessage(message);
  }
  // The rectangle holds limits, not a place: left and top are the smallest width and height.
  URectCoords limits{};
};

TEST_F(DialogControllers, ASizableDialogCannotShrinkBelowItsView) {
  LimitsDialogController sizable("Prefs"), fixed("Prefs");
  // The least size is that of the view, 200 x 60, without the margins around it. The fixed dialog
  // below keeps the general window minimum.
  runEscaped(sizable, UWindow::kResizable);
  EXPECT_EQ(sizable.limits.left, 200);
  EXPECT_EQ(sizable.limits.top, 60);
  runEscaped(fixed, 0);
  EXPECT_EQ(fixed.limits.left, UWindow::kMinWidth);
  EXPECT_EQ(fixed.limits.top, UWindow::kMinHeight);
}

TEST_F(DialogControllers, ATemplateThatBuildsNothingGivesAnEmptyCentredDialog) {
  templates.buildsView = false;
  // Both buttons are asked for here, yet none appear, since there is no view to put them under.
  templates.node.flags = 0x1 | 0x2;
  RecordingDialogController dialogs("Missing");
  EXPECT_EQ(runEscaped(dialogs), -1);
  ASSERT_TRUE(dialogs.opened);
  EXPECT_TRUE(dialogs.buttons.empty());
  // A copy of the frame is centred once more; if it does not move, the dialog was already centred.
  URectCoords centred = dialogs.frame;
  UDesktop::getDesktop()->centerOnMainScreen(centred);
  EXPECT_TRUE(centred.isEqual(dialogs.frame));

  // Without a template name nothing is built or shown.
  RecordingDialogController nameless(nullptr);
  // No key is supplied because no loop starts. The 0 differs from the -1 of a dialog ended with
  // Esc.
  EXPECT_EQ(nameless.runDialog(0), 0);
  EXPECT_FALSE(nameless.opened);
  EXPECT_EQ(templates.asked.size(), 1u);
  // The view alone, without a dialog.
  templates.buildsView = true;
  // The name "Missing" does not matter, as this factory builds the same view for any name.
  UView* view = dialogs.createView();
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(UDialogController::findControlByTag(view, 5), templates.tagged5);
  EXPECT_EQ(view->getWindow(), nullptr);
  // No dialog has taken the view over, so the test has to release it.
  view->release();
}

// The template node comes from the active skin description, by the controller's template name;
// the spare two-argument hook answers 0.
TEST(DialogControllerTemplate, TheTemplateNodeIsTheActiveDescriptionsTemplateOfThatName) {
  // The active wizard is shared, so it is remembered here and put back at the end, before the
  // local wizard is destroyed.
  UIWizard* previous = UIWizard::getActive();
  UIWizard wizard;
  wizard.parseDescription(
      "<skin><templates><template name=\"optionsDialog\" flags=\"3\"/><template name=\"other\"/></templates></skin>");
  UIWizard::setActive(&wizard);
  struct Case {
    const char* name;
    bool found;
  };
  const Case cases[] = {{"optionsDialog", true}, {"other", true}, {"missing", false}, {nullptr, false}};
  for (const Case& c : cases) {
    UDialogController controller(c.name);
    UIDescriptionNode* node = controller.getTemplate();
    EXPECT_EQ(node != nullptr, c.found) << (c.name ? c.name : "(null)");
    // The name is compared only for a found node, where the case's name is not null either.
    if (node) {
      EXPECT_EQ(node->getName(), c.name);
    }
    EXPECT_EQ(controller.dialogHook(3, 4), 0);
  }
  UIWizard::setActive(nullptr);
  EXPECT_EQ(UDialogController("optionsDialog").getTemplate(), nullptr) << "no active wizard";
  UIWizard::setActive(previous);
}

}  // namespace
