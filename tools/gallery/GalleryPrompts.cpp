// VarnixGallery --prompt text|password|integer|login [--type TEXT]... [--press return|escape]: runs
// the framework's prompt of that kind as a program would and prints what it answered:
// "confirmed TEXT" (the login prompt: "confirmed NAME PASSWORD"), the integer prompt's number,
// or "cancelled". Headless, --type and --press are the user's input (a second --type is typed
// after Tab, into the login prompt's password field); on X11 the user types.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "framework/desk/plugin/UCommonDialog.h"
#include "platform/ui/Headless.h"
#include "platform/ui/Window.h"
#include "tools/gallery/GalleryCommand.h"
#include "tools/gallery/GalleryProgram.h"

namespace {

namespace ui = plat::ui;

constexpr const char* kUsage =
    "usage: VarnixGallery --prompt text|password|integer|login [--type TEXT]... [--press return|escape]\n";

// The typed texts, Tab between them, then the closing key.
bool scheduleInput(const std::vector<std::string>& typed, const std::string& press) {
  for (size_t i = 0; i < typed.size(); ++i) {
    if (i > 0) ui::headless::key(ui::VK_TAB);
    if (!typed[i].empty() && !ui::headless::typeText(typed[i])) return false;
  }
  ui::headless::key(press == "escape" ? ui::VK_ESCAPE : ui::VK_RETURN);
  return true;
}

int runPrompt(int argc, char** argv) {
  std::string kind, press;
  std::vector<std::string> typed;
  for (int i = 1; i < argc; ++i) {
    const bool hasValue = i + 1 < argc;
    if (std::strcmp(argv[i], "--type") == 0 && hasValue) {
      typed.emplace_back(argv[++i]);
    } else if (std::strcmp(argv[i], "--press") == 0 && hasValue &&
               (std::strcmp(argv[i + 1], "return") == 0 || std::strcmp(argv[i + 1], "escape") == 0)) {
      press = argv[++i];
    } else if (kind.empty() && (std::strcmp(argv[i], "text") == 0 || std::strcmp(argv[i], "password") == 0 ||
                                std::strcmp(argv[i], "integer") == 0 || std::strcmp(argv[i], "login") == 0)) {
      kind = argv[i];
    } else {
      std::fputs(kUsage, stderr);
      return 2;
    }
  }
  if (kind.empty()) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  gallery::DialogProgram program;
  if (!program.ready()) return 1;
  if (ui::headless::isActive() && !scheduleInput(typed, press)) return 2;
  if (kind == "integer") {
    std::printf("%d\n", runIntegerDialog("Voices", "Count", 8, 1, 64));
    return 0;
  }
  CmStr text("untouched"), password("untouched");
  bool accepted = false;
  if (kind == "login")
    accepted = runLoginDialog("Authentication needed", "Server login", "", "", text, password);
  else
    accepted = runTextInputDialog("Type In Preset Name", "Name", "", text, kind == "password");
  if (!accepted)
    std::printf("cancelled\n");
  else if (kind == "login")
    std::printf("confirmed %s %s\n", text.text(), password.text());
  else
    std::printf("confirmed %s\n", text.text());
  return 0;
}

const gallery::CommandRegistration promptCommand("--prompt", &runPrompt);

}  // namespace
