/*
 * Presents a VST instrument as a DirectShow filter with one input pin and a set of output pins.
 * The input is connected first: its format is stored in the filter, sets the host's sample rate
 * and block size, and decides what the outputs accept. Samples go from the input pin to the
 * filter's receive, while end of stream, flushes and new segments are passed straight to the
 * connected outputs. Filter and pins share one recursive lock, and the filter owns the host, the
 * parameters and its references to the pins.
 */
#include "dxi/DxiFilter.h"

#include <cstring>
#include <new>

#include "dxi/DxiAutomation.h"
#include "dxi/DxiMidiNames.h"

// A new length clears the samples, an unchanged one keeps them. `stereo` has to be set before,
// since a mono buffer leaves `right` empty.
void DxiChannelBuffer::resize(int32_t frames) {
  if (frames == this->frames()) return;
  left.assign(static_cast<size_t>(frames), 0.0f);
  right.assign(stereo ? static_cast<size_t>(frames) : 0, 0.0f);
}

// --- input pin

DxiInputPin::DxiInputPin(DxiFilter* filter, std::recursive_mutex& lock)
    : BaseInputPin(filter, lock, u"Input"), dxi(filter) {}

HRESULT DxiInputPin::checkMediaType(const AM_MEDIA_TYPE* type) {
  // A nested call while a check is running is accepted at once, so the check cannot recurse.
  if (checking) return S_OK;
  const HRESULT accepted = DxiFilter::checkAcceptedType(type);
  if (accepted != S_OK) return accepted;
  checking = true;
  const WAVEFORMATEX* w = plat::dshow::waveFormat(*type);
  HRESULT r = S_OK;
  for (int32_t i = 0; i < dxi->outputs && r == S_OK; ++i) {
    DxiOutputPin* out = dxi->pins[i];
    if (!out->isConnected()) continue;
    const WAVEFORMATEX* o = plat::dshow::waveFormat(out->mediaType());
    if (!o || o->nSamplesPerSec != w->nSamplesPerSec) r = VFW_E_TYPE_NOT_ACCEPTED;
  }
  const int32_t inputs = dxi->host->effect()->numInputs;
  // An instrument without inputs still takes a stereo stream: numInputs 0 is read as 2 channels.
  if (r == S_OK && w->nChannels != (inputs > 0 ? inputs : 2)) r = VFW_E_TYPE_NOT_ACCEPTED;
  checking = false;
  return r;
}

HRESULT DxiInputPin::setMediaType(const AM_MEDIA_TYPE* type) { return dxi->setMediaType(PINDIR_INPUT, type); }

// Outputs connected earlier were agreed against the former input format. Each is checked again
// against the one setMediaType stored, and one that no longer fits is reconnected through the
// graph; outside a graph that is an error.
HRESULT DxiInputPin::completeConnect(IPin*) {
  for (int32_t i = 0; i < dxi->outputs; ++i) {
    DxiOutputPin* out = dxi->pins[i];
    if (!out->isConnected()) continue;
    const WAVEFORMATEX* o = plat::dshow::waveFormat(out->mediaType());
    const bool matches = out->checkMediaType(&out->mediaType()) == S_OK && o &&
                         o->nSamplesPerSec == dxi->format.nSamplesPerSec;
    if (matches) continue;
    if (!dxi->graph()) return VFW_E_NOT_IN_GRAPH;
    const HRESULT r = dxi->graph()->reconnect(out);
    if (FAILED(r)) return r;
  }
  return S_OK;
}

namespace {
// Unconnected pins are skipped. The first failure ends the loop, so later pins do not get the call
// and the input pin's own base step does not run.
template <typename Step>
HRESULT toEveryOutput(DxiFilter* filter, Step step) {
  for (int32_t i = 0; i < filter->outputPinCount(); ++i) {
    DxiOutputPin* out = filter->outputPin(i);
    if (!out->isConnected()) continue;
    const HRESULT r = step(out);
    if (FAILED(r)) return r;
  }
  return S_OK;
}
}  // namespace

// End of stream goes downstream at once: an instrument with sound in stop gets no tail rendered.
HRESULT DxiInputPin::endOfStream() {
  std::lock_guard<std::recursive_mutex> hold(lock);
  const HRESULT r = toEveryOutput(dxi, [](DxiOutputPin* p) { return p->deliverEndOfStream(); });
  if (FAILED(r)) return r;
  return BaseInputPin::endOfStream();
}

HRESULT DxiInputPin::beginFlush() {
  std::lock_guard<std::recursive_mutex> hold(lock);
  const HRESULT r = toEveryOutput(dxi, [](DxiOutputPin* p) { return p->deliverBeginFlush(); });
  if (FAILED(r)) return r;
  return BaseInputPin::beginFlush();
}

HRESULT DxiInputPin::endFlush() {
  std::lock_guard<std::recursive_mutex> hold(lock);
  const HRESULT r = toEveryOutput(dxi, [](DxiOutputPin* p) { return p->deliverEndFlush(); });
  if (FAILED(r)) return r;
  return BaseInputPin::endFlush();
}

HRESULT DxiInputPin::newSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) {
  std::lock_guard<std::recursive_mutex> hold(lock);
  const HRESULT r = toEveryOutput(dxi, [&](DxiOutputPin* p) { return p->deliverNewSegment(start, stop, rate); });
  if (FAILED(r)) return r;
  return BaseInputPin::newSegment(start, stop, rate);
}

HRESULT DxiInputPin::receive(IMediaSample* sample) {
  const HRESULT r = BaseInputPin::receive(sample);
  // Anything but S_OK, success codes such as S_FALSE included, ends the sample here before the
  // filter sees it.
  if (r != S_OK) return r;
  return dxi->receive(sample);
}

// --- output pins

DxiOutputPin::DxiOutputPin(DxiFilter* filter, std::recursive_mutex& lock, const char16_t* name, int32_t key,
                           bool stereo)
    : BaseOutputPin(filter, lock, name), dxi(filter), pinKey(key), stereo(stereo) {}

DxiOutputPin::~DxiOutputPin() { delete seeking; }

HRESULT DxiOutputPin::queryInterface(const GUID& iid, void** object) {
  if (object && (isEqualGUID(iid, IID_IMediaSeeking) || isEqualGUID(iid, IID_IMediaPosition))) {
    std::lock_guard<std::recursive_mutex> hold(lock);
    // Made at the first request and kept for the pin's life; it passes seeking on by way of the
    // input pin.
    if (!seeking) seeking = new (std::nothrow) plat::dshow::SeekingPassThru(static_cast<IPin*>(this), dxi->input);
    if (!seeking) return E_OUTOFMEMORY;
    return seeking->queryInterface(iid, object);
  }
  return BaseOutputPin::queryInterface(iid, object);
}

uint32_t DxiOutputPin::addRef() {
  std::lock_guard<std::recursive_mutex> hold(lock);
  return ++refs;
}

uint32_t DxiOutputPin::release() {
  uint32_t left;
  {
    std::lock_guard<std::recursive_mutex> hold(lock);
    left = --refs;
  }
  // `left` is a copy because `refs` goes with the object, and the deletion waits until the lock is
  // given up.
  if (left == 0) delete this;
  return left;
}

HRESULT DxiOutputPin::checkMediaType(const AM_MEDIA_TYPE* type) {
  const HRESULT accepted = DxiFilter::checkAcceptedType(type);
  if (accepted != S_OK) return accepted;
  if (!dxi->input->isConnected()) return VFW_E_NOT_CONNECTED;
  const WAVEFORMATEX* w = plat::dshow::waveFormat(*type);
  if (w->nSamplesPerSec != dxi->format.nSamplesPerSec) return VFW_E_TYPE_NOT_ACCEPTED;
  if (w->nChannels != (stereo ? 2 : 1)) return VFW_E_TYPE_NOT_ACCEPTED;
  return S_OK;
}

HRESULT DxiOutputPin::getMediaType(int32_t position, AM_MEDIA_TYPE* type) {
  if (position < 0) return E_INVALIDARG;
  if (position > 0) return VFW_S_NO_MORE_ITEMS;
  if (!dxi->input->isConnected()) return VFW_E_NOT_CONNECTED;
  if (!plat::dshow::copyMediaType(type, dxi->input->mediaType())) return E_OUTOFMEMORY;
  // The input's format fields as they are; a stereo or mono pin then checks the channel count.
  auto* w = reinterpret_cast<WAVEFORMATEX*>(type->pbFormat);
  if (w) *w = dxi->format;
  return S_OK;
}

HRESULT DxiOutputPin::setMediaType(const AM_MEDIA_TYPE* type) {
  if (!dxi->input->isConnected()) return VFW_E_NOT_CONNECTED;
  return dxi->setMediaType(PINDIR_OUTPUT, type);
}

HRESULT DxiOutputPin::decideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) {
  if (!dxi->input->isConnected()) return VFW_E_NOT_CONNECTED;
  if (!dxi->input->allocatorProperties(request)) return VFW_E_NO_ALLOCATOR;
  bool anyStereo = false;
  for (int32_t i = 0; i < dxi->outputs; ++i) anyStereo = anyStereo || dxi->pins[i]->isStereo();
  // A mono input of 512 float frames fills 2048 bytes, but a stereo output needs 4096 for the same
  // frames. One stereo pin among the outputs doubles the request for each of them.
  if (dxi->format.nChannels == 1 && anyStereo) request->cbBuffer *= 2;
  ALLOCATOR_PROPERTIES actual{};
  const HRESULT r = allocator->setProperties(request, &actual);
  *request = actual;
  return r;
}

// --- the filter

DxiFilter::DxiFilter(DxiVstHost* host, const GUID& classId, const GUID& pageId, HRESULT* result, bool synth)
    : BaseFilter(classId, lockStore), synth(synth), host(host), pageId(pageId) {
  plat::com::serverObjectCreated();
  HRESULT dummy;
  // `result` may be null, so errors go to a dummy then. An early return below leaves the object
  // partly built: the creator has to look at the code, and the destructor has to cope with a null
  // input.
  HRESULT& code = result ? *result : dummy;
  code = S_OK;
  std::memset(transforms, 0, sizeof transforms);
  for (auto& entry : transforms) entry[0] = 255;
  AEffect* effect = host->effect();
  params = new (std::nothrow) DxiAutomation(static_cast<IBaseFilter*>(this), effect);
  input = new (std::nothrow) DxiInputPin(this, lockStore);
  // VstEvents ends in a short pointer array, so room for kEventBlock more pointers is allocated
  // behind it in the same block.
  eventBlock = static_cast<VstEvents*>(
      ::operator new(sizeof(VstEvents) + sizeof(VstEvent*) * kEventBlock, std::nothrow));
  if (!params || !input || !eventBlock) {
    code = E_OUTOFMEMORY;
    return;
  }
  eventBlock->numEvents = 0;
  eventBlock->reserved = 0;
  const int32_t count = host->outputPinCount();
  for (int32_t i = 0; i < count; ++i) {
    const HRESULT r = addOutputPin(nullptr, nullptr);
    if (FAILED(r)) {
      code = r;
      return;
    }
  }
  inputBuffer.stereo = effect->numInputs == 0 || effect->numInputs == 2;
  int32_t channel = 0;
  for (int32_t i = 0; i < outputs; ++i) {
    outputBuffers[i].stereo = pins[i]->isStereo();
    // A negative channel from the host means the next free one: stereo, mono, stereo without given
    // channels start at 0, 2 and 3. A given channel also moves the count for the pins after it.
    outputBuffers[i].firstChannel = host->outputPinChannel(i) >= 0 ? host->outputPinChannel(i) : channel;
    channel = outputBuffers[i].firstChannel + (outputBuffers[i].stereo ? 2 : 1);
  }
  inputPointers.assign(static_cast<size_t>(std::max(2, effect->numInputs)), nullptr);
  outputPointers.assign(static_cast<size_t>(std::max(2, effect->numOutputs)), nullptr);
  hostQueue.reserve(256);
  sendQueue.reserve(256 + 96);
}

DxiFilter::~DxiFilter() {
  // removeOutputPins refuses while a pin is connected, so the pins are disconnected first. The
  // host is deleted after `params`, which holds the effect pointer taken from it.
  for (int32_t i = 0; i < outputs; ++i) pins[i]->disconnect();
  removeOutputPins();
  if (input) {
    input->disconnect();
    delete input;
  }
  delete params;
  delete host;
  ::operator delete(eventBlock);
  plat::com::serverObjectDestroyed();
}

// IUnknown and IBaseFilter give the same pointer, as COM identity asks. IPersist goes through
// IBaseFilter because IPersistStream derives from it too. The parameter interfaces point into
// `params`, whose count is the filter's, so the one addRef at the end fits them as well.
HRESULT DxiFilter::queryInterface(const GUID& iid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (isEqualGUID(iid, IID_IUnknown) || isEqualGUID(iid, IID_IBaseFilter))
    *object = static_cast<IBaseFilter*>(this);
  else if (isEqualGUID(iid, IID_IPersist))
    *object = static_cast<IPersist*>(static_cast<IBaseFilter*>(this));
  else if (isEqualGUID(iid, IID_IPersistStream))
    *object = static_cast<IPersistStream*>(this);
  else if (isEqualGUID(iid, IID_ISpecifyPropertyPages))
    *object = static_cast<ISpecifyPropertyPages*>(this);
  else if (isEqualGUID(iid, IID_IAMovieSetup))
    *object = static_cast<IAMovieSetup*>(this);
  else if (isEqualGUID(iid, IID_IDxiFilterIdentity))
    *object = static_cast<IDxiFilterIdentity*>(this);
  else if (params && isEqualGUID(iid, IID_IMediaParams))
    *object = static_cast<IMediaParams*>(params);
  else if (params && isEqualGUID(iid, IID_IMediaParamInfo))
    *object = static_cast<IMediaParamInfo*>(params);
  else if (params && isEqualGUID(iid, IID_IMediaParamsSetUICallback))
    *object = static_cast<IMediaParamsSetUICallback*>(params);
  else if (params && isEqualGUID(iid, IID_IMediaParamsUICallback))
    *object = static_cast<IMediaParamsUICallback*>(params);
  else
    return E_NOINTERFACE;
  addRef();
  return S_OK;
}

uint32_t DxiFilter::addRef() { return refs.add(); }

uint32_t DxiFilter::release() { return refs.release(this); }

int32_t DxiFilter::pinCount() { return outputs + 1; }

IPin* DxiFilter::pinAt(int32_t index) {
  if (index == 0) return input;
  if (index >= 1 && index <= outputs) return pins[index - 1];
  return nullptr;
}

HRESULT DxiFilter::stop() {
  std::lock_guard<std::recursive_mutex> hold(lock);
  // A filter already stopped returns here, so the host is not suspended twice.
  if (filterState == State_Stopped) return S_OK;
  const HRESULT r = BaseFilter::stop();
  host->suspend();
  return r;
}

HRESULT DxiFilter::pause() {
  std::lock_guard<std::recursive_mutex> hold(lock);
  // Read before the base class changes it: the host resumes only when coming from stopped, not
  // when a running filter is paused.
  const FILTER_STATE previous = filterState;
  const HRESULT r = BaseFilter::pause();
  if (previous == State_Stopped && SUCCEEDED(r)) host->resume();
  // With no input connected no sample will arrive, so the outputs get their end of stream now.
  // endOfStream takes the lock again, which is why it must be recursive.
  if (!input->isConnected()) input->endOfStream();
  return r;
}

HRESULT DxiFilter::run(REFERENCE_TIME start) {
  std::lock_guard<std::recursive_mutex> hold(lock);
  const HRESULT r = BaseFilter::run(start);
  if (!input->isConnected()) input->endOfStream();
  return r;
}

HRESULT DxiFilter::getPages(CAUUID* pages) {
  if (!pages) return E_POINTER;
  // Set first, so a failed allocation leaves an empty list. The caller frees the array with
  // CoTaskMemFree.
  pages->cElems = 0;
  pages->pElems = static_cast<GUID*>(CoTaskMemAlloc(sizeof(GUID)));
  if (!pages->pElems) return E_OUTOFMEMORY;
  pages->pElems[0] = pageId;
  pages->cElems = 1;
  return S_OK;
}

HRESULT DxiFilter::checkAcceptedType(const AM_MEDIA_TYPE* type) {
  if (!type) return E_POINTER;
  if (!isEqualGUID(type->majortype, MEDIATYPE_Audio) || type->bTemporalCompression) return VFW_E_TYPE_NOT_ACCEPTED;
  const WAVEFORMATEX* w = plat::dshow::waveFormat(*type);
  // The tag itself has to be IEEE float: WAVE_FORMAT_EXTENSIBLE is refused even when it carries
  // 32-bit floats.
  if (!w || w->wFormatTag != WAVE_FORMAT_IEEE_FLOAT || w->wBitsPerSample != 32) return VFW_E_TYPE_NOT_ACCEPTED;
  return S_OK;
}

HRESULT DxiFilter::setMediaType(PIN_DIRECTION direction, const AM_MEDIA_TYPE* type) {
  std::lock_guard<std::recursive_mutex> hold(lock);
  const WAVEFORMATEX* w = plat::dshow::waveFormat(*type);
  if (!w) return VFW_E_TYPE_NOT_ACCEPTED;
  // An output pin's type is not stored; its call applies the input's format and block size once
  // more.
  if (direction == PINDIR_INPUT) format = *w;
  if (params) params->setSampleRate(static_cast<int32_t>(format.nSamplesPerSec));
  host->setSampleRate(static_cast<float>(format.nSamplesPerSec));
  ALLOCATOR_PROPERTIES props{};
  int32_t blockSize = 65535;
  // The frames one buffer of the input's allocator holds: 4096 bytes at 8 a frame are 512. Without
  // an allocator the 65535 stays. A zero block align, or a buffer shorter than one frame, gives 0,
  // and the channel buffers are then left as they are.
  if (input->allocatorProperties(&props)) blockSize = format.nBlockAlign ? props.cbBuffer / format.nBlockAlign : 0;
  if (blockSize <= 0) return S_OK;
  host->setBlockSize(blockSize);
  inputBuffer.resize(blockSize);
  for (int32_t i = 0; i < outputs; ++i) outputBuffers[i].resize(blockSize);
  spare.assign(static_cast<size_t>(blockSize), 0.0f);
  scratchFrames = blockSize;
  return S_OK;
}

// Announces a change before it is made, with 1 as the first argument where pinsChanged passes 2
// afterwards. A failure from the sink stops addOutputPin or removeOutputPins before they touch the
// pins.
HRESULT DxiFilter::pinsChanging(int32_t count) {
  if (!hostConnected) return S_OK;
  if (!pinSink) return E_FAIL;
  return pinSink->pinsChanging(1, static_cast<IBaseFilter*>(this), count);
}

HRESULT DxiFilter::pinsChanged(int32_t value) {
  notifyEvent(EC_GRAPH_CHANGED, 0, 0);
  if (!hostConnected) return S_OK;
  if (!pinSink) return E_FAIL;
  return pinSink->pinsChanging(2, static_cast<IBaseFilter*>(this), value);
}

HRESULT DxiFilter::addOutputPin(const char16_t* name, int32_t* key) {
  std::lock_guard<std::recursive_mutex> hold(lock);
  if (outputs >= kMaxOutputPins) return E_OUTOFMEMORY;
  HRESULT r = pinsChanging(outputs + 1);
  if (FAILED(r)) return r;
  char16_t wide[256];
  if (!name) {
    char narrow[64];
    host->outputPinName(outputs, narrow);
    plat::dshow::widenText(wide, narrow, 256);
    name = wide;
  }
  auto* pin = new (std::nothrow) DxiOutputPin(this, lockStore, name, nextKey, host->outputPinIsStereo(outputs));
  if (!pin) return E_OUTOFMEMORY;
  pins[outputs] = pin;  // the filter's reference
  if (key) *key = nextKey;
  // removeOutputPins does not turn this back, so a key is not given out twice although the indices
  // start again at 0.
  ++nextKey;
  ++outputs;
  return pinsChanged(outputs);
}

HRESULT DxiFilter::removeOutputPins() {
  std::lock_guard<std::recursive_mutex> hold(lock);
  HRESULT r = pinsChanging(0);
  if (FAILED(r)) return r;
  // The pins are checked before the first one is released, so either all go or none.
  for (int32_t i = 0; i < outputs; ++i)
    if (pins[i]->isConnected()) return E_UNEXPECTED;
  for (int32_t i = 0; i < outputs; ++i) {
    // Gives up the filter's reference only; a pin still referenced elsewhere lives until its last
    // release.
    pins[i]->release();
    pins[i] = nullptr;
  }
  outputs = 0;
  return pinsChanged(0);
}

// Searches by key, which stays with a pin, not by index. The pin is returned without a new
// reference, and an unknown key gives null.
DxiOutputPin* DxiFilter::findOutputPin(int32_t key) {
  std::lock_guard<std::recursive_mutex> hold(lock);
  for (int32_t i = 0; i < outputs; ++i)
    if (pins[i]->key() == key) return pins[i];
  return nullptr;
}
