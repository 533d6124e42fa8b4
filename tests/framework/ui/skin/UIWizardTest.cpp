// The skin wizard over fixture skins in temporary folders: where includes are opened from,
// packages, the include depth, what a failed load leaves behind, paths that leave the skin, the
// defines and conditions, loop variables, listeners and the validation alert.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "framework/core/FMessage.h"
#include "framework/persistence/FResourceArchive.h"
#include "framework/runtime/FMemoryStream.h"
#include "framework/runtime/FNPath.h"
#include "framework/ui/graphics/ISkinLookup.h"
#include "framework/ui/graphics/UColor.h"
#include "framework/ui/graphics/UScheme.h"
#include "framework/ui/skin/UIControlClasses.h"
#include "framework/ui/skin/UIDescription.h"
#include "framework/ui/skin/UIWizard.h"
#include "framework/ui/views/tree/ITemplateFactory.h"
#include "framework/ui/views/values/FValueTable.h"
#include "framework/ui/widgets/UColorCell.h"
#include "platform/ui/Window.h"
#include "tests/framework/ui/graphics/LanguageStub.h"
#include "tests/common/TestFolders.h"
#include "tests/common/alerts/ScriptedAlerts.h"

namespace {

using testing_support::writeFile;

// Builds a complete skin with one 10 by 10 template. The scheme element is left out altogether
// when no scheme is given, so such a skin sets no colours of its own.
std::string skinWith(const std::string& header, const std::string& templateName, const std::string& scheme = "") {
  return "<skin><header>" + header + "</header>" + (scheme.empty() ? "" : "<scheme>" + scheme + "</scheme>") +
         "<templates><template name=\"" + templateName + "\" size=\"10,10\"/></templates></skin>";
}

std::string include(const std::string& path) { return "<include file=\"" + path + "\"/>"; }

// Runs on the headless backend with real process schemes, so a test can see what a load does to
// the colours as well as to the description. Skins are written to a fresh folder for each test.
class UIWizardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(plat::ui::init(plat::ui::BackendKind::Headless));
    UScheme::prepareProcessSchemes();
    folder = testing_support::makeTempFolder("wizard");
  }
  // Undoes SetUp in reverse: the schemes are released while the backend is still up.
  void TearDown() override {
    UScheme::releaseProcessSchemes();
    plat::ui::shutdown();
  }

  // The path is relative to the test's folder; the wizard itself gets the full path. Which kind of
  // skin it is, XML or package, is left to the wizard.
  bool load(UIWizard& wizard, const std::string& relative) {
    FNPath path((folder + "/" + relative).c_str(), FPath::kFile);
    return wizard.load(path);
  }
  static bool hasTemplate(UIWizard& wizard, const char* name) {
    return wizard.currentDescription() != nullptr && wizard.currentDescription()->findTemplate(name) != nullptr;
  }
  // Reads the process-wide default scheme, which is where a loaded skin's "windowback" colour
  // shows up.
  static UColor windowBack() { return UScheme::getDefault()->getColor(UScheme::kWindowBack); }

  std::string folder;
};

// Two files named parts/b.xml exist, one under A and one beside it, and each holds a different
// template. Which template turns up tells which file was opened.
TEST_F(UIWizardTest, FolderSkinOpensItsIncludesFromItsOwnFolder) {
  std::filesystem::create_directories(folder + "/A/parts");
  writeFile(folder + "/A/main.xml", skinWith(include("parts/b.xml"), "main"));
  writeFile(folder + "/A/parts/b.xml", skinWith("", "fromB"));
  // A file of the same name beside the skin's folder is never the one read.
  writeFile(folder + "/parts/b.xml", skinWith("", "wrongB"));
  UIWizard wizard;
  ASSERT_TRUE(load(wizard, "A/main.xml")) << wizard.getErrorMessage().text();
  EXPECT_TRUE(hasTemplate(wizard, "main"));
  EXPECT_TRUE(hasTemplate(wizard, "fromB"));
  EXPECT_FALSE(hasTemplate(wizard, "wrongB"));
  // The base path is relative to the skin's own folder, so "A" does not appear in it.
  EXPECT_STREQ(wizard.currentDescription()->getBasePath().fullText().text(), "main.xml");
}

TEST_F(UIWizardTest, PackageLoadsItsSkinXmlAndOneWithoutKeepsTheCurrentDescription) {
  ASSERT_TRUE(FResourceArchive::registerTypes());
  std::filesystem::create_directories(folder + "/with");
  std::filesystem::create_directories(folder + "/without");
  writeFile(folder + "/with/skin.xml", skinWith(include("more.xml"), "packed"));
  writeFile(folder + "/with/more.xml", skinWith("", "packedMore"));
  writeFile(folder + "/without/other.xml", skinWith("", "other"));
  // Each archive is released at the end of its pass, so both package files are finished before the
  // wizard opens them.
  for (const char* name : {"with", "without"}) {
    CmRef<FResourceArchive> archive(
        new FResourceArchive(FNPath((folder + "/" + name + ".qrf").c_str(), FPath::kFile)));
    FNPath source((folder + "/" + name).c_str(), FPath::kFolder);
    ASSERT_TRUE(archive->createFromFolder(source, FResourceArchive::kIncludeSubFolders, nullptr, nullptr));
  }
  UIWizard wizard;
  ASSERT_TRUE(load(wizard, "with.qrf")) << wizard.getErrorMessage().text();
  EXPECT_TRUE(hasTemplate(wizard, "packed"));
  EXPECT_TRUE(hasTemplate(wizard, "packedMore"));
  // Compared by pointer below: a failed load must keep the very same description object, not build
  // an equal one.
  UIDescription* before = wizard.currentDescription();
  EXPECT_FALSE(load(wizard, "without.qrf"));
  EXPECT_EQ(wizard.currentDescription(), before);
  EXPECT_TRUE(hasTemplate(wizard, "packed"));
  // Neither an XML file nor a package.
  writeFile(folder + "/notes.txt", "text");
  EXPECT_FALSE(load(wizard, "notes.txt"));
  // The file exists and can be read, so this message is about its kind and not about a missing
  // file.
  EXPECT_STREQ(wizard.getErrorMessage().text(), "Invalid Skin File!");
  EXPECT_EQ(wizard.currentDescription(), before);
}

TEST_F(UIWizardTest, IncludesThreeDeepFailAndLeaveDescriptionAndSchemeAsTheyWere) {
  // Gives the window background a known colour first, so the failing load has something to spoil.
  writeFile(folder + "/good.xml", skinWith("", "good", "<color name=\"windowback\" value=\"#102030\"/>"));
  writeFile(folder + "/main.xml", skinWith(include("b.xml"), "main", "<color name=\"windowback\" value=\"#ff0000\"/>"));
  writeFile(folder + "/b.xml", skinWith(include("c.xml"), "b"));
  writeFile(folder + "/c.xml", skinWith(include("d.xml"), "c"));
  writeFile(folder + "/d.xml", skinWith("", "d"));
  UIWizard wizard;
  // Taken before any load, to prove that good.xml really changed the colour; otherwise the later
  // comparisons would pass without showing anything.
  const UColor initial = windowBack();
  ASSERT_TRUE(load(wizard, "good.xml"));
  const UColor loaded = windowBack();
  EXPECT_FALSE(loaded.isEqual(initial));
  UIDescription* before = wizard.currentDescription();
  // The chain is main, b, c, d, and d lies three levels below main, one too many. By then main, b
  // and c are already being read, yet none of their content may remain.
  EXPECT_FALSE(load(wizard, "main.xml"));
  EXPECT_EQ(wizard.currentDescription(), before);
  EXPECT_TRUE(hasTemplate(wizard, "good"));
  EXPECT_FALSE(hasTemplate(wizard, "main"));
  // The red of main.xml must not have reached the scheme, although the main file itself is well
  // formed.
  EXPECT_TRUE(windowBack().isEqual(loaded));
  // Two levels below the main file still load.
  writeFile(folder + "/c.xml", skinWith("", "c"));
  // With c no longer including d, the deepest file is two levels down and the same main file
  // loads.
  ASSERT_TRUE(load(wizard, "main.xml")) << wizard.getErrorMessage().text();
  EXPECT_TRUE(hasTemplate(wizard, "c"));
  // Now the red does arrive, which shows that the earlier check failed to see it because of the
  // include depth and not because of the colour entry.
  EXPECT_FALSE(windowBack().isEqual(loaded));
  EXPECT_FALSE(windowBack().isEqual(initial));
}

TEST_F(UIWizardTest, IncludeConditionsAreTheWizardsDefines) {
  // x.xml is deliberately not written. If the include with the false condition were opened, the
  // load would fail.
  writeFile(folder + "/main.xml",
            skinWith("<include file=\"x.xml\" condition=\"NOT WINDOWS\"/><include file=\"y.xml\" condition=\"WINDOWS\"/>", "main"));
  writeFile(folder + "/y.xml", skinWith("", "y"));
  UIWizard wizard;
  ASSERT_TRUE(load(wizard, "main.xml")) << wizard.getErrorMessage().text();
  EXPECT_TRUE(hasTemplate(wizard, "y"));
}

TEST_F(UIWizardTest, SkinPathsThatLeaveTheSkinAreRefused) {
  // What counts is the depth along the way: "sub/../a.xml" goes down one and back to the start,
  // while "sub/../../a.xml" ends one above it. Backslashes separate folders like slashes do, and a
  // leading separator or a drive letter is refused.
  const struct {
    const char* path;
    bool stays;
  } cases[] = {
      {"a.xml", true},       {"sub/../a.xml", true}, {"./a.xml", true},    {"../a.xml", false},
      {"sub/../../a.xml", false}, {"/etc/a.xml", false}, {"\\a.xml", false}, {"C:a.xml", false},
      {"sub\\..\\..\\a.xml", false},
  };
  for (const auto& c : cases) EXPECT_EQ(UIDescription::staysInSkin(c.path), c.stays) << c.path;

  std::filesystem::create_directories(folder + "/skin");
  // A valid skin, so only its place outside the skin folder can make the include fail.
  writeFile(folder + "/outside.xml", skinWith("", "outside"));
  UIWizard wizard;
  for (const std::string& path : {std::string("../outside.xml"), folder + "/outside.xml"}) {
    writeFile(folder + "/skin/skin.xml", skinWith(include(path), "main"));
    EXPECT_FALSE(load(wizard, "skin/skin.xml")) << path;
    // This wizard has loaded nothing before, so a refused load leaves it without a description.
    EXPECT_EQ(wizard.currentDescription(), nullptr) << path;
  }
}

TEST_F(UIWizardTest, ValidationErrorNamesTheParsersLine) {
  writeFile(folder + "/broken.xml", "<skin>\n<header>\n<template name=\"t\"/>\n</header>\n</skin>\n");
  UIWizard wizard;
  // A single answer is enough: the load itself only records the error, and the alert appears when
  // showValidationError is called.
  ScriptedAlerts alerts({1});
  EXPECT_FALSE(load(wizard, "broken.xml"));
  wizard.showValidationError();
  ASSERT_EQ(alerts.shown.size(), 1u);
  EXPECT_EQ(alerts.shown[0], std::string("Skin validation failed: Unexpected Tag!\nLine 3"));
}

// Being constructed is enough to be told about reloads; the test below makes no call to register
// it.
class CountingListener : public UIDescriptionListener {
 public:
  void descriptionReloaded() override { ++count; }
  int count = 0;
};

TEST_F(UIWizardTest, ReloadRereadsTheFilesAndTellsEachListenerOnce) {
  writeFile(folder + "/skin.xml", skinWith(include("part.xml"), "first"));
  writeFile(folder + "/part.xml", skinWith("", "part1"));
  // Uses the process-wide wizard, whose state outlives the test, hence the reset at the end.
  UIWizard& wizard = UIWizard::instance();
  CountingListener one;
  CountingListener two;
  EXPECT_FALSE(wizard.reload());  // nothing loaded yet, or no source
  ASSERT_TRUE(load(wizard, "skin.xml"));
  // A first load does not count as a reload, so the listeners hear nothing.
  EXPECT_EQ(one.count, 0);
  EXPECT_EQ(two.count, 0);
  // Only the included file changes, so the reload must read the includes again and not just the
  // main file.
  writeFile(folder + "/part.xml", skinWith("", "part2"));
  ASSERT_TRUE(wizard.reload());
  EXPECT_EQ(one.count, 1);
  EXPECT_EQ(two.count, 1);
  EXPECT_TRUE(hasTemplate(wizard, "part2"));
  EXPECT_FALSE(hasTemplate(wizard, "part1"));
  // The message does the same.
  FMessage message("ReloadDescription");
  EXPECT_EQ(wizard.handleMessage(message), 1);
  EXPECT_EQ(one.count, 2);
  FMessage other("Other");
  // An unknown message is answered with 0, meaning not handled.
  EXPECT_EQ(wizard.handleMessage(other), 0);
  // A reload whose files went bad keeps the description and tells no one.
  writeFile(folder + "/part.xml", "<skin><header><template/></header></skin>");
  EXPECT_FALSE(wizard.reload());
  // Still 2: one from the direct reload and one from the message.
  EXPECT_EQ(one.count, 2);
  EXPECT_TRUE(hasTemplate(wizard, "part2"));
  // Leaves the shared wizard without a description, as later tests in the same process expect to
  // find it.
  wizard.setDescription(nullptr);
}

TEST_F(UIWizardTest, ColourCellsTakeTheDialogBackgroundOfEachSkinLoadedOrReloaded) {
  const auto skinOf = [](const char* colour) {
    return skinWith("", "main", std::string("<color name=\"dialogback\" value=\"") + colour + "\"/>");
  };
  // Registration comes before the first load, so the cells are in place when a skin's colour
  // arrives.
  ASSERT_TRUE(controlclasses::registerColorCell());
  EXPECT_EQ(UColorCell::selectionBackground().toRgb(), 0u) << "no skin yet: black";
  writeFile(folder + "/skin.xml", skinOf("#102030"));
  UIWizard& wizard = UIWizard::instance();
  ASSERT_TRUE(load(wizard, "skin.xml"));
  EXPECT_EQ(UColorCell::selectionBackground().toRgb(), 0x102030u) << "the load";
  // The same file with another colour: a value kept from the first load would still read 0x102030.
  writeFile(folder + "/skin.xml", skinOf("#405060"));
  ASSERT_TRUE(wizard.reload());
  EXPECT_EQ(UColorCell::selectionBackground().toRgb(), 0x405060u) << "the reload";
  wizard.setDescription(nullptr);
}

TEST(UIWizardDefines, WindowsIsAlwaysDefinedAndOthersOnlyWhenAdded) {
  UIWizard wizard;
  EXPECT_TRUE(wizard.isDefined("WINDOWS"));
  EXPECT_FALSE(wizard.isDefined("windows"));
  // Adding and then removing the built-in name must not take it away.
  wizard.addDefine("WINDOWS");
  wizard.removeDefine("WINDOWS");
  EXPECT_TRUE(wizard.isDefined("WINDOWS"));
  wizard.addDefine("windows");
  // Added twice but removed once below: a define is either there or not, and additions are not
  // counted.
  wizard.addDefine("windows");
  EXPECT_TRUE(wizard.isDefined("windows"));
  wizard.removeDefine("windows");
  EXPECT_FALSE(wizard.isDefined("windows"));
}

TEST(UIWizardDefines, AWizardMadeWhileAnEastAsianLanguageIsChosenDefinesLanguageAsia) {
  {
    // The second argument is the language that decides. The two stubs swap the same pair, so the
    // define cannot come from the first. The inner block ends this stub before the next one is
    // made.
    graphics_test::LanguageStub japanese(ITranslator::kEnglish, ITranslator::kJapanese);
    UIWizard wizard;
    EXPECT_TRUE(wizard.isDefined("Language:Asia"));
  }
  graphics_test::LanguageStub english(ITranslator::kJapanese, ITranslator::kEnglish);
  UIWizard wizard;
  EXPECT_FALSE(wizard.isDefined("Language:Asia"));
}

// Confirms "Asked" and denies every other name, so the cases can tell a define from a condition
// that the controller answers.
class DenyingController : public FControllerInterface {
 public:
  UValue* findValue(const char*) override { return nullptr; }
  bool testCondition(const char* name) override { return std::string(name) == "Asked"; }
};

TEST(UIWizardDefines, ConditionsReadLeftToRightWithoutPrecedence) {
  UIWizard wizard;
  wizard.addDefine("B");
  wizard.addDefine("Denied");
  DenyingController controller;
  // Only B and Denied are defined; A and C are not. "A OR NOT B" is false or false, hence false.
  // Without an operator the later term replaces the result, so "A B" is true and "B A" false. A
  // trailing NOT or AND changes nothing, two NOTs cancel out, and empty text is false. "Denied"
  // holds although the controller denies it, since a define is enough.
  const struct {
    const char* condition;
    bool expected;
  } cases[] = {
      {"NOT A AND B", true},  {"A OR NOT B", false}, {"A OR NOT C", true}, {"A NOT", false},
      {"B NOT", true},        {"A B", true},          {"B A", false},       {"", false},
      {"  B\t AND\nB  ", true}, {"B AND", true},      {"NOT NOT B", true},  {"Denied", true},
      {"Asked", true},        {"Asked AND NOT Denied", false},
  };
  for (const auto& c : cases) EXPECT_EQ(wizard.evaluateCondition(c.condition, &controller), c.expected) << c.condition;
  // Without a controller only the defines count, and "Asked" is not one of them.
  EXPECT_FALSE(wizard.evaluateCondition("Asked", nullptr));
}

TEST(UIWizardDefines, EachVariableReplacesItsFirstOccurrenceOnly) {
  UIWizard wizard;
  EXPECT_STREQ(wizard.substituteVariables("cell_i_j_i"), "cell_i_j_i");
  UIWizardVariable outer("i");
  UIWizardVariable inner("j");
  outer.setValue(2);
  inner.setValue(5);
  // The wizard is given the variables' addresses, so both must be popped before they go out of
  // scope.
  wizard.pushVariable(&outer);
  wizard.pushVariable(&inner);
  // i is 2 and j is 5: the first i becomes 2, j becomes 5, and the second i stays as it is.
  EXPECT_STREQ(wizard.substituteVariables("cell_i_j_i"), "cell_2_5_i");
  wizard.addDefine("row2");
  // Conditions are substituted before they are looked up: "rowi" turns into "row2", which is
  // defined. Once the variables are popped, "rowi" is looked up as written and not found.
  EXPECT_TRUE(wizard.evaluateCondition("rowi", nullptr));
  wizard.popVariable();
  wizard.popVariable();
  EXPECT_FALSE(wizard.evaluateCondition("rowi", nullptr));
}

TEST(UIWizardSeams, TheFirstWizardServesLookupsThroughTheActiveWizard) {
  // Asked for first, because creating the process-wide wizard is what puts the two lookups in
  // place.
  UIWizard& wizard = UIWizard::instance();
  ASSERT_NE(ISkinLookup::get(), nullptr);
  ASSERT_NE(ITemplateFactory::get(), nullptr);
  UIWizard* previous = UIWizard::getActive();
  UIWizard other;
  other.parseDescription(
      "<skin><header><info name=\"Skin-Name\" value=\"Other\"/></header><templates><template name=\"own\"/></templates></skin>");
  // The lookup objects stay the same; only the wizard they ask changes, so the template and the
  // skin name now come from the other one.
  UIWizard::setActive(&other);
  EXPECT_TRUE(ITemplateFactory::get()->hasTemplate("own"));
  EXPECT_STREQ(ISkinLookup::get()->getSkinName(), "Other");
  UIWizard::setActive(&wizard);
  EXPECT_FALSE(ITemplateFactory::get()->hasTemplate("own"));
  // Restored before the local wizard is destroyed, so the active pointer does not outlive what it
  // points to.
  UIWizard::setActive(previous);
}

}  // namespace
