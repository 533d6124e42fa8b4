// The side-by-side benchmark's programs as its workload script writes them with the bank maker,
// read back through the instrument's own program loader. The modulated one: its one zone holds
// the stereo saw over every key with the 24 dB ladder at 2000 Hz, resonance 0.3, the filter
// envelope, the two rows (envelope onto cutoff, LFO onto pitch), the 5 Hz LFO, the short release
// and room for 128 voices; and it sounds. The plain one: the zone a load of the saw's WAV makes,
// parameter for parameter, but with room for 128 voices instead of 16.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "engine/model/ProgramNode.h"
#include "engine/model/Zone.h"
#include "support/VstPath.h"
#include "tests/common/TestFolders.h"
#include "tests/plugin/InstrumentFixture.h"

namespace {

using instrument_fixture::Instrument;

std::string display(const Zone& zone, const char* name) {
  char buffer[Zone::kParameterTextSize];
  for (int32_t i = 0; i < Zone::kParameterCount; ++i) {
    Zone::getParameterName(i, buffer);
    if (std::string(buffer) == name) {
      zone.getParameterDisplay(i, buffer);
      return buffer;
    }
  }
  return "no parameter " + std::string(name);
}

// The workload script with the bank maker into `folder`.
void makeWorkload(const std::string& folder) {
  const std::string command = std::string("python3 '") + VARNIX_SOURCE_DIR + "/bench/peers/make_workload.py' '" + folder +
                              "' --program-maker '" + VARNIX_MAKE_BANK + "' >/dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

TEST(BenchProgramFile, TheWorkloadProgramLoadsWithItsLadderRowsAndEnvelopesAndSounds) {
  const std::string folder = testing_support::makeTempFolder("benchprogram");
  ASSERT_NO_FATAL_FAILURE(makeWorkload(folder));

  Instrument one;
  ProgramNode* program = one.instrument->getCurrentProgram();
  ASSERT_NE(program, nullptr);
  ASSERT_TRUE(one.instrument->loadProgramFile(VstPath((folder + "/saw_mod.fxp").c_str()), program, false));
  ASSERT_EQ(program->getZoneCount(), 1);
  const Zone& zone = *program->zoneAt(0);
  EXPECT_EQ(zone.sampleChannels, 2);
  EXPECT_EQ(zone.startKey, 0);
  EXPECT_EQ(zone.endKey, 127);
  EXPECT_EQ(filterKindOf(zone), FilterKind::Ladder);
  // The ladder's cutoff in hertz, from the zone's value as the voice turns it into one.
  EXPECT_NEAR(8.1757982601 * std::exp2(7.8 * zone.cutoff + 23.0 / 6.0), 2000.0, 1.0);
  EXPECT_FLOAT_EQ(zone.resonance, 0.3f);
  EXPECT_EQ(zone.lfo1Waveform, 0);
  const struct {
    const char* name;
    const char* shown;
  } kShown[] = {{"DCF Attack", "0.01s"}, {"DCF Decay", "1.00s"},       {"DCF Sustain", "-10.5dB"},
                {"DCA Release", "0.05s"}, {"Lfo1 Frequency", "5.00Hz"}, {"Filter dB", "24 dB"},
                // Every note of the run sounds: the voice group's default of 16 would steal the rest.
                {"Voices", "128"}};
  for (const auto& c : kShown) EXPECT_EQ(display(zone, c.name), c.shown) << c.name;
  // Envelope 1 times value 1 onto the cutoff; LFO 1 times value 2 onto the pitch.
  const int32_t kRows[2][3] = {{12, 22, 1}, {1, 23, 5}};
  for (int32_t r = 0; r < 2; ++r) {
    EXPECT_EQ(zone.modSource[r], kRows[r][0]) << r;
    EXPECT_EQ(zone.modAmountSource[r], kRows[r][1]) << r;
    EXPECT_EQ(zone.modDestination[r], kRows[r][2]) << r;
  }
  // A row adds (2 x value - 1) x source: three times 2000 Hz in the ladder's units at the
  // envelope's peak, and 10 cents (in octaves) at the LFO's.
  EXPECT_NEAR(2.0 * zone.modValue[0] - 1.0, 3 * 2000.0 * 3.141592653589793 / (2 * 44100.0), 1e-5);
  EXPECT_NEAR(2.0 * zone.modValue[1] - 1.0, 10.0 / 1200.0, 1e-5);
  EXPECT_NE(zone.renderFlags & Zone::kRenderLfo1, 0u);
  EXPECT_NE(zone.renderFlags & Zone::kRenderPitch, 0u);

  one.host.sendMidi(one.effect, {{0, 0x90, 60, 100}});
  one.render(40);
  EXPECT_GT(one.peak(), 0.01f);
}

TEST(BenchProgramFile, ThePlainProgramIsTheZoneOfTheWavWithRoomForEveryNote) {
  const std::string folder = testing_support::makeTempFolder("benchplain");
  ASSERT_NO_FATAL_FAILURE(makeWorkload(folder));

  Instrument fromWav, fromProgram;
  std::string wav = folder + "/saw.wav";
  ASSERT_EQ(fromWav.host.dispatch(fromWav.effect, effVendorSpecific, vstFourCC('q', 'k', 'R', 'b'),
                                  vstFourCC('L', 'o', 'a', 'd'), wav.data()),
            1);
  ProgramNode* program = fromProgram.instrument->getCurrentProgram();
  ASSERT_NE(program, nullptr);
  ASSERT_TRUE(fromProgram.instrument->loadProgramFile(VstPath((folder + "/saw.fxp").c_str()), program, false));
  ASSERT_EQ(program->getZoneCount(), 1);
  ASSERT_EQ(fromWav.instrument->getCurrentProgram()->getZoneCount(), 1);
  const Zone& zone = *program->zoneAt(0);
  const Zone& loaded = *fromWav.instrument->getCurrentProgram()->zoneAt(0);
  EXPECT_EQ(zone.sampleChannels, 1);
  EXPECT_EQ(zone.startKey, 0);
  EXPECT_EQ(zone.endKey, 127);
  char name[Zone::kParameterTextSize];
  for (int32_t i = 0; i < Zone::kParameterCount; ++i) {
    Zone::getParameterName(i, name);
    const bool voices = std::string(name) == "Voices";
    EXPECT_EQ(display(zone, name), voices ? "128" : display(loaded, name)) << name;
    if (voices) EXPECT_EQ(display(loaded, name), "16");
  }

  fromProgram.host.sendMidi(fromProgram.effect, {{0, 0x90, 60, 100}});
  fromProgram.render(40);
  EXPECT_GT(fromProgram.peak(), 0.01f);
}

}  // namespace
