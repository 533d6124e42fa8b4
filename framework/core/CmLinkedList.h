// Node-based lists: CmLinkedList (singly linked) with CmStack and CmQueue on
// top, and CmDLinkedList (doubly linked, the base of the list dictionary).
//
// Every insertion refuses null, answers false when no node can be had and
// adds a reference in mode 2. Operations that hand an element back
// (removeFirst, removeLast, pop, dequeue) never release it.
#pragma once

#include "framework/core/CmContainer.h"

struct CmLinkedListNode {
  CmLinkedListNode* next;
  CmObject* element;
};

struct CmDLinkedListNode {
  CmDLinkedListNode* next;
  CmObject* element;
  CmDLinkedListNode* previous;
};

class CmLinkedList;
class CmDLinkedList;

class CmLinkedListIterator : public CmIterator {
 public:
  explicit CmLinkedListIterator(const CmLinkedList& list);
  bool done() const override { return node == nullptr; }
  CmObject* next() override;
  // Walks from the head to find the node before; done after the head.
  CmObject* previous() override;
  CmObject* current() const override { return node ? node->element : nullptr; }
  void first() override;
  void last() override;

 private:
  friend class CmLinkedList;
  const CmLinkedList* list;
  CmLinkedListNode* node;
};

class CmLinkedList : public CmContainer {
  CM_DECLARE_CLASS(CmLinkedList, CmContainer)

 public:
  CmLinkedList() = default;
  CmLinkedList(const CmLinkedList& other);
  explicit CmLinkedList(const CmContainer& other);
  CmLinkedList& operator=(const CmLinkedList& other) { return assign(other); }
  ~CmLinkedList() override;

  // removeAll, then copyFrom; nothing when other is this list.
  CmLinkedList& assign(const CmContainer& other);

  bool add(CmObject* element) override { return append(element); }
  bool remove(CmIterator& iterator) override;
  bool remove(CmObject* element) override;
  bool removeAt(int32_t index) override;
  void removeAll() override;
  CmObject* at(int32_t index) const override;
  // The element's isEqual is asked with the probe as argument.
  CmObject* findEqual(const CmObject* probe) const override;
  bool containsEqual(const CmObject* probe) const override { return findEqual(probe) != nullptr; }
  bool contains(const CmObject* element) const override;
  int32_t countEqual(const CmObject* probe) const override;
  int32_t indexOfEqual(const CmObject* probe) const override;
  CmIterator* newIterator() const override;

  bool append(CmObject* element);
  bool prepend(CmObject* element);
  // Keeps ascending compare order: equal to the tail goes after it, equal to
  // the head goes in front of it.
  bool addSorted(CmObject* element);
  // 0 <= index <= count; count appends, 0 prepends.
  bool insertAt(int32_t index, CmObject* element);
  bool insertBefore(const CmObject* probe, CmObject* element);
  bool insertAfter(const CmObject* probe, CmObject* element);
  // Before / after the first node holding the iterator's current element.
  bool insertBeforeCurrent(const CmIterator& iterator, CmObject* element);
  bool insertAfterCurrent(const CmIterator& iterator, CmObject* element);
  bool replaceAt(int32_t index, CmObject* element);
  CmObject* removeFirst();
  CmObject* removeLast();
  // Removes the first node holding exactly this pointer and releases it per mode.
  bool removeObject(CmObject* element);
  int32_t indexOfCurrent(const CmIterator& iterator) const;
  // Adds every element of other as it is, never cloning. Always true.
  bool appendAll(const CmContainer& other);

  CmObject* getFirst() const { return head ? head->element : nullptr; }
  CmObject* getLast() const { return tail ? tail->element : nullptr; }

 protected:
  CmLinkedListNode* newNode(CmObject* element, CmLinkedListNode* next);
  void linkAfter(CmLinkedListNode* before, CmLinkedListNode* node);
  CmLinkedListNode* nodeHolding(const CmObject* element, CmLinkedListNode** before) const;

  CmLinkedListNode* head = nullptr;
  CmLinkedListNode* tail = nullptr;

 private:
  friend class CmLinkedListIterator;
  void unlinkNode(CmLinkedListNode* node, CmLinkedListNode* before);
};

class CmStack : public CmLinkedList {
  CM_DECLARE_CLASS(CmStack, CmLinkedList)

 public:
  CmStack() = default;
  CmStack(const CmStack& other) = default;
  explicit CmStack(const CmContainer& other) : CmLinkedList(other) {}
  CmStack& operator=(const CmStack& other) {
    assign(other);
    return *this;
  }

  bool push(CmObject* element) { return prepend(element); }
  CmObject* pop() { return removeFirst(); }
  CmObject* top() const { return getFirst(); }
  CmObject* removeBottom() { return removeLast(); }
};

class CmQueue : public CmLinkedList {
  CM_DECLARE_CLASS(CmQueue, CmLinkedList)

 public:
  CmQueue() = default;
  CmQueue(const CmQueue& other) = default;
  explicit CmQueue(const CmContainer& other) : CmLinkedList(other) {}
  CmQueue& operator=(const CmQueue& other) {
    assign(other);
    return *this;
  }

  bool enqueue(CmObject* element) { return append(element); }
  CmObject* dequeue() { return removeFirst(); }
  CmObject* peek() const { return getFirst(); }
};

class CmDLinkedListIterator : public CmIterator {
 public:
  explicit CmDLinkedListIterator(const CmDLinkedList& list);
  bool done() const override { return node == nullptr; }
  CmObject* next() override;
  CmObject* previous() override;
  CmObject* current() const override { return node ? node->element : nullptr; }
  void first() override;
  void last() override;

 private:
  friend class CmDLinkedList;
  const CmDLinkedList* list;
  CmDLinkedListNode* node;
};

class CmDLinkedList : public CmContainer {
  CM_DECLARE_CLASS(CmDLinkedList, CmContainer)

 public:
  CmDLinkedList() = default;
  CmDLinkedList(const CmDLinkedList& other);
  explicit CmDLinkedList(const CmContainer& other);
  CmDLinkedList& operator=(const CmDLinkedList& other) { return assign(other); }
  ~CmDLinkedList() override;

  CmDLinkedList& assign(const CmContainer& other);

  bool add(CmObject* element) override { return append(element); }
  // Both forms unlink the first node holding the element; an iterator of this
  // list standing on that node is moved on first.
  bool remove(CmIterator& iterator) override;
  bool remove(CmObject* element) override;
  bool removeAt(int32_t index) override;
  void removeAll() override;
  CmObject* at(int32_t index) const override;
  // The element's isEqual is asked with the probe as argument (the list
  // dictionary relies on that).
  CmObject* findEqual(const CmObject* probe) const override;
  bool containsEqual(const CmObject* probe) const override { return findEqual(probe) != nullptr; }
  bool contains(const CmObject* element) const override;
  int32_t countEqual(const CmObject* probe) const override;
  int32_t indexOfEqual(const CmObject* probe) const override;
  CmIterator* newIterator() const override;

  bool append(CmObject* element);
  bool prepend(CmObject* element);
  bool insertBefore(const CmObject* probe, CmObject* element);
  bool insertAfter(const CmObject* probe, CmObject* element);
  // Before / after the iterator's own node; false when it is done or is not
  // an iterator of this list.
  bool insertBeforeCurrent(const CmIterator& iterator, CmObject* element);
  bool insertAfterCurrent(const CmIterator& iterator, CmObject* element);
  // 0 <= index < count, before the element at that index: never appends.
  bool insertAt(int32_t index, CmObject* element);
  bool replaceAt(int32_t index, CmObject* element);
  CmObject* removeFirst();
  CmObject* removeLast();
  int32_t indexOfCurrent(const CmIterator& iterator) const;

  CmObject* getFirst() const { return head ? head->element : nullptr; }
  CmObject* getLast() const { return tail ? tail->element : nullptr; }

 protected:
  CmDLinkedListNode* newNode(CmObject* element);
  void linkBefore(CmDLinkedListNode* at, CmDLinkedListNode* node);  // at null: append
  void unlink(CmDLinkedListNode* node);
  CmDLinkedListNode* nodeAt(int32_t index) const;
  CmDLinkedListNode* nodeHolding(const CmObject* element) const;
  CmDLinkedListNode* nodeEqual(const CmObject* probe) const;
  CmDLinkedListNode* nodeOf(const CmIterator& iterator) const;
  // Unlinks, releases per mode and frees; moves `iterator` on when it stands there.
  bool removeNode(CmDLinkedListNode* node, CmIterator* iterator);

  CmDLinkedListNode* head = nullptr;
  CmDLinkedListNode* tail = nullptr;

 private:
  friend class CmDLinkedListIterator;
};
