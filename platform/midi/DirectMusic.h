// The DirectMusic-shaped records and the music buffer the JACK MIDI device packs and reads:
// port capabilities (308 bytes), port parameters (36), buffer descriptors (28), times in
// 100 ns units, and the buffer of time-stamped events, short messages packed structured and
// system-exclusive bytes unstructured, each event 8-byte aligned behind its header.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/com/ComTypes.h"

namespace plat::sys {
class Event;
}

namespace plat::dmus {

using REFERENCE_TIME = int64_t;  // 100 ns units

inline constexpr HRESULT DMUS_E_BUFFER_FULL = static_cast<HRESULT>(0x88781184u);
inline constexpr HRESULT DMUS_E_BUFFER_EMPTY = static_cast<HRESULT>(0x88781183u);

enum : uint32_t { DMUS_PC_INPUTCLASS = 0, DMUS_PC_OUTPUTCLASS = 1 };
enum : uint32_t { DMUS_PORT_WINMM_DRIVER = 0, DMUS_PORT_USER_MODE_SYNTH = 1, DMUS_PORT_KERNEL_MODE = 2 };
enum : uint32_t {
  DMUS_PC_DIRECTSOUND = 0x80,
  DMUS_PC_AUDIOPATH = 0x400,
  DMUS_PC_WAVE = 0x800,
};
enum : uint32_t { DMUS_PORTPARAMS_CHANNELGROUPS = 0x02 };
enum : uint32_t { DMUS_EVENT_STRUCTURED = 0x01 };

struct DMUS_PORTCAPS {
  uint32_t dwSize;
  uint32_t dwFlags;
  GUID guidPort;
  uint32_t dwClass;
  uint32_t dwType;
  uint32_t dwMemorySize;
  uint32_t dwMaxChannelGroups;
  uint32_t dwMaxVoices;
  uint32_t dwMaxAudioChannels;
  uint32_t dwEffectFlags;
  char16_t wszDescription[128];
};
static_assert(sizeof(DMUS_PORTCAPS) == 308);

struct DMUS_PORTPARAMS {
  uint32_t dwSize;
  uint32_t dwValidParams;
  uint32_t dwVoices;
  uint32_t dwChannelGroups;
  uint32_t dwAudioChannels;
  uint32_t dwSampleRate;
  uint32_t dwEffectFlags;
  int32_t fShare;
  uint32_t dwFeatures;
};
static_assert(sizeof(DMUS_PORTPARAMS) == 36);

struct DMUS_BUFFERDESC {
  uint32_t dwSize;
  uint32_t dwFlags;
  GUID guidBufferFormat;
  uint32_t cbBuffer;
};
static_assert(sizeof(DMUS_BUFFERDESC) == 28);

// The event header as it sits in the buffer; the event's bytes follow it.
struct DMUS_EVENTHEADER {
  uint32_t cbEvent;
  uint32_t dwChannelGroup;
  REFERENCE_TIME rtDelta;  // from the buffer's start time
  uint32_t dwFlags;
};

// A buffer of events in time order as packed. The first event packed sets the start time.
class MusicBuffer {
 public:
  static constexpr uint32_t kDefaultSize = 8192;

  explicit MusicBuffer(uint32_t capacity = kDefaultSize) : bytes(capacity) {}

  // A short message as the packed 32-bit word (status in the low byte); its length follows
  // from the status.
  HRESULT PackStructured(REFERENCE_TIME time, uint32_t channelGroup, uint32_t message);
  HRESULT PackUnstructured(REFERENCE_TIME time, uint32_t channelGroup, uint32_t count, const uint8_t* data);
  // S_FALSE at the end; the data stays valid until the buffer changes.
  HRESULT GetNextEvent(REFERENCE_TIME* time, uint32_t* channelGroup, uint32_t* count, const uint8_t** data);
  HRESULT ResetReadPtr() {
    readAt = 0;
    return S_OK;
  }
  HRESULT Flush() {
    used = 0;
    readAt = 0;
    return S_OK;
  }
  HRESULT GetUsedBytes(uint32_t* out) const {
    if (!out) return E_POINTER;
    *out = used;
    return S_OK;
  }
  REFERENCE_TIME GetStartTime() const { return startTime; }
  uint32_t GetMaxBytes() const { return static_cast<uint32_t>(bytes.size()); }

 private:
  HRESULT pack(REFERENCE_TIME time, uint32_t channelGroup, uint32_t flags, uint32_t count, const uint8_t* data);

  std::vector<uint8_t> bytes;
  uint32_t used = 0;
  uint32_t readAt = 0;
  REFERENCE_TIME startTime = 0;
};

// The bytes a short message with this status carries: 1 to 3.
uint32_t shortMessageLength(uint8_t status);

// The master clock: JACK's microsecond clock in 100 ns units.
struct IReferenceClock {
  virtual HRESULT GetTime(REFERENCE_TIME* time) = 0;
  virtual ~IReferenceClock() = default;
};

// A port of our JACK client "<program> MIDI", connected from (input) or to (output) the port it
// was created for. Its JACK process callback moves events through lock-free rings: inputs are
// stamped in master-clock time and signal the read notification; played buffers leave at
// their times.
class IDirectMusicPort {
 public:
  virtual ~IDirectMusicPort() = default;
  virtual HRESULT Activate(bool active) = 0;
  // Set once an event has arrived since the last Read; null for none.
  virtual HRESULT SetReadNotificationHandle(plat::sys::Event* event) = 0;
  // S_FALSE when nothing was pending.
  virtual HRESULT Read(MusicBuffer* buffer) = 0;
  virtual HRESULT PlayBuffer(MusicBuffer* buffer) = 0;
  // MIDI passed inside the driver: not offered over JACK.
  virtual HRESULT ThruChannel(uint32_t sourceGroup, uint32_t sourceChannel, uint32_t destinationGroup,
                              uint32_t destinationChannel, IDirectMusicPort* destination) = 0;
};

class IDirectMusic {
 public:
  virtual ~IDirectMusic() = default;
  // S_FALSE past the last port. Index 0 takes a fresh list of the other clients' MIDI ports.
  virtual HRESULT EnumPort(uint32_t index, DMUS_PORTCAPS* caps) = 0;
  virtual HRESULT CreatePort(const GUID& port, DMUS_PORTPARAMS* parameters, IDirectMusicPort** out) = 0;
  virtual HRESULT CreateMusicBuffer(const DMUS_BUFFERDESC* description, MusicBuffer** out) = 0;
  virtual HRESULT GetMasterClock(GUID* id, IReferenceClock** out) = 0;
  virtual HRESULT Activate(bool active) = 0;
  virtual HRESULT SetDirectSound(void* directSound, void* window) = 0;
  // Whether the connection under it went away (its server ended): it then only closes.
  virtual bool isLost() const { return false; }
  // True once after another client's ports came or went since the last call: a new EnumPort
  // pass then finds them. Drivers that cannot tell answer false.
  virtual bool TakePortsChanged() { return false; }
  // The input port the client registered for itself when it opened, under its full name: other
  // clients connect into it without a choice made here. CreatePort(kOwnInputPort) reads it, one
  // reader at a time. Null for a driver without one.
  virtual const char* OwnInputName() const { return nullptr; }
};

// The GUID that CreatePort takes for the client's own input port.
extern const GUID kOwnInputPort;

// Opens our JACK client; E_FAIL when no server answers (none is started).
HRESULT createDirectMusic(const char* clientName, IDirectMusic** out);
// The GUID of a JACK port's UUID, and back.
GUID guidOfJackUuid(uint64_t uuid);

}  // namespace plat::dmus