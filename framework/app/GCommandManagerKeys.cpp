// The key table: assignments, key presses, menu shortcuts, and the files that keep them
// ("Key Commands.xml" in the attribute form, the legacy "Key Commands.bin" only read).
#include <algorithm>
#include <new>

#include "framework/app/GCommandManager.h"
#include "framework/app/UMenu.h"
#include "framework/app/UTranslator.h"
#include "framework/core/FAttributes.h"
#include "framework/core/FBinaryArchive.h"
#include "framework/core/FClassArchive.h"
#include "framework/core/FHostClassEntry.h"
#include "framework/persistence/FXmlArchive.h"
#include "framework/runtime/FDefaultPool.h"
#include "framework/runtime/FNFileSystem.h"
#include "framework/runtime/FNPath.h"
#include "framework/runtime/FAlertFromThread.h"

namespace {
// Constant texts, translated on first use.
UTranslatableText kCommandManagerKeysCouldNotReadKeycommands("Could not read keycommands");
}  // namespace

namespace {
// Null until setMenuBarWalker is called. While it is null, forEachMenuItemOf returns at once, so
// the table can be used without any menus.
GCommandManager::MenuBarWalker menuBarWalker = nullptr;

// A press of Shift, Ctrl or Alt alone is also a key code with its own virtual key. performKey
// turns it down before the table is searched.
bool isModifierAlone(const UKeyCode& key) {
  return key.virtualKey == UKeyCode::kShiftKey || key.virtualKey == UKeyCode::kCtrlKey || key.virtualKey == UKeyCode::kAltKey;
}

// The table keeps characters in lower case, menus show them in upper case: 's' becomes 'S'. The
// change is made on a copy, so the entry's own key and lookup value stay as they are.
UKeyCode shownKey(const UKeyCode& key) {
  UKeyCode shown = key;
  shown.character = latin1Upper(shown.character);
  return shown;
}

IUnknown* commandManagerFace() { return GCommandManager::instance().getInterface(); }

void registerCommandManager() { registerUidCreator(IID_ICommandManager, &commandManagerFace); }
// The constant exists only for its initializer, which queues the registration during static
// initialization. Registering passes on just the address of commandManagerFace, so it does not
// itself touch the manager.
[[maybe_unused]] const bool creatorQueued = addDeferredRegistration(&registerCommandManager);

[[maybe_unused]] const bool hooksRegistered = [] {
  // The store frees its hook lists with its process-wide object: make it first (no file I/O).
  FDefaultPool::instance();
  FDefaultPool::addLoadHook(&GCommandManager::loadKeyCommands);
  FDefaultPool::addSaveHook(&GCommandManager::saveKeyCommands);
  return true;
}();

// Breadth first over a menu and its sub-menus.
void visitItems(UMenu& root, void (*visit)(UMenuItem& item, void* context), void* context) {
  // The vector grows while it is walked, so the loop goes by index; iterators would be invalidated
  // by push_back.
  std::vector<UMenu*> queue{&root};
  // The limit of 4096 menus ends the walk even if a sub-menu leads back to a menu above it.
  for (size_t next = 0; next < queue.size() && next < 4096; ++next) {
    UMenu* menu = queue[next];
    for (int32_t i = 0; i < menu->countItems(); ++i) {
      UMenuItem* item = menu->getItem(i);
      if (!item) continue;
      // An item that opens a sub-menu is not visited itself; only the items inside that sub-menu
      // are.
      if (UMenu* sub = item->getSubMenu()) {
        queue.push_back(sub);
        continue;
      }
      visit(*item, context);
    }
  }
}
}  // namespace

// --- The table ---------------------------------------------------------------------------------

void GCommandManager::enterKeyCommand(GKeyCommand* keyCommand) {
  // Takes over the caller's reference. upper_bound places a new entry behind those of the same
  // command, so a command's keys stay in the order they were entered and the first remains its
  // main key: after K1 and then K2, mainKeyOf still gives K1.
  auto at = std::upper_bound(keys.begin(), keys.end(), keyCommand,
                             [](GKeyCommand* a, GKeyCommand* b) { return a->compare(b) < 0; });
  keys.insert(at, keyCommand);
}

void GCommandManager::clearTable(std::vector<GKeyCommand*>& table) {
  std::vector<GKeyCommand*> gone;
  // The table is emptied before the first release, so whatever a release sets off finds no pointer
  // to an entry that is already gone.
  gone.swap(table);
  for (GKeyCommand* entry : gone) entry->release();
}

// The first holder keeps its key: a key already in the table is refused, unlike in the load
// methods, where the newer assignment takes it over.
bool GCommandManager::addKeyCommand(const char* category, const char* name, const UKeyCode& key) {
  if (isRegistrationClosed()) return false;
  // A command without a key is no error, so an empty key reports success and enters nothing.
  if (key.character == 0 && key.virtualKey == 0) return true;
  if (findKeyCommand(key)) return false;
  auto* entry = new (std::nothrow) GKeyCommand(category, name, key);
  if (!entry) return false;
  enterKeyCommand(entry);
  return true;
}

// The table is sorted by command and not by key, so this has to scan it. It compares normalized
// values and looks only at assigned keys, not at pending ones. The result still belongs to the
// table.
GKeyCommand* GCommandManager::findKeyCommand(const UKeyCode& key) const {
  const int32_t value = GKeyCommand::valueOf(key);
  for (GKeyCommand* entry : keys)
    if (entry->keyValue() == value) return entry;
  return nullptr;
}

bool GCommandManager::removeKeyCommand(const UKeyCode& key) {
  GKeyCommand* entry = findKeyCommand(key);
  if (!entry) return false;
  // The pointer leaves the table before the release, which may destroy the entry.
  std::erase(keys, entry);
  entry->release();
  return true;
}

bool GCommandManager::findKeyCommands(const char* category, const char* name, std::vector<GKeyCommand*>& out) const {
  // compare and isEqual look only at category and name, so a probe with an empty key finds every
  // key of the command. The binary search depends on the order that enterKeyCommand keeps; adding
  // to the vector in another way would break it.
  GKeyCommand probe(category, name, UKeyCode());
  auto first = std::lower_bound(keys.begin(), keys.end(), &probe,
                                [](GKeyCommand* a, GKeyCommand* b) { return a->compare(b) < 0; });
  bool any = false;
  for (auto it = first; it != keys.end() && (*it)->isEqual(&probe); ++it) {
    // Results are appended without clearing the list first, and without an extra reference: they
    // are valid only as long as the table holds the entries.
    out.push_back(*it);
    any = true;
  }
  return any;
}

bool GCommandManager::removeKeyCommandsOf(const char* category, const char* name) {
  // The matches are copied out first, because erasing from the table while walking it would
  // invalidate the iterators.
  std::vector<GKeyCommand*> found;
  if (!findKeyCommands(category, name, found)) return false;
  for (GKeyCommand* entry : found) {
    std::erase(keys, entry);
    entry->release();
  }
  return true;
}

// Pending entries go too, so a later load finds the pending list empty and may fill it again.
void GCommandManager::clearKeyCommands() {
  clearTable(keys);
  clearTable(pending);
}

// Defaults are entered in category and command order. When two commands share a default key, the
// earlier one gets it, since addKeyCommand refuses the second; the result is true all the same.
// Menu items are not updated here.
bool GCommandManager::resetKeyCommands() {
  clearKeyCommands();
  for (GCommandCategory* category : categories)
    for (GCommand* command : category->allCommands())
      for (int32_t i = 0; i < command->defaultKeyCount(); ++i)
        addKeyCommand(command->category().text(), command->name().text(), command->defaultKeyAt(i));
  return true;
}

bool GCommandManager::findPendingKeyCommands(const char* category, const char* name,
                                             std::vector<GKeyCommand*>& out) const {
  bool any = false;
  // Pending entries belong to commands that were not registered when their keys were loaded. They
  // stand in load order, not sorted, so the whole list is scanned. They stay owned by the pending
  // list.
  for (GKeyCommand* entry : pending) {
    if (!entry->names(category, name)) continue;
    out.push_back(entry);
    any = true;
  }
  return any;
}

bool GCommandManager::performKey(const UKeyCode& key) {
  if (isModifierAlone(key)) return false;
  GKeyCommand* entry = findKeyCommand(key);
  if (!entry) return false;
  GCommand* command = findCommand(entry->category().text(), entry->name().text());
  // The key is assigned but its command is not registered: the press counts as handled although
  // nothing runs.
  if (!command) return true;
  // The command receives the key as pressed, so one with several keys can tell them apart.
  return command->execute(key.toPacked()) != 0;
}

// Gives all keys of the command in table order, so keys A and B become "(A, B)". Without a key the
// result is false and text is left unchanged.
bool GCommandManager::getKeyText(const char* category, const char* name, CmStr& text) const {
  std::vector<GKeyCommand*> found;
  if (!findKeyCommands(category, name, found)) return false;
  CmStr joined("(");
  for (size_t i = 0; i < found.size(); ++i) {
    CmStr one;
    // This form is for display only. The stored form is made with false, which is also what
    // loadKeyAssignments passes when it parses the text.
    found[i]->keyCode().toString(one, true);
    if (i > 0) joined.append(", ");
    joined.append(one.text());
  }
  joined.append(")");
  text = joined;
  return true;
}

UKeyCode GCommandManager::mainKeyOf(const char* category, const char* name) const {
  std::vector<GKeyCommand*> found;
  if (!findKeyCommands(category, name, found)) return {};
  return shownKey(found.front()->keyCode());
}

// --- Menu shortcuts ----------------------------------------------------------------------------

void GCommandManager::setMenuBarWalker(MenuBarWalker walker) { menuBarWalker = walker; }

// Works in two ways. With a command, each item targeting it gets the given key, which must then
// not be null. Without one, each item that targets a command gets that command's main key from the
// table, or an empty key if it has none.
void GCommandManager::forEachMenuItemOf(GCommand* command, const UKeyCode* key) {
  if (!menuBarWalker) return;
  // The callbacks are lambdas without captures, so their state travels through the context
  // pointer. The job lives on this stack frame, so the walker has to finish its calls before it
  // returns.
  struct Job {
    GCommandManager* manager;
    GCommand* command;
    const UKeyCode* key;
  } job{this, command, key};
  menuBarWalker(
      [](UMenu& menu, void* context) {
        visitItems(
            menu,
            [](UMenuItem& item, void* inner) {
              auto& work = *static_cast<Job*>(inner);
              auto* target = dynamic_cast<GCommand*>(item.getTarget());
              // Items that target something other than a command keep the shortcut they have.
              if (!target) return;
              if (work.command) {
                if (target == work.command) item.setKeyCode(shownKey(*work.key));
                return;
              }
              item.setKeyCode(work.manager->mainKeyOf(target->category().text(), target->name().text()));
            },
            context);
      },
      &job);
}

void GCommandManager::setMenuShortcut(GCommand* command, const UKeyCode& key) {
  // A null command must stop here: passed on, it would mean "all commands" and refresh every item
  // from the table.
  if (command) forEachMenuItemOf(command, &key);
}

void GCommandManager::updateMenuShortcuts() { forEachMenuItemOf(nullptr, nullptr); }

// --- The attribute form ------------------------------------------------------------------------

bool GCommandManager::storeAttributes(FAttributes& attributes) const {
  for (GCommandCategory* category : categories) {
    CmRef<FAttributes> categoryEntry(new (std::nothrow) FAttributes);
    if (!categoryEntry) return false;
    categoryEntry->setCmString("Name", category->name());
    for (GCommand* command : category->allCommands()) {
      CmRef<FAttributes> commandEntry(new (std::nothrow) FAttributes);
      if (!commandEntry) return false;
      commandEntry->setCmString("Name", command->name());
      std::vector<GKeyCommand*> found;
      // The result is not checked on purpose of the format: a command without keys is still
      // written, just with no "Key". On loading, that entry clears the command's keys, so a
      // removed default stays removed.
      findKeyCommands(category->name().text(), command->name().text(), found);
      for (GKeyCommand* entry : found) {
        CmStr text;
        entry->keyCode().toString(text, false);
        // A single key is written as a plain string and several as a list under the same name.
        // loadKeyAssignments accepts both, so the two methods have to change together.
        if (found.size() == 1)
          commandEntry->setCmString("Key", text);
        else
          commandEntry->appendStringToList("Key", text.text());
      }
      // The list takes over the reference that detach gives up; the same holds for the other
      // appended entries.
      categoryEntry->appendAttributesToList("Commands", commandEntry.detach());
    }
    attributes.appendAttributesToList("Categories", categoryEntry.detach());
  }
  return storeMacros(attributes);
}

bool GCommandManager::storeMacros(FAttributes& attributes) const {
  if (!areMacrosEnabled()) return true;
  GCommandCategory* macros = findCategory(kMacroCategory);
  if (!macros) return true;
  for (GCommand* command : macros->allCommands()) {
    auto* macro = dynamic_cast<GMacroCommand*>(command);
    if (!macro || macro->name().isEmpty()) continue;
    CmRef<FAttributes> macroEntry(new (std::nothrow) FAttributes);
    if (!macroEntry) return false;
    macroEntry->setCmString("Name", macro->name());
    // Steps are stored by category and name only. loadMacros looks the commands up again, so a
    // macro depends on those names staying the same.
    for (GCommand* step : macro->steps()) {
      CmRef<FAttributes> stepEntry(new (std::nothrow) FAttributes);
      if (!stepEntry) return false;
      stepEntry->setCmString("Category", step->category());
      stepEntry->setCmString("Name", step->name());
      macroEntry->appendAttributesToList("Commands", stepEntry.detach());
    }
    attributes.appendAttributesToList("Macros", macroEntry.detach());
  }
  return true;
}

void GCommandManager::loadMacros(FAttributes& attributes) {
  struct Read {
    CmRef<GMacroCommand> macro;
    CmRef<FAttributes> entry;
  };
  // All macros are read before anything is changed. If none is found, the existing ones stay
  // untouched.
  std::vector<Read> read;
  while (FAttributes* entry = attributes.nextAttributesFromList("Macros")) {
    CmRef<FAttributes> held(entry);
    CmStr name;
    if (!entry->queryString("Name", name)) continue;
    CmRef<GMacroCommand> macro(new (std::nothrow) GMacroCommand(name.text(), static_cast<const char*>(nullptr)));
    if (macro) read.push_back({macro, held});
  }
  if (read.empty()) return;
  GCommandCategory* category = findCategory(kMacroCategory);
  // Relies on addCategory placing the new category last.
  if (!category && addCategory(kMacroCategory)) category = categories.back();
  if (!category) return;
  for (const Read& one : read)
    while (GCommand* old = category->findCommand(one.macro->name().text())) {
      // The keys have to go first, because the name used to find them belongs to the command that
      // is removed next.
      removeKeyCommandsOf(kMacroCategory, old->name().text());
      category->removeCommand(old);
    }
  for (Read& one : read) {
    while (FAttributes* stepEntry = one.entry->nextAttributesFromList("Commands")) {
      CmRef<FAttributes> held(stepEntry);
      CmStr stepCategory;
      CmStr stepName;
      stepEntry->queryString("Category", stepCategory);
      stepEntry->queryString("Name", stepName);
      if (!isMacroStep(stepCategory.text(), stepName.text())) continue;
      // A step whose command is not registered at this moment is left out; the rest of the macro
      // is kept.
      if (GCommand* step = findCommand(stepCategory.text(), stepName.text())) one.macro->appendStep(step);
    }
    category->addCommand(one.macro.detach());
  }
}

bool GCommandManager::loadKeyAssignments(FAttributes& attributes) {
  // Noted before the loop adds anything. Keys of unregistered commands are kept only if nothing
  // was pending at the start, so a second load does not pile up duplicates.
  const bool pendingWasEmpty = pending.empty();
  while (FAttributes* categoryEntry = attributes.nextAttributesFromList("Categories")) {
    CmRef<FAttributes> heldCategory(categoryEntry);
    CmStr category;
    // A missing name ends the load with false, but the assignments made up to here stay in force.
    if (!categoryEntry->queryString("Name", category)) return false;
    if (!areMacrosEnabled() && equalsText(category, kMacroCategory)) continue;
    while (FAttributes* commandEntry = categoryEntry->nextAttributesFromList("Commands")) {
      CmRef<FAttributes> heldCommand(commandEntry);
      CmStr name;
      if (!commandEntry->queryString("Name", name)) return false;
      const bool registered = findCommand(category.text(), name.text()) != nullptr;
      // For a registered command the file replaces its present keys, defaults included, rather
      // than adding to them.
      if (registered) removeKeyCommandsOf(category.text(), name.text());
      std::vector<CmStr> texts;
      if (const char* single = commandEntry->getString("Key")) {
        texts.emplace_back(single);
      } else {
        CmStr text;
        while (commandEntry->nextStringFromList("Key", text)) texts.push_back(text);
      }
      for (const CmStr& text : texts) {
        UKeyCode key;
        key.fromString(text.text(), false);
        if (key.character == 0 && key.virtualKey == 0) continue;
        // The newest assignment wins: if the file gives one key to command A and later to B, A
        // loses it here. This keeps each key value in the table only once, as findKeyCommand
        // returns just the first match.
        removeKeyCommand(key);
        if (!registered && !pendingWasEmpty) continue;
        auto* entry = new (std::nothrow) GKeyCommand(category.text(), name.text(), key);
        if (!entry) continue;
        if (registered)
          enterKeyCommand(entry);
        else
          pending.push_back(entry);
      }
    }
  }
  return true;
}

bool GCommandManager::loadAttributes(FAttributes& attributes) {
  // Macros come first, so that their commands are registered when their keys are read; otherwise
  // those keys would end up as pending.
  if (areMacrosEnabled()) loadMacros(attributes);
  const bool complete = loadKeyAssignments(attributes);
  updateMacroMenus();
  // Runs after the assignments and the macro menus, so items see the final table. It also runs
  // after an incomplete load, because the keys read until then are in force.
  updateMenuShortcuts();
  deferChanged(1);
  return complete;
}

// --- The legacy binary form --------------------------------------------------------------------

bool GCommandManager::storeToArchive(FBinaryArchive& archive) const {
  FStream* stream = archive.getStream();
  if (!stream) return false;
  // Collected first because the count is written ahead of the records. Three commands with two,
  // one and no keys give four records, as the one without a key still gets an empty record.
  std::vector<GKeyCommand> records;
  for (GKeyCommand* entry : keys)
    if (findCommand(entry->category().text(), entry->name().text())) records.push_back(*entry);
  for (GCommandCategory* category : categories)
    for (GCommand* command : category->allCommands()) {
      std::vector<GKeyCommand*> found;
      if (!findKeyCommands(category->name().text(), command->name().text(), found))
        records.emplace_back(category->name().text(), command->name().text(), UKeyCode());
    }
  if (!stream->writeInt32(static_cast<int32_t>(records.size()))) return false;
  for (const GKeyCommand& record : records)
    if (!record.storeToArchive(archive)) return false;
  return archive.getError() == 0;
}

bool GCommandManager::loadFromArchive(FBinaryArchive& archive) {
  FStream* stream = archive.getStream();
  int32_t count = 0;
  if (!stream || !stream->readInt32(count)) return false;
  // Each record is applied as it is read, so a failure further on leaves the earlier ones in
  // place. A count of zero or less reads nothing.
  for (int32_t i = 0; i < count; ++i) {
    CmRef<GKeyCommand> record(new (std::nothrow) GKeyCommand);
    if (!record) return false;
    if (!record->loadFromArchive(archive)) {
      FAlertFromThread::show(FAlertFromThread::kNotice, kCommandManagerKeysCouldNotReadKeycommands.text(), nullptr,
                             nullptr, nullptr, nullptr);
      return false;
    }
    const bool registered = findCommand(record->category().text(), record->name().text()) != nullptr;
    // An empty key means that the command has none, so all its present keys are removed.
    if (record->keyValue() == 0) {
      if (registered) removeKeyCommandsOf(record->category().text(), record->name().text());
      continue;
    }
    if (registered) {
      // Frees the key from its present holder. The command's other keys stay: unlike the attribute
      // form, a record adds a key and does not replace the set.
      removeKeyCommand(record->keyCode());
      enterKeyCommand(record.detach());
    } else {
      pending.push_back(record.detach());
    }
  }
  for (size_t i = 0; i < keys.size(); ++i) {
    GKeyCommand* entry = keys[i];
    // Entries of one command are neighbours, so only the first sets the menu shortcut. With A/k1,
    // A/k2 and B/k3, the second is skipped and the menus show k1 and k3.
    if (i > 0 && keys[i - 1]->isEqual(entry)) continue;
    if (GCommand* command = findCommand(entry->category().text(), entry->name().text()))
      setMenuShortcut(command, entry->keyCode());
  }
  return archive.getError() == 0;
}

bool GCommandManager::loadLegacyFile(FPath& path) {
  FNFileSystem* files = FNFileSystem::instance();
  if (!files) return false;
  FStream* stream = files->openStream(path, FFileSystem::kRead | FFileSystem::kShareRead, nullptr);
  if (!stream) return false;
  bool read = false;
  {
    // The inner block ends the archive before closeStream takes away the stream it works on.
    FClassArchive archive(stream, false);
    read = loadFromArchive(archive);
  }
  files->closeStream(stream);
  // An unreadable file is left where it is: it lies in the install folder, and the next save
  // writes the settings file, which is read from then on.
  return read;
}

void GCommandManager::loadKeyCommands() {
  GCommandManager& manager = instance();
  if (!manager.isPersistent()) return;
  // Once the settings file has been restored, the legacy file is not opened, so its old keys
  // cannot override newer ones.
  if (restoreObjectFromXmlFile(kSettingsFile, kSettingsRoot, manager)) return;
  FNPath legacy(kLegacyFile, FNPath::kModule, FPath::kFile, nullptr, false);
  manager.loadLegacyFile(legacy);
}

void GCommandManager::saveKeyCommands() {
  GCommandManager& manager = instance();
  if (manager.isPersistent()) saveKeyCommandsOf(manager);
}

// Writes the manager it is given without asking whether it is persistent; that check is left to
// saveKeyCommands. File and root must match those in loadKeyCommands.
bool GCommandManager::saveKeyCommandsOf(GCommandManager& manager) {
  return storeObjectToXmlFile(kSettingsFile, kSettingsRoot, manager, false);
}
