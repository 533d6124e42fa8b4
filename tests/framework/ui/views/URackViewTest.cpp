// Racks of expandable sections (exclusive expansion, stepping round, names, stored states) and
// slot columns that follow their owner's used slots.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/core/FAttributes.h"
#include "framework/core/FMessage.h"
#include "framework/ui/views/tree/URackView.h"
#include "tests/framework/ui/views/ViewsFixture.h"

namespace views_test {
namespace {

using ::testing::ElementsAre;

// Stands for the later expandable section: a view of that class name with a state and a name.
class FakeExpandView final : public UView, public IRackSection {
 public:
  // The name is kept as a pointer and not copied, so it must outlive the view; the tests pass
  // string literals.
  FakeExpandView(const char* persistence, int32_t height) : UView(URectCoords{0, 0, 50, height}), persistence(persistence) {}
  // Answers for the section class name alone, not for the base view's name.
  bool isClass(const char* className) const override { return cm::nameEquals(className, "UExpandView"); }
  const char* getClassName() const override { return "UExpandView"; }
  bool isExpanded() const override { return expanded; }
  bool setExpanded(bool state) override {
    expanded = state;
    ++changes;
    return true;
  }
  const char* getPersistenceName() const override { return persistence; }

  const char* persistence;
  bool expanded = false;
  int32_t changes = 0;
};

class RackTest : public ViewTest {
 protected:
  // The sections are added in the order Osc, Filter, Amp and kept in the same order here, so an
  // index means the same section in the rack and in the vector. Each view is handed to its parent
  // and only borrowed afterwards.
  RackTest() : rack(new URackView(URectCoords{0, 0, 60, 10})) {
    window->addSubview(rack);
    for (const char* name : {"Osc", "Filter", "Amp"}) {
      auto* s = new FakeExpandView(name, 10);
      sections.push_back(s);
      rack->addSubview(s);
    }
  }
  // One digit for each section in rack order: "101" means Osc and Amp are open and Filter is
  // closed.
  std::string states() const {
    std::string out;
    for (const FakeExpandView* s : sections) out += s->expanded ? '1' : '0';
    return out;
  }

  URackView* rack;
  std::vector<FakeExpandView*> sections;
};

TEST_F(RackTest, SectionsJoinOnceAndTheRackStacksThem) {
  EXPECT_EQ(rack->countSections(), 3);
  rack->addSubview(new UView(URectCoords{0, 0, 50, 5}));  // not a section
  // Removal hands the view's reference to the caller, and adding it again passes that reference
  // back.
  ASSERT_TRUE(rack->removeSubview(sections[1]));
  rack->addSubview(sections[1]);  // already known: stays where it was in the list
  EXPECT_EQ(rack->countSections(), 3);
  // Filter is now the last subview but still second in the section list, so the two orders can
  // differ.
  EXPECT_EQ(rack->getSection(1), sections[1]);
  // Three sections of 10 and the plain view of 5 stack to 35. The plain view takes part in the
  // layout without being counted as a section.
  EXPECT_EQ(text(rack->getFrame()), "0 0 50 35");
  EXPECT_TRUE(rack->getFlags() & UView::kStoresState);
  FMessage aware("UExpandViewAware");
  // The rack answers 1 to the message it knows and 0 to others.
  EXPECT_EQ(rack->handleMessage(aware), 1);
  FMessage other("Idle");
  EXPECT_EQ(rack->handleMessage(other), 0);
}

// Stepping leaves exactly one section open and goes round at both ends. With none open, next
// starts at the first section and previous at the last. Lambdas without captures turn into plain
// function pointers, so the steps fit in the table.
TEST_F(RackTest, ExpandingSteps) {
  const struct {
    const char* start;
    void (*step)(URackView&);
    const char* after;
  } cases[] = {
      {"001", [](URackView& r) { r.expandNext(); }, "100"},  // from the last round to the first
      {"100", [](URackView& r) { r.expandNext(); }, "010"},
      {"000", [](URackView& r) { r.expandNext(); }, "100"},
      {"100", [](URackView& r) { r.expandPrevious(); }, "001"},
      {"000", [](URackView& r) { r.expandPrevious(); }, "001"},
      {"010", [](URackView& r) { r.expandPrevious(); }, "100"},
      {"011", [](URackView& r) { r.expandFirst(); }, "100"},
  };
  for (const auto& c : cases) {
    // The start state is written straight into the fakes, so that no expansion logic of the rack
    // runs before the step under test.
    for (size_t i = 0; i < sections.size(); ++i) sections[i]->expanded = c.start[i] == '1';
    c.step(*rack);
    EXPECT_EQ(states(), c.after) << c.start;
  }
}

TEST_F(RackTest, ExclusiveNamedAndBitwiseExpansion) {
  rack->setAllExpanded(true);
  EXPECT_EQ(states(), "111");
  rack->expandExclusive(sections[1], true);
  EXPECT_EQ(states(), "010");
  EXPECT_EQ(rack->getExpandedIndex(), 1);
  // Naming no section, or closing the one that is named, opens nothing in its place, so after both
  // calls the rack is fully collapsed.
  rack->expandExclusive(nullptr, true);
  rack->expandExclusive(sections[1], false);
  EXPECT_TRUE(rack->isAllCollapsed());
  // The last argument asks for exclusive expansion. With false, Osc opens beside Amp; with true,
  // Filter closes them both.
  rack->setExpandedByName("Amp", true, false);
  rack->setExpandedByName("Osc", true, false);
  EXPECT_EQ(states(), "101");
  rack->setExpandedByName("Filter", true, true);
  EXPECT_EQ(states(), "010");
  EXPECT_TRUE(rack->isExpandedByName("Filter"));
  EXPECT_FALSE(rack->isExpandedByName("Osc"));
  EXPECT_FALSE(rack->isExpandedByName("Missing"));
  EXPECT_EQ(rack->findExpandView("Missing"), nullptr);
  // An unknown name changes nothing even when exclusive: the search fails before the open section
  // would be closed.
  rack->setExpandedByName("Missing", true, true);
  EXPECT_EQ(states(), "010");
  // Bit i stands for section i, so 0x5, binary 101, opens sections 0 and 2.
  rack->setExpandedStates(0x5);
  EXPECT_EQ(states(), "101");
}

// Each section's state is stored under its persistence name. 0x6 sets bits 1 and 2, so Filter and
// Amp are stored as 1 and Osc as 0.
TEST_F(RackTest, SectionStatesRoundTripThroughAttributes) {
  rack->setExpandedStates(0x6);
  FAttributes stored;
  EXPECT_TRUE(rack->storeAttributes(stored));
  EXPECT_EQ(stored.getInt64("Osc"), 0);
  EXPECT_EQ(stored.getInt64("Filter"), 1);
  EXPECT_EQ(stored.getInt64("Amp"), 1);
  // Turns every section to the opposite of its stored state, so loading has to change all three to
  // reach "011".
  rack->setExpandedStates(0x1);
  EXPECT_TRUE(rack->loadAttributes(stored));
  EXPECT_EQ(states(), "011");
  FAttributes partial;  // a missing state collapses its section
  // Any nonzero number means expanded, not just the 1 that storing writes.
  partial.setInt64("Osc", 7);
  rack->loadAttributes(partial);
  EXPECT_EQ(states(), "100");
}

TEST_F(RackTest, ARemovedSectionStaysInTheListAndAlive) {
  FakeExpandView* removed = sections[2];
  ASSERT_TRUE(rack->removeSubview(removed));
  removed->release();  // the caller's reference goes; the rack's list still holds one
  EXPECT_EQ(rack->countSections(), 3);
  // From a fully collapsed rack, three steps open sections 0, 1 and 2 in turn, so the last step
  // reaches the removed view. Reading it afterwards is valid only because the rack's list keeps it
  // alive.
  rack->expandNext();
  rack->expandNext();
  rack->expandNext();
  EXPECT_TRUE(removed->expanded);
}

// The owner's slots: used ones hold a name; the views it made, by slot.
class SlotOwner final : public URackSlotSource {
 public:
  // All slots start empty, and the length of the list is the slot count that the column sees.
  explicit SlotOwner(int32_t count) : used(static_cast<size_t>(count), false) {}
  int32_t getSlotCount(int32_t tag) override {
    lastTag = tag;
    return static_cast<int32_t>(used.size());
  }
  bool isSlotEmpty(int32_t index, int32_t) override { return !used[static_cast<size_t>(index)]; }
  // Notes the order of creation, which shows which views were really built and which were kept.
  // The slot index becomes the view's name, so slotNames can tell the views apart. The column
  // takes over the new view.
  UView* createSlotView(int32_t index, int32_t) override {
    made.push_back(index);
    auto* v = new UView(URectCoords{0, 0, 40, 10});
    v->setName(std::to_string(index).c_str());
    return v;
  }

  std::vector<bool> used;
  std::vector<int32_t> made;
  int32_t lastTag = -1;
};

std::vector<std::string> slotNames(const UView* column) {
  std::vector<std::string> out;
  for (UView* v : column->getSubviews()) out.push_back(v->getName());
  return out;
}

class SlotColumnTest : public ViewTest {};

// The column shows each slot from 0 up to the last used one and then one empty slot, if the owner
// has one. With only slot 1 of three used, the last used index is 1, so 0, 1 and 2 appear, the gap
// at 0 included. With no slot used, slot 0 alone is the empty one.
TEST_F(SlotColumnTest, ShowsTheUsedSlotsAndOneEmptySlot) {
  const struct {
    std::vector<bool> used;
    std::vector<std::string> shown;
  } cases[] = {
      {{true, true, true, false, false, false, false, false}, {"0", "1", "2", "3"}},
      {{false, false, false}, {"0"}},
      {{false, true, false}, {"0", "1", "2"}},
      {{true, true}, {"0", "1"}},  // no slot left for an empty one
      {{}, {}},
  };
  for (const auto& c : cases) {
    // The owner is declared before the column because the column keeps asking it, and locals are
    // destroyed in reverse order.
    SlotOwner owner(static_cast<int32_t>(c.used.size()));
    owner.used = c.used;
    // The views are built by the constructor itself, without a parent or an explicit update.
    CmRef<URackSlotColumn> column(new URackSlotColumn(URectCoords{0, 0, 10, 10}, 9, &owner));
    EXPECT_EQ(slotNames(column.get()), c.shown) << c.shown.size();
    EXPECT_EQ(owner.lastTag, 9);  // the owner is asked with the column's tag
    EXPECT_STREQ(column->getClassName(), "URowColumn");
  }
}

TEST_F(SlotColumnTest, FollowsSlotsThatEmptyOrFillAndFitsItsParent) {
  SlotOwner owner(8);
  owner.used = {true, true, true, false, false, false, false, false};
  auto* holder = new UView(URectCoords{5, 5, 100, 100});
  window->addSubview(holder);
  auto* column = new URackSlotColumn(URectCoords{0, 0, 10, 10}, 0, &owner);
  holder->addSubview(column);
  // Three used slots and one empty one make four views of 10, so 40 high.
  EXPECT_EQ(text(column->getFrame()), "0 0 40 40");

  // Now slot 1 is the last used, so slot 2 becomes the empty one and the view for slot 3 goes. The
  // holder shrinks with the column to 30 high, from 5 to 35.
  owner.used[2] = false;
  EXPECT_TRUE(column->updateSlot(2));
  EXPECT_THAT(slotNames(column), ElementsAre("0", "1", "2"));
  EXPECT_EQ(text(holder->getFrame()), "5 5 45 35");

  owner.used[4] = true;
  // Cleared so that the list holds only what the next update builds.
  owner.made.clear();
  FMessage update("Update Slot");
  // The message with an index does the work of updateSlot. Filling slot 4 stretches the column to
  // slot 5, and only 3, 4 and 5 are built, because the views for 0 to 2 are still there. Six views
  // make the holder 60 high, from 5 to 65.
  update.setInt("Index", 4);
  EXPECT_EQ(column->handleMessage(update), 1);
  EXPECT_THAT(owner.made, ElementsAre(3, 4, 5));
  EXPECT_THAT(slotNames(column), ElementsAre("0", "1", "2", "3", "4", "5"));
  EXPECT_EQ(text(holder->getFrame()), "5 5 45 65");

  owner.used[7] = true;
  column->updateSlot(7);
  EXPECT_EQ(column->countSubviews(), 8);  // the last slot has no empty one after it

  // Indexes outside 0 to 7 are refused before the owner is asked, whose list has no entry for
  // them.
  for (int32_t bad : {-1, 8}) EXPECT_FALSE(column->updateSlot(bad));
  owner.used.assign(8, false);
  column->updateSlot(7);
  EXPECT_THAT(slotNames(column), ElementsAre("0"));
}

}  // namespace
}  // namespace views_test
