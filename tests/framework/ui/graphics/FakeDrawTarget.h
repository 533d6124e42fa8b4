// A draw target built in the test: a window offset, what stays visible, a content rectangle, a
// parent target, the device field and the device it answers (the field's, else `device`).
#pragma once

#include <string>

#include "framework/ui/graphics/IDrawTarget.h"
#include "framework/ui/graphics/UBrush.h"
#include "framework/ui/graphics/UDrawDevice.h"

namespace graphics_test {

// Plays the window side of drawing with values the test sets directly. A request for a device
// tries the field, then the plain device, then the parent; when it is answered here, the window
// offset is added to the caller's point, so (10, 10) with an offset of (5, 7) becomes (15, 17). A
// device handed out gets a reference for the caller, while the pointers stored here are not
// counted.
class FakeDrawTarget final : public IDrawTarget {
 public:
  FakeDrawTarget() = default;
  FakeDrawTarget(const UPointCoords& offset, const URectCoords& visible) : offset(offset), visible(visible) {
    // The content takes the size of the visible part but starts at the origin: visible {10, 20,
    // 110, 70} gives {0, 0, 100, 50}.
    content = URectCoords{0, 0, visible.width(), visible.height()};
  }

  UDrawDevice* getDrawDevice(UPointCoords& out) override {
    UDrawDevice* answer = field ? field : device;
    if (!answer && parent) return parent->getDrawDevice(out);
    out.x += offset.x;
    out.y += offset.y;
    if (answer) answer->addRef();
    return answer;
  }
  bool getVisibleRect(URectCoords& out) const override {
    out = visible;
    return !out.isEmpty();
  }
  bool getVisibleFrame(URectCoords& out) const override {
    out = visible;
    // With the content at the origin, this frame equals the visible rectangle.
    out.offsetByPoint(content.topLeft());
    return !out.isEmpty();
  }
  const URectCoords& getContentRect() const override { return content; }
  bool getWindowOffset(UPointCoords& out) const override {
    out.x += offset.x;
    out.y += offset.y;
    return true;
  }
  UDrawDevice* getParentDrawDevice(UPointCoords& out) override {
    return parent ? parent->getDrawDevice(out) : nullptr;
  }
  const UBrush* getWindowBackground() const override { return background; }
  const UBrush* getTargetBackground() const override { return ownBackground; }
  plat::ui::Hwnd getTargetWindowHandle() const override { return window; }
  const char* getTargetClassName() const override { return className.c_str(); }
  void setDeviceField(UDrawDevice* d) override { field = d; }
  UDrawDevice* getDeviceField() const override { return field; }

  UPointCoords offset;
  // Wide enough that ordinary test drawing stays inside until a test narrows it.
  URectCoords visible{-30000, -30000, 30000, 30000};
  URectCoords content;
  FakeDrawTarget* parent = nullptr;
  UDrawDevice* device = nullptr;  // not counted: the test keeps it alive
  UDrawDevice* field = nullptr;
  const UBrush* background = nullptr;
  const UBrush* ownBackground = nullptr;
  plat::ui::Hwnd window;
  std::string className = "FakeDrawTarget";
};

}  // namespace graphics_test
