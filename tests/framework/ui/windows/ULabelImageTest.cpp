// Labels and images: a label's sizing to its text from the edge its alignment keeps and what a
// size change repaints, blinking on the idle tick, the images' listener, the kinds
// `UImage::create` makes, bitmap lists, the animated image's running, the custom image's drops and
// settings entry, and each kind's drawing against its golden picture.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/FMessage.h"
#include "framework/runtime/FDefaultPool.h"
#include "framework/runtime/FNPath.h"
#include "framework/ui/graphics/ISkinLookup.h"
#include "framework/ui/graphics/UAnimation.h"
#include "framework/ui/graphics/UBitmapFileHandler.h"
#include "framework/ui/graphics/UBitmapKinds.h"
#include "framework/ui/graphics/UDIBitmap.h"
#include "framework/ui/graphics/UFont.h"
#include "framework/ui/graphics/UGraphicFileHandler.h"
#include "framework/ui/graphics/UPoint.h"
#include "framework/ui/graphics/UScheme.h"
#include "framework/ui/graphics/UScreen.h"
#include "framework/ui/windows/controls/UAnimatedImage.h"
#include "framework/ui/windows/controls/UCustomImage.h"
#include "framework/ui/windows/controls/ULabel.h"
#include "framework/ui/views/tree/UDataPackage.h"
#include "framework/ui/windows/UWindow.h"
#include "framework/ui/windows/controller/UController.h"
#include "platform/ui/Gdi.h"
#include "platform/ui/Headless.h"
#include "platform/ui/Png.h"
#include "platform/ui/Window.h"
#include "tests/common/TestFolders.h"
#include "tests/framework/ui/windows/DrawnView.h"
#include "tests/platform/ui/DrawingFixture.h"

namespace {

namespace ui = plat::ui;

// Every message an image or an animation hands on, by id.
class MessageLog final : public CmObject {
 public:
  CM_CLASS_NAME_OPERATIONS(MessageLog, CmObject)
  CmObject* clone() const override { return nullptr; }
  // ids and views grow together, one entry per message, while points grows only when the message
  // carries a UPoint under "Where". An index into points therefore matches an index into ids only
  // while each message so far had a position. The answer 1 marks the message as handled.
  int32_t handleMessage(FMessage& message) override {
    ids.push_back(message.getId().text());
    if (auto* where = dynamic_cast<UPoint*>(message.getObject("Where"))) points.push_back(*where);
    views.push_back(message.getObject("View"));
    return 1;
  }
  std::vector<std::string> ids;
  std::vector<UPointCoords> points;
  // Plain addresses without a reference, kept to compare senders by identity.
  std::vector<CmObject*> views;
};

// The root of the views under test: no native window; it keeps what they invalidate.
class InvalidationLog final : public UWindow {
 public:
  explicit InvalidationLog(const URectCoords& frame) : UWindow(frame) {}
  // Records the rectangle instead of passing it to a window, since this root has none. A test can
  // then tell from rects alone whether a view asked for a repaint.
  bool invalidate(const URectCoords& rect) override {
    rects.push_back(rect);
    return true;
  }
  // Whether one invalidation covered exactly the rectangle.
  bool saw(const URectCoords& rect) const {
    // The match is exact: two invalidations that together cover the rectangle do not count, nor
    // does a larger one around it.
    for (const URectCoords& r : rects)
      if (URect(r).isEqual(rect)) return true;
    return false;
  }
  std::vector<URectCoords> rects;
};

// A skin that names itself.
class NamedSkin final : public ISkinLookup {
 public:
  bool findColor(const char*, UColor&) override { return false; }
  // This name becomes the middle part of the settings key that CustomImageTest expects in kKey.
  const char* getSkinName() override { return "Night"; }
};

// The custom image's key ends with the name of the base view it sits in.
class ImagesBaseView final : public UView {
 public:
  bool isClass(const char* className) const override { return cm::nameEquals(className, "ImagesBaseView"); }
  const char* getClassName() const override { return "ImagesBaseView"; }
  CmObject* clone() const override { return nullptr; }
  explicit ImagesBaseView(const char* name) : UView(URectCoords{0, 0, 200, 100}, name) {}
  // Claims the kind "UBaseView" although the class derives from UView alone, so a search by kind
  // accepts it as a base view. Other names fall through to UView.
  bool isKindOf(const char* className) const override {
    return cm::nameEquals(className, "UBaseView") || UView::isKindOf(className);
  }
};

// A drag package of one item.
class OneItemPackage final : public UDataPackage {
 public:
  // A null item leaves the package empty, which is how a test builds a package without content.
  explicit OneItemPackage(CmObject* item) {
    if (item) add(item);
  }
};

using drawn_view::patterned;

// Brings up the headless layer, the schemes, the image handlers and the controller for each test.
// The root is a plain member, so it outlives TearDown, and the views in it have to be taken out
// while the layer is still running.
class LabelImageTest : public ::testing::Test {
 protected:
  // The layer comes first because the rest builds on it. TearDown runs the other way round and
  // shuts it down last.
  void SetUp() override {
    ASSERT_TRUE(ui::init(ui::BackendKind::Headless));
    UScheme::prepareProcessSchemes();
    UBitmapFileHandler::registerHandler();
    GDIGraphicHandler::startUp();
    controller = std::make_unique<UController>();
  }
  void TearDown() override {
    // This must come before the controller goes. A view still attached, for example after a failed
    // assertion, would otherwise be destroyed with the root, after the layer has shut down.
    root.removeAllSubviews();
    controller.reset();
    releaseImageHandlers();
    UOffscreen::releaseMeasuringDevice();
    UScheme::releaseProcessSchemes();
    ui::shutdown();
  }
  // The view drawn alone on the colour in a window of its frame's size; the view is released.
  ui::Surface drawn(UView* view, uint32_t background = 0xFFFFFF) { return drawn_view::drawn(view, background); }
  // Measures with the label's own font, so the expected sizes follow whatever font the label uses
  // and no pixel widths are written into the tests.
  static int32_t textWidth(const ULabel& label, const char* text) {
    URect extent;
    measureTextExtent(label.getFont(), text, extent);
    return extent.width();
  }
  static int32_t textHeight(const ULabel& label, const char* text) {
    URect extent;
    measureTextExtent(label.getFont(), text, extent);
    return extent.height();
  }

  std::unique_ptr<UController> controller;
  InvalidationLog root{URectCoords{0, 0, 300, 200}};
};

// Each alignment starts from the same frame and gets a long text and then a single letter. The
// expected frame is worked out from the measured text, and the edge checks look at just those
// edges the alignment bits name.
TEST_F(LabelImageTest, ALabelSizedToItsTextKeepsTheEdgeItsAlignmentNames) {
  struct Case {
    const char* name;
    int32_t alignment;
  };
  const Case cases[] = {
      {"left top", ULabel::kLeft | ULabel::kTop},
      {"right", ULabel::kRight},
      {"centred", 0},
      {"right bottom", ULabel::kRight | ULabel::kBottom},
  };
  const URectCoords start{60, 40, 100, 80};  // 40 wide
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* label = new ULabel(start, "", c.alignment, ULabel::kSizeToText);
    root.addSubview(label);
    EXPECT_TRUE(label->getFrame().isEqual(start)) << "an empty text keeps the frame";
    for (const char* text : {"Cutoff frequency", "Q"}) {
      label->setTitle(text);
      // The width has two pixels more than the text; the height is the text's own.
      const int32_t w = textWidth(*label, text) + 2, h = textHeight(*label, text);
      const URect& f = label->getFrame();
      EXPECT_EQ(f.width(), w) << text;
      EXPECT_EQ(f.height(), h) << text;
      // Masks the vertical bits off, so zero here means centred horizontally even when kTop or
      // kBottom is set.
      const int32_t horizontal = c.alignment & (ULabel::kLeft | ULabel::kRight);
      if (horizontal == ULabel::kLeft) {
        EXPECT_EQ(f.left, start.left) << text;
      }
      if (horizontal == ULabel::kRight) {
        EXPECT_EQ(f.right, start.right) << text;
      }
      if (horizontal == 0) {
        // Half the difference moves the left edge. A text giving w = 100 yields (40 - 100) / 2 =
        // -30, so left goes from 60 to 30. The division truncates toward zero: w = 43 gives -1 and
        // not -2, so left is 59.
        EXPECT_EQ(f.left, start.left + (40 - w) / 2) << text;
      }
      // The "right" and "centred" cases carry neither vertical bit, so their vertical position is
      // not checked, just their height.
      if (c.alignment & ULabel::kTop) {
        EXPECT_EQ(f.top, start.top) << text;
      }
      if (c.alignment & ULabel::kBottom) {
        EXPECT_EQ(f.bottom, start.bottom) << text;
      }
      // Each change starts from the frame the last one left.
      label->setFrame(start, false);
    }
    // Removing the label leaves it alive, and the release that follows ends it. The other tests
    // that detach a view before releasing it rely on the same order.
    root.removeSubview(label);
    label->release();
  }
  // Without kSizeToText the frame stays.
  ULabel fixed(start, "", ULabel::kRight, 0);
  fixed.setTitle("Resonance");
  EXPECT_TRUE(fixed.getFrame().isEqual(start));
  // The title is read back through getName, so a label's text and its view name are the same
  // string here.
  EXPECT_STREQ(fixed.getName(), "Resonance");
}

// Text held at the left or top stays where it is when the right or bottom edge moves, so nothing
// needs repainting. Right-aligned, bottom-aligned or centred text moves with the size. For example
// kLeft alone is centred vertically, so making it taller repaints.
TEST_F(LabelImageTest, ALabelRepaintsOnASizeChangeOnlyWhereItsTextMoves) {
  struct Case {
    int32_t alignment;
    bool wider;  // else taller
    bool repaints;
  };
  const Case cases[] = {
      {ULabel::kLeft | ULabel::kTop, true, false},  {ULabel::kRight | ULabel::kTop, true, true},
      {ULabel::kTop, true, true},                   {ULabel::kLeft | ULabel::kTop, false, false},
      {ULabel::kLeft | ULabel::kBottom, false, true}, {ULabel::kLeft, false, true},
      {0, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "alignment " << c.alignment << (c.wider ? " wider" : " taller"));
    // Without kSizeToText the label leaves its frame alone, so the size change comes from the test
    // itself.
    auto* label = new ULabel(URectCoords{10, 10, 60, 30}, "Gain", c.alignment, 0);
    root.addSubview(label);
    // Attaching the label may already have invalidated something. Clearing the list leaves just
    // what setFrame causes.
    root.rects.clear();
    // The top left corner stays at 10, 10: the 50 × 20 label becomes 70 × 20 or 50 × 40, so one
    // dimension changes at a time.
    const URectCoords resized = c.wider ? URectCoords{10, 10, 80, 30} : URectCoords{10, 10, 60, 50};
    label->setFrame(resized, false);
    EXPECT_EQ(root.saw(resized), c.repaints);
    root.removeSubview(label);
    label->release();
  }
}

// The tick modulo the period decides: above half the period the label shows. With 500, tick 1250
// leaves 250 and hides it, 1251 leaves 251 and shows it, and 1500 leaves 0 and hides it again.
TEST_F(LabelImageTest, ABlinkingLabelShowsInTheSecondHalfOfEachPeriod) {
  auto* label = new UBlinkingLabel(URectCoords{0, 0, 50, 16}, "REC", 0, 0);
  root.addSubview(label);
  // The blinking label reports its base's class name, so a comparison by getClassName cannot tell
  // the two apart.
  EXPECT_STREQ(label->getClassName(), "ULabel");
  EXPECT_EQ(label->getPeriod(), 500);
  label->setBlinking(true);
  struct Tick {
    uint32_t ticks;
    bool shown;
  };
  for (const Tick& t : {Tick{1000, false}, Tick{1250, false}, Tick{1251, true}, Tick{1499, true}, Tick{1500, false},
                        Tick{1760, true}, Tick{2100, false}}) {
    // The clock is set by hand and the idle pass is called directly, so the test does not wait and
    // the limits can be hit to the millisecond.
    ui::headless::setTickCount(t.ticks);
    controller->onIdle(false);
    EXPECT_EQ((label->getFlags() & UView::kVisible) != 0, t.shown) << t.ticks;
  }
  // Off leaves the idle pass and shows the label, whatever the tick says.
  label->setBlinking(false);
  EXPECT_TRUE(label->getFlags() & UView::kVisible);
  // 3000 is a multiple of 500, a tick at which a blinking label would be hidden. Staying visible
  // shows that the idle pass no longer reaches it.
  ui::headless::setTickCount(3000);
  controller->onIdle(false);
  EXPECT_TRUE(label->getFlags() & UView::kVisible);
  // Still blinking when destroyed: the idle pass must not reach it afterwards.
  label->setBlinking(true);
  root.removeSubview(label);
  label->release();
  controller->onIdle(false);
}

// Two images share one bitmap and differ in having a listener. The order and number of the logged
// messages show what was sent and that the silent image added nothing.
TEST_F(LabelImageTest, OnlyAnImageWithAListenerReportsTheMouse) {
  CmRef<UDIBitmap> bitmap = patterned(20, 10);
  MessageLog log;
  auto* heard = new UImage(URectCoords{10, 10, 0, 0}, bitmap.get());
  auto* silent = new UImage(URectCoords{50, 10, 0, 0}, bitmap.get());
  heard->setListener(&log);
  root.addSubview(heard);
  root.addSubview(silent);
  EXPECT_TRUE(heard->getFrame().isEqual(URectCoords{10, 10, 30, 20})) << "the empty frame takes the bitmap's size";
  // The return value of mouseEnter depends on the listener. The call itself sends no message, as
  // the list of ids below shows.
  EXPECT_TRUE(heard->mouseEnter(UPointCoords{3, 4}));
  EXPECT_FALSE(silent->mouseEnter(UPointCoords{3, 4}));
  heard->mouseDown(UPointCoords{1, 2});
  heard->mouseMove(UPointCoords{3, 4});
  heard->mouseUp(UPointCoords{5, 6});
  silent->mouseMove(UPointCoords{3, 4});
  // Three entries for six calls: the two mouseEnter calls and the silent image's move are absent.
  EXPECT_EQ(log.ids, (std::vector<std::string>{"MouseDown", "MouseMove", "MouseUp"}));
  ASSERT_EQ(log.points.size(), 3u);
  EXPECT_EQ(log.points[1].x, 3);
  EXPECT_EQ(log.points[1].y, 4);
  // The message names the image itself under "View", so one listener can serve several images.
  EXPECT_EQ(log.views[2], heard);
}

// The low byte of the type picks the kind and the bits above it are kept as the scaling. 0x101 is
// kind 1 with scaling 0x100, and 0x210 is still the custom kind because its low byte is 16. A low
// byte that fits no kind, such as 3, gives a plain image.
TEST_F(LabelImageTest, CreateMakesTheKindTheTypeNames) {
  CmRef<UDIBitmap> bitmap = patterned(24, 12);
  struct Case {
    int32_t type;
    bool withBitmap;
    const char* kind;  // null: nothing made
  };
  const Case cases[] = {
      {0, true, "UImage"},         {0, false, "UImage"},           {1, true, "UScaledImage"},
      {1, false, "UScaledImage"},  {0x101, true, "UScaledImage"},  {2, true, "URepeatedImage"},
      {4, false, "URepeatedImage"}, {6, true, "URepeatedImage"},   {8, true, "UAnimatedImage"},
      {8, false, "UAnimatedImage"}, {16, true, "UCustomImage"},     {16, false, nullptr},
      {17, true, "UCustomImage"},  {17, false, nullptr},           {32, true, "UTiledMarginImage"},
      {64, true, "UTiledBorderImage"}, {3, true, "UImage"},         {0x210, true, "UCustomImage"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.type << (c.withBitmap ? " with" : " without") << " a bitmap");
    // The frame is empty, so an image made with the bitmap takes its size, which the width check
    // of 24 relies on.
    UImage* image = UImage::create(URectCoords{0, 0, 0, 0}, c.withBitmap ? bitmap.get() : nullptr, c.type);
    // The custom kinds 16 and 17 need a bitmap to fall back on, so without one create answers
    // null. The other kinds in the table are made without a bitmap too.
    if (!c.kind) {
      EXPECT_EQ(image, nullptr);
      continue;
    }
    ASSERT_NE(image, nullptr);
    EXPECT_STREQ(image->getClassName(), c.kind);
    EXPECT_EQ(image->getBitmap(), c.withBitmap ? bitmap.get() : nullptr);
    if (c.withBitmap) {
      EXPECT_EQ(image->getWidth(), 24);
    }
    if (auto* scaled = dynamic_cast<UScaledImage*>(image)) {
      // Clearing the low byte leaves the scaling: 0x101 gives 0x100 and plain 1 gives 0.
      EXPECT_EQ(scaled->getScaling(), c.type & ~0xFF);
    }
    if (auto* repeated = dynamic_cast<URepeatedImage*>(image)) {
      // The repeating kinds keep the type itself as the direction: 2 is horizontal, 4 is vertical
      // and 6 has both bits.
      EXPECT_EQ(repeated->getDirection(), c.type);
    }
    if (auto* animated = dynamic_cast<UAnimatedImage*>(image)) {
      EXPECT_TRUE(animated->getAutoStart());
    }
    if (auto* margin = dynamic_cast<UTiledMarginImage*>(image)) {
      // create has no parameter for margins, so 18 on each side is the default. It holds even for
      // this 24 × 12 bitmap, which is smaller than two margins in both directions.
      EXPECT_TRUE(URect(margin->getMargins()).isEqual(URectCoords{18, 18, 18, 18}));
    }
    if (auto* border = dynamic_cast<UTiledBorderImage*>(image)) {
      EXPECT_TRUE(URect(border->getMargins()).isEqual(URectCoords{18, 18, 18, 18}));
    }
    EXPECT_TRUE(image->isKindOf("UImage"));
    image->release();
  }
}

// Follows the reference counts of three bitmaps through adding, selecting, cloning and replacing.
// Being shown must not add a second reference to the one the list holds, or the counts at the end
// would not return to 1.
TEST_F(LabelImageTest, AnImageHoldsOneReferencePerBitmapOfItsList) {
  CmRef<UDIBitmap> a = patterned(8, 8), b = patterned(8, 8), c = patterned(8, 8);
  // release answers the count that remains, so the pair reads the count and leaves it as it was.
  const auto count = [](UBitmap* bitmap) {
    bitmap->addRef();
    return static_cast<int32_t>(bitmap->release());
  };
  auto* image = new UImage(URectCoords{0, 0, 8, 8}, a.get());
  image->addBitmap(b.get());
  EXPECT_EQ(image->getBitmap(), a.get()) << "an added bitmap is shown only when none was";
  // One reference is the test's own CmRef and one is the list's, although this bitmap is also the
  // one shown.
  EXPECT_EQ(count(a.get()), 2);
  image->selectBitmap(1);
  EXPECT_EQ(image->getBitmap(), b.get());
  UImage* copy = static_cast<UImage*>(image->clone());
  // The test, the image and its clone hold one reference each, so a clone takes its own for each
  // bitmap in the list.
  EXPECT_EQ(count(b.get()), 3);
  // setBitmap drops the shown one from the list.
  image->setBitmap(c.get());
  EXPECT_EQ(image->getBitmap(), c.get());
  // The list held a and b. Replacing the shown b with c leaves a and c, so the length stays at
  // two.
  EXPECT_EQ(image->countBitmaps(), 2);
  // The image has given up b, while the clone made earlier still holds it together with the test.
  EXPECT_EQ(count(b.get()), 2);
  copy->release();
  image->release();
  EXPECT_EQ(count(a.get()), 1);
  EXPECT_EQ(count(b.get()), 1);
  EXPECT_EQ(count(c.get()), 1);
}

// The animation follows the view's state: it starts on attaching or showing and stops on hiding or
// detaching. The steps check each change in that order, and the timer count at the end shows that
// nothing keeps ticking once the image is gone.
TEST_F(LabelImageTest, AnAnimatedImageRunsWhileShownAndTellsItsListenerTheEnd) {
  CmRef<UDIBitmap> frames = patterned(40, 10);
  CmRef<UFilmStrip> strip(new UFilmStrip(*frames, 4, true, 50, 0));
  MessageLog log;
  auto* image = new UAnimatedImage(URectCoords{0, 0, 0, 0}, strip.get(), true);
  image->setListener(&log);
  ASSERT_NE(image->getAnimation(), nullptr);
  EXPECT_TRUE(image->getAnimation()->getFlags() & UAnimation::kLoopMask);
  // Auto-start waits for a parent: creating the image alone starts nothing.
  EXPECT_FALSE(image->getAnimation()->isRunning());
  root.addSubview(image);
  EXPECT_TRUE(image->getAnimation()->isRunning()) << "attached with auto-start";
  image->hide();
  EXPECT_FALSE(image->getAnimation()->isRunning());
  image->show();
  EXPECT_TRUE(image->getAnimation()->isRunning());
  // A clone needs an animation of its own, owned by the copy. Sharing one would tie the original's
  // animation to the life of the copy, which is released here while the original goes on.
  auto* copy = static_cast<UAnimatedImage*>(image->clone());
  EXPECT_NE(copy->getAnimation(), image->getAnimation());
  EXPECT_EQ(copy->getAnimation()->getOwner(), copy);
  copy->release();
  // The end message is delivered by hand because this animation loops. The image passes it on to
  // its listener and answers 1.
  FMessage done("AnimationDone");
  EXPECT_EQ(image->handleMessage(done), 1);
  EXPECT_EQ(log.ids, std::vector<std::string>{"AnimationDone"});
  root.removeSubview(image);
  EXPECT_FALSE(image->getAnimation()->isRunning());
  image->release();
  EXPECT_EQ(controller->getTimerCount(), 0u);
  // A plain bitmap has no animation and draws as an image.
  UAnimatedImage still(URectCoords{0, 0, 0, 0}, frames.get(), true);
  EXPECT_EQ(still.getAnimation(), nullptr);
}

// Adds what a custom image depends on: a named skin, a base view for its key, a skin bitmap and a
// folder for picture files. Skin and base view have to be in place before an image is attached,
// since the key is built from both names.
class CustomImageTest : public LabelImageTest {
 protected:
  void SetUp() override {
    LabelImageTest::SetUp();
    skinBitmap = patterned(24, 12);
    folder = testing_support::makeTempFolder("custom");
    // Installing hands back the lookup that was there before, which TearDown needs to restore it.
    previousSkin = ISkinLookup::install(&skin);
    base = new ImagesBaseView("Mixer");
    root.addSubview(base);
  }
  void TearDown() override {
    if (FDefaultPool* pool = FDefaultPool::instance()) pool->removeDefaults(kKey);
    // The installed lookup is a member of this fixture, so it has to be replaced before the
    // fixture goes away.
    ISkinLookup::install(previousSkin);
    root.removeAllSubviews();
    // Drops the reference while the layer is still up; as a member it would otherwise last until
    // the fixture's destructor.
    skinBitmap = CmRef<UDIBitmap>();
    LabelImageTest::TearDown();
  }
  // A 12 × 6 PNG of one colour.
  std::string writeImage(const char* name, uint32_t rgb) {
    // Half the skin bitmap's 24 × 12 in each direction, so a test can tell by size as well as
    // colour which picture is drawn.
    ui::Surface surface = ui::Surface::make(12, 6, 32, false, {}, 32);
    for (int32_t y = 0; y < 6; ++y)
      for (int32_t x = 0; x < 12; ++x) surface.setValue(x, y, rgb);
    const std::string path = folder + "/" + name;
    EXPECT_TRUE(ui::writePng(surface, path));
    return path;
  }
  // The frame from 4, 4 to 28, 16 is 24 × 12, the skin bitmap's size. Adding the image to the base
  // view also makes it look up a stored choice, so a test must write the settings entry before
  // calling this.
  UCustomImage* customImage(int32_t type = UImage::kCustom) {
    auto* image = static_cast<UCustomImage*>(UImage::create(URectCoords{4, 4, 28, 16}, skinBitmap.get(), type));
    base->addSubview(image);
    return image;
  }
  // Takes the image out of its base view first because drawn wants a view without a parent. That
  // call also releases the image, so the pointer must not be used afterwards.
  uint32_t shownAt(UCustomImage* image, int32_t x, int32_t y) {
    base->removeSubview(image);
    const ui::Surface s = drawn(image);
    return s.rgbAt(x, y) & 0xFFFFFF;
  }

  // Class name, the skin's name and the base view's name, joined by backslashes. It has to change
  // together with NamedSkin and the "Mixer" given to the base view.
  static constexpr const char* kKey = "UCustomImage\\Night\\Mixer";
  std::string folder;
  NamedSkin skin;
  ISkinLookup* previousSkin = nullptr;
  UView* base = nullptr;
  CmRef<UDIBitmap> skinBitmap;
};

// Tries the path both bare and inside a package, as a drag may bring either, and then no object
// and an empty package. Each must be refused without touching the shown bitmap.
TEST_F(CustomImageTest, RefusesAFileNoImageReaderTakes) {
  UCustomImage* image = customImage();
  const std::string text = folder + "/notes.txt";
  testing_support::writeFile(text, std::string("not a picture"));
  FNPath path(text.c_str(), FPath::kFile);
  OneItemPackage package(&path);
  EXPECT_FALSE(image->dragEnter(UPointCoords{2, 2}, &path));
  EXPECT_FALSE(image->dragEnter(UPointCoords{2, 2}, &package));
  // drop checks the file again and does not depend on the caller having heeded dragEnter.
  EXPECT_EQ(image->drop(UPointCoords{2, 2}, &package), 0);
  EXPECT_EQ(image->getChosenPath(), nullptr);
  EXPECT_FALSE(image->dragEnter(UPointCoords{2, 2}, nullptr));
  OneItemPackage empty(nullptr);
  EXPECT_FALSE(image->dragEnter(UPointCoords{2, 2}, &empty));
}

TEST_F(CustomImageTest, ShowsADroppedImageAndStoresItsPathWhenDetached) {
  UCustomImage* image = customImage();
  EXPECT_EQ(image->getKey(), kKey);
  const std::string png = writeImage("green.png", 0x00C000);
  FNPath path(png.c_str(), FPath::kFile);
  OneItemPackage package(&path);
  EXPECT_TRUE(image->dragEnter(UPointCoords{2, 2}, &package));
  EXPECT_TRUE(image->dragOver(UPointCoords{2, 2}, &package));
  EXPECT_EQ(image->drop(UPointCoords{2, 2}, &package), UCustomImage::kDropCopied);
  ASSERT_NE(image->getChosenPath(), nullptr);
  // This one call does two things: it stores the choice in the settings and makes the image free
  // to be drawn alone.
  base->removeSubview(image);
  const ui::Surface shown = drawn(image);
  // 3 pixels into the frame lies within the 12 × 6 picture. At 20 the background shows, although
  // the skin bitmap, 24 wide, would have covered that place.
  EXPECT_EQ(shown.rgbAt(4 + 3, 4 + 3) & 0xFFFFFF, 0x00C000u);
  EXPECT_EQ(shown.rgbAt(4 + 20, 4 + 3) & 0xFFFFFF, 0xFFFFFFu) << "drawn at the dropped image's size";
  // Taking it out of its base view detached it: the choice is in the settings now.
  auto* stored = static_cast<FNPath*>(FDefaultPool::instance()->getObject(kKey, "Path", "FNPath", 0));
  ASSERT_NE(stored, nullptr);
  EXPECT_STREQ(stored->fullText().text(), png.c_str());

  // A new image under the same key shows it again, scaled to the view with type 17.
  UCustomImage* again = customImage(UImage::kCustomScaled);
  ASSERT_NE(again->getChosenPath(), nullptr);
  // 27, 15 is the last pixel inside the frame. The 12 × 6 picture reaches it only when stretched
  // to 24 × 12.
  EXPECT_EQ(shownAt(again, 27, 15), 0x00C000u);
}

TEST_F(CustomImageTest, AStoredImageThatNoLongerLoadsLeavesTheSkinsBitmap) {
  const std::string png = writeImage("gone.png", 0x0000C0);
  FDefaultPool::instance()->setObject(kKey, "Path", new FNPath(png.c_str(), FPath::kFile), 0);
  // The entry is written first and the file removed afterwards, so attaching finds a path whose
  // file cannot be read.
  std::remove(png.c_str());
  UCustomImage* image = customImage();
  EXPECT_EQ(image->getChosenPath(), nullptr);
  EXPECT_EQ(image->getHolder()->getSource(), skinBitmap.get());
}

TEST_F(CustomImageTest, ReloadingTheSkinForgetsTheChoice) {
  UCustomImage* image = customImage();
  const std::string png = writeImage("red.png", 0xC00000);
  FNPath path(png.c_str(), FPath::kFile);
  ASSERT_TRUE(image->loadImage(path));
  // loadImage changes the image alone. The entry is written by hand, because storing normally
  // happens on detaching and the image is still attached.
  FDefaultPool::instance()->setObject(kKey, "Path", new FNPath(path), 0);
  ISkinLookup::notifyDescriptionChanged();
  EXPECT_EQ(image->getChosenPath(), nullptr);
  EXPECT_EQ(image->getHolder()->getSource(), skinBitmap.get());
  // The entry has to go as well, or the next image with this key would bring the old choice back.
  EXPECT_EQ(FDefaultPool::instance()->getObject(kKey, "Path", "FNPath", 0), nullptr);
  base->removeSubview(image);
  image->release();
}

// Each kind over a 64 × 48 area from a 20 × 12 bitmap, against tests/data/golden/images/<kind>.png.
TEST_F(LabelImageTest, EachImageKindDrawsItsGolden) {
  CmRef<UDIBitmap> bitmap = patterned(20, 12);
  // The margin kinds need a bitmap larger than two margins of 18 each way: 48 × 40 leaves a middle
  // of 12 × 4 to tile.
  CmRef<UDIBitmap> frame = patterned(48, 40);
  // 80 across four frames gives 20 × 12 per frame, the size of the plain bitmap.
  CmRef<UDIBitmap> frames = patterned(80, 12);
  CmRef<UFilmStrip> strip(new UFilmStrip(*frames, 4, true, 50, 2));
  struct Case {
    const char* kind;
    UBitmap* bitmap;
    int32_t type;
  };
  const Case cases[] = {
      {"image", bitmap.get(), 0},           {"scaled", bitmap.get(), 1},
      {"scaled-smooth", bitmap.get(), 0x101}, {"repeated-horizontally", bitmap.get(), 2},
      {"repeated-vertically", bitmap.get(), 4}, {"repeated-both", bitmap.get(), 6},
      {"animated", strip.get(), 8},         {"custom", bitmap.get(), 16},
      {"custom-scaled", bitmap.get(), 17},  {"tiled-margin", frame.get(), 32},
      {"tiled-border", frame.get(), 64},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    // The area is larger than the bitmap, so the kinds differ visibly. 20 goes into 64 three times
    // with 4 left over, which needs a cut tile, while 12 goes into 48 exactly four times.
    UImage* image = UImage::create(URectCoords{0, 0, 64, 48}, c.bitmap, c.type);
    ASSERT_NE(image, nullptr);
    EXPECT_TRUE(ui_test::matchesGolden(drawn(image), std::string("images/") + c.kind, 0, 0.0));
  }
}

TEST_F(LabelImageTest, LabelsDrawInEachAlignment) {
  // Three rows of 24 make one 90 × 72 picture, so a single golden file covers the three
  // alignments.
  ui::Surface all = ui::Surface::make(90, 3 * 24, 32, false, {}, 32);
  const int32_t alignments[3] = {ULabel::kLeft | ULabel::kTop, 0, ULabel::kRight | ULabel::kBottom};
  for (int32_t row = 0; row < 3; ++row) {
    // The default scheme's label colour is white.
    const ui::Surface s = drawn(new ULabel(URectCoords{0, 0, 90, 24}, "Label", alignments[row], 0), 0x405060);
    // Row 1, for example, lands at y 24 to 47. The mask keeps the colour and drops the top byte.
    for (int32_t y = 0; y < 24; ++y)
      for (int32_t x = 0; x < 90; ++x) all.setValue(x, row * 24 + y, s.rgbAt(x, y) & 0xFFFFFF);
  }
  EXPECT_TRUE(ui_test::matchesGolden(all, "images/labels", 0, 0.0));
}

}  // namespace
