// The ALSA MIDI device over the multimedia MIDI layer's virtual ports: inputs on the reader
// thread, the time stamps, system-exclusive output in blocks between other messages, the port
// list's filters and the ports' lasting ids.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "framework/runtime/FDefaultPool.h"
#include "host/PDirectMusicDevice.h"
#include "host/PMidiEvent.h"
#include "host/PMmeMidiDevice.h"
#include "host/PPortRegistry.h"
#include "host/PStudio.h"
#include "platform/midi/MidiLoopback.h"

namespace {

namespace loop = plat::mme::loopback;
using Bytes = std::vector<uint8_t>;

struct Received {
  Bytes bytes;
  double start;
  bool operator==(const Received&) const = default;
};

// Takes what an input socket delivers, on the reader thread.
struct MmeInbox final : IMidiEventSink {
  void receiveMidiEvent(uint32_t, PEvent* event) override {
    auto* midi = static_cast<PMidiEvent*>(event);
    Received got{{}, midi->getStart()};
    if (midi->isKindOf("PSysexEvent")) {
      auto* sysex = static_cast<PSysexEvent*>(midi);
      got.bytes.assign(sysex->getData(), sysex->getData() + sysex->getSize());
    } else {
      got.bytes = {midi->getStatusByte(), midi->getData1(), midi->getData2()};
    }
    std::lock_guard<std::mutex> held(mutex);
    received.push_back(got);
  }
  std::vector<Received> take() {
    std::lock_guard<std::mutex> held(mutex);
    return std::exchange(received, {});
  }
  std::mutex mutex;
  std::vector<Received> received;
};

PMidiEvent* timed(PMidiEvent* event, double start) {
  event->setStart(start);
  return event;
}

PSysexEvent* sysexOf(const Bytes& bytes) {
  auto* event = new PSysexEvent;
  event->append(bytes.data(), static_cast<int32_t>(bytes.size()));
  event->setStart(-1.0);
  return event;
}

class MmeLoopbackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    loop::useSequencer(false);
    loop::removeAll();
  }
  void TearDown() override {
    loop::removeAll();
    loop::useSequencer(true);
  }

  // The device's socket of that name, connected and active so that it is open.
  template <class Socket>
  Socket* openSocket(PMmeMidiDevice& device, const char* name, PPort& peer, bool input) {
    PPort* port = input ? device.findOutputPortByName(name) : device.findInputPortByName(name);
    auto* socket = dynamic_cast<Socket*>(port);
    if (!socket) return nullptr;
    socket->activate();
    if (input ? !socket->connect(&peer) : !peer.connect(socket)) return nullptr;
    return socket->isOpen() ? socket : nullptr;
  }
};

TEST_F(MmeLoopbackTest, InputsArriveStampedOnTheReaderThread) {
  ASSERT_TRUE(loop::addPort("Keys", loop::Direction::kInput));
  MmeInbox inbox;
  PMidiInput sink(nullptr, "sink", "test", &inbox, 0);
  PMmeMidiDevice device;
  auto* socket = openSocket<PMmeMidiInSocket>(device, "Keys", sink, true);
  ASSERT_NE(socket, nullptr);

  const double start = socket->getStartTime();
  ASSERT_TRUE(loop::feed("Keys", {0xFE}));  // active sensing: no event
  ASSERT_TRUE(loop::feed("Keys", {0x90, 60, 100}, 1500));
  ASSERT_TRUE(loop::feed("Keys", {62, 90}, 1600));  // running status
  // A message split over two reads, real-time bytes inside it, then data before any F0.
  ASSERT_TRUE(loop::feed("Keys", {0xF0, 0x41, 0x10, 0xF8}, 1700));
  ASSERT_TRUE(loop::feed("Keys", {0x42, 0xF7, 0x33, 0xF7}, 1800));
  ASSERT_TRUE(loop::waitDelivered(5000));
  const std::vector<Received> expected = {
      {{0x90, 60, 100}, (start + 1500) / 1000.0},
      {{0x90, 62, 90}, (start + 1600) / 1000.0},
      {{0xF8, 0, 0}, (start + 1700) / 1000.0},
      {{0xF0, 0x41, 0x10, 0x42, 0xF7}, (start + 1700) / 1000.0},
  };
  EXPECT_EQ(inbox.take(), expected);

  // With the system time the stamp is the moment of the callback, whatever the port says.
  device.setUseSystemTimestamp(true);
  const double before = plat::mme::timeGetTime() / 1000.0;
  ASSERT_TRUE(loop::feed("Keys", {0x80, 60, 0}, 1500));
  ASSERT_TRUE(loop::waitDelivered(5000));
  const std::vector<Received> stamped = inbox.take();
  ASSERT_EQ(stamped.size(), 1u);
  EXPECT_GE(stamped[0].start, before);
  EXPECT_LT(stamped[0].start, before + 5.0);

  socket->disconnect(&sink);
  EXPECT_FALSE(socket->isOpen());
  EXPECT_FALSE(loop::feed("Keys", {0x90, 1, 1}));
}

// A port that comes after the device was made (a keyboard plugged in, a program started) is
// listed when the device looks again, active at once in the running device, and nothing is listed
// twice; a socket opens its own port by its name wherever the list moved it since.
TEST_F(MmeLoopbackTest, APortThatComesLaterIsListedByALookAndOpensByItsName) {
  ASSERT_TRUE(loop::addPort("Keys", loop::Direction::kInput));
  MmeInbox inbox;
  PMidiInput sink(nullptr, "sink", "test", &inbox, 0);
  PMmeMidiDevice device;
  ASSERT_TRUE(device.start());
  EXPECT_EQ(device.findOutputPortByName("Pads"), nullptr);
  ASSERT_TRUE(loop::addPort("Pads", loop::Direction::kInput));
  ASSERT_TRUE(loop::addPort("Synth", loop::Direction::kOutput));
  EXPECT_TRUE(device.refreshPorts());
  EXPECT_FALSE(device.refreshPorts()) << "nothing came since";
  ASSERT_EQ(device.countOutputPorts(nullptr), 2);
  ASSERT_EQ(device.countInputPorts(nullptr), 1);
  PPort* pads = device.findOutputPortByName("Pads");
  ASSERT_NE(pads, nullptr);
  EXPECT_TRUE(pads->isActive());
  // "Keys" went (unplugged): "Pads" is first in the list now, no longer second.
  loop::removeAll();
  ASSERT_TRUE(loop::addPort("Pads", loop::Direction::kInput));
  auto* socket = openSocket<PMmeMidiInSocket>(device, "Pads", sink, true);
  ASSERT_NE(socket, nullptr);
  ASSERT_TRUE(loop::feed("Pads", {0x90, 64, 90}));
  ASSERT_TRUE(loop::waitDelivered(5000));
  const std::vector<Received> got = inbox.take();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].bytes, (Bytes{0x90, 64, 90}));
  socket->disconnect(&sink);
  device.stop();
}

TEST_F(MmeLoopbackTest, SysexOutputLeavesInBlocksAndOtherMessagesWait) {
  ASSERT_TRUE(loop::addPort("Synth", loop::Direction::kOutput));
  PMidiOutput source(nullptr, "source", "test");  // outlives the device it is connected to
  PMmeMidiDevice device;
  auto* socket = openSocket<PMmeMidiOutSocket>(device, "Synth", source, false);
  ASSERT_NE(socket, nullptr);

  Bytes message(300);
  for (size_t i = 0; i < message.size(); ++i) message[i] = static_cast<uint8_t>(i & 0x7F);
  message.front() = 0xF0;
  message.back() = 0xF7;
  PSysexEvent* sysex = sysexOf(message);
  socket->receiveEvent(sysex);
  sysex->release();
  auto sizes = [](const std::vector<Bytes>& written) {
    std::vector<size_t> out;
    for (const Bytes& b : written) out.push_back(b.size());
    return out;
  };
  std::vector<Bytes> written = loop::takeWritten("Synth");
  ASSERT_EQ(sizes(written), std::vector<size_t>{128});
  EXPECT_EQ(Bytes(written[0].begin(), written[0].end()), Bytes(message.begin(), message.begin() + 128));

  // Meanwhile: a note-on waits for the message, a clock passes it.
  PMidiEvent* on = timed(new PMidiEvent(0x90, 64, 100), -1.0);
  socket->receiveEvent(on);
  on->release();
  PMidiEvent* clock = timed(new PMidiEvent(0xF8, 0, 0), -1.0);
  socket->receiveEvent(clock);
  clock->release();
  EXPECT_EQ(loop::takeWritten("Synth"), std::vector<Bytes>{{0xF8}});

  const double now = plat::mme::timeGetTime() / 1000.0;
  socket->processUntil(now);
  socket->processUntil(now);
  written = loop::takeWritten("Synth");
  ASSERT_EQ(sizes(written), (std::vector<size_t>{128, 44}));
  EXPECT_EQ(written[1], Bytes(message.begin() + 256, message.end()));
  socket->processUntil(now);
  EXPECT_EQ(loop::takeWritten("Synth"), (std::vector<Bytes>{{0x90, 64, 100}}));

  // A message without its leading F0 gets one.
  PSysexEvent* bare = sysexOf({0x43, 0x10, 0x4C, 0xF7});
  socket->receiveEvent(bare);
  bare->release();
  EXPECT_EQ(loop::takeWritten("Synth"), (std::vector<Bytes>{{0xF0, 0x43, 0x10, 0x4C}}));
  socket->processUntil(now);
  EXPECT_EQ(loop::takeWritten("Synth"), std::vector<Bytes>{{0xF7}});

  // A reset drops what is queued and sends its note-offs at once.
  PMidiEvent* later = timed(new PMidiEvent(0x90, 70, 100), now + 100.0);
  later->setLength(1.0);
  socket->receiveEvent(later);
  later->release();
  ASSERT_EQ(socket->countQueued(), 2);
  socket->reset(nullptr);
  EXPECT_EQ(socket->countQueued(), 0);
  EXPECT_EQ(loop::takeWritten("Synth"), (std::vector<Bytes>{{0x80, 70, 0}}));
}

TEST_F(MmeLoopbackTest, TimedOutputLeavesFromTheTimerThread) {
  ASSERT_TRUE(loop::addPort("Synth", loop::Direction::kOutput));
  PMidiOutput source(nullptr, "source", "test");  // outlives the device it is connected to
  PMmeMidiDevice device;
  auto* socket = openSocket<PMmeMidiOutSocket>(device, "Synth", source, false);
  ASSERT_NE(socket, nullptr);
  ASSERT_TRUE(device.start());
  ASSERT_TRUE(device.isTimerRunning());
  PMidiEvent* on = timed(new PMidiEvent(0x90, 67, 80), plat::mme::timeGetTime() / 1000.0 + 0.05);
  on->addFlags(PMidiFlags::kNoNoteOff);
  socket->receiveEvent(on);
  on->release();
  ASSERT_TRUE(loop::waitWritten("Synth", 5000));
  EXPECT_EQ(loop::takeWritten("Synth"), (std::vector<Bytes>{{0x90, 67, 80}}));
  device.stop();
  EXPECT_FALSE(device.isTimerRunning());
}

TEST_F(MmeLoopbackTest, PortListFiltersAndLastingIds) {
  ASSERT_TRUE(loop::addPort("Time Base", loop::Direction::kOutput));
  ASSERT_TRUE(loop::addPort("Midi Through", loop::Direction::kOutput));
  ASSERT_TRUE(loop::addPort("Midi Through", loop::Direction::kInput));
  ASSERT_TRUE(loop::addPort("Other", loop::Direction::kInput));
  ASSERT_FALSE(loop::addPort("Other", loop::Direction::kInput));

  PStudio studio;
  auto* jack = new PDirectMusicDevice;
  auto* offered = new PMidiOutSocket(jack, "Midi Through Port-0");
  ASSERT_TRUE(jack->addInputPort(offered, false));
  ASSERT_TRUE(studio.addDevice(jack, 0x42));
  struct Case {
    bool ignoreFilter;
    std::vector<std::string> outputs;
  };
  for (const Case& c : {Case{false, {"Time Base"}}, Case{true, {"Time Base", "Midi Through"}}}) {
    jack->setIgnorePortFilter(c.ignoreFilter);
    PMmeMidiDevice device;
    std::vector<std::string> names;
    for (int32_t i = 0; i < device.countInputPorts(nullptr); ++i)
      names.push_back(device.getInputPort(i, nullptr)->getSystemName().text());
    EXPECT_EQ(names, c.outputs) << "ignore filter " << c.ignoreFilter;
    ASSERT_EQ(device.countOutputPorts(nullptr), 2);  // inputs: JACK offers no input of that name
    CmArray registered(0, 10);
    PPortRegistry::instance()->collectPorts(PPortFilter(PPortFilter::kAnyDirection, "midi"), registered);
    std::vector<std::string> listed;
    for (int32_t i = 0; i < registered.count(); ++i)
      if (static_cast<PPort*>(registered.at(i))->getOwner() == &device)
        listed.push_back(static_cast<PPort*>(registered.at(i))->getSystemName().text());
    // Every port but "Time Base" is registered.
    std::vector<std::string> expected(c.outputs.begin() + 1, c.outputs.end());
    expected.insert(expected.end(), {"Midi Through", "Other"});
    std::sort(listed.begin(), listed.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(listed, expected);
  }

  // The same name finds the same id in a later run; another name has its own.
  FUID first, again, other;
  {
    PMmeMidiDevice device;
    ASSERT_TRUE(device.findOutputPortByName("Other")->getDeviceUID(first));
    ASSERT_TRUE(device.findOutputPortByName("Midi Through")->getDeviceUID(other));
  }
  PMmeMidiDevice later;
  ASSERT_TRUE(later.findOutputPortByName("Other")->getDeviceUID(again));
  EXPECT_TRUE(first.isValid());
  EXPECT_TRUE(first == again);
  EXPECT_FALSE(first == other);
}

}  // namespace

namespace {

// The reader thread delivers while the socket opens and closes: a close waits for the callback
// in progress and nothing arrives at a closed socket.
TEST(ConcurrentMmeLoopbackTest, InputOpensAndClosesWhileBytesArrive) {
  loop::useSequencer(false);
  loop::removeAll();
  ASSERT_TRUE(loop::addPort("Keys", loop::Direction::kInput));
  MmeInbox inbox;
  PMidiInput sink(nullptr, "sink", "test", &inbox, 0);
  {
    PMmeMidiDevice device;
    auto* socket = dynamic_cast<PMmeMidiInSocket*>(device.findOutputPortByName("Keys"));
    ASSERT_NE(socket, nullptr);
    socket->activate();
    std::atomic<bool> stop{false};
    std::atomic<int> fed{0};
    std::thread feeder([&] {
      while (!stop.load()) {
        if (loop::feed("Keys", {0x90, 60, 100, 0xF0, 0x01, 0xF7})) fed.fetch_add(1);
        std::this_thread::yield();
      }
    });
    // On a loaded machine the feeder may not run at all during 50 quick rounds: the rounds go on
    // (within a bound) until it has fed bytes while they ran.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (int round = 0; round < 50 || (fed.load() < 10 && std::chrono::steady_clock::now() < deadline); ++round) {
      ASSERT_TRUE(socket->connect(&sink));
      ASSERT_TRUE(socket->isOpen());
      ASSERT_TRUE(socket->disconnect(&sink));
    }
    stop.store(true);
    feeder.join();
    EXPECT_GT(fed.load(), 0);
    EXPECT_TRUE(loop::waitDelivered(5000));
    const size_t afterClose = inbox.take().size();
    EXPECT_TRUE(loop::waitDelivered(5000));
    EXPECT_EQ(inbox.take().size(), 0u) << afterClose << " arrived while open";
  }
  loop::removeAll();
  loop::useSequencer(true);
}

}  // namespace
