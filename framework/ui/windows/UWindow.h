// Stand-in until the native windows subsystem is built.
// UWindow: a top-level window as a view. Only what an editor's frame needs so far: the native
// window behind it and its size, both recorded rather than shown.
#pragma once

#include <cstdint>

#include "framework/core/CmObject.h"

class UWindow : public CmObject {
  CM_DECLARE_CLASS_NAME(UWindow, CmObject)

 public:
  UWindow() = default;
  UWindow(const UWindow&) = default;
  ~UWindow() override = default;

  // Null while the window has no native counterpart.
  virtual void* getNativeWindow() const { return nativeWindow; }
  void setNativeWindow(void* window) { nativeWindow = window; }
  // The native window's client size; its position stays.
  virtual void resizeNativeWindow(int32_t newWidth, int32_t newHeight) {
    nativeWidth = newWidth;
    nativeHeight = newHeight;
  }
  // The frame's own size as a view.
  virtual void setSize(int32_t newWidth, int32_t newHeight) {
    width = newWidth;
    height = newHeight;
  }

  int32_t getWidth() const { return width; }
  int32_t getHeight() const { return height; }
  int32_t getNativeWidth() const { return nativeWidth; }
  int32_t getNativeHeight() const { return nativeHeight; }

 private:
  void* nativeWindow = nullptr;
  int32_t width = 0;
  int32_t height = 0;
  int32_t nativeWidth = 0;
  int32_t nativeHeight = 0;
};
