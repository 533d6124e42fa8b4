// KeyzoneMapLayout: the keyzone map's arithmetic: keys run left to right with the keyboard's
// upper-row geometry, velocities bottom to top; a navigation state fixes the first key, the
// lowest velocity shown and the vertical scale. Pure: no view, no program; x and y are pixels
// relative to the map's top-left corner.
#pragma once

#include <cstdint>

#include "editor/views/KeyGeometry.h"
#include "editor/views/NavigationState.h"
#include "framework/ui/graphics/URect.h"

class KeyzoneMapLayout {
 public:
  // Which part of a zone's rectangle a point is on.
  enum Part : int32_t {
    kOutside = 0,
    kMove,
    kLeftEdge,
    kRightEdge,
    kTopEdge,
    kBottomEdge,
    kTopLeftCorner,
    kBottomRightCorner,
  };
  // The corner handles are this many pixels square at every scale.
  static constexpr int32_t kCornerSize = 8;

  KeyzoneMapLayout(int32_t width, int32_t height, bool continuous);

  // Answers whether the first key, the last key or the lowest velocity changed (the picture moved).
  bool apply(const NavigationState& state);
  // Keys laid out as a keyboard lays them out: from now on the horizontal scale steps as the
  // keyboard's, even in continuous mode, so the keys stand where that keyboard shows them.
  bool followKeys(const KeyGeometry& keys);
  // A new size keeps the navigation: the state is applied again.
  bool resize(int32_t newWidth, int32_t newHeight);
  // The state the layout stands at now.
  NavigationState state() const;

  double velocityToY(double velocity) const;
  int32_t yToVelocity(double y) const;
  // The key under x (the upper row of the keyboard's layout), 0..127.
  int32_t keyAt(double x) const;
  // The pixel rectangle of a key and velocity range; right and bottom are exclusive.
  URectCoords rangeRect(int32_t lowKey, int32_t highKey, int32_t lowVelocity, int32_t highVelocity) const;
  // The keys between the first and the last pixel.
  int32_t visibleKeys() const;
  // The horizontal scroll that centres the keys low..high, or -1 when nothing is to be done (an
  // empty range: low 127 and high 0).
  double centeredScroll(int32_t lowKey, int32_t highKey) const;

  // The edges' grab width at the current scale: 2, 4 or 8 pixels.
  int32_t handleWidth() const;
  // The side of the selection handles: 3, 6 or 7 pixels.
  int32_t handleSquare() const;
  Part partAt(const URectCoords& zone, int32_t x, int32_t y) const;
  // The cursor for a part: 0 arrow, 5 left-right, 6 up-down, 7 diagonal, 9 four-way.
  static int32_t cursorFor(Part part);
  // The background tile for the scale: 0 ("136"), 1 ("137") or 2 ("138").
  int32_t backgroundIndex() const;

  // One autoscroll step for a point `distance` pixels outside the view. Each answers the state to
  // apply, or false when the map stands at that end already.
  bool stepLeft(int32_t distance, NavigationState& next) const;
  bool stepRight(int32_t distance, NavigationState& next) const;
  bool stepUp(int32_t distance, NavigationState& next) const;
  bool stepDown(int32_t distance, NavigationState& next) const;

  KeyGeometry geometry;
  bool continuous;
  bool keysFollowed = false;
  int32_t width;
  int32_t height;
  double pixelsPerVelocity = 1.0;
  double velocitiesPerPixel = 1.0;
  double scrollY = 0.5;
  double zoomY = 0.5;
  int32_t bottomVelocity = 0;
  int32_t lastKey = 127;

 private:
  bool stepVertically(int32_t distance, int32_t direction, NavigationState& next) const;
  bool stepHorizontally(int32_t distance, int32_t direction, NavigationState& next) const;
};

// How sample files dropped on the map at a point are laid out: the import's mapping mode (0
// chromatic, 3 white keys, 4 black keys, 5 overlapping, 6 velocity) and the keys per sample.
struct KeyzoneDropMapping {
  int32_t mode = 0;
  int32_t keysPerSample = 1;
};
// `items` files at height ratio y / height (0 at the top), with or without Ctrl, over a black key
// or not.
KeyzoneDropMapping keyzoneDropMapping(int32_t items, double ratio, bool ctrl, bool overBlackKey);
