// VarnixGallery's "keys" and "menu": the application's key table as the settings file leaves it,
// and an Edit menu built from commands.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "framework/app/GAction.h"
#include "framework/app/GCommandManager.h"
#include "framework/app/UApplication.h"
#include "framework/core/FMessage.h"
#include "framework/ui/windows/platform/UController.h"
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

const gallery::CommandRegistration keysCommand("keys", runKeys);

}  // namespace
