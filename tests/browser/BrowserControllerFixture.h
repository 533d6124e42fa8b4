// What the browser controller tests share: the headless window layer with a real controller, a
// document window, a temporary folder tree made by the test, nodes that list it from the disk,
// and a browser controller whose "tree" view shows them.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "browser/BrowserController.h"
#include "browser/ContentRootNodes.h"
#include "framework/editing/GTree.h"
#include "framework/editing/GFolderViewer.h"
#include "framework/editing/GTreeEntry.h"
#include "framework/editing/GTreeView.h"
#include "framework/editing/GTreeViewer.h"
#include "framework/runtime/FAlertFromThread.h"
#include "framework/runtime/FNPath.h"
#include "framework/ui/views/tree/UViewElement.h"
#include "framework/ui/windows/UDocWindow.h"
#include "tests/common/TestFolders.h"
#include "framework/ui/windows/controller/UController.h"
#include "platform/ui/Headless.h"
#include "tests/editor/PlayerFixture.h"
#include "tests/platform/ui/HeadlessFixture.h"

namespace browser_controller_test {

namespace ui = plat::ui;
namespace hl = plat::ui::headless;

// A file or folder of the disk; a folder lists what the disk holds now, in the disk's order. It
// deletes itself (reports itself removed) only when told so.
class DiskNode : public FileNode {
 public:
  BROWSER_NODE_CLASS(DiskNode, FileNode)

  DiskNode(BrowserNode* parent, const std::string& path, bool folder)
      : FileNode(parent, CmRef<FNPath>(new FNPath(path.c_str(), folder ? FPath::kFolder : FPath::kFile)).get()) {
    if (!folder) childState = kLeaf;
  }

  void populateChildren(CmArray& list) override {
    if (onList) onList(*this);
    std::string own;
    if (!path || !path->isFolder() || !getPathText(own)) return;
    std::error_code failed;
    for (const auto& item : std::filesystem::directory_iterator(own, failed)) {
      auto* child = new DiskNode(this, item.path().string(), item.is_directory());
      child->deletes = deletes;
      list.add(child);
    }
  }
  bool isContainer() override { return path && path->isFolder(); }
  // The file operations' own items (FileSystemNodesTest) stay out of the controller's menus here.
  void buildContextMenu(UMenu&) override {}
  void deleteNodes(ImportList& pending, ImportList& removed, ImportList& remaining) override {
    ++deleteCalls;
    if (!deletes) {
      handOnAll(pending, remaining);
      return;
    }
    // Every pending node of the test that deletes itself goes; the others are handed on.
    for (int32_t i = 0; i < pending.count(); ++i) {
      auto* node = dynamic_cast<DiskNode*>(pending.at(i));
      (node && node->deletes ? removed : remaining).add(pending.at(i));
    }
  }

  bool getPathText(std::string& out) const {
    CmStr text;
    if (!FileNode::getPathText(text)) return false;
    out = text.text();
    return true;
  }

  bool vetoRefresh() override { return vetoes; }
  // The test's folders call themselves "Folder".
  const char* getTypeName() override {
    if (typeText) return typeText;
    return path && path->isFolder() ? "Folder" : FileNode::getTypeName();
  }

  bool deletes = false;
  bool vetoes = false;
  const char* typeText = nullptr;
  int32_t deleteCalls = 0;
  // Runs at every listing (a test's way into a long expansion).
  static inline std::function<void(DiskNode&)> onList;
};

// Runs the dialog the code under test opens: the test's action looks at it (or works it), then it
// closes unless the action closed it. The dialog's title is kept.
class DialogPresenter final : public IAlertPresenter {
 public:
  explicit DialogPresenter(std::function<void(UWindow&)> action)
      : action(std::move(action)), previous(FAlertFromThread::setPresenter(this)) {}
  ~DialogPresenter() { FAlertFromThread::setPresenter(previous); }
  DialogPresenter(const DialogPresenter&) = delete;
  DialogPresenter& operator=(const DialogPresenter&) = delete;
  int32_t showAlert(int32_t, const char*, const char*, const char*, const char*, uint8_t*) override { return 0; }
  void runModal(CmObject* dialog) override {
    auto* shown = dynamic_cast<UWindow*>(dialog);
    if (!shown || !shown->open()) return;
    title = shown->getName();
    action(*shown);
    if (shown->isVisible()) shown->close();
  }
  std::string title;

 private:
  std::function<void(UWindow&)> action;
  IAlertPresenter* previous;
};

// A root whose one child is the disk folder of the test.
class TestRoot : public RootNode {
 public:
  TestRoot(const std::string& folder) : RootNode("Root", nullptr), folder(folder) {}
  CmObject* clone() const override { return nullptr; }
  void populateChildren(CmArray& list) override { list.add(new DiskNode(this, folder, true)); }

  std::string folder;
};

// The player's library keeps the window layer, the controller and the schemes for the process:
// the tests' windows live in them as the editor's do.
class BrowserControllerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    player = std::make_unique<editor_fixture::Player>();
    ASSERT_TRUE(UController::instance);
    folder = testing_support::makeTempFolder("browser") + "/browser";
    for (const char* file : {"Drums/Kick.wav", "Drums/Snare.wav", "Drums/Loops/Break.wav", "Pads/Warm.wav", "Bass.wav"})
      testing_support::writeFile(folder + "/" + file, "RIFF");
    filter = new BrowserNodeFilter;
    browser = new BrowserController(filter, "browser");
    root = new TestRoot(folder);
    browser->setRoot(root);
    window = new UDocWindow(URectCoords{100, 100, 600, 500}, 0, "Browser");
    window->open();
    drain();
  }
  void TearDown() override {
    DiskNode::onList = nullptr;
    window->close();
    drain();
    cmRelease(root);
    cmRelease(browser);
    cmRelease(filter);
    player.reset();
  }
  // Pumps until the timeline is used up and the queue is empty.
  static void drain() { ui_test::drainQueue([] { UController::instance->processMessage(); }); }

  // The skin's "tree" element with the style words, made into the window's tree view.
  GTreeView* makeTree(const char* style = "multiSelect") {
    UViewElement element(URectCoords{0, 0, 250, 380}, "tree");
    if (style) element.setAttribute("style", style);
    auto* view = dynamic_cast<GTreeView*>(browser->createView(&element, nullptr));
    if (!view) return nullptr;
    window->addSubview(view);  // takes over the builder's reference
    GTree* tree = browser->getInformer()->getTree();
    tree->setExpanded(tree->getRoot(), true);
    return view;
  }
  // The skin's "folder" element with the style words, made into the window's folder view.
  GFolderView* makeFolder(const char* style = nullptr) {
    UViewElement element(URectCoords{250, 0, 500, 380}, "folder");
    if (style) element.setAttribute("style", style);
    auto* view = dynamic_cast<GFolderView*>(browser->createView(&element, nullptr));
    if (view) window->addSubview(view);
    return view;
  }
  // The names a viewer shows, row by row.
  static std::vector<std::string> rowsOf(GTreeViewerBase* viewer) {
    std::vector<std::string> out;
    for (int32_t i = 0; viewer && i < viewer->getRowCount(); ++i) {
      TreeRow row;
      row.index = i;
      if (viewer->locateRow(row) && row.entry) out.emplace_back(viewer->getTree()->getEntryName(row.entry));
    }
    return out;
  }
  GTree* tree() { return browser->getInformer()->getTree(); }
  GTreeViewer* viewer() { return browser->getTreeViewer(); }
  // The entry reached by the names from the top folder, each level listed on the way.
  GTreeEntry* entryAt(const std::vector<std::string>& names) {
    tree()->loadSubEntries(tree()->getRoot());
    GTreeEntry* at = top();
    for (const std::string& name : names) {
      tree()->loadSubEntries(at);
      GTreeEntry* found = nullptr;
      for (GTreeEntry* sub = at->getFirstSubEntry(); sub && !found; sub = sub->getNextSibling())
        if (name == tree()->getEntryName(sub)) found = sub;
      if (!found) return nullptr;
      at = found;
    }
    return at;
  }
  // The top folder (the test's temporary folder).
  GTreeEntry* top() { return tree()->getRoot()->getFirstSubEntry(); }
  static BrowserNode* nodeOf(GTreeEntry* entry) {
    return entry ? dynamic_cast<BrowserNode*>(entry->getDataObject()) : nullptr;
  }
  // The names of the entry's sub-entries, in the tree's order.
  std::vector<std::string> namesBelow(GTreeEntry* entry) {
    std::vector<std::string> out;
    for (GTreeEntry* sub = entry ? entry->getFirstSubEntry() : nullptr; sub; sub = sub->getNextSibling())
      out.emplace_back(tree()->getEntryName(sub));
    return out;
  }

  std::unique_ptr<editor_fixture::Player> player;
  std::string folder;
  BrowserNodeFilter* filter = nullptr;
  BrowserController* browser = nullptr;
  TestRoot* root = nullptr;
  UDocWindow* window = nullptr;
};

}  // namespace browser_controller_test
