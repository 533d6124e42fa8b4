// From outside, on a private dummy server (tools/with-jackd): a JACK MIDI client of our own
// sends a system-exclusive message of 1 KB spread over JACK events and cycles, with clock bytes
// between and inside its pieces, into Pendrel's chosen MIDI port; the fake plug-in, copied into the
// program's folder as its library, writes down every message it was handed, and each must be
// the message whole.
#if defined(PENDREL_JACK) && defined(VARNIX_MIDI_SENDER)
#include <jack/jack.h>
#include <signal.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "tests/common/TestFolders.h"
#include "tests/host/HostTestSupport.h"
#include "tests/host/JackTestSupport.h"
#include "tests/platform/midi/SysexSplits.h"

// A namespace of its own: unity builds join this file to the program tests beside it.
namespace pendrel_sysex {

namespace fs = std::filesystem;

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string hexOf(const sysex_splits::Bytes& bytes) {
  std::string text;
  char hex[4];
  for (size_t i = 0; i < bytes.size(); ++i) {
    std::snprintf(hex, sizeof hex, i ? " %02X" : "%02X", bytes[i]);
    text += hex;
  }
  return text;
}

// Ends a spawned program with SIGTERM: its wait status, or -1 when it does not end within the
// cap (it is killed then).
int endProgram(pid_t pid) {
  if (pid <= 0) return -1;
  ::kill(pid, SIGTERM);
  int status = 0;
  if (jack_test::waitFor([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, 60)) return status;
  ::kill(pid, SIGKILL);
  ::waitpid(pid, &status, 0);
  return -1;
}

TEST(PendrelSysexJackTest, AMessageSpreadOverJackEventsReachesThePlugInWhole) {
  REQUIRE_JACK_SERVER(jack_test::serverAnswers());
  const std::string folder = testing_support::makeTempFolder("pendrel-sysex") + "/pendrel";
  fs::copy(PENDREL_FOLDER, folder, fs::copy_options::recursive);
  fs::copy_file(VARNIX_FAKE_PLUG, folder + "/Pendrel.so", fs::copy_options::overwrite_existing);
  const std::string work = testing_support::makeTempFolder("pendrel-sysex-work");
  const std::string received = work + "/sysex.txt";

  jack_client_t* watcher = jack_client_open("VarnixSysexWatch", JackNoStartServer, nullptr);
  ASSERT_NE(watcher, nullptr);
  const pid_t sender = host_test::spawnProgram({VARNIX_MIDI_SENDER, "sysexsource"}, {}, work + "/sender");
  ASSERT_GT(sender, 0);
  const bool listed = jack_test::waitFor([&] { return jack_port_by_name(watcher, "sysexsource:out") != nullptr; });
  const pid_t pendrel = host_test::spawnProgram(
      {folder + "/Pendrel", "--headless", "--quit-after", "120", "--set", "PendrelMidi/MIDI Port=I|JACK MIDI|sysexsource:out"},
      {"VARNIX_HOME=" + work + "/home", "VARNIX_FAKE_PLUG_MODE=editor", "VARNIX_FAKE_PLUG_SYSEX_FILE=" + received}, work + "/log");
  ASSERT_GT(pendrel, 0);
  // Two messages: the second shows the first left nothing behind in the road.
  const bool arrived = listed && jack_test::waitFor([&] { return linesOf(slurp(received)).size() >= 2; }, 90);
  const int status = endProgram(pendrel);
  endProgram(sender);
  jack_client_close(watcher);

  const std::string said = slurp(work + "/log.out") + slurp(work + "/log.err");
  EXPECT_TRUE(listed) << "the sender's port did not appear: " << slurp(work + "/sender.err");
  ASSERT_TRUE(arrived) << "the plug-in was handed " << linesOf(slurp(received)).size() << " messages\n" << said;
  const std::string expected = hexOf(sysex_splits::message());
  for (const std::string& line : linesOf(slurp(received))) EXPECT_EQ(line, expected);
  ASSERT_TRUE(WIFEXITED(status)) << said;
  EXPECT_EQ(WEXITSTATUS(status), 0) << said;
}

}  // namespace pendrel_sysex
#endif
