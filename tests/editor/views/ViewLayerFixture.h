// What the tests of the instrument's own views share: a window on the headless layer (fake clock,
// input timeline) holding a CFrame, and a view that records what reaches it.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/views/CFrame.h"
#include "editor/views/CPaintContext.h"
#include "framework/ui/graphics/UFont.h"
#include "tests/framework/ui/windows/NativeWindowFixture.h"

namespace view_layer_test {

namespace ui = plat::ui;
namespace hl = plat::ui::headless;

// Fills its rectangle in one colour; records paints, presses, wheel turns, keys and drops.
class RecordingView : public CView {
 public:
  RecordingView(const URectCoords& rect, CColorRGBA colour) : CView(rect), colour(colour) {}
  void paint(CPaintContext& context) override {
    ++paints;
    paintFont = context.getFontId();
    paintFontSize = context.getPort() ? context.getPort()->getFont().getSize() : 0;
    context.setBrushColor(colour);
    context.fillRect(sizeRect);
    CView::paint(context);
  }
  void mousePressed(CPaintContext& context, const UPointCoords& where) override {
    presses.push_back(where);
    pressFont = context.getFontId();
  }
  bool wheelTurned(CPaintContext& context, const UPointCoords& where, float distance) override {
    (void)context;
    wheels.push_back(where);
    distances.push_back(distance);
    return true;
  }
  int32_t keyPressed(const VstKeyCode& key) override {
    keys.push_back(key);
    return takesKeys ? 1 : -1;
  }
  bool filesDropped(const char** paths, int32_t count, int32_t kind, const UPointCoords& where) override {
    dropped.assign(paths, paths + count);
    dropKind = kind;
    dropWhere = where;
    ++drops;
    return takesDrops;
  }

  CColorRGBA colour;
  int32_t paints = 0;
  int32_t paintFont = -1;
  int32_t paintFontSize = 0;
  int32_t pressFont = -1;
  std::vector<UPointCoords> presses;
  std::vector<UPointCoords> wheels;
  std::vector<float> distances;
  std::vector<VstKeyCode> keys;
  bool takesKeys = true;
  std::vector<std::string> dropped;
  int32_t dropKind = -1;
  UPointCoords dropWhere;
  int32_t drops = 0;
  bool takesDrops = true;
};

// A frame that counts its own paints.
class CountingFrame : public CFrame {
 public:
  using CFrame::CFrame;
  void paint(CPaintContext& context) override {
    ++paints;
    CFrame::paint(context);
  }
  int32_t paints = 0;
};

class ViewLayerTest : public native_window_test::HeadlessWindowTest {
 protected:
  static constexpr URectCoords kWindowRect{100, 100, 420, 340};
  // Where the frame lies in the window.
  static constexpr URectCoords kFrameRect{10, 10, 310, 230};

  void SetUp() override {
    startUi(kWindowRect);
    frame = new CountingFrame(kFrameRect);
    window->addSubview(frame);
    drain();
  }
  void TearDown() override { stopUi(); }

  // Takes over the view's reference.
  template <class View>
  View* add(View* view) {
    frame->addSubview(view);
    return view;
  }
  // A point of the frame's coordinates (its views' parent coordinates) on the screen.
  static ui::Point onScreen(int32_t x, int32_t y) {
    return ui::Point{kWindowRect.left + kFrameRect.left + x, kWindowRect.top + kFrameRect.top + y};
  }
  // The window's pixel at a point of the frame's coordinates.
  uint32_t pixelAt(int32_t x, int32_t y) {
    const ui::Surface shot = hl::capture(hwnd);
    return shot.rgbAt(kFrameRect.left + x, kFrameRect.top + y) & 0xFFFFFF;
  }
  // Paints what is invalid now.
  void paintNow() {
    ui::updateWindow(hwnd);
    drain();
  }

  CountingFrame* frame = nullptr;
};

inline uint32_t rgbOf(const CColorRGBA& c) { return (uint32_t(c.red) << 16) | (uint32_t(c.green) << 8) | c.blue; }

}  // namespace view_layer_test
