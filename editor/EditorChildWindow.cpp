// EditorChildWindow: keys through the key commands first, and full redraws held while busy.
#include "editor/EditorChildWindow.h"

#include <utility>

#include "editor/VarnixEditor.h"
#include "framework/core/FMessage.h"
#include "framework/ui/views/values/FValueTable.h"
#include "framework/app/GCommandManager.h"
#include "platform/ui/Window.h"

namespace {
bool redrawDeferral = true;

// The window's controller is the editor: its messages (the right click on a background among
// them) and its lookups go to the editor's controller face. The window holds it counted while the
// editor is not, so it only borrows the editor and forgets it with the window.
class EditorWindowController : public FController {
 public:
  explicit EditorWindowController(VarnixEditor* editor) : editor(editor) {}
  void forget() { editor = nullptr; }

  int32_t handleMessage(FMessage& message) override { return editor ? editor->handleMessage(message) : 0; }
  UValue* findValue(const char* name) override { return editor ? editor->findValue(name) : nullptr; }
  bool testCondition(const char* name) override { return editor && editor->testCondition(name); }
  FControllerInterface* findController(const char* name) override {
    return editor ? editor->findController(name) : nullptr;
  }

 private:
  VarnixEditor* editor;
};
}  // namespace

EditorChildWindow::EditorChildWindow(plat::ui::Hwnd parent, const URectCoords& rect, VarnixEditor* editor)
    : UChildWindow(parent, rect, kStyle, "VarnixEditor"), editor(editor) {
  auto* controller = new EditorWindowController(editor);
  setController(controller);
  controller->release();
}

void EditorChildWindow::forgetEditor() {
  editor = nullptr;
  if (auto* controller = dynamic_cast<EditorWindowController*>(getController())) controller->forget();
}

EditorChildWindow::~EditorChildWindow() = default;

bool EditorChildWindow::keyDown(const UKeyCode& key) {
  UKeyCode command = key;
  // A key with a character is matched by its character alone.
  if (command.character) command.virtualKey = 0;
  if (GCommandManager::instance().performKey(command)) return true;
  return UChildWindow::keyDown(key);
}

void EditorChildWindow::redraw(bool useOffscreen) {
  if (redrawDeferral && editor && editor->isBusy()) {
    // The held redraw covers what is invalid now: left invalid, the window would be offered for
    // painting again at once, and a pass that paints until nothing is invalid would never end.
    redrawDeferred = true;
    plat::ui::validateRect(getHandle(), nullptr);
    return;
  }
  // What was held was validated then: the whole window is drawn now, or the changes made while
  // the editor was busy would wait for something else to invalidate their places.
  if (std::exchange(redrawDeferred, false)) plat::ui::invalidateRect(getHandle(), nullptr, false);
  UChildWindow::redraw(useOffscreen);
}

void EditorChildWindow::setRedrawDeferral(bool on) { redrawDeferral = on; }

bool EditorChildWindow::hasRedrawDeferral() { return redrawDeferral; }
