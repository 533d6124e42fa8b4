// UPopupSlider: the small slider window a knob, slider or value box opens beside itself while
// the button is still down. It puts the pointer on its handle, lets the pressed button drag it,
// closes at the release and puts the pointer back. A skin may design its content through the
// templates "PopupSliderVertical" and "PopupSliderHorizontal", binding the slider to the name
// "popupSlider"; without them the popup makes its own slider and frame. At most one is open.
#pragma once

#include <cstdint>

#include "framework/ui/graphics/UPoint.h"
#include "framework/ui/views/values/FValueTable.h"
#include "framework/ui/windows/UPopupWindow.h"

class UControl;
class UValue;

class UPopupSlider : public UPopupWindow, public FControllerInterface {
  CM_DECLARE_CLASS_NAME(UPopupSlider, UPopupWindow)

 public:
  // Style bit of the popup: a vertical slider.
  static constexpr int32_t kVertical = 1;
  // The slider's "no-reverse" bit, which the horizontal popup adds.
  static constexpr int32_t kNoReverse = 0x40;
  // The window's short and long side, and the built-in slider's inset.
  static constexpr int32_t kThickness = 20, kLength = 150, kInset = 3;
  static constexpr const char* kSliderName = "popupSlider";
  static constexpr const char* kVerticalTemplate = "PopupSliderVertical";
  static constexpr const char* kHorizontalTemplate = "PopupSliderHorizontal";
  // The handle's length along a slider whose own cannot be asked (a plain slider's).
  static constexpr int32_t kDefaultHandleSize = 16;

  // Makes the slider inside a popup: its frame, the value, the slider style; null to decline.
  using SliderFactory = UView* (*)(const URectCoords& frame, UValue* value, int32_t style);
  // Null unless an application installs one.
  static SliderFactory popupSliderFactory;
  // Makes the border around the popup's own slider (its frame is the popup's bounds). The
  // widgets library installs its dialog frame at load; null leaves the popup without a border.
  using BorderFactory = UView* (*)(const URectCoords& frame);
  static BorderFactory borderFactory;
  // The handle's length of a slider view (a `USlider`'s own, else kDefaultHandleSize); tests may
  // replace it.
  using HandleSizeQuery = int32_t (*)(UView* slider);
  static HandleSizeQuery handleSizeOf;

  UPopupSlider() = default;
  // The value gets a reference of the popup's own.
  UPopupSlider(UValue* value, int32_t style);
  UPopupSlider(const UPopupSlider& other);
  UPopupSlider& operator=(const UPopupSlider&) = delete;
  // Releases the value and, when the popup moved the pointer, puts it back.
  ~UPopupSlider() override;

  // One count and one message handler serve both faces.
  uint32_t release() override { return UPopupWindow::release(); }
  int32_t handleMessage(FMessage& message) override { return UPopupWindow::handleMessage(message); }
  // A template's value of tag 1 that changes sends change 2 to the popup's dependents and closes it.
  void update(CmObject* changedObject, int32_t code) override;
  // Once only: a popup its template closed is not closed again by the loop that ran it.
  void close() override;
  bool isClosed() const { return closed; }

  // The controller face the template is built with.
  void retain() override { addRef(); }
  CmObject* getObject() override { return this; }
  // "popupSlider" answers the popup's value (no new reference).
  UValue* findValue(const char* name) override;
  // A control bound to the popup's value becomes its slider.
  UView* viewCreated(UView* view, CmObject* node) override;

  UView* getSlider() const { return slider; }
  int32_t getSliderStyle() const { return sliderStyle; }
  bool isVerticalPopup() const { return (sliderStyle & kVertical) != 0; }
  // Remembers where the pointer was and moves it onto the handle of the value's position.
  void placePointerOnHandle();

 private:
  void makeOwnContent();

  UView* slider = nullptr;  // a subview (or a subview's descendant)
  UValue* value = nullptr;
  int32_t sliderStyle = 0;
  UPointCoords savedMousePosition{};
  bool pointerMoved = false;
  bool closed = false;
};

// Runs one popup slider for the control's value from its opening to the release of the button:
// an open one closes first; the popup is placed at the screen point (beside it for a vertical
// one, below for a horizontal one), kept on the desktop, and the press goes to its slider. The
// control loses the focus afterwards. Answers what the control's release answers (0 without one).
uint32_t openPopupSlider(UControl* control, const UPointCoords& screenPoint, UValue* value, int32_t style);
