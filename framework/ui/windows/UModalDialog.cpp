/*
 * Runs dialogs that block: building one creates its native window and makes the dialog scheme
 * current, running it opens the window and stays in the controller's modal loop, and destroying it
 * brings the former scheme back. Closing ends the loop but leaves the object to its maker, who can
 * still read the outcome before letting go of it. As each dialog remembers the scheme it found,
 * nested dialogs must be destroyed in the reverse order of their creation. The online help switch
 * and the text prompt are shared by all dialogs.
 */
#include "framework/ui/windows/UModalDialog.h"

#include <string>
#include <utility>

#include "framework/core/FMessenger.h"
#include "framework/runtime/FDefaults.h"
#include "framework/ui/graphics/UPoint.h"
#include "framework/ui/graphics/UScheme.h"
#include "framework/ui/windows/controls/UControl.h"
#include "framework/ui/views/tree/ITemplateFactory.h"
#include "framework/ui/views/tree/UKeyCode.h"
#include "framework/ui/views/values/FValueTable.h"
#include "framework/ui/views/values/UValue.h"
#include "framework/ui/windows/UStandardDialog.h"
#include "framework/ui/windows/controller/UController.h"
#include "platform/ui/GdiConstants.h"
#include "platform/ui/Window.h"

namespace ui = plat::ui;

namespace {
bool onlineHelp = false;
UModalDialog::TextPrompt textPrompt = nullptr;
constexpr uint32_t kNoCaption = 0x10000000;
}  // namespace

// Adds a dialog's fixed bits to the given ones: 0 becomes 0x400f2, while 0x10000000 becomes
// 0x10040002, because the no-caption bit takes the 0xf0 bits out again. The test for -2 must come
// first, as that value has nearly every bit set and would otherwise count as a style with all of
// them wanted.
uint32_t UModalDialog::dialogStyle(uint32_t given) {
  // -2 is the frameless look that fades (the about box): nothing else may join it.
  if (given == static_cast<uint32_t>(-2)) return 0x40040;
  uint32_t out = given | 0x400f2;
  if (given & kNoCaption) out &= ~0xf0u;
  return out;
}

uint32_t UModalDialog::nativeStyleOf(uint32_t windowStyle) {
  uint32_t native = ui::WS_POPUP;
  if (!(windowStyle & kNoCaption)) native |= ui::WS_DLGFRAME;
  return native | nativeStyleBits(windowStyle);
}

UModalDialog::UModalDialog(const URectCoords& frame, uint32_t windowStyle, const char* title)
    : UWindow(frame, dialogStyle(windowStyle), title) {
  // Inside a constructor this call reaches this class's version, even for a derived dialog. Frame
  // and bounds are read back afterwards, so they hold what the native window really got.
  createNativeWindow();
  readFrameFromNative();
  readBoundsFromNative();
  previousScheme = UScheme::getCurrent();
  if (previousScheme) previousScheme->addRef();
  UScheme::setCurrent(UScheme::getDialog());
  center();
}

// The copy shares the default button and the scheme; the lock stays with the original.
UModalDialog::UModalDialog(const UModalDialog& other)
    : UWindow(other), defaultButton(other.defaultButton), previousScheme(other.previousScheme) {
  if (defaultButton) defaultButton->addRef();
  if (previousScheme) previousScheme->addRef();
}

// Undoes the constructor. The saved scheme is made current before its reference is dropped, so
// that it can't vanish in between. The owner lock is released here too, for a dialog destroyed
// without having been closed.
UModalDialog::~UModalDialog() {
  if (UControl* button = std::exchange(defaultButton, nullptr)) button->release();
  destroyKindWindow();
  if (FMessenger::instance) FMessenger::instance->cancel(static_cast<CmObject*>(this), static_cast<FMessage*>(nullptr));
  UScheme::setCurrent(previousScheme);
  if (UScheme* kept = std::exchange(previousScheme, nullptr)) kept->release();
  ownerLock.release();
}

void UModalDialog::update(CmObject* changedObject, int32_t code) {
  if (controller) controller->update(changedObject, code);
}

UScheme* UModalDialog::getScheme() const { return UScheme::getDialog(); }

bool UModalDialog::createNativeWindow() {
  if (handle) return true;
  // The lock comes first because the window it disables becomes the dialog's owner. When it yields
  // no handle, the controller's client window is the owner.
  if (UWindowDisabler::isOwnerLockMode()) ownerLock.lock(nullptr);
  ui::Hwnd ownerHandle = ownerLock.getDisabledHandle();
  if (!ownerHandle && UController::instance) ownerHandle = UController::instance->getClientWindow();
  if (!createKindWindow(kClassName, nativeStyleOf(style), 0, ownerHandle, &windowProc)) return false;
  createToolTipControl();
  return true;
}

intptr_t UModalDialog::windowProc(ui::Hwnd hwnd, uint32_t msg, uintptr_t wParam, intptr_t lParam) {
  auto* dialog = reinterpret_cast<UModalDialog*>(ui::getWindowLong(hwnd, ui::GWL_USERDATA));
  if (dialog) {
    switch (msg) {
      case ui::WM_CLOSE:
        // Answered here with 0, since the system's default procedure would destroy the window at
        // once and bypass the dialog's own closing.
        dialog->requestClose();
        return 0;
      case ui::WM_GETDLGCODE:
        return ui::DLGC_WANTALLKEYS;
      default:
        break;
    }
  }
  const intptr_t answer = handleWindowMessage(hwnd, msg, wParam, lParam);
  return answer == -1 ? ui::defWindowProc(hwnd, msg, wParam, lParam) : answer;
}

bool UModalDialog::keyDown(const UKeyCode& key) {
  // A press is made by setting the button's value to its maximum. With no default button, Return
  // and Enter go on to UWindow::keyDown.
  if ((key.virtualKey == UKeyCode::kReturn || key.virtualKey == UKeyCode::kEnter) && defaultButton) {
    UValue* value = defaultButton->getValue();
    value->setValueEx(value->getMax(), true);
    return true;
  }
  if (key.virtualKey == UKeyCode::kEsc) {
    requestClose();
    return true;
  }
  return UWindow::keyDown(key);
}

void UModalDialog::close() {
  if (closed) return;
  closed = true;
  // The owner is enabled before the dialog goes: the system can't activate a disabled window by a
  // click or on its own, so the activation would pass elsewhere.
  ownerLock.release();
  // A window lets go of itself when it closes; a dialog's maker destroys it after the run. One
  // without a native window (no layer) has no reference of its own to let go of.
  if (hasHandle()) addRef();
  UWindow::close();
  // Only the loop this dialog runs ends: a dialog closed outside its run leaves another's loop be.
  if (UController* c = UController::instance; c && running) c->stopModal(this);
}

bool UModalDialog::runModal() {
  // The settings record is looked at only while the stored state hasn't been applied, and only for
  // a dialog that stores its location. Without a restored position the dialog is centred again, as
  // its size may have changed since the constructor did so.
  if (!(state & kStateApplied)) {
    FDefaults* record = (style & kLocationStored) ? settingsRecord() : nullptr;
    positionRestored = record && record->getObject("Location", "UPoint");
  }
  if (!positionRestored) center();
  UController* c = UController::instance;
  if (!c || !handle) return false;
  open();
  // Set just around the loop, so that close() knows whether this dialog has a loop to stop. The
  // flag is written again after the loop, so the dialog must outlive its own closing.
  running = true;
  const bool ran = c->runModal(this);
  running = false;
  return ran;
}

void UModalDialog::setDefaultButton(UControl* button) {
  // Without this test, setting the same button again could release its last reference before a new
  // one is taken.
  if (button == defaultButton) return;
  if (UControl* old = std::exchange(defaultButton, nullptr)) {
    old->setDefaultLook(false);
    old->release();
  }
  if (!button) return;
  button->addRef();
  defaultButton = button;
  button->setDefaultLook(true);
}

UControl* UModalDialog::addTextButton(const URectCoords& frame, const char* title, int32_t tag, uint32_t attachment) {
  UView* view = getScheme()->createControl(UScheme::kTextButton, frame, 0, nullptr, title);
  auto* button = dynamic_cast<UControl*>(view);
  // addSubview takes over the reference that came with the new view, so a view that turns out not
  // to be a control has to be released here.
  if (!button) {
    if (view) view->release();
    return nullptr;
  }
  button->setAttachment(attachment);
  button->setController(this, tag);
  addSubview(button);
  return button;
}

void UModalDialog::addButtons(int32_t okResult, int32_t cancelResult, UPointCoords* okPosition) {
  UScheme* scheme = getScheme();
  const int32_t m = scheme->getMetric(UScheme::kMargin);
  const int32_t bh = scheme->getMetric(UScheme::kButtonHeight);
  const int32_t bw = scheme->getMetric(UScheme::kButtonWidth);
  const int32_t w = getFrame().width(), h = getFrame().height();
  // The lower right corner, one margin in. With a 300 by 200 frame, margin 10 and buttons of 80 by
  // 20 this is 210, 170, 290, 190. Cancel takes that place and OK moves left by a button and a
  // margin, to 120, 170, 200, 190; without Cancel, OK stays in the corner.
  URectCoords r{w - m - bw, h - m - bh, w - m, h - m};
  auto shift = [&r](int32_t dx, int32_t dy) { r = URectCoords{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy}; };
  if (style & kSizeGripCorner) shift(-scheme->getMetric(UScheme::kScrollbarWidth), 0);
  if (style & kNoMarginStyles) shift(-m, -m);
  FController* c = getController();
  UValue* okValue = c ? c->findValue("ok") : nullptr;
  UValue* cancelValue = c ? c->findValue("cancel") : nullptr;
  // A button without a value of the controller's reports to the dialog under its result's tag.
  auto make = [&](UValue* value, const char* title, int32_t result) -> UControl* {
    UView* view = scheme->createControl(UScheme::kTextButton, r, 0, value, title);
    auto* button = dynamic_cast<UControl*>(view);
    if (!button) {
      if (view) view->release();
      return nullptr;
    }
    button->setAttachment(kAttachRight | kAttachBottom);
    if (!value) button->setController(this, result);
    return button;
  };
  UControl* cancel = nullptr;
  if (cancelResult != -2) {
    cancel = make(cancelValue, "Cancel", cancelResult);
    shift(-(bw + m), 0);
  }
  UControl* ok = make(okValue, "OK", okResult);
  if (ok) {
    addSubview(ok);
    setDefaultButton(ok);
  }
  if (cancel) addSubview(cancel);
  if (okPosition) *okPosition = UPointCoords{r.left, r.top};
}

void UModalDialog::addHelpButton(const char* topic) {
  if (!onlineHelp) return;
  UScheme* scheme = getScheme();
  const int32_t m = scheme->getMetric(UScheme::kMargin);
  const int32_t bh = scheme->getMetric(UScheme::kButtonHeight);
  const int32_t bw = scheme->getMetric(UScheme::kButtonWidth);
  const int32_t h = getFrame().height();
  UView* button = scheme->createControl(UScheme::kHelpButton, URectCoords{m, h - m - bh, m + bw, h - m}, 0, nullptr,
                                        topic ? topic : "");
  if (!button) return;
  button->setAttachment(kAttachBottom);
  addSubview(button);
}

UControl* UModalDialog::findControlByTag(UView* view, int32_t tag) {
  if (!view) return nullptr;
  for (UView* s : view->getSubviews()) {
    if (s->isKindOf("UControl")) {
      auto* control = static_cast<UControl*>(s);
      if (control->getTag() == tag) return control;
    }
    if (UControl* found = findControlByTag(s, tag)) return found;
  }
  return nullptr;
}

bool UModalDialog::runTemplate(const char* templateName, FController* controller, uint32_t windowStyle,
                               const char* title, UScheme* scheme, const char* dialogName) {
  ITemplateFactory* factory = ITemplateFactory::get();
  if (!factory || !templateName) return false;
  UScheme* previous = UScheme::getCurrent();
  // Set before the view is built, so that the factory works under this scheme. The dialog's
  // constructor saves it and its destructor puts it back, after which this function restores the
  // scheme it found.
  UScheme::setCurrent(scheme ? scheme : UScheme::getDialog());
  UTemplateNodeData node;
  UView* view = factory->createTemplateView(templateName, controller, &node);
  if (!view) {
    UScheme::setCurrent(previous);
    return false;
  }
  const URectCoords& limits = node.sizeLimits;
  const bool hasSizeLimits = limits.left || limits.top || limits.right || limits.bottom;
  const bool withCancel = (node.flags & UTemplateNodeData::kCancelButton) != 0;
  // The title is the first non-empty one of the argument, the template's title, the view's name
  // and the template's name.
  std::string text = title && *title ? title : "";
  if (text.empty()) text = node.title.text();
  if (text.empty() && view->getName()) text = view->getName();
  if (text.empty()) text = templateName;
  if (windowStyle == 0) windowStyle = static_cast<uint32_t>(node.windowStyle);
  bool confirmed = false;
  {
    UStandardDialog* dialog = new UStandardDialog(view, windowStyle, withCancel, text.c_str(),
                                                  !node.helpTopic.isEmpty() ? node.helpTopic.text() : nullptr,
                                                  controller);
    dialog->setStorageName(dialogName && *dialogName ? dialogName : templateName);
    // Only when the dialog has no default button yet does the first control with tag 1 in the
    // template's view get the role. Finding none passes null, which changes nothing.
    if (!dialog->getDefaultButton()) dialog->setDefaultButton(findControlByTag(view, 1));
    if (hasSizeLimits) dialog->setSizeLimits(node.sizeLimits);
    if (node.dropTarget) dialog->setDropTarget(node.dropTarget);
    dialog->runModal();
    confirmed = !dialog->isCancelled();
    dialog->release();
  }
  UScheme::setCurrent(previous);
  // A template without a Cancel button offers no refusal, so the answer is true however the dialog
  // was closed.
  return !withCancel || confirmed;
}

UModalDialog::TextPrompt UModalDialog::setTextPrompt(TextPrompt prompt) { return std::exchange(textPrompt, prompt); }

bool UModalDialog::askText(const char* title, const char* label, const char* initialText, CmStr& text) {
  return textPrompt && textPrompt(title, label, initialText, text);
}

void UModalDialog::setOnlineHelpAvailable(bool on) { onlineHelp = on; }
bool UModalDialog::isOnlineHelpAvailable() { return onlineHelp; }
