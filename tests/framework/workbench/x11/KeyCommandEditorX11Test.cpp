// The code-built key command editor on the display: Ctrl+Shift+F1 typed with the real keyboard
// into the key field shows there with no owner, "Assign" pressed with the pointer gives it to
// the selected command, and Ctrl+Z typed next names its owner. The input comes from a timer
// inside the dialog's own modal loop, as a user's would.
// GoogleTest before Xlib, whose macros (None, Bool, Status) would rename its templates.
#include <gtest/gtest.h>
// clang-format off
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <X11/extensions/XTest.h>
// clang-format on

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "framework/app/GCommandManager.h"
#include "framework/app/GKeyCommand.h"
#include "framework/workbench/GCommandEditor.h"
#include "framework/workbench/UKeyCodeEdit.h"
#include "framework/core/FMessage.h"
#include "framework/ui/graphics/UScheme.h"
#include "framework/ui/windows/controls/ULabel.h"
#include "framework/ui/windows/controller/UController.h"
#include "framework/ui/windows/controller/UTimer.h"
#include "platform/ui/Window.h"
#include "platform/ui/x11/X11.h"
#include "tests/common/OutsideTools.h"
#include "tests/platform/ui/x11/OtherClient.h"

namespace {

namespace ui = plat::ui;

std::string fieldText(UKeyCodeEdit& field) {
  CmStr text;
  field.getText(text);
  return text.text();
}

// A small state machine driven by the timer. Each tick runs at most one step, and a step whose
// precondition is not yet met breaks out and is tried again at the next tick. Waiting this way is
// needed because the input travels through the display server and is handled by the dialog's loop
// between ticks. The script owns neither the display nor the editor.
class EditorScript final : public CmObject {
 public:
  EditorScript(Display* other, GCommandEditor* editor) : other(other), editor(editor) {}
  int32_t handleMessage(FMessage& message) override {
    if (!message.isMessage("Timer")) return 0;
    GCommandEditorView& view = *editor->getEditorView();
    if (++ticks > 500) {  // 5 s: give up, and let the test see how far it got
      timedOut = true;
      // Closing ends the modal loop; without it runModal would not return and the test would hang
      // instead of failing.
      editor->close();
      return 1;
    }
    switch (step) {
      case 0:
        if (!viewable()) break;
        click(view.getKeyField());
        step = 1;
        break;
      case 1:
        // Keys go to the focused view, so typing waits until the click has taken effect.
        if (!view.getKeyField()->isFocused()) break;
        type({XK_Control_L, XK_Shift_L, XK_F1});
        step = 2;
        break;
      case 2:
        if (fieldText(*view.getKeyField()).empty()) break;
        typed = fieldText(*view.getKeyField());
        // The owner is read before Assign is clicked, as the assignment would change it. A null
        // name becomes an empty string, since std::string must not be built from null.
        ownerBefore = view.getOwnerLabel()->getName() ? view.getOwnerLabel()->getName() : "";
        click(view.getButton(GCommandEditorView::kAssign));
        step = 3;
        break;
      case 3: {
        UKeyCode key;
        key.fromString("Ctrl+Shift+F1", false);
        // The effect of Assign is looked up in the command manager, not in the dialog, so it
        // proves a real assignment.
        GKeyCommand* owner = GCommandManager::instance().findKeyCommand(key);
        if (!owner) break;
        assignedTo = std::string(owner->category().text()) + "/" + owner->name().text();
        click(view.getKeyField());
        type({XK_Control_L, XK_z});
        step = 4;
        break;
      }
      case 4:
        // Compares with the exact text, because a test for a non-empty field, as in step 2, could
        // pass on the key typed earlier.
        if (fieldText(*view.getKeyField()) != "Ctrl+Z") break;
        ownerAfter = view.getOwnerLabel()->getName() ? view.getOwnerLabel()->getName() : "";
        editor->close();
        // Step 5 has no case, so any further tick does nothing, and the test can tell a finished
        // run by it.
        step = 5;
        break;
      default:
        break;
    }
    return 1;
  }
  // Asks through the second connection, the one that also sends the input, so the answer is the
  // server's view of the window. A window id of 0 counts as not viewable.
  bool viewable() const {
    const auto xid = static_cast<Window>(plat::ui::x11::nativeWindowOf(editor->getHandle()));
    XWindowAttributes a{};
    return xid && XGetWindowAttributes(other, xid, &a) && a.map_state == IsViewable;
  }
  void click(UView* target) {
    if (!target) return;
    // The middle of the view in its own coordinates; localToScreen converts it in place, as the
    // fake pointer motion needs screen coordinates.
    UPointCoords at{target->getFrame().width() / 2, target->getFrame().height() / 2};
    target->localToScreen(at);
    XTestFakeMotionEvent(other, DefaultScreen(other), at.x, at.y, 0);
    XTestFakeButtonEvent(other, 1, True, 0);
    XTestFakeButtonEvent(other, 1, False, 0);
    // Waits until the server has processed the requests, not until the dialog has reacted; the
    // steps check for that themselves.
    XSync(other, False);
  }
  // The keys pressed in order and released in reverse.
  void type(std::vector<KeySym> keys) {
    // With Control, Shift, F1 the modifiers are already down when F1 arrives. Releasing F1, Shift,
    // Control leaves no modifier held to alter the next click or key.
    for (KeySym sym : keys) XTestFakeKeyEvent(other, XKeysymToKeycode(other, sym), True, 0);
    for (auto it = keys.rbegin(); it != keys.rend(); ++it) XTestFakeKeyEvent(other, XKeysymToKeycode(other, *it), False, 0);
    XSync(other, False);
  }
  Display* other;
  GCommandEditor* editor;
  int32_t ticks = 0, step = 0;
  bool timedOut = false;
  // ownerBefore starts as "unset" so that the expected empty string can only come from step 2
  // having run.
  std::string typed, ownerBefore = "unset", assignedTo, ownerAfter;
};

TEST(KeyCommandEditorX11, ATypedKeyShowsInTheFieldAssignGivesItAndTheNextKeyNamesItsOwner) {
  VARNIX_REQUIRE(std::getenv("DISPLAY") != nullptr, "no display (tools/test runs the x11 tests under xvfb-run)");
  Display* other = x11_test::openDisplayWhenReady();
  ASSERT_NE(other, nullptr);
  ASSERT_TRUE(ui::init(ui::BackendKind::X11));
  UScheme::prepareProcessSchemes();
  UScheme::loadProcessDefaults();
  UKeyCode::loadTranslatedNames();
  {
    // The inner block destroys the controller before the schemes are released and the platform
    // layer shuts down.
    auto controller = std::make_unique<UController>(UController::kApplicationMode);
    GCommandManager& manager = GCommandManager::instance();
    // The manager is one shared instance, so it is emptied here and again at the end to keep
    // commands from leaking between tests.
    manager.reset();
    manager.registerCommand("File", "Save", nullptr, "Save");
    manager.registerCommand("Edit", "Undo", nullptr, "Undo");
    UKeyCode undo;
    undo.fromString("Ctrl+Z", false);
    manager.addKeyCommand("Edit", "Undo", undo);
    // Set before the editor is built: nothing in the script selects a command, yet File/Save is
    // the one expected to receive the key.
    GCommandManager::lastCommand() = *manager.findCommand("File", "Save");

    auto* editor = new GCommandEditor(manager);
    EditorScript script(other, editor);
    UTimer* timer = controller->startTimer(&script, 1, 10);
    ASSERT_NE(timer, nullptr);
    editor->runModal();
    // The timer refers to script, a local object, so it must stop before script goes out of scope.
    controller->stopTimer(timer);
    editor->release();

    EXPECT_FALSE(script.timedOut);
    EXPECT_EQ(script.step, 5);
    EXPECT_EQ(script.typed, "Ctrl+Shift+F1");
    EXPECT_EQ(script.ownerBefore, "");
    EXPECT_EQ(script.assignedTo, "File/Save");
    EXPECT_EQ(script.ownerAfter, "Edit - Undo");
    manager.reset();
    GCommandManager::lastCommand() = GCommand();
  }
  UScheme::releaseProcessSchemes();
  ui::shutdown();
  XCloseDisplay(other);
}

}  // namespace
