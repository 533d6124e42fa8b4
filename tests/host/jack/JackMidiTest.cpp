// The JACK MIDI device against a running server (tools/with-jackd): it lists jack_midiseq's
// port and a test client's input, receives the sequencer's notes stamped in master-clock time,
// plays events into the test client's port and hears what is patched into its own input. Without
// a server the tests fail.
#include <jack/jack.h>
#include <jack/midiport.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "host/PDirectMusicDevice.h"
#include "host/PMidiEvent.h"
#include "platform/midi/Mme.h"
#include "platform/system/LockFree.h"

extern char** environ;

namespace {

using Bytes = std::vector<uint8_t>;

// A client of the test's own with one MIDI input, whose events its process callback hands over.
class TestClient {
 public:
  struct Message {
    uint8_t bytes[3];
    uint8_t size;
  };

  TestClient() {
    client = jack_client_open("VarnixJackTest", JackNoStartServer, nullptr);
    if (!client) return;
    port = jack_port_register(client, "in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
    jack_set_process_callback(client, &TestClient::process, this);
    jack_set_port_registration_callback(client, &TestClient::registered, this);
    jack_activate(client);
  }
  ~TestClient() {
    if (client) jack_client_close(client);
  }
  bool ok() const { return client && port; }
  bool connect(const char* from, const char* to) { return jack_connect(client, from, to) == 0; }

  // Waits until a port of that name exists.
  bool waitForPort(const char* name) {
    std::unique_lock<std::mutex> held(mutex);
    return changed.wait_for(held, std::chrono::seconds(10), [&] { return jack_port_by_name(client, name) != nullptr; });
  }
  std::vector<Bytes> waitForMessages(size_t count) {
    std::vector<Bytes> out;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    std::unique_lock<std::mutex> held(mutex);
    while (out.size() < count && std::chrono::steady_clock::now() < deadline) {
      Message m;
      while (ring.pop(m)) out.emplace_back(m.bytes, m.bytes + m.size);
      if (out.size() < count) changed.wait_for(held, std::chrono::milliseconds(50));
    }
    return out;
  }

 private:
  static int process(jack_nframes_t frames, void* self) {
    auto& me = *static_cast<TestClient*>(self);
    void* buffer = jack_port_get_buffer(me.port, frames);
    for (jack_nframes_t i = 0; i < jack_midi_get_event_count(buffer); ++i) {
      jack_midi_event_t event;
      if (jack_midi_event_get(&event, buffer, i) != 0 || event.size > 3) continue;
      Message m{{}, static_cast<uint8_t>(event.size)};
      std::memcpy(m.bytes, event.buffer, event.size);
      me.ring.push(m);
    }
    return 0;
  }
  static void registered(jack_port_id_t, int, void* self) {
    auto& me = *static_cast<TestClient*>(self);
    std::lock_guard<std::mutex> held(me.mutex);
    me.changed.notify_all();
  }

  jack_client_t* client = nullptr;
  jack_port_t* port = nullptr;
  SpscRing<Message, 256> ring;
  std::mutex mutex;
  std::condition_variable changed;
};

// jack_midiseq looping a note: client "Sequencer", port "Sequencer:out".
class Sequencer {
 public:
  Sequencer() {
    char* argv[] = {const_cast<char*>("jack_midiseq"), const_cast<char*>("Sequencer"), const_cast<char*>("12000"),
                    const_cast<char*>("0"),            const_cast<char*>("60"),        const_cast<char*>("6000"),
                    nullptr};
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
    if (posix_spawnp(&pid, "jack_midiseq", &quiet, nullptr, argv, environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&quiet);
  }
  ~Sequencer() {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
  }
  bool started() const { return pid > 0; }

 private:
  pid_t pid = -1;
};

struct Inbox final : IMidiEventSink {
  void receiveMidiEvent(uint32_t, PEvent* event) override {
    auto* midi = static_cast<PMidiEvent*>(event);
    std::lock_guard<std::mutex> held(mutex);
    if (midi->getStatus() == 0x90) notes.push_back({midi->getData1(), midi->getStart()});
    arrived.notify_all();
  }
  bool waitFor(size_t count) {
    std::unique_lock<std::mutex> held(mutex);
    return arrived.wait_for(held, std::chrono::seconds(10), [&] { return notes.size() >= count; });
  }
  std::mutex mutex;
  std::condition_variable arrived;
  std::vector<std::pair<int, double>> notes;
};

class JackMidiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(client.ok()) << "no JACK server answers: run the jack tests through tools/with-jackd";
    ASSERT_TRUE(sequencer.started()) << "jack_midiseq is not installed (tools/bootstrap installs jackd2)";
    ASSERT_TRUE(client.waitForPort("Sequencer:out"));
  }
  TestClient client;
  Sequencer sequencer;
};

TEST_F(JackMidiTest, ListsPortsAndReceivesNotesInMasterClockTime) {
  Inbox inbox;
  PMidiInput sink(nullptr, "sink", "test", &inbox, 0);
  PDirectMusicDevice device;
  ASSERT_TRUE(device.hasDirectMusic());
  PPort* sequencerPort = device.findOutputPortByName("Sequencer:out");
  ASSERT_NE(sequencerPort, nullptr);
  ASSERT_NE(device.findInputPortByName("VarnixJackTest:in"), nullptr);
  FUID id;
  EXPECT_TRUE(sequencerPort->getDeviceUID(id));
  EXPECT_TRUE(id.isValid());

  ASSERT_TRUE(device.start());
  ASSERT_TRUE(sequencerPort->connect(&sink));
  ASSERT_TRUE(static_cast<PDirectMusicInSocket*>(sequencerPort)->isOpen());
  ASSERT_TRUE(inbox.waitFor(2));
  const double now = plat::mme::timeGetTime() / 1000.0;
  for (const auto& [key, start] : inbox.notes) {
    EXPECT_EQ(key, 60);
    // Master-clock time moved onto the system clock by the offset taken at start.
    EXPECT_NEAR(start, now, 2.0);
  }
  sequencerPort->disconnect(&sink);
  device.stop();
}

TEST_F(JackMidiTest, OutputsArriveAtAnotherClient) {
  PMidiOutput source(nullptr, "source", "test");
  PDirectMusicDevice device;
  auto* out = dynamic_cast<PDirectMusicOutSocket*>(device.findInputPortByName("VarnixJackTest:in"));
  ASSERT_NE(out, nullptr);
  ASSERT_TRUE(device.start());
  ASSERT_TRUE(source.connect(out));
  ASSERT_TRUE(out->isOpen());
  for (int key : {64, 67}) {
    auto* event = new PMidiEvent(0x90, static_cast<uint8_t>(key), 90);
    event->setStart(-1.0);
    out->receiveEvent(event);
    event->release();
  }
  EXPECT_EQ(client.waitForMessages(2), (std::vector<Bytes>{{0x90, 64, 90}, {0x90, 67, 90}}));
  source.disconnectAll();
  device.stop();
}

// The device's own input is on the server from the start, before anything is chosen here, so
// that another client can be patched into it; what comes in on it reaches the device's own
// socket. It is no source to choose: the registry does not list it.
TEST_F(JackMidiTest, AClientPatchedIntoTheOwnInputIsHeard) {
  Inbox inbox;
  PMidiInput sink(nullptr, "sink", "test", &inbox, 0);
  PDirectMusicDevice device;
  ASSERT_TRUE(device.hasDirectMusic());
  PPort* own = device.getOwnInput();
  ASSERT_NE(own, nullptr);
  const std::string name = own->getSystemName().text();
  EXPECT_EQ(name, std::string(program_invocation_short_name) + " MIDI:midi_in");
  EXPECT_FALSE(own->isRegistered());
  ASSERT_TRUE(client.waitForPort(name.c_str()));
  ASSERT_TRUE(device.start());
  ASSERT_TRUE(own->connect(&sink));
  ASSERT_TRUE(client.connect("Sequencer:out", name.c_str()));
  ASSERT_TRUE(inbox.waitFor(2));
  for (const auto& note : inbox.notes) EXPECT_EQ(note.first, 60);
  own->disconnect(&sink);
  device.stop();
}

// What comes into the own input before anything reads it (Pendrel still starting) is kept for its
// first reader: a note the test's client heard from the sequencer, sent into the own input in the
// same cycle, arrives once the socket opens, stamped when it came.
TEST_F(JackMidiTest, WhatCameIntoTheOwnInputBeforeItWasReadIsHeardWhenItIs) {
  Inbox inbox;
  PMidiInput sink(nullptr, "sink", "test", &inbox, 0);
  PDirectMusicDevice device;
  ASSERT_TRUE(device.hasDirectMusic());
  PPort* own = device.getOwnInput();
  ASSERT_NE(own, nullptr);
  const std::string name = own->getSystemName().text();
  ASSERT_TRUE(client.waitForPort(name.c_str()));
  ASSERT_TRUE(client.connect("Sequencer:out", name.c_str()));
  ASSERT_TRUE(client.connect("Sequencer:out", "VarnixJackTest:in"));
  // The test's client heard a note-on: the own input had it in the same cycle.
  bool noteOn = false;
  for (int i = 0; i < 8 && !noteOn; ++i)
    for (const Bytes& message : client.waitForMessages(1)) noteOn |= !message.empty() && (message[0] & 0xF0) == 0x90;
  ASSERT_TRUE(noteOn);
  ASSERT_TRUE(device.start());
  const double opened = plat::mme::timeGetTime() / 1000.0;
  ASSERT_TRUE(own->connect(&sink));
  ASSERT_TRUE(inbox.waitFor(1));
  {
    std::lock_guard<std::mutex> held(inbox.mutex);
    EXPECT_LT(inbox.notes.front().second, opened) << "the first note heard came after the reader";
  }
  own->disconnect(&sink);
  device.stop();
}

}  // namespace
