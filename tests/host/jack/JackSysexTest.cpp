// A system-exclusive message of 1 KB sent by another JACK client in pieces, one JACK event
// each over many cycles, reaches the JACK MIDI device's input socket whole or not at all: byte-wise, in three
// pieces, with real-time bytes inside and between its pieces, cut short by a status, and too long;
// and one whose middle was lost on the way is dropped.
#include <jack/jack.h>
#include <jack/midiport.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "host/PDirectMusicDevice.h"
#include "host/PMidiEvent.h"
#include "platform/midi/SysexAssembler.h"
#include "tests/host/JackTestSupport.h"
#include "tests/platform/midi/SysexSplits.h"

namespace {

using sysex_splits::Bytes;

// A client with one MIDI output that plays the pieces it was given, one JACK event each, once it
// is told to.
class PieceSender {
 public:
  explicit PieceSender(std::vector<Bytes> pieces) : pieces(std::move(pieces)) {
    client = jack_client_open("VarnixSysexTest", JackNoStartServer, nullptr);
    if (!client) return;
    port = jack_port_register(client, "out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
    jack_set_process_callback(client, &PieceSender::process, this);
    jack_activate(client);
  }
  ~PieceSender() {
    if (client) jack_client_close(client);
  }
  bool ok() const { return client && port; }
  void go() { going.store(true); }
  // Plays no piece from `index` on until allowed further; waits until the pieces before it are out.
  void allowUpTo(size_t index) { allowed.store(index); }
  void waitSent(size_t count) {
    for (size_t seen = next.load(); seen < count; seen = next.load()) next.wait(seen);
  }
  // A clock byte each cycle besides the pieces, until stopped.
  void pulse(bool on) { pulsing.store(on); }

 private:
  static int process(jack_nframes_t frames, void* self) {
    auto& me = *static_cast<PieceSender*>(self);
    void* buffer = jack_port_get_buffer(me.port, frames);
    jack_midi_clear_buffer(buffer);
    if (!me.going.load()) return 0;
    // A byte at a time would take seconds at one event a cycle: many small pieces go several a
    // cycle, a few large ones a cycle each.
    const size_t perCycle = me.pieces.size() > 100 ? 16 : 1;
    jack_nframes_t frame = 0;
    if (me.pulsing.load()) {
      const uint8_t clock = 0xF8;
      jack_midi_event_write(buffer, frame++, &clock, 1);
    }
    for (size_t n = 0; n < perCycle; ++n, ++frame) {
      const size_t at = me.next.load(std::memory_order_relaxed);
      if (at >= me.pieces.size() || at >= me.allowed.load()) break;
      const Bytes& piece = me.pieces[at];
      if (jack_midi_event_write(buffer, frame, piece.data(), piece.size()) != 0) break;
      me.next.store(at + 1);
      me.next.notify_all();
    }
    return 0;
  }

  const std::vector<Bytes> pieces;
  jack_client_t* client = nullptr;
  jack_port_t* port = nullptr;
  std::atomic<bool> going{false};
  std::atomic<bool> pulsing{false};
  std::atomic<size_t> allowed{SIZE_MAX};
  std::atomic<size_t> next{0};
};

// Every message the socket hands on, as bytes, in its order.
struct MessageInbox final : IMidiEventSink {
  void receiveMidiEvent(uint32_t, PEvent* event) override {
    Bytes bytes;
    if (event->isKindOf("PSysexEvent")) {
      auto* sysex = static_cast<PSysexEvent*>(event);
      bytes.assign(sysex->getData(), sysex->getData() + sysex->getSize());
    } else {
      auto* midi = static_cast<PMidiEvent*>(event);
      const uint8_t status = midi->getStatusByte();
      bytes = {status, midi->getData1(), midi->getData2()};
      bytes.resize(status >= 0xF8 ? 1 : (status & 0xE0) == 0xC0 ? 2 : 3);
    }
    std::unique_lock<std::mutex> held(mutex);
    (bytes[0] == 0xF0 ? whole : other).push_back(bytes);
    arrived.notify_all();
    // A gated inbox holds the device's reading thread at its first message until opened.
    if (gated && !entered) {
      entered = true;
      arrived.wait(held, [&] { return opened; });
    }
  }
  bool waitEntered() {
    std::unique_lock<std::mutex> held(mutex);
    return arrived.wait_for(held, std::chrono::seconds(60), [&] { return entered; });
  }
  void open() {
    std::lock_guard<std::mutex> held(mutex);
    opened = true;
    arrived.notify_all();
  }
  bool waitForClock() {
    std::unique_lock<std::mutex> held(mutex);
    return arrived.wait_for(held, std::chrono::seconds(60),
                            [&] { return std::find(other.begin(), other.end(), Bytes{0xF8}) != other.end(); });
  }
  bool waitFor(const Bytes& last) {
    std::unique_lock<std::mutex> held(mutex);
    return arrived.wait_for(held, std::chrono::seconds(60), [&] { return !other.empty() && other.back() == last; });
  }
  std::mutex mutex;
  std::condition_variable arrived;
  std::vector<Bytes> whole;
  std::vector<Bytes> other;
  bool gated = false;
  bool entered = false;
  bool opened = false;
};

// The JACK MIDI device with the sender's port connected to an input that fills the inbox.
struct DeviceListening {
  explicit DeviceListening(MessageInbox& inbox) : sink(nullptr, "sink", "test", &inbox, 0) {}
  ~DeviceListening() {
    if (source) source->disconnect(&sink);
    device.stop();
  }
  testing::AssertionResult start() {
    if (!device.hasDirectMusic()) return testing::AssertionFailure() << "no JACK MIDI device";
    PPort* found = device.findOutputPortByName("VarnixSysexTest:out");
    if (!found) return testing::AssertionFailure() << "no port VarnixSysexTest:out";
    if (!device.start()) return testing::AssertionFailure() << "the device does not start";
    if (!found->connect(&sink)) return testing::AssertionFailure() << "the port does not connect";
    source = found;
    return testing::AssertionSuccess();
  }

  PMidiInput sink;
  PDirectMusicDevice device;
  PPort* source = nullptr;
};

class JackSysexTest : public testing::TestWithParam<sysex_splits::Split> {};

TEST_P(JackSysexTest, ReachesTheSocketWholeOrNotAtAll) {
  REQUIRE_JACK_SERVER(jack_test::serverAnswers());
  const sysex_splits::Split& split = GetParam();
  // A controller after the pieces: once it is in, everything before it is.
  const Bytes last = {0xB0, 0x7B, 0x00};
  std::vector<Bytes> pieces = split.pieces;
  pieces.push_back(last);
  PieceSender sender(pieces);
  ASSERT_TRUE(sender.ok());

  MessageInbox inbox;
  DeviceListening listening(inbox);
  ASSERT_TRUE(listening.start());
  sender.go();
  ASSERT_TRUE(inbox.waitFor(last));
  std::vector<Bytes> other = split.other;
  // Active sensing only says the cable is alive: the device keeps it to itself.
  other.erase(std::remove(other.begin(), other.end(), Bytes{0xFE}), other.end());
  other.push_back(last);
  {
    std::lock_guard<std::mutex> held(inbox.mutex);
    auto lengths = [](const std::vector<Bytes>& messages) {
      std::string out;
      for (const Bytes& m : messages) out += std::to_string(m.size()) + " ";
      return out;
    };
    EXPECT_EQ(inbox.whole, split.whole) << "lengths " << lengths(inbox.whole) << "for " << lengths(split.whole);
    EXPECT_EQ(inbox.other, other) << "lengths " << lengths(inbox.other) << "for " << lengths(other);
  }
}

INSTANTIATE_TEST_SUITE_P(Splits, JackSysexTest, testing::ValuesIn(sysex_splits::splits(plat::midi::SysexAssembler::kDefaultCapacity)),
                         [](const testing::TestParamInfo<sysex_splits::Split>& info) { return info.param.name; });

// The device's reader falls behind (here: held at a note) while a long message comes byte by byte:
// its queue fills and the middle of the message is lost. What arrives after the hole, the
// message's end among it, must not complete the message; the next message comes whole.
TEST(JackSysexLoss, AMessageThatLostBytesOnTheWayIsDroppedAndTheNextComesWhole) {
  REQUIRE_JACK_SERVER(jack_test::serverAnswers());
  const Bytes note = {0x90, 0x3C, 0x40};
  const Bytes long_ = sysex_splits::message(1024);
  const Bytes next = sysex_splits::message(300);
  const Bytes last = {0xB0, 0x7B, 0x00};
  std::vector<Bytes> pieces{note};
  for (uint8_t byte : long_) pieces.push_back({byte});
  const size_t tail = pieces.size() - 24;  // the last 24 bytes, F7 among them, come after the hole
  pieces.push_back(next);
  pieces.push_back(last);
  PieceSender sender(pieces);
  ASSERT_TRUE(sender.ok());

  MessageInbox inbox;
  inbox.gated = true;
  DeviceListening listening(inbox);
  ASSERT_TRUE(listening.start());
  sender.allowUpTo(1);
  sender.go();
  ASSERT_TRUE(inbox.waitEntered());
  // Far more one-byte events than the queue holds while nobody reads it.
  sender.allowUpTo(tail);
  sender.waitSent(tail);
  inbox.open();
  // A clock byte that gets through shows the reader has emptied the queue.
  sender.pulse(true);
  ASSERT_TRUE(inbox.waitForClock());
  sender.pulse(false);
  sender.allowUpTo(pieces.size());
  ASSERT_TRUE(inbox.waitFor(last));
  {
    std::lock_guard<std::mutex> held(inbox.mutex);
    EXPECT_EQ(inbox.whole, std::vector<Bytes>{next}) << inbox.whole.size() << " messages, the first of "
                                                     << (inbox.whole.empty() ? 0 : inbox.whole[0].size()) << " bytes";
    std::vector<Bytes> other = inbox.other;
    other.erase(std::remove(other.begin(), other.end(), Bytes{0xF8}), other.end());
    EXPECT_EQ(other, (std::vector<Bytes>{note, last}));
  }
}

}  // namespace
