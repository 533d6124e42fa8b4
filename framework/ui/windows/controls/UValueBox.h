// UValueBox: a number field. It shows its value as text and edits it by typing (a text-edit cell
// of its own), with small up and down arrows at its right, by clicking or dragging on the text,
// with the wheel and the keyboard, and optionally through a 7-pixel value bar under the text or a
// popup slider. How a plain click acts is the process-wide value-box mode. USegmentedValueBox
// keeps the value's text for looks that draw it in segments. User-interface thread only.
#pragma once

#include <cstdint>

#include "framework/core/CmStr.h"
#include "framework/ui/windows/controls/UTextDisplay.h"
#include "framework/ui/windows/controls/UTextEditCell.h"

class UValue;

// What a value box asks of the application's preference manager: one list preference. The
// application installs its manager at start-up; until then nothing is offered.
class IListPreferenceHost {
 public:
  // The callback hears the preference's value: loading copies it into the program, saving copies
  // the program's state into it.
  using Sync = void (*)(UValue* preference, bool loading, int32_t id);
  struct ListPreference {
    const char* title;
    const char* const* texts;
    int32_t count;
    const char* attributeGroup;
    const char* attributeName;
    const char* const* folders;  // the folder path, outermost first
    int32_t folderCount;
    Sync sync;
    int32_t id;
  };
  virtual void addListPreference(const ListPreference& preference) = 0;

  // The installed manager, or null.
  static IListPreferenceHost* get();
  // Null removes it; answers the one installed before. The caller keeps it alive while installed.
  static IListPreferenceHost* install(IListPreferenceHost* host);

 protected:
  ~IListPreferenceHost() = default;
};

class UValueBox : public UTextDisplay {
  CM_DECLARE_CLASS_NAME(UValueBox, UTextDisplay)

 public:
  // The box's own style bits beside the display's; the comment gives the skin's option name.
  enum BoxStyle : int32_t {
    kBorder = 0x1,                 // "border"
    kTitleRight = 0x4,             // "title-right"
    kLed = 0x20,                   // "led"
    kNoNavigation = 0x100,         // "no-navigation": Return keeps the focus
    kBarTransparent = 0x200,       // "transparent": the bar's surroundings are not filled
    kNoUpDown = 0x8000,            // "no-updown"
    kPopupSlider = 0x10000,        // "popup-slider"
    kPopupVertiSlider = 0x20000,   // "popup-verti-slider"
    kNoSlider = 0x40000,           // "no-slider": Alt+click opens no popup slider
    kHorizValueBar = 0x80000,      // "horiz-valuebar"
    kBilinear = 0x100000,          // "bilinear": the bar fills from its centre
    kCloseOnReturn = 0x200000,     // Return or Escape closes the window
  };
  static constexpr int32_t kPopupBits = kPopupSlider | kPopupVertiSlider;
  // The arrow column's width, the bar's height and the zone above the bounds' bottom it takes.
  static constexpr int32_t kArrowWidth = 10, kLedArrowWidth = 7, kBarHeight = 7, kBarZone = 6;

  // The process-wide click modes.
  enum Mode : int32_t { kTextInput = 0, kStepOnClick = 1, kStepOnDrag = 2, kModeCount = 3 };
  static void setValueBoxMode(int32_t mode);
  static int32_t getValueBoxMode();
  // The setting's texts ("Textinput on Left-Click", ...); null outside the modes.
  static const char* valueBoxModeText(int32_t mode);
  // The setting's texts and the preference's ("Text Input on Left-Click"); false for others.
  static bool valueBoxModeFromText(const char* text, int32_t& mode);
  // "General"/"ValueBox Mode" of the process-wide defaults: read into the mode (unknown or missing
  // texts leave it), written with the setting's text.
  static void loadValueBoxModeSetting();
  static void storeValueBoxModeSetting();
  // The preference "Value Box/Time Control Mode" under "Editing"/"Controls", callback id 123;
  // nothing without a preference manager.
  static constexpr int32_t kPreferenceId = 123;
  static void registerValueBoxPreference();
  static void syncValueBoxPreference(UValue* preference, bool loading, int32_t id);

  UValueBox();
  // Binds the value (a new one 0..100 when null).
  UValueBox(const URectCoords& frame, int32_t style, UValue* value, const char* title, int32_t fieldWidth = -1);
  // An integer value of its own, set to initial without a queued change notice.
  UValueBox(const URectCoords& frame, int32_t style, int32_t initial, int32_t minimum, int32_t maximum,
            const char* title, int32_t fieldWidth = -1);
  // The copy gets a cell of its own, bound to it.
  UValueBox(const UValueBox& other);
  ~UValueBox() override;

  // --- Control, view and display operations --------------------------------------------------
  void update(CmObject* changedObject, int32_t code) override;
  int32_t handleMessage(FMessage& message) override;
  bool draw(const URectCoords& update) override;
  bool drawBackground(const URectCoords& update) override;
  void redraw(const URectCoords& rect) override;
  bool mouseDown(const UPointCoords& where) override;
  bool keyDown(const UKeyCode& key) override;
  bool keyUp(const UKeyCode& key) override;
  bool wantsFocus() const override;
  void focusGained() override;
  void focusLost() override;
  void drawFocus(bool focused) override;
  void updateBounds() override;
  bool mouseDownOnBorder(const UPointCoords& where) override;
  void setValue(UValue* value) override;
  void attached(UView* parent) override;
  void detached(UView* parent) override;
  void sizeToFit();
  using UTextDisplay::sizeToFit;

  // --- Box operations ------------------------------------------------------------------------
  // One edit bracket of a step, only for values that bracket their edits.
  void beginStep();
  void endStep();
  // Large unstepped ranges move by n per cent of the range; others by |n| increments.
  void stepBy(int32_t n);
  // The popup slider for the value, below the field (horizontal) or right of it.
  void openPopup(bool horizontal);
  // 0 unpressed, 1 up pressed, 2 down pressed.
  void drawArrows(int32_t state);
  void drawValueBar();
  // The bar below the bounds and its handle for the value's position.
  URect valueBarRect() const;
  URect valueBarHandleRect() const;
  // The up and down buttons beside the bounds.
  URect upButtonRect() const;
  URect downButtonRect() const;

  UTextEditCell& getCell() { return cell; }
  bool hasUpDown() const { return (style & kNoUpDown) == 0; }
  bool hasValueBar() const { return (style & kHorizValueBar) != 0; }
  int32_t arrowWidth() const { return isLed() ? kLedArrowWidth : kArrowWidth; }

 private:
  void setUp();
  // The typing press: the box takes the keyboard focus, which opens the cell.
  bool pressCell();
  // A step of the arrows and keys: +1 up, -1 down, turned round for reversed values.
  void stepOnce(bool up);
  bool isReversedValue() const;
  bool trackArrows(const UPointCoords& where);
  void trackMiddle(const UPointCoords& where);
  void trackClickSteps(bool up);
  void trackDragSteps();

  UTextEditCell cell;
};

// Keeps the value's text for looks that draw it in segments; draws only its background here.
class USegmentedValueBox : public UTextDisplay {
  CM_DECLARE_CLASS_NAME(USegmentedValueBox, UTextDisplay)

 public:
  USegmentedValueBox(const URectCoords& frame, int32_t style, const char* title, UValue* value);
  USegmentedValueBox(const USegmentedValueBox& other) = default;

  void update(CmObject* changedObject, int32_t code) override;
  bool draw(const URectCoords& update) override;
  bool keyDown(const UKeyCode& key) override;
  bool mouseDown(const UPointCoords& where) override;
  void redraw(const URectCoords& rect) override;
  void focusLost() override;
  // Segment looks draw the text; the plain box draws none.
  void drawText(UDrawPort& port, const URectCoords& rect) override;

 protected:
  void refreshSegmentText();

  CmStr segmentText;
  CmStr secondText;
  int32_t counter = 0;
};
