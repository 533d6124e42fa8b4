// The document application: documents through the class archive, the File and Edit commands
// with scripted dialogs, the Undo and Redo items, the start-up action and the menu builder.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/app/GAction.h"
#include "framework/app/GActionProcessor.h"
#include "framework/app/GCommand.h"
#include "framework/app/GCommandManager.h"
#include "framework/app/UMenu.h"
#include "framework/app/UMenuBar.h"
#include "framework/core/FMessage.h"
#include "framework/desk/windows/layouts/UWindowManager.h"
#include "framework/editing/GEditController.h"
#include "framework/ui/views/tree/UKeyCode.h"
#include "framework/ui/windows/UDocWindow.h"
#include "tests/framework/workbench/DocumentTestSupport.h"

namespace doc_test {
CM_DEFINE_CLASS(NoteDocument, GDocument)
}  // namespace doc_test

namespace {

using namespace doc_test;

int32_t fire(const char* category, const char* name) {
  CmRef<GAction> action(new GAction(category, name));
  FMessage message("Interpret");
  message.setObject("Action", action.get(), false);
  return GAction::dispatchMessage(message);
}

TEST_F(Documents, OpeningAnOpenPathAnswersTheOpenDocumentAndRevertReadsItAgainAfterItsQuestion) {
  const FNPath note = writeNote("a.note", 7);
  chooseFile(pathText("a.note"));
  EXPECT_EQ(fire("File", "Open"), -1);  // answered as done, with or without a document
  ASSERT_EQ(app->getDocuments().count(), 1);
  NoteDocument* first = documentAt(0);
  EXPECT_EQ(first->number, 7);
  EXPECT_EQ(NoteDocument::reads, 1);
  ASSERT_NE(GApplication::getRecentDocuments().pathAt(0), nullptr);
  EXPECT_TRUE(GApplication::getRecentDocuments().pathAt(0)->isEqual(&note));

  // The same path again: the open document, the file not read.
  chooseFile(pathText("a.note"));
  EXPECT_EQ(fire("File", "Open"), -1);
  EXPECT_EQ(app->getDocuments().count(), 1);
  EXPECT_EQ(NoteDocument::reads, 1);
  EXPECT_EQ(app->openDocument(&note, false), first);

  app->current = first;
  struct Case {
    int32_t button;
    int32_t answer;
    int32_t readsAfter;
  };
  // Cancel keeps the document; Revert reads the file into a new one and closes the old.
  for (const Case& c : {Case{2, -1, 1}, Case{1, 1, 2}}) {
    SCOPED_TRACE(c.button);
    ScriptedAlerts alerts({c.button});
    EXPECT_EQ(fire("File", "Revert"), c.answer);
    ASSERT_EQ(alerts.shown.size(), 1u);
    EXPECT_EQ(alerts.shown[0], "Revert to the previously saved version?");
    EXPECT_EQ(NoteDocument::reads, c.readsAfter);
  }
  EXPECT_EQ(NoteDocument::closes, 1);
  ASSERT_EQ(app->getDocuments().count(), 1);
  EXPECT_NE(documentAt(0), first);
  EXPECT_EQ(documentAt(0)->number, 7);
}

TEST_F(Documents, FilesThatHoldNoDocumentOrRefuseToOpenYieldNoneAndNoRecentEntry) {
  writeNote("refused.note", -1);
  testing_support::writeFile(pathText("junk.note"), "not an archive");
  struct Case {
    const char* name;
  };
  for (const Case& c : {Case{"refused.note"}, Case{"junk.note"}, Case{"missing.note"}}) {
    SCOPED_TRACE(c.name);
    const FNPath where = path(c.name);
    EXPECT_EQ(app->openDocument(&where, false), nullptr);
  }
  EXPECT_EQ(app->getDocuments().count(), 0);
  // Only the save that wrote the refused file is remembered.
  EXPECT_EQ(GApplication::getRecentDocuments().count(), 1);
  // A cancelled open dialog opens nothing.
  cancelFile();
  EXPECT_EQ(app->openDocument(nullptr, false), nullptr);
}

TEST_F(Documents, SaveAsPutsTheOldPathBackWhenSavingFailsAndCancelledDialogsAnswerAsTheyShould) {
  // Without a current document the save commands are not available.
  for (const char* name : {"Save", "Save As", "Save New Version", "Revert"}) EXPECT_EQ(fire("File", name), -1) << name;

  const FNPath where = writeNote("b.note", 3);
  NoteDocument* note = static_cast<NoteDocument*>(app->openDocument(&where, false));
  ASSERT_NE(note, nullptr);
  app->current = note;

  chooseFile(pathText("b.note") + "/c.note");  // below a file: cannot be made
  EXPECT_EQ(fire("File", "Save As"), 1);
  ASSERT_NE(note->getPath(), nullptr);
  EXPECT_TRUE(note->getPath()->isEqual(&where));

  // Save As cancelled answers -1; a Save that needs a dialog answers 1 when it is cancelled.
  cancelFile();
  EXPECT_EQ(fire("File", "Save As"), -1);
  CmRef<NoteDocument> fresh(new NoteDocument(9));
  app->current = fresh.get();
  cancelFile();
  EXPECT_EQ(fire("File", "Save"), 1);
  EXPECT_EQ(fresh->getPath(), nullptr);
  // A document never saved stays so when its first Save As fails.
  chooseFile(pathText("b.note") + "/e.note");
  EXPECT_EQ(fire("File", "Save As"), 1);
  EXPECT_EQ(fresh->getPath(), nullptr);

  // Save As to a place that takes it moves the document there and remembers it.
  app->current = note;
  chooseFile(pathText("d.note"));
  EXPECT_EQ(fire("File", "Save As"), 1);
  const FNPath moved = path("d.note");
  EXPECT_TRUE(note->getPath()->isEqual(&moved));
  EXPECT_TRUE(GApplication::getRecentDocuments().pathAt(0)->isEqual(&moved));
  EXPECT_FALSE(testing_support::readFile(pathText("d.note")).empty());
  app->current = nullptr;
}

TEST_F(Documents, AWriteThatFailsLeavesTheDocumentUnsavedAndNotRecent) {
  CmRef<NoteDocument> note(new NoteDocument(4));
  note->setPath(path("refusing.note"));
  struct Case {
    bool refuses;
    bool saved;
  };
  for (const Case& c : {Case{true, false}, Case{false, true}}) {
    SCOPED_TRACE(c.refuses);
    note->refusesToWrite = c.refuses;
    EXPECT_EQ(app->saveDocument(note.get(), nullptr), c.saved);
    EXPECT_EQ(note->saves, c.saved ? 1 : 0);
    EXPECT_EQ(GApplication::getRecentDocuments().count(), c.saved ? 1 : 0);
  }
}

TEST_F(Documents, TheUndoItemNamesTheLastActionAndIsDisabledWhileTheProcessorIsLocked) {
  CmRef<UMenuBar> bar(app->createMenuBar());
  ASSERT_TRUE(bar);
  UMenu* edit = bar->findMenu("Edit");
  ASSERT_NE(edit, nullptr);
  UMenuItem* undo = edit->findItem(UApplication::kTagUndo);
  UMenuItem* redo = edit->findItem(UApplication::kTagRedo);
  ASSERT_NE(undo, nullptr);
  ASSERT_NE(redo, nullptr);
  GActionProcessor processor;
  CmRef<GAction> action(new GAction("Edit", "Paste"));
  action->setDescription("Paste Zone");
  action->setDone(true);
  processor.addAction(action.get());

  struct Case {
    bool locked;
    const char* undoTitle;
    bool undoEnabled;
  };
  for (const Case& c : {Case{false, "Undo Paste Zone", true}, Case{true, "Undo", false}, Case{false, "Undo Paste Zone", true}}) {
    SCOPED_TRACE(c.locked);
    processor.lock(c.locked);
    GApplication::updateUndoItems(*bar, processor);
    EXPECT_STREQ(undo->getTitle().text(), c.undoTitle);
    EXPECT_EQ(undo->isEnabled(), c.undoEnabled);
    EXPECT_STREQ(redo->getTitle().text(), "Redo");
    EXPECT_FALSE(redo->isEnabled());
  }
}

TEST_F(Documents, InModeOneAnEditingWindowsOwnMenuBarShowsItsOwnHistory) {
  CmRef<UMenuBar> own(app->createMenuBar());
  CmRef<UMenuBar> plain(app->createMenuBar());
  app->setMenuBar(app->createMenuBar());  // takes the reference
  auto* history = new GActionProcessor;
  CmRef<GAction> action(new GAction("Edit", "Paste"));
  action->setDescription("Paste Zone");
  action->setDone(true);
  history->addAction(action.get());
  CmRef<GEditController> edits(new GEditController);
  edits->setActionProcessor(history);  // takes the reference
  auto* editing = new UDocWindow(URectCoords{40, 40, 340, 240}, 0x420F3, "Editing");
  editing->setController(edits.get());
  editing->setMenuBar(own.get());
  editing->open();
  // A window without an editing controller keeps what its bar shows.
  auto* other = new UDocWindow(URectCoords{60, 60, 360, 260}, 0x420F3, "Other");
  other->setMenuBar(plain.get());
  other->open();
  drain();
  plain->findMenu("Edit")->findItem(UApplication::kTagUndo)->setTitle("Undo Before");
  FMessage update("UpdateEditMenus");
  EXPECT_EQ(app->handleMessage(update), 1);
  UMenuItem* undo = own->findMenu("Edit")->findItem(UApplication::kTagUndo);
  EXPECT_STREQ(undo->getTitle().text(), "Undo Paste Zone");
  EXPECT_TRUE(undo->isEnabled());
  // The application's bar follows the current processor, which has nothing to undo.
  EXPECT_STREQ(app->getMenuBar()->findMenu("Edit")->findItem(UApplication::kTagUndo)->getTitle().text(), "Undo");
  EXPECT_STREQ(plain->findMenu("Edit")->findItem(UApplication::kTagUndo)->getTitle().text(), "Undo Before");
  for (UWindow* window : {static_cast<UWindow*>(editing), static_cast<UWindow*>(other)}) {
    window->setMenuBar(nullptr);
    window->setController(nullptr);
    window->close();
  }
  drain();
  app->setMenuBar(nullptr);
}

TEST_F(Documents, TheProcessorOfADocumentBecomesCurrentOnlyWhileTheDefaultOneIs) {
  GActionProcessor* fallback = app->getDefaultActionProcessor();
  ASSERT_NE(fallback, nullptr);
  EXPECT_EQ(app->getActionProcessor(), fallback);
  GActionProcessor document;
  GActionProcessor chosen;
  app->setDocumentActionProcessor(&document);
  EXPECT_EQ(app->getActionProcessor(), &document);
  app->setDocumentActionProcessor(nullptr);
  EXPECT_EQ(app->getActionProcessor(), fallback);
  app->setActionProcessor(&chosen);
  app->setDocumentActionProcessor(&document);
  EXPECT_EQ(app->getActionProcessor(), &chosen);  // not the default: the document's waits
  app->setActionProcessor(nullptr);
  EXPECT_EQ(app->getActionProcessor(), &document);
  app->setDocumentActionProcessor(nullptr);
  EXPECT_EQ(app->getActionProcessor(), fallback);
}

TEST_F(Documents, AnEditingWindowsHistoryIsCurrentWhileItIsActiveAndTheDefaultComesBackAfter) {
  GActionProcessor* fallback = app->getDefaultActionProcessor();
  CmRef<GEditController> edits(new GEditController);
  auto* own = new GActionProcessor;
  own->addRef();
  CmRef<GActionProcessor> kept(own);  // outlives the window's reference
  edits->setActionProcessor(own);
  struct Case {
    int32_t state;
    GActionProcessorBase* current;
  };
  const Case cases[] = {{1, own}, {0, fallback}, {1, own}};
  for (const Case& c : cases) {
    FMessage activation("MsgWindowOnActivate");
    activation.setInt("State", c.state);
    EXPECT_EQ(edits->handleMessage(activation), 1);
    EXPECT_EQ(app->getActionProcessor(), c.current) << c.state;
  }
  // A window without a history of its own leaves the application's as it is.
  edits->setActionProcessor(nullptr);
  edits->setControllerFlags(GEditController::kNoActionProcessor);
  FMessage deactivation("MsgWindowOnActivate");
  deactivation.setInt("State", 0);
  EXPECT_EQ(edits->handleMessage(deactivation), 1);
  EXPECT_EQ(app->getActionProcessor(), own);
  app->setActionProcessor(nullptr);
}

TEST_F(Documents, TheMenuBuilderBindsTheStandardItemsToCommandsWithTheirFirstKeys) {
  CmRef<UMenuBar> bar(app->createMenuBar());
  UMenu* file = bar->findMenu("File");
  UMenu* edit = bar->findMenu("Edit");
  ASSERT_NE(file, nullptr);
  ASSERT_NE(edit, nullptr);
  struct Case {
    UMenu* menu;
    int32_t tag;
    const char* category;
    const char* name;
    const char* key;  // empty: none
  };
  const Case cases[] = {
      {file, 1, "File", "New", "Ctrl+N"},    {file, 2, "File", "Open", "Ctrl+O"},   {file, 3, "File", "Close", "Ctrl+W"},
      {file, 4, "File", "Save", "Ctrl+S"},   {file, 5, "File", "Save As", "Ctrl+Shift+S"},      {file, 6, "File", "Revert", ""},
      {file, 7, "File", "Quit", "Ctrl+Q"},   {edit, 8, "Edit", "Undo", "Ctrl+Z"},   {edit, 9, "Edit", "Redo", "Ctrl+Shift+Z"},
      {edit, 10, "Edit", "Cut", "Ctrl+X"},   {edit, 11, "Edit", "Copy", "Ctrl+C"},  {edit, 12, "Edit", "Paste", "Ctrl+V"},
      {edit, 14, "Edit", "Select All", "Ctrl+A"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UMenuItem* item = c.menu->findItem(c.tag);
    ASSERT_NE(item, nullptr);
    auto* command = dynamic_cast<GCommand*>(item->getTarget());
    ASSERT_NE(command, nullptr);
    EXPECT_TRUE(item->isEnabled());
    EXPECT_STREQ(command->category().text(), c.category);
    EXPECT_STREQ(command->name().text(), c.name);
    UKeyCode key;
    CmStr text;
    if (item->getKeyCode(key)) key.toString(text, false);
    EXPECT_STREQ(text.text(), c.key);
  }
  EXPECT_STREQ(file->findItem(7)->getName().text(), "quit item");
  // After Revert: a separator, the preferences, the key commands.
  const int32_t revert = file->indexOf(file->findItem(6));
  ASSERT_GE(revert, 0);
  EXPECT_TRUE(file->itemAt(revert + 1)->isSeparator());
  UMenuItem* preferences = file->itemAt(revert + 2);
  UMenuItem* keys = file->itemAt(revert + 3);
  ASSERT_NE(preferences, nullptr);
  ASSERT_NE(keys, nullptr);
  EXPECT_STREQ(preferences->getName().text(), "preferences item");
  EXPECT_STREQ(preferences->getTitle().text(), "Preferences...");
  EXPECT_STREQ(static_cast<GCommand*>(preferences->getTarget())->name().text(), "Preferences");
  EXPECT_STREQ(keys->getTitle().text(), "Key Commands...");
  EXPECT_STREQ(static_cast<GCommand*>(keys->getTarget())->name().text(), "Key Commands");
}

// Window layouts are in use from the application's construction: the manager exists, takes the
// workspace commands with their keys, and the application's end deletes it and switches them off.
TEST_F(Documents, TheWindowManagerIsEnabledWithTheApplicationAndGoesWithItsShutDown) {
  EXPECT_TRUE(UWindowManager::isEnabled());
  ASSERT_NE(UWindowManager::existing(), nullptr);
  EXPECT_TRUE(UWindowManager::existing()->isInitialized());
  GCommandManager& commands = GCommandManager::instance();
  for (const char* name : {"New", "Lock/Unlock Active Workspace", "Organize", "Workspace 1", "Workspace 9"})
    EXPECT_NE(commands.findCommand("Workspaces", name), nullptr) << name;
  app.reset();
  EXPECT_EQ(UWindowManager::existing(), nullptr);
  EXPECT_FALSE(UWindowManager::isEnabled());
}

TEST_F(Documents, TheStartupActionOpensTheLastDocumentInModeOneAndNothingWithoutOne) {
  // Mode 1's list lacks "Do Nothing": its first entry, stored as 0, opens the last document.
  app->setStartupAction(0);
  app->takeStartupAction();
  EXPECT_EQ(app->getDocuments().count(), 0);
  EXPECT_TRUE(hl::fileDialogs().empty());

  const FNPath last = writeNote("last.note", 5);
  writeNote("older.note", 4);
  app->addRecentDocument(last);
  app->takeStartupAction();
  ASSERT_EQ(app->getDocuments().count(), 1);
  EXPECT_EQ(documentAt(0)->number, 5);

  // With a document open, nothing more happens, whatever the action.
  app->setStartupAction(3);
  app->takeStartupAction();
  EXPECT_EQ(app->getDocuments().count(), 1);
  EXPECT_EQ(app->created, 0);
}

TEST_F(Documents, CtrlHeldAtStartShowsTheOptionsDialogUnlessADocumentIsOpen) {
  ScriptedAlerts alerts;
  alerts.scriptDialogs({ScriptedAlerts::DialogAnswer{GOpenDocumentOptions::kNewProject}});
  app->ctrlHeld = true;
  app->setStartupAction(3);  // would show the open dialog
  app->takeStartupAction();
  ASSERT_EQ(alerts.dialogs.size(), 1u);
  EXPECT_TRUE(hl::fileDialogs().empty());
  // "New Project" made a document through the start-up message.
  EXPECT_EQ(app->created, 1);
  EXPECT_EQ(app->startupTypes, (std::vector<int32_t>{0, 2}));

  app->takeStartupAction();
  EXPECT_EQ(alerts.dialogs.size(), 1u);
}

}  // namespace
