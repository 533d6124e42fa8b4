// What the layout and window manager tests share: the headless layer with a controller, a
// desktop of a chosen size, and window factories of documents and panels that name their windows
// by a stored "Title" and record what they made.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/core/FAttributes.h"
#include "framework/ui/windows/UDocWindow.h"
#include "framework/ui/windows/UPanel.h"
#include "framework/ui/windows/desktop/UDesktop.h"
#include "framework/desk/windows/layouts/UWindowLayout.h"
#include "framework/desk/windows/layouts/UWindowManager.h"
#include "tests/framework/ui/windows/NativeWindowFixture.h"

namespace layout_test {

namespace ui = plat::ui;
namespace hl = plat::ui::headless;

// Documents (id "Doc") or panels (id "Panel"); a window's title comes back from its state.
class TitledFactory final : public UWindowFactory {
 public:
  explicit TitledFactory(bool panels) : panels(panels) {}
  CmObject* clone() const override { return nullptr; }  // a registration, never copied
  const char* getFactoryId() const override { return panels ? "Panel" : "Doc"; }
  // The class decides the owner, so the two factories split the windows between them without
  // overlap.
  bool ownsWindow(UWindow& window) override { return window.isKindOf(panels ? "UPanel" : "UDocWindow"); }
  // Accepts any window and only notes the context it was asked about. The window is never read, so
  // a null pointer does no harm.
  bool isLayoutWindow(UWindow* window, int32_t context) override {
    (void)window;
    contexts.push_back(context);
    return true;
  }
  UWindow* createWindow(int32_t context) override {
    (void)context;
    // Hands back the window that is being opened instead of making a second one; nothing is added
    // to `created` in that case.
    if (takeRemembered) return UWindowManager::instance().getRememberedWindow();
    // The stored title can be reached only while restoreWindow() is running. At other times the
    // window gets an empty title.
    const char* title = restoring ? restoring->getString("Title") : "";
    // The style comes from the factory's field and not from the stored state, so a test can
    // capture one kind of window and restore another.
    UWindow* made = panels ? static_cast<UWindow*>(new UPanel(URectCoords{10, 10, 110, 70}, style, title))
                           : new UDocWindow(URectCoords{10, 10, 210, 110}, style, title);
    made->setTitle(title);
    created.push_back(title ? title : "");
    return made;
  }
  // createWindow() receives only the context, so the attributes are parked in `restoring` for the
  // length of the base call. They are borrowed and cleared afterwards, so that no later call reads
  // a set that may be gone.
  UWindow* restoreWindow(FAttributes& attributes, int32_t context) override {
    restoring = &attributes;
    UWindow* made = UWindowFactory::restoreWindow(attributes, context);
    restoring = nullptr;
    return made;
  }
  // Returning false keeps the window out of the captured layout. The comparison needs a window
  // with a name that isn't null.
  bool storeWindow(UWindow& window, FAttributes& attributes, int32_t context) override {
    if (refuse == window.getName()) return false;
    attributes.setString("Title", window.getName());
    return UWindowFactory::storeWindow(window, attributes, context);
  }
  bool panels;
  uint32_t style = UWindow::kResizable | UWindow::kMaximizable | UWindow::kMinimizable;
  std::string refuse;  // the title of a window it will not store
  bool takeRemembered = false;  // restores into the window being opened
  // Titles in the order in which the windows were made, which tells the order of making apart from
  // the final stacking.
  std::vector<std::string> created;
  std::vector<int32_t> contexts;

 private:
  FAttributes* restoring = nullptr;
};

class LayoutTest : public native_window_test::NativeWindowTest {
 protected:
  void SetUp() override {
    NativeWindowTest::SetUp();
    // This is the desktop the tests capture on; most scaling factors are the later screen size
    // divided by 1280 and 1024.
    setScreen(1280, 1024);
    // Creating a factory is enough for the window manager to use it; there is no separate call to
    // add it.
    docs = new TitledFactory(false);
    panels = new TitledFactory(true);
  }
  void TearDown() override {
    // The windows close while the manager and their factories still exist. The fixture's own
    // references to the factories go last, so a test may remove a factory from the manager without
    // leaving a bad pointer here.
    closeAll();
    UWindowManager::destroyInstance();
    docs->release();
    panels->release();
    NativeWindowTest::TearDown();
  }
  static void setScreen(int32_t width, int32_t height) {
    ui::MonitorInfo monitor;
    monitor.rcMonitor = ui::Rect{0, 0, width, height};
    // The work area equals the whole monitor, so no reserved strip disturbs the expected
    // positions.
    monitor.rcWork = monitor.rcMonitor;
    monitor.dwFlags = 1;
    hl::setMonitors({monitor});
  }
  // The window is opened at once and lands in front of its plane. Callers don't release the
  // pointer and must not use it after closeAll(); the tests look windows up again with find().
  UDocWindow* doc(const char* title, const URectCoords& frame,
                  uint32_t style = UWindow::kResizable | UWindow::kMaximizable | UWindow::kMinimizable) {
    auto* window = new UDocWindow(frame, style, title);
    window->setTitle(title);
    window->open();
    return window;
  }
  UPanel* panel(const char* title, const URectCoords& frame) {
    auto* window = new UPanel(frame, UWindow::kResizable, title);
    window->setTitle(title);
    window->open();
    return window;
  }
  static void closeAll() {
    UDesktop* desktop = UDesktop::getDesktop();
    if (!desktop) return;
    // Closing a window changes the plane's list, so the loop runs over a copy of it.
    for (UWindowPlane* plane : {desktop->getDocumentPlane(), desktop->getPanelPlane()})
      for (UWindow* w : std::vector<UWindow*>(plane->getWindows())) w->close();
  }
  // The titles of a plane's windows, front first.
  static std::vector<std::string> titles(UWindowPlane* plane) {
    std::vector<std::string> out;
    for (UWindow* w : plane->getWindows()) out.emplace_back(w->getName() ? w->getName() : "");
    return out;
  }
  // Null when no window has that title. A desktop has to exist already.
  static UWindow* find(const char* title) { return UDesktop::getDesktop()->findWindowByName(title); }
  static UWindowPlane* documents() { return UDesktop::getDesktop()->getDocumentPlane(); }
  static UWindowPlane* panelPlane() { return UDesktop::getDesktop()->getPanelPlane(); }

  TitledFactory* docs = nullptr;
  TitledFactory* panels = nullptr;
};

}  // namespace layout_test
