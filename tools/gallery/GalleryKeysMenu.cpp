// VarnixGallery's "keys" and "menu": the application's key table as the settings file leaves it
// (and as an imported key command file changes it), and an Edit menu built from commands.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "framework/app/GAction.h"
#include "framework/app/GCommandManager.h"
#include "framework/app/UApplication.h"
#include "framework/app/UMenu.h"
#include "framework/workbench/GKeyCommandFile.h"
#include "framework/core/FMessage.h"
#include "framework/runtime/FNPath.h"
#include "framework/ui/windows/controller/UController.h"
#include "platform/ui/Headless.h"
#include "platform/ui/Menu.h"
#include "platform/ui/Png.h"
#include "tools/gallery/GalleryPages.h"
#include "tools/gallery/GalleryCommand.h"

namespace {

// Answers every action and remembers the last one.
class Recorder final : public CmObject {
 public:
  CM_CLASS_NAME_OPERATIONS(Recorder, CmObject)
  CmObject* clone() const override { return nullptr; }
  // Returns 1 only for an "Interpret" message that carries a GAction, and 0 for anything else. The
  // stored text joins category and name, so Undo from the Edit category reads "Edit/Undo".
  int32_t handleMessage(FMessage& message) override {
    if (!message.isMessage("Interpret")) return 0;
    auto* action = dynamic_cast<GAction*>(message.getObject("Action"));
    if (!action) return 0;
    fired = std::string(action->category().text()) + "/" + action->name().text();
    return 1;
  }
  // Empty means that no command has arrived. The string is a copy, so it stays readable after the
  // message and its action are gone.
  std::string fired;
};

std::string keyText(const UKeyCode& key) {
  CmStr text;
  key.toString(text, false);
  return text.text();
}

// The table after the start-up restore (and an import), the removals and presses, then the
// editor when asked.
int keysInApplication(const char* importPath, const std::vector<const char*>& removals,
                      const std::vector<const char*>& presses, bool editor, const std::string& png, bool show) {
  UController::setAllowSeveralInstances(true);
  UApplication application(UController::kApplicationMode, "VarnixGallery");
  GCommandManager& manager = GCommandManager::instance();
  manager.registerCommands(GCommandManager::kApplicationCommands, GCommandManager::kApplicationCommandCount);
  // The saved keys are loaded first and the import is applied after them, so the import changes
  // the restored table and not the reverse.
  GCommandManager::loadKeyCommands();
  if (importPath) {
    FNPath file(importPath, FPath::kFile);
    if (!GKeyCommandFile::importFrom(manager, file)) {
      std::fprintf(stderr, "could not import %s\n", importPath);
      // Leaving here skips saveKeyCommands below, so a failed import is not followed by a save.
      return 1;
    }
  }
  for (const char* text : removals) {
    UKeyCode key;
    key.fromString(text, false);
    // A key without a command only gives a warning: the run goes on and the exit code stays as it
    // was.
    if (!manager.removeKeyCommand(key)) std::fprintf(stderr, "no key command on %s\n", text);
  }
  // Listed after the import and the removals but before the editor, so changes made in the editor
  // do not show here.
  for (GKeyCommand* entry : manager.keyTable())
    std::printf("%s/%s = %s\n", entry->category().text(), entry->name().text(), keyText(entry->keyCode()).c_str());
  Recorder recorder;
  manager.addCommandHandler(&recorder);
  for (const char* text : presses) {
    UKeyCode key;
    key.fromString(text, false);
    // Without this, a key that triggers nothing would print the command of the press before it
    // instead of "none".
    recorder.fired.clear();
    manager.performKey(key);
    std::printf("%s -> %s\n", text, recorder.fired.empty() ? "none" : recorder.fired.c_str());
  }
  // The recorder lives on this stack frame while the manager is a shared instance, so it has to be
  // taken out before the function returns.
  manager.removeCommandHandler(&recorder);
  const int result = editor ? gallery::runKeyEditor(png, show) : 0;
  // Runs whatever the editor returned, so imported and removed keys are saved even when the result
  // is not 0.
  GCommandManager::saveKeyCommands();
  return result;
}

// Collects the options first and acts afterwards. All removals therefore run before all presses,
// whatever their order on the command line: "--press K --remove K" presses K when it is already
// removed. Wrong usage answers 2.
int runKeys(int argc, char** argv) {
  std::vector<const char*> removals;
  std::vector<const char*> presses;
  const char* importPath = nullptr;
  bool editor = false;
  bool show = false;
  std::string png;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--editor") == 0) {
      editor = true;
      continue;
    }
    if (std::strcmp(argv[i], "--show") == 0) {
      show = true;
      continue;
    }
    // A trailing "--png" without a file name fails this test and ends in the usage message below.
    if (std::strcmp(argv[i], "--png") == 0 && i + 1 < argc) {
      png = argv[++i];
      continue;
    }
    const bool remove = std::strcmp(argv[i], "--remove") == 0;
    const bool import = std::strcmp(argv[i], "--import") == 0;
    // Refuses an unknown option, an option whose value is missing, and a second --import. Past
    // this point the option is one of the three and argv[i + 1] exists.
    if ((!remove && !import && std::strcmp(argv[i], "--press") != 0) || i + 1 >= argc || (import && importPath)) {
      std::fprintf(stderr,
                   "usage: VarnixGallery keys [--import FILE] [--remove KEY]... [--press KEY]... "
                   "[--editor [--png FILE] [--show]]\n");
      return 2;
    }
    if (import)
      importPath = argv[++i];
    else
      (remove ? removals : presses).push_back(argv[++i]);
  }
  // --show counts only together with --editor; alone it changes nothing.
  if (!gallery::startWindowLayer(editor && show)) return 1;
  // The application is a local of this call, so it is destroyed before the layer is shut down.
  const int result = keysInApplication(importPath, removals, presses, editor, png, show);
  // The editor's texts started the font system: the layer's end releases it.
  if (editor) plat::ui::shutdown();
  return result;
}

// Writes the open popup to `png`, then chooses the n-th selectable entry by keys (0: none).
void capturePopup(const std::string& png, int choose, bool& written) {
  // The listener keeps references to the caller's `png` and `written`, so the caller must clear it
  // before those go out of scope. `choose` is copied.
  plat::ui::setPopupListener([&png, choose, &written](plat::ui::Hwnd popup) {
    plat::ui::Surface shot;
    written = gallery::captureWindow(popup, shot) && plat::ui::writePng(shot, png);
    if (!written) std::fprintf(stderr, "could not write %s\n", png.c_str());
    // With no entry to choose, the menu is ended here, since no key will follow to close it.
    if (choose <= 0) {
      plat::ui::endMenu();
      return;
    }
    // The keys are posted, so they wait in the queue until the popup handles its messages. For 2
    // the queue holds Down, Down, Return.
    for (int i = 0; i < choose; ++i) plat::ui::postMessage(popup, plat::ui::WM_KEYDOWN, plat::ui::VK_DOWN, 0);
    plat::ui::postMessage(popup, plat::ui::WM_KEYDOWN, plat::ui::VK_RETURN, 0);
  });
}

int popUpEditMenu(int choose, const std::string& png, bool show);

int runMenu(int argc, char** argv) {
  int choose = 0;
  std::string png;
  bool show = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--choose") == 0 && i + 1 < argc) {
      // Text that is not a number gives 0, which, like a negative number, chooses nothing.
      choose = std::atoi(argv[++i]);
    } else if (std::strcmp(argv[i], "--png") == 0 && i + 1 < argc) {
      png = argv[++i];
    } else if (std::strcmp(argv[i], "--show") == 0) {
      show = true;
    } else {
      std::fprintf(stderr, "usage: VarnixGallery menu [--choose N] [--png FILE] [--show]\n");
      return 2;
    }
  }
  if (!gallery::startWindowLayer(show)) return 1;
  const int result = popUpEditMenu(choose, png, show);
  // The popup's text started the font system: the layer's end releases it.
  plat::ui::shutdown();
  return result;
}

// Builds the menu, prints its labels as the native menu holds them, pops it up and prints the
// command that reached the recorder.
int popUpEditMenu(int choose, const std::string& png, bool show) {
  UController::setAllowSeveralInstances(true);
  UApplication application(UController::kApplicationMode, "VarnixGallery");
  GCommandManager& manager = GCommandManager::instance();
  manager.registerCommands(GCommandManager::kApplicationCommands, GCommandManager::kApplicationCommandCount);
  GCommandManager::loadKeyCommands();
  UKeyCode::loadTranslatedNames();
  CmRef<UMenu> edit(new UMenu("Edit"));
  for (const char* name : {"Undo", "Redo", "-", "Cut", "Copy", "Paste", "Select All"}) {
    if (std::strcmp(name, "-") == 0)
      edit->addSeparator();
    else
      edit->addCommand("Edit", name);
  }
  // The loop below reads the native menu, so it has to exist first.
  edit->createNative();
  for (int32_t i = 0; i < plat::ui::getMenuItemCount(edit->getNative()); ++i) {
    plat::ui::MenuItemInfo info;
    plat::ui::getMenuItemInfo(edit->getNative(), static_cast<uint32_t>(i), true, info);
    std::string shown = info.type & plat::ui::MFT_SEPARATOR ? std::string("-") : info.text;
    // Makes tabs visible: "A\tB" prints as "A<TAB>B". The replacement holds no tab itself, so the
    // search comes to an end.
    for (size_t tab = shown.find('\t'); tab != std::string::npos; tab = shown.find('\t')) shown.replace(tab, 1, "<TAB>");
    std::printf("%s\n", shown.c_str());
  }
  Recorder recorder;
  manager.addCommandHandler(&recorder);
  bool written = false;
  // Three ways to drive the popup: the listener when a capture is wanted, a prepared answer such
  // as "#3" on the headless layer, or else whoever sits at the screen. A capture takes precedence
  // over --show.
  if (!png.empty())
    capturePopup(png, choose, written);
  else if (!show && plat::ui::headless::isActive())
    plat::ui::headless::answerPopupMenu(choose > 0 ? "#" + std::to_string(choose) : "");
  std::fflush(stdout);  // the labels show before a popup that stays open (--show)
  edit->popup(100, 100);
  // Drops the listener while the `png` and `written` it refers to still exist.
  plat::ui::setPopupListener(nullptr);
  edit->destroyNative();
  std::printf("chose %s\n", recorder.fired.empty() ? "none" : recorder.fired.c_str());
  manager.removeCommandHandler(&recorder);
  // Fails only when a capture was asked for and not written, which includes a popup that never
  // reached the listener. Choosing nothing is no failure.
  return png.empty() || written ? 0 : 1;
}

// Constructing these two objects ties each command name to its function; nothing else here calls
// runKeys or runMenu.
const gallery::CommandRegistration keysCommand("keys", runKeys);
const gallery::CommandRegistration menuCommand("menu", runMenu);

}  // namespace
