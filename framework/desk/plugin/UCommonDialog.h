// The framework's one-call modal prompts: a text, a password, an integer, a float, a choice from
// a list, a name and password pair, and a native text prompt for code that holds only a window
// handle. Each prompt builds a UCommonDialog, lays out its controls with the dialog scheme's
// metrics, runs the modal loop and copies the result out only when the user accepted; a cancelled
// prompt leaves every output as it was. The layout functions build a prompt's content into any
// view without running it, so a page can show exactly what the dialog shows. At load the login
// prompt becomes the HTTP client's login dialog and the text prompt the windows' text prompt.
// User-interface thread only.
#pragma once

#include <cstdint>

#include "framework/core/CmStr.h"
#include "framework/ui/windows/UModalDialog.h"
#include "platform/system/Handle.h"

class UControl;
class UFrame;
class UView;

// A modal dialog that remembers whether its buttons accepted it: a value with tag 1 accepts and
// closes, one with tag -1 closes.
class UCommonDialog : public UModalDialog {
  CM_DECLARE_CLASS_NAME(UCommonDialog, UModalDialog)

 public:
  // Or-ed into every common dialog's style: the title bar with its system menu and a stored
  // location, with the window layer's own bits passed through.
  static constexpr uint32_t kStyleBits = 0x800420F2;

  UCommonDialog(const URectCoords& frame, const char* title, uint32_t style);
  UCommonDialog(const UCommonDialog& other) = default;

  void update(CmObject* changedObject, int32_t code) override;
  bool isAccepted() const { return accepted; }

 private:
  bool accepted = false;
};

// The kinds of prompt, for their dialog frames.
enum class UPromptKind : int32_t { kText, kPassword, kInteger, kFloat, kChoice, kLogin };

// What a prompt's layout made: the frame and the input controls (first gets the focus). The
// login prompt's message label is null without a message.
struct UPromptLayout {
  UFrame* frame = nullptr;
  UControl* input = nullptr;
  UControl* second = nullptr;  // the login prompt's password field
  UView* message = nullptr;    // the login prompt's message
};

// The frame a prompt's dialog is created with, from the dialog scheme's metrics.
URectCoords promptDialogFrame(UPromptKind kind);

// Each lays the prompt's frame and controls into the view, which has the dialog's client size;
// the view owns what is added. The values bound are new ones of the controls.
UPromptLayout layoutTextPrompt(UView& client, const char* label, const char* initialText, bool password);
UPromptLayout layoutIntegerPrompt(UView& client, const char* label, int32_t initial, int32_t minimum,
                                  int32_t maximum);
UPromptLayout layoutFloatPrompt(UView& client, const char* label, float initial, float minimum, float maximum);
// `items` ends with a null entry; null offers none.
UPromptLayout layoutChoicePrompt(UView& client, const char* label, const char* initialText,
                                 const char* const* items);
UPromptLayout layoutLoginPrompt(UView& client, const char* message, const char* initialName,
                                const char* initialPassword);

// The whole dialog of the text and the login prompt with its OK and Cancel buttons and the focus
// on the first field, not yet run; the caller releases it.
UCommonDialog* makeTextInputDialog(const char* title, const char* label, const char* initialText, bool password,
                                   UPromptLayout* layout = nullptr);
UCommonDialog* makeLoginDialog(const char* title, const char* message, const char* initialName,
                               const char* initialPassword, UPromptLayout* layout = nullptr);

// True when accepted; the field's text is copied to `outText` only then.
bool runTextInputDialog(const char* title, const char* label, const char* initialText, CmStr& outText,
                        bool password = false);
bool runPasswordDialog(const char* title, const char* label, const char* initialText, CmStr& outText);
// The value when accepted, else 0 (also where 0 lies outside the range).
int32_t runIntegerDialog(const char* title, const char* label, int32_t initial, int32_t minimum, int32_t maximum);
float runFloatDialog(const char* title, const char* label, float initial, float minimum, float maximum);
// `items` ends with a null entry.
bool runChoiceDialog(const char* title, const char* label, const char* initialText, CmStr& outText,
                     const char* const* items);
// A null message leaves the first row empty. Both texts are copied out only when accepted.
bool runLoginDialog(const char* title, const char* message, const char* initialName, const char* initialPassword,
                    CmStr& outName, CmStr& outPassword);

// A small dialog of framework controls laid out in dialog units of the parent's font, at the
// parent's top-left corner plus (20, 40): a label (tag 100), an edit field holding the buffer's
// text (101), OK (1) and Cancel (2). However it ends, the field's text (at most 255 characters)
// is copied back into the buffer, which holds at least 256 bytes, when the dialog goes; true only
// for OK. The maker gives the dialog not yet run (null without a buffer); the caller releases it.
UCommonDialog* makeNativeTextDialog(plat::ui::Hwnd parent, const char* title, const char* label, char* buffer);
bool runNativeTextDialog(plat::ui::Hwnd parent, const char* title, const char* label, char* buffer);
