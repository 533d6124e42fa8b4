// The protocol registry and the "file" handler; network protocols fail with a reason.
#include "framework/runtime/FUrlHandler.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "framework/core/FStream.h"
#include "framework/runtime/FUrl.h"
#include "framework/runtime/FUrlHttpHandler.h"
#include "framework/runtime/NServer.h"
#include "framework/runtime/NSocket.h"
#include "framework/runtime/NUrlMsgHandler.h"
#include "tests/common/TestFolders.h"

namespace {

class FUrlHandlerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    FUrlHandler::registerFileProtocol();
    FUrlHandler::registerHttpProtocol();
    FUrlHandler::registerHttpsProtocol();
    FUrlHandler::registerStmpProtocol();
  }

  // A file with the given bytes in a fresh folder; answers its full native text.
  static std::string writeFile(const char* leaf, const std::string& bytes) {
    std::string path = testing_support::makeTempFolder("url") + "/" + leaf;
    testing_support::writeFile(path, bytes);
    return path;
  }

  // The URL text of a native path, escaped as a stored URL would be.
  static std::string fileUrlOf(const std::string& path) {
    CmStr file(path.c_str() + 1);  // the text form supplies the '/' after the host
    urlEscape(file);
    return std::string("file:///") + file.text();
  }

  static std::string readAll(IByteStream* stream) {
    std::string out;
    char buffer[7];
    int32_t got = 0;
    while (stream->comRead(buffer, sizeof(buffer), &got) == S_OK && got > 0) out.append(buffer, got);
    return out;
  }
};

FUrlHandler* makeFirst(FUrl& url) { return new FUrlFileHandler(&url); }
FUrlHandler* makeSecond(FUrl& url) { return new FUrlHttpHandler(&url); }

TEST_F(FUrlHandlerTest, RegistryAnswersTheFirstEntryOfAProtocol) {
  uint16_t port = 1;
  struct Row {
    const char* protocol;
    uint16_t port;
    const char* handlerClass;
  } rows[] = {{"file", 0, "FUrlFileHandler"},
              {"http", 80, "FUrlHttpHandler"},
              {"https", 443, "FUrlHttpsHandler"},
              {"stmp", 6991, "NUrlMsgHandler"}};
  for (const Row& row : rows) {
    ASSERT_TRUE(FUrlHandler::findDefaultPort(row.protocol, port)) << row.protocol;
    EXPECT_EQ(port, row.port);
    FUrl url((std::string(row.protocol) + "://h/x").c_str());
    ASSERT_TRUE(url.getHandler());
    EXPECT_STREQ(url.handlerObject()->getClassName(), row.handlerClass);
    EXPECT_EQ(url.handlerObject()->getUrl(), &url);
  }
  // Running a hook again registers nothing twice.
  const int32_t count = FUrlHandler::countProtocols();
  FUrlHandler::registerFileProtocol();
  EXPECT_EQ(FUrlHandler::countProtocols(), count);

  EXPECT_TRUE(FUrlHandler::registerProtocol("twice", 1, &makeFirst));
  EXPECT_TRUE(FUrlHandler::registerProtocol("twice", 2, &makeSecond));
  ASSERT_TRUE(FUrlHandler::findDefaultPort("twice", port));
  EXPECT_EQ(port, 1);
  FUrl twice("twice://h/x");
  EXPECT_EQ(twice.getPort(), 1);
  ASSERT_TRUE(twice.getHandler());
  EXPECT_STREQ(twice.handlerObject()->getClassName(), "FUrlFileHandler");

  port = 5;
  EXPECT_FALSE(FUrlHandler::findDefaultPort("unregistered", port));
  EXPECT_EQ(port, 5);
  FUrl none("unregistered://h/x");
  EXPECT_FALSE(none.getHandler());
  IByteStream* stream = nullptr;
  EXPECT_EQ(none.openStream(&stream), S_FALSE);
}

TEST_F(FUrlHandlerTest, FileUrlOpensAsAStream) {
  const std::string content = "RIFF....WAVEfmt and some more bytes";
  const std::string path = writeFile("a b%.wav", content);
  FUrl url(fileUrlOf(path).c_str());
  ASSERT_NE(std::string(url.getFile().text()).find("a%20b%25.wav"), std::string::npos);

  IByteStream* stream = nullptr;
  ASSERT_EQ(url.openStream(&stream), S_OK);
  ASSERT_NE(stream, nullptr);
  EXPECT_EQ(readAll(stream), content);
  EXPECT_EQ(url.handlerObject()->getSize(), static_cast<int64_t>(content.size()));

  // Opening again while open shares the stream instead of dropping the first reader's.
  IByteStream* second = nullptr;
  ASSERT_EQ(url.openStream(&second), S_OK);
  EXPECT_EQ(second, stream);
  second->release();

  // The caller's reference keeps the stream usable after the URL and its handler are gone.
  {
    FUrl copy(url);
    ASSERT_TRUE(copy.handlerObject()->open());
    EXPECT_TRUE(copy.handlerObject()->close());
    EXPECT_FALSE(copy.handlerObject()->close());
    EXPECT_TRUE(copy.handlerObject()->open());  // open again after close
  }
  int64_t position = -1;
  ASSERT_EQ(stream->comSeek(0, 0, &position), S_OK);
  EXPECT_EQ(readAll(stream), content);
  stream->release();
}

TEST_F(FUrlHandlerTest, MissingFileFailsAndKeepsSizeZero) {
  const std::string folder = testing_support::makeTempFolder("url");
  FUrl url(fileUrlOf(folder + "/missing.wav").c_str());
  ASSERT_TRUE(url.getHandler());
  FUrlHandler* handler = url.handlerObject();
  EXPECT_EQ(handler->getSize(), 0);
  EXPECT_FALSE(handler->open());
  EXPECT_EQ(handler->getSize(), 0);
  EXPECT_EQ(handler->getStream(), nullptr);
  EXPECT_STRNE(handler->getErrorText(), "");
  IByteStream* stream = nullptr;
  EXPECT_EQ(url.openStream(&stream), S_FALSE);
  EXPECT_EQ(stream, nullptr);

  // A Windows drive path cannot exist here.
  FUrl drive("file:///C:/dir/a%20b.wav");
  EXPECT_EQ(drive.openStream(&stream), S_FALSE);
}

// A peer that cannot be reached fails the open with a reason; "https" above all never reports a
// success it could only have had without encryption.
TEST_F(FUrlHandlerTest, NetworkProtocolsFailWithAReason) {
  ASSERT_TRUE(NSocket::startSockets());
  NServer probe(0, 6);
  ASSERT_TRUE(probe.listen(1));
  const std::string port = std::to_string(probe.getPort());
  probe.stop();  // nothing listens there now
  for (const std::string& text : {"http://127.0.0.1:" + port + "/x", "stmp://127.0.0.1:" + port}) {
    SCOPED_TRACE(text);
    FUrl url(text.c_str());
    IByteStream* stream = nullptr;
    EXPECT_EQ(url.openStream(&stream), S_FALSE);
    EXPECT_EQ(stream, nullptr);
    ASSERT_NE(url.handlerObject(), nullptr);
    EXPECT_STRNE(url.handlerObject()->getErrorText(), "");
  }
  FUrl secure("https://127.0.0.1/x");
  ASSERT_TRUE(secure.getHandler());
  EXPECT_FALSE(secure.handlerObject()->open());
  EXPECT_EQ(secure.handlerObject()->getStream(), nullptr);
  EXPECT_NE(std::strstr(secure.handlerObject()->getErrorText(), "TLS"), nullptr);
  NSocket::stopSockets();
}

}  // namespace
