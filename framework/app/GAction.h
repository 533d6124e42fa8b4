// GAction: the unit of change, named by category and name like the command that fires it, with
// a description, named arguments, an optional executor and owned sub-actions. Actions travel as
// "Interpret" and "CanInterpret" along the dispatch chain: the front modal dialog alone, else the
// front panel, the front document, the command handlers and last the application; the first
// non-zero answer decides (1 handled or possible, -1 mine but refused). User-interface thread.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/core/CmObject.h"
#include "framework/core/CmStr.h"

class CmString;
class FAttributes;
class FMessage;
class GExecutor;
class GAction;

// Accepts or refuses actions for the processors' searches; owned by whoever holds it.
class GActionFilter {
 public:
  virtual ~GActionFilter() = default;
  virtual bool accepts(GAction* action) = 0;
};

class GAction : public CmObject {
 public:
  CM_DECLARE_CLASS(GAction, CmObject)

  GAction() = default;
  GAction(const char* category, const char* name);
  // Deep: the arguments and every sub-action are copied; the executor pointer is shared.
  GAction(const GAction& other);
  ~GAction() override;

  // Category, name, arguments and description only: no executor, sub-actions or done flag.
  GAction* copy() const;

  const CmStr& category() const { return categoryText; }
  const CmStr& name() const { return nameText; }
  const CmStr& description() const { return descriptionText; }
  void setCategory(const char* text) { categoryText = text ? text : ""; }
  void setName(const char* text) { nameText = text ? text : ""; }
  void setDescription(const char* text) { descriptionText = text ? text : ""; }
  GExecutor* executor() const { return executorPointer; }  // not counted
  void setExecutor(GExecutor* value) { executorPointer = value; }
  bool isDone() const { return done; }
  void setDone(bool on) { done = on; }

  // The list takes over the caller's reference.
  void addSubAction(GAction* action);
  const std::vector<GAction*>& subActions() const { return subs; }

  // Arguments; an absent one reads as 0, 0.0 or null.
  void setIntArgument(const char* name, int64_t value);
  int64_t getInt64Argument(const char* name) const;
  void setFloatArgument(const char* name, double value);
  double getFloatArgument(const char* name) const;
  void setStringArgument(const char* name, const char* text);
  const char* getStringArgument(const char* name) const;
  // takeOver: the table holds the caller's reference; else the pointer is kept uncounted.
  bool setObjectArgument(const char* name, CmObject* object, bool takeOver);
  CmObject* getObjectArgument(const char* name) const;  // no reference added
  void setPointerArgument(const char* name, void* pointer);
  void* getPointerArgument(const char* name) const;
  bool hasArgument(const char* name) const;
  bool removeArgument(const char* name);
  void clearArguments();

  // Sub-actions first, then the own executor; sub-actions left undone are dropped.
  bool execute();
  bool undo();
  bool redo();
  // Every executor of the tree appends to the text; true when any did.
  bool describe(CmString& text);
  bool hasExecutor() const;
  bool usesExecutor(const GExecutor* executor) const;
  // Anywhere in the tree; a parent emptied of executors goes with its removed descendant.
  bool removeSubAction(GAction* target);
  // Depth first, each parent before its children (no references added).
  void collectSubActions(std::vector<GAction*>& out) const;
  int32_t countSubActions(bool deep) const;
  GAction* findSubAction(GActionFilter& filter) const;

  // "Interpret": -1 without sending while the messenger's delivery is suspended.
  int32_t perform();
  // "CanInterpret": true for a positive answer.
  bool canPerform();
  // Delivers an action message along the dispatch chain and answers the deciding answer.
  static int32_t dispatchMessage(FMessage& message);
  // Lets skin switches with the "action" style run actions of their commands along the chain;
  // the first command manager does it when it is made. Once per process.
  static void registerSwitchActions();

 private:
  FAttributes* arguments(bool create);
  int32_t sendToExecutor(const char* id);

  bool done = false;
  GExecutor* executorPointer = nullptr;
  CmStr descriptionText;
  CmStr categoryText;
  CmStr nameText;
  FAttributes* argumentTable = nullptr;
  std::vector<GAction*> subs;  // owned
};
