// What the tests of the editor's skin dialogs share: a presenter that opens the dialog the code
// under test runs, lets the test look at it and closes it, and the dialog as the user sees it.
#pragma once

#include <functional>
#include <utility>

#include "framework/runtime/FAlertFromThread.h"
#include "framework/ui/windows/UWindow.h"
#include "framework/ui/windows/controller/UController.h"
#include "platform/ui/Headless.h"
#include "tests/platform/ui/DrawingFixture.h"

namespace dialog_fixture {

// Opens the dialog it is asked to run, does to it what the test says, and closes it unless that
// did; the dialog's run then ends without a button.
class OpeningPresenter final : public IAlertPresenter {
 public:
  explicit OpeningPresenter(std::function<void(UWindow&)> action)
      : action(std::move(action)), previous(FAlertFromThread::setPresenter(this)) {}
  ~OpeningPresenter() { FAlertFromThread::setPresenter(previous); }
  OpeningPresenter(const OpeningPresenter&) = delete;
  OpeningPresenter& operator=(const OpeningPresenter&) = delete;
  int32_t showAlert(int32_t, const char*, const char*, const char*, const char*, uint8_t*) override { return 0; }
  void runModal(CmObject* dialog) override {
    auto* window = dynamic_cast<UWindow*>(dialog);
    if (!window || !window->open()) return;
    action(*window);
    if (window->isVisible()) window->close();
  }

 private:
  std::function<void(UWindow&)> action;
  IAlertPresenter* previous;
};

// What the user sees once the dialog's paints are delivered.
inline plat::ui::Surface capture(UWindow& window) {
  ui_test::drainQueue([] { UController::instance->processMessage(); });
  return plat::ui::headless::capture(window.getHandle());
}

}  // namespace dialog_fixture
