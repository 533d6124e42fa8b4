// UScrollValue: the position that a scroll view and its scroll bars share. Besides the integer
// range it carries the page size the thumb shows, the line and page steps, an optional
// smooth-scroll animator that picks intermediate positions, and the timing of the current
// smooth-scroll step.
#pragma once

#include <cstdint>

#include "framework/ui/views/values/UValueKinds.h"

// Decides the positions of a smooth scroll. Mode 0 adjusts a value about to be set; mode 2 gives
// the next position on the way towards greater values, mode 1 towards smaller ones.
class IScrollAnimator {
 public:
  enum Mode : int32_t { kAdjust = 0, kTowardsSmaller = 1, kTowardsGreater = 2 };
  virtual int32_t step(int32_t value, int32_t mode) = 0;

 protected:
  ~IScrollAnimator() = default;
};

class UScrollValue : public UIntValue {
 public:
  CM_DECLARE_CLASS_NAME(UScrollValue, UIntValue)

  // Shortest and longest smooth-scroll step, in milliseconds.
  static constexpr int32_t kShortestStep = 50;
  static constexpr int32_t kLongestStep = 500;

  UScrollValue() : UIntValue(0, 0) {}
  UScrollValue(const UScrollValue& other) = default;

  // A new size sends change 1 so the bars follow.
  void setPageSize(int32_t size);
  int32_t getPageSize() const { return pageSize; }
  // Steps below 1 are stored as 1.
  void setLineStep(int32_t step) { lineStep = step < 1 ? 1 : step; }
  void setPageStep(int32_t step) { pageStep = step < 1 ? 1 : step; }
  int32_t getPageStep() const { return pageStep; }
  // With an animator, the distance of its next steps up and down.
  int32_t getLineStep() const;

  // The animator is not counted; its owner keeps it alive while it is set.
  void setAnimator(IScrollAnimator* newAnimator) { animator = newAnimator; }
  IScrollAnimator* getAnimator() const { return animator; }

  // With an animator, a new value is adjusted by it first.
  void setValue(int32_t number) override;

  // Starts a smooth-scroll step of (1 - fraction) * 450 + 50 ms; false while one still runs.
  bool beginAnimationStep(float fraction);
  uint32_t getAnimationEnd() const { return animationEnd; }
  int32_t getAnimationDuration() const { return animationDuration; }

 private:
  int32_t pageSize = -1;
  int32_t lineStep = 0;
  int32_t pageStep = 0;
  IScrollAnimator* animator = nullptr;
  uint32_t animationEnd = 0;
  int32_t animationDuration = 0;
};
