// NServer: a TCP server socket that binds a port on every local address, listens, and hands out
// accepted connections as socket streams.
#pragma once

#include <atomic>
#include <cstdint>

#include "framework/core/CmObject.h"
#include "framework/core/CmStr.h"
#include "framework/runtime/NSocket.h"

class NStream;

class NServer : public CmObject {
 public:
  CM_DECLARE_CLASS(NServer, CmObject)

  enum State : int32_t { kNew = 0, kBinding = 1, kListening = 2, kClosed = 3 };

  // Port 0 binds any free port; protocol 6 is TCP.
  explicit NServer(uint16_t port = 0, int32_t protocol = 6);
  // A copy names the same listening socket.
  NServer(const NServer& other);
  NServer& operator=(const NServer&) = delete;
  ~NServer() override;

  // Binds and listens. False when the socket is not valid; a failed bind closes the socket (state
  // stays binding); a failed listen closes it (state closed).
  bool listen(int32_t backlog);
  // Blocks until the next connection: a new stream (one reference for the caller), or null when
  // none came or the server was stopped.
  NStream* accept();
  // Closes the socket, which makes a blocked accept return; state closed.
  void stop();

  // The bound port (also stored); 0 when it cannot be found.
  uint16_t getPort();
  // The name found by reverse lookup of the bound address, and that name's first address as dotted
  // text (empty when the lookup fails). Both are filled together, on first demand.
  const CmStr& getHostName();
  const CmStr& getAddressText();

  int32_t getState() const { return state.load(std::memory_order_acquire); }
  int32_t getProtocol() const { return protocol; }
  NSocket& getSocket() { return socket; }

 private:
  void fillNames();

  CmStr hostName;
  CmStr addressText;
  uint16_t port;
  int32_t protocol;
  NSocket socket;
  std::atomic<int32_t> state{kNew};
};
