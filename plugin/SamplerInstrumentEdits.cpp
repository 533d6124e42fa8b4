// SamplerInstrument: the editing state between the editor, the program model and the engine:
// current part, program and zone, the zone selection, parameter edits over many zones, the
// effect-use flags and the idle pass.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <thread>

#include "engine/effects/EffectRack.h"
#include "engine/model/ProgramNode.h"
#include "engine/model/SampleManager.h"
#include "engine/model/SamplerPart.h"
#include "engine/model/VsUserParamSet.h"
#include "engine/model/Zone.h"
#include "engine/voice/SamplerEngine.h"
#include "plugin/InstrumentEditorInterface.h"
#include "plugin/SamplerInstrument.h"
#include "support/VstMemoryStream.h"

// ---- Tree queries ----------------------------------------------------------------------------

ProgramNode* SamplerInstrument::findNodeInTree(ProgramNode* node, ProgramNode* tree) {
  // Returns the node itself, not the tree, so the result serves as a pointer or as a yes or no. A
  // root counts as part of its own tree, and null on either side gives null.
  if (!node || !tree) return nullptr;
  return node == tree || tree->isAncestorOf(node, true) ? node : nullptr;
}

// Membership goes through the zone's parent node, so a zone that has no parent belongs to no tree.
bool SamplerInstrument::isZoneInTree(ProgramNode* tree, const Zone* zone) {
  return tree && zone && zone->parent && findNodeInTree(zone->parent, tree) != nullptr;
}

namespace {
// Depth first: a node's own zones are tried before those of its children, so a match higher up a
// branch wins. A null tree ends the recursion, which also covers a null child.
template <typename Test>
Zone* findZone(ProgramNode* tree, Test test) {
  if (!tree) return nullptr;
  for (int32_t i = 0; i < tree->getZoneCount(); ++i)
    if (Zone* zone = tree->zoneAt(i); zone && test(zone)) return zone;
  for (int32_t c = 0; c < tree->getChildCount(); ++c)
    if (Zone* zone = findZone(tree->childAt(c), test)) return zone;
  return nullptr;
}
}  // namespace

// Null when nothing in the tree is selected. Callers rely on that: syncCurrentProgram then falls
// back on the first zone of the whole program.
Zone* SamplerInstrument::firstSelectedZone(ProgramNode* tree) {
  return findZone(tree, [](const Zone* zone) { return (zone->zoneFlags & Zone::kSelected) != 0; });
}

Zone* SamplerInstrument::firstZone(ProgramNode* tree) {
  return findZone(tree, [](const Zone*) { return true; });
}

// ---- Selection -------------------------------------------------------------------------------

InstrumentEditorInterface* SamplerInstrument::setCurrentPart(int32_t part) {
  if (part == currentPart || part < 0 || part >= kParts) return nullptr;
  // The part has to change before the program does: setCurrentProgram ends in syncCurrentProgram,
  // which compares the program with the one the current part plays. When both parts play the same
  // program, setCurrentProgram returns at once and only the part notification goes out.
  currentPart = part;
  setCurrentProgram(programAt(partEntries[part].program));
  notifyEditor(InstrumentEditorInterface::kCurrentPartChanged);
  return getEditorInterface();
}

InstrumentEditorInterface* SamplerInstrument::setCurrentProgram(ProgramNode* node) {
  if (node == currentProgram) return nullptr;
  InstrumentEditorInterface* editor = getEditorInterface();
  // The earlier busy state is kept and put back at the end, so a caller that had already set the
  // editor busy still finds it busy afterwards.
  const bool wasBusy = editor && editor->isBusy();
  if (editor) editor->setBusy(true);
  currentProgram = node;
  // Null when the new program has no selected zone; the old zone must not stay behind, and
  // syncCurrentProgram below looks for a replacement.
  currentZoneValue = firstSelectedZone(node);
  notifyEditor(InstrumentEditorInterface::kPartProgramChanged);
  syncCurrentProgram();
  // Still null here means that the sync found no zone either, so the editor has to learn that
  // there is no current zone.
  if (!currentZoneValue) notifyEditor(InstrumentEditorInterface::kCurrentZoneChanged);
  if (editor) editor->setBusy(wasBusy);
  return editor;
}

bool SamplerInstrument::makeZoneCurrent(Zone* zone) {
  if (zone == currentZoneValue) return false;
  currentZoneValue = zone;
  // A zone outside the program being edited brings its own program with it.
  if (zone && zone->parent && !(currentProgram && isZoneInTree(currentProgram->getTopProgram(), zone)))
    currentProgram = zone->parent;
  // With a null zone the sync is left out, because it would at once put a selected or first zone
  // in the place of the null just asked for.
  if (zone) syncCurrentProgram();
  notifyEditor(InstrumentEditorInterface::kCurrentZoneChanged);
  return true;
}

bool SamplerInstrument::setZoneSelected(Zone* zone, bool selected, bool notify) {
  if (!zone || !zone->setSelected(selected)) return false;
  if (notify) notifyEditor(InstrumentEditorInterface::kZoneSelectionChanged);
  return true;
}

// Keeps the current program inside the tree of the current part's program, and gives it a current
// zone if there is one. Suppose part 0 plays program 5 and the current node lies in program 9: if
// part 3 plays program 9, part 3 becomes current; if no part does, part 0 is given program 9; a
// node found in no program gives way to program 5.
void SamplerInstrument::syncCurrentProgram() {
  ProgramNode* own = programAt(partEntries[currentPart].program);
  if (!currentProgram) currentProgram = own;
  if (currentProgram && !findNodeInTree(currentProgram, own)) {
    int32_t otherPart = -1;
    for (int32_t p = 0; p < kParts && otherPart < 0; ++p)
      if (p != currentPart && findNodeInTree(currentProgram, programAt(partEntries[p].program))) otherPart = p;
    if (otherPart >= 0) {
      // Program and zone are held over the notification and put back, so the node that led to the
      // switch stays current whatever the editor does in response.
      ProgramNode* keep = currentProgram;
      Zone* zone = currentZoneValue;
      currentPart = otherPart;
      notifyEditor(InstrumentEditorInterface::kCurrentPartChanged);
      currentProgram = keep;
      currentZoneValue = zone;
    } else {
      for (int32_t i = 0; i < kPrograms; ++i) {
        if (!findNodeInTree(currentProgram, programs[i])) continue;
        // This calls back into syncCurrentProgram, but the recursion ends there: by then the
        // current program is the part's own. It also settles the zone, hence the return. A child
        // node that was current is replaced by its whole program.
        setPartProgram(currentPart, i, false, true);
        return;
      }
      currentProgram = own;
    }
  }
  // A selected zone inside the current node is preferred; failing that, the first zone of the
  // whole program is taken, which may lie outside the current node.
  if (!currentZoneValue && currentProgram) {
    currentZoneValue = firstSelectedZone(currentProgram);
    if (!currentZoneValue) currentZoneValue = firstZone(currentProgram->getTopProgram());
  }
}

void SamplerInstrument::ensureCurrentZone() {
  ProgramNode* program = currentProgram ? currentProgram->getTopProgram() : nullptr;
  // Without a program isZoneInTree is false and firstZone gives null, so a leftover zone is
  // dropped too.
  if (!currentZoneValue || !isZoneInTree(program, currentZoneValue)) currentZoneValue = firstZone(program);
}

void SamplerInstrument::setPartProgram(int32_t part, int32_t program, bool force, bool selectAll) {
  if (part < 0 || part >= kParts || program < 0 || program >= kPrograms) return;
  PartEntry& entry = partEntries[part];
  const bool differs = program != entry.program;
  // The reset comes before the entry changes and is left out when the same program is set again
  // without force; binding and the notification further down happen either way.
  if ((force || differs) && engine) engine->resetPart(part);
  entry.program = program;
  if (differs) updateDisplay();
  ProgramNode* node = programAt(program);
  if (part == currentPart) {
    currentProgram = node;
    // Read before selectAll marks the zones, so it may be null although all of them end up
    // selected; the sync below then takes the first one.
    currentZoneValue = firstSelectedZone(node);
    if (selectAll && node) {
      ZoneIterator walk(node);
      for (Zone* zone = walk.next(); zone; zone = walk.next()) zone->setSelected(true);
    }
    syncCurrentProgram();
  }
  // Sample loading reads partEntries, so it has to follow the change of the entry; the engine is
  // bound only after that.
  updateSampleLoading();
  if (engine) engine->bindPart(part, node, true);
  // Names the part only while the notification runs; outside it the field is -1.
  partBeingChanged = part;
  notifyEditor(InstrumentEditorInterface::kPartProgramChanged);
  partBeingChanged = -1;
  updateEffectUse();
}

void SamplerInstrument::bindAllParts() {
  updateSampleLoading();
  if (engine)
    for (int32_t p = 0; p < kParts; ++p) engine->bindPart(p, programAt(partEntries[p].program), true);
  // The program is the one already set and force is false, so nothing is reset and the display is
  // not updated. The call is there for the editing state: it selects all zones of the current
  // part's program and picks a current zone.
  setPartProgram(currentPart, partEntries[currentPart].program, false, true);
  updateEffectUse();
  notifyEditor(InstrumentEditorInterface::kCurrentPartChanged);
  notifyEditor(InstrumentEditorInterface::kPartProgramChanged);
}

void SamplerInstrument::programEdited(ProgramNode* node, bool withSampleUpdate) {
  (void)withSampleUpdate;
  if (busy || !node) return;
  ProgramNode* top = node->getTopProgram();
  // Only an edit in the tree being edited can take the current zone away. If the zone is no longer
  // in that tree, the first remaining one replaces it.
  if (currentProgram && top == currentProgram->getTopProgram() && currentZoneValue &&
      !isZoneInTree(top, currentZoneValue)) {
    currentZoneValue = nullptr;
    ensureCurrentZone();
  }
  if (withSampleUpdate) updateSampleLoading();
  // The edited node may be a child, while the engine is bound to whole programs, so the top
  // program is passed on.
  if (engine) engine->rebindProgram(top);
  updateEffectUse();
}

void SamplerInstrument::updateSampleLoading() {
  if (loading) return;
  // Marked per program, not per part: a program that several parts play is handled once, and it is
  // unloaded only if no part plays it and it is not kept in memory.
  bool played[kPrograms] = {};
  for (const PartEntry& entry : partEntries) played[entry.program] = true;
  // Unloading runs over all programs before any loading starts, so samples going out of use are
  // let go before others are brought in.
  for (int32_t i = 0; i < kPrograms; ++i)
    if (programs[i] && !played[i] && !programs[i]->getKeepInMemory()) programs[i]->unloadAllSamples(false, false);
  for (int32_t i = 0; i < kPrograms; ++i)
    if (programs[i] && (played[i] || programs[i]->getKeepInMemory())) programs[i]->reloadSamples(false, false);
}

void SamplerInstrument::updateEffectUse() {
  // The audio thread counts only for the block in which a controller switched an effect.
  while (!tryCountEffectUse(true)) std::this_thread::yield();
}

bool SamplerInstrument::tryCountEffectUse(bool withZones) noexcept {
  // A try-lock: if another thread is already counting, this returns false without waiting, and the
  // caller decides whether to try again. The acquire here pairs with the release store at the end.
  if (effectUseCounting.exchange(true, std::memory_order_acquire)) return false;
  bool sends = false;
  bool racks = false;
  // Without withZones the answer of the last full count is reused, so the zones need not be asked
  // again. A change to zone outputs therefore shows only after a count with withZones true.
  bool routed = withZones ? false : zonesRouteToEffects.load(std::memory_order_relaxed);
  for (int32_t p = 0; p < kParts; ++p) {
    ProgramNode* program = programAt(partEntries[p].program);
    if (!program) continue;
    EffectRack* send = program->getSendRack(false);
    EffectRack* insert = program->getEffectRack(false, true);
    if (send && send->hasActiveEffect()) sends = true;
    if (insert && insert->hasActiveEffect()) racks = true;
    if (withZones && !routed) routed = program->hasNegativeOutput();
  }
  if (withZones) zonesRouteToEffects.store(routed, std::memory_order_relaxed);
  // The insert flag is the widest: an active insert rack, a zone routed to effects or an active
  // send rack each raise it. A lone active send rack thus sets both insertsUsed and sendsUsed.
  insertsUsed.store(racks || routed || sends, std::memory_order_relaxed);
  sendsUsed.store(sends, std::memory_order_relaxed);
  globalsUsed.store(globalRack && globalRack->hasActiveEffect(), std::memory_order_relaxed);
  effectUseCounting.store(false, std::memory_order_release);
  return true;
}

void SamplerInstrument::setPartOutputBus(int32_t part, int32_t bus) {
  if (part < 0 || part >= kParts) return;
  // Any negative bus becomes -1; others wrap round the outputs, so with 8 outputs bus 10 becomes
  // 2. The lower bound of 1 avoids a division by zero when there are no outputs.
  partEntries[part].bus = bus < 0 ? -1 : bus % std::max(totalOutputs(), 1);
}

void SamplerInstrument::setPartVolume(int32_t part, float gain) {
  // The finite test has to come before the clamp, because std::clamp passes NaN through. An
  // infinite gain is refused as well, while a gain of 3.0 is stored as 2.0.
  if (part < 0 || part >= kParts || !std::isfinite(gain)) return;
  partEntries[part].volume = std::clamp(gain, 0.0f, 2.0f);
}

void SamplerInstrument::setPartPan(int32_t part, float pan) {
  if (part < 0 || part >= kParts || !std::isfinite(pan)) return;
  partEntries[part].pan = std::clamp(pan, 0.0f, 1.0f);
}

void SamplerInstrument::setIndexedProgramName(int32_t index, const char* name) {
  if (ProgramNode* program = programAt(index)) {
    program->setName(name);
    nameChanged = true;
  }
}

void SamplerInstrument::onIdle() {
  // The chunk handed to the host stays until the next getChunk: hosts read it after idling.
  if (engine) {
    engine->collectReleasedZones();
    engine->takeUpExport();
    // The flag is cleared before the mask is taken, so a change that raises the flag after this
    // exchange leaves it up for the next idle pass.
    if (engine->programChanged.exchange(0, std::memory_order_acq_rel)) {
      const uint32_t mask = std::atomic_ref<uint32_t>(engine->programChangeMask).exchange(0);
      for (int32_t p = 0; p < kParts; ++p) {
        // Bit p stands for part p: a mask of 5 looks at parts 0 and 2.
        if (!(mask & (1u << p))) continue;
        const int32_t program = engine->getChannelProgram(p);
        if (program != partEntries[p].program) setPartProgram(p, program, false, true);
      }
    }
  }
  if (sampleManager) sampleManager->collectRetired(false);
}

// ---- Zone parameter edits --------------------------------------------------------------------

namespace {
// The envelope settings that the quick controls' own structures edit relatively take no
// reference of a gesture here (the parameter table names them).
bool takesNoReference(int32_t p) { return Zone::parameterRelativeMove(p) == Zone::kMoveAbsolute; }

// What a zone that started at `start` gets when the gesture's reference moved from `reference`
// to `value`, in the way the parameter table gives.
float relativeValue(int32_t p, float start, float reference, float value) {
  // At either end all zones get the same value, whatever they started from. This also keeps the
  // divisions below defined: for values from 0 to 1, the upward branch has a reference below 1 and
  // the downward one a reference above 0.
  if (value == 0.0f || value == 1.0f || start == reference) return value;
  switch (Zone::parameterRelativeMove(p)) {
    case Zone::kMoveAbsolute:
      return value;
    case Zone::kMoveByDifference:
      // With a start of 0.3 and a reference moved from 0.5 to 0.7, the zone gets 0.5. Zones that
      // reach a limit stop there.
      return std::clamp(start + (value - reference), 0.0f, 1.0f);
    case Zone::kMoveByRatio: {
      // A start of 0.2 with the reference going from 0.5 to 0.75 gives 0.3. A reference of 0 has
      // no ratio, so the large factor stands in: starts from 0.0001 up go to 1, and a start of 0
      // stays 0.
      const float scaled = reference > 0.0f ? start * value / reference : start * 10000.0f;
      return scaled < 1e-8f ? 0.0f : std::min(scaled, 1.0f);
    }
    case Zone::kMoveInProportion:
      break;
  }
  // The zone covers the same share of its remaining way as the reference does. From 0.5 to 0.75 is
  // half the way up, so a start of 0.2 becomes 0.6; from 0.5 down to 0.25 is half the way to 0, so
  // 0.2 becomes 0.1.
  if (value > reference) return start + (value - reference) / (1.0f - reference) * (1.0f - start);
  return start + (value - reference) / reference * start;
}
}  // namespace

// Records where a relative gesture starts. Later moves are worked out from these values and not
// from the last result, so rounding does not add up and a zone held at a limit keeps its distance.
// Without a node no zone starts are kept, and the zones then take the plain value.
void SamplerInstrument::captureEditReference(int32_t parameter, ProgramNode* node) {
  Zone* reference = node ? firstZone(node) : currentZoneValue;
  referenceValue = reference ? reference->getParameter(parameter) : 0.0f;
  editStarts.clear();
  if (node) {
    ZoneIterator walk(node);
    for (Zone* zone = walk.next(); zone; zone = walk.next()) editStarts.emplace_back(zone, zone->getParameter(parameter));
  }
}

void SamplerInstrument::applyZoneParameter(ProgramNode* node, int32_t parameter, float value) {
  applyZoneParameterWith(node, parameter, value, {.onlySelected = hasOption(kEditSelectedZonesOnly), .relative = relativeEdit});
}

void SamplerInstrument::applyZoneParameterWith(ProgramNode* node, int32_t parameter, float value, ZoneWrite how) noexcept {
  if (!node) return;
  // The flags in how go down unchanged, so the children's zones follow the same rules as the
  // node's own.
  for (int32_t c = 0; c < node->getChildCount(); ++c) applyZoneParameterWith(node->childAt(c), parameter, value, how);
  const uint32_t effects = Zone::parameterEffects(parameter);
  for (int32_t i = 0; i < node->getZoneCount(); ++i) {
    Zone* zone = node->zoneAt(i);
    const bool selected = (zone->zoneFlags & Zone::kSelected) != 0;
    // The current zone is written even when it is not selected, so the zone on show always follows
    // its control.
    if (how.onlySelected && !selected && zone != currentZoneValue) continue;
    if (how.skipExcluded && (zone->muteFlags & Zone::kSkipProgramWrites)) continue;
    float target = value;
    if (how.relative && !takesNoReference(parameter)) {
      // A zone without a recorded start, such as one added after the gesture began, gets the plain
      // value.
      const auto start = std::find_if(editStarts.begin(), editStarts.end(), [zone](const auto& e) { return e.first == zone; });
      if (start != editStarts.end()) target = relativeValue(parameter, start->second, referenceValue, value);
    }
    zone->setParameter(parameter, target);
    if (!engine) continue;
    if (effects & Zone::kRefiltersVoices) engine->refilterVoicesOfZone(zone);
    if (effects & Zone::kRetunesVoices) engine->retuneVoicesOfZone(zone);
  }
}

// Called once after all zones are written, since remapping concerns the whole program; refiltering
// and retuning are done zone by zone in the loop above.
void SamplerInstrument::remapAfter(ProgramNode* node, int32_t parameter) {
  if (engine && node && (Zone::parameterEffects(parameter) & Zone::kRemapsProgram)) engine->rebindProgram(node->getTopProgram());
}

void SamplerInstrument::setNodeZoneParameter(ProgramNode* node, int32_t parameter, float value, bool relative) {
  if (!node || parameter < 0 || parameter > 257) return;
  // Changes no edit state of the instrument: a controller's move comes here from the audio thread.
  if (relative && gestureStarted && !takesNoReference(parameter)) {
    captureEditReference(parameter, node);
    // Cleared so that later moves of the same gesture keep measuring from the values captured at
    // its first move.
    gestureStarted = false;
  }
  applyZoneParameterWith(node, parameter, value, {.relative = relative});
  remapAfter(node, parameter);
}

void SamplerInstrument::setCurrentZoneParameter(int32_t parameter, float value, bool fromAutomation) {
  if (parameter < 0 || parameter > 256 || !currentZoneValue) return;
  // The start values are taken at the first write of a gesture, because beginEdit does not pass on
  // which zone parameter will move. A parameter that takes no reference ends this phase too, but
  // stays a plain write.
  if (gestureStarted) {
    if (relativeEditing && !takesNoReference(parameter)) {
      captureEditReference(parameter, currentProgram);
      relativeEdit = true;
    }
    gestureStarted = false;
  }
  if (relativeEdit && value == referenceValue) return;
  // Relative edits are not reported, as each zone may end up with a value of its own. The host's
  // numbering has the global parameters first and then one block per part: parameter 5 of part 2
  // is kGlobalParameters + 2 * kPartParameters + 5.
  if (!fromAutomation && !relativeEdit && parameter < kPartParameters)
    reportAutomation(kGlobalParameters + kPartParameters * currentPart + parameter, value);
  applyZoneParameter(currentProgram, parameter, value);
  remapAfter(currentProgram, parameter);
}

void SamplerInstrument::setPartZoneParameter(int32_t part, int32_t parameter, float value, bool flag) {
  (void)flag;
  if (part < 0 || part >= kParts || parameter < 0 || parameter > 242) return;
  // The relative flag stays false, so every zone reached gets the value as given, even in the
  // middle of a relative gesture.
  applyZoneParameterWith(programAt(partEntries[part].program), parameter, value, {.onlySelected = hasOption(kEditSelectedZonesOnly)});
}

float SamplerInstrument::getCurrentZoneParameter(int32_t parameter) {
  return currentZoneValue && parameter >= 0 && parameter <= 256 ? currentZoneValue->getParameter(parameter) : 0.0f;
}

void SamplerInstrument::refreshProgramSelector() { syncCurrentProgram(); }

// Picks the one zone that stands for a control: the first of the control's own node if it has one,
// otherwise the current zone if it lies in this program, otherwise the program's first. The result
// can be null.
Zone* SamplerInstrument::quickControlZone(ProgramNode* top, const VsUserParam* control) const {
  if (control && control->patchNode) return control->patchNode->firstZone(true);
  Zone* current = currentZoneValue;
  if (current && current->parent && current->parent->getTopProgram() == top) return current;
  return top ? top->firstZone(true) : nullptr;
}

void SamplerInstrument::setQuickControl(int32_t part, int32_t control, float value, bool fromMidi) {
  // Control numbers start at 10000, so 10003 is entry 3. Anything outside the set finds no entry
  // and is ignored, as is an entry with a negative target.
  const int32_t index = control - 10000;
  ProgramNode* program = part >= 0 && part < kParts ? programAt(partEntries[part].program) : nullptr;
  VsUserParamSet* controls = program && index >= 0 && index < VsUserParamSet::kCount ? program->getQuickControls(false) : nullptr;
  VsUserParam* entry = controls ? controls->entry(index) : nullptr;
  if (!entry || entry->target < 0) return;
  double mapped = entry->curve ? entry->curve->map(value) : value;
  // The low byte is the control's kind (2: a switch), the high byte its mode (2: relative).
  if ((entry->type & 0xFF) == 2) mapped = mapped > 0.5 ? 1.0 : 0.0;
  const auto v = static_cast<float>(mapped);
  const int32_t target = entry->target;
  if (target >= ProgramNode::kFirstFxParameter && target <= ProgramNode::kLastFxParameter) {
    if (fromMidi) {
      // The audio thread may not wait for the editor's writes: the rack takes the change up at
      // the start of the next block and the effect use is counted there.
      program->requestFxParameter(target, v);
      return;
    }
    program->setFxParameter(target, v);
    updateEffectUse();
    return;
  }
  if (target >= 413 && target <= 416) {
    // The zone's MIDI controller k moves as if it came in on the part's channel, at the next
    // block. A controller that drives the control already runs on the audio thread, whose queue
    // this is not.
    if (fromMidi) return;
    // Targets 413 to 416 stand for controllers 0 to 3 of the zone, so 414 reads controller[1]. A
    // value of 0.5 goes out as 64, since 63.5 is rounded up. Without an engine the part number
    // serves as the channel.
    Zone* zone = quickControlZone(program, entry);
    const SamplerPart* playing = engine ? engine->getPart(part) : nullptr;
    if (zone) queueController(playing ? playing->getChannel() : part, zone->controller[target - 413], static_cast<int32_t>(std::lround(v * 127.0f)));
    return;
  }
  if (target > 256) return;
  const int32_t full = kGlobalParameters + kPartParameters * part + target;
  if (!fromMidi && target < kPartParameters) reportAutomation(full, v);
  // A controller has no gesture to be relative to, and the gesture's start values belong to
  // the user-interface thread.
  setNodeZoneParameter(entry->patchNode ? entry->patchNode : program, target, v, !fromMidi && (entry->type >> 8) == 2);
  // The page's own control of the parameter follows, when the part is the current one.
  if (target < kPartParameters) parameterChanged(full, v);
}

void SamplerInstrument::markZoneEdit(int32_t ignored, bool begin) {
  (void)ignored;
  // The base class is called directly, so gestureStarted and relativeEdit keep their values,
  // unlike with this class's own beginEdit and endEdit.
  if (begin)
    AudioEffectX::beginEdit(0);
  else
    AudioEffectX::endEdit(0);
}

bool SamplerInstrument::beginEdit(int32_t index) {
  // Only raises the flag; the first parameter write that follows captures the start values if the
  // edit is relative.
  gestureStarted = true;
  return AudioEffectX::beginEdit(index);
}

bool SamplerInstrument::endEdit(int32_t index) {
  gestureStarted = false;
  // Dropped with the gesture, so the next write is absolute unless a new gesture makes it relative
  // again.
  relativeEdit = false;
  return AudioEffectX::endEdit(index);
}

// ---- Envelopes copied into zones ---------------------------------------------------------------

template <typename Step>
void SamplerInstrument::forEditedZones(Step step) {
  if (!currentProgram) return;
  // With the option on, only selected zones count; the current zone gets no exception here, unlike
  // in applyZoneParameterWith.
  const bool onlySelected = hasOption(kEditSelectedZonesOnly);
  ZoneIterator walk(currentProgram);
  for (Zone* zone = walk.next(); zone; zone = walk.next())
    if (!onlySelected || (zone->zoneFlags & Zone::kSelected) != 0) step(zone);
}

void SamplerInstrument::copyEnvelopeToZones(const MultiPointEnvelope& envelope, int32_t kind) {
  if (kind < 0 || kind > 3) return;
  forEditedZones([&](Zone* zone) {
    // Even kinds go to the amp envelope and odd ones to the filter envelope; 0 and 1 copy
    // everything, 2 and 3 only the curves. Kind 3 thus copies the curves into the filter envelope.
    MultiPointEnvelope& into = kind == 0 || kind == 2 ? zone->ampEnvelope : zone->filterEnvelope;
    if (kind < 2)
      into.copyFrom(envelope);
    else
      into.copyCurvesFrom(envelope);
  });
}

// Follows the same choice of zones as copyEnvelopeToZones, but has a single target and so needs no
// kind.
void SamplerInstrument::copyStepEnvelopeToZones(const StepEnvelope& envelope) {
  forEditedZones([&](Zone* zone) { zone->stepEnvelope.copyFrom(envelope); });
}
