/*
 * Keeps the preferences in one tree of named folders and connects that tree to the settings store,
 * to stored configurations and to the command system. Preferences enter through addPreference,
 * directly or by way of addListPreference, and findFolder makes the folders they need. The store's
 * load and save hooks are static and reach the tree through the current manager, so they do
 * nothing while there is none. Commands have to be enabled before preferences are added, because a
 * preference gets its command name on insertion and handleMessage later finds it by that name.
 */
#include "framework/workbench/GPreferenceManager.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "framework/app/GAction.h"
#include "framework/app/GCommandManager.h"
#include "framework/workbench/GPreference.h"
#include "framework/core/CmContainer.h"
#include "framework/core/FAttributes.h"
#include "framework/core/FMessage.h"
#include "framework/editing/GTree.h"
#include "framework/editing/GTreeIterator.h"
#include "framework/runtime/FDefaultPool.h"
#include "framework/ui/graphics/ITranslator.h"
#include "framework/ui/views/values/UValue.h"
#include "framework/ui/views/values/UValueKinds.h"
#include "framework/ui/windows/UPopupWindow.h"
#include "framework/ui/windows/desktop/UDesktop.h"

CM_DEFINE_CLASS(GPreferenceManager, CmObject)

namespace {

// Not a counted reference: the first manager puts itself here and its destructor clears the
// pointer.
GPreferenceManager* current = nullptr;
GPreferenceManager::EditorHook editorHook = nullptr;

[[maybe_unused]] const bool hooksRegistered = [] {
  // The store frees its hook lists with its process-wide object: make it first (no file I/O).
  FDefaultPool::instance();
  // The hooks can be registered before a manager exists because they test the current one each
  // time they run.
  FDefaultPool::addLoadHook(&GPreferenceManager::loadHook);
  FDefaultPool::addSaveHook(&GPreferenceManager::saveHook);
  return true;
}();

// The untranslated key of a shown text, so that command names stay in one language.
std::string untranslatedKey(const char* text) {
  const char* key = text ? ITranslator::get().untranslate(text) : nullptr;
  // A missing or empty key falls back to the text itself, and a null text gives an empty string.
  return key && *key ? key : (text ? text : "");
}

// The translated pattern with its first "%s" replaced: the pattern comes from a translation file
// and is never used as a format.
std::string fillPattern(const char* key, const char* argument) {
  std::string text = ITranslator::get().translate(key);
  // A pattern without the placeholder stays as it is and the argument is dropped. For example,
  // "Activated: %s" with "Grid" gives "Activated: Grid".
  const size_t at = text.find("%s");
  if (at != std::string::npos) text.replace(at, 2, argument ? argument : "");
  return text;
}

void showTransientMessage(std::string text) {
  if (text.size() > static_cast<size_t>(GPreferenceManager::kMaxMessageLength))
    text.resize(GPreferenceManager::kMaxMessageLength);
  // Without a desktop there is nowhere to show the popup, so the message is dropped.
  if (UDesktop::getDesktop()) UPopupWindow::showMessage(text.c_str(), GPreferenceManager::kMessageMilliseconds);
}

bool hasStorageName(const GPreference& preference, CmStr& name) { return preference.getStorageName(name); }

// The list preferences' syncs by id: a link function has no room for its own context.
std::vector<std::pair<int32_t, IListPreferenceHost::Sync>>& listSyncs() {
  // A function-local static is made on first use, so the list is ready whenever the first
  // registration comes.
  static std::vector<std::pair<int32_t, IListPreferenceHost::Sync>> syncs;
  return syncs;
}

void linkListPreference(UValue* value, int32_t direction) {
  // The value's tag selects the sync. An id without an entry, or with a null sync, is passed over.
  for (const auto& [id, sync] : listSyncs())
    if (id == value->getTag() && sync) sync(value, direction == 1, id);
}

}  // namespace

GPreferenceManager::GPreferenceManager() {
  // The tree owns the data objects put into it. The allocation may give null, which is why the
  // methods below test the tree first.
  tree = new (std::nothrow) GTree("Preferences", nullptr, GTree::kOwnsData);
  // A further manager still has a tree of its own, but becomes neither the current manager nor the
  // list preference host.
  if (current) return;
  current = this;
  IListPreferenceHost::install(this);
}

GPreferenceManager::~GPreferenceManager() {
  // Takes the manager out of the command handlers while its tree still exists; it has no effect if
  // commands were off.
  setCommandsEnabled(false);
  if (current == this) {
    // Another host may have been installed since, and that one has to stay.
    if (IListPreferenceHost::get() == this) IListPreferenceHost::install(nullptr);
    current = nullptr;
  }
  cmRelease(tree);
}

GPreferenceManager* GPreferenceManager::instance() { return current; }

const char* GPreferenceManager::entryName(const GTreeEntry* entry) const {
  // A preference goes by its own name and a folder by the name stored in its entry. Other data
  // objects give an empty name.
  if (auto* preference = dynamic_cast<GPreference*>(entry->getDataObject())) return preference->getName().text();
  return entry->getDataObject() ? "" : entry->getStoredName().text();
}

// Walks one level per path element, so a null or empty path gives the root. With { "A", "B", null
// } and only "A" present, create adds "B" below "A"; without create the result is null.
// Preferences match by name as well as folders, which getPreference relies on. Among siblings of
// the same name the first wins.
GTreeEntry* GPreferenceManager::findFolder(const char* const* path, bool create) {
  if (!tree) return nullptr;
  GTreeEntry* at = tree->getRoot();
  for (const char* const* element = path; at && element && *element; ++element) {
    GTreeEntry* found = nullptr;
    for (GTreeEntry* child = at->getFirstSubEntry(); child; child = child->getNextSibling())
      if (std::strcmp(entryName(child), *element) == 0) {
        found = child;
        break;
      }
    if (!found && create) found = tree->addNamedEntry(at, *element, -1);
    // A null here, from a missing level or a failed insertion, ends the loop and becomes the
    // result.
    at = found;
  }
  return at;
}

bool GPreferenceManager::addPreference(GPreference* preference, const char* const* path, const char* group) {
  if (!preference) return false;
  GTreeEntry* folder = findFolder(path, true);
  if (!folder) {
    preference->release();
    return false;
  }
  auto* value = dynamic_cast<GPreferenceValue*>(preference);
  // Only switches and choices can be cycled by a command. Preferences added while commands are off
  // get no command name, and enabling commands later does not make up for it.
  if (areCommandsEnabled() && value &&
      (value->getKind() == GPreferenceValue::kSwitch || value->getKind() == GPreferenceValue::kChoice)) {
    const char* folderName = entryName(folder);
    // The name identifies the command and is built from untranslated keys, so it survives a change
    // of language; the title holds the texts as shown.
    const std::string name = untranslatedKey(folderName) + " - " + untranslatedKey(preference->getName().text());
    const std::string title = std::string(folderName) + " - " + preference->getName().text();
    value->setCommandName(name.c_str());
    GCommandManager::instance().findOrCreateCommand(kCommandCategory, name.c_str(), title.c_str());
  }
  GTreeEntry* entry = tree->addEntry(folder, preference, preference->getName().text(), -1);
  if (!entry) {
    preference->release();
    return false;
  }
  // With the flag cleared, storeAttributes ignores a mark on the value's own entry and takes the
  // value through its marked folder instead.
  if (preference->isValue()) entry->setFlag(kPageEntry, false);
  if (group) preference->setGroup(group);
  return true;
}

void GPreferenceManager::addListPreference(const ListPreference& preference) {
  auto* list = new (std::nothrow) UStringListValue;
  if (!list) return;
  for (int32_t i = 0; i < preference.count; ++i) list->addItem(ITranslator::get().translate(preference.texts[i]));
  std::vector<const char*> folders;
  for (int32_t i = 0; i < preference.folderCount; ++i) folders.push_back(ITranslator::get().translate(preference.folders[i]));
  // findFolder stops at this null, so the array must end with it.
  folders.push_back(nullptr);
  auto& syncs = listSyncs();
  // Registering an id again replaces its sync, so each id has one entry and linkListPreference
  // calls one sync per change.
  const auto known = std::find_if(syncs.begin(), syncs.end(), [&](const auto& entry) { return entry.first == preference.id; });
  if (known == syncs.end())
    syncs.emplace_back(preference.id, preference.sync);
  else
    known->second = preference.sync;
  auto* value = new (std::nothrow) GPreferenceValue(GPreferenceValue::kChoice, ITranslator::get().translate(preference.title),
                                                    &linkListPreference, preference.id, list);
  if (!value) {
    // No preference exists to take the list over, so it is released here.
    list->release();
    return;
  }
  value->addRef();  // kept past a failed insertion, which releases the manager's reference
  if (addPreference(value, folders.data(), nullptr)) value->setStorage(preference.attributeGroup, preference.attributeName);
  value->release();
}

bool GPreferenceManager::collectPreferences(const char* const* path, CmContainer& container) {
  // Looks at direct children without descending; subfolders carry no data object and are skipped.
  if (GTreeEntry* folder = findFolder(path, false))
    for (GTreeEntry* child = folder->getFirstSubEntry(); child; child = child->getNextSibling())
      if (child->getDataObject()) gtreeAddToContainer(container, child->getDataObject());
  return container.count() > 0;
}

GPreference* GPreferenceManager::getPreference(const char* const* path) {
  GTreeEntry* entry = findFolder(path, false);
  // The pointer is borrowed from the tree. A path that ends at a folder gives null.
  return entry ? dynamic_cast<GPreference*>(entry->getDataObject()) : nullptr;
}

void GPreferenceManager::loadAll() {
  if (!tree) return;
  GTreeIterator walk(*tree, GTreeIterator::kDataEntries);
  while (GTreeEntry* entry = walk.next())
    if (auto* preference = dynamic_cast<GPreference*>(entry->getDataObject())) preference->load();
}

void GPreferenceManager::storeAll() {
  if (!tree) return;
  GTreeIterator walk(*tree, GTreeIterator::kDataEntries);
  while (GTreeEntry* entry = walk.next())
    if (auto* preference = dynamic_cast<GPreference*>(entry->getDataObject())) preference->store();
}

void GPreferenceManager::loadHook() {
  if (current) current->loadAll();
}

void GPreferenceManager::saveHook() {
  if (current) current->storeAll();
}

void GPreferenceManager::setCommandsEnabled(bool on) {
  // Returning when nothing changes keeps the handler from being added or removed twice.
  if (areCommandsEnabled() == on) return;
  commandsEnabled = on ? 1 : 0;
  if (on)
    GCommandManager::instance().addCommandHandler(this);
  else
    GCommandManager::instance().removeCommandHandler(this);
}

void GPreferenceManager::setEditorHook(EditorHook hook) { editorHook = hook; }

bool GPreferenceManager::runEditor(const char* path) { return editorHook && editorHook(*this, path); }

// --- Configurations ----------------------------------------------------------------------------------

bool GPreferenceManager::storeAttributes(FAttributes& attributes) const {
  if (!tree) return false;
  std::vector<GPreference*> chosen;
  // Drops null and foreign data as well as duplicates. A marked page inside a marked folder is
  // reached twice, through the folder and by itself, but is chosen once.
  auto choose = [&chosen](CmObject* data) {
    auto* preference = dynamic_cast<GPreference*>(data);
    if (preference && std::find(chosen.begin(), chosen.end(), preference) == chosen.end()) chosen.push_back(preference);
  };
  // All entries are walked, since a marked folder has no data object and a walk over data entries
  // would miss it.
  GTreeIterator walk(*tree, GTreeIterator::kAllEntries);
  while (GTreeEntry* entry = walk.next()) {
    if (!isStoreMarkedOnly()) {
      choose(entry->getDataObject());
    } else if (entry->hasFlag(kPageEntry) && entry->hasFlag(kStoreMark)) {
      // A marked page stores itself; a marked folder the preferences directly below it.
      if (entry->getDataObject())
        choose(entry->getDataObject());
      else
        for (GTreeEntry* child = entry->getFirstSubEntry(); child; child = child->getNextSibling())
          choose(child->getDataObject());
    }
  }
  for (GPreference* preference : chosen) {
    CmStr name;
    // A preference without a storage name has no key to be found under again, so it is left out.
    if (hasStorageName(*preference, name)) attributes.storeObject(name.text(), *preference);
  }
  return true;
}

bool GPreferenceManager::loadAttributes(FAttributes& attributes) {
  if (!tree) return false;
  GTreeIterator walk(*tree, GTreeIterator::kDataEntries);
  while (GTreeEntry* entry = walk.next()) {
    auto* preference = dynamic_cast<GPreference*>(entry->getDataObject());
    CmStr name;
    // Preferences the configuration has no set for keep their values, so a partial configuration
    // changes just what it holds. Marks play no part in loading.
    if (!preference || !hasStorageName(*preference, name) || !attributes.getAttributes(name.text())) continue;
    attributes.restoreObject(name.text(), *preference);
    preference->setShownInEditor(true);
  }
  return true;
}

// --- Commands ----------------------------------------------------------------------------------------

int32_t GPreferenceManager::handleMessage(FMessage& message) {
  const bool interpret = message.isMessage("Interpret");
  if (!interpret && !message.isMessage("CanInterpret")) return 0;
  auto* action = dynamic_cast<GAction*>(message.getObject("Action"));
  if (!action || std::strcmp(action->category().text(), kCommandCategory) != 0) return 0;
  // CanInterpret accepts every action of the category without checking that a preference answers
  // to it.
  if (!interpret) return 1;
  if (tree && !action->name().isEmpty()) {
    GTreeIterator walk(*tree, GTreeIterator::kDataEntries);
    while (GTreeEntry* entry = walk.next()) {
      auto* value = dynamic_cast<GPreferenceValue*>(entry->getDataObject());
      if (!value || std::strcmp(value->getCommandName().text(), action->name().text()) != 0) continue;
      const int32_t result = value->cycle();
      // A negative result ends the command as handled, without a message.
      if (result < 0) return 1;
      if (value->getKind() == GPreferenceValue::kSwitch) {
        // For a switch, a result other than zero means it is now on.
        showTransientMessage(fillPattern(result != 0 ? "Activated: %s" : "Deactivated: %s", action->description().text()));
      } else {
        CmStr shown;
        value->getValue()->toString(shown);
        showTransientMessage(std::string(action->description().text()) + ": " + shown.text());
      }
      return 1;
    }
  }
  // Reached when no preference has the action's name: the message is shown, but the 0 reports the
  // action as not handled here.
  showTransientMessage(fillPattern("Changed: %s", action->description().text()));
  return 0;
}
