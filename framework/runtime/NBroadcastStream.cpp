// Broadcast datagram streams over NSocket.
#include "framework/runtime/NBroadcastStream.h"

#include <algorithm>
#include <new>

#include "framework/runtime/NSocket.h"
#include "platform/net/Sockets.h"

// Sends or receives single datagrams, with the mode fixed at construction deciding which of write
// and read does anything. A successful open must come first, as it creates the socket both use.
// Transferred bytes also go to the copy stream, and each received datagram replaces the recorded
// peer.
CM_DEFINE_CLASS(NBroadcastStream, NStream)

NBroadcastStream::NBroadcastStream(uint16_t mode) : mode(mode), target(plat::net::kBroadcastAddress) {}

bool NBroadcastStream::open(uint16_t openPort) {
  if (!NSocket::socketsAvailable()) return false;
  port = openPort;
  auto* next = new (std::nothrow) NSocket;
  if (!next) return false;
  if (next->create(plat::net::kInet, plat::net::kDatagram, 0) != 0) {
    next->release();
    return false;
  }
  replaceSocket(next);
  // An abort that came before the new socket was installed could not reach it, so it is closed
  // here.
  if (isAborted()) next->close();
  if (mode == kSender) return next->setBroadcast(true) == 0;
  // Several programs on one host listen for the same announcements.
  next->setReuseAddress(true);
  if (next->bind(plat::net::kAnyAddress, port) != 0) return false;
  updateLocalAddress();
  return true;
}

int64_t NBroadcastStream::write(const void* buffer, int64_t count) {
  if (!NSocket::socketsAvailable() || mode != kSender || !socket || !buffer || count <= 0) return 0;
  // One call sends one datagram and does not loop: a count of 70000 is cut to 65507, and the
  // caller must handle the rest.
  const int32_t length = static_cast<int32_t>(std::min<int64_t>(count, 65507));
  const int32_t sent = socket->sendTo(buffer, length, target, port);
  if (sent > 0) toCopyStream(buffer, sent);
  return sent;
}

int64_t NBroadcastStream::read(void* buffer, int64_t count) {
  if (!NSocket::socketsAvailable() || mode != kReceiver || !socket || !buffer || count <= 0) return 0;
  // Checked again after the wait, because an abort may close the socket meanwhile.
  if (!socket->wait(NSocket::kReadable, 0) || socket->isClosed()) return 0;
  uint32_t address = 0;
  uint16_t from = 0;
  const int32_t size = static_cast<int32_t>(std::min<int64_t>(count, 65535));
  const int32_t n = socket->receiveFrom(buffer, size, &address, &from);
  if (n <= 0) return 0;
  peerAddress = plat::net::dotted(address).c_str();
  peerPort = from;
  bytesRead += n;
  toCopyStream(buffer, n);
  return n;
}
