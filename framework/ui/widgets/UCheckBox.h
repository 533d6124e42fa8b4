// Check boxes and radio buttons: a small mark followed by the title, flipping the bound value
// between its minimum and maximum on a click. The framework draws the marks itself: a data field
// with a check glyph or a cross, a round mark, or one of six frames of a bitmap. "On" means the
// value differs from its minimum. User-interface thread only; a press loop keeps a reference on
// its box, because a controller may rebuild its views while the loop dispatches messages.
#pragma once

#include <cstdint>

#include "framework/ui/graphics/UFont.h"
#include "framework/ui/windows/controls/UControl.h"
#include "framework/ui/widgets/UStyleWords.h"

class UBitmap;
class UDrawPort;

class UCheckBoxBase : public UControl {
  CM_DECLARE_CLASS_NAME(UCheckBoxBase, UControl)

 public:
  static constexpr uint16_t kRadioFlag = 0x1;    // a press or key while on changes nothing
  static constexpr uint16_t kOwnFontFlag = 0x2;  // the title uses the box's own font and colour
  static constexpr uint16_t kPushFlag = 0x4;     // a click sends the maximum, then the minimum
  // Room between the mark and the title's left edge.
  static constexpr int32_t kTitleGap = 5;
  // The side of the drawn marks' cell.
  static constexpr int32_t kCellSide = 13;

  // The options of a skin's "checkbox" element; "usefont" asks for the element's font through
  // setFont (which sets its bit). The skin builder reads them.
  static const UStyleWord kOptionWords[3];
  // The style word that makes a "checkbox" element a cross box.
  static constexpr const char* kCrossWord = "cross";

  UCheckBoxBase();
  // A null value binds a new one 0..100.
  UCheckBoxBase(const URectCoords& frame, UValue* value, const char* title);
  UCheckBoxBase(const UCheckBoxBase& other);
  ~UCheckBoxBase() override;

  bool draw(const URectCoords& update) override;
  void redraw(const URectCoords& rect) override;
  bool mouseDown(const UPointCoords& where) override;
  bool keyDown(const UKeyCode& key) override;
  void focusGained() override;
  void focusLost() override;
  void drawFocus(bool focused) override;
  // Mark and title in the label font of the dialog scheme, whatever the box's own font; the
  // margins play no part.
  void sizeToFit(int32_t rightMargin, int32_t bottomMargin) override;

  // --- Added operations, in slot order ------------------------------------------------------
  virtual void setFont(const UFont& font);
  virtual void drawMark(UDrawPort& port);
  virtual int32_t getMarkWidth() const { return 0; }

  bool isRadio() const { return (boxFlags & kRadioFlag) != 0; }
  bool hasOwnFont() const { return (boxFlags & kOwnFontFlag) != 0; }
  bool isPush() const { return (boxFlags & kPushFlag) != 0; }
  void setRadio(bool state) { setBoxFlag(kRadioFlag, state); }
  void setPush(bool state) { setBoxFlag(kPushFlag, state); }
  uint16_t getBoxFlags() const { return boxFlags; }
  const UFont& getTitleFont() const { return titleFont; }
  bool isOn() const { return getIntValue() != getMin(); }
  bool isPressed() const { return (flags & kActive) != 0; }

 protected:
  void setPressed(bool state) { setFlag(kActive, state); }
  // The font the title draws in: the scheme's label font or the own one, coloured for the state.
  UFont shownTitleFont() const;
  // The cell of the drawn marks, centred vertically.
  URect markCell() const;
  // Invalidates and asks the window to paint at once, so the parent's background shows through.
  void repaintThrough();

 private:
  void setBoxFlag(uint16_t bit, bool state) { boxFlags = state ? (boxFlags | bit) : (boxFlags & ~bit); }
  // Whether the press ended inside.
  bool trackBoxPress();
  void userSet(int32_t number);

  UFont titleFont;
  uint16_t boxFlags = 0;
};

// A data field with a check glyph.
class UCustomCheckBox : public UCheckBoxBase {
  CM_DECLARE_CLASS_NAME(UCustomCheckBox, UCheckBoxBase)

 public:
  UCustomCheckBox() = default;
  UCustomCheckBox(const URectCoords& frame, UValue* value, const char* title) : UCheckBoxBase(frame, value, title) {}
  UCustomCheckBox(const UCustomCheckBox& other) = default;

  void drawMark(UDrawPort& port) override;
  int32_t getMarkWidth() const override { return kCellSide; }

  // The three strokes of the check glyph inside the rectangle.
  static void drawCheckGlyph(UDrawPort& port, const URectCoords& rect);
};

// A round mark with a dot; only the user's switching on counts.
class UCustomRadioButton : public UCheckBoxBase {
  CM_DECLARE_CLASS_NAME(UCustomRadioButton, UCheckBoxBase)

 public:
  UCustomRadioButton() { setRadio(true); }
  UCustomRadioButton(const URectCoords& frame, UValue* value, const char* title);
  UCustomRadioButton(const UCustomRadioButton& other) = default;

  void drawMark(UDrawPort& port) override;
  int32_t getMarkWidth() const override { return kCellSide; }
};

class UCheckBox : public UCustomCheckBox {
  CM_DECLARE_CLASS_NAME(UCheckBox, UCustomCheckBox)

 public:
  UCheckBox() = default;
  // Sized to fit its title.
  UCheckBox(const URectCoords& frame, UValue* value, const char* title);
  UCheckBox(const UCheckBox& other) = default;

  // The scheme's check box and radio button kinds come from here.
  static void registerControlKinds();
};

class URadioButton : public UCustomRadioButton {
  CM_DECLARE_CLASS_NAME(URadioButton, UCustomRadioButton)

 public:
  URadioButton() = default;
  // Sized to fit its title.
  URadioButton(const URectCoords& frame, UValue* value, const char* title);
  URadioButton(const URadioButton& other) = default;
};

// A data field with the scheme's cross. Not registered: it answers as UCheckBoxBase, and a clone
// is a plain UCheckBoxBase.
class UCrossCheckBox : public UCheckBoxBase {
 public:
  UCrossCheckBox() = default;
  UCrossCheckBox(const URectCoords& frame, UValue* value, const char* title) : UCheckBoxBase(frame, value, title) {}
  UCrossCheckBox(const UCrossCheckBox& other) = default;

  void drawMark(UDrawPort& port) override;
  int32_t getMarkWidth() const override { return kCellSide; }
};

// One of six frames stacked in a bitmap: off, off pressed, off disabled, on, on pressed, on
// disabled. Not registered, as UCrossCheckBox.
class UBitmapCheckBox : public UCheckBoxBase {
 public:
  static constexpr int32_t kFrameCount = 6;

  UBitmapCheckBox() = default;
  UBitmapCheckBox(const URectCoords& frame, UValue* value, const char* title, UBitmap* bitmap);
  UBitmapCheckBox(const UBitmapCheckBox& other);
  ~UBitmapCheckBox() override;

  void redraw(const URectCoords& rect) override;
  void drawMark(UDrawPort& port) override;
  int32_t getMarkWidth() const override;

  UBitmap* getBitmap() const { return markBitmap; }
  // The frame the state shows.
  int32_t getFrameIndex() const;

 private:
  UBitmap* markBitmap = nullptr;  // one reference
};

// Sized to fit at construction.
class UBitmapRadioButton : public UBitmapCheckBox {
 public:
  UBitmapRadioButton() { setRadio(true); }
  UBitmapRadioButton(const URectCoords& frame, UValue* value, const char* title, UBitmap* bitmap);
  UBitmapRadioButton(const UBitmapRadioButton& other) = default;
};
