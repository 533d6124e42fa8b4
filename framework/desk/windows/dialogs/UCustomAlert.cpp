// UCustomAlert: the alert with inserted content.
#include "framework/desk/windows/dialogs/UCustomAlert.h"

#include <algorithm>
#include <utility>
#include <climits>
#include <vector>

#include "framework/runtime/FAlertFromThread.h"
#include "framework/ui/graphics/UScheme.h"
#include "framework/ui/skin/UIDescription.h"
#include "framework/ui/skin/UIDescriptionNode.h"
#include "framework/ui/skin/UIWizard.h"
#include "framework/ui/views/tree/ITemplateFactory.h"
#include "framework/ui/views/tree/UView.h"
#include "framework/ui/widgets/UFrame.h"
#include "framework/desk/windows/dialogs/UAlert.h"
#include "framework/ui/windows/controller/UController.h"

namespace {

// Collects depth first, a button before anything found inside it, and appends to out without
// clearing it.
void customAlertButtons(UView& view, std::vector<UView*>& out) {
  for (UView* s : view.getSubviews()) {
    if (s->isKindOf("UTextSwitch") || s->isKindOf("UTextButton")) out.push_back(s);
    customAlertButtons(*s, out);
  }
}

}  // namespace

UCustomAlert::UCustomAlert(UView* content) : content(content) {}

UCustomAlert::UCustomAlert(const char* description, const char* templateName)
    : description(description ? description : ""), templateName(templateName ? templateName : "") {}

// content is still set only if no run took it, because run empties the field when it hands the
// view on.
UCustomAlert::~UCustomAlert() {
  if (content) content->release();
  if (textDescription) textDescription->release();
}

void UCustomAlert::setTemplateText(const char* text) { templateText = text ? text : ""; }

UView* UCustomAlert::buildTemplateText() {
  UIWizard* wizard = UIWizard::getActive();
  if (!wizard) wizard = &UIWizard::instance();
  // A further run replaces the description of the run before; the newest one stays until the
  // destructor, as the views built from it may still refer to it.
  if (textDescription) textDescription->release();
  textDescription = wizard->parseText(templateText.text());
  UIDescriptionNode* templates = textDescription ? textDescription->getTemplates() : nullptr;
  if (!templates || templates->countChildren() == 0) return nullptr;
  return wizard->instantiateTemplate(*templates->getChild(0), this, nullptr);
}

// All checks come before the first change, so on false the alert is as it was and the view's
// reference is still the caller's to release.
bool UCustomAlert::insertContent(UAlert& alert, UView* view) {
  std::vector<UView*> buttons;
  customAlertButtons(alert, buttons);
  UFrame* frame = alert.getTextFrame();
  if (!view || buttons.empty() || !frame) return false;
  UScheme* scheme = UScheme::getDialog();
  const int32_t m = scheme ? scheme->getMetric(UScheme::kMargin) : 0;
  // With a content height of 100 and a margin of 10 the shift is 110: a button at 80 to 100 moves
  // to 190 to 210, and under a message ending at 60 the content takes 70 to 170.
  const int32_t shift = view->getFrame().height() + m;
  for (UView* button : buttons) {
    URectCoords r = button->getFrame();
    r.top += shift;
    r.bottom += shift;
    button->setFrame(r, true);
  }
  int32_t top = frame->getFrame().bottom + m;
  if (!frame->getSubviews().empty()) {
    // The message text is read back as the name of the frame's first subview; when it is empty the
    // frame is hidden and the content starts at the frame's own top.
    const char* message = frame->getSubviews().front()->getName();
    if (!message || !*message) {
      frame->hide();
      top = frame->getFrame().top;
    }
  }
  const URectCoords& f = frame->getFrame();
  // The content becomes at least as wide as the message frame, while its height stays as built.
  const int32_t width = std::max(view->getFrame().width(), f.width());
  view->setFrame(URectCoords{f.left, top, f.left + width, top + view->getFrame().height()}, false);
  alert.addSubview(view);
  // The alert grows around its views; nothing inside may follow that growth.
  const bool noLayout = (alert.getFlags() & UView::kNoAutoLayout) != 0;
  alert.setNoAutoLayout(true);
  int32_t right = 0, bottom = 0;
  for (UView* s : alert.getSubviews()) {
    // Hidden views, such as an empty message's frame, must not add to the size. If the visible
    // ones reach 300 and 210, a margin of 10 gives an alert of 310 by 220.
    if (!(s->getFlags() & UView::kVisible)) continue;
    right = std::max(right, s->getFrame().right);
    bottom = std::max(bottom, s->getFrame().bottom);
  }
  alert.setSize(UPointCoords{right + m, bottom + m});
  alert.setNoAutoLayout(noLayout);
  return true;
}

int32_t UCustomAlert::run(int32_t* result, const char* message, const char* title1, const char* title2,
                          const char* title3, uint8_t* checkFlag) {
  int32_t own = 0;
  // The alert reports through this pointer, so a caller that passes null gets a local holder and
  // still receives the answer as the return value.
  if (!result) result = &own;
  if (checkFlag) *checkFlag = 0;
  auto* alert = new UAlert(result, message, title1, title2, title3, checkFlag, style);
  running = alert;
  // The view is handed over once: the destructor then no longer releases it, and a second run
  // falls back to the template name or, failing that, the template text.
  UView* view = std::exchange(content, nullptr);
  if (!view && !templateName.isEmpty()) {
    if (ITemplateFactory* factory = ITemplateFactory::get())
      view = factory->createTemplateView(templateName.text(), this, nullptr);
  }
  if (!view && !templateText.isEmpty()) view = buildTemplateText();
  if (view && !insertContent(*alert, view)) view->release();
  UPointCoords size;
  alert->getSize(size);
  // The size reached with the content becomes the minimum; INT_MAX leaves growth practically
  // unlimited.
  alert->setSizeLimits(URectCoords{size.x, size.y, INT_MAX, INT_MAX});
  // The presenter shows it (tests answer it with their own); without one it does not run.
  if (IAlertPresenter* presenter = FAlertFromThread::getPresenter()) presenter->runModal(alert);
  const int32_t answer = *result;
  // Cleared before the release, so that getRunningAlert cannot hand out an alert that is already
  // gone.
  running = nullptr;
  alert->release();
  return answer;
}
