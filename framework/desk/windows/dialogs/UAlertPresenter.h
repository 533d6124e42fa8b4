// The alert's ways in from below: the runtime's presenter, which shows what other threads and the
// libraries under this one ask for, and the window layer's message box.
#pragma once

#include <cstdint>
#include <string_view>

#include "framework/runtime/FAlertFromThread.h"
#include "platform/ui/WinConstants.h"

// Shows alerts as UAlert and runs modal dialogs; installed at load.
IAlertPresenter& alertPresenter();

// A layer message box as an alert: MB_OK, MB_OKCANCEL, MB_YESNO and MB_YESNOCANCEL with the
// translated titles, the question icon for MB_ICONQUESTION; answers IDOK, IDCANCEL, IDYES or
// IDNO (closing answers Cancel where there is one, else No, else OK). Other kinds go to the
// layer's own box.
int32_t alertMessageBox(plat::ui::Hwnd owner, std::string_view text, std::string_view caption, uint32_t type);
