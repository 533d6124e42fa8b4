// System helpers: folders, versions, settings, folder walks and listings, documents, the
// clipboard, disk and memory status, byte sizes.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "framework/runtime/FDefaultPool.h"
#include "support/VstFileIterator.h"
#include "support/VstPath.h"
#include "support/VstSystemHelpers.h"
#include "tests/common/TestFolders.h"

using testing_support::makeTempFolder;
using testing_support::stateHome;
using testing_support::writeFile;

namespace {
// Checks the system helpers mostly against real files, in temporary folders and under the state
// home, and compares exact texts, counts and failure results. FakePlugin supplies the product name
// and module path from which the folder helpers build their paths. Document tests put recordOpen
// in the opener's place, so a target is noted in a shared list instead of being launched. Paths,
// name lists and clipboard text that the helpers return belong to the caller, and the tests
// release them.
class FakePlugin : public IVstPluginIdentity {
 public:
  // The buffer must hold 64 bytes; a longer name is cut and still terminated. It returns true even
  // for an empty product, so the caller has to notice the empty text itself.
  bool getProductName(char* text) override {
    std::snprintf(text, 64, "%s", product.c_str());
    return true;
  }
  // An empty module stands for a plug-in that cannot tell its path; the buffer, of at least 1024
  // bytes, is then left untouched.
  bool getModulePath(char* buffer) override {
    if (module.empty()) return false;
    std::snprintf(buffer, 1024, "%s", module.c_str());
    return true;
  }
  std::string product = "VarnixPlayer";
  std::string module;
};

// Kept outside the fixture because recordOpen is a free function with no access to a test object;
// entries stay in call order.
std::vector<std::string> opened;
bool recordOpen(const char* target) {
  opened.emplace_back(target);
  return true;
}

// The opener and language provider outlive a single test, so TearDown resets both with null, or
// later tests would still reach recordOpen. SetUp empties the list so that each test compares only
// its own targets.
struct SystemHelpersDocuments : ::testing::Test {
  void SetUp() override {
    opened.clear();
    setVstDocumentOpener(recordOpen);
  }
  void TearDown() override {
    setVstDocumentOpener(nullptr);
    setVstLanguageProvider(nullptr);
  }
};

bool isFolder(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}
}  // namespace

TEST(SystemHelpers, FormatsByteSizesAndVersions) {
  // Bytes last up to and including 1024. KB and MB are rounded to whole numbers (1536 / 1024 = 1.5
  // gives 2, 1.4 gives 1), while GB keeps two decimals and is the largest unit, so 5 * 1024 GB
  // stays 5120.00 GB.
  const struct {
    double bytes;
    const char* text;
  } sizes[] = {{0, "0 Bytes"},
               {1024, "1024 Bytes"},
               {1536, "2 KB"},
               {3.0 * 1024 * 1024 * 1024, "3.00 GB"},
               {5.0 * 1024 * 1024 * 1024 * 1024, "5120.00 GB"},
               {1024.0 * 1024 * 1.4, "1 MB"}};
  for (const auto& s : sizes) {
    char out[32];
    formatByteSize(out, s.bytes);
    EXPECT_STREQ(out, s.text) << s.bytes;
  }
  char version[64];
  ASSERT_TRUE(formatVersion(1, 2, 3, 4, 0, version, sizeof version));
  EXPECT_STREQ(version, "1.2.3.4");
  formatVersion(1, 2, 3, 4, 2, version, sizeof version);
  EXPECT_STREQ(version, "1.2.3.4 Beta");
  formatVersion(1, 2, 3, 4, 4, version, sizeof version);
  EXPECT_STREQ(version, "1.2.3.4 PreRelease");
  formatVersion(10, 20, 30, 40, 3, version, 6);
  EXPECT_STREQ(version, "10.20");  // at most size characters, terminated
  // The last argument takes the top three bits and major the five below, then a byte for each
  // other part: 1 << 29 is 0x20000000, 1 << 24 is 0x01000000, and 2, 3, 4 follow.
  EXPECT_EQ(packVersion(1, 2, 3, 4, 1), 0x21020304u);
  EXPECT_EQ(packVersion(31, 255, 255, 255, 7), 0xFFFFFFFFu);
  // 32 needs a sixth bit, which must be dropped; carried over, it would read as 1 in the top three
  // bits.
  EXPECT_EQ(packVersion(32, 0, 0, 0, 0), 0u);  // major keeps its five bits
}

TEST(SystemHelpers, UserDataAndPluginFolders) {
  FakePlugin plugin;
  // An empty name is refused, whereas a null name falls back to the product name.
  EXPECT_EQ(userDataFolder(&plugin, ""), nullptr);
  std::unique_ptr<VstPath> named(userDataFolder(&plugin, "VarnixPlayer Presets"));
  ASSERT_NE(named, nullptr);
  const std::string expected = stateHome() + "/VarnixPlayer Presets/";
  EXPECT_STREQ(named->textPointer(), expected.c_str());
  EXPECT_TRUE(isFolder(expected));
  std::unique_ptr<VstPath> byProduct(userDataFolder(&plugin, nullptr));
  ASSERT_NE(byProduct, nullptr);
  EXPECT_STREQ(byProduct->textPointer(), (stateHome() + "/VarnixPlayer/").c_str());
  plugin.product.clear();
  EXPECT_EQ(userDataFolder(&plugin, nullptr), nullptr);
  EXPECT_EQ(userDataFolder(nullptr, nullptr), nullptr);

  // The module is still empty here, so getModulePath fails and there is no folder to return.
  EXPECT_EQ(pluginFolder(&plugin), nullptr);
  plugin.module = "/opt/vst/VarnixPlayer.so";
  std::unique_ptr<VstPath> folder(pluginFolder(&plugin));
  ASSERT_NE(folder, nullptr);
  EXPECT_STREQ(folder->textPointer(), "/opt/vst/");

  char text[1024];
  ASSERT_TRUE(appDataFolderText(text, sizeof text));
  EXPECT_EQ(std::string(text), stateHome() + "/");
  EXPECT_FALSE(appDataFolderText(text, 3));
}

TEST(SystemHelpers, SettingsGoToTheirGroupOfTheDefaultsStore) {
  VstSettings settings("VstSettingsTest");
  settings.setInt("Count", 7);
  settings.setFloat("Gain", 0.25);
  settings.setString("Name", "Pads");
  int32_t count = 0;
  double gain = 0.0;
  EXPECT_TRUE(settings.queryInt("Count", &count));
  EXPECT_EQ(count, 7);
  EXPECT_TRUE(settings.queryFloat("Gain", &gain));
  EXPECT_EQ(gain, 0.25);
  EXPECT_STREQ(settings.getString("Name"), "Pads");
  EXPECT_FALSE(settings.queryInt("Missing", &count));
  EXPECT_EQ(settings.getString("Missing"), nullptr);
  // Another object over the same group sees the values; the default group is "defaults".
  VstSettings again("VstSettingsTest");
  EXPECT_EQ(again.getInt("Count"), 7);
  VstSettings fallback;
  fallback.setInt("Seen", 1);
  ASSERT_NE(FDefaultPool::instance()->getDefaults("defaults", 0, false), nullptr);
  EXPECT_EQ(FDefaultPool::instance()->getDefaults("defaults", 0, false)->getInt("Seen"), 1);
}

TEST(SystemHelpers, FileIteratorReportsTheKindsAskedFor) {
  const std::string root = makeTempFolder("walk");
  writeFile(root + "/a.wav", "x");
  writeFile(root + "/b.txt", "x");
  writeFile(root + "/.hidden", "x");
  writeFile(root + "/sub/inner.wav", "x");
  writeFile(root + "/.hiddenfolder/x", "x");
  // The result is sorted because a folder's entries come in no fixed order.
  auto walk = [&](const std::string& folder, int32_t kinds) {
    const VstPath path(folder.c_str());
    VstFileIterator it(&path, kinds);
    std::vector<std::string> out;
    VstPath entry;
    while (it.next(&entry)) out.emplace_back(entry.textPointer());
    std::sort(out.begin(), out.end());
    return out;
  };
  // Names with a leading dot are left out, and inner.wav is missing because the walk does not
  // descend into sub.
  EXPECT_EQ(walk(root, VstFileIterator::kFiles), (std::vector<std::string>{root + "/a.wav", root + "/b.txt"}));
  EXPECT_EQ(walk(root, VstFileIterator::kFolders), (std::vector<std::string>{root + "/sub/"}));
  EXPECT_EQ(walk(root + "/", VstFileIterator::kFolders | VstFileIterator::kFiles).size(), 3u);
  EXPECT_TRUE(walk(root + "/missing", VstFileIterator::kFiles).empty());

  const VstPath path(root.c_str());
  VstFileIterator it(&path, VstFileIterator::kFiles);
  EXPECT_TRUE(it.start());
  // An empty folder still starts and simply yields no entry; only a missing one fails at start.
  const VstPath empty(makeTempFolder("empty").c_str());
  VstFileIterator searchable(&empty, VstFileIterator::kFiles);
  EXPECT_TRUE(searchable.start());
  VstPath nothing;
  EXPECT_FALSE(searchable.next(&nothing));
  const VstPath missing((root + "/missing").c_str());
  VstFileIterator none(&missing, VstFileIterator::kFiles);
  EXPECT_FALSE(none.start());
  // An empty path asks for the volumes, which here are the single root.
  const VstPath volumes("");
  VstFileIterator drives(&volumes, VstFileIterator::kFolders);
  VstPath drive;
  EXPECT_TRUE(drives.start());
  ASSERT_TRUE(drives.next(&drive));
  EXPECT_STREQ(drive.textPointer(), "/");
  EXPECT_FALSE(drives.next(&drive));
}

TEST(SystemHelpers, ListsFoldersAndSampleFiles) {
  const std::string root = makeTempFolder("list");
  writeFile(root + "/kick.WAV", "x");
  writeFile(root + "/snare.aiff", "x");
  writeFile(root + "/Loop.Aif.txt", "x");
  writeFile(root + "/notes.txt", "x");
  writeFile(root + "/sub/x", "x");
  char** names = nullptr;
  const int32_t count = listFolder(root.c_str(), &names, kVstListSamples);
  std::vector<std::string> found(names, names + count);
  std::sort(found.begin(), found.end());
  // Case is ignored and the extension may stand anywhere in the name, so Loop.Aif.txt counts as a
  // sample.
  EXPECT_EQ(found, (std::vector<std::string>{"Loop.Aif.txt", "kick.WAV", "snare.aiff"}));
  freeNameList(names, count);
  ASSERT_EQ(listFolder(root.c_str(), &names, kVstListFolders), 1);
  EXPECT_STREQ(names[0], "sub");
  freeNameList(names, 1);
  // With nothing found the list pointer is set to null, replacing the one freed above, so there is
  // nothing to release.
  EXPECT_EQ(listFolder((root + "/sub").c_str(), &names, kVstListSamples), 0);
  EXPECT_EQ(names, nullptr);
  // No cap on the count.
  const std::string many = makeTempFolder("many");
  for (int i = 0; i < 1100; ++i) writeFile(many + "/s" + std::to_string(i) + ".wav", "");
  const int32_t manyCount = listFolder(many.c_str(), &names, kVstListSamples);
  EXPECT_EQ(manyCount, 1100);
  freeNameList(names, manyCount);
}

TEST(SystemHelpers, DeletesCopiesAndRunsPrograms) {
  const std::string root = makeTempFolder("files");
  writeFile(root + "/a.txt", "hello");
  const VstPath a((root + "/a.txt").c_str()), b((root + "/b.txt").c_str());
  EXPECT_TRUE(copyFile(&a, &b, nullptr));
  EXPECT_EQ(testing_support::readFile(root + "/b.txt"), "hello");
  EXPECT_TRUE(deleteFile(&b));
  EXPECT_FALSE(deleteFile(&b));
  EXPECT_TRUE(runProgram("/bin/true \"two words\" x"));
  EXPECT_FALSE(runProgram(""));
  EXPECT_FALSE(runProgram("/nonexistent/program"));
}

TEST_F(SystemHelpersDocuments, BrowserAndDocumentsOpenOnlyAddressesAndExistingFiles) {
  const std::string root = makeTempFolder("docs");
  writeFile(root + "/page.html", "x");
  EXPECT_TRUE(openInBrowser("https://example.org/help"));
  EXPECT_TRUE(openInBrowser((root + "/page.html").c_str()));
  EXPECT_FALSE(openInBrowser("--help"));
  EXPECT_FALSE(openInBrowser("javascript:alert(1)"));
  EXPECT_FALSE(openInBrowser((root + "/missing.html").c_str()));
  // Only two targets were recorded, so the three refused ones never reached the opener.
  EXPECT_EQ(opened, (std::vector<std::string>{"https://example.org/help", root + "/page.html"}));

  opened.clear();
  writeFile(root + "/Documentation/eng/Manual.pdf", "x");
  writeFile(root + "/Documentation/deu/Manual.pdf", "x");
  writeFile(root + "/Documentation/Only.pdf", "x");
  // With a null language the provider is asked, and its "de" leads to the deu folder.
  setVstLanguageProvider([] { return "de"; });
  EXPECT_TRUE(openDocumentationIn(root.c_str(), "Manual.pdf", nullptr));
  EXPECT_TRUE(openDocumentationIn(root.c_str(), "Manual.pdf", "fra"));  // no French one: English
  EXPECT_TRUE(openDocumentationIn(root.c_str(), "Only.pdf", "deu"));
  EXPECT_FALSE(openDocumentationIn(root.c_str(), "Missing.pdf", "deu"));
  // Seen from Documentation this names the existing page.html, so the refusal is not due to a
  // missing file.
  EXPECT_FALSE(openDocumentationIn(root.c_str(), "../page.html", "eng"));
  EXPECT_EQ(opened, (std::vector<std::string>{root + "/Documentation/deu/Manual.pdf",
                                              root + "/Documentation/eng/Manual.pdf",
                                              root + "/Documentation/Only.pdf"}));
}

TEST(SystemHelpers, ClipboardKeepsText) {
  EXPECT_FALSE(setClipboardText(""));
  EXPECT_FALSE(setClipboardText(nullptr));
  ASSERT_TRUE(setClipboardText("C3 Pads"));
  EXPECT_TRUE(clipboardHasText());
  char* text = nullptr;
  // The count leaves out the terminator.
  EXPECT_EQ(getClipboardText(&text), 7);
  EXPECT_STREQ(text, "C3 Pads");
  delete[] text;
  EXPECT_TRUE(clearClipboard());
  EXPECT_FALSE(clipboardHasText());
  EXPECT_EQ(getClipboardText(&text), 0);
  EXPECT_EQ(text, nullptr);
}

TEST(SystemHelpers, DiskAndMemoryStatus) {
  // Starting at -1 makes an output that was never written fail the check.
  int64_t freeBytes = -1;
  const VstPath here(stateHome().c_str());
  ASSERT_TRUE(diskFreeSpace(&here, &freeBytes));
  EXPECT_GE(freeBytes, 0);
  // Neither this file nor its folders exist, yet the free space must still be reported.
  const VstPath below((stateHome() + "/not/yet/there.xml").c_str());
  int64_t again = -1;
  EXPECT_TRUE(diskFreeSpace(&below, &again));
  EXPECT_GE(again, 0);
  VstMemoryStatus status;
  ASSERT_TRUE(readMemoryStatus(&status));
  EXPECT_GT(status.totalPhysical, 0u);
  EXPECT_LE(status.availablePhysical, status.totalPhysical);
  // The load is a fraction from 0 to 1, not a percentage.
  EXPECT_GT(status.memoryLoad, 0.0f);
  EXPECT_LE(status.memoryLoad, 1.0f);
  EXPECT_GT(status.totalVirtual, status.availableVirtual);
  EXPECT_GT(status.virtualInUse, 0.0f);
  status.clear();
  EXPECT_EQ(status.totalPhysical, 0u);
}
