// UTF-8 helpers shared by the console screens.
#include "platform/console/ConsoleScreen.h"

namespace plat::con {

// `out` needs room for 4 bytes and gets no terminator. U+20AC takes the three-byte branch and
// gives E2 82 AC.
int32_t encodeUtf8(char32_t c, char* out) {
  if (c < 0x80) {
    out[0] = static_cast<char>(c);
    return 1;
  }
  if (c < 0x800) {
    out[0] = static_cast<char>(0xC0 | (c >> 6));
    out[1] = static_cast<char>(0x80 | (c & 0x3F));
    return 2;
  }
  if (c < 0x10000) {
    out[0] = static_cast<char>(0xE0 | (c >> 12));
    out[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (c & 0x3F));
    return 3;
  }
  out[0] = static_cast<char>(0xF0 | ((c >> 18) & 0x07));
  out[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
  out[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
  out[3] = static_cast<char>(0x80 | (c & 0x3F));
  return 4;
}

// `at` must be below `length` on entry, since the lead byte is read before a check.
char32_t decodeUtf8(const char* text, int32_t length, int32_t& at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  ++at;
  if (lead < 0x80) return lead;
  // The lead byte's high bits give the number of bytes that follow; a stray continuation byte
  // gives -1.
  const int32_t more = (lead >> 5) == 6 ? 1 : (lead >> 4) == 14 ? 2 : (lead >> 3) == 30 ? 3 : -1;
  if (more < 0 || at + more > length) return U'\uFFFD';
  char32_t c = lead & (0x3F >> more);
  for (int32_t i = 0; i < more; ++i) {
    const auto next = static_cast<unsigned char>(text[at + i]);
    // `at` has moved past the lead byte only, so decoding resumes at this byte.
    if ((next & 0xC0) != 0x80) return U'\uFFFD';
    c = (c << 6) | (next & 0x3F);
  }
  at += more;
  return c;
}

}  // namespace plat::con
