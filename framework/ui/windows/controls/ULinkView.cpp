/*
 * Wraps a label or an image in a view that takes the mouse for it: a press sends the stored link
 * to the browser object. Entering asks the controller for the hand cursor with this view as its
 * owner, and leaving or destroying the view passes null for the same owner.
 */
#include "framework/ui/windows/controls/ULinkView.h"

#include "framework/ui/graphics/UCursor.h"
#include "framework/ui/graphics/UFont.h"
#include "framework/ui/graphics/UScheme.h"
#include "framework/ui/windows/controls/UImage.h"
#include "framework/ui/windows/controls/ULabel.h"
#include "framework/ui/windows/controller/GHTMLBrowser.h"
#include "framework/ui/windows/controller/UController.h"

namespace {
constexpr int32_t kHandCursor = 4;
constexpr int32_t kLinkColour = 35;
}  // namespace

ULinkView::ULinkView(const URectCoords& frame, const char* text) : UView(frame) { setLink(text); }

ULinkView::ULinkView(const ULinkView& other) : UView(other), link(other.link) {}

ULinkView::~ULinkView() {
  // A view destroyed under the pointer may get no mouseLeave, so the cursor goes back here too.
  if (UController* controller = UController::instance) controller->setCursor(nullptr, this);
}

void ULinkView::setLink(const char* text) {
  // A null text becomes the empty link, which mouseDown treats as no link at all.
  link = text ? text : "";
  setHelpText(link.text());
}

bool ULinkView::mouseDown(const UPointCoords& where) {
  GHTMLBrowser* browser = GHTMLBrowser::instance;
  if (!browser || link.isEmpty()) return UView::mouseDown(where);
  // "mailto:" has 7 characters, so the same 7 skips it below.
  if (link.compareN("mailto:", 7) == 0)
    browser->mailTo(link.text() + 7);
  else
    browser->openURL(link.text());
  return true;
}

bool ULinkView::mouseEnter(const UPointCoords& where) {
  (void)where;
  if (UController* controller = UController::instance)
    if (UCursor* hand = UCursor::get(kHandCursor)) controller->setCursor(hand, this);
  return true;
}

bool ULinkView::mouseLeave(const UPointCoords& where) {
  (void)where;
  if (UController* controller = UController::instance) controller->setCursor(nullptr, this);
  return true;
}

void ULinkView::setTitle(const char* text) {
  // An image link leaves the content unset, so a title does nothing there.
  if (content && content->isKindOf("ULabel")) static_cast<ULabel*>(content)->setTitle(text);
}

ULinkView* ULinkView::createTextLink(const URectCoords& frame, const char* title, const char* text) {
  // The content sits at the link view's origin: the frame places the link view.
  const URectCoords inside{0, 0, frame.right - frame.left, frame.bottom - frame.top};
  auto* label = new ULabel(inside, title, 1, ULabel::kSizeToText);
  UFont font(label->getFont());
  font.setStyle(UFont::kUnderline);
  if (UScheme* scheme = UScheme::getDefault()) font.setColor(scheme->getColor(kLinkColour));
  label->setFont(font);
  // The constructor measured the plain scheme font; the underlined one is measured again before
  // the link view fits itself to the label.
  label->sizeToFit();
  auto* view = new ULinkView(frame, text);
  view->addSubview(label);
  view->content = label;
  view->sizeToFit(0, 0);
  // Attached after the fit, the label follows later resizes of the link view and not that one.
  label->setAttachment(kAttachAll);
  return view;
}

ULinkView* ULinkView::createImageLink(const URectCoords& frame, UBitmap* bitmap, const char* text) {
  auto* view = new ULinkView(frame, text);
  view->addSubview(new UImage(URectCoords{0, 0, frame.right - frame.left, frame.bottom - frame.top}, bitmap));
  return view;
}
