// The command registry: categories, commands, handlers, macros and their menus.
#include "framework/app/GCommandManager.h"

#include <algorithm>
#include <new>
#include <string_view>

#include "framework/app/GAction.h"
#include "framework/app/UMenu.h"
#include "framework/app/UTranslator.h"
#include "framework/core/FMessage.h"
#include "framework/core/FMessenger.h"
#include "framework/ui/windows/controller/UController.h"

namespace {
// Constant texts, translated on first use.
UTranslatableText kCommandManagerMacros("Macros");
}  // namespace

// Keeps commands in named categories and ties them to keys, macros, menus and message handlers.
// Table rows pass through registerCommands and registerCommandWithKey to addCommand, which creates
// a missing category, stores the command and enters key assignments that were waiting for it.
// executeCommand runs a command directly on the main thread and posts a message from others, while
// action messages walk the handler list until one answers. Categories and key entries are owned;
// plain handlers and macro menus are uncounted, so their owners must take them out first.
CM_DEFINE_CLASS(GCommandManager, CmObject)

namespace {
GCommandManager* firstManager = nullptr;
GCommandManager::EditorHook editorHook = nullptr;
GCommandManager::AlternateSetHook alternateSetHook = nullptr;

UKeyCode keyOf(uint8_t character, uint8_t virtualKey, uint8_t modifiers) { return UKeyCode(character, virtualKey, modifiers); }
}  // namespace

// A name may repeat to give one command several keys: the second "Delete" row finds the command
// made by the first and adds its own key. Rows may share a character when the modifiers differ, as
// 'S' does with 4, 6 and 5.
const GCommandTableRow GCommandManager::kApplicationCommands[] = {
    {"File", "New", 'N', 0, 4},
    {"File", "Open", 'O', 0, 4},
    {"File", "Close", 'W', 0, 4},
    {"File", "Save", 'S', 0, 4},
    {"File", "Save New Version", 'S', 0, 6},
    {"File", "Save As", 'S', 0, 5},
    {"File", "Revert", 0, 0, 0},
    {"File", "Quit", 'Q', 0, 4},
    {"File", "Preferences", 0, 0, 0},
    {"File", "Key Commands", 0, 0, 0},
    {"Edit", "Undo", 'Z', 0, 4},
    {"Edit", "Redo", 'Z', 0, 5},
    {"Edit", "History", 0, 0, 0},
    {"Edit", "Cut", 'X', 0, 4},
    {"Edit", "Copy", 'C', 0, 4},
    {"Edit", "Paste", 'V', 0, 4},
    {"Edit", "Delete", 0, 22, 0},
    {"Edit", "Delete", 0, 1, 0},
    {"Edit", "Select All", 'A', 0, 4},
    {"Edit", "Select None", 'A', 0, 5},
    {"Navigate", "Left", 0, 11, 0},
    {"Navigate", "Right", 0, 13, 0},
    {"Navigate", "Up", 0, 12, 0},
    {"Navigate", "Down", 0, 14, 0},
    {"Navigate", "Add Left", 0, 11, 1},
    {"Navigate", "Add Right", 0, 13, 1},
    {"Navigate", "Add Up", 0, 12, 1},
    {"Navigate", "Add Down", 0, 14, 1},
    {"Navigate", "Top", 0, 10, 0},
    {"Navigate", "Bottom", 0, 9, 0},
};
const int32_t GCommandManager::kApplicationCommandCount =
    static_cast<int32_t>(sizeof(kApplicationCommands) / sizeof(kApplicationCommands[0]));

GCommandManager::GCommandManager() {
  // A later manager stays a plain registry: it does not list itself as a handler or register the
  // switch actions again.
  if (firstManager) return;
  firstManager = this;
  handlerList.push_back(this);
  GAction::registerSwitchActions();
}

// Clones categories and key entries so that each manager can release its own. Handlers, macro
// menus and pending assignments are not taken over, and the copy does not become firstManager.
GCommandManager::GCommandManager(const GCommandManager& other) : CmObject(other), flags(other.flags) {
  for (GCommandCategory* category : other.categories)
    if (auto* copy = static_cast<GCommandCategory*>(category->clone())) categories.push_back(copy);
  for (GKeyCommand* key : other.keys)
    if (auto* copy = static_cast<GKeyCommand*>(key->clone())) keys.push_back(copy);
}

GCommandManager::~GCommandManager() {
  clearKeyCommands();
  // Only the wrappers made for outside handlers are released; the other entries, such as this
  // manager itself, are uncounted.
  for (CmObject* handler : handlerList)
    if (auto* wrapper = dynamic_cast<GPlugCommandHandler*>(handler)) wrapper->release();
  for (GCommandCategory* category : categories) category->release();
  if (firstManager == this) firstManager = nullptr;
}

GCommandManager& GCommandManager::instance() {
  // The static object is built on the first call. If no manager exists by then, its constructor
  // makes it firstManager; otherwise the earlier manager is returned.
  static GCommandManager manager;
  return firstManager ? *firstManager : manager;
}

void GCommandManager::reset() {
  clearKeyCommands();
  std::vector<CmObject*> old;
  old.swap(handlerList);
  for (CmObject* handler : old)
    if (auto* wrapper = dynamic_cast<GPlugCommandHandler*>(handler)) wrapper->release();
  handlerList.push_back(this);
  for (GCommandCategory* category : categories) category->release();
  categories.clear();
  macroMenus.clear();
  flags = kPersistent;
  lastCommand() = GCommand();
}

GCommand& GCommandManager::lastCommand() {
  static GCommand record;
  return record;
}

// --- Registry ----------------------------------------------------------------------------------

int32_t GCommandManager::indexOfCategory(const char* name) const {
  // The first match wins, so of two categories with the same name only the earlier one is found.
  for (size_t i = 0; i < categories.size(); ++i)
    if (equalsText(categories[i]->name(), name ? name : "")) return static_cast<int32_t>(i);
  return -1;
}

GCommandCategory* GCommandManager::categoryAt(int32_t index) const {
  if (index < 0 || index >= countCategories()) return nullptr;
  return categories[static_cast<size_t>(index)];
}

GCommandCategory* GCommandManager::findCategory(const char* name) const { return categoryAt(indexOfCategory(name)); }

GCommand* GCommandManager::findCommand(const char* category, const char* name) const {
  GCommandCategory* found = findCategory(category);
  return found ? found->findCommand(name) : nullptr;
}

// Does not look for an existing category of that name; addCommand does so before calling. The new
// category goes to the end, where addCommand picks it up with back().
bool GCommandManager::addCategory(const char* name) {
  if (isRegistrationClosed()) return false;
  auto* category = new (std::nothrow) GCommandCategory(name);
  if (!category) return false;
  categories.push_back(category);
  return true;
}

bool GCommandManager::removeCategory(const char* name) {
  const int32_t index = indexOfCategory(name);
  if (index < 0) return false;
  GCommandCategory* category = categories[static_cast<size_t>(index)];
  categories.erase(categories.begin() + index);
  category->release();
  return false;
}

// Each refusal releases the command, so the caller must not release it again after a null result.
// Null is accepted, which lets callers pass a failed nothrow allocation straight in.
GCommand* GCommandManager::addCommand(GCommand* command) {
  if (!command) return nullptr;
  if (isRegistrationClosed()) {
    command->release();
    return nullptr;
  }
  GCommandCategory* category = findCategory(command->category().text());
  if (!category && addCategory(command->category().text())) category = categories.back();
  if (!category) {
    command->release();
    return nullptr;
  }
  category->addCommand(command);
  // Key assignments can be known before their command exists. They are gathered in a separate
  // vector, so the loop does not walk the manager's own tables while addKeyCommand works on them.
  std::vector<GKeyCommand*> waiting;
  findPendingKeyCommands(command->category().text(), command->name().text(), waiting);
  for (GKeyCommand* entry : waiting) addKeyCommand(entry->category().text(), entry->name().text(), entry->keyCode());
  deferChanged(1);
  return command;
}

// A given key selects the constructor, and the title is then ignored. The key is not entered in
// the key table here; registerCommandWithKey does that as a second step.
GCommand* GCommandManager::registerCommand(const char* category, const char* name, const UKeyCode* key,
                                           const char* title) {
  if (isRegistrationClosed()) return nullptr;
  GCommand* command = key ? new (std::nothrow) GCommand(category, name, *key) : new (std::nothrow) GCommand(category, name, title);
  return addCommand(command);
}

// Registering the same command again adds a key instead of making a second command. The key goes
// to two places: the command, as a default, and the key table.
GCommand* GCommandManager::registerCommandWithKey(const char* category, const char* name, const UKeyCode& key) {
  if (GCommand* existing = findCommand(category, name)) {
    existing->addDefaultKey(key);
    addKeyCommand(category, name, key);
    return existing;
  }
  GCommand* command = registerCommand(category, name, &key, nullptr);
  if (command) addKeyCommand(category, name, key);
  return command;
}

GCommand* GCommandManager::findOrCreateCommand(const char* category, const char* name, const char* title) {
  if (GCommand* existing = findCommand(category, name)) return existing;
  if (isRegistrationClosed()) return nullptr;
  return registerCommand(category, name, nullptr, title);
}

int32_t GCommandManager::executeCommand(const char* category, const char* name) {
  GCommand* registered = findCommand(category, name);
  GCommand* command = registered ? registered : new GCommand(category, name, nullptr);
  int32_t answer = 0;
  if (UController::instance && !UController::instance->isMainThread()) {
    if (FMessenger::instance) {
      auto* message = new FMessage("MenuSelect");
      command->addRef();  // the posted message keeps the command until it is delivered
      message->setObject("Command", command, true);
      FMessenger::instance->post(command, message, false);
    }
  } else {
    const int32_t result = command->execute(0);
    // Turns the sign of the command's answer into this method's codes: 1 becomes 0, -1 becomes
    // E_FAIL and 0 becomes 1.
    answer = result > 0 ? 0 : result < 0 ? E_FAIL : 1;
  }
  // Drops the temporary's creation reference; if it was posted, the reference added above keeps it
  // alive for the message.
  if (!registered) command->release();
  return answer;
}

int32_t GCommandManager::canExecuteCommand(const char* category, const char* name) {
  GCommand* registered = findCommand(category, name);
  if (registered) return registered->canExecute(nullptr) ? 0 : 1;
  GCommand temporary(category, name, nullptr);
  return temporary.canExecute(nullptr) ? 0 : 1;
}

void GCommandManager::registerCommands(const GCommandTableRow* table, int32_t rowCount) {
  if (!table || isRegistrationClosed()) return;
  for (int32_t i = 0; i < rowCount; ++i) {
    const GCommandTableRow& row = table[i];
    registerCommandWithKey(row.category, row.name, keyOf(row.character, row.virtualKey, row.modifiers));
  }
}

void GCommandManager::removeCommand(const char* category, const char* name) {
  GCommandCategory* found = findCategory(category);
  GCommand* command = found ? found->findCommand(name) : nullptr;
  if (!command) return;
  // Key entries refer to the command by name, so without this they would stay in the table after
  // it is gone.
  removeKeyCommandsOf(category, name);
  // The macros hold their steps uncounted: a removed command leaves them.
  if (GCommandCategory* macros = findCategory(kMacroCategory))
    for (GCommand* macro : macros->allCommands())
      if (auto* steps = dynamic_cast<GMacroCommand*>(macro))
        while (steps->removeStep(command)) {
        }
  // This may drop the last reference, so the macros' uncounted pointers have to be gone by now and
  // the command must not be used afterwards.
  found->removeCommand(command);
  deferChanged(1);
  if (category && std::string_view(category) == kMacroCategory) updateMacroMenus();
}

void GCommandManager::removeAllCommands() {
  clearKeyCommands();
  while (!categories.empty()) {
    GCommandCategory* category = categories.front();
    CmStr name = category->name();
    while (category->commandCount() > 0) {
      const int32_t before = category->commandCount();
      removeCommand(name.text(), category->commandAt(0)->name().text());
      // A removal that leaves the count unchanged would repeat forever, so the loop gives up and
      // lets removeCategory take what remains.
      if (category->commandCount() == before) break;
    }
    removeCategory(name.text());
  }
}

// Key entries are matched by oldName after the command already has its new name, so oldName must
// not point into the command's own text.
void GCommandManager::renameCommand(const char* category, const char* oldName, const char* newName) {
  GCommand* command = findCommand(category, oldName);
  if (!command) return;
  command->setName(newName);
  command->setTitle(newName);
  bool any = false;
  for (GKeyCommand* key : keys) {
    if (!key->names(category, oldName)) continue;
    key->setName(newName);
    any = true;
  }
  if (!any) return;
  // The table is ordered by command, so a new name can move entries. The stable sort leaves
  // entries that compare equal in their former sequence.
  std::stable_sort(keys.begin(), keys.end(), [](GKeyCommand* a, GKeyCommand* b) { return a->compare(b) < 0; });
  setMenuShortcut(command, mainKeyOf(category, newName));
}

// --- Handlers and dispatch ---------------------------------------------------------------------

void GCommandManager::addCommandHandler(CmObject* handler) {
  if (!handler || std::find(handlerList.begin(), handlerList.end(), handler) != handlerList.end()) return;
  handlerList.push_back(handler);
}

void GCommandManager::removeCommandHandler(CmObject* handler) { std::erase(handlerList, handler); }

int32_t GCommandManager::askHandlers(FMessage& message) {
  // A handler may take itself out while it answers: walk a copy.
  const std::vector<CmObject*> current = handlerList;
  for (CmObject* handler : current) {
    // Skips a handler that was removed earlier in this walk, since its uncounted pointer may no
    // longer be valid.
    if (std::find(handlerList.begin(), handlerList.end(), handler) == handlerList.end()) continue;
    // Any non-zero answer ends the walk, so a refusal of -1 also keeps later handlers from being
    // asked.
    if (int32_t answer = handler->handleMessage(message)) return answer;
  }
  return 0;
}

bool GCommandManager::dispatchEditorMessage(CmObject* view, FMessage& message) {
  (void)view;
  auto* action = dynamic_cast<GAction*>(message.getObject("Action"));
  if (!action) return false;
  FMessage question("EditorCanInterpret");
  question.setObject("Action", action, false);
  const std::vector<CmObject*> current = handlerList;
  // The first handler to say yes decides the result: if it then answers the message itself with 0
  // or less, no later handler is tried.
  for (CmObject* handler : current)
    if (handler->handleMessage(question) > 0) return handler->handleMessage(message) > 0;
  return false;
}

// As a handler, the manager knows one action by name and returns 0 for others, so askHandlers goes
// on. The check answers 1 without consulting the hook; only the real run can give -1.
int32_t GCommandManager::handleMessage(FMessage& message) {
  const bool interpret = message.isMessage("Interpret");
  if (interpret || message.isMessage("CanInterpret")) {
    auto* action = dynamic_cast<GAction*>(message.getObject("Action"));
    if (!action || !equalsText(action->name(), "Toggle Alternate Key Commands")) return 0;
    if (!interpret) return 1;
    return alternateSetHook && alternateSetHook() ? 1 : -1;
  }
  if (message.isMessage("PerformAction")) {
    if (auto* action = dynamic_cast<GAction*>(message.getObject("Action"))) action->perform();
    return 1;
  }
  return 0;
}

void GCommandManager::setEditorHook(EditorHook hook) { editorHook = hook; }

void GCommandManager::setAlternateSetHook(AlternateSetHook hook) { alternateSetHook = hook; }

int32_t GCommandManager::editKeyCommands(int32_t flag) {
  if (flag == 0 && editorHook) editorHook(*this);
  return 0;
}

// --- Macros ------------------------------------------------------------------------------------

GMacroCommand* GCommandManager::createMacro(const char* name, const char* title) {
  if (!areMacrosEnabled() || isRegistrationClosed()) return nullptr;
  // An existing command of that name is reused; the cast gives null if it is not a macro.
  if (GCommand* existing = findCommand(kMacroCategory, name)) return dynamic_cast<GMacroCommand*>(existing);
  auto* macro = static_cast<GMacroCommand*>(addCommand(new (std::nothrow) GMacroCommand(name, title)));
  if (macro) updateMacroMenus();
  return macro;
}

GMacroCommand* GCommandManager::addMacro(const char* name, const UKeyCode& key) {
  if (!areMacrosEnabled() || isRegistrationClosed()) return nullptr;
  if (GCommand* existing = findCommand(kMacroCategory, name)) {
    auto* macro = dynamic_cast<GMacroCommand*>(existing);
    if (!macro) return nullptr;
    macro->addDefaultKey(key);
    addKeyCommand(kMacroCategory, name, key);
    return macro;
  }
  auto* macro = static_cast<GMacroCommand*>(addCommand(new (std::nothrow) GMacroCommand(name, key)));
  if (!macro) return nullptr;
  addKeyCommand(kMacroCategory, name, key);
  // Comes after the key is entered, because fillMacroMenu asks mainKeyOf for the shortcut to show.
  updateMacroMenus();
  return macro;
}

UMenu* GCommandManager::createMacroMenu() {
  if (!areMacrosEnabled()) return nullptr;
  auto* menu = new (std::nothrow) UMenu(kCommandManagerMacros.text(), UMenu::kValueMenu);
  if (!menu) return nullptr;
  macroMenus.push_back(menu);
  fillMacroMenu(*menu);
  return menu;
}

void GCommandManager::fillMacroMenu(UMenu& menu) {
  // Cleared before the checks, so a menu refilled after macros were switched off ends up empty
  // instead of keeping old items.
  menu.removeAllItems();
  if (!areMacrosEnabled()) return;
  GCommandCategory* macros = findCategory(kMacroCategory);
  if (!macros) return;
  for (GCommand* macro : macros->allCommands()) {
    UMenuItem* item = menu.addItem(macro->title().text(), -1, macro);
    if (item) item->setKeyCode(mainKeyOf(kMacroCategory, macro->name().text()));
  }
}

void GCommandManager::updateMacroMenus() {
  for (UMenu* menu : macroMenus) fillMacroMenu(*menu);
}

// Until this runs, updateMacroMenus keeps refilling the menu through its uncounted pointer, so it
// must come before the menu is destroyed.
void GCommandManager::removeMacroMenu(UMenu* menu) { std::erase(macroMenus, menu); }
