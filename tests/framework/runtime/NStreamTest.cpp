// Socket streams: gathering reads, the line rule, byte order, copies, start-up and broadcasts.
#include "framework/runtime/NStream.h"

#include <gtest/gtest.h>

#include <string>

#include "framework/runtime/FMemoryStream.h"
#include "framework/runtime/NBroadcastStream.h"
#include "tests/framework/runtime/NetTestPeers.h"

namespace {

using net_test::LoopbackPair;

class NStreamTest : public net_test::SocketsStarted {};

TEST_F(NStreamTest, ReadGathersUntilThePeerCloses) {
  LoopbackPair pair;
  ASSERT_TRUE(pair.ok());
  const std::string sent(60, 'q');
  ASSERT_EQ(pair.accepted->write(sent.data(), 60), 60);
  // The close is what ends the read below: it asks for 100 bytes, gets 60 and would otherwise keep
  // waiting for the other 40.
  pair.accepted->close();
  char buffer[100];
  EXPECT_EQ(pair.client->read(buffer, 100), 60);
  EXPECT_EQ(std::string(buffer, 60), sent);
  EXPECT_EQ(pair.client->tell(), 60);
  EXPECT_EQ(pair.client->read(buffer, 100), 0);
  // Only the position counter goes back; bytes already taken from a socket cannot be read again,
  // and seek answers 0 here.
  pair.client->rewind();
  EXPECT_EQ(pair.client->tell(), 0);
  EXPECT_EQ(pair.client->seek(10, 0), 0);
}

TEST_F(NStreamTest, LinesEndAtLineFeedOrNulAndKeepAnUnterminatedLastLine) {
  LoopbackPair pair;
  ASSERT_TRUE(pair.ok());
  // Read as: ab before CR LF; a lone LF, which gives the LF itself with length 1; x CR y, whose
  // inner CR stays; CR LF alone, which gives an empty line with 0; c ended by the NUL; d; and xyz
  // ended by the close. Only then comes -1, so 0 is a blank line and not the end.
  const char data[] = "ab\r\n\nx\ry\n\r\nc\0d\nxyz";
  // One byte less than sizeof, since the literal's own NUL would end xyz like a line.
  ASSERT_EQ(pair.accepted->write(data, sizeof(data) - 1), static_cast<int64_t>(sizeof(data) - 1));
  pair.accepted->close();
  struct Row {
    const char* text;
    int32_t result;
  } rows[] = {{"ab", 2}, {"\n", 1}, {"x\ry", 3}, {"", 0}, {"c", 1}, {"d", 1}, {"xyz", 3}, {"", -1}};
  for (const Row& row : rows) {
    CmStr line("stale");
    EXPECT_EQ(pair.client->readLine(line), row.result) << row.text;
    EXPECT_STREQ(line.text(), row.text);
  }
}

TEST_F(NStreamTest, LineReaderRefusesALineBeyondItsLimit) {
  CmRef<FMemoryStream> in(new FMemoryStream);
  in->write("abcdefgh\nok\n", 12);
  in->rewind();
  CmStr line;
  EXPECT_EQ(NStream::readLineFrom(*in, line, 5, nullptr), NStream::kLineTooLong);
  // The refused try has already moved the stream, so it is rewound before the line is read again.
  in->rewind();
  EXPECT_EQ(NStream::readLineFrom(*in, line, 8, nullptr), 8);  // the limit itself is allowed
  EXPECT_EQ(NStream::readLineFrom(*in, line, 8, nullptr), 2);
  EXPECT_STREQ(line.text(), "ok");
}

TEST_F(NStreamTest, TypedValuesTravelBigEndianAndReachTheCopyStream) {
  LoopbackPair pair;
  ASSERT_TRUE(pair.ok());
  CmRef<FMemoryStream> copy(new FMemoryStream);
  pair.client->setCopyStream(copy.get());
  ASSERT_TRUE(pair.client->writeInt32(0x01020304));
  ASSERT_TRUE(pair.client->writeUInt16(0xA0B0));
  // Gives up the reference the stream took on copy, which leaves the test's own as the only one.
  pair.client->setCopyStream(nullptr);
  EXPECT_EQ(copy->getRefCount(), 1);
  char raw[6];
  ASSERT_EQ(pair.accepted->read(raw, 6), 6);
  EXPECT_EQ(std::string(raw, 6), std::string("\x01\x02\x03\x04\xA0\xB0", 6));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(copy->getBuffer()), static_cast<size_t>(copy->getSize())),
            std::string(raw, 6));
}

TEST_F(NStreamTest, CopiesShareTheConnection) {
  LoopbackPair pair;
  ASSERT_TRUE(pair.ok());
  CmRef<NStream> copy(static_cast<NStream*>(pair.client->clone()));
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->getSocket(), pair.client->getSocket());
  EXPECT_EQ(copy->write("k", 1), 1);
  char byte = 0;
  EXPECT_EQ(pair.accepted->read(&byte, 1), 1);
  EXPECT_EQ(byte, 'k');
}

TEST_F(NStreamTest, WithoutTheSocketLayerNothingMoves) {
  LoopbackPair pair;
  ASSERT_TRUE(pair.ok());
  ASSERT_EQ(pair.accepted->write("0123456789", 10), 10);
  NSocket::stopSockets();
  char buffer[10];
  EXPECT_EQ(pair.client->read(buffer, 10), 0);
  EXPECT_EQ(pair.client->write("x", 1), 0);
  // Even close is refused while the socket layer is stopped, so the connection survives and the
  // ten bytes sent earlier are still there after the restart.
  EXPECT_FALSE(pair.client->close());
  NStream fresh;
  EXPECT_EQ(fresh.byteOrder, 0);
  EXPECT_FALSE(fresh.connect("127.0.0.1", pair.server->getPort(), 6));
  ASSERT_TRUE(NSocket::startSockets());
  EXPECT_EQ(pair.client->read(buffer, 10), 10);
}

TEST_F(NStreamTest, FailedConnectMayBeTriedAgain) {
  // A port that was just free: nothing listens there.
  NServer probe(0, 6);
  ASSERT_TRUE(probe.listen(1));
  const uint16_t port = probe.getPort();
  probe.stop();
  NStream stream;
  EXPECT_FALSE(stream.connect("127.0.0.1", port, 6));
  EXPECT_FALSE(stream.isConnected());
  NServer server(0, 6);
  ASSERT_TRUE(server.listen(1));
  // The same object connects this time, so the failed try must not leave a used-up socket behind
  // in it.
  EXPECT_TRUE(stream.connect("127.0.0.1", server.getPort(), 6));
  EXPECT_TRUE(stream.isConnected());
  EXPECT_TRUE(stream.close());
  EXPECT_FALSE(stream.isConnected());
}

TEST_F(NStreamTest, BroadcastSenderOnlySendsAndReceiverOnlyReceives) {
  NBroadcastStream receiver(NBroadcastStream::kReceiver);
  ASSERT_TRUE(receiver.open(net_test::freeUdpPort()));
  NBroadcastStream sender(NBroadcastStream::kSender);
  uint32_t loopback = 0;
  ASSERT_TRUE(plat::net::parseDotted("127.0.0.1", loopback));
  // Aimed at loopback, so the test does not send real broadcasts onto the network.
  sender.setTargetAddress(loopback);
  ASSERT_TRUE(sender.open(receiver.getPort()));

  char buffer[64];
  EXPECT_EQ(sender.read(buffer, sizeof(buffer)), 0);
  EXPECT_EQ(receiver.write("no", 2), 0);
  // Six bytes, since the NUL travels too; it lets the received buffer be compared as a string.
  EXPECT_EQ(sender.write("hello", 6), 6);
  EXPECT_EQ(receiver.read(buffer, sizeof(buffer)), 6);
  EXPECT_STREQ(buffer, "hello");
  EXPECT_STREQ(receiver.getPeerAddress().text(), "127.0.0.1");
  EXPECT_NE(receiver.getPeerPort(), 0);
  // Closing keeps the socket: the next datagram still arrives.
  EXPECT_TRUE(receiver.close());
  EXPECT_EQ(sender.write("again", 5), 5);
  // Unlike on a stream, the two bytes left over are dropped and do not wait for the next read.
  EXPECT_EQ(receiver.read(buffer, 3), 3);  // a datagram is cut to what was asked
  CmStr line("x");
  EXPECT_EQ(receiver.readLine(line), 0);
}

}  // namespace
