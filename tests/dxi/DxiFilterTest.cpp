// The filter's pins, media types, allocators and states.
#include <gtest/gtest.h>

#include <string>

#include "tests/dxi/DxiFixture.h"

namespace dxi_test {
namespace {

// Checks how the filter lays out its pins, which connections and formats it accepts, and what it
// does when its state or pins change. Most tests build a rig, connect the input first and then the
// outputs, since an output refuses to connect or propose a type until the input has its format.
// The results are read from the fake parts around the filter: the capturing sink, the graph's
// events, the DXi host and the instrument. The last test runs the library's own instrument instead
// of the fake one. Pin names are read through a query that hands out a filter reference, which is
// released at once.
std::u16string pinName(IPin* pin) {
  PIN_INFO info{};
  pin->queryPinInfo(&info);
  if (info.pFilter) info.pFilter->release();
  return info.achName;
}

TEST(DxiFilter, StereoFlaggedPairsMakeStereoPinsAndOthersMono) {
  Config config;
  config.outputs = 3;
  // Outputs 0 and 1 form one stereo pin and output 2 a mono pin, so three outputs make two output
  // pins; the input brings the pin count to three.
  config.stereoFlags = {true, true, false};
  Rig rig(config);
  ASSERT_TRUE(rig.filter);
  EXPECT_EQ(rig.filter->pinCount(), 3);
  ASSERT_EQ(rig.filter->outputPinCount(), 2);
  EXPECT_TRUE(rig.filter->outputPin(0)->isStereo());
  EXPECT_FALSE(rig.filter->outputPin(1)->isStereo());
  DxiVstHost* host = rig.filter->vstHost();
  EXPECT_EQ(host->outputPinChannel(0), 0);
  // A pin is tied to its first channel, not to its own position: the second pin starts at channel
  // 2 and is named Out 3.
  EXPECT_EQ(host->outputPinChannel(1), 2);
  EXPECT_EQ(pinName(rig.filter->pinAt(0)), u"Input");
  EXPECT_EQ(pinName(rig.filter->pinAt(1)), u"Out 1");
  EXPECT_EQ(pinName(rig.filter->pinAt(2)), u"Out 3");
  EXPECT_EQ(rig.filter->pinAt(3), nullptr);
}

TEST(DxiFilter, TypesOtherThanFloatAudioAreRefused) {
  // Each entry spoils one property of an otherwise good type. The lambdas capture nothing, which
  // lets them convert to plain function pointers.
  struct Case {
    const char* what;
    void (*spoil)(AM_MEDIA_TYPE&);
  } cases[] = {
      {"another tag", [](AM_MEDIA_TYPE& t) { reinterpret_cast<WAVEFORMATEX*>(t.pbFormat)->wFormatTag = 1; }},
      {"16 bits", [](AM_MEDIA_TYPE& t) { reinterpret_cast<WAVEFORMATEX*>(t.pbFormat)->wBitsPerSample = 16; }},
      {"temporal compression", [](AM_MEDIA_TYPE& t) { t.bTemporalCompression = 1; }},
      {"short format", [](AM_MEDIA_TYPE& t) { t.cbFormat = 16; }},
      {"another major type", [](AM_MEDIA_TYPE& t) { t.majortype = MEDIASUBTYPE_IEEE_FLOAT; }},
  };
  for (const Case& c : cases) {
    MediaType type(2, 44100);
    c.spoil(type.type);
    EXPECT_EQ(DxiFilter::checkAcceptedType(&type), VFW_E_TYPE_NOT_ACCEPTED) << c.what;
  }
  MediaType good(2, 44100);
  // The unspoiled type is accepted, which shows that the refusals above come from the single
  // change in each case.
  EXPECT_EQ(DxiFilter::checkAcceptedType(&good), S_OK);
  EXPECT_EQ(DxiFilter::checkAcceptedType(nullptr), E_POINTER);
}

TEST(DxiFilter, OutputsFollowTheInputsConnectionAndRate) {
  Rig rig(Config{}, 2, 48000);
  auto* sink = new plat::dshow::CaptureSink();
  rig.graph->addFilter(sink, u"Sink");
  MediaType at44(2, 44100), at48(2, 48000);
  IPin* out = rig.filter->pinAt(1);
  // The type matches the rig's 48000 Hz, so the refusal comes only from the missing input
  // connection.
  EXPECT_EQ(out->connect(sink->pinAt(0), &at48), VFW_E_NOT_CONNECTED);
  AM_MEDIA_TYPE proposed{};
  EXPECT_EQ(out->proposedMediaType(0, &proposed), VFW_E_NOT_CONNECTED);
  ASSERT_EQ(rig.connectInput(), S_OK);
  EXPECT_EQ(out->connect(sink->pinAt(0), &at44), VFW_E_TYPE_NOT_ACCEPTED);
  // Just one type is on offer, at index 0. Running past it gives a success code, so callers must
  // compare the value and not merely test for failure.
  EXPECT_EQ(out->proposedMediaType(1, &proposed), VFW_S_NO_MORE_ITEMS);
  EXPECT_EQ(out->proposedMediaType(-1, &proposed), E_INVALIDARG);
  ASSERT_EQ(out->proposedMediaType(0, &proposed), S_OK);
  EXPECT_EQ(plat::dshow::waveFormat(proposed)->nSamplesPerSec, 48000u);
  // The proposed type carries an allocated format block that belongs to the caller.
  plat::dshow::freeMediaType(&proposed);
  EXPECT_EQ(out->connect(sink->pinAt(0), nullptr), S_OK);
  // This sink was not added to the rig's list, so the test gives up its own reference here.
  sink->release();
}

TEST(DxiFilter, TheInputAllocatorSetsTheBlockSize) {
  Rig rig;
  ASSERT_EQ(rig.connectInput(), S_OK);  // 1024 frames of 8 bytes
  // The allocator's buffer holds 1024 * 8 = 8192 bytes; divided by the 8 bytes of a stereo float
  // frame, this is a block of 1024 frames.
  EXPECT_EQ(rig.filter->vstHost()->blockSize(), 1024);
  ASSERT_FALSE(rig.instrument->blockSizes.empty());
  EXPECT_EQ(rig.instrument->blockSizes.back(), 1024);
}

TEST(DxiFilter, AMonoInputDoublesTheBufferOfAStereoPin) {
  Config config;
  config.inputs = 1;
  Rig rig(config, 1, 44100, 512);
  ASSERT_EQ(rig.connectInput(), S_OK);
  auto* sink = new plat::dshow::CaptureSink();
  rig.graph->addFilter(sink, u"Sink");
  // The rig's destructor releases the sinks in this list, so the test must not release this one
  // itself.
  rig.sinks.push_back(sink);
  MediaType stereo(2, 44100);
  // Connected by hand and not through connectOutput, because the stereo type has to be named here.
  ASSERT_EQ(rig.graph->connectDirect(rig.filter->pinAt(1), sink->pinAt(0), &stereo), S_OK);
  MediaType mono(1, 44100);
  EXPECT_EQ(rig.filter->pinAt(1)->queryAccept(&mono), S_FALSE);
  ALLOCATOR_PROPERTIES props{};
  IMemAllocator* allocator = nullptr;
  ASSERT_EQ(sink->input().getAllocator(&allocator), S_OK);
  allocator->getProperties(&props);
  allocator->release();
  // The mono input buffer is 512 * 4 = 2048 bytes; the stereo output needs two channels for the
  // same frames, so 4096.
  EXPECT_EQ(props.cbBuffer, 2 * 512 * 4);
}

TEST(DxiFilter, PauseWithoutAnInputEndsTheStreamOfEveryConnectedOutput) {
  Rig rig;
  ASSERT_EQ(rig.connectInput(), S_OK);
  // The output has to be connected while the input still is, as it would refuse otherwise.
  plat::dshow::CaptureSink* sink = rig.connectOutput(0);
  // In DirectShow a disconnect clears only the pin it is called on, so both ends are told.
  rig.filter->pinAt(0)->disconnect();
  rig.source->pinAt(0)->disconnect();
  EXPECT_EQ(rig.filter->pause(), S_OK);
  EXPECT_EQ(sink->endsOfStream, 1);
  EXPECT_FALSE(rig.filter->vstHost()->isSuspended());
  // The qualified name calls the base class's stop directly and bypasses any override in the
  // filter.
  EXPECT_EQ(rig.filter->plat::dshow::BaseFilter::stop(), S_OK);
}

TEST(DxiFilter, PinsCannotBeRemovedWhileOneIsConnected) {
  Rig rig;
  ASSERT_EQ(rig.connectInput(), S_OK);
  rig.connectOutput(0);
  // A refused removal leaves the pins as they were: the count is still one. After the disconnect
  // the same call succeeds and only the input remains.
  EXPECT_EQ(rig.filter->removeOutputPins(), E_UNEXPECTED);
  EXPECT_EQ(rig.filter->outputPinCount(), 1);
  rig.filter->pinAt(1)->disconnect();
  EXPECT_EQ(rig.filter->removeOutputPins(), S_OK);
  EXPECT_EQ(rig.filter->pinCount(), 1);
}

TEST(DxiFilter, PinChangesAreAnnouncedToTheGraphAndTheHost) {
  Rig rig;
  plat::dshow::FakeDxiHost* host = rig.connectHost();
  int32_t key = -1;
  ASSERT_EQ(rig.filter->addOutputPin(u"Extra", &key), S_OK);
  EXPECT_EQ(key, 1);
  // The lookup goes by the key handed out above, while outputPin goes by position; here both are
  // 1.
  EXPECT_EQ(rig.filter->findOutputPin(1), rig.filter->outputPin(1));
  ASSERT_EQ(host->pinChanges.size(), 2u);
  EXPECT_EQ(host->pinChanges[0].phase, 1);
  EXPECT_EQ(host->pinChanges[0].value, 2);
  EXPECT_EQ(host->pinChanges[1].phase, 2);
  ASSERT_FALSE(rig.graph->events().empty());
  EXPECT_EQ(rig.graph->events().back().code, EC_GRAPH_CHANGED);
  rig.filter->disconnect();
  host->offersPinSink = false;
  // The filter's connect releases the reference it is handed, so one is added to keep the rig's
  // own alive until its destructor.
  host->addRef();
  ASSERT_EQ(rig.filter->connect(host->context()), S_OK);
  // The reconnected host no longer offers a sink for pin changes, and adding a pin then fails.
  EXPECT_EQ(rig.filter->addOutputPin(nullptr, nullptr), E_FAIL);
}

TEST(DxiFilter, AChangedInputFormatReconnectsTheOutputsThatNoLongerMatch) {
  Rig rig;
  ASSERT_EQ(rig.connectInput(), S_OK);
  plat::dshow::CaptureSink* sink = rig.connectOutput(0);
  MediaType at48(2, 48000);
  DxiInputPin* input = rig.filter->inputPin();
  // Setting the type on the input and completing the connection again stands in for a renegotiated
  // input. The output is still at 44100 Hz, so it is reconnected once and the sink ends up at
  // 48000 Hz.
  ASSERT_EQ(input->setMediaType(&at48), S_OK);
  EXPECT_EQ(input->completeConnect(rig.source->pinAt(0)), S_OK);
  EXPECT_EQ(rig.graph->reconnections(), 1);
  EXPECT_EQ(plat::dshow::waveFormat(sink->input().mediaType())->nSamplesPerSec, 48000u);

  rig.filter->joinFilterGraph(nullptr, nullptr);
  MediaType at44(2, 44100);
  ASSERT_EQ(input->setMediaType(&at44), S_OK);
  // The mismatch is the same in the other direction, but reconnecting goes through the graph, and
  // the filter has just left it.
  EXPECT_EQ(input->completeConnect(rig.source->pinAt(0)), VFW_E_NOT_IN_GRAPH);
  // Puts the filter back into the graph before the rig is torn down.
  rig.filter->joinFilterGraph(rig.graph, u"Synth");
}

TEST(DxiFilter, StatesSuspendAndResumeTheInstrument) {
  Rig rig;
  ASSERT_EQ(rig.connectInput(), S_OK);
  EXPECT_TRUE(rig.filter->vstHost()->isSuspended());
  EXPECT_EQ(rig.run(), S_OK);
  EXPECT_FALSE(rig.filter->vstHost()->isSuspended());
  EXPECT_EQ(rig.graph->stop(), S_OK);
  EXPECT_TRUE(rig.filter->vstHost()->isSuspended());
  // One resume and one suspend in the whole run: connecting the input must not switch the
  // instrument on or off.
  EXPECT_EQ(rig.instrument->mains, (std::vector<int32_t>{1, 0}));
}

TEST(DxiFilter, OutputPinsAnswerSeekingThroughTheirInput) {
  Rig rig;
  ASSERT_EQ(rig.connectInput(), S_OK);
  IMediaSeeking* seeking = nullptr;
  ASSERT_EQ(rig.filter->pinAt(1)->queryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(&seeking)), S_OK);
  int64_t duration = 0;
  EXPECT_EQ(seeking->getDuration(&duration), E_NOTIMPL);  // the silent source does not seek
  seeking->release();
}

}  // namespace
}  // namespace dxi_test

namespace dxi_test {
namespace {

// The library's own instrument through its own entry: its outputs make the pins.
TEST(DxiFilterOfThePlayer, PinsAndParametersComeFromTheInstrument) {
  dxi::setInstrumentEntry(nullptr);
  HRESULT r = E_FAIL;
  IUnknown* made = dxi::createSynthFilter(&r);
  ASSERT_NE(made, nullptr);
  ASSERT_EQ(r, S_OK);
  // The pointer was handed out as the filter's IUnknown, so the cast goes back through the
  // interface it came from before reaching the class.
  auto* filter = static_cast<DxiFilter*>(static_cast<IBaseFilter*>(made));
  AEffect* effect = filter->vstHost()->effect();
  int32_t channels = 0;
  for (int32_t k = 0; k < filter->outputPinCount(); ++k) {
    DxiOutputPin* pin = filter->outputPin(k);
    VstPinProperties props{};
    // The pin's first channel is the index the instrument is asked about, not the pin's own
    // position.
    ASSERT_TRUE(effect->dispatcher(effect, effGetOutputProperties, filter->vstHost()->outputPinChannel(k), 0, &props, 0));
    std::u16string label;
    for (const char* c = props.label; *c; ++c) label += static_cast<char16_t>(*c);
    EXPECT_EQ(pinName(pin), label) << k;
    EXPECT_EQ(pin->isStereo(), (props.flags & kVstPinIsStereo) != 0) << k;
    channels += pin->isStereo() ? 2 : 1;
  }
  // Stereo pins count for two, so the sum matches only if every output of the instrument belongs
  // to a pin and none is counted twice.
  EXPECT_EQ(channels, effect->numOutputs);
  uint32_t count = 0;
  filter->automation()->GetParamCount(&count);
  EXPECT_EQ(count, static_cast<uint32_t>(effect->numParams));
  EXPECT_EQ(filter->vstHost()->effect()->uniqueID, vstFourCC('V', 's', 'S', '0'));
  made->release();
}

}  // namespace
}  // namespace dxi_test
