// The undo and redo histories.
#include "framework/app/GActionProcessor.h"

#include <algorithm>
#include <new>

#include "framework/app/GAction.h"
#include "framework/app/GExecutor.h"
#include "framework/core/FMessage.h"
#include "framework/core/FMessenger.h"
#include "framework/ui/windows/controller/IApplicationHooks.h"
#include "platform/ui/Window.h"

// Records finished actions on an undo stack and moves them to a redo stack and back as they are
// undone and redone. A filtered processor has no stacks of its own: it takes matching entries out
// of a target's stacks, while a combined one remembers in which order its members changed and
// passes undo and redo to the right member. They stay in step through changed(), whose codes reach
// dependents in update(). The open group, the processor noted for it and the depth limit are
// static, so all processors share them.
CM_DEFINE_CLASS(GActionProcessorBase, CmObject)
CM_DEFINE_CLASS(GActionProcessor, GActionProcessorBase)
CM_DEFINE_CLASS(GFilteredActionProcessor, GActionProcessorBase)
CM_DEFINE_CLASS(GCombinedActionProcessor, GActionProcessorBase)

GActionProcessorBase* GActionProcessorBase::defaultProcessor = nullptr;
// While this is set, GActionProcessor::addAction puts actions into the group instead of on the
// undo stack.
GAction* GActionProcessorBase::currentGroup = nullptr;
// Not counted. The first processor to receive an action fills it, and the destructor of
// GActionProcessor clears it so that it cannot dangle.
GActionProcessorBase* GActionProcessorBase::groupProcessor = nullptr;
// -1 keeps any number of entries, 0 keeps none, and a positive number is the most the undo stack
// may hold.
int32_t GActionProcessorBase::depthLimit = -1;

namespace {
GActionProcessor::HistoryHook historyHook = nullptr;

// Searches one entry and then its descendants.
GAction* findIn(GAction* entry, GActionFilter& filter) {
  if (filter.accepts(entry)) return entry;
  return entry->findSubAction(filter);
}
}  // namespace

void GActionProcessorBase::postUpdateEditMenus() {
  FMessenger* messenger = FMessenger::instance;
  IApplicationHooks* hooks = currentApplicationHooks();
  CmObject* application = hooks ? hooks->getMessageReceiver() : nullptr;
  if (!messenger || !application) return;
  // Posted rather than sent, so the menus update after the current change has finished; the
  // message therefore has to live on the heap.
  if (auto* message = new (std::nothrow) FMessage("UpdateEditMenus")) messenger->post(application, message, true);
}

int32_t GActionProcessorBase::perform(GAction* action) {
  if (!action) return 0;
  // Execution comes first because addAction accepts only an action already marked done. One that
  // achieved nothing yields 0 and leaves no history entry. The caller keeps its own reference.
  action->execute();
  return addAction(action);
}

// The base keeps no history, so this and the following defaults report that nothing was recorded,
// removed or found.
int32_t GActionProcessorBase::addAction(GAction* action) {
  (void)action;
  return 0;
}

bool GActionProcessorBase::removeActionsOf(GExecutor* executor) {
  (void)executor;
  return false;
}

bool GActionProcessorBase::removeAction(GAction* action) {
  (void)action;
  return false;
}

GAction* GActionProcessorBase::findAction(GActionFilter& filter) {
  (void)filter;
  return nullptr;
}

GAction* GActionProcessorBase::findTopAction(GActionFilter& filter) {
  (void)filter;
  return nullptr;
}

void GActionProcessorBase::lock(bool on) {
  if (on) {
    // Locks nest, and the menus are told only when the state really flips: for lock, lock, unlock,
    // unlock that is at the first and the last call. A surplus unlock is ignored, so the count
    // never drops below 0.
    if (lockCount++ == 0) postUpdateEditMenus();
    return;
  }
  if (lockCount <= 0) return;
  if (lockCount-- == 1) postUpdateEditMenus();
}

void GActionProcessorBase::setEnabled(bool enable, bool notify) {
  if (isEnabled() == enable) return;
  setEnabledFlag(enable);
  // Disabling is silent. Enabling signals dependents even when notify is false, as that flag
  // governs only the menu message.
  if (!enable) return;
  if (notify) postUpdateEditMenus();
  changed(1);
}

// --- GActionProcessor --------------------------------------------------------------------------

GActionProcessor::GActionProcessor(const GActionProcessor& other)
    : GActionProcessorBase(other), lastRecording(other.lastRecording) {
  // Entries are cloned, so undoing in the copy does not move or release entries of the source.
  // Their executors remain shared.
  for (GAction* action : other.undoStack)
    if (auto* copy = static_cast<GAction*>(action->clone())) undoStack.push_back(copy);
  for (GAction* action : other.redoStack)
    if (auto* copy = static_cast<GAction*>(action->clone())) redoStack.push_back(copy);
}

GActionProcessor::~GActionProcessor() {
  // The static pointers hold no reference, so they are cleared before the object goes.
  if (groupProcessor == this) groupProcessor = nullptr;
  if (defaultProcessor == this) defaultProcessor = nullptr;
  if (FMessenger* messenger = FMessenger::instance) messenger->cancel(this, static_cast<FMessage*>(nullptr));
  releaseAll(undoStack);
  releaseAll(redoStack);
}

void GActionProcessor::releaseAll(std::vector<GAction*>& stack) {
  std::vector<GAction*> gone;
  // The stack is emptied before anything is released, so code run by an action's destructor finds
  // it already empty rather than half released.
  gone.swap(stack);
  for (GAction* action : gone) action->release();
}

int32_t GActionProcessor::addAction(GAction* action) {
  if (!action || !action->isDone()) return 0;
  // This reference is the history's own. Each path below either passes it on to a group or a
  // stack, or releases it.
  action->addRef();
  if (currentGroup) {
    // The group takes over the reference. Nothing is announced and the redo stack stays, since the
    // history itself has not changed yet.
    currentGroup->addSubAction(action);
    if (!groupProcessor) groupProcessor = this;
    return 1;
  }
  const uint32_t now = plat::ui::tickCount();
  // Merging is left out once something was undone: the redo entries were made on the state
  // before the merged edit, so redoing them after it would replay them on another state.
  if (!undoStack.empty() && redoStack.empty() && action->executor() && action->subActions().empty() &&
      now - lastRecording < kMergeWindowMs) {
    // The new action's executor is asked to fold it into the newest entry. That entry may belong
    // to another executor, so the one asked has to judge whether the two fit; only an answer of 1
    // means it did.
    FMessage unite("UniteActions");
    unite.setObject("Action", action, false);
    unite.setObject("PrevAction", undoStack.back(), false);
    if (action->executor()->handleMessage(unite) == 1) {
      // Each merge restarts the window, so a run of quick edits can become one entry although the
      // whole run lasts longer than kMergeWindowMs. No kRecorded is sent, because the stack gained
      // no entry and a combined processor must not count one.
      lastRecording = now;
      action->release();
      return 1;
    }
  }
  lastRecording = now;
  // The undone entries were made on a state that the new action has just replaced, so they can no
  // longer be redone.
  releaseAll(redoStack);
  if (depthLimit != -1) {
    // Makes room before the push: with a limit of 3 and three entries the oldest is dropped,
    // leaving two, and the new one makes three again.
    while (!undoStack.empty() && static_cast<int32_t>(undoStack.size()) >= depthLimit) {
      undoStack.front()->release();
      undoStack.erase(undoStack.begin());
    }
  }
  if (depthLimit != 0)
    undoStack.push_back(action);
  else
    action->release();
  if (isEnabled()) postUpdateEditMenus();
  changed(kRecorded);
  return 1;
}

void GActionProcessor::undo() {
  if (isLocked() || undoStack.empty()) return;
  GAction* action = undoStack.back();
  // The entry is in neither stack while it runs, so a search or removal triggered by its executor
  // does not meet it. Its reference moves along with the pointer, without any counting.
  undoStack.pop_back();
  action->undo();
  redoStack.push_back(action);
  if (isEnabled()) postUpdateEditMenus();
  changed(kUndone);
}

void GActionProcessor::redo() {
  if (isLocked() || redoStack.empty()) return;
  GAction* action = redoStack.back();
  // Mirrors undo(). The entry goes back on the undo stack without addAction, which would clear the
  // remaining redo entries.
  redoStack.pop_back();
  action->redo();
  undoStack.push_back(action);
  if (isEnabled()) postUpdateEditMenus();
  changed(kRedone);
}

void GActionProcessor::clear() {
  releaseAll(undoStack);
  releaseAll(redoStack);
  // A combined processor answers kCleared by striking out every mention of this one.
  changed(kCleared);
}

void GActionProcessor::announceRemoval() {
  if (!isEnabled()) return;
  postUpdateEditMenus();
  changed(1);
}

bool GActionProcessor::removeActionsOf(GExecutor* executor) {
  bool removed = false;
  for (std::vector<GAction*>* stack : {&undoStack, &redoStack}) {
    for (size_t i = 0; i < stack->size();) {
      GAction* action = (*stack)[i];
      // One matching descendant is enough to drop the whole top-level entry, as the rest could not
      // be undone in full without it.
      if (!action->usesExecutor(executor)) {
        ++i;
        continue;
      }
      // The index stays put because the next entry slides into this place.
      stack->erase(stack->begin() + static_cast<std::ptrdiff_t>(i));
      action->release();
      removed = true;
    }
  }
  if (removed) announceRemoval();
  return removed;
}

bool GActionProcessor::removeFrom(std::vector<GAction*>& stack, GAction* action) {
  for (size_t i = stack.size(); i-- > 0;) {
    GAction* entry = stack[i];
    if (entry == action) {
      stack.erase(stack.begin() + static_cast<std::ptrdiff_t>(i));
      entry->release();
      return true;
    }
    if (!entry->removeSubAction(action)) continue;
    // An entry left without any executor would be an undo step that does nothing, so it leaves the
    // stack too.
    if (!entry->hasExecutor()) {
      stack.erase(stack.begin() + static_cast<std::ptrdiff_t>(i));
      entry->release();
    }
    return true;
  }
  return false;
}

bool GActionProcessor::removeAction(GAction* action) {
  // An action still in the open group is not in the history yet, so its removal is not announced.
  if (currentGroup && currentGroup->removeSubAction(action)) return true;
  if (!removeFrom(undoStack, action) && !removeFrom(redoStack, action)) return false;
  announceRemoval();
  return true;
}

GAction* GActionProcessor::findAction(GActionFilter& filter) {
  // Looks in the open group first, then from the newest undo entry to the oldest, then likewise
  // through the redo stack. The match may lie deep inside an entry.
  if (currentGroup)
    if (GAction* found = currentGroup->findSubAction(filter)) return found;
  for (const std::vector<GAction*>* stack : {&undoStack, &redoStack})
    for (auto it = stack->rbegin(); it != stack->rend(); ++it)
      if (GAction* found = findIn(*it, filter)) return found;
  return nullptr;
}

GAction* GActionProcessor::findTopAction(GActionFilter& filter) {
  for (const std::vector<GAction*>* stack : {&undoStack, &redoStack})
    for (auto it = stack->rbegin(); it != stack->rend(); ++it)
      if (findIn(*it, filter)) return *it;
  return nullptr;
}

bool GActionProcessor::takeFromUndo(GAction* action) {
  auto it = std::find(undoStack.begin(), undoStack.end(), action);
  if (it == undoStack.end()) return false;
  // The stack's reference passes to the caller, who must push the action on the other stack or
  // release it.
  undoStack.erase(it);
  return true;
}

bool GActionProcessor::takeFromRedo(GAction* action) {
  auto it = std::find(redoStack.begin(), redoStack.end(), action);
  if (it == redoStack.end()) return false;
  redoStack.erase(it);
  return true;
}

void GActionProcessor::setHistoryHook(HistoryHook hook) { historyHook = hook; }

void GActionProcessor::showHistory() {
  // An empty history never reaches the hook, so the hook can count on at least one entry.
  if (undoStack.empty() && redoStack.empty()) return;
  if (historyHook) historyHook(*this);
}

// --- GFilteredActionProcessor ------------------------------------------------------------------

GFilteredActionProcessor::GFilteredActionProcessor(GActionProcessor* processor, GActionFilter* accepted)
    : target(processor), filter(accepted) {
  if (!target) return;
  // The reference keeps the target alive, and being its dependent brings its changes to update().
  // The filter is owned from here on and deleted in the destructor.
  target->addRef();
  target->addDependent(this);
}

// The filter cannot be copied (it is a plain polymorphic object): a copy shows the target
// unfiltered.
GFilteredActionProcessor::GFilteredActionProcessor(const GFilteredActionProcessor& other)
    : GActionProcessorBase(other), target(other.target) {
  if (!target) return;
  target->addRef();
  target->addDependent(this);
}

GFilteredActionProcessor::~GFilteredActionProcessor() {
  // Must come before the release, which may destroy the target.
  if (target) target->removeDependent(this);
  cmRelease(target);
  delete filter;
}

GAction* GFilteredActionProcessor::lastMatching(const std::vector<GAction*>& stack) const {
  // Without a filter every entry matches. Only top-level entries are tested, newest first, since
  // they are what can be moved.
  for (auto it = stack.rbegin(); it != stack.rend(); ++it)
    if (!filter || filter->accepts(*it)) return *it;
  return nullptr;
}

GAction* GFilteredActionProcessor::lastUndoAction() { return target ? lastMatching(target->getUndoStack()) : nullptr; }

GAction* GFilteredActionProcessor::lastRedoAction() { return target ? lastMatching(target->getRedoStack()) : nullptr; }

void GFilteredActionProcessor::undo() {
  if (!target || target->isLocked()) return;
  GAction* action = lastUndoAction();
  // The match may lie below newer entries: with A1, A2, B3 on the stack and a filter for A, A2 is
  // undone, leaving A1 and B3, and A2 goes to the redo stack.
  if (!action || !target->takeFromUndo(action)) return;
  action->undo();
  target->pushRedo(action);
  postUpdateEditMenus();
  // Set before the target announces the change, because that announcement comes back to update().
  // The flag swallows it there, so dependents of this processor hear of the undo once.
  selfChange = true;
  target->changed(kUndone);
  changed(kUndone);
}

void GFilteredActionProcessor::redo() {
  if (!target || target->isLocked()) return;
  GAction* action = lastRedoAction();
  if (!action || !target->takeFromRedo(action)) return;
  action->redo();
  target->pushUndo(action);
  postUpdateEditMenus();
  selfChange = true;
  target->changed(kRedone);
  changed(kRedone);
}

void GFilteredActionProcessor::update(CmObject* sender, int32_t code) {
  if (sender != target) return;
  // The flag covers a single notice and is reset at once, so the target's next change is passed on
  // again.
  if (selfChange) {
    selfChange = false;
    return;
  }
  if (code == -1 || !isEnabled()) return;
  postUpdateEditMenus();
  changed(code);
}

int32_t GFilteredActionProcessor::addAction(GAction* action) {
  if (!target) return 0;
  if (!groupProcessor) groupProcessor = target;
  // The filter is not consulted: an action it refuses is still recorded in the target, but undo()
  // here will not pick it.
  const int32_t result = target->addAction(action);
  postUpdateEditMenus();
  return result;
}

void GFilteredActionProcessor::clear() {
  // Empties the target's whole history, including entries the filter would refuse.
  if (target) target->clear();
}

bool GFilteredActionProcessor::removeActionsOf(GExecutor* executor) { return target && target->removeActionsOf(executor); }

bool GFilteredActionProcessor::removeAction(GAction* action) { return target && target->removeAction(action); }

GAction* GFilteredActionProcessor::findAction(GActionFilter& accepted) {
  return target ? target->findAction(accepted) : nullptr;
}

GAction* GFilteredActionProcessor::findTopAction(GActionFilter& accepted) {
  return target ? target->findTopAction(accepted) : nullptr;
}

void GFilteredActionProcessor::lock(bool on) {
  // The count is kept in the target, so a lock set here also holds for the target itself and other
  // views of it.
  if (target) target->lock(on);
}

bool GFilteredActionProcessor::isLocked() const { return target && target->isLocked(); }

void GFilteredActionProcessor::setEnabled(bool enable, bool notify) {
  if (target) target->setEnabled(enable, notify);
  GActionProcessorBase::setEnabled(enable, notify);
}

// --- GCombinedActionProcessor ------------------------------------------------------------------

GCombinedActionProcessor::GCombinedActionProcessor(const GCombinedActionProcessor& other)
    : GActionProcessorBase(other), addTarget(other.addTarget) {
  // addProcessor registers the copy with each member and takes its own references. The order lists
  // are not copied, so the copy can undo only what members report from now on.
  for (GActionProcessorBase* processor : other.processors) addProcessor(processor);
}

GCombinedActionProcessor::~GCombinedActionProcessor() {
  for (GActionProcessorBase* processor : processors) {
    processor->removeDependent(this);
    processor->release();
  }
}

void GCombinedActionProcessor::addProcessor(GActionProcessorBase* processor) {
  if (!processor) return;
  // Order entries come from notices alone, so what the processor recorded before this call cannot
  // be undone from here.
  processor->addDependent(this);
  processor->addRef();
  processors.push_back(processor);
}

namespace {
void removeTopmost(std::vector<GActionProcessorBase*>& order, GActionProcessorBase* processor) {
  // A member is listed once per recorded action, so only its latest mention may go.
  for (size_t i = order.size(); i-- > 0;) {
    if (order[i] != processor) continue;
    order.erase(order.begin() + static_cast<std::ptrdiff_t>(i));
    return;
  }
}
}  // namespace

void GCombinedActionProcessor::update(CmObject* sender, int32_t code) {
  auto* member = dynamic_cast<GActionProcessorBase*>(sender);
  if (!member) return;
  // If P and then Q record, undoOrder is P, Q. Undoing Q leaves P there and puts Q in redoOrder.
  // This also holds when a member is undone directly and not through this object.
  switch (code) {
    case kRecorded:
      // A new action in any member ends redoing across all of them, even if another member still
      // has redo entries of its own.
      redoOrder.clear();
      undoOrder.push_back(member);
      postUpdateEditMenus();
      return;
    case kUndone:
      redoOrder.push_back(member);
      removeTopmost(undoOrder, member);
      break;
    case kRedone:
      undoOrder.push_back(member);
      removeTopmost(redoOrder, member);
      break;
    case kCleared:
      std::erase(undoOrder, member);
      std::erase(redoOrder, member);
      break;
    default:
      return;
  }
  if (isEnabled()) postUpdateEditMenus();
}

int32_t GCombinedActionProcessor::addAction(GAction* action) {
  if (!groupProcessor) groupProcessor = addTarget;
  GActionProcessorBase* receiver = addTarget ? addTarget : defaultProcessor;
  // This object may itself be the default processor, and passing the action to itself would
  // recurse without end.
  return receiver && receiver != this ? receiver->addAction(action) : 0;
}

void GCombinedActionProcessor::undo() {
  // The order lists are not touched here; the member's kUndone notice updates them. If the member
  // is locked it sends none, and the order stays right.
  if (!undoOrder.empty()) undoOrder.back()->undo();
}

void GCombinedActionProcessor::redo() {
  if (!redoOrder.empty()) redoOrder.back()->redo();
}

GAction* GCombinedActionProcessor::lastUndoAction() { return undoOrder.empty() ? nullptr : undoOrder.back()->lastUndoAction(); }

GAction* GCombinedActionProcessor::lastRedoAction() { return redoOrder.empty() ? nullptr : redoOrder.back()->lastRedoAction(); }

void GCombinedActionProcessor::clear() {
  for (GActionProcessorBase* processor : processors) processor->clear();
  // Cleared here as well, because a member that sends no notice, such as a disabled filtered one,
  // would leave its mentions behind.
  undoOrder.clear();
  redoOrder.clear();
}

bool GCombinedActionProcessor::removeActionsOf(GExecutor* executor) {
  bool removed = false;
  // Goes through all members without stopping, since one executor may have actions in several
  // histories. removeAction, which looks for a single action, stops at the first hit.
  for (GActionProcessorBase* processor : processors)
    if (processor->removeActionsOf(executor)) removed = true;
  return removed;
}

bool GCombinedActionProcessor::removeAction(GAction* action) {
  for (GActionProcessorBase* processor : processors)
    if (processor->removeAction(action)) return true;
  return false;
}

GAction* GCombinedActionProcessor::findAction(GActionFilter& filter) {
  for (GActionProcessorBase* processor : processors)
    if (GAction* found = processor->findAction(filter)) return found;
  return nullptr;
}

GAction* GCombinedActionProcessor::findTopAction(GActionFilter& filter) {
  for (GActionProcessorBase* processor : processors)
    if (GAction* found = processor->findTopAction(filter)) return found;
  return nullptr;
}

void GCombinedActionProcessor::lock(bool on) {
  for (GActionProcessorBase* processor : processors) processor->lock(on);
}

bool GCombinedActionProcessor::isLocked() const {
  // One locked member is enough to report the combination as locked, even if the lock was set on
  // that member alone.
  for (GActionProcessorBase* processor : processors)
    if (processor->isLocked()) return true;
  return false;
}

void GCombinedActionProcessor::setEnabled(bool enable, bool notify) {
  // Members are switched first, so they are already in the new state when this object announces
  // its own change.
  for (GActionProcessorBase* processor : processors) processor->setEnabled(enable, notify);
  GActionProcessorBase::setEnabled(enable, notify);
}
