// UPolygon: points, growth, bounds and the archive form.
#include "framework/ui/graphics/UPolygon.h"

#include <algorithm>

#include "framework/core/FBinaryArchive.h"

namespace {
// Coordinates wrap at 32 bits instead of overflowing.
int32_t wrappedSum(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b)); }
// What is reserved ahead of reading, whatever the count says: the rest grows with the data.
constexpr int32_t kReadAhead = 1 << 16;
}  // namespace

// Made by name with room for 48 integers.
CM_DEFINE_CLASS(UPolygon, CmObject)

UPolygon::UPolygon(uint16_t capacity) : points(capacity, 0) {}

void UPolygon::reserve(int32_t integers) {
  // The vector's size is the capacity, so this resizes it. It never shrinks, and growth can move
  // the storage, so pointers from getPoints do not survive it.
  if (integers > getCapacity()) points.resize(static_cast<size_t>(integers), 0);
}

// The starting bounds are inverted (32000 down to -32000), so for coordinates within that range a
// first point (5, 7) gives the bounds (5, 7, 5, 7).
void UPolygon::widen(const UPointCoords& p) {
  boundsRect.left = std::min(boundsRect.left, p.x);
  boundsRect.top = std::min(boundsRect.top, p.y);
  boundsRect.right = std::max(boundsRect.right, p.x);
  boundsRect.bottom = std::max(boundsRect.bottom, p.y);
}

void UPolygon::setStartPoint(const UPointCoords& point) {
  // A polygon made with capacity 0 has no room for even one point.
  reserve(2);
  points[0] = point.x;
  points[1] = point.y;
  count = 2;
  widen(point);
}

void UPolygon::addPoint(const UPointCoords& point) {
  // With the default 48 integers the 25th point finds count at 48, and the capacity goes to 560.
  if (count + 2 > getCapacity()) reserve(getCapacity() + kGrowth);
  points[static_cast<size_t>(count)] = point.x;
  points[static_cast<size_t>(count) + 1] = point.y;
  count += 2;
  widen(point);
}

void UPolygon::setRectangle(const URectCoords& r) {
  setStartPoint(UPointCoords{r.left, r.top});
  addPoint(UPointCoords{r.right, r.top});
  addPoint(UPointCoords{r.right, r.bottom});
  addPoint(UPointCoords{r.left, r.bottom});
  addPoint(UPointCoords{r.left, r.top});
}

void UPolygon::offset(int32_t dx, int32_t dy) {
  // Stops before an odd last integer, which has no partner; loadFromArchive accepts odd counts.
  for (int32_t i = 0; i + 1 < count; i += 2) {
    points[static_cast<size_t>(i)] = wrappedSum(points[static_cast<size_t>(i)], dx);
    points[static_cast<size_t>(i) + 1] = wrappedSum(points[static_cast<size_t>(i) + 1], dy);
  }
}

bool UPolygon::storeToArchive(FBinaryArchive& archive) const {
  FStream* s = archive.getStream();
  return s && s->writeInt32(count) && s->writeInt32Array(points.data(), count) && archive.getError() == 0;
}

bool UPolygon::loadFromArchive(FBinaryArchive& archive) {
  FStream* s = archive.getStream();
  int32_t stored = 0;
  if (!s || !s->readInt32(stored) || stored < 0 || !archive.canHold(stored, 4)) return false;
  // Values are collected apart, so a read that breaks off leaves points and count as they were.
  std::vector<int32_t> read;
  read.reserve(static_cast<size_t>(std::min(stored, kReadAhead)));
  for (int32_t i = 0; i < stored; ++i) {
    int32_t value = 0;
    if (!s->readInt32(value)) return false;
    read.push_back(value);
  }
  // std::copy does not grow its target, so the room must exist first. Integers beyond the new
  // count keep old values.
  reserve(stored);
  std::copy(read.begin(), read.end(), points.begin());
  count = stored;
  return archive.getError() == 0;
}
