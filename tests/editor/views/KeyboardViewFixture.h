// What the keyboard view's tests share: bitmaps of their own in place of the skin's "400"-"408"
// (one octave per scale, 60 pixels high, black keys 36 high), a listener that notes every call
// with the fake clock's time, and a controller on the headless layer.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "editor/views/CImage.h"
#include "editor/views/KeyGeometry.h"
#include "editor/views/KeyboardView.h"
#include "framework/ui/graphics/UDIBitmap.h"
#include "framework/ui/windows/controller/UController.h"
#include "platform/ui/Headless.h"
#include "platform/ui/Window.h"

namespace keyboard_test {

constexpr int32_t kOctaveHeight = 60;
constexpr int32_t kBlackHeight = 36;
constexpr double kScales[3] = {0.25, 0.5, 1.0};
// The zoom positions of the three scales.
constexpr double kZooms[3] = {0.0, 0.5, 1.0};

inline int32_t blackWidth(double scale) { return static_cast<int32_t>(24 * scale); }

// A 24-bit bitmap filled by `colour(x, y)` (0xRRGGBB).
template <typename Colour>
CImage* makeImage(int32_t w, int32_t h, Colour colour) {
  auto* bitmap = new UDIBitmap(UPointCoords{w, h}, 24, nullptr);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      const uint32_t rgb = colour(x, y);
      uint8_t* p = bitmap->getRow(y) + 3 * x;
      p[0] = rgb & 0xFF;
      p[1] = (rgb >> 8) & 0xFF;
      p[2] = (rgb >> 16) & 0xFF;
    }
  auto* image = new CImage(bitmap);
  bitmap->release();
  return image;
}

// White keys with grey edges, black keys at the layout's places.
inline CImage* octaveImage(double scale) {
  const int32_t w = static_cast<int32_t>(280 * scale), bw = blackWidth(scale);
  return makeImage(w, kOctaveHeight, [=](int32_t x, int32_t y) -> uint32_t {
    for (int32_t s = 0; s < 12; ++s) {
      if (!KeyGeometry::isBlackKey(s)) continue;
      const int32_t left = static_cast<int32_t>(KeyGeometry::kLeftEdge[s] * scale);
      if (y < kBlackHeight && x >= left && x < left + bw) return 0x202020;
    }
    if (x % static_cast<int32_t>(40 * scale) == 0 || y == kOctaveHeight - 1) return 0x808080;
    return 0xF4F4F4;
  });
}

// The three sets "400"-"408", scale by scale.
inline void giveImages(KeyboardView& view) {
  for (int32_t set = 0; set < 3; ++set) {
    const double scale = kScales[set];
    CImage* images[3] = {
        octaveImage(scale),
        makeImage(static_cast<int32_t>(40 * scale), kOctaveHeight - kBlackHeight, [](int32_t, int32_t) { return 0x9CC8E8u; }),
        makeImage(blackWidth(scale), kBlackHeight, [](int32_t, int32_t) { return 0x3060A0u; }),
    };
    for (int32_t kind = 0; kind < 3; ++kind) {
      view.setImage(kind * 3 + set, images[kind]);
      images[kind]->release();
    }
  }
}

// Every call, with the clock's time.
struct Call {
  std::string what;
  int32_t key = 0;
  int32_t velocity = 0;
  bool flag = false;
  bool flag2 = false;
  uint64_t at = 0;
  bool operator==(const Call& o) const {
    return what == o.what && key == o.key && velocity == o.velocity && flag == o.flag && flag2 == o.flag2;
  }
};

inline std::ostream& operator<<(std::ostream& out, const Call& c) {
  return out << c.what << "(" << c.key << ", " << c.velocity << ", " << c.flag << ", " << c.flag2 << ")";
}

class RecordingListener : public KeyboardListener {
 public:
  void playNote(int32_t key, int32_t velocity, bool on) override { note({"play", key, velocity, on}); }
  void setRootKey(int32_t key) override { note({"root", key}); }
  void showKeyMenu(const UPointCoords& where, int32_t key, int32_t velocity) override {
    note({"menu", key, velocity});
    menuAt = where;
  }
  void selectKeyZones(int32_t key, bool add, bool select) override { note({"select", key, 0, add, select}); }
  bool wheel(const UPointCoords& where, float distance) override {
    note({"wheel", where.x, static_cast<int32_t>(distance)});
    return wheelAnswer;
  }
  void note(Call call) {
    call.at = plat::ui::headless::now();
    calls.push_back(call);
  }
  std::vector<Call> notes() const {
    std::vector<Call> out;
    for (const Call& c : calls)
      if (c.what == "play") out.push_back(c);
    return out;
  }
  std::vector<Call> calls;
  UPointCoords menuAt;
  bool wheelAnswer = true;
};

}  // namespace keyboard_test
