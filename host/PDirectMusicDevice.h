// PDirectMusicDevice: the MIDI interface device "JACK MIDI" over the DirectMusic-shaped calls
// of platform/midi, with a socket per MIDI port of the other JACK clients. One worker thread
// opens the input sockets and reads every open input's buffer when its port signals; outputs
// pack their events into a music buffer with 100 ns times and play it.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "framework/core/FLock.h"
#include "host/PMidiInterface.h"
#include "host/PMidiPort.h"
#include "platform/midi/DirectMusic.h"
#include "platform/system/Sync.h"
#include "platform/system/Thread.h"

class PStudio;
class PDirectMusicDevice;

class PDirectMusicInSocket : public PMidiInSocket {
  CM_DECLARE_CLASS(PDirectMusicInSocket, PMidiInSocket)

 public:
  PDirectMusicInSocket() = default;
  PDirectMusicInSocket(PDirectMusicDevice* device, const char* name, const GUID& portGuid);
  PDirectMusicInSocket(const PDirectMusicInSocket& other);
  ~PDirectMusicInSocket() override;

  bool open() override;
  bool close() override;
  bool getDeviceUID(FUID& out) const override;
  bool connectThru(PMidiOutSocket* output, int32_t sourceChannel, int32_t destinationChannel) override;

  // The worker thread, under the device lock.
  bool openOnWorker();
  // Reads at most a few buffers of what the port holds; true when it may hold more.
  bool readBuffer();
  // One event of the port's buffer, at its master-clock time in 100 ns.
  void handleBufferEvent(const uint8_t* bytes, uint32_t count, plat::dmus::REFERENCE_TIME time);

 private:
  double startOf(plat::dmus::REFERENCE_TIME time) const;

  GUID portGuid{};
  std::unique_ptr<plat::dmus::IDirectMusicPort> port;
  std::unique_ptr<plat::dmus::MusicBuffer> buffer;
  PDirectMusicDevice* device = nullptr;
  PSysexEvent* pending = nullptr;
};

class PDirectMusicOutSocket : public PMidiOutSocket {
  CM_DECLARE_CLASS(PDirectMusicOutSocket, PMidiOutSocket)

 public:
  static constexpr int64_t kStartTime = 10'000'000;
  static constexpr uint32_t kBlockSize = 256;

  PDirectMusicOutSocket() = default;
  PDirectMusicOutSocket(PDirectMusicDevice* device, const char* name, const GUID& portGuid);
  PDirectMusicOutSocket(const PDirectMusicOutSocket& other);
  ~PDirectMusicOutSocket() override;

  bool open() override;
  bool close() override;
  bool getDeviceUID(FUID& out) const override;
  void sendNow(PMidiEvent* event) override;
  void flushOutput() override;
  double processUntil(double now) override;
  void flushPendingNotes() override;

  plat::dmus::IDirectMusicPort* getPort() const { return port.get(); }

 private:
  // With sysexLock held.
  void pack(PMidiEvent* event);
  plat::dmus::REFERENCE_TIME timeOf(const PMidiEvent* event);
  void packSysexBlock();

  GUID portGuid{};
  std::unique_ptr<plat::dmus::IDirectMusicPort> port;
  std::unique_ptr<plat::dmus::MusicBuffer> buffer;
  FRecursiveLock packLock;
  PEventQueue waitQueue;
  int64_t immediateTime = kStartTime;
  int64_t lastTime = kStartTime;
  FRecursiveLock sysexLock;
  PSysexEvent* currentSysex = nullptr;
  int32_t sysexSent = 0;
  PDirectMusicDevice* device = nullptr;
};

class PDirectMusicDevice : public PMidiInterface {
  CM_DECLARE_CLASS(PDirectMusicDevice, PMidiInterface)

 public:
  static constexpr const char* kName = "JACK MIDI";
  static constexpr const char* kPriorityGroup = "ZUV Irozevuviz";
  // Time-base ports by their GUIDs.
  static const GUID kTimeBaseInput;
  static const GUID kTimeBaseOutput;

  // Enumerates the ports when a JACK server answers; without one the device has none.
  PDirectMusicDevice() : PDirectMusicDevice(nullptr) {}
  // Over the given DirectMusic (tests hand in their own); null opens the JACK client.
  explicit PDirectMusicDevice(plat::dmus::IDirectMusic* given);
  PDirectMusicDevice(const PDirectMusicDevice& other);
  ~PDirectMusicDevice() override;

  // The host's MIDI start-up: the JACK device when a JACK server answers, and the ALSA device
  // in every case, both added to the studio.
  static void createDrivers(PStudio& studio);

  bool start() override;
  bool stop() override;
  int32_t handleMessage(FMessage& message) override;

  bool hasDirectMusic() const { return music != nullptr; }
  PPort* getOwnInput() const override { return ownInput; }
  // On the user-interface thread: when the driver tells that ports came or went (or `now`, as a
  // list of them opens, before the driver's word can have come), adds the new ones. True when
  // any was added.
  bool refreshPorts(bool now = false);
  bool getIgnorePortFilter() const { return ignorePortFilter; }
  void setIgnorePortFilter(bool on) { ignorePortFilter = on; }
  int32_t getPriorityLevel() const { return priorityLevel; }
  int32_t getWorkerPriority() const { return worker.getPriority(); }
  double masterSeconds() const;

  // The port enumeration of one pass (0: physical ports, 1: the others).
  void enumerate(int32_t pass);
  // A port as the enumeration finds it; tests hand them in directly.
  void takePort(const plat::dmus::DMUS_PORTCAPS& caps, int32_t pass);

 private:
  friend class PDirectMusicInSocket;
  friend class PDirectMusicOutSocket;
  static void workerLoop(void* self);
  // Hands the worker a control request and waits for it to be taken.
  bool control(int32_t milliseconds);

  std::unique_ptr<plat::dmus::IDirectMusic> music;
  std::unique_ptr<plat::dmus::IReferenceClock> masterClock;
  FRecursiveLock lock;
  FRecursiveLock portLock;
  int32_t priorityLevel = 0;
  plat::sys::Thread worker;
  double timeOffset = 0.0;
  bool ignorePortFilter = false;
  bool skipEmulated = false;

  // The worker's wake-up: control requests and every open input's read notification.
  plat::sys::Event wake{false, false};
  plat::sys::Semaphore done{0};
  std::atomic<int32_t> controlRequests{0};
  std::atomic<bool> running{false};
  PDirectMusicInSocket* openSocket = nullptr;
  PDirectMusicInSocket* ownInput = nullptr;  // one of the device's outputs
  std::vector<PDirectMusicInSocket*> waitSockets;
};
