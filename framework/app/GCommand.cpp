// Commands, macro commands and categories.
#include "framework/app/GCommand.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "framework/app/GAction.h"
#include "framework/app/GActionProcessor.h"
#include "framework/app/GCommandManager.h"
#include "framework/ui/graphics/ITranslator.h"
#include "framework/core/FMessage.h"
#include "framework/core/FMessenger.h"
#include "framework/ui/views/values/UValue.h"
#include "framework/ui/windows/desktop/UDesktop.h"
#include "framework/ui/windows/controller/IApplicationHooks.h"
#include "framework/ui/windows/controller/UController.h"

// Turns a fired command into a GAction of the same category and name, performed at once or posted
// to the command manager when the controller is dispatching idle. Menu messages and switched-on
// values both end in execute. A macro runs its steps through the same call while a process-wide
// group is open, then hands that group to a processor as one entry. Categories own commands by
// reference count, whereas macros only point at them, so a command must outlive the macros that
// list it.
CM_DEFINE_CLASS(GCommand, CmObject)
CM_DEFINE_CLASS(GMacroCommand, GCommand)
CM_DEFINE_CLASS(GCommandCategory, CmObject)

namespace {
// A key counts as empty only when all three fields are 0; one with just a modifier set is kept.
bool allZero(const UKeyCode& key) { return key.character == 0 && key.virtualKey == 0 && key.modifiers == 0; }

// The commands every application needs in a menu whatever state it is in.
constexpr const char* kNeverDisabled[][2] = {
    {"File", "PageSetup"}, {"File", "Print"}, {"File", "Close"}, {"File", "New"},   {"File", "Open"},
    {"File", "Save"},      {"File", "Save As"}, {"File", "Revert"}, {"File", "Preferences"},
    {"File", "Key Commands"}, {"File", "Quit"}, {"Edit", "Undo"}, {"Edit", "Redo"}, {"Edit", "Cut"},
    {"Edit", "Copy"},      {"Edit", "Paste"},
};
}  // namespace

GCommand::GCommand(const char* category, const char* name, const char* title)
    : categoryText(category ? category : ""), nameText(name ? name : "") {
  // Only a null title is translated. An empty one stays empty, and execute then describes the
  // action by the name instead.
  titleText = title ? title : ITranslator::get().translate(nameText.text());
}

GCommand::GCommand(const char* category, const char* name, const UKeyCode& key) : GCommand(category, name, nullptr) {
  addDefaultKey(key);
}

// Copies the command's own fields and leaves the CmObject base untouched. execute relies on this
// to overwrite the manager's last command in place.
GCommand& GCommand::operator=(const GCommand& other) {
  categoryText = other.categoryText;
  nameText = other.nameText;
  titleText = other.titleText;
  defaultKeys = other.defaultKeys;
  flags = other.flags;
  return *this;
}

// Null is compared as an empty text, just as the constructor stores it.
bool GCommand::matches(const char* category, const char* name) const {
  return equalsText(categoryText, category ? category : "") && equalsText(nameText, name ? name : "");
}

UKeyCode GCommand::defaultKeyAt(int32_t index) const {
  if (index < 0 || index >= defaultKeyCount()) return {};
  return defaultKeys[static_cast<size_t>(index)];
}

void GCommand::addDefaultKey(const UKeyCode& key) {
  if (!allZero(key)) defaultKeys.push_back(key);
}

// The flag is tested first, then the table by exact, case-sensitive comparison. Both category and
// name must match one row.
bool GCommand::canBeDisabled() const {
  if ((flags & kCanBeDisabled) == 0) return false;
  for (const auto& row : kNeverDisabled)
    if (std::strcmp(categoryText.text(), row[0]) == 0 && std::strcmp(nameText.text(), row[1]) == 0) return false;
  return true;
}

bool GCommand::setEnabled(bool enable) {
  const bool may = canBeDisabled();
  // Enabling always works; disabling needs permission. For "File"/"Save", setEnabled(false) leaves
  // the command enabled and answers false, and setEnabled(true) answers false as well, so the
  // result does not tell the new state.
  if (enable || may) setEnabledFlag(enable);
  return may;
}

int32_t GCommand::execute(int32_t keyValue) {
  // Recorded before the enabled test, so a disabled command also becomes the last one. Anything in
  // "File", or named "Key Commands", is left out.
  if (!equalsText(categoryText, "File") && !equalsText(nameText, "Key Commands")) GCommandManager::lastCommand() = *this;
  if (!isEnabled()) return -1;
  if (IApplicationHooks* hooks = currentApplicationHooks()) {
    const CmStr event = "GCommandFire-" + categoryText;
    hooks->recordUsage(event.text(), nameText.text(), 1);
  }
  auto* action = new (std::nothrow) GAction(categoryText.text(), nameText.text());
  if (!action) return 0;
  action->setDescription(titleText.isEmpty() ? nameText.text() : titleText.text());
  if (keyValue != 0) action->setIntArgument("KeyCommand", keyValue);
  UController* controller = UController::instance;
  FMessenger* messenger = FMessenger::instance;
  if (controller && messenger && controller->isDispatchingIdle()) {
    // Not inside the idle dispatch: the action runs from a later delivery pass.
    auto* message = new (std::nothrow) FMessage("PerformAction");
    if (message) {
      // The message takes the action along, so this path does not release it, unlike the direct
      // one below. The answer 1 means posted: the action's own result is not known yet. If no
      // message could be allocated, control falls through and the action is performed right here.
      message->setObject("Action", action, true);
      messenger->post(&GCommandManager::instance(), message, false);
      messenger->skipNextDelivery();
      return 1;
    }
  }
  const int32_t answer = action->perform();
  action->release();
  return answer;
}

// Asks with a temporary action on the stack and performs nothing. The menu item is attached when
// the message carries one; macros pass null.
bool GCommand::canExecute(FMessage* message) {
  GAction action(categoryText.text(), nameText.text());
  if (message)
    if (CmObject* item = message->getObject("MenuItem")) action.setObjectArgument("CommandMenuItem", item, false);
  return action.canPerform();
}

int32_t GCommand::handleMessage(FMessage& message) {
  if (message.isMessage("MenuSelect")) {
    execute(0);
    // Answers 1 even if execute refused, so the selection counts as handled. The query below
    // answers 1 or -1, never 0, for the same reason.
    return 1;
  }
  if (message.isMessage("MenuCanSelect")) return canExecute(&message) ? 1 : -1;
  return 0;
}

void GCommand::update(CmObject* sender, int32_t code) {
  (void)code;
  // The cast gives null for a null sender or one that is not a UValue, and such updates are
  // ignored, as is a value of 0.
  auto* value = dynamic_cast<UValue*>(sender);
  if (value && value->getValue() != 0) execute(0);
}

// A null category or name passes as a step; only the two exact "Edit" pairs fail.
bool isMacroStep(const char* category, const char* name) {
  if (!category || !name || std::strcmp(category, "Edit") != 0) return true;
  return std::strcmp(name, "Undo") != 0 && std::strcmp(name, "Redo") != 0;
}

// --- GMacroCommand -----------------------------------------------------------------------------

GMacroCommand::GMacroCommand(const char* name, const UKeyCode& key) : GCommand(GCommandManager::kMacroCategory, name, key) {}

GMacroCommand::GMacroCommand(const char* name, const char* title) : GCommand(GCommandManager::kMacroCategory, name, title) {}

void GMacroCommand::appendStep(GCommand* command) {
  if (command) stepList.push_back(command);
}

bool GMacroCommand::insertStep(GCommand* command, int32_t index) {
  // An index equal to the size appends: with 3 steps, 0 to 3 are accepted and 4 is refused.
  if (!command || index < 0 || index > static_cast<int32_t>(stepList.size())) return false;
  stepList.insert(stepList.begin() + index, command);
  return true;
}

// The same command may be listed several times; only its first occurrence goes. Nothing is
// released, as steps are not owned.
bool GMacroCommand::removeStep(GCommand* command) {
  auto it = std::find(stepList.begin(), stepList.end(), command);
  if (it == stepList.end()) return false;
  stepList.erase(it);
  return true;
}

bool GMacroCommand::removeStepAt(int32_t index) {
  if (index < 0 || index >= static_cast<int32_t>(stepList.size())) return false;
  stepList.erase(stepList.begin() + index);
  return true;
}

GCommand* GMacroCommand::appendCommand(const char* category, const char* name, const char* title) {
  GCommand* command = GCommandManager::instance().findOrCreateCommand(category, name, title);
  appendStep(command);
  return command;
}

bool GMacroCommand::removeCommand(const char* category, const char* name) {
  // An unknown command arrives as null, which the list never holds, so the answer is false.
  return removeStep(GCommandManager::instance().findCommand(category, name));
}

bool GMacroCommand::canExecute(FMessage* message) {
  (void)message;
  // Only the first step is asked, since later ones may depend on what earlier ones do. A nested
  // macro passes the question on to its own first step.
  return !stepList.empty() && stepList.front()->canExecute(nullptr);
}

int32_t GMacroCommand::execute(int32_t keyValue) {
  UDesktop* desktop = UDesktop::getDesktop();
  if ((desktop && desktop->getModalPlaneFront()) || stepList.empty()) return 0;
  bool createdGroup = false;
  // A macro run as a step finds the outer group open and adds to it, so only the outermost macro
  // creates, closes and records a group.
  if (!GActionProcessorBase::currentGroup) {
    auto* group = new (std::nothrow) GAction(GCommandManager::kMacroCategory, name().text());
    if (!group) return 0;
    group->setDescription(title().isEmpty() ? name().text() : title().text());
    GActionProcessorBase::currentGroup = group;
    createdGroup = true;
  }
  UController* controller = UController::instance;
  const bool tracking = controller ? controller->suspendMouseTracking(true) : false;
  int32_t result = 0;
  // A step may change the macro (a handler editing macros): walk a copy.
  const std::vector<GCommand*> steps = stepList;
  for (GCommand* step : steps) {
    result = step->execute(keyValue);
    // A refusal ends the macro but undoes nothing. If step 1 of 3 put an action in the group and
    // step 2 answers -1, step 3 is skipped, the group is still recorded and the answer becomes 1.
    if (result == -1) break;
    if (controller) controller->onIdle(false);
  }
  if (controller) controller->suspendMouseTracking(tracking);
  if (createdGroup) {
    GAction* group = GActionProcessorBase::currentGroup;
    GActionProcessorBase* processor = GActionProcessorBase::groupProcessor;
    // Both pointers are cleared before addAction, so the finished group is not still the open one
    // while it is being recorded.
    GActionProcessorBase::currentGroup = nullptr;
    GActionProcessorBase::groupProcessor = nullptr;
    if (!group->subActions().empty()) {
      // The sub-actions have already run, so the group is marked done and added, not performed.
      group->setDone(true);
      if (processor) processor->addAction(group);
      result = 1;
    }
    // Gives up the reference from creation, whether or not the group was recorded. An empty group
    // leaves the last step's answer as the result.
    group->release();
  }
  return result;
}

// --- GCommandCategory --------------------------------------------------------------------------

GCommandCategory::GCommandCategory(const char* name) : nameText(name ? name : "") {
  titleText = ITranslator::get().translate(nameText.text());
}

// Clones each command, so the two categories own separate objects. A clone that fails is skipped,
// which can make the copy shorter and shift later indexes.
GCommandCategory::GCommandCategory(const GCommandCategory& other)
    : CmObject(other), nameText(other.nameText), titleText(other.titleText) {
  for (GCommand* command : other.commands)
    if (auto* copy = static_cast<GCommand*>(command->clone())) commands.push_back(copy);
}

GCommandCategory::~GCommandCategory() {
  for (GCommand* command : commands) command->release();
}

GCommand* GCommandCategory::commandAt(int32_t index) const {
  if (index < 0 || index >= commandCount()) return nullptr;
  return commands[static_cast<size_t>(index)];
}

void GCommandCategory::addCommand(GCommand* command) {
  if (command) commands.push_back(command);
}

// Finds the first command of that name; addCommand does not reject duplicates, so later ones stay
// hidden. A missing name gives -1, which commandAt turns into null for findCommand.
int32_t GCommandCategory::indexOf(const char* name) const {
  for (size_t i = 0; i < commands.size(); ++i)
    if (equalsText(commands[i]->name(), name ? name : "")) return static_cast<int32_t>(i);
  return -1;
}

GCommand* GCommandCategory::findCommand(const char* name) const { return commandAt(indexOf(name)); }

bool GCommandCategory::removeCommand(GCommand* command) {
  auto it = std::find(commands.begin(), commands.end(), command);
  if (it == commands.end()) return false;
  // Leaves the list before the release, which may destroy the command. After true, the caller may
  // use the pointer only if it holds a reference of its own.
  commands.erase(it);
  command->release();
  return true;
}
