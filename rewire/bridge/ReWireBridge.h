// Both ends of the ReWire bridge: the device's server, which makes the shared sections and
// events and hands each mixer block across, the panel's client, which opens them and checks
// everything the other process wrote before using it, and the two ends of the message channel.
#pragma once

#include <cstdint>
#include <string>

#include "platform/rewire/ReWireEngine.h"
#include "platform/rewire/ReWireRecords.h"
#include "platform/rewire/ReWireShared.h"

namespace rewire_bridge {

using plat::rewire::ReWireBridgeHeader;

// The names the five objects take from one base name.
struct BridgeNames {
  std::string header, audio, events, start, stop;
  explicit BridgeNames(const std::string& base)
      : header(base), audio(base + "AudioBuffer"), events(base + "EventBuffer"), start(base + "StartSignal"),
        stop(base + "StopSignal") {}
};

// The five named objects and the table of channel slots, as either side holds them.
class ReWireBridgeObjects {
 public:
  ReWireBridgeHeader* header() const { return static_cast<ReWireBridgeHeader*>(headerSection.data()); }
  float* channel(int32_t i) const { return i >= 0 && i < plat::rewire::kMaxChannels ? channels[i] : nullptr; }

 protected:
  void closeObjects();
  // Channel i's slot for i below the count, none above.
  void buildChannelTable(int32_t count, int32_t frames);

  plat::rewire::SharedSection headerSection, audioSection, eventSection;
  plat::rewire::NamedEvent startSignal, stopSignal;
  float* channels[plat::rewire::kMaxChannels] = {};
};

class ReWireBridgeServer : public ReWireBridgeObjects {
 public:
  static constexpr int32_t kDefaultChannels = 2;
  static constexpr int32_t kDefaultFrames = 16384;
  static constexpr int32_t kDefaultEvents = 1024;

  bool create(const std::string& baseName, int32_t channels, int32_t frames, int32_t events);
  void close();
  bool isCreated() const { return created; }

  // Takes the block's channel wishes, timing and MIDI events into the shared header.
  void writeBlock(const plat::rewire::ReWireDriveIn& in);
  bool signalAndWait(int32_t milliseconds);
  void signal() { startSignal.set(); }
  void resetStart() { startSignal.reset(); }
  // Copies the slots the panel served into the mixer's buffers, at most the frames this side wrote.
  void copyServedChannels(const plat::rewire::ReWireDriveIn& in, plat::rewire::ReWireDriveOut& out);

 private:
  // This side's own sizes: the panel may write over the header's.
  int32_t channelCount = 0;
  int32_t framesPerChannel = 0;
  int32_t framesWritten = 0;
  bool created = false;
};

class ReWireBridgeClient : public ReWireBridgeObjects {
 public:
  // The sizes are the other side's business: they are read from the header and checked.
  bool open(const std::string& baseName);
  void close();
  bool isOpen() const { return header() != nullptr; }
  // What the header said at the open, checked against the mapped section.
  int32_t getFramesPerChannel() const { return framesPerChannel; }

  // The frames and events of the current block when they fit what was mapped and what the
  // panel was configured for, else false: such a block is not rendered.
  bool checkBlock(int32_t maxFrames, int32_t* frames, int32_t* events) const;

  plat::rewire::NamedEvent::Result waitStart(int32_t milliseconds) { return startSignal.wait(milliseconds); }
  void signalStart() { startSignal.set(); }
  void signalStop() { stopSignal.set(); }

  const plat::rewire::ReWireBridgeEvent* events() const {
    return static_cast<const plat::rewire::ReWireBridgeEvent*>(eventSection.data());
  }

 private:
  int32_t framesPerChannel = 0;
  int32_t capacity = 0;
};

// A control message of no payload, or of one 32-bit word.
struct ControlMessage {
  plat::rewire::ReWireControlMessage header;
  int32_t payload[2];
};
ControlMessage makeMessage(int32_t code, int32_t words = 0);
// The code of a well-formed message (magic, size field equal to the bytes read, 12 to 8192), else 0.
int32_t messageCode(const void* message, int32_t bytes);

// The device's end of the message channel.
class ReWireMessageChannel {
 public:
  explicit ReWireMessageChannel(const char* signature);
  ~ReWireMessageChannel();
  ReWireMessageChannel(const ReWireMessageChannel&) = delete;
  ReWireMessageChannel& operator=(const ReWireMessageChannel&) = delete;

  bool create();
  bool hasHandle() const { return handle != nullptr; }
  bool isConnected();
  int32_t send(const void* message, int32_t size);
  // Reads every message waiting on the pipe and hands it to the handler.
  template <typename Handler>
  void readAll(int32_t pipe, Handler&& handler) {
    alignas(4) uint8_t buffer[plat::rewire::kMaxMessageSize];
    uint16_t size = 0;
    while (handle && plat::rewire::RWDComReadImp(handle, pipe, &size, buffer) == plat::rewire::kResultOK) {
      handler(buffer, static_cast<int32_t>(size));
    }
  }
  // Idle: reads pipe 0 while connected, notes a loss, and makes the channel again 1000 ms later.
  template <typename Handler>
  void poll(Handler&& handler) {
    if (handle) {
      const int32_t status = plat::rewire::RWDComCheckConnectionImp(handle);
      if (status == plat::rewire::kResultConnected) {
        readAll(0, handler);
      } else if (status == plat::rewire::kResultConnectionLost) {
        lostAt = nowMilliseconds();
        destroy();
      }
    }
    if (!handle && autoReconnect && lostAt != 0 && nowMilliseconds() - lostAt >= 1000) {
      lostAt = 0;
      create();
    }
  }
  void destroy();

  bool autoReconnect = false;
  static int64_t nowMilliseconds();

 private:
  char signature[5] = {};
  plat::rewire::ComHandle handle = nullptr;
  int64_t lostAt = 0;
};

// The panel's end.
class ReWirePanelChannel {
 public:
  ~ReWirePanelChannel() { disconnect(); }
  bool connect(const char* signature);
  void disconnect();
  bool hasHandle() const { return handle != nullptr; }
  int32_t send(int32_t code);
  // Every 20 ms on the panel's user-interface thread.
  template <typename Handler>
  void poll(Handler&& handler) {
    if (!handle) return;
    const int32_t status = plat::rewire::RWPComCheckConnectionImp(handle);
    if (status == plat::rewire::kResultConnected) {
      alignas(4) uint8_t buffer[plat::rewire::kMaxMessageSize];
      uint16_t count = 0;
      while (handle && plat::rewire::RWPComBytesAvailableImp(handle, 0, &count) == plat::rewire::kResultOK &&
             count > 0) {
        uint16_t size = 0;
        if (plat::rewire::RWPComReadImp(handle, 0, &size, buffer) != plat::rewire::kResultOK) break;
        handler(buffer, static_cast<int32_t>(size));
      }
    } else if (status == plat::rewire::kResultConnectionLost) {
      // The peer is gone; the handle is dropped without a disconnect, as the other side did.
      lost = handle;
      handle = nullptr;
    }
  }

 private:
  plat::rewire::ComHandle handle = nullptr;
  plat::rewire::ComHandle lost = nullptr;
};

}  // namespace rewire_bridge
