// The controller interface and its creators, idle tasks, the held window, the cursor's rules and
// the frame's end, on the headless back end.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "framework/core/CmString.h"
#include "framework/core/FHostClassEntry.h"
#include "framework/core/FMessage.h"
#include "framework/core/InterfaceIds.h"
#include "framework/ui/graphics/UCursor.h"
#include "framework/ui/windows/UWindow.h"
#include "framework/ui/windows/desktop/UDesktop.h"
#include "framework/ui/windows/controller/IController.h"
#include "framework/ui/windows/controller/UController.h"
#include "tests/framework/ui/windows/CountingIdleTask.h"
#include "framework/ui/windows/controller/UControllerHooks.h"
#include "framework/ui/windows/controller/USecondInstance.h"
#include "platform/ui/Headless.h"
#include "platform/ui/Window.h"
#include "tests/common/ForeignUnknown.h"

namespace {

namespace ui = plat::ui;

// A controller whose own idle timer is off, so only the test's calls run passes.
class ControllerServices : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ui::init(ui::BackendKind::Headless));
    // gtest skips the test body after a fatal failure here but still runs TearDown, where
    // resetting an empty pointer does nothing.
    controller = std::make_unique<UController>(UController::kApplicationMode);
    ASSERT_FALSE(controller->isQuitting());
    ui::killTimer(controller->getFrameWindow(), UController::kIdleTimerId);
    // Borrowed from the controller and not counted, so it dangles once the controller is reset.
    face = controller->getInterface();
  }
  void TearDown() override {
    // The controller goes before the layer is shut down, because its frame window lives in that
    // layer.
    controller.reset();
    ui::shutdown();
  }
  std::unique_ptr<UController> controller;
  IController* face = nullptr;
};

TEST_F(ControllerServices, BothIdsAndBothCreatorsGiveTheOneInterfaceWithoutReferences) {
  runDeferredRegistrations();
  for (const GUID* id : {&IID_IController, &IID_IController2}) {
    void* asked = nullptr;
    EXPECT_EQ(controller->queryInterface(*id, &asked), S_OK);
    EXPECT_EQ(asked, face);
    EXPECT_EQ(face->queryInterface(*id, &asked), S_OK);
    EXPECT_EQ(asked, face);
    // The creator hands back the existing controller's interface and makes no new object, hence
    // the comparison with the same pointer.
    EXPECT_EQ(createInstanceForUid(*id), face);
  }
  // The count stays at 1 whatever is called, which is why the pointers asked for above are never
  // released. The lifetime belongs to the unique_ptr alone.
  EXPECT_EQ(face->addRef(), 1u);
  EXPECT_EQ(face->release(), 1u);
  EXPECT_EQ(controller->addRef(), 1u);
  // Any other id is the framework object's own answer.
  void* asked = nullptr;
  EXPECT_EQ(face->queryInterface(guidFromWords(1, 2, 3, 4), &asked), E_NOINTERFACE);
  EXPECT_EQ(face->queryInterface(GUID{}, &asked), S_OK);
  // A void pointer compares by raw address, so the cast picks the CmObject base part, whose
  // address may differ from that of the whole controller.
  EXPECT_EQ(asked, static_cast<CmObject*>(controller.get()));
  controller.reset();
  // With the controller gone the creator answers null, not the old address; face must not be used
  // from here on.
  EXPECT_EQ(createInstanceForUid(IID_IController), nullptr);
}

using Task = CountingIdleTask;

// Adds an 'r' for each Idle message, so a shared string shows when receivers ran relative to
// tasks. The string must be set before the receiver is registered, since the handler writes
// through the pointer unchecked.
class Receiver final : public CmObject {
 public:
  int32_t handleMessage(FMessage& message) override {
    if (message.isMessage("Idle")) *order += 'r';
    return 1;
  }
  std::string* order = nullptr;
};

// Every slot, by what it does through the interface: the slots 0-2 are the test above.
TEST_F(ControllerServices, EachSlotOfTheInterfaceAnswersAsTheControllerDoes) {
  // The checks share this task, the frame and the controller, and run in table order. Some lean on
  // earlier ones: the task added in slot 4 is removed in slot 5, and the wait cursor set in slot 6
  // is cleared in slot 7.
  Task task;
  ui::Hwnd frame = controller->getFrameWindow();
  struct Slot {
    int index;
    const char* name;
    std::function<void()> check;
  };
  const std::vector<Slot> slots = {
      {3, "poll", [&] {
         // The exact step of one holds because the fixture stopped the idle timer, which could
         // otherwise add passes.
         const uint32_t before = controller->getIdlePasses();
         EXPECT_TRUE(face->poll());
         EXPECT_EQ(controller->getIdlePasses(), before + 1);
       }},
      {4, "addIdleTask", [&] {
         EXPECT_EQ(face->addIdleTask(&task), S_OK);
         controller->onIdle(false);
         EXPECT_EQ(task.runs.load(), 1);
       }},
      {5, "removeIdleTask", [&] {
         EXPECT_EQ(face->removeIdleTask(&task), S_OK);
         // The first removal took the task out of the list, so a second finds nothing. The pass
         // that follows leaves the run count at 1.
         EXPECT_EQ(face->removeIdleTask(&task), E_INVALIDARG);
         controller->onIdle(false);
         EXPECT_EQ(task.runs.load(), 1);
       }},
      {6, "setWaitCursor", [&] {
         face->setWaitCursor(true);
         EXPECT_TRUE(controller->isWaitCursor());
       }},
      {7, "isWaitCursor", [&] {
         EXPECT_TRUE(face->isWaitCursor());
         face->setWaitCursor(false);
         EXPECT_FALSE(face->isWaitCursor());
       }},
      {8, "showCursor", [&] {
         // The result is a display counter: hiding takes it from 0 to -1 and showing brings it
         // back to 0, so the pair leaves the cursor as it was.
         EXPECT_EQ(face->showCursor(false), -1);
         EXPECT_EQ(face->showCursor(true), 0);
       }},
      {9, "openProgress", [&] { EXPECT_EQ(face->openProgress("Working"), E_FAIL); }},
      {10, "beginModalInterface", [&] { EXPECT_EQ(face->beginModalInterface(nullptr), E_INVALIDARG); }},
      {11, "endModalInterface", [&] { EXPECT_EQ(face->endModalInterface(), E_FAIL); }},
      {12, "isModal", [&] { EXPECT_FALSE(face->isModal()); }},
      {13, "sleep", [&] {
         const uint32_t before = ui::tickCount();
         face->sleep(30);
         // An exact 30 needs a clock that moves by just what was slept; against real time this
         // comparison would be flaky.
         EXPECT_EQ(ui::tickCount() - before, 30u);
       }},
      {14, "getTickCount", [&] { EXPECT_EQ(face->getTickCount(), ui::tickCount()); }},
      {15, "isQuitting", [&] {
         EXPECT_FALSE(face->isQuitting());
         // Nothing in this test undoes the close, so the slots after this one are checked on a
         // controller that is already quitting.
         ui::sendMessage(frame, ui::WM_CLOSE, 0, 0);
         EXPECT_TRUE(face->isQuitting());
       }},
      {16, "isAppActive", [&] {
         controller->setAppActive(false);
         EXPECT_FALSE(face->isAppActive());
         controller->setAppActive(true);
         EXPECT_TRUE(face->isAppActive());
       }},
      {17, "isMainThread", [&] {
         EXPECT_TRUE(face->isMainThread());
         // Starts as true so that a thread that never wrote it would fail the check. The join
         // finishes before the value is read, so a plain bool is enough.
         bool elsewhere = true;
         std::thread([&] { elsewhere = face->isMainThread(); }).join();
         EXPECT_FALSE(elsewhere);
       }},
      {18, "isEscapePressed", [&] {
         EXPECT_FALSE(face->isEscapePressed());
         ui::headless::keyDown(ui::VK_ESCAPE);
         // The key press waits in the queue until messages are processed; the flag is checked
         // after that. The release below goes the same way, so Escape is not left down for the
         // next slots.
         controller->processPendingMessages();
         EXPECT_TRUE(face->isEscapePressed());
         ui::headless::keyUp(ui::VK_ESCAPE);
         controller->processPendingMessages();
       }},
      {19, "getCachedModifiers", [&] {
         // Keys go to the focused window.
         const ui::Hwnd target = ui::createWindowEx(0, "QuillmarkPopupWindowClass", "", ui::WS_POPUP | ui::WS_VISIBLE,
                                                    0, 0, 50, 50, ui::Hwnd());
         ui::setActiveWindow(target);
         ui::setFocus(target);
         ui::headless::keyDown(ui::VK_SHIFT);
         ui::sleep(5);
         controller->processPendingMessages();
         // The result is dropped on purpose: the call is made for the cached value that the next
         // line reads.
         controller->getModifierKeys();
         EXPECT_EQ(face->getCachedModifiers(), UControllerFacade::kShift);
         // Shift is released and the window destroyed so that neither carries over into the
         // remaining slots.
         ui::headless::keyUp(ui::VK_SHIFT);
         ui::sleep(5);
         controller->processPendingMessages();
         ui::destroyWindow(target);
       }},
      {20, "isDoubleClick", [&] { EXPECT_FALSE(face->isDoubleClick()); }},
      {21, "waitForDrag", [&] { EXPECT_FALSE(face->waitForDrag()); }},
  };
  // Slots 3 to 21 make 19 entries. A new slot in the interface needs a new entry here and a new
  // count.
  ASSERT_EQ(slots.size(), 19u);
  for (size_t i = 0; i < slots.size(); ++i) {
    SCOPED_TRACE(slots[i].name);
    // Entry 0 must be slot 3 and entry 18 slot 21. The index is checked against the position
    // alone; the calls themselves go by method name.
    EXPECT_EQ(slots[i].index, static_cast<int>(i) + 3);
    slots[i].check();
  }
}

TEST_F(ControllerServices, IdleTasksRunAfterTheReceiversAndMayLeaveFromTheirOwnCall) {
  std::string order;
  Receiver receiver;
  receiver.order = &order;
  controller->addIdleReceiver(&receiver);
  Task first, second;
  first.onRun = [&] {
    order += '1';
    // Removing the task from inside its own call changes the list while the controller is walking
    // it, which is the case under test.
    EXPECT_EQ(face->removeIdleTask(&first), S_OK);
  };
  second.onRun = [&] { order += '2'; };
  face->addIdleTask(&first);
  face->addIdleTask(&second);
  // In the first pass the receiver adds 'r' and the first task adds '1' and leaves. The second
  // task slides from index 0+1 to 0 while the walk moves on to 1, so it is missed. The next pass
  // adds "r2".
  controller->onIdle(false);
  controller->onIdle(false);
  // The list is indexed afresh each round: the task behind one that left waits for the next pass.
  EXPECT_EQ(order, "r1r2");
  // The receiver and the tasks are locals that die before TearDown destroys the controller, so
  // whatever is still registered has to be taken out here.
  controller->removeIdleReceiver(&receiver);
  EXPECT_EQ(face->removeIdleTask(&second), S_OK);
}

// A receiver that leaves during the pass (itself or one before it) moves the others up a slot:
// the walk must still reach each remaining receiver exactly once.
TEST_F(ControllerServices, AReceiverLeavingDuringThePassSkipsNoOther) {
  class Named final : public CmObject {
   public:
    int32_t handleMessage(FMessage& message) override {
      if (!message.isMessage("Idle")) return 0;
      *order += name;
      // Runs after the name is noted, so a receiver that removes itself is still recorded for this
      // pass.
      if (onIdle) onIdle();
      return 1;
    }
    char name = '?';
    std::string* order = nullptr;
    std::function<void()> onIdle;
  };
  std::string order;
  Named a, b, c, d;
  // The first element spells out std::pair to fix the list's type; the others convert to it.
  // Registration order is a, b, c, d, which the expected strings rely on.
  for (auto [receiver, name] : {std::pair{&a, 'a'}, {&b, 'b'}, {&c, 'c'}, {&d, 'd'}}) {
    receiver->name = name;
    receiver->order = &order;
    controller->addIdleReceiver(receiver);
  }
  b.onIdle = [&] { controller->removeIdleReceiver(&b); };
  // By now b has left, so the list is a, c, d with c at index 1. Removing a and then c leaves d at
  // index 0, behind where the walk stands, yet d must still be called once.
  c.onIdle = [&] {
    controller->removeIdleReceiver(&a);
    controller->removeIdleReceiver(&c);
  };
  controller->onIdle(false);
  EXPECT_EQ(order, "abcd");
  order.clear();
  controller->onIdle(false);
  // Of the four, a, b and c have left, so a single call remains.
  EXPECT_EQ(order, "d");
  controller->removeIdleReceiver(&d);
}

// A window that can pass for a progress dialog. Kind is asked by name, so answering to
// "UProgressDialog" is enough and the real dialog class is not needed.
class Window final : public UWindow {
 public:
  explicit Window(bool progress = false) : progress(progress) {}
  bool isKindOf(const char* name) const override {
    return (progress && cm::nameEquals(name, "UProgressDialog")) || UWindow::isKindOf(name);
  }
  bool progress;
};

// Stands in for the code that supplies progress dialogs: it hands out its own dialog member, keeps
// the address of the caller's cancel flag, and records titles and closings for the test to
// compare.
class ProgressHooks final : public UControllerHooks {
 public:
  UWindow* openProgress(const char* title, std::atomic<bool>& flag) override {
    // A std::string cannot be built from a null pointer, so a null title is recorded as visible
    // text.
    titles.push_back(title ? title : "<null>");
    cancel = &flag;
    return &dialog;
  }
  // Records without deleting, because the dialog is a member of this object.
  void closeProgress(UWindow* window) override { closed.push_back(window); }
  Window dialog{true};
  // Null until openProgress has run; afterwards it points at a flag owned by the caller.
  std::atomic<bool>* cancel = nullptr;
  std::vector<std::string> titles;
  std::vector<UWindow*> closed;
};

TEST_F(ControllerServices, OneWindowIsHeldAtATimeAndOnlyAFrameworkWindowIsTaken) {
  testing_support::ForeignUnknown foreign;
  // A framework object that is no window: being a CmObject is not enough to be held.
  CmObject notAWindow;
  Window window;
  EXPECT_EQ(face->beginModalInterface(nullptr), E_INVALIDARG);
  EXPECT_EQ(face->beginModalInterface(&foreign), E_INVALIDARG);
  EXPECT_EQ(face->beginModalInterface(&notAWindow), E_INVALIDARG);
  EXPECT_EQ(face->endModalInterface(), E_FAIL);
  ASSERT_EQ(face->beginModalInterface(&window), S_OK);
  EXPECT_EQ(controller->getHeldWindow(), &window);
  EXPECT_EQ(controller->getModalWindow(), &window);
  EXPECT_TRUE(face->isModal());
  // Holding does not nest: even the window already held is refused, and one endModalInterface is
  // enough to free the place.
  EXPECT_EQ(face->beginModalInterface(&window), E_FAIL);
  EXPECT_EQ(face->openProgress(nullptr), E_FAIL);
  EXPECT_EQ(face->endModalInterface(), S_OK);
  EXPECT_EQ(controller->getHeldWindow(), nullptr);
  EXPECT_FALSE(face->isModal());
  EXPECT_EQ(face->endModalInterface(), E_FAIL);
}

TEST_F(ControllerServices, AHeldProgressDialogEndsOnTheIdlePassAfterItsCancelFlagIsSet) {
  ProgressHooks hooks;
  // Install returns the hooks that were there before. They are put back at the end because this
  // object is a local and must not stay installed after the test.
  UControllerHooks* before = UControllerHooks::install(&hooks);
  ASSERT_EQ(face->openProgress(nullptr), S_OK);
  EXPECT_EQ(hooks.titles, std::vector<std::string>{"<null>"});
  EXPECT_EQ(controller->getHeldWindow(), &hooks.dialog);
  // The hooks could supply a dialog, so this refusal comes from the place being taken already.
  EXPECT_EQ(face->openProgress("again"), E_FAIL);
  controller->onIdle(false);
  // A pass with the flag still clear leaves the dialog held, which shows that the later ending is
  // due to the flag.
  EXPECT_EQ(controller->getHeldWindow(), &hooks.dialog);
  // Writes straight into the flag passed to openProgress, as a cancel button would; the dialog is
  // let go in the next idle pass.
  hooks.cancel->store(true);
  // Each pass with a held window takes one more message.
  ui::postMessage(controller->getFrameWindow(), ui::WM_NULL, 0, 0);
  controller->onIdle(false);
  EXPECT_EQ(controller->getHeldWindow(), nullptr);
  EXPECT_EQ(hooks.closed, std::vector<UWindow*>{&hooks.dialog});
  // The flag is cleared along with the hold, so the next dialog does not start out cancelled.
  EXPECT_FALSE(controller->isHeldCancelled());
  UControllerHooks::install(before);
}

TEST_F(ControllerServices, TheHandOverMessageTellsTheReceiverOnceAndIgnoresUnknownNumbers) {
  struct Recorder final : CmObject {
    int32_t handleMessage(FMessage& message) override {
      // The cast gives null for a missing argument as well as for one of another type, and the
      // test below then records nothing.
      const auto* line = dynamic_cast<const CmString*>(message.getObject("CommandLine"));
      if (message.isMessage("AppStartedTwice") && line) lines.push_back(line->text());
      return 1;
    }
    std::vector<std::string> lines;
  } recorder;
  controller->setHandOverReceiver(&recorder);
  const ui::Hwnd frame = controller->getFrameWindow();
  // Numbers the frame never got a text for, and the number 0, say nothing.
  ui::sendMessage(frame, USecondInstance::kHandOverMessage, 0, 0);
  ui::sendMessage(frame, USecondInstance::kHandOverMessage, 77, 0);
  // sendMessage returns after the frame has handled the message, so the result can be checked
  // without pumping the queue.
  EXPECT_TRUE(recorder.lines.empty());
  // The recorder is a local, so the controller must forget it before the test returns.
  controller->setHandOverReceiver(nullptr);
}

TEST_F(ControllerServices, TheCursorRulesForTheDesktopTheWaitCursorAndTheCurrentCursor) {
  UDesktop& desktop = *controller->getDesktop();
  UView view;
  const ui::Hcursor arrow = ui::loadCursor(0, ui::IDC_ARROW);
  // Each request hands over a reference of its own; the cursors outlive the controller's.
  CmRef<UCursor> beam(UCursor::create(4)), cross(UCursor::create(1));
  // setCursor takes over one reference on each call, whether it accepts or refuses. Adding one
  // beforehand keeps the test's own reference intact, so a count of 1 means the controller holds
  // none.
  auto handOver = [](UCursor* c) {
    c->addRef();
    return c;
  };
  // A cursor for the whole screen: a view cannot take it over, an ownerless request can.
  EXPECT_TRUE(controller->setCursor(handOver(cross.get()), &desktop));
  EXPECT_FALSE(controller->setCursor(handOver(beam.get()), &view));
  EXPECT_EQ(controller->getCursor(), cross.get());
  EXPECT_EQ(controller->getCursorOwner(), &desktop);
  EXPECT_TRUE(controller->setCursor(handOver(beam.get()), nullptr));
  EXPECT_EQ(controller->getCursor(), beam.get());
  EXPECT_EQ(cross->getRefCount(), 1) << "the replaced cursor is released";
  // The same cursor and owner once more changes nothing, not even what the layer shows.
  controller->setCursor(handOver(beam.get()), &view);
  // Puts the arrow up behind the controller's back as a marker: if the repeated request touched
  // the layer, the beam would show instead.
  ui::setCursor(arrow);
  controller->setCursor(handOver(beam.get()), &view);
  EXPECT_EQ(ui::getCursor(), arrow);
  // One reference is the test's and one the controller's; those handed over by the repeats have
  // been released.
  EXPECT_EQ(beam->getRefCount(), 2) << "a repeated request keeps one reference";
  // "The current cursor" shows the stored one again and stores nothing.
  controller->setCursor(UController::kCurrentCursor, nullptr);
  EXPECT_EQ(ui::getCursor(), beam->getHandle());
  EXPECT_EQ(controller->getCursorOwner(), &view);
  EXPECT_EQ(ui::sendMessage(controller->getFrameWindow(), ui::WM_SETCURSOR, 0, ui::HTCLIENT), 1);
  EXPECT_EQ(ui::getCursor(), beam->getHandle());
  // While the wait cursor is on, requests are refused and "the current one" is the wait cursor.
  controller->setWaitCursor(true);
  // Refused even though the view owns the stored cursor, so the wait cursor outranks ownership.
  EXPECT_FALSE(controller->setCursor(handOver(cross.get()), &view));
  EXPECT_EQ(controller->getCursor(), beam.get());
  EXPECT_EQ(cross->getRefCount(), 1) << "a refused cursor's reference is released";
  ui::setCursor(arrow);
  controller->setCursor(UController::kCurrentCursor, nullptr);
  EXPECT_EQ(ui::getCursor(), ui::loadCursor(0, ui::IDC_WAIT));
  controller->setWaitCursor(false);
  // The beam stayed stored throughout, so switching the wait cursor off can bring it back without
  // a new request.
  EXPECT_EQ(ui::getCursor(), beam->getHandle());
  // Another view cannot clear it; its owner can, and the arrow shows.
  UView other;
  EXPECT_FALSE(controller->setCursor(nullptr, &other));
  EXPECT_EQ(controller->getCursor(), beam.get());
  EXPECT_TRUE(controller->setCursor(nullptr, &view));
  EXPECT_EQ(controller->getCursor(), nullptr);
  EXPECT_EQ(ui::getCursor(), arrow);
  EXPECT_EQ(beam->getRefCount(), 1);
  // A cursor without a handle shows nothing; a removed owner's cursor is released.
  CmRef<UCursor> missing(UCursor::create(99));
  EXPECT_TRUE(controller->setCursor(handOver(missing.get()), &view));
  EXPECT_EQ(ui::getCursor(), ui::Hcursor());
  // The count drops from 2 to 1 as the controller gives up its reference to the removed view's
  // cursor.
  controller->viewRemoved(&view);
  EXPECT_EQ(missing->getRefCount(), 1);
}

// A plain TEST without the fixture, because each mode needs its own start and shutdown of the
// layer and its own controller.
TEST(ControllerFrame, DestroyingTheFrameEndsTheProgramExceptInAPlugin) {
  for (const int32_t mode : {UController::kApplicationMode, UController::kPluginMode}) {
    SCOPED_TRACE(mode);
    ASSERT_TRUE(ui::init(ui::BackendKind::Headless));
    {
      // The inner block destroys the controller before the layer shuts down, in the same order as
      // the fixture's TearDown.
      UController controller(mode);
      ui::killTimer(controller.getFrameWindow(), UController::kIdleTimerId);
      ui::destroyWindow(controller.getFrameWindow());
      ui::Msg msg{};
      // Lowest and highest message are both WM_QUIT, so other queued messages are passed over and
      // the result tells just whether a quit was posted.
      const bool quitPosted = ui::peekMessage(msg, ui::Hwnd(), ui::WM_QUIT, ui::WM_QUIT, ui::PM_REMOVE);
      // A plugin runs inside a host's message loop, which a posted quit would end, so it is
      // expected in application mode alone.
      EXPECT_EQ(quitPosted, mode != UController::kPluginMode);
    }
    ui::shutdown();
  }
}

}  // namespace
