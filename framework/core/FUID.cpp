// FUID construction, generation and its two text forms.
#include "framework/core/FUID.h"

#include <sys/random.h>

#include <cstdio>
#include <cstring>

#include "platform/com/ComServer.h"

// Holds a 16-byte id and converts it between four 32-bit words, a GUID record, 32 plain hex digits
// and the braced registry form. Both parsers go through hexPrefix and readPairs, and an id is
// valid once one byte is nonzero.
FUID::FUID() : id{} {}

FUID::FUID(uint32_t w1, uint32_t w2, uint32_t w3, uint32_t w4) : id{} {
  id.Data1 = w1;
  id.Data2 = static_cast<uint16_t>(w2 >> 16);
  id.Data3 = static_cast<uint16_t>(w2 & 0xFFFF);
  for (int i = 0; i < 4; ++i) {
    // The most significant byte comes first whatever the host byte order: w3 0xA492A51E fills
    // Data4 with A4, 92, A5, 1E.
    id.Data4[i] = static_cast<uint8_t>(w3 >> (24 - 8 * i));
    id.Data4[4 + i] = static_cast<uint8_t>(w4 >> (24 - 8 * i));
  }
}

FUID::FUID(const GUID* record) : id{} {
  if (record) id = *record;
}

FUID& FUID::operator=(const GUID& record) {
  id = record;
  return *this;
}

bool FUID::generate() {
  GUID fresh;
  size_t have = 0;
  auto* out = reinterpret_cast<uint8_t*>(&fresh);
  // getrandom may deliver fewer bytes than asked, so the loop continues at the offset reached; id
  // is assigned only after the record is full.
  while (have < sizeof fresh) {
    ssize_t got = getrandom(out + have, sizeof fresh - have, 0);
    if (got <= 0) return false;
    have += static_cast<size_t>(got);
  }
  // Only the top four bits are replaced: 0xABCD becomes 0x4BCD.
  fresh.Data3 = static_cast<uint16_t>((fresh.Data3 & 0x0FFF) | 0x4000);  // version 4
  fresh.Data4[0] = static_cast<uint8_t>((fresh.Data4[0] & 0x3F) | 0x80);  // RFC 4122 variant
  id = fresh;
  return true;
}

bool FUID::isValid() const {
  const uint8_t* b = bytes();
  for (size_t i = 0; i < sizeof id; ++i)
    if (b[i]) return true;
  return false;
}

namespace {

// Reads like the C library's "%x": leading hex digits, stopping at the first other character.
uint32_t hexPrefix(const char* text, int count) {
  uint32_t value = 0;
  for (int i = 0; i < count; ++i) {
    const char c = text[i];
    int digit;
    if (c >= '0' && c <= '9') digit = c - '0';
    else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    else break;
    value = (value << 4) | static_cast<uint32_t>(digit);
  }
  return value;
}

void hexBytes(const uint8_t* bytes, int count, char* out) {
  // Each call writes two digits and a terminator that the next pair overwrites, so out needs 2 *
  // count + 1 bytes.
  for (int i = 0; i < count; ++i) std::snprintf(out + 2 * i, 3, "%02X", bytes[i]);
}

void readPairs(const char* text, uint8_t* out, int count) {
  for (int i = 0; i < count; ++i) out[i] = static_cast<uint8_t>(hexPrefix(text + 2 * i, 2));
}

}  // namespace

void FUID::toString(char* buffer) const {
  if (!buffer) return;
  char tail[17];
  hexBytes(id.Data4, 8, tail);
  std::snprintf(buffer, 33, "%08X%04X%04X%s", id.Data1, unsigned(id.Data2), unsigned(id.Data3), tail);
}

bool FUID::fromString(const char* text) {
  // Length alone decides success; a non-hex character just ends its own field early.
  if (!text || std::strlen(text) != 32) return false;
  id.Data1 = hexPrefix(text, 8);
  id.Data2 = static_cast<uint16_t>(hexPrefix(text + 8, 4));
  id.Data3 = static_cast<uint16_t>(hexPrefix(text + 12, 4));
  readPairs(text + 16, id.Data4, 8);
  return true;
}

void FUID::toRegistryString(char* buffer) const { plat::com::guidToString(id, buffer); }

bool FUID::fromRegistryString(const char* text) {
  if (!text || std::strlen(text) != 38) return false;
  // The brace and dashes sit at 0, 9, 14, 19, 24 and 37, so the fields start at 1, 10, 15, 20 and
  // 25.
  id.Data1 = hexPrefix(text + 1, 8);
  id.Data2 = static_cast<uint16_t>(hexPrefix(text + 10, 4));
  id.Data3 = static_cast<uint16_t>(hexPrefix(text + 15, 4));
  readPairs(text + 20, id.Data4, 2);
  readPairs(text + 25, id.Data4 + 2, 6);
  return true;
}
