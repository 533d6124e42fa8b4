/*
 * Lets filters be driven by hand: pushSample makes a silent, timed sample, the output pin passes
 * it to its connected peer, and the capture pin stores what it accepts. FilterGraph holds its
 * filters in the order they were added, and run, pause and stop walk that list, so callers add
 * upstream filters first. Connections are undone pin by pin before a filter leaves. The streams at
 * the end do not depend on the graph and offer IStream over a byte vector or a C file.
 */
#include "platform/dshow/Graph.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace plat::dshow {

namespace {
// Shared by both filters below. It is a template so that the cast to IBaseFilter starts from the
// concrete type, and addRef reaches that type's own counter.
template <typename Self>
HRESULT answerFilter(Self* self, const GUID& iid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (!isEqualGUID(iid, IID_IUnknown) && !isEqualGUID(iid, IID_IBaseFilter) && !isEqualGUID(iid, IID_IPersist))
    return E_NOINTERFACE;
  *object = static_cast<IBaseFilter*>(self);
  self->addRef();
  return S_OK;
}

bool isFloatAudio(const AM_MEDIA_TYPE* type) {
  if (!type) return false;
  const WAVEFORMATEX* w = waveFormat(*type);
  // Only the plain float tag passes; an extensible format is refused even if its subformat is
  // float. The null test on w must stand before its fields are read.
  return isEqualGUID(type->majortype, MEDIATYPE_Audio) && w && w->wFormatTag == WAVE_FORMAT_IEEE_FLOAT &&
         w->wBitsPerSample == 32 && w->nChannels > 0;
}
}  // namespace

// --- the graph

FilterGraph::FilterGraph() = default;

namespace {
// Connections hold references both ways; a filter leaving the graph leaves its connections.
void disconnectPins(IBaseFilter* filter) {
  for (int32_t i = 0; i < filter->pinCount(); ++i) {
    IPin* pin = filter->pinAt(i);
    IPin* peer = nullptr;
    // An unconnected pin has no peer to release, so it is skipped.
    if (!pin || FAILED(pin->connectedTo(&peer))) continue;
    // connectedTo handed out a reference to the peer. It is held until both sides are apart, so
    // the peer outlives the reference that this pin drops.
    peer->disconnect();
    pin->disconnect();
    peer->release();
  }
}
}  // namespace

FilterGraph::~FilterGraph() {
  // All pins are separated in a first pass, while the graph still holds each filter. Releasing in
  // the same loop could destroy a filter whose neighbour has yet to be disconnected.
  for (IBaseFilter* f : filters) disconnectPins(f);
  for (IBaseFilter* f : filters) {
    f->joinFilterGraph(nullptr, nullptr);
    f->release();
  }
}

HRESULT FilterGraph::queryInterface(const GUID& iid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (isEqualGUID(iid, IID_IUnknown) || isEqualGUID(iid, IID_IFilterGraph))
    *object = static_cast<IFilterGraph*>(this);
  else if (isEqualGUID(iid, IID_IMediaEventSink))
    *object = static_cast<IMediaEventSink*>(this);
  else
    return E_NOINTERFACE;
  addRef();
  return S_OK;
}

uint32_t FilterGraph::addRef() { return refs.add(); }
uint32_t FilterGraph::release() { return refs.release(this); }

HRESULT FilterGraph::addFilter(IBaseFilter* filter, const char16_t* name) {
  if (!filter) return E_POINTER;
  // The reference is taken before the filter is listed, and the destructor or removeFilter gives
  // it back.
  filter->addRef();
  filters.push_back(filter);
  return filter->joinFilterGraph(this, name);
}

HRESULT FilterGraph::removeFilter(IBaseFilter* filter) {
  auto it = std::find(filters.begin(), filters.end(), filter);
  // A null filter ends here too, since addFilter never lists one.
  if (it == filters.end()) return E_INVALIDARG;
  disconnectPins(filter);
  filter->joinFilterGraph(nullptr, nullptr);
  filters.erase(it);
  // Comes last because it may drop the final reference; the calls above still need the filter.
  filter->release();
  return S_OK;
}

HRESULT FilterGraph::connectDirect(IPin* output, IPin* input, const AM_MEDIA_TYPE* type) {
  if (!output || !input) return E_POINTER;
  return output->connect(input, type);
}

HRESULT FilterGraph::reconnect(IPin* pin) {
  if (!pin) return E_POINTER;
  IPin* peer = nullptr;
  // On success the peer carries a reference that must be released below.
  if (FAILED(pin->connectedTo(&peer))) return VFW_E_NOT_CONNECTED;
  PIN_DIRECTION direction = PINDIR_INPUT;
  pin->queryDirection(&direction);
  // The caller may pass either end, but connect is always called on the output, so the two are
  // sorted by direction first.
  IPin* output = direction == PINDIR_OUTPUT ? pin : peer;
  IPin* input = direction == PINDIR_OUTPUT ? peer : pin;
  output->disconnect();
  input->disconnect();
  // Counts attempts, so a reconnection that fails below is included.
  ++reconnects;
  // With no type given, the pins negotiate afresh instead of returning to the old format. If that
  // fails, both stay disconnected. The caller needs its own reference to the pin, as the peer's is
  // gone by now.
  const HRESULT r = output->connect(input, nullptr);
  peer->release();
  return r;
}

HRESULT FilterGraph::notify(int32_t code, intptr_t p1, intptr_t p2) {
  eventLog.push_back({code, p1, p2});
  return S_OK;
}

// Downstream filters change state first, so none receives from a running upstream while stopped;
// the filters were added upstream first.
HRESULT FilterGraph::run() {
  for (auto it = filters.rbegin(); it != filters.rend(); ++it) {
    const HRESULT r = (*it)->run(0);
    // The first failure ends the walk, and filters already running are not taken back. A success
    // code other than S_OK is not passed on.
    if (FAILED(r)) return r;
  }
  return S_OK;
}

HRESULT FilterGraph::pause() {
  for (auto it = filters.rbegin(); it != filters.rend(); ++it) {
    // Walks from downstream to upstream like run, and also ends at the first failure.
    const HRESULT r = (*it)->pause();
    if (FAILED(r)) return r;
  }
  return S_OK;
}

HRESULT FilterGraph::stop() {
  HRESULT first = S_OK;
  // Goes upstream first, the reverse of run, so the source stops before its receivers do. A
  // failure does not end the loop: the remaining filters are still told to stop, and the first
  // error is reported.
  for (IBaseFilter* f : filters) {
    const HRESULT r = f->stop();
    if (FAILED(r) && SUCCEEDED(first)) first = r;
  }
  return first;
}

// --- the silent source

SilentSourcePin::SilentSourcePin(SilentSource* source, std::recursive_mutex& lock)
    : BaseOutputPin(source, lock, u"Output"), source(source) {}

HRESULT SilentSourcePin::checkMediaType(const AM_MEDIA_TYPE* type) {
  if (!type) return E_POINTER;
  const WAVEFORMATEX* w = waveFormat(*type);
  // isFloatAudio runs first and proves w non-null for the tests after it.
  if (!isFloatAudio(type) || w->nChannels != source->channels || w->nSamplesPerSec != source->rate)
    return VFW_E_TYPE_NOT_ACCEPTED;
  return S_OK;
}

HRESULT SilentSourcePin::getMediaType(int32_t position, AM_MEDIA_TYPE* type) {
  if (position < 0) return E_INVALIDARG;
  // There is a single proposal, at position 0, built from the source's current channels and rate.
  if (position > 0) return VFW_S_NO_MORE_ITEMS;
  return makeFloatAudioType(type, source->channels, source->rate) ? S_OK : E_OUTOFMEMORY;
}

HRESULT SilentSourcePin::decideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) {
  request->cBuffers = 1;
  // Four bytes per float: 512 stereo frames need 512 * 2 * 4 = 4096 bytes.
  request->cbBuffer = source->framesPerSample * source->channels * 4;
  request->cbAlign = 1;
  ALLOCATOR_PROPERTIES actual{};
  const HRESULT r = allocator->setProperties(request, &actual);
  if (FAILED(r)) return r;
  // The allocator may settle on other values than those requested, so the size it reports is what
  // counts.
  return actual.cbBuffer >= request->cbBuffer ? S_OK : E_FAIL;
}

// The filter and its pin share one recursive mutex, lockStore.
SilentSource::SilentSource(uint16_t channels, uint32_t rate, int32_t framesPerSample)
    : BaseFilter(GUID{}, lockStore), channels(channels), rate(rate), framesPerSample(framesPerSample),
      pin(this, lockStore) {}

HRESULT SilentSource::queryInterface(const GUID& iid, void** object) { return answerFilter(this, iid, object); }
uint32_t SilentSource::addRef() { return refs.add(); }
uint32_t SilentSource::release() { return refs.release(this); }

HRESULT SilentSource::pushSample(int32_t frames) {
  // Zero and negative counts both mean the default.
  if (frames <= 0) frames = framesPerSample;
  IMediaSample* sample = nullptr;
  HRESULT r = pin.getDeliveryBuffer(&sample, nullptr, nullptr, 0);
  if (FAILED(r)) return r;
  uint8_t* data = nullptr;
  sample->getPointer(&data);
  // A request larger than the buffer is cut to what fits.
  const int32_t bytes = std::min(sample->getSize(), frames * channels * 4);
  std::memset(data, 0, static_cast<size_t>(bytes));
  // Rounded up, so that a receiver's frames from the time (rounded down) are the frames sent.
  const REFERENCE_TIME start = (sent * 10000000 + rate - 1) / rate;
  // At 44100 Hz, 512 frames end at 116099.77 units of 100 ns, stored as 116100. Converting back
  // gives 512.001, so 512 frames; 116099 would give 511.
  const REFERENCE_TIME end = ((sent + frames) * 10000000 + rate - 1) / rate;
  sample->setTime(&start, &end);
  sample->setSyncPoint(true);
  // Marks the start of the stream. It stays set on a retry if the first sample was not accepted,
  // because sent is then still 0.
  sample->setDiscontinuity(sent == 0);
  sample->setActualDataLength(bytes);
  r = pin.deliver(sample);
  sample->release();
  // Moves on only when the sample was taken, so a refused one is repeated with the same start
  // time. The count comes from the bytes really sent. It is never reset, so times run on across
  // stop and run.
  if (SUCCEEDED(r)) sent += bytes / (channels * 4);
  return r;
}

// --- the capturing sink

CaptureSinkPin::CaptureSinkPin(CaptureSink* sink, std::recursive_mutex& lock)
    : BaseInputPin(sink, lock, u"Input"), sink(sink) {}

HRESULT CaptureSinkPin::checkMediaType(const AM_MEDIA_TYPE* type) {
  if (!type) return E_POINTER;
  return isFloatAudio(type) ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT CaptureSinkPin::receive(IMediaSample* sample) {
  const HRESULT r = BaseInputPin::receive(sample);
  // The base class checks the sample first. Any answer but S_OK, S_FALSE included, returns with
  // nothing recorded.
  if (r != S_OK) return r;
  uint8_t* data = nullptr;
  sample->getPointer(&data);
  // Counts floats, not frames: 4096 bytes are 1024 values, or 512 stereo frames.
  const int32_t count = sample->getActualDataLength() / 4;
  const float* values = reinterpret_cast<const float*>(data);
  sink->samples.insert(sink->samples.end(), values, values + count);
  // The preset -1 remains in the record if getTime does not write a start.
  REFERENCE_TIME start = -1, end = 0;
  sample->getTime(&start, &end);
  sink->startTimes.push_back(start);
  IMediaSampleValue* value = nullptr;
  // The interface is optional. Storing -1 without it keeps sampleValues and startTimes at one
  // entry per sample, so the same index fits both.
  if (SUCCEEDED(sample->queryInterface(IID_IMediaSampleValue, reinterpret_cast<void**>(&value)))) {
    sink->sampleValues.push_back(value->value());
    value->release();
  } else {
    sink->sampleValues.push_back(-1);
  }
  ++sink->received;
  return S_OK;
}

HRESULT CaptureSinkPin::endOfStream() {
  // Counted before the base class answers, so an end that it refuses still shows.
  ++sink->endsOfStream;
  return BaseInputPin::endOfStream();
}

CaptureSink::CaptureSink() : BaseFilter(GUID{}, lockStore), pin(this, lockStore) {}

HRESULT CaptureSink::queryInterface(const GUID& iid, void** object) { return answerFilter(this, iid, object); }
uint32_t CaptureSink::addRef() { return refs.add(); }
uint32_t CaptureSink::release() { return refs.release(this); }

uint16_t CaptureSink::channels() const {
  const WAVEFORMATEX* w = waveFormat(pin.mediaType());
  // Gives 0 while the pin's media type has no wave format.
  return w ? w->nChannels : 0;
}

// --- streams

HRESULT MemoryStream::queryInterface(const GUID& iid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (!isEqualGUID(iid, IID_IUnknown) && !isEqualGUID(iid, IID_IStream) && !isEqualGUID(iid, IID_ISequentialStream))
    return E_NOINTERFACE;
  *object = static_cast<IStream*>(this);
  addRef();
  return S_OK;
}

uint32_t MemoryStream::addRef() { return refs.add(); }
uint32_t MemoryStream::release() { return refs.release(this); }

HRESULT MemoryStream::Read(void* buffer, uint32_t count, uint32_t* read) {
  if (!buffer && count) return STG_E_INVALIDFUNCTION;
  // A position past the end leaves 0 bytes instead of wrapping below zero. With 10 bytes, position
  // 8 and count 4, it copies 2, moves to 10 and answers S_FALSE.
  const uint64_t left = position < bytes.size() ? bytes.size() - position : 0;
  const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(left, count));
  if (n) std::memcpy(buffer, bytes.data() + position, n);
  position += n;
  if (read) *read = n;
  return n == count ? S_OK : S_FALSE;
}

HRESULT MemoryStream::Write(const void* buffer, uint32_t count, uint32_t* written) {
  if (!buffer && count) return STG_E_INVALIDFUNCTION;
  // Grows the block only when needed, so writing inside it keeps the bytes behind. With 10 bytes
  // and position 12, writing 4 makes the size 16, and the two skipped bytes are zero.
  if (position + count > bytes.size()) bytes.resize(position + count);
  if (count) std::memcpy(bytes.data() + position, buffer, count);
  position += count;
  if (written) *written = count;
  return S_OK;
}

HRESULT MemoryStream::Seek(int64_t move, uint32_t origin, uint64_t* newPosition) {
  // Origins 0, 1 and 2 are start, current position and end. Others also land on the end here but
  // are refused on the next line.
  int64_t base = origin == 0 ? 0 : origin == 1 ? static_cast<int64_t>(position) : static_cast<int64_t>(bytes.size());
  if (origin > 2) return STG_E_INVALIDFUNCTION;
  if (base + move < 0) return STG_E_INVALIDFUNCTION;
  // May lie past the end; the size changes only on a later Write. A refused seek leaves the
  // position as it was.
  position = static_cast<uint64_t>(base + move);
  if (newPosition) *newPosition = position;
  return S_OK;
}

HRESULT MemoryStream::SetSize(uint64_t size) {
  // The position is left alone even when the block shrinks below it; Read and Write cope with
  // that.
  bytes.resize(size);
  return S_OK;
}

HRESULT MemoryStream::Stat(STATSTG* record, uint32_t) {
  if (!record) return STG_E_INVALIDFUNCTION;
  *record = STATSTG{};
  record->type = STGTY_STREAM;
  record->size = bytes.size();
  return S_OK;
}

namespace {
// Owns the FILE from construction and closes it in the destructor. That is private, so the object
// ends through release.
class FileStream final : public IStream {
 public:
  explicit FileStream(std::FILE* file) : file(file) {}
  HRESULT queryInterface(const GUID& iid, void** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (!isEqualGUID(iid, IID_IUnknown) && !isEqualGUID(iid, IID_IStream) &&
        !isEqualGUID(iid, IID_ISequentialStream))
      return E_NOINTERFACE;
    *object = static_cast<IStream*>(this);
    addRef();
    return S_OK;
  }
  uint32_t addRef() override { return refs.add(); }
  uint32_t release() override { return refs.release(this); }
  HRESULT Read(void* buffer, uint32_t count, uint32_t* read) override {
    const size_t n = std::fread(buffer, 1, count, file);
    if (read) *read = static_cast<uint32_t>(n);
    // A short read has two causes: a read error, reported here, or the end of the file, which
    // gives S_FALSE. The byte count is set in both cases.
    if (std::ferror(file)) return STG_E_READFAULT;
    return n == count ? S_OK : S_FALSE;
  }
  HRESULT Write(const void* buffer, uint32_t count, uint32_t* written) override {
    const size_t n = std::fwrite(buffer, 1, count, file);
    if (written) *written = static_cast<uint32_t>(n);
    // A short write is reported as a full medium, whatever the cause.
    return n == count ? S_OK : STG_E_MEDIUMFULL;
  }
  HRESULT Seek(int64_t move, uint32_t origin, uint64_t* newPosition) override {
    if (origin > 2) return STG_E_INVALIDFUNCTION;
    const int whence = origin == 0 ? SEEK_SET : origin == 1 ? SEEK_CUR : SEEK_END;
    if (std::fseek(file, static_cast<long>(move), whence) != 0) return STG_E_INVALIDFUNCTION;
    if (newPosition) *newPosition = static_cast<uint64_t>(std::ftell(file));
    return S_OK;
  }
  HRESULT SetSize(uint64_t) override { return E_NOTIMPL; }
  HRESULT CopyTo(IStream*, uint64_t, uint64_t*, uint64_t*) override { return E_NOTIMPL; }
  HRESULT Commit(uint32_t) override { return std::fflush(file) == 0 ? S_OK : STG_E_WRITEFAULT; }
  HRESULT Revert() override { return E_NOTIMPL; }
  HRESULT LockRegion(uint64_t, uint64_t, uint32_t) override { return E_NOTIMPL; }
  HRESULT UnlockRegion(uint64_t, uint64_t, uint32_t) override { return E_NOTIMPL; }
  HRESULT Stat(STATSTG* record, uint32_t) override {
    if (!record) return STG_E_INVALIDFUNCTION;
    *record = STATSTG{};
    record->type = STGTY_STREAM;
    // The size is found by seeking to the end, so the position is saved and put back for the next
    // Read or Write.
    const long here = std::ftell(file);
    std::fseek(file, 0, SEEK_END);
    record->size = static_cast<uint64_t>(std::ftell(file));
    std::fseek(file, here, SEEK_SET);
    return S_OK;
  }
  HRESULT Clone(IStream**) override { return E_NOTIMPL; }

 private:
  friend class plat::com::RefCount;
  ~FileStream() { std::fclose(file); }
  plat::com::RefCount refs;
  std::FILE* file;
};
}  // namespace

IStream* openFileStream(const char* path, bool write) {
  // Binary mode keeps bytes free of newline translation. Opening for writing empties an existing
  // file, and each mode goes one way only.
  std::FILE* file = std::fopen(path, write ? "wb" : "rb");
  if (!file) return nullptr;
  return new (std::nothrow) FileStream(file);
}

}  // namespace plat::dshow
