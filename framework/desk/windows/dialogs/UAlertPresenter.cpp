// The presenter and the message box, both answered by UAlert.
#include "framework/desk/windows/dialogs/UAlertPresenter.h"

#include <string>

#include "framework/ui/graphics/ITranslator.h"
#include "framework/core/FHostClassEntry.h"
#include "framework/core/InterfaceIds.h"
#include "framework/ui/windows/UModalDialog.h"
#include "framework/desk/windows/dialogs/UAlert.h"
#include "framework/ui/windows/controller/UController.h"
#include "platform/ui/Dialogs.h"

namespace ui = plat::ui;

namespace {

// The object has no fields, so the one static instance below can serve every request.
class UAlertPresenter final : public IAlertPresenter {
 public:
  int32_t showAlert(int32_t kind, const char* message, const char* title1, const char* title2, const char* title3,
                    uint8_t* checkState) override {
    (void)kind;  // notices and questions look alike; only their way here differs
    // Only the controller's own thread may build the window; elsewhere, or before a controller
    // exists, kNoAnswer comes back and nothing is shown.
    UController* controller = UController::instance;
    if (!controller || !controller->isMainThread()) return FAlertFromThread::kNoAnswer;
    return UAlert::show(false, message, title1, title2, title3, checkState);
  }
  void runModal(CmObject* dialog) override {
    // An alert runs as alerts do (wait cursor off, idle passes held, topmost when asked for).
    if (dialog && dialog->isKindOf("UAlert")) {
      // A UAlert is also a UModalDialog, so its test has to come first; the other way round it
      // would run without the handling in runAlert. A null or any other object is ignored.
      static_cast<UAlert*>(dialog)->runAlert();
    } else if (dialog && dialog->isKindOf("UModalDialog")) {
      static_cast<UModalDialog*>(dialog)->runModal();
    }
  }
};

UAlertPresenter alertPresenterInstance;

// The comma expression installs the presenter as a side effect of initializing the flag. It stands
// after the instance because objects in one file are initialized in the order of their
// definitions.
[[maybe_unused]] const bool alertPresenterInstalled = (FAlertFromThread::setPresenter(&alertPresenterInstance), true);

IUnknown* alertServiceCreator() { return &UAlertService::instance(); }
void registerAlertService() { registerUidCreator(IID_IAlertService, &alertServiceCreator); }
[[maybe_unused]] const bool alertServiceQueued = addDeferredRegistration(&registerAlertService);

// titles and answers run in parallel: button n has titles[n - 1] and answers[n - 1]. A null title
// leaves its button out, and closed is the answer when none of the three was pressed.
struct AlertBoxKind {
  uint32_t type;
  const char* titles[3];
  int32_t answers[3];
  int32_t closed;
};

constexpr AlertBoxKind kAlertBoxKinds[] = {
    {ui::MB_OK, {"OK", nullptr, nullptr}, {ui::IDOK, 0, 0}, ui::IDOK},
    {ui::MB_OKCANCEL, {"OK", "Cancel", nullptr}, {ui::IDOK, ui::IDCANCEL, 0}, ui::IDCANCEL},
    {ui::MB_YESNO, {"Yes", "No", nullptr}, {ui::IDYES, ui::IDNO, 0}, ui::IDNO},
    {ui::MB_YESNOCANCEL, {"Yes", "No", "Cancel"}, {ui::IDYES, ui::IDNO, ui::IDCANCEL}, ui::IDCANCEL},
};

// Null passes through untranslated, since UAlert reads a null second or third title as no button.
const char* alertBoxTitle(const char* key) { return key ? ITranslator::get().translate(key) : nullptr; }

}  // namespace

IAlertPresenter& alertPresenter() { return alertPresenterInstance; }

int32_t alertMessageBox(ui::Hwnd owner, std::string_view text, std::string_view caption, uint32_t type) {
  for (const AlertBoxKind& kind : kAlertBoxKinds) {
    if (kind.type != (type & ui::MB_TYPEMASK)) continue;
    // A string_view need not end in a zero character, so the text is copied; the copy must live
    // until the alert has answered.
    const std::string message(text);
    const char* t1 = alertBoxTitle(kind.titles[0]);
    const char* t2 = alertBoxTitle(kind.titles[1]);
    const char* t3 = alertBoxTitle(kind.titles[2]);
    UController* controller = UController::instance;
    const int32_t pressed =
        controller && controller->isMainThread()
            ? UAlert::show((type & ui::MB_ICONMASK) == ui::MB_ICONQUESTION, message.c_str(), t1, t2, t3, nullptr)
            : UAlert::ask(message.c_str(), t1, t2, t3, nullptr);
    // With MB_YESNOCANCEL, button 2 gives answers[1], which is IDNO; 0 from a closed alert gives
    // closed, which is IDCANCEL.
    return pressed >= 1 && pressed <= 3 ? kind.answers[pressed - 1] : kind.closed;
  }
  // The owner and the caption are used only on this path; the alerts above take neither.
  return ui::runMessageBoxWindow(owner, text, caption, type);
}
