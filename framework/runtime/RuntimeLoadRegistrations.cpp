// Load-time registrations of the runtime's own classes: creators handed out by id and the
// start-up and shut-down hooks of the interface dependency service.
#include <new>

#include "framework/core/FHostClassEntry.h"
#include "framework/core/FInitializer.h"
#include "framework/core/InterfaceIds.h"
#include "framework/runtime/FAllocator.h"
#include "framework/runtime/FMemoryStream.h"
#include "framework/runtime/FNFileIterator.h"
#include "framework/runtime/FNPath.h"
#include "framework/runtime/FPlugDependencies.h"

namespace {

// A new object comes with the one reference the caller owns.
IUnknown* newFileIterator() {
  auto* iterator = new (std::nothrow) FNFileIterator;
  return iterator ? static_cast<IFileIterator*>(iterator) : nullptr;
}

IUnknown* newPath() {
  auto* path = new (std::nothrow) FNPath;
  return path ? static_cast<IPath*>(path) : nullptr;
}

IUnknown* newMemoryStream() {
  auto* stream = new (std::nothrow) FMemoryStream;
  return stream ? static_cast<IMemoryStream*>(stream) : nullptr;
}

// Not counted: the service lives until the shut-down hook below.
IUnknown* dependencyService() { return FPlugDependencies::getInstance(); }

void registerFileIterator() { registerUidCreator(IID_IFileIterator, &newFileIterator); }
void registerPath() { registerUidCreator(IID_IPath, &newPath); }
void registerPath2() { registerUidCreator(IID_IPath2, &newPath); }
void registerMemoryStream() { registerUidCreator(IID_IMemoryStream, &newMemoryStream); }
void registerAllocator() { registerUidCreator(IID_IMemoryAllocator, &createDefaultMemoryAllocator); }

// The ids are static records of other files: only queue here, copy them once the load is over.
[[maybe_unused]] const bool queued =
    addDeferredRegistration(&registerFileIterator) && addDeferredRegistration(&registerPath) &&
    addDeferredRegistration(&registerPath2) && addDeferredRegistration(&registerMemoryStream) &&
    addDeferredRegistration(&registerAllocator);

bool startDependencyService() { return registerUidCreator(IID_IPlugDependencies, &dependencyService); }

bool stopDependencyService() {
  FPlugDependencies::destroyInstance();
  return true;
}

FInitializer dependencyServiceStart(&startDependencyService, "FPlugDependencies");
FTerminator dependencyServiceStop(&stopDependencyService, "FPlugDependencies");

}  // namespace
