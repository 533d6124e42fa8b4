// VarnixGallery's "prefs --editor": the preference editor on the running application's
// preferences. With a PNG path its capture is written and the editor cancelled; with --show it
// runs modally on X11 until the user closes it; otherwise it opens and is cancelled at once.
#include <cstdio>
#include <string>

#include "framework/workbench/GPreferenceEditor.h"
#include "framework/workbench/GPreferenceManager.h"
#include "framework/ui/graphics/UScheme.h"
#include "platform/ui/Headless.h"
#include "platform/ui/Window.h"
#include "tools/gallery/GalleryCommand.h"
#include "tools/gallery/GalleryPages.h"
#include "tools/gallery/GalleryPrefs.h"

namespace {

namespace ui = plat::ui;

int writeCapture(GPreferenceEditor& editor, const std::string& png) {
  gallery::pumpPending();
  editor.redraw(true);
  ui::Surface surface;
  if (!gallery::captureWindow(editor.getHandle(), surface)) {
    std::fprintf(stderr, "could not capture the preference editor\n");
    return 1;
  }
  return gallery::writeCapture(surface, png);
}

int runEditor(const std::string& png, bool show) {
  GPreferenceManager* manager = GPreferenceManager::instance();
  if (!manager) return 1;
  UScheme::loadProcessDefaults();
  auto* editor = new GPreferenceEditor(*manager, -1);
  int result = 0;
  if (show && png.empty() && !ui::headless::isActive()) {
    editor->runModal();
  } else {
    editor->center();
    if (!editor->open()) {
      std::fprintf(stderr, "the preference editor did not open\n");
      result = 1;
    } else if (!png.empty()) {
      result = writeCapture(*editor, png);
    }
    editor->press(GPreferenceEditor::kCancel);
  }
  editor->release();
  return result;
}

[[maybe_unused]] const bool editorInstalled = (gallery::setPrefsEditor(&runEditor), true);

}  // namespace
