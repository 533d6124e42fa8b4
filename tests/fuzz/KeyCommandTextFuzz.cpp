// Feeds arbitrary bytes to the reader of old key command text files over a registered
// application table, as the key command editor's Import reads a file the user picked.
#include <cstddef>
#include <cstdint>

#include "framework/app/GCommandManager.h"
#include "framework/workbench/GKeyCommandFile.h"
#include "framework/runtime/FMemoryStream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  GCommandManager& manager = GCommandManager::instance();
  static const bool registered = [&manager] {
    manager.registerCommands(GCommandManager::kApplicationCommands, GCommandManager::kApplicationCommandCount);
    return true;
  }();
  (void)registered;
  manager.resetKeyCommands();  // every input starts from the default keys
  // Lent memory: the reader never writes to its stream.
  FMemoryStream stream(const_cast<uint8_t*>(data), static_cast<int64_t>(size));
  GKeyCommandFile::importText(manager, stream);
  // Whatever was read must stand a key press and a key text of every command.
  manager.performKey(UKeyCode('z', 0, UKeyCode::kCtrl));
  for (GKeyCommand* entry : manager.keyTable()) {
    CmStr text;
    manager.getKeyText(entry->category().text(), entry->name().text(), text);
  }
  return 0;
}
