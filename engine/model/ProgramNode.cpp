// ProgramNode: the tree's data, its zone list and children, and the zone walk.
#include "engine/model/ProgramNode.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "engine/dsp/KeyCycleTable.h"
#include "engine/model/ModelHost.h"
#include "engine/model/ProgramList.h"
#include "engine/model/SampleManager.h"
#include "engine/model/VoiceGroupRecord.h"
#include "engine/model/VsUserParamSet.h"
#include "engine/model/Zone.h"
#include "framework/core/CmStr.h"

namespace {

// Starting values of the first two value blocks, set by the constructor and again by
// resetToDefaults. A node made by createChild has them overwritten with its parent's.
constexpr double kBlock0[4] = {0.25, 1.0, 0.5, 1.0};
constexpr double kBlock1[4] = {0.0, 0.75, 0.005, 0.75};

// strncpy writes no terminator when the text fills the space, so the last byte is set by hand;
// longer names are cut to kNameSize - 1 characters.
void copyName(char* target, const char* text) {
  std::strncpy(target, text, ProgramNode::kNameSize - 1);
  target[ProgramNode::kNameSize - 1] = 0;
}

}  // namespace

// The instrument is reached through the manager, so a node without a manager has none, which is
// why its uses elsewhere test for null. The constructor links the node to its parent but does not
// enter it in the parent's child list; createChild does that.
ProgramNode::ProgramNode(SampleManager* manager, ProgramNode* parentNode, const char* text)
    : parent(parentNode),
      sampleManager(manager),
      instrument(manager != nullptr ? manager->getHost() : nullptr) {
  for (auto& block : valueBlocks) {
    block[0] = 0.0;
    block[1] = 0.0;
    block[2] = 1.0;
    block[3] = 1.0;
  }
  // The head of the chain: the parent's own head, or the parent itself when it heads one.
  if (parent != nullptr) root = parent->root != nullptr ? parent->root : parent;
  // The instrument may supply the record; without one, or when it gives none, the node makes a
  // plain record with the same limit. The entry can still end up null, and resetToDefaults allows
  // for that.
  for (VoiceGroupRecord*& list : voiceGroupLists) {
    list = instrument != nullptr ? instrument->createVoiceGroup(kDefaultVoiceLimit) : nullptr;
    if (list == nullptr) list = new (std::nothrow) VoiceGroupRecord(kDefaultVoiceLimit);
  }
  copyName(name, text != nullptr ? text : "Default");
  std::memcpy(valueBlocks[0], kBlock0, sizeof kBlock0);
  std::memcpy(valueBlocks[1], kBlock1, sizeof kBlock1);
  quickControls = new VsUserParamSet();
  if (quickControls != nullptr) quickControls->setDefaults();
}

ProgramNode::~ProgramNode() {
  // The instrument may be going too, so the node takes itself apart without telling it.
  delete quickControls;
  quickControls = nullptr;
  // The children cleared below climb with getTopProgram; with the parent cut off here that climb
  // ends at this node at the latest and never reaches one that may already be going.
  parent = nullptr;
  for (int32_t i = 0; i < zoneCount; ++i) {
    // The same choice is made wherever a zone leaves for good: through the manager when there is
    // one, else by releasing it directly.
    if (sampleManager != nullptr) {
      sampleManager->freeZone(zones[i]);
    } else {
      zones[i]->release();
    }
    zones[i] = nullptr;
  }
  zoneCount = 0;
  delete[] zones;
  zones = nullptr;
  zoneCapacity = 0;
  for (int32_t i = 0; i < childCount; ++i) {
    // Clearing before the release empties the child even if the release does not destroy it.
    children[i]->clear(false);
    children[i]->release();
    children[i] = nullptr;
  }
  childCount = 0;
  for (VoiceGroupRecord*& list : voiceGroupLists) {
    delete list;
    list = nullptr;
  }
  delete keyCycleTable;
  programList.publish(nullptr);
  // The instrument created both racks, so it also takes them back.
  if (instrument != nullptr) {
    instrument->destroyEffectRack(insertRack);
    instrument->destroyEffectRack(sendRack);
  }
}

// ---- Zones ----

void ProgramNode::renumberZones() {
  // Keeps orderIndex equal to the position in the array after every insertion and removal; addZone
  // relies on that ascending order to find a zone's place.
  for (int32_t i = 0; i < zoneCount; ++i) zones[i]->orderIndex = i;
}

// The room goes 0, 16, 32, 64 and on by doubling, up to kMaxZones. The old array is given up only
// after the copy, so a failed allocation leaves the node as it was.
bool ProgramNode::growZones() {
  if (zoneCapacity >= kMaxZones) return false;
  const int32_t capacity = std::min(kMaxZones, std::max(16, 2 * zoneCapacity));
  Zone** grown = new (std::nothrow) Zone*[static_cast<size_t>(capacity)]();
  if (grown == nullptr) return false;
  if (zoneCount > 0) std::memcpy(grown, zones, sizeof(Zone*) * static_cast<size_t>(zoneCount));
  delete[] zones;
  zones = grown;
  zoneCapacity = capacity;
  return true;
}

// Puts the zone before the first one whose orderIndex is not lower, or at the end. With three
// zones at 0, 1 and 2, a new one with index 1 lands at 1 and the old 1 and 2 become 2 and 3.
// Returns the new count, the index of a zone that is already here, or 0 when the zone is null or
// there is no room.
int32_t ProgramNode::addZone(Zone* zone) {
  if (zone == nullptr || zoneCount >= kMaxZones) return 0;
  const int32_t present = indexOfZone(zone);
  if (present >= 0) return present;
  if (zoneCount >= zoneCapacity && !growZones()) return 0;
  // Set only once there is room, so a refused zone keeps the parent it had.
  zone->parent = this;
  // Only a node with the setting on passes it down; otherwise the zone keeps its own.
  if (keepInMemory) zone->setKeepInMemory(true);
  int32_t at = zoneCount;
  for (int32_t i = 0; i < zoneCount; ++i) {
    if (zones[i] != nullptr && zones[i]->orderIndex >= zone->orderIndex) {
      at = i;
      break;
    }
  }
  // The ranges overlap, hence memmove; the room check above made sure of the one slot past the
  // end.
  std::memmove(&zones[at + 1], &zones[at], sizeof(Zone*) * static_cast<size_t>(zoneCount - at));
  zones[at] = zone;
  ++zoneCount;
  renumberZones();
  return zoneCount;
}

// Without `release` the zone is only taken out of the array and stays alive, which moveZone builds
// on, and the remaining count is returned. With it the zone is given up and the result is 0. A
// zone that is not here changes nothing.
int32_t ProgramNode::removeZone(Zone* zone, bool release) {
  const int32_t at = indexOfZone(zone);
  if (at < 0) return zoneCount;
  std::memmove(&zones[at], &zones[at + 1], sizeof(Zone*) * static_cast<size_t>(zoneCount - at - 1));
  --zoneCount;
  zones[zoneCount] = nullptr;
  renumberZones();
  if (!release) return zoneCount;
  // No part may look the zone up once it is gone (the tables are rebuilt after the edit).
  if (instrument != nullptr) instrument->clearProgramMaps(getTopProgram());
  // The instrument has to let go of its current zone before that zone is freed, or it would keep a
  // dangling pointer.
  if (instrument != nullptr && instrument->currentZone() == zone) instrument->setCurrentZone(nullptr);
  if (sampleManager != nullptr) {
    sampleManager->freeZone(zone);
  } else {
    zone->release();
  }
  return 0;
}

// Empties the node but keeps the array and its capacity for later zones.
void ProgramNode::removeAllZones(bool notify) {
  if (instrument != nullptr) instrument->clearProgramMaps(getTopProgram());
  Zone* current = instrument != nullptr ? instrument->currentZone() : nullptr;
  const int32_t count = zoneCount;
  // Set to 0 before the first zone goes, so code called back from the loop finds no zones here
  // instead of half-freed ones.
  zoneCount = 0;
  bool holdsCurrent = false;
  for (int32_t i = 0; i < count; ++i) {
    Zone* zone = zones[i];
    zones[i] = nullptr;
    // The instrument's current zone is put off until the others are gone; it must be deselected
    // before it is freed.
    if (zone == current) {
      holdsCurrent = true;
      continue;
    }
    if (notify && instrument != nullptr) instrument->zoneChanged(zone);
    if (sampleManager != nullptr) {
      sampleManager->freeZone(zone);
    } else {
      zone->release();
    }
  }
  // Needs no null check on the instrument: addZone takes no null zones, so a zone can match
  // `current` only when an instrument gave one.
  if (holdsCurrent) {
    instrument->setCurrentZone(nullptr);
    if (notify) instrument->zoneChanged(current);
    if (sampleManager != nullptr) {
      sampleManager->freeZone(current);
    } else {
      current->release();
    }
  }
}

// The position counts in the list without the zone. Moving A to 2 in A, B, C, D first leaves B, C,
// D at 0 to 2, then puts A before D: B, C, A, D. A position past the end means last, and a zone
// that was not in this node is simply added.
void ProgramNode::moveZone(Zone* zone, int32_t position) {
  if (zone == nullptr) return;
  removeZone(zone, false);
  zone->orderIndex = position;
  addZone(zone);
}

int32_t ProgramNode::totalZoneCount() const {
  int32_t total = zoneCount;
  for (int32_t i = 0; i < childCount; ++i) total += children[i]->totalZoneCount();
  return total;
}

// Counts length times frame size for zones that have a sample; a zone without one adds nothing,
// and a stream held by two zones would count twice.
int64_t ProgramNode::sampleSize(bool includeChildren) const {
  int64_t bytes = 0;
  for (int32_t i = 0; i < zoneCount; ++i) {
    const SampleStream* sample = zones[i]->sample;
    if (sample != nullptr) bytes += sample->getLength() * sample->getFrameSize();
  }
  if (includeChildren) {
    for (int32_t i = 0; i < childCount; ++i) bytes += children[i]->sampleSize(true);
  }
  return bytes;
}

int32_t ProgramNode::indexOfZone(const Zone* zone) const {
  if (zone == nullptr) return -1;
  for (int32_t i = 0; i < zoneCount; ++i) {
    if (zones[i] == zone) return i;
  }
  return -1;
}

// Numbers the zones of the subtree with the children's first and the node's own last, the order
// ZoneIterator follows. With children of 3 and 2 zones, index 4 is zone 1 of the second child and
// index 6 is zone 1 of this node.
Zone* ProgramNode::zoneAtFlatIndex(int32_t index) const {
  for (int32_t i = 0; i < childCount; ++i) {
    const ProgramNode* child = children[i];
    if (child == nullptr || index < 0) return nullptr;
    const int32_t count = child->totalZoneCount();
    if (index < count) return child->zoneAtFlatIndex(index);
    index -= count;
  }
  return zoneAt(index);
}

// Prefers the node's own zones to those of its children, unlike the flat numbering, so the result
// need not be the zone at flat index 0.
Zone* ProgramNode::firstZone(bool searchChildren) const {
  if (zoneCount > 0) return zones[0];
  if (!searchChildren) return nullptr;
  for (int32_t i = 0; i < childCount && children[i] != nullptr; ++i) {
    if (Zone* zone = children[i]->firstZone(true)) return zone;
  }
  return nullptr;
}

// Works in two ways. Without `out` it returns the first zone whose key range holds the key and
// sets count to 1. With `out` it appends from count on, so the caller has to set count beforehand,
// and null then means that every match fitted; a returned zone is the first one for which there
// was no room.
Zone* ProgramNode::findZonesAtKey(int32_t key, int32_t& count, Zone** out, int32_t capacity,
                                  bool searchChildren) const {
  for (int32_t i = 0; i < zoneCount; ++i) {
    Zone* zone = zones[i];
    if (key < zone->startKey || key > zone->endKey) continue;
    if (out == nullptr) {
      count = 1;
      return zone;
    }
    if (count >= capacity) return zone;
    out[count++] = zone;
  }
  if (!searchChildren) return nullptr;
  for (int32_t i = 0; i < childCount; ++i) {
    // A zone coming back from a child ends the whole search, either as the single match or as the
    // sign that the table is full.
    if (Zone* stopped = children[i]->findZonesAtKey(key, count, out, capacity, true)) return stopped;
  }
  return nullptr;
}

// Only widens the range it is given, so the caller chooses the start: from low 127 and high 0,
// zones at 36 to 60 and 48 to 72 give 36 and 72. A subtree without zones leaves both untouched.
void ProgramNode::getKeyExtent(int32_t& low, int32_t& high) const {
  for (int32_t i = 0; i < childCount; ++i) children[i]->getKeyExtent(low, high);
  for (int32_t i = 0; i < zoneCount; ++i) {
    if (zones[i]->startKey < low) low = zones[i]->startKey;
    if (zones[i]->endKey > high) high = zones[i]->endKey;
  }
}

// One table is handed through the whole subtree, children before own zones. The walk itself does
// not clear it, so marks from several nodes add up in it.
void ProgramNode::markKeySwitchKeys(uint8_t* table) const {
  for (int32_t i = 0; i < childCount; ++i) children[i]->markKeySwitchKeys(table);
  for (int32_t i = 0; i < zoneCount; ++i) zones[i]->markKeySwitchKeys(table);
}

void ProgramNode::markTriggerKeys(uint8_t* table) const {
  for (int32_t i = 0; i < childCount; ++i) children[i]->markTriggerKeys(table);
  for (int32_t i = 0; i < zoneCount; ++i) zones[i]->markTriggerKeys(table);
}

bool ProgramNode::hasPositiveSendLevel() const {
  for (int32_t i = 0; i < childCount; ++i) {
    if (children[i]->hasPositiveSendLevel()) return true;
  }
  for (int32_t i = 0; i < zoneCount; ++i) {
    // A zone may have no levels at all; one that has them must provide four, as the loop reads
    // that many.
    const float* levels = zones[i]->sendLevels;
    if (levels == nullptr) continue;
    for (int32_t bus = 0; bus < 4; ++bus) {
      if (levels[bus] > 0.0f) return true;
    }
  }
  return false;
}

bool ProgramNode::hasNegativeOutput() const {
  for (int32_t i = 0; i < childCount; ++i) {
    if (children[i]->hasNegativeOutput()) return true;
  }
  for (int32_t i = 0; i < zoneCount; ++i) {
    if (zones[i]->output < 0) return true;
  }
  return false;
}

// ---- Children ----

ProgramNode* ProgramNode::createChild() {
  // The name follows the count, so the third child is "Folder 3"; after a removal a number can
  // come up again. A full node returns null.
  ProgramNode* child = nullptr;
  if (childCount < kMaxChildren) {
    char text[kNameSize];
    std::snprintf(text, sizeof text, "Folder %d", childCount + 1);
    child = new ProgramNode(sampleManager, this, text);
    if (child != nullptr) {
      children[childCount++] = child;
      child->root = root != nullptr ? root : this;
      // The child takes over the parent's first two blocks in place of the defaults its
      // constructor set.
      std::memcpy(child->valueBlocks[0], valueBlocks[0], sizeof valueBlocks[0]);
      std::memcpy(child->valueBlocks[1], valueBlocks[1], sizeof valueBlocks[1]);
    }
  }
  refreshQuickControls();
  return child;
}

// The previous child comes back unreleased and passes to the caller, or null for an index out of
// range. A null node leaves an empty slot, which has to be filled before a walk such as
// totalZoneCount, as that one uses each child unchecked.
ProgramNode* ProgramNode::replaceChildAt(int32_t index, ProgramNode* node) {
  if (index < 0 || index >= childCount) return nullptr;
  ProgramNode* previous = children[index];
  children[index] = node;
  if (node != nullptr) {
    node->parent = this;
    node->root = root != nullptr ? root : this;
  }
  return previous;
}

void ProgramNode::removeChild(ProgramNode* child) {
  // The root refuses: its programs leave through the instrument's own program slots.
  if (child == nullptr || child->isRootNode() || isRootNode()) return;
  const int32_t at = indexOfChild(child);
  if (at >= 0) {
    std::memmove(&children[at], &children[at + 1], sizeof(ProgramNode*) * static_cast<size_t>(childCount - at - 1));
    --childCount;
    children[childCount] = nullptr;
    // The maps are cleared while the child still exists, since they may refer to zones in its
    // subtree.
    if (instrument != nullptr) instrument->clearProgramMaps(getTopProgram());
    child->release();
  }
  refreshQuickControls();
}

void ProgramNode::removeAllChildren(bool notify) {
  const int32_t count = childCount;
  for (int32_t i = 0; i < count; ++i) {
    ProgramNode* child = children[i];
    children[i] = nullptr;
    // The child is emptied first, so the zones of its whole subtree are reported, when `notify`
    // asks for it, before the child is released.
    child->clear(notify);
    child->release();
  }
  childCount = 0;
  refreshQuickControls();
}

// Reaches the whole subtree, as removeAllChildren clears each child in turn. The node's name,
// value blocks and racks stay; resetToDefaults resets the name and the first two blocks.
void ProgramNode::clear(bool notify) {
  programList.publish(nullptr);
  removeAllZones(notify);
  removeAllChildren(notify);
}

int32_t ProgramNode::indexOfChild(const ProgramNode* node) const {
  if (node == nullptr) return -1;
  for (int32_t i = 0; i < childCount; ++i) {
    if (children[i] == node) return i;
  }
  return -1;
}

// Without `recursive` only the direct children count. A node is not its own ancestor.
bool ProgramNode::isAncestorOf(const ProgramNode* node, bool recursive) const {
  for (int32_t i = 0; i < childCount; ++i) {
    if (children[i] == node || (recursive && children[i]->isAncestorOf(node, true))) return true;
  }
  return false;
}

// Asked of the parent, not of the sibling; gives null when the node is not among its children.
ProgramNode* ProgramNode::nextSibling(const ProgramNode* child) const {
  const int32_t at = indexOfChild(child);
  return at >= 0 ? childAt(at + 1) : nullptr;
}

// Tries all direct children before going deeper, so a selected child wins over a selected
// grandchild in an earlier branch. The node itself is not tested.
ProgramNode* ProgramNode::firstSelectedNode() const {
  for (int32_t i = 0; i < childCount; ++i) {
    if (children[i]->selected) return children[i];
  }
  for (int32_t i = 0; i < childCount; ++i) {
    if (ProgramNode* found = children[i]->firstSelectedNode()) return found;
  }
  return nullptr;
}

ProgramNode* ProgramNode::childByName(const char* text) const {
  if (text == nullptr) return nullptr;
  for (int32_t i = 0; i < childCount; ++i) {
    if (CmStr(children[i]->name).compare(text) == 0) return children[i];
  }
  return nullptr;
}

// Takes the path of a file and follows its folders down the tree; the last component is dropped as
// the file's own name. On a node named "Kit", "Kit/Strings/a.wav" skips "Kit", as no child matches
// but the node's own name does, and returns the child "Strings". A path without a separator
// returns this node.
ProgramNode* ProgramNode::findByPath(const char* path) {
  if (path == nullptr) return nullptr;
  std::string text = path;
  const size_t last = text.find_last_of("/\\");
  text = last == std::string::npos ? std::string() : text.substr(0, last);
  ProgramNode* node = this;
  int32_t depth = 0;
  size_t at = 0;
  while (at <= text.size()) {
    size_t end = text.find_first_of("/\\", at);
    if (end == std::string::npos) end = text.size();
    const std::string component = text.substr(at, end - at);
    // Moved on before the tests below, so that an empty component, from a leading or doubled
    // separator, cannot stall the loop.
    at = end + 1;
    if (component.empty()) continue;
    if (ProgramNode* child = node->childByName(component.c_str())) {
      node = child;
      // Until the first child matches, a component may go unmatched if it is this node's name, or
      // anything at all if the node is called "Default". After that, each one has to name a child.
      ++depth;
    } else if (depth != 0 || (component != node->name && std::strcmp(node->name, "Default") != 0)) {
      return nullptr;
    }
  }
  return node;
}

// Adds the names from this node upwards and leaves out the topmost node: for B inside A inside the
// root, it appends B, then A.
void ProgramNode::collectNamePath(std::vector<std::string>& list) const {
  for (const ProgramNode* node = this; node != nullptr && node->parent != nullptr; node = node->parent) {
    list.emplace_back(node->name);
  }
}

// ---- The chain ----

bool ProgramNode::isRootNode() const { return sampleManager != nullptr && sampleManager->getRoot() == this; }

// Climbs to the node directly below the manager's root. The root returns itself, and a chain that
// is not attached to it returns its topmost node.
ProgramNode* ProgramNode::getTopProgram() {
  ProgramNode* node = this;
  while (node->parent != nullptr && !node->parent->isRootNode()) node = node->parent;
  return node;
}

// ---- Per-program state ----

EffectRack* ProgramNode::getEffectRack(bool create, bool keepWhenEmpty) {
  if (insertRack != nullptr) {
    // A rack on a node without zones and children is held back from the caller but not destroyed;
    // either flag brings it out.
    if (!create && zoneCount == 0 && childCount == 0 && !keepWhenEmpty) return nullptr;
    return insertRack;
  }
  if (create && instrument != nullptr) insertRack = instrument->createEffectRack(true);
  return insertRack;
}

EffectRack* ProgramNode::getSendRack(bool create) {
  if (sendRack == nullptr && create && instrument != nullptr) sendRack = instrument->createEffectRack(false);
  return sendRack;
}

VsUserParamSet* ProgramNode::getQuickControls(bool create) {
  if (quickControls == nullptr && create) quickControls = new VsUserParamSet();
  return quickControls;
}

void ProgramNode::refreshQuickControls() {
  // Resolved from the top program down, not from this node. createChild, removeChild and
  // removeAllChildren end with this call, because the nodes the patches refer to may have changed.
  if (quickControls != nullptr) quickControls->resolvePatches(getTopProgram());
}

KeyCycleTable* ProgramNode::getKeyCycleTable(bool create) {
  if (keyCycleTable == nullptr && create) keyCycleTable = new (std::nothrow) KeyCycleTable();
  return keyCycleTable;
}

ProgramList* ProgramNode::getProgramList(bool create) {
  if (programList.current() == nullptr && create) programList.publish(new (std::nothrow) ProgramList());
  // Read again after the publish, so a failed allocation comes back as null.
  return programList.current();
}

// ---- Names and flags ----

int32_t ProgramNode::setName(const char* text) {
  if (text == nullptr) return 0;
  copyName(name, text);
  // The patches naming this node are held by the top program's quick controls, so those have to be
  // told of the new name.
  ProgramNode* top = getTopProgram();
  if (top->quickControls != nullptr) top->quickControls->updatePatchNames(this);
  return 1;
}

void ProgramNode::getName(char* buffer) const {
  // Copies the terminator too and knows no buffer size; the caller has to provide kNameSize bytes.
  if (buffer != nullptr) std::memcpy(buffer, name, std::strlen(name) + 1);
}

// Tells whether the state changed, so a caller can skip work for a repeated call. Other nodes keep
// their selection.
bool ProgramNode::setSelected(bool on) {
  const bool changed = selected != on;
  selected = on;
  return changed;
}

void ProgramNode::setNodeFlag(uint32_t bit, bool on, bool recursive) {
  nodeFlags = on ? (nodeFlags | bit) : (nodeFlags & ~bit);
  if (!recursive) return;
  for (int32_t i = 0; i < childCount; ++i) children[i]->setNodeFlag(bit, on, true);
}

// clear removes the children, so only this node's own values are left to reset. The racks, node
// flags and selection stay as they were.
void ProgramNode::resetToDefaults(bool notify) {
  clear(notify);
  for (VoiceGroupRecord* list : voiceGroupLists) {
    if (list != nullptr) list->limit = kDefaultVoiceLimit;
  }
  copyName(name, "Default");
  std::memcpy(valueBlocks[0], kBlock0, sizeof kBlock0);
  std::memcpy(valueBlocks[1], kBlock1, sizeof kBlock1);
  volume = 1.0f;
}

// ---- Samples ----

void ProgramNode::setKeepInMemory(bool on) {
  // Remembered in the node as well, so addZone can pass it to zones that arrive later.
  keepInMemory = on;
  for (int32_t i = 0; i < childCount; ++i) children[i]->setKeepInMemory(on);
  for (int32_t i = 0; i < zoneCount; ++i) zones[i]->setKeepInMemory(on);
}

void ProgramNode::unloadAllSamples(bool notify, bool purge) {
  for (int32_t i = 0; i < childCount; ++i) children[i]->unloadAllSamples(notify, purge);
  for (int32_t i = 0; i < zoneCount; ++i) {
    zones[i]->releaseSample(purge);
    // Reported after the release, so the instrument finds the zone already without its sample.
    if (notify && instrument != nullptr) instrument->zoneChanged(zones[i]);
  }
  samplesLoaded = false;
}

// Gives up only when memory runs out; a sample that fails to open for another reason is passed
// over and the walk goes on. After a stop samplesLoaded is not set for this node or the ones above
// it, though samples opened so far stay open.
bool ProgramNode::reloadSamples(bool force, bool skipMuted) {
  for (int32_t i = 0; i < childCount; ++i) {
    if (!children[i]->reloadSamples(force, skipMuted)) return false;
  }
  for (int32_t i = 0; i < zoneCount; ++i) {
    Zone* zone = zones[i];
    if (skipMuted && (zone->muteFlags & Zone::kMuted) != 0) continue;
    // A sample that was unloaded on purpose stays out unless `force` is set; one that is ready is
    // not opened twice.
    if (zone->isSampleReady() || (zone->isSampleUnloaded() && !force)) continue;
    if (instrument != nullptr) instrument->zoneChanged(zone);
    if (!zone->openSample(false) && zone->openRanOutOfMemory) return false;
  }
  samplesLoaded = true;
  return true;
}

void ProgramNode::resetPlayRanges(bool selectionOnly) {
  for (int32_t i = 0; i < childCount; ++i) children[i]->resetPlayRanges(selectionOnly);
  for (int32_t i = 0; i < zoneCount; ++i) {
    // The selection meant here is the zone's own flag, not that of the node.
    if (!selectionOnly || (zones[i]->zoneFlags & Zone::kSelected) != 0) zones[i]->resetPlayRange();
  }
}

// ---- ZoneIterator ----

void ZoneIterator::prepare(ProgramNode* node) {
  // The place in the walk is kept in the nodes themselves, so two iterators over the same subtree
  // would disturb each other, and the tree must not change during a walk.
  node->walkCursor = 0;
  for (int32_t i = 0; i < node->childCount && node->children[i] != nullptr; ++i) {
    // Holds the index of the following sibling, so next can hand it straight to childAt.
    node->children[i]->siblingIndex = i + 1;
    prepare(node->children[i]);
  }
}

ZoneIterator::ZoneIterator(ProgramNode* node) : start(node), current(node) {
  if (node == nullptr) return;
  prepare(node);
  node->siblingIndex = 0;
}

// The cursor is 0 until the node's children were visited; then it is 1 + the zones given.
Zone* ZoneIterator::next() {
  // Gives the zones of the children before the node's own: a start node with zone S and a child
  // holding A and B yields A, B, S. A node without zones falls through to its sibling or parent.
  while (current != nullptr) {
    if (current->walkCursor == 0) {
      current->walkCursor = 1;
      ProgramNode* first = current->childAt(0);
      if (first != nullptr) {
        parent = current;
        current = first;
        continue;
      }
    }
    const int32_t index = current->walkCursor - 1;
    if (index < current->zoneCount) {
      ++current->walkCursor;
      if (Zone* zone = current->zones[index]) return zone;
      continue;
    }
    // The walk ends at its start node, even when that node has siblings or a parent of its own.
    if (current == start) break;
    ProgramNode* up = current->parent;
    ProgramNode* sibling = up != nullptr ? up->childAt(current->siblingIndex) : nullptr;
    if (sibling != nullptr) {
      current = sibling;
      continue;
    }
    // The parent's cursor is already 1, so the loop goes on with the parent's own zones and does
    // not enter its children again.
    current = up;
    parent = up != nullptr && up != start ? up->parent : nullptr;
  }
  // Left at null, so every further call returns null at once.
  current = nullptr;
  return nullptr;
}
