/*
 * Wraps a view in a modal dialog with a button row and turns the buttons' values into a confirmed
 * or cancelled result. The constructor places the view, fits the size and adds the buttons. A
 * pressed button reaches update() as a value: tag 1 confirms after asking the controller, tag -1
 * asks to close. The cancelled flag starts true and is cleared by a confirmation; run() reads it
 * once the modal loop is over.
 */
#include "framework/ui/windows/UStandardDialog.h"

#include "framework/core/FMessage.h"
#include "framework/ui/graphics/UScheme.h"
#include "framework/ui/views/values/FValueTable.h"
#include "framework/ui/views/values/UValue.h"

UStandardDialog::UStandardDialog(UView* view, uint32_t windowStyle, bool withCancel, const char* title,
                                 const char* helpTopic, FController* dialogController)
    : UModalDialog(view ? URectCoords(view->getFrame()) : URectCoords{0, 0, 100, 100}, windowStyle,
                   title && *title ? title : (view ? view->getName() : nullptr)) {
  if (dialogController) setController(dialogController);
  UScheme* scheme = UScheme::getDialog();
  int32_t c = scheme->getMetric(UScheme::kMargin);
  int32_t d = scheme->getMetric(UScheme::kButtonHeight);
  const int32_t e = scheme->getMetric(UScheme::kButtonWidth);
  if (windowStyle & kNoMarginStyles) c = d = 0;
  if (view) {
    const URectCoords f = view->getFrame();
    view->setFrame(URectCoords{c, c, c + f.width(), c + f.height()}, false);
    addSubview(view);
    view->setAttachment(kAttachAll);
  }
  setNoAutoLayout(true);
  sizeToFit(c, d + 2 * c);
  setNoAutoLayout(false);
  const bool withHelp = helpTopic && *helpTopic;
  const int32_t g = 1 + (withCancel ? 1 : 0) + (withHelp ? 1 : 0);
  UPointCoords size;
  getSize(size);
  // g buttons need g + 1 gaps: three buttons 80 wide with a margin of 10 need 3 * 80 + 4 * 10 =
  // 280.
  if (const int32_t needed = e * g + c * (g + 1); size.x < needed) setSize(UPointCoords{needed, size.y});
  addButtons(1, withCancel ? -1 : -2);
  if (withHelp) {
    // F1 opens the same topic as the help button.
    setHelpTopic(helpTopic);
    addHelpButton(helpTopic);
  }
  if (view) setStorageName(view->getClassName());
  getSize(size);
  // The fitted size becomes the minimum; the maximum is left open.
  setSizeLimits(URectCoords{size.x, size.y, 0x7fffffff, 0x7fffffff});
}

void UStandardDialog::update(CmObject* changedObject, int32_t code) {
  auto* value = changedObject && changedObject->isKindOf("UValue") ? static_cast<UValue*>(changedObject) : nullptr;
  if (!value || value->getValue() <= 0) {
    UModalDialog::update(changedObject, code);
    return;
  }
  if (value->getTag() == 1) {
    FMessage apply("modal apply");
    // A refusal leaves the dialog open and the result as it was.
    if (controller && controller->handleMessage(apply) == -1) return;
    cancelled = false;
    close();
  } else if (value->getTag() == -1) {
    requestClose();
  } else {
    UModalDialog::update(changedObject, code);
  }
}

int32_t UStandardDialog::handleMessage(FMessage& message) {
  if (message.isMessage("modal ok")) {
    cancelled = false;
    return 1;
  }
  if (message.isMessage("modal cancel")) return 1;
  return UModalDialog::handleMessage(message);
}

bool UStandardDialog::run(UView* view, uint32_t windowStyle, bool withCancel, const char* title) {
  auto* dialog = new UStandardDialog(view, windowStyle, withCancel, title);
  dialog->runModal();
  // Read before release(), which may delete the dialog.
  const bool confirmed = !dialog->isCancelled();
  dialog->release();
  // Without a cancel button the answer is true however the dialog was closed.
  return !withCancel || confirmed;
}
