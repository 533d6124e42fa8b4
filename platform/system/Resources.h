// Built-in module resources: each deliverable (program or library) carries a table that the
// build generates from its resource files, and looks its entries up with the find, size, load
// and lock calls of the native resource interface. A module handle is the load address of the
// module that holds the table; 0 never names a module.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/system/Handle.h"

namespace plat::ui {

// Resource types by number; a type may also be a name ("VSTXML").
enum : uint16_t { RT_CURSOR = 1, RT_BITMAP = 2, RT_ICON = 3, RT_RCDATA = 10, RT_GROUP_CURSOR = 12 };

// A resource's type or its own name: a number, or a text when `text` is set. Texts compare
// without regard to ASCII case, as the native interface does.
struct ResourceName {
  constexpr ResourceName(int32_t id) : number(id) {}
  constexpr ResourceName(const char* name) : text(name) {}
  int32_t number = -1;
  const char* text = nullptr;
};

// One entry of a generated table; a table ends with an entry whose data is null.
struct ResourceRecord {
  ResourceName type;
  ResourceName name;
  const unsigned char* data;
  uint32_t size;
};

// The generated table of a deliverable announces itself when the module loads; a module may
// carry several tables (a library's own beside its program's), searched in the order they came.
struct ResourceTableRegistration {
  explicit ResourceTableRegistration(const ResourceRecord* table);
  ~ResourceTableRegistration();
  const ResourceRecord* table;
};

struct ResourceTag;
struct ResourceDataTag;
using Hrsrc = Handle<ResourceTag>;
using Hglobal = Handle<ResourceDataTag>;

// The module that holds an address (0 when none does), and the module that holds this layer:
// the deliverable the framework is built into.
uintptr_t moduleHandleOf(const void* address);
uintptr_t defaultModuleHandle();

Hrsrc findResource(uintptr_t module, ResourceName name, ResourceName type);
uint32_t sizeofResource(uintptr_t module, Hrsrc resource);  // 0 for a null or foreign handle
Hglobal loadResource(uintptr_t module, Hrsrc resource);
// The names of the module's resources of a type, in table order (texts as the table keeps them).
std::vector<ResourceName> resourceNames(uintptr_t module, ResourceName type);
// The bytes stay where the module keeps them, read-only, for as long as it is loaded.
const void* lockResource(Hglobal data);

}  // namespace plat::ui
