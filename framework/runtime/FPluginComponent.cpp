// Components offered by loaded modules, made through the module's factory and wrapped.
#include "framework/runtime/FPluginComponent.h"

#include <cstring>
#include <new>

#include "framework/runtime/CmUID.h"
#include "framework/runtime/FModule.h"
#include "framework/runtime/FNPath.h"
#include "framework/runtime/FPluginWrapper.h"

namespace {
// A foreign module's fields may lack their terminator; never read past the field.
template <size_t N>
CmStr foreignFieldText(const char (&field)[N]) {
  // Describes one class of a loaded module and creates its instances. The constructor copies the
  // module's record into bounded strings, and the getters prefer the class's own data over the
  // module's. createInstance obtains a wrapped foreign object from createInterface, then offers it
  // to the registered FPluginWrapper creators until one returns a framework object.
  return CmStr(field, static_cast<int32_t>(strnlen(field, N)));
}
}  // namespace

FPluginComponent::FPluginComponent(FModule* owner, const PluginClassInfoEx& record, const char* pathText)
    : FComponentDescription("", "", nullptr, 1, nullptr), module(owner) {
  // Any cardinality other than 1 is taken as unlimited, so 0 and 5 both become kManyInstances.
  cardinality = record.cardinality == 1 ? 1 : kManyInstances;
  name = foreignFieldText(record.name);
  category = foreignFieldText(record.category);
  GUID id;
  std::memcpy(&id, record.cid, sizeof id);
  classID = id;
  classFlags = record.classFlags;
  subCategories = foreignFieldText(record.subCategories);
  vendor = foreignFieldText(record.vendor);
  version = foreignFieldText(record.version);
  sdkVersion = foreignFieldText(record.sdkVersion);
  // path stays null without a text or when the allocation fails; getModulePath then falls back to
  // the module's path.
  if (pathText && *pathText) path = new (std::nothrow) FNPath(pathText, FPath::kFile);
}

FPluginComponent::FPluginComponent(const FPluginComponent& other)
    : FComponentDescription(other), module(other.module), vendor(other.vendor) {
  if (other.path) path = new (std::nothrow) FNPath(*other.path);
}

FPluginComponent::~FPluginComponent() { cmRelease(path); }

const char* FPluginComponent::getVendor() const {
  if (!vendor.isEmpty()) return vendor.text();
  return module ? module->getInfo().vendor : "";
}

const char* FPluginComponent::getUrl() const {
  if (!vendor.isEmpty() || !module) return "";
  return module->getInfo().url;
}

const char* FPluginComponent::getEmail() const {
  if (!vendor.isEmpty() || !module) return "";
  return module->getInfo().email;
}

bool FPluginComponent::getModulePath(FNPath& out) const {
  if (path) {
    out = *path;
    return true;
  }
  if (!module || !module->getPath()) return false;
  const FPath* modulePath = module->getPath();
  // An FNPath is assigned directly; any other path class is carried over through its text.
  if (modulePath->isKindOf("FNPath")) {
    out = *static_cast<const FNPath*>(modulePath);
    return true;
  }
  CmStr text;
  modulePath->getPath(text);
  out.setNativePath(text.text());
  return true;
}

CmStr FPluginComponent::getModuleName() const {
  FNPath modulePath;
  if (!getModulePath(modulePath)) return CmStr();
  return CmStr(modulePath.getName().text());
}

IUnknown* FPluginComponent::createInterface(bool wrap) {
  if (!module) return nullptr;
  IPluginFactory* factory = module->getFactory(true);
  if (!factory) return nullptr;
  void* made = nullptr;
  const HRESULT result = factory->createInstance(classID.bytes(), reinterpret_cast<const uint8_t*>(&IID_IUnknown), &made);
  if (!made) return nullptr;
  auto* foreign = static_cast<IUnknown*>(made);
  // A factory may report an error and still hand out an object. That reference is given back, so a
  // failed call leaves nothing behind.
  if (result != S_OK) {
    foreign->release();
    return nullptr;
  }
  if (!wrap) return foreign;
  auto* wrapper = new (std::nothrow) CmDelegatingUnknown(foreign, module);
  // Without a wrapper nobody has taken over the foreign reference, so it is released here and null
  // is returned.
  if (!wrapper) foreign->release();
  return wrapper;
}

CmObject* FPluginComponent::createInstance(CmObject*) {
  IUnknown* made = createInterface(true);
  if (!made) return nullptr;
  // The cast relies on createInterface(true) returning a CmDelegatingUnknown. The CmRef holds its
  // reference until detach, so the failing exit below releases the object.
  CmRef<CmDelegatingUnknown> wrapper(static_cast<CmDelegatingUnknown*>(made));
  IUnknown* foreign = wrapper->getInterface();

  bool called = false;
  for (int32_t i = 0, n = FPluginWrapper::countWrappers(); i < n; ++i) {
    const FPluginWrapper* candidate = FPluginWrapper::wrapperAt(i);
    const bool byName = category.compare(candidate->getName()) == 0;
    // The foreign object is queried only when the category name did not match. Wrappers are tried
    // in registration order, and a creator that returns null lets the search go on.
    const bool byInterface = !byName && candidate->isAnsweredBy(foreign);
    if ((!byName && !byInterface) || !candidate->getCreator()) continue;
    called = true;
    if (CmObject* result = candidate->getCreator()(wrapper.get(), this)) {
      available = true;
      wrapper.detach();  // the result has taken the wrapper over
      return result;
    }
  }
  // If matching creators ran but all declined, creation fails. The bare wrapper is returned only
  // when no creator was called.
  if (called) return nullptr;
  available = true;
  return wrapper.detach();
}
