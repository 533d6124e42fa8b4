// The switches that show text: UTextSwitch draws its title (the view's name) on a frame of its
// bitmap, on the scheme's button face or on a flat hover face, and with "edit" renames itself in
// place on a double click; UStateTextSwitch draws one text for the on state and one for the off
// state over its frame.
#pragma once

#include <cstdint>

#include "framework/core/CmStr.h"
#include "framework/ui/graphics/UFont.h"
#include "framework/ui/graphics/UPoint.h"
#include "framework/ui/graphics/URect.h"
#include "framework/ui/widgets/USwitch.h"

class UStringValue;
class UTextEdit;

class UTextSwitch : public USwitch {
  CM_DECLARE_CLASS_NAME(UTextSwitch, USwitch)

 public:
  static constexpr const char* kRemoveEditMessage = "Remove EditControl";
  // Room beside the title that sizeToFit keeps.
  static constexpr int32_t kTitleRoom = 25;

  UTextSwitch();
  UTextSwitch(const URectCoords& frame, UBitmap* bitmap, const char* title, int32_t style, UValue* value = nullptr);
  // The title is the title value's text; the switch holds a reference on it.
  UTextSwitch(const URectCoords& frame, UBitmap* bitmap, int32_t style, UValue* value, UStringValue* titleValue);
  UTextSwitch(const UTextSwitch& other);
  ~UTextSwitch() override;

  int32_t handleMessage(FMessage& message) override;
  bool draw(const URectCoords& update) override;
  void redraw(const URectCoords& rect) override;
  bool mouseDown(const UPointCoords& where) override;
  void update(CmObject* changedObject, int32_t code) override;
  void setName(const char* text) override;
  // Grows to the title's width and the room beside it; the margins are not used.
  void sizeToFit(int32_t rightMargin, int32_t bottomMargin) override;

  // Whether the name changed (and was redrawn).
  bool rename(const char* text);
  void setTitleFont(const UFont& font) { titleFont = font; }
  const UFont& getTitleFont() const { return titleFont; }
  void setTextOffset(const UPointCoords& offset) {
    textOffset.x = offset.x;
    textOffset.y = offset.y;
  }
  void setTextAlignment(int32_t alignment) { textAlignment = alignment; }
  int32_t getTextAlignment() const { return textAlignment; }
  UStringValue* getTitleValue() const { return titleValue; }
  UTextEdit* getEditor() const { return editor; }
  // The on state the title draws in.
  bool isShownOn() const;

 private:
  void setUpTitle(const char* title);
  void openEditor();
  void closeEditor();

  UFont titleFont;
  UPoint textOffset;
  UStringValue* titleValue = nullptr;  // one reference
  UTextEdit* editor = nullptr;         // one reference while renaming
  int32_t textAlignment = 0;
};

class UStateTextSwitch : public USwitch {
  CM_DECLARE_CLASS_NAME(UStateTextSwitch, USwitch)

 public:
  UStateTextSwitch();
  UStateTextSwitch(const URectCoords& frame, UBitmap* bitmap, const char* offText, const char* onText, int32_t style,
                   UValue* value = nullptr);
  UStateTextSwitch(const UStateTextSwitch& other) = default;

  bool draw(const URectCoords& update) override;
  void setTextRect(const URectCoords& rect) { textRect = rect; }
  // Which of the two texts the current frame shows.
  bool showsOnText() const;

 private:
  void resetFonts();

  UFont onFont;
  UFont offFont;
  CmStr onText;
  CmStr offText;
  URect textRect;
};
