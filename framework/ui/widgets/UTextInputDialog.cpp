// The text input dialog: scripted answers.
// Stand-in until the widgets subsystem is built.
#include "framework/ui/widgets/UTextInputDialog.h"

#include <deque>

#include "framework/core/CmStr.h"

namespace {
std::deque<std::optional<std::string>>& answers() {
  static std::deque<std::optional<std::string>> queue;
  return queue;
}
}  // namespace

std::vector<std::string>& text_input_script::shown() {
  static std::vector<std::string> texts;
  return texts;
}

// Starts a fresh script: leftover answers are dropped and the record of shown texts is emptied.
void text_input_script::set(std::vector<std::optional<std::string>> list) {
  answers().assign(list.begin(), list.end());
  shown().clear();
}

int32_t text_input_script::unused() { return static_cast<int32_t>(answers().size()); }

bool runTextInputDialog(const char*, const char*, CmStr& text) {
  // Recorded before an answer is looked for, so cancelled dialogs are listed too.
  text_input_script::shown().emplace_back(text.text());
  // With no answers left, the dialog counts as cancelled and the text stays unchanged.
  if (answers().empty()) return false;
  std::optional<std::string> answer = answers().front();
  answers().pop_front();
  if (!answer) return false;
  text = answer->c_str();
  return true;
}
