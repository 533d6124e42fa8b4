// Loading a module file on demand and counting the live objects it made.
#include "framework/runtime/FModuleBase.h"

#include "framework/runtime/FNPath.h"
#include "platform/system/Module.h"

// Ties a library handle to a cloned path and guards its lifetime. load opens the file and lets
// onLoaded accept or refuse it; unload gives onUnloading its turn while the code is still mapped,
// then frees the library and resets the use count. The use count is atomic, but path and handle
// have no lock here.
CM_DEFINE_CLASS(FModuleBase, CmObject)

FModuleBase::FModuleBase(const FPath& source) : path(static_cast<FPath*>(source.clone())) {}

FModuleBase::FModuleBase(const FModuleBase& other)
    : CmObject(other), path(other.path ? static_cast<FPath*>(other.path->clone()) : nullptr) {}

FModuleBase::~FModuleBase() {
  // Virtual calls in a base destructor no longer reach derived overrides, so a class with its own
  // onUnloading must call unload in its own destructor.
  unload();
  cmRelease(path);
}

bool FModuleBase::isEqual(const CmObject* other) const {
  if (other == this) return true;
  if (!other || !other->isKindOf("FModuleBase")) return false;
  const FPath* otherPath = static_cast<const FModuleBase*>(other)->path;
  if (!path || !otherPath) return false;
  return path->isEqual(otherPath);
}

int32_t FModuleBase::retainUse() { return useCount.fetch_add(1, std::memory_order_acq_rel) + 1; }

int32_t FModuleBase::releaseUse() {
  const int32_t count = useCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
  return count > 0 ? count : 0;
}

void FModuleBase::getName(CmStr& out) const {
  if (!path) {
    out = "";
    return;
  }
  path->getNameWithoutExtension(out, false);
}

bool FModuleBase::load() {
  // A repeated load succeeds without running onLoaded again.
  if (handle) return true;
  if (!path || !path->isKindOf("FNPath")) return false;
  CmStr text;
  if (!path->getPath(text) || text.length() >= FNPath::kMaxPath) return false;
  // Absolute paths only: a bare name would be looked up through the library search path.
  handle = plat::sys::loadModule(text.text());
  if (handle && onLoaded()) return true;
  unload();
  return false;
}

void FModuleBase::unload() {
  if (!handle) return;
  onUnloading();
  plat::sys::freeModule(handle);
  handle = nullptr;
  useCount.store(0, std::memory_order_release);
}

void* FModuleBase::getProcAddress(const char* name) const {
  if (!handle || !name) return nullptr;
  return plat::sys::findSymbol(handle, name);
}
