// URect and its plain record URectCoords: a rectangle of signed 32-bit pixel coordinates whose
// right and bottom edges lie outside it, as an object and as the bare record every operation
// works on. Nothing keeps the coordinates ordered except normalize. UPoint comes with it.
#pragma once

#include <cstdint>

#include "framework/core/CmObject.h"
#include "framework/ui/graphics/UPoint.h"
#include "platform/ui/WinConstants.h"

struct URectCoords {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;

  int32_t width() const { return geometry::sub(right, left); }
  int32_t height() const { return geometry::sub(bottom, top); }
  UPointCoords topLeft() const { return UPointCoords{left, top}; }
  UPointCoords bottomRight() const { return UPointCoords{right, bottom}; }

  void setCoords(int32_t l, int32_t t, int32_t r, int32_t b) {
    left = l;
    top = t;
    right = r;
    bottom = b;
  }
  void setEmpty() { setCoords(0, 0, 0, 0); }
  void setSize(int32_t w, int32_t h) { setCoords(0, 0, w, h); }
  void setCorners(const UPointCoords& p1, const UPointCoords& p2) { setCoords(p1.x, p1.y, p2.x, p2.y); }
  void setOriginAndSize(const UPointCoords& p, int32_t w, int32_t h) {
    setCoords(p.x, p.y, geometry::add(p.x, w), geometry::add(p.y, h));
  }
  // Size kept.
  void moveTo(const UPointCoords& p) { offset(geometry::sub(p.x, left), geometry::sub(p.y, top)); }
  void offset(int32_t dx, int32_t dy) {
    left = geometry::add(left, dx);
    right = geometry::add(right, dx);
    top = geometry::add(top, dy);
    bottom = geometry::add(bottom, dy);
  }
  void offsetByPoint(const UPointCoords& p) { offset(p.x, p.y); }
  void inset(int32_t d) { insetSides(d, d, d, d); }
  void insetXY(int32_t dx, int32_t dy) { insetSides(dx, dy, dx, dy); }
  void insetSides(int32_t l, int32_t t, int32_t r, int32_t b) {
    left = geometry::add(left, l);
    top = geometry::add(top, t);
    right = geometry::sub(right, r);
    bottom = geometry::sub(bottom, b);
  }

  bool contains(const UPointCoords& p) const { return left <= p.x && p.x < right && top <= p.y && p.y < bottom; }
  bool containsSegment(const UPointCoords& p1, const UPointCoords& p2) const { return contains(p1) && contains(p2); }
  bool containsRect(const URectCoords& r) const {
    return r.left >= left && r.top >= top && r.right <= right && r.bottom <= bottom;
  }
  // Rectangles that only touch count.
  bool intersects(const URectCoords& r) const;
  // In place; a disjoint rectangle leaves a zero-size rectangle at the clamped left or top edge.
  // True when the result is not empty.
  bool intersect(const URectCoords& r);
  // A zero-size intersection of touching rectangles counts; otherwise out becomes (0, 0, 0, 0).
  bool getIntersection(const URectCoords& r, URectCoords& out) const;
  // The bounding rectangle, also of an empty r; true when the result is not empty.
  bool join(const URectCoords& r);
  // Removes r where what remains is still one rectangle; a hole or a corner bite changes nothing.
  void subtract(const URectCoords& r);
  bool isEmpty() const { return left >= right || top >= bottom; }
  bool isEqual(const URectCoords& r) const {
    return left == r.left && top == r.top && right == r.right && bottom == r.bottom;
  }
  bool isNotEqual(const URectCoords& r) const { return !isEqual(r); }
  // Shifts the rectangle, size kept, until it lies inside r; false (and unmoved) when it is wider
  // or taller than r.
  bool moveInside(const URectCoords& r);
  void centerIn(const URectCoords& r) {
    centerHorizontallyIn(r);
    centerVerticallyIn(r);
  }
  void centerHorizontallyIn(const URectCoords& r);
  void centerVerticallyIn(const URectCoords& r);
  // Clamps p with the right and bottom edges included.
  void constrainPoint(UPointCoords& p) const;
  // Cuts the segment to the rectangle, edges inside; false when it lies wholly outside.
  bool clipLine(UPointCoords& p1, UPointCoords& p2) const;
  void normalize();

  void toNativeRect(plat::ui::Rect& out) const { out = plat::ui::Rect{left, top, right, bottom}; }
  void fromNativeRect(const plat::ui::Rect& in) { setCoords(in.left, in.top, in.right, in.bottom); }
};

class URect : public CmObject, public URectCoords {
  CM_DECLARE_CLASS(URect, CmObject)

 public:
  URect() = default;
  URect(int32_t l, int32_t t, int32_t r, int32_t b) : URectCoords{l, t, r, b} {}
  URect(int32_t width, int32_t height) : URectCoords{0, 0, width, height} {}
  explicit URect(const URectCoords& r) : URectCoords(r) {}
  URect(const UPointCoords& topLeft, const UPointCoords& bottomRight)
      : URectCoords{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y} {}
  URect(const UPointCoords& topLeft, int32_t width, int32_t height) { setOriginAndSize(topLeft, width, height); }
  URect(const URect& other) : CmObject(other), URectCoords(other) {}
  // Copies the coordinates; the reference count stays.
  URect& operator=(const URect& other) {
    URectCoords::operator=(other);
    return *this;
  }
  URect& operator=(const URectCoords& other) {
    URectCoords::operator=(other);
    return *this;
  }
  using CmObject::isEqual;
  using URectCoords::isEqual;

  // Top, left, bottom, right: the order stored files hold, each a 32-bit integer in the
  // stream's byte order.
  bool loadFromArchive(FBinaryArchive& archive) override;
  bool storeToArchive(FBinaryArchive& archive) const override;
  // "L", "T", "R", "B"; a missing key leaves its coordinate.
  bool storeAttributes(FAttributes& attributes) const override;
  bool loadAttributes(FAttributes& attributes) override;
};
