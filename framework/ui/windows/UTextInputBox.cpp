#include "framework/ui/windows/UTextInputBox.h"

#include "framework/ui/graphics/UScheme.h"
#include "framework/ui/windows/controls/UDialogControl.h"
#include "framework/ui/windows/controls/ULabel.h"
#include "framework/ui/views/tree/UKeyCode.h"
#include "framework/ui/windows/UStandardDialog.h"
#include "platform/ui/ControlConstants.h"
#include "platform/ui/Window.h"

namespace ui = plat::ui;

namespace {

ui::WndProc plainEditProc = nullptr;

// Return and Esc, which a one-line field does not take, go to its dialog, as a dialog's keyboard
// handling would pass them on.
intptr_t fieldProc(ui::Hwnd hwnd, uint32_t msg, uintptr_t wParam, intptr_t lParam) {
  if (msg == ui::WM_KEYDOWN && (wParam == ui::VK_RETURN || wParam == ui::VK_ESCAPE)) {
    UKeyCode key;
    UWindow* dialog = UWindow::fromHandle(ui::getParent(hwnd));
    if (dialog && UKeyCode::translateVirtualKey(static_cast<uint32_t>(wParam), lParam, key) && dialog->keyDown(key))
      return 0;
  }
  return plainEditProc ? plainEditProc(hwnd, msg, wParam, lParam) : ui::defWindowProc(hwnd, msg, wParam, lParam);
}

// The layer's one-line edit field as the control's native child: it brings the caret, selection,
// clipboard and keyboard handling a user expects of a field in a dialog, which the text editor
// views, made for whole documents, would only repeat. Made while the control is attached and read
// whole when the box closes.
class InputField final : public UDialogControl {
 public:
  InputField(const URectCoords& frame, const std::string& initial)
      : UDialogControl(frame, "Text", 0, 0, 1), text(initial) {}
  void attached(UView* parent) override {
    UDialogControl::attached(parent);
    UView* root = getWindow();
    if (!root || getNativeWindow()) return;
    const ui::Hwnd field = ui::createWindowEx(0, "Edit", text, ui::WS_CHILD | ui::WS_VISIBLE | ui::ES_AUTOHSCROLL, 0,
                                              0, 1, 1, root->getTargetWindowHandle(), 0);
    if (!field) return;
    const auto own = reinterpret_cast<ui::WndProc>(ui::getWindowLong(field, ui::GWL_WNDPROC));
    if (own != &fieldProc) {
      plainEditProc = own;
      ui::setWindowLong(field, ui::GWL_WNDPROC, reinterpret_cast<intptr_t>(&fieldProc));
    }
    setNativeWindow(field);
    placeNativeWindow();
    ui::setFocus(field);
  }
  void detached(UView* parent) override {
    if (const ui::Hwnd field = getNativeWindow()) {
      text = ui::getWindowText(field);
      ui::destroyWindow(field);
    }
    setNativeWindow(ui::Hwnd());
    UDialogControl::detached(parent);
  }
  const std::string& getText() const { return text; }

 private:
  std::string text;
};

}  // namespace

bool showTextInputBox(UWindow* owner, const char* title, const char* prompt, std::string& text) {
  (void)owner;  // the dialog is owned as every modal dialog is: by the locked or the client window
  UScheme* scheme = UScheme::getDialog();
  const int32_t margin = scheme->getMetric(UScheme::kMargin);
  const int32_t fieldHeight = scheme->getMetric(UScheme::kDataFieldHeight);
  constexpr int32_t kWidth = 300, kPromptHeight = 32;
  auto* content = new UView(URectCoords{0, 0, kWidth, kPromptHeight + margin + fieldHeight}, "Text Input");
  content->addSubview(new ULabel(URectCoords{0, 0, kWidth, kPromptHeight}, prompt ? prompt : "", 0, 0));
  auto* field = new InputField(
      URectCoords{0, kPromptHeight + margin, kWidth, kPromptHeight + margin + fieldHeight}, text);
  field->setAttachment(UView::kAttachLeft | UView::kAttachRight | UView::kAttachTop);
  content->addSubview(field);
  field->addRef();  // read after the dialog is gone
  auto* dialog = new UStandardDialog(content, 0, true, title && *title ? title : "");
  dialog->runModal();
  const bool confirmed = !dialog->isCancelled();
  dialog->release();
  if (confirmed) text = field->getText();
  field->release();
  return confirmed;
}
