// The wizard's own dialogs and windows of a template.
#include <algorithm>

#include "framework/ui/graphics/UScheme.h"
#include "framework/ui/skin/UIWizard.h"
#include "framework/ui/views/values/FValueTable.h"
#include "framework/ui/widgets/UTextButton.h"
#include "framework/ui/windows/UBaseView.h"
#include "framework/ui/windows/UDocWindow.h"
#include "framework/ui/windows/UModalDialog.h"

namespace {

// Depth first, in subview order.
UTextButton* firstDefaultButton(UView* view) {
  if (auto* button = dynamic_cast<UTextButton*>(view); button != nullptr && button->isDefault()) return button;
  for (UView* child : view->getSubviews())
    if (UTextButton* found = firstDefaultButton(child)) return found;
  return nullptr;
}

// The view becomes the window's content; the window grows to it plus the margin on every side and
// keeps that size as its smallest, so the content is never cut.
void placeInWindow(UWindow& window, UView* view, int32_t margin) {
  if (margin < 0) {
    UScheme* scheme = window.getScheme();
    margin = scheme != nullptr ? scheme->getMetric(UScheme::kMargin) : 0;
  }
  const URectCoords frame = view->getFrame();
  const int32_t width = frame.right - frame.left;
  const int32_t height = frame.bottom - frame.top;
  view->setFrame(URectCoords{margin, margin, margin + width, margin + height}, false);
  window.addSubview(view);
  // The limits first: a window's standard smallest size would otherwise widen a small dialog.
  const UPointCoords size{width + 2 * margin, height + 2 * margin};
  window.setSizeLimits(URectCoords{std::max(size.x, 1), std::max(size.y, 1), 0, 0});
  window.setNoAutoLayout(true);
  window.setSize(size);
  window.setNoAutoLayout(false);
}

FController* asController(FControllerInterface* controller) { return dynamic_cast<FController*>(controller); }

}  // namespace

bool UIWizard::runDialog(const char* templateName, FControllerInterface* controller, uint32_t dialogStyle,
                         const char* title, int32_t margin) {
  UScheme* previous = UScheme::getCurrent();
  UScheme::setCurrent(UScheme::getDialog());
  UView* view = createView(templateName, controller, nullptr);
  if (view == nullptr) {
    UScheme::setCurrent(previous);
    return false;
  }
  const char* shownTitle = title != nullptr ? title : view->getName();
  auto* dialog = new UModalDialog(URectCoords{0, 0, 100, 100}, dialogStyle, shownTitle);
  placeInWindow(*dialog, view, margin);
  if (UTextButton* button = firstDefaultButton(view)) dialog->setDefaultButton(button);
  dialog->setController(asController(controller));
  if (auto* base = dynamic_cast<UBaseView*>(view)) base->setTemplateName(templateName);
  dialog->center();
  dialog->runModal();
  dialog->release();
  UScheme::setCurrent(previous);
  return true;
}

bool UIWizard::openWindow(const char* templateName, FControllerInterface* controller, uint32_t windowStyle,
                          const char* title, int32_t margin) {
  UScheme::setCurrent(UScheme::getDefault());
  UView* view = createView(templateName, controller, nullptr);
  if (view == nullptr) return false;
  auto* window = new UDocWindow(URectCoords{0, 0, 100, 100}, windowStyle, title);
  if (!window->getHandle()) {
    window->release();
    view->release();
    return false;
  }
  placeInWindow(*window, view, margin);
  window->setController(asController(controller));
  if (auto* base = dynamic_cast<UBaseView*>(view)) base->setTemplateName(templateName);
  // The window keeps itself until it is closed.
  window->open();
  window->show(true);
  return true;
}
