/*
 * Changes the key and velocity ranges of the selected zones in a program tree, searches that tree,
 * and reduces lists of rectangles. The edits recurse into the children before touching a node's
 * own zones, and write each edge through Zone::setParameter as a 0..1 value. A move first finds
 * one offset that suits all selected zones of a node, whereas a resize limits each zone by itself.
 * The facet code is independent of the tree: add filters and merges as rectangles arrive, and
 * mergeAll finishes what single additions leave apart.
 */
#include "editor/views/KeyzoneEdits.h"

#include <algorithm>

#include "engine/model/ProgramNode.h"
#include "engine/model/Zone.h"

namespace {

constexpr int32_t kRootKeyParameter = 19;
constexpr int32_t kLowVelocityParameter = 74;
constexpr int32_t kHighVelocityParameter = 75;
constexpr int32_t kLowKeyParameter = 76;
constexpr int32_t kHighKeyParameter = 77;

// Values outside 0..127 end at the nearest limit: 130 gives 1.0 and -5 gives 0.0.
float normalizedOf(int32_t value) { return std::clamp(static_cast<float>(value) / 127.0f, 0.0f, 1.0f); }

bool isZoneSelected(const Zone* zone) { return zone && (zone->zoneFlags & Zone::kSelected) != 0; }

// The offset reduced so that every selected zone's pair stays in 0..127.
int32_t clampOffset(const ProgramNode& node, int32_t offset, bool keys) {
  for (int32_t i = 0; i < node.getZoneCount(); ++i) {
    const Zone* zone = node.zoneAt(i);
    if (!isZoneSelected(zone)) continue;
    const int32_t low = keys ? zone->startKey : zone->startVelocity;
    const int32_t high = keys ? zone->endKey : zone->endVelocity;
    // Each selected zone can only shrink the offset towards 0. With offset 10 and zones ending at
    // 120 and 126, it becomes 7, then 1. The inner max keeps a range already past the limit from
    // turning the offset's sign.
    if (offset > 0) offset = std::min(offset, std::max(127 - high, 0));
    if (offset < 0) offset = std::max(offset, -std::max(low, 0));
  }
  return offset;
}

}  // namespace

void setZoneRanges(Zone* zone, int32_t lowKey, int32_t highKey, int32_t lowVelocity, int32_t highVelocity) {
  if (!zone) return;
  // Each edge stops at the other, so the edge that moves away from the other goes first.
  if (lowKey > zone->endKey) {
    // Moving 40..50 to 60..70 lands here: the high edge goes to 70 first, as a low edge sent to 60
    // would stop at 50. Moving down to 10..20 takes the other branch, low edge first.
    zone->setParameter(kHighKeyParameter, normalizedOf(highKey));
    zone->setParameter(kLowKeyParameter, normalizedOf(lowKey));
  } else {
    zone->setParameter(kLowKeyParameter, normalizedOf(lowKey));
    zone->setParameter(kHighKeyParameter, normalizedOf(highKey));
  }
  // Decided apart from the keys, since a zone can go up in keys and down in velocity in one move.
  if (lowVelocity > zone->endVelocity) {
    zone->setParameter(kHighVelocityParameter, normalizedOf(highVelocity));
    zone->setParameter(kLowVelocityParameter, normalizedOf(lowVelocity));
  } else {
    zone->setParameter(kLowVelocityParameter, normalizedOf(lowVelocity));
    zone->setParameter(kHighVelocityParameter, normalizedOf(highVelocity));
  }
}

bool moveSelectedZones(ProgramNode* program, int32_t keyOffset, int32_t velocityOffset, bool moveRoot, const Zone* current) {
  if (!program) return false;
  bool currentMoved = false;
  for (int32_t i = 0; i < program->getChildCount(); ++i)
    currentMoved |= moveSelectedZones(program->childAt(i), keyOffset, velocityOffset, moveRoot, current);
  // Computed before any zone of this node is written, so its selected zones keep their distances
  // to each other. The children received the unreduced offsets: with an offset of 5, a zone ending
  // at 125 here moves by 2 while a child's zone ending at 100 moves by 5.
  const int32_t keys = clampOffset(*program, keyOffset, true);
  const int32_t velocities = clampOffset(*program, velocityOffset, false);
  if (keys == 0 && velocities == 0) return currentMoved;
  for (int32_t i = 0; i < program->getZoneCount(); ++i) {
    Zone* zone = program->zoneAt(i);
    if (!isZoneSelected(zone)) continue;
    setZoneRanges(zone, zone->startKey + keys, zone->endKey + keys, zone->startVelocity + velocities,
                  zone->endVelocity + velocities);
    // The root key needs its own clamp because the offset was reduced for the range edges only,
    // and a root may lie outside them.
    if (moveRoot && keys != 0) zone->setParameter(kRootKeyParameter, normalizedOf(std::clamp(zone->rootKey + keys, 0, 127)));
    if (zone == current) currentMoved = true;
  }
  return currentMoved;
}

bool resizeSelectedZones(ProgramNode* program, int32_t lowKeyDelta, int32_t highKeyDelta, int32_t lowVelocityDelta,
                         int32_t highVelocityDelta, const Zone* current) {
  if (!program) return false;
  bool currentChanged = false;
  for (int32_t i = 0; i < program->getChildCount(); ++i)
    currentChanged |= resizeSelectedZones(program->childAt(i), lowKeyDelta, highKeyDelta, lowVelocityDelta,
                                          highVelocityDelta, current);
  for (int32_t i = 0; i < program->getZoneCount(); ++i) {
    Zone* zone = program->zoneAt(i);
    if (!isZoneSelected(zone)) continue;
    const int32_t lowKey = std::max(std::min(zone->startKey + lowKeyDelta, zone->endKey), 0);
    // Measured against the new low key, not the old one, so the edges cannot cross. For 40..50
    // with deltas +15 and -5, the low key stops at 50 and the high key is raised from 45 to 50,
    // leaving one key.
    const int32_t highKey = std::min(std::max(zone->endKey + highKeyDelta, lowKey), 127);
    const int32_t lowVelocity = std::max(std::min(zone->startVelocity + lowVelocityDelta, zone->endVelocity), 0);
    const int32_t highVelocity = std::min(std::max(zone->endVelocity + highVelocityDelta, lowVelocity), 127);
    // Low before high works for any delta here: the new low edge never exceeds the old high one,
    // so it isn't stopped by it. All four values are computed before the first write, from the
    // zone's old edges.
    zone->setParameter(kLowKeyParameter, normalizedOf(lowKey));
    zone->setParameter(kHighKeyParameter, normalizedOf(highKey));
    zone->setParameter(kLowVelocityParameter, normalizedOf(lowVelocity));
    zone->setParameter(kHighVelocityParameter, normalizedOf(highVelocity));
    if (zone == current) currentChanged = true;
  }
  return currentChanged;
}

Zone* findZoneAt(ProgramNode* program, int32_t key, int32_t velocity) {
  if (!program) return nullptr;
  for (int32_t i = 0; i < program->getZoneCount(); ++i) {
    Zone* zone = program->zoneAt(i);
    if (zone && key >= zone->startKey && key <= zone->endKey && velocity >= zone->startVelocity &&
        velocity <= zone->endVelocity)
      return zone;
  }
  for (int32_t i = 0; i < program->getChildCount(); ++i) {
    ProgramNode* child = program->childAt(i);
    // A hidden child hides its whole subtree from the search; the program passed in by the caller
    // is not tested itself.
    if (!child || child->isHidden()) continue;
    if (Zone* found = findZoneAt(child, key, velocity)) return found;
  }
  return nullptr;
}

// Hidden children are searched too, unlike in findZoneAt.
bool treeHoldsZone(const ProgramNode* program, const Zone* zone) {
  if (!program || !zone) return false;
  if (program->indexOfZone(zone) >= 0) return true;
  for (int32_t i = 0; i < program->getChildCount(); ++i)
    if (treeHoldsZone(program->childAt(i), zone)) return true;
  return false;
}

void treeKeyExtent(const ProgramNode* program, int32_t& low, int32_t& high) {
  // Reversed limits, so the first zone replaces both. They are set once, outside the recursive
  // walk, which would otherwise lose what it had gathered at each child.
  low = 127;
  high = 0;
  if (!program) return;
  struct Walk {
    static void over(const ProgramNode& node, int32_t& lo, int32_t& hi) {
      for (int32_t i = 0; i < node.getZoneCount(); ++i) {
        const Zone* zone = node.zoneAt(i);
        if (!zone) continue;
        lo = std::min(lo, zone->startKey);
        hi = std::max(hi, zone->endKey);
      }
      for (int32_t i = 0; i < node.getChildCount(); ++i)
        if (const ProgramNode* child = node.childAt(i)) over(*child, lo, hi);
    }
  };
  Walk::over(*program, low, high);
}

// ---- Facets ------------------------------------------------------------------------------------

bool OverlapSampleFacet::contains(const OverlapSampleFacet& other) const {
  return tag == other.tag && left <= other.left && top <= other.top && right >= other.right && bottom >= other.bottom;
}

bool OverlapSampleFacet::mergeWith(const OverlapSampleFacet& other) {
  if (tag != other.tag) return false;
  // With two edges shared and no gap between, the union is itself a rectangle, so merging adds no
  // area. (0, 0, 10, 5) and (0, 5, 10, 9) become (0, 0, 10, 9); a second top of 6 would leave them
  // apart.
  const bool sameColumns = left == other.left && right == other.right && top <= other.bottom && other.top <= bottom;
  const bool sameRows = top == other.top && bottom == other.bottom && left <= other.right && other.left <= right;
  if (!sameColumns && !sameRows) return false;
  left = std::min(left, other.left);
  top = std::min(top, other.top);
  right = std::max(right, other.right);
  bottom = std::max(bottom, other.bottom);
  return true;
}

bool FacetList::add(const OverlapSampleFacet& facet) {
  for (const OverlapSampleFacet& listed : facets)
    if (listed.contains(facet)) return false;
  for (OverlapSampleFacet& listed : facets)
    if (listed.mergeWith(facet)) return true;
  // A facet that covers a listed one without sharing its edges is appended as well; the smaller
  // one stays listed until mergeAll drops it.
  facets.push_back(facet);
  return true;
}

void FacetList::mergeAll() {
  // Every merge erases one facet and starts the scan again, because indices have shifted and a
  // grown facet may now fit one it did not fit before. (0, 0, 5, 5) and (5, 0, 10, 5) first form
  // (0, 0, 10, 5), which can then take (0, 5, 10, 9). The shrinking list guarantees an end.
  for (bool merged = true; merged;) {
    merged = false;
    for (size_t i = 0; i < facets.size() && !merged; ++i) {
      for (size_t j = i + 1; j < facets.size(); ++j) {
        if (facets[i].contains(facets[j]) || facets[i].mergeWith(facets[j])) {
          facets.erase(facets.begin() + static_cast<std::ptrdiff_t>(j));
          merged = true;
          break;
        }
        if (facets[j].contains(facets[i])) {
          facets.erase(facets.begin() + static_cast<std::ptrdiff_t>(i));
          merged = true;
          break;
        }
      }
    }
  }
}
