// The editor's Browser page from the skin: the editor makes its file browser when the page is
// built, and every control of the page is bound inside its parent, with one file-type button for
// each registered type.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "browser/FileBrowserController.h"
#include "browser/SampleInfoPanel.h"
#include "editor/VarnixEditor.h"
#include "framework/ui/skin/UIWizard.h"
#include "tests/editor/PlayerFixture.h"
#include "tests/editor/SkinWalk.h"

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

}  // namespace
