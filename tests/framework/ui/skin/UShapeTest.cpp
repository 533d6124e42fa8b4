// Window shapes on the headless layer: regions cut from bitmap masks, combined, set on windows and
// kept there; composite shapes whose regions follow the window's edges as it is resized.
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "framework/core/InterfaceIds.h"
#include "framework/ui/graphics/UBitmap.h"
#include "framework/ui/graphics/UColor.h"
#include "framework/ui/windows/URegion.h"
#include "framework/ui/skin/UShape.h"
#include "framework/ui/windows/UDocWindow.h"
#include "platform/com/ComServer.h"
#include "platform/ui/Gdi.h"
#include "tests/framework/ui/windows/NativeWindowFixture.h"

namespace {

using native_window_test::NativeWindowTest;
namespace ui = plat::ui;

// Checks window shapes by counting region pixels and probing single points. Bitmaps painted by a
// pixel function become regions, which go onto windows either directly or inside a shape, and
// shapeOf reads back what the layer holds for the window. The tests delete the native regions they
// build for comparison, while framework objects are reference counted. Comparing the count of live
// server objects before and after shows that shapes and windows give up what they were handed.
constexpr uint32_t kKey = 0xFF00FF;

// A 32-bit bitmap whose pixels (0x00RRGGBB) the function gives.
UBitmap* makeBitmap(int32_t width, int32_t height, const std::function<uint32_t(int32_t, int32_t)>& pixel) {
  // Stored row by row without padding, so pixel (3, 3) of a 4 by 4 bitmap is entry 3 * 4 + 3 = 15.
  std::vector<uint32_t> bits(static_cast<size_t>(width) * static_cast<size_t>(height));
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x) bits[static_cast<size_t>(y * width + x)] = pixel(x, y);
  return new UBitmap(ui::createBitmap(width, height, 1, 32, bits.data()));
}

// 4 by 4, the lower right pixel in the key colour.
UBitmap* cornerBitmap() {
  return makeBitmap(4, 4, [](int32_t x, int32_t y) { return x == 3 && y == 3 ? kKey : 0x204060u; });
}

std::string corners(const URectCoords& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," + std::to_string(r.bottom);
}

int64_t pixelCount(ui::Hrgn region) {
  int64_t n = 0;
  // Adding up areas counts pixels correctly because a region's rectangles do not overlap. The
  // product is formed in 64 bits.
  for (const ui::Rect& r : ui::regionRects(region)) n += int64_t{r.width()} * r.height();
  return n;
}

// The window's region as the layer keeps it; pixel count -1 without a shape.
struct WindowShape {
  // Kept apart from 0, which stands for a window that has a region with no pixels in it.
  int64_t pixels = -1;
  ui::Rect box{};
  std::function<bool(int32_t, int32_t)> contains;
};

WindowShape shapeOf(UWindow* window) {
  // getWindowRgn copies into a region that already exists, so an empty one is made first.
  const ui::Hrgn into = ui::createRectRgn(0, 0, 0, 0);
  WindowShape out;
  // ERROR_REGION means that no region is set, and pixels then keeps its -1. An empty region is not
  // an error and counts as 0.
  if (ui::getWindowRgn(window->getHandle(), into) != ui::ERROR_REGION) {
    out.pixels = pixelCount(into);
    ui::getRgnBox(into, out.box);
  }
  const ui::Hrgn kept = ui::createRectRgn(0, 0, 0, 0);
  ui::combineRgn(kept, into, ui::Hrgn(), ui::RGN_COPY);
  out.contains = [kept](int32_t x, int32_t y) { return ui::ptInRegion(kept, x, y); };
  ui::deleteObject(into);
  return out;
}

class WindowShapes : public NativeWindowTest {
 protected:
  UDocWindow* openWindow(const URectCoords& rect = URectCoords{100, 100, 300, 250}) {
    auto* window = new UDocWindow(rect, UWindow::kResizable, "Shaped");
    // The test's own reference keeps the pointer usable after the window has closed; TearDown
    // gives it back.
    window->addRef();
    window->open();
    windows.push_back(window);
    return window;
  }
  void TearDown() override {
    for (UWindow* w : windows) {
      // A test may have closed the window itself, so it is closed here only if its handle still
      // leads back to this object.
      if (w->getHandle() && UWindow::fromHandle(w->getHandle()) == w) w->close();
      w->release();
    }
    drain();
    NativeWindowTest::TearDown();
  }
  std::vector<UWindow*> windows;
};

TEST_F(WindowShapes, BitmapMasksGiveTheirUnmaskedPixels) {
  UBitmap* corner = cornerBitmap();
  URegion* region = URegion::fromBitmap(*corner, UColor(kKey));
  EXPECT_EQ(pixelCount(region->getHandle()), 15);
  EXPECT_FALSE(ui::ptInRegion(region->getHandle(), 3, 3));
  EXPECT_TRUE(ui::ptInRegion(region->getHandle(), 2, 3));
  URectCoords bounds;
  region->getBounds(bounds);
  // One missing corner pixel does not shrink the bounds, since row 3 and column 3 still have other
  // pixels.
  EXPECT_EQ(corners(bounds), "0,0,4,4");

  // Scattered keys in a wider bitmap: the same pixel set as cutting them out one by one.
  UBitmap* speckled = makeBitmap(37, 11, [](int32_t x, int32_t y) { return (x * 7 + y * 3) % 5 == 0 ? kKey : 0x010203u; });
  URegion* runs = URegion::fromBitmap(*speckled, UColor(kKey));
  // The expected region starts as the full rectangle and loses one key pixel at a time.
  const ui::Hrgn oneByOne = ui::createRectRgn(0, 0, 37, 11);
  for (int32_t y = 0; y < 11; ++y)
    for (int32_t x = 0; x < 37; ++x)
      if ((x * 7 + y * 3) % 5 == 0) {
        const ui::Hrgn pixel = ui::createRectRgn(x, y, x + 1, y + 1);
        // Each pixel lies inside the rectangle and is visited once, so XOR removes it; a second
        // visit would put it back.
        ui::combineRgn(oneByOne, oneByOne, pixel, ui::RGN_XOR);
        ui::deleteObject(pixel);
      }
  EXPECT_TRUE(ui::equalRgn(runs->getHandle(), oneByOne));
  ui::deleteObject(oneByOne);

  // At 16 bits a pixel (5-5-5) the key colour is read back exactly as well.
  std::vector<uint16_t> bits16(16, 0x0421);
  // All five red and all five blue bits are set and no green one, which widens to 0xFF00FF.
  bits16[15] = 0x7C1F;
  UBitmap* shallow = new UBitmap(ui::createBitmap(4, 4, 1, 16, bits16.data()));
  URegion* shallowRegion = URegion::fromBitmap(*shallow, UColor(kKey));
  EXPECT_EQ(pixelCount(shallowRegion->getHandle()), 15);
  EXPECT_FALSE(ui::ptInRegion(shallowRegion->getHandle(), 3, 3));
  shallowRegion->release();
  shallow->release();

  UBitmap* masked = makeBitmap(5, 3, [](int32_t, int32_t) { return kKey; });
  URegion* none = URegion::fromBitmap(*masked, UColor(kKey));
  ASSERT_TRUE(none->getHandle()) << "a region without pixels, not an empty object";
  EXPECT_EQ(pixelCount(none->getHandle()), 0);
  none->getBounds(bounds);
  EXPECT_EQ(corners(bounds), "0,0,0,0");
  UDocWindow* window = openWindow();
  none->applyTo(window);
  const WindowShape shown = shapeOf(window);
  // The result is 0 rather than -1: the window does have a shape, and that shape is empty.
  EXPECT_EQ(shown.pixels, 0) << "nothing of the window is left to see";

  for (URegion* r : {region, runs, none}) r->release();
  for (UBitmap* b : {corner, speckled, masked}) b->release();
}

TEST_F(WindowShapes, CombiningByMode) {
  struct Case {
    int32_t mode;
    int64_t pixels;
  };
  // 10 by 10 at the origin with 10 by 10 at (5, 5): 25 pixels in common.
  for (const Case c : {Case{URegion::kUnion, 175}, Case{URegion::kIntersection, 25}, Case{URegion::kExclusiveOr, 150},
                       Case{URegion::kDifference, 75}, Case{4, 100}, Case{-1, 100}}) {
    // combine changes its own region in place, so each case starts from fresh squares. The union
    // has 100 + 100 - 25 = 175 pixels, exclusive-or 200 - 2 * 25 = 150 and the difference 100 - 25
    // = 75. The modes 4 and -1 are none of the four and leave the first square at 100.
    URegion* a = new URegion(URectCoords{0, 0, 10, 10});
    URegion* b = new URegion(URectCoords{5, 5, 15, 15});
    a->combine(*b, c.mode);
    EXPECT_EQ(pixelCount(a->getHandle()), c.pixels) << "mode " << c.mode;
    a->release();
    b->release();
  }
  URegion* empty = new URegion();
  // Filled with other numbers beforehand, so the zeros expected below must have been written by
  // getBounds.
  URectCoords bounds{1, 2, 3, 4};
  empty->getBounds(bounds);
  EXPECT_EQ(corners(bounds), "0,0,0,0");
  URegion* square = new URegion(URectCoords{0, 0, 4, 4});
  // A region created without a rectangle can still be combined into: the union gives it the
  // square's 4 * 4 = 16 pixels.
  empty->combine(*square, URegion::kUnion);
  EXPECT_EQ(pixelCount(empty->getHandle()), 16);
  URegion* nothing = new URegion();
  // Intersecting with a region that has nothing in it clears the square instead of leaving it
  // unchanged.
  square->combine(*nothing, URegion::kIntersection);
  EXPECT_EQ(pixelCount(square->getHandle()), 0);
  nothing->release();
  empty->release();
  square->release();
}

TEST_F(WindowShapes, InterfaceIdsReferencesAndTheLiveCount) {
  const int32_t before = plat::com::serverObjectCount();
  URegion* region = new URegion(URectCoords{0, 0, 2, 2});
  UShape* shape = new UShape();
  EXPECT_EQ(plat::com::serverObjectCount(), before + 2);
  for (IWindowShape* s : {static_cast<IWindowShape*>(region), static_cast<IWindowShape*>(shape)}) {
    void* out = nullptr;
    EXPECT_EQ(s->queryInterface(IID_IWindowShape, &out), S_OK);
    EXPECT_EQ(out, s);
    // A successful query adds a reference. Releasing it returns 1, the reference from
    // construction.
    EXPECT_EQ(s->release(), 1u);
    EXPECT_EQ(s->queryInterface(IID_IUnknown, &out), S_OK);
    EXPECT_EQ(s->release(), 1u);
    // Any non-null pointer will do here; it shows that a failed query clears the output.
    out = &out;
    EXPECT_EQ(s->queryInterface(IID_ITranslator, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
  }
  // The shape takes the region over; releasing the shape releases it.
  shape->addRegion(region, 0, nullptr);
  // The region must not be released separately, as addRegion took over the reference from
  // construction.
  EXPECT_EQ(shape->release(), 0u);
  EXPECT_EQ(plat::com::serverObjectCount(), before);
}

TEST_F(WindowShapes, RegionsAttachedRightAndBottomFollowTheGrowingWindow) {
  const int32_t live = plat::com::serverObjectCount();
  UBitmap* corner = cornerBitmap();
  UShape* shape = new UShape();
  shape->addRegion(URegion::fromBitmap(*corner, UColor(kKey)), UView::kAttachRight | UView::kAttachBottom, nullptr);
  // No window has given the shape a size yet. The 4 by 4 view sits in the lower right corner of a
  // 100 by 100 area, from 100 - 4 = 96 to 100.
  EXPECT_EQ(corners(shape->getFrameView().getFirstSubview()->getFrame()), "96,96,100,100");

  UDocWindow* window = openWindow(URectCoords{100, 100, 300, 250});  // 200 by 150
  window->setShape(shape);
  // The window holds its own reference from setShape, so the test can drop its one before reading
  // the region.
  shape->release();
  WindowShape shown = shapeOf(window);
  EXPECT_EQ(shown.pixels, 200 * 150 - 1);
  // In a 200 by 150 window the attached view covers 196 to 200 across and 146 to 150 down, so its
  // masked pixel (3, 3) falls on (199, 149).
  EXPECT_FALSE(shown.contains(199, 149));
  EXPECT_TRUE(shown.contains(198, 149));

  window->setSize(UPointCoords{320, 240});
  shown = shapeOf(window);
  EXPECT_EQ(shown.pixels, 320 * 240 - 1) << "recomputed for the new size";
  EXPECT_FALSE(shown.contains(319, 239));
  // The pixel that was cut at the old size belongs to the window again.
  EXPECT_TRUE(shown.contains(199, 149));

  // An offset moves the region in from the corner.
  UShape* inset = new UShape();
  const UPointCoords offset{-10, -5};
  inset->addRegion(URegion::fromBitmap(*corner, UColor(kKey)), UView::kAttachRight | UView::kAttachBottom, &offset);
  window->setShape(inset);
  inset->release();
  shown = shapeOf(window);
  // Without the offset the cut would be at (319, 239); adding (-10, -5) puts it at (309, 234).
  EXPECT_FALSE(shown.contains(309, 234));
  EXPECT_TRUE(shown.contains(319, 239));

  // A region that does not start at its origin is cut where its pixels lie.
  UBitmap* leftColumn = makeBitmap(4, 4, [](int32_t x, int32_t y) { return x == 0 || (x == 1 && y == 0) ? kKey : 0u; });
  UShape* offOrigin = new UShape();
  offOrigin->addRegion(URegion::fromBitmap(*leftColumn, UColor(kKey)), 0, nullptr);
  window->setShape(offOrigin);
  offOrigin->release();
  shown = shapeOf(window);
  // The mask leaves 4 * 3 - 1 = 11 pixels with bounds from (1, 0) to (4, 4). Within those bounds
  // only (1, 0) is missing, so the window loses exactly one pixel.
  EXPECT_EQ(shown.pixels, 320 * 240 - 1);
  EXPECT_FALSE(shown.contains(1, 0));
  EXPECT_TRUE(shown.contains(0, 0)) << "the column left of the region's bounds is not part of the view";

  window->setShape(nullptr);
  EXPECT_EQ(shapeOf(window).pixels, -1) << "no shape any more";
  EXPECT_EQ(plat::com::serverObjectCount(), live) << "every replaced shape was released with its regions";
  corner->release();
  leftColumn->release();
}

TEST_F(WindowShapes, PlainRegionsStayAsTheyWereSet) {
  UDocWindow* first = openWindow();
  UDocWindow* second = openWindow(URectCoords{10, 10, 110, 90});
  URegion* region = new URegion(URectCoords{0, 0, 50, 40});
  region->applyTo(first);
  region->applyTo(second);
  region->release();
  for (UWindow* w : {first, second}) {
    const WindowShape shown = shapeOf(w);
    EXPECT_EQ(shown.pixels, 50 * 40) << "each window keeps its own copy";
  }

  const int32_t live = plat::com::serverObjectCount();
  URegion* kept = new URegion(URectCoords{5, 5, 25, 25});
  // A plain region has no views that follow edges, so the resize below neither moves nor stretches
  // it: it stays 20 * 20 = 400 pixels, from 5 to 25.
  first->setShape(kept);
  first->setSize(UPointCoords{400, 300});
  const WindowShape shown = shapeOf(first);
  EXPECT_EQ(shown.pixels, 400);
  EXPECT_EQ(shown.box.left, 5);
  EXPECT_EQ(shown.box.right, 25);
  kept->release();
  first->close();
  drain();
  first->release();
  // This window is already closed and its reference given back. Left in the list, it would be
  // released a second time by TearDown. It was opened first, so it is the first entry.
  windows.erase(windows.begin());
  EXPECT_EQ(plat::com::serverObjectCount(), live) << "the window released its shape when it went";

  // A view that is no window gets nothing.
  UView* loose = new UView(URectCoords{0, 0, 10, 10});
  EXPECT_FALSE(URegion::nativeWindowOf(loose));
  loose->release();
}

}  // namespace
