// Mounted archives: the path rules, mounting, and archive paths served
// through the native file system.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/core/CmArray.h"
#include "framework/core/FStream.h"
#include "framework/persistence/FArchiveManager.h"
#include "framework/persistence/FResourceArchive.h"
#include "framework/runtime/FNFileSystem.h"
#include "tests/framework/persistence/FArchiveTestSupport.h"

using namespace archive_test;

namespace {

// Stands in for whatever offers a mount. The fields fix the answers, and a null `fs` makes
// `describeMount` return false, which the manager must treat as a refusal. Nothing here is owned:
// `fs`, `name` and `volume` have to outlive the object, and the object has to outlive its mount
// because `mountReleased` is called on it. `released` counts those calls.
class Source : public IMountSource {
 public:
  Source(FFileSystem* fs, const char* name, const char* volume) : fs(fs), name(name), volume(volume) {}
  bool describeMount(FFileSystem*& out, CmStr& outName, CmStr& outVolume) override {
    out = fs;
    outName = name;
    outVolume = volume;
    return fs != nullptr;
  }
  void mountReleased() override { ++released; }

  FFileSystem* fs;
  const char* name;
  const char* volume;
  int released = 0;
};

// Wraps the returned path in a `CmRef` so callers can pass a result straight in. The string is
// copied out before `held` lets go of the path, and a null result becomes "<null>" so a failed
// call still compares cleanly.
std::string text(FPath* path) {
  CmRef<FPath> held(path);
  return held ? held->fullText().text() : "<null>";
}

// An archive with "a.txt" and "sub/b.txt".
CmRef<FResourceArchive> makeArchive() {
  const std::string folder = testing_support::makeTempFolder("mounted");
  writeFile(folder + "/source/a.txt", "alpha");
  writeFile(folder + "/source/sub/b.txt", "beta");
  // The archive lies beside `source`, not in it, so the folder scan cannot pick up the archive
  // itself.
  FNPath file((folder + "/pack.qrf").c_str(), FPath::kFile);
  CmRef<FResourceArchive> archive(new FResourceArchive(file));
  FNPath disk((folder + "/source").c_str(), FPath::kFolder);
  // EXPECT rather than ASSERT, since ASSERT returns without a value and this function has to
  // return the archive.
  EXPECT_TRUE(archive->createFromFolder(disk, FResourceArchive::kIncludeSubFolders, nullptr, nullptr));
  archive->close();
  EXPECT_TRUE(archive->open());
  return archive;
}

}  // namespace

// Nothing is mounted here, so the rules work on the path text alone. For "Skin:\\pack\sub" the
// name stays "Skin", the volume is upper-cased to "PACK", and the rest becomes "/sub" with forward
// slashes.
TEST(FArchiveManagerTest, PathRules) {
  struct Case {
    const char* path;
    uint16_t kind;
    const char* name;
    const char* volume;
    const char* inside;
    bool root;
  } cases[] = {
      {"Skin:\\\\PACK\\sub\\b.txt", FPath::kFile, "Skin", "PACK", "/sub/b.txt", false},
      {"Skin:\\\\pack\\sub", FPath::kFolder, "Skin", "PACK", "/sub", false},
      {"Skin:\\\\Pack", FPath::kFolder, "Skin", "PACK", "/", true},
      {"Skin://PACK/", FPath::kFolder, "Skin", "PACK", "/", true},
      {"/plain/file.txt", FPath::kFile, "", "", "", false},
  };
  for (const Case& c : cases) {
    FNPath path(c.path, c.kind);
    CmStr name, volume;
    FArchiveManager::getArchiveName(path, name);
    FArchiveManager::getVolumeOf(path, volume);
    EXPECT_STREQ(name.text(), c.name) << c.path;
    EXPECT_STREQ(volume.text(), c.volume) << c.path;
    // A plain path still yields an object, not null: its text is empty and it keeps its kind.
    CmRef<FPath> inside(FArchiveManager::toArchivePath(path));
    ASSERT_TRUE(inside);
    EXPECT_STREQ(inside->fullText().text(), c.inside) << c.path;
    EXPECT_EQ(inside->getKind(), std::string(c.inside) == "/" ? static_cast<uint16_t>(FPath::kFolder) : c.kind) << c.path;
    EXPECT_EQ(FArchiveManager::isRootOfVolume(path), c.root) << c.path;
  }
}

TEST(FArchiveManagerTest, MountRules) {
  CmRef<FArchiveManager> manager(new FArchiveManager());
  FFileSystem plain;
  Source first(&plain, "Skin", "PACK"), second(&plain, "Other", "PACK"), lower(&plain, "Low", "low"),
      failing(nullptr, "X", "X"), empty(&plain, "E", "");
  EXPECT_TRUE(manager->mount(&first));
  // The volume alone identifies a mount, so "PACK" is taken even though the name "Other" differs.
  // A refused source gets no release call.
  EXPECT_FALSE(manager->mount(&second));
  EXPECT_EQ(second.released, 0);
  EXPECT_FALSE(manager->mount(&failing));
  EXPECT_FALSE(manager->mount(&empty));
  EXPECT_TRUE(manager->mount(&lower));
  EXPECT_EQ(manager->countMounted(), 2);

  // The name in front of the volume plays no part in the lookup: "Other" was refused, yet "pack"
  // upper-cased finds the mount made as "Skin".
  EXPECT_EQ(manager->getFileSystemOf(FNPath("Other:\\\\pack\\x", FPath::kFile)), &plain);
  // Lookups upper-case the path's volume, so a lower-case volume is never found.
  EXPECT_FALSE(manager->isArchivePath(FNPath("Low:\\\\low\\x", FPath::kFile)));
  EXPECT_EQ(text(manager->getVolumeRoot("pack")), "Skin://PACK");
  EXPECT_EQ(manager->getVolumeRoot("nope"), nullptr);
  CmArray volumes;
  volumes.setOwnership(kCmOwned);
  manager->listVolumes(volumes);
  // Volumes come in mount order and with their original spelling, so "low" is listed although
  // lookups miss it.
  ASSERT_EQ(volumes.count(), 2);
  EXPECT_STREQ(static_cast<FPath*>(volumes.at(0))->fullText().text(), "Skin://PACK");
  EXPECT_STREQ(static_cast<FPath*>(volumes.at(1))->fullText().text(), "Low://low");

  EXPECT_TRUE(manager->unmount(&first));
  EXPECT_EQ(first.released, 1);
  EXPECT_FALSE(manager->unmount(&first));
  EXPECT_FALSE(manager->isArchivePath(FNPath("Skin:\\\\PACK\\x", FPath::kFile)));
  // Dropped by hand because locals die in reverse order: at the end of the scope the sources would
  // go first, and the manager would then call `mountReleased` on a dead `lower`.
  manager = CmRef<FArchiveManager>();
  EXPECT_EQ(lower.released, 1);  // the manager's end releases what is still mounted
}

// The file system and the manager are shared by the whole process, so the test has to undo its
// mount and release the manager before it ends.
TEST(FArchiveManagerTest, NativeFileSystemServesArchivePaths) {
  CmRef<FResourceArchive> archive = makeArchive();
  FNFileSystem& fs = *FNFileSystem::instance();
  FNPath b("Skin:\\\\PACK\\sub\\b.txt", FPath::kFile);
  EXPECT_FALSE(fs.exists(b));  // nothing mounted: a plain path that does not exist

  Source source(archive.get(), "Skin", "PACK");
  ASSERT_TRUE(getArchiveManager()->mount(&source));
  EXPECT_EQ(getArchiveRouter(), getArchiveManager());
  EXPECT_TRUE(fs.exists(b));
  EXPECT_EQ(fs.getFileSize(b), 4);
  FStream* in = fs.openStream(b, FFileSystem::kRead, nullptr);
  ASSERT_NE(in, nullptr);
  // Zero-filled, so the four bytes read are already terminated for the string comparison.
  char buffer[16] = {};
  EXPECT_EQ(in->read(buffer, sizeof(buffer)), 4);
  EXPECT_STREQ(buffer, "beta");
  fs.closeStream(in);

  // "Sub" is stored as "sub", so folder lookup inside the archive ignores case, as the volume
  // lookup does.
  FNPath sub("Skin:\\\\pack\\Sub", FPath::kFolder), root("Skin:\\\\PACK", FPath::kFolder);
  EXPECT_TRUE(fs.folderExists(sub));
  EXPECT_TRUE(fs.folderExists(root));
  FNPath asFolder(b);
  EXPECT_FALSE(fs.folderExists(asFolder));

  std::vector<std::string> entries;
  // Depth 1 stops at the first level: "sub/" is listed but "sub/b.txt" is not. Entries come back
  // as full archive paths, not as paths inside the archive.
  CmRef<FFileIterator> it(fs.newIterator(&root, 1));
  ASSERT_TRUE(it);
  while (FPath* entry = it->next()) entries.push_back(std::string(entry->fullText().text()) + (entry->isFolder() ? "/" : ""));
  EXPECT_EQ(entries, (std::vector<std::string>{"Skin://PACK/a.txt", "Skin://PACK/sub/"}));

  // Copies out of the archive work; nothing writes into it.
  const std::string out = testing_support::makeTempFolder("copyout");
  FNPath target((out + "/b.txt").c_str(), FPath::kFile);
  EXPECT_EQ(text(fs.copy(b, target, nullptr)), out + "/b.txt");
  EXPECT_EQ(readFile(out + "/b.txt"), "beta");
  EXPECT_EQ(fs.copy(target, b, nullptr), nullptr);
  EXPECT_EQ(fs.createStream(b, FFileSystem::kWrite, nullptr), nullptr);
  // Adding the write flag is enough to be refused, though reading alone opened the same file
  // above.
  EXPECT_EQ(fs.openStream(b, FFileSystem::kRead | FFileSystem::kWrite, nullptr), nullptr);
  EXPECT_FALSE(fs.removeFile(b));
  EXPECT_FALSE(fs.isWritable(b));
  // Starts at -1 so that the 0 checked below must have been written by the call.
  int64_t freeBytes = -1;
  EXPECT_TRUE(fs.freeSpace(b, &freeBytes, nullptr));
  EXPECT_EQ(freeBytes, 0);
  CmStr volumeName;
  EXPECT_TRUE(fs.getVolumeName(b, volumeName));
  EXPECT_STREQ(volumeName.text(), "Skin://PACK");

  CmArray volumes;
  volumes.setOwnership(kCmOwned);
  fs.setMountTableText("/dev/sda1 / ext4 rw 0 0\n");
  ASSERT_TRUE(fs.listVolumes(volumes, FNFileSystem::kAllVolumes));
  fs.setMountTableText("");
  bool listed = false;
  // Searches the whole list, since the archive volume shares it with the native ones and its
  // position is not fixed.
  for (int32_t i = 0; i < volumes.count(); ++i)
    listed = listed || std::string(static_cast<FPath*>(volumes.at(i))->fullText().text()) == "Skin://PACK";
  EXPECT_TRUE(listed);

  // Must come before `source` and `archive` go out of scope, because the shared manager outlives
  // both.
  EXPECT_TRUE(getArchiveManager()->unmount(&source));
  EXPECT_FALSE(fs.exists(b));
  releaseArchiveManager();
  EXPECT_EQ(getArchiveRouter(), nullptr);
}
