// KeyGeometry: the horizontal layout of the 128 keys that the keyboard view and the keyzone map
// share: an octave of 280 units (seven white keys of 40) at one of three scales, scrolled so
// that firstKey's left edge stands at x 0. Pure arithmetic; x and y are view-relative pixels.
#pragma once

#include <cstdint>

class KeyGeometry {
 public:
  static constexpr int32_t kOctaveUnits = 280;
  static constexpr int32_t kKeys = 128;

  // The keys' left edges in one octave, semitone 0 (C) to 11 (B).
  static const int16_t kLeftEdge[12];
  // Above the black keys' lower edge the octave splits into twelve segments: key j ends at
  // kUpperRight[j] and starts at kUpperLeft[j] (the previous key's end).
  static const int16_t kUpperRight[12];
  static const int16_t kUpperLeft[12];

  static bool isBlackKey(int32_t key);
  // The widest scroll the scale a zoom position picks allows: the last octave still fills the view.
  static int32_t maxFirstKey(double zoomX);
  // The stepped scale of a zoom position: 0.25, 0.5 or 1.0.
  static double steppedScale(double zoomX);
  // A press's velocity from its height: 1 at the top, 127 from blackKeyHeight − 10 down. A black
  // key 10 pixels high or less leaves no travel to measure, so every press gets 127.
  static int32_t velocityAt(int32_t y, int32_t blackKeyHeight);

  // Takes a navigation's horizontal positions: stepped scales unless `continuous`, where the
  // scale is the zoom itself.
  void apply(double scrollX, double zoomX, bool continuous = false);

  // Key `key`'s left edge in the lower row, relative to firstKey's (keyX(firstKey) is 0).
  double keyX(int32_t key) const;
  // Key `key`'s left edge in the upper row.
  double upperKeyX(int32_t key) const;
  // The key under a point: in the upper row (y < blackKeyHeight) a boundary belongs to the key on
  // its right, in the lower row to the key on its left, and the lower row gives white keys only.
  int32_t keyAt(double x, double y, int32_t blackKeyHeight) const;

  double scale = 1.0;
  double octaveWidth = 1.0 * kOctaveUnits;
  double scroll = 0.5;
  double zoom = 0.5;
  int32_t firstKey = 36;
};
