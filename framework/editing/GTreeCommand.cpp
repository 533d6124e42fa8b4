/*
 * Carries out undoable tree edits as the handler of an action. perform and performAction store the
 * command in a GAction and pass that to the processor, whose messages return through
 * GTreeCommandHandler to handleMessage, which runs execute, undo or redo and then records the
 * state. An undone insertion and an executed removal hold a reference on the entry while it is out
 * of the tree; putting it back through insertSubEntry hands that reference to the parent's list.
 * Undo has to follow execute, which records what undo works on.
 */
#include "framework/editing/GTreeCommand.h"

#include <new>
#include <vector>

#include "framework/app/GAction.h"
#include "framework/app/GActionProcessor.h"
#include "framework/core/FMessage.h"
#include "framework/editing/GTree.h"
#include "framework/editing/GTreeEntry.h"
#include "framework/editing/GTreeInformer.h"

CM_DEFINE_ABSTRACT_CLASS(GTreeCommand, CmObject)
CM_DEFINE_CLASS(GTreeInsertCommand, GTreeCommand)
CM_DEFINE_CLASS(GTreeRemoveCommand, GTreeCommand)
CM_DEFINE_CLASS(GTreeMoveCommand, GTreeCommand)
CM_DEFINE_CLASS(GTreeMacroCommand, GTreeCommand)

int32_t GTreeCommandHandler::handleMessage(FMessage& message) { return command->handleMessage(message); }

namespace {

// Clears "may have sub-entries" on an entry going back into a parent whose informer says its data
// object has no children there.
void gtreeCommandCheckChildren(GTree* tree, GTreeEntry* entry, GTreeEntry* parent) {
  GTreeInformer* informer = tree ? tree->getInformer() : nullptr;
  if (informer && entry->getDataObject() && !informer->hasChildObjects(entry->getDataObject(), parent))
    entry->setFlag(GTreeEntry::kMayHaveSubEntries, false);
}

// The entry, or its data object, is the object asked about.
bool gtreeCommandRefersTo(const GTreeEntry* entry, const CmObject* object) {
  return entry && object && (entry == object || (entry->getDataObject() && entry->getDataObject() == object));
}

}  // namespace

// --- GTreeCommand ---------------------------------------------------------------------------------

GTreeCommand::GTreeCommand(GTree* edited) : tree(edited) {}

// The handler is left out on purpose: its member initialiser gives the copy one that points at the
// copy, where a copied handler would send messages to the original command.
GTreeCommand::GTreeCommand(const GTreeCommand& other)
    : CmObject(other), tree(other.tree), state(other.state), flags(other.flags), executor(other.executor) {}

GActionProcessorBase* GTreeCommand::getExecutor() const {
  return executor ? executor : GActionProcessorBase::defaultProcessor;
}

int32_t GTreeCommand::handleMessage(FMessage& message) {
  if (message.isMessage("Execute")) {
    execute();
    // Asked after execute, because execute may withdraw undoability, as for a loaded folder or a
    // refused removal. The action is then not marked as done.
    if (isUndoable())
      if (auto* action = dynamic_cast<GAction*>(message.getObject("Action"))) action->setDone(true);
    state = kExecuted;
    return 1;
  }
  if (message.isMessage("Undo")) {
    undo();
    state = kUndone;
    return 1;
  }
  if (message.isMessage("Redo")) {
    redo();
    state = kExecuted;
    return 1;
  }
  if (message.isMessage("TestAffected")) return testAffected(message.getObject("Object")) ? 1 : 0;
  // "UniteActions" among them: a tree edit is always an undo step of its own.
  return 0;
}

GAction* GTreeCommand::makeAction(const char* description, GAction* action) {
  if (!action) action = new (std::nothrow) GAction("Edit", "Command");
  if (!action) return nullptr;
  // The action's argument takes over this reference. It keeps the command alive for the action,
  // whose executor is a member of this command.
  addRef();
  if (!action->setObjectArgument("TreeCommand", this, true)) release();
  action->setDescription(description);
  action->setExecutor(&handler);
  return action;
}

void GTreeCommand::perform(const char* description, GActionProcessorBase* given) {
  if (given) executor = given;
  GActionProcessorBase* processor = getExecutor();
  if (!processor) return;
  GAction* action = makeAction(description, nullptr);
  if (!action) return;
  processor->perform(action);
  action->release();
}

void GTreeCommand::performAction(GAction* action, const char* description, GActionProcessorBase* given) {
  if (given) executor = given;
  GActionProcessorBase* processor = getExecutor();
  if (!processor || !action) return;
  makeAction(description, action);
  processor->perform(action);
}

void GTreeCommand::dropUndoIfLoaded(const GTreeEntry* folder) {
  if (folder && folder->isLoaded() && !isKeepUndoable()) setUndoable(false);
}

void GTreeCommand::postChange() {
  if (tree) tree->deferChanged(1);
}

// --- Insert ---------------------------------------------------------------------------------------

GTreeInsertCommand::GTreeInsertCommand(GTree* edited, GTreeEntry* parentEntry, CmObject* dataObject,
                                       const char* entryName, bool keepUndoable)
    : GTreeCommand(edited), parent(parentEntry), data(dataObject), name(entryName) {
  setKeepUndoable(keepUndoable);
}

// While undone, the inserted entry is counted by the command and released in the destructor, so
// the copy needs a reference of its own. In the other states neither command counts it.
GTreeInsertCommand::GTreeInsertCommand(const GTreeInsertCommand& other)
    : GTreeCommand(other), parent(other.parent), inserted(other.inserted), data(other.data), name(other.name) {
  if (inserted && getState() == kUndone) inserted->addRef();
}

GTreeInsertCommand::~GTreeInsertCommand() {
  if (getState() == kUndone) cmRelease(inserted);
}

void GTreeInsertCommand::execute() {
  GTree* tree = getTree();
  if (!tree || !parent) return;
  // Asked before the insertion, since loadSubEntries below may change the parent's loaded state;
  // what matters is the state the edit started from.
  dropUndoIfLoaded(parent);
  if (data && data->isKindOf("GTreeEntry")) {
    auto* given = static_cast<GTreeEntry*>(data);
    // The tree takes a reference of its own; the giver keeps its one.
    given->addRef();
    if (tree->insertEntry(parent, given, -1)) {
      tree->setModified(true);
      inserted = given;
    } else {
      given->release();
    }
  } else {
    inserted = tree->addEntry(parent, data, name.isEmpty() ? nullptr : name.text(), -1);
  }
  // The parent is opened so that the new entry shows. Its old state is read first, so that this
  // extra invalidate runs only for a parent that was closed.
  const bool wasExpanded = parent->isExpanded();
  if (!parent->hasSubEntries()) tree->loadSubEntries(parent);
  if (parent->hasSubEntries()) {
    parent->setFlag(GTreeEntry::kExpanded, true);
    if (!wasExpanded) parent->invalidate();
  }
  postChange();
}

void GTreeInsertCommand::undo() {
  if (!inserted) return;
  // Kept for redo.
  inserted->addRef();
  // The removal gives up the list's reference, which may be the last one, so the reference for
  // redo has to be taken before it.
  getTree()->removeEntry(inserted);
  postChange();
}

void GTreeInsertCommand::redo() {
  if (!inserted) return;
  gtreeCommandCheckChildren(getTree(), inserted, parent);
  // The list takes over the reference kept by undo; an entry still in a list gives it back.
  if (!parent->insertSubEntry(getTree(), inserted, -1)) inserted->release();
  postChange();
}

bool GTreeInsertCommand::testAffected(const CmObject* object) const {
  if (!object) return false;
  return gtreeCommandRefersTo(inserted, object) || object == data || gtreeCommandRefersTo(parent, object);
}

// --- Remove ---------------------------------------------------------------------------------------

GTreeRemoveCommand::GTreeRemoveCommand(GTree* edited, GTreeEntry* removed, bool keepUndoable)
    : GTreeCommand(edited), entry(removed) {
  setKeepUndoable(keepUndoable);
}

GTreeRemoveCommand::GTreeRemoveCommand(const GTreeRemoveCommand& other)
    : GTreeCommand(other), entry(other.entry), parent(other.parent), holding(other.holding) {
  if (holding) entry->addRef();
}

GTreeRemoveCommand::~GTreeRemoveCommand() {
  if (holding) entry->release();
}

void GTreeRemoveCommand::execute() {
  GTree* tree = getTree();
  if (!tree || !entry) return;
  // A successful undo passes the reference to the list and clears holding, and redo runs execute
  // again. The test takes a new reference then, but no second one while the first is still held.
  if (!holding) {
    entry->addRef();
    holding = true;
  }
  parent = entry->getParentEntry();
  dropUndoIfLoaded(parent);
  // A refused removal is no step to undo: recording it would put the entry in a list twice.
  if (!tree->removeEntry(entry)) setUndoable(false);
  postChange();
}

void GTreeRemoveCommand::undo() {
  // The entry still sits in a list when the removal was refused: there is nothing to put back.
  if (!holding || !parent || entry->isLinked()) return;
  gtreeCommandCheckChildren(getTree(), entry, parent);
  // Index -1 means the sorted place in a sorted parent and the end in an unsorted one. On success
  // the list takes over the command's reference, so holding ends without a release.
  if (parent->insertSubEntry(getTree(), entry, -1)) holding = false;
  postChange();
}

bool GTreeRemoveCommand::testAffected(const CmObject* object) const { return gtreeCommandRefersTo(entry, object); }

// --- Move -----------------------------------------------------------------------------------------

GTreeMoveCommand::GTreeMoveCommand(GTree* edited, GTreeEntry* moved, GTreeEntry* targetParent, bool keepUndoable)
    : GTreeCommand(edited), entry(moved), target(targetParent) {
  setKeepUndoable(keepUndoable);
}

void GTreeMoveCommand::execute() {
  GTree* tree = getTree();
  // Undo and redo run this same code. Moving X from A to B leaves target at A; the undo finds B as
  // the old parent, moves X to A and leaves target at B, ready for the redo.
  GTreeEntry* oldParent = entry ? entry->getParentEntry() : nullptr;
  if (!tree || !oldParent || !target) return;
  dropUndoIfLoaded(oldParent);
  tree->moveEntry(entry, target);
  // The next execute moves the entry back.
  target = oldParent;
  // A folder that has lost its last sub-entry has nothing left to show, so it is closed and
  // unmarked.
  if (!oldParent->hasSubEntries()) {
    oldParent->setFlag(GTreeEntry::kExpanded, false);
    oldParent->setFlag(GTreeEntry::kMarked, false);
  }
  postChange();
}

bool GTreeMoveCommand::testAffected(const CmObject* object) const {
  return gtreeCommandRefersTo(entry, object) || gtreeCommandRefersTo(target, object);
}

// --- Macro ----------------------------------------------------------------------------------------

GTreeMacroCommand::GTreeMacroCommand(GTree* edited) : GTreeCommand(edited) { commands.setOwnership(kCmOwned); }

void GTreeMacroCommand::addCommand(GTreeCommand* command) {
  if (command && !commands.append(command)) command->release();
}

// Runs the parts in the order they were added and sets their states itself, because it calls them
// directly and not through handleMessage. Parts that end up not undoable have taken effect but
// leave the macro, so a later undo passes over them.
void GTreeMacroCommand::execute() {
  CmLinkedList dropped;  // released when the walk is over
  dropped.setOwnership(kCmOwned);
  for (CmAutoDelete<CmIterator> it(commands.newIterator()); !it->done();) {
    auto* command = static_cast<GTreeCommand*>(it->next());
    command->execute();
    command->setState(kExecuted);
    if (!command->isUndoable()) dropped.append(command);
  }
  // With ownership off, removeObject does not release the command; dropped holds that reference
  // now and gives it back at the end of the method.
  commands.setOwnership(kCmNotOwned);
  for (CmAutoDelete<CmIterator> it(dropped.newIterator()); !it->done();) commands.removeObject(it->next());
  commands.setOwnership(kCmOwned);
  if (commands.isEmpty()) setUndoable(false);
}

void GTreeMacroCommand::undo() {
  // Undo goes backwards: if the first part inserted folder F and the second put X into it, X has
  // to come out before F does.
  std::vector<GTreeCommand*> inOrder;
  for (CmAutoDelete<CmIterator> it(commands.newIterator()); !it->done();)
    inOrder.push_back(static_cast<GTreeCommand*>(it->next()));
  for (auto it = inOrder.rbegin(); it != inOrder.rend(); ++it) {
    (*it)->undo();
    (*it)->setState(kUndone);
  }
}

void GTreeMacroCommand::redo() {
  for (CmAutoDelete<CmIterator> it(commands.newIterator()); !it->done();) {
    auto* command = static_cast<GTreeCommand*>(it->next());
    command->redo();
    command->setState(kExecuted);
  }
}

bool GTreeMacroCommand::testAffected(const CmObject* object) const {
  for (CmAutoDelete<CmIterator> it(commands.newIterator()); !it->done();)
    if (static_cast<const GTreeCommand*>(it->next())->testAffected(object)) return true;
  return false;
}
