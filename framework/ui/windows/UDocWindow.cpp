/*
 * Makes document windows and supplies the native styles and the window procedure that dialogs use
 * too. The constructor swaps an empty frame for the default, creates the native window, reads
 * frame and bounds back from it and only then joins the document plane. The style functions turn
 * the framework's style bits into native ones, with a separate path for kMaximizeToWorkArea.
 */
#include "framework/ui/windows/UDocWindow.h"

#include "framework/ui/graphics/UScheme.h"
#include "framework/ui/windows/desktop/UDesktop.h"
#include "framework/ui/windows/controller/UController.h"
#include "platform/ui/ControlConstants.h"

namespace ui = plat::ui;

namespace {
URectCoords documentFrame(const URectCoords& frame) {
  // One bad side discards the whole frame, position included: 0 wide by 300 high becomes
  // kDefaultFrame.
  return frame.width() <= 0 || frame.height() <= 0 ? UDocWindow::kDefaultFrame : frame;
}
}  // namespace

UDocWindow::UDocWindow(const URectCoords& frame, uint32_t windowStyle, const char* title)
    : UWindow(documentFrame(frame), windowStyle, title) {
  createNativeWindow();
  readFrameFromNative();
  readBoundsFromNative();
  joinPlane(UDesktop::kDocumentPlane);
  UScheme::setCurrent(UScheme::getDefault());
}

UDocWindow::~UDocWindow() { destroyKindWindow(); }

uint32_t UDocWindow::nativeStyleOf(uint32_t windowStyle, bool dialog) {
  // These windows start as bare popups, so each box is added by hand: with kMaximizable as the one
  // other bit, a document gets WS_POPUP, WS_CLIPCHILDREN and WS_MAXIMIZEBOX.
  if (windowStyle & kMaximizeToWorkArea) {
    uint32_t native = ui::WS_POPUP | ui::WS_CLIPCHILDREN;
    if (windowStyle & kOpacityStored) native |= ui::WS_SYSMENU;
    if (windowStyle & kMaximizable) native |= ui::WS_MAXIMIZEBOX;
    if (windowStyle & kMinimizable) native |= ui::WS_MINIMIZEBOX;
    if (dialog) native &= ~ui::WS_CLIPCHILDREN;
    return native;
  }
  return ui::WS_CLIPCHILDREN | nativeStyleBits(windowStyle);
}

uint32_t UDocWindow::nativeExStyleOf(uint32_t windowStyle, bool dialog) {
  UController* c = UController::instance;
  if (windowStyle & kMaximizeToWorkArea) {
    if (dialog) return (windowStyle & kOpacityStored) ? ui::WS_EX_APPWINDOW : ui::WS_EX_TOOLWINDOW;
    // Without a controller the window is made a tool window, which gets no taskbar button.
    return c && c->getMode() == UController::kApplicationMode ? ui::WS_EX_APPWINDOW : ui::WS_EX_TOOLWINDOW;
  }
  return ui::WS_EX_APPWINDOW | (dialog ? ui::WS_EX_OVERLAPPEDWINDOW : ui::WS_EX_WINDOWEDGE);
}

bool UDocWindow::createNativeWindow() {
  if (!createKindWindow("QuillmarkDocWindowClass", nativeStyleOf(style, false), nativeExStyleOf(style, false),
                        ui::Hwnd(), &UDocWindow::windowProc))
    return false;
  createToolTipControl();
  if ((style & kResizable) && (style & kSizeGripCorner)) {
    ui::Rect client;
    ui::getClientRect(handle, client);
    // The grip is a square in the bottom right corner: in a 500 by 400 client area, a metric of 17
    // puts it at 483, 383.
    const int32_t grip = ui::getSystemMetrics(ui::SM_CXHSCROLL);
    sizeGrip = ui::createWindowEx(0, "SCROLLBAR", "", ui::WS_CHILD | ui::WS_VISIBLE | ui::SBS_SIZEGRIP | ui::SBS_SIZEBOX,
                                  client.width() - grip, client.height() - grip, grip, grip, handle);
  }
  addOpacityMenu();
  return true;
}

void UDocWindow::activate() {
  activateInDocumentPlane(this);
  UWindow::activate();
}

void UDocWindow::deactivate() { UWindow::deactivate(); }

void UDocWindow::setMinimizedState(bool on) { UWindow::setMinimizedState(on); }

intptr_t UDocWindow::windowProc(ui::Hwnd hwnd, uint32_t msg, uintptr_t wParam, intptr_t lParam) {
  // An answer of -1 hands the message to the system's default; any other answer, 0 included, is
  // final.
  const intptr_t answer = handleWindowMessage(hwnd, msg, wParam, lParam);
  return answer == -1 ? ui::defWindowProc(hwnd, msg, wParam, lParam) : answer;
}
