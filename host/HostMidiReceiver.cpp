/*
 * Carries MIDI events from driver threads to the audio thread. Incoming events are copied under
 * the lock into a queue sorted by time, and the audio thread takes them into the host's event
 * block when it can get that lock without waiting. System-exclusive bytes lie in the store that
 * drivers currently write, and each completed drain swaps the two stores. The rest handles the
 * chosen source port: restored from the settings, awaited while absent, and stored again before
 * the ports close.
 */
#include "host/HostMidiReceiver.h"

#include <algorithm>
#include <cstring>

#include "framework/core/CmArray.h"
#include "framework/core/FMessage.h"
#include "framework/runtime/FDefaultPool.h"
#include "host/HostEventBlock.h"
#include "host/PMidiEvent.h"
#include "host/PMidiInterface.h"
#include "host/PPortRegistry.h"
#include "host/PStudio.h"
#include "platform/vst/VstTypes.h"

namespace {
HostMidiReceiver::DriverCreator driverCreator = nullptr;
}  // namespace

void HostMidiReceiver::setDriverCreator(DriverCreator creator) { driverCreator = creator; }

// A failed allocation leaves a null member instead of throwing: without a queue events are
// ignored, and without both stores system-exclusive messages are dropped.
HostMidiReceiver::HostMidiReceiver() : queue(new (std::nothrow) Record[kQueueCapacity]) {
  for (auto& store : sysexStores) store.reset(new (std::nothrow) uint8_t[kSysexBytes]);
  input = new (std::nothrow) PMidiInput(nullptr, kPortName, "host", this, 0);
  ownInputs = new (std::nothrow) PMidiInput(nullptr, kPortName, "host", this, 1);
}

HostMidiReceiver::~HostMidiReceiver() {
  for (PMidiInput* port : {input, ownInputs}) {
    if (!port) continue;
    port->disconnectAll();
    port->release();
  }
}

void HostMidiReceiver::receiveMidiEvent(uint32_t cookie, PEvent* event) {
  (void)cookie;
  if (!event || !event->isKindOf("PMidiEvent") || !queue) return;
  auto* midi = static_cast<PMidiEvent*>(event);
  Record record{midi->getStatusByte(), midi->getData1(), midi->getData2(), midi->getStart(), 0, 0};
  // A system-exclusive message goes on with its bytes or not at all: as a three-byte record it
  // would reach the instrument as a message F0 0 0 that no device sent, and a fragment as one
  // cut short.
  const PSysexEvent* sysex = event->isKindOf("PSysexEvent") ? static_cast<PSysexEvent*>(event) : nullptr;
  if (sysex && (sysex->getByte(0) != 0xF0 || !sysex->isComplete() || !sysexStores[0] || !sysexStores[1])) {
    dropped.fetch_add(1, std::memory_order_relaxed);
    return;
  }
  FScopedLock held(lock);
  // sysexUsed never exceeds kSysexBytes, so the subtraction gives the room left: with 262000 bytes
  // used, a message of 144 bytes still fits and one of 145 is dropped.
  if (queued >= kQueueCapacity || (sysex && sysex->getSize() > kSysexBytes - sysexUsed)) {
    dropped.fetch_add(1, std::memory_order_relaxed);
    return;
  }
  if (sysex) {
    record.sysexAt = sysexUsed;
    record.sysexSize = sysex->getSize();
    std::memcpy(&sysexStores[sysexStore][sysexUsed], sysex->getData(), static_cast<size_t>(record.sysexSize));
    sysexUsed += record.sysexSize;
  }
  // After every queued event of an equal or earlier time.
  int32_t at = queued;
  while (at > 0 && queue[at - 1].time > record.time) --at;
  // Opens a gap at the found place. With queued times 1, 3, 3, 5 and a new 3, at is 3 and only the
  // 5 moves up. The capacity test above keeps the last moved record inside the queue.
  std::memmove(&queue[at + 1], &queue[at], sizeof(Record) * static_cast<size_t>(queued - at));
  queue[at] = record;
  ++queued;
  // Lets the audio thread see an empty queue without touching the lock; the queue's contents are
  // guarded by the lock, so relaxed order is enough.
  queuedHint.store(queued, std::memory_order_relaxed);
}

int32_t HostMidiReceiver::countQueued() const {
  FScopedLock held(const_cast<FLock&>(lock));
  return queued;
}

int32_t HostMidiReceiver::drain(HostEventBlock& block, int32_t max) {
  VstEvents* events = block.get();
  if (!events) return 0;
  // Set before the returns below, so a block that gets no new events does not repeat those of the
  // last drain.
  events->numEvents = 0;
  max = std::min(max, block.getCapacity());
  if (queuedHint.load(std::memory_order_relaxed) == 0 || !lock.tryLock()) return 0;
  const uint8_t* sysexBytes = sysexStores[sysexStore].get();
  int32_t n = 0;
  for (int32_t i = 0; i < queued && n < max; ++i) {
    const Record& record = queue[i];
    if (record.sysexSize > 0) {
      block.setSysex(n++, sysexBytes + record.sysexAt, record.sysexSize);
      continue;
    }
    // Channel messages lose their channel here, system messages keep the whole status: 0x93 gives
    // kind 0x90 and channel 3.
    const uint8_t kind = record.status >= 0xF0 ? record.status : (record.status & 0xF0);
    const int32_t channel = record.status & 0x0F;
    const uint8_t key = record.data1 & 0x7F;
    int32_t& state = sounding[channel][key];
    if (kind == 0x90) {
      // A second strike of key 60 on channel 3 goes out as 0x83 60 0 and then the 0x93 itself. A
      // note-on with velocity 0 counts as a note-off and clears the state.
      if (state > 0 && record.data2 > 0) {
        block.setMidi(n++, static_cast<uint8_t>(0x80 | channel), key, 0);
        if (n >= max) break;
      } else if (state > 0) {
        state = 0;
      } else if (record.data2 > 0) {
        state = 1;
      }
    } else if (kind == 0x80) {
      state = 0;
    }
    block.setMidi(n++, record.status, record.data1, record.data2);
  }
  queued = 0;
  // Drivers write the other store now; this one stays as it is while the plug-in reads it.
  sysexStore ^= 1;
  sysexUsed = 0;
  queuedHint.store(0, std::memory_order_relaxed);
  lock.unlock();
  events->numEvents = n;
  return n;
}

void HostMidiReceiver::clearNotes() { std::memset(sounding, 0, sizeof(sounding)); }

void HostMidiReceiver::resetMidi() {
  if (!input) return;
  FMessage message("Reset MIDI");
  input->handleMessage(message);
}

bool HostMidiReceiver::connectTo(PPort* port) {
  if (!input) return false;
  awaited.clear();
  input->disconnectAll();
  return port == nullptr || port->connect(input);
}

void HostMidiReceiver::restorePortChoice(PStudio& studio) {
  if (driverCreator) driverCreator(studio);
  studio.start();
  for (int32_t i = 0; ownInputs && i < studio.countDevices(); ++i) {
    auto* device = dynamic_cast<PMidiInterface*>(studio.getDevice(i));
    if (PPort* own = device ? device->getOwnInput() : nullptr) own->connect(ownInputs);
  }
  FDefaultPool* pool = FDefaultPool::instance();
  const char* stored = pool ? pool->getString(kSettingsGroup, kSettingsKey) : nullptr;
  awaited.clear();
  if (!stored || !*stored || !input) return;
  // A source that is not there now (a program not started yet, a keyboard unplugged) stays the
  // choice: it is connected when it appears, and stored again at the end.
  awaited = stored;
  connectAwaited();
}

bool HostMidiReceiver::connectAwaited() {
  // Does nothing once the input has a connection, so a source picked in the meantime is kept.
  if (awaited.empty() || !input || input->countConnections() != 0) return false;
  const char* stored = awaited.c_str();
  PPortRegistry* registry = PPortRegistry::instance();
  if (!registry) return false;
  PPort* found = nullptr;
  CmArray listed(0, 10);
  PPortFilter filter(PPortFilter::kSystemInputs, "midi");
  filter.visibility = PPortFilter::kAnyVisibility;
  registry->collectPorts(filter, listed);
  // The stored text is either a port ID or a display name, and its form decides which of the two
  // the listed ports are compared by.
  const bool isID = PPort::isValidPortID(stored);
  CmStr text;
  for (int32_t i = 0; i < listed.count() && !found; ++i) {
    auto* port = static_cast<PPort*>(listed.at(i));
    if (isID) {
      if (!port->getPortID(text)) continue;
    } else {
      port->getDisplayName(text);
    }
    if (text.compare(stored) == 0) found = port;
  }
  if (!found || !found->connect(input)) return false;
  awaited.clear();
  return true;
}

void HostMidiReceiver::storePortChoiceAndClose(PStudio* studio) {
  FDefaultPool* pool = FDefaultPool::instance();
  if (input && pool) {
    CmStr id;
    // An absent choice is written back unchanged; with none awaited either, the setting becomes
    // empty and the next start awaits no source. This must run before the disconnecting below,
    // which would make a connected choice look absent.
    if (input->countConnections() == 0) pool->setString(kSettingsGroup, kSettingsKey, awaited.c_str());
    for (int32_t i = 0; i < input->countConnections(); ++i) {
      PPort* port = input->getConnection(i);
      if (port && port->getPortID(id)) pool->setString(kSettingsGroup, kSettingsKey, id.text());
    }
  }
  for (PMidiInput* port : {input, ownInputs})
    if (port) port->disconnectAll();
  if (studio) studio->stop();
}
