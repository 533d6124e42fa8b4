// A system-exclusive message of 1 KB sent by another JACK client in pieces, one JACK event
// each over many cycles, reaches the JACK MIDI device's input socket whole or not at all: byte-wise, in three
// pieces, with real-time bytes inside and between its pieces, cut short by a status, and too long.
#include <jack/jack.h>
#include <jack/midiport.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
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

 private:
  static int process(jack_nframes_t frames, void* self) {
    auto& me = *static_cast<PieceSender*>(self);
    void* buffer = jack_port_get_buffer(me.port, frames);
    jack_midi_clear_buffer(buffer);
    if (!me.going.load()) return 0;
    // A byte at a time would take seconds at one event a cycle: many small pieces go several a
    // cycle, a few large ones a cycle each.
    const size_t perCycle = me.pieces.size() > 100 ? 16 : 1;
    for (size_t n = 0; n < perCycle; ++n) {
      const size_t at = me.next.load(std::memory_order_relaxed);
      if (at >= me.pieces.size()) break;
      const Bytes& piece = me.pieces[at];
      if (jack_midi_event_write(buffer, static_cast<jack_nframes_t>(n), piece.data(), piece.size()) != 0) break;
      me.next.store(at + 1);
    }
    return 0;
  }

  const std::vector<Bytes> pieces;
  jack_client_t* client = nullptr;
  jack_port_t* port = nullptr;
  std::atomic<bool> going{false};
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
    std::lock_guard<std::mutex> held(mutex);
    (bytes[0] == 0xF0 ? whole : other).push_back(bytes);
    arrived.notify_all();
  }
  bool waitFor(const Bytes& last) {
    std::unique_lock<std::mutex> held(mutex);
    return arrived.wait_for(held, std::chrono::seconds(60), [&] { return !other.empty() && other.back() == last; });
  }
  std::mutex mutex;
  std::condition_variable arrived;
  std::vector<Bytes> whole;
  std::vector<Bytes> other;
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
  PMidiInput sink(nullptr, "sink", "test", &inbox, 0);
  PDirectMusicDevice device;
  ASSERT_TRUE(device.hasDirectMusic());
  PPort* source = device.findOutputPortByName("VarnixSysexTest:out");
  ASSERT_NE(source, nullptr);
  ASSERT_TRUE(device.start());
  ASSERT_TRUE(source->connect(&sink));
  sender.go();
  ASSERT_TRUE(inbox.waitFor(last));
  std::vector<Bytes> other = split.other;
  // Active sensing only says the cable is alive: the device keeps it to itself.
  other.erase(std::remove(other.begin(), other.end(), Bytes{0xFE}), other.end());
  other.push_back(last);
  {
    std::lock_guard<std::mutex> held(inbox.mutex);
    EXPECT_EQ(inbox.whole, split.whole);
    EXPECT_EQ(inbox.other, other);
  }
  source->disconnect(&sink);
  device.stop();
}

INSTANTIATE_TEST_SUITE_P(Splits, JackSysexTest, testing::ValuesIn(sysex_splits::splits(midi::SysexAssembler::kDefaultCapacity)),
                         [](const testing::TestParamInfo<sysex_splits::Split>& info) { return info.param.name; });

}  // namespace
