// DxiHost shows the built library's property page in a frame window of its own on the display, a
// frame smaller than the page with a "SysTabControl32" child: the page grows the frame and the
// tab control around itself, shows its header and the instrument's editor as the reference
// capture has them, and no connection of the process meets an X error.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdint>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "platform/ui/ImageCodec.h"
#include "platform/ui/Surface.h"
#include "tests/platform/ui/DrawingFixture.h"
#include "tests/common/TestFolders.h"

namespace {

struct HostRun {
  int status = -1;
  std::string output;
};

HostRun runHost(const std::vector<std::string>& arguments) {
  std::vector<std::string> args = {VARNIX_DXIHOST, VARNIX_PLAYER_LIBRARY};
  args.insert(args.end(), arguments.begin(), arguments.end());
  const std::string out = testing_support::makeTempFolder("dxihost") + "/out.txt";
  HostRun run;
  const int child = testing_support::spawnWithOutput(args, out);
  if (child < 0) return run;
  int status = 0;
  if (waitpid(child, &status, 0) == child && WIFEXITED(status)) run.status = WEXITSTATUS(status);
  run.output = testing_support::readFile(out);
  return run;
}

// The PNG as a surface of its pixels.
bool readPng(const std::string& path, plat::ui::Surface& out) {
  const std::vector<uint8_t> bytes = testing_support::readBytes(path);
  plat::ui::Image image;
  if (bytes.empty() || !plat::ui::decodeImage(bytes.data(), bytes.size(), image)) return false;
  out = plat::ui::Surface::make(image.width, image.height, 32, false, {}, 32);
  for (int32_t y = 0; y < image.height; ++y)
    for (int32_t x = 0; x < image.width; ++x)
      out.setValue(x, y, image.pixels[static_cast<size_t>(y) * static_cast<size_t>(image.width) + static_cast<size_t>(x)] & 0xFFFFFFu);
  return true;
}

TEST(DxiHostPage, OpensThePageWithItsHeaderAndEditorInAFrameThatGrowsAroundIt) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "the test needs a display (xvfb-run)";
  const HostRun registered = runHost({"--register"});
  ASSERT_EQ(registered.status, 0) << registered.output;

  const std::string png = testing_support::makeTempFolder("dxipage") + "/page.png";
  const HostRun shown = runHost({"--page", "--capture", png});
  ASSERT_EQ(shown.status, 0) << shown.output;
  // The editor's 769 x 460 under the 28-pixel header; the 400 x 300 frame and its tab control
  // grew by what the page lacked, the page sits below the tab's title row.
  EXPECT_TRUE(std::regex_search(shown.output, std::regex("page +769x488\n"))) << shown.output;
  EXPECT_TRUE(std::regex_search(shown.output, std::regex("frame +769x512\n"))) << shown.output;
  EXPECT_TRUE(std::regex_search(shown.output, std::regex("window +DxiHostFrame 769x512 at 60,60\n"
                                                         "window +SysTabControl32 769x512 at 0,0\n"
                                                         "window +VSTPropertyPage[0-9a-f]{8} 769x488 at 0,24\n")))
      << shown.output;
  EXPECT_TRUE(std::regex_search(shown.output, std::regex("x errors 0\n"))) << shown.output;

  plat::ui::Surface captured;
  ASSERT_TRUE(readPng(png, captured)) << png;
  ASSERT_EQ(captured.width(), 769);
  ASSERT_EQ(captured.height(), 512);
  // The header's and the editor's pixels, within what the display's timing may move.
  EXPECT_TRUE(ui_test::matchesGolden(captured, "dxi/dxihost-page", 8, 0.01));
}

}  // namespace
