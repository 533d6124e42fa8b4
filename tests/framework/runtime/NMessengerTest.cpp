// The network messenger's wire forms and bookkeeping: datagrams, the TCP message form and its
// bounds, peers, and the routes between the process messenger and the network.
#include "framework/runtime/NMessenger.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/core/CmLinkedList.h"
#include "framework/core/CmString.h"
#include "framework/core/FBinaryArchive.h"
#include "framework/runtime/FMemoryStream.h"
#include "framework/runtime/FUrl.h"
#include "framework/runtime/FUrlHandler.h"
#include "framework/runtime/NMessage.h"
#include "framework/runtime/NServer.h"
#include "tests/framework/runtime/NetTestPeers.h"

namespace {

using net_test::textOf;

// Spaces inside a field become underscores, since a space separates the fields. The hello prefix
// is followed by a space, the bye prefix runs straight into the program name, and with no
// addresses the text ends after the host name.
TEST(NMessengerWireTest, DatagramsFollowTheAnnouncementForm) {
  const CmStr hello = NMessenger::makeDatagram(true, "My App", "1.0", 6991, "studio", {"192.168.0.7"});
  EXPECT_STREQ(hello.text(), "pock...pock...QUILLMARK My_App 1.0 6991 studio 192.168.0.7");
  const CmStr bye = NMessenger::makeDatagram(false, "My App", "1.0 beta", 65535, "studio", {});
  EXPECT_STREQ(bye.text(), "bye byeMy_App 1.0_beta 65535 studio");
}

TEST(NMessengerWireTest, DatagramsThatAreIgnored) {
  const CmStr own("STUDIO");
  for (const char* text : {"pock...pock...QUILLMARK App 1.0 6991 studio 10.0.0.1",  // this host, any case
                           "pock...pock...QUILLMARK App 1.0 6991 StUdIo",
                           "pock...pock...QUILLMARK App 1.0 0 other",  // no message port
                           "pock...pock...QUILLMARK App 1.0 -5 other",
                           "pock...pock...QUILLMARK App 1.0 70000 other",
                           "pock...pock...QUILLMARK App 1.0 6991",  // too few fields
                           "bye bye", "pock...pock...QUILLMAR App 1.0 6991 other", "hello there you all", ""}) {
    EXPECT_TRUE(NMessenger::readDatagram(text, static_cast<int32_t>(std::strlen(text)) + 1, "10.0.0.9", own).empty())
        << text;
  }
}

TEST(NMessengerWireTest, HelloListingTwoAddressesGivesTwoMessages) {
  // Leading spaces are skipped and reading ends at the first NUL: sizeof covers the word after it
  // too, and that word must not reach the last address.
  const char text[] = "  pock...pock...QUILLMARK My_App 1.0_b 7000 studio 192.168.0.7 10.0.0.5\0trailing";
  auto messages = NMessenger::readDatagram(text, sizeof(text), "10.0.0.9", CmStr("OTHER"));
  ASSERT_EQ(messages.size(), 2u);
  FMessage& first = *messages[0];
  EXPECT_TRUE(first.isMessage(NMessenger::kAvailableMessage));
  // Underscores come back as spaces, so My_App and 1.0_b are read as My App and 1.0 b. A name that
  // had underscores of its own would be changed as well.
  EXPECT_EQ(textOf(first, "kNetProgramName"), "My App");
  EXPECT_EQ(textOf(first, "kNetProgramVersion"), "1.0 b");
  EXPECT_EQ(first.getInt("kMsgRemotePort"), 7000);
  EXPECT_EQ(textOf(first, "Sender"), "studio");
  EXPECT_EQ(textOf(first, "kMsgRemoteIPAddr"), "192.168.0.7");
  EXPECT_EQ(textOf(first, "kMsgSourceIPAddr"), "10.0.0.9");
  FMessage& second = *messages[1];
  EXPECT_TRUE(second.isMessage(NMessenger::kAvailableMessage));
  EXPECT_STREQ(second.getString("kNetProgramName"), "My App");
  EXPECT_EQ(second.getInt("kMsgRemotePort"), 7000);
  EXPECT_EQ(textOf(second, "kMsgRemoteIPAddr"), "10.0.0.5");
  EXPECT_FALSE(second.hasAttribute("kMsgSourceIPAddr"));  // only the datagram's source is answered

  // Without listed addresses the peer is named by where the datagram came from.
  const char bye[] = "bye byeApp 2 7001 laptop";
  auto byes = NMessenger::readDatagram(bye, sizeof(bye), "10.0.0.8", CmStr());
  ASSERT_EQ(byes.size(), 1u);
  EXPECT_TRUE(byes[0]->isMessage(NMessenger::kByeByeMessage));
  EXPECT_EQ(textOf(*byes[0], "kMsgRemoteIPAddr"), "10.0.0.8");
}

// The form is written by one side and read by the other; the reader takes only plain values.
class NMessengerFormTest : public ::testing::Test {
 protected:
  // Builds the wire form by hand, so a test can pair any receiver, format word and body. byteOrder
  // is set before the first integer is written because it decides how its bytes are laid out, and
  // the rewind puts the reader at the start.
  static CmRef<FMemoryStream> framed(const char* receiver, int32_t format, const std::string& body) {
    CmRef<FMemoryStream> out(new FMemoryStream);
    out->byteOrder = 1;
    out->writeString(receiver);
    out->writeInt32(format);
    out->write(body.data(), static_cast<int64_t>(body.size()));
    out->rewind();
    return out;
  }
  // Gives the body alone, without receiver name and format word, in the same byte order as
  // framed().
  static std::string archived(const FMessage& message) {
    CmRef<FMemoryStream> out(new FMemoryStream);
    out->byteOrder = 1;
    FObjectArchive archive(out.get(), true);
    EXPECT_TRUE(message.storeToArchive(archive));
    return std::string(reinterpret_cast<char*>(out->getBuffer()), static_cast<size_t>(out->getSize()));
  }
};

TEST_F(NMessengerFormTest, PlainMessageRoundTripsBigEndian) {
  FMessage message("hello");
  message.setInt("count", 7);
  message.setFloat("ratio", 0.25);
  message.setString("note", "hi there");
  message.setObject("who", new CmString("peer"), true);
  message.setObject("again", new CmString("peer too"), true);
  // The test sets no byte order on this stream, so the big-endian bytes below must come about
  // without the caller's help.
  CmRef<FMemoryStream> wire(new FMemoryStream);
  ASSERT_TRUE(NMessenger::writeMessage(*wire, "TestReceiver", message));
  const std::string bytes(reinterpret_cast<char*>(wire->getBuffer()), static_cast<size_t>(wire->getSize()));
  // The length takes 4 bytes and the name 13, so the format word is at 17 and the body starts at
  // 21. The expected strings carry explicit lengths because a NUL would otherwise end them.
  EXPECT_EQ(bytes.substr(0, 4), std::string("\0\0\0\x0d", 4));  // 12 letters and the NUL
  EXPECT_EQ(bytes.substr(4, 13), std::string("TestReceiver\0", 13));
  EXPECT_EQ(bytes.substr(17, 4), std::string(4, '\0'));  // the format word
  wire->rewind();
  CmStr receiver;
  CmRef<FMessage> read(NMessenger::readMessage(*wire, receiver));
  ASSERT_TRUE(read);
  EXPECT_STREQ(receiver.text(), "TestReceiver");
  EXPECT_TRUE(read->isMessage("hello"));
  EXPECT_EQ(read->getInt("count"), 7);
  EXPECT_DOUBLE_EQ(read->getFloat("ratio"), 0.25);
  EXPECT_EQ(textOf(*read, "note"), "hi there");
  EXPECT_EQ(textOf(*read, "who"), "peer");
  EXPECT_EQ(textOf(*read, "again"), "peer too");
}

TEST_F(NMessengerFormTest, MessagesBeyondTheFormOrItsBoundsAreDropped) {
  FMessage plain("plain");
  plain.setInt("n", 1);
  FMessage foreign("foreign");
  auto* list = new CmLinkedList;
  list->append(new CmString("inside"));
  list->setOwnership(1);
  foreign.setObject("list", list, true);
  FMessage many("many");
  // The names a0 to a64 differ, so the message really holds 65 attributes rather than one value
  // replaced again and again.
  for (int i = 0; i < NMessenger::kMaxAttributes + 1; ++i) many.setInt(("a" + std::to_string(i)).c_str(), i);
  FMessage big("big");
  big.setString("blob", std::string(NMessenger::kMaxMessageBytes, 'x').c_str());
  FMessage largest("largest");
  for (int i = 0; i < NMessenger::kMaxAttributes; ++i) largest.setInt(("a" + std::to_string(i)).c_str(), i);

  // Each row without the kept mark spoils one part of a form that is otherwise valid. The
  // neighbours, 64 and 65 attributes or 255 and 256 name bytes, show that the limit itself is
  // still allowed.
  struct Row {
    const char* what;
    std::string receiver;
    int32_t format;
    std::string body;
    bool kept;
  } rows[] = {
      {"plain", "R", 0, archived(plain), true},
      {"64 attributes", "R", 0, archived(largest), true},
      {"another format word", "R", 1, archived(plain), false},
      {"an object of another class", "R", 0, archived(foreign), false},
      {"65 attributes", "R", 0, archived(many), false},
      {"over 64 KiB", "R", 0, archived(big), false},
      {"a receiver name of 256 bytes", std::string(256, 'r'), 0, archived(plain), false},
      {"a receiver name of 255 bytes", std::string(255, 'r'), 0, archived(plain), true},
      {"cut short", "R", 0, archived(plain).substr(0, 10), false},
      {"nothing after the format word", "R", 0, "", false},
  };
  for (const Row& row : rows) {
    CmRef<FMemoryStream> in = framed(row.receiver.c_str(), row.format, row.body);
    CmStr receiver;
    CmRef<FMessage> read(NMessenger::readMessage(*in, receiver));
    EXPECT_EQ(static_cast<bool>(read), row.kept) << row.what;
    // The receiver name is handed out only with a message: when the body is refused after the name
    // was read, the name must still come back empty.
    EXPECT_EQ(receiver.isEmpty(), !row.kept) << row.what;
  }
  // A name length that does not match its bytes.
  CmRef<FMemoryStream> odd(new FMemoryStream);
  odd->byteOrder = 1;
  // The length counts the NUL, so 5 would fit four letters and a NUL. Here the fifth byte is a
  // letter, and the message is refused.
  odd->writeInt32(5);
  odd->write("abcde", 5);  // no NUL where the length says
  odd->writeInt32(0);
  odd->rewind();
  CmStr receiver;
  EXPECT_EQ(NMessenger::readMessage(*odd, receiver), nullptr);
}

class NMessengerTest : public net_test::SocketsStarted {
 protected:
  void SetUp() override {
    net_test::SocketsStarted::SetUp();
    // Runs before every test of the fixture, so registering the protocol must stand being repeated
    // in one process.
    FUrlHandler::registerStmpProtocol();
  }
};

TEST_F(NMessengerTest, PeersAreKeptOnceAndBounded) {
  CmRef<NMessenger> messenger(new NMessenger);
  EXPECT_TRUE(messenger->addPeer("10.0.0.5", 7000));
  // Address and port together make a peer. The repeated pair answers true but adds nothing, so
  // three calls leave two peers, and removing port 7000 leaves 7001.
  EXPECT_TRUE(messenger->addPeer("10.0.0.5", 7000));
  EXPECT_TRUE(messenger->addPeer("10.0.0.5", 7001));
  EXPECT_EQ(messenger->countPeers(), 2);
  messenger->removePeer("10.0.0.5", 7000);
  EXPECT_FALSE(messenger->hasPeer("10.0.0.5", 7000));
  EXPECT_TRUE(messenger->hasPeer("10.0.0.5", 7001));
  // Offers 100 more distinct addresses to a list that already holds one; the count must stop
  // exactly at the limit.
  for (int i = 0; i < 100; ++i) messenger->addPeer(("10.1.0." + std::to_string(i)).c_str(), 7000);
  EXPECT_EQ(messenger->countPeers(), NMessenger::kMaxPeers);
}

TEST_F(NMessengerTest, RegistersWithTheProcessMessengerAndLeavesIt) {
  // Held as a bare pointer so that release() below ends its life at a known line. Construction
  // alone registers it, under a name only one receiver can hold.
  auto* messenger = new NMessenger;
  EXPECT_EQ(NMessenger::instance(), messenger);
  // The name is taken while it lives.
  CmObject other;
  EXPECT_FALSE(FMessenger::instance->registerNamedReceiver(NMessenger::kMessengerName, &other));
  // Nothing to send to: no thread is started and nothing is queued.
  EXPECT_FALSE(messenger->sendToAll("X", FMessage("m")));
  messenger->release();
  EXPECT_EQ(NMessenger::instance(), nullptr);
  EXPECT_TRUE(FMessenger::instance->registerNamedReceiver(NMessenger::kMessengerName, &other));
  // other lives on the stack, so its entry has to leave the process messenger before the test
  // ends; this also frees the name for later messengers.
  EXPECT_TRUE(FMessenger::instance->unregisterNamedReceiver(NMessenger::kMessengerName));
}

TEST_F(NMessengerTest, HandlingAnswersOnlyTheSourceOfAHello) {
  CmRef<NMessenger> messenger(new NMessenger);
  // The answer goes out at once; a listening peer takes it, so the peer stays on the list.
  NServer peer(0, 6);
  ASSERT_TRUE(peer.listen(5));
  const std::string port = std::to_string(peer.getPort());
  const std::string text = "pock...pock...QUILLMARK App 1.0 " + port + " other 10.0.0.5 10.0.0.6";
  for (CmRef<FMessage>& message :
       NMessenger::readDatagram(text.c_str(), static_cast<int32_t>(text.size()) + 1, "127.0.0.1", CmStr()))
    EXPECT_EQ(messenger->handleMessage(*message), 1);
  EXPECT_EQ(messenger->countPeers(), 1);
  EXPECT_TRUE(messenger->hasPeer("127.0.0.1", peer.getPort()));

  // A bye from that source forgets it again.
  const std::string bye = "bye byeApp 1.0 " + port + " other 10.0.0.5";
  for (CmRef<FMessage>& message :
       NMessenger::readDatagram(bye.c_str(), static_cast<int32_t>(bye.size()) + 1, "127.0.0.1", CmStr()))
    messenger->handleMessage(*message);
  EXPECT_EQ(messenger->countPeers(), 0);

  // A peer's own message port must not be a privileged one.
  FMessage hallo(NMessenger::kHalloMessage);
  hallo.setInt("msgPort", 80);
  hallo.setObject("kMsgRemoteIPAddr", new CmString("127.0.0.1"), true);
  // 1 says the message was recognised, not that a peer was added: port 80 is refused and the list
  // stays empty. A message of no interest gives 0, as below.
  EXPECT_EQ(messenger->handleMessage(hallo), 1);
  EXPECT_EQ(messenger->countPeers(), 0);
  hallo.setInt("msgPort", 7100);
  messenger->handleMessage(hallo);
  EXPECT_TRUE(messenger->hasPeer("127.0.0.1", 7100));
  FMessage other("other");
  EXPECT_EQ(messenger->handleMessage(other), 0);
  messenger->stop();
}

TEST(NMessageTest, CarriesACloneSharedByCopies) {
  CmRef<CmString> text(new CmString("carried"));
  CmRef<NMessage> message(new NMessage("id", text.get()));
  ASSERT_NE(message->getCarried(), nullptr);
  EXPECT_NE(message->getCarried(), text.get());
  EXPECT_TRUE(message->getCarried()->isEqual(text.get()));
  CmRef<NMessage> copy(static_cast<NMessage*>(message->clone()));
  EXPECT_EQ(copy->getCarried(), message->getCarried());
  // One reference for each of the two messages: cloning a message shares the carried object, so a
  // change made through one copy shows in the other. The original text is not counted, as the
  // constructor cloned it.
  EXPECT_EQ(copy->getCarried()->getRefCount(), 2);
  EXPECT_TRUE(copy->isMessage("id"));
  NMessage empty;
  EXPECT_EQ(empty.getCarried(), nullptr);
}

}  // namespace
