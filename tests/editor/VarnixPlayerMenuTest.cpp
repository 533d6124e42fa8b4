// The player's main popup menu and its own commands, and the editor's side of the keyboard: the
// key menu, selecting the zones on a key and the root key.
#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <iomanip>
#include <locale>
#include <sstream>
#include <tuple>
#include <string>
#include <vector>

#include "framework/app/UMenu.h"
#include "framework/core/FMessage.h"
#include "framework/ui/windows/controls/UImage.h"
#include "framework/ui/views/values/UValue.h"
#include "framework/ui/windows/UChildWindow.h"
#include "platform/ui/Headless.h"
#include "plugin/PluginEntry.h"
#include "plugin/VSTPluginInfo.h"
#include "plugin/WebLink.h"
#include "support/VstPath.h"
#include "support/VstSystemHelpers.h"
#include "tests/common/alerts/ScriptedAlerts.h"
#include "tests/common/commands/LastPopupItems.h"
#include "tests/editor/CommandFixture.h"
#include "tests/editor/DialogFixture.h"
#include "tests/editor/views/FakeEditorContent.h"

namespace player_menu_test {

using command_fixture::Commands;
namespace hl = plat::ui::headless;

// "title [key]" per item, "-" per separator, "title: {…}" for a sub-menu, "(off)" when disabled.
std::string describe(UMenu& menu) {
  std::string out;
  for (int32_t i = 0; i < menu.countAll(); ++i) {
    // Separators are items too, so they take up an index. The tests below that fetch items by
    // number rely on this.
    UMenuItem* item = menu.getItem(i);
    if (!out.empty()) out += " | ";
    if (item->isSeparator()) {
      out += "-";
      continue;
    }
    out += item->getTitle().text();
    // The nested menu is described by the same function. The `continue` skips the rest, so a
    // sub-menu's own key text and disabled state do not appear in the result.
    if (UMenu* sub = item->getSubMenu()) {
      out += ": {" + describe(*sub) + "}";
      continue;
    }
    const CmStr key = item->getMenuItemKeyText();
    if (!key.isEmpty()) out += std::string(" [") + key.text() + "]";
    if (!item->isEnabled()) out += " (off)";
  }
  return out;
}

// Kept outside the tests because the document opener is a plain function and cannot capture a
// local list. Tests clear it before each use.
std::vector<std::string> opened;
// Stands in for the system's document opener: it notes the target, with an empty string for null,
// and reports success without opening anything.
bool recordOpened(const char* target) {
  opened.emplace_back(target ? target : "");
  return true;
}

TEST(VarnixPlayerMenu, TheMainMenuListsTheCommandsInOrder) {
  Commands c;
  UMenu menu(UMenu::kPopupMenu);
  c.editor->fillGlobalMenu(menu);
  // "C  1" is the import key's note name before a test sets one. Key 60 prints as "C  3" further
  // down, so two octaves lower makes this key 36. Reload is off because no zone here has an
  // unloaded sample.
  EXPECT_EQ(describe(menu),
            "Clear All... | Clear Current Program... [Del] | - | Load Bank... | Save Bank... | Save as Default Bank | - | "
            "Load Program/Sample(s) (C  1)(Merge)... | Load Sample(s) (Replace)... | Save Program... | - | "
            "Reload Samples (from RAMSave) (off) | - | Upgrade to Varnix | Quillmark on the Web: {Quillmark Home Page | "
            "VarnixPlayer Website | Varnix Website | Product Updates | Users Forum} | - | Help... | Version History... | "
            "- | IMSTA | - | About Content... | About VarnixPlayer...");
  // Each command item fires its command.
  auto* clearAll = dynamic_cast<UCommandMenuItem*>(menu.getItem(0));
  ASSERT_NE(clearAll, nullptr);
  ASSERT_NE(clearAll->getTarget(), nullptr);
  EXPECT_TRUE(clearAll->getTarget()->isKindOf("GCommand"));
}

TEST(VarnixPlayerMenu, TheImportItemFollowsTheImportKeyAndTheReloadItemTheRamSave) {
  Commands c;
  c.editor->setImportKey(60);
  Zone* zone = Commands::addZone(c.program, 36, 40);
  VstPath path("/samples/unloaded.wav");
  zone->changeSamplePath(&path);
  // This flag marks the sample as left out of memory, which gives the reload item something to do
  // and enables it.
  zone->stateFlags |= Zone::kSampleUnloaded;
  UMenu menu(UMenu::kPopupMenu);
  c.editor->fillGlobalMenu(menu);
  // Index 7 counts the separators at 2 and 6.
  EXPECT_STREQ(menu.getItem(7)->getTitle().text(), "Load Program/Sample(s) (C  3)(Merge)...");
  EXPECT_TRUE(menu.getItem(11)->isEnabled());
  // -1 stands for no import key, and the note name then disappears from the title together with
  // its brackets. A second menu is filled because the first keeps the text it was given.
  c.editor->setImportKey(-1);
  UMenu without(UMenu::kPopupMenu);
  c.editor->fillGlobalMenu(without);
  EXPECT_STREQ(without.getItem(7)->getTitle().text(), "Load Program/Sample(s) (Merge)...");
}

TEST(VarnixPlayerMenu, TheWebLinksOfThePluginInfoMakeASubMenuThatOpensTheirAddresses) {
  Commands c;
  auto& info = const_cast<VSTPluginInfo&>(pluginInfo());
  // The plugin info is shared by the whole program, so the title is saved here and put back at the
  // end. Otherwise the test that lists the main menu would depend on which test ran first.
  const CmCharString title = info.menuTitle;
  info.menuTitle.assign("Links");
  info.links.add(new WebLink("Docs", "https://example.org/docs"));
  UMenu menu(UMenu::kPopupMenu);
  c.editor->fillGlobalMenu(menu);
  UMenuItem* links = menu.findItemByTitle("Links");
  ASSERT_NE(links, nullptr);
  ASSERT_NE(links->getSubMenu(), nullptr);
  UMenuItem* docs = links->getSubMenu()->getItem(0);
  // The tag only says that the item is a web link. Which address to open is found by the item's
  // title, as the stray item below shows.
  EXPECT_EQ(docs->getTag(), VarnixPlayerEditor::kWebLinkTag);
  // Has to be in place before an item is selected, so that the address lands in `opened` and no
  // browser starts.
  setVstDocumentOpener(&recordOpened);
  opened.clear();
  EXPECT_TRUE(c.editor->menuItemSelected(docs));
  EXPECT_EQ(opened, std::vector<std::string>{"https://example.org/docs"});
  // A title no link has opens nothing and is still handled.
  UMenuItem stray("Nothing");
  stray.setTag(VarnixPlayerEditor::kWebLinkTag);
  opened.clear();
  EXPECT_TRUE(c.editor->menuItemSelected(&stray));
  EXPECT_TRUE(opened.empty());
  // Takes the recorder out again, then empties the links and restores the title, so later tests
  // meet the info as it was.
  setVstDocumentOpener(nullptr);
  info.links.removeAll();
  info.menuTitle = title;
}

TEST(VarnixPlayerMenu, ARightClickOnTheBackgroundPopsTheMenuAndTheChosenCommandRuns) {
  Commands c;
  // The click below goes through the editor's window, which exists only once the player is open.
  ASSERT_EQ(c.player.open(), 1);
  // Every background the skin's image element makes: plain, and the scaled, repeated and tiled
  // ones a skin paints its header and panels with.
  for (const int32_t style : {0, int32_t{UImage::kScaled}, int32_t{UImage::kRepeatedBoth},
                              int32_t{UImage::kRepeatedHorizontally}, int32_t{UImage::kTiledMargin},
                              int32_t{UImage::kTiledBorder}}) {
    SCOPED_TRACE(style);
    ScriptedAlerts alerts({2});
    // The answer is queued before the click because the menu is popped and answered inside
    // `handleMessage`. By the time that call returns, the menu is already closed.
    hl::answerPopupMenu("Clear All...");
    CmRef<UImage> background(UImage::create(URectCoords{0, 0, 16, 16}, nullptr, style));
    ASSERT_NE(background.get(), nullptr);
    FMessage click("RightMouseClick");
    // The clicked view travels inside the message, which is how the receiver can tell a background
    // from another control.
    click.setObject("MouseView", background.get(), false);
    // The window tells its controller, which is the editor.
    UChildWindow* window = c.editor->getWindow();
    ASSERT_NE(window, nullptr);
    ASSERT_NE(window->getController(), nullptr);
    EXPECT_EQ(window->getController()->handleMessage(click), 1);
    EXPECT_FALSE(c.editor->isMenuOpen());
    // The question appears exactly once and shows that the chosen command really ran, not just
    // that the menu closed.
    EXPECT_EQ(alerts.shown, std::vector<std::string>{"Are you sure you want to clear all Programs?"});
    // Passes only if the queued menu answer was taken, so a style for which no menu pops up fails
    // here.
    EXPECT_TRUE(hl::checkAnswersUsed());
  }
}

TEST(VarnixPlayerMenu, ThePlayerHasNoContextMenusAndAboutContentReturnsToZero) {
  Commands c;
  ASSERT_EQ(c.player.open(), 1);
  EXPECT_FALSE(c.editor->showProgramMenu(c.program, nullptr));
  EXPECT_FALSE(c.editor->showSampleMenu(nullptr));
  EXPECT_FALSE(c.editor->showLoopMenu(nullptr));
  ScriptedAlerts alerts;
  UValue* about = c.editor->findValue("aboutContent");
  ASSERT_NE(about, nullptr);
  about->setValueEx(1, true);
  // The value acts as a push button: it falls back to 0 after its command has run, ready for the
  // next press.
  EXPECT_EQ(about->getValue(), 0);
  EXPECT_EQ(alerts.shown,
            std::vector<std::string>{"Content File(s) not found! Please select \"Locate Content\" in Options Dialog."});
  // "Learn" switches the editor's value; every "Player" command is handled.
  UValue* learn = c.editor->findValue("Learn");
  ASSERT_NE(learn, nullptr);
  // Compared with its earlier state, so the test does not depend on whether learning starts on or
  // off.
  const int32_t before = learn->getValue();
  EXPECT_TRUE(c.editor->interpretCommand("Player", "Learn"));
  EXPECT_NE(learn->getValue(), before);
  EXPECT_TRUE(c.editor->interpretCommand("Player", "Something Else"));
}

// With content files mounted, "About Content" lists them in a dialog of that title instead of the
// notice; its OK button ends it.
TEST(VarnixPlayerMenu, AboutContentListsTheMountedContentFilesInADialog) {
  Commands c;
  ASSERT_EQ(c.player.open(), 1);
  // Nothing passes the fake to the editor explicitly, so it has to exist and hold its files before
  // the command runs.
  FakeEditorContent content;
  content.files = {"/music/Strings.vcf", "/music/Drums/Kits.vcf"};
  ScriptedAlerts alerts;
  alerts.scriptDialogs({ScriptedAlerts::DialogAnswer{1}});
  EXPECT_TRUE(c.editor->interpretCommand("Global", "About Content"));
  // The notice for missing content must not appear as well: the command shows either the notice or
  // the dialog.
  EXPECT_TRUE(alerts.shown.empty());
  ASSERT_EQ(alerts.dialogs.size(), 1u);
  EXPECT_EQ(alerts.dialogs[0].title, "About Content...");
  EXPECT_EQ(alerts.dialogs[0].list, content.files);
  EXPECT_EQ(alerts.unused(), 0);
}

TEST(VarnixPlayerMenu, AboutShowsTheSkinsAboutBoxWithTheVersion) {
  Commands c;
  ASSERT_EQ(c.player.open(), 1);  // the skin and its templates
  // The version, then the day this build was made: a real date, not after today.
  const std::string version = VarnixEditor::versionText();
  const std::string lead = "3.3.0.450 - Built on ";
  // Searching backwards from position 0 can only match at the very start, so this is a test for
  // the prefix.
  ASSERT_EQ(version.rfind(lead, 0), 0u) << version;
  std::tm built{};
  std::istringstream date(version.substr(lead.size()));
  // Month names are read in the classic locale, so "Jan" parses whatever locale the machine uses.
  date.imbue(std::locale::classic());
  date >> std::get_time(&built, "%b %d %Y");
  ASSERT_FALSE(date.fail()) << version;
  // Nothing may follow the date. A text such as "Jan 05 2026 x" would parse but stop before its
  // end.
  EXPECT_TRUE(date.peek() == std::char_traits<char>::eof()) << version;
  const std::time_t now = std::time(nullptr);
  std::tm today{};
  localtime_r(&now, &today);
  // Tuples compare year, then month, then day. The bound is one day past today: on the 14th, a
  // build dated the 15th of the same month still passes.
  EXPECT_LE(std::make_tuple(built.tm_year, built.tm_mon, built.tm_mday),
            std::make_tuple(today.tm_year, today.tm_mon, today.tm_mday + 1))
      << version;
  // `tm_year` counts from 1900, so 126 means 2026.
  EXPECT_GE(built.tm_year + 1900, 2026) << version;
  ScriptedAlerts alerts;
  alerts.scriptDialogs({{}});
  EXPECT_TRUE(c.editor->interpretCommand("Global", "About"));
  ASSERT_EQ(alerts.dialogs.size(), 1u);
  const std::vector<std::string>& texts = alerts.dialogs[0].texts;
  EXPECT_NE(std::find(texts.begin(), texts.end(), "VarnixPlayer"), texts.end());
  std::string title;
  {
    // About is run a second time, with a presenter that sees the window as it opens. The first run
    // checked the texts inside, this one takes the window's name, with an empty string for null.
    dialog_fixture::OpeningPresenter presenter([&](UWindow& window) { title = window.getName() ? window.getName() : ""; });
    EXPECT_TRUE(c.editor->interpretCommand("Global", "About"));
  }
  EXPECT_EQ(title, "About");
}

// ---- Keyboard callbacks ---------------------------------------------------------------------------

std::vector<std::string> titles(UMenu& menu) {
  std::vector<std::string> out;
  // Unlike `describe`, this keeps separators under their raw title, which is why "~-~" turns up in
  // the expected lists.
  for (int32_t i = 0; i < menu.countAll(); ++i) out.emplace_back(menu.getItem(i)->getTitle().text());
  return out;
}

TEST(VarnixEditorKeyboardCallbacks, TheKeyMenuListsTheZonesOnTheKey) {
  Commands c;
  Zone* listed[20] = {};
  {
    UMenu menu(UMenu::kPopupMenu);
    // With no zone on the key the menu holds just the line that names the key and velocity, and
    // the returned count is 0.
    EXPECT_EQ(c.editor->fillKeyMenu(menu, 60, 100, listed), 0);
    EXPECT_EQ(titles(menu), std::vector<std::string>{"Key: C  3 (60), Vel.:100"});
  }
  Commands::addZone(c.program, 55, 65, "Top", 1, 90);
  ProgramNode* folder = c.program->createChild();
  folder->setName("Strings");
  Zone* inner = Commands::addZone(folder, 60, 60, "Viola", 10, 127);
  inner->trigCont[0] = 122;
  // 24 / 127 is key 24, three octaves below 60 ("C  3"), so the menu shows it as "KS=C  0".
  inner->trigLo[0] = 24.0f / 127.0f;
  UMenu menu(UMenu::kPopupMenu);
  // Key 60 lies in 55 to 65 and in 60 to 60, and velocity 64 lies in 1 to 90 and in 10 to 127, so
  // both zones are listed. The one in the folder carries the folder's name in front.
  EXPECT_EQ(c.editor->fillKeyMenu(menu, 60, 64, listed), 2);
  EXPECT_EQ(titles(menu), (std::vector<std::string>{"Top [1 - 90]", "Strings => Viola (KS=C  0) [10 - 127]", "~-~",
                                                    "Clear Key", "~-~", "Key: C  3 (60), Vel.:64"}));
  // Two zones and a separator come first, which puts Clear Key at index 3.
  EXPECT_EQ(menu.getItem(3)->getTag(), VarnixEditor::kClearKeyTag);
}

TEST(VarnixEditorSampleList, TheSampleButtonListsTheProgramsSamplesAndMakesTheChosenOneCurrent) {
  Commands c;
  c.editor->initialize();  // the editor's values, as at its first open
  Zone* first = Commands::addZone(c.program, 36, 47, "Kick");
  Commands::addZone(c.program, 48, 59, "Snare");
  ProgramNode* folder = c.program->createChild();
  folder->setName("Strings");
  Zone* viola = Commands::addZone(folder, 60, 72, "Viola");
  c.instrument->setCurrentZone(first);
  UValue* button = c.editor->findValue("sampleList");
  ASSERT_NE(button, nullptr);
  // The steps build on each other: the last one closes the menu without a choice and so expects
  // the zone chosen by the step before it.
  const struct {
    const char* answer;
    Zone* current;
  } cases[] = {
      {"Strings/1. Viola", viola},
      {"1. Kick", first},
      {"", first},  // closed without a choice
  };
  for (const auto& step : cases) {
    SCOPED_TRACE(step.answer);
    hl::answerPopupMenu(step.answer);
    // Pressing the button pops the list and waits for the answer, so the answer has to be queued
    // first.
    button->editValue(1);
    EXPECT_TRUE(hl::checkAnswersUsed());
    EXPECT_EQ(button->getValue(), 0) << "the button springs back";
    EXPECT_EQ(c.instrument->currentZone(), step.current);
    // The folder first, then the program's own samples by position.
    EXPECT_EQ(command_test::lastPopupItems(), (std::vector<std::string>{"Strings", "1. Kick", "2. Snare"}));
  }
}

TEST(VarnixEditorKeyboardCallbacks, ClearKeyDeletesTheListedZonesWithAnUndoSnapshot) {
  Commands c;
  Commands::addZone(c.program, 55, 65, "On");
  Commands::addZone(c.program, 60, 70, "Also");
  Commands::addZone(c.program, 20, 30, "Off");
  hl::answerPopupMenu("Clear Key");
  c.editor->showKeyMenu(UPointCoords{0, 0}, 60, 100);
  EXPECT_TRUE(hl::checkAnswersUsed());
  // Key 60 lies in "On" (55 to 65) and "Also" (60 to 70) but not in "Off" (20 to 30), so one zone
  // is left.
  ASSERT_EQ(c.program->getZoneCount(), 1);
  EXPECT_STREQ(c.program->zoneAt(0)->name, "Off");
  EXPECT_TRUE(c.editor->interpretCommand("Edit", "Undo"));
  // The program is fetched from the instrument again after the undo, not through the pointer held
  // from before it.
  EXPECT_EQ(c.instrument->getCurrentProgram()->getZoneCount(), 3);
  // The key's line does nothing.
  hl::answerPopupMenu("#1");
  // No zone covers key 10, so its menu offers no Clear Key, and choosing the line that is there
  // must leave all three zones alone.
  c.editor->showKeyMenu(UPointCoords{0, 0}, 10, 100);
  EXPECT_EQ(c.instrument->getCurrentProgram()->getZoneCount(), 3);
}

TEST(VarnixEditorKeyboardCallbacks, SelectingTheZonesOfAKeyAndTheRootKeyOffThePage) {
  Commands c;
  Zone* low = Commands::addZone(c.program, 36, 47, "Low");
  Zone* high = Commands::addZone(c.program, 48, 59, "High");
  // Key 50 falls in "High" (48 to 59). With the second argument false the selection is replaced,
  // so "Low" ends up unselected, and the zone found becomes the current one.
  c.editor->selectKeyZones(50, false, true);
  EXPECT_FALSE(Commands::selected(low));
  EXPECT_TRUE(Commands::selected(high));
  EXPECT_EQ(c.instrument->currentZone(), high);
  // With the second argument true the zone on key 40 joins the selection, and "High" stays
  // selected.
  c.editor->selectKeyZones(40, true, true);
  EXPECT_TRUE(Commands::selected(low) && Commands::selected(high));
  // Key -1 means all zones instead of those on one key. The last argument then decides whether
  // they are deselected, as here, or selected, as in the next call.
  c.editor->selectKeyZones(-1, false, false);
  EXPECT_FALSE(Commands::selected(low) || Commands::selected(high));
  c.editor->selectKeyZones(-1, false, true);
  EXPECT_TRUE(Commands::selected(low) && Commands::selected(high));
  // The player never shows the keyzone page, so the root key stays.
  const int32_t root = low->rootKey;
  c.editor->setRootKey(70);
  // Compared with the value read beforehand, so the check holds whatever root key a new zone
  // starts with.
  EXPECT_EQ(low->rootKey, root);
}

}  // namespace player_menu_test
