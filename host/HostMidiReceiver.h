// HostMidiReceiver: how live MIDI reaches the plug-in. Owns the host's MIDI input port
// "PendrelMidiIn"; events arriving on it on any driver thread are copied into a time-ordered
// queue of plain records, which the audio thread drains once per block into the block's
// VstEvents, giving a re-struck key its note-off first.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "framework/core/CmObject.h"
#include "framework/core/FLock.h"
#include "host/PMidiPort.h"

struct VstEvents;
class PStudio;

class HostMidiReceiver : public CmObject, public IMidiEventSink {
 public:
  static constexpr int32_t kQueueCapacity = 16384;
  static constexpr const char* kPortName = "PendrelMidiIn";
  static constexpr const char* kSettingsGroup = "PendrelMidi";
  static constexpr const char* kSettingsKey = "MIDI Port";

  // A queued event: what the drain reads of it.
  struct Record {
    uint8_t status;  // with the channel
    uint8_t data1;
    uint8_t data2;
    double time;
  };

  HostMidiReceiver();
  ~HostMidiReceiver() override;
  HostMidiReceiver(const HostMidiReceiver&) = delete;
  HostMidiReceiver& operator=(const HostMidiReceiver&) = delete;

  // Driver threads. An event arriving while the queue is full is dropped and counted.
  void receiveMidiEvent(uint32_t cookie, PEvent* event) override;

  // The audio thread: fills events (records prepared as MIDI events of 24 bytes) with at most
  // max events and empties the queue. Never waits: while a driver thread holds the lock the
  // events stay queued for the next block.
  int32_t drain(VstEvents* events, int32_t max);
  void clearNotes();
  void resetMidi();

  // Start-up: creates the MIDI driver devices in the studio, starts it, and connects the input
  // port to the stored port. Shut-down: stores the choice, closes the port, stops the studio.
  void restorePortChoice(PStudio& studio);
  void storePortChoiceAndClose(PStudio* studio);
  // The user's choice (none for null): it replaces a stored one that was awaited.
  bool connectTo(PPort* port);
  // The stored choice that was absent at start-up, once its port exists: connected now, when the
  // input has no other. True when it was connected. Called when the ports may have changed.
  bool connectAwaited();
  const std::string& getAwaitedChoice() const { return awaited; }

  PMidiInput* getInputPort() const { return input; }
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
  std::atomic<int32_t> queuedHint{0};
  std::atomic<int64_t> dropped{0};
  int32_t sounding[16][128] = {};
  PMidiInput* input = nullptr;
  std::string awaited;  // the stored choice, while its port is absent
};
