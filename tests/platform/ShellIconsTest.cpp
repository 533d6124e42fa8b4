// The icon theme lookup: globs in both formats, extensions by weight, theme indexes and their
// directory sizes, the search through inherited themes, and what a request is answered with.
#include "platform/shell/ShellIcons.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/common/TestFolders.h"

namespace sh = plat::shell;

namespace {

TEST(ShellIconsTest, GlobsOfBothFormatsGiveTheHeaviestTypeOfAnExtension) {
  // Seven lines give four entries: the comment, the line without a type and pattern, and the one
  // with empty fields are dropped. The line without a weight is the third entry and counts as 50.
  const std::vector<sh::MimeGlob> globs = sh::parseMimeGlobs(
      "# comment\n"
      "50:audio/x-wav:*.wav\n"
      "60:audio/vnd.wave:*.WAV:cs\n"
      "text/plain:*.txt\n"
      "broken line\n"
      "::\n"
      "40:application/x-zip:*.zip\n");
  ASSERT_EQ(globs.size(), 4u);
  EXPECT_EQ(globs[2].weight, 50);  // the old format's weight
  // Loop.wav matches both wav patterns, and 60 wins over 50 although that pattern is written in
  // capitals. What follows the last dot of the file name counts, so a.b.zip is a zip, while a bare
  // trailing dot or a dot in a folder name gives no type.
  const struct {
    const char* name;
    const char* type;
  } cases[] = {
      {"/samples/Loop.wav", "audio/vnd.wave"}, {"notes.TXT", "text/plain"}, {"a.b.zip", "application/x-zip"},
      {"README", ""}, {"trailing.", ""}, {"folder.wav/readme", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(sh::mimeTypeByExtension(globs, c.name), c.type) << c.name;
  EXPECT_EQ(sh::mimeIconName("audio/x-wav"), "audio-x-wav");
  // The generic name keeps the part before the slash and adds "-x-generic". A text without a slash
  // has no such part and gives an empty name.
  EXPECT_EQ(sh::genericMimeIconName("audio/x-wav"), "audio-x-generic");
  EXPECT_EQ(sh::genericMimeIconName("nonsense"), "");
}

TEST(ShellIconsTest, ThemeIndexDirectoriesHoldTheirSizes) {
  sh::IconThemeIndex index;
  // Five directories are listed, but "missing" has no section of its own and is dropped, which
  // leaves four. The space after the comma in Inherits does not become part of the name.
  ASSERT_TRUE(sh::parseIconThemeIndex(
      "[Icon Theme]\nName=Test\nInherits=parent, other\nDirectories=16x16/a,scalable/b,32x32/c,48x48/d,missing\n"
      "[16x16/a]\nSize=16\nType=Fixed\n"
      "[scalable/b]\nSize=48\nType=Scalable\nMinSize=8\nMaxSize=512\n"
      "[32x32/c]\nSize=30\nThreshold=3\n"
      "[48x48/d]\nSize=16\nScale=2\nType=Fixed\n",
      index));
  EXPECT_EQ(index.inherits, (std::vector<std::string>{"parent", "other"}));
  ASSERT_EQ(index.directories.size(), 4u);
  // The columns follow the order of the directories. The fixed 16 holds just 16, the scalable one
  // 8 to 512. The third has no type and uses its threshold: 30 plus or minus 3 holds 32 but not
  // 34. The last is made for scale 2 and is not held at 16 or at 32.
  const struct {
    int32_t pixels;
    std::vector<bool> held;
  } cases[] = {{16, {true, true, false, false}}, {32, {false, true, true, false}}, {34, {false, true, false, false}}};
  for (const auto& c : cases)
    for (size_t i = 0; i < index.directories.size(); ++i)
      EXPECT_EQ(index.directories[i].holdsSize(c.pixels), c.held[i]) << c.pixels << " " << i;
  // Without an [Icon Theme] section the text is no index, and the call says so.
  EXPECT_FALSE(sh::parseIconThemeIndex("[Other]\nSize=16\n", index));
  EXPECT_FALSE(sh::parseIconThemeIndex("", index));
}

// A theme "child" that inherits "base", each with a 16-pixel folder, in made data folders.
class ShellIconThemeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    share = testing_support::makeTempFolder("icons");
    setenv("XDG_DATA_DIRS", share.c_str(), 1);
    // This folder is never made, so icons of the user who runs the tests cannot get into the
    // results.
    setenv("XDG_DATA_HOME", (share + "/none").c_str(), 1);
    sh::setIconThemeName("child");
    // The two themes inherit each other. The search has to remember where it has been, or a name
    // found in neither would send it round without end.
    write("icons/child/index.theme", "[Icon Theme]\nInherits=base\nDirectories=16x16/places\n[16x16/places]\nSize=16\nType=Fixed\n");
    write("icons/base/index.theme",
          "[Icon Theme]\nInherits=child\nDirectories=16x16/places,32x32/mimetypes\n[16x16/places]\nSize=16\nType=Fixed\n"
          "[32x32/mimetypes]\nSize=32\nType=Fixed\n");
    write("icons/base/16x16/places/folder.png", "png");
    write("icons/child/16x16/places/folder-open.png", "png");
    write("icons/base/32x32/mimetypes/audio-x-generic.png", "png");
    write("mime/globs2", "50:audio/x-wav:*.wav\n");
  }
  void TearDown() override {
    sh::setIconThemeName("");
    sh::setShellIconProvider(nullptr);
    unsetenv("XDG_DATA_DIRS");
    unsetenv("XDG_DATA_HOME");
  }
  void write(const std::string& path, const std::string& text) { testing_support::writeFile(share + "/" + path, text); }
  std::string share;
};

TEST_F(ShellIconThemeTest, RequestsAreAnsweredFromTheThemeAndWhatItInherits) {
  using R = sh::ShellIconRequest;
  // x.wav has no icon of its own type, so the generic audio icon from the inherited theme answers
  // at 32 pixels. The small request wants 16, where no audio icon exists, and gets nothing. The
  // plain folder comes from base and the open one from child. The last row has no trash icon to
  // find yet.
  const struct {
    R request;
    const char* file;  // below the data folder; empty: no icon
  } cases[] = {
      {R{"x.wav", sh::FILE_ATTRIBUTE_NORMAL, sh::SHGFI_USEFILEATTRIBUTES | sh::SHGFI_ICON, -1}, "icons/base/32x32/mimetypes/audio-x-generic.png"},
      {R{"x.wav", sh::FILE_ATTRIBUTE_NORMAL, sh::SHGFI_USEFILEATTRIBUTES | sh::SHGFI_SMALLICON, -1}, ""},
      {R{"x.unknown", sh::FILE_ATTRIBUTE_NORMAL, sh::SHGFI_USEFILEATTRIBUTES, -1}, ""},
      {R{"any", sh::FILE_ATTRIBUTE_DIRECTORY, sh::SHGFI_USEFILEATTRIBUTES | sh::SHGFI_SMALLICON, -1}, "icons/base/16x16/places/folder.png"},
      {R{"any", sh::FILE_ATTRIBUTE_DIRECTORY, sh::SHGFI_USEFILEATTRIBUTES | sh::SHGFI_SMALLICON | sh::SHGFI_OPENICON, -1},
       "icons/child/16x16/places/folder-open.png"},
      {R{"/no/such/file.wav", sh::FILE_ATTRIBUTE_NORMAL, 0, -1}, ""},  // without the attributes flag the disk decides
      {R{"", 0, sh::SHGFI_SMALLICON, sh::CSIDL_BITBUCKET}, ""},
  };
  for (const auto& c : cases) {
    // An empty expectation has to stay empty; joined to the data folder it would turn into a path.
    const std::string expected = *c.file ? share + "/" + c.file : std::string();
    EXPECT_EQ(sh::themeIconFileFor(c.request), expected) << c.request.text << " " << c.request.flags;
  }
  write("icons/base/16x16/places/user-trash.png", "png");
  // The same request found nothing in the table above. Now that the file exists it is found, so an
  // earlier miss must not be remembered.
  EXPECT_EQ(sh::themeIconFileFor(R{"", 0, sh::SHGFI_SMALLICON, sh::CSIDL_BITBUCKET}), share + "/icons/base/16x16/places/user-trash.png");
  // Names are tried in order: the first gives nothing, and the second is found in the inherited
  // theme.
  EXPECT_EQ(sh::findThemeIcon({"../folder", "folder"}, 16), share + "/icons/base/16x16/places/folder.png");
}

TEST_F(ShellIconThemeTest, AProviderAnswersInsteadOfTheTheme) {
  std::vector<std::string> asked;
  // The provider holds a reference to the local vector, so it is taken out again before the test
  // ends.
  sh::setShellIconProvider([&asked](const sh::ShellIconRequest& r) {
    asked.push_back(r.text);
    return std::string("/made/up.png");
  });
  EXPECT_EQ(sh::shellIconFile(sh::ShellIconRequest{"C:\\", 0, 0, -1}), "/made/up.png");
  // The provider is asked once and receives the text unchanged.
  EXPECT_EQ(asked, (std::vector<std::string>{"C:\\"}));
  sh::setShellIconProvider(nullptr);
  EXPECT_EQ(sh::shellIconFile(sh::ShellIconRequest{"C:\\", 0, 0, -1}), "");
}

}  // namespace
