// Window shapes: the region of an editor-sized mask bitmap (769 by 460), keyed outside rounded
// corners and in a grille of round holes: a few thousand runs over 350 000 pixels.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "framework/ui/graphics/UBitmap.h"
#include "framework/ui/graphics/UColor.h"
#include "framework/ui/skin/URegion.h"
#include "platform/ui/Gdi.h"
#include "platform/ui/Window.h"

namespace {

constexpr int32_t kMaskWidth = 769;
constexpr int32_t kMaskHeight = 460;
constexpr uint32_t kMaskKey = 0xFF00FF;

bool keyedAt(int32_t x, int32_t y) {
  constexpr int32_t radius = 40;
  // Clamping moves each pixel to the nearest point of the inner rectangle, so along the straight
  // edges one difference is at most 40 and the other 0. Pixel (0, 200) gives 1600, not above 1600,
  // and stays; corner (0, 0) gives 3200 and is keyed.
  const int32_t cx = x < radius ? radius : (x >= kMaskWidth - radius ? kMaskWidth - radius - 1 : x);
  const int32_t cy = y < radius ? radius : (y >= kMaskHeight - radius ? kMaskHeight - radius - 1 : y);
  if ((x - cx) * (x - cx) + (y - cy) * (y - cy) > radius * radius) return true;
  const int32_t hx = x % 24 - 12, hy = y % 24 - 12;
  // Hole centres lie where x and y are 12 modulo 24. Rows 300 and 420 are such centres but fall
  // outside the strict bounds, so the first and last rows of holes are cut to partial discs.
  return y > 300 && y < 420 && hx * hx + hy * hy < 25;
}

void BM_RegionOfAMask(benchmark::State& state) {
  plat::ui::init(plat::ui::BackendKind::Headless);
  std::vector<uint32_t> bits(static_cast<size_t>(kMaskWidth) * kMaskHeight);
  for (int32_t y = 0; y < kMaskHeight; ++y)
    for (int32_t x = 0; x < kMaskWidth; ++x)
      bits[static_cast<size_t>(y) * kMaskWidth + static_cast<size_t>(x)] = keyedAt(x, y) ? kMaskKey : 0x304050;
  auto* mask = new UBitmap(plat::ui::createBitmap(kMaskWidth, kMaskHeight, 1, 32, bits.data()));
  int64_t rects = 0;
  for (auto _ : state) {
    URegion* region = URegion::fromBitmap(*mask, UColor(kMaskKey));
    benchmark::DoNotOptimize(region->getHandle());
    // Listing the rectangles is inside the timed loop, so its cost counts too.
    rects = static_cast<int64_t>(plat::ui::regionRects(region->getHandle()).size());
    region->release();
  }
  state.counters["rects"] = static_cast<double>(rects);
  // An item is one mask pixel, 353 740 per pass.
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kMaskWidth * kMaskHeight);
  mask->release();
  plat::ui::shutdown();
}
BENCHMARK(BM_RegionOfAMask)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
