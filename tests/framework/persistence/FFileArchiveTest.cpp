// The file archive's own rules: entry lookups and flags, listings, overlay
// folders and attached files, cache folders, own read handles.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "framework/core/CmString.h"
#include "framework/persistence/FFileArchiveSubStream.h"
#include "framework/persistence/FResourceArchive.h"
#include "framework/runtime/FMemoryStream.h"
#include "framework/runtime/FNFileSystem.h"
#include "tests/framework/persistence/FArchiveTestSupport.h"

using namespace archive_test;

namespace {

// An archive built from disk files: relative path -> content.
std::string buildArchive(const std::string& folder, const std::vector<std::pair<std::string, std::string>>& files) {
  // Paths begin with a slash and are simply appended, so "/sub/b.txt" becomes an entry of the same
  // path below the archive's root.
  const std::string source = folder + "/source";
  for (const auto& [path, data] : files) writeFile(source + path, data);
  const std::string file = folder + "/pack.qrf";
  CmRef<FResourceArchive> archive(new FResourceArchive(FNPath(file.c_str(), FPath::kFile)));
  FNPath disk(source.c_str(), FPath::kFolder);
  EXPECT_TRUE(archive->createFromFolder(disk, FResourceArchive::kIncludeSubFolders, nullptr, nullptr));
  archive->close();
  return file;
}

}  // namespace

TEST(FFileArchiveTest, EntryLookupsAndFlags) {
  const std::string folder = testing_support::makeTempFolder("entries");
  const std::string file = folder + "/e.qrf";
  // Entries are a flat sequence: a 2 is a file, a 1 a folder that takes in the entries after it,
  // and the folder entry ".." leads back up. So a.txt and b.txt land in Dir, as the listings below
  // show.
  buildWithPython(file, 1,
                  {{2, "Zero.bin", "", false},
                   {1, "Dir", "", false},
                   {2, "a.txt", "alpha", false},
                   {2, "b.txt", "beta", false},
                   {1, "..", "", false}});
  CmRef<FResourceArchive> archive(new FResourceArchive(FNPath(file.c_str(), FPath::kFile)));
  ASSERT_TRUE(archive->open());

  FPath zero("/Zero.bin", FPath::kFile);
  // An entry without data exists, yet opening it for reading gives null; a null stream alone
  // therefore does not mean that the path is unknown.
  EXPECT_TRUE(archive->exists(zero));
  EXPECT_EQ(archive->openStream(zero, FFileSystem::kRead, nullptr), nullptr);  // no data to read
  // Lookup ignores case, while listings return the names as stored.
  EXPECT_EQ(readAll(*archive, "/dir/A.TXT"), "alpha");
  EXPECT_EQ(archive->getFileSize(*CmRef<FPath>(new FPath("/dir", FPath::kFolder))), 0);
  EXPECT_EQ(listing(*archive, "/"), (std::vector<std::string>{"/Zero.bin", "/Dir/"}));
  EXPECT_EQ(listing(*archive, "/dir"), (std::vector<std::string>{"/Dir/a.txt", "/Dir/b.txt"}));
  EXPECT_EQ(listing(*archive, "/nowhere"), std::vector<std::string>{"<none>"});

  // A removed entry stays gone even when written again before the next save.
  FPath a("/dir/a.txt", FPath::kFile);
  ASSERT_TRUE(archive->removeFile(a));
  EXPECT_FALSE(archive->exists(a));
  // The stream is handed out although the entry is removed; closing it does not bring the entry
  // back.
  FStream* again = archive->createStream(a, FFileSystem::kWrite, nullptr);
  ASSERT_NE(again, nullptr);
  archive->closeStream(again);
  EXPECT_FALSE(archive->exists(a));
  EXPECT_EQ(listing(*archive, "/dir"), std::vector<std::string>{"/Dir/b.txt"});

  FPath b("/dir/b.txt", FPath::kFile);
  // The second argument is a bare name within the same folder, so one with a slash is refused.
  EXPECT_FALSE(archive->rename(b, "x/y.txt"));
  ASSERT_TRUE(archive->rename(b, "c.txt"));
  EXPECT_EQ(readAll(*archive, "/dir/c.txt"), "beta");

  CmRef<FMemoryStream> dump(new FMemoryStream());
  archive->dumpTree(*dump);
  std::string text(reinterpret_cast<const char*>(dump->getBuffer()), static_cast<size_t>(dump->getSize()));
  // The dump still lists the removed a.txt with its stored size, while b.txt shows its new name.
  // Zero.bin takes up no bytes, so a.txt starts at 25 as well, and c.txt follows at 25 + 5 = 30.
  EXPECT_EQ(text,
            "<root>\n\t\"Zero.bin\" size = 0 Bytes, offset = 25\n\t<Dir>\n"
            "\t\t\"a.txt\" size = 5 Bytes, offset = 25\n\t\t\"c.txt\" size = 4 Bytes, offset = 30\n");
}

TEST(FFileArchiveTest, OverlayAndAttach) {
  const std::string folder = testing_support::makeTempFolder("overlay");
  const std::string file = buildArchive(folder, {{"/a.txt", "archived"}, {"/sub/b.txt", "b"}});
  // The overlay folder lies beside the container and is named like it without the extension:
  // pack.qrf looks into pack.
  writeFile(folder + "/pack/a.txt", "overlay");
  writeFile(folder + "/pack/sub/new.txt", "n");
  writeFile(folder + "/attached.txt", "attached");
  FNPath containerPath(file.c_str(), FPath::kFile);

  CmRef<FResourceArchive> archive(new FResourceArchive(containerPath));
  ASSERT_TRUE(archive->open());
  // With false the scan replaces a.txt but leaves the new file in the subfolder unseen; the second
  // scan with true finds it as well. Entries without a disk file keep their archived data.
  ASSERT_TRUE(archive->scanOverlay(false));
  EXPECT_EQ(readAll(*archive, "/a.txt"), "overlay");
  EXPECT_EQ(readAll(*archive, "/sub/new.txt"), "<null>");
  ASSERT_TRUE(archive->scanOverlay(true));
  EXPECT_EQ(readAll(*archive, "/sub/new.txt"), "n");
  EXPECT_EQ(readAll(*archive, "/sub/b.txt"), "b");

  FPath c("/more/c.txt", FPath::kFile);
  FNPath attached((folder + "/attached.txt").c_str(), FPath::kFile);
  ASSERT_TRUE(archive->attachFile(c, attached));
  EXPECT_EQ(readAll(*archive, "/more/c.txt"), "attached");

  // Saving takes the disk files into the container.
  ASSERT_TRUE(archive->save(0, nullptr, nullptr));
  // This archive runs no overlay scan, so whatever it reads was really copied into the container
  // by the save.
  CmRef<FResourceArchive> reread(new FResourceArchive(containerPath));
  ASSERT_TRUE(reread->open());
  EXPECT_EQ(readAll(*reread, "/a.txt"), "overlay");
  EXPECT_EQ(readAll(*reread, "/sub/new.txt"), "n");
  EXPECT_EQ(readAll(*reread, "/more/c.txt"), "attached");

  // Removing an entry whose data is the user's own file leaves that file alone.
  ASSERT_TRUE(archive->attachFile(c, attached));
  ASSERT_TRUE(archive->removeFile(c));
  EXPECT_FALSE(archive->exists(c));
  EXPECT_EQ(readFile(folder + "/attached.txt"), "attached");

  CmRef<FMemoryStream> memory(new FMemoryStream());
  // An archive on a memory stream has no path from which an overlay folder could be named.
  CmRef<FResourceArchive> onStream(new FResourceArchive(memory.get()));
  EXPECT_FALSE(onStream->scanOverlay(true));
}

TEST(FFileArchiveTest, CacheFolders) {
  const std::string folder = testing_support::makeTempFolder("caches");
  const std::string file = buildArchive(folder, {{"/a.txt", "archived"}});
  FNPath containerPath(file.c_str(), FPath::kFile);
  const std::string cacheRoot = testing_support::stateHome() + "/~Cache/";

  // Persistent: named after a hash of the container's text, kept, and found again.
  uint32_t hash = 0;
  // The folder name is worked out a second time here. The modulus keeps the hash at or below
  // 65534, so it fits four hex digits and hash * 64 cannot overflow. For the text "ab": 97, then
  // 98 + 97 * 64 = 6306, printed as (18A2). The unsigned char matters, as bytes above 127 would
  // otherwise be negative where char is signed.
  for (unsigned char c : std::string(containerPath.fullText().text())) hash = (c + hash * 64) % 65535;
  char name[16];
  std::snprintf(name, sizeof(name), "(%04X)", hash);
  const std::string persistent = cacheRoot + name + "pack.qrf";
  {
    CmRef<FResourceArchive> archive(new FResourceArchive(containerPath));
    archive->setFlags(FFileArchive::kPersistentCache);
    ASSERT_TRUE(archive->open());
    EXPECT_EQ(std::string(archive->getCacheFolder()->fullText().text()), persistent);
    FPath extra("/later.txt", FPath::kFile);
    // No save follows: the new entry lives as a file in the cache folder, and that alone carries
    // it over to the next archive on the same container.
    FStream* out = archive->createStream(extra, FFileSystem::kWrite, nullptr);
    ASSERT_NE(out, nullptr);
    out->writeText("kept", false);
    archive->closeStream(out);
  }
  EXPECT_EQ(readFile(persistent + "/later.txt"), "kept");
  {
    CmRef<FResourceArchive> archive(new FResourceArchive(containerPath));
    archive->setFlags(FFileArchive::kPersistentCache);
    ASSERT_TRUE(archive->open());
    EXPECT_EQ(readAll(*archive, "/later.txt"), "kept");
  }

  // Not persistent: a unique folder of its own, removed with the archive; a
  // folder handed in stays.
  std::string own;
  const std::string given = testing_support::makeTempFolder("given");
  writeFile(given + "/keep.txt", "mine");
  {
    CmRef<FResourceArchive> first(new FResourceArchive(containerPath));
    CmRef<FResourceArchive> second(new FResourceArchive(containerPath));
    ASSERT_TRUE(first->open());
    own = first->getCacheFolder()->fullText().text();
    EXPECT_NE(own, std::string(second->getCacheFolder()->fullText().text()));
    CmRef<FNPath> handed(new FNPath(given.c_str(), FPath::kFolder));
    CmRef<FResourceArchive> third(new FResourceArchive(containerPath));
    third->setCacheFolder(handed.get());
    ASSERT_TRUE(third->open());
    FPath a("/a.txt", FPath::kFile);
    // Asking for read and write puts a copy of the archived data into the cache folder; nothing
    // needs to be written for that.
    FStream* out = third->openStream(a, FFileSystem::kRead | FFileSystem::kWrite, nullptr);
    ASSERT_NE(out, nullptr);
    third->closeStream(out);
    EXPECT_EQ(readFile(given + "/a.txt"), "archived");
  }
  // The archive removes the folder it made itself, but in a folder handed in it leaves the files
  // that were there.
  EXPECT_FALSE(std::filesystem::exists(own));
  EXPECT_EQ(readFile(given + "/keep.txt"), "mine");

  CmRef<FMemoryStream> memory(new FMemoryStream());
  CmRef<FResourceArchive> onStream(new FResourceArchive(memory.get()));
  // rfind with start 0 tests for a prefix. Without a container path the folder's name begins with
  // a general text instead of a file name.
  EXPECT_EQ(std::string(onStream->getCacheFolder()->getName().text()).rfind("File Archive", 0), 0u);
}

TEST(FFileArchiveTest, OwnHandlesReadEntriesSideBySide) {
  const std::string folder = testing_support::makeTempFolder("handles");
  const std::string one(100000, '1'), two(100000, '2');
  const std::string file = buildArchive(folder, {{"/one.txt", one}, {"/two.txt", two}});
  CmRef<FResourceArchive> archive(new FResourceArchive(FNPath(file.c_str(), FPath::kFile)));
  // With this flag the entry streams get separate handles on the container. Sharing one would mean
  // sharing a read position, which the alternating reads below put to the test.
  archive->setFlags(FFileArchive::kOwnHandles);
  ASSERT_TRUE(archive->open());
  FPath p1("/one.txt", FPath::kFile), p2("/two.txt", FPath::kFile);
  FStream* a = archive->openStream(p1, FFileSystem::kRead, nullptr);
  FStream* b = archive->openStream(p2, FFileSystem::kRead, nullptr);
  ASSERT_TRUE(a && b);
  ASSERT_TRUE(a->isKindOf("FFileArchiveSubStream") && b->isKindOf("FFileArchiveSubStream"));
  EXPECT_NE(static_cast<FStreamProxy*>(a)->getTarget(), static_cast<FStreamProxy*>(b)->getTarget());
  EXPECT_EQ(archive->getStreamSize(a), 100000);
  std::string ra, rb;
  char buffer[1000];
  // 100 rounds of 1000 bytes use up both entries exactly. Each text has one digit only, so a
  // single byte from the wrong entry breaks a comparison.
  for (int i = 0; i < 100; ++i) {
    ASSERT_EQ(a->read(buffer, 1000), 1000);
    ra.append(buffer, 1000);
    ASSERT_EQ(b->read(buffer, 1000), 1000);
    rb.append(buffer, 1000);
  }
  EXPECT_EQ(ra, one);
  EXPECT_EQ(rb, two);
  archive->closeStream(a);

  // A stream on the shared container outlives the archive's close safely.
  archive->setFlags(0);
  FStream* shared = archive->openStream(p1, FFileSystem::kRead, nullptr);
  ASSERT_NE(shared, nullptr);
  archive->close();
  // The object stays allocated until release(), but close() has cut it off from the container, so
  // a read delivers nothing.
  EXPECT_FALSE(shared->isValid());
  EXPECT_LE(shared->read(buffer, 10), 0);
  shared->release();
  b->release();
}

TEST(FFileArchiveTest, ExtractingAFolderReportsAndStopsOnCancel) {
  const std::string folder = testing_support::makeTempFolder("extract");
  const std::string file = buildArchive(folder, {{"/f/one.txt", "first"}, {"/f/two.txt", "second"}, {"/f/in/three.txt", "3"}});
  CmRef<FResourceArchive> archive(new FResourceArchive(FNPath(file.c_str(), FPath::kFile)));
  ASSERT_TRUE(archive->open());
  struct Progress : FCopyProgress {
    void begin() override { ++depth; }
    void end() override { --depth; }
    void setRange(int64_t m) override { maximum = m; }
    void setPosition(int64_t p) override { position = p; }
    int64_t getPosition() override { return position; }
    // A true return asks for the stop, here from the first report on.
    bool advance(int64_t) override { return cancelAfterFirst; }
    int depth = 0;
    int64_t maximum = 0, position = 0;
    bool cancelAfterFirst = false;
  };
  FPath source("/f", FPath::kFolder);

  Progress whole;
  const std::string all = testing_support::makeTempFolder("all");
  FNPath into(all.c_str(), FPath::kFolder);
  ASSERT_TRUE(archive->extractFolder(source, into, &whole));
  EXPECT_EQ(listTree(all), (std::vector<std::string>{"f/", "f/in/", "f/in/three.txt", "f/one.txt", "f/two.txt"}));
  // The range is the sum of the file sizes: "first" 5, "second" 6 and "3" 1, together 12.
  EXPECT_EQ(whole.maximum, 5 + 6 + 1);
  EXPECT_EQ(whole.position, 5 + 6 + 1);  // each file continues where the previous one ended
  EXPECT_EQ(whole.depth, 0);
  EXPECT_EQ(whole.getCancelFlag(), nullptr);  // the lent flag is taken back

  // A cancel is a quiet stop: true, and the cancelled file is not left half written.
  Progress cancelling;
  cancelling.cancelAfterFirst = true;
  const std::string part = testing_support::makeTempFolder("part");
  FNPath partInto(part.c_str(), FPath::kFolder);
  // The return value does not tell a cancel from a full run. Folders made before the stop remain,
  // which is why f/in/ is there without its file.
  EXPECT_TRUE(archive->extractFolder(source, partInto, &cancelling));
  EXPECT_EQ(listTree(part), (std::vector<std::string>{"f/", "f/in/"}));
}
