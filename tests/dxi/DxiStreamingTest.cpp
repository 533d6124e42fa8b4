// Samples through the filter: pieces at the automation's change times, host events with sample
// accuracy, transport, loops and stop, channel transforms, MIDI output and musical time.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/dxi/DxiFixture.h"

namespace dxi_test {
namespace {

// Every test starts from a running graph: the source feeds the filter, the filter's first output
// ends in a capture sink, and no host is connected yet. A failed ASSERT in SetUp keeps the test
// body from running, so the bodies may use sink without checking it.
struct Streaming : ::testing::Test {
  Rig rig;
  plat::dshow::CaptureSink* sink = nullptr;
  void SetUp() override {
    ASSERT_TRUE(rig.filter);
    ASSERT_EQ(rig.connectInput(), S_OK);
    sink = rig.connectOutput(0);
    ASSERT_EQ(rig.run(), S_OK);
  }
  // Joins the events of the recorded blocks in rendering order. Their deltaFrames stay relative to
  // the block they came in, so use this where only order and content matter and timedEvents()
  // where the time counts.
  std::vector<VstMidiEvent> allEvents() const {
    std::vector<VstMidiEvent> all;
    for (const Block& b : rig.instrument->blocks) all.insert(all.end(), b.events.begin(), b.events.end());
    return all;
  }
  // Each event with the frame at which it sounds (block start + delta).
  std::vector<std::pair<int64_t, VstMidiEvent>> timedEvents() const {
    // The running start counts frames rendered since the first recorded block, not song positions.
    // It must grow only after the block's own events are placed: an event with delta 546 in the
    // 22nd block of 1024 frames lies at 21 * 1024 + 546 = 22050.
    std::vector<std::pair<int64_t, VstMidiEvent>> all;
    int64_t at = 0;
    for (const Block& b : rig.instrument->blocks) {
      for (const VstMidiEvent& e : b.events) all.emplace_back(at + e.deltaFrames, e);
      at += b.frames;
    }
    return all;
  }
  // The MIDI bytes are stored as char, which may be signed; without the cast a status such as 0x90
  // would compare as a negative number.
  static uint8_t byte(const VstMidiEvent& e, int i) { return static_cast<uint8_t>(e.midiData[i]); }
};

// Checks that one input sample is rendered in several calls, cut where the envelope has its change
// times, and still leaves as one output sample.
TEST_F(Streaming, ChangeTimesSplitTheBlockAndApplyTheirValuesFirst) {
  DxiAutomation* automation = rig.filter->automation();
  // Below 50 frames a second there is no grid, so the segment edges are the only change times.
  automation->setSampleRate(40);
  // Reference time counts units of 100 ns, 10,000,000 a second. At 40 frames a second one frame is
  // exactly 250,000 units, so the segment edges fall on whole frames without rounding.
  const REFERENCE_TIME frame = 10000000 / 40;
  // The edges at frames 100 and 612 cut the 1024 frames into 0 to 100, 100 to 612 and 612 to 1024,
  // which gives pieces of 100, 512 and 412 frames.
  const MP_ENVELOPE_SEGMENT segments[] = {
      {100 * frame, 612 * frame, 0.1f, 0.1f, MP_CURVE_JUMP, 0},
      {612 * frame, 2000 * frame, 0.9f, 0.9f, MP_CURVE_JUMP, 0},
  };
  ASSERT_EQ(automation->AddEnvelope(0, 2, segments), S_OK);
  ASSERT_EQ(rig.source->pushSample(1024), S_OK);
  const auto& blocks = rig.instrument->blocks;
  ASSERT_EQ(blocks.size(), 3u);
  EXPECT_EQ(blocks[0].frames, 100);
  EXPECT_EQ(blocks[1].frames, 512);
  EXPECT_EQ(blocks[2].frames, 412);
  // Each piece is rendered after the values of its end were applied; the last keeps them.
  EXPECT_FLOAT_EQ(blocks[0].values[0], 0.1f);
  // The piece from 100 to 612 already has 0.9, the value that begins at its end, and not the 0.1
  // of the segment it lies in.
  EXPECT_FLOAT_EQ(blocks[1].values[0], 0.9f);
  EXPECT_FLOAT_EQ(blocks[2].values[0], 0.9f);
  // The three pieces fill one buffer: the sink receives a single sample with 1024 * 2 interleaved
  // values.
  EXPECT_EQ(sink->received, 1);
  EXPECT_EQ(sink->samples.size(), 2048u);
}

// The counterpart of the split test: with no envelope there is no change time, so the whole input
// sample goes to the instrument in one call.
TEST_F(Streaming, WithoutSegmentsABlockIsOnePiece) {
  ASSERT_EQ(rig.source->pushSample(), S_OK);
  ASSERT_EQ(rig.instrument->blocks.size(), 1u);
  EXPECT_EQ(rig.instrument->blocks[0].frames, 1024);
  // The first stereo pin carries the instrument's outputs 0 and 1, interleaved.
  EXPECT_FLOAT_EQ(sink->samples[0], 0.25f);
  EXPECT_FLOAT_EQ(sink->samples[1], 0.5f);
  EXPECT_EQ(rig.filter->streamPosition(), 1024);
  // The first sample is a discontinuity: its outputs carry no time; the next ones carry theirs.
  ASSERT_EQ(rig.source->pushSample(), S_OK);
  ASSERT_EQ(sink->startTimes.size(), 2u);
  EXPECT_EQ(sink->startTimes[0], -1);
  // The time of frame 1024 at 44100 Hz, rounded up: 10,240,000,000 / 44100 is about 232199.55, and
  // adding 44099 before the integer division gives 232200.
  EXPECT_EQ(sink->startTimes[1], (1024 * 10000000LL + 44099) / 44100);
  EXPECT_EQ(rig.filter->streamPosition(), 2048);
}

// An accumulating instrument adds to what the sample holds: a sample that answers the value
// interface gets the value 1 and is not cleared, any other is cleared before its first piece.
TEST(StreamingIntoSamples, OnlySamplesWithoutTheValueInterfaceAreCleared) {
  for (const bool offers : {true, false}) {
    Config config;
    // Without the replacing flag the filter has to use the adding process call, the only one where
    // old buffer content can be heard in the result.
    config.replacing = false;
    Rig rig(config);
    ASSERT_EQ(rig.connectInput(), S_OK);
    // The sink is built by hand because its samples must know whether they offer the value
    // interface before the pins are connected.
    auto* sink = new plat::dshow::CaptureSink();
    sink->input().samplesOfferValue = offers;
    rig.graph->addFilter(sink, u"Sink");
    rig.sinks.push_back(sink);
    ASSERT_EQ(rig.graph->connectDirect(rig.filter->pinAt(1), sink->pinAt(0)), S_OK);
    ASSERT_EQ(rig.run(), S_OK);
    ASSERT_EQ(rig.source->pushSample(), S_OK);
    ASSERT_EQ(rig.source->pushSample(), S_OK);  // the same buffer again
    ASSERT_EQ(sink->samples.size(), 4096u);
    // Index 2048 is the first value of the second sample, after 1024 stereo frames. The instrument
    // adds 0.25 on output 0: on top of the first round's 0.25 that makes 0.5, while a cleared
    // buffer gives 0.25 again.
    EXPECT_FLOAT_EQ(sink->samples[2048], offers ? 0.5f : 0.25f) << offers;
    EXPECT_EQ(sink->sampleValues[1], offers ? 1 : -1);
  }
}

// End of stream and flush are seen at the sink as soon as the call on the input side returns, so
// the test checks them without waiting. End of stream renders no further block.
TEST_F(Streaming, EndOfStreamAndFlushesGoDownstreamAtOnce) {
  ASSERT_EQ(rig.source->pushSample(), S_OK);
  EXPECT_EQ(rig.source->pushEndOfStream(), S_OK);
  EXPECT_EQ(sink->endsOfStream, 1);
  EXPECT_EQ(rig.instrument->blocks.size(), 1u);  // no tail
  IPin* input = rig.filter->pinAt(0);
  ASSERT_EQ(input->beginFlush(), S_OK);
  EXPECT_TRUE(sink->input().flushing());
  // While the flush lasts a sample is turned away with S_FALSE, which is a success code and not an
  // error, so only a comparison with S_OK notices it.
  EXPECT_EQ(rig.source->pushSample(), S_FALSE);  // refused while flushing
  ASSERT_EQ(input->endFlush(), S_OK);
  EXPECT_FALSE(sink->input().flushing());
  EXPECT_EQ(input->newSegment(0, 100, 1.0), S_OK);
}

TEST_F(Streaming, AnOutputSampleSmallerThanTheInputFailsTheSample) {
  IMemAllocator* allocator = nullptr;
  ASSERT_EQ(sink->input().getAllocator(&allocator), S_OK);
  // One buffer of 1024 bytes. The pushed sample has 1024 stereo frames, 2048 values, so it could
  // not fit even at one byte a value.
  ALLOCATOR_PROPERTIES small{1, 1024, 1, 0}, actual{};
  ASSERT_EQ(allocator->setProperties(&small, &actual), S_OK);
  allocator->release();
  EXPECT_EQ(rig.source->pushSample(), E_FAIL);
  // The size is checked before anything is rendered: the instrument sees no block, the sink gets
  // nothing and the stream position stays where it was.
  EXPECT_TRUE(rig.instrument->blocks.empty());
  EXPECT_EQ(sink->received, 0);
  EXPECT_EQ(rig.filter->streamPosition(), 0);
}

// A host note carries its duration, and the filter makes the note off itself. 480 ticks are a
// quarter note, at 120 beats a minute half a second or 22050 frames.
TEST_F(Streaming, AHostNoteEndsItsDurationLater) {
  rig.connectHost();
  ASSERT_EQ(rig.filter->start(0), S_OK);
  ASSERT_EQ(sendEvents(rig.filter, {plat::dshow::dxiNote(0, 0, 60, 100, 480)}), S_OK);
  // 23 blocks are 23552 frames, enough to pass the note off at 22050, which falls into the 22nd
  // block. It must therefore be kept over many blocks before it is sent.
  for (int i = 0; i < 23; ++i) ASSERT_EQ(rig.source->pushSample(), S_OK);
  const auto events = timedEvents();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].first, 0);
  EXPECT_EQ(byte(events[0].second, 0), 0x90);
  EXPECT_EQ(events[0].second.deltaFrames, 0);
  EXPECT_EQ(events[1].first, 22050);
  EXPECT_EQ(byte(events[1].second, 0), 0x80);
  EXPECT_EQ(byte(events[1].second, 1), 60);
}

// Five events go in and four come out, since the unknown kind is dropped without failing the call.
// The events share one time, so their order in the list must survive.
TEST_F(Streaming, HostEventKindsBecomeMidi) {
  rig.connectHost();
  ASSERT_EQ(rig.filter->start(0), S_OK);
  DxiHostEvent wheel{};
  wheel.kind = kDxiPitchWheel;
  wheel.channel = 2;
  // The wheel value is signed around a centre of 0, while MIDI sends 14 bits around 8192. Here
  // -4091 + 8192 = 4101, or 0x1005, which splits into the low seven bits 5 and the high seven bits
  // 32.
  const int16_t value = 0x1000 - 8192 + 5;
  std::memcpy(wheel.data, &value, 2);
  DxiHostEvent pressure{};
  pressure.kind = kDxiChannelAftertouch;
  pressure.data[1] = 77;
  DxiHostEvent unknown{};
  unknown.kind = 9;
  // A data byte first: the running status of the message before it.
  ASSERT_EQ(sendEvents(rig.filter, {wheel, pressure, unknown, plat::dshow::dxiRaw(0, 0xB3, 7, 99), plat::dshow::dxiRaw(0, 10, 20, 0)}),
            S_OK);
  ASSERT_EQ(rig.source->pushSample(), S_OK);
  const auto events = allEvents();
  ASSERT_EQ(events.size(), 4u);
  EXPECT_EQ(byte(events[0], 0), 0xE2);
  EXPECT_EQ(byte(events[0], 1), 5);
  EXPECT_EQ(byte(events[0], 2), 0x1000 >> 7);
  EXPECT_EQ(byte(events[1], 0), 0xD0);
  EXPECT_EQ(byte(events[1], 1), 77);
  EXPECT_EQ(byte(events[2], 0), 0xB3);
  EXPECT_EQ(byte(events[3], 0), 0xB3);
  EXPECT_EQ(byte(events[3], 1), 10);
  EXPECT_EQ(byte(events[3], 2), 20);
}

// Also covers the refusals: events without a connection give E_UNEXPECTED, and a null list gives
// E_POINTER.
TEST_F(Streaming, RawNoteOnWithoutVelocityIsANoteOff) {
  EXPECT_EQ(sendEvents(rig.filter, {plat::dshow::dxiRaw(0, 0x93, 60, 0)}, true), E_UNEXPECTED);
  rig.connectHost();
  EXPECT_EQ(rig.filter->rawMidi(0, nullptr), E_POINTER);
  // No start() came before, so the first event sets the origin: tick 960 sounds at frame 0. The
  // second lies 960 ticks later, two quarters or one second at 120 beats a minute, hence frame
  // 44100.
  ASSERT_EQ(sendEvents(rig.filter, {plat::dshow::dxiRaw(960, 0x93, 60, 0), plat::dshow::dxiRaw(1920, 0x93, 62, 90)}, true), S_OK);
  // 45 blocks are 46080 frames, past the second event at 44100.
  for (int i = 0; i < 45; ++i) ASSERT_EQ(rig.source->pushSample(), S_OK);
  const auto events = timedEvents();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].first, 0);
  EXPECT_EQ(byte(events[0].second, 0), 0x83);
  EXPECT_EQ(events[1].first, 44100);
  EXPECT_EQ(byte(events[1].second, 0), 0x93);
}

// After a stop the next rendered piece carries the silencing messages once, and the song position
// stays frozen while samples keep flowing.
TEST_F(Streaming, StopSilencesEveryChannelInTheNextPiece) {
  rig.connectHost();
  ASSERT_EQ(rig.filter->start(0), S_OK);
  ASSERT_EQ(rig.source->pushSample(), S_OK);
  ASSERT_EQ(rig.filter->stop(int64_t{480}), S_OK);
  const int64_t stoppedAt = rig.filter->hostSongPosition();
  // The position is the stop time in frames, not the 1024 frames played: 480 ticks are 22050
  // frames.
  EXPECT_EQ(stoppedAt, 22050);
  ASSERT_EQ(rig.source->pushSample(), S_OK);
  ASSERT_EQ(rig.source->pushSample(), S_OK);
  EXPECT_EQ(rig.filter->hostSongPosition(), stoppedAt);
  const auto& piece = rig.instrument->blocks[1].events;
  // 80 messages: first all notes off (controller 123) on the 16 channels, then four resets for
  // each channel. The first group is complete before the second begins, which is why the resets of
  // channel c start at 16 + 4 * c.
  ASSERT_EQ(piece.size(), 16u + 16u * 4u);
  for (int c = 0; c < 16; ++c) {
    EXPECT_EQ(byte(piece[c], 0), 0xB0 | c);
    EXPECT_EQ(byte(piece[c], 1), 123);
  }
  // The four resets in order: reset all controllers (121), sustain pedal (64), channel pressure,
  // and the pitch wheel at its centre, where the data bytes 0 and 64 make 64 * 128 = 8192.
  for (int c = 0; c < 16; ++c) {
    const VstMidiEvent* e = &piece[16 + 4 * c];
    EXPECT_EQ(byte(e[0], 0), 0xB0 | c);
    EXPECT_EQ(byte(e[0], 1), 121);
    EXPECT_EQ(byte(e[1], 1), 64);
    EXPECT_EQ(byte(e[2], 0), 0xD0 | c);
    EXPECT_EQ(byte(e[2], 2), 127);
    EXPECT_EQ(byte(e[3], 0), 0xE0 | c);
    EXPECT_EQ(byte(e[3], 1), 0);
    EXPECT_EQ(byte(e[3], 2), 64);
  }
  for (const VstMidiEvent& e : piece) EXPECT_EQ(e.deltaFrames, 0);
  // The silencing is not repeated in the piece after it.
  EXPECT_TRUE(rig.instrument->blocks[2].events.empty());
}

// Event times are measured from the tick given to start(): with both at 1920 the distance is 0, so
// the note belongs to the first frame of the first block and must not slip to the next one.
TEST_F(Streaming, ANoteAtTheStartTimeComesFirstWithDeltaZero) {
  rig.connectHost();
  ASSERT_EQ(rig.filter->start(1920), S_OK);
  ASSERT_EQ(sendEvents(rig.filter, {plat::dshow::dxiNote(1920, 0, 64, 90, 100)}), S_OK);
  ASSERT_EQ(rig.source->pushSample(), S_OK);
  const auto& first = rig.instrument->blocks[0].events;
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(first[0].deltaFrames, 0);
  EXPECT_EQ(byte(first[0], 1), 64);
}

TEST_F(Streaming, ChannelTransformsMoveKeysAndChannels) {
  rig.connectHost();
  ASSERT_EQ(rig.filter->start(0), S_OK);
  // Three independent transforms: keys of channel 0 go up by 12 (60 becomes 72), channel 0 moves
  // to channel 9 (0x90 becomes 0x99), and velocities of channel 1 rise by 100, where 100 + 100 is
  // held at 127.
  EXPECT_EQ(rig.filter->setTransform(4, 0, 12, 0), 0);
  EXPECT_EQ(rig.filter->setTransform(0, 0, 9, 0), 0);
  EXPECT_EQ(rig.filter->setTransform(2, 1, 100, 0), 0);
  ASSERT_EQ(sendEvents(rig.filter, {plat::dshow::dxiRaw(0, 0x90, 60, 100), plat::dshow::dxiRaw(0, 0x91, 60, 100),
                                    plat::dshow::dxiRaw(0, 0xB1, 60, 100)},
                       true),
            S_OK);
  ASSERT_EQ(rig.source->pushSample(), S_OK);
  const auto events = allEvents();
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(byte(events[0], 0), 0x99);
  EXPECT_EQ(byte(events[0], 1), 72);
  EXPECT_EQ(byte(events[1], 2), 127);  // velocity offset clamped
  EXPECT_EQ(byte(events[2], 2), 100);  // controllers keep their value
  // Flags set: only events whose source lacks bit 2 pass, and only with flag 8.
  EXPECT_EQ(rig.filter->setTransform(1, 5, 0x08, 0xFF), 0);
  // The same note with two different sources: key 60 carries source bit 2 and is dropped, although
  // the call still returns S_OK, and key 61 passes.
  ASSERT_EQ(sendEvents(rig.filter, {plat::dshow::dxiRaw(0, 0x95, 60, 100)}, true, 0x02), S_OK);
  ASSERT_EQ(sendEvents(rig.filter, {plat::dshow::dxiRaw(0, 0x95, 61, 100)}, true, 0x00), S_OK);
  ASSERT_EQ(rig.source->pushSample(), S_OK);
  const auto& second = rig.instrument->blocks.back().events;
  ASSERT_EQ(second.size(), 1u);
  EXPECT_EQ(byte(second[0], 1), 61);
}

// The loop is used up by its first wrap. After three blocks the position is 3072 - 2205 = 867;
// after six it is 3939, beyond the loop end at 2205, with no second wrap.
TEST_F(Streaming, ALoopWrapsTheHostPositionOnce) {
  rig.connectHost();
  ASSERT_EQ(rig.filter->start(0), S_OK);
  ASSERT_EQ(rig.filter->loop(0, 48), S_OK);  // 48 ticks = 2205 frames
  for (int i = 0; i < 3; ++i) ASSERT_EQ(rig.source->pushSample(), S_OK);
  EXPECT_EQ(rig.filter->hostSongPosition(), 3072 - 2205);
  EXPECT_FALSE(rig.filter->isLooping());
  for (int i = 0; i < 3; ++i) ASSERT_EQ(rig.source->pushSample(), S_OK);
  EXPECT_EQ(rig.filter->hostSongPosition(), 6144 - 2205);
}

// The instrument's note of the first block reaches the host packed in one word.
void expectTheFirstBlocksNoteAt(Rig& rig, plat::dshow::FakeDxiHost& host) {
  // Set only now, so that the single rendered block yields exactly one message.
  rig.instrument->sendsMidi = true;
  ASSERT_EQ(rig.filter->start(0), S_OK);
  // Room is made beforehand so that recording the message in the middle of rendering does not have
  // to allocate.
  host.midiSent.reserve(16);
  ASSERT_EQ(rig.source->pushSample(), S_OK);
  ASSERT_EQ(host.midiSent.size(), 1u);
  // Status in the lowest byte, then the two data bytes: 0x91, 64 and 100 become 0x644091.
  EXPECT_EQ(host.midiSent[0].message, 0x91u | 64u << 8 | 100u << 16);
  EXPECT_EQ(host.midiSent[0].kind, 16);
}

// The host is connected without offering a sink, and the sink is set by hand. What the filter
// claims to receive follows from it: the answer turns from 0 to 1 once a sink is there.
TEST_F(Streaming, TheInstrumentsMidiReachesTheSinkPacked) {
  plat::dshow::FakeDxiHost* host = rig.connectHost(false);
  EXPECT_EQ(rig.filter->canDo("receiveVstEvents"), 0);
  ASSERT_EQ(rig.filter->setSink(host), 0);
  IDxiMidiOutSink* got = nullptr;
  EXPECT_EQ(rig.filter->getSink(&got), S_OK);
  EXPECT_EQ(got, static_cast<IDxiMidiOutSink*>(host));
  // getSink() hands out a reference of its own, which the caller has to give back.
  got->release();
  EXPECT_EQ(rig.filter->getSink(nullptr), E_POINTER);
  EXPECT_EQ(rig.filter->canDo("receiveVstMidiEvent"), 1);
  EXPECT_EQ(rig.filter->canDo("sendVstTimeInfo"), 1);
  EXPECT_EQ(rig.filter->canDo("offline"), 0);
  expectTheFirstBlocksNoteAt(rig, *host);
  rig.filter->setSink(nullptr);
  IDxiMidiOutSink* none = nullptr;
  // With no sink left, getSink() answers S_FALSE rather than an error.
  EXPECT_EQ(rig.filter->getSink(&none), S_FALSE);
}

// The same path as above, but the sink comes from the host during connect(), with no setSink()
// call, and disconnect() takes it away again.
TEST_F(Streaming, TheSinkTheHostHandsOverAtConnectTakesTheInstrumentsMidi) {
  plat::dshow::FakeDxiHost* host = rig.connectHost();
  EXPECT_EQ(rig.filter->canDo("receiveVstMidiEvent"), 1);
  EXPECT_EQ(rig.filter->canDo("receiveVstEvents"), 1);
  expectTheFirstBlocksNoteAt(rig, *host);
  // Gone with the host.
  ASSERT_EQ(rig.filter->disconnect(), S_OK);
  EXPECT_EQ(rig.filter->canDo("receiveVstMidiEvent"), 0);
}

TEST_F(Streaming, TimeInfoCarriesTheHostsTempoAndMeter) {
  plat::dshow::FakeDxiHost* host = rig.connectHost();
  host->numerator = 3;
  // The denominator is given as a power of two: 3 stands for 2^3 = 8, so the meter is 3/8.
  host->denominatorPower = 3;
  ASSERT_EQ(rig.filter->start(0), S_OK);
  for (int i = 0; i < 44; ++i) ASSERT_EQ(rig.source->pushSample(), S_OK);  // 45056 frames
  AEffect* effect = rig.instrument->effectPointer();
  const int32_t all = kVstNanosValid | kVstPpqPosValid | kVstTempoValid | kVstTimeSigValid | kVstBarsValid;
  // The instrument asks in the middle of the stream. The value argument names the fields it wants,
  // and the answer is a pointer passed as an integer.
  auto* info = reinterpret_cast<VstTimeInfo*>(rig.instrument->master(effect, audioMasterGetTime, 0, all, nullptr, 0));
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->flags & kVstTransportPlaying, kVstTransportPlaying);
  EXPECT_EQ(info->flags & all, all);
  EXPECT_EQ(info->samplePos, 45056.0);
  EXPECT_EQ(info->sampleRate, 44100.0);
  EXPECT_GT(info->nanoSeconds, 0.0);
  // 45056 frames at 22050 a quarter are about 2.043 quarters. The tolerance is one tick, 1/480 of
  // a quarter.
  EXPECT_NEAR(info->ppqPos, 45056.0 / 22050.0, 1.0 / 480);
  EXPECT_DOUBLE_EQ(info->tempo, 120.0);
  EXPECT_EQ(info->timeSigNumerator, 3);
  EXPECT_EQ(info->timeSigDenominator, 8);
  // The last bar line at or before 2.043 quarters: bars start at 0, 1.5 and 3, so the answer is
  // 1.5.
  EXPECT_DOUBLE_EQ(info->barStartPos, 1.5);  // bars of 1.5 quarter notes
  rig.filter->stop(int64_t{0});
  // Stopped and with no fields asked for, not even the playing flag remains.
  info = reinterpret_cast<VstTimeInfo*>(rig.instrument->master(effect, audioMasterGetTime, 0, 0, nullptr, 0));
  EXPECT_EQ(info->flags, 0);
}

TEST_F(Streaming, TheTimeConverterIsPreferredOverTheClock) {
  plat::dshow::FakeDxiHost* host = rig.connectHost();
  // The host's changed offer and tempo are put in place between two connections, so that the new
  // connect() finds them.
  rig.filter->disconnect();
  host->offersConverter = true;
  host->beatsPerMinute = 60.0;  // the clock's answer; the converter uses the same
  host->addRef();
  ASSERT_EQ(rig.filter->connect(host->context()), S_OK);
  ASSERT_EQ(rig.filter->start(0), S_OK);
  ASSERT_EQ(sendEvents(rig.filter, {plat::dshow::dxiNote(480, 0, 60, 100, 10)}), S_OK);
  for (int i = 0; i < 44; ++i) ASSERT_EQ(rig.source->pushSample(), S_OK);
  const auto events = timedEvents();
  ASSERT_FALSE(events.empty());
  // At 60 beats a minute tick 480 is one second, 44100 frames; at the 120 of the other tests it
  // would be 22050.
  EXPECT_EQ(events[0].first, 44100);
}

TEST_F(Streaming, HostCallsNeedAConnection) {
  EXPECT_EQ(sendEvents(rig.filter, {plat::dshow::dxiNote(0, 0, 60, 100, 10)}), E_UNEXPECTED);
  plat::dshow::FakeDxiHost* host = rig.connectHost();
  host->addRef();
  // A second connect() is refused while the first connection stands.
  EXPECT_EQ(rig.filter->connect(host->context()), E_UNEXPECTED);
  auto* failing = new plat::dshow::DxiEventList({plat::dshow::dxiNote(0, 0, 60, 100, 10), plat::dshow::dxiNote(0, 0, 62, 100, 10)});
  // The list delivers one event and then fails. The filter must pass that error on to the caller
  // instead of taking the shorter list for complete.
  failing->failAfter = E_ABORT;
  failing->okCount = 1;
  EXPECT_EQ(rig.filter->hostEvents(0, failing), E_ABORT);
  failing->release();
}

// All 5000 events fall on one frame and so into one block. The total shows that none is lost or
// doubled where the list is divided over calls.
TEST_F(Streaming, ManyEventsReachTheInstrumentInSeveralCalls) {
  rig.connectHost();
  ASSERT_EQ(rig.filter->start(0), S_OK);
  std::vector<DxiHostEvent> many;
  // The mask keeps the data byte within the seven bits MIDI allows.
  for (int i = 0; i < 5000; ++i) many.push_back(plat::dshow::dxiRaw(0, 0xB0, 1, static_cast<uint8_t>(i & 0x7F)));
  ASSERT_EQ(sendEvents(rig.filter, many), S_OK);
  ASSERT_EQ(rig.source->pushSample(), S_OK);
  EXPECT_EQ(allEvents().size(), 5000u);
}

}  // namespace
}  // namespace dxi_test
