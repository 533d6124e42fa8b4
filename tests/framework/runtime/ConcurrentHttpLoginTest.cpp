// The HTTP client's login: asked on the thread that delivers messages while the opening worker
// waits; confirmed, cancelled, refused, never sent to another server; and an open aborted.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "framework/core/FMessenger.h"
#include "framework/runtime/FAlertFromThread.h"
#include "framework/runtime/FUrlHttpHandler.h"
#include "tests/framework/runtime/FUrlHttpTestSupport.h"

namespace {

using Clock = std::chrono::steady_clock;

// The scripted user: answers with the name and password set here, or cancels.
struct ScriptedUser {
  // The lock guards the recorded questions and threads while answerLogin adds to them; the tests
  // read both vectors without it, once the open has returned.
  std::mutex lock;
  std::string name = "user";
  std::string password = "secret";
  bool confirm = true;
  std::vector<std::string> questions;  // title and the name shown first
  std::vector<std::thread::id> threads;
};
// The login prompt is a plain function without a context argument, so it reaches the running
// test's script through this pointer. It must be set whenever answerLogin can be called.
ScriptedUser* user = nullptr;

bool answerLogin(const char* title, const char* message, const char* name, const char* password, CmStr& outName,
                 CmStr& outPassword) {
  (void)password;
  std::lock_guard<std::mutex> hold(user->lock);
  // The question is recorded before the confirm flag is looked at, so a cancelled login counts as
  // asked too. A null message is recorded as empty text.
  user->questions.push_back(std::string(title) + "|" + (message ? message : "") + "|" + name);
  user->threads.push_back(std::this_thread::get_id());
  // On a cancel both out strings are left as the caller passed them.
  if (!user->confirm) return false;
  outName = user->name.c_str();
  outPassword = user->password.c_str();
  return true;
}

class ConcurrentHttpLoginTest : public http_test::HttpServerTest {
 protected:
  void SetUp() override {
    http_test::HttpServerTest::SetUp();
    user = &script;
    // The script pointer is set before the prompt is installed, because answerLogin dereferences
    // it without a check. The earlier prompt is kept so that TearDown can put it back.
    previous = FUrlHttpHandler::setLoginPrompt(&answerLogin);
    FAlertFromThread::attachUserInterfaceThread();
    FMessenger::instance->dispatchPending();
  }
  // The order matters: after the detach, leftover messages are dispatched while the scripted
  // prompt and its user pointer are still in place, and the pointer is cleared last, when
  // answerLogin is no longer installed.
  void TearDown() override {
    FAlertFromThread::detachUserInterfaceThread();
    FMessenger::instance->dispatchPending();
    FUrlHttpHandler::setLoginPrompt(previous);
    user = nullptr;
    http_test::HttpServerTest::TearDown();
  }

  // Opens the URL on a worker while this thread delivers messages; false when it took too long.
  bool openOnWorker(FUrl& url, bool& result) {
    std::atomic<bool> done{false};
    std::thread worker([&] {
      result = open(url);
      done = true;
    });
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    while (!done && Clock::now() < deadline) {
      // The dispatch has to go on while the worker is inside open, since the login question is
      // answered on this thread; merely waiting for done would leave the worker without an answer.
      FMessenger::instance->dispatchPending();
      std::this_thread::yield();
    }
    const bool ended = done.load();
    if (ended) worker.join();
    else worker.detach();
    return ended;
  }

  ScriptedUser script;
  FLoginPrompt previous = nullptr;
};

TEST_F(ConcurrentHttpLoginTest, ConfirmedLoginResendsWithBasicCredentials) {
  FUrl url = local("auth");
  bool opened = false;
  ASSERT_TRUE(openOnWorker(url, opened));
  EXPECT_TRUE(opened) << url.handlerObject()->getErrorText();
  // The first request goes out without credentials; the user is asked after the server has turned
  // it down.
  EXPECT_EQ(nextRequest().find("Authorization"), std::string::npos);
  const std::string retry = nextRequest();
  // The line breaks on both sides make the match cover one whole header line, so extra characters
  // after the value would fail it.
  EXPECT_NE(retry.find("\r\nAuthorization: Basic dXNlcjpzZWNyZXQ=\r\n"), std::string::npos) << retry;
  EXPECT_EQ(body(url), "welcome");
  ASSERT_EQ(script.questions.size(), 1u);
  // Recorded as title, message and name with bars between them: the message and the name shown
  // first are both empty, which leaves the two bars at the end.
  EXPECT_EQ(script.questions[0], "Authentication needed||");
  EXPECT_EQ(script.threads[0], std::this_thread::get_id());

  // The same URL opened again sends what was entered at once.
  ASSERT_TRUE(url.handlerObject()->close());
  ASSERT_TRUE(openOnWorker(url, opened));
  EXPECT_TRUE(opened);
  EXPECT_NE(nextRequest().find("Authorization: Basic"), std::string::npos);
  // The count is still one from the first open, so the second open asked nobody.
  EXPECT_EQ(script.questions.size(), 1u);
}

TEST_F(ConcurrentHttpLoginTest, CancelledLoginFailsWithoutAnotherRequest) {
  script.confirm = false;
  FUrl url = local("auth");
  // Starts as true, so the false expected below must have been written by the open.
  bool opened = true;
  ASSERT_TRUE(openOnWorker(url, opened));
  EXPECT_FALSE(opened);
  EXPECT_NE(std::string(url.handlerObject()->getErrorText()).find("cancelled"), std::string::npos);
  // The first call takes the request that led to the question; the second expects that nothing
  // follows it within its limit.
  nextRequest();
  EXPECT_EQ(nextRequest(500), "");
  EXPECT_EQ(script.questions.size(), 1u);
}

TEST_F(ConcurrentHttpLoginTest, RefusedCredentialsAreAskedForOnlyOnce) {
  script.password = "wrong";
  FUrl url = local("auth");
  bool opened = true;
  ASSERT_TRUE(openOnWorker(url, opened));
  EXPECT_FALSE(opened);
  // Two requests are expected, one without credentials and one with the refused ones. A third
  // would mean that the refusal led to another try.
  nextRequest();
  nextRequest();
  EXPECT_EQ(nextRequest(500), "");
  EXPECT_EQ(script.questions.size(), 1u);

  // Credentials that Base64 cannot carry produce no authorization line at all.
  script.password = "s\xC3\xA9";
  script.questions.clear();
  // A fresh FUrl is used because the first one may still hold the credentials entered for it.
  FUrl other = local("auth");
  ASSERT_TRUE(openOnWorker(other, opened));
  EXPECT_FALSE(opened);
  // Takes the request sent before the question; the one after it is the retry, which is still sent
  // but lacks the header.
  nextRequest();
  EXPECT_EQ(nextRequest().find("Authorization"), std::string::npos);
}

TEST_F(ConcurrentHttpLoginTest, CredentialsStayWithTheServerThatAskedForThem) {
  net_test::PythonPeer other({net_test::dataPath("http_server.py")});
  ASSERT_NE(other.port(), 0);
  // The path tells the first server where to redirect to: if the second one listens on port 40123,
  // the path is auth-moved/40123.
  FUrl url = local(("auth-moved/" + std::to_string(other.port())).c_str());
  bool opened = false;
  ASSERT_TRUE(openOnWorker(url, opened));
  EXPECT_TRUE(opened) << url.handlerObject()->getErrorText();
  nextRequest();
  // The retry to the server that asked does carry the credentials, so their absence at the second
  // server is due to the redirect and not to a login that failed.
  EXPECT_NE(nextRequest().find("Authorization: Basic"), std::string::npos);
  std::string hex;
  ASSERT_TRUE(other.waitFor("REQUEST", hex));
  const std::string moved = net_test::fromHex(hex);
  // Eight characters are compared, including the space after the path, so a longer path starting
  // with /ok would not match.
  EXPECT_EQ(moved.substr(0, 8), "GET /ok ");
  EXPECT_EQ(moved.find("Authorization"), std::string::npos) << moved;
  auto* handler = static_cast<FUrlHttpHandler*>(url.handlerObject());
  // After the redirect the handler itself has dropped the login too: neither the authentication
  // flag nor the user name is left.
  EXPECT_FALSE(handler->asksServerAuthentication());
  EXPECT_STREQ(handler->getUser().text(), "");
}

TEST_F(ConcurrentHttpLoginTest, AbortEndsAnOpenThatWaitsForTheServer) {
  FUrl url = local("silent");
  // The handler is made before the thread starts, because the worker opens it while this thread
  // aborts it and both must reach the same object.
  ASSERT_TRUE(url.getHandler());
  std::atomic<bool> done{false};
  bool opened = true;
  std::thread worker([&] {
    opened = url.handlerObject()->open();
    done = true;
  });
  // Once the server has the request the open is waiting for its answer.
  EXPECT_NE(nextRequest(), "");
  url.handlerObject()->abort();
  const auto deadline = Clock::now() + std::chrono::seconds(10);
  while (!done && Clock::now() < deadline) std::this_thread::yield();
  ASSERT_TRUE(done.load());
  worker.join();
  // A plain bool is enough here: the worker writes it before it sets done, and it is read after
  // the join.
  EXPECT_FALSE(opened);
}

}  // namespace
