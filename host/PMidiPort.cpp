/*
 * Handles the MIDI ports' messages, opens and closes the sockets, and runs the output queue.
 * Incoming driver bytes pass through parseInputBytes(), which gives complete system-exclusive
 * events to forwardEvent(). In the other direction receiveEvent() hands an event to
 * scheduleEvent(), which sends it at once or queues a clone, and processUntil() later drains what
 * is due through sendNow(). Both of these, flushPendingNotes() and reset() take the same lock
 * around the queue. A negative start time asks for immediate delivery.
 */
#include "host/PMidiPort.h"

#include "framework/core/FMessage.h"
#include "host/PMidiEvent.h"

CM_DEFINE_CLASS(PMidiOutput, PMultiOutput)
CM_DEFINE_CLASS(PMidiInput, PMultiInput)
CM_DEFINE_CLASS(PMidiInSocket, PMidiOutput)
CM_DEFINE_CLASS(PMidiOutSocket, PMidiInput)

namespace {
int32_t passToOwner(CmObject* owner, FMessage& message) { return owner ? owner->handleMessage(message) : 0; }

struct ResetEntry {
  uint8_t status;
  uint8_t data1;
  uint8_t data2;
};
// The channel is added to each row later. The last row centres the pitch bend, whose low seven
// bits come first: 0 + 64 * 128 = 8192.
constexpr ResetEntry kResetTable[] = {
    {0xB0, 1, 0}, {0xB0, 2, 0}, {0xB0, 64, 0}, {0xB0, 121, 0}, {0xB0, 123, 0}, {0xD0, 0, 127}, {0xE0, 0, 64},
};

// The controllers, pedal, pressure and bend of the channels asked for back to rest, delivered
// to the port's own receiveEvent.
int32_t resetMidi(PPort& port, FMessage& message) {
  const int64_t channel = message.getInt("Channel");
  const bool reduced = message.getInt("Reduced") != 0;
  // Channel counts from 1, events from 0: 10 gives only c = 9, while 0, 17 or another value
  // outside 1 to 16 gives all of 0 to 15.
  const int32_t first = channel >= 1 && channel <= 16 ? static_cast<int32_t>(channel - 1) : 0;
  const int32_t last = channel >= 1 && channel <= 16 ? first : 15;
  for (int32_t c = first; c <= last; ++c) {
    for (const ResetEntry& entry : kResetTable) {
      // A reduced reset keeps only controllers 121 (reset all controllers) and 123 (all notes
      // off), two events a channel instead of seven.
      if (reduced && entry.data1 != 121 && entry.data1 != 123) continue;
      auto* event = new (std::nothrow) PMidiEvent(entry.status, entry.data1, entry.data2);
      if (!event) continue;
      // Negative, so an output socket sends it at once; with controller 123 it also makes the
      // socket's receiveEvent() flush the queued notes first.
      event->setStart(-1.0);
      event->addFlags(PMidiFlags::kResetGenerated | PMidiFlags::kResetMidi);
      event->setChannel(c);
      port.receiveEvent(event);
      event->release();
    }
  }
  return 1;
}

bool isNote(const PEvent* link, int32_t status) {
  const auto* event = static_cast<const PMidiEvent*>(link);
  return event->getStatus() == status;
}
}  // namespace

int32_t PMidiOutput::handleMessage(FMessage& message) { return passToOwner(getOwner(), message); }

int32_t PMidiInput::handleMessage(FMessage& message) {
  if (message.isMessage("Reset MIDI")) return resetMidi(*this, message);
  return passToOwner(getOwner(), message);
}

bool PMidiInput::receiveEvent(PEvent* event) {
  if (receiver) receiver->receiveMidiEvent(cookie, event);
  return true;
}

// ---- Shared socket behaviour

template <class Base>
void PMidiSocketKind<Base>::updateOpenState() {
  // Runs after each change of connections. Setting openState is left to open() and close(), so an
  // open() that failed is tried again at the next change.
  const bool connected = this->countConnections() > 0;
  if (activeState && !openState && connected)
    open();
  else if (openState && !connected)
    close();
}

template <class Base>
bool PMidiSocketKind<Base>::activate() {
  if (activeState) return true;
  activeState = true;
  // Runs before open(), so an output socket's lastSentTime is back at 0 before anything is sent.
  // The result stays true even when open() fails.
  socketActivated();
  if (this->countConnections() > 0 && !openState) open();
  return true;
}

template <class Base>
bool PMidiSocketKind<Base>::deactivate() {
  if (!activeState) return true;
  activeState = false;
  if (openState) close();
  return true;
}

template <class Base>
bool PMidiSocketKind<Base>::addConnection(PPort* other) {
  const bool added = Base::addConnection(other);
  updateOpenState();
  return added;
}

template <class Base>
bool PMidiSocketKind<Base>::removeConnection(PPort* other) {
  const bool removed = Base::removeConnection(other);
  updateOpenState();
  return removed;
}

template class PMidiSocketKind<PMidiOutput>;
template class PMidiSocketKind<PMidiInput>;

// ---- PMidiInSocket

PMidiInSocket::PMidiInSocket(const PMidiInSocket& other) : PMidiSocketKind(other) { pendingSysex = nullptr; }

PMidiInSocket::~PMidiInSocket() {
  if (pendingSysex) pendingSysex->release();
}

bool PMidiInSocket::open() {
  openState = true;
  return true;
}

bool PMidiInSocket::close() {
  if (pendingSysex) pendingSysex->release();
  pendingSysex = nullptr;
  openState = false;
  return true;
}

void PMidiInSocket::parseInputBytes(double time, const uint8_t* bytes, int32_t count) {
  // For example F0 7E 01 in one buffer and 02 F7 in the next become one event of five bytes. A new
  // F0 drops an unfinished message, data bytes outside a message are skipped, and other status
  // bytes leave a pending message as it is.
  for (int32_t i = 0; bytes && i < count; ++i) {
    const uint8_t byte = bytes[i];
    if (byte == 0xF0) {
      if (pendingSysex) pendingSysex->release();
      pendingSysex = new (std::nothrow) PSysexEvent;
      if (pendingSysex) {
        pendingSysex->setStart(time);
        pendingSysex->appendByte(0xF0);
      }
    } else if (byte < 0x80) {
      if (pendingSysex) pendingSysex->appendByte(byte);
    } else if (byte == 0xF7 && pendingSysex) {
      PSysexEvent* done = pendingSysex;
      // Cleared before forwarding, so a close() reached from a receiver can't release the event a
      // second time.
      pendingSysex = nullptr;
      done->appendByte(0xF7);
      forwardEvent(done);
      done->release();
    }
  }
}

bool PMidiInSocket::connectThru(PMidiOutSocket* output, int32_t sourceChannel, int32_t destinationChannel) {
  (void)output;
  (void)sourceChannel;
  (void)destinationChannel;
  return false;
}

bool PMidiInSocket::disconnectThru(PMidiOutSocket* output, int32_t sourceChannel, int32_t destinationChannel) {
  return connectThru(output, sourceChannel, destinationChannel);
}

// ---- PMidiOutSocket

PMidiOutSocket::PMidiOutSocket(const PMidiOutSocket& other) : PMidiSocketKind(other), lastSentTime(other.lastSentTime) {
  for (CmIDLink* link = other.outputQueue.getFirst(); link; link = link->getNext()) {
    if (auto* copy = static_cast<PEvent*>(link->clone())) {
      outputQueue.insertByTime(copy);
      copy->release();
    }
  }
}

PMidiOutSocket::~PMidiOutSocket() { outputQueue.removeAll(); }

bool PMidiOutSocket::receiveEvent(PEvent* event) {
  if (!event || !event->hasFlag(PMidiFlags::kMidi)) return false;
  auto* midi = static_cast<PMidiEvent*>(event);
  midi->clearTakenFlag();
  // An immediate all-notes-off first settles the queue, so the note-offs of sounding notes go out
  // before it and nothing queued sounds after it.
  if (midi->getStart() < 0.0 && midi->getStatus() == 0xB0 && midi->getData1() == 123) flushPendingNotes();
  FScopedLock held(lock);
  midi->addRef();
  scheduleEvent(midi);
  // The note-off is made here from the note's end and off velocity: a note from 2.0 to 2.5 leaves
  // 0x90 queued at 2.0 and 0x80 at 2.5. Notes starting at or below 0 get none.
  if (midi->getStatus() == 0x90 && midi->getStart() > 0.0 && !midi->hasFlag(PMidiFlags::kNoNoteOff)) {
    if (auto* off = static_cast<PMidiEvent*>(midi->clone())) {
      off->setStatus(0x80);
      off->setData2(midi->getOffVelocity());
      off->setStart(midi->getEnd());
      outputQueue.insertByTime(off);
      off->release();
    }
  }
  midi->release();
  return true;
}

void PMidiOutSocket::scheduleEvent(PMidiEvent* event) {
  if (event->getStart() < 0.0) {
    sendNow(event);
    flushOutput();
    return;
  }
  if (auto* copy = static_cast<PEvent*>(event->clone())) {
    outputQueue.insertByTime(copy);
    copy->release();
  }
}

double PMidiOutSocket::processUntil(double now) {
  FScopedLock held(lock);
  if (outputQueue.count() == 0) return kNothingQueued;
  while (PEvent* first = outputQueue.first()) {
    // Strictly before now: with now at 1.0 an event at 0.998 leaves and one at 1.0 waits for a
    // later call.
    if (!(first->getStart() < now)) break;
    lastSentTime = first->getStart();
    first->addRef();
    // Unlinked before sending, because sendNow() may put the event into another queue; the extra
    // reference keeps it alive in between.
    outputQueue.removeLink(first);
    sendNow(static_cast<PMidiEvent*>(first));
    first->release();
  }
  flushOutput();
  return outputQueue.count() > 0 ? lastSentTime : kNothingQueued;
}

void PMidiOutSocket::flushPendingNotes() {
  FScopedLock held(lock);
  const double t = lastSentTime + 0.1;
  for (CmIDLink* link = outputQueue.getFirst(); link;) {
    auto* event = static_cast<PMidiEvent*>(link);
    link = link->getNext();
    if (isNote(event, 0x90)) {
      // Its note-on is still queued: the note never sounded, so its note-off is not sent.
      for (CmIDLink* later = link; later; later = later->getNext()) {
        auto* off = static_cast<PMidiEvent*>(later);
        if (isNote(off, 0x80) && off->getChannel() == event->getChannel() && off->getData1() == event->getData1()) {
          // Neither test of the outer loop matches 0xFE, so the final removeAll() drops it. With
          // note-on 60 at 3.0, note-off 64 at 3.2 and note-off 60 at 3.5 queued on one channel,
          // only the note-off for 64 is sent.
          off->setStatus(0xFE);
          break;
        }
      }
    } else if (isNote(event, 0x80)) {
      event->addRef();
      outputQueue.removeLink(event);
      event->setStart(t);
      sendNow(event);
      event->release();
    }
  }
  flushOutput();
  outputQueue.removeAll();
}

void PMidiOutSocket::reset(CmObject* source) {
  FScopedLock held(lock);
  const double t = resetOffTime();
  for (CmIDLink* link = outputQueue.getFirst(); link;) {
    auto* event = static_cast<PMidiEvent*>(link);
    link = link->getNext();
    // A null source empties the whole queue. Unlike in flushPendingNotes(), a note-off is sent
    // even when its note-on was still waiting.
    if (source && event->getSource() != source) continue;
    event->addRef();
    outputQueue.removeLink(event);
    if (isNote(event, 0x80)) {
      event->setStart(t);
      sendNow(event);
    }
    event->release();
  }
  flushOutput();
}
