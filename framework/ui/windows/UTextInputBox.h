// showTextInputBox: a modal dialog with a prompt above a one-line text field and the scheme's OK
// and Cancel buttons. The field starts with the given text and gets the keys; Return presses OK.
#pragma once

#include <string>

class UWindow;

// True when the user confirmed; `text` then holds what the field held. The owner may be null.
bool showTextInputBox(UWindow* owner, const char* title, const char* prompt, std::string& text);
