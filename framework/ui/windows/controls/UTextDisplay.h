// UTextDisplay: a control that shows its value as one line of text in a data field, with a unit
// after it and an optional label (the view's name) beside the field. Value boxes, option menus,
// pop-ups and key-command fields derive from it; UTextEdit makes it editable. User-interface
// thread only.
#pragma once

#include <cstdint>

#include "framework/core/CmStr.h"
#include "framework/ui/graphics/UBrush.h"
#include "framework/ui/graphics/UFont.h"
#include "framework/ui/windows/controls/UControl.h"

class UDrawPort;
class UColor;

class UTextDisplay : public UControl {
  CM_DECLARE_CLASS_NAME(UTextDisplay, UControl)

 public:
  enum Style : int32_t {
    kFramed = 0x1,
    kNoAutoFieldWidth = 0x2,
    kFieldOnRight = 0x4,
    kHideWhenDisabled = 0x8,
    kFollowFrameWidth = 0x10,
    kLedLook = 0x20,
    kFontInFieldColor = 0x40,
    kEllipsis = 0x80,
    kReturnKeepsFocus = 0x100,
    kTransparent = 0x200,
    kShowDefaultColor = 0x400,
    kEditOnDoubleClick = 0x800,
    kToolTipIsText = 0x1000,
    kInvisible = 0x2000,
    kAcceptsDrop = 0x4000,
    kLive = 0x8000,
    kReturnAlwaysNotifies = 0x10000,
    kReturnClosesWindow = 0x20000,
  };
  enum Alignment : uint8_t { kLeft = 0x01, kRight = 0x02, kTop = 0x10, kBottom = 0x20 };
  enum CustomBit : uint8_t { kCustomBackground = 1, kCustomFont = 2 };
  static constexpr int32_t kDefaultFieldWidth = 100;

  // Without a value the display binds a new empty text value. A labelled display without
  // kNoAutoFieldWidth and a negative field width gets its field width here.
  UTextDisplay(const URectCoords& frame, int32_t style, UValue* value, const char* name, int32_t fieldWidth = -1);
  UTextDisplay(const UTextDisplay& other) = default;

  // --- Display operations, in slot order -----------------------------------------------------
  virtual void setFont(const UFont& newFont);
  virtual void setAlignment(uint8_t newAlignment);
  virtual void setBackground(const UBrush& brush);
  virtual void setStyle(int32_t newStyle);
  virtual int32_t getStyle() const { return style; }
  // At most the frame width; the field is laid out again.
  virtual void setFieldWidth(int32_t width);
  // The value's text; empty while the value is disabled under kHideWhenDisabled.
  virtual void getText(CmStr& out) const;
  // Parsed by an enabled value (and told to its controller).
  virtual void setText(const char* text);
  virtual void setUnit(const char* text);
  virtual UFont getTextFont() const;
  virtual void drawText(UDrawPort& port, const URectCoords& rect);

  // --- Control and view operations -----------------------------------------------------------
  bool offersValue() override { return false; }
  bool draw(const URectCoords& update) override;
  bool drawBackground(const URectCoords& update) override;
  void drawFocus(bool focused) override;
  int32_t handleMessage(FMessage& message) override;
  bool mouseDown(const UPointCoords& where) override;
  bool mouseEnter(const UPointCoords& where) override;
  void redraw(const URectCoords& rect) override;
  void setEnabled(bool enabled) override;
  bool setFrame(const URectCoords& newFrame, bool redraw) override;
  bool sizeChanged(const URectCoords& oldBounds) override;
  void updateBounds() override;
  // Dropped text is taken only with kAcceptsDrop.
  bool dragEnter(const UPointCoords& where, CmObject* data) override;
  bool dragOver(const UPointCoords& where, CmObject* data) override;
  int32_t drop(const UPointCoords& where, CmObject* data) override;
  // The label and the field side by side, from the edge kFieldOnRight keeps.
  void sizeToFit();
  using UView::sizeToFit;
  // A changed label is drawn again.
  virtual void setTitle(const char* title);

  uint8_t getAlignment() const { return alignment; }
  int32_t getFieldWidth() const { return fieldWidth; }
  const char* getUnit() const { return unit.text(); }
  const UBrush& getBackgroundBrush() const { return background; }
  const UFont& getFont() const { return font; }
  // The gap between the field's edge and its text: none for an unframed transparent field.
  int32_t textMargin() const;
  // The label's text width in the label font.
  int32_t labelWidth() const;
  // What a framed field adds around the label and field (the frame on both sides).
  int32_t frameAllowance() const;

  // The family's named colours, each made once from the loaded skin.
  static const UColor& defaultValueColor();
  static const UColor& ledGadgetColor();

 protected:
  bool hasLabel() const;
  bool isLed() const { return (style & kLedLook) != 0; }
  UFont labelFont() const;
  // Where the label is drawn, in local coordinates.
  URect labelRect() const;
  // The label beside the field, in the label font.
  void drawLabel(UDrawPort& port);
  // The focus mark around the label: cleared with the parent's background, dotted while focused.
  // True when it cleared the mark.
  bool drawFocusMark(UDrawPort& port, const URectCoords& mark, bool focused);

  UFont font;
  UBrush background;
  uint8_t alignment = 0;
  uint8_t customBits = 0;
  int32_t style = 0;
  int32_t fieldWidth = -1;
  CmStr unit;
};
