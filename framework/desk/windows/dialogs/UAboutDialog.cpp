/*
 * Shows a picture, or a captioned box with the application's name, centred on the screen as an
 * about box or splash. Both constructors end in takePicture, which checks the bitmap and leaves
 * setContent to size and place the window; labels set against the edges use that size, so they
 * come after it. show() either runs the window modally and releases it, or fades it in and
 * returns. Mouse presses then close or move it, a move passing from mouseDown through mouseMove to
 * mouseUp by way of the window sizer.
 */
#include "framework/desk/windows/dialogs/UAboutDialog.h"

#include "framework/app/UApplication.h"
#include "framework/ui/graphics/UBitmap.h"
#include "framework/ui/graphics/UBitmapKinds.h"
#include "framework/ui/graphics/UFont.h"
#include "framework/ui/windows/controls/UImage.h"
#include "framework/ui/windows/controls/ULabel.h"
#include "framework/ui/windows/desktop/UDesktop.h"
#include "framework/ui/windows/desktop/UWindowSizer.h"
#include "framework/ui/windows/controller/UController.h"
#include "platform/ui/Window.h"

namespace ui = plat::ui;

namespace {

// The box without a picture takes a caption and its background back.
constexpr uint32_t kAboutFramelessBits = 0x10000000 | UWindow::kNoBackground;
constexpr uint32_t kAboutCaptionBits = 0xF0;

}  // namespace

// Static because the constructors call it for the base class, before the dialog exists. Without
// decoration the fading argument makes no difference.
uint32_t UAboutDialog::styleFor(bool fading, bool decorated) {
  if (!decorated) return kNoMarginStyles;
  return fading ? static_cast<uint32_t>(-2) : 0x280;
}

UAboutDialog::UAboutDialog(bool fading, const char* title, int32_t bitmapId, bool decorated)
    : UModalDialog(URectCoords{0, 0, kBoxWidth, kBoxHeight}, styleFor(fading, decorated), title), fade(fading) {
  auto* picture = new UBitmapResource(bitmapId, 0);
  takePicture(picture);
  picture->release();
}

UAboutDialog::UAboutDialog(bool fading, const char* title, UBitmap* bitmap, bool decorated)
    : UModalDialog(URectCoords{0, 0, kBoxWidth, kBoxHeight}, styleFor(fading, decorated), title), fade(fading) {
  takePicture(bitmap);
}

void UAboutDialog::takePicture(UBitmap* bitmap) {
  // Null is tested first, so the calls after it are reached with a real bitmap. One without area
  // is refused as well, since the window takes its size from the picture.
  const bool usable = bitmap && bitmap->isValid() && bitmap->getHandle() && bitmap->getWidth() > 0 &&
                      bitmap->getHeight() > 0;
  setContent(usable ? new UImage(URectCoords{0, 0, bitmap->getWidth(), bitmap->getHeight()}, bitmap) : nullptr);
}

void UAboutDialog::setContent(UView* view) {
  URectCoords rect{0, 0, kBoxWidth, kBoxHeight};
  UView* content = view;
  if (view) {
    rect = view->getFrame();
  } else {
    style = (style & ~kAboutFramelessBits) | kAboutCaptionBits;
    // A native window that exists already does not follow the style field by itself, so its style
    // is written too.
    if (handle) ui::setWindowLong(handle, ui::GWL_STYLE, static_cast<intptr_t>(nativeStyleOf(style)));
    const UApplication* application = UApplication::instance;
    content = new ULabel(rect, application ? application->getName() : "Uninitialized", 0, ULabel::kSizeToText);
  }
  addSubview(content);
  setSize(UPointCoords{rect.width(), rect.height()});

  // Centred on the one monitor's desktop, or on the first of several.
  URectCoords area = UDesktop::getDesktopRect();
  UDesktop* desktop = UDesktop::getDesktop();
  if (desktop && desktop->updateMonitorCount() > 1) desktop->getMonitorRect(0, area, false);
  UPointCoords size;
  getSize(size);
  // The area's origin is added because a monitor need not start at 0. For an area of 1920 x 1080
  // at 0, 0 and a window of 300 x 200 this gives 810, 440.
  setPosition(UPointCoords{area.left + (area.width() - size.x) / 2, area.top + (area.height() - size.y) / 2});
}

ULabel* UAboutDialog::addLabel(const URectCoords& rect, const char* text, const UFont* font, int32_t alignment) {
  auto* label = new ULabel(rect, text, alignment, ULabel::kSizeToText);
  if (font) label->setFont(*font);
  label->sizeToFit();
  addSubview(label);
  return label;
}

ULabel* UAboutDialog::addLabelAtEdge(const char* text, const UFont* font, int32_t alignment, int32_t dx, int32_t dy) {
  // In a 300 x 200 window, kRight | kBottom with dx 10 and dy 5 gives the rectangle 0, 0, 290,
  // 195. An offset whose edge is not named is ignored.
  URectCoords rect = getSizeRect();
  if (alignment & ULabel::kLeft) rect.left += dx;
  if (alignment & ULabel::kRight) rect.right -= dx;
  if (alignment & ULabel::kTop) rect.top += dy;
  if (alignment & ULabel::kBottom) rect.bottom -= dy;
  return addLabel(rect, text, font, alignment);
}

void UAboutDialog::setInfoText(const char* text) {
  if (!infoLabel) return;
  infoLabel->setTitle(text);
  infoLabel->invalidateAll();
  redraw(true);
}

void UAboutDialog::show() {
  if (!fade) {
    runModal();
    // This uses up the creator's reference, so the caller must not touch the window after show().
    release();
    return;
  }
  // Made transparent before open(), so the window does not flash up opaque ahead of the first
  // step.
  setOpacity(0.0f);
  open();
  redraw(true);
  invalidate(getSizeRect());
  redraw(true);
  UController* c = UController::instance;
  // The sum is kept in single precision: its last step lands on 1 or just above, fully opaque.
  for (float x = 0.0f; x < 1.05f; x += kFadeStep) {
    setOpacity(x);
    if (!c) continue;
    const uint32_t begun = c->getTickCount();
    while (c->getTickCount() - begun < kFadeStepMs) c->poll();
  }
}

bool UAboutDialog::mouseDown(const UPointCoords& where) {
  if (UView::mouseDown(where)) return true;
  UWindowSizer* sizer = getWindowSizer();
  UController* c = UController::instance;
  // The drag shows only once the mouse has left the press: the point pressed is the one grabbed.
  const UPointCoords pressed = c ? c->getMousePosition() : UPointCoords{};
  if (sizer && c && c->waitForDrag())
    sizer->beginMoveFrom(this, pressed);
  else
    close();
  return true;
}

bool UAboutDialog::mouseMove(const UPointCoords& where) {
  UWindowSizer* sizer = getWindowSizer();
  // Client-movable windows are moved by the window's own handling.
  if (!sizer || !sizer->isMoving() || (style & kClientMovable)) return UModalDialog::mouseMove(where);
  return sizer->followMove(this);
}

bool UAboutDialog::mouseUp(const UPointCoords& where) {
  UWindowSizer* sizer = getWindowSizer();
  // The move is ended first, and the release still reaches the base class, so its own handling of
  // the button is completed too.
  if (sizer && sizer->isMoving() && !(style & kClientMovable)) sizer->endMove(this);
  return UModalDialog::mouseUp(where);
}
