/*
 * Makes a topmost popup window and takes it down on deactivation, on a timeout or when someone
 * closes it. The constructor creates the native window, reads its geometry back and joins the
 * popup plane. Two state bits drive closing: deactivate() looks at one, idle() at the other
 * together with the start tick. runPopupLoop pumps messages while the shared loopingPopup is set;
 * the destructor clears it, so destroying the popup ends the loop. showMessage builds a text popup
 * from the same parts and leaves it open.
 */
#include "framework/ui/windows/UPopupWindow.h"

#include <utility>

#include "framework/ui/graphics/UBrush.h"
#include "framework/ui/graphics/UDrawPort.h"
#include "framework/ui/graphics/UFont.h"
#include "framework/ui/graphics/UScreen.h"
#include "framework/ui/graphics/UScheme.h"
#include "framework/ui/windows/desktop/UDesktop.h"
#include "framework/ui/windows/controller/UController.h"
#include "platform/ui/Window.h"

namespace ui = plat::ui;

namespace {

UPopupWindow* loopingPopup = nullptr;
UPopupWindow* currentPopup = nullptr;

// A frame with either side zero is replaced whole, position included: {10, 10, 10, 80} becomes
// {50, 50, 100, 100}.
URectCoords popupFrame(const URectCoords& frame) {
  return frame.width() == 0 || frame.height() == 0 ? UPopupWindow::kDefaultFrame : frame;
}

// The message's text in the default scheme's large data font, sized to the text.
class MessageText : public UView {
  CM_DECLARE_CLASS_NAME(MessageText, UView)

 public:
  MessageText() = default;
  explicit MessageText(const char* text) : UView(URectCoords{0, 0, 0, 0}, text) {
    if (UScheme* scheme = UScheme::getDefault()) {
      font = scheme->getFont(6);
      font.setColor(scheme->getBrush(13).getColor());
    }
    URectCoords extent{};
    if (UOffscreen* measuring = UOffscreen::measuringDevice()) {
      measuring->setFont(font);
      measuring->getTextExtent(getName(), extent);
    }
    setFrame(extent, false);
  }
  MessageText(const MessageText& other) : UView(other), font(other.font) {}

  bool draw(const URectCoords& update) override {
    UDrawPort port(*this);
    port.setFont(font);
    port.drawTextInRect(getName(), getSizeRect(), UDrawDevice::kAlignLeft, 0);
    return UView::draw(update);
  }

 private:
  UFont font;
};

}  // namespace

UPopupWindow::UPopupWindow(const URectCoords& frame, uint32_t windowStyle, const char* title)
    : UWindow(popupFrame(frame), windowStyle, title) {
  createNativeWindow();
  readBoundsFromNative();
  readFrameFromNative();
  joinPlane(UDesktop::kPopupPlane);
  if (UScheme* scheme = getScheme()) setBackground(&scheme->getBrush(19));
}

UPopupWindow::~UPopupWindow() {
  if (loopingPopup == this) loopingPopup = nullptr;
  if (currentPopup == this) currentPopup = nullptr;
  destroyKindWindow(false);
}

bool UPopupWindow::createNativeWindow() {
  const uint32_t native = (style & kDialogFrame) ? (ui::WS_POPUP | ui::WS_DLGFRAME) : ui::WS_POPUP;
  return createKindWindow("QuillmarkPopupWindowClass", native, ui::WS_EX_TOOLWINDOW | ui::WS_EX_TOPMOST, ui::Hwnd(),
                          &UPopupWindow::windowProc);
}

void UPopupWindow::deactivate() {
  if (state & kCloseOnDeactivate) {
    UWindow::close();
    return;
  }
  UWindow::deactivate();
}

void UPopupWindow::idle(uint32_t ticks) {
  // The unsigned difference stays right when the tick counter wraps: a start of 0xFFFFFFF0 and a
  // tick of 0x10 give 32 ms.
  if ((state & kAutoCloseArmed) && ticks - autoCloseStart >= static_cast<uint32_t>(autoCloseInterval)) {
    // Disarmed first, so a later idle call does not close the popup again; close() may release the
    // last reference, hence the return.
    setAutoClose(0);
    UWindow::close();
    return;
  }
  UWindow::idle(ticks);
}

void UPopupWindow::setAutoClose(int32_t milliseconds) {
  if (milliseconds <= 0) {
    state &= ~kAutoCloseArmed;
    setWantsIdle(false);
    return;
  }
  setWantsIdle(true);
  state |= kAutoCloseArmed;
  autoCloseInterval = milliseconds;
  autoCloseStart = ui::tickCount();
}

UPopupWindow* UPopupWindow::getLoopingPopup() { return loopingPopup; }
UPopupWindow* UPopupWindow::getCurrentPopup() { return currentPopup; }

void UPopupWindow::runPopupLoop(UPopupWindow* popup) {
  UController* c = UController::instance;
  if (!popup || !c) return;
  popup->state |= kCloseOnDeactivate;
  loopingPopup = popup;
  const bool wasSuspended = c->suspendMouseTracking(false);
  currentPopup = popup;
  while (loopingPopup && c->processMessage()) {
  }
  // The popup itself is not touched after the loop, as it may be deleted by then.
  currentPopup = nullptr;
  if (wasSuspended) c->suspendMouseTracking(true);
}

UPopupWindow* UPopupWindow::showMessage(const char* text, int32_t milliseconds) {
  if (UDesktop* desktop = UDesktop::getDesktop()) desktop->closeWindowsOfClass("UPopupWindow");
  auto* label = new MessageText(text ? text : "");
  URect area(label->getFrame());
  // Five pixels of border on each side: a 120 x 20 text gives a 130 x 30 area with the label at
  // (5, 5).
  area.insetXY(-5, -5);
  area.moveTo(UPointCoords{0, 0});
  label->setFrame(URectCoords{5, 5, 5 + label->getFrame().width(), 5 + label->getFrame().height()}, false);
  if (UDesktop* desktop = UDesktop::getDesktop()) desktop->centerOnMainScreen(area);
  auto* popup = new UPopupWindow(area, kDialogFrame, nullptr);
  if (UScheme* scheme = UScheme::getDefault()) popup->setBackground(&scheme->getBrush(12));
  popup->addSubview(label);
  popup->open();
  // Set after open(), so a deactivation during opening does not close the popup.
  popup->state |= kCloseOnDeactivate;
  if (milliseconds > 0) popup->setAutoClose(milliseconds);
  return popup;
}

intptr_t UPopupWindow::windowProc(ui::Hwnd hwnd, uint32_t msg, uintptr_t wParam, intptr_t lParam) {
  // -1 means that the message was not handled and goes to the default procedure.
  const intptr_t answer = handleWindowMessage(hwnd, msg, wParam, lParam);
  return answer == -1 ? ui::defWindowProc(hwnd, msg, wParam, lParam) : answer;
}
