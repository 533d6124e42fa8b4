// Tree commands: undoable edits of a GTree (insert, remove, move, and several as one) carried as
// the handler of a GAction. The action processor executes the action, records it when the
// command stayed undoable, and undoes and redoes it, always through the named messages
// "Execute", "Undo" and "Redo". Tree commands never merge with the action before them.
// A refused tree operation inside a command is not reported. User-interface thread only.
#pragma once

#include <cstdint>

#include "framework/app/GExecutor.h"
#include "framework/core/CmLinkedList.h"
#include "framework/core/CmObject.h"
#include "framework/core/CmStr.h"

class GAction;
class GActionProcessorBase;
class GTree;
class GTreeEntry;
class GTreeCommand;

// The action's handler slot takes an executor; this one hands every message to its command.
class GTreeCommandHandler final : public GExecutor {
  CM_DECLARE_CLASS_NAME(GTreeCommandHandler, GExecutor)

 public:
  explicit GTreeCommandHandler(GTreeCommand* command) : command(command) {}
  GTreeCommandHandler(const GTreeCommandHandler& other) = default;

  int32_t handleMessage(FMessage& message) override;
  void execute() override {}
  void undo() override {}

 private:
  GTreeCommand* command;  // the command this handler is part of
};

class GTreeCommand : public CmObject {
  CM_DECLARE_ABSTRACT_CLASS(GTreeCommand, CmObject)

 public:
  enum State : int16_t { kNew = 0, kExecuted = 1, kUndone = 2 };
  enum Flag : uint16_t {
    kUndoable = 0x1,
    kKeepUndoable = 0x2,  // stays undoable in a folder whose sub-entries came from the informer
  };

  explicit GTreeCommand(GTree* tree = nullptr);
  GTreeCommand(const GTreeCommand& other);
  GTreeCommand& operator=(const GTreeCommand&) = delete;
  ~GTreeCommand() override = default;

  int32_t handleMessage(FMessage& message) override;

  virtual void execute() = 0;
  virtual void undo() = 0;
  virtual bool testAffected(const CmObject* object) const = 0;
  virtual void redo() { execute(); }

  GTree* getTree() const { return tree; }
  int16_t getState() const { return state; }
  void setState(int16_t value) { state = value; }
  void setUndoable(bool on) { setFlag(kUndoable, on); }
  bool isUndoable() const { return (flags & kUndoable) != 0; }
  void setKeepUndoable(bool on) { setFlag(kKeepUndoable, on); }
  bool isKeepUndoable() const { return (flags & kKeepUndoable) != 0; }
  // The given processor, else the application's default one.
  GActionProcessorBase* getExecutor() const;

  // Stores the command as the action's "TreeCommand" (one reference) and makes it the action's
  // handler; makes an "Edit"/"Command" action when none is given. The action answered carries the
  // caller's reference when it was made here.
  GAction* makeAction(const char* description, GAction* action);
  // Runs the command in a new action through the executor; nothing without an executor.
  void perform(const char* description, GActionProcessorBase* executor);
  // The same with the caller's action, which keeps the caller's reference.
  void performAction(GAction* action, const char* description, GActionProcessorBase* executor);

 protected:
  // Loaded folders lose undoability unless the command is made to keep it.
  void dropUndoIfLoaded(const GTreeEntry* folder);
  void postChange();

 private:
  void setFlag(uint16_t bit, bool on) { flags = static_cast<uint16_t>(on ? (flags | bit) : (flags & ~bit)); }

  GTree* tree;  // not counted
  int16_t state = kNew;
  uint16_t flags = kUndoable;
  GActionProcessorBase* executor = nullptr;  // not counted; null: the default processor
  GTreeCommandHandler handler{this};
};

class GTreeInsertCommand : public GTreeCommand {
  CM_DECLARE_CLASS(GTreeInsertCommand, GTreeCommand)

 public:
  GTreeInsertCommand() = default;
  // A data object that is a GTreeEntry is inserted as it is.
  GTreeInsertCommand(GTree* tree, GTreeEntry* parent, CmObject* data, const char* name, bool keepUndoable);
  GTreeInsertCommand(const GTreeInsertCommand& other);
  ~GTreeInsertCommand() override;

  void execute() override;
  void undo() override;
  void redo() override;
  bool testAffected(const CmObject* object) const override;

  GTreeEntry* getInsertedEntry() const { return inserted; }

 private:
  GTreeEntry* parent = nullptr;    // not counted
  GTreeEntry* inserted = nullptr;  // counted while undone
  CmObject* data = nullptr;        // not counted
  CmStr name;
};

class GTreeRemoveCommand : public GTreeCommand {
  CM_DECLARE_CLASS(GTreeRemoveCommand, GTreeCommand)

 public:
  GTreeRemoveCommand() = default;
  GTreeRemoveCommand(GTree* tree, GTreeEntry* entry, bool keepUndoable);
  GTreeRemoveCommand(const GTreeRemoveCommand& other);
  ~GTreeRemoveCommand() override;

  void execute() override;
  void undo() override;
  bool testAffected(const CmObject* object) const override;

 private:
  GTreeEntry* entry = nullptr;   // counted from execute on
  GTreeEntry* parent = nullptr;  // not counted
  bool holding = false;          // the command's reference on the entry is taken
};

class GTreeMoveCommand : public GTreeCommand {
  CM_DECLARE_CLASS(GTreeMoveCommand, GTreeCommand)

 public:
  GTreeMoveCommand() = default;
  GTreeMoveCommand(GTree* tree, GTreeEntry* entry, GTreeEntry* target, bool keepUndoable);
  GTreeMoveCommand(const GTreeMoveCommand& other) = default;

  void execute() override;
  void undo() override { execute(); }
  void redo() override { execute(); }
  bool testAffected(const CmObject* object) const override;

  GTreeEntry* getTarget() const { return target; }

 private:
  GTreeEntry* entry = nullptr;   // not counted
  GTreeEntry* target = nullptr;  // not counted; the old parent after each execute
};

class GTreeMacroCommand : public GTreeCommand {
  CM_DECLARE_CLASS(GTreeMacroCommand, GTreeCommand)

 public:
  explicit GTreeMacroCommand(GTree* tree = nullptr);
  GTreeMacroCommand(const GTreeMacroCommand& other) = default;

  // Takes over the caller's reference.
  void addCommand(GTreeCommand* command);

  void execute() override;
  void undo() override;
  void redo() override;
  bool testAffected(const CmObject* object) const override;

 private:
  CmLinkedList commands;  // owned
};
