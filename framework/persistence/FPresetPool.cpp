// FPresetPool: preset lists by name and kind, "RAMPresets" and the preset-list files, the legacy
// "Presets2.bin", and the pool's load and save with the settings store.
#include "framework/persistence/FPresetPool.h"

#include <cstdio>
#include <string>
#include <strings.h>
#include <vector>

#include "framework/core/FAttributes.h"
#include "framework/core/FBinaryArchive.h"
#include "framework/core/FClassArchive.h"
#include "framework/core/FStream.h"
#include "framework/persistence/FPreset.h"
#include "framework/persistence/FXmlArchive.h"
#include "framework/runtime/FDefaultPool.h"
#include "framework/runtime/FFileSystem.h"
#include "framework/runtime/FNFileSystem.h"
#include "framework/runtime/FNPath.h"

// Keeps preset lists by name and moves them between memory and disk. Memory lists go together into
// one pool document, own-file lists each into a document of their own, and folder lists are looked
// up or created here. Static initialisation hooks the pool into the settings store: a load runs
// loadWithSettings, loadFrom and loadAll, a save runs saveWithSettings, saveTo and saveAll.
// Loading tries the user folder, then the factory folder, then the legacy file. Lists read from
// disk are temporary, and their presets move into the pool's own list of the same name.
CM_DEFINE_CLASS(FPresetPool, CmObject)

namespace {
constexpr const char* kRamPresets = "RAMPresets.xml";
constexpr const char* kListExtension = "pxml";
// Serves both as the root element of the documents and as the name of the preset folders, so
// changing it affects existing files and paths alike.
constexpr const char* kRoot = "Presets";

// A function-local static, so that hooks can be added from other files' static initialisers,
// whatever order those run in.
std::vector<FPresetPool::LoadedHook>& loadedHooks() {
  static std::vector<FPresetPool::LoadedHook> hooks;
  return hooks;
}

[[maybe_unused]] const bool hooksRegistered = [] {
  // The store frees its hook lists with its process-wide object, so that object is made first
  // and goes after every library that registered (an empty store, no file is touched).
  FDefaultPool::instance();
  FDefaultPool::addLoadHook(&FPresetPool::loadWithSettings);
  FDefaultPool::addSaveHook(&FPresetPool::saveWithSettings);
  return true;
}();

FNPath fileIn(const FNPath& folder, const char* name) {
  FNPath path(folder);
  path.descend(name, FPath::kFile);
  return path;
}

// Reads one attribute document from the file; false when it cannot be opened or read.
bool readDocument(FNPath& path, FAttributes& document) {
  FNFileSystem* fs = FNFileSystem::instance();
  int32_t error = 0;
  // Without a file system the stream stays null, so that case and a missing file both end in
  // false.
  FStream* stream = fs != nullptr ? fs->openStream(path, FFileSystem::kRead, &error) : nullptr;
  if (stream == nullptr) return false;
  FXmlArchive archive(stream, FXmlArchive::kReading);
  const bool ok = archive.readDocument(kRoot, document);
  fs->closeStream(stream);
  return ok;
}

// Writes the document beside the file and moves it into place, so a failed write leaves the
// old file whole. False when nothing was written.
bool writeDocument(const FNPath& path, const FAttributes& document) {
  FNFileSystem* fs = FNFileSystem::instance();
  if (fs == nullptr) return false;
  CmStr temporaryName(path.getName());
  temporaryName.append(".tmp");
  FNPath temporary(path);
  temporary.setName(temporaryName.text());
  int32_t error = 0;
  FStream* stream = fs->createStream(temporary, FFileSystem::kWrite, &error);
  if (stream == nullptr) return false;
  bool ok = false;
  {
    FXmlArchive archive(stream, FXmlArchive::kWriting);
    ok = archive.writeDocument(kRoot, document);
  }
  // closeStream stands first so that the stream is closed even when writing failed; a failing
  // close also counts as a failed write.
  ok = fs->closeStream(stream) && ok;
  const std::string from = FNFileSystem::nativeText(temporary);
  const std::string to = FNFileSystem::nativeText(path);
  // The rename is what replaces the old file: "RAMPresets.xml" is first written as
  // "RAMPresets.xml.tmp" beside it. When a step fails, just the temporary file is removed.
  if (!ok || from.empty() || to.empty() || std::rename(from.c_str(), to.c_str()) != 0) {
    fs->removeFile(temporary);
    return false;
  }
  return true;
}

// Loading asks with `create` false, because loadFrom takes a missing user folder as the sign of a
// first start; saving asks with true.
FNPath userPresetFolder(bool create) { return FNPath(kRoot, FNPath::kUserData, FPath::kFolder, nullptr, create); }
FNPath factoryPresetFolder(bool create) { return FNPath(kRoot, FNPath::kModule, FPath::kFolder, nullptr, create); }

bool folderExists(FNPath& folder) {
  FNFileSystem* fs = FNFileSystem::instance();
  return fs != nullptr && fs->folderExists(folder);
}

bool ensureFolder(FNPath& folder) {
  FNFileSystem* fs = FNFileSystem::instance();
  return fs != nullptr && (fs->folderExists(folder) || fs->createFolder(folder));
}

// Copies the folder's files and sub-folders into the target folder, which exists.
void copyFolderContents(FNPath& source, FNPath& target) {
  FNFileSystem* fs = FNFileSystem::instance();
  // Uses the file system unchecked: loadFrom gets here after folderExists has succeeded, which
  // needs one.
  CmAutoDelete<FFileIterator> entries(fs->newIterator(&source, 0));
  if (!entries) return;
  entries->restart();
  while (FPath* entry = entries->next()) {
    FNPath from(*static_cast<FNPath*>(entry));
    FNPath to(target);
    to.descend(from.getName().text(), from.isFolder() ? FPath::kFolder : FPath::kFile);
    if (from.isFolder()) {
      // A sub-folder that cannot be made is passed over with its contents, and the copying goes on
      // with the next entry.
      if (ensureFolder(to)) copyFolderContents(from, to);
    } else if (FPath* copied = fs->copy(from, to, nullptr)) {
      copied->release();
    }
  }
}
}  // namespace

// The pool owns its memory lists, so what getList hands out is borrowed and must not be released
// by the caller.
FPresetPool::FPresetPool() { memoryLists.setOwnership(kCmOwned); }

FPresetPool::FPresetPool(const FPresetPool& other)
    : CmObject(other), memoryLists(other.memoryLists), folderLists(other.folderLists) {}

FPresetPool::~FPresetPool() = default;

FPresetPool& FPresetPool::instance() {
  static FPresetPool pool;
  return pool;
}

void FPresetPool::clear() {
  memoryLists.removeAll();
  folderLists.removeAll();
}

FPresetList* FPresetPool::getList(const char* name, bool ownFile) {
  for (int32_t i = 0; i < memoryLists.count(); ++i) {
    auto* list = static_cast<FPresetList*>(memoryLists.at(i));
    // Matches by name alone, with null taken as "". `ownFile` matters just for a list that has to
    // be made; an existing one keeps its kind.
    if (list->getName().compare(name != nullptr ? name : "") == 0) return list;
  }
  FPresetList* list = ownFile ? new FPresetListOwnFile(name) : new FPresetList(name);
  if (list == nullptr) return nullptr;
  if (!memoryLists.append(list)) {
    list->release();
    return nullptr;
  }
  return list;
}

FPresetList* FPresetPool::getPresetList(const char* name, int32_t kind, const FNPath* parentFolder) {
  if (kind == FPresetList::kMemory) return getList(name, false);
  if (kind == FPresetList::kOwnFile) return getList(name, true);
  if (name == nullptr || name[0] == '\0') return nullptr;
  for (int32_t i = 0; i < folderLists.count(); ++i) {
    auto* list = static_cast<FFilePresetList*>(folderLists.at(i));
    if (list->getName().compare(name) == 0) {
      // Callers asking for the same folder list share one object, and each further request is
      // counted here. The name decides; `parentFolder` is used when the list has to be made.
      list->retain();
      return list;
    }
  }
  FNPath folder = parentFolder != nullptr ? FNPath(*parentFolder) : userPresetFolder(true);
  if (parentFolder != nullptr) {
    // The given path is treated as a folder and "Presets" is added below it. Name "Reverb" under
    // parent "Project" gives Project/Presets/Reverb, each level being made before the one below
    // it.
    folder.setKind(FPath::kFolder);
    folder.descend(kRoot, FPath::kFolder);
    ensureFolder(folder);
  }
  folder.descend(name, FPath::kFolder);
  ensureFolder(folder);
  // The list takes its name from the folder's leaf, which is `name`, so the search above finds it
  // next time.
  auto* list = new FFilePresetList(folder, nullptr);
  if (list == nullptr) return nullptr;
  folderLists.append(list);
  return list;
}

void FPresetPool::forgetFolderList(FFilePresetList* list) { folderLists.remove(list); }

void FPresetPool::addLoadedHook(LoadedHook hook) {
  // Hooks run in the order added, at the end of each loadFrom. One added twice runs twice, and one
  // added after a load waits for the next.
  if (hook != nullptr) loadedHooks().push_back(hook);
}

bool FPresetPool::storeAttributes(FAttributes& attributes) const {
  for (int32_t i = 0; i < memoryLists.count(); ++i) {
    const auto* list = static_cast<const FPresetList*>(memoryLists.at(i));
    // Own-file lists are left out here because saveAll writes each of them to its own document.
    if (list->getStorageKind() == FPresetList::kMemory) attributes.appendStoredObjectToList("Lists", *list);
  }
  return true;
}

bool FPresetPool::loadAttributes(FAttributes& attributes) {
  for (;;) {
    auto* read = new FPresetList;
    if (read == nullptr) return false;
    // Restoring doubles as the end test: the first failure means no further list, and the unused
    // object is released.
    if (!attributes.restoreObjectFromList("Lists", *read)) {
      read->release();
      break;
    }
    // Merging keeps what the pool's list already holds, so code that fetched the list earlier
    // still has a valid pointer, now with the loaded presets added.
    if (FPresetList* target = getList(read->getName().text(), false)) target->merge(*read);
    read->release();
  }
  return true;
}

bool FPresetPool::loadFromArchive(FBinaryArchive& archive) {
  const bool ok = readArchivedObjects(archive, "FPresetList", [this](CmObject* object) {
    auto* list = static_cast<FPresetList*>(object);
    if (FPresetList* target = getList(list->getName().text(), false)) {
      CmArray& presets = list->getPresets();
      // Ownership is given up before the presets are moved, so removeAll empties the read list
      // without releasing them. Each preset's one reference passes to the target list.
      presets.setOwnership(kCmNotOwned);
      for (int32_t i = 0; i < presets.count(); ++i) target->getPresets().append(presets.at(i));
      presets.removeAll();
    }
    object->release();
  });
  return ok && archive.getError() == 0;
}

bool FPresetPool::saveAll(const FNPath& folder) {
  // An empty pool writes nothing and leaves ramPresetsWritten as it was; saveTo cleared it
  // beforehand, so a legacy file is kept in this case.
  if (memoryLists.count() == 0) return true;
  FAttributes pool;
  pool.storeObject("Pool", *this);
  // Written even when the pool holds own-file lists alone, since loadAll gives up on a folder
  // where this document cannot be read. The flag tells saveTo whether it reached the disk.
  ramPresetsWritten = writeDocument(fileIn(folder, kRamPresets), pool);
  for (int32_t i = 0; i < memoryLists.count(); ++i) {
    const auto* list = static_cast<const FPresetList*>(memoryLists.at(i));
    if (list->getStorageKind() != FPresetList::kOwnFile) continue;
    // The list's name becomes the file name: "Reverb" is stored as "Reverb.pxml".
    CmStr fileName(list->getName());
    fileName.append(".");
    fileName.append(kListExtension);
    FAttributes document;
    const FNPath path = fileIn(folder, fileName.text());
    // A list with nothing to store leaves no file behind.
    if (!document.storeObject("PresetList", *list) || !writeDocument(path, document)) {
      FNPath stale(path);
      FNFileSystem::instance()->removeFile(stale);
    }
  }
  return true;
}

bool FPresetPool::loadAll(const FNPath& folder) {
  FNPath ramPresets = fileIn(folder, kRamPresets);
  FAttributes pool;
  // The pool document decides whether the folder counts as loaded; without it the own-file lists
  // are not looked at and loadFrom turns to its next source.
  if (!readDocument(ramPresets, pool)) return false;
  pool.restoreObject("Pool", *this);
  FNFileSystem* fs = FNFileSystem::instance();
  FNPath walked(folder);
  CmAutoDelete<FFileIterator> entries(fs->newIterator(&walked, 0));
  // Still a success, as the pool document has been taken in by now.
  if (!entries) return true;
  entries->restart();
  while (FPath* entry = entries->next()) {
    CmStr extension;
    // The extension is compared without regard to case, so "Reverb.PXML" is read too, while
    // "RAMPresets.xml" is passed over.
    if (!entry->isFile() || !entry->getExtension(extension) || strcasecmp(extension.text(), kListExtension) != 0)
      continue;
    FNPath path(*static_cast<FNPath*>(entry));
    FAttributes document;
    auto* read = new FPresetListOwnFile;
    if (read == nullptr) continue;
    if (readDocument(path, document) && document.restoreObject("PresetList", *read)) {
      // The name stored in the document picks the target list, not the file's name, so a renamed
      // file still loads into its old list.
      if (FPresetList* target = getList(read->getName().text(), true)) target->merge(*read);
    }
    read->release();
  }
  return true;
}

// A static function without arguments, as the settings store's load hook takes it; it works out
// the real paths, while loadFrom does the work on whatever paths it is given.
void FPresetPool::loadWithSettings() {
  FNPath user = userPresetFolder(false);
  FNPath factory = factoryPresetFolder(false);
  FNPath legacy("Presets2.bin", FNPath::kModule, FPath::kFile, nullptr, false);
  instance().loadFrom(user, factory, legacy);
}

void FPresetPool::saveWithSettings() {
  FNPath user = userPresetFolder(true);
  FNPath legacy("Presets2.bin", FNPath::kModule, FPath::kFile, nullptr, false);
  instance().saveTo(user, legacy);
}

void FPresetPool::loadFrom(FNPath& user, FNPath& factory, FNPath& legacy) {
  // The first start takes the presets the program ships with.
  if (!folderExists(user) && folderExists(factory) && ensureFolder(user)) copyFolderContents(factory, user);
  // A user folder that exists but has no readable pool document is not filled from the factory
  // folder above; its presets are then read straight from the factory folder below.
  bool loaded = loadAll(user);
  // The factory folder ships with the program and is only read: it is not made when missing,
  // as the program's folder need not be writable.
  if (!loaded && folderExists(factory)) loaded = loadAll(factory);
  if (!loaded) {
    FNFileSystem* fs = FNFileSystem::instance();
    int32_t error = 0;
    // Reached when neither folder gave a pool document. The inner block ends the archive before
    // its stream is closed.
    if (FStream* stream = fs != nullptr ? fs->openStream(legacy, FFileSystem::kRead, &error) : nullptr) {
      {
        FClassArchive archive(stream, false);
        loadFromArchive(archive);
      }
      fs->closeStream(stream);
      // Imported once: the file goes once the pool's own file holds its presets.
      legacyToDelete = true;
      // Remembers which file was imported, so that saveTo removes this one even if it is called
      // with another path.
      legacyFile = legacy;
    }
  }
  // The hooks run whether or not anything was loaded, so they cannot take presets for granted.
  for (LoadedHook hook : loadedHooks()) hook();
}

void FPresetPool::saveTo(FNPath& user, FNPath& legacy) {
  ensureFolder(user);
  // Cleared first, because saveAll returns early for an empty pool and a true left from an earlier
  // save would let the legacy file be deleted.
  ramPresetsWritten = false;
  saveAll(user);
  if (legacyToDelete && ramPresetsWritten) {
    // Prefers the path noted at import; the argument serves when none was noted.
    FNPath imported = legacyFile.getName().isEmpty() ? legacy : legacyFile;
    FNFileSystem::instance()->removeFile(imported);
    // Cleared so that later saves do not try the removal again.
    legacyToDelete = false;
  }
}
