// The text editor under a real keyboard: text typed through XTest into an editor, selected and
// copied with Ctrl+C (the native control's own keys: no command registry is installed) is read
// by another connection as UTF8_STRING, and the editor commits the typed text to its buffer.
#include "tests/framework/ui/widgets/x11lists/X11Script.h"

#include <X11/keysym.h>

#include <cstdlib>
#include <string>

#include "framework/ui/widgets/UTextEditor.h"
#include "framework/ui/windows/UDocWindow.h"
#include "platform/ui/Clipboard.h"
#include "tests/common/OutsideTools.h"
#include "tests/platform/ui/x11/OtherClient.h"

namespace {

namespace ui = plat::ui;

// Presses and releases one key through XTest, with the modifier, when one is given, held down
// around it: Ctrl+C is Ctrl down, c down, c up, Ctrl up. The closing XSync sends the queued events
// and waits for the server to process them.
void pressKey(Display* other, KeySym sym, KeySym modifier = NoSymbol) {
  const KeyCode held = modifier != NoSymbol ? XKeysymToKeycode(other, modifier) : 0;
  const KeyCode code = XKeysymToKeycode(other, sym);
  if (held) XTestFakeKeyEvent(other, held, True, 0);
  XTestFakeKeyEvent(other, code, True, 0);
  XTestFakeKeyEvent(other, code, False, 0);
  if (held) XTestFakeKeyEvent(other, held, False, 0);
  XSync(other, False);
}

TEST(EditorX11, TypedTextCopiedWithCtrlCIsReadByAnotherClient) {
  VARNIX_REQUIRE(std::getenv("DISPLAY") != nullptr, "no display (tools/test runs the x11 tests under xvfb-run)");
  x11_script::DisplaySession display;
  ASSERT_TRUE(display.ready);
  Display* other = display.other;
  auto* buffer = new UTextEditorBuffer;
  auto* window = new UDocWindow(URectCoords{120, 120, 420, 320}, 0, "editor");
  auto* editor = new UTextEditorView(URectCoords{10, 10, 290, 190}, buffer, UTextEditorView::kCommitOnFocusLost);
  window->addSubview(editor);
  ASSERT_TRUE(window->open());
  ASSERT_TRUE(x11_script::waitViewable(other, window->getHandle()));
  ASSERT_TRUE(editor->getControl());

  // The point lies inside the editor's frame (10,10 to 290,190) in the window's client
  // coordinates; the next call rewrites it in place as the screen position that the click needs.
  ui::Point inside{150, 60};
  ui::clientToScreen(window->getHandle(), inside);
  x11_script::clickAt(other, inside);
  // Keys go to whichever window has the focus, so nothing is typed until the click has moved it to
  // the editor's control.
  ASSERT_TRUE(testing_support::pumpX11Until([&] { return ui::getFocus() == editor->getControl(); }));
  for (const KeySym sym : {XK_v, XK_a, XK_r, XK_n, XK_i, XK_x}) pressKey(other, sym);
  ASSERT_TRUE(testing_support::pumpX11Until([&] { return ui::getWindowText(editor->getControl()) == "varnix"; }))
      << ui::getWindowText(editor->getControl());
  pressKey(other, XK_a, XK_Control_L);
  pressKey(other, XK_c, XK_Control_L);
  // Selection 0 to 6 covers the six letters of "varnix". Waiting for the clipboard as well keeps
  // the read below from running before Ctrl+C has been handled.
  ASSERT_TRUE(testing_support::pumpX11Until([&] {
    int32_t start = -1, end = -1;
    return editor->getSelection(start, end) && start == 0 && end == 6 && ui::clipboard().isFormatAvailable(ui::CF_TEXT);
  }));
  const Atom utf8 = XInternAtom(other, "UTF8_STRING", False);
  Atom type = 0;
  EXPECT_EQ(x11_test::readOurSelection(other, utf8, &type).value_or("<none>"), "varnix");
  EXPECT_EQ(type, utf8);

  // Called directly, so the commit that kCommitOnFocusLost asks for happens without moving the
  // real focus.
  editor->focusLost();
  EXPECT_STREQ(buffer->toText().text(), "varnix");
  EXPECT_EQ(ui::x11::errorCount(), 0u);
  window->close();
  // Gives back the test's own reference from new, after the window whose editor used the buffer is
  // closed.
  buffer->release();
}

}  // namespace
