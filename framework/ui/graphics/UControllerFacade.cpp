// The process-wide controller facade seam.
#include "framework/ui/graphics/UControllerFacade.h"

#include <string>
#include <string_view>
#include <utility>

#include "framework/ui/graphics/UCursor.h"
#include "platform/shell/Shell.h"

namespace {
UControllerFacade* installedFacade = nullptr;
}  // namespace

UControllerFacade* UControllerFacade::get() { return installedFacade; }

// Answers the previous pointer, so a temporary controller can be undone by installing that one
// again.
UControllerFacade* UControllerFacade::install(UControllerFacade* controller) { return std::exchange(installedFacade, controller); }

bool UControllerFacade::setCursor(UCursor* cursor, UView* owner) {
  (void)owner;
  // The caller's reference is consumed here too, so the caller must not release the cursor after
  // the false answer.
  cmRelease(cursor);
  return false;
}

const char* UControllerFacade::moduleFolderOrProgramFolder() {
  // Checked on each call, while the program folder below is looked up once and kept in a static,
  // so its text stays valid.
  if (installedFacade) return installedFacade->getModuleFolder();
  // An address inside no module makes the shell answer the running program's own folder.
  static const std::string programFolder = plat::shell::moduleFolder(nullptr);
  return programFolder.c_str();
}

const char* UControllerFacade::modifiersToString(int32_t bits) {
  static std::string shared;
  shared.clear();
  const struct {
    int32_t bit;
    const char* name;
  } names[] = {{kShift, "Shift"}, {kCtrl, "Ctrl"}, {kAlt, "Alt"}, {kMeta, "Meta"}};
  // Table order, not bit value, shapes the text: 6 (Alt and Ctrl) gives "Ctrl+Alt". Bits outside
  // the table add nothing.
  for (const auto& n : names) {
    if (!(bits & n.bit)) continue;
    if (!shared.empty()) shared += '+';
    shared += n.name;
  }
  return shared.c_str();
}

int32_t UControllerFacade::parseModifiers(const char* text) {
  if (!text) return 0;
  const std::string_view t(text);
  // "Control" does not contain "Ctrl", so it counts as Meta alone: "Shift+Control" gives 1 + 8 =
  // 9.
  const auto has = [&t](const char* word) { return t.find(word) != std::string_view::npos; };
  int32_t bits = 0;
  if (has("Shift")) bits |= kShift;
  if (has("Alt") || has("Option")) bits |= kAlt;
  if (has("Ctrl") || has("Command")) bits |= kCtrl;
  if (has("Meta") || has("Control")) bits |= kMeta;
  return bits;
}
