// The HTTP/1.0 client against the local test server: request bytes, sizes, header ends, redirects,
// proxy requests and challenges, limits; and Base64 against the standard's vectors.
#include "framework/runtime/FUrlHttpHandler.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/runtime/Base64.h"
#include "framework/runtime/FDefaultPool.h"
#include "framework/runtime/FUrl.h"
#include "framework/runtime/FUrlHandler.h"
#include "tests/framework/runtime/FUrlHttpTestSupport.h"

namespace {

using http_test::HttpServerTest;

class FUrlHttpHandlerTest : public HttpServerTest {};

TEST_F(FUrlHttpHandlerTest, DirectRequestEscapesTheFileAndNamesTheHost) {
  FUrl url("http", "127.0.0.1", server.port(), "a b/c.txt", nullptr, nullptr);
  EXPECT_FALSE(open(url));  // the server knows no such file
  EXPECT_EQ(nextRequest(), "GET /a%20b/c.txt HTTP/1.0\r\nHost: 127.0.0.1\r\n"
                           "User-Agent: Quillmark HTTP URL Handler\r\n\r\n");
  // A file part that arrived escaped is not escaped twice.
  FUrl escaped(("http://127.0.0.1:" + std::to_string(server.port()) + "/a%20b/c.txt").c_str());
  EXPECT_FALSE(open(escaped));
  EXPECT_EQ(nextRequest().substr(0, 30), "GET /a%20b/c.txt HTTP/1.0\r\nHos");
}

TEST_F(FUrlHttpHandlerTest, ProxyRequestCarriesTheWholeUrl) {
  useProxy(false);
  FUrl url("http", "h", 8080, "a b/c.txt", nullptr, nullptr);
  ASSERT_TRUE(open(url));
  EXPECT_EQ(nextRequest(), "GET http://h:8080/a%20b/c.txt HTTP/1.0\r\nHost: h\r\n"
                           "User-Agent: Quillmark HTTP URL Handler\r\n\r\n");
  EXPECT_EQ(body(url), "proxied");
}

TEST_F(FUrlHttpHandlerTest, SizeComesFromContentLengthAndTheStreamStartsAtTheBody) {
  struct Row {
    const char* file;
    int64_t size;
    const char* start;
  } rows[] = {{"ok", 5, "hello"}, {"length", 1234, "xxxxx"}, {"nolength", 0, "no le"}, {"lf", 3, "abc"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.file);
    FUrl url = local(row.file);
    ASSERT_TRUE(open(url));
    nextRequest();
    EXPECT_EQ(url.handlerObject()->getSize(), row.size);
    EXPECT_EQ(body(url).substr(0, 5), row.start);
    EXPECT_TRUE(url.handlerObject()->close());
    EXPECT_FALSE(url.handlerObject()->close());
  }
}

TEST_F(FUrlHttpHandlerTest, ErrorStatusesFailWhicheverBlankLineEndsTheHeader) {
  for (const char* file : {"missing", "lf-missing", "auth-digest"}) {
    SCOPED_TRACE(file);
    FUrl url = local(file);
    EXPECT_FALSE(open(url));
    EXPECT_EQ(url.handlerObject()->getStream(), nullptr);
    EXPECT_STRNE(url.handlerObject()->getErrorText(), "");
    nextRequest();
  }
}

TEST_F(FUrlHttpHandlerTest, RedirectGoesToTheOtherServer) {
  net_test::PythonPeer other({net_test::dataPath("http_server.py")});
  ASSERT_NE(other.port(), 0);
  FUrl url = local(("moved/" + std::to_string(other.port()) + "/ok").c_str());
  ASSERT_TRUE(open(url));
  nextRequest();
  std::string request;
  ASSERT_TRUE(other.waitFor("REQUEST", request));
  EXPECT_EQ(net_test::fromHex(request).substr(0, 19), "GET /ok HTTP/1.0\r\nH");
  EXPECT_EQ(url.getPort(), other.port());
  EXPECT_EQ(body(url), "hello");

  FUrl relative = local("relative");
  ASSERT_TRUE(open(relative));
  nextRequest();
  EXPECT_EQ(nextRequest().substr(0, 7), "GET /ok");
  EXPECT_EQ(body(relative), "hello");
}

TEST_F(FUrlHttpHandlerTest, RedirectToHttpsAndRedirectLoopsFail) {
  FUrl secure = local("found-https");
  EXPECT_FALSE(open(secure));
  EXPECT_NE(std::string(secure.handlerObject()->getErrorText()).find("http"), std::string::npos);
  EXPECT_EQ(secure.getPort(), server.port());  // the URL was not replaced
  nextRequest();

  FUrl loop = local("loop");
  EXPECT_FALSE(open(loop));
  for (int i = 0; i <= FUrlHttpHandler::kMaxRedirects; ++i) EXPECT_EQ(nextRequest().substr(0, 9), "GET /loop") << i;
  EXPECT_EQ(nextRequest(500), "");  // and not one more
}

TEST_F(FUrlHttpHandlerTest, OversizedHeadersFail) {
  for (const char* file : {"longline", "bigblock"}) {
    SCOPED_TRACE(file);
    FUrl url = local(file);
    EXPECT_FALSE(open(url));
    EXPECT_NE(std::string(url.handlerObject()->getErrorText()).find("too long"), std::string::npos);
    nextRequest();
  }
}

TEST_F(FUrlHttpHandlerTest, ProxyCredentialsFollowAChallengeOnlyWhenTheSettingAllowsIt) {
  useProxy(false);
  FUrl refused("http", "h", 80, "proxy-auth", nullptr, nullptr);
  EXPECT_FALSE(open(refused));
  EXPECT_EQ(nextRequest().find("Proxy-Authorization"), std::string::npos);
  EXPECT_EQ(nextRequest(500), "");

  useProxy(true);
  FUrl url("http", "h", 80, "proxy-auth", nullptr, nullptr);
  ASSERT_TRUE(open(url));
  EXPECT_EQ(nextRequest().find("Proxy-Authorization"), std::string::npos);  // not before it is asked for
  const std::string retry = nextRequest();
  EXPECT_NE(retry.find("\r\nProxy-Authorization: Basic cHVzZXI6cHNlY3JldA==\r\n"), std::string::npos) << retry;
  EXPECT_EQ(body(url), "proxied");
}

// The login cannot be asked where nobody delivers the question: the open fails without waiting.
TEST_F(FUrlHttpHandlerTest, LoginWithoutADeliveringThreadFailsAtOnce) {
  FUrl url = local("auth");
  EXPECT_FALSE(open(url));
  EXPECT_NE(std::string(url.handlerObject()->getErrorText()).find("login"), std::string::npos);
  nextRequest();
  EXPECT_EQ(nextRequest(500), "");
}

TEST(Base64Test, EncodesTheStandardVectorsAndRefusesWhatItCannotCarry) {
  const char* vectors[][2] = {{"f", "Zg=="},     {"fo", "Zm8="},         {"foo", "Zm9v"},
                              {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}};
  for (const auto& v : vectors) {
    CmStr text(v[0]);
    ASSERT_TRUE(base64Encode(text));
    EXPECT_STREQ(text.text(), v[1]);
    ASSERT_TRUE(base64Decode(text));
    EXPECT_STREQ(text.text(), v[0]);
  }
  for (const char* bad : {"", "caf\xC3\xA9"}) {
    CmStr text(bad);
    EXPECT_FALSE(base64Encode(text));
    EXPECT_STREQ(text.text(), bad);
  }
  for (const char* bad : {"Zg=", "Zm9v!A==", "=Zm9", "Zg==Zg==", "Z===", "gA==", "AA=="}) {
    CmStr text(bad);
    EXPECT_FALSE(base64Decode(text)) << bad;
    EXPECT_STREQ(text.text(), bad);
  }
  CmStr empty;
  EXPECT_TRUE(base64Decode(empty));
}

}  // namespace
