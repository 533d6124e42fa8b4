// VsOptionsEditorController: its values, the skin's lookups, the sync from the instrument and the
// memory meters.
#include "editor/controllers/VsOptionsEditorController.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "editor/VarnixEditor.h"
#include "editor/commands/EditorCommandTexts.h"
#include "editor/controllers/CPresetController.h"
#include "editor/controllers/MidiControllerMatrix.h"
#include "editor/controllers/VsKeyValue.h"
#include "engine/model/SampleManager.h"
#include "engine/stream/StreamingEngine.h"
#include "engine/voice/SamplerEngine.h"
#include "engine/voice/VsMidiTargetList.h"
#include "framework/app/UMenu.h"
#include "framework/runtime/FDefaultPool.h"
#include "framework/ui/windows/controls/UControl.h"
#include "framework/ui/windows/controls/UKnob.h"
#include "framework/ui/windows/controls/USlider.h"
#include "framework/ui/windows/controls/UToolTipCollection.h"
#include "framework/ui/windows/controls/UValueBox.h"
#include "framework/ui/views/tree/UView.h"
#include "framework/ui/views/tree/UViewElement.h"
#include "framework/ui/views/values/UMenuValue.h"
#include "framework/ui/views/values/UValue.h"
#include "framework/ui/views/values/UValueKinds.h"
#include "framework/ui/widgets/UMatrixView.h"
#include "platform/ui/Window.h"
#include "plugin/SamplerInstrument.h"
#include "support/VstPresetStore.h"
#include "support/VstSystemHelpers.h"

namespace {

// Shared by all options controllers, as a file-wide variable; while it is null, refreshMemory asks
// readMemoryStatus.
VsOptionsEditorController::MemoryReader memoryReader = nullptr;

// addItems gets no count, so the null ends the list. The order must follow the slider modes, since
// the mode number is used as the list's value.
const char* const kSliderModes[] = {"Jump", "Touch", "Ramp", "Relative", nullptr};
// Counted by the loop in addValues, so it needs no closing null but must keep three names.
const char* const kQualityNames[] = {"Fast", "Good", "Best"};

// The RAM preload in seconds: shown with two decimals, stepped by a tenth.
class PreloadSecondsValue : public UFloatValue {
 public:
  CM_DECLARE_CLASS_NAME(PreloadSecondsValue, UFloatValue)
  static constexpr float kStep = 0.1f;

  PreloadSecondsValue() : UFloatValue(static_cast<float>(SampleManager::kMinPreloadSeconds),
                                      static_cast<float>(SampleManager::kMaxPreloadSeconds)) {
    setPrecision(2);
  }
  PreloadSecondsValue(const PreloadSecondsValue& other) = default;
  // Starts from the present value, not from a multiple of the step: 0.25 goes down to 0.15.
  void decrement() override { changeFloat(getFloat() - kStep); }
  void increment() override { changeFloat(getFloat() + kStep); }
};

using editor_texts::setting;

// Tells a stored number from a missing one, which setting cannot do because it answers its
// fallback then. Without a pool nothing counts as stored.
bool hasInt(const char* group, const char* key) {
  int32_t stored = 0;
  FDefaultPool* pool = FDefaultPool::instance();
  return pool && pool->queryInt(group, key, stored);
}

// Hands the pointer back, null included, so an add call can be wrapped without a check.
UValue* stepped(UValue* value) {
  if (value) value->setStepped(true);
  return value;
}

// The texts go in before the initial value, so that the number has an entry to select. Null comes
// back when the table gave no string list.
UValue* listValue(FValueTable& table, CmObject* owner, int32_t tag, const char* name, const char* const* texts,
                  int32_t initial) {
  auto* list = dynamic_cast<UStringListValue*>(table.addStringListValue(owner, tag, name));
  if (!list) return nullptr;
  list->addItems(texts);
  list->setValue(initial);
  return list;
}

bool showingToolTips() { return (UToolTipCollection::instance().getFlags() & UToolTipCollection::kShowTips) != 0; }

}  // namespace

void VsOptionsEditorController::setMemoryReader(MemoryReader reader) { memoryReader = reader; }

// The values must exist before sync, which writes to them by tag. The stored buffer size comes
// last, or sync would put the manager's present size over it.
VsOptionsEditorController::VsOptionsEditorController(VarnixEditor* editor) : VsEditorController(editor) {
  if (CmObject* host = editorObject()) host->addDependent(this);
  midiPresets = new CPresetController(&VstPresetStore::shared(), kMidiControllerCategory, this, 0);
  addValues();
  sync();
  // The buffer size the user chose last time, when it was stored.
  if (hasInt("Disk Streaming", "Voice Buffer Size")) {
    const int32_t kilobytes = setting("Disk Streaming", "Voice Buffer Size", 96);
    setIntByTag(kVoiceBufferSize, kilobytes);
    // Read back instead of using the stored number, so the value's range of 24..384 applies: a
    // stored 1000 arrives as 384.
    applyBufferSize(getIntByTag(kVoiceBufferSize));
  }
}

// Shares the preset controller and the quality menu, with a reference of its own to each, and
// registers itself with the editor. The matrix view and the outputs control stay with the source.
VsOptionsEditorController::VsOptionsEditorController(const VsOptionsEditorController& other)
    : VsEditorController(other),
      IVstPresetListener(other),
      pendingPreload(other.pendingPreload),
      pendingBufferCount(other.pendingBufferCount),
      pendingBufferSize(other.pendingBufferSize),
      lastMemoryRefresh(other.lastMemoryRefresh),
      showVirtualMemory(other.showVirtualMemory),
      midiPresets(other.midiPresets),
      qualityMenu(other.qualityMenu) {
  if (midiPresets) midiPresets->addRef();
  if (qualityMenu) qualityMenu->addRef();
  if (CmObject* host = editorObject()) host->addDependent(this);
}

// The removals keep the editor and the views from calling a dead controller; the two releases
// match the references taken in the constructors.
VsOptionsEditorController::~VsOptionsEditorController() {
  if (CmObject* host = editorObject()) host->removeDependent(this);
  if (midiMatrixView) midiMatrixView->removeDependent(this);
  if (outputsControl) outputsControl->removeDependent(this);
  if (midiPresets) midiPresets->release();
  if (qualityMenu) qualityMenu->release();
}

// Creates the values and, where a setting is stored, puts it into effect at once. The knob,
// slider, value box and tooltip modes are set through static or shared objects, so they reach
// controls beyond this page. Many of the other values get their numbers from sync.
void VsOptionsEditorController::addValues() {
  SamplerInstrument* plugin = getInstrument();
  SamplerEngine* engine = getEngine();
  addBoolValue(this, kKeyActivatesSample, "keyActivatesSample");
  addBoolValue(this, kKeyzonePatternFill, "keyzonePatternFill");
  addBoolValue(this, kMoveOnlyWithShift, "moveOnlyWithShift");
  addBoolValue(this, kReceiveMidiController, "receiveMidiController");
  addBoolValue(this, kReceiveMidiProgramChange, "receiveMidiProgramChange");
  addBoolValue(this, kNoteOffVeloToNoteOne, "noteOffVeloToNoteOne");
  addBoolValue(this, kResetAlertMsg, "resetAlertMsg");
  addBoolValue(this, kShowSampleKeyboard, "showSampleKeyboard");

  // When nothing is stored, the present state is the fallback and stays as it is.
  const int32_t tips = setting("General", "ShowToolTips", showingToolTips() ? 1 : 0);
  UToolTipCollection::instance().setShowTips(tips != 0);
  if (UValue* value = addBoolValue(this, kShowToolTips, "showToolTips")) value->setValue(tips != 0 ? 1 : 0);

  int32_t knob = setting("General", "Knob Mode", UKnob::getKnobMode());
  // A number without a text is no knob mode; the mode in force is used instead, and the list then
  // shows what the knobs do.
  if (!UKnob::knobModeText(static_cast<int16_t>(knob))) knob = UKnob::getKnobMode();
  UKnob::setKnobMode(static_cast<int16_t>(knob));
  const char* knobModes[] = {UKnob::knobModeText(0), UKnob::knobModeText(1), UKnob::knobModeText(2), nullptr};
  listValue(*this, this, kKnobMode, "knobMode", knobModes, knob);

  int32_t slider = setting("General", "Slider Mode", USlider::getSliderMode());
  if (slider < USlider::kModeJump || slider > USlider::kModeRelative) slider = USlider::getSliderMode();
  USlider::setSliderMode(slider);
  listValue(*this, this, kSliderMode, "sliderMode", kSliderModes, slider);

  int32_t box = setting("General", "ValueBox Mode", UValueBox::kStepOnDrag);
  // Unlike the knob and slider modes, a bad number falls back to a fixed mode, not to the one in
  // force.
  if (!UValueBox::valueBoxModeText(box)) box = UValueBox::kStepOnDrag;
  UValueBox::setValueBoxMode(box);
  const char* boxModes[] = {UValueBox::valueBoxModeText(0), UValueBox::valueBoxModeText(1),
                            UValueBox::valueBoxModeText(2), nullptr};
  listValue(*this, this, kValueBoxMode, "valueboxMode", boxModes, box);

  addValue(new VsKeyValue(0), this, kResetKeySwitchKey, "resetKeySwitchKey");
  if (UValue* value = addBoolValue(this, kRouteToProgramFx, "routeAutomaticallyToProgFX"))
    value->setValue(setting("General", "Route automatically to Prog-FX", 1) != 0 ? 1 : 0);
  // The switch has two states: a stored 3 is on, and so is a missing entry, while another number
  // is off and gives the engine curve 1.
  const bool cubicVolume = setting("General", "Midi Volume Curve", 3) == 3;
  if (UValue* value = addBoolValue(this, kMidiVolumeCurve, "midiVolumeCurve")) value->setValue(cubicVolume ? 1 : 0);
  if (engine) engine->setVolumeCurve(cubicVolume ? 3 : 1);

  addValue(new PreloadSecondsValue, this, kRamPreload, "ramPreload");
  stepped(addIntDefValue(SampleManager::kMinStreamingVoices, SampleManager::kMaxStreamingVoices,
                         SampleManager::kDefaultStreamingVoices, this, kVoiceBuffer, "voiceBuffer"));
  // In kilobytes: sync divides the manager's byte count by 1024, so 98304 bytes show as 96.
  stepped(addIntDefValue(24, 384, 96, this, kVoiceBufferSize, "voiceBufferSize"));
  addStringValue(this, kTotalMemoryUsage, "totalMemoryUsage");
  addStringValue(this, kTotalMemoryFree, "totalMemoryFree");
  addStringValue(this, kTotalBufferUsage, "totalBufferUsage");
  addStringValue(this, kTotalBufferFree, "totalBufferFree");
  // A display only; the controller ignores its tag.
  addFloatValue(0.0f, 100.0f, this, kMemoryMeter, "memoryMeter");
  addBoolValue(this, kNotEnoughBuffers, "notEnoughBuffers");
  // Just a stored 1 turns this on, where the tooltip and MIDI learn switches take anything but 0.
  showVirtualMemory = setting("General", "displayVirtualMemory", 0) == 1;
  if (UValue* value = addBoolValue(this, kPhysVirtMemory, "physVirtMemory")) value->setValue(showVirtualMemory ? 1 : 0);
  stepped(addIntDefValue(10, 100, 100, this, kQuality, "quality"));
  addBoolValue(this, kFullQualityExport, "fullQualityExport");
  qualityMenu = new UMenu;
  // The loop index is both the item's tag and the engine's mode, so sync can pass modes 0 to 2
  // straight on.
  for (int32_t mode = 0; mode < 3; ++mode) qualityMenu->addItem(kQualityNames[mode], mode, this);
  // By tag: the engine's fourth mode has a value (3) but no item of its own.
  addValue(new UMenuValue(qualityMenu, true), this, kResamplingQuality, "resamplingQuality");
  addIntDefValue(5, 200, 5, this, kSmoothVolume, "smoothVolume");

  stepped(addIntValue(0, 64, this, kOutputsMono, "outputsMono"));
  stepped(addIntValue(0, 64, this, kOutputsStereo, "outputsStereo"));
  stepped(addIntValue(0, 12, this, kOutputs51, "outputs51"));
  addBoolValue(this, kOutputsApply, "outputsApply");
  addBoolValue(this, kOutputsReset, "outputsReset");
  addBoolValue(this, kOutputsCancel, "outputsCancel");
  // Without the permission the output values still exist, so the skin finds them, but they are
  // disabled. The loop relies on the output tags being consecutive from kOutputsMono to
  // kOutputsCancel.
  if (!canChangeOutputs())
    for (int32_t tag = kOutputsMono; tag <= kOutputsCancel; ++tag) enableByTag(tag, false);

  addBoolValue(this, kMixdown, "Mixdown");
  addBoolValue(this, kOpenKeyCommand, "openKeyCommand");
  addBoolValue(this, kResetMidiControllers, "resetMidiControllers");
  const int32_t learn = setting("Midi", "midiLearn", 0);
  // The plug-in gets the stored choice here too, so option and switch start out equal; without an
  // entry both are off.
  if (plugin) plugin->setOption(SamplerInstrument::kMidiLearn, learn != 0);
  if (UValue* value = addBoolValue(this, kMidiLearn, "midiLearn")) value->setValue(learn != 0 ? 1 : 0);
  addBoolValue(this, kUseGlobalTempo, "useGlobalTempo");
  if (auto* tempo = dynamic_cast<UFloatValue*>(stepped(addFloatValue(1.0f, 300.0f, this, kGlobalTempo, "globalTempo"))))
    tempo->setPrecision(1);
  // VsKeyValue comes with 0..127, so the limits are narrowed afterwards to 21..72, and the value
  // is set once more within them.
  if (UValue* split = addValue(new VsKeyValue(60), this, kStealModeKeySplit, "stealModeKeySplit")) {
    split->setMin(21);
    split->setMax(72);
    split->setValue(60);
  }
  addIntDefValue(0, 8, 3, this, kStealModeKeyCount, "stealModeKeyCount");
}

bool VsOptionsEditorController::canChangeOutputs() const {
  SamplerInstrument* plugin = getInstrument();
  return plugin && plugin->mayReadOutputSettings();
}

// Answers for the three sizes that can be chosen before they are applied; sync leaves such a size
// alone. Another tag has nothing waiting.
bool VsOptionsEditorController::isPending(int32_t tag) const {
  switch (tag) {
    case kRamPreload:
      return pendingPreload.has_value();
    case kVoiceBuffer:
      return pendingBufferCount.has_value();
    case kVoiceBufferSize:
      return pendingBufferSize.has_value();
    default:
      return false;
  }
}

// ---- The skin's lookups ------------------------------------------------------------------------

UValue* VsOptionsEditorController::findValue(const char* name) {
  // Own values are searched first, so a name used in both places means the one here.
  if (UValue* own = VsEditorController::findValue(name)) return own;
  FControllerInterface* controls = editorControls();
  return controls ? controls->findValue(name) : nullptr;
}

bool VsOptionsEditorController::testCondition(const char* name) {
  FControllerInterface* controls = editorControls();
  return controls && controls->testCondition(name);
}

FControllerInterface* VsOptionsEditorController::findController(const char* name) {
  return name && std::strcmp(name, "presets") == 0 ? midiPresets : nullptr;
}

UView* VsOptionsEditorController::createView(CmObject* node, void* extra) {
  (void)extra;
  auto* element = dynamic_cast<UViewElement*>(node);
  const char* name = element ? element->getName() : nullptr;
  if (!name || std::strcmp(name, "midiControllers") != 0) return nullptr;
  // One matrix at a time. The instrument is checked here because the next line dereferences it.
  if (midiMatrixView || !getInstrument()) return nullptr;
  midiMatrixView = createMidiControllerMatrix(element->getRect(), new PluginParameterTargets(*getInstrument()));
  if (!midiMatrixView) return nullptr;
  midiMatrixView->addDependent(this);
  sync();
  return midiMatrixView;
}

UView* VsOptionsEditorController::viewCreated(UView* view, CmObject* node) {
  (void)node;
  // The window whose output counts were applied or discarded closes: its cancel button tells it.
  auto* control = dynamic_cast<UControl*>(view);
  // The test for a value comes first: for a control without one, null would equal a failed tag
  // lookup and match.
  if (control && control->getValue() && control->getValue() == findValueByTag(kOutputsCancel)) {
    if (outputsControl) outputsControl->removeDependent(this);
    outputsControl = view;
    outputsControl->addDependent(this);
  }
  return view;
}

// ---- Sync and the meters -----------------------------------------------------------------------

void VsOptionsEditorController::sync() {
  // Sets the values from the instrument, engine and editor, in blocks that each check their own
  // source, so a missing one leaves its values as they were.
  SamplerInstrument* plugin = getInstrument();
  SamplerEngine* engine = getEngine();
  if (plugin) {
    setIntByTag(kKeyActivatesSample, plugin->hasOption(SamplerInstrument::kKeyActivatesSample));
    setIntByTag(kMoveOnlyWithShift, plugin->hasOption(SamplerInstrument::kMoveOnlyWithShift));
    setIntByTag(kReceiveMidiController, plugin->hasOption(SamplerInstrument::kReceiveMidiController));
  }
  if (engine) {
    setIntByTag(kNoteOffVeloToNoteOne, engine->noteOffUsesNoteOnVelocity.load() != 0);
    // The engine keeps the opposite: ignoring off, 0, is the switch on.
    setIntByTag(kReceiveMidiProgramChange, engine->ignoreProgramChange.load() == 0);
    setIntByTag(kResetKeySwitchKey, engine->resetKeySwitchKey.load());
  }
  if (editor) {
    setIntByTag(kShowSampleKeyboard, editor->getShowSampleRange());
    setIntByTag(kKeyzonePatternFill, editor->getPatternFill());
  }
  SampleManager* manager = plugin ? plugin->getSampleManager() : nullptr;
  StreamingEngine* streaming = manager ? manager->getStreamingEngine() : nullptr;
  // A size still waiting for its second keeps what the user chose: the apply of another size
  // syncs meanwhile.
  if (manager) {
    if (!pendingPreload) setFloatByTag(kRamPreload, static_cast<float>(manager->getPreloadSeconds()));
    if (!pendingBufferCount) setIntByTag(kVoiceBuffer, manager->getStreamingVoices());
    if (!pendingBufferSize) setIntByTag(kVoiceBufferSize, manager->bufferBytes() / 1024);
  }
  if (streaming) {
    char text[32];
    formatByteSize(text, static_cast<double>(streaming->preloadBytes() + streaming->streamBufferBytes()));
    setStringByTag(kTotalMemoryUsage, text);
    const StreamBufferCache* cache = streaming->getBufferCache();
    // In use is total less free: 512 buffers with 500 free give 12. Without a cache the text reads
    // 0 Buffers, and a difference below 0 is shown as 0 too.
    const int32_t inUse = cache ? cache->totalBuffers() - cache->freeCount() : 0;
    std::snprintf(text, sizeof text, "%d Buffers", static_cast<int>(inUse > 0 ? inUse : 0));
    setStringByTag(kTotalBufferUsage, text);
    setIntByTag(kNotEnoughBuffers, streaming->isOutOfBuffers());
  }
  refreshMemory();
  if (engine) {
    // Rounded, since 0.29 as a binary fraction times 100 can land just below 29 and a plain cast
    // would make it 28.
    setIntByTag(kQuality, static_cast<int32_t>(std::lround(engine->qualityOption.get() * 100.0)));
    // Modes 0, 1, 2 and 4 are the menu's 0 to 3; another mode leaves the menu as it was.
    const int32_t mode = engine->quality;
    if (mode >= 0 && mode <= 2) setIntByTag(kResamplingQuality, mode);
    if (mode == 4) setIntByTag(kResamplingQuality, 3);
    // The engine's time is scaled by 1000, so 0.02 shows as 20.
    setIntByTag(kSmoothVolume, static_cast<int32_t>(std::lround(engine->smoothTime * 1000.0f)));
    setIntByTag(kStealModeKeySplit, engine->getNodePool().splitKey);
    setIntByTag(kStealModeKeyCount, engine->getNodePool().keyCount);
  }
  if (plugin) {
    setIntByTag(kFullQualityExport, plugin->hasOption(SamplerInstrument::kFullQualityExport));
    setIntByTag(kUseGlobalTempo, plugin->hasOption(SamplerInstrument::kUseGlobalTempo));
    setFloatByTag(kGlobalTempo, static_cast<float>(plugin->globalTempo()));
    setIntByTag(kOutputsMono, plugin->getMonoOutputs());
    setIntByTag(kOutputsStereo, plugin->getStereoOutputs());
    setIntByTag(kOutputs51, plugin->getSurroundOutputs());
  }
}

void VsOptionsEditorController::refreshMemory() {
  // Noted before the read, so a failed one also counts as a refresh.
  lastMemoryRefresh = plat::ui::tickCount();
  VstMemoryStatus status{};
  // A failed read leaves the last text and meter standing.
  if (!(memoryReader ? memoryReader : &readMemoryStatus)(&status)) return;
  const double available = static_cast<double>(showVirtualMemory ? status.availableVirtual : status.availablePhysical);
  char text[32];
  formatByteSize(text, available);
  setStringByTag(kTotalMemoryFree, text);
  // The meter runs 0..100 but is set by its 0..1 position, so a load of 0.4 stands at 40. The same
  // switch as for the text picks the figure, which keeps the two in agreement.
  setNormalizedByTag(kMemoryMeter, showVirtualMemory ? status.virtualInUse : status.memoryLoad);
}
