// The plug-in side of the framework on the headless back end: the shared application's schemes
// and start, the editor's wheel routing, idle rule, skin loading and reload, and the invisible
// view a skin places.
#include "framework/desk/plugin/UPluginEditor.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/FInitializer.h"
#include "framework/core/FMessage.h"
#include "framework/runtime/FDefaultPool.h"
#include "framework/ui/graphics/ISkinLookup.h"
#include "framework/ui/graphics/UScheme.h"
#include "framework/desk/plugin/UInvisibleView.h"
#include "framework/desk/plugin/UPluginApplication.h"
#include "framework/ui/skin/UIClassRegistry.h"
#include "framework/ui/skin/UIViewNodes.h"
#include "framework/ui/windows/UChildWindow.h"
#include "framework/ui/windows/controller/UController.h"
#include "platform/ui/Headless.h"
#include "platform/ui/Window.h"
#include "tests/common/TestFolders.h"

namespace {

namespace ui = plat::ui;

// A hook of the test's own: it shows whether a run of the initializers still had the list.
int countedHookRuns = 0;
bool countHookRun() {
  ++countedHookRuns;
  return true;
}
FInitializer countedHook(&countHookRun, "PluginSideCountedHook");

std::vector<int32_t> sides(const URectCoords& r) { return {r.left, r.top, r.right, r.bottom}; }

// Answers "Wheel" with its answer and records the distances and the order of the views asked.
class WheelView : public UView {
 public:
  WheelView(const URectCoords& frame, int32_t answer, std::vector<WheelView*>* asked)
      : UView(frame), answer(answer), asked(asked) {}
  int32_t handleMessage(FMessage& message) override {
    if (!message.isMessage("Wheel")) return UView::handleMessage(message);
    distances.push_back(message.getInt("Distance"));
    if (asked) asked->push_back(this);
    return answer;
  }
  int32_t answer;
  std::vector<WheelView*>* asked;
  std::vector<int64_t> distances;
};

// Counts what the application was asked to load; every load fails.
class CountingApplication : public UPluginApplication {
 public:
  using UPluginApplication::UPluginApplication;
  bool loadSkin(const char* path, bool alerts) override {
    loads.push_back(path ? path : "");
    EXPECT_TRUE(alerts);
    return false;
  }
  std::vector<std::string> loads;
};

// An editor that opens a 200 × 100 child window, as the instrument's does.
class WindowEditor : public UPluginEditor {
 public:
  bool open(void* parent) override {
    ++opens;
    auto* window = new UChildWindow;
    window->setFrame(URect(0, 0, 200, 100), false);
    setWindow(window, parent);
    return true;
  }
  int opens = 0;
};

class FakeSkin : public ISkinLookup {
 public:
  bool findColor(const char*, UColor&) override { return false; }
  bool reloadDescription() override {
    ++reloads;
    return answer;
  }
  int reloads = 0;
  bool answer = true;
};

class PluginSide : public ::testing::Test {
 protected:
  void SetUp() override {
    // A home of its own: an earlier case in this process may have stored its defaults already.
    if (const char* home = std::getenv("VARNIX_HOME")) savedHome = home;
    setenv("VARNIX_HOME", testing_support::makeTempFolder("plugin-side").c_str(), 1);
    ASSERT_TRUE(ui::init(ui::BackendKind::Headless));
    controller = std::make_unique<UController>(UController::kPluginMode);
    ui::killTimer(controller->getFrameWindow(), UController::kIdleTimerId);
    UPluginEditor::forgetSkinLoaded();
  }
  void TearDown() override {
    UScheme::releaseProcessSchemes();
    controller.reset();
    ui::shutdown();
    setenv("VARNIX_HOME", savedHome.c_str(), 1);
  }
  std::unique_ptr<UController> controller;
  std::string savedHome;
};

TEST_F(PluginSide, ASecondInstanceReusesTheDefaultSchemeAndLeavesFilledReferences) {
  UScheme::releaseProcessSchemes();
  UPluginApplication first("First");
  ASSERT_TRUE(first.createSchemes());
  UScheme* shared = UScheme::getDefault();
  ASSERT_NE(shared, nullptr);
  EXPECT_EQ(UScheme::getDialog(), shared);
  EXPECT_EQ(UScheme::getCurrent(), shared);

  // Something between the instances moved the current scheme and gave dialogs their own.
  UScheme* dialogs = new UScheme;
  UScheme::setDialog(dialogs);
  UScheme::setCurrent(dialogs);
  const uint32_t sharedReferences = shared->addRef() - 1;
  shared->release();

  ASSERT_TRUE(first.createSchemes());  // the second instance of the process
  EXPECT_EQ(UScheme::getDefault(), shared);
  EXPECT_EQ(UScheme::getDialog(), dialogs);
  EXPECT_EQ(UScheme::getCurrent(), shared);
  // Only the current scheme's reference was added: no scheme was made to replace it.
  EXPECT_EQ(shared->addRef() - 1, sharedReferences + 1);
  shared->release();
  dialogs->release();
}

// The initializers run once per process and an application's end empties their lists: the start
// runs in a process of its own.
[[noreturn]] void roadInitializeRegistersTheControlClasses() {
  std::string wrong;
  {
    UPluginApplication application("Player");
    if (!application.initialize() || !application.isStarted()) wrong += " not started";
    if (!UScheme::getDefault()) wrong += " no scheme";
    if (UViewClass::isRegistered("UInvisibleView")) wrong += " view class";
    // The skin library's hooks ran in the same list.
    for (const char* skinClass : {"ExpansionBox", "combobox", "colorcell", "alternative"})
      if (!UControlClass::isRegistered(skinClass)) wrong += std::string(" no ") + skinClass;
    // A skin's control node at (5, 6), 20 by 10.
    UIControlNode node;
    node.position.set(5, 6);
    node.width = 20;
    node.height = 10;
    UIClassCreator creator = UControlClass::find("UInvisibleView");
    UView* view = creator ? creator(node, nullptr) : nullptr;
    if (!view) {
      wrong += " no invisible view";
    } else {
      if (std::string(view->getClassName()) != "UView") wrong += " class";
      if (sides(view->getFrame()) != std::vector<int32_t>{5, 6, 25, 16}) wrong += " frame";
      if (view->getFlags() & UView::kVisible) wrong += " visible";
      view->show();
      if (view->getFlags() & UView::kVisible) wrong += " shown";
      CmObject* copy = view->clone();
      FMessage wants("WantsWheel");
      if (!copy || copy->handleMessage(wants) != -1) wrong += " wheel";
      if (copy) copy->release();
      view->release();
    }
  }
  std::fprintf(stderr, "result=[%s]\n", wrong.c_str());
  std::exit(0);
}

TEST_F(PluginSide, InitializeRunsTheInitializersThatRegisterTheControlClasses) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(roadInitializeRegistersTheControlClasses(), ::testing::ExitedWithCode(0), "result=\\[\\]\n");
}

TEST_F(PluginSide, InitializeOfAQuittingControllerEmptiesTheHookListsAndFails) {
  controller->quit();
  UPluginApplication application("Player");
  EXPECT_FALSE(application.initialize());
  EXPECT_FALSE(application.isStarted());
  const int runsBefore = countedHookRuns;
  EXPECT_TRUE(FInitializer::runAll());  // an empty list
  EXPECT_EQ(countedHookRuns, runsBefore);
}

TEST_F(PluginSide, TheDefaultsAreWrittenWhenTheApplicationGoes) {
  const char* home = std::getenv("VARNIX_HOME");
  ASSERT_NE(home, nullptr);
  // In the application's own folder: a host on the same framework keeps its file at the top.
  const auto written = [home] { return std::filesystem::exists(std::string(home) + "/Player/Defaults.xml"); };
  ASSERT_FALSE(written());
  {
    UPluginApplication application("Player");
    ASSERT_TRUE(application.initialize());
    FDefaultPool::instance()->setInt("PluginSide", "Kept", 7);
  }
  EXPECT_TRUE(written());
  EXPECT_FALSE(std::filesystem::exists(std::string(home) + "/Defaults.xml"));
  // The pool is closed with the library: nothing is stored any more.
  EXPECT_FALSE(FDefaultPool::instance()->setInt("PluginSide", "Late", 1));
}

// Records the keys it is offered and takes the ones it was told to.
class KeyView : public UView {
 public:
  explicit KeyView(const URectCoords& frame) : UView(frame) {}
  bool wantsFocus() const override { return true; }
  bool keyDown(const UKeyCode& key) override {
    downs.push_back(key.character);
    return true;
  }
  bool keyUp(const UKeyCode& key) override {
    ups.push_back(key.character);
    return false;
  }
  std::vector<uint8_t> downs, ups;
};

TEST_F(PluginSide, KeysGoThroughTheControllersDispatchToTheFocusView) {
  WindowEditor editor;
  int parent = 0;
  ASSERT_TRUE(editor.open(&parent));
  auto* view = new KeyView(URect(0, 0, 50, 50));
  editor.getWindow()->addSubview(view);
  UKeyCode key;
  key.character = 'q';
  EXPECT_FALSE(editor.onKeyDown(key));  // nobody has the focus
  controller->setFocusView(view);
  ASSERT_EQ(controller->getFocusView(), view);
  EXPECT_TRUE(editor.onKeyDown(key));
  EXPECT_FALSE(editor.onKeyUp(key));
  EXPECT_EQ(view->downs, (std::vector<uint8_t>{'q'}));
  EXPECT_EQ(view->ups, (std::vector<uint8_t>{'q'}));
  controller->clearFocusView();
}

TEST_F(PluginSide, TheBaseEditorHasNoSizeOpensNothingAndTakesNoWheel) {
  UPluginEditor editor;
  URectCoords rect{1, 2, 3, 4};
  EXPECT_EQ(sides(editor.getRect(rect)), (std::vector<int32_t>{0, 0, 0, 0}));
  int parent = 0;
  EXPECT_FALSE(editor.open(&parent));
  EXPECT_EQ(editor.getWindow(), nullptr);
  EXPECT_FALSE(editor.onWheel(1.0f));
  editor.close();  // closed already: nothing to do
}

TEST_F(PluginSide, TheWheelDistanceIsTruncatedTowardZero) {
  WindowEditor editor;
  int parent = 0;
  ASSERT_TRUE(editor.open(&parent));
  auto* view = new WheelView(URect(0, 0, 200, 100), 1, nullptr);
  editor.getWindow()->addSubview(view);
  controller->setMousePosition(UPointCoords{50, 50});
  const struct {
    float distance;
    int64_t sent;
  } cases[] = {{-2.7f, -2}, {0.4f, 0}, {-0.9f, 0}, {3.99f, 3}, {120.0f, 120}};
  for (const auto& c : cases) {
    view->distances.clear();
    EXPECT_TRUE(editor.onWheel(c.distance)) << c.distance;
    ASSERT_EQ(view->distances.size(), 1u) << c.distance;
    EXPECT_EQ(view->distances[0], c.sent) << c.distance;
  }
}

TEST_F(PluginSide, TheWheelPassesUnderAnInvisibleViewAndClimbsToTheRoot) {
  WindowEditor editor;
  int parent = 0;
  ASSERT_TRUE(editor.open(&parent));
  std::vector<WheelView*> asked;
  // outer (0..200) holds inner (10..110); an invisible view covers the inner one's right half.
  auto* outer = new WheelView(URect(0, 0, 200, 100), 0, &asked);
  auto* inner = new WheelView(URect(10, 10, 110, 90), 1, &asked);
  outer->addSubview(inner);
  outer->addSubview(new UInvisibleView(URect(60, 0, 200, 100)));
  editor.getWindow()->addSubview(outer);

  // Over the invisible view: the inner view behind it takes the wheel.
  controller->setMousePosition(UPointCoords{80, 50});
  EXPECT_TRUE(editor.onWheel(1.0f));
  EXPECT_EQ(asked, (std::vector<WheelView*>{inner}));

  // Where the inner view says no, the walk goes through the outer one to the window and fails.
  inner->answer = 2;  // only exactly 1 ends the walk
  asked.clear();
  EXPECT_FALSE(editor.onWheel(1.0f));
  EXPECT_EQ(asked, (std::vector<WheelView*>{inner, outer}));

  // Outside the inner view the outer one is the target.
  controller->setMousePosition(UPointCoords{150, 95});
  asked.clear();
  EXPECT_FALSE(editor.onWheel(-1.0f));
  EXPECT_EQ(asked, (std::vector<WheelView*>{outer}));

  UPointCoords where{80, 50};
  EXPECT_EQ(findWheelTarget(editor.getWindow(), &where), inner);
  EXPECT_EQ(findWheelTarget(editor.getWindow(), nullptr), editor.getWindow());
}

TEST_F(PluginSide, AnIdleRightAfterATimerIdleDoesNothing) {
  UPluginEditor editor;
  controller->onIdle(true);  // the frame's timer: the next tick is 10 ms away
  const uint32_t passes = controller->getIdlePasses();
  ui::sleep(1);
  editor.idle();
  EXPECT_EQ(controller->getIdlePasses(), passes);
  ui::sleep(4);  // 5 ms away: due
  editor.idle();
  EXPECT_EQ(controller->getIdlePasses(), passes + 1);
  // The host's idle never moves the next tick: the following idle runs too.
  editor.idle();
  EXPECT_EQ(controller->getIdlePasses(), passes + 2);
}

TEST_F(PluginSide, OnlyTheFirstSkinLoadOfTheProcessLoadsEvenWhenItFailed) {
  CountingApplication application("Player");
  UPluginEditor first;
  UPluginEditor second;
  EXPECT_FALSE(first.loadSkinOnce("/skins/a.xml"));
  EXPECT_TRUE(second.loadSkinOnce("/skins/b.xml"));
  EXPECT_TRUE(first.loadSkinOnce(nullptr));
  EXPECT_EQ(application.loads, (std::vector<std::string>{"/skins/a.xml"}));

  // Without a path the skin loaded last is asked for.
  UPluginEditor::forgetSkinLoaded();
  EXPECT_FALSE(first.loadSkinOnce(nullptr));
  EXPECT_EQ(application.loads.size(), 2u);
}

TEST_F(PluginSide, AReloadClosesAnOpenEditorAndOpensItAgainInItsParent) {
  FakeSkin skin;
  ISkinLookup* before = ISkinLookup::install(&skin);
  WindowEditor editor;
  EXPECT_TRUE(editor.reloadSkin());  // closed: nothing to reopen
  EXPECT_EQ(editor.opens, 0);
  int parent = 0;
  ASSERT_TRUE(editor.open(&parent));
  UChildWindow* opened = editor.getWindow();
  opened->addRef();
  skin.answer = false;
  EXPECT_FALSE(editor.reloadSkin());
  EXPECT_EQ(skin.reloads, 2);
  EXPECT_EQ(editor.opens, 2);
  EXPECT_NE(editor.getWindow(), opened);
  EXPECT_EQ(editor.getParentWindow(), &parent);
  EXPECT_EQ(opened->countSubviews(), 0);
  opened->release();
  ISkinLookup::install(before);
  EXPECT_FALSE(editor.reloadSkin());  // no skin system
}

}  // namespace
