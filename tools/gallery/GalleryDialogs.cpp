// VarnixGallery --open [--helper PROGRAM] [--mode open|several|save|folder] [--in FOLDER]
// [--preview]: the file selector's dialog of the mode (open by default) for wav and aif files with
// its default title, starting in FOLDER; prints "selected PATH" for each result, or "cancelled".
// On a display it is the framework's own dialog; PROGRAM takes its place (its arguments and
// answers as zenity's). --preview embeds a view below the dialog's controls that shows the path
// the dialog last told it of.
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
#include "framework/ui/windows/controls/ULabel.h"
#include "framework/ui/windows/controls/UTextEdit.h"
#include "framework/ui/views/tree/UKeyCode.h"
#include "framework/ui/widgets/UFileDialogWindow.h"
#include "framework/ui/windows/UStandardDialog.h"
#include "framework/ui/windows/desktop/UFileSelector.h"
#include "framework/ui/windows/controller/UController.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Headless.h"
#include "platform/ui/Window.h"
#include "tools/gallery/GalleryCommand.h"
#include "tools/gallery/GalleryPages.h"
#include "tools/gallery/GalleryProgram.h"

namespace {

namespace ui = plat::ui;

// The embedded view of --preview: the path the dialog last told of, and whose dialog it is.
class GalleryPreview final : public UView {
 public:
  GalleryPreview() : UView(URectCoords{0, 0, 400, 40}) {
    label = new ULabel(URectCoords{0, 8, 400, 28}, "", ULabel::kLeft, 0);
    label->setAttachment(kAttachLeft | kAttachRight | kAttachTop);
    addSubview(label);
  }
  int32_t handleMessage(FMessage& message) override {
    if (!message.isMessage("FileSelector")) return UView::handleMessage(message);
    std::string text = UFileDialogWindow::getCurrent() ? "framework dialog: " : "";
    text += message.getString("Type") ? message.getString("Type") : "";
    if (auto* path = dynamic_cast<FPath*>(message.getObject("SelectedPath"))) text += " " + FNFileSystem::nativeText(*path);
    label->setTitle(text.c_str());
    return 1;
  }

 private:
  ULabel* label = nullptr;
};

int runOpenDialog(int argc, char** argv) {
  std::string helper, in;
  int32_t mode = UFileSelector::kOpen;
  bool preview = false;
  const struct {
    const char* word;
    int32_t mode;
  } modes[] = {{"open", UFileSelector::kOpen},
               {"several", UFileSelector::kOpenSeveral},
               {"save", UFileSelector::kSave},
               {"folder", UFileSelector::kChooseOrCreateFolder}};
  for (int i = 1; i < argc; ++i) {
    const bool hasValue = i + 1 < argc;
    bool known = true;
    if (std::strcmp(argv[i], "--helper") == 0 && hasValue) {
      helper = argv[++i];
    } else if (std::strcmp(argv[i], "--in") == 0 && hasValue) {
      in = argv[++i];
    } else if (std::strcmp(argv[i], "--preview") == 0) {
      preview = true;
    } else if (std::strcmp(argv[i], "--mode") == 0 && hasValue) {
      known = false;
      for (const auto& m : modes)
        if (std::strcmp(argv[i + 1], m.word) == 0) {
          mode = m.mode;
          known = true;
        }
      ++i;
    } else {
      known = false;
    }
    if (!known) {
      std::fprintf(stderr, "usage: VarnixGallery --open [--helper PROGRAM] [--mode open|several|save|folder] [--in FOLDER] [--preview]\n");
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
    CmRef<FNPath> start(in.empty() ? nullptr : new FNPath(in.c_str(), FPath::kFolder));
    const int32_t filter = mode == UFileSelector::kOpen || mode == UFileSelector::kOpenSeveral ? UFileSelector::kAllTypesFilter : 0;
    CmRef<UFileSelector> selector(new UFileSelector(mode, nullptr, &types, filter, start.get()));
    CmRef<GalleryPreview> view(preview ? new GalleryPreview : nullptr);
    if (view) selector->setExtraView(view.get());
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
