// Class-info records and the name-keyed class registry.
#include "framework/core/ClassInfo.h"

#include <cstring>

#include "framework/core/CmObject.h"
#include "framework/core/CmValueBTree.h"

// Records keyed by their first member, the class name, in strcmp order.
struct ClassRegistry::Table {
  CmTBTree<const ClassInfo*> records{3};
};

namespace {
// Constant-initialised to null, so it is valid before dynamic initialisers run, and a record
// enrolled from one of them can create the registry whatever the link order.
ClassRegistry* registryInstance = nullptr;
}  // namespace

ClassInfo* ClassInfo::construct(ClassInfo* record, const char* name, const ClassInfo* parent, Creator creator,
                                uint16_t size, uint16_t version) {
  record->name = name;
  record->keyName = name;
  record->parent = parent;
  record->creator = creator;
  record->instanceSize = size;
  record->version = version;
  // The registry sorts by name, so the record is enrolled only once its fields are filled.
  enroll(record);
  return record;
}

ClassInfo* ClassInfo::constructAlias(ClassInfo* record, ClassInfo* target, const char* aliasName) {
  record->name = aliasName;
  record->keyName = aliasName;
  record->parent = nullptr;
  record->instanceSize = 0;
  record->version = 0;
  record->creator = target->creator;
  // Only keyName changes on the target. The registry sorts by name, so the target's place in it is
  // unaffected. The creator was copied above, so the target has to be filled before an alias to it
  // is made.
  target->keyName = aliasName;
  enroll(record);
  return record;
}

const ClassInfo* ClassInfo::enroll(ClassInfo* record) {
  ClassRegistry::construct()->add(record);
  return record;
}

bool ClassInfo::inheritsFrom(const char* className) const {
  if (!className) return false;
  // The walk starts at the record itself, so a class counts as inheriting from itself. It compares
  // name, not keyName; an alias record has no parent and so matches only its own name.
  for (const ClassInfo* r = this; r; r = r->parent)
    if (std::strcmp(r->name, className) == 0) return true;
  return false;
}

ClassRegistry::ClassRegistry() : table(new Table) {}
ClassRegistry::~ClassRegistry() { delete table; }

ClassRegistry* ClassRegistry::instance() { return registryInstance; }

ClassRegistry* ClassRegistry::construct() {
  if (!registryInstance) registryInstance = new ClassRegistry;
  return registryInstance;
}

void ClassRegistry::destruct() {
  delete registryInstance;
  // With the pointer cleared, a later construct starts a new, empty registry; records enrolled
  // earlier are not put back by it.
  registryInstance = nullptr;
}

const ClassInfo* ClassRegistry::find(const char* name) {
  return (registryInstance && name) ? registryInstance->lookup(name) : nullptr;
}

CmObject* ClassRegistry::createByName(const char* name) {
  const ClassInfo* record = find(name);
  return record ? record->create() : nullptr;
}

void ClassRegistry::add(const ClassInfo* record) { table->records.add(record); }

bool ClassRegistry::remove(const ClassInfo* record) { return table->records.removeIdentical(record); }

const ClassInfo* ClassRegistry::lookup(const char* name) const {
  if (!name) return nullptr;
  // The search key is a record that carries only the wanted name.
  const ClassInfo probe{name, nullptr, nullptr, 0, 0};
  return *table->records.findFirst(&probe);
}

int32_t ClassRegistry::count() const { return table->records.count(); }
