// MIDI ports of the studio: PMidiOutput delivers MIDI into the studio, PMidiInput hands what it
// receives to an IMidiEventSink; the driver devices' sockets derive from them: PMidiInSocket
// stands for a hardware input, PMidiOutSocket for a hardware output with its time-ordered queue.
#pragma once

#include <cstdint>

#include "framework/core/FLock.h"
#include "host/PEvent.h"
#include "host/PPort.h"

class PMidiEvent;
class PSysexEvent;

// Receives the events of a PMidiInput, on whichever driver thread delivers them. The caller
// keeps its reference: a receiver that keeps the event takes its own reference or a copy.
class IMidiEventSink {
 public:
  virtual void receiveMidiEvent(uint32_t cookie, PEvent* event) = 0;

 protected:
  ~IMidiEventSink() = default;
};

class PMidiOutput : public PMultiOutput {
  CM_DECLARE_CLASS(PMidiOutput, PMultiOutput)

 public:
  PMidiOutput() = default;
  PMidiOutput(CmObject* owner, const char* systemName, const char* subtype)
      : PMultiOutput(owner, systemName), subtype(subtype) {}
  PMidiOutput(const PMidiOutput& other) = default;

  const char* getPortType() const override { return "midi"; }
  const char* getPortSubtype() const override { return subtype; }
  int32_t handleMessage(FMessage& message) override;

 private:
  const char* subtype = nullptr;
};

class PMidiInput : public PMultiInput {
  CM_DECLARE_CLASS(PMidiInput, PMultiInput)

 public:
  PMidiInput() = default;
  PMidiInput(CmObject* owner, const char* systemName, const char* subtype, IMidiEventSink* receiver = nullptr,
             uint32_t cookie = 0)
      : PMultiInput(owner, systemName), receiver(receiver), cookie(cookie), subtype(subtype) {}
  PMidiInput(const PMidiInput& other) = default;

  const char* getPortType() const override { return "midi"; }
  const char* getPortSubtype() const override { return subtype; }
  // Answers "Reset MIDI"; passes every other message to the owner.
  int32_t handleMessage(FMessage& message) override;
  bool receiveEvent(PEvent* event) override;

  void setReceiver(IMidiEventSink* sink, uint32_t value) {
    receiver = sink;
    cookie = value;
  }

 private:
  IMidiEventSink* receiver = nullptr;
  uint32_t cookie = 0;
  const char* subtype = nullptr;
};

// What both sockets share: the hardware port is open exactly while the socket is active and
// has a connection.
template <class Base>
class PMidiSocketKind : public Base {
 public:
  using Base::Base;

  bool activate() override;
  bool deactivate() override;
  bool addConnection(PPort* other) override;
  bool removeConnection(PPort* other) override;

  virtual bool open() = 0;
  virtual bool close() = 0;
  bool isOpen() const { return openState; }
  bool isSocketActive() const { return activeState; }

 protected:
  virtual void socketActivated() {}
  void updateOpenState();

  bool openState = false;
  bool activeState = false;
};

class PMidiInSocket : public PMidiSocketKind<PMidiOutput> {
  CM_DECLARE_CLASS(PMidiInSocket, PMidiOutput)

 public:
  PMidiInSocket() = default;
  PMidiInSocket(CmObject* owner, const char* systemName) : PMidiSocketKind(owner, systemName, "system") {}
  // The copy assembles no message of the source's.
  PMidiInSocket(const PMidiInSocket& other);
  ~PMidiInSocket() override;

  bool open() override;
  bool close() override;
  // Assembles system-exclusive messages over as many buffers as they take; the message keeps
  // the time of the buffer that brought its F0.
  void parseInputBytes(double time, const uint8_t* bytes, int32_t count);
  // Pass MIDI straight to an output inside the driver; not supported unless a driver says so.
  virtual bool connectThru(class PMidiOutSocket* output, int32_t sourceChannel, int32_t destinationChannel);
  virtual bool disconnectThru(class PMidiOutSocket* output, int32_t sourceChannel, int32_t destinationChannel);

 private:
  PSysexEvent* pendingSysex = nullptr;
};

class PMidiOutSocket : public PMidiSocketKind<PMidiInput> {
  CM_DECLARE_CLASS(PMidiOutSocket, PMidiInput)

 public:
  static constexpr double kNothingQueued = 2592000.0;  // 30 days

  PMidiOutSocket() = default;
  PMidiOutSocket(CmObject* owner, const char* systemName) : PMidiSocketKind(owner, systemName, "system") {}
  PMidiOutSocket(const PMidiOutSocket& other);
  ~PMidiOutSocket() override;

  bool open() override { return true; }
  bool close() override { return true; }
  bool receiveEvent(PEvent* event) override;
  void reset(CmObject* source) override;

  // Writes at once what starts now, queues the rest by time.
  virtual void scheduleEvent(PMidiEvent* event);
  // The hardware write of one event, called with the lock held, and its commit.
  virtual void sendNow(PMidiEvent* event) { (void)event; }
  virtual void flushOutput() {}
  // Sends what is due before now; the time of the last sent event while more wait, else 30 days.
  virtual double processUntil(double now);
  virtual void flushPendingNotes();

  double getLastSentTime() const { return lastSentTime; }
  int32_t countQueued() const { return outputQueue.count(); }

 protected:
  void socketActivated() override { lastSentTime = 0.0; }
  // When the note-offs a reset takes out of the queue are sent.
  virtual double resetOffTime() const { return lastSentTime + 0.1; }

  FRecursiveLock lock;
  PEventQueue outputQueue;
  double lastSentTime = 0.0;
};
