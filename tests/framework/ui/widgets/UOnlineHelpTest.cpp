// The online help: the help map's grammar as a table, the map file, the localised documents, the
// refused document names, the viewer calls a topic, the contents and the index make, the held
// modifiers, the manuals, and the help button and help switch that open their topics.
#include "framework/ui/widgets/UOnlineHelp.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "framework/ui/graphics/ITranslator.h"
#include "framework/ui/views/values/UValueKinds.h"
#include "framework/ui/widgets/UHelpButton.h"
#include "framework/ui/windows/UModalDialog.h"
#include "platform/ui/HelpViewer.h"
#include "tests/common/alerts/ScriptedAlerts.h"
#include "tests/common/TestFolders.h"
#include "tests/framework/ui/graphics/LanguageStub.h"
#include "tests/framework/ui/widgets/SwitchTestSupport.h"

namespace {

using namespace switch_test;
using Topics = std::map<std::string, std::string>;

// One row of the grammar table: the text to parse, whether the parser should reach its end, and
// the topics and documents it should have collected by then.
struct MapCase {
  const char* name;
  // Null selects the text built from the overlong key and value in the loop below.
  const char* text;
  bool complete;
  Topics topics;
  std::vector<std::string> documents;
};

TEST(HelpMapParse, TheGrammarGivesTopicsAndDocuments) {
  // 300 characters are more than the 255 a key or value may keep, so both must come back
  // shortened.
  const std::string longKey(300, 'k');
  const std::string longValue(300, 'v');
  // A topic's value starts with the index of the last document declared before it: "<A>", "<B>"
  // and then "t: p" give "[1]p". Without a declaration there is no prefix. The second colon in "c:
  // d:e" stops the parser with false, so "a" is kept while "c" and the later "f" are missing.
  const MapCase cases[] = {
      {"a declaration and a topic", "<Main>\r\nMixer Panel:   mixer.htm\r\n", true,
       {{"Mixer Panel", "[0]mixer.htm"}}, {"Main"}},
      {"trailing blanks dropped, inner kept", "Key  word   :  a  page   \n", true, {{"Key  word", "a  page"}}, {}},
      {"no colon, or only blanks after it", "just words\nkey:    \nkey2:\n", true, {}, {}},
      {"comments", "// a: b\n  //c: d\nx: y", true, {{"x", "y"}}, {}},
      {"a single slash starts a key", "/x: page\n", true, {{"/x", "page"}}, {}},
      {"the first definition wins", "t: one\nt: two\n", true, {{"t", "one"}}, {}},
      {"a colon inside a value stops", "a: b\nc: d:e\nf: g\n", false, {{"a", "b"}}, {}},
      {"the second document's prefix", "<A>\n<B>\nt: p\n", true, {{"t", "[1]p"}}, {"A", "B"}},
      {"the end ends a value", "t: p", true, {{"t", "p"}}, {}},
      {"a slash at the very end", "t: p\n/", true, {{"t", "p"}}, {}},
      {"keys and values cut at 255", nullptr, true, {{std::string(255, 'k'), std::string(255, 'v')}}, {}},
  };
  for (const MapCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string text = c.text ? std::string(c.text) : longKey + ": " + longValue + "\n";
    // New for each case, so no topics are carried over from the one before.
    UHelpMapContents parsed;
    EXPECT_EQ(UOnlineHelp::parseHelpMap(text, parsed), c.complete);
    EXPECT_EQ(parsed.topics, c.topics);
    EXPECT_EQ(parsed.documents, c.documents);
  }
}

TEST(HelpMapParse, DocumentNamesThatLeaveTheHelpFolderAreUnsafe) {
  // Separators of either kind, a drive colon and the parent folder are refused, wherever they
  // stand in the name.
  for (const char* bad : {"../x", "a/b", "a\\b", "/etc/passwd", "C:x", "..", ""})
    EXPECT_FALSE(UOnlineHelp::isSafeDocumentName(bad)) << bad;
  // Single dots are allowed, both before an extension and inside a name.
  for (const char* good : {"Main", "Main.chm", "Main_de", "a.b.c"}) EXPECT_TRUE(UOnlineHelp::isSafeDocumentName(good)) << good;
}

// Gives each test a module folder of its own, helpers to write the help map there, and a readable
// form of the calls the help makes to the viewer.
class OnlineHelpTest : public SwitchFixture {
 protected:
  ScriptedAlerts alerts;
  void SetUp() override {
    SwitchFixture::SetUp();
    module = testing_support::makeTempFolder("help");
    // The pointer comes from a member, so the folder's name stays valid until TearDown takes it
    // back.
    UOnlineHelp::setModuleFolder(module.c_str());
    alerts.shown.clear();
  }
  void TearDown() override {
    // The help goes first, while its folder is still set. Its end also changes the viewer's state,
    // so the recorded calls are cleared only after it.
    UOnlineHelp::releaseInstance();
    UOnlineHelp::setModuleFolder(nullptr);
    ui::headless::clearHelpViewerCalls();
    SwitchFixture::TearDown();
  }
  void writeMap(const std::string& text) { testing_support::writeFile(module + "/Help/help map.txt", text); }
  std::string helpFile(const char* name) const { return module + "/Help/" + name; }
  // The viewer's calls after loading, as "command file".
  static std::vector<std::string> viewerCalls() {
    std::vector<std::string> out;
    for (const ui::HelpViewerCall& call : ui::headless::helpViewerCalls())
      out.push_back(std::to_string(call.command) + " " + call.file);
    return out;
  }
  // Builds an expected entry in the same form as viewerCalls, so that the two lists can be
  // compared directly.
  static std::string call(uint32_t command, const std::string& file) { return std::to_string(command) + " " + file; }

  std::string module;
};

TEST_F(OnlineHelpTest, WithoutTheMapNothingLoadsAndTopicsAlert) {
  EXPECT_FALSE(UOnlineHelp::loadHelpMap());
  // The failed load still leaves an instance behind. That is why the topic below raises an alert.
  ASSERT_NE(UOnlineHelp::getInstance(), nullptr);
  EXPECT_FALSE(UOnlineHelp::openTopic("anything"));
  EXPECT_EQ(alerts.shown, std::vector<std::string>({"Could not find the manual !\n"}));
  // Only the viewer's start was asked for.
  EXPECT_EQ(viewerCalls(), std::vector<std::string>({call(ui::HH_INITIALIZE, "")}));
}

TEST_F(OnlineHelpTest, TopicsContentsAndIndexReachTheViewerClosingAllOnADocumentChange) {
  // The extension is optional in the map: "Main" and "Second.chm" both end up as .chm files.
  // "Later" follows the second declaration and so belongs to that document.
  writeMap("<Main>\n<Second.chm>\nLater: later.htm\n");
  ASSERT_TRUE(UOnlineHelp::loadHelpMap());
  UOnlineHelp* help = UOnlineHelp::getInstance();
  ASSERT_NE(help, nullptr);
  EXPECT_EQ(help->getDocuments(), std::vector<std::string>({"Main", "Second.chm"}));
  ui::headless::clearHelpViewerCalls();
  // "toc" and "index" are not in this map. They open the contents and the index of the first
  // document.
  EXPECT_TRUE(UOnlineHelp::openTopic("toc"));
  EXPECT_TRUE(UOnlineHelp::openTopic("index"));
  EXPECT_TRUE(UOnlineHelp::openTopic("Later"));
  EXPECT_TRUE(UOnlineHelp::openTopic("Later"));
  EXPECT_TRUE(UOnlineHelp::openTopic("toc"));
  EXPECT_FALSE(UOnlineHelp::openTopic("Unknown"));
  const std::string main = helpFile("Main.chm"), second = helpFile("Second.chm");
  // A close comes before the first document and at every change: from Main to Second and back. The
  // index after the contents and the repeated "Later" stay in their document and close nothing.
  // The unknown topic makes no call.
  EXPECT_EQ(viewerCalls(), std::vector<std::string>({
                               call(ui::HH_CLOSE_ALL, ""),
                               call(ui::HH_DISPLAY_TOC, main),
                               call(ui::HH_DISPLAY_INDEX, main),
                               call(ui::HH_CLOSE_ALL, ""),
                               call(ui::HH_DISPLAY_TOPIC, second + "::later.htm"),
                               call(ui::HH_DISPLAY_TOPIC, second + "::later.htm"),
                               call(ui::HH_CLOSE_ALL, ""),
                               call(ui::HH_DISPLAY_TOC, main),
                           }));
  // Entry 0 is the close, so entry 1 is the first call that shows something, and it is owned by
  // the frame window.
  EXPECT_EQ(ui::headless::helpViewerCalls()[1].owner, controller->getFrameWindow());
}

// The viewer's state as the help's calls leave it: a session from the help's start to its end, one
// window per document shown, moved to each topic's page of its document and kept by the contents
// and the index, all closed when another document is shown and when the help ends.
TEST_F(OnlineHelpTest, TheViewerKeepsOneWindowPerDocumentUntilTheHelpClosesThemAndEndsItsSession) {
  // Reads the open windows anew at each call, as "document at page".
  auto windows = [] {
    std::vector<std::string> out;
    for (const ui::OpenHelpViewer& window : ui::helpViewerState().windows)
      out.push_back(window.document + " at " + window.page);
    return out;
  };
  // Sessions are counted against this starting number, so any that were already open do not
  // matter.
  const size_t before = ui::helpViewerState().sessions;
  writeMap("<Main>\nFirst: first.htm\nOther: other.htm#part\n<Second>\nLater: later.htm\n");
  ASSERT_TRUE(UOnlineHelp::loadHelpMap());
  EXPECT_EQ(ui::helpViewerState().sessions, before + 1);
  EXPECT_TRUE(windows().empty());
  const std::string main = helpFile("Main.chm"), second = helpFile("Second.chm");
  struct Step {
    const char* topic;
    std::vector<std::string> open;
  };
  // Contents and index leave an open window's page alone: after "Other", "index" still stands at
  // other.htm#part. The last "toc" comes from the second document, so Main gets a new window
  // without a page.
  const Step steps[] = {{"toc", {main + " at "}},
                        {"First", {main + " at first.htm"}},
                        {"Other", {main + " at other.htm#part"}},
                        {"index", {main + " at other.htm#part"}},
                        {"First", {main + " at first.htm"}},
                        {"Later", {second + " at later.htm"}},
                        {"Later", {second + " at later.htm"}},
                        {"toc", {main + " at "}}};
  for (const Step& step : steps) {
    SCOPED_TRACE(step.topic);
    EXPECT_TRUE(UOnlineHelp::openTopic(step.topic));
    EXPECT_EQ(windows(), step.open);
  }
  // A copy is a session of its own.
  UOnlineHelp* copy = new UOnlineHelp(*UOnlineHelp::getInstance());
  EXPECT_EQ(ui::helpViewerState().sessions, before + 2);
  copy->release();
  EXPECT_EQ(ui::helpViewerState().sessions, before + 1);
  EXPECT_TRUE(windows().empty()) << "a help that goes closes every window of the viewer";
  // The original's session is still running, so it can open a window again after the copy is gone.
  EXPECT_TRUE(UOnlineHelp::openTopic("Later"));
  UOnlineHelp::releaseInstance();
  EXPECT_EQ(ui::helpViewerState().sessions, before);
  EXPECT_TRUE(windows().empty());
}

TEST_F(OnlineHelpTest, ReferencesOutOfRangeOrUnclosedFallBackToADocument) {
  // This first load supplies the documents A and B. The second map declares none, and its topics
  // are resolved against these two.
  writeMap("<A>\n<B>\n");
  ASSERT_TRUE(UOnlineHelp::loadHelpMap());
  // Values written without a declaration's prefix, as a map of several parts could.
  writeMap("far: [9]far.htm\nbelow: [-3]below.htm\nopen: [1page.htm\n");
  ASSERT_TRUE(UOnlineHelp::loadHelpMap());
  ui::headless::clearHelpViewerCalls();
  EXPECT_TRUE(UOnlineHelp::openTopic("far"));
  EXPECT_TRUE(UOnlineHelp::openTopic("below"));
  EXPECT_TRUE(UOnlineHelp::openTopic("open"));
  // With two documents, index 9 falls back to the last one, B, and -3 to the first, A.
  // "[1page.htm" has no closing bracket, so it is not read as a reference: the whole text becomes
  // a page of A, and no close is needed because A is already shown.
  EXPECT_EQ(viewerCalls(), std::vector<std::string>({
                               call(ui::HH_CLOSE_ALL, ""),
                               call(ui::HH_DISPLAY_TOPIC, helpFile("B.chm") + "::far.htm"),
                               call(ui::HH_CLOSE_ALL, ""),
                               call(ui::HH_DISPLAY_TOPIC, helpFile("A.chm") + "::below.htm"),
                               call(ui::HH_DISPLAY_TOPIC, helpFile("A.chm") + "::[1page.htm"),
                           }));
}

TEST_F(OnlineHelpTest, ALocalisedDocumentReplacesThePlainOneAndUnsafeNamesAreNeverOpened) {
  graphics_test::LanguageStub german(0, 0);
  german.languageCode = "de";
  writeMap("<Main>\nm: m.htm\n<Other>\no: o.htm\n<../x>\nbad: p.htm\n");
  // An empty file is enough, since only its presence decides. It has to exist before the map is
  // loaded, because the names are settled then.
  testing_support::writeFile(helpFile("Main_de.chm"), "");
  ASSERT_TRUE(UOnlineHelp::loadHelpMap());
  // "Other" has no German file and keeps its plain name. "../x" stays in the list, so the indexes
  // of the topics still match, and is refused only when a topic asks for it.
  EXPECT_EQ(UOnlineHelp::getInstance()->getDocuments(), std::vector<std::string>({"Main_de", "Other", "../x"}));
  ui::headless::clearHelpViewerCalls();
  EXPECT_TRUE(UOnlineHelp::openTopic("m"));
  EXPECT_TRUE(UOnlineHelp::openTopic("o"));
  // The refusal comes before any viewer call, so the list below does not even show a close for it.
  EXPECT_FALSE(UOnlineHelp::openTopic("bad"));
  EXPECT_EQ(viewerCalls(), std::vector<std::string>({
                               call(ui::HH_CLOSE_ALL, ""),
                               call(ui::HH_DISPLAY_TOPIC, helpFile("Main_de.chm") + "::m.htm"),
                               call(ui::HH_CLOSE_ALL, ""),
                               call(ui::HH_DISPLAY_TOPIC, helpFile("Other.chm") + "::o.htm"),
                           }));
}

TEST_F(OnlineHelpTest, ShiftAltAndCtrlHeldShowTheTopicInsteadOfOpeningIt) {
  writeMap("<Main>\nt: t.htm\n");
  ASSERT_TRUE(UOnlineHelp::loadHelpMap());
  ui::headless::clearHelpViewerCalls();
  // All three keys have to be down together. The drain lets the key state arrive before the topic
  // is opened.
  hl::keyDown(ui::VK_SHIFT);
  hl::keyDown(ui::VK_MENU);
  hl::keyDown(ui::VK_CONTROL);
  drain();
  EXPECT_TRUE(UOnlineHelp::openTopic("t"));
  // With Ctrl up, Shift and Alt alone no longer hold the topic back, and it opens in the viewer.
  hl::keyUp(ui::VK_CONTROL);
  drain();
  EXPECT_TRUE(UOnlineHelp::openTopic("t"));
  // Releases the remaining keys, so that none is still held when the test ends.
  hl::keyUp(ui::VK_MENU);
  hl::keyUp(ui::VK_SHIFT);
  drain();
  EXPECT_EQ(alerts.shown, std::vector<std::string>({"t"}));
  EXPECT_EQ(viewerCalls(), std::vector<std::string>({call(ui::HH_CLOSE_ALL, ""),
                                                     call(ui::HH_DISPLAY_TOPIC, helpFile("Main.chm") + "::t.htm")}));
}

TEST_F(OnlineHelpTest, ManualsOpenLocalisedThenPlainAndAMissingOneAlertsWithItsPath) {
  graphics_test::LanguageStub german(0, 0);
  german.languageCode = "de";
  // Guide exists only in German and Plain only without a language, so each manual takes a
  // different one of the two lookups.
  testing_support::writeFile(module + "/documentation/Guide_de.pdf", "");
  testing_support::writeFile(module + "/documentation/Plain.pdf", "");
  EXPECT_TRUE(UOnlineHelp::openDocumentation("Guide"));
  EXPECT_TRUE(UOnlineHelp::openDocumentation("Plain"));
  EXPECT_FALSE(UOnlineHelp::openDocumentation("Missing"));
  EXPECT_EQ(viewerCalls(),
            std::vector<std::string>({call(ui::HelpViewerCall::kShellOpen, module + "/documentation/Guide_de.pdf"),
                                      call(ui::HelpViewerCall::kShellOpen, module + "/documentation/Plain.pdf")}));
  // The alert names the plain path and not the localised one that was tried as well.
  EXPECT_EQ(alerts.shown,
            std::vector<std::string>({"Could not find the manual !\n" + module + "/documentation/Missing.pdf"}));
}

TEST_F(OnlineHelpTest, HelpControlsSetTheWindowTopicAndOpenTheirTopicWhenPressed) {
  // Before the help exists a press opens nothing.
  auto* early = window->add(new UHelpButton(URectCoords{10, 10, 90, 34}, 0, nullptr, "t"));
  EXPECT_STREQ(early->getTitle(), "Help");
  EXPECT_STREQ(window->window->getHelpTopic().text(), "t");
  hl::click(ui::Point{130, 120});
  drain();
  EXPECT_TRUE(ui::headless::helpViewerCalls().empty());

  // One declaration stands above all three topics, so they share a document and only the first
  // opening has to close anything.
  writeMap("<Main>\nt: t.htm\nw: w.htm\ns: s.htm\n");
  ASSERT_TRUE(UOnlineHelp::loadHelpMap());
  EXPECT_TRUE(UModalDialog::isOnlineHelpAvailable());
  ui::headless::clearHelpViewerCalls();
  hl::click(ui::Point{130, 120});
  drain();
  // A button without a topic opens the window's; a switch opens only its own.
  early->setHelpTopic("");
  window->window->setHelpTopic("w");
  hl::click(ui::Point{130, 120});
  drain();
  auto* helpSwitch = window->add(new UHelpSwitch(URectCoords{10, 50, 90, 74}, "?", "s", nullptr));
  EXPECT_STREQ(window->window->getHelpTopic().text(), "s");
  // The switch sits 40 pixels below the button, at y 50 against 10, and so does the click, at 160
  // against 120.
  hl::click(ui::Point{130, 160});
  drain();
  // The window's topic is still "s" here. The press adds no second call for s.htm, which shows
  // that the switch does not fall back to it.
  helpSwitch->setHelpTopic("");
  hl::click(ui::Point{130, 160});
  drain();
  // F1 opens the window's topic.
  window->window->setHelpTopic("t");
  UKeyCode f1;
  f1.virtualKey = UKeyCode::kF1;
  EXPECT_TRUE(window->window->keyDown(f1));
  const std::string main = helpFile("Main.chm");
  // The five calls are one close followed by the button's own topic, the window's topic through
  // the button, the switch's topic, and the window's topic through F1.
  EXPECT_EQ(viewerCalls(), std::vector<std::string>({call(ui::HH_CLOSE_ALL, ""),
                                                     call(ui::HH_DISPLAY_TOPIC, main + "::t.htm"),
                                                     call(ui::HH_DISPLAY_TOPIC, main + "::w.htm"),
                                                     call(ui::HH_DISPLAY_TOPIC, main + "::s.htm"),
                                                     call(ui::HH_DISPLAY_TOPIC, main + "::t.htm")}));
}

}  // namespace
