// VarnixGallery --alert [--capture FILE]: a two-button alert. With --capture the alert is written
// to FILE after its first paint, then its default button is pressed through the window layer.
// Prints "alert N" with the answer (1-2, 0 when closed otherwise).
// VarnixGallery --progress [--capture FILE]: a progress dialog with Abort, 20 % done 12 s after
// its start, showing the remaining time; prints "progress TEXT" with the remaining-time line.
//
// Both run on X11 unless VARNIX_UI=headless.
#include <cstdio>
#include <cstring>
#include <string>

#include "framework/desk/windows/dialogs/UAlert.h"
#include "framework/ui/widgets/UTextView.h"
#include "framework/desk/windows/dialogs/UProgressDialog.h"
#include "platform/ui/Png.h"
#include "platform/ui/Window.h"
#include "tools/gallery/GalleryProgram.h"

namespace {

namespace ui = plat::ui;

// Notes its first paint, so a capture waits for it.
template <class Dialog>
class GalleryPainted : public Dialog {
 public:
  using Dialog::Dialog;
  void drawAll(const URectCoords& updateRect) override {
    Dialog::drawAll(updateRect);
    painted = true;
  }
  bool painted = false;
};

class GalleryProgressDialog final : public GalleryPainted<UProgressDialog> {
 public:
  using GalleryPainted<UProgressDialog>::GalleryPainted;
  // The clock as if the work had begun that long ago.
  void startedAgo(uint32_t ms) { startTick = UController::instance->getTickCount() - ms; }
};

// The capture file of `--capture FILE`, empty without; false for anything else.
bool galleryCaptureArgument(int argc, char** argv, const char* usage, std::string& file) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--capture") == 0 && i + 1 < argc) {
      file = argv[++i];
    } else {
      std::fprintf(stderr, "usage: VarnixGallery %s [--capture FILE]\n", usage);
      return false;
    }
  }
  return true;
}

template <class Dialog>
bool galleryCaptureAfterPaint(GalleryPainted<Dialog>& dialog, const std::string& file) {
  ui::Msg msg;
  for (int i = 0; i < 2000 && !dialog.painted; ++i)
    while (ui::peekMessage(msg, {}, 0, 0, ui::PM_REMOVE)) ui::dispatchMessage(msg);
  // The native buttons paint after their dialog.
  while (ui::peekMessage(msg, {}, 0, 0, ui::PM_REMOVE)) ui::dispatchMessage(msg);
  if (UController* controller = UController::instance) controller->flushPaintMessages();
  ui::Surface surface;
  if (!dialog.painted || !gallery::captureWindow(dialog.getHandle(), surface) || !ui::writePng(surface, file)) {
    std::fprintf(stderr, "could not capture %s\n", file.c_str());
    return false;
  }
  return true;
}

int runGalleryAlert(int argc, char** argv) {
  std::string capture;
  if (!galleryCaptureArgument(argc, argv, "--alert", capture)) return 2;
  gallery::DialogProgram program;
  if (!program.ready()) return 1;
  int32_t result = 0;
  auto* alert = new GalleryPainted<UAlert>(&result, "The bank's samples have moved since it was saved.\nLoad it anyway?",
                                           "Load", "Cancel", nullptr, nullptr);
  bool captured = true;
  if (!capture.empty()) {
    alert->open();
    captured = galleryCaptureAfterPaint(*alert, capture);
    // Return, as the user's keyboard gives it: the default button answers.
    ui::postMessage(alert->getHandle(), ui::WM_KEYDOWN, ui::VK_RETURN, 0);
  }
  alert->runAlert();
  alert->release();
  std::printf("alert %d\n", result);
  return captured ? 0 : 1;
}

int runGalleryProgress(int argc, char** argv) {
  std::string capture;
  if (!galleryCaptureArgument(argc, argv, "--progress", capture)) return 2;
  gallery::DialogProgram program;
  if (!program.ready()) return 1;
  uint8_t cancelled = 0;
  auto* dialog = new GalleryProgressDialog("Building Archive...", &cancelled, UProgressDialog::kRemainingTime);
  dialog->setText("Copying Waves/tone.wav");
  dialog->startedAgo(12000);
  dialog->setValue(20);
  dialog->open();
  const bool captured = capture.empty() || galleryCaptureAfterPaint(*dialog, capture);
  const char* remaining = dialog->getTimeText()->getName();
  std::printf("progress %s\n", remaining ? remaining : "");
  dialog->close();
  dialog->release();
  return captured ? 0 : 1;
}

const gallery::CommandRegistration alertCommand("--alert", &runGalleryAlert);
const gallery::CommandRegistration progressCommand("--progress", &runGalleryProgress);

}  // namespace
