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

class FMessenger : public CmObject, public IMessenger {
 public:
  CM_DECLARE_CLASS(FMessenger, CmObject)

  // The process-wide messenger; null after the application's tear-down.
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
  bool hasPending(IUnknown* receiver) override;
  // One delivery pass; on the user-interface thread only.
  void dispatchPending();
  bool setDeliverySuspended(bool suspended);
  void skipNextDelivery() { skipNext.store(true); }

  bool registerNamedReceiver(const char* name, CmObject* receiver);
  bool unregisterNamedReceiver(const char* name);
  // The network flag is accepted for callers; this process has no network messenger.
  int32_t sendToNamed(const char* name, FMessage& message, bool alsoToNetwork);
  void postToNamed(const char* name, FMessage* message, bool alsoToNetwork);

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
  };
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
};
