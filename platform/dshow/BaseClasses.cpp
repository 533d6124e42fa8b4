/*
 * Implements the common half of DirectShow filters: media types, a sample pool, pins, filter
 * state, seeking and persistence. An output pin's connect() settles a media type and an allocator
 * with the receiving pin, after which samples travel from getDeliveryBuffer() through deliver() to
 * the peer's receive(). Pins share their filter's reference count and lock. A sample returns to
 * its pool at its last release, and while it is out it keeps the allocator alive. Seeking calls
 * travel the other way, through the input pin to the filter upstream.
 */
#include "platform/dshow/BaseClasses.h"

#include <cstring>
#include <new>

namespace plat::dshow {

// Overwrites `type` without freeing it, so it must own nothing on entry. The format block comes
// from the task allocator because freeMediaType gives it back there. On false the type is left
// empty.
bool makeFloatAudioType(AM_MEDIA_TYPE* type, uint16_t channels, uint32_t rate) {
  *type = AM_MEDIA_TYPE{};
  auto* format = static_cast<WAVEFORMATEX*>(plat::com::taskAlloc(sizeof(WAVEFORMATEX)));
  if (!format) return false;
  format->wFormatTag = WAVE_FORMAT_IEEE_FLOAT;
  format->nChannels = channels;
  format->nSamplesPerSec = rate;
  // A float sample has 4 bytes: 2 channels at 48000 Hz give a block of 8 bytes and 384000 bytes a
  // second.
  format->nBlockAlign = static_cast<uint16_t>(channels * 4);
  format->nAvgBytesPerSec = rate * format->nBlockAlign;
  format->wBitsPerSample = 32;
  format->cbSize = 0;
  type->majortype = MEDIATYPE_Audio;
  type->subtype = MEDIASUBTYPE_IEEE_FLOAT;
  type->bFixedSizeSamples = 1;
  type->lSampleSize = format->nBlockAlign;
  type->formattype = FORMAT_WaveFormatEx;
  type->cbFormat = sizeof(WAVEFORMATEX);
  type->pbFormat = reinterpret_cast<uint8_t*>(format);
  return true;
}

// A deep copy: the format block is duplicated and pUnk gets its own reference, so both records are
// freed independently. What `target` held before is overwritten, not freed.
bool copyMediaType(AM_MEDIA_TYPE* target, const AM_MEDIA_TYPE& source) {
  *target = source;
  // Cleared before the allocation, so that a failed copy does not leave the target pointing at the
  // source's block, which would then be freed twice. After a false result the target can still go
  // to freeMediaType, which drops the pUnk reference.
  target->pbFormat = nullptr;
  target->cbFormat = 0;
  if (source.pUnk) source.pUnk->addRef();
  if (source.cbFormat && source.pbFormat) {
    target->pbFormat = static_cast<uint8_t*>(plat::com::taskAlloc(source.cbFormat));
    if (!target->pbFormat) return false;
    std::memcpy(target->pbFormat, source.pbFormat, source.cbFormat);
    target->cbFormat = source.cbFormat;
  }
  return true;
}

void freeMediaType(AM_MEDIA_TYPE* type) {
  if (!type) return;
  plat::com::taskFree(type->pbFormat);
  if (type->pUnk) type->pUnk->release();
  *type = AM_MEDIA_TYPE{};
}

// The result points into the type's own format block and is valid until that type is freed. A
// block too short for a WAVEFORMATEX answers null.
const WAVEFORMATEX* waveFormat(const AM_MEDIA_TYPE& type) {
  if (!type.pbFormat || type.cbFormat < sizeof(WAVEFORMATEX)) return nullptr;
  return reinterpret_cast<const WAVEFORMATEX*>(type.pbFormat);
}

// `length` counts characters including the terminator: with length 4, "abcdef" becomes "abc". A
// null source gives an empty string.
void copyWide(char16_t* target, const char16_t* source, int32_t length) {
  if (length <= 0) return;
  int32_t i = 0;
  for (; source && source[i] && i < length - 1; ++i) target[i] = source[i];
  target[i] = 0;
}

// The step through unsigned char keeps bytes from 0x80 up from being sign-extended: 0xE9 becomes
// U+00E9, not U+FFE9.
void widenText(char16_t* target, const char* source, int32_t length) {
  if (length <= 0) return;
  int32_t i = 0;
  for (; source && source[i] && i < length - 1; ++i) target[i] = static_cast<unsigned char>(source[i]);
  target[i] = 0;
}

// --- samples and the allocator

MediaSample::MediaSample(MemAllocator* owner, uint8_t* buffer, int32_t size, bool offersValue)
    : owner(owner), buffer(buffer), size(size), offersValue(offersValue) {}

// The two interfaces sit at different addresses in the object, hence a cast for each. IUnknown is
// answered with the IMediaSample pointer, so its identity stays the same between calls.
HRESULT MediaSample::queryInterface(const GUID& iid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (isEqualGUID(iid, IID_IUnknown) || isEqualGUID(iid, IID_IMediaSample))
    *object = static_cast<IMediaSample*>(this);
  else if (offersValue && isEqualGUID(iid, IID_IMediaSampleValue))
    *object = static_cast<IMediaSampleValue*>(this);
  else
    return E_NOINTERFACE;
  addRef();
  return S_OK;
}

uint32_t MediaSample::addRef() { return ++refs; }

// At 0 the sample is not deleted but becomes free for getBuffer. The call to the owner may delete
// the allocator and this sample with it, so the count is kept in a local and no member is touched
// afterwards.
uint32_t MediaSample::release() {
  const uint32_t left = --refs;
  if (left == 0) owner->sampleReturned();
  return left;
}

// getBuffer calls this before handing the sample out, so that times and flags of the previous use
// do not reach the next user.
void MediaSample::reset() {
  actual = 0;
  sampleValue = 0;
  hasStart = hasEnd = syncPoint = preroll = discontinuity = false;
  start = end = 0;
}

HRESULT MediaSample::getPointer(uint8_t** out) {
  if (!out) return E_POINTER;
  *out = buffer;
  return S_OK;
}

// With a start but no end the answer is a success code and `e` stays unwritten, so callers must
// look at the code before using the end time.
HRESULT MediaSample::getTime(REFERENCE_TIME* s, REFERENCE_TIME* e) {
  if (!hasStart) return VFW_E_SAMPLE_TIME_NOT_SET;
  if (s) *s = start;
  if (!hasEnd) return VFW_S_NO_STOP_TIME;
  if (e) *e = end;
  return S_OK;
}

// An end without a start is dropped; two null pointers clear both times.
HRESULT MediaSample::setTime(const REFERENCE_TIME* s, const REFERENCE_TIME* e) {
  hasStart = s != nullptr;
  hasEnd = hasStart && e != nullptr;
  start = s ? *s : 0;
  end = hasEnd ? *e : 0;
  return S_OK;
}

HRESULT MediaSample::setSyncPoint(bool on) {
  syncPoint = on;
  return S_OK;
}
HRESULT MediaSample::setPreroll(bool on) {
  preroll = on;
  return S_OK;
}
HRESULT MediaSample::setDiscontinuity(bool on) {
  discontinuity = on;
  return S_OK;
}
HRESULT MediaSample::setValue(int32_t v) {
  sampleValue = v;
  return S_OK;
}

HRESULT MediaSample::setActualDataLength(int32_t bytes) {
  // Keeps the reported length inside the buffer, which receivers rely on when they read.
  if (bytes < 0 || bytes > size) return E_INVALIDARG;
  actual = bytes;
  return S_OK;
}

MemAllocator::MemAllocator(bool offersValue) : offersValue(offersValue) {}
// Samples in use hold references to the allocator, so none can be out when it is destroyed.
MemAllocator::~MemAllocator() { freeBuffers(); }

HRESULT MemAllocator::queryInterface(const GUID& iid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (!isEqualGUID(iid, IID_IUnknown) && !isEqualGUID(iid, IID_IMemAllocator)) return E_NOINTERFACE;
  *object = static_cast<IMemAllocator*>(this);
  addRef();
  return S_OK;
}

uint32_t MemAllocator::addRef() { return refs.add(); }
uint32_t MemAllocator::release() { return refs.release(this); }

void MemAllocator::freeBuffers() {
  // The samples point into `memory`, so they go first.
  for (MediaSample* s : samples) delete s;
  samples.clear();
  memory.clear();
}

// The request is adjusted rather than refused, so the caller must go by `actual`: a request for 0
// buffers yields 1.
HRESULT MemAllocator::setProperties(const ALLOCATOR_PROPERTIES* request, ALLOCATOR_PROPERTIES* actual) {
  if (!request || !actual) return E_POINTER;
  // Rebuilding the pool deletes the samples and their memory, so it is refused while one of them
  // is in use.
  for (MediaSample* s : samples)
    if (s->refs) return VFW_E_WRONG_STATE;  // buffers are out
  ALLOCATOR_PROPERTIES p = *request;
  if (p.cBuffers < 1) p.cBuffers = 1;
  if (p.cbBuffer < 0) p.cbBuffer = 0;
  if (p.cbAlign < 1) p.cbAlign = 1;
  p.cbPrefix = 0;
  freeBuffers();
  // One block serves the whole pool, with sample i at i * cbBuffer: for 4 buffers of 1024 bytes,
  // sample 2 starts at 2048. The block must have its final size before the samples take their
  // pointers.
  memory.assign(static_cast<size_t>(p.cBuffers) * static_cast<size_t>(p.cbBuffer), 0);
  for (int32_t i = 0; i < p.cBuffers; ++i)
    samples.push_back(new MediaSample(this, memory.data() + static_cast<size_t>(i) * p.cbBuffer, p.cbBuffer,
                                      offersValue));
  props = p;
  *actual = p;
  return S_OK;
}

HRESULT MemAllocator::getProperties(ALLOCATOR_PROPERTIES* properties) {
  if (!properties) return E_POINTER;
  *properties = props;
  return S_OK;
}

HRESULT MemAllocator::commit() {
  committed = true;
  return S_OK;
}
// Stops getBuffer from giving out more; samples already out keep their memory and come back as
// usual.
HRESULT MemAllocator::decommit() {
  committed = false;
  return S_OK;
}

// Hands out the first sample with a count of 0. It does not wait: when the whole pool is in use it
// answers E_OUTOFMEMORY at once. The times and flags are ignored.
HRESULT MemAllocator::getBuffer(IMediaSample** sample, REFERENCE_TIME*, REFERENCE_TIME*, uint32_t) {
  if (!sample) return E_POINTER;
  *sample = nullptr;
  if (!committed) return VFW_E_NOT_COMMITTED;
  for (MediaSample* s : samples) {
    if (s->refs) continue;
    s->reset();
    s->refs = 1;
    refs.add();  // a sample out keeps its allocator
    *sample = s;
    return S_OK;
  }
  return E_OUTOFMEMORY;
}

// Gives back the reference that getBuffer took for this sample. It may be the last one, and then
// the allocator deletes itself here.
void MemAllocator::sampleReturned() { release(); }

// --- pins

BasePin::BasePin(BaseFilter* filter, std::recursive_mutex& lock, const char16_t* pinName, PIN_DIRECTION direction)
    : owner(filter), lock(lock), direction(direction) {
  // The 128 includes the terminator, so a longer name is cut to 127 characters.
  copyWide(name, pinName, 128);
}

BasePin::~BasePin() {
  if (connected) connected->release();
  freeMediaType(&type);
}

HRESULT BasePin::queryInterface(const GUID& iid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (!isEqualGUID(iid, IID_IUnknown) && !isEqualGUID(iid, IID_IPin)) return E_NOINTERFACE;
  *object = static_cast<IPin*>(this);
  addRef();
  return S_OK;
}

// A pin has no count of its own: a reference to it is a reference to its filter, which therefore
// outlives every pin pointer handed out.
uint32_t BasePin::addRef() { return owner->addRef(); }
uint32_t BasePin::release() { return owner->release(); }

// The order matters: this pin checks the type, the allocator is agreed, the receiver accepts, and
// then this side records the connection. Failures up to the receiver's answer leave `connected`
// unset; later ones are undone on both sides.
HRESULT BasePin::tryConnect(IPin* receiver, const AM_MEDIA_TYPE* mt) {
  HRESULT r = checkMediaType(mt);
  // S_FALSE from the check means "not accepted" but counts as success, so it is turned into a real
  // error for callers that test with FAILED.
  if (r != S_OK) return FAILED(r) ? r : VFW_E_TYPE_NOT_ACCEPTED;
  r = agreeAllocator(receiver);
  if (FAILED(r)) return r;
  r = receiver->receiveConnection(this, mt);
  if (FAILED(r)) return r;
  connected = receiver;
  // This reference is given back by disconnect() or, failing that, by the destructor.
  receiver->addRef();
  freeMediaType(&type);
  copyMediaType(&type, *mt);
  r = setMediaType(mt);
  if (SUCCEEDED(r)) r = completeConnect(receiver);
  if (FAILED(r)) {
    // The receiver goes first, because disconnect() releases this pin's reference to it.
    receiver->disconnect();
    disconnect();
  }
  return r;
}

// A given type is the only one tried. Without one, the pin's own types are tried from position 0
// until one connects; if none does, the answer is the error of the last attempt, or
// VFW_E_NO_ACCEPTABLE_TYPES when nothing was proposed.
HRESULT BasePin::connect(IPin* receiver, const AM_MEDIA_TYPE* mt) {
  if (!receiver) return E_POINTER;
  // The lock must be recursive: a failed attempt calls disconnect(), which takes it again on this
  // thread.
  std::lock_guard<std::recursive_mutex> hold(lock);
  if (connected) return VFW_E_ALREADY_CONNECTED;
  if (mt) return tryConnect(receiver, mt);
  HRESULT last = VFW_E_NO_ACCEPTABLE_TYPES;
  for (int32_t position = 0;; ++position) {
    AM_MEDIA_TYPE proposed{};
    const HRESULT got = getMediaType(position, &proposed);
    // The end of the list is reported by a success code, so the test is against S_OK and not
    // FAILED.
    if (got != S_OK) {
      if (FAILED(got) && position == 0) last = got;
      break;
    }
    last = tryConnect(receiver, &proposed);
    freeMediaType(&proposed);
    if (SUCCEEDED(last)) return last;
  }
  return last;
}

// The receiving half of tryConnect. No allocator is settled here, since the connecting pin has
// done that before it calls. If a later step fails, the pin disconnects again, so the connector
// finds it free for its next type.
HRESULT BasePin::receiveConnection(IPin* connector, const AM_MEDIA_TYPE* mt) {
  if (!connector) return E_POINTER;
  if (!mt) return E_POINTER;
  std::lock_guard<std::recursive_mutex> hold(lock);
  if (connected) return VFW_E_ALREADY_CONNECTED;
  const HRESULT checked = checkMediaType(mt);
  if (checked != S_OK) return FAILED(checked) ? checked : VFW_E_TYPE_NOT_ACCEPTED;
  connected = connector;
  connector->addRef();
  freeMediaType(&type);
  copyMediaType(&type, *mt);
  HRESULT r = setMediaType(mt);
  if (SUCCEEDED(r)) r = completeConnect(connector);
  if (FAILED(r)) disconnect();
  return r;
}

// The peer is released after the lock: its release may take its own filter's lock, which a
// connection in the other direction takes before this one.
HRESULT BasePin::disconnect() {
  IPin* peer;
  {
    std::lock_guard<std::recursive_mutex> hold(lock);
    // A repeated call ends here, so the peer is released once for each connection.
    if (!connected) return S_FALSE;
    // Runs while the peer and the type are still in place, so an override can use them.
    breakConnect();
    peer = connected;
    connected = nullptr;
    freeMediaType(&type);
  }
  peer->release();
  return S_OK;
}

// On success the caller gets its own reference and must release it; without a connection `pin` is
// set to null.
HRESULT BasePin::connectedTo(IPin** pin) {
  if (!pin) return E_POINTER;
  std::lock_guard<std::recursive_mutex> hold(lock);
  *pin = connected;
  if (!connected) return VFW_E_NOT_CONNECTED;
  connected->addRef();
  return S_OK;
}

// The caller owns the copy and frees it with freeMediaType; without a connection it receives an
// empty record.
HRESULT BasePin::connectionMediaType(AM_MEDIA_TYPE* mt) {
  if (!mt) return E_POINTER;
  std::lock_guard<std::recursive_mutex> hold(lock);
  if (!connected) {
    *mt = AM_MEDIA_TYPE{};
    return VFW_E_NOT_CONNECTED;
  }
  return copyMediaType(mt, type) ? S_OK : E_OUTOFMEMORY;
}

HRESULT BasePin::queryPinInfo(PIN_INFO* info) {
  if (!info) return E_POINTER;
  info->pFilter = owner;
  // The caller must release pFilter, or the filter and its pins stay alive.
  owner->addRef();
  info->dir = direction;
  copyWide(info->achName, name, 128);
  return S_OK;
}

HRESULT BasePin::queryDirection(PIN_DIRECTION* d) {
  if (!d) return E_POINTER;
  *d = direction;
  return S_OK;
}

HRESULT BasePin::queryAccept(const AM_MEDIA_TYPE* mt) {
  std::lock_guard<std::recursive_mutex> hold(lock);
  const HRESULT r = checkMediaType(mt);
  // Errors are folded into S_FALSE, so callers must compare with S_OK; a test with SUCCEEDED would
  // accept everything.
  return r == S_OK ? S_OK : S_FALSE;
}

// The public way to getMediaType, which itself takes no lock. The caller frees the type it
// receives.
HRESULT BasePin::proposedMediaType(int32_t position, AM_MEDIA_TYPE* mt) {
  if (!mt) return E_POINTER;
  std::lock_guard<std::recursive_mutex> hold(lock);
  return getMediaType(position, mt);
}

// Records the segment on this pin; passing it downstream takes a call to deliverNewSegment.
HRESULT BasePin::newSegment(REFERENCE_TIME s, REFERENCE_TIME e, double rate) {
  segmentStart = s;
  segmentStop = e;
  segmentRate = rate;
  return S_OK;
}

// The default proposes no types, so connect() without a type ends at position 0 with
// VFW_E_NO_ACCEPTABLE_TYPES unless this is overridden.
HRESULT BasePin::getMediaType(int32_t position, AM_MEDIA_TYPE*) {
  return position < 0 ? E_INVALIDARG : VFW_S_NO_MORE_ITEMS;
}
// This and completeConnect are steps of both connection paths; a failure code from an override
// undoes the connection.
HRESULT BasePin::setMediaType(const AM_MEDIA_TYPE*) { return S_OK; }
HRESULT BasePin::completeConnect(IPin*) { return S_OK; }

BaseInputPin::BaseInputPin(BaseFilter* filter, std::recursive_mutex& lock, const char16_t* name)
    : BasePin(filter, lock, name, PINDIR_INPUT) {}

BaseInputPin::~BaseInputPin() {
  if (allocator) allocator->release();
}

// A null `object` falls through to the base method, which answers E_POINTER.
HRESULT BaseInputPin::queryInterface(const GUID& iid, void** object) {
  if (object && isEqualGUID(iid, IID_IMemInputPin)) {
    *object = static_cast<IMemInputPin*>(this);
    addRef();
    return S_OK;
  }
  return BasePin::queryInterface(iid, object);
}

// The allocator is made at the first request and kept. Its initial reference belongs to the pin;
// the addRef below is the caller's.
HRESULT BaseInputPin::getAllocator(IMemAllocator** out) {
  if (!out) return E_POINTER;
  std::lock_guard<std::recursive_mutex> hold(lock);
  if (!allocator) {
    allocator = new (std::nothrow) MemAllocator(samplesOfferValue);
    if (!allocator) return E_OUTOFMEMORY;
  }
  allocator->addRef();
  *out = allocator;
  return S_OK;
}

HRESULT BaseInputPin::notifyAllocator(IMemAllocator* a, bool) {
  if (!a) return E_POINTER;
  std::lock_guard<std::recursive_mutex> hold(lock);
  // Taken before the old one is released, because agreeAllocator hands back the very allocator
  // that getAllocator gave it, and the order keeps it alive.
  a->addRef();
  if (allocator) allocator->release();
  allocator = a;
  return S_OK;
}

bool BaseInputPin::allocatorProperties(ALLOCATOR_PROPERTIES* props) {
  std::lock_guard<std::recursive_mutex> hold(lock);
  return allocator && SUCCEEDED(allocator->getProperties(props));
}

// Just the gate in front of the data: S_OK means the sample may be processed. During a flush the
// answer is S_FALSE, a success code, so a sender must compare with S_OK to notice that the sample
// was not taken.
HRESULT BaseInputPin::receive(IMediaSample* sample) {
  if (!sample) return E_POINTER;
  if (isFlushing) return S_FALSE;
  if (owner->state() == State_Stopped) return VFW_E_WRONG_STATE;
  return S_OK;
}

HRESULT BaseInputPin::endOfStream() {
  ++endsOfStream;
  return S_OK;
}
HRESULT BaseInputPin::beginFlush() {
  isFlushing = true;
  return S_OK;
}
HRESULT BaseInputPin::endFlush() {
  isFlushing = false;
  return S_OK;
}

BaseOutputPin::BaseOutputPin(BaseFilter* filter, std::recursive_mutex& lock, const char16_t* name)
    : BasePin(filter, lock, name, PINDIR_OUTPUT) {}

BaseOutputPin::~BaseOutputPin() {
  if (allocator) allocator->release();
  if (receiverInput) receiverInput->release();
}

// Asks the receiver for its allocator, lets decideBufferSize set the buffers, tells the receiver
// the choice and commits, so that getDeliveryBuffer works once the connection stands. A receiver
// without IMemInputPin cannot be connected.
HRESULT BaseOutputPin::agreeAllocator(IPin* receiver) {
  IMemInputPin* input = nullptr;
  if (FAILED(receiver->queryInterface(IID_IMemInputPin, reinterpret_cast<void**>(&input)))) return E_NOINTERFACE;
  IMemAllocator* a = nullptr;
  HRESULT r = input->getAllocator(&a);
  if (SUCCEEDED(r)) {
    ALLOCATOR_PROPERTIES request{};
    r = decideBufferSize(a, &request);
    if (SUCCEEDED(r)) r = input->notifyAllocator(a, false);
    if (SUCCEEDED(r)) r = a->commit();
  }
  if (FAILED(r)) {
    if (a) a->release();
    input->release();
    return r;
  }
  // An attempt with an earlier type may have left its pair here, since connect() can come this way
  // several times.
  if (allocator) allocator->release();
  if (receiverInput) receiverInput->release();
  // The references from getAllocator and queryInterface pass to the members, so no further addRef
  // is needed.
  allocator = a;
  receiverInput = input;
  return S_OK;
}

// The members are cleared under the lock but released after it, because a release can reach into
// the peer's filter and its lock. The base method then drops the peer itself.
HRESULT BaseOutputPin::disconnect() {
  IMemAllocator* oldAllocator;
  IMemInputPin* oldInput;
  {
    std::lock_guard<std::recursive_mutex> hold(lock);
    oldAllocator = allocator;
    oldInput = receiverInput;
    allocator = nullptr;
    receiverInput = nullptr;
  }
  if (oldAllocator) {
    // From here getBuffer refuses new samples; those still out hold the allocator until they
    // return.
    oldAllocator->decommit();
    oldAllocator->release();
  }
  if (oldInput) oldInput->release();
  return BasePin::disconnect();
}

HRESULT BaseOutputPin::getDeliveryBuffer(IMediaSample** sample, REFERENCE_TIME* start, REFERENCE_TIME* end,
                                         uint32_t flags) {
  // There is no allocator before a connection has been agreed or after disconnect().
  if (!allocator) return VFW_E_NO_ALLOCATOR;
  return allocator->getBuffer(sample, start, end, flags);
}

// Samples go through the receiver's IMemInputPin, while end of stream, flushes and segments go to
// its IPin. This method takes no lock, and the receiver's answer comes back unchanged.
HRESULT BaseOutputPin::deliver(IMediaSample* sample) {
  if (!receiverInput) return VFW_E_NOT_CONNECTED;
  return receiverInput->receive(sample);
}

HRESULT BaseOutputPin::deliverEndOfStream() { return connected ? connected->endOfStream() : VFW_E_NOT_CONNECTED; }
HRESULT BaseOutputPin::deliverBeginFlush() { return connected ? connected->beginFlush() : VFW_E_NOT_CONNECTED; }
HRESULT BaseOutputPin::deliverEndFlush() { return connected ? connected->endFlush() : VFW_E_NOT_CONNECTED; }
HRESULT BaseOutputPin::deliverNewSegment(REFERENCE_TIME s, REFERENCE_TIME e, double rate) {
  return connected ? connected->newSegment(s, e, rate) : VFW_E_NOT_CONNECTED;
}

// --- the filter

BaseFilter::BaseFilter(const GUID& classId, std::recursive_mutex& lock) : classId(classId), lock(lock) {}

HRESULT BaseFilter::getClassID(GUID* id) {
  if (!id) return E_POINTER;
  *id = classId;
  return S_OK;
}

HRESULT BaseFilter::stop() {
  std::lock_guard<std::recursive_mutex> hold(lock);
  filterState = State_Stopped;
  return S_OK;
}

HRESULT BaseFilter::pause() {
  std::lock_guard<std::recursive_mutex> hold(lock);
  filterState = State_Paused;
  return S_OK;
}

HRESULT BaseFilter::run(REFERENCE_TIME start) {
  std::lock_guard<std::recursive_mutex> hold(lock);
  // A stopped filter passes through paused first. If that fails, neither the start time nor the
  // running state is set. pause() takes the lock a second time, which the recursive mutex allows.
  if (filterState == State_Stopped) {
    const HRESULT r = pause();
    if (FAILED(r)) return r;
  }
  startTime = start;
  filterState = State_Running;
  return S_OK;
}

// The timeout is unused: stop, pause and run above set the state before they return, so there is
// no transition to wait for.
HRESULT BaseFilter::getState(uint32_t, FILTER_STATE* state) {
  if (!state) return E_POINTER;
  *state = filterState;
  return S_OK;
}

HRESULT BaseFilter::joinFilterGraph(IFilterGraph* graph, const char16_t*) {
  std::lock_guard<std::recursive_mutex> hold(lock);
  // Kept without a reference: the graph holds its filters, and a reference back would keep both
  // alive forever. A null graph makes notifyEvent answer S_FALSE.
  filterGraph = graph;
  return S_OK;
}

HRESULT BaseFilter::notifyEvent(int32_t code, intptr_t p1, intptr_t p2) {
  if (!filterGraph) return S_FALSE;
  IMediaEventSink* sink = nullptr;
  // The sink is looked up for each event and released afterwards, so the filter holds no lasting
  // reference to the graph through it.
  if (FAILED(filterGraph->queryInterface(IID_IMediaEventSink, reinterpret_cast<void**>(&sink)))) return S_FALSE;
  const HRESULT r = sink->notify(code, p1, p2);
  sink->release();
  return r;
}

// --- seeking

SeekingPassThru::SeekingPassThru(IUnknown* owner, BasePin* input) : owner(owner), input(input) {}

HRESULT SeekingPassThru::queryInterface(const GUID& iid, void** object) {
  if (!object) return E_POINTER;
  if (isEqualGUID(iid, IID_IMediaSeeking)) {
    *object = static_cast<IMediaSeeking*>(this);
  } else if (isEqualGUID(iid, IID_IMediaPosition)) {
    *object = static_cast<IMediaPosition*>(this);
  } else {
    // Other ids, IUnknown included, go to the owner, so this helper appears as part of that
    // object.
    return owner->queryInterface(iid, object);
  }
  addRef();
  return S_OK;
}

// Asks the pin connected to the input for an interface. The result carries a reference that the
// caller releases; it is null when there is no peer or the peer lacks the interface. It is looked
// up anew for each call because the connection may change in between.
template <typename I>
I* SeekingPassThru::upstream(const GUID& iid) {
  IPin* peer = input->peer();
  I* target = nullptr;
  if (!peer || FAILED(peer->queryInterface(iid, reinterpret_cast<void**>(&target)))) return nullptr;
  return target;
}

// E_NOTIMPL means that nobody upstream can answer; otherwise the upstream result is passed on as
// it is.
HRESULT SeekingPassThru::getDuration(int64_t* duration) {
  IMediaSeeking* s = upstream<IMediaSeeking>(IID_IMediaSeeking);
  if (!s) return E_NOTIMPL;
  const HRESULT r = s->getDuration(duration);
  s->release();
  return r;
}
HRESULT SeekingPassThru::getCurrentPosition(int64_t* position) {
  IMediaSeeking* s = upstream<IMediaSeeking>(IID_IMediaSeeking);
  if (!s) return E_NOTIMPL;
  const HRESULT r = s->getCurrentPosition(position);
  s->release();
  return r;
}
// The overload in seconds goes through IMediaPosition, the int64_t one through IMediaSeeking; a
// peer may offer one without the other.
HRESULT SeekingPassThru::getDuration(double* seconds) {
  IMediaPosition* p = upstream<IMediaPosition>(IID_IMediaPosition);
  if (!p) return E_NOTIMPL;
  const HRESULT r = p->getDuration(seconds);
  p->release();
  return r;
}
HRESULT SeekingPassThru::getCurrentPosition(double* seconds) {
  IMediaPosition* p = upstream<IMediaPosition>(IID_IMediaPosition);
  if (!p) return E_NOTIMPL;
  const HRESULT r = p->getCurrentPosition(seconds);
  p->release();
  return r;
}

// --- persistence

HRESULT PersistStreamBase::load(IStream* stream) {
  if (!stream) return E_POINTER;
  uint8_t field[4];
  uint32_t read = 0;
  // A short read can come with a success code, so the count is checked too.
  if (FAILED(stream->Read(field, 4, &read)) || read != 4) return E_FAIL;
  // The low byte comes first: 02 01 00 00 is version 258. The top byte is widened to unsigned
  // before the shift, since it could otherwise run into the sign bit of int.
  const int32_t version = static_cast<int32_t>(field[0] | field[1] << 8 | field[2] << 16 | uint32_t(field[3]) << 24);
  // Contents written by a newer version are refused before readContents sees them.
  if (version > softwareVersion()) return E_FAIL;
  const HRESULT r = readContents(stream);
  if (SUCCEEDED(r)) dirty = false;
  return r;
}

HRESULT PersistStreamBase::save(IStream* stream, bool clearDirty) {
  if (!stream) return E_POINTER;
  const uint32_t version = static_cast<uint32_t>(softwareVersion());
  // Split by hand into the byte order that load() reads, whatever the host's own order is.
  const uint8_t field[4] = {uint8_t(version), uint8_t(version >> 8), uint8_t(version >> 16), uint8_t(version >> 24)};
  uint32_t written = 0;
  HRESULT r = stream->Write(field, 4, &written);
  if (FAILED(r)) return r;
  // A write that succeeds but takes fewer bytes is reported as a full medium.
  if (written != 4) return STG_E_MEDIUMFULL;
  r = writeContents(stream);
  // With clearDirty false the object stays marked as changed, as suits saving a copy.
  if (SUCCEEDED(r) && clearDirty) dirty = false;
  return r;
}

HRESULT PersistStreamBase::getSizeMax(uint64_t* size) {
  if (!size) return E_POINTER;
  const int64_t contents = contentsSize();
  // A negative contentsSize() counts as failure. Otherwise the 4 bytes of the version field are
  // added: contents of 100 bytes give 104.
  if (contents < 0) return E_FAIL;
  *size = static_cast<uint64_t>(contents) + 4;
  return S_OK;
}

}  // namespace plat::dshow
