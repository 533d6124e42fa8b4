// URect: rectangle arithmetic (intersection, subtraction, centring, line clipping) and the
// rectangle object's stored forms.
#include "framework/ui/graphics/URect.h"

#include <algorithm>
#include <utility>

#include "framework/core/FAttributes.h"
#include "framework/core/FBinaryArchive.h"

CM_DEFINE_CLASS(URect, CmObject)

bool URectCoords::intersects(const URectCoords& r) const {
  // The overlap may have zero size on either axis: (0, 0, 10, 10) and (10, 0, 20, 10) intersect
  // here, although intersect returns false for them.
  return std::min(right, r.right) >= std::max(left, r.left) && std::min(bottom, r.bottom) >= std::max(top, r.top);
}

bool URectCoords::intersect(const URectCoords& r) {
  left = std::max(left, r.left);
  top = std::max(top, r.top);
  right = std::min(right, r.right);
  bottom = std::min(bottom, r.bottom);
  // Disjoint input leaves crossed edges, which collapse here. (0, 0, 10, 10) with (20, 0, 30, 10)
  // gives left 20 and right 10, then right 20: zero width, so the result is false.
  if (bottom < top) bottom = top;
  if (right < left) right = left;
  return left < right && top < bottom;
}

bool URectCoords::getIntersection(const URectCoords& r, URectCoords& out) const {
  // All four edges are computed before out is written, so out may be this rectangle or r.
  out.setCoords(std::max(left, r.left), std::max(top, r.top), std::min(right, r.right), std::min(bottom, r.bottom));
  if (out.right >= out.left && out.bottom >= out.top) return true;
  out.setEmpty();
  return false;
}

bool URectCoords::join(const URectCoords& r) {
  // Empty rectangles are not skipped: joining (10, 10, 20, 20) with (0, 0, 0, 0) stretches it to
  // (0, 0, 20, 20).
  setCoords(std::min(left, r.left), std::min(top, r.top), std::max(right, r.right), std::max(bottom, r.bottom));
  return !isEmpty();
}

void URectCoords::subtract(const URectCoords& r) {
  if (r.containsRect(*this)) {
    setEmpty();
    return;
  }
  // Only the part of r that overlaps matters, so the edges of cut never reach outside this
  // rectangle when the two overlap.
  URectCoords cut = *this;
  cut.intersect(r);
  if (cut.isEmpty()) return;
  // A cut across the full width takes off the top or the bottom: (0, 0, 10, 10) minus (0, 0, 10,
  // 4) leaves (0, 4, 10, 10). A band in the middle would leave two pieces, and the part below it
  // is dropped with it.
  if (cut.width() >= width()) {
    if (cut.top > top)
      bottom = cut.top;
    else if (cut.bottom < bottom)
      top = cut.bottom;
  }
  // Height is measured again after the step above. That does no harm to a full-width cut, because
  // its left and right equal this rectangle's and neither branch below applies.
  if (cut.height() >= height()) {
    if (cut.left > left)
      right = cut.left;
    else if (cut.right < right)
      left = cut.right;
  }
}

bool URectCoords::moveInside(const URectCoords& r) {
  // Once the size is known to fit, correcting one edge per axis cannot push the opposite edge out.
  if (width() > r.width() || height() > r.height()) return false;
  int32_t dx = 0, dy = 0;
  if (left < r.left)
    dx = geometry::sub(r.left, left);
  else if (right > r.right)
    dx = geometry::sub(r.right, right);
  if (top < r.top)
    dy = geometry::sub(r.top, top);
  else if (bottom > r.bottom)
    dy = geometry::sub(r.bottom, bottom);
  offset(dx, dy);
  return true;
}

void URectCoords::centerHorizontallyIn(const URectCoords& r) {
  const int32_t w = width();
  // Integer division truncates toward zero: a difference of -5 moves by -2.
  left = geometry::add(r.left, geometry::sub(r.width(), w) / 2);
  right = geometry::add(left, w);
}

void URectCoords::centerVerticallyIn(const URectCoords& r) {
  const int32_t h = height();
  // Half the spare height goes above: a height of 4 in a rectangle from 10 to 20 puts top at 13
  // and bottom at 17.
  top = geometry::add(r.top, geometry::sub(r.height(), h) / 2);
  bottom = geometry::add(top, h);
}

void URectCoords::constrainPoint(UPointCoords& p) const {
  if (p.x < left)
    p.x = left;
  else if (p.x > right)
    p.x = right;
  if (p.y < top)
    p.y = top;
  else if (p.y > bottom)
    p.y = bottom;
}

namespace {

// One bit per side, so two codes can be combined: OR is 0 when both ends are inside, and AND is
// nonzero when both lie beyond the same side.
enum Outcode : int32_t { kBelow = 1, kAbove = 2, kRightOf = 4, kLeftOf = 8 };

// Points on the right and bottom edges count as inside, unlike in contains. clipLine depends on
// it, since the ends it moves land exactly on an edge.
int32_t outcodeOf(const URectCoords& r, const UPointCoords& p) {
  int32_t code = 0;
  if (p.y > r.bottom) code |= kBelow;
  if (p.y < r.top) code |= kAbove;
  if (p.x > r.right) code |= kRightOf;
  if (p.x < r.left) code |= kLeftOf;
  return code;
}

// The coordinate along the line from a to b where the other coordinate reaches `at`, truncated
// toward zero. Callers only ask across an edge that the segment crosses, so b != a there.
int32_t along(int32_t fromA, int32_t toB, int32_t crossA, int32_t crossB, int32_t at) {
  // The differences are taken in 64 bits, as two 32-bit coordinates can lie further apart than 32
  // bits hold. From (0, 0) to (30, 10), y at x = 10 is 0 + 10 * 10 / 30 = 3.
  const int64_t run = int64_t{crossB} - crossA;
  if (run == 0) return fromA;
  return geometry::wrap(fromA + (int64_t{toB} - fromA) * (int64_t{at} - crossA) / run);
}

}  // namespace

bool URectCoords::clipLine(UPointCoords& p1, UPointCoords& p2) const {
  // Cuts are computed from the original ends, so rounding in one pass does not bend the line for
  // the next.
  const UPointCoords a = p1;
  const UPointCoords b = p2;
  int32_t code1 = outcodeOf(*this, p1);
  int32_t code2 = outcodeOf(*this, p2);
  // Each pass puts one end on an edge; eight passes are more than two ends can need.
  for (int32_t pass = 0; pass < 8; ++pass) {
    if ((code1 | code2) == 0) return true;
    // The points may already have been moved when this returns false.
    if (code1 & code2) return false;
    UPointCoords& p = code1 ? p1 : p2;
    int32_t& code = code1 ? code1 : code2;
    // Isolates the lowest set bit, so a corner code such as kBelow | kLeftOf (9) is handled as
    // kBelow first; the new outcode shows whether the left side is still to do.
    const int32_t bit = code & -code;
    if (bit == kBelow || bit == kAbove) {
      const int32_t edge = bit == kBelow ? bottom : top;
      p.set(along(a.x, b.x, a.y, b.y, edge), edge);
    } else {
      const int32_t edge = bit == kRightOf ? right : left;
      p.set(edge, along(a.y, b.y, a.x, b.x, edge));
    }
    code = outcodeOf(*this, p);
  }
  return (code1 | code2) == 0;
}

void URectCoords::normalize() {
  if (right < left) std::swap(left, right);
  if (bottom < top) std::swap(top, bottom);
}

// --- Stored forms ----------------------------------------------------------------------------

bool URect::storeToArchive(FBinaryArchive& archive) const {
  FStream* s = archive.getStream();
  return s && s->writeInt32(top) && s->writeInt32(left) && s->writeInt32(bottom) && s->writeInt32(right) &&
         archive.getError() == 0;
}

// The order must match storeToArchive: top, left, bottom, right, not the order setCoords takes.
bool URect::loadFromArchive(FBinaryArchive& archive) {
  FStream* s = archive.getStream();
  int32_t t = 0, l = 0, b = 0, r = 0;
  // Read whole before anything changes: a short read leaves the rectangle as it was.
  if (!s || !s->readInt32(t) || !s->readInt32(l) || !s->readInt32(b) || !s->readInt32(r)) return false;
  setCoords(l, t, r, b);
  return archive.getError() == 0;
}

bool URect::storeAttributes(FAttributes& attributes) const {
  return attributes.setInt64("L", left) && attributes.setInt64("T", top) && attributes.setInt64("R", right) &&
         attributes.setInt64("B", bottom);
}

bool URect::loadAttributes(FAttributes& attributes) {
  // The results are ignored, so true comes back even when no key is present.
  attributes.queryLong("L", left);
  attributes.queryLong("T", top);
  attributes.queryLong("R", right);
  attributes.queryLong("B", bottom);
  return true;
}
