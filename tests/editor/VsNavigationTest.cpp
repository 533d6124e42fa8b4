// The keyzone page's navigation: scroll ranges from the zoom, the zoom buttons, states in and out,
// and who hears a change.
#include <gtest/gtest.h>

#include "editor/controllers/VsNavigation.h"
#include "framework/ui/views/values/UScrollValue.h"
#include "framework/ui/views/values/UValue.h"

namespace {

// Counts what the navigation tells its listener and its dependents.
class Ear : public CmObject {
 public:
  // Only code 1 counts as a change. It goes to `heard` when the sender is the watched object and
  // to `other` for a different sender.
  void update(CmObject* sender, int32_t code) override {
    if (code == 1) ++(sender == watched ? heard : other);
  }
  // Compared by address only. The test sets it before the navigation can send anything.
  CmObject* watched = nullptr;
  int32_t heard = 0;
  int32_t other = 0;
};

// Null when the name has no value or the value is not a scroll value, so callers assert before
// using a result they are unsure of.
UScrollValue* scrollOf(VsNavigation& navigation, const char* name) {
  return dynamic_cast<UScrollValue*>(navigation.findValue(name));
}

// Down then up, as a button control sends it. A failed ASSERT here leaves only this helper, and
// the calling test runs on.
void press(VsNavigation& navigation, const char* button) {
  UValue* value = navigation.findValue(button);
  ASSERT_NE(value, nullptr) << button;
  value->setValueEx(1, true);
  value->setValueEx(0, true);
}

TEST(VsNavigationTest, ValuesAndVisibleParts) {
  VsNavigation navigation;
  const struct {
    const char* name;
    int32_t tag;
  } names[] = {{"nX", 100}, {"nY", 101}, {"xZ", 102}, {"yZ", 103},
               {"zoomInX", 104}, {"zoomOutX", 105}, {"zoomInY", 106}, {"zoomOutY", 107}};
  for (const auto& entry : names) {
    UValue* value = navigation.findValue(entry.name);
    ASSERT_NE(value, nullptr) << entry.name;
    EXPECT_EQ(value->getTag(), entry.tag) << entry.name;
  }
  EXPECT_FLOAT_EQ(navigation.findValue("xZ")->getNormalized(), 0.5f);
  EXPECT_FLOAT_EQ(navigation.findValue("yZ")->getNormalized(), 1.0f);

  // Half visible at first; a visible part f pages by f and runs over 1 - f of the resolution.
  UScrollValue* x = scrollOf(navigation, "nX");
  ASSERT_NE(x, nullptr);
  // The resolution is 500 steps: half visible gives 250 to scroll and a page of 250. With 0.4
  // visible, 300 steps remain, the page is 200, a page step is half of that and a line step a
  // tenth.
  EXPECT_EQ(x->getMax(), 250);
  EXPECT_EQ(x->getPageSize(), 250);
  navigation.setVisibleX(0.4);
  EXPECT_EQ(x->getMax(), 300);
  EXPECT_EQ(x->getPageSize(), 200);
  EXPECT_EQ(x->getLineStep(), 20);
  EXPECT_EQ(x->getPageStep(), 100);
}

TEST(VsNavigationTest, StatesThroughScaleAndOffset) {
  VsNavigation navigation;
  // Offset and scale go in before the state, because setState converts through them: (0.55 - 0.1)
  // / 0.9 and 0.3 / 0.6 both put their bar at 0.5.
  navigation.offsetY = 0.1;
  navigation.scaleY = 0.9;
  navigation.scaleX = 0.6;
  navigation.setVisibleX(0.4);
  navigation.setVisibleY(0.2);
  navigation.setState(NavigationState{0.3, 0.55, 0.25, 0.75}, false);
  const NavigationState state = navigation.getState();
  // Bars hold whole steps, here 0.6 / 300 = 0.002 in x and 0.9 / 400 = 0.00225 in y, so the
  // tolerance allows one step. The zooms come back exactly.
  EXPECT_NEAR(state.scrollX, 0.3, 0.003);
  EXPECT_NEAR(state.scrollY, 0.55, 0.003);
  EXPECT_DOUBLE_EQ(state.zoomX, 0.25);
  EXPECT_DOUBLE_EQ(state.zoomY, 0.75);
  // The scroll positions cover only their part: the ends are offset and offset + scale.
  scrollOf(navigation, "nY")->setNormalized(0.0f);
  scrollOf(navigation, "nX")->setNormalized(1.0f);
  EXPECT_NEAR(navigation.getState().scrollY, 0.1, 1e-6);
  EXPECT_NEAR(navigation.getState().scrollX, 0.6, 1e-6);
  // A scale of 0 leaves the position where it was.
  navigation.scaleX = 0.0;
  navigation.setState(NavigationState{0.9, 0.55, 0.25, 0.75}, false);
  // Still the 1.0 set above, not a position worked out from 0.9.
  EXPECT_FLOAT_EQ(scrollOf(navigation, "nX")->getNormalized(), 1.0f);
}

TEST(VsNavigationTest, ZoomButtonsStepAndClamp) {
  const struct {
    const char* button;
    const char* zoom;
    float before;
    float after;
  } cases[] = {
      {"zoomInX", "xZ", 1.0f, 1.0f},  {"zoomOutX", "xZ", 0.2f, 0.0f}, {"zoomInX", "xZ", 0.25f, 0.75f},
      {"zoomOutY", "yZ", 1.0f, 0.5f}, {"zoomInY", "yZ", 0.7f, 1.0f},
  };
  for (const auto& c : cases) {
    // A fresh navigation for each case, so no zoom carries over. A press moves the zoom by 0.5
    // within 0..1: 0.7 would reach 1.2 and stops at 1.
    VsNavigation navigation;
    navigation.findValue(c.zoom)->setNormalized(c.before);
    press(navigation, c.button);
    EXPECT_NEAR(navigation.findValue(c.zoom)->getNormalized(), c.after, 1e-6) << c.button << " from " << c.before;
  }
}

TEST(VsNavigationTest, ChangesReachTheListenerAndTheDependents) {
  VsNavigation navigation;
  Ear listener;
  Ear dependent;
  listener.watched = &navigation;
  dependent.watched = &navigation;
  navigation.setListener(&listener);
  navigation.addDependent(&dependent);

  // The flag decides only whether the listener is told; dependents hear both calls, even though
  // the second sets the same state.
  navigation.setState(NavigationState{}, false);
  EXPECT_EQ(listener.heard, 0);
  EXPECT_EQ(dependent.heard, 1);
  navigation.setState(NavigationState{}, true);
  EXPECT_EQ(listener.heard, 1);
  EXPECT_EQ(dependent.heard, 2);
  // A scroll bar's move and a zoom button both tell the two.
  scrollOf(navigation, "nX")->setValueEx(40, true);
  EXPECT_EQ(listener.heard, 2);
  EXPECT_EQ(dependent.heard, 3);
  // The press makes two edits, down and up, yet each count rises by one.
  press(navigation, "zoomOutX");
  EXPECT_EQ(listener.heard, 3);
  EXPECT_EQ(dependent.heard, 4);
  // Locals are destroyed in reverse order, so the dependent goes before the navigation and must be
  // unregistered first.
  navigation.removeDependent(&dependent);
}

TEST(VsNavigationTest, ACopyKeepsItsFieldsAndHearsItsOwnValues) {
  VsNavigation navigation;
  Ear listener;
  listener.watched = nullptr;
  navigation.setListener(&listener);
  navigation.offsetY = 0.1;
  navigation.scaleY = 0.9;
  navigation.findValue("xZ")->setNormalized(0.25f);
  auto* copy = static_cast<VsNavigation*>(navigation.clone());
  ASSERT_NE(copy, nullptr);
  EXPECT_DOUBLE_EQ(copy->offsetY, 0.1);
  EXPECT_DOUBLE_EQ(copy->scaleY, 0.9);
  // The listener is shared by pointer, while the values below are the copy's own objects.
  EXPECT_EQ(copy->getListener(), &listener);
  ASSERT_NE(copy->findValue("xZ"), navigation.findValue("xZ"));
  EXPECT_FLOAT_EQ(copy->findValue("xZ")->getNormalized(), 0.25f);
  // An edit of the copy's zoom must go to the copy, not to the navigation it was cloned from.
  EXPECT_EQ(copy->findValue("xZ")->getController(), copy);
  // The clone came with a reference that this test owns.
  copy->release();
}

}  // namespace
