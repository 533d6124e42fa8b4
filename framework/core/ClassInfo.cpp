// Class-info records and the name-keyed class registry.
#include "framework/core/ClassInfo.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "framework/core/CmObject.h"

// Stand-in table until the value B-tree keyed by name is built.
struct ClassRegistry::Table {
  std::vector<const ClassInfo*> records;
};

namespace {
ClassRegistry* registryInstance = nullptr;

bool nameLess(const char* a, const char* b) { return std::strcmp(a, b) < 0; }
}  // namespace

ClassInfo* ClassInfo::construct(ClassInfo* record, const char* name, const ClassInfo* parent, Creator creator,
                                uint16_t size, uint16_t version) {
  record->name = name;
  record->keyName = name;
  record->parent = parent;
  record->creator = creator;
  record->instanceSize = size;
  record->version = version;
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
  registryInstance = nullptr;
}

const ClassInfo* ClassRegistry::find(const char* name) {
  return (registryInstance && name) ? registryInstance->lookup(name) : nullptr;
}

CmObject* ClassRegistry::createByName(const char* name) {
  const ClassInfo* record = find(name);
  return record ? record->create() : nullptr;
}

void ClassRegistry::add(const ClassInfo* record) {
  auto& v = table->records;
  auto at = std::upper_bound(v.begin(), v.end(), record,
                             [](const ClassInfo* a, const ClassInfo* b) { return nameLess(a->name, b->name); });
  v.insert(at, record);
}

bool ClassRegistry::remove(const ClassInfo* record) {
  auto& v = table->records;
  auto at = std::find(v.begin(), v.end(), record);
  if (at == v.end()) return false;
  v.erase(at);
  return true;
}

const ClassInfo* ClassRegistry::lookup(const char* name) const {
  const auto& v = table->records;
  auto at = std::lower_bound(v.begin(), v.end(), name,
                             [](const ClassInfo* a, const char* n) { return nameLess(a->name, n); });
  return (at != v.end() && std::strcmp((*at)->name, name) == 0) ? *at : nullptr;
}

int32_t ClassRegistry::count() const { return static_cast<int32_t>(table->records.size()); }
