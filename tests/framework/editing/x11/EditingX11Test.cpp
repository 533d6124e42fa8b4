// Drag and drop and the clipboard with other X clients: files and a folder dropped by XDND from
// another connection reach the view under the pointer as native paths, a file dropped on a tree
// viewer's row becomes an entry that Ctrl+Z takes back, text copied through the clipboard
// package is read by another connection as UTF8_STRING, and a row dragged with the pointer of
// another connection shows its frame, tip and cross-hair on the screen and takes them away again.
// And the tool popup a right click opens in an editing window, seen by another connection, chosen
// from by the release.
#include "tests/platform/ui/x11/OtherClient.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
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
#include "framework/editing/GViewerDragFeedback.h"
#include "framework/editing/UCrossHairCursor.h"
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
#include "framework/ui/windows/controller/UController.h"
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

// A tree viewer that brings the cross-hair along and has a tip for every position; as each step of
// a drag asks for the tip, it notes where the feedback is about to draw (viewer coordinates).
class CrossHairTreeViewer final : public GTreeViewer {
 public:
  using GTreeViewer::GTreeViewer;
  struct Seen {
    int32_t steps = 0;
    UPointCoords position;
    URectCoords frame, tip;
  };
  bool usesCrossHairCursor() override { return true; }
  bool getDragFeedbackText(const UPointCoords& position, UDragPack& pack, CmStr& out) override {
    out.assign("here");  // the feedback's own text: its tip rectangle now holds
    Seen now;
    now.position = position;
    if (auto* feedback = dynamic_cast<GViewerDragFeedback*>(pack.getFeedback())) {
      feedback->getFeedbackRect(pack, now.frame, false);
      feedback->getTipRect(now.tip);
    }
    const std::lock_guard<std::mutex> lock(mutex);
    now.steps = seen.steps + 1;
    seen = now;
    return true;
  }
  Seen last() {
    const std::lock_guard<std::mutex> lock(mutex);
    return seen;
  }

 private:
  std::mutex mutex;
  Seen seen;
};

// A part of a window as another client reads it back: 0xRRGGBB per pixel, row by row.
struct WindowPixels {
  int32_t left = 0, top = 0, width = 0, height = 0;
  std::vector<uint32_t> rgb;
  bool read(Display* d, Window w) {
    XSync(d, False);
    XImage* image = XGetImage(d, w, left, top, static_cast<unsigned>(width), static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (!image) return false;
    rgb.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
    for (int32_t y = 0; y < height; ++y)
      for (int32_t x = 0; x < width; ++x) rgb[static_cast<size_t>(y * width + x)] = XGetPixel(image, x, y) & 0xFFFFFFu;
    XDestroyImage(image);
    return true;
  }
  // In the read part's own coordinates; outside it answers a value no drawing makes.
  uint32_t at(int32_t x, int32_t y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return 0xFFFFFFFFu;
    return rgb[static_cast<size_t>(y * width + x)];
  }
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
  // come from another connection, so it waits for them (a minute at most, which ends only a hung run).
  bool pumpControllerUntil(const std::function<bool()>& done, int seconds = 60) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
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

// The pointer of another connection presses on a row and drags it 30 pixels right: the window
// shows the dotted frame, the tip and the cross-hair lines (solid blue on a red band here, so that
// nothing else on the page has their colours); when the pointer leaves the viewer they are gone
// and the viewer reads back as it was before the drag.
TEST_F(EditingX11, ADraggedRowShowsItsFrameTipAndCrossHairAndTakesThemAwayWhenTheDragLeaves) {
  // The look and the drag delay go back however the test ends.
  struct Restore {
    UCrossHairCursor::Settings look = UCrossHairCursor::settings();
    uint32_t delay = UController::getDragDelay();
    ~Restore() {
      UCrossHairCursor::settings() = look;
      UController::setDragDelay(delay);
    }
  } restore;
  UCrossHairCursor::settings() = UCrossHairCursor::Settings{true, 2, 0xFF0000, 0x0000FF, 0};
  UController::setDragDelay(0);
  CmRef<GTree> kit(new GTree("Kit", nullptr, 0));
  GTreeEntry* drums = kit->addNamedEntry(kit->getRoot(), "Drums", -1);
  GTreeEntry* picked = nullptr;
  for (const char* name : {"Kick", "Snare", "Closed Hat"}) {
    GTreeEntry* entry = kit->addNamedEntry(drums, name, -1);
    entry->setFlag(GTreeEntry::kMayHaveSubEntries, false);
    if (!picked) picked = entry;
  }
  kit->setExpanded(drums, true);
  CmRef<GTreeInformer> informer(new GTreeInformer(kit.get(), 0));
  informer->getStyle().selectionBackground = UColor(0x3A64B4u);
  informer->getStyle().selectionColor = UColor(0xFFFFFFu);
  auto* window = new UDocWindow(URectCoords{200, 200, 600, 440}, 0, "cross-hair drag");
  auto* viewer = new CrossHairTreeViewer(URectCoords{10, 10, 330, 210}, informer.get(), 0x2);
  window->addSubview(viewer);
  ASSERT_TRUE(window->open());
  ASSERT_TRUE(testing_support::pumpX11Until([&] { return viewable(window); }));
  controller->setFocusView(viewer);
  viewer->setFocusEntry(picked, false, false);
  URectCoords row;
  ASSERT_TRUE(viewer->getSelectionBounds(*viewer->getSelection(), row));
  auto rowsUnderDrums = [&] {
    std::string names;
    for (int32_t i = 0; i < drums->countSubEntries(); ++i) names += std::string(kit->getEntryName(drums->getSubEntryAt(i))) + ";";
    return names;
  };
  const std::string before = rowsUnderDrums();

  // The viewer's part of the window as it stands before the drag.
  UPointCoords origin{0, 0};
  viewer->localToWindow(origin);
  WindowPixels still;
  still.left = origin.x;
  still.top = origin.y;
  still.width = viewer->getWidth();
  still.height = viewer->getHeight();
  ASSERT_TRUE(testing_support::pumpX11Until([&] {
    if (!still.read(other, xidOf(window))) return false;
    for (int32_t x = row.left; x < row.right; ++x)
      if (still.at(x, row.top + 2) == 0x3A64B4u) return true;  // the selected row's highlight
    return false;
  }));
  const std::vector<uint32_t> untouched = still.rgb;

  int32_t textLeft = row.left;  // the highlight starts where the name does
  while (textLeft < row.right && still.at(textLeft, row.top + 2) != 0x3A64B4u) ++textLeft;
  UPointCoords press{textLeft + 6, (row.top + row.bottom) / 2};
  UPointCoords away{360, press.y};  // the window beside the viewer, in window coordinates
  viewer->localToScreen(press);
  UPointCoords awayOnScreen = away;
  window->localToScreen(awayOnScreen);

  // What the other connection saw, checked here once the drag is over.
  struct Outcome {
    CrossHairTreeViewer::Seen seen;
    WindowPixels during, after;
    bool shown = false, erased = false;
  } outcome;
  const auto lineColour = 0x0000FFu, bandColour = 0xFF0000u;
  auto feedbackOnScreen = [&](const WindowPixels& p, const CrossHairTreeViewer::Seen& s) {
    const URectCoords& f = s.frame;
    const URectCoords& t = s.tip;
    const int32_t x = s.position.x, y = s.position.y;
    auto inTip = [&](int32_t px, int32_t py) { return px >= t.left - 1 && px <= t.right && py >= t.top - 1 && py <= t.bottom; };
    auto onFrame = [&](int32_t px, int32_t py) {
      const bool rows = px >= f.left - 1 && px <= f.right, columns = py >= f.top - 1 && py <= f.bottom;
      return (rows && (std::abs(py - f.top) <= 1 || std::abs(py - (f.bottom - 1)) <= 1)) ||
             (columns && (std::abs(px - f.left) <= 1 || std::abs(px - (f.right - 1)) <= 1));
    };
    auto clear = [&](int32_t px, int32_t py) { return !inTip(px, py) && !onFrame(px, py); };
    for (int32_t py = 2; py < p.height - 2; py += 5)
      if (clear(x, py) && std::abs(py - y) > 2 &&
          (p.at(x, py) != lineColour || p.at(x - 1, py) != bandColour || p.at(x + 1, py) != bandColour))
        return false;
    for (int32_t px = 2; px < p.width - 2; px += 5)
      if (clear(px, y) && std::abs(px - x) > 2 &&
          (p.at(px, y) != lineColour || p.at(px, y - 1) != bandColour || p.at(px, y + 1) != bandColour))
        return false;
    int32_t dots = 0, places = 0;  // the frame's top edge where it shows: dotted black
    for (int32_t px = f.left + 3; px < std::min(f.right, p.width) - 3; ++px) {
      if (inTip(px, f.top)) continue;
      ++places;
      dots += p.at(px, f.top) == 0;
    }
    const int32_t middle = (t.top + t.bottom) / 2;
    return places > 20 && dots >= places / 2 - 1 && p.at(t.left, middle) == 0 && p.at(t.right - 1, middle) == 0 &&
           p.at(t.left + 1, t.top + 1) == 0xFFFFFFu;
  };

  const Window xid = xidOf(window);  // the layer is not asked from the pointer's thread
  std::atomic<bool> done{false};
  std::thread pointer([&] {
    auto moveTo = [&](int32_t x, int32_t y) {
      XTestFakeMotionEvent(other, DefaultScreen(other), x, y, 0);
      XSync(other, False);
      std::this_thread::sleep_for(std::chrono::milliseconds(15));
    };
    auto within = [](const std::function<bool()>& check) {
      const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
      while (!check() && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      return check();
    };
    outcome.during = still;
    outcome.after = still;
    moveTo(press.x, press.y);
    XTestFakeButtonEvent(other, 1, True, 0);
    XSync(other, False);
    // The pack takes the pointer's place when the drag starts as its start point: let the drag start
    // at the first step, however slowly the viewer works through the motions, before going on.
    moveTo(press.x + 4, press.y);
    within([&] { return viewer->last().steps > 0; });
    for (int32_t dx : {8, 14, 20, 26, 30}) moveTo(press.x + dx, press.y);
    // The viewer may still be working through the earlier motions: wait for the last one's place.
    outcome.shown = within([&] {
      outcome.seen = viewer->last();
      return outcome.seen.steps > 0 && std::abs(outcome.seen.position.x - (row.left + 30)) <= 4 &&
             outcome.during.read(other, xid) && feedbackOnScreen(outcome.during, outcome.seen);
    });
    moveTo(awayOnScreen.x, awayOnScreen.y);
    outcome.erased = within([&] { return outcome.after.read(other, xid) && outcome.after.rgb == untouched; });
    XTestFakeButtonEvent(other, 1, False, 0);
    XSync(other, False);
    done = true;
  });
  const bool ended = pumpControllerUntil([&] { return done.load() && UDragPack::getActive() == nullptr; });
  pointer.join();
  ASSERT_TRUE(ended);
  EXPECT_GE(outcome.seen.steps, 2) << "the drag started and moved";
  EXPECT_NEAR(outcome.seen.position.x, row.left + 30, 4) << "the row's place follows the pointer";
  EXPECT_EQ(outcome.seen.frame.width(), row.width());
  auto text = [](const URectCoords& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," + std::to_string(r.bottom);
  };
  EXPECT_TRUE(outcome.shown) << "frame " << text(outcome.seen.frame) << " tip " << text(outcome.seen.tip) << " at "
                             << outcome.seen.position.x << "," << outcome.seen.position.y;
  EXPECT_TRUE(outcome.erased) << "the viewer reads back as before once the drag left it";
  EXPECT_EQ(rowsUnderDrums(), before) << "released where nothing takes it";
  EXPECT_EQ(viewer->getCrossHair(), nullptr);
  EXPECT_EQ(ui::x11::errorCount(), 0u);
  window->close();
}

}  // namespace
