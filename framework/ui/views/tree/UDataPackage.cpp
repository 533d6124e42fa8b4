/*
 * Keeps a reference-counted array of objects and hands them out by class name. A request first
 * tests the object's own class and then falls back to the conversion set by installConversion,
 * which all packages share. at() lends the stored object and never converts, while getObject()
 * gives the caller a reference to release.
 */
#include "framework/ui/views/tree/UDataPackage.h"

namespace {

// Function-local, so the empty conversion exists at the first call, whatever order static objects
// are built in.
UDataPackage::Conversion& packageConversion() {
  static UDataPackage::Conversion installed;
  return installed;
}

}  // namespace

UDataPackage::Conversion UDataPackage::installConversion(Conversion conversion) {
  const Conversion previous = packageConversion();
  packageConversion() = conversion;
  return previous;
}

UDataPackage::UDataPackage() { objects.setOwnership(kCmShared); }

UDataPackage::UDataPackage(const UDataPackage& other) : CmObject(other), objects(0, CmArray::kDefaultGrowBy) {
  objects.setOwnership(kCmShared);
  // The copy is shallow: both packages share the objects, each holding its own reference.
  for (int32_t i = 0; i < other.objects.count(); ++i) objects.append(other.objects.at(i));
}

UDataPackage::~UDataPackage() { objects.removeAll(); }

void UDataPackage::removeAll() { objects.removeAll(); }

bool UDataPackage::add(CmObject* object) { return object && objects.append(object); }

int32_t UDataPackage::count() const { return objects.count(); }

CmObject* UDataPackage::at(int32_t index, const char* className) const {
  CmObject* object = objects.at(index);
  if (!object || !className || object->isKindOf(className)) return object;
  return nullptr;
}

CmObject* UDataPackage::getObject(int32_t index, const char* className) {
  CmObject* object = objects.at(index);
  if (!object) return nullptr;
  if (!className || object->isKindOf(className)) {
    // Makes this result match a converted one, which is also a new reference, so the caller
    // releases either alike.
    object->addRef();
    return object;
  }
  const Conversion& c = packageConversion();
  return c.convert ? c.convert(object, className) : nullptr;
}

bool UDataPackage::canGetObject(int32_t index, const char* className) {
  CmObject* object = objects.at(index);
  if (!object) return false;
  if (!className || object->isKindOf(className)) return true;
  const Conversion& c = packageConversion();
  return c.canConvert && c.canConvert(object, className);
}

void UDataPackage::resolvePaths() {
  const Conversion& c = packageConversion();
  if (!c.convert) return;
  for (int32_t i = 0; i < objects.count(); ++i) {
    CmObject* object = objects.at(i);
    if (!object || !object->isKindOf("FPath")) continue;
    CmObject* loaded = c.convert(object, "CmObject");
    // A path that loads nothing stays in the list as it is.
    if (!loaded) continue;
    // The array adds its own reference and releases the path's.
    objects.replaceAt(i, loaded);
    loaded->release();
  }
}
