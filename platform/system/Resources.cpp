// The table of every loaded module's built-in resources.
#include "platform/system/Resources.h"

#include <dlfcn.h>
#include <strings.h>

#include <algorithm>
#include <mutex>
#include <vector>

namespace plat::ui {
namespace {

struct Table {
  uintptr_t module;
  const ResourceRecord* records;
};

// Registrations run from static initializers, so the list is made on first use.
struct Registry {
  std::mutex lock;
  std::vector<Table> tables;
};

// Made during the first registration, so it ends after the last registration of the module.
Registry& registry() {
  static Registry r;
  return r;
}

bool sameName(const ResourceName& a, const ResourceName& b) {
  if (a.text || b.text) return a.text && b.text && strcasecmp(a.text, b.text) == 0;
  return a.number == b.number;
}

// A handle is the record's position in the tables of all modules, plus one; its data handle the
// same position, so the lock call needs no module.
const ResourceRecord* recordAt(uint64_t raw, uintptr_t* module) {
  if (raw == 0) return nullptr;
  Registry& r = registry();
  std::lock_guard<std::mutex> hold(r.lock);
  uint64_t position = 1;
  for (const Table& t : r.tables)
    for (const ResourceRecord* e = t.records; e->data; ++e, ++position)
      if (position == raw) {
        if (module) *module = t.module;
        return e;
      }
  return nullptr;
}

const ResourceRecord* recordOf(uintptr_t module, uint64_t raw) {
  uintptr_t owner = 0;
  const ResourceRecord* e = recordAt(raw, &owner);
  return e && module != 0 && owner == module ? e : nullptr;
}

}  // namespace

ResourceTableRegistration::ResourceTableRegistration(const ResourceRecord* records) : table(records) {
  Registry& r = registry();
  std::lock_guard<std::mutex> hold(r.lock);
  r.tables.push_back(Table{moduleHandleOf(records), records});
}

ResourceTableRegistration::~ResourceTableRegistration() {
  Registry& r = registry();
  std::lock_guard<std::mutex> hold(r.lock);
  r.tables.erase(std::remove_if(r.tables.begin(), r.tables.end(), [&](const Table& t) { return t.records == table; }),
                 r.tables.end());
}

uintptr_t moduleHandleOf(const void* address) {
  Dl_info info{};
  if (!address || !dladdr(address, &info)) return 0;
  return reinterpret_cast<uintptr_t>(info.dli_fbase);
}

uintptr_t defaultModuleHandle() {
  static const uintptr_t module = moduleHandleOf(reinterpret_cast<const void*>(&defaultModuleHandle));
  return module;
}

Hrsrc findResource(uintptr_t module, ResourceName name, ResourceName type) {
  if (module == 0) return Hrsrc();
  Registry& r = registry();
  std::lock_guard<std::mutex> hold(r.lock);
  uint64_t position = 1;
  for (const Table& t : r.tables)
    for (const ResourceRecord* e = t.records; e->data; ++e, ++position)
      if (t.module == module && sameName(e->type, type) && sameName(e->name, name)) return Hrsrc::fromRaw(position);
  return Hrsrc();
}

std::vector<ResourceName> resourceNames(uintptr_t module, ResourceName type) {
  std::vector<ResourceName> names;
  if (module == 0) return names;
  Registry& r = registry();
  std::lock_guard<std::mutex> hold(r.lock);
  for (const Table& t : r.tables)
    for (const ResourceRecord* e = t.records; e->data; ++e)
      if (t.module == module && sameName(e->type, type)) names.push_back(e->name);
  return names;
}

uint32_t sizeofResource(uintptr_t module, Hrsrc resource) {
  const ResourceRecord* e = recordOf(module, resource.raw());
  return e ? e->size : 0;
}

Hglobal loadResource(uintptr_t module, Hrsrc resource) {
  return recordOf(module, resource.raw()) ? Hglobal::fromRaw(resource.raw()) : Hglobal();
}

const void* lockResource(Hglobal data) {
  const ResourceRecord* e = recordAt(data.raw(), nullptr);
  return e ? e->data : nullptr;
}

}  // namespace plat::ui
