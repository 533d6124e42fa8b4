// Archive descriptions: "archive.xml" byte for byte, attribute rules, categories and the cache.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "browser/ArchiveInfo.h"
#include "browser/ArchiveInfoController.h"
#include "tests/common/alerts/ScriptedAlerts.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ImageCodec.h"
#include "platform/ui/Window.h"
#include "framework/ui/views/values/UValueKinds.h"
#include "framework/core/FAttributes.h"
#include "framework/persistence/FXmlArchive.h"
#include "framework/runtime/FMemoryStream.h"
#include "framework/runtime/FNPath.h"
#include "framework/ui/graphics/UDIBitmap.h"
#include "platform/registry/Registry.h"
#include "plugin/PluginEntry.h"
#include "tests/browser/ContentArchiveFixture.h"
#include "tests/common/TestFolders.h"

namespace {
using content_test::ContentFileSystemTest;

// Checks that an archive's description survives being written, read back, stored, cached and
// edited. xmlOf and infoFromXml take an ArchiveInfo to XML text and back in memory, so that texts
// can be compared byte for byte. The cache tests first write a list or registry entries, then load
// a cache and look at what it kept. The dialog tests drive a controller through its named values
// and check the info behind it, with file choices and alerts answered by the test.
std::string xmlOf(const ArchiveInfo& info) {
  CmRef<FMemoryStream> memory(new FMemoryStream);
  EXPECT_TRUE(info.writeXml(*memory));
  return std::string(reinterpret_cast<const char*>(memory->getBuffer()), static_cast<size_t>(memory->getSize()));
}

CmRef<ArchiveInfo> infoFromXml(const std::string& text) {
  CmRef<ArchiveInfo> info(new ArchiveInfo);
  // The stream constructor is given a writable buffer, so the text is copied. The copy is declared
  // before the stream and therefore outlives it.
  std::string copy = text;
  CmRef<FMemoryStream> memory(new FMemoryStream(copy.data(), static_cast<int64_t>(copy.size())));
  // Nothing is asserted about the reading here, so tests can also inspect what a bad text leaves
  // behind.
  info->readXml(*memory);
  return info;
}

TEST(ArchiveInfoXml, WritesTheSevenNamesInOrderAndReadsThemBack) {
  CmRef<ArchiveInfo> info(new ArchiveInfo);
  // The attributes are set in another order than the expected text lists them, which shows that
  // the writer fixes the order.
  info->setAttribute("VstUniqueID", "VsS0");
  info->setAttribute("Website", "http://example.org/?a=1&b=\"2\"");
  info->setAttribute("GUID", "{0C2F6B4E-1D2A-4B7C-9E11-5A6B7C8D9E0F}");
  info->setAttribute("ShortName", "Drums");
  info->setAttribute("FriendlyName", "Drum <Set> One");
  // Five attributes are set and five lines expected: a name without a value gets no line. Lines
  // end in CR LF, and markup characters in the values are written as entities.
  const std::string expected =
      "<ArchiveInfo>\r\n"
      "\t<info name=\"FriendlyName\" value=\"Drum &lt;Set&gt; One\"/>\r\n"
      "\t<info name=\"ShortName\" value=\"Drums\"/>\r\n"
      "\t<info name=\"Website\" value=\"http://example.org/?a=1&amp;b=&quot;2&quot;\"/>\r\n"
      "\t<info name=\"GUID\" value=\"{0C2F6B4E-1D2A-4B7C-9E11-5A6B7C8D9E0F}\"/>\r\n"
      "\t<info name=\"VstUniqueID\" value=\"VsS0\"/>\r\n"
      "</ArchiveInfo>\r\n";
  EXPECT_EQ(xmlOf(*info), expected);
  CmRef<ArchiveInfo> back = infoFromXml(expected);
  EXPECT_TRUE(back->isValid());
  EXPECT_STREQ(back->friendlyName.text(), "Drum <Set> One");
  EXPECT_STREQ(back->website.text(), "http://example.org/?a=1&b=\"2\"");
  // Writing the info that was read must give the same bytes again, so escaping is neither lost nor
  // applied twice.
  EXPECT_EQ(xmlOf(*back), expected);
}

TEST(ArchiveInfoXml, OnlyValidTextsChangeTheInfo) {
  // The first ShortName stands in a foreign element ahead of ArchiveInfo and must be passed over.
  // The GUID has no braces, so it is not taken and the info as a whole is invalid, yet the short
  // name "S" is kept.
  const std::string unbraced =
      "<?xml version=\"1.0\"?><Other><info name=\"ShortName\" value=\"Before\"/></Other>"
      "<ArchiveInfo><info name=\"FriendlyName\" value=\"F\"/><info name=\"ShortName\" value=\"S\"/>"
      "<info name=\"GUID\" value=\"0C2F6B4E1D2A4B7C9E115A6B7C8D9E0F\"/></ArchiveInfo>";
  CmRef<ArchiveInfo> info = infoFromXml(unbraced);
  EXPECT_STREQ(info->shortName.text(), "S");
  EXPECT_FALSE(info->guid.isValid());
  EXPECT_FALSE(info->isValid());

  // The second ShortName is empty and must not erase the first. A name the info does not know is
  // dropped, so asking for it yields an empty text.
  CmRef<ArchiveInfo> kept = infoFromXml(
      "<ArchiveInfo><info name=\"ShortName\" value=\"S\"/><info name=\"ShortName\" value=\"\"/>"
      "<info name=\"Unknown\" value=\"x\"/></ArchiveInfo>");
  EXPECT_STREQ(kept->shortName.text(), "S");
  CmStr text;
  kept->getAttribute(text, "Unknown");
  EXPECT_TRUE(text.isEmpty());
}

TEST(ArchiveInfoCategories, ANegativeSubCategoryMatchesTheWholeCategory) {
  CmRef<ArchiveInfo> info(new ArchiveInfo);
  CmRef<FAttributes> stored(new FAttributes);
  // A category is stored as one integer, the main number times 65536 plus the sub-category: 196610
  // stands for {3, 2}.
  stored->appendIntToList("categories", 3 * 65536 + 2);
  stored->appendIntToList("categories", 7 * 65536 + 0);
  ASSERT_TRUE(info->loadAttributes(*stored));
  // With -1 the main number alone decides, so {3, -1} matches the stored {3, 2}. Other queries
  // need both numbers, which is why {3, 3} fails, and {8, -1} fails because no category 8 is
  // stored.
  EXPECT_TRUE(info->hasCategory({3, -1}));
  EXPECT_TRUE(info->hasCategory({3, 2}));
  EXPECT_FALSE(info->hasCategory({3, 3}));
  EXPECT_TRUE(info->hasCategory({7, 0}));
  EXPECT_FALSE(info->hasCategory({8, -1}));
}

TEST_F(ContentFileSystemTest, ADescriptionTravelsWithItsArchive) {
  CmRef<ArchiveInfo> info = makeInfo("Drums");
  info->setAttribute("Comment", "kit");
  // The bytes are only compared here and not decoded, so a few of them are enough.
  info->setResource(new ArchiveResource("archive-icon", {0x89, 'P', 'N', 'G'}), true);
  const std::string path = build("Described.vxb", {{"a.txt", "a"}}, info.get());
  CmStr name;
  // Mounting has to come first: it fills in the name by which findArchive then finds the archive.
  ASSERT_TRUE(files->mount(FNPath(path.c_str(), FPath::kFile), name, false));
  CmRef<FResourceArchive> archive(files->findArchive(name.text()));
  ASSERT_TRUE(archive);
  CmRef<ArchiveInfo> read(ArchiveInfo::readArchiveInfo(*archive));
  ASSERT_TRUE(read);
  EXPECT_EQ(xmlOf(*read), xmlOf(*info));
  ASSERT_NE(read->findResource("archive-icon"), nullptr);
  EXPECT_EQ(read->findResource("archive-icon")->getPng(), (std::vector<uint8_t>{0x89, 'P', 'N', 'G'}));
  EXPECT_EQ(read->findResource("archive-image"), nullptr);
  // Tested only for being set, because a file built during the run has no fixed time to compare
  // with.
  EXPECT_GT(read->modificationTime.getSeconds(), 0u);
}

// Gives each test a fresh temporary folder, with helpers that create archive files and write the
// stored list a cache loads. The list must be written before load is called.
class ArchiveInfoCacheTest : public ::testing::Test {
 protected:
  void SetUp() override { folder = testing_support::makeTempFolder("cache"); }

  // The file has to exist on disk, because the cache treats entries whose file is gone
  // differently. Its content is a plain word and no real archive.
  std::string existing(const char* leaf) {
    const std::string path = folder + "/" + leaf;
    testing_support::writeFile(path, "archive");
    return path;
  }
  static CmRef<ArchiveInfo> infoAt(const std::string& path, const char* guid, const char* shortName) {
    CmRef<ArchiveInfo> info(new ArchiveInfo);
    FNPath native(path.c_str(), FPath::kFile);
    info->setPath(&native);
    // A null GUID leaves the attribute unset, as the entry for the missing file needs it.
    if (guid) info->setAttribute("GUID", guid);
    info->setAttribute("FriendlyName", shortName);
    info->setAttribute("ShortName", shortName);
    // A fixed time other than 0 makes an emptied info recognizable, since its time is expected
    // back at 0.
    info->modificationTime.setSeconds(1000);
    return info;
  }
  // Writes "archives" holding exactly these infos, duplicates and all.
  static void storeList(const std::vector<CmRef<ArchiveInfo>>& list) {
    CmRef<FAttributes> attributes(new FAttributes);
    for (const CmRef<ArchiveInfo>& info : list) attributes->appendStoredObjectToList("ArchiveInfo", *info);
    // ASSERT_TRUE needs a function that returns void, and a failure here leaves only this helper,
    // not the calling test.
    ASSERT_TRUE(FXmlArchive::writeAttributesToXmlFile("archives", "ArchiveList", *attributes, false));
  }
  std::string folder;
};

TEST_F(ArchiveInfoCacheTest, RestoringSortsOutDuplicatesAndMissingFiles) {
  const char* g1 = "{11111111-2222-3333-4444-555555555555}";
  const char* g2 = "{66666666-2222-3333-4444-555555555555}";
  const std::string twice = existing("Twice.vxb");
  const std::string a = existing("A.vxb");
  const std::string b = existing("B.vxb");
  const std::string c = existing("C.vxb");
  // The order matters, as the last of equal GUIDs wins. Twice.vxb appears two times with one path,
  // A, B and C share a GUID under three paths, and Gone.vxb has no file behind it.
  storeList({infoAt(twice, g2, "T1"), infoAt(twice, g2, "T2"), infoAt(a, g1, "A"), infoAt(b, g1, "B"),
             infoAt(c, g1, "C"), infoAt(folder + "/Gone.vxb", nullptr, "Gone")});
  CmRef<ArchiveInfoCache> cache(new ArchiveInfoCache);
  cache->load(false);
  // Of three infos with one GUID only the last stays.
  EXPECT_FALSE(CmRef<ArchiveInfo>(cache->lookupByPath(FNPath(a.c_str(), FPath::kFile))));
  EXPECT_FALSE(CmRef<ArchiveInfo>(cache->lookupByPath(FNPath(b.c_str(), FPath::kFile))));
  CmRef<ArchiveInfo> last(cache->lookupByPath(FNPath(c.c_str(), FPath::kFile)));
  ASSERT_TRUE(last);
  EXPECT_STREQ(last->shortName.text(), "C");
  // A path stored twice leaves one empty, stale info that the next mount fills.
  CmRef<ArchiveInfo> emptied(cache->lookupByPath(FNPath(twice.c_str(), FPath::kFile)));
  ASSERT_TRUE(emptied);
  EXPECT_TRUE(emptied->shortName.isEmpty());
  EXPECT_EQ(emptied->modificationTime.getSeconds(), 0u);
  std::vector<FPath*> paths;
  // Of the six stored entries two paths remain, the emptied Twice.vxb and C.vxb; Gone.vxb is
  // reported by collectMissing instead.
  EXPECT_EQ(cache->collectPaths(paths), 2);
  // The collected pointers carry references that the caller has to release, as do the missing
  // infos further down.
  for (FPath* path : paths) path->release();
  std::vector<ArchiveInfo*> missing;
  // This has to be an ASSERT, because the next line reads the first element.
  ASSERT_EQ(cache->collectMissing(missing), 1);
  EXPECT_STREQ(missing[0]->shortName.text(), "Gone");
  for (ArchiveInfo* info : missing) info->release();
}

TEST_F(ArchiveInfoCacheTest, TheRegistryListAddsInstalledArchivesAndNotesMissingOnes) {
  namespace reg = plat::registry;
  // An empty stored list makes sure that whatever the cache holds afterwards came from the
  // registry.
  storeList({});
  const std::string installed = existing("Installed.vxb");
  const std::string absent = folder + "/Absent.vxb";
  CmStr key;
  ArchiveInfoCache::registryKeyOf(key, contentSetName());
  EXPECT_EQ(std::string(key.text()), std::string("Software\\Quillmark\\") + contentSetName());
  reg::HKEY handle = nullptr;
  ASSERT_EQ(reg::createKey(reg::HKEY_LOCAL_MACHINE, key.text(), &handle), reg::ERROR_SUCCESS);
  // Each value has the archive's path both as its name and as its data. The size includes the
  // terminating zero, which a registry string is expected to carry.
  for (const std::string* value : {&installed, &absent})
    reg::setValue(handle, value->c_str(), reg::REG_SZ, reinterpret_cast<const uint8_t*>(value->c_str()),
                  static_cast<reg::DWORD>(value->size() + 1));
  reg::closeKey(handle);
  CmRef<ArchiveInfoCache> cache(new ArchiveInfoCache);
  // The argument true brings in the registry list, where the test before passes false and uses the
  // stored list alone.
  cache->load(true);
  // The key goes away right after loading and ahead of the checks, so a failing ASSERT cannot
  // leave it behind for later tests.
  reg::deleteKey(reg::HKEY_LOCAL_MACHINE, key.text());
  EXPECT_TRUE(CmRef<ArchiveInfo>(cache->lookupByPath(FNPath(installed.c_str(), FPath::kFile))));
  EXPECT_FALSE(CmRef<ArchiveInfo>(cache->lookupByPath(FNPath(absent.c_str(), FPath::kFile))));
  std::vector<ArchiveInfo*> missing;
  ASSERT_EQ(cache->collectMissing(missing), 1);
  CmStr path;
  // The absent file is not found by path, but its info still carries the path it was registered
  // with.
  missing[0]->getAttribute(path, "Path");
  EXPECT_STREQ(path.text(), absent.c_str());
  for (ArchiveInfo* info : missing) info->release();
}

}  // namespace

namespace {

// A picture is drawn from its decoded bitmap, held once decoded; its bytes go into the cache
// and the archive as they came, also when this process cannot decode them.
TEST(ArchiveResource, HoldsTheDecodedPictureAndKeepsItsBytes) {
  content_test::PictureDecoding decoding;
  const std::vector<uint8_t> png = content_test::picture(16, 0xff4e9e5a, 0xffd8dce0);
  CmRef<ArchiveInfo> info = ContentFileSystemTest::makeInfo("Pics");
  info->setResource(new ArchiveResource("archive-icon", png), true);
  // Three bytes that are no picture sit beside a good one. They must come back unchanged although
  // no bitmap can be made from them.
  info->setResource(new ArchiveResource("archive-image", {1, 2, 3}), true);
  CmRef<FAttributes> stored(new FAttributes);
  ASSERT_TRUE(info->storeAttributes(*stored));
  CmRef<ArchiveInfo> restored(new ArchiveInfo);
  ASSERT_TRUE(restored->loadAttributes(*stored));
  // The same checks run on the info as made and on the one loaded from its stored attributes, so a
  // loss while storing shows up under "restored".
  for (ArchiveInfo* which : {info.get(), restored.get()}) {
    SCOPED_TRACE(which == info.get() ? "made" : "restored");
    UDIBitmap* icon = which->getResourceBitmap("archive-icon");
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(which->getResourceBitmap("archive-icon"), icon) << "decoded once and held";
    EXPECT_EQ(icon->getWidth(), 16);
    EXPECT_EQ(icon->getHeight(), 16);
    EXPECT_EQ(icon->getDepth(), 32);
    EXPECT_EQ(icon->getConstantAlpha(), 255);
    // Image row 0: the lower colour on the diagonal, the upper one right of it (B, G, R, A).
    const uint8_t* top = icon->getRow(0);
    // In memory order B, G, R, A the lower colour 0xffd8dce0 reads e0, dc, d8, ff. Offset 60 is
    // the last of the 16 pixels at 4 bytes each, and there the upper colour 0xff4e9e5a reads 5a,
    // 9e, 4e, ff.
    EXPECT_EQ(std::vector<uint8_t>(top, top + 4), (std::vector<uint8_t>{0xe0, 0xdc, 0xd8, 0xff}));
    EXPECT_EQ(std::vector<uint8_t>(top + 60, top + 64), (std::vector<uint8_t>{0x5a, 0x9e, 0x4e, 0xff}));
    EXPECT_EQ(which->findResource("archive-icon")->getPng(), png);
    EXPECT_EQ(which->getResourceBitmap("archive-image"), nullptr);
    EXPECT_EQ(which->findResource("archive-image")->getPng(), (std::vector<uint8_t>{1, 2, 3}));
  }
}

TEST(ArchiveInfoDialog, ValuesEnablingAndPropertiesFollowTheMode) {
  content_test::PictureDecoding decoding;
  CmRef<ArchiveInfo> info = content_test::ContentFileSystemTest::makeInfo("Drums");
  info->setAttribute("Website", "http://example.org");
  info->setResource(new ArchiveResource("archive-icon", content_test::picture(16, 0xff4e9e5a, 0xffd8dce0)), true);
  {
    // kExtended is given without kCanEdit, so this controller only shows the info.
    CmRef<ArchiveInfoController> viewer(new ArchiveInfoController(info.get(), ArchiveInfoController::kExtended));
    CmStr text;
    viewer->findValue("GUID")->toString(text);
    EXPECT_STREQ(text.text(), "{0C2F6B4E-1D2A-4B7C-9E11-5A6B7C8D9E0F}");
    EXPECT_EQ(viewer->findValue("GUID")->getTag(), ArchiveInfoController::kGuid);
    EXPECT_EQ(viewer->findValue("selectImage")->getTag(), ArchiveInfoController::kSelectImage);
    EXPECT_FALSE(viewer->findValue("ShortName")->isEnabled());
    EXPECT_FALSE(viewer->findValue("Path")->isEnabled());
    // The GUID field is enabled even without edit rights, while the other two are not. Being
    // enabled does not permit a change, as the edit at the end of this block shows.
    EXPECT_TRUE(viewer->findValue("GUID")->isEnabled());
    EXPECT_TRUE(viewer->testCondition("extended"));
    EXPECT_FALSE(viewer->testCondition("canEdit"));
    EXPECT_TRUE(viewer->testCondition("hasWebsite"));
    EXPECT_TRUE(viewer->testCondition("archive-icon"));
    EXPECT_FALSE(viewer->testCondition("archive-image"));
    // The placeholder appears only in view mode; the editor below returns an empty text for the
    // same missing picture.
    EXPECT_STREQ(viewer->pictureText("archive-image"), "[No Image]");
    EXPECT_STREQ(viewer->pictureText("archive-icon"), "");
    // Without edit rights an edited GUID and texts change nothing.
    viewer->findValue("GUID")->editText("{11111111-2222-3333-4444-555555555555}");
    static_cast<UStringValue*>(viewer->findValue("ShortName"))->setText("Changed");
  }
  CmStr guid;
  // Read after the block has released the viewer, so a change written back on closing would be
  // noticed too.
  info->getGuidText(guid, true);
  EXPECT_STREQ(guid.text(), "{0C2F6B4E-1D2A-4B7C-9E11-5A6B7C8D9E0F}");
  EXPECT_STREQ(info->shortName.text(), "Drums");
  {
    CmRef<ArchiveInfoController> editor(new ArchiveInfoController(
        info.get(), ArchiveInfoController::kCanEdit | ArchiveInfoController::kPathEditable));
    EXPECT_TRUE(editor->findValue("ShortName")->isEnabled());
    EXPECT_TRUE(editor->findValue("Path")->isEnabled());
    EXPECT_STREQ(editor->pictureText("archive-image"), "");
    editor->findValue("GUID")->editText("0C2F6B4E1D2A4B7C9E115A6B7C8D9E0F");  // not the braced form
    info->getGuidText(guid, true);
    EXPECT_STREQ(guid.text(), "{0C2F6B4E-1D2A-4B7C-9E11-5A6B7C8D9E0F}");
    // A braced GUID reaches the info at once, while the editor is still open. The short name set
    // below is checked only after the editor has been released.
    editor->findValue("GUID")->editText("{11111111-2222-3333-4444-555555555555}");
    info->getGuidText(guid, true);
    EXPECT_STREQ(guid.text(), "{11111111-2222-3333-4444-555555555555}");
    static_cast<UStringValue*>(editor->findValue("ShortName"))->setText("Kit");
  }
  EXPECT_STREQ(info->shortName.text(), "Kit");
}

}  // namespace

namespace {

TEST(ArchiveInfoDialog, AChosenPictureIsScaledAfterTheUserAgrees) {
  content_test::PictureDecoding decoding;
  ASSERT_TRUE(plat::ui::init(plat::ui::BackendKind::Headless));
  // The destructor cleans up even when an ASSERT leaves the test early. The provider is removed
  // because its lambda refers to a local variable of this test and must not be called after it.
  struct Shut {
    ~Shut() {
      plat::ui::setFileDialogProvider(nullptr);
      plat::ui::shutdown();
    }
  } shut;
  const std::string folder = testing_support::makeTempFolder("pictures");
  plat::ui::Image big;
  big.width = 200;
  big.height = 100;
  // With a single colour, scaling cannot alter a pixel, so the result can be compared exactly. The
  // picture is not square, so square results show that it is not scaled in proportion.
  big.pixels.assign(200 * 100, 0xff3366ccu);
  std::string png;
  ASSERT_TRUE(plat::ui::encodePng(big, png));
  testing_support::writeFile(folder + "/big.png", png);
  testing_support::writeFile(folder + "/broken.png", "not a picture");
  std::string answer;
  // The lambda holds answer by reference, so each step below chooses the outcome by setting it
  // first. An empty answer plays a user who closes the dialog without a choice.
  plat::ui::setFileDialogProvider([&](const plat::ui::FileDialogRequest& request, plat::ui::FileDialogListener*) {
    EXPECT_EQ(request.title, "Select Image...");
    plat::ui::FileDialogResult result;
    result.accepted = !answer.empty();
    if (result.accepted) result.paths.push_back(answer);
    return std::optional<plat::ui::FileDialogResult>(result);
  });
  CmRef<ArchiveInfo> info = content_test::ContentFileSystemTest::makeInfo("Pics");
  CmRef<ArchiveInfoController> editor(new ArchiveInfoController(info.get(), ArchiveInfoController::kCanEdit));

  answer = folder + "/big.png";
  ScriptedAlerts alerts({2});  // Cancel
  // Editing the value stands for pressing the button. The scripted 2 refuses the resizing, so no
  // icon may be stored.
  editor->findValue("selectIcon")->editValue(1);
  EXPECT_EQ(info->findResource("archive-icon"), nullptr);
  ASSERT_EQ(alerts.shown.size(), 1u);
  EXPECT_EQ(alerts.shown[0],
            "Image too big, size will be adjusted to 16 x 16. Resizing leads to loss of image quality.\n\n"
            "Do you want to contine?");
  // Two answers are needed because 200 x 100 is larger than both targets, 16 x 16 for the icon and
  // 128 x 128 for the image, and each asks once.
  alerts.script({1, 1});  // Continue, twice
  editor->findValue("selectIcon")->editValue(1);
  // The argument false chooses the large image; the icon was stored by the line before.
  EXPECT_TRUE(editor->selectPicture(false));
  for (const auto& [name, side] : {std::pair<const char*, int32_t>{"archive-icon", 16}, {"archive-image", 128}}) {
    const ArchiveResource* stored = info->findResource(name);
    ASSERT_NE(stored, nullptr) << name;
    plat::ui::Image decoded;
    // The stored bytes are decoded again, so the sizes checked are those of the saved picture and
    // not of one held in memory.
    ASSERT_TRUE(plat::ui::decodeImage(stored->getPng().data(), stored->getPng().size(), decoded));
    EXPECT_EQ(decoded.width, side);
    EXPECT_EQ(decoded.height, side);
    EXPECT_EQ(decoded.pixels[0], 0xff3366ccu);
  }
  EXPECT_TRUE(editor->testCondition("archive-image"));

  answer = folder + "/broken.png";
  // Setting a new script also empties the record of shown alerts, so the single one counted below
  // is the load failure.
  alerts.script({});
  EXPECT_FALSE(editor->selectPicture(true));
  ASSERT_EQ(alerts.shown.size(), 1u);
  EXPECT_EQ(alerts.shown[0], "Failed to load image " + folder + "/broken.png!");
  // With no file chosen selectPicture reports false, just as it does for a file that cannot be
  // loaded.
  answer.clear();
  EXPECT_FALSE(editor->selectPicture(true));
}

}  // namespace
