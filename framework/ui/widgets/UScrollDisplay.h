// UScrollDisplay: a ticker. It shows a text value in a one-line strip and scrolls it sideways
// without end, the text followed by a gap and a second copy so that the loop has no seam. A mode
// value of 1 makes one fast run that stops back at the start. A click stops or restarts the
// scrolling; a drag moves the text by hand. The two text pieces come from a factory
// (UScrollDisplayDef), so the same ticker can show system-font or bitmap-font text.
// User-interface thread only; the timer's "Timer" message arrives on that thread.
#pragma once

#include <cstdint>

#include "framework/core/CmObject.h"
#include "framework/ui/graphics/URect.h"
#include "framework/ui/windows/controls/UControl.h"

class UBitmapFont;
class UBrush;
class UFont;
class UScrollValue;
class UScrollView;
class UValue;
class UView;

// Makes the ticker's text pieces: transparent text displays of the value's text.
class UScrollDisplayDef : public CmObject {
  CM_CLASS_NAME_OPERATIONS(UScrollDisplayDef, CmObject)
  // A fresh default factory of the class.
  CmObject* clone() const override { return new UScrollDisplayDef; }

 public:
  UScrollDisplayDef() = default;
  UScrollDisplayDef(const UScrollDisplayDef& other) = default;

  // A new view (one reference for the caller) showing the value's text.
  virtual UView* createPiece(const URectCoords& rect, UValue* value);
  // The width in pixels of the piece's text, without its unit; 0 for a view of another kind.
  virtual int32_t measurePiece(UView* piece);
};

// Pieces drawn with a bitmap font (retained).
class UBitmapScrollDisplayDef : public UScrollDisplayDef {
  CM_CLASS_NAME_OPERATIONS(UBitmapScrollDisplayDef, UScrollDisplayDef)
  CmObject* clone() const override { return new UBitmapScrollDisplayDef(nullptr); }

 public:
  explicit UBitmapScrollDisplayDef(UBitmapFont* font);
  UBitmapScrollDisplayDef(const UBitmapScrollDisplayDef& other);
  UBitmapScrollDisplayDef& operator=(const UBitmapScrollDisplayDef&) = delete;
  ~UBitmapScrollDisplayDef() override;

  UView* createPiece(const URectCoords& rect, UValue* value) override;
  int32_t measurePiece(UView* piece) override;
  UBitmapFont* getFont() const { return font; }

 private:
  UBitmapFont* font;  // counted, may be null
};

class UScrollDisplay : public UControl {
  CM_CLASS_NAME_OPERATIONS(UScrollDisplay, UControl)
  CmObject* clone() const override { return new UScrollDisplay(*this); }

 public:
  static constexpr int32_t kDefaultGap = 10;
  static constexpr int32_t kDefaultStep = 1;
  static constexpr int32_t kDefaultInterval = 150;
  // Mode 1 ticks ten times as often and moves three steps a tick.
  static constexpr int32_t kFastMode = 1;
  // What the ticker adds to the scroll view's style: the content covers the client and every
  // scroll repaints.
  static constexpr int32_t kScrollViewStyle = 0x480;

  // A null text value makes a text value of its own, a null factory a default one, a null mode
  // value an integer 0..1. The ticker runs from here.
  UScrollDisplay(const URectCoords& frame, UValue* text, int32_t scrollStyle, UScrollDisplayDef* factory,
                 UValue* mode, const char* name);
  // The same settings and shared values and factory, with inner views of its own.
  UScrollDisplay(const UScrollDisplay& other);
  UScrollDisplay& operator=(const UScrollDisplay&) = delete;
  ~UScrollDisplay() override;

  // Given to both pieces when they are text displays; laid out again.
  void setFont(const UFont& font);
  void setBrush(const UBrush& brush);
  void setMode(int32_t mode);
  int32_t getMode() const;
  // True (re)starts the timer at the mode's interval; false stops it.
  void setRunning(bool run);
  bool isRunning() const { return running != 0; }

  void setGap(int32_t pixels) { gap = pixels; }
  void setStep(int32_t pixels) { step = pixels; }
  void setInterval(int32_t milliseconds) { interval = milliseconds; }
  int32_t getStep() const { return step; }
  int32_t getInterval() const { return interval; }
  // The horizontal offset into the strip; a new one is clamped to the strip.
  int32_t getPosition() const;
  void setPosition(int32_t position);
  // Where the second copy starts: the loop's length.
  int32_t getLoopLength() const;
  UView* getPiece(int32_t index) const { return index == 0 ? first : index == 1 ? second : nullptr; }
  UScrollView* getScrollView() const { return scrollView; }
  UScrollDisplayDef* getFactory() const { return factory; }
  UValue* getModeValue() const { return modeValue; }

  int32_t handleMessage(FMessage& message) override;
  void update(CmObject* changedObject, int32_t code) override;
  bool mouseDown(const UPointCoords& where) override;
  void redraw(const URectCoords& rect) override;
  bool sizeChanged(const URectCoords& oldBounds) override;
  // One timer tick's move.
  void tick();
  void layout();

 private:
  void build(UValue* text);
  void stopTimer();
  void drag(const UPointCoords& where);
  int32_t fastStartPosition() const;

  int32_t gap = kDefaultGap;
  int32_t step = kDefaultStep;
  int32_t interval = kDefaultInterval;
  uint8_t running = 0;
  UValue* modeValue = nullptr;            // counted, a dependent of it
  UScrollView* scrollView = nullptr;      // a subview
  UScrollValue* positionValue = nullptr;  // counted
  UView* first = nullptr;                 // in the strip
  UView* second = nullptr;                // in the strip
  CmObject* timer = nullptr;              // the controller's
  UScrollDisplayDef* factory = nullptr;   // counted
  int32_t scrollStyle = 0;
};
