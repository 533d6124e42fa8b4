// Native paths: parsing, roots, relative forms, unique names, stored forms and standard folders.
#include "framework/runtime/FNPath.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>

#include "framework/core/FAttributes.h"
#include "framework/core/FBinaryArchive.h"
#include "framework/runtime/FDefaultPool.h"
#include "framework/runtime/FMemoryStream.h"
#include "framework/runtime/FNFileSystem.h"
#include "tests/common/TestFolders.h"

namespace {

// Returning std::string makes EXPECT_EQ compare characters, since two bare char pointers would be
// compared by address.
std::string folderOf(const FPath& p) { return p.folderText().text(); }
std::string nameOf(const FPath& p) { return p.getName().text(); }

}  // namespace

// The parser turns backslashes into forward slashes, drops a leading "./" and splits at the last
// separator. A trailing separator does not make a folder: "./Samples/Drums/" still gives the name
// "Drums" and stays a file. A bare drive or a server with its share cannot be split further, so
// the whole text lands in the folder and the name stays empty.
TEST(FNPathTest, SetNativePathParsesNativeAndWindowsText) {
  struct {
    const char* text;
    const char* folder;
    const char* name;
    // True where parsing itself must change the kind, because the path below is built as kFile for
    // every row.
    bool folderKind;
  } cases[] = {
      {"./Samples/Drums/", "Samples/", "Drums", false},
      {".\\Samples/Drums/", "Samples/", "Drums", false},
      {"/", "/", "", true},
      {"/home/u/Kick.wav", "/home/u/", "Kick.wav", false},
      {"C:\\Samples\\Kick.wav", "C:/Samples/", "Kick.wav", false},
      {"C:\\", "C:", "", true},
      {"\\\\server\\share\\x.wav", "//server/share/", "x.wav", false},
      {"\\\\server\\share", "//server/share", "", true},
      {"Kick.wav", "", "Kick.wav", false},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.text);
    FNPath p(c.text, FPath::kFile);
    EXPECT_EQ(folderOf(p), c.folder);
    EXPECT_EQ(nameOf(p), c.name);
    EXPECT_EQ(p.isFolder(), c.folderKind);
  }
}

// A server path counts as a root up to its share, with or without a closing separator; one more
// component, as in "\\srv\share\more", ends that. Root and absolute are separate questions: the
// empty text passes as a root, yet an empty folder is not absolute.
TEST(FNPathTest, RootAndAbsoluteRules) {
  struct {
    const char* text;
    bool root;
  } roots[] = {{"C:", true}, {"C:\\", true}, {"", true}, {"/", true}, {"\\", true}, {"C:\\a", false},
               {"\\\\srv\\share", true}, {"\\\\srv\\share\\", true}, {"\\\\srv\\share\\more", false}, {"a", false},
               {"/a", false}};
  for (auto& c : roots) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(FNPath::rootText(c.text), c.root);
  }
  struct {
    const char* folder;
    bool absolute;
  } abs[] = {{"/x/", true}, {"C:/x/", true}, {"//srv/s/", true}, {"../x/", false}, {"x/", false}, {"", false}};
  for (auto& c : abs) {
    SCOPED_TRACE(c.folder);
    EXPECT_EQ(FNPath::absoluteFolderText(c.folder), c.absolute);
  }
}

// From "C:/a/" and "b.txt" the first step moves "a" into the name. The second leaves the bare
// drive "C:" and still reports success, because a name was removed. The third has nothing left to
// remove and returns false.
TEST(FNPathTest, AscendOverADrivePrefixEndsAtTheDrive) {
  FNPath p("C:\\a\\b.txt", FPath::kFile);
  ASSERT_TRUE(p.ascend());
  EXPECT_EQ(folderOf(p), "C:/");
  EXPECT_EQ(nameOf(p), "a");
  ASSERT_TRUE(p.ascend());
  EXPECT_EQ(folderOf(p), "C:");
  EXPECT_EQ(nameOf(p), "");
  EXPECT_FALSE(p.ascend());
}

// The limit counts the terminator, so the longest text that fits has kMaxPath - 1 characters.
TEST(FNPathTest, NativeTextIsWrittenWholeOrNotAtAll) {
  char buffer[FNPath::kMaxPath];
  std::string folder = "/" + std::string(199, 'f');
  FNPath p(FPath::kFile);
  p.setFolder(folder.c_str());
  // The 201 is the folder's length once setFolder has closed it: one slash, 199 letters and the
  // added separator. Name and folder together then come to exactly kMaxPath - 1.
  p.setName(std::string(FNPath::kMaxPath - 1 - 201, 'n').c_str());
  ASSERT_TRUE(p.getNativePath(buffer));
  EXPECT_EQ(std::string(buffer).size(), static_cast<size_t>(FNPath::kMaxPath - 1));
  // One letter more leaves no room for the terminator. The buffer still holds the earlier long
  // text here, so the empty result shows that a refusal clears it instead of leaving stale text.
  p.setName(std::string(FNPath::kMaxPath - 201, 'n').c_str());
  EXPECT_FALSE(p.getNativePath(buffer));
  EXPECT_STREQ(buffer, "");
}

// Case is ignored in the folder as well as in the name, and the ordering is then decided by the
// letters, "kick" before "snare".
TEST(FNPathTest, ComparisonIgnoresCase) {
  FNPath a("/Samples/Kick.WAV", FPath::kFile);
  FNPath b("/samples/kick.wav", FPath::kFile);
  FNPath c("/samples/snare.wav", FPath::kFile);
  EXPECT_TRUE(a.isEqual(&b));
  EXPECT_EQ(a.compare(&b), 0);
  EXPECT_LT(a.compare(&c), 0);
  // This has the same text as b but is a plain FPath. Equality is refused and compare gives a
  // fixed -1, so that result says nothing about alphabetical order.
  FPath plain("kick.wav", "/samples/", FPath::kFile);
  EXPECT_FALSE(b.isEqual(&plain));
  EXPECT_EQ(b.compare(&plain), -1);
}

// A free name is kept as it is. A taken one gets a two-digit counter before the extension,
// starting at 01 even if 07 exists. Once 01 is taken too, the count goes past the highest number
// found, so 01 and 07 lead to 08 and not to 02. A name that already ends in a counter continues
// it, 05 to 06.
TEST(FNPathTest, MakeUniqueCountsPastExistingNames) {
  std::string dir = testing_support::makeTempFolder("uniq") + "/";
  struct {
    std::vector<std::string> existing;
    const char* start;
    const char* expected;
  } cases[] = {
      {{"take.wav", "take-07.wav"}, "take.wav", "take-01.wav"},
      {{"take.wav", "take-01.wav", "take-07.wav"}, "take.wav", "take-08.wav"},
      {{"song-05.wav"}, "song-05.wav", "song-06.wav"},
      {{}, "free.wav", "free.wav"},
  };
  // Numbers the subfolders r0, r1 and so on. Rows sharing one folder would see each other's take
  // files and get different counters.
  int round = 0;
  for (auto& c : cases) {
    SCOPED_TRACE(c.start);
    std::string sub = dir + "r" + std::to_string(round++) + "/";
    mkdir(sub.c_str(), 0755);
    for (auto& e : c.existing) testing_support::writeFile(sub + e, "x");
    FNPath p((sub + c.start).c_str(), FPath::kFile);
    ASSERT_TRUE(p.makeUnique());
    EXPECT_EQ(nameOf(p), c.expected);
  }
  mkdir((dir + "New").c_str(), 0755);
  FNPath folder((dir + "New").c_str(), FPath::kFolder);
  ASSERT_TRUE(folder.makeUnique());
  EXPECT_EQ(nameOf(folder), "New-01");
  // The test creates New-01 itself before asking again, so the second answer has to step over a
  // folder that is really on disk.
  mkdir((dir + "New-01").c_str(), 0755);
  FNPath again((dir + "New").c_str(), FPath::kFolder);
  ASSERT_TRUE(again.makeUnique());
  EXPECT_EQ(nameOf(again), "New-02");
  // The folder text parses into a folder and a last name. Descending with an empty name moves that
  // last name into the folder and leaves nothing to number, which is when makeUnique supplies
  // "Untitled".
  FNPath untitled((dir).c_str(), FPath::kFile);
  untitled.descend("", FPath::kFile);
  ASSERT_TRUE(untitled.makeUnique());
  EXPECT_EQ(nameOf(untitled), "Untitled");
}

// The base is a folder, so its own name "kits" belongs to the starting point. Each "../" climbs
// one level: from /lib/sounds/kits/ to /lib/b.wav the path leaves kits and sounds, giving "../../"
// and two steps.
TEST(FNPathTest, RelativeFormsRoundTrip) {
  FNPath base("/lib/sounds/kits/", FPath::kFolder);
  base.setKind(FPath::kFolder);
  struct {
    const char* target;
    const char* folder;
    const char* name;
    int32_t steps;
  } cases[] = {
      {"/lib/sounds/kits/rock/kick.wav", "rock/", "kick.wav", 0},
      {"/lib/sounds/loops/a.wav", "../loops/", "a.wav", 1},
      {"/lib/b.wav", "../../", "b.wav", 2},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.target);
    FNPath target(c.target, FPath::kFile);
    FNPath rel(base, target);
    EXPECT_EQ(folderOf(rel), c.folder);
    EXPECT_EQ(nameOf(rel), c.name);
    EXPECT_EQ(rel.countParentSteps(), c.steps);
    EXPECT_FALSE(rel.isAbsolute());
    // resolveRelative hands back an object of its own that the caller must release, or null on
    // refusal, hence the assert before it is used.
    FNPath* back = rel.resolveRelative(base);
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(back->isEqual(&target)) << back->fullText().text();
    back->release();
  }
  // A drive path shares no start with /lib, so no relative form exists and the constructor yields
  // the target unchanged. Being absolute, it also cannot be resolved against a base.
  FNPath other("C:/x/y.wav", FPath::kFile);
  FNPath copy(base, other);
  EXPECT_TRUE(copy.isEqual(&other));
  EXPECT_EQ(other.resolveRelative(base), nullptr);
  // Base and target are the same folder, which leaves no components to write, so the name becomes
  // "." instead of staying empty.
  FNPath same(base, base);
  EXPECT_EQ(nameOf(same), ".");
  // A path of file kind is no valid starting point, and makeRelative reports that by returning
  // false.
  FNPath notFolder("/lib/x", FPath::kFile);
  FNPath refused(FPath::kFile);
  EXPECT_FALSE(refused.makeRelative(notFolder, other));
}

// An extension that already matches the type is not doubled. A different one is kept and added to
// unless replace is set, so "preset.txt" becomes either "preset.txt.fxp" or "preset.fxp".
TEST(FNPathTest, TypeExtensionIsAppendedOrReplaced) {
  FFileType fxp(nullptr, nullptr, "fxp", "fxp", nullptr, nullptr);
  struct {
    const char* name;
    bool replace;
    const char* result;
  } cases[] = {{"preset", false, "preset.fxp"}, {"preset.fxp", false, "preset.fxp"}, {"preset.txt", true, "preset.fxp"},
               {"preset.txt", false, "preset.txt.fxp"}};
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    FNPath p(c.name, FPath::kFile);
    p.setFileType(fxp);
    p.appendTypeExtension(c.replace);
    EXPECT_EQ(nameOf(p), c.result);
  }
}

TEST(FNPathTest, DefaultPathsRememberTheText) {
  FNPath p("/x/y/z.fxp", FPath::kFile);
  ASSERT_TRUE(p.storeDefaultPath("fxp test key"));
  // A path cannot be stored without a key to find it again.
  EXPECT_FALSE(p.storeDefaultPath(""));
  FNPath q(FPath::kFolder);
  ASSERT_TRUE(q.loadDefaultPath("fxp test key"));
  EXPECT_EQ(folderOf(q), "/x/y/");
  EXPECT_EQ(nameOf(q), "z.fxp");
  EXPECT_TRUE(q.isFolder());  // the kind stays as it was
  EXPECT_FALSE(q.loadDefaultPath("no such key"));

  // The text lives in the settings group, where the pool saves it with the rest.
  FDefaults* group = FDefaultPool::instance()->getDefaults("Default Paths", 0, false);
  ASSERT_NE(group, nullptr);
  EXPECT_STREQ(group->getString("fxp test key"), "/x/y/z.fxp");
  // Written straight into the group, bypassing storeDefaultPath, so the backslashes are still
  // there on loading and loadDefaultPath has to convert them.
  group->setString("typed on windows", "C:\\Samples\\kit.fxp");
  ASSERT_TRUE(q.loadDefaultPath("typed on windows"));
  EXPECT_EQ(folderOf(q), "C:/Samples/");
  EXPECT_EQ(nameOf(q), "kit.fxp");
}

// Name, folder and file type are stored as separate attributes, and values equal to the default
// are omitted. A loader must therefore treat a missing attribute as the default, not as "leave
// unchanged".
TEST(FNPathTest, AttributeFormRoundTripsAndAcceptsEitherSeparator) {
  FNPath file("/Samples/Drums/kick.wav", FPath::kFile);
  FFileType wav;
  wav.setName("Wave File");
  wav.setDosExtension("wav");
  wav.setUnixExtension("wav");
  file.setFileType(wav);
  CmRef<FAttributes> stored(new FAttributes);
  ASSERT_TRUE(file.storeAttributes(*stored));
  EXPECT_STREQ(stored->getString("Name"), "kick.wav");
  EXPECT_STREQ(stored->getString("Path"), "/Samples/Drums/");
  EXPECT_FALSE(stored->hasAttribute("Type"));  // kind 0 is left out
  ASSERT_NE(stored->getAttributes("FileType"), nullptr);
  EXPECT_FALSE(stored->hasAttribute("PathType"));

  // Starts as a folder on purpose: the stored form has no Type, so isFile below holds only if
  // loading resets the kind.
  FNPath back(FPath::kFolder);
  ASSERT_TRUE(back.loadAttributes(*stored));
  EXPECT_TRUE(back.isEqual(&file));
  EXPECT_TRUE(back.isFile());
  EXPECT_STREQ(back.fileTypeField().getName(), "Wave File");

  FNPath folder("/Samples/Drums", FPath::kFolder);
  CmRef<FAttributes> folderForm(new FAttributes);
  ASSERT_TRUE(folder.storeAttributes(*folderForm));
  EXPECT_EQ(folderForm->getInt64("Type"), FPath::kFolder);
  EXPECT_FALSE(folderForm->hasAttribute("FileType"));

  struct {
    const char* path;
    int64_t pathType;  // 0: not written
    const char* folder;
  } cases[] = {
      {"C:/x", 2, "C:/x/"},
      {"C:\\x\\", 0, "C:/x/"},
      {"", 1, ""},
  };
  for (const auto& c : cases) {
    CmRef<FAttributes> input(new FAttributes);
    input->setString("Name", "a.txt");
    // An empty path is not written at all, so the last row covers a missing Path attribute.
    if (*c.path) input->setString("Path", c.path);
    if (c.pathType) input->setInt64("PathType", c.pathType);
    // Begins with another folder so that leftovers would show. With no Path given, the old folder
    // must be emptied and not kept beside the new name.
    FNPath loaded("/old/folder/old.txt", FPath::kFile);
    ASSERT_TRUE(loaded.loadAttributes(*input));
    EXPECT_EQ(folderOf(loaded), c.folder) << c.path;
    EXPECT_EQ(nameOf(loaded), "a.txt");
  }

  // Without a name nothing is read, and that is no failure.
  CmRef<FAttributes> nameless(new FAttributes);
  nameless->setString("Path", "/elsewhere/");
  FNPath kept("/keep/me.txt", FPath::kFile);
  EXPECT_TRUE(kept.loadAttributes(*nameless));
  EXPECT_EQ(folderOf(kept), "/keep/");
  EXPECT_EQ(nameOf(kept), "me.txt");
}

// Loading must accept three layouts: the one written today and two older ones, which are put
// together by hand below. The order and width of those writes are the format itself, so changing
// one shifts everything read after it.
TEST(FNPathTest, ArchiveRoundTripAndOldForms) {
  FNPath p("/Samples/Drums/kick.wav", FPath::kFile);
  FMemoryStream stream;
  {
    FObjectArchive out(&stream, true);
    ASSERT_TRUE(p.storeToArchive(out));
  }
  // Writing leaves the position at the end of the stream, so reading has to start over.
  stream.rewind();
  {
    FObjectArchive in(&stream, false);
    FNPath back;
    ASSERT_TRUE(back.loadFromArchive(in));
    EXPECT_TRUE(back.isEqual(&p));
  }
  // Version 2 texts written on Windows use backslashes and may lack the final separator.
  FMemoryStream old;
  old.writeString("a.txt");
  old.writeUInt32(0);
  old.writeString("");
  old.writeString("");
  old.writeString("");
  // The version follows the name and type texts, so the loader reads those before it knows which
  // layout comes next.
  old.writeInt32(2);
  old.writeInt16(0);
  old.writeString("C:\\x");
  old.rewind();
  FObjectArchive in(&old, false);
  FNPath back;
  ASSERT_TRUE(back.loadFromArchive(in));
  EXPECT_EQ(folderOf(back), "C:/x/");
  EXPECT_EQ(nameOf(back), "a.txt");
  // Version 0: the folder stays empty, name and kind are kept.
  FMemoryStream zero;
  zero.writeString("b.wav");
  zero.writeUInt32(0);
  zero.writeString("wav");
  zero.writeString("wav");
  zero.writeString("");
  zero.writeInt32(0);
  // The kind. It is the single nonzero number in this stream, so isShortcut below can come from
  // nowhere else.
  zero.writeInt16(2);
  zero.writeInt16(0);
  zero.writeInt32(0);
  zero.writeInt16(0);
  // Version 0 ends in a raw block and carries no folder text, unlike version 2.
  char raw[32] = {};
  zero.write(raw, 32);
  zero.rewind();
  FObjectArchive in0(&zero, false);
  FNPath v0;
  ASSERT_TRUE(v0.loadFromArchive(in0));
  EXPECT_EQ(folderOf(v0), "");
  EXPECT_EQ(nameOf(v0), "b.wav");
  EXPECT_TRUE(v0.isShortcut());
  EXPECT_STREQ(v0.fileTypeField().getDosExtension(), "wav");
}

TEST(FNPathTest, StandardFoldersAreMadeOnRequest) {
  FNPath p("x.dat", FNPath::kUserData, FPath::kFile, "Sub Folder", true);
  // Trailing separators are stripped from this copy so that adding "/Sub Folder/" cannot produce a
  // double slash.
  std::string expected = testing_support::stateHome();
  while (!expected.empty() && expected.back() == '/') expected.pop_back();
  EXPECT_EQ(folderOf(p), expected + "/Sub Folder/");
  struct stat st;
  EXPECT_EQ(stat((expected + "/Sub Folder").c_str(), &st), 0);
  // The last argument decides whether the folder is created. With false the path is still built,
  // but nothing may appear on disk.
  FNPath missing("x.dat", FNPath::kUserData, FPath::kFile, "Not Made", false);
  EXPECT_NE(stat((expected + "/Not Made").c_str(), &st), 0);
  // Its location differs between machines, so the test asks just for a non-empty folder.
  FNPath temp("t", FNPath::kTemporary, FPath::kFile, nullptr, false);
  EXPECT_FALSE(folderOf(temp).empty());
}
