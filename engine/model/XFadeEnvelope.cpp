// XFadeEnvelope: the fades' curve, the level table, point moves, and the element and binary forms.
#include "engine/model/XFadeEnvelope.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "support/VstFileStream.h"
#include "support/VstXmlElement.h"
#include "support/VstXmlElementWriter.h"

namespace {

// Turns up to four position and level pairs and two curvatures into gain levels. The work rests on
// one shape formula: evaluate applies it to a single fade, levelTable lays two fades and the
// constant stretches over 128 entries, and map and unmap run the fade-in forwards and backwards.
// The table expects ascending positions, so a completed read from either stored form ends by
// sorting the points.
constexpr const char* kPositionNames[XFadeEnvelope::kMaxPoints] = {"x0", "x1", "x2", "x3"};
constexpr const char* kLevelNames[XFadeEnvelope::kMaxPoints] = {"y0", "y1", "y2", "y3"};
constexpr int32_t kLast = XFadeEnvelope::kTableSize - 1;

// The fade's shape g at fraction t for curvature c; c = 0 is straight. A curvature that a
// damaged record made NaN counts as straight, so no level comes from an undefined conversion.
float shape(float t, float c) {
  if (std::isnan(c)) c = 0.0f;
  // Both exponents are at least 1, and 0 stays 0 and 1 stays 1. At t = 0.5, c = 0.25 gives 0.5^2 =
  // 0.25 and c = -0.25 gives 1 - 0.5^2 = 0.75.
  const float g = c > 0.0f ? std::pow(t, 4.0f * c + 1.0f) : 1.0f - std::pow(1.0f - t, 1.0f - 4.0f * c);
  return std::isnan(g) ? t : g;
}

// Entries from..to of the table (inclusive, kept within 0..127) take the level.
void fill(uint16_t* table, int32_t from, int32_t to, uint16_t level) {
  // Positions read from an element can reach 255, so the end is cut to the table. With from above
  // to, nothing is written.
  for (int32_t k = std::max(from, 0); k <= std::min(to, kLast); ++k) table[k] = level;
}

}  // namespace

XFadeEnvelope::XFadeEnvelope(int32_t points) : pointCount(std::clamp(points, 1, kMaxPoints)) {}

// The full reset comes first so that curvatures from earlier use return to 0 as well.
void XFadeEnvelope::setTwoPoints() {
  *this = XFadeEnvelope();
  x[1] = 127;
  y[1] = kFullLevel;
  pointCount = 2;
}

void XFadeEnvelope::setFourPoints() { *this = XFadeEnvelope(); }

void XFadeEnvelope::setPoint(int32_t index, int32_t position, int32_t level, bool push) {
  const int32_t points = std::clamp(pointCount, 1, kMaxPoints);
  if (index < 0 || index >= points) return;
  position = std::clamp(position, 0, 127);
  if (level > kFullLevel) level = kFullLevel;
  if (push) {
    // Pushed neighbours get level -1 and so keep their own level. With positions 0, 40, 80, 127,
    // pushing point 1 to 90 takes point 2 to 90 and leaves point 3.
    if (index + 1 < points && x[index + 1] < position) setPoint(index + 1, position, -1, true);
    if (level >= 0) {
      // The plateau keeps one level.
      if (index == 1 && points > 2) y[2] = static_cast<uint16_t>(level);
      if (index == 2) y[1] = static_cast<uint16_t>(level);
    }
    if (index > 0 && position < x[index - 1]) setPoint(index - 1, position, -1, true);
  }
  x[index] = static_cast<uint8_t>(position);
  if (level >= 0) y[index] = static_cast<uint16_t>(level);
}

uint16_t XFadeEnvelope::evaluate(bool fadeIn, float t) const {
  const int32_t from = fadeIn ? 0 : 2;
  const float low = y[from];
  const float high = y[from + 1];
  const float g = shape(std::clamp(t, 0.0f, 1.0f), fadeIn ? curveIn : curveOut);
  // The added 0.5 makes the cast round to nearest: a straight fade from 0 to 65535 at t = 0.5
  // gives 32767.5 + 0.5 = 32768.
  const float level = (high - low) * g + low + 0.5f;
  return static_cast<uint16_t>(std::clamp(level, 0.0f, static_cast<float>(kFullLevel)));
}

void XFadeEnvelope::levelTable(uint16_t* out) const {
  // Later steps overwrite the entries they share with earlier ones, so the left-to-right order
  // must stay.
  fill(out, 0, x[0], y[0]);
  // A fade over n entries runs from its first point's level to its last point's level at the
  // entry before the second point; a fade of one entry is that entry at the second point.
  const auto fade = [&](bool fadeIn, int32_t start, int32_t end, uint16_t endLevel) {
    const int32_t n = end - start;
    if (n == 0) return;
    if (n == 1) {
      fill(out, end, end, endLevel);
      return;
    }
    // Positions 10 and 14 give n = 4: entries 10 to 13 take t = 0, 1/3, 2/3 and 1, and the fill
    // that follows sets entry 14.
    for (int32_t j = 0; j < n && start + j <= kLast; ++j)
      out[start + j] = evaluate(fadeIn, static_cast<float>(j) / static_cast<float>(n - 1));
  };
  fade(true, x[0], x[1], y[1]);
  fill(out, x[1], x[2], y[1]);
  fade(false, x[2], x[3], y[3]);
  fill(out, x[3], kLast, y[3]);
}

double XFadeEnvelope::map(double position) const {
  return evaluate(true, static_cast<float>(std::clamp(position, 0.0, 1.0))) / static_cast<double>(kFullLevel);
}

double XFadeEnvelope::unmap(double value) const {
  const double low = y[0] / static_cast<double>(kFullLevel);
  const double high = y[1] / static_cast<double>(kFullLevel);
  // Equal levels leave nothing to invert, so the result is then position 0 whatever the value.
  double b = high != low ? (value - low) / (high - low) : 0.0;
  b = std::clamp(b, 0.0, 1.0);
  const double c = std::isnan(curveIn) ? 0.0 : curveIn;
  // Undoes shape with the reciprocal exponent: b = 0.25 at c = 0.25 gives 0.25^(1/2) = 0.5.
  return c > 0.0 ? std::pow(b, 1.0 / (4.0 * c + 1.0)) : 1.0 - std::pow(1.0 - b, 1.0 / (1.0 - 4.0 * c));
}

void XFadeEnvelope::sortPoints() {
  const int32_t points = std::clamp(pointCount, 1, kMaxPoints);
  std::pair<uint8_t, uint16_t> pairs[kMaxPoints];
  for (int32_t i = 0; i < points; ++i) pairs[i] = {x[i], y[i]};
  // A stable sort keeps points at the same position in their order, and with it the direction of a
  // step in level.
  std::stable_sort(pairs, pairs + points, [](const auto& a, const auto& b) { return a.first < b.first; });
  for (int32_t i = 0; i < points; ++i) {
    x[i] = pairs[i].first;
    y[i] = pairs[i].second;
  }
}

bool XFadeEnvelope::readElement(const VstXmlElement& element) {
  for (int32_t i = 0; i < kMaxPoints; ++i) {
    int32_t value = 0;
    if (readAttribute(element, kPositionNames[i], &value)) x[i] = static_cast<uint8_t>(value & 0xFF);
    if (readAttribute(element, kLevelNames[i], &value)) y[i] = static_cast<uint16_t>(value & 0xFFFF);
  }
  readAttribute(element, "curveIn", &curveIn);
  readAttribute(element, "curveOut", &curveOut);
  sortPoints();
  return true;
}

bool XFadeEnvelope::writeElement(VstXmlElementWriter& writer, const char* elementName, int32_t index) const {
  VstPresetAttributes attributes;
  attributes.add("idx", index);
  for (int32_t i = 0; i < kMaxPoints; ++i) {
    attributes.add(kPositionNames[i], static_cast<int32_t>(x[i]));
    attributes.add(kLevelNames[i], static_cast<int32_t>(y[i]));
  }
  attributes.add("curveIn", curveIn).add("curveOut", curveOut);
  return attributes.write(writer, elementName);
}

bool XFadeEnvelope::writeElements(VstXmlElementWriter& writer) const { return writeElement(writer, kClassName, 0); }

bool XFadeEnvelope::writeBinary(VstFileStream& stream) const {
  bool ok = stream.writeInt32(1);
  for (int32_t i = 0; i < kMaxPoints && ok; ++i) ok = stream.writeUInt8(x[i]) && stream.writeUInt16(y[i]);
  return ok && stream.writeFloat(curveIn) && stream.writeFloat(curveOut);
}

bool XFadeEnvelope::readBinary(VstFileStream& stream) {
  int32_t version = 0;
  // Works on a copy so that a failed read cannot leave half the points changed. The copy also
  // carries pointCount, which is not in the stream but bounds the sort.
  XFadeEnvelope read(*this);
  bool ok = stream.readInt32(&version);
  for (int32_t i = 0; i < kMaxPoints && ok; ++i) ok = stream.readUInt8(&read.x[i]) && stream.readUInt16(&read.y[i]);
  ok = ok && stream.readFloat(&read.curveIn) && stream.readFloat(&read.curveOut);
  if (!ok) return false;
  read.sortPoints();
  *this = read;
  return true;
}
