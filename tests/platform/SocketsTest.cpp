// The socket layer: start-up counting, dotted texts, close-on-exec, no SIGPIPE, bounded connects.
#include "platform/net/Sockets.h"

#include <gtest/gtest.h>

#include <fcntl.h>

#include <chrono>
#include <string>

#include "platform/net/SocketHandle.h"

namespace {

TEST(SocketsTest, EveryStartNeedsItsCleanup) {
  // The count is compared with its value at the start, since other code in the process may hold
  // starts of its own. Two of the three calls below succeed, and the refused one must not count.
  const int32_t before = plat::net::startCount();
  EXPECT_EQ(plat::net::startup(plat::net::kVersion22), 0);
  EXPECT_EQ(plat::net::startup(0x0101), 0);              // 1.1
  EXPECT_EQ(plat::net::startup(0x0001), plat::net::SOCKET_ERROR);  // 1.0 is not offered
  EXPECT_EQ(plat::net::startCount(), before + 2);
  EXPECT_EQ(plat::net::cleanup(), 0);
  EXPECT_EQ(plat::net::cleanup(), 0);
  EXPECT_EQ(plat::net::startCount(), before);
}

TEST(SocketsTest, DottedTextsPrintOctetsUnsigned) {
  // Valid rows go to a number and back and must give the same text. Octets above 127, such as 192
  // and 255, would print as negative numbers if they were taken as signed bytes.
  struct Row {
    const char* text;
    bool valid;
  } rows[] = {{"192.168.1.20", true}, {"10.0.0.5", true},      {"255.255.255.255", true}, {"0.0.0.0", true},
              {"256.1.1.1", false},   {"1.2.3", false},        {"a.b.c.d", false},        {"", false},
              {" 1.2.3.4", false},    {"1.2.3.4.5", false}};
  for (const Row& row : rows) {
    uint32_t address = 0;
    EXPECT_EQ(plat::net::parseDotted(row.text, address), row.valid) << row.text;
    if (row.valid) {
      EXPECT_EQ(plat::net::dotted(address), row.text);
    }
  }
  uint32_t unused = 0;
  EXPECT_FALSE(plat::net::parseDotted(nullptr, unused));
  // Network byte order: the first octet is the lowest byte in memory.
  uint32_t address = 0;
  ASSERT_TRUE(plat::net::parseDotted("192.168.1.20", address));
  // The bytes lie in memory as 192, 168, 1, 20. On a little-endian machine the same four bytes
  // read as the number 0x1401A8C0, so this checks memory and not the value.
  EXPECT_EQ(reinterpret_cast<const unsigned char*>(&address)[0], 192);
}

TEST(SocketsTest, NamesResolveToEachAddressOnce) {
  std::vector<uint32_t> found;
  ASSERT_TRUE(plat::net::resolveName("localhost", found));
  bool loopback = false;
  for (size_t i = 0; i < found.size(); ++i) {
    loopback = loopback || plat::net::dotted(found[i]) == "127.0.0.1";
    // Each address is compared with the ones after it, which covers each pair once and finds
    // duplicates that are not neighbours.
    for (size_t k = i + 1; k < found.size(); ++k) EXPECT_NE(found[i], found[k]);
  }
  EXPECT_TRUE(loopback);
  EXPECT_FALSE(plat::net::resolveName("", found));
  // The vector still held the loopback address, so a failed lookup has to clear the earlier
  // results.
  EXPECT_TRUE(found.empty());
}

TEST(SocketsTest, SocketsAreCloseOnExec) {
  const plat::net::SOCKET s = plat::net::openSocket(plat::net::kInet, plat::net::kStream, plat::net::kTcp);
  ASSERT_NE(s, plat::net::INVALID_SOCKET);
  EXPECT_NE(fcntl(s, F_GETFD) & FD_CLOEXEC, 0);
  plat::net::closeSocket(s);
}

// Listens on a free loopback port; answers the socket and the port.
plat::net::SOCKET listener(uint16_t& port) {
  const plat::net::SOCKET s = plat::net::openSocket(plat::net::kInet, plat::net::kStream, plat::net::kTcp);
  uint32_t loopback = 0;
  plat::net::parseDotted("127.0.0.1", loopback);
  uint32_t address = 0;
  // Port 0 lets the system choose a free port, which can be read back once the socket is bound.
  // The checks run in order and stop at the first failure, after which the socket is closed.
  if (plat::net::bindTo(s, loopback, 0) != 0 || plat::net::listenOn(s, 4) != 0 || plat::net::localAddress(s, address, port) != 0) {
    plat::net::closeSocket(s);
    return plat::net::INVALID_SOCKET;
  }
  return s;
}

TEST(SocketsTest, SendingToAPeerThatHungUpFailsWithoutASignal) {
  uint16_t port = 0;
  const plat::net::SOCKET server = listener(port);
  ASSERT_NE(server, plat::net::INVALID_SOCKET);
  const plat::net::SOCKET client = plat::net::openSocket(plat::net::kInet, plat::net::kStream, plat::net::kTcp);
  uint32_t loopback = 0;
  plat::net::parseDotted("127.0.0.1", loopback);
  // This succeeds before acceptFrom is called because the system completes connections for a
  // listening socket and queues them. Client and server can therefore share one thread.
  ASSERT_EQ(plat::net::connectTo(client, loopback, port, 5000), 0);
  uint32_t from = 0;
  uint16_t fromPort = 0;
  const plat::net::SOCKET accepted = plat::net::acceptFrom(server, &from, &fromPort);
  ASSERT_NE(accepted, plat::net::INVALID_SOCKET);
  EXPECT_NE(fcntl(accepted, F_GETFD) & FD_CLOEXEC, 0);
  plat::net::closeSocket(accepted);
  // The first send may still be taken; the peer's reset makes a later one fail. SIGPIPE would
  // have ended this test.
  const std::string block(65536, 'x');
  int32_t result = 0;
  // At most 64 blocks of 64 KiB, 4 MiB in all, so the loop ends even if no send fails. It stops at
  // the first negative result.
  for (int i = 0; i < 64 && result >= 0; ++i) result = plat::net::sendBytes(client, block.data(), static_cast<int32_t>(block.size()));
  EXPECT_EQ(result, plat::net::SOCKET_ERROR);
  plat::net::closeSocket(client);
  plat::net::closeSocket(server);
}

TEST(SocketsTest, BoundedConnectToAClosedPortFailsPromptly) {
  uint16_t port = 0;
  const plat::net::SOCKET probe = listener(port);
  ASSERT_NE(probe, plat::net::INVALID_SOCKET);
  // The probe's purpose is its port number. Once it is closed nothing listens there, and a connect
  // is refused.
  plat::net::closeSocket(probe);
  const plat::net::SOCKET client = plat::net::openSocket(plat::net::kInet, plat::net::kStream, plat::net::kTcp);
  uint32_t loopback = 0;
  plat::net::parseDotted("127.0.0.1", loopback);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(plat::net::connectTo(client, loopback, port, 5000), plat::net::SOCKET_ERROR);
  // The limit given to connectTo is also 5 seconds, so a shorter time means the refusal was
  // noticed and not just the limit reached.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  // The socket's blocking mode is kept.
  EXPECT_EQ(fcntl(client, F_GETFL) & O_NONBLOCK, 0);
  plat::net::closeSocket(client);
}

TEST(SocketsTest, HandleRefusesCallsOnceShutDownAndClosesAfterTheLastHolder) {
  const plat::net::SOCKET s = plat::net::openSocket(plat::net::kInet, plat::net::kStream, plat::net::kTcp);
  // The handle takes over the descriptor and starts with one holder. The retain below adds a
  // second, so two releases are needed before it closes.
  plat::net::SocketHandle* handle = plat::net::SocketHandle::adopt(s);
  ASSERT_NE(handle, nullptr);
  handle->retain();
  {
    // The guard marks a call in progress for its scope. shutDown turns later calls away but leaves
    // the descriptor open, so its number cannot be reused under the running call.
    plat::net::SocketCall call(handle);
    EXPECT_TRUE(call.ok());
    handle->shutDown();
    EXPECT_GE(fcntl(s, F_GETFD), 0);  // a call in flight keeps the descriptor
  }
  EXPECT_FALSE(plat::net::SocketCall(handle).ok());
  handle->release();
  EXPECT_GE(fcntl(s, F_GETFD), 0);
  handle->release();
  // The last holder is gone, and fcntl fails because the descriptor is closed.
  EXPECT_LT(fcntl(s, F_GETFD), 0);
}

}  // namespace
