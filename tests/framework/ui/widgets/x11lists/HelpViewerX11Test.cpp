// The help viewer outside the headless layer: a topic and a manual open their documents with the
// desktop's program (the stand-in in its place), each as the one word of its argument vector,
// and nothing is recorded; the program a topic started is ended when the help closes its windows.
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

TEST(HelpViewerX11, TopicsAndManualsOpenInTheDesktopsProgramWithTheDocumentAsItsArgument) {
  VARNIX_REQUIRE(std::getenv("DISPLAY") != nullptr, "no display (tools/test runs the x11 tests under xvfb-run)");
  const std::string module = testing_support::makeTempFolder("viewer");
  testing_support::writeFile(module + "/Help/help map.txt", "<Main>\nt: page.htm\n");
  testing_support::writeFile(module + "/documentation/Guide.pdf", "x");
  x11_script::DisplaySession display;
  ASSERT_TRUE(display.ready);
  platform::shell::setDesktopOpener(std::string(VARNIX_TEST_DATA) + "/dialogs/helper-standin");
  UOnlineHelp::setModuleFolder(module.c_str());
  plat::ui::headless::clearHelpViewerCalls();
  ASSERT_TRUE(UOnlineHelp::loadHelpMap());
  struct Case {
    bool (*open)();
    std::string document;
  };
  const Case cases[] = {
      {[] { return UOnlineHelp::openTopic("t"); }, module + "/Help/Main.chm"},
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
  testing_support::writeFile(module + "/Help/help map.txt", "<Other>\nu: page.htm\n");
  ASSERT_TRUE(UOnlineHelp::loadHelpMap());
  EXPECT_TRUE(UOnlineHelp::openTopic("u"));
  EXPECT_TRUE(testing_support::pumpX11Until([&] { return !x11_script::standInArguments(log).empty(); }));
  const std::vector<plat::ui::OpenHelpViewer> windows = plat::ui::helpViewerState().windows;
  ASSERT_EQ(windows.size(), 1u);
  EXPECT_EQ(windows[0].document, module + "/Help/Other.chm");
  const pid_t viewer = windows[0].process;
  ASSERT_GT(viewer, 0);
  EXPECT_TRUE(platform::shell::leaderRunning(viewer));
  const size_t sessions = plat::ui::helpViewerState().sessions;
  UOnlineHelp::releaseInstance();
  EXPECT_EQ(plat::ui::helpViewerState().sessions, sessions - 1);
  EXPECT_TRUE(plat::ui::helpViewerState().windows.empty());
  // Ended and reaped: the id names no process of ours any more.
  EXPECT_EQ(kill(viewer, 0), -1);
  EXPECT_EQ(errno, ESRCH);
  unsetenv("VARNIX_STANDIN_HOLD");
  UOnlineHelp::setModuleFolder(nullptr);
  platform::shell::setDesktopOpener("");
  unsetenv("VARNIX_STANDIN_LOG");
}

}  // namespace
