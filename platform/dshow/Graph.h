// A small filter graph for tests and the command-line host: filters joined by direct pin
// connections, run, pause and stop, reconnection and the event sink; a silent float source that
// stamps its samples, a sink that captures what reaches it, and IStream over memory and files.
#pragma once

#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "platform/dshow/BaseClasses.h"

namespace plat::dshow {

class FilterGraph final : public IFilterGraph, public IMediaEventSink {
 public:
  FilterGraph();
  HRESULT queryInterface(const GUID& iid, void** object) override;
  uint32_t addRef() override;
  uint32_t release() override;
  HRESULT reconnect(IPin* pin) override;
  HRESULT notify(int32_t code, intptr_t param1, intptr_t param2) override;

  // The graph keeps a reference to each filter until it is removed or the graph goes.
  HRESULT addFilter(IBaseFilter* filter, const char16_t* name);
  HRESULT removeFilter(IBaseFilter* filter);
  // Connects an output to an input with the given type, or with the output's proposals.
  HRESULT connectDirect(IPin* output, IPin* input, const AM_MEDIA_TYPE* type = nullptr);
  HRESULT run();
  HRESULT pause();
  HRESULT stop();

  struct Event {
    int32_t code;
    intptr_t param1, param2;
  };
  const std::vector<Event>& events() const { return eventLog; }
  int32_t reconnections() const { return reconnects; }

 private:
  friend class plat::com::RefCount;
  ~FilterGraph();
  plat::com::RefCount refs;
  std::vector<IBaseFilter*> filters;
  std::vector<Event> eventLog;
  int32_t reconnects = 0;
};

class SilentSource;

class SilentSourcePin final : public BaseOutputPin {
 public:
  SilentSourcePin(SilentSource* source, std::recursive_mutex& lock);
  HRESULT checkMediaType(const AM_MEDIA_TYPE* type) override;
  HRESULT getMediaType(int32_t position, AM_MEDIA_TYPE* type) override;
  HRESULT decideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override;

 private:
  SilentSource* source;
};

// Pushes zeroed float samples of a fixed frame count, each stamped with its start and end time
// from the frames sent so far; nothing runs on a thread of its own.
class SilentSource final : public BaseFilter {
 public:
  SilentSource(uint16_t channels, uint32_t rate, int32_t framesPerSample);
  HRESULT queryInterface(const GUID& iid, void** object) override;
  uint32_t addRef() override;
  uint32_t release() override;
  int32_t pinCount() override { return 1; }
  IPin* pinAt(int32_t index) override { return index == 0 ? &pin : nullptr; }

  // One sample of `frames` (the default count when 0); the downstream answer.
  HRESULT pushSample(int32_t frames = 0);
  HRESULT pushEndOfStream() { return pin.deliverEndOfStream(); }

  uint16_t channels;
  uint32_t rate;
  int32_t framesPerSample;

 private:
  friend class plat::com::RefCount;
  ~SilentSource() = default;
  std::recursive_mutex lockStore;
  plat::com::RefCount refs;
  SilentSourcePin pin;
  int64_t sent = 0;
};

class CaptureSink;

class CaptureSinkPin final : public BaseInputPin {
 public:
  CaptureSinkPin(CaptureSink* sink, std::recursive_mutex& lock);
  HRESULT checkMediaType(const AM_MEDIA_TYPE* type) override;
  HRESULT receive(IMediaSample* sample) override;
  HRESULT endOfStream() override;

 private:
  CaptureSink* sink;
};

// Takes float audio of any channel count and keeps every frame it received, interleaved.
class CaptureSink final : public BaseFilter {
 public:
  CaptureSink();
  HRESULT queryInterface(const GUID& iid, void** object) override;
  uint32_t addRef() override;
  uint32_t release() override;
  int32_t pinCount() override { return 1; }
  IPin* pinAt(int32_t index) override { return index == 0 ? &pin : nullptr; }

  CaptureSinkPin& input() { return pin; }
  uint16_t channels() const;
  std::vector<float> samples;
  std::vector<REFERENCE_TIME> startTimes;
  std::vector<int32_t> sampleValues;  // a sample's IMediaSampleValue, -1 without one
  int32_t received = 0;
  int32_t endsOfStream = 0;

 private:
  friend class plat::com::RefCount;
  ~CaptureSink() = default;
  std::recursive_mutex lockStore;
  plat::com::RefCount refs;
  CaptureSinkPin pin;
};

// IStream over a growable block of memory.
class MemoryStream final : public IStream {
 public:
  MemoryStream() = default;
  explicit MemoryStream(std::vector<uint8_t> bytes) : bytes(std::move(bytes)) {}
  HRESULT queryInterface(const GUID& iid, void** object) override;
  uint32_t addRef() override;
  uint32_t release() override;
  HRESULT Read(void* buffer, uint32_t count, uint32_t* read) override;
  HRESULT Write(const void* buffer, uint32_t count, uint32_t* written) override;
  HRESULT Seek(int64_t move, uint32_t origin, uint64_t* newPosition) override;
  HRESULT SetSize(uint64_t size) override;
  HRESULT CopyTo(IStream*, uint64_t, uint64_t*, uint64_t*) override { return E_NOTIMPL; }
  HRESULT Commit(uint32_t) override { return S_OK; }
  HRESULT Revert() override { return E_NOTIMPL; }
  HRESULT LockRegion(uint64_t, uint64_t, uint32_t) override { return E_NOTIMPL; }
  HRESULT UnlockRegion(uint64_t, uint64_t, uint32_t) override { return E_NOTIMPL; }
  HRESULT Stat(STATSTG* record, uint32_t flags) override;
  HRESULT Clone(IStream**) override { return E_NOTIMPL; }

  std::vector<uint8_t> bytes;
  uint64_t position = 0;

 private:
  friend class plat::com::RefCount;
  ~MemoryStream() = default;
  plat::com::RefCount refs;
};

// IStream over a file; `openFileStream` answers null when the file cannot be opened.
IStream* openFileStream(const char* path, bool write);

}  // namespace plat::dshow