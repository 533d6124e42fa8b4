// SamplerInstrument: the editing state between the editor, the program model and the engine:
// current part, program and zone, the zone selection, parameter edits over many zones, the
// effect-use flags and the idle pass.
#include <atomic>
#include <cstring>

#include "engine/effects/EffectRack.h"
#include "engine/model/ProgramNode.h"
#include "engine/model/SampleManager.h"
#include "engine/model/Zone.h"
#include "engine/voice/SamplerEngine.h"
#include "plugin/PlayerEditorInterface.h"
#include "plugin/SamplerInstrument.h"
#include "support/VstMemoryStream.h"

// ---- Tree queries ----------------------------------------------------------------------------

ProgramNode* SamplerInstrument::findNodeInTree(ProgramNode* node, ProgramNode* tree) {
  if (!node || !tree) return nullptr;
  return node == tree || tree->isAncestorOf(node, true) ? node : nullptr;
}

bool SamplerInstrument::isZoneInTree(ProgramNode* tree, const Zone* zone) {
  return tree && zone && zone->parent && findNodeInTree(zone->parent, tree) != nullptr;
}

namespace {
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

Zone* SamplerInstrument::firstSelectedZone(ProgramNode* tree) {
  return findZone(tree, [](const Zone* zone) { return (zone->zoneFlags & Zone::kSelected) != 0; });
}

Zone* SamplerInstrument::firstZone(ProgramNode* tree) {
  return findZone(tree, [](const Zone*) { return true; });
}

// ---- Selection -------------------------------------------------------------------------------

PlayerEditorInterface* SamplerInstrument::setCurrentPart(int32_t part) {
  if (part == currentPart || part < 0 || part >= kParts) return nullptr;
  currentPart = part;
  setCurrentProgram(programAt(partEntries[part].program));
  notifyEditor(PlayerEditorInterface::kCurrentPartChanged);
  return getEditorInterface();
}

PlayerEditorInterface* SamplerInstrument::setCurrentProgram(ProgramNode* node) {
  if (node == currentProgram) return nullptr;
  PlayerEditorInterface* editor = getEditorInterface();
  const bool wasBusy = editor && editor->isBusy();
  if (editor) editor->setBusy(true);
  currentProgram = node;
  currentZoneValue = firstSelectedZone(node);
  notifyEditor(PlayerEditorInterface::kPartProgramChanged);
  syncCurrentProgram();
  if (!currentZoneValue) notifyEditor(PlayerEditorInterface::kCurrentZoneChanged);
  if (editor) editor->setBusy(wasBusy);
  return editor;
}

bool SamplerInstrument::makeZoneCurrent(Zone* zone) {
  if (zone == currentZoneValue) return false;
  currentZoneValue = zone;
  if (zone) syncCurrentProgram();
  notifyEditor(PlayerEditorInterface::kCurrentZoneChanged);
  return true;
}

bool SamplerInstrument::setZoneSelected(Zone* zone, bool selected, bool notify) {
  if (!zone || !zone->setSelected(selected)) return false;
  if (notify) notifyEditor(PlayerEditorInterface::kZoneSelectionChanged);
  return true;
}

void SamplerInstrument::syncCurrentProgram() {
  ProgramNode* own = programAt(partEntries[currentPart].program);
  if (!currentProgram) currentProgram = own;
  if (currentProgram && !findNodeInTree(currentProgram, own)) {
    int32_t otherPart = -1;
    for (int32_t p = 0; p < kParts && otherPart < 0; ++p)
      if (p != currentPart && findNodeInTree(currentProgram, programAt(partEntries[p].program))) otherPart = p;
    if (otherPart >= 0) {
      ProgramNode* keep = currentProgram;
      Zone* zone = currentZoneValue;
      currentPart = otherPart;
      notifyEditor(PlayerEditorInterface::kCurrentPartChanged);
      currentProgram = keep;
      currentZoneValue = zone;
    } else {
      for (int32_t i = 0; i < kPrograms; ++i) {
        if (!findNodeInTree(currentProgram, programs[i])) continue;
        setPartProgram(currentPart, i, false, true);
        return;
      }
      currentProgram = own;
    }
  }
  if (!currentZoneValue && currentProgram) {
    currentZoneValue = firstSelectedZone(currentProgram);
    if (!currentZoneValue) currentZoneValue = firstZone(currentProgram->getTopProgram());
  }
}

void SamplerInstrument::ensureCurrentZone() {
  ProgramNode* program = currentProgram ? currentProgram->getTopProgram() : nullptr;
  if (!currentZoneValue || !isZoneInTree(program, currentZoneValue)) currentZoneValue = firstZone(program);
}

void SamplerInstrument::setPartProgram(int32_t part, int32_t program, bool force, bool selectAll) {
  if (part < 0 || part >= kParts || program < 0 || program >= kPrograms) return;
  PartEntry& entry = partEntries[part];
  const bool differs = program != entry.program;
  if ((force || differs) && engine) engine->resetPart(part);
  entry.program = program;
  if (differs) updateDisplay();
  ProgramNode* node = programAt(program);
  if (part == currentPart) {
    currentProgram = node;
    currentZoneValue = firstSelectedZone(node);
    if (selectAll && node) {
      ZoneIterator walk(node);
      for (Zone* zone = walk.next(); zone; zone = walk.next()) zone->setSelected(true);
    }
    syncCurrentProgram();
  }
  updateSampleLoading();
  if (engine) engine->bindPart(part, node, true);
  partBeingChanged = part;
  notifyEditor(PlayerEditorInterface::kPartProgramChanged);
  partBeingChanged = -1;
  updateEffectUse();
}

void SamplerInstrument::bindAllParts() {
  updateSampleLoading();
  if (engine)
    for (int32_t p = 0; p < kParts; ++p) engine->bindPart(p, programAt(partEntries[p].program), true);
  setPartProgram(currentPart, partEntries[currentPart].program, false, true);
  updateEffectUse();
  notifyEditor(PlayerEditorInterface::kCurrentPartChanged);
  notifyEditor(PlayerEditorInterface::kPartProgramChanged);
}

void SamplerInstrument::programEdited(ProgramNode* node, bool withSampleUpdate) {
  (void)withSampleUpdate;
  if (busy || !node) return;
  ProgramNode* top = node->getTopProgram();
  if (currentProgram && top == currentProgram->getTopProgram() && currentZoneValue &&
      !isZoneInTree(top, currentZoneValue)) {
    currentZoneValue = nullptr;
    ensureCurrentZone();
  }
  if (withSampleUpdate) updateSampleLoading();
  if (engine) engine->rebindProgram(top);
  updateEffectUse();
}

void SamplerInstrument::updateSampleLoading() {
  if (loading) return;
  bool played[kPrograms] = {};
  for (const PartEntry& entry : partEntries) played[entry.program] = true;
  for (int32_t i = 0; i < kPrograms; ++i)
    if (programs[i] && !played[i] && !programs[i]->getKeepInMemory()) programs[i]->unloadAllSamples(false, false);
  for (int32_t i = 0; i < kPrograms; ++i)
    if (programs[i] && (played[i] || programs[i]->getKeepInMemory())) programs[i]->reloadSamples(false, false);
}

void SamplerInstrument::updateEffectUse() {
  bool sends = false;
  bool inserts = false;
  for (int32_t p = 0; p < kParts; ++p) {
    ProgramNode* program = programAt(partEntries[p].program);
    if (!program) continue;
    EffectRack* send = program->getSendRack(false);
    EffectRack* insert = program->getEffectRack(false, true);
    if (send && send->hasActiveEffect()) sends = true;
    if ((insert && insert->hasActiveEffect()) || program->hasNegativeOutput()) inserts = true;
  }
  insertsUsed.store(inserts || sends, std::memory_order_relaxed);
  sendsUsed.store(sends, std::memory_order_relaxed);
  globalsUsed.store(globalRack && globalRack->hasActiveEffect(), std::memory_order_relaxed);
}

void SamplerInstrument::setPartOutputBus(int32_t part, int32_t bus) {
  if (part < 0 || part >= kParts) return;
  partEntries[part].bus = bus < 0 ? -1 : bus % std::max(totalOutputs(), 1);
}

void SamplerInstrument::setIndexedProgramName(int32_t index, const char* name) {
  if (ProgramNode* program = programAt(index)) {
    program->setName(name);
    nameChanged = true;
  }
}

void SamplerInstrument::onIdle() {
  delete chunkStream;
  chunkStream = nullptr;
  if (engine) {
    engine->collectReleasedZones();
    if (engine->programChanged.exchange(0, std::memory_order_acq_rel)) {
      const uint32_t mask = std::atomic_ref<uint32_t>(engine->programChangeMask).exchange(0);
      for (int32_t p = 0; p < kParts; ++p) {
        if (!(mask & (1u << p))) continue;
        const int32_t program = engine->getChannelProgram(p);
        if (program != partEntries[p].program) setPartProgram(p, program, false, true);
      }
    }
  }
  if (sampleManager) sampleManager->collectRetired(false);
  freePreviewBlocks();
}

// ---- Zone parameter edits --------------------------------------------------------------------

void SamplerInstrument::setNodeZoneParameter(ProgramNode* node, int32_t parameter, float value, bool relative) {
  (void)relative;
  if (!node || parameter < 0 || parameter > 257) return;
  const bool onlySelected = hasOption(kEditSelectedZonesOnly);
  ZoneIterator walk(node);
  for (Zone* zone = walk.next(); zone; zone = walk.next()) {
    const bool selected = (zone->zoneFlags & Zone::kSelected) != 0;
    if (onlySelected && !selected && zone != currentZoneValue) continue;
    zone->setParameter(parameter, value);
    if (!engine) continue;
    if (parameter == 7 || parameter == 8) engine->refilterVoicesOfZone(zone);
    if (parameter == 15 || parameter == 16 || parameter == 17 || parameter == 22) engine->retuneVoicesOfZone(zone);
  }
  if (engine && parameter >= 74 && parameter <= 77) engine->rebindProgram(node->getTopProgram());
}

void SamplerInstrument::setCurrentZoneParameter(int32_t parameter, float value, bool fromAutomation) {
  if (parameter < 0 || parameter > 256 || !currentZoneValue) return;
  if (!fromAutomation && parameter < kPartParameters)
    setParameterAutomated(kGlobalParameters + kPartParameters * currentPart + parameter, value);
  setNodeZoneParameter(currentProgram, parameter, value, false);
}

void SamplerInstrument::setPartZoneParameter(int32_t part, int32_t parameter, float value, bool flag) {
  (void)flag;
  if (part < 0 || part >= kParts || parameter > 242) return;
  const bool onlySelected = hasOption(kEditSelectedZonesOnly);
  setOption(kEditSelectedZonesOnly, false);
  setNodeZoneParameter(programAt(partEntries[part].program), parameter, value, false);
  setOption(kEditSelectedZonesOnly, onlySelected);
}

float SamplerInstrument::getCurrentZoneParameter(int32_t parameter) {
  return currentZoneValue && parameter >= 0 && parameter <= 256 ? currentZoneValue->getParameter(parameter) : 0.0f;
}

void SamplerInstrument::markZoneEdit(int32_t ignored, bool begin) {
  (void)ignored;
  if (begin)
    AudioEffectX::beginEdit(0);
  else
    AudioEffectX::endEdit(0);
}

bool SamplerInstrument::beginEdit(int32_t index) { return AudioEffectX::beginEdit(index); }
bool SamplerInstrument::endEdit(int32_t index) { return AudioEffectX::endEdit(index); }
