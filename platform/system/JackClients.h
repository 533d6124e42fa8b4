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
// the process, so that no leak checker counts it (libjack frees it at such an open).
//
// A server that stops answering (a stopped or hung jackd: its socket stays open, so no shutdown
// comes) would hold a deactivation or a close, and with it the program's quit, until it answers
// again. Those calls run on a thread of their own and are waited for kAnswerMilliseconds at most;
// when the server does not answer in time, every client of ours on it is let go as a lost one is.
// Opens and activations run on a thread of their own too, waited for kStartMilliseconds: an open
// that has not returned by then is given up (libjack itself was seen to wait for ever in an open
// that followed its clean-up), and until it returns every open fails at once and no call waits
// for the lock it holds.
//
// libjack calls back the record of a client, never its owner: the record outlives the owner (a
// let-go client may be called back later, and libjack calls a lost client's shutdown callback
// again after the clean-up) and hands a callback on only while the owner is attached. The close
// detaches the owner and waits out the callbacks inside it, so that the owner's end follows the
// last of them; the process callback does no more than count itself in and out (lock-free).
//
// Opens hold the process's lock alone, so that no call on a client runs while libjack may delete
// it; every other call holds it shared. libjack's own threads (process, notification, shutdown
// callbacks) never take it: libjack's clean-up waits for those threads to end.
#pragma once

#include <jack/jack.h>
#include <jack/midiport.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <dirent.h>
#include <pthread.h>
#include <unistd.h>
#include <shared_mutex>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/system/Sync.h"
#include "platform/system/Verbose.h"

namespace plat::sys {

// One client of ours.
class JackClient {
 public:
  // How long a deactivation or a close may take before the server counts as not answering:
  // long past a running server's answer, short enough for a quit not to look hung.
  static constexpr int32_t kAnswerMilliseconds = 3000;
  // How long an open or an activation may take: a synchronous server on a loaded machine was seen
  // to take 21 s to activate a client (it waits up to ten times its timeout for starved clients).
  static constexpr int32_t kStartMilliseconds = 30000;
  // What opens and activations wait now: kStartMilliseconds unless a test shortened it.
  static int32_t startMilliseconds() noexcept;
  static void setStartMilliseconds(int32_t milliseconds) noexcept;
  // An open was given up and has not returned yet.
  static bool openGivenUp() noexcept;

  // What libjack's threads hand on to the owner, each with the owner given at the open. Each may
  // be null. Process: the server's process thread (the audio thread's rules); lost: the client's
  // server went away (flags and messages only); the others: the notification thread.
  struct Callbacks {
    int (*process)(void* owner, jack_nframes_t frames) noexcept = nullptr;
    int (*bufferSize)(void* owner, jack_nframes_t frames) noexcept = nullptr;
    int (*sampleRate)(void* owner, jack_nframes_t rate) noexcept = nullptr;
    void (*portRegistration)(void* owner, jack_port_id_t port, int registered) noexcept = nullptr;
    void (*lost)(void* owner) noexcept = nullptr;
  };

  JackClient() = default;
  ~JackClient() { close(false); }
  JackClient(const JackClient&) = delete;
  JackClient& operator=(const JackClient&) = delete;

  // Opens `name` on the default server without starting one; false when no server answers
  // (`status` has JackServerFailed), or the server or libjack did not answer within
  // kStartMilliseconds (JackServerError alone). `owner` gets `callbacks` from then until the
  // client is closed (the process callback once the client is activated).
  bool open(const char* name, jack_status_t* status, void* owner, const Callbacks& callbacks);

  // Lost: its server went away, libjack dropped it, or it was let go for a server that did not
  // answer. Never called again.
  bool isLost() const noexcept;
  bool isOpen() const { return record.load() != nullptr; }

  // Runs `call` with the client unless it is lost (false then). Not on libjack's threads.
  template <class Call>
  bool use(Call&& call) {
    std::shared_lock<std::shared_timed_mutex> shared;
    if (!lockShared(shared)) return false;
    jack_client_t* open = usable();
    if (!open) return false;
    std::forward<Call>(call)(open);
    return true;
  }

  // Runs `call` with the client on a thread of its own and waits for it kAnswerMilliseconds at
  // most: for calls a server must answer that the program cannot let hang (a deactivation, a
  // port's unregistration). False when the client is lost, or the server did not answer in time
  // (every client of ours on it is let go then: its owner is told as of a lost server, and what
  // its threads call back reaches it no more); `result` gets what the call returned. The call
  // may go on after a false: it must hold nothing of the caller's but copies. While it goes on
  // it holds the process's lock shared, so an open waits until the server answers (an open on
  // that server would hang as long).
  bool answer(std::function<int(jack_client_t*)> call, int* result = nullptr,
              int32_t milliseconds = kAnswerMilliseconds);

  // The client's own callbacks (process, buffer size...) may use it directly: libjack stops them
  // before it deletes it, and close stops them before it lets go. Nowhere else.
  jack_client_t* forCallbacks() const noexcept;

  // Returns once no callback of this client is inside its owner: what the owner changed before
  // is seen by every callback after. Not on libjack's threads. Waits
  // kAnswerMilliseconds at most: the callbacks never block, so only a thread that does not run at
  // all can hold it that long.
  void waitOutCallbacks() const;

  // Deactivates (when asked) and closes, detaching the owner on the way: once this returns no
  // callback reaches it. A lost client is let go untouched.
  void close(bool deactivate);

  // An output port of the client that its process callback writes: while no owner is attached
  // (a client let go goes on being cycled when its server answers again) it is silenced instead
  // of playing its last buffer again. Up to kSilencedPorts; not on libjack's threads.
  static constexpr int kSilencedPorts = 32;
  void silenceWhenAlone(jack_port_t* port);
  // Before the port is unregistered.
  void stopSilencing(jack_port_t* port);

  // Callbacks, of any client of the process, that came when their owner was gone.
  static int64_t ignoredCallbacks() noexcept;

  struct Record;

 private:
  static std::shared_timed_mutex& processLock();
  // False, without the lock, while an open that was given up holds it.
  static bool lockShared(std::shared_lock<std::shared_timed_mutex>& held);
  jack_client_t* usable() const noexcept;

  std::atomic<Record*> record{nullptr};
};

namespace jack_process {

struct State {
  std::shared_timed_mutex lock;
  // Opens given up that have not returned; such an open holds the lock alone until it does.
  std::atomic<int> opensGivenUp{0};
  // The opens refused meanwhile were said once.
  std::atomic<bool> refusalSaid{false};
  std::atomic<int32_t> startMilliseconds{JackClient::kStartMilliseconds};
  // Serial numbers handed out to the clients opened; under the lock alone.
  uint64_t opened = 0;
  // Every client whose serial is at most this one is lost.
  std::atomic<uint64_t> lostThrough{0};
  // A client's shutdown callback came since the last open.
  std::atomic<bool> lossHeard{false};
  // libjack told, during the open that runs, that it closed every client of the process.
  std::atomic<bool> cleanedUp{false};
  std::atomic<int64_t> ignored{0};
  // Every record not deleted: those of open clients and the kept ones.
  std::mutex recordsLock;
  std::vector<JackClient::Record*> records;
};

// Never destroyed: kept clients stay reachable until the process has ended (the leak checker
// looks after static destructors ran), and libjack may call back while the process exits.
inline State& state() {
  static State* const process = new State;
  return *process;
}

// libjack's messages: its clean-up of every client is said only here. Shown when verbose.
inline void onError(const char* text) {
  if (text && std::strstr(text, "clients are still allocated")) jack_process::state().cleanedUp.store(true);
  sayVerbose("jack", "%s", text ? text : "");
}

inline void onInfo(const char* text) { sayVerbose("jack", "%s", text ? text : ""); }

// libjack blocks SIGPIPE on the thread that opens its first client, as its calls write to the
// server's socket, which a server that died has closed. Every thread of ours that calls into it
// blocks it the same way: opens and answers run on threads of their own.
inline void blockBrokenPipes() {
  sigset_t pipe;
  sigemptyset(&pipe);
  sigaddset(&pipe, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
}

inline void markLostThrough(uint64_t serial) {
  uint64_t seen = jack_process::state().lostThrough.load();
  while (seen < serial && !jack_process::state().lostThrough.compare_exchange_weak(seen, serial)) {
  }
}

// Runs `work` on a thread of its own and waits for it `milliseconds` at most: true when it
// returned in time. Otherwise the thread goes on, detached, and runs `late` once `work` returns,
// if ever; `givenUp`, when given, counts such threads from before the wait gives up until after
// `late` (a count, not a flag: a late end racing the give-up cannot leave it wrong). `work` and
// `late` may hold nothing of the caller's but copies.
template <class Work, class Late>
bool runWithin(int32_t milliseconds, Work work, Late late, std::atomic<int>* givenUp = nullptr) {
  struct Race {
    Event done{true};
    // 0 running, 1 returned, 2 given up: whichever of the thread and the waiter comes second
    // knows what the other did.
    std::atomic<int> phase{0};
  };
  auto race = std::make_shared<Race>();
  std::thread runner([race, givenUp, work = std::move(work), late = std::move(late)]() mutable {
    blockBrokenPipes();
    work();
    if (race->phase.exchange(1) == 2) {
      late();
      if (givenUp) givenUp->fetch_sub(1);
      return;
    }
    race->done.set();
  });
  if (!race->done.wait(milliseconds)) {
    if (givenUp) givenUp->fetch_add(1);
    if (race->phase.exchange(2) == 0) {
      runner.detach();
      return false;
    }
    // It returned as the wait ended.
    if (givenUp) givenUp->fetch_sub(1);
    race->done.wait();
  }
  runner.join();
  return true;
}

}  // namespace jack_process

struct JackClient::Record {
  // Made once the client is open, and set before its callbacks are registered: libjack's
  // threads, which call back from then on, see every field.
  jack_client_t* handle = nullptr;
  uint64_t serial = 0;
  std::string server;
  Callbacks callbacks;
  std::atomic<void*> owner{nullptr};
  // Callbacks between their count in and out; the close waits for none.
  mutable std::atomic<int> inside{0};
  std::atomic<bool> gone{false};
  // Its shutdown callback has returned.
  std::atomic<bool> told{false};
  // The kernel id of libjack's notification thread of the client (0: not known).
  long notifier = 0;
  std::atomic<bool> letGo{false};
  // Output ports written by the owner's process callback, silenced without it. A port's kind is
  // set before the port is published.
  struct Silenced {
    std::atomic<jack_port_t*> port{nullptr};
    std::atomic<bool> midi{false};
  };
  Silenced silenced[kSilencedPorts];
  std::atomic<int> silencedCount{0};

  void silence(jack_nframes_t frames) const noexcept {
    const int count = silencedCount.load(std::memory_order_acquire);
    for (int i = 0; i < count; ++i) {
      jack_port_t* port = silenced[i].port.load(std::memory_order_acquire);
      if (!port) continue;
      void* buffer = jack_port_get_buffer(port, frames);
      if (!buffer) continue;
      if (silenced[i].midi.load(std::memory_order_relaxed))
        jack_midi_clear_buffer(buffer);
      else
        std::memset(buffer, 0, sizeof(jack_default_audio_sample_t) * frames);
    }
  }

  // libjack dropped it, or will at the next open: its shutdown came, or another's did.
  bool dropped() const noexcept { return gone.load() || serial <= jack_process::state().lostThrough.load(); }
  bool isLost() const noexcept { return letGo.load() || dropped(); }

  class Inside {
   public:
    explicit Inside(const Record& record) noexcept : record(record) { record.inside.fetch_add(1); }
    ~Inside() { record.inside.fetch_sub(1); }
    Inside(const Inside&) = delete;
    Inside& operator=(const Inside&) = delete;
    // Counted in first, read second, as the close detaches first and looks at the count second:
    // either this sees the owner gone or the close sees this inside.
    void* owner() const noexcept {
      void* attached = record.owner.load();
      if (!attached) jack_process::state().ignored.fetch_add(1, std::memory_order_relaxed);
      return attached;
    }

   private:
    const Record& record;
  };

  // Hands a callback of libjack's on to the owner while one is attached.
  template <auto handler, class... Arguments>
  static auto handOn(void* self, Arguments... arguments) noexcept {
    const Record& record = *static_cast<const Record*>(self);
    const Inside in(record);
    void* owner = in.owner();
    using Result = decltype((record.callbacks.*handler)(owner, arguments...));
    if constexpr (std::is_void_v<Result>) {
      if (owner && record.callbacks.*handler) (record.callbacks.*handler)(owner, arguments...);
    } else {
      return owner && record.callbacks.*handler ? (record.callbacks.*handler)(owner, arguments...) : Result{};
    }
  }
  static int process(jack_nframes_t frames, void* self) noexcept {
    const Record& record = *static_cast<const Record*>(self);
    const Inside in(record);
    void* owner = in.owner();
    if (owner && record.callbacks.process) return record.callbacks.process(owner, frames);
    record.silence(frames);
    return 0;
  }
  static int bufferSize(jack_nframes_t frames, void* self) noexcept { return handOn<&Callbacks::bufferSize>(self, frames); }
  static int sampleRate(jack_nframes_t rate, void* self) noexcept { return handOn<&Callbacks::sampleRate>(self, rate); }
  static void portRegistration(jack_port_id_t port, int registered, void* self) noexcept {
    handOn<&Callbacks::portRegistration>(self, port, registered);
  }
  static void shutDown(jack_status_t, const char*, void* self) noexcept {
    auto& record = *static_cast<Record*>(self);
    // libjack tells a client it dropped again (its clean-up at an open closes it): that is no
    // new loss, and must not make the clients opened since count as lost. A client let go for a
    // server that did not answer is not dropped: its server's end clears libjack's flag.
    const bool wasDropped = record.dropped();
    record.gone.store(true);
    if (!wasDropped) jack_process::state().lossHeard.store(true);
    handOn<&Callbacks::lost>(self);
    record.told.store(true);
  }

  void detach() {
    owner.store(nullptr);
    waitOut();
  }
  void waitOut() const {
    const int64_t until = steadyMilliseconds() + kAnswerMilliseconds;
    while (inside.load() != 0) {
      if (steadyMilliseconds() > until) {
        sayVerbose("jack", "a callback of client %llu did not return", static_cast<unsigned long long>(serial));
        return;
      }
      std::this_thread::yield();
    }
  }
};

namespace jack_process {


// The threads of the process now, by their kernel ids.
inline std::vector<long> processThreads() {
  std::vector<long> ids;
  if (DIR* tasks = opendir("/proc/self/task")) {
    while (const dirent* entry = readdir(tasks))
      if (entry->d_name[0] != '.') ids.push_back(std::strtol(entry->d_name, nullptr, 10));
    closedir(tasks);
  }
  return ids;
}

inline bool threadRuns(long id) {
  if (id <= 0) return false;
  char path[48];
  std::snprintf(path, sizeof path, "/proc/self/task/%ld", id);
  return access(path, F_OK) == 0;
}

// libjack's clean-up at the open after a loss stops the threads of every client it deletes
// wherever they are: a notification thread stopped inside libjack's handling of a notification
// (a server that ends tells each client of the others leaving first) keeps a lock of libjack's
// for ever, and every open after it waits on that lock for ever. The shutdown callback may come
// from the client's process thread while its notification thread still reads what the server
// said before it went: so the open waits until every client libjack still has on a server that
// went has been told, has returned from it, and its notification thread has ended,
// kAnswerMilliseconds at most. Clients let go, and those of servers that run on, cannot be waited
// for.
inline bool everyLossTold(State& process) {
  const std::lock_guard<std::mutex> held(process.recordsLock);
  const uint64_t cleaned = process.lostThrough.load();
  for (const JackClient::Record* gone : process.records) {
    if (gone->serial <= cleaned || !gone->gone.load()) continue;
    for (const JackClient::Record* other : process.records)
      if (other->serial > cleaned && !other->letGo.load() && other->server == gone->server &&
          (!other->told.load() || threadRuns(other->notifier)))
        return false;
  }
  return true;
}

inline void waitUntilEveryLossTold(State& process) {
  const int64_t from = steadyMilliseconds();
  bool waited = false;
  while (!everyLossTold(process)) {
    if (steadyMilliseconds() > from + JackClient::kAnswerMilliseconds) {
      sayVerbose("jack", "a client of a server that went away was not told within %d ms",
                 static_cast<int>(JackClient::kAnswerMilliseconds));
      return;
    }
    waited = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  if (waited)
    sayVerbose("jack", "the clients of the server that went away were told after %lld ms",
               static_cast<long long>(steadyMilliseconds() - from));
}

}  // namespace jack_process

inline std::shared_timed_mutex& JackClient::processLock() { return jack_process::state().lock; }

inline bool JackClient::lockShared(std::shared_lock<std::shared_timed_mutex>& held) {
  std::shared_lock<std::shared_timed_mutex> trying(processLock(), std::defer_lock);
  while (!trying.try_lock_for(std::chrono::milliseconds(20)))
    if (jack_process::state().opensGivenUp.load() > 0) return false;
  held = std::move(trying);
  return true;
}

inline int64_t JackClient::ignoredCallbacks() noexcept { return jack_process::state().ignored.load(); }

inline int32_t JackClient::startMilliseconds() noexcept { return jack_process::state().startMilliseconds.load(); }

inline void JackClient::setStartMilliseconds(int32_t milliseconds) noexcept {
  jack_process::state().startMilliseconds.store(milliseconds);
}

inline bool JackClient::openGivenUp() noexcept { return jack_process::state().opensGivenUp.load() > 0; }

inline bool JackClient::open(const char* name, jack_status_t* status, void* owner, const Callbacks& callbacks) {
  jack_process::State& process = jack_process::state();
  if (status) *status = static_cast<jack_status_t>(JackFailure | JackServerError);
  if (process.opensGivenUp.load() > 0) {
    if (!process.refusalSaid.exchange(true))
      sayVerbose("jack", "an open given up has not returned: no client opens until it does");
    return false;
  }
  jack_process::blockBrokenPipes();
  // Shared with the opening thread, which may outlive the wait.
  struct Opening {
    std::string name;
    jack_status_t status{};
    jack_client_t* handle = nullptr;
    uint64_t serial = 0;
    long notifier = 0;
  };
  auto opening = std::make_shared<Opening>();
  opening->name = name;
  const auto openAlone = [opening] {
    jack_process::State& process = jack_process::state();
    const std::unique_lock<std::shared_timed_mutex> alone(process.lock);
    jack_set_error_function(&jack_process::onError);
    jack_set_info_function(&jack_process::onInfo);
    // libjack's flag is clear since that loss: this open deletes every client there is.
    if (process.lossHeard.exchange(false)) {
      jack_process::waitUntilEveryLossTold(process);
      sayVerbose("jack", "a client lost its server: every client opened before counts as lost");
      jack_process::markLostThrough(process.opened);
    }
    process.cleanedUp.store(false);
    const std::vector<long> before = jack_process::processThreads();
    opening->handle = jack_client_open(opening->name.c_str(), JackNoStartServer, &opening->status);
    if (process.cleanedUp.exchange(false)) jack_process::markLostThrough(process.opened);
    if (!opening->handle) return;
    opening->serial = ++process.opened;
    // The open starts the client's notification thread, last (the first open of the process also
    // starts libjack's own message thread before it): the newest thread the open made.
    for (long id : jack_process::processThreads())
      if (std::find(before.begin(), before.end(), id) == before.end()) opening->notifier = std::max(opening->notifier, id);
  };
  // Nobody waits for this client any more, and nothing of it is called back (its callbacks are
  // set by the waiter): it goes, unless its server stopped answering again (the thread then
  // stays, as a close that does not return would).
  const auto closeUnwanted = [opening] {
    if (opening->handle) jack_client_close(opening->handle);
    sayVerbose("jack", "the open given up has returned");
  };
  const int32_t limit = startMilliseconds();
  process.refusalSaid.store(false);
  if (!jack_process::runWithin(limit, openAlone, closeUnwanted, &process.opensGivenUp)) {
    sayVerbose("jack", "the open of \"%s\" did not return within %d ms: given up", name, static_cast<int>(limit));
    return false;
  }
  if (status) *status = opening->status;
  if (!opening->handle) return false;
  auto made = std::make_unique<Record>();
  made->handle = opening->handle;
  made->serial = opening->serial;
  made->notifier = opening->notifier;
  const char* server = std::getenv("JACK_DEFAULT_SERVER");
  made->server = server && *server ? server : "default";
  made->callbacks = callbacks;
  made->owner.store(owner);
  Record* opened = made.release();
  {
    const std::lock_guard<std::mutex> held(process.recordsLock);
    process.records.push_back(opened);
  }
  // Not yet activated, the client is called back only for what libjack tells at once (the
  // sample rate, when the callback is set) and from its notification thread.
  {
    std::shared_lock<std::shared_timed_mutex> shared;
    if (lockShared(shared) && !opened->isLost()) {
      jack_client_t* handle = opened->handle;
      jack_on_info_shutdown(handle, &Record::shutDown, opened);
      if (callbacks.process) jack_set_process_callback(handle, &Record::process, opened);
      if (callbacks.bufferSize) jack_set_buffer_size_callback(handle, &Record::bufferSize, opened);
      if (callbacks.sampleRate) jack_set_sample_rate_callback(handle, &Record::sampleRate, opened);
      if (callbacks.portRegistration) jack_set_port_registration_callback(handle, &Record::portRegistration, opened);
    }
  }
  record.store(opened);
  return true;
}

inline bool JackClient::isLost() const noexcept {
  const Record* open = record.load();
  return open && open->isLost();
}

inline jack_client_t* JackClient::usable() const noexcept {
  const Record* open = record.load();
  return open && !open->isLost() ? open->handle : nullptr;
}

inline jack_client_t* JackClient::forCallbacks() const noexcept {
  const Record* open = record.load(std::memory_order_acquire);
  return open ? open->handle : nullptr;
}

inline void JackClient::silenceWhenAlone(jack_port_t* port) {
  Record* open = record.load();
  if (!open || !port) return;
  // A slot a port unregistered left is taken again (ports come and go with MIDI outputs).
  const int count = open->silencedCount.load();
  int at = 0;
  while (at < count && open->silenced[at].port.load() != nullptr) ++at;
  if (at >= kSilencedPorts) return;
  const char* type = jack_port_type(port);
  open->silenced[at].midi.store(type && std::strcmp(type, JACK_DEFAULT_MIDI_TYPE) == 0);
  open->silenced[at].port.store(port, std::memory_order_release);
  if (at == count) open->silencedCount.store(count + 1, std::memory_order_release);
}

inline void JackClient::stopSilencing(jack_port_t* port) {
  Record* open = record.load();
  if (!open || !port) return;
  for (Record::Silenced& slot : open->silenced) {
    jack_port_t* expected = port;
    slot.port.compare_exchange_strong(expected, nullptr);
  }
}

inline void JackClient::waitOutCallbacks() const {
  if (const Record* open = record.load()) open->waitOut();
}

inline bool JackClient::answer(std::function<int(jack_client_t*)> call, int* result, int32_t milliseconds) {
  Record* open = record.load();
  if (!open || open->isLost()) return false;
  // Shared with the caller, which may leave before the call ends.
  struct Answer {
    bool reached = false;
    int result = 0;
  };
  auto answered = std::make_shared<Answer>();
  const auto ask = [answered, open, call = std::move(call)] {
    std::shared_lock<std::shared_timed_mutex> shared;
    if (!lockShared(shared) || open->isLost()) return;
    answered->result = call(open->handle);
    answered->reached = true;
  };
  // Late, the call stays in libjack until the server answers, if ever; nothing waits for it.
  if (jack_process::runWithin(milliseconds, ask, [] {})) {
    if (answered->reached && result) *result = answered->result;
    return answered->reached;
  }
  jack_process::State& process = jack_process::state();
  sayVerbose("jack", "the server \"%s\" did not answer within %d ms: its clients are let go", open->server.c_str(),
             static_cast<int>(milliseconds));
  const std::lock_guard<std::mutex> held(process.recordsLock);
  // Let go, a client is never called again, and what its threads call back is ignored (its
  // owner waits out those inside at its close). Its owner hears it as its server's end, so that
  // a driver is made again once a server answers.
  for (Record* other : process.records) {
    if (other->server != open->server || other->letGo.exchange(true)) continue;
    Record::handOn<&Callbacks::lost>(other);
    other->owner.store(nullptr);
  }
  return false;
}

inline void JackClient::close(bool deactivate) {
  Record* closing = record.load();
  if (!closing) return;
  // Deactivated, the client is called back no more, but for what the notification thread may
  // still tell until the close; a client let go may be called back at any time.
  if (deactivate) answer([](jack_client_t* client) { return jack_deactivate(client); });
  closing->detach();
  const bool closed = answer([](jack_client_t* client) { return jack_client_close(client); });
  record.store(nullptr);
  if (!closed) {
    sayVerbose("jack", "client %llu lost its server: kept, not closed", static_cast<unsigned long long>(closing->serial));
    return;
  }
  jack_process::State& process = jack_process::state();
  {
    const std::lock_guard<std::mutex> held(process.recordsLock);
    std::erase(process.records, closing);
  }
  delete closing;
}

}  // namespace plat::sys
