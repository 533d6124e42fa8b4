// Finding module files in a folder tree and caching what each module offered.
#include "framework/runtime/FModuleFolder.h"

#include <new>
#include <string>

#include "framework/core/CmDate.h"
#include "framework/runtime/FDefaultPool.h"
#include "framework/runtime/FDefaults.h"
#include "framework/runtime/FFileType.h"
#include "framework/runtime/FModuleBase.h"
#include "framework/runtime/FNFileSystem.h"
#include "framework/runtime/FNPath.h"
#include "framework/runtime/FRecursiveFileIterator.h"
#include "platform/shell/Shell.h"

namespace {
// The full text without a final separator (the root keeps its one).
CmStr folderTextOf(const FPath& folder) {
  // Folder texts are compared by prefix and length, so "/a/b/" and "/a/b" must come out the same.
  CmStr text;
  folder.getPath(text);
  while (text.length() > 1 && FPath::isSeparator(text.text()[text.length() - 1])) text.remove(text.length() - 1);
  return text;
}

// True when `text` starts with `prefix` followed by a separator or the end.
bool startsWithFolder(const CmStr& text, const CmStr& prefix, int32_t mode) {
  const int32_t n = prefix.length();
  if (n == 0 || text.length() < n || text.compareN(prefix.text(), n, mode) != 0) return false;
  // The match must stop at a folder boundary: "/mods" is a prefix of "/mods/x" but not of
  // "/mods2/x", where the next character is '2'. A prefix that itself ends in a separator, such as
  // the root, needs no further one.
  return text.length() == n || FPath::isSeparator(text.text()[n]) || FPath::isSeparator(prefix.text()[n - 1]);
}

// One callback serves all FModuleFolder objects, since it is held at file scope and not in the
// object.
FModuleFolder::StatusText statusText = nullptr;

bool fileTimeOf(const FModuleBase& module, int64_t& seconds) {
  FNFileSystem* fs = FNFileSystem::instance();
  const FPath* path = module.getPath();
  if (!fs || !path) return false;
  FNPath probe;
  CmStr text;
  path->getPath(text);
  probe.setNativePath(text.text());
  CmTime modified;
  if (!fs->getFileTimes(probe, &modified, nullptr)) return false;
  seconds = modified.getSeconds();
  return true;
}
}  // namespace

FModuleFolder::FModuleFolder(const char* name) : folderName(name ? name : "") { modules.setOwnership(kCmOwned); }

FModuleFolder::~FModuleFolder() {
  modules.removeAll();
  cmRelease(currentRoot);
  cmRelease(defaultFolder);
}

const FFileType& FModuleFolder::getModuleFileType() const {
  static const FFileType type("Module", "shlb", "so", "so", nullptr, nullptr);
  return type;
}

bool FModuleFolder::acceptFile(FPath& path) {
  if (path.isKindOf("FNPath") && path.isKind3()) return true;
  if (!path.isFile()) return false;
  return path.getFileType().matches(getModuleFileType());
}

// The base class makes no modules, so a scan adds nothing until a derived class overrides this.
FModuleBase* FModuleFolder::createModule(const FNPath&) { return nullptr; }

// Refusing here sends each module on to registerModule; a derived class that can rebuild a module
// from its settings group overrides it.
bool FModuleFolder::restoreModule(FDefaults&, FModuleBase*) { return false; }

bool FModuleFolder::registerModule(FDefaults&, FModuleBase*) { return true; }

void FModuleFolder::setDefaultFolder(const FNPath& folder) {
  cmRelease(defaultFolder);
  defaultFolder = new (std::nothrow) FNPath(folder);
  if (defaultFolder) defaultFolder->setKind(FPath::kFolder);
}

bool FModuleFolder::getDefaultFolder(FNPath& out) const {
  if (defaultFolder) {
    out = *defaultFolder;
    return true;
  }
  return folderIn(plat::shell::userDataFolder(), out);
}

bool FModuleFolder::getProgramFolder(FNPath& out) const {
  // An explicitly set default folder replaces both standard places, so the program folder is not
  // scanned as well.
  if (defaultFolder) return false;
  // The address of a function in this code tells the platform layer which loaded binary's folder
  // is wanted.
  return folderIn(plat::shell::moduleFolder(reinterpret_cast<const void*>(&folderTextOf)), out);
}

bool FModuleFolder::folderIn(const std::string& base, FNPath& out) const {
  if (base.empty()) return false;
  std::string text = base;
  // Adds a separator only when needed: "/opt/app" with the folder name "Plugins" becomes
  // "/opt/app/Plugins".
  if (text.back() != '/') text += '/';
  text += folderName.text();
  out = FNPath(text.c_str(), FPath::kFolder);
  return true;
}

void FModuleFolder::setSettingsPool(FDefaultPool* pool) { settingsPool = pool; }

FDefaultPool* FModuleFolder::getSettingsPool() const { return settingsPool ? settingsPool : FDefaultPool::instance(); }

void FModuleFolder::setStatusText(StatusText show) { statusText = show; }

int32_t FModuleFolder::scanDefaultFolder() {
  if (scanned) return 0;
  // Set before scanning, so a module that asks for the default scan while being added gets 0 and
  // does not start it again.
  scanned = true;
  int32_t added = 0;
  FNPath folder;
  if (getDefaultFolder(folder)) {
    FNFileSystem* fs = FNFileSystem::instance();
    // The default folder is created when missing, whereas the program folder below is only scanned
    // if it already exists.
    if (fs && !fs->folderExists(folder)) fs->createFolder(folder);
    added += scanShown(folder);
  }
  FNPath program;
  if (getProgramFolder(program) && FNFileSystem::instance() && FNFileSystem::instance()->folderExists(program))
    added += scanShown(program);
  return added;
}

int32_t FModuleFolder::scanShown(const FNPath& folder) {
  // The local copy makes the closing empty text go to the same callback that got the folder name,
  // even if setStatusText is called during the scan.
  const StatusText show = statusText;
  if (show) show(folderTextOf(folder).text());
  const int32_t added = scanFolder(folder, nullptr);
  if (show) show("");
  return added;
}

int32_t FModuleFolder::rescanDefaultFolder() {
  // Modules already in the list stay there; addModuleFile turns away their equals, so the result
  // counts only new ones.
  scanned = false;
  return scanDefaultFolder();
}

int32_t FModuleFolder::scanFolder(const FNPath& folder, const FFileType* type) {
  FNFileSystem* fs = FNFileSystem::instance();
  FNPath probe(folder);
  probe.setKind(FPath::kFolder);
  if (!fs || !fs->folderExists(probe)) return 0;
  // A nested scan (a module that scans on load) keeps the outer root.
  FNPath* previousRoot = currentRoot;
  // relativeFolder measures against this root, so it has an answer only while a scan is running.
  currentRoot = new (std::nothrow) FNPath(probe);
  if (!currentRoot) {
    currentRoot = previousRoot;
    return 0;
  }
  int32_t added = 0;
  // A null root would walk every volume.
  if (auto* walkRoot = new (std::nothrow) FNPath(probe)) {
    FRecursiveFileIterator walk(walkRoot);
    while (FPath* entry = walk.next()) {
      if (!entry->isKindOf("FNPath")) continue;
      // A given type replaces the acceptFile rule entirely, including what a derived class accepts
      // there.
      const bool accepted = type ? entry->isFile() && entry->getFileType().matches(*type) : acceptFile(*entry);
      if (accepted && addModuleFile(*static_cast<FNPath*>(entry))) ++added;
    }
  }
  cmRelease(currentRoot);
  currentRoot = previousRoot;
  return added;
}

bool FModuleFolder::addModuleFile(const FNPath& path) {
  FModuleBase* module = createModule(path);
  if (!module) return false;
  // Modules are equal when their paths are, so a file found again by a later scan is dropped
  // before any cache or registration work.
  if (modules.findEqual(module)) {
    module->release();
    return false;
  }
  // The cached settings come first, and registration runs only if they cannot be used. On success
  // the list keeps the module; otherwise the reference from createModule is released below.
  if (restoreFromCache(module) || loadAndRegister(module)) return true;
  module->release();
  return false;
}

bool FModuleFolder::relativeFolder(const FPath& path, CmStr& out) const {
  out = "";
  if (!currentRoot) return false;
  CmStr text;
  if (path.isFolder()) {
    text = folderTextOf(path);
  } else {
    text = path.folderText();
    while (text.length() > 1 && FPath::isSeparator(text.text()[text.length() - 1])) text.remove(text.length() - 1);
  }
  const CmStr root = folderTextOf(*currentRoot);
  if (!startsWithFolder(text, root, kCmCaseInsensitive)) return false;
  // Skips the root and its separator: root "/m" and folder "/m/a/b" give "a/b". The root itself
  // gives an empty text and still returns true.
  if (text.length() > root.length() + 1) out = text.text() + root.length() + 1;
  return true;
}

FModuleBase* FModuleFolder::moduleAt(int32_t index) const { return static_cast<FModuleBase*>(modules.at(index)); }

FModuleBase* FModuleFolder::takeModule(int32_t index) {
  FModuleBase* module = moduleAt(index);
  if (!module) return nullptr;
  // The list owns its elements, so the caller's reference must be taken before removal can drop
  // the last one.
  module->addRef();
  modules.removeAt(index);
  return module;
}

int32_t FModuleFolder::indexOfModule(const char* name) const {
  int32_t index = 0;
  CmStr moduleName;
  for (CmLinkedListIterator it(modules); CmObject* element = it.next(); ++index) {
    static_cast<FModuleBase*>(element)->getName(moduleName);
    // The first match in list order wins, and a null name is treated as an empty one.
    if (moduleName.compare(name ? name : "") == 0) return index;
  }
  return -1;
}

FModuleBase* FModuleFolder::findModule(const char* name) const { return moduleAt(indexOfModule(name)); }

bool FModuleFolder::getSettingsGroupName(const FModuleBase& module, CmStr& out) const {
  out = "";
  const FPath* path = module.getPath();
  if (!path) return false;
  CmStr stem;
  module.getName(stem);
  out = folderName;
  CmStr moduleFolder(path->folderText());
  FNPath defaults, program;
  CmStr defaultText = getDefaultFolder(defaults) ? folderTextOf(defaults) : CmStr();
  // The program folder is tried only when the module does not lie under the default folder.
  if (!startsWithFolder(moduleFolder, defaultText, kCmCompareDefault) && getProgramFolder(program))
    defaultText = folderTextOf(program);
  if (!defaultText.isEmpty() && startsWithFolder(moduleFolder, defaultText, kCmCompareDefault)) {
    // Keeps the subfolders in the group name, so modules with the same file name in different
    // subfolders get separate groups. With folder name "Plugins", base "/d/Plugins" and module
    // folder text "/d/Plugins/fx/", the rest is "/fx/", and a module called "echo" ends up as
    // "Plugins\fx\echo".
    CmStr rest(moduleFolder.text() + defaultText.length());
    if (rest.isEmpty() || !FPath::isSeparator(rest.text()[0])) rest.insert(0, "\\");
    // Group names keep the settings store's separator whatever the file system uses.
    rest.replaceChar('/', '\\');
    out.appendString(rest);
  } else {
    out.append("\\");
  }
  out.appendString(stem);
  return true;
}

FDefaults* FModuleFolder::openCacheGroup(FModuleBase* module, FDefaultPool*& pool, CmStr& groupName) const {
  // Pool and group name are handed back along with the group, because the callers need both to
  // remove it again.
  pool = getSettingsPool();
  if (!pool || !module || !getSettingsGroupName(*module, groupName)) return nullptr;
  return pool->getDefaults(groupName.text(), settingsVersion, true);
}

bool FModuleFolder::restoreFromCache(FModuleBase* module) {
  FDefaultPool* pool = nullptr;
  CmStr groupName;
  FDefaults* group = openCacheGroup(module, pool, groupName);
  if (!group) return false;
  int64_t fileTime = 0;
  const bool known = fileTimeOf(*module, fileTime);
  // The entry counts only if the file time can be read and equals the stored one, so a replaced
  // module file is registered afresh.
  if (known && group->getInt64("LastModified") == fileTime && restoreModule(*group, module)) return addModule(module);
  // Clears the outdated entry, so that loadAndRegister, which opens the same group name next, does
  // not build on old values.
  pool->removeDefaults(groupName.text(), settingsVersion);
  return false;
}

bool FModuleFolder::loadAndRegister(FModuleBase* module) {
  FDefaultPool* pool = nullptr;
  CmStr groupName;
  FDefaults* group = openCacheGroup(module, pool, groupName);
  if (!group) return false;
  if (!registerModule(*group, module)) {
    // What a failed registration wrote would be read as a cache entry at the next start.
    pool->removeDefaults(groupName.text(), settingsVersion);
    return false;
  }
  int64_t fileTime = 0;
  // Stamped only after registration succeeded; this is the value restoreFromCache compares at a
  // later scan.
  if (fileTimeOf(*module, fileTime)) group->setInt64("LastModified", fileTime);
  return addModule(module);
}

bool FModuleFolder::addModule(FModuleBase* module) {
  if (modules.append(module)) return true;
  return false;
}
