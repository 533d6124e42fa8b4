// The ASIO driver list and the ASIO host. The list reads the installed drivers from the
// settings registry (HKLM "software\asio\<name>" with "clsid" and "description", each class id
// listed only when HKCR "clsid\{...}\InprocServer32" names an existing file) and creates a
// driver by its class id from the creators the program registered. The host selects and
// initializes a driver, keeps the channel table, creates the buffers, receives the driver's
// callbacks, runs the listener for each half and converts its floats to the driver's format.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/audio/Asio.h"

// What the ASIO host tells the audio engine.
class IAsioHostListener {
 public:
  virtual void format(int32_t bufferSize, double sampleRate) = 0;
  virtual void driverChanged(bool failed) = 0;
  virtual void starting() = 0;
  virtual void stopped() = 0;
  // The audio block, on the driver's thread or the host's worker, inside an audio-block scope.
  virtual void processBlock() noexcept = 0;

 protected:
  ~IAsioHostListener() = default;
};

class AsioDriverRegistry {
 public:
  using Creator = plat::asio::IAsioDriver* (*)();
  static constexpr const char* kDriversKey = "software\\asio";

  // The creator of a class id ("{...}", compared without regard to case), process-wide. A class
  // that does not stand in (one that writes a file) is opened only when chosen by name, never
  // as the list's fallback for a driver that failed.
  static void registerClass(const char* classID, Creator creator, bool standsIn = true);
  // Why the last creator that gave no driver gave none ("the JACK server is not running"),
  // empty when it did not say; a creator reports it on the thread that opens.
  static void reportOpenFailure(const char* why);
  static std::string lastOpenFailure();
  // Writes the registry entries of a driver when they are missing: its key with "clsid" and
  // "description", and its class's "InprocServer32" naming serverFile.
  static bool installDriver(const char* name, const char* classID, const char* serverFile);

  // The drivers built into the program: their classes, and their entries when missing, with
  // the program's file as their server; the JACK driver's client is named after that file.
  static constexpr const char* kNullDriverClass = "{7E3C1A52-0B6D-4F1E-9A44-5D0C2B8E61F0}";
  static constexpr const char* kJackDriverClass = "{3B9F0C6E-81D2-4A57-B6E3-2F4A7C1D9E08}";
  static void registerBuiltIns(const char* programFile);

  AsioDriverRegistry();
  int32_t count() const { return static_cast<int32_t>(entries.size()); }
  // A name of n or more characters is cut to n - 4 and "...".
  bool getName(int32_t index, char* buffer, int32_t size) const;
  int32_t indexOf(const char* name) const;
  // The created driver, or null: no entry, no creator, or the driver refused.
  std::unique_ptr<plat::asio::IAsioDriver> open(int32_t index) const;
  // Whether entry index may be opened in place of a driver that failed.
  bool standsIn(int32_t index) const;

 private:
  struct Entry {
    std::string classID;
    std::string name;
  };
  std::vector<Entry> entries;
};

class AsioHost {
 public:
  static constexpr int32_t kMaxChannels = 128;

  struct Channel {
    void* driverBuffers[2] = {};
    std::vector<float> hostBuffers[2];
    plat::asio::SampleFormat format;
    int32_t number = 0;
    bool active = false;
  };

  explicit AsioHost(IAsioHostListener* listener);
  ~AsioHost();
  AsioHost(const AsioHost&) = delete;
  AsioHost& operator=(const AsioHost&) = delete;

  static AsioHost* instance();

  int32_t countDrivers() const { return registry.count(); }
  int32_t getCurrentDriver() const { return current; }
  // A negative index names the current driver.
  bool getDriverName(int32_t index, std::string& out) const;
  int32_t getDriverIndex(const char* name) const { return registry.indexOf(name); }
  bool driverStandsIn(int32_t index) const { return registry.standsIn(index); }
  bool selectDriver(int32_t index);
  bool initialize();
  void close();
  bool start();
  void stop();
  void setOutputPairActive(int32_t channel, bool active);
  bool isOutputActive(int32_t channel) const;
  // The host float buffer of the current half, or null.
  float* getOutputBuffer(int32_t channel) const;
  bool getOutputChannelName(int32_t channel, std::string& out) const;
  bool showControlPanel();
  void resetIfPending();

  int32_t getBufferSize() const { return bufferSize; }
  double getSampleRate() const { return sampleRate; }
  int32_t countOutputs() const { return outputCount; }
  int32_t countInputs() const { return inputCount; }
  bool isRunning() const { return running; }
  bool isInitialized() const { return initialized; }
  double getSamplePosition() const { return samplePosition; }
  double getSystemTime() const { return systemTime; }
  bool isResetPending() const { return resetPending.load(); }
  plat::asio::IAsioDriver* getDriver() const { return driver.get(); }

  // The driver callbacks of the audio thread: each runs as an audio block, and wakes the worker
  // without a lock when the driver asks for the block to run elsewhere.
  void bufferSwitch(int32_t index, bool directProcess) noexcept;
  plat::asio::ASIOTime* bufferSwitchTimeInfo(plat::asio::ASIOTime* params, int32_t index, bool directProcess) noexcept;
  void sampleRateDidChange(double rate) { sampleRate = rate; }
  int32_t asioMessage(int32_t selector, int32_t value);

 private:
  bool loadByName(const std::string& name);
  bool openFirstThatLoads();
  bool createBuffers();
  void disposeBuffers();
  void runBlock() noexcept;
  void convertOutputs() noexcept;
  void startWorker();
  void stopWorker();
  void workerLoop(uint32_t seen);

  IAsioHostListener* listener;
  AsioDriverRegistry registry;
  std::unique_ptr<plat::asio::IAsioDriver> driver;
  int32_t current = -1;
  double sampleRate = 44100.0;
  int32_t bufferSize = 0;
  std::atomic<int32_t> currentHalf{0};
  int32_t inputCount = 0;
  int32_t outputCount = 0;
  bool initialized = false;
  bool running = false;
  bool buffersCreated = false;
  bool outputReadySupported = false;
  std::atomic<bool> resetPending{false};
  std::atomic<bool> workerBusy{false};
  std::atomic<int32_t> switchDepth{0};
  std::atomic<int64_t> skipped{0};
  double samplePosition = 0.0;
  double systemTime = 0.0;
  plat::asio::ASIOTime timeRecord{};
  Channel inputs[kMaxChannels];
  Channel outputs[kMaxChannels];

  std::thread worker;
  // Counted up to wake the worker (an atomic wait, so the audio thread never takes a lock).
  std::atomic<uint32_t> workerWakes{0};
  std::atomic<bool> workerRunning{false};
};

static_assert(noexcept(std::declval<AsioHost&>().bufferSwitch(0, true)) &&
              noexcept(std::declval<AsioHost&>().bufferSwitchTimeInfo(nullptr, 0, true)) &&
              noexcept(std::declval<IAsioHostListener&>().processBlock()));
