// What the engine asks of the instrument each block: the tempo rule's inputs and the mark of
// the channels that sound.
#include <gtest/gtest.h>

#include "engine/voice/EngineHost.h"
#include "tests/plugin/InstrumentFixture.h"

namespace {

using instrument_fixture::Instrument;

// Feeds a started instrument with time info and MIDI through the fake host and reads back what the
// engine would see. An event list, even an empty one, is enough for the instrument to take up the
// host's tempo.
TEST(InstrumentEngineInputs, TempoComesFromTheHostUnlessTheGlobalTempoIsChosen) {
  Instrument one;
  SamplerInstrument& in = *one.instrument;
  const EngineHost& host = in;
  VstEvents events{};
  one.host.timeInfo.tempo = 90.0;
  one.host.sendEvents(one.effect, &events);
  EXPECT_DOUBLE_EQ(host.hostTempo(), 90.0);
  EXPECT_DOUBLE_EQ(host.tempo(), 90.0);

  in.setGlobalTempo(133.0);
  EXPECT_DOUBLE_EQ(host.globalTempo(), 133.0);
  EXPECT_TRUE(in.setOptionByName("useGlobalTempo", true));
  EXPECT_TRUE(host.useGlobalTempo());
  EXPECT_DOUBLE_EQ(host.tempo(), 133.0);

  EXPECT_TRUE(in.setOptionByName("useGlobalTempo", false));
  one.host.timeInfo.tempo = 0.0;
  one.host.sendEvents(one.effect, &events);
  EXPECT_DOUBLE_EQ(host.hostTempo(), 0.0);
  // A host tempo of 0 is no usable tempo, so the global 133 applies although the option is off.
  EXPECT_DOUBLE_EQ(host.tempo(), 133.0);
}

TEST(InstrumentEngineInputs, ASoundingChannelIsMarkedForItsBlockOnly) {
  Instrument one;
  SamplerInstrument& in = *one.instrument;
  ASSERT_TRUE(one.loadTone());
  one.host.sendMidi(one.effect, {{0, 0x90, 60, 100}});
  one.render(1);
  EXPECT_EQ(in.partActivity(), 1u);
  // Controller 120 is All Sound Off, so no release keeps the channel sounding through the 40
  // blocks.
  one.host.sendMidi(one.effect, {{0, 0x80, 60, 0}, {0, 0xB0, 120, 0}});
  one.render(40);
  EXPECT_EQ(in.partActivity(), 0u);
}

}  // namespace
