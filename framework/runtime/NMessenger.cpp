// The local-network messenger: announcements, peers, the TCP message form and its threads.
#include "framework/runtime/NMessenger.h"

#include <atomic>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "framework/core/CmLinkedList.h"
#include "framework/core/CmString.h"
#include "framework/core/FBinaryArchive.h"
#include "framework/core/FThread.h"
#include "framework/runtime/FDefaultPool.h"
#include "framework/runtime/FMemoryStream.h"
#include "framework/runtime/FUrl.h"
#include "framework/runtime/FUrlHandler.h"
#include "framework/runtime/FWorkerThread.h"
#include "framework/runtime/NBroadcastStream.h"
#include "framework/runtime/NNetworkInfo.h"
#include "framework/runtime/NServer.h"
#include "framework/runtime/NSocket.h"
#include "framework/runtime/NStream.h"
#include "platform/net/Sockets.h"
#include "platform/system/Sync.h"

// Turns received datagrams and TCP connections into posted messages, and outgoing messages into
// jobs for a worker. start() makes two receiver threads; the broadcast one announces the port once
// the other has published it. A hello becomes messages to the receiver group, where handleMessage
// adds the sender as a peer and queues a hallo back to it, from which the other side learns this
// one. The port lock guards the port and ticket source, the worker lock the two workers and the
// stopped flag. After stop() no start, send or name lookup is accepted.
CM_DEFINE_CLASS(NMessenger, CmObject)

namespace {

// Set by the first messenger constructed and cleared only by that one's destructor; later
// messengers leave it alone.
std::atomic<NMessenger*> processMessenger{nullptr};
// True only while startIfEnabled's own messenger awaits release by the shut-down hook; one
// constructed elsewhere stays its maker's to release.
std::atomic<bool> madeByProcess{false};

// The text of a text attribute or of a string object.
CmStr textOf(FMessage& message, const char* name) {
  // Both forms occur: readDatagram stores kMsgSourceIPAddr as plain text but kMsgRemoteIPAddr as a
  // string object. An empty text falls through to the object, and neither gives an empty string.
  if (const char* text = message.getString(name); text && *text) return CmStr(text);
  CmObject* object = message.getObject(name);
  if (object && object->isKindOf("CmString")) return CmStr(static_cast<CmString*>(object)->text());
  return CmStr();
}

bool setStringObject(FMessage& message, const char* name, const char* text) {
  auto* value = new (std::nothrow) CmString(text ? text : "");
  return value && message.setObject(name, value, true);
}

// Out-of-range values become 0, which callers treat as no port, instead of wrapping: 70000 gives
// 0, where a bare cast would give 4464.
uint16_t portFrom(int64_t value) { return value > 0 && value <= 65535 ? static_cast<uint16_t>(value) : 0; }

void replaceBlanks(CmStr& text, char from, char to) { text.replaceChar(from, to); }

// An object archive that reads only string objects: a class of any other name ends the read
// before anything of it is made, and the stream is left at its end so nothing more is read.
class PlainArchive : public FObjectArchive {
 public:
  explicit PlainArchive(FMemoryStream* stream) : FObjectArchive(stream, false), memory(stream) {}

  using FObjectArchive::readObject;
  // Peeks at the tag: -1 is followed by a class name, which is checked here. An accepted name or
  // any other tag is handed to the base class from the original position, so the seek back must
  // come before that call.
  CmObject* readObject(const char* className, bool shared) override {
    const int64_t at = memory->tell();
    int32_t tag = 0;
    if (memory->readInt32(tag) && tag == -1) {
      std::unique_ptr<char[]> name(memory->readString(kMaxClassName));
      if (!name || std::strcmp(name.get(), "CmString") != 0) {
        refused = true;
        setError(kErrorFormat);
        memory->seek(0, 2);
        return nullptr;
      }
    }
    memory->seek(at, 0);
    return FObjectArchive::readObject(className, shared);
  }

  // Stays set after a refusal, so readMessage can reject the message even if loading it reports
  // success.
  bool refused = false;

 private:
  FMemoryStream* memory;
};

}  // namespace

// --- Peers ---------------------------------------------------------------------------------------

// The peer list, shared with queued sends so that a send finishing late still finds it.
class NMessenger::PeerList {
 public:
  PeerList() { urls.setOwnership(kCmOwned); }

  bool add(const char* host, uint16_t port) {
    // The lookup, the limit check and the append share one hold of the lock; otherwise two threads
    // could add the same peer twice or pass kMaxPeers. A peer already listed answers true even
    // when the list is full.
    FScopedLock hold(lock);
    if (find(host, port)) return true;
    if (urls.count() >= kMaxPeers) return false;
    auto* url = new (std::nothrow) FUrl("stmp", host, port, "", nullptr, nullptr);
    if (!url) return false;
    if (!urls.append(url)) {
      // The list owns only what it accepted, so a URL it did not take is released here.
      url->release();
      return false;
    }
    return true;
  }

  void remove(const char* host, uint16_t port) {
    FScopedLock hold(lock);
    if (FUrl* url = find(host, port)) urls.remove(url);
  }

  bool has(const char* host, uint16_t port) {
    FScopedLock hold(lock);
    return find(host, port) != nullptr;
  }

  int32_t count() {
    FScopedLock hold(lock);
    return urls.count();
  }

  // Returns copies, so that sendToAll can queue its jobs without holding this lock and a peer
  // removed meanwhile leaves its targets valid.
  std::vector<FUrl> snapshot() {
    FScopedLock hold(lock);
    std::vector<FUrl> out;
    CmAutoDelete<CmIterator> it(urls.newIterator());
    while (it.get() && !it->done()) out.push_back(*static_cast<FUrl*>(it->next()));
    return out;
  }

  void clear() {
    FScopedLock hold(lock);
    urls.removeAll();
  }

 private:
  // The caller must hold the lock, and may use the result only while holding it, since remove and
  // clear drop the URLs. Hosts are compared as text, so a host name and its numeric address count
  // as two peers.
  FUrl* find(const char* host, uint16_t port) {
    CmAutoDelete<CmIterator> it(urls.newIterator());
    while (it.get() && !it->done()) {
      auto* url = static_cast<FUrl*>(it->next());
      if (url->getPort() == port && url->getHost().compare(host ? host : "", kCmCompareDefault) == 0) return url;
    }
    return nullptr;
  }

  FLock lock{"FLock"};
  CmLinkedList urls;
};

// --- Jobs of the two workers -------------------------------------------------------------------

// One message to one peer: connect, write, close; a peer that cannot be reached is forgotten.
class NMessenger::SendJob final : public FWorkerJob {
 public:
  SendJob(const FUrl& url, const char* receiverName, FMessage* message, std::shared_ptr<PeerList> peers)
      : url(url), receiverName(receiverName), message(message), peers(std::move(peers)) {
    // The same message object may be shared by the jobs of one sendToAll; each job holds a
    // reference and release() gives it back.
    message->addRef();
  }

  void execute(int32_t) override {
    if (cancelled.load()) return;
    if (!url.getHandler()) return;
    FUrlHandler* handler = url.handlerObject();
    {
      std::lock_guard<std::mutex> hold(lock);
      // Published before the second check of the flag, which closes the gap with cancel(). If
      // cancel() ran earlier it found no handler, and the check below aborts it; if it runs later,
      // it finds the handler and aborts it itself.
      current = handler;
    }
    if (cancelled.load()) handler->abort();
    if (handler->open()) {
      if (FStream* stream = handler->getStream()) NMessenger::writeMessage(*stream, receiverName.text(), *message);
      handler->close();
    } else if (!cancelled.load()) {
      // A failed open after a cancel says nothing about the peer, so only a failure without one
      // removes it from the list.
      peers->remove(url.getHost().text(), url.getPort());
    }
    std::lock_guard<std::mutex> hold(lock);
    // Cleared under the lock before the job ends, so a late cancel() cannot reach a handler that
    // is no longer in use.
    current = nullptr;
  }

  void cancel() override {
    // The flag must be set before current is read: execute() publishes current first and tests the
    // flag second, so at least one side sees the other.
    cancelled.store(true);
    std::lock_guard<std::mutex> hold(lock);
    if (current) current->abort();
  }

  // Ends the job's life: nothing may touch it afterwards. queueSend calls this itself when the
  // worker did not take the job.
  void release() override {
    cmRelease(message);
    delete this;
  }

 private:
  FUrl url;
  CmStr receiverName;
  FMessage* message;
  std::shared_ptr<PeerList> peers;
  std::atomic<bool> cancelled{false};
  std::mutex lock;
  // Guarded by lock; null except while execute() is using the handler.
  FUrlHandler* current = nullptr;
};

namespace {

// The host name of an address, posted as "IpToNameResult" to a receiver that is still wanted.
class NameJob final : public FWorkerJob {
 public:
  NameJob(const char* address, CmObject* receiver) : address(address), receiver(receiver) { receiver->addRef(); }

  void execute(int32_t) override {
    // The numeric text is the fallback: if it does not parse or the lookup finds nothing, "Host"
    // carries the same text as "IP".
    std::string host = address.text();
    uint32_t value = 0;
    std::string name;
    if (plat::net::parseDotted(address.text(), value) && plat::net::reverseLookup(value, name)) host = name;
    FMessenger* messenger = FMessenger::instance;
    // One reference is the job's own, so a count of 1 means everyone else has let go of the
    // receiver and no result is posted. The test comes after the lookup because that may take
    // long.
    if (receiver->getRefCount() > 1 && !cancelled.load() && messenger) {
      auto* result = new (std::nothrow) FMessage("IpToNameResult");
      if (!result) return;
      result->setString("IP", address.text());
      result->setString("Host", host.c_str());
      messenger->post(receiver, result, false);
    }
  }

  void cancel() override { cancelled.store(true); }

  void release() override {
    cmRelease(receiver);
    delete this;
  }

 private:
  CmStr address;
  CmObject* receiver;
  std::atomic<bool> cancelled{false};
};

}  // namespace

// --- Receiver threads ----------------------------------------------------------------------------

// What both receivers share: a stop that wakes what the thread blocks in, and a bounded end.
class NMessenger::Receiver : public FThread {
 public:
  explicit Receiver(NMessenger& owner, uint16_t port) : owner(owner), port(port) {}
  bool stopping() const { return shouldStop(); }

  // Sets the stop flag and wakes the thread; then waits at most kStopWait for it. A thread that
  // did not end is detached, and its object is left to it rather than freed under it.
  static void stopAndDelete(Receiver*& thread) {
    if (!thread) return;
    // The flag goes up before the wake, so a thread roused from a blocking call finds it set and
    // leaves its loop instead of blocking again.
    thread->requestStop();
    thread->wake();
    if (thread->waitForEnd(kStopWait)) {
      delete thread;
    } else {
      thread->kill();
    }
    thread = nullptr;
  }

 protected:
  // Called from the stopping thread, not the receiver's own, so implementations take the lock
  // before touching what the thread is using.
  virtual void wake() = 0;

  NMessenger& owner;
  const uint16_t port;
  FLock lock{"FLock"};
};

class NMessenger::MessageReceiver : public Receiver {
 public:
  using Receiver::Receiver;
  const char* getName() const override { return "Network Message Receiver"; }

  int32_t run() override {
    {
      // Both locks are held until the attempt to listen is over, so getPort() never sees a
      // half-made state. Holding the own lock also means a stop either finds the server in wake()
      // or is seen by the test below. The port lock comes first, as the lock order demands.
      FScopedLock ports(owner.portLock);
      FScopedLock own(lock);
      if (!shouldStop()) server = new (std::nothrow) NServer(port, plat::net::kTcp);
      if (!server || !server->listen(5)) {
        cmRelease(server);
        // A definite failure value rather than 0: start() and the hello both wait for as long as
        // the port is 0.
        owner.messagePort = kNoMessagePort;
        return -1;
      }
      owner.messagePort = server->getPort();
    }
    while (!shouldStop()) {
      NStream* connection = server->accept();
      if (!connection) {
        // A failed accept (no descriptors left, say) must not spin the processor.
        if (!shouldStop()) sleepMilliseconds(20);
        continue;
      }
      {
        FScopedLock own(lock);
        // Made visible to wake() before the stop flag is tested again. A stop before this point
        // makes the test skip the connection; a stop after it aborts the connection and ends a
        // blocked read.
        current = connection;
      }
      if (!shouldStop()) owner.handleConnection(*connection, *this);
      {
        FScopedLock own(lock);
        // wake() must not find the connection once it is released below, so the pointer is cleared
        // under the lock first.
        current = nullptr;
      }
      connection->release();
    }
    FScopedLock own(lock);
    // Released under the lock, since wake() may run at the same moment. The published port is left
    // as it was, so a bye sent after this thread has ended still names the port the peers know.
    cmRelease(server);
    return 4321;
  }

 protected:
  void wake() override {
    FScopedLock own(lock);
    if (server) server->stop();
    if (current) current->abort();
  }

 private:
  // This and current are guarded by the thread's own lock whenever they change; either may be null
  // when wake() runs.
  NServer* server = nullptr;
  NStream* current = nullptr;
};

class NMessenger::BroadcastReceiver : public Receiver {
 public:
  // What the thread announces and compares with is copied when it is made: the owner's fields
  // may change on other threads while it runs.
  BroadcastReceiver(NMessenger& owner, uint16_t port)
      : Receiver(owner, port), ownHost(owner.getHostName()), name(owner.programName), version(owner.programVersion) {}
  const char* getName() const override { return "Network Broadcast Receiver"; }
  // Whether the thread has made its attempt to listen (announcements sent before it are lost).
  bool hasSettled() const { return settled.load(std::memory_order_acquire); }

  int32_t run() override {
    // May wait for the message receiver to publish its port, so this thread opens its own stream
    // only after that.
    owner.sendAnnouncement(true, *this, name, version);
    bool opened = false;
    {
      FScopedLock own(lock);
      if (!shouldStop()) {
        stream = new (std::nothrow) NBroadcastStream(NBroadcastStream::kReceiver);
        opened = stream && stream->open(port);
      }
    }
    // Set whether or not the open succeeded, because start() waits for it; without it a port
    // already in use would leave start() waiting forever.
    settled.store(true, std::memory_order_release);
    char buffer[kDatagramSize];
    while (opened && !shouldStop()) {
      // Read without the lock, since wake() needs it to abort a blocked read. This thread alone
      // assigns and releases the stream, so the pointer cannot change here.
      const int64_t n = stream->read(buffer, sizeof(buffer));
      if (n > 0 && !shouldStop()) {
        owner.handleDatagram(buffer, static_cast<int32_t>(n), stream->getPeerAddress().text(), ownHost);
      } else if (n <= 0 && !shouldStop()) {
        sleepMilliseconds(20);
      }
    }
    // Sent even if listening failed, because the hello above does not depend on it and peers may
    // have listed this program.
    owner.sendAnnouncement(false, *this, name, version);
    FScopedLock own(lock);
    if (stream) stream->abort();
    cmRelease(stream);
    return 0;
  }

 protected:
  void wake() override {
    FScopedLock own(lock);
    if (stream) stream->abort();
  }

 private:
  NBroadcastStream* stream = nullptr;
  std::atomic<bool> settled{false};
  const CmStr ownHost;
  const CmStr name;
  const CmStr version;
};

// --- Settings and the process's messenger --------------------------------------------------------

NMessenger::Settings::Settings() : broadcastAddress(plat::net::kBroadcastAddress) {}

// Starts from the defaults and replaces only values that pass their check, so a bad entry leaves
// the default: a "Message Port" of 70000 keeps 6991. The message port may be 0, the broadcast port
// may not, since peers must know it beforehand.
NMessenger::Settings NMessenger::readSettings() {
  Settings out;
  FDefaultPool* pool = FDefaultPool::instance();
  const FDefaults* group = pool ? pool->getDefaults("NMessenger", 0, false) : nullptr;
  if (!group) return out;
  out.enabled = group->getInt("Enabled") != 0;
  uint32_t address = 0;
  if (const char* text = group->getString("Broadcast Address"); text && plat::net::parseDotted(text, address))
    out.broadcastAddress = address;
  int32_t port = 0;
  if (group->queryInt("Broadcast Port", port) && port > 0 && port <= 65535) out.broadcastPort = static_cast<uint16_t>(port);
  if (group->queryInt("Message Port", port) && port >= 0 && port <= 65535) out.messagePort = static_cast<uint16_t>(port);
  return out;
}

NMessenger* NMessenger::instance() { return processMessenger.load(); }

bool NMessenger::deleteProcessMessenger() {
  // The exchange lets only one call release the messenger, however often the hook runs.
  if (madeByProcess.exchange(false))
    if (NMessenger* messenger = processMessenger.load()) messenger->release();
  return true;
}

bool NMessenger::startIfEnabled() {
  if (!readSettings().enabled) return false;
  NMessenger* messenger = instance();
  if (!messenger) {
    messenger = new (std::nothrow) NMessenger;
    if (!messenger) return false;
    // Another thread may have constructed a messenger since the check above. The constructor then
    // left the process pointer alone, and this surplus one is given up without being started.
    if (instance() != messenger) {
      messenger->release();
      return false;
    }
    madeByProcess.store(true);
  }
  return messenger->start();
}

// --- Construction --------------------------------------------------------------------------------

NMessenger::NMessenger() : peers(std::make_shared<PeerList>()) {
  NMessenger* none = nullptr;
  // Only the messenger that wins the process slot becomes the network route; a later one can still
  // be started and used directly.
  if (processMessenger.compare_exchange_strong(none, this) && FMessenger::instance)
    FMessenger::instance->setNetworkRoute(this);
  if (FMessenger* messenger = FMessenger::instance) {
    // Peers address their hallo to this name, which is how it reaches handleMessage. Joining its
    // own listener group below brings it the hello and bye messages as well.
    registered = messenger->registerNamedReceiver(kMessengerName, this, true);
    receiverGroup = messenger->newReceiverGroup();
    messenger->addToGroup(receiverGroup, this);
  }
}

NMessenger::~NMessenger() {
  // Comes first because the receiver threads use this object's locks, settings and ticket source,
  // which are taken down below.
  stopThreads();
  {
    FScopedLock hold(portLock);
    cmRelease(ticketSource);
  }
  NMessenger* self = this;
  // Succeeds only for the process's messenger, so destroying another one leaves the route in
  // place.
  if (processMessenger.compare_exchange_strong(self, nullptr) && FMessenger::instance)
    FMessenger::instance->setNetworkRoute(nullptr);
  peers->clear();
  if (FMessenger* messenger = FMessenger::instance) {
    if (registered) messenger->unregisterNamedReceiver(kMessengerName);
    messenger->removeFromGroup(receiverGroup, this);
    messenger->deleteGroup(receiverGroup);
    // Drops messages still queued for this object, which would otherwise be delivered after its
    // end.
    messenger->cancel(this, static_cast<FMessage*>(nullptr));
  }
}

// The broadcast receiver copies both when start() makes it, so a change made while running does
// not show in that run's bye.
void NMessenger::setProgramInfo(const char* name, const char* version) {
  programName = name ? name : "";
  programVersion = version ? version : "";
}

// A failed lookup leaves the name empty and is tried again on the next call. No lock guards the
// cached name; start() fills it before its threads exist.
const CmStr& NMessenger::getHostName() {
  if (hostName.isEmpty()) {
    char name[1024] = {};
    if (plat::net::hostName(name, sizeof(name)) == 0) {
      hostName = name;
      hostName.makeUpper();
    }
  }
  return hostName;
}

// --- Start and stop ------------------------------------------------------------------------------

bool NMessenger::isRunning() const { return messageReceiver != nullptr; }

bool NMessenger::start() {
  if (messageReceiver) return true;
  {
    FScopedLock hold(workerLock);
    // stopped is never reset, so a messenger that was stopped stays stopped.
    if (stopped) return false;
  }
  settings = readSettings();
  getHostName();
  // Back to unknown, so that the hello and the loop below wait for this run's result.
  setPort(0);
  messageReceiver = new (std::nothrow) MessageReceiver(*this, settings.messagePort);
  broadcastReceiver = new (std::nothrow) BroadcastReceiver(*this, settings.broadcastPort);
  // Neither thread has been started yet, so when one allocation fails the other object can simply
  // be deleted.
  if (!messageReceiver || !broadcastReceiver) {
    delete messageReceiver;
    delete broadcastReceiver;
    messageReceiver = nullptr;
    broadcastReceiver = nullptr;
    return false;
  }
  messageReceiver->setPriority(1, getProcessPriorityMode());
  messageReceiver->start("FThread");
  broadcastReceiver->setPriority(0, getProcessPriorityMode());
  broadcastReceiver->start("FThread");
  // Once start answers, the message port is known and datagrams sent to the broadcast port are
  // heard; a caller that announces itself right after start would otherwise go unheard.
  for (;;) {
    const uint16_t port = getPort();
    if (port != 0 && broadcastReceiver->hasSettled()) return port != kNoMessagePort;
    sleepMilliseconds(20);
  }
}

void NMessenger::stopThreads() {
  Receiver* thread = messageReceiver;
  // Waits up to kStopWait for each receiver in turn, so the two together can take 20 seconds. The
  // broadcast receiver sends the bye through its own stream and needs no worker.
  Receiver::stopAndDelete(thread);
  messageReceiver = nullptr;
  thread = broadcastReceiver;
  Receiver::stopAndDelete(thread);
  broadcastReceiver = nullptr;
  FWorkerThread* sending;
  FWorkerThread* naming;
  {
    // The pointers are taken under the lock but the workers are ended outside it, so a long
    // termination does not block a thread in queueSend or resolveName.
    FScopedLock hold(workerLock);
    sending = sender;
    naming = nameServer;
    sender = nullptr;
    nameServer = nullptr;
  }
  if (sending) sending->terminate();
  if (naming) naming->terminate();
}

void NMessenger::stop() {
  {
    FScopedLock hold(workerLock);
    // Must precede stopThreads: a send arriving after the workers are taken would otherwise make a
    // new one that nobody ends.
    stopped = true;
  }
  stopThreads();
  if (registered && FMessenger::instance) FMessenger::instance->unregisterNamedReceiver(kMessengerName);
  // Keeps the destructor from unregistering the name a second time, when another messenger may
  // hold it.
  registered = false;
}

uint16_t NMessenger::getPort() {
  FScopedLock hold(portLock);
  return messagePort;
}

void NMessenger::setPort(uint16_t port) {
  FScopedLock hold(portLock);
  messagePort = port;
}

// --- Listeners, tickets, peers -------------------------------------------------------------------

void NMessenger::addListener(CmObject* receiver) {
  if (FMessenger* messenger = FMessenger::instance) messenger->addToGroup(receiverGroup, receiver);
}

void NMessenger::removeListener(CmObject* receiver) {
  if (FMessenger* messenger = FMessenger::instance) messenger->removeFromGroup(receiverGroup, receiver);
}

void NMessenger::setTicketSource(NTicketSource* source) {
  // The new source is referenced before the old one is released, so setting the same source again
  // does not destroy it. Null leaves the messenger without tickets.
  if (source) source->addRef();
  FScopedLock hold(portLock);
  cmRelease(ticketSource);
  ticketSource = source;
}

bool NMessenger::addPeer(const char* address, uint16_t port) { return peers->add(address, port); }
void NMessenger::removePeer(const char* address, uint16_t port) { peers->remove(address, port); }
int32_t NMessenger::countPeers() { return peers->count(); }
bool NMessenger::hasPeer(const char* address, uint16_t port) { return peers->has(address, port); }

// --- Sending -------------------------------------------------------------------------------------

bool NMessenger::queueSend(const FUrl& url, const char* receiverName, FMessage* shared) {
  // Held from the stopped test to the post, so stopThreads cannot take the worker away between
  // them. The worker is made on the first send.
  FScopedLock hold(workerLock);
  if (stopped) return false;
  if (!sender) sender = new (std::nothrow) FWorkerThread("Send Message", 1);
  // A full queue refuses the send at once rather than making the caller wait.
  if (!sender || sender->queuedCount() >= kMaxQueuedSends) return false;
  auto* job = new (std::nothrow) SendJob(url, receiverName, shared, peers);
  if (!job) return false;
  if (!sender->post(job, 0)) {
    job->release();
    return false;
  }
  return true;
}

// One copy for every send of a message, stamped with this side's ticket; the sends only read it,
// so the caller may change or release its own message at once.
CmRef<FMessage> NMessenger::outgoingCopy(const FMessage& message) {
  CmRef<FMessage> copy(static_cast<FMessage*>(message.clone()));
  if (!copy) return copy;
  // getTicket runs under the port lock, so a source must not wait for a thread that needs that
  // lock, for instance in getPort(). Without a ticket the copy goes out unstamped.
  FScopedLock hold(portLock);
  int64_t ticket = 0;
  if (ticketSource && ticketSource->getTicket(ticket)) copy->setInt("oTcK", ticket);
  return copy;
}

bool NMessenger::sendTo(const FUrl& url, const char* receiverName, const FMessage& message) {
  FUrl target(url);
  // A URL with no handler is refused before the message is cloned; the job asks again on its own
  // copy.
  if (!target.getHandler()) return false;
  CmRef<FMessage> copy = outgoingCopy(message);
  return copy && queueSend(target, receiverName, copy.get());
}

bool NMessenger::sendToAll(const char* receiverName, const FMessage& message) {
  const std::vector<FUrl> targets = peers->snapshot();
  if (targets.empty()) return false;
  CmRef<FMessage> copy = outgoingCopy(message);
  if (!copy) return false;
  bool queued = false;
  // queueSend stands on the left so that it runs for every target; the other way round, the first
  // success would skip the rest. With three peers and one refusal the answer is still true.
  for (const FUrl& target : targets) queued = queueSend(target, receiverName, copy.get()) || queued;
  return queued;
}

bool NMessenger::resolveName(const char* address, CmObject* receiver) {
  if (!address || !receiver) return false;
  FScopedLock hold(workerLock);
  if (stopped) return false;
  if (!nameServer) nameServer = new (std::nothrow) FWorkerThread("Name Server", 0);
  if (!nameServer) return false;
  // The job holds a reference to the receiver until it is released, which it also is when the
  // worker does not take it.
  auto* job = new (std::nothrow) NameJob(address, receiver);
  if (job && !nameServer->post(job, 0)) job->release();
  return false;
}

// --- Handling what arrives -----------------------------------------------------------------------

int32_t NMessenger::handleMessage(FMessage& message) {
  if (message.isMessage(kAvailableMessage)) {
    // Only the datagram's own source is answered: the addresses a peer lists are told to the
    // listeners, never contacted, so a forged hello cannot aim this program at a third host.
    const CmStr source = textOf(message, "kMsgSourceIPAddr");
    const uint16_t port = portFrom(message.getInt("kMsgRemotePort"));
    // Further messages made from one datagram carry no source, so they stop here: a hello listing
    // three addresses adds one peer and gets one reply. Ports under 1024 are ignored too.
    if (source.isEmpty() || port < kLowestPeerPort) return 1;
    // The result is not needed: the reply goes out even if the peer is already known or the list
    // is full.
    addPeer(source.text(), port);
    FUrl url("stmp", source.text(), port, "", nullptr, nullptr);
    FMessage hallo(kHalloMessage);
    hallo.setInt("msgPort", getPort());
    sendTo(url, kMessengerName, hallo);
    return 1;
  }
  if (message.isMessage(kByeByeMessage)) {
    const CmStr source = textOf(message, "kMsgSourceIPAddr");
    // Address and port must both match the entry made by the hello. A bye's further messages have
    // no source and remove nothing.
    if (!source.isEmpty()) removePeer(source.text(), portFrom(message.getInt("kMsgRemotePort")));
    return 1;
  }
  if (message.isMessage(kHalloMessage)) {
    // The address is the connection's own, set when the message arrived.
    const uint16_t port = portFrom(message.getInt("msgPort"));
    const CmStr address = textOf(message, "kMsgRemoteIPAddr");
    if (!address.isEmpty() && port >= kLowestPeerPort) addPeer(address.text(), port);
    return 1;
  }
  return 0;
}

void NMessenger::handleDatagram(const char* data, int32_t length, const char* sourceAddress, const CmStr& ownHost) {
  FMessenger* messenger = FMessenger::instance;
  if (!messenger) return;
  // Each message is detached from its CmRef as it is posted, in the order readDatagram made them.
  // The group includes this messenger, so handleMessage runs later on the delivering thread, not
  // here.
  for (CmRef<FMessage>& message : readDatagram(data, length, sourceAddress, ownHost))
    messenger->postToGroup(receiverGroup, message.detach());
}

void NMessenger::handleConnection(NStream& connection, const MessageReceiver& thread) {
  int64_t ticket = 0;
  bool haveTicket = false;
  {
    // The ticket is fetched before the message is read, and the lock is let go first because a
    // slow peer can hold the read for seconds.
    FScopedLock hold(portLock);
    if (ticketSource) haveTicket = ticketSource->getTicket(ticket);
  }
  if (NSocket* socket = connection.getSocket()) socket->setTimeout(kReadTimeout);
  CmStr receiverName;
  // The socket time-out limits one read and the deadline the whole transfer; a peer that keeps
  // each read just within its time-out is still cut off.
  CmRef<FMessage> message(readMessage(connection, receiverName, plat::sys::steadyMilliseconds() + kConnectionDeadline));
  FMessenger* messenger = FMessenger::instance;
  if (!message || thread.stopping() || !messenger) return;
  setStringObject(*message, "kMsgRemoteIPAddr", connection.getPeerAddress().text());
  message->setInt("kMsgRemotePort", connection.getPeerPort());
  if (haveTicket && ticket != 0) message->setInt("iTcK", ticket);
  // With a ticket of 7 here, a message stamped 7 goes on and one stamped 8 is dropped without an
  // answer. When this side has no ticket, no comparison is made.
  if (haveTicket && message->getInt("oTcK") != ticket) return;
  messenger->postFromNetwork(receiverName.text(), message.detach());
}

void NMessenger::sendAnnouncement(bool hello, const Receiver& thread, const CmStr& name, const CmStr& version) {
  uint16_t port = 0;
  // A hello with port 0 would be ignored by readDatagram, so it waits until the message receiver
  // has published one. A bye takes the port as it stands and never waits.
  while (hello && (port = getPort()) == 0) {
    if (thread.stopping()) return;
    sleepMilliseconds(20);
  }
  if (!hello) port = getPort();
  std::vector<std::string> addresses;
  std::string host;
  if (!NNetworkInfo::instance()->query(addresses, host)) host.clear();
  char found[1024] = {};
  if (host.empty() && plat::net::hostName(found, sizeof(found)) == 0) host = found;
  const CmStr text = makeDatagram(hello, name.text(), version.text(), port,
                                  host.empty() ? "unknown" : host.c_str(), addresses);
  CmRef<NBroadcastStream> stream(new (std::nothrow) NBroadcastStream(NBroadcastStream::kSender));
  if (!stream) return;
  stream->setTargetAddress(settings.broadcastAddress);
  // The extra byte sends the terminating NUL, at which the reader ends the text.
  if (stream->open(settings.broadcastPort)) stream->write(text.text(), text.length() + 1);
  stream->abort();
}

// --- Wire forms ----------------------------------------------------------------------------------

CmStr NMessenger::makeDatagram(bool hello, const char* name, const char* version, uint16_t port, const char* host,
                               const std::vector<std::string>& addresses) {
  // Blanks separate the fields, so those inside the name and version become underscores. A hello
  // for "Paint Box", 2.0, port 6991, host H and addresses A and B reads, after its magic,
  // "Paint_Box 2.0 6991 H A B". The bye magic has no blank at its end, so the program name follows
  // it directly.
  CmStr program(name);
  replaceBlanks(program, ' ', '_');
  CmStr release(version);
  replaceBlanks(release, ' ', '_');
  CmStr out(hello ? kHelloMagic : kByeMagic);
  CmStr fields;
  fields.printf("%s %s %u %s", program.text(), release.text(), static_cast<unsigned>(port), host ? host : "unknown");
  out.appendString(fields);
  for (const std::string& address : addresses) {
    out.append(" ");
    out.append(address.c_str());
  }
  return out;
}

std::vector<CmRef<FMessage>> NMessenger::readDatagram(const char* data, int32_t length, const char* sourceAddress,
                                                     const CmStr& ownHost) {
  std::vector<CmRef<FMessage>> out;
  if (!data || length <= 0) return out;
  CmStr text(data, length);  // stops at the terminating NUL
  text.trim();
  const char* id;
  const char* rest;
  if (std::strncmp(text.text(), kHelloMagic, 24) == 0) {
    id = kAvailableMessage;
    rest = text.text() + 24;
  } else if (std::strncmp(text.text(), kByeMagic, 7) == 0) {
    id = kByeByeMessage;
    rest = text.text() + 7;
  } else {
    return out;
  }
  std::vector<CmStr> fields;
  for (const char* at = rest;;) {
    const char* blank = std::strchr(at, ' ');
    // A length of -1 takes the rest of the text as the last field. Two blanks in a row give an
    // empty field, which counts towards the four required; among the addresses such a field is
    // skipped.
    fields.emplace_back(at, blank ? static_cast<int32_t>(blank - at) : -1);
    if (!blank) break;
    at = blank + 1;
  }
  if (fields.size() < 4) return out;
  // Undoes the sender's replacement, so an underscore that was in the original name also comes
  // back as a blank.
  replaceBlanks(fields[0], '_', ' ');
  replaceBlanks(fields[1], '_', ' ');
  // A broadcast also reaches the host that sent it. The comparison is by host name, so other
  // programs on this host are ignored along with this one.
  if (!ownHost.isEmpty() && fields[3].compareString(ownHost, kCmCaseInsensitive) == 0) return out;
  const int64_t port = fields[2].toInt64();
  if (port <= 0 || port > 65535) return out;

  const char* source = sourceAddress ? sourceAddress : "";
  // The first message names the peer by the first address it lists, else by where it came from.
  const CmStr address = fields.size() > 4 && !fields[4].isEmpty() ? fields[4] : CmStr(source);
  CmRef<FMessage> first(new (std::nothrow) FMessage(id));
  if (!first) return out;
  setStringObject(*first, "kNetProgramName", fields[0].text());
  setStringObject(*first, "kNetProgramVersion", fields[1].text());
  first->setInt("kMsgRemotePort", port);
  setStringObject(*first, "Sender", fields[3].text());
  setStringObject(*first, "kMsgRemoteIPAddr", address.text());
  // Only the first message gets the source address, and that is what makes handleMessage act on it
  // alone.
  first->setString("kMsgSourceIPAddr", source);
  out.push_back(first);
  int32_t listed = 0;
  for (size_t i = 4; i < fields.size() && listed < kMaxListedAddresses; ++i) {
    // Skips the address already used by the first message. Other repeats are kept: the list A B A
    // B gives messages for A, B and B.
    if (fields[i].isEmpty() || fields[i].compareString(address, kCmCompareDefault) == 0) continue;
    CmRef<FMessage> further(new (std::nothrow) FMessage(id));
    if (!further) break;
    further->setString("kNetProgramName", fields[0].text());
    further->setString("kNetProgramVersion", fields[1].text());
    further->setInt("kMsgRemotePort", port);
    setStringObject(*further, "kMsgRemoteIPAddr", fields[i].text());
    out.push_back(further);
    ++listed;
  }
  return out;
}

bool NMessenger::writeMessage(FStream& out, const char* receiverName, const FMessage& message) {
  // Built in memory first, so a message that cannot be stored sends nothing at all instead of a
  // broken beginning. The receiver name comes first, then the format word 0, then the archive;
  // readMessage takes them in that order.
  CmRef<FMemoryStream> body(new (std::nothrow) FMemoryStream);
  if (!body) return false;
  body->byteOrder = 1;
  FObjectArchive archive(body.get(), true);
  if (!body->writeString(receiverName ? receiverName : "") || !body->writeInt32(0) || !message.storeToArchive(archive))
    return false;
  return out.write(body->getBuffer(), body->getSize()) == body->getSize();
}

FMessage* NMessenger::readMessage(FStream& in, CmStr& receiverName, int64_t deadline) {
  receiverName = "";
  const int16_t savedOrder = in.byteOrder;
  // Must match the order writeMessage uses. The caller's stream gets its own setting back before
  // any return.
  in.byteOrder = 1;
  int32_t nameSize = 0;
  int32_t format = -1;
  char name[kMaxReceiverName + 1];
  // The size counts the terminating NUL, so "abc" has size 4 and an empty name size 1. The range
  // is tested before the read because name has room for just 256 bytes, and the last byte must be
  // NUL for it to serve as a string.
  const bool framed = in.readInt32(nameSize) && nameSize >= 1 && nameSize <= kMaxReceiverName + 1 &&
                      in.read(name, nameSize) == nameSize && name[nameSize - 1] == 0 && in.readInt32(format);
  in.byteOrder = savedOrder;
  if (!framed || format != 0) return nullptr;

  // The rest of the connection is the message: read it whole, within its bound, then parse it.
  CmRef<FMemoryStream> body(new (std::nothrow) FMemoryStream);
  if (!body) return nullptr;
  body->byteOrder = 1;
  char chunk[4096];
  for (;;) {
    const int64_t n = in.read(chunk, sizeof(chunk));
    if (n > 0 && body->write(chunk, n) != n) return nullptr;
    // Sixteen full chunks make exactly 65536 bytes and pass; one byte more is refused. The test
    // follows each write, so the buffer exceeds the bound by less than one chunk.
    if (body->getSize() > kMaxMessageBytes) return nullptr;
    // A short read is taken as the end of the message. The deadline is therefore looked at only
    // after a full chunk.
    if (n < static_cast<int64_t>(sizeof(chunk))) break;
    if (deadline > 0 && plat::sys::steadyMilliseconds() > deadline) return nullptr;
  }
  body->rewind();
  CmCharString id;
  int32_t count = 0;
  // A first look at the id and attribute count, so that a count over 64 is refused before any
  // attribute is loaded. The rewind below lets the archive read both again.
  if (!id.readFrom(*body) || !body->readInt32(count) || count > kMaxAttributes) return nullptr;
  body->rewind();
  CmRef<FMessage> message(new (std::nothrow) FMessage);
  if (!message) return nullptr;
  PlainArchive archive(body.get());
  if (!message->loadFromArchive(archive) || archive.refused) return nullptr;
  // Set only on success; after each failure the caller finds an empty name with the null result.
  receiverName = name;
  return message.detach();
}
