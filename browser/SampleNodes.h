// The browser's nodes of single samples: VstSampleNode (one zone of a program listed inside a
// program or bank file) and AudioFileNode (an audio file), both shown in the sample info panel
// and played through the instrument's preview without being imported; and the two operations
// behind their preview.
#pragma once

#include <cstdint>

#include "browser/BrowserNode.h"

class FMessage;
class ProgramNode;
class SamplerInstrument;
class Zone;

namespace sample_preview {
// The zone's sample facts into the record (the file's loop and root key first when asked and
// the file has them); false without a zone.
bool fillSampleInfo(browser::SampleInfo& info, Zone* zone, bool preferFileLoop);
// Plays the zone from `position` (0..1 of its frames; the end plays from the start) at gain
// volume cubed; false without a zone or instrument, else the preview player's answer.
bool playZonePreview(Zone* zone, SamplerInstrument* instrument, float position, float volume, bool loop);
// A zone's sample that the program names but that cannot be found.
bool isSampleMissing(const Zone* zone);
// Gives every zone below the program whose sample is missing the missing-sample flag: the
// searches look for those zones only.
void markMissingSamples(ProgramNode& program);
}  // namespace sample_preview

class VstSampleNode : public BrowserNode, public ISamplePreview, public IImportItem {
 public:
  BROWSER_NODE_CLASS(VstSampleNode, BrowserNode)
  static constexpr int32_t kLocateTag = 100;
  static constexpr int32_t kSearchTag = 101;

  VstSampleNode(BrowserNode* parent, const char* name, int32_t zoneIndex)
      : BrowserNode(parent, name), zoneIndex(zoneIndex) {
    childState = kLeaf;
  }
  HRESULT queryInterface(const GUID& iid, void** object) override;
  uint32_t addRef() override { return CmObject::addRef(); }
  uint32_t release() override { return CmObject::release(); }

  const char* getTypeName() override { return "Sample"; }
  // The skin's sample icon.
  CmObject* getIcon() override;
  int32_t getZoneIndex() const { return zoneIndex; }
  // A zone is no file: deleting hands the whole selection on.
  void deleteNodes(ImportList& pending, ImportList& removed, ImportList& remaining) override {
    (void)removed;
    handOnAll(pending, remaining);
  }
  // "Locate..." and "Search in Directories..." for a sample that cannot be found.
  void buildContextMenu(UMenu& menu) override;
  int32_t handleMessage(FMessage& message) override;

  // The zone at the index in the parent's loaded program, or null.
  Zone* getZone();

  bool getSampleInfo(browser::SampleInfo& info) override;
  bool play(SamplerInstrument* instrument, float position, float volume, bool loop) override;
  void releasePreview(SamplerInstrument* instrument) override { (void)instrument; }

  bool importItems(ImportList& pending, ImportList& remaining, ImportOptions& options) override;
  int32_t itemCount() override { return 1; }

 private:
  int32_t zoneIndex = 0;
};

class AudioFileNode : public FileNode, public ISamplePreview, public IImportItem {
 public:
  BROWSER_NODE_CLASS(AudioFileNode, FileNode)

  AudioFileNode(BrowserNode* parent, const FPath* path) : FileNode(parent, path) { childState = kLeaf; }
  ~AudioFileNode() override;
  // One text for every audio format the browser shows.
  const char* getTypeName() override { return "Audio File"; }
  HRESULT queryInterface(const GUID& iid, void** object) override;
  uint32_t addRef() override { return CmObject::addRef(); }
  uint32_t release() override { return CmObject::release(); }

  // The zone over the file, made by the tree's instrument at the first request and kept.
  Zone* getPreviewZone();

  bool getSampleInfo(browser::SampleInfo& info) override;
  bool play(SamplerInstrument* instrument, float position, float volume, bool loop) override;
  // The preview zone goes back to its sample manager.
  void releasePreview(SamplerInstrument* instrument) override;

  bool importItems(ImportList& pending, ImportList& remaining, ImportOptions& options) override;
  int32_t itemCount() override { return 1; }

 private:
  Zone* previewZone = nullptr;
};
