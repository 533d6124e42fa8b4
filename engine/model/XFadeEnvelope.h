// XFadeEnvelope: a four-point gain shape over the 128 MIDI values (keys or velocities): a fade-in
// between points 0 and 1, a plateau, and a fade-out between points 2 and 3, each fade with its
// own curvature. Zones table their row curves from it, quick controls map their knobs through its
// fade-in, the modulation presets keep up to 13 of them and the crossfade editor draws and edits
// one. It is a preset item of its own (element "XFadeEnvelope") and has a binary form for the
// zone and quick-control records.
#pragma once

#include <cstdint>

#include "support/VstPresetItem.h"

class VstFileStream;

class XFadeEnvelope : public VstPresetItem {
 public:
  static constexpr int32_t kMaxPoints = 4;
  static constexpr int32_t kTableSize = 128;
  static constexpr uint16_t kFullLevel = 65535;
  static constexpr const char* kClassName = "XFadeEnvelope";

  // The defaults: (0, 0), (0, 0), (0, 0), (127, 65535), both fades straight. A quick control
  // works with the first two points only.
  explicit XFadeEnvelope(int32_t points = kMaxPoints);
  XFadeEnvelope(const XFadeEnvelope&) = default;
  XFadeEnvelope& operator=(const XFadeEnvelope&) = default;
  ~XFadeEnvelope() override = default;

  // The quick-control start: (0, 0) to (127, 65535), straight, two points in use.
  void setTwoPoints();
  // The four default points, the start of a row curve.
  void setFourPoints();
  // Points, levels, both curvatures and the number of points in use.
  void copyFrom(const XFadeEnvelope& other) { *this = other; }

  // Moves point `index` to x (kept within 0..127) and, unless `level` is negative, sets its level.
  // With push, neighbours the point passes are moved along to x, and points 1 and 2 share one
  // level (the plateau). Without push the order can break; the table then follows the positions.
  virtual void setPoint(int32_t index, int32_t x, int32_t level, bool push);

  // The level 0..65535 at fraction t (0..1) of the fade-in (fadeIn) or of the fade-out, in single
  // precision as the tables have always been made.
  uint16_t evaluate(bool fadeIn, float t) const;
  // The 128 levels of keys (or velocities) 0..127.
  void levelTable(uint16_t* out) const;

  // A quick control's mapping through its fade-in: knob position 0..1 to target value 0..1, and back.
  double map(double position) const;
  double unmap(double value) const;

  // ---- The preset item ----
  const char* tagName() const override { return kClassName; }
  // Takes the point, level and curvature attributes that are present (a position as its low 8
  // bits, a level as its low 16), then puts the points in order of position.
  bool readElement(const VstXmlElement& element) override;
  // One element of the class name with idx 0.
  bool writeElements(VstXmlElementWriter& writer) const override;
  // One element of the given name: "idx" first, then x0, y0 … x3, y3, curveIn, curveOut.
  bool writeElement(VstXmlElementWriter& writer, const char* elementName, int32_t index) const;

  // ---- The binary form: int32 1, per point an 8-bit position and a 16-bit level, then the two
  // curvatures as floats, in the stream's byte order (24 bytes) ----
  virtual bool writeBinary(VstFileStream& stream) const;
  // The leading integer is skipped unchecked. A short read leaves the envelope as it was; a
  // whole one puts the points in order of position.
  virtual bool readBinary(VstFileStream& stream);

  uint8_t x[kMaxPoints] = {0, 0, 0, 127};
  uint16_t y[kMaxPoints] = {0, 0, 0, kFullLevel};
  float curveIn = 0.0f;
  float curveOut = 0.0f;
  // The points in use: 2 for a quick control, 4 otherwise; the binary form always holds four.
  int32_t pointCount = kMaxPoints;

 private:
  // The points in use in ascending order of position, each level with its point.
  void sortPoints();
};
