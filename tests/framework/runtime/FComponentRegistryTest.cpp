// The component registry over a temporary "Components" folder: modules registered and cached,
// restored from the cache without loading, loaded on the first instance, re-read when the file
// changes; only trusted folders load; built-in components by category, name and class id.
#include "framework/runtime/FComponentRegistry.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "framework/core/CmDate.h"
#include "framework/core/CmString.h"
#include "framework/core/FHostClassEntry.h"
#include "framework/runtime/CmUID.h"
#include "framework/runtime/FDefaultPool.h"
#include "framework/runtime/FModule.h"
#include "framework/runtime/FNFileSystem.h"
#include "framework/runtime/FNPath.h"
#include "framework/runtime/FPluginComponent.h"
#include "framework/runtime/FPluginWrapper.h"
#include "platform/registry/Registry.h"
#include "platform/system/StateFolder.h"
#include "platform/system/Module.h"
#include "tests/framework/runtime/component/ComponentTestSupport.h"

namespace {

using CountFunction = int32_t (*)();

// Runs a component registry through its whole life: scanning folders for modules, caching their
// classes in a settings pool, restoring them at the next start, loading a module when an instance
// is wanted, and wrapping foreign objects. The fixture installs a test module in a temporary
// folder, and each registry it starts shares one pool, so what one stores the next can restore.
// Counting a category triggers the scan of the default folder, which is why tests count before
// they look at modules. A counter exported by the test module shows whether foreign objects were
// destroyed.
constexpr const char* kCategory = "Test Category";
const FUID kRegistrySynthClass(0x5E1F0001, 0x11112222, 0x33334444, 0x55556666);
const FUID kEffectClass(0x5E1F0002, 0x11112222, 0x33334444, 0x55556666);

class ComponentRegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root = testing_support::makeTempFolder("components");
    components = root + "/Components";
    modulePath = component_test::installModule(component_test::componentModulePath(), components, "TestSynth.so");
    pool = new FDefaultPool(false);
    // The test holds its own handle on the module for its whole run, so the counter found below
    // can still be called after a registry has let go of the module.
    resident = plat::sys::loadModule(modulePath.c_str());
    ASSERT_NE(resident, nullptr);
    liveObjects = reinterpret_cast<CountFunction>(plat::sys::findSymbol(resident, "TestComponentLiveObjects"));
    ASSERT_NE(liveObjects, nullptr);
  }
  void TearDown() override {
    // Registries are locals of the test bodies and have gone by now. The module is freed last
    // because liveObjects points into it.
    cmRelease(pool);
    plat::sys::freeModule(resident);
  }

  // A fresh registry over the same settings, as at the next start.
  std::unique_ptr<FComponentRegistry> start() {
    auto registry = std::make_unique<FComponentRegistry>();
    // Folder and pool are set before the first count, since that count scans the one and reads the
    // other.
    registry->setDefaultFolder(FNPath(components.c_str(), FPath::kFolder));
    registry->setSettingsPool(pool);
    return registry;
  }
  // A group is named after the module without its extension. One that was never stored gives null,
  // which lets tests check for absence.
  FDefaults* group(const char* name = "Components\\TestSynth") { return pool->getDefaults(name, 1, false); }
  // Converts the file's modification time to CmTime seconds, the measure the cached LastModified
  // uses, so the two can be compared directly.
  static int64_t cmTimeOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(stat(path.c_str(), &st), 0);
    return CmTime::fromUnixTime(st.st_mtime).getSeconds();
  }
  void touchLater(const std::string& path) {
    namespace fs = std::filesystem;
    // The times are compared in whole seconds, so the shift must be well over one second to count
    // as a change.
    fs::last_write_time(path, fs::last_write_time(path) + std::chrono::seconds(10));
  }

  std::string root, components, modulePath;
  FDefaultPool* pool = nullptr;
  void* resident = nullptr;
  CountFunction liveObjects = nullptr;
};

TEST_F(ComponentRegistryTest, RegisteredModuleIsCachedWithItsFileTime) {
  auto registry = start();
  EXPECT_EQ(registry->countComponents(kCategory), 2);
  ASSERT_EQ(registry->moduleCount(), 1);
  EXPECT_TRUE(registry->moduleAt(0)->isLoaded());  // registered from its file: stays loaded

  FDefaults* cache = group();
  ASSERT_NE(cache, nullptr);
  EXPECT_EQ(cache->getInt64("LastModified"), cmTimeOf(modulePath));
  EXPECT_STREQ(cache->getString("Vendor"), "Test Vendor");
  EXPECT_STREQ(cache->getString("Url"), "https://vendor.example/");
  EXPECT_STREQ(cache->getString("Email"), "mail@vendor.example");
  EXPECT_EQ(cache->getInt("Flags"), 0);
  EXPECT_EQ(cache->getInt("NumClasses"), 2);
  // Room for the 32 hexadecimal digits of a 16-byte id and the terminating zero.
  char cid[33];
  kRegistrySynthClass.toString(cid);
  EXPECT_STREQ(cache->getString("Class 00 - CID"), cid);
  // The cache keeps the module's raw 0; the description made from it answers kManyInstances
  // instead.
  EXPECT_EQ(cache->getInt("Class 00 - Cardinality"), 0);
  EXPECT_STREQ(cache->getString("Class 00 - Category"), kCategory);
  EXPECT_STREQ(cache->getString("Class 00 - Name"), "Test Synth");
  EXPECT_EQ(cache->getInt("Class 01 - ClassFlags"), 0x11);
  EXPECT_STREQ(cache->getString("Class 01 - SubCategories"), "Instrument|Test");
  EXPECT_STREQ(cache->getString("Class 00 - Vendor"), "Class Vendor");
  // Stored empty, not filled in from the module. The fallback to "Test Vendor" happens when a
  // description is asked for its vendor.
  EXPECT_STREQ(cache->getString("Class 01 - Vendor"), "");
  EXPECT_STREQ(cache->getString("Class 01 - Version"), "1.2.3");
  EXPECT_STREQ(cache->getString("Class 01 - SdkVersion"), "SDK 2");
}

// Records each class as its index followed by its name, such as "0Test Synth", so comparing the
// lists also checks the order. Keeping two lists shows whether a class came from the cache or from
// the module.
struct ClassLog : IComponentClassListener {
  void classRestored(FModule*, const PluginClassInfoEx& info, int32_t index, FDefaults&) override {
    restored.push_back(std::to_string(index) + info.name);
  }
  void classRegistered(FModule*, const PluginClassInfoEx& info, int32_t index, FDefaults&) override {
    registered.push_back(std::to_string(index) + info.name);
  }
  std::vector<std::string> restored, registered;
};

TEST_F(ComponentRegistryTest, NextStartRestoresFromTheCacheAndLoadsOnFirstInstance) {
  // Declared before both registries so that it outlives them; the first one goes away with the
  // listener still attached.
  ClassLog log;
  {
    auto first = start();
    first->addClassListener(&log);
    first->countComponents(kCategory);
  }
  EXPECT_EQ(log.registered, (std::vector<std::string>{"0Test Synth", "1Test Effect"}));

  auto registry = start();
  registry->addClassListener(&log);
  ASSERT_EQ(registry->countComponents(kCategory), 2);
  // Had the second start read the module again, registered would hold four entries and restored
  // none.
  EXPECT_EQ(log.restored, log.registered);
  registry->removeClassListener(&log);
  ASSERT_EQ(registry->moduleCount(), 1);
  auto* module = static_cast<FModule*>(registry->moduleAt(0));
  EXPECT_FALSE(module->isLoaded());

  // Sorted by name within the category; everything the descriptions tell comes from the cache.
  auto* effect = static_cast<FPluginComponent*>(registry->getComponent(kCategory, 0));
  auto* synth = static_cast<FPluginComponent*>(registry->findComponentByClassID(kRegistrySynthClass));
  ASSERT_NE(effect, nullptr);
  ASSERT_NE(synth, nullptr);
  EXPECT_STREQ(effect->getName(), "Test Effect");
  EXPECT_EQ(effect->getCardinality(), 1);
  EXPECT_EQ(synth->getCardinality(), FComponentDescription::kManyInstances);  // 0 means many
  // This class has no vendor of its own, so the module's vendor and address stand in for it.
  EXPECT_STREQ(effect->getVendor(), "Test Vendor");
  EXPECT_STREQ(effect->getUrl(), "https://vendor.example/");
  EXPECT_STREQ(synth->getVendor(), "Class Vendor");
  EXPECT_STREQ(synth->getUrl(), "");  // the module's address is not the class vendor's
  EXPECT_STREQ(synth->getEmail(), "");
  EXPECT_EQ(effect->getClassFlags(), 0x11u);
  EXPECT_STREQ(effect->getVersion().text(), "1.2.3");
  EXPECT_STREQ(synth->getModuleName().text(), "TestSynth.so");
  EXPECT_STREQ(synth->getLocation(), "");
  // Nothing asked of the descriptions so far may load the library; creating an instance below is
  // what does.
  EXPECT_FALSE(module->isLoaded());

  // The component is registered as "Test Synth"; the lookup by name ignores case.
  CmObject* made = registry->createInstanceByName(nullptr, kCategory, "test synth");
  ASSERT_NE(made, nullptr);
  EXPECT_TRUE(module->isLoaded());
  EXPECT_TRUE(made->isClass("CmDelegatingUnknown"));  // no wrapper registered
  EXPECT_EQ(liveObjects(), 1);
  // The wrapper counts as a use of the module for as long as it lives. Releasing it destroys the
  // foreign object and takes the use back, so both counts return to 0.
  EXPECT_EQ(module->getUseCount(), 1);
  made->release();
  EXPECT_EQ(liveObjects(), 0);
  EXPECT_EQ(module->getUseCount(), 0);

  IUnknown* foreign = registry->createInterface(kEffectClass, false);
  ASSERT_NE(foreign, nullptr);
  EXPECT_EQ(module->getUseCount(), 0);  // unwrapped: the caller holds the object alone
  foreign->release();
  EXPECT_EQ(liveObjects(), 0);
}

TEST_F(ComponentRegistryTest, ChangedOrIncompleteCacheIsReadAgainFromTheModule) {
  // This registry is gone at the end of the statement; only the pool carries its results on.
  start()->countComponents(kCategory);
  // A planted name shows which source is used: it would survive if the cache were believed, and is
  // overwritten once the newer file time makes the registry read the module again.
  group()->setString("Class 00 - Name", "Stale Name");
  touchLater(modulePath);

  auto registry = start();
  EXPECT_EQ(registry->countComponents(kCategory), 2);
  EXPECT_TRUE(registry->moduleAt(0)->isLoaded());
  EXPECT_STREQ(group()->getString("Class 00 - Name"), "Test Synth");
  EXPECT_EQ(group()->getInt64("LastModified"), cmTimeOf(modulePath));
  EXPECT_NE(registry->findComponent(kCategory, "Test Synth"), nullptr);

  // A required value missing: the whole entry is dropped and the module read again.
  group()->remove("Class 01 - Cardinality");
  auto again = start();
  EXPECT_EQ(again->countComponents(kCategory), 2);
  EXPECT_TRUE(again->moduleAt(0)->isLoaded());
  // Reading the module again also repairs the group: the removed value is back.
  EXPECT_EQ(group()->getInt("Class 01 - Cardinality"), 1);

  // A damaged class count is one more incomplete entry.
  group()->setInt("NumClasses", 0x7FFFFFFF);
  // The group now announces 2147483647 classes but holds two. The registry falls back to the
  // module and writes the true count over the damaged one.
  auto third = start();
  EXPECT_EQ(third->countComponents(kCategory), 2);
  EXPECT_EQ(group()->getInt("NumClasses"), 2);
}

TEST_F(ComponentRegistryTest, UnstableClassesAreNeverCached) {
  // Set only around the first start, since the environment is shared by the whole process.
  setenv("VARNIX_TEST_COMPONENT_FLAGS", "1", 1);
  start()->countComponents(kCategory);
  // Unset before the first assertion that could leave the test early, so that later tests do not
  // inherit the flag.
  unsetenv("VARNIX_TEST_COMPONENT_FLAGS");
  ASSERT_NE(group(), nullptr);
  // The group exists, but -1 stands where the class count would be and no class values follow. The
  // next start therefore has nothing to restore and loads the module again.
  EXPECT_EQ(group()->getInt("NumClasses"), -1);
  EXPECT_EQ(group()->getString("Class 00 - CID"), nullptr);

  auto registry = start();
  EXPECT_EQ(registry->countComponents(kCategory), 2);
  EXPECT_TRUE(registry->moduleAt(0)->isLoaded());
}

// Without a folder set, the user's component folder and the one the program ships beside itself
// are both trusted; a folder next to them is not.
TEST(ComponentRegistryPlaces, TheUsersAndTheProgramsFoldersAreTrusted) {
  FComponentRegistry registry;
  FNPath user, program;
  ASSERT_TRUE(registry.getDefaultFolder(user));
  ASSERT_TRUE(registry.getProgramFolder(program));
  const std::string userText = FNFileSystem::nativeText(user), programText = FNFileSystem::nativeText(program);
  // rfind with position 0 finds the text only at the very start, so a result of 0 means that the
  // path begins with the state folder's components.
  EXPECT_EQ(userText.rfind(plat::sys::stateFolder() + "/Components", 0), 0u) << userText;
  EXPECT_NE(userText, programText);
  EXPECT_TRUE(registry.isTrustedModulePath(FNPath((userText + "/Mine.so").c_str(), FPath::kFile)));
  EXPECT_TRUE(registry.isTrustedModulePath(FNPath((programText + "/Sub/Theirs.so").c_str(), FPath::kFile)));
  // The folder's name merely begins with the trusted one's. Comparing leading text alone would
  // accept it; whole path parts have to match.
  EXPECT_FALSE(registry.isTrustedModulePath(FNPath((programText + "Else/Other.so").c_str(), FPath::kFile)));
}

TEST_F(ComponentRegistryTest, OnlyTrustedFoldersLoad) {
  const std::string elsewhere = root + "/Elsewhere";
  const std::string outside = component_test::installModule(component_test::componentModulePath(), elsewhere, "Other.so");
  auto registry = start();
  EXPECT_EQ(registry->scanFolder(FNPath(elsewhere.c_str(), FPath::kFolder), nullptr), 0);
  EXPECT_FALSE(registry->addModuleFile(FNPath(outside.c_str(), FPath::kFile)));
  // The path starts inside the trusted folder but leads out of it through "..", so it has to be
  // resolved before it is judged.
  EXPECT_FALSE(registry->addModuleFile(FNPath((components + "/../Elsewhere/Other.so").c_str(), FPath::kFile)));
  EXPECT_EQ(registry->moduleCount(), 0);
  // A refused file leaves no trace in the settings either.
  EXPECT_EQ(pool->countGroups(), 0);

  // A folder the host configured is trusted; its module offers the same classes, which stay
  // registered once, from the module found first.
  EXPECT_EQ(registry->countComponents(kCategory), 2);
  registry->setSharedComponentsFolder(FNPath(elsewhere.c_str(), FPath::kFolder));
  EXPECT_TRUE(registry->isTrustedModulePath(FNPath(outside.c_str(), FPath::kFile)));
  // Other.so is a copy of the module already registered. All its class ids are known, so it brings
  // nothing new, the scan answers 0 and the module is not kept.
  EXPECT_EQ(registry->scanSharedComponents(), 0);
  EXPECT_EQ(registry->countComponents(kCategory), 2);
  EXPECT_EQ(registry->moduleCount(), 1);
}

TEST_F(ComponentRegistryTest, SharedFolderComesFromTheSettingsStore) {
  using namespace plat::registry;
  // The copy in the default folder offers the same classes, and a class is registered only once,
  // so it has to go for the shared copy to supply them.
  std::filesystem::remove(modulePath);
  const std::string shared = root + "/Shared";
  component_test::installModule(component_test::componentModulePath(), shared + "/Vendor", "SharedSynth.so");
  HKEY key = nullptr;
  ASSERT_EQ(createKey(HKEY_LOCAL_MACHINE, "Software\\Quillmark\\Shared Components", &key), ERROR_SUCCESS);
  // The size of a REG_SZ value includes the terminating zero, hence the + 1.
  ASSERT_EQ(setValue(key, "Path", REG_SZ, reinterpret_cast<const uint8_t*>(shared.c_str()),
                     static_cast<DWORD>(shared.size() + 1)),
            ERROR_SUCCESS);

  auto registry = start();
  // The answer counts modules, not classes: one module, whose two classes the next line counts.
  EXPECT_EQ(registry->scanSharedComponents(), 1);
  EXPECT_EQ(registry->countComponents(kCategory), 2);
  // The location is the module's folder relative to the one that was scanned:
  // Shared/Vendor/SharedSynth.so gives "Vendor", and a module directly in the scanned folder gives
  // an empty text.
  EXPECT_STREQ(registry->findComponentByClassID(kRegistrySynthClass)->getLocation(), "Vendor");
  // Outside the default folder the group is named by the module alone.
  EXPECT_NE(group("Components\\SharedSynth"), nullptr);

  // The settings store is not part of the fixture, so the value is taken out again before later
  // tests can read it.
  EXPECT_EQ(deleteValue(key, "Path"), ERROR_SUCCESS);
  closeKey(key);
}

// A view for every object, and one for texts only.
CmObject* anyView(CmObject*, CmObject*) { return new CmString("any"); }
CmObject* textView(CmObject*, CmObject*) { return new CmString("text"); }

TEST_F(ComponentRegistryTest, ViewComponentsPreferTheExactClass) {
  auto registry = start();
  registry->registerViewComponent("CmObject", "Editor", "Any", &anyView);
  registry->registerViewComponent("CmString", "Editor", "Text", &textView);
  registry->registerViewComponent("CmString", "Other", "Elsewhere", &textView);
  CmString text("x");
  CmUID id;
  // A CmString is also a CmObject, so both Editor views fit it, while a CmUID gets only the one
  // for CmObject. The view in the category "Other" is not counted.
  ASSERT_EQ(registry->countViews(&text, "Editor"), 2);
  EXPECT_EQ(registry->countViews(&id, "Editor"), 1);
  // Index i makes the view that viewName(i) names.
  for (int32_t index = 0; index < 2; ++index) {
    CmRef<CmObject> view(registry->createView(&text, nullptr, "Editor", index));
    ASSERT_TRUE(view);
    EXPECT_STREQ(static_cast<CmString*>(view.get())->text(), index == 0 ? "text" : "any");
    EXPECT_STREQ(registry->viewName(&text, "Editor", index), index == 0 ? "Text" : "Any");
  }
  // An index past the last fitting view gives null. The CmUID below has a single view, so 1 is
  // already too high for it.
  EXPECT_EQ(registry->createView(&text, nullptr, "Editor", 2), nullptr);
  EXPECT_EQ(registry->viewName(&id, "Editor", 1), nullptr);
}

TEST_F(ComponentRegistryTest, ModulesInSubFoldersAndOtherFiles) {
  std::filesystem::remove(modulePath);
  component_test::installModule(component_test::componentModulePath(), components + "/Sub", "Deep.so");
  component_test::installModule(component_test::plainModulePath(), components, "Plain.so");
  // A real module under another extension: had the scan picked it up, the module count below could
  // not tell its classes from those of Deep.so, but its location could.
  component_test::installModule(component_test::componentModulePath(), components, "NotAModule.txt");

  auto registry = start();
  EXPECT_EQ(registry->countComponents(kCategory), 2);
  ASSERT_EQ(registry->moduleCount(), 1);  // the library without a factory is dropped
  EXPECT_STREQ(registry->findComponentByClassID(kRegistrySynthClass)->getLocation(), "Sub");
  // Below the default folder the group name carries the subfolder too, with backslashes between
  // the parts.
  EXPECT_NE(group("Components\\Sub\\Deep"), nullptr);
  // A library that offers no components gets no settings group.
  EXPECT_EQ(group("Components\\Plain"), nullptr);

  // The same file reached again gives no second module.
  EXPECT_FALSE(registry->addModuleFile(FNPath((components + "/Sub/Deep.so").c_str(), FPath::kFile)));
  EXPECT_EQ(registry->moduleCount(), 1);
  // Modules are looked up by file name without extension. TestSynth.so was deleted before this
  // registry started, so it is unknown here although the fixture still has it loaded.
  EXPECT_EQ(registry->indexOfModule("Deep"), 0);
  EXPECT_EQ(registry->indexOfModule("TestSynth"), -1);

  // Taking a module removes it from the registry's list; the local reference is what the test
  // holds it by afterwards.
  CmRef<FModuleBase> taken(registry->takeModule(0));
  ASSERT_TRUE(taken);
  EXPECT_EQ(registry->moduleCount(), 0);
}

TEST_F(ComponentRegistryTest, MissingDefaultFolderIsCreatedOtherFoldersAreNot) {
  std::filesystem::remove_all(components);
  auto registry = start();
  EXPECT_EQ(registry->countComponents(kCategory), 0);
  // The count itself created the folder, as part of its scan.
  EXPECT_TRUE(std::filesystem::is_directory(components));
  EXPECT_EQ(registry->scanFolder(FNPath((root + "/Nowhere").c_str(), FPath::kFolder), nullptr), 0);
  EXPECT_FALSE(std::filesystem::exists(root + "/Nowhere"));
}

// --- Plug-in wrappers ---------------------------------------------------------------------------

CmObject* wrapAsString(CmDelegatingUnknown* wrapper, FPluginComponent*) {
  wrapper->release();  // handed over: the wrapper is this result's to keep or give back
  return new CmString("wrapped");
}
// Returns null without releasing the wrapper, which leaves the wrapper and the foreign object in
// it to the caller to clean up.
CmObject* refuse(CmDelegatingUnknown*, FPluginComponent*) { return nullptr; }
// Outside a component the caller releases the wrapper afterwards.
CmObject* describeWrapped(CmDelegatingUnknown* wrapper, FPluginComponent* component) {
  EXPECT_EQ(component, nullptr);
  return new CmString(wrapper->getInterface() ? "wrapped" : "empty");
}

TEST_F(ComponentRegistryTest, WrappersChosenByCategoryOrInterface) {
  auto registry = start();
  ASSERT_EQ(registry->countComponents(kCategory), 2);

  // By category name: used though the foreign object answers no interface of the wrapper's.
  FPluginWrapper::registerPluginWrapper(kCategory, &wrapAsString);
  CmObject* made = registry->createInstanceByClassID(nullptr, kRegistrySynthClass);
  ASSERT_NE(made, nullptr);
  EXPECT_TRUE(made->isClass("CmString"));
  made->release();
  // The creator gave back the wrapper it was handed, and the foreign object went with it.
  EXPECT_EQ(liveObjects(), 0);
  // Wrapper registrations belong to the process, not to a registry, so each test step removes its
  // own before the next one adds another.
  FPluginWrapper::unregisterPluginWrapper(&wrapAsString);

  // Every matching creator refuses: nothing is made and nothing is left behind.
  FPluginWrapper::registerPluginWrapper(FUID(&IID_IPersistentObject), &refuse);
  FPluginWrapper::registerPluginWrapper(kCategory, &refuse);
  auto* effect = registry->findComponentByClassID(kEffectClass);
  // Creating an instance normally marks a component available. Starting from unavailable shows
  // that a refused creation does not.
  effect->setAvailable(false);
  EXPECT_EQ(effect->createInstance(nullptr), nullptr);
  EXPECT_FALSE(effect->isAvailable());
  EXPECT_EQ(liveObjects(), 0);
  // One call removes every registration of this creator, the one by interface id as well as the
  // one by category, so none remain.
  FPluginWrapper::unregisterPluginWrapper(&refuse);
  EXPECT_EQ(FPluginWrapper::countWrappers(), 0);

  // By interface id, outside any component.
  FPluginWrapper::registerPluginWrapper(FUID(&IID_IPersistentObject), &describeWrapped);
  // Unwrapped, so the test holds the foreign object directly and passes that reference on to
  // wrapInterface.
  IUnknown* foreign = registry->createInterface(kEffectClass, false);
  ASSERT_NE(foreign, nullptr);
  CmObject* wrapped = FPluginWrapper::wrapInterface(foreign);
  ASSERT_NE(wrapped, nullptr);
  EXPECT_EQ(liveObjects(), 0);  // the temporary wrapper used up the caller's reference
  // The text is "wrapped" only if the wrapper still held its interface when the creator ran, so
  // the object was alive then and was destroyed afterwards.
  EXPECT_STREQ(static_cast<CmString*>(wrapped)->text(), "wrapped");
  wrapped->release();
  FPluginWrapper::unregisterPluginWrapper(&describeWrapped);
}

// --- Host interface -----------------------------------------------------------------------------

TEST_F(ComponentRegistryTest, HostInterfaceForModules) {
  auto registry = start();
  IComponentHost* host = registry->getHostInterface();
  void* asked = nullptr;
  ASSERT_EQ(host->queryInterface(IID_IComponentHost, &asked), S_OK);
  EXPECT_EQ(asked, host);
  EXPECT_EQ(host->queryInterface(IID_IPluginFactory, &asked), E_NOINTERFACE);
  EXPECT_EQ(asked, nullptr);
  // Still 1 after the successful query above: the answer does not follow the number of references.
  EXPECT_EQ(host->addRef(), 1u);

  EXPECT_EQ(host->hostCountComponents(kCategory), 2);
  // Names are sorted within the category, so "Test Effect" has index 0 and "Test Synth" index 1.
  // Index 2 is past the end and gives null.
  EXPECT_STREQ(host->hostGetComponentName(kCategory, 1), "Test Synth");
  EXPECT_EQ(host->hostGetComponentName(kCategory, 2), nullptr);
  IUnknown* foreign = host->hostCreateComponent(kCategory, "TEST EFFECT");
  ASSERT_NE(foreign, nullptr);
  EXPECT_EQ(liveObjects(), 1);
  // The answer is the number of references left; at 0 the object is gone, as the counter confirms.
  EXPECT_EQ(host->hostReleaseComponent(foreign), 0u);
  EXPECT_EQ(liveObjects(), 0);

  auto* module = static_cast<FModule*>(registry->moduleAt(0));
  EXPECT_EQ(host->registerFactory(module->getFactory(false), nullptr), S_OK);
  EXPECT_EQ(registry->countComponents(kCategory), 2);  // known classes are not added twice
  EXPECT_EQ(host->registerFactory(nullptr, nullptr), E_INVALIDARG);

  // Modules reach the process-wide registry's face by its id once the deferred registrations ran.
  runDeferredRegistrations();
  // The id leads to the process-wide instance, not to the registry this test started.
  EXPECT_EQ(createInstanceForUid(IID_IComponentHost), FComponentRegistry::instance()->getHostInterface());
}

// --- Built-in components ------------------------------------------------------------------------

CmObject* makeString(CmObject*, FComponentDescription* description) { return new CmString(description->getName()); }

TEST_F(ComponentRegistryTest, BuiltInComponentsByCategoryNameAndClassId) {
  const FUID zlibId(&CID_ZlibCompressor);
  auto registry = start();
  // Availability is kept per category, with one value for each component name. This 0 is why the
  // component reports itself unavailable further down.
  pool->getDefaults("Components\\Category Compression Engine\\Available", 0, true)->setInt("Zlib Compressor", 0);
  ASSERT_TRUE(registry->registerComponent("Compression Engine", "Zlib Compressor", FComponentDescription::kManyInstances,
                                          &makeString, &zlibId));
  ASSERT_TRUE(registry->registerComponent("Compression Engine", "Another Engine", 1, &makeString, nullptr));
  // The same name in another category is a separate component and must not show up in the counts
  // and lookups below.
  ASSERT_TRUE(registry->registerComponent("Other", "Zlib Compressor", 1, &makeString, nullptr));

  EXPECT_EQ(registry->countComponents("Compression Engine"), 2);
  // Registered second but listed first, because components are sorted by name; this puts the
  // compressor at index 1.
  EXPECT_STREQ(registry->getComponentName("Compression Engine", 0), "Another Engine");
  EXPECT_EQ(registry->getCardinality("Compression Engine", 1), FComponentDescription::kManyInstances);
  // An index outside the category answers 1.
  EXPECT_EQ(registry->getCardinality("Compression Engine", 5), 1);
  // Component names match in any case, unlike the category tried below.
  FComponentDescription* zlib = registry->findComponent("Compression Engine", "zlib compressor");
  ASSERT_NE(zlib, nullptr);
  EXPECT_EQ(registry->findComponentByClassID(zlibId), zlib);
  EXPECT_STREQ(registry->getComponentNameByClassID(zlibId), "Zlib Compressor");
  EXPECT_EQ(registry->findComponentBySerial("Compression Engine", zlib->getSerialNumber()), zlib);
  EXPECT_EQ(registry->findComponent("compression engine", "Zlib Compressor"), nullptr);  // category keeps case
  EXPECT_STREQ(zlib->getVendor(), "Quillmark Media Technologies");
  EXPECT_FALSE(zlib->getModuleName().isEmpty());

  // Switched off in the settings, still made; making it marks it available (stored only on
  // request).
  EXPECT_FALSE(registry->isAvailable(zlibId));
  // The created object has to be of the class asked for. makeString produces a CmString, so this
  // succeeds, while asking for an FPath further down gives null.
  CmObject* made = registry->createInstanceOfKind("CmString", nullptr, zlibId);
  ASSERT_NE(made, nullptr);
  made->release();
  EXPECT_TRUE(registry->isAvailable(zlibId));
  EXPECT_EQ(registry->createInstanceOfKind("FPath", nullptr, "Compression Engine", "Zlib Compressor"), nullptr);
  registry->storeAvailability("Compression Engine");
  // The stored 0 has become 1: the change made by creating the instance reached the pool through
  // storeAvailability.
  EXPECT_EQ(pool->getDefaults("Components\\Category Compression Engine\\Available", 0, false)->getInt("Zlib Compressor"), 1);
}

TEST_F(ComponentRegistryTest, ComponentsForAnObjectsClass) {
  auto registry = start();
  registry->registerComponent("Editors", "CmObject", 1, &makeString, nullptr);
  registry->registerComponent("Editors", "CmString", 1, &makeString, nullptr);
  CmString text("x");
  CmUID id;
  // The component is chosen by the object's class name, and a base class serves when the class
  // itself has none. CmString has its own entry, while CmUID ends up at "CmObject".
  EXPECT_STREQ(registry->findComponentForObject(&text, "Editors")->getName(), "CmString");
  EXPECT_STREQ(registry->findComponentForObject(&id, "Editors")->getName(), "CmObject");
  EXPECT_EQ(registry->findComponentForObject(&id, "Nothing"), nullptr);
  CmRef<CmObject> made(registry->createComponentForObject(&id, "Editors"));
  ASSERT_TRUE(made);
  // makeString uses the description's name as its text, so the text tells which component made the
  // object.
  EXPECT_STREQ(static_cast<CmString*>(made.get())->text(), "CmObject");
}

}  // namespace
