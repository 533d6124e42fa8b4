// NMessenger: the local-network messenger. Framework programs on one network announce themselves
// by UDP datagrams (hello when starting, bye when stopping), keep a list of the peers that
// answered, and exchange named messages over TCP, one message per connection. Messages that
// arrive are delivered through the process messenger to the named receiver they are for, on the
// thread that delivers messages; only receivers registered to take network messages get them.
//
// Off until started; the application starts it only when its settings say so (startIfEnabled).
// The broadcast address and both ports are settings, group "NMessenger".
//
// Threads: the message receiver (accepts one connection at a time and reads it with a time-out),
// the broadcast receiver, one sending worker with a bounded queue, and the name-resolution worker.
// All of them stop cooperatively. Lock order: the process messenger's registry lock, then the
// port lock, then a receiver thread's own lock; the peer list's lock is taken last.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/CmObject.h"
#include "framework/core/CmStr.h"
#include "framework/core/FLock.h"
#include "framework/core/FMessage.h"
#include "framework/core/FMessenger.h"

class FStream;
class FUrl;
class FWorkerThread;
class NStream;

// Where the messenger's tickets come from: a ticket travels with each message sent ("oTcK") and
// is compared with the receiving side's own ticket ("iTcK").
class NTicketSource : public CmObject {
 public:
  CM_DECLARE_ABSTRACT_CLASS_NAME(NTicketSource, CmObject)

  // True, with the ticket, when one exists.
  virtual bool getTicket(int64_t& ticket) = 0;
};

class NMessenger : public CmObject, public INetworkRoute {
 public:
  // Registered by name; a messenger owns threads and is never copied.
  CM_CLASS_NAME_OPERATIONS(NMessenger, CmObject)
  static ClassInfo classInfo;
  const ClassInfo* getClassInfo() const override { return &classInfo; }

  // Fixed names.
  static constexpr const char* kMessengerName = "kNetMessengerName";
  static constexpr const char* kAvailableMessage = "kNetAvailableMessage";
  static constexpr const char* kByeByeMessage = "kNetByeByeMessage";
  static constexpr const char* kHalloMessage = "kSendHalloMsg";
  static constexpr const char* kHelloMagic = "pock...pock...QUILLMARK ";  // 24 characters
  static constexpr const char* kByeMagic = "bye bye";                     // 7 characters

  static constexpr uint16_t kDefaultBroadcastPort = 6990;
  static constexpr uint16_t kDefaultMessagePort = 6991;
  static constexpr uint16_t kNoMessagePort = 0xFFFF;  // the message receiver could not listen

  // Bounds on what peers can make this side hold or do.
  static constexpr int32_t kDatagramSize = 1024;
  static constexpr int32_t kMaxReceiverName = 255;
  static constexpr int32_t kMaxMessageBytes = 64 * 1024;
  static constexpr int32_t kMaxAttributes = 64;
  static constexpr int32_t kMaxPeers = 64;
  static constexpr int32_t kMaxListedAddresses = 16;
  static constexpr int32_t kMaxQueuedSends = 256;
  static constexpr uint16_t kLowestPeerPort = 1024;
  static constexpr int32_t kReadTimeout = 5000;        // milliseconds per read of a connection
  static constexpr int32_t kConnectionDeadline = 10000;  // milliseconds for a whole connection
  static constexpr int32_t kStopWait = 10000;

  struct Settings {
    bool enabled = false;
    uint32_t broadcastAddress;  // network byte order
    uint16_t broadcastPort = kDefaultBroadcastPort;
    uint16_t messagePort = kDefaultMessagePort;  // 0: any free port
    Settings();
  };

  // Settings group "NMessenger": "Enabled" (0), "Broadcast Address" ("255.255.255.255"),
  // "Broadcast Port" (6990) and "Message Port" (6991). Read when a messenger starts.
  static Settings readSettings();

  // The process's network messenger: the first one constructed, until it is destroyed.
  static NMessenger* instance();
  // Makes the process's messenger (when none exists) and starts it when the settings enable it.
  // False when they do not or the start failed. The shut-down hook "NMessenger" deletes a
  // messenger made here.
  static bool startIfEnabled();
  // The shut-down hook "NMessenger".
  static bool deleteProcessMessenger();

  NMessenger();
  NMessenger(const NMessenger&) = delete;
  NMessenger& operator=(const NMessenger&) = delete;
  CmObject* clone() const override { return nullptr; }
  ~NMessenger() override;

  // Starts both receivers (the hello goes out) and answers whether the message receiver listens.
  // A running messenger answers true at once; a stopped one is not started again.
  bool start();
  // Stops every thread (the bye goes out as the broadcast receiver ends) and leaves the process
  // messenger.
  void stop();
  bool isRunning() const;
  // 0 while unknown, the listening port, or kNoMessagePort.
  uint16_t getPort();

  // How this program announces itself; the application sets it before starting.
  void setProgramInfo(const char* name, const char* version);

  // Receivers of the peers' hello and bye messages.
  void addListener(CmObject* receiver);
  void removeListener(CmObject* receiver);
  void setTicketSource(NTicketSource* source);
  NTicketSource* getTicketSource() const { return ticketSource; }

  // Peers: "stmp" URLs of address and port, each once, at most kMaxPeers.
  bool addPeer(const char* address, uint16_t port);
  void removePeer(const char* address, uint16_t port);
  int32_t countPeers();
  bool hasPeer(const char* address, uint16_t port);

  // Queues one copy of the message for every peer (sendToAll) or for the URL (sendTo); the
  // sending worker delivers them. False when nothing could be queued.
  bool sendToAll(const char* receiverName, const FMessage& message);
  bool sendTo(const FUrl& url, const char* receiverName, const FMessage& message);
  // INetworkRoute.
  void forwardToNetwork(const char* name, FMessage& message) override { sendToAll(name, message); }

  // Looks the address up on the "Name Server" worker; the receiver then gets "IpToNameResult"
  // with "IP" and "Host" unless it was released meanwhile. Always false.
  bool resolveName(const char* address, CmObject* receiver);

  // This host's name in upper case, found once.
  const CmStr& getHostName();

  // "kNetAvailableMessage", "kNetByeByeMessage" and "kSendHalloMsg": 1; others 0.
  int32_t handleMessage(FMessage& message) override;

  // --- The wire forms, also for tests and fuzzing ------------------------------------------------
  // The hello or bye datagram text, without the terminating NUL (which is sent with it).
  static CmStr makeDatagram(bool hello, const char* programName, const char* version, uint16_t messagePort,
                            const char* hostName, const std::vector<std::string>& addresses);
  // The messages a datagram stands for, in posting order; none for datagrams to ignore (another
  // kind, too few fields, this host's own, a message port of 0). `ownHost` may be empty.
  static std::vector<CmRef<FMessage>> readDatagram(const char* data, int32_t length, const char* sourceAddress,
                                                  const CmStr& ownHost);
  // One TCP message: receiver name, format word 0, the message. Written in one piece.
  static bool writeMessage(FStream& out, const char* receiverName, const FMessage& message);
  // Reads one TCP message of at most kMaxMessageBytes; null for anything that breaks the form or
  // its bounds, another format word, or an attribute that is not an integer, a float, a text or
  // a string object (such an archive is not read on). `deadline` (steady milliseconds, 0: none)
  // bounds the whole read.
  static FMessage* readMessage(FStream& in, CmStr& receiverName, int64_t deadline = 0);

 private:
  class Receiver;
  class MessageReceiver;
  class BroadcastReceiver;
  class PeerList;
  class SendJob;

  void setPort(uint16_t port);
  void handleConnection(NStream& connection, const MessageReceiver& thread);
  void handleDatagram(const char* data, int32_t length, const char* sourceAddress, const CmStr& ownHost);
  void sendAnnouncement(bool hello, const Receiver& thread, const CmStr& name, const CmStr& version);
  CmRef<FMessage> outgoingCopy(const FMessage& message);
  bool queueSend(const FUrl& url, const char* receiverName, FMessage* shared);
  void stopThreads();

  std::shared_ptr<PeerList> peers;
  FWorkerThread* nameServer = nullptr;
  FWorkerThread* sender = nullptr;
  MessageReceiver* messageReceiver = nullptr;
  BroadcastReceiver* broadcastReceiver = nullptr;
  NTicketSource* ticketSource = nullptr;
  CmStr hostName;
  CmStr programName;
  CmStr programVersion;
  Settings settings;
  int32_t receiverGroup = 0;
  uint16_t messagePort = 0;  // guarded by the port lock
  FLock portLock{"FLock"};
  FLock workerLock{"FLock"};  // guards making the two workers
  bool registered = false;
  bool stopped = false;  // guarded by the worker lock
};
