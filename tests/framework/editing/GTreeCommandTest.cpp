// Tree commands under the action processor: what is recorded, and what undo and redo do to the
// tree for insert, remove, move and macro commands.
#include "framework/editing/GTreeCommand.h"

#include <utility>

#include "framework/app/GAction.h"
#include "framework/app/GActionProcessor.h"
#include "framework/core/FMessage.h"
#include "tests/framework/editing/TreeTestSupport.h"

using namespace tree_test;

namespace {

class GTreeCommands : public ::testing::Test {
 protected:
  // Runs the command through the processor and gives up the caller's reference.
  void perform(GTreeCommand* command) {
    // The processor keeps what it records alive by itself, so the caller's reference can go at
    // once. A test that looks at the command afterwards calls addRef() before it comes here.
    command->perform("edit", &processor);
    command->release();
  }
  size_t recorded() const { return processor.getUndoStack().size(); }

  GActionProcessor processor;
};

// A loaded folder "X" with the informer's children a, b, c below the root.
struct LoadedFolder {
  explicit LoadedFolder(uint32_t flags = GTree::kSharesData) : tree(new GTree("Root", nullptr, flags)) {
    informer = CmRef<TextInformer>(new TextInformer(tree.get()));
    // The children must be listed before the folder is expanded, because expanding is what asks
    // the informer for them.
    informer->children["X"] = {"a", "b", "c"};
    // The data is the text "X", which the informer looks up to find the children. The text member
    // has an initializer of its own, so it is ready before this body runs.
    folder = tree->addEntry(tree->getRoot(), text.get(), nullptr, -1);
    tree->setExpanded(folder, true);
  }
  CmRef<GTree> tree;
  CmRef<TextInformer> informer;
  CmRef<CmString> text{new CmString("X")};
  // Borrowed from the tree, so it is valid only while the tree member lives.
  GTreeEntry* folder = nullptr;
};

}  // namespace

TEST_F(GTreeCommands, InsertUndoesAndRedoes) {
  GTree tree("Root", nullptr, GTree::kSortedTree);
  addNamed(tree, tree.getRoot(), {"a", "c"});
  // No data is given, only a name, so the command makes the entry itself. The tree is sorted, so
  // "b" lands between "a" and "c".
  auto* insert = new GTreeInsertCommand(&tree, tree.getRoot(), nullptr, "b", false);
  insert->addRef();
  perform(insert);
  ASSERT_EQ(recorded(), 1u);
  EXPECT_EQ(namesBelow(tree, tree.getRoot()), (Names{"a", "b", "c"}));
  // Kept to check identity later: redo must link this same entry again, or later steps on the
  // stack that refer to it would point to one outside the tree.
  GTreeEntry* inserted = insert->getInsertedEntry();
  processor.undo();
  EXPECT_EQ(namesBelow(tree, tree.getRoot()), (Names{"a", "c"}));
  EXPECT_EQ(insert->getState(), GTreeCommand::kUndone);
  processor.redo();
  EXPECT_EQ(namesBelow(tree, tree.getRoot()), (Names{"a", "b", "c"}));
  EXPECT_EQ(tree.getRoot()->getSubEntryAt(1), inserted) << "redo puts back the very entry";
  // Both the entry and the parent whose list changed count as affected.
  EXPECT_TRUE(insert->testAffected(inserted));
  EXPECT_TRUE(insert->testAffected(tree.getRoot()));
  insert->release();
}

TEST_F(GTreeCommands, AnExistingEntryGivenAsDataIsInsertedAsItIs) {
  GTree tree("Root", nullptr, 0);
  // The entry goes in through the data argument. Its id 42 and its address show afterwards that it
  // was linked itself and not wrapped in a new entry.
  auto* entry = new GTreeEntry(&tree, "given", nullptr, nullptr);
  entry->setId(42);
  perform(new GTreeInsertCommand(&tree, tree.getRoot(), entry, nullptr, false));
  // The tree and the command hold the entry from here on. After undo it is in no list, yet redo
  // still finds it.
  entry->release();
  ASSERT_EQ(tree.getRoot()->getFirstSubEntry(), entry);
  EXPECT_EQ(entry->getId(), 42);
  EXPECT_EQ(tree.getRoot()->countSubEntries(), 1);
  EXPECT_TRUE(tree.isModified());
  processor.undo();
  EXPECT_EQ(tree.getRoot()->countSubEntries(), 0);
  processor.redo();
  EXPECT_EQ(tree.getRoot()->getFirstSubEntry(), entry);
}

// The old position is not remembered. The sorted tree finds the place again by name, while the
// unsorted one appends: "a" taken from a, b, c comes back as b, c, a.
TEST_F(GTreeCommands, UndoingARemovalPutsTheEntryInItsSortedPlaceOrAtTheEnd) {
  struct Case {
    uint32_t flags;
    const char* removed;
    Names afterUndo;
  } cases[] = {
      {GTree::kSortedTree, "b", {"a", "b", "c"}},
      {0, "a", {"b", "c", "a"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.removed);
    // Starts the round with an empty stack, so that recorded() counts this round's steps only.
    processor.clear();
    GTree tree("Root", nullptr, c.flags);
    addNamed(tree, tree.getRoot(), {"a", "b", "c"});
    GTreeEntry* entry = tree.findEntryByPath((std::string("Root/") + c.removed).c_str(), '/', nullptr, true);
    ASSERT_NE(entry, nullptr);
    perform(new GTreeRemoveCommand(&tree, entry, false));
    ASSERT_EQ(recorded(), 1u);
    EXPECT_EQ(tree.getRoot()->countSubEntries(), 2);
    processor.undo();
    EXPECT_EQ(namesBelow(tree, tree.getRoot()), c.afterUndo);
    // The entry now stands at another position than at first, and redo must still remove it, so
    // the command goes by the entry and not by an index.
    processor.redo();
    EXPECT_EQ(tree.getRoot()->countSubEntries(), 2);
    processor.undo();
    EXPECT_EQ(tree.getRoot()->countSubEntries(), 3);
    // Drops the recorded commands while the tree they refer to still exists, as it ends with this
    // round.
    processor.clear();
  }
}

// The children of a loaded folder come from the informer, so edits there are carried out but
// recorded only if the last constructor argument asks for it.
TEST_F(GTreeCommands, EditsOfALoadedFolderAreRecordedOnlyWhenKeptUndoable) {
  for (bool keep : {false, true}) {
    SCOPED_TRACE(keep ? "kept undoable" : "plain");
    processor.clear();
    LoadedFolder loaded;
    GTreeEntry* b = loaded.folder->getSubEntryAt(1);
    perform(new GTreeRemoveCommand(loaded.tree.get(), b, keep));
    EXPECT_EQ(namesBelow(*loaded.tree, loaded.folder), (Names{"a", "c"}));
    EXPECT_EQ(recorded(), keep ? 1u : 0u);
    perform(new GTreeInsertCommand(loaded.tree.get(), loaded.folder, nullptr, "n", keep));
    EXPECT_EQ(recorded(), keep ? 2u : 0u);
    // Without recorded steps both calls do nothing and the list stays a, c, n. With them the first
    // takes "n" out and the second appends "b", giving a, c, b, as this tree is not sorted.
    processor.undo();
    processor.undo();
    EXPECT_EQ(namesBelow(*loaded.tree, loaded.folder), keep ? (Names{"a", "c", "b"}) : (Names{"a", "c", "n"}));
    processor.clear();
  }
}

TEST_F(GTreeCommands, ARefusedRemovalIsNotRecordedAndLeavesTheListWhole) {
  LoadedFolder loaded;
  loaded.informer->allowRemove = false;
  GTreeEntry* b = loaded.folder->getSubEntryAt(1);
  // Asks to be kept undoable, so the refusal alone is the reason that nothing is recorded.
  auto* remove = new GTreeRemoveCommand(loaded.tree.get(), b, true);
  remove->addRef();
  perform(remove);
  EXPECT_EQ(recorded(), 0u);
  EXPECT_FALSE(remove->isUndoable());
  // The state says that the command has run, not that it changed the tree. isUndoable() is what
  // tells the two apart.
  EXPECT_EQ(remove->getState(), GTreeCommand::kExecuted);
  EXPECT_EQ(namesBelow(*loaded.tree, loaded.folder), (Names{"a", "b", "c"}));
  // Undone by hand all the same, it leaves the entry where it is instead of linking it twice.
  CmRef<GAction> action(remove->makeAction("again", nullptr));
  FMessage undo("Undo");
  undo.setObject("Action", action.get(), false);
  // The result 1 means that the message was handled, even though there was nothing to put back.
  EXPECT_EQ(remove->handleMessage(undo), 1);
  EXPECT_EQ(namesBelow(*loaded.tree, loaded.folder), (Names{"a", "b", "c"}));
  EXPECT_EQ(b->getParentEntry(), loaded.folder);
  remove->release();
}

// Executing swaps the parent and the target, so the same call moves the entry there and back. The
// parents run b, a, b, then a after undo, b after redo and a after the last undo.
TEST_F(GTreeCommands, AMoveExecutedTwiceReturnsToItsFirstParent) {
  GTree tree("Root", nullptr, 0);
  std::vector<GTreeEntry*> top = addNamed(tree, tree.getRoot(), {"a", "b"});
  GTreeEntry* moved = addNamed(tree, top[0], {"m"})[0];
  auto* move = new GTreeMoveCommand(&tree, moved, top[1], false);
  move->addRef();
  perform(move);
  EXPECT_EQ(moved->getParentEntry(), top[1]);
  // The target now names the parent to return to, not the one the command was created with.
  EXPECT_EQ(move->getTarget(), top[0]);
  // An entry that loses its last child has no list at all, so callers get null here and not an
  // empty list.
  EXPECT_EQ(top[0]->getSubEntries(), nullptr);
  move->execute();
  EXPECT_EQ(moved->getParentEntry(), top[0]);
  // The number of runs decides where undo leads: this third one puts the entry below "b" again, so
  // that undo goes back to "a".
  move->execute();
  processor.undo();
  EXPECT_EQ(moved->getParentEntry(), top[0]);
  processor.redo();
  EXPECT_EQ(moved->getParentEntry(), top[1]);
  processor.undo();
  EXPECT_EQ(moved->getParentEntry(), top[0]);
  EXPECT_TRUE(move->testAffected(moved));
  EXPECT_TRUE(move->testAffected(top[1]));
  move->release();
}

TEST_F(GTreeCommands, AMacroIsOneStepAndIsDroppedWhenNothingInItStaysUndoable) {
  GTree tree("Root", nullptr, 0);
  std::vector<GTreeEntry*> top = addNamed(tree, tree.getRoot(), {"a", "b"});
  auto* macro = new GTreeMacroCommand(&tree);
  macro->addCommand(new GTreeInsertCommand(&tree, top[0], nullptr, "n", false));
  // Runs after the insert and so lands behind "n". Undo must revert both parts in a single step.
  macro->addCommand(new GTreeMoveCommand(&tree, top[1], top[0], false));
  perform(macro);
  ASSERT_EQ(recorded(), 1u);
  EXPECT_EQ(namesBelow(tree, top[0]), (Names{"n", "b"}));
  processor.undo();
  EXPECT_EQ(namesBelow(tree, tree.getRoot()), (Names{"a", "b"}));
  EXPECT_EQ(top[0]->getSubEntries(), nullptr);
  processor.redo();
  EXPECT_EQ(namesBelow(tree, top[0]), (Names{"n", "b"}));

  LoadedFolder loaded;
  auto* removals = new GTreeMacroCommand(loaded.tree.get());
  removals->addCommand(new GTreeRemoveCommand(loaded.tree.get(), loaded.folder->getSubEntryAt(0), false));
  // Both commands are created before either runs, so index 1 still means "b". "a" and "b" go, and
  // "c" remains.
  removals->addCommand(new GTreeRemoveCommand(loaded.tree.get(), loaded.folder->getSubEntryAt(1), false));
  perform(removals);
  // Neither removal asked to be kept undoable, so the macro has nothing to undo and adds no step,
  // although the tree did change.
  EXPECT_EQ(recorded(), 1u) << "only the first macro";
  EXPECT_EQ(namesBelow(*loaded.tree, loaded.folder), (Names{"c"}));
}

TEST_F(GTreeCommands, TreeCommandsNeverMergeAndRunOnTheDefaultProcessor) {
  GTree tree("Root", nullptr, 0);
  // The default processor is shared by the whole process, so the previous one is kept and put
  // back.
  GActionProcessorBase* previous = std::exchange(GActionProcessorBase::defaultProcessor, &processor);
  for (const char* name : {"a", "b"}) {
    auto* insert = new GTreeInsertCommand(&tree, tree.getRoot(), nullptr, name, false);
    EXPECT_EQ(insert->getExecutor(), &processor);
    // A null processor means the default one, which is this fixture's.
    insert->perform("insert", nullptr);
    insert->release();
  }
  GActionProcessorBase::defaultProcessor = previous;
  EXPECT_EQ(recorded(), 2u) << "edits close together stay two undo steps";
  GAction* top = processor.lastUndoAction();
  ASSERT_NE(top, nullptr);
  EXPECT_STREQ(top->category().text(), "Edit");
  EXPECT_STREQ(top->name().text(), "Command");
  EXPECT_STREQ(top->description().text(), "insert");
  // The recorded action carries the command as an argument under this name, and the undo side
  // finds it there.
  auto* command = dynamic_cast<GTreeCommand*>(top->getObjectArgument("TreeCommand"));
  ASSERT_NE(command, nullptr);
  FMessage unite("UniteActions");
  unite.setObject("Action", top, false);
  // The front of the stack is the oldest step, the insert of "a", and the top is the insert of
  // "b".
  unite.setObject("PrevAction", processor.getUndoStack().front(), false);
  // Zero refuses the merge. Both the command and the action's executor must refuse, or two
  // separate edits would become one undo step.
  EXPECT_EQ(command->handleMessage(unite), 0);
  EXPECT_EQ(top->executor()->handleMessage(unite), 0);

  GTreeInsertCommand without(&tree, tree.getRoot(), nullptr, "c", false);
  GActionProcessorBase::defaultProcessor = nullptr;
  // With neither an argument nor a default there is no processor to run it, so the command is not
  // executed and the count stays at 2.
  without.perform("insert", nullptr);
  GActionProcessorBase::defaultProcessor = previous;
  EXPECT_EQ(tree.getRoot()->countSubEntries(), 2) << "no processor, nothing done";
}

// Creation by name gives a command without a tree, so its methods must cope with a null tree until
// one is set.
TEST(GTreeCommand, CommandsMadeByNameStartEmptyAndUndoable) {
  for (const char* name : {"GTreeInsertCommand", "GTreeRemoveCommand", "GTreeMoveCommand", "GTreeMacroCommand"}) {
    SCOPED_TRACE(name);
    CmRef<CmObject> made(ClassRegistry::createByName(name));
    auto* command = dynamic_cast<GTreeCommand*>(made.get());
    ASSERT_NE(command, nullptr);
    EXPECT_EQ(command->getTree(), nullptr);
    EXPECT_EQ(command->getState(), GTreeCommand::kNew);
    EXPECT_TRUE(command->isUndoable());
    EXPECT_FALSE(command->isKeepUndoable());
    command->execute();  // without a tree: nothing to do, nothing to break
  }
  // The common base cannot be made by name; only the concrete commands can.
  EXPECT_EQ(ClassRegistry::createByName("GTreeCommand"), nullptr);
}
