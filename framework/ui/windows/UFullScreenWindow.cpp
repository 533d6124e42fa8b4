/*
 * Covers the screen with a borderless popup window that joins the full-screen plane. Its procedure
 * hides the pointer when the style asks for it and answers the size-limit message itself; the rest
 * goes to the shared window handling and, if that answers -1, to the system's default.
 */
#include "framework/ui/windows/UFullScreenWindow.h"

#include "framework/ui/windows/desktop/UDesktop.h"

namespace ui = plat::ui;

namespace {
// The given style cut to 16 bits and sign-extended.
uint32_t fullScreenStyle(uint32_t style) {
  // Bit 15 spreads into the upper half: 0x18001 is cut to 0x8001 and becomes 0xFFFF8001, while
  // 0x1234 stays as it is.
  return static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(style & 0xFFFF)));
}
}  // namespace

UFullScreenWindow::UFullScreenWindow(uint32_t windowStyle)
    : UWindow(UDesktop::getDesktopRect(), fullScreenStyle(windowStyle), "FullScreen") {
  createNativeWindow();
  readBoundsFromNative();
  readFrameFromNative();
  joinPlane(UDesktop::kFullScreenPlane);
}

UFullScreenWindow::~UFullScreenWindow() { destroyKindWindow(false); }

bool UFullScreenWindow::createNativeWindow() {
  // Replaces the desktop rectangle given to the base class, before the native window is made.
  assignFrame(URectCoords{0, 0, ui::getSystemMetrics(ui::SM_CXSCREEN), ui::getSystemMetrics(ui::SM_CYSCREEN)});
  if (!createKindWindow("QuillmarkFullScreenWindowClass", ui::WS_POPUP, 0, ui::Hwnd(), &UFullScreenWindow::windowProc))
    return false;
  ui::bringWindowToTop(handle);
  ui::sendMessage(handle, ui::WM_NCACTIVATE, 1, 0);
  return true;
}

intptr_t UFullScreenWindow::windowProc(ui::Hwnd hwnd, uint32_t msg, uintptr_t wParam, intptr_t lParam) {
  UWindow* window = fromHandle(hwnd);
  switch (msg) {
    case ui::WM_SETCURSOR:
      if (window && (window->getStyle() & kHidesPointer)) {
        ui::setCursor(ui::Hcursor());
        // 1 tells the system the cursor is settled; default handling would put the class cursor
        // back.
        return 1;
      }
      break;
    case ui::WM_GETMINMAXINFO:
      if (auto* info = reinterpret_cast<ui::MinMaxInfo*>(lParam)) {
        const ui::Point screen{ui::getSystemMetrics(ui::SM_CXSCREEN), ui::getSystemMetrics(ui::SM_CYSCREEN)};
        info->ptMaxSize = screen;
        info->ptMaxTrackSize = screen;
        info->ptMaxPosition = ui::Point{0, 0};
        return 0;
      }
      break;
    default:
      break;
  }
  const intptr_t answer = handleWindowMessage(hwnd, msg, wParam, lParam);
  return answer == -1 ? ui::defWindowProc(hwnd, msg, wParam, lParam) : answer;
}
