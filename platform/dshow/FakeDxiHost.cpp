/*
 * Answers a DXi filter's questions about tempo, meter and time from public fields that a test can
 * set, and logs what the filter sends back. Control starts at queryInterface, where the offers
 * flags decide which interfaces the filter gets to see. The time methods calculate from one
 * constant tempo, so tempoAt and meterAt ignore their position argument. The event list hands out
 * a vector of events, such as dxiNote and dxiRaw build, one for each call of next.
 */
#include "platform/dshow/FakeDxiHost.h"

#include <cmath>

namespace plat::dshow {

HRESULT FakeDxiHost::queryInterface(const GUID& iid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  // IUnknown and the clock share one pointer, the same that context() gives, because COM tells
  // objects apart by their IUnknown address. Each cast picks the subobject of that base. The
  // offline marker has no methods here, so its id answers with the clock pointer.
  if (isEqualGUID(iid, IID_IUnknown) || isEqualGUID(iid, IID_IDxiHostClock))
    *object = static_cast<IDxiHostClock*>(this);
  else if (offersMeter && isEqualGUID(iid, IID_IDxiMeterMap))
    *object = static_cast<IDxiMeterMap*>(this);
  else if (offersConverter && isEqualGUID(iid, IID_IDxiTimeConverter))
    *object = static_cast<IDxiTimeConverter*>(this);
  else if (offersMidiOut && isEqualGUID(iid, IID_IDxiMidiOutSink))
    *object = static_cast<IDxiMidiOutSink*>(this);
  else if (offersPinSink && isEqualGUID(iid, IID_IDxiPinChangeSink))
    *object = static_cast<IDxiPinChangeSink*>(this);
  else if (offersOffline && isEqualGUID(iid, IID_IDxiOfflineMarker))
    *object = static_cast<IDxiHostClock*>(this);
  else
    return E_NOINTERFACE;
  addRef();
  return S_OK;
}

uint32_t FakeDxiHost::release() { return refs.release(this); }

HRESULT FakeDxiHost::ticksPerQuarter(int32_t* ticks) {
  if (!ticks) return E_POINTER;
  *ticks = ticksPerQuarterNote;
  return S_OK;
}

HRESULT FakeDxiHost::ticksToMilliseconds(int64_t ticks, double* milliseconds) {
  // By default 480 ticks give 480 * 60000 / (120 * 480) = 500 ms.
  if (!milliseconds) return E_POINTER;
  *milliseconds = static_cast<double>(ticks) * 60000.0 / (beatsPerMinute * ticksPerQuarterNote);
  return S_OK;
}

HRESULT FakeDxiHost::millisecondsToTicks(double milliseconds, int64_t* ticks) {
  // Rounds to the nearest tick: by default 1 ms is 0.96 ticks and becomes 1.
  if (!ticks) return E_POINTER;
  *ticks = static_cast<int64_t>(std::llround(milliseconds * beatsPerMinute * ticksPerQuarterNote / 60000.0));
  return S_OK;
}

HRESULT FakeDxiHost::tempoAt(int64_t, int32_t* tempo) {
  // The tempo goes out in hundredths of a BPM, so 120.0 becomes 12000.
  if (!tempo) return E_POINTER;
  *tempo = static_cast<int32_t>(std::lround(beatsPerMinute * 100.0));
  return S_OK;
}

HRESULT FakeDxiHost::meterAt(int64_t, int32_t* num, int32_t* power) {
  // The denominator is an exponent of two: 2 means quarters, 3 eighths.
  if (!num || !power) return E_POINTER;
  *num = numerator;
  *power = denominatorPower;
  return S_OK;
}

HRESULT FakeDxiHost::convert(int32_t from, int64_t time, int32_t to, int64_t* result) {
  if (!result) return E_POINTER;
  // By default 44100 * 60 / (120 * 480) = 45.9375 frames per tick, so 480 ticks become 22050
  // frames. Equal formats are refused like unknown ones, with the result left unwritten.
  const double framesPerTick = sampleRate * 60.0 / (beatsPerMinute * ticksPerQuarterNote);
  if (from == kDxiTimeTicks && to == kDxiTimeFrames)
    *result = static_cast<int64_t>(std::llround(static_cast<double>(time) * framesPerTick));
  else if (from == kDxiTimeFrames && to == kDxiTimeTicks)
    *result = static_cast<int64_t>(std::llround(static_cast<double>(time) / framesPerTick));
  else
    return E_INVALIDARG;
  return S_OK;
}

HRESULT FakeDxiHost::midiOut(int64_t ticks, uint32_t message, int32_t kind) {
  midiSent.push_back({ticks, message, kind});
  return S_OK;
}

HRESULT FakeDxiHost::pinsChanging(int32_t phase, IUnknown*, int32_t value) {
  pinChanges.push_back({phase, value});
  return S_OK;
}

HRESULT DxiEventList::queryInterface(const GUID& iid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (!isEqualGUID(iid, IID_IUnknown)) return E_NOINTERFACE;
  *object = static_cast<IDxiHostEventList*>(this);
  addRef();
  return S_OK;
}

uint32_t DxiEventList::release() { return refs.release(this); }

HRESULT DxiEventList::next(DxiHostEvent* event) {
  if (!event) return E_POINTER;
  // Tested before the end of the list, so an okCount equal to the number of events gives the
  // failure instead of S_FALSE. The index stays put, so later calls fail too.
  if (FAILED(failAfter) && nextIndex >= okCount) return failAfter;
  if (nextIndex >= events.size()) return S_FALSE;
  *event = events[nextIndex++];
  return S_OK;
}

DxiHostEvent dxiNote(int32_t ticks, uint8_t channel, uint8_t key, uint8_t velocity, int32_t duration) {
  DxiHostEvent e{};
  e.time = ticks;
  e.kind = kDxiNote;
  e.channel = channel;
  e.duration = duration;
  e.data[0] = key;
  e.data[1] = velocity;
  return e;
}

DxiHostEvent dxiRaw(int32_t ticks, uint8_t status, uint8_t data1, uint8_t data2) {
  DxiHostEvent e{};
  e.time = ticks;
  e.kind = kDxiRawMidi;
  // Status 0x93 gives channel 3, while data[0] keeps the whole byte.
  e.channel = status & 0x0F;
  e.data[0] = status;
  e.data[1] = data1;
  e.data[2] = data2;
  return e;
}

}  // namespace plat::dshow
