// UAboutDialog: the about box and start-up splash of an application: a window sized to a picture
// (a bitmap of the module's resources or a given bitmap) or, without one, a 300 x 200 box with the
// application's name. Labels can be placed against its edges, one of them can serve as the info
// line whose text changes while the application starts, and the window either runs modally or
// fades in and stays open until it is clicked. A drag on it moves it through the window sizer.
// User-interface thread only.
#pragma once

#include <cstdint>

#include "framework/app/UApplication.h"
#include "framework/ui/windows/UModalDialog.h"

class UBitmap;
class UFont;
class ULabel;

class UAboutDialog : public UModalDialog, public ISplashWindow {
  CM_DECLARE_CLASS_NAME(UAboutDialog, UModalDialog)

 public:
  // The size of the box shown without a picture.
  static constexpr int32_t kBoxWidth = 300, kBoxHeight = 200;
  // The fade: opacity steps of 0.05 every 40 ms, from 0 until at least 1.
  static constexpr float kFadeStep = 0.05f;
  static constexpr uint32_t kFadeStepMs = 40;

  // The picture is the module's bitmap resource of the id. Undecorated windows are frameless and
  // move by their client area; decorated ones fade frameless (fade) or carry a caption.
  UAboutDialog(bool fade, const char* title, int32_t bitmapId, bool decorated);
  // The picture is the given bitmap (not kept); null or an invalid one shows the box.
  UAboutDialog(bool fade, const char* title, UBitmap* bitmap, bool decorated);
  UAboutDialog(const UAboutDialog& other) = default;

  // The content (null: the box with the application's name) fills the window, which is sized to
  // it and centred on the main monitor.
  void setContent(UView* view);
  // A label sized to its text (null font: the scheme's label font), added; answers it.
  ULabel* addLabel(const URectCoords& rect, const char* text, const UFont* font, int32_t alignment);
  // A label against the edges the alignment names (ULabel::kLeft, kRight, kTop, kBottom), dx in
  // from the left or right edge and dy from the top or bottom one.
  ULabel* addLabelAtEdge(const char* text, const UFont* font, int32_t alignment, int32_t dx, int32_t dy);
  // The label whose text `setInfoText` replaces (not counted: one of the window's own).
  void setInfoLabel(ULabel* label) { infoLabel = label; }
  // The info label shows the text at once.
  void setInfoText(const char* text) override;
  bool isFading() const override { return fade; }
  // Without fade: runs modally, then releases the window. With fade: opens the window transparent
  // and fades it in, keeping the application responsive; it stays open.
  void show() override;

  // A press no view takes either moves the window (when it turns into a drag and a sizer exists)
  // or closes it; every press is taken.
  bool mouseDown(const UPointCoords& where) override;
  // A move that began on the splash follows the mouse until the button is let go.
  bool mouseMove(const UPointCoords& where) override;
  bool mouseUp(const UPointCoords& where) override;

  // The window style for the constructor's arguments.
  static uint32_t styleFor(bool fade, bool decorated);

 private:
  void takePicture(UBitmap* bitmap);

  bool fade = false;
  ULabel* infoLabel = nullptr;
};
