// PMmeMidiDevice: the MIDI interface device "ALSA MIDI" over the multimedia MIDI calls of
// platform/midi, with a socket per ALSA sequencer port (and per virtual port). Inputs turn
// short messages and system-exclusive buffers into events on the layer's reader thread; outputs
// play queued events at their times from one timer thread, a system-exclusive message in
// 128-byte blocks, one per pass.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

#include "framework/runtime/CmUID.h"
#include "host/PMidiInterface.h"
#include "host/PMidiPort.h"
#include "platform/midi/Mme.h"
#include "platform/system/Sync.h"

class PMmeMidiDevice;

class PMmeMidiInSocket : public PMidiInSocket {
  CM_DECLARE_CLASS(PMmeMidiInSocket, PMidiInSocket)

 public:
  static constexpr int32_t kHeaders = 4;
  static constexpr uint32_t kBufferSize = 8192;

  PMmeMidiInSocket() = default;
  PMmeMidiInSocket(PMmeMidiDevice* device, const char* name, uint32_t deviceIndex);
  // A copy stands for the same port, closed.
  PMmeMidiInSocket(const PMmeMidiInSocket& other);
  ~PMmeMidiInSocket() override;

  bool open() override;
  bool close() override;
  bool getDeviceUID(FUID& out) const override;
  uint32_t getStartTime() const { return startTime; }

 private:
  static void inputCallback(plat::mme::HMIDIIN handle, uint32_t message, uintptr_t instance, uintptr_t param1,
                            uintptr_t param2);
  void shortMessage(uint32_t packed, uint32_t stamp);

  uint32_t deviceIndex = 0;
  plat::mme::HMIDIIN handle = nullptr;
  std::array<plat::mme::MIDIHDR*, kHeaders> headers{};
  uint32_t startTime = 0;
  CmUID portUID;
  PMmeMidiDevice* device = nullptr;
  // What the reader thread checks before it hands a buffer back.
  std::atomic<bool> receiving{false};
};

class PMmeMidiOutSocket : public PMidiOutSocket {
  CM_DECLARE_CLASS(PMmeMidiOutSocket, PMidiOutSocket)

 public:
  static constexpr int32_t kHeaders = 10;
  static constexpr uint32_t kBlockSize = 128;
  static constexpr int32_t kHeaderWaitMs = 3000;

  PMmeMidiOutSocket();
  PMmeMidiOutSocket(PMmeMidiDevice* device, const char* name, uint32_t deviceIndex);
  PMmeMidiOutSocket(const PMmeMidiOutSocket& other);
  ~PMmeMidiOutSocket() override;

  bool open() override;
  bool close() override;
  bool getDeviceUID(FUID& out) const override;
  bool receiveEvent(PEvent* event) override;
  void sendNow(PMidiEvent* event) override;
  double processUntil(double now) override;
  void flushPendingNotes() override;

 protected:
  // A reset's note-offs leave at once.
  double resetOffTime() const override { return -1.0; }

 private:
  static void outputCallback(plat::mme::HMIDIOUT handle, uint32_t message, uintptr_t instance, uintptr_t param1,
                             uintptr_t param2);
  void makeEvents();
  // One block of currentSysex; with sysexLock held.
  void sendSysexBlock();
  void sendShort(const PMidiEvent* event);
  void startSysex(PSysexEvent* event);

  uint32_t deviceIndex = 0;
  plat::mme::HMIDIOUT handle = nullptr;
  std::array<plat::mme::MIDIHDR*, kHeaders> headers{};
  std::array<std::unique_ptr<plat::sys::Event>, kHeaders> headerEvents;
  int32_t nextHeader = 0;
  CmUID portUID;
  PEventQueue sysexQueue;
  FRecursiveLock sysexLock;
  PSysexEvent* currentSysex = nullptr;
  int32_t sysexSent = 0;
  PMmeMidiDevice* device = nullptr;
};

class PMmeMidiDevice : public PMidiInterface {
  CM_DECLARE_CLASS(PMmeMidiDevice, PMidiInterface)

 public:
  static constexpr const char* kName = "ALSA MIDI";
  static constexpr const char* kJackDeviceName = "JACK MIDI";
  static constexpr const char* kTimeBase = "Time Base";
  static constexpr double kNoWake = 2592000.0;

  // Enumerates the ports.
  PMmeMidiDevice();
  PMmeMidiDevice(const PMmeMidiDevice& other);
  ~PMmeMidiDevice() override;

  bool start() override;
  bool stop() override;
  void saveSettings() override;

  // The ports that came since the last look (a keyboard plugged in, a program started) are
  // listed, active at once while the device runs; the ones there stay as they are. True when any
  // came. Called as a list of the ports opens.
  bool refreshPorts();
  // An output socket's event starting before the timer's next pass wakes it.
  void wakeBefore(double start);
  bool isTimerRunning() const { return running.load(); }

  // The port's id of the settings, made and stored when missing.
  static void portUIDFor(const char* direction, const char* name, CmUID& out);

 private:
  // Adds a socket for each port not listed yet; answers how many came.
  int32_t enumerate();
  void startTimer();
  void stopTimer();
  static void timerLoop(PMmeMidiDevice* device);

  bool started = false;  // by the studio, on the user-interface thread
  std::atomic<bool> running{false};
  std::unique_ptr<plat::sys::Event> wakeEvent;
  std::unique_ptr<class std::thread> timer;
  std::atomic<double> wakeMark{kNoWake};
};
