// Web pages, mails and link views with stand-ins for the desktop's opener and mail program: what
// reaches them, as separate arguments, and when nothing does.
#include "framework/ui/windows/controller/GHTMLBrowser.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "framework/core/FMessage.h"
#include "framework/core/FMessenger.h"
#include "framework/runtime/FNPath.h"
#include "framework/runtime/FRegistry.h"
#include "framework/ui/windows/controls/ULabel.h"
#include "framework/ui/windows/controls/ULinkView.h"
#include "framework/ui/windows/controller/UController.h"
#include "platform/shell/Shell.h"
#include "platform/ui/Headless.h"
#include "platform/ui/Window.h"
#include "tests/common/TestFolders.h"

namespace {

namespace ui = plat::ui;
namespace hl = plat::ui::headless;

class Browser : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ui::init(ui::BackendKind::Headless));
    controller = std::make_unique<UController>(UController::kPluginMode);
    standIn = std::string(VARNIX_TEST_DATA) + "/dialogs/helper-standin";
    log = testing_support::makeTempFolder("browser") + "/arguments";
    // The log's path travels in the environment, which a started process inherits, so it must be
    // set before anything is opened.
    setenv("VARNIX_STANDIN_LOG", log.c_str(), 1);
    // What tests before may have left for the stand-in.
    for (const char* name : {"VARNIX_STANDIN_STATUS", "VARNIX_STANDIN_HOLD", "VARNIX_STANDIN_ANSWER"}) unsetenv(name);
    plat::shell::setDesktopOpener(standIn);
    GHTMLBrowser::setMailProgram(standIn);
    messenger = FMessenger::instance;
    // An FMessenger that is already there is kept, and the fixture's own fills in only when there
    // is none. TearDown puts back the pointer found here, null included, so that the global never
    // points into a destroyed fixture.
    if (!messenger) FMessenger::instance = &ownMessenger;
  }
  void TearDown() override {
    // Tests assign the instance with new and never delete it themselves. It goes first, while the
    // messenger and the controller are still in place.
    GHTMLBrowser::deleteInstance();
    FMessenger::instance = messenger;
    plat::shell::setDesktopOpener("");
    GHTMLBrowser::setMailProgram("");
    unsetenv("VARNIX_STANDIN_LOG");
    controller.reset();
    ui::shutdown();
  }
  // What the stand-in was given, once it ran (the opener is not waited for).
  std::vector<std::string> opened() {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // The opener runs on its own, so the log is polled for up to five seconds of real time. If
    // nothing comes, the log is read as it is and the caller's comparison fails instead of
    // hanging.
    while (testing_support::readFile(log).empty() && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // The log counts as filled from its first byte, so this short pause gives the writer time to
    // add the remaining arguments.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return testing_support::readArguments(log);
  }
  // One idle pass run by hand takes the place of the message loop, so posted messages are handled
  // here and no earlier.
  void deliver() { controller->onIdle(false); }

  std::unique_ptr<UController> controller;
  std::string standIn, log;
  FMessenger ownMessenger;
  FMessenger* messenger = nullptr;
};

TEST_F(Browser, WithoutABrowserCommandTheAddressItselfGoesToTheOpenerAsItsOneArgument) {
  GHTMLBrowser::instance = new GHTMLBrowser(3);
  EXPECT_TRUE(GHTMLBrowser::instance->getBrowserCommand().isEmpty());
  // The space, the ampersand, the semicolon and the $( ) would be split or run by a shell. Finding
  // the same text as a single list element shows that none was involved.
  const char* address = "https://example.org/a b?c=1&d=2;$(touch x)";
  GHTMLBrowser::instance->openURL(address);
  // The log is read directly, since opened() would wait its full five seconds for a log that is
  // meant to be empty.
  EXPECT_TRUE(testing_support::readFile(log).empty()) << "posted, not run at once";
  deliver();
  EXPECT_EQ(opened(), std::vector<std::string>{address});
}

TEST_F(Browser, TheBrowserCommandOfTheSettingsLosesItsLastThreeCharactersAndTakesTheAddress) {
  FNPath key(GHTMLBrowser::kCommandKey, FPath::kFile);
  const std::string stored = standIn + " %1";
  ASSERT_GE(FRegistry::registryWriteValue(FRegistry::kLocalMachine, &key, stored.c_str(),
                                          static_cast<int32_t>(stored.size() + 1), 1), 0);
  GHTMLBrowser browser(0);
  EXPECT_STREQ(browser.getBrowserCommand().text(), standIn.c_str());
  // No deliver() is needed here, because openURLNow does not go through the message queue.
  EXPECT_TRUE(browser.openURLNow("http://example.org/"));
  EXPECT_EQ(opened(), std::vector<std::string>{"http://example.org/"});
  GHTMLBrowser none(2);
  EXPECT_TRUE(none.getBrowserCommand().isEmpty()) << "kinds 1 to 3 leave it to the desktop";
  EXPECT_EQ(none.browserCommandLine("http://x.org/"), std::string(none.getModuleFolder()) + "/browser.sh -remote \"openURL(http://x.org/)\"");
  EXPECT_EQ(browser.browserCommandLine("http://x.org/"), "http://x.org/");
}

TEST_F(Browser, MailtoLinksStartAMailToTheRestAndAnEmptyLinkIsAPlainClick) {
  GHTMLBrowser::instance = new GHTMLBrowser(3);
  auto* link = new ULinkView(URectCoords{0, 0, 50, 10}, "mailto:someone@example.org");
  EXPECT_STREQ(link->getToolTip(), "mailto:someone@example.org");
  EXPECT_TRUE(link->mouseDown(UPointCoords{1, 1}));
  deliver();
  // Only the part after "mailto:" arrives, as the single argument.
  EXPECT_EQ(opened(), std::vector<std::string>{"someone@example.org"});

  // The prefix in capitals, under the case-insensitive default.
  CmStr::setDefaultCaseSensitive(false);
  // The case default is process-wide, so it is set back straight after the press. As that happens
  // before deliver(), the prefix has to be recognised during mouseDown, not when the posted
  // message is handled.
  link->setLink("MAILTO:other@example.org");
  EXPECT_TRUE(link->mouseDown(UPointCoords{1, 1}));
  CmStr::setDefaultCaseSensitive(true);
  deliver();
  EXPECT_EQ(opened(), std::vector<std::string>{"other@example.org"});

  link->setLink("");
  // The log still holds the previous mail, so it is emptied to let the check below prove that
  // nothing new was written.
  testing_support::writeFile(log, "");
  EXPECT_FALSE(link->mouseDown(UPointCoords{1, 1})) << "a view without subviews takes no press";
  deliver();
  EXPECT_TRUE(testing_support::readFile(log).empty());
  link->release();

  // An empty address opens nothing and is handled.
  FMessage empty("openURL");
  // The result tells whether the message was known, not whether something opened: 1 for openURL
  // even with an empty address, 0 for an id it does not handle.
  empty.setString("address", "");
  EXPECT_EQ(GHTMLBrowser::instance->handleMessage(empty), 1);
  FMessage other("somethingElse");
  EXPECT_EQ(GHTMLBrowser::instance->handleMessage(other), 0);
}

TEST_F(Browser, MailsTakeSubjectBodyAndTheLeadingNativePathsAsSeparateArguments) {
  GHTMLBrowser browser(3);
  auto* first = new FNPath("/tmp/a one.wav", FPath::kFile);
  auto* second = new FNPath("/tmp/b.wav", FPath::kFile);
  ULabel notAPath;
  // The label ends the run of paths. The two before it are attached, and the repeated first path
  // after it is not, although it is a valid path.
  std::vector<CmObject*> attachments{first, second, &notAPath, first};
  EXPECT_TRUE(browser.sendMail("to@example.org", "Sub ject", "Body; rm -rf", &attachments));
  // The log is read without waiting, since sendMail returns only after the program has ended, as
  // its use of the exit status below shows.
  EXPECT_EQ(testing_support::readArguments(log), (std::vector<std::string>{"--subject", "Sub ject", "--body", "Body; rm -rf", "--attach",
                                                        "/tmp/a one.wav", "--attach", "/tmp/b.wav", "to@example.org"}));
  std::vector<CmObject*> none{&notAPath, first};
  // A null subject and body leave out their options altogether, so the recipient is the only
  // argument.
  EXPECT_TRUE(browser.sendMail("to@example.org", nullptr, nullptr, &none));
  EXPECT_EQ(testing_support::readArguments(log), std::vector<std::string>{"to@example.org"}) << "nothing attached";
  EXPECT_FALSE(browser.sendMail(nullptr, nullptr, nullptr, nullptr));
  setenv("VARNIX_STANDIN_STATUS", "1", 1);
  EXPECT_FALSE(browser.sendMail("to@example.org", nullptr, nullptr, nullptr)) << "the program failed";
  // Cleared so that the next failure can come only from the missing program.
  unsetenv("VARNIX_STANDIN_STATUS");
  GHTMLBrowser::setMailProgram("/nonexistent/xdg-email");
  EXPECT_FALSE(browser.sendMail("to@example.org", nullptr, nullptr, nullptr)) << "no mail program";
  first->release();
  second->release();
}

TEST_F(Browser, AMissingLocalFileIsToldInAnAlertAndAPresentOneOpensWithItsAnchor) {
  GHTMLBrowser browser(3);
  // The answer is queued before the call, because the alert comes up and is answered inside
  // openFile.
  hl::answerMessageBox(ui::IDOK, "could not be found");
  EXPECT_FALSE(browser.openFile("/nonexistent/manual.html", nullptr));
  ASSERT_FALSE(hl::prompts().empty());
  EXPECT_EQ(hl::prompts().back().text, "The file /nonexistent/manual.html could not be found.\nYou may want to check your installation...");
  const std::string page = testing_support::makeTempFolder("page") + "/manual.html";
  testing_support::writeFile(page, "<html/>");
  EXPECT_TRUE(browser.openFile(page.c_str(), "part"));
  EXPECT_EQ(opened(), std::vector<std::string>{"file:///" + page + "#part"});
}

// A plain TEST is enough, as both checks are static and need neither the layer nor a controller.
TEST(BrowserAddresses, WebAndMailAddressesByTable) {
  struct Case {
    const char* text;
    bool web;
    bool mail;
  };
  // A web address needs its scheme and a host that does not end in a dot. A mail address needs
  // text on both sides of the @ and no final dot, but a host without dots passes, and so does a
  // leading "mailto:". Null counts as invalid for both.
  const Case cases[] = {
      {"", false, false},
      {nullptr, false, false},
      {"http://example.org", true, false},
      {"https://example.org/a", true, false},
      {"example.org", false, false},
      {"://example.org", false, false},
      {"http://", false, false},
      {"http://example.", false, false},
      {"someone@example.org", false, true},
      {"@example.org", false, false},
      {"someone@", false, false},
      {"someone@example.", false, false},
      {"someone@localhost", false, true},
      {"mailto:someone@example.org", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text ? c.text : "(null)");
    EXPECT_EQ(GHTMLBrowser::isValidWebAddress(c.text), c.web);
    EXPECT_EQ(GHTMLBrowser::isValidEmailAddress(c.text), c.mail);
  }
}

}  // namespace
