// The platform controller on the headless back end: start-up and its failure, the folder table,
// the frame's idle timer on the fake clock and its close and destroy messages, the facade,
// the cursor's owner rule and the modifier keys from the layer's key state.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "framework/core/FInitializer.h"
#include "framework/runtime/FNPath.h"
#include "framework/ui/graphics/UCursor.h"
#include "framework/ui/windows/controller/UController.h"
#include "framework/ui/windows/controller/UTimer.h"
#include "framework/ui/views/tree/UKeyCode.h"
#include "framework/ui/views/tree/UView.h"
#include "framework/core/FMessage.h"
#include "framework/core/FMessenger.h"
#include "platform/registry/Registry.h"
#include "platform/shell/Shell.h"
#include "platform/ui/Headless.h"
#include "platform/ui/Window.h"

namespace {

namespace ui = plat::ui;

// A null path and a failed conversion each come back as a marker string, so a table can expect
// them like a folder name, and a null pointer shows as a readable mismatch instead of being
// dereferenced.
std::string nativeText(const FNPath* path) {
  if (!path) return "<null>";
  char text[FNPath::kMaxPath];
  return path->getNativePath(text, sizeof text) ? std::string(text) : std::string("<bad>");
}

// Strips every trailing slash but keeps a lone root, because the loop stops at one character:
// "/tmp//" becomes "/tmp" and "/" stays "/". Both sides of a folder comparison go through it, so a
// trailing slash makes no difference.
std::string withoutSlash(std::string s) {
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

// Holds the headless back end for the length of one test. A controller declared in a test body is
// destroyed when the body ends, before TearDown, so its windows go while the back end still runs.
class ControllerTest : public ::testing::Test {
 protected:
  // A fatal failure here makes gtest skip the test body, so no controller is made without a back
  // end.
  void SetUp() override { ASSERT_TRUE(ui::init(ui::BackendKind::Headless)); }
  void TearDown() override { ui::shutdown(); }
};

// At namespace scope because the hooks are plain functions and carry no state of their own; a test
// that uses it must set it to zero first.
int hookRuns = 0;
bool countingHook() {
  ++hookRuns;
  return true;
}
// Handed to the constructor as the application's start; its false is what makes start-up fail.
bool refuse() { return false; }

TEST_F(ControllerTest, StartUpRegistersTheClassesAndMakesAHiddenFrameWithItsClient) {
  // Must come before the constructor, which registers the frame's class under a name that begins
  // with this prefix: "Tester" gives "TesterFrameWindowClass".
  UController::setApplicationPrefix("Tester");
  UController controller(UController::kApplicationMode);
  ASSERT_FALSE(controller.isQuitting());
  EXPECT_EQ(UController::instance, &controller);
  EXPECT_EQ(UControllerFacade::get(), &controller);
  const ui::Hwnd frame = controller.getFrameWindow();
  ASSERT_TRUE(ui::isWindow(frame));
  EXPECT_EQ(ui::getClassName(frame), "TesterFrameWindowClass");
  EXPECT_FALSE(ui::isWindowVisible(frame));
  EXPECT_EQ(ui::getClassName(controller.getClientWindow()), "MDIClient");
  EXPECT_EQ(ui::getParent(controller.getClientWindow()), frame);
  // Registration is checked by making a window of each class. These names do not take the Tester
  // prefix, unlike the frame's.
  for (const char* name : {"QuillmarkDocWindowClass", "QuillmarkFullScreenWindowClass", "QuillmarkPanelWindowClass",
                           "QuillmarkPopupWindowClass", "QuillmarkModalWindowClass"}) {
    const ui::Hwnd w = ui::createWindowEx(0, name, "", ui::WS_POPUP, 0, 0, 10, 10, ui::Hwnd());
    EXPECT_TRUE(ui::isWindow(w)) << name;
    ui::destroyWindow(w);
  }
  EXPECT_EQ(UController::getOSVersion(), 8);
  EXPECT_STREQ(controller.getCompanyName().text(), "Quillmark");
  EXPECT_FALSE(controller.setClientBackground(0x00FF00));
  EXPECT_TRUE(controller.isMainThread());
}

TEST_F(ControllerTest, TheIdleTimerRunsAPassEveryTenMillisecondsOnTheFakeClock) {
  UController controller(UController::kPluginMode);
  ASSERT_FALSE(controller.isQuitting());
  // Read after the controller exists, so that start-up does not count towards the 50 ms.
  const uint64_t start = ui::headless::now();
  ui::Msg msg{};
  for (int i = 0; i < 5; ++i) {
    // getMessage returns false on WM_QUIT, and the assertion then ends the test. The test does not
    // sleep itself: the waiting inside this loop moves the fake clock, 5 messages of 10 ms each.
    ASSERT_TRUE(ui::getMessage(msg, ui::Hwnd(), 0, 0));
    EXPECT_EQ(msg.message, ui::WM_TIMER);
    EXPECT_EQ(msg.wParam, UController::kIdleTimerId);
    ui::dispatchMessage(msg);
  }
  EXPECT_EQ(controller.getIdlePasses(), 5u);
  EXPECT_EQ(ui::headless::now() - start, 50u);
}

TEST_F(ControllerTest, AFailedStartUpQuitsAndClearsTheHookListsUnrun) {
  hookRuns = 0;
  // Both hooks have to be registered before the controller is made, since it is the failed start
  // that empties their lists.
  FInitializer init(&countingHook, "counting");
  FTerminator term(&countingHook, "counting");
  {
    UController controller(UController::kApplicationMode, &refuse);
    EXPECT_TRUE(controller.isQuitting());
    EXPECT_TRUE(UController::startupFailed());
    // The hook list is empty by now, so this succeeds without calling anything; the zero count
    // below tells that apart from a run in which countingHook returned true.
    EXPECT_TRUE(FInitializer::runAll());
  }
  // Checked after the controller is gone, so a terminator run by its destructor would be counted
  // as well.
  EXPECT_EQ(hookRuns, 0);
  EXPECT_EQ(UController::instance, nullptr);
  EXPECT_EQ(UControllerFacade::get(), nullptr);
}

TEST_F(ControllerTest, TheStandardFolderTable) {
  UController controller;
  // The address of a function compiled into the module identifies the module. A static member
  // serves, because its address is an ordinary function pointer that the cast accepts.
  const std::string module = plat::shell::moduleFolder(reinterpret_cast<const void*>(&UController::startupFailed));
  // Types 1 to 4 name a folder; 0, 5 and -1 lie just outside that range and must give null. For
  // type 4 the environment variable wins over the user data folder when it is set, so the row
  // follows whatever environment the test runs in.
  const struct {
    int32_t type;
    std::string expected;
  } cases[] = {
      {0, "<null>"},
      {1, module},
      {2, plat::shell::systemFolder()},
      {3, plat::shell::temporaryFolder()},
      {4, std::getenv("VARNIX_HOME") ? std::getenv("VARNIX_HOME") : plat::shell::userDataFolder()},
      {5, "<null>"},
      {-1, "<null>"},
  };
  for (const auto& c : cases) {
    // The caller owns the returned path, hence the unique_ptr; a null result is held just as well.
    std::unique_ptr<FNPath> path(controller.getStandardFolder(c.type));
    EXPECT_EQ(withoutSlash(nativeText(path.get())), withoutSlash(c.expected)) << "type " << c.type;
  }
  std::unique_ptr<FNPath> appData(controller.getShellFolder("AppData"));
  // The rows start at type 0, so cases[4] is the row of type 4: "AppData" by name and 4 by number
  // must give the same folder.
  EXPECT_EQ(withoutSlash(nativeText(appData.get())), withoutSlash(cases[4].expected));
  EXPECT_EQ(controller.getShellFolder("Desktop"), nullptr);
  EXPECT_EQ(controller.getShellFolder(nullptr), nullptr);
  EXPECT_EQ(withoutSlash(controller.getModuleFolder()), withoutSlash(module));
  EXPECT_STREQ(UControllerFacade::moduleFolderOrProgramFolder(), controller.getModuleFolder());
  EXPECT_EQ(controller.getModuleFileName(), "windows_tests");
}

TEST_F(ControllerTest, CloseQuitsExceptInAPluginAndDestroyForgetsTheFrame) {
  for (const int32_t mode : {UController::kMdiMode, UController::kApplicationMode, UController::kPluginMode}) {
    UController controller(mode);
    // Closing sets the quit flag, except in plug-in mode, and leaves the window alive in every
    // mode. It is the separate destroyWindow below that makes the controller drop its handles.
    ui::sendMessage(controller.getFrameWindow(), ui::WM_CLOSE, 0, 0);
    EXPECT_EQ(controller.isQuitting(), mode != UController::kPluginMode) << "mode " << mode;
    EXPECT_TRUE(ui::isWindow(controller.getFrameWindow()));
    // Copied first, because the controller's own handle is cleared while the window is being
    // destroyed.
    const ui::Hwnd frame = controller.getFrameWindow();
    ui::destroyWindow(frame);
    EXPECT_FALSE(controller.getFrameWindow());
    EXPECT_FALSE(controller.getClientWindow());
  }
}

TEST_F(ControllerTest, OnlyTheCursorsOwnerClearsItAndARemovedViewIsForgottenEverywhere) {
  UController controller;
  UView firstView, secondView;
  UView* first = &firstView;
  UView* second = &secondView;
  CmRef<UCursor> beam(UCursor::create(4));
  // setCursor takes over a reference instead of adding one, so the test adds the one it gives
  // away. The count goes from 1 to 2 here and back to 1 when the controller lets the cursor go.
  beam->addRef();
  controller.setCursor(beam.get(), first);
  EXPECT_EQ(ui::getCursor(), beam->getHandle());
  // The second view does not own the cursor, so its request to clear it changes neither the cursor
  // nor the owner.
  controller.setCursor(nullptr, second);
  EXPECT_EQ(controller.getCursor(), beam.get());
  EXPECT_EQ(controller.getCursorOwner(), first);
  // The wait cursor lies over the view's cursor without replacing it: switching it off shows the
  // beam again, with no new setCursor call.
  controller.setWaitCursor(true);
  EXPECT_TRUE(controller.isWaitCursor());
  EXPECT_EQ(ui::getCursor(), ui::loadCursor(0, ui::IDC_WAIT));
  controller.setWaitCursor(false);
  EXPECT_EQ(ui::getCursor(), beam->getHandle());
  controller.setCursor(nullptr, first);
  EXPECT_FALSE(controller.getCursor());
  EXPECT_EQ(ui::getCursor(), ui::loadCursor(0, ui::IDC_ARROW));

  // The controller released its reference when the first view cleared the cursor, so another is
  // needed before the cursor is handed over again.
  beam->addRef();
  controller.setCursor(beam.get(), first);
  controller.setFocusView(first);
  controller.setTrackingView(first);
  controller.addIdleView(first);
  // Adding the same view twice leaves a single entry, so the list holds two views after three
  // calls, and one removal is enough to forget the first.
  controller.addIdleView(first);
  controller.addIdleView(second);
  EXPECT_EQ(controller.getIdleViews().size(), 2u);
  controller.viewRemoved(first);
  EXPECT_EQ(controller.getFocusView(), nullptr);
  EXPECT_EQ(controller.getTrackingView(), nullptr);
  EXPECT_FALSE(controller.getCursor());
  EXPECT_EQ(beam->getRefCount(), 1) << "the removed owner's cursor is released";
  ASSERT_EQ(controller.getIdleViews().size(), 1u);
  EXPECT_EQ(controller.getIdleViews()[0], second);

  controller.setFocusView(second);
  controller.setTrackingView(second);
  // The same view holds the focus and the tracking here, and clearing the focus ends the tracking
  // too.
  controller.clearFocusView();
  EXPECT_EQ(controller.getTrackingView(), nullptr);
}

// A controller made without the application's start (a test's, a plug-in's before its start) runs
// no terminators when it goes; the cursors shared by number go with it all the same.
TEST_F(ControllerTest, TheSharedCursorsGoWithTheControllerThatShowedThem) {
  // Declared before the controller, so it outlives the controller that holds its address as the
  // cursor's owner.
  UView view;
  // get returns a reference that the CmRef takes over, while the cache keeps one of its own. The
  // second get below makes the third, which goes to the controller.
  CmRef<UCursor> beam(UCursor::get(4));
  {
    UController controller;
    controller.setCursor(UCursor::get(4), &view);
    EXPECT_EQ(beam->getRefCount(), 3) << "ours, the controller's and the cache's";
  }
  // The controller's end drops two references, its own and the cache's, so the count falls from 3
  // to 1.
  EXPECT_EQ(beam->getRefCount(), 1) << "the cache kept its reference past the controller";
}

TEST_F(ControllerTest, ModifiersComeFromTheKeyStateMetaFromTheSuperKeys) {
  UController controller(UController::kPluginMode);
  // The key presses need a window to go to, so this one is visible and is made active and focused
  // before the first key goes down.
  const ui::Hwnd target = ui::createWindowEx(0, "QuillmarkPopupWindowClass", "", ui::WS_POPUP | ui::WS_VISIBLE, 0, 0,
                                             50, 50, ui::Hwnd());
  ui::setActiveWindow(target);
  ui::setFocus(target);
  ui::headless::keyDown(ui::VK_SHIFT);
  ui::headless::keyDown(ui::VK_CONTROL);
  // Lets the injected keys arrive before the queue is drained. In Win32 the key state a thread
  // sees changes as it takes key messages from its queue, so checking without the drain could
  // still find the old state.
  ui::sleep(5);
  ui::Msg msg{};
  while (ui::peekMessage(msg, ui::Hwnd(), ui::WM_KEYFIRST, ui::WM_KEYLAST, ui::PM_REMOVE)) ui::dispatchMessage(msg);
  EXPECT_EQ(controller.getModifierKeys(), UControllerFacade::kShift | UControllerFacade::kCtrl);
  EXPECT_EQ(controller.getCachedModifiers(), UControllerFacade::kShift | UControllerFacade::kCtrl);
  // 15 sets all four modifier bits; the text lists them in a fixed order, joined by plus signs.
  EXPECT_STREQ(UControllerFacade::modifiersToString(15), "Shift+Ctrl+Alt+Meta");
  EXPECT_STREQ(UControllerFacade::modifiersToString(0), "");
  // These two releases are not drained here. The first pass of the loop below takes them along
  // with its own presses, and its check would find Shift and Ctrl if they had stayed down.
  ui::headless::keyUp(ui::VK_SHIFT);
  ui::headless::keyUp(ui::VK_CONTROL);
  // Either Super key is Meta, alone or with the others; released, it is gone.
  for (uint32_t super : {ui::VK_LMETA, ui::VK_RMETA}) {
    ui::headless::keyDown(super);
    ui::headless::keyDown(ui::VK_MENU);
    ui::sleep(5);
    while (ui::peekMessage(msg, ui::Hwnd(), ui::WM_KEYFIRST, ui::WM_KEYLAST, ui::PM_REMOVE)) ui::dispatchMessage(msg);
    EXPECT_EQ(controller.getModifierKeys(), UControllerFacade::kMeta | UControllerFacade::kAlt) << super;
    ui::headless::keyUp(ui::VK_MENU);
    ui::headless::keyUp(super);
    ui::sleep(5);
    while (ui::peekMessage(msg, ui::Hwnd(), ui::WM_KEYFIRST, ui::WM_KEYLAST, ui::PM_REMOVE)) ui::dispatchMessage(msg);
    EXPECT_EQ(controller.getModifierKeys(), 0) << super;
  }
  ui::destroyWindow(target);
}

}  // namespace

namespace {

// Counts the timer messages it receives and keeps the timer that came with the last one. Other
// messages return 0, unhandled.
class TimerReceiver final : public CmObject {
 public:
  CM_CLASS_NAME_OPERATIONS(TimerReceiver, CmObject)
  CmObject* clone() const override { return nullptr; }
  int32_t handleMessage(FMessage& message) override {
    if (!message.isMessage("Timer")) return 0;
    last = dynamic_cast<UTimer*>(message.getObject("Timer"));
    ++calls;
    // Stops the timer from inside its own delivery, so the controller must cope with an entry that
    // goes away while it is being served. A stopAfter of 0 means the receiver leaves the timer
    // running.
    if (stopAfter && calls == stopAfter) last->stop();
    return 1;
  }
  UTimer* last = nullptr;
  int calls = 0;
  int stopAfter = 0;
};

// Has no sleep of its own and relies on the fake clock moving while it polls and dispatches; with
// a clock that stood still it would not return.
void pumpFor(uint32_t ms) {
  const uint64_t end = ui::headless::now() + ms;
  ui::Msg msg{};
  while (ui::headless::now() < end) {
    if (ui::peekMessage(msg, ui::Hwnd(), 0, 0, ui::PM_REMOVE)) ui::dispatchMessage(msg);
  }
}

TEST_F(ControllerTest, ATimerDeliversToItsReceiverUntilStoppedAndALateMessageIsIgnored) {
  UController controller;
  TimerReceiver receiver;
  UTimer* timer = controller.startTimer(&receiver, 7, 30);
  ASSERT_NE(timer, nullptr);
  EXPECT_TRUE(timer->isRunning());
  EXPECT_EQ(timer->getId(), 7);
  // A 30 ms timer falls due at 30, 60 and 90 within 95 ms, which makes three calls; the next would
  // come at 120.
  pumpFor(95);
  EXPECT_EQ(receiver.calls, 3);
  EXPECT_EQ(receiver.last, timer);

  // A message queued for it before it stopped finds no entry.
  const auto key = reinterpret_cast<uintptr_t>(timer);
  // The key was taken from the pointer beforehand, so the message posted below can carry it
  // without touching the timer after it has been stopped.
  controller.stopTimer(timer);
  EXPECT_EQ(controller.getTimerCount(), 0u);
  ui::postMessage(controller.getFrameWindow(), ui::WM_TIMER, key, 0);
  pumpFor(40);
  EXPECT_EQ(receiver.calls, 3);

  // A receiver may stop its timer from the delivery; one without a receiver delivers nothing.
  receiver.calls = 0;
  // The 10 ms timer could deliver about six times in the 60 ms that follow, so a count of 2 shows
  // that the stop took effect at once.
  receiver.stopAfter = 2;
  controller.startTimer(&receiver, 1, 10);
  // A null receiver is accepted and the timer is real: it counts as one entry until it is stopped,
  // although it delivers nothing.
  UTimer* silent = controller.startTimer(nullptr, 2, 10);
  ASSERT_NE(silent, nullptr);
  pumpFor(60);
  EXPECT_EQ(receiver.calls, 2);
  EXPECT_EQ(controller.getTimerCount(), 1u);
  silent->stop();
  EXPECT_EQ(controller.getTimerCount(), 0u);
}

}  // namespace

namespace {

// The recorders write here when it is set. The test clears it before they are destroyed, so their
// destructors add nothing to its string.
std::string* journal = nullptr;

class Recorder final : public CmObject {
 public:
  CM_CLASS_NAME_OPERATIONS(Recorder, CmObject)
  explicit Recorder(char mark) : mark(mark) {}
  ~Recorder() override {
    if (journal) *journal += 'd';
  }
  CmObject* clone() const override { return nullptr; }
  int32_t handleMessage(FMessage& message) override {
    // An idle message writes the recorder's own mark and anything else a 'p'; with the
    // destructor's 'd' the string shows the order of a pass.
    if (journal) *journal += message.isMessage("Idle") ? mark : 'p';
    if (message.isMessage("Idle")) ticks = message.getInt("CurrentTicks");
    return 1;
  }
  char mark;
  int64_t ticks = -1;
};

// A controller whose own idle timer is off, so only the test's calls run passes.
class QuietController : public ControllerTest {
 protected:
  void SetUp() override {
    ControllerTest::SetUp();
    controller = std::make_unique<UController>(UController::kPluginMode);
    // With this timer running, passes would come from message dispatch as well and upset the exact
    // counts, ticks and orders that the tests compare.
    ui::killTimer(controller->getFrameWindow(), UController::kIdleTimerId);
  }
  void TearDown() override {
    // The controller must go before the back end shuts down. Left to the fixture's destructor,
    // which runs after TearDown, it would take its windows down too late.
    controller.reset();
    ControllerTest::TearDown();
  }
  std::unique_ptr<UController> controller;
};

TEST_F(QuietController, TheThrottleSleepsOnAnEarlyTickAndSetsTheNextTick) {
  controller->onIdle(true);
  EXPECT_EQ(controller->getNextTick(), ui::tickCount() + 10);
  ui::sleep(3);  // the next tick is 7 ms away
  const uint64_t before = ui::headless::now();
  // Called at 3 ms with the next tick at 10. Being 7 ms early, the pass sleeps 5 ms rather than
  // the full 7, ends at 8 and sets the next tick to 18.
  controller->onIdle(true);
  EXPECT_EQ(ui::headless::now() - before, 5u);
  EXPECT_EQ(controller->getNextTick(), ui::tickCount() + 10);
  ui::sleep(6);  // 4 ms away: no sleep
  const uint64_t later = ui::headless::now();
  controller->onIdle(true);
  EXPECT_EQ(ui::headless::now(), later);
  // Without the throttle nothing sleeps and the next tick stays.
  const uint32_t next = controller->getNextTick();
  controller->onIdle(false);
  EXPECT_EQ(controller->getNextTick(), next);
  EXPECT_EQ(controller->getIdlePasses(), 4u);
}

TEST_F(QuietController, AnIdlePassRunsReceiversThenReleasesThenPostedMessages) {
  std::string order;
  journal = &order;
  FMessenger messenger;
  // The old instance is put back at the end, because this messenger is a local and the static
  // pointer would otherwise be left dangling.
  FMessenger* previous = std::exchange(FMessenger::instance, &messenger);
  Recorder first('a'), second('b');
  controller->addIdleReceiver(&first);
  controller->addIdleReceiver(&second);
  // A repeated receiver is ignored: the pass writes "ab", not "aba".
  controller->addIdleReceiver(&first);
  // The controller takes ownership and deletes the object during the pass, which writes the 'd'
  // between the receivers' marks and the posted 'p'.
  controller->releaseLater(new Recorder('x'));
  auto* posted = new FMessage("Posted");
  messenger.post(&first, posted, false);
  controller->onIdle(false);
  EXPECT_EQ(order, "abdp");
  EXPECT_EQ(first.ticks, ui::tickCount());
  controller->removeIdleReceiver(&first);
  order.clear();
  // The release and the posted message were used up by the first pass, so the remaining receiver
  // is the only one to write.
  controller->onIdle(false);
  EXPECT_EQ(order, "b");
  controller->removeIdleReceiver(&second);
  FMessenger::instance = previous;
  journal = nullptr;
}

TEST_F(QuietController, PollRunsAPassAndDeliversAtMostOneTimerMessage) {
  TimerReceiver first, second;
  UTimer* a = controller->startTimer(&first, 1, 10);
  UTimer* b = controller->startTimer(&second, 2, 10);
  ui::sleep(25);  // both due
  const uint32_t passes = controller->getIdlePasses();
  EXPECT_TRUE(controller->poll());
  EXPECT_EQ(controller->getIdlePasses(), passes + 1);
  // The sum is checked because which of the two due timers goes first is not part of the rule.
  // Both have been due for some time, yet one poll delivers one message and the second poll brings
  // the other.
  EXPECT_EQ(first.calls + second.calls, 1);
  EXPECT_TRUE(controller->poll());
  EXPECT_EQ(first.calls + second.calls, 2);
  controller->stopTimer(a);
  controller->stopTimer(b);
}

TEST_F(QuietController, TheModalLoopIgnoresQuitAndEndsOnStop) {
  // The third delivery ends the loop; a quit on the way does not.
  class Stopper final : public CmObject {
   public:
    CM_CLASS_NAME_OPERATIONS(Stopper, CmObject)
    explicit Stopper(UController& c) : c(c) {}
    CmObject* clone() const override { return nullptr; }
    int32_t handleMessage(FMessage&) override {
      // Quits on the first delivery to show that the loop keeps going; the quit is remembered, and
      // isQuitting is still true once the loop has ended.
      if (++calls == 1) c.quit();
      if (calls == 3) c.stopModal();
      return 1;
    }
    UController& c;
    int calls = 0;
  } stopper(*controller);
  UTimer* timer = controller->startTimer(&stopper, 1, 10);
  // Blocks until stopModal is called. The 10 ms timer drives it, so the stopper must be receiving
  // before this call or nothing would end the loop.
  controller->runModal();
  EXPECT_EQ(stopper.calls, 3);
  EXPECT_FALSE(controller->isModalLoop());
  EXPECT_TRUE(controller->isQuitting());
  controller->stopTimer(timer);
}

// A loop of another copy of the window layer on the thread (a plug-in's, when this controller is
// its host's) lends its waits: a serving repaints, runs the due timers and what was posted, from
// other threads too; input to this layer's windows is dropped, as to windows a modal dialog
// disabled; the WM_QUIT and the window system's close stay for this layer's own loop; a serving
// does not serve again from within.
namespace lent {
std::vector<uint32_t> heard;
UController* serving = nullptr;
size_t servedWithin = 0;
intptr_t proc(ui::Hwnd hwnd, uint32_t msg, uintptr_t wParam, intptr_t lParam) {
  switch (msg) {
    case ui::WM_PAINT:
      // Without this the window would stay invalid and be sent WM_PAINT again and again.
      ui::validateRect(hwnd, nullptr);
      break;
    case ui::WM_USER + 1:
      if (serving) {
        // Measures what the nested serving delivers. This message itself is recorded after the
        // switch, so it does not count, and a refused serving leaves the difference at 0.
        const size_t before = heard.size();
        serving->serveLentWait();
        servedWithin = heard.size() - before;
      }
      break;
    case ui::WM_TIMER:
    case ui::WM_USER + 2:
    case ui::WM_SYSCOMMAND:
    case ui::WM_MOUSEMOVE:
    case ui::WM_LBUTTONDOWN:
    case ui::WM_LBUTTONUP:
      break;
    default:
      return ui::defWindowProc(hwnd, msg, wParam, lParam);
  }
  // Close and mouse messages are recorded too, so one that was served by mistake would turn up as
  // an extra entry in the comparison.
  heard.push_back(msg);
  return 0;
}
}  // namespace lent

TEST_F(QuietController, ALentWaitServesPaintTimersAndPostsDropsInputAndLeavesQuitAndClose) {
  ui::WindowClass windowClass;
  windowClass.name = "LentWaitTest";
  windowClass.proc = &lent::proc;
  ui::registerClass(windowClass);
  const ui::Hwnd window =
      ui::createWindowEx(0, windowClass.name, "", ui::WS_POPUP | ui::WS_VISIBLE, 0, 0, 100, 100, ui::Hwnd());
  ASSERT_TRUE(window);
  // Drains what creating the window caused, so that the record begins with the test's own
  // messages.
  for (ui::Msg m{}; ui::peekMessage(m, ui::Hwnd(), 0, 0, ui::PM_REMOVE);) ui::dispatchMessage(m);
  lent::heard.clear();
  lent::serving = controller.get();
  lent::servedWithin = 0;
  ui::headless::click(ui::Point{50, 50});
  ui::setTimer(window, 9, 10);
  ui::sleep(20);  // the clicks are in, the timer is due
  ui::invalidateRect(window, nullptr, false);
  ui::postMessage(window, ui::WM_SYSCOMMAND, ui::SC_CLOSE, 0);
  ui::postMessage(window, ui::WM_USER + 1, 0, 0);
  // The thread is joined at once, so its message is already in the queue when the serving starts.
  std::thread([&] { ui::postMessage(window, ui::WM_USER + 2, 0, 0); }).join();
  ui::postQuitMessage(4);

  controller->serveLentWait();
  // Otherwise the timer could fall due again, and getMessage below might return a WM_TIMER ahead
  // of the close.
  ui::killTimer(window, 9);
  std::vector<uint32_t> served = lent::heard;
  // Sorted because the order among the kinds is not tested. The expected list is in ascending
  // message number, with one entry per message, so a second delivery would fail too.
  std::sort(served.begin(), served.end());
  EXPECT_EQ(served, (std::vector<uint32_t>{ui::WM_PAINT, ui::WM_TIMER, ui::WM_USER + 1, ui::WM_USER + 2}));
  EXPECT_EQ(lent::servedWithin, 0u) << "a serving served again from within";
  // Left for this layer's own loop: the close, then the quit; the clicks are gone.
  ui::Msg m{};
  ASSERT_TRUE(ui::getMessage(m, ui::Hwnd(), 0, 0));
  EXPECT_EQ(m.message, static_cast<uint32_t>(ui::WM_SYSCOMMAND));
  // False means WM_QUIT, and its wParam carries the exit code 4 given to postQuitMessage, so the
  // serving kept the quit and its code.
  EXPECT_FALSE(ui::getMessage(m, ui::Hwnd(), 0, 0));
  EXPECT_EQ(m.wParam, 4u);
  lent::serving = nullptr;
  ui::destroyWindow(window);
}

}  // namespace

namespace {

// Commands 9 to 14 map in reverse to keys 64 to 59, that is 73 minus the command: 14 gives 59 and
// 9 gives 64. Commands 8 and 15 lie just outside and leave the key at zero, even with Ctrl held. A
// mouse button in the key state adds no modifier. The function is static, so no back end is
// needed.
TEST(ControllerKeys, MediaCommandsGiveTheMediaKeysWithCtrlAndShift) {
  const struct {
    int32_t command;
    uint32_t keyState;
    bool found;
    uint8_t key;
    uint8_t modifiers;
  } cases[] = {
      {14, 0, true, 59, 0},
      {13, ui::MK_CONTROL, true, 60, UKeyCode::kCtrl},
      {12, ui::MK_SHIFT, true, 61, UKeyCode::kShift},
      {11, ui::MK_CONTROL | ui::MK_SHIFT, true, 62, UKeyCode::kCtrl | UKeyCode::kShift},
      {10, ui::MK_LBUTTON, true, 63, 0},
      {9, 0, true, 64, 0},
      {8, ui::MK_CONTROL, false, 0, 0},
      {15, 0, false, 0, 0},
  };
  for (const auto& c : cases) {
    UKeyCode key;
    EXPECT_EQ(UController::translateAppCommand(c.command, c.keyState, key), c.found) << c.command;
    EXPECT_EQ(key.virtualKey, c.key) << c.command;
    EXPECT_EQ(key.modifiers, c.modifiers) << c.command;
    EXPECT_EQ(key.character, 0) << c.command;
  }
}

}  // namespace

namespace {

namespace reg = plat::registry;

// The last part of the key's path must equal the prefix the test sets, or the controller would
// look elsewhere. A failed ASSERT leaves this helper but not the test that called it.
void storeRaw(const std::vector<uint8_t>& bytes) {
  reg::HKEY key = nullptr;
  ASSERT_EQ(reg::createKey(reg::HKEY_CURRENT_USER, "Software\\Quillmark\\PlacementTester", &key), reg::ERROR_SUCCESS);
  ASSERT_EQ(reg::setValue(key, "Framewindow", reg::REG_BINARY, bytes.data(), static_cast<reg::DWORD>(bytes.size())),
            reg::ERROR_SUCCESS);
  reg::closeKey(key);
}

// Builds the 20-byte record: five 32-bit values, lowest byte first, so 640 becomes 80 02 00 00 in
// hex. The cast to unsigned before the shift gives negative values their two's complement bytes:
// -500 becomes 0C FE FF FF.
std::vector<uint8_t> record(int32_t maximized, int32_t left, int32_t top, int32_t width, int32_t height) {
  std::vector<uint8_t> out;
  for (int32_t v : {maximized, left, top, width, height}) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
  }
  return out;
}

ui::Rect frameRect(const UController& c) {
  ui::Rect r{};
  ui::getWindowRect(c.getFrameWindow(), r);
  return r;
}

TEST_F(ControllerTest, TheFramePlacementRoundTripsAndOnlyTwentyBytesCount) {
  UController::setApplicationPrefix("PlacementTester");
  const int32_t defaultWidth = ui::getSystemMetrics(ui::SM_CXMAXTRACK) - 20;
  // The records of 19 and 21 bytes are refused whole and give the default place and width. A left
  // of 1880 is past 1920 - 50 = 1870, and a top of -500 with height 460 puts the bottom edge at
  // -40, above the desktop.
  const struct {
    std::vector<uint8_t> bytes;
    int32_t left, top, width;
  } cases[] = {
      {record(0, 100, 120, 640, 480), 100, 120, 640},
      {[] { auto b = record(0, 100, 120, 640, 480); b.pop_back(); return b; }(), 0, 0, defaultWidth},
      {[] { auto b = record(0, 100, 120, 640, 480); b.push_back(0); return b; }(), 0, 0, defaultWidth},
      // Beyond the 50-pixel margin of the 1920 x 1080 desktop: moved to (0, 0), size kept.
      {record(0, 1880, 120, 640, 480), 0, 0, 640},
      {record(0, 100, -500, 640, 460), 0, 0, 640},
  };
  for (const auto& c : cases) {
    // Written afresh for each row before the controller is made, because the frame reads it at
    // start-up and the previous controller stored its own placement when it ended.
    storeRaw(c.bytes);
    UController controller;
    const ui::Rect r = frameRect(controller);
    EXPECT_EQ(r.left, c.left) << c.bytes.size();
    EXPECT_EQ(r.top, c.top) << c.bytes.size();
    EXPECT_EQ(r.right - r.left, c.width) << c.bytes.size();
  }
  // The frame's end stores where it was; a plug-in's frame reads and writes nothing.
  storeRaw(record(0, 200, 210, 500, 400));
  {
    UController controller;
    // These numbers differ from the stored 200, 210, 500 and 400, so finding them later proves
    // that the controller's end wrote them.
    ui::moveWindow(controller.getFrameWindow(), 300, 310, 520, 410, false);
  }
  {
    UController controller(UController::kPluginMode);
    // At 0 and not at the stored 300, so the plug-in's frame did not use the record, although
    // readFramePlacement can still be called on this controller and finds it.
    EXPECT_EQ(frameRect(controller).left, 0);
    UController::FramePlacement stored;
    ASSERT_TRUE(controller.readFramePlacement(stored));
    EXPECT_EQ(stored.left, 300);
    EXPECT_EQ(stored.top, 310);
    EXPECT_EQ(stored.width, 520);
    EXPECT_EQ(stored.height, 410);
    EXPECT_FALSE(stored.maximized);
    // Had the plug-in's end stored its frame, the last controller would start at 5 instead of 300.
    ui::moveWindow(controller.getFrameWindow(), 5, 5, 50, 50, false);
  }
  UController controller;
  EXPECT_EQ(frameRect(controller).left, 300);
}

}  // namespace

namespace {

// A window that answers its paints without validating: Win32-style windows may, and a flush must
// still come back once every window had its turn.
int stubbornPaints = 0;
// Counts the paint and reports it handled but leaves the update region, so the window asks for a
// paint again as soon as the queue is looked at.
intptr_t paintsWithoutValidating(ui::Hwnd h, uint32_t msg, uintptr_t w, intptr_t l) {
  if (msg == ui::WM_PAINT) {
    ++stubbornPaints;
    return 0;
  }
  return ui::defWindowProc(h, msg, w, l);
}

TEST_F(QuietController, FlushingPaintsGivesEachWindowOneTurnEvenWhenItLeavesItselfInvalid) {
  ui::WindowClass stubborn;
  stubborn.name = "Stubborn";
  stubborn.proc = &paintsWithoutValidating;
  ASSERT_TRUE(ui::registerClass(stubborn));
  ui::WindowClass plain;
  plain.name = "PlainPainted";
  // In Win32 the default procedure validates a window on WM_PAINT, so this window is done after
  // one turn, in contrast to the stubborn one.
  plain.proc = &ui::defWindowProc;
  ASSERT_TRUE(ui::registerClass(plain));
  const ui::Hwnd first = ui::createWindowEx(0, "Stubborn", "", ui::WS_POPUP | ui::WS_VISIBLE, 0, 0, 50, 50, ui::Hwnd(), 0);
  const ui::Hwnd second = ui::createWindowEx(0, "PlainPainted", "", ui::WS_POPUP | ui::WS_VISIBLE, 60, 0, 50, 50, ui::Hwnd(), 0);
  ASSERT_TRUE(first && second);
  ui::invalidateRect(first, nullptr, false);
  ui::invalidateRect(second, nullptr, false);
  // Reset after both windows exist, so a paint sent while they were being made is not counted.
  stubbornPaints = 0;
  // A flush that ran until no window was invalid would not return here, because the first window
  // stays invalid after its paint.
  controller->flushPaintMessages();
  EXPECT_EQ(stubbornPaints, 1);
  ui::Rect left;
  EXPECT_TRUE(ui::getUpdateRect(first, &left, false)) << "the stubborn window is still invalid";
  ui::destroyWindow(first);
  ui::destroyWindow(second);
}

}  // namespace
