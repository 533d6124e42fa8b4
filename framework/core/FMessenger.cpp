// The messenger: receiver registry, posting from any thread and the delivery passes.
#include "framework/core/FMessenger.h"

#include <algorithm>
#include <new>

// Queues messages for receivers from any thread, delivers them in passes, and keeps the named
// receivers and receiver groups. A posted message becomes an entry in pendingQueue that owns the
// message's reference; dispatchPending() moves the entries to deliveryQueue and hands them on
// through deliver(). Named and group posts end in the same post(), while the send calls run the
// handler at once on the caller's thread. Receivers are kept as plain pointers, so they must be
// cancelled, unregistered and taken out of their groups before they die.
CM_DEFINE_CLASS(FPostedMessage, CmObject)
CM_DEFINE_CLASS(FMessenger, CmObject)

namespace {
// Querying for this id is how deliver() and frameworkMessageOf() get from an interface pointer to
// the framework object behind it.
constexpr GUID kNoReceiverId{};
FMessenger staticMessenger;
}  // namespace

// Goes back to null when staticMessenger is destroyed, so code that may run during shutdown tests
// it first, as FNotifiyInThread::run() does.
FMessenger* FMessenger::instance = &staticMessenger;

// The destructor releases the message, so a copy needs a reference of its own; the receiver stays
// uncounted.
FPostedMessage::FPostedMessage(const FPostedMessage& other)
    : CmObject(other), message(other.message), receiver(other.receiver) {
  if (message) message->addRef();
}

int32_t FPostedMessage::deliver() {
  if (!receiver || !message) return -1;
  void* behind = nullptr;
  if (receiver->queryInterface(kNoReceiverId, &behind) == S_OK && behind) {
    auto* object = static_cast<CmObject*>(behind);
    if (object->isKindOf("CmObject")) {
      // Held for the call, so a handler that drops the receiver's last reference does not
      // pull it away under the call.
      object->incrementRefCount();
      const int32_t result = object->handleMessage(*message);
      object->decrementRefCount();
      return result;
    }
  }
  void* face = nullptr;
  // Receivers that are not framework objects are reached through the handler interface instead.
  if (receiver->queryInterface(IID_IMessageHandler, &face) == S_OK && face) {
    auto* handler = static_cast<IMessageHandler*>(face);
    const int32_t result = handler->handleMessage(static_cast<IMessage*>(message));
    // Gives back the reference that the successful query handed out.
    handler->release();
    return result;
  }
  return -1;
}

FMessenger::~FMessenger() {
  // Another messenger can be created and destroyed without clearing the process-wide pointer.
  if (instance == this) instance = nullptr;
  for (FPostedMessage* entry : pendingQueue) entry->release();
  for (FPostedMessage* entry : deliveryQueue) entry->release();
  pendingQueue.clear();
  deliveryQueue.clear();
}

HRESULT FMessenger::queryInterface(const GUID& iid, void** object) {
  if (object && isEqualGUID(iid, IID_IMessenger)) {
    *object = static_cast<IMessenger*>(this);
    return S_OK;
  }
  return CmObject::queryInterface(iid, object);
}

// A null receiver is still queued; deliver() then answers -1 and the message is released with its
// entry.
void FMessenger::post(IUnknown* receiver, FMessage* message, bool unique) {
  if (!message) return;
  FScopedLock hold(queueLock);
  if (unique) {
    // Only pendingQueue is searched, so a message already moved into a running pass does not block
    // a new one. On a match the older message stays queued and the new one is dropped, along with
    // any different attributes it carries.
    for (const FPostedMessage* entry : pendingQueue) {
      if (entry->receiver == receiver && entry->message->getId().compareString(message->getId()) == 0) {
        message->release();
        return;
      }
    }
  }
  auto* entry = new (std::nothrow) FPostedMessage(message, receiver);
  if (!entry) {
    message->release();
    return;
  }
  pendingQueue.push_back(entry);
  // Mirrors the queue size, written under queueLock so that dispatchPending() can see an empty
  // queue without taking a lock.
  pendingCount.store(pendingQueue.size(), std::memory_order_release);
}

int32_t FMessenger::send(CmObject* receiver, FMessage& message) {
  return receiver ? receiver->handleMessage(message) : 0;
}

void FMessenger::dispatchPending() {
  // Tested before skipNext, so a requested skip is not used up while delivery is suspended.
  if (suspended.load()) return;
  // The exchange clears the request, so it costs one pass, even one that had nothing to deliver.
  if (skipNext.exchange(false)) return;
  if (pendingCount.load(std::memory_order_acquire) == 0) return;
  FScopedLock delivering(deliveryLock);
  {
    FScopedLock hold(queueLock);
    // Only what is queued now joins this pass. A message posted by a handler waits for the next
    // one, so a handler that posts to itself cannot keep the loop running.
    for (FPostedMessage* entry : pendingQueue) deliveryQueue.push_back(entry);
    pendingQueue.clear();
    pendingCount.store(0, std::memory_order_release);
  }
  for (;;) {
    FPostedMessage* entry = nullptr;
    {
      FScopedLock hold(queueLock);
      if (deliveryQueue.empty()) break;
      entry = deliveryQueue.front();
      // The entry leaves the queue before its handler runs, so cancel() and discardPending()
      // cannot find it and only this pass releases it. queueLock is free during the handler, which
      // lets other threads go on posting.
      deliveryQueue.pop_front();
    }
    entry->deliver();
    entry->release();
  }
}

void FMessenger::cancel(IUnknown* receiver, FMessage* message) {
  std::vector<FPostedMessage*> removed;
  {
    // dispatchPending() holds this lock for its whole pass, so a cancel from another thread waits
    // until no handler of that pass is running.
    FScopedLock delivering(deliveryLock);
    FScopedLock hold(queueLock);
    auto matches = [&](const FPostedMessage* entry) {
      return entry->receiver == receiver &&
             (!message || entry->message->getId().compareString(message->getId()) == 0);
    };
    for (auto* queue : {&pendingQueue, &deliveryQueue}) {
      for (auto it = queue->begin(); it != queue->end();) {
        if (matches(*it)) {
          removed.push_back(*it);
          it = queue->erase(it);
        } else {
          ++it;
        }
      }
    }
    pendingCount.store(pendingQueue.size(), std::memory_order_release);
  }
  // Released outside the locks: a message's owned attributes may do anything when they die.
  for (FPostedMessage* entry : removed) entry->release();
}

// Entries are gathered under both locks and released after them, as in cancel(). Named receivers,
// groups and the network route stay as they are.
void FMessenger::discardPending() {
  std::vector<FPostedMessage*> removed;
  {
    FScopedLock delivering(deliveryLock);
    FScopedLock hold(queueLock);
    for (auto* queue : {&pendingQueue, &deliveryQueue}) {
      removed.insert(removed.end(), queue->begin(), queue->end());
      queue->clear();
    }
    pendingCount.store(0, std::memory_order_release);
  }
  for (FPostedMessage* entry : removed) entry->release();
}

bool FMessenger::hasPending(IUnknown* receiver) {
  FScopedLock delivering(deliveryLock);
  FScopedLock hold(queueLock);
  // Without a receiver only messages not yet taken into a pass count; with one, both queues are
  // searched.
  if (!receiver) return !pendingQueue.empty();
  for (auto* queue : {&pendingQueue, &deliveryQueue})
    for (const FPostedMessage* entry : *queue)
      if (entry->receiver == receiver) return true;
  return false;
}

// Returns the previous state, so a caller can restore it. Posting continues while suspended, and a
// pass already in its loop runs to its end.
bool FMessenger::setDeliverySuspended(bool value) { return suspended.exchange(value); }

// Needs registryLock held. The result points into the vector, so it is valid only until the lock
// is dropped or an entry is added or removed.
const FMessenger::Named* FMessenger::findEntryLocked(const char* name) const {
  if (!name) return nullptr;
  auto it = std::lower_bound(named.begin(), named.end(), name,
                             [](const Named& n, const char* key) { return n.name < key; });
  // lower_bound gives the first name not less than the key: with "a" and "c" registered, looking
  // up "b" lands on "c", which this comparison rejects.
  return it != named.end() && it->name == name ? &*it : nullptr;
}

CmObject* FMessenger::findNamedLocked(const char* name) const {
  const Named* entry = findEntryLocked(name);
  return entry ? entry->receiver : nullptr;
}

bool FMessenger::registerNamedReceiver(const char* name, CmObject* receiver, bool fromNetwork) {
  if (!name || !receiver) return false;
  FScopedLock hold(registryLock);
  auto it = std::lower_bound(named.begin(), named.end(), name,
                             [](const Named& n, const char* key) { return n.name < key; });
  // A name has one receiver; a second registration is refused and the first stays.
  if (it != named.end() && it->name == name) return false;
  named.insert(it, Named{name, receiver, fromNetwork});
  return true;
}

bool FMessenger::unregisterNamedReceiver(const char* name) {
  if (!name) return false;
  FScopedLock hold(registryLock);
  auto it = std::lower_bound(named.begin(), named.end(), name,
                             [](const Named& n, const char* key) { return n.name < key; });
  if (it == named.end() || it->name != name) return false;
  CmObject* receiver = it->receiver;
  named.erase(it);
  // Removes every queued message for the receiver, including those posted to it directly or under
  // another name. registryLock is still held, so postToNamed() cannot queue one between the erase
  // and the cancel.
  cancel(receiver, static_cast<FMessage*>(nullptr));
  return true;
}

int32_t FMessenger::sendToNamed(const char* name, FMessage& message, bool alsoToNetwork) {
  CmObject* receiver;
  {
    FScopedLock hold(registryLock);
    receiver = findNamedLocked(name);
    if (receiver && alsoToNetwork && networkRoute) networkRoute->forwardToNetwork(name, message);
  }
  // Called after registryLock is dropped, so the handler can use the registry. An unknown name
  // gives 0, which a handler may also return.
  return receiver ? receiver->handleMessage(message) : 0;
}

void FMessenger::postToNamed(const char* name, FMessage* message, bool alsoToNetwork) {
  // Held until the message is queued, so the receiver cannot be unregistered between lookup and
  // post.
  FScopedLock hold(registryLock);
  if (CmObject* receiver = findNamedLocked(name)) {
    if (message && alsoToNetwork && networkRoute) networkRoute->forwardToNetwork(name, *message);
    post(receiver, message, false);
  } else if (message) {
    message->release();
  }
}

bool FMessenger::postFromNetwork(const char* name, FMessage* message) {
  FScopedLock hold(registryLock);
  const Named* entry = findEntryLocked(name);
  if (!message || !entry || !entry->fromNetwork) {
    if (message) message->release();
    return false;
  }
  post(entry->receiver, message, false);
  return true;
}

void FMessenger::setNetworkRoute(INetworkRoute* route) {
  FScopedLock hold(registryLock);
  networkRoute = route;
}

int32_t FMessenger::newReceiverGroup() {
  FScopedLock hold(registryLock);
  groupsMade = true;
  groups.emplace_back();
  // The new size is the 1-based number of the group just added.
  return static_cast<int32_t>(groups.size());
}

bool FMessenger::deleteGroup(int32_t number) {
  FScopedLock hold(registryLock);
  if (number < 1 || number > static_cast<int32_t>(groups.size())) return false;
  // With groups 1, 2 and 3, deleting 2 turns the old 3 into 2, so numbers kept by callers go
  // stale.
  groups.erase(groups.begin() + (number - 1));
  return true;
}

bool FMessenger::addToGroup(int32_t number, CmObject* receiver) {
  FScopedLock hold(registryLock);
  if (number < 1 || number > static_cast<int32_t>(groups.size())) return false;
  // Duplicates are not filtered: a receiver added twice gets each group message twice, and
  // removeFromGroup() takes out one occurrence per call.
  groups[static_cast<size_t>(number - 1)].push_back(receiver);
  return true;
}

bool FMessenger::removeFromGroup(int32_t number, CmObject* receiver) {
  FScopedLock hold(registryLock);
  if (number < 1 || number > static_cast<int32_t>(groups.size())) return false;
  auto& members = groups[static_cast<size_t>(number - 1)];
  auto it = std::find(members.begin(), members.end(), receiver);
  if (it == members.end()) return false;
  members.erase(it);
  return true;
}

void FMessenger::postToGroup(int32_t number, FMessage* message) {
  {
    FScopedLock hold(registryLock);
    // Every member gets its own clone because each queue entry owns its message; the original is
    // never queued, only released below.
    if (message && number >= 1 && number <= static_cast<int32_t>(groups.size()))
      for (CmObject* member : groups[static_cast<size_t>(number - 1)])
        if (auto* copy = static_cast<FMessage*>(message->clone())) post(member, copy, false);
  }
  if (message) message->release();
}

bool FMessenger::sendToGroup(int32_t number, FMessage& message) {
  std::vector<CmObject*> members;
  {
    FScopedLock hold(registryLock);
    // groupsMade is never reset, so false means that no group was ever created. Afterwards even an
    // unknown number answers true and reaches nobody.
    if (!groupsMade) return false;
    // Copied so the handlers run without the lock and may change the groups. All members share one
    // message, so a later one sees what an earlier one changed in it.
    if (number >= 1 && number <= static_cast<int32_t>(groups.size())) members = groups[static_cast<size_t>(number - 1)];
  }
  for (CmObject* member : members) member->handleMessage(message);
  return true;
}

FMessage* FMessenger::frameworkMessageOf(IMessage* message) {
  if (!message) return nullptr;
  void* behind = nullptr;
  if (message->queryInterface(kNoReceiverId, &behind) != S_OK || !behind) return nullptr;
  auto* object = static_cast<CmObject*>(behind);
  return object->isKindOf("FMessage") ? static_cast<FMessage*>(object) : nullptr;
}

int32_t FMessenger::send(IMessageHandler* receiver, IMessage* message) {
  // A null receiver gives 1 here, but 0 in the CmObject overload.
  return receiver ? receiver->handleMessage(message) : 1;
}

HRESULT FMessenger::post(IUnknown* receiver, IMessage* message) {
  // Only a message backed by an FMessage is queued; S_OK does not tell whether that happened.
  if (FMessage* framework = frameworkMessageOf(message)) post(receiver, framework, false);
  return S_OK;
}

HRESULT FMessenger::cancel(IUnknown* receiver, IMessage* message) {
  cancel(receiver, frameworkMessageOf(message));
  return S_OK;
}
