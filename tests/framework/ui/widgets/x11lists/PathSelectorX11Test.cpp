// Browse... of a path selector under a real pointer: a click through XTest on its button runs the
// file dialog helper (the stand-in in zenity's place) with the selector's arguments, and the
// helper's answer becomes the selector's path and text.
#include "tests/framework/ui/widgets/x11lists/X11Script.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "framework/runtime/FNFileSystem.h"
#include "framework/ui/views/values/UValue.h"
#include "framework/ui/widgets/UPathSelector.h"
#include "framework/ui/widgets/UTextButton.h"
#include "framework/ui/windows/UDocWindow.h"
#include "platform/ui/Dialogs.h"
#include "tests/common/OutsideTools.h"
#include "tests/common/TestFolders.h"

namespace {

namespace ui = plat::ui;

// Each word ends at its NUL, so the loop cuts before every NUL and starts again just after it.
// What follows the last NUL is dropped: a log of "a", NUL, "b", NUL, "c" gives "a" and "b". An
// empty log gives no words.
std::vector<std::string> standInArguments(const std::string& log) {
  const std::string all = testing_support::readFile(log);
  std::vector<std::string> out;
  size_t from = 0;
  for (size_t nul; (nul = all.find('\0', from)) != std::string::npos; from = nul + 1) out.push_back(all.substr(from, nul - from));
  return out;
}

TEST(PathSelectorX11, BrowseRunsTheHelperWithTheSelectorsArgumentsAndTakesItsAnswer) {
  VARNIX_REQUIRE(std::getenv("DISPLAY") != nullptr, "no display (tools/test runs the x11 tests under xvfb-run)");
  const std::string folder = testing_support::makeTempFolder("browse");
  testing_support::writeFile(folder + "/start/take.wav", "x");
  testing_support::writeFile(folder + "/chosen/other.wav", "x");
  const std::string log = folder + "/arguments", chosen = folder + "/chosen/other.wav";
  setenv("VARNIX_STANDIN_LOG", log.c_str(), 1);
  setenv("VARNIX_STANDIN_STATUS", "0", 1);
  // The answer ends in a newline, but the checks below compare with the bare path, so the newline
  // must not end up in the selector's path.
  setenv("VARNIX_STANDIN_ANSWER", (chosen + "\n").c_str(), 1);
  x11_script::DisplaySession display;
  ASSERT_TRUE(display.ready);
  ui::setDialogHelper(std::string(VARNIX_TEST_DATA) + "/dialogs/helper-standin", ui::DialogHelperKind::Zenity);
  {
    CmRef<FNPath> path(new FNPath((folder + "/start/take.wav").c_str(), FPath::kFile));
    auto* window = new UDocWindow(URect(100, 100, 500, 200), 0, "browse");
    auto* selector = new UPathSelectorView(URectCoords{10, 10, 390, 60}, 0x14, path.get(), "Sample", "Browse...", nullptr);
    window->addSubview(selector);
    window->open();
    // XTest clicks whatever lies under the pointer, so the window has to be on the screen first.
    ASSERT_TRUE(x11_script::waitViewable(display.other, window->getHandle()));
    UTextButton* button = selector->getBrowseButton();
    ASSERT_NE(button, nullptr);
    ui::Rect r;
    ui::getWindowRect(button->getNativeWindow(), r);
    x11_script::clickAt(display.other, ui::Point{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    // The selector writes the answer into the path object it was given, so the test watches that
    // object while the pump runs the dialog's events.
    EXPECT_TRUE(testing_support::pumpX11Until([&] { return FNFileSystem::nativeText(*path) == chosen; }))
        << FNFileSystem::nativeText(*path);
    CmStr text;
    // Nothing is pumped in between: once the path has changed, the text must have changed too.
    selector->getValue()->toString(text);
    EXPECT_STREQ(text.text(), chosen.c_str());
    // Title and filter contain spaces or bars yet count as one word each, since only a NUL
    // separates words in the log.
    EXPECT_EQ(standInArguments(log), (std::vector<std::string>{"--file-selection", "--title=Select",
                                                               "--filename=" + folder + "/start/take.wav",
                                                               "--file-filter=Any Type (*.*) | *.*"}));
    EXPECT_EQ(ui::x11::errorCount(), 0u);
    window->close();
  }
  ui::clearDialogHelper();
  unsetenv("VARNIX_STANDIN_ANSWER");
  unsetenv("VARNIX_STANDIN_LOG");
}

}  // namespace
