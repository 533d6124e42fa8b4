// The view layer: coordinates, the default font, wheel, keys and drops reaching a view, the
// frame's idle repaint, presses refused by a narrowed view, the paint context's pen style and the
// numeric helpers.
#include "editor/views/CView.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/views/CImage.h"
#include "editor/views/CViewMath.h"
#include "framework/core/CmString.h"
#include "framework/core/FMessage.h"
#include "framework/runtime/FPath.h"
#include "framework/ui/graphics/UBitmap.h"
#include "framework/ui/graphics/UPhysicalDrawDevice.h"
#include "platform/ui/Gdi.h"
#include "framework/ui/views/tree/UDataPackage.h"
#include "tests/editor/views/ViewLayerFixture.h"

namespace {

using namespace view_layer_test;

using CViewInput = ViewLayerTest;

TEST_F(CViewInput, DrawsAndIsPressedInItsParentsCoordinates) {
  auto* view = add(new RecordingView(URectCoords{20, 30, 60, 50}, colorRed));
  paintNow();
  // The view painted its rectangle given in the frame's coordinates; the pixels are its own.
  EXPECT_EQ(pixelAt(20, 30), 0xFF0000u);
  EXPECT_EQ(pixelAt(59, 49), 0xFF0000u);
  EXPECT_NE(pixelAt(19, 30), 0xFF0000u);
  EXPECT_NE(pixelAt(60, 49), 0xFF0000u);
  hl::click(onScreen(25, 37));
  drain();
  ASSERT_EQ(view->presses.size(), 1u);
  EXPECT_EQ(view->presses[0].x, 25);
  EXPECT_EQ(view->presses[0].y, 37);
  // A move keeps the rectangle the frame's.
  view->setSizeRect(URectCoords{100, 40, 140, 60});
  URectCoords rect;
  view->getSizeRect(rect);
  EXPECT_TRUE(rect.isEqual(URectCoords{100, 40, 140, 60}));
  EXPECT_TRUE(view->getViewRect().isEqual(rect));
  hl::click(onScreen(101, 41));
  drain();
  ASSERT_EQ(view->presses.size(), 2u);
  EXPECT_EQ(view->presses[1].x, 101);
  EXPECT_EQ(view->presses[1].y, 41);
}

TEST_F(CViewInput, EveryContextStartsWithFontNine) {
  auto* view = add(new RecordingView(URectCoords{20, 30, 60, 50}, colorRed));
  paintNow();
  hl::click(onScreen(30, 40));
  drain();
  EXPECT_GE(view->paints, 1);
  EXPECT_EQ(view->paintFont, CPaintContext::kDefaultFont);
  EXPECT_EQ(view->paintFontSize, 12);
  EXPECT_EQ(view->pressFont, CPaintContext::kDefaultFont);
}

TEST_F(CViewInput, TheWheelsDistanceReachesWheelTurnedAtTheMouse) {
  auto* view = add(new RecordingView(URectCoords{20, 30, 60, 50}, colorRed));
  hl::moveTo(onScreen(33, 44));
  hl::wheel(onScreen(33, 44), -2 * ui::WHEEL_DELTA);
  drain();
  ASSERT_EQ(view->distances.size(), 1u);
  EXPECT_EQ(view->distances[0], -2.0f);
  EXPECT_EQ(view->wheels[0].x, 33);
  EXPECT_EQ(view->wheels[0].y, 44);
  // The message itself, as a tracking view gets it.
  FMessage wheel("Wheel");
  wheel.setInt("Distance", 3);
  EXPECT_EQ(view->handleMessage(wheel), 1);
  EXPECT_EQ(view->distances.back(), 3.0f);
}

TEST_F(CViewInput, KeysArriveAsThePlugInKeyRecord) {
  auto* view = add(new RecordingView(URectCoords{20, 30, 60, 50}, colorRed));
  struct Case {
    uint8_t character;
    uint8_t virtualKey;
    uint8_t modifiers;
    int32_t wantCharacter;
    uint8_t wantModifiers;
  };
  const Case cases[] = {
      {'a', 0, UKeyCode::kCtrl, 'a', CView::kKeyControl},
      {'a', 0, UKeyCode::kMeta, 'a', CView::kKeyMeta},
      {'A', 0, UKeyCode::kShift | UKeyCode::kAlt, 'A', CView::kKeyShift | CView::kKeyAlt},
      {0, UKeyCode::kLeftArrow, UKeyCode::kCtrl | UKeyCode::kMeta, 0, CView::kKeyControl | CView::kKeyMeta},
      // A Latin-1 character keeps its sign as the record's signed character.
      {0xE9, 0, 0, -23, 0},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(view->keyDown(UKeyCode(c.character, c.virtualKey, c.modifiers)));
    ASSERT_FALSE(view->keys.empty());
    EXPECT_EQ(view->keys.back().character, c.wantCharacter) << int(c.character);
    EXPECT_EQ(view->keys.back().virt, c.virtualKey);
    EXPECT_EQ(view->keys.back().modifier, c.wantModifiers) << int(c.modifiers);
  }
  // A key the view does not take goes on to the framework's own handling.
  view->takesKeys = false;
  EXPECT_FALSE(view->keyDown(UKeyCode('x', 0, 0)));
  EXPECT_EQ(view->keys.size(), std::size(cases) + 1);
}

TEST_F(CViewInput, DropsHandOverWholePathsOfFilesOnly) {
  auto* view = add(new RecordingView(URectCoords{20, 30, 60, 50}, colorRed));
  EXPECT_TRUE(view->dragEnter(UPointCoords{1, 1}, nullptr));
  EXPECT_FALSE(frame->dragEnter(UPointCoords{1, 1}, nullptr));

  // Nothing that is a path: no call.
  CmRef<UDataPackage> strings(new UDataPackage);
  CmRef<CmString> text(new CmString("not a path"));
  strings->add(text.get());
  EXPECT_EQ(view->drop(UPointCoords{5, 6}, strings.get()), 0);
  EXPECT_EQ(view->drops, 0);

  // Two paths, one longer than any fixed buffer would hold.
  const std::string longPath = "/tmp/" + std::string(1500, 'a') + "/sample.wav";
  CmRef<UDataPackage> files(new UDataPackage);
  CmRef<FPath> first(new FPath("/tmp/one.wav", FPath::kFile));
  CmRef<FPath> second(new FPath(longPath.c_str(), FPath::kFile));
  files->add(first.get());
  files->add(text.get());
  files->add(second.get());
  EXPECT_EQ(view->drop(UPointCoords{5, 6}, files.get()), 2);
  ASSERT_EQ(view->drops, 1);
  EXPECT_EQ(view->dropped, std::vector<std::string>({"/tmp/one.wav", longPath}));
  EXPECT_EQ(view->dropKind, CView::kDroppedFiles);
  // The drop point is local to the view; the view hears it in its parent's coordinates.
  EXPECT_EQ(view->dropWhere.x, 25);
  EXPECT_EQ(view->dropWhere.y, 36);

  // A view that refuses the files gives the drop nothing.
  view->takesDrops = false;
  EXPECT_EQ(view->drop(UPointCoords{5, 6}, files.get()), 0);
  EXPECT_EQ(view->drops, 2);
}

// A view whose left half only takes presses.
class HalfView : public RecordingView {
 public:
  using RecordingView::RecordingView;
  bool acceptsPoint(const UPointCoords& where, int32_t buttons) override {
    return CView::acceptsPoint(where, buttons) && where.x < sizeRect.left + sizeRect.width() / 2;
  }
};

TEST_F(CViewInput, APressANarrowedViewRefusesFallsThroughToTheViewBelow) {
  auto* below = add(new RecordingView(URectCoords{0, 0, 200, 200}, colorBlue));
  auto* half = add(new HalfView(URectCoords{40, 40, 80, 80}, colorRed));
  hl::click(onScreen(70, 50));
  drain();
  EXPECT_TRUE(half->presses.empty());
  ASSERT_EQ(below->presses.size(), 1u);
  EXPECT_EQ(below->presses[0].x, 70);
  hl::click(onScreen(45, 50));
  drain();
  ASSERT_EQ(half->presses.size(), 1u);
  EXPECT_EQ(half->presses[0].x, 45);
  EXPECT_EQ(below->presses.size(), 1u);
}

using CFrameIdle = ViewLayerTest;

TEST_F(CFrameIdle, RepaintsItsDirtyVisibleViewsOrItselfWhole) {
  auto* a = add(new RecordingView(URectCoords{10, 10, 50, 50}, colorRed));
  auto* b = add(new RecordingView(URectCoords{100, 10, 140, 50}, colorGreen));
  auto* hidden = add(new RecordingView(URectCoords{200, 10, 240, 50}, colorBlue));
  hidden->hide();
  paintNow();
  EXPECT_TRUE(frame->isRegistered(a));
  // Hiding takes a view out of the tree's attachment, so out of the frame's list too.
  EXPECT_EQ(frame->countViews(), 2);
  EXPECT_FALSE(frame->isRegistered(hidden));
  struct Case {
    bool frameDirty;
    bool aDirty;
    bool hiddenDirty;
    int32_t framePaints, aPaints, bPaints, hiddenPaints;
  };
  // The frame lies under its views, so it paints wherever they do.
  const Case cases[] = {
      {false, true, false, 1, 1, 0, 0},
      // A hidden view stays dirty and unpainted.
      {false, false, true, 0, 0, 0, 0},
      // A dirty frame paints whole, its clean views with it.
      {true, true, false, 1, 1, 1, 0},
      {false, false, false, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    frame->paints = a->paints = b->paints = hidden->paints = 0;
    if (c.frameDirty) frame->markDirty(true);
    if (c.aDirty) a->markDirty(true);
    if (c.hiddenDirty) hidden->markDirty(true);
    // Marking alone paints nothing under a frame, nor the frame itself: the idle pass does.
    drain();
    EXPECT_EQ(a->paints, 0);
    EXPECT_EQ(frame->paints, 0);
    controller->onIdle(false);
    drain();
    EXPECT_EQ(frame->paints, c.framePaints) << c.frameDirty << c.aDirty;
    EXPECT_EQ(a->paints, c.aPaints) << c.frameDirty << c.aDirty;
    EXPECT_EQ(b->paints, c.bPaints) << c.frameDirty << c.aDirty;
    EXPECT_EQ(hidden->paints, c.hiddenPaints);
    EXPECT_FALSE(a->isDirty());
  }
  EXPECT_TRUE(hidden->isDirty());
}

TEST_F(CFrameIdle, AViewOutsideAnyFrameInvalidatesItself) {
  auto* loose = new RecordingView(URectCoords{250, 100, 290, 140}, colorYellow);
  window->addSubview(loose);
  paintNow();
  EXPECT_EQ(loose->getFrameView(), nullptr);
  loose->paints = 0;
  loose->markDirty(true);
  paintNow();
  EXPECT_EQ(loose->paints, 1);
  EXPECT_FALSE(loose->isDirty());
}

TEST_F(CFrameIdle, AViewLeavesTheFrameWithItsParent) {
  auto* view = add(new RecordingView(URectCoords{10, 10, 50, 50}, colorRed));
  ASSERT_EQ(view->getFrameView(), frame);
  ASSERT_TRUE(frame->removeSubview(view));
  EXPECT_EQ(view->getFrameView(), nullptr);
  EXPECT_EQ(frame->countViews(), 0);
  view->release();
}

// ---- The paint context, images and helpers ------------------------------------------------------

TEST(CPaintContextState, PenStyleColoursAndFontsReadBack) {
  ASSERT_TRUE(plat::ui::init(plat::ui::BackendKind::Headless));
  {
    COffscreenPaintContext context(nullptr, 8, 8, colorWhite);
    struct PenCase {
      int32_t style;
      int32_t readBack;
    };
    for (const PenCase c : {PenCase{1, 1}, PenCase{5, 0}, PenCase{0, 0}}) {
      context.setPenStyle(c.style);
      EXPECT_EQ(context.getPenStyle(), c.readBack) << c.style;
    }
    // Colours read back opaque.
    context.setBrushColor(CColorRGBA{10, 20, 30, 40});
    EXPECT_EQ(context.getBrushColor(), (CColorRGBA{10, 20, 30, 255}));
    context.setPenColor(colorOrange);
    EXPECT_EQ(context.getPenColor(), colorOrange);
    EXPECT_EQ(context.readPixel(), colorBlack);
    context.setMixMode(7);
    EXPECT_EQ(context.getMixMode(), 7);
    // A table font takes its height unless a size is given; another id only the size.
    struct FontCase {
      int32_t id, size, wantSize;
    };
    for (const FontCase c : {FontCase{7, 0, 18}, FontCase{12, 0, 9}, FontCase{5, 0, 13}, FontCase{8, 20, 20},
                             FontCase{99, 0, 20}, FontCase{99, 15, 15}}) {
      context.setFontById(c.id, c.size, UFont::kBold);
      EXPECT_EQ(context.getFontId(), c.id);
      EXPECT_EQ(context.getPort()->getFont().getSize(), c.wantSize) << c.id;
      EXPECT_EQ(context.getPort()->getFont().getStyle(), UFont::kBold);
    }
  }
  plat::ui::shutdown();
}

TEST(CPaintContextState, AnOffscreenCopiesItsPartAndGoesOnDrawing) {
  ASSERT_TRUE(plat::ui::init(plat::ui::BackendKind::Headless));
  {
    COffscreenPaintContext source(nullptr, 20, 10, colorRed);
    source.setBrushColor(colorBlue);
    source.fillRect(URectCoords{10, 0, 20, 10});
    COffscreenPaintContext target(nullptr, 30, 30, colorWhite);
    source.copyFrom(target, URectCoords{5, 5, 15, 10}, UPointCoords{5, 0});
    // Drawing in the source goes on after the copy.
    source.setBrushColor(colorGreen);
    source.fillRect(URectCoords{0, 0, 2, 2});
    source.copyFrom(target, URectCoords{20, 0, 22, 2}, UPointCoords{0, 0});
    CmRef<UBitmap> blue(new UBitmap(4, 4));
    blue->fill(UColor(0x0000FFu));
    CImage image(blue.get());
    EXPECT_EQ(image.getWidth(), 4);
    image.draw(target, URectCoords{0, 20, 3, 23});
    auto* device = dynamic_cast<UPhysicalDrawDevice*>(target.getPort());
    ASSERT_NE(device, nullptr);
    const plat::ui::Hdc dc = device->getHDC();
    auto at = [&](int32_t x, int32_t y) { return plat::ui::Surface::pixelOf(plat::ui::getPixel(dc, x, y)) & 0xFFFFFF; };
    EXPECT_EQ(at(5, 5), 0xFF0000u);    // source column 5: red
    EXPECT_EQ(at(10, 9), 0x0000FFu);   // source column 10: blue
    EXPECT_EQ(at(15, 5), 0xFFFFFFu);   // beyond the destination
    EXPECT_EQ(at(21, 1), 0x00FF00u);   // drawn after the first copy
    EXPECT_EQ(at(2, 22), 0x0000FFu);   // the image, only as large as its destination
    EXPECT_EQ(at(3, 23), 0xFFFFFFu);
    // An image without a bitmap draws nothing.
    CImage empty;
    empty.draw(target, URectCoords{0, 0, 30, 30});
    EXPECT_EQ(empty.getWidth(), 0);
  }
  plat::ui::shutdown();
}

TEST(CViewMath, NormalizedToIntAndLinearStep) {
  struct IntCase {
    double x;
    int32_t min, max, want;
  };
  for (const IntCase c : {IntCase{0.0, 0, 127, 0}, IntCase{0.00001, 0, 127, 1}, IntCase{1.0, 0, 127, 127},
                          IntCase{1.5, 0, 127, 127}, IntCase{0.5, 0, 127, 64}, IntCase{0.5, 10, 20, 15},
                          IntCase{0.0, -5, 5, -5}})
    EXPECT_EQ(normalizedToInt(c.x, c.min, c.max), c.want) << c.x << " " << c.min << ".." << c.max;
  struct StepCase {
    float value, start, end, want;
  };
  for (const StepCase c : {StepCase{1.0f, 2.0f, 6.0f, 0.0f}, StepCase{3.0f, 2.0f, 6.0f, 0.25f},
                           StepCase{2.0f, 2.0f, 6.0f, 0.0f}, StepCase{6.0f, 2.0f, 6.0f, 1.0f},
                           StepCase{9.0f, 2.0f, 6.0f, 1.0f}})
    EXPECT_FLOAT_EQ(linearStep(c.value, c.start, c.end), c.want) << c.value;
}

}  // namespace
