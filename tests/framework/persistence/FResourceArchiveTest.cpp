// Resource files: the layout checked from outside by a Python reader and
// writer, round trips in the three versions, compressed entries, the cache,
// hostile entry names and damaged files.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "framework/core/FStream.h"
#include "framework/persistence/FCompressionStream.h"
#include "framework/persistence/FResourceArchive.h"
#include "framework/persistence/FZlibCompressor.h"
#include "framework/runtime/FFileStream.h"
#include "framework/runtime/FNFileSystem.h"
#include "tests/framework/persistence/FArchiveTestSupport.h"

using namespace archive_test;

namespace {

// Builds text from near-identical lines, so it compresses well. The number in each line is the
// length so far modulo 97, so the first line ends in 0 and the second in 21, the first line's
// length.
std::string compressible(size_t n) {
  std::string s;
  while (s.size() < n) s += "varnix sample zone " + std::to_string(s.size() % 97) + "\n";
  // The loop adds whole lines and can overshoot, so the cut brings the text to exactly n bytes.
  s.resize(n);
  return s;
}

// The generator is seeded by the caller, so the same n and seed give the same bytes on every run
// and a failure can be repeated.
std::string noise(size_t n, unsigned seed) {
  std::mt19937 random(seed);
  std::string s(n, 0);
  for (char& c : s) c = static_cast<char>(random() & 0xFF);
  return s;
}

// The write version is static state shared by every archive. The destructor puts it back to 0 even
// when an ASSERT leaves the test early, so a forced version does not leak into later tests.
struct VersionGuard {
  ~VersionGuard() { FResourceArchive::setWriteVersion(0); }
};

// The Python reader's lines for expected disk files, in any order.
std::vector<std::string> sortedLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    // A last line without a newline still counts: end becomes the text's size, and at then moves
    // past it and stops the loop.
    if (end == std::string::npos) end = text.size();
    // Empty lines are dropped, so a trailing newline adds no entry to compare.
    if (end > at) lines.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  std::sort(lines.begin(), lines.end());
  return lines;
}

}  // namespace

// Compares the written file byte for byte, then opens it with a second archive object, so both the
// layout and the reader's handling of no entries are checked.
TEST(FResourceArchiveTest, EmptyArchiveIsTheHeaderAndATrailer) {
  VersionGuard guard;
  const std::string folder = testing_support::makeTempFolder("empty");
  const std::string header = "Quillmark Resource File\r\n";
  // The trailers hold zero bytes, so their strings need explicit lengths. Each 16-byte trailer
  // ends with a size and a four-letter magic. The size is 16 (0x10) for write version 0, and 48
  // (0x30) for version 3, whose 32 extra zero bytes count as well.
  struct Case {
    int16_t writeVersion;
    std::string trailer;
  } cases[] = {
      {0, std::string("\0\0\0\0\0\0\0\0\x10\0\0\0QRFF", 16)},
      {3, std::string(32, '\0') + std::string("\0\0\0\0\0\0\0\0\x30\0\0\0QRF3", 16)},
  };
  for (const Case& c : cases) {
    FResourceArchive::setWriteVersion(c.writeVersion);
    const std::string file = folder + "/empty" + std::to_string(c.writeVersion) + ".qrf";
    {
      CmRef<FResourceArchive> archive(new FResourceArchive(FNPath(file.c_str(), FPath::kFile)));
      ASSERT_TRUE(archive->create(0, nullptr));
      ASSERT_TRUE(archive->writeDirectory());
      archive->close();
    }
    EXPECT_EQ(readFile(file), header + c.trailer) << "write version " << c.writeVersion;
    CmRef<FResourceArchive> again(new FResourceArchive(FNPath(file.c_str(), FPath::kFile)));
    ASSERT_TRUE(again->open());
    // An archive without entries still has a root node. That sets it apart from a failed open,
    // which leaves the root null.
    ASSERT_NE(again->getRoot(), nullptr);
    EXPECT_EQ(again->getRoot()->getChildren().count(), 0);
  }
}

// For each version, packs a folder, reads it back, edits and saves it, and then has the Python
// reader judge both the built and the saved file. A mistake shared by the C++ reader and writer
// would pass the first reads but not the last check.
TEST(FResourceArchiveTest, RoundTripInEachVersion) {
  VersionGuard guard;
  ASSERT_TRUE(registerZlibCompressor());
  const std::string source = testing_support::makeTempFolder("src");
  const std::string longName = std::string(251, 'n') + ".txt";  // 255 bytes
  const std::vector<std::pair<std::string, std::string>> files = {
      {"/a.txt", compressible(20000)},
      {"/sub/b.bin", noise(70000, 3)},  // does not shrink, crosses a 64 KiB block
      {"/sub/deeper/c.txt", "small"},
      {"/onlyfolders/x/y.txt", compressible(300)},
      {"/" + longName, "long name"},
  };
  for (const auto& [path, data] : files) writeFile(source + path, data);
  writeFile(source + "/empty.txt", "");  // left out: an entry without data cannot be read

  // With write version 0 the flags decide the format: 1 alone gives version 1, and 1 | 2 gives
  // version 2. Version 3 has to be asked for through setWriteVersion. The V line from the Python
  // reader confirms the result.
  struct Case {
    int version;
    int16_t writeVersion;
    int32_t flags;
  } cases[] = {{1, 0, 1}, {2, 0, 1 | 2}, {3, 3, 1 | 2}};
  std::vector<std::string> written;  // as built, then as saved, per version
  for (const Case& c : cases) {
    SCOPED_TRACE("version " + std::to_string(c.version));
    FResourceArchive::setWriteVersion(c.writeVersion);
    const std::string at = testing_support::makeTempFolder("rt");
    const std::string file = at + "/pack.qrf";
    FNPath filePath(file.c_str(), FPath::kFile);
    FNPath folder(source.c_str(), FPath::kFolder);
    {
      CmRef<FResourceArchive> archive(new FResourceArchive(filePath));
      ASSERT_TRUE(archive->createFromFolder(folder, c.flags, nullptr, nullptr));
      archive->close();
    }
    // The save further down rewrites pack.qrf under the same name, so the file as built is copied
    // aside for the Python reader.
    std::filesystem::copy_file(file, at + "/built.qrf");
    written.push_back(at + "/built.qrf");

    // A new object has to get its entries from the file and not from anything the building archive
    // still held.
    CmRef<FResourceArchive> archive(new FResourceArchive(filePath));
    ASSERT_TRUE(archive->open());
    for (const auto& [path, data] : files) EXPECT_EQ(readAll(*archive, path.c_str()), data) << path;
    FPath empty("/empty.txt", FPath::kFile);
    EXPECT_FALSE(archive->exists(empty));

    // Add an entry, remove another, then rewrite the file.
    FPath added("/sub/new.txt", FPath::kFile);
    FStream* out = archive->createStream(added, FFileSystem::kWrite, nullptr);
    ASSERT_NE(out, nullptr);
    out->writeText("fresh data", false);
    archive->closeStream(out);
    FPath removed("/a.txt", FPath::kFile);
    ASSERT_TRUE(archive->removeFile(removed));
    ASSERT_TRUE(archive->save(0, nullptr, nullptr));
    // Read through the same archive object after the save, so its entries must match the rewritten
    // file. This covers the new entry and, with b.bin, one the edits did not touch.
    EXPECT_EQ(readAll(*archive, "/sub/new.txt"), "fresh data");
    EXPECT_EQ(readAll(*archive, "/sub/b.bin"), files[1].second);
    // A save must not leave a ~pack.qrf beside the archive.
    EXPECT_FALSE(std::filesystem::exists(at + "/~pack.qrf"));
    written.push_back(file);
  }

  std::vector<std::string> listings = parseWithPython(written);
  // Three versions with two files each. The loop below indexes the list, so a wrong count has to
  // stop the test here.
  ASSERT_EQ(listings.size(), 6u);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE("version " + std::to_string(cases[i].version));
    // A file line holds path, size and content in hex, a folder line its path, and the V line the
    // version. Sizes and content are those of the source files, so compressed entries must expand
    // to the same bytes. As whole lists are compared, an entry for empty.txt would fail too.
    std::vector<std::string> expected;
    for (const auto& [path, data] : files)
      expected.push_back("F " + path + " " + std::to_string(data.size()) + " " + hex(data));
    for (const char* d : {"D /sub", "D /sub/deeper", "D /onlyfolders", "D /onlyfolders/x"}) expected.push_back(d);
    expected.push_back("V " + std::to_string(cases[i].version));
    std::sort(expected.begin(), expected.end());
    // Each version pushed its built file first and its saved file second, so version i owns
    // listings 2 * i and 2 * i + 1.
    EXPECT_EQ(sortedLines(listings[2 * i]), expected);

    // The saved file differs from the built one by the two edits alone: a.txt is gone and new.txt
    // is there with its 10 bytes. The folders stay the same.
    expected.erase(std::find(expected.begin(), expected.end(), "F /a.txt 20000 " + hex(files[0].second)));
    expected.push_back("F /sub/new.txt 10 " + hex("fresh data"));
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(sortedLines(listings[2 * i + 1]), expected);
  }
}

// Follows one compressed entry through reading, opening for write and cleanup, with a file that
// the Python writer made.
TEST(FResourceArchiveTest, CompressedEntriesReadAndCached) {
  ASSERT_TRUE(registerZlibCompressor());
  const std::string folder = testing_support::makeTempFolder("comp");
  const std::string file = folder + "/skin.qrf";
  const std::string text = compressible(10000);
  buildWithPython(file, 2, {{2, "c.txt", text, true}, {2, "s.bin", "stored", false}});
  const std::string before = readFile(file);

  // Declared outside the block because the folder is checked after the archive object has gone.
  std::string cacheText;
  {
    CmRef<FResourceArchive> archive(new FResourceArchive(FNPath(file.c_str(), FPath::kFile)));
    ASSERT_TRUE(archive->open());
    ASSERT_NE(archive->getEngine(), nullptr);
    FPath entry("/C.TXT", FPath::kFile);  // lookups ignore case
    FStream* in = archive->openStream(entry, FFileSystem::kRead, nullptr);
    ASSERT_NE(in, nullptr);
    // The stream reports the expanded size, while getFileSize below gives the smaller stored one.
    EXPECT_EQ(archive->getStreamSize(in), 10000);
    archive->closeStream(in);
    EXPECT_EQ(readAll(*archive, "/c.txt"), text);
    EXPECT_LT(archive->getFileSize(entry), 10000);  // the stored, compressed size
    int64_t total = 0;
    EXPECT_EQ(archive->getRoot()->countFiles(false, true, &total), 2);
    // The total adds expanded sizes: 10000 for c.txt and 6 for the word "stored".
    EXPECT_EQ(total, 10000 + 6);

    // Opening for writing copies the expanded entry to the cache first.
    FStream* out = archive->openStream(entry, FFileSystem::kRead | FFileSystem::kWrite, nullptr);
    ASSERT_NE(out, nullptr);
    // The cast on the next line relies on this check, so it must be an ASSERT.
    ASSERT_TRUE(out->isKindOf("FFileStream"));
    std::string cacheFile = static_cast<FFileStream*>(out)->getPath()->fullText().text();
    cacheText = archive->getCacheFolder()->fullText().text();
    // rfind with start 0 can match only at the beginning, which makes this a prefix test: the
    // cache file lies under the test's state folder.
    EXPECT_EQ(cacheFile.rfind(testing_support::stateHome(), 0), 0u) << cacheFile;
    EXPECT_EQ(out->write("XYZ", 3), 3);
    archive->closeStream(out);
    // The write replaces the first three bytes and keeps the other 9997, so the whole entry was in
    // the cache before the stream was handed out.
    EXPECT_EQ(readFile(cacheFile), "XYZ" + text.substr(3));
    // A later read by entry path gets the cached copy, not the older content still in the archive.
    EXPECT_EQ(readAll(*archive, "/c.txt"), "XYZ" + text.substr(3));
    EXPECT_EQ(readFile(file), before);  // only the cache changed
  }
  // The archive made that cache folder, so it takes it away again.
  EXPECT_FALSE(std::filesystem::exists(cacheText));
}

// The names try to climb with "..", with either kind of slash and with an absolute path. In the
// records, type 2 is a file, type 1 opens a folder, and type 1 named ".." closes one. A file named
// ".." is therefore ordinary data and has to be extracted.
TEST(FResourceArchiveTest, HostileNamesStayInsideTheTargetFolder) {
  const std::string outer = testing_support::makeTempFolder("hostile");
  const std::string file = outer + "/bad.qrf";
  buildWithPython(file, 1,
                  {{1, "..", "", false},  // a closing record at the root
                   {2, "../../x", "one", false},
                   {2, "..", "two", false},
                   {1, "..\\..", "", false},
                   {2, "/etc/y", "three", false},
                   {1, "..", "", false},
                   {1, "sub", "", false},
                   {2, "..\\..\\..\\z", "four", false},
                   {1, "..", "", false}});
  std::filesystem::create_directories(outer + "/target");
  CmRef<FResourceArchive> archive(new FResourceArchive(FNPath(file.c_str(), FPath::kFile)));
  ASSERT_TRUE(archive->open());
  FPath rootFolder("/", FPath::kFolder);
  FNPath target((outer + "/target").c_str(), FPath::kFolder);
  // Odd names do not make extraction fail; the entries are written under changed names.
  EXPECT_TRUE(archive->extractFolder(rootFolder, target, nullptr));

  std::vector<std::string> tree = listTree(outer);
  for (const std::string& item : tree)
    EXPECT_TRUE(item == "bad.qrf" || item.rfind("target/", 0) == 0) << item << " left the target folder";
  // Beside bad.qrf and the target there are four files and two folders. The exact count also
  // catches entries that were dropped or that overwrote each other.
  EXPECT_EQ(tree.size(), 1u + 1u + 6u) << "the archive, the target and its six items";
  // Slashes turn into underscores, so "../../x" becomes ".._.._x". The name ".." has no slash, so
  // its dots are replaced instead, giving "__".
  EXPECT_EQ(readFile(outer + "/target/.._.._x"), "one");
  EXPECT_EQ(readFile(outer + "/target/__"), "two");

  // Cache files for such entries stay inside the cache folder too.
  CmStr cache(archive->getCacheFolder()->fullText());
  for (CmILink* link = archive->getRoot()->getChildren().getFirst(); link; link = link->getNext()) {
    auto* node = static_cast<FFileArchiveNode*>(link);
    CmRef<FPath> path(node->getPath());
    CmRef<FNPath> cached(archive->getCachePath(*path, *node));
    ASSERT_TRUE(cached);
    std::string text = cached->fullText().text();
    EXPECT_EQ(text.rfind(cache.text(), 0), 0u) << text;
    // The prefix test alone would accept a path that starts in the cache folder and then climbs
    // out, such as the folder followed by "/../x".
    EXPECT_EQ(text.find("/../"), std::string::npos) << text;
  }
}

// Each case changes one thing in a valid archive, apart from the deep one, which is built
// separately. All of them must be refused by open itself, before any entry is read.
TEST(FResourceArchiveTest, DamagedFilesDoNotOpen) {
  const std::string folder = testing_support::makeTempFolder("damaged");
  const std::string good = folder + "/good.qrf";
  buildWithPython(good, 1, {{1, "f", "", false}, {2, "a.txt", "abcdef", false}, {1, "..", "", false}});
  const std::string bytes = readFile(good);
  const size_t n = bytes.size();
  // Returns a copy with four bytes replaced, lowest byte first: 1000 becomes E8 03 00 00. The cast
  // to unsigned keeps the shifts well defined for negative values such as -5.
  auto withInt = [&](size_t at, int32_t value) {
    std::string out = bytes;
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<char>((static_cast<uint32_t>(value) >> (8 * i)) & 0xFF);
    return out;
  };
  std::string deep;
  {
    std::vector<Record> records;
    // No record closes a folder, so each one lies inside the one before, 300 levels down.
    for (int i = 0; i < 300; ++i) records.push_back({1, "d", "", false});
    buildWithPython(folder + "/deep.qrf", 1, records);
    deep = readFile(folder + "/deep.qrf");
  }
  const size_t dirAt = 25 + 6;  // header, then the entry's data
  // Offsets from the end reach into the 16-byte trailer: directory size at n - 16, entry count at
  // n - 12, magic in the last four bytes. In the directory, 13 skips the record of folder f, so
  // the two entry cases patch a.txt's data position at byte 4 and its size at byte 8. The changed
  // header keeps its 25 bytes, so nothing after it moves.
  struct Case {
    const char* what;
    std::string data;
  } cases[] = {
      {"cut short", bytes.substr(0, 30)},
      {"unknown magic", bytes.substr(0, n - 1) + "X"},
      {"wrong header", "Quillmark Resource Filf\r\n" + bytes.substr(25)},
      {"count beyond the directory", withInt(n - 12, 1000)},
      {"directory beyond the file", withInt(n - 16, 1 << 30)},
      {"negative directory size", withInt(n - 16, -5)},
      {"entry data beyond the file", withInt(dirAt + 13 + 4, 1 << 20)},
      {"entry size beyond the file", withInt(dirAt + 13 + 8, 1 << 20)},
      {"folders nested too deep", deep},
  };
  for (const Case& c : cases) {
    const std::string file = folder + "/case.qrf";
    writeFile(file, c.data);
    CmRef<FResourceArchive> archive(new FResourceArchive(FNPath(file.c_str(), FPath::kFile)));
    EXPECT_FALSE(archive->open()) << c.what;
    // A refused file must not leave a partly built tree behind.
    EXPECT_EQ(archive->getRoot(), nullptr) << c.what;
  }
  // The unchanged file opens and reads, so the refusals above come from the damage and not from
  // the Python writer's output.
  CmRef<FResourceArchive> archive(new FResourceArchive(FNPath(good.c_str(), FPath::kFile)));
  EXPECT_TRUE(archive->open());
  EXPECT_EQ(readAll(*archive, "/f/a.txt"), "abcdef");
}
