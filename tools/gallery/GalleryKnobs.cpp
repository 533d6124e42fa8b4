/*
 * Fills a grid in the parent view with three kinds of knob, one column per position, and draws the
 * bitmaps they need in memory. Every knob gets a value object of its own, so turning one does not
 * move its neighbours. The background and the film strip are made once per call and shared by the
 * three columns, while the handle is made once and shared by all calls.
 */
#include "tools/gallery/GalleryKnobs.h"

#include "framework/ui/graphics/UBitmapKinds.h"
#include "framework/ui/graphics/UColor.h"
#include "framework/ui/graphics/UDIBitmap.h"
#include "framework/ui/windows/controls/UKnob.h"
#include "framework/ui/views/values/UValueKinds.h"

namespace {

constexpr int32_t kSide = 40;
constexpr int32_t kPitch = 50;
constexpr int32_t kFrames = 9;
constexpr float kPositions[] = {0.0f, 0.5f, 1.0f};

// The caller owns the returned value and must release it.
UIntValue* valueAt(float position) {
  auto* value = new UIntValue(0, 100);
  value->setNormalized(position);
  return value;
}

// Frame i of the strip is filled in a grey that lightens with i, so each value shows its own.
UFilmStrip* makeStrip() {
  auto* image = new UDIBitmap(UPointCoords{kSide * kFrames, kSide}, 24, nullptr);
  image->fill(UColor(0x202020));
  for (int32_t frame = 0; frame < kFrames; ++frame) {
    // Runs from 0x30 to 0xF0 over nine frames. A tenth would reach 0x108 and wrap to a dark 0x08.
    const uint8_t shade = static_cast<uint8_t>(0x30 + frame * 0x18);
    for (int32_t y = 4; y < kSide - 4; ++y) {
      uint8_t* row = image->getRow(y);
      if (!row) continue;
      // Leaves a 4-pixel border in the fill colour: frame 1 covers x 44 to 75. The three bytes of
      // a pixel are equal, so their order does not matter.
      for (int32_t x = frame * kSide + 4; x < (frame + 1) * kSide - 4; ++x)
        for (int32_t c = 0; c < 3; ++c) row[x * 3 + c] = shade;
    }
  }
  auto* strip = new UFilmStrip(*image, kFrames, true, 0, 0);
  image->release();
  return strip;
}

// The bitmap knobs borrow their handle: it stays until the program ends.
struct HandleKeeper {
  ~HandleKeeper() {
    if (handle) handle->release();
  }
  UDIBitmap* handle = nullptr;
};

UDIBitmap* galleryHandle() {
  static HandleKeeper keeper;
  if (!keeper.handle) {
    keeper.handle = new UDIBitmap(UPointCoords{8, 8}, 24, nullptr);
    keeper.handle->fill(UColor(0xE0E0E0));
  }
  return keeper.handle;
}

}  // namespace

void addGalleryKnobs(UView& parent, int32_t left, int32_t top) {
  UDIBitmap* handle = galleryHandle();
  auto* background = new UDIBitmap(UPointCoords{kSide * 3, kSide}, 24, nullptr);
  background->fill(UColor(0x304050));
  UFilmStrip* strip = makeStrip();
  for (int32_t column = 0; column < 3; ++column) {
    const int32_t x = left + column * kPitch;
    const URectCoords pen{x, top, x + kSide, top + kSide};
    const URectCoords bitmap{x, top + kPitch, x + kSide, top + kPitch + kSide};
    const URectCoords film{x, top + 2 * kPitch, x + kSide, top + 2 * kPitch + kSide};
    UIntValue* values[] = {valueAt(kPositions[column]), valueAt(kPositions[column]), valueAt(kPositions[column])};
    parent.addSubview(new UKnob(pen, 0, values[0]));
    // The offset moves along the 120-pixel background by one knob width per column: 0, 40, 80.
    parent.addSubview(new UBitmapKnob(bitmap, 0, values[1], handle, background, UPointCoords{column * kSide, 0}));
    parent.addSubview(new UAnimatedKnob(film, 0, values[2], strip));
    // Gives up the reference from valueAt once the knobs have been handed their values.
    for (UIntValue* v : values) v->release();
  }
  background->release();
  strip->release();
}
