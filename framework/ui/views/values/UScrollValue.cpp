#include "framework/ui/views/values/UScrollValue.h"

#include <algorithm>

#include "platform/ui/Window.h"


void UScrollValue::setPageSize(int32_t size) {
  if (size == pageSize) return;
  pageSize = size;
  changed(1);
}

int32_t UScrollValue::getLineStep() const {
  if (!animator) return lineStep;
  return animator->step(value, IScrollAnimator::kTowardsGreater) - animator->step(value, IScrollAnimator::kTowardsSmaller);
}

void UScrollValue::setValue(int32_t number) {
  if (animator && number != value) number = animator->step(number, IScrollAnimator::kAdjust);
  UIntValue::setValue(number);
}

bool UScrollValue::beginAnimationStep(float fraction) {
  fraction = std::clamp(fraction, 0.0f, 1.0f);
  const uint32_t now = plat::ui::tickCount();
  // Wrap-safe: a step still runs while its end lies ahead of now by no more than its length.
  // A step of length 0 has never been started.
  const auto ahead = static_cast<int32_t>(animationEnd - now);
  if (animationDuration > 0 && ahead >= 0 && ahead <= animationDuration) return false;
  animationDuration = static_cast<int32_t>((1.0f - fraction) * static_cast<float>(kLongestStep - kShortestStep) +
                                           static_cast<float>(kShortestStep));
  animationEnd = now + static_cast<uint32_t>(animationDuration);
  return true;
}
