// Sync: events, semaphores, clocks and sleeping over the C++ standard library.
#include "platform/system/Sync.h"

#include <chrono>
#include <thread>

namespace plat::sys {

void sleepMilliseconds(int32_t milliseconds) {
  if (milliseconds <= 0) {
    std::this_thread::yield();
    return;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

int64_t steadyMilliseconds() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Notifies while the mutex is held, so a woken waiter cannot return and delete the event, as
// Thread::trampoline does, before the notify has finished.
void Event::set() {
  std::lock_guard<std::mutex> hold(mutex);
  state = true;
  if (manual)
    changed.notify_all();
  else
    changed.notify_one();
}

void Event::reset() {
  std::lock_guard<std::mutex> hold(mutex);
  state = false;
}

void Event::pulse() {
  std::lock_guard<std::mutex> hold(mutex);
  state = false;
  // With nobody waiting a pulse leaves no trace, unlike set().
  if (waiters == 0) return;
  ++pulses;
  pulseBudget = manual ? waiters : 1;
  // Wakes all even for an auto-reset event, as a single wake could go to a thread that came after
  // the pulse. The first eligible waiter takes the budget from 1 to 0 and the others sleep again.
  changed.notify_all();
}

bool Event::wait(int32_t milliseconds) {
  std::unique_lock<std::mutex> hold(mutex);
  // A thread that arrives when `pulses` is 3 is let go once it reads 4; one arriving after that
  // pulse starts at 4 and stays.
  const uint64_t pulseSeen = pulses;
  bool released = false;
  auto ready = [&] {
    if (state) return true;
    if (pulses != pulseSeen && pulseBudget > 0) {
      --pulseBudget;
      released = true;
      return true;
    }
    return false;
  };
  ++waiters;
  bool ok;
  if (milliseconds < 0) {
    changed.wait(hold, ready);
    ok = true;
  } else {
    ok = changed.wait_for(hold, std::chrono::milliseconds(milliseconds), ready);
  }
  --waiters;
  // Cleared before the mutex is given up, so one set() of an auto-reset event releases one waiter.
  if (ok && !released && !manual) state = false;
  return ok;
}

bool Semaphore::wait(int32_t milliseconds) {
  std::unique_lock<std::mutex> hold(mutex);
  auto ready = [&] { return count > 0; };
  if (milliseconds < 0)
    available.wait(hold, ready);
  else if (!available.wait_for(hold, std::chrono::milliseconds(milliseconds), ready))
    return false;
  --count;
  return true;
}

bool Semaphore::release(int32_t units, int32_t* previous) {
  std::lock_guard<std::mutex> hold(mutex);
  if (previous) *previous = count;
  // Compared with the room left, so the sum cannot overflow: at kMaximum - 1, two units exceed the
  // room of 1 and are refused.
  if (units <= 0 || units > kMaximum - count) return false;
  count += units;
  if (units == 1)
    available.notify_one();
  else
    available.notify_all();
  return true;
}

}  // namespace plat::sys
