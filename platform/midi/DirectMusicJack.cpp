#include <jack/jack.h>
#include <jack/midiport.h>

#include <array>
#include <cerrno>
#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/system/AudioBlockScope.h"
#include "platform/system/JackClients.h"
#include "platform/midi/DirectMusic.h"
#include "platform/midi/SysexAssembler.h"
#include "platform/system/LockFree.h"
#include "platform/system/Sync.h"

namespace plat::dmus {
namespace {

// One event on its way between the process callback and the device's threads. Longer
// events travel as several records; Read gathers system-exclusive messages whole again, however
// the sending client spread them over events and cycles.
struct Record {
  REFERENCE_TIME time;
  uint16_t size;
  // Input only: bytes were lost just before this record (see JackPort::process).
  bool afterLoss;
  uint8_t bytes[500];
};
constexpr size_t kRecordBytes = sizeof(Record::bytes);
constexpr uint32_t kRingSize = 512;
constexpr int kSlots = 64;

struct Listed {
  std::string name;
  uint64_t uuid;
  bool input;  // a source we read from
  bool physical;
};

class JackMusic;

class JackPort final : public IDirectMusicPort {
 public:
  // `own`: the client's own input, which stays registered when the reader goes. An input gathers
  // what arrives from the moment it is made (it is connected, or patched into, at once), so that
  // nothing sent before its reader asks is lost.
  JackPort(JackMusic& owner, jack_port_t* port, bool input, bool own = false)
      : owner(owner), port(port), input(input), own(own), active(input),
        sysex(input ? std::make_unique<plat::midi::SysexAssembler>() : nullptr) {}
  ~JackPort() override;

  HRESULT Activate(bool on) override {
    active.store(on);
    return S_OK;
  }
  HRESULT SetReadNotificationHandle(plat::sys::Event* event) override {
    notify.store(event);
    return S_OK;
  }
  HRESULT Read(MusicBuffer* buffer) override;
  HRESULT PlayBuffer(MusicBuffer* buffer) override;
  HRESULT ThruChannel(uint32_t, uint32_t, uint32_t, uint32_t, IDirectMusicPort*) override { return E_NOTIMPL; }

  // The JACK process thread. `lostCycle`: the client missed the cycle before this one, and
  // what came in then is gone.
  void process(jack_nframes_t frames, bool lostCycle) noexcept;
  // The reading side's: forgets what was gathered and not read (before a new reader of the own
  // input, which must not hear what came while nobody listened).
  void forgetUnread();

  JackMusic& owner;
  jack_port_t* port;
  const bool input;
  const bool own;
  std::atomic<bool> active;
  std::atomic<plat::sys::Event*> notify{nullptr};
  // Set by the process thread when records came for a reader with an event; the relay sets it.
  std::atomic<bool> notifyPending{false};
  SpscRing<Record, kRingSize> ring;
  // An output record read from the ring whose time has not come; the process thread's own.
  Record held{};
  bool holding = false;
  // Input bytes went missing (a missed cycle, a full ring) and the next record must say so; the
  // process thread's own.
  bool lossPending = false;
  // Read's own: the record it walks (kept when the caller's buffer filled up inside it), the
  // message gathered from the records, and how much of a whole one is packed.
  Record carried{};
  uint16_t carriedAt = 0;
  bool carrying = false;
  const std::unique_ptr<plat::midi::SysexAssembler> sysex;
  REFERENCE_TIME sysexTime = 0;
  size_t sysexPacked = 0;
  bool sysexWhole = false;

 private:
  bool packSysex(MusicBuffer& buffer);
  // One message that is not system-exclusive, starting at carried.bytes[carriedAt].
  bool packShort(MusicBuffer& buffer);
};

class JackClock final : public IReferenceClock {
 public:
  HRESULT GetTime(REFERENCE_TIME* time) override {
    if (!time) return E_POINTER;
    *time = static_cast<REFERENCE_TIME>(jack_get_time()) * 10;
    return S_OK;
  }
};

class JackMusic final : public IDirectMusic {
 public:
  // False when no server answers.
  bool open(const char* clientName) {
    if (!jack.open(clientName, nullptr, this, kCallbacks)) return false;
    jack.use([this](jack_client_t* client) {
      // Registered before the client runs, so that it is there to be patched into from the start,
      // and gathering from then on: what is sent into it while the program starts is there for
      // its reader.
      ownInput = jack_port_register(client, kOwnInputShortName, JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
      if (ownInput) ownInputName = jack_port_name(ownInput);
    });
    if (ownInput) {
      ownPort = std::make_unique<JackPort>(*this, ownInput, true, true);
      slots[0].store(ownPort.get(), std::memory_order_release);
    }
    relayRunning.store(true);
    relay = std::thread([this] { relayNotifications(); });
    return true;
  }
  ~JackMusic() override {
    stopRelay();
    ownPort.reset();
    // A client that lost its server (or that libjack dropped since) is not touched: every call
    // would go into a connection, or a client, that is no more.
    jack.close(activated);
  }
  bool isLost() const override { return jack.isLost(); }

  HRESULT EnumPort(uint32_t index, DMUS_PORTCAPS* caps) override;
  HRESULT CreatePort(const GUID& id, DMUS_PORTPARAMS* parameters, IDirectMusicPort** out) override;
  HRESULT CreateMusicBuffer(const DMUS_BUFFERDESC* description, MusicBuffer** out) override {
    if (!description || !out) return E_POINTER;
    *out = new (std::nothrow) MusicBuffer(description->cbBuffer ? description->cbBuffer : MusicBuffer::kDefaultSize);
    return *out ? S_OK : E_OUTOFMEMORY;
  }
  HRESULT GetMasterClock(GUID* id, IReferenceClock** out) override {
    if (id) *id = guidOfJackUuid(0);
    if (!out) return E_POINTER;
    *out = new (std::nothrow) JackClock;
    return *out ? S_OK : E_OUTOFMEMORY;
  }
  HRESULT Activate(bool on) override {
    if (on == activated) return S_OK;
    bool done = false;
    // A server that does not answer an activation or a deactivation lets the client go: stopped
    // as a lost one is.
    int result = -1;
    const bool reached =
        on ? jack.answer([](jack_client_t* client) { return jack_activate(client); }, &result,
                         plat::sys::JackClient::startMilliseconds())
           : jack.answer([](jack_client_t* client) { return jack_deactivate(client); }, &result);
    done = result == 0;
    // A lost client runs no more: stopping it needs no call.
    if (!reached) {
      if (!on) activated = false;
      return on ? E_FAIL : S_OK;
    }
    if (!done) return E_FAIL;
    activated = on;
    return S_OK;
  }
  HRESULT SetDirectSound(void*, void*) override { return S_OK; }
  bool TakePortsChanged() override { return portsChanged.exchange(false, std::memory_order_acq_rel); }
  const char* OwnInputName() const override { return ownInput ? ownInputName.c_str() : nullptr; }

  // Frames of this cycle to master-clock time and back; on the process thread only.
  REFERENCE_TIME timeOfFrame(jack_nframes_t frame) const {
    jack_client_t* client = jack.forCallbacks();
    return static_cast<REFERENCE_TIME>(jack_frames_to_time(client, jack_last_frame_time(client) + frame)) * 10;
  }
  int64_t frameOfTime(REFERENCE_TIME time) const {
    jack_client_t* client = jack.forCallbacks();
    const jack_nframes_t at = jack_time_to_frames(client, static_cast<jack_time_t>(time < 0 ? 0 : time / 10));
    return static_cast<int64_t>(static_cast<int32_t>(at - jack_last_frame_time(client)));
  }

  void detach(JackPort* port) {
    for (auto& slot : slots) {
      JackPort* expected = port;
      slot.compare_exchange_strong(expected, nullptr);
    }
    settle();
  }
  // The process thread, or the relay, may be inside a pass that saw what was just changed: waits
  // until both are out of it. The relay counts itself in before it reads a slot, and a detach
  // clears a slot before it looks at the count (seq_cst both): a port is either seen gone or
  // waited out.
  void settle() {
    jack.waitOutCallbacks();
    while (relayInside.load() != 0) std::this_thread::yield();
  }
  // The process thread's: a reader's event is to be set. An event takes a lock, which the process
  // thread may not: it only counts, and the relay wakes on the count (a futex, no lock).
  void relayNotification(JackPort& port) noexcept {
    port.notifyPending.store(true);
    relayWakes.fetch_add(1);
    relayWakes.notify_one();
  }
  // The own input's reader went: what comes from now on is not gathered.
  void ownReaderGone() {
    ownPort->active.store(false);
    ownPort->notify.store(nullptr);
    settle();
    ownInputRead.store(false);
  }

  plat::sys::JackClient jack;

 private:
  // With `registering` held.
  HRESULT createOwnInputReader(IDirectMusicPort** out);
  // Into a free slot of the process thread; false when all are taken.
  bool place(JackPort* port);

  // On JACK's notification thread: only a flag, read on the user-interface thread.
  static void portRegistrationThunk(void* self, jack_port_id_t, int) noexcept {
    static_cast<JackMusic*>(self)->portsChanged.store(true, std::memory_order_release);
  }
  static int processThunk(void* self, jack_nframes_t frames) noexcept {
    plat::sys::AudioBlockScope block;
    auto* music = static_cast<JackMusic*>(self);
    // On a busy machine the server may go on without us for a cycle: the events of that cycle
    // never reach us, and a system-exclusive message spread over it would lose its middle.
    const jack_nframes_t start = jack_last_frame_time(music->jack.forCallbacks());
    const bool lostCycle = music->cycled && start != music->nextCycleStart;
    music->nextCycleStart = start + frames;
    music->cycled = true;
    // Read after the callback counted itself in, as a detach clears a slot before it looks at
    // the count (seq_cst both): a port is either seen gone or waited out.
    for (auto& slot : music->slots)
      if (JackPort* port = slot.load()) port->process(frames, lostCycle);
    return 0;
  }
  static constexpr plat::sys::JackClient::Callbacks kCallbacks{processThunk, nullptr, nullptr, portRegistrationThunk, nullptr};

  void relayNotifications() {
    uint32_t seen = 0;
    while (true) {
      relayWakes.wait(seen);
      seen = relayWakes.load();
      if (!relayRunning.load()) return;
      relayInside.fetch_add(1);
      for (auto& slot : slots)
        if (JackPort* port = slot.load(); port && port->notifyPending.exchange(false))
          if (plat::sys::Event* event = port->notify.load(std::memory_order_acquire)) event->set();
      relayInside.fetch_sub(1);
    }
  }
  void stopRelay() {
    if (!relay.joinable()) return;
    relayRunning.store(false);
    relayWakes.fetch_add(1);
    relayWakes.notify_one();
    relay.join();
  }

  std::vector<Listed> listed;
  std::array<std::atomic<JackPort*>, kSlots> slots{};
  // The thread that sets the readers' events for the process thread, and its wake-up count.
  std::thread relay;
  std::atomic<uint32_t> relayWakes{0};
  std::atomic<int> relayInside{0};
  std::atomic<bool> relayRunning{false};
  // The process thread's own: where the next cycle starts if none is missed.
  jack_nframes_t nextCycleStart = 0;
  bool cycled = false;
  std::atomic<bool> portsChanged{false};
  // Held by CreatePort (on a driver's worker) and by EnumPort (on the user-interface thread, which
  // renews the list when ports come or go).
  std::mutex registering;
  int serial = 0;
  static constexpr const char* kOwnInputShortName = "midi_in";
  jack_port_t* ownInput = nullptr;
  std::string ownInputName;
  // What the own input gathers, from the client's start; handed to one reader at a time.
  std::unique_ptr<JackPort> ownPort;
  // A port reads the own input now; its reader may go on a driver's worker.
  std::atomic<bool> ownInputRead{false};
  // A reader had it before: the next one starts from what comes after it.
  bool ownInputWasRead = false;
  bool activated = false;
};

JackPort::~JackPort() {
  owner.detach(this);
  // Unregistered on a thread that may outlive this when the server does not answer: the port's
  // handle goes by copy.
  if (!input) owner.jack.stopSilencing(port);
  if (!own) owner.jack.answer([handle = port](jack_client_t* client) { return jack_port_unregister(client, handle); });
}

void JackPort::forgetUnread() {
  Record dropped{};
  while (ring.pop(dropped)) {
  }
  carrying = false;
  sysexWhole = false;
  if (sysex) sysex->reset();
}

// The reader of the own input: the port gathers for the client's whole life, a reader only
// takes what it gathered.
class OwnInputReader final : public IDirectMusicPort {
 public:
  OwnInputReader(JackMusic& owner, JackPort& port) : owner(owner), port(port) {}
  ~OwnInputReader() override;
  HRESULT Activate(bool on) override { return port.Activate(on); }
  HRESULT SetReadNotificationHandle(plat::sys::Event* event) override { return port.SetReadNotificationHandle(event); }
  HRESULT Read(MusicBuffer* buffer) override { return port.Read(buffer); }
  HRESULT PlayBuffer(MusicBuffer*) override { return E_INVALIDARG; }
  HRESULT ThruChannel(uint32_t, uint32_t, uint32_t, uint32_t, IDirectMusicPort*) override { return E_NOTIMPL; }

 private:
  JackMusic& owner;
  JackPort& port;
};

OwnInputReader::~OwnInputReader() { owner.ownReaderGone(); }

void JackPort::process(jack_nframes_t frames, bool lostCycle) noexcept {
  void* buffer = jack_port_get_buffer(port, frames);
  if (!buffer) return;
  if (input) {
    lossPending |= lostCycle;
    const jack_nframes_t count = jack_midi_get_event_count(buffer);
    if (!active.load(std::memory_order_relaxed)) {
      lossPending |= count > 0;
      return;
    }
    bool arrived = false;
    for (jack_nframes_t i = 0; i < count; ++i) {
      jack_midi_event_t event;
      if (jack_midi_event_get(&event, buffer, i) != 0) {
        lossPending = true;
        continue;
      }
      Record record{};
      record.time = owner.timeOfFrame(event.time);
      for (size_t at = 0; at < event.size; at += kRecordBytes) {
        record.size = static_cast<uint16_t>(std::min(kRecordBytes, event.size - at));
        record.afterLoss = lossPending;
        std::memcpy(record.bytes, event.buffer + at, record.size);
        const bool pushed = ring.push(record);
        arrived |= pushed;
        lossPending = !pushed;
      }
    }
    if (arrived && notify.load(std::memory_order_acquire)) owner.relayNotification(*this);
    return;
  }
  jack_midi_clear_buffer(buffer);
  int64_t lastFrame = 0;
  while (holding || ring.pop(held)) {
    holding = true;
    const int64_t frame = std::max<int64_t>(lastFrame, owner.frameOfTime(held.time));
    if (frame >= static_cast<int64_t>(frames)) break;
    if (jack_midi_event_write(buffer, static_cast<jack_nframes_t>(frame), held.bytes, held.size) != 0) break;
    lastFrame = frame;
    holding = false;
  }
}

// A whole message goes into the buffer in pieces that each fit an empty one, the first with its
// F0, the last with its F7, one after the other with nothing between them.
bool JackPort::packSysex(MusicBuffer& buffer) {
  const size_t piece = std::min<size_t>(4096, (buffer.GetMaxBytes() - sizeof(DMUS_EVENTHEADER)) & ~size_t{7});
  while (sysexPacked < sysex->size()) {
    const size_t part = std::min(piece, sysex->size() - sysexPacked);
    if (buffer.PackUnstructured(sysexTime, 1, static_cast<uint32_t>(part), sysex->data() + sysexPacked) != S_OK)
      return false;
    sysexPacked += part;
  }
  sysexWhole = false;
  return true;
}

bool JackPort::packShort(MusicBuffer& buffer) {
  const uint8_t status = carried.bytes[carriedAt];
  const uint32_t length = std::min<uint32_t>(shortMessageLength(status), carried.size - carriedAt);
  uint32_t word = 0;
  for (uint32_t i = 0; i < length; ++i) word |= uint32_t{carried.bytes[carriedAt + i]} << (8 * i);
  if (buffer.PackStructured(carried.time, 1, word) != S_OK) return false;
  carriedAt = static_cast<uint16_t>(carriedAt + length);
  return true;
}

HRESULT JackPort::Read(MusicBuffer* buffer) {
  if (!buffer) return E_POINTER;
  if (!sysex) return S_FALSE;
  const uint32_t before = [&] {
    uint32_t used = 0;
    buffer->GetUsedBytes(&used);
    return used;
  }();
  for (;;) {
    if (sysexWhole && !packSysex(*buffer)) break;
    if (!carrying) {
      if (!ring.pop(carried)) break;
      carrying = true;
      carriedAt = 0;
      if (carried.afterLoss) sysex->lostBytes();
    }
    bool full = false;
    while (carriedAt < carried.size && !sysexWhole && !full) {
      const uint8_t byte = carried.bytes[carriedAt];
      switch (sysex->take(byte)) {
        case plat::midi::SysexAssembler::Step::kTaken:
          if (byte == 0xF0) sysexTime = carried.time;
          ++carriedAt;
          break;
        case plat::midi::SysexAssembler::Step::kComplete:
          ++carriedAt;
          sysexWhole = true;
          sysexPacked = 0;
          break;
        case plat::midi::SysexAssembler::Step::kNotMine:
          // A status byte starts a message of its own (a real-time one may sit inside a
          // system-exclusive message); a data byte or F7 outside any message means nothing.
          if (byte < 0x80 || byte == 0xF7)
            ++carriedAt;
          else
            full = !packShort(*buffer);
          break;
      }
    }
    if (full) break;
    if (carriedAt >= carried.size) carrying = false;
  }
  uint32_t after = 0;
  buffer->GetUsedBytes(&after);
  return after > before ? S_OK : S_FALSE;
}

HRESULT JackPort::PlayBuffer(MusicBuffer* buffer) {
  if (!buffer) return E_POINTER;
  if (input) return E_INVALIDARG;
  buffer->ResetReadPtr();
  REFERENCE_TIME time = 0;
  uint32_t group = 0, count = 0;
  const uint8_t* data = nullptr;
  HRESULT result = S_OK;
  while (buffer->GetNextEvent(&time, &group, &count, &data) == S_OK) {
    for (uint32_t at = 0; at < count; at += kRecordBytes) {
      Record record{};
      record.time = time;
      record.size = static_cast<uint16_t>(std::min<size_t>(kRecordBytes, count - at));
      std::memcpy(record.bytes, data + at, record.size);
      if (!ring.push(record)) result = E_OUTOFMEMORY;
    }
  }
  return result;
}

HRESULT JackMusic::EnumPort(uint32_t index, DMUS_PORTCAPS* caps) {
  if (!caps) return E_POINTER;
  std::lock_guard<std::mutex> held(registering);
  const bool reached = index != 0 || jack.use([this](jack_client_t* client) {
    listed.clear();
    const std::string own = std::string(jack_get_client_name(client)) + ":";
    if (const char** names = jack_get_ports(client, nullptr, JACK_DEFAULT_MIDI_TYPE, 0)) {
      for (const char** name = names; *name; ++name) {
        if (std::strncmp(*name, own.c_str(), own.size()) == 0) continue;
        jack_port_t* port = jack_port_by_name(client, *name);
        if (!port) continue;
        const int flags = jack_port_flags(port);
        listed.push_back({*name, jack_port_uuid(port), (flags & JackPortIsOutput) != 0, (flags & JackPortIsPhysical) != 0});
      }
      jack_free(names);
    }
  });
  if (!reached || isLost()) return E_FAIL;
  if (index >= listed.size()) return S_FALSE;
  const Listed& port = listed[index];
  std::memset(caps, 0, sizeof *caps);
  caps->dwSize = sizeof *caps;
  caps->guidPort = guidOfJackUuid(port.uuid);
  caps->dwClass = port.input ? DMUS_PC_INPUTCLASS : DMUS_PC_OUTPUTCLASS;
  caps->dwType = port.physical ? DMUS_PORT_KERNEL_MODE : DMUS_PORT_USER_MODE_SYNTH;
  caps->dwMaxChannelGroups = 1;
  // Port names are ASCII in practice; anything else passes byte by byte.
  for (size_t i = 0; i < port.name.size() && i < 127; ++i)
    caps->wszDescription[i] = static_cast<char16_t>(static_cast<uint8_t>(port.name[i]));
  return S_OK;
}

HRESULT JackMusic::CreatePort(const GUID& id, DMUS_PORTPARAMS* parameters, IDirectMusicPort** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (parameters && parameters->dwSize != sizeof(DMUS_PORTPARAMS)) return E_INVALIDARG;
  if (isLost()) return E_FAIL;
  std::lock_guard<std::mutex> held(registering);
  if (isEqualGUID(id, kOwnInputPort)) return createOwnInputReader(out);
  const Listed* target = nullptr;
  for (const Listed& port : listed)
    if (isEqualGUID(guidOfJackUuid(port.uuid), id)) target = &port;
  if (!target) return E_INVALIDARG;
  HRESULT result = E_FAIL;
  // Goes, when the connection fails, once the client is let go: its port is unregistered then.
  std::unique_ptr<JackPort> made;
  jack.use([&](jack_client_t* client) {
    const std::string ours = (target->input ? "in_" : "out_") + std::to_string(++serial);
    jack_port_t* port = jack_port_register(client, ours.c_str(), JACK_DEFAULT_MIDI_TYPE,
                                           target->input ? JackPortIsInput : JackPortIsOutput, 0);
    if (!port) return;
    if (!target->input) jack.silenceWhenAlone(port);
    const std::string full = jack_port_name(port);
    // In its slot before it is connected: what the source sends from the connection on is there.
    made = std::make_unique<JackPort>(*this, port, target->input);
    if (!place(made.get())) {
      result = E_OUTOFMEMORY;
      return;
    }
    const int connected = target->input ? jack_connect(client, target->name.c_str(), full.c_str())
                                        : jack_connect(client, full.c_str(), target->name.c_str());
    // A connection another client made already is the one asked for.
    result = connected == 0 || connected == EEXIST ? S_OK : E_FAIL;
  });
  if (result == S_OK && made) *out = made.release();
  return *out ? S_OK : result;
}

HRESULT JackMusic::createOwnInputReader(IDirectMusicPort** out) {
  // Two readers of one port would each take part of what arrives.
  bool reading = false;
  if (!ownPort || !ownInputRead.compare_exchange_strong(reading, true)) return E_FAIL;
  // The first reader hears what came since the start; a later one what comes from now on (the
  // reader that went took away the one listening then).
  if (std::exchange(ownInputWasRead, true)) ownPort->forgetUnread();
  ownPort->active.store(true);
  *out = new (std::nothrow) OwnInputReader(*this, *ownPort);
  if (*out) return S_OK;
  ownPort->active.store(false);
  ownInputRead.store(false);
  return E_OUTOFMEMORY;
}

bool JackMusic::place(JackPort* port) {
  for (auto& slot : slots) {
    JackPort* empty = nullptr;
    if (slot.compare_exchange_strong(empty, port)) return true;
  }
  return false;
}

}  // namespace

const GUID kOwnInputPort = {0x4A41434B, 0x4F57, 0x4E49, {'O', 'W', 'N', 'I', 'N', 'P', 'U', 'T'}};

GUID guidOfJackUuid(uint64_t uuid) {
  GUID id{0x4A41434B, 0x4D49, 0x4449, {}};  // "JACK" "MI" "DI"
  for (int i = 0; i < 8; ++i) id.Data4[i] = static_cast<uint8_t>(uuid >> (56 - 8 * i));
  return id;
}

HRESULT createDirectMusic(const char* clientName, IDirectMusic** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  // No server is a result the caller handles, not a message for the terminal (JackClients.h
  // passes libjack's messages on only when verbose).
  auto* music = new (std::nothrow) JackMusic;
  if (!music) return E_OUTOFMEMORY;
  if (!music->open(clientName)) {
    delete music;
    return E_FAIL;
  }
  *out = music;
  return S_OK;
}

}  // namespace plat::dmus