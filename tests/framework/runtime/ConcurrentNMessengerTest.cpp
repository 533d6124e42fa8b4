// The network messenger against Python peers on 127.0.0.1: its announcements, what it ignores,
// messages arriving for named receivers, the answer to a hello, and its threads' ends.
#include <gtest/gtest.h>

#include <dirent.h>

#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "framework/core/CmString.h"
#include "framework/core/FMessenger.h"
#include "framework/runtime/FDefaultPool.h"
#include "framework/runtime/FUrlHandler.h"
#include "framework/runtime/NMessenger.h"
#include "framework/runtime/NNetworkInfo.h"
#include "tests/framework/runtime/NetTestPeers.h"

namespace {

using net_test::textOf;

using Clock = std::chrono::steady_clock;

// Records what is delivered to it, and on which thread.
class Recorder : public CmObject {
 public:
  int32_t handleMessage(FMessage& message) override {
    std::lock_guard<std::mutex> hold(lock);
    // A clone is kept so that a test can still examine the message after its delivery has ended.
    messages.emplace_back(static_cast<FMessage*>(message.clone()));
    threads.push_back(std::this_thread::get_id());
    return 1;
  }
  // Takes the lock because tests poll the count while a delivery may be adding to the vector.
  size_t count() {
    std::lock_guard<std::mutex> hold(lock);
    return messages.size();
  }

  // Guards both vectors, which grow together: threads[i] is the thread that delivered messages[i].
  std::mutex lock;
  std::vector<CmRef<FMessage>> messages;
  std::vector<std::thread::id> threads;
};

// Counts the entries of /proc/self/task, where Linux keeps one directory per thread of the
// process. Names starting with a dot are skipped, as they are the directory itself and its parent.
// The result is 0 when the directory cannot be opened.
int threadCount() {
  int n = 0;
  if (DIR* tasks = opendir("/proc/self/task")) {
    while (dirent* entry = readdir(tasks))
      if (entry->d_name[0] != '.') ++n;
    closedir(tasks);
  }
  return n;
}

class ConcurrentNMessengerTest : public net_test::SocketsStarted {
 protected:
  void SetUp() override {
    net_test::SocketsStarted::SetUp();
    FUrlHandler::registerStmpProtocol();
    // Delivers what earlier tests left in the queue, so that it cannot reach the receivers
    // registered by this one.
    FMessenger::instance->dispatchPending();
  }
  void TearDown() override {
    // Settings outlive a single test because the pool is shared by the process. Removing the group
    // keeps one test's ports and its Enabled value from reaching the next;
    // StartsOnlyWhenTheSettingsEnableIt relies on beginning without them.
    if (FDefaultPool* pool = FDefaultPool::instance()) pool->removeDefaults("NMessenger");
    FMessenger::instance->dispatchPending();
    net_test::SocketsStarted::TearDown();
  }

  // The messenger's settings: announcements to 127.0.0.1 at the port, messages on any free port.
  static void configure(uint16_t broadcastPort) {
    FDefaults* group = FDefaultPool::instance()->getDefaults("NMessenger");
    ASSERT_NE(group, nullptr);
    group->setString("Broadcast Address", "127.0.0.1");
    group->setInt("Broadcast Port", broadcastPort);
    // Port 0 lets the system choose, so the tests must ask getPort for the real number once the
    // messenger has started.
    group->setInt("Message Port", 0);
  }

  // The settings are written before the messenger is made and started. The checks are EXPECT and
  // not ASSERT because a function that returns a value cannot use the fatal form.
  CmRef<NMessenger> startMessenger(uint16_t broadcastPort) {
    configure(broadcastPort);
    CmRef<NMessenger> messenger(new NMessenger);
    // The space in the name is deliberate input: the announcement has to carry it as My_App, since
    // spaces separate the fields there.
    messenger->setProgramInfo("My App", "1.0");
    EXPECT_TRUE(messenger->start());
    EXPECT_NE(messenger->getPort(), 0);
    return messenger;
  }

  // Delivers messages on this thread until the condition holds or ten seconds passed.
  template <class Condition>
  static bool deliverUntil(Condition condition) {
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    // The condition is tested before anything is dispatched, so a condition that already holds
    // returns true without delivering any message.
    while (!condition()) {
      if (Clock::now() > deadline) return false;
      FMessenger::instance->dispatchPending();
      std::this_thread::yield();
    }
    return true;
  }

  // Sends the canned TCP messages to the port, one connection each, and waits until all went.
  static void sendMessages(uint16_t port, const std::vector<std::string>& cases) {
    std::vector<std::string> arguments{net_test::dataPath("tcp_peer.py"), "send", std::to_string(port)};
    // The peer gets the script name, the mode, the port and then the case names, for example: send
    // 40123 unregistered plain.
    arguments.insert(arguments.end(), cases.begin(), cases.end());
    net_test::PythonPeer sender(arguments);
    for (const std::string& name : cases) {
      std::string sent;
      // The peer reports each case by name in the order given, so waiting for them one after
      // another also checks that order.
      ASSERT_TRUE(sender.waitFor("SENT", sent)) << name;
      EXPECT_EQ(sent, name);
    }
  }

  static void sendDatagrams(uint16_t port, const std::string& lines) {
    net_test::PythonPeer sender({net_test::dataPath("udp_peer.py"), "send", std::to_string(port)});
    sender.write(lines);
    // The lines go in through the peer's standard input, and closing it marks their end. The SENT
    // report is awaited after that, so on return the datagrams have left the peer.
    sender.closeInput();
    std::string sent;
    ASSERT_TRUE(sender.waitFor("SENT", sent));
  }

  // What this host puts after the message port in its announcements.
  static std::string hostPart() {
    std::vector<std::string> addresses;
    std::string host;
    if (!NNetworkInfo::instance()->query(addresses, host)) {
      char name[1024] = {};
      host = plat::net::hostName(name, sizeof(name)) == 0 ? name : "unknown";
    }
    for (const std::string& address : addresses) host += " " + address;
    return host;
  }
};

TEST_F(ConcurrentNMessengerTest, AnnouncesHelloAtStartAndByeAtStop) {
  // The listener must be up before the messenger starts, because the hello goes out during the
  // start and a datagram sent to a port without a listener is lost.
  net_test::PythonPeer listener({net_test::dataPath("udp_peer.py"), "listen"});
  ASSERT_NE(listener.port(), 0);
  CmRef<NMessenger> messenger = startMessenger(listener.port());
  const std::string port = std::to_string(messenger->getPort());
  std::string hex;
  ASSERT_TRUE(listener.waitFor("DATAGRAM", hex));
  const std::string hello = net_test::fromHex(hex);
  // The zero byte at the end is part of the datagram. It is appended as a one-character string
  // because a literal "\0" would be taken as empty text.
  EXPECT_EQ(hello, "pock...pock...QUILLMARK My_App 1.0 " + port + " " + hostPart() + std::string(1, '\0'));
  messenger->stop();
  ASSERT_TRUE(listener.waitFor("DATAGRAM", hex));
  // Unlike the hello, the farewell has no space between its opening words and the program name.
  EXPECT_EQ(net_test::fromHex(hex), "bye byeMy_App 1.0 " + port + " " + hostPart() + std::string(1, '\0'));
}

TEST_F(ConcurrentNMessengerTest, IgnoresItsOwnHostBrokenDatagramsAndPortZero) {
  const uint16_t port = net_test::freeUdpPort();
  CmRef<NMessenger> messenger = startMessenger(port);
  CmRef<Recorder> listener(new Recorder);
  messenger->addListener(listener.get());
  std::string own = messenger->getHostName().text();
  // The host name is sent in lower case to check that the messenger knows its own name whatever
  // the case. The cast to unsigned char is needed because tolower is undefined for negative
  // values.
  for (char& c : own) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // Four datagrams must be dropped: one naming this host, one with port 0, one without a host
  // after the port, and one in no known format. The bye comes last and serves as the marker that
  // the others have been dealt with.
  sendDatagrams(port, "hello My_App 1.0 7000 " + own + " 10.0.0.1\n"
                      "hello Other 1.0 0 elsewhere\n"
                      "hello Other 1.0 7000\n"
                      "raw nothing of ours\n"
                      "bye Other 1.0 7001 elsewhere\n");
  ASSERT_TRUE(deliverUntil([&] { return listener->count() >= 1; }));
  // Datagrams arrive in order on loopback: those before the bye were dropped, not delayed.
  ASSERT_EQ(listener->count(), 1u);
  FMessage& bye = *listener->messages[0];
  EXPECT_TRUE(bye.isMessage(NMessenger::kByeByeMessage));
  EXPECT_EQ(textOf(bye, "Sender"), "elsewhere");
  // The port is the one written in the datagram, not the port the datagram was sent from.
  EXPECT_EQ(bye.getInt("kMsgRemotePort"), 7001);
  EXPECT_EQ(listener->threads[0], std::this_thread::get_id());
  messenger->removeListener(listener.get());
  messenger->stop();
}

TEST_F(ConcurrentNMessengerTest, MessageReachesItsNamedReceiverOnTheDeliveringThread) {
  CmRef<NMessenger> messenger = startMessenger(net_test::freeUdpPort());
  CmRef<Recorder> receiver(new Recorder);
  CmRef<Recorder> localOnly(new Recorder);
  // The third argument admits messages from the network. The LocalOnly registration below leaves
  // it out and so must receive none.
  ASSERT_TRUE(FMessenger::instance->registerNamedReceiver("TestReceiver", receiver.get(), true));
  ASSERT_TRUE(FMessenger::instance->registerNamedReceiver("LocalOnly", localOnly.get()));
  // The case plain goes last, and its arrival is awaited before the other receiver is checked for
  // having got nothing.
  sendMessages(messenger->getPort(), {"unregistered", "plain"});
  ASSERT_TRUE(deliverUntil([&] { return receiver->count() >= 1; }));
  EXPECT_EQ(localOnly->count(), 0u);  // not registered to take network messages
  FMessage& message = *receiver->messages[0];
  EXPECT_TRUE(message.isMessage("hello"));
  EXPECT_EQ(message.getInt("count"), 7);
  // 0.25 has an exact binary form, so the comparison holds whether the value travelled as a float
  // or as a double.
  EXPECT_DOUBLE_EQ(message.getFloat("ratio"), 0.25);
  EXPECT_EQ(textOf(message, "note"), "hi there");
  EXPECT_EQ(textOf(message, "who"), "peer");
  EXPECT_EQ(textOf(message, "kMsgRemoteIPAddr"), "127.0.0.1");
  // The sender's port is picked by its system for each connection, so the test can require no more
  // than that one was recorded.
  EXPECT_GT(message.getInt("kMsgRemotePort"), 0);
  EXPECT_EQ(receiver->threads[0], std::this_thread::get_id());
  FMessenger::instance->unregisterNamedReceiver("TestReceiver");
  FMessenger::instance->unregisterNamedReceiver("LocalOnly");
  messenger->stop();
}

TEST_F(ConcurrentNMessengerTest, OversizedOrForeignMessagesAreDropped) {
  CmRef<NMessenger> messenger = startMessenger(net_test::freeUdpPort());
  CmRef<Recorder> receiver(new Recorder);
  ASSERT_TRUE(FMessenger::instance->registerNamedReceiver("TestReceiver", receiver.get(), true));
  // The last case is the one acceptable message. Once it has arrived, a count of exactly one shows
  // that the six sent before it were dropped.
  sendMessages(messenger->getPort(), {"foreign-class", "oversize", "many", "long-name", "format1", "pointer", "second"});
  ASSERT_TRUE(deliverUntil([&] { return receiver->count() >= 1; }));
  ASSERT_EQ(receiver->count(), 1u);
  EXPECT_TRUE(receiver->messages[0]->isMessage("second"));
  FMessenger::instance->unregisterNamedReceiver("TestReceiver");
  messenger->stop();
}

TEST_F(ConcurrentNMessengerTest, HelloWithTwoAddressesPostsTwoMessagesAndContactsOnlyTheSender) {
  net_test::PythonPeer peer({net_test::dataPath("tcp_peer.py"), "serve"});
  ASSERT_NE(peer.port(), 0);
  const uint16_t port = net_test::freeUdpPort();
  CmRef<NMessenger> messenger = startMessenger(port);
  CmRef<Recorder> listener(new Recorder);
  messenger->addListener(listener.get());
  const std::string peerPort = std::to_string(peer.port());
  sendDatagrams(port, "hello Py_App 2.0 " + peerPort + " PYHOST 10.255.0.5 10.255.0.6\n");
  ASSERT_TRUE(deliverUntil([&] { return listener->count() >= 2; }));
  // One message is posted for each listed address, in the order of the datagram.
  EXPECT_EQ(textOf(*listener->messages[0], "kMsgRemoteIPAddr"), "10.255.0.5");
  EXPECT_EQ(textOf(*listener->messages[1], "kMsgRemoteIPAddr"), "10.255.0.6");
  for (CmRef<FMessage>& message : listener->messages) {
    EXPECT_TRUE(message->isMessage(NMessenger::kAvailableMessage));
    EXPECT_EQ(textOf(*message, "kNetProgramName"), "Py App");
  }
  std::string received;
  ASSERT_TRUE(peer.waitFor("MESSAGE", received));
  // The answer to a hello carries this messenger's own message port, through which the peer can
  // reach it in turn.
  EXPECT_EQ(received, "kNetMessengerName kSendHalloMsg 0 msgPort=" + std::to_string(messenger->getPort()));
  // The single peer is the datagram's source address joined with the port announced in its text;
  // the listed addresses are not added.
  EXPECT_EQ(messenger->countPeers(), 1);
  EXPECT_TRUE(messenger->hasPeer("127.0.0.1", peer.port()));
  EXPECT_FALSE(messenger->hasPeer("10.255.0.5", peer.port()));

  // Messages for a named receiver asked to go to the network reach the peer too.
  CmRef<Recorder> local(new Recorder);
  ASSERT_TRUE(FMessenger::instance->registerNamedReceiver("Shared", local.get()));
  auto* message = new FMessage("shared");
  message->setString("what", "both");
  // The last argument asks for the network as well as the local receiver. The message is handed
  // over here: the test keeps no reference and does not delete it.
  FMessenger::instance->postToNamed("Shared", message, true);
  ASSERT_TRUE(peer.waitFor("MESSAGE", received));
  EXPECT_EQ(received, "Shared shared 0 what=CmString:both");
  // The local copy waits in the queue until this thread dispatches, so it needs its own loop after
  // the peer has reported.
  ASSERT_TRUE(deliverUntil([&] { return local->count() >= 1; }));
  FMessenger::instance->unregisterNamedReceiver("Shared");
  messenger->removeListener(listener.get());
  messenger->stop();
}

TEST_F(ConcurrentNMessengerTest, StartsOnlyWhenTheSettingsEnableIt) {
  // No settings are stored at this point, and without them nothing is started and no instance is
  // made.
  EXPECT_FALSE(NMessenger::startIfEnabled());
  EXPECT_EQ(NMessenger::instance(), nullptr);
  // This fills in the address and the ports but does not enable anything; the Enabled value set
  // next does that.
  configure(net_test::freeUdpPort());
  FDefaultPool::instance()->getDefaults("NMessenger")->setInt("Enabled", 1);
  EXPECT_TRUE(NMessenger::startIfEnabled());
  ASSERT_NE(NMessenger::instance(), nullptr);
  EXPECT_TRUE(NMessenger::instance()->isRunning());
  EXPECT_TRUE(NMessenger::startIfEnabled());  // the running one answers
  // The shut-down hook deletes the messenger it made.
  EXPECT_TRUE(NMessenger::deleteProcessMessenger());
  EXPECT_EQ(NMessenger::instance(), nullptr);
}

// Answers the ticket 42.
class FixedTicket : public NTicketSource {
 public:
  // The class has no state, so a new object is as good as a copy.
  CmObject* clone() const override { return new FixedTicket; }
  // Returning true says that a ticket was supplied. The same 42 is expected as oTcK on outgoing
  // messages and as iTcK on the incoming one that is accepted.
  bool getTicket(int64_t& ticket) override {
    ticket = 42;
    return true;
  }
};

TEST_F(ConcurrentNMessengerTest, TicketsTravelWithMessagesAndMustMatchOnArrival) {
  net_test::PythonPeer peer({net_test::dataPath("tcp_peer.py"), "serve"});
  ASSERT_NE(peer.port(), 0);
  CmRef<NMessenger> messenger = startMessenger(net_test::freeUdpPort());
  CmRef<FixedTicket> tickets(new FixedTicket);
  messenger->setTicketSource(tickets.get());
  EXPECT_EQ(messenger->getTicketSource(), tickets.get());
  CmRef<Recorder> receiver(new Recorder);
  ASSERT_TRUE(FMessenger::instance->registerNamedReceiver("TestReceiver", receiver.get(), true));
  // The case plain is delivered in an earlier test where no ticket source is set; with one set it
  // must be dropped. The ticketed case follows it and marks the point where both have been
  // handled.
  sendMessages(messenger->getPort(), {"plain", "ticketed"});
  ASSERT_TRUE(deliverUntil([&] { return receiver->count() >= 1; }));
  ASSERT_EQ(receiver->count(), 1u);
  EXPECT_TRUE(receiver->messages[0]->isMessage("ticketed"));
  EXPECT_EQ(receiver->messages[0]->getInt("iTcK"), 42);

  // The peer is entered by hand, so no hello has to be exchanged before the send.
  messenger->addPeer("127.0.0.1", peer.port());
  FMessage out("out");
  EXPECT_TRUE(messenger->sendToAll("Far", out));
  std::string received;
  ASSERT_TRUE(peer.waitFor("MESSAGE", received));
  EXPECT_EQ(received, "Far out 0 oTcK=42");
  EXPECT_FALSE(out.hasAttribute("oTcK"));  // the caller's own message is left alone
  // The messenger holds a reference to its ticket source. Taking the source away must release it,
  // which leaves the test's own as the single one.
  messenger->setTicketSource(nullptr);
  EXPECT_EQ(tickets->getRefCount(), 1);
  FMessenger::instance->unregisterNamedReceiver("TestReceiver");
  messenger->stop();
}

TEST_F(ConcurrentNMessengerTest, StartAndStopLeaveNoThread) {
  // A sanitizer may start a helper thread of its own with the first thread made: let it.
  std::thread([] {}).join();
  const int before = threadCount();
  CmRef<NMessenger> messenger = startMessenger(net_test::freeUdpPort());
  // A started messenger runs at least two threads of its own; the steps that follow give its
  // further workers something to do.
  EXPECT_GE(threadCount(), before + 2);
  // Both workers too: a name lookup, and a send to a peer that is not there.
  CmRef<Recorder> asker(new Recorder);
  // The answer arrives as a message to the asker, so it is seen once this thread dispatches.
  messenger->resolveName("127.0.0.1", asker.get());
  ASSERT_TRUE(deliverUntil([&] { return asker->count() >= 1; }));
  EXPECT_TRUE(asker->messages[0]->isMessage("IpToNameResult"));
  EXPECT_STREQ(asker->messages[0]->getString("IP"), "127.0.0.1");
  EXPECT_STRNE(asker->messages[0]->getString("Host"), "");
  // Listening on a port chosen by the system and then stopping yields a port number on which
  // nobody answers.
  NServer probe(0, 6);
  ASSERT_TRUE(probe.listen(1));
  const uint16_t closed = probe.getPort();
  probe.stop();
  messenger->addPeer("127.0.0.1", closed);
  // True is returned although the peer cannot be reached: the connection is tried later on a
  // worker, and its failure shows when the peer disappears from the count.
  EXPECT_TRUE(messenger->sendToAll("Anyone", FMessage("m")));
  // The unreachable peer is forgotten.
  ASSERT_TRUE(deliverUntil([&] { return messenger->countPeers() == 0; }));
  messenger->stop();
  // A worker whose job outlasts the stop's wait (the reverse lookup of a busy machine) is let go
  // and ends when its job returns: wait for that (a minute ends only a hung run).
  const auto threadsGone = [&] {
    // 6000 rounds of 10 milliseconds make the minute. The count must equal the one taken before
    // the start.
    for (int i = 0; i < 6000 && threadCount() != before; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return threadCount() == before;
  };
  EXPECT_TRUE(threadsGone()) << threadCount() << " threads against " << before;
  EXPECT_FALSE(messenger->start());  // a stopped messenger stays stopped
  // The refused start must not have made any thread either.
  EXPECT_EQ(threadCount(), before);
}

}  // namespace
