// The HTTP client tests' fixture: the local test server, proxy settings and small helpers.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "framework/core/FStream.h"
#include "framework/runtime/FDefaultPool.h"
#include "framework/runtime/FUrl.h"
#include "framework/runtime/FUrlHandler.h"
#include "tests/framework/runtime/NetTestPeers.h"

namespace http_test {

class HttpServerTest : public net_test::SocketsStarted {
 protected:
  void SetUp() override {
    net_test::SocketsStarted::SetUp();
    FUrlHandler::registerHttpProtocol();
    FUrlHandler::registerHttpsProtocol();
    ASSERT_NE(server.port(), 0) << "the test server did not start";
  }
  void TearDown() override {
    if (FDefaultPool* pool = FDefaultPool::instance()) pool->removeDefaults("HttpHandlerDefaults");
    net_test::SocketsStarted::TearDown();
  }

  // A URL of the test server.
  FUrl local(const char* file) {
    return FUrl(("http://127.0.0.1:" + std::to_string(server.port()) + "/" + file).c_str());
  }

  // The test server as proxy, with the proxy user "puser" and password "psecret".
  void useProxy(bool authentication) {
    FDefaults* group = FDefaultPool::instance()->getDefaults("HttpHandlerDefaults");
    ASSERT_NE(group, nullptr);
    group->setInt("Use Proxy", 1);
    group->setString("Proxy Host", "127.0.0.1");
    group->setInt("Proxy Port", server.port());
    group->setInt("Use Proxy Authentication", authentication ? 1 : 0);
    group->setString("Proxy User", "puser");
    group->setString("Proxy Passwd", "psecret");
  }

  static bool open(FUrl& url) { return url.getHandler() && url.handlerObject()->open(); }

  // The bytes of the next request the server received; empty when none came in time.
  std::string nextRequest(int timeoutMs = 10000) {
    std::string hex;
    return server.waitFor("REQUEST", hex, timeoutMs) ? net_test::fromHex(hex) : std::string();
  }

  // What the open stream still holds, up to the server's close.
  static std::string body(FUrl& url) {
    FStream* stream = url.handlerObject() ? url.handlerObject()->getStream() : nullptr;
    std::string out;
    char chunk[512];
    int64_t n;
    while (stream && (n = stream->read(chunk, sizeof(chunk))) > 0) out.append(chunk, static_cast<size_t>(n));
    return out;
  }

  net_test::PythonPeer server{{net_test::dataPath("http_server.py")}};
};

}  // namespace http_test
