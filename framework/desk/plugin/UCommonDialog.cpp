// The common dialog and the prompts built on it: their layouts from the dialog scheme's metrics,
// their runs, the native text prompt in dialog units, and their installation as the HTTP
// client's login dialog and the windows' text prompt.
#include "framework/desk/plugin/UCommonDialog.h"

#include <algorithm>
#include <cstring>

#include "framework/ui/graphics/ITranslator.h"
#include "framework/runtime/FUrlHttpHandler.h"
#include "framework/ui/graphics/UFont.h"
#include "framework/ui/graphics/UScheme.h"
#include "framework/ui/windows/controls/ULabel.h"
#include "framework/ui/windows/controls/UTextDisplay.h"
#include "framework/ui/windows/controls/UTextEdit.h"
#include "framework/ui/windows/controls/UValueBox.h"
#include "framework/ui/views/values/UValueKinds.h"
#include "framework/ui/widgets/UComboBox.h"
#include "framework/ui/widgets/UFrame.h"
#include "framework/ui/widgets/UPasswordDisplay.h"
#include "framework/ui/windows/controller/UController.h"
#include "platform/ui/Gdi.h"
#include "platform/ui/Window.h"

namespace ui = plat::ui;

namespace {

constexpr int32_t kLeft = 150, kTop = 150;
constexpr int32_t kFieldWidth = 150;
constexpr uint32_t kTextPromptStyle = UWindow::kResizable | UWindow::kSizeStored;
constexpr int32_t kTextPromptMaxWidth = 1000;
// The button tags: addButtons receives them in finishPrompt, and UCommonDialog::update compares
// the tag of the changed value with them, so both places must use the same pair.
constexpr int32_t kAccept = 1, kCancel = -1;

// The margin, the data field height and the button height of the dialog scheme, in that order; the
// layout arithmetic below is written in these three.
struct Metrics {
  int32_t m, f, b;
};

Metrics dialogMetrics() {
  UScheme* scheme = UScheme::getDialog();
  // Without a dialog scheme all three are 0: the prompt frame then covers the client's whole
  // bounds and the rows have no height.
  if (!scheme) return {0, 0, 0};
  return {scheme->getMetric(UScheme::kMargin), scheme->getMetric(UScheme::kDataFieldHeight),
          scheme->getMetric(UScheme::kButtonHeight)};
}

const char* tr(const char* key) { return ITranslator::get().translate(key); }

// The frame over the client less the button row, inset by the margin.
UFrame* addPromptFrame(UView& client, bool followsSides) {
  const Metrics k = dialogMetrics();
  const URectCoords& bounds = client.getBounds();
  // With m = 8 and b = 24, a client of 350 by 90 at the origin gives (8, 8, 342, 58). The edges
  // come from the bounds themselves, so a client whose bounds do not start at 0 works too.
  auto* frame = new UFrame(URectCoords{bounds.left + k.m, bounds.top + k.m, bounds.right - k.m,
                                       bounds.bottom - k.b - k.m},
                           UFrame::kGroupFrame);
  // Needed where the dialog can be resized, which here is the text prompt alone; the other prompts
  // are made with style 0 and pass false.
  if (followsSides) frame->setAttachment(UView::kAttachAll);
  client.addSubview(frame);
  return frame;
}

// The control row, in the frame's coordinates: f high, the frame's width less 2m (or the given
// width), m from the left, centred vertically.
URectCoords controlRow(const UFrame& frame, int32_t width = -1) {
  // In a frame of 334 by 50 with m = 8 and f = 20 the row is (8, 15, 326, 35); a given width of 60
  // moves its right edge to 68. Any negative width means the full row.
  const Metrics k = dialogMetrics();
  const int32_t top = (frame.getFrame().height() - k.f) / 2;
  const int32_t right = width < 0 ? frame.getFrame().width() - k.m : k.m + width;
  return URectCoords{k.m, top, right, top + k.f};
}

// A login row: the i-th from the frame's top, every m + f pixels.
URectCoords loginRow(const UFrame& frame, int32_t i) {
  // With m = 8 and f = 20 the rows 0, 1 and 2 start at 8, 36 and 64.
  const Metrics k = dialogMetrics();
  const int32_t top = k.m + i * (k.m + k.f);
  return URectCoords{k.m, top, frame.getFrame().width() - k.m, top + k.f};
}

// Builds a plain or a password field for the given row; a null text becomes the empty string. The
// caller adds the field to a view, which then owns it.
UTextEdit* makeTextField(const URectCoords& row, int32_t style, const char* text, const char* name, bool password) {
  UTextEdit* field = password ? new UPasswordDisplay(row, style, text ? text : "", name)
                              : new UTextEdit(row, style, text ? text : "", name, kFieldWidth);
  // The password constructor takes no field width, so it is set afterwards to the same 150 the
  // plain field gets. A field that follows its frame's width must keep the row it was given, hence
  // no fitting for that style.
  if (password) {
    field->setFieldWidth(kFieldWidth);
    if (!(style & UTextDisplay::kFollowFrameWidth)) field->sizeToFit();  // the label beside the wider field
  }
  field->setAlignment(UTextDisplay::kLeft);
  return field;
}

// Gives the dialog its OK and Cancel buttons and the first input the focus, which the window
// hands it when the modal loop activates it.
void finishPrompt(UCommonDialog& dialog, const UPromptLayout& layout) {
  // The layout must already exist here, since the focus goes to its first input.
  dialog.addButtons(kAccept, kCancel);
  if (layout.input) dialog.setFocusView(layout.input);
}

// The answer comes from the dialog's own flag and not from the modal loop's result. The flag is
// read after the loop, so the caller must still hold its reference and release the dialog only
// afterwards.
bool runPrompt(UCommonDialog& dialog) {
  dialog.runModal();
  return dialog.isAccepted();
}

// The caller owns the new dialog and must release it.
UCommonDialog* makeDialog(UPromptKind kind, const char* title, uint32_t style) {
  return new UCommonDialog(promptDialogFrame(kind), title, style);
}

// Builds, runs and, when accepted, reads one prompt; the reader sees the laid-out controls before
// the dialog is released.
template <typename Layout, typename Read>
bool runWith(UPromptKind kind, const char* title, uint32_t style, Layout&& layout, Read&& read) {
  // The dialog itself is passed to the layout as the client view, so the controls become its
  // subviews and live no longer than it does.
  UCommonDialog* dialog = makeDialog(kind, title, style);
  const UPromptLayout made = layout(*dialog);
  finishPrompt(*dialog, made);
  const bool accepted = runPrompt(*dialog);
  // A cancelled prompt never calls the reader, so whatever the caller set beforehand stays as its
  // result.
  if (accepted) read(made);
  dialog->release();
  return accepted;
}

// A missing control or a control without a value leaves `out` untouched.
void textOf(UControl* control, CmStr& out) {
  if (control && control->getValue()) control->getValue()->toString(out);
}

bool loginPrompt(const char* title, const char* message, const char* name, const char* password, CmStr& outName,
                 CmStr& outPassword) {
  return runLoginDialog(title, message, name, password, outName, outPassword);
}

// The default argument of runTextInputDialog is no part of its function type, so this
// four-parameter form is what fits the hook; it always asks for plain text, not a password.
bool textPrompt(const char* title, const char* label, const char* initialText, CmStr& text) {
  return runTextInputDialog(title, label, initialText, text);
}

// The initialisers of these two constants do the installing, as a side effect of static
// initialisation; removing a constant removes its hook.
[[maybe_unused]] const FLoginPrompt previousLoginPrompt = FUrlHttpHandler::setLoginPrompt(&loginPrompt);
[[maybe_unused]] const UModalDialog::TextPrompt previousTextPrompt = UModalDialog::setTextPrompt(&textPrompt);

}  // namespace

// --- UCommonDialog -----------------------------------------------------------------------------

UCommonDialog::UCommonDialog(const URectCoords& frame, const char* title, uint32_t style)
    : UModalDialog(frame, style | kStyleBits, title) {}

void UCommonDialog::update(CmObject* changedObject, int32_t code) {
  (void)code;
  // The class check guards the static_cast below. Values with tags other than 1 and -1 pass
  // without effect.
  if (!changedObject || !changedObject->isKindOf("UValue")) return;
  const int32_t tag = static_cast<UValue*>(changedObject)->getTag();
  if (tag == kAccept) {
    // A field still being edited hands its text to its value first, as leaving it would.
    if (UView* focus = getFocusView()) focus->focusLost();
    // Set before closing because runPrompt reads it once the loop has ended. It starts false and
    // is set nowhere else in the class, so every other way of closing counts as a cancel.
    accepted = true;
    close();
  } else if (tag == kCancel) {
    close();
  }
}

// --- Layouts -----------------------------------------------------------------------------------

URectCoords promptDialogFrame(UPromptKind kind) {
  // The size for the text, password and choice prompts, which gives the frame (150, 150, 500,
  // 240).
  int32_t width = 350, height = 90;
  switch (kind) {
    case UPromptKind::kInteger:
    case UPromptKind::kFloat:
      width = 250;
      height = 100;
      break;
    case UPromptKind::kLogin: {
      const Metrics k = dialogMetrics();
      // Less b and the two outer margins this leaves a prompt frame of 3f + 5m. With m = 8, f = 20
      // and b = 24 the height is 140 and the frame 100, in which the third login row ends at 84.
      height = k.b + 3 * k.f + 7 * k.m;
      break;
    }
    default:
      break;
  }
  return URectCoords{kLeft, kTop, kLeft + width, kTop + height};
}

UPromptLayout layoutTextPrompt(UView& client, const char* label, const char* initialText, bool password) {
  UPromptLayout out;
  out.frame = addPromptFrame(client, true);
  // kFollowFrameWidth also keeps makeTextField from shrinking a password field, and together with
  // the attachments of field and frame it lets the field widen with the dialog.
  out.input = makeTextField(controlRow(*out.frame), UTextDisplay::kFramed | UTextDisplay::kFollowFrameWidth,
                            initialText, label, password);
  out.input->setAttachment(UView::kAttachAll);
  out.frame->addSubview(out.input);
  return out;
}

UPromptLayout layoutIntegerPrompt(UView& client, const char* label, int32_t initial, int32_t minimum,
                                  int32_t maximum) {
  UPromptLayout out;
  out.frame = addPromptFrame(client, false);
  // The range goes to the value box along with the initial number; runIntegerDialog later reads
  // the result back from this same control.
  out.input = new UValueBox(controlRow(*out.frame), UTextDisplay::kFramed, initial, minimum, maximum, label, 45);
  out.frame->addSubview(out.input);
  return out;
}

UPromptLayout layoutFloatPrompt(UView& client, const char* label, float initial, float minimum, float maximum) {
  UPromptLayout out;
  out.frame = addPromptFrame(client, false);
  // The range is fixed at construction, before the initial number is stored. The value is made
  // here rather than by the box so that it is a UFloatValue, the type runFloatDialog looks for
  // when it reads the result.
  auto* value = new UFloatValue(minimum, maximum);
  value->setFloat(initial);
  out.input = new UValueBox(controlRow(*out.frame, 60), UTextDisplay::kFramed, value, label, 60);
  // Gives up the creating reference only after the box has received the value; from here on the
  // box is what keeps it for the reader.
  value->release();
  out.frame->addSubview(out.input);
  return out;
}

UPromptLayout layoutChoicePrompt(UView& client, const char* label, const char* initialText,
                                 const char* const* items) {
  UPromptLayout out;
  out.frame = addPromptFrame(client, false);
  auto* text = new UStringValue(initialText);
  auto* list = new UStringListValue(items);
  auto* combo = new UComboBox(controlRow(*out.frame), 0, text, list, label);
  // As with the float value, both creating references are dropped only once the combo box has been
  // given the text and the list.
  text->release();
  list->release();
  combo->setAlignment(UTextDisplay::kLeft);
  out.input = combo;
  out.frame->addSubview(combo);
  return out;
}

UPromptLayout layoutLoginPrompt(UView& client, const char* message, const char* initialName,
                                const char* initialPassword) {
  UPromptLayout out;
  out.frame = addPromptFrame(client, false);
  if (message) {
    auto* label = new ULabel(loginRow(*out.frame, 0), message, ULabel::kLeft, 0);
    out.message = label;
    out.frame->addSubview(label);
  }
  // Name and password keep rows 1 and 2 whether or not there is a message, so the fields do not
  // move. The name field is the first input and gets the focus.
  out.input = makeTextField(loginRow(*out.frame, 1), UTextDisplay::kFramed, initialName, tr("Name"), false);
  out.frame->addSubview(out.input);
  out.second = makeTextField(loginRow(*out.frame, 2), UTextDisplay::kFramed, initialPassword, tr("Password"), true);
  out.frame->addSubview(out.second);
  return out;
}

UCommonDialog* makeTextInputDialog(const char* title, const char* label, const char* initialText, bool password,
                                   UPromptLayout* layout) {
  UCommonDialog* dialog = makeDialog(password ? UPromptKind::kPassword : UPromptKind::kText, title, kTextPromptStyle);
  // The size just created serves as the lower limit, and the upper one differs in width alone: a
  // dialog measuring 350 by 90 may grow to 1000 by 90.
  UPointCoords size;
  dialog->getSize(size);
  // Wider only: the height stays as made.
  dialog->setSizeLimits(URectCoords{size.x, size.y, kTextPromptMaxWidth, size.y});
  const UPromptLayout made = layoutTextPrompt(*dialog, label, initialText, password);
  finishPrompt(*dialog, made);
  // The copied pointers refer to controls inside the dialog and are valid only until it is
  // released.
  if (layout) *layout = made;
  return dialog;
}

UCommonDialog* makeLoginDialog(const char* title, const char* message, const char* initialName,
                               const char* initialPassword, UPromptLayout* layout) {
  // Style 0 leaves this dialog without the resizing bits, so it needs no size limits.
  UCommonDialog* dialog = makeDialog(UPromptKind::kLogin, title, 0);
  const UPromptLayout made = layoutLoginPrompt(*dialog, message, initialName, initialPassword);
  finishPrompt(*dialog, made);
  if (layout) *layout = made;
  return dialog;
}

// --- Prompts -----------------------------------------------------------------------------------

bool runTextInputDialog(const char* title, const char* label, const char* initialText, CmStr& outText,
                        bool password) {
  UPromptLayout layout;
  UCommonDialog* dialog = makeTextInputDialog(title, label, initialText, password, &layout);
  const bool accepted = runPrompt(*dialog);
  // The text must be copied before the release below, which may take the field with it.
  if (accepted) textOf(layout.input, outText);
  dialog->release();
  return accepted;
}

bool runPasswordDialog(const char* title, const char* label, const char* initialText, CmStr& outText) {
  return runTextInputDialog(title, label, initialText, outText, true);
}

int32_t runIntegerDialog(const char* title, const char* label, int32_t initial, int32_t minimum, int32_t maximum) {
  int32_t result = 0;
  // The returned flag is dropped, so an accepted 0 and a cancel look the same to the caller. The
  // lambdas may capture by reference because runWith calls them before it returns.
  runWith(
      UPromptKind::kInteger, title, 0,
      [&](UView& client) { return layoutIntegerPrompt(client, label, initial, minimum, maximum); },
      [&](const UPromptLayout& made) { result = made.input->getIntValue(); });
  return result;
}

float runFloatDialog(const char* title, const char* label, float initial, float minimum, float maximum) {
  float result = 0.0f;
  runWith(
      UPromptKind::kFloat, title, 0,
      [&](UView& client) { return layoutFloatPrompt(client, label, initial, minimum, maximum); },
      [&](const UPromptLayout& made) {
        // The control hands back its value under a general type; if it is no UFloatValue the
        // result stays 0.
        if (auto* value = dynamic_cast<UFloatValue*>(made.input->getValue())) result = value->getFloat();
      });
  return result;
}

bool runChoiceDialog(const char* title, const char* label, const char* initialText, CmStr& outText,
                     const char* const* items) {
  return runWith(
      UPromptKind::kChoice, title, 0,
      [&](UView& client) { return layoutChoicePrompt(client, label, initialText, items); },
      [&](const UPromptLayout& made) { textOf(made.input, outText); });
}

bool runLoginDialog(const char* title, const char* message, const char* initialName, const char* initialPassword,
                    CmStr& outName, CmStr& outPassword) {
  UPromptLayout layout;
  UCommonDialog* dialog = makeLoginDialog(title, message, initialName, initialPassword, &layout);
  const bool accepted = runPrompt(*dialog);
  // One acceptance covers both fields, so the caller gets a name and password from the same run or
  // keeps both of its old texts.
  if (accepted) {
    textOf(layout.input, outName);
    textOf(layout.second, outPassword);
  }
  dialog->release();
  return accepted;
}
