// The effect rack: slots, chain, sums into buses, and its 'VsFx' record.
#include <cstring>
#include <vector>

#include "engine/effects/EffectRack.h"
#include "engine/effects/VsEffectPreset.h"
#include "support/VstMemoryStream.h"
#include "tests/engine/effects/EffectFixtures.h"

using namespace effects_test;

namespace {

// Sends short blocks of constant samples through effect racks, so that expected outputs can be
// worked out by hand, and then takes racks through their binary record and back. Probe effects
// count the calls they get and scale the signal by 1 plus their parameter 0. A slot placed in a
// rack hands over its reference, so a test that inspects one after its removal takes a reference
// of its own first. For the records, one helper writes a rack to bytes, one reads bytes into a
// rack and reports where reading stopped, and a maker builds records with unknown names, wrong
// tags or false counts.
struct Block {
  std::vector<float> left, right;
  explicit Block(int frames, float l = 1.0f, float r = 2.0f) : left(frames, l), right(frames, r) {}
  // Hands out pointers into the two vectors, so the Block must outlive every use of the buffer.
  StereoBuffer io() { return {left.data(), right.data()}; }
};

// A program's insert rack as the model makes it.
struct InsertRack : EffectRack {
  // Four slots and four sends, with slot 0 routed to bus 0. The plain racks made with (4, 0) have
  // no sends and no bus set.
  InsertRack() : EffectRack(4, 4) { setOutputBus(0, 0); }
};

}  // namespace

TEST(EffectRack, EmptyRackPassesTheBlockAndAddsItOnce) {
  EffectRack rack(4, 0);
  Block io(7), sum(7, 10.0f, 20.0f);
  StereoBuffer target = sum.io();
  // With no effect the input goes through unchanged and is added to what the target holds: 10 + 1
  // = 11 on the left, 20 + 2 = 22 on the right.
  rack.processChain(io.io(), &target, 7, 120.0, 0.0);
  EXPECT_EQ(io.left[6], 1.0f);
  EXPECT_EQ(sum.left[6], 11.0f);
  EXPECT_EQ(sum.right[0], 22.0f);
  // A channel whose two arrays are one array is left alone.
  StereoBuffer shared{io.left.data(), sum.right.data()};
  // Only the left side is shared here. It stays 1 instead of doubling to 2, while the right side
  // is still added: 22 + 2 = 24.
  rack.processChain(io.io(), &shared, 7, 120.0, 0.0);
  EXPECT_EQ(io.left[3], 1.0f);
  EXPECT_EQ(sum.right[3], 24.0f);
  rack.processChain(io.io(), &target, 0, 120.0, 0.0);
  EXPECT_EQ(sum.left[0], 11.0f);
}

TEST(EffectRack, ChainRunsActiveSlotsInOrderAndSkipsInactiveOnes) {
  EffectRack rack(4, 0);
  ProbeEffect *first = nullptr, *second = nullptr;
  EffectHost* a = probeSlot(&first);
  EffectHost* b = probeSlot(&second);
  a->setParameter(0, 1.0f);  // doubles
  b->setParameter(0, 0.5f);  // times 1.5
  rack.setSlot(0, a);
  // Slot 1 stays empty, so the chain has to step over a gap to reach the second effect.
  rack.setSlot(2, b);
  EXPECT_EQ(rack.filledCount(), 2);
  // Filled and active are separate states: a slot placed in the rack does nothing until it is
  // switched on.
  EXPECT_FALSE(rack.hasActiveEffect());
  Block io(5);
  rack.processChain(io.io(), nullptr, 5, 120.0, 0.0);
  EXPECT_EQ(io.left[0], 1.0f);
  rack.setSlotActive(0, true);
  EXPECT_TRUE(rack.hasActiveEffect());
  EXPECT_TRUE(rack.isSlotActive(0));
  EXPECT_FALSE(rack.isSlotActive(2));
  rack.setSlotActive(2, true);
  EXPECT_TRUE(rack.isSlotActive(2));
  rack.processChain(io.io(), nullptr, 5, 120.0, 0.0);
  // 1 * 2 * 1.5 = 3 on the left and 2 * 2 * 1.5 = 6 on the right.
  EXPECT_EQ(io.left[4], 3.0f);
  EXPECT_EQ(io.right[4], 6.0f);
  // One call, not two: the earlier pass, with both slots inactive, never reached the effect.
  EXPECT_EQ(first->processCalls.load(), 1);
}

TEST(EffectRack, ProcessSlotPassesEmptyEntriesAndStopsAtInactiveOnes) {
  EffectRack rack(4, 0);
  rack.setSlot(1, probeSlot());
  Block io(4), sum(4, 0.0f, 0.0f);
  StereoBuffer target = sum.io();
  // An empty entry acts as a wire: the block is unchanged and still added to the target, 0 + 1 =
  // 1.
  rack.processSlot(0, io.io(), &target, 4, 120.0, 0.0);
  EXPECT_EQ(sum.left[0], 1.0f);
  // A filled but inactive slot adds nothing to the target, unlike an empty one.
  rack.processSlot(1, io.io(), &target, 4, 120.0, 0.0);
  EXPECT_EQ(sum.left[0], 1.0f);
  EXPECT_EQ(io.left[0], 1.0f);
  rack.setSlotActive(1, true);
  // The effect works in place, 1 * 1.5 = 1.5, and that result is added to the target: 1 + 1.5 =
  // 2.5.
  rack.processSlot(1, io.io(), &target, 4, 120.0, 0.0);
  EXPECT_EQ(io.left[0], 1.5f);
  EXPECT_EQ(sum.left[0], 2.5f);
}

TEST(EffectRack, SlotIndicesOutsideTheRackChangeNothing) {
  EffectRack rack(4, 0);
  for (int index : {4, -1}) {
    EffectHost* slot = probeSlot();
    // A second reference keeps the slot alive whatever the rack does with the first. A refused
    // index takes over no reference, so both are released here.
    slot->addRef();
    rack.setSlot(index, slot);
    EXPECT_EQ(rack.filledCount(), 0);
    slot->release();
    slot->release();
  }
  rack.setSlot(3, probeSlot());
  rack.setSlot(3, nullptr);
  // Clearing a slot that is already empty is allowed and leaves the count at 0.
  rack.setSlot(3, nullptr);
  EXPECT_EQ(rack.filledCount(), 0);
  EXPECT_EQ(rack.slot(3), nullptr);
  EXPECT_EQ(rack.outputBusAt(4), EffectRack::kNoBus);
  rack.setOutputBus(-1, 2);
  EXPECT_EQ(rack.outputBusAt(0), EffectRack::kNoBus);
}

TEST(EffectRack, SetSlotPreparesAndRateChangesReachEverySlotOnce) {
  EffectRack rack(4, 4);
  ProbeEffect* probe = nullptr;
  // Set while the rack is empty; setSlot must then pass this rate on to the newcomer, which is the
  // first rate call.
  rack.setSampleRate(48000.0f, 256);
  rack.setSlot(0, probeSlot(&probe));
  EXPECT_EQ(probe->rateCalls, 1);
  EXPECT_EQ(probe->currentRate(), 48000.0f);
  // The same rate and block size again must not reach the effect, which would count a second call.
  rack.setSampleRate(48000.0f, 256);
  EXPECT_EQ(probe->rateCalls, 1);
  rack.setSampleRate(96000.0f, 256);
  EXPECT_EQ(probe->rateCalls, 2);
  // A change of block size alone is passed on as well, so the pair is compared and not just the
  // rate.
  rack.setSampleRate(96000.0f, 128);
  EXPECT_EQ(probe->rateCalls, 3);
}

TEST(EffectRack, SendLevelsAndTheirFlag) {
  EffectRack send(4, 0);
  // This rack has no sends, so the level is dropped and reads back as 0.
  send.setSendLevel(2, 0.5f);
  EXPECT_FALSE(send.hasSends());
  EXPECT_EQ(send.sendLevelAt(2), 0.0f);
  InsertRack insert;
  insert.setSendLevel(2, 0.5f);
  EXPECT_TRUE(insert.hasSends());
  // The flag follows the levels in both directions: with the only nonzero send back at 0 it clears
  // again.
  insert.setSendLevel(2, 0.0f);
  EXPECT_FALSE(insert.hasSends());
}

// What controllers ask of the slots waits for the audio thread's next block; of several asks for
// one parameter the newest counts, and a new effect in the slot drops what the old one was asked.
TEST(EffectRack, RequestsWaitForTheBlockWhichAppliesTheNewestOfEach) {
  InsertRack rack;
  ProbeEffect* probe = nullptr;
  rack.setSlot(1, probeSlot(&probe));
  EXPECT_FALSE(rack.applyRequests()) << "nothing was asked";
  rack.requestParameter(1, 0, 0.25f);
  // Replaces the 0.25 still waiting for the same parameter, so the block sees only 0.75. Parameter
  // 2 keeps a request of its own.
  rack.requestParameter(1, 0, 0.75f);
  rack.requestParameter(1, 2, 0.125f);
  rack.requestActive(1, true);
  EXPECT_EQ(probe->getParameter(0), 0.5f) << "the type's default until the block";
  EXPECT_FALSE(rack.hasActiveEffect());
  ASSERT_TRUE(rack.hasRequests());

  EXPECT_TRUE(rack.applyRequests()) << "a slot was switched";
  EXPECT_EQ(probe->getParameter(0), 0.75f);
  EXPECT_EQ(probe->getParameter(2), 0.125f);
  EXPECT_TRUE(rack.slot(1)->isActive());
  EXPECT_TRUE(rack.hasActiveEffect());
  EXPECT_TRUE(rack.isSlotActive(1));
  // The first call came from setSlot, the second from switching on.
  EXPECT_EQ(probe->rateCalls, 2) << "switched on, the effect is reset as by the editor's switch";
  EXPECT_FALSE(rack.hasRequests());
  EXPECT_FALSE(rack.applyRequests());
  Block io(3);
  rack.processChain(io.io(), nullptr, 3, 120.0, 0.0);
  // The applied 0.75 gives a gain of 1.75 on an input of 1.
  EXPECT_EQ(io.left[0], 1.75f);

  // Slots and parameters outside the rack ask nothing.
  rack.requestParameter(4, 0, 1.0f);
  // kParameterCount is one past the last valid index.
  rack.requestParameter(1, InsertEffect::kParameterCount, 1.0f);
  rack.requestActive(-1, false);
  EXPECT_FALSE(rack.hasRequests());

  // Both requests are still waiting when the slot gets its new effect below, which must not
  // inherit them.
  rack.requestParameter(1, 0, 0.0f);
  rack.requestActive(1, false);
  ProbeEffect* replacement = nullptr;
  rack.setSlot(1, probeSlot(&replacement));
  // Read after setSlot, so that writes made while installing the effect are not mistaken for a
  // late request.
  const int written = replacement->parameterCalls;
  EXPECT_FALSE(rack.applyRequests());
  EXPECT_EQ(replacement->getParameter(0), 0.5f);
  EXPECT_EQ(replacement->parameterCalls, written);

  // A bypassed rack counts no effect, whatever a request switches on.
  rack.setBypass(true);
  rack.requestActive(1, true);
  // True because the slot did change; the rack's own flag stays false as long as the bypass is on.
  EXPECT_TRUE(rack.applyRequests());
  EXPECT_TRUE(rack.isSlotActive(1));
  EXPECT_FALSE(rack.hasActiveEffect());
}

TEST(EffectRack, RemoveAllReleasesEverySlot) {
  EffectRack rack(4, 0);
  EffectHost* kept = probeSlot();
  // The rack drops its reference in removeAll; this one keeps the effect alive for the check
  // afterwards.
  kept->addRef();
  rack.setSlot(0, kept);
  rack.setSlot(1, probeSlot());
  rack.setAllActive(true);
  rack.updateHasEffect();
  EXPECT_TRUE(rack.hasActiveEffect());
  rack.removeAll();
  EXPECT_EQ(rack.filledCount(), 0);
  EXPECT_FALSE(rack.hasActiveEffect());
  // Leaving the rack does not switch an effect off.
  EXPECT_TRUE(kept->isActive());
  kept->release();
}

namespace {

// Order 1 is big-endian. The bytes are copied out because the stream ends with the call, and
// EXPECT is used since a gtest ASSERT cannot stand in a function that returns a value.
std::vector<uint8_t> recordOf(EffectRack& rack, int16_t order = 1) {
  VstMemoryStream stream;
  stream.setByteOrder(order);
  EXPECT_TRUE(rack.write(stream));
  return {stream.data(), stream.data() + stream.dataSize()};
}

int32_t bigEndianAt(const std::vector<uint8_t>& bytes, size_t at) {
  // The bytes are widened to unsigned first, so that shifting into the top bit is well defined.
  // The caller must make sure that four bytes exist at the offset.
  return static_cast<int32_t>((uint32_t(bytes[at]) << 24) | (uint32_t(bytes[at + 1]) << 16) |
                              (uint32_t(bytes[at + 2]) << 8) | bytes[at + 3]);
}

// The position is reported after a failed read too, which the tests of refused records rely on.
bool readInto(EffectRack& rack, std::vector<uint8_t> bytes, int64_t* position = nullptr) {
  VstMemoryStream stream(bytes.data(), static_cast<int64_t>(bytes.size()));
  stream.setDataSize(static_cast<int64_t>(bytes.size()));
  stream.setByteOrder(1);
  const bool ok = rack.read(stream);
  if (position) *position = stream.tell();
  return ok;
}

// A hand-made record: entries of (name or null, active, values) then the sends.
struct RecordMaker {
  VstMemoryStream stream;
  // The second word is a placeholder for the size, which finish() fills in. The slot count is
  // written as given and not held against the number of slot() calls, so a record can lie about
  // it.
  RecordMaker(int32_t slots) {
    stream.setByteOrder(1);
    stream.writeInt32(EffectRack::kTag);
    stream.writeInt32(0);
    stream.writeInt32(1);
    stream.writeInt32(slots);
  }
  // A filled entry is a 1, the name, the active word, a whole preset with its own tag and name,
  // and the bus. An empty one is just a 0 and the bus, 8 bytes.
  void slot(const char* name, bool on, int32_t count, int32_t bus, int32_t tag = VsEffectPreset::kTag) {
    stream.writeInt32(name ? 1 : 0);
    if (name) {
      stream.writeText(name, true);
      stream.writeInt32(on ? 1 : 0);
      stream.writeInt32(tag);
      stream.writeText(name, true);
      stream.writeInt32(count);
      for (int i = 0; i < count; ++i) stream.writeFloat(0.25f);
    }
    stream.writeInt32(bus);
  }
  // Call this last: it writes the two words after the slots, the sends at 8 bytes each, and then
  // goes back to offset 4 for the size. That size leaves out the tag and itself, hence end - 8. A
  // negative count is written but adds no sends.
  std::vector<uint8_t> finish(int32_t sends, float level = 0.0f) {
    stream.writeInt32(0);
    stream.writeInt32(0);
    stream.writeInt32(sends);
    for (int j = 0; j < sends; ++j) {
      stream.writeFloat(level);
      stream.writeInt32(0);
    }
    const int64_t end = stream.tell();
    stream.seek(4, 0);
    stream.writeInt32(static_cast<int32_t>(end - 8));
    return {stream.data(), stream.data() + end};
  }
};

}  // namespace

TEST(EffectRackRecord, EmptyRacksHaveTheirSizes) {
  InsertRack insert;
  const auto bytes = recordOf(insert);
  // Header 16, four empty slots of 8, two words and the send count 12, four sends of 8: 92 bytes,
  // of which the size word covers 84.
  ASSERT_EQ(bytes.size(), 92u);
  EXPECT_EQ(std::memcmp(bytes.data(), "VsFx", 4), 0);
  EXPECT_EQ(bigEndianAt(bytes, 4), 84);
  EffectRack back(4, 0);
  ASSERT_TRUE(readInto(back, bytes));
  // The rack was made without sends, so the four come from the record.
  EXPECT_EQ(back.sendCount(), 4);
  EXPECT_EQ(back.outputBusAt(0), 0);
  EXPECT_EQ(back.outputBusAt(3), EffectRack::kNoBus);
  EXPECT_EQ(recordOf(back), bytes);
  EffectRack send(4, 0);
  const auto sendBytes = recordOf(send);
  // The same sum without the 32 bytes of sends.
  ASSERT_EQ(sendBytes.size(), 60u);
  EXPECT_EQ(bigEndianAt(sendBytes, 4), 52);
}

TEST(EffectRackRecord, FilledRackRoundTrips) {
  registeredTypes();
  InsertRack rack;
  EffectSlot* delay = EffectTypeList::shared().createByName("Delay");
  ASSERT_NE(delay, nullptr);
  delay->setParameter(0, 0.125f);
  rack.setSlot(1, delay);
  rack.setSlotActive(1, true);
  rack.setSlot(2, EffectTypeList::shared().createByName("Hall Reverb"));
  rack.setSendLevel(3, 0.75f);
  const auto bytes = recordOf(rack);
  const int k = delay->numParameters();
  // 92 bytes empty, plus for "Delay": name 6, active 4, 'Prst' 4 + 6 + 4 + 4k.
  const EffectSlot* hall = rack.slot(2);
  // "Hall Reverb" takes 12 bytes with its terminator and is written twice, once for the slot and
  // once inside the preset. The rest is the active word, the tag, the count and 4 bytes for each
  // value.
  const size_t hallBytes = 12 + 4 + 4 + 12 + 4 + 4 * static_cast<size_t>(const_cast<EffectSlot*>(hall)->numParameters());
  EXPECT_EQ(bytes.size(), 92u + 6 + 4 + 4 + 6 + 4 + 4 * static_cast<size_t>(k) + hallBytes);
  EffectRack back(4, 0);
  ASSERT_TRUE(readInto(back, bytes));
  ASSERT_NE(back.slot(1), nullptr);
  EXPECT_TRUE(back.slot(1)->isActive());
  // This slot was never switched on, so the active state is kept for each slot separately.
  EXPECT_FALSE(back.slot(2)->isActive());
  EXPECT_EQ(back.slot(1)->getParameter(0), 0.125f);
  EXPECT_TRUE(back.hasSends());
  EXPECT_TRUE(back.hasActiveEffect());
  EXPECT_EQ(back.filledCount(), 2);
  EXPECT_EQ(recordOf(back), bytes);
}

// The rack's bypass is kept in the word after `reserved`, which records always held as 0: a
// bypassed rack comes back bypassed and counting no effect, a rack that plays writes the bytes it
// always wrote, and such a record read over a bypassed rack leaves it playing.
TEST(EffectRackRecord, TheBypassComesBackAndARecordWithoutItPlays) {
  registeredTypes();
  InsertRack rack;
  rack.setSlot(0, EffectTypeList::shared().createByName("Delay"));
  rack.setSlotActive(0, true);
  const auto playing = recordOf(rack);
  rack.setBypass(true);
  rack.updateHasEffect();
  const auto bypassed = recordOf(rack);
  ASSERT_EQ(bypassed.size(), playing.size());
  std::vector<size_t> differ;
  for (size_t i = 0; i < playing.size(); ++i)
    if (playing[i] != bypassed[i]) differ.push_back(i);
  ASSERT_EQ(differ.size(), 1u);
  EXPECT_EQ(playing[differ[0]], 0);
  EXPECT_EQ(bypassed[differ[0]], 1);
  // Big-endian: the flag word's last byte, 12 bytes (flags, send count) before the sends' 8 each.
  EXPECT_EQ(differ[0], playing.size() - 8 * 4 - 4 - 1);

  EffectRack back(4, 0);
  ASSERT_TRUE(readInto(back, bypassed));
  EXPECT_TRUE(back.isBypassed());
  ASSERT_NE(back.slot(0), nullptr);
  // The slot keeps its own active state under the bypass; only the rack's summary flag is held
  // down.
  EXPECT_TRUE(back.slot(0)->isActive());
  EXPECT_FALSE(back.hasActiveEffect());
  EXPECT_EQ(recordOf(back), bypassed);
  ASSERT_TRUE(readInto(back, playing));
  EXPECT_FALSE(back.isBypassed());
  EXPECT_TRUE(back.hasActiveEffect());
  EXPECT_EQ(recordOf(back), playing);
}

TEST(EffectRackRecord, OtherByteOrderIsRefusedAfterItsTag) {
  InsertRack rack;
  const auto little = recordOf(rack, 0);
  EffectRack back(4, 0);
  int64_t position = 0;
  // The reader expects big-endian and finds the tag's bytes reversed, so it stops after those 4
  // bytes and leaves the rack empty.
  EXPECT_FALSE(readInto(back, little, &position));
  EXPECT_EQ(position, 4);
  EXPECT_EQ(back.filledCount(), 0);
}

TEST(EffectRackRecord, UnknownTypesSurplusSlotsAndWrongPresets) {
  registeredTypes();
  RecordMaker six(6);
  // No type has this name: the slot stays empty but its bus 7 is kept, and the two values must be
  // read past so that the next entry lines up.
  six.slot("No Such Effect", true, 2, 7);
  six.slot("Delay", true, 6, 1);
  six.slot(nullptr, false, 0, 2);
  six.slot(nullptr, false, 0, 3);
  // Entries 4 and 5 lie beyond the rack's four slots. They are read past and dropped, which is why
  // only one slot ends up filled.
  six.slot("Delay", true, 6, 4);
  six.slot("Delay", false, 6, 5);
  const auto bytes = six.finish(6, 0.5f);
  EffectRack rack(4, 4);
  int64_t position = 0;
  ASSERT_TRUE(readInto(rack, bytes, &position));
  EXPECT_EQ(position, static_cast<int64_t>(bytes.size()));
  EXPECT_EQ(rack.slot(0), nullptr);
  EXPECT_EQ(rack.outputBusAt(0), 7);
  ASSERT_NE(rack.slot(1), nullptr);
  EXPECT_EQ(rack.slot(1)->getParameter(5), 0.25f);
  EXPECT_EQ(rack.filledCount(), 1);
  EXPECT_EQ(rack.slotCount(), 4);
  EXPECT_EQ(rack.sendCount(), 4);
  EXPECT_TRUE(rack.hasSends());

  RecordMaker wrong(2);
  wrong.slot("Delay", true, 6, 0);
  // The second preset has a wrong tag. Reading fails, yet slot 0 stays as already loaded and the
  // stream stands at the record's end, so whatever follows could still be read.
  wrong.slot("Delay", true, 6, 0, 0x50727375);
  const auto wrongBytes = wrong.finish(0);
  EffectRack partial(4, 0);
  ASSERT_FALSE(readInto(partial, wrongBytes, &position));
  EXPECT_EQ(position, static_cast<int64_t>(wrongBytes.size()));
  EXPECT_NE(partial.slot(0), nullptr);
  EXPECT_EQ(partial.slot(1), nullptr);
}

TEST(EffectRackRecord, HostileCountsAndSizesStayInsideTheData) {
  registeredTypes();
  struct Case {
    int32_t slots;
    int32_t sends;
    int32_t size;
  } cases[] = {{-5, -5, 40}, {0x7fffffff, 0, 40}, {0, 0x7fffffff, 1 << 30}, {1, 0, -1}, {0, 0, 0}};
  for (const Case& c : cases) {
    RecordMaker maker(c.slots);
    // A huge send count is not passed to the maker, whose loop would try to write them all; 0 is
    // written here and patched below.
    const auto made = maker.finish(c.sends > 4 ? 0 : c.sends);
    std::vector<uint8_t> bytes(made);
    // Unsigned, so that the shifts of -1 give four bytes of 0xff.
    const uint32_t size = static_cast<uint32_t>(c.size);
    bytes[4] = size >> 24;
    bytes[5] = (size >> 16) & 0xff;
    bytes[6] = (size >> 8) & 0xff;
    bytes[7] = size & 0xff;
    if (c.sends > 4) {
      // With no sends written, the count is the record's last word. These bytes turn it into
      // 0x7fffffff with nothing behind it.
      bytes[bytes.size() - 4] = 0x7f;
      bytes[bytes.size() - 3] = bytes[bytes.size() - 2] = bytes[bytes.size() - 1] = 0xff;
    }
    EffectRack rack(4, 4);
    int64_t position = 0;
    // The result is left open, as either answer will do. What counts is that reading got past the
    // tag and size, stayed within the bytes, and left the counts in range.
    readInto(rack, bytes, &position);
    EXPECT_GE(position, 8) << c.slots;
    EXPECT_LE(position, static_cast<int64_t>(bytes.size())) << c.slots;
    EXPECT_LE(rack.slotCount(), 4);
    EXPECT_GE(rack.slotCount(), 0);
    EXPECT_LE(rack.sendCount(), 4);
    EXPECT_EQ(rack.filledCount(), 0);
  }
}
