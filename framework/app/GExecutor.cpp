// Executors and the macro executor.
#include "framework/app/GExecutor.h"

#include <new>

#include "framework/app/GAction.h"
#include "framework/app/GActionProcessor.h"
#include "framework/core/CmString.h"
#include "framework/core/FMessage.h"

// Carries out, undoes and redoes the change behind an action, driven by the messages the action
// receives. The base class attaches an executor to an action, hands the action to a processor, and
// records the new state after each step. The macro executor does the same for an ordered list,
// holding one reference to each entry: it executes and redoes forwards, undoes backwards, and
// passes its state down. If an entry fails, the ones before it are undone and the list is emptied.
CM_DEFINE_ABSTRACT_CLASS(GExecutor, CmObject)
CM_DEFINE_CLASS(GMacroExecutor, GExecutor)

namespace {
GAction* actionOf(FMessage& message) { return dynamic_cast<GAction*>(message.getObject("Action")); }
}  // namespace

bool GExecutor::getDescription(CmStr& text) {
  (void)text;
  return false;
}

// By default nothing is absorbed, so each change remains its own undo step.
bool GExecutor::unite(GExecutor* later) {
  (void)later;
  return false;
}

// Returns 1 when a message was carried out and 0 when it is unknown or uniting was refused. A
// description that cannot be given is answered with -1.
int32_t GExecutor::handleMessage(FMessage& message) {
  if (message.isMessage("Execute")) {
    execute();
    // Asked only after execute, which may clear the flag: a macro that failed or kept no undoable
    // entry is not marked as done.
    if (isUndoable())
      if (GAction* action = actionOf(message)) action->setDone(true);
    setState(kExecuted);
    return 1;
  }
  if (message.isMessage("Undo")) {
    undo();
    setState(kUndone);
    return 1;
  }
  if (message.isMessage("Redo")) {
    redo();
    setState(kExecuted);
    return 1;
  }
  if (message.isMessage("UniteActions")) {
    auto* previous = dynamic_cast<GAction*>(message.getObject("PrevAction"));
    auto* earlier = previous ? dynamic_cast<GExecutor*>(previous->getObjectArgument("Executor")) : nullptr;
    // This executor is the later one and the message brings the earlier action. The earlier
    // executor absorbs this one, and only if both are of exactly the same class.
    return earlier && earlier->isClass(getClassName()) && earlier->unite(this) ? 1 : 0;
  }
  if (message.isMessage("Get Action Description")) {
    auto* text = dynamic_cast<CmString*>(message.getObject("String"));
    return text && getDescription(text->fText) ? 1 : -1;
  }
  return 0;
}

void GExecutor::attach(GAction* action, const char* description) {
  if (!action) return;
  // The added reference is meant for the argument. If the action does not accept it, it is
  // released again, so the caller's own reference is unaffected either way.
  addRef();
  if (!action->setObjectArgument("Executor", this, true)) release();
  action->setDescription(description);
  action->setExecutor(this);
}

int32_t GExecutor::perform(GAction* action, const char* description, GActionProcessorBase* processor) {
  attach(action, description);
  // Without a processor the executor is attached but not run, and the result is 0.
  return processor ? processor->perform(action) : 0;
}

int32_t GExecutor::run(const char* description, GActionProcessorBase* processor) {
  CmRef<GAction> action(new (std::nothrow) GAction("Edit", "Command"));
  return action ? perform(action.get(), description, processor) : 0;
}

int32_t GExecutor::attachDone(GAction* action, const char* description, GActionProcessorBase* processor) {
  attach(action, description);
  // The change has already happened, so action and executor are marked first and the action is
  // then added, not performed, which would apply the change twice.
  if (action) action->setDone(true);
  setState(kExecuted);
  return processor && action ? processor->addAction(action) : 0;
}

int32_t GExecutor::runDone(const char* description, GActionProcessorBase* processor) {
  CmRef<GAction> action(new (std::nothrow) GAction("Edit", "Command"));
  return action ? attachDone(action.get(), description, processor) : 0;
}

void GExecutor::reexecute() {
  // The state is reset first, so execute sees the same state as on a first run.
  setState(kNotExecuted);
  execute();
  setState(kExecuted);
}

bool GExecutor::undoIfDone() {
  // Undoing moves the state on to kUndone, so a second call does nothing and returns false.
  if (getState() != kExecuted) return false;
  undo();
  setState(kUndone);
  return true;
}

GMacroExecutor::GMacroExecutor(GAction* action) {
  auto* first = action ? dynamic_cast<GExecutor*>(action->getObjectArgument("Executor")) : nullptr;
  if (!first || first->getState() != kExecuted) return;
  GExecutor::setState(kExecuted);
  setUndoable(first->isUndoable());
  // The list needs its own reference before the argument is replaced below, as the argument may
  // hold the last one.
  first->addRef();
  executors.push_back(first);
  // The argument takes the construction's reference: the action owns the macro from now on.
  action->setObjectArgument("Executor", this, true);
}

// Sub-executors are cloned, not shared, so each macro releases only its own. One that cannot be
// cloned is left out.
GMacroExecutor::GMacroExecutor(const GMacroExecutor& other) : GExecutor(other) {
  for (GExecutor* executor : other.executors)
    if (auto* copy = static_cast<GExecutor*>(executor->clone())) executors.push_back(copy);
}

GMacroExecutor::~GMacroExecutor() { releaseAll(); }

void GMacroExecutor::releaseAll() {
  for (GExecutor* executor : executors) executor->release();
  executors.clear();
}

void GMacroExecutor::addExecutor(GExecutor* executor) {
  if (executor) executors.push_back(executor);
}

void GMacroExecutor::addAndExecute(GExecutor* executor) {
  // On this early return the reference stays with the caller; past it, the macro keeps or releases
  // it.
  if (!executor || getState() != kExecuted) return;
  executor->execute();
  executor->setState(kExecuted);
  if (executor->isUndoable())
    executors.push_back(executor);
  else
    executor->release();
}

bool GMacroExecutor::removeExecutor(GExecutor* executor) {
  for (size_t i = 0; i < executors.size(); ++i) {
    if (executors[i] != executor) continue;
    executors.erase(executors.begin() + static_cast<std::ptrdiff_t>(i));
    executor->release();
    return true;
  }
  // Nested macros are searched only after the direct list, and the search stops at the first
  // match, so one reference is released at most.
  for (GExecutor* sub : executors)
    if (auto* macro = dynamic_cast<GMacroExecutor*>(sub))
      if (macro->removeExecutor(executor)) return true;
  return false;
}

bool GMacroExecutor::containsExecutor(const GExecutor* executor) const {
  for (GExecutor* sub : executors) {
    if (sub == executor) return true;
    if (auto* macro = dynamic_cast<GMacroExecutor*>(sub))
      if (macro->containsExecutor(executor)) return true;
  }
  return false;
}

bool GMacroExecutor::getDescription(CmStr& text) {
  bool any = false;
  int32_t appended = 0;
  for (GExecutor* executor : executors) {
    CmStr one;
    if (!executor->getDescription(one)) continue;
    if (any) text.append(", ");
    text.append(one.text());
    any = true;
    // Only executors that give a description count. The tenth is followed by "..." and ends the
    // text.
    if (++appended == kMaxDescriptions) {
      text.append("...");
      break;
    }
  }
  return any;
}

bool GMacroExecutor::hasExecutorOfKind(const char* className) const {
  if (isKindOf(className)) return true;
  for (GExecutor* executor : executors)
    if (executor->hasExecutorOfKind(className)) return true;
  return false;
}

void GMacroExecutor::execute() {
  for (size_t i = 0; i < executors.size();) {
    GExecutor* executor = executors[i];
    executor->execute();
    executor->setState(kExecuted);
    if (executor->isFailed()) {
      // Counts down from the entry before the failed one: a failure at index 2 undoes 1, then 0.
      // The failed entry is not undone, and later ones never ran.
      for (size_t back = i; back-- > 0;) {
        executors[back]->undo();
        executors[back]->setState(kUndone);
      }
      setUndoable(false);
      setFailed(true);
      releaseAll();
      return;
    }
    if (!executor->isUndoable()) {
      // The next entry moves into this position, so the index is not advanced.
      executors.erase(executors.begin() + static_cast<std::ptrdiff_t>(i));
      executor->release();
      continue;
    }
    ++i;
  }
  if (executors.empty()) setUndoable(false);
}

void GMacroExecutor::undo() {
  // Later changes may build on earlier ones, so they are taken back in reverse order.
  for (auto it = executors.rbegin(); it != executors.rend(); ++it) {
    (*it)->undo();
    (*it)->setState(kUndone);
  }
}

void GMacroExecutor::redo() {
  for (GExecutor* executor : executors) {
    executor->redo();
    executor->setState(kExecuted);
  }
}

bool GMacroExecutor::unite(GExecutor* later) {
  auto* other = dynamic_cast<GMacroExecutor*>(later);
  if (!other || other->executors.size() != executors.size()) return false;
  // Entries are paired by position, which is why both lists must be equally long.
  for (size_t i = 0; i < executors.size(); ++i) {
    GExecutor* mine = executors[i];
    GExecutor* theirs = other->executors[i];
    if (!theirs->isClass(mine->getClassName()) || !mine->unite(theirs)) return false;
  }
  return true;
}

void GMacroExecutor::setState(int16_t value) {
  GExecutor::setState(value);
  // Keeps the entries, nested macros included, in the same state as the macro.
  for (GExecutor* executor : executors) executor->setState(value);
}
