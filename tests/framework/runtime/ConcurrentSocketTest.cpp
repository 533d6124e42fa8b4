// Closing a socket or aborting a stream from another thread wakes the thread blocked on it.
#include <gtest/gtest.h>

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "framework/runtime/NBroadcastStream.h"
#include "framework/runtime/NServer.h"
#include "framework/runtime/NSocket.h"
#include "framework/runtime/NStream.h"
#include "tests/framework/runtime/NetTestPeers.h"

namespace {

using Clock = std::chrono::steady_clock;

class ConcurrentSocketTest : public net_test::SocketsStarted {
 protected:
  // Whether the kernel has the thread asleep (blocked in a call), from its /proc entry.
  static bool isAsleep(pid_t tid) {
    std::ifstream stat("/proc/self/task/" + std::to_string(tid) + "/stat");
    std::string line;
    std::getline(stat, line);
    // The line looks like "123 (worker) S 1": number, name in parentheses, state. The name may
    // itself contain spaces or parentheses, so the last closing one is searched for, and the state
    // letter stands two places after it. A missing or short line counts as not asleep.
    const size_t close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'S';
  }

  // Runs `blocked` on a thread; once the kernel has it asleep (or ten seconds passed) calls
  // `release`, then expects the thread to end within ten seconds.
  template <class Blocked, class Release>
  static void expectReleased(Blocked blocked, Release release) {
    // Zero means that the worker has not yet reported its number; the wait below must not look up
    // /proc before it has.
    std::atomic<pid_t> tid{0};
    std::atomic<bool> done{false};
    std::thread worker([&] {
      // The kernel's thread number is needed for the /proc path, and std::thread::id does not give
      // it.
      tid = static_cast<pid_t>(syscall(SYS_gettid));
      blocked();
      done = true;
    });
    const auto asleepBy = Clock::now() + std::chrono::seconds(10);
    while ((tid == 0 || !isAsleep(tid)) && !done && Clock::now() < asleepBy) std::this_thread::yield();
    // A non-fatal check, so that release is still called and the worker still waited for.
    EXPECT_FALSE(done.load()) << "the call returned before it was released";
    release();
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (!done && Clock::now() < deadline) std::this_thread::yield();
    const bool ended = done.load();
    if (!ended) worker.detach();
    else worker.join();
    ASSERT_TRUE(ended) << "the blocked call did not return";
  }
};

TEST_F(ConcurrentSocketTest, CloseWakesAWaitWithoutLimit) {
  net_test::LoopbackPair pair;
  ASSERT_TRUE(pair.ok());
  NSocket* socket = pair.accepted->getSocket();
  // Starts as true, so that false can come from the interrupted wait alone.
  bool ready = true;
  // The limit of 0 makes the wait endless, so nothing but the close can end it here.
  expectReleased([&] { ready = socket->wait(NSocket::kReadable, 0); }, [&] { socket->close(); });
  EXPECT_FALSE(ready);
}

TEST_F(ConcurrentSocketTest, StopWakesABlockedAccept) {
  NServer server(0, 6);
  ASSERT_TRUE(server.listen(5));
  // A non-null marker that is not dereferenced; it shows that the null pointer compared below was
  // really returned by accept.
  NStream* accepted = reinterpret_cast<NStream*>(1);
  expectReleased([&] { accepted = server.accept(); }, [&] { server.stop(); });
  EXPECT_EQ(accepted, nullptr);
}

TEST_F(ConcurrentSocketTest, AbortWakesABlockedReadAndLine) {
  net_test::LoopbackPair pair;
  ASSERT_TRUE(pair.ok());
  // The start value differs from the expected 0, so a read that stored nothing would be noticed.
  int64_t got = -5;
  char buffer[16];
  expectReleased([&] { got = pair.client->read(buffer, sizeof(buffer)); }, [&] { pair.client->abort(); });
  EXPECT_EQ(got, 0);

  net_test::LoopbackPair second;
  ASSERT_TRUE(second.ok());
  // The three characters have no line end, so readLine has data and still has to wait. The abort
  // must then give -1 and not pass the fragment off as a line.
  ASSERT_EQ(second.accepted->write("par", 3), 3);
  int32_t line = 0;
  CmStr text;
  expectReleased([&] { line = second.client->readLine(text); }, [&] { second.client->abort(); });
  EXPECT_EQ(line, -1);
  EXPECT_FALSE(second.client->connect("127.0.0.1", second.server->getPort(), 6));  // aborted for good
}

TEST_F(ConcurrentSocketTest, AbortWakesABlockedDatagramRead) {
  NBroadcastStream receiver(NBroadcastStream::kReceiver);
  // Nothing is sent to this port, so the read stays blocked until the abort.
  ASSERT_TRUE(receiver.open(net_test::freeUdpPort()));
  int64_t got = -5;
  char buffer[16];
  expectReleased([&] { got = receiver.read(buffer, sizeof(buffer)); }, [&] { receiver.abort(); });
  EXPECT_EQ(got, 0);
}

}  // namespace
