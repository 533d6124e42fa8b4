// UProgressBar: a control that shows how far an operation has come, as a filled part with a
// percentage text, or (indeterminate) as a block moving to and fro. It owns its value, whose every
// new number yields to the user interface so the bar repaints at once.
#pragma once

#include <cstdint>

#include "framework/core/CmStr.h"
#include "framework/ui/graphics/UAnimation.h"
#include "framework/ui/windows/controls/UControl.h"
#include "framework/ui/views/values/UValueKinds.h"

class UProgressBar;

// The bar's value: each new number is followed by a yield.
class UProgressIntValue : public UIntValue {
 public:
  UProgressIntValue(int32_t min, int32_t max) : UIntValue(min, max) {}
  UProgressIntValue(const UProgressIntValue& other) = default;
  void setValue(int32_t number) override;
};

// The indeterminate block: it moves by 10 pixels a tick and turns 100 pixels beyond either end.
class UProgressBlockAnimation : public UAnimation {
 public:
  static constexpr int32_t kInterval = 40;
  static constexpr int32_t kStep = 10;
  static constexpr int32_t kBlockWidth = 100;

  explicit UProgressBlockAnimation(UProgressBar* bar);

  // The block's span inside `rect` (full height), turning first when it has gone 100 pixels past
  // an end.
  URectCoords advanceBlock(const URectCoords& rect);
  bool draw(UDrawDevice& device, const URectCoords& source, const URectCoords& destination) override;
  bool step() override;

  int32_t getPosition() const { return position; }
  bool isForward() const { return forward; }

 private:
  int32_t position = 0;
  bool forward = true;
};

class UProgressBar : public UControl {
  CM_DECLARE_CLASS_NAME(UProgressBar, UControl)

 public:
  enum Style : uint32_t { kFramed = 0x1, kNoText = 0x2, kIndeterminate = 0x4 };
  static constexpr int32_t kFrameInset = 2;

  UProgressBar(const URectCoords& frame, uint32_t style);
  UProgressBar(const UProgressBar& other);
  ~UProgressBar() override;

  // Null is the empty label; an attached bar redraws at once.
  void setLabel(const char* text);
  void setStyle(uint32_t flags);
  void addStyle(uint32_t flags) { setStyle(style | flags); }
  void removeStyle(uint32_t flags) { setStyle(style & ~flags); }
  uint32_t getStyle() const { return style; }

  // What a determinate bar shows: the fill (-1 for none) and the text (empty for none).
  void getContent(float& fraction, CmStr& text) const;
  UProgressBlockAnimation* getAnimation() const { return animation; }

  bool draw(const URectCoords& update) override;
  bool drawBackground(const URectCoords& update) override;
  void redraw(const URectCoords& rect) override;
  void updateBounds() override;
  void update(CmObject* changedObject, int32_t code) override;
  bool offersValue() override { return false; }

 private:
  void dropAnimation();

  uint32_t style = 0;
  CmStr label;
  UProgressBlockAnimation* animation = nullptr;
};
