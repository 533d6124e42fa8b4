// The floating panels' key hook on the headless window layer: which windows get it, what it
// hands to the framework's key dispatch (once, with the recorded modifiers) and that the panel's
// own procedure still gets every message.
#include "browser/FloatingPanelKeyHook.h"

#include <gtest/gtest.h>

#include <vector>

#include "framework/ui/views/tree/UKeyCode.h"
#include "framework/ui/windows/UBaseView.h"
#include "framework/ui/windows/UPanel.h"
#include "tests/framework/ui/windows/NativeWindowFixture.h"

namespace {

using native_window_test::NativeWindowTest;
namespace ui = plat::ui;
namespace hl = plat::ui::headless;

constexpr intptr_t kKeyA = 0x001E0001;  // repeat 1, scan code of A
constexpr intptr_t kAltDown = intptr_t{1} << 29;

// The focus view: every key it is offered, taken or not as told.
class KeyView final : public UView {
 public:
  KeyView() : UView(URectCoords{0, 0, 100, 60}, "keys") {}
  bool keyDown(const UKeyCode& key) override {
    downs.push_back(key);
    return takes;
  }
  bool keyUp(const UKeyCode& key) override {
    ups.push_back(key);
    return takes;
  }
  std::vector<UKeyCode> downs;
  std::vector<UKeyCode> ups;
  bool takes = false;
};

// Stands between the hook and the panel's procedure: what reaches the panel.
std::vector<uint32_t> gPanelMessages;
intptr_t spyProcedure(ui::Hwnd hwnd, uint32_t msg, uintptr_t wParam, intptr_t lParam) {
  if (msg >= ui::WM_KEYDOWN && msg <= ui::WM_SYSKEYUP) gPanelMessages.push_back(msg);
  return UPanel::windowProc(hwnd, msg, wParam, lParam);
}

class PanelKeyHook : public NativeWindowTest {
 protected:
  void SetUp() override {
    NativeWindowTest::SetUp();
    gPanelMessages.clear();
    panel = new UPanel(URectCoords{20, 20, 220, 120}, 0, "Keys");
    view = new KeyView;
    panel->addSubview(view);
    panel->open();
    drain();
    // The panel's procedure as it was, watched; then the hook in front of it.
    ui::setWindowLong(panel->getHandle(), ui::GWL_WNDPROC, reinterpret_cast<intptr_t>(&spyProcedure));
    ASSERT_TRUE(installFloatingPanelKeyHook(panel->getHandle()));
    controller->setFocusView(view);
  }
  void TearDown() override {
    controller->setFocusView(nullptr);
    panel->close();
    drain();
    NativeWindowTest::TearDown();
  }
  intptr_t send(uint32_t msg, uintptr_t key, intptr_t lParam = kKeyA) {
    return ui::sendMessage(panel->getHandle(), msg, key, lParam);
  }

  UPanel* panel = nullptr;
  KeyView* view = nullptr;
};

using PanelKeyHookInstall = NativeWindowTest;

TEST_F(PanelKeyHookInstall, OnlyTheFloatingPanelsOfViewsGetTheHook) {
  enableFloatingPanelKeyHook(true);
  const auto procOf = [](UWindow* window) {
    return reinterpret_cast<ui::WndProc>(ui::getWindowLong(window->getHandle(), ui::GWL_WNDPROC));
  };
  auto* floating = new UBaseView(URectCoords{0, 0, 120, 80}, 0, "Floating");
  UWindow* panelWindow = floating->setWindowMode(UBaseView::kPanel, true, true);
  ASSERT_NE(panelWindow, nullptr);
  EXPECT_EQ(procOf(panelWindow), &floatingPanelKeyHook);
  auto* document = new UBaseView(URectCoords{0, 0, 120, 80}, 0, "Document");
  UWindow* docWindow = document->setWindowMode(UBaseView::kDocument, true, true);
  ASSERT_NE(docWindow, nullptr);
  EXPECT_NE(procOf(docWindow), &floatingPanelKeyHook);
  EXPECT_FALSE(installFloatingPanelKeyHook(docWindow->getHandle()));
  enableFloatingPanelKeyHook(false);
  auto* later = new UBaseView(URectCoords{0, 0, 120, 80}, 0, "Later");
  UWindow* laterWindow = later->setWindowMode(UBaseView::kPanel, true, true);
  ASSERT_NE(laterWindow, nullptr);
  EXPECT_NE(procOf(laterWindow), &floatingPanelKeyHook);
  for (UWindow* w : {panelWindow, docWindow, laterWindow}) w->close();
  drain();
}

TEST_F(PanelKeyHook, AKeyDownReachesTheDispatchOnceAndThePanelStillGetsItTakenOrNot) {
  for (const bool taken : {false, true}) {
    view->downs.clear();
    gPanelMessages.clear();
    view->takes = taken;
    send(ui::WM_KEYDOWN, 'A');
    ASSERT_EQ(view->downs.size(), 1u) << taken;
    EXPECT_EQ(view->downs[0].virtualKey, 'A' + UKeyCode::kCharacterKeyOffset);
    EXPECT_EQ(gPanelMessages, std::vector<uint32_t>{ui::WM_KEYDOWN}) << taken;
  }
  // Through the framework's own loop, which offers the key first, it still comes once.
  view->downs.clear();
  view->takes = false;
  hl::key('B');
  drain();
  EXPECT_EQ(view->downs.size(), 1u);
}

TEST_F(PanelKeyHook, CapsLockSystemKeysAndKeyUpsDispatchNothingButReachThePanel) {
  send(ui::WM_KEYDOWN, ui::VK_CAPITAL, 0x003A0001);
  send(ui::WM_KEYUP, 'A', kKeyA | (intptr_t{3} << 30));
  send(ui::WM_SYSKEYDOWN, 'A', kKeyA | kAltDown);
  EXPECT_TRUE(view->downs.empty());
  EXPECT_TRUE(view->ups.empty());
  EXPECT_EQ(gPanelMessages, (std::vector<uint32_t>{ui::WM_KEYDOWN, ui::WM_KEYUP, ui::WM_SYSKEYDOWN}));
}

TEST_F(PanelKeyHook, TheDispatchedModifiersAreTheOnesTheControllerRecorded) {
  // Shift goes down through the controller's loop, which records it, and comes up behind its
  // back: the keyboard says no Shift, the record still says Shift.
  hl::keyDown(ui::VK_SHIFT);
  drain();
  EXPECT_EQ(controller->getCachedModifiers(), UKeyCode::kShift);
  hl::keyUp(ui::VK_SHIFT);
  ui_test::drainQueue([] {
    ui::Msg m{};
    if (ui::peekMessage(m, ui::Hwnd(), 0, 0, ui::PM_REMOVE)) ui::dispatchMessage(m);
  });
  ASSERT_GE(ui::getKeyState(ui::VK_SHIFT), 0);
  view->downs.clear();
  send(ui::WM_KEYDOWN, 'A');
  ASSERT_EQ(view->downs.size(), 1u);
  EXPECT_EQ(view->downs[0].modifiers, UKeyCode::kShift);
}

}  // namespace
