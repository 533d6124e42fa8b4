// Modal dialogs: their style, keys, button row and margins, the owner lock, the standard dialog's
// answers and dialogs built from a template factory, over the headless layer.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "framework/core/FMessage.h"
#include "framework/ui/graphics/UScheme.h"
#include "framework/ui/windows/controls/UControl.h"
#include "framework/ui/views/tree/ITemplateFactory.h"
#include "framework/ui/views/values/UValue.h"
#include "framework/ui/windows/UDocWindow.h"
#include "framework/ui/windows/UModalDialog.h"
#include "framework/ui/windows/UPanel.h"
#include "framework/ui/windows/UStandardDialog.h"
#include "framework/ui/windows/UTextInputBox.h"
#include "framework/ui/windows/UWindowDisabler.h"
#include "framework/ui/windows/desktop/UDesktop.h"
#include "tests/framework/ui/windows/NativeWindowFixture.h"

namespace {

using native_window_test::NativeWindowTest;
namespace ui = plat::ui;
namespace hl = plat::ui::headless;

// A push button of the scheme's factory: it remembers its default look.
class DialogFakeButton : public UControl {
 public:
  DialogFakeButton(const URectCoords& frame, const char* title, UValue* value) : UControl(frame, title, value) {}
  // Keeps the state instead of changing a picture, so a test can ask which button the dialog
  // marked as default.
  void setDefaultLook(bool state) override { defaultLook = state; }
  bool defaultLook = false;
};

// One creator serves both the text and the help button, since the style is ignored. buttonsOf can
// therefore find either kind with the same cast.
UView* makeDialogFakeButton(const URectCoords& frame, int32_t style, UValue* value, const char* title) {
  (void)style;
  return new DialogFakeButton(frame, title, value);
}

// Answers "modal apply" as told and records what it hears.
class DialogSpyController final : public FController {
 public:
  UValue* findValue(const char* name) override {
    (void)name;
    return nullptr;
  }
  // The id is recorded before the answer is chosen, so refused and unknown messages appear in
  // heard too. applyAnswer affects "modal apply" alone; a test sets it to -1 to refuse.
  int32_t handleMessage(FMessage& message) override {
    heard.emplace_back(message.getId().text());
    return message.isMessage("modal apply") ? applyAnswer : 0;
  }
  // A control bound to this controller was pressed inside a running dialog: it notes what the
  // dialog took from the template and confirms or cancels it.
  void update(CmObject* changed, int32_t code) override {
    (void)changed;
    (void)code;
    UDesktop* desktop = UDesktop::getDesktop();
    // Finds the running dialog through the desktop, because runTemplate creates it internally and
    // never hands it out. Without a desktop, or with another kind of window in front, the cast
    // gives null and nothing is done.
    auto* dialog = desktop ? dynamic_cast<UStandardDialog*>(desktop->getModalPlaneFront()) : nullptr;
    if (!dialog) return;
    // Title, style, help topic and limits are copied now, as the dialog no longer exists once
    // runTemplate has returned.
    seenTitle = dialog->getName() ? dialog->getName() : "";
    seenStyle = dialog->getStyle();
    seenHelp = dialog->getHelpTopic().text();
    dialog->getSizeLimits(seenLimits);
    seenDefault = dialog->getDefaultButton();
    if (closeAnotherFirst) {
      // A dialog that never ran, closed meanwhile, must not end this dialog's loop.
      auto* other = new UModalDialog(URectCoords{0, 0, 100, 50}, 0, "Other");
      other->open();
      other->close();
      other->release();
      // Read after the other dialog is gone and before this one closes, the one moment at which a
      // loop ended by mistake would show.
      loopSurvived = UController::instance->isModalLoop();
    }
    // The message settles whether the dialog counts as confirmed, and the close after it ends the
    // loop.
    FMessage answer(confirm ? "modal ok" : "modal cancel");
    dialog->handleMessage(answer);
    dialog->close();
  }
  int32_t applyAnswer = 0;
  bool confirm = true;
  std::vector<std::string> heard;
  std::string seenTitle, seenHelp;
  uint32_t seenStyle = 0;
  URectCoords seenLimits{};
  // Kept to compare its address with the factory's control. The control belongs to the dialog, so
  // the pointer must not be followed after the run.
  UControl* seenDefault = nullptr;
  bool closeAnotherFirst = false;
  bool loopSurvived = false;
};

// One template: a group holding a control with tag 1 that reports to the controller.
class FakeTemplateFactory final : public ITemplateFactory {
 public:
  UView* createTemplateView(const char* name, FControllerInterface* controller, UTemplateNodeData* data) override {
    // Noted before the early return, so a request that yields no view is counted as well.
    asked.emplace_back(name);
    if (!buildsView) return nullptr;
    // The caller may pass no data. Otherwise it receives a copy of the node, which a test can go
    // on changing between runs.
    if (data) *data = node;
    auto* group = new UView(URectCoords{0, 0, 300, 120}, "Group");
    auto* button = new UControl(URectCoords{10, 10, 60, 30}, "Apply", 0, 0, 1);
    // The tag 1 makes this control the dialog's default button. The controller arrives as an
    // interface and is cast across to CmObject; without a controller the result is null.
    button->setController(dynamic_cast<CmObject*>(controller), 1);
    auto* inner = new UView(URectCoords{0, 0, 100, 50});
    // The extra level puts the control two below the group, so it is found only by a search that
    // goes down into subviews.
    inner->addSubview(button);
    group->addSubview(inner);
    // Overwritten by each build, so it names the control of the latest run.
    tagged = button;
    // The new tree goes to the caller; the factory keeps just the address in tagged.
    return group;
  }
  bool buildsView = true;
  UTemplateNodeData node;
  UControl* tagged = nullptr;
  std::vector<std::string> asked;
};

// Sets up the dialog scheme's metrics and fake buttons on top of the window fixture. The switches
// the tests turn on are static and outlast a single dialog, so TearDown puts each of them back.
class ModalDialogs : public NativeWindowTest {
 protected:
  void SetUp() override {
    NativeWindowTest::SetUp();
    scheme = UScheme::getDialog();
    // Margin and button sizes are read from the scheme, so the layout checks are formulas in m, bh
    // and bw and hold when the metrics change.
    m = scheme->getMetric(UScheme::kMargin);
    bh = scheme->getMetric(UScheme::kButtonHeight);
    bw = scheme->getMetric(UScheme::kButtonWidth);
    // The creators must be registered before a dialog is made, because its constructor already
    // builds the button row.
    registerButtons(true);
  }
  void TearDown() override {
    registerButtons(false);
    UModalDialog::setOnlineHelpAvailable(false);
    UWindowDisabler::setOwnerLockMode(false);
    ITemplateFactory::install(nullptr);
    NativeWindowTest::TearDown();
  }
  // Registering a null creator takes the button kind away again; the dialog then leaves that
  // button out.
  static void registerButtons(bool on) {
    UScheme::setControlCreator(UScheme::kTextButton, on ? &makeDialogFakeButton : nullptr);
    UScheme::setControlCreator(UScheme::kHelpButton, on ? &makeDialogFakeButton : nullptr);
  }
  // Looks at direct subviews and keeps their order, which the tests index: OK is first, then
  // Cancel if there is one, then help. The content view is skipped by the cast.
  static std::vector<DialogFakeButton*> buttonsOf(UView* dialog) {
    std::vector<DialogFakeButton*> out;
    for (UView* s : dialog->getSubviews())
      if (auto* b = dynamic_cast<DialogFakeButton*>(s)) out.push_back(b);
    return out;
  }
  // The content is always 40 high, a number the height check repeats. The new view is handed to
  // the dialog, and a test releases the dialog alone.
  static UStandardDialog* standard(int32_t width, uint32_t style, bool withCancel, const char* help = nullptr,
                                   FController* controller = nullptr) {
    return new UStandardDialog(new UView(URectCoords{0, 0, width, 40}, "Content"), style, withCancel, "Dialog", help,
                               controller);
  }
  UScheme* scheme = nullptr;
  int32_t m = 0, bh = 0, bw = 0;
};

// Ordinary styles are joined with 0x400f2, so 0x1 becomes 0x400f3. 0x10000031 first becomes
// 0x100400f3 and then loses 0xf0, leaving 0x10040003. Minus two is no set of bits but a request
// for a fixed style, so it is replaced as a whole.
TEST_F(ModalDialogs, TheGivenStyleGainsTheDialogBitsAndMinusTwoIsTheFadingFramelessLook) {
  struct Case {
    uint32_t given;
    uint32_t windowStyle;
    uint32_t native;
  };
  const Case cases[] = {
      {0, 0x400f2, ui::WS_POPUP | ui::WS_DLGFRAME | ui::WS_CAPTION | ui::WS_SYSMENU},
      {0x1, 0x400f3, ui::WS_POPUP | ui::WS_DLGFRAME | ui::WS_CAPTION | ui::WS_SYSMENU | ui::WS_THICKFRAME},
      // No caption: the caption bits are taken away again, and the dialog frame goes with them.
      {0x10000031, 0x10040003, ui::WS_POPUP | ui::WS_THICKFRAME},
      {static_cast<uint32_t>(-2), 0x40040, ui::WS_POPUP | ui::WS_DLGFRAME | ui::WS_CAPTION},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.given);
    const uint32_t style = UModalDialog::dialogStyle(c.given);
    EXPECT_EQ(style, c.windowStyle);
    EXPECT_EQ(UModalDialog::nativeStyleOf(style), c.native);
    auto* dialog = new UModalDialog(URectCoords{0, 0, 200, 100}, c.given, "Styled");
    EXPECT_EQ(dialog->getStyle(), c.windowStyle);
    EXPECT_TRUE(dialog->isKindOf("UModalDialog"));
    EXPECT_TRUE(dialog->isKindOf("UWindow"));
    // Masked with the expected bits because the live window may carry others, such as those the
    // layer adds itself.
    EXPECT_EQ(ui::getWindowLong(dialog->getHandle(), ui::GWL_STYLE) & c.native, c.native);
    dialog->release();
  }
}

TEST_F(ModalDialogs, TheDialogSchemeIsCurrentForTheDialogsLifeAndTheOldOneComesBack) {
  // A scheme of its own, different from the dialog scheme, so that both the switch and the way
  // back can be seen.
  auto* before = new UScheme();
  UScheme::setCurrent(before);
  before->release();  // the current scheme's reference keeps it
  ASSERT_NE(before, UScheme::getDialog());
  auto* dialog = new UModalDialog(URectCoords{0, 0, 200, 100}, 0);
  EXPECT_EQ(UScheme::getCurrent(), UScheme::getDialog());
  EXPECT_EQ(dialog->getScheme(), UScheme::getDialog());
  dialog->release();
  EXPECT_EQ(UScheme::getCurrent(), before);
  // Takes away the current scheme's reference, the last one to the scheme made here.
  UScheme::setCurrent(nullptr);
}

// Compares the two keys on open dialogs outside a modal loop. Esc goes through the close request
// and leaves the dialog cancelled; Return works through the default button's value and confirms.
TEST_F(ModalDialogs, EscClosesEvenWithoutCancelAndReturnPressesTheDefaultButton) {
  // Esc on a dialog without a Cancel button: closed through its close request, not confirmed.
  DialogSpyController spy;
  UStandardDialog* dialog = standard(200, 0, false, nullptr, &spy);
  ASSERT_EQ(buttonsOf(dialog).size(), 1u);
  ASSERT_TRUE(dialog->open());
  UKeyCode esc;
  esc.virtualKey = UKeyCode::kEsc;
  EXPECT_TRUE(dialog->keyDown(esc));
  EXPECT_FALSE(dialog->isVisible());
  // Nothing confirmed the dialog, so it counts as cancelled even though it offers no Cancel
  // button.
  EXPECT_TRUE(dialog->isCancelled());
  EXPECT_NE(std::find(spy.heard.begin(), spy.heard.end(), "MsgCloseRequest"), spy.heard.end());
  dialog->release();

  // Return: the default button's value goes to its maximum, which confirms.
  dialog = standard(200, 0, true);
  ASSERT_TRUE(dialog->open());
  DialogFakeButton* ok = buttonsOf(dialog)[0];
  ASSERT_EQ(dialog->getDefaultButton(), ok);
  EXPECT_TRUE(ok->defaultLook);
  UKeyCode enter;
  enter.virtualKey = UKeyCode::kEnter;
  EXPECT_TRUE(dialog->keyDown(enter));
  // Return presses the button by raising its value to the maximum. The dialog reacts to the value
  // change, so setting the value in code has the same effect as a click.
  EXPECT_EQ(ok->getIntValue(), ok->getMax());
  EXPECT_FALSE(dialog->isCancelled());
  EXPECT_FALSE(dialog->isVisible());
  dialog->release();
}

// Without a Cancel button there is nothing to refuse, so the answer is true even for Esc, after
// which the dialog itself counts as cancelled.
TEST_F(ModalDialogs, RunAnswersTrueWithoutCancelAndOtherwiseWhetherTheUserConfirmed) {
  struct Case {
    const char* what;
    bool withCancel;
    uint32_t key;
    bool answer;
  };
  const Case cases[] = {
      {"Esc without cancel", false, ui::VK_ESCAPE, true},
      {"Esc with cancel", true, ui::VK_ESCAPE, false},
      {"Return with cancel", true, ui::VK_RETURN, true},
      {"Return without cancel", false, ui::VK_RETURN, true},
  };
  UScheme* before = UScheme::getCurrent();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The key has to be queued first: run does not return until the dialog closes, and its loop
    // then takes the key from the queue.
    hl::key(c.key);
    EXPECT_TRUE(UStandardDialog::run(new UView(URectCoords{0, 0, 200, 40}), 0, c.withCancel, "Run") == c.answer);
    // The loop must have ended and the scheme must be back before the next case, which starts
    // another loop.
    EXPECT_FALSE(controller->isModalLoop());
    EXPECT_EQ(UScheme::getCurrent(), before);
  }
}

// Presses the buttons through their values. OK first asks the controller, and a negative answer
// keeps the dialog open and unconfirmed. Cancel does not ask; it sends the close request.
TEST_F(ModalDialogs, TheCancelButtonClosesThroughTheCloseRequestAndTheControllerMayRefuseApply) {
  DialogSpyController spy;
  spy.applyAnswer = -1;
  UStandardDialog* dialog = standard(200, 0, true, nullptr, &spy);
  ASSERT_TRUE(dialog->open());
  const std::vector<DialogFakeButton*> buttons = buttonsOf(dialog);
  ASSERT_EQ(buttons.size(), 2u);  // OK, then Cancel
  EXPECT_EQ(buttons[0]->getTag(), 1);
  EXPECT_EQ(buttons[1]->getTag(), -1);
  EXPECT_EQ(buttons[0]->getAttachment(), UView::kAttachRight | UView::kAttachBottom);
  // The Cancel button sits right of OK, one button and margin apart.
  EXPECT_EQ(buttons[1]->getFrame().left - buttons[0]->getFrame().left, bw + m);

  buttons[0]->getValue()->setValueEx(1, true);  // "modal apply" answered -1
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_TRUE(dialog->isCancelled());
  // The controller would accept now, so the cancelled state after the next press comes from the
  // Cancel button and not from another refusal.
  spy.applyAnswer = 0;
  buttons[1]->getValue()->setValueEx(1, true);
  EXPECT_FALSE(dialog->isVisible());
  EXPECT_TRUE(dialog->isCancelled());
  // One request in total, the one from OK: pressing Cancel sent none.
  EXPECT_EQ(std::count(spy.heard.begin(), spy.heard.end(), "modal apply"), 1);
  EXPECT_NE(std::find(spy.heard.begin(), spy.heard.end(), "MsgCloseRequest"), spy.heard.end());
  dialog->release();
}

// The dialog is never opened here, so the messages alone decide the state and need neither a loop
// nor a visible window.
TEST_F(ModalDialogs, ModalOkConfirmsAndModalCancelLeavesTheDialogCancelled) {
  for (const char* id : {"modal cancel", "modal ok"}) {
    SCOPED_TRACE(id);
    UStandardDialog* dialog = standard(200, 0, true);
    FMessage message(id);
    EXPECT_EQ(dialog->handleMessage(message), 1);
    EXPECT_EQ(dialog->isCancelled(), std::string(id) == "modal cancel");
    dialog->release();
  }
}

TEST_F(ModalDialogs, ANarrowContentWidensToTheButtonRowAndAWideOneKeepsItsWidth) {
  // A help topic alone adds no button. Without this switch the rows with "topic" would have two
  // buttons and not three.
  UModalDialog::setOnlineHelpAvailable(true);
  struct Case {
    const char* what;
    int32_t contentWidth;
    bool withCancel;
    const char* help;
    int32_t buttons;
  };
  const Case cases[] = {
      {"OK alone", 10, false, nullptr, 1},
      {"OK and Cancel", 10, true, nullptr, 2},
      {"OK, Cancel and help", 10, true, "topic", 3},
      {"wide content", 600, true, "topic", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UStandardDialog* dialog = standard(c.contentWidth, 0, c.withCancel, c.help);
    UPointCoords size;
    dialog->getSize(size);
    // One margin before each button and one after the last. With a button width of 80 and a margin
    // of 10, three buttons need 240 + 40 = 280, while content of width 10 needs just 30, so the
    // row decides.
    const int32_t row = bw * c.buttons + m * (c.buttons + 1);
    EXPECT_EQ(size.x, std::max(row, c.contentWidth + 2 * m));
    // Content height 40 and one button height, with three margins: above the content, between
    // content and row, and below the row.
    EXPECT_EQ(size.y, 40 + m + bh + 2 * m);
    EXPECT_EQ(static_cast<int32_t>(buttonsOf(dialog).size()), c.buttons);
    URectCoords limits;
    dialog->getSizeLimits(limits);
    // In the limits, left and top hold the smallest width and height, right and bottom the
    // largest. The dialog can grow from its first size but not shrink below it.
    EXPECT_EQ(limits.left, size.x);
    EXPECT_EQ(limits.top, size.y);
    EXPECT_EQ(limits.right, 0x7fffffff);
    // The content's class, and neither its name "Content" nor the dialog's title.
    EXPECT_STREQ(dialog->getStorageName().text(), "UView");
    dialog->release();
  }
}

// Each of the three style bits is enough by itself to drop the margin around the content. The
// button row moves the other way, one more margin in from the right and bottom edges.
TEST_F(ModalDialogs, AFramelessStyleTakesTheMarginsAwayAndShiftsTheButtonsByOne) {
  for (uint32_t style : {0u, 0x200u, 0x8000u, 0x10000000u}) {
    SCOPED_TRACE(style);
    UStandardDialog* dialog = standard(300, style, false);
    const bool frameless = style != 0;
    const int32_t c = frameless ? 0 : m;
    UView* content = dialog->getSubviews().front();
    EXPECT_EQ(content->getFrame().left, c);
    EXPECT_EQ(content->getFrame().top, c);
    EXPECT_EQ(content->getAttachment(), UView::kAttachAll);
    UPointCoords size;
    dialog->getSize(size);
    EXPECT_EQ(size.x, 300 + 2 * c);
    const int32_t shift = frameless ? m : 0;
    const URect& ok = buttonsOf(dialog)[0]->getFrame();
    // With a frame the right edge of OK is one margin from the dialog's edge. Without one, shift
    // adds a second margin, so the distance is 2 * m.
    EXPECT_EQ(ok.right, dialog->getFrame().width() - m - shift);
    EXPECT_EQ(ok.bottom, dialog->getFrame().height() - m - shift);
    dialog->release();
  }
}

TEST_F(ModalDialogs, WithoutRegisteredButtonsTheRowIsEmptyAndReturnFallsToTheWindow) {
  // Undoes the registration from SetUp. With no creator the dialog asks for Cancel and help in
  // vain, and there is no button to become the default.
  registerButtons(false);
  UModalDialog::setOnlineHelpAvailable(true);
  UStandardDialog* dialog = standard(200, 0, true, "topic");
  EXPECT_TRUE(buttonsOf(dialog).empty());
  EXPECT_EQ(dialog->getDefaultButton(), nullptr);
  UKeyCode enter;
  enter.virtualKey = UKeyCode::kReturn;
  // False means the key was not used, so it is free to go on to the window. The dialog stays as it
  // was, unconfirmed.
  EXPECT_FALSE(dialog->keyDown(enter));
  EXPECT_TRUE(dialog->isCancelled());
  dialog->release();
}

TEST_F(ModalDialogs, TheHelpButtonAppearsOnlyWithOnlineHelp) {
  for (bool help : {false, true}) {
    UModalDialog::setOnlineHelpAvailable(help);
    UStandardDialog* dialog = standard(400, 0, false, "Topic");
    const std::vector<DialogFakeButton*> buttons = buttonsOf(dialog);
    // There is no Cancel button in this dialog, so the help button follows OK directly at index 1.
    ASSERT_EQ(buttons.size(), help ? 2u : 1u);
    if (help) {
      EXPECT_STREQ(buttons[1]->getName(), "Topic");
      EXPECT_EQ(buttons[1]->getFrame().left, m);
      // Attached to the bottom and not to the right, so it stays at the left margin when the
      // dialog gets wider, while OK moves with the right edge.
      EXPECT_EQ(buttons[1]->getAttachment(), UView::kAttachBottom);
    }
    dialog->release();
  }
}

TEST_F(ModalDialogs, OwnerLockWithoutAnActiveWindowDisablesNothingAndTheClientWindowOwns) {
  // The mode has to be on before the dialog is created, since the lock is taken in the
  // constructor.
  UWindowDisabler::setOwnerLockMode(true);
  ASSERT_EQ(controller->getActiveWindow(), nullptr);
  auto* dialog = new UModalDialog(URectCoords{0, 0, 200, 100}, 0);
  EXPECT_FALSE(dialog->getOwnerLock().isHeld());
  EXPECT_EQ(UWindowDisabler::getNestingCount(), 0);
  // The layer owns popups by the owner's top-level window, as the native system does.
  ui::Hwnd clientTop = controller->getClientWindow();
  while (ui::getWindowLong(clientTop, ui::GWL_STYLE) & ui::WS_CHILD) clientTop = ui::getParent(clientTop);
  EXPECT_EQ(ui::getParent(dialog->getHandle()), clientTop);
  dialog->release();
}

// The lock lasts from construction to close. Opening the dialog changes nothing about it, and the
// release that follows comes after everything is enabled again.
TEST_F(ModalDialogs, OwnerLockKeepsTheTopLevelDisabledFromCreationToCloseAndHidesThePanels) {
  UWindowDisabler::setOwnerLockMode(true);
  auto* document = new UDocWindow(URectCoords{10, 10, 410, 310}, 0, "Document");
  ASSERT_TRUE(document->open());
  auto* panel = new UPanel(URectCoords{500, 10, 600, 110}, 0, "Tools");
  ASSERT_TRUE(panel->open());
  // The lock goes to the active window, so the document has to be active before the dialog is
  // made.
  controller->setActiveWindow(document, true);
  ASSERT_EQ(controller->getActiveWindow(), document);

  UStandardDialog* dialog = standard(200, 0, true);
  EXPECT_TRUE(dialog->getOwnerLock().isHeld());
  EXPECT_EQ(dialog->getOwnerLock().getLockedWindow(), document);
  EXPECT_EQ(ui::getParent(dialog->getHandle()), document->getHandle());
  EXPECT_FALSE(ui::isWindowEnabled(document->getHandle()));
  // The panel is hidden by the lock, before the dialog itself is shown.
  EXPECT_FALSE(panel->isVisible());
  EXPECT_EQ(UWindowDisabler::getNestingCount(), 1);
  ASSERT_TRUE(dialog->open());
  EXPECT_FALSE(ui::isWindowEnabled(document->getHandle()));

  // Closing ends the lock, although the dialog object still exists: the document is enabled and
  // the panel visible before the release.
  dialog->close();
  EXPECT_TRUE(ui::isWindowEnabled(document->getHandle()));
  EXPECT_TRUE(panel->isVisible());
  EXPECT_EQ(UWindowDisabler::getNestingCount(), 0);
  dialog->release();
  panel->close();
  document->close();
}

// Both cases put our child window into a top-level window and lock through the child. The walk up
// finds the top-level in either case, but it is disabled only if it is ours.
TEST_F(ModalDialogs, TheLockWalksUpToTheFirstTopLevelAndLeavesAHostsWindowAlone) {
  ui::WindowClass windowClass;
  windowClass.name = "DialogLockTestWindow";
  windowClass.proc = &ui::defWindowProc;
  ui::registerClass(windowClass);
  // Our own frame with a child: the frame is the one disabled.
  const ui::Hwnd frame = ui::createWindowEx(0, "DialogLockTestWindow", "", ui::WS_POPUP | ui::WS_VISIBLE, 0, 0, 300, 300,
                                            ui::Hwnd());
  // A host's top-level with our child window in it: nothing of the host is touched.
  const ui::Hwnd host = hl::hostWindow(ui::Rect{400, 0, 700, 300}, "HostFrame");
  ASSERT_TRUE(ui::isForeignWindow(host));
  struct Case {
    const char* what;
    ui::Hwnd parent;
    bool disablesParent;
  };
  const Case cases[] = {{"our frame", frame, true}, {"a host's frame", host, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ui::Hwnd child =
        ui::createWindowEx(0, "DialogLockTestWindow", "", ui::WS_CHILD | ui::WS_VISIBLE, 0, 0, 100, 100, c.parent);
    ASSERT_TRUE(child);
    auto* window = new UWindow(URectCoords{0, 0, 100, 100});
    // Gives the window object an existing native handle, so the lock has a child to start its walk
    // from without opening a window.
    window->setHandle(child);
    {
      // The block ends the lock through its destructor, so the checks after it see the state with
      // the lock gone.
      UWindowDisabler lock;
      lock.lock(window);
      // The top-level found is reported for the host as well, although it stays enabled. The
      // handle alone does not tell whether anything was disabled.
      EXPECT_EQ(lock.getDisabledHandle(), c.parent);
      EXPECT_EQ(ui::isWindowEnabled(c.parent), !c.disablesParent);
      EXPECT_EQ(UWindowDisabler::getNestingCount(), 1);
      lock.lock(nullptr);  // a second lock while one is held changes nothing
      EXPECT_EQ(UWindowDisabler::getNestingCount(), 1);
    }
    EXPECT_TRUE(ui::isWindowEnabled(c.parent));
    EXPECT_EQ(UWindowDisabler::getNestingCount(), 0);
    // Takes the handle back before the release, because the native window is destroyed separately
    // two steps later.
    window->setHandle(ui::Hwnd());
    window->release();
    ui::destroyWindow(child);
  }
  ui::destroyWindow(frame);
}

// Two controls share tag 7. The one inside the first child wins over the one directly under the
// root, since a child's whole subtree is searched before the next sibling.
TEST_F(ModalDialogs, FindControlByTagSearchesEachSubtreeBeforeTheNextSibling) {
  auto* root = new UView(URectCoords{0, 0, 100, 100});
  auto* first = new UView(URectCoords{0, 0, 50, 50});
  auto* deep = new UControl(URectCoords{0, 0, 10, 10}, "deep", 0, 0, 1);
  deep->setTag(7);
  first->addSubview(deep);
  auto* later = new UControl(URectCoords{0, 0, 10, 10}, "later", 0, 0, 1);
  later->setTag(7);
  root->addSubview(first);
  root->addSubview(later);
  EXPECT_EQ(UModalDialog::findControlByTag(root, 7), deep);
  EXPECT_EQ(UModalDialog::findControlByTag(root, 8), nullptr);
  EXPECT_EQ(UModalDialog::findControlByTag(nullptr, 7), nullptr);
  root->release();
}

TEST_F(ModalDialogs, RunTemplateTakesTheNodesDataAndMakesTheFirstTagOneControlTheDefault) {
  // With no scheme buttons, the default button can come only from the template, and Return has to
  // reach the control with tag 1.
  registerButtons(false);
  UScheme* before = UScheme::getCurrent();
  FakeTemplateFactory factory;
  // No buttons can be made for these flags here, but the Cancel flag still decides whether a
  // cancelled run answers false.
  factory.node.flags = UTemplateNodeData::kOkButton | UTemplateNodeData::kCancelButton;
  factory.node.title = "From the node";
  factory.node.helpTopic = "Node help";
  factory.node.windowStyle = 0x1;
  factory.node.sizeLimits = URectCoords{50, 60, 900, 800};
  EXPECT_FALSE(UModalDialog::runTemplate("Prefs"));  // no factory yet
  ITemplateFactory::install(&factory);
  DialogSpyController spy;

  // Return presses the tag-1 control, whose controller confirms the running dialog.
  hl::key(ui::VK_RETURN);
  // The queued Return presses the default control, its value change calls the spy's update, and
  // that confirms and closes the dialog, which lets this call return.
  EXPECT_TRUE(UModalDialog::runTemplate("Prefs", &spy));
  EXPECT_EQ(spy.seenTitle, "From the node");
  EXPECT_EQ(spy.seenStyle, UModalDialog::dialogStyle(0x1));
  EXPECT_EQ(spy.seenHelp, "Node help");
  EXPECT_EQ(spy.seenLimits.left, 50);
  EXPECT_EQ(spy.seenLimits.top, 60);
  EXPECT_EQ(spy.seenLimits.right, 900);
  EXPECT_EQ(spy.seenLimits.bottom, 800);
  EXPECT_EQ(spy.seenDefault, factory.tagged);

  // A given title and style win over the node's; a cancelled run with a Cancel flag answers false.
  spy.confirm = false;
  hl::key(ui::VK_RETURN);
  // The given 0x8 replaces the node's 0x1, and the title replaces the node's title; the two are
  // not combined.
  EXPECT_FALSE(UModalDialog::runTemplate("Prefs", &spy, 0x8, "Given"));
  EXPECT_EQ(spy.seenTitle, "Given");
  EXPECT_EQ(spy.seenStyle, UModalDialog::dialogStyle(0x8));

  // Without the Cancel flag the answer is true whatever happened.
  factory.node.flags = UTemplateNodeData::kOkButton;
  spy.closeAnotherFirst = true;
  hl::key(ui::VK_RETURN);
  // confirm is still false from the run before, so the dialog is cancelled. The true answer comes
  // from the missing Cancel flag alone.
  EXPECT_TRUE(UModalDialog::runTemplate("Prefs", &spy));
  EXPECT_TRUE(spy.loopSurvived);

  factory.buildsView = false;
  EXPECT_FALSE(UModalDialog::runTemplate("Prefs", &spy));
  // Four requests: three runs with a view and one without. The first call, before the factory was
  // installed, asked nobody.
  EXPECT_EQ(factory.asked.size(), 4u);
  EXPECT_EQ(UScheme::getCurrent(), before);
  EXPECT_FALSE(controller->isModalLoop());
}

// Drives the box with queued input. The string passed in is both the starting text and the result,
// and it changes only if the box is confirmed.
TEST_F(ModalDialogs, TheTextInputBoxAnswersWhatWasTypedOnOkAndLeavesTheTextOnCancel) {
  struct Case {
    const char* what;
    const char* initial;
    const char* typed;
    uint32_t closingKey;
    bool confirmed;
    const char* text;
  };
  // 300 characters are more than the 260 of a classic Windows path, so a cut at that length would
  // show. The table keeps pointers into this string, so it must live as long as the cases.
  const std::string longText(300, 'x');
  const Case cases[] = {
      {"typed and confirmed", "", "New folder", ui::VK_RETURN, true, "New folder"},
      {"the start text confirmed", "Kept", "", ui::VK_RETURN, true, "Kept"},
      {"typed and cancelled", "Start", "abc", ui::VK_ESCAPE, false, "Start"},
      {"longer than a path", "", longText.c_str(), ui::VK_RETURN, true, longText.c_str()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // An empty entry means no typing, which tests that the start text comes back as it was. Typing
    // is queued before the closing key, or the box would close without it.
    if (*c.typed) {
      ASSERT_TRUE(hl::typeText(c.typed));
    }
    hl::key(c.closingKey);
    std::string text = c.initial;
    EXPECT_EQ(showTextInputBox(nullptr, "Select/Create new directory", "In directory:", text), c.confirmed);
    // After Esc the text is still "Start", although "abc" had been typed into the box.
    EXPECT_EQ(text, c.text);
    EXPECT_FALSE(controller->isModalLoop());
  }
}

}  // namespace
