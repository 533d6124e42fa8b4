/*
 * Connects text editors to the process's command manager through one stateless adapter, which
 * forwards key lookups and pressed keys to GCommandManager::instance().
 */
#include "framework/app/GTextEditorCommandKeys.h"

#include <vector>

#include "framework/app/GCommandManager.h"
#include "framework/app/GKeyCommand.h"
#include "framework/ui/widgets/UTextEditor.h"

namespace {

class ManagerKeys final : public ITextEditorCommandKeys {
 public:
  // Appends to `out`, so keys already in it stay; when nothing is found it is left untouched.
  void collectKeys(const char* category, const char* name, std::vector<UKeyCode>& out) override {
    std::vector<GKeyCommand*> found;
    if (!GCommandManager::instance().findKeyCommands(category, name, found)) return;
    for (const GKeyCommand* key : found) out.push_back(key->keyCode());
  }
  bool dispatchKey(const UKeyCode& key) override { return GCommandManager::instance().performKey(key); }
};

}  // namespace

bool installCommandManagerKeys() {
  UTextEditorView::installCommandKeys(&commandManagerKeys());
  return true;
}

ITextEditorCommandKeys& commandManagerKeys() {
  // Built on first use and kept until process exit, so the installed pointer stays valid.
  static ManagerKeys keys;
  return keys;
}
