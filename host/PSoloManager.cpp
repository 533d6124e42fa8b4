/*
 * Turns solo and mute requests into one consistent set of item flags. A solo request runs from
 * setSolo through soloWithPropagation, which spreads it over groups and links; only then does
 * applySoloMutes derive the mutes from the resulting solos and refresh the indicators. While any
 * solo stands, a mute request is translated into the opposite solo request. The running request is
 * held in currentItem, the work queues and soloedItems, so a nested call sees it. Items are not
 * owned here.
 */
#include "host/PSoloManager.h"

#include <algorithm>

#include "framework/app/GAction.h"
#include "framework/app/GCommandManager.h"
#include "framework/core/FHostClassEntry.h"
#include "framework/core/FInitializer.h"
#include "framework/core/FMessage.h"
#include "framework/runtime/FDefaultPool.h"

bool PSoloManager::muteGroupSources = false;
bool PSoloManager::nestingMute = false;
std::vector<PSoloItem*> PSoloManager::secondaryWork;

namespace {

// Looks at the manager's own flag and does not ask the real object.
bool differs(const PSoloItem* item, bool on) { return item->isSoloed() != on; }

IUnknown* soloManagerCreator() { return PSoloManager::instance().getInterface(); }

bool startSoloManager() { return PSoloManager::startUp(); }
bool stopSoloManager() { return PSoloManager::shutDown(); }
FInitializer soloManagerHook(&startSoloManager, "PSoloManager");
FTerminator soloManagerEnd(&stopSoloManager, "PSoloManager");

}  // namespace

PSoloManager& PSoloManager::instance() {
  static PSoloManager manager;
  return manager;
}

PSoloManager::PSoloManager() { refreshIndicators(); }

PSoloManager::~PSoloManager() {
  // Both indicators name the manager as their object, so they are detached before it goes.
  muteIndicator.setObject(nullptr, 0, false);
  soloIndicator.setObject(nullptr, 0, false);
}

HRESULT PSoloManager::queryInterface(const GUID& iid, void** object) {
  if (object && isEqualGUID(iid, IID_ISoloManager)) {
    *object = &face;
    return S_OK;
  }
  return CmObject::queryInterface(iid, object);
}

bool PSoloManager::startUp() {
  int32_t stored = 0;
  // Without a pool or a stored entry the preference keeps its built-in value.
  if (FDefaultPool* pool = FDefaultPool::instance(); pool && pool->getInt(kSettingsGroup, kSettingsKey, &stored))
    muteGroupSources = stored != 0;
  GCommandManager& commands = GCommandManager::instance();
  for (const char* name : {kDeactivateAllSolo, kUnmuteAll}) commands.registerCommand(kCategory, name, nullptr, nullptr);
  commands.addCommandHandler(&instance());
  registerUidCreator(IID_ISoloManager, &soloManagerCreator);
  return true;
}

bool PSoloManager::shutDown() {
  GCommandManager::instance().removeCommandHandler(&instance());
  return true;
}

bool PSoloManager::holds(const std::vector<PSoloItem*>& list, const PSoloItem* item) const {
  return std::find(list.begin(), list.end(), item) != list.end();
}

void PSoloManager::removeItem(PSoloItem* item) {
  // An item may sit in several lists at once, or twice in one, so all are purged. Links and groups
  // held by other items are not touched here.
  for (auto* list : {&items, &furtherItems, &workQueue, &soloedItems, &secondaryWork})
    list->erase(std::remove(list->begin(), list->end(), item), list->end());
  if (currentItem == item) currentItem = nullptr;
}

void PSoloManager::clear() {
  items.clear();
  furtherItems.clear();
  workQueue.clear();
  soloedItems.clear();
  secondaryWork.clear();
  currentItem = nullptr;
  soloCount = 0;
  processing = 0;
  defaultMode = kNormal;
  refreshIndicators();
}

void PSoloManager::refreshIndicators() {
  soloIndicator.setValue(soloCount > 0 ? 1 : 0);
  soloIndicator.setObject(this, kSoloIndicatorTag, false);
  bool anyMuted = false;
  for (const auto* list : {&items, &furtherItems})
    for (const PSoloItem* item : *list) anyMuted = anyMuted || item->isMuted();
  muteIndicator.setValue(anyMuted ? 1 : 0);
  muteIndicator.setObject(this, kMuteIndicatorTag, false);
}

// Switches one item and queues the group members that still differ; the caller works through the
// queue. The requested item and the members of its group are exempt from the check for earlier
// mutes. The flag records the state the item answered, not the one asked for.
void PSoloManager::soloOne(PSoloItem* item, bool on, std::vector<PSoloItem*>& queue) {
  // An item muted before the solo is not soloed along with another one.
  if (on && currentItem && currentItem != item && !(currentItem->group && holds(*currentItem->group, item)) &&
      item->hasFlag(PSoloItem::kMuteBeforeSolo))
    return;
  item->setFlag(PSoloItem::kSolo, item->setSolo(on));
  soloedItems.push_back(item);
  if (on)
    ++soloCount;
  else
    lowerCount();
  if (!item->group) return;
  for (PSoloItem* member : *item->group)
    if (member != item && differs(member, on)) queue.push_back(member);
}

// Follows the links one way, upstream for direction 0 and downstream otherwise, breadth first.
// Items may be queued twice; the second visit finds nothing to change.
void PSoloManager::carryAlong(PSoloItem* item, bool on, int32_t direction) {
  const auto& links = direction == 0 ? item->upstream : item->downstream;
  std::vector<PSoloItem*> queue;
  for (PSoloItem* linked : links)
    if (differs(linked, on)) queue.push_back(linked);
  // Indexed because soloOne and the loop below append to the queue, which would invalidate
  // iterators.
  for (size_t i = 0; i < queue.size(); ++i) {
    PSoloItem* x = queue[i];
    if (!differs(x, on)) continue;
    // A linked item stays soloed while something on its other side still is. If S lists A and B
    // downstream and both are soloed, unsoloing A leaves S on because of B. This relies on A's own
    // flag being cleared before its links are followed.
    if (!on) {
      const auto& other = direction == 0 ? x->downstream : x->upstream;
      if (std::any_of(other.begin(), other.end(), [](const PSoloItem* y) { return y->isSoloed(); })) continue;
    }
    soloOne(x, on, queue);
    for (PSoloItem* next : direction == 0 ? x->upstream : x->downstream)
      if (differs(next, on)) queue.push_back(next);
  }
}

void PSoloManager::soloWithPropagation(PSoloItem* item, bool on) {
  if (!differs(item, on)) return;
  if (!workQueue.empty()) {
    // A request that arrives while one is carried along waits for it.
    if (holds(items, item)) secondaryWork.push_back(item);
    return;
  }
  // The item stays queued until it is fully treated, so a nested call made from an item's setSolo
  // finds the queue filled and does not start a second run.
  workQueue.push_back(item);
  const auto treat = [&](PSoloItem* x) {
    if (!differs(x, on)) return;
    soloOne(x, on, workQueue);
    carryAlong(x, on, 0);
    carryAlong(x, on, 1);
  };
  while (!workQueue.empty()) {
    PSoloItem* x = workQueue.front();
    treat(x);
    processing |= kProcessing;
    while (!secondaryWork.empty()) {
      PSoloItem* y = secondaryWork.front();
      secondaryWork.erase(secondaryWork.begin());
      treat(y);
    }
    processing &= ~kProcessing;
    workQueue.erase(std::find(workQueue.begin(), workQueue.end(), x));
  }
}

void PSoloManager::applySoloMutes() {
  for (PSoloItem* item : items) {
    if (item->hasFlag(PSoloItem::kSoloDefeat)) continue;
    // With the last solo gone, each item returns to the mute it had before the first one.
    if (soloCount == 0) {
      const bool before = item->hasFlag(PSoloItem::kMuteBeforeSolo);
      if (item->isMuted() != before) item->setFlag(PSoloItem::kMute, item->setMute(before));
    } else if (item->isSoloed() == item->isMuted()) {
      item->setFlag(PSoloItem::kMute, item->setMute(!item->isSoloed()));
    }
  }
  refreshIndicators();
}

void PSoloManager::setSolo(PSoloItem* item, bool on, int32_t mode) {
  if (!item) return;
  // Resolved first, so that a default of kSoloDefeatMode is honoured as well.
  if (mode == kDefault) mode = defaultMode;
  if (mode == kSoloDefeatMode) return soloDefeat(item, on);
  if (!differs(item, on) || !holds(items, item)) return;
  currentItem = item;
  // Taking back the latest solo undoes just what it switched on, without following links. If
  // soloing A carried B along, the list is A, A, B and the count 2: A is switched off, its second
  // entry is skipped, then B brings the count to 0 and the earlier mutes return.
  if (!on && !soloedItems.empty() && soloedItems.front() == item) {
    processing |= kProcessing;
    for (PSoloItem* soloed : soloedItems) {
      if (!soloed->isSoloed()) continue;
      soloed->setFlag(PSoloItem::kSolo, soloed->setSolo(false));
      lowerCount();
    }
    applySoloMutes();
    processing &= ~kProcessing;
    soloedItems.clear();
    currentItem = nullptr;
    return;
  }
  soloedItems.clear();
  if (on) {
    soloedItems.push_back(item);
    // Saved at the first solo only; later on the mutes are those the solo itself caused, and
    // saving them would lose the originals.
    if (soloCount == 0)
      for (PSoloItem* each : items) each->setFlag(PSoloItem::kMuteBeforeSolo, each->isMuted());
    if (mode == kExclusive) {
      // Walks a copy, since the items' own code runs during the loop.
      for (PSoloItem* other : std::vector<PSoloItem*>(items))
        if (other != item) soloWithPropagation(other, false);
      soloCount = 0;
    }
  }
  soloWithPropagation(item, on);
  // Runs after the whole spread, so that mutes follow the final solos and not an intermediate
  // state.
  applySoloMutes();
  currentItem = nullptr;
}

void PSoloManager::soloDefeat(PSoloItem* item, bool on) {
  std::vector<PSoloItem*> members{item};
  if (item->group)
    for (PSoloItem* member : *item->group)
      if (member != item) members.push_back(member);
  if (on) {
    // Unsoloed while still an ordinary item, so that the count and the other mutes settle before
    // the exemption begins.
    if (item->isSoloed()) setSolo(item, false, kNormal);
    for (PSoloItem* member : members) {
      member->setFlag(PSoloItem::kSoloDefeat, true);
      member->setFlag(PSoloItem::kMute, member->setMute(false));
    }
  } else {
    // Cleared before the unsolo below, because applySoloMutes passes over items that carry this
    // flag.
    for (PSoloItem* member : members) member->setFlag(PSoloItem::kSoloDefeat, false);
    if (soloCount > 0) {
      // Marked soloed (and counted, so that taking it back leaves the other solos standing)
      // only to be unsoloed, which mutes it like every other item outside the solo.
      item->setFlag(PSoloItem::kSolo, true);
      ++soloCount;
      setSolo(item, false, kNormal);
    }
  }
  refreshIndicators();
}

void PSoloManager::setMute(PSoloItem* item, bool on) {
  if (!item || item->isMuted() == on) return;
  // Only the outermost call refreshes the indicators, however many members and sources follow.
  const bool wasNesting = nestingMute;
  nestingMute = true;
  if (soloCount > 0 && !item->hasFlag(PSoloItem::kSoloDefeat)) {
    // Mutes are derived from solos here, so muting an item means unsoloing it and unmuting means
    // soloing it.
    setSolo(item, !on, kNormal);
  } else {
    item->setFlag(PSoloItem::kMute, item->setMute(on));
    // Kept equal to the mute, so the state to return to is current when no solo stands.
    item->setFlag(PSoloItem::kMuteBeforeSolo, item->isMuted());
    if (item->group)
      for (PSoloItem* member : std::vector<PSoloItem*>(*item->group))
        if (member != item && member->isMuted() != on) setMute(member, on);
    if (muteGroupSources)
      for (PSoloItem* source : std::vector<PSoloItem*>(item->muteSources)) setMute(source, on);
  }
  if (!wasNesting) {
    nestingMute = false;
    refreshIndicators();
  }
}

void PSoloManager::deactivateAllSolo() {
  // Each item is asked directly, so the rule in carryAlong that keeps a linked item soloed cannot
  // hold one back.
  for (PSoloItem* item : std::vector<PSoloItem*>(items)) soloWithPropagation(item, false);
  // The count is cleared before the mutes are applied, so that they are restored even when an
  // item's own answer kept its solo.
  soloCount = 0;
  applySoloMutes();
  soloedItems.clear();
  refreshIndicators();
}

void PSoloManager::unmuteAll() {
  // Skipped during a solo, where setMute would solo every muted item instead.
  if (soloCount == 0)
    for (const auto* list : {&items, &furtherItems})
      for (PSoloItem* item : std::vector<PSoloItem*>(*list)) setMute(item, false);
  refreshIndicators();
}

void PSoloManager::update(CmObject* sender, int32_t code) {
  // A notice from an indicator acts as its command, whatever code it carries.
  if (sender == &muteIndicator) return unmuteAll();
  if (sender == &soloIndicator) return deactivateAllSolo();
  CmObject::update(sender, code);
}

// Answers -1 without an action, 0 for a foreign one and 1 for its own two commands. "CanInterpret"
// passes the same checks but runs nothing.
int32_t PSoloManager::handleMessage(FMessage& message) {
  const bool interpret = message.isMessage("Interpret");
  if (!interpret && !message.isMessage("CanInterpret")) return CmObject::handleMessage(message);
  auto* action = dynamic_cast<GAction*>(message.getObject("Action"));
  if (!action) return -1;
  if (action->category().compare(kCategory, kCmCaseSensitive) != 0) return 0;
  const bool deactivate = action->name().compare(kDeactivateAllSolo, kCmCaseSensitive) == 0;
  const bool unmute = action->name().compare(kUnmuteAll, kCmCaseSensitive) == 0;
  if (!deactivate && !unmute) return 0;
  if (interpret) deactivate ? deactivateAllSolo() : unmuteAll();
  return 1;
}
