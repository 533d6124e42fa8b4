// The music buffer the JACK MIDI device packs and reads: events read back as packed, times
// from the first event's, alignment, a full buffer refusing the event, and reading again.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/midi/DirectMusic.h"

namespace {

using MidiBytes = std::vector<uint8_t>;

struct Event {
  plat::dmus::REFERENCE_TIME time;
  uint32_t group;
  MidiBytes bytes;
  bool operator==(const Event&) const = default;
};

std::vector<Event> readAll(plat::dmus::MusicBuffer& buffer) {
  std::vector<Event> out;
  plat::dmus::REFERENCE_TIME time = 0;
  uint32_t group = 0, count = 0;
  const uint8_t* data = nullptr;
  while (buffer.GetNextEvent(&time, &group, &count, &data) == S_OK) out.push_back({time, group, MidiBytes(data, data + count)});
  return out;
}

TEST(MusicBufferTest, EventsReadBackAsPacked) {
  plat::dmus::MusicBuffer buffer;
  ASSERT_EQ(buffer.PackStructured(10'000'100, 1, 0x00643C90), S_OK);  // note-on: 3 bytes
  ASSERT_EQ(buffer.PackStructured(10'000'200, 1, 0x000005C0), S_OK);  // program change: 2
  ASSERT_EQ(buffer.PackStructured(10'000'300, 1, 0x000000F8), S_OK);  // clock: 1
  const uint8_t sysex[] = {0xF0, 0x43, 0x10, 0x4C, 0x00, 0x00, 0x7E, 0x00, 0xF7};
  ASSERT_EQ(buffer.PackUnstructured(10'000'000, 0, sizeof sysex, sysex), S_OK);  // before the start: negative delta
  const std::vector<Event> expected = {{10'000'100, 1, {0x90, 0x3C, 0x64}},
                                       {10'000'200, 1, {0xC0, 0x05}},
                                       {10'000'300, 1, {0xF8}},
                                       {10'000'000, 0, MidiBytes(sysex, sysex + sizeof sysex)}};
  EXPECT_EQ(readAll(buffer), expected);
  EXPECT_EQ(buffer.GetStartTime(), 10'000'100);
  uint32_t used = 0;
  ASSERT_EQ(buffer.GetUsedBytes(&used), S_OK);
  EXPECT_EQ(used, 32u + 32u + 32u + 40u);  // each a 24-byte header and its bytes, rounded up to 8
  EXPECT_EQ(readAll(buffer), std::vector<Event>{});
  buffer.ResetReadPtr();
  EXPECT_EQ(readAll(buffer), expected);
  buffer.Flush();
  EXPECT_EQ(readAll(buffer), std::vector<Event>{});
}

TEST(MusicBufferTest, FullBufferRefusesTheEventAndKeepsTheRest) {
  plat::dmus::MusicBuffer buffer(64);
  const MidiBytes block(17, 0x11);
  EXPECT_EQ(buffer.PackUnstructured(5, 0, static_cast<uint32_t>(block.size()), block.data()), S_OK);  // 48 bytes
  EXPECT_EQ(buffer.PackStructured(6, 0, 0x90), plat::dmus::DMUS_E_BUFFER_FULL);
  EXPECT_EQ(buffer.PackUnstructured(7, 0, 0, nullptr), plat::dmus::DMUS_E_BUFFER_FULL);
  EXPECT_EQ(readAll(buffer), (std::vector<Event>{{5, 0, block}}));
}

}  // namespace
