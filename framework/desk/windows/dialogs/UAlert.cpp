// UAlert: building, answering and running the framework's message box, and its service object.
#include "framework/desk/windows/dialogs/UAlert.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "framework/app/UTranslator.h"
#include "framework/core/FHostClassEntry.h"
#include "framework/core/InterfaceIds.h"
#include "framework/runtime/FAlertFromThread.h"
#include "framework/ui/graphics/UBitmapKinds.h"
#include "framework/ui/graphics/UFont.h"
#include "framework/ui/graphics/UScheme.h"
#include "framework/ui/graphics/UWrappedText.h"
#include "framework/ui/windows/controls/UControl.h"
#include "framework/ui/windows/controls/UImage.h"
#include "framework/ui/views/values/UValue.h"
#include "framework/ui/widgets/UCheckBox.h"
#include "framework/ui/widgets/UFrame.h"
#include "framework/ui/widgets/UTextView.h"
#include "framework/ui/windows/controller/UController.h"

namespace {
// Constant texts, translated on first use.
UTranslatableText kAlertOK("OK");
UTranslatableText kAlertDoNotShowThisMessageAgain("Do not show this message again");
}  // namespace

namespace {

constexpr uint32_t kAlertStyleBits = 0x20F2;

int32_t alertMetric(int32_t index) {
  UScheme* scheme = UScheme::getDialog();
  return scheme ? scheme->getMetric(index) : 0;
}

// The width of the widest line of the message's measured part.
int32_t alertWidestLine(const char* message, const UFont& font) {
  const std::string text(message, std::min<size_t>(std::strlen(message), UAlert::kMeasuredLength));
  int32_t widest = 0;
  size_t start = 0;
  // The test is <= so that an empty message, and the empty line after a final newline, are
  // measured too. For "a\nbb" the passes start at 0 and 2, and the loop stops at 5, past the size
  // of 4.
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    widest = std::max(widest, measureTextWidth(font, text.substr(start, end - start).c_str()));
    start = end + 1;
  }
  return widest;
}

int32_t alertTitleWidth(const char* title) {
  UScheme* scheme = UScheme::getDialog();
  if (!title || !scheme) return 0;
  return UAlert::buttonWidth(measureTextWidth(scheme->getFont(UScheme::kLabelFont), title));
}

}  // namespace

UAlert::UAlert(int32_t* result, const char* text, const char* title1, const char* title2, const char* title3,
               uint8_t* checkFlag, uint32_t style)
    : UModalDialog(URectCoords{150, 150, 450, 300}, style | kAlertStyleBits,
                   UController::getApplicationPrefix().text()),
      result(result),
      message(text ? text : ""),
      checkFlag(checkFlag) {
  // The result is read before it is cleared: on entry a nonzero value picks the question icon,
  // later it takes the number of the button pressed. It stays 0 if the window closes without one.
  const bool question = result && *result != 0;
  if (result) *result = 0;
  if (!title1) title1 = kAlertOK.text();
  UScheme* scheme = UScheme::getDialog();
  const int32_t m = alertMetric(UScheme::kMargin);
  const int32_t buttonHeight = alertMetric(UScheme::kButtonHeight);
  const UFont& font = scheme->getFont(UScheme::kMessageFont);

  createIcon(question, m);

  const char* titles[3] = {title1, title2, title3};
  for (int32_t i = 0; i < 3; ++i) widths[i] = alertTitleWidth(titles[i]);
  int32_t w = std::min(alertWidestLine(message.text(), font) + 3 * m, kMaxTextWidth);
  // Applied after the cap, so a wide button row may push the text area beyond kMaxTextWidth. The
  // wrapped height below depends on w, which must be final by then.
  w = std::max(w, buttonRowWidth(title1, title2, title3));
  const int32_t h = std::max(getWrappedTextHeight(message.text(), w - 10, font) + 3 * m, kIconSize);

  // Three margins lie across: before the icon, between icon and text, and after the text. Down,
  // they lie above the text, above the buttons and below them; the check box adds half a margin
  // and its own height.
  int32_t width = w + 3 * m + kIconSize;
  int32_t height = h + 3 * m + buttonHeight;
  if (checkFlag) height += m / 2 + alertMetric(UScheme::kCheckboxHeight);
  setSize(UPointCoords{width, height});
  center();

  const int32_t left = 2 * m + kIconSize;
  textFrame = new UFrame(URectCoords{left, m, left + w, m + h}, UFrame::kGroupFrame);
  textFrame->setAttachment(kAttachLeft | kAttachRight);
  auto* textView = new UTextView(URectCoords{m, m, w, h - m}, message.text(), UTextView::kLeft, nullptr);
  textView->setFont(font);
  textView->setAttachment(kAttachAll);
  textFrame->addSubview(textView);
  addSubview(textFrame);

  if (checkFlag) {
    const int32_t top = m + h + m / 2;
    const URectCoords row{left, top, width - m, top + alertMetric(UScheme::kCheckboxHeight)};
    auto* box = new UCheckBox(row, nullptr, kAlertDoNotShowThisMessageAgain.text());
    box->setFrame(row, false);  // the whole row, not just the title's width
    box->setFont(scheme->getFont(UScheme::kLabelFont));  // in the font's colour, as the message
    box->setController(this, kCheckBoxTag);
    box->setAttachment(kAttachBottom);
    addSubview(box);
  }

  const int32_t top = height - m - buttonHeight;
  // Works back from the right margin to the first button's left edge. buttonRowWidth leaves out
  // the gaps, yet they fit: with three buttons x comes to w + kIconSize less the three widths, and
  // w is at least their sum, so x does not fall below kIconSize.
  int32_t x = width - m - widths[0];
  if (title2) x -= widths[1] + m;
  if (title3) x -= widths[2] + m;
  UControl* first = nullptr;
  for (int32_t i = 0; i < 3; ++i) {
    if (!titles[i]) continue;
    UView* view = scheme->createControl(UScheme::kTextButton, URectCoords{x, top, x + widths[i], top + buttonHeight},
                                        1, nullptr, titles[i]);
    // x moves on before the cast is tested, so a button that cannot be made leaves a gap and the
    // others keep their places.
    x += widths[i] + m;
    auto* button = dynamic_cast<UControl*>(view);
    if (!button) {
      if (view) view->release();
      continue;
    }
    // Tags 1 to 3 follow the order of the titles; update() stores them as the answer, which leaves
    // 0 free to mean no button.
    button->setController(this, i + 1);
    button->setAttachment(kAttachRight | kAttachBottom);
    addSubview(button);
    if (i == 0) first = button;
  }
  if (first) {
    setDefaultButton(first);
    setFocusView(first);
    if (UController* controller = UController::instance) controller->setFocusView(first);
  }
  setAttachment(kAttachAll);
}

void UAlert::createIcon(bool question, int32_t m) {
  auto* icon = new UIconBitmap(question ? UIconBitmap::kQuestion : UIconBitmap::kWarning);
  const UPointCoords size = icon->getRecordedSize();
  // Centres the icon in its square: were kIconSize 48 and the icon 32 wide, it would start 8 in
  // from the margin.
  const int32_t left = m + (kIconSize - size.x) / 2;
  const int32_t top = m + (kIconSize - size.y) / 2;
  addSubview(new UImage(URectCoords{left, top, left + size.x, top + size.y}, icon));
  icon->release();
}

int32_t UAlert::buttonWidth(int32_t titleWidth) {
  UScheme* scheme = UScheme::getDefault();
  int32_t width = titleWidth + 20;
  const int32_t unit = scheme ? scheme->getMetric(UScheme::kMargin) : 0;
  // Rounds up to a whole number of margins: a title of 37 gives 57, which with a unit of 10
  // becomes 60. The test on unit keeps a zero metric out of the division.
  if (unit > 0) width = (width + unit - 1) / unit * unit;
  return std::max(width, scheme ? scheme->getMetric(UScheme::kButtonWidth) : 0);
}

int32_t UAlert::buttonRowWidth(const char* title1, const char* title2, const char* title3) {
  return alertTitleWidth(title1) + alertTitleWidth(title2) + alertTitleWidth(title3);
}

// Hears both the check box and the buttons, told apart by tag. The check box writes its state
// straight to the caller's flag, so that flag must outlive the window; a button's answer also
// closes it.
void UAlert::update(CmObject* changedObject, int32_t code) {
  (void)code;
  if (!changedObject || !changedObject->isKindOf("UValue")) return;
  auto* value = static_cast<UValue*>(changedObject);
  const int32_t tag = value->getTag();
  if (tag == kCheckBoxTag) {
    if (checkFlag) *checkFlag = value->getValue() != 0 ? 1 : 0;
    return;
  }
  // A button value going back to 0 is not a press; without this test it would be taken as an
  // answer too.
  if (value->getValue() == 0) return;
  if (result) *result = tag;
  close();
}

int32_t UAlert::runAlert() {
  UController* controller = UController::instance;
  const bool waitCursor = controller && controller->isWaitCursor();
  if (waitCursor) controller->setWaitCursor(false);
  // The answer is kept and handed back after the run, so an alert raised while idle work is
  // already suppressed leaves it suppressed.
  const bool idle = controller ? controller->setIdleSuppressed(true) : false;
  UWindow::setTopmost(FAlertFromThread::isTopmost());
  runModal();
  if (controller) {
    controller->setIdleSuppressed(idle);
    // Put back only what the alert changed: long work may have switched it meanwhile.
    if (waitCursor && !controller->isWaitCursor()) controller->setWaitCursor(true);
  }
  return getResult();
}

int32_t UAlert::show(bool question, const char* message, const char* title1, const char* title2,
                     const char* title3, uint8_t* checkFlag) {
  // Serves both ways, as the constructor expects: 1 asks for the question icon, and the button's
  // number comes back in it. The alert points at this local, so it is run and released before the
  // function returns.
  int32_t result = question ? 1 : 0;
  if (checkFlag) *checkFlag = 0;
  auto* alert = new UAlert(&result, message, title1, title2, title3, checkFlag);
  alert->runAlert();
  alert->release();
  return result;
}

int32_t UAlert::notify(const char* message, const char* title1, const char* title2, const char* title3,
                       uint8_t* checkFlag) {
  return FAlertFromThread::show(FAlertFromThread::kNotice, message, title1, title2, title3, checkFlag);
}

int32_t UAlert::ask(const char* message, const char* title1, const char* title2, const char* title3,
                    uint8_t* checkFlag) {
  return FAlertFromThread::show(FAlertFromThread::kQuestion, message, title1, title2, title3, checkFlag);
}

void UAlert::setTopmost(bool on) { FAlertFromThread::setTopmost(on); }

// --- The service object ----------------------------------------------------------------------------

HRESULT UAlertService::queryInterface(const GUID& iid, void** object) {
  if (!object) return E_POINTER;
  // Answers without counting a reference: instance() hands out a static object whose life does not
  // hang on a count.
  if (isEqualGUID(iid, IID_IUnknown) || isEqualGUID(iid, IID_IAlertService)) {
    *object = static_cast<IAlertService*>(this);
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

int32_t UAlertService::notify(const char* message, const char* title1, const char* title2, const char* title3) {
  return UAlert::notify(message, title1, title2, title3, nullptr);
}

int32_t UAlertService::ask(const char* message, const char* title1, const char* title2, const char* title3,
                           uint8_t* checkFlag) {
  return UAlert::ask(message, title1, title2, title3, checkFlag);
}

UAlertService& UAlertService::instance() {
  // Built on the first call, with other threads waiting until it is done, and kept until the
  // program ends.
  static UAlertService service;
  return service;
}
