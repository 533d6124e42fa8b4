// Drag and drop and the clipboard with other X clients: files and a folder dropped by XDND from
// another connection reach the view under the pointer as native paths, and text copied through
// the clipboard package is read by another connection as UTF8_STRING.
#include "tests/platform/ui/x11/OtherClient.h"

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/CmString.h"
#include "framework/editing/UClipboard.h"
#include "framework/editing/UConverter.h"
#include "framework/editing/UDragPack.h"
#include "framework/runtime/FNPath.h"
#include "framework/ui/graphics/UScheme.h"
#include "framework/ui/graphics/UScreen.h"
#include "framework/ui/windows/UDocWindow.h"
#include "framework/ui/windows/platform/UController.h"
#include "platform/ui/x11/X11.h"
#include "tests/common/OutsideTools.h"
#include "tests/common/TestFolders.h"

namespace {

namespace ui = plat::ui;

// The paths of the packs dropped on it, folders marked.
class PathDropView final : public UView {
 public:
  explicit PathDropView(const URectCoords& frame) : UView(frame) {}
  bool dragEnter(const UPointCoords&, CmObject*) override { return true; }
  int32_t drop(const UPointCoords&, CmObject* data) override {
    auto* pack = dynamic_cast<UDragPack*>(data);
    for (int32_t i = 0; pack && i < pack->count(); ++i) {
      auto* path = dynamic_cast<FNPath*>(pack->at(i, "FNPath"));
      char text[FNPath::kMaxPath] = {};
      if (path && path->getNativePath(text, FNPath::kMaxPath)) dropped.push_back(std::string(path->isFolder() ? "folder:" : "file:") + text);
    }
    ++drops;
    return UDragPack::kCopied;
  }
  std::vector<std::string> dropped;
  int32_t drops = 0;
};

class EditingX11 : public ::testing::Test {
 protected:
  void SetUp() override {
    VARNIX_REQUIRE(std::getenv("DISPLAY") != nullptr, "no display (tools/test runs the x11 tests under xvfb-run)");
    other = x11_test::openDisplayWhenReady();
    ASSERT_NE(other, nullptr);
    ASSERT_TRUE(ui::init(ui::BackendKind::X11));
    UScheme::prepareProcessSchemes();
    controller = std::make_unique<UController>(UController::kApplicationMode);
    UOffscreen::createSharedBitmap();
    ASSERT_TRUE(UConverter::startUp());
  }
  void TearDown() override {
    UClipboard::instance().UDataPackage::removeAll();
    UConverter::shutDown();
    controller.reset();
    UOffscreen::deleteSharedBitmap();
    UOffscreen::releaseMeasuringDevice();
    UScheme::releaseProcessSchemes();
    ui::shutdown();
    if (other) XCloseDisplay(other);
  }
  static Window xidOf(const UWindow* window) { return static_cast<Window>(ui::x11::nativeWindowOf(window->getHandle())); }
  bool viewable(const UWindow* window) const {
    XWindowAttributes a{};
    return xidOf(window) && XGetWindowAttributes(other, xidOf(window), &a) && a.map_state == IsViewable;
  }
  Display* other = nullptr;
  std::unique_ptr<UController> controller;
};

TEST_F(EditingX11, AFileAndAFolderDroppedByXdndReachTheViewUnderThePointer) {
  const std::string folder = testing_support::makeTempFolder("editing-xdnd");
  testing_support::writeFile(folder + "/kick one.wav", "k");
  testing_support::writeFile(folder + "/kit/snare.wav", "s");
  auto* window = new UDocWindow(URectCoords{200, 200, 500, 400}, 0, "drops");
  auto* beside = new PathDropView({0, 0, 40, 200});
  auto* under = new PathDropView({50, 50, 250, 150});
  window->addSubview(beside);
  window->addSubview(under);
  ASSERT_TRUE(window->open());
  ASSERT_TRUE(testing_support::pumpX11Until([&] { return viewable(window); }));
  const std::string uris = "file://" + folder + "/kick%20one.wav\r\nfile://" + folder + "/kit\r\n";
  const x11_test::XdndOutcome outcome = x11_test::dropOn(xidOf(window), "text/uri-list", uris, ui::Point{300, 310});
  ASSERT_TRUE(outcome.finished);
  EXPECT_EQ(outcome.accepted, 1);
  EXPECT_EQ(outcome.action, XInternAtom(other, "XdndActionCopy", False));
  EXPECT_EQ(under->drops, 1);
  EXPECT_EQ(under->dropped, (std::vector<std::string>{"file:" + folder + "/kick one.wav", "folder:" + folder + "/kit"}));
  EXPECT_EQ(beside->drops, 0);
  EXPECT_EQ(UDragPack::getActive(), nullptr);
  EXPECT_EQ(ui::x11::errorCount(), 0u);
  window->close();
}

TEST_F(EditingX11, TextCopiedThroughTheClipboardIsReadByAnotherClient) {
  auto* window = new UDocWindow(URectCoords{100, 100, 300, 200}, 0, "copies");
  ASSERT_TRUE(window->open());
  CmString text("caf\xC3\xA9 copied");
  ASSERT_TRUE(UClipboard::instance().add(&text));
  EXPECT_EQ(x11_test::readOurSelection(other, XInternAtom(other, "UTF8_STRING", False)),
            std::optional<std::string>("caf\xC3\xA9 copied"));
  UClipboard::instance().UDataPackage::removeAll();
  EXPECT_EQ(ui::x11::errorCount(), 0u);
  window->close();
}

}  // namespace
