// FakeHost: a VST 2.4 host for tests. It answers audioMaster the way a real
// host does (version, time info, automation and its edit brackets, window size,
// canDo, vendor and product, process level, the file selector), records every
// call, and drives a plug-in through its dispatcher, process callbacks,
// parameters and processEvents.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/vst/VstTypes.h"
#include "tests/common/FakeMidi.h"

class FakeHost {
 public:
  using Entry = AEffect* (*)(audioMasterCallback);

  FakeHost();
  ~FakeHost();
  FakeHost(const FakeHost&) = delete;
  FakeHost& operator=(const FakeHost&) = delete;

  // The callback handed to plug-ins; it answers for the newest live host.
  static intptr_t audioMaster(AEffect* effect, int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt);

  AEffect* load(Entry entry);
  intptr_t dispatch(AEffect* effect, int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr,
                    float opt = 0.0f);
  // effOpen, sample rate, block size and mains on, as hosts start a plug-in.
  void start(AEffect* effect, float rate = 44100.0f, int32_t block = 256);
  // Mains off, then effClose (after which the effect no longer exists).
  void close(AEffect* effect);

  int32_t sendMidi(AEffect* effect, std::initializer_list<FakeMidi> messages);
  int32_t sendMidi(AEffect* effect, const std::vector<FakeMidi>& messages);
  int32_t sendEvents(AEffect* effect, VstEvents* events);
  // processReplacing into the host's own buffers (output cleared with a marker first).
  void processBlock(AEffect* effect, int32_t frames);
  float output(int32_t channel, int32_t frame) const { return outputs.at(channel).at(frame); }
  void setParameter(AEffect* effect, int32_t index, float value) { effect->setParameter(effect, index, value); }
  float getParameter(AEffect* effect, int32_t index) { return effect->getParameter(effect, index); }

  struct Call {
    AEffect* effect;
    int32_t opcode;
    int32_t index;
    intptr_t value;
    float opt;
    std::string text;  // a can-do's question, the XML of a file handed over for editing
  };
  int32_t countOf(int32_t opcode) const;
  const Call* lastOf(int32_t opcode) const;

  // What the host answers.
  intptr_t version = 2400;
  VstTimeInfo timeInfo{};
  int32_t processLevel = 2;
  int32_t automationState = 1;
  std::string vendor = "Varnix Test Works";
  std::string product = "Fake Host";
  int32_t vendorVersion = 1100;
  std::set<std::string> canDos{"sendVstEvents", "sendVstMidiEvent", "sendVstTimeInfo", "sizeWindow"};
  // Replies other than 1 (-1, 2, ...) or 0 for a text, asked before canDos.
  std::map<std::string, intptr_t> canDoReplies;
  // What openFileSelector answers: the paths the user picks (none: the selector fails). With
  // terminateReturnPath false a single path fills the plug-in's buffer with no terminator.
  std::vector<std::string> chosenPaths;
  bool terminateReturnPath = true;
  // Runs inside each automation report, as a host that calls back into the plug-in there.
  std::function<void(int32_t index, float value)> onAutomate;
  bool acceptSizeWindow = true;  // false: sizeWindow is refused and the window stays
  intptr_t sampleRate = 44100;
  intptr_t blockSize = 256;
  std::string chunkFile;  // answered to getChunkFile when not empty
  // Runs inside audioMasterIdle, as a host that serves its queue there; its result is the answer.
  std::function<intptr_t()> onIdle;

  // What the plug-in told it.
  std::vector<Call> calls;
  // Records left out because the list was full inside an audio block.
  size_t droppedCalls = 0;
  std::vector<std::pair<int32_t, float>> automation;
  // Begin edit, automate and end edit in the order they came (value 0 for the brackets).
  struct Edit {
    int32_t opcode;
    int32_t index;
    float value;
    bool operator==(const Edit&) const = default;
  };
  std::vector<Edit> edits;
  // Each open and close of the file selector with what the record held at the call.
  struct FileSelectorCall {
    int32_t opcode = 0;  // audioMasterOpenFileSelector or audioMasterCloseFileSelector
    const VstFileSelect* record = nullptr;
    int32_t command = 0;
    int32_t type = 0;
    std::string title;  // read within the title field
    bool titleTerminated = false;
    std::vector<VstFileType> fileTypes;
    bool hasReturnPath = false;
    int32_t sizeReturnPath = 0;
    bool zeroedFuture = false;  // the reserved fields all zero
  };
  std::vector<FileSelectorCall> fileSelectorCalls;
  // Host-owned paths of a multiple selection not yet taken back by a close call.
  int32_t pathsHandedOut() const { return static_cast<int32_t>(handedPointers.size()); }
  int32_t windowWidth = 0;
  int32_t windowHeight = 0;

  std::vector<std::vector<float>> inputs;
  std::vector<std::vector<float>> outputs;

 private:
  std::atomic_flag recordLock = ATOMIC_FLAG_INIT;
  intptr_t answer(AEffect* effect, int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt);

  intptr_t openFileSelector(VstFileSelect* select);
  intptr_t closeFileSelector(VstFileSelect* select);

  FakeHost* previous;
  std::vector<std::string> handedPaths;
  std::vector<char*> handedPointers;
  std::vector<VstMidiEvent> eventStore;
  std::vector<intptr_t> eventsBlock;
};
