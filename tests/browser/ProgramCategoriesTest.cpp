// Category tables, favourite names and the archives' category index with its cache copies.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "browser/ProgramCategories.h"
#include "framework/runtime/FMemoryStream.h"
#include "tests/browser/ContentArchiveFixture.h"
#include "tests/common/TestFolders.h"

namespace {
using content_test::ContentFileSystemTest;

// Runs the index's own write into a memory stream and copies out exactly getSize() bytes. The
// explicit length matters because the written form holds NUL bytes, at which a plain C string
// would stop.
std::string bytesOf(const VsPatchCategoryIndex& index) {
  CmRef<FMemoryStream> memory(new FMemoryStream);
  EXPECT_TRUE(index.write(*memory));
  return std::string(reinterpret_cast<const char*>(memory->getBuffer()), static_cast<size_t>(memory->getSize()));
}

// Returns what read itself answers, so callers can check both whether the bytes were accepted and
// what the index holds afterwards. The stream works on the local copy, which is declared first and
// so outlives it.
bool readBytes(const std::string& bytes, VsPatchCategoryIndex& index) {
  std::string copy = bytes;
  CmRef<FMemoryStream> memory(new FMemoryStream(copy.data(), static_cast<int64_t>(copy.size())));
  return index.read(*memory);
}

// Builds the 12 bytes before the entries: the tag, then version and count with the low byte first.
// header(1, 2) gives PCat, 01 00 00 00, 02 00 00 00, and a count of -4 becomes fc ff ff ff.
std::string header(int32_t version, int32_t count) {
  std::string out = "PCat";
  for (int32_t value : {version, count})
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<char>((value >> shift) & 0xff));
  return out;
}

// Each row is looked up in its long and its short form, and a null name in the row means that the
// lookup must give null.
TEST(ProgramCategoryNames, TablesNameCategoriesAndSubCategories) {
  struct Row {
    int16_t category, subCategory;
    const char* name;
    const char* shortName;
  };
  // The rows probe both sides of a category's end: 7,12 is named and 7,13 is not, 8,1 is named and
  // 8,2 is not, which agrees with the counts of 13 and 2 checked below. A sub-category of -1
  // stands for the whole category and reads "All".
  const Row rows[] = {{3, 2, "A.Bass", "Abs"},      {3, -1, "All", "All"},        {8, 2, nullptr, nullptr},
                      {8, 1, "Loops", "LPs"},       {0, 0, "-", "-"},             {0, 1, nullptr, nullptr},
                      {7, 12, "Loops3", "LP3"},     {7, 13, nullptr, nullptr},    {20, 8, "Saxophone", "Sax"},
                      {1, 6, "Fav 5", "Fv5"},       {15, 0, "Favorite", "Fav"},   {16, 6, "Techno Synth", "Tsy"}};
  for (const Row& row : rows) {
    for (bool shortName : {false, true}) {
      const char* expected = shortName ? row.shortName : row.name;
      const char* named = getSubCategoryName({row.category, row.subCategory}, shortName);
      if (!expected) {
        EXPECT_EQ(named, nullptr) << row.category << "," << row.subCategory;
      } else {
        ASSERT_NE(named, nullptr) << row.category << "," << row.subCategory;
        EXPECT_STREQ(named, expected);
      }
    }
  }
  EXPECT_EQ(subCategoryRowCount(), 119);
  // Sub-categories count from 0, so 13 of them are the numbers 0 to 12.
  EXPECT_EQ(countSubCategories(7), 13);
  EXPECT_EQ(countSubCategories(8), 2);
  EXPECT_STREQ(getCategoryName(3, false), "Bass");
  EXPECT_STREQ(getCategoryName(5, true), "CPc");
  EXPECT_STREQ(getCategoryName(-1, false), "All");
  // Past the end the answer is null, while -1 on the line before is a valid request with a name of
  // its own.
  EXPECT_EQ(getCategoryName(21, false), nullptr);
}

// A code holds the category in its upper 16 bits and the sub-category in the lower 16: 3 * 65536 +
// 2 = 196610.
TEST(ProgramCategoryNames, CategoryCodesAreNamedForTheBrowser) {
  EXPECT_EQ(categoryCodeText(196610), "Bass - A.Bass");
  // 524290 is 8 * 65536 + 2, a pair without a name in the table, so the text falls back to the two
  // numbers. Code 0 is the pair 0,0 and has a text of its own.
  EXPECT_EQ(categoryCodeText(524290), "? Unknown Category: 8,2");
  EXPECT_EQ(categoryCodeText(0), "(No category)");
  EXPECT_EQ(codeOfCategory({3, 2}), 196610);
  EXPECT_EQ(categoryOfCode(7 * 65536 + 12), (ProgramCategoryRef{7, 12}));
}

// Slot n is sub-category n + 2 of category 1, so slot 0 renames "Fav 1" at 1,2 and slot 1 renames
// 1,3. Each call returns the place behind the name's NUL, which lets names stored back to back be
// fed in turn.
TEST(ProgramCategoryNames, UserFavouritesNameCategoryOnesSlots) {
  const std::string longText(200, 'x');
  std::string fed = longText + '\0' + "Second" + '\0';
  const char* next = setUserCategoryName(1, fed.c_str());
  // The result skips all 200 characters and the NUL although only 127 characters are kept. If it
  // stopped at the cut, the next call would read the rest of the x's as a name.
  ASSERT_EQ(next, fed.c_str() + 201);
  EXPECT_EQ(std::string(getSubCategoryName({1, 3}, false)), std::string(127, 'x'));
  EXPECT_STREQ(getSubCategoryName({1, 4}, true), "Fv3");  // the next slot is unchanged
  // "Second" has six characters and its NUL, hence 7.
  EXPECT_EQ(setUserCategoryName(2, next), next + 7);
  EXPECT_STREQ(getSubCategoryName({1, 4}, false), "Second");
  setUserCategoryName(0, "Strings");
  EXPECT_STREQ(getSubCategoryName({1, 2}, false), "Strings");
  // A user's name has no short form, so both lookups give the same text.
  EXPECT_STREQ(getSubCategoryName({1, 2}, true), "Strings");
  // An empty name brings back the built-in one. The names belong to no object of this test, so
  // without this they would stay set for the tests after it.
  for (int32_t slot : {0, 1, 2}) setUserCategoryName(slot, "");
  EXPECT_STREQ(getSubCategoryName({1, 2}, false), "Fav 1");
  EXPECT_STREQ(getSubCategoryName({1, 2}, true), "Fv1");
  // Slot 5 would be 1,7, one past "Fav 5" at 1,6. A slot out of range and a null name are both
  // answered with null.
  EXPECT_EQ(setUserCategoryName(5, "x"), nullptr);
  EXPECT_EQ(setUserCategoryName(-1, "x"), nullptr);
  EXPECT_EQ(setUserCategoryName(0, nullptr), nullptr);
}

// An entry is its name, a NUL, then category and sub-category as 16-bit values. A backslash in an
// added name is stored as a slash, so lookups use the slash form.
TEST(PatchCategoryIndex, TheFileIsLittleEndianWithNulEndedNames) {
  VsPatchCategoryIndex index;
  index.addEntry("Bass\\Deep.fxp", {3, 2});
  index.addEntry("Kit.fxp", {7, -1});
  // The lengths are given because the literals contain NULs: 13 characters, the NUL and 4 bytes
  // make 18, and 7 + 1 + 4 make 12. The -1 is written as ff ff.
  const std::string expected = header(1, 2) + std::string("Bass/Deep.fxp\0\x03\x00\x02\x00", 18) +
                               std::string("Kit.fxp\0\x07\x00\xff\xff", 12);
  const std::string written = bytesOf(index);
  EXPECT_EQ(written, expected);
  // Spells the first eight bytes out once more without the header helper, so a mistake in the
  // helper cannot hide one in the writer.
  EXPECT_EQ(written.substr(0, 8), std::string("\x50\x43\x61\x74\x01\x00\x00\x00", 8));
  VsPatchCategoryIndex back;
  ASSERT_TRUE(readBytes(written, back));
  ProgramCategoryRef pair;
  ASSERT_TRUE(back.lookup("Bass/Deep.fxp", pair));
  EXPECT_EQ(pair, (ProgramCategoryRef{3, 2}));
  ASSERT_TRUE(back.lookup("Kit.fxp", pair));
  EXPECT_EQ(pair, (ProgramCategoryRef{7, -1}));
  // Names are compared with their case.
  EXPECT_FALSE(back.lookup("kit.fxp", pair));
}

// Goes through the inputs that read refuses and those it accepts, reusing one index so that what
// an earlier read left in it shows as well.
TEST(PatchCategoryIndex, DamagedOrForeignFilesAreRejected) {
  VsPatchCategoryIndex index;
  index.addEntry("keep.fxp", {1, 1});
  EXPECT_FALSE(readBytes(header(2, 0), index));
  EXPECT_FALSE(readBytes(std::string("PCaX") + header(1, 0).substr(4), index));
  EXPECT_FALSE(index.isEmpty());  // a foreign file leaves the list as it was
  // A count the bytes cannot hold, and an entry cut short, are rejected whole.
  EXPECT_FALSE(readBytes(header(1, 3) + std::string("a\0\x01\x00\x02\x00", 6), index));
  // Behind the name and its NUL one byte is left where the pair needs four.
  EXPECT_FALSE(readBytes(header(1, 1) + std::string("abcdef\0\x01", 8), index));
  // The first entry is complete and the second is cut, so a good start does not save the file.
  EXPECT_FALSE(readBytes(header(1, 2) + std::string("a\0\x01\x00\x02\x00", 6) + std::string("b\0\x01", 3), index));
  // A count of zero is a valid file, and reading it replaces the old entries with none.
  EXPECT_TRUE(readBytes(header(1, 0), index));
  EXPECT_TRUE(index.isEmpty());
  // A negative count is taken as no entries rather than as damage.
  EXPECT_TRUE(readBytes(header(1, -4), index));
  EXPECT_TRUE(index.isEmpty());
  // A line end ends a name too, its CR dropped; long names are cut.
  const std::string longName(5000, 'n');
  // The first pair follows directly after the line feed. The second name is 5000 characters long,
  // and all of them must be consumed with the NUL for its pair to be read from the right place.
  ASSERT_TRUE(readBytes(header(1, 2) + std::string("win.fxp\r\n\x05\x00\x01\x00", 13) + longName +
                            std::string("\0\x02\x00\x03\x00", 5),
                        index));
  ProgramCategoryRef pair;
  ASSERT_TRUE(index.lookup("win.fxp", pair));
  EXPECT_EQ(pair, (ProgramCategoryRef{5, 1}));
  // Of a long name 4095 characters are kept, and the entry is found under that cut name.
  ASSERT_TRUE(index.lookup(std::string(4095, 'n').c_str(), pair));
  EXPECT_EQ(pair, (ProgramCategoryRef{2, 3}));
}

// Connects the category listener to the test's file system, so that mounting and unmounting an
// archive there loads and drops its category index.
class CategoryIndexMountTest : public ContentFileSystemTest {
 protected:
  void SetUp() override {
    // The base set-up must come first, since the listener is attached to `files` right after it.
    ContentFileSystemTest::SetUp();
    patchCategoryListener().attach(files);
  }
  void TearDown() override {
    ContentFileSystemTest::TearDown();  // the end message detaches the listener
    EXPECT_FALSE(patchCategoryListener().hasIndex("Cats"));
  }
  // Adds the index under the entry name that the listener looks for. The content map is taken by
  // value, so the caller's own map does not gain the entry.
  std::string archiveWithIndex(const char* name, const VsPatchCategoryIndex& index,
                               std::map<std::string, std::string> content) {
    content["patchcategories.bin"] = bytesOf(index);
    return build(name, content);
  }
};

// Mounts the same archive three times: without a cache copy, with a fresh but different copy, and
// with that copy made old. The pair found each time tells which source was used.
TEST_F(CategoryIndexMountTest, AMountedArchiveAnswersCategoriesFromItsIndexAndCache) {
  VsPatchCategoryIndex index;
  index.addEntry("Bass/Deep.fxp", {3, 2});
  // The packed file is no program, so a category can only come from the index.
  const std::string archive = archiveWithIndex("Cats.vxb", index, {{"Bass/Deep.fxp", "not a program"}});
  CmStr name;
  ASSERT_TRUE(files->mount(FNPath(archive.c_str(), FPath::kFile), name, false));
  ProgramCategoryRef pair;
  ASSERT_TRUE(lookupCategory(VstPath("archive://Cats/Bass/Deep.fxp"), pair));
  EXPECT_EQ(pair, (ProgramCategoryRef{3, 2}));
  // The program model's reader asks the index before it opens the file.
  ASSERT_TRUE(readProgramCategory(VstPath("archive://Cats/Bass/Deep.fxp"), pair));
  EXPECT_EQ(pair, (ProgramCategoryRef{3, 2}));
  EXPECT_FALSE(lookupCategory(VstPath("archive://Cats/Other.fxp"), pair));
  std::string cache;
  ASSERT_TRUE(VsPatchCategoryListener::cachePathOf("Cats", cache));
  // The cache copy is the index byte for byte.
  EXPECT_EQ(testing_support::readFile(cache), bytesOf(index));
  ASSERT_TRUE(files->unmount("Cats"));
  // Unmounting ends the answers, but the cache file stays on disk for the next mount.
  EXPECT_FALSE(lookupCategory(VstPath("archive://Cats/Bass/Deep.fxp"), pair));

  // A fresh cache copy is what the next mount reads; a stale one is rebuilt from the archive.
  VsPatchCategoryIndex doctored;
  // The pair 13,3 differs from the archive's 3,2, so the source of the answer can be told.
  doctored.addEntry("Bass/Deep.fxp", {13, 3});
  testing_support::writeFile(cache, bytesOf(doctored));
  ASSERT_TRUE(files->mount(FNPath(archive.c_str(), FPath::kFile), name, false));
  ASSERT_TRUE(lookupCategory(VstPath("archive://Cats/Bass/Deep.fxp"), pair));
  EXPECT_EQ(pair, (ProgramCategoryRef{13, 3}));
  ASSERT_TRUE(files->unmount("Cats"));
  // Sets access and modification time far into the past, which makes the copy older than the
  // archive just built.
  const struct timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, cache.c_str(), old, 0), 0);
  ASSERT_TRUE(files->mount(FNPath(archive.c_str(), FPath::kFile), name, false));
  ASSERT_TRUE(lookupCategory(VstPath("archive://Cats/Bass/Deep.fxp"), pair));
  EXPECT_EQ(pair, (ProgramCategoryRef{3, 2}));
  // The rebuild also rewrites the copy on disk, so the altered one is gone.
  EXPECT_EQ(testing_support::readFile(cache), bytesOf(index));
}

TEST_F(CategoryIndexMountTest, LooseProgramsBesideTheArchiveDropTheirEntries) {
  VsPatchCategoryIndex index;
  index.addEntry("Loose.fxp", {3, 2});
  index.addEntry("Packed.fxp", {4, 2});
  const std::string archive = archiveWithIndex("Loose.vxb", index, {{"Loose.fxp", "p"}, {"Packed.fxp", "p"}});
  // The folder beside the archive named like it overrides entries with loose files.
  testing_support::writeFile(folder + "/Loose/Loose.fxp", "newer program");
  CmStr name;
  ASSERT_TRUE(files->mount(FNPath(archive.c_str(), FPath::kFile), name, false));
  ProgramCategoryRef pair;
  // The index describes the packed program, which the loose file now hides, so its entry must not
  // answer for the newer one.
  EXPECT_FALSE(lookupCategory(VstPath("archive://Loose/Loose.fxp"), pair));
  ASSERT_TRUE(lookupCategory(VstPath("archive://Loose/Packed.fxp"), pair));
  EXPECT_EQ(pair, (ProgramCategoryRef{4, 2}));
  EXPECT_EQ(readThrough("archive://Loose/Loose.fxp"), "newer program");
  ASSERT_TRUE(files->unmount("Loose"));
}

// Covers an archive whose index has no entries and one without an index file; both mount normally
// and leave the listener without an index for their name.
TEST_F(CategoryIndexMountTest, AnEmptyOrMissingIndexIsNotKept) {
  const std::string empty = archiveWithIndex("Empty.vxb", VsPatchCategoryIndex(), {{"a.fxp", "p"}});
  CmStr name;
  ASSERT_TRUE(files->mount(FNPath(empty.c_str(), FPath::kFile), name, false));
  EXPECT_FALSE(patchCategoryListener().hasIndex("Empty"));
  ASSERT_TRUE(files->unmount("Empty"));
  const std::string none = build("None.vxb", {{"a.fxp", "p"}});
  ASSERT_TRUE(files->mount(FNPath(none.c_str(), FPath::kFile), name, false));
  EXPECT_FALSE(patchCategoryListener().hasIndex("None"));
  ASSERT_TRUE(files->unmount("None"));
}

}  // namespace
