// Actions, their dispatch chain and the executors behind them.
#include "framework/app/GAction.h"

#include "framework/ui/windows/desktop/UDesktop.h"
#include "tests/framework/app/CommandTestSupport.h"

using namespace command_test;

namespace {

// A sub-action whose executor is undoable or not: an undoable one ends done.
CmRef<GAction> sub(const char* name, bool undoable, std::string* log) {
  // The caller gets a counted reference. When it passes the action to addSubAction it calls
  // detach, which hands that reference to the parent instead of releasing it.
  auto* executor = new LogExecutor(name, log);
  executor->setUndoable(undoable);
  return actionWith(executor, name);
}

// Stores the pointer and not a copy, so the wanted text must live as long as the filter. The tests
// pass string literals.
class AcceptName final : public GActionFilter {
 public:
  explicit AcceptName(const char* wanted) : wanted(wanted) {}
  bool accepts(GAction* action) override { return action->description() == wanted; }
  const char* wanted;
};

using Dispatch = Layer;

}  // namespace

TEST(Action, ExecuteDropsUndoneSubActionsAndMarksTheParentUndoRunsBackwards) {
  std::string log;
  CmRef<GAction> parent(new GAction("Edit", "Group"));
  parent->addSubAction(sub("A", true, &log).detach());
  parent->addSubAction(sub("B", false, &log).detach());
  parent->addSubAction(sub("C", true, &log).detach());
  ASSERT_TRUE(parent->execute());
  EXPECT_EQ(log, "xAxBxC");
  // All three ran, but B cannot be undone and is dropped afterwards, which leaves A and C. The
  // parent counts as done through them although it has no executor of its own.
  ASSERT_EQ(parent->countSubActions(false), 2);
  EXPECT_EQ(parent->subActions()[1]->description(), "C");
  EXPECT_TRUE(parent->isDone());
  EXPECT_FALSE(parent->executor());

  // Sub-actions backwards, then the own executor.
  std::string order;
  CmRef<GAction> withOwn = actionWith(new LogExecutor("E", &order));
  withOwn->addSubAction(sub("A", true, &order).detach());
  withOwn->addSubAction(sub("B", true, &order).detach());
  withOwn->undo();
  // Undo is the exact reverse of execution, which runs the own executor first and then the
  // sub-actions in order. Later steps may build on earlier ones, so they have to be taken back
  // first.
  EXPECT_EQ(order, "uBuAuE");
  order.clear();
  withOwn->redo();
  EXPECT_EQ(order, "xAxBxE");  // a plain executor redoes by executing again
  EXPECT_EQ(withOwn->executor()->getState(), GExecutor::kExecuted);

  CmString text;
  EXPECT_TRUE(withOwn->describe(text));
  EXPECT_STREQ(text.text(), "EAB");  // the executors describe themselves, own first
}

TEST(Action, RemovingANestedSubActionTakesItsParentOnlyWhenNoExecutorIsLeft) {
  std::string log;
  // Without an executor the middle action has nothing left once the leaf is gone, so it is removed
  // as well and the root ends with 0 sub-actions. With one it still has work to do and stays,
  // giving 1.
  for (bool parentHasExecutor : {false, true}) {
    CmRef<GAction> root(new GAction("Edit", "Root"));
    CmRef<GAction> middle = parentHasExecutor ? actionWith(new LogExecutor("M", &log)) : CmRef<GAction>(new GAction("Edit", "M"));
    CmRef<GAction> leaf = sub("leaf", true, &log);
    // The plain pointer is kept because detach empties the counted reference on the next line.
    GAction* target = leaf.get();
    middle->addSubAction(leaf.detach());
    root->addSubAction(middle.detach());
    EXPECT_TRUE(root->removeSubAction(target));
    EXPECT_EQ(root->countSubActions(false), parentHasExecutor ? 1 : 0) << parentHasExecutor;
    EXPECT_FALSE(root->removeSubAction(target));
  }
  AcceptName any("Root");
  CmRef<GAction> lonely(new GAction("Edit", "Root"));
  lonely->setDescription("Root");
  EXPECT_EQ(lonely->findSubAction(any), nullptr);  // the action itself is never a match
}

TEST(Action, ArgumentsCopiesAndTheirKinds) {
  CmRef<GAction> action(new GAction("File", "Save"));
  CmRef<CmString> held(new CmString("held"));
  action->setIntArgument("n", 7);
  action->setFloatArgument("f", 0.5);
  action->setStringArgument("s", "text");
  // The last argument false stores the object without taking a reference, so the owner must keep
  // it alive for as long as the argument is in use.
  EXPECT_TRUE(action->setObjectArgument("o", held.get(), false));
  int marker = 0;
  action->setPointerArgument("p", &marker);
  EXPECT_EQ(action->getInt64Argument("n"), 7);
  EXPECT_EQ(action->getFloatArgument("f"), 0.5);
  EXPECT_STREQ(action->getStringArgument("s"), "text");
  EXPECT_EQ(action->getObjectArgument("o"), held.get());
  EXPECT_EQ(action->getPointerArgument("p"), &marker);
  EXPECT_EQ(held->getRefCount(), 1);  // stored without a reference
  // A missing argument reads as 0 or null, so these getters cannot tell it from a stored zero.
  EXPECT_EQ(action->getInt64Argument("missing"), 0);
  EXPECT_EQ(action->getObjectArgument("missing"), nullptr);
  action->setDescription("Save it");
  action->setDone(true);
  // The copy takes over category, description and arguments but not the done flag: it describes
  // the same command, and that command has not yet run for the copy.
  CmRef<GAction> copy(action->copy());
  EXPECT_EQ(copy->category(), "File");
  EXPECT_EQ(copy->description(), "Save it");
  EXPECT_EQ(copy->getInt64Argument("n"), 7);
  EXPECT_FALSE(copy->isDone());
  EXPECT_TRUE(action->removeArgument("n"));
  EXPECT_FALSE(action->removeArgument("n"));
  EXPECT_EQ(copy->getInt64Argument("n"), 7);  // the copy's table is its own
}

TEST_F(Dispatch, ChainOrderModalAloneRefusalStopsAndSuspendedMessengerSendsNothing) {
  UDesktop* desktop = controller->getDesktop();
  ASSERT_NE(desktop, nullptr);
  Recorder first("Edit", 0), second("Edit", 1);
  // The manager is shared by the whole process and the handlers live on the stack, so each one
  // must be removed again before the test ends.
  GCommandManager& manager = GCommandManager::instance();
  manager.addCommandHandler(&first);
  manager.addCommandHandler(&second);
  manager.addCommandHandler(&first);  // listed once
  CmRef<GAction> action(new GAction("Edit", "Cut"));
  EXPECT_EQ(action->perform(), 1);
  EXPECT_EQ(first.log, (std::vector<std::string>{"Interpret Edit/Cut"}));
  EXPECT_EQ(second.log.size(), 1u);

  // -1 to "CanInterpret" decides: later handlers are not asked.
  first.canAnswer = -1;
  EXPECT_FALSE(action->canPerform());
  // The count is still 1 from the perform above, so the second handler did not receive the
  // question. With an answer of 0 from the first the question would go on.
  EXPECT_EQ(second.log.size(), 1u);
  first.canAnswer = 0;
  EXPECT_TRUE(action->canPerform());

  // A modal dialog gets the message alone, even when it answers 0.
  UWindow modal;
  desktop->getModalPlane()->addSubview(&modal);
  // Taken anew here because the successful question above may also have been logged.
  const size_t before = second.log.size();
  EXPECT_EQ(action->perform(), 0);
  EXPECT_EQ(second.log.size(), before);
  // The window lives on the stack and has to leave the modal plane before it is destroyed. While
  // it is there it would also keep messages from the handlers.
  desktop->getModalPlane()->removeSubview(&modal);

  // Returns the previous setting, which is needed to restore it below.
  const bool old = messenger.setDeliverySuspended(true);
  // -1 stands for a message that was not sent, which differs from the 0 of a handler that did
  // nothing.
  EXPECT_EQ(action->perform(), -1);
  EXPECT_EQ(second.log.size(), before);
  EXPECT_TRUE(messenger.setDeliverySuspended(old));  // the flag is left as it was
  manager.removeCommandHandler(&first);
  manager.removeCommandHandler(&second);
}

TEST_F(Dispatch, EditorMessagesGoToTheFirstHandlerThatWantsThem) {
  class Editor final : public Recorder {
   public:
    using Recorder::Recorder;
    int32_t handleMessage(FMessage& message) override {
      // Answers the question without logging it, so the log holds just the messages that were
      // really delivered.
      if (message.isMessage("EditorCanInterpret")) return wants;
      return Recorder::handleMessage(message);
    }
    int32_t wants = 0;
  };
  Editor refusing("Edit"), wanting("Edit");
  wanting.wants = 1;
  GCommandManager& manager = GCommandManager::instance();
  manager.addCommandHandler(&refusing);
  manager.addCommandHandler(&wanting);
  CmRef<GAction> action(new GAction("Edit", "Paste"));
  FMessage message("Interpret");
  message.setObject("Action", action.get(), false);
  EXPECT_TRUE(manager.dispatchEditorMessage(nullptr, message));
  // The refusing editor was added first and is asked first. Its answer 0 passes the message on to
  // the next handler, and it never sees the message itself.
  EXPECT_TRUE(refusing.log.empty());
  EXPECT_EQ(wanting.log.size(), 1u);
  // Without an "Action" object there is nothing to interpret, so the dispatch returns false even
  // though a willing editor is listed.
  FMessage empty("Interpret");
  EXPECT_FALSE(manager.dispatchEditorMessage(nullptr, empty));
  manager.removeCommandHandler(&refusing);
  manager.removeCommandHandler(&wanting);
}

TEST(Executor, MacroRollsBackBeforeAFailingStepAndKeepsOnlyUndoableOnes) {
  // In the first case A runs, B fails, A is undone and C never starts, and no executor is kept.
  // The failed step itself is not undone. In the second case all three run, then B is dropped
  // because it cannot be undone, leaving two.
  struct Case {
    const char* name;
    bool secondFails;
    bool secondUndoable;
    const char* log;
    int32_t kept;
    bool undoable;
    bool failed;
  } cases[] = {
      {"second of three fails", true, true, "xAxBuA", 0, false, true},
      {"one not undoable", false, false, "xAxBxC", 2, true, false},
  };
  for (const Case& c : cases) {
    std::string log;
    CmRef<GMacroExecutor> macro(new GMacroExecutor);
    auto* a = new LogExecutor("A", &log);
    auto* b = new LogExecutor("B", &log);
    b->failing = c.secondFails;
    b->setUndoable(c.secondUndoable);
    macro->addExecutor(a);
    macro->addExecutor(b);
    macro->addExecutor(new LogExecutor("C", &log));
    CmRef<GAction> action(new GAction("Edit", "Command"));
    macro->addRef();
    macro->attach(action.get(), "macro");
    macro->release();
    action->execute();
    EXPECT_EQ(log, c.log) << c.name;
    EXPECT_EQ(macro->countExecutors(), c.kept) << c.name;
    EXPECT_EQ(macro->isUndoable(), c.undoable) << c.name;
    EXPECT_EQ(macro->isFailed(), c.failed) << c.name;
    // The action is marked done just when the macro can still be undone, so a rolled-back macro
    // does not look like a completed one.
    EXPECT_EQ(action->isDone(), c.undoable) << c.name;
  }
}

TEST(Executor, DescriptionsStopAfterTenAndMergesNeedTheExactClass) {
  std::string log;
  // Twelve and ten executors give the same text, because the dots follow as soon as ten
  // descriptions are in. Three stay below that and are listed without dots.
  for (int32_t count : {12, 10, 3}) {
    GMacroExecutor macro;
    for (int32_t i = 0; i < count; ++i) macro.addExecutor(new LogExecutor(std::to_string(i), &log));
    CmStr text;
    ASSERT_TRUE(macro.getDescription(text));
    const std::string expected = count == 3 ? "0, 1, 2" : "0, 1, 2, 3, 4, 5, 6, 7, 8, 9...";
    EXPECT_EQ(std::string(text.text()), expected) << count;
  }

  // The classes must be equal, and a subclass on either side prevents the merge. An executor can
  // therefore rely on the other one having exactly its own fields.
  struct Case {
    const char* name;
    bool laterIsSubclass;
    bool earlierIsSubclass;
    int64_t answer;
  } cases[] = {{"same class", false, false, 1}, {"later a subclass", true, false, 0}, {"earlier a subclass", false, true, 0}};
  for (const Case& c : cases) {
    GExecutor* earlier = c.earlierIsSubclass ? new OtherExecutor("a", &log) : new LogExecutor("a", &log);
    GExecutor* later = c.laterIsSubclass ? new OtherExecutor("b", &log) : new LogExecutor("b", &log);
    CmRef<GAction> previous = actionWith(earlier);
    CmRef<GAction> next = actionWith(later);
    FMessage unite("UniteActions");
    unite.setObject("Action", next.get(), false);
    unite.setObject("PrevAction", previous.get(), false);
    // The later executor receives the message and decides. An answer of 1 means the two were
    // merged and 0 leaves them separate.
    EXPECT_EQ(later->handleMessage(unite), c.answer) << c.name;
  }
  // Without the previous action's executor, or a text to describe into, nothing happens.
  CmRef<GAction> bare(new GAction("Edit", "Command"));
  auto* alone = new LogExecutor("z", &log);
  CmRef<GAction> own = actionWith(alone);
  FMessage unite("UniteActions");
  unite.setObject("PrevAction", bare.get(), false);
  // The previous action has no executor to merge with, so the answer is 0, the same as for a
  // foreign class.
  EXPECT_EQ(alone->handleMessage(unite), 0);
  FMessage describe("Get Action Description");
  // Without a text object to write into the answer is -1.
  EXPECT_EQ(alone->handleMessage(describe), -1);
}

TEST(Executor, MacroFromAnActionTakesItsExecutedExecutor) {
  std::string log;
  auto* first = new LogExecutor("A", &log);
  CmRef<GAction> action = actionWith(first);
  action->execute();
  // The constructor puts the macro in the place of the action's executor and takes the old one in
  // as its first step. No reference is left to the caller, so the pointer is good only while the
  // action holds it.
  auto* macro = new GMacroExecutor(action.get());
  EXPECT_EQ(action->getObjectArgument("Executor"), macro);
  EXPECT_EQ(macro->getRefCount(), 1);  // the argument holds the only reference
  // The macro starts as executed because its first step has already run. Otherwise the action
  // would look as if it still had to be performed.
  EXPECT_EQ(macro->getState(), GExecutor::kExecuted);
  EXPECT_TRUE(macro->containsExecutor(first));
  macro->addAndExecute(new LogExecutor("B", &log));
  // Only B runs now. A is not executed a second time, although it belongs to the same macro.
  EXPECT_EQ(log, "xAxB");
  EXPECT_EQ(macro->countExecutors(), 2);
  EXPECT_TRUE(macro->removeExecutor(first));
  EXPECT_FALSE(macro->containsExecutor(first));
}
