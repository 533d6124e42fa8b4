// The properties dialog of a browser node: its texts and conditions for nodes of the disk and
// virtual ones, the dialog the skin's template builds in the real player's editor, and the file
// manager started with the node's folder as one argument.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "browser/BrowserNodeInfoDialog.h"
#include "browser/ContentRootNodes.h"
#include "framework/runtime/FAlertFromThread.h"
#include "framework/runtime/FNPath.h"
#include "framework/ui/windows/controls/UControl.h"
#include "framework/ui/windows/controls/UImage.h"
#include "framework/ui/views/values/UValue.h"
#include "framework/ui/windows/UModalDialog.h"
#include "platform/shell/Shell.h"
#include "tests/browser/BrowserControllerFixture.h"
#include "tests/common/TestFolders.h"
#include "tests/editor/CommandFixture.h"

namespace browser_controller_test {
namespace {

// A folder of the disk whose description spans lines and begins with its name.
class DescribedNode : public DiskNode {
 public:
  using DiskNode::DiskNode;
  CmObject* clone() const override { return nullptr; }
  void getDescription(CmStr& out) override { out = description.c_str(); }
  std::string description;
};

// A node of no place on the disk, without a type text.
class VirtualNode : public BrowserNode {
 public:
  BROWSER_NODE_CLASS(VirtualNode, BrowserNode)
  VirtualNode() : BrowserNode(nullptr, "Favorites") {}
};

// The desktop opener replaced by the stand-in that records its arguments.
class Opener {
 public:
  Opener() : log(testing_support::makeTempFolder("opener") + "/arguments") {
    setenv("VARNIX_STANDIN_LOG", log.c_str(), 1);
    plat::shell::setDesktopOpener(std::string(VARNIX_TEST_DATA) + "/dialogs/helper-standin");
  }
  ~Opener() {
    plat::shell::setDesktopOpener("");
    unsetenv("VARNIX_STANDIN_LOG");
  }
  // What the stand-in was given once it ran (the opener is not waited for).
  std::vector<std::string> arguments() const {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (testing_support::readFile(log).empty() && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return testing_support::readArguments(log);
  }

 private:
  std::string log;
};

TEST(BrowserNodeInfoDialog, ShowsANodesTextsAndAVirtualFolderForOneWithoutTypeText) {
  const std::string folder = testing_support::makeTempFolder("info") + "/My Sounds";
  testing_support::writeFile(folder + "/Kick.wav", "RIFF");
  CmRef<DescribedNode> file(new DescribedNode(nullptr, folder + "/Kick.wav", false));
  file->description = "Kick.wav\nSize: 4 Bytes\r\nMono";
  BrowserNodeInfoDialog shown(file.get());
  EXPECT_STREQ(shown.getText("name"), "Kick.wav");
  EXPECT_STREQ(shown.getText("type"), "Wave File");
  EXPECT_EQ(shown.getText("path"), folder + "/Kick.wav");
  EXPECT_STREQ(shown.getText("info"), "Size: 4 Bytes  Mono");
  for (const char* name : {"hasPath", "hasInfo", "isNativeFile"}) EXPECT_TRUE(shown.testCondition(name)) << name;
  // Read-only: the texts' values are disabled for their controls.
  for (const char* name : {"name", "type", "path", "info"}) EXPECT_FALSE(shown.findValue(name)->isEnabled()) << name;

  CmRef<VirtualNode> virtualNode(new VirtualNode);
  BrowserNodeInfoDialog plain(virtualNode.get());
  EXPECT_STREQ(plain.getText("type"), "Virtual Folder");
  EXPECT_STREQ(plain.getText("path"), "");
  // Its description is its name alone: nothing is left to show.
  EXPECT_STREQ(plain.getText("info"), "");
  for (const char* name : {"hasPath", "hasInfo", "isNativeFile"}) EXPECT_FALSE(plain.testCondition(name)) << name;
  EXPECT_FALSE(plain.showInExplorer());
}

TEST(BrowserNodeInfoDialog, ShowInExplorerOpensTheFolderAsOneArgument) {
  // A name a shell would split and run.
  const std::string folder = testing_support::makeTempFolder("info") + "/Loops; touch pwned $(id)";
  testing_support::writeFile(folder + "/Break.wav", "RIFF");
  CmRef<DiskNode> file(new DiskNode(nullptr, folder + "/Break.wav", false));
  Opener opener;
  BrowserNodeInfoDialog shown(file.get());
  shown.findValue("showInExplorer")->setValueEx(1, true);
  EXPECT_EQ(opener.arguments(), std::vector<std::string>{folder});
}

TEST(BrowserNodeInfoDialog, TheSkinsTemplateShowsTheTextsTheIconAndTheButtonForDiskNodes) {
  command_fixture::Commands c;
  ASSERT_EQ(c.player.open(), 1);
  const std::string folder = testing_support::makeTempFolder("info") + "/Pads";
  testing_support::writeFile(folder + "/Warm.wav", "RIFF");
  CmRef<DescribedNode> file(new DescribedNode(nullptr, folder, true));
  file->description = "Pads 1 file";
  CmRef<VirtualNode> virtualNode(new VirtualNode);
  struct Seen {
    std::vector<std::string> texts;
    bool icon = false;
    bool button = false;
  };
  for (BrowserNode* node : {static_cast<BrowserNode*>(file.get()), static_cast<BrowserNode*>(virtualNode.get())}) {
    Seen seen;
    Opener opener;
    DialogPresenter presenter([&](UWindow& window) {
      std::function<void(UView*)> walk = [&](UView* view) {
        if (dynamic_cast<UImage*>(view) && view->getFrame().width() == 32) seen.icon = true;
        if (auto* control = dynamic_cast<UControl*>(view); control && control->getValue()) {
          CmStr text;
          control->getValue()->toString(text);
          if (control->getValue()->getTag() == BrowserNodeInfoDialog::kShowInExplorer) {
            seen.button = true;
            control->getValue()->setValueEx(1, true);
          } else if (control->getValue()->isKindOf("UStringValue")) {
            seen.texts.emplace_back(text.text());
          }
        }
        for (UView* sub : view->getSubviews()) walk(sub);
      };
      walk(&window);
    });
    BrowserNodeInfoDialog dialog(node);
    dialog.run();
    if (node == file.get()) {
      EXPECT_EQ(seen.texts, (std::vector<std::string>{"Pads", "Folder", folder, "1 file"}));
      EXPECT_TRUE(seen.button);
      EXPECT_EQ(opener.arguments(), std::vector<std::string>{folder});
    } else {
      EXPECT_EQ(seen.texts, (std::vector<std::string>{"Favorites", "Virtual Folder"}));
      EXPECT_FALSE(seen.button);
    }
    EXPECT_TRUE(seen.icon);
  }
  c.player.close();
}

}  // namespace
}  // namespace browser_controller_test
