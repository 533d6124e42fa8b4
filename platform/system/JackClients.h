// The JACK clients of the process, opened, used and closed through one place.
//
// libjack keeps one flag for the whole process, "the server runs", which the first of the
// process's clients to lose its server clears. The next jack_client_open in the process, with that
// flag clear, closes and deletes every client the process still has: on whatever server each
// is, and whether or not it was told (its shutdown callback may never come: the deletion stops
// its threads). A call on such a client reads freed memory. Worse, a client whose server went
// away must not be closed either: the close goes into the shared memory of the dead connection,
// which a server started since under the same name has taken over.
//
// So a client is lost when its own shutdown callback came, and also, for every client open at
// the time, when an open follows a loss anywhere in the process (or libjack says it cleaned up).
// A lost client is never called again and never closed: it stays reachable here, for the life of
// the process, so that no leak checker counts it (libjack frees it at such an open), and so does
// what its shutdown callback is given.
//
// Opens hold the process's lock alone, so that no call on a client runs while libjack may delete
// it; every other call holds it shared. libjack's own threads (process, notification, shutdown
// callbacks) never take it: libjack's clean-up waits for those threads to end.
#pragma once

#include <jack/jack.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <shared_mutex>
#include <thread>
#include <utility>
#include <vector>

#include "platform/system/Verbose.h"

namespace plat::sys {

namespace jack_process {

struct State {
  std::shared_mutex lock;
  // Serial numbers handed out to the clients opened; under the lock alone.
  uint64_t opened = 0;
  // Every client whose serial is at most this one is lost.
  std::atomic<uint64_t> lostThrough{0};
  // A client's shutdown callback came since the last open.
  std::atomic<bool> lossHeard{false};
  // libjack told, during the open that runs, that it closed every client of the process.
  std::atomic<bool> cleanedUp{false};
  std::mutex keptLock;
  std::vector<const void*> kept;
};

// Never destroyed: kept clients stay reachable until the process has ended (the leak checker
// looks after static destructors ran), and libjack may call back while the process exits.
inline State& state() {
  static State* const process = new State;
  return *process;
}

// libjack's messages: its clean-up of every client is said only here. Shown when verbose.
inline void onError(const char* text) {
  if (text && std::strstr(text, "clients are still allocated")) state().cleanedUp.store(true);
  sayVerbose("jack", "%s", text ? text : "");
}

inline void onInfo(const char* text) { sayVerbose("jack", "%s", text ? text : ""); }

inline void markLostThrough(uint64_t serial) {
  uint64_t seen = state().lostThrough.load();
  while (seen < serial && !state().lostThrough.compare_exchange_weak(seen, serial)) {
  }
}

}  // namespace jack_process

// One client of ours.
class JackClient {
 public:
  // Told on a thread of libjack that the client lost its server (flags and messages only).
  using LostHandler = void (*)(void* context) noexcept;

  JackClient() = default;
  ~JackClient() { close(false); }
  JackClient(const JackClient&) = delete;
  JackClient& operator=(const JackClient&) = delete;

  // Opens `name` on the default server without starting one; false when no server answers.
  // `lost` (with `context`) hears of the loss of the server until the client is closed.
  bool open(const char* name, jack_status_t* status, LostHandler lost = nullptr, void* context = nullptr) {
    jack_process::State& process = jack_process::state();
    const std::unique_lock<std::shared_mutex> alone(process.lock);
    jack_set_error_function(&jack_process::onError);
    jack_set_info_function(&jack_process::onInfo);
    // libjack's flag is clear since that loss: this open deletes every client there is.
    if (process.lossHeard.exchange(false)) {
      sayVerbose("jack", "a client lost its server: every client opened before counts as lost");
      jack_process::markLostThrough(process.opened);
    }
    process.cleanedUp.store(false);
    jack_status_t got{};
    jack_client_t* made = jack_client_open(name, JackNoStartServer, &got);
    if (status) *status = got;
    if (process.cleanedUp.exchange(false)) jack_process::markLostThrough(process.opened);
    if (!made) return false;
    auto* opened = new Record;
    opened->handle = made;
    opened->serial = ++process.opened;
    opened->handler.store(lost);
    opened->context = context;
    // The record, not the owner, is what libjack calls back: a kept client's record stays, and
    // libjack does call a lost client's shutdown callback again (its clean-up among others).
    jack_on_info_shutdown(made, &Record::shutDown, opened);
    record.store(opened);
    return true;
  }

  bool isLost() const noexcept {
    const Record* open = record.load();
    return open && open->isLost();
  }
  bool isOpen() const { return record.load() != nullptr; }

  // Runs `call` with the client unless it is lost (false then). Not on libjack's threads.
  template <class Call>
  bool use(Call&& call) {
    const std::shared_lock<std::shared_mutex> shared(jack_process::state().lock);
    const Record* open = record.load();
    if (!open || open->isLost()) return false;
    std::forward<Call>(call)(open->handle);
    return true;
  }

  // The client's own callbacks (process, buffer size...) may use it directly: libjack stops them
  // before it deletes it, and close stops them before it lets go. Nowhere else.
  jack_client_t* forCallbacks() const noexcept {
    const Record* open = record.load(std::memory_order_acquire);
    return open ? open->handle : nullptr;
  }

  // Deactivates (when asked) and closes; a lost client is kept untouched, and its loss handler
  // is no longer called once this returns.
  void close(bool deactivate) {
    Record* closing = record.load();
    if (!closing) return;
    closing->handler.store(nullptr);
    while (closing->telling.load() != 0) std::this_thread::yield();
    jack_process::State& process = jack_process::state();
    const std::shared_lock<std::shared_mutex> shared(process.lock);
    if (closing->isLost()) {
      record.store(nullptr);
      sayVerbose("jack", "client %llu lost its server: kept, not closed", static_cast<unsigned long long>(closing->serial));
      const std::lock_guard<std::mutex> held(process.keptLock);
      process.kept.push_back(closing);
      return;
    }
    // The callbacks end with the deactivation; until then they find the client.
    if (deactivate) jack_deactivate(closing->handle);
    record.store(nullptr);
    jack_client_close(closing->handle);
    delete closing;
  }

 private:
  struct Record {
    jack_client_t* handle = nullptr;
    uint64_t serial = 0;
    std::atomic<bool> gone{false};
    std::atomic<LostHandler> handler{nullptr};
    void* context = nullptr;
    // Shutdown callbacks inside the handler now: close waits for them.
    std::atomic<int> telling{0};

    bool isLost() const noexcept { return gone.load() || serial <= jack_process::state().lostThrough.load(); }
    static void shutDown(jack_status_t, const char*, void* self) noexcept {
      auto* record = static_cast<Record*>(self);
      // libjack tells a client it dropped again (its clean-up at an open closes it): that is no
      // new loss, and must not make the clients opened since count as lost.
      const bool wasLost = record->isLost();
      record->gone.store(true);
      if (!wasLost) jack_process::state().lossHeard.store(true);
      record->telling.fetch_add(1);
      if (LostHandler handler = record->handler.load()) handler(record->context);
      record->telling.fetch_sub(1);
    }
  };
  std::atomic<Record*> record{nullptr};
};

}  // namespace plat::sys
