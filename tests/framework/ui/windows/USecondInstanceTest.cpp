// A second start of the program: two processes, the test's own executable started again as
// the later start. It hands its command line to the first over the per-user socket and fails.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "framework/core/CmString.h"
#include "framework/core/FMessage.h"
#include "framework/ui/windows/controller/UController.h"
#include "framework/ui/windows/controller/USecondInstance.h"
#include "platform/ui/Window.h"
#include "tests/common/TestFolders.h"

namespace {

namespace ui = plat::ui;

// Set in the later start's environment: the command line it records and the folder its
// per-user socket lives in (its own test main points run-time files elsewhere).
constexpr const char* kLineVariable = "VARNIX_TEST_SECOND_START_LINE";
constexpr const char* kFolderVariable = "VARNIX_TEST_SECOND_START_FOLDER";
constexpr const char* kApplication = "HandOverTester";

class CommandLineRecorder final : public CmObject {
 public:
  int32_t handleMessage(FMessage& message) override {
    if (!message.isMessage("AppStartedTwice")) return 0;
    const auto* line = dynamic_cast<const CmString*>(message.getObject("CommandLine"));
    lines.push_back(line ? line->text() : "<none>");
    return 1;
  }
  std::vector<std::string> lines;
};

// The later start: its controller finds the first, hands over and fails.
void runLaterStart(const char* line) {
  setenv("XDG_RUNTIME_DIR", std::getenv(kFolderVariable), 1);
  ASSERT_TRUE(ui::init(ui::BackendKind::Headless));
  UController::setApplicationPrefix(kApplication);
  UController::setRecordedCommandLine(line);
  {
    UController later(UController::kApplicationMode);
    EXPECT_TRUE(later.isQuitting());
    EXPECT_TRUE(UController::startupFailed());
    EXPECT_EQ(later.getSecondInstance(), nullptr);
    EXPECT_FALSE(ui::isWindow(later.getFrameWindow()));
  }
  ui::shutdown();
}

// Starts the later start and answers its exit status.
int startLater(const std::string& line, const std::string& folder) {
  return testing_support::runTestInChild({{kLineVariable, line}, {kFolderVariable, folder}});
}

bool waitForConnections(const USecondInstance& first, uint32_t count) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (first.getConnectionsHandled() < count) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

TEST(SecondInstance, ALaterStartHandsItsCommandLineToTheFirstAndFails) {
  if (const char* line = std::getenv(kLineVariable)) return runLaterStart(line);

  const std::string folder = testing_support::makeTempFolder("run");
  setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
  ASSERT_TRUE(ui::init(ui::BackendKind::Headless));
  UController::setApplicationPrefix(kApplication);
  UController::setRecordedCommandLine("");
  {
    UController first(UController::kApplicationMode);
    ASSERT_FALSE(first.isQuitting());
    const USecondInstance* listening = first.getSecondInstance();
    ASSERT_NE(listening, nullptr);
    const std::string socket = folder + "/" + kApplication + ".instance";
    struct stat info {};
    ASSERT_EQ(::stat(socket.c_str(), &info), 0);
    EXPECT_TRUE(S_ISSOCK(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    CommandLineRecorder recorder;
    first.setHandOverReceiver(&recorder);
    // An absolute path reaches the first start in its canonical form.
    const std::string target = testing_support::makeTempFolder("target");
    const std::string canonical = [&] {
      char resolved[4096];
      return std::string(::realpath(target.c_str(), resolved));
    }();
    struct Case {
      const char* what;
      std::string line;
      std::vector<std::string> received;
    };
    const std::vector<Case> cases = {
        {"a text", "a b", {"a b"}},
        {"an empty command line", "", {}},
        {"600 bytes", std::string(600, 'x'), {}},
        {"the longest text taken", std::string(511, 'y'), {std::string(511, 'y')}},
        {"a control character", "a\x01" "b", {}},
        {"a path", target + "/./../" + target.substr(target.rfind('/') + 1), {canonical}},
    };
    uint32_t connections = 0;
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      recorder.lines.clear();
      EXPECT_EQ(startLater(c.line, folder), 0);
      ASSERT_TRUE(waitForConnections(*listening, ++connections));
      first.processPendingMessages();
      EXPECT_EQ(recorder.lines, c.received);
    }
    first.setHandOverReceiver(nullptr);
  }
  // The first start's end removes its socket, so the next start is a first one again.
  EXPECT_NE(::access((folder + "/" + kApplication + ".instance").c_str(), F_OK), 0);
  ui::shutdown();
  unsetenv("XDG_RUNTIME_DIR");
}

TEST(SecondInstance, AStaleSocketIsTakenOverAndAPluginNeverHandsOver) {
  const std::string folder = testing_support::makeTempFolder("stale");
  setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
  const std::string path = USecondInstance::socketPath("Stale", "");
  ASSERT_EQ(path, folder + "/Stale.instance");
  {
    // A socket file left by a start that ended without removing it: nobody answers there.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
    ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
  }
  ASSERT_TRUE(ui::init(ui::BackendKind::Headless));
  UController::setApplicationPrefix("Stale");
  {
    UController first(UController::kApplicationMode);
    ASSERT_FALSE(first.isQuitting());
    ASSERT_NE(first.getSecondInstance(), nullptr);
  }
  {
    UController plugin(UController::kPluginMode);
    EXPECT_FALSE(plugin.isQuitting());
    EXPECT_EQ(plugin.getSecondInstance(), nullptr);
  }
  UController::setAllowSeveralInstances(true);
  {
    UController several(UController::kApplicationMode);
    EXPECT_FALSE(several.isQuitting());
    EXPECT_EQ(several.getSecondInstance(), nullptr);
  }
  UController::setAllowSeveralInstances(false);
  ui::shutdown();
  unsetenv("XDG_RUNTIME_DIR");
}

TEST(SecondInstance, TheSocketLivesInTheRunTimeFolderElseTheStateFolderUnderALegalName) {
  unsetenv("XDG_RUNTIME_DIR");
  EXPECT_EQ(USecondInstance::socketPath("Pen:drel/x", "/state"), "/state/Pen_drel_x.instance");
  EXPECT_EQ(USecondInstance::socketPath("App", ""), "");
  setenv("XDG_RUNTIME_DIR", "/run/user/7/", 1);
  EXPECT_EQ(USecondInstance::socketPath("App", "/state"), "/run/user/7/App.instance");
  // A path a socket cannot hold gives no place at all.
  setenv("XDG_RUNTIME_DIR", ("/" + std::string(120, 'r')).c_str(), 1);
  EXPECT_EQ(USecondInstance::socketPath("App", "/state"), "");
  unsetenv("XDG_RUNTIME_DIR");
}

TEST(SecondInstance, OnlyTextOfAtMost511BytesIsAccepted) {
  struct Case {
    std::string bytes;
    bool accepted;
  };
  const std::vector<Case> cases = {
      {"\"/home/u/a b.song\" -x", true},
      {"tab\there", true},
      {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xB9", true},
      {std::string(511, 'a'), true},
      {std::string(512, 'a'), false},
      {std::string("nul\0in", 6), false},
      {"line\nbreak", false},
      {"del\x7F", false},
      {"\xC3", false},              // cut short
      {"\xC0\xAF", false},          // overlong
      {"\xED\xA0\x80", false},      // surrogate
      {"\xF4\x90\x80\x80", false},  // beyond U+10FFFF
      {"\xFF", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(USecondInstance::isAcceptableText(c.bytes.data(), c.bytes.size()), c.accepted) << c.bytes;
  }
}

}  // namespace
