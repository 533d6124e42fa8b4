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

bool readPng(const std::string& path, plat::ui::Image& image) {
  const std::vector<uint8_t> bytes = testing_support::readBytes(path);
  return !bytes.empty() && plat::ui::decodeImage(bytes.data(), bytes.size(), image);
}

// Pixels whose channels differ by more than `delta` from the reference's.
size_t countDiffering(const plat::ui::Image& a, const plat::ui::Image& b, int32_t delta) {
  size_t differing = 0;
  for (size_t i = 0; i < a.pixels.size(); ++i) {
    for (int shift = 0; shift < 24; shift += 8) {
      const int32_t x = static_cast<int32_t>((a.pixels[i] >> shift) & 0xFF);
      const int32_t y = static_cast<int32_t>((b.pixels[i] >> shift) & 0xFF);
      if (std::abs(x - y) > delta) {
        ++differing;
        break;
      }
    }
  }
  return differing;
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

  plat::ui::Image captured;
  ASSERT_TRUE(readPng(png, captured)) << png;
  ASSERT_EQ(captured.width, 769);
  ASSERT_EQ(captured.height, 512);
  const std::string reference = std::string(VARNIX_TEST_DATA) + "/golden/dxi/dxihost-page.png";
  if (const char* update = std::getenv("VARNIX_UPDATE_GOLDEN"); update && std::string(update) == "1") {
    testing_support::writeFile(reference, testing_support::readBytes(png));
    return;
  }
  plat::ui::Image want;
  ASSERT_TRUE(readPng(reference, want)) << reference;
  ASSERT_EQ(want.width, captured.width);
  ASSERT_EQ(want.height, captured.height);
  // The header's and the editor's pixels, within what a display's text and timing may move.
  EXPECT_LE(countDiffering(captured, want, 8), want.pixels.size() / 100) << "see " << png;
}

}  // namespace
