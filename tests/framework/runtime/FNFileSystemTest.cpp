// The native file system over temporary folders: streams, errors, folders, renames, moves, copies.
#include "framework/runtime/FNFileSystem.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <set>
#include <string>

#include "framework/core/CmArray.h"
#include "framework/core/CmDate.h"
#include "framework/runtime/FFileStream.h"
#include "framework/runtime/FNFileIterator.h"
#include "framework/runtime/FRecursiveFileIterator.h"
#include "tests/common/TestFolders.h"

namespace {

using testing_support::readFile;
using testing_support::writeFile;

// Checks FNFileSystem against real files: a test lays out its files with POSIX calls and
// writeFile, acts through fs, and looks at the disk again with readFile or filePresent, so the
// result is not judged by the code under test alone. The file system is one instance shared by the
// whole process, so a mount table text set by a test is taken back at its end. filePresent uses
// lstat and therefore sees a symbolic link itself, even one whose target is missing.
bool filePresent(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

// The test framework builds a new fixture for each test, so dir is made anew each time, while fs
// refers to the same global object throughout.
struct FileSystemTest : ::testing::Test {
  FNFileSystem& fs = *FNFileSystem::instance();
  std::string dir = testing_support::makeTempFolder("fs");
  std::string at(const std::string& leaf) const { return dir + "/" + leaf; }
};

}  // namespace

TEST_F(FileSystemTest, TheGlobalFileSystemExistsAndIsNotCounted) {
  ASSERT_NE(FNFileSystem::instance(), nullptr);
  // Both calls answer 1: the count of the global object does not move, so an unmatched release
  // cannot destroy it.
  EXPECT_EQ(fs.addRef(), 1u);
  EXPECT_EQ(fs.release(), 1u);
  EXPECT_TRUE(fs.isKindOf("FFileSystem"));
  // Containers count through the object's own counter, not the COM face.
  CmArray holder;
  // A shared array takes a reference on append and drops it on removeAll. If that reached zero
  // here, the global object would be destroyed under its users.
  holder.setOwnership(kCmShared);
  ASSERT_TRUE(holder.append(&fs));
  holder.removeAll();
  EXPECT_EQ(FNFileSystem::instance(), &fs);
  EXPECT_TRUE(fs.isKindOf("FFileSystem"));
}

// One made by name (as an archive reader does) is an ordinary counted object.
TEST_F(FileSystemTest, AnotherFileSystemIsCountedLikeAnyObject) {
  CmObject* other = ClassRegistry::createByName("FNFileSystem");
  ASSERT_NE(other, nullptr);
  ASSERT_NE(other, static_cast<CmObject*>(FNFileSystem::instance()));
  CmArray holder;
  holder.setOwnership(kCmShared);
  ASSERT_TRUE(holder.append(other));
  // The creator holds one reference and the array a second, so addRef gives 3 and release 2. After
  // removeAll only the creator's is left, and the last release answers 0.
  EXPECT_EQ(other->addRef(), 3u);
  EXPECT_EQ(other->release(), 2u);
  holder.removeAll();
  EXPECT_EQ(other->release(), 0u);
}

TEST_F(FileSystemTest, ErrnoMapsThroughWindowsNumbersToFrameworkCodes) {
  // Each errno value goes through two steps, first to a Windows number and then to a framework
  // code. Errors without a code of their own, here EEXIST and EXDEV, end at the general -2000.
  struct {
    int error;
    int32_t code;
  } cases[] = {{0, 0},          {ENOENT, -2002}, {ENAMETOOLONG, -2003}, {ENOSPC, -2004}, {EROFS, -2005},
               {EACCES, -2006}, {EPERM, -2006},  {EIO, -2001},          {EEXIST, -2000}, {EXDEV, -2000}};
  for (auto& c : cases) {
    SCOPED_TRACE(c.error);
    EXPECT_EQ(FFileStream::codeFromWindowsError(FFileStream::windowsErrorFromErrno(c.error)), c.code);
  }
  // These two are passed in directly as Windows numbers and share the code that EIO gets.
  EXPECT_EQ(FFileStream::codeFromWindowsError(29), -2001);
  EXPECT_EQ(FFileStream::codeFromWindowsError(30), -2001);
}

TEST_F(FileSystemTest, CreateWriteReadAndTruncateOnReplace) {
  // Neither deep nor deep/er exists yet, so creating the stream has to make the parent folders
  // too.
  FNPath path(at("deep/er/take.wav").c_str(), FPath::kFile);
  int32_t error = -1;
  FStream* out = fs.createStream(path, FFileSystem::kWrite, &error);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(error, 0);
  EXPECT_EQ(out->write("a longer first content", 22), 22);
  EXPECT_EQ(fs.getStreamSize(out), 22);
  fs.closeStream(out);
  // Creating over an existing file must cut it to nothing first. Without that, the 5 new bytes
  // would only cover the start of the old 22 and leave "shortger first content".
  out = fs.createStream(path, FFileSystem::kWrite, &error);
  ASSERT_NE(out, nullptr);
  out->write("short", 5);
  fs.closeStream(out);
  EXPECT_EQ(readFile(at("deep/er/take.wav")), "short");
  EXPECT_EQ(fs.getFileSize(path), 5);
  FStream* in = fs.openStream(path, FFileSystem::kRead, &error);
  ASSERT_NE(in, nullptr);
  // The zeroed buffer is larger than the file: a read of 16 returns the 5 bytes there are, and the
  // next zero ends the text for the comparison.
  char buffer[16] = {};
  EXPECT_EQ(in->read(buffer, 16), 5);
  EXPECT_STREQ(buffer, "short");
  fs.closeStream(in);
}

TEST_F(FileSystemTest, OpenFailuresReportTheirCodes) {
  int32_t error = 0;
  FNPath missing(at("missing.wav").c_str(), FPath::kFile);
  EXPECT_EQ(fs.openStream(missing, FFileSystem::kRead, &error), nullptr);
  // The error value handed back is a Windows number, not a framework code, so it is converted
  // before it is compared.
  EXPECT_EQ(FFileStream::codeFromWindowsError(static_cast<uint32_t>(error)), -2002);

  // 300 characters exceed the 255 bytes that the usual Linux file systems allow for one name.
  FNPath longName((dir + "/" + std::string(300, 'n')).c_str(), FPath::kFile);
  EXPECT_EQ(fs.createStream(longName, FFileSystem::kWrite, &error), nullptr);
  EXPECT_EQ(FFileStream::codeFromWindowsError(static_cast<uint32_t>(error)), -2003);

  FNPath folder(dir.c_str(), FPath::kFolder);
  EXPECT_EQ(fs.openStream(folder, FFileSystem::kRead, &error), nullptr);

  // A folder we may not write into: root ignores permission bits, but not the kernel's own /sys.
  std::string locked = geteuid() == 0 ? std::string("/sys") : at("locked");
  if (geteuid() != 0) {
    // Mode 0555 allows reading and entering the folder but not adding to it, so the create fails
    // with EACCES, which maps to -2006.
    mkdir(locked.c_str(), 0555);
  }
  FNPath denied((locked + "/x.wav").c_str(), FPath::kFile);
  EXPECT_EQ(fs.createStream(denied, FFileSystem::kWrite, &error), nullptr);
  EXPECT_EQ(FFileStream::codeFromWindowsError(static_cast<uint32_t>(error)), -2006);
}

TEST_F(FileSystemTest, MissingComponentsAreFoundIgnoringCase) {
  mkdir(at("Samples").c_str(), 0755);
  mkdir(at("Samples/Drums").c_str(), 0755);
  writeFile(at("Samples/Drums/Kick.WAV"), "kick");
  // Every component below the temporary folder is spelled differently from the disk, so the lookup
  // has to match folder by folder and not just the last name.
  FNPath typed((dir + "/SAMPLES/drums/kick.wav").c_str(), FPath::kFile);
  EXPECT_TRUE(fs.exists(typed));
  int32_t error = 0;
  FStream* in = fs.openStream(typed, FFileSystem::kRead, &error);
  ASSERT_NE(in, nullptr);
  char buffer[8] = {};
  in->read(buffer, 4);
  EXPECT_STREQ(buffer, "kick");
  fs.closeStream(in);
  // The result carries the spelling found on disk, not the one asked for.
  EXPECT_EQ(FNFileSystem::resolveCase(dir + "/samples/DRUMS/kick.wav"), at("Samples/Drums/Kick.WAV"));
  // An exact name wins over a case-insensitive one.
  writeFile(at("Samples/Drums/kick.wav"), "exact");
  EXPECT_EQ(FNFileSystem::resolveCase(at("Samples/Drums/kick.wav")), at("Samples/Drums/kick.wav"));
  // The folder is found as Samples, but no entry in it matches the last name in any spelling, so
  // the path does not exist.
  FNPath absent((dir + "/samples/nothing.wav").c_str(), FPath::kFile);
  EXPECT_FALSE(fs.exists(absent));
}

TEST_F(FileSystemTest, CreateFolderMakesOnlyTheFolders) {
  FNPath file(at("a/b/c/file.txt").c_str(), FPath::kFile);
  // For a file path only the folders above the last name are made; the file itself is left to
  // whoever writes it.
  ASSERT_TRUE(fs.createFolder(file));
  EXPECT_TRUE(filePresent(at("a/b/c")));
  EXPECT_FALSE(filePresent(at("a/b/c/file.txt")));
  // Built as a file path on purpose: folderExists also changes the path object into a folder path
  // when it finds a folder on disk.
  FNPath folder(at("a/b").c_str(), FPath::kFile);
  EXPECT_TRUE(fs.folderExists(folder));
  EXPECT_TRUE(folder.isFolder());
  FNPath empty(FPath::kFolder);
  EXPECT_FALSE(fs.createFolder(empty));
}

TEST_F(FileSystemTest, RenameStaysInsideTheFolderAndRefusesExistingTargets) {
  writeFile(at("one.wav"), "1");
  writeFile(at("two.wav"), "2");
  FNPath path(at("one.wav").c_str(), FPath::kFile);
  // The first name is taken, and the others are empty, "..", or hold a separator. The backslash is
  // refused as well, although Linux would allow it inside a name.
  for (const char* bad : {"two.wav", "../escape.wav", "sub/x.wav", "..", "", "/tmp/abs.wav", "a\\b"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(fs.rename(path, bad));
  }
  EXPECT_EQ(readFile(at("two.wav")), "2");
  ASSERT_TRUE(fs.rename(path, "three.wav"));
  // A successful rename also updates the path object, which is why the same object can be renamed
  // again below.
  EXPECT_EQ(path.getName().compare("three.wav"), 0);
  EXPECT_EQ(readFile(at("three.wav")), "1");
  EXPECT_FALSE(filePresent(at("one.wav")));
  // Lookups ignore case, so the new name would find the old file. That must not count as a target
  // that exists already.
  ASSERT_TRUE(fs.rename(path, "THREE.wav"));  // only the case changes
  EXPECT_TRUE(filePresent(at("THREE.wav")));
}

TEST_F(FileSystemTest, MoveNeedsAMissingDestination) {
  writeFile(at("src.wav"), "s");
  writeFile(at("taken.wav"), "t");
  mkdir(at("to").c_str(), 0755);
  FNPath source(at("src.wav").c_str(), FPath::kFile);
  FNPath taken(at("taken.wav").c_str(), FPath::kFile);
  // An existing destination is refused rather than replaced, and a missing source fails too. Only
  // the third move has both a source and a free destination.
  EXPECT_FALSE(fs.move(source, taken, true));
  FNPath nowhere(at("none.wav").c_str(), FPath::kFile);
  FNPath other(at("to/x.wav").c_str(), FPath::kFile);
  EXPECT_FALSE(fs.move(nowhere, other, true));
  ASSERT_TRUE(fs.move(source, other, true));
  // After the move the source object names the new place, so a caller can go on using it.
  EXPECT_TRUE(source.isEqual(&other));
  EXPECT_EQ(readFile(at("to/x.wav")), "s");
}

TEST_F(FileSystemTest, CopyIntoFoldersAndOntoPaths) {
  writeFile(at("kick.wav"), std::string(200000, 'k'));
  mkdir(at("into").c_str(), 0755);
  FNPath source(at("kick.wav").c_str(), FPath::kFile);
  // Declared as a file path, yet the copy goes into it: what is on disk decides, not the kind
  // given to the path.
  FNPath folder(at("into").c_str(), FPath::kFile);
  FPath* made = fs.copy(source, folder, nullptr);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(std::string(made->fullText().text()), at("into/kick.wav"));
  // The returned path belongs to the caller, who has to release it.
  made->release();
  EXPECT_EQ(readFile(at("into/kick.wav")), std::string(200000, 'k'));
  // A path that says it is a folder but is missing is neither created nor taken as the name for
  // the new file.
  FNPath missingFolder(at("nope").c_str(), FPath::kFolder);
  EXPECT_EQ(fs.copy(source, missingFolder, nullptr), nullptr);
  FNPath again(at("into").c_str(), FPath::kFolder);
  EXPECT_EQ(fs.copy(source, again, nullptr), nullptr);  // exists already
  FNPath asFolder(at("into").c_str(), FPath::kFolder);
  // copy takes files only; a folder as the source gives null.
  EXPECT_EQ(fs.copy(asFolder, source, nullptr), nullptr);
}

TEST_F(FileSystemTest, CancelledCopyLeavesNoPartialFile) {
  // Returning true from advance asks the copy to stop, so this one is cancelled at its first
  // report. setRange has still been given the full size.
  struct Cancel : FCopyProgress {
    int64_t range = 0;
    void setRange(int64_t total) override { range = total; }
    void setText(const char*) override {}
    bool advance(int64_t) override { return true; }
  } cancel;
  writeFile(at("big.wav"), std::string(300000, 'b'));
  FNPath source(at("big.wav").c_str(), FPath::kFile);
  FNPath target(at("copy.wav").c_str(), FPath::kFile);
  EXPECT_EQ(fs.copy(source, target, &cancel), nullptr);
  EXPECT_EQ(cancel.range, 300000);
  EXPECT_FALSE(filePresent(at("copy.wav")));
}

TEST_F(FileSystemTest, RemoveFilesAndFolderTrees) {
  mkdir(at("tree").c_str(), 0755);
  mkdir(at("tree/sub").c_str(), 0755);
  writeFile(at("tree/sub/a.wav"), "a");
  writeFile(at("outside.wav"), "o");
  // The link inside the tree points to a file outside it, so removal has to delete the link and
  // not follow it.
  symlink(at("outside.wav").c_str(), at("tree/link.wav").c_str());
  FNPath tree(at("tree").c_str(), FPath::kFolder);
  // Without the recursive flag a folder that still has entries is refused and left as it was.
  EXPECT_FALSE(fs.removeFolder(tree, false));
  ASSERT_TRUE(fs.removeFolder(tree, true));
  EXPECT_FALSE(filePresent(at("tree")));
  EXPECT_TRUE(filePresent(at("outside.wav")));  // a link's target survives
  FNPath file(at("outside.wav").c_str(), FPath::kFile);
  EXPECT_TRUE(fs.removeFile(file));
  // The file is already gone, and removing a missing file is reported as a failure.
  EXPECT_FALSE(fs.removeFile(file));
}

TEST_F(FileSystemTest, NamesAndFolderTextsAreMadeValid) {
  CmStr name("a:b?c");
  // A replacement of 0 selects the default "_". The result tells whether the text was changed, so
  // a name that was fine already answers false.
  EXPECT_TRUE(FNFileSystem::makeValidNameText(name, 0));
  EXPECT_STREQ(name.text(), "a_b_c");
  CmStr fine("fine.wav");
  EXPECT_FALSE(FNFileSystem::makeValidNameText(fine, 0));
  // The colon after the drive letter stays, while the later one becomes "_". In folder texts "?"
  // turns into "S", "*" into "x" and "|" into "_", unlike in names, where "?" becomes "_".
  CmStr folder("C:/a:b?c*d|e");
  EXPECT_TRUE(FNFileSystem::makeValidFolderText(folder, 0));
  EXPECT_STREQ(folder.text(), "C:/a_bScxd_e");
  CmStr replaced("a:b?c");
  FNFileSystem::makeValidNameText(replaced, '-');
  EXPECT_STREQ(replaced.text(), "a-b-c");
}

TEST_F(FileSystemTest, SizeTextPicksTheLargestFittingUnit) {
  // The number caps the unit: 1 stays at bytes, 2 stops at KB. The size 3 * 1024 * 1024 + 512 *
  // 1024 is 3670016 bytes, which gives 3584 KB under cap 2 and 3.5 MB under cap 9. A high cap does
  // not force a large unit, as 512 bytes stay bytes.
  struct {
    int64_t size;
    int32_t largest;
    const char* text;
  } cases[] = {{1536, 4, "1.500 KB"}, {512, 4, "512.000 Bytes"}, {3 * 1024 * 1024 + 512 * 1024, 2, "3584.000 KB"},
               {3 * 1024 * 1024 + 512 * 1024, 9, "3.500 MB"}, {1536, 1, "1536.000 Bytes"}};
  for (auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::string file = at("s" + std::to_string(c.size));
    truncate(file.c_str(), 0);
    writeFile(file, "");
    // Extending an empty file sets its size without writing data, so even the megabyte case is
    // quick.
    ASSERT_EQ(truncate(file.c_str(), c.size), 0);
    FNPath p(file.c_str(), FPath::kFile);
    CmStr text;
    ASSERT_TRUE(fs.sizeText(p, text, c.largest));
    EXPECT_STREQ(text.text(), c.text);
  }
  FNPath missing(at("none").c_str(), FPath::kFile);
  CmStr text;
  EXPECT_FALSE(fs.sizeText(missing, text, 4));
}

TEST_F(FileSystemTest, AttributesTimesAndSpace) {
  writeFile(at("w.wav"), "w");
  writeFile(at(".hidden"), "h");
  FNPath w(at("w.wav").c_str(), FPath::kFile);
  EXPECT_TRUE(fs.isWritable(w));
  EXPECT_TRUE(fs.setWritable(w, false));
  EXPECT_FALSE(fs.isWritable(w));
  // The result reports a change, not the state: asking for what is already set answers false.
  EXPECT_FALSE(fs.setWritable(w, false));  // already so
  EXPECT_TRUE(fs.setWritable(w, true));
  FNPath hidden(at(".hidden").c_str(), FPath::kFile);
  // A leading dot makes a file hidden, and a null path counts as hidden too.
  EXPECT_TRUE(fs.isHidden(&hidden));
  EXPECT_FALSE(fs.isHidden(&w));
  EXPECT_TRUE(fs.isHidden(nullptr));
  CmTime modified, created;
  ASSERT_TRUE(fs.getFileTimes(w, &modified, &created));
  // The clock reading goes through the same CmTime conversion as the file time, so both are on one
  // scale; the hour of tolerance leaves room for clock differences.
  EXPECT_NEAR(static_cast<double>(modified.getSeconds()), static_cast<double>(CmTime::fromUnixTime(time(nullptr)).getSeconds()), 3600.0);
  FNPath missing(at("none").c_str(), FPath::kFile);
  EXPECT_FALSE(fs.getFileTimes(missing, &modified, &created));
  int64_t freeBytes = -1, total = -1;
  ASSERT_TRUE(fs.freeSpace(w, &freeBytes, &total));
  EXPECT_GT(total, 0);
  EXPECT_LE(freeBytes, total);
  // rootOf hands out a path that the caller has to release.
  FNPath* root = fs.rootOf(w);
  ASSERT_NE(root, nullptr);
  EXPECT_TRUE(root->isRoot());
  root->release();
}

TEST_F(FileSystemTest, TheKernelsOwnTreesAreNoVolumesWhateverTheirFileSystem) {
  // As a container or a desktop mounts them: tmpfs and friends inside /dev, /sys and /proc.
  fs.setMountTableText(
      "/dev/sda1 / ext4 rw 0 0\n"
      "tmpfs /dev/shm tmpfs rw 0 0\n"
      "tmpfs /sys/fs/cgroup tmpfs ro 0 0\n"
      "cgroup /sys/fs/cgroup/memory cgroup rw 0 0\n"
      "cgroup2 /sys/fs/cgroup/unified cgroup2 rw 0 0\n"
      "devpts /dev/pts devpts rw 0 0\n"
      "udev /dev devtmpfs rw 0 0\n"
      "none /proc/sys/fs/binfmt_misc binfmt_misc rw 0 0\n"
      "tmpfs /tmp tmpfs rw 0 0\n"
      "/dev/sdb1 /media/usb vfat rw 0 0\n"
      "/dev/sdc1 /devices ext4 rw 0 0\n");
  CmArray all;
  // The array owns the paths put into it and deletes them when it goes out of scope.
  all.setOwnership(kCmOwned);
  ASSERT_TRUE(fs.listVolumes(all, FNFileSystem::kAllVolumes));
  std::set<std::string> texts;
  for (int32_t i = 0; i < all.count(); ++i) texts.insert(static_cast<FPath*>(all.at(i))->fullText().text());
  // The place decides, not the file system type: tmpfs on /tmp is a volume, tmpfs on /dev/shm is
  // not. /devices must stay, so the test for /dev has to compare whole components and not just
  // leading characters.
  EXPECT_EQ(texts, (std::set<std::string>{"/", "/tmp", "/media/usb", "/devices"}));
  fs.setMountTableText(nullptr);
}

TEST_F(FileSystemTest, VolumesComeFromTheMountTable) {
  fs.setMountTableText(
      "proc /proc proc rw 0 0\n"
      "/dev/nvme0n1p2 / ext4 rw 0 0\n"
      "tmpfs /run/user/1000 tmpfs rw 0 0\n"
      "server:/export /mnt/net\\040share nfs4 rw 0 0\n"
      "/dev/sr0 /media/cd iso9660 ro 0 0\n");
  CmArray fixed;
  fixed.setOwnership(kCmOwned);
  // Of the five mounts only the ext4 root is fixed; the memory, network and optical ones are left
  // out here and, except for /proc, show up in the full list below.
  ASSERT_TRUE(fs.listVolumes(fixed, FNFileSystem::kFixed));
  ASSERT_EQ(fixed.count(), 1);
  EXPECT_STREQ(static_cast<FPath*>(fixed.at(0))->fullText().text(), "/");
  CmArray all;
  all.setOwnership(kCmOwned);
  ASSERT_TRUE(fs.listVolumes(all, FNFileSystem::kAllVolumes));
  std::set<std::string> texts;
  for (int32_t i = 0; i < all.count(); ++i) {
    auto* p = static_cast<FPath*>(all.at(i));
    EXPECT_TRUE(p->isFolder());
    texts.insert(p->fullText().text());
  }
  // The mount table writes a space as the octal escape \040, which has to be decoded before the
  // path can match a real folder.
  EXPECT_EQ(texts, (std::set<std::string>{"/", "/run/user/1000", "/mnt/net share", "/media/cd"}));
  FNPath onCd("/media/cd/track.wav", FPath::kFile);
  // The track lies below both "/" and "/media/cd"; the deeper mount point has to win, or the
  // answer would be the kind of the root disk.
  EXPECT_EQ(fs.volumeKind(onCd), FNFileSystem::kOptical);
  FNPath onNet("/mnt/net share/x", FPath::kFile);
  EXPECT_EQ(fs.volumeKind(onNet), FNFileSystem::kNetwork);
  CmStr label;
  EXPECT_TRUE(fs.getVolumeName(onNet, label));
  // A network volume gets this general label instead of its server or folder name.
  EXPECT_STREQ(label.text(), "Network Drive");
  // Not every kind has a name, so callers have to expect null.
  EXPECT_EQ(fs.volumeKindName(FNFileSystem::kRam), nullptr);
  fs.setMountTableText(nullptr);
}

TEST_F(FileSystemTest, ListingTypesEntriesAndTheWalkSkipsHiddenFolders) {
  mkdir(at("root").c_str(), 0755);
  mkdir(at("root/A").c_str(), 0755);
  mkdir(at("root/A/B").c_str(), 0755);
  mkdir(at("root/.cache").c_str(), 0755);
  writeFile(at("root/A/B/deep.wav"), "d");
  writeFile(at("root/.cache/secret.wav"), "s");
  writeFile(at("root/top.WAV"), "t");
  // The link leads to a sibling folder, so a walk that followed links would meet A's contents a
  // second time.
  symlink(at("root/A").c_str(), at("root/loop").c_str());

  FNPath folder(at("root").c_str(), FPath::kFolder);
  FNFileIterator listing(&folder, 0);
  // Folder entries come in no fixed order, hence the comparison as sets.
  std::set<std::string> names;
  while (FPath* e = listing.next()) {
    names.insert(e->getName().text());
    if (e->getName().compare("top.WAV") == 0) {
      // The extension is held in lower case although the file on disk is called top.WAV.
      EXPECT_STREQ(static_cast<FNPath*>(e)->fileTypeField().getDosExtension(), "wav");
      // The listing already fills in the size, here the single byte written above.
      EXPECT_EQ(static_cast<FNPath*>(e)->getCachedSize(), 1);
    }
    if (e->getName().compare(".cache") == 0) {
      EXPECT_FALSE(e->isVisible());
    }
    if (e->getName().compare("loop") == 0) {
      EXPECT_TRUE(e->isShortcut());
    }
  }
  EXPECT_EQ(names, (std::set<std::string>{"A", ".cache", "top.WAV", "loop"}));

  FRecursiveFileIterator walk(static_cast<FNPath*>(folder.clone()));
  std::set<std::string> seen;
  while (FPath* e = walk.next()) seen.insert(e->fullText().text());
  EXPECT_TRUE(seen.count(at("root/A/B/deep.wav")));
  EXPECT_TRUE(seen.count(at("root/.cache")));           // listed,
  EXPECT_FALSE(seen.count(at("root/.cache/secret.wav")));  // never entered
  EXPECT_FALSE(seen.count(at("root/loop/B")));          // links are not followed

  FNPath empty(at("root/A/B").c_str(), FPath::kFolder);
  // Despite the variable's name this folder holds deep.wav.
  EXPECT_FALSE(fs.isFolderEmpty(empty));
  int64_t total = 0;
  // Unlike the walk above, the count goes into .cache. The folders A, B and .cache are not counted
  // themselves.
  EXPECT_EQ(fs.countEntries(folder, false, true, &total), 4);  // top, deep, secret and the link itself
  EXPECT_EQ(total, 3);  // a link to a folder has no file size
}

TEST_F(FileSystemTest, FolderTreeOperations) {
  mkdir(at("src").c_str(), 0755);
  mkdir(at("src/x").c_str(), 0755);
  mkdir(at("src/x/y").c_str(), 0755);
  mkdir(at("src/empty").c_str(), 0755);
  mkdir(at("src/empty/inner").c_str(), 0755);
  writeFile(at("src/x/y/file.wav"), "f");
  writeFile(at("src/x/kick.wav"), "k");

  FNPath src(at("src").c_str(), FPath::kFolder);
  FNPath dst(at("dst").c_str(), FPath::kFolder);
  // dst does not exist yet, so the call creates it along with the folders below. Files are left
  // behind.
  ASSERT_TRUE(fs.copyFolderStructure(src, dst));
  EXPECT_TRUE(filePresent(at("dst/x/y")));
  EXPECT_TRUE(filePresent(at("dst/empty/inner")));
  EXPECT_FALSE(filePresent(at("dst/x/kick.wav")));

  FNPath copyTo(at("copy").c_str(), FPath::kFolder);
  fs.createFolder(copyTo);
  fs.copyFolder(src, copyTo, 1);
  EXPECT_TRUE(filePresent(at("copy/x/kick.wav")));
  EXPECT_FALSE(filePresent(at("copy/x/y")));  // one level only

  CmArray found;
  found.setOwnership(kCmOwned);
  // The search goes down through the sub-folders: the match lies two levels below src.
  fs.findFiles("file.wav", src, found);
  ASSERT_EQ(found.count(), 1);
  EXPECT_STREQ(static_cast<FPath*>(found.at(0))->fullText().text(), at("src/x/y/file.wav").c_str());

  // False here means that src itself could not go because it still holds files. The empty branches
  // are removed all the same, inner first, which is what leaves its parent empty.
  EXPECT_FALSE(fs.removeEmptyFolders(src));
  EXPECT_FALSE(filePresent(at("src/empty")));
  EXPECT_TRUE(filePresent(at("src/x/y/file.wav")));
}

TEST_F(FileSystemTest, CopyFolderStructureSkipsADestinationInsideTheSource) {
  mkdir(at("s").c_str(), 0755);
  mkdir(at("s/a").c_str(), 0755);
  FNPath src(at("s").c_str(), FPath::kFolder);
  FNPath dst(at("s/out").c_str(), FPath::kFolder);
  fs.createFolder(dst);
  // out lies inside the folder being read. If it were not skipped, it would be copied into itself.
  ASSERT_TRUE(fs.copyFolderStructure(src, dst));
  EXPECT_TRUE(filePresent(at("s/out/a")));
  EXPECT_FALSE(filePresent(at("s/out/out")));
}

TEST_F(FileSystemTest, TrashAndShortcutRoundTrips) {
  std::string data = testing_support::makeTempFolder("xdg");
  // Points the trash at a temporary folder, so the test does not touch the real one of the user
  // who runs it.
  setenv("XDG_DATA_HOME", data.c_str(), 1);
  writeFile(at("gone.wav"), "g");
  FNPath gone(at("gone.wav").c_str(), FPath::kFile);
  ASSERT_TRUE(fs.moveToRecycleBin(gone));
  EXPECT_FALSE(filePresent(at("gone.wav")));
  EXPECT_EQ(readFile(data + "/Trash/files/gone.wav"), "g");
  // The info file records where the file came from, which is what a later restore needs.
  EXPECT_NE(readFile(data + "/Trash/info/gone.wav.trashinfo").find("Path=" + at("gone.wav")), std::string::npos);
  writeFile(at("gone.wav"), "second");
  ASSERT_TRUE(fs.moveToRecycleBin(gone));
  // The second file of the same name gets a number before its extension, so the first one in the
  // trash is not overwritten.
  EXPECT_EQ(readFile(data + "/Trash/files/gone.2.wav"), "second");
  unsetenv("XDG_DATA_HOME");

  writeFile(at("Song.wav"), "s");
  writeFile(at("Song"), "occupied");
  FNPath target(at("Song.wav").c_str(), FPath::kFile);
  FNPath link(at("Song").c_str(), FPath::kFile);
  ASSERT_TRUE(fs.createShortcut(target, link));
  // "Song" is taken by an ordinary file, so a number is added instead of replacing it. The link
  // object is updated to the name really used.
  EXPECT_EQ(std::string(link.getName().text()), "Song-01");
  EXPECT_TRUE(link.isShortcut());
  // Resolving rewrites the path it is given, so a copy is used and link keeps naming the shortcut.
  FNPath followed(link);
  ASSERT_TRUE(fs.resolveShortcut(followed));
  EXPECT_TRUE(followed.isEqual(&target));
  FNPath plain(at("Song.wav").c_str(), FPath::kFile);
  EXPECT_FALSE(fs.resolveShortcut(plain));
}

TEST_F(FileSystemTest, ChangeFileTypeRenamesToTheNewExtension) {
  writeFile(at("preset.txt"), "p");
  FNPath p(at("preset.txt").c_str(), FPath::kFile);
  FFileType fxp(nullptr, nullptr, "fxp", "fxp", nullptr, nullptr);
  // The new type's extension replaces the old one, so preset.txt becomes preset.fxp and the old
  // name is gone.
  EXPECT_TRUE(fs.changeFileType(p, fxp));
  EXPECT_TRUE(filePresent(at("preset.fxp")));
  EXPECT_FALSE(filePresent(at("preset.txt")));
}

TEST_F(FileSystemTest, InterfaceFaceMapsOntoTheOperations) {
  void* face = nullptr;
  ASSERT_EQ(fs.queryInterface(IFileSystem::kInterfaceId2, &face), S_OK);
  // The face arrives as a void pointer, so the cast has to name exactly the interface that was
  // asked for.
  auto* ifs = static_cast<IFileSystem*>(face);
  FNPath path(at("via.wav").c_str(), FPath::kFile);
  IByteStream* stream = nullptr;
  // The mode carries a further bit, 0x40, besides kWrite, and the call still has to give a stream
  // that can be written.
  ASSERT_EQ(ifs->fsCreateFile(static_cast<IPath*>(&path), FFileSystem::kWrite | 0x40, &stream), S_OK);
  int32_t written = 0;
  stream->comWrite("abc", 3, &written);
  EXPECT_EQ(written, 3);
  EXPECT_EQ(ifs->fsCloseStream(stream), S_OK);
  int32_t flag = 0;
  EXPECT_EQ(ifs->fsExists(static_cast<IPath*>(&path), &flag), S_OK);
  EXPECT_EQ(flag, 1);
  EXPECT_EQ(ifs->fsRename(static_cast<IPath*>(&path), "renamed.wav"), S_OK);
  EXPECT_EQ(readFile(at("renamed.wav")), "abc");
  // A plain FPath is not a native path and is refused like a null pointer, with an error code
  // instead of an answer in flag.
  FPath foreign("x", "/", FPath::kFile);
  EXPECT_EQ(ifs->fsExists(static_cast<IPath*>(&foreign), &flag), E_INVALIDARG);
  EXPECT_EQ(ifs->fsExists(nullptr, &flag), E_INVALIDARG);

  char name[] = "a:b";
  // Works inside the caller's buffer, replacing one character by another, so the text does not
  // grow. The second call finds nothing to change and says so with S_FALSE.
  EXPECT_EQ(ifs->fsMakeValidName(name), S_OK);
  EXPECT_STREQ(name, "a_b");
  EXPECT_EQ(ifs->fsMakeValidName(name), S_FALSE);

  // Percent escapes are decoded, the slash in front of a drive letter is dropped, and backslashes
  // become slashes.
  struct {
    const char* text;
    const char* full;
  } cases[] = {{"file:///home/u/My%20Kit/k.wav", "/home/u/My Kit/k.wav"}, {"file:///C:/x/y.wav", "C:/x/y.wav"},
               {"C:\\Samples\\Kick.wav", "C:/Samples/Kick.wav"}};
  for (auto& c : cases) {
    SCOPED_TRACE(c.text);
    IPath* made = nullptr;
    ASSERT_EQ(ifs->fsMakePath(c.text, &made), S_OK);
    ASSERT_NE(made, nullptr);
    // ipGetPath is not told the buffer's length, so the buffer must have the size the interface
    // sets.
    char buffer[IPath::kPathBufferSize];
    made->ipGetPath(buffer);
    EXPECT_STREQ(buffer, c.full);
    made->release();
  }
  CmTime modified;
  FNPath renamed(at("renamed.wav").c_str(), FPath::kFile);
  EXPECT_EQ(ifs->fsFileTime(static_cast<IPath*>(&renamed), 0, &modified), S_OK);
  EXPECT_GT(modified.getSeconds(), 0u);
  // Index 0 gives a time, while 2 is out of range and is refused rather than ignored.
  EXPECT_EQ(ifs->fsFileTime(static_cast<IPath*>(&renamed), 2, &modified), E_INVALIDARG);
}
