// FDefaultPool: groups, auto-savers, hooks, the pool's attribute form and its
// COM-style faces. The document files are FDefaultsDocument.cpp.
#include "framework/runtime/FDefaultPool.h"

#include <atomic>
#include <new>
#include <vector>

#include "framework/core/FAttributes.h"
#include "framework/core/FHostClassEntry.h"
#include "framework/core/InterfaceIds.h"
#include "framework/runtime/FDefaultsDocument.h"

namespace {

// Keeps settings as versioned groups and moves them between memory and a document. Setters and
// getters go through getDefaults, which finds or makes the group, and then pass the call on to it.
// For the process-wide pool the order is loadFile, restore, then save: loadAttributes fills the
// groups but parks the auto-saver state, restore hands that state out and runs the load hooks, and
// save refuses to write before then. clearAndLock ends the cycle. The hook lists are shared by the
// whole process, not held by a pool.
constexpr const char* kDocumentName = "Defaults";
// These two names are part of the stored form: storeAttributes writes under them and
// loadAttributes looks for them, so changing one makes existing documents lose that part.
constexpr const char* kEntries = "Entries";
constexpr const char* kAutoSavers = "AutoSavers";

// Constant-initialised, so hooks registered by static initialisers of any
// library find them whatever the order of initialisation.
std::vector<FDefaultPool::Hook>* loadHooks = nullptr;
std::vector<FDefaultPool::Hook>* saveHooks = nullptr;
std::atomic<bool> processPoolGone{false};

bool addHook(std::vector<FDefaultPool::Hook>*& list, FDefaultPool::Hook hook) {
  if (!hook) return false;
  if (!list) list = new (std::nothrow) std::vector<FDefaultPool::Hook>;
  if (!list) return false;
  // Grows in steps of ten or more: an empty list reserves room for 10 hooks, and the eleventh
  // registration reserves room for 20.
  if (list->size() == list->capacity()) list->reserve(list->size() + 10);
  list->push_back(hook);
  return true;
}

void runHooks(const std::vector<FDefaultPool::Hook>* list) {
  if (!list) return;
  // A hook may register further hooks; those run next time.
  std::vector<FDefaultPool::Hook> snapshot(*list);
  for (FDefaultPool::Hook hook : snapshot) hook();
}

// The pool inherits IUnknown twice, once through each interface, so the cast has to name one of
// them. Null after the process-wide pool was destroyed.
IUnknown* processPoolAccess() {
  FDefaultPool* pool = FDefaultPool::instance();
  return pool ? static_cast<IUnknown*>(static_cast<IDefaultsAccess*>(pool)) : nullptr;
}

IUnknown* newComponentPool() {
  FDefaultPool* pool = new (std::nothrow) FDefaultPool(false);
  return pool ? static_cast<IUnknown*>(static_cast<IDefaultsFile*>(pool)) : nullptr;
}

void registerAccess() { registerUidCreator(IID_ISettingsPool, &processPoolAccess); }
void registerAccess2() { registerUidCreator(IID_ISettingsPool2, &processPoolAccess); }
void registerComponentPool() { registerUidCreator(CID_FDefaultPool, &newComponentPool); }

// The constant exists for the side effect of its initialiser. The && chain stops at the first
// registration that answers false, and the ones after it are then not queued.
[[maybe_unused]] const bool poolQueued = addDeferredRegistration(&registerAccess) &&
                                     addDeferredRegistration(&registerAccess2) &&
                                     addDeferredRegistration(&registerComponentPool);

}  // namespace

// The two lists differ in ownership: removing a group from its list gives up the pool's hold on
// it, while auto-savers belong to whoever added them.
FDefaultPool::FDefaultPool(bool processWide) : processWide(processWide) {
  groups.setOwnership(kCmOwned);
  autoSavers.setOwnership(kCmNotOwned);
}

FDefaultPool::~FDefaultPool() {
  cmRelease(pendingAutoSaverState);
  groups.removeAll();
  autoSavers.removeAll();
  if (processWide) {
    // The flag is separate from the pool object, so instance() can still be asked during later
    // static destruction and answers null instead of a destroyed pool.
    processPoolGone = true;
    clearHooks();
  }
}

FDefaultPool* FDefaultPool::instance() {
  static FDefaultPool pool(true);
  return processPoolGone ? nullptr : &pool;
}

void FDefaultPool::clearHooks() {
  delete loadHooks;
  loadHooks = nullptr;
  delete saveHooks;
  saveHooks = nullptr;
}

// The settings interface is offered by both kinds of pool, the file interface only by component
// pools. Other ids go to the base class.
HRESULT FDefaultPool::queryInterface(const GUID& iid, void** object) {
  if (!object) return E_INVALIDARG;
  if (isEqualGUID(iid, IID_ISettingsPool) || isEqualGUID(iid, IID_ISettingsPool2)) {
    addRef();
    *object = static_cast<IDefaultsAccess*>(this);
    return S_OK;
  }
  if (!processWide && isEqualGUID(iid, CID_FDefaultPool)) {
    addRef();
    *object = static_cast<IDefaultsFile*>(this);
    return S_OK;
  }
  return CmObject::queryInterface(iid, object);
}

uint32_t FDefaultPool::addRef() { return static_cast<uint32_t>(incrementRefCount()); }
uint32_t FDefaultPool::release() { return static_cast<uint32_t>(decrementRefCount()); }
// The process-wide pool is a static object, so a count that fell to zero must not delete it.
// addRef and release come through here too, which gives both ways of counting the same rule.
int32_t FDefaultPool::incrementRefCount() { return processWide ? 1 : CmObject::incrementRefCount(); }
int32_t FDefaultPool::decrementRefCount() { return processWide ? 1 : CmObject::decrementRefCount(); }

// --- Groups ------------------------------------------------------------------

FDefaults* FDefaultPool::getDefaults(const char* name, int32_t version, bool create) {
  // The version takes part in the lookup. With "Editor" stored as version 1, a request for version
  // 2 removes that group and adds an empty one. With `create` false the old group is removed just
  // the same and the answer is null. Pointers to the removed group must not be used afterwards.
  if (locked || !name || !*name) return nullptr;
  for (int32_t index = 0; index < groups.count(); ++index) {
    auto* group = static_cast<FDefaults*>(groups.at(index));
    if (group->getName().compare(name, kCmCompareDefault) != 0) continue;
    if (group->getVersion() == version) return group;
    // The owner changed the meaning of its values: the stored ones go.
    groups.removeAt(index);
    break;
  }
  if (!create) return nullptr;
  FDefaults* group = new (std::nothrow) FDefaults(name, version);
  if (!group) return nullptr;
  if (!groups.append(group)) {
    // The list did not take the group, so the reference from its creation is dropped here.
    group->release();
    return nullptr;
  }
  return group;
}

void FDefaultPool::removeDefaults(const char* name, int32_t version) {
  if (!name || !*name) return;
  for (int32_t index = 0; index < groups.count(); ++index) {
    auto* group = static_cast<FDefaults*>(groups.at(index));
    // Unlike getDefaults, a group with the same name but another version is left alone.
    if (group->getName().compare(name, kCmCompareDefault) == 0 && group->getVersion() == version) {
      groups.removeAt(index);
      return;
    }
  }
}

// The caller's reference to `object` is used up even on failure: it is released here when there is
// no group, and by FDefaults::setObject otherwise.
bool FDefaultPool::setObject(const char* group, const char* name, CmObject* object, int32_t version) {
  FDefaults* defaults = getDefaults(group, version, true);
  if (!defaults) {
    cmRelease(object);
    return false;
  }
  return defaults->setObject(name, object);
}

CmObject* FDefaultPool::getObject(const char* group, const char* name, const char* className, int32_t version) {
  FDefaults* defaults = getDefaults(group, version, true);
  return defaults ? defaults->getObject(name, className) : nullptr;
}

// The shortcuts without a version parameter ask for version 0. Calling one on a group kept as
// version 3 therefore discards that group and its values; such groups need getDefaults with their
// own version.
bool FDefaultPool::queryInt(const char* group, const char* name, int32_t& out) {
  FDefaults* defaults = getDefaults(group, 0, true);
  return defaults && defaults->queryInt(name, out);
}

bool FDefaultPool::setInt64(const char* group, const char* name, int64_t value) {
  FDefaults* defaults = getDefaults(group, 0, true);
  return defaults && defaults->setInt64(name, value);
}

bool FDefaultPool::queryInt64(const char* group, const char* name, int64_t& out) {
  FDefaults* defaults = getDefaults(group, 0, true);
  return defaults && defaults->queryInt64(name, out);
}

bool FDefaultPool::queryFloat(const char* group, const char* name, double& out) {
  FDefaults* defaults = getDefaults(group, 0, true);
  return defaults && defaults->queryFloat(name, out);
}

// --- Auto-savers and hooks ---------------------------------------------------

void FDefaultPool::addAutoSaver(CmObject* object) {
  if (object) autoSavers.append(object);
}

void FDefaultPool::addLoadHook(Hook hook) { addHook(loadHooks, hook); }
void FDefaultPool::addSaveHook(Hook hook) { addHook(saveHooks, hook); }

// --- Life cycle --------------------------------------------------------------

void FDefaultPool::setDocumentFolder(const char* folder) {
  // "MyPlugin" is kept and gives the document "MyPlugin/Defaults"; "a/b", "." and ".." become
  // empty and give "Defaults". The document thus stays at the top or exactly one folder below it.
  const std::string name = folder ? folder : "";
  const bool single = name.find('/') == std::string::npos && name != "." && name != "..";
  documentFolder = single ? name : std::string();
}

std::string FDefaultPool::documentName() const {
  return documentFolder.empty() ? std::string(kDocumentName) : documentFolder + "/" + kDocumentName;
}

bool FDefaultPool::loadFile() {
  const std::string own = documentName();
  // The pool saves over its own document: one that does not read is set aside first.
  if (!documentFolder.empty() && !settingsDocumentExists(own.c_str()))
    return loadSettingsDocument(kDocumentName, kDocumentName, *this, false);
  // Once save has written the pool's own document, this branch is the one taken and the copy at
  // the top is no longer read.
  return loadSettingsDocument(own.c_str(), kDocumentName, *this, true);
}

// Auto-savers must be added before this call, because the parked state is released after one pass
// and a later one gets nothing. The load hooks run after that pass, so they see the restored
// objects. It also works when no document was read, which lets a first run save.
bool FDefaultPool::restore() {
  if (pendingAutoSaverState) {
    for (int32_t index = 0; index < autoSavers.count(); ++index) {
      CmObject* saver = autoSavers.at(index);
      if (FAttributes* state = pendingAutoSaverState->getAttributes(saver->getClassName())) {
        saver->loadAttributes(*state);
      }
    }
    cmRelease(pendingAutoSaverState);
  }
  runHooks(loadHooks);
  // Set last: during the first restore, a save called from a load hook still answers false.
  loaded = 1;
  return true;
}

bool FDefaultPool::save(bool runSaveHooks) {
  if (!loaded) return false;
  // The hooks run before the document is built, so the values they put into the pool are part of
  // this save.
  if (runSaveHooks) runHooks(saveHooks);
  return saveSettingsDocument(documentName().c_str(), kDocumentName, *this);
}

void FDefaultPool::clearAndLock() {
  groups.removeAll();
  autoSavers.removeAll();
  cmRelease(pendingAutoSaverState);
  // No member resets this flag. getDefaults answers null from here on, and with it every shortcut
  // fails.
  locked = 1;
}

// --- Attribute form ----------------------------------------------------------

bool FDefaultPool::storeAttributes(FAttributes& attributes) const {
  for (int32_t index = 0; index < groups.count(); ++index) {
    auto* group = static_cast<const FDefaults*>(groups.at(index));
    // Even a read makes its group when it is missing, so groups without values are common and are
    // left out of the document.
    if (!group->isEmpty()) attributes.appendStoredObjectToList(kEntries, *group);
  }
  if (autoSavers.count() == 0) return true;
  FAttributes* savers = new (std::nothrow) FAttributes;
  if (!savers) return true;
  for (int32_t index = 0; index < autoSavers.count(); ++index) {
    CmObject* saver = autoSavers.at(index);
    FAttributes* state = new (std::nothrow) FAttributes;
    if (!state) continue;
    if (saver->storeAttributes(*state)) {
      // State is filed by class name, so two auto-savers of one class share a slot. The earlier
      // state is removed first and the last one in the list is kept.
      savers->removeAttribute(saver->getClassName());
      savers->setObject(saver->getClassName(), state, FAttributes::kOwned);
    } else {
      state->release();
    }
  }
  attributes.setObject(kAutoSavers, savers, FAttributes::kOwned);
  return true;
}

bool FDefaultPool::loadAttributes(FAttributes& attributes) {
  // Loading replaces the groups rather than merging them, so FDefaults pointers obtained earlier
  // have to be looked up again.
  groups.removeAll();
  attributes.resetList(kEntries);
  for (;;) {
    FDefaults* group = new (std::nothrow) FDefaults;
    // Running out of memory ends the loop but keeps the groups read so far.
    if (!group) break;
    if (!attributes.restoreObjectFromList(kEntries, *group)) {
      group->release();
      break;
    }
    // A group without a name can never be asked for again.
    if (group->getName().isEmpty() || !groups.append(group)) group->release();
  }
  cmRelease(pendingAutoSaverState);
  pendingAutoSaverState = attributes.getAttributes(kAutoSavers);
  // The nested set belongs to `attributes`, so the pool takes its own reference to keep it until
  // restore or clearAndLock.
  if (pendingAutoSaverState) pendingAutoSaverState->addRef();
  return true;
}

// --- IDefaultsAccess ---------------------------------------------------------

bool FDefaultPool::setInt(const char* group, const char* name, int32_t value) {
  FDefaults* defaults = getDefaults(group, 0, true);
  return defaults && defaults->setInt(name, value);
}

bool FDefaultPool::getInt(const char* group, const char* name, int32_t* out) {
  FDefaults* defaults = getDefaults(group, 0, true);
  // With a null `out` the answer is false, though the group has been made by then.
  return defaults && out && defaults->queryInt(name, *out);
}

bool FDefaultPool::setFloat(const char* group, const char* name, double value) {
  FDefaults* defaults = getDefaults(group, 0, true);
  return defaults && defaults->setFloat(name, value);
}

bool FDefaultPool::getFloat(const char* group, const char* name, double* out) {
  FDefaults* defaults = getDefaults(group, 0, true);
  return defaults && out && defaults->queryFloat(name, *out);
}

bool FDefaultPool::setString(const char* group, const char* name, const char* text) {
  FDefaults* defaults = getDefaults(group, 0, true);
  return defaults && defaults->setString(name, text);
}

const char* FDefaultPool::getString(const char* group, const char* name) {
  FDefaults* defaults = getDefaults(group, 0, true);
  return defaults ? defaults->getString(name) : nullptr;
}

bool FDefaultPool::setObject(const char* group, const char* name, IUnknown* object) {
  FDefaults* defaults = getDefaults(group, 0, true);
  if (!defaults) {
    // The reference was handed over with the call, so it is released on this path as well.
    if (object) object->release();
    return false;
  }
  if (!object) return defaults->setObject(name, nullptr);
  void* self = nullptr;
  // The all-zero id answers the framework object behind an interface.
  if (object->queryInterface(FUID().guid(), &self) == S_OK && self)
    return defaults->setObject(name, static_cast<CmObject*>(self));
  return defaults->setInterface(name, object);
}

IUnknown* FDefaultPool::getObject(const char* group, const char* name) {
  FDefaults* defaults = getDefaults(group, 0, true);
  if (!defaults) return nullptr;
  // Mirrors setObject, which stores a value either as a framework object or as a plain interface;
  // the object form is tried first.
  if (CmObject* object = defaults->getObject(name)) return object;
  return defaults->getInterface(name);
}

// --- IDefaultsFile -----------------------------------------------------------

bool FDefaultPool::loadFile(const char* fileName, const char* rootName) {
  return fileName && *fileName && loadSettingsDocument(fileName, rootName, *this);
}

// Writes at any time, without the completed restore that save asks for and without running the
// save hooks.
bool FDefaultPool::saveFile(const char* fileName, const char* rootName) {
  return fileName && *fileName && saveSettingsDocument(fileName, rootName, *this);
}
