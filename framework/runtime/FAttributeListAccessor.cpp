// The attribute-list accessor: the COM-style operations over an attribute table.
#include "framework/runtime/FAttributeListAccessor.h"

#include <new>

#include "framework/core/FHostClassEntry.h"
#include "framework/core/InterfaceIds.h"
#include "framework/runtime/CmBuffer.h"
#include "framework/runtime/CmUID.h"
#include "framework/core/FAttributeTable.h"

namespace {
// Returns face() and not the bare object pointer: the accessor has two bases, and callers asking
// for either id expect the IAttributeList side of it.
IUnknown* makeAccessor() {
  auto* accessor = new (std::nothrow) FAttributeListAccessor;
  return accessor ? accessor->face() : nullptr;
}
void registerAccessor() { registerUidCreator(IID_IAttributeList, &makeAccessor); }
void registerAccessor2() { registerUidCreator(IID_IAttributeList2, &makeAccessor); }

// Initializing this constant queues both registrations while the library's static objects are set
// up. The second is queued only if the first was accepted.
[[maybe_unused]] const bool queued = addDeferredRegistration(&registerAccessor) &&
                                     addDeferredRegistration(&registerAccessor2);

// Null for a missing entry, an entry without an object, or an object of another class, so the
// binary getters need only one test before they use the buffer.
CmBuffer* bufferOf(const FAttributeValue* entry) {
  CmObject* object = entry ? entry->getObject() : nullptr;
  return object && object->isKindOf("CmBuffer") ? static_cast<CmBuffer*>(object) : nullptr;
}
}  // namespace

// The table may be null when memory runs out. The object still exists then, which is why the
// methods test table before use: setters answer false and isEmpty answers true.
FAttributeListAccessor::FAttributeListAccessor()
    : table(new (std::nothrow) FAttributeTable), ownsTable(true) {}

FAttributeListAccessor::FAttributeListAccessor(FAttributeTable* borrowed) : table(borrowed), ownsTable(false) {}

FAttributeListAccessor::~FAttributeListAccessor() {
  if (ownsTable) delete table;
}

HRESULT FAttributeListAccessor::queryInterface(const GUID& iid, void** object) {
  // Both list ids get the same face, with a reference added for the caller. Other ids, and a null
  // object pointer, are left to CmObject.
  if (object && (isEqualGUID(iid, IID_IAttributeList) || isEqualGUID(iid, IID_IAttributeList2))) {
    addRef();
    *object = face();
    return S_OK;
  }
  return CmObject::queryInterface(iid, object);
}

// A name already in the table keeps its one entry and gets the new value. False means a null name,
// no table or no memory for the entry.
bool FAttributeListAccessor::setInt(const char* name, int64_t value) {
  FStringIDAttribute* entry = table ? table->findOrAdd(name) : nullptr;
  if (!entry) return false;
  entry->setInt64(value);
  return true;
}

// True tells only that the name exists; the kind of the entry is not checked. A null value pointer
// is allowed and turns the call into a test for existence.
bool FAttributeListAccessor::queryInt(const char* name, int64_t* value) {
  FStringIDAttribute* entry = table ? table->find(name) : nullptr;
  if (!entry) return false;
  if (value) *value = entry->getInt64();
  return true;
}

// A missing name and a stored 0 both give 0; callers who must tell them apart use queryInt.
int64_t FAttributeListAccessor::getInt(const char* name) {
  int64_t value = 0;
  return queryInt(name, &value) ? value : 0;
}

bool FAttributeListAccessor::setFloat(const char* name, double value) {
  FStringIDAttribute* entry = table ? table->findOrAdd(name) : nullptr;
  if (!entry) return false;
  entry->setDouble(value);
  return true;
}

bool FAttributeListAccessor::queryFloat(const char* name, double* value) {
  FStringIDAttribute* entry = table ? table->find(name) : nullptr;
  if (!entry) return false;
  if (value) *value = entry->getFloat();
  return true;
}

double FAttributeListAccessor::getFloat(const char* name) {
  double value = 0.0;
  return queryFloat(name, &value) ? value : 0.0;
}

bool FAttributeListAccessor::setString(const char* name, const char* text) {
  FStringIDAttribute* entry = table ? table->findOrAdd(name) : nullptr;
  if (!entry) return false;
  entry->setString(text);
  return true;
}

const char* FAttributeListAccessor::getString(const char* name) {
  FStringIDAttribute* entry = table ? table->find(name) : nullptr;
  return entry ? entry->getString() : nullptr;
}

bool FAttributeListAccessor::contains(const char* name) { return table && table->find(name); }

bool FAttributeListAccessor::remove(const char* name) { return table && table->remove(name); }

bool FAttributeListAccessor::isEmpty() { return !table || table->count() == 0; }

void FAttributeListAccessor::enumerate(IAttributeVisitor* visitor) {
  if (!visitor || !table) return;
  // The count is read again on each pass and entries are fetched by index. A visitor that removes
  // the entry it is shown moves the next one into its place, and that one is then skipped.
  for (int32_t i = 0; i < table->count(); ++i) {
    FStringIDAttribute* entry = table->at(i);
    const char* name = entry->getName().text();
    switch (entry->kind()) {
      case FAttributeValue::kInt64:
        visitor->visitInt(name, entry->getInt64());
        break;
      case FAttributeValue::kDouble:
        visitor->visitFloat(name, entry->getFloat());
        break;
      case FAttributeValue::kText:
        visitor->visitString(name, entry->getString());
        break;
      // Entries of other kinds, such as the buffers and objects stored below, have no visitor
      // method and are passed over.
      default:
        break;
    }
  }
}

bool FAttributeListAccessor::setBinary(const char* name, const void* data, int32_t size) {
  if (!name || !data || size <= 0 || !table) return false;
  auto* buffer = new (std::nothrow) CmBuffer(data, size);
  if (!buffer) return false;
  // The copy constructor leaves the used size at 0; the stored bytes are all in use.
  if (!buffer->getData() || !buffer->setSize(size)) {
    buffer->release();
    return false;
  }
  // The entry is looked up only after the buffer is complete, so running out of memory for the
  // copy leaves the table as it was.
  FStringIDAttribute* entry = table->findOrAdd(name);
  if (!entry) {
    buffer->release();
    return false;
  }
  // kOwned hands the buffer over to the entry, so it is released here only on the failure paths
  // above.
  entry->setObject(buffer, FAttributeValue::kOwned);
  return true;
}

const void* FAttributeListAccessor::getBinaryData(const char* name, int32_t minimumSize) {
  CmBuffer* buffer = bufferOf(table ? table->find(name) : nullptr);
  // With 12 bytes stored, a minimum of 12 or less gives the data and 16 gives null. The pointer
  // leads to the buffer's own bytes, so it must not be used after the entry is changed or removed.
  return buffer && buffer->getSize() >= minimumSize ? buffer->getData() : nullptr;
}

// The two results are written only on success; after false they hold whatever the caller put
// there.
bool FAttributeListAccessor::queryBinary(const char* name, const void** data, int32_t* size) {
  if (!name || !data || !size) return false;
  CmBuffer* buffer = bufferOf(table ? table->find(name) : nullptr);
  if (!buffer) return false;
  *data = buffer->getData();
  *size = buffer->getSize();
  return true;
}

bool FAttributeListAccessor::setInterface(const char* name, IUnknown* object) {
  if (!name || !object || !table) return false;
  void* behind = nullptr;
  CmObject* framework = nullptr;
  // The cast from void* adjusts nothing, so it relies on the object having answered with a
  // CmObject pointer; isKindOf then confirms the class before the object is stored directly.
  if (object->queryInterface(GUID{}, &behind) == S_OK && behind &&
      static_cast<CmObject*>(behind)->isKindOf("CmObject"))
    framework = static_cast<CmObject*>(behind);
  FStringIDAttribute* entry = table->findOrAdd(name);
  if (!entry) return false;
  if (framework) {
    // With flag 0 the entry does not own the object, so whoever stores it must keep it alive while
    // the entry refers to it.
    entry->setObject(framework, 0);
    return true;
  }
  object->addRef();  // the wrapper's own reference; the caller keeps theirs
  auto* wrapper = new (std::nothrow) CmDelegatingUnknown(object, nullptr);
  if (!wrapper) {
    // Takes back the reference added above, since there is no wrapper to give it up later.
    object->release();
    return false;
  }
  entry->setObject(wrapper, FAttributeValue::kOwned);
  return true;
}

// No reference is added here; a caller who keeps the object must add one.
CmObject* FAttributeListAccessor::getObject(const char* name) {
  FStringIDAttribute* entry = table ? table->find(name) : nullptr;
  CmObject* object = entry ? entry->getObject() : nullptr;
  return object && object->isKindOf("CmObject") ? object : nullptr;
}
