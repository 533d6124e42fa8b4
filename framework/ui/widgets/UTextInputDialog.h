// The text input dialog: a title, a labelled field with an initial text, OK and Cancel.
// Stand-in until the widgets subsystem is built: nothing is shown; answers come from a script
// (tests), else the dialog counts as cancelled.
#pragma once

#include <optional>
#include <string>
#include <vector>

class CmStr;

// False when cancelled; the text holds the typed text on OK.
bool runTextInputDialog(const char* title, const char* label, CmStr& text);

namespace text_input_script {
// Each entry answers one dialog: a text is typed and OK pressed, no text cancels.
void set(std::vector<std::optional<std::string>> answers);
// The initial texts the dialogs were shown with.
std::vector<std::string>& shown();
int32_t unused();
}  // namespace text_input_script
