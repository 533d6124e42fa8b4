// The VST 2.4 layer: the record, the dispatcher's opcodes, host calls, process callbacks and the text tools.
#include <gtest/gtest.h>
#include <xmmintrin.h>

#include <cstring>
#include <string>
#include <vector>

#include "plugin/AudioEffectX.h"
#include "tests/common/AllocationTrap.h"
#include "tests/plugin/FakeHost.h"

namespace {

// Records what the base layer forwards, in a form one test can compare.
class RecordingInstrument : public AudioEffectX {
 public:
  // Sets up 4 programs and 3 parameters, which the tests lean on: program 4 is the first index
  // past the end. The optional flag is written by the destructor, so it has to outlive the object.
  RecordingInstrument(audioMasterCallback master, bool* deleted = nullptr)
      : AudioEffectX(master, 4, 3), deleted(deleted) {}
  ~RecordingInstrument() override {
    if (deleted) *deleted = true;
  }

  // Forwarded calls in the order they arrive. Tests clear it before a check, or read only its last
  // entry, because one instrument collects entries from many calls.
  std::vector<std::string> log;
  bool* deleted;
  // The SSE control register as it stood inside the last processReplacing call, so a test can
  // compare it with the value outside the block.
  unsigned int csrInProcess = 0;
  std::string programName = "Program";

  // Adds to a vector of strings and so may allocate. The noexcept audio-side overrides therefore
  // open an AllocationsAllowed scope before they call it.
  void note(const std::string& s) { log.push_back(s); }
  static std::string n(intptr_t v) { return std::to_string(v); }

  void open() override { note("open"); }
  void close() override { note("close"); }
  void suspend() override { note("suspend"); }
  void resume() override {
    note("resume");
    // The base version still runs after the note, so resuming keeps its effect on the host as well
    // as leaving a log entry.
    AudioEffectX::resume();
  }
  void setSampleRate(float rate) override {
    note("setSampleRate " + n(static_cast<intptr_t>(rate)));
    AudioEffectX::setSampleRate(rate);
  }
  void setBlockSize(int32_t size) override {
    note("setBlockSize " + n(size));
    AudioEffectX::setBlockSize(size);
  }
  // The log is the test's own bookkeeping, kept from inside the audio block.
  void processReplacing(float**, float**, int32_t frames) noexcept override {
    // Declared first so that it covers both building the string and growing the log, until the
    // function returns.
    testing_support::AllocationsAllowed bookkeeping;
    csrInProcess = _mm_getcsr();
    note("processReplacing " + n(frames));
  }
  void setParameter(int32_t index, float value) noexcept override {
    testing_support::AllocationsAllowed bookkeeping;
    // Logs the value in whole hundredths, so 0.25 becomes 25. The cast truncates, so tests pass
    // values such as 0.25, 0.5 and 0.75 that a float holds exactly.
    note("setParameter " + n(index) + " " + n(static_cast<intptr_t>(value * 100)));
  }
  // Index 2 gives 0.5 and index -1 would give -0.25. A test that gets 0 for -1 therefore knows the
  // call was refused before it came here.
  float getParameter(int32_t index) noexcept override { return index * 0.25f; }
  void setProgram(int32_t program) override {
    note("setProgram " + n(program));
    // The base must run too: the dispatcher table sets program 2 and then expects effGetProgram to
    // answer 2.
    AudioEffectX::setProgram(program);
  }
  void setProgramName(char* name) override { note(std::string("setProgramName ") + name); }
  // Copies the whole name with no limit of its own, so a 60-character programName shows whether
  // the layer above cuts it for the host.
  void getProgramName(char* name) override { std::strcpy(name, programName.c_str()); }
  void getParameterLabel(int32_t index, char* text) override { std::strcpy(text, ("L" + n(index)).c_str()); }
  void getParameterDisplay(int32_t index, char* text) override { std::strcpy(text, ("D" + n(index)).c_str()); }
  void getParameterName(int32_t index, char* text) override { std::strcpy(text, ("N" + n(index)).c_str()); }
  int32_t getChunk(void** data, bool isPreset) override {
    // Static because the caller receives only a pointer and reads the bytes after this call has
    // returned. The returned 4 is the size in bytes.
    static char chunk[4] = {1, 2, 3, 4};
    *data = chunk;
    note(std::string("getChunk ") + (isPreset ? "program" : "bank"));
    return 4;
  }
  int32_t setChunk(void*, int32_t size, bool isPreset) override {
    note("setChunk " + n(size) + (isPreset ? " program" : " bank"));
    return 1;
  }
  int32_t processEvents(VstEvents* events) noexcept override {
    testing_support::AllocationsAllowed bookkeeping;
    note("processEvents " + n(events->numEvents));
    return 1;
  }
  // Only parameter 1 says yes, so the table can check both answers with indexes 1 and 0.
  bool canParameterBeAutomated(int32_t index) override { return index == 1; }
  bool string2parameter(int32_t index, char* text) override {
    note("string2parameter " + n(index) + " " + text);
    return true;
  }
  bool getProgramNameIndexed(int32_t category, int32_t index, char* text) override {
    // Writes category before index. The table sends index 3 and value 1 and expects "P1.3", which
    // proves that the opcode's value is the category and that the two are not swapped.
    std::strcpy(text, ("P" + n(category) + "." + n(index)).c_str());
    return true;
  }
  bool getOutputProperties(int32_t index, VstPinProperties* props) override {
    std::strcpy(props->label, ("Out " + n(index)).c_str());
    // True for indexes 0 and 1, matching the two outputs the record declares.
    return index < 2;
  }
  bool getEffectName(char* text) override {
    // Longer than the host's 32 bytes on purpose. The table expects the first 31 characters,
    // ending in "much lon", with the last byte left for the terminator.
    std::strcpy(text, "An effect name that is much longer than the thirty-two bytes allowed");
    return true;
  }
  bool getVendorString(char* text) override {
    std::strcpy(text, "Varnix");
    return true;
  }
  bool getProductString(char* text) override {
    std::strcpy(text, "Player");
    return true;
  }
  int32_t getVendorVersion() override { return 1234; }
  intptr_t vendorSpecific(int32_t index, intptr_t value, void*, float opt) override {
    note("vendorSpecific " + n(index) + " " + n(value) + " " + n(static_cast<intptr_t>(opt)));
    return 77;
  }
  // Answers 1 for the one known text and -1 for anything else, so the table also checks that a
  // negative result comes back through the dispatcher unchanged.
  int32_t canDo(char* text) override { return std::strcmp(text, "receiveVstMidiEvent") == 0 ? 1 : -1; }
  int32_t getGetTailSize() override { return 55; }
  // Adds 10 where getCurrentMidiProgram adds 20, so a mix-up of the two opcodes would show.
  // Channel 4 gives 14; channel -1 would give 9, so the expected 0 means it was refused earlier.
  int32_t getMidiProgramName(int32_t channel, MidiProgramName*) override { return channel + 10; }
  int32_t getCurrentMidiProgram(int32_t channel, MidiProgramName*) override { return channel + 20; }
  bool hasMidiProgramsChanged(int32_t channel) override { return channel == 3; }
  int32_t startProcess() override { return 5; }
  int32_t stopProcess() override { return 6; }
  // Returns a changed value, 41 becoming 42, so the result shows that the argument went in and the
  // answer came out.
  int32_t setTotalSampleToProcess(int32_t value) override { return value + 1; }
  bool setBypass(bool on) override {
    note(std::string("setBypass ") + (on ? "on" : "off"));
    return true;
  }
  bool setProcessPrecision(int32_t precision) override { return precision == 0; }
  int32_t getNumMidiInputChannels() override { return 16; }
  bool beginSetProgram() override { return true; }
  // Hands back a field of the struct, which proves that the host's pointer arrived as a
  // VstPatchChunkInfo.
  int32_t beginLoadBank(VstPatchChunkInfo* info) override { return info->numElements; }

  using AudioEffect::callHost;
};

// A minimal editor that remembers what reached it. Once attached with setEditor it belongs to the
// effect, which deletes it on effClose, so tests create it with new and do not free it.
class KeyEditor : public AEffEditor {
 public:
  explicit KeyEditor(AudioEffect* effect) : AEffEditor(effect) {}
  ERect rect{0, 0, 300, 400};
  VstKeyCode lastKey{};
  bool idled = false;
  // Gives out the address of a member, so the rectangle is valid only while the editor lives. The
  // editor test compares that very address.
  bool getRect(ERect** r) override {
    *r = &rect;
    return true;
  }
  bool open(void* window) override {
    // This override replaces the base open, so it has to store the window itself; the editor test
    // expects isOpen to be true afterwards.
    systemWindow = window;
    return true;
  }
  void idle() override { idled = true; }
  bool onKeyDown(VstKeyCode& key) override {
    lastKey = key;
    return true;
  }
};

class AudioEffectFixture : public ::testing::Test {
 protected:
  FakeHost host;
  // Returns an object the fixture does not own. Each test must end with effClose, which deletes
  // it; a plain delete as well would free it twice.
  RecordingInstrument* make(bool* deleted = nullptr) {
    auto* plugin = new RecordingInstrument(&FakeHost::audioMaster, deleted);
    return plugin;
  }
};

TEST_F(AudioEffectFixture, RecordCarriesTheDefaultsAndFlagSettersTouchOneBitEach) {
  RecordingInstrument* plugin = make();
  AEffect* e = plugin->getAeffect();
  EXPECT_EQ(e->magic, vstFourCC('V', 's', 't', 'P'));
  EXPECT_EQ(e->numPrograms, 4);
  EXPECT_EQ(e->numParams, 3);
  EXPECT_EQ(e->numInputs, 1);
  EXPECT_EQ(e->numOutputs, 2);
  EXPECT_FLOAT_EQ(e->ioRatio, 1.0f);
  EXPECT_EQ(e->object, plugin);
  EXPECT_EQ(e->uniqueID, vstFourCC('N', 'o', 'E', 'f'));
  EXPECT_EQ(e->version, 1);
  // A new effect starts with just this flag, so the exact comparisons below can account for each
  // bit.
  EXPECT_EQ(e->flags, effFlagsCanReplacing);
  EXPECT_NE(e->processReplacing, nullptr);
  EXPECT_NE(e->processDoubleReplacing, nullptr);
  EXPECT_FLOAT_EQ(plugin->getSampleRate(), 44100.0f);
  EXPECT_EQ(plugin->getBlockSize(), 1024);

  // hasVu is set and then cleared, and the default replacing flag is cleared too. Exactly the
  // synth and chunk bits must remain, so a setter that overwrote a neighbour's bit would fail the
  // comparison.
  plugin->isSynth(true);
  plugin->programsAreChunks(true);
  plugin->hasVu(true);
  plugin->hasVu(false);
  plugin->canProcessReplacing(false);
  EXPECT_EQ(e->flags, effFlagsIsSynth | effFlagsProgramChunks);
  // The category follows the synth flag: the dispatcher table, whose instrument never sets it,
  // expects kPlugCategUnknown.
  EXPECT_EQ(plugin->getPlugCategory(), kPlugCategSynth);

  plugin->setEditor(new KeyEditor(plugin));
  EXPECT_TRUE(e->flags & effFlagsHasEditor);
  plugin->setEditor(nullptr);
  EXPECT_FALSE(e->flags & effFlagsHasEditor);
  host.dispatch(e, effClose);
}

TEST_F(AudioEffectFixture, CloseCallsCloseThenDeletesTheObject) {
  bool deleted = false;
  RecordingInstrument* plugin = make(&deleted);
  EXPECT_EQ(host.dispatch(plugin->getAeffect(), effClose), 1);
  // The flag lives on the test's stack, so it can be read after the object is gone. The plugin
  // pointer must not be used after effClose.
  EXPECT_TRUE(deleted);
}

TEST_F(AudioEffectFixture, DispatcherForwardsEveryOpcodeToItsOperation) {
  RecordingInstrument* plugin = make();
  AEffect* e = plugin->getAeffect();
  char text[256];
  struct Case {
    int32_t opcode;
    int32_t index;
    intptr_t value;
    float opt;
    // Copied into the shared text buffer before the call, for opcodes that read text from the
    // host.
    const char* inText;
    intptr_t result;
    const char* logged;  // nullptr: nothing logged
    const char* outText;  // nullptr: no text expected
  };
  // The rows share one instrument and run in order. Program 2 must be set before effGetProgram is
  // asked, and the refused programs 4 and -1 come after it. A refused call returns 0 and logs
  // nothing.
  const Case cases[] = {
      {effOpen, 0, 0, 0, nullptr, 0, "open", nullptr},
      {effSetProgram, 0, 2, 0, nullptr, 0, "setProgram 2", nullptr},
      {effGetProgram, 0, 0, 0, nullptr, 2, nullptr, nullptr},
      {effSetProgram, 0, 4, 0, nullptr, 0, nullptr, nullptr},   // equal to numPrograms: refused
      {effSetProgram, 0, -1, 0, nullptr, 0, nullptr, nullptr},  // negative: refused
      {effSetProgramName, 0, 0, 0, "Strings", 0, "setProgramName Strings", nullptr},
      {effGetProgramName, 0, 0, 0, nullptr, 0, nullptr, "Program"},
      {effGetParamLabel, 2, 0, 0, nullptr, 0, nullptr, "L2"},
      {effGetParamDisplay, 1, 0, 0, nullptr, 0, nullptr, "D1"},
      {effGetParamName, 0, 0, 0, nullptr, 0, nullptr, "N0"},
      {effGetParamName, -3, 0, 0, nullptr, 0, nullptr, ""},  // negative index: refused
      {effSetSampleRate, 0, 0, 48000.0f, nullptr, 0, "setSampleRate 48000", nullptr},
      {effSetBlockSize, 0, 512, 0, nullptr, 0, "setBlockSize 512", nullptr},
      {effMainsChanged, 0, 0, 0, nullptr, 0, "suspend", nullptr},
      {effMainsChanged, 0, 7, 0, nullptr, 0, "resume", nullptr},
      {effIdentify, 0, 0, 0, nullptr, vstFourCC('N', 'v', 'E', 'f'), nullptr, nullptr},
      {effSetChunk, 0, 99, 0, nullptr, 1, "setChunk 99 bank", nullptr},
      {effSetChunk, 1, 12, 0, nullptr, 1, "setChunk 12 program", nullptr},
      {effCanBeAutomated, 1, 0, 0, nullptr, 1, nullptr, nullptr},
      {effCanBeAutomated, 0, 0, 0, nullptr, 0, nullptr, nullptr},
      {effString2Parameter, 2, 0, 0, "0.5", 1, "string2parameter 2 0.5", nullptr},
      {effGetProgramNameIndexed, 3, 1, 0, nullptr, 1, nullptr, "P1.3"},
      {effGetPlugCategory, 0, 0, 0, nullptr, kPlugCategUnknown, nullptr, nullptr},
      {effSetBypass, 0, 1, 0, nullptr, 1, "setBypass on", nullptr},
      {effGetEffectName, 0, 0, 0, nullptr, 1, nullptr, "An effect name that is much lon"},
      {effGetVendorString, 0, 0, 0, nullptr, 1, nullptr, "Varnix"},
      {effGetProductString, 0, 0, 0, nullptr, 1, nullptr, "Player"},
      {effGetVendorVersion, 0, 0, 0, nullptr, 1234, nullptr, nullptr},
      {effVendorSpecific, 5, 6, 7.0f, nullptr, 77, "vendorSpecific 5 6 7", nullptr},
      {effCanDo, 0, 0, 0, "receiveVstMidiEvent", 1, nullptr, nullptr},
      {effCanDo, 0, 0, 0, "offline", -1, nullptr, nullptr},
      {effGetTailSize, 0, 0, 0, nullptr, 55, nullptr, nullptr},
      {effGetVstVersion, 0, 0, 0, nullptr, 2400, nullptr, nullptr},
      {effGetMidiProgramName, 4, 0, 0, nullptr, 14, nullptr, nullptr},
      {effGetCurrentMidiProgram, 2, 0, 0, nullptr, 22, nullptr, nullptr},
      {effGetMidiProgramName, -1, 0, 0, nullptr, 0, nullptr, nullptr},  // negative channel: refused
      {effHasMidiProgramsChanged, 3, 0, 0, nullptr, 1, nullptr, nullptr},
      {effBeginSetProgram, 0, 0, 0, nullptr, 1, nullptr, nullptr},
      {effEndSetProgram, 0, 0, 0, nullptr, 0, nullptr, nullptr},
      {effStartProcess, 0, 0, 0, nullptr, 5, nullptr, nullptr},
      {effStopProcess, 0, 0, 0, nullptr, 6, nullptr, nullptr},
      {effSetTotalSampleToProcess, 0, 41, 0, nullptr, 42, nullptr, nullptr},
      {effSetProcessPrecision, 0, 0, 0, nullptr, 1, nullptr, nullptr},
      {effGetNumMidiInputChannels, 0, 0, 0, nullptr, 16, nullptr, nullptr},
      {effGetNumMidiOutputChannels, 0, 0, 0, nullptr, 0, nullptr, nullptr},
      {effEditGetRect, 0, 0, 0, nullptr, 0, nullptr, nullptr},  // no editor
      {effEditOpen, 0, 0, 0, nullptr, 0, nullptr, nullptr},
      {effEditKeyDown, 65, 3, 2.0f, nullptr, 0, nullptr, nullptr},
      {9999, 0, 0, 0, nullptr, 0, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("opcode " + std::to_string(c.opcode));
    plugin->log.clear();
    // Cleared for each row, so text left by an earlier opcode cannot pass as this one's output.
    // The row with index -3 depends on it, as it expects an empty string.
    std::memset(text, 0, sizeof(text));
    if (c.inText) std::strcpy(text, c.inText);
    // The same buffer goes in as the pointer for each opcode, whether it reads text, writes text
    // or ignores it.
    EXPECT_EQ(host.dispatch(e, c.opcode, c.index, c.value, text, c.opt), c.result);
    if (c.logged) {
      ASSERT_FALSE(plugin->log.empty());
      // Compares the first entry, so an operation that goes on to log more still passes.
      EXPECT_EQ(plugin->log.front(), c.logged);
    } else if (c.opcode != effMainsChanged) {
      EXPECT_TRUE(plugin->log.empty()) << (plugin->log.empty() ? "" : plugin->log.front());
    }
    if (c.outText) {
      EXPECT_STREQ(text, c.outText);
    }
  }

  // The opcodes from here on need a pointer to something other than text, so they cannot share the
  // table's buffer.
  void* data = nullptr;
  // Index 0 asks for the bank and 1 for the single program, as with effSetChunk. The result is the
  // byte count, and data receives the address.
  EXPECT_EQ(host.dispatch(e, effGetChunk, 0, 0, &data), 4);
  EXPECT_EQ(plugin->log.back(), "getChunk bank");
  EXPECT_EQ(host.dispatch(e, effGetChunk, 1, 0, &data), 4);
  EXPECT_EQ(plugin->log.back(), "getChunk program");
  EXPECT_EQ(static_cast<char*>(data)[3], 4);

  VstPinProperties pin{};
  EXPECT_EQ(host.dispatch(e, effGetOutputProperties, 1, 0, &pin), 1);
  EXPECT_STREQ(pin.label, "Out 1");
  VstPatchChunkInfo info{};
  info.numElements = 9;
  EXPECT_EQ(host.dispatch(e, effBeginLoadBank, 0, 0, &info), 9);

  VstEvents events{};
  events.numEvents = 0;
  EXPECT_EQ(host.dispatch(e, effProcessEvents, 0, 0, &events), 1);
  EXPECT_EQ(plugin->log.back(), "processEvents 0");

  // These go through the record's own function pointers, not the dispatcher, and they check the
  // index too: 2 gives 0.5, while -1 gives 0 and not -0.25.
  EXPECT_FLOAT_EQ(e->getParameter(e, 2), 0.5f);
  EXPECT_FLOAT_EQ(e->getParameter(e, -1), 0.0f);
  plugin->log.clear();
  e->setParameter(e, 1, 0.25f);
  e->setParameter(e, -1, 0.25f);
  // Two calls were made but one entry is expected, because the call with index -1 must not reach
  // the instrument.
  ASSERT_EQ(plugin->log.size(), 1u);
  EXPECT_EQ(plugin->log[0], "setParameter 1 25");
  host.dispatch(e, effClose);
}

TEST_F(AudioEffectFixture, HostBuffersNeverGetMoreThanTheirLimit) {
  RecordingInstrument* plugin = make();
  AEffect* e = plugin->getAeffect();
  plugin->programName = std::string(60, 'x');
  char buffer[64];
  // The filler marks untouched bytes. The name and its terminator may fill the buffer up to the
  // limit, and the byte at index kVstMaxProgNameLen must still be '#'.
  std::memset(buffer, '#', sizeof(buffer));
  host.dispatch(e, effGetProgramName, 0, 0, buffer);
  EXPECT_EQ(std::strlen(buffer), static_cast<size_t>(kVstMaxProgNameLen - 1));
  EXPECT_EQ(buffer[kVstMaxProgNameLen], '#');

  std::string longName(40, 'n');
  plugin->log.clear();
  host.dispatch(e, effSetProgramName, 0, 0, longName.data());
  // The cut works in the other direction as well: the instrument sees at most one character less
  // than the limit, even when the host passes 40.
  EXPECT_EQ(plugin->log.at(0), "setProgramName " + std::string(kVstMaxProgNameLen - 1, 'n'));
  host.dispatch(e, effClose);
}

TEST_F(AudioEffectFixture, EditorOpcodesReachTheAttachedEditor) {
  RecordingInstrument* plugin = make();
  AEffect* e = plugin->getAeffect();
  // A marker address that is only compared, never followed. Without an editor, the opcode must
  // return 0 and leave the host's pointer as it was.
  ERect* untouched = reinterpret_cast<ERect*>(0x1234);
  EXPECT_EQ(host.dispatch(e, effEditGetRect, 0, 0, &untouched), 0);
  EXPECT_EQ(untouched, reinterpret_cast<ERect*>(0x1234));

  auto* editor = new KeyEditor(plugin);
  plugin->setEditor(editor);
  ERect* rect = nullptr;
  EXPECT_EQ(host.dispatch(e, effEditGetRect, 0, 0, &rect), 1);
  EXPECT_EQ(rect, &editor->rect);
  // Any non-null address will do as a window here, since KeyEditor only stores it.
  int window = 0;
  EXPECT_EQ(host.dispatch(e, effEditOpen, 0, 0, &window), 1);
  EXPECT_TRUE(editor->isOpen());
  host.dispatch(e, effEditIdle);
  EXPECT_TRUE(editor->idled);
  // The key arrives in three arguments: the character as index, the virtual key as value and the
  // modifier as the float. 0x1FF keeps its low byte, 0xFF, and 3.7 is truncated to 3.
  EXPECT_EQ(host.dispatch(e, effEditKeyDown, 'a', 0x1FF, nullptr, 3.7f), 1);
  EXPECT_EQ(editor->lastKey.character, 'a');
  EXPECT_EQ(editor->lastKey.virt, 0xFF);
  EXPECT_EQ(editor->lastKey.modifier, 3);
  // KeyEditor does not override the key-up handler, so this is the base answer, meaning not
  // handled.
  EXPECT_EQ(host.dispatch(e, effEditKeyUp, 'a'), 0);
  host.dispatch(e, effEditClose);
  EXPECT_FALSE(editor->isOpen());
  host.dispatch(e, effClose);  // deletes the editor with the object
}

TEST_F(AudioEffectFixture, HostCallsReachTheHost) {
  RecordingInstrument* plugin = make();
  AEffect* e = plugin->getAeffect();
  host.timeInfo.tempo = 97.5;
  VstTimeInfo* time = plugin->getTimeInfo(kVstTempoValid);
  // The host's own struct comes back by address, so the tempo set above is visible without a copy.
  ASSERT_EQ(time, &host.timeInfo);
  EXPECT_DOUBLE_EQ(time->tempo, 97.5);
  EXPECT_EQ(host.lastOf(audioMasterGetTime)->value, kVstTempoValid);
  EXPECT_EQ(host.lastOf(audioMasterGetTime)->effect, e);

  char sizeWindow[] = "sizeWindow";
  char offline[] = "offline";
  EXPECT_EQ(plugin->canHostDo(sizeWindow), 1);
  EXPECT_EQ(plugin->canHostDo(offline), 0);
  EXPECT_EQ(host.lastOf(audioMasterCanDo)->text, "offline");

  // One call must do two things: tell the host, and set the parameter on the instrument itself,
  // which the log shows as 75 hundredths.
  plugin->setParameterAutomated(2, 0.75f);
  ASSERT_EQ(host.automation.size(), 1u);
  EXPECT_EQ(host.automation[0].first, 2);
  EXPECT_FLOAT_EQ(host.automation[0].second, 0.75f);
  EXPECT_EQ(plugin->log.back(), "setParameter 2 75");

  EXPECT_TRUE(plugin->sizeWindow(640, 480));
  EXPECT_EQ(host.windowWidth, 640);
  EXPECT_EQ(host.windowHeight, 480);

  char text[kVstMaxVendorStrLen];
  EXPECT_TRUE(plugin->getHostVendorString(text));
  EXPECT_STREQ(text, "Varnix Test Works");
  EXPECT_TRUE(plugin->getHostProductString(text));
  EXPECT_STREQ(text, "Fake Host");
  EXPECT_EQ(plugin->getHostVendorVersion(), 1100);
  host.processLevel = 4;
  EXPECT_EQ(plugin->getCurrentProcessLevel(), 4);
  EXPECT_EQ(plugin->getAutomationState(), 1);
  EXPECT_EQ(plugin->getMasterVersion(), 2400);
  EXPECT_TRUE(plugin->beginEdit(1));
  EXPECT_EQ(host.lastOf(audioMasterBeginEdit)->index, 1);
  EXPECT_TRUE(plugin->endEdit(1));
  host.sampleRate = 96000;
  EXPECT_DOUBLE_EQ(plugin->updateSampleRate(), 96000.0);
  // A host that answers 0 has no usable rate, so the last good one, 96000, must stay in force.
  host.sampleRate = 0;
  EXPECT_DOUBLE_EQ(plugin->updateSampleRate(), 96000.0);
  // The block size comes from the fake host and replaces the default of 1024.
  EXPECT_EQ(plugin->updateBlockSize(), 256);

  // resume of a plug-in that receives MIDI asks the host for events.
  host.dispatch(e, effMainsChanged, 0, 1);
  EXPECT_EQ(host.lastOf(audioMasterWantMidi)->value, 1);
  host.dispatch(e, effClose);
}

TEST(AudioEffectWithoutHost, WrappersGiveTheBaseAnswers) {
  // Lives on the stack, unlike the fixture's instruments, so it must never be sent effClose, which
  // would delete it.
  RecordingInstrument plugin(nullptr);
  EXPECT_EQ(plugin.getMasterVersion(), 1);
  EXPECT_EQ(plugin.getTimeInfo(0), nullptr);
  char text[] = "sizeWindow";
  EXPECT_EQ(plugin.canHostDo(text), 0);
  EXPECT_FALSE(plugin.isInputConnected(0));
  EXPECT_FALSE(plugin.sizeWindow(1, 1));
  // With no host to notify, the local half still has to happen: the parameter is set and logged.
  plugin.setParameterAutomated(0, 0.5f);
  EXPECT_EQ(plugin.log.back(), "setParameter 0 50");
}

TEST_F(AudioEffectFixture, ProcessRunsWithFlushToZeroAndRestoresTheCallerState) {
  RecordingInstrument* plugin = make();
  AEffect* e = plugin->getAeffect();
  // Read just before the block, so the later comparison covers only what the process call does to
  // the register.
  unsigned int before = _mm_getcsr();
  host.processBlock(e, 16);
  // 0x8000 is flush-to-zero and 0x0040 is denormals-are-zero. Comparing with the full mask demands
  // both; a non-zero test would pass with one.
  EXPECT_EQ(plugin->csrInProcess & 0x8040u, 0x8040u);
  // Compares the whole register, so rounding mode and sticky exception flags must come back as
  // well as the two denormal bits.
  EXPECT_EQ(_mm_getcsr(), before);
  EXPECT_EQ(plugin->log.back(), "processReplacing 16");
  host.dispatch(e, effClose);
}

TEST(AudioEffectText, ToolsWriteTheirTexts) {
  RecordingInstrument plugin(nullptr);
  char text[64];
  struct FloatCase {
    float value;
    const char* expected;
  };
  // Texts fill eight places, sign and point included, so -1.5 loses a decimal. Eight digits still
  // fit, with the point as a ninth character, but a minus sign in front of eight digits gives
  // "Huge!".
  const FloatCase floats[] = {
      {1.5f, "1.500000"},     {-1.5f, "-1.50000"},     {0.0f, "0.000000"},      {123.25f, "123.2500"},
      {-12345678.5f, "Huge!"}, {123456789.0f, "Huge!"}, {12345678.0f, "12345678."}, {-9999.0f, "-9999.00"},
  };
  for (const FloatCase& c : floats) {
    // Filled with '#' so that the comparison fails unless the tool writes its own terminator.
    std::memset(text, '#', sizeof(text));
    plugin.float2string(c.value, text, 24);
    EXPECT_STREQ(text, c.expected) << c.value;
  }
  struct IntCase {
    int32_t value;
    const char* expected;
  };
  // Zero gives an empty text, not "0". The largest size shown is eight digits, 99999999; 100000000
  // gives "Huge!" with either sign.
  const IntCase ints[] = {{0, ""}, {7, "7"}, {-42, "-42"}, {99999999, "99999999"}, {100000000, "Huge!"},
                          {-100000000, "Huge!"}};
  for (const IntCase& c : ints) {
    plugin.int2string(c.value, text, 24);
    EXPECT_STREQ(text, c.expected) << c.value;
  }
  // Decibels are 20 times the base-10 logarithm: 1 gives 0 and 10 gives 20. Zero has no logarithm
  // and gets the text "-oo".
  plugin.dB2string(0.0f, text, 24);
  EXPECT_STREQ(text, "-oo");
  plugin.dB2string(1.0f, text, 24);
  EXPECT_STREQ(text, "0.000000");
  plugin.dB2string(10.0f, text, 24);
  EXPECT_STREQ(text, "20.00000");
  plugin.Hz2string(441.0f, text, 24);  // 44100 / 441
  EXPECT_STREQ(text, "100.0000");
  // Zero samples would mean dividing by zero, so the expected text is that of 0.
  plugin.Hz2string(0.0f, text, 24);
  EXPECT_STREQ(text, "0.000000");
  // Samples to milliseconds at the default rate: 4410 * 1000 / 44100 = 100.
  plugin.ms2string(4410.0f, text, 24);
  EXPECT_STREQ(text, "100.0000");
  // The terminator goes at text[3], after the three kept characters, so a caller's buffer needs
  // maxLen + 1 bytes.
  plugin.float2string(1.5f, text, 3);  // cut to maxLen, terminated at maxLen
  EXPECT_STREQ(text, "1.5");
}

TEST(AudioEffectX, SpeakerArrangementsAreAllocatedAndMatched) {
  RecordingInstrument plugin(nullptr);
  VstSpeakerArrangement* from = nullptr;
  // Takes the address of the pointer because it fills it in. The caller then owns the block and
  // must release it with deallocateArrangement.
  ASSERT_TRUE(plugin.allocateArrangement(&from, 3));
  EXPECT_EQ(from->numChannels, 3);
  from->type = 5;
  // Marks the last of the three speakers, so the match below passes only if the copy reaches the
  // end of the list.
  std::strcpy(from->speakers[2].name, "Right");
  from->speakers[2].azimuth = 0.5f;
  VstSpeakerArrangement* to = nullptr;
  // A null source is refused, and the next call can still use the same null destination.
  EXPECT_FALSE(plugin.matchArrangement(&to, nullptr));
  // Allocates the destination itself and copies into it, so there are now two blocks, each
  // released separately below.
  ASSERT_TRUE(plugin.matchArrangement(&to, from));
  EXPECT_EQ(to->type, 5);
  EXPECT_EQ(to->numChannels, 3);
  EXPECT_STREQ(to->speakers[2].name, "Right");
  EXPECT_FLOAT_EQ(to->speakers[2].azimuth, 0.5f);
  EXPECT_FALSE(plugin.copySpeaker(nullptr, &from->speakers[0]));
  EXPECT_TRUE(plugin.deallocateArrangement(&from));
  // Deallocating also clears the caller's pointer, which is why it takes the pointer's address.
  EXPECT_EQ(from, nullptr);
  plugin.deallocateArrangement(&to);
}

}  // namespace
