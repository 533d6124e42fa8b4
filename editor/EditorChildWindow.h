// EditorChildWindow: the editor's window inside the host's window. Keys go to the key commands
// first; full redraws wait while the editor is busy.
#pragma once

#include <cstdint>

#include "framework/ui/windows/UChildWindow.h"

class VarnixEditor;

class EditorChildWindow : public UChildWindow {
 public:
  // The window style the editor opens its window with.
  static constexpr int32_t kStyle = UWindow::kNoActivate | UWindow::kNoBackground;

  EditorChildWindow(plat::ui::Hwnd parent, const URectCoords& rect, VarnixEditor* editor);
  ~EditorChildWindow() override;

  bool keyDown(const UKeyCode& key) override;
  using UChildWindow::redraw;
  void redraw(bool useOffscreen) override;

  // Framework-wide: with deferral off every full redraw happens at once.
  static void setRedrawDeferral(bool on);
  static bool hasRedrawDeferral();
  // Whether a full redraw waits to be done; the next redraw that may draw clears it.
  bool hasDeferredRedraw() const { return redrawDeferred; }
  // The editor goes before its window when the host closes it during a modal loop.
  void forgetEditor();

 private:
  VarnixEditor* editor;
  bool redrawDeferred = false;
};
