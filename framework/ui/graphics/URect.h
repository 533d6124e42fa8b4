// Stand-in until the geometry subsystem is built.
// UPoint and URect with their plain records: only the coordinates and the few operations the
// drawing values need so far. Right and bottom lie outside the rectangle.
#pragma once

#include <cstdint>

#include "framework/core/CmObject.h"

struct UPointCoords {
  int32_t x = 0;
  int32_t y = 0;

  void set(int32_t newX, int32_t newY) {
    x = newX;
    y = newY;
  }
  bool isEqual(const UPointCoords& p) const { return x == p.x && y == p.y; }
};

struct URectCoords {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;

  void setCoords(int32_t l, int32_t t, int32_t r, int32_t b) {
    left = l;
    top = t;
    right = r;
    bottom = b;
  }
  int32_t width() const { return right - left; }
  int32_t height() const { return bottom - top; }
  bool isEmpty() const { return left >= right || top >= bottom; }
  bool isEqual(const URectCoords& r) const {
    return left == r.left && top == r.top && right == r.right && bottom == r.bottom;
  }
  void offset(int32_t dx, int32_t dy) {
    left += dx;
    right += dx;
    top += dy;
    bottom += dy;
  }
};

class UPoint : public CmObject, public UPointCoords {
  CM_DECLARE_CLASS_NAME(UPoint, CmObject)

 public:
  UPoint() = default;
  UPoint(int32_t px, int32_t py) : UPointCoords{px, py} {}
  explicit UPoint(const UPointCoords& p) : UPointCoords(p) {}
  UPoint(const UPoint& other) : CmObject(other), UPointCoords(other) {}
  UPoint& operator=(const UPoint& other) {
    UPointCoords::operator=(other);
    return *this;
  }
  using UPointCoords::isEqual;
  using CmObject::isEqual;
};

class URect : public CmObject, public URectCoords {
  CM_DECLARE_CLASS_NAME(URect, CmObject)

 public:
  URect() = default;
  URect(int32_t l, int32_t t, int32_t r, int32_t b) : URectCoords{l, t, r, b} {}
  URect(int32_t width, int32_t height) : URectCoords{0, 0, width, height} {}
  explicit URect(const URectCoords& r) : URectCoords(r) {}
  URect(const URect& other) : CmObject(other), URectCoords(other) {}
  URect& operator=(const URect& other) {
    URectCoords::operator=(other);
    return *this;
  }
  using URectCoords::isEqual;
  using CmObject::isEqual;
};
