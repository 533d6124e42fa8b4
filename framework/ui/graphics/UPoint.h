// UPoint and its plain record UPointCoords: a position of signed 32-bit pixel coordinates, as
// an object that can be archived and created by class name, and as the bare record that views,
// ports and layout code compute with. Coordinate arithmetic wraps at 32 bits, as the devices'
// coordinates do, so stored values can never overflow it.
#pragma once

#include <cstdint>

#include "framework/core/CmObject.h"
#include "platform/ui/WinConstants.h"

struct URectCoords;

namespace geometry {
inline int32_t wrap(int64_t value) { return static_cast<int32_t>(static_cast<uint32_t>(value)); }
inline int32_t add(int32_t a, int32_t b) { return wrap(int64_t{a} + b); }
inline int32_t sub(int32_t a, int32_t b) { return wrap(int64_t{a} - b); }
}  // namespace geometry

struct UPointCoords {
  int32_t x = 0;
  int32_t y = 0;

  void set(int32_t newX, int32_t newY) {
    x = newX;
    y = newY;
  }
  bool isEqual(const UPointCoords& p) const { return x == p.x && y == p.y; }
  void copyTo(UPointCoords& p) const { p = *this; }
  // Inside by URectCoords::contains: right and bottom edges excluded.
  bool isInside(const URectCoords& r) const;
  // Clamps into the rectangle with its right and bottom edges included; always true.
  bool constrainTo(const URectCoords& r);

  // x * p.x + y * p.y, wrapping at 32 bits.
  int32_t dot(const UPointCoords& p) const;
  double length() const;
  double distanceTo(const UPointCoords& p) const;
  // The plain arc tangent of the slope towards p, in (-pi/2, pi/2]; a vertical direction gives
  // +-pi/2 by the sign of the y difference, and a point coinciding with this one gives 0.
  double angleTo(const UPointCoords& p) const;
  // out = v scaled by dot(v) / |v|^2 (divisor 1 for the zero vector), truncated toward zero.
  void projectOnto(const UPointCoords& v, UPointCoords& out) const;
  // (x - p.x, y - p.y); this point stays as it is.
  UPointCoords difference(const UPointCoords& p) const { return UPointCoords{geometry::sub(x, p.x), geometry::sub(y, p.y)}; }

  void toNativePoint(plat::ui::Point& out) const {
    out.x = x;
    out.y = y;
  }
  void fromNativePoint(const plat::ui::Point& in) {
    x = in.x;
    y = in.y;
  }
};

class UPoint : public CmObject, public UPointCoords {
  CM_DECLARE_CLASS(UPoint, CmObject)

 public:
  UPoint() = default;
  UPoint(int32_t px, int32_t py) : UPointCoords{px, py} {}
  explicit UPoint(const UPointCoords& p) : UPointCoords(p) {}
  UPoint(const UPoint& other) : CmObject(other), UPointCoords(other) {}
  // Copies the coordinates; the reference count stays.
  UPoint& operator=(const UPoint& other) {
    UPointCoords::operator=(other);
    return *this;
  }
  UPoint& operator=(const UPointCoords& other) {
    UPointCoords::operator=(other);
    return *this;
  }
  using CmObject::isEqual;
  using UPointCoords::isEqual;

  // x then y, each a 32-bit integer in the stream's byte order.
  bool loadFromArchive(FBinaryArchive& archive) override;
  bool storeToArchive(FBinaryArchive& archive) const override;
  // "H" = x, "V" = y; a missing key leaves its coordinate.
  bool storeAttributes(FAttributes& attributes) const override;
  bool loadAttributes(FAttributes& attributes) override;
};
