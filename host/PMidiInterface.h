// PMidiInterface: the studio device of one MIDI driver family, owning a socket per hardware
// port (input sockets as its outputs, output sockets as its inputs), each with its node in the
// device tree. The ALSA and JACK drivers derive from it.
#pragma once

#include <atomic>
#include <cstdint>

#include "host/PDevice.h"

class PMidiPortNode;
class PMidiInSocket;
class PMidiOutSocket;

class PMidiInterface : public PDevice {
  CM_DECLARE_CLASS(PMidiInterface, PDevice)

 public:
  PMidiInterface() { bindTimestampValue(); }
  PMidiInterface(const char* name, const char* title) : PDevice(name, title) { bindTimestampValue(); }
  PMidiInterface(const PMidiInterface& other) : PDevice(other), useSystemTimestamp(other.useSystemTimestamp.load()) {
    bindTimestampValue();
  }

  const char* getDeviceType() const override { return "MIDI"; }
  bool addInputPort(PPort* port, bool registerPort) override;
  bool addOutputPort(PPort* port, bool registerPort) override;
  bool removeInputPort(PPort* port) override;
  bool removeOutputPort(PPort* port) override;
  bool start() override;
  bool stop() override;
  int32_t handleMessage(FMessage& message) override;
  void update(CmObject* sender, int32_t code) override;
  // Answers the value "useSystemTimestamp" by name.
  intptr_t requestInfo(int32_t code, int32_t argument, const char* extra) override;

  // The driver's input that other programs send into without a choice made here (JACK's own
  // port); it plays whatever input is chosen. Not in the registry. Null for a driver without one.
  virtual PPort* getOwnInput() const { return nullptr; }

  // The on/off value of the time-stamp choice, for the check box of the MIDI port setup.
  UValue* getTimestampValue();

  // Channel above 15: the port node; else that channel's node of it.
  PDeviceNode* findPortNode(const PPort* socket, int32_t channel) const;

  // Read by driver callbacks without a lock.
  bool usesSystemTimestamp() const { return useSystemTimestamp.load(std::memory_order_relaxed); }
  void setUseSystemTimestamp(bool on) { useSystemTimestamp.store(on, std::memory_order_relaxed); }

 private:
  bool addNodeFor(PPort* port);
  bool removeNodeFor(PPort* port);
  // The per-port names and hidden flags of an older settings form, read once and removed.
  void migrateSettings();

  void bindTimestampValue() { timestampValue.setObject(this, 0, false); }

  std::atomic<bool> useSystemTimestamp{false};
  UValue timestampValue;
};
