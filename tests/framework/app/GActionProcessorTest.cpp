// The undo histories on the headless layer's fake clock: merging, the depth limit, locks,
// menu updates, the filtered and the combined views.
#include "framework/app/GActionProcessor.h"

#include "framework/app/UApplication.h"
#include "tests/framework/app/CommandTestSupport.h"

using namespace command_test;

namespace {

class History : public Layer {
 protected:
  void SetUp() override {
    Layer::SetUp();
    // The clock moves only when a test sleeps or sets it, so the gaps between two edits are exact
    // and not subject to the machine's speed.
    plat::ui::headless::setTickCount(10000);
  }
  // Executes and records a new action with a new executor of the given class.
  template <class Executor = LogExecutor>
  Executor* record(GActionProcessorBase& processor, const char* name) {
    // The local reference to the action ends with this method. The returned executor is therefore
    // usable only as long as something else, normally the history, keeps the action.
    auto* executor = new Executor(name, &log);
    CmRef<GAction> action = actionWith(executor, name);
    processor.perform(action.get());
    return executor;
  }
  static std::vector<std::string> names(const std::vector<GAction*>& stack) {
    std::vector<std::string> out;
    // The cast is unchecked, so these tests may record only actions whose executor is a
    // LogExecutor or derived from it.
    for (GAction* action : stack) out.emplace_back(static_cast<LogExecutor*>(action->executor())->name);
    return out;
  }

  std::string log;
};

// Keeps the change codes in the order they arrive. The tests create it on the stack, so they
// remove it from the processor before it goes out of scope.
class Codes : public CmObject {
 public:
  CM_DECLARE_CLASS_NAME(Codes, CmObject)
  void update(CmObject*, int32_t code) override { seen.push_back(code); }
  std::vector<int32_t> seen;
};

using Strings = std::vector<std::string>;

}  // namespace

TEST_F(History, QuickEditsOfOneClassMergeBelowTheWindowAndNotFromIt) {
  // The window is 800 ticks and its end is excluded: a gap of 799 still gives the single entry
  // "a+b", a gap of 800 gives two.
  struct Case {
    uint32_t gap;
    Strings stack;
  } cases[] = {{0, {"a+b"}}, {799, {"a+b"}}, {800, {"a", "b"}}, {5000, {"a", "b"}}};
  for (const Case& c : cases) {
    GActionProcessor processor;
    record(processor, "a");
    plat::ui::sleep(c.gap);
    record(processor, "b");
    EXPECT_EQ(names(processor.getUndoStack()), c.stack) << c.gap;
  }
  // The 32-bit tick count may wrap inside the window.
  plat::ui::headless::setTickCount(0xFFFFFF00u);
  GActionProcessor wrapping;
  record(wrapping, "a");
  // The clock goes from 0xFFFFFF00 past zero to 0x100. Unsigned subtraction still yields 0x200, or
  // 512, which is below 800, so the edits merge. Comparing the two times directly would fail here.
  plat::ui::sleep(0x200);
  record(wrapping, "b");
  EXPECT_EQ(names(wrapping.getUndoStack()), (Strings{"a+b"}));
}

TEST_F(History, NeverMergedOtherClassOrSubActionsOrAfterAnUndo) {
  GActionProcessor processor;
  record(processor, "a");
  record<OtherExecutor>(processor, "b");
  EXPECT_EQ(names(processor.getUndoStack()), (Strings{"a", "b"}));

  GActionProcessor grouped;
  record(grouped, "a");
  auto* executor = new LogExecutor("c", &log);
  CmRef<GAction> withSub = actionWith(executor, "c");
  withSub->addSubAction(actionWith(new LogExecutor("s", &log)).detach());
  grouped.perform(withSub.get());
  // No time has passed and both executors have the same class, so it is the sub-action alone that
  // prevents the merge.
  EXPECT_EQ(grouped.getUndoStack().size(), 2u);

  // After an undo a mergeable edit is recorded fresh and the redo entry goes.
  GActionProcessor undone;
  record(undone, "a");
  // Waits longer than the window so that "b" becomes an entry of its own and can be undone without
  // "a".
  plat::ui::sleep(900);
  record(undone, "b");
  undone.undo();
  ASSERT_EQ(undone.getRedoStack().size(), 1u);
  record(undone, "c");
  EXPECT_EQ(names(undone.getUndoStack()), (Strings{"a", "c"}));
  EXPECT_TRUE(undone.getRedoStack().empty());
}

TEST_F(History, DepthLimitAndChangeCodes) {
  // A limit of 3 drops the oldest of four entries, 0 keeps none and -1 sets no limit.
  struct Case {
    int32_t limit;
    Strings stack;
  } cases[] = {{3, {"b", "c", "d"}}, {0, {}}, {-1, {"a", "b", "c", "d"}}};
  for (const Case& c : cases) {
    // The limit is static and applies to all processors. It is set back to -1 after the loop so
    // that later tests start without a limit.
    GActionProcessorBase::depthLimit = c.limit;
    GActionProcessor processor;
    Codes codes;
    processor.addDependent(&codes);
    for (const char* name : {"a", "b", "c", "d"}) {
      record(processor, name);
      plat::ui::sleep(1000);
    }
    EXPECT_EQ(names(processor.getUndoStack()), c.stack) << c.limit;
    // Four notices arrive at every limit, even at 0 where nothing stays on the stack. The code
    // means that an action was performed, not that it can be undone.
    EXPECT_EQ(codes.seen, (std::vector<int32_t>(4, GActionProcessorBase::kRecorded))) << c.limit;
    processor.removeDependent(&codes);
  }
  GActionProcessorBase::depthLimit = -1;
  GActionProcessor processor;
  Codes codes;
  processor.addDependent(&codes);
  log.clear();
  record(processor, "a");
  processor.undo();
  processor.redo();
  processor.clear();
  EXPECT_EQ(codes.seen, (std::vector<int32_t>{1000, 1001, 1002, 1003}));
  // Read in pairs: "xa" is the first execution, "ua" the undo and "xa" the redo, which executes
  // again. Clearing runs no executor.
  EXPECT_EQ(log, "xauaxa");
  processor.removeDependent(&codes);
}

TEST_F(History, LocksAndEnablingDriveTheEditMenuUpdate) {
  UApplication* application = new UApplication(UController::kApplicationMode, "Tester");
  GActionProcessor processor;
  messenger.dispatchPending();
  // Locks are counted. Two locks and one unlock leave the history locked, and only the first lock
  // and the last unlock post a menu update.
  processor.lock(true);
  EXPECT_TRUE(messenger.hasPending(application));
  messenger.dispatchPending();
  processor.lock(true);
  processor.lock(false);
  EXPECT_FALSE(messenger.hasPending(application));
  record(processor, "a");
  messenger.dispatchPending();
  processor.undo();  // locked: nothing
  EXPECT_EQ(processor.getUndoStack().size(), 1u);
  processor.lock(false);
  EXPECT_TRUE(messenger.hasPending(application));
  messenger.dispatchPending();

  Codes codes;
  processor.addDependent(&codes);
  processor.setEnabled(false, true);
  // Passes the merge window, so "b" is recorded as a new entry.
  plat::ui::sleep(1000);
  record(processor, "b");
  EXPECT_FALSE(messenger.hasPending(application));  // disabled: recorded, not posted
  EXPECT_EQ(codes.seen, (std::vector<int32_t>{GActionProcessorBase::kRecorded}));
  processor.setEnabled(true, true);
  EXPECT_TRUE(messenger.hasPending(application));
  // Enabling again tells the dependents with code 1, while disabling sent them nothing: the
  // record's code was the only one seen before.
  EXPECT_EQ(codes.seen.back(), 1);
  processor.removeDependent(&codes);
  // Delivers the posted update while the application it is addressed to still exists.
  messenger.dispatchPending();
  delete application;
}

TEST_F(History, FilteredUndoTakesFromBelowTheTopCombinedFollowsRecordingOrder) {
  class SecondOnly final : public GActionFilter {
   public:
    bool accepts(GAction* action) override { return action->description() == "b"; }
  };
  CmRef<GActionProcessor> target(new GActionProcessor);
  record(*target, "b");
  plat::ui::sleep(1000);
  record(*target, "c");
  GFilteredActionProcessor filtered(target.get(), new SecondOnly);
  Codes codes;
  filtered.addDependent(&codes);
  filtered.undo();
  // "c" was recorded last but does not pass the filter, so the undo reaches past it and moves "b"
  // to the redo stack. The order of the remaining entries is unchanged.
  EXPECT_EQ(names(target->getUndoStack()), (Strings{"c"}));
  EXPECT_EQ(names(target->getRedoStack()), (Strings{"b"}));
  EXPECT_EQ(codes.seen, (std::vector<int32_t>{GActionProcessorBase::kUndone}));  // its own change only once
  filtered.removeDependent(&codes);

  CmRef<GActionProcessor> a(new GActionProcessor), b(new GActionProcessor);
  GCombinedActionProcessor combined;
  combined.addProcessor(a.get());
  combined.addProcessor(b.get());
  record(*a, "a1");
  plat::ui::sleep(1000);
  record(*b, "b1");
  log.clear();
  combined.undo();
  // "b1" is the newer of the two, so it is undone first although its processor was added second.
  // The redo then goes the other way and starts with "a1", which leaves "b1" as the next one.
  EXPECT_EQ(log, "ub1");
  combined.undo();
  EXPECT_EQ(log, "ub1ua1");
  combined.redo();
  EXPECT_EQ(log, "ub1ua1xa1");
  EXPECT_EQ(combined.lastRedoAction(), b->lastRedoAction());
}

TEST_F(History, RemovingActionsOfAnExecutorAndFinding) {
  GActionProcessor processor;
  LogExecutor* first = record(processor, "a");
  plat::ui::sleep(1000);
  record(processor, "b");
  class ByName final : public GActionFilter {
   public:
    bool accepts(GAction* action) override { return action->description() == "a"; }
  } byName;
  EXPECT_EQ(processor.findAction(byName), processor.getUndoStack().front());
  // Removal goes by the identity of the executor. The result tells whether an entry was removed,
  // so the same call returns false the second time.
  EXPECT_TRUE(processor.removeActionsOf(first));
  EXPECT_EQ(names(processor.getUndoStack()), (Strings{"b"}));
  EXPECT_EQ(processor.findAction(byName), nullptr);
  EXPECT_FALSE(processor.removeActionsOf(first));
}
