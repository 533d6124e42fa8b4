#include "host/HostMidiReceiver.h"

#include <cstring>

#include "framework/core/CmArray.h"
#include "framework/core/FMessage.h"
#include "framework/runtime/FDefaultPool.h"
#include "host/PMidiEvent.h"
#include "host/PPortRegistry.h"
#include "host/PStudio.h"
#include "platform/vst/VstTypes.h"

namespace {
HostMidiReceiver::DriverCreator driverCreator = nullptr;

void writeRecord(VstEvents* events, int32_t n, uint8_t status, uint8_t data1, uint8_t data2) {
  VstEvent** slots = events->events;
  auto* record = reinterpret_cast<VstMidiEvent*>(slots[n]);
  record->midiData[0] = static_cast<char>(status);
  record->midiData[1] = static_cast<char>(data1);
  record->midiData[2] = static_cast<char>(data2);
}
}  // namespace

void HostMidiReceiver::setDriverCreator(DriverCreator creator) { driverCreator = creator; }

HostMidiReceiver::HostMidiReceiver() : queue(new (std::nothrow) Record[kQueueCapacity]) {
  input = new (std::nothrow) PMidiInput(nullptr, kPortName, "host", this, 0);
}

HostMidiReceiver::~HostMidiReceiver() {
  if (input) {
    input->disconnectAll();
    input->release();
  }
}

void HostMidiReceiver::receiveMidiEvent(uint32_t cookie, PEvent* event) {
  (void)cookie;
  if (!event || !event->isKindOf("PMidiEvent") || !queue) return;
  // A system-exclusive message keeps its bytes beside the event: as a three-byte record it
  // would reach the instrument as a message F0 0 0 that no device sent.
  if (event->isKindOf("PSysexEvent")) return;
  auto* midi = static_cast<PMidiEvent*>(event);
  const Record record{midi->getStatusByte(), midi->getData1(), midi->getData2(), midi->getStart()};
  FScopedLock held(lock);
  if (queued >= kQueueCapacity) {
    dropped.fetch_add(1, std::memory_order_relaxed);
    return;
  }
  // After every queued event of an equal or earlier time.
  int32_t at = queued;
  while (at > 0 && queue[at - 1].time > record.time) --at;
  std::memmove(&queue[at + 1], &queue[at], sizeof(Record) * static_cast<size_t>(queued - at));
  queue[at] = record;
  ++queued;
  queuedHint.store(queued, std::memory_order_relaxed);
}

int32_t HostMidiReceiver::countQueued() const {
  FScopedLock held(const_cast<FLock&>(lock));
  return queued;
}

int32_t HostMidiReceiver::drain(VstEvents* events, int32_t max) {
  events->numEvents = 0;
  if (queuedHint.load(std::memory_order_relaxed) == 0 || !lock.tryLock()) return 0;
  int32_t n = 0;
  for (int32_t i = 0; i < queued && n < max; ++i) {
    const Record& record = queue[i];
    const uint8_t kind = record.status >= 0xF0 ? record.status : (record.status & 0xF0);
    const int32_t channel = record.status & 0x0F;
    const uint8_t key = record.data1 & 0x7F;
    int32_t& state = sounding[channel][key];
    if (kind == 0x90) {
      if (state > 0 && record.data2 > 0) {
        writeRecord(events, n++, static_cast<uint8_t>(0x80 | channel), key, 0);
        if (n >= max) break;
      } else if (state > 0) {
        state = 0;
      } else if (record.data2 > 0) {
        state = 1;
      }
    } else if (kind == 0x80) {
      state = 0;
    }
    writeRecord(events, n++, record.status, record.data1, record.data2);
  }
  queued = 0;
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
  if (awaited.empty() || !input || input->countConnections() != 0) return false;
  const char* stored = awaited.c_str();
  PPortRegistry* registry = PPortRegistry::instance();
  if (!registry) return false;
  PPort* found = nullptr;
  CmArray listed(0, 10);
  PPortFilter filter(PPortFilter::kSystemInputs, "midi");
  filter.visibility = PPortFilter::kAnyVisibility;
  registry->collectPorts(filter, listed);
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
    if (input->countConnections() == 0) pool->setString(kSettingsGroup, kSettingsKey, awaited.c_str());
    for (int32_t i = 0; i < input->countConnections(); ++i) {
      PPort* port = input->getConnection(i);
      if (port && port->getPortID(id)) pool->setString(kSettingsGroup, kSettingsKey, id.text());
    }
  }
  if (input) input->disconnectAll();
  if (studio) studio->stop();
}
