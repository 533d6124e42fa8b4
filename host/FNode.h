// FTree, FNode and FNodeID: trees of uniquely named nodes that store themselves as attributes,
// their owner object, and the stream that carries a node path as records.
#pragma once

#include <cstdint>

#include "framework/core/CmArray.h"
#include "framework/core/CmObject.h"
#include "framework/core/CmStr.h"
#include "framework/runtime/FMemoryStream.h"

class CmContainer;
class FNode;

class FTree : public CmObject {
  CM_DECLARE_CLASS(FTree, CmObject)

 public:
  FTree() = default;
  // A copy is a new empty tree: the root belongs to the tree that made it.
  FTree(const FTree& other) : CmObject(other) {}

  virtual FNode* getRoot() const { return nullptr; }
};

// A node holds one reference of each child (the one handed over when it was added); the parent
// link is a plain pointer. Sibling names stay unique as long as they are set through setName or
// by adding the child.
class FNode : public CmObject {
  CM_DECLARE_CLASS(FNode, CmObject)

 public:
  static constexpr int32_t kChildrenCapacity = 5;
  static constexpr int32_t kChildrenGrowBy = 5;

  FNode() = default;
  // The parent link first, so the name is made unique among the parent's current children.
  FNode(const char* name, FNode* parent);
  // The copy keeps name and parent link and has no children: each node owns its own array.
  FNode(const FNode& other);
  FNode& operator=(const FNode&) = delete;
  ~FNode() override;

  bool storeAttributes(FAttributes& attributes) const override;
  bool loadAttributes(FAttributes& attributes) override;

  virtual bool hasSameName(const FNode& other) const;
  virtual const CmCharString& getName() const { return name; }
  virtual void setName(const char* text);
  // Empty for a root and for `base` itself; otherwise the names below `base` joined by '\'.
  virtual void getPath(CmStr& out, const FNode* base) const;
  virtual FNode* findChild(const char* text) const;
  virtual FNode* getParent() const { return parent; }
  virtual int32_t countChildren() const { return children ? children->count() : 0; }
  virtual FNode* getChild(int32_t index) const;
  // Takes over the caller's reference. Adding a node that is already a child changes nothing.
  virtual bool addChild(FNode* node);
  // A negative index appends.
  virtual bool insertChild(FNode* node, int32_t index);
  // Unlinks without releasing: the reference goes back to the caller.
  virtual bool removeChild(FNode* node);
  virtual int32_t getChildIndex(const FNode* node) const;
  virtual void removeAllChildren();

  FNode* findChildExact(const char* text) const;
  bool hasChild(const char* text) const { return findChildExact(text) != nullptr; }
  FNode* findByPath(const char* path, bool selfWhenEmpty) const;
  // Renames every later sibling that shares a name; true when no two names were equal.
  bool makeChildNamesUnique();
  void collectNodes(CmContainer& container, bool recursive, bool includeSelf) const;
  void attachTo(FNode* newParent);

 protected:
  // Loading writes the stored name directly, without the sibling rule.
  void assignNameDirectly(const char* text) { name.assign(text); }
  bool ensureChildren();

  CmCharString name;
  FNode* parent = nullptr;
  CmArray* children = nullptr;
};

// A node path as "CONT" records (tag, then the component as a counted string), outermost first,
// big-endian unless the records say otherwise.
class FNodeID : public FMemoryStream {
  CM_DECLARE_CLASS(FNodeID, FMemoryStream)

 public:
  static constexpr uint32_t kTag = 0x434F4E54;  // "CONT"

  FNodeID();
  // A copy of the other stream's bytes and byte order, read from its start.
  explicit FNodeID(FStream& source);
  FNodeID(const FNodeID& other);

  bool equals(const FNodeID& other) const;
  // Reads the records from the start; a stream whose tags read byte-swapped switches its order.
  bool getPath(CmStr& out, bool includeFirst);
  // Appends one record in the stream's order.
  bool appendComponent(const char* component);
};
