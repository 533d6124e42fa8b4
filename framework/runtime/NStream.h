// NStream: a framework stream over a connected socket (typed values travel big-endian, text lines
// are read one at a time); NUDPStream, the same over a connected datagram socket.
//
// One thread reads or writes a stream at a time; any other thread may call `abort` to end a
// blocked read. Every operation first tests the sockets-available flag (NSocket::socketsAvailable):
// without it reads and writes move nothing, connects fail and closes answer false.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "framework/core/CmStr.h"
#include "framework/core/FStream.h"

class NSocket;

class NStream : public FStream {
 public:
  CM_DECLARE_CLASS(NStream, FStream)

  // readLine: a line longer than the limit it was given (nothing of the rest is read).
  static constexpr int32_t kLineTooLong = -2;

  NStream();
  // Takes over the caller's reference to a connected socket (what a server hands out).
  explicit NStream(NSocket* connected);
  // Shares the socket and the copy stream, with a reference of its own to each.
  NStream(const NStream& other);
  NStream& operator=(const NStream&) = delete;
  ~NStream() override;

  // protocol 6 is TCP. The host is a dotted address or a name (its first IPv4 address). False on
  // any failure, also when the stream was aborted meanwhile; a failed stream may connect again.
  virtual bool connect(const char* host, uint16_t port, int32_t protocol);
  // Closes the socket, when there is one; true.
  virtual bool close();
  // One line into `out`: bytes up to a line feed or a NUL byte (neither kept; a carriage return
  // before the line feed is dropped too). A line of one byte, a lone line feed included, is kept
  // as it is, and a last line without terminator is kept whole. The length, or -1 when the stream
  // was aborted or ended before any byte.
  virtual int32_t readLine(CmStr& out) { return readLine(out, 0); }
  // Once: sets the abort flag and closes the socket, so a read blocked in another thread returns.
  virtual void abort();

  using FStream::readLine;
  // With a limit (0: none): kLineTooLong once more than `maxLength` bytes came without an end.
  int32_t readLine(CmStr& out, int32_t maxLength);
  // The line rule over any stream, for readers that are fed from elsewhere.
  static int32_t readLineFrom(FStream& in, CmStr& out, int32_t maxLength, const std::atomic<bool>* abortFlag);

  // Time-out in milliseconds for connecting and for each read and write; 0 (the default) waits as
  // long as the system does.
  void setTimeout(int32_t milliseconds) { timeout = milliseconds; }

  bool isConnected() const { return connected; }
  bool isAborted() const { return aborted.load(std::memory_order_acquire); }
  // For readers that read this stream through readLineFrom.
  const std::atomic<bool>* abortFlag() const { return &aborted; }
  const CmStr& getPeerAddress() const { return peerAddress; }
  uint16_t getPeerPort() const { return peerPort; }
  const CmStr& getLocalAddress() const { return localAddress; }
  uint16_t getLocalPort() const { return localPort; }
  // Every byte read or written is also written to the copy stream (null: none). Keeps a reference.
  void setCopyStream(FStream* stream);
  NSocket* getSocket() const { return socket; }

  // The peer's dotted address (a single blank until it is known) and port.
  void updatePeerAddress();
  // The local port, and as text the first address of the host found by reverse lookup of the
  // local address; empty when either is missing.
  void updateLocalAddress();

  // FStream: reads gather until all bytes came, the peer closed or a receive failed; writes send
  // until all bytes left (-1 when the first send failed). Seeking does nothing (0); tell answers
  // the bytes read; rewind sets that count to 0 without touching the connection.
  int64_t read(void* buffer, int64_t count) override;
  int64_t write(const void* buffer, int64_t count) override;
  int64_t seek(int64_t position, int32_t mode) override;
  int64_t tell() override { return bytesRead; }
  void rewind() override { bytesRead = 0; }
  // A stream is usable while it has a socket that was not closed.
  bool isValid() override;

 protected:
  // The new socket for `connect`: a stream socket here, a datagram socket for NUDPStream.
  virtual int32_t socketType() const;
  // Puts a new socket in place of the old one (which is released), under the lock `abort` takes.
  void replaceSocket(NSocket* next);
  void toCopyStream(const void* bytes, int64_t count);

  NSocket* socket = nullptr;
  std::atomic<bool> aborted{false};
  bool connected = false;
  CmStr peerAddress;
  uint16_t peerPort = 0;
  CmStr localAddress;
  uint16_t localPort = 0;
  int64_t bytesRead = 0;
  FStream* copyStream = nullptr;
  int32_t timeout = 0;

 private:
  std::mutex socketLock;  // guards the socket pointer against `abort` from another thread
};

class NUDPStream : public NStream {
 public:
  CM_DECLARE_CLASS(NUDPStream, NStream)

  NUDPStream() = default;
  NUDPStream(const NUDPStream& other) = default;

 protected:
  int32_t socketType() const override;
};
