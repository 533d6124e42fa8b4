// CmWalk: the counting and index searches every container makes over its own storage (a chain of
// nodes, a run of slots), written once for all of them.
#pragma once

#include <cstdint>
#include <span>

class CmObject;

// The node after this one: its `next`, through `getNext()` where the node keeps the link private.
template <class Node>
Node* cmNextOf(Node* node) {
  if constexpr (requires { node->getNext(); })
    return node->getNext();
  else
    return node->next;
}

// A forward range over a chain of nodes, from `head` to null.
template <class Node>
class CmChain {
 public:
  explicit CmChain(Node* first) : head(first) {}

  class iterator {
   public:
    explicit iterator(Node* at) : node(at) {}
    Node* operator*() const { return node; }
    iterator& operator++() {
      node = cmNextOf(node);
      return *this;
    }
    bool operator!=(const iterator& other) const { return node != other.node; }

   private:
    Node* node;
  };
  iterator begin() const { return iterator(head); }
  iterator end() const { return iterator(nullptr); }

 private:
  Node* head;
};

// The first `count` slots of an array as a range.
inline std::span<CmObject* const> cmSlots(CmObject* const* slots, int32_t count) {
  return {slots, static_cast<size_t>(count)};
}

// The object a storage place holds: a node's element, or the place itself (intrusive links, slots).
template <class Place>
auto* cmElementOf(Place* place) {
  if constexpr (requires { place->element; })
    return place->element;
  else
    return place;
}

// How many places of the range match.
template <class Range, class Match>
int32_t cmCountIf(const Range& range, Match match) {
  int32_t matches = 0;
  for (auto&& place : range)
    if (match(place)) ++matches;
  return matches;
}

// Zero-based position of the first place that matches; -1 for none.
template <class Range, class Match>
int32_t cmIndexIf(const Range& range, Match match) {
  int32_t index = 0;
  for (auto&& place : range) {
    if (match(place)) return index;
    ++index;
  }
  return -1;
}

// Probe searches ask each stored element's isEqual with the probe; a null probe finds nothing.
template <class Range>
int32_t cmCountEqual(const Range& range, const CmObject* probe) {
  if (!probe) return 0;
  return cmCountIf(range, [probe](auto* place) { return cmElementOf(place)->isEqual(probe); });
}

template <class Range>
int32_t cmIndexOfEqual(const Range& range, const CmObject* probe) {
  if (!probe) return -1;
  return cmIndexIf(range, [probe](auto* place) { return cmElementOf(place)->isEqual(probe); });
}

// The first stored element equal to the probe, or null.
template <class Range>
CmObject* cmFirstEqual(const Range& range, const CmObject* probe) {
  if (!probe) return nullptr;
  for (auto* place : range)
    if (cmElementOf(place)->isEqual(probe)) return cmElementOf(place);
  return nullptr;
}

// Identity: the position of this very element; a null element finds nothing.
template <class Range>
int32_t cmIndexOfElement(const Range& range, const CmObject* element) {
  if (!element) return -1;
  return cmIndexIf(range, [element](auto* place) { return cmElementOf(place) == element; });
}
