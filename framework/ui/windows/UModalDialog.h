// UModalDialog: the window kind of dialogs that block the rest of the user interface until they
// close. It owns a default button (Return and Enter press it), lays out the scheme's OK, Cancel
// and help buttons, closes on Esc, can lock its owner window while it lives and runs the platform
// controller's modal loop. `runTemplate` builds the view of a named skin template and runs it in
// a standard dialog in one call.
#pragma once

#include <cstdint>

#include "framework/ui/windows/UWindow.h"
#include "framework/ui/windows/UWindowDisabler.h"

class CmStr;
class UControl;
class UScheme;

class UModalDialog : public UWindow {
  CM_DECLARE_CLASS_NAME(UModalDialog, UWindow)

 public:
  static constexpr const char* kClassName = "QuillmarkModalWindowClass";
  // Any of these bits: a frameless dialog, whose content and buttons sit without margins.
  static constexpr uint32_t kNoMarginStyles = 0x10008200;
  // The dialog's window style for the style it is given.
  static uint32_t dialogStyle(uint32_t given);
  // The native style for a dialog's window style.
  static uint32_t nativeStyleOf(uint32_t windowStyle);

  UModalDialog(const URectCoords& frame, uint32_t style, const char* title = nullptr);
  UModalDialog(const UModalDialog& other);
  ~UModalDialog() override;

  void update(CmObject* changedObject, int32_t code) override;
  UScheme* getScheme() const override;
  bool keyDown(const UKeyCode& key) override;
  bool canClose() override { return true; }
  void close() override;
  bool createNativeWindow() override;
  // Centres the window unless its stored position was applied, then runs the modal loop.
  virtual bool runModal();

  // The old default button loses its look and its reference; null leaves none.
  void setDefaultButton(UControl* button);
  UControl* getDefaultButton() const { return defaultButton; }
  // The scheme's Cancel (unless cancelResult is -2) and OK buttons in the lower right corner; OK
  // becomes the default button. `okPosition` receives the OK button's left and top.
  void addButtons(int32_t okResult, int32_t cancelResult, UPointCoords* okPosition = nullptr);
  // The scheme's text button at the frame, attached as given, added to the dialog and reporting
  // to it under the tag; null when the scheme makes none.
  UControl* addTextButton(const URectCoords& frame, const char* title, int32_t tag, uint32_t attachment);
  // The scheme's help button in the lower left corner, only while online help exists.
  void addHelpButton(const char* topic);
  const UWindowDisabler& getOwnerLock() const { return ownerLock; }

  // Depth first in subview order: the first control below the view with that tag.
  static UControl* findControlByTag(UView* view, int32_t tag);
  // Builds the named template's view with the installed template factory and runs it in a
  // standard dialog. Answers true when the template has no Cancel button or the dialog was
  // confirmed, false without a factory or a view.
  static bool runTemplate(const char* templateName, FController* controller = nullptr, uint32_t style = 0,
                          const char* title = nullptr, UScheme* scheme = nullptr, const char* dialogName = nullptr);

  // The text prompt of the dialogs library above, which installs it at load, for the libraries
  // below it; without one every question counts as cancelled. True when accepted: `text` then
  // holds what was typed, else it is left as it was. Answers the previous prompt.
  using TextPrompt = bool (*)(const char* title, const char* label, const char* initialText, CmStr& text);
  static TextPrompt setTextPrompt(TextPrompt prompt);
  static bool askText(const char* title, const char* label, const char* initialText, CmStr& text);

  // Whether online help exists; the help library switches it on when it starts.
  static void setOnlineHelpAvailable(bool on);
  static bool isOnlineHelpAvailable();

  static intptr_t windowProc(plat::ui::Hwnd hwnd, uint32_t msg, uintptr_t wParam, intptr_t lParam);

 protected:
  UControl* defaultButton = nullptr;  // retained
  UWindowDisabler ownerLock;
  UScheme* previousScheme = nullptr;
  bool positionRestored = false;
  bool closed = false;
  bool running = false;
};
