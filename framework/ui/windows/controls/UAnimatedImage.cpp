/*
 * Draws an image through an attached animation and falls back to the plain bitmap when there is no
 * animation or it declines to draw. Attaching and showing the view can start the animation;
 * detaching, hiding and replacing it stop it. The view holds one counted reference to the
 * animation, which setAnimation exchanges and the destructor gives up through the same method.
 */
#include "framework/ui/windows/controls/UAnimatedImage.h"

#include "framework/core/FMessage.h"
#include "framework/ui/graphics/UAnimation.h"
#include "framework/ui/graphics/UBitmapKinds.h"
#include "framework/ui/graphics/UDrawPort.h"

UAnimatedImage::UAnimatedImage(const URectCoords& frame, UBitmap* bitmap, bool autoStart)
    : UImage(frame, bitmap), autoStart(autoStart ? 1 : 0) {
  // The reference that comes with the new animation is kept as the view's own; passing it through
  // setAnimation would add a second one that nobody releases.
  if (bitmap && bitmap->isKindOf("UFilmStrip")) {
    animation = new UFilmStripAnimation(this, *static_cast<UFilmStrip*>(bitmap));
    animation->setFlags(static_cast<uint16_t>(animation->getFlags() | 1));
  }
}

// A shared animation would keep drawing for, and telling, the original: the copy gets its own.
UAnimatedImage::UAnimatedImage(const UAnimatedImage& other) : UImage(other), autoStart(other.autoStart) {
  if (other.animation) {
    animation = static_cast<UAnimation*>(other.animation->clone());
    if (animation) animation->setOwner(this);
  }
}

UAnimatedImage::~UAnimatedImage() { setAnimation(nullptr); }

bool UAnimatedImage::drawImage(const URectCoords& update) {
  UBitmap* bitmap = getBitmap();
  if (animation && bitmap) {
    UDrawPort port(*this);
    if (animation->draw(port, bitmapRect(), getSizeRect())) return true;
  }
  return drawPlain(update);
}

void UAnimatedImage::attached(UView* parent) {
  UImage::attached(parent);
  if (autoStart && (flags & kVisible)) start();
}

void UAnimatedImage::detached(UView* parent) {
  stop();
  UImage::detached(parent);
}

void UAnimatedImage::show() {
  UImage::show();
  if (autoStart) start();
}

void UAnimatedImage::hide() {
  stop();
  UImage::hide();
}

int32_t UAnimatedImage::handleMessage(FMessage& message) {
  if (message.isMessage("AnimationDone")) {
    if (CmObject* listener = getListener()) listener->handleMessage(message);
    return 1;
  }
  return UImage::handleMessage(message);
}

void UAnimatedImage::start() {
  if (animation) animation->start();
}

void UAnimatedImage::stop() {
  if (animation) animation->stop();
}

// The old animation is stopped before its release because another holder may keep it alive, and it
// would go on running for this view.
void UAnimatedImage::setAnimation(UAnimation* newAnimation) {
  if (newAnimation == animation) return;
  if (newAnimation) newAnimation->addRef();
  if (animation) {
    animation->stop();
    animation->release();
  }
  animation = newAnimation;
}
