/*
 * Turns host automation into parameter changes on the instrument, with one envelope per parameter.
 * The host's segments enter through AddEnvelope; nextChangeTime then finds the frames at which a
 * block is to be split, and applyAt evaluates the envelopes there and passes on the values that
 * changed. Values set directly, or by the editor through ParamsChanged, go into the same envelopes
 * and hold until a segment takes over; during a capture they hide the segments. Each envelope has
 * its own lock, the host's callback has another, and the reference count is the owner's.
 */
#include "dxi/DxiAutomation.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "platform/com/ComServer.h"
#include "platform/dshow/BaseClasses.h"

namespace {
constexpr double kUnits = 10000000.0;  // 100-ns units per second

// Adding a half before the cast rounds to the nearest frame: 200000 units (20 ms) at 44100 frames
// a second are 200000 * 0.00441 = 882 frames.
int64_t toFrames(REFERENCE_TIME t, double framesPer100ns) {
  return static_cast<int64_t>(static_cast<double>(t) * framesPer100ns + 0.5);
}
}  // namespace

// --- the envelope

void DxiEnvelope::add(const MP_ENVELOPE_SEGMENT* added, uint32_t n) {
  std::lock_guard<std::mutex> hold(lock);
  segments.insert(segments.end(), added, added + n);
  // The binary search in find relies on this order. The sort is stable, so of several segments
  // with the same start the one added last stays last, and find picks that one.
  std::stable_sort(segments.begin(), segments.end(),
                   [](const MP_ENVELOPE_SEGMENT& a, const MP_ENVELOPE_SEGMENT& b) { return a.rtStart < b.rtStart; });
  auto same = [](const MP_ENVELOPE_SEGMENT& a, const MP_ENVELOPE_SEGMENT& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
  };
  segments.erase(std::unique(segments.begin(), segments.end(), same), segments.end());
}

void DxiEnvelope::flush(REFERENCE_TIME start, REFERENCE_TIME end) {
  std::lock_guard<std::mutex> hold(lock);
  // Both comparisons are strict, so a segment that only touches the range stays: 10 to 20 survives
  // a flush of 20 to 30. A partly overlapping segment goes as a whole.
  std::erase_if(segments, [&](const MP_ENVELOPE_SEGMENT& s) { return s.rtEnd > start && s.rtStart < end; });
  // With the last segment gone, the value reached so far is latched as a set value and holds until
  // a new segment covers the evaluated time. After set or during a capture, setValue already rules
  // and must not be overwritten.
  if (segments.empty() && !setFlag && !captured) {
    setValue = current;
    setFlag = true;
  }
}

// The caller holds the lock. Picks the last segment that starts at or before `t`, even when `t`
// lies in the gap behind it: with segments 0 to 10 and 20 to 30, time 15 gives the first and 35
// the second. Null before the first start.
const MP_ENVELOPE_SEGMENT* DxiEnvelope::find(REFERENCE_TIME t) const {
  if (segments.empty()) return nullptr;
  if (t >= segments.back().rtEnd) return &segments.back();
  auto after = std::upper_bound(segments.begin(), segments.end(), t,
                                [](REFERENCE_TIME v, const MP_ENVELOPE_SEGMENT& s) { return v < s.rtStart; });
  if (after == segments.begin()) return nullptr;
  return &*(after - 1);
}

void DxiEnvelope::evaluate(REFERENCE_TIME t) {
  std::lock_guard<std::mutex> hold(lock);
  const MP_ENVELOPE_SEGMENT* s = find(t);
  if (!s) return;
  // Past its end a segment leaves its last value in `current` but does not touch setFlag, so a
  // value set after that end stays in force.
  if (t > s->rtEnd) {
    current = s->valEnd;
  } else {
    setFlag = false;
    const double a = static_cast<double>(s->valEnd) - s->valStart;
    const double length = static_cast<double>(s->rtEnd - s->rtStart) / kUnits;
    // A segment of no length has already reached its end.
    const double d = length > 0.0 ? (static_cast<double>(t - s->rtStart) / kUnits) / length : 1.0;
    double v;
    // `a` is the rise and `d` the share of the time that has passed. For a rise from 0 to 1, d =
    // 0.5 gives 0.5 on the linear and sine curves, 0.25 on the square and 0.75 on the inverse
    // square.
    switch (s->iCurve) {
      case MP_CURVE_JUMP:
        v = s->valStart;
        break;
      case MP_CURVE_LINEAR:
        v = s->valStart + a * d;
        break;
      case MP_CURVE_SQUARE:
        v = s->valStart + a * d * d;
        break;
      case MP_CURVE_INVSQUARE:
        v = s->valEnd - a * (1.0 - d) * (1.0 - d);
        break;
      default:
        v = s->valStart + a * (std::sin(M_PI * (d - 0.5)) + 1.0) / 2.0;
        break;
    }
    current = static_cast<float>(v);
  }
  // `s` points into the vector, so its index is taken before erase shifts the elements. Once
  // dropped, earlier segments are not found again if time steps back; `current` then stays as it
  // is.
  const auto first = segments.begin() + (s - segments.data());
  if (first != segments.begin()) segments.erase(segments.begin(), first);
}

// While a capture is on, evaluate keeps `current` moving underneath. If it cleared setFlag
// meanwhile, the value returns to the envelope when the capture ends.
float DxiEnvelope::effectiveValue() {
  std::lock_guard<std::mutex> hold(lock);
  return setFlag || captured ? setValue : current;
}

// setFlag stays on until evaluate lands inside a segment, both ends included.
void DxiEnvelope::set(float value) {
  std::lock_guard<std::mutex> hold(lock);
  current = value;
  setValue = value;
  setFlag = true;
}

void DxiEnvelope::setCaptured(bool on) {
  std::lock_guard<std::mutex> hold(lock);
  captured = on;
}

bool DxiEnvelope::isCaptured() {
  std::lock_guard<std::mutex> hold(lock);
  return captured;
}

size_t DxiEnvelope::segmentCount() {
  std::lock_guard<std::mutex> hold(lock);
  return segments.size();
}

int64_t DxiEnvelope::nextEdge(int64_t from, int64_t to, double framesPer100ns) {
  std::lock_guard<std::mutex> hold(lock);
  int64_t best = to;
  for (const MP_ENVELOPE_SEGMENT& s : segments) {
    for (const int64_t edge : {toFrames(s.rtStart, framesPer100ns), toFrames(s.rtEnd, framesPer100ns)})
      if (edge >= from && edge < best) best = edge;
  }
  return best;
}

void DxiEnvelope::reset(float value) {
  std::lock_guard<std::mutex> hold(lock);
  segments.clear();
  current = setValue = value;
  setFlag = true;
  captured = false;
}

// --- the automation object

DxiAutomation::DxiAutomation(IUnknown* owner, AEffect* instrument)
    : owner(owner), instrument(instrument), count(static_cast<uint32_t>(std::max(0, instrument->numParams))) {
  infos.resize(count);
  // Plain arrays, because a mutex or an atomic can be neither copied nor moved, which a vector
  // needs in order to resize.
  envelopes.reset(new DxiEnvelope[count]);
  applied.reset(new std::atomic<float>[count]);
  for (uint32_t k = 0; k < count; ++k) {
    const float value = instrument->getParameter(instrument, static_cast<int32_t>(k));
    envelopes[k].reset(value);
    // Starting from the instrument's own value keeps the first applyAt from sending parameters
    // that have not changed.
    applied[k].store(value, std::memory_order_relaxed);
    char name[256] = {}, unit[256] = {};
    instrument->dispatcher(instrument, effGetParamName, static_cast<int32_t>(k), 0, name, 0.0f);
    instrument->dispatcher(instrument, effGetParamLabel, static_cast<int32_t>(k), 0, unit, 0.0f);
    name[sizeof name - 1] = unit[sizeof unit - 1] = 0;
    char label[320];
    std::snprintf(label, sizeof label, "(%03u)%s", k + 1, name);
    MP_PARAMINFO& info = infos[k];
    info.mpType = MPT_FLOAT;
    info.mopCaps = MP_CURVE_JUMP | MP_CURVE_LINEAR | MP_CURVE_SQUARE | MP_CURVE_INVSQUARE | MP_CURVE_SINE;
    info.mpdMinValue = 0.0f;
    info.mpdMaxValue = 1.0f;
    info.mpdNeutralValue = value;
    plat::dshow::widenText(info.szUnitText, unit, 32);
    plat::dshow::widenText(info.szLabel, label, 32);
  }
}

DxiAutomation::~DxiAutomation() {
  if (hostCallback) hostCallback->release();
}

// Only IUnknown is answered here. addRef goes to the owner, so a pointer to this object keeps the
// owner alive.
HRESULT DxiAutomation::queryInterface(const GUID& iid, void** object) {
  if (!object) return E_POINTER;
  if (isEqualGUID(iid, IID_IUnknown)) {
    *object = static_cast<IMediaParams*>(this);
    addRef();
    return S_OK;
  }
  return owner->queryInterface(iid, object);
}

HRESULT DxiAutomation::GetParamCount(uint32_t* out) {
  if (!out) return E_POINTER;
  *out = count;
  return S_OK;
}

HRESULT DxiAutomation::GetParamInfo(uint32_t index, MP_PARAMINFO* info) {
  if (index >= count) return E_INVALIDARG;
  if (!info) return E_POINTER;
  *info = infos[index];
  return S_OK;
}

HRESULT DxiAutomation::GetParamText(uint32_t index, char16_t** text) {
  if (index >= count) return E_INVALIDARG;
  if (!text) return E_POINTER;
  char name[256] = {}, unit[256] = {};
  instrument->dispatcher(instrument, effGetParamName, static_cast<int32_t>(index), 0, name, 0.0f);
  instrument->dispatcher(instrument, effGetParamLabel, static_cast<int32_t>(index), 0, unit, 0.0f);
  name[49] = unit[49] = 0;
  const size_t nameLength = std::strlen(name), unitLength = std::strlen(unit);
  // Name, zero, unit, zero and a closing zero: "Cutoff" and "Hz" take 6 + 1 + 2 + 1 + 1 = 11
  // characters. The caller frees the block with CoTaskMemFree.
  const size_t total = nameLength + 1 + unitLength + 1 + 1;
  auto* wide = static_cast<char16_t*>(CoTaskMemAlloc(total * sizeof(char16_t)));
  if (!wide) return E_OUTOFMEMORY;
  size_t at = 0;
  for (size_t i = 0; i < nameLength; ++i) wide[at++] = static_cast<unsigned char>(name[i]);
  wide[at++] = 0;
  for (size_t i = 0; i < unitLength; ++i) wide[at++] = static_cast<unsigned char>(unit[i]);
  wide[at++] = 0;
  wide[at] = 0;
  *text = wide;
  return S_OK;
}

HRESULT DxiAutomation::GetNumTimeFormats(uint32_t* n) {
  if (!n) return E_POINTER;
  *n = 1;
  return S_OK;
}

HRESULT DxiAutomation::GetSupportedTimeFormat(uint32_t index, GUID* format) {
  if (!format) return E_POINTER;
  if (index != 0) return E_INVALIDARG;
  *format = GUID_TIME_REFERENCE;
  return S_OK;
}

HRESULT DxiAutomation::GetCurrentTimeFormat(GUID* format, uint32_t*) {
  if (!format) return E_POINTER;
  *format = GUID_TIME_REFERENCE;
  return S_OK;
}

HRESULT DxiAutomation::GetParam(uint32_t index, float* value) {
  if (index >= count) return E_INVALIDARG;
  if (!value) return E_POINTER;
  *value = envelopes[index].effectiveValue();
  return S_OK;
}

HRESULT DxiAutomation::SetParam(uint32_t index, float value) {
  if (index >= count) return E_INVALIDARG;
  if (apply.load(std::memory_order_relaxed)) instrument->setParameter(instrument, static_cast<int32_t>(index), value);
  // Recorded so that the next applyAt sees no change and does not send the value again. The apply
  // flag governs the direct call above; applyAt does not look at it.
  applied[index].store(value, std::memory_order_relaxed);
  envelopes[index].set(value);
  return S_OK;
}

HRESULT DxiAutomation::AddEnvelope(uint32_t index, uint32_t n, const MP_ENVELOPE_SEGMENT* segments) {
  if (index >= count && index != DWORD_ALLPARAMS) return E_INVALIDARG;
  if (n == 0) return S_OK;
  if (!segments) return E_POINTER;
  forEnvelopes(index, [&](DxiEnvelope& e) { e.add(segments, n); });
  return S_OK;
}

HRESULT DxiAutomation::FlushEnvelope(uint32_t index, REFERENCE_TIME start, REFERENCE_TIME end) {
  if ((index >= count && index != DWORD_ALLPARAMS) || start > end) return E_INVALIDARG;
  forEnvelopes(index, [&](DxiEnvelope& e) { e.flush(start, end); });
  return S_OK;
}

HRESULT DxiAutomation::SetTimeFormat(const GUID& format, uint32_t) {
  return isEqualGUID(format, GUID_TIME_REFERENCE) ? S_OK : E_INVALIDARG;
}

HRESULT DxiAutomation::SetUICallback(IMediaParamsUICallback* callback) {
  // The new reference is taken before the old one is released, so setting the same callback again
  // cannot free it. The release waits until the lock is given up, because it can run host code
  // that calls back in here.
  if (callback) callback->addRef();
  IMediaParamsUICallback* previous;
  {
    std::lock_guard<std::mutex> hold(callbackLock);
    previous = hostCallback;
    hostCallback = callback;
  }
  if (previous) previous->release();
  return S_OK;
}

namespace {
// Calls the host's callback without holding the lock, so the callback may itself call
// SetUICallback; the extra reference keeps the target alive if it is replaced meanwhile.
// `callback` is a reference to the member, so the pointer is read under the lock.
template <typename Call>
HRESULT passOn(std::mutex& lock, IMediaParamsUICallback* const& callback, Call call) {
  IMediaParamsUICallback* target;
  {
    std::lock_guard<std::mutex> hold(lock);
    target = callback;
    if (target) target->addRef();
  }
  if (!target) return S_OK;
  const HRESULT r = call(target);
  target->release();
  return r;
}
}  // namespace

HRESULT DxiAutomation::ParamsBeginCapture(const uint32_t* indices, uint32_t n) {
  if (!indices && n) return E_POINTER;
  for (uint32_t i = 0; i < n; ++i)
    if (indices[i] < count) envelopes[indices[i]].setCaptured(true);
  return passOn(callbackLock, hostCallback, [&](IMediaParamsUICallback* c) { return c->ParamsBeginCapture(indices, n); });
}

HRESULT DxiAutomation::ParamsChanged(const uint32_t* indices, uint32_t n, const float* values) {
  if ((!indices || !values) && n) return E_POINTER;
  // The first bad index ends the call: values before it stay set, and the host is not told.
  for (uint32_t i = 0; i < n; ++i) {
    const HRESULT r = SetParam(indices[i], values[i]);
    if (FAILED(r)) return r;
  }
  return passOn(callbackLock, hostCallback,
                [&](IMediaParamsUICallback* c) { return c->ParamsChanged(indices, n, values); });
}

HRESULT DxiAutomation::ParamsEndCapture(const uint32_t* indices, uint32_t n) {
  if (!indices && n) return E_POINTER;
  for (uint32_t i = 0; i < n; ++i)
    if (indices[i] < count) envelopes[indices[i]].setCaptured(false);
  return passOn(callbackLock, hostCallback, [&](IMediaParamsUICallback* c) { return c->ParamsEndCapture(indices, n); });
}

bool DxiAutomation::isCaptured(uint32_t index) { return index < count && envelopes[index].isCaptured(); }

bool DxiAutomation::anySegment() {
  for (uint32_t k = 0; k < count; ++k)
    if (envelopes[k].segmentCount()) return true;
  return false;
}

int64_t DxiAutomation::nextChangeTime(int64_t from, int64_t blockStart, int64_t blockEnd) {
  if (count == 0 || from >= blockEnd || !anySegment()) return -1;
  const int32_t frameRate = rate();
  const int64_t first = std::max(from, blockStart);
  int64_t best = blockEnd;
  // Below 50 frames a second the grid has no step: only segment edges count.
  const int64_t step = static_cast<int64_t>(frameRate * kGridInterval);
  // Rounds up to a grid that counts from frame 0, not from the block's start. At 44100 a step is
  // 882 frames, so 1000 gives (1000 + 881) / 882 * 882 = 1764. A frame on the grid gives itself,
  // so `from` must lie past the last change for the search to advance.
  if (step > 0) best = std::min(best, (first + step - 1) / step * step);
  const double framesPer100ns = frameRate / kUnits;
  for (uint32_t k = 0; k < count; ++k) best = std::min(best, envelopes[k].nextEdge(first, best, framesPer100ns));
  return best < blockEnd ? best : -1;
}

void DxiAutomation::applyAt(int64_t t) {
  const int32_t frameRate = rate();
  if (frameRate <= 0) return;
  const REFERENCE_TIME t100 = static_cast<REFERENCE_TIME>(static_cast<double>(t) / (frameRate / kUnits) + 0.5);
  for (uint32_t k = 0; k < count; ++k) {
    envelopes[k].evaluate(t100);
    const float v = envelopes[k].effectiveValue();
    // Compared with the value last recorded, so a steady envelope costs no setParameter call. No
    // envelope lock is held during that call.
    if (v != applied[k].load(std::memory_order_relaxed)) {
      applied[k].store(v, std::memory_order_relaxed);
      instrument->setParameter(instrument, static_cast<int32_t>(k), v);
    }
  }
}
