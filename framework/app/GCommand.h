// Commands: a category and a name, a translated title and default keys. Firing a command runs no
// code of its own: it sends an action of its category and name along the dispatch chain, so any
// handler may implement any command. A macro command fires other commands as one undo step.
// Categories own their commands. User-interface thread.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/core/CmObject.h"
#include "framework/core/CmStr.h"
#include "framework/ui/views/tree/UKeyCode.h"

class FMessage;

class GCommand : public CmObject {
 public:
  CM_DECLARE_CLASS(GCommand, CmObject)

  static constexpr uint32_t kEnabled = 1;
  static constexpr uint32_t kCanBeDisabled = 2;

  GCommand() = default;
  // A null title becomes the translated name.
  GCommand(const char* category, const char* name, const char* title);
  // The key becomes the only default key unless all its bytes are 0.
  GCommand(const char* category, const char* name, const UKeyCode& key);
  GCommand(const GCommand& other) = default;
  GCommand& operator=(const GCommand& other);

  const CmStr& category() const { return categoryText; }
  const CmStr& name() const { return nameText; }
  const CmStr& title() const { return titleText; }
  void setName(const char* text) { nameText = text ? text : ""; }
  void setTitle(const char* text) { titleText = text ? text : ""; }

  // 1 handled, 0 not handled, -1 refused or disabled.
  virtual int32_t execute(int32_t keyValue);
  virtual bool canExecute(FMessage* message);
  virtual bool canBeDisabled() const;

  bool isEnabled() const { return (flags & kEnabled) != 0; }
  // A command that cannot be disabled stays enabled; answers canBeDisabled.
  bool setEnabled(bool enable);
  void setEnabledFlag(bool on) { flags = on ? (flags | kEnabled) : (flags & ~kEnabled); }
  void setCanBeDisabledFlag(bool on) { flags = on ? (flags | kCanBeDisabled) : (flags & ~kCanBeDisabled); }
  uint32_t getFlags() const { return flags; }

  int32_t defaultKeyCount() const { return static_cast<int32_t>(defaultKeys.size()); }
  UKeyCode defaultKeyAt(int32_t index) const;
  void addDefaultKey(const UKeyCode& key);

  // "MenuSelect" fires, "MenuCanSelect" asks.
  int32_t handleMessage(FMessage& message) override;
  // A value this command depends on switched on: fire.
  void update(CmObject* sender, int32_t code) override;

  bool matches(const char* category, const char* name) const;

 private:
  CmStr categoryText;
  CmStr nameText;
  CmStr titleText;
  std::vector<UKeyCode> defaultKeys;
  uint32_t flags = kEnabled | kCanBeDisabled;
};

// False for "Edit"/"Undo" and "Edit"/"Redo": the only commands a macro cannot hold.
bool isMacroStep(const char* category, const char* name);

class GMacroCommand : public GCommand {
 public:
  CM_DECLARE_CLASS(GMacroCommand, GCommand)

  GMacroCommand() : GMacroCommand(nullptr, static_cast<const char*>(nullptr)) {}
  GMacroCommand(const char* name, const UKeyCode& key);
  GMacroCommand(const char* name, const char* title);
  GMacroCommand(const GMacroCommand& other) = default;

  int32_t execute(int32_t keyValue) override;
  bool canExecute(FMessage* message) override;

  // Steps are registered commands, not owned.
  void appendStep(GCommand* command);
  bool insertStep(GCommand* command, int32_t index);
  bool removeStep(GCommand* command);
  bool removeStepAt(int32_t index);
  GCommand* appendCommand(const char* category, const char* name, const char* title);
  bool removeCommand(const char* category, const char* name);
  const std::vector<GCommand*>& steps() const { return stepList; }

 private:
  std::vector<GCommand*> stepList;
};

class GCommandCategory : public CmObject {
 public:
  CM_DECLARE_CLASS(GCommandCategory, CmObject)

  GCommandCategory() = default;
  explicit GCommandCategory(const char* name);
  GCommandCategory(const GCommandCategory& other);
  ~GCommandCategory() override;

  const CmStr& name() const { return nameText; }
  const CmStr& title() const { return titleText; }
  int32_t commandCount() const { return static_cast<int32_t>(commands.size()); }
  GCommand* commandAt(int32_t index) const;
  const std::vector<GCommand*>& allCommands() const { return commands; }
  // Takes over the caller's reference.
  void addCommand(GCommand* command);
  GCommand* findCommand(const char* name) const;
  int32_t indexOf(const char* name) const;
  // Releases it; false when not there.
  bool removeCommand(GCommand* command);

 private:
  CmStr nameText;
  CmStr titleText;
  std::vector<GCommand*> commands;  // owned
};
