// Presets, memory, own-file and folder preset lists, and the preset pool with its files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "framework/core/CmLinkedList.h"
#include "framework/core/FAttributes.h"
#include "framework/core/FClassArchive.h"
#include "framework/persistence/FPreset.h"
#include "framework/persistence/FPresetPointer.h"
#include "framework/persistence/FPresetPool.h"
#include "framework/persistence/FXmlArchive.h"
#include "framework/runtime/FDefaults.h"
#include "framework/runtime/FMemoryStream.h"
#include "framework/runtime/FNPath.h"
#include "tests/common/OutsideTools.h"
#include "tests/common/TestFolders.h"

using testing_support::makeTempFolder;
using testing_support::readFile;
using testing_support::writeFile;

namespace {
// A stored setting serves as the object of a preset.
FDefaults* setting(int32_t value) {
  // The caller gets the one reference the new object starts with; the tests hand it to a CmRef,
  // which takes it over without adding another.
  auto* d = new FDefaults("Setting");
  d->setInt("v", value);
  return d;
}

int32_t valueOf(CmObject* object) {
  // The kind is checked before the cast, and -1 stands for no object or one of another class; the
  // tests store positive values, so it cannot be mistaken for a stored one.
  return object != nullptr && object->isKindOf("FDefaults") ? static_cast<FDefaults*>(object)->getInt("v") : -1;
}

void addSetting(FPresetList& list, const char* name, int32_t value, bool modifiable, int32_t index = -1) {
  // The local reference ends with this function; from then on the object lives through the preset
  // in the list.
  CmRef<FDefaults> object(setting(value));
  list.addPreset(object.get(), name, modifiable, index);
}

std::vector<std::string> namesOf(FPresetList& list) {
  std::vector<std::string> out;
  for (int32_t i = 0; i < list.countPresets(); ++i) out.emplace_back(list.getPresetName(i));
  return out;
}

// The list written as the attribute document it takes inside the pool's files, and read back.
bool roundTrip(const FPresetList& list, FPresetList& back, std::string* text = nullptr) {
  FAttributes document;
  if (!document.storeObject("PresetList", list)) return false;
  CmRef<FMemoryStream> stream(new FMemoryStream);
  {
    FXmlArchive writer(stream.get(), FXmlArchive::kWriting);
    if (!writer.writeDocument("Presets", document)) return false;
  }
  if (text) *text = std::string(reinterpret_cast<const char*>(stream->getBuffer()), stream->getSize());
  stream->rewind();
  FAttributes read;
  FXmlArchive reader(stream.get(), FXmlArchive::kReading);
  return reader.readDocument("Presets", read) && read.restoreObject("PresetList", back);
}

FNPath folderPath(const std::string& text) { return FNPath((text + "/").c_str(), FPath::kFolder); }
}  // namespace

TEST(PresetList, AddsInsertsRenamesAndRemovesOnlyUserPresets) {
  CmRef<FPresetList> list(new FPresetList("Colours"));
  CmRef<FDefaults> object(setting(1));
  // addPreset() returns the place the preset got. An index of -1 appends, so B is 0 and C is 1;
  // index 0 puts A in front; 9 lies beyond the three presets and is refused with -1.
  EXPECT_EQ(list->addPreset(object.get(), "B", true, -1), 0);
  EXPECT_EQ(list->addPreset(object.get(), "C", true, -1), 1);
  EXPECT_EQ(list->addPreset(object.get(), "A", false, 0), 0);
  EXPECT_EQ(list->addPreset(object.get(), "X", true, 9), -1);
  EXPECT_EQ(namesOf(*list), (std::vector<std::string>{"A", "B", "C"}));
  EXPECT_EQ(object->getRefCount(), 4);  // each preset holds the object
  EXPECT_EQ(list->getPresetObject(1), object.get());
  EXPECT_EQ(list->getPresetName(3), nullptr);

  // A at index 0 was added as not modifiable, which bars both renaming and removing through these
  // calls.
  EXPECT_FALSE(list->renamePreset(0, "Fixed"));
  EXPECT_FALSE(list->removePreset(0));
  EXPECT_TRUE(list->renamePreset(1, "B2"));
  EXPECT_TRUE(list->isPresetRenamed(1));
  list->clearPresetRenamed(1);
  EXPECT_FALSE(list->isPresetRenamed(1));
  EXPECT_TRUE(list->removePreset(2));
  // Unlike removePreset(), this call does take fixed presets out. It returns whether it removed
  // something, so the second run, with A gone, gives false.
  EXPECT_TRUE(list->removeFixedPresets());
  EXPECT_FALSE(list->removeFixedPresets());
  EXPECT_EQ(namesOf(*list), (std::vector<std::string>{"B2"}));
  CmLinkedList objects;
  EXPECT_TRUE(list->collectObjects(objects));
  EXPECT_EQ(objects.count(), 1);
  EXPECT_EQ(list->getStorageKind(), FPresetList::kMemory);
  EXPECT_EQ(FPresetListOwnFile("x").getStorageKind(), FPresetList::kOwnFile);
}

TEST(PresetList, AttributeFormKeepsUserPresetsFlagsAndSubLists) {
  CmRef<FPresetList> list(new FPresetList("Quick"));
  addSetting(*list, "Fixed", 1, false);
  addSetting(*list, "Plain", 2, true);
  addSetting(*list, "Renamed", 3, true);
  // The same name again still counts as renaming and sets the flag, which the check of
  // isPresetRenamed(1) after reading back relies on.
  list->renamePreset(2, "Renamed");
  // A preset without an object is a user preset too, but it is not stored, so the list read back
  // has two presets and not three.
  list->addPreset(nullptr, "No object", true, -1);
  addSetting(*list->addSubList("Sub"), "Inner", 4, true);
  addSetting(*list->addSubList("Only fixed"), "Fixed inner", 5, false);

  CmRef<FPresetList> back(new FPresetList);
  std::string text;
  ASSERT_TRUE(roundTrip(*list, *back, &text));
  EXPECT_EQ(text.find("Only fixed"), std::string::npos);  // a list with nothing to store is left out
  EXPECT_EQ(back->getName(), "Quick");
  EXPECT_EQ(namesOf(*back), (std::vector<std::string>{"Plain", "Renamed"}));
  // Indexes have moved up: the fixed preset was dropped, so Plain went from 1 to 0 and Renamed
  // from 2 to 1.
  EXPECT_FALSE(back->isPresetRenamed(0));
  EXPECT_TRUE(back->isPresetRenamed(1));
  EXPECT_TRUE(back->isPresetModifiable(0));
  EXPECT_EQ(valueOf(back->getPresetObject(1)), 3);
  ASSERT_EQ(back->countSubLists(), 1);
  EXPECT_EQ(valueOf(back->findSubList("Sub")->getPresetObject(0)), 4);

  // A list with no user preset refuses to store itself; one without its "ID" does not read.
  CmRef<FPresetList> fixedOnly(new FPresetList("F"));
  addSetting(*fixedOnly, "Fixed", 1, false);
  FAttributes empty;
  EXPECT_FALSE(fixedOnly->storeAttributes(empty));
  FAttributes noId;
  EXPECT_FALSE(CmRef<FPresetList>(new FPresetList)->loadAttributes(noId));
  // A preset written without the "Unrenamed" mark reads back renamed, one with "No Modify" as fixed.
  FAttributes old;
  old.setString("Name", "Old");
  old.setInt64("No Modify", 1);
  CmRef<FPreset> preset(new FPreset);
  preset->loadAttributes(old);
  EXPECT_TRUE(preset->isRenamed());
  EXPECT_FALSE(preset->isModifiable());
}

TEST(PresetList, ArchiveFormKeepsTheUserPresets) {
  CmRef<FPresetList> list(new FPresetList("Archived"));
  // Paths have an archive form of their own.
  CmRef<FNPath> fixed(new FNPath("/presets/fixed.xml", FPath::kFile)), user(new FNPath("/presets/user.xml", FPath::kFile));
  list->addPreset(fixed.get(), "Fixed", false, -1);
  list->addPreset(user.get(), "User", true, -1);
  CmRef<FMemoryStream> stream(new FMemoryStream);
  {
    FClassArchive writer(stream.get(), true);
    ASSERT_TRUE(writer.writeObject(list.get()));
  }
  stream->rewind();
  FClassArchive reader(stream.get(), false);
  CmRef<CmObject> read(reader.readObject("FPresetList"));
  ASSERT_TRUE(read);
  auto* back = static_cast<FPresetList*>(read.get());
  EXPECT_EQ(back->getName(), "Archived");
  EXPECT_EQ(namesOf(*back), (std::vector<std::string>{"User"}));
  ASSERT_NE(back->getPresetObject(0), nullptr);
  // Reading makes a new object, so equal content is what can be asked for here, not the same
  // pointer.
  EXPECT_TRUE(back->getPresetObject(0)->isEqual(user.get()));
  EXPECT_TRUE(back->isPresetModifiable(0));
  // The old class names still make the classes.
  CmRef<CmObject> legacy(ClassRegistry::createByName("PPresetList"));
  ASSERT_TRUE(legacy);
  EXPECT_TRUE(legacy->isClass("FPresetList"));
}

TEST(PresetList, MergeMovesPresetsAndSubLists) {
  CmRef<FPresetList> mine(new FPresetList("L"));
  addSetting(*mine, "Mine", 1, true);
  addSetting(*mine->addSubList("Shared"), "S1", 2, true);
  // Both lists have a sub-list named Shared, whose presets are joined, S1 before S2. New exists on
  // one side only and moves over as a whole, so `theirs` ends without sub-lists.
  CmRef<FPresetList> theirs(new FPresetList("L"));
  addSetting(*theirs, "Theirs", 3, true);
  addSetting(*theirs->addSubList("Shared"), "S2", 4, true);
  addSetting(*theirs->addSubList("New"), "N1", 5, true);
  mine->merge(*theirs);
  EXPECT_EQ(namesOf(*mine), (std::vector<std::string>{"Mine", "Theirs"}));
  EXPECT_EQ(namesOf(*mine->findSubList("Shared")), (std::vector<std::string>{"S1", "S2"}));
  ASSERT_NE(mine->findSubList("New"), nullptr);
  EXPECT_EQ(theirs->countSubLists(), 0);
  theirs = CmRef<FPresetList>();  // releasing the other list leaves the moved presets alive
  EXPECT_EQ(valueOf(mine->getPresetObject(1)), 3);
  EXPECT_EQ(valueOf(mine->findSubList("New")->getPresetObject(0)), 5);
}

TEST(FolderPresetList, MirrorsItsFolderOneFilePerPreset) {
  const std::string root = makeTempFolder("folderlist") + "/Key Commands";
  writeFile(root + "/Zeta.xml", "<Key_CommandsPreset></Key_CommandsPreset>\r\n");
  writeFile(root + "/notes.txt", "x");
  writeFile(root + "/Sub/Inner.xml", "x");
  CmRef<FFilePresetList> list(new FFilePresetList(folderPath(root), nullptr));
  // The list is named after its folder. As an XML element name cannot hold a space, the root
  // element has an underscore in its place: Key Commands gives Key_CommandsPreset.
  EXPECT_EQ(list->getName(), "Key Commands");
  EXPECT_EQ(list->rootElement(), "Key_CommandsPreset");
  EXPECT_EQ(list->getStorageKind(), FPresetList::kFolder);

  CmRef<FDefaults> object(setting(7));
  // A memory list would refuse index 5 here. The call also writes the preset's file at once; there
  // is no separate save.
  EXPECT_EQ(list->addPreset(object.get(), "Alpha", true, 5), 0);  // sorted by name, index ignored
  EXPECT_EQ(namesOf(*list), (std::vector<std::string>{"Alpha", "Zeta"}));
  EXPECT_NE(readFile(root + "/Alpha.xml").find("Key_CommandsPreset"), std::string::npos);
  // A folder list reads the object from the file and hands over a reference, so it is put into a
  // CmRef; the pointer a memory list returns is used without one.
  EXPECT_EQ(valueOf(CmRef<CmObject>(list->getPresetObject(0)).get()), 7);
  EXPECT_EQ(list->getPresetObject(1), nullptr);  // a file without a "Preset" object
  ASSERT_EQ(list->countSubLists(), 1);
  // Inner.xml holds no valid XML and still counts, because presets are counted without looking
  // into their files. notes.txt did not count above, as it has another extension.
  EXPECT_EQ(list->getSubList(0)->countPresets(), 1);

  // No overwrite of an existing file, no empty names.
  writeFile(root + "/Taken.xml", "keep");
  EXPECT_EQ(list->addPreset(object.get(), "Taken", true, -1), -1);
  EXPECT_EQ(readFile(root + "/Taken.xml"), "keep");
  EXPECT_EQ(list->addPreset(object.get(), "", true, -1), -1);

  // Renaming moves the file; onto another preset's file it is refused.
  EXPECT_TRUE(list->renamePreset(0, "Beta"));
  // An empty text from readFile() is used in these tests as the sign that a file is not there.
  EXPECT_TRUE(readFile(root + "/Alpha.xml").empty());
  EXPECT_FALSE(readFile(root + "/Beta.xml").empty());
  EXPECT_TRUE(list->isPresetRenamed(0));
  EXPECT_FALSE(list->renamePreset(0, "Zeta"));
  EXPECT_EQ(list->getPresetName(0), std::string("Beta"));
  EXPECT_EQ(valueOf(CmRef<CmObject>(list->getPresetObject(0)).get()), 7);

  EXPECT_TRUE(list->removePreset(0));
  EXPECT_TRUE(readFile(root + "/Beta.xml").empty());
  CmLinkedList objects;
  EXPECT_FALSE(list->collectObjects(objects));
  FPresetList* sub = list->addSubList("New Sub");
  ASSERT_NE(sub, nullptr);
  EXPECT_EQ(static_cast<FFilePresetList*>(sub)->getStem(), "New_Sub");
}

TEST(PresetPool, FindsOrMakesListsByNameAndKind) {
  FPresetPool pool;
  FPresetList* a = pool.getList("A", false);
  // The first caller decides the kind: A was made as a memory list and stays one, although true
  // asks for an own file.
  EXPECT_EQ(pool.getList("A", true), a);  // found under its name whatever its kind
  EXPECT_EQ(a->getStorageKind(), FPresetList::kMemory);
  EXPECT_EQ(pool.getPresetList("B", 1, nullptr)->getStorageKind(), FPresetList::kOwnFile);
  EXPECT_EQ(pool.countMemoryLists(), 2);
}

TEST(PresetPool, FolderListsAreSharedUntilTheLastUserGivesThemBack) {
  // This pool is shared by the whole process, so the count of 0 further down also needs other
  // tests to have given back their folder lists.
  FPresetPool& pool = FPresetPool::instance();
  const std::string parent = makeTempFolder("parent");
  const FNPath parentPath = folderPath(parent);
  // Kind 2 is a folder list. It stands for Presets/Configurations below the given parent, the
  // place the test later writes Later.xml to.
  FPresetList* first = pool.getPresetList("Configurations", 2, &parentPath);
  ASSERT_NE(first, nullptr);
  FPresetList* second = pool.getPresetList("Configurations", 2, &parentPath);
  EXPECT_EQ(first, second);
  EXPECT_EQ(first->countPresets(), 0);  // scanned now, while the folder is empty
  writeFile(parent + "/Presets/Configurations/Later.xml", "x");
  EXPECT_EQ(first->countPresets(), 0);  // read once per list object
  // One releaseList() for each getPresetList(): after the second the pool forgets the list, and
  // the next request builds a new one that scans the folder again and finds the file.
  first->releaseList();
  second->releaseList();
  EXPECT_EQ(pool.countFolderLists(), 0);
  FPresetList* third = pool.getPresetList("Configurations", 2, &parentPath);
  EXPECT_EQ(third->countPresets(), 1);
  third->releaseList();
}

TEST(PresetPool, SavesAndLoadsMemoryAndOwnFileLists) {
  const std::string folder = makeTempFolder("pool");
  const FNPath path = folderPath(folder);
  {
    // This pool ends with the block, so what the second pool finds later can come from the files
    // alone.
    FPresetPool pool;
    EXPECT_TRUE(pool.saveAll(path));  // no lists: nothing written
    EXPECT_TRUE(readFile(folder + "/RAMPresets.xml").empty());
    addSetting(*pool.getList("Memory", false), "M", 1, true);
    addSetting(*pool.getList("FixedOnly", false), "F", 2, false);
    addSetting(*pool.getList("Own", true), "O", 3, true);
    pool.getList("EmptyOwn", true);
    EXPECT_TRUE(pool.saveAll(path));
  }
  const std::string ram = readFile(folder + "/RAMPresets.xml");
  EXPECT_NE(ram.find("Memory"), std::string::npos);
  EXPECT_EQ(ram.find("FixedOnly"), std::string::npos);
  EXPECT_EQ(ram.find("Own"), std::string::npos);  // in its own file
  EXPECT_FALSE(readFile(folder + "/Own.pxml").empty());
  EXPECT_TRUE(readFile(folder + "/EmptyOwn.pxml").empty());
  if (testing_support::useTool("xmllint")) {
    for (const char* file : {"/RAMPresets.xml", "/Own.pxml"})
      EXPECT_EQ(std::system(("xmllint --noout '" + folder + file + "'").c_str()), 0) << file;
  }

  FPresetPool pool;
  // Filled before loading, so that a load which replaced the list would lose Already.
  addSetting(*pool.getList("Memory", false), "Already", 9, true);
  ASSERT_TRUE(pool.loadAll(path));
  // Loading adds to what the pool holds.
  EXPECT_EQ(namesOf(*pool.getList("Memory", false)), (std::vector<std::string>{"Already", "M"}));
  FPresetList* own = pool.getList("Own", true);
  EXPECT_EQ(own->getStorageKind(), FPresetList::kOwnFile);
  EXPECT_EQ(valueOf(own->getPresetObject(0)), 3);

  const FNPath missing = folderPath(makeTempFolder("none"));
  EXPECT_FALSE(pool.loadAll(missing));
}

TEST(PresetPool, FirstStartCopiesTheFactoryFolderAndFallsBackInOrder) {
  const std::string base = makeTempFolder("start");
  // Factory presets, written by a pool as the program ships them.
  {
    FPresetPool factory;
    addSetting(*factory.getList("Shipped", false), "S", 1, true);
    addSetting(*factory.getList("ShippedOwn", true), "O", 2, true);
    const FNPath factoryPath = folderPath(base + "/factory");
    // Not a preset file: its copy in the user folder shows that the whole folder is copied and not
    // just the lists.
    writeFile(base + "/factory/keep.txt", "x");
    ASSERT_TRUE(factory.saveAll(factoryPath));
  }
  FNPath user = folderPath(base + "/user");
  FNPath factoryPath = folderPath(base + "/factory");
  FNPath legacy((base + "/Presets2.bin").c_str(), FPath::kFile);
  int hookRuns = 0;
  // Static, so the lambda can use it without a capture; the pointer has to outlive the test, the
  // counter does not.
  static int* runs = nullptr;
  runs = &hookRuns;
  // The hook stays registered for the process; it counts only while this test points it somewhere.
  FPresetPool::addLoadedHook([] {
    if (runs != nullptr) ++*runs;
  });
  {
    FPresetPool pool;
    // The user folder is not there yet, which is what makes this a first start: the factory folder
    // is copied and its lists are loaded.
    pool.loadFrom(user, factoryPath, legacy);
    EXPECT_FALSE(readFile(base + "/user/RAMPresets.xml").empty());
    EXPECT_EQ(readFile(base + "/user/keep.txt"), "x");
    EXPECT_EQ(namesOf(*pool.getList("Shipped", false)), (std::vector<std::string>{"S"}));
    EXPECT_EQ(namesOf(*pool.getList("ShippedOwn", true)), (std::vector<std::string>{"O"}));
  }
  EXPECT_EQ(hookRuns, 1);

  // A user folder without "RAMPresets" reads the factory folder, not the user's list files.
  const std::string second = makeTempFolder("second");
  writeFile(second + "/user/Mine.pxml", readFile(base + "/user/ShippedOwn.pxml"));
  FNPath user2 = folderPath(second + "/user");
  {
    FPresetPool pool;
    pool.loadFrom(user2, factoryPath, legacy);
    // Shipped is not in the user's file, so finding its one preset proves that the factory folder
    // was read.
    EXPECT_EQ(pool.getList("Shipped", false)->countPresets(), 1);
  }
  // hookRuns ends with the test while the hook stays registered; a later load would write through
  // a dangling pointer if this were left set.
  runs = nullptr;
}

TEST(PresetPool, LegacyArchiveIsImportedOnceAndDeletedAfterTheNextSave) {
  const std::string base = makeTempFolder("legacy");
  // "Presets2.bin": a container of lists in a class archive.
  {
    CmRef<FPresetList> list(new FPresetList("Old"));
    CmRef<FNPath> object(new FNPath("/old/kept.xml", FPath::kFile));
    list->addPreset(object.get(), "Kept", true, -1);
    CmLinkedList lists;
    lists.append(list.get());
    CmRef<FMemoryStream> stream(new FMemoryStream);
    {
      FClassArchive writer(stream.get(), true);
      // The container is marked as owner just for the storing. It must not be one when it is
      // destroyed, as the CmRef already gives up the reference.
      lists.setOwnership(kCmOwned);
      ASSERT_TRUE(lists.storeToArchive(writer));
      lists.setOwnership(kCmNotOwned);
    }
    writeFile(base + "/Presets2.bin",
              std::string(reinterpret_cast<const char*>(stream->getBuffer()), stream->getSize()));
  }
  FNPath user = folderPath(base + "/user");
  FNPath factory = folderPath(base + "/factory");
  FNPath legacy((base + "/Presets2.bin").c_str(), FPath::kFile);
  FPresetPool pool;
  // Neither folder exists, so loading gets to the last source, the legacy file.
  pool.loadFrom(user, factory, legacy);
  EXPECT_EQ(namesOf(*pool.getList("Old", false)), (std::vector<std::string>{"Kept"}));
  EXPECT_FALSE(readFile(base + "/Presets2.bin").empty());  // kept until the pool's own file is written
  // The legacy file goes only when RAMPresets.xml holds its lists. Deleting it at the import would
  // lose the presets if the program ended before a save.
  pool.saveTo(user, legacy);
  EXPECT_TRUE(readFile(base + "/Presets2.bin").empty());
  EXPECT_NE(readFile(base + "/user/RAMPresets.xml").find("Kept"), std::string::npos);
}

namespace {
// An owner that counts what it is told.
class Follower : public CmObject {
 public:
  void update(CmObject* changedObject, int32_t code) override {
    told.push_back(changedObject);
    codes.push_back(code);
  }
  std::vector<CmObject*> told;
  std::vector<int32_t> codes;
};
}  // namespace

TEST(PresetPointer, AssigningThroughOnePointerRetargetsAllAndTellsTheOthers) {
  CmRef<FDefaults> first(setting(1)), second(setting(2));
  CmRef<Follower> a(new Follower), b(new Follower);
  // The registry is shared by the whole process, so counts are checked against this starting value
  // and not against 0.
  const int32_t registered = FPresetPointerList::instance().count();
  {
    CmRef<FPresetPointer> pa(new FPresetPointer(first.get(), a.get()));
    CmRef<FPresetPointer> pb(new FPresetPointer(first.get(), b.get()));
    EXPECT_EQ(FPresetPointerList::instance().count(), registered + 2);
    // One reference by the CmRef and one by each pointer; after the assignment both pointers have
    // let go and 1 is left.
    EXPECT_EQ(first->getRefCount(), 3);
    // The second argument names the owner that makes the change. It knows already and is not told;
    // the owner of the other pointer on the same target is, once.
    pa->assign(second.get(), a.get());
    EXPECT_EQ(pa->getTarget(), second.get());
    EXPECT_EQ(pb->getTarget(), second.get());
    EXPECT_TRUE(a->told.empty());
    EXPECT_EQ(b->told, (std::vector<CmObject*>{second.get()}));
    EXPECT_EQ(first->getRefCount(), 1);
    // A change of the shared object reaches both owners through the registry.
    FPresetPointerList::instance().update(second.get(), 7);
    // The owner `a` was not told of the assignment, so 7 is its only code; `b` already has one
    // from then, hence the look at its last entry alone.
    EXPECT_EQ(a->codes, (std::vector<int32_t>{7}));
    EXPECT_EQ(b->codes.back(), 7);
    // A copy registers itself and follows the same target; its destructor takes it off again, so
    // the count returns to the start.
    CmRef<FPresetPointer> copy(new FPresetPointer(*pb));
    EXPECT_EQ(copy->getTarget(), second.get());
    EXPECT_EQ(FPresetPointerList::instance().count(), registered + 3);
  }
  EXPECT_EQ(FPresetPointerList::instance().count(), registered);
  EXPECT_EQ(second->getRefCount(), 1);
}

namespace {
// Paths clone whole, so they serve as members of snapshots.
FNPath* numbered(int32_t n) { return new FNPath(("/members/" + std::to_string(n) + ".xml").c_str(), FPath::kFile); }
int32_t numberOf(CmObject* object) {
  return object != nullptr && object->isKindOf("FNPath") ? std::atoi(static_cast<FNPath*>(object)->getName().text()) : -1;
}
}  // namespace

TEST(MultiPreset, SnapshotsAppliesAndCompares) {
  CmRef<FMultiPreset> live(new FMultiPreset);
  live->addMember(numbered(1));
  live->addMember(numbered(2));
  EXPECT_FALSE(live->isCopy());
  // clone() copies the members too, so the snapshot shares no member object with `live`, and it
  // marks the result as a copy.
  CmRef<FMultiPreset> snapshot(static_cast<FMultiPreset*>(live->clone()));
  EXPECT_TRUE(snapshot->isCopy());
  EXPECT_NE(snapshot->memberAt(0), live->memberAt(0));
  EXPECT_EQ(numberOf(snapshot->memberAt(1)), 2);

  CmRef<FMultiPreset> other(new FMultiPreset);
  other->addMember(numbered(5));
  other->addMember(numbered(6));
  CmRef<FMultiPreset> three(new FMultiPreset);
  for (int v : {7, 8, 9}) three->addMember(numbered(v));
  // Three members do not match two. The whole call is then ignored; there is no partial take-over
  // of the first two.
  live->apply(three.get(), nullptr);  // another size: nothing changes
  EXPECT_EQ(numberOf(live->memberAt(0)), 1);
  live->apply(other.get(), nullptr);
  // Applying shares the other's member objects, it does not clone them, which is why pointers are
  // compared.
  EXPECT_EQ(live->memberAt(0), other->memberAt(0));
  EXPECT_EQ(live->memberAt(1), other->memberAt(1));
  EXPECT_TRUE(live->isEqual(other.get()));
  EXPECT_FALSE(live->isEqual(three.get()));
  // The copy flag is what blocks this, not the size: both have two members.
  snapshot->apply(other.get(), nullptr);  // a snapshot stays as it was
  EXPECT_EQ(numberOf(snapshot->memberAt(0)), 1);

  // A member's change is passed on as the multi-preset's own; once delivered, the list clears.
  live->update(live->memberAt(0), 1);
  // update() notes the changed member, and updated() ends the delivery and empties that list.
  live->updated();
  EXPECT_EQ(live->countChangedMembers(), 0);

  // The archive form keeps the members and the copy flag.
  CmRef<FMemoryStream> stream(new FMemoryStream);
  {
    FClassArchive writer(stream.get(), true);
    ASSERT_TRUE(writer.writeObject(snapshot.get()));
  }
  stream->rewind();
  FClassArchive reader(stream.get(), false);
  CmRef<CmObject> read(reader.readObject("FMultiPreset"));
  ASSERT_TRUE(read);
  auto* back = static_cast<FMultiPreset*>(read.get());
  EXPECT_TRUE(back->isCopy());
  ASSERT_EQ(back->countMembers(), 2);
}
