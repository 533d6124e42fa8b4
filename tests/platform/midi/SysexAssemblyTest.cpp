// A system-exclusive message reaches an input of the multimedia MIDI layer in pieces, one
// driver read each, fed through a virtual port down the road the sequencer's chunks take: it is
// handed on whole or not at all, with real-time bytes inside it passed on as their own messages.
#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "platform/midi/MidiLoopback.h"
#include "platform/midi/Mme.h"
#include "platform/midi/SysexAssembler.h"
#include "tests/platform/midi/SysexSplits.h"

namespace {

using sysex_splits::Bytes;

// What an opened input handed back: the system-exclusive buffers joined into messages (one may
// take several buffers), and the short messages.
struct Received {
  std::mutex mutex;
  Bytes gathering;
  std::vector<Bytes> whole;
  std::vector<Bytes> other;

  static void callback(plat::mme::HMIDIIN handle, uint32_t message, uintptr_t instance, uintptr_t param1, uintptr_t) {
    auto& me = *reinterpret_cast<Received*>(instance);
    std::lock_guard<std::mutex> held(me.mutex);
    if (message == plat::mme::MIM_DATA) {
      const auto status = static_cast<uint8_t>(param1);
      const size_t length = status >= 0xF8 ? 1 : (status & 0xE0) == 0xC0 ? 2 : 3;
      Bytes bytes;
      for (size_t i = 0; i < length; ++i) bytes.push_back(static_cast<uint8_t>(param1 >> (8 * i)));
      me.other.push_back(bytes);
      return;
    }
    if (message != plat::mme::MIM_LONGDATA) return;
    auto* header = reinterpret_cast<plat::mme::MIDIHDR*>(param1);
    const auto* data = reinterpret_cast<const uint8_t*>(header->lpData);
    me.gathering.insert(me.gathering.end(), data, data + header->dwBytesRecorded);
    if (!me.gathering.empty() && me.gathering.back() == 0xF7) me.whole.push_back(std::exchange(me.gathering, {}));
    if (header->dwBytesRecorded) plat::mme::midiInAddBuffer(handle, header, sizeof *header);
  }
};

class SysexAssemblyTest : public testing::TestWithParam<sysex_splits::Split> {};

TEST_P(SysexAssemblyTest, ReachesTheInputWholeOrNotAtAll) {
  const sysex_splits::Split& split = GetParam();
  plat::mme::loopback::useSequencer(false);
  const std::string name = "pieces " + split.name;
  ASSERT_TRUE(plat::mme::loopback::addPort(name.c_str(), plat::mme::loopback::Direction::kInput));
  uint32_t device = 0;
  const uint32_t count = plat::mme::midiInGetNumDevs();
  for (plat::mme::MIDIINCAPSA caps{}; device < count; ++device)
    if (plat::mme::midiInGetDevCapsA(device, &caps, sizeof caps) == plat::mme::MMSYSERR_NOERROR && name == caps.szPname) break;
  ASSERT_LT(device, count);

  Received received;
  plat::mme::HMIDIIN input = nullptr;
  ASSERT_EQ(plat::mme::midiInOpen(&input, device, reinterpret_cast<uintptr_t>(&Received::callback),
                            reinterpret_cast<uintptr_t>(&received), plat::mme::CALLBACK_FUNCTION),
            plat::mme::MMSYSERR_NOERROR);
  // As the host's device gives them: a few buffers of 8 KB, each given back as it comes.
  std::vector<std::vector<char>> buffers(4, std::vector<char>(8192));
  std::vector<plat::mme::MIDIHDR> headers(buffers.size());
  for (size_t i = 0; i < headers.size(); ++i) {
    headers[i].lpData = buffers[i].data();
    headers[i].dwBufferLength = static_cast<uint32_t>(buffers[i].size());
    ASSERT_EQ(plat::mme::midiInPrepareHeader(input, &headers[i], sizeof headers[i]), plat::mme::MMSYSERR_NOERROR);
    ASSERT_EQ(plat::mme::midiInAddBuffer(input, &headers[i], sizeof headers[i]), plat::mme::MMSYSERR_NOERROR);
  }
  ASSERT_EQ(plat::mme::midiInStart(input), plat::mme::MMSYSERR_NOERROR);
  for (const Bytes& piece : split.pieces) ASSERT_TRUE(plat::mme::loopback::feed(name.c_str(), piece));
  ASSERT_TRUE(plat::mme::loopback::waitDelivered(60000));
  {
    std::lock_guard<std::mutex> held(received.mutex);
    EXPECT_EQ(received.whole, split.whole);
    EXPECT_EQ(received.other, split.other);
    EXPECT_TRUE(received.gathering.empty()) << "a buffer of " << received.gathering.size() << " bytes without its F7";
  }
  plat::mme::midiInReset(input);
  for (plat::mme::MIDIHDR& header : headers) plat::mme::midiInUnprepareHeader(input, &header, sizeof header);
  EXPECT_EQ(plat::mme::midiInClose(input), plat::mme::MMSYSERR_NOERROR);
  plat::mme::loopback::removeAll();
  plat::mme::loopback::useSequencer(true);
}

INSTANTIATE_TEST_SUITE_P(Splits, SysexAssemblyTest,
                         testing::ValuesIn(sysex_splits::splits(plat::midi::SysexAssembler::kDefaultCapacity)),
                         [](const testing::TestParamInfo<sysex_splits::Split>& info) { return info.param.name; });

// The assembler by itself, at the edges of its store: a message that fills it to the last byte
// is whole, one byte more is too long; a status cuts a message short and is the caller's; a loss
// inside a message drops it.
TEST(SysexAssemblerTest, KeepsWhatFitsAndCountsWhatItGivesUp) {
  plat::midi::SysexAssembler assembler(8);
  using Step = plat::midi::SysexAssembler::Step;
  auto feed = [&](const Bytes& bytes) {
    std::vector<Step> steps;
    for (uint8_t byte : bytes) steps.push_back(assembler.take(byte));
    return steps;
  };
  EXPECT_EQ(feed({0xF0, 1, 2, 3, 4, 5, 6, 0xF7}).back(), Step::kComplete);
  EXPECT_EQ(Bytes(assembler.data(), assembler.data() + assembler.size()), (Bytes{0xF0, 1, 2, 3, 4, 5, 6, 0xF7}));
  EXPECT_EQ(feed({0xF0, 1, 2, 3, 4, 5, 6, 7, 0xF7}).back(), Step::kTaken);
  EXPECT_EQ(assembler.countTooLong(), 1u);
  EXPECT_EQ(feed({0xF0, 1, 0xF8, 2, 0x90}), (std::vector<Step>{Step::kTaken, Step::kTaken, Step::kNotMine, Step::kTaken,
                                                               Step::kNotMine}));
  EXPECT_EQ(assembler.countAborted(), 1u);
  EXPECT_FALSE(assembler.inMessage());
  // Outside a message data bytes and a lone F7 are the caller's.
  EXPECT_EQ(feed({0x3C, 0xF7}), (std::vector<Step>{Step::kNotMine, Step::kNotMine}));
  // Bytes lost inside a message: what follows the hole, its F7 among it, completes nothing.
  feed({0xF0, 1, 2});
  assembler.lostBytes();
  EXPECT_EQ(feed({5, 6, 0xF7}), (std::vector<Step>{Step::kNotMine, Step::kNotMine, Step::kNotMine}));
  EXPECT_EQ(assembler.countAborted(), 2u);
  // Between messages a loss costs nothing.
  assembler.lostBytes();
  EXPECT_EQ(assembler.countAborted(), 2u);
  EXPECT_EQ(feed({0xF0, 1, 0xF7}).back(), Step::kComplete);
}

}  // namespace
