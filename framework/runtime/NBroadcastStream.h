// NBroadcastStream: datagrams sent to the broadcast address (sender) or received on a port from
// every local address (receiver).
#pragma once

#include <cstdint>

#include "framework/runtime/NStream.h"

class NBroadcastStream : public NStream {
 public:
  CM_DECLARE_CLASS(NBroadcastStream, NStream)

  enum Mode : uint16_t { kSender = 0, kReceiver = 1 };

  // Made by class name it is a sender; the port is set by `open`.
  explicit NBroadcastStream(uint16_t mode = kSender);
  NBroadcastStream(const NBroadcastStream& other) = default;

  // A datagram socket for the port: a sender may broadcast, a receiver is bound to the port on
  // every local address (shared with other receivers of the port on this host).
  bool open(uint16_t port);
  uint16_t getPort() const { return port; }
  uint16_t getMode() const { return mode; }
  // Where a sender's datagrams go, in network byte order: the broadcast address unless a setting
  // says otherwise.
  void setTargetAddress(uint32_t address) { target = address; }

  // The socket stays open until the stream is aborted or destroyed; true.
  bool close() override { return true; }
  int32_t readLine(CmStr& out) override {
    out = "";
    return 0;
  }
  // A sender sends one datagram of the bytes; a receiver sends nothing.
  int64_t write(const void* buffer, int64_t count) override;
  // A receiver waits for one datagram (at most `count` bytes of it) and records its sender as the
  // peer; 0 for a sender, a failure or a closed socket.
  int64_t read(void* buffer, int64_t count) override;

 private:
  uint16_t port = 0;
  uint16_t mode;
  uint32_t target;
};
