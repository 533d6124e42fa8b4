// UTransform2D: mapping points and rectangles and mapping rectangles back. Coordinates wrap at
// 32 bits as the integer coordinates of the devices do, never overflowing.
#include "framework/ui/graphics/UTransform2D.h"

namespace {

// Keeps the low 32 bits: 2147483647 + 1 becomes -2147483648.
int32_t wrapped(int64_t value) { return static_cast<int32_t>(static_cast<uint32_t>(value)); }

// The product and the sum are formed in 64 bits, where they always fit; only the result is
// wrapped.
int32_t forward(int32_t value, int32_t scale, int32_t offset) {
  const int64_t scaled = scale == 1 ? value : int64_t{value} * scale;
  return wrapped(scaled + offset);
}

// With offset 10 and scale 3, 24 goes back to 14 / 3 = 4. Mapping 4 forward gives 22, so the way
// back is exact only for values that forward produced without wrapping.
int32_t backward(int32_t value, int32_t scale, int32_t offset) {
  const int64_t moved = int64_t{value} - offset;
  if (scale == 1 || scale == 0) return wrapped(moved);
  return wrapped(moved / scale);
}

}  // namespace

void UTransform2D::reset() {
  offsetX = offsetY = 0;
  scaleX = scaleY = 1;
}

void UTransform2D::translate(const UPointCoords& delta) {
  offsetX = wrapped(int64_t{offsetX} + delta.x);
  offsetY = wrapped(int64_t{offsetY} + delta.y);
}

// Multiplies the factors alone. The offset stays in device units, so a translation made earlier is
// not scaled.
void UTransform2D::scaleBy(const UPointCoords& factors) {
  scaleX = wrapped(int64_t{scaleX} * factors.x);
  scaleY = wrapped(int64_t{scaleY} * factors.y);
}

void UTransform2D::transformPoint(UPointCoords& p) const {
  p.x = forward(p.x, scaleX, offsetX);
  p.y = forward(p.y, scaleY, offsetY);
}

void UTransform2D::transformRect(URectCoords& r) const {
  r.left = forward(r.left, scaleX, offsetX);
  r.top = forward(r.top, scaleY, offsetY);
  r.right = forward(r.right, scaleX, offsetX);
  r.bottom = forward(r.bottom, scaleY, offsetY);
}

void UTransform2D::inverseTransformRect(URectCoords& r) const {
  r.left = backward(r.left, scaleX, offsetX);
  r.top = backward(r.top, scaleY, offsetY);
  r.right = backward(r.right, scaleX, offsetX);
  r.bottom = backward(r.bottom, scaleY, offsetY);
}
