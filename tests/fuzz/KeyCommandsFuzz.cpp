// Feeds arbitrary bytes to the reader of the legacy "Key Commands.bin" over a registered
// application table, as the start-up reads a file it finds in the install folder.
#include <cstddef>
#include <cstdint>

#include "framework/app/GCommandManager.h"
#include "framework/core/FClassArchive.h"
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
  FClassArchive archive(&stream, false);
  manager.loadFromArchive(archive);
  // Whatever was read must stand a key press and a write-back.
  manager.performKey(UKeyCode('z', 0, UKeyCode::kCtrl));
  FMemoryStream out;
  FClassArchive writer(&out, true);
  manager.storeToArchive(writer);
  return 0;
}
