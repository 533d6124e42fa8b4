// Stand-in until the native windows subsystem is built.
// UWindow: a top-level window as the root view of its tree: always visible and attached, with a
// draw device of its own when one is given, and its local coordinates are the window
// coordinates. The native window behind it, its size and the rectangles its views invalidate
// are recorded rather than shown.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/ui/views/tree/UView.h"
#include "platform/ui/Handle.h"
#include "platform/ui/Window.h"

class UWindow : public UView {
  CM_DECLARE_CLASS_NAME(UWindow, UView)

 public:
  UWindow() = default;
  explicit UWindow(const URectCoords& frame) : UView(frame) {}
  UWindow(const UWindow& other) : UView(other) {}
  // The layer's window must not lead to a window that is gone.
  ~UWindow() override { setHandle(plat::ui::Hwnd()); }

  // Null while the window has no native counterpart.
  virtual void* getNativeWindow() const { return nativeWindow; }
  void setNativeWindow(void* window) { nativeWindow = window; }
  // The native window's client size; its position stays.
  virtual void resizeNativeWindow(int32_t newWidth, int32_t newHeight) {
    nativeWidth = newWidth;
    nativeHeight = newHeight;
  }
  // Lets the views and the native window go; the object stays until its last reference.
  virtual void close() {
    removeAllSubviews();
    setHandle(plat::ui::Hwnd());
    nativeWindow = nullptr;
  }
  // The frame's own size as a view; its position stays.
  virtual void setSize(int32_t newWidth, int32_t newHeight) {
    const URect& f = getFrame();
    setFrame(URect(f.topLeft(), newWidth, newHeight), false);
  }

  // The window layer's window behind this one; it carries the window in GWL_USERDATA, which is
  // how input routing and the modal filter find their way from a message to the window.
  plat::ui::Hwnd getHandle() const { return handle; }
  void setHandle(plat::ui::Hwnd hwnd) {
    if (handle) plat::ui::setWindowLong(handle, plat::ui::GWL_USERDATA, 0);
    handle = hwnd;
    if (handle) plat::ui::setWindowLong(handle, plat::ui::GWL_USERDATA, reinterpret_cast<intptr_t>(this));
  }
  // The view that takes the keys while this window is active (not retained).
  UView* getFocusView() const { return windowFocusView; }
  void setFocusView(UView* view) { windowFocusView = view; }

  int32_t getNativeWidth() const { return nativeWidth; }
  int32_t getNativeHeight() const { return nativeHeight; }

  // --- The root's part of the view operations ------------------------------------------------------
  bool isVisible() const override { return (flags & kVisible) != 0; }
  bool isAttached() const override { return true; }
  UView* getWindow() const override { return const_cast<UWindow*>(this); }
  plat::ui::Hwnd getTargetWindowHandle() const override { return handle; }
  // Without a device of its own there is nothing to draw on yet.
  bool isDrawDeferred() const override { return !hasOwnDrawDevice(); }
  bool getWindowOffset(UPointCoords& offset) const override {
    (void)offset;
    return true;
  }
  // In window coordinates.
  bool invalidate(const URectCoords& rect) override {
    invalidRects.push_back(rect);
    return true;
  }
  void validate(const URectCoords& rect) override { (void)rect; }

  const std::vector<URectCoords>& getInvalidRects() const { return invalidRects; }
  void clearInvalidRects() { invalidRects.clear(); }

 private:
  void* nativeWindow = nullptr;
  plat::ui::Hwnd handle;
  UView* windowFocusView = nullptr;
  int32_t nativeWidth = 0;
  int32_t nativeHeight = 0;
  std::vector<URectCoords> invalidRects;
};
