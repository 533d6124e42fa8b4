// FRegistryBackup: string changes with the previous value kept beside them.
#include "framework/runtime/FRegistryBackup.h"

#include <mutex>

#include "framework/runtime/FPath.h"
#include "framework/runtime/FRegistry.h"

CM_DEFINE_CLASS(FRegistryBackup, CmObject)

namespace {

// A function-local static is built on its first use, so the lock is ready even for a caller that
// runs during static initialization.
std::mutex& nameLock() {
  static std::mutex lock;
  return lock;
}

CmStr& programName() {
  static CmStr name("Uninitialized");
  return name;
}

}  // namespace

void FRegistryBackup::setApplicationName(const char* name) {
  std::lock_guard<std::mutex> hold(nameLock());
  programName() = (name && *name) ? name : "Uninitialized";
}

const char* FRegistryBackup::applicationName() {
  std::lock_guard<std::mutex> hold(nameLock());
  return programName().text();
}

FRegistryBackup::FRegistryBackup(const char* name) {
  if (name && *name) {
    backupName = name;
    return;
  }
  // The program name is copied at construction, so a later setApplicationName does not change the
  // backups this object writes or looks for. With the name "Editor" the backup name becomes
  // "Editor.bak".
  std::lock_guard<std::mutex> hold(nameLock());
  backupName = programName();
  backupName.append(".bak");
}

FPath* FRegistryBackup::backupPathFor(const FPath* path) const {
  if (!path) return nullptr;
  CmObject* copy = path->clone();
  // clone answers a plain CmObject, so the kind is checked before the cast; a copy of another kind
  // is released and the caller gets null.
  FPath* backup = copy && copy->isKindOf("FPath") ? static_cast<FPath*>(copy) : nullptr;
  if (!backup) {
    cmRelease(copy);
    return nullptr;
  }
  // A folder path stands for the key's default value, so its backup is a value called by the
  // backup name inside that key. A value path keeps its key and gets a new leaf: "Size" becomes
  // "Editor.bak.Size".
  if (path->isFolder()) {
    backup->descend(backupName.text(), FPath::kFile);
  } else {
    CmStr leaf = backupName;
    leaf.append(".");
    leaf.appendString(path->getName());
    backup->setName(leaf.text());
  }
  return backup;
}

bool FRegistryBackup::setValueWithBackup(int32_t root, const FPath* path, const char* text) {
  CmStr current;
  bool existed = FRegistry::registryReadString(root, path, current);
  // Returning here also protects the backup: writing the same text again would replace the saved
  // older value with the current one. A missing value goes on even when the wanted text is empty.
  if (existed && current.compare(text ? text : "") == 0) return true;
  CmRef<FPath> backup(backupPathFor(path));
  if (!backup) return false;
  // A failed backup write is not fatal: the change itself is what was asked for.
  FRegistry::registryWriteString(root, backup.get(), existed ? current.text() : kNoValue);
  return FRegistry::registryWriteString(root, path, text);
}

bool FRegistryBackup::restoreValue(int32_t root, const FPath* path) {
  CmRef<FPath> backup(backupPathFor(path));
  CmStr saved;
  if (!backup || !FRegistry::registryReadString(root, backup.get(), saved)) return false;
  if (saved == kNoValue) {
    FRegistry::registryDeleteValue(root, path);
  } else if (!FRegistry::registryWriteString(root, path, saved.text())) {
    return false;
  }
  // The backup goes only after the old text is written back, so a failed write leaves it for
  // another try. After a success a second restore finds no backup and answers false.
  FRegistry::registryDeleteValue(root, backup.get());
  return true;
}
