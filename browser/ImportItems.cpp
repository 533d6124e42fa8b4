/*
 * Turns dragged or selected objects into lists of import items and loads their sounds into
 * programs of the sampler instrument. Drag data passes through registered converters and a
 * selection through fromObjects; both give a filled ImportItems list or null. startImport posts
 * the list to itself, and importNow later lets one item after another take all pending items of
 * its kind and leave the rest. The handlers then fill the target program, and applyMapping lays
 * out the keys at the end. The text converter reads the instrument from a global set during one
 * drag conversion, so conversions must not overlap.
 */
#include "browser/ImportItems.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <new>
#include <string>
#include <strings.h>
#include <system_error>

#include "browser/ContentRootNodes.h"
#include "browser/ProgramFileNodes.h"
#include "browser/SampleNodes.h"
#include "editor/VarnixEditor.h"
#include "editor/commands/EditorCommandTexts.h"
#include "editor/views/KeyboardDropHandler.h"
#include "engine/model/ProgramNode.h"
#include "engine/model/SampleManager.h"
#include "engine/model/Zone.h"
#include "engine/model/ZoneRange.h"
#include "framework/core/CmString.h"
#include "framework/core/FInitializer.h"
#include "framework/core/FMessage.h"
#include "framework/core/FMessenger.h"
#include "framework/editing/GSelection.h"
#include "framework/editing/UConverter.h"
#include "framework/runtime/FNPath.h"
#include "framework/ui/views/tree/UDataPackage.h"
#include "framework/ui/windows/controller/UController.h"
#include "plugin/InstrumentEditorInterface.h"
#include "plugin/SamplerInstrument.h"
#include "support/VstPath.h"

CM_DEFINE_CLASS(ImportItems, CmObject)
CM_DEFINE_CLASS(PathImportItem, CmObject)
CM_DEFINE_CLASS(VstSamplesPack, CmObject)

namespace {

// Every constructor raises its class's count and the destructor lowers it; liveCount reads it.
std::atomic<int32_t> gPathItems{0};
std::atomic<int32_t> gSamplesPacks{0};
// The instrument of the drag being converted: bank texts are read for it.
SamplerInstrument* gDragInstrument = nullptr;
// Held without a reference, so whoever sets it must replace it before that root goes away. Nodes
// made for dropped paths get it as their parent.
BrowserNode* gFileBrowserRoot = nullptr;

// A successful query adds a reference, so callers must release the item they get. Null means the
// object cannot be imported.
IImportItem* importItemOf(CmObject* object) {
  void* face = nullptr;
  if (!object || object->queryInterface(IImportItem::kInterfaceId, &face) != S_OK) return nullptr;
  return static_cast<IImportItem*>(face);
}

// Null without an instrument or with an editor of another class; importFiles loads nothing in that
// case.
VarnixEditor* editorOf(SamplerInstrument* instrument) {
  return instrument ? dynamic_cast<VarnixEditor*>(instrument->getEditorInterface()) : nullptr;
}

void tellEditor(SamplerInstrument* instrument, int32_t code) {
  if (InstrumentEditorInterface* editor = instrument ? instrument->getEditorInterface() : nullptr)
    editor->instrumentChanged(code);
}

// Moves the pending items that pass `take` into the result, every other one to remaining.
template <typename Take>
std::vector<CmObject*> sortOut(ImportList& pending, ImportList& remaining, Take take) {
  // Pending keeps its entries here, and importNow rebuilds it from remaining afterwards. The
  // result holds bare pointers that rely on pending to keep the items alive. A null item goes to
  // remaining.
  std::vector<CmObject*> taken;
  for (int32_t i = 0; i < pending.count(); ++i) {
    CmObject* item = pending.at(i);
    if (item && take(*item))
      taken.push_back(item);
    else
      remaining.add(item);
  }
  return taken;
}

// A node that is also a VstFileNode is excluded, so only patches inside a file pass.
bool isPatchInFile(const CmObject& item) { return item.isKindOf("VstPatchNode") && !item.isKindOf("VstFileNode"); }

// On failure the out text stays unchanged; a path with an empty text counts as a failure.
bool nativeText(const FPath& path, std::string& out) {
  CmStr text;
  if (!path.getPath(text) || text.isEmpty()) return false;
  out = text.text();
  return true;
}

}  // namespace

// The face arrives as an untyped pointer, so the caller must cast to the interface first: the
// address of a base class can differ from that of the object. Only a match adds a reference, which
// the receiver has to release.
bool answerFace(bool matches, void* face, void** object, CmObject& self) {
  if (!matches) return false;
  self.addRef();
  *object = face;
  return true;
}

// ---- The import controller -------------------------------------------------------------------

HRESULT InstrumentImportController::queryInterface(const GUID& iid, void** object) {
  if (object && answerFace(isEqualGUID(iid, IImportController::kInterfaceId), static_cast<IImportController*>(this),
                           object, *this))
    return S_OK;
  return CmObject::queryInterface(iid, object);
}

// Looks up the object the tree's root holds under "ImportController". The result is borrowed:
// callers must not release it or keep it beyond the life of the root. Any missing link on the way
// gives null.
IImportController* findImportController(BrowserNode* node) {
  BrowserNode* root = node ? node->getRoot() : nullptr;
  auto* top = root && root->isKindOf("RootNode") ? static_cast<RootNode*>(root) : nullptr;
  CmObject* named = top ? top->getNamedObject("ImportController") : nullptr;
  void* face = nullptr;
  if (!named || named->queryInterface(IImportController::kInterfaceId, &face) != S_OK) return nullptr;
  auto* controller = static_cast<IImportController*>(face);
  controller->release();  // the root keeps it alive
  return controller;
}

void setLastFileBrowserRoot(BrowserNode* root) { gFileBrowserRoot = root; }
BrowserNode* getLastFileBrowserRoot() { return gFileBrowserRoot; }

SamplerInstrument* importInstrumentOf(BrowserNode* node) {
  IImportController* controller = findImportController(node);
  return controller ? controller->getImportInstrument() : nullptr;
}

// ---- ImportItems -------------------------------------------------------------------------------

ImportItems::ImportItems(const ImportItems& other) : CmObject(other) { addAll(other); }

// One item can stand for several sounds, so the items' own counts are added up. Objects without
// the import interface count as nothing.
int32_t ImportItems::totalCount() const {
  int32_t total = 0;
  for (int32_t i = 0; i < items.count(); ++i) {
    if (IImportItem* item = importItemOf(items.at(i))) {
      total += item->itemCount();
      item->release();
    }
  }
  return total;
}

// Adds the same objects, not clones, so two lists can share their items.
void ImportItems::addAll(const ImportItems& other) {
  for (int32_t i = 0; i < other.items.count(); ++i) items.add(other.items.at(i));
}

void ImportItems::keepOnly(const GUID& iid) {
  // Runs from the end, because removing an entry moves the later ones down and a forward loop
  // would skip the next one.
  for (int32_t i = items.count() - 1; i >= 0; --i) {
    void* face = nullptr;
    CmObject* item = items.at(i);
    if (item && item->queryInterface(iid, &face) == S_OK) {
      // The query that found the interface added a reference, which is given back here.
      static_cast<IUnknown*>(face)->release();
      continue;
    }
    items.removeAt(i);
  }
}

// True means that the import was posted, not that anything was imported. It fails only without a
// messenger or memory.
bool ImportItems::startImport(const ImportOptions& options) {
  FMessenger* messenger = FMessenger::instance;
  if (!messenger) return false;
  // The run happens after this call has returned, so the message needs its own copy of the
  // options.
  auto* copy = new (std::nothrow) ImportOptions(options);
  auto* message = new (std::nothrow) FMessage("import");
  if (!copy || !message) {
    delete copy;
    cmRelease(message);
    return false;
  }
  // From here the message owns the copy. The list is handed over in the same way below, which is
  // why it needs an extra reference first.
  message->setObject("options", copy, true);
  // The message keeps the list alive until it was delivered, or dropped unread at the end.
  addRef();
  message->setObject("items", this, true);
  messenger->post(static_cast<CmObject*>(this), message, false);
  // The drop is still being delivered: the run waits for the pass after the next one.
  messenger->skipNextDelivery();
  return true;
}

// An import message counts as handled even when it carries no usable options; then nothing is
// imported.
int32_t ImportItems::handleMessage(FMessage& message) {
  if (!message.isMessage("import")) return CmObject::handleMessage(message);
  auto* options = dynamic_cast<ImportOptions*>(message.getObject("options"));
  if (options) importNow(*options);
  return 1;
}

bool ImportItems::importNow(const ImportOptions& given) {
  // Handlers change the options, such as the mapping mode after a dialog, and applyMapping must
  // see those changes. The copy keeps them from the caller.
  ImportOptions options(given);
  ProgramNode* target = import_items::targetOf(options);
  // Old zones lose their selection first. The pack and sample handlers select what they place, so
  // afterwards the new sounds stand out.
  if (target) target->deselectAll();
  // Each round hands all pending items to one item's handler. With a path, a pack and a second
  // path, the first round takes both paths and leaves the pack; the pack is then the only pending
  // item, its round leaves nothing, and the loop ends before the second path is reached.
  ImportList pending;
  ImportList remaining;
  for (int32_t i = 0; i < items.count(); ++i) pending.add(items.at(i));
  bool ok = false;
  for (int32_t i = 0; i < items.count(); ++i) {
    CmObject* object = items.at(i);
    // An item taken in an earlier round is no longer pending and must not be imported twice.
    if (!pending.contains(object)) continue;
    IImportItem* item = importItemOf(object);
    if (!item) continue;
    ok = item->importItems(pending, remaining, options);
    item->release();
    // An empty list ends the run. importBanks adds nothing to it, so a bank that comes first is
    // loaded alone and the rest of the drop is not imported.
    if (remaining.count() == 0) break;
    if (ok) {
      pending.removeAll();
      for (int32_t j = 0; j < remaining.count(); ++j) pending.add(remaining.at(j));
      remaining.removeAll();
    }
  }
  // Depends on the last handler that ran: after a failure the keys are left as they are.
  if (ok && target) import_items::applyMapping(target, options);
  tellEditor(options.instrument, InstrumentEditorInterface::kPartProgramChanged);
  return true;
}

// ---- PathImportItem --------------------------------------------------------------------------

PathImportItem::PathImportItem() { ++gPathItems; }

// The item keeps its own clone of the path and releases it in the destructor, so it does not
// depend on the object it was made from.
PathImportItem::PathImportItem(const FPath& source) : path(clonePath(&source)) { ++gPathItems; }

PathImportItem::PathImportItem(const PathImportItem& other) : CmObject(other), path(clonePath(other.path)) {
  ++gPathItems;
}

PathImportItem::~PathImportItem() {
  cmRelease(path);
  --gPathItems;
}

int32_t PathImportItem::liveCount() { return gPathItems.load(); }

HRESULT PathImportItem::queryInterface(const GUID& iid, void** object) {
  if (object && answerFace(isEqualGUID(iid, IImportItem::kInterfaceId), static_cast<IImportItem*>(this), object, *this))
    return S_OK;
  return CmObject::queryInterface(iid, object);
}

// Takes all path items in one go, expands folders to their files, makes a browser node for each
// file and runs a nested import over these nodes. Banks, patches and audio files thus go through
// the same handlers as nodes dragged from the browser.
bool PathImportItem::importItems(ImportList& pending, ImportList& remaining, ImportOptions& options) {
  const std::vector<CmObject*> taken =
      sortOut(pending, remaining, [](const CmObject& item) { return item.isKindOf("PathImportItem"); });
  std::vector<std::string> files;
  for (CmObject* object : taken) {
    FPath* itemPath = static_cast<PathImportItem*>(object)->getPath();
    std::string text;
    if (!itemPath || !nativeText(*itemPath, text)) continue;
    if (!itemPath->isFolder()) {
      files.push_back(text);
      continue;
    }
    // A folder brings its own files, not those of its sub-folders, in name order.
    std::vector<std::string> inside;
    // With an error code, a folder that cannot be opened yields no files instead of throwing.
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(text, error))
      if (entry.is_regular_file(error)) inside.push_back(entry.path().string());
    std::sort(inside.begin(), inside.end());
    files.insert(files.end(), inside.begin(), inside.end());
  }
  BrowserNode* parent = getLastFileBrowserRoot();
  CmRef<ImportItems> nodes(new (std::nothrow) ImportItems);
  if (!nodes) return false;
  for (const std::string& file : files) {
    FNPath native(file.c_str(), FPath::kFile);
    if (BrowserNode* node = createNodeForPath(parent, native)) {
      nodes->getItems().add(node);
      // The list keeps its own reference, so the one from the creation is given up.
      node->release();
    }
  }
  // No file had a node type, so there is nothing to run a nested import for.
  if (nodes->count() == 0) return false;
  return nodes->importNow(options);
}

// ---- VstSamplesPack --------------------------------------------------------------------------

VstSamplesPack::VstSamplesPack() { ++gSamplesPacks; }

// A copy lends the zones: only the original gives them back.
VstSamplesPack::VstSamplesPack(const VstSamplesPack& other) : CmObject(other), zones(other.zones) { ++gSamplesPacks; }

VstSamplesPack::~VstSamplesPack() {
  // An owning pack returns each zone to its sample manager, and merely releases a zone that has
  // none. Other packs leave the zones alone, since they belong to someone else.
  if (owning) {
    for (Zone* zone : zones) {
      if (SampleManager* manager = zone ? zone->sampleManager : nullptr) {
        manager->freeZone(zone);
      } else {
        cmRelease(zone);
      }
    }
  }
  --gSamplesPacks;
}

int32_t VstSamplesPack::liveCount() { return gSamplesPacks.load(); }

HRESULT VstSamplesPack::queryInterface(const GUID& iid, void** object) {
  if (object && answerFace(isEqualGUID(iid, IImportItem::kInterfaceId), static_cast<IImportItem*>(this), object, *this))
    return S_OK;
  return CmObject::queryInterface(iid, object);
}

// Copies the zones of all pending packs into the target program. Unless the options ask to keep
// them, zones that belong to another program are then removed from it, which makes the import a
// move.
bool VstSamplesPack::importItems(ImportList& pending, ImportList& remaining, ImportOptions& options) {
  const std::vector<CmObject*> packs =
      sortOut(pending, remaining, [](const CmObject& item) { return item.isKindOf("VstSamplesPack"); });
  ProgramNode* target = import_items::targetOf(options);
  if (!target) return false;
  for (CmObject* object : packs) {
    for (Zone* zone : static_cast<VstSamplesPack*>(object)->getZones()) {
      if (!zone) continue;
      // Zones dropped on their own program stay where they are.
      if (zone->parent == target) {
        zone->setSelected(true);
        continue;
      }
      Zone* copy = zone->clone();
      if (!copy) continue;
      // The clone may carry the unloaded mark of its source; it is cleared before the samples are
      // reloaded at the end.
      copy->stateFlags &= ~Zone::kSampleUnloaded;
      // 0 means the program did not take the zone, so it is still ours to release.
      if (target->addZone(copy) == 0) {
        cmRelease(copy);
        continue;
      }
      copy->setSelected(true);
      // The source goes only after its copy was placed, so a failed add loses nothing. A zone
      // without a parent, as in a pack read from text, has no program to be removed from.
      if (!options.keepSourceZones && zone->parent) {
        // The parent is kept in a local because the zone must not be used once it has been
        // removed.
        ProgramNode* source = zone->parent;
        source->removeZone(zone, true);
        if (options.instrument) options.instrument->programEdited(source, false);
      }
    }
  }
  // Done once after the loop, so that the samples are not reloaded for each zone.
  target->reloadSamples(false, false);
  if (options.instrument) options.instrument->programEdited(target, true);
  return true;
}

// ---- Conversions -------------------------------------------------------------------------------

namespace import_items {
namespace {

// Takes over the list: an empty one is released here, so callers hand on either a filled list or
// null.
ImportItems* nonEmpty(ImportItems* list) {
  if (list && list->count() > 0) return list;
  cmRelease(list);
  return nullptr;
}

// Each data object that is an import item, and a path item for each folder node.
ImportItems* fromObjects(CmContainer& objects) {
  auto* list = new (std::nothrow) ImportItems;
  if (!list) return nullptr;
  CmAutoDelete<CmIterator> it(objects.newIterator());
  while (it && !it->done()) {
    // next both gives the object and moves on, so it is called exactly once in a round.
    CmObject* object = it->next();
    if (!object) continue;
    // Folders are tested first and brought in by path, so their files are read from disk at import
    // time. The continue keeps a folder from being added a second time as an item of its own.
    if (object->isKindOf("FolderNode")) {
      if (FPath* path = static_cast<BrowserNode*>(object)->getPath())
        if (auto* item = new (std::nothrow) PathImportItem(*path)) {
          list->getItems().add(item);
          item->release();
        }
      continue;
    }
    if (IImportItem* item = importItemOf(object)) {
      // Only the reference from the interface check is given back; the list holds the object
      // itself.
      item->release();
      list->getItems().add(object);
    }
  }
  return nonEmpty(list);
}

// One filter class serves four source types, and the kind selects the way of conversion. The kind
// must fit the source name given beside it in registerConverters. A conversion gives a new list,
// or null when nothing usable came out.
class ToImportItems : public UObjectFilter {
 public:
  enum Kind { kSelection, kPath, kPack, kText };
  ToImportItems(const char* source, Kind kind) : UObjectFilter(source, "ImportItems"), kind(kind) {}
  CmObject* clone() const override { return new (std::nothrow) ToImportItems(*this); }

  bool canConvert(CmObject* object) override {
    if (!object) return false;
    // Text is claimed only if it starts like an XML document, so that other dragged text is not
    // taken for sounds.
    if (kind == kText) return object->isKindOf("CmString") && isXmlText(static_cast<CmString*>(object)->text());
    return true;
  }
  CmObject* convert(CmObject* object) override {
    if (!object) return nullptr;
    switch (kind) {
      case kSelection:
        return object->isKindOf("GSelection") ? fromObjects(*static_cast<GSelection*>(object)) : nullptr;
      case kPath: {
        if (!object->isKindOf("FPath")) return nullptr;
        auto* list = new (std::nothrow) ImportItems;
        // If either allocation fails, the list is missing or stays empty, and nonEmpty turns both
        // into null.
        auto* item = list ? new (std::nothrow) PathImportItem(*static_cast<FPath*>(object)) : nullptr;
        if (item) {
          list->getItems().add(item);
          item->release();
        }
        return nonEmpty(list);
      }
      case kPack: {
        auto* list = new (std::nothrow) ImportItems;
        // The pack is already an import item, so it goes into the list as it is, without a copy.
        if (list) list->getItems().add(object);
        return nonEmpty(list);
      }
      case kText: {
        if (!object->isKindOf("CmString")) return nullptr;
        // The instrument is set only while importItemsFromDragData converts. At other times it is
        // null and the text gives no pack.
        CmRef<VstSamplesPack> pack(samplesPackFromText(static_cast<CmString*>(object)->text(), gDragInstrument));
        if (!pack) return nullptr;
        auto* list = new (std::nothrow) ImportItems;
        if (list) list->getItems().add(pack.get());
        return nonEmpty(list);
      }
    }
    return nullptr;
  }

  // Compares the first five characters without regard to case. A blank before the declaration
  // makes the text fail, as null does.
  static bool isXmlText(const char* text) { return text && strncasecmp(text, "<?xml", 5) == 0; }

 private:
  Kind kind;
};

bool registerOnce() { return registerConverters(); }
FInitializer gConvertersHook(&registerOnce, "PSelectionToImportItems", "UConverter");

}  // namespace

bool registerConverters() {
  UConverter* registry = UConverter::instance();
  // Without a registry nothing is registered, but the answer is still true; a later drag calls
  // this again.
  if (!registry) return true;
  // Once a registry: the start-up hook and the first drag may both ask.
  CmAutoDelete<CmIterator> it(registry->getConverters().newIterator());
  // All four filters are added together below, so finding one of them means that the others are
  // there too.
  while (it && !it->done())
    if (dynamic_cast<ToImportItems*>(it->next())) return true;
  registry->addConverter(new ToImportItems("GTreeSelection", ToImportItems::kSelection));
  registry->addConverter(new ToImportItems("FNPath", ToImportItems::kPath));
  registry->addConverter(new ToImportItems("VstSamplesPack", ToImportItems::kPack));
  registry->addConverter(new ToImportItems("CmString", ToImportItems::kText));
  return true;
}

// Reads the text into a temporary program, then moves its zones into a pack that owns them. Null
// if the text is no XML, the instrument has no sample manager, reading fails or the program has no
// zones.
VstSamplesPack* samplesPackFromText(const char* text, SamplerInstrument* instrument) {
  if (!ToImportItems::isXmlText(text) || !instrument || !instrument->getSampleManager()) return nullptr;
  CmRef<ProgramNode> program(new (std::nothrow) ProgramNode(instrument->getSampleManager()));
  if (!program || !program->readBankXml(text, 0, nullptr, 0) || program->getZoneCount() == 0) return nullptr;
  auto* pack = new (std::nothrow) VstSamplesPack;
  if (!pack) return nullptr;
  while (program->getZoneCount() > 0) {
    // Takes the first zone each time, because every removal moves the others down; the loop ends
    // when the count reaches 0.
    Zone* zone = program->zoneAt(0);
    // The zone must survive leaving the program, since the pack takes it over. Clearing the parent
    // afterwards keeps a later import from treating it as part of a program that no longer exists.
    program->removeZone(zone, false);
    zone->parent = nullptr;
    pack->addZone(zone);
  }
  // Set once the zones have changed hands: from here the destructor of the pack gives them back.
  pack->setOwning(true);
  program->clear(false);
  return pack;
}

ProgramNode* targetOf(const ImportOptions& options) {
  // A program chosen explicitly wins over the current one. The result can be null, which the
  // callers check.
  if (options.targetProgram) return options.targetProgram;
  // Every node of the program tree is a program: the current one takes the sounds.
  return options.instrument ? options.instrument->getCurrentProgram() : nullptr;
}

// ---- Key mapping -------------------------------------------------------------------------------

const char* mappingModeName(int32_t mode) { return KeyboardImportOptions::modeName(mode); }

void tooltipForOptions(const ImportOptions& options, CmStr& out) {
  KeyboardImportOptions shown;
  shown.mappingMode = options.mappingMode;
  shown.keysPerSample = options.keysPerSample;
  shown.lowKey = options.keyRange.lowKey;
  shown.highKey = options.keyRange.highKey;
  shown.describe(out);
}

// Lays out the keys of the target according to the mapping mode. A mode without a case, such as
// the -1 that importFiles sets, leaves the key layout as it is, but the root key step and the edit
// notice still follow.
void applyMapping(ProgramNode* target, const ImportOptions& options) {
  if (!target) return;
  const ImportOptions::KeyRange& k = options.keyRange;
  switch (options.mappingMode) {
    case 0:
      // At least one key is used for a sample: a setting of 0 or less is raised to 1.
      target->mapChromatic(k.lowKey, std::max(1, options.keysPerSample), false);
      target->fillGaps(1, false);
      break;
    case 3:
      target->mapOnWhiteKeys(k.lowKey, false);
      target->fillGaps(1, false);
      break;
    case 4:
      target->mapOnBlackKeys(k.lowKey, false);
      target->fillGaps(1, false);
      break;
    case 5:
      // The bounds may come in either order: a low key of 72 with a high key of 60 gives the range
      // 60 to 72. The velocities are ordered in the same way.
      target->setRanges(ZoneRange(std::min(k.lowKey, k.highKey), std::max(k.lowKey, k.highKey),
                                  std::min(k.lowVelocity, k.highVelocity), std::max(k.lowVelocity, k.highVelocity)),
                        false);
      break;
    case 6:
      // The full velocity span of 0 to 127 is passed, whatever velocities the options hold.
      target->mapVelocity(ZoneRange(k.lowKey, k.highKey, 0, 127), false);
      break;
    default:
      break;
  }
  if (!options.useRootKey) target->setRootKeys(0, false);
  if (options.instrument) options.instrument->programEdited(target, false);
}

// ---- Handlers ----------------------------------------------------------------------------------

bool importBanks(ImportList& pending, ImportList& remaining, ImportOptions& options) {
  (void)remaining;
  // Loads the first bank found and ignores the other items. Without a bank or an instrument the
  // answer is false and nothing was touched.
  for (int32_t i = 0; i < pending.count(); ++i) {
    CmObject* item = pending.at(i);
    if (!item || !item->isKindOf("VstBankNode") || !options.instrument) continue;
    UController* controller = UController::instance;
    // The earlier state is put back after loading, so a wait cursor that was already showing stays
    // on.
    const bool waiting = controller && controller->isWaitCursor();
    if (controller) controller->setWaitCursor(true);
    const VstPath path(static_cast<VstBankNode*>(item)->pathText());
    options.instrument->loadBankFile(path, nullptr);
    if (controller) controller->setWaitCursor(waiting);
    // The bank replaces everything: nothing else of the drop goes on.
    return true;
  }
  return false;
}

// Loads the first patch into the target program and each later one into the sibling that follows.
// When there is no further sibling, the user is told and the import stops.
bool importPatches(ImportList& pending, ImportList& remaining, ImportOptions& options) {
  const std::vector<CmObject*> patches = sortOut(pending, remaining, isPatchInFile);
  SamplerInstrument* instrument = options.instrument;
  ProgramNode* t = targetOf(options);
  if (!instrument || !t) return false;
  bool placedWithoutStepping = false;
  const bool stepping = true;
  for (CmObject* object : patches) {
    ProgramNode* program = static_cast<VstPatchNode*>(object)->loadProgram();
    // A patch that cannot be loaded is skipped without using up a program: the next one goes to
    // the same place.
    if (!program) continue;
    ProgramNode* g = t->getParent();
    ProgramNode* q = t;
    if (options.newFolderPerItem)
      q = t->createChild();
    else if (placedWithoutStepping && g)
      q = g->createChild();
    if (!q) continue;
    if (options.merge) {
      // Merging adds to what the program holds, while the other branch replaces it. After
      // replacing the current program the editor is told at once.
      q->mergeFrom(program, 0, true);
    } else {
      q->copyFrom(program);
      if (q == instrument->getCurrentProgram()) tellEditor(instrument, InstrumentEditorInterface::kPartProgramChanged);
    }
    q->reloadSamples(false, false);
    instrument->programEdited(q, true);
    if (!stepping) {
      placedWithoutStepping = true;
      continue;
    }
    t = g ? g->nextSibling(q) : nullptr;
    if (!t) {
      editor_texts::notify("No more Varnix programs available!");
      return false;
    }
  }
  return true;
}

// Adds a clone of each sample node's zone to the target. The zone itself stays with its node, and
// unlike a pack import nothing is ever removed from the source.
bool importSampleNodes(ImportList& pending, ImportList& remaining, ImportOptions& options) {
  const std::vector<CmObject*> nodes =
      sortOut(pending, remaining, [](const CmObject& item) { return item.isKindOf("VstSampleNode"); });
  ProgramNode* target = targetOf(options);
  if (!target) return false;
  for (CmObject* object : nodes) {
    Zone* zone = static_cast<VstSampleNode*>(object)->getZone();
    Zone* copy = zone ? zone->clone() : nullptr;
    if (!copy) continue;
    copy->stateFlags &= ~Zone::kSampleUnloaded;
    copy->setSelected(true);
    // The program did not take the clone, so it is released here.
    if (target->addZone(copy) == 0) cmRelease(copy);
  }
  target->reloadSamples(false, false);
  if (options.instrument) options.instrument->programEdited(target, true);
  return true;
}

// Sorts the pending files into audio and programs, asks the user where needed, checks the room for
// programs and leaves the loading to the editor. The answers go into the options, because
// importNow passes these to applyMapping afterwards.
bool importFiles(ImportList& pending, ImportList& remaining, ImportOptions& options) {
  std::vector<std::string> audio;
  std::vector<std::string> programs;
  bool hasProgramFile = false;
  bool hasAudio = false;
  for (int32_t i = 0; i < pending.count(); ++i) {
    CmObject* item = pending.at(i);
    const bool isAudio = item && item->isKindOf("AudioFileNode");
    const bool isProgram = item && (item->isKindOf("VstProgramNode") || item->isKindOf("Tamb4ScriptNode"));
    if (!isAudio && !isProgram) {
      remaining.add(item);
      continue;
    }
    FPath* path = static_cast<BrowserNode*>(item)->getPath();
    std::string text;
    // An item without a native path is left out altogether: it is not put into remaining either.
    if (!path || !nativeText(*path, text)) continue;
    // Set by the file's type, not by the class of its node, so a script file is loaded with the
    // programs without setting the flag.
    if (sameFileType(fileTypeOfPath(*path), browser_types::effectProgram())) hasProgramFile = true;
    hasAudio = hasAudio || isAudio;
    (isAudio ? audio : programs).push_back(text);
  }
  // Audio files always come before programs, whatever their order in the selection.
  std::vector<std::string> files = audio;
  files.insert(files.end(), programs.begin(), programs.end());
  if (files.empty()) return false;
  SamplerInstrument* instrument = options.instrument;
  ProgramNode* s = targetOf(options);
  if (!instrument || !s) return false;
  VarnixEditor* editor = editorOf(instrument);
  ImportOptions::KeyRange k = options.keyRange;
  ProgramNode* firstTarget = s;
  if (!options.noDialogs && editor) {
    // At most one dialog appears. A program file meeting a target with content asks about merging
    // and the slot; otherwise, if there is audio, the mapping is asked for. Cancelling either one
    // ends the import.
    if (hasProgramFile && editor_texts::hasContent(s)) {
      VarnixEditor::ImportChoice choice;
      choice.targetSlot = editor->slotOf(s->getTopProgram());
      if (!editor->askImportOptions(choice)) return false;
      options.merge = choice.mode == 1;
      // A slot without a program keeps the target found earlier.
      if (ProgramNode* chosen = instrument->programAt(choice.targetSlot)) s = chosen;
    } else if (hasAudio) {
      VarnixEditor::ImportMapping mapping;
      mapping.range = ZoneRange(k.lowKey, k.highKey, k.lowVelocity, k.highVelocity);
      // The dialog reads and stores "LastMappingMode" and "LastUseKeyRoot" of "import".
      if (!editor->askMapping(mapping)) return false;
      options.mappingMode = mapping.mode;
      options.useRootKey = mapping.useRootKey;
      k.lowKey = mapping.range.startKey;
      k.highKey = mapping.range.endKey;
    }
  }
  // Written back so that applyMapping uses the key range chosen in the dialog.
  options.keyRange = k;
  if (!editor) return false;
  if (hasProgramFile) {
    int32_t free = ProgramNode::kMaxChildren;
    // Room is counted only when merging: new folders go below the target itself, other programs
    // below its parent. Without merging, the number of files is compared with the full maximum.
    ProgramNode* m = options.merge ? (options.newFolderPerItem ? s : s->getParent()) : nullptr;
    if (m && m == s->getTopProgram()) {
      // Directly below the top program, only children with content count as used. Deeper down
      // every existing child takes up a place, so a parent with three children leaves three fewer
      // than the maximum.
      for (int32_t i = 0; i < m->getChildCount(); ++i) free -= editor_texts::hasContent(m->childAt(i)) ? 1 : 0;
    } else if (m && !m->isRootNode()) {
      free = ProgramNode::kMaxChildren - m->getChildCount();
    }
    const int32_t wanted = static_cast<int32_t>(programs.size());
    if (free < wanted) {
      char text[256];
      std::snprintf(text, sizeof text,
                    editor_texts::tr("Not enough Varnix programs available!\nYou are trying to load %d programs, but only "
                                     "%d folders are available!"),
                    static_cast<int>(wanted), static_cast<int>(free));
      // Any answer but the first button ends here with nothing loaded, and the items count as
      // handled.
      if (editor_texts::askText3(text, "Continue anyway", "Cancel", nullptr) != 1) return true;
    }
  }
  VarnixEditor::ImportMapping mapping;
  mapping.range = ZoneRange(k.lowKey, k.highKey, k.lowVelocity, k.highVelocity);
  // The loader gets no negative mode: -1 becomes 0, and so does any mode when there is no audio
  // file.
  mapping.mode = hasAudio ? std::max(0, options.mappingMode) : 0;
  mapping.useRootKey = options.useRootKey;
  (void)firstTarget;
  const bool result = editor->importFiles(s, files, mapping, !options.merge, options.newFolderPerItem);
  if (hasProgramFile) instrument->programEdited(s, true);
  // One key a file with the files' own root keys is what the loader laid out already.
  if (hasAudio && options.useRootKey && options.mappingMode < 5 && options.keysPerSample == 1) options.mappingMode = -1;
  return result;
}

}  // namespace import_items

// ---- Drag data and selections ------------------------------------------------------------------

ImportItems* importItemsFromDragData(UDataPackage& data, SamplerInstrument* instrument) {
  // Repeated for every drag, which costs little: once the filters are found, nothing is added.
  import_items::registerConverters();
  auto* list = new (std::nothrow) ImportItems;
  if (!list) return nullptr;
  // Bank texts are read for this instrument, and only while this drag converts.
  gDragInstrument = instrument;
  for (int32_t i = 0; i < data.count(); ++i) {
    // The conversion gives a list of its own, released after its items are shared with the
    // collecting one. An object that does not convert adds nothing.
    CmObject* converted = data.getObject(i, "ImportItems");
    if (auto* items = dynamic_cast<ImportItems*>(converted)) list->addAll(*items);
    cmRelease(converted);
  }
  // Cleared as soon as the loop ends, so that later conversions cannot reach an instrument that
  // may be gone.
  gDragInstrument = nullptr;
  return import_items::nonEmpty(list);
}

// Goes straight to the objects without the converters, so no text is read and no instrument is
// needed.
ImportItems* importItemsFromSelection(GSelection& selection) { return import_items::fromObjects(selection); }
