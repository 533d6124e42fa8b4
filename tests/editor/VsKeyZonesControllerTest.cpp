// The keyzones controller on the real player: the navigation it owns and how far its scroll bars
// reach, the views it makes for the skin (one map a window, the macro page's overview), and a
// navigation change reaching the map, the keyboard and the program's stored state.
#include <gtest/gtest.h>

#include "editor/VarnixEditor.h"
#include "editor/controllers/VsKeyZonesController.h"
#include "editor/controllers/VsNavigation.h"
#include "editor/views/KeyboardView.h"
#include "editor/views/KeyzoneMapView.h"
#include "editor/views/ProgramNavigation.h"
#include "engine/model/ProgramNode.h"
#include "framework/runtime/FDefaultPool.h"
#include "framework/ui/views/tree/UViewElement.h"
#include "framework/ui/views/values/UScrollValue.h"
#include "tests/plugin/InstrumentFixture.h"

namespace {

struct KeyzonesFixture {
  KeyzonesFixture() {
    editor = dynamic_cast<VarnixEditor*>(player.instrument->getEditor());
    if (editor) editor->initialize();
    keyzones = editor ? dynamic_cast<VsKeyZonesController*>(editor->findNamedController("keyzones")) : nullptr;
  }
  UView* make(const char* name, URectCoords rect = URectCoords{0, 0, 560, 128}) {
    CmRef<UViewElement> element(new UViewElement(rect, name));
    return keyzones->createView(element.get(), nullptr);
  }
  instrument_fixture::Instrument player;
  VarnixEditor* editor = nullptr;
  VsKeyZonesController* keyzones = nullptr;
};

TEST(VsKeyZonesControllerTest, ScrollReachFollowsTheZoom) {
  KeyzonesFixture f;
  ASSERT_NE(f.keyzones, nullptr);
  VsNavigation* navigation = f.keyzones->getNavigation();
  ASSERT_NE(navigation, nullptr);
  EXPECT_EQ(f.keyzones->findController("navigation"), navigation);
  EXPECT_EQ(f.keyzones->findController("other"), nullptr);
  // Its own table is empty: names fall through to the editor's.
  EXPECT_EQ(f.keyzones->findValue("KeyzoneLocked"), f.editor->findValue("KeyzoneLocked"));

  const struct {
    float zoom;
    double reach;
  } cases[] = {{0.0f, 0.16}, {0.5f, 0.6}, {1.0f, 0.8}, {0.2f, 0.16}, {0.3f, 0.6}};
  for (const auto& c : cases) {
    navigation->findValue("xZ")->setNormalizedEx(c.zoom, true);
    EXPECT_DOUBLE_EQ(navigation->scaleX, c.reach) << c.zoom;
    auto* x = dynamic_cast<UScrollValue*>(navigation->findValue("nX"));
    ASSERT_NE(x, nullptr);
    // The bar's visible part is what the scroll does not cover.
    EXPECT_EQ(x->getPageSize(), static_cast<int32_t>((1.0 - c.reach) * 500)) << c.zoom;
    x->setNormalizedEx(1.0f, true);
    EXPECT_NEAR(navigation->getState().scrollX, c.reach, 1e-6) << c.zoom;
    x->setNormalizedEx(0.0f, true);
    EXPECT_NEAR(navigation->getState().scrollX, 0.0, 1e-6) << c.zoom;
  }
  // The y scroll covers 0.1..1 (at the widest vertical zoom nothing is left to scroll).
  navigation->findValue("yZ")->setNormalizedEx(0.0f, true);
  navigation->findValue("nY")->setNormalizedEx(0.0f, true);
  EXPECT_NEAR(navigation->getState().scrollY, 0.1, 1e-6);
  navigation->findValue("nY")->setNormalizedEx(1.0f, true);
  EXPECT_NEAR(navigation->getState().scrollY, 1.0, 1e-6);
}

TEST(VsKeyZonesControllerTest, OneMapAWindowAndTheOverview) {
  KeyzonesFixture f;
  ASSERT_NE(f.keyzones, nullptr);
  FDefaultPool::instance()->setInt("keyzone", "PatternFill", 0);
  UView* map = f.make("keyzones");
  ASSERT_NE(map, nullptr);
  auto* view = dynamic_cast<KeyzoneMapView*>(map);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(f.keyzones->getKeyzoneView(), view);
  EXPECT_FALSE(view->getBandFill());
  EXPECT_EQ(f.make("keyzones"), nullptr);  // a second element gets no view
  EXPECT_EQ(f.make("keyboard"), nullptr);

  UView* overview = f.make("macroKeyzones", URectCoords{0, 0, 300, 60});
  auto* macro = dynamic_cast<KeyzoneOverviewView*>(overview);
  ASSERT_NE(macro, nullptr);
  EXPECT_FALSE(macro->isMouseEnabled());
  EXPECT_TRUE(macro->getLayout().continuous);
  const NavigationState state = macro->getNavigationState();
  EXPECT_DOUBLE_EQ(state.scrollX, 0.0);
  EXPECT_DOUBLE_EQ(state.scrollY, 0.0);
  EXPECT_DOUBLE_EQ(state.zoomX, 0.1135);
  EXPECT_DOUBLE_EQ(state.zoomY, 1.0);
  // The overview redraws on the editor's zone and program changes.
  macro->markDirty(false);
  f.editor->instrumentChanged(InstrumentEditorInterface::kCurrentZoneChanged);
  EXPECT_TRUE(macro->isDirty());
  overview->release();

  // The map going away leaves its fill in the settings and lets a new one be made.
  f.keyzones->setPatternFill(true);
  map->release();
  EXPECT_EQ(f.keyzones->getKeyzoneView(), nullptr);
  int32_t stored = 0;
  EXPECT_TRUE(FDefaultPool::instance()->queryInt("keyzone", "PatternFill", stored));
  EXPECT_EQ(stored, 1);
  UView* again = f.make("keyzones");
  EXPECT_NE(again, nullptr);
  if (again) again->release();
}

TEST(VsKeyZonesControllerTest, ANavigationChangeReachesTheViewsAndTheProgram) {
  KeyzonesFixture f;
  ASSERT_NE(f.keyzones, nullptr);
  ProgramNode* program = f.player.instrument->getCurrentProgram();
  ASSERT_NE(program, nullptr);
  storeProgramNavigation(program, NavigationState{0.3, 0.55, 1.0, 0.0});
  UView* map = f.make("keyzones");
  auto* view = dynamic_cast<KeyzoneMapView*>(map);
  ASSERT_NE(view, nullptr);
  // The new map starts where the program stood.
  EXPECT_NEAR(view->getNavigationState().scrollX, 0.3, 0.005);
  EXPECT_NEAR(view->getNavigationState().scrollY, 0.55, 0.002);

  auto* keyboard = new KeyboardView(URectCoords{0, 0, 600, 60}, nullptr, nullptr);
  f.keyzones->setKeyboard(keyboard);
  const NavigationState wanted{0.25, 0.7, 0.5, 0.5};
  f.editor->navigationChanged(&wanted);
  NavigationState shown;
  keyboard->getNavigationState(shown);
  EXPECT_NEAR(shown.scrollX, 0.25, 0.005);
  EXPECT_DOUBLE_EQ(shown.zoomX, 0.5);
  EXPECT_NEAR(view->getNavigationState().scrollY, 0.7, 0.002);
  EXPECT_DOUBLE_EQ(view->getNavigationState().zoomY, 0.5);
  const NavigationState stored = programNavigation(program);
  EXPECT_NEAR(stored.scrollX, 0.25, 0.005);
  EXPECT_NEAR(stored.scrollY, 0.7, 0.002);
  EXPECT_DOUBLE_EQ(stored.zoomX, 0.5);

  // A program change gives the navigation that program's state.
  storeProgramNavigation(program, NavigationState{0.0, 1.0, 0.0, 1.0});
  f.editor->instrumentChanged(InstrumentEditorInterface::kPartProgramChanged);
  EXPECT_DOUBLE_EQ(view->getNavigationState().zoomX, 0.0);
  EXPECT_EQ(view->getLayout().geometry.scale, 0.25);
  keyboard->release();
  EXPECT_EQ(f.keyzones->getKeyboard(), nullptr);
  map->release();
}

}  // namespace
