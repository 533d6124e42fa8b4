// UAlert: message boxes with one or two buttons.
// Stand-in until the native windows and dialogs subsystem is built: nothing is shown; answers
// come from a script (tests) or are the last button.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class UAlert {
 public:
  // The index of the chosen button (0 for the first).
  static int32_t ask(const char* text, const char* firstButton, const char* secondButton);
  static void notify(const char* text, const char* button);

  // Answers for the next asks, in order; each shown text is recorded.
  static void script(std::vector<int32_t> answers);
  static std::vector<std::string>& shownTexts();
  static int32_t unusedAnswers();
  // Told each shown text (a tool prints them); null removes it.
  static void setListener(void (*listener)(const char* text));
};
