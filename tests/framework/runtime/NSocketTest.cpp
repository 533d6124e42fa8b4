// Sockets, the server socket and the network information service over loopback connections.
#include "framework/runtime/NSocket.h"

#include <gtest/gtest.h>

#include <fcntl.h>

#include <set>
#include <string>
#include <vector>

#include "framework/core/InterfaceIds.h"
#include "framework/runtime/NDialUpConnection.h"
#include "framework/runtime/NNetworkInfo.h"
#include "framework/runtime/NServer.h"
#include "tests/framework/runtime/NetTestPeers.h"

namespace {

using net_test::LoopbackPair;

class NSocketTest : public net_test::SocketsStarted {};

bool descriptorOpen(int fd) { return fcntl(fd, F_GETFD) >= 0; }

TEST_F(NSocketTest, CopiesShareOneHandleThatClosesOnceAfterTheLast) {
  auto* first = new NSocket;
  ASSERT_EQ(first->create(plat::net::kInet, plat::net::kStream, 6), 0);
  const int fd = first->getDescriptor();
  ASSERT_GE(fd, 0);
  auto* copy = static_cast<NSocket*>(first->clone());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->getDescriptor(), fd);

  first->close();
  first->close();
  EXPECT_TRUE(first->isClosed());
  EXPECT_FALSE(copy->isClosed());  // each copy keeps its own flag
  // Closing ends the connection; the handle stays until nobody names it.
  EXPECT_TRUE(descriptorOpen(fd));
  // The copy is not closed yet and still names the handle, so the first release must leave it. It
  // is the last holder's release that closes the descriptor, not the calls to close().
  first->release();
  EXPECT_TRUE(descriptorOpen(fd));
  copy->close();
  copy->release();
  EXPECT_FALSE(descriptorOpen(fd));
}

TEST_F(NSocketTest, FailedOperationsAnswerTheLayersErrorCodes) {
  NSocket none;
  uint32_t address = 1;
  uint16_t port = 99;
  EXPECT_FALSE(none.isValid());
  EXPECT_EQ(none.getLocalAddress(address, &port), NSocket::kErrorAddress);
  EXPECT_EQ(port, 0);
  EXPECT_EQ(none.getPeerAddress(address, &port), NSocket::kErrorAddress);
  char buffer[4];
  EXPECT_EQ(none.receive(buffer, 4), NSocket::kSocketError);
  EXPECT_EQ(none.send("x", 1), NSocket::kSocketError);
  EXPECT_EQ(none.accept(nullptr, nullptr, false), nullptr);
  EXPECT_EQ(none.create(12345, plat::net::kStream, 0), NSocket::kErrorCreate);  // no such family

  // A socket that is not connected has no peer.
  NSocket lone;
  ASSERT_EQ(lone.create(plat::net::kInet, plat::net::kStream, 6), 0);
  EXPECT_EQ(lone.getPeerAddress(address, &port), NSocket::kErrorAddress);
  EXPECT_EQ(port, 0);
}

TEST_F(NSocketTest, NonBlockingFlagIsStoredFirstAndAppliedOnCreate) {
  NSocket socket;
  // Switching needs a socket; requesting stores the flag for create.
  EXPECT_EQ(socket.setNonBlocking(true), NSocket::kSocketError);
  // A failed switch leaves the stored flag as it was; requestNonBlocking needs no socket and only
  // stores it, and create then applies it.
  EXPECT_FALSE(socket.isNonBlocking());
  EXPECT_EQ(socket.requestNonBlocking(true), 0);
  EXPECT_TRUE(socket.isNonBlocking());
  ASSERT_EQ(socket.create(plat::net::kInet, plat::net::kStream, 6), 0);
  // Asks the system for the flag, as isNonBlocking() would only show what the object has stored.
  EXPECT_NE(fcntl(socket.getDescriptor(), F_GETFL) & O_NONBLOCK, 0);
  EXPECT_EQ(socket.setNonBlocking(false), 0);
  EXPECT_EQ(fcntl(socket.getDescriptor(), F_GETFL) & O_NONBLOCK, 0);
  // A closed socket cannot be switched; its flag stays.
  socket.close();
  EXPECT_EQ(socket.setNonBlocking(true), NSocket::kSocketError);
  EXPECT_FALSE(socket.isNonBlocking());
}

TEST_F(NSocketTest, NonBlockingAcceptReturnsAtOnceWithoutRetryAndGetsAConnectionWithIt) {
  NServer server(0, 6);
  ASSERT_TRUE(server.listen(5));
  NSocket& listening = server.getSocket();
  ASSERT_EQ(listening.setNonBlocking(true), 0);
  // With no connection pending and no retry asked for, the answer is null at once; on a blocking
  // socket the call would wait here.
  EXPECT_EQ(listening.accept(nullptr, nullptr, false), nullptr);

  NStream client;
  ASSERT_TRUE(client.connect("127.0.0.1", server.getPort(), 6));
  uint32_t address = 0;
  uint16_t port = 0;
  // With retry on, accept may look again if the connection is not yet queued. The accepted socket
  // takes over the listener's non-blocking mode.
  CmRef<NSocket> accepted(listening.accept(&address, &port, true));
  ASSERT_TRUE(accepted);
  EXPECT_TRUE(accepted->isNonBlocking());
  EXPECT_EQ(plat::net::dotted(address), "127.0.0.1");
  EXPECT_EQ(port, client.getLocalPort());
}

TEST_F(NSocketTest, WaitPollsOrWaitsForData) {
  LoopbackPair pair;
  ASSERT_TRUE(pair.ok());
  NSocket* socket = pair.accepted->getSocket();
  EXPECT_FALSE(socket->wait(NSocket::kReadable, -1));  // nothing there: answers at once
  EXPECT_TRUE(socket->wait(NSocket::kWritable, -1));
  EXPECT_TRUE(socket->wait(NSocket::kWritable, 250)) << "a connected socket can take bytes";
  ASSERT_EQ(pair.client->write("z", 1), 1);
  // The long limit is only for a slow machine: the wait ends as soon as the byte is there. It does
  // not take the byte, which receive then gets.
  EXPECT_TRUE(socket->wait(NSocket::kReadable, 10000));
  EXPECT_FALSE(socket->wait(NSocket::kErrorState, -1));
  char byte = 0;
  EXPECT_EQ(socket->receive(&byte, 1), 1);
  EXPECT_EQ(byte, 'z');
}

// Two datagram sockets on loopback, the second bound to an ephemeral port.
struct DatagramPair {
  // A constructor returns nothing, so a failed step leaves ready false and the tests assert on it.
  // Port 0 lets the system choose; the chosen number is read back into port, which sendBytes
  // needs.
  DatagramPair() {
    if (sender.create(plat::net::kInet, plat::net::kDatagram, 17) != 0 || receiver.create(plat::net::kInet, plat::net::kDatagram, 17) != 0 ||
        receiver.bind(kLoopback, 0) != 0)
      return;
    uint32_t address = 0;
    ready = receiver.getLocalAddress(address, &port) == 0 && port != 0;
  }
  bool sendBytes(int32_t count) {
    const std::vector<char> bytes(static_cast<size_t>(count), 'd');
    return sender.sendTo(bytes.data(), count, kLoopback, port) == count;
  }
  // On a little-endian machine 0x0100007F lies in memory as 7F 00 00 01, that is 127, 0, 0, 1.
  static constexpr uint32_t kLoopback = 0x0100007F;  // 127.0.0.1 in network byte order
  NSocket sender, receiver;
  uint16_t port = 0;
  bool ready = false;
};

TEST_F(NSocketTest, WaitAnswersByKindAndData) {
  DatagramPair pair;
  ASSERT_TRUE(pair.ready);
  EXPECT_FALSE(pair.receiver.wait(NSocket::kReadable, -1)) << "no datagram yet";
  ASSERT_TRUE(pair.sendBytes(10));
  EXPECT_TRUE(pair.receiver.wait(NSocket::kReadable, 0)) << "a datagram waits";
  EXPECT_TRUE(pair.receiver.wait(NSocket::kReadable, -1));
  EXPECT_TRUE(pair.receiver.wait(NSocket::kWritable, 250));
  // The datagram is still unread, as wait takes nothing, so each of these bare kind numbers must
  // answer true even with no time to wait.
  for (int32_t kind : {3, 7, -1}) EXPECT_TRUE(pair.receiver.wait(kind, 0)) << kind;

  // Ten bytes into 64: the rest of the buffer is cleared.
  std::vector<uint8_t> buffer(64, 0xEE);
  EXPECT_EQ(pair.receiver.receive(buffer.data(), 64), 10);
  EXPECT_EQ(std::vector<uint8_t>(buffer.begin(), buffer.begin() + 10), std::vector<uint8_t>(10, 'd'));
  // The buffer was filled with 0xEE, so the 54 zeros after the ten bytes can only come from
  // receive. A caller must therefore own all 64 bytes it names, even for a short datagram.
  EXPECT_EQ(std::vector<uint8_t>(buffer.begin() + 10, buffer.end()), std::vector<uint8_t>(54, 0));
}

TEST_F(NSocketTest, AddressQueriesOfABoundAndAnUnconnectedSocket) {
  NSocket bound;
  ASSERT_EQ(bound.create(plat::net::kInet, plat::net::kDatagram, 17), 0);
  // Has to come before bind to have an effect on it.
  ASSERT_EQ(bound.setReuseAddress(true), 0);
  ASSERT_EQ(bound.bind(plat::net::kAnyAddress, 6991), 0);
  // Filled with a marker, so the 0 for any address is seen to be written. Set again further down,
  // it shows that a failed query clears the port but does not touch the address.
  uint32_t address = 0xDEADBEEF;
  uint16_t port = 0;
  EXPECT_EQ(bound.getLocalAddress(address, &port), 0);
  EXPECT_EQ(address, 0u);
  EXPECT_EQ(port, 6991);
  address = 0xDEADBEEF;
  EXPECT_EQ(bound.getPeerAddress(address, &port), NSocket::kErrorAddress);
  EXPECT_EQ(port, 0);
  EXPECT_EQ(address, 0xDEADBEEFu) << "a failed query leaves the address alone";
}

TEST_F(NSocketTest, AClosedSocketKeepsItsHandleAndRefusesEveryCall) {
  DatagramPair pair;
  ASSERT_TRUE(pair.ready);
  const int oldNumber = pair.receiver.getDescriptor();
  pair.receiver.close();
  pair.receiver.close();
  // isOpen() tells whether the object still names a handle, isClosed() whether close() was called,
  // so both are true here.
  EXPECT_TRUE(pair.receiver.isOpen());
  EXPECT_TRUE(pair.receiver.isClosed());
  EXPECT_TRUE(descriptorOpen(oldNumber)) << "the number stays taken while the object names it";

  // A socket opened now cannot get the old number, and the old object reaches nothing.
  NSocket fresh;
  ASSERT_EQ(fresh.create(plat::net::kInet, plat::net::kDatagram, 17), 0);
  // The system hands out only free numbers, and the closed object still holds the old one. Were it
  // freed at close, fresh could get it, and calls on the old object would reach the new socket.
  EXPECT_NE(fresh.getDescriptor(), oldNumber);
  ASSERT_EQ(fresh.bind(DatagramPair::kLoopback, 0), 0);
  uint32_t address = 0;
  uint16_t port = 0;
  ASSERT_EQ(fresh.getLocalAddress(address, &port), 0);
  ASSERT_EQ(pair.sender.sendTo("abc", 3, DatagramPair::kLoopback, port), 3);
  char buffer[8];
  EXPECT_EQ(pair.receiver.receive(buffer, 8), NSocket::kSocketError);
  EXPECT_EQ(pair.receiver.send("x", 1), NSocket::kSocketError);
  EXPECT_FALSE(pair.receiver.wait(NSocket::kWritable, -1));
  EXPECT_EQ(pair.receiver.getLocalAddress(address, &port), NSocket::kErrorAddress);
  EXPECT_EQ(pair.receiver.setNonBlocking(true), NSocket::kSocketError);
  EXPECT_EQ(fresh.receive(buffer, 8), 3) << "the datagram is still the new socket's";

  // A stream's peer sees one orderly end.
  LoopbackPair stream;
  ASSERT_TRUE(stream.ok());
  NSocket* near = stream.client->getSocket();
  near->close();
  near->close();
  EXPECT_TRUE(near->isOpen());
  // 0 is the end of the stream: close() ended the connection at once although near still holds its
  // handle, and the second close() added nothing.
  EXPECT_EQ(stream.accepted->getSocket()->receive(buffer, 8), 0);
}

TEST_F(NSocketTest, ServerStatesThroughListenAndStop) {
  // Port 0 leaves the choice to the system, and getPort() gives the real number once the server
  // listens.
  NServer server(0, 6);
  EXPECT_EQ(server.getState(), NServer::kNew);
  ASSERT_TRUE(server.listen(5));
  EXPECT_EQ(server.getState(), NServer::kListening);
  const uint16_t port = server.getPort();
  EXPECT_NE(port, 0);

  // The port is taken: binding fails, the socket is closed and the state stays "binding".
  NServer second(port, 6);
  EXPECT_FALSE(second.listen(5));
  EXPECT_EQ(second.getState(), NServer::kBinding);
  EXPECT_TRUE(second.getSocket().isClosed());
  // A server whose bind failed is not reusable: its socket is closed, so a second listen fails as
  // well.
  EXPECT_FALSE(second.listen(5));

  server.stop();
  EXPECT_EQ(server.getState(), NServer::kClosed);
  EXPECT_EQ(server.accept(), nullptr);
}

TEST_F(NSocketTest, AcceptedStreamKnowsItsPeer) {
  LoopbackPair pair;
  ASSERT_TRUE(pair.ok());
  EXPECT_STREQ(pair.accepted->getPeerAddress().text(), "127.0.0.1");
  // Each end's peer is the other's local end. Seen from the client that is the server's listening
  // port, as accept makes a new socket but no new port.
  EXPECT_EQ(pair.accepted->getPeerPort(), pair.client->getLocalPort());
  EXPECT_STREQ(pair.client->getPeerAddress().text(), "127.0.0.1");
  EXPECT_EQ(pair.client->getPeerPort(), pair.server->getPort());
  EXPECT_TRUE(pair.client->isConnected());
}

// Without a dial-up library there is nothing to dial: the connection counts as online.
TEST(NDialUpConnectionTest, AnswersTrueWithoutADialUpLibrary) {
  EXPECT_TRUE(NDialUpConnection::dial());
  EXPECT_TRUE(NDialUpConnection::hangUp());
  EXPECT_TRUE(NDialUpConnection::unload());
}

TEST(NNetworkInfoTest, ReportsDottedAddressesEachOnceAcrossQueries) {
  INetworkInfo* info = nullptr;
  ASSERT_EQ(NNetworkInfo::instance()->queryInterface(IID_INetworkInfo, reinterpret_cast<void**>(&info)), S_OK);
  ASSERT_NE(info, nullptr);
  // Asked twice, to show that a second query does not add the first one's addresses again; seen
  // starts empty in each round.
  for (int round = 0; round < 2; ++round) {
    const char* addresses[64];
    const char* host = nullptr;
    if (info->getAddresses(addresses, 64, &host) != 0) {
      // A host whose own name does not resolve reports nothing, and says so.
      EXPECT_EQ(host, nullptr);
      EXPECT_EQ(addresses[0], nullptr);
      continue;
    }
    ASSERT_NE(host, nullptr);
    EXPECT_STRNE(host, "");
    std::set<std::string> seen;
    int n = 0;
    // The list ends with a null entry and carries no count, so 64 slots hold at most 63 addresses.
    for (; addresses[n]; ++n) {
      uint32_t parsed = 0;
      EXPECT_TRUE(plat::net::parseDotted(addresses[n], parsed)) << addresses[n];
      EXPECT_EQ(plat::net::dotted(parsed), addresses[n]);
      EXPECT_TRUE(seen.insert(addresses[n]).second) << "reported twice: " << addresses[n];
    }
    EXPECT_GT(n, 0);
    // Room for the closing null only: no address is written.
    const char* tight[1] = {"x"};
    // One slot holds just the null. Leaving addresses out for lack of room still counts as
    // success, so the result does not tell a caller that the list was cut.
    EXPECT_EQ(info->getAddresses(tight, 1, &host), 0);
    EXPECT_EQ(tight[0], nullptr);
  }
}

}  // namespace
