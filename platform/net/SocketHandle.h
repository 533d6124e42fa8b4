// SocketHandle: one socket shared by every object that names it, shut down once and closed once.
//
// On Linux closing a socket does not wake a call blocked on it in another thread, and a closed
// descriptor number may be reused at once by an unrelated open. So ending a socket is two steps:
// `shutDown` (once, from any thread) wakes every blocked call and makes later calls fail, and
// the descriptor itself is closed only when the last holder and the last call in flight are gone.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/net/Sockets.h"

namespace plat::net {

class SocketHandle {
 public:
  // Takes over the descriptor; the caller holds the one reference.
  static SocketHandle* adopt(SOCKET socket);

  SocketHandle(const SocketHandle&) = delete;
  SocketHandle& operator=(const SocketHandle&) = delete;

  void retain() { holders.fetch_add(1, std::memory_order_relaxed); }
  // The last release closes the descriptor.
  void release();

  // Starts a call: the descriptor, or INVALID_SOCKET when the handle was shut down (then nothing
  // needs to be ended). A started call must be ended with `leave`.
  SOCKET enter();
  void leave() { release(); }

  // Shuts both directions down once; later calls fail, blocked ones return.
  void shutDown();

  // The descriptor for calls that cannot block (options, addresses). Valid while a reference is held.
  SOCKET descriptor() const { return socket; }

 private:
  explicit SocketHandle(SOCKET socket) : socket(socket) {}
  ~SocketHandle();

  const SOCKET socket;
  std::atomic<int32_t> holders{1};
  std::atomic<bool> shut{false};
};

// Holds one call on a handle for a scope.
class SocketCall {
 public:
  explicit SocketCall(SocketHandle* handle) : handle(handle), socket(handle ? handle->enter() : INVALID_SOCKET) {}
  ~SocketCall() {
    if (socket != INVALID_SOCKET) handle->leave();
  }
  SocketCall(const SocketCall&) = delete;
  SocketCall& operator=(const SocketCall&) = delete;

  bool ok() const { return socket != INVALID_SOCKET; }
  SOCKET get() const { return socket; }

 private:
  SocketHandle* handle;
  SOCKET socket;
};

}  // namespace plat::net