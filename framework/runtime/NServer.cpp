// The server socket: bind, listen, accept as streams, stop from another thread.
#include "framework/runtime/NServer.h"

#include <new>
#include <string>
#include <vector>

#include "framework/runtime/NStream.h"
#include "platform/net/Sockets.h"

// Runs the listening end of TCP connections over one NSocket. The constructor creates the socket,
// listen binds it and starts listening, and accept then wraps each connection in an NStream. stop
// may come from another thread, so the state is atomic; closing the socket is what ends a blocked
// accept.
CM_DEFINE_CLASS(NServer, CmObject)

NServer::NServer(uint16_t port, int32_t protocol) : port(port), protocol(protocol) {
  // A failure is not reported here; it leaves the socket without a handle, which listen tests
  // first.
  socket.create(plat::net::kInet, plat::net::kStream, protocol);
}

NServer::NServer(const NServer& other)
    : CmObject(other),
      hostName(other.hostName),
      addressText(other.addressText),
      port(other.port),
      protocol(other.protocol),
      socket(other.socket),
      state(other.getState()) {}

NServer::~NServer() {
  if (socket.isValid()) socket.close();
  state.store(kClosed, std::memory_order_release);
}

bool NServer::listen(int32_t backlog) {
  if (!socket.isValid() || socket.isClosed()) return false;
  state.store(kBinding, std::memory_order_release);
  // A server restarted at once must not wait for the old connections' time-out on its port.
  socket.setReuseAddress(true);
  if (socket.bind(plat::net::kAnyAddress, port) != 0) {
    socket.close();
    return false;
  }
  if (socket.listen(backlog) != 0) {
    socket.close();
    state.store(kClosed, std::memory_order_release);
    return false;
  }
  state.store(kListening, std::memory_order_release);
  return true;
}

NStream* NServer::accept() {
  NSocket* connection = socket.accept(nullptr, nullptr, false);
  if (!connection) return nullptr;
  auto* stream = new (std::nothrow) NStream(connection);
  // The stream would have taken over the connection's one reference; without a stream it is
  // dropped here.
  if (!stream) connection->release();
  return stream;
}

void NServer::stop() {
  socket.close();
  state.store(kClosed, std::memory_order_release);
}

// Asks the socket, not the stored value: a server made with port 0 learns here which port the
// system picked.
uint16_t NServer::getPort() {
  uint32_t address = 0;
  uint16_t bound = 0;
  socket.getLocalAddress(address, &bound);
  port = bound;
  return port;
}

void NServer::fillNames() {
  addressText = "";
  uint32_t address = 0;
  if (socket.getLocalAddress(address, nullptr) != 0) return;
  std::string name;
  std::vector<uint32_t> found;
  if (!plat::net::reverseLookup(address, name)) return;
  hostName = name.c_str();
  if (plat::net::resolveName(name.c_str(), found)) addressText = plat::net::dotted(found.front()).c_str();
}

const CmStr& NServer::getHostName() {
  // Empty text also means not looked up yet, so a failed lookup is tried again at the next call.
  if (hostName.isEmpty()) fillNames();
  return hostName;
}

const CmStr& NServer::getAddressText() {
  if (addressText.isEmpty()) fillNames();
  return addressText;
}
