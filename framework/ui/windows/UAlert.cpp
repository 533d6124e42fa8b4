// UAlert: scripted answers.
// Stand-in until the native windows and dialogs subsystem is built.
#include "framework/ui/windows/UAlert.h"

#include <deque>

namespace {
// A function-local static is constructed at first use, so static initialisation in another source
// file may already call in.
std::deque<int32_t>& answers() {
  static std::deque<int32_t> queue;
  return queue;
}
void (*&listener())(const char*) {
  static void (*told)(const char*) = nullptr;
  return told;
}

void show(const char* text) {
  // Null text is recorded as an empty string, and the listener gets the recorded copy.
  UAlert::shownTexts().emplace_back(text != nullptr ? text : "");
  if (listener()) listener()(UAlert::shownTexts().back().c_str());
}
}  // namespace

void UAlert::setListener(void (*told)(const char*)) { listener() = told; }

std::vector<std::string>& UAlert::shownTexts() {
  static std::vector<std::string> texts;
  return texts;
}

void UAlert::script(std::vector<int32_t> list) {
  // Answers left from an earlier script are dropped and the recorded texts start afresh.
  answers().assign(list.begin(), list.end());
  shownTexts().clear();
}

int32_t UAlert::unusedAnswers() { return static_cast<int32_t>(answers().size()); }

int32_t UAlert::ask(const char* text, const char*, const char*) {
  show(text);
  // With the script used up, the answer is 1, the second button.
  if (answers().empty()) return 1;
  const int32_t answer = answers().front();
  answers().pop_front();
  return answer;
}

void UAlert::notify(const char* text, const char*) { show(text); }
