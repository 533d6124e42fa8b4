// The multimedia MIDI calls as the host's MIDI device makes them: device counts and
// capabilities, inputs opened with a callback that receives short messages and filled
// system-exclusive buffers, outputs written with short and long messages, and the millisecond
// clock. Each readable or writable port of another ALSA sequencer client is one device number;
// after them come the virtual ports of MidiLoopback.h (test ports and MIDI-file inputs). Every
// callback of every input arrives on one reader thread.
#pragma once

#include <cstdint>

namespace plat::mme {

using MMRESULT = uint32_t;
enum : MMRESULT {
  MMSYSERR_NOERROR = 0,
  MMSYSERR_ERROR = 1,
  MMSYSERR_BADDEVICEID = 2,
  MMSYSERR_ALLOCATED = 4,
  MMSYSERR_INVALHANDLE = 5,
  MMSYSERR_NODRIVER = 6,
  MMSYSERR_NOMEM = 7,
  MMSYSERR_INVALFLAG = 10,
  MMSYSERR_INVALPARAM = 11,
  MIDIERR_UNPREPARED = 64,
  MIDIERR_STILLPLAYING = 65,
};

enum : uint32_t {
  MIM_OPEN = 0x3C1,
  MIM_CLOSE = 0x3C2,
  MIM_DATA = 0x3C3,
  MIM_LONGDATA = 0x3C4,
  MIM_ERROR = 0x3C5,
  MIM_LONGERROR = 0x3C6,
  MOM_OPEN = 0x3C7,
  MOM_CLOSE = 0x3C8,
  MOM_DONE = 0x3C9,
};

constexpr uint32_t CALLBACK_FUNCTION = 0x00030000;
constexpr uint32_t MAXPNAMELEN = 32;

enum : uint32_t { MHDR_DONE = 1, MHDR_PREPARED = 2, MHDR_INQUEUE = 4 };

struct MIDIHDR {
  char* lpData;
  uint32_t dwBufferLength;
  uint32_t dwBytesRecorded;
  uintptr_t dwUser;
  uint32_t dwFlags;
  MIDIHDR* lpNext;
  uintptr_t reserved;
  uint32_t dwOffset;
  uintptr_t dwReserved[8];
};

struct MIDIINCAPSA {
  uint16_t wMid;
  uint16_t wPid;
  uint32_t vDriverVersion;
  char szPname[MAXPNAMELEN];
  uint32_t dwSupport;
};

struct MIDIOUTCAPSA {
  uint16_t wMid;
  uint16_t wPid;
  uint32_t vDriverVersion;
  char szPname[MAXPNAMELEN];
  uint16_t wTechnology;
  uint16_t wVoices;
  uint16_t wNotes;
  uint16_t wChannelMask;
  uint32_t dwSupport;
};

struct MidiInPort;
struct MidiOutPort;
using HMIDIIN = MidiInPort*;
using HMIDIOUT = MidiOutPort*;

// (handle, message, instance, param 1, param 2). MIM_DATA: the packed message and the
// milliseconds since midiInStart; MIM_LONGDATA and MIM_LONGERROR: the header and that time;
// MOM_DONE: the header.
using MidiInProc = void (*)(HMIDIIN, uint32_t, uintptr_t, uintptr_t, uintptr_t);
using MidiOutProc = void (*)(HMIDIOUT, uint32_t, uintptr_t, uintptr_t, uintptr_t);

// CLOCK_MONOTONIC in milliseconds, wrapping at 32 bits.
uint32_t timeGetTime();

uint32_t midiInGetNumDevs();
MMRESULT midiInGetDevCapsA(uint32_t device, MIDIINCAPSA* caps, uint32_t size);
MMRESULT midiInOpen(HMIDIIN* handle, uint32_t device, uintptr_t callback, uintptr_t instance, uint32_t flags);
MMRESULT midiInPrepareHeader(HMIDIIN handle, MIDIHDR* header, uint32_t size);
MMRESULT midiInUnprepareHeader(HMIDIIN handle, MIDIHDR* header, uint32_t size);
MMRESULT midiInAddBuffer(HMIDIIN handle, MIDIHDR* header, uint32_t size);
MMRESULT midiInStart(HMIDIIN handle);
MMRESULT midiInStop(HMIDIIN handle);
// Stops the input and hands every queued buffer back (MIM_LONGDATA) before it returns.
MMRESULT midiInReset(HMIDIIN handle);
MMRESULT midiInClose(HMIDIIN handle);

uint32_t midiOutGetNumDevs();
MMRESULT midiOutGetDevCapsA(uint32_t device, MIDIOUTCAPSA* caps, uint32_t size);
MMRESULT midiOutOpen(HMIDIOUT* handle, uint32_t device, uintptr_t callback, uintptr_t instance, uint32_t flags);
MMRESULT midiOutPrepareHeader(HMIDIOUT handle, MIDIHDR* header, uint32_t size);
MMRESULT midiOutUnprepareHeader(HMIDIOUT handle, MIDIHDR* header, uint32_t size);
MMRESULT midiOutShortMsg(HMIDIOUT handle, uint32_t message);
// Writes the buffer and reports MOM_DONE for it.
MMRESULT midiOutLongMsg(HMIDIOUT handle, MIDIHDR* header, uint32_t size);
MMRESULT midiOutClose(HMIDIOUT handle);

}  // namespace plat::mme