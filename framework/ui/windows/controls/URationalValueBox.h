// URationalValueBox: edits a fraction. A text field in the middle types it; a step box at each
// side steps the numerator (left) and the denominator (right). The step boxes come from a factory
// the widgets library installs (its up/down box) and are driven as controls, with the box as
// their controller. User-interface thread only.
#pragma once

#include <cstdint>

#include "framework/ui/windows/controls/UTextDisplay.h"

class UControl;
class URationalValue;
class UTextEdit;

class URationalValueBox : public UTextDisplay {
  CM_DECLARE_CLASS_NAME(URationalValueBox, UTextDisplay)

 public:
  // The step boxes' tags, as the box hears their changes.
  static constexpr int32_t kNumeratorTag = 6, kDenominatorTag = 7;
  static constexpr int32_t kStepMaximum = 10000;
  // Makes one step box of that frame (one reference for the caller), or null. Installed at load
  // by the widgets library; null makes a box without step boxes.
  using StepBoxFactory = UControl* (*)(const URectCoords& frame);
  static StepBoxFactory stepBoxFactory;

  // Without a value the box makes a fraction of its own.
  URationalValueBox(const URectCoords& frame, int32_t style, const char* title, UValue* value);
  // Refers to the same child views, without references of its own.
  URationalValueBox(const URationalValueBox& other) = default;

  void update(CmObject* changedObject, int32_t code) override;
  // The children cover the box: only they are drawn.
  bool draw(const URectCoords& update) override;
  void setFont(const UFont& newFont) override;
  void setAlignment(uint8_t newAlignment) override;
  void setBackground(const UBrush& brush) override;
  void setStyle(int32_t newStyle) override;

  // The fraction shown: the box's value, or the fraction behind a proxy; null for other values.
  URationalValue* getFraction() const;
  // Null when no step box factory is installed.
  UControl* getNumeratorBox() const { return numeratorBox; }
  UControl* getDenominatorBox() const { return denominatorBox; }
  UTextEdit* getTextEdit() const { return textEdit; }

 private:
  // Each step box shows its part of the fraction.
  void showFraction();

  UControl* denominatorBox = nullptr;
  UControl* numeratorBox = nullptr;
  UTextEdit* textEdit = nullptr;
};
