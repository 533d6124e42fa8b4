// The command manager's face for outside components and the wrapper of their handlers.
#include <new>

#include "framework/app/GAction.h"
#include "framework/app/GCommandManager.h"
#include "framework/core/FMessage.h"
#include "framework/core/FMessenger.h"
#include "framework/ui/windows/controller/UController.h"

// Gives outside components a COM-style view of the registry and lets their handlers join the
// action dispatch. Asking the manager for IID_ICommandManager yields its embedded face, whose
// calls go on to the owning manager and turn its answers into HRESULTs or indexes. An outside
// handler is put in a GPlugCommandHandler, which sits in the manager's handler list and translates
// action messages into interface calls. The face does no counting of its own, so it is valid only
// as long as its manager.
HRESULT GCommandManager::queryInterface(const GUID& iid, void** object) {
  if (object && isEqualGUID(iid, IID_ICommandManager)) {
    *object = static_cast<ICommandManager*>(&face);
    return S_OK;
  }
  return CmObject::queryInterface(iid, object);
}

GCommand* GCommandManager::Face::commandAt(int32_t categoryIndex, int32_t commandIndex) {
  GCommandCategory* category = owner.categoryAt(categoryIndex);
  return category ? category->commandAt(commandIndex) : nullptr;
}

HRESULT GCommandManager::Face::registerCommand(const char* category, const char* name) {
  GCommand* command = owner.findOrCreateCommand(category, name, nullptr);
  if (!command) return S_FALSE;
  // Applies to a command that was already registered as well as to a new one.
  command->setCanBeDisabledFlag(false);
  return S_OK;
}

// Answers S_OK even when there was no such command to remove.
HRESULT GCommandManager::Face::removeCommand(const char* category, const char* name) {
  owner.removeCommand(category, name);
  return S_OK;
}

HRESULT GCommandManager::Face::addCommandHandler(IPlugCommandHandler* handler) {
  auto* wrapper = new (std::nothrow) GPlugCommandHandler(handler);
  if (!wrapper) return E_FAIL;
  // The list holds the wrapper's creation reference, which is given back by removeCommandHandler,
  // reset or the manager's destructor. Each call makes a new wrapper, so a handler added twice is
  // asked twice.
  owner.handlerList.push_back(wrapper);
  return S_OK;
}

HRESULT GCommandManager::Face::removeCommandHandler(IPlugCommandHandler* handler) {
  for (CmObject* entry : owner.handlerList) {
    auto* wrapper = dynamic_cast<GPlugCommandHandler*>(entry);
    if (!wrapper || wrapper->wrapped() != handler) continue;
    // Taken off the list before its release, so no dead pointer stays behind. The erase also
    // invalidates the loop's iterators, which is why the method returns right after this one
    // match.
    owner.removeCommandHandler(wrapper);
    wrapper->release();
    return S_OK;
  }
  return S_FALSE;
}

HRESULT GCommandManager::Face::fireCommand(const char* category, const char* name) {
  GCommand* command = owner.findCommand(category, name);
  UController* controller = UController::instance;
  if (!controller || controller->isMainThread()) {
    // Declared outside the inner block so that an unregistered command stays alive until execute
    // has returned.
    CmRef<GCommand> temporary;
    if (!command) {
      temporary = CmRef<GCommand>(new (std::nothrow) GCommand(category, name, static_cast<const char*>(nullptr)));
      command = temporary.get();
    }
    if (!command) return E_FAIL;
    // Only exactly 1 and -1 have their own codes; 0 or any other answer becomes S_FALSE.
    switch (command->execute(0)) {
      case 1: return S_OK;
      case -1: return E_FAIL;
      default: return S_FALSE;
    }
  }
  // Another thread: the command runs when the user-interface thread delivers the message.
  FMessenger* messenger = FMessenger::instance;
  if (!messenger) return E_FAIL;
  auto* message = new (std::nothrow) FMessage("MenuSelect");
  if (!message) return E_FAIL;
  if (command) {
    message->setObject("Command", command, false);
    messenger->post(command, message, false);
    return S_OK;
  }
  auto* temporary = new (std::nothrow) GCommand(category, name, static_cast<const char*>(nullptr));
  if (!temporary) {
    // The message has not been posted yet, so it is still this method's to release.
    message->release();
    return E_FAIL;
  }
  message->setObject("Command", temporary, true);  // the message owns it and keeps it alive
  messenger->post(temporary, message, false);
  return S_OK;
}

HRESULT GCommandManager::Face::canFireCommand(const char* category, const char* name) {
  if (GCommand* command = owner.findCommand(category, name)) return command->canExecute(nullptr) ? S_OK : S_FALSE;
  GCommand temporary(category, name, static_cast<const char*>(nullptr));
  return temporary.canExecute(nullptr) ? S_OK : S_FALSE;
}

int32_t GCommandManager::Face::getCategoryCount() { return owner.countCategories(); }

HRESULT GCommandManager::Face::getCategoryName(int32_t index, const char** text) {
  GCommandCategory* category = owner.categoryAt(index);
  if (!category || !text) return E_INVALIDARG;
  *text = category->name().text();
  return S_OK;
}

// A null name is turned away here, because indexOfCategory would compare it as an empty text.
int32_t GCommandManager::Face::findCategory(const char* name) { return name ? owner.indexOfCategory(name) : -1; }

HRESULT GCommandManager::Face::getCategoryTitle(int32_t index, const char** text) {
  GCommandCategory* category = owner.categoryAt(index);
  if (!category || !text) return E_INVALIDARG;
  *text = category->title().text();
  return S_OK;
}

int32_t GCommandManager::Face::getCommandCount(int32_t categoryIndex) {
  GCommandCategory* category = owner.categoryAt(categoryIndex);
  // -1 marks a bad index, so it can be told apart from a category with 0 commands.
  return category ? category->commandCount() : -1;
}

HRESULT GCommandManager::Face::getCommandName(int32_t categoryIndex, int32_t commandIndex, const char** text) {
  GCommand* command = commandAt(categoryIndex, commandIndex);
  if (!command || !text) return E_INVALIDARG;
  *text = command->name().text();
  return S_OK;
}

HRESULT GCommandManager::Face::getCommandTitle(int32_t categoryIndex, int32_t commandIndex, const char** text) {
  GCommand* command = commandAt(categoryIndex, commandIndex);
  if (!command || !text) return E_INVALIDARG;
  *text = command->title().text();
  return S_OK;
}

int32_t GCommandManager::Face::findCommand(int32_t categoryIndex, const char* name) {
  GCommandCategory* category = owner.categoryAt(categoryIndex);
  // The error code is negative as an int32_t, so callers can tell it from a valid index by its
  // sign.
  if (!category || !name) return static_cast<int32_t>(E_INVALIDARG);
  return category->indexOf(name);
}

HRESULT GCommandManager::Face::getLastCommand(int32_t reserved, const char** category, const char** name) {
  (void)reserved;
  if (!category || !name) return E_INVALIDARG;
  const GCommand& last = GCommandManager::lastCommand();
  // Nothing has been recorded yet, or reset() cleared it; both output pointers are then left
  // unchanged.
  if (last.category().isEmpty() || last.name().isEmpty()) return S_FALSE;
  *category = last.category().text();
  *name = last.name().text();
  return S_OK;
}

// --- GPlugCommandHandler -----------------------------------------------------------------------

GPlugCommandHandler::GPlugCommandHandler(IPlugCommandHandler* wrapped) : handler(wrapped) {
  if (handler) handler->addRef();
}

GPlugCommandHandler::GPlugCommandHandler(const GPlugCommandHandler& other) : CmObject(other), handler(other.handler) {
  // The copy takes its own reference, since each wrapper's destructor releases one.
  if (handler) handler->addRef();
}

GPlugCommandHandler::~GPlugCommandHandler() {
  if (handler) handler->release();
}

int32_t GPlugCommandHandler::handleMessage(FMessage& message) {
  if (!handler) return 0;
  auto* action = dynamic_cast<GAction*>(message.getObject("Action"));
  const bool check = message.isMessage("CanInterpret");
  if (check || message.isMessage("Interpret")) {
    if (!action) return 0;
    // The check flag tells the handler whether it is only being asked or should act. S_OK becomes
    // 1, E_FAIL becomes -1, which ends the manager's walk as a refusal, and S_FALSE becomes 0, so
    // the next handler is asked.
    const HRESULT result = handler->interpret(action->category().text(), action->name().text(), check);
    if (result == S_OK) return 1;
    return result == E_FAIL ? -1 : 0;
  }
  if (message.isMessage("EditorCanInterpret")) {
    if (!action) return 0;
    void* face = nullptr;
    // Editor support is optional: a handler without this interface answers 0 and is passed over. A
    // successful query hands out a reference, which the release below gives back.
    if (handler->queryInterface(IID_IPlugEditorCommandHandler, &face) != S_OK || !face) return 0;
    auto* editor = static_cast<IPlugEditorCommandHandler*>(face);
    const bool wants = editor->canInterpretInEditor(action->category().text(), action->name().text()) == S_OK;
    editor->release();
    return wants ? 1 : 0;
  }
  return 0;
}
