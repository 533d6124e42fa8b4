// VarnixGallery --open [--helper PROGRAM]: the file selector's open dialog for wav and aif files
// with its default title; prints "selected PATH" for each file chosen, or "cancelled". PROGRAM
// takes zenity's place (its arguments and answers as zenity's).
// VarnixGallery --modal [--type TEXT] [--press return|escape]: a standard dialog with a text edit;
// prints "confirmed TEXT" or "cancelled". Headless, --type and --press are the user's input.
//
// Both run on X11 unless VARNIX_UI=headless.
#include <cstdio>
#include <cstring>
#include <string>

#include "framework/app/UApplication.h"
#include "framework/core/CmLinkedList.h"
#include "framework/core/FMessage.h"
#include "framework/runtime/FFileType.h"
#include "framework/runtime/FNFileSystem.h"
#include "framework/runtime/FNPath.h"
#include "framework/ui/views/controls/UTextEdit.h"
#include "framework/ui/views/tree/UKeyCode.h"
#include "framework/ui/windows/UStandardDialog.h"
#include "framework/ui/windows/desktop/UFileSelector.h"
#include "framework/ui/windows/platform/UController.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Headless.h"
#include "platform/ui/Window.h"
#include "tools/gallery/GalleryCommand.h"
#include "tools/gallery/GalleryPages.h"
#include "tools/gallery/GalleryProgram.h"

namespace {

namespace ui = plat::ui;

int runOpenDialog(int argc, char** argv) {
  std::string helper;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--helper") == 0 && i + 1 < argc) {
      helper = argv[++i];
    } else {
      std::fprintf(stderr, "usage: VarnixGallery --open [--helper PROGRAM]\n");
      return 2;
    }
  }
  gallery::DialogProgram program;
  if (!program.ready()) return 1;
  if (!helper.empty()) ui::setDialogHelper(helper, ui::DialogHelperKind::Zenity);
  CmLinkedList types;
  types.setOwnership(kCmOwned);
  types.append(new FFileType("Wave", "WAVE", "wav", "wav", "audio/wav", ""));
  types.append(new FFileType("AIFF", "AIFF", "aif", "aif", "audio/aiff", ""));
  int32_t count = 0;
  {
    CmRef<UFileSelector> selector(new UFileSelector(UFileSelector::kOpen, nullptr, &types, UFileSelector::kAllTypesFilter, nullptr));
    count = selector->run();
    for (int32_t i = 0; i < count; ++i) std::printf("selected %s\n", FNFileSystem::nativeText(*selector->getResult(i)).c_str());
  }
  if (count == 0) std::printf("cancelled\n");
  types.removeAll();
  return 0;
}

// A one-line field that, having committed (Return) or restored (Esc) its text, hands the key to
// its dialog, as a dialog's edit field does.
class GalleryDialogField final : public UTextEdit {
 public:
  using UTextEdit::UTextEdit;
  bool keyDown(const UKeyCode& key) override {
    const bool taken = UTextEdit::keyDown(key);
    const int32_t k = key.virtualKey;
    if (k != UKeyCode::kReturn && k != UKeyCode::kEnter && k != UKeyCode::kEsc) return taken;
    auto* dialog = dynamic_cast<UWindow*>(getWindow());
    return dialog ? dialog->keyDown(key) : taken;
  }
};

// Return confirms and Esc cancels also while the scheme makes no buttons (no button class is
// registered yet): the dialog then has no default button for Return to press.
class GalleryTextDialog final : public UStandardDialog {
 public:
  GalleryTextDialog(UView* content, UTextEdit* field) : UStandardDialog(content, 0, true, "Gallery"), field(field) {}
  bool open() override {
    const bool shown = UStandardDialog::open();
    if (shown && UController::instance) UController::instance->setFocusView(field);
    return shown;
  }
  bool keyDown(const UKeyCode& key) override {
    if ((key.virtualKey == UKeyCode::kReturn || key.virtualKey == UKeyCode::kEnter) && !getDefaultButton()) {
      FMessage ok("modal ok");
      handleMessage(ok);
      close();
      return true;
    }
    return UStandardDialog::keyDown(key);
  }

 private:
  UTextEdit* field;
};

int runModalDialog(int argc, char** argv) {
  std::string typed, press;
  for (int i = 1; i < argc; ++i) {
    const bool hasValue = i + 1 < argc;
    if (std::strcmp(argv[i], "--type") == 0 && hasValue) {
      typed = argv[++i];
    } else if (std::strcmp(argv[i], "--press") == 0 && hasValue &&
               (std::strcmp(argv[i + 1], "return") == 0 || std::strcmp(argv[i + 1], "escape") == 0)) {
      press = argv[++i];
    } else {
      std::fprintf(stderr, "usage: VarnixGallery --modal [--type TEXT] [--press return|escape]\n");
      return 2;
    }
  }
  gallery::DialogProgram program;
  if (!program.ready()) return 1;
  if (ui::headless::isActive()) {
    if (!typed.empty() && !ui::headless::typeText(typed)) return 2;
    ui::headless::key(press == "escape" ? ui::VK_ESCAPE : ui::VK_RETURN);
  }
  auto* content = new UView(URectCoords{0, 0, 260, 20}, "Text");
  auto* field = new GalleryDialogField(URectCoords{0, 0, 260, 20}, UTextDisplay::kFramed, "", "Name");
  field->setAttachment(UView::kAttachLeft | UView::kAttachRight | UView::kAttachTop);
  field->addRef();  // read after the dialog is gone
  content->addSubview(field);
  auto* dialog = new GalleryTextDialog(content, field);
  dialog->runModal();
  const bool confirmed = !dialog->isCancelled();
  dialog->release();
  CmStr text;
  field->getText(text);
  field->release();
  if (confirmed)
    std::printf("confirmed %s\n", text.text());
  else
    std::printf("cancelled\n");
  return 0;
}

const gallery::CommandRegistration openCommand("--open", &runOpenDialog);
const gallery::CommandRegistration modalCommand("--modal", &runModalDialog);

}  // namespace
