// Type-ahead over a client of named items, on the controller's fake clock: where the search
// starts, how the prefix grows, when it is forgotten and which keys end it.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/core/FMessage.h"
#include "framework/ui/views/tree/UKeyCode.h"
#include "framework/ui/widgets/UKeySelector.h"
#include "framework/ui/windows/controller/UController.h"
#include "platform/ui/Headless.h"
#include "platform/ui/Window.h"

namespace {

namespace ui = plat::ui;
namespace hl = plat::ui::headless;

struct NamedItemsCursor final : KeySelectorCursor {
  explicit NamedItemsCursor(int32_t* live) : live(live) { ++*live; }
  ~NamedItemsCursor() override { --*live; }
  int32_t* live;
  int32_t at = 0;
};

// Items by name with a focus item; counts its cursors so a leaked or doubly freed one shows.
class NamedItems final : public KeySelectorClient {
 public:
  explicit NamedItems(std::vector<std::string> names, int32_t focus = 0) : names(std::move(names)), focus(focus) {}
  const char* firstItem(int32_t& index, KeySelectorCursor*& cursor) override {
    if (names.empty()) return nullptr;
    auto* own = new NamedItemsCursor(&liveCursors);
    own->at = focus < 0 ? 0 : focus;
    index = own->at;
    cursor = own;
    return names[static_cast<size_t>(own->at)].c_str();
  }
  const char* nextItem(int32_t& index, KeySelectorCursor* cursor) override {
    auto* own = static_cast<NamedItemsCursor*>(cursor);
    own->at = (own->at + 1) % static_cast<int32_t>(names.size());
    index = own->at;
    ++steps;
    return names[static_cast<size_t>(own->at)].c_str();
  }
  void selectItem(int32_t index, KeySelectorCursor* cursor) override {
    auto* own = static_cast<NamedItemsCursor*>(cursor);
    if (index >= 0) focus = own->at;
    delete own;
  }
  std::string focusName() const { return names[static_cast<size_t>(focus)]; }

  std::vector<std::string> names;
  int32_t focus;
  int32_t liveCursors = 0;
  int32_t steps = 0;
};

class KeySelectorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ui::init(ui::BackendKind::Headless));
    controller = std::make_unique<UController>(UController::kApplicationMode);
    ui::killTimer(controller->getFrameWindow(), UController::kIdleTimerId);
    hl::setTickCount(5000);
  }
  void TearDown() override {
    controller.reset();
    ui::shutdown();
  }
  static UKeyCode letter(char c, uint8_t modifiers = 0) {
    const auto upper = static_cast<uint8_t>(c >= 'a' && c <= 'z' ? c - 32 : c);
    return UKeyCode(static_cast<uint8_t>(c), static_cast<uint8_t>(upper + UKeyCode::kCharacterKeyOffset), modifiers);
  }
  std::unique_ptr<UController> controller;
};

// One key of a script: the fake time passed before it (with an idle pass when asked), the key,
// whether it was used and the focus item after it.
struct TypedKey {
  uint32_t waitMs;
  bool idleFirst;
  UKeyCode key;
  bool used;
  const char* focus;
};

TEST_F(KeySelectorTest, TypedLettersWalkTheItemsAndThePrefixLastsASecond) {
  const UKeyCode b = letter('b'), e = letter('e'), ctrlE = letter('e', UKeyCode::kCtrl);
  const UKeyCode shiftB(static_cast<uint8_t>('B'), static_cast<uint8_t>('B' + UKeyCode::kCharacterKeyOffset), UKeyCode::kShift);
  const UKeyCode down(0, UKeyCode::kDownArrow, 0);
  const TypedKey script[] = {
      {0, false, b, true, "Bell"},                // the search starts after the current item
      {100, false, e, true, "Bell"},              // "be" is the current item: kept
      {0, false, e, false, "Bell"},               // no "bee": not used, the prefix stays "be"
      {900, true, letter('l'), true, "Bell"},     // a second after the last find: still "be", now "bel"
      {1001, true, b, true, "Banjo"},             // over a second: fresh, from the item after Bell
      {0, false, ctrlE, false, "Banjo"},          // Ctrl ends the prefix and leaves the key to others
      {0, false, b, true, "Bass"},                // so "b" searches afresh, wrapping past the end
      {0, false, down, false, "Bass"},            // any other key ends it too
      {0, false, shiftB, true, "Bell"},           // a capital with Shift is its lower-case letter
      {0, false, letter('x'), false, "Bell"},     // "bx" finds nothing
      {1001, false, letter('d'), true, "Drum"},   // a prefix whose idle round did not come is as old
  };
  NamedItems items({"Bass", "Bell", "Banjo", "Drum"});
  UKeySelector selector(&items);
  int row = 0;
  for (const TypedKey& step : script) {
    if (step.waitMs) hl::setTickCount(static_cast<uint32_t>(hl::now()) + step.waitMs);
    if (step.idleFirst) controller->onIdle(false);
    EXPECT_EQ(selector.keyDown(step.key), step.used) << "row " << row;
    EXPECT_EQ(items.focusName(), step.focus) << "row " << row;
    EXPECT_EQ(items.liveCursors, 0) << "row " << row;
    ++row;
  }
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(selector.getPrefix()), static_cast<size_t>(selector.getPrefixLength())), "d");
}

TEST_F(KeySelectorTest, KeysThatFindNothingAreNotUsed) {
  struct Case {
    std::vector<std::string> names;
    int32_t focus;
    UKeyCode key;
    bool used;
    int32_t focusAfter;
  };
  const Case cases[] = {
      {{"Bass"}, 0, letter('b'), false, 0},                             // the walk comes back to itself
      {{}, 0, letter('b'), false, 0},                                   // no items
      {{"Bass", "Bell"}, 0, UKeyCode(13, UKeyCode::kReturn, 0), false, 0},  // not printable
      {{"\xC3\x89" "clair", "Apple"}, 1, UKeyCode(0xC9, 0, 0), true, 0},    // Latin-1 key, UTF-8 name
      {{"\xC3\x89" "clair", "Apple"}, 1, UKeyCode(0xE9, 0, 0), false, 1},   // only ASCII letters fold
      {{"Bass", "Bell"}, 0, letter('b', UKeyCode::kAlt), false, 0},
  };
  int row = 0;
  for (const Case& c : cases) {
    NamedItems items(c.names, c.focus);
    UKeySelector selector(&items);
    EXPECT_EQ(selector.keyDown(c.key), c.used) << "case " << row;
    EXPECT_EQ(items.focus, c.focusAfter) << "case " << row;
    EXPECT_EQ(items.liveCursors, 0) << "case " << row;
    EXPECT_EQ(selector.isCollecting(), c.used) << "case " << row;
    ++row;
  }
  UKeySelector orphan;
  EXPECT_FALSE(orphan.keyDown(letter('b')));
}

TEST_F(KeySelectorTest, ASelectorGoneWhileCollectingIsOffTheIdleListAndACopyForgetsOnTime) {
  NamedItems items({"Bass", "Bell", "Drum"});
  auto* gone = new UKeySelector(&items);
  ASSERT_TRUE(gone->keyDown(letter('d')));
  UKeySelector copy(*gone);
  gone->release();
  controller->onIdle(false);  // would reach the freed selector if it were still listed
  EXPECT_TRUE(copy.isCollecting());
  hl::setTickCount(static_cast<uint32_t>(hl::now()) + 1001);
  controller->onIdle(false);
  EXPECT_FALSE(copy.isCollecting());
  EXPECT_EQ(copy.getPrefixLength(), 0);
  FMessage other("Timer");
  EXPECT_EQ(copy.handleMessage(other), 0);
}
}  // namespace
