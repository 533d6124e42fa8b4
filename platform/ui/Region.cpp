// Regions over pixman_region32.
#include "platform/ui/Region.h"

namespace plat::ui {

namespace {
// Wraps a pixman region so that it is initialised, copied and released with its Region object.
// Edges are half-open: right and bottom lie outside. The rectangle operations handle empty
// rectangles before pixman sees them, because a negative width cast to unsigned would become huge.
// The const_casts are there because pixman's reading functions take non-const pointers.
pixman_region32_t fromRect(const Rect& r) {
  pixman_region32_t out;
  pixman_region32_init_rect(&out, r.left, r.top, static_cast<unsigned>(r.width()), static_cast<unsigned>(r.height()));
  return out;
}
}  // namespace

Region::Region() { pixman_region32_init(&region); }
Region::~Region() { pixman_region32_fini(&region); }
Region::Region(const Region& other) {
  // pixman's copy writes into an existing region, so the destination has to be initialised first.
  // A plain struct copy would share the rectangle storage and free it twice.
  pixman_region32_init(&region);
  pixman_region32_copy(&region, const_cast<pixman_region32_t*>(&other.region));
}
Region& Region::operator=(const Region& other) {
  if (this != &other) pixman_region32_copy(&region, const_cast<pixman_region32_t*>(&other.region));
  return *this;
}

Region::Region(const Rect& r) {
  if (r.isEmpty()) {
    pixman_region32_init(&region);
  } else {
    region = fromRect(r);
  }
}

Region Region::fromRows(const std::vector<Rect>& rects) {
  std::vector<pixman_box32_t> boxes;
  boxes.reserve(rects.size());
  for (const Rect& r : rects)
    if (!r.isEmpty()) boxes.push_back(pixman_box32_t{r.left, r.top, r.right, r.bottom});
  Region out;
  if (boxes.empty()) return out;
  // init_rects overwrites the struct without releasing it, so the default-constructed region is
  // finished first.
  pixman_region32_fini(&out.region);
  pixman_region32_init_rects(&out.region, boxes.data(), static_cast<int>(boxes.size()));
  return out;
}

bool operator==(const Region& a, const Region& b) {
  return pixman_region32_equal(const_cast<pixman_region32_t*>(&a.region), const_cast<pixman_region32_t*>(&b.region));
}

bool Region::overlaps(const Rect& r) const {
  if (r.isEmpty()) return false;
  pixman_box32_t box{r.left, r.top, r.right, r.bottom};
  // Partial cover counts as overlap, just as full cover does.
  return pixman_region32_contains_rectangle(const_cast<pixman_region32_t*>(&region), &box) != PIXMAN_REGION_OUT;
}

void Region::unite(const Region& other) {
  pixman_region32_union(&region, &region, const_cast<pixman_region32_t*>(&other.region));
}

void Region::intersect(const Region& other) {
  pixman_region32_intersect(&region, &region, const_cast<pixman_region32_t*>(&other.region));
}

void Region::subtract(const Region& other) {
  pixman_region32_subtract(&region, &region, const_cast<pixman_region32_t*>(&other.region));
}

void Region::exclusiveOr(const Region& other) {
  // The common part must be taken before unite changes this region. For spans 0-10 and 5-15:
  // common 5-10, union 0-15, result 0-5 and 10-15.
  Region both(*this);
  both.intersect(other);
  unite(other);
  subtract(both);
}

int32_t Region::complexity() const {
  const int n = pixman_region32_n_rects(const_cast<pixman_region32_t*>(&region));
  // No rectangles gives 1, a single one 2, more 3.
  return n == 0 ? 1 : n == 1 ? 2 : 3;
}

bool Region::isEmpty() const { return !pixman_region32_not_empty(const_cast<pixman_region32_t*>(&region)); }

Rect Region::bounds() const {
  if (isEmpty()) return Rect{};
  const pixman_box32_t* box = pixman_region32_extents(const_cast<pixman_region32_t*>(&region));
  return Rect{box->x1, box->y1, box->x2, box->y2};
}

void Region::clear() { pixman_region32_clear(&region); }

void Region::add(const Rect& r) {
  if (r.isEmpty()) return;
  pixman_region32_union_rect(&region, &region, r.left, r.top, static_cast<unsigned>(r.width()), static_cast<unsigned>(r.height()));
}

void Region::subtract(const Rect& r) {
  if (r.isEmpty()) return;
  // A temporary region is needed for the cut, and it must be finished afterwards.
  pixman_region32_t cut = fromRect(r);
  pixman_region32_subtract(&region, &region, &cut);
  pixman_region32_fini(&cut);
}

void Region::intersect(const Rect& r) {
  // Nothing lies inside an empty rectangle, so the region is emptied, whereas add and subtract
  // ignore one.
  if (r.isEmpty()) {
    clear();
    return;
  }
  pixman_region32_intersect_rect(&region, &region, r.left, r.top, static_cast<unsigned>(r.width()), static_cast<unsigned>(r.height()));
}

void Region::offset(int32_t dx, int32_t dy) { pixman_region32_translate(&region, dx, dy); }

bool Region::contains(Point p) const {
  return pixman_region32_contains_point(const_cast<pixman_region32_t*>(&region), p.x, p.y, nullptr);
}

std::vector<Rect> Region::rects() const {
  int count = 0;
  // The array belongs to the region and is valid only until it changes, hence the copy.
  const pixman_box32_t* boxes = pixman_region32_rectangles(const_cast<pixman_region32_t*>(&region), &count);
  std::vector<Rect> out;
  out.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) out.push_back(Rect{boxes[i].x1, boxes[i].y1, boxes[i].x2, boxes[i].y2});
  return out;
}

}  // namespace plat::ui
