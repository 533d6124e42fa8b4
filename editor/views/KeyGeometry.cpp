// The key layout's arithmetic.
#include "editor/views/KeyGeometry.h"

#include <algorithm>
#include <cmath>

// Pixel offsets at scale 1.0. A black key's left edge lies inside the white key before it:
// semitone 1 starts at 26 while semitone 0's white key runs to 40, so lower-row edges overlap but
// still rise in order, which keyAt's search relies on.
const int16_t KeyGeometry::kLeftEdge[12] = {0, 26, 40, 66, 80, 120, 146, 160, 186, 200, 226, 240};
const int16_t KeyGeometry::kUpperRight[12] = {26, 48, 70, 94, 117, 145, 165, 187, 209, 231, 255, 280};
const int16_t KeyGeometry::kUpperLeft[12] = {0, 26, 48, 70, 94, 117, 145, 165, 187, 209, 231, 255};

namespace {

// Rounds towards minus infinity so that semitoneOf stays within 0 to 11 and can index the tables
// for negative keys too: key -1 gives octave -1 and semitone 11, key -12 gives octave -1 and
// semitone 0.
int32_t octaveOf(int32_t key) { return key >= 0 ? key / 12 : -((11 - key) / 12); }
int32_t semitoneOf(int32_t key) { return key - 12 * octaveOf(key); }

}  // namespace

bool KeyGeometry::isBlackKey(int32_t key) {
  switch (semitoneOf(key)) {
    case 1:
    case 3:
    case 6:
    case 8:
    case 10:
      return true;
    default:
      return false;
  }
}

// The zoom thresholds are the same as in steppedScale; change them together, or the scroll limit
// no longer fits the drawn scale.
int32_t KeyGeometry::maxFirstKey(double zoomX) {
  if (zoomX < 0.33333) return 20;
  if (zoomX < 0.666666) return 75;
  return 101;
}

double KeyGeometry::steppedScale(double zoomX) {
  if (zoomX < 0.33333) return 0.25;
  if (zoomX < 0.666666) return 0.5;
  return 1.0;
}

int32_t KeyGeometry::velocityAt(int32_t y, int32_t blackKeyHeight) {
  if (blackKeyHeight <= 10) return 127;
  // With blackKeyHeight 100, y 45 gives 45 * 127 / 90 = 63; a negative y is raised to 1.
  return std::clamp(y * 127 / (blackKeyHeight - 10), 1, 127);
}

void KeyGeometry::apply(double scrollX, double zoomX, bool continuous) {
  scroll = scrollX;
  zoom = zoomX;
  scale = continuous ? zoomX : steppedScale(zoomX);
  octaveWidth = scale * kOctaveUnits;
  // Rounds to the nearest key, then limits it: scroll 0.5 gives 64, which stays at zoom 0.5 (limit
  // 75) but becomes 20 at zoom 0.2. The scroll field keeps the unlimited position.
  const int32_t first = static_cast<int32_t>(scrollX * kKeys + 0.5);
  firstKey = std::max(std::min(first, maxFirstKey(zoomX)), 0);
}

double KeyGeometry::keyX(int32_t key) const {
  // With scale 1.0 and firstKey 36, key 38 lies at 40 and key 35 at -40: keys left of the first
  // one get negative positions.
  return scale * kLeftEdge[semitoneOf(key)] + octaveWidth * octaveOf(key) - octaveWidth * octaveOf(firstKey) -
         scale * kLeftEdge[semitoneOf(firstKey)];
}

double KeyGeometry::upperKeyX(int32_t key) const {
  // Subtracts firstKey's lower-row edge, not its upper one, so both rows share one origin: with
  // firstKey 38 at scale 1.0 that key's upper segment starts at 48 - 40 = 8.
  return scale * kUpperLeft[semitoneOf(key)] + octaveWidth * octaveOf(key) - octaveWidth * octaveOf(firstKey) -
         scale * kLeftEdge[semitoneOf(firstKey)];
}

int32_t KeyGeometry::keyAt(double x, double y, int32_t blackKeyHeight) const {
  // A continuous zoom of 0 makes the octave width 0, and the divisions below need a positive one.
  if (octaveWidth <= 0.0) return std::clamp(firstKey, 0, kKeys - 1);
  int32_t key = 0;
  if (y < blackKeyHeight) {
    // The distance from key 0's left edge, with the scroll undone. At scale 1.0 and firstKey 36, x
    // 30 gives 870: octave 3, remainder 30, segment 1, hence key 37.
    const double a = x + scale * kLeftEdge[semitoneOf(firstKey)] + octaveWidth * octaveOf(firstKey);
    if (a < 0.0) return 0;
    const int32_t octave = static_cast<int32_t>(a / octaveWidth);
    if (octave * 12 >= kKeys - 1) return kKeys - 1;
    const double r = std::fmod(a, octaveWidth);
    int32_t j = 0;
    while (j < 11 && !(r < scale * kUpperRight[j])) ++j;
    key = octave * 12 + j;
  } else {
    // Searches from firstKey, or the same semitone some octaves on, because x is already relative
    // to it. At scale 1.0 and firstKey 36, x 70 stops the loop at key 40 (edge 80), so key 39 is
    // found and, being black, becomes 38.
    const int32_t e = static_cast<int32_t>(x / octaveWidth);
    const int32_t base = firstKey + 12 * e;
    const double r = x - e * octaveWidth;
    int32_t k = base;
    // The last key whose left edge lies strictly left of the point: a boundary belongs to the left key.
    if (r > 0.0)
      while (keyX(k) - keyX(base) < r) ++k;
    // The search ends one past the wanted key. The floor of 0 also covers the step off a black
    // key, since key 0 is white.
    key = std::max(k - 1, 0);
    // Below the black keys a black key's edge still lies on the white key it sits on.
    if (isBlackKey(key)) --key;
  }
  // Octave 10 has only eight keys, so its last segments would otherwise give 128 to 131.
  return std::min(key, kKeys - 1);
}
