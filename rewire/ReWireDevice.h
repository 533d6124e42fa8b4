// The ReWire device behind the library's exports: the base protocol object, the bridge device
// that hands each block to the panel process, and the instrument's own device.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <utility>

#include "platform/rewire/ReWireRecords.h"
#include "rewire/bridge/ReWireBridge.h"
#include "rewire/bridge/ReWireDeviceDesc.h"

namespace ReWireFramework {

namespace rw = plat::rewire;

class ReWireDevice {
 public:
  ReWireDevice(const char* name, int32_t channelCount, int32_t eventBusCount);
  virtual ~ReWireDevice();
  ReWireDevice(const ReWireDevice&) = delete;
  ReWireDevice& operator=(const ReWireDevice&) = delete;

  // The device behind the exports; none while no library object exists.
  static ReWireDevice* instance();
  void initializeOnce();

  virtual void initialize() {}
  virtual const char* name() const { return deviceName; }
  virtual int32_t channelCount() const { return channels; }
  virtual bool channelName(int32_t index, char* text32);
  virtual bool isChannelOnByDefault(int32_t index) const { return (index == 0 || index == 1) && index < channels; }
  virtual bool isStereoPair(int32_t pair) const { return pair == 0 && channels >= 2; }
  virtual int32_t deviceInfoValue() const { return 512; }
  virtual int32_t open(const rw::ReWireOpenInfo& info);
  virtual bool isCloseOK();
  virtual void close();
  virtual void setAudioInfo(const rw::ReWireAudioInfo& info);
  virtual int32_t launchPanelApp() { return 1; }
  virtual bool isPanelAppLaunched();
  virtual int32_t quitPanelApp();
  // The mixer's audio block: runs `drive` as an audio block with denormals flushed.
  void driveAudio(const rw::ReWireDriveIn& in, rw::ReWireDriveOut& out) noexcept;
  virtual int32_t eventBusCount() const { return busCount; }
  virtual bool eventBusInfo(uint16_t bus, rw::ReWireEventBusInfo& info);
  virtual bool eventChannelInfo(const rw::ReWireEventTarget& target, rw::ReWireEventChannelInfo& info);
  virtual bool eventControllerInfo(const rw::ReWireEventTarget& target, uint16_t controller,
                                   rw::ReWireEventControllerInfo& info);
  virtual bool eventNoteInfo(const rw::ReWireEventTarget& target, uint16_t note, rw::ReWireEventNoteInfo& info);
  virtual void idle();
  virtual void onMessage(const void*, int32_t) {}

 protected:
  virtual void drive(const rw::ReWireDriveIn& in, rw::ReWireDriveOut& out) noexcept;
  // Appends an event of the type to the mixer's output when a slot is free.
  static void addOutputEvent(rw::ReWireDriveOut& out, uint16_t type);

  bool initialized = false;
  const char* deviceName;
  int32_t channels;
  int32_t busCount;
  std::unique_ptr<rewire_bridge::ReWireMessageChannel> channel;
  float sampleRate = 44100.0f;
  int32_t maxFrames = 1024;
};

class ReWireBridgeDevice : public ReWireDevice {
 public:
  using ReWireDevice::ReWireDevice;
  ~ReWireBridgeDevice() override;

  void close() override;
  void setAudioInfo(const rw::ReWireAudioInfo& info) override;
  void drive(const rw::ReWireDriveIn& in, rw::ReWireDriveOut& out) noexcept override;
  void idle() override;
  void onMessage(const void* message, int32_t size) override;

  bool isConnected() const { return connected.load() != 0; }
  bool isDirect() const { return direct.load() != 0; }
  rewire_bridge::ReWireBridgeServer& bridge() { return server; }

 protected:
  void sendAudioInfo();

  rewire_bridge::ReWireBridgeServer server;
  std::atomic<int32_t> connected{0};
  std::atomic<int32_t> changed{0};
  std::atomic<int32_t> direct{0};
};

static_assert(noexcept(std::declval<ReWireDevice&>().driveAudio(std::declval<const rw::ReWireDriveIn&>(),
                                                               std::declval<rw::ReWireDriveOut&>())));

}  // namespace ReWireFramework

// The instrument's device: its identity and channels from the description beside the library.
class VarnixRewireDevice : public ReWireFramework::ReWireBridgeDevice {
 public:
  // The library's path gives the description's; tests name another.
  explicit VarnixRewireDevice(const char* (*libraryPath)());

  static ReWireDeviceDesc& description();

  void initialize() override;
  bool channelName(int32_t index, char* text32) override;
  bool isStereoPair(int32_t pair) const override;
  int32_t open(const ReWireFramework::rw::ReWireOpenInfo& info) override;
  bool eventBusInfo(uint16_t bus, ReWireFramework::rw::ReWireEventBusInfo& info) override;
  bool eventChannelInfo(const ReWireFramework::rw::ReWireEventTarget& target,
                        ReWireFramework::rw::ReWireEventChannelInfo& info) override;

 private:
  const char* (*libraryPath)();
};
