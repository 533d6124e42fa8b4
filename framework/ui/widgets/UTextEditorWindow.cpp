/*
 * Places a text editor view inside a document window, a panel or a modal dialog. Window and panel
 * share one template, which finds its editor again as the first subview and edits the buffer it
 * was given. The dialog keeps its own text and font instead: both are stored first, handed to the
 * editor when the dialog is attached, and the typed text is read back on OK. runTextEditorDialog
 * drives that cycle and takes the result out before it releases the dialog.
 */
#include "framework/ui/widgets/UTextEditorWindow.h"

#include <new>
#include <type_traits>

#include "framework/core/FMessage.h"
#include "framework/ui/graphics/UBrush.h"
#include "framework/ui/graphics/UControllerFacade.h"
#include "framework/ui/graphics/UScheme.h"
#include "framework/ui/views/values/UValue.h"

namespace {

constexpr int32_t kEditorHolderWhite = 1;  // the named colour behind a panel's editor
constexpr int32_t kEditorDialogNoMaximum = 0x7FFFFFFF;

}  // namespace

// --- Window and panel ----------------------------------------------------------------------------

template <typename Base>
UTextEditorHolder<Base>::UTextEditorHolder(const URectCoords& frame, const char* title, UTextEditorBuffer* buffer,
                                           int32_t editorStyle, const UFont* font)
    : Base(frame, kWindowStyle, title) {
  // The panel is left out because its own constructor sets the background and then calls
  // addEditor; without this test it would get two editors.
  if constexpr (std::is_same_v<Base, UDocWindow>) addEditor(buffer, editorStyle, font);
}

template <typename Base>
void UTextEditorHolder<Base>::addEditor(UTextEditorBuffer* buffer, int32_t editorStyle, const UFont* font) {
  // Only the size of the frame matters, as the editor is placed relative to the window: 50, 50,
  // 450, 350 gives an editor of 0, 0, 400, 300.
  const URectCoords frame = this->getFrame();
  auto* view = new (std::nothrow) UTextEditorView(URectCoords{0, 0, frame.width(), frame.height()}, buffer, editorStyle);
  if (!view) return;
  if (font) view->setFont(*font);
  view->setAttachment(UView::kAttachLeft | UView::kAttachTop | UView::kAttachRight | UView::kAttachBottom);
  this->addSubview(view);
  this->setFocusView(view);
}

template <typename Base>
UTextEditorView* UTextEditorHolder<Base>::getEditor() const {
  // Anything inserted ahead of the editor makes this null, and then setFont does nothing and
  // ModelCompare answers 0.
  return dynamic_cast<UTextEditorView*>(this->getFirstSubview());
}

template <typename Base>
void UTextEditorHolder<Base>::setFont(const UFont& font) {
  if (UTextEditorView* editor = getEditor()) editor->setFont(font);
}

template <typename Base>
int32_t UTextEditorHolder<Base>::handleMessage(FMessage& message) {
  if (message.isMessage("ModelCompare")) {
    UTextEditorView* editor = getEditor();
    CmObject* model = message.getObject("Model");
    // Compares identity, not content; a missing model answers 0 even when the editor has no
    // buffer.
    return editor && model && static_cast<CmObject*>(editor->getBuffer()) == model ? 1 : 0;
  }
  return Base::handleMessage(message);
}

// The template's members are defined in this source file, so a holder over another base needs its
// own instantiation here to link.
template class UTextEditorHolder<UDocWindow>;
template class UTextEditorHolder<UPanel>;

UTextEditorWindow::UTextEditorWindow(const URectCoords& frame, const char* title, UTextEditorBuffer* buffer,
                                     int32_t editorStyle, const UFont* font)
    : UTextEditorHolder<UDocWindow>(frame, title, buffer, editorStyle, font) {}

UTextEditorPanel::UTextEditorPanel(const URectCoords& frame, const char* title, UTextEditorBuffer* buffer,
                                   int32_t editorStyle, const UFont* font)
    : UTextEditorHolder<UPanel>(frame, title, buffer, editorStyle, font) {
  UBrush white(kEditorHolderWhite);
  setBackground(&white);
  addEditor(buffer, editorStyle, font);
}

// --- Dialog --------------------------------------------------------------------------------------

UTextEditorDialog::UTextEditorDialog(const URectCoords& frame, const char* title, int32_t editorStyle)
    : UModalDialog(frame, kDialogStyle, title) {
  UScheme* scheme = UScheme::getDialog();
  const int32_t margin = scheme ? scheme->getMetric(UScheme::kMargin) : 0;
  const int32_t buttonHeight = scheme ? scheme->getMetric(UScheme::kButtonHeight) : 0;
  const URectCoords area{margin, margin, frame.width() - margin, frame.height() - margin};
  editor = new (std::nothrow) UTextEditorView(area, editorStyle | UTextEditorView::kBorder);
  if (editor) {
    editor->setAttachment(kAttachLeft | kAttachTop | kAttachRight | kAttachBottom);
    addSubview(editor);
  }
  // Layout is off while the dialog grows to make room for the buttons, so that the editor,
  // attached to all four sides, is not stretched along with it.
  setNoAutoLayout(true);
  sizeToFit(margin, buttonHeight + 2 * margin);
  setNoAutoLayout(false);
  addButtons(kOkTag, kCancelTag);
  setSizeLimits(URectCoords{kMinimumWidth, kMinimumHeight, kEditorDialogNoMaximum, kEditorDialogNoMaximum});
}

// The editor pointer is not taken over, since it points into the other dialog's tree. The copy
// starts as cancelled whatever the outcome of the original.
UTextEditorDialog::UTextEditorDialog(const UTextEditorDialog& other)
    : UModalDialog(other), font(other.font), text(other.text), cancelled(true) {
  // The copy's editor is the copied tree's first editor.
  for (UView* view : getSubviews())
    if (!editor) editor = dynamic_cast<UTextEditorView*>(view);
}

void UTextEditorDialog::setText(const char* newText) {
  text = newText ? newText : "";
  if (editor && editor->getControl()) editor->setText(text.text());
}

void UTextEditorDialog::setFont(const UFont& newFont) {
  font = newFont;
  if (editor && editor->getControl()) editor->setFont(font);
}

// The pointer returned belongs to the stored text, so it is good only until that text changes or
// the dialog goes.
const char* UTextEditorDialog::getText() {
  if (editor && editor->getControl()) {
    CmBuffer typed;
    editor->getText(typed, true);
    text = typed.getSize() > 0 ? reinterpret_cast<const char*>(typed.getData()) : "";
  }
  return text.text();
}

void UTextEditorDialog::attached(UView* parent) {
  UModalDialog::attached(parent);
  if (!editor) return;
  // setText and setFont pass over an editor that has no control yet, so the stored values are
  // delivered here.
  editor->setFont(font);
  editor->setText(text.text());
  if (UControllerFacade* controller = UControllerFacade::get()) controller->setFocusView(editor);
}

void UTextEditorDialog::detached(UView* parent) { UModalDialog::detached(parent); }

void UTextEditorDialog::update(CmObject* changedObject, int32_t code) {
  auto* value = dynamic_cast<UValue*>(changedObject);
  if (!value) {
    UModalDialog::update(changedObject, code);
    return;
  }
  const int32_t tag = value->getTag();
  if (tag != kOkTag && tag != kCancelTag) return;
  // The text is read while the editor still shows it.
  if (tag == kOkTag) getText();
  if (editor) editor->focusLost();
  if (tag == kOkTag) cancelled = false;
  close();
}

bool runTextEditorDialog(const URectCoords& size, const char* title, const UFont& font, CmStr& text) {
  auto* dialog = new (std::nothrow) UTextEditorDialog(size, title, 0);
  if (!dialog) return false;
  dialog->setFont(font);
  dialog->setText(text.text());
  dialog->runModal();
  const bool confirmed = !dialog->isCancelled();
  // Read before the release, because the string belongs to the dialog. After a cancel the caller's
  // text stays as it was.
  if (confirmed) text = dialog->getText();
  dialog->release();
  return confirmed;
}
