// UPluginEditor: the framework half of a plug-in editor. The host's adapter forwards its calls
// here (size, open in the host's window, close, idle, keys, wheel) and this turns each into
// framework actions. The instrument's editor derives from it, makes the window when it opens and
// reports its size.
#pragma once

#include <cstdint>

#include "framework/core/CmObject.h"
#include "framework/ui/graphics/URect.h"
#include "framework/ui/views/tree/UKeyCode.h"

class UChildWindow;
class UView;

class UPluginEditor : public CmObject {
 public:
  CM_CLASS_NAME_OPERATIONS(UPluginEditor, CmObject)
  CmObject* clone() const override { return nullptr; }  // one per plug-in instance

  UPluginEditor() = default;
  UPluginEditor(const UPluginEditor&) = delete;
  UPluginEditor& operator=(const UPluginEditor&) = delete;
  // Closes the window when it is still open.
  ~UPluginEditor() override;

  // The editor's size; the base has none: (0, 0, 0, 0).
  virtual URectCoords& getRect(URectCoords& rect);
  // Makes the window inside the host's parent window; the base makes none and answers false.
  virtual bool open(void* parentWindow);
  // Closes and lets go of the window.
  virtual void close();
  // Pending messages for at most 8 ms, then the controller's idle pass unless its next tick is
  // more than 5 ms away, so host idles right after a timer-driven one are dropped.
  virtual void idle();
  // The controller's key dispatch; true when a view took the key.
  virtual bool onKeyDown(const UKeyCode& key);
  virtual bool onKeyUp(const UKeyCode& key);
  // "Wheel" with "Distance" (truncated toward zero) to the view under the mouse and on up through
  // its parents; true when one answered 1. False without a window.
  virtual bool onWheel(float distance);

  // Only the first call in the process loads (the named skin, else the one loaded last), whatever
  // its outcome; later calls answer true at once.
  bool loadSkinOnce(const char* skinPath);
  // Reads the skin description again; an open editor is closed around it and opened again in its
  // parent window.
  bool reloadSkin();

  // Null while closed. The editor keeps the window's own reference, which its close lets go.
  UChildWindow* getWindow() const { return window; }
  void* getParentWindow() const { return parentWindow; }

  // Lets the next loadSkinOnce load again (tests: a fresh process).
  static void forgetSkinLoaded();

 protected:
  // For subclasses when they open: takes over the caller's reference to the window.
  void setWindow(UChildWindow* newWindow, void* parent);

 private:
  // Closes and releases the window; not the virtual close, so a subclass's own close runs only
  // when the host asks.
  void dropWindow();

  UChildWindow* window = nullptr;
  void* parentWindow = nullptr;
};

// The innermost view under the point (in `view`'s local coordinates) that takes the wheel:
// front-most first, visible subviews whose frame holds the point and which answer "WantsWheel"
// with 0 or more. A view answering below 0 hides itself and its subviews from the wheel, so the
// views behind it get it. A null point matches no subview.
UView* findWheelTarget(UView* view, const UPointCoords* point);
