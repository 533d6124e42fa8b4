// The path base: ascend and descend, extensions, containment, hashing and interface faces.
#include "framework/runtime/FPath.h"

#include <gtest/gtest.h>

#include <string>

#include "framework/core/InterfaceIds.h"
#include "framework/runtime/FAllocator.h"
#include "framework/runtime/FNFileIterator.h"
#include "framework/runtime/FNFileSystem.h"

namespace {

std::string pathFolderOf(const FPath& p) { return p.folderText().text(); }
std::string pathNameOf(const FPath& p) { return p.getName().text(); }

}  // namespace

// The current name becomes the last folder component and the new name takes its place. Separators
// are added where needed and never doubled: "/" with "a" gives "/a/", and "/a" without a name just
// gains its slash. An empty start stays empty, so a relative path does not turn into an absolute
// one.
TEST(FPathTest, DescendAppendsTheCurrentNameAsAFolder) {
  struct {
    const char* folder;
    const char* name;
    const char* folderAfter;
  } cases[] = {{"/a", "", "/a/"}, {"/", "a", "/a/"}, {"", "", ""}, {"/x/", "y", "/x/y/"}};
  for (auto& c : cases) {
    SCOPED_TRACE(c.folder);
    FPath p(c.name, c.folder, FPath::kFolder);
    p.descend("b", FPath::kFile);
    EXPECT_EQ(pathFolderOf(p), c.folderAfter);
    EXPECT_EQ(pathNameOf(p), "b");
    EXPECT_TRUE(p.isFile());
  }
}

// Climbing from /a/b.txt first makes "a" the name and the kind a folder, then clears the name
// while the folder stays "/". After that there is nothing to remove and ascend returns false.
TEST(FPathTest, AscendClimbsToTheRootAndStops) {
  FPath p("b.txt", "/a/", FPath::kFile);
  ASSERT_TRUE(p.ascend());
  EXPECT_EQ(pathFolderOf(p), "/");
  EXPECT_EQ(pathNameOf(p), "a");
  EXPECT_TRUE(p.isFolder());
  ASSERT_TRUE(p.ascend());
  EXPECT_EQ(pathFolderOf(p), "/");
  EXPECT_EQ(pathNameOf(p), "");
  EXPECT_FALSE(p.ascend());
  // A relative text without separators has nothing above it.
  FPath rel("a", "C:/", FPath::kFile);
  EXPECT_FALSE(rel.ascend());
  // A false result does not mean the path is untouched: the folder has already lost its separator
  // here.
  EXPECT_EQ(pathFolderOf(rel), "C:");
}

// With the check on, an ending is cut off just when it matches the type, so "take.1" keeps its
// ".1" for a wav type and loses it without the check. An ending that contains a space is not
// treated as an extension. A name that starts with its single dot has an empty stem.
TEST(FPathTest, ExtensionsFollowTheTypeCheck) {
  FFileType wav(nullptr, nullptr, "wav", "wav", nullptr, nullptr);
  struct {
    const char* name;
    bool typed;
    bool check;
    const char* stem;
  } cases[] = {
      {"take.1.wav", true, true, "take.1"}, {"take.1", true, true, "take.1"}, {"take.1", true, false, "take"},
      {"my file.a b", false, false, "my file.a b"}, {".profile", false, false, ""}, {"noext", false, true, "noext"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    FPath p(c.name, "/", FPath::kFile);
    if (c.typed) p.setFileType(wav);
    CmStr stem;
    p.getNameWithoutExtension(stem, c.check);
    EXPECT_STREQ(stem.text(), c.stem);
  }
  FPath typed("take.1.wav", "/", FPath::kFile);
  typed.setFileType(wav);
  CmStr ext;
  ASSERT_TRUE(typed.getExtension(ext));
  EXPECT_STREQ(ext.text(), "wav");
  FPath untyped("take.1", "/", FPath::kFile);
  // The type is set here as well, but the name ends in ".1", which does not match "wav", so no
  // extension is reported.
  untyped.setFileType(wav);
  EXPECT_FALSE(untyped.getExtension(ext));
}

// The interface reports a refusal as S_FALSE, which the SUCCEEDED macro counts as success, so
// callers have to compare with S_OK. The limit of 31 leaves out the dot: "a." with 31 letters
// passes and with 32 fails.
TEST(FPathTest, InterfaceExtensionIsRefusedPastThirtyOneCharacters) {
  char buffer[IPath::kPathBufferSize];
  std::string ok = "a." + std::string(31, 'e');
  std::string tooLong = "a." + std::string(32, 'e');
  FPath p(ok.c_str(), "/", FPath::kFile);
  EXPECT_EQ(p.ipGetExtension(buffer), S_OK);
  EXPECT_EQ(std::string(buffer), std::string(31, 'e'));
  p.setName(tooLong.c_str());
  EXPECT_EQ(p.ipGetExtension(buffer), S_FALSE);
  // A full text that would not fit the caller's buffer is refused, not cut.
  std::string huge(300, 'x');
  p.setName(huge.c_str());
  EXPECT_EQ(p.ipGetPath(buffer), S_FALSE);
  EXPECT_STREQ(buffer, "");
}

// Sharing leading characters is not enough, because the match has to end at a separator:
// "/SamplesOld/x" starts with "/Samples" but lies outside it. A folder counts as inside itself.
// Case matters here, unlike in the comparison of native paths.
TEST(FPathTest, IsInsideComparesWholeComponents) {
  FPath samples("Samples", "/", FPath::kFolder);
  struct {
    const char* text;
    bool inside;
  } cases[] = {{"/Samples/Drums/kick.wav", true}, {"/Samples Old/x", false}, {"/SamplesOld/x", false},
               {"/Samples", true}, {"/samples/x", false}, {"/Other/Samples/x", false}};
  for (auto& c : cases) {
    SCOPED_TRACE(c.text);
    FPath p(c.text, FPath::kFile);
    EXPECT_EQ(p.isInside(samples), c.inside);
  }
  // The same text as the folder above but of file kind, and a file can contain nothing.
  FPath notAFolder("Samples", "/", FPath::kFile);
  EXPECT_FALSE(FPath("/Samples/x", FPath::kFile).isInside(notAFolder));
}

// Text without a separator goes into the folder and leaves the name empty, whereas FNPath puts
// such text into the name. Code that swaps one class for the other must allow for this.
TEST(FPathTest, SetPathSplitsEitherSeparator) {
  struct {
    const char* text;
    const char* folder;
    const char* name;
  } cases[] = {{"/a/b/c.wav", "/a/b/", "c.wav"}, {"\\a\\b\\", "/a/", "b"}, {"C:\\Samples\\Kick.wav", "C:/Samples/", "Kick.wav"},
               {"plain", "plain", ""}};
  for (auto& c : cases) {
    SCOPED_TRACE(c.text);
    FPath p(c.text, FPath::kFile);
    EXPECT_EQ(pathFolderOf(p), c.folder);
    EXPECT_EQ(pathNameOf(p), c.name);
  }
  FPath root("/", FPath::kFile);
  EXPECT_TRUE(root.isFolder());
  EXPECT_TRUE(root.isRoot());
}

// For "A/b" the value goes 65, then 65 * 64 + 47 = 4207, reduced to 207, then 207 * 64 + 98 =
// 13346, reduced to 346. Reducing at each step keeps the product small enough for 32 bits with
// this table size.
TEST(FPathTest, HashTakesTheModuloAfterEveryByte) {
  FPath p("b", "A/", FPath::kFile);
  uint32_t expected = 0;
  for (char c : std::string("A/b")) expected = (expected * 64 + static_cast<uint32_t>(c)) % 1000;
  EXPECT_EQ(p.hash(1000), expected);
  // A table size of zero gives 0 instead of dividing by zero.
  EXPECT_EQ(p.hash(0), 0u);
}

TEST(FPathTest, EqualityCopiesAndInterfaceFaces) {
  FPath a("x.wav", "/s/", FPath::kFile);
  FPath b(a);
  EXPECT_TRUE(a.isEqual(&b));
  b.setName("y.wav");
  EXPECT_FALSE(a.isEqual(&b));
  // A parent of folder kind adds its own name to the new folder. A parent of file kind, as below,
  // lends just the folder it lies in.
  FPath inside("k.wav", FPath("Drums", "/s/", FPath::kFolder), FPath::kFile);
  EXPECT_EQ(pathFolderOf(inside), "/s/Drums/");
  FPath beside("k.wav", FPath("d.wav", "/s/", FPath::kFile), FPath::kFile);
  EXPECT_EQ(pathFolderOf(beside), "/s/");

  void* face = nullptr;
  // A successful query adds a reference, which the release at the end gives back. The final count
  // of 1 shows that queries, clone and releases balance.
  ASSERT_EQ(a.queryInterface(IPath::kInterfaceId2, &face), S_OK);
  auto* path = static_cast<IPath*>(face);
  int32_t kind = -1;
  path->ipGetKind(&kind);
  EXPECT_EQ(kind, 0);
  path->ipSetPath("/q/r", 7);  // unknown kinds become files
  path->ipGetKind(&kind);
  EXPECT_EQ(kind, 0);
  char buffer[IPath::kPathBufferSize];
  path->ipGetFolder(buffer);
  EXPECT_STREQ(buffer, "/q/");
  // The clone is a separate object with its own reference, taken after the path was changed, so it
  // carries "r" and not the original "x.wav".
  IPath* copy = nullptr;
  ASSERT_EQ(path->ipClone(&copy), S_OK);
  ASSERT_NE(copy, nullptr);
  copy->ipGetName(buffer);
  EXPECT_STREQ(buffer, "r");
  copy->release();
  path->release();
  EXPECT_EQ(a.getRefCount(), 1);
}

TEST(FPathTest, FileTypeIsCompletedOnDemand) {
  FPath folder("Drums", "/", FPath::kFolder);
  EXPECT_STREQ(folder.getFileType().getName(), "Directory");
  FPath file("Kick.WAV", "/", FPath::kFile);
  EXPECT_STREQ(file.getFileType().getDosExtension(), "wav");
  FPath bare("README", "/", FPath::kFile);
  EXPECT_STREQ(bare.getFileType().getUnixExtension(), "???");
}

// The ids must agree with the library's id table, which other modules use.
TEST(FPathTest, InterfaceIdsAgreeWithTheIdTable) {
  // Ids are compared by value, and each exists in two places: in the interface and in the table. A
  // change to one has to be made in the other as well.
  EXPECT_TRUE(isEqualGUID(IPath::kInterfaceId, IID_IPath));
  EXPECT_TRUE(isEqualGUID(IPath::kInterfaceId2, IID_IPath2));
  EXPECT_TRUE(isEqualGUID(IFileSystem::kInterfaceId, IID_IFileSystem));
  EXPECT_TRUE(isEqualGUID(IFileSystem::kInterfaceId2, IID_IFileSystem2));
  EXPECT_TRUE(isEqualGUID(IFileIterator::kInterfaceId, IID_IFileIterator));
  EXPECT_TRUE(isEqualGUID(IMemoryAllocator::kInterfaceId, IID_IMemoryAllocator));
}
