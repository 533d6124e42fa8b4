// The Standard MIDI File reader: times across a tempo change and two tracks, running status,
// skipped system-exclusive and meta events, and the files it refuses.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/system/MidiFile.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Builds small format 1 files in memory from raw track bytes and feeds them to the parser,
// comparing messages and times or expecting a refusal. Lengths and the division are written high
// byte first, and the track count fits one byte, so at most 255 tracks.
Bytes smf(uint16_t division, const std::vector<Bytes>& tracks) {
  Bytes out = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, static_cast<uint8_t>(tracks.size()),
               static_cast<uint8_t>(division >> 8), static_cast<uint8_t>(division)};
  for (const Bytes& track : tracks) {
    const auto n = static_cast<uint32_t>(track.size());
    out.insert(out.end(), {'M', 'T', 'r', 'k', static_cast<uint8_t>(n >> 24), static_cast<uint8_t>(n >> 16),
                           static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n)});
    out.insert(out.end(), track.begin(), track.end());
  }
  return out;
}

TEST(MidiFileTest, MessagesInTimeOrderWithTempoChanges) {
  // 96 ticks a quarter; 0.5 s a quarter, then 0.25 s from tick 96 on.
  const Bytes first = {0x00, 0x90, 60, 100,  0x60, 0xFF, 0x51, 0x03, 0x03, 0xD0, 0x90,  0x00, 0xF0, 0x02, 0x7E, 0xF7,
                       0x60, 60,   0,   0x00, 0xFF, 0x2F, 0x00};
  // The delta time takes two bytes of seven bits each: 1 * 128 + 64 = 192.
  const Bytes second = {0x81, 0x40, 0xC3, 0x05};  // tick 192: a program change, one data byte
  std::vector<plat::sys::MidiFileMessage> got;
  const Bytes file = smf(96, {first, second});
  ASSERT_TRUE(plat::sys::parseMidiFile(file.data(), file.size(), got));
  ASSERT_EQ(got.size(), 3u);
  struct Expected {
    double seconds;
    uint8_t b0, b1, b2;
  };
  // Tick 192 is 96 ticks at 0.5 s a quarter plus 96 at 0.25 s, so 0.75 s. The second message has
  // no status byte: 0x90 carries over the tempo and system-exclusive events. At equal times the
  // first track comes first.
  const Expected expected[] = {{0.0, 0x90, 60, 100}, {0.75, 0x90, 60, 0}, {0.75, 0xC3, 5, 0}};
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_DOUBLE_EQ(got[i].seconds, expected[i].seconds) << i;
    EXPECT_EQ(Bytes(got[i].bytes, got[i].bytes + 3), (Bytes{expected[i].b0, expected[i].b1, expected[i].b2})) << i;
  }
}

TEST(MidiFileTest, RefusesWhatIsNoTickFile) {
  const Bytes notes = {0x00, 0x90, 60, 100};
  Bytes noHeader = smf(96, {notes});
  noHeader[0] = 'X';
  // The set top bit marks a division in SMPTE frames instead of ticks a quarter.
  const Bytes smpte = smf(0xE728, {notes});
  const Bytes zeroDivision = smf(0, {notes});
  // Starts with a data byte while no running status exists yet.
  const Bytes dataFirst = smf(96, {{0x00, 60, 100}});
  for (const Bytes& file : {noHeader, smpte, zeroDivision, dataFirst, Bytes{'M', 'T', 'h', 'd'}}) {
    // Filled beforehand, so the check below proves that a refusal empties the list.
    std::vector<plat::sys::MidiFileMessage> got = {{1.0, {0x90, 1, 1}}};
    EXPECT_FALSE(plat::sys::parseMidiFile(file.data(), file.size(), got));
    EXPECT_TRUE(got.empty());
  }
}

}  // namespace
