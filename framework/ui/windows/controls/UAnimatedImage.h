// UAnimatedImage: an image whose animation draws in its place; a film strip gets a looping
// animation of its frames. It runs while the image is shown and attached when auto-start is set.
#pragma once

#include "framework/ui/windows/controls/UImage.h"

class UAnimation;

class UAnimatedImage : public UImage {
  CM_DECLARE_CLASS_NAME(UAnimatedImage, UImage)

 public:
  // A "UFilmStrip" bitmap gets a looping film-strip animation owned by this view.
  UAnimatedImage(const URectCoords& frame, UBitmap* bitmap, bool autoStart);
  // Its own copy of the animation, owned by the copy and stopped.
  UAnimatedImage(const UAnimatedImage& other);
  ~UAnimatedImage() override;

  bool drawImage(const URectCoords& update) override;
  void attached(UView* parent) override;
  void detached(UView* parent) override;
  void show() override;
  void hide() override;
  // "AnimationDone" goes to the listener (1); anything else as the view's.
  int32_t handleMessage(FMessage& message) override;

  void start();
  void stop();
  // Takes a reference of its own; null removes the animation.
  void setAnimation(UAnimation* animation);
  UAnimation* getAnimation() const { return animation; }
  void setAutoStart(bool on) { autoStart = on ? 1 : 0; }
  bool getAutoStart() const { return autoStart != 0; }

 private:
  UAnimation* animation = nullptr;
  uint8_t autoStart = 0;
};
