// The editor's view in a pretend host on the headless back end: the placeholder page opened in
// the host's window and closed again, a host window nobody knows, and keys typed into the child
// while nothing but the editor's idle pumps.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/ui/graphics/upper/UPluginEditor.h"
#include "framework/ui/windows/UChildWindow.h"
#include "framework/ui/windows/platform/UController.h"
#include "platform/ui/Headless.h"
#include "platform/ui/Surface.h"
#include "platform/ui/Window.h"

namespace {

namespace ui = plat::ui;
namespace hl = plat::ui::headless;

void* hostId(ui::Hwnd host) { return reinterpret_cast<void*>(hl::nativeIdOf(host)); }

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

TEST_F(EditorView, ThePlaceholderPageOpensInTheHostsWindowAndClosesWithTheView) {
  UPluginEditor editor;
  const size_t windowsBefore = hl::countWindows();
  ASSERT_TRUE(editor.openView(hostId(host), URectCoords{0, 0, 769, 460}, "VarnixPlayer 3.3.0.450"));
  UChildWindow* window = editor.getWindow();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(editor.getParentWindow(), hostId(host));
  EXPECT_EQ(window->getParentWindow(), host);
  ui::Rect placed{};
  ASSERT_TRUE(ui::getWindowRect(window->getHandle(), placed));
  EXPECT_EQ(std::vector<int32_t>({placed.left, placed.top, placed.right, placed.bottom}),
            std::vector<int32_t>({200, 150, 969, 610}));
  ASSERT_EQ(window->countSubviews(), 1);
  UView* page = window->getSubviews()[0];
  EXPECT_STREQ(page->getName(), "VarnixPlayer 3.3.0.450");
  EXPECT_EQ(page->getFrame().width(), 769);
  EXPECT_EQ(page->getFrame().height(), 460);

  // The page shows its title: pixels of the text's colour on the scheme's background.
  for (int i = 0; i < 50 && !(window->getState() & UWindow::kShown); ++i) controller->processPendingMessages();
  const ui::Surface shown = hl::capture(window->getHandle());
  ASSERT_EQ(shown.width(), 769);
  const uint32_t background = shown.rgbAt(2, 2);
  int32_t textPixels = 0;
  for (int32_t y = 0; y < shown.height(); ++y)
    for (int32_t x = 0; x < shown.width(); ++x) textPixels += shown.rgbAt(x, y) != background;
  EXPECT_GT(textPixels, 100) << "the title is drawn";
  EXPECT_EQ(shown.rgbAt(2, 457), background) << "the page fills the window";

  // A second open replaces the first view rather than stacking another child.
  const ui::Hwnd first = window->getHandle();
  const size_t windowsOpen = hl::countWindows();
  ASSERT_TRUE(editor.openView(hostId(host), URectCoords{0, 0, 300, 200}, "Again"));
  EXPECT_FALSE(ui::isWindow(first));
  EXPECT_EQ(hl::countWindows(), windowsOpen);

  editor.closeView();
  EXPECT_EQ(editor.getWindow(), nullptr);
  EXPECT_EQ(editor.getParentWindow(), nullptr);
  EXPECT_EQ(hl::countWindows(), windowsBefore) << "the child window is gone, the host's stays";
  EXPECT_TRUE(ui::isWindow(host));
}

TEST_F(EditorView, AnUnknownHostWindowOpensNothing) {
  UPluginEditor editor;
  EXPECT_FALSE(editor.openView(reinterpret_cast<void*>(uintptr_t{0x7654321}), URectCoords{0, 0, 100, 100}, "None"));
  EXPECT_EQ(editor.getWindow(), nullptr);
  EXPECT_EQ(editor.getParentWindow(), nullptr);
}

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
