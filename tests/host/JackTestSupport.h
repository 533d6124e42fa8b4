// What the JACK tests share: waiting on a condition, starting the JACK example programs and
// jackd quietly, and the check that the server of JACK_DEFAULT_SERVER answers.
#pragma once

#include <fcntl.h>
#include <jack/jack.h>
#include <spawn.h>
#include <sys/types.h>

#include <chrono>
#include <cstdlib>
#include <functional>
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

}  // namespace jack_test

// Fails (never skips) when no server answers: these tests run through tools/with-jackd.
#define REQUIRE_JACK_SERVER(answers)                                                                   \
  ASSERT_TRUE(answers) << "no JACK server \"" << ::jack_test::serverName()                           \
                       << "\" answers: run the jack-labelled tests through tools/with-jackd (jackd2, " \
                          "which tools/bootstrap installs)"
