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
  ASSERT_EQ(first->create(net::kInet, net::kStream, 6), 0);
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
  EXPECT_EQ(none.create(12345, net::kStream, 0), NSocket::kErrorCreate);  // no such family

  // A socket that is not connected has no peer.
  NSocket lone;
  ASSERT_EQ(lone.create(net::kInet, net::kStream, 6), 0);
  EXPECT_EQ(lone.getPeerAddress(address, &port), NSocket::kErrorAddress);
  EXPECT_EQ(port, 0);
}

TEST_F(NSocketTest, NonBlockingFlagIsStoredFirstAndAppliedOnCreate) {
  NSocket socket;
  EXPECT_EQ(socket.setNonBlocking(true), 0);
  EXPECT_TRUE(socket.isNonBlocking());
  ASSERT_EQ(socket.create(net::kInet, net::kStream, 6), 0);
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
  EXPECT_EQ(listening.accept(nullptr, nullptr, false), nullptr);

  NStream client;
  ASSERT_TRUE(client.connect("127.0.0.1", server.getPort(), 6));
  uint32_t address = 0;
  uint16_t port = 0;
  CmRef<NSocket> accepted(listening.accept(&address, &port, true));
  ASSERT_TRUE(accepted);
  EXPECT_TRUE(accepted->isNonBlocking());
  EXPECT_EQ(net::dotted(address), "127.0.0.1");
  EXPECT_EQ(port, client.getLocalPort());
}

TEST_F(NSocketTest, WaitReadyPollsOrWaitsForData) {
  LoopbackPair pair;
  ASSERT_TRUE(pair.ok());
  NSocket* socket = pair.accepted->getSocket();
  EXPECT_FALSE(socket->waitReady(NSocket::kReadable, -1));  // nothing there: answers at once
  EXPECT_TRUE(socket->waitReady(NSocket::kWritable, -1));
  ASSERT_EQ(pair.client->write("z", 1), 1);
  EXPECT_TRUE(socket->waitReady(NSocket::kReadable, 10000));
  EXPECT_FALSE(socket->waitReady(NSocket::kErrorState, -1));
  char byte = 0;
  EXPECT_EQ(socket->receive(&byte, 1), 1);
  EXPECT_EQ(byte, 'z');
}

TEST_F(NSocketTest, ServerStatesThroughListenAndStop) {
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
  EXPECT_FALSE(second.listen(5));

  server.stop();
  EXPECT_EQ(server.getState(), NServer::kClosed);
  EXPECT_EQ(server.accept(), nullptr);
}

TEST_F(NSocketTest, AcceptedStreamKnowsItsPeer) {
  LoopbackPair pair;
  ASSERT_TRUE(pair.ok());
  EXPECT_STREQ(pair.accepted->getPeerAddress().text(), "127.0.0.1");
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
    for (; addresses[n]; ++n) {
      uint32_t parsed = 0;
      EXPECT_TRUE(net::parseDotted(addresses[n], parsed)) << addresses[n];
      EXPECT_EQ(net::dotted(parsed), addresses[n]);
      EXPECT_TRUE(seen.insert(addresses[n]).second) << "reported twice: " << addresses[n];
    }
    EXPECT_GT(n, 0);
    // Room for the closing null only: no address is written.
    const char* tight[1] = {"x"};
    EXPECT_EQ(info->getAddresses(tight, 1, &host), 0);
    EXPECT_EQ(tight[0], nullptr);
  }
}

}  // namespace
