// Ways a driver hands over a system-exclusive message of 1 KB: the pieces, one driver read (or
// JACK event) each, and what must come out of them: whole messages, and the short messages
// (real-time ones, a status that cut a message short) in their order.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace sysex_splits {

using Bytes = std::vector<uint8_t>;

// F0, a non-commercial id, data counting up, F7: `size` bytes in all.
inline Bytes message(size_t size = 1024) {
  Bytes bytes(size);
  bytes[0] = 0xF0;
  bytes[1] = 0x7D;
  for (size_t i = 2; i + 1 < size; ++i) bytes[i] = static_cast<uint8_t>(i & 0x7F);
  bytes[size - 1] = 0xF7;
  return bytes;
}

inline Bytes slice(const Bytes& bytes, size_t from, size_t to) {
  return Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(from), bytes.begin() + static_cast<std::ptrdiff_t>(to));
}

inline Bytes joined(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

struct Split {
  std::string name;
  std::vector<Bytes> pieces;
  std::vector<Bytes> whole;  // the system-exclusive messages delivered
  std::vector<Bytes> other;  // every other message delivered
};

inline void PrintTo(const Split& split, std::ostream* out) { *out << split.name; }

// `longest`: the longest message the layer keeps; the too-long case goes past it.
inline std::vector<Split> splits(size_t longest) {
  const Bytes m = message();
  std::vector<Split> out;
  Split bytewise{"ByteWise", {}, {m}, {}};
  for (uint8_t byte : m) bytewise.pieces.push_back({byte});
  out.push_back(bytewise);
  out.push_back({"ThreePieces", {slice(m, 0, 300), slice(m, 300, 700), slice(m, 700, m.size())}, {m}, {}});
  // Clock and active sensing inside pieces, a start on a piece of its own: they go on at once,
  // the message stays whole without them.
  out.push_back({"RealTimeInside",
                 {joined({slice(m, 0, 100), {0xF8}, slice(m, 100, 400)}), {0xFA},
                  joined({slice(m, 400, 600), {0xFE}, slice(m, 600, m.size())})},
                 {m},
                 {{0xF8}, {0xFA}, {0xFE}}});
  // A note-on ends the message unfinished (a cable pulled during a dump): nothing of it is
  // delivered, and the next message comes whole.
  out.push_back({"CutShortByAStatus",
                 {slice(m, 0, 500), {0x90, 0x3C, 0x64}, slice(m, 0, 512), slice(m, 512, m.size())},
                 {m},
                 {{0x90, 0x3C, 0x64}}});
  // Longer than one of the host's 8 KB buffers: it goes on in several, one after the other.
  const Bytes longer = message(20000);
  Split several{"LongerThanABuffer", {}, {longer}, {}};
  for (size_t at = 0; at < longer.size(); at += 3000)
    several.pieces.push_back(slice(longer, at, std::min(longer.size(), at + 3000)));
  out.push_back(several);
  // Longer than the layer keeps: dropped whole; a note after it and the next message come through.
  const Bytes tooLong = message(longest + 1000);
  Split overlong{"TooLong", {}, {m}, {{0x80, 0x3C, 0x00}}};
  for (size_t at = 0; at < tooLong.size(); at += 4000)
    overlong.pieces.push_back(slice(tooLong, at, std::min(tooLong.size(), at + 4000)));
  overlong.pieces.push_back({0x80, 0x3C, 0x00});
  overlong.pieces.push_back(m);
  out.push_back(overlong);
  return out;
}

}  // namespace sysex_splits
