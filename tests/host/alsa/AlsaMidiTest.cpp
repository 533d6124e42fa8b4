// Notes and a system-exclusive message from a port of another sequencer client reach the
// host's receiver through the ALSA MIDI device that the host's MIDI start-up creates. Without
// a sequencer (no /dev/snd/seq) the same road runs from a virtual port of the MIDI layer.
#include <alsa/asoundlib.h>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "host/HostEventBlock.h"
#include "host/HostMidiReceiver.h"
#include "host/PDirectMusicDevice.h"
#include "host/PMidiEvent.h"
#include "host/PMmeMidiDevice.h"
#include "host/PStudio.h"
#include "platform/midi/MidiLoopback.h"

namespace {

using Bytes = std::vector<uint8_t>;
// First half of the port name the test looks up. With "Keys" it gives "VarnixAlsaTest:Keys", so a
// change here reaches both roads through portName.
constexpr const char* kClient = "VarnixAlsaTest";

// Another client with one readable port, as a keyboard's driver would be.
class SequencerSource {
 public:
  SequencerSource() {
    if (snd_seq_open(&seq, "default", SND_SEQ_OPEN_OUTPUT, 0) < 0) return;
    snd_seq_set_client_name(seq, kClient);
    // Other clients can subscribe to this port only because it has both READ and SUBS_READ.
    port = snd_seq_create_simple_port(seq, "Keys", SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ,
                                      SND_SEQ_PORT_TYPE_MIDI_GENERIC);
    snd_midi_event_new(256, &encoder);
  }
  ~SequencerSource() {
    if (encoder) snd_midi_event_free(encoder);
    if (seq) snd_seq_close(seq);
  }
  // Encodes one complete MIDI message into one sequencer event and sends it to whoever has
  // subscribed to the port. A failed ASSERT leaves only this method, not the test that called it.
  void send(const Bytes& bytes) {
    snd_seq_event_t event;
    snd_seq_ev_clear(&event);
    snd_midi_event_reset_encode(encoder);
    ASSERT_GT(snd_midi_event_encode(encoder, bytes.data(), static_cast<long>(bytes.size()), &event), 0);
    snd_seq_ev_set_source(&event, port);
    snd_seq_ev_set_subs(&event);
    // Direct events bypass the sequencer's queues, and output_direct below skips the output
    // buffer, so no drain call is needed. A system-exclusive event points into the encoder's
    // buffer, so it has to go out before the next encode.
    snd_seq_ev_set_direct(&event);
    ASSERT_GE(snd_seq_event_output_direct(seq, &event), 0);
  }

 private:
  snd_seq_t* seq = nullptr;
  snd_midi_event_t* encoder = nullptr;
  int port = -1;
};

// Collects the bytes of system-exclusive events and lets the test wait for them. Other events are
// dropped, so the two notes never count towards waitFor.
struct SysexInbox final : IMidiEventSink {
  void receiveMidiEvent(uint32_t, PEvent* event) override {
    if (!event->isKindOf("PSysexEvent")) return;
    auto* sysex = static_cast<PSysexEvent*>(event);
    std::lock_guard<std::mutex> held(mutex);
    // Copies the bytes, so the comparison later does not depend on the event still existing.
    messages.emplace_back(sysex->getData(), sysex->getData() + sysex->getSize());
    arrived.notify_all();
  }
  bool waitFor(size_t count) {
    std::unique_lock<std::mutex> held(mutex);
    // The predicate is checked before the first wait, so a message that arrived earlier is not
    // missed. After 60 seconds without enough messages the result is false.
    return arrived.wait_for(held, std::chrono::seconds(60), [&] { return messages.size() >= count; });
  }
  std::mutex mutex;
  std::condition_variable arrived;
  std::vector<Bytes> messages;
};

TEST(AlsaMidiTest, SequencerPortReachesTheReceiver) {
  const bool sequencer = plat::mme::loopback::haveSequencer();
  std::unique_ptr<SequencerSource> source;
  const std::string portName = std::string(kClient) + ":Keys";
  if (sequencer)
    source = std::make_unique<SequencerSource>();
  else
    ASSERT_TRUE(plat::mme::loopback::addPort(portName.c_str(), plat::mme::loopback::Direction::kInput));

  // Declared before sysexSink, which holds its address: locals are destroyed in reverse order, so
  // the inbox outlives the sink.
  SysexInbox inbox;
  PMidiInput sysexSink(nullptr, "sysex", "test", &inbox, 0);
  HostMidiReceiver receiver;
  PStudio studio;
  // The creator is static, so it is set just for the start-up below and put back to null
  // afterwards, or it would carry over into later tests.
  HostMidiReceiver::setDriverCreator(&PDirectMusicDevice::createDrivers);
  receiver.restorePortChoice(studio);
  HostMidiReceiver::setDriverCreator(nullptr);
  PDevice* device = studio.findDeviceByDeviceName(PMmeMidiDevice::kName);
  ASSERT_NE(device, nullptr);
  // Seen from the device, a keyboard is a source, hence an output port.
  PPort* keys = device->findOutputPortByName(portName.c_str());
  ASSERT_NE(keys, nullptr) << portName << " is not listed";
  ASSERT_TRUE(receiver.connectTo(keys));
  // The same port now feeds two sinks: the receiver under test and the inbox that tells when the
  // last message has come.
  ASSERT_TRUE(keys->connect(&sysexSink));

  const std::vector<Bytes> played = {{0x90, 60, 100}, {0x80, 60, 0}};
  const Bytes sysex = {0xF0, 0x7E, 0x7F, 0x06, 0x01, 0xF7};
  for (const Bytes& message : played) {
    if (source)
      source->send(message);
    else
      ASSERT_TRUE(plat::mme::loopback::feed(portName.c_str(), message));
  }
  if (source)
    source->send(sysex);
  else
    ASSERT_TRUE(plat::mme::loopback::feed(portName.c_str(), sysex));
  ASSERT_TRUE(inbox.waitFor(1));  // the sysex came last, so the notes are queued
  EXPECT_EQ(inbox.messages, std::vector<Bytes>{sysex});

  // The notes, then the message whole as the plug-in's system-exclusive event.
  HostEventBlock block(4096);
  const int32_t n = receiver.drain(block, 4096);
  std::vector<Bytes> got;
  for (int32_t i = 0; i < n; ++i) {
    // The type decides which accessor fits: a system-exclusive event carries a pointer and a
    // length, a note its bytes in midiData. For the six-byte message, got receives F0 to F7
    // inclusive.
    if (block.typeAt(i) == kVstSysExType) {
      const VstMidiSysexEvent& event = block.sysexAt(i);
      got.emplace_back(event.sysexDump, event.sysexDump + event.dumpBytes);
      continue;
    }
    const VstMidiEvent& event = block.at(i);
    got.push_back({static_cast<uint8_t>(event.midiData[0]), static_cast<uint8_t>(event.midiData[1]),
                   static_cast<uint8_t>(event.midiData[2])});
  }
  EXPECT_EQ(got, (std::vector<Bytes>{played[0], played[1], sysex}));
  keys->disconnect(&sysexSink);
  receiver.storePortChoiceAndClose(&studio);
  plat::mme::loopback::removeAll();
}

}  // namespace
