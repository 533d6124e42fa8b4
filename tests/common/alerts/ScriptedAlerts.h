// ScriptedAlerts: while it lives, the alerts of the code under test are answered from a list and
// their messages recorded, through the runtime's presenter. An ask beyond the list answers 0, as
// an alert closed without a button does.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "framework/runtime/FAlertFromThread.h"

class ScriptedAlerts final : public IAlertPresenter {
 public:
  // Buttons numbered from 1, as the alert answers them.
  explicit ScriptedAlerts(std::vector<int32_t> script = {})
      : answers(script.begin(), script.end()), previous(FAlertFromThread::setPresenter(this)) {}
  ~ScriptedAlerts() { FAlertFromThread::setPresenter(previous); }
  ScriptedAlerts(const ScriptedAlerts&) = delete;
  ScriptedAlerts& operator=(const ScriptedAlerts&) = delete;

  void script(std::vector<int32_t> list) {
    answers.assign(list.begin(), list.end());
    shown.clear();
  }
  int32_t showAlert(int32_t kind, const char* message, const char* title1, const char* title2, const char* title3,
                    uint8_t* checkState) override {
    (void)kind, (void)title1, (void)title2, (void)title3, (void)checkState;
    shown.emplace_back(message ? message : "");
    if (answers.empty()) return 0;
    const int32_t answer = answers.front();
    answers.pop_front();
    return answer;
  }
  void runModal(CmObject* dialog) override { (void)dialog; }
  int32_t unused() const { return static_cast<int32_t>(answers.size()); }

  std::vector<std::string> shown;

 private:
  std::deque<int32_t> answers;
  IAlertPresenter* previous;
};
