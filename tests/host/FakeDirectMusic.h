// A DirectMusic of the tests' own: ports as a table of capabilities, inputs fed by the test,
// what the device plays kept per port, so the JACK MIDI device's logic runs without a server.
#pragma once

#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/midi/DirectMusic.h"
#include "platform/system/Sync.h"

namespace host_test {

struct PlayedEvent {
  plat::dmus::REFERENCE_TIME time;
  std::vector<uint8_t> bytes;
  // Equality covers both time and bytes, so a test can compare a whole played list with the one it
  // expects.
  bool operator==(const PlayedEvent&) const = default;
};

// One port's traffic, shared between the fake and the port objects the device owns.
struct FakeChannel {
  // feed and the FakePort methods take this before touching the queue, the played list, notify or
  // active, as the test and the device's worker may run at once.
  std::mutex mutex;
  std::deque<PlayedEvent> incoming;
  std::vector<PlayedEvent> played;
  // Borrowed from the device. While it is null, fed events still queue up but nobody is woken.
  plat::sys::Event* notify = nullptr;
  bool active = false;
  // Counts the ports created on this channel over its life; it does not go down when a port goes
  // away.
  int opens = 0;

  void feed(plat::dmus::REFERENCE_TIME time, std::vector<uint8_t> bytes) {
    std::lock_guard<std::mutex> held(mutex);
    incoming.push_back({time, std::move(bytes)});
    // Signalled with the lock still held, so once SetReadNotificationHandle has returned, no feed
    // is still using the previous event.
    if (notify) notify->set();
  }
};

class FakePort final : public plat::dmus::IDirectMusicPort {
 public:
  explicit FakePort(std::shared_ptr<FakeChannel> channel) : channel(std::move(channel)) {}
  HRESULT Activate(bool on) override {
    std::lock_guard<std::mutex> held(channel->mutex);
    channel->active = on;
    return S_OK;
  }
  HRESULT SetReadNotificationHandle(plat::sys::Event* event) override {
    std::lock_guard<std::mutex> held(channel->mutex);
    channel->notify = event;
    return S_OK;
  }
  HRESULT Read(plat::dmus::MusicBuffer* buffer) override {
    std::lock_guard<std::mutex> held(channel->mutex);
    if (channel->incoming.empty()) return S_FALSE;
    while (!channel->incoming.empty()) {
      const PlayedEvent& next = channel->incoming.front();
      // An event the buffer refuses stays at the front, so a long queue is handed over in order
      // across several Reads until S_FALSE reports it empty.
      if (buffer->PackUnstructured(next.time, 1, static_cast<uint32_t>(next.bytes.size()), next.bytes.data()) != S_OK)
        break;
      // next refers into the deque, so the entry may go only after its bytes are packed.
      channel->incoming.pop_front();
    }
    return S_OK;
  }
  HRESULT PlayBuffer(plat::dmus::MusicBuffer* buffer) override {
    std::lock_guard<std::mutex> held(channel->mutex);
    // Rewinds to the first event so that the loop sees the whole buffer. Each event's bytes are
    // then copied, so the record outlives the buffer.
    buffer->ResetReadPtr();
    plat::dmus::REFERENCE_TIME time = 0;
    uint32_t group = 0, count = 0;
    const uint8_t* data = nullptr;
    while (buffer->GetNextEvent(&time, &group, &count, &data) == S_OK)
      channel->played.push_back({time, std::vector<uint8_t>(data, data + count)});
    return S_OK;
  }
  HRESULT ThruChannel(uint32_t, uint32_t, uint32_t, uint32_t, plat::dmus::IDirectMusicPort*) override { return E_NOTIMPL; }

 private:
  std::shared_ptr<FakeChannel> channel;
};

class FakeDirectMusic final : public plat::dmus::IDirectMusic {
 public:
  // A port as the enumeration lists it; its GUID's first word is its index.
  plat::dmus::DMUS_PORTCAPS& addPort(const char* name, bool input, bool physical) {
    plat::dmus::DMUS_PORTCAPS caps{};
    caps.dwSize = sizeof caps;
    // The first port gets 1, the second 2. channel() tells ports apart by this word alone.
    caps.guidPort = GUID{static_cast<uint32_t>(ports.size() + 1), 0x4641, 0x4B45, {}};
    caps.dwClass = input ? plat::dmus::DMUS_PC_INPUTCLASS : plat::dmus::DMUS_PC_OUTPUTCLASS;
    caps.dwType = physical ? plat::dmus::DMUS_PORT_KERNEL_MODE : plat::dmus::DMUS_PORT_USER_MODE_SYNTH;
    // No terminator is written: the name, cut at 127 characters, relies on the zeros from caps{}.
    for (size_t i = 0; name[i] && i < 127; ++i) caps.wszDescription[i] = static_cast<char16_t>(name[i]);
    ports.push_back(caps);
    // The reference lets a test adjust the entry, but only until the next addPort, which may move
    // the vector's storage.
    return ports.back();
  }
  // The device's worker creates ports while tests feed them.
  std::shared_ptr<FakeChannel> channel(const GUID& id) {
    std::lock_guard<std::mutex> held(channelsMutex);
    // Created on first request from either side, so a test can feed or inspect a port before the
    // device opens it.
    auto& slot = channels[id.Data1];
    if (!slot) slot = std::make_shared<FakeChannel>();
    return slot;
  }

  HRESULT EnumPort(uint32_t index, plat::dmus::DMUS_PORTCAPS* caps) override {
    if (index >= ports.size()) return S_FALSE;
    *caps = ports[index];
    return S_OK;
  }
  HRESULT CreatePort(const GUID& id, plat::dmus::DMUS_PORTPARAMS* parameters, plat::dmus::IDirectMusicPort** out) override {
    if (!parameters || parameters->dwSize != sizeof(plat::dmus::DMUS_PORTPARAMS) || parameters->dwChannelGroups != 1)
      return E_INVALIDARG;
    // A reopened port gets the same channel, with its earlier traffic still there.
    auto shared = channel(id);
    ++shared->opens;
    *out = new FakePort(shared);
    return S_OK;
  }
  HRESULT CreateMusicBuffer(const plat::dmus::DMUS_BUFFERDESC* description, plat::dmus::MusicBuffer** out) override {
    if (description->dwSize != sizeof(plat::dmus::DMUS_BUFFERDESC)) return E_INVALIDARG;
    *out = new plat::dmus::MusicBuffer(description->cbBuffer);
    return S_OK;
  }
  HRESULT GetMasterClock(GUID*, plat::dmus::IReferenceClock**) override { return E_NOTIMPL; }
  HRESULT Activate(bool) override { return S_OK; }
  HRESULT SetDirectSound(void*, void*) override { return S_OK; }
  // Reading clears the flag, so each change set by a test is reported once.
  bool TakePortsChanged() override { return std::exchange(portsChanged, false); }

  std::vector<plat::dmus::DMUS_PORTCAPS> ports;
  bool portsChanged = false;  // the driver's word that ports came or went
  std::mutex channelsMutex;
  std::map<uint32_t, std::shared_ptr<FakeChannel>> channels;
};

}  // namespace host_test
