// Timed events of the studio (PEvent) and the queues that keep them in start-time order.
#pragma once

#include <atomic>
#include <cstdint>

#include "framework/core/CmIList.h"

class PEvent : public CmIDLink {
  CM_DECLARE_CLASS(PEvent, CmIDLink)

 public:
  static constexpr uint16_t kTakenFlag = 0x0800;

  PEvent() = default;
  PEvent(const PEvent& other);
  PEvent& operator=(const PEvent&) = delete;
  ~PEvent() override;

  // Times in seconds; a negative start means at once.
  virtual void setStart(double value) { start = value; }
  virtual double getStart() const { return start; }
  virtual void setLength(double value) { length = value; }
  virtual double getLength() const { return length; }
  virtual void setEnd(double t);
  virtual double getEnd() const { return getStart() + getLength(); }
  virtual void setMark(double value) { mark = value; }
  virtual double getMark() const { return mark; }
  // The end stays where it was.
  virtual void moveStart(double delta);
  virtual void shorten(double delta);

  void clearTakenFlag() {
    if (flags & kTakenFlag) flags = static_cast<uint16_t>(flags & ~kTakenFlag);
  }

  uint16_t getFlags() const { return flags; }
  void setFlags(uint16_t value) { flags = value; }
  void addFlags(uint16_t bits) { flags = static_cast<uint16_t>(flags | bits); }
  bool hasFlag(uint16_t bit) const { return (flags & bit) != 0; }
  CmObject* getSource() const { return source; }
  // Holds its own reference to the source.
  void setSource(CmObject* object);
  uint32_t getQueueLink() const { return queueLink; }
  void setQueueLink(uint32_t value) { queueLink = value; }

  // The event kinds' own words; wide enough for a pointer.
  uintptr_t context1 = 0;
  uintptr_t context2 = 0;
  uintptr_t context3 = 0;

 private:
  CmObject* source = nullptr;
  uint32_t queueLink = 0;

 public:
  uintptr_t context4 = 0;

 private:
  uint16_t flags = 0;
  double start = -1.0;
  double length = 0.0;
  double mark = 0.0;
};

// Events by ascending start, equal starts in their order of insertion. Holds a reference to
// every queued event. Has no lock of its own: its owners guard it.
class PEventQueue : public CmIDLinkedList {
  CM_DECLARE_CLASS_NAME(PEventQueue, CmIDLinkedList)

 public:
  PEventQueue() { setOwnership(2); }
  PEventQueue(const PEventQueue& other) : CmIDLinkedList() {
    setOwnership(2);
    (void)other;
  }

  bool insertByTime(PEvent* event);
  PEvent* first() const { return static_cast<PEvent*>(getFirst()); }

  // Only insertByTime places events; equality searches have no meaning for a time order.
  bool add(CmObject* element) override {
    (void)element;
    return false;
  }
  bool remove(CmObject* element) override {
    (void)element;
    return false;
  }
  using CmIDLinkedList::remove;
  CmObject* findEqual(const CmObject* probe) const override {
    (void)probe;
    return nullptr;
  }
  bool containsEqual(const CmObject* probe) const override {
    (void)probe;
    return false;
  }
};

// A queue whose removeAll may be called from several threads: a clear asked while another runs
// returns at once and leaves the pending mark for the running one.
class PEventQueueLocked : public PEventQueue {
  CM_DECLARE_CLASS(PEventQueueLocked, PEventQueue)

 public:
  PEventQueueLocked() = default;
  PEventQueueLocked(const PEventQueueLocked& other)
      : PEventQueue(other), busy(other.busy.load()), clearPending(other.clearPending.load()) {}

  void removeAll() override;

 private:
  std::atomic<int32_t> busy{0};
  std::atomic<uint8_t> clearPending{0};
};
