// What one side of the ReWire bridge takes from the other process, fed from arbitrary bytes: the
// fuzz target and the rewire tests' replay of its seeds go through this one entry.
//
// The first byte picks the road, the rest is the peer's data:
// - 0: messages the panel sent, each after a 16-bit little-endian length, heard by the device;
//   a device the messages left connected in direct mode then serves one mixer block.
// - 1: a panel's header (up to 128 bytes) written over the block the device handed across; the
//   device then copies what the header says was served into the mixer's buffers.
// - 2: a device's header (up to 128 bytes, the rest zero) and event records, opened by the panel;
//   a block the panel accepts is read and rendered into its slots as the slave host does.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "rewire/ReWireDevice.h"
#include "rewire/bridge/ReWireBridge.h"

namespace rewire_peer_data {

namespace rw = plat::rewire;

inline constexpr int32_t kChannels = 4;
inline constexpr int32_t kFrames = 64;
inline constexpr int32_t kEvents = 16;
inline constexpr size_t kMaxInput = 1 + rw::kMaxMessageSize;

enum Road : uint8_t { kDeviceHearsPanel = 0, kDeviceReadsPanelHeader = 1, kPanelOpensDeviceObjects = 2 };

// What an input led to, for the replay's checks.
struct Outcome {
  bool reached = false;    // the input was handed to a reader at all
  bool connected = false;  // road 0: the device's state after the messages
  bool direct = false;
  uint32_t servedOut = 0;  // roads 0 and 1: the channels the mixer was told were served
  bool opened = false;     // road 2: the panel accepted the device's objects
  bool accepted = false;   // road 2: and the block
  int32_t frames = -1, events = -1;
};

// The device of every input: its bridge objects made once for the process.
struct Peer {
  Peer()
      : ipc("VarnixPeerData" + std::to_string(getpid())),
        device("Peer Data", kChannels, 1),
        buffers(size_t(kChannels), std::vector<float>(size_t(kFrames))) {
    made = device.bridge().create(ipc, kChannels, kFrames, kEvents) && records.open(ipc + "EventBuffer");
  }
  // The header as the device made it, before any peer wrote over it.
  void restoreHeader() {
    rw::ReWireBridgeHeader* h = device.bridge().header();
    std::memset(h, 0, sizeof *h);
    h->headerSize = sizeof *h;
    h->audioBytes = uint32_t(kChannels * kFrames * 4);
    h->eventBytes = uint32_t(kEvents * sizeof(rw::ReWireBridgeEvent));
    h->channelCount = kChannels;
    h->framesPerChannel = kFrames;
    h->eventCapacity = kEvents;
  }
  // A mixer block asking for every channel, with one note.
  void mixerBlock(rw::ReWireDriveIn& in, rw::ReWireDriveOut& out) {
    std::memset(&in, 0, sizeof in);
    in.requested[0] = (1u << kChannels) - 1;
    for (int32_t c = 0; c < kChannels; ++c) in.buffers[c] = buffers[size_t(c)].data();
    in.timing[1] = kFrames;
    in.timing[3] = 120000;
    note = rw::ReWireEvent{};
    note.type = rw::kEventMidi;
    note.words[2] = 0x90;
    note.words[3] = 60;
    note.words[4] = 100;
    in.eventCount = 1;
    in.events = &note;
    out = rw::ReWireDriveOut{};
    out.eventCapacity = 4;
    out.events = outEvents;
  }

  std::string ipc;
  ReWireFramework::ReWireBridgeDevice device;
  bool made = false;
  // The device's event records, as the device writes them for the panel.
  rw::SharedSection records;
  std::vector<std::vector<float>> buffers;
  rw::ReWireEvent note{};
  rw::ReWireEvent outEvents[4] = {};
};

inline Peer& peer() {
  static Peer shared;
  return shared;
}

inline void deviceHearsPanel(Peer& p, const uint8_t* data, size_t size, Outcome& result) {
  // Each input starts from a device that heard nothing yet.
  const rewire_bridge::ControlMessage kill = rewire_bridge::makeMessage(rw::kMsgPanelKilled);
  p.device.onMessage(&kill, kill.header.size);
  const rewire_bridge::ControlMessage normal = rewire_bridge::makeMessage(rw::kMsgDriveMode, 1);
  p.device.onMessage(&normal, normal.header.size);
  // The channel's receive buffer: aligned and as large as the largest message.
  alignas(4) static uint8_t message[rw::kMaxMessageSize];
  size_t at = 0;
  while (at + 2 <= size) {
    const size_t length = std::min<size_t>(size_t(data[at]) | size_t(data[at + 1]) << 8, size - at - 2);
    at += 2;
    const size_t kept = std::min<size_t>(length, sizeof message);
    std::memcpy(message, data + at, kept);
    p.device.onMessage(message, int32_t(kept));
    at += length;
  }
  // Only direct mode serves without waiting for a panel that is not there.
  if (p.device.isConnected() && p.device.isDirect()) {
    rw::ReWireDriveIn in;
    rw::ReWireDriveOut out;
    p.mixerBlock(in, out);
    p.device.driveAudio(in, out);
    result.servedOut = out.served[0];
  }
  result.connected = p.device.isConnected();
  result.direct = p.device.isDirect();
}

inline void deviceReadsPanelHeader(Peer& p, const uint8_t* data, size_t size, Outcome& result) {
  rw::ReWireDriveIn in;
  rw::ReWireDriveOut out;
  p.mixerBlock(in, out);
  rewire_bridge::ReWireBridgeServer& server = p.device.bridge();
  server.writeBlock(in);
  std::memcpy(server.header(), data, std::min(size, sizeof(rw::ReWireBridgeHeader)));
  server.copyServedChannels(in, out);
  result.servedOut = out.served[0];
}

inline void panelOpensDeviceObjects(Peer& p, const uint8_t* data, size_t size, Outcome& result) {
  rewire_bridge::ReWireBridgeServer& server = p.device.bridge();
  uint8_t head[sizeof(rw::ReWireBridgeHeader)] = {};
  const size_t headBytes = std::min(size, sizeof head);
  std::memcpy(head, data, headBytes);
  std::memcpy(server.header(), head, sizeof head);
  const size_t eventBytes = std::min(size - headBytes, size_t(kEvents) * sizeof(rw::ReWireBridgeEvent));
  if (eventBytes > 0 && p.records.size() >= eventBytes) std::memcpy(p.records.data(), data + headBytes, eventBytes);

  rewire_bridge::ReWireBridgeClient client;
  if (client.open(p.ipc)) {
    result.opened = true;
    int32_t frames = 0, events = 0;
    if (client.checkBlock(INT32_MAX, &frames, &events)) {
      result.accepted = true;
      result.frames = frames;
      result.events = events;
      // The slave host reads each record's channel, status and data and renders every slot.
      volatile uint32_t heard = 0;
      const rw::ReWireBridgeEvent* block = client.events();
      for (int32_t i = 0; i < events; ++i)
        heard = heard + block[i].frameOffset + block[i].words[1] + block[i].words[2] + block[i].words[3] + block[i].words[4];
      rw::ReWireBridgeHeader& h = *client.header();
      for (int32_t c = 0; c < rw::kMaxChannels; ++c) {
        if (float* slot = client.channel(c)) {
          std::fill(slot, slot + frames, 0.5f);
          rw::setBit(h.served, c);
        }
      }
    }
    client.close();
  }
  p.restoreHeader();
}

// The one entry: any bytes, any length.
inline Outcome feed(const uint8_t* data, size_t size) {
  Outcome result;
  if (size == 0 || size > kMaxInput) return result;
  Peer& p = peer();
  if (!p.made) return result;
  result.reached = true;
  switch (data[0] % 3) {
    case kDeviceHearsPanel:
      deviceHearsPanel(p, data + 1, size - 1, result);
      break;
    case kDeviceReadsPanelHeader:
      deviceReadsPanelHeader(p, data + 1, size - 1, result);
      p.restoreHeader();
      break;
    default:
      panelOpensDeviceObjects(p, data + 1, size - 1, result);
      break;
  }
  return result;
}

}  // namespace rewire_peer_data
