// The host's MIDI receiver: the time-ordered queue, the drain with its re-struck keys, its
// limits, a driver thread holding the lock during a drain, the stored port choice, and the
// drivers' own inputs that play beside it.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "framework/runtime/FDefaultPool.h"
#include "host/HostEventBlock.h"
#include "host/HostMidiReceiver.h"
#include "host/PMidiEvent.h"
#include "host/PMidiInterface.h"
#include "host/PMidiPort.h"
#include "host/PStudio.h"

namespace {

using ReceivedMessages = std::vector<std::vector<int>>;

void send(HostMidiReceiver& receiver, int status, int data1, int data2, double time = -1.0) {
  auto* event = new PMidiEvent(static_cast<uint8_t>(status), static_cast<uint8_t>(data1), static_cast<uint8_t>(data2));
  event->setStart(time);
  receiver.getInputPort()->receiveEvent(event);
  event->release();
}

ReceivedMessages drained(HostMidiReceiver& receiver, HostEventBlock& block, int32_t max = 4096) {
  const int32_t n = receiver.drain(block, max);
  EXPECT_EQ(block.get()->numEvents, n);
  ReceivedMessages out;
  for (int32_t i = 0; i < n; ++i) {
    const VstMidiEvent& event = block.at(i);
    EXPECT_EQ(event.deltaFrames, 0);
    out.push_back({static_cast<uint8_t>(event.midiData[0]), event.midiData[1], event.midiData[2]});
  }
  return out;
}

// The receiver's only source is `source`, and a message from it is what the next block drains.
void expectPlaysFrom(HostMidiReceiver& receiver, PMidiInSocket* source, const std::vector<int>& message) {
  ASSERT_EQ(receiver.getInputPort()->countConnections(), 1);
  EXPECT_EQ(receiver.getInputPort()->getConnection(0), source);
  HostEventBlock block(16);
  auto* event = new PMidiEvent(static_cast<uint8_t>(message[0]), static_cast<uint8_t>(message[1]),
                               static_cast<uint8_t>(message[2]));
  source->forwardEvent(event);
  event->release();
  EXPECT_EQ(drained(receiver, block), (ReceivedMessages{message}));
}

TEST(HostMidiReceiverTest, ReStruckKeyGetsItsNoteOffFirst) {
  HostMidiReceiver receiver;
  HostEventBlock block(4096);
  send(receiver, 0x91, 60, 100);
  send(receiver, 0x91, 60, 90);
  send(receiver, 0x81, 60, 0);
  EXPECT_EQ(drained(receiver, block), (ReceivedMessages{{0x91, 60, 100}, {0x81, 60, 0}, {0x91, 60, 90}, {0x81, 60, 0}}));

  // Velocity 0 releases the key like a note-off: striking it again adds nothing.
  send(receiver, 0x90, 62, 100);
  send(receiver, 0x90, 62, 0);
  send(receiver, 0x90, 62, 80);
  EXPECT_EQ(drained(receiver, block), (ReceivedMessages{{0x90, 62, 100}, {0x90, 62, 0}, {0x90, 62, 80}}));
  // A key left sounding from the last block still gets its note-off.
  send(receiver, 0x90, 62, 70);
  EXPECT_EQ(drained(receiver, block), (ReceivedMessages{{0x80, 62, 0}, {0x90, 62, 70}}));
  receiver.clearNotes();
  send(receiver, 0x90, 62, 70);
  EXPECT_EQ(drained(receiver, block), (ReceivedMessages{{0x90, 62, 70}}));
}

TEST(HostMidiReceiverTest, OrderAndLimits) {
  HostMidiReceiver receiver;
  HostEventBlock block(4096);
  send(receiver, 0xB0, 1, 2, 2.0);
  send(receiver, 0xB0, 1, 1, 1.0);
  send(receiver, 0xB0, 1, 3, 2.0);
  EXPECT_EQ(drained(receiver, block), (ReceivedMessages{{0xB0, 1, 1}, {0xB0, 1, 2}, {0xB0, 1, 3}}));

  for (int i = 0; i < 5000; ++i) send(receiver, 0xB0, 7, i & 0x7F, i * 0.001);
  EXPECT_EQ(receiver.drain(block, 4096), 4096);
  EXPECT_EQ(receiver.countQueued(), 0);
  EXPECT_EQ(receiver.drain(block, 4096), 0);

  for (int i = 0; i < HostMidiReceiver::kQueueCapacity + 3; ++i) send(receiver, 0xB0, 7, 0);
  EXPECT_EQ(receiver.countQueued(), HostMidiReceiver::kQueueCapacity);
  EXPECT_EQ(receiver.countDropped(), 3);
}

// A system-exclusive message is drained in its place among the notes with its bytes, which stay
// as they were for the block's call while drivers queue the next messages; messages beyond what
// one block's store holds are dropped and counted, never cut.
TEST(HostMidiReceiverTest, SystemExclusiveBytesStayPutForTheirBlock) {
  HostMidiReceiver receiver;
  HostEventBlock block(4096);
  auto sendSysex = [&](const std::vector<uint8_t>& bytes, double time) {
    auto* event = new PSysexEvent;
    event->append(bytes.data(), static_cast<int32_t>(bytes.size()));
    event->setStart(time);
    receiver.getInputPort()->receiveEvent(event);
    event->release();
  };
  auto message = [](size_t size, uint8_t fill) {
    std::vector<uint8_t> bytes(size, fill);
    bytes.front() = 0xF0;
    bytes.back() = 0xF7;
    return bytes;
  };
  auto bytesAt = [&](int32_t index) {
    const VstMidiSysexEvent& event = block.sysexAt(index);
    return std::vector<uint8_t>(event.sysexDump, event.sysexDump + event.dumpBytes);
  };
  const std::vector<uint8_t> first = message(1024, 0x11);
  const std::vector<uint8_t> second = message(1024, 0x22);
  send(receiver, 0x90, 60, 100, 1.0);
  sendSysex(first, 2.0);
  send(receiver, 0x80, 60, 0, 3.0);
  ASSERT_EQ(receiver.drain(block, 4096), 3);
  EXPECT_EQ(block.typeAt(0), kVstMidiType);
  ASSERT_EQ(block.typeAt(1), kVstSysExType);
  EXPECT_EQ(block.sysexAt(1).byteSize, static_cast<int32_t>(sizeof(VstMidiSysexEvent)));
  EXPECT_EQ(block.typeAt(2), kVstMidiType);
  // A driver queues the next message while the plug-in still reads this block's.
  sendSysex(second, 4.0);
  EXPECT_EQ(bytesAt(1), first);
  ASSERT_EQ(receiver.drain(block, 4096), 1);
  EXPECT_EQ(bytesAt(0), second);
  send(receiver, 0x90, 61, 100);
  EXPECT_EQ(drained(receiver, block), (ReceivedMessages{{0x90, 61, 100}})) << "the record is a MIDI event again";

  const size_t size = 100000;
  for (int i = 0; i < 3; ++i) sendSysex(message(size, static_cast<uint8_t>(i)), i);
  EXPECT_EQ(receiver.countDropped(), 1);
  ASSERT_EQ(receiver.drain(block, 4096), 2);
  EXPECT_EQ(bytesAt(0), message(size, 0));
  EXPECT_EQ(bytesAt(1), message(size, 1));
}

TEST(ConcurrentHostMidiReceiverTest, DriverHoldingTheLockDelaysTheEventsByOneBlock) {
  HostMidiReceiver receiver;
  HostEventBlock block(4096);
  send(receiver, 0x90, 60, 100);
  std::mutex mutex;
  std::condition_variable changed;
  bool holding = false;
  bool drainedOnce = false;
  // The driver takes the receiver's lock before the test's own, as a driver thread would hold it
  // while it waits, so the two locks are always taken in one order.
  std::thread driver([&] {
    receiver.getLock().lock();
    std::unique_lock<std::mutex> guard(mutex);
    holding = true;
    changed.notify_all();
    changed.wait_for(guard, std::chrono::seconds(10), [&] { return drainedOnce; });
    holding = false;
    guard.unlock();
    receiver.getLock().unlock();
    changed.notify_all();
  });
  {
    std::unique_lock<std::mutex> guard(mutex);
    ASSERT_TRUE(changed.wait_for(guard, std::chrono::seconds(10), [&] { return holding; }));
  }
  EXPECT_EQ(receiver.drain(block, 4096), 0);  // does not wait
  {
    std::unique_lock<std::mutex> guard(mutex);
    drainedOnce = true;
    changed.notify_all();
  }
  driver.join();
  EXPECT_EQ(drained(receiver, block), (ReceivedMessages{{0x90, 60, 100}}));

  // Driver threads and the audio thread at once: nothing lost while the queue has room.
  std::atomic<bool> done{false};
  int64_t total = 0;
  std::thread audio([&] {
    HostEventBlock own(4096);
    while (!done.load()) total += receiver.drain(own, 4096);
    total += receiver.drain(own, 4096);
  });
  std::vector<std::thread> drivers;
  for (int t = 0; t < 3; ++t)
    drivers.emplace_back([&] {
      for (int i = 0; i < 1000; ++i) send(receiver, 0xB0, 1, i & 0x7F);
    });
  for (std::thread& thread : drivers) thread.join();
  done.store(true);
  audio.join();
  EXPECT_EQ(total + receiver.countQueued(), 3000);
}

TEST(HostMidiReceiverTest, PortChoiceIsStoredAsIDAndFoundAfterARestart) {
  FDefaultPool& pool = *FDefaultPool::instance();
  PMidiInterface device("Choice MIDI", nullptr);
  auto* keys = new PMidiInSocket(&device, "Keys");
  auto* pads = new PMidiInSocket(&device, "Pads");
  device.addOutputPort(keys, true);
  device.addOutputPort(pads, true);
  {
    PStudio studio;
    HostMidiReceiver receiver;
    pool.setString(HostMidiReceiver::kSettingsGroup, HostMidiReceiver::kSettingsKey, "");
    receiver.restorePortChoice(studio);
    EXPECT_EQ(receiver.getInputPort()->countConnections(), 0);
    ASSERT_TRUE(receiver.connectTo(pads));
    pads->setUserName("Drum Pads");  // a renamed port is still found by its ID
    receiver.storePortChoiceAndClose(&studio);
    EXPECT_STREQ(pool.getString(HostMidiReceiver::kSettingsGroup, HostMidiReceiver::kSettingsKey),
                 "I|Choice MIDI|Pads");
    EXPECT_EQ(pads->countConnections(), 0);
  }
  PStudio studio;
  HostMidiReceiver receiver;
  receiver.restorePortChoice(studio);
  expectPlaysFrom(receiver, pads, {0x90, 64, 1});
  receiver.storePortChoiceAndClose(&studio);
}

// The stored source is not there at start-up (a program started later, a keyboard plugged in
// later): the choice stays, the source is connected when it appears, and a run that never saw it
// stores it again. A choice the user makes replaces it.
TEST(HostMidiReceiverTest, AStoredChoiceAbsentAtStartIsKeptAndConnectedWhenItAppears) {
  FDefaultPool& pool = *FDefaultPool::instance();
  const char* kLater = "I|Later MIDI|seq:out";
  auto stored = [&] { return std::string(pool.getString(HostMidiReceiver::kSettingsGroup, HostMidiReceiver::kSettingsKey)); };
  {
    PStudio studio;
    HostMidiReceiver receiver;
    pool.setString(HostMidiReceiver::kSettingsGroup, HostMidiReceiver::kSettingsKey, kLater);
    receiver.restorePortChoice(studio);
    EXPECT_EQ(receiver.getInputPort()->countConnections(), 0);
    EXPECT_FALSE(receiver.connectAwaited());
    receiver.storePortChoiceAndClose(&studio);
    EXPECT_EQ(stored(), kLater) << "a run that never saw the source keeps it";
  }
  PMidiInterface device("Later MIDI", nullptr);
  {
    PStudio studio;
    HostMidiReceiver receiver;
    receiver.restorePortChoice(studio);
    auto* source = new PMidiInSocket(&device, "seq:out");
    device.addOutputPort(source, true);
    ASSERT_TRUE(receiver.connectAwaited());
    expectPlaysFrom(receiver, source, {0x90, 60, 100});
    receiver.storePortChoiceAndClose(&studio);
    EXPECT_EQ(stored(), kLater);
  }
  device.removeOutputPort(device.getOutputPort(0, nullptr));
  PStudio studio;
  HostMidiReceiver receiver;
  receiver.restorePortChoice(studio);
  ASSERT_TRUE(receiver.connectTo(nullptr));  // the user chose no input
  auto* source = new PMidiInSocket(&device, "seq:out");
  device.addOutputPort(source, true);
  EXPECT_FALSE(receiver.connectAwaited());
  receiver.storePortChoiceAndClose(&studio);
  EXPECT_EQ(stored(), "");
}

// A driver's own input (what another program sends into without a choice made here) plays
// beside the chosen source and without one; no choice, stored or made, lists or touches it.
TEST(HostMidiReceiverTest, ADriversOwnInputPlaysWhateverTheChoice) {
  class OwnInputMidi final : public PMidiInterface {
   public:
    OwnInputMidi() : PMidiInterface("Own MIDI", nullptr) {
      addOutputPort(own, false);
      addOutputPort(keys, true);
    }
    PPort* getOwnInput() const override { return own; }
    PMidiInSocket* const own = new PMidiInSocket(this, "midi_in");
    PMidiInSocket* const keys = new PMidiInSocket(this, "keys");
  };
  FDefaultPool& pool = *FDefaultPool::instance();
  pool.setString(HostMidiReceiver::kSettingsGroup, HostMidiReceiver::kSettingsKey, "I|Own MIDI|keys");
  PStudio studio;
  auto* device = new OwnInputMidi;
  ASSERT_TRUE(studio.addDevice(device, 0));
  HostMidiReceiver receiver;
  receiver.restorePortChoice(studio);
  expectPlaysFrom(receiver, device->keys, {0x90, 60, 100});
  HostEventBlock block(16);
  auto playsFromOwn = [&](int key) {
    auto* event = new PMidiEvent(0x90, static_cast<uint8_t>(key), 90);
    device->own->forwardEvent(event);
    event->release();
    return drained(receiver, block) == ReceivedMessages{{0x90, key, 90}};
  };
  EXPECT_TRUE(playsFromOwn(62)) << "beside the chosen source";
  ASSERT_TRUE(receiver.connectTo(nullptr));
  EXPECT_TRUE(playsFromOwn(64)) << "with none chosen";
  receiver.storePortChoiceAndClose(&studio);
  EXPECT_STREQ(pool.getString(HostMidiReceiver::kSettingsGroup, HostMidiReceiver::kSettingsKey), "");
  EXPECT_EQ(device->own->countConnections(), 0) << "closed with the rest";
}

}  // namespace
