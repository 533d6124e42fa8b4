// Placeholder identity, and the factory through which attribute sets of the core make placeholders.
#include "framework/persistence/FXmlObject.h"

#include "framework/persistence/FXmlInstance.h"
#include "framework/persistence/FXmlReference.h"

// Gives placeholders their identity and installs the factory that makes them. Equality, order and
// hash depend on the id alone, so a reference can be matched with the instance it names. The
// factory is registered during static initialisation and serves callers that know only the core
// interface.
FXmlObject* FXmlObject::cast(const CmObject* object) {
  return object ? dynamic_cast<FXmlObject*>(const_cast<CmObject*>(object)) : nullptr;
}

bool FXmlObject::isEqual(const CmObject* other) const {
  const FXmlObject* placeholder = cast(other);
  return placeholder && placeholder->id == id;
}

int32_t FXmlObject::compare(const CmObject* other) const {
  const FXmlObject* placeholder = cast(other);
  if (!placeholder) return CmObject::compare(other);
  // The low half is compared as a signed number: 0xFFFFFFFF counts as -1 and sorts before 1.
  const int32_t mine = static_cast<int32_t>(static_cast<uint32_t>(id));
  const int32_t theirs = static_cast<int32_t>(static_cast<uint32_t>(placeholder->id));
  return mine < theirs ? -1 : (mine > theirs ? 1 : 0);
}

uint32_t FXmlObject::hash(uint32_t buckets) const {
  if (buckets == 0) return 0;
  // The low four bits are dropped first, so ids 0x10 to 0x1F share a bucket.
  return static_cast<uint32_t>((static_cast<uint64_t>(id) >> 4) % buckets);
}

namespace {

class PlaceholderFactory final : public IXmlObjectFactory {
 public:
  CmObject* newInstance(int64_t id, const char* className, FAttributes* attributes) override {
    return new (std::nothrow) FXmlInstance(id, className, attributes);
  }
  CmObject* newReference(int64_t id) override { return new (std::nothrow) FXmlReference(id); }
  bool setTarget(CmObject* reference, CmObject* instance, bool observeOnly) override {
    FXmlReference* ref = dynamic_cast<FXmlReference*>(reference);
    FXmlInstance* target = instance ? dynamic_cast<FXmlInstance*>(instance) : nullptr;
    // A null instance is passed on as a null target; an object of another type is refused and the
    // reference stays unchanged.
    if (!ref || (instance && !target)) return false;
    ref->setTarget(target, observeOnly);
    return true;
  }
};

PlaceholderFactory placeholderFactory;

[[maybe_unused]] const bool factoryInstalled = [] {
  setXmlObjectFactory(&placeholderFactory);
  return true;
}();

}  // namespace
