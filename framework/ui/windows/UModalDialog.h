// UModalDialog: a dialog run modally from a UI template (a skin template or an inline template
// text) until one of its buttons closes it.
// Stand-in until the native windows and dialogs subsystem is built: nothing is shown; each run
// records its message and list and takes its answer from a script (tests) or, without one, the
// last button.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

struct UDialogAnswer {
  int32_t button = -1;      // 0-based; -1 takes the last button
  int32_t listChoice = 0;   // the chosen row of the dialog's list
  bool checked = false;     // the dialog's check box
};

class UModalDialog {
 public:
  // The chosen button's index; the list choice and the check box come back in `answer`.
  static int32_t runTemplate(const char* templateText, const char* title, const char* message,
                             const std::vector<std::string>& listItems, const std::vector<std::string>& buttons,
                             UDialogAnswer& answer) {
    (void)templateText;
    (void)title;
    shownMessages().emplace_back(message ? message : "");
    shownLists().push_back(listItems);
    answer = UDialogAnswer();
    if (!answers().empty()) {
      answer = answers().front();
      answers().pop_front();
    }
    const int32_t last = static_cast<int32_t>(buttons.size()) - 1;
    if (answer.button < 0 || answer.button > last) answer.button = last;
    return answer.button;
  }

  static void script(std::vector<UDialogAnswer> list) {
    answers().assign(list.begin(), list.end());
    shownMessages().clear();
    shownLists().clear();
  }
  static std::vector<std::string>& shownMessages() {
    static std::vector<std::string> messages;
    return messages;
  }
  static std::vector<std::vector<std::string>>& shownLists() {
    static std::vector<std::vector<std::string>> lists;
    return lists;
  }

 private:
  static std::deque<UDialogAnswer>& answers() {
    static std::deque<UDialogAnswer> queue;
    return queue;
  }
};
