// Action processors: execute actions and keep the history that undo and redo walk.
// GActionProcessor is one document's history (undo and redo stacks, a process-wide depth limit,
// merging of edits less than 800 ms apart); GFilteredActionProcessor shows another processor's
// history through a filter; GCombinedActionProcessor joins several into one undo order.
// Dependents get 1000 recorded, 1001 undone, 1002 redone, 1003 cleared, 1 anything else; the
// application gets "UpdateEditMenus" (posted once while one waits). User-interface thread.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/core/CmObject.h"

class GAction;
class GActionFilter;
class GExecutor;

class GActionProcessorBase : public CmObject {
 public:
  CM_DECLARE_CLASS(GActionProcessorBase, CmObject)

  enum Change : int32_t { kRecorded = 1000, kUndone = 1001, kRedone = 1002, kCleared = 1003 };
  // Rapid edits closer than this merge.
  static constexpr uint32_t kMergeWindowMs = 800;

  GActionProcessorBase() = default;
  GActionProcessorBase(const GActionProcessorBase& other) = default;

  void setEnabledFlag(bool on) { flags = on ? (flags | 1u) : (flags & ~1u); }
  bool isEnabled() const { return (flags & 1u) != 0; }

  // Executes the action, then records it.
  virtual int32_t perform(GAction* action);
  virtual int32_t addAction(GAction* action);
  virtual void undo() {}
  virtual void redo() {}
  virtual void clear() {}
  virtual bool removeActionsOf(GExecutor* executor);
  virtual bool removeAction(GAction* action);
  virtual GAction* findAction(GActionFilter& filter);
  virtual GAction* findTopAction(GActionFilter& filter);
  virtual GAction* lastUndoAction() { return nullptr; }
  virtual GAction* lastRedoAction() { return nullptr; }
  virtual void lock(bool on);
  virtual bool isLocked() const { return lockCount > 0; }
  virtual void setEnabled(bool enable, bool notify);

  // The process-wide pointers (none counted): the processor used when none is named, the group
  // collecting a running macro's actions, and the processor the group goes into at its end.
  static GActionProcessorBase* defaultProcessor;
  static GAction* currentGroup;
  static GActionProcessorBase* groupProcessor;
  // -1 unlimited (the start), 0 nothing recorded, N at most N undo entries.
  static int32_t depthLimit;

  // "UpdateEditMenus" to the application, unique.
  static void postUpdateEditMenus();

 private:
  uint32_t flags = 1;
  int32_t lockCount = 0;
};

class GActionProcessor : public GActionProcessorBase {
 public:
  CM_DECLARE_CLASS(GActionProcessor, GActionProcessorBase)

  GActionProcessor() = default;
  GActionProcessor(const GActionProcessor& other);
  ~GActionProcessor() override;

  int32_t addAction(GAction* action) override;
  void undo() override;
  void redo() override;
  void clear() override;
  bool removeActionsOf(GExecutor* executor) override;
  bool removeAction(GAction* action) override;
  GAction* findAction(GActionFilter& filter) override;
  GAction* findTopAction(GActionFilter& filter) override;
  GAction* lastUndoAction() override { return undoStack.empty() ? nullptr : undoStack.back(); }
  GAction* lastRedoAction() override { return redoStack.empty() ? nullptr : redoStack.back(); }

  // Opens the edit history unless both stacks are empty; nothing until the history exists.
  void showHistory();
  using HistoryHook = void (*)(GActionProcessor& processor);
  static void setHistoryHook(HistoryHook hook);

  // Oldest first; the top is the last entry. Each entry holds one reference.
  const std::vector<GAction*>& getUndoStack() const { return undoStack; }
  const std::vector<GAction*>& getRedoStack() const { return redoStack; }
  // A filtered processor takes an action from below the top.
  bool takeFromUndo(GAction* action);
  bool takeFromRedo(GAction* action);
  void pushUndo(GAction* action) { undoStack.push_back(action); }
  void pushRedo(GAction* action) { redoStack.push_back(action); }

 private:
  static void releaseAll(std::vector<GAction*>& stack);
  bool removeFrom(std::vector<GAction*>& stack, GAction* action);
  void announceRemoval();

  std::vector<GAction*> undoStack;
  std::vector<GAction*> redoStack;
  uint32_t lastRecording = 0;
};

class GFilteredActionProcessor : public GActionProcessorBase {
 public:
  CM_DECLARE_CLASS(GFilteredActionProcessor, GActionProcessorBase)

  GFilteredActionProcessor() = default;
  // Holds a reference to the target and owns the filter.
  GFilteredActionProcessor(GActionProcessor* target, GActionFilter* filter);
  GFilteredActionProcessor(const GFilteredActionProcessor& other);
  ~GFilteredActionProcessor() override;

  int32_t addAction(GAction* action) override;
  void undo() override;
  void redo() override;
  void clear() override;
  bool removeActionsOf(GExecutor* executor) override;
  bool removeAction(GAction* action) override;
  GAction* findAction(GActionFilter& filter) override;
  GAction* findTopAction(GActionFilter& filter) override;
  GAction* lastUndoAction() override;
  GAction* lastRedoAction() override;
  void lock(bool on) override;
  bool isLocked() const override;
  void setEnabled(bool enable, bool notify) override;
  void update(CmObject* sender, int32_t code) override;

 private:
  GAction* lastMatching(const std::vector<GAction*>& stack) const;

  GActionProcessor* target = nullptr;
  GActionFilter* filter = nullptr;
  bool selfChange = false;
};

class GCombinedActionProcessor : public GActionProcessorBase {
 public:
  CM_DECLARE_CLASS(GCombinedActionProcessor, GActionProcessorBase)

  GCombinedActionProcessor() = default;
  GCombinedActionProcessor(const GCombinedActionProcessor& other);
  ~GCombinedActionProcessor() override;

  // Adds a reference and listens to it.
  void addProcessor(GActionProcessorBase* processor);
  void setAddTarget(GActionProcessorBase* processor) { addTarget = processor; }

  int32_t addAction(GAction* action) override;
  void undo() override;
  void redo() override;
  void clear() override;
  bool removeActionsOf(GExecutor* executor) override;
  bool removeAction(GAction* action) override;
  GAction* findAction(GActionFilter& filter) override;
  GAction* findTopAction(GActionFilter& filter) override;
  GAction* lastUndoAction() override;
  GAction* lastRedoAction() override;
  void lock(bool on) override;
  bool isLocked() const override;
  void setEnabled(bool enable, bool notify) override;
  void update(CmObject* sender, int32_t code) override;

 private:
  std::vector<GActionProcessorBase*> processors;  // referenced
  std::vector<GActionProcessorBase*> undoOrder;   // top last, not counted
  std::vector<GActionProcessorBase*> redoOrder;
  GActionProcessorBase* addTarget = nullptr;
};
