// Settings groups, the settings pool, its document on disk and its COM-style faces.
#include "framework/runtime/FDefaults.h"

#include <dirent.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "framework/core/CmString.h"
#include "framework/core/FAttributes.h"
#include "framework/core/FBinaryArchive.h"
#include "framework/core/FHostClassEntry.h"
#include "framework/core/FStream.h"
#include "framework/core/InterfaceIds.h"
#include "framework/runtime/FDefaultPool.h"
#include "framework/runtime/FDefaultsDocument.h"
#include "platform/system/StateFolder.h"
#include "tests/common/TestFolders.h"

namespace {

// A document format for the pool's tests: the root name, then the binary
// attribute stream. `failWrites` makes a write break off after the root name.
class TestDocument : public FDefaultsDocument {
 public:
  bool failWrites = false;
  // Counts attempts, failed ones included, so a test can tell a save that was refused early from
  // one that reached the format.
  int writes = 0;

  bool writeDocument(FStream& stream, const char* rootName, const CmObject& object) override {
    ++writes;
    if (!stream.writeString(rootName)) return false;
    // The root name is already in the stream here, so the pool has to deal with a partly written
    // document and not just an empty one.
    if (failWrites) return false;
    CmRef<FAttributes> attributes(new FAttributes);
    if (!object.storeAttributes(*attributes)) return false;
    FObjectArchive archive(&stream, true);
    // Success needs both the store's result and a clear archive error.
    return attributes->storeToArchive(archive) && archive.getError() == 0;
  }
  bool readDocument(FStream& stream, const char* rootName, CmObject& object) override {
    // The caller owns the returned buffer. The comparison is finished before delete[] runs, and a
    // null result counts as a mismatch.
    char* root = stream.readString(256);
    bool rootMatches = root && std::string(root) == rootName;
    delete[] root;
    // A wrong root is refused before the object is touched, so the pool being loaded keeps its
    // contents.
    if (!rootMatches) return false;
    CmRef<FAttributes> attributes(new FAttributes);
    FObjectArchive archive(&stream, false);
    return attributes->loadFromArchive(archive) && object.loadAttributes(*attributes);
  }
};

// Installs the test format for one test and puts back what was there.
class DefaultsFile : public ::testing::Test {
 protected:
  void SetUp() override {
    previous = getDefaultsDocument();
    setDefaultsDocument(&document);
    // Tests save under the same name, so a document left by an earlier test would otherwise be
    // loaded as if this one had written it.
    std::remove(settingsDocumentPath("Defaults").c_str());
  }
  void TearDown() override {
    // The installed pointer refers to a member of this fixture. It has to be replaced before the
    // fixture is destroyed, or it would dangle.
    setDefaultsDocument(previous);
  }

  // Every call makes a separate pool, so a test can save through one and load through another, as
  // two runs of a program would.
  static CmRef<FDefaultPool> newPool() { return CmRef<FDefaultPool>(new FDefaultPool(false)); }
  static std::vector<std::string> folderEntries(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* dir = opendir(folder.c_str())) {
      while (dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        // Matching by prefix also catches leftovers such as Defaults_old.xml, so comparing with a
        // single name proves that no backup or partial file stayed behind. A folder that can't be
        // opened gives an empty list.
        if (name.rfind("Defaults", 0) == 0) names.push_back(name);
      }
      closedir(dir);
    }
    return names;
  }

  TestDocument document;
  FDefaultsDocument* previous = nullptr;
};

// An auto-saver that keeps one number; the second class shares the name.
class Counter : public CmObject {
 public:
  CM_DECLARE_CLASS_NAME(Counter, CmObject)
  int64_t value = 0;
  // Tells a saver that was never loaded apart from one that was loaded with the value 0.
  int loads = 0;
  bool storeAttributes(FAttributes& attributes) const override { return attributes.setInt64("n", value); }
  bool loadAttributes(FAttributes& attributes) override {
    ++loads;
    return attributes.queryInt64("n", value);
  }
};

// The hooks are plain function pointers without a context argument, so their trace has to be a
// global. Tests clear it before each step they measure.
std::string hookTrace;
void firstHook() { hookTrace += '1'; }
void secondHook() { hookTrace += '2'; }

TEST(FDefaults, StoresReadsAndConvertsValues) {
  CmRef<FDefaults> group(new FDefaults("Player", 2));
  EXPECT_TRUE(group->isEmpty());
  int32_t number = -1;
  double real = -1;
  EXPECT_FALSE(group->queryInt("missing", number));
  EXPECT_FALSE(group->queryFloat("missing", real));
  // A failed query leaves the caller's variable alone, so a caller can preset its default. The get
  // forms below can't signal a miss and return 0 or null instead.
  EXPECT_EQ(number, -1);
  EXPECT_EQ(group->getInt("missing"), 0);
  EXPECT_EQ(group->getString("missing"), nullptr);

  ASSERT_TRUE(group->setInt("Int", -7));
  // 2^40 does not fit in 32 bits, so a value cut down to int on the way would show up in the check
  // below.
  ASSERT_TRUE(group->setInt64("Big", int64_t{1} << 40));
  ASSERT_TRUE(group->setFloat("Real", 2.75));
  ASSERT_TRUE(group->setString("Text", "41"));
  EXPECT_FALSE(group->isEmpty());
  EXPECT_EQ(group->getInt("Int"), -7);
  EXPECT_EQ(group->getInt64("Big"), int64_t{1} << 40);
  EXPECT_DOUBLE_EQ(group->getFloat("Real"), 2.75);
  EXPECT_STREQ(group->getString("Text"), "41");
  EXPECT_EQ(group->getInt("Text"), 41);  // decimal text reads as a number
  EXPECT_EQ(group->getString("text"), nullptr);  // names are case-sensitive

  // Factory values never overwrite stored ones.
  EXPECT_FALSE(group->setIntIfMissing("Int", 99));
  EXPECT_FALSE(group->setStringIfMissing("Text", "x"));
  EXPECT_EQ(group->getInt("Int"), -7);
  EXPECT_TRUE(group->setIntIfMissing("Fresh", 5));
  EXPECT_TRUE(group->setFloatIfMissing("FreshReal", 0.5));
  EXPECT_EQ(group->getInt("Fresh"), 5);

  // Objects: owned, found by kind, removed by a null object.
  CmString* text = new CmString("owned");
  ASSERT_TRUE(group->setObject("Obj", text));
  EXPECT_EQ(group->getObject("Obj", "CmObject"), text);
  // The entry exists, but a CmString is not an FDefaults. Asking for the wrong kind gives null,
  // not a pointer of the wrong type.
  EXPECT_EQ(group->getObject("Obj", "FDefaults"), nullptr);
  // The count is still the one from creation: the group took over the caller's reference without
  // adding its own. The test therefore never releases the text, and must not use it after the null
  // object removes it.
  EXPECT_EQ(text->getRefCount(), 1);
  ASSERT_TRUE(group->setObject("Obj", nullptr));
  EXPECT_EQ(group->getObject("Obj"), nullptr);

  EXPECT_TRUE(group->remove("Fresh"));
  // The result tells whether there was something to remove, so the second call reports false.
  EXPECT_FALSE(group->remove("Fresh"));
}

TEST(FDefaults, GroupsCompareByNameAndCloneTheirValues) {
  CmRef<FDefaults> a(new FDefaults("GWindowsBrowser", 1));
  CmRef<FDefaults> b(new FDefaults("gwindowsbrowser", 3));
  CmRef<FDefaults> c(new FDefaults("Other"));
  // Neither letter case nor version takes part in the comparison: the names differ in case and the
  // versions are 1 and 3, yet the groups are equal. Value names inside a group, by contrast, are
  // case-sensitive.
  EXPECT_TRUE(a->isEqual(b.get()));
  EXPECT_EQ(a->compare(b.get()), 0);
  EXPECT_FALSE(a->isEqual(c.get()));
  EXPECT_LT(a->compare(c.get()), 0);

  a->setString("Column", "wide");
  CmRef<CmObject> copy(a->clone());
  // The copy arrives as a CmObject, so its class is checked before the static_cast, which would
  // not notice a wrong type.
  ASSERT_TRUE(copy && copy->isClass("FDefaults"));
  auto* twin = static_cast<FDefaults*>(copy.get());
  EXPECT_STREQ(twin->getName().text(), "GWindowsBrowser");
  EXPECT_EQ(twin->getVersion(), 1);
  EXPECT_STREQ(twin->getString("Column"), "wide");
  // Changing the twin and then reading the source shows that the values were copied, not shared.
  twin->setString("Column", "narrow");
  EXPECT_STREQ(a->getString("Column"), "wide");
}

TEST(FDefaults, AttributeFormLeavesOutVersionZeroAndEmptyValues) {
  CmRef<FDefaults> plain(new FDefaults("Plain"));
  CmRef<FAttributes> out(new FAttributes);
  ASSERT_TRUE(plain->storeAttributes(*out));
  EXPECT_STREQ(out->getString("Group"), "Plain");
  EXPECT_FALSE(out->hasAttribute("Version"));
  EXPECT_FALSE(out->hasAttribute("Values"));

  CmRef<FDefaults> full(new FDefaults("Full", 4));
  full->setInt("a", 1);
  full->setString("b", "two");
  CmRef<FAttributes> stored(new FAttributes);
  ASSERT_TRUE(full->storeAttributes(*stored));
  EXPECT_EQ(stored->getInt64("Version"), 4);
  ASSERT_NE(stored->getAttributes("Values"), nullptr);

  // The empty group takes its name and version from the stored form as well as its values, so
  // nothing has to be set before loading.
  CmRef<FDefaults> back(new FDefaults);
  ASSERT_TRUE(back->loadAttributes(*stored));
  EXPECT_STREQ(back->getName().text(), "Full");
  EXPECT_EQ(back->getVersion(), 4);
  EXPECT_EQ(back->getInt("a"), 1);
  EXPECT_STREQ(back->getString("b"), "two");
}

TEST(FDefaultPool, AVersionChangeDiscardsTheStoredGroup) {
  auto pool = CmRef<FDefaultPool>(new FDefaultPool(false));
  FDefaults* old = pool->getDefaults("ListKeyDialog", 1, true);
  ASSERT_NE(old, nullptr);
  old->setInt("Width", 300);
  EXPECT_EQ(pool->getDefaults("ListKeyDialog", 1, false), old);

  // The stored group has version 1, so asking for 2 discards it and creates an empty one. The
  // pointer in old is not used after this call.
  FDefaults* fresh = pool->getDefaults("ListKeyDialog", 2, true);
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(fresh->getVersion(), 2);
  EXPECT_TRUE(fresh->isEmpty());
  // The version check comes into play even when creation is not asked for, so a plain lookup with
  // the wrong version loses data. Callers have to agree on one version for a group.
  EXPECT_EQ(pool->getDefaults("ListKeyDialog", 1, false), nullptr);
  EXPECT_EQ(pool->countGroups(), 0);  // asking for version 1 threw version 2 away too

  // Empty and null names are refused even though creation is asked for.
  EXPECT_EQ(pool->getDefaults("", 0, true), nullptr);
  EXPECT_EQ(pool->getDefaults(nullptr, 0, true), nullptr);
  EXPECT_EQ(pool->getDefaults("Missing", 0, false), nullptr);

  pool->getDefaults("Keep", 3, true)->setInt("x", 1);
  // Removal applies only to the matching version: asking to remove version 2 leaves the stored
  // version 3 in place.
  pool->removeDefaults("Keep", 2);
  EXPECT_NE(pool->getDefaults("Keep", 3, false), nullptr);
  pool->removeDefaults("Keep", 3);
  EXPECT_EQ(pool->getDefaults("Keep", 3, false), nullptr);
}

TEST(FDefaultPool, AccessFaceCreatesGroupsAndFailsWhenLocked) {
  auto pool = CmRef<FDefaultPool>(new FDefaultPool(false));
  IDefaultsAccess* access = pool.get();
  int32_t number = 9;
  EXPECT_FALSE(access->getInt("UFileSelector", "Missing", &number));
  EXPECT_EQ(number, 9);
  EXPECT_NE(pool->getDefaults("UFileSelector", 0, false), nullptr);  // made by the lookup

  EXPECT_TRUE(access->setInt("G", "i", 3));
  EXPECT_TRUE(access->getInt("G", "i", &number));
  EXPECT_EQ(number, 3);
  double real = 0;
  EXPECT_TRUE(access->setFloat("G", "f", 0.25));
  EXPECT_TRUE(access->getFloat("G", "f", &real));
  EXPECT_DOUBLE_EQ(real, 0.25);
  EXPECT_TRUE(access->setString("G", "s", "t"));
  EXPECT_STREQ(access->getString("G", "s"), "t");
  int64_t wide = 0;
  // The pool's own methods and the access face work on the same named groups.
  EXPECT_TRUE(pool->setInt64("G", "w", -5));
  EXPECT_TRUE(pool->queryInt64("G", "w", wide));
  EXPECT_EQ(wide, -5);

  // A framework object is stored as an object, anything else as an interface.
  CmString* object = new CmString("o");
  EXPECT_TRUE(access->setObject("G", "obj", static_cast<IUnknown*>(object)));
  EXPECT_EQ(access->getObject("G", "obj"), static_cast<IUnknown*>(object));
  // The object went in as an IUnknown and is still found by its class name, which works only
  // because the pool recognised it as a framework object.
  EXPECT_EQ(pool->getObject("G", "obj", "CmString", 0), object);

  // Locking is stronger than clearing. Afterwards reads and writes fail, and asking for a group
  // with creation returns null, so late callers can't fill the pool again.
  pool->clearAndLock();
  EXPECT_TRUE(pool->isLocked());
  EXPECT_FALSE(access->setInt("G", "i", 4));
  EXPECT_FALSE(access->getInt("G", "i", &number));
  EXPECT_EQ(access->getString("G", "s"), nullptr);
  EXPECT_EQ(pool->getDefaults("G", 0, true), nullptr);
  EXPECT_EQ(pool->countGroups(), 0);
}

TEST(FDefaultPool, TheProcessPoolIsReachedByItsIdsAndNeverCounted) {
  // The ids are looked up among registered classes, so the deferred registrations have to run
  // before createInstanceForUid is called.
  runDeferredRegistrations();
  FDefaultPool* pool = FDefaultPool::instance();
  ASSERT_NE(pool, nullptr);
  // Both calls report 1 and change nothing, so unbalanced references from clients can't destroy
  // the process-wide pool.
  EXPECT_EQ(pool->addRef(), 1u);
  EXPECT_EQ(pool->release(), 1u);
  for (const GUID& id : {IID_ISettingsPool, IID_ISettingsPool2}) {
    IUnknown* made = createInstanceForUid(id);
    // The cast goes through IDefaultsAccess because the pool reaches IUnknown by more than one
    // base. Naming the base avoids the ambiguity and picks the address that the lookup returns.
    EXPECT_EQ(made, static_cast<IUnknown*>(static_cast<IDefaultsAccess*>(pool)));
    void* face = nullptr;
    ASSERT_EQ(pool->queryInterface(id, &face), S_OK);
    EXPECT_EQ(face, static_cast<IDefaultsAccess*>(pool));
  }
  void* file = nullptr;
  EXPECT_NE(pool->queryInterface(CID_FDefaultPool, &file), S_OK);  // only component pools have files

  IUnknown* component = createInstanceForUid(CID_FDefaultPool);
  ASSERT_NE(component, nullptr);
  void* self = nullptr;
  ASSERT_EQ(component->queryInterface(FUID().guid(), &self), S_OK);
  // The void pointer holds a CmObject address, so it has to become a CmObject pointer first.
  // Casting it straight to FDefaultPool would skip any base offset.
  auto* componentPool = static_cast<FDefaultPool*>(static_cast<CmObject*>(self));
  EXPECT_STREQ(componentPool->getClassName(), "FDefaultPool");
  EXPECT_NE(componentPool, pool);
  // The count is 1 even after the query above, so that query added no reference and the single
  // release below is the right balance.
  EXPECT_EQ(componentPool->getRefCount(), 1);
  component->release();
}

TEST_F(DefaultsFile, SaveAndLoadKeepGroupsVersionsAndValues) {
  auto pool = newPool();
  EXPECT_FALSE(pool->save(true));  // never restored: the file is not written
  EXPECT_EQ(document.writes, 0);
  ASSERT_TRUE(pool->restore());

  FDefaults* player = pool->getDefaults("Player", 3, true);
  player->setInt("Auto Save Interval", 10);
  player->setFloat("Gain", -1.5);
  player->setString("LastFolder", "/x/y");
  pool->getDefaults("GApplication", 0, true)->setInt("WindowPos", 7);
  pool->getDefaults("Empty", 0, true);
  ASSERT_TRUE(pool->save(false));
  // The listing must hold exactly the finished document, with no temporary or backup file beside
  // it.
  EXPECT_EQ(folderEntries(plat::sys::stateFolder()), std::vector<std::string>{"Defaults.xml"});

  auto loaded = newPool();
  // loadFile brings the groups in from disk. The restore that follows is also what allows this
  // pool to save further down.
  ASSERT_TRUE(loaded->loadFile());
  ASSERT_TRUE(loaded->restore());
  // Three groups were made, but Empty holds no values and is left out of the document, so Player
  // and GApplication remain.
  EXPECT_EQ(loaded->countGroups(), 2);
  EXPECT_EQ(loaded->getDefaults("Empty", 0, false), nullptr);
  FDefaults* back = loaded->getDefaults("Player", 3, false);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->getInt("Auto Save Interval"), 10);
  EXPECT_DOUBLE_EQ(back->getFloat("Gain"), -1.5);
  EXPECT_STREQ(back->getString("LastFolder"), "/x/y");
  FDefaults* app = loaded->getDefaults("GApplication", 0, false);
  ASSERT_NE(app, nullptr);
  EXPECT_EQ(app->getVersion(), 0);
  EXPECT_EQ(app->getInt("WindowPos"), 7);

  // A group made by a lookup alone stays out of the file.
  int32_t unused = 0;
  loaded->getInt("OnlyLooked", "x", &unused);
  ASSERT_TRUE(loaded->save(false));
  auto third = newPool();
  ASSERT_TRUE(third->loadFile());
  EXPECT_EQ(third->getDefaults("OnlyLooked", 0, false), nullptr);
  EXPECT_NE(third->getDefaults("Player", 3, false), nullptr);
}

TEST_F(DefaultsFile, AFailedSaveLeavesThePreviousFileAndReportsFailure) {
  auto pool = newPool();
  pool->restore();
  pool->getDefaults("Player", 0, true)->setInt("v", 1);
  ASSERT_TRUE(pool->save(false));
  const std::string path = settingsDocumentPath("Defaults");
  const std::string before = testing_support::readFile(path);
  ASSERT_FALSE(before.empty());

  pool->getDefaults("Player", 0, true)->setInt("v", 2);
  document.failWrites = true;
  // The format breaks off after the root name. The old file must keep its exact bytes, and the
  // partial output must not stay in the folder.
  EXPECT_FALSE(pool->save(false));
  EXPECT_EQ(testing_support::readFile(path), before);
  EXPECT_EQ(folderEntries(plat::sys::stateFolder()), std::vector<std::string>{"Defaults.xml"});

  // Without an installed format there is nothing to write with, so the save reports failure and
  // leaves the file alone.
  setDefaultsDocument(nullptr);
  EXPECT_FALSE(pool->save(false));
  EXPECT_EQ(testing_support::readFile(path), before);

  setDefaultsDocument(&document);
  document.failWrites = false;
  // The failed saves lost nothing in memory: the value 2 set before them is what this one writes.
  ASSERT_TRUE(pool->save(false));
  auto loaded = newPool();
  ASSERT_TRUE(loaded->loadFile());
  EXPECT_EQ(loaded->getDefaults("Player", 0, false)->getInt("v"), 2);
}

// A host and the plug-in library it loads each bring a process-wide pool: the library's keeps
// its document in its own folder, so whichever saves last leaves the other's groups alone. Until
// that folder holds a document, the library reads the one it saved at the top before.
TEST_F(DefaultsFile, APoolWithADocumentFolderNeitherOverwritesNorLosesTheTopDocument) {
  const std::string own = settingsDocumentPath("Player/Defaults");
  // SetUp clears only the document at the top, so this test removes the one in the Player folder
  // itself, at the start and again at the end.
  std::remove(own.c_str());
  auto earlier = newPool();
  earlier->restore();
  earlier->getDefaults("Player", 0, true)->setInt("Volume", 3);
  ASSERT_TRUE(earlier->save(false));

  auto host = newPool();
  ASSERT_TRUE(host->loadFile());
  host->restore();
  auto plugin = newPool();
  // The folder has to be set before loadFile, since it decides where the document is looked for
  // first.
  plugin->setDocumentFolder("Player");
  ASSERT_TRUE(plugin->loadFile());  // the top document, which it wrote before
  plugin->restore();
  EXPECT_EQ(plugin->getDefaults("Player", 0, false)->getInt("Volume"), 3);
  plugin->getDefaults("Player", 0, true)->setInt("Volume", 4);
  host->getDefaults("Host", 0, true)->setInt("Tempo", 140);
  ASSERT_TRUE(host->save(false));
  // This pool knows nothing of the Host group. Written to the top as the last save, its document
  // would replace the one holding Tempo 140.
  ASSERT_TRUE(plugin->save(false));  // last, as at a process exit

  auto hostAgain = newPool();
  ASSERT_TRUE(hostAgain->loadFile());
  ASSERT_NE(hostAgain->getDefaults("Host", 0, false), nullptr);
  EXPECT_EQ(hostAgain->getDefaults("Host", 0, false)->getInt("Tempo"), 140);
  auto pluginAgain = newPool();
  pluginAgain->setDocumentFolder("Player");
  ASSERT_TRUE(pluginAgain->loadFile());
  // The value 4 comes from the pool's own folder. The top document was last saved by the host,
  // which had loaded Volume as 3, so reading that one would give 3.
  EXPECT_EQ(pluginAgain->getDefaults("Player", 0, false)->getInt("Volume"), 4);
  EXPECT_EQ(folderEntries(plat::sys::stateFolder() + "/Player"), std::vector<std::string>{"Defaults.xml"});

  // A name that is not one folder keeps the document at the top.
  for (const char* odd : {"a/b", "..", ".", ""}) {
    // The pool still has a valid folder name on the first pass. An unusable name resets it to
    // empty and does not keep the earlier one.
    plugin->setDocumentFolder(odd);
    EXPECT_EQ(plugin->getDocumentFolder(), "") << odd;
  }
  std::remove(own.c_str());
}

TEST_F(DefaultsFile, ACutOffSaveIsRecoveredFromTheBackup) {
  auto pool = newPool();
  pool->restore();
  pool->getDefaults("Player", 0, true)->setInt("v", 5);
  ASSERT_TRUE(pool->save(false));
  const std::string path = settingsDocumentPath("Defaults");
  // Dropping the four characters of ".xml" turns .../Defaults.xml into .../Defaults_old.xml, the
  // name under which loading looks for a backup.
  const std::string backup = path.substr(0, path.size() - 4) + "_old.xml";
  // The rename leaves the disk as a save would if it stopped after setting the old document aside
  // and before putting the new one in place.
  ASSERT_EQ(std::rename(path.c_str(), backup.c_str()), 0);

  auto loaded = newPool();
  ASSERT_TRUE(loaded->loadFile());
  EXPECT_EQ(loaded->getDefaults("Player", 0, false)->getInt("v"), 5);
  // Loading also puts the backup back under its normal name, so the next start finds an ordinary
  // document.
  EXPECT_EQ(folderEntries(plat::sys::stateFolder()), std::vector<std::string>{"Defaults.xml"});
}

TEST_F(DefaultsFile, AutoSaversAndHooksRunInOrder) {
  auto pool = newPool();
  Counter first, second, late;
  first.value = 1;
  second.value = 2;
  pool->addAutoSaver(&first);
  pool->addAutoSaver(&second);
  // The hook lists are process-wide and keep what they get; register once
  // so a repeated run sees the same lists.
  static const bool registered = [] {
    // The initializer of a function-local static runs once per process, so repeating the test does
    // not lengthen the hook lists and the expected traces stay the same.
    FDefaultPool::addLoadHook(&firstHook);
    FDefaultPool::addLoadHook(&secondHook);
    FDefaultPool::addSaveHook(&secondHook);
    FDefaultPool::addSaveHook(&secondHook);  // duplicates run twice
    return true;
  }();
  ASSERT_TRUE(registered);

  hookTrace.clear();
  pool->restore();
  EXPECT_EQ(hookTrace, "12");
  hookTrace.clear();
  // The argument decides whether the save hooks run: true runs both registrations of secondHook
  // and gives "22", while false writes the document without calling them.
  ASSERT_TRUE(pool->save(true));
  EXPECT_EQ(hookTrace, "22");
  hookTrace.clear();
  ASSERT_TRUE(pool->save(false));
  EXPECT_EQ(hookTrace, "");

  // Both savers share a class name: the later one's state is the stored one.
  Counter a, b;
  auto loaded = newPool();
  loaded->addAutoSaver(&a);
  loaded->addAutoSaver(&b);
  ASSERT_TRUE(loaded->loadFile());
  ASSERT_TRUE(loaded->restore());
  // Both savers wrote to the same entry, first 1 and then 2, so the 1 is gone and every Counter
  // registered here loads 2.
  EXPECT_EQ(a.value, 2);
  EXPECT_EQ(b.value, 2);
  // Registered after restore: not restored, but saved.
  late.value = 9;
  loaded->addAutoSaver(&late);
  EXPECT_EQ(late.loads, 0);
  // Here a and b store 2 and late, registered last, stores 9 over it, which is the value the probe
  // reads.
  ASSERT_TRUE(loaded->save(false));
  Counter probe;
  auto third = newPool();
  // A saver has to be registered before restore to receive its stored state.
  third->addAutoSaver(&probe);
  third->loadFile();
  third->restore();
  EXPECT_EQ(probe.value, 9);
}

TEST_F(DefaultsFile, ComponentPoolsSaveUnderTheirOwnName) {
  auto pool = newPool();
  pool->getDefaults("Layout", 0, true)->setString("Pane", "left");
  IDefaultsFile* file = pool.get();
  // Unlike save, saveFile works on a pool that was never restored. Its second argument is the root
  // name that a later load has to give again.
  ASSERT_TRUE(file->saveFile("ComponentSettings", "Layout"));
  auto other = newPool();
  EXPECT_FALSE(static_cast<IDefaultsFile*>(other.get())->loadFile("ComponentSettings", "WrongRoot"));
  // The extension is optional: this name and the one without .xml reach the same document. The
  // refused load before it left the pool usable.
  ASSERT_TRUE(static_cast<IDefaultsFile*>(other.get())->loadFile("ComponentSettings.xml", "Layout"));
  EXPECT_STREQ(other->getDefaults("Layout", 0, false)->getString("Pane"), "left");
  EXPECT_FALSE(file->saveFile("", "Layout"));
  EXPECT_FALSE(static_cast<IDefaultsFile*>(other.get())->loadFile("NeverSaved", "Layout"));
}

}  // namespace
