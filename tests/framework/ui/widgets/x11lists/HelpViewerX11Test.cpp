// The help viewer outside the headless layer: a topic opens its page of the help document, a
// manual its document, with the desktop's program (the stand-in in its place), each as the one
// word of its argument vector, and nothing is recorded; another topic of the document moves the
// window to its page; the program a topic started is ended when the help closes its windows.
#include "tests/framework/ui/widgets/x11lists/X11Script.h"

#include <signal.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "framework/ui/widgets/UOnlineHelp.h"
#include "platform/shell/Shell.h"
#include "platform/ui/HelpViewer.h"
#include "tests/common/OutsideTools.h"
#include "tests/common/TestFolders.h"
#include "tests/framework/ui/widgets/x11lists/StandInLog.h"

namespace {

TEST(HelpViewerX11, ATopicOpensItsPageAndAManualItsDocumentInTheDesktopsProgram) {
  VARNIX_REQUIRE(std::getenv("DISPLAY") != nullptr, "no display (tools/test runs the x11 tests under xvfb-run)");
  const std::string module = testing_support::makeTempFolder("viewer");
  testing_support::writeFile(module + "/Help/help map.txt", "<Main>\nt: page.htm\n");
  testing_support::writeFile(module + "/documentation/Guide.pdf", "x");
  x11_script::DisplaySession display;
  ASSERT_TRUE(display.ready);
  plat::shell::setDesktopOpener(std::string(VARNIX_TEST_DATA) + "/dialogs/helper-standin");
  UOnlineHelp::setModuleFolder(module.c_str());
  plat::ui::headless::clearHelpViewerCalls();
  ASSERT_TRUE(UOnlineHelp::loadHelpMap());
  struct Case {
    bool (*open)();
    std::string document;
  };
  const Case cases[] = {
      {[] { return UOnlineHelp::openTopic("t"); }, "ms-its:" + module + "/Help/Main.chm::/page.htm"},
      {[] { return UOnlineHelp::openDocumentation("Guide"); }, module + "/documentation/Guide.pdf"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.document);
    const std::string log = testing_support::makeTempFolder("opener") + "/arguments";
    setenv("VARNIX_STANDIN_LOG", log.c_str(), 1);
    EXPECT_TRUE(c.open());
    EXPECT_TRUE(testing_support::pumpX11Until([&] { return !x11_script::standInArguments(log).empty(); }));
    EXPECT_EQ(x11_script::standInArguments(log), std::vector<std::string>({c.document}));
  }
  EXPECT_TRUE(plat::ui::headless::helpViewerCalls().empty());

  // A viewer that stays open (the stand-in held) is a window of the viewer until the help ends.
  const std::string held = testing_support::makeTempFolder("held");
  const std::string log = held + "/arguments";
  setenv("VARNIX_STANDIN_LOG", log.c_str(), 1);
  setenv("VARNIX_STANDIN_HOLD", (held + "/never").c_str(), 1);
  testing_support::writeFile(module + "/Help/help map.txt", "<Other>\nu: page.htm\nv: sub/second.htm\n");
  ASSERT_TRUE(UOnlineHelp::loadHelpMap());
  EXPECT_TRUE(UOnlineHelp::openTopic("u"));
  EXPECT_TRUE(testing_support::pumpX11Until([&] { return !x11_script::standInArguments(log).empty(); }));
  std::vector<plat::ui::OpenHelpViewer> windows = plat::ui::helpViewerState().windows;
  ASSERT_EQ(windows.size(), 1u);
  EXPECT_EQ(windows[0].document, module + "/Help/Other.chm");
  const pid_t first = windows[0].process;
  ASSERT_GT(first, 0);
  EXPECT_TRUE(plat::shell::leaderRunning(first));
  // Another topic of the same document moves its one window to the topic's page: the program is
  // started anew at that page, the one before it ended.
  const std::string moved = "ms-its:" + module + "/Help/Other.chm::/sub/second.htm";
  EXPECT_TRUE(UOnlineHelp::openTopic("v"));
  EXPECT_TRUE(testing_support::pumpX11Until(
      [&] { return x11_script::standInArguments(log) == std::vector<std::string>({moved}); }));
  EXPECT_EQ(kill(first, 0), -1);
  EXPECT_EQ(errno, ESRCH);
  windows = plat::ui::helpViewerState().windows;
  ASSERT_EQ(windows.size(), 1u);
  EXPECT_EQ(windows[0].page, "sub/second.htm");
  const pid_t viewer = windows[0].process;
  ASSERT_GT(viewer, 0);
  EXPECT_NE(viewer, first);
  EXPECT_TRUE(plat::shell::leaderRunning(viewer));
  const size_t sessions = plat::ui::helpViewerState().sessions;
  UOnlineHelp::releaseInstance();
  EXPECT_EQ(plat::ui::helpViewerState().sessions, sessions - 1);
  EXPECT_TRUE(plat::ui::helpViewerState().windows.empty());
  // Ended and reaped: the id names no process of ours any more.
  EXPECT_EQ(kill(viewer, 0), -1);
  EXPECT_EQ(errno, ESRCH);
  unsetenv("VARNIX_STANDIN_HOLD");
  UOnlineHelp::setModuleFolder(nullptr);
  plat::shell::setDesktopOpener("");
  unsetenv("VARNIX_STANDIN_LOG");
}

}  // namespace
