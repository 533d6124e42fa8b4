// The command registry: the application table and its default keys, firing, the idle road,
// disabling, macros and their menus; what the application's hooks hear of them.
#include "framework/app/GCommandManager.h"

#include "framework/app/UApplication.h"
#include "framework/app/UMenu.h"
#include "framework/ui/windows/controller/IApplicationHooks.h"
#include "tests/framework/app/CommandTestSupport.h"

using namespace command_test;

namespace {

// Drives the singleton command manager from lookup through firing to removal and checks what comes
// out at each end. SetUp puts the application table into the manager before each test, so expected
// counts, keys and names rest on that table plus what the test adds. Fired commands travel along
// the handler chain to Recorder objects, which log them as "Interpret Category/Name". The manager
// outlives a test, so handlers on a test's stack are removed before their scope ends.
class Commands : public Layer {
 protected:
  void SetUp() override {
    Layer::SetUp();
    // The table is filled again for each test, because tests remove and rename its commands; one
    // of them leaves the manager with no categories at all.
    manager().registerCommands(GCommandManager::kApplicationCommands, GCommandManager::kApplicationCommandCount);
  }
  static GCommandManager& manager() { return GCommandManager::instance(); }
  // Joins the key texts in the order findKeyCommands gives them, so an expectation such as "Del
  // Backspace" checks the order too. An empty string means that no key was found; it does not tell
  // whether the command exists.
  static std::string keysOf(const char* category, const char* name) {
    std::vector<GKeyCommand*> found;
    manager().findKeyCommands(category, name, found);
    std::string out;
    for (GKeyCommand* key : found) {
      CmStr text;
      key->keyCode().toString(text);
      out += (out.empty() ? "" : " ") + std::string(text.text());
    }
    return out;
  }
};

// Records each macro step's action in the default processor, as an editor would.
std::string stepLog;
// Needs GActionProcessorBase::defaultProcessor to be set, as it is used without a check. The
// action is given an executor that writes to stepLog and is then performed, which is how a step
// ends up in the processor's undo stack.
void recordStep(GAction& action) {
  auto* executor = new LogExecutor(action.name().text(), &stepLog);
  executor->attach(&action, action.name().text());
  // Dropped only after the attach: the perform below still needs the executor, so the creator's
  // reference may go once the action has been given it.
  executor->release();
  GActionProcessorBase::defaultProcessor->perform(&action);
}

}  // namespace

TEST_F(Commands, TheApplicationTableGivesEachRowsKeyToItsFirstOwner) {
  // These are Edit, File and Navigate; a category added by a test therefore becomes the fourth.
  EXPECT_EQ(manager().countCategories(), 3);
  GCommand* remove = manager().findCommand("Edit", "Delete");
  ASSERT_NE(remove, nullptr);
  EXPECT_EQ(remove->defaultKeyCount(), 2);
  EXPECT_EQ(keysOf("Edit", "Delete"), "Del Backspace");
  EXPECT_EQ(keysOf("File", "Save As"), "Ctrl+Shift+S");
  EXPECT_EQ(keysOf("File", "Revert"), "");
  // A later row whose key is taken keeps it only as a default key.
  GCommand* later = manager().registerCommandWithKey("Tools", "Erase", UKeyCode(0, UKeyCode::kDelete, 0));
  ASSERT_NE(later, nullptr);
  EXPECT_EQ(later->defaultKeyCount(), 1);
  EXPECT_EQ(keysOf("Tools", "Erase"), "");
  // The refused registration must not disturb the table: the key still leads to Edit/Delete, not
  // to Tools/Erase.
  EXPECT_EQ(manager().findKeyCommand(UKeyCode(0, UKeyCode::kDelete, 0))->name(), "Delete");
  // No title was passed at registration, so the name serves as the title.
  EXPECT_EQ(std::string(later->title().text()), "Erase");
}

TEST_F(Commands, FiringBuildsTheActionAndKeepsTheLastCommandOutsideFile) {
  Recorder recorder;
  manager().addCommandHandler(&recorder);
  EXPECT_EQ(manager().findCommand("Edit", "Copy")->execute(0), 1);
  EXPECT_EQ(GCommandManager::lastCommand().name(), "Copy");
  EXPECT_EQ(manager().findCommand("File", "Save")->execute(0), 1);
  // Save was fired after Copy and was handled, yet the last command is still Copy, because firing
  // in the category "File" does not replace it.
  EXPECT_EQ(GCommandManager::lastCommand().name(), "Copy");
  EXPECT_EQ(recorder.log, (std::vector<std::string>{"Interpret Edit/Copy", "Interpret File/Save"}));

  // "Edit"/"Undo" cannot be disabled; a command of another name can.
  GCommand* undo = manager().findCommand("Edit", "Undo");
  EXPECT_FALSE(undo->setEnabled(false));
  EXPECT_TRUE(undo->isEnabled());
  GCommand* top = manager().findCommand("Navigate", "Top");
  EXPECT_TRUE(top->setEnabled(false));
  // A disabled command answers -1 without reaching the handler, so the log keeps its two entries
  // from Copy and Save.
  EXPECT_EQ(top->execute(0), -1);
  EXPECT_EQ(recorder.log.size(), 2u);
  top->setEnabled(true);

  // A menu asks and chooses through messages.
  FMessage can("MenuCanSelect");
  // The command is enabled again, so the -1 answered to "MenuCanSelect" below comes from the
  // handler's refusal and not from the command's own state.
  recorder.canAnswer = -1;
  EXPECT_EQ(top->handleMessage(can), -1);
  FMessage select("MenuSelect");
  // canAnswer is still -1 here: choosing the item fires the command whatever the handler answers
  // to the question before it.
  EXPECT_EQ(top->handleMessage(select), 1);
  EXPECT_EQ(recorder.log.back(), "Interpret Navigate/Top");
  manager().removeCommandHandler(&recorder);
}

TEST_F(Commands, ACommandFiredFromTheIdleDispatchRunsOnALaterDelivery) {
  class IdleFirer final : public CmObject {
   public:
    CM_DECLARE_CLASS_NAME(IdleFirer, CmObject)
    int32_t handleMessage(FMessage& message) override {
      // The guard limits the firing to one, however often "Idle" arrives, so the log can be
      // compared with a single entry.
      if (message.isMessage("Idle") && !fired) {
        fired = true;
        answer = GCommandManager::instance().findCommand("Edit", "Cut")->execute(0);
      }
      return 1;
    }
    bool fired = false;
    int32_t answer = 0;
  } firer;
  Recorder recorder;
  manager().addCommandHandler(&recorder);
  controller->addIdleReceiver(&firer);
  controller->onIdle(false);  // the pass skips the delivery right after the post
  // The answer is already 1 while the log is still empty: from the idle dispatch, execute reports
  // that the command was accepted, not that a handler has run it.
  EXPECT_EQ(firer.answer, 1);
  EXPECT_TRUE(recorder.log.empty());
  // Delivers the message that the firing posted; only now does the handler see Edit/Cut.
  messenger.dispatchPending();
  EXPECT_EQ(recorder.log, (std::vector<std::string>{"Interpret Edit/Cut"}));
  // Both firer and recorder are local objects, so they are unhooked before the test returns.
  controller->removeIdleReceiver(&firer);
  manager().removeCommandHandler(&recorder);
}

TEST_F(Commands, MacrosRecordOneGroupEvenWhenAStepRefusesOrNests) {
  manager().setMacrosEnabled(true);
  GActionProcessor processor;
  // The static pointer now refers to a local object. recordStep performs its actions there, and
  // the end of the test must reset it.
  GActionProcessorBase::defaultProcessor = &processor;
  // This handler accepts Edit commands with 1 and runs recordStep for them; the one below refuses
  // its category with -1. Together they give the macro one step that succeeds and one that fails.
  Recorder doer("Edit", 1);
  doer.work = &recordStep;
  Recorder refuser("Refuse", -1);
  manager().addCommandHandler(&doer);
  manager().addCommandHandler(&refuser);
  GCommand* cut = manager().findCommand("Edit", "Cut");
  GCommand* refused = manager().registerCommand("Refuse", "Never", nullptr, nullptr);

  GMacroCommand* macro = manager().createMacro("Cut Twice", nullptr);
  ASSERT_NE(macro, nullptr);
  macro->appendStep(cut);
  macro->appendStep(refused);
  macro->appendStep(cut);  // never reached
  // Cut answers 1 and is recorded, Refuse/Never answers -1 and ends the run, so the second Cut is
  // skipped. The macro still answers 1, and its group holds the single action done before the
  // refusal.
  EXPECT_EQ(macro->execute(0), 1);
  ASSERT_EQ(processor.getUndoStack().size(), 1u);
  GAction* group = processor.getUndoStack().front();
  EXPECT_EQ(group->category(), "Macro");
  EXPECT_EQ(group->countSubActions(false), 1);

  GMacroCommand* outer = manager().createMacro("Outer", nullptr);
  GMacroCommand* inner = manager().createMacro("Inner", nullptr);
  inner->appendStep(cut);
  outer->appendStep(inner);
  outer->appendStep(cut);
  EXPECT_EQ(outer->execute(0), 1);
  // The stack grows from 1 to 2, not to 3: Inner runs inside Outer's group and adds no undo entry
  // of its own.
  ASSERT_EQ(processor.getUndoStack().size(), 2u);
  EXPECT_EQ(processor.getUndoStack().back()->name(), "Outer");
  // One sub-action comes from Inner's step and one from Outer's own Cut.
  EXPECT_EQ(processor.getUndoStack().back()->countSubActions(false), 2);
  // The nested run must leave no group open, or later actions would be collected into it.
  EXPECT_EQ(GActionProcessorBase::currentGroup, nullptr);

  manager().removeCommandHandler(&doer);
  manager().removeCommandHandler(&refuser);
  // The recorded actions are dropped and the static pointer is reset while processor is still
  // alive; otherwise the next user of defaultProcessor would reach a dead object.
  processor.clear();
  GActionProcessorBase::defaultProcessor = nullptr;
}

TEST_F(Commands, MacroMenusFollowTheMacroCategory) {
  EXPECT_EQ(manager().createMacroMenu(), nullptr);  // macros off
  manager().setMacrosEnabled(true);
  GMacroCommand* first = manager().addMacro("First", UKeyCode('q', 0, UKeyCode::kAlt));
  manager().createMacro("Second", "The second");
  UMenu* menu = manager().createMacroMenu();
  ASSERT_NE(menu, nullptr);
  ASSERT_EQ(menu->countItems(), 2);
  // The item's target is the command itself, the object that answers "MenuCanSelect" and
  // "MenuSelect".
  EXPECT_EQ(menu->getItem(0)->getTarget(), first);
  UKeyCode shown;
  EXPECT_TRUE(menu->getItem(0)->getKeyCode(shown));
  // Registered as 'q' with Alt, the key comes back as 'Q': letters are kept in upper case.
  EXPECT_EQ(shown.character, 'Q');
  EXPECT_EQ(menu->getItem(1)->getTitle(), "The second");
  EXPECT_EQ(menu->getItem(1)->getTag(), -1);

  manager().removeCommand("Edit", "Copy");  // another category: the menu stays
  EXPECT_EQ(menu->countItems(), 2);
  manager().removeCommand("Macro", "First");
  // The menu made earlier is updated in place, without being created again.
  ASSERT_EQ(menu->countItems(), 1);
  EXPECT_EQ(menu->getItem(0)->getTitle(), "The second");
  // The manager lets go of the menu before the test drops its own reference, so later macro
  // changes do not touch it.
  manager().removeMacroMenu(menu);
  menu->release();
}

TEST_F(Commands, RemovedCommandsLeaveMacrosAndRenamingMovesItsKeys) {
  manager().setMacrosEnabled(true);
  GMacroCommand* macro = manager().createMacro("Copies", nullptr);
  macro->appendStep(manager().findCommand("Edit", "Copy"));
  manager().removeCommand("Edit", "Copy");
  EXPECT_TRUE(macro->steps().empty());  // no step left pointing at the released command

  manager().renameCommand("Edit", "Cut", "Snip");
  EXPECT_EQ(manager().findCommand("Edit", "Cut"), nullptr);
  // The key entries follow the command to its new name, so Ctrl+X still works after the renaming.
  EXPECT_EQ(keysOf("Edit", "Snip"), "Ctrl+X");
  EXPECT_EQ(std::string(manager().findCommand("Edit", "Snip")->title().text()), "Snip");
  manager().removeAllCommands();
  EXPECT_EQ(manager().countCategories(), 0);
  EXPECT_TRUE(manager().keyTable().empty());
}

TEST_F(Commands, TheApplicationsHooksHearFiredCommandsMenusGoingAndTheActionsNobodyTook) {
  class Hooks final : public IApplicationHooks {
   public:
    void startRunning() override {}
    const char* getTitle() override { return ""; }
    bool mayQuit() override { return true; }
    bool handleKey(const UKeyCode&) override { return false; }
    // The recorder returned here stands at the end of the dispatch chain and gets what the added
    // handlers did not take.
    CmObject* getMessageReceiver() override { return &last; }
    void recordUsage(const char* event, const char* item, int32_t count) override {
      usage.push_back(std::string(event) + " " + item + " " + std::to_string(count));
    }
    // The menu is on its way out, so its address is kept for comparison and not used further.
    void menuDestroyed(IMenu* menu) override { gone.push_back(menu); }
    Recorder last;
    std::vector<std::string> usage;
    std::vector<IMenu*> gone;
  } hooks;
  controller->setApplicationHooks(&hooks);
  Recorder taker("File");
  manager().addCommandHandler(&taker);
  EXPECT_EQ(manager().findCommand("Edit", "Copy")->execute(0), 1);
  EXPECT_EQ(manager().findCommand("File", "Save")->execute(0), 1);
  GCommand* top = manager().findCommand("Navigate", "Top");
  top->setEnabled(false);
  EXPECT_EQ(top->execute(0), -1);  // a disabled command is not counted
  // Usage is counted for each enabled command fired, whether a handler or the application took it.
  EXPECT_EQ(hooks.usage, (std::vector<std::string>{"GCommandFire-Edit Copy 1", "GCommandFire-File Save 1"}));
  // The handler took Save; Copy went on to the application at the chain's end.
  EXPECT_EQ(hooks.last.log, (std::vector<std::string>{"Interpret Edit/Copy"}));
  manager().removeCommandHandler(&taker);

  auto* menu = new UMenu("Edit");
  // The interface pointer is taken before the release, since the menu must not be touched
  // afterwards, and it may differ from the UMenu address.
  IMenu* face = menu;
  menu->release();
  EXPECT_EQ(hooks.gone, (std::vector<IMenu*>{face}));
  // hooks is a local object, so the controller must forget it before the test ends.
  controller->setApplicationHooks(nullptr);

  // The application object is the hooks while it lives.
  {
    UApplication application(UController::kApplicationMode, "Tester");
    EXPECT_EQ(currentApplicationHooks(), &application);
    EXPECT_EQ(currentApplicationHooks()->getMessageReceiver(), &application);
  }
  EXPECT_EQ(currentApplicationHooks(), nullptr);
}
