// The command manager's face for outside components: every operation's answers and errors, a
// plug-in handler in the dispatch, and the creator by id.
#include "framework/app/ICommandManager.h"

#include "framework/core/FHostClassEntry.h"
#include "tests/framework/app/CommandTestSupport.h"

using namespace command_test;

namespace {

// A plug-in's handler: handles "Plug" commands, refuses "Plug"/"No", wants "Plug"/"Edit" in editors.
class PlugHandler final : public IPlugCommandHandler, public IPlugEditorCommandHandler {
 public:
  // Answers just the editor interface and counts the reference it hands out, so a caller that
  // fails to give it back shows up in refs. For another id, *object is left unwritten.
  HRESULT queryInterface(const GUID& iid, void** object) override {
    if (isEqualGUID(iid, IID_IPlugEditorCommandHandler)) {
      ++refs;
      *object = static_cast<IPlugEditorCommandHandler*>(this);
      return S_OK;
    }
    return E_NOINTERFACE;
  }
  uint32_t addRef() override { return static_cast<uint32_t>(++refs); }
  // Reaching zero deletes nothing, as the handler lives on the test's stack; the count is there to
  // be read.
  uint32_t release() override { return static_cast<uint32_t>(--refs); }
  // Logs the call first, so even categories it does not handle appear in calls. E_NOTIMPL means
  // not its command, E_FAIL a refusal and S_OK done.
  HRESULT interpret(const char* category, const char* name, bool checkOnly) override {
    calls.push_back(std::string(checkOnly ? "check " : "run ") + category + "/" + name);
    if (std::string(category) != "Plug") return E_NOTIMPL;
    return std::string(name) == "No" ? E_FAIL : S_OK;
  }
  // Goes by the name alone and adds nothing to calls.
  HRESULT canInterpretInEditor(const char*, const char* name) override {
    return std::string(name) == "Edit" ? S_OK : S_FALSE;
  }
  int32_t refs = 0;
  std::vector<std::string> calls;
};

using Face = Layer;

}  // namespace

TEST_F(Face, EveryOperationAnswersAndRefusesBadArguments) {
  // Runs before the creation by id, so that the manager's class is known when it is asked for.
  runDeferredRegistrations();
  CmRef<IUnknown> made(createInstanceForUid(IID_ICommandManager));
  ICommandManager* face = GCommandManager::instance().getInterface();
  // Creating by id yields the singleton's own interface, not a second manager.
  ASSERT_EQ(made.get(), static_cast<IUnknown*>(face));
  made.detach();  // inert counting
  // Both calls answer 1, so the manager's life does not depend on its callers' counting.
  EXPECT_EQ(face->addRef(), 1u);
  EXPECT_EQ(face->release(), 1u);
  void* asked = nullptr;
  EXPECT_EQ(face->queryInterface(IID_ICommandManager, &asked), S_OK);
  EXPECT_EQ(asked, face);

  GCommandManager& manager = GCommandManager::instance();
  manager.registerCommands(GCommandManager::kApplicationCommands, GCommandManager::kApplicationCommandCount);
  EXPECT_EQ(face->registerCommand("Plug", "Go"), S_OK);
  EXPECT_EQ(face->registerCommand("Navigate", "Top"), S_OK);
  EXPECT_FALSE(manager.findCommand("Navigate", "Top")->canBeDisabled());  // an existing one too
  const int32_t plug = face->findCategory("Plug");
  // The application table fills the indices 0 to 2, so the first new category gets 3.
  EXPECT_EQ(plug, 3);
  EXPECT_EQ(face->getCategoryCount(), 4);
  // Marks both texts, so that a failing call which writes to its output can be noticed.
  const char* text = "untouched";
  const char* other = "untouched";
  // The calls run while the table is being built, in the order listed; the loop after it just
  // compares. With four categories, index 4 is the first one past the end.
  struct Case {
    const char* name;
    HRESULT result;
    HRESULT expected;
  } cases[] = {
      {"category name -1", face->getCategoryName(-1, &text), E_INVALIDARG},
      {"category name at count", face->getCategoryName(4, &text), E_INVALIDARG},
      {"category name null", face->getCategoryName(0, nullptr), E_INVALIDARG},
      {"category title at count", face->getCategoryTitle(4, &text), E_INVALIDARG},
      {"command name bad command", face->getCommandName(plug, 1, &text), E_INVALIDARG},
      {"command name bad category", face->getCommandName(9, 0, &text), E_INVALIDARG},
      {"command title null", face->getCommandTitle(plug, 0, nullptr), E_INVALIDARG},
      {"find command bad category", face->findCommand(-1, "Go"), E_INVALIDARG},
      {"find command null name", face->findCommand(plug, nullptr), E_INVALIDARG},
      {"last command null", face->getLastCommand(0, &text, nullptr), E_INVALIDARG},
      {"last command none yet", face->getLastCommand(0, &text, &other), S_FALSE},
      {"remove a handler never added", face->removeCommandHandler(nullptr), S_FALSE},
  };
  for (const Case& c : cases) EXPECT_EQ(c.result, c.expected) << c.name;
  EXPECT_STREQ(text, "untouched");
  EXPECT_EQ(face->getCommandCount(plug), 1);
  // A bad category index gives -1 here, whereas findCommand answers it with E_INVALIDARG and keeps
  // -1 for a name not found in a valid category.
  EXPECT_EQ(face->getCommandCount(4), -1);
  EXPECT_EQ(face->getCommandCount(-1), -1);
  EXPECT_EQ(face->findCommand(plug, "Go"), 0);
  EXPECT_EQ(face->findCommand(plug, "Stop"), -1);
  EXPECT_EQ(face->findCategory("None"), -1);
  ASSERT_EQ(face->getCategoryName(plug, &text), S_OK);
  EXPECT_STREQ(text, "Plug");
  ASSERT_EQ(face->getCommandTitle(plug, 0, &text), S_OK);
  EXPECT_STREQ(text, "Go");
  EXPECT_EQ(face->removeCommand("Plug", "Go"), S_OK);
  // The emptied category stays, so its index is still valid and the count is 0 rather than -1.
  EXPECT_EQ(face->getCommandCount(plug), 0);
}

TEST_F(Face, PlugInHandlersJoinTheDispatchAndFiringAnswersInComCodes) {
  ICommandManager* face = GCommandManager::instance().getInterface();
  PlugHandler handler;
  EXPECT_EQ(face->addCommandHandler(&handler), S_OK);
  // Adding takes one reference, which the removal at the end gives back.
  EXPECT_EQ(handler.refs, 1);
  face->registerCommand("Plug", "No");
  EXPECT_EQ(face->fireCommand("Plug", "Unregistered"), S_OK);  // still sent
  EXPECT_EQ(face->fireCommand("Plug", "No"), E_FAIL);
  // The handler answers E_NOTIMPL for "Other", so nobody takes the command and the result is
  // S_FALSE, not an error.
  EXPECT_EQ(face->fireCommand("Other", "Thing"), S_FALSE);
  EXPECT_EQ(face->canFireCommand("Plug", "Any"), S_OK);
  // The same refusal that made firing answer E_FAIL becomes S_FALSE when it is only asked about.
  EXPECT_EQ(face->canFireCommand("Plug", "No"), S_FALSE);
  EXPECT_EQ(handler.calls, (std::vector<std::string>{"run Plug/Unregistered", "run Plug/No", "run Other/Thing",
                                                     "check Plug/Any", "check Plug/No"}));
  const char* category = nullptr;
  const char* name = nullptr;
  // Index 0 is the latest command fired. Other/Thing counts although nobody took it, while the two
  // checks made after it do not.
  ASSERT_EQ(face->getLastCommand(0, &category, &name), S_OK);
  EXPECT_STREQ(category, "Other");
  EXPECT_STREQ(name, "Thing");

  CmRef<GAction> editing(new GAction("Plug", "Edit"));
  FMessage message("Interpret");
  message.setObject("Action", editing.get(), false);
  // The handler is asked for its editor interface, which wants "Edit"; the second message, named
  // "Other", gets S_FALSE and is not taken.
  EXPECT_TRUE(GCommandManager::instance().dispatchEditorMessage(nullptr, message));
  EXPECT_EQ(handler.refs, 1);  // the editor face was given back
  CmRef<GAction> notEditing(new GAction("Plug", "Other"));
  FMessage second("Interpret");
  second.setObject("Action", notEditing.get(), false);
  EXPECT_FALSE(GCommandManager::instance().dispatchEditorMessage(nullptr, second));

  EXPECT_EQ(face->removeCommandHandler(&handler), S_OK);
  EXPECT_EQ(handler.refs, 0);
  // A second removal finds nothing and must not release the handler again.
  EXPECT_EQ(face->removeCommandHandler(&handler), S_FALSE);
}
