// The B-tree shared by the object B-tree (CmBTree) and the value B-tree
// (CmTBTree): nodes, search, insertion with splitting, deletion with
// successor replacement, borrowing and merging, and in-order stepping.
//
// The element type E is a plain pointer; Compare is a stateless type with
//   static int32_t compare(const E& x, const E& key);   // x asked against a stored key
// The core never counts references: callers release what deletion hands back.
#pragma once

#include <cstdint>
#include <cstring>
#include <new>

template <class E>
struct CmBTreeNodeT {
  int32_t keyCount;
  CmBTreeNodeT* parent;
  E* keys;                   // order slots: a node holds order keys only mid-insertion
  CmBTreeNodeT** children;   // order + 1 slots, all null in a leaf

  bool isLeaf() const { return children[0] == nullptr; }
};

// A key slot: (node, index). node null means past either end.
template <class E>
struct CmBTreePosition {
  CmBTreeNodeT<E>* node = nullptr;
  int32_t index = 0;
};

template <class E, class Compare>
class CmBTreeCore {
 public:
  using Node = CmBTreeNodeT<E>;
  using Position = CmBTreePosition<E>;

  explicit CmBTreeCore(int32_t requestedOrder) { setOrder(requestedOrder); }
  CmBTreeCore(const CmBTreeCore&) = delete;
  CmBTreeCore& operator=(const CmBTreeCore&) = delete;
  ~CmBTreeCore() { clear(nullptr); }

  // Only while empty.
  void setOrder(int32_t requestedOrder) {
    order = requestedOrder < 3 ? 3 : requestedOrder;
    minKeys = (order + 1) / 2 - 1;
  }
  int32_t getOrder() const { return order; }
  int32_t count() const { return elementCount; }
  Node* getRoot() const { return root; }

  int32_t height() const {
    int32_t levels = 0;
    for (Node* n = root; n; n = n->children[0]) ++levels;
    return levels;
  }

  // The number of keys not greater than x.
  static int32_t searchPosition(const Node* node, const E& x) {
    const int32_t n = node->keyCount;
    if (n == 0 || Compare::compare(x, node->keys[0]) < 0) return 0;
    if (Compare::compare(x, node->keys[n - 1]) >= 0) return n;
    for (int32_t i = n - 1; i >= 0; --i)
      if (Compare::compare(x, node->keys[i]) >= 0) return i + 1;
    return 0;
  }

  // The first key comparing 0 in the first node on x's search path that has one.
  Position find(const E& x) const {
    for (Node* node = root; node;) {
      for (int32_t i = 0; i < node->keyCount; ++i)
        if (Compare::compare(x, node->keys[i]) == 0) return {node, i};
      node = node->children[searchPosition(node, x)];
    }
    return {};
  }

  // The smallest position whose key compares 0 with x: of equal keys, the one
  // inserted first (equal keys keep insertion order in the in-order walk).
  Position findFirst(const E& x) const {
    Position found;
    for (Node* node = root; node;) {
      int32_t i = 0;
      while (i < node->keyCount && Compare::compare(x, node->keys[i]) > 0) ++i;
      if (i < node->keyCount && Compare::compare(x, node->keys[i]) == 0) found = {node, i};
      node = node->children[i];
    }
    return found;
  }

  // The slot holding exactly the pointer x, looked for among the keys equal to it.
  Position findIdentical(const E& x) const {
    for (Position p = findFirst(x); p.node; stepForward(p)) {
      const E& key = p.node->keys[p.index];
      if (key == x) return p;
      if (Compare::compare(x, key) != 0) break;
    }
    return {};
  }

  // Places x after every key equal to it. False, with the tree unchanged,
  // when a node cannot be allocated.
  bool insert(const E& x) {
    if (!root) {
      Node* fresh = newNode();
      if (!fresh) return false;
      fresh->keys[0] = x;
      fresh->keyCount = 1;
      root = fresh;
      ++elementCount;
      return true;
    }
    Node* leaf = root;
    for (;;) {
      Node* child = leaf->children[searchPosition(leaf, x)];
      if (!child) break;
      leaf = child;
    }
    // Every full node on the way up splits; a full root also needs a new root.
    int32_t needed = 0;
    Node* walk = leaf;
    while (walk && walk->keyCount == order - 1) {
      ++needed;
      walk = walk->parent;
    }
    if (!walk) ++needed;
    Node* spare[64];
    if (needed > 64) return false;
    for (int32_t i = 0; i < needed; ++i) {
      spare[i] = newNode();
      if (!spare[i]) {
        while (i > 0) freeNode(spare[--i]);
        return false;
      }
    }
    int32_t used = 0;
    E key = x;
    Node* right = nullptr;
    Node* node = leaf;
    Node* splitChild = nullptr;
    for (;;) {
      // A lifted median goes right after the child it came from: searching
      // the parent for it could land beside an equal key on the wrong side.
      const int32_t p = splitChild ? childIndex(node, splitChild) : searchPosition(node, key);
      insertKey(node, p, key, right);
      if (node->keyCount < order) break;
      const int32_t mid = node->keyCount / 2;
      Node* sibling = spare[used++];
      sibling->parent = node->parent;
      split(node, mid, sibling);
      key = node->keys[mid];
      node->keys[mid] = E{};
      right = sibling;
      if (!node->parent) {
        Node* top = spare[used++];
        top->keys[0] = key;
        top->keyCount = 1;
        top->children[0] = node;
        top->children[1] = right;
        node->parent = top;
        right->parent = top;
        root = top;
        break;
      }
      splitChild = node;
      node = node->parent;
    }
    ++elementCount;
    return true;
  }

  // Takes the key at p out of the tree and answers it; the caller releases it.
  E erase(Position p) {
    Node* node = p.node;
    int32_t i = p.index;
    const E removed = node->keys[i];
    --elementCount;
    if (!node->isLeaf()) {
      Node* leaf = node->children[i + 1];
      while (!leaf->isLeaf()) leaf = leaf->children[0];
      node->keys[i] = leaf->keys[0];
      node = leaf;
      i = 0;
    }
    removeKey(node, i, i);
    rebalance(node);
    if (root->keyCount == 0) {
      Node* old = root;
      root = old->children[0];
      if (root) root->parent = nullptr;
      freeNode(old);
    }
    return removed;
  }

  // Frees every node; calls release on every key when it is given.
  void clear(void (*release)(const E&)) {
    freeSubtree(root, release);
    root = nullptr;
    elementCount = 0;
  }

  Position firstPosition() const {
    if (!root) return {};
    Node* n = root;
    while (!n->isLeaf()) n = n->children[0];
    return {n, 0};
  }
  Position lastPosition() const {
    if (!root) return {};
    Node* n = root;
    while (!n->isLeaf()) n = n->children[n->keyCount];
    return {n, n->keyCount - 1};
  }

  static void stepForward(Position& p) {
    Node* node = p.node;
    if (!node) return;
    if (Node* child = node->children[p.index + 1]) {
      while (!child->isLeaf()) child = child->children[0];
      p = {child, 0};
      return;
    }
    if (p.index + 1 < node->keyCount) {
      ++p.index;
      return;
    }
    for (Node* parent = node->parent; parent; node = parent, parent = parent->parent) {
      const int32_t j = childIndex(parent, node);
      if (j < parent->keyCount) {
        p = {parent, j};
        return;
      }
    }
    p = {};
  }

  static void stepBackward(Position& p) {
    Node* node = p.node;
    if (!node) return;
    if (Node* child = node->children[p.index]) {
      while (!child->isLeaf()) child = child->children[child->keyCount];
      p = {child, child->keyCount - 1};
      return;
    }
    if (p.index > 0) {
      --p.index;
      return;
    }
    for (Node* parent = node->parent; parent; node = parent, parent = parent->parent) {
      const int32_t j = childIndex(parent, node);
      if (j >= 1) {
        p = {parent, j - 1};
        return;
      }
    }
    p = {};
  }

  // The in-order position of index i (0 = smallest); null node when out of range.
  Position positionAt(int32_t i) const {
    if (i < 0 || i >= elementCount) return {};
    Position p = firstPosition();
    while (p.node && i-- > 0) stepForward(p);
    return p;
  }

 private:
  Node* newNode() {
    Node* node = new (std::nothrow) Node;
    if (!node) return nullptr;
    node->keys = new (std::nothrow) E[order]();
    node->children = new (std::nothrow) Node*[order + 1]();
    if (!node->keys || !node->children) {
      delete[] node->keys;
      delete[] node->children;
      delete node;
      return nullptr;
    }
    node->keyCount = 0;
    node->parent = nullptr;
    return node;
  }
  static void freeNode(Node* node) {
    delete[] node->keys;
    delete[] node->children;
    delete node;
  }
  static void freeSubtree(Node* node, void (*release)(const E&)) {
    if (!node) return;
    for (int32_t i = 0; i <= node->keyCount; ++i) freeSubtree(node->children[i], release);
    if (release)
      for (int32_t i = 0; i < node->keyCount; ++i) release(node->keys[i]);
    freeNode(node);
  }

  static int32_t childIndex(const Node* parent, const Node* child) {
    for (int32_t j = 0; j <= parent->keyCount; ++j)
      if (parent->children[j] == child) return j;
    return -1;
  }

  // key becomes key p, right becomes child p + 1.
  static void insertKey(Node* node, int32_t p, const E& key, Node* right) {
    for (int32_t k = node->keyCount; k > p; --k) {
      node->keys[k] = node->keys[k - 1];
      node->children[k + 1] = node->children[k];
    }
    node->keys[p] = key;
    node->children[p + 1] = right;
    if (right) right->parent = node;
    ++node->keyCount;
  }

  // Removes key i and child c (c is i or i + 1).
  static void removeKey(Node* node, int32_t i, int32_t c) {
    for (int32_t k = i; k < node->keyCount - 1; ++k) node->keys[k] = node->keys[k + 1];
    for (int32_t k = c; k < node->keyCount; ++k) node->children[k] = node->children[k + 1];
    --node->keyCount;
    node->keys[node->keyCount] = E{};
    node->children[node->keyCount + 1] = nullptr;
  }

  // Moves keys mid + 1.. and children mid + 1.. into the empty sibling; the
  // node keeps keys 0..mid - 1 and key mid is left for the caller to lift.
  static void split(Node* node, int32_t mid, Node* sibling) {
    const int32_t n = node->keyCount;
    int32_t k = 0;
    for (int32_t i = mid + 1; i < n; ++i, ++k) {
      sibling->keys[k] = node->keys[i];
      node->keys[i] = E{};
    }
    sibling->keyCount = k;
    for (int32_t i = mid + 1, c = 0; i <= n; ++i, ++c) {
      sibling->children[c] = node->children[i];
      if (sibling->children[c]) sibling->children[c]->parent = sibling;
      node->children[i] = nullptr;
    }
    node->keyCount = mid;
  }

  // Appends the separator and all of `from` to `into`, then frees `from`.
  static void mergeInto(Node* into, const E& separator, Node* from) {
    int32_t n = into->keyCount;
    into->keys[n++] = separator;
    for (int32_t i = 0; i < from->keyCount; ++i) into->keys[n + i] = from->keys[i];
    for (int32_t i = 0; i <= from->keyCount; ++i) {
      into->children[n + i] = from->children[i];
      if (from->children[i]) from->children[i]->parent = into;
    }
    into->keyCount = n + from->keyCount;
    freeNode(from);
  }

  void rebalance(Node* p) {
    while (p != root && p->keyCount < minKeys) {
      Node* parent = p->parent;
      const int32_t j = childIndex(parent, p);
      if (j < parent->keyCount) {
        Node* r = parent->children[j + 1];
        if (r->keyCount > minKeys) {
          p->keys[p->keyCount] = parent->keys[j];
          p->children[p->keyCount + 1] = r->children[0];
          if (r->children[0]) r->children[0]->parent = p;
          ++p->keyCount;
          parent->keys[j] = r->keys[0];
          removeKey(r, 0, 0);
          return;
        }
        mergeInto(p, parent->keys[j], r);
        removeKey(parent, j, j + 1);
      } else {
        Node* l = parent->children[j - 1];
        if (l->keyCount > minKeys) {
          Node* moved = l->children[l->keyCount];
          for (int32_t k = p->keyCount; k > 0; --k) p->keys[k] = p->keys[k - 1];
          for (int32_t k = p->keyCount + 1; k > 0; --k) p->children[k] = p->children[k - 1];
          p->keys[0] = parent->keys[j - 1];
          p->children[0] = moved;
          if (moved) moved->parent = p;
          ++p->keyCount;
          parent->keys[j - 1] = l->keys[l->keyCount - 1];
          l->keys[l->keyCount - 1] = E{};
          l->children[l->keyCount] = nullptr;
          --l->keyCount;
          return;
        }
        mergeInto(l, parent->keys[j - 1], p);
        removeKey(parent, j - 1, j);
      }
      p = parent;
    }
  }

  int32_t order = 3;
  int32_t minKeys = 1;
  Node* root = nullptr;
  int32_t elementCount = 0;
};
