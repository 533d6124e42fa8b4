// The instrument as the host and the editor see it, made in this process: pins, parameters,
// capabilities, vendor calls, MIDI program names, the editor's note queue and preview, and the
// processing block.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/effects/EffectRack.h"
#include "engine/effects/EffectSlot.h"
#include "engine/model/ProgramNode.h"
#include "engine/model/Zone.h"
#include "engine/voice/SamplerEngine.h"
#include "engine/voice/VoiceGroupList.h"
#include "plugin/InstrumentEditorInterface.h"
#include "support/VstSystemHelpers.h"
#include "tests/plugin/InstrumentFixture.h"

namespace {

using instrument_fixture::Instrument;

// One output pin and what the host must be told about it. The arrangement is 0 for a mono pin, 1
// for a stereo one and 15 for a channel of the 5.1 group.
struct PinCase {
  int32_t index;
  const char* label;
  const char* shortLabel;
  int32_t flags;
  int32_t arrangement;
};

// The 18 outputs are four stereo pairs (0 to 7), four mono outputs (8 to 11) and one 5.1 group (12
// to 17): 8 + 4 + 6. Numbers in the labels count pairs, not channels, so index 7 is the right side
// of "Var Stereo 4".
TEST(SamplerInstrument, EighteenOutputsWithTheirPinLabels) {
  Instrument one;
  ASSERT_NE(one.instrument, nullptr);
  EXPECT_EQ(one.effect->numOutputs, 18);
  EXPECT_EQ(one.effect->numInputs, 0);
  EXPECT_EQ(one.effect->numParams, 0);
  const int32_t stereo = kVstPinIsActive | kVstPinIsStereo;
  const int32_t surround = kVstPinIsActive | kVstPinUseSpeaker;
  // The rows take the first and last index of each group. Within the 5.1 group the front and rear
  // channels carry the stereo flag, while index 14, the centre, does not.
  const PinCase cases[] = {{0, "Var Stereo 1", "Var S1", stereo, 1},      {7, "Var Stereo 4", "Var S4", stereo, 1},
                           {8, "Var Mono 1", "Var M1", kVstPinIsActive, 0}, {11, "Var Mono 4", "Var M4", kVstPinIsActive, 0},
                           {12, "Var 5.1", "", surround | kVstPinIsStereo, 15}, {14, "Var 5.1", "", surround, 15},
                           {17, "Var 5.1", "", surround | kVstPinIsStereo, 15}};
  for (const PinCase& c : cases) {
    // Zeroed for each case, so a field the instrument fails to write can't pass with the value of
    // the case before.
    VstPinProperties pin{};
    ASSERT_EQ(one.host.dispatch(one.effect, effGetOutputProperties, c.index, 0, &pin), 1) << c.index;
    EXPECT_STREQ(pin.label, c.label) << c.index;
    EXPECT_STREQ(pin.shortLabel, c.shortLabel) << c.index;
    EXPECT_EQ(pin.flags, c.flags) << c.index;
    EXPECT_EQ(pin.arrangementType, c.arrangement) << c.index;
  }
  VstPinProperties pin{};
  // One past the last output and one before the first: both are answered with 0.
  EXPECT_EQ(one.host.dispatch(one.effect, effGetOutputProperties, 18, 0, &pin), 0);
  EXPECT_EQ(one.host.dispatch(one.effect, effGetOutputProperties, -1, 0, &pin), 0);
  // Hosts older than 2.3 get a name per surround channel.
  one.host.version = 2200;
  const char* older[6] = {"Var LR Front", "Var LR Front", "Var Center", "Var LFE", "Var LR Rear", "Var LR Rear"};
  for (int32_t k = 0; k < 6; ++k) {
    // Both channels of a front or rear pair get the same name, so k = 0 and k = 1 expect the same
    // text.
    ASSERT_EQ(one.host.dispatch(one.effect, effGetOutputProperties, 12 + k, 0, &pin), 1);
    EXPECT_STREQ(pin.label, older[k]);
  }
  // The centre of the 5.1 group counts as mono just like a true mono output; output 0 is half of a
  // pair.
  EXPECT_TRUE(one.instrument->isOutputMono(8));
  EXPECT_TRUE(one.instrument->isOutputMono(14));
  EXPECT_FALSE(one.instrument->isOutputMono(0));
  // Opened again, it starts over with a model of its own.
  one.host.dispatch(one.effect, effOpen);
  EXPECT_EQ(one.effect->numOutputs, 18);
  ASSERT_NE(one.instrument->programAt(127), nullptr);
  one.host.dispatch(one.effect, effMainsChanged, 0, 1);
  one.host.processBlock(one.effect, 32);
  // The last sample of the last output: the reopened instrument has to write the whole block on
  // all 18 channels, not just the first ones.
  EXPECT_EQ(one.host.output(17, 31), 0.0f);
}

TEST(SamplerInstrument, HostsWithASixteenChannelLimitGetSixteen) {
  // The settings group is named after this program's file.
  VstSettings settings("plugin_tests");
  // The counts must be stored before the host loads the plug-in, because the instrument takes its
  // outputs from them. Eight pairs, no mono outputs and two 5.1 groups make 16 + 0 + 12 = 28.
  settings.setInt("numMonoOutputs", 0);
  settings.setInt("numStereoOutputs", 8);
  settings.setInt("num51Outputs", 2);
  {
    FakeHost host;
    host.calls.reserve(4096);
    // Set before the load, since the limit depends on who the host says it is.
    host.vendor = "FXpansion";
    AEffect* effect = host.load(&pluginEntry);
    host.dispatch(effect, effOpen);
    EXPECT_EQ(instrument_fixture::instrumentOf(effect)->totalOutputs(), 28);
    // The host is told 16, while the instrument itself goes on counting all 28.
    EXPECT_EQ(effect->numOutputs, 16);
    VstPinProperties pin{};
    // Pins past the advertised 16 are still described. The stereo pairs end at 15 and the first
    // 5.1 group at 21, so 22 opens the second group.
    ASSERT_EQ(host.dispatch(effect, effGetOutputProperties, 22, 0, &pin), 1);
    EXPECT_STREQ(pin.label, "Var 5.1 2");
    host.close(effect);
  }
  // Puts back the counts that give 18 outputs. The settings are stored outside the instrument, so
  // the tests that expect 18 would otherwise find 28.
  settings.setInt("numMonoOutputs", 4);
  settings.setInt("numStereoOutputs", 4);
  settings.setInt("num51Outputs", 1);
}

struct ParameterCase {
  int32_t index;
  float value;
  const char* name;
  const char* label;
  const char* display;
};

TEST(SamplerInstrument, GlobalParametersNameDisplayAndParse) {
  Instrument one;
  SamplerInstrument& in = *one.instrument;
  // The volume is a gain of twice the value: 0.5 is a gain of 1 and shows 0 dB, 1.0 is a gain of 2
  // and shows 20 * log10(2), about 6.0 dB, and 0 has no finite level. Index 40 stands for the
  // global indexes without a parameter.
  const ParameterCase cases[] = {{0, 0.5f, "M. Volume", "dB", "0.0dB"},   {0, 0.0f, "M. Volume", "dB", "-oo dB"},
                                 {0, 1.0f, "M. Volume", "dB", "6.0dB"},   {1, 0.5f, "M. Tune", "Hz", "440.0"},
                                 {2, 0.25f, "Volume Sensitivity", "%", "25"}, {40, 0.7f, "not Used", "", "?"}};
  for (const ParameterCase& c : cases) {
    in.setParameter(c.index, c.value);
    char text[Zone::kParameterTextSize] = {};
    in.getParameterName(c.index, text);
    EXPECT_STREQ(text, c.name) << c.index;
    in.getParameterLabel(c.index, text);
    EXPECT_STREQ(text, c.label) << c.index;
    in.getParameterDisplay(c.index, text);
    EXPECT_STREQ(text, c.display) << c.index << " at " << c.value;
  }
  // The loop above wrote 0.7 here; an unused index keeps nothing and reads 0.
  EXPECT_FLOAT_EQ(in.getParameter(40), 0.0f);
  // The tune's centre band snaps to the middle.
  in.setParameter(1, 0.501f);
  EXPECT_FLOAT_EQ(in.getParameter(1), 0.5f);
  in.setParameter(1, 0.8f);
  EXPECT_NEAR(in.getParameter(1), 0.8f, 1e-6);
  // The pitch is the distance from the middle divided by three: 0.3 / 3 = 0.1. The float 0.8f in
  // the expected value carries the same rounding as the stored parameter, which an exact
  // comparison of doubles needs.
  EXPECT_DOUBLE_EQ(in.getEngine()->masterPitch, (0.8f - 0.5) / 3.0);

  // Host texts are cut to the record's eight bytes.
  char hostText[64];
  // The buffer is filled with 'x' so that a missing terminator would show. Seven characters of
  // "Volume Sensitivity" and the zero byte make up the eight.
  std::memset(hostText, 'x', sizeof hostText);
  one.host.dispatch(one.effect, effGetParamName, 2, 0, hostText);
  EXPECT_STREQ(hostText, "Volume ");

  struct TextCase {
    int32_t index;
    const char* text;
    float value;
  };
  for (const TextCase& c : {TextCase{0, "0", 0.5f}, TextCase{0, "6.0206", 1.0f}, TextCase{1, "440", 0.5f},
                            TextCase{1, "880", 6.5f}, TextCase{2, "50", 0.5f}}) {
    // The dispatcher takes a writable pointer, so the literal is copied into an array first.
    char text[16];
    std::snprintf(text, sizeof text, "%s", c.text);
    EXPECT_EQ(one.host.dispatch(one.effect, effString2Parameter, c.index, 0, text), 1);
    EXPECT_NEAR(in.getParameter(c.index), c.value, 1e-4) << c.index << " " << c.text;
  }
  char unused[] = "3";
  // An index without a parameter can't parse a text, even one that is a plain number.
  EXPECT_EQ(one.host.dispatch(one.effect, effString2Parameter, 40, 0, unused), 0);
  EXPECT_TRUE(in.string2parameter(2, nullptr));
}

TEST(SamplerInstrument, PartParametersReachTheZonesOfThePartsProgram) {
  Instrument one;
  SamplerInstrument& in = *one.instrument;
  // Part parameters follow the global ones in blocks of equal size, one block a part. The last
  // term is the zone parameter's own number, here 1 for the pan.
  const int32_t pan15 = SamplerInstrument::kGlobalParameters + SamplerInstrument::kPartParameters * 15 + 1;
  char text[Zone::kParameterTextSize] = {};
  in.getParameterName(pan15, text);
  char expected[Zone::kParameterTextSize] = {};
  // The name is the zone parameter's alone: the part's number does not appear in it.
  Zone::getParameterName(1, expected);
  EXPECT_STREQ(text, expected);
  EXPECT_STREQ(text, "Pan");
  // Part 15 plays program 16, which is empty: no value, no current zone.
  EXPECT_FLOAT_EQ(in.getParameter(pan15), 0.0f);
  in.getParameterDisplay(pan15, text);
  EXPECT_STREQ(text, "?");

  ASSERT_TRUE(one.loadTone());
  const VstPath tone(instrument_fixture::resource("varnix-tone.wav").c_str());
  // Part 15 now has a zone of its own beside the one loadTone gave part 0, so the checks below can
  // tell which of the two a call reaches.
  ASSERT_TRUE(in.importSample(tone, in.programAt(15), true));
  in.setParameter(pan15, 0.25f);
  EXPECT_FLOAT_EQ(in.programAt(15)->zoneAt(0)->getParameter(1), 0.25f);
  EXPECT_FLOAT_EQ(in.getParameter(pan15), 0.25f);
  // Part 0's zone is untouched and is the current one, whose display the host sees.
  EXPECT_FLOAT_EQ(in.programAt(0)->zoneAt(0)->getParameter(1), 0.5f);
  ASSERT_EQ(in.currentZone(), in.programAt(0)->zoneAt(0));
  // Value and display come from different zones here. Part 15's pan reads 0.25, yet its display is
  // the current zone's text, which belongs to part 0 and still stands at 0.5.
  in.getParameterDisplay(pan15, text);
  char own[Zone::kParameterTextSize] = {};
  in.currentZone()->getParameterDisplay(1, own);
  EXPECT_STREQ(text, own);
  // A part parameter's text is parsed by the zone model and goes to the current part's program.
  char right[] = "32";
  EXPECT_EQ(one.host.dispatch(one.effect, effString2Parameter, pan15, 0, right), 1);
  // "32" lands at 0.75, half of the way from the centre (0.5) to the far right, and is shown as "R
  // 32" below.
  EXPECT_FLOAT_EQ(in.programAt(0)->zoneAt(0)->getParameter(1), 0.75f);
  // The text was sent to part 15's index, but the zone of part 15 keeps its 0.25, because the
  // parsed value went to the current part.
  EXPECT_FLOAT_EQ(in.programAt(15)->zoneAt(0)->getParameter(1), 0.25f);
  in.getParameterDisplay(pan15, text);
  EXPECT_STREQ(text, "R 32");
  char word[] = "left";
  // A text that is no number is answered with 0.
  EXPECT_EQ(one.host.dispatch(one.effect, effString2Parameter, pan15, 0, word), 0);
  // Indexes past the parts address nothing.
  in.setParameter(SamplerInstrument::kParameterCount, 0.9f);
  EXPECT_FLOAT_EQ(in.getParameter(SamplerInstrument::kParameterCount), 0.0f);
}

TEST(SamplerInstrument, CapabilitiesVendorCallsAndIds) {
  Instrument one;
  struct CanDo {
    const char* text;
    intptr_t answer;
  };
  // The text has to match as a whole: a known one with an extra letter and the empty one both get
  // -1.
  for (const CanDo& c : {CanDo{"receiveVstEvents", 1}, CanDo{"receiveVstMidiEvent", 1}, CanDo{"midiProgramNames", 1},
                         CanDo{"sendVstEvents", -1}, CanDo{"receiveVstEventsX", -1}, CanDo{"", -1}}) {
    EXPECT_EQ(one.host.dispatch(one.effect, effCanDo, 0, 0, const_cast<char*>(c.text)), c.answer) << c.text;
  }
  SamplerInstrument& in = *one.instrument;
  // Four stereo pairs, four mono outputs and the 5.1 group are nine buses, although they have 18
  // channels.
  EXPECT_EQ(in.getBusCount(), 9);
  const int32_t outputs = vstFourCC('q', 'k', 'R', 'b');
  // The bus number travels in the float argument, counted from 0, and the value argument holds the
  // command. The answer is 0 even though the bus was switched off, so the effect is read from
  // isBusActive.
  EXPECT_EQ(one.host.dispatch(one.effect, effVendorSpecific, outputs, vstFourCC('D', 'i', 'O', 'B'), nullptr, 2.0f), 0);
  EXPECT_FALSE(in.isBusActive(2));
  EXPECT_TRUE(in.isBusActive(1));
  one.host.dispatch(one.effect, effVendorSpecific, outputs, vstFourCC('E', 'n', 'O', 'B'), nullptr, 2.0f);
  EXPECT_TRUE(in.isBusActive(2));
  // Bus 40 lies past the nine; the calls that follow show the instrument still answering as
  // before.
  one.host.dispatch(one.effect, effVendorSpecific, outputs, vstFourCC('D', 'i', 'O', 'B'), nullptr, 40.0f);
  EXPECT_EQ(one.host.dispatch(one.effect, effGetVendorVersion), 30300450);
  char text[64] = {};
  one.host.dispatch(one.effect, effGetVendorString, 0, 0, text);
  EXPECT_STREQ(text, "Quillmark Media Technologies");
  EXPECT_EQ(one.host.dispatch(one.effect, effGetNumMidiInputChannels), 16);
  for (int32_t id : {vstFourCC('T', 'B', '4', '2'), vstFourCC('V', 's', 'S', 'S'), vstFourCC('V', 's', 'S', '7'),
                     vstFourCC('V', 's', 'S', '0')})
    EXPECT_TRUE(in.acceptsProgramId(id));
  EXPECT_FALSE(in.acceptsProgramId(vstFourCC('V', 's', 'X', '0')));
  EXPECT_TRUE(in.acceptsBankId(vstFourCC('T', 'B', '4', '2')));
  // Banks accept fewer ids than programs: this id has just passed acceptsProgramId.
  EXPECT_FALSE(in.acceptsBankId(vstFourCC('V', 's', 'S', '0')));
  VstPatchChunkInfo info{};
  info.pluginUniqueID = vstFourCC('T', 'B', '4', '2');
  // The host asks before it loads: 1 accepts the id, -1 refuses it, and without an info record the
  // answer is 0.
  EXPECT_EQ(one.host.dispatch(one.effect, effBeginLoadBank, 0, 0, &info), 1);
  info.pluginUniqueID = vstFourCC('A', 'B', 'C', 'D');
  EXPECT_EQ(one.host.dispatch(one.effect, effBeginLoadProgram, 0, 0, &info), -1);
  EXPECT_EQ(one.host.dispatch(one.effect, effBeginLoadProgram, 0, 0, nullptr), 0);
}

TEST(SamplerInstrument, MidiProgramNamesFollowThePrograms) {
  Instrument one;
  MidiProgramName name{};
  // The index is the question and the other fields are the reply. The call answers with the number
  // of programs, or 0 for an index or channel out of range.
  name.thisProgramIndex = 7;
  EXPECT_EQ(one.host.dispatch(one.effect, effGetMidiProgramName, 2, 0, &name), 128);
  EXPECT_STREQ(name.name, "Program 8");
  EXPECT_EQ(name.midiProgram, 7);
  // The field is a plain char, whose sign depends on the platform; read as unsigned, its "none"
  // value of -1 is 255 everywhere.
  EXPECT_EQ(static_cast<uint8_t>(name.midiBankMsb), 255);
  EXPECT_EQ(name.parentCategoryIndex, -1);
  name.thisProgramIndex = 128;
  EXPECT_EQ(one.host.dispatch(one.effect, effGetMidiProgramName, 2, 0, &name), 0);
  name.thisProgramIndex = 1;
  EXPECT_EQ(one.host.dispatch(one.effect, effGetMidiProgramName, 16, 0, &name), 0);
  // In a new instrument part 3 plays program 3, whose name counts from 1.
  EXPECT_EQ(one.host.dispatch(one.effect, effGetCurrentMidiProgram, 3, 0, &name), 3);
  EXPECT_STREQ(name.name, "Program 4");
  EXPECT_EQ(one.host.dispatch(one.effect, effGetCurrentMidiProgram, 16, 0, &name), 0);

  // Asking uses the answer up: a new instrument reports a change twice on this channel and then
  // goes quiet, and a rename brings back a single report. The order of these calls is therefore
  // part of the test.
  EXPECT_EQ(one.host.dispatch(one.effect, effHasMidiProgramsChanged, 3), 1);
  EXPECT_EQ(one.host.dispatch(one.effect, effHasMidiProgramsChanged, 3), 1);
  EXPECT_EQ(one.host.dispatch(one.effect, effHasMidiProgramsChanged, 3), 0);
  one.instrument->setIndexedProgramName(3, "Strings");
  EXPECT_EQ(one.host.dispatch(one.effect, effHasMidiProgramsChanged, 3), 1);
  EXPECT_EQ(one.host.dispatch(one.effect, effHasMidiProgramsChanged, 3), 0);
  EXPECT_EQ(one.host.dispatch(one.effect, effHasMidiProgramsChanged, -1), 0);

  MidiKeyName key{};
  key.thisKeyNumber = 60;
  // No zone covers the key yet. Once the tone is loaded, the key takes the sample's name.
  EXPECT_EQ(one.host.dispatch(one.effect, effGetMidiKeyName, 0, 0, &key), 0);
  ASSERT_TRUE(one.loadTone());
  EXPECT_EQ(one.host.dispatch(one.effect, effGetMidiKeyName, 0, 0, &key), 1);
  EXPECT_STREQ(key.keyName, "varnix-tone");
  // Keys end at 127, so 200 has no name even with a zone loaded.
  key.thisKeyNumber = 200;
  EXPECT_EQ(one.host.dispatch(one.effect, effGetMidiKeyName, 0, 0, &key), 0);

  // The bank name is the host's program name, cut to its record.
  char text[64] = {};
  one.host.dispatch(one.effect, effGetProgramName, 0, 0, text);
  EXPECT_STREQ(text, "VarnixPlayer");
  // Reading the flag clears it, so the second call has to answer false.
  EXPECT_TRUE(one.instrument->takeNameChanged());
  EXPECT_FALSE(one.instrument->takeNameChanged());
  // Names by index are not offered, for any index: a host reads the one program's name above.
  // The text of a valid index is left empty, that of a negative one untouched.
  const std::pair<int32_t, const char*> indexedCases[] = {{0, ""}, {1, ""}, {-1, "left over"}};
  for (const auto& [index, left] : indexedCases) {
    // Filled beforehand so that a text the instrument emptied can be told from one it never
    // touched.
    char indexed[64] = "left over";
    EXPECT_EQ(one.host.dispatch(one.effect, effGetProgramNameIndexed, index, 0, indexed), 0) << index;
    EXPECT_STREQ(indexed, left) << index;
  }
}

TEST(SamplerInstrument, TheNoteQueueClampsAndDropsWhatDoesNotFit) {
  Instrument one;
  SamplerInstrument& in = *one.instrument;
  SamplerEngine& engine = *in.getEngine();
  // Key 200 is held to 127, and a note-on of velocity 0 becomes 1, since in MIDI a note-on of
  // velocity 0 means note off. The controller value 300 is held to 127 in the same way.
  in.queueNote(0, 200, 0, true);
  in.queueController(1, 7, 300);
  // Queued events reach the engine only when a block is processed, so each check below needs a
  // block first.
  one.host.processBlock(one.effect, 64);
  EXPECT_EQ(engine.noteVelocity[0][127], 1);
  EXPECT_EQ(engine.controllerValues[1][7], 127);
  in.queueNote(0, 127, 127, false);
  one.host.processBlock(one.effect, 64);
  // The release velocity is kept as a share of 127, so 127 is 1.0.
  EXPECT_DOUBLE_EQ(engine.releaseVelocity, 1.0);

  // 128 fit into one block; the 129th is dropped, and the next block takes new ones again.
  for (int32_t i = 0; i < 128; ++i) in.queueController(2, 20, i % 100);
  // A different controller number, so the dropped event can't hide behind the 128 that were kept.
  in.queueController(2, 21, 99);
  one.host.processBlock(one.effect, 64);
  // The last event that fitted was i = 127 and carried 127 % 100 = 27. This shows that the queue
  // is full at 128 and that its events are applied in order.
  EXPECT_EQ(engine.controllerValues[2][20], 127 % 100);
  EXPECT_NE(engine.controllerValues[2][21], 99);
  in.queueController(2, 21, 99);
  one.host.processBlock(one.effect, 64);
  EXPECT_EQ(engine.controllerValues[2][21], 99);

  // Resume empties what waits.
  in.queueController(2, 22, 55);
  // Switching off and on again stands between the queueing and the block, so the event above must
  // never reach the engine.
  one.host.dispatch(one.effect, effMainsChanged, 0, 0);
  one.host.dispatch(one.effect, effMainsChanged, 0, 1);
  one.host.processBlock(one.effect, 64);
  EXPECT_NE(engine.controllerValues[2][22], 55);

  // Pedal 0 is the sustain pedal, as sustainDown shows after the block.
  in.requestPedal(3, 0, true);
  one.host.processBlock(one.effect, 64);
  EXPECT_EQ(engine.sustainDown[3], 1);
  // Two pedals before a block are both carried out, in their order.
  ASSERT_TRUE(in.requestPedal(4, 0, true));
  // It concerns another channel than the request before it. If only one request could wait, this
  // one would replace it and channel 4's pedal would stay up.
  ASSERT_TRUE(in.requestPedal(3, 0, false));
  one.host.processBlock(one.effect, 64);
  EXPECT_EQ(engine.sustainDown[4], 1);
  EXPECT_EQ(engine.sustainDown[3], 0);
}

TEST(SamplerInstrument, EachMidiChannelPlaysItsPartsProgram) {
  Instrument one;
  SamplerInstrument& in = *one.instrument;
  const VstPath tone(instrument_fixture::resource("varnix-tone.wav").c_str());
  ASSERT_TRUE(in.importSample(tone, in.programAt(3), true));
  in.bindAllParts();
  struct ChannelCase {
    uint8_t status;
    bool sounds;
  };
  // Part 3 plays program 4 on MIDI channel 4; the other parts' programs are empty.
  for (const ChannelCase& c : {ChannelCase{0x93, true}, ChannelCase{0x90, false}, ChannelCase{0x9F, false}}) {
    // Starts the recording afresh, so the peak covers this case alone.
    one.left.clear();
    // The low half of the status byte is the channel, counted from 0: 0x93 is a note-on for part
    // 3, 0x90 for part 0 and 0x9F for part 15.
    one.host.sendMidi(one.effect, {{0, c.status, 60, 100}});
    one.render(8);
    EXPECT_EQ(one.peak() > 0.05f, c.sounds) << int{c.status};
    // Subtracting 0x10 turns the note-on into a note-off on the same channel. The longer render
    // then lets the tone die away, so that its tail isn't taken for sound in the next case.
    one.host.sendMidi(one.effect, {{0, static_cast<uint8_t>(c.status - 0x10), 60, 0}});
    one.render(40);
  }
}

TEST(SamplerInstrument, ProcessClearsEveryOutputAndMixesThePreview) {
  Instrument one;
  SamplerInstrument& in = *one.instrument;
  // With no note and no preview, each of the 18 channels must come back as exact zeros.
  one.host.processBlock(one.effect, 32);
  for (const auto& channel : one.host.outputs)
    for (float sample : channel) ASSERT_EQ(sample, 0.0f);

  const float mono[4] = {0.5f, -0.25f, 0.125f, 1.0f};
  ASSERT_TRUE(in.previewBuffer(mono, 1, 0, 0, 4, 2.0f, false));
  one.host.processBlock(one.effect, 8);
  // The four mono samples are doubled by the gain of 2 and go to both channels of the first pair.
  // The preview ends within the block, so the last four samples are silent, and output 2 gets
  // nothing.
  const float expectedMono[8] = {1.0f, -0.5f, 0.25f, 2.0f, 0, 0, 0, 0};
  for (int32_t i = 0; i < 8; ++i) {
    EXPECT_FLOAT_EQ(one.host.output(0, i), expectedMono[i]) << i;
    EXPECT_FLOAT_EQ(one.host.output(1, i), expectedMono[i]) << i;
    EXPECT_FLOAT_EQ(one.host.output(2, i), 0.0f);
  }
  const float stereo[6] = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f};
  // Three interleaved frames, with the loop over frames 1 and 2. The five samples play frames 0,
  // 1, 2, 1, 2, which gives 0.1, 0.3, 0.5, 0.3, 0.5 on the left; each right sample is 0.1 higher.
  ASSERT_TRUE(in.previewBuffer(stereo, 2, 1, 3, 3, 1.0f, true));
  one.host.processBlock(one.effect, 5);
  const float expectedLeft[5] = {0.1f, 0.3f, 0.5f, 0.3f, 0.5f};
  for (int32_t i = 0; i < 5; ++i) {
    EXPECT_FLOAT_EQ(one.host.output(0, i), expectedLeft[i]) << i;
    EXPECT_FLOAT_EQ(one.host.output(1, i), expectedLeft[i] + 0.1f) << i;
  }
  in.stopPreview();
  one.host.processBlock(one.effect, 5);
  EXPECT_FLOAT_EQ(one.host.output(0, 0), 0.0f);
  // A buffer of no frames is refused instead of starting a silent preview.
  EXPECT_FALSE(in.previewBuffer(stereo, 2, 0, 0, 0, 1.0f, false));

  ASSERT_TRUE(one.loadTone());
  // The zone's sample sounds here without any MIDI note being sent.
  ASSERT_TRUE(in.previewZoneSample(in.currentZone(), 1.0f, false));
  one.render(4);
  EXPECT_GT(one.peak(), 0.1f);
}

TEST(SamplerInstrument, HostTempoUnlessTheGlobalTempoIsChosen) {
  Instrument one;
  SamplerInstrument& in = *one.instrument;
  one.host.timeInfo.tempo = 90.0;
  one.host.timeInfo.ppqPos = 12.5;
  // A list with no events in it. It is sent again after the host's tempo changes, before the tempo
  // is read.
  VstEvents events{};
  one.host.sendEvents(one.effect, &events);
  double position = 0.0;
  EXPECT_DOUBLE_EQ(in.getHostTempo(&position), 90.0);
  EXPECT_DOUBLE_EQ(position, 12.5);
  in.setOption(SamplerInstrument::kUseGlobalTempo, true);
  in.setGlobalTempo(133.0);
  EXPECT_DOUBLE_EQ(in.getHostTempo(&position), 133.0);
  // Under the global tempo the host's position is not passed on: the 12.5 left in the variable is
  // overwritten with 0.
  EXPECT_DOUBLE_EQ(position, 0.0);
  in.setOption(SamplerInstrument::kUseGlobalTempo, false);
  one.host.timeInfo.tempo = 0.0;
  one.host.sendEvents(one.effect, &events);
  // A host tempo of 0 counts as none, so the global 133 is used although the option is off. The
  // position pointer may be null.
  EXPECT_DOUBLE_EQ(in.getHostTempo(nullptr), 133.0);
  // The Mixdown option makes the instrument report process level 4, the offline level, whatever
  // the host is doing.
  EXPECT_TRUE(in.setOptionByName("Mixdown", true));
  EXPECT_EQ(in.getCurrentProcessLevel(), 4);
  EXPECT_FALSE(in.setOptionByName("noSuchOption", true));
}

// The current program's rack with an active Delay in its first slot; null without a rack.
EffectRack* delayInTheProgramRack(Instrument& one) {
  ProgramNode* program = one.instrument->programAt(one.instrument->getPartProgram(0));
  // The types must be registered before createByName can find "Delay" by its name.
  EffectTypeList::shared().registerTypes();
  EffectRack* rack = program ? program->getEffectRack(true, true) : nullptr;
  if (!rack) return nullptr;
  rack->setSlot(0, EffectTypeList::shared().createByName("Delay"));
  rack->setSlotActive(0, true);
  return rack;
}

// Halving the quality slows the voices and the effects with them. The program's delay takes its
// new rate when the quality is set, so the blocks after it allocate nothing (the trap) and the
// delay goes on sounding.
TEST(SamplerInstrument, AQualityChangeRetimesTheProgramsDelayOutsideTheBlocks) {
  Instrument one;
  ASSERT_TRUE(one.loadTone());
  EffectRack* rack = delayInTheProgramRack(one);
  ASSERT_NE(rack, nullptr);
  // The note is never released, so the voice goes on feeding the delay through both quality
  // changes.
  one.host.sendMidi(one.effect, {{0, 0x90, 60, 100}});
  one.render(4);
  EXPECT_FLOAT_EQ(rack->rackSampleRate(), 44100.0f);
  one.instrument->getEngine()->setQuality(0.5);
  // Half of 44100, and already in place before another block runs: setQuality itself retimes the
  // rack.
  EXPECT_FLOAT_EQ(rack->rackSampleRate(), 22050.0f);
  one.left.clear();
  one.render(16);
  EXPECT_GT(one.peak(), 0.01f);
  one.instrument->getEngine()->setQuality(1.0);
  EXPECT_FLOAT_EQ(rack->rackSampleRate(), 44100.0f);
  one.render(4);
  // The delay still sits in its slot: a new rate must not drop or replace the effect.
  EXPECT_EQ(rack->filledCount(), 1);
}

// A full-quality export starts and ends inside blocks, which never change the effects' rate
// (a Delay's line would be resized under the allocation trap, beside the editor's rack writes):
// the idle pass after the first export block gives the racks the full rate, and the one after
// the export gives them the quality's rate again.
TEST(SamplerInstrument, AFullQualityExportRetimesTheEffectsFromTheIdlePass) {
  Instrument one;
  ASSERT_TRUE(one.loadTone());
  EffectRack* rack = delayInTheProgramRack(one);
  ASSERT_NE(rack, nullptr);
  one.instrument->getEngine()->setQuality(0.5);
  one.host.sendMidi(one.effect, {{0, 0x90, 60, 100}});
  one.render(4);
  // The steps below compare with the rate before them, so the half rate has to be in place first.
  ASSERT_FLOAT_EQ(rack->rackSampleRate(), 22050.0f);
  // Level 4 is an offline export and 0 the return from it. The second export shows that the first
  // one left nothing behind that would block the change.
  const struct {
    int32_t level;
    float rate;
  } kSteps[] = {{4, 44100.0f}, {0, 22050.0f}, {4, 44100.0f}};
  for (const auto& step : kSteps) {
    SCOPED_TRACE(step.level);
    const float before = rack->rackSampleRate();
    // Stands in for the host's own process level, so the export begins with the next block.
    one.instrument->setProcessLevelOverride(step.level);
    one.render(2);
    EXPECT_FLOAT_EQ(rack->rackSampleRate(), before) << "a block changed the effects' rate";
    // The host's idle call is where the racks take their new rate; without it they would stay at
    // the old one however many blocks ran.
    one.host.dispatch(one.effect, effIdle, 0, 0, nullptr);
    EXPECT_FLOAT_EQ(rack->rackSampleRate(), step.rate);
    one.left.clear();
    one.render(8);
    EXPECT_GT(one.peak(), 0.01f);
  }
  EXPECT_EQ(rack->filledCount(), 1);
}

// A null text is the host's question whether the plug-in reads texts: the answer is yes, and no
// value changes.
TEST(SamplerInstrument, AParameterTextOfNullAnswersYesAndChangesNothing) {
  Instrument one;
  ASSERT_TRUE(one.loadTone());
  // Three global parameters and one of part 0's zone, since the two kinds are parsed on different
  // paths.
  for (const int32_t index : {0, 1, 2, SamplerInstrument::kGlobalParameters + 7}) {
    SCOPED_TRACE(index);
    const float before = one.host.getParameter(one.effect, index);
    EXPECT_EQ(one.host.dispatch(one.effect, effString2Parameter, index, 0, nullptr), 1);
    EXPECT_EQ(one.host.getParameter(one.effect, index), before);
  }
}

// The programs a new instrument makes limit each voice group to 16 voices with steal mode 1:
// a 17th note of one group takes over the oldest, which had not rendered and ends at once.
TEST(SamplerInstrument, TheSeventeenthVoiceOfAGroupStealsUnderTheDefaultLimit) {
  Instrument one;
  ASSERT_TRUE(one.loadTone());
  Zone* zone = one.instrument->programAt(one.instrument->getPartProgram(0))->zoneAt(0);
  ASSERT_NE(zone, nullptr);
  auto* list = dynamic_cast<VoiceGroupList*>(zone->getVoiceLimitRecord());
  ASSERT_NE(list, nullptr) << "the group's list is on the engine's voice-node pool";
  EXPECT_EQ(list->limit, 16);
  EXPECT_EQ(list->getStealMode(), 1);
  std::vector<FakeMidi> notes;
  // Seventeen different keys, 40 to 56, all at offset 0, so no key is struck twice and the limit
  // alone decides who has to go.
  for (int32_t k = 0; k < 17; ++k) notes.push_back({0, 0x90, static_cast<uint8_t>(40 + k), 100});
  one.host.sendMidi(one.effect, notes);
  // One block starts all the notes, so the oldest voice is taken over before it has rendered a
  // sample.
  one.host.processBlock(one.effect, 64);
  int32_t playing = 0;
  // Counts by state and not by the list's length, so a voice that is linked but no longer playing
  // is left out.
  for (VoiceBase* v = one.instrument->getEngine()->activeHead; v; v = v->next)
    if (v->state == VoiceBase::kPlaying) ++playing;
  EXPECT_EQ(playing, 16);
}

}  // namespace
