// The DirectShow base behaviour filters build on: samples and their allocator, the filter state
// machine, pins with media-type negotiation, connection and allocator agreement, the seeking
// pass-through and the persistent-stream base with its version field and dirty state.
// A filter and its pins share one recursive lock, which the filter owns.
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/com/ComServer.h"
#include "platform/dshow/DShowTypes.h"

namespace plat::dshow {

class MemAllocator;

// A buffer of an allocator. When its last reference goes it returns to the allocator's pool.
class MediaSample final : public IMediaSample, public IMediaSampleValue {
 public:
  MediaSample(MemAllocator* owner, uint8_t* buffer, int32_t size, bool offersValue);
  HRESULT queryInterface(const GUID& iid, void** object) override;
  uint32_t addRef() override;
  uint32_t release() override;
  HRESULT getPointer(uint8_t** out) override;
  int32_t getSize() override { return size; }
  HRESULT getTime(REFERENCE_TIME* start, REFERENCE_TIME* end) override;
  HRESULT setTime(const REFERENCE_TIME* start, const REFERENCE_TIME* end) override;
  HRESULT isSyncPoint() override { return syncPoint ? S_OK : S_FALSE; }
  HRESULT setSyncPoint(bool on) override;
  HRESULT isPreroll() override { return preroll ? S_OK : S_FALSE; }
  HRESULT setPreroll(bool on) override;
  int32_t getActualDataLength() override { return actual; }
  HRESULT setActualDataLength(int32_t bytes) override;
  HRESULT isDiscontinuity() override { return discontinuity ? S_OK : S_FALSE; }
  HRESULT setDiscontinuity(bool on) override;
  HRESULT setValue(int32_t v) override;
  int32_t value() override { return sampleValue; }

  // Back to the state of a fresh buffer (the allocator calls it when handing it out).
  void reset();

 private:
  friend class MemAllocator;
  MemAllocator* owner;
  uint8_t* buffer;
  int32_t size;
  bool offersValue;
  uint32_t refs = 0;
  int32_t actual = 0;
  int32_t sampleValue = 0;
  bool hasStart = false, hasEnd = false, syncPoint = false, preroll = false, discontinuity = false;
  REFERENCE_TIME start = 0, end = 0;
};

// A fixed pool of buffers made by setProperties; getBuffer never allocates and never waits (no
// free buffer: E_OUTOFMEMORY). Single-threaded like the graph that drives it.
class MemAllocator final : public IMemAllocator {
 public:
  // `offersValue`: its samples answer IMediaSampleValue.
  explicit MemAllocator(bool offersValue = true);
  HRESULT queryInterface(const GUID& iid, void** object) override;
  uint32_t addRef() override;
  uint32_t release() override;
  HRESULT setProperties(const ALLOCATOR_PROPERTIES* request, ALLOCATOR_PROPERTIES* actual) override;
  HRESULT getProperties(ALLOCATOR_PROPERTIES* properties) override;
  HRESULT commit() override;
  HRESULT decommit() override;
  HRESULT getBuffer(IMediaSample** sample, REFERENCE_TIME* start, REFERENCE_TIME* end, uint32_t flags) override;

  // Called by a sample when its last reference is gone.
  void sampleReturned();

 private:
  friend class plat::com::RefCount;
  ~MemAllocator();
  void freeBuffers();
  plat::com::RefCount refs;
  bool offersValue;
  bool committed = false;
  ALLOCATOR_PROPERTIES props{};
  std::vector<uint8_t> memory;
  std::vector<MediaSample*> samples;
};

class BaseFilter;

class BasePin : public IPin {
 public:
  BasePin(BaseFilter* filter, std::recursive_mutex& lock, const char16_t* name, PIN_DIRECTION direction);
  virtual ~BasePin();

  HRESULT queryInterface(const GUID& iid, void** object) override;
  // Pins live as long as their filter unless a pin keeps a count of its own.
  uint32_t addRef() override;
  uint32_t release() override;

  HRESULT connect(IPin* receiver, const AM_MEDIA_TYPE* type) override;
  HRESULT receiveConnection(IPin* connector, const AM_MEDIA_TYPE* type) override;
  HRESULT disconnect() override;
  HRESULT connectedTo(IPin** pin) override;
  HRESULT connectionMediaType(AM_MEDIA_TYPE* type) override;
  HRESULT queryPinInfo(PIN_INFO* info) override;
  HRESULT queryDirection(PIN_DIRECTION* direction) override;
  HRESULT queryAccept(const AM_MEDIA_TYPE* type) override;
  HRESULT proposedMediaType(int32_t position, AM_MEDIA_TYPE* type) override;
  HRESULT endOfStream() override { return S_OK; }
  HRESULT beginFlush() override { return S_OK; }
  HRESULT endFlush() override { return S_OK; }
  HRESULT newSegment(REFERENCE_TIME s, REFERENCE_TIME e, double rate) override;

  // What derived pins decide.
  virtual HRESULT checkMediaType(const AM_MEDIA_TYPE* type) = 0;
  virtual HRESULT getMediaType(int32_t position, AM_MEDIA_TYPE* type);
  virtual HRESULT setMediaType(const AM_MEDIA_TYPE* type);
  virtual HRESULT completeConnect(IPin* peer);
  virtual void breakConnect() {}

  bool isConnected() const { return connected != nullptr; }
  IPin* peer() const { return connected; }
  const AM_MEDIA_TYPE& mediaType() const { return type; }
  BaseFilter* filter() const { return owner; }
  const char16_t* pinName() const { return name; }

 protected:
  // The allocator steps of an output pin around receiveConnection; nothing for an input.
  virtual HRESULT agreeAllocator(IPin* /*receiver*/) { return S_OK; }
  HRESULT tryConnect(IPin* receiver, const AM_MEDIA_TYPE* type);

  BaseFilter* owner;
  std::recursive_mutex& lock;
  char16_t name[128] = {};
  PIN_DIRECTION direction;
  IPin* connected = nullptr;
  AM_MEDIA_TYPE type{};
  REFERENCE_TIME segmentStart = 0, segmentStop = 0;
  double segmentRate = 1.0;
};

class BaseInputPin : public BasePin, public IMemInputPin {
 public:
  BaseInputPin(BaseFilter* filter, std::recursive_mutex& lock, const char16_t* name);
  ~BaseInputPin() override;
  HRESULT queryInterface(const GUID& iid, void** object) override;
  uint32_t addRef() override { return BasePin::addRef(); }
  uint32_t release() override { return BasePin::release(); }
  HRESULT getAllocator(IMemAllocator** allocator) override;
  HRESULT notifyAllocator(IMemAllocator* allocator, bool readOnly) override;
  // The base refuses samples while the filter is stopped.
  HRESULT receive(IMediaSample* sample) override;
  HRESULT endOfStream() override;
  HRESULT beginFlush() override;
  HRESULT endFlush() override;

  // The allocator's properties, or false when there is none yet.
  bool allocatorProperties(ALLOCATOR_PROPERTIES* props);
  bool flushing() const { return isFlushing; }
  // Whether the samples of the allocator this pin makes answer IMediaSampleValue.
  bool samplesOfferValue = true;

 protected:
  IMemAllocator* allocator = nullptr;
  bool isFlushing = false;
  int32_t endsOfStream = 0;
};

class BaseOutputPin : public BasePin {
 public:
  BaseOutputPin(BaseFilter* filter, std::recursive_mutex& lock, const char16_t* name);
  ~BaseOutputPin() override;
  HRESULT disconnect() override;

  // Sets what this pin needs on the receiver's allocator.
  virtual HRESULT decideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) = 0;

  HRESULT getDeliveryBuffer(IMediaSample** sample, REFERENCE_TIME* start, REFERENCE_TIME* end, uint32_t flags);
  HRESULT deliver(IMediaSample* sample);
  HRESULT deliverEndOfStream();
  HRESULT deliverBeginFlush();
  HRESULT deliverEndFlush();
  HRESULT deliverNewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate);

 protected:
  HRESULT agreeAllocator(IPin* receiver) override;
  IMemAllocator* allocator = nullptr;
  IMemInputPin* receiverInput = nullptr;
};

class BaseFilter : public IBaseFilter {
 public:
  BaseFilter(const GUID& classId, std::recursive_mutex& lock);
  virtual ~BaseFilter() = default;

  HRESULT getClassID(GUID* id) override;
  HRESULT stop() override;
  HRESULT pause() override;
  HRESULT run(REFERENCE_TIME start) override;
  HRESULT getState(uint32_t milliseconds, FILTER_STATE* state) override;
  HRESULT joinFilterGraph(IFilterGraph* graph, const char16_t* name) override;

  FILTER_STATE state() const { return filterState; }
  IFilterGraph* graph() const { return filterGraph; }
  // Sends an event to the graph's event sink; S_FALSE outside a graph.
  HRESULT notifyEvent(int32_t code, intptr_t param1, intptr_t param2);

 protected:
  GUID classId;
  std::recursive_mutex& lock;
  FILTER_STATE filterState = State_Stopped;
  IFilterGraph* filterGraph = nullptr;  // not owned: the graph owns its filters
  REFERENCE_TIME startTime = 0;
};

// IMediaSeeking and IMediaPosition of an output pin answered by the filter's upstream: the pin
// connected to `input`. Counts on the object that holds it.
class SeekingPassThru final : public IMediaSeeking, public IMediaPosition {
 public:
  SeekingPassThru(IUnknown* owner, BasePin* input);
  HRESULT queryInterface(const GUID& iid, void** object) override;
  uint32_t addRef() override { return owner->addRef(); }
  uint32_t release() override { return owner->release(); }
  HRESULT getDuration(int64_t* duration) override;
  HRESULT getCurrentPosition(int64_t* position) override;
  HRESULT getDuration(double* seconds) override;
  HRESULT getCurrentPosition(double* seconds) override;

 private:
  template <typename I>
  I* upstream(const GUID& iid);
  IUnknown* owner;
  BasePin* input;
};

// IPersistStream with a leading 32-bit little-endian version field and the dirty flag.
class PersistStreamBase : public IPersistStream {
 public:
  HRESULT isDirty() override { return dirty ? S_OK : S_FALSE; }
  HRESULT load(IStream* stream) override;
  HRESULT save(IStream* stream, bool clearDirty) override;
  HRESULT getSizeMax(uint64_t* size) override;

  void setDirty(bool on) { dirty = on; }

 protected:
  virtual ~PersistStreamBase() = default;
  virtual int32_t softwareVersion() { return 0; }
  virtual HRESULT writeContents(IStream* stream) = 0;
  virtual HRESULT readContents(IStream* stream) = 0;
  virtual int64_t contentsSize() = 0;

 private:
  bool dirty = false;
};

// Copies at most `length` - 1 wide characters and a terminator.
void copyWide(char16_t* target, const char16_t* source, int32_t length);
// ASCII or UTF-8 text to wide text, cut to `length` - 1 characters.
void widenText(char16_t* target, const char* source, int32_t length);

}  // namespace plat::dshow