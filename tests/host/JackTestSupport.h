// What the JACK tests share: waiting on a condition, starting the JACK example programs and
// jackd quietly, the check that the server of JACK_DEFAULT_SERVER answers, and a client that
// watches and patches the server's ports.
#pragma once

#include <fcntl.h>
#include <jack/jack.h>
#include <spawn.h>
#include <sys/types.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace jack_test {

inline bool waitFor(const std::function<bool()>& done, int seconds = 60) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

// A program from the PATH with its output thrown away: its pid, or -1.
inline pid_t spawnQuiet(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

inline std::string serverName() {
  const char* name = std::getenv("JACK_DEFAULT_SERVER");
  return name ? name : "default";
}

inline bool serverAnswers() {
  jack_client_t* probe = jack_client_open("VarnixProbe", JackNoStartServer, nullptr);
  if (probe) jack_client_close(probe);
  return probe != nullptr;
}

// One client for a whole test that looks at the ports and their connections and patches them.
// A wait that started jack_lsp or jack_connect at every look opened and closed a client many
// times a second, and a synchronous server (tools/with-jackd's) stalls for ten times its client
// timeout now and then under such a stream; this client reads the server's shared graph and
// talks to the server only to patch.
class PortWatch {
 public:
  explicit PortWatch(const char* name = "VarnixPortWatch") : client(jack_client_open(name, JackNoStartServer, nullptr)) {}
  ~PortWatch() {
    if (client) jack_client_close(client);
  }
  PortWatch(const PortWatch&) = delete;
  PortWatch& operator=(const PortWatch&) = delete;

  bool isOpen() const { return client != nullptr; }
  bool hasPort(const std::string& port) const { return client && jack_port_by_name(client, port.c_str()) != nullptr; }
  // The full names of the ports whose names match the regular expression.
  std::set<std::string> ports(const std::string& pattern) const {
    std::set<std::string> found;
    if (!client) return found;
    if (const char** names = jack_get_ports(client, pattern.c_str(), nullptr, 0)) {
      for (const char** name = names; *name; ++name) found.insert(*name);
      jack_free(names);
    }
    return found;
  }
  // The first port matching the pattern that is not among those seen before: the port of a
  // program started since, whatever name a client left over from elsewhere made it take.
  std::string newPort(const std::string& pattern, const std::set<std::string>& before) const {
    for (const std::string& port : ports(pattern))
      if (!before.count(port)) return port;
    return std::string();
  }
  bool isConnected(const std::string& port) const {
    jack_port_t* found = client ? jack_port_by_name(client, port.c_str()) : nullptr;
    return found && jack_port_connected(found) > 0;
  }
  bool isConnectedTo(const std::string& port, const std::string& other) const {
    jack_port_t* found = client ? jack_port_by_name(client, port.c_str()) : nullptr;
    return found && jack_port_connected_to(found, other.c_str()) != 0;
  }
  bool connect(const std::string& from, const std::string& to) {
    if (!client) return false;
    const int result = jack_connect(client, from.c_str(), to.c_str());
    return result == 0 || isConnectedTo(from, to);
  }

 private:
  jack_client_t* client;
};

}  // namespace jack_test

// Fails (never skips) when no server answers: these tests run through tools/with-jackd.
#define REQUIRE_JACK_SERVER(answers)                                                                   \
  ASSERT_TRUE(answers) << "no JACK server \"" << ::jack_test::serverName()                           \
                       << "\" answers: run the jack-labelled tests through tools/with-jackd (jackd2, " \
                          "which tools/bootstrap installs)"
