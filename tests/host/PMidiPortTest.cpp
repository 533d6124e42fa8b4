// MIDI ports and sockets: output scheduling with generated note-offs, All Notes Off, the reset
// request, sysex assembly and the open state that follows activity and connections.
#include <gtest/gtest.h>

#include <vector>

#include "framework/core/FMessage.h"
#include "host/PMidiEvent.h"
#include "host/PMidiPort.h"

namespace {

// Runs MIDI sockets without hardware and compares what leaves them with lists of expected
// messages. On the output side deliver() hands an event to receiveEvent(); timed events wait in
// the queue until processUntil() reaches them, while those with a negative start pass to sendNow()
// at once. On the input side raw bytes or a reset request end in a collecting sink. Opening is
// checked separately, as it depends on both activity and connections.
struct Sent {
  int status;
  int data1;
  int data2;
  double time;
  bool operator==(const Sent&) const = default;
};

// An output socket whose hardware is a list.
class RecordingOutSocket : public PMidiOutSocket {
 public:
  RecordingOutSocket() : PMidiOutSocket(nullptr, "Out") {}
  void sendNow(PMidiEvent* event) override {
    sent.push_back({event->getStatusByte(), event->getData1(), event->getData2(), event->getStart()});
  }
  bool open() override {
    openState = true;
    ++opens;
    return true;
  }
  bool close() override {
    openState = false;
    return true;
  }
  std::vector<Sent> sent;
  // Counting the calls lets a test tell a repeated activate() from a second opening.
  int opens = 0;
};

// Short messages are copied into plain records, but system-exclusive events are kept as objects,
// so the sink takes a reference on arrival and gives it back in its destructor.
struct Collector final : IMidiEventSink {
  void receiveMidiEvent(uint32_t cookie, PEvent* event) override {
    (void)cookie;
    if (event->isKindOf("PSysexEvent")) {
      auto* sysex = static_cast<PSysexEvent*>(event);
      sysex->addRef();
      sysexes.push_back(sysex);
    } else {
      auto* midi = static_cast<PMidiEvent*>(event);
      events.push_back({midi->getStatusByte(), midi->getData1(), midi->getData2(), midi->getStart()});
    }
  }
  ~Collector() {
    for (PSysexEvent* sysex : sysexes) sysex->release();
  }
  std::vector<Sent> events;
  std::vector<PSysexEvent*> sysexes;
};

// The caller owns the returned event until deliver() releases it, so flags and source must be set
// before that.
PMidiEvent* note(int status, int key, int velocity, double start, double length = 0.0) {
  auto* event = new PMidiEvent(static_cast<uint8_t>(status), static_cast<uint8_t>(key), static_cast<uint8_t>(velocity));
  event->setStart(start);
  event->setLength(length);
  return event;
}

void deliver(PPort& port, PMidiEvent* event) {
  port.receiveEvent(event);
  event->release();
}

TEST(PMidiOutSocketTest, TimedNoteOnGetsItsNoteOff) {
  RecordingOutSocket socket;
  deliver(socket, note(0x90, 60, 100, 10.0, 0.5));
  // One event makes two entries: the note-on at 10.0 and a note-off at 10.0 + 0.5 = 10.5.
  ASSERT_EQ(socket.countQueued(), 2);
  // At 10.2 the note-on is due and the note-off still waits; the pass to 11.0 sends that too and
  // reports an empty queue.
  EXPECT_EQ(socket.processUntil(10.2), 10.0);
  EXPECT_EQ(socket.processUntil(11.0), PMidiOutSocket::kNothingQueued);
  const std::vector<Sent> expected = {{0x90, 60, 100, 10.0}, {0x80, 60, 0, 10.5}};
  EXPECT_EQ(socket.sent, expected);
}

TEST(PMidiOutSocketTest, NoNoteOffAtOrBeforeZeroOrWithTheFlag) {
  RecordingOutSocket socket;
  deliver(socket, note(0x90, 60, 100, 0.0, 0.5));
  PMidiEvent* flagged = note(0x90, 62, 100, 3.0, 0.5);
  flagged->addFlags(PMidiFlags::kNoNoteOff);
  deliver(socket, flagged);
  deliver(socket, note(0x90, 64, 100, -1.0, 0.5));  // at once
  // The entries are the note-ons at 0.0 and 3.0, without note-offs; the one at -1.0 was sent
  // without queuing.
  EXPECT_EQ(socket.countQueued(), 2);
  socket.processUntil(100.0);
  for (const Sent& sent : socket.sent) EXPECT_EQ(sent.status, 0x90);
  PMidiEvent plain;
  // An event with all its flags cleared is refused.
  plain.setFlags(0);
  EXPECT_FALSE(socket.receiveEvent(&plain));
}

TEST(PMidiOutSocketTest, ImmediateAllNotesOffSendsOnlyTheOffsOfSoundingNotes) {
  RecordingOutSocket socket;
  deliver(socket, note(0x90, 60, 100, 1.0, 1.0));  // sounding after the first pass
  deliver(socket, note(0x90, 64, 100, 5.0, 1.0));  // not yet sent
  deliver(socket, note(0xB0, 7, 90, 5.5));
  socket.processUntil(1.5);
  ASSERT_EQ(socket.sent.size(), 1u);
  // Waiting now are the off of key 60 at 2.0, both halves of key 64 and the controller at 5.5. All
  // leave the queue, but of these just the off of key 60 is sent, moved forward to 1.1; key 64
  // never sounded and needs none.
  deliver(socket, note(0xB0, 123, 0, -1.0));
  const std::vector<Sent> expected = {{0x90, 60, 100, 1.0}, {0x80, 60, 0, 1.1}, {0xB0, 123, 0, -1.0}};
  EXPECT_EQ(socket.sent, expected);
  EXPECT_EQ(socket.countQueued(), 0);
}

TEST(PMidiOutSocketTest, ResetMidiReducedOnOneChannel) {
  RecordingOutSocket socket;
  FMessage reduced("Reset MIDI");
  reduced.setInt("Channel", 3);
  reduced.setInt("Reduced", 1);
  EXPECT_EQ(socket.handleMessage(reduced), 1);
  // The message counts channels from 1, so channel 3 gives status 0xB0 + 2 = 0xB2. The reduced
  // form sends two controllers, 121 (reset controllers) and 123 (all notes off).
  const std::vector<Sent> expected = {{0xB2, 121, 0, -1.0}, {0xB2, 123, 0, -1.0}};
  EXPECT_EQ(socket.sent, expected);

  // Every channel, every entry, through a plain input into its receiver.
  Collector collector;
  PMidiInput input(nullptr, "In", "virtual", &collector, 0);
  FMessage all("Reset MIDI");
  EXPECT_EQ(input.handleMessage(all), 1);
  ASSERT_EQ(collector.events.size(), 16u * 7u);
  // The last entry is a pitch bend on channel 16, 0xE0 + 15 = 0xEF, with data 0 and 64: 64 * 128 =
  // 8192, the centre position.
  EXPECT_EQ(collector.events.back(), (Sent{0xEF, 0, 64, -1.0}));
}

TEST(PMidiOutSocketTest, ResetSendsTheQueuedNoteOffsOfTheSource) {
  RecordingOutSocket socket;
  CmObject source;
  PMidiEvent* mine = note(0x90, 60, 100, 2.0, 1.0);
  mine->setSource(&source);
  deliver(socket, mine);
  deliver(socket, note(0x90, 62, 100, 2.0, 1.0));
  socket.reset(&source);
  const std::vector<Sent> expected = {{0x80, 60, 0, 0.1}};
  EXPECT_EQ(socket.sent, expected);
  // What remains is the on and off of key 62, which has no source; the unsent note-on of key 60 is
  // dropped, not sent.
  EXPECT_EQ(socket.countQueued(), 2);
}

TEST(PMidiInSocketTest, SysexAssembly) {
  Collector collector;
  PMidiInSocket socket(nullptr, "In");
  PMidiInput receiver(nullptr, "Receiver", "virtual", &collector, 0);
  ASSERT_TRUE(socket.connect(&receiver));

  const uint8_t stray[] = {0x12, 0xF7, 0x90};
  // Without a leading 0xF0 neither the data byte nor the end byte may produce a message.
  socket.parseInputBytes(1.0, stray, 3);
  EXPECT_TRUE(collector.sysexes.empty());

  // The message is split over two calls with a real-time byte, 0xF8, inside it. That byte must not
  // end up in the data, and the finished event keeps the time of the first part, 2.0.
  const uint8_t first[] = {0xF0, 0x41, 0x10, 0xF8};
  const uint8_t rest[] = {0x42, 0xF7};
  socket.parseInputBytes(2.0, first, 4);
  socket.parseInputBytes(3.0, rest, 2);
  ASSERT_EQ(collector.sysexes.size(), 1u);
  PSysexEvent* sysex = collector.sysexes[0];
  const std::vector<uint8_t> expected = {0xF0, 0x41, 0x10, 0x42, 0xF7};
  EXPECT_EQ(std::vector<uint8_t>(sysex->getData(), sysex->getData() + sysex->getSize()), expected);
  EXPECT_EQ(sysex->getStart(), 2.0);
  socket.disconnectAll();
}

TEST(PMidiSocketTest, OpenWhileActiveAndConnected) {
  RecordingOutSocket socket;
  PMidiOutput source(nullptr, "Source", "virtual");
  ASSERT_TRUE(source.connect(&socket));
  EXPECT_FALSE(socket.isOpen());  // inactive: waits for the start
  socket.activate();
  EXPECT_TRUE(socket.isOpen());
  EXPECT_EQ(socket.opens, 1);
  socket.activate();
  EXPECT_EQ(socket.opens, 1);
  // Losing its connection closes the socket even though it is still active.
  source.disconnect(&socket);
  EXPECT_FALSE(socket.isOpen());
  socket.deactivate();
  // Wrapping the expected text in std::string compares characters; two char pointers would compare
  // addresses.
  EXPECT_EQ(socket.getPortType(), std::string("midi"));
  EXPECT_EQ(socket.getPortSubtype(), std::string("system"));
}

}  // namespace
