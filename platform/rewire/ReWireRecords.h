// The records the ReWire device, its panel and the mixer exchange, written once for all sides.
// The bridge header and event live in shared memory between two processes and keep their
// little-endian byte layout; the mixer's records hold pointers, so they are native structs.
#pragma once

#include <cstddef>
#include <cstdint>

namespace plat::rewire {

// Four-character codes as multi-character constants: the first character is the high byte.
constexpr int32_t fourCC(const char (&c)[5]) {
  return static_cast<int32_t>((uint32_t(uint8_t(c[0])) << 24) | (uint32_t(uint8_t(c[1])) << 16) |
                              (uint32_t(uint8_t(c[2])) << 8) | uint32_t(uint8_t(c[3])));
}

inline constexpr int32_t kMessageMagic = fourCC("RMsg");
inline constexpr int32_t kMsgRequestInfo = fourCC("rInf");
inline constexpr int32_t kMsgAudioInfo = fourCC("AInf");
inline constexpr int32_t kMsgPanelReady = fourCC("pRdy");
inline constexpr int32_t kMsgPanelKilled = fourCC("pKil");
inline constexpr int32_t kMsgChanged = fourCC("mChg");
inline constexpr int32_t kMsgDriveMode = fourCC("drvM");
inline constexpr int32_t kMsgQuit = fourCC("quit");
inline constexpr int32_t kMsgPlay = fourCC("play");
inline constexpr int32_t kMsgStop = fourCC("stop");
static_assert(kMessageMagic == 0x524D7367);

inline constexpr int32_t kMaxMessageSize = 8192;
inline constexpr int32_t kMaxChannels = 256;
inline constexpr int32_t kMaxBridgeEvents = 1024;

// Results of the engine calls.
inline constexpr int32_t kResultOK = 1;
inline constexpr int32_t kResultFailed = 105;
inline constexpr int32_t kResultNoHandle = 110;
inline constexpr int32_t kResultConnected = 111;
inline constexpr int32_t kResultConnectionLost = 112;
inline constexpr int32_t kResultNotConnected = 113;
inline constexpr int32_t kResultDeviceError = 666;

// A set of 256 channels: bit (i mod 32) of word (i div 32).
struct ChannelBits {
  uint32_t words[8];
};
inline bool testBit(const uint32_t* words, int32_t i) { return (words[i >> 5] >> (i & 31)) & 1u; }
inline void setBit(uint32_t* words, int32_t i) { words[i >> 5] |= 1u << (i & 31); }

struct ReWireBridgeHeader {
  uint32_t headerSize;
  uint32_t audioBytes;
  uint32_t eventBytes;
  int32_t channelCount;
  int32_t framesPerChannel;
  int32_t eventCapacity;
  uint32_t requested[8];
  uint32_t served[8];
  int32_t eventCount;
  // The nine words of the mixer's block input, in its order.
  int32_t songPosition;
  int32_t frames;
  int32_t playing;
  uint32_t tempo;
  int32_t numerator;
  int32_t denominator;
  uint32_t reserved[3];
};
static_assert(sizeof(ReWireBridgeHeader) == 128);
static_assert(offsetof(ReWireBridgeHeader, requested) == 24 && offsetof(ReWireBridgeHeader, served) == 56);
static_assert(offsetof(ReWireBridgeHeader, eventCount) == 88 && offsetof(ReWireBridgeHeader, frames) == 96);
static_assert(offsetof(ReWireBridgeHeader, tempo) == 104 && offsetof(ReWireBridgeHeader, reserved) == 116);

struct ReWireBridgeEvent {
  uint32_t frameOffset;
  uint16_t words[6];  // mixer words: -, channel, status, data 1, data 2, -
};
static_assert(sizeof(ReWireBridgeEvent) == 16);

struct ReWireControlMessage {
  int32_t magic;
  int32_t code;
  int32_t size;
};
static_assert(sizeof(ReWireControlMessage) == 12);

// The bridge layout is little-endian; this build runs only where the native order is.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__);

// ---- The mixer's records (native; zeroed and owned by the mixer) ----

struct ReWireDeviceInfo {
  uint32_t structSize;
  char name[32];
  int32_t channelCount;
  char channelNames[256][32];
  uint32_t onByDefault[8];
  uint32_t stereoPairs[4];
  int32_t infoValue;
  int32_t version;
};
static_assert(offsetof(ReWireDeviceInfo, channelNames) == 40 && offsetof(ReWireDeviceInfo, onByDefault) == 8232);
static_assert(offsetof(ReWireDeviceInfo, stereoPairs) == 8264 && offsetof(ReWireDeviceInfo, version) == 8284);

struct ReWireAudioInfo {
  uint32_t structSize;
  int32_t sampleRate;
  int32_t maxFrames;
};
struct ReWireOpenInfo {
  uint32_t structSize;
  ReWireAudioInfo audioInfo;
};

struct ReWireEvent {
  uint16_t type;
  uint16_t pad;
  uint32_t frameOffset;
  uint32_t reserved;
  uint16_t words[6];
};
static_assert(sizeof(ReWireEvent) == 24);
inline constexpr uint16_t kEventMidi = 10;
inline constexpr uint16_t kEventPlayRequest = 15;
inline constexpr uint16_t kEventStopRequest = 16;
inline constexpr uint16_t kEventDeviceChanged = 101;

struct ReWireDriveIn {
  uint32_t structSize;
  uint32_t reserved[2];
  int32_t eventCount;
  uint32_t reserved2;
  const ReWireEvent* events;
  uint32_t requested[8];
  float* buffers[256];
  int32_t timing[9];  // song position, frames, playing, tempo, numerator, denominator, three more
};
struct ReWireDriveOut {
  uint32_t structSize;
  uint32_t reserved[2];
  int32_t eventCount;
  int32_t eventCapacity;
  ReWireEvent* events;
  uint32_t served[8];
};

struct ReWireEventInfo {
  uint32_t structSize;
  uint32_t busBits;
};
struct ReWireEventBusInfo {
  uint32_t structSize;
  uint32_t channelBits;
  char name[32];
};
struct ReWireEventChannelInfo {
  uint32_t structSize;
  uint32_t notesUsed[4];
  uint32_t controllersUsed[4];
  char name[32];
};
struct ReWireEventControllerInfo {
  uint32_t structSize;
  uint8_t type;
  uint8_t pad;
  uint16_t minimum;
  uint16_t maximum;
  char name[32];
};
static_assert(offsetof(ReWireEventControllerInfo, name) == 10);
struct ReWireEventNoteInfo {
  uint32_t structSize;
  uint8_t value;
};
struct ReWireEventTarget {
  uint16_t bus;
  uint16_t channel;
};

}  // namespace plat::rewire
namespace plat::rewire {
// The device library's exports, as the mixer looks them up.
extern "C" {
using RWDEFGetDeviceNameAndVersionProc = void (*)(int32_t* version, char* name);
using RWDEFGetDeviceInfoProc = void (*)(ReWireDeviceInfo* info);
using RWDEFOpenDeviceProc = int32_t (*)(const ReWireOpenInfo* info);
using RWDEFIsCloseOKProc = int32_t (*)();
using RWDEFCloseDeviceProc = int32_t (*)();
using RWDEFSetAudioInfoProc = void (*)(const ReWireAudioInfo* info);
using RWDEFLaunchPanelAppProc = int32_t (*)();
using RWDEFIsPanelAppLaunchedProc = int32_t (*)();
using RWDEFQuitPanelAppProc = int32_t (*)();
using RWDEFIdleProc = void (*)();
using RWDEFDriveAudioProc = void (*)(const ReWireDriveIn* in, ReWireDriveOut* out);
using RWDEFGetEventInfoProc = void (*)(ReWireEventInfo* info);
using RWDEFGetEventBusInfoProc = int32_t (*)(uint16_t bus, ReWireEventBusInfo* info);
using RWDEFGetEventChannelInfoProc = int32_t (*)(const ReWireEventTarget* target, ReWireEventChannelInfo* info);
using RWDEFGetEventControllerInfoProc = int32_t (*)(const ReWireEventTarget* target, uint16_t controller,
                                                    ReWireEventControllerInfo* info);
using RWDEFGetEventNoteInfoProc = int32_t (*)(const ReWireEventTarget* target, uint16_t note,
                                              ReWireEventNoteInfo* info);
using DllRegisterServerProc = int32_t (*)();
}
}  // namespace plat::rewire