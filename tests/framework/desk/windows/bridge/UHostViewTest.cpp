// Views drawn by code outside the framework: the hosted object's frame, presses, keys and wheel,
// the scheme it reads, and every drawing operation it has, one golden capture for all eighteen.
#include "framework/desk/windows/bridge/UHostView.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/core/FHostClassEntry.h"
#include "framework/core/FMessage.h"
#include "framework/runtime/FNPath.h"
#include "framework/ui/graphics/UDIBitmap.h"
#include "framework/ui/graphics/UDrawPort.h"
#include "framework/ui/graphics/UScheme.h"
#include "framework/ui/windows/UDocWindow.h"
#include "tests/framework/ui/graphics/RecordingDrawDevice.h"
#include "tests/framework/ui/windows/NativeWindowFixture.h"
#include "tests/framework/desk/windows/bridge/FakeComponent.h"
#include "tests/platform/ui/DrawingFixture.h"

namespace {

using native_window_test::ColourView;
using native_window_test::NativeWindowTest;

// An outside object that draws through whatever it is handed and notes what reaches it. Its
// first slots after the three COM ones are those of IHostDrawnView; it also answers the view
// protocol when `viewFaces` is set.
class DrawnObject : public bridge_test::ForeignObject<IHostDrawnView> {
 public:
  // The view protocol is answered by the separate `views` object, and the reference is counted
  // there, so `refs` of this object shows only what is held on the drawing face. Any other id,
  // IUnknown included, is refused.
  HRESULT queryInterface(const GUID& iid, void** object) override {
    if (viewFaces && (isEqualGUID(iid, IID_IPluginView) || isEqualGUID(iid, IID_IPluginView2))) {
      ++views.refs;
      *object = static_cast<IPluginView2*>(&views);
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  // The rectangle is copied because the pointer belongs to the caller. Without a painter the call
  // is only counted.
  HRESULT draw(IHostDraw* port, const URectCoords* update) override {
    ++draws;
    lastUpdate = *update;
    if (painter) painter(*port);
    return S_OK;
  }
  HRESULT onMouseDown(int32_t x, int32_t y, int32_t modifiers) override {
    presses.push_back(std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(modifiers));
    return S_OK;
  }
  // Read at each query, so a test can give the object the view protocol after it has become the
  // host.
  bool viewFaces = false;
  bridge_test::FakeView views{true};
  std::function<void(IHostDraw&)> painter;
  int32_t draws = 0;
  URectCoords lastUpdate{};
  std::vector<std::string> presses;
};

// The window stands at (100, 100) on the screen and the view at (20, 20) in it, 200 by 150 large.
// A point in the view is therefore 120 further right and down on the screen.
class HostViews : public NativeWindowTest {
 protected:
  void SetUp() override {
    NativeWindowTest::SetUp();
    window = new UDocWindow(URectCoords{100, 100, 360, 300}, 0, "Drawn");
    ASSERT_TRUE(window->open());
    view = new UHostView(URectCoords{20, 20, 220, 170});
    window->addSubview(view);
    drain();
  }
  void TearDown() override {
    // Closing the window lets the view go while `drawn`, a member of the fixture, still exists.
    // The check covers a SetUp that stopped before the window was made.
    if (window) window->close();
    drain();
    NativeWindowTest::TearDown();
  }
  UDocWindow* window = nullptr;
  UHostView* view = nullptr;
  DrawnObject drawn;
};

TEST_F(HostViews, AHostWithASizeMovesTheFrameThereWithoutInvalidatingAndTheViewLetsGoOfItAtTheEnd) {
  drawn.viewFaces = true;
  drawn.views.wanted = PluginViewRect{10, 10, 110, 60};
  // Paints whatever is still pending from opening the window. Without this the update rectangle
  // asked for below could come from that and not from setHost.
  ui::updateWindow(window->getHandle());
  IHostView* face = view->viewFace();
  EXPECT_EQ(face->setHost(&drawn), S_OK);
  EXPECT_EQ(view->getFrame().left, 10);
  EXPECT_EQ(view->getFrame().top, 10);
  EXPECT_EQ(view->getFrame().right, 110);
  EXPECT_EQ(view->getFrame().bottom, 60);
  // The frame went from 200 to the 100 units between 10 and 110 that the object wants.
  EXPECT_EQ(view->getWidth(), 100) << "the bounds follow the frame";
  ui::Rect pending;
  EXPECT_FALSE(ui::getUpdateRect(window->getHandle(), &pending, false)) << "nothing was invalidated";
  EXPECT_EQ(drawn.refs, 2);
  // Setting the same host again must neither add a reference nor lose one: the count stays at the
  // object's own plus the view's.
  EXPECT_EQ(face->setHost(&drawn), S_OK);
  EXPECT_EQ(drawn.refs, 2) << "the same host again changes nothing";
  EXPECT_EQ(face->setHost(nullptr), S_OK);
  EXPECT_EQ(drawn.refs, 1);
}

TEST_F(HostViews, PressesOnSubviewsStayThereAndTheRestReachTheHostedObjectWithKeysAndWheel) {
  view->setHost(&drawn);
  auto* button = new ColourView(URectCoords{0, 0, 40, 40}, 0x00FF00);
  view->addSubview(button);
  // Window, view, then the place in the view: this is (10, 10), inside the button that covers 0 to
  // 40. The next click is at (100, 50), outside it, and is noted in the view's own coordinates.
  hl::click(ui::Point{100 + 20 + 10, 100 + 20 + 10});
  drain();
  EXPECT_EQ(button->presses.size(), 1u);
  EXPECT_TRUE(drawn.presses.empty()) << "the subview took it";
  hl::click(ui::Point{100 + 20 + 100, 100 + 20 + 50});
  drain();
  EXPECT_EQ(drawn.presses, std::vector<std::string>{"100,50 0"});

  // Keys, focus and wheel only through the view protocol, when the object has it.
  EXPECT_FALSE(view->keyDown(UKeyCode('a', 0, 0)));
  FMessage wheel("Wheel");
  wheel.setInt("Distance", 2);
  EXPECT_EQ(view->handleMessage(wheel), 0);
  // The host is not set again here, so the calls below succeed only because the view asks for the
  // protocol when an event arrives, not just in setHost.
  drawn.viewFaces = true;
  EXPECT_TRUE(view->keyDown(UKeyCode('a', 0, 0)));
  EXPECT_TRUE(view->keyUp(UKeyCode('a', 0, 0)));
  view->focusGained();
  EXPECT_EQ(view->handleMessage(wheel), 1);
  ASSERT_EQ(drawn.views.wheel.size(), 1u);
  // The message carries the distance as an integer and the protocol passes it as a float, so 2
  // arrives as 2.0.
  EXPECT_FLOAT_EQ(drawn.views.wheel[0], 2.0f);
  EXPECT_TRUE(drawn.views.has("keyDown 97 0 0"));
  EXPECT_TRUE(drawn.views.has("keyUp 97 0 0"));
  EXPECT_TRUE(drawn.views.has("focus 1"));
  // The component is told the size and not the place: 240 - 20 by 170 - 20 gives 220x150.
  view->setFrame(URectCoords{20, 20, 240, 170}, true);
  EXPECT_TRUE(drawn.views.has("size 220x150"));
  ASSERT_TRUE(window->removeSubview(view));
  EXPECT_TRUE(drawn.views.has("removed"));
  // removeSubview leaves the view's reference with the caller, so the test has to give it back
  // itself.
  view->release();
}

TEST_F(HostViews, TheSchemeFaceAnswersMetricsFontsAndColoursByName) {
  IHostViewScheme* scheme = nullptr;
  // The scheme face comes back twice, as the result and through the pointer; both must be the
  // view's own.
  EXPECT_EQ(view->viewFace()->getSchemeInterface(&scheme), view->schemeFace());
  ASSERT_EQ(scheme, view->schemeFace());
  int32_t width = -1;
  EXPECT_EQ(scheme->getMetric("scrollbarwidth", &width), S_OK);
  EXPECT_EQ(width, view->getScheme()->getMetric(UScheme::kScrollbarWidth));
  EXPECT_EQ(scheme->getMetric("scrollbarheight", &width), S_FALSE);
  // The pointer starts as a value that is not null. An unknown font name must not only answer
  // S_FALSE but also set the pointer to null, so that no earlier font is left in it.
  IUnknown* font = reinterpret_cast<IUnknown*>(1);
  EXPECT_EQ(scheme->getFont("label", &font), S_OK);
  EXPECT_EQ(bridge::frameworkObjectOf(font), &view->getScheme()->getFont(UScheme::kLabelFont));
  EXPECT_EQ(scheme->getFont("nofont", &font), S_FALSE);
  EXPECT_EQ(font, nullptr);
  int32_t colour = 0;
  EXPECT_EQ(scheme->getNamedColor(UScheme::colorName(0), &colour), S_OK);
  // Only the scheme's value is masked to its low 24 bits, so the colour handed out must already
  // have its top byte clear.
  EXPECT_EQ(static_cast<uint32_t>(colour), view->getScheme()->getColor(0).toRgb() & 0xFFFFFFu);
  EXPECT_EQ(scheme->getNamedColor("no such colour", &colour), S_FALSE);

  // The view stands at (20, 20) in the window, so (5, 6) becomes (25, 26); the screen adds the
  // window's (100, 100) and gives (125, 126).
  UPointCoords p{5, 6};
  EXPECT_EQ(view->coordinatesFace()->localToWindow(&p), S_OK);
  EXPECT_EQ(p.x, 25);
  EXPECT_EQ(p.y, 26);
  p = UPointCoords{5, 6};
  EXPECT_EQ(view->coordinatesFace()->localToScreen(&p), S_OK);
  EXPECT_EQ(p.x, 125);
  EXPECT_EQ(p.y, 126);
}

TEST(HostDrawOperations, ModesOutsideTheTableDrawNothingAndABlendWithoutOpacityDrawsNothing) {
  graphics_test::RecordingDrawDevice device;
  IHostDraw* draw = newHostDraw(device);
  const URectCoords r{0, 0, 10, 10};
  // Neither call draws, and the result tells the mode less 2: 3 gives 1 and 5 gives 3. The device
  // must still be empty after all the calls up to the check of its list.
  EXPECT_EQ(draw->drawRect(&r, 3), 1);
  EXPECT_EQ(draw->drawEllipse(&r, 5), 3);
  auto* bitmap = new UDIBitmap(UPointCoords{4, 4}, 32, nullptr);
  EXPECT_EQ(draw->drawBitmapBlended(static_cast<CmObject*>(bitmap), &r, &r, 0), S_OK);
  // Objects of another class are left alone.
  auto* polygon = new UHostPolygon;
  // The polygon goes in as a bitmap and the bitmap as a polygon. Both calls answer S_OK and draw
  // nothing, so S_OK does not prove that something was painted.
  EXPECT_EQ(draw->drawBitmap(static_cast<IHostPolygon*>(polygon), &r, &r), S_OK);
  EXPECT_EQ(draw->drawPolygon(static_cast<CmObject*>(bitmap), 2), S_OK);
  EXPECT_TRUE(device.calls.empty());
  EXPECT_EQ(draw->drawRect(&r, 2), S_OK);
  EXPECT_EQ(device.calls.size(), 2u) << "fill, then frame";
  int32_t width = 0;
  // The width is given twice, as the result and through the pointer. The result is therefore no
  // error code here: 30 is the width of the text on the recording device.
  EXPECT_EQ(draw->getTextWidth("abc", &width), 30);
  EXPECT_EQ(width, 30);
  polygon->release();
  bitmap->release();
  draw->release();
}

TEST_F(HostViews, TheEighteenDrawingOperationsPaintAsTheGoldenShows) {
  runDeferredRegistrations();
  // The outside code makes its polygon by id.
  IUnknown* made = createInstanceForUid(IID_IHostPolygonFace);
  ASSERT_NE(made, nullptr);
  // The pointer is cast without a query, which holds only because the creator hands the object out
  // by its polygon face.
  auto* polygon = static_cast<IHostPolygon*>(made);
  FNPath imagePath((std::string(VARNIX_TEST_DATA) + "/images/bmp3_24.bmp").c_str(), FPath::kFile);
  auto* image = new UDIBitmap(imagePath, 32);
  IUnknown* bitmap = static_cast<CmObject*>(image);
  // This runs inside the updateWindow calls below and can run more than once. It therefore empties
  // the polygon before each use and puts the clip back at the end. It holds its locals by
  // reference, so polygon and image are released only after the last capture.
  drawn.painter = [&](IHostDraw& d) {
    const URectCoords all{0, 0, 200, 150};
    d.setBrush(0xF0F0E0, 1.0f);
    d.drawRect(&all, 1);
    d.setPen(0x204080, 2, 1.0f);
    const UPointCoords a{5, 5}, b{95, 25};
    d.drawLine(&a, &b);
    const URectCoords box{10, 30, 60, 60};
    d.setBrush(0xC04040, 1.0f);
    d.drawRect(&box, 2);
    const URectCoords oval{70, 30, 110, 60};
    d.drawEllipse(&oval, 0);
    d.setBrush(0x40A040, 1.0f);
    // One polygon object serves both shapes. Without the second clear the polyline would start
    // with the triangle's three points.
    polygon->clear();
    for (const UPointCoords& p : {UPointCoords{120, 20}, UPointCoords{180, 30}, UPointCoords{150, 70}}) polygon->addPoint(&p);
    d.drawPolygon(polygon, 2);
    polygon->clear();
    for (const UPointCoords& p : {UPointCoords{120, 80}, UPointCoords{140, 95}, UPointCoords{160, 80}, UPointCoords{190, 95}})
      polygon->addPoint(&p);
    d.drawPolyline(polygon);
    d.setFont("DejaVu Sans", 12, 0, 1.0f);
    d.setFontColor(0x000080);
    const URectCoords line{10, 65, 110, 80};
    d.drawText("Drawn", &line, 0, 0);
    int32_t width = 0;
    d.getTextWidth("Drawn", &width);
    // The bar under the text is as long as getTextWidth says, so a wrong measurement would show in
    // the picture.
    const URectCoords underline{10, 80, 10 + width, 82};
    d.drawRect(&underline, 1);
    IUnknown* font = nullptr;
    view->schemeFace()->getFont("smalllabel", &font);
    d.setFontObject(font);
    const URectCoords small{10, 84, 110, 96};
    d.drawText("small", &small, 0, 0);
    // The 6 by 4 source goes to 36 by 24, six times as large each way; the blended copy further
    // down has the same size, so the two can be compared.
    const URectCoords source{0, 0, 6, 4}, stretched{10, 100, 46, 124};
    d.drawBitmap(bitmap, &source, &stretched);
    const UPointCoords at{60, 100};
    d.drawBitmapAt(bitmap, &at);
    const URectCoords blended{80, 100, 116, 124};
    d.drawBitmapBlended(bitmap, &source, &blended, 128);
    // The clip is saved before it is narrowed. The wide bar from 110 to 190 then shows only
    // between 120 and 150, and the saved clip is set again afterwards.
    URectCoords clip{};
    d.getClipRect(&clip);
    const URectCoords narrow{120, 100, 150, 140};
    d.setClipRect(&narrow);
    const URectCoords wide{110, 110, 190, 130};
    d.setBrush(0x8040C0, 1.0f);
    d.drawRect(&wide, 1);
    d.setClipRect(&clip);
  };
  view->setHost(&drawn);
  view->invalidateAll();
  // Paints at once, so the hosted object has drawn before the count is checked and before the
  // scrolling below moves the result.
  ui::updateWindow(window->getHandle());
  EXPECT_GT(drawn.draws, 0);
  {
    // Scrolling moves what was painted and has what it uncovers painted again: a pass of its own.
    UDrawPort port(*view);
    IHostDraw* d = newHostDraw(port);
    const URectCoords moved{150, 15, 200, 75};
    const UPointCoords down{0, 20};
    // What lies in the rectangle moves down by 20: the triangle's corner at (180, 30) goes to
    // (180, 50). The strip left behind is painted by the updateWindow after this block.
    EXPECT_EQ(d->scrollRect(&moved, &down), S_OK);
    d->release();
  }
  ui::updateWindow(window->getHandle());
  EXPECT_TRUE(ui_test::matchesGolden(hl::capture(window->getHandle()), "bridge/host-draw", 0, 0.0));
  image->release();
  polygon->release();
}

}  // namespace
