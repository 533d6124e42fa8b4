// Socket streams over NSocket, their line reader and the stream's start-up hooks.
#include "framework/runtime/NStream.h"

#include <algorithm>
#include <new>
#include <string>
#include <vector>

#include "framework/runtime/NSocket.h"
#include "platform/net/Sockets.h"

// Gives a socket the shape of a byte stream. connect or the adopting constructor supplies the
// NSocket; read and write then loop over it until the count is met or the socket gives out, and
// pass the bytes moved to an optional copy stream. abort may come from another thread, so it works
// through an atomic flag and takes the lock under which replaceSocket swaps the socket.
CM_DEFINE_CLASS(NStream, FStream)
CM_DEFINE_CLASS(NUDPStream, NStream)

namespace {

// A host as a dotted address, else its first address by name.
bool addressOfHost(const char* host, uint32_t& address) {
  if (plat::net::parseDotted(host, address)) return true;
  std::vector<uint32_t> found;
  if (!plat::net::resolveName(host, found)) return false;
  address = found.front();
  return true;
}

}  // namespace

NStream::NStream() {
  if (NSocket::socketsAvailable()) byteOrder = 1;
}

// Takes over the caller's reference on the socket: none is added, and the destructor releases it.
NStream::NStream(NSocket* connected) : socket(connected) {
  if (NSocket::socketsAvailable()) byteOrder = 1;
  updatePeerAddress();
}

NStream::NStream(const NStream& other)
    : IByteStream(),
      FStream(other),
      socket(other.socket),
      aborted(other.isAborted()),
      connected(other.connected),
      peerAddress(other.peerAddress),
      peerPort(other.peerPort),
      localAddress(other.localAddress),
      localPort(other.localPort),
      bytesRead(other.bytesRead),
      copyStream(other.copyStream),
      timeout(other.timeout) {
  // Both copies use the same NSocket object, so closing through one closes the other; the abort
  // flag is separate.
  if (socket) socket->addRef();
  if (copyStream) copyStream->addRef();
}

NStream::~NStream() {
  cmRelease(copyStream);
  cmRelease(socket);
}

int32_t NStream::socketType() const { return plat::net::kStream; }

void NStream::replaceSocket(NSocket* next) {
  NSocket* old;
  {
    std::lock_guard<std::mutex> hold(socketLock);
    old = socket;
    socket = next;
  }
  // Released outside the lock: the last release runs the socket's destructor, which shuts the
  // connection down, and abort should not wait for that.
  cmRelease(old);
}

bool NStream::connect(const char* host, uint16_t port, int32_t protocol) {
  if (!NSocket::socketsAvailable()) return false;
  connected = false;
  replaceSocket(nullptr);
  auto* next = new (std::nothrow) NSocket;
  if (!next) return false;
  uint32_t address = 0;
  if (next->create(plat::net::kInet, socketType(), protocol) != 0 || !addressOfHost(host, address)) {
    next->release();
    return false;
  }
  if (timeout > 0) next->setTimeout(timeout);
  replaceSocket(next);
  // An abort that came before the socket was in place finds it closed now.
  if (isAborted()) next->close();
  // The second test catches an abort that closed the socket while it was connecting.
  if (next->connect(address, port, timeout) != 0 || next->isClosed()) return false;
  updateLocalAddress();
  updatePeerAddress();
  connected = true;
  return true;
}

bool NStream::close() {
  if (!NSocket::socketsAvailable()) return false;
  if (socket) socket->close();
  connected = false;
  return true;
}

// The flag is raised before the socket is looked at, while connect puts its socket in place before
// it tests the flag; in either order one of the two closes it. The lock keeps replaceSocket from
// releasing the socket meanwhile.
void NStream::abort() {
  if (aborted.exchange(true, std::memory_order_acq_rel)) return;
  std::lock_guard<std::mutex> hold(socketLock);
  if (socket) socket->close();
}

bool NStream::isValid() { return socket && !socket->isClosed(); }

void NStream::setCopyStream(FStream* stream) {
  // Added before the old one is released, so that setting the same stream again cannot destroy it.
  if (stream) stream->addRef();
  cmRelease(copyStream);
  copyStream = stream;
}

void NStream::toCopyStream(const void* bytes, int64_t count) {
  if (copyStream && count > 0) copyStream->write(bytes, count);
}

// Keeps receiving until count bytes are in, the peer closes or an error comes; the caller sees the
// last two alike, as a short count.
int64_t NStream::read(void* buffer, int64_t count) {
  if (!NSocket::socketsAvailable() || !socket || !buffer || count <= 0) return 0;
  auto* bytes = static_cast<uint8_t*>(buffer);
  int64_t got = 0;
  while (got < count) {
    // The socket takes a 32-bit size: a read of 3 GiB asks for at most 1 GiB at a time.
    const int32_t ask = static_cast<int32_t>(std::min<int64_t>(count - got, 1 << 30));
    const int32_t n = socket->receive(bytes + got, ask);
    if (n <= 0) break;
    got += n;
  }
  bytesRead += got;
  toCopyStream(bytes, got);
  return got;
}

int64_t NStream::write(const void* buffer, int64_t count) {
  if (!NSocket::socketsAvailable() || !socket || !buffer || count <= 0) return 0;
  const auto* bytes = static_cast<const uint8_t*>(buffer);
  int64_t sent = 0;
  while (sent < count) {
    const int32_t ask = static_cast<int32_t>(std::min<int64_t>(count - sent, 1 << 30));
    const int32_t n = socket->send(bytes + sent, ask);
    if (n <= 0) {
      // -1 is kept for a failure before the first byte; one after 100 of 300 bytes gives 100.
      if (sent == 0) return -1;
      break;
    }
    sent += n;
  }
  toCopyStream(bytes, sent);
  return sent;
}

int64_t NStream::seek(int64_t position, int32_t mode) {
  (void)position;
  (void)mode;
  return 0;
}

int32_t NStream::readLine(CmStr& out, int32_t maxLength) {
  if (!NSocket::socketsAvailable()) {
    out = "";
    return -1;
  }
  return readLineFrom(*this, out, maxLength, &aborted);
}

// Reads byte by byte, so nothing past the line is consumed. "ab\r\n" gives "ab" and 2, "\r\n" an
// empty text and 0; -1 means that the data ended with nothing read or the abort flag was set.
int32_t NStream::readLineFrom(FStream& in, CmStr& out, int32_t maxLength, const std::atomic<bool>* abortFlag) {
  auto isAborted = [&] { return abortFlag && abortFlag->load(std::memory_order_acquire); };
  out = "";
  if (isAborted()) return -1;
  bool ended = false;
  bool lineFeed = false;
  for (;;) {
    char byte = 0;
    if (in.read(&byte, 1) != 1) {
      ended = true;
      break;
    }
    if (byte == 0) break;  // a text cannot hold it: it ends the line unkept
    out.append(&byte, 1);
    if (byte == '\n') {
      lineFeed = true;
      break;
    }
    if (isAborted()) break;
    // Tested after the line feed: with a limit of 3, "abc\n" passes and "abcd" fails at its fourth
    // byte.
    if (maxLength > 0 && out.length() > maxLength) return kLineTooLong;
  }
  // Only a terminator is taken off: a last line that ends with the data keeps its last byte.
  const int32_t n = out.length();
  if (lineFeed && n >= 2) {
    out.remove(n - 1);
    if (out.length() > 0 && out.text()[out.length() - 1] == '\r') out.remove(out.length() - 1);
  }
  if (isAborted()) return -1;
  if (ended && out.length() == 0) return -1;
  return out.length();
}

void NStream::updatePeerAddress() {
  peerAddress = " ";
  if (!socket) return;
  uint32_t address = 0;
  uint16_t port = 0;
  if (socket->getPeerAddress(address, &port) != 0) return;
  peerAddress = plat::net::dotted(address).c_str();
  peerPort = port;
}

void NStream::updateLocalAddress() {
  localAddress = "";
  if (!socket) return;
  uint32_t address = 0;
  uint16_t port = 0;
  if (socket->getLocalAddress(address, &port) != 0) return;
  // Stored before the lookups, so the port is known even when they fail.
  localPort = port;
  std::string name;
  std::vector<uint32_t> found;
  if (plat::net::reverseLookup(address, name) && plat::net::resolveName(name.c_str(), found))
    localAddress = plat::net::dotted(found.front()).c_str();
}

// Names the datagram type where NStream names the stream type, for the socket that connect
// creates.
int32_t NUDPStream::socketType() const { return plat::net::kDatagram; }
