// Parameter-structure nodes, value-range entries and the recursive search over the tree.
#include "framework/core/ParamStructureNode.h"

#include <cstring>
#include <new>

// Builds a tree of named nodes with value ranges and answers queries on it. A node's child array
// holds the references to its children, while each child points back to its parent without a
// reference, so adding, removing and destroying must keep the two in step. Default ranges are
// shared out among one node's direct children, whereas the search goes down through every level.
CM_DEFINE_CLASS(ParamStructureNode, CmObject)
CM_DEFINE_CLASS(ParamStructureParameter, ParamStructureNode)

ParamStructureNode::ParamStructureNode(const ParamStructureNode& other)
    : CmObject(other), range(other.range), name(other.name), variants(other.variants) {}

// A child that someone else still references outlives this node, so its back pointer is cleared
// before the array is released.
ParamStructureNode::~ParamStructureNode() {
  if (!children) return;
  for (int32_t i = 0; i < children->count(); ++i)
    if (auto* child = static_cast<ParamStructureNode*>(children->at(i))) child->parent = nullptr;
  children->release();
}

bool ParamStructureNode::addChild(ParamStructureNode* child) {
  if (!child) return false;
  if (!children) {
    children = new (std::nothrow) CmArray(0, 10);
    if (!children) return false;
    children->setOwnership(kCmOwned);
  }
  if (!children->add(child)) return false;
  // Set only once the array has accepted the child, so a failed add leaves its parent as it was.
  child->parent = this;
  return true;
}

bool ParamStructureNode::removeChild(ParamStructureNode* child) {
  if (!child || !children || child->parent != this) return false;
  // Cleared before the removal, because the array may hold the last reference and the child may be
  // gone afterwards.
  child->parent = nullptr;
  return children->remove(child);
}

ParamStructureNode* ParamStructureNode::childAt(int32_t index) const {
  return children ? static_cast<ParamStructureNode*>(children->at(index)) : nullptr;
}

const CmStr& ParamStructureNode::nameVariant(int32_t index) const {
  if (index >= 0 && index < nameVariantCount()) return variants[static_cast<size_t>(index)];
  return name;
}

bool ParamStructureNode::nameFittingLength(CmStr& out, int32_t maximum) const {
  const auto cut = [maximum](const CmStr& text) { return maximum < 0 ? CmStr(text) : CmStr(text, maximum); };
  // With at most one variant there is nothing to choose from: that variant, or the node's own
  // name, is cut to fit, and the answer is true even if the text is empty.
  if (maximum < 0 || variants.size() <= 1) {
    out = cut(nameVariant(0));
    return true;
  }
  // The first fit wins, not the longest, so variants belong in order of preference. With "Cutoff"
  // and "Cut", a maximum of 4 gives "Cut" and a maximum of 2 falls through to "Cu".
  for (const CmCharString& variant : variants)
    if (variant.length() <= maximum) {
      out = variant;
      return true;
    }
  out = cut(variants.back());
  return !out.isEmpty();
}

int32_t ParamStructureParameter::getProperty(const char* property, VariantValue& out) const {
  if (!property) return 1;
  if (std::strcmp(property, "label") == 0) {
    out.setText(label.text());
  } else if (std::strcmp(property, "shortName") == 0) {
    out.setText(shortName.text());
  } else if (std::strcmp(property, "numStates") == 0) {
    out.setInt64(hasStates ? numStates : 2);
  } else if (std::strcmp(property, "defaultValue") == 0) {
    out.setDouble(defaultValue);
  } else {
    return 1;
  }
  return 0;
}

// Shares are counted over all children, including those that already have a range: with four
// children, the one at index 1 gets 0.25 up to but not including 0.5, whatever its siblings hold.
void assignDefaultRanges(ParamStructureNode& node) {
  const int32_t n = node.childCount();
  for (int32_t i = 0; i < n; ++i) {
    ParamStructureNode* child = node.childAt(i);
    if (!child || child->range.hasRange()) continue;
    child->range.from = static_cast<float>(i) / static_cast<float>(n);
    child->range.to = static_cast<float>(i + 1) / static_cast<float>(n);
    child->range.includesUpperEnd = i == n - 1;
  }
}

ParamStructureNode* findStructureNode(const ParamStructureNode* start, const char* name, const char* kind) {
  if (!start) return nullptr;
  for (int32_t i = 0; i < start->childCount(); ++i) {
    ParamStructureNode* child = start->childAt(i);
    if (!child) continue;
    // A child is tested before its own descendants, and `start` itself is never tested. Among
    // duplicates, the first in this order is returned.
    if (child->isKindOf(kind) && (!name || child->getName().compare(name) == 0)) return child;
    if (ParamStructureNode* found = findStructureNode(child, name, kind)) return found;
  }
  return nullptr;
}
