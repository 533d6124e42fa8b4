// The plug-in host: finds the instrument library beside the program under the program's own
// name, loads it through its VST 2.4 entry, answers the plug-in's host calls (the audioMaster
// callback), and wraps each loaded plug-in in a VstPlug that turns the host's needs into
// dispatcher calls and reads and writes program (fxp) and bank (fxb) files.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "framework/core/CmObject.h"
#include "platform/system/Handle.h"
#include "platform/vst/VstTypes.h"

class FStream;
class VstPlugHost;

class VstPlug : public CmObject {
 public:
  VstPlug(VstPlugHost& host, const char* moduleName);
  ~VstPlug() override;
  VstPlug(const VstPlug&) = delete;
  VstPlug& operator=(const VstPlug&) = delete;

  intptr_t dispatch(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr, float opt = 0.0f);
  void setSampleRate(float rate) { dispatch(effSetSampleRate, 0, 0, nullptr, rate); }
  void setBlockSize(int32_t size) { dispatch(effSetBlockSize, 0, size); }
  void resume();
  void suspend();
  bool canDo(const char* text);
  bool setProgram(int32_t index);
  void setProgramName(int32_t index, const char* text);
  int32_t getProgramName(std::string& out);
  std::string getOutputName(int32_t index);
  bool isOutputStereo(int32_t index);
  int32_t getOutputChannelCount(int32_t index);
  // Leaves out as it was for an arrangement type the table does not know.
  void getChannelLabel(int32_t output, int32_t channel, std::string& out);
  int32_t countInputs() const { return effect ? effect->numInputs : 0; }
  int32_t countOutputs() const { return effect ? effect->numOutputs : 0; }
  bool replaces() const { return effect && (effect->flags & effFlagsCanReplacing) != 0; }
  void processReplacing(float** inputs, float** outputs, int32_t frames);
  void process(float** inputs, float** outputs, int32_t frames);
  int32_t handleMessage(FMessage& message) override;

  // Program and bank files.
  bool writeProgram(FStream& stream);
  bool writeBank(FStream& stream);
  int32_t readProgram(FStream& stream);
  int32_t readBank(FStream& stream);

  AEffect* getEffect() const { return effect; }
  const std::string& getName() const { return name; }
  bool receivesMidi() const { return receivesMidiFlag.load(); }
  bool needsIdle() const { return needsIdleFlag.load(); }
  bool isSuspended() const { return suspended; }
  int32_t getLoadedIndex() const { return loadedIndex; }
  // The window that shows the plug-in's editor (not owned) and the native child it opened in.
  CmObject* getEditorWindow() const { return editorWindow; }
  void setEditorWindow(CmObject* window) { editorWindow = window; }
  plat::ui::Hwnd getEditorChild() const { return editorChild; }
  void setEditorChild(plat::ui::Hwnd child) { editorChild = child; }

 private:
  friend class VstPlugHost;
  bool pinProperties(int32_t index, VstPinProperties& pin);
  bool hasChunks() const { return effect && (effect->flags & effFlagsProgramChunks) != 0; }
  bool acceptsPatch(int32_t opcode, int32_t fileID, int32_t fileVersion, int32_t count, bool bank);

  [[maybe_unused]] VstPlugHost& host;
  void* module = nullptr;
  AEffect* effect = nullptr;
  int32_t foundIndex = -1;
  int32_t loadedIndex = -1;
  std::string name;
  std::atomic<bool> receivesMidiFlag{false};
  std::atomic<bool> needsIdleFlag{false};
  bool suspended = true;
  CmObject* editorWindow = nullptr;
  plat::ui::Hwnd editorChild;
};

// The host's time record as it stands from program start, before any audio runs: 48000 Hz,
// 120 BPM, 4/4, SMPTE rate 30, everything else 0, no flags.
VstTimeInfo programStartTime();

class VstPlugHost {
 public:
  static constexpr int32_t kMaxPlugs = 1024;
  static constexpr const char* kVendor = "Quillmark";
  static constexpr const char* kProduct = "RAD UV Ozazi";
  static constexpr const char* kSlaveCanDo = "QuillmarkRewireSlaveMode";

  // The program's file (absolute); the library looked for is "<its name without extension>.so"
  // in its folder. Null: the running program.
  explicit VstPlugHost(const char* programPath = nullptr);
  ~VstPlugHost();
  VstPlugHost(const VstPlugHost&) = delete;
  VstPlugHost& operator=(const VstPlugHost&) = delete;

  using Entry = AEffect* (*)(audioMasterCallback);

  static VstPlugHost* instance();
  // The leaf name start-up shows when nothing was found.
  const std::string& getExpectedModuleName() const { return expectedName; }
  // Why the last `load` found the module's file but could not load it, in the loader's words;
  // empty otherwise (no file, or one that loaded, with or without an entry).
  const std::string& getLoadProblem() const { return loadProblem; }
  int32_t countFound() const { return foundCount; }
  VstPlug* load(int32_t foundIndex);
  // A plug-in whose entry is already in the process (linked into the program, or a test's),
  // opened and answered as a loaded library's is; it counts among the loaded ones.
  VstPlug* loadEntry(Entry entry, const char* name);
  bool unload(VstPlug* plug);
  void unloadAll();
  int32_t countLoaded() const { return loadedCount; }

  intptr_t hostCallback(AEffect* effect, int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt);
  VstTimeInfo& getTimeInfo() { return timeInfo; }
  void setSlaveMode(bool on) { slaveMode = on; }
  // The bytes audioMasterGetChunkFile may write: the path, cut to fit, and its zero.
  static constexpr int32_t kChunkFileRecord = 2048;
  // The file of the program or bank command in progress, for audioMasterGetChunkFile.
  void setChunkFile(const char* path) { chunkFile = path ? path : ""; }
  bool hostNeedsIdle() const { return needsIdle.load(); }
  // What audioMasterIdle does: a plug-in that runs a loop of its own (its dialog, its menu) gives
  // the host its turn; the handler's answer is the call's (0 without one).
  using IdleHandler = intptr_t (*)(void* context);
  void setIdleHandler(IdleHandler handler, void* context) {
    idleHandler = handler;
    idleContext = context;
  }

  // File commands on a path: -1 when the file cannot be opened, else the reader's or writer's
  // answer. The chunk-file answer holds the path meanwhile.
  int32_t saveProgram(VstPlug& plug, const char* path);
  int32_t loadProgram(VstPlug& plug, const char* path);
  int32_t saveBank(VstPlug& plug, const char* path);
  int32_t loadBank(VstPlug& plug, const char* path);
  // The plug-in's state kept between runs, as a bank file on a path of the host's: -1 when the
  // file cannot be opened, 0 when it is not written or not taken, 1 when it is.
  int32_t saveState(VstPlug& plug, const char* path);
  int32_t loadState(VstPlug& plug, const char* path);

 private:
  VstPlug* findLoaded(const AEffect* effect) const;
  VstPlug* open(Entry entry, void* module, int32_t foundIndex, const char* name);

  int32_t foundCount = 0;
  int32_t loadedCount = 0;
  int32_t inputCounts[kMaxPlugs] = {};
  int32_t outputCounts[kMaxPlugs] = {};
  int32_t parameterCounts[kMaxPlugs] = {};
  std::string moduleFolder;
  std::string moduleName;
  std::string expectedName;
  std::string loadProblem;
  std::string chunkFile;
  VstPlug* loaded[kMaxPlugs] = {};
  std::atomic<bool> needsIdle{false};
  IdleHandler idleHandler = nullptr;
  void* idleContext = nullptr;
  bool slaveMode = false;
  VstTimeInfo timeInfo = programStartTime();
};
