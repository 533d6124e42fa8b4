// The component registry: built-in components, module scanning, the module cache and lookups.
#include "framework/runtime/FComponentRegistry.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <new>
#include <string>

#include "framework/core/FHostClassEntry.h"
#include "framework/core/FInitializer.h"
#include "framework/runtime/CmUID.h"
#include "framework/runtime/FDefaultPool.h"
#include "framework/runtime/FDefaults.h"
#include "framework/runtime/FFileType.h"
#include "framework/runtime/FModule.h"
#include "framework/runtime/FNPath.h"
#include "framework/runtime/FPluginComponent.h"
#include "framework/runtime/FViewComponent.h"
#include "platform/registry/Registry.h"

namespace {
// Keeps one list of component descriptions, filled by direct registration and by plug-in modules,
// and answers lookups and creation requests from it. Modules enter classes in three ways:
// restoreModule reads them from cached settings, registerModule asks the module's factory, and the
// nested Host lets a module hand in its factory. All three end in addComponent. Category and class
// lookups first apply pending availability settings, then walk the list. View components sit in a
// separate list. This pointer is set and cleared by the process-wide registry itself, so code here
// can reach it without creating it.
FComponentRegistry* gRegistry = nullptr;

constexpr const char* kSharedComponentsKey = "Software\\Quillmark\\Shared Components";
constexpr const char* kSharedComponentsValue = "Path";

// Record fields come from modules and may fill their array with no terminator, so the length is
// bounded by the array size instead of being searched for past its end.
template <size_t N>
CmStr fieldText(const char (&field)[N]) {
  return CmStr(field, static_cast<int32_t>(strnlen(field, N)));
}

// Cuts to the field, keeping the terminator.
template <size_t N>
void copyField(char (&field)[N], const char* text) {
  // Clearing first makes a null text an empty field and supplies the last byte, which strncpy
  // never reaches: a field of 64 takes at most 63 characters.
  std::memset(field, 0, N);
  if (text) std::strncpy(field, text, N - 1);
}

// Builds the settings value name for one class of a module: index 3 with "CID" gives "Class 03 -
// CID", and index 100 simply grows to three digits. restoreModule and registerModule both go
// through it, so changing the format makes existing cached groups unreadable.
CmStr classValueName(int32_t index, const char* field) {
  CmStr name;
  name.printf("Class %02i - %s", static_cast<int>(index), field);
  return name;
}

// Shared by readAvailability and storeAvailability, so what one writes the other finds. Category
// "Effect" gives "Components\Category Effect\Available".
CmStr availabilityGroup(const char* category) {
  CmStr name;
  name.printf("Components\\Category %s\\Available", category ? category : "");
  return name;
}

// A null category counts as the empty one. The comparison uses the string class's default mode,
// unlike component names, which findComponent matches without case.
bool sameCategory(const FComponentDescription& description, const char* category) {
  return CmStr(description.getCategory()).compare(category ? category : "") == 0;
}

// Lexical only: ".." cannot climb out of a trusted folder, while a module linked into one from
// elsewhere is still the folder owner's choice.
CmStr normalText(const FPath& path) {
  CmStr text;
  path.getPath(text);
  // "/apps/Components/../x.so" becomes "/apps/x.so", so it no longer starts with the folder's
  // text. A trailing slash on a folder survives this step, which is why insideFolder handles both
  // forms.
  return CmStr(std::filesystem::path(text.text()).lexically_normal().c_str());
}

// True for a file strictly below the folder. With folder "/a/b" (length 4), "/a/b/c.so" passes
// because character 4 is a slash, while "/a/bc.so" shares the prefix but fails there. An empty
// folder matches nothing; otherwise it would be a prefix of any path.
bool insideFolder(const CmStr& file, const CmStr& folder) {
  const int32_t n = folder.length();
  if (n == 0 || file.length() <= n || file.compareN(folder.text(), n, kCmCaseSensitive) != 0) return false;
  return folder.text()[n - 1] == '/' || file.text()[n] == '/';
}

bool registerModuleFileType() {
  // Static because registerType is given its address, which must stay valid after this function
  // returns.
  static const FFileType type("Module", "shlb", "so", "so", nullptr, nullptr);
  FFileType::registerType(&type);
  return true;
}

// Reads the pointer instead of calling instance(), so asking for the host never builds the
// registry. The answer is null before the process-wide registry exists and after it is destroyed.
IUnknown* hostCreator() {
  FComponentRegistry* registry = gRegistry;
  return registry ? registry->getHostInterface() : nullptr;
}

void registerHostCreator() { registerUidCreator(IID_IComponentHost, &hostCreator); }

FPreInitializer fileTypeHook(&registerModuleFileType, "FComponentRegistry", 0);
// The variable exists only so that its initializer runs at static initialization and queues the
// creator; its value is not used.
[[maybe_unused]] const bool hostQueued = addDeferredRegistration(&registerHostCreator);
}  // namespace

// --- Host interface ---------------------------------------------------------------------------

class FComponentRegistry::Host final : public IComponentHost {
 public:
  // Host keeps a reference to its registry and is deleted by that registry's destructor, so a
  // module must not use the interface after the registry is gone.
  explicit Host(FComponentRegistry& owner) : registry(owner) {}

  HRESULT queryInterface(const GUID& iid, void** object) override {
    if (!object) return E_INVALIDARG;
    // Success hands out the pointer without counting a reference, in line with addRef and release,
    // which do nothing. The registry alone decides how long the host lives.
    if (isEqualGUID(iid, IID_IComponentHost) || isEqualGUID(iid, IID_IUnknown)) {
      *object = static_cast<IComponentHost*>(this);
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  uint32_t addRef() override { return 1; }
  uint32_t release() override { return 1; }

  // Goes through countComponents, so a module's call can start a scan of the default folder.
  // hostGetComponentName does not scan.
  int32_t hostCountComponents(const char* category) override { return registry.countComponents(category); }
  const char* hostGetComponentName(const char* category, int32_t index) override {
    return registry.getComponentName(category, index);
  }
  IUnknown* hostCreateComponent(const char* category, const char* name) override {
    FComponentDescription* description = registry.findComponent(category, name);
    // The kind test must come before the static_cast: built-in components share the list and have
    // no createInterface.
    if (!description || !description->isKindOf("FPluginComponent")) return nullptr;
    return static_cast<FPluginComponent*>(description)->createInterface(false);
  }
  uint32_t hostReleaseComponent(IUnknown* object) override { return object ? object->release() : 0; }
  HRESULT registerFactory(IPluginFactory* factory, IUnknown* provider) override;

 private:
  FComponentRegistry& registry;
};

// Enters the factory's classes under the module that owns it. The module is found by comparing
// factory pointers, so a factory that belongs to no module in this registry is refused with
// E_INVALIDARG. Classes that cannot be described or are already known are passed over, and the
// result is still S_OK.
HRESULT FComponentRegistry::Host::registerFactory(IPluginFactory* factory, IUnknown* provider) {
  if (!factory) return E_INVALIDARG;
  FModule* module = nullptr;
  for (int32_t i = 0, n = registry.moduleCount(); i < n && !module; ++i) {
    FModuleBase* candidate = registry.moduleAt(i);
    if (candidate->isKindOf("FModule") && static_cast<FModule*>(candidate)->getFactory(false) == factory)
      module = static_cast<FModule*>(candidate);
  }
  if (!module) return E_INVALIDARG;

  // Stays null when the factory lacks the extended interface; the loop then fills only the plain
  // part of each record.
  IPluginFactory2* extended = nullptr;
  factory->queryInterface(IID_IPluginFactory2, reinterpret_cast<void**>(&extended));
  IComponentInfoProvider* info = nullptr;
  if (provider) provider->queryInterface(IID_IComponentInfoProvider, reinterpret_cast<void**>(&info));

  for (int32_t index = 0, count = factory->countClasses(); index < count; ++index) {
    // Zeroed for each class, so fields that the plain query does not fill read as empty instead of
    // carrying over from the class before.
    PluginClassInfoEx record{};
    const HRESULT filled = extended ? extended->getClassInfoExAt(index, &record) : factory->getClassInfoAt(index, record.plain());
    // Skipping known ids means a second call with the same factory does not enter its classes
    // again.
    if (filled != S_OK || registry.isRegisteredClass(record.cid)) continue;
    char path[IComponentInfoProvider::kTextSize] = {};
    char location[IComponentInfoProvider::kTextSize] = {};
    // A provider that fails may have written part of the text, so the buffer is emptied rather
    // than used half filled.
    if (info && info->getClassPath(&record, path, sizeof path) != S_OK) path[0] = 0;
    if (info && info->getClassLocation(&record, location, sizeof location) != S_OK) location[0] = 0;
    // Forces an end on both texts in case the provider filled the whole buffer without a
    // terminator.
    path[sizeof path - 1] = location[sizeof location - 1] = 0;
    registry.enterPluginClass(module, record, path, location);
  }
  // Both pointers came from queryInterface with a reference of their own, which is given back
  // here.
  if (extended) extended->release();
  if (info) info->release();
  return S_OK;
}

// --- Construction -----------------------------------------------------------------------------

FComponentRegistry* FComponentRegistry::instance() {
  // The constructor sets gRegistry, so the local static must be built before the pointer is read.
  // Returning the pointer rather than the object's address yields null once the destructor has
  // cleared it.
  static FComponentRegistry registry(true);
  return gRegistry;
}

FComponentRegistry::FComponentRegistry() : FComponentRegistry(false) {}

FComponentRegistry::FComponentRegistry(bool isProcessWide) : FModuleFolder("Components"), processWide(isProcessWide) {
  // A failed allocation leaves host null, and getHostInterface then returns null.
  host = new (std::nothrow) Host(*this);
  components.setOwnership(kCmOwned);
  viewComponents.setOwnership(kCmOwned);
  failedPaths.setOwnership(kCmOwned);
  if (processWide) gRegistry = this;
}

FComponentRegistry::~FComponentRegistry() {
  // A registry made with the public constructor never set the pointer, so its end must not clear
  // it.
  if (processWide && gRegistry == this) gRegistry = nullptr;
  // Descriptions point at modules; they go first, then the base releases the modules.
  pendingAvailability.clear();
  components.removeAll();
  viewComponents.removeAll();
  failedPaths.removeAll();
  cmRelease(sharedFolder);
  delete host;
}

IComponentHost* FComponentRegistry::getHostInterface() { return host; }

// --- Module folder hooks ----------------------------------------------------------------------

FModuleBase* FComponentRegistry::createModule(const FNPath& path) {
  // A refusal gives the same null as a failed allocation; no FModule is built for the path in
  // either case.
  if (!isTrustedModulePath(path)) return nullptr;
  return new (std::nothrow) FModule(path);
}

// Checks the path as text against the default folder, the program folder and the shared folder.
// The shared folder counts only after setSharedComponentsFolder or resolveSharedFolder has filled
// it in; this const method does not read the setting itself.
bool FComponentRegistry::isTrustedModulePath(const FNPath& path) const {
  // A relative path has no fixed place to compare with the folders, so it is refused.
  if (!path.isAbsolute()) return false;
  const CmStr file = normalText(path);
  FNPath folder;
  if (getDefaultFolder(folder) && insideFolder(file, normalText(folder))) return true;
  if (getProgramFolder(folder) && insideFolder(file, normalText(folder))) return true;
  return sharedFolder && insideFolder(file, normalText(*sharedFolder));
}

// Rebuilds a module's classes from its settings group without asking its factory. It works in two
// passes: all records are read first and entered only when every one is complete, so a damaged
// group returns false with no class entered.
bool FComponentRegistry::restoreModule(FDefaults& group, FModuleBase* base) {
  if (!base || !base->isKindOf("FModule")) return false;
  auto* module = static_cast<FModule*>(base);

  PluginFactoryInfo info{};
  // A missing value arrives as null, which copyField turns into an empty field.
  copyField(info.vendor, group.getString("Vendor"));
  copyField(info.url, group.getString("Url"));
  copyField(info.email, group.getString("Email"));
  info.flags = static_cast<uint32_t>(group.getInt("Flags"));
  module->setInfo(info);
  // Classes of such a module may change between runs, so the cached list is not used. The factory
  // info stays set on the module even though the result is false.
  if (info.flags & PluginFactoryInfo::kClassesUnstable) return false;

  const int32_t count = group.getInt("NumClasses");
  // Also catches the -1 that registerModule stores for a module whose classes are not cached.
  if (count < 1) return false;
  // Grown class by class: a damaged count fails at the first missing value instead of
  // reserving room for it.
  std::vector<PluginClassInfoEx> records;
  for (int32_t index = 0; index < count; ++index) {
    PluginClassInfoEx record{};
    FUID id;
    const char* cid = group.getString(classValueName(index, "CID").text());
    int32_t cardinality = 0;
    const char* category = group.getString(classValueName(index, "Category").text());
    const char* name = group.getString(classValueName(index, "Name").text());
    // Id, cardinality, category and name are required; the values read further down are optional
    // and fall back to empty text. An id that does not parse counts as missing.
    if (!cid || !id.fromString(cid) || !group.queryInt(classValueName(index, "Cardinality").text(), cardinality) ||
        !category || !name)
      return false;
    std::memcpy(record.cid, id.bytes(), sizeof record.cid);
    record.cardinality = cardinality;
    copyField(record.category, category);
    copyField(record.name, name);
    record.classFlags = static_cast<uint32_t>(group.getInt(classValueName(index, "ClassFlags").text()));
    copyField(record.subCategories, group.getString(classValueName(index, "SubCategories").text()));
    copyField(record.vendor, group.getString(classValueName(index, "Vendor").text()));
    copyField(record.version, group.getString(classValueName(index, "Version").text()));
    copyField(record.sdkVersion, group.getString(classValueName(index, "SdkVersion").text()));
    records.push_back(record);
  }

  CmStr location;
  relativeFolder(*module->getPath(), location);
  for (int32_t index = 0; index < count; ++index) {
    const PluginClassInfoEx& record = records[static_cast<size_t>(index)];
    // Another module may already have brought in the same id. The first one entered wins, and
    // listeners hear nothing about the later one.
    if (isRegisteredClass(record.cid) || !enterPluginClass(module, record, nullptr, location.text())) continue;
    // Walks a copy of the list so that a listener may add or remove listeners during the call. One
    // removed in this pass can still be called in it, so it must stay alive until the pass ends.
    for (IComponentClassListener* listener : std::vector<IComponentClassListener*>(listeners))
      listener->classRestored(module, record, index, group);
  }
  return true;
}

bool FComponentRegistry::registerModule(FDefaults& group, FModuleBase* base) {
  // A path that failed earlier is turned away before its factory is asked for again.
  if (!base || !base->isKindOf("FModule") || !base->getPath() || isFailedPath(*base->getPath())) return false;
  auto* module = static_cast<FModule*>(base);

  bool registered = false;
  // Asks the module itself for its factory. No factory is treated like one with zero classes: the
  // path goes to the failed list below.
  IPluginFactory* factory = module->getFactory(true);
  const int32_t count = factory ? factory->countClasses() : 0;
  if (count > 0) {
    PluginFactoryInfo info{};
    // A failed call may have filled part of the info, so it is reset. The flags are then 0 and the
    // classes get cached.
    if (factory->getFactoryInfo(&info) != S_OK) info = PluginFactoryInfo{};
    module->setInfo(info);
    const bool cacheClasses = (info.flags & PluginFactoryInfo::kClassesUnstable) == 0;
    group.setString("Vendor", fieldText(info.vendor).text());
    group.setString("Url", fieldText(info.url).text());
    group.setString("Email", fieldText(info.email).text());
    group.setInt64("Flags", info.flags);
    // The stored -1 makes restoreModule return false, so a module with unstable classes is not
    // restored from old records.
    group.setInt("NumClasses", cacheClasses ? count : -1);

    IPluginFactory2* extended = nullptr;
    factory->queryInterface(IID_IPluginFactory2, reinterpret_cast<void**>(&extended));
    CmStr location;
    relativeFolder(*module->getPath(), location);
    for (int32_t index = 0; index < count; ++index) {
      PluginClassInfoEx record{};
      const HRESULT filled =
          extended ? extended->getClassInfoExAt(index, &record) : factory->getClassInfoAt(index, record.plain());
      // A class the factory could not describe is not offered: its record would be garbage.
      if (filled != S_OK || isRegisteredClass(record.cid)) continue;
      if (cacheClasses) {
        // Room for 32 characters and the terminator.
        char cid[33];
        FUID(reinterpret_cast<const GUID*>(record.cid)).toString(cid);
        group.setString(classValueName(index, "CID").text(), cid);
        group.setInt(classValueName(index, "Cardinality").text(), record.cardinality);
        // The module's text is bounded to its array here as well, since the factory need not have
        // terminated it.
        group.setString(classValueName(index, "Category").text(), fieldText(record.category).text());
        group.setString(classValueName(index, "Name").text(), fieldText(record.name).text());
        group.setInt64(classValueName(index, "ClassFlags").text(), record.classFlags);
        group.setString(classValueName(index, "SubCategories").text(), fieldText(record.subCategories).text());
        group.setString(classValueName(index, "Vendor").text(), fieldText(record.vendor).text());
        group.setString(classValueName(index, "Version").text(), fieldText(record.version).text());
        group.setString(classValueName(index, "SdkVersion").text(), fieldText(record.sdkVersion).text());
      }
      if (!enterPluginClass(module, record, nullptr, location.text())) continue;
      // Set only after a class has really entered the registry; a skipped class or a failed
      // allocation does not count.
      registered = true;
      // Called after the class values are written. The listener gets the same group and index that
      // classRestored gets later, so it can keep values of its own beside them.
      for (IComponentClassListener* listener : std::vector<IComponentClassListener*>(listeners))
        listener->classRegistered(module, record, index, group);
    }
    if (extended) extended->release();
  }
  if (registered) return true;
  // Reached when no class was entered. The remembered path makes isFailedPath stop further
  // attempts for as long as this registry lives. The clone belongs to the list only if append
  // succeeds, otherwise it is released here.
  if (FPath* failed = static_cast<FPath*>(module->getPath()->clone())) {
    if (!failedPaths.append(failed)) failed->release();
  }
  return false;
}

// Wraps the record in a component tied to the module and adds it. pathText is null for classes
// from a scan and comes from the provider in registerFactory. There is nothing to release on
// failure, because addComponent has already done it.
bool FComponentRegistry::enterPluginClass(FModule* module, const PluginClassInfoEx& info, const char* pathText,
                                          const char* location) {
  auto* component = new (std::nothrow) FPluginComponent(module, info, pathText);
  if (!component) return false;
  component->setLocation(location);
  return addComponent(component);
}

bool FComponentRegistry::isFailedPath(const FPath& path) const { return failedPaths.findEqual(&path) != nullptr; }

// Runs a full lookup, so the first call also reads the pending availability settings.
bool FComponentRegistry::isRegisteredClass(const uint8_t* cid) {
  return findComponentByClassID(FUID(reinterpret_cast<const GUID*>(cid))) != nullptr;
}

// --- Registration -----------------------------------------------------------------------------

bool FComponentRegistry::registerComponent(const char* category, const char* name, int32_t cardinality,
                                           FComponentDescription::Creator creator, const FUID* classID) {
  auto* description = new (std::nothrow) FComponentDescription(category, name, creator, cardinality, classID);
  return description && addComponent(description);
}

// Takes the caller's reference in every case: when the list refuses the description it is released
// here, so the caller must not touch it after a false result.
bool FComponentRegistry::addComponent(FComponentDescription* description) {
  if (!description) return false;
  if (!components.addSorted(description)) {
    description->release();
    return false;
  }
  // Once a lookup has happened, nothing would return to the pending list on this component's
  // behalf before its flag matters, so the setting is read at once. Before that it is only noted,
  // since settings may not be ready during static initialization.
  if (lookedUp) {
    readAvailability(*description);
  } else {
    pendingAvailability.push_back(description);
  }
  return true;
}

// The value starts at 1, so with no pool or no group the component is available. The group is
// opened without creating it, which keeps a mere lookup from adding settings. Any stored value
// other than 0 means available.
void FComponentRegistry::readAvailability(FComponentDescription& description) {
  FDefaultPool* pool = getSettingsPool();
  FDefaults* group = pool ? pool->getDefaults(availabilityGroup(description.getCategory()).text(), 0, false) : nullptr;
  int32_t value = 1;
  if (group) group->queryInt(description.getName(), value);
  description.setAvailable(value != 0);
}

// Does its work once. The flag is set first, so components added from now on read their own
// setting, and the list is swapped into a local so that the loop does not walk a vector that could
// change.
void FComponentRegistry::resolvePendingAvailability() {
  lookedUp = true;
  if (pendingAvailability.empty()) return;
  std::vector<FComponentDescription*> pending;
  pending.swap(pendingAvailability);
  for (FComponentDescription* description : pending) readAvailability(*description);
}

void FComponentRegistry::storeAvailability(const char* category) {
  // Must come before writing: a component whose setting has not been read yet still has its
  // initial flag, and storing that would overwrite the saved choice.
  resolvePendingAvailability();
  FDefaultPool* pool = getSettingsPool();
  FDefaults* group = pool ? pool->getDefaults(availabilityGroup(category).text(), 0, true) : nullptr;
  if (!group) return;
  for (CmLinkedListIterator it(components); CmObject* element = it.next();) {
    auto* description = static_cast<FComponentDescription*>(element);
    if (sameCategory(*description, category)) group->setInt(description->getName(), description->isAvailable() ? 1 : 0);
  }
}

// --- Lookup -----------------------------------------------------------------------------------

int32_t FComponentRegistry::countComponents(const char* category) {
  // The only lookup here that scans. Code that walks a category by index should call this first,
  // or modules not yet scanned will be missing.
  scanDefaultFolder();
  resolvePendingAvailability();
  int32_t count = 0;
  for (CmLinkedListIterator it(components); CmObject* element = it.next();)
    if (sameCategory(*static_cast<FComponentDescription*>(element), category)) ++count;
  return count;
}

FComponentDescription* FComponentRegistry::getComponent(const char* category, int32_t index) {
  resolvePendingAvailability();
  if (index < 0) return nullptr;
  for (CmLinkedListIterator it(components); CmObject* element = it.next();) {
    auto* description = static_cast<FComponentDescription*>(element);
    // The index drops only on a category match, because && stops earlier. With categories A, B, B
    // and index 1 in B, A is skipped, the first B lowers the index to 0 and the second B is
    // returned.
    if (sameCategory(*description, category) && index-- == 0) return description;
  }
  return nullptr;
}

const char* FComponentRegistry::getComponentName(const char* category, int32_t index) {
  FComponentDescription* description = getComponent(category, index);
  return description ? description->getName() : nullptr;
}

int32_t FComponentRegistry::getCardinality(const char* category, int32_t index) {
  FComponentDescription* description = getComponent(category, index);
  return description ? description->getCardinality() : 1;
}

// Returns the first match in list order. A null name searches for the empty name.
FComponentDescription* FComponentRegistry::findComponent(const char* category, const char* name) {
  resolvePendingAvailability();
  for (CmLinkedListIterator it(components); CmObject* element = it.next();) {
    auto* description = static_cast<FComponentDescription*>(element);
    if (sameCategory(*description, category) &&
        CmStr(description->getName()).compare(name ? name : "", kCmCaseInsensitive) == 0)
      return description;
  }
  return nullptr;
}

FComponentDescription* FComponentRegistry::findComponentByClassID(const FUID& id) {
  resolvePendingAvailability();
  for (CmLinkedListIterator it(components); CmObject* element = it.next();) {
    auto* description = static_cast<FComponentDescription*>(element);
    if (*description->getClassID() == id) return description;
  }
  return nullptr;
}

// An unknown id gives false, the same answer as a component switched off in the settings.
bool FComponentRegistry::isAvailable(const FUID& id) {
  FComponentDescription* description = findComponentByClassID(id);
  return description && description->isAvailable();
}

const char* FComponentRegistry::getComponentNameByClassID(const FUID& id) {
  FComponentDescription* description = findComponentByClassID(id);
  return description ? description->getName() : nullptr;
}

FComponentDescription* FComponentRegistry::findComponentBySerial(const char* category, int32_t serialNumber) {
  resolvePendingAvailability();
  for (CmLinkedListIterator it(components); CmObject* element = it.next();) {
    auto* description = static_cast<FComponentDescription*>(element);
    // getSerialNumber assigns a number on first use, so this walk also numbers each component of
    // the category it passes. The category test comes first and leaves the others unnumbered.
    if (sameCategory(*description, category) && description->getSerialNumber() == serialNumber) return description;
  }
  return nullptr;
}

FComponentDescription* FComponentRegistry::findComponentForObject(const CmObject* object, const char* category) {
  resolvePendingAvailability();
  if (!object) return nullptr;
  FComponentDescription* byAncestor = nullptr;
  for (CmLinkedListIterator it(components); CmObject* element = it.next();) {
    auto* description = static_cast<FComponentDescription*>(element);
    if (!sameCategory(*description, category)) continue;
    if (object->isClass(description->getName())) return description;
    // Only a candidate: an exact class match later in the list still wins. Among ancestors the
    // first in list order is kept, not the closest one to the object's class.
    if (!byAncestor && object->isKindOf(description->getName())) byAncestor = description;
  }
  return byAncestor;
}

// --- Creation ---------------------------------------------------------------------------------

namespace {
CmObject* createFrom(FComponentDescription* description, CmObject* context) {
  return description ? description->createInstance(context) : nullptr;
}

// Takes over the reference to the made object and either passes it on or releases it. Null goes
// straight through, so callers need not test between creating and checking.
CmObject* ofKind(CmObject* made, const char* className) {
  if (made && !made->isKindOf(className)) {
    made->release();
    return nullptr;
  }
  return made;
}
}  // namespace

CmObject* FComponentRegistry::createInstance(CmObject* context, const char* category, int32_t index) {
  return createFrom(getComponent(category, index), context);
}

CmObject* FComponentRegistry::createInstanceByName(CmObject* context, const char* category, const char* name) {
  return createFrom(findComponent(category, name), context);
}

CmObject* FComponentRegistry::createInstanceByClassID(CmObject* context, const FUID& id) {
  return createFrom(findComponentByClassID(id), context);
}

CmObject* FComponentRegistry::createInstanceOfKind(const char* className, CmObject* context, const char* category,
                                                   int32_t index) {
  return ofKind(createInstance(context, category, index), className);
}

CmObject* FComponentRegistry::createInstanceOfKind(const char* className, CmObject* context, const char* category,
                                                   const char* name) {
  return ofKind(createInstanceByName(context, category, name), className);
}

CmObject* FComponentRegistry::createInstanceOfKind(const char* className, CmObject* context, const FUID& id) {
  return ofKind(createInstanceByClassID(context, id), className);
}

IUnknown* FComponentRegistry::createInterface(const FUID& id, bool wrap) {
  FComponentDescription* description = findComponentByClassID(id);
  // Built-in components have no foreign object to offer, and the cast below is valid only for a
  // plug-in component.
  if (!description || !description->isKindOf("FPluginComponent")) return nullptr;
  return static_cast<FPluginComponent*>(description)->createInterface(wrap);
}

// The object plays two parts: its class selects the component, and it is then passed as the
// creation context. A null object finds nothing and gives null.
CmObject* FComponentRegistry::createComponentForObject(CmObject* object, const char* category) {
  return createFrom(findComponentForObject(object, category), object);
}

// --- Folders ----------------------------------------------------------------------------------

void FComponentRegistry::setSharedComponentsFolder(const FNPath& folder) {
  cmRelease(sharedFolder);
  sharedFolder = new (std::nothrow) FNPath(folder);
  if (sharedFolder) sharedFolder->setKind(FPath::kFolder);
  // Marks the question as settled, so a later scan does not replace this folder with the one from
  // the settings store.
  sharedFolderResolved = true;
}

bool FComponentRegistry::resolveSharedFolder(FNPath& out) {
  if (!sharedFolderResolved) {
    // Set before the read, so a missing key or value is not looked up again on each call.
    sharedFolderResolved = true;
    using namespace plat::registry;
    HKEY key = nullptr;
    if (openKey(HKEY_LOCAL_MACHINE, kSharedComponentsKey, &key) == ERROR_SUCCESS) {
      char text[4096] = {};
      DWORD type = 0;
      // One byte is held back for the terminator, because a stored string need not end with one. A
      // value of 4095 bytes fills the rest and its end goes into text[4095].
      DWORD size = sizeof text - 1;
      if (queryValue(key, kSharedComponentsValue, &type, reinterpret_cast<uint8_t*>(text), &size) == ERROR_SUCCESS &&
          type == REG_SZ && text[0]) {
        text[std::min<DWORD>(size, sizeof text - 1)] = 0;
        cmRelease(sharedFolder);
        sharedFolder = new (std::nothrow) FNPath(text, FPath::kFolder);
      }
      closeKey(key);
    }
  }
  if (!sharedFolder) return false;
  out = *sharedFolder;
  return true;
}

// Also what makes isTrustedModulePath accept modules from a folder known only to the settings
// store, since the folder is resolved before scanFolder runs. Returns 0 when no folder is known.
int32_t FComponentRegistry::scanSharedComponents() {
  FNPath folder;
  if (!resolveSharedFolder(folder)) return 0;
  return scanFolder(folder, nullptr);
}

// --- Class listeners --------------------------------------------------------------------------

void FComponentRegistry::addClassListener(IComponentClassListener* listener) {
  // There is no check for duplicates: a listener added twice is called twice for a class, and
  // removeClassListener takes out one entry at a time.
  if (listener) listeners.push_back(listener);
}

void FComponentRegistry::removeClassListener(IComponentClassListener* listener) {
  auto found = std::find(listeners.begin(), listeners.end(), listener);
  if (found != listeners.end()) listeners.erase(found);
}

// --- View components --------------------------------------------------------------------------

void FComponentRegistry::registerViewComponent(const char* className, const char* category, const char* viewName,
                                               CmObject* (*creator)(CmObject* object, CmObject* context)) {
  auto* entry = new (std::nothrow) FViewComponent(viewName, className, category, creator);
  // The list owns the entry only after a successful append, so a refused one is released here.
  if (entry && !viewComponents.append(entry)) entry->release();
}

// Gathers exact and inherited matches separately, then joins them. If an ancestor's view was
// registered before the exact one, the exact view still gets index 0; within each group the list
// order stays. A null object has no views.
std::vector<FViewComponent*> FComponentRegistry::viewsFor(const CmObject* object, const char* category) const {
  std::vector<FViewComponent*> exact;
  std::vector<FViewComponent*> inherited;
  if (!object) return exact;
  for (CmLinkedListIterator it(viewComponents); CmObject* element = it.next();) {
    auto* entry = static_cast<FViewComponent*>(element);
    if (CmStr(entry->getCategory()).compare(category ? category : "") != 0) continue;
    if (object->isClass(entry->getObjectClassName())) {
      exact.push_back(entry);
    } else if (object->isKindOf(entry->getObjectClassName())) {
      inherited.push_back(entry);
    }
  }
  exact.insert(exact.end(), inherited.begin(), inherited.end());
  return exact;
}

// The index counts in the order viewsFor gives, the same one countViews and viewName use.
// Registering another view component can shift it, so an index should not be kept across
// registrations.
CmObject* FComponentRegistry::createView(CmObject* object, CmObject* context, const char* category, int32_t index) {
  const std::vector<FViewComponent*> views = viewsFor(object, category);
  if (index < 0 || index >= static_cast<int32_t>(views.size())) return nullptr;
  FViewComponent* entry = views[static_cast<size_t>(index)];
  return entry->getCreator() ? entry->getCreator()(object, context) : nullptr;
}

int32_t FComponentRegistry::countViews(const CmObject* object, const char* category) {
  return static_cast<int32_t>(viewsFor(object, category).size());
}

const char* FComponentRegistry::viewName(const CmObject* object, const char* category, int32_t index) {
  const std::vector<FViewComponent*> views = viewsFor(object, category);
  // An index outside the list gives null, so a caller may step upwards from 0 until null appears,
  // as long as the entries have names.
  if (index < 0 || index >= static_cast<int32_t>(views.size())) return nullptr;
  return views[static_cast<size_t>(index)]->getViewName();
}
