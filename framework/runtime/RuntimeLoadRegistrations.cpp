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

// Not counted: the service lives until the shut-down hook below.
IUnknown* dependencyService() { return FPlugDependencies::getInstance(); }

// A new object comes with the one reference the caller owns.
void registerFileIterator() { registerUidCreator(IID_IFileIterator, &newAs<FNFileIterator, IFileIterator>); }
void registerPath() { registerUidCreator(IID_IPath, &newAs<FNPath, IPath>); }
void registerPath2() { registerUidCreator(IID_IPath2, &newAs<FNPath, IPath>); }
void registerMemoryStream() { registerUidCreator(IID_IMemoryStream, &newAs<FMemoryStream, IMemoryStream>); }
void registerAllocator() { registerUidCreator(IID_IMemoryAllocator, &createDefaultMemoryAllocator); }

// The ids are static records of other files: only queue here, copy them once the load is over.
[[maybe_unused]] const bool runtimeQueued =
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
