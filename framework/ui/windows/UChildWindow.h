// UChildWindow: a window whose native window is a child of a window somebody else owns: the
// plug-in editor lives in one inside the host's window. Its procedure claims every key from the
// host's dialog handling and, inside a host, hands keys straight to its own view tree; a resize
// carries the size change up through our own enclosing windows that fit tightly around it, but
// never into the host's windows, which the host sizes.
#pragma once

#include <cstdint>

#include "framework/ui/graphics/URect.h"
#include "framework/ui/windows/UWindow.h"
#include "platform/system/Handle.h"

class UChildWindow : public UWindow {
  CM_DECLARE_CLASS_NAME(UChildWindow, UWindow)

 public:
  static constexpr const char* kWindowClassName = "QuillmarkChildWindowClass";

  UChildWindow() = default;
  // Makes the native child of `parent` at `rect` (in the parent's client area), its tool-tip
  // control, and registers the window as the front document window. A failed creation leaves
  // the window without a handle.
  UChildWindow(plat::ui::Hwnd parent, const URectCoords& rect, int32_t style, const char* title);
  // The window part (without a native window: a copy never shares one) and the size.
  UChildWindow(const UChildWindow& other);
  ~UChildWindow() override;

  // The content size becomes (width, height); each of our own enclosing windows that is at most
  // a caption, a menu and two dialog frames larger grows or shrinks with it, up to a dialog frame,
  // an MDI client or another program's window. Always true.
  bool resizeWithParents(int32_t width, int32_t height);
  plat::ui::Hwnd getParentWindow() const;
  // The content size last set (width, height).
  const UPointCoords& getLastSize() const { return lastSize; }

  // The window class; run at library start and end.
  static bool registerChildWindowClass();
  static bool unregisterChildWindowClass();
  static intptr_t childWindowProc(plat::ui::Hwnd hwnd, uint32_t msg, uintptr_t wParam, intptr_t lParam);

  // The largest amount by which an enclosing window may exceed the child and still be a frame
  // around it: two dialog frames, a caption and a menu of at least 24 pixels, and one more.
  static int32_t maximumFrameMargin();

 private:
  // The key of a WM_KEYDOWN or WM_SYSKEYDOWN with the modifiers held now; false for keys that
  // give no key code.
  static bool keyOfMessage(uintptr_t wParam, intptr_t lParam, UKeyCode& out);
  void nativeChildDestroyed();

  UPointCoords lastSize{0, 0};
};
