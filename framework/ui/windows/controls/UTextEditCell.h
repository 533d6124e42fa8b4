// UTextEditCell: the part of a UTextEdit (or a value box) that owns the native edit field while the user types:
// the field itself, its font and brush, the text being edited and the length limit. It routes the
// field's keys, clicks, typing and pasting through the framework. User-interface thread only.
#pragma once

#include <cstdint>
#include <string>

#include "framework/core/CmObject.h"
#include "framework/core/CmStr.h"
#include "framework/ui/graphics/UBrush.h"
#include "platform/ui/GdiConstants.h"
#include "platform/system/Handle.h"
#include "platform/ui/WinConstants.h"

class FMessage;
class UFont;
class UTextDisplay;
class UValue;
struct UKeyCode;
struct URectCoords;

class UTextEditCell : public CmObject {
  CM_DECLARE_CLASS_NAME(UTextEditCell, CmObject)

 public:
  enum Flag : int32_t {
    kReturnKeepsFocus = 0x1,
    kPassword = 0x2,
    kEnding = 0x4,
    kLive = 0x8,
    kReturnAlwaysNotifies = 0x10,
    kReturnClosesWindow = 0x20,
  };

  UTextEditCell() = default;
  // Text, brush, flags and limit; never the native field, its font or brush, owner or value.
  UTextEditCell(const UTextEditCell& other);
  UTextEditCell& operator=(const UTextEditCell&) = delete;
  ~UTextEditCell() override;

  // Neither is counted; the text becomes the value's.
  void bind(UTextDisplay* newOwner, UValue* newValue);
  // Opens the native field over the owner's text line (only with an enabled value and a window).
  void beginEdit(const UFont& font, const UBrush& brush, uint8_t alignment);
  // Closes the field and commits a changed text to the value.
  void endEdit();
  // The field's whole text while editing, else the stored text.
  std::string getText() const;
  void setText(const char* text);
  // The stored text follows the value; false without the field.
  bool refreshFromValue();
  // A live edit hands the field's text to the value at once.
  void textChanged();
  bool isAtLimit() const;
  void truncateToLimit();
  bool keyDown(const UKeyCode& key);
  // After a commit by Return: the focus moves on unless Return keeps it.
  void leave();
  void drawBackground(const URectCoords& rect);
  int32_t handleMessage(FMessage& message) override;

  bool isEditing() const { return static_cast<bool>(field); }
  plat::ui::Hwnd getField() const { return field; }
  int32_t getFlags() const { return flags; }
  void setFlag(int32_t flag, bool on) { flags = on ? (flags | flag) : (flags & ~flag); }
  // -1 for none.
  void setLengthLimit(int32_t limit) { lengthLimit = limit; }
  const UBrush& getBrush() const { return background; }
  // True while a commit by Return runs.
  static bool isCommittingByReturn() { return committingByReturn; }

 private:
  static intptr_t fieldProc(plat::ui::Hwnd hwnd, uint32_t msg, uintptr_t wParam, intptr_t lParam);
  intptr_t handleFieldMessage(uint32_t msg, uintptr_t wParam, intptr_t lParam);
  // The end of an edit once the field is gone: its objects go, a changed text is committed.
  void finishEdit(const std::string& typed);
  // Answers the window's colour request for the field.
  int32_t fillColours(FMessage& message);

  // The edit class's own procedure, replaced on every field.
  static plat::ui::WndProc editClassProc;
  static bool committingByReturn;

  UTextDisplay* owner = nullptr;
  UValue* value = nullptr;
  UBrush background;
  uint32_t textColour = 0;
  plat::ui::Hwnd field;
  plat::ui::Hfont fieldFont;
  plat::ui::Hbrush fieldBrush;
  int32_t flags = 0;
  CmStr text;
  int32_t lengthLimit = -1;
};
