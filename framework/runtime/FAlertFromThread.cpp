// Alerts and modal runs asked on other threads, delivered on the user-interface thread.
#include "framework/runtime/FAlertFromThread.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <utility>
#include <new>
#include <thread>
#include <vector>

#include "framework/core/CmStr.h"
#include "framework/core/FLock.h"
#include "framework/core/FMessage.h"
#include "framework/core/FMessenger.h"
#include "platform/system/AudioBlockScope.h"

namespace {

// A text that may be absent: an absent title means no button.
struct OptionalText {
  explicit OptionalText(const char* given) : present(given != nullptr), text(given) {}
  const char* get() const { return present ? text.text() : nullptr; }
  bool present;
  CmStr text;
};

// Copies of the alert call's arguments, owned by the "alert" message: the asking thread may
// give up waiting and return while the message is still queued.
class FAlertParams : public CmObject {
 public:
  CM_DECLARE_CLASS_NAME(FAlertParams, CmObject)

  FAlertParams(int32_t kind, const char* message, const char* title1, const char* title2, const char* title3,
               bool withCheckBox)
      : kind(kind), message(message), title1(title1), title2(title2), title3(title3), withCheckBox(withCheckBox) {}
  FAlertParams(const FAlertParams& other) = default;

  int32_t kind;
  OptionalText message;
  OptionalText title1;
  OptionalText title2;
  OptionalText title3;
  bool withCheckBox;
};

// The receiver of one request. The asking thread and the queued message each hold a
// reference, so whichever lets go last frees it.
class FAlertWaiter : public CmObject {
 public:
  CM_DECLARE_CLASS_NAME(FAlertWaiter, CmObject)

  enum State : int32_t { kWaiting, kAnswered, kAbandoned };

  FAlertWaiter() = default;
  FAlertWaiter(const FAlertWaiter&) : FAlertWaiter() {}

  int32_t handleMessage(FMessage& message) override;

  FEvent event;  // automatic reset: a signal given before the wait begins is kept
  std::atomic<int32_t> state{kWaiting};
  // Written on the user-interface thread before the state becomes kAnswered.
  int32_t result = FAlertFromThread::kNoAnswer;
  uint8_t checkState = 0;
  bool delivered = false;
  // The posted request while the asking thread waits, counted; under the bridge's lock. The
  // user-interface thread may serve it from a wait of its own before the messenger delivers it.
  FMessage* request = nullptr;

 private:
  void finish() {
    int32_t expected = kWaiting;
    state.compare_exchange_strong(expected, kAnswered, std::memory_order_acq_rel);
    event.set();
  }
};

struct Bridge {
  std::mutex lock;
  bool attached = false;
  std::thread::id userInterfaceThread;
  std::vector<FAlertWaiter*> waiting;  // not counted: each asking thread removes its own
  std::condition_variable posted;      // a request joined `waiting`
  std::atomic<IAlertPresenter*> presenter{nullptr};
  std::atomic<int32_t> waitLimit{FAlertFromThread::kDefaultWaitLimit};
  std::atomic<bool> topmost{false};
};

Bridge& bridge() {
  static Bridge instance;
  return instance;
}

int32_t FAlertWaiter::handleMessage(FMessage& message) {
  if (message.isMessage("alert")) {
    auto* params = static_cast<FAlertParams*>(message.getObject("params"));
    // Nobody waits for an abandoned request any more: showing it now would ask a question
    // whose answer is thrown away.
    if (params && state.load(std::memory_order_acquire) == kWaiting) {
      uint8_t check = 0;
      result = FAlertFromThread::present(params->kind, params->message.get(), params->title1.get(),
                                         params->title2.get(), params->title3.get(),
                                         params->withCheckBox ? &check : nullptr);
      checkState = check;
    }
    finish();
    return 1;
  }
  if (message.isMessage("deliver")) {
    CmObject* target = message.getObject("target");
    auto* inner = static_cast<FMessage*>(message.getObject("message"));
    if (target && inner && state.load(std::memory_order_acquire) == kWaiting && target->handleMessage(*inner) != 0)
      delivered = true;
    finish();
    return 1;
  }
  if (message.isMessage("runModal")) {
    CmObject* dialog = message.getObject("dlg");
    IAlertPresenter* presenter = bridge().presenter.load(std::memory_order_acquire);
    if (dialog && presenter && state.load(std::memory_order_acquire) == kWaiting) presenter->runModal(dialog);
    finish();
    return 1;
  }
  return 0;
}

// Posts the message to the waiter and waits for the answer. False, with the message released,
// when no answer can come or none came in time.
bool postAndWait(FAlertWaiter& waiter, FMessage* message) {
  Bridge& b = bridge();
  FMessenger* messenger = FMessenger::instance;
  {
    std::lock_guard<std::mutex> hold(b.lock);
    if (!messenger || !b.attached || std::this_thread::get_id() == b.userInterfaceThread) {
      message->release();
      return false;
    }
    b.waiting.push_back(&waiter);
    message->addRef();
    waiter.request = message;
  }
  b.posted.notify_all();
  messenger->post(static_cast<CmObject*>(&waiter), message, false);
  waiter.event.waitFor(b.waitLimit.load());
  FMessage* request = nullptr;
  {
    std::lock_guard<std::mutex> hold(b.lock);
    b.waiting.erase(std::remove(b.waiting.begin(), b.waiting.end(), &waiter), b.waiting.end());
    request = std::exchange(waiter.request, nullptr);
  }
  if (request) request->release();
  int32_t expected = FAlertWaiter::kWaiting;
  if (waiter.state.compare_exchange_strong(expected, FAlertWaiter::kAbandoned, std::memory_order_acq_rel))
    return false;
  return expected == FAlertWaiter::kAnswered;
}

// The message keeps the waiter alive until it is delivered or dropped.
FMessage* newRequest(const char* id, FAlertWaiter& waiter) {
  auto* message = new (std::nothrow) FMessage(id);
  if (!message) return nullptr;
  waiter.addRef();
  message->setObject("waiter", &waiter, true);
  return message;
}

int32_t askOrNotify(int32_t kind, const char* text, const char* title1, const char* title2, const char* title3,
                    uint8_t* checkFlag) {
  if (FAlertFromThread::refusedInAudioBlock(text)) return FAlertFromThread::kNoAnswer;
  CmRef<FAlertWaiter> waiter(new (std::nothrow) FAlertWaiter);
  if (!waiter) return FAlertFromThread::kNoAnswer;
  auto* params = new (std::nothrow) FAlertParams(kind, text, title1, title2, title3, checkFlag != nullptr);
  if (!params) return FAlertFromThread::kNoAnswer;
  FMessage* message = newRequest("alert", *waiter);
  if (!message) {
    params->release();
    return FAlertFromThread::kNoAnswer;
  }
  message->setObject("params", params, true);
  if (!postAndWait(*waiter, message)) return FAlertFromThread::kNoAnswer;
  if (checkFlag) *checkFlag = waiter->checkState;
  return waiter->result;
}

}  // namespace

int32_t FAlertFromThread::askFromThread(const char* message, const char* title1, const char* title2,
                                        const char* title3, uint8_t* checkFlag) {
  return askOrNotify(kQuestion, message, title1, title2, title3, checkFlag);
}

int32_t FAlertFromThread::notifyFromThread(const char* message, const char* title1, const char* title2,
                                           const char* title3, uint8_t* checkFlag) {
  return askOrNotify(kNotice, message, title1, title2, title3, checkFlag);
}

void FAlertFromThread::runModalFromThread(CmObject* dialog) {
  if (!dialog) return;
  CmRef<FAlertWaiter> waiter(new (std::nothrow) FAlertWaiter);
  if (!waiter) return;
  FMessage* message = newRequest("runModal", *waiter);
  if (!message) return;
  dialog->addRef();
  message->setObject("dlg", dialog, true);
  postAndWait(*waiter, message);
}

bool FAlertFromThread::deliverFromThread(CmObject* receiver, FMessage* message) {
  if (!receiver || !message) return false;
  CmRef<FAlertWaiter> waiter(new (std::nothrow) FAlertWaiter);
  if (!waiter) return false;
  FMessage* request = newRequest("deliver", *waiter);
  if (!request) return false;
  receiver->addRef();
  request->setObject("target", receiver, true);
  message->addRef();
  request->setObject("message", message, true);
  return postAndWait(*waiter, request) && waiter->delivered;
}

bool FAlertFromThread::serveWaitingRequests(int32_t waitMilliseconds) {
  Bridge& b = bridge();
  std::vector<std::pair<FAlertWaiter*, FMessage*>> requests;
  {
    std::unique_lock<std::mutex> hold(b.lock);
    if (!b.attached || b.userInterfaceThread != std::this_thread::get_id()) return false;
    auto anyWaiting = [&b] {
      return std::any_of(b.waiting.begin(), b.waiting.end(), [](FAlertWaiter* waiter) {
        return waiter->request && waiter->state.load(std::memory_order_acquire) == FAlertWaiter::kWaiting;
      });
    };
    if (waitMilliseconds > 0) b.posted.wait_for(hold, std::chrono::milliseconds(waitMilliseconds), anyWaiting);
    for (FAlertWaiter* waiter : b.waiting) {
      if (!waiter->request || waiter->state.load(std::memory_order_acquire) != FAlertWaiter::kWaiting) continue;
      waiter->addRef();
      waiter->request->addRef();
      requests.emplace_back(waiter, waiter->request);
    }
  }
  // Served outside the lock: an alert box runs a loop of its own, whose requests come here too.
  // The messenger's later delivery of the same request finds it answered and shows nothing.
  for (auto& [waiter, request] : requests) {
    waiter->handleMessage(*request);
    request->release();
    waiter->release();
  }
  return !requests.empty();
}

void FAlertFromThread::attachUserInterfaceThread() {
  Bridge& b = bridge();
  std::lock_guard<std::mutex> hold(b.lock);
  b.attached = true;
  b.userInterfaceThread = std::this_thread::get_id();
}

void FAlertFromThread::detachUserInterfaceThread() {
  Bridge& b = bridge();
  std::lock_guard<std::mutex> hold(b.lock);
  b.attached = false;
  b.userInterfaceThread = std::thread::id();
  for (FAlertWaiter* waiter : b.waiting) waiter->event.set();
}

bool FAlertFromThread::isUserInterfaceThread() {
  Bridge& b = bridge();
  std::lock_guard<std::mutex> hold(b.lock);
  return b.attached && b.userInterfaceThread == std::this_thread::get_id();
}

bool FAlertFromThread::hasUserInterfaceThread() {
  Bridge& b = bridge();
  std::lock_guard<std::mutex> hold(b.lock);
  return b.attached;
}

IAlertPresenter* FAlertFromThread::setPresenter(IAlertPresenter* presenter) {
  return bridge().presenter.exchange(presenter, std::memory_order_acq_rel);
}

IAlertPresenter* FAlertFromThread::getPresenter() { return bridge().presenter.load(std::memory_order_acquire); }

void FAlertFromThread::setWaitLimit(int32_t milliseconds) { bridge().waitLimit.store(milliseconds); }
int32_t FAlertFromThread::getWaitLimit() { return bridge().waitLimit.load(); }

void FAlertFromThread::setTopmost(bool topmost) { bridge().topmost.store(topmost); }
bool FAlertFromThread::isTopmost() { return bridge().topmost.load(); }

int32_t FAlertFromThread::show(int32_t kind, const char* message, const char* title1, const char* title2,
                               const char* title3, uint8_t* checkFlag) {
  if (refusedInAudioBlock(message)) return kNoAnswer;
  if (isUserInterfaceThread() || !hasUserInterfaceThread())
    return present(kind, message, title1, title2, title3, checkFlag);
  return askOrNotify(kind, message, title1, title2, title3, checkFlag);
}

bool FAlertFromThread::refusedInAudioBlock(const char* message) {
  if (!plat::sys::inAudioBlock()) return false;
  // Unbuffered stderr formats on the stack: nothing is allocated inside the block.
  std::fprintf(stderr, "alert not shown inside an audio block: %s\n", message ? message : "");
  return true;
}

int32_t FAlertFromThread::present(int32_t kind, const char* message, const char* title1, const char* title2,
                                  const char* title3, uint8_t* checkState) {
  if (checkState) *checkState = 0;
  IAlertPresenter* presenter = bridge().presenter.load(std::memory_order_acquire);
  if (!presenter) return kNoAnswer;
  return presenter->showAlert(kind, message, title1, title2, title3, checkState);
}
