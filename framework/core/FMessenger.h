// FMessenger: the process-wide post office for named messages. Any thread posts; delivery
// passes run on the user-interface thread. Lock order: registry, then delivery, then queue.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "framework/core/CmObject.h"
#include "framework/core/FLock.h"
#include "framework/core/FMessage.h"


struct IMessenger : IUnknown {
  virtual int32_t send(IMessageHandler* receiver, IMessage* message) = 0;
  virtual HRESULT post(IUnknown* receiver, IMessage* message) = 0;
  virtual HRESULT cancel(IUnknown* receiver, IMessage* message) = 0;
  virtual bool hasPending(IUnknown* receiver) = 0;

 protected:
  ~IMessenger() = default;
};

// One queued message; owns the message's reference, not the receiver.
class FPostedMessage : public CmObject {
 public:
  CM_DECLARE_CLASS(FPostedMessage, CmObject)
  FPostedMessage() = default;
  FPostedMessage(FMessage* message, IUnknown* receiver) : message(message), receiver(receiver) {}
  FPostedMessage(const FPostedMessage& other);
  ~FPostedMessage() override { cmRelease(message); }

  // The receiver's result; -1 when it takes no messages.
  int32_t deliver();

  FMessage* message = nullptr;
  IUnknown* receiver = nullptr;
};

// What the messenger hands messages for named receivers to when their sender asks for network
// delivery: the process's network messenger, which lives in a library above this one.
class INetworkRoute {
 public:
  // The caller keeps the message; the route sends copies.
  virtual void forwardToNetwork(const char* name, FMessage& message) = 0;

 protected:
  ~INetworkRoute() = default;
};

class FMessenger : public CmObject, public IMessenger {
 public:
  CM_DECLARE_CLASS(FMessenger, CmObject)

  // The process-wide messenger, for the life of the process.
  static FMessenger* instance;

  FMessenger() = default;
  FMessenger(const FMessenger&) : FMessenger() {}
  ~FMessenger() override;

  HRESULT queryInterface(const GUID& iid, void** object) override;
  uint32_t addRef() override { return 1; }
  uint32_t release() override { return 1; }

  // Takes over the caller's reference: the message is queued or released.
  void post(IUnknown* receiver, FMessage* message, bool unique);
  // Calls the receiver at once; the caller keeps the message.
  static int32_t send(CmObject* receiver, FMessage& message);
  // Removes and releases the receiver's queued messages (only those with the given
  // message's identifier when one is given).
  void cancel(IUnknown* receiver, FMessage* message);
  // Removes and releases every queued message: the application's end, whose objects they were
  // meant for. The messenger goes on serving the process.
  void discardPending();
  bool hasPending(IUnknown* receiver) override;
  // One delivery pass; on the user-interface thread only.
  void dispatchPending();
  bool setDeliverySuspended(bool suspended);
  void skipNextDelivery() { skipNext.store(true); }

  // With `fromNetwork` the receiver also takes messages that arrive from other machines.
  bool registerNamedReceiver(const char* name, CmObject* receiver, bool fromNetwork = false);
  bool unregisterNamedReceiver(const char* name);
  // With the network flag, and when the receiver is found, the network route gets the message
  // first (it sends copies to every known peer).
  int32_t sendToNamed(const char* name, FMessage& message, bool alsoToNetwork);
  void postToNamed(const char* name, FMessage* message, bool alsoToNetwork);
  // A message that came from another machine: posted only to a receiver registered to take such
  // messages; otherwise released. Takes over the caller's reference; true when posted.
  bool postFromNetwork(const char* name, FMessage* message);
  // Null removes the route. Set and read under the registry lock, so a route being removed is
  // never called afterwards.
  void setNetworkRoute(INetworkRoute* route);

  // Group numbers are 1-based positions; deleting a group renumbers the later ones.
  int32_t newReceiverGroup();
  bool deleteGroup(int32_t number);
  bool addToGroup(int32_t number, CmObject* receiver);
  bool removeFromGroup(int32_t number, CmObject* receiver);
  void postToGroup(int32_t number, FMessage* message);
  bool sendToGroup(int32_t number, FMessage& message);

  // IMessenger.
  int32_t send(IMessageHandler* receiver, IMessage* message) override;
  HRESULT post(IUnknown* receiver, IMessage* message) override;
  HRESULT cancel(IUnknown* receiver, IMessage* message) override;

 private:
  static FMessage* frameworkMessageOf(IMessage* message);
  CmObject* findNamedLocked(const char* name) const;

  struct Named {
    std::string name;
    CmObject* receiver;
    bool fromNetwork;
  };
  const Named* findEntryLocked(const char* name) const;
  std::vector<Named> named;  // kept sorted by name
  FLock queueLock{"FLock"};
  FLock deliveryLock{"FLock"};
  FLock registryLock{"FLock"};
  std::deque<FPostedMessage*> pendingQueue;
  std::deque<FPostedMessage*> deliveryQueue;
  std::atomic<size_t> pendingCount{0};
  std::atomic<bool> skipNext{false};
  std::atomic<bool> suspended{false};
  std::vector<std::vector<CmObject*>> groups;
  bool groupsMade = false;
  INetworkRoute* networkRoute = nullptr;
};
