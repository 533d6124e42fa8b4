// The shared pieces of the parameter-structure tree that describes the instrument's parameters
// to hosts: nodes with children and name variants, value-range entries, the recursive search
// and the parameter properties.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/core/CmArray.h"
#include "framework/core/CmObject.h"
#include "framework/core/CmStr.h"
#include "framework/core/CmVariant.h"

// A range of normalised values; an end of -1 is not given.
struct ParamRangeEntry {
  float from = -1.0f;
  float to = -1.0f;
  bool includesUpperEnd = false;

  bool hasRange() const { return from != -1.0f && to != -1.0f; }
  bool contains(float x) const { return x >= from && (includesUpperEnd ? x <= to : x < to); }
};

class ParamStructureNode : public CmObject {
 public:
  CM_DECLARE_CLASS(ParamStructureNode, CmObject)

  ParamStructureNode() = default;
  explicit ParamStructureNode(const char* name) : name(name) {}
  // A copy has the name, variants and range but no children and no parent.
  ParamStructureNode(const ParamStructureNode& other);
  ~ParamStructureNode() override;

  // Takes over the caller's reference to the child.
  bool addChild(ParamStructureNode* child);
  // Releases the list's reference; a caller that keeps the child holds its own.
  bool removeChild(ParamStructureNode* child);
  int32_t childCount() const { return children ? children->count() : 0; }
  ParamStructureNode* childAt(int32_t index) const;
  ParamStructureNode* getParent() const { return parent; }

  const CmCharString& getName() const { return name; }
  void setName(const char* text) { name = text; }
  void addNameVariant(const char* text) { variants.emplace_back(text); }
  int32_t nameVariantCount() const { return static_cast<int32_t>(variants.size()); }
  // The i-th variant, or the node's own name when there is none such.
  const CmStr& nameVariant(int32_t index) const;
  // The first variant no longer than `maximum`, else the last one cut to it; false only when
  // that leaves nothing. A negative maximum takes the first variant whole.
  bool nameFittingLength(CmStr& out, int32_t maximum) const;

  ParamRangeEntry range;

 private:
  CmCharString name;
  std::vector<CmCharString> variants;
  CmArray* children = nullptr;  // made by the first child
  ParamStructureNode* parent = nullptr;
};

// A parameter's own properties, reported by name.
class ParamStructureParameter : public ParamStructureNode {
 public:
  CM_DECLARE_CLASS(ParamStructureParameter, ParamStructureNode)

  ParamStructureParameter() = default;
  explicit ParamStructureParameter(const char* name) : ParamStructureNode(name) {}
  ParamStructureParameter(const ParamStructureParameter& other) = default;

  // "label", "shortName", "numStates" (2 when not given) and "defaultValue": 0 with the value
  // stored; 1 for any other name, the value untouched. Texts are lent, not copied.
  int32_t getProperty(const char* property, VariantValue& out) const;

  CmCharString label;
  CmCharString shortName;
  bool hasStates = false;
  int32_t numStates = 0;
  float defaultValue = 0.0f;
};

// Gives each child without a range its equal share of [0, 1]; only the last share is closed.
void assignDefaultRanges(ParamStructureNode& node);

// Depth-first in child order: the first descendant of `start` that is a kind of `kind` and
// whose name equals `name` (any name when null).
ParamStructureNode* findStructureNode(const ParamStructureNode* start, const char* name, const char* kind);
