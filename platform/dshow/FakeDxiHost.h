// A DXi host for tests and the command-line host: a fixed tempo and meter (480 ticks per quarter
// note, 120 BPM, 4/4 unless set otherwise), an optional time converter, and sinks that record
// the filter's MIDI output and pin changes. Plus an event list over a vector.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/com/ComServer.h"
#include "platform/dshow/DxiHostTypes.h"

namespace plat::dshow {

class FakeDxiHost final : public IDxiHostClock,
                          public IDxiMeterMap,
                          public IDxiTimeConverter,
                          public IDxiMidiOutSink,
                          public IDxiPinChangeSink {
 public:
  FakeDxiHost() = default;
  HRESULT queryInterface(const GUID& iid, void** object) override;
  uint32_t addRef() override { return refs.add(); }
  uint32_t release() override;
  // The host context a filter's connect takes.
  IUnknown* context() { return static_cast<IDxiHostClock*>(this); }

  HRESULT ticksPerQuarter(int32_t* ticks) override;
  HRESULT ticksToMilliseconds(int64_t ticks, double* milliseconds) override;
  HRESULT millisecondsToTicks(double milliseconds, int64_t* ticks) override;
  HRESULT tempoAt(int64_t ticks, int32_t* tempo) override;
  HRESULT meterAt(int64_t ticks, int32_t* numerator, int32_t* denominatorPower) override;
  HRESULT convert(int32_t fromFormat, int64_t time, int32_t toFormat, int64_t* result) override;
  HRESULT midiOut(int64_t ticks, uint32_t message, int32_t kind) override;
  HRESULT pinsChanging(int32_t phase, IUnknown* filter, int32_t value) override;

  // What the host offers when asked; the clock is always there.
  bool offersMeter = true;
  bool offersConverter = false;
  bool offersMidiOut = true;
  bool offersPinSink = true;
  bool offersOffline = false;
  int32_t ticksPerQuarterNote = 480;
  double beatsPerMinute = 120.0;
  int32_t numerator = 4;
  int32_t denominatorPower = 2;
  uint32_t sampleRate = 44100;  // for the converter

  struct MidiOut {
    int64_t ticks;
    uint32_t message;
    int32_t kind;
  };
  std::vector<MidiOut> midiSent;
  struct PinChange {
    int32_t phase, value;
  };
  std::vector<PinChange> pinChanges;

 private:
  friend class plat::com::RefCount;
  ~FakeDxiHost() = default;
  plat::com::RefCount refs;
};

class DxiEventList final : public IDxiHostEventList {
 public:
  explicit DxiEventList(std::vector<DxiHostEvent> events) : events(std::move(events)) {}
  HRESULT queryInterface(const GUID& iid, void** object) override;
  uint32_t addRef() override { return refs.add(); }
  uint32_t release() override;
  HRESULT next(DxiHostEvent* event) override;

  // An event list that fails after `okCount` events (for the error path).
  HRESULT failAfter = S_OK;
  size_t okCount = 0;

 private:
  friend class plat::com::RefCount;
  ~DxiEventList() = default;
  plat::com::RefCount refs;
  std::vector<DxiHostEvent> events;
  size_t nextIndex = 0;
};

// A note event of the host (kind 0): key, velocity and duration in ticks.
DxiHostEvent dxiNote(int32_t ticks, uint8_t channel, uint8_t key, uint8_t velocity, int32_t duration);
// A raw event: the three bytes as they come.
DxiHostEvent dxiRaw(int32_t ticks, uint8_t status, uint8_t data1, uint8_t data2);

}  // namespace plat::dshow