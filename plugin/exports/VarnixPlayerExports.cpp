// The exported entry points of VarnixPlayer.so. Kept out of the plug-in
// library so that test programs, which link that library, keep their own main.
#include <dlfcn.h>

#include "framework/core/ClassInfo.h"
#include "plugin/PluginEntry.h"

extern "C" __attribute__((visibility("default"))) AEffect* VSTPluginMain(audioMasterCallback audioMaster) {
  return pluginEntry(audioMaster);
}

// Older hosts look for "main"; C++ reserves the name, so it is an assembler
// alias of the same function.
asm(".globl main\n\t.type main, @function\n\t.set main, VSTPluginMain");

// What the Windows library did on process detach. The class registry goes last: this library's
// copy of it dies with the library, while test programs that link the framework keep theirs.
__attribute__((destructor)) static void detachModule() {
  terminateLibrary();
  ClassRegistry::destruct();
}

// pixman allocates its implementations when it is loaded and never gives them back: unloaded
// with us, a host that loads the plug-in again would lose them each time. Resident, it keeps them
// for every later load.
__attribute__((constructor)) static void keepSharedLibrariesResident() {
  dlopen("libpixman-1.so.0", RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
}
