/*
 * Scrolls a line of text sideways by moving one scroll position over a strip that holds two pieces
 * showing the same value. The build step creates the pieces, the strip and the position value;
 * layout then measures the text to get the loop length, and setRunning starts the controller's
 * timer. A timer message leads to tick, which advances the position and returns it to 0 at the
 * loop length, where the second piece stands where the first stood at 0. Changes of the text or
 * mode value arrive through update, and a drag writes the same position with the timer stopped.
 */
#include "framework/ui/widgets/UScrollDisplay.h"

#include <algorithm>

#include "framework/core/CmStr.h"
#include "framework/core/FMessage.h"
#include "framework/ui/graphics/UBitmapFont.h"
#include "framework/ui/graphics/UBrush.h"
#include "framework/ui/graphics/UControllerFacade.h"
#include "framework/ui/graphics/UDrawPort.h"
#include "framework/ui/graphics/UFont.h"
#include "framework/ui/windows/controls/UTextDisplay.h"
#include "framework/ui/views/tree/UScrollView.h"
#include "framework/ui/views/values/UScrollValue.h"
#include "framework/ui/views/values/UValue.h"
#include "framework/ui/views/values/UValueKinds.h"
#include "framework/ui/widgets/UBitmapTextDisplay.h"
#include "framework/ui/widgets/UPressTracking.h"
#include "framework/ui/windows/controller/UController.h"

namespace {

constexpr int32_t kScrollDisplayMaxPosition = 0x7FFFFFFF;
constexpr int32_t kScrollDisplayFastDivisor = 10;
constexpr int32_t kScrollDisplayWrapTurns = 1000;

// The default piece: a transparent, untitled text display of the value's text and its unit, with
// a margin of 3 when aligned left and 1 otherwise.
class UScrollDisplayPiece final : public UTextDisplay {
 public:
  UScrollDisplayPiece(const URectCoords& frame, UValue* value) : UTextDisplay(frame, kTransparent, value, nullptr) {}
  UScrollDisplayPiece(const UScrollDisplayPiece& other) = default;
  CmObject* clone() const override { return new UScrollDisplayPiece(*this); }

  void drawText(UDrawPort& port, const URectCoords& rect) override {
    CmStr shown;
    getText(shown);
    if ((isValueEnabled() || !(style & kHideWhenDisabled)) && !unit.isEmpty()) {
      shown.append(" ");
      shown.appendString(unit);
    }
    UFont drawn = getTextFont();
    drawn.setMode(0);
    port.setFont(drawn);
    port.drawTextInRect(shown.text(), rect, alignment, (alignment & kLeft) ? 3 : 1);
  }
};

}  // namespace

UView* UScrollDisplayDef::createPiece(const URectCoords& rect, UValue* value) {
  return new UScrollDisplayPiece(rect, value);
}

int32_t UScrollDisplayDef::measurePiece(UView* piece) {
  auto* display = dynamic_cast<UTextDisplay*>(piece);
  if (!display) return 0;
  CmStr text;
  display->getText(text);
  return measureTextWidth(display->getTextFont(), text.text());
}

UBitmapScrollDisplayDef::UBitmapScrollDisplayDef(UBitmapFont* font) : font(font) {
  if (font) font->addRef();
}

UBitmapScrollDisplayDef::UBitmapScrollDisplayDef(const UBitmapScrollDisplayDef& other)
    : UScrollDisplayDef(other), font(other.font) {
  if (font) font->addRef();
}

UBitmapScrollDisplayDef::~UBitmapScrollDisplayDef() {
  if (font) font->release();
}

UView* UBitmapScrollDisplayDef::createPiece(const URectCoords& rect, UValue* value) {
  return new UBitmapTextDisplay(rect, 0, value, font, nullptr);
}

int32_t UBitmapScrollDisplayDef::measurePiece(UView* piece) {
  auto* display = dynamic_cast<UBitmapTextDisplay*>(piece);
  if (!display || !font) return 0;
  CmStr text;
  display->getText(text);
  return font->measureText(text.text());
}

UScrollDisplay::UScrollDisplay(const URectCoords& frame, UValue* text, int32_t scrollStyle, UScrollDisplayDef* factory,
                               UValue* mode, const char* name)
    : UControl(frame, name, text), modeValue(mode), factory(factory), scrollStyle(scrollStyle) {
  build(text);
  // Only after build, which supplies a missing mode value and measures the text that the fast
  // start depends on.
  if (getMode() == kFastMode) setPosition(fastStartPosition());
}

UScrollDisplay::UScrollDisplay(const UScrollDisplay& other)
    : UControl(other.getFrame(), other.getName(), other.getValue()),
      gap(other.gap),
      step(other.step),
      interval(other.interval),
      modeValue(other.modeValue),
      factory(other.factory),
      scrollStyle(other.scrollStyle) {
  // build adds this copy's own references to the copied mode value and factory and ends by
  // starting the timer, so the position and a stopped state are put in place afterwards.
  build(other.getValue());
  setPosition(other.getPosition());
  if (!other.isRunning()) setRunning(false);
}

void UScrollDisplay::build(UValue* text) {
  if (!text) {
    auto* own = new UStringValue();
    setValue(own);
    own->release();
  }
  // A given mode value or factory is shared and gains a reference; one made here already has its
  // creator's, so the destructor releases both kinds alike.
  if (modeValue)
    modeValue->addRef();
  else
    modeValue = new UIntValue(0, 1);
  modeValue->addDependent(this);
  if (factory)
    factory->addRef();
  else
    factory = new UScrollDisplayDef;
  const URect size(getWidth(), getHeight());
  first = factory->createPiece(size, getValue());
  second = factory->createPiece(size, getValue());
  auto* strip = new UView(size);
  strip->addSubview(first);
  strip->addSubview(second);
  positionValue = new UScrollValue();
  // A wide limit during construction; layout sets the real one once the text is measured.
  positionValue->setMax(kScrollDisplayMaxPosition);
  // The strip moves with every change, not on the next idle pass.
  positionValue->setImmediateNotify(true);
  scrollView = new UScrollView(size, scrollStyle | kScrollViewStyle, strip);
  scrollView->setHorizontalScrollValue(positionValue);
  scrollView->setAttachment(kAttachAll);
  addSubview(scrollView);
  layout();
  setRunning(true);
}

UScrollDisplay::~UScrollDisplay() {
  running = 0;
  stopTimer();
  factory->release();
  positionValue->release();
  modeValue->removeDependent(this);
  modeValue->release();
}

void UScrollDisplay::layout() {
  if (!first || !second) return;
  const int32_t height = getHeight();
  const int32_t width = factory->measurePiece(first);
  first->setFrame(URect(0, 0, width, height), false);
  // The second copy starts at least one view width along, so at position 0 it is out of sight.
  // With a gap of 10 and a view 200 wide, a text of 300 gives x = 310 and a strip of 610; a text
  // of 80 gives 200 and 280.
  const int32_t x = std::max(width + gap, getWidth());
  second->setFrame(URect(x, 0, x + width, height), false);
  if (UView* strip = scrollView->getContentView()) {
    const int32_t left = strip->getFrame().left;
    strip->setFrame(URect(left, 0, left + x + width, height), false);
  }
  positionValue->setMax(x + width);
}

int32_t UScrollDisplay::getLoopLength() const { return second ? second->getFrame().left : 0; }

int32_t UScrollDisplay::getPosition() const { return positionValue->getValue(); }

void UScrollDisplay::setPosition(int32_t position) { positionValue->setValue(position); }

// The offset at which the first text and its gap end at the view's right edge, where the second
// copy then enters. Text 300, gap 10 and view 200 give 110; a text that is shorter than the view
// even with its gap gives a negative number.
int32_t UScrollDisplay::fastStartPosition() const { return gap + first->getFrame().width() - getWidth(); }

void UScrollDisplay::setFont(const UFont& font) {
  for (UView* piece : {first, second})
    if (auto* display = dynamic_cast<UTextDisplay*>(piece)) display->setFont(font);
  layout();
}

void UScrollDisplay::setBrush(const UBrush& brush) {
  scrollView->setClientBackground(brush);
  for (UView* piece : {first, second})
    if (auto* display = dynamic_cast<UTextDisplay*>(piece)) display->setBackground(brush);
}

int32_t UScrollDisplay::getMode() const { return modeValue->getValue(); }

void UScrollDisplay::setMode(int32_t mode) {
  if (modeValue->getValue() == mode) return;
  modeValue->setValue(mode);
  if (timer) setRunning(true);
}

void UScrollDisplay::stopTimer() {
  if (!timer) return;
  CmObject* stopped = timer;
  // Cleared before the call, so a late message of this timer no longer matches in handleMessage.
  timer = nullptr;
  if (UControllerFacade* controller = UControllerFacade::get()) controller->stopTimer(stopped);
}

// The old timer goes first, so calling this again replaces it and takes up a changed interval or
// mode. An interval of 150 becomes 15 in fast mode. Without a controller, or when it gives no
// timer, the ticker counts as stopped.
void UScrollDisplay::setRunning(bool run) {
  stopTimer();
  running = 0;
  if (!run) return;
  UControllerFacade* controller = UControllerFacade::get();
  const int32_t every = getMode() == kFastMode ? interval / kScrollDisplayFastDivisor : interval;
  timer = controller ? controller->startTimer(this, 0, every) : nullptr;
  running = timer ? 1 : 0;
}

void UScrollDisplay::tick() {
  int32_t next = getPosition() + step;
  if (getMode() == kFastMode) next += 2 * step;
  if (next < getLoopLength()) {
    setPosition(next);
    return;
  }
  // The loop length shows the same picture as 0, so the jump is not seen: with a loop of 310 and a
  // step of 1, 309 is followed by 0. A fast run ends here.
  setPosition(0);
  if (getMode() == kFastMode) {
    running = 0;
    stopTimer();
  }
}

int32_t UScrollDisplay::handleMessage(FMessage& message) {
  if (message.isMessage("Timer")) {
    // A message from a timer already stopped or replaced is consumed without a move.
    if (timer && message.getObject("Timer") == timer) tick();
    return 1;
  }
  return UControl::handleMessage(message);
}

void UScrollDisplay::update(CmObject* changedObject, int32_t code) {
  if (code == kChanged && changedObject && changedObject == getValue()) {
    // New text starts from its beginning and runs again even if a click had stopped the ticker.
    layout();
    setPosition(0);
    setRunning(true);
  } else if (code == kChanged && changedObject == modeValue) {
    if (getMode() == kFastMode) setPosition(fastStartPosition());
    setRunning(true);
  }
  UControl::update(changedObject, code);
}

bool UScrollDisplay::mouseDown(const UPointCoords& where) {
  const bool dragged = UController::instance && UController::instance->waitForDrag();
  if (!dragged) {
    setRunning(!isRunning());
    return true;
  }
  drag(where);
  return true;
}

void UScrollDisplay::drag(const UPointCoords& where) {
  const bool wasRunning = isRunning();
  stopTimer();
  running = 0;
  positionValue->beginEdit();
  const int64_t start = getPosition();
  // The place is taken after every step, also the one that brings the release with the last move.
  for (;;) {
    const int64_t loop = getLoopLength();
    // Pulling left advances the text: from 100, a pointer 20 to the left gives 120. With a loop of
    // 310, pulling right by 20 from 5 gives -15, then 309985, whose remainder is 295. The 64-bit
    // type keeps the added turns from overflowing.
    int64_t next = start + (where.x - getMousePosition().x);
    if (loop > 0) {
      if (next < 0) next += kScrollDisplayWrapTurns * loop;
      // A drag longer than the turns added still lands inside the loop.
      next = (next % loop + loop) % loop;
    }
    if (next != getPosition()) setPosition(static_cast<int32_t>(next));
    if (getMouseButtons() == 0 || !pressTrackingStep()) break;
  }
  positionValue->endEdit();
  if (wasRunning) setRunning(true);
}

void UScrollDisplay::redraw(const URectCoords& rect) { redrawWholeViewNow(*this, rect); }

bool UScrollDisplay::sizeChanged(const URectCoords& oldBounds) {
  const bool handled = UControl::sizeChanged(oldBounds);
  // The view's width takes part in the loop length, so a resize must place the pieces again.
  layout();
  return handled;
}
