#include "framework/app/GTextEditorCommandKeys.h"

#include <vector>

#include "framework/app/GCommandManager.h"
#include "framework/app/GKeyCommand.h"
#include "framework/core/FInitializer.h"
#include "framework/ui/widgets/UTextEditor.h"

namespace {

class ManagerKeys final : public ITextEditorCommandKeys {
 public:
  void collectKeys(const char* category, const char* name, std::vector<UKeyCode>& out) override {
    std::vector<GKeyCommand*> found;
    if (!GCommandManager::instance().findKeyCommands(category, name, found)) return;
    for (const GKeyCommand* key : found) out.push_back(key->keyCode());
  }
  bool dispatchKey(const UKeyCode& key) override { return GCommandManager::instance().performKey(key); }
};

// Only this seam is taken away: one a test or another host put in stays.
bool removeManagerKeys() {
  ITextEditorCommandKeys* previous = UTextEditorView::installCommandKeys(nullptr);
  if (previous != &commandManagerKeys()) UTextEditorView::installCommandKeys(previous);
  return true;
}

[[maybe_unused]] FInitializer managerKeysStart(&installCommandManagerKeys, "UTextEditorCommandKeys");
[[maybe_unused]] FTerminator managerKeysEnd(&removeManagerKeys, "UTextEditorCommandKeys");

}  // namespace

bool installCommandManagerKeys() {
  UTextEditorView::installCommandKeys(&commandManagerKeys());
  return true;
}

ITextEditorCommandKeys& commandManagerKeys() {
  static ManagerKeys keys;
  return keys;
}
