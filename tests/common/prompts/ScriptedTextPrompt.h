// ScriptedTextPrompt: while it lives, the text prompts the libraries below the dialogs ask are
// answered from a list through the windows' text prompt seam, and the texts they were shown with
// recorded. Each entry answers one prompt: a text is typed and OK pressed, no text cancels; a
// prompt beyond the list is cancelled.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "framework/core/CmStr.h"
#include "framework/ui/windows/UModalDialog.h"

class ScriptedTextPrompt final {
 public:
  ScriptedTextPrompt() : previous(UModalDialog::setTextPrompt(&answer)) { current() = this; }
  ~ScriptedTextPrompt() {
    UModalDialog::setTextPrompt(previous);
    current() = nullptr;
  }
  ScriptedTextPrompt(const ScriptedTextPrompt&) = delete;
  ScriptedTextPrompt& operator=(const ScriptedTextPrompt&) = delete;

  void set(std::vector<std::optional<std::string>> list) {
    answers.assign(list.begin(), list.end());
    shown.clear();
    labels.clear();
  }
  int32_t unused() const { return static_cast<int32_t>(answers.size()); }

  std::vector<std::string> shown;   // the initial texts
  std::vector<std::string> labels;  // "title|label"

 private:
  static ScriptedTextPrompt*& current() {
    static ScriptedTextPrompt* script = nullptr;
    return script;
  }
  static bool answer(const char* title, const char* label, const char* initialText, CmStr& text) {
    ScriptedTextPrompt* self = current();
    if (!self) return false;
    self->shown.emplace_back(initialText ? initialText : "");
    self->labels.push_back(std::string(title ? title : "") + "|" + (label ? label : ""));
    if (self->answers.empty()) return false;
    const std::optional<std::string> next = self->answers.front();
    self->answers.pop_front();
    if (!next) return false;
    text = next->c_str();
    return true;
  }

  std::deque<std::optional<std::string>> answers;
  UModalDialog::TextPrompt previous;
};
