/*
 * Runs timer-driven animations and draws their current state in place of a bitmap. A start resets
 * the animation and asks the controller for a timer; each tick arrives in handleMessage, which
 * calls the kind's step, and step moves the state on and has the owner redraw, so that draw can
 * show it. Once step returns false, the timer is stopped and the owner is told. A stop request is
 * only a flag, read by the film strip and blend steps, while stop ends the run at once.
 */
#include "framework/ui/graphics/UAnimation.h"

#include <cstring>

#include "framework/core/FMessage.h"
#include "framework/ui/graphics/IDrawTarget.h"
#include "framework/ui/graphics/UBitmapKinds.h"
#include "framework/ui/graphics/UControllerFacade.h"
#include "framework/ui/graphics/UDIBitmap.h"
#include "framework/ui/graphics/UDrawDevice.h"
#include "platform/ui/Window.h"

// --- UAnimation ------------------------------------------------------------------------------------

UAnimation::~UAnimation() { stop(); }

void UAnimation::start() {
  // Cleared even while the timer runs, so a start also takes back a stop request that step has not
  // acted on yet.
  animFlags &= static_cast<uint16_t>(~kStopRequested);
  if (timer || !reset()) return;
  if (UControllerFacade* controller = UControllerFacade::get()) timer = controller->startTimer(this, 0, interval);
}

void UAnimation::stop() {
  if (!timer) return;
  if (UControllerFacade* controller = UControllerFacade::get()) controller->stopTimer(timer);
  timer = nullptr;
}

void UAnimation::redrawOwner(bool now) {
  if (auto* view = dynamic_cast<IDrawTarget*>(owner)) view->redrawTarget(now);
}

int32_t UAnimation::handleMessage(FMessage& message) {
  if (!timer || !message.isMessage("Timer") || message.getObject("Timer") != timer) return 0;
  if (step()) return 1;
  // The owner may let go of the animation when told it ended.
  const CmRef<UAnimation> keep = CmRef<UAnimation>::share(this);
  // Stopped before the owner hears of it, so its handler finds isRunning false and can call start
  // again from within.
  stop();
  if (owner) {
    FMessage done("AnimationDone");
    done.setObject("Animation", this, false);
    owner->handleMessage(done);
  }
  changed(1);
  return 1;
}

// --- UFilmStripAnimation ---------------------------------------------------------------------------

UFilmStripAnimation::UFilmStripAnimation(CmObject* owner, UFilmStrip& strip)
    : UAnimation(owner, strip.getInterval()), filmStrip(&strip), frame(strip.getCurrentFrame()) {
  filmStrip->addRef();
}

UFilmStripAnimation::UFilmStripAnimation(const UFilmStripAnimation& other)
    : UAnimation(other), filmStrip(other.filmStrip), frame(other.frame), direction(other.direction) {
  if (filmStrip) filmStrip->addRef();
}

UFilmStripAnimation::~UFilmStripAnimation() { cmRelease(filmStrip); }

int32_t UFilmStripAnimation::frameCount() const { return filmStrip ? filmStrip->getFrameCount() : 0; }

bool UFilmStripAnimation::draw(UDrawDevice& device, const URectCoords&, const URectCoords& destination) {
  // Between ticks frame already names the next step, so it can stand at -1 or at frameCount();
  // neither is a frame to draw.
  if (!filmStrip || frame < 0 || frame >= frameCount()) return false;
  URectCoords bounds;
  filmStrip->getBounds(bounds);
  const UPointCoords at{destination.left + (destination.width() - bounds.width()) / 2,
                        destination.top + (destination.height() - bounds.height()) / 2};
  filmStrip->drawFrame(device, at, frame);
  return true;
}

bool UFilmStripAnimation::reset() {
  if (playMode() == kBackward) {
    direction = kBackwards;
    frame = frameCount() - 1;
  } else {
    direction = kForwards;
    frame = 0;
  }
  return true;
}

// With three frames, alternate play shows 0, 1, 2, 1, 0 before it ends or loops. An end is noticed
// only at the tick after the last frame, so that frame stays for a full interval.
bool UFilmStripAnimation::step() {
  if (interrupted()) return false;
  const bool alternate = playMode() == kAlternate;
  if (direction == kForwards && frame >= frameCount()) {
    if (alternate) {
      direction = kBackwards;
      // The last frame was just shown, so the way back starts one before it. With a single frame
      // this gives -1, which the backwards test below handles in the same tick.
      frame = frameCount() - 2;
    } else {
      frame = 0;
      if (!loops() || stopRequested()) return false;
    }
  }
  if (direction == kBackwards && frame < 0) {
    if (!loops() || stopRequested()) {
      frame = 0;
      if (alternate) direction = kForwards;
      return false;
    }
    if (alternate) {
      direction = kForwards;
      frame = 0;
    } else {
      // Backward play goes on where its reset starts it, so the loop never sticks on frame 0.
      frame = frameCount() - 1;
    }
  }
  // Redrawn before frame moves on, because the window draws at once and must still find the frame
  // meant for this tick.
  redrawOwner(true);
  frame += direction == kForwards ? 1 : -1;
  return true;
}

// --- URotateAnimation ------------------------------------------------------------------------------

URotateAnimation::URotateAnimation(const URotateAnimation& other)
    : UAnimation(other), animatedBitmap(other.animatedBitmap), angle(other.angle) {}

URotateAnimation::~URotateAnimation() {
  cmRelease(sourceCopy);
  cmRelease(rotated);
}

bool URotateAnimation::reset() {
  angle = 0;
  // The two work bitmaps are kept; the next draw only takes the source pixels afresh, as they may
  // have changed since the last run.
  sourceCopied = false;
  return true;
}

// The test uses the angle before the increment: 63 steps redraw, the last at about 6.3, and the
// 64th returns false. Loop bits and stop requests are not consulted, so only stop ends the turn
// early.
bool URotateAnimation::step() {
  constexpr double kTurn = 6.283185307179586;
  const float previous = angle;
  angle += 0.1f;
  if (previous >= kTurn) return false;
  redrawOwner(true);
  return true;
}

bool URotateAnimation::draw(UDrawDevice& device, const URectCoords& source, const URectCoords& destination) {
  const UPointCoords size{source.width(), source.height()};
  if (!sourceCopy) {
    sourceCopy = new UDIBitmap(size, 32, nullptr);
    rotated = new UDIBitmap(size, 32, nullptr);
  }
  // Without pixel memory the rotation shows nothing.
  if (!sourceCopy->getPixels() || !rotated->getPixels()) return true;
  if (!sourceCopied) {
    sourceCopy->copyFromBitmap(animatedBitmap->getDelegate(), source, URectCoords{0, 0, size.x, size.y});
    // The copy brings colours only; made opaque, the turned image is see-through only where
    // no source pixel lands.
    sourceCopy->setAlphaAll(255);
    sourceCopied = true;
  }
  rotated->setAlphaAll(0);
  UDIBitmap::rotate(*rotated, *sourceCopy, angle);
  URectCoords bounds;
  rotated->getBounds(bounds);
  device.drawBitmap(rotated, bounds, destination, UBitmap::kModeNormal);
  return true;
}

// --- UBlendAnimation -------------------------------------------------------------------------------

bool UBlendAnimation::reset() {
  targetAlpha = 255;
  UBitmap& delegate = animatedBitmap->getDelegate();
  if (delegate.isKindOf("UDIBitmap")) {
    const int16_t constant = static_cast<UDIBitmap&>(delegate).getConstantAlpha();
    targetAlpha = constant == -1 ? 255 : constant;
  }
  alpha = targetAlpha;
  phase = targetAlpha < 255 ? kFadingIn : kFadingOut;
  return true;
}

void UBlendAnimation::turn(int32_t holding, int32_t fading) {
  if (holdTime == 0) {
    phase = fading;
    return;
  }
  phase = holding;
  // The sum may wrap past zero. A hold that ends at count 5 gives, at count 0xFFFFFFFB, a signed
  // difference of -10 in step, so it still holds.
  holdUntil = plat::ui::tickCount() + static_cast<uint32_t>(holdTime);
}

bool UBlendAnimation::step() {
  if (interrupted()) return false;
  const bool alternate = playMode() == kAlternate;
  bool ending = false;
  switch (phase) {
    case kFadingOut:
      alpha -= 8;
      if (alpha <= 0) {
        alpha = 0;
        turn(kHoldingTransparent, kFadingIn);
        if (!alternate && (!loops() || stopRequested())) return false;
      }
      break;
    case kFadingIn:
      alpha += 8;
      if (alpha > 254) {
        alpha = 255;
        turn(kHoldingOpaque, kFadingOut);
      }
      // A requested stop ends at the bitmap's own alpha: with a target of 128, a rise to 120 is
      // within 8, so alpha is set to 128, redrawn once more and the run ends.
      if (stopRequested() && alpha - 8 <= targetAlpha && targetAlpha <= alpha + 8) {
        alpha = targetAlpha;
        ending = true;
      }
      break;
    default:
      // Tick counts wrap: the hold is over once the difference turns non-negative.
      if (static_cast<int32_t>(plat::ui::tickCount() - holdUntil) >= 0) {
        phase = phase == kHoldingOpaque ? kFadingOut : kFadingIn;
        if (!loops() || stopRequested()) return false;
      }
      break;
  }
  redrawOwner(false);
  return !ending;
}

bool UBlendAnimation::draw(UDrawDevice& device, const URectCoords& source, const URectCoords& destination) {
  device.drawBitmapBlended(&animatedBitmap->getDelegate(), source, destination, alpha, UBitmap::kModeBlendFallback);
  return true;
}

// --- Made by name ----------------------------------------------------------------------------------

UAnimation* createAnimation(const char* name, CmObject* owner, UBitmap* bitmap) {
  // The static_cast checks nothing itself, so the kind is tested first. The animation keeps a
  // plain pointer without a reference, so the bitmap must outlive it.
  if (!name || !bitmap || !bitmap->isKindOf("UAnimatedBitmap")) return nullptr;
  auto& animated = static_cast<UAnimatedBitmap&>(*bitmap);
  if (std::strcmp(name, "blend") == 0) {
    auto* blend = new UBlendAnimation(owner, animated);
    blend->setFlags(UAnimation::kAlternate);
    return blend;
  }
  if (std::strcmp(name, "rotate") == 0) return new URotateAnimation(owner, animated);
  return nullptr;
}
