// Shared pieces of the view tests: a controller that keeps the focus and the mouse buttons, a
// dependency hub that records change codes, a window on the recording device, and views that
// log what they are asked to do.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "framework/core/CmObject.h"
#include "framework/ui/graphics/UControllerFacade.h"
#include "framework/ui/views/tree/UView.h"
#include "framework/ui/windows/UWindow.h"
#include "tests/framework/ui/graphics/RecordingDrawDevice.h"

namespace views_test {

using graphics_test::RecordingDrawDevice;
using graphics_test::text;

// Knows the focus view and the buttons of the current mouse message; records forgotten views.
class FocusController final : public UControllerFacade {
 public:
  FocusController() { previous = UControllerFacade::install(this); }
  ~FocusController() { UControllerFacade::install(previous); }
  FocusController(const FocusController&) = delete;
  FocusController& operator=(const FocusController&) = delete;

  const char* getModuleFolder() override { return "/"; }
  UView* getFocusView() override { return focus; }
  void setFocusView(UView* view) override {
    if (view) focus = view;
  }
  void clearFocusView() override { focus = nullptr; }
  void viewRemoved(UView* view) override {
    removed.push_back(view);
    if (focus == view) focus = nullptr;
  }
  int32_t getMouseEventButtons() override { return eventButtons; }
  UPointCoords getMousePosition() override { return mouse; }

  UView* focus = nullptr;
  int32_t eventButtons = kPrimaryButton;
  UPointCoords mouse;  // on the screen
  std::vector<const UView*> removed;

 private:
  UControllerFacade* previous = nullptr;
};

// Records every change code told about an object.
class ChangeRecorder final : public IDependencyHub {
 public:
  ChangeRecorder() : previous(getDependencyHub()) { setDependencyHub(this); }
  ~ChangeRecorder() { setDependencyHub(previous); }
  ChangeRecorder(const ChangeRecorder&) = delete;
  ChangeRecorder& operator=(const ChangeRecorder&) = delete;

  void addDependent(CmObject*, CmObject*) override {}
  void removeDependent(CmObject*, CmObject*) override {}
  void notify(CmObject* object, int32_t code) override { told.push_back({object, code}); }
  void defer(CmObject* object, int32_t code) override { told.push_back({object, code}); }
  int32_t count(const CmObject* object, int32_t code) const;

  struct Told {
    const CmObject* object;
    int32_t code;
  };
  std::vector<Told> told;

 private:
  IDependencyHub* previous;
};

// What the logging views were asked, in order, e.g. "A draw 0 0 90 90".
using Log = std::vector<std::string>;

// A view that logs drawing, presses, layout and attachment, and fills what it is asked to draw.
class LoggingView : public UView {
  CM_DECLARE_CLASS_NAME(LoggingView, UView)

 public:
  LoggingView(const char* name, const URectCoords& frame, Log* log) : UView(frame, name), log(log) {}
  LoggingView(const LoggingView& other) = default;

  bool draw(const URectCoords& update) override;
  bool drawBackground(const URectCoords& update) override;
  void drawFocus(bool focused) override { note(std::string("focus ") + (focused ? "on" : "off")); }
  bool mouseDown(const UPointCoords& where) override;
  bool mouseDownOnBorder(const UPointCoords& where) override;
  bool mouseUp(const UPointCoords& where) override;
  bool sizeChanged(const URectCoords& oldBounds) override;
  void moved() override;
  void attached(UView* parent) override;
  void detached(UView* parent) override;
  // Views with a border keep it through every frame change.
  void updateBounds() override;
  void setInset(const URectCoords& content) { setBounds(content); }

  void note(const std::string& what) const {
    if (log) log->push_back(std::string(getName()) + " " + what);
  }

  Log* log;
  int32_t border = 0;
  bool takesPresses = true;
  // The device whose clip is logged with each draw.
  RecordingDrawDevice* device = nullptr;
};

// A page's root without a native window that records the rectangles its views invalidate.
class RecordingWindow : public UWindow {
 public:
  explicit RecordingWindow(const URectCoords& frame) : UWindow(frame) {}
  bool invalidate(const URectCoords& rect) override {
    invalidRects.push_back(rect);
    return true;
  }
  const std::vector<URectCoords>& getInvalidRects() const { return invalidRects; }
  void clearInvalidRects() { invalidRects.clear(); }

 private:
  std::vector<URectCoords> invalidRects;
};

// A window of the given size on a recording device, and an empty log.
class ViewTest : public ::testing::Test {
 protected:
  ViewTest();
  ~ViewTest() override;

  // The logging view, added to the parent (the window when null); borrowed.
  LoggingView* add(const char* name, const URectCoords& frame, UView* parent = nullptr);
  // The device's fill calls, "fillRect l t r b".
  std::vector<std::string> fills() const;
  std::vector<std::string> invalidated() const;

  Log log;
  RecordingDrawDevice* device;
  RecordingWindow* window;
};

}  // namespace views_test
