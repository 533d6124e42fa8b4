// The host's ReWire slave mode: when a ReWire mixer runs the VarnixReWire device, the host
// becomes that device's panel. It connects to the device's message channel by its signature,
// opens the bridge objects the device made, and on its "ReWireThread" renders the plug-in once
// for every block the mixer asks for, straight into the shared audio slots. In hybrid mode the
// host's own MIDI receiver also plays into those blocks.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "framework/core/CmObject.h"
#include "framework/core/FThread.h"
#include "host/HostEventBlock.h"
#include "rewire/bridge/ReWireBridge.h"
#include "rewire/bridge/ReWireDeviceDesc.h"

class HostMidiReceiver;
class UTimer;
class VstPlug;

// The panel side of the ReWire engine: the engine and the message channel.
class ReWirePanel {
 public:
  ReWirePanel();
  virtual ~ReWirePanel();
  ReWirePanel(const ReWirePanel&) = delete;
  ReWirePanel& operator=(const ReWirePanel&) = delete;

  // The panel the process's message poll dispatches to: the last one made.
  static ReWirePanel* current();

  // Opens the engine and asks whether a mixer runs.
  virtual bool open();
  virtual void close();
  virtual bool isCloseOK();
  virtual bool registerDevice() { return false; }
  // Polls the message channel (every 20 ms on the user-interface thread).
  virtual void idle();
  virtual void onMessage(const void* message, int32_t size);
  // The poll found the device gone (its mixer ended or dropped it): no block and no quit will
  // come any more, and a closed connection is not opened again, so the panel ends.
  virtual void connectionLost() { quit(); }
  virtual void quit() = 0;
  virtual void report(const char* text) = 0;

  bool isConnected() const { return channel && channel->hasHandle(); }
  int32_t send(int32_t code) { return channel ? channel->send(code) : plat::rewire::kResultNoHandle; }

  static constexpr const char* kEngineFailedText = "Failed to open ReWire Subsystem! Please reinstall the application.";
  static constexpr const char* kNoMixerText = "No ReWire Mixer application is present! Please start one.";
  static constexpr const char* kNoDeviceText = "Unable to connect to device!";

 protected:
  bool engineOpen = false;
  std::unique_ptr<rewire_bridge::ReWirePanelChannel> channel;
};

// Adds the bridge client and the audio settings the device last sent.
class ReWireBridgePanel : public ReWirePanel {
 public:
  static constexpr int32_t kDefaultMaxFrames = 1024;
  static constexpr float kDefaultSampleRate = 44100.0f;

  ~ReWireBridgePanel() override;

  // Checked at least this often while the worker waits for a block.
  static constexpr int32_t kStopCheckMilliseconds = 100;

  // AInf of exactly 20 bytes applies the settings and answers pRdy; other messages go to the base.
  void onMessage(const void* message, int32_t size) override;
  // Ends the worker before the panel ends.
  void connectionLost() override;
  // The payload is the message's bytes after its 12-byte head: maximum frames, sample rate.
  virtual void setAudioInfo(const uint8_t* payload);
  // One block on the worker. The frames and events were checked against what was mapped; the
  // frames may still exceed the maximum the last AInf set.
  virtual void processBlock(plat::rewire::ReWireBridgeHeader& header, float* const* channels,
                            const plat::rewire::ReWireBridgeEvent* events, int32_t frames, int32_t eventCount) = 0;
  virtual void startWorker() = 0;
  virtual void stopWorker() = 0;

  // The worker's loop: waits for StartSignal and serves each block until the stop flag is set,
  // which it sees without a start as well.
  void runBlockLoop();

  int32_t getMaxFrames() const { return maxFrames.load(std::memory_order_acquire); }
  float getSampleRate() const { return sampleRate; }

 protected:
  // Ends the loop: sets the stop flag and wakes the worker.
  void wakeToStop();

  rewire_bridge::ReWireBridgeClient client;
  std::atomic<uint32_t> stopFlag{0};
  std::atomic<int32_t> maxFrames{kDefaultMaxFrames};
  float sampleRate = kDefaultSampleRate;
};

class ReWireSlaveHost : public CmObject, public ReWireBridgePanel {
 public:
  static constexpr int32_t kMaxEvents = 1024;
  static constexpr int32_t kTimerMilliseconds = 20;
  static constexpr int32_t kWorkerEndMilliseconds = 5000;
  static constexpr int32_t kCloseSleepMilliseconds = 1000;

  // Loads "<program's folder>/<program's name up to its first '.'>ReWire.rwdef". Null: the
  // running program.
  explicit ReWireSlaveHost(const char* programPath = nullptr);
  ~ReWireSlaveHost() override;

  // Start-up's connection: made on first use; `destroy` at shut-down.
  static ReWireSlaveHost* obtain();
  // The connection when one was made and not destroyed yet; never makes one.
  static ReWireSlaveHost* existing();
  static void destroy();
  // Slave hosts alive in the process, whoever made them.
  static int32_t countLive();

  // What the mixer's quit (or a mixer gone) asks of the program: the program installs its own
  // quit request, so that this quit ends what its other quits end; the cause says which it was.
  // Without one the controller's loop is ended. Asked once: a mixer that quits and then goes asks
  // once.
  using QuitHandler = void (*)(void* context, const char* cause);
  static void setQuitHandler(QuitHandler handler, void* context);
  // Clears the handler when it was installed with this context (another may have come since).
  static void clearQuitHandler(void* context);
  static constexpr const char* kMixerQuitCause = "the ReWire mixer";
  static constexpr const char* kMixerGoneCause = "the ReWire mixer, its connection lost";

  bool open() override;
  void close() override;
  bool registerDevice() override;
  void quit() override;
  void connectionLost() override;
  void report(const char* text) override { (void)text; }
  void setAudioInfo(const uint8_t* payload) override;
  void processBlock(plat::rewire::ReWireBridgeHeader& header, float* const* channels,
                    const plat::rewire::ReWireBridgeEvent* events, int32_t frames, int32_t eventCount) override;
  void startWorker() override;
  void stopWorker() override;
  int32_t handleMessage(FMessage& message) override;

  // With a plug-in: sizes the pointer arrays to its inputs and outputs, sends rInf and starts
  // the worker. Null: forgets the plug-in and frees the arrays (the worker is left alone; the
  // blocks it still gets render nothing). Shut-down closes the connection first.
  void attachPlugin(VstPlug* plug);
  // Hybrid mode: the receiver whose queue plays into the blocks as well. Set before attaching.
  void setMidiReceiver(HostMidiReceiver* receiver) { midiReceiver = receiver; }

  const ReWireDeviceDesc& getDescription() const { return description; }
  bool isReady() const { return ready.load(std::memory_order_acquire) != 0; }
  bool hasWorker() const { return worker != nullptr; }
  // Any thread: the frames rendered since the last audio settings.
  double getSampleCounter() const { return sampleCounter.load(std::memory_order_relaxed); }
  std::string libraryPath() const;

 private:
  class Worker;
  void freeBuffers();

  ReWireDeviceDesc description;
  std::string programFolder;
  std::unique_ptr<Worker> worker;
  VstPlug* plug = nullptr;
  HostMidiReceiver* midiReceiver = nullptr;
  std::unique_ptr<float[]> scratchIn, scratchOut;
  std::unique_ptr<float*[]> inputs, outputs;
  int32_t inputCount = 0, outputCount = 0;
  std::atomic<double> sampleCounter{0.0};
  std::atomic<uint32_t> ready{0};
  // The device's events, and the receiver's drained apart and joined to them by pointer.
  HostEventBlock events{kMaxEvents};
  HostEventBlock received{kMaxEvents};
  VstEvent* ownSlots[kMaxEvents] = {};
  UTimer* timer = nullptr;
  const char* quitCause = kMixerQuitCause;
  bool quitAsked = false;
};
