// UDialogControl: a control that wraps a native child window of the layer (an edit field, a scroll
// bar, a push button). The subclass makes the child when attached and destroys it when detached;
// this class keeps the child's place, visibility, enabled state, title and focus in step with the
// view, and hides it while the view is clipped away entirely.
#pragma once

#include "framework/ui/windows/controls/UControl.h"
#include "platform/system/Handle.h"

class UDialogControl : public UControl {
  CM_DECLARE_CLASS_NAME(UDialogControl, UControl)

 public:
  UDialogControl() = default;
  UDialogControl(const URectCoords& frame, const char* name, UValue* value) : UControl(frame, name, value) {}
  UDialogControl(const URectCoords& frame, const char* name, int32_t initial, int32_t minimum, int32_t maximum)
      : UControl(frame, name, initial, minimum, maximum) {}
  // A copy never shares the native child.
  UDialogControl(const UDialogControl& other) : UControl(other) {}
  // The native child is the subclass's to destroy.
  ~UDialogControl() override = default;

  // The native child paints itself.
  bool drawBackground(const URectCoords& update) override;
  void redraw(const URectCoords& rect) override;
  bool invalidate(const URectCoords& rect) override;
  void focusGained() override;
  void focusLost() override;
  void enable(bool state) override;
  void moved() override;
  bool sizeChanged(const URectCoords& oldBounds) override;
  // The view's title, then the native child's text.
  virtual void setTitle(const char* title);
  const char* getTitle() const { return title.text(); }

  plat::ui::Hwnd getNativeWindow() const { return nativeWindow; }
  // An owner-drawn native button of this control gets a frame in the scheme's frame colour.
  virtual bool framesOwnerDrawnButton() const { return false; }

 protected:
  void setNativeWindow(plat::ui::Hwnd hwnd) { nativeWindow = hwnd; }
  // Moves the native child to the view's place in its window.
  void placeNativeWindow();
  // Shows the native child while some of the view is on screen and hides it otherwise.
  void syncNativeVisibility();

 private:
  plat::ui::Hwnd nativeWindow;
  CmCharString title;
};
