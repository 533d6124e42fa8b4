// The shared socket handle: one shut-down, one close after the last user.
#include "platform/net/SocketHandle.h"

#include <new>

namespace plat::net {

SocketHandle* SocketHandle::adopt(SOCKET socket) {
  if (socket == INVALID_SOCKET) return nullptr;
  auto* handle = new (std::nothrow) SocketHandle(socket);
  if (!handle) closeSocket(socket);
  return handle;
}

SocketHandle::~SocketHandle() { closeSocket(socket); }

void SocketHandle::release() {
  if (holders.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
}

SOCKET SocketHandle::enter() {
  holders.fetch_add(1, std::memory_order_relaxed);
  if (shut.load(std::memory_order_acquire)) {
    release();
    return INVALID_SOCKET;
  }
  return socket;
}

void SocketHandle::shutDown() {
  if (shut.exchange(true, std::memory_order_acq_rel)) return;
  // Fails harmlessly on a socket that was never connected; the flag already stops later calls.
  shutdownBoth(socket);
}

}  // namespace plat::net