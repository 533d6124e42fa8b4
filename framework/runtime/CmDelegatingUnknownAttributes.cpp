// Storing a wrapped foreign object by class id and its own values, and making it again on load.
#include "framework/runtime/CmDelegatingUnknownAttributes.h"

#include <new>

#include "framework/core/FAttributes.h"
#include "framework/core/FBinaryArchive.h"
#include "framework/runtime/CmUID.h"
#include "framework/runtime/FComponentRegistry.h"
#include "framework/runtime/IPersistentObject.h"

namespace {
// Holds the persistence interface's reference for one operation.
class Persistence {
 public:
  // A successful queryInterface hands out a counted reference, which the destructor gives back.
  // For a null object or one without the interface face stays null, so callers test the holder
  // before using the arrow.
  explicit Persistence(IUnknown* object) {
    void* asked = nullptr;
    if (object && object->queryInterface(IID_IPersistentObject, &asked) == S_OK) face = static_cast<IPersistentObject*>(asked);
  }
  ~Persistence() {
    if (face) face->release();
  }
  // A copy would release the same reference a second time.
  Persistence(const Persistence&) = delete;
  Persistence& operator=(const Persistence&) = delete;

  IPersistentObject* operator->() const { return face; }
  explicit operator bool() const { return face != nullptr; }

 private:
  IPersistentObject* face = nullptr;
};

bool classIdOf(const Persistence& persistence, CmUID& id) {
  GUID bytes{};
  if (persistence->getClassID(reinterpret_cast<uint8_t*>(&bytes)) != S_OK) return false;
  id = CmUID(bytes);
  return true;
}

// A fresh set with the object's own values; null when it refuses.
FAttributes* savedState(const Persistence& persistence) {
  auto* state = new (std::nothrow) FAttributes;
  if (!state) return nullptr;
  // On success the caller receives the reference to the new set and has to release it or pass it
  // on.
  if (persistence->saveAttributes(state->getAccess()) == S_OK) return state;
  state->release();
  return nullptr;
}

// The old object is released first and the pointer is overwritten in either case, so it never
// keeps pointing at the released object. Without a registry it becomes null.
void replaceWithNewObject(IUnknown*& object, const FUID& id) {
  if (object) object->release();
  FComponentRegistry* registry = FComponentRegistry::instance();
  object = registry ? registry->createInterface(id, false) : nullptr;
}
}  // namespace

bool CmDelegatingUnknownForms::storeAttributes(IUnknown* object, FAttributes& list) {
  Persistence persistence(object);
  CmUID id;
  if (!persistence || !classIdOf(persistence, id)) return false;
  id.storeAttributes(list);
  FAttributes* state = savedState(persistence);
  if (!state) return false;
  // The set is not released here, since kOwned hands its reference to the list.
  return list.replaceObject("ObjData", state, FAttributes::kOwned);
}

// Without a class id the present object stays. Once an id was read the old object is gone, so a
// false result can leave a new object without its values, or null.
bool CmDelegatingUnknownForms::loadAttributes(IUnknown*& object, FAttributes& list) {
  CmUID id;
  if (!id.loadAttributes(list)) return false;
  replaceWithNewObject(object, id);
  // Has to come after the replacement, because it must ask the new object for the interface and
  // not the old one.
  Persistence persistence(object);
  FAttributes* state = list.getAttributes("ObjData");
  if (!persistence || !state) return false;
  return persistence->loadAttributes(state->getAccess()) == S_OK;
}

bool CmDelegatingUnknownForms::storeToArchive(IUnknown* object, FBinaryArchive& archive) {
  Persistence persistence(object);
  CmUID id;
  if (!persistence) return false;
  // State and class id are both obtained before the first write, so an object that refuses leaves
  // the archive untouched.
  CmRef<FAttributes> state(savedState(persistence));
  if (!state || !classIdOf(persistence, id)) return false;
  id.storeToArchive(archive);
  return state->storeToArchive(archive);
}

bool CmDelegatingUnknownForms::loadFromArchive(IUnknown*& object, FBinaryArchive& archive) {
  CmUID id;
  id.loadFromArchive(archive);
  replaceWithNewObject(object, id);
  Persistence persistence(object);
  if (!persistence) return false;
  // The set only carries the values from the archive to the object; CmRef releases it on every way
  // out.
  CmRef<FAttributes> state(new (std::nothrow) FAttributes);
  if (!state || !state->loadFromArchive(archive)) return false;
  return persistence->loadAttributes(state->getAccess()) == S_OK;
}

bool CmDelegatingUnknown::storeAttributes(FAttributes& attributes) const {
  return CmDelegatingUnknownForms::storeAttributes(object, attributes);
}
bool CmDelegatingUnknown::loadAttributes(FAttributes& attributes) {
  // The member is passed by reference, so the new object takes the old one's place in this
  // wrapper.
  return CmDelegatingUnknownForms::loadAttributes(object, attributes);
}
bool CmDelegatingUnknown::storeToArchive(FBinaryArchive& archive) const {
  return CmDelegatingUnknownForms::storeToArchive(object, archive);
}
bool CmDelegatingUnknown::loadFromArchive(FBinaryArchive& archive) {
  return CmDelegatingUnknownForms::loadFromArchive(object, archive);
}
