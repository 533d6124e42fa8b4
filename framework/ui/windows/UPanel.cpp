/*
 * Drives floating tool panels: construction makes an owned native window, places it and enters it
 * in the desktop's panel plane, and activation works within that plane. Panels with side bars
 * replace the system's frame: the window procedure takes the bars off the client area and paints
 * them itself. The side-bar width, the client inset and the WM_NCCALCSIZE sums rest on the same
 * system metrics and must be changed together.
 */
#include "framework/ui/windows/UPanel.h"

#include "framework/ui/graphics/UScheme.h"
#include "framework/ui/windows/desktop/UDesktop.h"
#include "framework/ui/windows/controller/UController.h"
#include "platform/ui/Gdi.h"

namespace ui = plat::ui;

UPanel::UPanel(const URectCoords& frame, uint32_t windowStyle, const char* title)
    : UWindow(frame, windowStyle, title && *title ? title : "Panel") {
  createNativeWindow();
  readFrameFromNative();
  readBoundsFromNative();
  joinPlane(UDesktop::kPanelPlane);
}

UPanel::~UPanel() { destroyKindWindow(); }

bool UPanel::createNativeWindow() {
  uint32_t native = ui::WS_POPUP | ui::WS_CLIPCHILDREN | ui::WS_BORDER | nativeStyleBits(style);
  if (style & kMaximizeToWorkArea) native &= ~ui::WS_BORDER;
  UController* c = UController::instance;
  const ui::Hwnd frameWindow = c ? c->getFrameWindow() : ui::Hwnd();
  if (!createKindWindow("QuillmarkPanelWindowClass", native, ui::WS_EX_TOOLWINDOW, frameWindow, &UPanel::windowProc))
    return false;
  createToolTipControl();
  // Panel positions count from the controller's client window.
  ui::Point clientOrigin{0, 0};
  ui::clientToScreen(handle, clientOrigin);
  const UPointCoords base = clientWindowOrigin();
  // Only the position counts: SWP_NOSIZE makes the two zeros void, and the other flags leave
  // stacking, owner order and activation as they were.
  ui::setWindowPos(handle, ui::Hwnd(), clientOrigin.x + base.x, clientOrigin.y + base.y, 0, 0,
                   ui::SWP_NOSIZE | ui::SWP_NOZORDER | ui::SWP_NOREDRAW | ui::SWP_NOACTIVATE | ui::SWP_NOOWNERZORDER);
  return true;
}

void UPanel::activate() {
  activateInPlane(this, UDesktop::kPanelPlane);
  // The bool overload is UWindow's; the header's using-declaration keeps it visible beside the
  // override here.
  activate(true);
}

void UPanel::deactivate() { activate(false); }

UScheme* UPanel::getScheme() const { return UScheme::getDefault(); }

// Half a caption plus frame and border, in whole pixels: a caption of 23, a frame of 4 and a
// border of 1 give 11 + 4 + 1 = 16.
int32_t UPanel::getSideBarWidth() const {
  if (!(style & kSideBars)) return UWindow::getSideBarWidth();
  return ui::getSystemMetrics(ui::SM_CYCAPTION) / 2 + ui::getSystemMetrics(ui::SM_CYFRAME) +
         ui::getSystemMetrics(ui::SM_CYBORDER);
}

ui::Rect UPanel::getClientInset() const {
  if (!(style & kSideBars)) return UWindow::getClientInset();
  const int32_t side = getSideBarWidth();
  const int32_t vertical = ui::getSystemMetrics(ui::SM_CXFRAME) - 2 * ui::getSystemMetrics(ui::SM_CXBORDER);
  return ui::Rect{side, vertical, side, vertical};
}

void UPanel::setSize(const UPointCoords& size) {
  if (!handle) {
    UWindow::setSize(size);
    return;
  }
  ui::Rect outer, client;
  ui::getWindowRect(handle, outer);
  ui::getClientRect(handle, client);
  // The size given is the client area's, so the window's present frame is added: 210 outside with
  // 200 inside turns a wanted 300 into 310. The top left corner stays where it is.
  int32_t w = size.x + outer.width() - client.width();
  int32_t h = size.y + outer.height() - client.height();
  if (style & kSideBars) {
    w += 2 * (ui::getSystemMetrics(ui::SM_CYCAPTION) / 2 + ui::getSystemMetrics(ui::SM_CYBORDER));
    h -= 2 * ui::getSystemMetrics(ui::SM_CXBORDER);
  }
  ui::moveWindow(handle, outer.left, outer.top, w, h, true);
}

void UPanel::paintNonClient(ui::Hdc hdc) {
  ui::Rect outer;
  ui::getWindowRect(handle, outer);
  const ui::Rect whole{0, 0, outer.width(), outer.height()};
  const int32_t side = getSideBarWidth();
  UScheme* scheme = UScheme::getDefault();
  const ui::ColorRef band = scheme ? scheme->getBrush(38).getColor().toColorRef() : ui::getSysColor(ui::COLOR_BTNFACE);
  const ui::Hbrush brush = ui::createSolidBrush(band);
  ui::fillRect(hdc, ui::Rect{0, 0, side, whole.bottom}, brush);
  ui::fillRect(hdc, ui::Rect{whole.right - side, 0, whole.right, whole.bottom}, brush);
  ui::deleteObject(brush);
  ui::Rect edge = whole;
  ui::drawEdge(hdc, edge, ui::EDGE_RAISED, ui::BF_RECT);
}

intptr_t UPanel::windowProc(ui::Hwnd hwnd, uint32_t msg, uintptr_t wParam, intptr_t lParam) {
  auto* panel = dynamic_cast<UPanel*>(fromHandle(hwnd));
  switch (msg) {
    case ui::WM_NCCALCSIZE:
      // The side bars come off the proposed client area on the left and the right; the top
      // moves down and the bottom up by the frame less two borders.
      if (panel && (panel->getStyle() & kSideBars)) {
        // For either value of wParam a rectangle stands at the start of what lParam points to.
        // With bars of 16 and a vertical inset of 2, a proposed 100, 100, 400, 300 becomes 116,
        // 102, 384, 298. Returning 0 without the default procedure keeps the system from taking
        // its own frame off as well.
        if (auto* proposed = reinterpret_cast<ui::Rect*>(lParam)) {
          const int32_t side = panel->getSideBarWidth();
          const int32_t vertical = ui::getSystemMetrics(ui::SM_CXFRAME) - 2 * ui::getSystemMetrics(ui::SM_CXBORDER);
          proposed->left += side;
          proposed->right -= side;
          proposed->top += vertical;
          proposed->bottom += 2 * ui::getSystemMetrics(ui::SM_CXBORDER) - ui::getSystemMetrics(ui::SM_CXFRAME);
        }
        return 0;
      }
      break;
    case ui::WM_NCPAINT:
      if (panel && (panel->getStyle() & kSideBars)) {
        const ui::Hdc hdc = ui::getWindowDC(hwnd);
        if (hdc) {
          panel->paintNonClient(hdc);
          ui::releaseDC(hwnd, hdc);
        }
        return 0;
      }
      break;
    case ui::WM_NCACTIVATE:
      if (panel && wParam) {
        UDesktop* desktop = UDesktop::getDesktop();
        if (desktop && desktop->getFrontPanel() != panel) desktop->getPanelPlane()->bringToFront(panel);
      }
      // The caption always shows active.
      return ui::defWindowProc(hwnd, msg, 1, lParam);
    case ui::WM_SYSCOMMAND:
      // The system uses the low four bits itself: a double click on the caption sends 0xF032,
      // which masks to 0xF030. Returning at once keeps the command from defWindowProc, so the
      // panel isn't maximized by it.
      if ((wParam & 0xFFF0) == ui::SC_MAXIMIZE) return -1;
      break;
    default:
      break;
  }
  const intptr_t answer = handleWindowMessage(hwnd, msg, wParam, lParam);
  return answer == -1 ? ui::defWindowProc(hwnd, msg, wParam, lParam) : answer;
}
