/*
 * Lets the browser show, play and import single samples through one Zone per node. A VstSampleNode
 * looks its zone up in its parent's loaded program at each request, while an AudioFileNode has the
 * instrument's sample manager make one at the first request and keeps it until releasePreview or
 * the destructor gives it back. Both pass that zone to the sample_preview functions, which open
 * the sample, use it and release it again. For a zone whose file is missing, the context menu
 * leads through handleMessage to the editor's search, and the missing zones are marked again
 * before it starts.
 */
#include "browser/SampleNodes.h"

#include <algorithm>

#include "browser/ImportItems.h"
#include "browser/NodeIcons.h"
#include "browser/ProgramFileNodes.h"
#include "editor/VarnixEditor.h"
#include "engine/audiofile/AudioFile.h"
#include "engine/model/ProgramNode.h"
#include "engine/model/SampleManager.h"
#include "engine/model/Zone.h"
#include "engine/model/ZoneRange.h"
#include "engine/stream/SampleStream.h"
#include "framework/app/UMenu.h"
#include "framework/core/FMessage.h"
#include "framework/runtime/FNPath.h"
#include "framework/ui/graphics/ITranslator.h"
#include "plugin/InstrumentEditorInterface.h"
#include "plugin/SamplerInstrument.h"
#include "support/VstPath.h"

namespace {

// The two interface pointers come in separately because a node inherits each interface as a base
// of its own, so their addresses differ from that of the object itself.
HRESULT answerPreviewAndImport(const GUID& iid, void** object, CmObject& self, ISamplePreview* preview,
                               IImportItem* item) {
  if (!object) return E_POINTER;
  if (answerFace(isEqualGUID(iid, ISamplePreview::kInterfaceId), preview, object, self) ||
      answerFace(isEqualGUID(iid, IImportItem::kInterfaceId), item, object, self))
    return S_OK;
  return E_NOINTERFACE;
}

// Saturates instead of wrapping: 300 becomes 255 and -1 becomes 0, where a plain cast would give
// 44 and 255.
uint8_t toByte(int32_t value) { return static_cast<uint8_t>(std::clamp(value, 0, 255)); }

}  // namespace

// ---- Preview -----------------------------------------------------------------------------------

namespace sample_preview {

bool fillSampleInfo(browser::SampleInfo& info, Zone* zone, bool preferFileLoop) {
  if (!zone) return false;
  // Paired with releaseSample below; zone->sample is read only between the two, and it may still
  // be null after this call.
  zone->openSample(false);
  SampleStream* file = zone->sample;
  if (file) {
    info.channels = toByte(file->getChannels());
    info.bitsPerSample = toByte(file->getBits());
    info.sampleRate = file->getSampleRate();
  } else {
    // Without an open sample the record says zero channels; its bits and rate keep what the caller
    // had in them.
    info.channels = 0;
  }
  // The channel choice stays "all": a zone keeps only its sample's channel count, neither its
  // parameters, its record nor the file's instrument data say that it plays one channel, and a
  // voice plays every channel of its sample.
  info.firstFrame = static_cast<int32_t>(zone->sampleStart);
  // The zone's end is the last frame it plays.
  info.lastFrame = static_cast<int32_t>(zone->sampleEnd);
  const ::SampleInfo* carried = file ? file->getSampleInfo() : nullptr;
  if (preferFileLoop && carried && carried->infoPresent) {
    info.rootKey = toByte(carried->rootKey);
    info.loopOn = carried->sustainMode == 1 ? 1 : 0;
    info.loopStart = carried->sustainStart;
    info.loopEnd = carried->sustainEnd;
    // Cents as the file carries them, kept as the record's unsigned hundredths.
    info.tune = static_cast<uint8_t>(carried->fineTune);
  } else {
    // The index is 0 or 2: loopSet is held to 0..1 and then doubled, so a stray loopSet of 5 reads
    // entry 2.
    const ZoneLoop& sustain = zone->loops[std::clamp(zone->loopSet, 0, 1) * 2];
    info.rootKey = toByte(zone->rootKey);
    info.loopOn = sustain.mode == 1 ? 1 : 0;
    info.loopStart = static_cast<int32_t>(sustain.start);
    // One less than the zone's value, so an end of 1000 is stored as 999.
    info.loopEnd = static_cast<int32_t>(sustain.end) - 1;
    info.tune = 0;
  }
  zone->releaseSample(false);
  return true;
}

bool playZonePreview(Zone* zone, SamplerInstrument* instrument, float position, float volume, bool loop) {
  if (!zone || !instrument) return false;
  zone->openSample(false);
  if (zone->sample) {
    const int64_t frames = zone->sample->getLength();
    // 48000 frames at position 0.25 start at frame 12000; position 1.0 gives 48000, which is past
    // the last frame and goes back to 0.
    int64_t start = static_cast<int64_t>(static_cast<double>(frames) * position);
    // The end of the sample plays it again from its start.
    if (start >= frames || start < 0) start = 0;
    zone->setSampleStart(static_cast<double>(start));
  }
  zone->releaseSample(false);
  // A volume of 0.5 reaches the player as 0.125, while 0 and 1 stay as they are.
  return instrument->previewZoneSample(zone, volume * volume * volume, loop);
}

// A zone without a path names no sample and so does not count as missing. Otherwise the file is
// opened and closed as a probe, so each call costs a disk access.
bool isSampleMissing(const Zone* zone) {
  if (!zone || !zone->samplePath || zone->samplePath->isEmpty()) return false;
  AudioFile probe(zone->samplePath);
  if (!probe.open(1)) return true;
  probe.close();
  return false;
}

void markMissingSamples(ProgramNode& program) {
  ZoneIterator walk(&program);
  while (Zone* zone = walk.next())
    if (isSampleMissing(zone)) zone->stateFlags = (zone->stateFlags & ~Zone::kSampleUnloaded) | Zone::kSampleWanted;
}

}  // namespace sample_preview

// ---- VstSampleNode -----------------------------------------------------------------------------

HRESULT VstSampleNode::queryInterface(const GUID& iid, void** object) {
  // Only S_OK ends the search here; any other answer, also the one for a null object, leaves the
  // result to the base class.
  if (answerPreviewAndImport(iid, object, *this, this, this) == S_OK) return S_OK;
  return BrowserNode::queryInterface(iid, object);
}

// The class test guards the static_cast: a node below any other kind of parent has no zone. The
// callers here use the zone without releasing it.
Zone* VstSampleNode::getZone() {
  if (!parent || !parent->isKindOf("VstPatchNode")) return nullptr;
  ProgramNode* program = static_cast<VstPatchNode*>(parent)->loadProgram();
  return program ? program->zoneAt(zoneIndex) : nullptr;
}

bool VstSampleNode::getSampleInfo(browser::SampleInfo& info) {
  return sample_preview::fillSampleInfo(info, getZone(), false);
}

bool VstSampleNode::play(SamplerInstrument* instrument, float position, float volume, bool loop) {
  return sample_preview::playZonePreview(getZone(), instrument, position, volume, loop);
}

bool VstSampleNode::importItems(ImportList& pending, ImportList& remaining, ImportOptions& options) {
  return import_items::importSampleNodes(pending, remaining, options);
}

void VstSampleNode::buildContextMenu(UMenu& menu) {
  Zone* zone = getZone();
  // A null zone is not missing either, so a node without a zone gets no extra entries.
  if (!sample_preview::isSampleMissing(zone)) return;
  ITranslator& translator = ITranslator::get();
  menu.addItem(translator.translate("Locate..."), kLocateTag, this);
  menu.addItem(translator.translate("Search in Directories..."), kSearchTag, this);
}

// Answers -1 when the program or the editor cannot be reached, 0 for a tag that is not one of its
// two, and 1 once the search has run. Messages other than MenuSelect go to the base class.
int32_t VstSampleNode::handleMessage(FMessage& message) {
  if (!message.isMessage("MenuSelect")) return BrowserNode::handleMessage(message);
  Zone* zone = getZone();
  ProgramNode* program = zone ? zone->parent : nullptr;
  SamplerInstrument* instrument = importInstrumentOf(this);
  auto* editor = instrument ? dynamic_cast<VarnixEditor*>(instrument->getEditorInterface()) : nullptr;
  if (!program || !editor) return -1;
  const int64_t tag = message.getInt("Tag");
  if (tag != kLocateTag && tag != kSearchTag) return 0;
  SampleManager* samples = instrument->getSampleManager();
  // Set for this one search and taken back below; a return added between the two would leave the
  // manager with this program as its root.
  if (samples) samples->setScanRoot(program);
  // Showing the sample's info opened and released it, which took its mark: the search must
  // still count it.
  sample_preview::markMissingSamples(*program);
  if (tag == kLocateTag)
    editor->locateOrReplaceSample(zone, true, true, false);
  else
    editor->searchSamples(zone, false);
  if (samples) samples->setScanRoot(nullptr);
  editor->instrumentChanged(InstrumentEditorInterface::kPartProgramChanged);
  // Comes last, so that the sample info is read again after the search may have changed the zone.
  if (IImportController* controller = findImportController(this)) controller->refreshSampleInfo();
  return 1;
}

// ---- AudioFileNode -----------------------------------------------------------------------------

AudioFileNode::~AudioFileNode() {
  // The manager that the zone names takes it back; without one the node just drops its reference.
  if (previewZone && previewZone->sampleManager) {
    previewZone->sampleManager->freeZone(previewZone);
  } else {
    cmRelease(previewZone);
  }
}

HRESULT AudioFileNode::queryInterface(const GUID& iid, void** object) {
  if (answerPreviewAndImport(iid, object, *this, this, this) == S_OK) return S_OK;
  return FileNode::queryInterface(iid, object);
}

// When there is no manager, no path text or no new zone, nothing is kept and the answer is null,
// so a later request tries again.
Zone* AudioFileNode::getPreviewZone() {
  if (previewZone) return previewZone;
  SamplerInstrument* instrument = importInstrumentOf(this);
  SampleManager* manager = instrument ? instrument->getSampleManager() : nullptr;
  CmStr text;
  if (!manager || !getPathText(text) || text.isEmpty()) return nullptr;
  Zone* zone = manager->allocateZone(nullptr);
  if (!zone) return nullptr;
  const VstPath file(text.text());
  zone->loadSampleFile(&file, ZoneRange(), false, true);
  previewZone = zone;
  return previewZone;
}

bool AudioFileNode::getSampleInfo(browser::SampleInfo& info) {
  return sample_preview::fillSampleInfo(info, getPreviewZone(), true);
}

bool AudioFileNode::play(SamplerInstrument* instrument, float position, float volume, bool loop) {
  return sample_preview::playZonePreview(getPreviewZone(), instrument, position, volume, loop);
}

void AudioFileNode::releasePreview(SamplerInstrument* instrument) {
  if (!previewZone) return;
  // The caller's instrument decides which manager frees the zone; the zone's own manager is asked
  // only when no instrument is given.
  SampleManager* manager = instrument ? instrument->getSampleManager() : previewZone->sampleManager;
  if (manager)
    manager->freeZone(previewZone);
  else
    cmRelease(previewZone);
  // Keeps the destructor from freeing the zone a second time and lets the next getPreviewZone make
  // a new one.
  previewZone = nullptr;
}

bool AudioFileNode::importItems(ImportList& pending, ImportList& remaining, ImportOptions& options) {
  return import_items::importFiles(pending, remaining, options);
}

CmObject* VstSampleNode::getIcon() { return node_icons::namedIcon(node_icons::kSample); }
