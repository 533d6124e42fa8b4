// UPluginEditor: the framework side of a plug-in editor, which the host interface forwards to.
// Stand-in until the plug-in editor subsystem is built.
// It keeps its view rectangle and, while open, the frame window its views live in.
#pragma once

#include <cstdint>

#include "framework/core/CmObject.h"
#include "framework/ui/views/tree/UKeyCode.h"
#include "framework/ui/windows/UWindow.h"

// A rectangle of 32-bit view coordinates.
struct UViewRect {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
};

class UPluginEditor {
 public:
  UPluginEditor() = default;
  UPluginEditor(const UPluginEditor&) = delete;
  UPluginEditor& operator=(const UPluginEditor&) = delete;
  virtual ~UPluginEditor() { cmRelease(frameWindow); }

  // In the order the host interface forwards them.
  virtual void getViewRect(int32_t& left, int32_t& top, int32_t& right, int32_t& bottom) {
    left = viewRect.left;
    top = viewRect.top;
    right = viewRect.right;
    bottom = viewRect.bottom;
  }
  virtual bool openView(void* parentWindow) {
    viewOpen = parentWindow != nullptr;
    return viewOpen;
  }
  virtual void closeView() { viewOpen = false; }
  virtual void idleView() {}
  virtual bool keyDown(const UKeyCode& key) {
    (void)key;
    return false;
  }
  virtual bool keyUp(const UKeyCode& key) {
    (void)key;
    return false;
  }
  virtual bool wheel(float distance) {
    (void)distance;
    return false;
  }

  void setViewRect(const UViewRect& rect) { viewRect = rect; }
  bool isViewOpen() const { return viewOpen; }
  // The window the editor's views live in (borrowed), or null.
  UWindow* getFrameWindow() const { return frameWindow; }
  // Shares the window; null lets the previous one go.
  void setFrameWindow(UWindow* window) {
    if (window) window->addRef();
    cmRelease(frameWindow);
    frameWindow = window;
  }

 private:
  UViewRect viewRect;
  UWindow* frameWindow = nullptr;
  bool viewOpen = false;
};
