// VarnixGallery's "keys --editor": GCommandManager::editKeyCommands over the registered table.
// With a PNG path the editor's capture is written and the editor closed with OK; with --show it
// runs modally on X11 until the user closes it; otherwise it opens and is closed with OK at once.
#include <cstdio>
#include <string>

#include "framework/app/GCommandManager.h"
#include "framework/workbench/GCommandEditor.h"
#include "framework/runtime/FAlertFromThread.h"
#include "framework/ui/graphics/UScheme.h"
#include "framework/ui/views/tree/UKeyCode.h"
#include "platform/ui/Headless.h"
#include "platform/ui/Window.h"
#include "tools/gallery/GalleryPages.h"

namespace {

namespace ui = plat::ui;

// Takes the editor's run: opens it, writes the capture when asked, presses OK. Its questions
// count as cancelled.
class EditorRun final : public IAlertPresenter {
 public:
  explicit EditorRun(std::string png) : png(std::move(png)), previous(FAlertFromThread::setPresenter(this)) {}
  ~EditorRun() { FAlertFromThread::setPresenter(previous); }
  EditorRun(const EditorRun&) = delete;
  EditorRun& operator=(const EditorRun&) = delete;

  int32_t showAlert(int32_t, const char*, const char*, const char*, const char*, uint8_t*) override { return 0; }
  void runModal(CmObject* dialog) override {
    auto* editor = dynamic_cast<GCommandEditor*>(dialog);
    if (!editor) return;
    ran = true;
    editor->center();
    if (!editor->open()) {
      std::fprintf(stderr, "the key command editor did not open\n");
      result = 1;
      return;
    }
    if (!png.empty()) {
      gallery::pumpPending();
      editor->redraw(true);
      ui::Surface surface;
      result = gallery::captureWindow(editor->getHandle(), surface) ? gallery::writeCapture(surface, png) : 1;
      if (result != 0) std::fprintf(stderr, "could not capture the key command editor\n");
    }
    editor->press(GCommandEditor::kOk);
  }

  std::string png;
  IAlertPresenter* previous;
  bool ran = false;
  int result = 0;
};

}  // namespace

namespace gallery {

void pumpPending() {
  ui::Msg msg;
  for (int i = 0; i < 200 && ui::peekMessage(msg, {}, 0, 0, ui::PM_REMOVE); ++i) {
    ui::translateMessage(msg);
    ui::dispatchMessage(msg);
  }
}

int runKeyEditor(const std::string& png, bool show) {
  // The application's start-up is skipped here: the schemes come from the gallery.
  UScheme::prepareProcessSchemes();
  UScheme::loadProcessDefaults();
  UKeyCode::loadTranslatedNames();
  GCommandManager& manager = GCommandManager::instance();
  if (show && png.empty() && !ui::headless::isActive()) {
    manager.editKeyCommands(0);
    return 0;
  }
  EditorRun run(png);
  manager.editKeyCommands(0);
  if (!run.ran) {
    std::fprintf(stderr, "no key command editor\n");
    return 1;
  }
  return run.result;
}

}  // namespace gallery
