// VsOptionsEditorController: the editor's "options": the instrument's and the engine's switches,
// the controls' mouse modes and tool tips, the disk streaming buffers and the RAM preload with
// their memory meters, resampling, the outputs for the next load, the MIDI options with the
// controller matrix, MIDI learn and controller presets, the global tempo and voice stealing.
// Every change is written through at once, except the three streaming sizes: they take effect at
// the "Idle" one second after their last change, so stepping through sizes reallocates the
// buffers once.
//
// Sections: values, lookups, sync and the meters (VsOptionsEditorController.cpp); what a changed
// value, a change code or the idle tick does, and the player's content actions
// (VsOptionsEditorControllerUpdate.cpp).
#pragma once

#include <cstdint>
#include <optional>

#include "editor/controllers/VsEditorController.h"
#include "support/VstPresetListController.h"

class CPresetController;
class FMessage;
class UMenu;
class UValue;
class UView;
class VstPresetEntry;
struct VstMemoryStatus;

class VsOptionsEditorController : public VsEditorController, public IVstPresetListener {
 public:
  CM_CLASS_NAME_OPERATIONS(VsOptionsEditorController, VsEditorController)
  CmObject* clone() const override { return new VsOptionsEditorController(*this); }

  enum Tag : int32_t {
    kKeyActivatesSample = 0,
    kKeyzonePatternFill = 1,
    kMoveOnlyWithShift = 2,
    kReceiveMidiController = 3,
    kReceiveMidiProgramChange = 4,
    kNoteOffVeloToNoteOne = 5,
    kResetAlertMsg = 6,
    kResetKeySwitchKey = 7,
    kShowSampleKeyboard = 8,
    kRouteToProgramFx = 9,
    kMidiVolumeCurve = 10,
    kKnobMode = 11,
    kSliderMode = 12,
    kValueBoxMode = 13,
    kShowToolTips = 14,
    kRamPreload = 15,
    kVoiceBuffer = 16,
    kTotalMemoryUsage = 17,
    kTotalBufferUsage = 18,
    kTotalBufferFree = 19,
    kTotalMemoryFree = 20,
    kNotEnoughBuffers = 21,
    kMemoryMeter = 22,
    kPhysVirtMemory = 23,
    kVoiceBufferSize = 24,
    kQuality = 25,
    kFullQualityExport = 26,
    kResamplingQuality = 27,
    kSmoothVolume = 28,
    kOutputsMono = 29,
    kOutputsStereo = 30,
    kOutputs51 = 31,
    kOutputsApply = 32,
    kOutputsReset = 33,
    kOutputsCancel = 34,
    kOpenKeyCommand = 35,
    kResetMidiControllers = 36,
    kMidiLearn = 37,
    kGlobalTempo = 38,
    kUseGlobalTempo = 39,
    kMixdown = 40,
    kStealModeKeySplit = 41,
    kStealModeKeyCount = 42,
  };
  // The preset store's category of controller maps.
  static constexpr int32_t kMidiControllerCategory = 5;
  // A streaming size takes effect this long after its last change.
  static constexpr uint32_t kApplyDelayMs = 1000;
  // The meters are read again once this much has passed.
  static constexpr uint32_t kMemoryRefreshMs = 999;
  // The buffer size moves in steps of this many kilobytes.
  static constexpr int32_t kBufferSizeStep = 6;
  // What "outputsReset" applies.
  static constexpr int32_t kResetMono = 4;
  static constexpr int32_t kResetStereo = 4;
  static constexpr int32_t kReset51 = 1;

  // Listens to the editor; reads the settings and sets the process-wide modes they name.
  explicit VsOptionsEditorController(VarnixEditor* editor);
  // Shares the menu and the preset list (a reference of its own on each) and has no matrix.
  VsOptionsEditorController(const VsOptionsEditorController& other);
  ~VsOptionsEditorController() override;

  // Where the meters read the system's memory (tests); null restores the system's figures.
  using MemoryReader = bool (*)(VstMemoryStatus* status);
  static void setMemoryReader(MemoryReader reader);

  // ---- The skin's lookups ----
  // This table, then the editor's own.
  UValue* findValue(const char* name) override;
  bool testCondition(const char* name) override;
  // "presets": the controller presets' list.
  FControllerInterface* findController(const char* name) override;
  // "midiControllers": the MIDI controller matrix, once per window.
  UView* createView(CmObject* node, void* extra) override;
  // Notes the control of "outputsCancel", whose window closes once the outputs were applied or
  // discarded.
  UView* viewCreated(UView* view, CmObject* node) override;

  void update(CmObject* sender, int32_t code) override;
  // "Idle": the streaming sizes that are due, a learned controller, the meters. Never taken.
  int32_t handleMessage(FMessage& message) override;

  // ---- The controller presets' target ----
  bool presetEvent(int32_t kind, VstPresetEntry* entry, int32_t cookie) override;

  // Reads the instrument, the engine, the streaming buffers and the meters into the values
  // without acting on them.
  void sync();
  // The meters of physical or virtual memory and the free memory's text.
  void refreshMemory();

  UView* getMatrixView() const { return midiMatrixView; }
  bool isShowingVirtualMemory() const { return showVirtualMemory; }
  bool isPending(int32_t tag) const;

 protected:
  // The tag's handling on a changed value; false for a tag this class does not know.
  bool valueChanged(UValue& value);

 private:
  void addValues();
  void setStreamingDeadline(int32_t tag, uint32_t now);
  void applyDueStreaming(uint32_t now);
  // Stops the voices and gives the streaming buffers their new count or size.
  void applyBufferCount(int32_t count);
  void applyBufferSize(int32_t kilobytes);
  void applyOutputs(int32_t mono, int32_t stereo, int32_t surround);
  // The dialog of "outputsCancel" closes once the outputs were applied or discarded.
  void closeOutputsDialog();
  void bufferSizeTyped(UValue& value);
  void resetMidiControllers();
  bool canChangeOutputs() const;

  std::optional<uint32_t> pendingPreload;
  std::optional<uint32_t> pendingBufferCount;
  std::optional<uint32_t> pendingBufferSize;
  uint32_t lastMemoryRefresh = 0;
  bool showVirtualMemory = false;
  UView* midiMatrixView = nullptr;              // not owned; this controller is its dependent
  UView* outputsControl = nullptr;              // not owned; this controller is its dependent
  CPresetController* midiPresets = nullptr;     // counted
  UMenu* qualityMenu = nullptr;                 // counted; the menu value holds it too
};

// The player's options: the content location, the automatic browse and the content categories.
// Its class and copies are those of the controller it extends.
class VsPlayerOptionsController : public VsOptionsEditorController {
 public:
  CmObject* clone() const override { return new VsPlayerOptionsController(*this); }

  enum PlayerTag : int32_t { kLocateContent = 500, kShowCategories = 501, kZudeVivizo = 502 };

  explicit VsPlayerOptionsController(VarnixEditor* editor);
  VsPlayerOptionsController(const VsPlayerOptionsController& other) = default;

  void update(CmObject* sender, int32_t code) override;
};
