// The key hook of the editor's floating panels. Inside a host, key-downs that reach a floating
// panel's window would go no further than the panel: the hook hands each one to the framework's
// key commands first, as the framework's own loop hands over key-downs, and the panel's window
// procedure still gets it.
#pragma once

#include <cstdint>

#include "platform/system/Handle.h"

// A window procedure: a translated `WM_KEYDOWN` goes to the controller's key-down dispatch with
// the modifiers the controller recorded (once: not when the pump already offered this message),
// then every message goes on, unchanged, to the procedure the panel window ran before (the panel
// class's), whose result it answers.
// Key messages pass there held, so the framework's window procedure does not offer them a second
// time: no other key message of the panel is dispatched.
intptr_t floatingPanelKeyHook(plat::ui::Hwnd hwnd, uint32_t msg, uintptr_t wParam, intptr_t lParam);

// Puts the hook in place of the window procedure of a panel window ("QuillmarkPanelWindowClass");
// false for a window of any other class.
bool installFloatingPanelKeyHook(plat::ui::Hwnd hwnd);

// Every floating panel a view moves into gets the hook from now on (the plug-in library's start);
// false takes it away again.
void enableFloatingPanelKeyHook(bool on);
