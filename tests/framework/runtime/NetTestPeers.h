// Test peers for the socket, HTTP and messenger tests: Python programs from tests/data/net run as
// children that talk over their standard streams, and a loopback connection made in-process.
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "framework/core/CmObject.h"
#include "framework/core/CmString.h"
#include "framework/core/FMessage.h"
#include "framework/runtime/NServer.h"
#include "framework/runtime/NSocket.h"
#include "framework/runtime/NStream.h"
#include "platform/net/Sockets.h"
#include "tests/common/OutsideTools.h"

extern char** environ;

namespace net_test {

inline std::string dataPath(const char* leaf) { return std::string(VARNIX_TEST_DATA) + "/net/" + leaf; }

// A Python peer: its standard output is read line by line with a time-out, its standard input
// written to; it ends when its input closes (and is ended by its id when it does not).
class PythonPeer {
 public:
  explicit PythonPeer(const std::vector<std::string>& arguments) {
    signal(SIGPIPE, SIG_IGN);  // a peer that ended must not end the test with it
    int in[2];
    int out[2];
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    std::vector<std::string> all{testing_support::python3(), "-u"};
    all.insert(all.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawnp(&pid, all[0].c_str(), &actions, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    input = in[1];
    output = out[0];
  }

  ~PythonPeer() {
    closeInput();
    if (pid > 0 && wait(5000) < 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    if (output >= 0) ::close(output);
  }

  PythonPeer(const PythonPeer&) = delete;
  PythonPeer& operator=(const PythonPeer&) = delete;

  // The next line of output (without its line feed); false when none came in time.
  bool readLine(std::string& line, int timeoutMs = 10000) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
      const size_t end = buffered.find('\n');
      if (end != std::string::npos) {
        line = buffered.substr(0, end);
        buffered.erase(0, end + 1);
        return true;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
      if (left <= 0 || output < 0) return false;
      pollfd entry{output, POLLIN, 0};
      if (poll(&entry, 1, static_cast<int>(left)) <= 0) return false;
      char chunk[4096];
      const ssize_t n = ::read(output, chunk, sizeof(chunk));
      if (n <= 0) return false;
      buffered.append(chunk, static_cast<size_t>(n));
    }
  }

  // Skips lines until one begins with `prefix` and a blank; answers the rest of it.
  bool waitFor(const std::string& prefix, std::string& rest, int timeoutMs = 10000) {
    std::string line;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
      if (left <= 0 || !readLine(line, static_cast<int>(left))) return false;
      if (line.compare(0, prefix.size() + 1, prefix + " ") == 0) {
        rest = line.substr(prefix.size() + 1);
        return true;
      }
    }
  }

  // The port the peer reported first; 0 when it did not.
  uint16_t port() {
    if (reportedPort == 0) {
      std::string rest;
      if (waitFor("PORT", rest)) reportedPort = static_cast<uint16_t>(std::atoi(rest.c_str()));
    }
    return reportedPort;
  }

  void write(const std::string& text) {
    if (input >= 0 && ::write(input, text.data(), text.size()) < 0) closeInput();
  }

  void closeInput() {
    if (input >= 0) ::close(input);
    input = -1;
  }

  // The exit status, or -1 when the peer did not end in time.
  int wait(int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (pid > 0) {
      int status = 0;
      const pid_t done = waitpid(pid, &status, WNOHANG);
      if (done == pid) {
        pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
      }
      if (std::chrono::steady_clock::now() > deadline) return -1;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return 0;
  }

  bool started() const { return pid > 0; }

 private:
  pid_t pid = -1;
  int input = -1;
  int output = -1;
  std::string buffered;
  uint16_t reportedPort = 0;
};

// Decodes the hex text the peers print.
inline std::string fromHex(const std::string& hex) {
  std::string out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return out;
}

// A free UDP port on this host at the time of asking.
inline uint16_t freeUdpPort() {
  const plat::net::SOCKET s = plat::net::openSocket(plat::net::kInet, plat::net::kDatagram, 0);
  uint32_t address = 0;
  uint16_t port = 0;
  plat::net::bindTo(s, 0, 0);
  plat::net::localAddress(s, address, port);
  plat::net::closeSocket(s);
  return port;
}

// Starts the socket layer for a test's life (no application runs the start-up hooks here).
class SocketsStarted : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(NSocket::startSockets()); }
  void TearDown() override { NSocket::stopSockets(); }
};

// Both ends of one loopback TCP connection, made in-process.
struct LoopbackPair {
  LoopbackPair() {
    server = CmRef<NServer>(new NServer(0, 6));
    if (!server->listen(5)) return;
    client = CmRef<NStream>(new NStream);
    if (!client->connect("127.0.0.1", server->getPort(), 6)) return;
    accepted = CmRef<NStream>(server->accept());
  }
  bool ok() const { return client && accepted; }

  CmRef<NServer> server;
  CmRef<NStream> client;
  CmRef<NStream> accepted;
};

// A message's text field, whether it came as a string object (the network form) or a string.
inline std::string textOf(FMessage& message, const char* name) {
  if (CmObject* object = message.getObject(name)) {
    EXPECT_TRUE(object->isKindOf("CmString")) << name;
    return static_cast<CmString*>(object)->text();
  }
  const char* text = message.getString(name);
  return text ? text : "";
}

}  // namespace net_test
