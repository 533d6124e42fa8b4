// What the action, history and command tests share: a headless layer with a messenger and a
// plug-in mode controller, a handler that records the actions it is sent, and a logging
// executor whose class decides what merges.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "framework/app/GAction.h"
#include "framework/app/GActionProcessor.h"
#include "framework/app/GCommandManager.h"
#include "framework/app/GExecutor.h"
#include "framework/core/CmString.h"
#include "framework/core/FMessage.h"
#include "framework/core/FMessenger.h"
#include "framework/ui/windows/controller/UController.h"
#include "platform/ui/Headless.h"
#include "platform/ui/Window.h"
#include "tests/common/commands/CommandLayer.h"

namespace command_test {

// The shared headless command layer, with no limit on nested action processing.
class Layer : public HeadlessCommandLayer {
 protected:
  void SetUp() override {
    HeadlessCommandLayer::SetUp();
    GActionProcessorBase::depthLimit = -1;
  }
};

// Records every action message; answers `answer` to "Interpret" and `canAnswer` to
// "CanInterpret" for actions of its category (all when empty).
class Recorder : public CmObject {
 public:
  CM_DECLARE_CLASS_NAME(Recorder, CmObject)
  explicit Recorder(std::string category = {}, int32_t answer = 1) : category(std::move(category)), answer(answer) {}

  int32_t handleMessage(FMessage& message) override {
    auto* action = dynamic_cast<GAction*>(message.getObject("Action"));
    if (!action || (!category.empty() && category != action->category().text())) return 0;
    const std::string entry = std::string(message.getId().text()) + " " + action->category().text() + "/" +
                              action->name().text();
    log.push_back(entry);
    lastKey = action->getInt64Argument("KeyCommand");
    if (message.isMessage("CanInterpret")) return canAnswer;
    if (message.isMessage("Interpret") && work) work(*action);
    return message.isMessage("Interpret") ? answer : 0;
  }

  std::string category;
  int32_t answer;
  int32_t canAnswer = 1;
  int64_t lastKey = 0;
  void (*work)(GAction& action) = nullptr;
  std::vector<std::string> log;
};

// Appends what it does to a shared log; merges with an executor of its own class.
class LogExecutor : public GExecutor {
 public:
  CM_DECLARE_CLASS_NAME(LogExecutor, GExecutor)
  LogExecutor(std::string name, std::string* log) : name(std::move(name)), log(log) {}

  void execute() override {
    *log += "x" + name;
    if (failing) setFailed(true);
  }
  void undo() override { *log += "u" + name; }
  bool unite(GExecutor* later) override {
    auto* other = static_cast<LogExecutor*>(later);
    name += "+" + other->name;
    return merges;
  }
  bool getDescription(CmStr& text) override {
    text.append(name.c_str());
    return true;
  }

  std::string name;
  std::string* log;
  bool failing = false;
  bool merges = true;
};

class OtherExecutor : public LogExecutor {
 public:
  CM_DECLARE_CLASS_NAME(OtherExecutor, LogExecutor)
  using LogExecutor::LogExecutor;
};

// A new action "Edit"/"Command" carrying a new executor; the caller holds both.
inline CmRef<GAction> actionWith(GExecutor* executor, const char* description = "step") {
  CmRef<GAction> action(new GAction("Edit", "Command"));
  executor->attach(action.get(), description);
  executor->release();  // the action's argument holds it now
  return action;
}

}  // namespace command_test
