// UPolygon: a growable list of integer points with the bounding rectangle of every point added,
// for outlines that views and tools collect, hit-test and draw.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/core/CmObject.h"
#include "framework/ui/graphics/URect.h"

class UPolygon : public CmObject {
 public:
  CM_DECLARE_CLASS(UPolygon, CmObject)

  static constexpr int32_t kDefaultCapacity = 48;
  // A full polygon grows by this many integers.
  static constexpr int32_t kGrowth = 512;
  // The bounds of a polygon that has no point yet, so the first point becomes the rectangle.
  static constexpr int32_t kEmptyBound = 32000;

  // Capacity in integers (two per point).
  explicit UPolygon(uint16_t capacity = kDefaultCapacity);
  UPolygon(const UPolygon& other) = default;
  UPolygon& operator=(const UPolygon& other) = default;

  // Count 2 with this point first; the bounds widen (they are not reset).
  void setStartPoint(const UPointCoords& point);
  void addPoint(const UPointCoords& point);
  // The closed outline: top-left, top-right, bottom-right, bottom-left, top-left.
  void setRectangle(const URectCoords& rect);
  // No points; the bounds stay.
  void clear() { count = 0; }
  void offset(int32_t dx, int32_t dy);
  void offsetBy(const UPointCoords& delta) { offset(delta.x, delta.y); }

  const URect& bounds() const { return boundsRect; }
  void setBounds(const URectCoords& rect) { boundsRect.setCoords(rect.left, rect.top, rect.right, rect.bottom); }

  // Integers in use: x and y of each point in turn.
  int32_t getCount() const { return count; }
  int32_t getPointCount() const { return count / 2; }
  int32_t getCapacity() const { return static_cast<int32_t>(points.size()); }
  const int32_t* getPoints() const { return points.data(); }
  UPointCoords pointAt(int32_t index) const { return UPointCoords{points[2 * index], points[2 * index + 1]}; }

  // The count (32 bits), then the integers; the bounds are not stored. A count that is negative
  // or larger than the bytes left fails the read.
  bool loadFromArchive(FBinaryArchive& archive) override;
  bool storeToArchive(FBinaryArchive& archive) const override;

 private:
  void widen(const UPointCoords& point);
  void reserve(int32_t integers);

  std::vector<int32_t> points;  // its size is the capacity
  int32_t count = 0;
  URect boundsRect{kEmptyBound, kEmptyBound, -kEmptyBound, -kEmptyBound};
};
