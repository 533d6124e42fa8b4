// NSocket over the platform socket layer's shared handle.
#include "framework/runtime/NSocket.h"

#include <cstring>
#include <new>

#include "framework/core/FLock.h"

// Wraps one shared, counted socket handle and passes operations on to the platform layer. create
// or an adopted descriptor supplies the handle; a call that works on the socket holds a SocketCall
// on it while it runs and gives up when that is refused. close only marks the object and shuts the
// connection down, which wakes blocked calls; the handle reference goes in the destructor or when
// create replaces the socket.
CM_DEFINE_CLASS(NSocket, CmObject)

namespace {
std::atomic<bool> available{false};
}  // namespace

bool NSocket::socketsAvailable() { return available.load(std::memory_order_acquire); }

bool NSocket::startSockets() {
  if (plat::net::startup(plat::net::kVersion22) != 0) return false;
  // Raised only after the layer has started, so a reader that sees true finds the start-up done.
  available.store(true, std::memory_order_release);
  return true;
}

bool NSocket::stopSockets() {
  plat::net::cleanup();
  available.store(false, std::memory_order_release);
  return true;
}

NSocket::NSocket(plat::net::SOCKET adopted) : handle(plat::net::SocketHandle::adopt(adopted)) {}

// The copy takes its own reference on the handle and gives it back in its destructor. Mode and
// closed flag are copied as they stand and not kept in step afterwards.
NSocket::NSocket(const NSocket& other)
    : CmObject(other), handle(other.handle), nonBlocking(other.nonBlocking), closed(other.isClosed()) {
  if (handle) handle->retain();
}

NSocket::~NSocket() {
  close();
  if (handle) handle->release();
}

int32_t NSocket::create(int32_t family, int32_t type, int32_t protocol) {
  // A socket made anew replaces the old one; only its owner does this, before sharing it.
  if (handle) {
    close();
    handle->release();
    handle = nullptr;
  }
  handle = plat::net::SocketHandle::adopt(plat::net::openSocket(family, type, protocol));
  if (!handle) return kErrorCreate;
  // An earlier close must not carry over to the new handle.
  closed.store(false, std::memory_order_release);
  if (nonBlocking && plat::net::setNonBlocking(handle->descriptor(), true) != 0) {
    // The flag stays as it was: the caller asked for it and may try again.
  }
  return 0;
}

int32_t NSocket::requestNonBlocking(bool flag) {
  if (handle) return setNonBlocking(flag);
  nonBlocking = flag;
  return 0;
}

int32_t NSocket::setNonBlocking(bool flag) {
  plat::net::SocketCall call(handle);
  if (!call.ok() || plat::net::setNonBlocking(call.get(), flag) != 0) return kSocketError;
  // Changed only once the layer has accepted the switch, so the flag matches the descriptor.
  nonBlocking = flag;
  return 0;
}

bool NSocket::wait(int32_t kind, int32_t timeoutMilliseconds) {
  if (kind != kReadable && kind != kWritable && kind != kErrorState) return true;
  plat::net::SocketCall call(handle);
  if (!call.ok()) return false;
  // Ours: 0 without limit, -1 only a poll. The layer's: negative without limit, 0 a poll.
  const int32_t wait = timeoutMilliseconds == 0 ? -1 : timeoutMilliseconds < 0 ? 0 : timeoutMilliseconds;
  const bool ready = plat::net::waitReady(call.get(), kind, wait) == 1;
  // A close from another thread also ends the wait, perhaps as ready, so the closed flag has the
  // last word.
  return ready && !isClosed();
}

NSocket* NSocket::accept(uint32_t* address, uint16_t* port, bool retry) {
  // Held through the whole retry loop, so the descriptor number cannot pass to another socket
  // during a pause.
  plat::net::SocketCall call(handle);
  if (!call.ok()) return nullptr;
  for (;;) {
    const plat::net::SOCKET connection = plat::net::acceptFrom(call.get(), address, port);
    if (connection != plat::net::INVALID_SOCKET) {
      auto* made = new (std::nothrow) NSocket(connection);
      if (!made) {
        // No object owns the new descriptor yet, so it is closed by hand.
        plat::net::closeSocket(connection);
        return nullptr;
      }
      if (!made->isValid()) {
        made->release();
        return nullptr;
      }
      // Platforms differ on whether an accepted socket inherits the listener's mode, so a
      // non-blocking listener sets it outright.
      if (nonBlocking && made->setNonBlocking(true) != 0) made->nonBlocking = false;
      return made;
    }
    if (!nonBlocking || !retry || isClosed()) return nullptr;
    sleepMilliseconds(20);
    if (isClosed()) return nullptr;
  }
}

int32_t NSocket::receive(void* buffer, int32_t size) {
  // Done before the handle test, so even a refused call leaves the buffer zeroed.
  if (buffer && size > 0) std::memset(buffer, 0, static_cast<size_t>(size));
  plat::net::SocketCall call(handle);
  if (!call.ok()) return kSocketError;
  return plat::net::receiveBytes(call.get(), buffer, size);
}

int32_t NSocket::send(const void* data, int32_t length) {
  plat::net::SocketCall call(handle);
  if (!call.ok()) return kSocketError;
  return plat::net::sendBytes(call.get(), data, length);
}

// Common body of the two address queries, which differ only in the layer function passed in. The
// port goes through a local so that a failure stores 0.
int32_t NSocket::queryAddress(int32_t (*query)(plat::net::SOCKET, uint32_t&, uint16_t&), uint32_t& address,
                              uint16_t* port) const {
  uint16_t found = 0;
  plat::net::SocketCall call(handle);
  const bool ok = call.ok() && query(call.get(), address, found) == 0;
  if (port) *port = ok ? found : 0;
  return ok ? 0 : kErrorAddress;
}

int32_t NSocket::getLocalAddress(uint32_t& address, uint16_t* port) const {
  return queryAddress(&plat::net::localAddress, address, port);
}

int32_t NSocket::getPeerAddress(uint32_t& address, uint16_t* port) const {
  return queryAddress(&plat::net::peerAddress, address, port);
}

void NSocket::close() {
  // The exchange lets one caller through, so the shut-down runs once however many threads close.
  // The handle stays held, since calls in flight still use its descriptor.
  if (closed.exchange(true, std::memory_order_acq_rel)) return;
  if (handle) handle->shutDown();
}

// The calls below follow the same pattern: when the handle is refused they return kSocketError
// without reaching the layer.
int32_t NSocket::bind(uint32_t address, uint16_t port) {
  plat::net::SocketCall call(handle);
  return call.ok() ? plat::net::bindTo(call.get(), address, port) : kSocketError;
}

int32_t NSocket::listen(int32_t backlog) {
  plat::net::SocketCall call(handle);
  return call.ok() ? plat::net::listenOn(call.get(), backlog) : kSocketError;
}

int32_t NSocket::connect(uint32_t address, uint16_t port, int32_t timeoutMilliseconds) {
  plat::net::SocketCall call(handle);
  return call.ok() ? plat::net::connectTo(call.get(), address, port, timeoutMilliseconds) : kSocketError;
}

int32_t NSocket::sendTo(const void* data, int32_t length, uint32_t address, uint16_t port) {
  plat::net::SocketCall call(handle);
  return call.ok() ? plat::net::sendDatagram(call.get(), data, length, address, port) : kSocketError;
}

// Unlike receive, this does not clear the buffer first.
int32_t NSocket::receiveFrom(void* buffer, int32_t size, uint32_t* address, uint16_t* port) {
  plat::net::SocketCall call(handle);
  return call.ok() ? plat::net::receiveDatagram(call.get(), buffer, size, address, port) : kSocketError;
}

int32_t NSocket::setBroadcast(bool enabled) {
  plat::net::SocketCall call(handle);
  return call.ok() ? plat::net::setBroadcast(call.get(), enabled) : kSocketError;
}

int32_t NSocket::setReuseAddress(bool enabled) {
  plat::net::SocketCall call(handle);
  return call.ok() ? plat::net::setReuseAddress(call.get(), enabled) : kSocketError;
}

int32_t NSocket::setTimeout(int32_t milliseconds) {
  plat::net::SocketCall call(handle);
  return call.ok() ? plat::net::setTimeouts(call.get(), milliseconds) : kSocketError;
}
