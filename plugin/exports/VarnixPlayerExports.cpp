// The exported entry points of VarnixPlayer.so. Kept out of the plug-in
// library so that test programs, which link that library, keep their own main.
#include <dlfcn.h>

#include "framework/core/ClassInfo.h"
#include "framework/core/FIDSet.h"
#include "plugin/PluginEntry.h"

// The library's exit functions are tied to it, as std::atexit in a shared library ties them
// (through this library's handle): run at its unload, never at the exit of a process that unloaded
// it. Said outright because ThreadSanitizer's std::atexit keeps them for the process, and the
// process's exit then called into the unloaded library.
extern "C" int __cxa_atexit(void (*function)(void*), void* argument, void* library);
extern "C" void* __dso_handle;

namespace {

int atLibraryExit(void (*function)(void*)) { return __cxa_atexit(function, nullptr, &__dso_handle); }

bool ended = false;

// What the Windows library did on process detach. The class registry goes last: this library's
// copy of it dies with the library, while test programs that link the framework keep theirs.
void endLibrary() {
  if (ended) return;
  ended = true;
  terminateLibrary();
  ClassRegistry::destruct();
}

// A host that exits without unloading us runs the static destructors before the unload hook
// (detachModule), which would then walk destroyed hook lists. Registered once the library has
// started, this runs at exit before the objects that the start made are destroyed; unloaded with
// dlclose, detachModule has ended the library first and this finds nothing left to do.
void atProcessExit(void*) { endLibrary(); }

// Registered at load, so at exit it runs after the static destructors: a library that never
// started has nothing to end, and its hook lists are gone with the process.
void atExitUnstarted(void*) { ended = true; }

}  // namespace

extern "C" __attribute__((visibility("default"))) AEffect* VSTPluginMain(audioMasterCallback audioMaster) {
  AEffect* effect = pluginEntry(audioMaster);
  static bool exitHookSet = false;
  if (!exitHookSet && isLibraryInitialized()) {
    // The id sets that the library's menus and receivers give their ids back to at its end are
    // made first, so that they are destroyed after that end, not before it.
    (void)FIDSet::menuIds();
    (void)FIDSet::receiverIds();
    exitHookSet = atLibraryExit(atProcessExit) == 0;
  }
  return effect;
}

// Older hosts look for "main"; C++ reserves the name, so it is an assembler
// alias of the same function.
asm(".globl main\n\t.type main, @function\n\t.set main, VSTPluginMain");

// The unload hook; at a process exit one of the exit functions above has run first.
__attribute__((destructor)) static void detachModule() { endLibrary(); }

// pixman allocates its implementations when it is loaded and never gives them back: unloaded
// with us, a host that loads the plug-in again would lose them each time. Resident, it keeps them
// for every later load.
__attribute__((constructor)) static void keepSharedLibrariesResident() {
  dlopen("libpixman-1.so.0", RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
  atLibraryExit(atExitUnstarted);
}
