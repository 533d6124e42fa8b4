// HostText: a roomy scratch buffer that an operation writes into; on leaving
// scope the text is copied to the host's buffer cut to the limit the ABI gives
// that buffer, so a long name can never overrun it.
#pragma once

#include <cstdint>
#include <cstring>

class HostText {
 public:
  HostText(void* destination, int32_t limit) : destination(static_cast<char*>(destination)), limit(limit) {
    std::memset(scratch, 0, sizeof(scratch));
  }
  ~HostText() {
    size_t n = strnlen(scratch, sizeof(scratch) - 1);
    if (n > static_cast<size_t>(limit - 1)) n = static_cast<size_t>(limit - 1);
    std::memcpy(destination, scratch, n);
    destination[n] = 0;
  }
  HostText(const HostText&) = delete;
  HostText& operator=(const HostText&) = delete;

  char* buffer() { return scratch; }

 private:
  char* destination;
  int32_t limit;
  char scratch[512];
};
