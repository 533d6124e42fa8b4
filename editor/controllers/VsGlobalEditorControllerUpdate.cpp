// VsGlobalEditorController: what the editor's change codes and a changed value of the table do.
#include <algorithm>

#include "editor/controllers/VsGlobalEditorController.h"
#include "editor/controllers/VsChannelValues.h"
#include "editor/controllers/VsKeyValue.h"
#include "engine/model/ProgramNode.h"
#include "engine/model/SamplerPart.h"
#include "engine/voice/SamplerEngine.h"
#include "framework/ui/graphics/UControllerFacade.h"
#include "framework/ui/views/values/UValueKinds.h"
#include "framework/ui/windows/controller/UController.h"
#include "plugin/SamplerInstrument.h"

namespace {

// Carries changes in both directions between the table and the sound engine. The editor's codes
// 1001 and 1002 make update read the state back into the rows, while a changed value goes through
// valueChanged, which picks the target by tag. The page switches reach all rows by setting row
// values with notification, so a reset takes the same path as a change made by hand. The range and
// volume switches are shared state: they decide what the range and volume values of a row stand
// for.
constexpr int32_t kCurrentProgramChanged = 1001;
constexpr int32_t kCurrentChannelChanged = 1002;

// The upper end is excluded: a block starting at 100 covers 100 to 115, and 116 already belongs to
// the next one.
bool inRow(int32_t tag, int32_t first) { return tag >= first && tag < first + VsGlobalEditorController::kRows; }

}  // namespace

// Code 1002 refreshes every row, code 1001 just one: the part being changed or, when that is -1,
// the current part. Both rebuild the program menu, whose texts hold the program names. Values of
// other controllers are ignored.
void VsGlobalEditorController::update(CmObject* changedObject, int32_t code) {
  SamplerInstrument* plugin = getInstrument();
  if (code == kCurrentChannelChanged && changedObject == editorObject()) {
    rebuildProgramMenu();
    refreshProgramTip();
    syncAllRows();
    return;
  }
  if (code == kCurrentProgramChanged && changedObject == editorObject()) {
    if (plugin) {
      const int32_t changed = plugin->getPartBeingChanged();
      syncRow(changed != -1 ? changed : plugin->getCurrentPart());
    }
    rebuildProgramMenu();
    refreshProgramTip();
    return;
  }
  auto* value = dynamic_cast<UValue*>(changedObject);
  if (!value || value->getController() != this) return;
  valueChanged(*value);
}

// Returns false for an unknown tag and also while the instrument or the engine is absent, in which
// case the value changes nothing.
bool VsGlobalEditorController::valueChanged(UValue& value) {
  SamplerInstrument* plugin = getInstrument();
  SamplerEngine* parts = getEngine();
  if (!plugin || !parts) return false;
  const int32_t tag = value.getTag();
  if (inRow(tag, kPatchSelect)) {
    if (value.isOn()) {
      plugin->setCurrentPart(tag - kPatchSelect);
    } else {
      // A selected row cannot be deselected by a click.
      value.setValue(1);
      refreshProgramTip();
    }
    return true;
  }
  if (inRow(tag, kPatchSolo)) {
    changeSolo(tag - kPatchSolo, value.isOn());
    return true;
  }
  if (inRow(tag, kMidiChannel)) {
    // The value runs from 1 to 16 and the engine's channel from 0 to 15. The code sent next is the
    // one update answers with a refresh of all rows.
    parts->setPartChannel(tag - kMidiChannel, value.getValue() - 1);
    notifyEditor(kCurrentChannelChanged);
    return true;
  }
  if (inRow(tag, kPatchName)) {
    // The name belongs to the program and not to the row, so the row's program number is looked up
    // first and must lie within 0..127.
    const int32_t number = plugin->getPartProgram(tag - kPatchName);
    CmStr text;
    value.toString(text);
    if (number >= 0 && number < kPrograms) plugin->setIndexedProgramName(number, text.text());
    notifyEditor(kCurrentProgramChanged);
    return true;
  }
  if (inRow(tag, kPatchMenu)) {
    // The closing menu is drawn away before the program loads.
    if (UController::instance) UController::instance->flushPaintMessages();
    const int32_t channel = tag - kPatchMenu;
    plugin->setPartProgram(channel, value.getValue(), false, true);
    // The name and, with the volume switch on, the gain come from the program, so the row is read
    // again after the change.
    syncRow(channel);
    return true;
  }
  if (inRow(tag, kOutput)) {
    plugin->setPartOutputBus(tag - kOutput, value.getValue());
    return true;
  }
  if (inRow(tag, kChannelVolume)) {
    const int32_t channel = tag - kChannelVolume;
    const double gain = static_cast<VsChannelVolumeValue&>(value).getGain();
    ProgramNode* program = plugin->programAt(plugin->getPartProgram(channel));
    // With the volume switch on, the gain is written to the program and so concerns each row
    // playing it; otherwise it goes to this part alone.
    if (findValueByTag(kVolumeMode)->isOn()) {
      if (program) program->volume = static_cast<float>(gain);
    } else {
      plugin->setPartVolume(channel, static_cast<float>(gain));
    }
    return true;
  }
  if (inRow(tag, kChannelPan)) {
    plugin->setPartPan(tag - kChannelPan, value.getNormalized());
    return true;
  }
  if (inRow(tag, kChannelLoRange) || inRow(tag, kChannelHiRange)) {
    const bool high = inRow(tag, kChannelHiRange);
    changeRange(tag - (high ? kChannelHiRange : kChannelLoRange), high, value);
    return true;
  }
  if (inRow(tag, kChannelTranspose)) {
    parts->setPartTranspose(tag - kChannelTranspose, value.getValue());
    return true;
  }
  if (inRow(tag, kVeloCurve)) {
    parts->setVelocityCurve(tag - kVeloCurve, value.getValue(), nullptr);
    return true;
  }
  if (tag >= kClearAll && tag <= kResetCurve) {
    pageSwitch(tag, value);
    return true;
  }
  return false;
}

// Keeps low at or below high by stopping the moved end at the other one, and writes the result
// back so the display agrees. With a range of 60 to 72, a high of 50 becomes 60 and a low of 80
// becomes 72.
void VsGlobalEditorController::changeRange(int32_t channel, bool high, UValue& value) {
  SamplerEngine* parts = getEngine();
  SamplerPart* part = parts ? parts->getPart(channel) : nullptr;
  if (!part) return;
  const bool velocities = findValueByTag(kRangeMode)->isOn();
  int32_t low = velocities ? part->getVelocityLow() : part->getKeyLow();
  int32_t top = velocities ? part->getVelocityHigh() : part->getKeyHigh();
  if (high) {
    top = std::max(value.getValue(), low);
    value.setValue(top);
  } else {
    low = std::min(value.getValue(), top);
    value.setValue(low);
  }
  if (velocities)
    parts->setPartVelocityRange(channel, low, top);
  else
    parts->setPartKeyRange(channel, low, top);
}

// Alt counts just when the switch goes on, and is tested before Ctrl. Ctrl inverts the choice: the
// clicked part ends without solo and the other fifteen with it. As several parts may change, the
// whole table is read again from the engine.
void VsGlobalEditorController::changeSolo(int32_t part, bool on) {
  SamplerEngine* parts = getEngine();
  const int32_t modifiers = modifierKeys();
  if (on && (modifiers & UControllerFacade::kAlt)) {
    parts->toggleSolo(part, true);
  } else if (modifiers & UControllerFacade::kCtrl) {
    if (parts->isSolo(part)) parts->toggleSolo(part, false);
    for (int32_t i = 0; i < kRows; ++i)
      if (i != part && !parts->isSolo(i)) parts->toggleSolo(i, false);
  } else {
    parts->toggleSolo(part, false);
  }
  rebuildProgramMenu();
  refreshProgramTip();
  syncAllRows();
}

// Mode 1 goes with velocities and mode 0 with keys, matching the range switch.
void VsGlobalEditorController::setRangeDisplayMode(int32_t mode) {
  for (int32_t n = 0; n < kRows; ++n)
    for (int32_t first : {kChannelLoRange, kChannelHiRange})
      if (auto* key = dynamic_cast<VsKeyValue*>(rowValue(first, n))) key->setDisplayMode(mode);
}

// The Ctrl key separates two uses: with it the range and volume switches reset their column
// instead of changing mode, and without it the five reset switches do nothing.
void VsGlobalEditorController::pageSwitch(int32_t tag, UValue& value) {
  const bool ctrl = (modifierKeys() & UControllerFacade::kCtrl) != 0;
  switch (tag) {
    case kClearAll:
      if (value.isOn()) runEditorCommand("Global", "Clear All");
      return;
    case kClearSelect:
      if (value.isOn()) runEditorCommand("Global", "Clear Current Program");
      return;
    case kRangeMode:
      if (ctrl) {
        // The click has already flipped the switch, so it is flipped back and the mode stays. This
        // must come before the loop, because changeRange reads the switch to choose between keys
        // and velocities.
        value.setValue(value.isOn() ? 0 : 1);
        for (int32_t n = 0; n < kRows; ++n) {
          // Low goes to 0 first, which fits under any high; the high then reaches 127 without
          // being stopped.
          rowValue(kChannelLoRange, n)->setValueEx(0, true);
          rowValue(kChannelHiRange, n)->setValueEx(127, true);
        }
        return;
      }
      setRangeDisplayMode(value.isOn() ? 1 : 0);
      syncAllRows();
      return;
    case kVolumeMode:
      if (ctrl) {
        value.setValue(value.isOn() ? 0 : 1);
        for (int32_t n = 0; n < kRows; ++n) {
          auto* volume = static_cast<VsChannelVolumeValue*>(rowValue(kChannelVolume, n));
          volume->setGain(1.0);
          // setGain alone leaves the engine untouched; this call brings the value to valueChanged,
          // which stores the gain in the program or the part according to the restored switch.
          volume->notifyController();
        }
      }
      syncAllRows();
      return;
    default:
      break;
  }
  if (!ctrl) return;
  for (int32_t n = 0; n < kRows; ++n) {
    switch (tag) {
      case kResetProgram:
        // Row n goes back to program n, so the first row gets the first program.
        rowValue(kPatchMenu, n)->setValueEx(n, true);
        break;
      case kResetMidiChannel:
        rowValue(kMidiChannel, n)->setValueEx(n + 1, true);
        break;
      case kResetPan:
        // Half of the normalized range is the middle position.
        rowValue(kChannelPan, n)->setNormalizedEx(0.5f, true);
        break;
      case kResetTranspose:
        rowValue(kChannelTranspose, n)->setValueEx(0, true);
        break;
      case kResetCurve:
        rowValue(kVeloCurve, n)->setValueEx(0, true);
        break;
      default:
        return;
    }
  }
}
