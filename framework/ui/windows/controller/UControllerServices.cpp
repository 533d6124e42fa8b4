// The controller's services for code that holds only an interface: the controller interface and
// its two creators, idle tasks, the held window; and the hand-over of a second start.
#include <climits>
#include <cstdlib>
#include <new>
#include <utility>

#include "framework/core/CmString.h"
#include "framework/core/FHostClassEntry.h"
#include "framework/core/FMessage.h"
#include "framework/core/FObjectBehind.h"
#include "framework/core/InterfaceIds.h"
#include "framework/ui/windows/UWindow.h"
#include "framework/ui/windows/controller/UController.h"
#include "framework/ui/windows/controller/UControllerHooks.h"
#include "framework/ui/windows/controller/USecondInstance.h"
#include "platform/ui/Window.h"

namespace {

std::string& recordedCommandLine() {
  static std::string text;
  return text;
}
bool allowSeveral = false;

// Not counted: the interface lives as long as the controller.
IUnknown* controllerInterface() { return UController::instance ? UController::instance->getInterface() : nullptr; }

void registerController() { registerUidCreator(IID_IController, &controllerInterface); }
void registerController2() { registerUidCreator(IID_IController2, &controllerInterface); }

[[maybe_unused]] const bool queued =
    addDeferredRegistration(&registerController) && addDeferredRegistration(&registerController2);

}  // namespace

void UController::setRecordedCommandLine(const char* text) { recordedCommandLine() = text ? text : ""; }
const std::string& UController::getRecordedCommandLine() { return recordedCommandLine(); }
void UController::setAllowSeveralInstances(bool allow) { allowSeveral = allow; }
bool UController::getAllowSeveralInstances() { return allowSeveral; }

HRESULT UController::queryInterface(const GUID& iid, void** object) {
  if (object && (isEqualGUID(iid, IID_IController) || isEqualGUID(iid, IID_IController2))) {
    *object = static_cast<IController*>(&face);
    return S_OK;
  }
  return CmObject::queryInterface(iid, object);
}

// --- Idle tasks --------------------------------------------------------------------------------

HRESULT UController::addIdleTask(IIdleTask* task) {
  std::lock_guard<std::recursive_mutex> lock(receiverLock);
  try {
    idleTasks.push_back(task);
  } catch (const std::bad_alloc&) {
    // A full list drops the task; callers are not told.
  }
  return S_OK;
}

HRESULT UController::removeIdleTask(IIdleTask* task) {
  std::lock_guard<std::recursive_mutex> lock(receiverLock);
  for (auto it = idleTasks.begin(); it != idleTasks.end(); ++it) {
    if (*it == task) {
      idleTasks.erase(it);
      return S_OK;
    }
  }
  return E_INVALIDARG;
}

void UController::runIdleTasks() {
  std::lock_guard<std::recursive_mutex> lock(receiverLock);
  // A task may add or remove tasks from its own call: the count is read afresh each round.
  for (size_t i = 0; i < idleTasks.size(); ++i) {
    if (idleTasks[i]) idleTasks[i]->onIdleTask();
  }
}

void UController::sleep(uint32_t milliseconds) const { plat::ui::sleep(milliseconds); }

// --- The held window ---------------------------------------------------------------------------

HRESULT UController::openProgressWindow(const char* title) {
  if (heldWindow) return E_FAIL;
  heldCancel.store(false);
  UWindow* dialog = UControllerHooks::get().openProgress(title, heldCancel);
  if (!dialog) return E_FAIL;
  heldWindow = dialog;
  return S_OK;
}

HRESULT UController::beginHeldWindow(IUnknown* window) {
  if (heldWindow) return E_FAIL;
  CmObject* object = objectBehind(window);
  if (!object || !object->isKindOf("UWindow")) return E_INVALIDARG;
  heldWindow = static_cast<UWindow*>(object);
  beginModalWindow(heldWindow);
  return S_OK;
}

HRESULT UController::endHeldWindow() {
  if (!heldWindow) return E_FAIL;
  UWindow* window = heldWindow;
  heldWindow = nullptr;
  if (window->isKindOf("UProgressDialog")) {
    UControllerHooks::get().closeProgress(window);
    heldCancel.store(false);
  } else {
    endModalWindow(window);
  }
  return S_OK;
}

// --- The held window ---------------------------------------------------------------------------

void UController::serveHeldWindow() {
  if (!heldWindow) return;
  // One more message keeps the held window alive; waiting for one would stall a host's idle call.
  processNextMessage();
  if (heldWindow && heldWindow->isKindOf("UProgressDialog") && heldCancel.load()) endHeldWindow();
}

bool UController::Face::isModal() { return owner.isModalLoop() || owner.getModalWindow(); }

uint32_t UController::getTickCount() { return plat::ui::tickCount(); }
uint32_t UController::Face::getTickCount() { return owner.getTickCount(); }

bool UController::Face::isDoubleClick() { return owner.isDoubleClick(); }

bool UController::Face::waitForDrag() { return owner.waitForDrag(); }

// --- Hooks of the subsystems above -------------------------------------------------------------

namespace {
UControllerHooks noHooks;
UControllerHooks* installedHooks = nullptr;
}  // namespace

UControllerHooks& UControllerHooks::get() { return installedHooks ? *installedHooks : noHooks; }

UControllerHooks* UControllerHooks::install(UControllerHooks* hooks) { return std::exchange(installedHooks, hooks); }

void UControllerHooks::chain(UControllerHooks* hooks) {
  if (!hooks || hooks == installedHooks) return;
  hooks->next = installedHooks;
  installedHooks = hooks;
}

void UControllerHooks::unchain(UControllerHooks* hooks) {
  if (!hooks) return;
  for (UControllerHooks** link = &installedHooks; *link; link = &(*link)->next) {
    if (*link != hooks) continue;
    *link = hooks->next;
    hooks->next = nullptr;
    return;
  }
}

// --- A second start ----------------------------------------------------------------------------

bool UController::claimFirstStart() {
  // A plug-in inside a second host is no second start of a program.
  if (allowSeveral || mode == kPluginMode) return true;
  const std::string path = USecondInstance::socketPath(getApplicationPrefix().text(), folders[kStateFolder - 1]);
  auto claim = std::make_unique<USecondInstance>();
  switch (claim->claim(path, recordedCommandLine())) {
    case USecondInstance::Claim::kHandedOver:
      return false;
    case USecondInstance::Claim::kFirst:
      secondInstance = std::move(claim);
      return true;
    case USecondInstance::Claim::kUnavailable:
      break;
  }
  return true;
}

void UController::handOverReceived(uintptr_t wParam) {
  if ((wParam & 0xFFFF) == 0) return;
  std::string text = USecondInstance::takeText(wParam);
  if (text.empty()) return;
  // Only an absolute path is expanded: a relative one names a file in the other start's folder.
  if (text[0] == '/') {
    char resolved[PATH_MAX];
    if (::realpath(text.c_str(), resolved)) text = resolved;
  }
  if (!handOverReceiver) return;
  FMessage message("AppStartedTwice");
  message.setObject("CommandLine", new CmString(text.c_str()), true);
  handOverReceiver->handleMessage(message);
}
