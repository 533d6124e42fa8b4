/*
 * Numbers and manages presets in a tree of banks, and backs such a tree with preset lists from a
 * shared pool. A bank's own presets come before those of its sub-banks, and global indexes run
 * through the tree in that order, in both directions of the conversion. A host bank fetches its
 * list by bank ID when it is first needed and mirrors the list's sub-lists as child banks. Those
 * children are derived from the list and not stored, so they are rebuilt after loading. Presets
 * are recognised by their archived content, not by object identity.
 */
#include "host/PPresetBank.h"

#include <cstring>

#include "framework/core/CmContainer.h"
#include "framework/core/FBinaryArchive.h"
#include "framework/core/FClassArchive.h"
#include "framework/persistence/FPreset.h"
#include "framework/persistence/FPresetPool.h"
#include "framework/runtime/FMemoryStream.h"
#include "host/PDeviceNode.h"
#include "host/PPresetChoiceValue.h"

CM_DEFINE_CLASS(FAttribPreset, FAttributes)
CM_DEFINE_ABSTRACT_CLASS(PPresetBank, FNode)
CM_DEFINE_CLASS(PHostPresets, PPresetBank)

namespace {
constexpr const char* kUnnamedPreset = "Preset";

// Children of other kinds give null, which lets the index walks below pass over them.
PPresetBank* asBank(FNode* node) {
  return node && node->isKindOf("PPresetBank") ? static_cast<PPresetBank*>(node) : nullptr;
}

// The tagged class-archive bytes of an object; false when it cannot be written. The preset files
// keep an attribute set's entries and not its class, so attribute sets are compared as plain ones.
bool archiveBytes(CmObject& object, FMemoryStream& stream) {
  FClassArchive archive(&stream, true);
  if (!object.isKindOf("FAttributes")) return archive.writeObject(&object, false) && archive.getError() == 0;
  FAttributes plain;
  if (!plain.copyFrom(static_cast<FAttributes&>(object))) return false;
  return archive.writeObject(&plain, false) && archive.getError() == 0;
}
}  // namespace

FAttribPreset::~FAttribPreset() { changed(2); }

// --- PPresetBank -------------------------------------------------------------------------------

PPresetBank::PPresetBank(const PPresetBank& other)
    : FNode(other), changePosition(other.changePosition), changeCount(other.changeCount), reserved(other.reserved) {}

PPresetBank::~PPresetBank() { changed(2); }

bool PPresetBank::rename(const char* text) {
  if (canRename()) setName(text);
  return true;
}

// Applies nothing itself: it moves the node's preset choice to the recalled preset. The choice
// counts presets over the whole tree, hence the conversion to a global index. A negative index is
// accepted and changes nothing.
bool PPresetBank::recallPreset(int32_t index, PDeviceNode* node) {
  if (index < 0) return true;
  if (node) {
    if (PPresetChoiceValue* value = node->getPresetValue()) value->setValue(getGlobalIndex(index));
  }
  return true;
}

bool PPresetBank::beforeApply(int32_t index, PDeviceNode* node) {
  return node && node->beforePresetApply(index, nullptr);
}

bool PPresetBank::afterApply(int32_t index, PDeviceNode* node) {
  return node && node->afterPresetApply(index, nullptr);
}

bool PPresetBank::deletePresets(CmContainer& presets) {
  if (presets.count() == 0) return false;
  bool ok = true;
  CmAutoDelete<CmIterator> walk(presets.newIterator());
  while (walk && !walk->done()) {
    CmObject* preset = walk->next();
    if (preset == nullptr || !preset->isKindOf("FAttributes")) continue;
    const int32_t index = indexOfPreset(preset);
    // The deletion stands before "&& ok", so one failure does not keep the remaining presets from
    // being deleted. The index is searched anew for each preset, because earlier deletions may
    // have shifted it.
    if (index >= 0) ok = deletePreset(index) && ok;
  }
  return ok;
}

int32_t PPresetBank::countAllPresets() {
  int32_t total = countPresets();
  for (int32_t i = 0; i < countChildren(); ++i) {
    if (PPresetBank* sub = asBank(getChild(i))) total += sub->countAllPresets();
  }
  return total;
}

// Adds up everything that comes before this bank. If the root has 2 presets and its sub-banks A
// and B have 3 and 4, A starts at 2 and B at 5. A bank without a parent bank starts at 0.
int32_t PPresetBank::getFirstGlobalIndex() {
  PPresetBank* owner = asBank(getParent());
  if (owner == nullptr) return 0;
  int32_t first = owner->getFirstGlobalIndex() + owner->countPresets();
  for (int32_t i = 0; i < owner->countChildren(); ++i) {
    FNode* sibling = owner->getChild(i);
    if (sibling == this) break;
    if (PPresetBank* bank = asBank(sibling)) first += bank->countAllPresets();
  }
  return first;
}

int32_t PPresetBank::getGlobalIndex(int32_t local) {
  return local >= 0 && local < countPresets() ? getFirstGlobalIndex() + local : -1;
}

// The reverse of getGlobalIndex, and it has to walk in the same order. In a root with 2 presets
// and sub-banks of 3 and 4, global 6 passes the first 5 and becomes local 1 of the second
// sub-bank. When nothing is found, bank and local are left untouched.
bool PPresetBank::findGlobalIndex(int32_t global, PPresetBank*& bank, int32_t& local) {
  if (global < 0) return false;
  const int32_t own = countPresets();
  if (global < own) {
    bank = this;
    local = global;
    return true;
  }
  int32_t sum = own;
  for (int32_t i = 0; i < countChildren(); ++i) {
    PPresetBank* sub = asBank(getChild(i));
    if (sub == nullptr) continue;
    const int32_t total = sub->countAllPresets();
    if (global < sum + total) return sub->findGlobalIndex(global - sum, bank, local);
    sum += total;
  }
  return false;
}

// --- PHostPresets ------------------------------------------------------------------------------

PHostPresets::PHostPresets(const char* text, int32_t type, const char* id, FNode* parentNode)
    : PPresetBank(text, parentNode), storageType(type), bankID(id) {}

// A sub-bank borrows the list from its parent's list and shares the parent's bank ID. Building its
// own sub-banks in turn carries the mirror down to the deepest sub-list.
PHostPresets::PHostPresets(const PHostPresets& parentBank, FPresetList* subList)
    : storageType(parentBank.storageType), bankID(parentBank.bankID), presetList(subList) {
  if (subList) setName(subList->getName().text());
  buildSubBanks();
}

// The copy finds its own list again by the bank ID: the list's user count is per bank.
PHostPresets::PHostPresets(const PHostPresets& other)
    : PPresetBank(other), storageType(other.storageType), bankID(other.bankID) {}

PHostPresets::~PHostPresets() { forgetList(); }

void PHostPresets::forgetList() {
  // A list taken from the pool is given back; one borrowed from a parent's list is not. With the
  // pointer cleared, the next getPresetList looks the list up again under the bank ID of that
  // moment.
  if (presetList && ownsList) presetList->releaseList();
  presetList = nullptr;
  ownsList = false;
}

// A bank ID names one folder below the presets folder; a stored tree is outside data, so an ID
// that would reach another folder gets no list at all.
static bool isFolderName(const CmStr& id) {
  // "Synths" passes; "../Synths" and "C:" do not.
  if (id.isEmpty() || id == "." || id == "..") return false;
  return id.findChar('/') < 0 && id.findChar('\\') < 0 && id.findChar(':') < 0;
}

// A failed lookup is not remembered, so the next call tries again. Callers have to expect null and
// treat it as an empty bank.
FPresetList* PHostPresets::getPresetList() {
  if (presetList == nullptr && isFolderName(bankID)) {
    presetList = FPresetPool::instance().getPresetList(bankID.text(), FPresetList::kFolder, nullptr);
    ownsList = presetList != nullptr;
  }
  return presetList;
}

void PHostPresets::buildSubBanks() {
  // Runs backwards, because removing a child moves those after it. Children of other kinds stay
  // where they are.
  for (int32_t i = countChildren() - 1; i >= 0; --i) {
    FNode* child = getChild(i);
    if (child && child->isKindOf("PHostPresets")) {
      removeChild(child);
      child->release();
    }
  }
  FPresetList* list = getPresetList();
  if (list == nullptr) return;
  for (int32_t i = 0; i < list->countSubLists(); ++i) {
    FPresetList* sub = list->getSubList(i);
    if (sub == nullptr) continue;
    auto* bank = new (std::nothrow) PHostPresets(*this, sub);
    // A bank the tree did not accept has no other owner and is released at once.
    if (bank && !addChild(bank)) bank->release();
  }
}

int32_t PHostPresets::countPresets() {
  FPresetList* list = getPresetList();
  return list ? list->countPresets() : 0;
}

const char* PHostPresets::getPresetName(int32_t index) {
  FPresetList* list = getPresetList();
  const char* text = list ? list->getPresetName(index) : nullptr;
  return text ? text : "";
}

// Finds the name through the content, so an equal copy of a stored preset gets it too.
const char* PHostPresets::getNameOfPreset(CmObject* preset) {
  const int32_t index = indexOfPreset(preset);
  return index >= 0 ? getPresetName(index) : nullptr;
}

// The caller receives a reference to release, whatever kind the list is. That is also why an
// object of the wrong kind can be released here before null is returned.
CmObject* PHostPresets::getPresetObject(int32_t index) {
  FPresetList* list = getPresetList();
  CmObject* object = list ? list->getPresetObject(index) : nullptr;
  if (object == nullptr) return nullptr;
  if (list->getStorageKind() != FPresetList::kFolder) object->addRef();  // memory lists lend theirs
  if (!object->isKindOf("FAttributes")) {
    object->release();
    return nullptr;
  }
  return object;
}

// Each step is called before its result is combined with the earlier ones, so afterApply runs even
// if the restore failed and the node is not left between the two. The index is -1 because only the
// object is known here.
bool PHostPresets::applyPreset(CmObject* preset, PDeviceNode* node) {
  if (preset == nullptr || !preset->isKindOf("FAttributes")) return false;
  bool ok = beforeApply(-1, node);
  ok = (node && node->restoreSnapshot(*static_cast<FAttributes*>(preset))) && ok;
  ok = afterApply(-1, node) && ok;
  return ok;
}

bool PHostPresets::recallPreset(int32_t index, PDeviceNode* node) {
  if (node == nullptr) return false;
  CmRef<CmObject> preset(getPresetObject(index));
  if (!preset) return false;
  if (!applyPreset(preset.get(), node)) return false;
  // Reached only after the preset was applied, so a failed recall leaves the node's choice on the
  // previous preset.
  return PPresetBank::recallPreset(index, node);
}

// The result is the caller's to release in both cases: a device node gives a new snapshot, while
// an attribute set is returned itself with one more reference, not copied.
CmObject* PHostPresets::createPresetObject(CmObject* source) {
  if (source == nullptr) return nullptr;
  if (source->isKindOf("PDeviceNode")) {
    auto* preset = new (std::nothrow) FAttribPreset;
    if (preset == nullptr) return nullptr;
    if (!static_cast<PDeviceNode*>(source)->takeSnapshot(*preset, nullptr)) {
      preset->release();
      return nullptr;
    }
    return preset;
  }
  if (source->isKindOf("FAttributes")) {
    source->addRef();
    return source;
  }
  return nullptr;
}

bool PHostPresets::savePreset(CmObject* source, const char* presetName) {
  FPresetList* list = getPresetList();
  if (source == nullptr || list == nullptr) return false;
  pendingName = presetName;
  CmRef<CmObject> preset(createPresetObject(source));
  // The name is read back from pendingName after the preset object has been created. A null or
  // empty name becomes "Preset".
  const char* chosen = pendingName && pendingName[0] ? pendingName : kUnnamedPreset;
  if (preset) list->addPreset(preset.get(), chosen, true, -1);
  // The pointer belongs to the caller and is kept no longer than this call.
  pendingName = nullptr;
  return true;
}

bool PHostPresets::overwritePreset(int32_t index, CmObject* source, const char* presetName) {
  // If the deletion fails nothing is saved, so no second copy appears beside the old preset. The
  // old index is not handed on to the new one.
  return deletePreset(index) && savePreset(source, presetName);
}

bool PHostPresets::deletePreset(int32_t index) {
  FPresetList* list = getPresetList();
  return list && list->removePreset(index);
}

// Compares archived bytes, since getPresetObject need not return the same object twice. The first
// of several equal presets wins. A stored preset that cannot be read or archived is passed over,
// and the others keep their indexes.
int32_t PHostPresets::indexOfPreset(CmObject* preset) {
  if (preset == nullptr) return -1;
  FMemoryStream wanted;
  if (!archiveBytes(*preset, wanted)) return -1;
  const int32_t count = countPresets();
  for (int32_t i = 0; i < count; ++i) {
    CmRef<CmObject> stored(getPresetObject(i));
    if (!stored) continue;
    FMemoryStream bytes;
    if (!archiveBytes(*stored, bytes)) continue;
    if (bytes.getSize() == wanted.getSize() &&
        std::memcmp(bytes.getBuffer(), wanted.getBuffer(), static_cast<size_t>(wanted.getSize())) == 0)
      return i;
  }
  return -1;
}

// The sub-list is created first and the bank is then built around it, just as buildSubBanks does
// for sub-lists that already exist.
PPresetBank* PHostPresets::createSubBank(const char* text) {
  FPresetList* list = getPresetList();
  if (list == nullptr) return nullptr;
  FPresetList* sub = list->addSubList(text);
  if (sub == nullptr) return nullptr;
  auto* bank = new (std::nothrow) PHostPresets(*this, sub);
  if (bank == nullptr) return nullptr;
  if (!addChild(bank)) {
    bank->release();
    return nullptr;
  }
  return bank;
}

bool PHostPresets::storeAttributes(FAttributes& attributes) const {
  attributes.setCmString("Bank Name", getName());
  attributes.setInt64("Storage Type", storageType);
  attributes.setCmString("Bank ID", bankID);
  return true;
}

// A missing name becomes empty, while a missing storage type or bank ID keeps its present value.
bool PHostPresets::loadAttributes(FAttributes& attributes) {
  CmStr text;
  assignNameDirectly(attributes.queryString("Bank Name", text) ? text.text() : "");
  int32_t type = 0;
  if (attributes.queryInt32("Storage Type", type)) storageType = type;
  if (attributes.queryString("Bank ID", text) && text.compareString(bankID, kCmCaseSensitive) != 0) {
    // The current list belongs to the old ID. If it were kept, getPresetList would go on returning
    // it and the sub-banks below would be built from the wrong list.
    forgetList();
    bankID.assign(text.text());
  }
  buildSubBanks();
  return true;
}

bool PHostPresets::storeToArchive(FBinaryArchive& archive) const {
  FStream* stream = archive.getStream();
  if (stream == nullptr) return false;
  // A version number of 0 leads, followed by name, storage type and bank ID; loadFromArchive reads
  // them in exactly this order.
  stream->writeInt32(0);
  getName().writeTo(*stream);
  stream->writeInt32(storageType);
  bankID.writeTo(*stream);
  return archive.getError() == 0;
}

bool PHostPresets::loadFromArchive(FBinaryArchive& archive) {
  FStream* stream = archive.getStream();
  if (stream == nullptr) return false;
  int32_t version = 0;
  if (!stream->readInt32(version) || version >= kFirstUnknownVersion) return false;
  CmCharString storedName;
  CmCharString storedID;
  int32_t type = 0;
  // All fields are read into locals first, so a stream that ends early leaves the bank as it was.
  if (!storedName.readFrom(*stream) || !stream->readInt32(type) || !storedID.readFrom(*stream)) return false;
  setName(storedName.text());
  storageType = type;
  if (storedID.compareString(bankID, kCmCaseSensitive) != 0) forgetList();
  bankID = storedID;
  buildSubBanks();
  return true;
}
