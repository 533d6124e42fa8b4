// Importing into the instrument: the item list every source is turned into (ImportItems), the
// items that are not nodes (PathImportItem, VstSamplesPack), the conversions from drag data and
// view selections, the deferred run with its handlers, and the key mapping that follows it.
#pragma once

#include <cstdint>
#include <vector>

#include "browser/BrowserNode.h"

class CmStr;
class FMessage;
class GSelection;
class ProgramNode;
class SamplerInstrument;
class UDataPackage;
class Zone;

// What the preview and the import ask of the browser controller that a tree's root keeps under
// the name "ImportController": the instrument, and the sample info to show again after a sample
// was located.
struct IImportController : public IUnknown {
  static constexpr GUID kInterfaceId{0x3c9d52e1, 0x7b04, 0x4a6f, {0x91, 0x2e, 0x5d, 0x18, 0xc6, 0x73, 0xa4, 0x0b}};
  virtual SamplerInstrument* getImportInstrument() = 0;
  virtual void refreshSampleInfo() = 0;

 protected:
  ~IImportController() = default;
};

// queryInterface's answer for one interface of the object: a reference and the face.
bool answerFace(bool matches, void* face, void** object, CmObject& self);

// The import controller of the node's tree (not counted), or null.
IImportController* findImportController(BrowserNode* node);
// The instrument the node's tree imports into, or null.
SamplerInstrument* importInstrumentOf(BrowserNode* node);

// The root of the file browser activated last, under which the files of imported folders become
// nodes: the file browser sets it, and clears it when it goes (not counted).
void setLastFileBrowserRoot(BrowserNode* root);
BrowserNode* getLastFileBrowserRoot();

// An import controller over one instrument, for an import that runs without a browser view (the
// content tool imports files given on its command line): there is no sample info shown, so a
// located sample has nothing to refresh.
class InstrumentImportController : public CmObject, public IImportController {
 public:
  CM_CLASS_NAME_OPERATIONS(InstrumentImportController, CmObject)
  CmObject* clone() const override { return nullptr; }

  explicit InstrumentImportController(SamplerInstrument* instrument) : instrument(instrument) {}

  HRESULT queryInterface(const GUID& iid, void** object) override;
  uint32_t addRef() override { return CmObject::addRef(); }
  uint32_t release() override { return CmObject::release(); }

  SamplerInstrument* getImportInstrument() override { return instrument; }
  void refreshSampleInfo() override {}

 private:
  SamplerInstrument* instrument;
};

class ImportItems : public CmObject {
 public:
  CM_DECLARE_CLASS(ImportItems, CmObject)

  ImportItems() = default;
  ImportItems(const ImportItems& other);

  ImportList& getItems() { return items; }
  const ImportList& getItems() const { return items; }
  int32_t count() const { return items.count(); }
  // Sum of itemCount over the items that are import items.
  int32_t totalCount() const;
  // Another list's items, each with a reference of this list.
  void addAll(const ImportItems& other);
  // Removes the items that do not answer the interface.
  void keepOnly(const GUID& iid);

  // Copies the options and posts the run to this list through the messenger (the message holds
  // a reference on the list), whose next delivery pass is skipped: the run never happens inside
  // the drop that started it. False without a messenger.
  bool startImport(const ImportOptions& options);
  // The run itself, at once.
  bool importNow(const ImportOptions& options);
  // "import" with "options" runs the posted import.
  int32_t handleMessage(FMessage& message) override;

 private:
  ImportList items;
};

// Paths as import items: a file imports itself, a folder its files (one level).
class PathImportItem : public CmObject, public IImportItem {
 public:
  CM_DECLARE_CLASS(PathImportItem, CmObject)

  PathImportItem();
  // Keeps its own copy of the path.
  explicit PathImportItem(const FPath& path);
  PathImportItem(const PathImportItem& other);
  ~PathImportItem() override;

  HRESULT queryInterface(const GUID& iid, void** object) override;
  uint32_t addRef() override { return CmObject::addRef(); }
  uint32_t release() override { return CmObject::release(); }

  bool importItems(ImportList& pending, ImportList& remaining, ImportOptions& options) override;
  int32_t itemCount() override { return 1; }

  FPath* getPath() const { return path; }
  static int32_t liveCount();

 private:
  FPath* path = nullptr;
};

// Zones dragged out of a program, or read from a bank text.
class VstSamplesPack : public CmObject, public IImportItem {
 public:
  CM_DECLARE_CLASS(VstSamplesPack, CmObject)

  VstSamplesPack();
  VstSamplesPack(const VstSamplesPack& other);
  ~VstSamplesPack() override;

  HRESULT queryInterface(const GUID& iid, void** object) override;
  uint32_t addRef() override { return CmObject::addRef(); }
  uint32_t release() override { return CmObject::release(); }

  bool importItems(ImportList& pending, ImportList& remaining, ImportOptions& options) override;
  int32_t itemCount() override { return static_cast<int32_t>(zones.size()); }

  void addZone(Zone* zone) { zones.push_back(zone); }
  const std::vector<Zone*>& getZones() const { return zones; }
  // An owning pack gives its zones back to their sample manager when it ends.
  void setOwning(bool on) { owning = on; }
  bool isOwning() const { return owning; }
  static int32_t liveCount();

 private:
  std::vector<Zone*> zones;
  bool owning = false;
};

// Every object of the drag data as import items (the text conversion reads bank texts for this
// instrument); a new list for the caller, or null when nothing converted.
ImportItems* importItemsFromDragData(UDataPackage& data, SamplerInstrument* instrument);
// The selected entries' data objects that are import items, and each selected folder's path.
ImportItems* importItemsFromSelection(GSelection& selection);

namespace import_items {

// The converters to "ImportItems" from "GTreeSelection", "FNPath", "VstSamplesPack" and
// "CmString", registered once with the converter registry ("PSelectionToImportItems").
bool registerConverters();

// A bank text's zones as an owning pack (the caller's), or null when the text is no bank XML.
VstSamplesPack* samplesPackFromText(const char* text, SamplerInstrument* instrument);

// The run's target: the options' program, else the instrument's current program.
ProgramNode* targetOf(const ImportOptions& options);

// The names of the mapping modes ("Map chromatic" …; the empty text for modes without one).
const char* mappingModeName(int32_t mode);
// "Key: %s (%d)\n%s", then ", %d keys per sample" for two or more.
void tooltipForOptions(const ImportOptions& options, CmStr& out);
// The mapping of the options' mode over the target's selected zones, then the root-key rule.
void applyMapping(ProgramNode* target, const ImportOptions& options);

// The handlers behind the node kinds' importItems.
bool importBanks(ImportList& pending, ImportList& remaining, ImportOptions& options);
bool importPatches(ImportList& pending, ImportList& remaining, ImportOptions& options);
bool importSampleNodes(ImportList& pending, ImportList& remaining, ImportOptions& options);
bool importFiles(ImportList& pending, ImportList& remaining, ImportOptions& options);

}  // namespace import_items
