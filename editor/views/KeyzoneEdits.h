// The keyzone map's edits of a program tree: moving and resizing the selected zones, finding the
// zone under a key and velocity, and the facet list that draws equal rectangles once.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/core/CmObject.h"

class ProgramNode;
class Zone;

// Moves every selected zone of the tree (children first) by the offsets. At each node the
// offsets are first reduced so that none of that node's selected zones leaves 0..127; with
// moveRoot the root keys move by the node's key offset too. Answers whether `current` moved.
bool moveSelectedZones(ProgramNode* program, int32_t keyOffset, int32_t velocityOffset, bool moveRoot, const Zone* current);
// Moves the four edges of every selected zone; an edge stops at the opposite one and at 0..127.
// Answers whether `current` changed.
bool resizeSelectedZones(ProgramNode* program, int32_t lowKeyDelta, int32_t highKeyDelta, int32_t lowVelocityDelta,
                         int32_t highVelocityDelta, const Zone* current);
// Writes a zone's ranges through its parameters, so the zone's derived values follow.
void setZoneRanges(Zone* zone, int32_t lowKey, int32_t highKey, int32_t lowVelocity, int32_t highVelocity);

// The first zone whose ranges hold the key and velocity: the program's own zones in order, then
// its children depth first; hidden children are skipped.
Zone* findZoneAt(ProgramNode* program, int32_t key, int32_t velocity);
// The zone anywhere in the tree, or false.
bool treeHoldsZone(const ProgramNode* program, const Zone* zone);
// The key extent of every zone in the tree; low 127 and high 0 without zones.
void treeKeyExtent(const ProgramNode* program, int32_t& low, int32_t& high);

// One rectangle drawn in a paint (key and velocity units or pixels) with its tag (a frame's
// selected flag, or 1 for an overlap).
class OverlapSampleFacet : public CmObject {
 public:
  CM_DECLARE_CLASS_NAME(OverlapSampleFacet, CmObject)

  OverlapSampleFacet() = default;
  OverlapSampleFacet(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t tag)
      : left(left), top(top), right(right), bottom(bottom), tag(tag) {}
  OverlapSampleFacet(const OverlapSampleFacet& other) = default;
  OverlapSampleFacet& operator=(const OverlapSampleFacet& other) = default;

  bool contains(const OverlapSampleFacet& other) const;
  // Two facets of one tag that share both vertical or both horizontal edges and touch become one.
  bool mergeWith(const OverlapSampleFacet& other);

  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
  int32_t tag = 0;
};

class FacetList {
 public:
  // Answers false when a listed facet already covers it (nothing new to draw).
  bool add(const OverlapSampleFacet& facet);
  // Merges the listed facets until no two can be merged.
  void mergeAll();
  void clear() { facets.clear(); }
  const std::vector<OverlapSampleFacet>& items() const { return facets; }

 private:
  std::vector<OverlapSampleFacet> facets;
};
