// The editor's view in a pretend host on the headless back end: keys typed into the child while
// nothing but the editor's idle pumps.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/desk/plugin/UPluginEditor.h"
#include "framework/ui/windows/UChildWindow.h"
#include "framework/ui/windows/controller/UController.h"
#include "platform/ui/Headless.h"
#include "platform/ui/Window.h"

namespace {

namespace ui = plat::ui;
namespace hl = plat::ui::headless;

// A child window whose root records the keys offered to it.
class KeyRecordingChild : public UChildWindow {
 public:
  using UChildWindow::UChildWindow;
  bool keyDown(const UKeyCode& key) override {
    keys.push_back(key);
    return true;
  }
  std::vector<UKeyCode> keys;
};

class EditorView : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ui::init(ui::BackendKind::Headless));
    controller = std::make_unique<UController>(UController::kPluginMode);
    ASSERT_TRUE(UChildWindow::registerChildWindowClass());
    host = hl::hostWindow(ui::Rect{200, 150, 1000, 650}, "HostEditorFrame");
    ASSERT_TRUE(host);
  }
  void TearDown() override {
    controller.reset();
    ui::shutdown();
  }
  std::unique_ptr<UController> controller;
  ui::Hwnd host;
};

TEST_F(EditorView, AKeyTypedIntoTheChildReachesItsTreeWhenOnlyTheEditorsIdlePumps) {
  ui::killTimer(controller->getFrameWindow(), UController::kIdleTimerId);
  auto* child = new KeyRecordingChild(host, URectCoords{0, 0, 300, 200}, 0, "Editor");
  ASSERT_TRUE(child->getHandle());
  // The host hands the keyboard to the editor's window when the user clicks it.
  hl::click(ui::Point{250, 200});
  hl::typeText("b");
  hl::key(ui::VK_RETURN);
  UPluginEditor editor;
  for (int i = 0; i < 100 && (hl::pendingEvents() > 0 || child->keys.size() < 2); ++i) {
    editor.idle();
    ui::sleep(10);
  }
  ASSERT_EQ(child->keys.size(), 2u);
  EXPECT_EQ(child->keys[0].character, 'b');
  EXPECT_EQ(child->keys[0].modifiers, 0);
  EXPECT_EQ(child->keys[1].virtualKey, UKeyCode::kReturn);
  child->close();
}

}  // namespace
