// Intrusive lists: objects derive from CmILink (one forward link) or CmIDLink
// (forward and backward links) and are chained through themselves, without
// a node per element.
//
// A link is in at most one list at a time. Each link remembers the list that
// holds it, so inserting a link that is still in a list is refused, and a
// list never unlinks a link that belongs to another list. Copies of a list in
// mode 0 or 2 therefore add nothing (their links are still in the source);
// in mode 1 the links are cloned, and clones start unlinked.
#pragma once

#include "framework/core/CmContainer.h"

class CmILinkedList;
class CmIDLinkedList;

class CmILink : public CmObject {
  CM_DECLARE_CLASS(CmILink, CmObject)

 public:
  CmILink() = default;
  // A copy starts in no list.
  CmILink(const CmILink& other) : CmObject(other) {}
  CmILink& operator=(const CmILink& other) {
    CmObject::assign(other);
    return *this;
  }

  CmILink* getNext() const { return next; }
  bool isLinked() const { return owner != nullptr; }
  const CmContainer* getList() const { return owner; }

 private:
  friend class CmILinkedList;
  friend class CmILinkedListIterator;
  CmILink* next = nullptr;
  const CmContainer* owner = nullptr;
};

class CmIDLink : public CmObject {
  CM_DECLARE_CLASS(CmIDLink, CmObject)

 public:
  CmIDLink() = default;
  CmIDLink(const CmIDLink& other) : CmObject(other) {}
  CmIDLink& operator=(const CmIDLink& other) {
    CmObject::assign(other);
    return *this;
  }

  CmIDLink* getNext() const { return next; }
  CmIDLink* getPrevious() const { return previous; }
  bool isLinked() const { return owner != nullptr; }
  const CmContainer* getList() const { return owner; }

 private:
  friend class CmIDLinkedList;
  friend class CmIDLinkedListIterator;
  CmIDLink* next = nullptr;
  CmIDLink* previous = nullptr;
  const CmContainer* owner = nullptr;
};

class CmILinkedListIterator : public CmIterator {
 public:
  explicit CmILinkedListIterator(const CmILinkedList& list);
  bool done() const override { return link == nullptr; }
  CmObject* next() override;
  // Walks from the head; done after the head.
  CmObject* previous() override;
  CmObject* current() const override { return link; }
  void first() override;
  void last() override;

 private:
  const CmILinkedList* list;
  CmILink* link;
};

class CmIDLinkedListIterator : public CmIterator {
 public:
  explicit CmIDLinkedListIterator(const CmIDLinkedList& list);
  bool done() const override { return link == nullptr; }
  CmObject* next() override;
  CmObject* previous() override;
  CmObject* current() const override { return link; }
  void first() override;
  void last() override;

 private:
  const CmIDLinkedList* list;
  CmIDLink* link;
};

// The searches by probe of both kinds ask the list's link: L.isEqual(probe).
class CmILinkedList : public CmContainer {
  CM_DECLARE_CLASS(CmILinkedList, CmContainer)

 public:
  CmILinkedList() = default;
  CmILinkedList(const CmILinkedList& other);
  explicit CmILinkedList(const CmContainer& other);
  CmILinkedList& operator=(const CmILinkedList& other) { return assign(other); }
  ~CmILinkedList() override;
  CmILinkedList& assign(const CmContainer& other);

  // False for anything but an unlinked CmILink.
  bool add(CmObject* element) override;
  bool remove(CmIterator& iterator) override;
  // Removes the very link when some link of the list isEqual it.
  bool remove(CmObject* element) override;
  bool removeAt(int32_t index) override;
  // Unlinks every link, then releases it per mode.
  void removeAll() override;
  CmObject* at(int32_t index) const override;
  CmObject* findEqual(const CmObject* probe) const override;
  bool containsEqual(const CmObject* probe) const override { return findEqual(probe) != nullptr; }
  int32_t countEqual(const CmObject* probe) const override;
  int32_t indexOfEqual(const CmObject* probe) const override;
  CmIterator* newIterator() const override;

  bool append(CmILink* link);
  bool prepend(CmILink* link);
  bool insertAfter(const CmObject* probe, CmILink* link);
  bool insertBefore(const CmObject* probe, CmILink* link);
  bool insertAfterCurrent(const CmIterator& iterator, CmILink* link);
  bool insertBeforeCurrent(const CmIterator& iterator, CmILink* link);
  // 0 <= index < count, before the link there; use append for the end.
  bool insertAt(int32_t index, CmILink* link);
  bool replaceAt(int32_t index, CmILink* link);
  // Unlinked and handed over, not released.
  CmILink* removeFirst();
  CmILink* removeLast();
  // Unlinks the very link, released per mode; false when it is not in this list.
  bool removeLink(CmILink* link);
  int32_t indexOfCurrent(const CmIterator& iterator) const;

  CmILink* getFirst() const { return head; }
  CmILink* getLast() const { return tail; }

 private:
  friend class CmILinkedListIterator;
  bool canTake(const CmILink* link) const { return link && !link->owner; }
  void linkAfter(CmILink* before, CmILink* link);  // before null: at the head
  CmILink* predecessor(const CmILink* link) const;
  void unlink(CmILink* link, CmILink* before);
  CmILink* firstEqual(const CmObject* probe, CmILink** before) const;

  CmILink* head = nullptr;
  CmILink* tail = nullptr;
};

class CmIDLinkedList : public CmContainer {
  CM_DECLARE_CLASS(CmIDLinkedList, CmContainer)

 public:
  CmIDLinkedList() = default;
  CmIDLinkedList(const CmIDLinkedList& other);
  explicit CmIDLinkedList(const CmContainer& other);
  CmIDLinkedList& operator=(const CmIDLinkedList& other) { return assign(other); }
  ~CmIDLinkedList() override;
  CmIDLinkedList& assign(const CmContainer& other);

  bool add(CmObject* element) override;
  bool remove(CmIterator& iterator) override;
  bool remove(CmObject* element) override;
  bool removeAt(int32_t index) override;
  void removeAll() override;
  CmObject* at(int32_t index) const override;
  CmObject* findEqual(const CmObject* probe) const override;
  bool containsEqual(const CmObject* probe) const override { return findEqual(probe) != nullptr; }
  int32_t countEqual(const CmObject* probe) const override;
  int32_t indexOfEqual(const CmObject* probe) const override;
  CmIterator* newIterator() const override;

  bool append(CmIDLink* link);
  bool prepend(CmIDLink* link);
  // Directly after / before `at`, which must be in this list.
  bool insertAfter(CmIDLink* at, CmIDLink* link);
  bool insertBefore(CmIDLink* at, CmIDLink* link);
  bool insertAfterCurrent(const CmIterator& iterator, CmIDLink* link);
  bool insertBeforeCurrent(const CmIterator& iterator, CmIDLink* link);
  // 0 <= index <= count: 0 prepends, count appends.
  bool insertAt(int32_t index, CmIDLink* link);
  // Ascending compare order: not below the tail appends, not above the head prepends.
  bool addSorted(CmIDLink* link);
  bool replaceAt(int32_t index, CmIDLink* link);
  CmIDLink* removeFirst();
  CmIDLink* removeLast();
  // Constant time; false when the link is not in this list.
  bool removeLink(CmIDLink* link);
  int32_t indexOfCurrent(const CmIterator& iterator) const;

  // Empties this list (releasing per mode), then takes other's links, count
  // and mode; other is left empty with its mode. False for this list.
  bool takeAll(CmIDLinkedList& other);
  // Exchanges links, count and mode. False for this list.
  bool swapContents(CmIDLinkedList& other);
  // Moves other's links to the end / front as they are: no reference is
  // added or released. Other is left empty. False for this list.
  bool appendAll(CmIDLinkedList& other);
  bool prependAll(CmIDLinkedList& other);

  CmIDLink* getFirst() const { return head; }
  CmIDLink* getLast() const { return tail; }

 private:
  friend class CmIDLinkedListIterator;
  bool canTake(const CmIDLink* link) const { return link && !link->owner; }
  bool holds(const CmIDLink* link) const { return link && link->owner == this; }
  void linkBefore(CmIDLink* at, CmIDLink* link);  // at null: append
  void unlink(CmIDLink* link);
  CmIDLink* linkAt(int32_t index) const;
  CmIDLink* firstEqual(const CmObject* probe) const;
  // Points every link of the chain at its new list.
  static void adopt(CmIDLink* chain, const CmContainer* list);

  CmIDLink* head = nullptr;
  CmIDLink* tail = nullptr;
};
