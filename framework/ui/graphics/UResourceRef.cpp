/*
 * Looks up resources built into a module by number or name, for cursors and raw data. The
 * constructors settle the module, putting the default one in for 0, and a name wins over the
 * number in each raw-data lookup. getSize and openStream both search RT_RCDATA and share the kept
 * size, which either may fill in.
 */
#include "framework/ui/graphics/UResourceRef.h"

#include "framework/runtime/FMemoryStream.h"
#include "platform/system/Resources.h"
#include "platform/ui/Window.h"

namespace ui = plat::ui;

namespace {

ui::ResourceName resourceName(int32_t id, const char* name) {
  return name ? ui::ResourceName(name) : ui::ResourceName(id);
}

}  // namespace

UResourceRef::UResourceRef(int16_t newKind, int32_t newId, uintptr_t newModule)
    : kind(newKind), id(newId), name(nullptr), module(newModule ? newModule : ui::defaultModuleHandle()) {}

UResourceRef::UResourceRef(int16_t newKind, const char* newName, uintptr_t newModule)
    : kind(newKind), id(-1), name(newName), module(newModule ? newModule : ui::defaultModuleHandle()) {}

ui::Hcursor UResourceRef::loadCursor() const {
  // The layer loads cursors by number only; a named cursor resource is never found.
  if (module == 0 || kind != kCursor || name) return ui::Hcursor();
  return ui::loadCursor(module, static_cast<uint32_t>(id));
}

int32_t UResourceRef::getSize() {
  // Only a positive size is kept, so a missing resource is searched for again on the next call.
  if (size > 0) return size;
  if (module == 0 || kind != kRawData) return size;
  const ui::Hrsrc found = ui::findResource(module, resourceName(id, name), ui::RT_RCDATA);
  size = static_cast<int32_t>(ui::sizeofResource(module, found));
  return size;
}

FMemoryStream* UResourceRef::openStream() {
  const ui::Hrsrc found = ui::findResource(module, resourceName(id, name), ui::RT_RCDATA);
  if (!found) return nullptr;
  const uint32_t length = ui::sizeofResource(module, found);
  if (size == 0) size = static_cast<int32_t>(length);
  const void* bytes = ui::lockResource(ui::loadResource(module, found));
  // The stream reads memory that belongs to the module, which must stay loaded while the stream is
  // in use.
  if (!bytes) return nullptr;
  // The stream only reads: the module's bytes are lent to it as they stand.
  return new FMemoryStream(const_cast<void*>(bytes), length);
}
