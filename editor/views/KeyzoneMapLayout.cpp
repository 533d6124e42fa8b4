/*
 * Converts between keys and velocities and the pixels of a zone map, and works out scrolling and
 * hit tests on it. Construction, resizing and following a keyboard all pass through apply, which
 * derives the visible range and the vertical scale from a NavigationState, so these values change
 * together. The step methods leave the layout as it is and hand back a proposed state, which takes
 * effect once it is given to apply. The drop mapping at the end is a free function that uses none
 * of this state.
 */
#include "editor/views/KeyzoneMapLayout.h"

#include <algorithm>

namespace {

constexpr int32_t kTopKey = KeyGeometry::kKeys - 1;
constexpr int32_t kTopVelocity = 127;
// Below this vertical zoom the continuous map's scale would reach 0 and its inverse infinity.
constexpr double kLeastContinuousZoomY = 1.0 / 128.0;

}  // namespace

KeyzoneMapLayout::KeyzoneMapLayout(int32_t width, int32_t height, bool continuous)
    : continuous(continuous), width(width), height(height) {
  apply(NavigationState{0.25, 1.0, 0.5, 1.0});
}

bool KeyzoneMapLayout::apply(const NavigationState& state) {
  const int32_t oldFirst = geometry.firstKey;
  const int32_t oldLast = lastKey;
  const int32_t oldBottom = bottomVelocity;
  // Once followKeys has set keysFollowed, even a continuous map takes the stepped key scale, so
  // that its columns line up with the keyboard's keys.
  geometry.apply(state.scrollX, state.zoomX, continuous && !keysFollowed);
  scrollY = state.scrollY;
  zoomY = continuous ? std::max(state.zoomY, kLeastContinuousZoomY) : state.zoomY;
  lastKey = std::min(keyAt(width), kTopKey);
  // The two modes zoom in opposite directions: a continuous map fits all 128 velocities into the
  // height at zoom 1 and grows with it, while a stepped one shrinks from 25 pixels per velocity at
  // zoom 0 to 2.95 at zoom 1.
  pixelsPerVelocity = continuous ? height / 128.0 * zoomY : (1.0 - zoomY * 0.882) * 25.0;
  velocitiesPerPixel = 1.0 / pixelsPerVelocity;
  // scrollY 0.1 stands for velocity 127 at the bottom and 1.0 for velocity 0; smaller values go
  // past 127 and are caught by the limit below.
  int32_t bottom = kTopVelocity - static_cast<int32_t>((scrollY - 0.1) / 0.9 * 127.0 + 0.5);
  // The highest bottom that still fills the view. At 2.95 pixels per velocity a height of 300
  // shows 101 whole velocities, so the bottom may rise to 27.
  const int32_t highest = std::max(128 - static_cast<int32_t>(height * velocitiesPerPixel), 0);
  bottomVelocity = std::max(std::min(bottom, highest), 0);
  return oldFirst != geometry.firstKey || oldLast != lastKey || oldBottom != bottomVelocity;
}

bool KeyzoneMapLayout::followKeys(const KeyGeometry& keys) {
  keysFollowed = true;
  return apply(NavigationState{keys.scroll, scrollY, keys.zoom, zoomY});
}

bool KeyzoneMapLayout::resize(int32_t newWidth, int32_t newHeight) {
  width = newWidth;
  height = newHeight;
  // scrollY keeps the value asked for, not the limited one, so a position cut back by a tall view
  // returns when the view gets lower.
  return apply(state());
}

NavigationState KeyzoneMapLayout::state() const { return NavigationState{geometry.scroll, scrollY, geometry.zoom, zoomY}; }

double KeyzoneMapLayout::velocityToY(double velocity) const {
  return height - (velocity - bottomVelocity) * pixelsPerVelocity;
}

int32_t KeyzoneMapLayout::yToVelocity(double y) const {
  return static_cast<int32_t>((height - y) * velocitiesPerPixel + bottomVelocity);
}

int32_t KeyzoneMapLayout::keyAt(double x) const { return geometry.keyAt(x, -1.0, 0); }

URectCoords KeyzoneMapLayout::rangeRect(int32_t lowKey, int32_t highKey, int32_t lowVelocity, int32_t highVelocity) const {
  URectCoords rect;
  rect.left = static_cast<int32_t>(geometry.upperKeyX(lowKey));
  // The ranges include their last key and velocity, so right and top are taken from the next one.
  // A single key or velocity thus still has an extent, and neighbouring zones share an edge
  // without a gap.
  rect.right = static_cast<int32_t>(geometry.upperKeyX(highKey + 1));
  rect.top = static_cast<int32_t>(velocityToY(highVelocity + 1));
  rect.bottom = static_cast<int32_t>(velocityToY(lowVelocity));
  return rect;
}

// The distance between the outermost keys, one less than their number: 47 for keys 36 to 83.
int32_t KeyzoneMapLayout::visibleKeys() const { return keyAt(width - 1) - keyAt(0); }

double KeyzoneMapLayout::centeredScroll(int32_t lowKey, int32_t highKey) const {
  if (lowKey > highKey) return -1.0;
  if (lowKey == 0) return 0.0;
  // For keys 60..72 with 47 visible, 66 - 23 = 43 becomes the first key, a scroll of 43 / 128.
  const int32_t first = (lowKey + highKey) / 2 - visibleKeys() / 2;
  return std::max(first / 128.0, 0.0);
}

int32_t KeyzoneMapLayout::handleWidth() const {
  if (geometry.scale <= 0.25) return 2;
  if (geometry.scale <= 0.5) return 4;
  return 8;
}

int32_t KeyzoneMapLayout::handleSquare() const {
  if (geometry.scale <= 0.25) return 3;
  if (geometry.scale <= 0.5) return 6;
  return 7;
}

KeyzoneMapLayout::Part KeyzoneMapLayout::partAt(const URectCoords& zone, int32_t x, int32_t y) const {
  if (x < zone.left || x >= zone.right || y < zone.top || y >= zone.bottom) return kOutside;
  const int32_t h = handleWidth();
  // Corners are tested before edges, which would otherwise claim them, and in a zone too small for
  // both the bottom right one wins. The other two corners count as left or right edges.
  if (x >= zone.right - kCornerSize && y >= zone.bottom - kCornerSize) return kBottomRightCorner;
  if (x < zone.left + kCornerSize && y < zone.top + kCornerSize) return kTopLeftCorner;
  if (x < zone.left + h || x >= zone.right - h) return x >= zone.right - kCornerSize ? kRightEdge : kLeftEdge;
  if (y < zone.top + h || y >= zone.bottom - h) return y >= zone.bottom - kCornerSize ? kBottomEdge : kTopEdge;
  return kMove;
}

int32_t KeyzoneMapLayout::cursorFor(Part part) {
  switch (part) {
    case kLeftEdge:
    case kRightEdge:
      return 5;
    case kTopEdge:
    case kBottomEdge:
      return 6;
    case kTopLeftCorner:
    case kBottomRightCorner:
      return 7;
    case kMove:
      return 9;
    default:
      return 0;
  }
}

int32_t KeyzoneMapLayout::backgroundIndex() const {
  if (geometry.scale <= 0.25) return 0;
  if (geometry.scale <= 0.5) return 1;
  return 2;
}

bool KeyzoneMapLayout::stepHorizontally(int32_t distance, int32_t direction, NavigationState& next) const {
  const int32_t first = geometry.firstKey;
  if (direction < 0 ? first <= 0 : first >= kTopKey) return false;
  // At scale 1 a distance of 120 moves 3 keys; at 0.25 the product 0.75 truncates to 0 and is
  // raised to 1, so a small turn still scrolls.
  const int32_t step = std::max(1, static_cast<int32_t>(geometry.scale * 0.025 * distance));
  next = state();
  next.scrollX = std::clamp(first + direction * step, 0, kTopKey) / 128.0;
  return true;
}

bool KeyzoneMapLayout::stepVertically(int32_t distance, int32_t direction, NavigationState& next) const {
  if (direction > 0 ? bottomVelocity >= kTopVelocity : bottomVelocity <= 0) return false;
  // A step that the height's limit swallows grows until the picture moves or the end is reached.
  for (int32_t step = std::max(1, static_cast<int32_t>(pixelsPerVelocity / 500.0 * distance));; ++step) {
    const int32_t target = std::clamp(bottomVelocity + direction * step, 0, kTopVelocity);
    next = state();
    // The inverse of the formula in apply: target 100 gives about 0.291, which apply turns back
    // into 100.
    next.scrollY = (kTopVelocity - target) / 127.0 * 0.9 + 0.1;
    // Only apply knows the limit set by the height, so the step is tried on a copy. With the
    // bottom already at a limit of 27, the targets from 28 to 127 all come back as 27 and the
    // answer is false, though next has been written.
    KeyzoneMapLayout trial = *this;
    trial.apply(next);
    if (trial.bottomVelocity != bottomVelocity) return true;
    if (target == 0 || target == kTopVelocity) return false;
  }
}

bool KeyzoneMapLayout::stepLeft(int32_t distance, NavigationState& next) const { return stepHorizontally(distance, -1, next); }
bool KeyzoneMapLayout::stepRight(int32_t distance, NavigationState& next) const { return stepHorizontally(distance, 1, next); }
bool KeyzoneMapLayout::stepUp(int32_t distance, NavigationState& next) const { return stepVertically(distance, 1, next); }
bool KeyzoneMapLayout::stepDown(int32_t distance, NavigationState& next) const { return stepVertically(distance, -1, next); }

KeyzoneDropMapping keyzoneDropMapping(int32_t items, double ratio, bool ctrl, bool overBlackKey) {
  // Tested before ctrl alone, so for two or more items a ratio from 0.75 up decides and the black
  // key plays no part.
  if (items >= 2 && ratio >= 0.75) return KeyzoneDropMapping{ctrl ? 5 : 6, 1};
  if (ctrl) return KeyzoneDropMapping{overBlackKey ? 4 : 3, 1};
  // The second value falls as the ratio rises: 13 at 0, 7 at 0.25 and 1 just below 0.5, where it
  // meets the constant 1 of the last case.
  if (ratio < 0.5) return KeyzoneDropMapping{0, static_cast<int32_t>((0.5 - ratio) * 24.0 + 1.0)};
  return KeyzoneDropMapping{0, 1};
}
