// The skins manager over skins written into temporary module folders, and the instrument's own
// skin as it ships.
#include "framework/app/FSkinManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "framework/app/UApplication.h"
#include "framework/app/UMenu.h"
#include "framework/core/FMessage.h"
#include "framework/core/FMessenger.h"
#include "framework/persistence/FResourceArchive.h"
#include "framework/persistence/FVFileSystem.h"
#include "framework/runtime/FNPath.h"
#include "framework/ui/skin/UIDescription.h"
#include "framework/ui/skin/UIDescriptionReader.h"
#include "framework/ui/views/values/UValueKinds.h"
#include "tests/common/TestFolders.h"
#include "tests/common/alerts/ScriptedAlerts.h"

namespace {

using testing_support::writeFile;

// Builds the smallest skin the tests need: a header and one empty template. A null application
// leaves out the "Application" line altogether, which the manager treats differently from a line
// naming another program. The name goes into the XML unescaped, so callers must pass text without
// quotes or angle brackets.
std::string skinText(const char* name, const char* application) {
  std::string text = "<skin>\n<header>\n  <info name=\"Skin-Name\" value=\"" + std::string(name) + "\"/>\n";
  text += "  <info name=\"Author\" value=\"A. Author\"/>\n";
  if (application) text += "  <info name=\"Application\" value=\"" + std::string(application) + "\"/>\n";
  return text + "</header>\n<template name=\"main\" size=\"0,0,10,10\"/>\n</skin>\n";
}

// Creates the parent folders first, so a caller can name a path whose folders do not exist yet.
// The name given here ends up in the header and is independent of the folder name.
void writeSkin(const std::string& path, const char* name, const char* application = nullptr) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  writeFile(path, skinText(name, application));
}

// Collects the menu titles, which read as the skin name, a dash and the file name, for example
// "Dark - skin.xml".
std::vector<std::string> titlesOf(const FSkinManager& manager) {
  std::vector<std::string> titles;
  for (int32_t i = 0; i < manager.countPacks(); ++i) {
    CmStr title;
    manager.getPack(i)->getMenuTitle(title);
    titles.emplace_back(title.text());
  }
  // Sorted because the packs come in the order of the scan, which the tests do not want to depend
  // on.
  std::sort(titles.begin(), titles.end());
  return titles;
}

FNPath nativePath(const std::string& text) { return FNPath(text.c_str(), FPath::kFile); }

std::string nativeText(const FPath& path) {
  char buffer[FNPath::kMaxPath];
  // The downcast is unchecked, so the argument must really be an FNPath. A failed conversion gives
  // an empty string, which then differs from the expected path in the comparison.
  return static_cast<const FNPath&>(path).getNativePath(buffer, sizeof buffer) ? buffer : "";
}

class SkinManager : public ::testing::Test {
 protected:
  // The module folder lies five levels below the root on purpose. The search test writes folders
  // up to four levels above the module, "/a/skins" at the highest, and these must still fall
  // inside the temporary root that TearDown deletes.
  void SetUp() override {
    root = testing_support::makeTempFolder("skins");
    module = root + "/a/b/c/d/module";
    std::filesystem::create_directories(module);
    manager = new FSkinManager();
    manager->setModuleFolder(module.c_str());
    manager->setApplicationName("VarnixPlayer");
  }
  // The manager is reference counted, so it is released rather than deleted, and this happens
  // before its folders disappear.
  void TearDown() override {
    manager->release();
    std::filesystem::remove_all(root);
  }

  std::string root;
  std::string module;
  FSkinManager* manager = nullptr;
};

TEST_F(SkinManager, ScanTakesFolderSkinsAndSkinFilesOfThisApplication) {
  const std::string skins = module + "/Skins";
  writeSkin(skins + "/Dark/skin.xml", "Dark", "VarnixPlayer Pendrel");
  writeSkin(skins + "/Loud/skin.xml", "Loud", "the VARNIXPLAYER edition");  // other letter case
  writeSkin(skins + "/Plain/skin.xml", "Plain");                            // no "Application": any
  writeSkin(skins + "/Loose.xml", "Loose");
  writeSkin(skins + "/Other/skin.xml", "Other", "Pendrel");  // another program's
  std::filesystem::create_directories(skins + "/Empty");     // no "skin.xml"
  writeSkin(skins + "/Empty/other.xml", "Ignored");
  writeFile(skins + "/notes.txt", "<skin/>");
  // The info element is opened but not closed, so the file is not well-formed XML. The scan has to
  // skip it and carry on with the others.
  writeFile(skins + "/Broken/skin.xml", "<skin>\n<header>\n<info name=\"Skin-Name\" value=\"B\">\n</skin>\n");

  // A package made with the resource-archive writer serves its "skin.xml".
  ASSERT_TRUE(FResourceArchive::registerTypes());
  // The source of the package lies outside the "Skins" folder, so the scan can meet this skin only
  // through the archive.
  writeSkin(root + "/packed/skin.xml", "Packed");
  {
    // The inner block drops the test's reference to the archive before the scan reads the finished
    // package.
    CmRef<FResourceArchive> archive(new FResourceArchive(nativePath(skins + "/Packed.qrf")));
    FNPath disk((root + "/packed").c_str(), FPath::kFolder);
    ASSERT_TRUE(archive->createFromFolder(disk, FResourceArchive::kIncludeSubFolders, nullptr, nullptr));
  }

  // Five entries remain: Dark, Loud, Plain, Loose.xml and Packed.qrf. Other names a different
  // program, Empty has no "skin.xml", Broken does not parse and notes.txt is no skin file. The
  // argument selects the default skin and does not filter the scan.
  EXPECT_EQ(manager->scanSkins("Dark"), 5);
  EXPECT_EQ(titlesOf(*manager), (std::vector<std::string>{"Dark - skin.xml", "Loose - Loose.xml", "Loud - skin.xml",
                                                          "Packed - Packed.qrf", "Plain - skin.xml"}));
  EXPECT_EQ(nativeText(manager->getDefaultSkinPath()), skins + "/Dark/skin.xml");
  EXPECT_TRUE(manager->containsSkin(nativePath(skins + "/Dark/skin.xml")));
  // An entry is known by the path of its skin file, so the folder around that file does not count
  // as a match.
  EXPECT_FALSE(manager->containsSkin(nativePath(skins + "/Dark")));
  EXPECT_FALSE(manager->containsSkin(nativePath(skins + "/Other/skin.xml")));
  for (int32_t i = 0; i < manager->countPacks(); ++i)
    if (manager->getPack(i)->getSkinName() == "Dark") {
      EXPECT_STREQ(manager->getPack(i)->getAuthor().text(), "A. Author");
    }

  // A wanted name that no entry has still names the default path's leaf.
  FSkinManager* again = new FSkinManager();
  again->setModuleFolder(module.c_str());
  again->setApplicationName("VarnixPlayer");
  EXPECT_EQ(again->scanSkins("Gone"), 5);
  EXPECT_STREQ(again->getDefaultSkinPath().getName().text(), "Gone");
  again->release();
}

TEST_F(SkinManager, SkinsFolderBesideTheModuleElseLowerCaseUpToThreeFoldersHigher) {
  struct Case {
    const char* folder;  // relative to the module folder
    int32_t found;
  };
  const Case cases[] = {
      {"Skins", 1}, {"../skins", 1}, {"../../skins", 1}, {"../../../skins", 1}, {"../../../../skins", 0}};
  for (const Case& c : cases) {
    // Resolves the ".." parts although the skins folder does not exist yet. The cleanup at the end
    // of the round then removes exactly this folder.
    const std::string folder = std::filesystem::weakly_canonical(module + "/" + c.folder).string();
    writeSkin(folder + "/Dark/skin.xml", "Dark");
    // A new manager for each round, so packs found in an earlier round cannot add to the count.
    FSkinManager* scan = new FSkinManager();
    scan->setModuleFolder(module.c_str());
    EXPECT_EQ(scan->scanSkins(nullptr), c.found) << c.folder;
    if (c.found) {
      EXPECT_EQ(titlesOf(*scan), std::vector<std::string>{"Dark - skin.xml"}) << c.folder;
    }
    scan->release();
    // Without this the folder nearer to the module would still be there in the next round and
    // would be found first. The last case expects 0 and would then fail.
    std::filesystem::remove_all(folder);
  }
  // "Skins" beside the module wins over "skins" above it.
  writeSkin(module + "/Skins/Near/skin.xml", "Near");
  writeSkin(module + "/../skins/Far/skin.xml", "Far");
  // One pack means the search ended at the first folder it found; the skins of both folders are
  // not gathered together.
  EXPECT_EQ(manager->scanSkins(nullptr), 1);
  EXPECT_EQ(titlesOf(*manager), std::vector<std::string>{"Near - skin.xml"});
}

TEST_F(SkinManager, OnePackPerPathAndTheCurrentOneInListAndMenu) {
  const std::string dark = module + "/Skins/Dark/skin.xml";
  const std::string light = module + "/Skins/Light/skin.xml";
  writeSkin(dark, "Dark");
  writeSkin(light, "Light");
  EXPECT_TRUE(manager->addSkin(nativePath(dark)));
  // Adding a listed path again reports success but makes no second pack, so the result tells that
  // the skin is listed, not that it is new.
  EXPECT_TRUE(manager->addSkin(nativePath(dark)));
  EXPECT_EQ(manager->countPacks(), 1);
  EXPECT_FALSE(manager->addSkin(nativePath(module + "/Skins/Missing/skin.xml")));
  // Dark is already listed from the calls above, so the total of 2 shows that the scan does not
  // list it twice.
  EXPECT_EQ(manager->scanSkins(nullptr), 2);

  // The loaded skin's own description fills the pack; an equal one already listed becomes current.
  const std::string text = skinText("Light again", nullptr);
  UIDescriptionReader reader(text.c_str(), static_cast<int32_t>(text.size()));
  ASSERT_TRUE(reader.parse(nullptr));
  CmRef<UIDescription> description(reader.takeDescription(false));
  ASSERT_TRUE(description);
  // The description says "Light again" while the listed pack says "Light". The check below finds
  // the old name, so a listed path is only selected and its pack is not refilled.
  manager->setCurrentSkin(nativePath(light), *description);
  EXPECT_EQ(manager->countPacks(), 2);
  ASSERT_NE(manager->getCurrentPack(), nullptr);
  EXPECT_STREQ(manager->getCurrentPack()->getSkinName().text(), "Light");
  // The position of Light is looked up because the order of the packs is not part of what is
  // tested.
  const int32_t lightIndex = manager->getPack(0) == manager->getCurrentPack() ? 0 : 1;

  CmRef<UStringListValue> list(manager->buildSkinList());
  ASSERT_TRUE(list);
  ASSERT_EQ(list->countItems(), 2);
  EXPECT_STREQ(list->getItemText(lightIndex), "Light - skin.xml");
  // The value of the list is the index of the current pack, so a control bound to it shows the
  // loaded skin.
  EXPECT_EQ(list->getValue(), lightIndex);

  CmRef<UMenu> menu(manager->createSkinsMenu(manager));
  ASSERT_TRUE(menu);
  EXPECT_STREQ(menu->getTitle().text(), "Skins");
  ASSERT_EQ(menu->countItems(), 2);
  for (int32_t i = 0; i < 2; ++i) {
    // The tag of a menu item is its pack's index. The same number comes back as "Tag" in the
    // "MenuSelect" message, so menu and pack list must keep one order.
    EXPECT_EQ(menu->getItem(i)->getTag(), i);
    EXPECT_EQ(menu->getItem(i)->isChecked(), i == lightIndex);
  }

  // A skin loaded from elsewhere is appended and becomes current.
  const std::string outside = root + "/elsewhere/skin.xml";
  writeSkin(outside, "Elsewhere");
  // The file says "Elsewhere", but the new pack gets the name "Light again". It is filled from the
  // description passed in, and the file's own header does not decide the name.
  manager->setCurrentSkin(nativePath(outside), *description);
  EXPECT_EQ(manager->countPacks(), 3);
  EXPECT_EQ(manager->getCurrentPack(), manager->getPack(2));
  EXPECT_STREQ(manager->getCurrentPack()->getSkinName().text(), "Light again");
}

TEST_F(SkinManager, ValidationShowsTheParseErrorOrTheWrongApplication) {
  const std::string broken = module + "/Skins/Broken/skin.xml";
  std::filesystem::create_directories(module + "/Skins/Broken");
  writeFile(broken, "<skin>\n<header>\n<info name=\"Skin-Name\" value=\"B\"></header>\n</skin>\n");
  const std::string other = module + "/Skins/Other/skin.xml";
  writeSkin(other, "Other", "Pendrel");
  const std::string good = module + "/Skins/Good/skin.xml";
  writeSkin(good, "Good", "VarnixPlayer");

  // Records the alerts in place of showing them, so the test can count them and read their text.
  ScriptedAlerts alerts;
  EXPECT_FALSE(manager->validateSkin(nativePath(broken), false));
  EXPECT_FALSE(manager->validateSkin(nativePath(other), false));
  // With the second argument false both failures are reported by the result alone.
  EXPECT_TRUE(alerts.shown.empty());
  EXPECT_FALSE(manager->validateSkin(nativePath(broken), true));
  ASSERT_EQ(alerts.shown.size(), 1u);
  // Searching backwards from position 0 can only match at the start, so this tests for a prefix.
  EXPECT_EQ(alerts.shown[0].rfind("Skin validation failed: ", 0), 0u) << alerts.shown[0];
  EXPECT_NE(alerts.shown[0].find("\nLine 3"), std::string::npos) << alerts.shown[0];
  EXPECT_FALSE(manager->validateSkin(nativePath(other), true));
  ASSERT_EQ(alerts.shown.size(), 2u);
  // The text gives the file name without its folders.
  EXPECT_EQ(alerts.shown[1], "'skin.xml' is no valid skin file for this application!");
  EXPECT_TRUE(manager->validateSkin(nativePath(good), true));
  EXPECT_EQ(alerts.shown.size(), 2u);
}

// The choice reaches the application's skin loading only on the messenger's next pass, once the
// menu handling is over.
class RecordingApplication : public UApplication {
 public:
  RecordingApplication() : UApplication(UController::kApplicationMode, "VarnixPlayer") {}
  // Replaces the real loading with a record of the call. The alerts flag becomes a suffix of the
  // entry, so one string comparison covers the path and the flag.
  bool loadSkin(const char* path, bool alerts) override {
    loads.push_back(std::string(path ? path : "") + (alerts ? " alerts" : ""));
    return true;
  }
  std::vector<std::string> loads;
};

// Runs in the child process of the death test, so the application it creates does not touch the
// other tests. It ends through std::exit and reports on stderr, the stream that EXPECT_EXIT
// matches against its pattern.
[[noreturn]] void roadMenuChoiceIsPostedThenLoaded(const std::string& module) {
  auto* app = new RecordingApplication();
  auto* skins = new FSkinManager();
  skins->setModuleFolder(module.c_str());
  // Each deviation adds its own words to the result. In the good case the first thing after
  // "result=" is the bracketed load, so any such word breaks the match and also appears in the
  // failure output.
  std::string result = skins->scanSkins(nullptr) == 2 ? "" : " scan";
  int32_t darkIndex = 0;
  if (skins->getPack(1) && skins->getPack(1)->getSkinName() == "Dark") darkIndex = 1;
  UMenu* menu = skins->createSkinsMenu(skins);
  // A different exit code separates a missing menu from a wrong result, since the test accepts
  // only code 0.
  if (menu == nullptr || menu->getItem(darkIndex) == nullptr) std::exit(3);
  menu->getItem(darkIndex)->select();
  // Selecting the item must only post the choice. A load recorded at this point would have run
  // inside the menu handling.
  if (!app->loads.empty()) result += " loaded at once";
  FMessage outOfRange("MenuSelect");
  // Tag 7 is beyond the two packs. The message must still count as handled, and it must not load
  // anything: a second bracketed entry would follow the first and spoil the expected ending.
  outOfRange.setInt("Tag", 7);
  if (skins->handleMessage(outOfRange) != 1) result += " out of range unhandled";
  // Delivers what was posted, so the load happens here and not in the call to select.
  FMessenger::instance->dispatchPending();
  for (const std::string& load : app->loads) result += " [" + load + "]";
  menu->release();
  skins->release();
  delete app;
  std::fprintf(stderr, "result=%s\n", result.c_str());
  std::exit(0);
}

TEST_F(SkinManager, ChoosingASkinInTheMenuLoadsItAfterTheMenuHandling) {
  // In this style the child starts the test program anew and runs this test from its beginning,
  // SetUp included. Its folder therefore has another name than the parent's, and the pattern
  // leaves that part of the path open.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The lower-case application name also has to be accepted, otherwise the child would count one
  // skin instead of two.
  writeSkin(module + "/Skins/Dark/skin.xml", "Dark", "varnixplayer");
  writeSkin(module + "/Skins/Light/skin.xml", "Light");
  // The child makes a temporary folder of its own.
  const std::string expected = "result= \\[/[^ ]*/a/b/c/d/module/Skins/Dark/skin.xml alerts\\]\n";
  EXPECT_EXIT(roadMenuChoiceIsPostedThenLoaded(module), ::testing::ExitedWithCode(0), expected);
}

// The instrument's skin as it ships: well-formed, read whole by the skin reader, with the header
// the skins manager accepts for both programs and the editor's page.
TEST(InstrumentSkin, ParsesWithTheReaderAndPassesXmllint) {
  const std::string folder = std::string(VARNIX_TEST_DATA) + "/../../resources/Skins/Varnix";
  const std::string file = folder + "/skin.xml";
  // Needs xmllint on the PATH. The single quotes keep a folder name with spaces together as one
  // argument for the shell.
  ASSERT_EQ(std::system(("xmllint --noout '" + file + "'").c_str()), 0);

  CmRef<FVFileSystem> source(new FVFileSystem(FNPath(folder.c_str(), FPath::kFolder), true));
  FPath entry("skin.xml", FPath::kFile);
  FStream* stream = source->openStream(entry, FFileSystem::kRead, nullptr);
  ASSERT_NE(stream, nullptr);
  UIDescriptionReader reader(stream, source.get());
  const bool parsed = reader.parse(nullptr);
  CmStr line;
  reader.getErrorLine(line);
  // The error line is fetched and the stream closed before the assertion, because a failing ASSERT
  // leaves the function at once and would skip both.
  source->closeStream(stream);
  ASSERT_TRUE(parsed) << reader.getErrorText() << " " << line.text();
  CmRef<UIDescription> skin(reader.takeDescription(true));
  ASSERT_TRUE(skin);

  std::string value;
  ASSERT_TRUE(skin->getHeaderValue("Skin-Name", value));
  EXPECT_EQ(value, "Varnix");
  // These texts may change freely, so only their presence is checked.
  for (const char* name : {"Author", "Contact", "Comment"}) EXPECT_TRUE(skin->getHeaderValue(name, value)) << name;
  ASSERT_TRUE(skin->getHeaderValue("Application", value));
  // One header value names both programs. The manager looks for its application name inside this
  // text, which is why the loop at the end succeeds for each of them.
  EXPECT_EQ(value, "VarnixPlayer Pendrel");

  UIDescriptionNode* page = skin->findTemplate("macroEditor");
  ASSERT_NE(page, nullptr);
  EXPECT_NE(UIDescription::describeNode(*page).find("size=\"0,0,769,460\""), std::string::npos)
      << UIDescription::describeNode(*page);
  EXPECT_GT(page->countChildren(), 0);
  for (const char* row : {"global:macroProgramRow", "global:programRow"}) EXPECT_NE(skin->findTemplate(row), nullptr) << row;
  EXPECT_EQ(skin->getScripts()->countChildren(), 0);
  EXPECT_TRUE(skin->hasSchemeItems());
  std::string faces;
  UIDescriptionNode* scheme = skin->getScheme();
  // Joins the descriptions of all font nodes into one string, so the searches below do not depend
  // on the number or the order of the fonts.
  for (int32_t i = 0; i < scheme->countChildren(); ++i)
    if (scheme->getChild(i)->getKind() == UIDescriptionNode::kFont)
      faces += UIDescription::describeNode(*scheme->getChild(i));
  EXPECT_NE(faces.find("face=\"Arial\""), std::string::npos) << faces;
  EXPECT_NE(faces.find("face=\"Symbol\""), std::string::npos) << faces;

  // Both programs take it.
  for (const char* application : {"VarnixPlayer", "Pendrel"}) {
    // No module folder is set here, since addSkin takes the full path and needs no search.
    FSkinManager* manager = new FSkinManager();
    manager->setApplicationName(application);
    EXPECT_TRUE(manager->addSkin(FNPath(file.c_str(), FPath::kFile))) << application;
    manager->release();
  }
}

}  // namespace
