// A DXi filter around the fake instrument in a small graph: a silent float source into its input,
// capturing sinks on the output pins asked for, and the fake DXi host connected on request.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "dxi/DxiAutomation.h"
#include "dxi/DxiFilter.h"
#include "dxi/DxiServer.h"
#include "platform/dshow/FakeDxiHost.h"
#include "platform/dshow/Graph.h"
#include "tests/dxi/FakeInstrument.h"

namespace dxi_test {

inline AM_MEDIA_TYPE floatType(uint16_t channels, uint32_t rate) {
  AM_MEDIA_TYPE t{};
  plat::dshow::makeFloatAudioType(&t, channels, rate);
  return t;
}

struct MediaType {
  AM_MEDIA_TYPE type;
  MediaType(uint16_t channels, uint32_t rate) : type(floatType(channels, rate)) {}
  ~MediaType() { plat::dshow::freeMediaType(&type); }
  WAVEFORMATEX& format() { return *reinterpret_cast<WAVEFORMATEX*>(type.pbFormat); }
  AM_MEDIA_TYPE* operator&() { return &type; }
};

struct Rig {
  explicit Rig(const Config& config = Config{}, uint16_t inputChannels = 2, uint32_t rate = 44100,
               int32_t frames = 1024) {
    FakeInstrument::next = config;
    dxi::setInstrumentEntry(&FakeInstrument::entry);
    HRESULT r = E_FAIL;
    IUnknown* made = dxi::createSynthFilter(&r);
    dxi::setInstrumentEntry(nullptr);
    EXPECT_EQ(r, S_OK);
    filter = made ? static_cast<DxiSynthFilter*>(static_cast<DxiFilter*>(static_cast<IBaseFilter*>(made))) : nullptr;
    instrument = FakeInstrument::last;
    graph = new plat::dshow::FilterGraph();
    source = new plat::dshow::SilentSource(inputChannels, rate, frames);
    graph->addFilter(source, u"Source");
    if (filter) graph->addFilter(filter, u"Synth");
  }
  ~Rig() {
    for (plat::dshow::CaptureSink* s : sinks) s->release();
    if (hostContext) hostContext->release();
    source->release();
    if (filter) filter->release();
    graph->release();
  }
  Rig(const Rig&) = delete;
  Rig& operator=(const Rig&) = delete;

  HRESULT connectInput() { return graph->connectDirect(source->pinAt(0), filter->pinAt(0)); }
  // A capturing sink on output pin `index` (0-based).
  plat::dshow::CaptureSink* connectOutput(int32_t index, HRESULT* result = nullptr) {
    auto* sink = new plat::dshow::CaptureSink();
    graph->addFilter(sink, u"Sink");
    sinks.push_back(sink);
    const HRESULT r = graph->connectDirect(filter->pinAt(index + 1), sink->pinAt(0));
    if (result) *result = r;
    return sink;
  }
  // The fake DXi host connected to the filter (it keeps its own reference); it offers its MIDI
  // output sink at the connect unless told not to.
  plat::dshow::FakeDxiHost* connectHost(bool offersMidiOut = true) {
    hostContext = new plat::dshow::FakeDxiHost();
    hostContext->offersMidiOut = offersMidiOut;
    hostContext->addRef();  // the filter's connect releases the one it is handed
    EXPECT_EQ(filter->connect(hostContext->context()), S_OK);
    return hostContext;
  }
  HRESULT run() { return graph->run(); }

  DxiSynthFilter* filter = nullptr;
  FakeInstrument* instrument = nullptr;
  plat::dshow::FilterGraph* graph = nullptr;
  plat::dshow::SilentSource* source = nullptr;
  std::vector<plat::dshow::CaptureSink*> sinks;
  plat::dshow::FakeDxiHost* hostContext = nullptr;
};

inline HRESULT sendEvents(IDxiSynth* synth, std::vector<DxiHostEvent> events, bool raw = false, uint32_t source = 0) {
  auto* list = new plat::dshow::DxiEventList(std::move(events));
  const HRESULT r = raw ? synth->rawMidi(source, list) : synth->hostEvents(source, list);
  list->release();
  return r;
}

}  // namespace dxi_test
