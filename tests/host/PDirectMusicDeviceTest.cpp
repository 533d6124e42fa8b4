// The JACK MIDI device over a DirectMusic of the tests' own: the port enumeration's rules,
// input buffers turned into events, output packing with its times and system-exclusive
// blocks, the priority message, and sockets opened and closed while events flow.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "framework/core/FMessage.h"
#include "framework/runtime/FDefaultPool.h"
#include "host/PDirectMusicDevice.h"
#include "host/PMidiEvent.h"
#include "host/PMmeMidiDevice.h"
#include "host/PStudio.h"
#include "tests/host/FakeDirectMusic.h"

namespace {

using Bytes = std::vector<uint8_t>;
using host_test::FakeDirectMusic;
using host_test::PlayedEvent;

// Keeps each event as plain bytes and a start time, so tests can compare values after the event
// object is gone. Events may arrive on another thread than the test's, hence the mutex around the
// list.
struct Inbox final : IMidiEventSink {
  void receiveMidiEvent(uint32_t, PEvent* event) override {
    auto* midi = static_cast<PMidiEvent*>(event);
    Bytes bytes;
    // The kind is checked before the cast, since only system-exclusive events carry a block of
    // data of any length.
    if (midi->isKindOf("PSysexEvent")) {
      auto* sysex = static_cast<PSysexEvent*>(midi);
      bytes.assign(sysex->getData(), sysex->getData() + sysex->getSize());
    } else {
      // Other events are stored as three bytes whatever their length on the wire, so a two-byte
      // program change C2 05 shows up as C2 05 00.
      bytes = {midi->getStatusByte(), midi->getData1(), midi->getData2()};
    }
    std::lock_guard<std::mutex> held(mutex);
    received.push_back({bytes, midi->getStart()});
    arrived.notify_all();
  }
  // The condition looks at the list itself, so events that came before the call count too and a
  // spurious wake-up does no harm. After five seconds without enough events it returns false
  // instead of hanging the test.
  bool waitFor(size_t count) {
    std::unique_lock<std::mutex> held(mutex);
    return arrived.wait_for(held, std::chrono::seconds(5), [&] { return received.size() >= count; });
  }
  std::mutex mutex;
  std::condition_variable arrived;
  std::vector<std::pair<Bytes, double>> received;
};

// Directions are swapped between the system and the device: what the system offers as an input is
// a source of events, and therefore an output port of the device.
std::vector<std::string> names(PDirectMusicDevice& device, bool inputs) {
  std::vector<std::string> out;
  const int32_t n = inputs ? device.countOutputPorts(nullptr) : device.countInputPorts(nullptr);
  for (int32_t i = 0; i < n; ++i)
    out.push_back((inputs ? device.getOutputPort(i, nullptr) : device.getInputPort(i, nullptr))->getSystemName().text());
  return out;
}

TEST(PDirectMusicDeviceTest, EnumerationRules) {
  auto* music = new FakeDirectMusic;
  music->addPort("system:midi_capture_1", true, true);
  // addPort returns a reference to the entry it stored, so the test can change its capabilities
  // before the device enumerates them.
  music->addPort("Ruxel Hub", true, true).dwMaxAudioChannels = 2;         // taken despite its audio
  music->addPort("Synth with audio", true, true).dwMaxAudioChannels = 2;  // skipped
  music->addPort("Wave port", false, true).dwFlags = plat::dmus::DMUS_PC_WAVE;  // skipped
  music->addPort("system:midi_playback_1", false, true);
  music->addPort("system:midi_capture_1 (copy)", true, false);  // a duplicate of a physical port
  music->addPort("Ruxel Hub 2", true, false);                   // Ruxel ports only in the first pass
  music->addPort("Time Base", false, false);                    // not the time-base GUID
  music->addPort("Time Base", false, false).guidPort = PDirectMusicDevice::kTimeBaseOutput;
  music->addPort("Keyboard:out", true, false);
  PDirectMusicDevice device(music);
  // Five of the ten ports are taken: three as sources and two as destinations, each list in the
  // order of adding. Of the two entries named "Time Base", only the one with the known GUID
  // passes.
  EXPECT_EQ(names(device, true), (std::vector<std::string>{"system:midi_capture_1", "Ruxel Hub", "Keyboard:out"}));
  EXPECT_EQ(names(device, false), (std::vector<std::string>{"system:midi_playback_1", "Time Base"}));
  CmStr id;
  EXPECT_TRUE(device.findOutputPortByName("Keyboard:out")->getPortID(id));

  device.setIgnorePortFilter(true);
  // Index 5 is the "(copy)" entry that the filter dropped above. With the filter ignored takePort
  // lists it, and the sources go from three to four.
  plat::dmus::DMUS_PORTCAPS copy = music->ports[5];
  device.takePort(copy, 1);
  EXPECT_EQ(device.countOutputPorts(nullptr), 4);
}

// Ports that came are listed on the driver's word that they did (the periodic look), and as a
// list of them opens whether or not that word has come yet; each is listed once.
TEST(PDirectMusicDeviceTest, PortsThatCameAreListedOnTheDriversWordOrWhenAListOpens) {
  auto* music = new FakeDirectMusic;
  music->addPort("Keyboard:out", true, false);
  PDirectMusicDevice device(music);
  music->addPort("Later:out", true, false);
  EXPECT_FALSE(device.refreshPorts()) << "no word, no look";
  // True forces a look without waiting for the driver to report a change, as happens when a list
  // of ports opens.
  EXPECT_TRUE(device.refreshPorts(true));
  music->addPort("Third:out", true, false);
  // Stands for the driver's word, after which the unforced call looks as well.
  music->portsChanged = true;
  EXPECT_TRUE(device.refreshPorts());
  // The result tells whether ports were added, not whether a look took place: a forced look that
  // finds only known ports returns false.
  EXPECT_FALSE(device.refreshPorts(true));
  EXPECT_EQ(names(device, true), (std::vector<std::string>{"Keyboard:out", "Later:out", "Third:out"}));
}

TEST(PDirectMusicDeviceTest, WithoutAServerOnlyTheAlsaDeviceIsCreated) {
  // The process ID makes it unlikely that a server of this name is running.
  const std::string none = "varnix-no-server-" + std::to_string(getpid());
  const char* before = getenv("JACK_DEFAULT_SERVER");
  // The value is copied because setenv may invalidate the pointer that getenv returned. Afterwards
  // before is only tested for null, to tell a variable that was unset from one that was empty, and
  // the old state is put back accordingly.
  const std::string kept = before ? before : "";
  setenv("JACK_DEFAULT_SERVER", none.c_str(), 1);
  PStudio studio;
  PDirectMusicDevice::createDrivers(studio);
  // Built while the variable still names the missing server, just like the devices from
  // createDrivers, since construction is where the driver is looked for.
  auto alone = std::make_unique<PDirectMusicDevice>();
  if (before)
    setenv("JACK_DEFAULT_SERVER", kept.c_str(), 1);
  else
    unsetenv("JACK_DEFAULT_SERVER");
  EXPECT_EQ(studio.findDeviceByDeviceName(PDirectMusicDevice::kName), nullptr);
  EXPECT_NE(studio.findDeviceByDeviceName(PMmeMidiDevice::kName), nullptr);
  EXPECT_FALSE(alone->hasDirectMusic());
  EXPECT_EQ(alone->countInputPorts(nullptr) + alone->countOutputPorts(nullptr), 0);
  // Without a driver the object can still be built and queried, but it has no ports and refuses to
  // start.
  EXPECT_FALSE(alone->start());
}

TEST(PDirectMusicDeviceTest, InputBufferEventsBecomeEvents) {
  Inbox inbox;
  PMidiInput sink(nullptr, "sink", "test", &inbox, 0);
  // The socket has no device and is never opened. The test hands it the buffer contents directly,
  // so no thread is involved.
  PDirectMusicInSocket socket(nullptr, "In", GUID{});
  socket.connect(&sink);
  struct Case {
    Bytes bytes;
    plat::dmus::REFERENCE_TIME time;
  };
  // Times are in units of 100 nanoseconds, so 20'000'000 becomes a start of 2.0 seconds. The nine
  // entries give three events.
  const Case fed[] = {
      {{0xF0, 0x43, 0x10}, 20'000'000}, {{0x4C, 0x00, 0xF7}, 20'000'100},  // one message over two events
      {{0xF2, 0x10, 0x00}, 1}, {{0xF6}, 2}, {{0xFE}, 3},                   // song position, tune request, sensing
      {{0xC2, 0x05}, 30'000'000}, {{0xF8}, 40'000'000},
      {{0xF7}, 5}, {{0x10, 0x20}, 6},  // nothing in progress: nothing
  };
  for (const Case& c : fed) socket.handleBufferEvent(c.bytes.data(), static_cast<uint32_t>(c.bytes.size()), c.time);
  // The system-exclusive message is delivered once, on its F7, with the time of its first part;
  // the later 20'000'100 is dropped. The stray F7 and the data bytes without a status leave no
  // trace.
  const std::vector<std::pair<Bytes, double>> expected = {
      {{0xF0, 0x43, 0x10, 0x4C, 0x00, 0xF7}, 2.0}, {{0xC2, 0x05, 0x00}, 3.0}, {{0xF8, 0x00, 0x00}, 4.0}};
  // The list can be read without the mutex because each event was delivered on this thread, inside
  // handleBufferEvent.
  EXPECT_EQ(inbox.received, expected);
  socket.disconnect(&sink);
}

// Runs one output socket against the fake driver. The driver is created here but handed to the
// device, so music is a borrowed pointer that must not be used once the device is gone.
class DirectMusicOutputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    music = new FakeDirectMusic;
    guid = music->addPort("Synth:in", false, false).guidPort;
    device = std::make_unique<PDirectMusicDevice>(music);
    socket = static_cast<PDirectMusicOutSocket*>(device->findInputPortByName("Synth:in"));
    // A fatal failure in SetUp keeps the test body from running, so the tests can use socket
    // without checking it.
    ASSERT_NE(socket, nullptr);
    socket->activate();
    ASSERT_TRUE(source.connect(socket));
    // The port counts as open once the socket is active and has a connection, so both steps come
    // first.
    ASSERT_TRUE(socket->isOpen());
  }
  void TearDown() override {
    // The source is a member of the fixture and outlives the device, so it lets go of the socket
    // before the device that owns the socket is destroyed.
    source.disconnectAll();
    device.reset();
  }
  // Hands the event straight to the socket, bypassing source, and gives up the test's reference.
  // The connection made in SetUp is there only to keep the port open.
  void send(PMidiEvent* event, double start) {
    event->setStart(start);
    socket->receiveEvent(event);
    event->release();
  }
  // Takes the list and leaves an empty one, so each call returns only what was played since the
  // call before.
  std::vector<PlayedEvent> played() { return std::exchange(music->channel(guid)->played, {}); }

  PMidiOutput source{nullptr, "source", "test"};
  FakeDirectMusic* music = nullptr;
  GUID guid{};
  std::unique_ptr<PDirectMusicDevice> device;
  PDirectMusicOutSocket* socket = nullptr;
};

TEST_F(DirectMusicOutputTest, ImmediateEventsLeaveHundredUnitsApart) {
  // A start of -1.0 means as soon as possible. Two such events need different times so that their
  // order is kept, which the socket gets by moving each one 100 units, or 10 microseconds, behind
  // the last.
  send(new PMidiEvent(0x90, 60, 100), -1.0);
  send(new PMidiEvent(0x90, 64, 100), -1.0);
  const std::vector<PlayedEvent> expected = {{10'000'100, {0x90, 60, 100}}, {10'000'200, {0x90, 64, 100}}};
  EXPECT_EQ(played(), expected);
}

TEST_F(DirectMusicOutputTest, SysexLeavesInBlocksWithOthersBehindIt) {
  // 600 bytes leave as blocks of 256, 256 and 88, so the message needs three steps to go out.
  Bytes message(600, 0x11);
  message.front() = 0xF0;
  message.back() = 0xF7;
  auto* sysex = new PSysexEvent;
  sysex->append(message.data(), static_cast<int32_t>(message.size()));
  send(sysex, -1.0);
  send(new PMidiEvent(0x90, 60, 100), -1.0);  // waits, and moves the message on by one block
  // Sending the message played its first block and sending the note played the second. The note
  // itself is held back, since it would otherwise land in the middle of the message.
  std::vector<PlayedEvent> out = played();
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].bytes, Bytes(message.begin(), message.begin() + 256));
  EXPECT_EQ(out[1].bytes, Bytes(message.begin() + 256, message.begin() + 512));
  // Each call moves the queue on by one step: first the remaining 88 bytes, then the note. Both
  // calls return 0.0.
  EXPECT_EQ(socket->processUntil(0.0), 0.0);  // the last block
  EXPECT_EQ(socket->processUntil(0.0), 0.0);  // then the note that waited
  out = played();
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].bytes, Bytes(message.begin() + 512, message.end()));
  EXPECT_EQ(out[1].bytes, (Bytes{0x90, 60, 100}));

  // A message stored without its leading F0 gets one in front, played as an event of its own 100
  // units before the body. The body goes out unchanged, with its F7.
  auto* bare = new PSysexEvent;
  const Bytes body = {0x43, 0x10, 0x4C, 0xF7};
  bare->append(body.data(), 4);
  send(bare, -1.0);
  out = played();
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].bytes, Bytes{0xF0});
  EXPECT_EQ(out[0].time + 100, out[1].time);
  EXPECT_EQ(out[1].bytes, body);
}

TEST(PDirectMusicDeviceTest, UpdatePriorityClampsAndKeepsAnEqualLevel) {
  FDefaultPool::instance()->setInt(PDirectMusicDevice::kPriorityGroup, "AudioPriority", 7);
  PDirectMusicDevice device(new FakeDirectMusic);
  ASSERT_TRUE(device.start());
  // The stored value 7 has no effect on start. The device reads it only when the message tells it
  // to.
  EXPECT_EQ(device.getPriorityLevel(), 0);
  FMessage update("UpdatePriority");
  EXPECT_EQ(device.handleMessage(update), 1);
  // 7 is cut down to 3, the highest level.
  EXPECT_EQ(device.getPriorityLevel(), 3);
  EXPECT_EQ(device.getWorkerPriority(), plat::sys::kPriorityAboveNormal);
  FDefaultPool::instance()->setInt(PDirectMusicDevice::kPriorityGroup, "AudioPriority", 3);
  EXPECT_EQ(device.handleMessage(update), 1);
  // The stored 3 equals the level already reached by clamping, so the message is still answered
  // with 1 and the worker's priority stays as it was.
  EXPECT_EQ(device.getWorkerPriority(), plat::sys::kPriorityAboveNormal);
  // A broadcast is handled as its message, without the message's attributes.
  FDefaultPool::instance()->setInt(PDirectMusicDevice::kPriorityGroup, "AudioPriority", 2);
  FMessage broadcast("Broadcast");
  broadcast.setObject("Message", new FMessage("UpdatePriority"), true);
  EXPECT_EQ(device.handleMessage(broadcast), 1);
  // Level 2 gives a higher thread priority than level 3, so the levels do not rise together with
  // the priorities.
  EXPECT_EQ(device.getWorkerPriority(), plat::sys::kPriorityHighest);
  FMessage thru("ConnectMidiThru");
  // A message the device does not know returns 0, so the caller can see that it was not handled.
  EXPECT_EQ(device.handleMessage(thru), 0);
  device.stop();
}

TEST(ConcurrentPDirectMusicDeviceTest, SocketsOpenAndCloseWhileEventsFlow) {
  auto* music = new FakeDirectMusic;
  const GUID a = music->addPort("A:out", true, false).guidPort;
  const GUID b = music->addPort("B:out", true, false).guidPort;
  PDirectMusicDevice device(music);
  Inbox inbox;
  PMidiInput sink(nullptr, "sink", "test", &inbox, 0);
  ASSERT_TRUE(device.start());
  auto* first = static_cast<PDirectMusicInSocket*>(device.findOutputPortByName("A:out"));
  auto* second = static_cast<PDirectMusicInSocket*>(device.findOutputPortByName("B:out"));
  // This socket stays connected for the whole run, so input keeps flowing while its neighbour
  // opens and closes.
  ASSERT_TRUE(first->connect(&sink));
  std::atomic<bool> stop{false};
  // Both channels are looked up before the feeder starts, so the thread uses its own handles and
  // does not search the driver's list while the test works with it.
  const auto channelA = music->channel(a);
  const auto channelB = music->channel(b);
  std::thread feeder([&] {
    // A bounded stream: an endless one at full speed would be a sender no real port has.
    for (int i = 0; !stop.load() && i < 4000; ++i) {
      channelA->feed(i, {0x90, 60, 100});
      // B is fed whether its socket is open or not, so events can arrive in the very moment of
      // opening or closing.
      channelB->feed(i, {0x90, 62, 100});
      std::this_thread::yield();
    }
  });
  for (int round = 0; round < 50; ++round) {
    ASSERT_TRUE(second->connect(&sink));
    EXPECT_TRUE(second->isOpen());
    ASSERT_TRUE(second->disconnect(&sink));
    // Removing the last connection closes the port before disconnect returns, so the state can be
    // checked at once.
    EXPECT_FALSE(second->isOpen());
  }
  // Shows that events really got through during the rounds. Without it the test would also pass
  // with a feeder that delivered nothing.
  EXPECT_TRUE(inbox.waitFor(10));
  stop.store(true);
  feeder.join();
  // One opening for each of the 50 rounds: a connection neither opens the port twice nor reuses a
  // port left open.
  EXPECT_EQ(music->channel(b)->opens, 50);
  // The sink and the inbox are locals, so the socket is detached from them before the test ends.
  first->disconnect(&sink);
  device.stop();
}

}  // namespace
