// UOptionMenu: the drop-down choice control. A text display bound to an integer value that shows
// the current choice and, when pressed, pops up all choices (a menu, or a scrolling string list)
// and writes the chosen one back; keys and the wheel step through the choices without a popup.
// User-interface thread only; the press loop keeps a reference on the control, because a
// controller may rebuild its views while the popup dispatches messages.
#pragma once

#include <cstdint>

#include "framework/core/InterfaceIds.h"
#include "framework/ui/graphics/URect.h"
#include "framework/ui/windows/controls/UTextDisplay.h"
#include "framework/ui/widgets/UStyleWords.h"

class IMenu;
class UDrawDevice;
class UMenuValue;

// What a menu value may offer to show its choices itself; the option menu only asks for it and
// hands over the screen point. Nothing in the framework implements it.
class IOptionPopupProvider : public IUnknown {
 public:
  virtual HRESULT popupAt(int32_t x, int32_t y) = 0;

 protected:
  ~IOptionPopupProvider() = default;
};
inline constexpr GUID IID_OptionPopupProvider = guidFromWords(0xE6D7CD01, 0xFD384476, 0x9EEBF970, 0x5C05E337);

// A 5-3-1 pixel triangle centred in the rectangle, in the device's pen: direction 0 left,
// 1 right, 2 up, 3 down.
void drawTriangleGlyph(UDrawDevice& port, const URectCoords& rect, int32_t direction);

class UOptionMenu : public UTextDisplay {
  CM_DECLARE_CLASS_NAME(UOptionMenu, UTextDisplay)

 public:
  enum OptionStyle : int32_t {
    kBorder = 0x1,
    kNoTitle = 0x2,
    kTitleRight = 0x4,
    kSizeDisplay = 0x10,
    kLed = 0x20,
    kTransparentLook = 0x200,
    kNoDropDown = 0x8000,
    kPopDown = 0x10000,
    kCommandMenu = 0x20000,
    kUpdateEnabling = 0x40000,
    kMenuBreak = 0x80000,
    kPopupSelect = 0x100000,
    kRolloverLook = 0x200000,
    kInvisibleLook = 0x400000,
    kHideFirst = 0x800000,
  };
  static constexpr uint8_t kPopupOpen = 0x10;  // display flag while the popup is up
  static constexpr int32_t kButtonWidth = 12;
  static constexpr int32_t kLedButtonWidth = 7;
  // The skin's "style" keywords of an "optmenu" element; the skin builder reads them.
  static const UStyleWord kStyleKeywords[14];

  UOptionMenu();
  // A menu value of its own on the menu (a new empty menu when null).
  UOptionMenu(const URectCoords& frame, int32_t style, IMenu* menu, const char* title, const UFont* font,
              bool tagMode);
  UOptionMenu(const URectCoords& frame, int32_t style, UValue* value, const char* title, const UFont* font);
  UOptionMenu(const UOptionMenu& other);

  // A new menu value on the menu (index mode) takes over the old value's controller and tag.
  void setMenu(IMenu* menu);
  IMenu* getMenu() const;
  // The bound value, or a proxy's target, when it is a menu value.
  UMenuValue* getMenuValue() const;
  void setPopupSize(const URectCoords& size) { popupSize = URect(size); }
  bool isPopupOpen() const { return (customBits & kPopupOpen) != 0; }
  bool has(int32_t bit) const { return (style & bit) != 0; }

  void getText(CmStr& out) const override;
  void updateBounds() override;
  void sizeToFit();
  bool mouseDown(const UPointCoords& where) override;
  bool mouseDownOnBorder(const UPointCoords& where) override;
  bool mouseEnter(const UPointCoords& where) override;
  bool mouseLeave(const UPointCoords& where) override;
  bool mouseMove(const UPointCoords& where) override;
  bool keyDown(const UKeyCode& key) override;
  int32_t handleMessage(FMessage& message) override;
  bool draw(const URectCoords& update) override;
  bool drawBackground(const URectCoords& update) override;
  void drawFocus(bool focused) override;
  void redraw(const URectCoords& rect) override;

 private:
  void applyTitleRule();
  int32_t buttonWidth() const { return has(kLed) ? kLedButtonWidth : kButtonWidth; }
  int32_t dataFieldBorder() const;
  // The value area widened by the drop-down button unless "nodropdown".
  URect fieldRect() const;
  URect dropDownRect() const;
  void drawDropDown(UDrawDevice& port);
  // The title beside the field (left of it with kTitleRight).
  void drawTitle(UDrawPort& port);
  void runPopup();
  void popupList(UMenuValue* menuValue, IMenu* menu, const UPointCoords& where);
  void popupRangeMenu(const UPointCoords& where);
  void step(int32_t direction);

  URect popupSize;
};
