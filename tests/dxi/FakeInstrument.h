// A VST instrument for the DXi tests, made through an entry the server is told to use: outputs
// with chosen stereo flags, parameters, programs with names and chunks, MIDI program names,
// and a record of every call the wrapper makes (blocks, events, mains, rates, idle, parameters).
// Its object is a plug-in object as the library's own instrument is, and it may have an editor
// that records what the property page asks of it.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "platform/system/Handle.h"
#include "platform/vst/VstTypes.h"
#include "plugin/AudioEffect.h"

namespace dxi_test {

struct Config {
  int32_t outputs = 2;
  std::vector<bool> stereoFlags = {true, true};  // per output; missing entries: no flag
  int32_t inputs = 0;
  int32_t params = 4;
  int32_t programs = 2;
  int32_t uniqueId = vstFourCC('F', 'a', 'k', 'e');
  int32_t version = 3;
  bool chunks = true;
  bool replacing = true;
  intptr_t midiProgramNames = 1;  // canDo answer
  // MIDI programs: name, program number, bank bytes, category (-1 none).
  struct Program {
    std::string name;
    uint8_t midiProgram;
    uint8_t msb = 255, lsb = 255;
    int32_t category = -1;
  };
  std::vector<Program> midiPrograms;
  std::vector<std::string> categories;
  int32_t idleTurns = 0;  // effIdle answers 1 this many times, then 0
  bool nothing = false;   // the entry gives no instrument
  // The editor's size; 0 x 0: no editor. Without `editorRect` it gives no rectangle.
  int32_t editorWidth = 0, editorHeight = 0;
  bool editorRect = true;
};

// Opens a window of its size (class "FakeEditorWindow", a plain colour) in the parent it is
// handed, and keeps what reaches it.
class FakeEditor final : public AEffEditor {
 public:
  FakeEditor(AudioEffect* effect, const Config& config);
  ~FakeEditor() override;
  bool getRect(ERect** rect) override;
  bool open(void* parentWindow) override;
  void close() override;
  void idle() override { ++idles; }
  bool onKeyDown(VstKeyCode& key) override;
  bool onWheel(float distance) override;

  ERect rect{};
  bool givesRect = true;
  plat::ui::Hwnd window;
  int32_t opens = 0, closes = 0, idles = 0;
  std::vector<VstKeyCode> keys;
  std::vector<float> wheels;
  bool wantsWheel = true;
};

struct Block {
  int32_t frames;
  std::vector<float> values;  // every parameter when the block started
  std::vector<VstMidiEvent> events;
};

class FakeInstrument final : public AudioEffect {
 public:
  explicit FakeInstrument(const Config& config, audioMasterCallback master);
  static AEffect* entry(audioMasterCallback master);
  // The configuration the next entry call uses, and the instrument it made last.
  static Config next;
  static FakeInstrument* last;
  static int32_t closed;

  AEffect effect{};
  audioMasterCallback master;
  Config config;
  std::vector<float> values;  // under valueLock: the host's thread sets parameters too
  std::mutex valueLock;
  std::vector<std::string> programNames;
  int32_t program = 0;
  std::vector<int32_t> programsSet;  // every effSetProgram
  std::vector<uint8_t> chunk = {1, 2, 3, 4, 5};
  std::vector<uint8_t> chunkSet;
  int32_t chunkSetIndex = -1;
  std::vector<Block> blocks;
  std::vector<VstMidiEvent> pending;
  std::vector<int32_t> mains;  // every effMainsChanged value
  std::vector<float> rates;
  std::vector<int32_t> blockSizes;
  int32_t idleCalls = 0;
  std::vector<std::pair<int32_t, float>> parameterSets;
  float outputLevel = 0.25f;  // what every output channel carries
  // What the instrument sends as its MIDI output in every block (one note-on at delta 3).
  bool sendsMidi = false;
  AEffect* effectPointer() { return &effect; }
  FakeEditor* fakeEditor() { return static_cast<FakeEditor*>(getEditor()); }

  // The record above is what the wrapper calls; the plug-in object's own entries stay unused.
  void processReplacing(float**, float**, int32_t) noexcept override {}

 private:
  static FakeInstrument* of(AEffect* e);
  static intptr_t dispatchCallback(AEffect* e, int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt);
  static void processCallback(AEffect* e, float** inputs, float** outputs, int32_t frames);
  static void setParameterCallback(AEffect* e, int32_t index, float value);
  static float getParameterCallback(AEffect* e, int32_t index);
  void render(float** outputs, int32_t frames, bool accumulate);
};

}  // namespace dxi_test
