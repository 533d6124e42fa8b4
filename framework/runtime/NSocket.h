// NSocket: the framework's owner of one IPv4 socket handle, over the platform socket layer.
//
// Copies (clone) name the same handle: closing any of them ends the connection for all, and the
// handle itself is closed once, after the last copy and the last call in flight are gone. Closing
// from another thread wakes a call blocked in accept, receive or wait. Once closed, every
// operation on the socket is refused: the descriptor number stays taken until the handle is gone,
// and no call reaches a socket that another open got the same number for.
#pragma once

#include <atomic>
#include <cstdint>

#include "framework/core/CmObject.h"
#include "platform/net/SocketHandle.h"

class NSocket : public CmObject {
 public:
  CM_DECLARE_CLASS(NSocket, CmObject)

  static constexpr int32_t kErrorCreate = -3001;   // the socket could not be created
  static constexpr int32_t kErrorAddress = -3004;  // an address query failed
  static constexpr int32_t kSocketError = plat::net::SOCKET_ERROR;

  enum WaitKind : int32_t { kReadable = plat::net::kReadable, kWritable = plat::net::kWritable, kErrorState = plat::net::kErrorState };

  NSocket() = default;
  // Takes over a connected descriptor.
  explicit NSocket(plat::net::SOCKET adopted);
  NSocket(const NSocket& other);
  NSocket& operator=(const NSocket&) = delete;
  ~NSocket() override;

  // A new socket of the family, type and protocol; kErrorCreate on failure. A socket marked
  // non-blocking beforehand is switched at once (the flag stays when that fails). Result 0.
  int32_t create(int32_t family, int32_t type, int32_t protocol);
  // Switches the socket's mode: 0, or -1 without a socket or on failure (the flag unchanged).
  int32_t setNonBlocking(bool flag);
  // As setNonBlocking, except that without a socket the flag is stored (result 0), so that
  // create applies it.
  int32_t requestNonBlocking(bool flag);
  bool isNonBlocking() const { return nonBlocking; }
  // Whether the object holds a socket handle; it still does after close (isClosed tells that).
  bool isOpen() const { return handle != nullptr; }
  bool isValid() const { return handle != nullptr; }
  // The descriptor, INVALID_SOCKET without a socket; it stays open until the last copy is gone.
  plat::net::SOCKET getDescriptor() const { return handle ? handle->descriptor() : plat::net::INVALID_SOCKET; }

  // Waits on this socket alone: kind 0 readable, 1 writable, 2 error state; any other kind answers
  // true at once. Time-out 0 waits without limit, -1 only polls, other values wait that many
  // milliseconds. True when the socket is in the asked state; a failed wait, a closed socket and
  // one closed meanwhile give false.
  bool wait(int32_t kind, int32_t timeoutMilliseconds);

  // A new socket for the next connection (one reference for the caller), or null. A blocking
  // socket tries once; a non-blocking one retries every 20 ms while `retry` is set and the socket
  // stays open. The outputs may be null.
  NSocket* accept(uint32_t* address, uint16_t* port, bool retry);

  // One recv (the buffer is cleared first) / one send: bytes, 0 at an orderly close, -1 on error
  // or when the time-out ran out.
  int32_t receive(void* buffer, int32_t size);
  int32_t send(const void* data, int32_t length);

  // IPv4 address in network byte order, port in host byte order; on failure the port becomes 0
  // and the result is kErrorAddress.
  int32_t getLocalAddress(uint32_t& address, uint16_t* port) const;
  int32_t getPeerAddress(uint32_t& address, uint16_t* port) const;

  // Once: shuts the connection down in both directions, then gives the handle back.
  void close();
  bool isClosed() const { return closed.load(std::memory_order_acquire); }

  // --- Network start-up ----------------------------------------------------------------------
  // The process-wide sockets-available flag that every socket stream tests first. The start-up
  // hooks "NStream" and "NSocket" set it when the socket layer starts; their shut-down hooks
  // clear it. Processes without an application run the hooks themselves.
  static bool socketsAvailable();
  static bool startSockets();
  static bool stopSockets();

  // --- What the stream, server and broadcast classes need beyond that --------------------------
  int32_t bind(uint32_t address, uint16_t port);
  int32_t listen(int32_t backlog);
  // With a time-out in milliseconds (0: the system's own).
  int32_t connect(uint32_t address, uint16_t port, int32_t timeoutMilliseconds);
  int32_t sendTo(const void* data, int32_t length, uint32_t address, uint16_t port);
  int32_t receiveFrom(void* buffer, int32_t size, uint32_t* address, uint16_t* port);
  int32_t setBroadcast(bool enabled);
  int32_t setReuseAddress(bool enabled);
  // Receive and send time-out, 0 without limit.
  int32_t setTimeout(int32_t milliseconds);

 private:
  int32_t queryAddress(int32_t (*query)(plat::net::SOCKET, uint32_t&, uint16_t&), uint32_t& address, uint16_t* port) const;

  plat::net::SocketHandle* handle = nullptr;
  bool nonBlocking = false;
  std::atomic<bool> closed{false};
};
