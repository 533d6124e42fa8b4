// VsOptionsEditorController: what a changed value, the editor's change codes and the idle tick do,
// and the player's content actions.
#include <mutex>

#include "editor/EditorContent.h"
#include "editor/VarnixEditor.h"
#include "editor/commands/EditorCommandTexts.h"
#include "editor/controllers/MidiControllerMatrix.h"
#include "editor/controllers/VsOptionsEditorController.h"
#include "engine/model/SampleManager.h"
#include "engine/stream/StreamingEngine.h"
#include "engine/voice/SamplerEngine.h"
#include "framework/app/GCommandManager.h"
#include "framework/core/FMessage.h"
#include "framework/ui/windows/controls/UKnob.h"
#include "framework/ui/windows/controls/USlider.h"
#include "framework/ui/windows/controls/UToolTipCollection.h"
#include "framework/ui/windows/controls/UValueBox.h"
#include "framework/ui/views/tree/UView.h"
#include "framework/ui/views/values/UValue.h"
#include "framework/ui/windows/UModalDialog.h"
#include "platform/ui/Window.h"
#include "plugin/InstrumentEditorInterface.h"
#include "plugin/MidiControllerMap.h"
#include "plugin/SamplerInstrument.h"

namespace {

// The questions a user told not to ask again, which "resetAlertMsg" asks again.
constexpr struct {
  const char* group;
  const char* key;
} kQuestionSettings[] = {{"import", "DontAskForSearch"},
                         {"import", "DontAskForBankLoading"},
                         {"browser", "DontAskForMove"},
                         {"edit", "DontAskForDelete"},
                         {"search", "DontAskForExtensionSwap"}};

using editor_texts::storeSetting;

// Wraps with the tick count.
bool isDue(const std::optional<uint32_t>& at, uint32_t now) {
  // The signed difference keeps the order right when the tick count wraps: with a deadline of 500
  // set just before the wrap, a tick 200 ms before zero gives -700, not yet due, and tick 500
  // gives 0, due. This holds while the two lie less than 2^31 ms apart. An empty deadline is never
  // due.
  return at.has_value() && static_cast<int32_t>(now - *at) >= 0;
}

}  // namespace

// ---- Changes -----------------------------------------------------------------------------------

void VsOptionsEditorController::update(CmObject* sender, int32_t code) {
  if (sender == nullptr) return;
  if (midiMatrixView && sender == midiMatrixView) {
    // The matrix is not owned, so its pointer has to go when the view does; the idle tick and the
    // preset actions use it afterwards. Its other codes end here and never reach the value
    // handling below.
    if (code == UView::kDestroyed) {
      midiMatrixView->removeDependent(this);
      midiMatrixView = nullptr;
    }
    return;
  }
  if (outputsControl && sender == outputsControl) {
    // closeOutputsDialog() reaches the dialog through this control, so the pointer must not
    // outlive it.
    if (code == UView::kDestroyed) {
      outputsControl->removeDependent(this);
      outputsControl = nullptr;
    }
    return;
  }
  if (sender == editorObject()) {
    // 0 is the instrument's notice that its options changed (a restored chunk).
    if (code == InstrumentEditorInterface::kPartProgramChanged || code == 0) sync();
    return;
  }
  auto* value = dynamic_cast<UValue*>(sender);
  // Values that belong to another controller are ignored, as are senders that are no value at all.
  if (value && value->getController() == this) valueChanged(*value);
}

// Dispatches on the tag. The instrument, engine and editor can each be null, so the cases test
// them before use, while the settings are stored either way. Button-like tags act only on a value
// above 0, so their return to 0 does nothing.
bool VsOptionsEditorController::valueChanged(UValue& value) {
  SamplerInstrument* plugin = getInstrument();
  SamplerEngine* engine = getEngine();
  const int32_t tag = value.getTag();
  const int32_t v = value.getValue();
  const uint32_t now = plat::ui::tickCount();
  switch (tag) {
    case kKeyActivatesSample:
    case kMoveOnlyWithShift:
    case kReceiveMidiController:
    case kNoteOffVeloToNoteOne:
    case kFullQualityExport:
    case kUseGlobalTempo:
    case kMixdown:
      // The instrument knows these switches by the names the page gives them.
      if (plugin) plugin->setOptionByName(getNameOf(&value), v != 0);
      break;
    case kKeyzonePatternFill:
      if (editor) editor->setPatternFill(v != 0);
      break;
    case kShowSampleKeyboard:
      if (editor) editor->setShowSampleRange(v > 0);
      break;
    case kReceiveMidiProgramChange:
      if (engine) engine->setReceiveProgramChange(v != 0);
      // The setting says "ignore" where the switch says "receive", so it is stored inverted:
      // switch on writes 0, switch off writes 1.
      storeSetting("General", "Ignore Midi Program Change", v == 0 ? 1 : 0);
      break;
    case kResetKeySwitchKey:
      if (engine) engine->setResetKeySwitchKey(v);
      break;
    case kStealModeKeySplit:
      if (engine) engine->getNodePool().setSplitKey(v);
      break;
    case kStealModeKeyCount:
      if (engine) engine->getNodePool().setKeyCount(v);
      break;
    case kResetAlertMsg:
      for (const auto& setting : kQuestionSettings) storeSetting(setting.group, setting.key, 0);
      break;
    case kRouteToProgramFx:
      storeSetting("General", "Route automatically to Prog-FX", v);
      break;
    case kMidiVolumeCurve:
      storeSetting("General", "Midi Volume Curve", v != 0 ? 3 : 1);
      if (engine) engine->setVolumeCurve(v != 0 ? 3 : 1);
      break;
    case kKnobMode:
      UKnob::setKnobMode(static_cast<int16_t>(v));
      storeSetting("General", "Knob Mode", v);
      break;
    case kSliderMode:
      USlider::setSliderMode(v);
      storeSetting("General", "Slider Mode", v);
      break;
    case kValueBoxMode:
      UValueBox::setValueBoxMode(v);
      storeSetting("General", "ValueBox Mode", v);
      break;
    case kShowToolTips:
      storeSetting("General", "ShowToolTips", v);
      UToolTipCollection::instance().setShowTips(v != 0);
      break;
    case kRamPreload:
    case kVoiceBuffer:
      // Nothing is applied here; handleMessage() does it on the first "Idle" at or after the
      // deadline.
      setStreamingDeadline(tag, now);
      break;
    case kVoiceBufferSize:
      // Rounding may set the value again from within its own change. If that comes back here it
      // ends at once, since a whole step rounds to itself.
      bufferSizeTyped(value);
      setStreamingDeadline(tag, now);
      break;
    case kPhysVirtMemory:
      // The flag has to change before the refresh, so that the meters switch now and not at the
      // next timed refresh.
      showVirtualMemory = v == 1;
      storeSetting("General", "displayVirtualMemory", v);
      refreshMemory();
      break;
    case kQuality:
      // The value is in percent, the engine takes a fraction: 75 becomes 0.75.
      if (engine) engine->setQuality(v * 0.01);
      break;
    case kResamplingQuality: {
      static constexpr int32_t kModes[] = {0, 1, 2, 4};
      // The value is an index into kModes, and the last entry breaks the run: index 3 gives mode
      // 4. An index outside 0 to 3 leaves the engine as it is.
      if (engine && v >= 0 && v <= 3) engine->setResamplingQuality(kModes[v]);
      break;
    }
    case kSmoothVolume:
      if (engine) engine->setSmoothVolume(v);
      break;
    case kGlobalTempo:
      if (plugin) plugin->setGlobalTempo(value.getValueFloat());
      break;
    case kOutputsApply:
      // The three count values only collect what was entered; they are read together here, once
      // the user applies them.
      if (v > 0) applyOutputs(getIntByTag(kOutputsMono), getIntByTag(kOutputsStereo), getIntByTag(kOutputs51));
      break;
    case kOutputsReset:
      if (v > 0) applyOutputs(kResetMono, kResetStereo, kReset51);
      break;
    case kOutputsCancel:
      if (v > 0) {
        // Puts the counts in force back over the edited ones before the dialog closes, so that the
        // discarded numbers do not linger in the values.
        sync();
        closeOutputsDialog();
      }
      break;
    case kOpenKeyCommand:
      if (v > 0) GCommandManager::instance().editKeyCommands(0);
      break;
    case kResetMidiControllers:
      if (v > 0) resetMidiControllers();
      break;
    case kMidiLearn:
      storeSetting("Midi", "midiLearn", v);
      if (plugin) plugin->setOption(SamplerInstrument::kMidiLearn, v != 0);
      break;
    default:
      // Values that are only displayed, such as kMemoryMeter or kNotEnoughBuffers, end up here.
      return false;
  }
  return true;
}

void VsOptionsEditorController::bufferSizeTyped(UValue& value) {
  // Sizes go in whole steps: down, except a size typed above the current one goes up to the
  // next step, so that typing a little more always gives more.
  const int32_t typed = value.getValue();
  SamplerInstrument* plugin = getInstrument();
  SampleManager* manager = plugin ? plugin->getSampleManager() : nullptr;
  // Without a manager the typed size counts as the current one, so an uneven size then goes up.
  const int32_t current = manager ? manager->bufferBytes() / 1024 : typed;
  int32_t rounded = typed - typed % kBufferSizeStep;
  // With a current size of 60, typing 62 first rounds down to 60 and is then raised to 66, while
  // typing 58 stays at 54. Without the raise, 62 would fall back to 60 and the entry would seem to
  // have no effect.
  if (typed >= current && typed % kBufferSizeStep != 0) rounded += kBufferSizeStep;
  if (rounded != typed) value.setValue(rounded);
}

void VsOptionsEditorController::setStreamingDeadline(int32_t tag, uint32_t now) {
  // Each change replaces the deadline of its own size only: changes at 5000 and 5400 leave one due
  // time, 6400. The sum may wrap, which isDue() allows for.
  const uint32_t due = now + kApplyDelayMs;
  if (tag == kRamPreload) pendingPreload = due;
  if (tag == kVoiceBuffer) pendingBufferCount = due;
  if (tag == kVoiceBufferSize) pendingBufferSize = due;
}

void VsOptionsEditorController::applyOutputs(int32_t mono, int32_t stereo, int32_t surround) {
  if (!editor) return;
  // On failure the dialog stays open and sync() puts the counts in force back into its values.
  if (editor->applyOutputConfiguration(mono, stereo, surround))
    closeOutputsDialog();
  else
    sync();
}

void VsOptionsEditorController::closeOutputsDialog() {
  // Does nothing when the control is gone or its window is not a modal dialog, so it can be called
  // whether or not the dialog is open.
  if (auto* dialog = outputsControl ? dynamic_cast<UModalDialog*>(outputsControl->getWindow()) : nullptr) dialog->close();
}

// The leading :: is needed because the member of the same name hides the free function.
void VsOptionsEditorController::resetMidiControllers() { ::resetMidiControllers(MidiControllerMap::shared(), midiMatrixView); }

bool VsOptionsEditorController::presetEvent(int32_t kind, VstPresetEntry* entry, int32_t cookie) {
  (void)cookie;
  // Works on the same shared map and matrix as resetMidiControllers(); the matrix pointer is null
  // while no matrix is shown.
  return midiControllerPresetAction(kind, entry, MidiControllerMap::shared(), midiMatrixView);
}

// ---- The idle tick -----------------------------------------------------------------------------

void VsOptionsEditorController::applyBufferCount(int32_t count) {
  SamplerInstrument* plugin = getInstrument();
  SampleManager* manager = plugin ? plugin->getSampleManager() : nullptr;
  if (!manager) return;
  // No voice may read a buffer while the pool is remade.
  if (SamplerEngine* engine = getEngine()) engine->stopAllVoices();
  manager->setStreamingVoices(count);
}

void VsOptionsEditorController::applyBufferSize(int32_t kilobytes) {
  SamplerInstrument* plugin = getInstrument();
  SampleManager* manager = plugin ? plugin->getSampleManager() : nullptr;
  if (!manager) return;
  // Stepping from 60 to 66 and back within the second ends at the size already in use; the
  // comparison then spares the playing voices a stop. The setting is stored in either case.
  if (manager->bufferBytes() != kilobytes * 1024) {
    if (SamplerEngine* engine = getEngine()) engine->stopAllVoices();
    manager->setStreamBufferBytes(kilobytes * 1024);
  }
  storeSetting("Disk Streaming", "Voice Buffer Size", kilobytes);
}

void VsOptionsEditorController::applyDueStreaming(uint32_t now) {
  SamplerInstrument* plugin = getInstrument();
  SampleManager* manager = plugin ? plugin->getSampleManager() : nullptr;
  // Tested before the lock is taken, so that an ordinary tick with nothing due never waits for
  // another thread. Without a manager the deadlines stay set and are tried again on later ticks.
  if (!manager || (!isDue(pendingPreload, now) && !isDue(pendingBufferCount, now) && !isDue(pendingBufferSize, now)))
    return;
  // A chunk the host restores on another thread sets these sizes too.
  std::lock_guard<std::recursive_mutex> hold(plugin->editingLock());
  if (isDue(pendingPreload, now)) {
    // The deadline is cleared as it is acted on, so one change is applied once. The sync() after
    // it shows the state that resulted.
    pendingPreload.reset();
    manager->setPreloadSeconds(getFloatByTag(kRamPreload));
    sync();
  }
  if (isDue(pendingBufferCount, now)) {
    pendingBufferCount.reset();
    applyBufferCount(getIntByTag(kVoiceBuffer));
    sync();
  }
  if (isDue(pendingBufferSize, now)) {
    pendingBufferSize.reset();
    applyBufferSize(getIntByTag(kVoiceBufferSize));
    sync();
  }
}

int32_t VsOptionsEditorController::handleMessage(FMessage& message) {
  if (!message.isMessage("Idle")) return VsEditorController::handleMessage(message);
  const uint32_t now = plat::ui::tickCount();
  applyDueStreaming(now);
  if (editor) {
    // Asked for on every tick, with or without a matrix; a negative number means nothing was
    // learned. A number that arrives while no matrix is shown is not passed on.
    const int32_t learned = editor->takeLearnedController();
    if (learned >= 0 && midiMatrixView) learnMidiController(midiMatrixView, learned);
  }
  // The unsigned difference stays right across a wrap of the tick count. The buffer shortage is
  // polled at this same pace, so its display can lag by about a second.
  if (now - lastMemoryRefresh > kMemoryRefreshMs) {
    refreshMemory();
    SamplerInstrument* plugin = getInstrument();
    SampleManager* manager = plugin ? plugin->getSampleManager() : nullptr;
    if (StreamingEngine* streaming = manager ? manager->getStreamingEngine() : nullptr)
      setIntByTag(kNotEnoughBuffers, streaming->isOutOfBuffers());
  }
  return 0;
}

// ---- The player's content actions --------------------------------------------------------------

VsPlayerOptionsController::VsPlayerOptionsController(VarnixEditor* editor) : VsOptionsEditorController(editor) {
  // These tags start at 500, clear of the base class's 0 to 42, so update() can tell the two sets
  // apart by tag alone.
  addBoolValue(this, kLocateContent, "locateContent");
  addBoolValue(this, kZudeVivizo, "zudeVivizo");
  // Categories are shown when no setting has been stored; any stored number other than 0 counts as
  // 1.
  if (UValue* value = addBoolValue(this, kShowCategories, "showCategories"))
    value->setValue(editor_texts::setting("Player", "showContentCategories", 1) != 0 ? 1 : 0);
}

void VsPlayerOptionsController::update(CmObject* sender, int32_t code) {
  auto* value = dynamic_cast<UValue*>(sender);
  // The -1 stands for a null sender, a sender that is no value and another controller's value; all
  // of them go on to the base class. In the cases below, value is therefore never null.
  const int32_t tag = value && value->getController() == this ? value->getTag() : -1;
  EditorContent* content = EditorContent::get();
  switch (tag) {
    case kLocateContent:
      // The value works as a push button: it is set back to 0 after the action so that it can be
      // pressed again, and a change reported for that reset stops at this test.
      if (value->getValue() == 0) return;
      if (content) content->locateContent();
      value->setValue(0);
      return;
    case kShowCategories:
      storeSetting("Player", "showContentCategories", value->getValue());
      return;
    case kZudeVivizo:
      if (value->getValue() == 0) return;
      if (content) content->autoBrowse();
      value->setValue(0);
      return;
    default:
      // Covers the base class's own values as well as the editor, the matrix and the outputs
      // control.
      VsOptionsEditorController::update(sender, code);
  }
}
