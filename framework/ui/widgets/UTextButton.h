// UTextButton: a push button the window layer draws, a "Button" child window showing the view's
// title. A click, Space (through the native button's BN_CLICKED) or Return sets the value to its
// maximum, which tells the value's controller. It can be a dialog's default button; the scheme
// makes it as its text-button kind. User-interface thread only.
#pragma once

#include <cstdint>

#include "framework/ui/windows/controls/UDialogControl.h"
#include "platform/ui/GdiConstants.h"
#include "platform/system/Handle.h"

class UTextButton : public UDialogControl {
  CM_DECLARE_CLASS_NAME(UTextButton, UDialogControl)

 public:
  enum Style : int32_t {
    // Becomes its modal dialog's default button when it gains the focus.
    kDefaultOnFocus = 0x1,
  };
  // What sizeToFit adds to the title's width for the button's face.
  static constexpr int32_t kTitlePadding = 25;

  UTextButton();
  // Without a value the button makes its own (0..1).
  UTextButton(const URectCoords& frame, int32_t style, UValue* value, const char* title);
  // Neither the native button nor its font is shared.
  UTextButton(const UTextButton& other);
  ~UTextButton() override;

  int32_t getStyle() const { return style; }
  bool isDefault() const { return defaultButton; }
  // BS_DEFPUSHBUTTON on or off on the native button.
  void setDefault(bool state);
  void setDefaultLook(bool state) override { setDefault(state); }

  void attached(UView* parent) override;
  void detached(UView* parent) override;
  bool sizeChanged(const URectCoords& oldBounds) override;
  // Grows to the title's width in the scheme's label font plus kTitlePadding, keeping the
  // attached edge.
  void sizeToFit(int32_t rightMargin, int32_t bottomMargin) override;
  bool draw(const URectCoords& update) override;
  bool drawBackground(const URectCoords& update) override;
  bool invalidate(const URectCoords& rect) override;
  bool mouseDown(const UPointCoords& where) override;
  bool keyDown(const UKeyCode& key) override;
  void focusGained() override;
  void setName(const char* name) override;
  void enable(bool state) override;
  void update(CmObject* changedObject, int32_t code) override;
  int32_t handleMessage(FMessage& message) override;

  // Puts text and help buttons into the scheme's control factory; done once at load.
  static void registerControlKinds();

 protected:
  // The native button's messages; a view that takes one answers true with its result.
  virtual bool nativeMessage(uint32_t msg, uintptr_t wParam, intptr_t lParam, intptr_t& result);

 private:
  static intptr_t buttonProc(plat::ui::Hwnd hwnd, uint32_t msg, uintptr_t wParam, intptr_t lParam);
  // The value set to its maximum, as a press does.
  void press();
  void destroyNativeButton();

  bool defaultButton = false;
  plat::ui::Hfont fontHandle;
  int32_t style = 0;
};
