// UComboBox: a text field with a drop-down list. A text edit on the combo's own text value fills
// the control but for a drop button 13 pixels wide at its right edge; the button (or the Down
// Arrow key) pops up the choices of a second value, the list value, and the chosen choice's text
// goes into the text value. Skins make it as the control class "combobox". User-interface thread
// only; the popups run modal loops of the platform layer.
#pragma once

#include <cstdint>

#include "framework/ui/windows/controls/UControl.h"
#include "framework/ui/widgets/UStyleWords.h"

class UFont;
class UUpDownBox;

class UComboBox : public UControl {
  CM_DECLARE_CLASS_NAME(UComboBox, UControl)

 public:
  enum Flag : int32_t {
    kUpdateTargetOnSelect = 0x1,  // a choice from the list tells the text value's controller
  };
  static constexpr int32_t kButtonWidth = 13;
  static constexpr int32_t kDropButtonTag = 100;
  static constexpr int32_t kDefaultPopupHeight = 100;
  static constexpr uint32_t kListStyle = 0x41C0012;

  // The words of the skin's "style" attribute that clear a flag, found anywhere in the text.
  static const UStyleWord kClearingWords[1];

  UComboBox();
  // A text edit of that style on the text value becomes the edit view.
  UComboBox(const URectCoords& frame, int32_t style, UValue* textValue, UValue* listValue, const char* name);
  // The given view (or none) becomes the edit view.
  UComboBox(const URectCoords& frame, UValue* textValue, UValue* listValue, UView* editView);
  UComboBox(const UComboBox& other);
  ~UComboBox() override;

  // A combo from a skin element: a width or height of 0 takes the scheme's data-field size; the
  // style text may clear the update-target flag; the alignment and font go to the edit view.
  static UComboBox* createFromSkin(const URectCoords& rect, int32_t style, const char* styleText, UValue* textValue,
                                   UValue* listValue, uint8_t alignment, const UFont* font);

  void update(CmObject* changedObject, int32_t code) override;
  bool keyDown(const UKeyCode& key) override;
  void focusGained() override;
  // Passed to the edit view when it is a text display.
  virtual void setFont(const UFont& font);

  // Takes the caller's reference; a previous edit view that is a subview goes.
  void setEditView(UView* view);
  UView* getEditView() const { return editView; }
  void setListValue(UValue* value);
  UValue* getListValue() const { return listValue; }
  UValue* getTextValue() const { return getValue(); }
  UUpDownBox* getDropButton() const { return dropButton; }
  // Passed to the edit view when it is a text edit.
  void setAlignment(uint8_t alignment);
  bool getUpdateTarget() const { return (flags32 & kUpdateTargetOnSelect) != 0; }
  void setPopupHeight(int32_t height) { popupHeight = height; }
  int32_t getPopupHeight() const { return popupHeight; }

  // Pops up the list value's choices (its menu, else a list of its numbers' texts) below the
  // combo: the chosen index, or a negative number (-1 without a list value).
  int32_t openList();
  // The list value's numbers as a menu with the current text checked: the chosen index, or a
  // negative number.
  int32_t openValueMenu();

 private:
  void addDropButton();
  URect editFrame() const;
  // The combo's bottom-left corner on the screen.
  UPointCoords popupPoint() const;
  int32_t openMenuOfValue();
  int32_t openNumberList();

  UValue* listValue = nullptr;  // one reference
  UView* editView = nullptr;    // a subview
  UUpDownBox* dropButton = nullptr;
  int32_t popupHeight = kDefaultPopupHeight;
  int32_t flags32 = kUpdateTargetOnSelect;
};
