// What the tool, manipulator and cross-hair tests share: a viewer of boxes in a document window
// over the headless layer, which records the actions interpreted and the points manipulated, and
// the screen points of its local ones for the input timeline.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "framework/app/GAction.h"
#include "framework/core/CmLinkedList.h"
#include "framework/core/FMessage.h"
#include "framework/editing/GEditModifierPool.h"
#include "framework/editing/GManipulator.h"
#include "framework/editing/GSelection.h"
#include "framework/editing/GTool.h"
#include "framework/editing/GViewer.h"
#include "framework/ui/graphics/UBrush.h"
#include "framework/ui/graphics/UColor.h"
#include "framework/ui/graphics/UCursor.h"
#include "framework/ui/graphics/UDrawPort.h"
#include "framework/ui/graphics/UPoint.h"
#include "framework/ui/windows/UDocWindow.h"
#include "framework/ui/windows/controller/UController.h"
#include "tests/framework/ui/windows/NativeWindowFixture.h"

// Coordinates compared in the tests' expectations.
inline bool operator==(const URectCoords& a, const URectCoords& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
inline bool operator==(const UPointCoords& a, const UPointCoords& b) { return a.x == b.x && a.y == b.y; }
inline std::ostream& operator<<(std::ostream& out, const URectCoords& r) {
  return out << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
}
inline std::ostream& operator<<(std::ostream& out, const UPointCoords& p) { return out << "(" << p.x << ", " << p.y << ")"; }

namespace tool_test {

namespace ui = plat::ui;
namespace hl = plat::ui::headless;

// An object of the viewer: a rectangle in its coordinates.
class Box : public CmObject {
 public:
  Box(const char* name, const URectCoords& rect) : name(name), rect(rect) {}
  std::string name;
  URectCoords rect;
};

struct Interpreted {
  std::string category, name;
  bool hasObject = false;
  CmObject* object = nullptr;
  URectCoords newSize, oldSize, maxSize;
  bool sizeSelection = false;
  UPointCoords start, end;
};

class BoxViewer : public GViewer {
 public:
  explicit BoxViewer(const URectCoords& frame) : GViewer(frame, nullptr) {}
  ~BoxViewer() override {
    for (Box* box : boxes) box->release();
  }
  Box* addBox(const char* name, const URectCoords& rect) {
    auto* box = new Box(name, rect);
    boxes.push_back(box);
    return box;
  }
  CmObject* objectAt(const UPointCoords& where) override {
    for (Box* box : boxes)
      if (box->rect.contains(where)) return box;
    return nullptr;
  }
  bool getObjectRect(CmObject* object, URectCoords& out) override {
    for (Box* box : boxes)
      if (box == object) {
        out = box->rect;
        return true;
      }
    return false;
  }
  bool collectObjectsInRect(const URectCoords& rect, CmContainer& out) override {
    for (Box* box : boxes)
      if (box->rect.left >= rect.left && box->rect.right <= rect.right && box->rect.top >= rect.top &&
          box->rect.bottom <= rect.bottom)
        out.add(box);
    return true;
  }
  // White, the boxes grey with a black frame, then the cross-hair.
  bool draw(const URectCoords& update) override {
    {
      UDrawPort port(*this);
      port.setBrushColor(1);
      port.fillRect(URectCoords{0, 0, getWidth(), getHeight()});
      for (Box* box : boxes) {
        UBrush grey;
        grey.setColor(UColor(0xC0C0C0u));
        port.setBrush(grey);
        port.fillRect(box->rect);
        port.setPenColor(0);
        port.frameRect(box->rect);
      }
    }
    return GViewer::draw(update);
  }
  std::vector<URectCoords> invalidated;
  bool invalidate(const URectCoords& rect) override {
    invalidated.push_back(rect);
    return GViewer::invalidate(rect);
  }
  bool manipulate(GManipulator& manipulator, const UPointCoords& where) override {
    manipulated.push_back({manipulator.getPhase(), where});
    return true;
  }
  int32_t handleMessage(FMessage& message) override {
    if (message.isMessage("Interpret"))
      if (auto* action = dynamic_cast<GAction*>(message.getObject("Action"))) {
        Interpreted seen;
        seen.category = action->category().text();
        seen.name = action->name().text();
        seen.object = action->getObjectArgument("Object");
        seen.hasObject = seen.object != nullptr;
        if (auto* r = dynamic_cast<URect*>(action->getObjectArgument("NewSize"))) seen.newSize = *r;
        if (auto* r = dynamic_cast<URect*>(action->getObjectArgument("OldSize"))) seen.oldSize = *r;
        if (auto* r = dynamic_cast<URect*>(action->getObjectArgument("MaxSize"))) seen.maxSize = *r;
        seen.sizeSelection = action->getInt64Argument("SizeSelection") == 1;
        if (auto* p = dynamic_cast<UPoint*>(action->getObjectArgument("Start"))) seen.start = *p;
        if (auto* p = dynamic_cast<UPoint*>(action->getObjectArgument("End"))) seen.end = *p;
        interpreted.push_back(seen);
        return 1;
      }
    return GViewer::handleMessage(message);
  }
  struct Step {
    int32_t phase;
    UPointCoords point;
  };
  std::vector<Box*> boxes;  // one reference each
  std::vector<Step> manipulated;
  std::vector<Interpreted> interpreted;
};

// Hands the "Interpret" messages its views send it to the viewer that records them.
class RecordingWindow : public UDocWindow {
 public:
  using UDocWindow::UDocWindow;
  int32_t handleMessage(FMessage& message) override {
    if (recorder && message.isMessage("Interpret")) return recorder->handleMessage(message);
    return UDocWindow::handleMessage(message);
  }
  BoxViewer* recorder = nullptr;
};

// A document window at (100, 100) with a 300 x 200 box viewer at (10, 10) inside it.
class ToolWindowTest : public native_window_test::NativeWindowTest {
 protected:
  void SetUp() override {
    NativeWindowTest::SetUp();
    GEditModifierPool::instance().removeAll();
    window = new RecordingWindow(URectCoords{100, 100, 500, 450}, 0, "Tools");
    window->open();
    viewer = new BoxViewer(URectCoords{10, 10, 310, 210});
    window->addSubview(viewer);
    window->recorder = viewer;
    drain();
  }
  void TearDown() override {
    drain();
    window->removeSubview(viewer);
    viewer->release();
    window->close();
    drain();
    GEditModifierPool::instance().removeAll();
    UCursor::releaseShared();  // the tools' cursors are shared
    NativeWindowTest::TearDown();
  }
  ui::Point screen(UPointCoords p) const {
    viewer->localToScreen(p);
    return ui::Point{p.x, p.y};
  }
  // Presses at the local point, moves through the points and releases at the last one, with the
  // keys held from before the press to after the release; the press call runs the gesture.
  void gesture(UPointCoords from, const std::vector<UPointCoords>& moves, const std::vector<uint32_t>& keys = {}) {
    for (uint32_t key : keys) hl::keyDown(key);
    hl::moveTo(screen(from));
    hl::press();
    for (const UPointCoords& p : moves) {
      hl::wait(20);
      hl::moveTo(screen(p));
    }
    hl::wait(20);
    hl::release();
    hl::wait(10);
    for (uint32_t key : keys) hl::keyUp(key);
    drain();
  }
  // Selects the boxes, in the viewer's own selection.
  void selectBoxes(std::initializer_list<Box*> chosen) {
    GSelection* selection = viewer->getSelection();
    selection->removeAll();
    for (Box* box : chosen) selection->add(box);
  }
  bool isSelected(Box* box) { return viewer->getSelection()->contains(box); }

  RecordingWindow* window = nullptr;
  BoxViewer* viewer = nullptr;
};

}  // namespace tool_test
