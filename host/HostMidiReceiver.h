// HostMidiReceiver: how live MIDI reaches the plug-in. Owns the host's MIDI input port
// "PendrelMidiIn", connected to the chosen source, and a second one of that name connected to
// every driver's own input (what other programs send into); events arriving on it on any driver thread are copied into a time-ordered
// queue of plain records, which the audio thread drains once per block into the block's
// VstEvents, giving a re-struck key its note-off first. A whole system-exclusive message keeps
// its bytes in one of two stores made at construction: drivers write one while the plug-in reads
// the other, which the drain hands over, so the bytes stay put for the block's event call.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "framework/core/CmObject.h"
#include "framework/core/FLock.h"
#include "host/PMidiPort.h"

class HostEventBlock;
class PStudio;

class HostMidiReceiver : public CmObject, public IMidiEventSink {
 public:
  static constexpr int32_t kQueueCapacity = 16384;
  // Bytes of system-exclusive messages that one block can carry.
  static constexpr int32_t kSysexBytes = 262144;
  static constexpr const char* kPortName = "PendrelMidiIn";
  static constexpr const char* kSettingsGroup = "PendrelMidi";
  static constexpr const char* kSettingsKey = "MIDI Port";

  // A queued event: what the drain reads of it.
  struct Record {
    uint8_t status;  // with the channel
    uint8_t data1;
    uint8_t data2;
    double time;
    int32_t sysexAt;    // where a system-exclusive message's bytes start in the store
    int32_t sysexSize;  // 0 for every other event
  };

  HostMidiReceiver();
  ~HostMidiReceiver() override;
  HostMidiReceiver(const HostMidiReceiver&) = delete;
  HostMidiReceiver& operator=(const HostMidiReceiver&) = delete;

  // Driver threads. An event arriving while the queue (or, for a system-exclusive message, the
  // store of its bytes) is full is dropped and counted; so is a message that is not whole.
  void receiveMidiEvent(uint32_t cookie, PEvent* event) override;

  // The audio thread: fills the block with at most max events and empties the queue. The bytes
  // of the system-exclusive events it writes stay valid until the next drain. Never waits: while
  // a driver thread holds the lock the events stay queued for the next block.
  int32_t drain(HostEventBlock& block, int32_t max);
  void clearNotes();
  void resetMidi();

  // Start-up: creates the MIDI driver devices in the studio, starts it, connects the input port
  // to the stored port and the drivers' own inputs to the second port. Shut-down: stores the
  // choice, closes the ports, stops the studio.
  void restorePortChoice(PStudio& studio);
  void storePortChoiceAndClose(PStudio* studio);
  // The user's choice (none for null): it replaces a stored one that was awaited.
  bool connectTo(PPort* port);
  // The stored choice that was absent at start-up, once its port exists: connected now, when the
  // input has no other. True when it was connected. Called when the ports may have changed.
  bool connectAwaited();
  const std::string& getAwaitedChoice() const { return awaited; }

  PMidiInput* getInputPort() const { return input; }
  PMidiInput* getOwnInputsPort() const { return ownInputs; }
  int32_t countQueued() const;
  int64_t countDropped() const { return dropped.load(std::memory_order_relaxed); }
  FLock& getLock() { return lock; }

  // The drivers' creation for restorePortChoice; set by the program (tests set their own).
  using DriverCreator = void (*)(PStudio& studio);
  static void setDriverCreator(DriverCreator creator);

 private:
  FLock lock;
  std::unique_ptr<Record[]> queue;
  int32_t queued = 0;
  std::unique_ptr<uint8_t[]> sysexStores[2];
  int32_t sysexStore = 0;  // the one drivers write
  int32_t sysexUsed = 0;
  std::atomic<int32_t> queuedHint{0};
  std::atomic<int64_t> dropped{0};
  int32_t sounding[16][128] = {};
  PMidiInput* input = nullptr;
  // Not the user's choice: never listed, stored or disconnected by one.
  PMidiInput* ownInputs = nullptr;
  std::string awaited;  // the stored choice, while its port is absent
};
