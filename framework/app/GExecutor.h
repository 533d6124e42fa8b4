// GExecutor: what really changes the document for one action: executes, undoes, redoes, may
// absorb a later change of its own class (so a burst of edits is one undo step) and describes
// itself. It is reached through the action's messages. GMacroExecutor runs several as one and
// rolls back the ones before a failing one. User-interface thread.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/core/CmObject.h"

class CmStr;
class GAction;
class GActionProcessorBase;

class GExecutor : public CmObject {
 public:
  CM_DECLARE_ABSTRACT_CLASS(GExecutor, CmObject)

  enum State : int16_t { kNotExecuted = 0, kExecuted = 1, kUndone = 2 };
  static constexpr uint16_t kUndoable = 2;
  static constexpr uint16_t kFailed = 4;

  GExecutor() = default;
  GExecutor(const GExecutor& other) = default;

  int16_t getState() const { return state; }
  void setUndoable(bool on) { flags = on ? (flags | kUndoable) : (flags & ~kUndoable); }
  bool isUndoable() const { return (flags & kUndoable) != 0; }
  void setFailed(bool on) { flags = on ? (flags | kFailed) : (flags & ~kFailed); }
  bool isFailed() const { return (flags & kFailed) != 0; }

  virtual bool getDescription(CmStr& text);
  virtual bool hasExecutorOfKind(const char* className) const { return isKindOf(className); }
  virtual void execute() = 0;
  virtual void undo() = 0;
  virtual void redo() { execute(); }
  // Absorbs a later executor of exactly this class; true when it did.
  virtual bool unite(GExecutor* later);
  virtual void setState(int16_t value) { state = value; }

  int32_t handleMessage(FMessage& message) override;

  // The executor becomes the action's "Executor" argument (which holds a reference) and pointer.
  void attach(GAction* action, const char* description);
  int32_t perform(GAction* action, const char* description, GActionProcessorBase* processor);
  // A new "Edit"/"Command" action carrying this executor, performed by the processor.
  int32_t run(const char* description, GActionProcessorBase* processor);
  // For a change already carried out: recorded without executing.
  int32_t attachDone(GAction* action, const char* description, GActionProcessorBase* processor);
  int32_t runDone(const char* description, GActionProcessorBase* processor);
  void reexecute();
  bool undoIfDone();

 private:
  int16_t state = kNotExecuted;
  uint16_t flags = kUndoable;
};

class GMacroExecutor : public GExecutor {
 public:
  CM_DECLARE_CLASS(GMacroExecutor, GExecutor)

  // At most this many descriptions are joined; "..." follows them.
  static constexpr int32_t kMaxDescriptions = 10;

  GMacroExecutor() = default;
  // Takes over the action's executed executor as its first sub-executor and becomes the
  // action's "Executor" argument, which then holds the only reference (the creator gives its
  // own to it); else an empty macro executor the creator owns.
  explicit GMacroExecutor(GAction* action);
  GMacroExecutor(const GMacroExecutor& other);
  ~GMacroExecutor() override;

  // The list takes over the caller's reference.
  void addExecutor(GExecutor* executor);
  // Only while executed: runs the executor and keeps it when undoable (else releases it).
  void addAndExecute(GExecutor* executor);
  // Also searched inside sub-executors that are macro executors.
  bool removeExecutor(GExecutor* executor);
  bool containsExecutor(const GExecutor* executor) const;
  int32_t countExecutors() const { return static_cast<int32_t>(executors.size()); }

  bool getDescription(CmStr& text) override;
  bool hasExecutorOfKind(const char* className) const override;
  void execute() override;
  void undo() override;
  void redo() override;
  bool unite(GExecutor* later) override;
  void setState(int16_t value) override;

 private:
  void releaseAll();
  std::vector<GExecutor*> executors;  // owned, in execution order
};
