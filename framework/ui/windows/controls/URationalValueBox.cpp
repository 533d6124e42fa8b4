/*
 * Keeps a fraction, two step boxes and a text field in agreement. A step box's change arrives in
 * update, which writes it into the fraction; when the box's own value reports a change, the same
 * update has showFraction refill both step boxes. Comparing with the current numerator and
 * denominator stops that circle. The text field is bound to the value directly and needs no such
 * copying.
 */
#include "framework/ui/windows/controls/URationalValueBox.h"

#include <new>

#include "framework/ui/windows/controls/UControl.h"
#include "framework/ui/windows/controls/UTextEdit.h"
#include "framework/ui/views/values/UValue.h"
#include "framework/ui/views/values/UValueKinds.h"
#include "framework/ui/views/values/UValueProxy.h"

namespace {

// The step box column: 9 pixels of field overlap and 10 of width, 7 with the LED look.
constexpr int32_t kRationalColumn = 10, kRationalLedColumn = 7;

UControl* makeRationalStepBox(const URectCoords& frame) {
  return URationalValueBox::stepBoxFactory ? URationalValueBox::stepBoxFactory(frame) : nullptr;
}

}  // namespace

constinit URationalValueBox::StepBoxFactory URationalValueBox::stepBoxFactory = nullptr;

URationalValueBox::URationalValueBox(const URectCoords& frame, int32_t style, const char* title, UValue* value)
    : UTextDisplay(frame, style, value, title, -1) {
  if (!value) {
    // The box is left as the owner of the fraction it makes: the creation's reference goes once
    // setValue has taken the value.
    auto* own = new URationalValue();
    setValue(own);
    own->release();
  }
  const int32_t width = getFrame().width();
  const int32_t height = getFrame().height();
  const bool led = isLed();
  // For a box 100 wide and 20 high without the LED look, the left step box spans 0 to 10, the text
  // field 9 to 91 and the right step box 91 to 101, both step boxes 21 high. With the LED look the
  // three meet exactly, at 7 and 93.
  const int32_t column = led ? kRationalLedColumn : kRationalColumn;
  const URectCoords right = led ? URectCoords{width - column, 0, width, height}
                                : URectCoords{width - (column - 1), 0, width + 1, height + 1};
  const URectCoords left = led ? URectCoords{0, 0, column, height} : URectCoords{0, 0, column, height + 1};
  const int32_t inner = led ? column : column - 1;

  if ((denominatorBox = makeRationalStepBox(right))) {
    denominatorBox->setController(this, kDenominatorTag);
    // Stepping can therefore not bring the denominator to zero. The numerator box below gets no
    // minimum of its own.
    denominatorBox->setMin(1);
    denominatorBox->setMax(kStepMaximum);
    denominatorBox->setAttachment(0xb00);
    addSubview(denominatorBox);
  }
  if ((numeratorBox = makeRationalStepBox(left))) {
    numeratorBox->setController(this, kNumeratorTag);
    numeratorBox->setMax(kStepMaximum);
    numeratorBox->setAttachment(0xe00);
    addSubview(numeratorBox);
  }
  for (UControl* step : {denominatorBox, numeratorBox}) {
    if (!step) continue;
    if (UValue* v = step->getValue()) v->setStepped(true);
    if (step->isKindOf("UTextDisplay")) static_cast<UTextDisplay*>(step)->setBackground(background);
  }
  // Bound to getValue() and not to the parameter, which is null when the box made its own
  // fraction. The frame bit is masked off here and again in setStyle, so the field inside never
  // gets it. The allocation may answer null, so later uses test the field.
  textEdit = new (std::nothrow) UTextEdit(URectCoords{inner, 0, width - inner, height}, style & ~kFramed, getValue(), "");
  if (textEdit) {
    textEdit->setAttachment(kAttachAll);
    textEdit->setFont(font);
    textEdit->setBackground(background);
    addSubview(textEdit);
  }
  // The step boxes were made after the value was set, so they need this first fill.
  showFraction();
}

URationalValue* URationalValueBox::getFraction() const {
  UValue* v = getValue();
  // A proxy is followed to its final target; a null value falls through both casts and answers
  // null.
  if (auto* proxy = dynamic_cast<UValueProxy*>(v)) v = proxy->getFinalTarget();
  return dynamic_cast<URationalValue*>(v);
}

void URationalValueBox::showFraction() {
  URationalValue* fraction = getFraction();
  if (!fraction || !fraction->isEnabled()) return;
  if (numeratorBox) numeratorBox->setIntValue(fraction->getNumerator());
  if (denominatorBox) denominatorBox->setIntValue(fraction->getDenominator());
}

void URationalValueBox::update(CmObject* changedObject, int32_t code) {
  UValue* stepValue = dynamic_cast<UValue*>(changedObject);
  const bool fromStep = stepValue && ((numeratorBox && stepValue == numeratorBox->getValue()) ||
                                      (denominatorBox && stepValue == denominatorBox->getValue()));
  if (fromStep) {
    URationalValue* fraction = getFraction();
    // Other codes from a step box end here and do not reach the base class.
    if (!fraction || code != kChanged) return;
    const int32_t number = stepValue->getValue();
    const int32_t top = fraction->getNumerator();
    const int32_t bottom = fraction->getDenominator();
    // With 3/4 shown, stepping the numerator to 5 calls changeFraction(5, 4). When showFraction
    // then puts 5 into the step box, the number equals the numerator and nothing more is sent.
    if (stepValue->getTag() == kNumeratorTag && number != top) fraction->changeFraction(number, bottom);
    if (stepValue->getTag() == kDenominatorTag && number != bottom) fraction->changeFraction(top, number);
    return;
  }
  // The control's own update enables or disables the box like its value.
  UTextDisplay::update(changedObject, code);
  // The comparison is with the box's own value, so behind a proxy it is the proxy's change that
  // refills the step boxes.
  if (changedObject && changedObject == getValue() && code == kChanged) showFraction();
}

bool URationalValueBox::draw(const URectCoords& update) { return UView::draw(update); }

void URationalValueBox::setFont(const UFont& newFont) {
  // The step boxes keep their own font and alignment; the background, below, goes to them as well.
  if (textEdit) textEdit->setFont(newFont);
}

void URationalValueBox::setAlignment(uint8_t newAlignment) {
  if (textEdit) textEdit->setAlignment(newAlignment);
}

void URationalValueBox::setBackground(const UBrush& brush) {
  if (textEdit) textEdit->setBackground(brush);
  for (UControl* step : {numeratorBox, denominatorBox})
    if (step && step->isKindOf("UTextDisplay")) static_cast<UTextDisplay*>(step)->setBackground(brush);
}

void URationalValueBox::setStyle(int32_t newStyle) {
  if (textEdit) textEdit->setStyle(newStyle & ~kFramed);
  UTextDisplay::setStyle(newStyle);
}
