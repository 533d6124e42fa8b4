// What a DXi host and a soft-synth filter say to each other beyond DirectShow: the host's clock,
// meter map, time converter, MIDI-out sink, pin-change sink and offline marker, the host's event
// lists, and the filter's synth, channel-transform and MIDI-name interfaces. Known by their ids;
// their method shapes are this layer's.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/com/ComTypes.h"

// Host side, asked from the host context at connect.
inline constexpr GUID IID_IDxiHostClock = {0xFF76F7C3, 0xF166, 0x11D1, {0xA8, 0xE0, 0x00, 0x00, 0xA0, 0x09, 0x0D, 0xAF}};
inline constexpr GUID IID_IDxiMeterMap = {0xFF76F7C4, 0xF166, 0x11D1, {0xA8, 0xE0, 0x00, 0x00, 0xA0, 0x09, 0x0D, 0xAF}};
inline constexpr GUID IID_IDxiTimeConverter = {0xFF94ABA0, 0x4DF9, 0x4120,
                                               {0x94, 0x7D, 0x5E, 0x30, 0x3E, 0x49, 0xB8, 0x1F}};
inline constexpr GUID IID_IDxiMidiOutSink = {0xFA1B1A27, 0x8B1E, 0x4C4C, {0x9E, 0xAE, 0xF8, 0xC6, 0x0E, 0x05, 0x38, 0x1D}};
inline constexpr GUID IID_IDxiPinChangeSink = {0x439E1EF6, 0x2CBA, 0x48F8,
                                               {0xA8, 0x57, 0x51, 0xC5, 0x72, 0x4A, 0x4F, 0x6C}};
inline constexpr GUID IID_IDxiOfflineMarker = {0x838C6961, 0x0C50, 0x11D2,
                                               {0xA8, 0xE0, 0x00, 0x00, 0xA0, 0x09, 0x0D, 0xAF}};
inline constexpr GUID IID_IDxiHostReserved = {0xB1B5DBD1, 0x6E24, 0x4522, {0xBE, 0xB3, 0xAE, 0x01, 0x6D, 0x1D, 0x31, 0xDF}};

// Filter side.
inline constexpr GUID IID_IDxiSynth = {0x5BBDF239, 0x3046, 0x4DAA, {0x8A, 0xDD, 0x3B, 0x93, 0x73, 0x54, 0x5B, 0x74}};
inline constexpr GUID IID_IDxiSynth2 = {0x6E88453F, 0x4A85, 0x4159, {0xB6, 0x58, 0x88, 0xC4, 0x3D, 0x28, 0x82, 0x87}};
inline constexpr GUID IID_IDxiChannelTransform = {0x753B2366, 0x6CD2, 0x4E61,
                                                  {0x99, 0x9B, 0x91, 0x28, 0xFC, 0xDB, 0x7B, 0xCD}};
inline constexpr GUID IID_IDxiMidiOutSource = {0x49C2EE08, 0x7DCA, 0x4DF3,
                                               {0x9A, 0x41, 0x35, 0xCF, 0xDB, 0x44, 0xF1, 0x2E}};
inline constexpr GUID IID_IDxiMidiNames = {0x2AC171DF, 0x81E3, 0x496C, {0xBA, 0x7A, 0x92, 0xEF, 0x10, 0xB4, 0x17, 0xD9}};
inline constexpr GUID IID_IDxiNameList = {0x857F3281, 0x02A9, 0x11D2, {0xA8, 0xE0, 0x00, 0x00, 0xA0, 0x09, 0x0B, 0x97}};
inline constexpr GUID IID_IDxiNameList2 = {0xBADA6CF9, 0x77A5, 0x4F48, {0xB6, 0xFA, 0x66, 0x15, 0x4E, 0x4B, 0x16, 0x3B}};

// Time formats of the converter.
inline constexpr int32_t kDxiTimeFrames = 2;
inline constexpr int32_t kDxiTimeTicks = 3;

// Host event kinds.
enum DxiHostEventKind : uint8_t {
  kDxiNote = 0,
  kDxiKeyAftertouch = 1,
  kDxiController = 2,
  kDxiProgramChange = 3,
  kDxiChannelAftertouch = 4,
  kDxiPitchWheel = 5,
  kDxiRawMidi = 16,
};

// One event of a host list; byte offsets are those the filter reads.
#pragma pack(push, 1)
struct DxiHostEvent {
  int32_t time;       // 0: ticks
  uint8_t kind;       // 4
  uint8_t channel;    // 5: low 4 bits
  int32_t duration;   // 6: ticks, notes only
  uint8_t data[4];    // 10: bytes 10-12 (a pitch wheel's signed 16-bit value at 10)
  uint8_t reserved[2];
};
#pragma pack(pop)
static_assert(sizeof(DxiHostEvent) == 16);
static_assert(offsetof(DxiHostEvent, data) == 10);

struct IDxiHostClock : IUnknown {
  virtual HRESULT ticksPerQuarter(int32_t* ticks) = 0;
  virtual HRESULT ticksToMilliseconds(int64_t ticks, double* milliseconds) = 0;
  virtual HRESULT millisecondsToTicks(double milliseconds, int64_t* ticks) = 0;
  // Tempo in hundredths of a beat per minute.
  virtual HRESULT tempoAt(int64_t ticks, int32_t* tempo) = 0;

 protected:
  ~IDxiHostClock() = default;
};

struct IDxiMeterMap : IUnknown {
  // The denominator as a power of two.
  virtual HRESULT meterAt(int64_t ticks, int32_t* numerator, int32_t* denominatorPower) = 0;

 protected:
  ~IDxiMeterMap() = default;
};

struct IDxiTimeConverter : IUnknown {
  virtual HRESULT convert(int32_t fromFormat, int64_t time, int32_t toFormat, int64_t* result) = 0;

 protected:
  ~IDxiTimeConverter() = default;
};

struct IDxiMidiOutSink : IUnknown {
  // The three bytes as status | data1 << 8 | data2 << 16.
  virtual HRESULT midiOut(int64_t ticks, uint32_t message, int32_t kind) = 0;

 protected:
  ~IDxiMidiOutSink() = default;
};

struct IDxiPinChangeSink : IUnknown {
  virtual HRESULT pinsChanging(int32_t phase, IUnknown* filter, int32_t value) = 0;

 protected:
  ~IDxiPinChangeSink() = default;
};

// A host's list of events: S_OK with the next, S_FALSE after the last, an error otherwise.
struct IDxiHostEventList : IUnknown {
  virtual HRESULT next(DxiHostEvent* event) = 0;

 protected:
  ~IDxiHostEventList() = default;
};

struct IDxiNameList : IUnknown {
  virtual HRESULT name(char* buffer, int32_t length) = 0;
  virtual HRESULT maximum(int32_t* maximum) = 0;
  virtual HRESULT entryName(int32_t index, char* buffer, int32_t length) = 0;
  virtual HRESULT entryCount(int32_t* count) = 0;
  virtual HRESULT reserved1() = 0;
  virtual HRESULT reserved2() = 0;
  virtual HRESULT findEntry(int32_t index, char* buffer, int32_t length) = 0;

 protected:
  ~IDxiNameList() = default;
};


struct IDxiMidiNames : IUnknown {
  virtual HRESULT name(char* buffer, int32_t length) = 0;
  virtual HRESULT banks(int32_t** list, int32_t* count) = 0;
  virtual HRESULT isDrumPatch(int32_t bank, int32_t patch) = 0;
  virtual HRESULT hasNoteNames(int32_t bank, int32_t patch) = 0;
  virtual HRESULT patchNames(int32_t bank, IDxiNameList** list) = 0;
  virtual HRESULT noteNames(int32_t bank, int32_t patch, IDxiNameList** list) = 0;
  virtual HRESULT controllerNames(IDxiNameList** list) = 0;
  virtual HRESULT rpnNames(IDxiNameList** list) = 0;
  virtual HRESULT nrpnNames(IDxiNameList** list) = 0;

 protected:
  ~IDxiMidiNames() = default;
};

struct IDxiSynth : IUnknown {
  virtual HRESULT connect(IUnknown* hostContext) = 0;
  virtual HRESULT disconnect() = 0;
  virtual HRESULT start(int64_t ticks) = 0;
  virtual HRESULT loop(int64_t fromTicks, int64_t toTicks) = 0;
  virtual HRESULT stop(int64_t ticks) = 0;
  virtual HRESULT hostEvents(uint32_t source, IDxiHostEventList* events) = 0;
  virtual HRESULT rawMidi(uint32_t source, IDxiHostEventList* events) = 0;
  virtual HRESULT banks(int32_t** list, int32_t* count) = 0;
  virtual HRESULT isDrumPatch(int32_t bank, int32_t patch) = 0;
  virtual HRESULT hasNoteNames(int32_t bank, int32_t patch) = 0;
  virtual HRESULT patchNames(int32_t bank, IDxiNameList** list) = 0;
  virtual HRESULT noteNames(int32_t bank, int32_t patch, IDxiNameList** list) = 0;
  virtual HRESULT controllerNames(IDxiNameList** list) = 0;
  virtual HRESULT rpnNames(IDxiNameList** list) = 0;
  virtual HRESULT nrpnNames(IDxiNameList** list) = 0;
  virtual HRESULT namesForChannel(int32_t channel, IDxiMidiNames** names) = 0;

 protected:
  ~IDxiSynth() = default;
};

struct IDxiChannelTransform : IUnknown {
  // kind 0 remap, 1 flags (masked), 2-3 velocity offsets, 4-5 key offsets.
  virtual HRESULT setTransform(int32_t kind, int32_t channel, int32_t value, int32_t mask) = 0;

 protected:
  ~IDxiChannelTransform() = default;
};

struct IDxiMidiOutSource : IUnknown {
  virtual HRESULT setSink(IDxiMidiOutSink* sink) = 0;
  virtual HRESULT getSink(IDxiMidiOutSink** sink) = 0;

 protected:
  ~IDxiMidiOutSource() = default;
};
