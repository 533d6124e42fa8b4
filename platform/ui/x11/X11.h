// What tests and the plug-in's host side may ask of the X11 back end: the native window behind
// one of ours, the connection, the errors our connection has had, and what a window shows.
#pragma once

#include <cstdint>

#include "platform/ui/WinConstants.h"

struct _XDisplay;

namespace plat::ui {
class Surface;
}

namespace plat::ui::x11 {

// True while the layer runs on the X11 back end (every call below needs it).
bool isActive();
// The X window id of a window made native (a top-level one or a child in a host's window):
// 0 before its first show or for a child drawn into its parent's native window.
uintptr_t nativeWindowOf(Hwnd hwnd);
// Errors X reported on our connection since `init` (other connections' go to their handlers).
uint32_t errorCount();
// Windows made native from now on present by XPutImage, as on a display without shared memory.
void disableSharedMemory();
// Sends what is queued to the server and waits until it has handled it.
void sync();
// Our connection, for tests that read back what our windows show.
_XDisplay* connection();
// The pixels the server shows of the X window (ours or another program's) with its children, of
// whatever connection they are, once our requests have reached it; false when the window is not
// there or not viewable.
bool captureWindow(uintptr_t nativeId, Surface& out);

}  // namespace plat::ui::x11
