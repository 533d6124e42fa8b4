// The host's audio engine: the ASIO host's listener that runs the loaded plug-in once per
// buffer half. Each block updates the host's time information, hands the queued MIDI to the
// plug-in, renders into float buffers made before the driver starts, and mixes each plug-in
// output into the driver channel its routing assigns. The routing is kept per plug-in and
// per driver in the settings store.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "framework/core/CmObject.h"
#include "framework/core/FLock.h"
#include "host/AsioHost.h"
#include "host/HostEventBlock.h"

class VstPlug;
class HostMidiReceiver;
struct VstTimeInfo;

// The position fields of the time information from a sample position (a system time and a
// position in quarter notes of -1 stand for none: the latter is then computed).
void updateTimePosition(VstTimeInfo& timeInfo, double samplePosition, double systemTime, double ppqPosition,
                        bool playing);

class OutputRouting : public CmObject {
 public:
  explicit OutputRouting(VstPlug& plug);

  void reset();
  // Every port above maxChannel goes back to its default.
  void clamp(int32_t maxChannel);
  bool uses(int32_t channel) const;
  void load(const char* driverName);
  void store(const char* driverName) const;
  int32_t countOutputs() const { return static_cast<int32_t>(ports.size()); }
  int32_t getPort(int32_t output) const { return ports[static_cast<size_t>(output)].load(std::memory_order_relaxed); }
  void setPort(int32_t output, int32_t channel) { ports[static_cast<size_t>(output)].store(channel); }
  int32_t getDefault(int32_t output) const { return defaults[static_cast<size_t>(output)]; }
  static std::string groupName(const std::string& plugName, const char* driverName);

 private:
  std::string plugName;
  // Read by the audio thread while the user-interface thread changes them.
  std::vector<std::atomic<int32_t>> ports;
  std::vector<int32_t> defaults;
};

class HostAudioEngine : public CmObject, public IAsioHostListener {
 public:
  static constexpr int32_t kMaxEvents = 4096;
  static constexpr const char* kAudioGroup = "PendrelAudio";
  static constexpr const char* kDriverKey = "ASIO Driver";
  static constexpr const char* kDefaultDriver = "ASIO Multimedia Driver";

  HostAudioEngine(VstPlug& plug, VstTimeInfo& timeInfo, HostMidiReceiver* receiver);
  ~HostAudioEngine() override;

  // Start-up and shut-down: the ASIO host, the driver chosen last (else the list's rules), the
  // routing of that driver, and the start. A chosen driver that is installed but does not open
  // now (its server is not running) leaves the engine waiting for it: start succeeds, the lost
  // handler is told, and the idle tick tries the driver again until it opens. False only when
  // no driver of the list can be chosen at all.
  bool startAudio();
  // A driver runs: what the receiver is handed now is heard.
  bool isRunning() const { return asioHost && asioHost->isRunning(); }
  // The driver the engine waits for, empty while one runs.
  const std::string& waitingFor() const { return waitedDriver; }
  // Told (on the user-interface thread) the driver's name and why it does not open, when the
  // start finds it missing or when it goes away while running.
  using LostHandler = std::function<void(const std::string& driver, const std::string& why)>;
  void setDriverLostHandler(LostHandler handler) { lostHandler = std::move(handler); }
  // Idle ticks between two tries of the driver waited for.
  static constexpr int32_t kRetryTicks = 50;
  void stopAudio();
  // The current driver's name and its routing into the settings store (the destructor does it
  // too; shut-down does it first, before anything that talks to the driver).
  void storeSettings();

  void format(int32_t bufferSize, double sampleRate) override;
  void driverChanged(bool failed) override;
  void starting() override;
  void stopped() override;
  void processBlock() noexcept override;
  int32_t handleMessage(FMessage& message) override;

  void loadRoutingForCurrentDriver();
  void storeRoutingForCurrentDriver();
  void applyRouting();

  // From the user-interface thread: taken by the audio thread at its next block.
  void setRateTempoAndSignature(double sampleRate, double tempo, int32_t numerator, int32_t denominator);
  void updatePosition(double samplePosition, double systemTime, double ppqPosition, bool playing);

  OutputRouting& getRouting() { return *routing; }
  AsioHost* getAsioHost() const { return asioHost.get(); }
  int32_t getBlockSize() const { return blockSize; }
  static HostAudioEngine* instance();

 private:
  struct TimeSettings {
    double sampleRate;
    double tempo;
    int32_t numerator;
    int32_t denominator;
  };
  void takeTimeSettings();
  void waitFor(const std::string& driver);
  void retryWaitedDriver();
  void tellLost();

  VstPlug& plug;
  VstTimeInfo& timeInfo;
  HostMidiReceiver* receiver;
  HostEventBlock events{kMaxEvents};
  std::vector<std::vector<float>> inputBuffers;
  std::vector<std::vector<float>> outputBuffers;
  std::vector<float*> inputPointers;
  std::vector<float*> outputPointers;
  int32_t blockSize = 0;
  double sampleRate = 44100.0;
  CmObject* routingHolder = nullptr;
  OutputRouting* routing = nullptr;
  std::unique_ptr<AsioHost> asioHost;
  bool written[AsioHost::kMaxChannels] = {};
  std::string openDriver;    // the name of the driver that last ran
  std::string waitedDriver;  // the driver waited for, empty while one runs
  std::string waitReason;
  int32_t ticksToRetry = 0;
  bool lostToTell = false;
  LostHandler lostHandler;

  // The settings record the user-interface thread hands over under the lock; the audio thread
  // only tries the lock, so it never waits, and takes the record when one is waiting.
  FLock settingsLock;
  bool settingsWaiting = false;
  TimeSettings pendingSettings{48000.0, 120.0, 4, 4};
};

// The engine's block runs on the driver's audio thread: it must never throw.
static_assert(noexcept(std::declval<HostAudioEngine&>().processBlock()));
