// The preference editor on the display: it runs as a modal dialog, a click on a switch's check
// box changes only what the editor shows, and OK pressed with the real pointer applies it and
// writes it into the settings store. The clicks come from a timer inside the dialog's own modal
// loop, as a user's input would arrive.
// GoogleTest before Xlib, whose macros (None, Bool, Status) would rename its templates.
#include <gtest/gtest.h>
// clang-format off
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
// clang-format on

#include <cstdlib>
#include <cstring>
#include <memory>

#include "framework/workbench/GPreference.h"
#include "framework/workbench/GPreferenceEditor.h"
#include "framework/workbench/GPreferenceManager.h"
#include "framework/core/FMessage.h"
#include "framework/runtime/FDefaultPool.h"
#include "framework/runtime/FDefaults.h"
#include "framework/ui/graphics/UScheme.h"
#include "framework/ui/views/values/UValueKinds.h"
#include "framework/ui/windows/controller/UController.h"
#include "framework/ui/windows/controller/UTimer.h"
#include "platform/ui/Window.h"
#include "platform/ui/x11/X11.h"
#include "tests/common/OutsideTools.h"
#include "tests/platform/ui/x11/OtherClient.h"

namespace {

namespace ui = plat::ui;

constexpr const char* kGroup = "PreferenceEditorX11";

// Clicks the switch, then OK, each once the step before has had its effect.
class EditorScript final : public CmObject {
 public:
  EditorScript(Display* other, GPreferenceEditor* editor, GPreferenceValue* preference)
      : other(other), editor(editor), preference(preference) {}
  int32_t handleMessage(FMessage& message) override {
    if (!message.isMessage("Timer")) return 0;
    if (++ticks > 500) {  // 5 s: give up, and let the test see how far it got
      timedOut = true;
      editor->close();
      return 1;
    }
    switch (step) {
      case 0:
        if (!viewable()) break;
        click(preference->getName().text());
        step = 1;
        break;
      case 1:
        if (!preference->getEditValue() || preference->getEditValue()->getValue() == 0) break;
        shownBeforeOk = preference->getValue()->getValue();
        click("OK");
        step = 2;
        break;
      default:
        break;
    }
    return 1;
  }
  bool viewable() const {
    const auto xid = static_cast<Window>(plat::ui::x11::nativeWindowOf(editor->getHandle()));
    XWindowAttributes a{};
    return xid && XGetWindowAttributes(other, xid, &a) && a.map_state == IsViewable;
  }
  // The middle of the editor's view of that name (its title for a button).
  void click(const char* name) {
    UView* target = findNamed(editor, name);
    if (!target) return;
    UPointCoords at{8, target->getFrame().height() / 2};
    target->localToScreen(at);
    XTestFakeMotionEvent(other, DefaultScreen(other), at.x, at.y, 0);
    XTestFakeButtonEvent(other, 1, True, 0);
    XTestFakeButtonEvent(other, 1, False, 0);
    XSync(other, False);
  }
  static UView* findNamed(UView* view, const char* name) {
    for (UView* sub = view->getFirstSubview(); sub; sub = view->getNextSubview(sub)) {
      if (sub->getName() && std::strcmp(sub->getName(), name) == 0) return sub;
      if (UView* below = findNamed(sub, name)) return below;
    }
    return nullptr;
  }
  Display* other;
  GPreferenceEditor* editor;
  GPreferenceValue* preference;
  int32_t ticks = 0, step = 0, shownBeforeOk = -1;
  bool timedOut = false;
};

TEST(PreferencesX11, TheEditorRunsModallyAndOkByThePointerStoresTheSettings) {
  VARNIX_REQUIRE(std::getenv("DISPLAY") != nullptr, "no display (tools/test runs the x11 tests under xvfb-run)");
  Display* other = x11_test::openDisplayWhenReady();
  ASSERT_NE(other, nullptr);
  ASSERT_TRUE(ui::init(ui::BackendKind::X11));
  UScheme::prepareProcessSchemes();
  {
    auto controller = std::make_unique<UController>(UController::kApplicationMode);
    FDefaultPool::instance()->removeDefaults(kGroup);
    auto* manager = new GPreferenceManager;
    auto* tips = new GPreferenceValue(GPreferenceValue::kSwitch, "Show Tips", nullptr);
    const char* const general[] = {"General", nullptr};
    ASSERT_TRUE(manager->addPreference(tips, general, nullptr));
    tips->setStorage(kGroup, "Show Tips");
    ASSERT_EQ(FDefaultPool::instance()->getDefaults(kGroup, 0, false)->getInt("Show Tips"), 0);

    auto* editor = new GPreferenceEditor(*manager, 0);
    EditorScript script(other, editor, tips);
    UTimer* timer = controller->startTimer(&script, 1, 10);
    ASSERT_NE(timer, nullptr);
    editor->runModal();
    controller->stopTimer(timer);
    editor->release();

    EXPECT_FALSE(script.timedOut);
    EXPECT_EQ(script.step, 2);
    EXPECT_EQ(script.shownBeforeOk, 0);  // the click changed the editor's copy only
    EXPECT_EQ(tips->getValue()->getValue(), 1);
    EXPECT_EQ(FDefaultPool::instance()->getDefaults(kGroup, 0, false)->getInt("Show Tips"), 1);
    FDefaultPool::instance()->removeDefaults(kGroup);
    manager->release();
  }
  UScheme::releaseProcessSchemes();
  ui::shutdown();
  XCloseDisplay(other);
}

}  // namespace
