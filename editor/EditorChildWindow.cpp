// EditorChildWindow: keys through the key commands first, and full redraws held while busy.
#include "editor/EditorChildWindow.h"

#include "editor/VarnixEditor.h"
#include "framework/app/GCommandManager.h"
#include "platform/ui/Window.h"

namespace {
bool redrawDeferral = true;
}  // namespace

EditorChildWindow::EditorChildWindow(plat::ui::Hwnd parent, const URectCoords& rect, VarnixEditor* editor)
    : UChildWindow(parent, rect, kStyle, "VarnixEditor"), editor(editor) {}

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
  redrawDeferred = false;
  UChildWindow::redraw(useOffscreen);
}

void EditorChildWindow::setRedrawDeferral(bool on) { redrawDeferral = on; }

bool EditorChildWindow::hasRedrawDeferral() { return redrawDeferral; }
