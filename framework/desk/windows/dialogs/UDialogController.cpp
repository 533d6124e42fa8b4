/*
 * Runs a skin template as a modal dialog and turns the button that ended it into a result.
 * runDialog builds the view first, wraps it in a dialog sized for the view and its buttons, and
 * then blocks in runModal. Meanwhile the buttons report to update, which stores the result and
 * closes the dialog; runDialog reads that result once the modal run returns. The dialog pointer is
 * shared by these steps and is set only during a run, so closeDialog and update can tell whether
 * there is anything to end.
 */
#include "framework/desk/windows/dialogs/UDialogController.h"

#include <algorithm>

#include "framework/ui/graphics/ITranslator.h"
#include "framework/ui/graphics/UScheme.h"
#include "framework/ui/skin/UIDescription.h"
#include "framework/ui/skin/UIWizard.h"
#include "framework/ui/windows/controls/UControl.h"
#include "framework/ui/views/tree/ITemplateFactory.h"
#include "framework/ui/views/values/UValue.h"
#include "framework/ui/windows/UModalDialog.h"

UDialogController::UDialogController(const char* name, int32_t value) : templateName(name), userValue(value) {}

// A controller is not copied as a counted object: the copy starts with its own count.
UDialogController::UDialogController(const UDialogController& other)
    : FController(), templateName(other.templateName), dialog(other.dialog), userValue(other.userValue) {}

UDialogController::~UDialogController() = default;

// This only ends the modal run; runDialog keeps its reference and releases the dialog afterwards.
void UDialogController::closeDialog() {
  if (dialog) dialog->close();
}

UView* UDialogController::createView() {
  ITemplateFactory* factory = ITemplateFactory::get();
  return factory && templateName ? factory->createTemplateView(templateName, this, nullptr) : nullptr;
}

// Looks only in the active wizard's current description and builds nothing.
UIDescriptionNode* UDialogController::getTemplate() const {
  UIWizard* wizard = UIWizard::getActive();
  UIDescription* description = wizard && templateName ? wizard->currentDescription() : nullptr;
  return description ? description->findTemplate(templateName) : nullptr;
}

UControl* UDialogController::findControlByTag(UView* view, int32_t tag) { return UModalDialog::findControlByTag(view, tag); }

void UDialogController::update(CmObject* changedObject, int32_t code) {
  auto* value = changedObject && changedObject->isKindOf("UValue") ? static_cast<UValue*>(changedObject) : nullptr;
  // Only a value above 0 counts, so a button going back to 0 does not end the dialog. Other tags,
  // and messages that arrive while the template is still being built and dialog is null, go to the
  // base class.
  if (!dialog || !value || value->getValue() <= 0 || (value->getTag() != 1 && value->getTag() != -1)) {
    FController::update(changedObject, code);
    return;
  }
  // Stored before closing, because runDialog returns this field after the modal run.
  result = value->getTag();
  closeDialog();
}

int32_t UDialogController::runDialog(uint32_t style, const char* title) {
  if (!templateName) {
    dialog = nullptr;
    return 0;
  }
  // The template's views are built in the default scheme, whatever is current around the call.
  UScheme* remembered = UScheme::getCurrent();
  // The extra reference keeps the former scheme alive until it is made current again at the end.
  if (remembered) remembered->addRef();
  UScheme::setCurrent(UScheme::getDefault());

  UTemplateNodeData node;
  ITemplateFactory* factory = ITemplateFactory::get();
  UView* view = factory ? factory->createTemplateView(templateName, this, &node) : nullptr;
  // Preset for each run, so closing the dialog without OK or Cancel answers -1 and not the result
  // of an earlier run.
  result = -1;
  dialog = new UModalDialog(URectCoords{0, 0, 0, 0}, style, title ? title : ITranslator::get().translate(templateName));
  dialog->setStorageName(templateName);
  dialog->setController(this);
  if (view) {
    UScheme* scheme = dialog->getScheme();
    const int32_t m = scheme->getMetric(UScheme::kMargin);
    const int32_t buttonHeight = scheme->getMetric(UScheme::kButtonHeight);
    const int32_t buttonWidth = scheme->getMetric(UScheme::kButtonWidth);
    const URectCoords f = view->getFrame();
    view->setFrame(URectCoords{m, m, m + f.width(), m + f.height()}, false);
    dialog->addSubview(view);  // the dialog takes the view's reference
    // Layout is off while the dialog grows around the view, and the view is attached to all sides
    // only afterwards; otherwise the growth would stretch the view too.
    dialog->setNoAutoLayout(true);
    dialog->sizeToFit(m, m);
    dialog->setNoAutoLayout(false);
    view->setAttachment(UView::kAttachAll);
    if (style & UWindow::kResizable) dialog->setSizeLimits(URectCoords{f.width(), f.height(), 0, 0});

    const bool withOk = (node.flags & UTemplateNodeData::kOkButton) != 0;
    const bool withCancel = (node.flags & UTemplateNodeData::kCancelButton) != 0;
    const bool withHelp = !node.helpTopic.isEmpty();
    const int32_t n = (withOk ? 1 : 0) + (withCancel ? 1 : 0) + (withHelp ? 1 : 0);
    if (n > 0) {
      UPointCoords size;
      dialog->getSize(size);
      size.y += buttonHeight + 2 * m;
      // Three buttons of width 80 with a margin of 10 need 3 * 80 + 4 * 10 = 280; a wider template
      // keeps its width.
      size.x = std::max(size.x, n * buttonWidth + (n + 1) * m);
      dialog->setSize(size);
    }
    // Cancel comes only beside OK: a template that asks for Cancel alone shows no buttons.
    if (withOk) dialog->addButtons(1, withCancel ? -1 : -2);
    if (withHelp) {
      dialog->setHelpTopic(node.helpTopic.text());
      dialog->addHelpButton(node.helpTopic.text());
    }
    const int32_t tag = defaultControlTag();
    // With an OK button, tag 1 needs no search. Otherwise the tag is looked up in the template's
    // view alone, and a negative tag chooses nothing.
    if (!(withOk && tag == 1) && tag >= 0)
      if (UControl* chosen = findControlByTag(view, tag)) dialog->setDefaultButton(chosen);
  }
  dialog->center();
  dialog->runModal();
  UModalDialog* ran = dialog;
  // Cleared before the release, so a late message during teardown finds no dialog to close.
  dialog = nullptr;
  ran->release();

  UScheme::setCurrent(remembered);
  if (remembered) remembered->release();
  return result;
}
