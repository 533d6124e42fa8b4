// Stand-in until the sockets subsystem is built.
// NStream: a stream over a connected socket; typed values travel big-endian. This build has no
// socket layer yet, so connecting always fails and the stream carries no bytes.
#pragma once

#include <cstdint>

#include "framework/core/FStream.h"

class NStream : public FStream {
 public:
  CM_DECLARE_CLASS(NStream, FStream)

  NStream() { byteOrder = 1; }
  NStream(const NStream& other) = default;

  // protocol 6 is TCP. Always false here.
  virtual bool connect(const char* host, uint16_t port, int32_t protocol);
  virtual bool close() { return false; }
  virtual void abort() {}
  bool isConnected() const { return false; }

  int64_t read(void* buffer, int64_t count) override;
  int64_t write(const void* buffer, int64_t count) override;
  int64_t seek(int64_t position, int32_t mode) override;
  int64_t tell() override { return 0; }
  void rewind() override {}
  bool isValid() override { return false; }
};
