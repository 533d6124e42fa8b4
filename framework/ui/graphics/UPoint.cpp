// UPoint: point arithmetic and the point object's stored forms.
#include "framework/ui/graphics/UPoint.h"

#include <cmath>
#include <numbers>

#include "framework/core/FAttributes.h"
#include "framework/core/FBinaryArchive.h"
#include "framework/ui/graphics/URect.h"

// Point arithmetic works directly on the coordinates, while the rectangle tests hand over to
// URectCoords. Lengths, distances and angles are computed in double; dot, which projectOnto builds
// on, stays in 32-bit integers. The load methods must use the same order and keys as the store
// methods.
CM_DEFINE_CLASS(UPoint, CmObject)

bool UPointCoords::isInside(const URectCoords& r) const { return r.contains(*this); }

bool UPointCoords::constrainTo(const URectCoords& r) {
  r.constrainPoint(*this);
  return true;
}

int32_t UPointCoords::dot(const UPointCoords& p) const {
  // Unsigned products wrap by definition where signed overflow would be undefined, and the low 32
  // bits are the same: 65536 * 65536 gives 0.
  const uint32_t xx = static_cast<uint32_t>(x) * static_cast<uint32_t>(p.x);
  const uint32_t yy = static_cast<uint32_t>(y) * static_cast<uint32_t>(p.y);
  return static_cast<int32_t>(xx + yy);
}

double UPointCoords::length() const { return std::hypot(static_cast<double>(x), static_cast<double>(y)); }

double UPointCoords::distanceTo(const UPointCoords& p) const {
  // The differences in 64 bits: two far-apart 32-bit coordinates do not fit a 32-bit difference.
  return std::hypot(static_cast<double>(int64_t{x} - p.x), static_cast<double>(int64_t{y} - p.y));
}

double UPointCoords::angleTo(const UPointCoords& p) const {
  const int64_t dx = int64_t{p.x} - x;
  const int64_t dy = int64_t{p.y} - y;
  if (dx == 0) {
    if (dy == 0) return 0.0;
    return dy > 0 ? std::numbers::pi / 2 : -std::numbers::pi / 2;
  }
  // The quotient drops which of dx and dy was negative, so opposite directions share an angle: (1,
  // 1) and (-1, -1) both give pi/4.
  return std::atan(static_cast<double>(dy) / static_cast<double>(dx));
}

void UPointCoords::projectOnto(const UPointCoords& v, UPointCoords& out) const {
  const double squared = static_cast<double>(v.x) * v.x + static_cast<double>(v.y) * v.y;
  // Projecting (3, 4) onto (2, 0) gives 6 / 4 = 1.5, so out is (3, 0). A zero v yields (0, 0).
  const double s = static_cast<double>(dot(v)) / (squared == 0.0 ? 1.0 : squared);
  // The products stay within 32 bits in magnitude (|s * v| <= |this|), so the truncation is exact.
  out.x = static_cast<int32_t>(std::trunc(v.x * s));
  out.y = static_cast<int32_t>(std::trunc(v.y * s));
}

// --- Stored forms ----------------------------------------------------------------------------

bool UPoint::storeToArchive(FBinaryArchive& archive) const {
  FStream* s = archive.getStream();
  return s && s->writeInt32(x) && s->writeInt32(y) && archive.getError() == 0;
}

bool UPoint::loadFromArchive(FBinaryArchive& archive) {
  FStream* s = archive.getStream();
  // Reading into locals keeps the old coordinates when either read fails.
  int32_t px = 0, py = 0;
  if (!s || !s->readInt32(px) || !s->readInt32(py)) return false;
  set(px, py);
  return archive.getError() == 0;
}

bool UPoint::storeAttributes(FAttributes& attributes) const {
  return attributes.setInt64("H", x) && attributes.setInt64("V", y);
}

bool UPoint::loadAttributes(FAttributes& attributes) {
  // Query results are ignored, so an absent key does not fail the load.
  attributes.queryLong("H", x);
  attributes.queryLong("V", y);
  return true;
}
