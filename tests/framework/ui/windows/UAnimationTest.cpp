// Animations on the controller's timers and the fake clock: the frames a film strip shows in each
// play mode, when a stop request ends it, the rotation's length, the blend's fading and landing,
// "AnimationDone" to the owner and making animations by name.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "framework/core/FMessage.h"
#include "framework/ui/graphics/IDrawTarget.h"
#include "framework/ui/graphics/UAnimation.h"
#include "framework/ui/graphics/UBitmapKinds.h"
#include "framework/ui/graphics/UDIBitmap.h"
#include "framework/ui/windows/controller/UController.h"
#include "platform/ui/Headless.h"
#include "platform/ui/Window.h"
#include "tests/framework/ui/graphics/RecordingDrawDevice.h"

namespace {

namespace ui = plat::ui;
using graphics_test::RecordingDrawDevice;

// An owner view: each redraw draws the animation on a recording device and keeps what it drew.
class Owner final : public CmObject, public IDrawTarget {
 public:
  // An animation reaches its owner in two ways: redrawTarget for each frame and handleMessage for
  // its end. Both only record, so a test can compare the whole history after pumping.
  CM_CLASS_NAME_OPERATIONS(Owner, CmObject)
  CmObject* clone() const override { return nullptr; }

  // Draws at once on a fresh device, whether or not an immediate redraw was asked for. Each redraw
  // adds one entry to drawn and one to nows, so the two lists stay in step. Only the first device
  // call is kept.
  void redrawTarget(bool now) override {
    RecordingDrawDevice device;
    if (watched) watched->draw(device, URectCoords{0, 0, 10, 10}, URectCoords{0, 0, 10, 10});
    drawn.push_back(device.calls.empty() ? std::string("nothing") : device.calls.front());
    nows.push_back(now);
  }
  int32_t handleMessage(FMessage& message) override {
    // Compares the object in the message with the watched pointer, so the end of another animation
    // is not counted.
    if (message.isMessage("AnimationDone") && message.getObject("Animation") == watched) ++done;
    return 1;
  }
  // The frame of each redraw, from the source rectangle of its blit (frames are 10 wide).
  std::vector<int32_t> frames() const {
    std::vector<int32_t> out;
    // "drawBitmap " is 11 characters long, so the number after it is the left edge of the source:
    // "drawBitmap 20 0 ..." gives 20 / 10 = frame 2. A redraw that drew nothing gives -1. This
    // does not work for drawBitmapBlended entries, whose longer name would make stoi throw.
    for (const std::string& call : drawn) out.push_back(call == "nothing" ? -1 : std::stoi(call.substr(11)) / 10);
    return out;
  }

  UDrawDevice* getDrawDevice(UPointCoords&) override { return nullptr; }
  // Copies the content rectangle into out and, in the same expression, reports whether it has any
  // area.
  bool getVisibleRect(URectCoords& out) const override { return !(out = content).isEmpty(); }
  bool getVisibleFrame(URectCoords& out) const override { return !(out = content).isEmpty(); }
  const URectCoords& getContentRect() const override { return content; }
  bool getWindowOffset(UPointCoords&) const override { return true; }
  UDrawDevice* getParentDrawDevice(UPointCoords&) override { return nullptr; }
  const char* getTargetClassName() const override { return "Owner"; }
  void setDeviceField(UDrawDevice*) override {}
  UDrawDevice* getDeviceField() const override { return nullptr; }

  // A plain pointer that keeps nothing alive. The test's own reference must last as long as
  // redraws can come, and assigning a new Owner clears it between cases.
  UAnimation* watched = nullptr;
  std::vector<std::string> drawn;
  std::vector<bool> nows;
  int32_t done = 0;
  URectCoords content{0, 0, 10, 10};
};

class AnimationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ui::init(ui::BackendKind::Headless));
    controller = std::make_unique<UController>();
    // Four frames side by side in the 40 by 10 image, each 10 wide, with an interval of 50.
    strip = CmRef<UFilmStrip>(new UFilmStrip(*image, 4, true, 50, 0));
  }
  void TearDown() override {
    // Members would otherwise live until the fixture is destroyed, which is after TearDown. The
    // bitmaps are therefore dropped here, while the layer is still up.
    strip = CmRef<UFilmStrip>();
    image = CmRef<UBitmap>();
    controller.reset();
    ui::shutdown();
  }
  // Runs the fake clock until the test holds or `ms` have passed.
  static void pumpUntil(const std::function<bool()>& test, uint32_t ms) {
    // The limit is in fake time, which moves on as messages are peeked, so no real waiting is
    // involved. The condition is tested before each message, and the pump stops right after the
    // one that fulfils it.
    const uint64_t end = ui::headless::now() + ms;
    ui::Msg msg{};
    while (!test() && ui::headless::now() < end)
      if (ui::peekMessage(msg, ui::Hwnd(), 0, 0, ui::PM_REMOVE)) ui::dispatchMessage(msg);
  }
  // Also makes the new animation the watched one, without which redrawTarget would record
  // "nothing".
  CmRef<UFilmStripAnimation> stripAnimation(uint16_t flags) {
    CmRef<UFilmStripAnimation> a(new UFilmStripAnimation(&owner, *strip));
    a->setFlags(flags);
    owner.watched = a.get();
    return a;
  }

  std::unique_ptr<UController> controller;
  CmRef<UBitmap> image{new UBitmap(40, 10)};
  CmRef<UFilmStrip> strip;
  Owner owner;
};

TEST_F(AnimationTest, FilmStripFramesInEachPlayMode) {
  struct Case {
    const char* name;
    uint16_t flags;
    size_t redraws;  // how many to wait for
    std::vector<int32_t> frames;
    bool ends;
  };
  // Bit 0x01 makes the play loop, 0x10 is forward, 0x20 backward, and both together alternate. In
  // the alternate loop the last frame shows once at the turn, but frame 0 shows twice, as the end
  // of one round and the start of the next. The modes that play once wait for 9 redraws, more than
  // they make, so it is "AnimationDone" that ends their wait.
  const std::vector<Case> cases = {
      {"forward loop", 0x11, 6, {0, 1, 2, 3, 0, 1}, false},
      {"forward once", 0x10, 9, {0, 1, 2, 3}, true},
      {"alternate loop", 0x31, 9, {0, 1, 2, 3, 2, 1, 0, 0, 1}, false},
      {"alternate once", 0x30, 9, {0, 1, 2, 3, 2, 1, 0}, true},
      // Backward play starts again from the last frame.
      {"backward loop", 0x21, 6, {3, 2, 1, 0, 3, 2}, false},
      {"backward once", 0x20, 9, {3, 2, 1, 0}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears the frames, the flags and the count of the previous case.
    owner = Owner();
    CmRef<UFilmStripAnimation> a = stripAnimation(c.flags);
    EXPECT_EQ(a->getInterval(), 50);
    a->start();
    ASSERT_TRUE(a->isRunning());
    pumpUntil([&] { return owner.drawn.size() >= c.redraws || owner.done > 0; }, 2000);
    EXPECT_EQ(owner.frames(), c.frames);
    EXPECT_EQ(owner.done, c.ends ? 1 : 0);
    EXPECT_EQ(a->isRunning(), !c.ends);
    EXPECT_EQ(owner.nows.front(), true);
    a->stop();
    // Holds for both kinds: a play that ended by itself and a loop that had to be stopped leave no
    // timer behind.
    EXPECT_EQ(controller->getTimerCount(), 0u);
  }
}

TEST_F(AnimationTest, StopRequestsEndAtTheWrapOrAtOnce) {
  struct Case {
    uint16_t flags;
    std::vector<int32_t> frames;
  };
  // The request comes after frames 0 and 1. With 0x11 the strip plays on through 2 and 3 and ends
  // where it would wrap, while the added bit 0x40 ends it without another frame.
  for (const Case& c : {Case{0x11, {0, 1, 2, 3}}, Case{0x51, {0, 1}}}) {
    SCOPED_TRACE(c.flags);
    owner = Owner();
    CmRef<UFilmStripAnimation> a = stripAnimation(c.flags);
    a->start();
    pumpUntil([&] { return owner.drawn.size() >= 2; }, 2000);
    a->requestStop();
    pumpUntil([&] { return owner.done > 0; }, 2000);
    EXPECT_EQ(owner.frames(), c.frames);
    EXPECT_EQ(owner.done, 1);
    EXPECT_FALSE(a->isRunning());
    // A new start clears the request and resets.
    a->start();
    // The animation is left running here, and its destruction at the end of the pass removes the
    // timer.
    EXPECT_TRUE(a->isRunning());
    EXPECT_EQ(a->getFrame(), 0);
  }
}

TEST_F(AnimationTest, StopIsSilentAndCopiesStartStopped) {
  CmRef<UFilmStripAnimation> a = stripAnimation(0x11);
  a->start();
  pumpUntil([&] { return owner.drawn.size() >= 2; }, 2000);
  // The copy shares the strip and takes over the current frame, but not the running timer.
  CmRef<UFilmStripAnimation> copy(static_cast<UFilmStripAnimation*>(a->clone()));
  EXPECT_FALSE(copy->isRunning());
  EXPECT_EQ(copy->getFilmStrip(), strip.get());
  EXPECT_EQ(copy->getFrame(), a->getFrame());
  a->stop();
  // The condition never holds, so this simply lets 200 ms pass. That is four intervals, in which a
  // timer still alive would have added redraws.
  pumpUntil([] { return false; }, 200);
  EXPECT_EQ(owner.drawn.size(), 2u);
  EXPECT_EQ(owner.done, 0);
  // Destruction stops a running timer.
  copy->start();
  // The original is stopped by now, so the one timer belongs to the copy.
  EXPECT_EQ(controller->getTimerCount(), 1u);
  copy = CmRef<UFilmStripAnimation>();
  EXPECT_EQ(controller->getTimerCount(), 0u);
  // Frames outside the strip leave the drawing to the bitmap.
  UFilmStripAnimation empty;
  RecordingDrawDevice device;
  EXPECT_FALSE(empty.draw(device, URectCoords{0, 0, 10, 10}, URectCoords{0, 0, 10, 10}));
}

TEST_F(AnimationTest, RotationTurnsOnceIn63Redraws) {
  CmRef<UDIBitmap> dib(new UDIBitmap(UPointCoords{10, 10}, 32, nullptr));
  dib->fill(UColor(0x00FF00u));
  CmRef<UAnimatedBitmap> animated(new UAnimatedBitmap(*dib));
  CmRef<UAnimation> a(createAnimation("rotate", &owner, animated.get()));
  ASSERT_NE(a.get(), nullptr);
  // Checked before the cast at the end of the test, which relies on this class.
  ASSERT_TRUE(a->isKindOf("URotateAnimation"));
  EXPECT_EQ(a->getInterval(), 10);
  owner.watched = a.get();
  a->start();
  pumpUntil([&] { return owner.drawn.size() >= 5; }, 2000);
  // A stop request does not shorten a turn.
  a->requestStop();
  pumpUntil([&] { return owner.done > 0; }, 5000);
  // The numbers fit steps of 0.1 radian: 62 steps make 6.2, just short of a full turn of about
  // 6.283, and the 63rd makes 6.3 and ends it.
  EXPECT_EQ(owner.drawn.size(), 63u);
  EXPECT_EQ(owner.done, 1);
  EXPECT_EQ(owner.drawn.front(), "drawBitmap 0 0 10 10 -> 0 0 10 10 mode 4");
  EXPECT_GE(static_cast<URotateAnimation*>(a.get())->getAngle(), 6.3f);
}

TEST_F(AnimationTest, BlendFadesAndLandsOnItsTarget) {
  CmRef<UDIBitmap> dib(new UDIBitmap(UPointCoords{10, 10}, 32, nullptr));
  // The bitmap's own constant alpha becomes both the starting alpha and the target of the blend.
  dib->setConstantAlpha(128);
  CmRef<UAnimatedBitmap> animated(new UAnimatedBitmap(*dib));
  CmRef<UAnimation> made(createAnimation("blend", &owner, animated.get()));
  ASSERT_NE(made.get(), nullptr);
  auto* blend = static_cast<UBlendAnimation*>(made.get());
  EXPECT_EQ(blend->getFlags(), UAnimation::kAlternate);
  EXPECT_EQ(blend->getInterval(), 20);
  owner.watched = blend;
  blend->start();
  EXPECT_EQ(blend->getPhase(), UBlendAnimation::kFadingIn);
  EXPECT_EQ(blend->getAlpha(), 128);
  EXPECT_EQ(blend->getTargetAlpha(), 128);
  // Up to opaque, down to clear, and in again; the owner is only invalidated.
  pumpUntil([&] { return blend->getPhase() == UBlendAnimation::kFadingOut; }, 5000);
  // The phase changes exactly at the limits, so alpha is held to 255 and 0 whatever the size of a
  // step.
  EXPECT_EQ(blend->getAlpha(), 255);
  pumpUntil([&] { return blend->getPhase() == UBlendAnimation::kFadingIn; }, 5000);
  EXPECT_EQ(blend->getAlpha(), 0);
  // The rise does not land on 60; the first value at or above it is 64, which the recorded call
  // shows.
  pumpUntil([&] { return blend->getAlpha() >= 60; }, 5000);
  EXPECT_EQ(owner.drawn.back(), "drawBitmapBlended 0 0 10 10 -> 0 0 10 10 alpha 64 mode 6");
  EXPECT_EQ(owner.nows.back(), false);
  // Requested at 64 on the way up. The fade goes on until it reaches the target of 128 and only
  // then reports its end, so the bitmap is left at its own alpha.
  blend->requestStop();
  pumpUntil([&] { return owner.done > 0; }, 5000);
  EXPECT_EQ(owner.done, 1);
  EXPECT_EQ(blend->getAlpha(), 128);
}

TEST_F(AnimationTest, MadeByNameOnlyForAnimatedBitmaps) {
  CmRef<UAnimatedBitmap> animated(new UAnimatedBitmap(*image));
  // Four refusals: an unknown name, a plain bitmap, a film strip and no bitmap at all. Each gives
  // null instead of an animation, so callers must check the result.
  EXPECT_EQ(createAnimation("spin", &owner, animated.get()), nullptr);
  EXPECT_EQ(createAnimation("blend", &owner, image.get()), nullptr);
  EXPECT_EQ(createAnimation("rotate", &owner, strip.get()), nullptr);
  EXPECT_EQ(createAnimation("blend", &owner, nullptr), nullptr);
  // Without a DIB delegate the target is opaque and it starts by fading out.
  CmRef<UAnimation> blend(createAnimation("blend", &owner, animated.get()));
  ASSERT_NE(blend.get(), nullptr);
  blend->start();
  EXPECT_EQ(static_cast<UBlendAnimation*>(blend.get())->getPhase(), UBlendAnimation::kFadingOut);
}

}  // namespace
