// The native text prompt: a fixed layout in dialog units (a label, an edit field, OK and Cancel
// with the ids 100, 101, 1 and 2) made of framework controls in the parent window's font, placed
// at the parent's corner, that writes the field back into the caller's buffer however it ends.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "framework/app/UTranslator.h"
#include "framework/ui/graphics/UFont.h"
#include "framework/ui/graphics/UScheme.h"
#include "framework/desk/plugin/UCommonDialog.h"
#include "framework/ui/windows/controls/UDialogControl.h"
#include "framework/ui/windows/controls/UTextDisplay.h"
#include "framework/ui/windows/controls/UTextEdit.h"
#include "framework/ui/windows/controller/UController.h"
#include "platform/ui/Gdi.h"
#include "platform/ui/GdiConstants.h"
#include "platform/ui/Window.h"

namespace {
// Constant texts, translated on first use.
UTranslatableText kNativeTextDialogOK("OK");
UTranslatableText kNativeTextDialogCancel("Cancel");
}  // namespace

namespace ui = plat::ui;

namespace {

constexpr int32_t kLabelId = 100, kEditId = 101, kOkId = 1, kCancelId = 2;
constexpr size_t kBufferText = 255;  // the buffer holds at least 256 bytes

struct DialogItem {
  int32_t id;
  int32_t x, y, cx, cy;  // dialog units
};
constexpr DialogItem kItems[] = {
    {kLabelId, 5, 5, 140, 24}, {kEditId, 5, 34, 140, 12}, {kOkId, 64, 51, 38, 12}, {kCancelId, 107, 51, 38, 12}};
constexpr int32_t kDialogWidth = 150, kDialogHeight = 68;

// Dialog units of a font: horizontally a quarter of the average character width, vertically an
// eighth of the character height.
struct DialogUnits {
  int32_t charWidth = 4, charHeight = 8;
  int32_t x(int32_t units) const { return units * charWidth / 4; }
  int32_t y(int32_t units) const { return units * charHeight / 8; }
};

ui::Hfont fontOfWindow(ui::Hwnd window) {
  const auto raw = window ? ui::sendMessage(window, ui::WM_GETFONT, 0, 0) : 0;
  const ui::Hfont font = ui::Hfont::fromRaw(raw);
  return font ? font : ui::getStockFont(ui::DEFAULT_GUI_FONT);
}

DialogUnits unitsOf(ui::Hfont font) {
  DialogUnits units;
  const ui::Hdc dc = ui::getDC(ui::Hwnd());
  if (!dc) return units;
  const ui::Hfont old = ui::selectObject(dc, font);
  ui::TextMetric metric;
  if (ui::getTextMetrics(dc, metric) && metric.tmAveCharWidth > 0 && metric.tmHeight > 0) {
    units.charWidth = metric.tmAveCharWidth;
    units.charHeight = metric.tmHeight;
  }
  ui::selectObject(dc, old);
  ui::releaseDC(ui::Hwnd(), dc);
  return units;
}

class NativeTextDialog final : public UCommonDialog {
 public:
  NativeTextDialog(const URectCoords& frame, const char* title, char* text)
      : UCommonDialog(frame, title, 0), buffer(text) {}
  NativeTextDialog(const NativeTextDialog&) = delete;
  // The field's text goes back into the buffer whichever way the dialog ended.
  ~NativeTextDialog() override {
    if (!edit || !buffer) return;
    CmStr text;
    edit->getText(text);
    const size_t length = std::min(std::strlen(text.text()), kBufferText);
    std::memcpy(buffer, text.text(), length);
    buffer[length] = '\0';
    edit->release();
  }
  CmObject* clone() const override { return nullptr; }  // bound to the caller's buffer

  void update(CmObject* changedObject, int32_t code) override {
    if (changedObject && changedObject->isKindOf("UValue") && static_cast<UValue*>(changedObject)->getTag() == kCancelId)
      close();
    else
      UCommonDialog::update(changedObject, code);
  }
  // Placed where the caller put it, not centred nor at a stored place.
  void placeAt(const UPointCoords& where) {
    setPosition(where);
    setStateApplied(true);
    positionRestored = true;
  }
  bool runModal() override {
    positionRestored = true;
    return UModalDialog::runModal();
  }
  void keep(UTextEdit* field) {
    field->addRef();
    edit = field;
  }
  // The buttons' native windows exist once the dialog is open: they take the parent's font then.
  bool open() override {
    const bool shown = UCommonDialog::open();
    for (int32_t id : {kOkId, kCancelId})
      if (auto* button = dynamic_cast<UDialogControl*>(findControlByTag(this, id)); button && button->getNativeWindow())
        ui::sendMessage(button->getNativeWindow(), ui::WM_SETFONT, static_cast<uintptr_t>(buttonFont.raw()), 1);
    return shown;
  }
  // The parent's font for the controls; the dialog holds the logical font its face points to.
  UFont takeFont(ui::Hfont parentFont) {
    buttonFont = parentFont;
    UFont font;
    if (ui::getObject(parentFont, logFont)) {
      font.setLogFont(&logFont);
      font.setSize(std::abs(logFont.lfHeight));
    }
    return font;
  }

 private:
  char* buffer;
  ui::LogFont logFont;
  ui::Hfont buttonFont;  // the parent's, not owned
  UTextEdit* edit = nullptr;  // held until the text is copied back
};

URectCoords itemRect(const DialogItem& item, const DialogUnits& units) {
  return URectCoords{units.x(item.x), units.y(item.y), units.x(item.x + item.cx), units.y(item.y + item.cy)};
}

}  // namespace

UCommonDialog* makeNativeTextDialog(ui::Hwnd parent, const char* title, const char* label, char* buffer) {
  if (!buffer) return nullptr;
  const ui::Hfont parentFont = fontOfWindow(parent);
  const DialogUnits units = unitsOf(parentFont);
  ui::Rect parentRect;
  if (!parent || !ui::getWindowRect(parent, parentRect)) parentRect = ui::Rect{0, 0, 0, 0};
  const int32_t left = parentRect.left + 20, top = parentRect.top + 40;
  auto* dialog = new NativeTextDialog(
      URectCoords{left, top, left + units.x(kDialogWidth), top + units.y(kDialogHeight)}, title, buffer);
  dialog->placeAt(UPointCoords{left, top});
  const UFont font = dialog->takeFont(parentFont);

  auto* text = new UTextDisplay(itemRect(kItems[0], units), UTextDisplay::kEllipsis | UTextDisplay::kTransparent,
                                nullptr, nullptr);
  text->setText(label ? label : "");
  text->setAlignment(UTextDisplay::kLeft | UTextDisplay::kTop);
  text->setFont(font);
  text->setTag(kLabelId);
  dialog->addSubview(text);

  auto* edit = new UTextEdit(itemRect(kItems[1], units), UTextDisplay::kFramed, buffer, nullptr);
  edit->setFont(font);
  edit->setAlignment(UTextDisplay::kLeft);
  edit->setTag(kEditId);
  dialog->addSubview(edit);
  dialog->keep(edit);

  UScheme* scheme = UScheme::getDialog();
  UControl* ok = nullptr;
  for (const DialogItem& item : {kItems[2], kItems[3]}) {
    UView* view = scheme ? scheme->createControl(UScheme::kTextButton, itemRect(item, units), 0, nullptr,
                                                 (item.id == kOkId ? kNativeTextDialogOK : kNativeTextDialogCancel).text())
                         : nullptr;
    auto* button = dynamic_cast<UControl*>(view);
    if (!button) {
      if (view) view->release();
      continue;
    }
    button->setController(dialog, item.id);
    dialog->addSubview(button);
    if (item.id == kOkId) ok = button;
  }
  if (ok) dialog->setDefaultButton(ok);
  dialog->setFocusView(edit);
  return dialog;
}

bool runNativeTextDialog(ui::Hwnd parent, const char* title, const char* label, char* buffer) {
  UCommonDialog* dialog = makeNativeTextDialog(parent, title, label, buffer);
  if (!dialog) return false;
  dialog->runModal();
  const bool accepted = dialog->isAccepted();
  dialog->release();
  return accepted;
}
