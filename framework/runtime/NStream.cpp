// Stand-in until the sockets subsystem is built.
#include "framework/runtime/NStream.h"

CM_DEFINE_CLASS(NStream, FStream)

bool NStream::connect(const char* host, uint16_t port, int32_t protocol) {
  (void)host;
  (void)port;
  (void)protocol;
  return false;
}

int64_t NStream::read(void* buffer, int64_t count) {
  (void)buffer;
  (void)count;
  return 0;
}

int64_t NStream::write(const void* buffer, int64_t count) {
  (void)buffer;
  (void)count;
  return 0;
}

int64_t NStream::seek(int64_t position, int32_t mode) {
  (void)position;
  (void)mode;
  return -1;
}
