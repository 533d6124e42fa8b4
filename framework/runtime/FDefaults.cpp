// FDefaults: one settings group, its values and its attribute form.
#include "framework/runtime/FDefaults.h"

#include <new>

#include "framework/core/FAttributeTable.h"
#include "framework/core/FAttributes.h"

// Holds one group's values in a table that is made at the first write, so a group that was only
// read has none. Setters reach their entry through entryFor, which makes the table and the entry
// as needed; getters use find, which makes nothing. Object and interface setters take over the
// caller's reference on every path, failures included. The stored form leaves out whatever equals
// a fresh group, and loading leaves members alone when their part is absent.
CM_DEFINE_CLASS(FDefaults, CmObject)

namespace {
// Keys of the stored form, shared by storeAttributes and loadAttributes; renaming one cuts off
// what existing documents hold under it.
constexpr const char* kGroup = "Group";
constexpr const char* kVersion = "Version";
constexpr const char* kValues = "Values";
}  // namespace

FDefaults::FDefaults(const char* name, int32_t version) : name(name), version(version) {}

FDefaults::FDefaults(const FDefaults& other) : CmObject(other), name(other.name), version(other.version) {
  // The copy gets a table of its own. Without memory for it the copy keeps name and version but
  // has no values.
  if (other.values) values.reset(new (std::nothrow) FAttributeTable(*other.values));
}

FDefaults& FDefaults::operator=(const FDefaults& other) {
  if (this == &other) return *this;
  name = other.name;
  version = other.version;
  values.reset(other.values ? new (std::nothrow) FAttributeTable(*other.values) : nullptr);
  return *this;
}

// Defined here because the header only declares FAttributeTable, and unique_ptr needs the complete
// type to delete it.
FDefaults::~FDefaults() = default;

bool FDefaults::isEqual(const CmObject* other) const {
  if (other == this) return true;
  if (!other || !other->isKindOf("FDefaults")) return false;
  // Version and values do not count: "Editor" version 1 equals "EDITOR" version 2. compare orders
  // by the same rule, so the two agree.
  return name.compareString(static_cast<const FDefaults*>(other)->name, kCmCaseInsensitive) == 0;
}

int32_t FDefaults::compare(const CmObject* other) const {
  if (!other || !other->isKindOf("FDefaults")) return CmObject::compare(other);
  int32_t order = name.compareString(static_cast<const FDefaults*>(other)->name, kCmCaseInsensitive);
  return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

// The key is checked first, so a null key does not leave an empty table behind.
FStringIDAttribute* FDefaults::entryFor(const char* key) {
  if (!key) return nullptr;
  if (!values) values.reset(new (std::nothrow) FAttributeTable);
  return values ? values->findOrAdd(key) : nullptr;
}

FStringIDAttribute* FDefaults::find(const char* key) const { return (values && key) ? values->find(key) : nullptr; }

bool FDefaults::setInt64(const char* key, int64_t value) {
  FStringIDAttribute* entry = entryFor(key);
  if (!entry) return false;
  entry->setInt64(value);
  return true;
}

bool FDefaults::setFloat(const char* key, double value) {
  FStringIDAttribute* entry = entryFor(key);
  if (!entry) return false;
  entry->setDouble(value);
  return true;
}

bool FDefaults::setString(const char* key, const char* text) {
  FStringIDAttribute* entry = entryFor(key);
  if (!entry) return false;
  // Null text is stored as an empty string, not as a removal. The check below then reports whether
  // the entry really holds text.
  entry->setString(text ? text : "");
  return entry->getString() != nullptr;
}

bool FDefaults::setObject(const char* key, CmObject* object) {
  if (!key) {
    cmRelease(object);
    return false;
  }
  if (!object) {
    // Removing counts as success even when the key was not there.
    remove(key);
    return true;
  }
  FStringIDAttribute* entry = entryFor(key);
  if (!entry) {
    cmRelease(object);
    return false;
  }
  entry->setObject(object, FAttributeValue::kOwned);
  return true;
}

bool FDefaults::setInterface(const char* key, IUnknown* object) {
  if (!key) {
    if (object) object->release();
    return false;
  }
  if (!object) {
    remove(key);
    return true;
  }
  // entryFor is called for its effect: once it succeeds the table exists, so `values` can be used
  // below without a check.
  if (!entryFor(key)) {
    object->release();
    return false;
  }
  return values->setInterface(key, object, FAttributeTable::kOwned);
}

IUnknown* FDefaults::getInterface(const char* key) const {
  const FStringIDAttribute* entry = find(key);
  return entry ? entry->getInterface() : nullptr;
}

// Only presence counts, not the value: with 0 stored, a factory value of 5 is refused and the 0
// stays. A null key finds nothing either, hence the separate test for it.
bool FDefaults::setInt64IfMissing(const char* key, int64_t value) { return !find(key) && key && setInt64(key, value); }
bool FDefaults::setFloatIfMissing(const char* key, double value) { return !find(key) && key && setFloat(key, value); }
bool FDefaults::setStringIfMissing(const char* key, const char* text) {
  return !find(key) && key && setString(key, text);
}

// Keeps the low 32 bits of the stored number: 4294967297 comes back as 1. queryInt narrows in the
// same way.
int32_t FDefaults::getInt(const char* key) const { return static_cast<int32_t>(getInt64(key)); }

int64_t FDefaults::getInt64(const char* key) const {
  const FStringIDAttribute* entry = find(key);
  // A stored 0 and a missing key look alike here; queryInt64 tells them apart.
  return entry ? entry->getInt64() : 0;
}

double FDefaults::getFloat(const char* key) const {
  const FStringIDAttribute* entry = find(key);
  return entry ? entry->getFloat() : 0.0;
}

bool FDefaults::queryInt(const char* key, int32_t& out) const {
  const FStringIDAttribute* entry = find(key);
  if (!entry) return false;
  out = static_cast<int32_t>(entry->getInt64());
  return true;
}

bool FDefaults::queryInt64(const char* key, int64_t& out) const {
  const FStringIDAttribute* entry = find(key);
  if (!entry) return false;
  out = entry->getInt64();
  return true;
}

bool FDefaults::queryFloat(const char* key, double& out) const {
  const FStringIDAttribute* entry = find(key);
  if (!entry) return false;
  out = entry->getFloat();
  return true;
}

const char* FDefaults::getString(const char* key) const {
  const FStringIDAttribute* entry = find(key);
  return entry ? entry->getString() : nullptr;
}

CmObject* FDefaults::getObject(const char* key, const char* className) const {
  const FStringIDAttribute* entry = find(key);
  CmObject* object = entry ? entry->getObject() : nullptr;
  // A value of another class gives the same null as a missing one.
  if (!object || (className && !object->isKindOf(className))) return nullptr;
  return object;
}

bool FDefaults::remove(const char* key) { return values && key && values->remove(key); }

bool FDefaults::isEmpty() const { return !values || values->count() == 0; }

void FDefaults::removeAll() {
  // The table itself stays for later writes; isEmpty looks at its count, so the group still reads
  // as empty.
  if (values) values->removeAll();
}

bool FDefaults::storeAttributes(FAttributes& attributes) const {
  attributes.setCmString(kGroup, name);
  // A missing version stands for 0. That holds when loading into a fresh group, as the pool does;
  // a group already at version 3 would stay at 3.
  if (version != 0) attributes.setInt64(kVersion, version);
  if (values) attributes.storeAdditionalAttributes(*values, kValues);
  return true;
}

bool FDefaults::loadAttributes(FAttributes& attributes) {
  CmStr text;
  if (attributes.queryString(kGroup, text)) name = text;
  int32_t stored = 0;
  if (attributes.queryInt32(kVersion, stored)) version = stored;
  // Without a nested set the present values stay as they are, and no table is made.
  if (!attributes.getAttributes(kValues)) return true;
  if (!values) values.reset(new (std::nothrow) FAttributeTable);
  if (values) attributes.restoreAdditionalAttributes(*values, kValues, false);
  return true;
}
