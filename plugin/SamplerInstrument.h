// SamplerInstrument: the instrument core behind the host's AEffect record. It owns the program
// model, the engine, the sample manager and the master effect rack, serves the 3920 parameter
// indices (128 global, then 16 parts of 237), names outputs and parameters, answers the host's
// questions, and carries the audio road, the chunk and the editing state.
//
// Sections: the class itself, its model, parameters and names (SamplerInstrument.cpp); the audio
// and event road, the editor's note, controller and pedal channels, the preview and the rates
// (SamplerInstrumentAudio.cpp); the chunk (SamplerInstrumentChunk.cpp); program and bank files
// and the default bank (SamplerInstrumentFiles.cpp); program file kinds and imports
// (SamplerInstrumentProgramFiles.cpp); what follows a restored chunk and the sample search
// (SamplerInstrumentRestore.cpp); selection and edits (SamplerInstrumentEdits.cpp); the edit
// clipboard (SamplerInstrumentClipboard.cpp); MIDI controllers and their map
// (SamplerInstrumentControllers.cpp).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

#include "engine/model/ModelHost.h"
#include "engine/voice/EngineHost.h"
#include "platform/system/LockFree.h"
#include "plugin/EditorEventRing.h"
#include "plugin/AudioEffectX.h"
#include "support/VstPath.h"
#include "support/VstPlugObject.h"

class EffectRack;
class MultiPointEnvelope;
class InstrumentEditorInterface;
class SampleSearchProgress;
class ProgramNode;
class SampleManager;
class SamplerEngine;
class VstFileStream;
class VstMemoryStream;
class VsClipboard;
class Zone;
class VsUserParam;

// One event the editor plays: type 0 note on, 1 note off, 2 controller, 3 pitch bend (number the
// low seven bits, value the high seven), 4 the second trackball input (number).
struct PendingNoteEvent {
  int16_t type;
  int16_t part;
  int16_t number;
  int16_t value;
};

class SamplerInstrument : public AudioEffectX, public VstPlugObject, public ModelHost, public EngineHost {
 public:
  static constexpr int32_t kParts = 16;
  static constexpr int32_t kPrograms = 128;
  static constexpr int32_t kGlobalParameters = 128;
  static constexpr int32_t kPartParameters = 237;
  static constexpr int32_t kParameterCount = kGlobalParameters + kParts * kPartParameters;  // 3920
  static_assert(kParameterCount == EditorEventRing::kParameterCapacity, "the editor's marks cover every parameter");
  static constexpr int32_t kBankNameSize = 64;
  static constexpr int32_t kNoteQueueSize = 128;
  static constexpr int32_t kVendorVersion = 30300450;
  static constexpr int32_t kVoices = 512;
  static constexpr int32_t kChunkVersion = 4120;
  static constexpr int32_t kOldestChunkVersion = 4105;
  static constexpr int32_t kGlobalRecordSize = 32768;
  static constexpr int32_t kChunkHeaderSize = 1024;

  // Options, by the names the editor's options page sets.
  enum Option : uint32_t {
    kEditorOption = 1u << 0,
    kKeyActivatesSample = 1u << 1,
    kFullQualityExport = 1u << 2,
    kReceiveMidiController = 1u << 3,
    kMoveOnlyWithShift = 1u << 4,
    kNoteOffVeloToNoteOne = 1u << 5,
    kMidiLearn = 1u << 6,
    kUseGlobalTempo = 1u << 7,
    kEditSelectedZonesOnly = 1u << 8,
  };

  SamplerInstrument(audioMasterCallback audioMaster, int32_t programs, int32_t parameters, int32_t uniqueId);
  ~SamplerInstrument() override;
  SamplerInstrument(const SamplerInstrument&) = delete;
  SamplerInstrument& operator=(const SamplerInstrument&) = delete;

  // The record type the host holds is allocated through the counting allocator.
  using VstPlugObject::operator new;
  using VstPlugObject::operator delete;

  // ---- Operations the instrument adds ----
  // The audio thread reads it too (controllers, learn mode), so it is handed over atomically.
  virtual InstrumentEditorInterface* getEditorInterface() { return editorInterface.load(std::memory_order_acquire); }
  virtual bool supportsClassId(const void* classId) {
    (void)classId;
    return false;
  }
  virtual void processBlock(float** inputs, float** outputs, int32_t frames) noexcept;
  virtual void onIdle();
  virtual bool takeNameChanged();
  virtual void setCurrentZoneParameter(int32_t parameter, float value, bool fromAutomation);
  virtual float getCurrentZoneParameter(int32_t parameter);
  // Brings the current program back in line with the current part before an edit of its key or
  // velocity ranges (parameters 74-77), so that the edit and its automation land on the part
  // that plays it.
  virtual void refreshProgramSelector();
  virtual void setPartZoneParameter(int32_t part, int32_t parameter, float value, bool flag);
  virtual void markZoneEdit(int32_t ignored, bool begin);
  virtual void setQuickControl(int32_t part, int32_t control, float value, bool fromMidi);
  // The zone a quick control of the top program reads and moves: the first zone of its
  // sub-program, else the current zone when it belongs to the program, else the program's first.
  Zone* quickControlZone(ProgramNode* top, const VsUserParam* control) const;
  virtual void setNodeZoneParameter(ProgramNode* node, int32_t parameter, float value, bool relative);
  virtual int32_t countPrograms(bool used);
  virtual float getKeyTuning(int32_t key) { return key >= 0 && key < 128 ? keyTuning[key] : 0.0f; }
  virtual bool mayReadOutputSettings();
  virtual bool readProgramChunk(VstFileStream& stream, ProgramNode* node, bool merge);
  virtual bool importFile(const VstPath& path, ProgramNode* node, bool merge);
  virtual bool acceptsProgramId(int32_t id);
  // The rule of acceptsProgramId for an instrument of plug-in id `own`.
  static bool acceptsProgramIdOf(int32_t id, int32_t own);
  virtual bool acceptsBankId(int32_t id);
  // The rule of acceptsBankId, for readers without an instrument.
  static bool acceptsBankTag(int32_t id);
  virtual bool initializeInstrument();
  virtual void configureOutputs();
  virtual bool openSettings();
  virtual bool loadDefaultBank();
  virtual void resetModel();
  virtual void disposeModel();
  virtual void clearProgramsFrom(int32_t first);
  virtual bool writeBankChunk(VstFileStream& stream, ProgramNode* const* list);
  virtual bool readBankChunk(VstFileStream& stream, ProgramNode* target);

  bool writeProgramChunk(VstFileStream& stream, ProgramNode* node);
  bool writeGlobalRecord(VstFileStream& stream);
  bool readGlobalRecord(VstFileStream& stream, bool skip);
  // The bank chunk's tag, version and header, leaving the content at the global record; the
  // header's program count and its value at offset 80 come out.
  bool readBankHead(VstFileStream& content, int32_t& count, int32_t& value80);
  // Whether the chunk at the stream's position unpacks whole and every record it announces
  // lies whole within it, read without building anything.
  bool chunkIsWhole(VstFileStream& stream, bool bank);

  // ---- AudioEffect and AudioEffectX ----
  void open() override;
  void suspend() override;
  void resume() override;
  void setSampleRate(float rate) override;
  void setBlockSize(int32_t size) override;
  void processReplacing(float** inputs, float** outputs, int32_t frames) noexcept override;
  void setParameter(int32_t index, float value) noexcept override;
  float getParameter(int32_t index) noexcept override;
  // Tells the host that a parameter changed, as automation it may record, and changes nothing
  // itself (setParameterAutomated is the base's: set, then tell). The editor's writes take this
  // road after they applied the value their own way.
  void reportAutomation(int32_t index, float value);
  void setProgram(int32_t program) override;
  void setProgramName(char* name) override;
  void getProgramName(char* name) override;
  void getParameterLabel(int32_t index, char* label) override;
  void getParameterDisplay(int32_t index, char* text) override;
  void getParameterName(int32_t index, char* text) override;
  int32_t getChunk(void** data, bool isPreset) override;
  int32_t setChunk(void* data, int32_t size, bool isPreset) override;
  bool getParameterProperties(int32_t, VstParameterProperties*) override { return false; }
  // The host's idle calls, which resume asks for, run the idle pass while no editor does.
  int32_t fxIdle() override {
    onIdle();
    return 1;
  }
  bool beginEdit(int32_t index) override;
  bool endEdit(int32_t index) override;
  int32_t beginLoadBank(VstPatchChunkInfo* info) override;
  int32_t beginLoadProgram(VstPatchChunkInfo* info) override;
  bool getOutputProperties(int32_t, VstPinProperties*) override { return false; }
  bool setBypass(bool on) override;
  int32_t getNumMidiInputChannels() override { return 16; }
  int32_t getCurrentProcessLevel() override;
  int32_t processEvents(VstEvents* events) noexcept override;
  void* getDirectory() override;
  bool getEffectName(char* text) override;
  bool getVendorString(char* text) override;
  bool getProductString(char* text) override;
  int32_t getVendorVersion() override { return kVendorVersion; }
  intptr_t vendorSpecific(int32_t index, intptr_t value, void* ptr, float opt) override;
  int32_t canDo(char* text) override;
  int32_t getMidiProgramName(int32_t channel, MidiProgramName* name) override;
  int32_t getCurrentMidiProgram(int32_t channel, MidiProgramName* name) override;
  int32_t getMidiProgramCategory(int32_t, MidiProgramCategory*) override { return 0; }
  bool hasMidiProgramsChanged(int32_t channel) override;
  bool getMidiKeyName(int32_t channel, MidiKeyName* keyName) override;

  // ---- Audio road: the user-interface thread's channels to the audio thread ----
  // False when the queue is full (128 waiting) and the event was dropped.
  bool queueNote(int32_t part, int32_t key, int32_t velocity, bool on);
  bool queueController(int32_t part, int32_t number, int32_t value);
  // The editor's trackball: a 14-bit bend as its two 7-bit halves, and the second input 0..127.
  bool queuePitchBend(int32_t part, int32_t low, int32_t high);
  bool queueTrackballInput(int32_t part, int32_t index);
  int32_t queuedEvents() const { return noteCount.load(std::memory_order_acquire); }
  // Carried out at the next block, after those asked for before; false when 63 are waiting.
  bool requestPedal(int32_t part, int32_t kind, bool down);
  void countActiveVoice() noexcept { ++blockVoices; }
  double getHostTempo(double* ppqPosition) const noexcept;
  bool previewZoneSample(Zone* zone, float gain, bool loop);
  bool previewBuffer(const float* samples, int32_t channels, int32_t loopStart, int32_t loopEnd, int32_t frames,
                     float gain, bool loop);
  bool allocatePreviewBuffer(int32_t frames);
  void startPreview(int32_t channels, int32_t position, int32_t loopStart, int32_t loopEnd);
  void stopPreview();
  void releaseOwnedPreview();

  // ---- Program and bank files ----
  bool loadProgramFile(const VstPath& path, ProgramNode* node, bool merge);
  bool saveProgramFile(const VstPath& path, ProgramNode* node);
  bool loadBankFile(const VstPath& path, ProgramNode* target);
  // Whether the file is a program (or bank) file of this instrument whose chunk and records lie
  // whole in it: the check a load makes before it replaces anything.
  bool fileReadsWhole(const VstPath& path, bool bank);
  bool saveBankFile(const VstPath& path, ProgramNode* const* list);
  bool saveDefaultBank();
  // A zone over the sample in the node: the file's own keys, or every key; false when the
  // file does not open.
  bool importSample(const VstPath& path, ProgramNode* node, bool wholeKeyboard);
  // A program file into the current part's program, a bank file, or a sample into that
  // program over every key (what a host without the editor asks through vendorSpecific).
  bool loadFile(const char* path);
  // "varnixdef.fxb" in the library's folder; false without a library path.
  bool defaultBankPath(VstPath& out);

  // ---- Selection and edits ----
  InstrumentEditorInterface* setCurrentPart(int32_t part);
  void setPartProgram(int32_t part, int32_t program, bool force, bool selectAll);
  InstrumentEditorInterface* setCurrentProgram(ProgramNode* node);
  bool makeZoneCurrent(Zone* zone);
  bool setZoneSelected(Zone* zone, bool selected, bool notify);
  void syncCurrentProgram();
  void ensureCurrentZone();
  void bindAllParts();
  static ProgramNode* findNodeInTree(ProgramNode* node, ProgramNode* tree);
  static bool isZoneInTree(ProgramNode* tree, const Zone* zone);
  static Zone* firstSelectedZone(ProgramNode* tree);
  static Zone* firstZone(ProgramNode* tree);
  void captureEditReference(int32_t parameter, ProgramNode* node);
  // The shared worker of the zone edits: sub-folders first, then the node's zones that the
  // edit reaches, absolutely or relative to the gesture's start.
  void applyZoneParameter(ProgramNode* node, int32_t parameter, float value);
  // The editor's setting that lets a gesture edit the zones relative to their start values.
  void setRelativeEditing(bool on) { relativeEditing = on; }
  // Counts which kinds of effects the parts' programs use. Waits while the audio thread counts
  // after a controller switched a program effect (applyEffectRequests).
  void updateEffectUse();
  // The samples of the programs the parts play (and of those kept in memory) open; the others
  // leave memory.
  void updateSampleLoading();
  void setPartOutputBus(int32_t part, int32_t bus);
  // The channel's mix gain (0..2, unity 1) and pan (0 left, 0.5 centre, 1 right).
  void setPartVolume(int32_t part, float gain);
  void setPartPan(int32_t part, float pan);
  void setIndexedProgramName(int32_t index, const char* name);
  double effectiveSampleRate() const;
  void setRackSampleRates(double rate);
  // An integer of the framework's defaults store; fallback when the group or the value is missing.
  static int32_t storedDefault(const char* group, const char* key, int32_t fallback);
  // Lets the editor attach its notification interface (null detaches it). User-interface thread:
  // returns once no block or event call can still hold the interface it replaced.
  void attachEditorInterface(InstrumentEditorInterface* editorInterface);
  // Held by a chunk restore and by the editor for each of its passes: a host may restore a chunk
  // from its main thread while its GUI thread runs the editor. Never taken on the audio thread.
  std::recursive_mutex& editingLock() { return editing; }
  // What the audio thread has for the editor, which drains it on its own thread. Records are
  // pushed only while an editor is attached; a full ring drops them.
  EditorEventRing& getEditorEvents() { return editorEvents; }
  void pushEditorEvent(const EditorEvent& event) noexcept {
    if (getEditorInterface()) editorEvents.push(event);
  }
  // A channel's latest bend or trackball input, kept beside the ring (a record where it has no
  // place there).
  void pushChannelValue(EditorEvent::Kind kind, int32_t channel, float value) noexcept;

  // ---- Reading the state (editor, tests) ----
  SamplerEngine* getEngine() const { return engine; }
  SampleManager* getSampleManager() const { return sampleManager; }
  ProgramNode* getRootNode() const { return root; }
  ProgramNode* programAt(int32_t index) const { return index >= 0 && index < kPrograms ? programs[index] : nullptr; }
  EffectRack* getMasterRack() const { return globalRack; }
  int32_t getCurrentPart() const { return currentPart; }
  // While a part's program changes and the editor hears of it, that part; else -1.
  int32_t getPartBeingChanged() const { return partBeingChanged; }
  ProgramNode* getCurrentProgram() const { return currentProgram; }
  int32_t getPartProgram(int32_t part) const { return part >= 0 && part < kParts ? partEntries[part].program : -1; }
  int32_t getPartOutputBus(int32_t part) const { return part >= 0 && part < kParts ? partEntries[part].bus : -1; }
  float getPartVolume(int32_t part) const { return part >= 0 && part < kParts ? partEntries[part].volume : 0.0f; }
  float getPartPan(int32_t part) const { return part >= 0 && part < kParts ? partEntries[part].pan : 0.0f; }
  double getMasterGain() const { return masterGain; }
  float getVolumeSensitivity() const { return volumeSensitivity; }
  const char* getBankName() const { return bankName; }
  void setBankName(const char* name);
  bool hasOption(Option option) const { return (options & option) != 0; }
  void setOption(Option option, bool on) { options = on ? (options | option) : (options & ~option); }
  // By the names of the editor's options page; false for a name that is not one.
  bool setOptionByName(const char* name, bool on);
  int32_t totalOutputs() const { return 6 * surroundOutputs + 2 * stereoOutputs + monoOutputs; }
  int32_t getMonoOutputs() const { return monoOutputs; }
  int32_t getStereoOutputs() const { return stereoOutputs; }
  int32_t getSurroundOutputs() const { return surroundOutputs; }
  void setOutputCounts(int32_t mono, int32_t stereo, int32_t surround);
  bool isBusActive(int32_t bus) const { return bus >= 0 && bus < busCount && busActive[bus] != 0; }
  int32_t getBusCount() const { return busCount; }
  const VstPath& getLastFilePath() const { return lastFilePath; }
  // The settings group the output counts are stored in.
  const char* getSettingsName() const { return settingsName; }
  bool isLoading() const { return loading; }
  bool isBusy() const { return busy; }
  void setGlobalTempo(double bpm) { globalTempoValue = static_cast<float>(bpm); }
  void setProcessLevelOverride(int32_t level) { processLevelOverride = level; }
  uint32_t partActivity() const { return activeParts.load(std::memory_order_relaxed); }
  // The highest share (0..1 and above) of a block's time that rendering took since the last
  // call, which starts the next measure.
  // The sustain pedal of the channel as its last pedal event left it; any thread.
  bool isSustainDown(int32_t channel) const {
    return channel >= 0 && channel < kParts && sustainShown[channel].load(std::memory_order_relaxed) != 0;
  }
  float takePerformancePeak() { return performancePeak.exchange(0.0f, std::memory_order_relaxed); }

  // ---- ModelHost ----
  VoiceGroupRecord* createVoiceGroup(int32_t limit) override;
  EffectRack* createEffectRack(bool withSendLevels) override;
  void destroyEffectRack(EffectRack* rack) override;
  bool writeEffectRack(EffectRack* rack, VstFileStream& stream) override;
  bool readEffectRack(EffectRack* rack, VstFileStream& stream) override;
  void setEffectParameter(EffectRack* rack, int32_t slot, int32_t parameter, float value) override;
  void setEffectActive(EffectRack* rack, int32_t slot, bool on) override;
  void setRackSendLevel(EffectRack* rack, int32_t index, float level) noexcept override;
  void requestEffectParameter(EffectRack* rack, int32_t slot, int32_t parameter, float value) noexcept override;
  void requestEffectActive(EffectRack* rack, int32_t slot, bool on) noexcept override;
  bool describeEffect(EffectRack* rack, int32_t slot, int32_t parameter, char* effectName, char* parameterName) override;
  void clearEffectRack(EffectRack* rack) override;
  void programEdited(ProgramNode* node, bool withSampleUpdate) override;
  void clearProgramMaps(ProgramNode* topProgram) override;
  Zone* currentZone() const override { return currentZoneValue; }
  void setCurrentZone(Zone* zone) override { makeZoneCurrent(zone); }
  void zoneChanged(Zone* zone) override;
  int32_t outputCount() const noexcept override { return totalOutputs(); }

  // ---- EngineHost ----
  double sampleRate() const override { return AudioEffect::sampleRate; }
  int32_t blockSize() const override { return AudioEffect::blockSize; }
  bool isOutputMono(int32_t output) const noexcept override;
  int32_t partOutput(int32_t part) const noexcept override { return getPartOutputBus(part); }
  double partVolume(int32_t part) const noexcept override { return getPartVolume(part); }
  double partPan(int32_t part) const noexcept override { return part >= 0 && part < kParts ? partEntries[part].pan : 0.5; }
  double velocitySensitivity() const noexcept override { return volumeSensitivity; }
  double masterVolume() const noexcept override { return masterGain; }
  ProgramNode* partProgram(int32_t part) override;
  bool useGlobalTempo() const noexcept override { return hasOption(kUseGlobalTempo); }
  double globalTempo() const noexcept override { return globalTempoValue; }
  double hostTempo() const noexcept override;
  // The engine's notes, pedals, pitch bends and second trackball input, for the editor.
  void noteEvent(int32_t channel, int32_t key, int32_t velocity, bool on) noexcept override;
  void pedalEvent(int32_t channel, int32_t pedal, bool down) noexcept override;
  void pitchBendEvent(int32_t channel, int32_t value) noexcept override;
  void trackballInputEvent(int32_t channel, int32_t index) noexcept override;
  void channelSounding(int32_t channel) noexcept override {
    if (channel >= 0 && channel < 32) activeParts.fetch_or(1u << channel, std::memory_order_relaxed);
  }
  double songPosition() const noexcept override;
  bool insertEffectsOn() const noexcept override { return insertsUsed.load(std::memory_order_relaxed); }
  bool sendEffectsOn() const noexcept override { return sendsUsed.load(std::memory_order_relaxed); }
  bool globalEffectsOn() const noexcept override { return globalsUsed.load(std::memory_order_relaxed); }
  EffectRack* masterRack() noexcept override { return globalRack; }
  bool fullQualityExport() const noexcept override { return hasOption(kFullQualityExport); }
  void setEffectSampleRate(double rate) override;

  // ---- Program files, imports, restoring state and the edit clipboard ----
  // (SamplerInstrumentProgramFiles.cpp)
  // The kind of a file with a chunk and an accepted plug-in id, read from its header alone.
  bool isProgramFile(const VstPath& path);
  bool isBankFile(const VstPath& path);
  // Reads or writes the category pair of a program file without loading it; a packed chunk is
  // packed again and the file's size fields follow its new length.
  // Reading asks the installed category lookup first (engine/model/ProgramCategoryLookup.h).
  bool programFileCategory(const VstPath& path, uint16_t pair[2], bool write);
  // The same on the file alone, for callers without an instrument; `acceptsId` judges its id.
  static bool programFileCategoryOf(const VstPath& path, uint16_t pair[2], bool write,
                                    const std::function<bool(int32_t)>& acceptsId);
  bool importProgramFile(const VstPath* path, ProgramNode* node, bool add) override;
  bool importBankFile(const VstPath* path) override;
  void selectImportedZone(Zone* zone) override;
  // (SamplerInstrumentClipboard.cpp) The edit clipboard, made with the model on first use and
  // given up before it.
  VsClipboard* getClipboard();
  void destroyClipboard();
  void saveUndo(ProgramNode* node) override;
  ProgramNode* editedProgram() override { return currentProgram; }
  int32_t selectedKeyboardKey() override;
  bool holdProgramEdits(bool on) override;
  void programSlotReplaced(int32_t index, ProgramNode* previous) override;
  // (SamplerInstrumentRestore.cpp) After setChunk read the chunk from the host's file: the
  // editor's notifications and the sample search, then the file becomes lastChunkPath.
  void finishChunkRestore(const VstPath& chunkPath, bool isPreset);
  // The places a program file's samples are looked for, in order: below the new place of the
  // last chunk's folders, a folder named like the file, "Samples" beside it and one level up
  // (each also with the extension exchanged), then the browser's index; what one place finds
  // stays found for the next. Sets the manager's samplesMissing: whether any stays missing,
  // answered negated.
  bool searchMissingSamples(const VstPath& path, bool all, SampleSearchProgress* progress);
  void searchMissingSamples() override;
  // The search after a load: for the program or bank file just loaded by name, below the new
  // place of the folders it was saved in and beside it by name first; for any other path (a
  // host's chunk file) searchMissingSamples.
  bool searchMissingSamplesAfterLoad(const VstPath& path, bool all, SampleSearchProgress* progress);
  // The loader's quiet search for the missing samples of the manager's scan root, for a program
  // read from `file` that was saved at `savedAt` (empty when not known): below the new place of
  // the saved folders, beside the file by name, then the places of searchMissingSamples. Asks
  // nothing, shows no progress and leaves the manager's samplesMissing as it was. True when none
  // stays missing; nothing is searched for a file inside a content file.
  bool locateProgramSamples(const VstPath& file, const VstPath& savedAt);
  // How many program slots a bank save writes: 128, or up to the last slot that holds anything.
  int32_t programsToSave(bool onlyUsed) { return countPrograms(onlyUsed); }
  const VstPath& getLastChunkPath() const { return lastChunkPath; }

 protected:
  struct PartEntry {
    int32_t program = 0;
    int32_t bus = -1;
    float volume = 1.0f;
    float pan = 0.5f;
    int32_t reportedProgram = -1;
    char* reportedName = nullptr;
  };

  bool isPartParameter(int32_t index, int32_t& part, int32_t& parameter) const;
  void notifyEditor(int32_t message);
  void parameterChanged(int32_t index, float value) noexcept;
  bool prepareRacks(ProgramNode* node);
  void fillFiller();
  void drainNoteQueue() noexcept;
  // False when the queue is full and the event was dropped.
  bool queueEditorEvent(int16_t type, int32_t part, int32_t number, int32_t value);
  void mixPreview(float** outputs, int32_t frames) noexcept;
  void applyPedalRequests() noexcept;
  // Audio thread, before the engine's block: the program racks of the parts take up what the
  // controllers asked of them; after a switch the effect use is counted again.
  void applyEffectRequests() noexcept;
  // The count of updateEffectUse; false, counting nothing, while another thread counts. The
  // audio thread counts without the zones (which only the editor's thread may walk), taking what
  // they gave the last count with them.
  bool tryCountEffectUse(bool withZones) noexcept;
  void waitForRunningBlock() const;
  void playPreview(float* block, int32_t frames, int32_t channels, int32_t loopStart, int32_t loopEnd, bool loop,
                   int32_t position = 0);
  void setAllRates();
  bool readProgramRecordInto(VstFileStream& stream, ProgramNode* node);

  char bankName[kBankNameSize] = {};
  bool nameChanged = true;
  double masterGain = 1.0;
  float volumeSensitivity = 0.0f;
  float masterTuneCenter = 0.0f;
  float keyTuning[128] = {};
  PartEntry partEntries[kParts];
  ProgramNode* programs[kPrograms] = {};
  ProgramNode* root = nullptr;
  int32_t currentPart = 0;
  ProgramNode* currentProgram = nullptr;
  Zone* currentZoneValue = nullptr;
  Zone* prototypeZone = nullptr;
  SamplerEngine* engine = nullptr;
  SampleManager* sampleManager = nullptr;
  VstPlugObject* managerMarker = nullptr;
  EffectRack* globalRack = nullptr;
  MultiPointEnvelope* editReference = nullptr;
  ProgramNode* spareNodes[2] = {};
  int32_t monoOutputs = 4;
  int32_t stereoOutputs = 4;
  int32_t surroundOutputs = 1;
  uint8_t* channelMono = nullptr;
  uint8_t* busActive = nullptr;
  int32_t busCount = 0;
  int32_t channelFlagCount = 0;
  bool settingsOpen = false;
  char settingsName[64] = {};
  VstTimeInfo* timeInfo = nullptr;
  VstEvents* singleEvents = nullptr;
  VstPath lastFilePath;
  bool firstOpenPending = true;
  bool bypass = false;
  bool ignoreStoredOutputs = false;
  uint32_t options = 0;
  float globalTempoValue = 120.0f;
  int32_t processLevelOverride = 0;
  int32_t headerValue80 = 16;
  bool loading = false;
  bool busy = false;
  bool merging = false;
  int32_t partBeingChanged = -1;
  bool gestureStarted = false;
  bool relativeEdit = false;
  bool relativeEditing = false;
  float referenceValue = 0.0f;
  std::vector<std::pair<Zone*, float>> editStarts;
  std::atomic<InstrumentEditorInterface*> editorInterface{nullptr};
  EditorEventRing editorEvents;
  std::recursive_mutex editing;
  VstMemoryStream* chunkStream = nullptr;
  uint8_t filler[32760] = {};
  std::atomic<bool> insertsUsed{false};
  std::atomic<bool> sendsUsed{false};
  std::atomic<bool> globalsUsed{false};
  // Held while the three above are counted: one count at a time, so that a count taken before a
  // switch never lands after the switch's own. The audio thread only tries; when the editor is
  // counting, the audio thread's count is owed (effectUseOwed) and taken at the next block.
  std::atomic<bool> effectUseCounting{false};
  std::atomic<bool> effectUseOwed{false};
  // Whether a zone of a part's program plays into the program effects by its output, as the last
  // count with the zones found.
  std::atomic<bool> zonesRouteToEffects{false};

  // Note queue: a ring the user-interface thread fills and the audio thread drains; the count
  // is the number queued and not yet drained, so a reset never loses an event queued meanwhile.
  SpscRing<PendingNoteEvent, 256> noteQueue;
  std::atomic<int32_t> noteCount{0};
  // The editor's pedal presses and releases, in the order it made them.
  struct PedalRequest {
    int16_t part;
    int8_t kind;
    uint8_t down;
  };
  SpscRing<PedalRequest, 64> pedalRequests;

  // Preview: the playing buffer pointer is the hand-over. The user-interface thread changes the
  // preview only with no buffer playing and no block running that saw one, so a stopped buffer
  // is freed only after the block that read it has ended.
  std::atomic<float*> previewPlaying{nullptr};
  float* previewOwned = nullptr;
  std::atomic<uint32_t> blocksStarted{0};
  // Set while a chunk is restored on another thread than the audio thread's: blocks and events
  // pass untouched; holdBlocks (true) returns once no block runs.
  std::atomic<bool> blocksHeld{false};
  void holdBlocks(bool on);
  std::atomic<uint32_t> blocksEnded{0};
  int32_t previewPosition = 0;
  int32_t previewLength = 0;
  int32_t previewLoopStart = 0;
  int32_t previewLoopEnd = 0;
  bool previewLooping = false;
  int32_t previewChannels = 1;

  std::atomic<uint32_t> activeParts{0};
  std::atomic<float> performancePeak{0.0f};
  std::atomic<uint8_t> sustainShown[kParts] = {};
  int32_t blockVoices = 0;

  // The edit clipboard (SamplerInstrumentClipboard.cpp) and the file of the last restored
  // chunk (SamplerInstrumentRestore.cpp).
  VsClipboard* editClipboard = nullptr;
  VstPath lastChunkPath;
  // The program or bank file last loaded by name and the place it said it was saved at.
  VstPath loadedFile;
  VstPath loadedFileSavedAt;
  // searchMissingSamples with the saved place given, and with the flat look beside the file
  // after the relative part when asked.
  bool searchMissingSamplesFrom(const VstPath& path, const VstPath& savedAt, bool besideFile, bool all,
                                SampleSearchProgress* progress);

  // ---- Added with the controller map and the program/bank file container ----
  // The MIDI controller map and its targets (SamplerInstrumentControllers.cpp).
 public:
  // Audio thread: learn mode tells the editor; otherwise the process-wide map drives its target.
  void controllerReceived(int32_t channel, int32_t number, int32_t value) noexcept override;
  void targetParameterName(int32_t index, char* text) override { getParameterName(index, text); }
  void setParameterFromController(int32_t channel, int32_t parameter, float value, int32_t flag) noexcept override;
  void setQuickControlFromController(int32_t channel, int32_t target, float value, int32_t flag) noexcept override;
  // Into the zones of the current program (the selected ones with edit selected zones only):
  // kinds 0 and 2 the amplifier envelope, 1 and 3 the filter envelope; 0 and 1 copy the whole
  // envelope, 2 and 3 its points' curves (the whole envelope when the point counts differ).
  void copyEnvelopeToZones(const MultiPointEnvelope& envelope, int32_t kind);
  void copyStepEnvelopeToZones(const class StepEnvelope& envelope);

 protected:
  // One per instance: another instance's controller never makes this one skip its own.
  std::atomic<bool> controllerMapBusy{false};

  // ---- Program and bank files through their container (SamplerInstrumentFiles.cpp) ----
  // The editor's "file loaded" notice and the last file path after a load.
  void noteFileLoaded(const VstPath& path);
  // Which zones below a node a zone parameter's write reaches, and how.
  struct ZoneWrite {
    bool onlySelected = false;  // the selected zones and the current one
    bool relative = false;      // each zone moves from its own value at the gesture's start
    bool skipExcluded = false;  // zones excluded from automation keep their value
  };
  // The one road of a zone parameter into zones: every write, from the host, the editor, a quick
  // control or a MIDI controller, comes here, and the parameter table's side-effect column says
  // which of the zones' sounding voices follow. It changes none of the instrument's edit state,
  // so the audio thread may call it. Allocates nothing.
  void applyZoneParameterWith(ProgramNode* node, int32_t parameter, float value, ZoneWrite how) noexcept;
  // After a write below a node: the program's key and velocity maps, when the table says the
  // parameter moves them. User-interface thread.
  void remapAfter(ProgramNode* node, int32_t parameter);
  // The zones of the current program that a copy into zones reaches.
  template <typename Step>
  void forEditedZones(Step step);
};
