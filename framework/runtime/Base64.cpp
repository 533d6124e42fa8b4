// Base64 over CmStr texts.
#include "framework/runtime/Base64.h"

#include <string>

#include "framework/core/CmStr.h"

namespace {

// The position of a character is its 6-bit value; valueOf is the inverse and must change with it.
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Answers -1 for "=" too, so the decoder has to tell padding positions apart before it calls this.
int valueOf(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

}  // namespace

bool base64Encode(CmStr& text) {
  const int32_t n = text.length();
  if (n == 0) return false;
  const auto* in = reinterpret_cast<const unsigned char*>(text.text());
  // Checked in full before any output is built, so a refusal leaves the text as it was.
  for (int32_t i = 0; i < n; ++i)
    if (in[i] >= 0x80) return false;
  std::string out;
  out.reserve(static_cast<size_t>((n + 2) / 3 * 4));
  for (int32_t i = 0; i < n; i += 3) {
    const uint32_t b0 = in[i];
    // Bytes missing from the last group count as 0. "A" (0x41) gives the group 0x410000, whose
    // first two indices are both 16, so the result is "QQ==".
    const uint32_t b1 = i + 1 < n ? in[i + 1] : 0;
    const uint32_t b2 = i + 2 < n ? in[i + 2] : 0;
    const uint32_t group = (b0 << 16) | (b1 << 8) | b2;
    out.push_back(kAlphabet[(group >> 18) & 63]);
    out.push_back(kAlphabet[(group >> 12) & 63]);
    out.push_back(i + 1 < n ? kAlphabet[(group >> 6) & 63] : '=');
    out.push_back(i + 2 < n ? kAlphabet[group & 63] : '=');
  }
  text = out.c_str();
  return true;
}

bool base64Decode(CmStr& text) {
  const int32_t n = text.length();
  if (n % 4 != 0) return false;
  const char* in = text.text();
  int32_t padding = 0;
  if (n > 0 && in[n - 1] == '=') padding = (n > 1 && in[n - 2] == '=') ? 2 : 1;
  std::string out;
  for (int32_t i = 0; i < n; i += 4) {
    uint32_t group = 0;
    for (int32_t k = 0; k < 4; ++k) {
      const int32_t at = i + k;
      int value;
      if (at >= n - padding) {
        value = 0;  // a padding position; '=' appears nowhere else
        if (in[at] != '=') return false;
      } else {
        value = valueOf(in[at]);
        if (value < 0) return false;
      }
      group = (group << 6) | static_cast<uint32_t>(value);
    }
    // Only the last group is shortened: "QQ==" has two padding characters and yields 3 - 2 = 1
    // byte.
    const int32_t bytes = i + 4 == n ? 3 - padding : 3;
    for (int32_t k = 0; k < bytes; ++k) {
      const auto byte = static_cast<unsigned char>((group >> (16 - 8 * k)) & 0xFF);
      // A 0 byte would end the text early when it is assigned from c_str() below.
      if (byte >= 0x80 || byte == 0) return false;
      out.push_back(static_cast<char>(byte));
    }
  }
  text = out.c_str();
  return true;
}
