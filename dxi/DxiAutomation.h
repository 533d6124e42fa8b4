// DxiAutomation: every instrument parameter as one media parameter from 0 to 1, an envelope of
// host segments per parameter evaluated at the change times of each rendered block, and the
// capture protocol between the instrument's editor and the host's UI callback.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/dshow/MediaParams.h"
#include "platform/vst/VstTypes.h"

class DxiEnvelope {
 public:
  void add(const MP_ENVELOPE_SEGMENT* segments, uint32_t count);
  // Removes the segments overlapping (start, end); an envelope left empty holds its value.
  void flush(REFERENCE_TIME start, REFERENCE_TIME end);
  // Moves the current value to time `t`; drops the segments before the one in force.
  void evaluate(REFERENCE_TIME t);
  float effectiveValue();
  // `SetParam`'s part: the value is set and in force.
  void set(float value);
  void setCaptured(bool on);
  bool isCaptured();
  size_t segmentCount();
  // The smallest start or end frame of a segment in [from, to), or `to` when none.
  int64_t nextEdge(int64_t from, int64_t to, double framesPer100ns);
  void reset(float value);

 private:
  const MP_ENVELOPE_SEGMENT* find(REFERENCE_TIME t) const;
  std::mutex lock;
  std::vector<MP_ENVELOPE_SEGMENT> segments;
  float current = 0.0f;
  float setValue = 0.0f;
  bool setFlag = true;
  bool captured = false;
};

class DxiAutomation final : public IMediaParams,
                            public IMediaParamInfo,
                            public IMediaParamsSetUICallback,
                            public IMediaParamsUICallback {
 public:
  static constexpr double kGridInterval = 0.02;

  // `owner` answers every query but IUnknown's and carries the reference count.
  DxiAutomation(IUnknown* owner, AEffect* instrument);
  ~DxiAutomation();
  DxiAutomation(const DxiAutomation&) = delete;
  DxiAutomation& operator=(const DxiAutomation&) = delete;

  HRESULT queryInterface(const GUID& iid, void** object) override;
  uint32_t addRef() override { return owner->addRef(); }
  uint32_t release() override { return owner->release(); }

  HRESULT GetParamCount(uint32_t* count) override;
  HRESULT GetParamInfo(uint32_t index, MP_PARAMINFO* info) override;
  HRESULT GetParamText(uint32_t index, char16_t** text) override;
  HRESULT GetNumTimeFormats(uint32_t* count) override;
  HRESULT GetSupportedTimeFormat(uint32_t index, GUID* format) override;
  HRESULT GetCurrentTimeFormat(GUID* format, uint32_t* timeData) override;

  HRESULT GetParam(uint32_t index, float* value) override;
  HRESULT SetParam(uint32_t index, float value) override;
  HRESULT AddEnvelope(uint32_t index, uint32_t count, const MP_ENVELOPE_SEGMENT* segments) override;
  HRESULT FlushEnvelope(uint32_t index, REFERENCE_TIME start, REFERENCE_TIME end) override;
  HRESULT SetTimeFormat(const GUID& format, uint32_t timeData) override;

  HRESULT SetUICallback(IMediaParamsUICallback* callback) override;

  HRESULT ParamsBeginCapture(const uint32_t* indices, uint32_t count) override;
  HRESULT ParamsChanged(const uint32_t* indices, uint32_t count, const float* values) override;
  HRESULT ParamsEndCapture(const uint32_t* indices, uint32_t count) override;

  uint32_t parameterCount() const { return count; }
  void setSampleRate(int32_t rate) { sampleRate.store(rate > 0 ? rate : 0, std::memory_order_relaxed); }
  int32_t rate() const { return sampleRate.load(std::memory_order_relaxed); }
  void setApplyFlag(bool on) { apply.store(on, std::memory_order_relaxed); }
  bool isCaptured(uint32_t index);
  // The first change time of the block [blockStart, blockEnd) at or after `from`; -1 when there
  // is none (also for a block without any segment, which is rendered in one piece).
  int64_t nextChangeTime(int64_t from, int64_t blockStart, int64_t blockEnd);
  // Evaluates every envelope at frame `t` and hands each value that changed to the instrument.
  void applyAt(int64_t t);

 private:
  bool anySegment();
  // The envelope of `index`, or every one for DWORD_ALLPARAMS.
  template <typename Step>
  void forEnvelopes(uint32_t index, Step step) {
    if (index != DWORD_ALLPARAMS) {
      step(envelopes[index]);
      return;
    }
    for (uint32_t k = 0; k < count; ++k) step(envelopes[k]);
  }
  IUnknown* owner;
  AEffect* instrument;
  uint32_t count;
  std::vector<MP_PARAMINFO> infos;
  std::unique_ptr<DxiEnvelope[]> envelopes;
  std::unique_ptr<std::atomic<float>[]> applied;
  std::atomic<int32_t> sampleRate{44100};
  std::atomic<bool> apply{true};
  std::mutex callbackLock;
  IMediaParamsUICallback* hostCallback = nullptr;
};
