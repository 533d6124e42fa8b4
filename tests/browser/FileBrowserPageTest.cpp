// The editor's Browser page from the skin: the editor makes its file browser when the page is
// built, and every control of the page is bound inside its parent, with one file-type button for
// each registered type. The macro page's "Browse" shows it inside the editor's window, where key
// strokes reach the browser's key commands.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <utility>

#include "browser/FileBrowserController.h"
#include "browser/SampleInfoPanel.h"
#include "editor/EditorChildWindow.h"
#include "editor/VarnixEditor.h"
#include "framework/core/FMessage.h"
#include "framework/editing/GTree.h"
#include "framework/editing/GTreeEntry.h"
#include "framework/editing/GFolderViewer.h"
#include "framework/editing/GTreeViewer.h"
#include "framework/runtime/FDefaultPool.h"
#include "framework/runtime/FNFileSystem.h"
#include "framework/runtime/FNPath.h"
#include "framework/ui/skin/UIWizard.h"
#include "framework/ui/windows/UWindow.h"
#include "platform/ui/Headless.h"
#include "platform/ui/WinConstants.h"
#include "platform/ui/Window.h"
#include "tests/common/TestFolders.h"
#include "tests/common/alerts/ScriptedAlerts.h"
#include "tests/editor/PlayerFixture.h"
#include "tests/editor/SkinWalk.h"
#include "tests/platform/ui/HeadlessFixture.h"

namespace {

using skin_walk::Walk;

// The window's messages, then what was posted meanwhile, as the host's idle call runs them.
void drainEditor() {
  ui_test::drainQueue([] { UController::instance->processMessage(); });
  UController::instance->processPendingMessages();
}

// The browse trees' and the browser's settings groups go with the test.
void forgetBrowserSettings() {
  FNFileSystem::instance()->setMountTableText("");
  for (int32_t i = 0; i < 7; ++i) FDefaultPool::instance()->removeDefaults(("browser " + std::to_string(i)).c_str());
  FDefaultPool::instance()->removeDefaults(VarnixEditor::kBrowserController);
}

TEST(FileBrowserControllerPage, TheEditorBuildsTheBrowserPageWithEveryControlBound) {
  VarnixEditor::forgetSkinLoaded();
  editor_fixture::Player player;
  ASSERT_NE(player.editor, nullptr);
  ASSERT_EQ(player.open(), 1);
  UView* page = UIWizard::instance().createView(VarnixEditor::kBrowserTemplate, player.editor, nullptr);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->getFrame().width(), 769);
  EXPECT_EQ(page->getFrame().height(), 460);
  auto* browser = dynamic_cast<FileBrowserController*>(player.editor->findController(VarnixEditor::kBrowserController));
  ASSERT_NE(browser, nullptr) << "the page made the file browser";
  EXPECT_EQ(browser->getImportInstrument(), player.instrument);
  EXPECT_NE(browser->getTreeView(), nullptr);
  EXPECT_NE(browser->getFolderView(), nullptr);

  Walk walk;
  walk.visit(*page, "");
  for (const std::string& view : walk.outside) ADD_FAILURE() << "outside its parent: " << view;
  // The tree views' scroll bars are their own parts, bound to their own scroll values.
  for (const std::string& view : walk.unbound)
    if (view.find("ScrollBar") == std::string::npos) ADD_FAILURE() << "unbound: " << view;
  for (const char* name : {"browseDisc", "browseFiles1", "browseFiles2", "browseFiles3", "zudeVivizo", "zudeVivizoScan",
                           "browseSorted", "play", "autoPlay", "loopPlay", "volume", "position", "import", "filter",
                           "progCategory", "progSubCategory", "up", "refresh"})
    EXPECT_TRUE(walk.bound.count(browser->findValue(name))) << name;
  for (const char* name : {"name", "channels", "size", "length", "loopStart", "loopEnd"})
    EXPECT_TRUE(walk.bound.count(browser->getSampleInfo().findValue(name))) << name;
  EXPECT_TRUE(walk.bound.count(browser->getFavorites().findValue("favoritesMenu")));
  EXPECT_TRUE(walk.bound.count(player.editor->findValue("showMacro"))) << "the way back to the macro page";
  FControllerInterface* tip = player.editor->findController("tipDisplay");
  ASSERT_NE(tip, nullptr);
  EXPECT_TRUE(walk.bound.count(tip->findValue("tipValue")));
  // One button for every registered type (types of one extension share it).
  std::set<std::string> extensions;
  for (const FFileType& type : browser->getFileTypes()) extensions.insert(type.getDosExtension());
  for (const std::string& extension : extensions)
    EXPECT_TRUE(walk.bound.count(browser->getFileTypeButtons().findValue(extension.c_str()))) << extension;
  page->release();
  EXPECT_EQ(browser->getTreeView(), nullptr) << "the views went with the page";
  player.close();
}

// The names below an entry of the browser's tree, as listed now.
std::set<std::string> namesBelow(GTree& tree, GTreeEntry* entry) {
  std::set<std::string> names;
  for (GTreeEntry* sub = entry ? entry->getFirstSubEntry() : nullptr; sub; sub = sub->getNextSibling())
    names.insert(tree.getEntryName(sub));
  return names;
}

// A key typed in the editor's window, as the host's key events arrive there.
void typeKey(ui::Hwnd window, uint32_t virtualKey, intptr_t scan) {
  ui::sendMessage(window, ui::WM_KEYDOWN, virtualKey, scan | 1);
  ui::sendMessage(window, ui::WM_KEYUP, virtualKey, scan | 1 | (intptr_t{3} << 30));
}
constexpr intptr_t kScanF5 = intptr_t{0x3F} << 16;

// The one view the editor's window shows: the page.
UView* shownPage(VarnixPlayerEditor& editor) {
  const std::vector<UView*> shown = editor.getEditorWindow()->getSubviews();
  return shown.size() == 1 ? shown.front() : nullptr;
}

// "Browse" in the macro page's header shows the Browser page inside the editor's window, in
// place of the macro page, once the click has returned; no window of its own opens. F5 typed in
// the editor then refreshes the browsed folder; Backspace and Delete are the browser's while its
// view has the keyboard focus. "Macro" on the page, and the Page commands "Macro" and "Browser",
// switch back and forth; "Global" asks for a page the player has not and changes nothing. The editor opens again on the page it showed, and its close takes the
// browser's views.
TEST(FileBrowserControllerPage, BrowseShowsTheBrowserPageInsideTheEditorAndMacroSwitchesBack) {
  VarnixEditor::forgetSkinLoaded();
  const std::string folder = testing_support::makeTempFolder("browsepage") + "/disc";
  testing_support::writeFile(folder + "/Pads 50%_soft/Warm.wav", "RIFF");
  FNFileSystem::instance()->setMountTableText(("/dev/sdz1 " + folder + " ext4 rw 0 0\n").c_str());
  {
    editor_fixture::Player player;
    ASSERT_NE(player.editor, nullptr);
    ASSERT_EQ(player.open(), 1);
    const auto drain = drainEditor;
    const auto press = [&](const char* name) {
      UValue* value = player.editor->findValue(name);
      ASSERT_NE(value, nullptr) << name;
      value->editValue(1);
      value->editValue(0);
    };
    drain();
    const size_t windowsBefore = hl::countWindows();
    UView* macro = shownPage(*player.editor);
    ASSERT_NE(macro, nullptr);
    EXPECT_EQ(player.editor->getPage(), VarnixEditor::kMacroPage);
    EXPECT_EQ(player.editor->getControllers().findController(VarnixEditor::kBrowserController), nullptr)
        << "no browser before its page";

    press("showBrowser");
    EXPECT_EQ(shownPage(*player.editor), macro) << "the clicked page stays until the click has returned";
    drain();
    EXPECT_EQ(player.editor->getPage(), VarnixEditor::kImportPage);
    auto* browser = dynamic_cast<FileBrowserController*>(player.editor->findController(VarnixEditor::kBrowserController));
    ASSERT_NE(browser, nullptr);
    ASSERT_NE(browser->getTreeView(), nullptr);
    ASSERT_NE(browser->getFolderView(), nullptr);
    UView* page = shownPage(*player.editor);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->getFrame().width(), 769);
    EXPECT_EQ(page->getFrame().height(), 460);
    EXPECT_TRUE(browser->getTreeView()->hasAncestor(page));
    EXPECT_TRUE(browser->getFolderView()->hasAncestor(page));
    EXPECT_EQ(browser->getTreeView()->getWindow(), player.editor->getEditorWindow()) << "inside the editor's window";
    EXPECT_EQ(hl::countWindows(), windowsBefore) << "no panel or other window opened";
    const ui::Hwnd window = player.editor->getEditorWindow()->getHandle();

    // F5 typed in the editor lists the browsed folder again, with the file made since.
    ASSERT_TRUE(browser->goToPath(FNPath((folder + "/Pads 50%_soft").c_str(), FPath::kFolder)));
    GTree& tree = *browser->getInformer()->getTree();
    GTreeEntry* focus = browser->getTreeViewer()->getFocusEntry();
    ASSERT_NE(focus, nullptr);
    EXPECT_STREQ(tree.getEntryName(focus), "Pads 50%_soft");
    testing_support::writeFile(folder + "/Pads 50%_soft/Later.wav", "RIFF");
    EXPECT_EQ(namesBelow(tree, focus).count("Later.wav"), 0u);
    typeKey(window, ui::VK_F1 + 4, kScanF5);
    focus = browser->getTreeViewer()->getFocusEntry();
    ASSERT_NE(focus, nullptr);
    EXPECT_EQ(namesBelow(tree, focus).count("Later.wav"), 1u) << "F5 in the editor refreshed the folder";

    // Backspace and Delete, which the player binds to clearing the current program, are the
    // browser's while its view has the keyboard focus: up a folder, and delete from disk after
    // asking (answered Cancel: the folder stays).
    {
      ScriptedAlerts alerts({2, 2});
      UController::instance->setFocusView(browser->getTreeViewer());
      GTreeEntry* shown = browser->getTreeViewer()->getFocusEntry();
      ASSERT_EQ(shown, focus);
      typeKey(window, ui::VK_DELETE, intptr_t{0x53} << 16 | intptr_t{1} << 24);
      EXPECT_TRUE(std::filesystem::exists(folder + "/Pads 50%_soft/Later.wav")) << "Cancel deletes nothing";
      typeKey(window, ui::VK_BACK, intptr_t{0x0E} << 16);
      EXPECT_EQ(browser->getTreeViewer()->getFocusEntry(), shown->getParentEntry()) << "up a level";
      for (const std::string& text : alerts.shown)
        EXPECT_EQ(text.find("clear the current Program"), std::string::npos) << text;
      EXPECT_EQ(alerts.shown.size(), 1u) << "Delete asked once, about the folder";
    }

    // "Macro" on the page: the macro page again, and the browser's views are gone.
    press("showMacro");
    drain();
    EXPECT_EQ(player.editor->getPage(), VarnixEditor::kMacroPage);
    EXPECT_EQ(browser->getTreeView(), nullptr);
    ASSERT_NE(shownPage(*player.editor), nullptr);
    // The Page commands as the command router carries them out: "Browser" and "Macro" switch;
    // "Global", a page the player has not, leaves the page shown.
    const struct {
      const char* name;
      int32_t page;
    } commands[] = {{"Browser", VarnixEditor::kImportPage},
                    {"Global", VarnixEditor::kImportPage},
                    {"Macro", VarnixEditor::kMacroPage},
                    {"Global", VarnixEditor::kMacroPage},
                    {"Browser", VarnixEditor::kImportPage}};
    for (const auto& command : commands) {
      EXPECT_TRUE(player.editor->interpretCommand("Page", command.name)) << command.name;
      drain();
      EXPECT_EQ(player.editor->getPage(), command.page) << command.name;
      EXPECT_EQ(browser->getTreeView() != nullptr, command.page == VarnixEditor::kImportPage) << command.name;
    }
    EXPECT_EQ(hl::countWindows(), windowsBefore);

    // Closed on the Browser page, the editor opens on it again; its close takes the views.
    player.close();
    EXPECT_EQ(browser->getTreeView(), nullptr) << "the browser's views went with the window";
    ASSERT_EQ(player.open(), 1);
    EXPECT_EQ(player.editor->getPage(), VarnixEditor::kImportPage);
    ASSERT_NE(shownPage(*player.editor), nullptr);
    EXPECT_NE(browser->getTreeView(), nullptr) << "opened on the page it showed";
    EXPECT_EQ(browser->getTreeView()->getWindow(), player.editor->getEditorWindow());
    player.close();
    drain();
    EXPECT_EQ(browser->getTreeView(), nullptr);
  }
  forgetBrowserSettings();
}

// A favorite chosen on the Browser page takes the tree to its folder and shows it: the folder's
// row, far below what the tree showed, is scrolled into the tree's view.
TEST(FileBrowserControllerPage, AChosenFavoriteScrollsTheTreeToItsFolder) {
  VarnixEditor::forgetSkinLoaded();
  const std::string folder = testing_support::makeTempFolder("favoritescroll") + "/disc";
  for (int32_t i = 0; i < 60; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "Set %02d", i);
    testing_support::writeFile(folder + "/" + name + "/Deep/.keep", "");
  }
  FNFileSystem::instance()->setMountTableText(("/dev/sdz1 " + folder + " ext4 rw 0 0\n").c_str());
  {
    editor_fixture::Player player;
    ASSERT_NE(player.editor, nullptr);
    ASSERT_EQ(player.open(), 1);
    ASSERT_TRUE(player.editor->interpretCommand("Page", "Browser"));
    drainEditor();
    auto* browser = dynamic_cast<FileBrowserController*>(player.editor->findController(VarnixEditor::kBrowserController));
    ASSERT_NE(browser, nullptr);
    GTreeViewer* viewer = browser->getTreeViewer();
    ASSERT_NE(viewer, nullptr);
    // Far down the tree, then back near its top.
    for (const auto& [set, far] : {std::pair{"Set 57", true}, std::pair{"Set 03", false}}) {
      SCOPED_TRACE(set);
      FMessage chosen("favoriteSelected");
      chosen.setObject("path", new FNPath((folder + "/" + set + "/Deep").c_str(), FPath::kFolder), true);
      EXPECT_EQ(browser->handleMessage(chosen), 1);
      drainEditor();
      GTreeEntry* focus = viewer->getFocusEntry();
      ASSERT_NE(focus, nullptr);
      ASSERT_STREQ(browser->getInformer()->getTree()->getEntryName(focus), "Deep");
      const int32_t row = viewer->rowOfEntry(focus);
      if (far) {
        ASSERT_GT(row, 20) << "below what the tree shows at its top";
      }
      URectCoords visible;
      ASSERT_TRUE(viewer->getVisibleRect(visible));
      EXPECT_GE(viewer->rowTop(row), visible.top);
      EXPECT_LE(viewer->rowTop(row) + GTreeViewerBase::kRowHeight, visible.bottom);
    }
    player.close();
  }
  forgetBrowserSettings();
}

// On the Browser page inside the editor, a WAV Shift-dragged (by its name) from the folder pane onto
// a folder row of another volume is copied there, after "Copy" in the question.
TEST(FileBrowserControllerPage, AWavShiftDraggedOnAFolderRowOfAnotherVolumeIsCopiedThere) {
  VarnixEditor::forgetSkinLoaded();
  const std::string folder = testing_support::makeTempFolder("pagedrop") + "/disc";
  testing_support::writeFile(folder + "/Sounds/Loop.wav", "RIFF");
  testing_support::writeFile(folder + "/Sounds/Disk/.keep", "");
  FNFileSystem::instance()->setMountTableText(
      ("/dev/sdz1 " + folder + " ext4 rw 0 0\n/dev/sdz2 " + folder + "/Sounds/Disk ext4 rw 0 0\n").c_str());
  {
    editor_fixture::Player player;
    ASSERT_NE(player.editor, nullptr);
    // A host window of its own where no earlier test's window lies, so the pointer finds this one.
    player.parent = hl::hostWindow(ui::Rect{1000, 300, 1900, 1000}, "HostEditorFrame");
    ASSERT_EQ(player.open(), 1);
    const auto drain = drainEditor;
    ASSERT_TRUE(player.editor->interpretCommand("Page", "Browser"));
    drain();
    auto* browser = dynamic_cast<FileBrowserController*>(player.editor->findController(VarnixEditor::kBrowserController));
    ASSERT_NE(browser, nullptr);
    ASSERT_TRUE(browser->goToPath(FNPath((folder + "/Sounds").c_str(), FPath::kFolder)));
    drain();
    GFolderViewer* pane = browser->getFolderViewer();
    ASSERT_NE(pane, nullptr);
    ASSERT_EQ(pane->getRowCount(), 2) << "Disk, Loop.wav";
    const auto screenOf = [&](UPointCoords p) {
      pane->localToScreen(p);
      return ui::Point{p.x, p.y};
    };
    ScriptedAlerts alerts({1});
    // Pressed on the file, moved past the drag threshold, Shift down on the way, released on Disk.
    const ui::Point from = screenOf({30, pane->rowTop(1) + 8}), to = screenOf({30, pane->rowTop(0) + 8});
    // Well apart from any click before, so the press is no second click of a double click.
    hl::wait(1000);
    hl::moveTo(from);
    drainEditor();
    hl::press();
    for (int32_t step = 1; step <= 8; ++step) {
      hl::moveTo(ui::Point{from.x + step * 2, from.y + (to.y - from.y) * step / 8});
      hl::wait(20);
      if (step == 4) hl::keyDown(ui::VK_SHIFT);
    }
    hl::moveTo(to);
    hl::wait(20);
    hl::release();
    drain();
    hl::keyUp(ui::VK_SHIFT);
    drain();
    EXPECT_TRUE(std::filesystem::exists(folder + "/Sounds/Disk/Loop.wav")) << "copied onto the row's folder";
    EXPECT_TRUE(std::filesystem::exists(folder + "/Sounds/Loop.wav")) << "a copy, not a move";
    EXPECT_EQ(alerts.shown.size(), 1u);
    player.close();
  }
  forgetBrowserSettings();
}

}  // namespace
