// The DirectShow shapes the soft-synth filter and its hosts speak: media types and the wave
// format, samples and allocators, pins and filters, the graph's event sink and reconnection,
// filter setup, persistent streams, property pages and the result codes the filter gives.
// Methods keep the framework's lower-case spelling; the order within each interface is fixed,
// because the filter and its host may be two copies of this layer in one process.
#pragma once

#include <cstdint>

#include "platform/com/ComStream.h"
#include "platform/com/ComTypes.h"

using REFERENCE_TIME = int64_t;  // 100-nanosecond units

inline constexpr HRESULT VFW_S_NO_MORE_ITEMS = 0x00040103;
inline constexpr HRESULT VFW_S_NO_STOP_TIME = 0x00040270;
inline constexpr HRESULT VFW_E_NO_ALLOCATOR = static_cast<HRESULT>(0x8004020Au);
inline constexpr HRESULT VFW_E_ALREADY_CONNECTED = static_cast<HRESULT>(0x80040204u);
inline constexpr HRESULT VFW_E_NO_ACCEPTABLE_TYPES = static_cast<HRESULT>(0x80040207u);
inline constexpr HRESULT VFW_E_NOT_CONNECTED = static_cast<HRESULT>(0x80040209u);
inline constexpr HRESULT VFW_E_NOT_COMMITTED = static_cast<HRESULT>(0x80040211u);
inline constexpr HRESULT VFW_E_TYPE_NOT_ACCEPTED = static_cast<HRESULT>(0x8004022Au);
inline constexpr HRESULT VFW_E_WRONG_STATE = static_cast<HRESULT>(0x80040227u);
inline constexpr HRESULT VFW_E_SAMPLE_TIME_NOT_SET = static_cast<HRESULT>(0x80040249u);
inline constexpr HRESULT VFW_E_NOT_IN_GRAPH = static_cast<HRESULT>(0x8004025Fu);

inline constexpr int32_t EC_COMPLETE = 0x01;
inline constexpr int32_t EC_GRAPH_CHANGED = 0x50;

// Media types: the "auds" major type, the IEEE-float sub-type and the wave-format block kind.
inline constexpr GUID MEDIATYPE_Audio = {0x73647561, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
inline constexpr GUID MEDIASUBTYPE_IEEE_FLOAT = {0x00000003, 0x0000, 0x0010,
                                                 {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
inline constexpr GUID FORMAT_WaveFormatEx = {0x05589F81, 0xC356, 0x11CE, {0xBF, 0x01, 0x00, 0xAA, 0x00, 0x55, 0x59, 0x5A}};
inline constexpr uint16_t WAVE_FORMAT_IEEE_FLOAT = 3;

#pragma pack(push, 2)
struct WAVEFORMATEX {
  uint16_t wFormatTag;
  uint16_t nChannels;
  uint32_t nSamplesPerSec;
  uint32_t nAvgBytesPerSec;
  uint16_t nBlockAlign;
  uint16_t wBitsPerSample;
  uint16_t cbSize;
};
#pragma pack(pop)
static_assert(sizeof(WAVEFORMATEX) == 18);

struct AM_MEDIA_TYPE {
  GUID majortype;
  GUID subtype;
  int32_t bFixedSizeSamples;
  int32_t bTemporalCompression;
  uint32_t lSampleSize;
  GUID formattype;
  IUnknown* pUnk;
  uint32_t cbFormat;
  uint8_t* pbFormat;  // task memory
};

namespace plat::dshow {
// The float wave type for `channels` at `rate`, format block included (free with freeMediaType).
bool makeFloatAudioType(AM_MEDIA_TYPE* type, uint16_t channels, uint32_t rate);
// Deep copy; the target's old block is not freed.
bool copyMediaType(AM_MEDIA_TYPE* target, const AM_MEDIA_TYPE& source);
void freeMediaType(AM_MEDIA_TYPE* type);
// The wave format of a type, or null when its block is too short for one.
const WAVEFORMATEX* waveFormat(const AM_MEDIA_TYPE& type);
}  // namespace plat::dshow
struct ALLOCATOR_PROPERTIES {
  int32_t cBuffers;
  int32_t cbBuffer;
  int32_t cbAlign;
  int32_t cbPrefix;
};

enum FILTER_STATE : int32_t { State_Stopped = 0, State_Paused = 1, State_Running = 2 };
enum PIN_DIRECTION : int32_t { PINDIR_INPUT = 0, PINDIR_OUTPUT = 1 };

inline constexpr GUID IID_IMediaSample = {0x56A8689A, 0x0AD4, 0x11CE, {0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
inline constexpr GUID IID_IMemAllocator = {0x56A8689C, 0x0AD4, 0x11CE, {0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
inline constexpr GUID IID_IMemInputPin = {0x56A8689D, 0x0AD4, 0x11CE, {0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
inline constexpr GUID IID_IPin = {0x56A86891, 0x0AD4, 0x11CE, {0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
inline constexpr GUID IID_IBaseFilter = {0x56A86895, 0x0AD4, 0x11CE, {0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
inline constexpr GUID IID_IFilterGraph = {0x56A8689F, 0x0AD4, 0x11CE, {0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
inline constexpr GUID IID_IMediaEventSink = {0x56A868A2, 0x0AD4, 0x11CE, {0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
inline constexpr GUID IID_IMediaPosition = {0x56A868B2, 0x0AD4, 0x11CE, {0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
inline constexpr GUID IID_IMediaSeeking = {0x36B73880, 0xC2C8, 0x11CF, {0x8B, 0x46, 0x00, 0x80, 0x5F, 0x6C, 0xEF, 0x60}};
inline constexpr GUID IID_IPersist = {0x0000010C, 0x0000, 0x0000, {0xC0, 0x00, 0, 0, 0, 0, 0, 0x46}};
inline constexpr GUID IID_IPersistStream = {0x00000109, 0x0000, 0x0000, {0xC0, 0x00, 0, 0, 0, 0, 0, 0x46}};
inline constexpr GUID IID_ISpecifyPropertyPages = {0xB196B28B, 0xBAB4, 0x101A,
                                                   {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
inline constexpr GUID IID_IAMovieSetup = {0xA3D8CEC0, 0x7E5A, 0x11CF, {0xBB, 0xC5, 0x00, 0x80, 0x5F, 0x6C, 0xEF, 0x20}};
// The value a delivery sample carries for its renderer; a sample that has it is not cleared first.
inline constexpr GUID IID_IMediaSampleValue = {0x447DA113, 0x4AC8, 0x4833,
                                               {0x84, 0x9B, 0x2B, 0xA2, 0x85, 0xE1, 0xE5, 0x2B}};

struct IMediaSample : IUnknown {
  virtual HRESULT getPointer(uint8_t** buffer) = 0;
  virtual int32_t getSize() = 0;
  // S_OK with both, VFW_S_NO_STOP_TIME with the start only, VFW_E_SAMPLE_TIME_NOT_SET without.
  virtual HRESULT getTime(REFERENCE_TIME* start, REFERENCE_TIME* end) = 0;
  // Null start: no time; null end: no stop time.
  virtual HRESULT setTime(const REFERENCE_TIME* start, const REFERENCE_TIME* end) = 0;
  virtual HRESULT isSyncPoint() = 0;  // S_OK or S_FALSE, as the three flag queries below
  virtual HRESULT setSyncPoint(bool on) = 0;
  virtual HRESULT isPreroll() = 0;
  virtual HRESULT setPreroll(bool on) = 0;
  virtual int32_t getActualDataLength() = 0;
  virtual HRESULT setActualDataLength(int32_t bytes) = 0;
  virtual HRESULT isDiscontinuity() = 0;
  virtual HRESULT setDiscontinuity(bool on) = 0;

 protected:
  ~IMediaSample() = default;
};

struct IMediaSampleValue : IUnknown {
  virtual HRESULT setValue(int32_t value) = 0;
  virtual int32_t value() = 0;

 protected:
  ~IMediaSampleValue() = default;
};

struct IMemAllocator : IUnknown {
  virtual HRESULT setProperties(const ALLOCATOR_PROPERTIES* request, ALLOCATOR_PROPERTIES* actual) = 0;
  virtual HRESULT getProperties(ALLOCATOR_PROPERTIES* properties) = 0;
  virtual HRESULT commit() = 0;
  virtual HRESULT decommit() = 0;
  virtual HRESULT getBuffer(IMediaSample** sample, REFERENCE_TIME* start, REFERENCE_TIME* end, uint32_t flags) = 0;

 protected:
  ~IMemAllocator() = default;
};

struct IBaseFilter;
struct IFilterGraph;

struct PIN_INFO {
  IBaseFilter* pFilter;  // with a reference for the caller
  PIN_DIRECTION dir;
  char16_t achName[128];
};

struct IPin : IUnknown {
  virtual HRESULT connect(IPin* receiver, const AM_MEDIA_TYPE* type) = 0;
  virtual HRESULT receiveConnection(IPin* connector, const AM_MEDIA_TYPE* type) = 0;
  virtual HRESULT disconnect() = 0;
  virtual HRESULT connectedTo(IPin** pin) = 0;
  virtual HRESULT connectionMediaType(AM_MEDIA_TYPE* type) = 0;
  virtual HRESULT queryPinInfo(PIN_INFO* info) = 0;
  virtual HRESULT queryDirection(PIN_DIRECTION* direction) = 0;
  virtual HRESULT queryAccept(const AM_MEDIA_TYPE* type) = 0;
  // The proposed type at `position` (in place of an enumerator): S_OK, VFW_S_NO_MORE_ITEMS past
  // the last, E_INVALIDARG below 0.
  virtual HRESULT proposedMediaType(int32_t position, AM_MEDIA_TYPE* type) = 0;
  virtual HRESULT endOfStream() = 0;
  virtual HRESULT beginFlush() = 0;
  virtual HRESULT endFlush() = 0;
  virtual HRESULT newSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) = 0;

 protected:
  ~IPin() = default;
};

struct IMemInputPin : IUnknown {
  virtual HRESULT getAllocator(IMemAllocator** allocator) = 0;
  virtual HRESULT notifyAllocator(IMemAllocator* allocator, bool readOnly) = 0;
  virtual HRESULT receive(IMediaSample* sample) = 0;

 protected:
  ~IMemInputPin() = default;
};

struct IPersist : IUnknown {
  virtual HRESULT getClassID(GUID* id) = 0;

 protected:
  ~IPersist() = default;
};

struct IBaseFilter : IPersist {
  virtual HRESULT stop() = 0;
  virtual HRESULT pause() = 0;
  virtual HRESULT run(REFERENCE_TIME start) = 0;
  virtual HRESULT getState(uint32_t milliseconds, FILTER_STATE* state) = 0;
  // Pins by index (in place of an enumerator); the pin is borrowed, null past the last.
  virtual int32_t pinCount() = 0;
  virtual IPin* pinAt(int32_t index) = 0;
  virtual HRESULT joinFilterGraph(IFilterGraph* graph, const char16_t* name) = 0;

 protected:
  ~IBaseFilter() = default;
};

struct IFilterGraph : IUnknown {
  // Breaks the pin's connection and makes it again with the types the two pins agree on now.
  virtual HRESULT reconnect(IPin* pin) = 0;

 protected:
  ~IFilterGraph() = default;
};

struct IMediaEventSink : IUnknown {
  virtual HRESULT notify(int32_t code, intptr_t param1, intptr_t param2) = 0;

 protected:
  ~IMediaEventSink() = default;
};

struct IMediaSeeking : IUnknown {
  virtual HRESULT getDuration(int64_t* duration) = 0;
  virtual HRESULT getCurrentPosition(int64_t* position) = 0;

 protected:
  ~IMediaSeeking() = default;
};

struct IMediaPosition : IUnknown {
  virtual HRESULT getDuration(double* seconds) = 0;
  virtual HRESULT getCurrentPosition(double* seconds) = 0;

 protected:
  ~IMediaPosition() = default;
};

struct IAMovieSetup : IUnknown {
  virtual HRESULT registerFilter() = 0;
  virtual HRESULT unregisterFilter() = 0;

 protected:
  ~IAMovieSetup() = default;
};

struct IPersistStream : IPersist {
  virtual HRESULT isDirty() = 0;
  virtual HRESULT load(IStream* stream) = 0;
  virtual HRESULT save(IStream* stream, bool clearDirty) = 0;
  virtual HRESULT getSizeMax(uint64_t* size) = 0;

 protected:
  ~IPersistStream() = default;
};

struct CAUUID {
  uint32_t cElems;
  GUID* pElems;  // task memory
};

struct ISpecifyPropertyPages : IUnknown {
  virtual HRESULT getPages(CAUUID* pages) = 0;

 protected:
  ~ISpecifyPropertyPages() = default;
};
