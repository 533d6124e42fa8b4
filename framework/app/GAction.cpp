// Actions: their arguments, the tree of sub-actions and the dispatch chain.
#include "framework/app/GAction.h"

#include <new>

#include "framework/app/GCommandManager.h"
#include "framework/app/GExecutor.h"
#include "framework/core/CmString.h"
#include "framework/core/FAttributes.h"
#include "framework/core/FMessage.h"
#include "framework/core/FMessenger.h"
#include "framework/core/FHostClassEntry.h"
#include "framework/core/FStringIDAttribute.h"
#include "framework/ui/widgets/USwitch.h"
#include "framework/ui/windows/desktop/UDesktop.h"
#include "framework/ui/windows/controller/IApplicationHooks.h"

// Runs, reverses and describes a tree of actions by visiting the sub-actions and sending a named
// message to each executor, which does the real work. Every such message carries the action itself
// under "Action", so an executor reads its arguments from there. Separately, perform() and
// canPerform() carry an action to whichever window, command handler or application will answer for
// it. Sub-actions and the argument table are owned here, while the executor is a plain pointer
// that must outlive its use.
CM_DEFINE_CLASS(GAction, CmObject)

namespace {

// What a skin's switch with the "action" style runs when clicked: an action of its command sent
// along the dispatch chain, the way a menu item or key sends it.
class SwitchCommandAction final : public ISwitchAction {
 public:
  SwitchCommandAction() : action(new GAction) {}

  // Both accepted ids yield the same ISwitchAction pointer with one reference added for the
  // caller. For an unknown id the out pointer is nulled, so the caller never reads a stale value.
  HRESULT queryInterface(const GUID& iid, void** object) override {
    if (object == nullptr) return E_INVALIDARG;
    if (isEqualGUID(iid, CID_SwitchAction) || isEqualGUID(iid, IID_IUnknown)) {
      *object = static_cast<ISwitchAction*>(this);
      addRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  uint32_t addRef() override { return ++count; }
  uint32_t release() override {
    const uint32_t left = --count;
    if (left == 0) delete this;
    return left;
  }
  HRESULT setCommand(const char* category, const char* name) override {
    action->setCategory(category);
    action->setName(name);
    return S_OK;
  }
  // The result is the chain's: 0 when nobody answered, -1 when refused or when message delivery is
  // suspended.
  int32_t perform() override { return action->perform(); }

 private:
  ~SwitchCommandAction() { action->release(); }

  GAction* action;
  // Starts at 1, so the creator holds the first reference and must release it without a matching
  // addRef.
  uint32_t count = 1;
};

IUnknown* newSwitchAction() { return new (std::nothrow) SwitchCommandAction; }

}  // namespace

void GAction::registerSwitchActions() {
  // The function-local static makes the registration run on the first call only; later calls find
  // it initialised and do nothing.
  static const bool registered = registerUidCreator(CID_SwitchAction, &newSwitchAction);
  (void)registered;
}

GAction::GAction(const char* category, const char* name) : categoryText(category ? category : ""), nameText(name ? name : "") {}

GAction::GAction(const GAction& other)
    : CmObject(other),
      done(other.done),
      executorPointer(other.executorPointer),
      descriptionText(other.descriptionText),
      categoryText(other.categoryText),
      nameText(other.nameText) {
  // Tables and sub-actions are cloned so that changing the copy leaves the source alone. A
  // sub-action whose clone fails is left out, and the rest keep their order.
  if (other.argumentTable) argumentTable = static_cast<FAttributes*>(other.argumentTable->clone());
  for (GAction* sub : other.subs)
    if (auto* copy = static_cast<GAction*>(sub->clone())) subs.push_back(copy);
}

GAction::~GAction() {
  for (GAction* sub : subs) sub->release();
  cmRelease(argumentTable);
}

GAction* GAction::copy() const {
  auto* action = new (std::nothrow) GAction(categoryText.text(), nameText.text());
  if (!action) return nullptr;
  // The done flag stays false and no executor is set, so the result can be performed afresh as a
  // new request.
  action->descriptionText = descriptionText;
  if (argumentTable) action->argumentTable = static_cast<FAttributes*>(argumentTable->clone());
  return action;
}

void GAction::addSubAction(GAction* action) {
  // No reference is added: a caller that goes on using the action must call addRef first.
  if (action) subs.push_back(action);
}

FAttributes* GAction::arguments(bool create) {
  // The table is made on the first write. Readers look at argumentTable directly, so asking for an
  // absent argument never allocates; if allocation fails, the setters quietly store nothing.
  if (!argumentTable && create) argumentTable = new (std::nothrow) FAttributes;
  return argumentTable;
}

void GAction::setIntArgument(const char* name, int64_t value) {
  if (FAttributes* table = arguments(true)) table->setInt64(name, value);
}

int64_t GAction::getInt64Argument(const char* name) const { return argumentTable ? argumentTable->getInt64(name) : 0; }

void GAction::setFloatArgument(const char* name, double value) {
  if (FAttributes* table = arguments(true)) table->setDouble(name, value);
}

double GAction::getFloatArgument(const char* name) const { return argumentTable ? argumentTable->getDouble(name) : 0.0; }

void GAction::setStringArgument(const char* name, const char* text) {
  if (FAttributes* table = arguments(true)) table->setString(name, text ? text : "");
}

const char* GAction::getStringArgument(const char* name) const {
  return argumentTable ? argumentTable->getString(name) : nullptr;
}

bool GAction::setObjectArgument(const char* name, CmObject* object, bool takeOver) {
  FAttributes* table = arguments(true);
  // On this early exit the table has not seen the object, so a reference offered with takeOver
  // still belongs to the caller.
  if (!table || !object) return false;
  return table->replaceObject(name, object, takeOver ? FAttributes::kOwned : FAttributes::kBorrowed);
}

CmObject* GAction::getObjectArgument(const char* name) const {
  if (!argumentTable) return nullptr;
  CmObject* object = argumentTable->getObject(name);
  // getObject adds a reference, which is given back here so that callers need not release what
  // they get.
  if (object) object->release();  // the table still holds it
  return object;
}

void GAction::setPointerArgument(const char* name, void* pointer) {
  if (FAttributes* table = arguments(true)) table->setPointer(name, pointer);
}

void* GAction::getPointerArgument(const char* name) const {
  const FStringIDAttribute* entry = argumentTable ? argumentTable->findAttribute(name) : nullptr;
  return entry ? entry->getPointer() : nullptr;
}

bool GAction::hasArgument(const char* name) const { return argumentTable && argumentTable->hasAttribute(name); }

bool GAction::removeArgument(const char* name) { return argumentTable && argumentTable->removeAttribute(name); }

void GAction::clearArguments() {
  if (argumentTable) argumentTable->removeAll();
}

int32_t GAction::sendToExecutor(const char* id) {
  if (!executorPointer) return 0;
  FMessage message(id);
  message.setObject("Action", this, false);
  return executorPointer->handleMessage(message);
}

bool GAction::execute() {
  // Two passes: every sub-action runs before any is dropped, so one that fails does not stop those
  // after it.
  for (GAction* sub : subs) sub->execute();
  std::vector<GAction*> kept;
  for (GAction* sub : subs) {
    if (sub->isDone())
      kept.push_back(sub);
    else
      sub->release();
  }
  // The list is replaced before the own executor is told, so "Execute" shows it only the
  // sub-actions that took effect.
  subs.swap(kept);
  sendToExecutor("Execute");
  // With three sub-actions of which one stays undone, two are kept and the parent counts as done.
  // Without sub-actions the flag is whatever the executor set through setDone, and addAction in
  // the history refuses an action that is not done.
  if (!subs.empty()) done = true;
  return true;
}

bool GAction::undo() {
  // Last to first, because a later sub-action may build on what an earlier one changed.
  for (auto it = subs.rbegin(); it != subs.rend(); ++it) (*it)->undo();
  sendToExecutor("Undo");
  return true;
}

bool GAction::redo() {
  for (GAction* sub : subs) sub->redo();
  sendToExecutor("Redo");
  return true;
}

bool GAction::describe(CmString& text) {
  bool described = false;
  if (executorPointer) {
    FMessage message("Get Action Description");
    message.setObject("Action", this, false);
    message.setObject("String", &text, false);
    // Only an answer of exactly 1 counts as described. The sub-actions are asked in either case,
    // so their texts follow the parent's.
    described = executorPointer->handleMessage(message) == 1;
  }
  for (GAction* sub : subs)
    if (sub->describe(text)) described = true;
  return described;
}

bool GAction::hasExecutor() const {
  if (executorPointer) return true;
  for (const GAction* sub : subs)
    if (sub->hasExecutor()) return true;
  return false;
}

bool GAction::usesExecutor(const GExecutor* executor) const {
  // Compares addresses only, so the executor is never called and may already be shutting down.
  if (executorPointer == executor) return true;
  for (const GAction* sub : subs)
    if (sub->usesExecutor(executor)) return true;
  return false;
}

bool GAction::removeSubAction(GAction* target) {
  if (subs.empty()) return false;
  // Direct children are checked before descending. The release may destroy the target, so the
  // caller must not touch it afterwards unless it holds its own reference.
  for (size_t i = 0; i < subs.size(); ++i) {
    if (subs[i] != target) continue;
    subs.erase(subs.begin() + static_cast<std::ptrdiff_t>(i));
    target->release();
    return true;
  }
  for (size_t i = 0; i < subs.size(); ++i) {
    GAction* sub = subs[i];
    if (!sub->removeSubAction(target)) continue;
    // If A holds only B and B had the sole executor, removing B leaves A with nothing to run, so A
    // goes too. The action this was called on stays; its holder has to make the same check.
    if (!sub->hasExecutor()) {
      subs.erase(subs.begin() + static_cast<std::ptrdiff_t>(i));
      sub->release();
    }
    return true;
  }
  return false;
}

void GAction::collectSubActions(std::vector<GAction*>& out) const {
  for (GAction* sub : subs) {
    out.push_back(sub);
    sub->collectSubActions(out);
  }
}

int32_t GAction::countSubActions(bool deep) const {
  if (!deep) return static_cast<int32_t>(subs.size());
  std::vector<GAction*> all;
  collectSubActions(all);
  return static_cast<int32_t>(all.size());
}

GAction* GAction::findSubAction(GActionFilter& filter) const {
  // The flat list is built first, so the filter sees a parent before its children. This action
  // itself is not offered to the filter.
  std::vector<GAction*> all;
  collectSubActions(all);
  for (GAction* sub : all)
    if (filter.accepts(sub)) return sub;
  return nullptr;
}

int32_t GAction::perform() {
  if (FMessenger* messenger = FMessenger::instance) {
    // The setter answers the previous state, so setting it and putting the old value back is how
    // the state is read.
    const bool suspended = messenger->setDeliverySuspended(true);
    messenger->setDeliverySuspended(suspended);
    if (suspended) return -1;
  }
  FMessage message("Interpret");
  message.setObject("Action", this, false);
  return dispatchMessage(message);
}

bool GAction::canPerform() {
  FMessage message("CanInterpret");
  message.setObject("Action", this, false);
  return dispatchMessage(message) > 0;
}

int32_t GAction::dispatchMessage(FMessage& message) {
  if (UDesktop* desktop = UDesktop::getDesktop()) {
    // The modal window's answer is final even when it is 0, so nothing behind an open dialog
    // reacts. The later receivers are passed over only on a non-zero answer.
    if (UWindow* modal = desktop->getModalPlaneFront()) return modal->handleMessage(message);
    if (UWindow* panel = desktop->getFrontPanel())
      if (int32_t answer = panel->handleMessage(message)) return answer;
    if (UWindow* document = desktop->getFrontDocument())
      if (int32_t answer = document->handleMessage(message)) return answer;
  }
  if (int32_t answer = GCommandManager::instance().askHandlers(message)) return answer;
  IApplicationHooks* hooks = currentApplicationHooks();
  CmObject* application = hooks ? hooks->getMessageReceiver() : nullptr;
  return application ? application->handleMessage(message) : 0;
}
