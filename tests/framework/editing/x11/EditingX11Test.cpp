// Drag and drop and the clipboard with other X clients: files and a folder dropped by XDND from
// another connection reach the view under the pointer as native paths, a file dropped on a tree
// viewer's row becomes an entry that Ctrl+Z takes back, and text copied through the clipboard
// package is read by another connection as UTF8_STRING. And the tool popup a right click opens
// in an editing window, seen by another connection, chosen from by the release.
#include "tests/platform/ui/x11/OtherClient.h"

#include <array>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "framework/app/GAction.h"
#include "framework/core/CmString.h"
#include "framework/core/FMessage.h"
#include "framework/editing/GEditController.h"
#include "framework/editing/GTool.h"
#include "framework/editing/GToolbox.h"
#include "framework/editing/GTree.h"
#include "framework/editing/GTreeEntry.h"
#include "framework/editing/GTreeViewer.h"
#include "framework/editing/UClipboard.h"
#include "framework/editing/UConverter.h"
#include "framework/editing/UDragPack.h"
#include "framework/runtime/FNPath.h"
#include "framework/ui/skin/UIWizard.h"
#include "framework/ui/views/values/UValueKinds.h"
#include "framework/ui/graphics/UBitmapFileHandler.h"
#include "framework/ui/graphics/UGraphicFileHandler.h"
#include "framework/ui/graphics/UScheme.h"
#include "framework/ui/graphics/UScreen.h"
#include "framework/ui/windows/UDocWindow.h"
#include "framework/ui/windows/platform/UController.h"
#include "platform/ui/x11/X11.h"
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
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

// Takes dropped paths into any folder and names their entries after the files.
class PathInformer final : public GTreeInformer {
 public:
  using GTreeInformer::GTreeInformer;
  const char* getObjectName(CmObject* object) override {
    auto* path = dynamic_cast<FNPath*>(object);
    return path ? path->getName().text() : GTreeInformer::getObjectName(object);
  }
  bool canInsert(CmObject* object, CmObject*) override { return !object || object->isKindOf("FNPath"); }
};

// A document window whose Edit actions go to its edit controller, and whose Ctrl+Z is "Undo", as
// the application's key commands make it.
class EditingWindow final : public UDocWindow {
 public:
  EditingWindow(const URectCoords& rect, GEditController* edits) : UDocWindow(rect, 0, "tree drops"), edits(edits) {}
  int32_t handleMessage(FMessage& message) override {
    if (message.isMessage("Interpret") || message.isMessage("CanInterpret"))
      if (int32_t answer = edits->handleMessage(message)) return answer;
    return UDocWindow::handleMessage(message);
  }
  bool keyDown(const UKeyCode& key) override {
    const bool z = key.character == 'z' || key.character == 'Z' || key.virtualKey == UKeyCode::kCharacterKeyOffset + 'Z';
    if (!z || (key.modifiers & ~UKeyCode::kShift) != UKeyCode::kCtrl) return UDocWindow::keyDown(key);
    CmRef<GAction> undo(new GAction("Edit", "Undo"));
    ++undos;
    return undo->perform() == 1;
  }
  GEditController* edits;
  int32_t undos = 0;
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
  // The controller's own pump, which reads the modifier keys before it routes a key; the events
  // come from another connection, so it waits for them a while (3 s at most).
  bool pumpControllerUntil(const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (!done() && std::chrono::steady_clock::now() < end) {
      controller->processPendingMessages();
      if (!done()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return done();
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

TEST_F(EditingX11, AFileDroppedOnATreeRowBecomesAnEntryUnderItAndCtrlZTakesItBack) {
  const std::string folder = testing_support::makeTempFolder("editing-tree-drop");
  testing_support::writeFile(folder + "/kick one.wav", "k");
  CmRef<GTree> tree(new GTree("Root", nullptr, GTree::kSharesData));
  GTreeEntry* drums = tree->addNamedEntry(tree->getRoot(), "Drums", -1);
  GTreeEntry* bass = tree->addNamedEntry(tree->getRoot(), "Bass", -1);
  CmRef<PathInformer> informer(new PathInformer(tree.get(), 0));
  CmRef<GEditController> edits(new GEditController);
  CmRef<GEditUnitController> unit(new GEditUnitController(edits.get()));
  auto* window = new EditingWindow(URectCoords{200, 200, 500, 400}, edits.get());
  auto* viewer = new GTreeViewer(URectCoords{10, 10, 290, 190}, informer.get(), 0x2);
  window->addSubview(viewer);
  unit->addView(viewer);
  ASSERT_TRUE(window->open());
  ASSERT_TRUE(testing_support::pumpX11Until([&] { return viewable(window); }));
  controller->setFocusView(viewer);

  UPointCoords onBass{60, viewer->rowTop(1) + 8};
  viewer->localToScreen(onBass);
  const std::string uri = "file://" + folder + "/kick%20one.wav\r\n";
  const x11_test::XdndOutcome outcome = x11_test::dropOn(xidOf(window), "text/uri-list", uri, ui::Point{onBass.x, onBass.y});
  ASSERT_TRUE(outcome.finished);
  EXPECT_EQ(outcome.accepted, 1);
  ASSERT_EQ(bass->countSubEntries(), 1);
  EXPECT_STREQ(tree->getEntryName(bass->getFirstSubEntry()), "kick one.wav");
  EXPECT_EQ(drums->countSubEntries(), 0);
  EXPECT_EQ(informer->getDropTarget(), nullptr);

  // Ctrl+Z typed into the window, the pointer over it.
  XTestFakeMotionEvent(other, DefaultScreen(other), onBass.x, onBass.y, 0);
  const KeyCode ctrl = XKeysymToKeycode(other, XK_Control_L);
  const KeyCode z = XKeysymToKeycode(other, XK_z);
  XTestFakeKeyEvent(other, ctrl, True, 0);
  XTestFakeKeyEvent(other, z, True, 0);
  XTestFakeKeyEvent(other, z, False, 0);
  XTestFakeKeyEvent(other, ctrl, False, 0);
  XSync(other, False);
  EXPECT_TRUE(pumpControllerUntil([&] { return bass->countSubEntries() == 0; }));
  EXPECT_EQ(window->undos, 1);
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

// The other connection's view of the screen: the viewable override-redirect windows at the top
// level, as (x, y, width, height).
std::vector<std::array<int, 4>> overrideRedirectWindows(Display* display) {
  std::vector<std::array<int, 4>> found;
  Window root = 0, parent = 0, *children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) return found;
  for (unsigned i = 0; i < count; ++i) {
    XWindowAttributes a{};
    if (XGetWindowAttributes(display, children[i], &a) && a.override_redirect && a.map_state == IsViewable)
      found.push_back({a.x, a.y, a.width, a.height});
  }
  if (children) XFree(children);
  return found;
}

uint32_t screenPixel(Display* display, int x, int y) {
  XImage* image = XGetImage(display, DefaultRootWindow(display), x, y, 1, 1, AllPlanes, ZPixmap);
  if (!image) return 0xFFFFFFFFu;
  const uint32_t pixel = static_cast<uint32_t>(XGetPixel(image, 0, 0)) & 0xFFFFFFu;
  XDestroyImage(image);
  return pixel;
}

// An editing window of two tools with "Popup Toolbox" on: the right press opens the tool popup,
// drawn from the tools' skin, at the pointer as an override-redirect window; the release over its
// second button chooses the second tool once the posted "Select Tool" is delivered.
TEST_F(EditingX11, ARightClickOpensTheToolPopupAtThePointerAndTheReleaseChoosesATool) {
  UBitmapFileHandler::registerHandler();  // the skin's pictures are PNG files
  GDIGraphicHandler::startUp();
  UIWizard wizard;
  UIWizard* previousWizard = UIWizard::getActive();
  UIWizard::setActive(&wizard);
  FNPath skin(VARNIX_TOOLBOX_SKIN, FPath::kFile);
  ASSERT_TRUE(wizard.load(skin)) << VARNIX_TOOLBOX_SKIN;
  const bool previousPreference = GEditController::popupToolbox;
  GEditController::popupToolbox = true;

  CmRef<GEditController> edits(new GEditController);
  CmRef<GEditUnitController> unit(new GEditUnitController(edits.get()));
  unit->addTool(new GSelectTool);
  unit->addTool(new GSizeTool);
  edits->resetToolIndex();
  auto* window = new UDocWindow(URectCoords{200, 200, 500, 400}, 0, "tools");
  window->setController(edits.get());
  auto* content = new UView(URectCoords{0, 0, 300, 200});
  window->addSubview(content);  // the window takes our reference
  ASSERT_TRUE(window->open());
  ASSERT_TRUE(testing_support::pumpX11Until([&] { return viewable(window); }));
  ASSERT_TRUE(overrideRedirectWindows(other).empty());

  UPointCoords at{150, 100};
  content->localToScreen(at);
  XTestFakeMotionEvent(other, DefaultScreen(other), at.x, at.y, 0);
  XTestFakeButtonEvent(other, 3, True, 0);
  XSync(other, False);
  std::vector<std::array<int, 4>> shown;
  ASSERT_TRUE(pumpControllerUntil([&] { return !(shown = overrideRedirectWindows(other)).empty(); }));
  ASSERT_EQ(shown.size(), 1u);
  // Two buttons of 28 x 28 (the strip less its last column and row) in a row, the popup's
  // top-left half a button up and left of the pointer; the button under it is lit, the other up.
  const auto [x, y, width, height] = shown[0];
  EXPECT_EQ(width, 2 * 28);
  EXPECT_EQ(height, 28);
  EXPECT_EQ(x, at.x - 14);
  EXPECT_EQ(y, at.y - 14);
  EXPECT_EQ(screenPixel(other, x + 3, y + 3), 0xBEC3C8u) << "the first button's face, under the pointer";
  EXPECT_EQ(screenPixel(other, x + 28 + 3, y + 3), 0xD4D8DCu) << "the second button's face, up";
  EXPECT_EQ(edits->getToolIndexValue()->getValue(), 0);

  XTestFakeMotionEvent(other, DefaultScreen(other), x + 28 + 14, y + 14, 0);
  XTestFakeButtonEvent(other, 3, False, 0);
  XSync(other, False);
  EXPECT_TRUE(pumpControllerUntil([&] { return edits->getToolIndexValue()->getValue() == 1; }));
  EXPECT_TRUE(pumpControllerUntil([&] { return overrideRedirectWindows(other).empty(); })) << "the popup closes on the release";
  ASSERT_NE(unit->getCurrentTool(), nullptr) << "the chosen tool is the unit's";
  EXPECT_STREQ(unit->getCurrentTool()->getClassName(), "GSizeTool");
  EXPECT_EQ(ui::x11::errorCount(), 0u);

  window->close();
  GEditController::popupToolbox = previousPreference;
  UIWizard::setActive(previousWizard);
  releaseImageHandlers();
}

}  // namespace
