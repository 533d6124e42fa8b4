// Merging short lines into batches and handing them to the drawing device pen by pen.
#include "framework/core/FLineBatch.h"

#include <algorithm>
#include <new>
#include <utility>

// Keeps segments as groups of four integers in a fixed buffer and draws them in one device call
// when it fills, on flush or at destruction. Only the last collected segment can grow by merging.
// The device is not owned and must outlive the batch, whose destructor may still draw.
FLineBatch::FLineBatch(ILineDrawDevice* device, int32_t segmentCapacity) : device(device) {
  if (device) pen = device->getPen();
  pen.extra = 1;
  const int64_t integers = static_cast<int64_t>(segmentCapacity) * 4;
  if (segmentCapacity <= 0 || integers * static_cast<int64_t>(sizeof(int32_t)) > INT32_MAX) return;
  coordinates = new (std::nothrow) int32_t[static_cast<size_t>(integers)];
  if (coordinates) capacity = static_cast<int32_t>(integers);
}

FLineBatch::~FLineBatch() {
  flush();
  delete[] coordinates;
}

void FLineBatch::setPen(const FLinePen& newPen) {
  pen = newPen;
  pen.extra = 1;
}

int32_t FLineBatch::addLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  const bool vertical = x1 == x2;  // a single point counts as vertical
  const bool horizontal = !vertical && y1 == y2;
  // The overlap tests below need ascending ends. Slanted lines keep their direction and are never
  // merged.
  if (horizontal && x2 < x1) std::swap(x1, x2);
  if (vertical && y2 < y1) std::swap(y1, y2);

  if (used >= 4) {
    int32_t* last = coordinates + used - 4;
    // Ends are inclusive: after 10..20 on the same x, a piece 20..30 stretches the segment to
    // 10..30, while 21..30 becomes a segment of its own.
    if (vertical && last[0] == x1 && last[2] == x1 &&
        ((y1 >= last[1] && y1 <= last[3]) || (y2 >= last[1] && y2 <= last[3]))) {
      last[1] = std::min(last[1], y1);
      last[3] = std::max(last[3], y2);
      return y2;
    }
    if (horizontal && last[1] == y1 && last[3] == y1 &&
        ((x1 >= last[0] && x1 <= last[2]) || (x2 >= last[0] && x2 <= last[2]))) {
      last[0] = std::min(last[0], x1);
      last[2] = std::max(last[2], x2);
      return x2;
    }
  }

  if (!coordinates) {  // no room was had: draw the line by itself
    if (!device) return 0;
    const int32_t single[4] = {x1, y1, x2, y2};
    device->setPen(pen);
    return device->drawSegments(single, 4);
  }
  coordinates[used++] = x1;
  coordinates[used++] = y1;
  coordinates[used++] = x2;
  coordinates[used++] = y2;
  // Capacity is a multiple of four, so it is reached exactly at the end of a segment and the four
  // stores above need no check.
  if (used < capacity) return used;
  int32_t result = 0;
  if (device) {
    device->setPen(pen);
    result = device->drawSegments(coordinates, used);
  }
  used = 0;
  return result;
}

void FLineBatch::flush() {
  if (used == 0) return;
  if (device) {
    device->setPen(pen);
    device->drawSegments(coordinates, used);
  }
  used = 0;
}
