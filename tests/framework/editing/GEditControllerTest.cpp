// The edit controller of a window and its units: messages routed to the active unit first, undo,
// redo and history through the window's processor, units joining and leaving, the toolbar and the
// content of a built window, its size limits, context menus and the direction names; the edit
// frame that activates its unit.
#include "framework/editing/GEditController.h"

#include "framework/editing/GTool.h"
#include "framework/runtime/FDefaultPool.h"
#include "framework/runtime/FDefaults.h"

#include <string>
#include <vector>

#include "framework/app/GAction.h"
#include "framework/app/GActionProcessor.h"
#include "framework/app/GCommandManager.h"
#include "framework/app/GExecutor.h"
#include "framework/app/UMenu.h"
#include "framework/core/FAttributes.h"
#include "framework/core/FMessage.h"
#include "framework/ui/windows/controls/UContextMenu.h"
#include "framework/ui/views/tree/UViewElement.h"
#include "framework/ui/windows/UBaseView.h"
#include "framework/ui/windows/UDocWindow.h"
#include "framework/ui/windows/desktop/UDesktop.h"
#include "tests/framework/ui/windows/NativeWindowFixture.h"

namespace native_window_test {
namespace edit_controller_test {
namespace {

// Writes the edges as "left,top,right,bottom", so that one comparison covers the whole frame and a
// failure shows all four numbers.
std::string text(const URectCoords& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," + std::to_string(r.bottom);
}

// Appends to a shared log what it does.
class LoggingExecutor : public GExecutor {
 public:
  CM_DECLARE_CLASS_NAME(LoggingExecutor, GExecutor)
  explicit LoggingExecutor(std::string* log) : log(log) { setUndoable(true); }
  // Each call adds one letter, so the log gives the order and its length the number of calls:
  // "xur" is done, undone and done again.
  void execute() override { *log += "x"; }
  void undo() override { *log += "u"; }
  void redo() override { *log += "r"; }
  // Borrowed, so the string has to outlive the executor.
  std::string* log;
};

// Answers every message with its `answer` (per message id in `answers`) and records the ids.
class RecordingUnit : public GEditUnitController {
 public:
  CM_DECLARE_CLASS_NAME(RecordingUnit, GEditUnitController)
  RecordingUnit(std::string name, std::vector<std::string>* journal) : name(std::move(name)), journal(journal) {}

  // Journals "name:id", with "(category/name)" after it when the message carries an action. The
  // entry is made before any answer is chosen, so refused and ignored messages show up too.
  int32_t handleMessage(FMessage& message) override {
    std::string entry = name + ":" + message.getId().text();
    if (auto* action = dynamic_cast<GAction*>(message.getObject("Action")))
      entry += "(" + std::string(action->category().text()) + "/" + action->name().text() + ")";
    journal->push_back(entry);
    // Questions about commands are answered from the accepted pair and not from `answer`, so a
    // test can offer one command and still set the unit's reply to other messages.
    if (message.isMessage("CanInterpret")) {
      auto* action = dynamic_cast<GAction*>(message.getObject("Action"));
      return action && action->category() == acceptedCategory.c_str() && action->name() == acceptedName.c_str() ? 1 : 0;
    }
    return answer;
  }
  // Journals the change and then lets the base class do its part, so the unit really becomes
  // active or inactive.
  void activated(bool active) override {
    journal->push_back(name + (active ? ":on" : ":off"));
    GEditUnitController::activated(active);
  }
  // Height comes before width in the parameters. Without a positive width the unit reports no
  // minimum, whatever its height, and the controller falls back to its own limits.
  bool getMinimumSize(int32_t& height, int32_t& width) override {
    if (minimumWidth <= 0) return false;
    height = minimumHeight;
    width = minimumWidth;
    return true;
  }
  bool canClose() override { return closes; }
  // Names the view "unit:element", which tells a test both who made it and for what. Nodes that
  // are not view elements get no view.
  UView* createView(CmObject* node, void* extra) override {
    (void)extra;
    auto* element = dynamic_cast<UViewElement*>(node);
    return makesViews && element ? new UView(URectCoords{0, 0, 5, 5}, (name + ":" + element->getName()).c_str()) : nullptr;
  }
  bool storeAttributes(FAttributes& attributes) const override { return attributes.setString("Name", name.c_str()); }
  bool loadAttributes(FAttributes& attributes) override {
    CmStr text;
    if (!attributes.queryString("Name", text)) return false;
    // Every successful load adds an entry, so the list also shows how often the unit was loaded.
    restored.push_back(text.text());
    return true;
  }
  // A negative height means no toolbar at all; 0 makes one without height, which the controller
  // has to size itself.
  UView* createToolbar() override { return toolbarHeight >= 0 ? new UView(URectCoords{0, 0, 50, toolbarHeight}) : nullptr; }
  UView* createContentView(const URectCoords& rect) override { return new UView(rect, "content"); }
  bool getTitle(CmStr& out) override {
    out = name.c_str();
    return true;
  }

  std::string name;
  // Shared by the units of a test, so that the order between units can be read from it as well.
  std::vector<std::string>* journal;
  // The reply to messages: 0 passes the message on, 1 is done, -1 refuses, and 2 asks the
  // controller to have the action executed.
  int32_t answer = 0;
  std::string acceptedCategory;
  std::string acceptedName;
  int32_t minimumWidth = 0;
  int32_t minimumHeight = 0;
  int32_t toolbarHeight = -1;
  bool closes = true;
  bool makesViews = false;
  std::vector<std::string> restored;
};

// Gives each test a controller with two units. The first one added becomes the active one, and
// both belong to the controller, so only the controller is released.
class GEditControllerTest : public NativeWindowTest {
 protected:
  void SetUp() override {
    NativeWindowTest::SetUp();
    edits = new GEditController;
    first = new RecordingUnit("first", &journal);
    second = new RecordingUnit("second", &journal);
    ASSERT_TRUE(edits->addUnit(first));
    ASSERT_TRUE(edits->addUnit(second));
    // Joining already activates a unit and so writes to the journal; tests start from an empty
    // one.
    journal.clear();
  }
  void TearDown() override {
    edits->release();
    NativeWindowTest::TearDown();
  }

  // An undoable action done once through the processor.
  GAction* record(GActionProcessorBase& processor) {
    auto* action = new GAction("Test", "Change");
    action->setExecutor(&executor);
    processor.perform(action);
    action->release();
    return action;
  }
  int32_t send(const char* id, const char* category, const char* name) {
    GAction action(category, name);
    FMessage message(id);
    // The action lives on the stack, so the false keeps the message from taking over a reference
    // to it.
    message.setObject("Action", &action, false);
    return edits->handleMessage(message);
  }

  GEditController* edits = nullptr;
  RecordingUnit* first = nullptr;   // the controller's
  RecordingUnit* second = nullptr;  // the controller's
  std::vector<std::string> journal;
  std::string log;
  // Declared after `log` because it takes that string's address.
  LoggingExecutor executor{&log};
};

TEST_F(GEditControllerTest, MessagesReachTheActiveUnitFirstAndAnAnswerTwoIsExecutedByTheProcessor) {
  auto* processor = new GActionProcessor;
  edits->setActionProcessor(processor);
  struct Case {
    int32_t firstAnswer;
    int32_t secondAnswer;
    bool withAction;
    int32_t result;
    std::vector<std::string> asked;
    std::string executed;
  };
  // A -1 stops the round at once. A 2 does not: the second unit still hears the message, but its
  // -1 no longer counts, and the action is executed with the result 1. In the last row there is no
  // action to execute, yet the answer 2 still turns into 1.
  const Case cases[] = {
      {0, 1, true, 1, {"first", "second"}, ""},
      {0, 0, true, 0, {"first", "second"}, ""},
      {1, 0, true, 1, {"first"}, ""},
      {-1, 1, true, -1, {"first"}, ""},
      {0, -1, true, -1, {"first", "second"}, ""},
      // The second unit is only told once the running answer is 2.
      {2, -1, true, 1, {"first", "second"}, "x"},
      {0, 2, true, 1, {"first", "second"}, "x"},
      {2, 0, false, 1, {"first", "second"}, ""},
  };
  for (const Case& c : cases) {
    journal.clear();
    log.clear();
    first->answer = c.firstAnswer;
    second->answer = c.secondAnswer;
    GAction action("Test", "Change");
    action.setExecutor(&executor);
    FMessage message("Interpret");
    if (c.withAction) message.setObject("Action", &action, false);
    const size_t before = processor->getUndoStack().size();
    EXPECT_EQ(edits->handleMessage(message), c.result) << c.firstAnswer << " " << c.secondAnswer;
    std::vector<std::string> asked;
    for (const std::string& entry : journal) asked.push_back(entry.substr(0, entry.find(':')));
    EXPECT_EQ(asked, c.asked) << c.firstAnswer << " " << c.secondAnswer;
    EXPECT_EQ(log, c.executed);
    // The expected log holds at most one "x", so its length is also the number of actions the undo
    // stack must have gained.
    EXPECT_EQ(processor->getUndoStack().size(), before + c.executed.size());
    // The undo stack may still refer to this round's action, which ends with the loop body, so the
    // stack is emptied first.
    processor->clear();
  }
  // The second unit made active is asked first.
  EXPECT_TRUE(second->activate());
  journal.clear();
  first->answer = 1;
  second->answer = 0;
  FMessage plain("Something");
  EXPECT_EQ(edits->handleMessage(plain), 1);
  EXPECT_EQ(journal, (std::vector<std::string>{"second:Something", "first:Something"}));
}

TEST_F(GEditControllerTest, UndoAndRedoGoToTheProcessorAndAreNeverOfferedToTheUnits) {
  auto* processor = new GActionProcessor;
  edits->setActionProcessor(processor);
  record(*processor);
  ASSERT_EQ(log, "x");
  // Asking whether undo or redo is possible answers -1 here and runs nothing; the log stays at the
  // single "x".
  EXPECT_EQ(send("CanInterpret", "Edit", "Undo"), -1);
  EXPECT_EQ(send("CanInterpret", "Edit", "Redo"), -1);
  EXPECT_EQ(log, "x");
  EXPECT_EQ(send("Interpret", "Edit", "Undo"), 1);
  EXPECT_EQ(log, "xu");
  EXPECT_EQ(processor->getRedoStack().size(), 1u);
  EXPECT_EQ(send("Interpret", "Edit", "Redo"), 1);
  EXPECT_EQ(log, "xur");
  // A locked processor refuses the undo with -1, and the log must stay as it was.
  processor->lock(true);
  EXPECT_EQ(send("Interpret", "Edit", "Undo"), -1);
  processor->lock(false);
  EXPECT_EQ(log, "xur");
  // With this flag the controller reports no processor even though one was set, and the undo is
  // refused.
  edits->setControllerFlags(GEditController::kNoActionProcessor);
  EXPECT_EQ(edits->getActionProcessor(), nullptr);
  EXPECT_EQ(send("Interpret", "Edit", "Undo"), -1);
  EXPECT_EQ(log, "xur");
  EXPECT_TRUE(journal.empty());
}

TEST_F(GEditControllerTest, HistoryIsPossibleExactlyWhenTheProcessorCanUndoOrRedo) {
  auto* processor = new GActionProcessor;
  edits->setActionProcessor(processor);
  EXPECT_EQ(send("CanInterpret", "Edit", "History"), 0);
  record(*processor);
  EXPECT_EQ(send("CanInterpret", "Edit", "History"), 1);
  // Undoing moves the only action to the redo stack. The undo stack is empty, yet there is still
  // history to show.
  processor->undo();
  ASSERT_TRUE(processor->getUndoStack().empty());
  EXPECT_EQ(send("CanInterpret", "Edit", "History"), 1);
  // A locked processor gives -1, a refusal, which differs from the 0 for having nothing to show.
  processor->lock(true);
  EXPECT_EQ(send("CanInterpret", "Edit", "History"), -1);
  processor->lock(false);
  // A processor of another kind has no history to show.
  edits->setActionProcessor(new GFilteredActionProcessor(processor, nullptr));
  EXPECT_EQ(send("CanInterpret", "Edit", "History"), 0);
  EXPECT_EQ(send("Interpret", "Edit", "History"), 0);
  EXPECT_TRUE(journal.empty());
}

TEST_F(GEditControllerTest, WithoutAnyProcessorTheWindowKeepsAHistoryOfItsOwn) {
  // A precondition: with a default processor in place the controller would answer that one and
  // would not make its own.
  ASSERT_EQ(GActionProcessorBase::defaultProcessor, nullptr);
  GActionProcessorBase* own = edits->getActionProcessor();
  ASSERT_NE(own, nullptr);
  // Asking twice must give the same processor, or the history would be lost between two calls.
  EXPECT_EQ(edits->getActionProcessor(), own);
  GActionProcessor application;
  GActionProcessorBase::defaultProcessor = &application;
  GEditController other;
  EXPECT_EQ(other.getActionProcessor(), &application);
  // The static pointer refers to a local object, so it has to be cleared before the test ends.
  GActionProcessorBase::defaultProcessor = nullptr;
}

TEST_F(GEditControllerTest, ACopyHasUnitsOfItsOwnAndSharesTheHistoryAndTheUnitsStoreInOrder) {
  auto* processor = new GActionProcessor;
  edits->setActionProcessor(processor);
  // Makes the second unit active before cloning, so that the copy has to carry over a position
  // other than the first.
  ASSERT_TRUE(second->activate());
  CmRef<GEditController> copy(static_cast<GEditController*>(edits->clone()));
  ASSERT_EQ(copy->countUnits(), 2);
  EXPECT_NE(copy->getUnit(0), first);
  // The cloned units must point to the copy; if they kept the old controller, activating one would
  // change the wrong window.
  EXPECT_EQ(copy->getUnit(0)->getController(), copy.get());
  EXPECT_EQ(copy->getActiveUnit(), copy->getUnit(1));
  EXPECT_EQ(copy->getActionProcessor(), processor);
  EXPECT_EQ(first->getController(), edits);

  FAttributes attributes;
  ASSERT_TRUE(edits->storeAttributes(attributes));
  // One entry per unit, in the order of the units. Loading hands them out in the same order, so
  // entry 0 reaches unit 0.
  EXPECT_EQ(attributes.getListCount("Controller"), 2);
  ASSERT_TRUE(copy->loadAttributes(attributes));
  // The list is read from its start again.
  ASSERT_TRUE(edits->loadAttributes(attributes));
  auto* firstCopy = static_cast<RecordingUnit*>(copy->getUnit(0));
  auto* secondCopy = static_cast<RecordingUnit*>(copy->getUnit(1));
  EXPECT_EQ(firstCopy->restored, std::vector<std::string>{"first"});
  EXPECT_EQ(secondCopy->restored, std::vector<std::string>{"second"});
  // Only the controller's own load reached this unit. Loading the copy must not have added a
  // second entry.
  EXPECT_EQ(first->restored, std::vector<std::string>{"first"});
}

TEST_F(GEditControllerTest, UnitsJoinOnceAndRemovingTheActiveOneActivatesTheFirstLeft) {
  EXPECT_EQ(edits->getActiveUnit(), first);
  // A unit that is already in the list is refused, so it would not hear each message twice.
  EXPECT_FALSE(edits->addUnit(first));
  EXPECT_EQ(edits->countUnits(), 2);
  EXPECT_EQ(first->getController(), edits);
  auto* third = new RecordingUnit("third", &journal);
  ASSERT_TRUE(edits->addUnit(third));
  // A unit that joins later does not take over from the active one.
  EXPECT_EQ(edits->getActiveUnit(), first);
  EXPECT_TRUE(second->activate());
  EXPECT_TRUE(second->isActive());
  EXPECT_FALSE(first->isActive());
  journal.clear();

  CmRef<RecordingUnit> kept(second);
  // This extra reference keeps the unit alive after the controller has let go of it, so that it
  // can still be asked.
  second->addRef();
  EXPECT_TRUE(edits->removeUnit(second));
  EXPECT_FALSE(edits->removeUnit(second));
  EXPECT_EQ(second->getController(), nullptr);
  // A removed unit has no controller left to make it active.
  EXPECT_FALSE(second->activate());
  EXPECT_EQ(edits->getActiveUnit(), first);
  EXPECT_EQ(edits->countUnits(), 2);
  // The first unit is told that it is active now, while the removed one gets no notice of being
  // switched off.
  EXPECT_EQ(journal, (std::vector<std::string>{"first:on"}));

  // Removing a unit that is not active keeps the active one.
  journal.clear();
  EXPECT_TRUE(edits->removeUnit(third));
  EXPECT_EQ(edits->getActiveUnit(), first);
  EXPECT_TRUE(journal.empty());
  EXPECT_TRUE(edits->removeUnit(first));
  // With the last unit gone there is nothing to fall back to, so callers must expect null here.
  EXPECT_EQ(edits->getActiveUnit(), nullptr);
  EXPECT_EQ(edits->countUnits(), 0);
}

TEST_F(GEditControllerTest, AToolbarWithoutHeightIsThirtyHighAndASecondOneReplacesTheFirst) {
  UView base(URectCoords{0, 0, 400, 300});
  base.addSubview(new UView(URectCoords{0, 40, 400, 300}, "content"));
  // Has a width but no height, so the height comes from the default of 30 while the width of 120
  // gives way to that of the base.
  auto* flat = new UView(URectCoords{0, 0, 120, 0});
  ASSERT_TRUE(edits->setToolbar(flat, &base));
  ASSERT_EQ(base.countSubviews(), 2);
  // The toolbar goes in front of the subviews already there, although it was added after the
  // content.
  EXPECT_EQ(base.getSubviews().front(), flat);
  EXPECT_STREQ(flat->getName(), GEditController::kToolbarName);
  EXPECT_EQ(text(flat->getFrame()), "0,0,399,30");
  // Attached left and right but not at the bottom: the toolbar grows in width with the window and
  // keeps its height.
  EXPECT_EQ(flat->getAttachment(), UView::kAttachLeft | UView::kAttachRight);

  auto* tall = new UView(URectCoords{0, 0, 120, 24});
  ASSERT_TRUE(edits->setToolbar(tall, &base));
  ASSERT_EQ(base.countSubviews(), 2);
  EXPECT_EQ(base.getSubviews().front(), tall);
  // A height of its own is kept; only a toolbar without one is made 30 high.
  EXPECT_EQ(text(tall->getFrame()), "0,0,399,24");
  EXPECT_STREQ(base.getSubviews().back()->getName(), "content");
  // Null removes the toolbar.
  EXPECT_TRUE(edits->setToolbar(nullptr, &base));
  ASSERT_EQ(base.countSubviews(), 1);
  EXPECT_STREQ(base.getSubviews().front()->getName(), "content");
  // Taking a toolbar off the base leaves the test's reference in place, so both are released here.
  flat->release();
  tall->release();
}

TEST_F(GEditControllerTest, TheBuiltWindowHasTheRequestedSizeTheUnitsTitleAndItsContentBelowTheToolbar) {
  ASSERT_TRUE(edits->removeUnit(second));
  // Asks for a toolbar without height, so the content must start below the default of 30.
  first->toolbarHeight = 0;
  UWindow* window = edits->createWindow(URectCoords{50, 60, 550, 460}, 0);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(text(window->getFrame()), "50,60,550,460");
  EXPECT_STREQ(window->getName(), "first");
  EXPECT_EQ(window->getController(), edits);
  ASSERT_EQ(window->countSubviews(), 1);
  auto* base = dynamic_cast<UBaseView*>(window->getSubviews().front());
  ASSERT_NE(base, nullptr);
  EXPECT_EQ(base->getAttachment(), UView::kAttachAll);
  ASSERT_EQ(base->countSubviews(), 2);
  EXPECT_STREQ(base->getSubviews().front()->getName(), GEditController::kToolbarName);
  UView* content = base->getSubviews().back();
  // The window is 500 by 400, from 550 - 50 and 460 - 60. The content leaves out the 30 of the
  // toolbar and reaches to the lower edge.
  EXPECT_EQ(text(content->getFrame()), "0,30,500,400");
  // The content view becomes the unit's frame, which ties the unit to its place in the window.
  EXPECT_EQ(first->getFrame(), content);
  URectCoords limits;
  window->getSizeLimits(limits);
  EXPECT_EQ(limits.left, GEditController::kDefaultMinimumWidth);
  // Without a minimum from the unit, the least height is the window's height less 150, here 250.
  EXPECT_EQ(limits.top, 400 - 150);
  EXPECT_EQ(window->getStorageName(), "RecordingUnit");
  window->release();
}

TEST_F(GEditControllerTest, SizeLimitsTakeTheActiveUnitsMinimumElseThreeHundredWide) {
  const URectCoords desktop = UDesktop::getDesktopRect();
  struct Case {
    bool active;
    int32_t unitWidth;
    URectCoords frame;
    URectCoords expected;
  };
  // Without a unit's minimum the height limit is the frame's height less 150: 400 gives 250, and
  // 100 would give -50 and is held at 0. The last row uses the unit's 220 by 120 instead. The
  // zeros at right and bottom are not compared; those limits are worked out from the desktop.
  const Case cases[] = {
      {false, 0, {100, 100, 600, 500}, {300, 250, 0, 0}},
      {false, 0, {0, 0, 200, 100}, {300, 0, 0, 0}},
      {true, 0, {100, 100, 600, 500}, {300, 250, 0, 0}},
      {true, 220, {100, 100, 600, 500}, {220, 120, 0, 0}},
  };
  // Set for every row, but it counts only in the last one, since the unit reports no minimum while
  // its width is 0.
  first->minimumHeight = 120;
  for (const Case& c : cases) {
    first->minimumWidth = c.unitWidth;
    edits->setActiveUnit(c.active ? first : nullptr);
    // The rectangle goes in as the window's frame and comes back holding the limits: the least
    // width and height at left and top, the greatest at right and bottom.
    URectCoords limits = c.frame;
    ASSERT_TRUE(edits->getSizeLimits(limits));
    EXPECT_EQ(limits.left, c.expected.left);
    EXPECT_EQ(limits.top, c.expected.top);
    EXPECT_EQ(limits.right, desktop.width() * 3 / 2);
    EXPECT_EQ(limits.bottom, desktop.height() * 3 / 2);
  }
}

TEST_F(GEditControllerTest, AContextMenuGetsTheCommandsTheWindowCanDoUnlessFlagOneIsSet) {
  GCommandManager& manager = GCommandManager::instance();
  manager.registerCommand("Zone", "Split", nullptr, "Split Zone");
  manager.registerCommand("Zone", "Join", nullptr, "Join Zones");
  // Shares its name with the zone command but not its category. The units do not accept it, so it
  // must not show up in the menu.
  manager.registerCommand("File", "Split", nullptr, "Split File");
  first->acceptedCategory = "Zone";
  first->acceptedName = "Split";
  struct Case {
    uint32_t flags;
    int32_t unitAnswer;
    int32_t result;
    bool itemAdded;
  };
  // The flag only keeps the commands out; the units are still asked, and a -1 from the active unit
  // still decides the result. Without the flag the item is added whatever the unit answers.
  const Case cases[] = {
      {0, 0, 1, true},
      {GEditController::kNoMenuCommands, 0, 1, false},
      {GEditController::kNoMenuCommands, -1, -1, false},
      {0, 1, 1, true},
  };
  for (const Case& c : cases) {
    journal.clear();
    edits->setControllerFlags(c.flags);
    first->answer = c.unitAnswer;
    UContextMenu menu("Context", nullptr);
    FMessage message("ContextMenu");
    message.setObject("ContextMenu", &menu, false);
    EXPECT_EQ(edits->handleMessage(message), c.result);
    // The active unit gets the context menu message itself, after any questions about commands
    // that were journaled before it.
    EXPECT_EQ(journal.back(), "first:ContextMenu");
    EXPECT_EQ(menu.countItems(), c.itemAdded ? 1 : 0);
    if (c.itemAdded) {
      auto* items = dynamic_cast<UMenu*>(menu.getMenu());
      ASSERT_NE(items, nullptr);
      // A category with a single command gets no sub-menu; its name goes in front of the command's
      // title instead.
      EXPECT_EQ(items->getItem(0)->getTitle(), "Zone - Split Zone");
    }
  }
  // Two commands of one category make a sub-menu after a separator from the items already there.
  edits->setControllerFlags(0);
  first->answer = 0;
  // Now each unit accepts one of the two commands, so the menu has to gather what any unit can do
  // and not just what the active one can.
  second->acceptedCategory = "Zone";
  second->acceptedName = "Join";
  UContextMenu menu("Context", nullptr);
  menu.addItem("Own", 1, nullptr);
  FMessage message("ContextMenu");
  message.setObject("ContextMenu", &menu, false);
  EXPECT_EQ(edits->handleMessage(message), 1);
  auto* items = dynamic_cast<UMenu*>(menu.getMenu());
  ASSERT_NE(items, nullptr);
  // The test's own item, the separator and the sub-menu make three.
  ASSERT_EQ(items->countItems(), 3);
  EXPECT_TRUE(items->getItem(1)->isSeparator());
  UMenu* zone = items->getItem(2)->getSubMenu();
  ASSERT_NE(zone, nullptr);
  EXPECT_EQ(zone->getTitle(), "Zone");
  ASSERT_EQ(zone->countItems(), 2);
  EXPECT_EQ(zone->getItem(0)->getTitle(), "Split Zone");
  EXPECT_EQ(zone->getItem(1)->getTitle(), "Join Zones");
  // The command manager is shared by the whole process. Of "File" only the command added here is
  // removed, which leaves the rest of that category alone.
  manager.removeCategory("Zone");
  manager.removeCommand("File", "Split");
}

TEST_F(GEditControllerTest, WindowMessagesActivateCloseAndOpenThroughTheUnits) {
  // One unit that is not ready is enough to refuse the closing, even if it is not the active one.
  second->closes = false;
  FMessage close("MsgCloseRequest");
  EXPECT_EQ(edits->handleMessage(close), -1);
  second->closes = true;
  EXPECT_EQ(edits->handleMessage(close), 1);
  for (const char* id : {"MsgWindowSizeStart", "MsgWindowSizeEnd", "MsgWindowOnActivate"}) {
    FMessage message(id);
    EXPECT_EQ(edits->handleMessage(message), 1) << id;
  }
  journal.clear();
  FMessage open("Before Open");
  EXPECT_EQ(edits->handleMessage(open), 1);
  FMessage begin("Begin Manipulation");
  EXPECT_EQ(edits->handleMessage(begin), 1);
  // Both units hear these messages although they answer 0, and the controller still reports 1 for
  // them.
  EXPECT_EQ(journal, (std::vector<std::string>{"first:Before Open", "second:Before Open", "first:Begin Manipulation",
                                               "second:Begin Manipulation"}));
  // Without tools the tool commands are not done and reach the units.
  journal.clear();
  EXPECT_EQ(send("Interpret", "Tool", "Next Tool"), 0);
  EXPECT_EQ(journal.size(), 2u);
  EXPECT_EQ(send("CanInterpret", "Tool", "Popup Tools"), 1);
}

TEST_F(GEditControllerTest, ARightClickPopsUpTheToolsOnlyForAUnitWithSeveralToolsAsThePreferenceSays) {
  // No modifier is held: with the preference on a unit with two tools takes the click; else every
  // right click goes on to the units.
  struct Case {
    bool preference;
    int32_t tools;
    bool routed;
  };
  const Case cases[] = {{false, 0, true}, {false, 2, true}, {true, 1, true}, {true, 2, false}};
  for (const Case& c : cases) {
    GEditController::popupToolbox = c.preference;
    // Joins last, so the first unit stays active: the tools of a unit that is not active can take
    // the click as well.
    auto* unit = new RecordingUnit("tooled", &journal);
    for (int32_t i = 0; i < c.tools; ++i) unit->addTool(new GTool);
    ASSERT_TRUE(edits->addUnit(unit));
    journal.clear();
    FMessage click("RightMouseClick");
    // When the click goes on to the units they all answer 0, and so does the controller. When the
    // tools take it the answer is 1 and no unit hears of it.
    EXPECT_EQ(edits->handleMessage(click), c.routed ? 0 : 1) << c.preference << c.tools;
    const std::vector<std::string> asked{"first:RightMouseClick", "second:RightMouseClick", "tooled:RightMouseClick"};
    EXPECT_EQ(journal, c.routed ? asked : std::vector<std::string>{}) << c.preference << c.tools;
    // Brings the controller back to its two units, so that each row starts alike.
    ASSERT_TRUE(edits->removeUnit(unit));
  }
  // The preference is static and would otherwise stay on for later tests.
  GEditController::popupToolbox = false;
}

TEST_F(GEditControllerTest, TheWindowsSettingsGroupIsNamedByItsStateName) {
  FDefaults* defaults = edits->getDefaults();
  ASSERT_NE(defaults, nullptr);
  // The name is the class name of the active unit, as with the window's storage name, and not the
  // unit's own name "first".
  EXPECT_EQ(defaults->getName(), "RecordingUnit");
  EXPECT_EQ(FDefaultPool::instance()->getDefaults("RecordingUnit", 0, false), defaults);
  edits->setActiveUnit(nullptr);
  // Without an active unit there is no state name to look the group up by.
  EXPECT_EQ(edits->getDefaults(), nullptr);
  // The pool outlives the controller, so the group made here is taken out again.
  FDefaultPool::instance()->removeDefaults("RecordingUnit");
}

TEST_F(GEditControllerTest, SkinViewsComeFromTheFirstUnitThatMakesOneAndNoToolGroupIsMade) {
  struct Case {
    bool firstMakes;
    bool secondMakes;
    const char* element;
    const char* made;  // null: none
  };
  // The order of the units decides when both can make a view. In the last row both could make one
  // too, but the controller answers null for "toolGroup".
  const Case cases[] = {
      {false, false, "list", nullptr},
      {false, true, "list", "second:list"},
      {true, true, "list", "first:list"},
      {true, true, "toolGroup", nullptr},
  };
  for (const Case& c : cases) {
    first->makesViews = c.firstMakes;
    second->makesViews = c.secondMakes;
    UViewElement element(URectCoords{0, 0, 10, 10}, c.element);
    CmRef<UView> view(edits->createView(&element, nullptr));
    if (!c.made) {
      EXPECT_EQ(view.get(), nullptr) << c.element;
      continue;
    }
    ASSERT_NE(view.get(), nullptr) << c.made;
    EXPECT_STREQ(view->getName(), c.made);
  }
  // The window's own values come first.
  EXPECT_NE(edits->findValue("window.title"), nullptr);
  EXPECT_EQ(edits->findValue("missing"), nullptr);
}

TEST_F(GEditControllerTest, AnEditFrameActivatesItsUnitOnAPressAndOnAContextMenu) {
  // Building the frame already registers it with its unit, which in turn gives the frame its
  // controller.
  GEditFrame frame(URectCoords{0, 0, 100, 100}, second);
  EXPECT_EQ(second->getFrame(), &frame);
  EXPECT_EQ(frame.getEditController(), edits);
  frame.mouseDown(UPointCoords{10, 10});
  EXPECT_EQ(edits->getActiveUnit(), second);
  EXPECT_TRUE(first->activate());
  FMessage context("ContextMenu");
  // Activates the unit and still answers 0, so the message remains open for others to handle.
  EXPECT_EQ(frame.handleMessage(context), 0);
  EXPECT_EQ(edits->getActiveUnit(), second);
  // Shows that not every message activates the unit: after an "Idle" the first one must still be
  // active.
  FMessage other("Idle");
  EXPECT_TRUE(first->activate());
  EXPECT_EQ(frame.handleMessage(other), 0);
  EXPECT_EQ(edits->getActiveUnit(), first);
}

TEST_F(GEditControllerTest, AUnitAsksItsFocusViewFirstAndAnswersIdleAndContextMenuItself) {
  // A view with a fixed reply that journals each message it gets, so that the order of asking can
  // be seen.
  class AnsweringView : public UView {
   public:
    AnsweringView(const char* name, int32_t answer, std::vector<std::string>* journal)
        : UView(URectCoords{0, 0, 10, 10}, name), answer(answer), journal(journal) {}
    int32_t handleMessage(FMessage& message) override {
      journal->push_back(std::string(getName()) + ":" + message.getId().text());
      return answer;
    }
    int32_t answer;
    std::vector<std::string>* journal;
  };
  // Stands alone without a controller, so the answers come from the unit and its views only.
  GEditUnitController unit;
  auto* plain = new AnsweringView("plain", 0, &journal);
  auto* focusing = new AnsweringView("focusing", 0, &journal);
  // Added second but asked first: wanting the focus counts for more than the order of adding.
  focusing->setWantsFocus(true);
  ASSERT_TRUE(unit.addView(plain));
  ASSERT_TRUE(unit.addView(focusing));
  // A view that is already in the unit is refused.
  EXPECT_FALSE(unit.addView(plain));
  EXPECT_EQ(unit.getFocusView(), focusing);
  FMessage message("Ask");
  EXPECT_EQ(unit.handleMessage(message), 0);
  EXPECT_EQ(journal, (std::vector<std::string>{"focusing:Ask", "plain:Ask"}));
  focusing->answer = 2;
  plain->answer = 1;
  // The 2 from the focus view stands; the 1 of the other view does not replace it.
  EXPECT_EQ(unit.handleMessage(message), 2);
  focusing->answer = -1;
  journal.clear();
  EXPECT_EQ(unit.handleMessage(message), -1);
  // A -1 from the focus view ends the round, so the other view is not asked.
  EXPECT_EQ(journal, (std::vector<std::string>{"focusing:Ask"}));
  journal.clear();
  FMessage idle("Idle");
  FMessage context("ContextMenu");
  EXPECT_EQ(unit.handleMessage(idle), 1);
  EXPECT_EQ(unit.handleMessage(context), 0);
  EXPECT_TRUE(journal.empty());
  // A disabled view is not the focus view.
  focusing->setEnabled(false);
  EXPECT_EQ(unit.getFocusView(), nullptr);
  EXPECT_TRUE(unit.removeView(plain));
  EXPECT_FALSE(unit.removeView(plain));
  plain->release();
  focusing->release();
}

TEST(GEditControllerDirections, NavigationNamesGiveTheirKeysAndTheExtendFlag) {
  struct Case {
    const char* name;
    bool known;
    uint8_t key;
    bool extend;
  };
  // An "Add " in front keeps the key and sets the extend flag: "Left" gives 11 and "Add Left"
  // gives 11 with extend. This holds for the four arrows only, so "Add Top" is unknown. Names are
  // matched with their case, which rules out "left".
  const Case cases[] = {
      {"Left", true, 11, false},    {"Right", true, 13, false},    {"Up", true, 12, false},
      {"Down", true, 14, false},    {"Add Left", true, 11, true},  {"Add Right", true, 13, true},
      {"Add Up", true, 12, true},   {"Add Down", true, 14, true},  {"Top", true, 10, false},
      {"Bottom", true, 9, false},   {"Add Top", false, 0, false},  {"left", false, 0, false},
      {"", false, 0, false},
  };
  for (const Case& c : cases) {
    // Set anew for each row, since unknown names are expected to leave a key of 0 and no extend
    // flag.
    uint8_t key = 0;
    bool extend = false;
    EXPECT_EQ(directionOfCommand(c.name, key, extend), c.known) << c.name;
    EXPECT_EQ(key, c.key) << c.name;
    EXPECT_EQ(extend, c.extend) << c.name;
  }
  uint8_t key = 0;
  bool extend = false;
  // A null name is answered like an unknown one, so callers need not check for it.
  EXPECT_FALSE(directionOfCommand(nullptr, key, extend));
}

}  // namespace
}  // namespace edit_controller_test
}  // namespace native_window_test
