// The editor's Browser page from the skin: the editor makes its file browser when the page is
// built, and every control of the page is bound inside its parent, with one file-type button for
// each registered type. The macro page's "Browse" opens it in a floating panel beside the editor,
// whose key strokes reach the browser's key commands.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "browser/FileBrowserController.h"
#include "browser/FloatingPanelKeyHook.h"
#include "browser/SampleInfoPanel.h"
#include "editor/EditorChildWindow.h"
#include "editor/VarnixEditor.h"
#include "framework/editing/GTree.h"
#include "framework/editing/GTreeEntry.h"
#include "framework/editing/GTreeViewer.h"
#include "framework/runtime/FDefaultPool.h"
#include "framework/runtime/FNFileSystem.h"
#include "framework/runtime/FNPath.h"
#include "framework/ui/skin/UIWizard.h"
#include "framework/ui/windows/UWindow.h"
#include "platform/ui/WinConstants.h"
#include "platform/ui/Window.h"
#include "tests/common/TestFolders.h"
#include "tests/common/alerts/ScriptedAlerts.h"
#include "tests/editor/PlayerFixture.h"
#include "tests/editor/SkinWalk.h"
#include "tests/platform/ui/HeadlessFixture.h"

namespace {

using skin_walk::Walk;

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

// "Browse" in the macro page's header: the Browser page in a floating panel, a window of the
// framework's panel class right of the editor's, with the key hook in front of its procedure:
// F5 typed there refreshes the browsed folder. The editor's own page stays the macro page; a
// second "Browse" keeps the one panel, one the user closed is made anew, and the editor's close
// takes it and the browser's views with it.
TEST(FileBrowserControllerPage, BrowseOpensThePageInAFloatingPanelBesideTheEditorThatGoesWithIt) {
  VarnixEditor::forgetSkinLoaded();
  const std::string folder = testing_support::makeTempFolder("browsepanel") + "/disc";
  testing_support::writeFile(folder + "/Pads 50%_soft/Warm.wav", "RIFF");
  FNFileSystem::instance()->setMountTableText(("/dev/sdz1 " + folder + " ext4 rw 0 0\n").c_str());
  {
    editor_fixture::Player player;
    ASSERT_NE(player.editor, nullptr);
    ASSERT_EQ(player.open(), 1);
    UValue* browse = player.editor->findValue("showBrowser");
    ASSERT_NE(browse, nullptr);
    const auto press = [&] {
      browse->editValue(1);
      browse->editValue(0);
    };
    EXPECT_EQ(player.editor->getBrowserPanel(), nullptr);
    press();
    UWindow* panel = player.editor->getBrowserPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(ui::getClassName(panel->getHandle()), "QuillmarkPanelWindowClass");
    EXPECT_EQ(reinterpret_cast<ui::WndProc>(ui::getWindowLong(panel->getHandle(), ui::GWL_WNDPROC)), &floatingPanelKeyHook);
    EXPECT_STREQ(panel->getName(), "Browser");
    ui::Rect client{}, outer{}, editorRect{};
    ASSERT_TRUE(ui::getClientRect(panel->getHandle(), client));
    EXPECT_EQ(client.width(), 769);
    EXPECT_EQ(client.height(), 460);
    ASSERT_TRUE(ui::getWindowRect(panel->getHandle(), outer));
    ASSERT_TRUE(ui::getWindowRect(player.editor->getEditorWindow()->getHandle(), editorRect));
    EXPECT_GT(outer.left, editorRect.right) << "right of the editor";
    EXPECT_EQ(outer.top, editorRect.top);
    EXPECT_EQ(player.editor->getPage(), VarnixEditor::kMacroPage);

    auto* browser = dynamic_cast<FileBrowserController*>(player.editor->findController(VarnixEditor::kBrowserController));
    ASSERT_NE(browser, nullptr);
    ASSERT_NE(browser->getTreeView(), nullptr);
    EXPECT_EQ(browser->getTreeView()->getWindow(), panel) << "the page's views are the panel's";
    press();
    EXPECT_EQ(player.editor->getBrowserPanel(), panel) << "one panel";

    // A key typed in the panel: F5 lists the browsed folder again, with the file made since.
    ASSERT_TRUE(browser->goToPath(FNPath((folder + "/Pads 50%_soft").c_str(), FPath::kFolder)));
    GTree& tree = *browser->getInformer()->getTree();
    GTreeEntry* focus = browser->getTreeViewer()->getFocusEntry();
    ASSERT_NE(focus, nullptr);
    EXPECT_STREQ(tree.getEntryName(focus), "Pads 50%_soft");
    testing_support::writeFile(folder + "/Pads 50%_soft/Later.wav", "RIFF");
    EXPECT_EQ(namesBelow(tree, focus).count("Later.wav"), 0u);
    constexpr intptr_t kF5Down = 0x003F0001;  // repeat 1, scan code of F5
    ui::sendMessage(panel->getHandle(), ui::WM_KEYDOWN, ui::VK_F1 + 4, kF5Down);
    ui::sendMessage(panel->getHandle(), ui::WM_KEYUP, ui::VK_F1 + 4, kF5Down | (intptr_t{3} << 30));
    focus = browser->getTreeViewer()->getFocusEntry();
    ASSERT_NE(focus, nullptr);
    EXPECT_EQ(namesBelow(tree, focus).count("Later.wav"), 1u) << "F5 in the panel refreshed the folder";

    // Backspace and Delete, which the player binds to clearing the current program, are the
    // browser's while its view has the keyboard focus: up a folder, and delete from disk after
    // asking (answered Cancel: the folder stays).
    {
      ScriptedAlerts alerts({2, 2});
      UController::instance->setFocusView(browser->getTreeViewer());
      const auto type = [&](uint32_t virtualKey, intptr_t scan) {
        ui::sendMessage(panel->getHandle(), ui::WM_KEYDOWN, virtualKey, scan | 1);
        ui::sendMessage(panel->getHandle(), ui::WM_KEYUP, virtualKey, scan | 1 | (intptr_t{3} << 30));
      };
      GTreeEntry* shown = browser->getTreeViewer()->getFocusEntry();
      ASSERT_EQ(shown, focus);
      type(ui::VK_DELETE, intptr_t{0x53} << 16 | intptr_t{1} << 24);
      EXPECT_TRUE(std::filesystem::exists(folder + "/Pads 50%_soft/Later.wav")) << "Cancel deletes nothing";
      type(ui::VK_BACK, intptr_t{0x0E} << 16);
      EXPECT_EQ(browser->getTreeViewer()->getFocusEntry(), shown->getParentEntry()) << "up a level";
      for (const std::string& text : alerts.shown)
        EXPECT_EQ(text.find("clear the current Program"), std::string::npos) << text;
      EXPECT_EQ(alerts.shown.size(), 1u) << "Delete asked once, about the folder";
    }

    // The user closes it; the next "Browse" makes a new one.
    panel->close();
    ui_test::drainQueue([] { UController::instance->processMessage(); });
    EXPECT_EQ(player.editor->getBrowserPanel(), nullptr);
    press();
    UWindow* again = player.editor->getBrowserPanel();
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(again->isVisible());
    EXPECT_NE(browser->getTreeView(), nullptr);
    again->addRef();
    player.close();
    ui_test::drainQueue([] { UController::instance->processMessage(); });
    EXPECT_FALSE(again->isVisible()) << "the editor's close closes the panel";
    EXPECT_EQ(player.editor->getBrowserPanel(), nullptr);
    again->release();
    EXPECT_EQ(browser->getTreeView(), nullptr) << "the browser's views went with it";
  }
  FNFileSystem::instance()->setMountTableText("");
  for (int32_t i = 0; i < 7; ++i) FDefaultPool::instance()->removeDefaults(("browser " + std::to_string(i)).c_str());
  FDefaultPool::instance()->removeDefaults(VarnixEditor::kBrowserController);
}

}  // namespace
