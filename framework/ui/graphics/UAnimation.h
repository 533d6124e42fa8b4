// Animations: small timer-driven objects that an animated bitmap asks to draw in its place. Each
// tick advances one step and has the owner redraw; at the end the owner gets "AnimationDone"
// (object "Animation") and the animation announces a change. Film strips step through their
// frames, a rotation turns the bitmap once round its centre, a blend fades it out and in. Timers
// come from the controller; until there is one an animation does not start.
// User-interface thread only.
#pragma once

#include <cstdint>

#include "framework/core/CmObject.h"
#include "framework/ui/graphics/URect.h"

class UAnimatedBitmap;
class UDIBitmap;
class UDrawDevice;
class UFilmStrip;

class UAnimation : public CmObject {
  CM_DECLARE_CLASS_NAME(UAnimation, CmObject)

 public:
  // The flags: loop bits, play mode, stop at once on request, stop requested. Skins write the low
  // byte ("once" 0, "repeat" 1, "forward" 0x10, "backward" 0x20, both 0x30, "interrupt" 0x40).
  enum Flag : uint16_t {
    kLoopMask = 0x000F, kPlayModeMask = 0x00F0, kForward = 0x0010, kBackward = 0x0020, kAlternate = 0x0030,
    kInterrupt = 0x0040, kStopRequested = 0x1000,
  };

  // The owner is not retained: it must outlive the animation or stop it first.
  UAnimation(CmObject* owner, int32_t interval) : interval(interval), owner(owner) {}
  // A copy starts stopped.
  UAnimation(const UAnimation& other) : CmObject(other), interval(other.interval), owner(other.owner), animFlags(other.animFlags) {}
  UAnimation& operator=(const UAnimation&) = delete;
  // Stops silently.
  ~UAnimation() override;

  // False: the bitmap then draws itself.
  virtual bool draw(UDrawDevice& device, const URectCoords& source, const URectCoords& destination) {
    (void)device;
    (void)source;
    (void)destination;
    return false;
  }
  // False prevents the start.
  virtual bool reset() { return true; }
  // True keeps the animation running.
  virtual bool step() { return false; }

  // Only "Timer" of its own timer is answered (1): a step, and the end when the step says so.
  int32_t handleMessage(FMessage& message) override;

  // Clears a stop request; when not running and the reset agrees, starts the timer.
  void start();
  // The kind's step decides when to end.
  void requestStop() { animFlags |= kStopRequested; }
  // No "AnimationDone".
  void stop();
  bool isRunning() const { return timer != nullptr; }
  // An owner that is a view is invalidated, and with `now` its window redraws at once.
  void redrawOwner(bool now);

  int32_t getInterval() const { return interval; }
  CmObject* getOwner() const { return owner; }
  void setOwner(CmObject* newOwner) { owner = newOwner; }
  uint16_t getFlags() const { return animFlags; }
  void setFlags(uint16_t flags) { animFlags = flags; }

 protected:
  bool loops() const { return (animFlags & kLoopMask) != 0; }
  bool stopRequested() const { return (animFlags & kStopRequested) != 0; }
  bool interrupted() const { return (animFlags & kInterrupt) && stopRequested(); }
  uint16_t playMode() const { return animFlags & kPlayModeMask; }

 private:
  int32_t interval;
  CmObject* owner;
  CmObject* timer = nullptr;  // the controller's entry; it owns it
  uint16_t animFlags = 0;
};

// Steps through the frames of a film strip, drawing the current frame centred in the bitmap's
// place.
class UFilmStripAnimation : public UAnimation {
  CM_DECLARE_CLASS_NAME(UFilmStripAnimation, UAnimation)

 public:
  enum Direction : uint8_t { kForwards = 16, kBackwards = 32 };

  // No owner, 1000 ms, no strip.
  UFilmStripAnimation() : UAnimation(nullptr, 1000) {}
  // The strip's interval and current frame; one reference to the strip.
  UFilmStripAnimation(CmObject* owner, UFilmStrip& strip);
  UFilmStripAnimation(const UFilmStripAnimation& other);
  ~UFilmStripAnimation() override;

  bool draw(UDrawDevice& device, const URectCoords& source, const URectCoords& destination) override;
  // Backwards from the last frame in backward play, else forwards from frame 0.
  bool reset() override;
  bool step() override;

  int32_t getFrame() const { return frame; }
  uint8_t getDirection() const { return direction; }
  UFilmStrip* getFilmStrip() const { return filmStrip; }

 private:
  int32_t frameCount() const;

  UFilmStrip* filmStrip = nullptr;
  int32_t frame = 0;
  uint8_t direction = kForwards;
};

// One turn round the bitmap's centre in steps of 0.1 radians.
class URotateAnimation : public UAnimation {
  CM_DECLARE_CLASS_NAME(URotateAnimation, UAnimation)

 public:
  URotateAnimation(CmObject* owner, UAnimatedBitmap& bitmap) : UAnimation(owner, 10), animatedBitmap(&bitmap) {}
  // Makes its own copies again on its first draw.
  URotateAnimation(const URotateAnimation& other);
  ~URotateAnimation() override;

  bool draw(UDrawDevice& device, const URectCoords& source, const URectCoords& destination) override;
  bool reset() override;
  bool step() override;

  float getAngle() const { return angle; }

 private:
  UAnimatedBitmap* animatedBitmap;
  UDIBitmap* sourceCopy = nullptr;
  UDIBitmap* rotated = nullptr;
  float angle = 0;
  bool sourceCopied = false;
};

// Fades the bitmap out and in by 8 per step, holding between for the hold time.
class UBlendAnimation : public UAnimation {
  CM_DECLARE_CLASS_NAME(UBlendAnimation, UAnimation)

 public:
  enum Phase : int32_t { kFadingOut = 0, kHoldingTransparent = 1, kFadingIn = 2, kHoldingOpaque = 3 };

  UBlendAnimation(CmObject* owner, UAnimatedBitmap& bitmap) : UAnimation(owner, 20), animatedBitmap(&bitmap) {}
  UBlendAnimation(const UBlendAnimation& other) = default;

  bool draw(UDrawDevice& device, const URectCoords& source, const URectCoords& destination) override;
  // The target is the delegate's constant alpha (a DIB's; else opaque); below opaque it fades in.
  bool reset() override;
  bool step() override;

  int32_t getAlpha() const { return alpha; }
  int32_t getTargetAlpha() const { return targetAlpha; }
  int32_t getPhase() const { return phase; }

 private:
  // At an end of the fade: hold there for the hold time, else fade the other way at once.
  void turn(int32_t holding, int32_t fading);

  UAnimatedBitmap* animatedBitmap;
  int32_t alpha = 255;
  int32_t targetAlpha = 255;
  int32_t holdTime = 0;
  uint32_t holdUntil = 0;
  int32_t phase = kFadingOut;
};

// "blend" (alternating) or "rotate" for an animated bitmap; null for any other name or bitmap.
class UBitmap;
UAnimation* createAnimation(const char* name, CmObject* owner, UBitmap* bitmap);
