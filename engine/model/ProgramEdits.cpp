// The program tree's edit operations: selection, mute and solo, crossfade switches, the
// key-mapping tools, children, samples, copying and merging, path clean-up, the effect
// parameter numbers and the tree's context-menu commands.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/model/ModelHost.h"
#include "engine/model/ProgramList.h"
#include "engine/model/ProgramNode.h"
#include "engine/model/SampleManager.h"
#include "engine/model/VoiceGroupRecord.h"
#include "engine/model/VsUserParamSet.h"
#include "engine/model/Zone.h"
#include "engine/model/ZoneRange.h"
#include "framework/core/CmStr.h"
#include "support/VstMemoryStream.h"
#include "support/VstPath.h"

namespace {

// Edits a program tree in which a node holds zones and child nodes. The tree-wide operations go
// down into the children and then treat the node's own zones, usually those with the selected
// flag. Undo copies, edit announcements and editor refreshes go through the instrument, which may
// be null for a detached tree. Whole nodes, racks, program lists and quick controls are copied by
// value or through records in a memory stream, so source and copy share no zones. runMenuCommand
// ties the menu labels to these operations.
constexpr int32_t kParamStartVelocity = 74;
constexpr int32_t kParamEndVelocity = 75;
constexpr int32_t kParamStartKey = 76;
constexpr int32_t kParamEndKey = 77;
// The most zones a findZonesAtKey call may return into the buffer of fillPass.
constexpr int32_t kFindCapacity = 15999;
constexpr int32_t kFxSlotParameters = 12;
// Divides the effect numbers: below it lie the slot parameters, twelve to a slot, 404 to 407 are
// the send levels, and from 408 on come the slots' switches.
constexpr int32_t kFxUnused = 403;
constexpr int32_t kFxFirstSend = 404;
constexpr int32_t kFxFirstActive = 408;

// What the number addresses, set through the host; the audio thread's form only requests the
// parameter and the switch, which the rack applies at its next block.
void writeFxNumber(ModelHost& host, EffectRack* rack, int32_t number, float value, bool request) {
  const ProgramNode::FxAddress at = ProgramNode::addressFxParameter(number);
  switch (at.kind) {
    case ProgramNode::FxAddress::kParameter:
      if (request)
        host.requestEffectParameter(rack, at.index, at.parameter, value);
      else
        host.setEffectParameter(rack, at.index, at.parameter, value);
      break;
    // Needs no request form, because the host's send level setter may be called from any thread.
    case ProgramNode::FxAddress::kSend: host.setRackSendLevel(rack, at.index, value); break;
    case ProgramNode::FxAddress::kSwitch:
      if (request)
        host.requestEffectActive(rack, at.index, value >= 0.5f);
      else
        host.setEffectActive(rack, at.index, value >= 0.5f);
      break;
    // Numbers that address nothing, such as 403, are ignored.
    default: break;
  }
}

// Turns a key or velocity into the 0..1 form setParameter takes, holding values outside 0..127 to
// the ends: 64 gives about 0.504.
float linearStep(int32_t value) {
  if (value <= 0) return 0.0f;
  if (value >= 127) return 1.0f;
  return static_cast<float>(value) / 127.0f;
}

bool zoneSelected(const Zone* zone) { return (zone->zoneFlags & ZoneValues::kSelected) != 0; }
bool isMuted(const Zone* zone) { return (zone->muteFlags & Zone::kMuted) != 0; }
void setMuted(Zone* zone, bool on) { zone->muteFlags = on ? (zone->muteFlags | Zone::kMuted) : (zone->muteFlags & ~Zone::kMuted); }
// Asks whether the zone names a sample file, not whether that sample is loaded or exists.
bool passesSampleTest(const Zone* zone) { return zone->samplePath != nullptr && !zone->samplePath->isEmpty(); }

// The end key goes to 127 first, so the zone's own start <= end clamp never cuts the new start.
void setKeys(Zone* zone, int32_t low, int32_t high) {
  zone->setParameter(kParamEndKey, 1.0f);
  zone->setParameter(kParamStartKey, linearStep(low));
  zone->setParameter(kParamEndKey, linearStep(high));
}

void setStartKey(Zone* zone, int32_t key) { zone->setParameter(kParamStartKey, linearStep(key)); }
void setEndKey(Zone* zone, int32_t key) { zone->setParameter(kParamEndKey, linearStep(key)); }
void setStartVelocity(Zone* zone, int32_t velocity) { zone->setParameter(kParamStartVelocity, linearStep(velocity)); }
void setEndVelocity(Zone* zone, int32_t velocity) { zone->setParameter(kParamEndVelocity, linearStep(velocity)); }

// A crossfade over the zone's own range, or none.
void switchKeyCrossfade(Zone* zone, bool on) { zone->setKeyXfade(on ? zone->startKey : 0, on ? zone->endKey : 0); }
void switchVelocityCrossfade(Zone* zone, bool on) {
  zone->setVelocityXfade(on ? zone->startVelocity : 0, on ? zone->endVelocity : 0);
}

bool startsWith(const char* text, const char* prefix) { return std::strncmp(text, prefix, std::strlen(prefix)) == 0; }

std::string trimmed(const char* text) {
  std::string value = text;
  // isspace is undefined for negative values, so the characters go in as unsigned char.
  const auto blank = [](unsigned char c) { return std::isspace(c) != 0; };
  while (!value.empty() && blank(static_cast<unsigned char>(value.back()))) value.pop_back();
  size_t first = 0;
  while (first < value.size() && blank(static_cast<unsigned char>(value[first]))) ++first;
  return value.substr(first);
}

// Long effect and parameter names are cut to the buffer.
void putName(char* out, const std::string& text) {
  const size_t length = std::min(text.size(), static_cast<size_t>(ProgramNode::kNameSize - 1));
  std::memcpy(out, text.data(), length);
  out[length] = 0;
}

}  // namespace

// Without an instrument there is nobody to tell, so the edit simply stands.
void ProgramNode::announceEdit(bool withSampleUpdate) {
  if (instrument != nullptr) instrument->programEdited(this, withSampleUpdate);
}

void ProgramNode::saveUndoSnapshot() {
  if (instrument != nullptr) instrument->saveUndo(this);
}

// ---- Zone list ----

void ProgramNode::removeSelectedZones(bool notify, bool announce) {
  // The playing parts' zone tables must be emptied before zones go. The outermost call does this
  // for the whole top program and passes announce = false down; a caller passing false must have
  // cleared them itself.
  if (announce && instrument != nullptr) instrument->clearProgramMaps(getTopProgram());
  // Goes backwards, so that a removal does not shift zones still to be visited.
  for (int32_t i = zoneCount - 1; i >= 0; --i) {
    Zone* zone = zones[i];
    if (!zoneSelected(zone)) continue;
    // The editor hears of the zone while it still exists.
    if (notify && instrument != nullptr) instrument->zoneChanged(zone);
    removeZone(zone, true);
  }
  for (int32_t i = 0; i < childCount; ++i) children[i]->removeSelectedZones(notify, false);
  if (announce) announceEdit(true);
}

// Removes selected zones throughout the tree first, then selected folders with whatever they still
// hold, including unselected zones.
void ProgramNode::deleteSelection(bool notify) {
  removeSelectedZones(notify, true);
  removeSelectedChildren(notify);
}

void ProgramNode::resetContent(bool selectionOnly) {
  if (selectionOnly) {
    deleteSelection(true);
  } else {
    // The quick controls are resolved against no program before the nodes they may refer to are
    // cleared.
    if (quickControls != nullptr) quickControls->resolvePatches(nullptr);
    clear(true);
  }
  if (ProgramList* list = programList.current()) list->resetOrder();
  // Also true when deleting the selection happened to take the last content, so that case gets the
  // same defaults as a full reset.
  if (zoneCount == 0 && childCount == 0) {
    if (instrument != nullptr) {
      if (insertRack != nullptr) instrument->clearEffectRack(insertRack);
      if (sendRack != nullptr) instrument->clearEffectRack(sendRack);
    }
    if (quickControls != nullptr) quickControls->setDefaults();
    category = 0;
    char text[kNameSize];
    // A direct child of the root is named after its place, index 4 giving "Program 5"; other nodes
    // become "Default".
    const int32_t position = root != nullptr && parent == root ? root->indexOfChild(this) : -1;
    if (position >= 0) {
      std::snprintf(text, sizeof text, "Program %d", position + 1);
    } else {
      std::snprintf(text, sizeof text, "Default");
    }
    setName(text);
  }
  announceEdit(false);
}

// ---- Selection ----

bool ProgramNode::selectZonesInArea(int32_t keyLow, int32_t keyHigh, int32_t velocityLow, int32_t velocityHigh, bool on) {
  bool changed = false;
  for (int32_t i = 0; i < childCount; ++i) {
    // The |= on a bool does not short-circuit, so a change found in one child does not keep the
    // next from being visited. Hidden folders are passed over with their whole subtree.
    if (!children[i]->isHidden()) changed |= children[i]->selectZonesInArea(keyLow, keyHigh, velocityLow, velocityHigh, on);
  }
  for (int32_t i = 0; i < zoneCount; ++i) {
    Zone* zone = zones[i];
    // The area's upper bounds are exclusive while a zone's end is inclusive, hence the + 1. A zone
    // on key 60 alone meets an area of 60 to 61, but not one of 50 to 60.
    const bool meets = std::max(keyLow, zone->startKey) < std::min(keyHigh, zone->endKey + 1) &&
                       std::max(velocityLow, zone->startVelocity) < std::min(velocityHigh, zone->endVelocity + 1);
    if (!meets) continue;
    if (zone->setSelected(on)) {
      changed = true;
      if (instrument != nullptr) instrument->zoneChanged(zone);
    }
  }
  return changed;
}

// Unlike selectZonesInArea, this also sets the zones outside the area, to the opposite of on; a
// call with on = true therefore replaces the earlier selection of the visible nodes.
bool ProgramNode::setSelectionFromArea(int32_t keyLow, int32_t keyHigh, int32_t velocityLow, int32_t velocityHigh, bool on) {
  bool changed = false;
  for (int32_t i = 0; i < childCount; ++i) {
    if (!children[i]->isHidden()) changed |= children[i]->setSelectionFromArea(keyLow, keyHigh, velocityLow, velocityHigh, on);
  }
  for (int32_t i = 0; i < zoneCount; ++i) {
    Zone* zone = zones[i];
    const bool meets = std::max(keyLow, zone->startKey) < std::min(keyHigh, zone->endKey + 1) &&
                       std::max(velocityLow, zone->startVelocity) < std::min(velocityHigh, zone->endVelocity + 1);
    if (zone->setSelected(meets ? on : !on)) {
      changed = true;
      if (instrument != nullptr) instrument->zoneChanged(zone);
    }
  }
  return changed;
}

// Leaves hidden folders out, and reports whether any zone's state changed.
bool ProgramNode::selectAllZones() {
  bool changed = false;
  for (int32_t i = 0; i < childCount; ++i) {
    if (!children[i]->isHidden()) changed |= children[i]->selectAllZones();
  }
  for (int32_t i = 0; i < zoneCount; ++i) changed |= zones[i]->setSelected(true);
  return changed;
}

// Enters hidden folders too, so no selected zone is left behind where the user cannot see it.
bool ProgramNode::deselectAllZones() {
  bool changed = false;
  for (int32_t i = 0; i < childCount; ++i) changed |= children[i]->deselectAllZones();
  for (int32_t i = 0; i < zoneCount; ++i) changed |= zones[i]->setSelected(false);
  return changed;
}

void ProgramNode::invertZoneSelection() {
  for (int32_t i = 0; i < childCount; ++i) children[i]->invertZoneSelection();
  for (int32_t i = 0; i < zoneCount; ++i) zones[i]->setSelected(!zoneSelected(zones[i]));
}

// Counts hidden folders as well, the same zones mapSelected visits; mapVelocity relies on the two
// agreeing.
int32_t ProgramNode::selectedZoneCount() const {
  int32_t count = 0;
  for (int32_t i = 0; i < zoneCount; ++i) count += zoneSelected(zones[i]) ? 1 : 0;
  for (int32_t i = 0; i < childCount; ++i) count += children[i]->selectedZoneCount();
  return count;
}

void ProgramNode::selectAllChildren() {
  for (int32_t i = 0; i < childCount; ++i) {
    // Skips the hidden folder before the recursion, so visible folders inside it stay unselected
    // too.
    if (children[i]->isHidden()) continue;
    children[i]->setSelected(true);
    children[i]->selectAllChildren();
  }
}

bool ProgramNode::deselectAllChildren() {
  bool changed = false;
  for (int32_t i = 0; i < childCount; ++i) {
    changed |= children[i]->setSelected(false);
    changed |= children[i]->deselectAllChildren();
  }
  return changed;
}

void ProgramNode::selectAll() {
  selectAllZones();
  selectAllChildren();
}

bool ProgramNode::deselectAll() {
  // Both results are taken before they are combined; calling them inside the || would skip the
  // folders whenever a zone had changed.
  const bool zonesChanged = deselectAllZones();
  const bool childrenChanged = deselectAllChildren();
  return zonesChanged || childrenChanged;
}

void ProgramNode::setZoneParameter(int32_t index, float value, bool selectionOnly) {
  for (int32_t i = 0; i < childCount; ++i) children[i]->setZoneParameter(index, value, selectionOnly);
  for (int32_t i = 0; i < zoneCount; ++i) {
    if (!selectionOnly || zoneSelected(zones[i])) zones[i]->setParameter(index, value);
  }
}

// ---- Mute and solo ----

void ProgramNode::soloZone(Zone* zone) {
  if (zone == nullptr) return;
  // Works as a toggle over this node's own zones. If one of them is muted, every mute is cleared;
  // if none is, all but the given zone are muted. With zones A, B and C, soloing B mutes A and C,
  // and a second call on A, B or C unmutes all three.
  bool anyMuted = isMuted(zone);
  for (int32_t i = 0; i < zoneCount && !anyMuted; ++i) anyMuted = isMuted(zones[i]);
  for (int32_t i = 0; i < zoneCount; ++i) setMuted(zones[i], !anyMuted && zones[i] != zone);
}

void ProgramNode::setZonesMuted(bool on, bool selectionOnly) {
  for (int32_t i = 0; i < childCount; ++i) children[i]->setZonesMuted(on, false);
  for (int32_t i = 0; i < zoneCount; ++i) {
    if (!selectionOnly || zoneSelected(zones[i])) setMuted(zones[i], on);
  }
}

bool ProgramNode::anyZoneMuted() const {
  for (int32_t i = 0; i < zoneCount; ++i) {
    if (isMuted(zones[i])) return true;
  }
  for (int32_t i = 0; i < childCount; ++i) {
    if (children[i]->anyZoneMuted()) return true;
  }
  return false;
}

// Runs step on the selected zones, children first and then the node's own in list order. step is
// passed by value, so a counter that must run on through the whole tree has to be captured by
// reference, as the mapping tools do. The undo copy and the announcement happen just at the
// outermost call, because children get undo = false.
template <typename Step>
void ProgramNode::mapSelected(bool undo, Step step) {
  if (undo) saveUndoSnapshot();
  for (int32_t i = 0; i < childCount; ++i) children[i]->mapSelected(false, step);
  for (int32_t i = 0; i < zoneCount; ++i) {
    if (zoneSelected(zones[i])) step(zones[i]);
  }
  if (undo) announceEdit(false);
}

// ---- Crossfade switches ----

void ProgramNode::toggleKeyCrossfade(Zone* zone) {
  if (zone == nullptr) return;
  // Switches on when there is no crossfade now, which shows as low >= high, or when trigCond[0] is
  // 3. Switching off stores 0 and 0, so the next toggle finds low >= high and switches on again.
  switchKeyCrossfade(zone, zone->keyXfadeLow >= zone->keyXfadeHigh || zone->trigCond[0] == 3);
  announceEdit(true);
}

// Takes no undo copy; the caller decides through announce whether the instrument hears of it.
void ProgramNode::setKeyCrossfadeOfSelection(bool on, bool announce) {
  mapSelected(false, [on](Zone* zone) { switchKeyCrossfade(zone, on); });
  if (announce) announceEdit(true);
}

void ProgramNode::toggleVelocityCrossfade(Zone* zone) {
  if (zone == nullptr) return;
  // A range of 0 to 0 counts as no crossfade, so a zone that covers just one velocity is switched
  // on again at each toggle.
  switchVelocityCrossfade(zone, zone->velocityXfadeLow >= zone->velocityXfadeHigh);
  announceEdit(true);
}

void ProgramNode::setVelocityCrossfadeOfSelection(bool on, bool announce) {
  mapSelected(false, [on](Zone* zone) { switchVelocityCrossfade(zone, on); });
  if (announce) announceEdit(true);
}

// ---- Key-mapping tools ----

void ProgramNode::expandZones(bool undo) {
  if (undo) saveUndoSnapshot();
  for (int32_t i = 0; i < childCount; ++i) children[i]->expandZones(false);
  for (int32_t i = 0; i < zoneCount; ++i) {
    Zone* p = zones[i];
    if (!zoneSelected(p)) continue;
    const int32_t b = p->startKey;
    Zone* below = nullptr;
    // Looks for the nearest selected zone of this node that ends below p. Unselected zones and
    // those of other folders do not count.
    for (int32_t j = 0; j < zoneCount; ++j) {
      Zone* r = zones[j];
      if (r == p || !zoneSelected(r) || r->endKey <= 0 || r->endKey >= b) continue;
      if (below == nullptr || r->endKey > below->endKey) below = r;
    }
    if (below == nullptr) {
      // With no selected zone below, p reaches down to key 0; the upper side likewise goes to 127.
      setStartKey(p, 0);
    } else if (b - below->endKey > 1) {
      const int32_t c = below->endKey;
      setEndKey(below, c + (b - c) / 2);
      // Reads the neighbour's end key after it was moved, so the two calls must keep this order.
      setStartKey(p, below->endKey + 1);
    }
    const int32_t c = p->endKey;
    Zone* above = nullptr;
    for (int32_t j = 0; j < zoneCount; ++j) {
      Zone* r = zones[j];
      if (r == p || !zoneSelected(r) || r->startKey >= 127 || r->startKey <= c) continue;
      if (above == nullptr || r->startKey < above->startKey) above = r;
    }
    if (above == nullptr) {
      setEndKey(p, 127);
    } else if (above->startKey - c > 1) {
      const int32_t d = above->startKey;
      // The mirror of the lower side: with p ending at 70 and above starting at 80, above moves to
      // 80 - 5 = 75 and p ends at 74. Later zones in the loop see these new limits.
      setStartKey(above, d - (d - c) / 2);
      setEndKey(p, above->startKey - 1);
    }
  }
  if (undo) announceEdit(false);
}

void ProgramNode::mapChromatic(int32_t startKey, int32_t width, bool undo) {
  // A width below 1 would stop key from moving on and stack the zones, so it is raised to 1.
  if (width < 1) width = 1;
  int32_t key = startKey;
  mapSelected(undo, [&key, width](Zone* zone) {
    // With startKey 60 and width 3 the zones get 60 to 62, then 63 to 65. Zones that would lie
    // beyond the keyboard all end on key 127.
    setKeys(zone, std::min(key, 127), std::min(key + width - 1, 127));
    key += width;
  });
}

// The first zone gets startKey as given, even if that is a white key; only the following ones move
// along the series.
void ProgramNode::mapOnBlackKeys(int32_t startKey, bool undo) {
  int32_t key = startKey;
  mapSelected(undo, [&key](Zone* zone) {
    setKeys(zone, std::min(key, 127), std::min(key, 127));
    key = nextKeyInSeries(key, KeySeries::kBlackKeys);
  });
}

void ProgramNode::mapOnWhiteKeys(int32_t startKey, bool undo) {
  int32_t key = startKey;
  mapSelected(undo, [&key](Zone* zone) {
    setKeys(zone, std::min(key, 127), std::min(key, 127));
    key = nextKeyInSeries(key, KeySeries::kWhiteKeys);
  });
}

void ProgramNode::mapVelocity(const ZoneRange& keyRange, bool undo) {
  const int32_t n = selectedZoneCount();
  // There are 128 velocities, so more layers cannot each have one. The return comes before the
  // undo copy, so nothing is saved or announced.
  if (n < 1 || n > 128) return;
  int32_t boundary = 0;
  int32_t layer = 1;
  mapSelected(undo, [&](Zone* zone) {
    setKeys(zone, keyRange.startKey, keyRange.endKey);
    // The end is opened to 127 first, for the same reason as in setKeys: the new start must not be
    // cut by the zone's old end.
    setEndVelocity(zone, 127);
    setStartVelocity(zone, boundary);
    boundary = velocityLayerBound(layer, n);
    // A layer ends one below the next layer's start, so there is neither gap nor overlap: a bound
    // of 64 ends this zone at 63 and starts the next at 64.
    setEndVelocity(zone, boundary - 1);
    ++layer;
  });
}

// Grows the selected zones of this node in one direction until another zone is in the way.
// Unselected zones block as well, though they are not changed. Zones are updated one after
// another, so an earlier zone takes a free gap before a later one can.
void ProgramNode::fillPass(int32_t pass) {
  std::vector<Zone*> buffer(kFindCapacity);
  Zone** found = buffer.data();
  for (int32_t i = 0; i < zoneCount; ++i) {
    Zone* p = zones[i];
    if (!zoneSelected(p)) continue;
    // Zones that share no velocity with p can lie on the same keys, so they do not block growth
    // along the keyboard.
    const auto overlapsInVelocity = [p](const Zone* z) {
      return z != p && z->startVelocity <= p->endVelocity && z->endVelocity >= p->startVelocity;
    };
    switch (pass) {
      case 0: {  // end key up
        int32_t end = 127;
        // With p ending at 64 and a blocking zone starting at 70, the search stops at 70 and the
        // end becomes 69. A blocker right at 65 gives 64, so nothing changes.
        for (int32_t key = p->endKey + 1; key < 127; ++key) {
          int32_t count = 0;
          findZonesAtKey(key, count, found, kFindCapacity, false);
          if (std::any_of(found, found + count, overlapsInVelocity)) {
            end = key - 1;
            break;
          }
        }
        setEndKey(p, end);
        break;
      }
      case 1: {  // start key down
        int32_t start = 0;
        // The same search downwards: a blocker whose last key is 50 makes the start 51, and
        // without one it becomes 0.
        for (int32_t key = p->startKey - 1; key >= 0; --key) {
          int32_t count = 0;
          findZonesAtKey(key, count, found, kFindCapacity, false);
          if (std::any_of(found, found + count, overlapsInVelocity)) {
            start = key + 1;
            break;
          }
        }
        setStartKey(p, start);
        break;
      }
      case 2: {  // end velocity up
        int32_t bound = 127;
        // Every key of the zone is examined, because the nearest layer above may lie over just
        // some of them. If p ends at 60 and the lowest start above it is 80, the bound becomes 79.
        for (int32_t key = p->startKey; key <= p->endKey; ++key) {
          int32_t count = 0;
          findZonesAtKey(key, count, found, kFindCapacity, false);
          for (int32_t k = 0; k < count; ++k) {
            const int32_t c = found[k]->startVelocity;
            if (found[k] != p && p->endVelocity < c && c - 1 < bound) bound = c - 1;
          }
        }
        if (bound > p->endVelocity) setEndVelocity(p, bound);
        break;
      }
      default: {  // start velocity down
        int32_t bound = 0;
        for (int32_t key = p->startKey; key <= p->endKey; ++key) {
          int32_t count = 0;
          findZonesAtKey(key, count, found, kFindCapacity, false);
          for (int32_t k = 0; k < count; ++k) {
            const int32_t c = found[k]->endVelocity;
            // Keeps the highest end velocity below p's start: a layer ending at 40 under a zone
            // starting at 64 gives 41.
            if (found[k] != p && bound < c + 1 && c <= p->startVelocity - 1) bound = c + 1;
          }
        }
        if (bound < p->startVelocity) setStartVelocity(p, bound);
        break;
      }
    }
  }
}

void ProgramNode::fillGaps(int32_t mode, bool undo) {
  if (undo) saveUndoSnapshot();
  for (int32_t i = 0; i < childCount; ++i) children[i]->fillGaps(mode, true);
  // Passes: 0 end keys up, 1 start keys down, 2 end velocities up, 3 start velocities down.
  static const std::vector<int32_t> kOrders[4] = {{0, 1}, {2, 3}, {0, 2, 1, 3}, {2, 0, 3, 1}};
  // A mode outside 0..3 is treated as 0. In the mixed modes the order decides who gets a gap,
  // since a zone widened along one axis meets other neighbours along the second.
  for (int32_t pass : kOrders[mode >= 0 && mode < 4 ? mode : 0]) fillPass(pass);
  if (undo) announceEdit(false);
}

void ProgramNode::setRootKeys(int32_t mode, bool announce) {
  for (int32_t i = 0; i < childCount; ++i) children[i]->setRootKeys(mode, true);
  for (int32_t i = 0; i < zoneCount; ++i) {
    Zone* zone = zones[i];
    if (!zoneSelected(zone)) continue;
    if (mode == 0) zone->rootKey = zone->startKey;
    // Integer division rounds the middle down: keys 60 to 63 give 61. A mode other than 0, 1 or 2
    // leaves the root key alone.
    if (mode == 1) zone->rootKey = zone->startKey + (zone->endKey - zone->startKey) / 2;
    if (mode == 2) zone->rootKey = zone->endKey;
  }
  if (announce) announceEdit(false);
}

void ProgramNode::setRootKeyOfSelection(int32_t key) {
  for (int32_t i = 0; i < childCount; ++i) children[i]->setRootKeyOfSelection(key);
  for (int32_t i = 0; i < zoneCount; ++i) {
    if (zoneSelected(zones[i])) zones[i]->rootKey = key;
  }
  announceEdit(true);
}

void ProgramNode::setRanges(const ZoneRange& range, bool undo) {
  mapSelected(undo, [&range](Zone* zone) { zone->setRanges(range); });
}

// Splits every zone of the visible nodes that the key (dimension 0) or velocity (dimension 2)
// cuts, selected or not. Other dimensions split nothing.
void ProgramNode::splitZonesAt(int32_t key, int32_t velocity, int32_t dimension, bool announce) {
  for (int32_t i = 0; i < childCount; ++i) {
    if (!children[i]->isHidden()) children[i]->splitZonesAt(key, velocity, dimension, false);
  }
  const int32_t count = zoneCount;
  // The loop walks a copy of the list, because addZone changes the node's own list and the new
  // halves must not be visited.
  std::vector<Zone*> own(zones, zones + count);
  for (Zone* zone : own) {
    // The split key becomes the first key of the upper part: 48 to 72 split at 60 gives 48 to 59
    // and 60 to 72. Requiring start < key keeps the lower part from being empty.
    const bool splitKey = dimension == 0 && zone->startKey < key && key <= zone->endKey;
    const bool splitVelocity = dimension == 2 && zone->startVelocity < velocity && velocity <= zone->endVelocity;
    if (!splitKey && !splitVelocity) continue;
    Zone* copy = zone->clone();
    if (copy == nullptr) continue;
    copy->orderIndex = zoneCount;
    if (addZone(copy) == 0) {
      // If the node refuses the copy, it goes back and the original keeps its full range, as its
      // limits are changed further down.
      giveBackZone(copy);
      continue;
    }
    if (splitKey) {
      zone->endKey = key - 1;
      copy->startKey = key;
    } else {
      zone->endVelocity = velocity - 1;
      copy->startVelocity = velocity;
    }
  }
  if (announce) announceEdit(true);
}

void ProgramNode::sortZonesByKey() {
  for (int32_t i = 0; i < childCount; ++i) children[i]->sortZonesByKey();
  std::vector<Zone*> order(zones, zones + zoneCount);
  // Orders by start key, then start velocity, then end velocity; zones equal in all three keep
  // their present order because the sort is stable.
  std::stable_sort(order.begin(), order.end(), [](const Zone* a, const Zone* b) {
    if (a->startKey != b->startKey) return a->startKey < b->startKey;
    if (a->startVelocity != b->startVelocity) return a->startVelocity < b->startVelocity;
    return a->endVelocity < b->endVelocity;
  });
  // Moving zones to the front in reverse builds the sorted order: for A, B, C, first C goes to the
  // front, then B, then A.
  for (auto it = order.rbegin(); it != order.rend(); ++it) moveZoneToFront(*it);
}

void ProgramNode::sortZonesByName() {
  for (int32_t i = 0; i < childCount; ++i) children[i]->sortZonesByName();
  std::vector<Zone*> order(zones, zones + zoneCount);
  // strcmp compares as unsigned bytes.
  std::stable_sort(order.begin(), order.end(), [](const Zone* a, const Zone* b) { return std::strcmp(a->name, b->name) < 0; });
  for (auto it = order.rbegin(); it != order.rend(); ++it) moveZoneToFront(*it);
}

// ---- Children ----

void ProgramNode::splitSelectionIntoChildren() {
  // Taken before new folders are added. The moved zones are still selected, so descending into the
  // new folders as well would split them again.
  const int32_t before = childCount;
  for (int32_t i = zoneCount - 1; i >= 0; --i) {
    Zone* zone = zones[i];
    if (!zoneSelected(zone)) continue;
    ProgramNode* child = createChild();
    // The folder is made before the zone is taken out, so a failure here leaves the zone where it
    // was.
    if (child == nullptr) break;
    // With false the zone survives its removal and can be handed to the new folder; the deleting
    // operations pass true.
    removeZone(zone, false);
    child->addZone(zone);
    child->setName(zone->name);
  }
  for (int32_t i = 0; i < before; ++i) children[i]->splitSelectionIntoChildren();
}

void ProgramNode::removeSelectedChildren(bool notify) {
  // The root's children are the programs themselves, and those are not removed as folders.
  if (isRootNode()) return;
  // Works from the inside out, so selected folders deep in unselected ones are found too.
  for (int32_t i = 0; i < childCount; ++i) children[i]->removeSelectedChildren(notify);
  for (int32_t i = childCount - 1; i >= 0; --i) {
    ProgramNode* child = children[i];
    if (!child->isSelected()) continue;
    if (instrument != nullptr) instrument->clearProgramMaps(getTopProgram());
    // Closes the gap in the pointer array: with 5 children and i = 2, two pointers move down. The
    // child is out of the list before it is cleared and released.
    std::memmove(&children[i], &children[i + 1], sizeof(ProgramNode*) * static_cast<size_t>(childCount - i - 1));
    --childCount;
    children[childCount] = nullptr;
    child->clear(notify);
    child->release();
  }
  refreshQuickControls();
}

// ---- Samples ----

int32_t ProgramNode::unloadSamplesExcept(std::vector<Zone*>* keep, bool notify, bool purge) {
  int32_t unloaded = 0;
  for (int32_t i = 0; i < childCount; ++i) unloaded += children[i]->unloadSamplesExcept(keep, notify, purge);
  for (int32_t i = 0; i < zoneCount; ++i) {
    Zone* zone = zones[i];
    if (keep != nullptr) {
      auto found = std::find(keep->begin(), keep->end(), zone);
      if (found != keep->end()) {
        // Erasing the match uses up its entry and shortens later searches. The caller's list is
        // changed: what remains afterwards are the zones not met in this tree.
        keep->erase(found);
        continue;
      }
    }
    zone->releaseSample(purge);
    if (notify && instrument != nullptr) instrument->zoneChanged(zone);
    // Counts the zones treated, including any that had no sample loaded.
    ++unloaded;
  }
  return unloaded;
}

void ProgramNode::unloadSamplesOfSelection(bool notify, bool purge) {
  for (int32_t i = 0; i < childCount; ++i) children[i]->unloadSamplesOfSelection(notify, purge);
  for (int32_t i = 0; i < zoneCount; ++i) {
    if (!zoneSelected(zones[i])) continue;
    zones[i]->releaseSample(purge);
    if (notify && instrument != nullptr) instrument->zoneChanged(zones[i]);
  }
}

bool ProgramNode::reloadSamplesOfSelection() {
  for (int32_t i = 0; i < childCount; ++i) {
    if (!children[i]->reloadSamplesOfSelection()) return false;
  }
  for (int32_t i = 0; i < zoneCount; ++i) {
    Zone* zone = zones[i];
    if (!zoneSelected(zone) || !passesSampleTest(zone)) continue;
    if (instrument != nullptr) instrument->zoneChanged(zone);
    // Only running out of memory ends the reload, and the false answer passes up to stop the whole
    // tree. A file that fails to open for another reason leaves the loop running.
    if (!zone->openSample(false) && zone->openRanOutOfMemory) return false;
  }
  return true;
}

bool ProgramNode::applySampleInfoOfSelection(bool applyRanges, bool applyRootAndTune, bool passOn) {
  // passOn decides whether the children are treated at all; once inside the tree it stays on.
  for (int32_t i = 0; i < childCount && passOn; ++i) {
    if (!children[i]->applySampleInfoOfSelection(applyRanges, applyRootAndTune, true)) return false;
  }
  for (int32_t i = 0; i < zoneCount; ++i) {
    Zone* zone = zones[i];
    if (!zoneSelected(zone) || !passesSampleTest(zone)) continue;
    if (instrument != nullptr) instrument->zoneChanged(zone);
    zone->readSampleInfo(applyRanges, applyRootAndTune, nullptr);
    if (zone->openRanOutOfMemory) return false;
  }
  return true;
}

void ProgramNode::reloadSelectionFromFiles(bool applyRanges, bool applyRootAndTune) {
  resetPlayRanges(true);
  // The samples are released with purge before the reload, so that they are opened anew. The
  // results of the next two steps are not used: the search for missing samples runs even after one
  // of them stopped early.
  unloadSamplesOfSelection(true, true);
  reloadSamplesOfSelection();
  applySampleInfoOfSelection(applyRanges, applyRootAndTune, true);
  if (instrument != nullptr) instrument->searchMissingSamples();
}

int32_t ProgramNode::countZonesInState(bool purged, bool skipMuted) const {
  int32_t count = 0;
  for (int32_t i = 0; i < childCount; ++i) count += children[i]->countZonesInState(purged, skipMuted);
  for (int32_t i = 0; i < zoneCount; ++i) {
    const Zone* zone = zones[i];
    if ((skipMuted && isMuted(zone)) || !passesSampleTest(zone)) continue;
    // purged picks which state bit is counted; zones that name no sample file are left out either
    // way.
    const uint32_t bit = purged ? Zone::kSampleUnloaded : Zone::kSampleWanted;
    if ((zone->stateFlags & bit) != 0) ++count;
  }
  return count;
}

void ProgramNode::setLoadSamplesFlag(bool on) {
  loadSamplesFlag = on;
  // Switching on loads the samples at once, while switching off unloads nothing.
  if (on) reloadSamples(false, false);
}

// ---- Copying ----

ProgramNode* ProgramNode::clone() const {
  // The copy shares the sample manager but starts without parent or instrument, so instrument
  // callbacks are skipped for it.
  ProgramNode* copy = new ProgramNode(sampleManager, nullptr, nullptr);
  // Writing the record only reads the node (it may make its absent racks).
  if (copy != nullptr) copy->copyFrom(const_cast<ProgramNode*>(this));
  return copy;
}

// Copies by writing the source's record to memory and reading it here. A failed write returns
// before this node is touched.
void ProgramNode::copyFrom(ProgramNode* source) {
  if (source == nullptr || source == this) return;
  VstMemoryStream stream;
  if (!source->writeRecord(stream)) return;
  stream.rewind();
  // The flag lets code reached during the read tell an internal copy from a file load through
  // isCopyingProgram; it must be lowered again after the read.
  if (instrument != nullptr) instrument->setCopyingProgram(true);
  readRecord(stream);
  if (instrument != nullptr) instrument->setCopyingProgram(false);
}

void ProgramNode::mergeFrom(ProgramNode* source, int32_t keyOffset, bool adoptName) {
  // Merging a node into itself would add to the zone list while walking it.
  if (source == nullptr || source == this) return;
  // Decided before anything is added, because the settings, the name and the insert rack depend on
  // whether the node had content at the start.
  const bool empty = zoneCount == 0 && childCount == 0;
  // A name is adopted only by an empty node whose name still begins with "Program", and not from a
  // source named "***" or beginning with "ROOT PATCH".
  if (adoptName && empty && startsWith(name, "Program") && !startsWith(source->name, "ROOT PATCH") &&
      std::strcmp(source->name, "***") != 0) {
    setName(source->name);
  }
  category = source->category;
  subCategory = source->subCategory;
  // Voice limits and the loading flags come from the source only for an empty node; a program with
  // content keeps its own.
  if (empty) {
    for (int32_t g = 0; g < kVoiceGroupCount; ++g) {
      if (voiceGroupLists[g] != nullptr && source->voiceGroupLists[g] != nullptr) {
        voiceGroupLists[g]->limit = source->voiceGroupLists[g]->limit;
      }
    }
    setLoadSamplesFlag(source->loadSamplesFlag);
    setKeepInMemory(source->keepInMemory);
  }
  // Program lists and racks are taken at the top program alone; the recursion into folders skips
  // this part.
  if (getTopProgram() == this && instrument != nullptr) {
    takeProgramList(source);
    const bool sourceHasContent = source->zoneCount > 0 || source->childCount > 0;
    // An existing insert rack is overwritten only when the node was empty, whereas a send rack is
    // copied only where none exists.
    if (source->insertRack != nullptr && sourceHasContent && (insertRack == nullptr || empty)) {
      copyRack(source->insertRack, getEffectRack(true, true));
    }
    if (source->sendRack != nullptr && sendRack == nullptr) copyRack(source->sendRack, getSendRack(true));
  }
  if (source->zoneCount == 0 && source->childCount == 0) return;
  for (int32_t i = 0; i < source->zoneCount; ++i) {
    Zone* copy = sampleManager != nullptr ? sampleManager->allocateZone(this) : nullptr;
    if (copy == nullptr) continue;
    copy->copyFrom(source->zones[i], false);
    // The whole key range moves by keyOffset, and the merged zones are left selected.
    copy->transposeRange(keyOffset);
    copy->setSelected(true);
    copy->orderIndex = zoneCount;
    if (addZone(copy) == 0) giveBackZone(copy);
  }
  for (int32_t i = 0; i < source->childCount; ++i) {
    ProgramNode* child = createChild();
    if (child == nullptr) break;
    child->mergeFrom(source->children[i], keyOffset, true);
    // Sets the folder's name outright, because the name test inside mergeFrom may have declined
    // it.
    child->setName(source->children[i]->name);
  }
  // Comes last, because the controls are resolved against the top program and the merged folders
  // must already be there.
  takeQuickControls(source);
}

// Racks, program lists and quick controls pass through their records: the racks and lists
// belong to the layers above, which read and write them for the model.
void ProgramNode::copyRack(EffectRack* from, EffectRack* to) {
  VstMemoryStream stream;
  // Uses the instrument of the node it is called on, so a detached destination gets no rack
  // content. If writing fails, the target rack stays as it was.
  if (from != nullptr && to != nullptr && instrument != nullptr && instrument->writeEffectRack(from, stream)) {
    stream.rewind();
    instrument->readEffectRack(to, stream);
  }
}

void ProgramNode::takeProgramList(ProgramNode* source) {
  const ProgramList* theirs = source->programList.current();
  if (theirs == nullptr) return;
  if (ProgramList* list = getProgramList(true)) list->copyFrom(*theirs);
}

void ProgramNode::takeQuickControls(ProgramNode* source) {
  if (source->quickControls == nullptr) return;
  VsUserParamSet* set = getQuickControls(true);
  VstMemoryStream stream;
  if (set != nullptr && source->quickControls->write(stream)) {
    stream.rewind();
    // Controls read from a record are resolved against this node's own tree, not the source's.
    if (set->read(stream)) set->resolvePatches(getTopProgram());
  }
}

// Copies the selected zones and returns how many arrived. A selected folder gets a matching new
// one in the destination, while the selected zones of an unselected folder go straight into the
// destination itself.
int32_t ProgramNode::copySelectionTo(ProgramNode* destination) {
  if (destination == nullptr || destination == this) return 0;
  int32_t copied = 0;
  destination->setLoadSamplesFlag(loadSamplesFlag);
  destination->setKeepInMemory(keepInMemory);
  for (int32_t i = 0; i < zoneCount; ++i) {
    if ((zones[i]->zoneFlags & Zone::kSelected) == 0) continue;
    Zone* copy = zones[i]->clone();
    if (copy == nullptr) continue;
    // The copies arrive deselected, in contrast to those of mergeFrom.
    copy->setSelected(false);
    copy->orderIndex = destination->zoneCount;
    if (destination->addZone(copy) == 0) {
      // The destination refused the zone, so the copy goes back and is not counted.
      destination->giveBackZone(copy);
    } else {
      ++copied;
    }
  }
  for (int32_t g = 0; g < kVoiceGroupCount; ++g) {
    if (voiceGroupLists[g] != nullptr && destination->voiceGroupLists[g] != nullptr)
      destination->voiceGroupLists[g]->limit = voiceGroupLists[g]->limit;
  }
  destination->takeProgramList(this);
  if (insertRack != nullptr && destination->insertRack == nullptr)
    destination->copyRack(insertRack, destination->getEffectRack(true, true));
  if (sendRack != nullptr && destination->sendRack == nullptr) destination->copyRack(sendRack, destination->getSendRack(true));
  for (int32_t i = 0; i < childCount; ++i) {
    ProgramNode* into = children[i]->selected ? destination->createChild() : destination;
    if (into != nullptr) copied += children[i]->copySelectionTo(into);
  }
  destination->takeQuickControls(this);
  // Must follow the recursion: an unselected child writes into the same destination and leaves its
  // own name there, which this replaces.
  destination->setName(name);
  return copied;
}

// ---- Path clean-up ----

void ProgramNode::trimNamesAndPaths() {
  for (int32_t i = 0; i < childCount; ++i) children[i]->trimNamesAndPaths();
  setName(trimmed(name).c_str());
  for (int32_t i = 0; i < zoneCount; ++i) {
    Zone* zone = zones[i];
    if (!passesSampleTest(zone)) continue;
    char text[VstPath::kBufferSize] = {};
    zone->samplePath->getTextOrEmpty(text);
    std::string path = text;
    // Accepts both kinds of separator; a path without one is treated as a bare file name.
    const size_t split = path.find_last_of("/\\");
    std::string folder = split == std::string::npos ? std::string() : path.substr(0, split + 1);
    std::string file = split == std::string::npos ? path : path.substr(split + 1);
    for (size_t at = folder.find("\\ "); at != std::string::npos; at = folder.find("\\ ")) folder.erase(at + 1, 1);
    const std::string cleaned = folder + trimmed(file.c_str());
    // An unchanged path is left alone, so its zone is not given a new one for nothing.
    if (cleaned == path) continue;
    VstPath changed(cleaned.c_str());
    zone->changeSamplePath(&changed);
  }
}

void ProgramNode::replaceInSamplePaths(const char* find, const char* replacement, bool alsoZoneNames, bool selectionOnly) {
  // An empty search text would match everywhere, so it is refused; an empty replacement is allowed
  // and deletes the match.
  if (find == nullptr || find[0] == 0 || replacement == nullptr) return;
  for (int32_t i = 0; i < childCount; ++i) children[i]->replaceInSamplePaths(find, replacement, alsoZoneNames, selectionOnly);
  // Replaces the first occurrence only and reports whether there was one.
  const auto replaceFirst = [find, replacement](std::string& text) {
    const int32_t at = CmStr(text.c_str()).find(find);
    if (at < 0 || static_cast<size_t>(at) >= text.size()) return false;
    text.replace(static_cast<size_t>(at), std::strlen(find), replacement);
    return true;
  };
  for (int32_t i = 0; i < zoneCount; ++i) {
    Zone* zone = zones[i];
    if ((selectionOnly && !zoneSelected(zone)) || !passesSampleTest(zone)) continue;
    char text[VstPath::kBufferSize] = {};
    // Only the file name is searched, so a match in the folder part changes nothing.
    zone->samplePath->getFileName(text);
    std::string file = text;
    if (replaceFirst(file)) {
      // The sample is released under its old path before the zone is given the new one.
      zone->releaseSample(true);
      VstPath changed(*zone->samplePath);
      changed.setFileName(file.c_str());
      zone->changeSamplePath(&changed);
    }
    if (alsoZoneNames) {
      std::string zoneName = zone->name;
      if (replaceFirst(zoneName)) {
        zone->releaseSample(true);
        zone->setName(zoneName.c_str());
      }
    }
    // Runs for every zone that passed the tests above, including those in which nothing was
    // replaced.
    zone->openSample(false);
  }
}

// ---- Effect parameter numbers ----

bool ProgramNode::splitFxParameterNumber(int32_t number, int32_t& slot, int32_t& parameter) {
  // Numbers from 403 up belong to no slot parameter and give -1 for both parts. The caller must
  // not pass a number below kFirstFxParameter, as that is not tested here.
  if (number > kFxUnused - 1) {
    slot = -1;
    parameter = -1;
    return false;
  }
  // The 26th number, kFirstFxParameter + 25, gives 25 / 12 = slot 2 and 25 % 12 = parameter 1.
  slot = (number - kFirstFxParameter) / kFxSlotParameters;
  parameter = (number - kFirstFxParameter) % kFxSlotParameters;
  return true;
}

void ProgramNode::fxParameterName(int32_t number, char* out, bool withNames) {
  // A number out of range leaves out as it was; otherwise out must have room for kNameSize bytes.
  if (out == nullptr || number < kFirstFxParameter || number > kLastFxParameter) return;
  char effect[kNameSize] = {};
  char parameterName[kNameSize] = {};
  if (number < kFxUnused) {
    const int32_t slot = (number - kFirstFxParameter) / kFxSlotParameters;
    const int32_t parameter = (number - kFirstFxParameter) % kFxSlotParameters;
    EffectRack* rack = getEffectRack(false, true);
    // Real names need a rack, an instrument and a named parameter. Otherwise the generic form is
    // used, counted from 1: slot 2, parameter 1 reads "3:FX Param2".
    if (withNames && rack != nullptr && instrument != nullptr &&
        instrument->describeEffect(rack, slot, parameter, effect, parameterName) && parameterName[0] != 0) {
      putName(out, std::to_string(slot + 1) + ":" + effect + "-" + parameterName);
    } else {
      std::snprintf(out, kNameSize, "%d:FX Param%d", slot + 1, parameter + 1);
    }
  } else if (number == kFxUnused) {
    std::snprintf(out, kNameSize, "unused");
  } else if (number < kFxFirstActive) {
    // Counting from 403 makes the first send, 404, read "FX SendLevel1".
    std::snprintf(out, kNameSize, "FX SendLevel%d", number - kFxUnused);
  } else {
    const int32_t slot = number - kFxFirstActive;
    EffectRack* rack = getEffectRack(false, true);
    if (withNames && rack != nullptr && instrument != nullptr &&
        instrument->describeEffect(rack, slot, -1, effect, parameterName)) {
      putName(out, std::to_string(slot + 1) + ":" + effect + " Active");
    } else {
      std::snprintf(out, kNameSize, "%d:FX Active", slot + 1);
    }
  }
}

// The one place that turns a number into slot, send or switch for setting: 404 is send 0 and 410
// is switch 2. An unused or out-of-range number gives a default address.
ProgramNode::FxAddress ProgramNode::addressFxParameter(int32_t number) {
  if (number < kFirstFxParameter || number > kLastFxParameter || number == kFxUnused) return {};
  const int32_t n = number - kFirstFxParameter;
  if (number < kFxUnused) return {FxAddress::kParameter, n / kFxSlotParameters, n % kFxSlotParameters};
  if (number < kFxFirstActive) return {FxAddress::kSend, number - kFxFirstSend, -1};
  return {FxAddress::kSwitch, number - kFxFirstActive, -1};
}

void ProgramNode::setFxParameter(int32_t number, float value) {
  EffectRack* rack = getEffectRack(false, true);
  // A program without a rack or an instrument ignores the value.
  if (rack != nullptr && instrument != nullptr) writeFxNumber(*instrument, rack, number, value, false);
}

// The form for the audio thread: parameters and switches are only requested here, and the rack
// applies them at its next block.
void ProgramNode::requestFxParameter(int32_t number, float value) noexcept {
  EffectRack* rack = getEffectRack(false, true);
  if (rack != nullptr && instrument != nullptr) writeFxNumber(*instrument, rack, number, value, true);
}

// ---- Context-menu commands ----

bool ProgramNode::runMenuCommand(const char* label, int32_t startKey) {
  // Labels are compared as exact text, so a changed menu label needs the same change here. True
  // means the label was known, even if the command found nothing to do; a null or unknown label
  // gives false.
  if (label == nullptr) return false;
  const std::string command = label;
  const auto is = [&command](const char* text) { return command == text; };
  if (is("New Folder")) {
    createChild();
  } else if (is("Create Folder per Sample")) {
    // splitSelectionIntoChildren takes no undo copy itself, so it is taken here, before the first
    // zone moves.
    saveUndoSnapshot();
    splitSelectionIntoChildren();
  } else if (is("Preload Samples")) {
    reloadSamples(false, false);
  } else if (is("Reload Samples (from RAMSave)")) {
    reloadSamples(true, false);
  } else if (is("Reload Samples (from RAMSave) only unmuted")) {
    reloadSamples(true, true);
  } else if (is("Always Preload")) {
    setLoadSamplesFlag(!loadSamplesFlag);
    announceEdit(true);
  } else if (is("Always in RAM")) {
    setKeepInMemory(!keepInMemory);
  } else if (is("Sort by Pitch")) {
    sortZonesByKey();
  } else if (is("Sort by Alpha")) {
    sortZonesByName();
  } else if (is("Refresh (Loops and Tuning)")) {
    reloadSelectionFromFiles(false, true);
  } else if (is("Refresh (only Loops)")) {
    reloadSelectionFromFiles(false, false);
  } else if (is("Hide")) {
    // Everything inside is deselected before hiding, so later commands on the selection do not act
    // on zones out of sight.
    deselectAll();
    setSelected(false);
    setHidden(true, true);
  } else if (is("Show")) {
    setHidden(false, true);
    ProgramNode* top = getTopProgram();
    // The folders between this node and the top program are shown as well, since the node would
    // otherwise stay inside a hidden one.
    for (ProgramNode* node = parent; node != nullptr && node != top; node = node->parent) node->setHidden(false, false);
  } else if (is("Expand")) {
    expandZones(true);
  } else if (is("Map Chromatic")) {
    mapChromatic(startKey, 1, true);
  } else if (is("Map on Black Keys")) {
    // Key 48 is a C, a white key, so the series starts on the C sharp above it; other start keys
    // are used as given.
    mapOnBlackKeys(startKey == 48 ? 49 : startKey, true);
  } else if (is("Map on White Keys")) {
    mapOnWhiteKeys(startKey, true);
  } else if (is("Map Velocity")) {
    // Stacks the selected zones on the single start key, one velocity layer each.
    mapVelocity(ZoneRange(startKey, startKey, 0, 127), true);
  } else if (is("Fill Gaps (Pitch)")) {
    fillGaps(0, true);
  } else if (is("Fill Gaps (Velocity)")) {
    fillGaps(1, true);
  } else if (is("Fill Gaps (Pitch+Velo)")) {
    fillGaps(2, true);
  } else if (is("Fill Gaps (Velo+Pitch)")) {
    fillGaps(3, true);
  } else if (is("Root to Low Key")) {
    setRootKeys(0, true);
  } else if (is("Root to Mid Key")) {
    setRootKeys(1, true);
  } else if (is("Root to High Key")) {
    setRootKeys(2, true);
  } else if (is("X-Fade Pitch")) {
    setKeyCrossfadeOfSelection(true, true);
  } else if (is("Delete Pitch X-Fade")) {
    setKeyCrossfadeOfSelection(false, true);
  } else if (is("X-Fade Velocity")) {
    setVelocityCrossfadeOfSelection(true, true);
  } else if (is("Delete Velocity X-Fade")) {
    setVelocityCrossfadeOfSelection(false, true);
  } else {
    return false;
  }
  return true;
}
