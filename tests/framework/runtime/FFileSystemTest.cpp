// The file-system base: its defaults, copying between file systems and counting folder entries,
// and the operations through the interface face of the native file system.
#include "framework/runtime/FFileSystem.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "framework/core/CmDate.h"
#include "framework/core/FStream.h"
#include "framework/runtime/FNFileSystem.h"
#include "framework/runtime/FNPath.h"
#include "tests/common/TestFolders.h"

namespace {

using testing_support::readFile;
using testing_support::writeFile;

// The cast names CmObject as the base through which a path becomes an IUnknown, the form in which
// the interface calls below take their paths.
IUnknown* faceOf(FNPath& path) { return static_cast<CmObject*>(&path); }

// Uses lstat, which does not follow links, so a link whose target is gone still counts as present.
// Any failure of the call counts as absent.
bool present(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

// Progress double that logs what a copy reports and can cancel it from inside setPosition. Maximum
// and position start at -1, so a value that was not reported can be told from a reported 0.
struct RecordingProgress : FCopyProgress {
  void begin() override { ++begins; }
  void end() override { ++ends; }
  void setText(const char* t) override { text = t; }
  void setRange(int64_t m) override { maximum = m; }
  void setPosition(int64_t p) override {
    position = p;
    // Cancels the way a user would, by setting the flag the copy polls. A cancelAt of 0 switches
    // this off, and without a flag there is nothing to set.
    if (cancelAt > 0 && p >= cancelAt && getCancelFlag()) *getCancelFlag() = 1;
  }
  int32_t getDivisor() override { return divisor; }

  int begins = 0;
  int ends = 0;
  std::string text;
  int64_t maximum = -1;
  int64_t position = -1;
  int64_t cancelAt = 0;
  int32_t divisor = 1;
};

// A file system that supports nothing: the base's own answers.
struct BareFileSystem : FFileSystem {};

// Tests name files by leaf: at() gives the full path as text for direct checks on disk, and file()
// wraps the same path as a file path for the calls under test.
struct FFileSystemTest : ::testing::Test {
  FNFileSystem& fs = *FNFileSystem::instance();
  std::string dir = testing_support::makeTempFolder("fsbase");
  std::string at(const std::string& leaf) const { return dir + "/" + leaf; }
  FNPath file(const std::string& leaf) const { return FNPath(at(leaf).c_str(), FPath::kFile); }
};

}  // namespace

TEST_F(FFileSystemTest, CopyBetweenRefusesToOverwriteUnlessAsked) {
  writeFile(at("src.wav"), "source");
  writeFile(at("dst.wav"), "old");
  FNPath source = file("src.wav");
  FNPath target = file("dst.wav");
  // With overwriting off, an existing target ends the copy with null, and both files keep their
  // content. A null error pointer is accepted.
  EXPECT_EQ(FFileSystem::copyBetween(fs, source, fs, target, nullptr, false, nullptr), nullptr);
  EXPECT_EQ(readFile(at("dst.wav")), "old");
  EXPECT_EQ(readFile(at("src.wav")), "source");

  // Starting from -1 shows that a successful copy writes 0 instead of leaving the variable alone.
  int32_t error = -1;
  FPath* copied = FFileSystem::copyBetween(fs, source, fs, target, nullptr, true, &error);
  ASSERT_NE(copied, nullptr);
  EXPECT_EQ(error, 0);
  EXPECT_STREQ(copied->fullText().text(), target.fullText().text());
  // The returned path belongs to the caller, who must release it.
  copied->release();
  EXPECT_EQ(readFile(at("dst.wav")), "source");

  FNPath missing = file("missing.wav");
  FNPath other = file("other.wav");
  // Even with overwriting allowed, a missing source must not leave an empty target behind.
  EXPECT_EQ(FFileSystem::copyBetween(fs, missing, fs, other, nullptr, true, nullptr), nullptr);
  EXPECT_FALSE(present(at("other.wav")));
}

TEST_F(FFileSystemTest, CopyReportsProgressAndLendsItsCancelFlag) {
  const std::string big(200000, 'b');
  writeFile(at("big.wav"), big);
  FNPath source = file("big.wav");
  FNPath target = file("copy.wav");
  RecordingProgress progress;
  // The divisor scales what the progress sees: 200000 bytes / 1000 gives a range and a final
  // position of 200.
  progress.divisor = 1000;
  FPath* copied = FFileSystem::copyBetween(fs, source, fs, target, &progress, false, nullptr);
  ASSERT_NE(copied, nullptr);
  copied->release();
  EXPECT_EQ(readFile(at("copy.wav")), big);
  EXPECT_EQ(progress.begins, 1);
  EXPECT_EQ(progress.ends, 1);
  EXPECT_EQ(progress.maximum, 200);
  EXPECT_EQ(progress.position, 200);
  EXPECT_EQ(progress.text, "Copying File: big.wav");
  EXPECT_EQ(progress.getCancelFlag(), nullptr);  // the lent flag was taken back

  // Cancelled through the lent flag: the partial target is removed.
  RecordingProgress canceling;
  // The divisor is 1 here, so positions are plain bytes and the flag is set at the first report of
  // 65536 or more, well before the end at 200000.
  canceling.cancelAt = 65536;
  FNPath second = file("second.wav");
  EXPECT_EQ(FFileSystem::copyBetween(fs, source, fs, second, &canceling, false, nullptr), nullptr);
  EXPECT_FALSE(present(at("second.wav")));
  // A cancelled copy still calls end, so begin and end stay paired for the progress.
  EXPECT_EQ(canceling.ends, 1);

  // A progress with a flag of its own keeps it.
  uint8_t own = 0;
  RecordingProgress owned;
  // With a flag already in place the copy must poll that one and lend none. Replacing it would cut
  // the owner off from its own cancel request.
  owned.setCancelFlag(&own);
  owned.cancelAt = 65536;
  FNPath third = file("third.wav");
  EXPECT_EQ(FFileSystem::copyBetween(fs, source, fs, third, &owned, false, nullptr), nullptr);
  EXPECT_EQ(owned.getCancelFlag(), &own);
  // The copy does not reset the owner's flag, so it has to be cleared before the same progress
  // serves another copy.
  EXPECT_EQ(own, 1);
  EXPECT_FALSE(present(at("third.wav")));
}

TEST_F(FFileSystemTest, AnEmptyFileCopiesWithoutTouchingTheProgress) {
  writeFile(at("empty.wav"), "");
  FNPath source = file("empty.wav");
  FNPath target = file("empty-copy.wav");
  RecordingProgress progress;
  FPath* copied = fs.copy(source, target, &progress);
  ASSERT_NE(copied, nullptr);
  copied->release();
  EXPECT_TRUE(present(at("empty-copy.wav")));
  // With 0 bytes to copy there is no begin, range or position. The two -1 values are the double's
  // starting values.
  EXPECT_EQ(progress.begins, 0);
  EXPECT_EQ(progress.maximum, -1);
  EXPECT_EQ(progress.position, -1);
}

TEST_F(FFileSystemTest, CountEntriesWalksTheTree) {
  mkdir(at("root").c_str(), 0755);
  mkdir(at("root/a").c_str(), 0755);
  mkdir(at("root/a/b").c_str(), 0755);
  writeFile(at("root/one.wav"), std::string(10, 'x'));
  writeFile(at("root/a/two.wav"), std::string(200, 'x'));
  writeFile(at("root/a/b/three.wav"), std::string(3000, 'x'));
  FNPath root(at("root").c_str(), FPath::kFolder);
  // The sizes 10, 200 and 3000 have no digit in common, so a total tells which files were counted.
  // Folders add to the count but not to the size, and the root itself is left out: 3 files plus
  // the folders a and b make 5, with 3210 bytes.
  const struct {
    bool folders, recursive;
    int32_t count;
    int64_t size;
  } cases[] = {{false, false, 1, 10}, {true, false, 2, 10}, {false, true, 3, 3210}, {true, true, 5, 3210}};
  for (const auto& c : cases) {
    // The total starts at 7 because countEntries adds to it and does not set it: the recursive
    // cases end at 7 + 3210 = 3217. A caller must therefore initialise it.
    int64_t total = 7;
    EXPECT_EQ(fs.countEntries(root, c.folders, c.recursive, &total), c.count) << c.folders << c.recursive;
    EXPECT_EQ(total, 7 + c.size);
    EXPECT_EQ(fs.countEntries(root, c.folders, c.recursive, nullptr), c.count);
  }
  FNPath unreadable(at("nowhere").c_str(), FPath::kFolder);
  int64_t total = 42;
  // A folder that does not exist counts as 0 entries and leaves the total untouched, so the result
  // looks like that of an empty folder.
  EXPECT_EQ(fs.countEntries(unreadable, true, true, &total), 0);
  EXPECT_EQ(total, 42);
}

TEST_F(FFileSystemTest, AFileSystemThatSupportsNothing) {
  BareFileSystem bare;
  FNPath path = file("x.wav");
  CmTime modified = CmTime::fromUnixTime(1000000), created = CmTime::fromUnixTime(2000000);
  // The base reports success without writing either time, so callers see whatever they passed in.
  EXPECT_TRUE(bare.getFileTimes(path, &modified, &created));
  EXPECT_EQ(modified.toUnixTime(), 1000000);
  EXPECT_EQ(created.toUnixTime(), 2000000);
  CmStr name("a:b");
  // The base also accepts every character of this name: the colon stays, although a replacement
  // was offered.
  EXPECT_TRUE(bare.makeValidName(name, '_'));
  EXPECT_STREQ(name.text(), "a:b");
  int32_t error = 0;
  // From here on the base answers null, false or 0, which callers must be ready to get from a file
  // system that does not override these calls.
  EXPECT_EQ(bare.createStream(path, FFileSystem::kWrite, &error), nullptr);
  EXPECT_EQ(bare.openStream(path, FFileSystem::kRead, &error), nullptr);
  EXPECT_EQ(bare.newIterator(&path, 1), nullptr);
  EXPECT_EQ(bare.countEntries(path, true, true, nullptr), 0);
  EXPECT_EQ(bare.copy(path, path, nullptr), nullptr);
  EXPECT_FALSE(bare.exists(path));
  EXPECT_EQ(bare.getFileSize(path), 0);
  EXPECT_EQ(bare.reservedOperation(0), 0);
}

TEST_F(FFileSystemTest, OperationsThroughTheInterfaceFace) {
  void* face = nullptr;
  ASSERT_EQ(fs.queryInterface(IFileSystem::kInterfaceId, &face), S_OK);
  // The void pointer must be cast to exactly the interface that was asked for, since another base
  // of the same object may lie at another address.
  auto* system = static_cast<IFileSystem*>(face);

  FNPath path = file("face.wav");
  IByteStream* out = nullptr;
  ASSERT_EQ(system->fsCreateFile(faceOf(path), FFileSystem::kWrite, &out), S_OK);
  int32_t written = 0;
  EXPECT_EQ(out->comWrite("hello", 5, &written), S_OK);
  EXPECT_EQ(written, 5);
  // The stream goes back to the file system that made it before the file is opened again for
  // reading.
  EXPECT_EQ(system->fsCloseStream(out), S_OK);

  int32_t flag = 0;
  EXPECT_EQ(system->fsExists(faceOf(path), &flag), S_OK);
  EXPECT_EQ(flag, 1);
  IByteStream* in = nullptr;
  ASSERT_EQ(system->fsOpenStream(faceOf(path), FFileSystem::kRead, &in), S_OK);
  char buffer[8] = {};
  int32_t got = 0;
  EXPECT_EQ(in->comRead(buffer, 8, &got), S_OK);
  // The read asks for 8 bytes and gets 5. The text is built from the reported count, not from a
  // terminating zero.
  EXPECT_EQ(std::string(buffer, static_cast<size_t>(got)), "hello");
  EXPECT_EQ(system->fsCloseStream(in), S_OK);

  EXPECT_EQ(system->fsRename(faceOf(path), "renamed.wav"), S_OK);
  EXPECT_TRUE(present(at("renamed.wav")));
  FNPath moved = file("moved.wav");
  // The path was built for face.wav, yet it serves as the source here, because fsRename brought it
  // along to renamed.wav.
  EXPECT_EQ(system->fsMove(faceOf(path), faceOf(moved), 1), S_OK);
  EXPECT_EQ(readFile(at("moved.wav")), "hello");
  EXPECT_EQ(system->fsRemove(faceOf(moved)), S_OK);
  EXPECT_FALSE(present(at("moved.wav")));
  // A missing file is a "no" and not an error. S_FALSE passes the SUCCEEDED test, so callers must
  // compare with S_OK or look at the flag.
  EXPECT_EQ(system->fsExists(faceOf(moved), &flag), S_FALSE);
  EXPECT_EQ(flag, 0);
  EXPECT_EQ(system->fsOpenStream(faceOf(moved), FFileSystem::kRead, &in), S_FALSE);
  // A null path, in contrast, is a real failure code.
  EXPECT_EQ(system->fsOpenStream(nullptr, FFileSystem::kRead, &in), E_INVALIDARG);
}
