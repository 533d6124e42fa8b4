// The preset list controller over a store category: selecting, storing, deleting, switching.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/VstPresetListController.h"
#include "support/VstPresetStore.h"

namespace {
// Runs the preset list controller over a real store, with a recording listener and a test view
// around it. The view hands in a typed name through readText and gets results back through
// showText and refresh, while the listener's answer decides whether a load or a store takes
// effect. The fixture puts a plain, a factory and a protected entry at indices 0 to 2 of category
// 0, and the tests count on that order.
struct Seen {
  int32_t kind;
  std::string name;
  int32_t cookie;
  bool operator==(const Seen&) const = default;
};

class Listener : public IVstPresetListener {
 public:
  bool presetEvent(int32_t kind, VstPresetEntry* entry, int32_t cookie) override {
    // The name is copied into a std::string, so a recorded delete event can still be compared
    // after its entry has left the list.
    events.push_back({kind, entry->name, cookie});
    return answer;
  }
  std::vector<Seen> events;
  bool answer = true;
};

// The view's part: a name field and a menu rebuilt on refresh.
class TestController : public VstPresetListController {
 public:
  using VstPresetListController::VstPresetListController;
  void showText(const char* text) override {
    shown = text;
    // The index is sampled inside the callback because the switching value is gone again by the
    // time setCategory returns.
    indexWhileShowing = currentIndex();
  }
  // At most 255 characters and a terminator are written, so the caller's buffer must hold 256
  // bytes.
  void readText(char* buffer) override { std::snprintf(buffer, 256, "%s", typed.c_str()); }
  void refresh() override {
    // Rebuilding from nothing lets the menu show deletions as well as additions.
    menu.clear();
    for (int32_t i = 0; i < count(); ++i) menu.emplace_back(entry(i)->name);
    ++refreshes;
  }
  std::string shown, typed;
  std::vector<std::string> menu;
  // No test expects 99, so a showText that never ran cannot pass for a real index.
  int32_t indexWhileShowing = 99;
  int refreshes = 0;
};

struct ControllerFixture : ::testing::Test {
  void SetUp() override {
    store.registerCategory(0, "Trigger", nullptr);
    store.registerCategory(1, "Modulation", nullptr);
    store.addEntry(0, "Preset 1", nullptr);
    store.addEntry(0, "Factory", nullptr)->flags = VstPresetEntry::kFactory;
    store.addEntry(0, "Locked", nullptr)->flags = VstPresetEntry::kProtected;
    store.addEntry(1, "Deep", nullptr);
    // Adding entries marks the store as modified. The flag is cleared so that a later check sees
    // only what the controller did.
    store.setModified(false);
  }
  VstPresetStore store;
  Listener listener;
};
}  // namespace

using PresetListController = ControllerFixture;

TEST_F(PresetListController, SelectLoadsThroughTheListener) {
  TestController c(&store, 0, &listener, 7);
  EXPECT_EQ(c.currentIndex(), -1);
  EXPECT_TRUE(c.select(0));
  EXPECT_EQ(c.currentIndex(), 0);
  EXPECT_EQ(c.shown, "Preset 1");
  EXPECT_EQ(listener.events, (std::vector<Seen>{{IVstPresetListener::kLoad, "Preset 1", 7}}));
  // The category holds three entries, so 9 is out of range and must not reach the listener as a
  // load.
  EXPECT_FALSE(c.select(9));
  listener.answer = false;
  EXPECT_FALSE(c.select(1));
  EXPECT_EQ(c.currentIndex(), 0);  // a refused load keeps the shown preset
  EXPECT_EQ(c.shown, "Preset 1");
  TestController deaf(&store, 0, nullptr, 0);
  // Without a listener nobody can carry out the load, so selecting fails even for a valid index.
  EXPECT_FALSE(deaf.select(0));
}

TEST_F(PresetListController, StoresNewNamesAndOverwritesOnlyUnprotectedEntries) {
  TestController c(&store, 0, &listener, 3);
  c.typed = "Pads - Warm";
  // Three entries exist, so the new one lands at index 3 and becomes the current one. Its name
  // contains a dash, which is allowed; only a name that is nothing but "-" is refused.
  c.storeCurrent();
  ASSERT_EQ(store.entryCount(0), 4);
  EXPECT_EQ(c.currentIndex(), 3);
  EXPECT_EQ(c.menu.back(), "Pads - Warm");
  EXPECT_EQ(listener.events.back(), (Seen{IVstPresetListener::kStore, "Pads - Warm", 3}));
  EXPECT_TRUE(store.isModified());

  // Overwriting keeps the count and marks the store modified.
  store.setModified(false);
  c.typed = "Preset 1";
  c.storeCurrent();
  EXPECT_EQ(store.entryCount(0), 4);
  EXPECT_EQ(c.currentIndex(), 0);
  EXPECT_TRUE(store.isModified());

  // Factory and protected entries are left alone, and the current index stays.
  for (const char* name : {"Factory", "Locked"}) {
    // Old events are dropped so that an empty list proves the listener was not even asked.
    listener.events.clear();
    c.typed = name;
    c.storeCurrent();
    EXPECT_TRUE(listener.events.empty()) << name;
    EXPECT_EQ(c.currentIndex(), 0) << name;
  }

  // Names are made legal; "-" and empty names are never stored.
  c.typed = "A \"<b>\"";
  c.storeCurrent();
  // Each quote and angle bracket turns into one underscore. The entry follows "Pads - Warm" at
  // index 3, so it is found at 4.
  EXPECT_EQ(store.findEntry(0, "A __b__"), 4);
  for (const char* name : {"-", ""}) {
    c.typed = name;
    c.storeCurrent();
  }
  EXPECT_EQ(store.entryCount(0), 5);
}

TEST_F(PresetListController, AFailedStoreLeavesTheListAsItWas) {
  TestController c(&store, 0, &listener, 0);
  ASSERT_TRUE(c.select(0));
  // The listener accepted the selection above and now refuses the store. The new name must not
  // stay in the list, and the earlier selection must survive.
  listener.answer = false;
  c.typed = "Preset 3";
  c.storeCurrent();
  EXPECT_EQ(store.entryCount(0), 3);
  EXPECT_EQ(store.findEntry(0, "Preset 3"), -1);
  EXPECT_EQ(c.currentIndex(), 0);
  // Without a listener nothing is stored at all.
  TestController deaf(&store, 0, nullptr, 0);
  deaf.typed = "Preset 4";
  deaf.storeCurrent();
  EXPECT_EQ(store.entryCount(0), 3);
}

TEST_F(PresetListController, DeletesTheCurrentUnprotectedEntry) {
  TestController c(&store, 0, &listener, 5);
  // Nothing has been selected yet, so there is no entry to delete.
  EXPECT_FALSE(c.deleteCurrent());
  c.showEntry(1);  // shows without loading
  EXPECT_TRUE(listener.events.empty());
  EXPECT_EQ(c.shown, "Factory");
  // Showing a factory entry makes it current but does not make it deletable; the protected entry
  // below behaves the same.
  EXPECT_FALSE(c.deleteCurrent());
  c.showEntry(2);
  EXPECT_FALSE(c.deleteCurrent());
  ASSERT_TRUE(c.select(0));
  EXPECT_TRUE(c.deleteCurrent());
  EXPECT_EQ(listener.events.back(), (Seen{IVstPresetListener::kDelete, "Preset 1", 5}));
  // After a deletion no neighbour is selected: the field shows "-" and the index returns to -1.
  EXPECT_EQ(c.shown, "-");
  EXPECT_EQ(c.currentIndex(), -1);
  EXPECT_EQ(c.menu, (std::vector<std::string>{"Factory", "Locked"}));
  // Two entries are left, so index 1 is "Locked". It is shown first to give the -1 below something
  // to reset.
  c.showEntry(1);
  c.showEntry(-1);
  EXPECT_EQ(c.shown, "-");
  EXPECT_EQ(c.currentIndex(), -1);
}

TEST_F(PresetListController, SwitchingTheCategoryFollowsTheTarget) {
  TestController c(&store, 0, &listener, 0);
  ASSERT_TRUE(c.select(1));
  c.setCategory(1);
  // While the "-" is being shown the index holds the switching marker; only afterwards does it
  // settle at -1.
  EXPECT_EQ(c.indexWhileShowing, VstPresetListController::kSwitchingCategory);
  EXPECT_EQ(c.shown, "-");
  EXPECT_EQ(c.currentIndex(), -1);
  EXPECT_EQ(c.menu, (std::vector<std::string>{"Deep"}));
  EXPECT_EQ(c.getList()->category(), 1);
  c.typed = "Wide";
  c.storeCurrent();
  // The new preset goes behind "Deep" in the new category, and the old category must not receive
  // it.
  EXPECT_EQ(store.findEntry(1, "Wide"), 1);
  EXPECT_EQ(store.findEntry(0, "Wide"), -1);
}
