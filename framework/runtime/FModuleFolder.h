// FModuleFolder: finds module files in a folder tree, keeps one module per file and caches
// what a derived class learned from each module, with the file's last-write time, in the
// settings store, so that an unchanged module need not be loaded at the next start.
//
// The same class serves where the module cache goes by other names: FModuleCache for the class,
// scan and rescan for scanDefaultFolder and rescanDefaultFolder, addPath for addModuleFile,
// loadFromCache and scanEntry for restoreFromCache and loadAndRegister, loadEntry and
// storeEntry for restoreModule and registerModule, getRelativeFolder for relativeFolder, and
// takeEntry, indexOfName and findByName for takeModule, indexOfModule and findModule. Its name
// list and menu are made by the application layer (FModuleFolderMenus.h).
#pragma once

#include <cstdint>
#include <string>

#include "framework/core/CmLinkedList.h"
#include "framework/core/CmStr.h"

class FDefaultPool;
class FDefaults;
class FFileType;
class FModuleBase;
class FNPath;
class FPath;

class FModuleFolder {
 public:
  // `folderName` names the default folder beside the framework's own module and starts every
  // settings group name.
  explicit FModuleFolder(const char* folderName);
  FModuleFolder(const FModuleFolder&) = delete;
  FModuleFolder& operator=(const FModuleFolder&) = delete;
  // Releases, and so unloads, every module.
  virtual ~FModuleFolder();

  // "Module", type code "shlb", extension "so".
  virtual const FFileType& getModuleFileType() const;
  virtual bool acceptFile(FPath& path);
  // The derived class makes its kind of module; null refuses the file.
  virtual FModuleBase* createModule(const FNPath& path);
  // Reads the derived class's part of the cache; false makes the group stale.
  virtual bool restoreModule(FDefaults& group, FModuleBase* module);
  // Loads the module and writes the derived class's part of the cache.
  virtual bool registerModule(FDefaults& group, FModuleBase* module);

  // At most once (until `rescanDefaultFolder`): the default folder, created when missing, then
  // the program's folder when there is one. The status text shows each folder while it is
  // scanned. Returns the number of modules added.
  int32_t scanDefaultFolder();
  int32_t rescanDefaultFolder();
  // A folder that does not exist adds nothing and is not created. A null `type` leaves the
  // choice to `acceptFile`.
  int32_t scanFolder(const FNPath& folder, const FFileType* type);
  // False when the file gives no module, is already in the list, or can be neither restored
  // nor registered.
  bool addModuleFile(const FNPath& path);
  // During a scan: the folder of `path` relative to the scan root ("" for the root itself).
  // Outside a scan, or outside the root: empty and false.
  bool relativeFolder(const FPath& path, CmStr& out) const;

  int32_t moduleCount() const { return modules.count(); }
  FModuleBase* moduleAt(int32_t index) const;  // no reference added
  FModuleBase* takeModule(int32_t index);      // one reference for the caller
  int32_t indexOfModule(const char* name) const;
  FModuleBase* findModule(const char* name) const;

  // The folder the default scan reads and makes: the one of the folder name in the user's
  // settings folder, unless one is set (a host that keeps its modules elsewhere; tests).
  void setDefaultFolder(const FNPath& folder);
  bool getDefaultFolder(FNPath& out) const;
  // Without a set default folder, the folder of that name beside the framework's module, where
  // an installed program's own modules lie: read when present, never made, since a program's
  // folder need not be writable. False when a default folder is set.
  bool getProgramFolder(FNPath& out) const;
  // The pool that holds the cache groups (not owned); null means the process-wide pool.
  void setSettingsPool(FDefaultPool* pool);
  FDefaultPool* getSettingsPool() const;
  // The name of a module's settings group: the folder name, the module's folder below the
  // default or the program's folder when it lies there, and the module's name.
  bool getSettingsGroupName(const FModuleBase& module, CmStr& out) const;

  static constexpr int32_t kSettingsVersion = 1;

  // Where the application shows a status text; null (the default) shows none. A scan shows its
  // folder's path and then an empty text.
  using StatusText = void (*)(const char* text);
  static void setStatusText(StatusText show);

 protected:
  bool restoreFromCache(FModuleBase* module);
  bool loadAndRegister(FModuleBase* module);

 private:
  bool addModule(FModuleBase* module);  // takes over the reference
  // <base>/<folder name>; false without a base.
  bool folderIn(const std::string& base, FNPath& out) const;
  int32_t scanShown(const FNPath& folder);
  // The module's cache group, made when missing, with the pool and group name it was found
  // under; null when there is no pool, module, group name or group.
  FDefaults* openCacheGroup(FModuleBase* module, FDefaultPool*& pool, CmStr& groupName) const;

  CmLinkedList modules;
  CmStr folderName;
  int32_t settingsVersion = kSettingsVersion;
  bool scanned = false;
  FNPath* currentRoot = nullptr;
  FNPath* defaultFolder = nullptr;  // null: the one in the user's settings folder
  FDefaultPool* settingsPool = nullptr;
};
