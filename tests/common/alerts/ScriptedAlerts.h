// ScriptedAlerts: while it lives, the alerts of the code under test are answered from a list and
// their messages recorded, through the runtime's presenter. An ask beyond the list answers 0, as
// an alert closed without a button does. Dialogs the presenter is asked to run are answered from
// a second list the way a user would: a row chosen in the dialog's list, its check box set, then
// a button pressed; what each showed is recorded.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "framework/runtime/FAlertFromThread.h"
#include "framework/ui/windows/controls/UControl.h"
#include "framework/ui/views/tree/UView.h"
#include "framework/ui/views/values/UValueKinds.h"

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
    offeredCheckBox.clear();
  }
  // The states the user leaves the check boxes of the next alerts in, one per alert that has one.
  void tickCheckBoxes(std::vector<bool> list) { ticks.assign(list.begin(), list.end()); }
  int32_t showAlert(int32_t kind, const char* message, const char* title1, const char* title2, const char* title3,
                    uint8_t* checkState) override {
    (void)kind, (void)title1, (void)title2, (void)title3;
    shown.emplace_back(message ? message : "");
    offeredCheckBox.push_back(checkState != nullptr);
    if (checkState && !ticks.empty()) {
      *checkState = ticks.front() ? 1 : 0;
      ticks.pop_front();
    }
    if (answers.empty()) return 0;
    const int32_t answer = answers.front();
    answers.pop_front();
    return answer;
  }
  // The button is the control tag pressed (0 presses none: the dialog is left as closed without
  // one); -1 leaves the list's row or the check box as the dialog set them.
  struct DialogAnswer {
    int32_t button = 0;
    int32_t listChoice = -1;
    int32_t checked = -1;
  };
  // As the button of an answer: the control named next in pressNames is pressed (one whose tag
  // is 0, say).
  static constexpr int32_t kPressNamed = -3;
  void pressNamed(std::vector<std::string> names) { pressNames.assign(names.begin(), names.end()); }
  // The names of the dialog's views, depth first (its message and titles among them), and the
  // rows of its first string list, and its own title.
  struct ShownDialog {
    std::vector<std::string> texts;
    std::vector<std::string> list;
    std::string title;
  };

  void scriptDialogs(std::vector<DialogAnswer> list) {
    dialogAnswers.assign(list.begin(), list.end());
    dialogs.clear();
  }
  void runModal(CmObject* dialog) override {
    auto* view = dynamic_cast<UView*>(dialog);
    if (!view) return;
    ShownDialog seen;
    if (view->getName()) seen.title = view->getName();
    std::vector<UControl*> controls;
    walk(*view, seen, controls);
    dialogs.push_back(seen);
    if (dialogAnswers.empty()) return;
    const DialogAnswer answer = dialogAnswers.front();
    dialogAnswers.pop_front();
    std::string named;
    if (answer.button == kPressNamed && !pressNames.empty()) {
      named = pressNames.front();
      pressNames.pop_front();
    }
    UControl* list = nullptr;
    UControl* check = nullptr;
    UControl* button = nullptr;
    for (UControl* c : controls) {
      UValue* value = c->getValue();
      if (!list && value && value->isKindOf("UStringListValue")) list = c;
      if (!check && c->isKindOf("UCheckBoxBase")) check = c;
      if (!button && answer.button != 0 && c->getTag() == answer.button) button = c;
      if (!button && !named.empty() && c->getName() && named == c->getName()) button = c;
    }
    if (list && answer.listChoice >= 0) list->getValue()->setValueEx(answer.listChoice, true);
    if (check && check->getValue() && answer.checked >= 0) check->getValue()->setValueEx(answer.checked, true);
    if (button && button->getValue()) button->getValue()->setValueEx(button->getValue()->getMax(), true);
  }
  int32_t unused() const { return static_cast<int32_t>(answers.size() + dialogAnswers.size()); }

  std::vector<std::string> shown;
  std::vector<bool> offeredCheckBox;  // per alert shown
  std::vector<ShownDialog> dialogs;

 private:
  static void walk(UView& view, ShownDialog& seen, std::vector<UControl*>& controls) {
    for (UView* s : view.getSubviews()) {
      if (s->getName() && *s->getName()) seen.texts.emplace_back(s->getName());
      if (s->isKindOf("UControl")) {
        auto* control = static_cast<UControl*>(s);
        controls.push_back(control);
        UValue* value = control->getValue();
        if (seen.list.empty() && value && value->isKindOf("UStringListValue")) {
          auto* rows = static_cast<UStringListValue*>(value);
          for (int32_t i = 0; i < rows->countItems(); ++i) seen.list.emplace_back(rows->getItemText(i));
        }
      }
      walk(*s, seen, controls);
    }
  }

  std::deque<int32_t> answers;
  std::deque<bool> ticks;
  std::deque<std::string> pressNames;
  std::deque<DialogAnswer> dialogAnswers;
  IAlertPresenter* previous;
};
