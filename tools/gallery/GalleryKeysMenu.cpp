// VarnixGallery's "keys" and "menu": the application's key table as the settings file leaves it,
// and an Edit menu built from commands.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "framework/app/GAction.h"
#include "framework/app/GCommandManager.h"
#include "framework/app/UApplication.h"
#include "framework/app/UMenu.h"
#include "framework/core/FMessage.h"
#include "framework/ui/windows/platform/UController.h"
#include "platform/ui/Headless.h"
#include "platform/ui/Menu.h"
#include "tools/gallery/GalleryCommand.h"

namespace {

// Answers every action and remembers the last one.
class Recorder final : public CmObject {
 public:
  CM_CLASS_NAME_OPERATIONS(Recorder, CmObject)
  CmObject* clone() const override { return nullptr; }
  int32_t handleMessage(FMessage& message) override {
    if (!message.isMessage("Interpret")) return 0;
    auto* action = dynamic_cast<GAction*>(message.getObject("Action"));
    if (!action) return 0;
    fired = std::string(action->category().text()) + "/" + action->name().text();
    return 1;
  }
  std::string fired;
};

std::string keyText(const UKeyCode& key) {
  CmStr text;
  key.toString(text, false);
  return text.text();
}

int runKeys(int argc, char** argv) {
  std::vector<const char*> removals;
  std::vector<const char*> presses;
  for (int i = 1; i < argc; ++i) {
    const bool remove = std::strcmp(argv[i], "--remove") == 0;
    if ((!remove && std::strcmp(argv[i], "--press") != 0) || i + 1 >= argc) {
      std::fprintf(stderr, "usage: VarnixGallery keys [--remove KEY]... [--press KEY]...\n");
      return 2;
    }
    (remove ? removals : presses).push_back(argv[++i]);
  }
  UController::setAllowSeveralInstances(true);
  UApplication application("VarnixGallery");
  GCommandManager& manager = GCommandManager::instance();
  manager.registerCommands(GCommandManager::kApplicationCommands, GCommandManager::kApplicationCommandCount);
  GCommandManager::loadKeyCommands();
  for (const char* text : removals) {
    UKeyCode key;
    key.fromString(text, false);
    if (!manager.removeKeyCommand(key)) std::fprintf(stderr, "no key command on %s\n", text);
  }
  for (GKeyCommand* entry : manager.keyTable())
    std::printf("%s/%s = %s\n", entry->category().text(), entry->name().text(), keyText(entry->keyCode()).c_str());
  Recorder recorder;
  manager.addCommandHandler(&recorder);
  for (const char* text : presses) {
    UKeyCode key;
    key.fromString(text, false);
    recorder.fired.clear();
    manager.performKey(key);
    std::printf("%s -> %s\n", text, recorder.fired.empty() ? "none" : recorder.fired.c_str());
  }
  manager.removeCommandHandler(&recorder);
  GCommandManager::saveKeyCommands();
  return 0;
}

int runMenu(int argc, char** argv) {
  int choose = 0;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--choose") == 0 && i + 1 < argc) {
      choose = std::atoi(argv[++i]);
      continue;
    }
    if (std::strcmp(argv[i], "--png") == 0 || std::strcmp(argv[i], "--show") == 0) {
      // The popup is not drawn yet: only its entries and the choice exist.
      std::fprintf(stderr, "menu: %s is not available: popup menus are not drawn yet\n", argv[i]);
      return 2;
    }
    std::fprintf(stderr, "usage: VarnixGallery menu [--choose N] [--png FILE] [--show]\n");
    return 2;
  }
  UController::setAllowSeveralInstances(true);
  UApplication application("VarnixGallery");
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
  edit->createNative();
  for (int32_t i = 0; i < plat::ui::getMenuItemCount(edit->getNative()); ++i) {
    plat::ui::MenuItemInfo info;
    plat::ui::getMenuItemInfo(edit->getNative(), static_cast<uint32_t>(i), true, info);
    std::string shown = info.type & plat::ui::MFT_SEPARATOR ? std::string("-") : info.text;
    for (size_t tab = shown.find('\t'); tab != std::string::npos; tab = shown.find('\t')) shown.replace(tab, 1, "<TAB>");
    std::printf("%s\n", shown.c_str());
  }
  Recorder recorder;
  manager.addCommandHandler(&recorder);
  if (plat::ui::headless::isActive()) plat::ui::headless::answerPopupMenu(choose > 0 ? "#" + std::to_string(choose) : "");
  edit->popup(100, 100);
  edit->destroyNative();
  std::printf("chose %s\n", recorder.fired.empty() ? "none" : recorder.fired.c_str());
  manager.removeCommandHandler(&recorder);
  return 0;
}

const gallery::CommandRegistration keysCommand("keys", runKeys);
const gallery::CommandRegistration menuCommand("menu", runMenu);

}  // namespace
