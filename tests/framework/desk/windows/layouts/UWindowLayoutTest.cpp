// Window layouts: capture over the panel and document planes, restore with scaling onto a
// smaller desktop, stacking with maximized and minimized windows, the states' rectangles, and
// the archive form with its byte orders, legacy versions and hostile counts.
#include "framework/desk/windows/layouts/UWindowLayout.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "framework/core/FBinaryArchive.h"
#include "framework/runtime/FMemoryStream.h"
#include "framework/ui/graphics/UPoint.h"
#include "framework/ui/windows/controller/UControllerHooks.h"
#include "tests/framework/desk/windows/layouts/LayoutFixture.h"

namespace {

using namespace layout_test;

using WindowLayouts = LayoutTest;

UPointCoords positionOf(UWindow* window) {
  UPointCoords p;
  window->getPosition(p);
  return p;
}

// Accepts null, so the result of find() can be passed straight in, and a missing window counts as
// not active.
bool isActive(UWindow* window) { return window && (window->getFlags() & UView::kActive) != 0; }

UPointCoords sizeOf(UWindow* window) {
  UPointCoords p;
  window->getSize(p);
  return p;
}

TEST_F(WindowLayouts, ARestoreOnASmallerDesktopScalesPositionsAndTheSizesOfResizableWindows) {
  // This window lacks kResizable, so its state will hold a position but no size.
  doc("Fixed", URectCoords{100, 40, 300, 140}, UWindow::kMaximizable);
  UWindow* big = doc("Big", URectCoords{300, 150, 700, 350});
  const UPointCoords at = positionOf(big);
  ASSERT_EQ(at.x, 300);
  ASSERT_EQ(at.y, 150);
  // captureNewLayout() also notes the current screen size, which a plain capture() leaves at 0.
  // The caller receives a reference and has to release it.
  UWindowLayout* layout = UWindowManager::instance().captureNewLayout(0);
  ASSERT_NE(layout, nullptr);
  EXPECT_EQ(layout->screenWidth, 1280);
  EXPECT_EQ(layout->screenHeight, 1024);
  EXPECT_EQ(layout->countStates(), 2);
  closeAll();

  setScreen(1024, 768);
  // The factory makes the restored windows resizable, which allows "Big" to take its scaled size.
  docs->style = UWindow::kResizable | UWindow::kMaximizable;
  EXPECT_TRUE(UWindowManager::instance().applyLayout(0, layout));
  // The factors are 1024 / 1280 = 0.8 across and 768 / 1024 = 0.75 down, so the size of 400 by 200
  // becomes 320 by 150.
  UWindow* restored = find("Big");
  ASSERT_NE(restored, nullptr);
  EXPECT_EQ(positionOf(restored).x, 240);  // 300 × 0.8
  EXPECT_EQ(positionOf(restored).y, 112);  // 150 × 0.75, truncated
  EXPECT_EQ(sizeOf(restored).x, 320);
  EXPECT_EQ(sizeOf(restored).y, 150);
  // "Fixed" stored no size; its position scales all the same.
  UWindow* fixed = find("Fixed");
  ASSERT_NE(fixed, nullptr);
  // 100 × 0.8 = 80 and 40 × 0.75 = 30.
  EXPECT_EQ(positionOf(fixed).x, 80);
  EXPECT_EQ(positionOf(fixed).y, 30);
  layout->release();
}

TEST_F(WindowLayouts, ANonResizableWindowKeepsItsSizeWhenScaled) {
  // The factory has to make a fixed window too. The style of the restored window decides about
  // scaling, and a resizable one would shrink to 100 by 50.
  docs->style = UWindow::kMaximizable;
  doc("Fixed", URectCoords{100, 40, 300, 140}, UWindow::kMaximizable);
  UWindowLayout* layout = UWindowManager::instance().captureNewLayout(0);
  closeAll();
  setScreen(640, 512);
  ASSERT_TRUE(UWindowManager::instance().applyLayout(0, layout));
  UWindow* fixed = find("Fixed");
  ASSERT_NE(fixed, nullptr);
  // Both factors are 0.5, so (100, 40) moves to (50, 20), while the size stays at the 200 by 100
  // the factory gave it.
  EXPECT_EQ(positionOf(fixed).x, 50);
  EXPECT_EQ(positionOf(fixed).y, 20);
  EXPECT_EQ(sizeOf(fixed).x, 200);
  EXPECT_EQ(sizeOf(fixed).y, 100);
  layout->release();
}

TEST_F(WindowLayouts, OnlyAStoredScreenLargerInOneDimensionScales) {
  struct Case {
    int32_t storedWidth, storedHeight, width, height;
    int32_t x, y;  // where a window stored at (300, 150) lands
  };
  // Scaling starts as soon as the stored screen is larger in one dimension, and then both factors
  // apply. In the third case 300 × 1024 / 1280 = 240, while 150 × 768 / 600 = 192 moves the window
  // down although the stored height was the smaller one.
  const Case cases[] = {
      {800, 600, 1024, 768, 300, 150},   // smaller in both: as stored
      {0, 0, 1024, 768, 300, 150},       // not recorded
      {1280, 600, 1024, 768, 240, 192},  // wider only: both factors apply, 768 / 600 above 1
      {1024, 768, 1024, 768, 300, 150},  // the same size
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.storedWidth) + " x " + std::to_string(c.storedHeight));
    setScreen(1280, 1024);
    doc("Big", URectCoords{300, 150, 500, 250});
    auto* layout = new UWindowLayout("L");
    ASSERT_TRUE(layout->capture(0));
    // The capture runs on the same desktop each time. Overwriting the recorded size makes the
    // layout look as if it came from another screen.
    layout->screenWidth = c.storedWidth;
    layout->screenHeight = c.storedHeight;
    closeAll();
    setScreen(c.width, c.height);
    ASSERT_TRUE(layout->restore(0));
    UWindow* restored = find("Big");
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(positionOf(restored).x, c.x);
    EXPECT_EQ(positionOf(restored).y, c.y);
    layout->release();
    // The next pass has to start without windows, or its capture would pick up this one as well.
    closeAll();
  }
}

TEST_F(WindowLayouts, ALayoutThatWasNeverCapturedRestoresNothing) {
  doc("One", URectCoords{10, 10, 110, 110});
  doc("Two", URectCoords{20, 20, 120, 120});
  UWindowLayout empty("Empty");
  // The refusal comes before any window is closed, so a layout without content can't clear the
  // desktop.
  EXPECT_FALSE(empty.restore(0));
  EXPECT_EQ(titles(documents()), (std::vector<std::string>{"Two", "One"}));
  EXPECT_TRUE(docs->created.empty());
}

TEST_F(WindowLayouts, RestoreClosesTheOtherLayoutWindowsAndStacksByTheCapturedOrder) {
  doc("A", URectCoords{10, 10, 110, 110});
  doc("B", URectCoords{20, 20, 120, 120});
  panel("P", URectCoords{30, 30, 130, 130});
  // Each opened window goes to the front, so the order was B, A. Raising A makes the captured
  // order differ from the order of opening.
  find("A")->toFront();  // documents A, B
  UWindowLayout layout("L");
  ASSERT_TRUE(layout.capture(7));
  ASSERT_EQ(layout.countStates(), 3);
  // Panels first, then the documents, each plane front first.
  EXPECT_EQ(layout.getZOrder(), (std::vector<int32_t>{0, 1, 2}));
  closeAll();
  // This window isn't in the layout, but the factory accepts it as a layout window, so restore()
  // has to close it.
  doc("Stranger", URectCoords{40, 40, 140, 140});

  ASSERT_TRUE(layout.restore(7));
  // The windows are made in state order, which leaves B in front. The restacking that follows
  // brings A back on top and makes it active.
  EXPECT_EQ(docs->created, (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(titles(documents()), (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(titles(panelPlane()), (std::vector<std::string>{"P"}));
  EXPECT_TRUE(isActive(find("A")));
  EXPECT_FALSE(isActive(find("B")));
  EXPECT_EQ(find("Stranger"), nullptr);
  // The flag must be down again after restore(), since other code asks it whether a restore is
  // running.
  EXPECT_FALSE(UWindowManager::instance().isRestoring());
}

TEST_F(WindowLayouts, AMaximizedWindowComesToFrontMaximizedAndNothingElseIsRestacked) {
  doc("A", URectCoords{10, 10, 110, 110});
  doc("B", URectCoords{20, 20, 120, 120});
  UWindow* m = doc("M", URectCoords{30, 30, 130, 130});
  m->maximize(true);
  ASSERT_TRUE(m->isMaximized());
  UWindowLayout layout("L");
  ASSERT_TRUE(layout.capture(0));
  closeAll();

  // The making alone leaves A, B, M from front to back, and raising M gives M, A, B. A full
  // restack by the captured order would have given M, B, A, so the result shows that it is
  // skipped.
  ASSERT_TRUE(layout.restore(0));
  ASSERT_NE(find("M"), nullptr);
  EXPECT_TRUE(find("M")->isMaximized());
  // Made in state order M, B, A (each new one in front), then only M raised.
  EXPECT_EQ(titles(documents()), (std::vector<std::string>{"M", "A", "B"}));
}

TEST_F(WindowLayouts, MinimizedWindowsStayOutOfTheStackingOrder) {
  UWindow* a = doc("A", URectCoords{10, 10, 110, 110});
  doc("B", URectCoords{20, 20, 120, 120});
  // A is raised first, so that it heads the plane when it is minimized and a plain restack would
  // put it back in front of B.
  a->toFront();
  a->minimize(true);
  ASSERT_TRUE(a->isMinimized());
  UWindowLayout layout("L");
  ASSERT_TRUE(layout.capture(0));
  closeAll();

  ASSERT_TRUE(layout.restore(0));
  ASSERT_NE(find("A"), nullptr);
  EXPECT_TRUE(find("A")->isMinimized());
  // Restacking A, B would leave A in front; B alone is raised and made active.
  EXPECT_EQ(documents()->getFront(), find("B"));
  // The front window that isn't minimized becomes the active one.
  EXPECT_TRUE(isActive(find("B")));
}

TEST_F(WindowLayouts, AStateThatCannotBeStoredOrRestoredIsLeftOut) {
  doc("Kept", URectCoords{10, 10, 110, 110});
  doc("Refused", URectCoords{20, 20, 120, 120});
  panel("Orphan", URectCoords{30, 30, 130, 130});
  // The factory refuses this title, so the capture goes on without that window and still succeeds.
  docs->refuse = "Refused";
  UWindowLayout layout("L");
  ASSERT_TRUE(layout.capture(0));
  ASSERT_EQ(layout.countStates(), 2);
  // The indexes count stored states only: the panel is 0 and "Kept" is 1, with no gap for the
  // refused window.
  EXPECT_EQ(layout.getZOrder(), (std::vector<int32_t>{0, 1}));
  closeAll();
  // The panels' factory is gone: its state and z-order entry are skipped, the rest restores.
  UWindowManager::instance().removeFactory(panels);
  // A state without a factory isn't an error, so restore() still reports success.
  ASSERT_TRUE(layout.restore(0));
  EXPECT_EQ(titles(documents()), (std::vector<std::string>{"Kept"}));
  EXPECT_TRUE(titles(panelPlane()).empty());
}

TEST_F(WindowLayouts, AStateWithoutSizeCountsAsTenByTenAndMinimizedOnesHaveNoRectangle) {
  struct Case {
    bool position, size, minimized;
    bool found;
    URectCoords rect;
  };
  // The rectangle is the position plus the size: (5, 6) with 100 by 50 ends at (105, 56), and
  // without a size at (15, 16). Without a position, or when minimized, there is no rectangle.
  const Case cases[] = {
      {true, true, false, true, URectCoords{5, 6, 105, 56}},
      {true, false, false, true, URectCoords{5, 6, 15, 16}},
      {true, true, true, false, URectCoords{}},
      {false, true, false, false, URectCoords{}},
  };
  for (const Case& c : cases) {
    FAttributes form;
    form.setString("Factory ID", "Doc");
    auto* state = new FAttributes;
    if (c.position) state->storeObject("Position", UPoint(5, 6));
    if (c.size) state->storeObject("Size", UPoint(100, 50));
    if (c.minimized) state->setInt64("Minimized", 1);
    // The form takes over the nested set through kOwned, so the test doesn't release it.
    form.setObject("State", state, FAttributes::kOwned);
    UWindowState windowState;
    windowState.loadAttributes(form);
    URectCoords rect;
    CmStr id;
    EXPECT_EQ(windowState.getWindowRect(rect, id), c.found);
    // The factory id is filled in even when no rectangle is found.
    EXPECT_STREQ(id.text(), "Doc");
    if (c.found) {
      EXPECT_TRUE(rect.isEqual(c.rect)) << rect.left << "," << rect.top << "," << rect.right << "," << rect.bottom;
    }
  }
  UWindowState bare("Doc");
  URectCoords rect;
  CmStr id;
  // A state that was never filled has no attributes to read, and the call has to cope with that
  // and answer false.
  EXPECT_FALSE(bare.getWindowRect(rect, id));
}

TEST_F(WindowLayouts, ScalingAWindowWhoseStateHasNoSizeMovesItAndScalesItsOwnSizeOnlyWhenResizable) {
  FAttributes form;
  auto* state = new FAttributes;
  state->storeObject("Position", UPoint(100, 200));
  form.setObject("State", state, FAttributes::kOwned);
  UWindowState windowState;
  windowState.loadAttributes(form);
  // Both windows stand at (0, 0), so a position of 50 can only come from the stored (100, 200)
  // times 0.5 and 0.25.
  UWindow* resizable = doc("R", URectCoords{0, 0, 200, 100});
  UWindow* fixed = doc("F", URectCoords{0, 0, 200, 100}, 0);
  for (UWindow* w : {resizable, fixed}) UWindowLayout::scaleWindow(*w, windowState, 0.5, 0.25);
  EXPECT_EQ(positionOf(resizable).x, 50);
  EXPECT_EQ(positionOf(resizable).y, 50);
  // With no stored size the window's present one is scaled: 200 × 0.5 = 100 and 100 × 0.25 = 25.
  EXPECT_EQ(sizeOf(resizable).x, 100);
  EXPECT_EQ(sizeOf(resizable).y, 25);
  EXPECT_EQ(positionOf(fixed).x, 50);
  EXPECT_EQ(sizeOf(fixed).x, 200);
  EXPECT_EQ(sizeOf(fixed).y, 100);
}

TEST_F(WindowLayouts, TheAttributeFormKeepsEveryFieldAndLoadingMarksTheLayoutCaptured) {
  doc("A", URectCoords{10, 10, 110, 110});
  // The captured bit isn't passed here; capture() adds it to the flags given.
  UWindowLayout layout("Work", UWindowLayout::kWorkspace | UWindowLayout::kLocked);
  ASSERT_TRUE(layout.capture(0));
  layout.id = 4;
  layout.screenWidth = 1280;
  layout.screenHeight = 1024;
  FAttributes form;
  ASSERT_TRUE(layout.storeAttributes(form));
  EXPECT_EQ(form.getInt64("Locked"), 1);
  UWindowLayout back;
  // A different id beforehand shows that loading really replaces it.
  back.id = 9;
  ASSERT_TRUE(back.loadAttributes(form));
  EXPECT_STREQ(back.getName().text(), "Work");
  EXPECT_EQ(back.id, 4);
  EXPECT_TRUE(back.isCaptured());
  EXPECT_TRUE(back.isLocked());
  EXPECT_EQ(back.screenWidth, 1280);
  EXPECT_EQ(back.countStates(), 1);
  EXPECT_STREQ(back.stateAt(0)->getFactoryId().text(), "Doc");
  EXPECT_EQ(back.getZOrder(), layout.getZOrder());

  FAttributes bare;
  bare.setString("Name", "Old");
  // Loading replaces the former content and doesn't merge: the lock, the screen size and the
  // states fall back to empty when their entries are absent. Only the id stays.
  back.loadAttributes(bare);
  EXPECT_EQ(back.id, 4);  // absent: unchanged
  EXPECT_FALSE(back.isLocked());
  EXPECT_EQ(back.screenWidth, 0);
  EXPECT_EQ(back.countStates(), 0);
  EXPECT_TRUE(back.isCaptured());
}

TEST_F(WindowLayouts, ApplyingALayoutToOneWindowGivesItTheFirstStateOfItsFactory) {
  doc("A", URectCoords{120, 80, 320, 180});
  UWindowLayout* layout = UWindowManager::instance().captureNewLayout(0);
  closeAll();
  // The factory now returns the waiting window, so the stored state is applied to it and no new
  // window is made.
  docs->takeRemembered = true;
  // The window isn't opened here; applyLayoutToWindow() does that, with or without a layout.
  UWindow* opening = new UDocWindow(URectCoords{0, 0, 200, 100}, UWindow::kResizable, "New");
  EXPECT_TRUE(UWindowManager::instance().applyLayoutToWindow(*opening, 0, layout));
  EXPECT_EQ(positionOf(opening).x, 120);
  EXPECT_EQ(positionOf(opening).y, 80);
  EXPECT_TRUE(opening->isVisible());
  // The remembered window is set only during the call. Left behind, it could turn up in a later
  // restore.
  EXPECT_EQ(UWindowManager::instance().getRememberedWindow(), nullptr);
  // Without a layout the window opens as it is.
  UWindow* plain = new UDocWindow(URectCoords{5, 5, 105, 105}, UWindow::kResizable, "Plain");
  // The answer false means that no layout was applied, not that the window failed to open.
  EXPECT_FALSE(UWindowManager::instance().applyLayoutToWindow(*plain, 0, nullptr));
  EXPECT_TRUE(plain->isVisible());
  EXPECT_EQ(documents()->getFront(), plain);
  EXPECT_FALSE(UWindowManager::instance().isWorkspaceOperation());
  layout->release();
}

// --- The archive form ---------------------------------------------------------------------------

class Bytes {
 public:
  // Builds the expected bytes by hand, independent of the archive code, so that a mistake made in
  // both reading and writing can't hide itself.
  explicit Bytes(bool bigEndian) : big(bigEndian) {}
  Bytes& i32(int32_t v) { return put(static_cast<uint32_t>(v), 4); }
  Bytes& i16(int16_t v) { return put(static_cast<uint16_t>(v), 2); }
  // A string is its length with the closing zero counted, then the characters, then the zero. "Ws"
  // becomes the count 3 and three bytes.
  Bytes& text(const char* t) {
    const std::string s(t);
    i32(static_cast<int32_t>(s.size() + 1));
    for (char c : s) data.push_back(static_cast<uint8_t>(c));
    data.push_back(0);
    return *this;
  }
  // Appends bytes that are already encoded, so they must have been made in the same byte order.
  Bytes& raw(const std::vector<uint8_t>& more) {
    data.insert(data.end(), more.begin(), more.end());
    return *this;
  }
  std::vector<uint8_t> data;

 private:
  Bytes& put(uint32_t v, int width) {
    for (int i = 0; i < width; ++i) {
      // Big-endian sends the highest byte first: for width 4 the shifts are 24, 16, 8, 0, and for
      // little-endian 0, 8, 16, 24. The value 0x0400 thus becomes 00 00 04 00 or 00 04 00 00.
      const int shift = big ? 8 * (width - 1 - i) : 8 * i;
      data.push_back(static_cast<uint8_t>(v >> shift));
    }
    return *this;
  }
  bool big;
};

std::vector<uint8_t> written(const UWindowLayout& layout, bool bigEndian) {
  FMemoryStream stream;
  // The byte order has to be set on the stream before anything is written.
  stream.byteOrder = bigEndian ? 1 : 0;
  FObjectArchive archive(&stream, true);
  EXPECT_TRUE(layout.storeToArchive(archive));
  return std::vector<uint8_t>(stream.getBuffer(), stream.getBuffer() + stream.getSize());
}

// Reads `bytes` into `layout`; true when the load succeeded.
bool readInto(UWindowLayout& layout, const std::vector<uint8_t>& bytes, bool bigEndian) {
  FMemoryStream stream;
  stream.byteOrder = bigEndian ? 1 : 0;
  stream.write(bytes.data(), static_cast<int64_t>(bytes.size()));
  // Writing leaves the position at the end, so without the rewind the load would find no data.
  stream.rewind();
  FObjectArchive archive(&stream, false);
  return layout.loadFromArchive(archive);
}

// The attribute archive of one window state, as the attribute set writes it.
std::vector<uint8_t> stateBytes(const UWindowState& state, bool bigEndian) {
  // The state's bytes come from the attribute set's own writer. The tests below therefore fix only
  // the layout's framing around them, not the encoding of the attributes.
  FAttributes form;
  state.storeAttributes(form);
  FMemoryStream stream;
  stream.byteOrder = bigEndian ? 1 : 0;
  FObjectArchive archive(&stream, true);
  EXPECT_TRUE(form.storeToArchive(archive));
  return std::vector<uint8_t>(stream.getBuffer(), stream.getBuffer() + stream.getSize());
}

TEST_F(WindowLayouts, VersionFiveIsWrittenInTheStreamsByteOrder) {
  for (bool big : {false, true}) {
    SCOPED_TRACE(big ? "big-endian" : "little-endian");
    // The two flags together make the 0x6 expected below.
    UWindowLayout empty("Ws", UWindowLayout::kCaptured | UWindowLayout::kWorkspace);
    empty.screenWidth = 1280;
    empty.screenHeight = 0x0400;
    // The order is version, name, number of states, the states, number of z-order entries, the
    // entries, 16-bit flags, screen width and height. An empty layout still writes both counts as
    // zero.
    const std::vector<uint8_t> golden =
        Bytes(big).i32(5).text("Ws").i32(0).i32(0).i16(0x6).i32(1280).i32(1024).data;
    EXPECT_EQ(written(empty, big), golden);

    doc("A", URectCoords{10, 10, 110, 110});
    doc("B", URectCoords{20, 20, 120, 120});
    UWindowLayout two("Two");
    // A plain capture() records no screen size, so the expected bytes end in two zeros. The flags
    // hold only the captured bit, 0x2.
    ASSERT_TRUE(two.capture(0));
    const std::vector<uint8_t> expected = Bytes(big)
                                              .i32(5)
                                              .text("Two")
                                              .i32(2)
                                              .raw(stateBytes(*two.stateAt(0), big))
                                              .raw(stateBytes(*two.stateAt(1), big))
                                              .i32(2)
                                              .i32(0)
                                              .i32(1)
                                              .i16(0x2)
                                              .i32(0)
                                              .i32(0)
                                              .data;
    EXPECT_EQ(written(two, big), expected);
    UWindowLayout back;
    ASSERT_TRUE(readInto(back, expected, big));
    EXPECT_STREQ(back.getName().text(), "Two");
    ASSERT_EQ(back.countStates(), 2);
    // B was opened last and is in front, so it is state 0 and A is state 1.
    EXPECT_STREQ(back.stateAt(1)->getState()->getString("Title"), "A");
    EXPECT_EQ(back.getZOrder(), (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(back.flags, UWindowLayout::kCaptured);
    // Without this the second pass would capture four windows instead of two.
    closeAll();
  }
}

TEST_F(WindowLayouts, VersionFourAndTheLegacyVersionsLoad) {
  // An old state is the factory id, a byte count and that many opaque bytes, not an attribute
  // archive.
  const std::vector<uint8_t> legacyState = Bytes(false).text("Doc").i32(3).raw({1, 2, 3}).data;
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    uint16_t flags;
    int32_t states, zEntries, width;
  };
  // Version 4 lacks the screen size. Version 3 has an extra 16-bit number before the name, which
  // version 2 does without. Version 1 has no flags and counts as captured, 0x2. Version 0 ends
  // after the states, so it loads with flags 0 and no z-order.
  const Case cases[] = {
      {"version 4", Bytes(false).i32(4).text("Four").i32(0).i32(0).i16(0xA).data, 0xA, 0, 0, 0},
      {"version 3", Bytes(false).i32(3).i16(77).text("Three").i32(1).raw(legacyState).i32(1).i32(0).i16(0x6).data, 0x6, 1, 1, 0},
      {"version 2", Bytes(false).i32(2).text("Two").i32(1).raw(legacyState).i32(0).i16(0x2).data, 0x2, 1, 0, 0},
      {"version 1", Bytes(false).i32(1).text("One").i32(1).raw(legacyState).i32(1).i32(0).data, 0x2, 1, 1, 0},
      {"version 0", Bytes(false).i32(0).text("Zero").i32(2).raw(legacyState).raw(legacyState).data, 0x0, 2, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UWindowLayout layout;
    layout.screenWidth = 0;
    ASSERT_TRUE(readInto(layout, c.bytes, false));
    EXPECT_EQ(layout.flags, c.flags);
    EXPECT_EQ(layout.countStates(), c.states);
    EXPECT_EQ(static_cast<int32_t>(layout.getZOrder().size()), c.zEntries);
    EXPECT_EQ(layout.screenWidth, c.width);
    if (c.states > 0) {
      EXPECT_STREQ(layout.stateAt(0)->getFactoryId().text(), "Doc");
      ASSERT_NE(layout.stateAt(0)->getLegacyBytes(), nullptr);
      EXPECT_EQ(layout.stateAt(0)->getLegacyBytes()->getSize(), 3);
      // Legacy bytes are kept, never restored from.
      EXPECT_EQ(layout.stateAt(0)->getState(), nullptr);
    }
  }
}

TEST_F(WindowLayouts, HostileCountsFailAndAListKeepsTheLayoutsReadBefore) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  // Counts are checked before they are trusted to size or index anything: 1001 states, a negative
  // number, or one z-order entry for zero states end the load. So does a state that announces 8
  // bytes when only 2 follow.
  const Case cases[] = {
      {"1001 states", Bytes(false).i32(5).text("N").i32(1001).data},
      {"negative states", Bytes(false).i32(5).text("N").i32(-1).data},
      {"z-order longer than the states", Bytes(false).i32(5).text("Z").i32(0).i32(1).i32(0).i16(0).i32(0).i32(0).data},
      {"legacy 1001 states", Bytes(false).i32(2).text("N").i32(1001).data},
      {"legacy state above 0xFFFFF bytes", Bytes(false).i32(2).text("N").i32(1).text("Doc").i32(0x100000).data},
      {"legacy state shorter than its count", Bytes(false).i32(2).text("N").i32(1).text("Doc").i32(8).raw({1, 2}).data},
      {"unknown version", Bytes(false).i32(6).text("N").data},
      {"cut short", Bytes(false).i32(5).text("N").i32(0).data},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UWindowLayout layout;
    EXPECT_FALSE(readInto(layout, c.bytes, false));
  }

  UWindowLayout good("Good", UWindowLayout::kCaptured);
  FMemoryStream stream;
  FObjectArchive out(&stream, true);
  // A list begins with a 32-bit 0 and then its number of layouts, here three: a good one, a bad
  // one and another good one.
  ASSERT_TRUE(stream.writeInt32(0) && stream.writeInt32(3));
  ASSERT_TRUE(good.storeToArchive(out));
  const std::vector<uint8_t> bad = Bytes(false).i32(5).text("Bad").i32(1001).data;
  stream.write(bad.data(), static_cast<int64_t>(bad.size()));
  ASSERT_TRUE(good.storeToArchive(out));
  stream.rewind();
  FObjectArchive in(&stream, false);
  std::vector<UWindowLayout*> list;
  // Loading stops at the bad entry, because the start of the next one can't be known, so the third
  // layout is never reached. The caller has to release the entries in the list even after a
  // failure.
  EXPECT_FALSE(UWindowLayout::loadList(in, list));
  ASSERT_EQ(list.size(), 1u);
  EXPECT_STREQ(list[0]->getName().text(), "Good");
  for (UWindowLayout* l : list) l->release();
  // The list is used again at the end, where it has to be empty beforehand.
  list.clear();

  // A list and a position: that entry, with a reference of its own.
  FMemoryStream chosen;
  FObjectArchive chosenOut(&chosen, true);
  UWindowLayout second("Second", UWindowLayout::kCaptured);
  ASSERT_TRUE(UWindowLayout::storeList(chosenOut, {&good, &second}));
  // The position after the list counts from zero, so 1 picks "Second".
  chosen.writeInt32(1);
  UWindowLayout::storeList(chosenOut, {&good});
  chosen.writeInt32(5);
  chosen.rewind();
  FObjectArchive chosenIn(&chosen, false);
  UWindowLayout* read = UWindowManager::instance().readLayoutFromArchive(chosenIn);
  ASSERT_NE(read, nullptr);
  EXPECT_STREQ(read->getName().text(), "Second");
  // A count of one means that the temporary list has let go of its references and only the
  // caller's is left.
  EXPECT_EQ(read->getRefCount(), 1);
  read->release();
  // The first call read its list and position to the end, so this one starts at the second list. A
  // position outside the list gives null and no other entry in its place.
  EXPECT_EQ(UWindowManager::instance().readLayoutFromArchive(chosenIn), nullptr);  // position 5 of 1

  // -1 says there is no list at all.
  FMemoryStream none;
  none.writeInt32(-1);
  none.rewind();
  FObjectArchive noneIn(&none, false);
  // The marker −1 counts as a successful load with no layouts, unlike the damaged list above.
  EXPECT_TRUE(UWindowLayout::loadList(noneIn, list));
  EXPECT_TRUE(list.empty());
}

TEST_F(WindowLayouts, TheControllerSeesTheRestoringFlagWhileALayoutIsApplied) {
  struct Watching final : public UWindowFactory {
    CmObject* clone() const override { return nullptr; }
    const char* getFactoryId() const override { return "Watch"; }
    // Matches by title and copes with a window that has no name.
    bool ownsWindow(UWindow& window) override { return window.getName() && std::string(window.getName()) == "W"; }
    bool isLayoutWindow(UWindow*, int32_t) override { return true; }
    UWindow* createWindow(int32_t) override {
      // The factory is called from inside restore(), which makes this the place where the flag can
      // be seen raised.
      sawRestoring = UControllerHooks::get().isRestoringLayout();
      auto* w = new UDocWindow(URectCoords{0, 0, 100, 100}, 0, "W");
      w->setTitle("W");
      return w;
    }
    bool sawRestoring = false;
  };
  // With the document factory out of the way, "W" can only be matched by the new factory. The
  // fixture still holds its reference to `docs` and releases it later.
  UWindowManager::instance().removeFactory(docs);
  auto* watching = new Watching;
  doc("W", URectCoords{0, 0, 100, 100});
  UWindowLayout layout("L");
  ASSERT_TRUE(layout.capture(0));
  closeAll();
  // The flag is checked before and after as well, so a flag that was simply stuck at true would
  // fail the test.
  EXPECT_FALSE(UControllerHooks::get().isRestoringLayout());
  ASSERT_TRUE(layout.restore(0));
  EXPECT_TRUE(watching->sawRestoring);
  EXPECT_FALSE(UControllerHooks::get().isRestoringLayout());
  watching->release();
}

}  // namespace
