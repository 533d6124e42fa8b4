// Drag and drop: a scripted drag between two windows, Escape, refusing targets, drops from
// another program as CF_HDROP, and the file-list layout itself.
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "platform/ui/DragDrop.h"
#include "tests/platform/ui/HeadlessFixture.h"

namespace ui_test {
namespace {

// A target that logs what it hears and answers `answer` (all it is offered when unset).
struct RecordingTarget : DropTarget {
  // Keeps the effect as it came in, recorded before the target puts its own answer there, so tests
  // can check what the drag offered.
  struct Event {
    std::string what;
    uint32_t keyState;
    uint32_t effectIn;
  };
  std::vector<Event> events;
  std::optional<uint32_t> answer;
  std::string droppedText;
  std::string droppedFiles;

  HRESULT dragEnter(DataObject& data, uint32_t keys, Point, uint32_t& effect) override {
    events.push_back({"enter", keys, effect});
    // Read on entry, which shows that the data can be used before the drop.
    if (data.queryGetData(CF_TEXT)) droppedText = data.getData(CF_TEXT).value_or("");
    if (answer) effect = *answer;
    return S_OK;
  }
  HRESULT dragOver(uint32_t keys, Point, uint32_t& effect) override {
    events.push_back({"over", keys, effect});
    if (answer) effect = *answer;
    return S_OK;
  }
  HRESULT dragLeave() override {
    events.push_back({"leave", 0, 0});
    return S_OK;
  }
  // Leaves the effect alone, so the drag ends with the effect that was passed in, even when an
  // answer is set.
  HRESULT drop(DataObject& data, uint32_t keys, Point, uint32_t& effect) override {
    events.push_back({"drop", keys, effect});
    droppedFiles = data.getData(CF_HDROP).value_or("");
    return S_OK;
  }
  // Folds repeats of the same event into one, so enter, over, over, drop reads as enter, over,
  // drop. Tests then don't depend on how many moves the loop delivers.
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const Event& e : events) {
      if (out.empty() || out.back() != e.what) out.push_back(e.what);
    }
    return out;
  }
};

// A drag runs inside doDragDrop, which has a loop of its own and returns once the drag is dropped
// or cancelled. Tests therefore queue the moves, keys and releases first and afterwards compare
// the target's log with the result and the final effect. Points left of x 200 lie in the source
// window. The target child covers 350 to 550 by 50 to 250 on the screen, so 400, 100 is over it.
// Drops from another program take the same target through pump() instead.
class DragDrop : public HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    source = topLevel(Rect{0, 0, 200, 200});
    targetTop = topLevel(Rect{300, 0, 600, 300});
    targetChild = child(targetTop, Rect{50, 50, 250, 250});
    ASSERT_EQ(registerDragDrop(targetChild, &target), S_OK);
    // The length of 8 takes in the closing zero, which a plain literal would lose.
    data.setData(CF_TEXT, std::string("dragged\0", 8));
  }
  void TearDown() override {
    // The target is a member of the fixture, so its registration has to end before the fixture
    // does.
    revokeDragDrop(targetChild);
    HeadlessTest::TearDown();
  }
  // Holds the button down in the source, then lets the loop meet what `script` schedules.
  HRESULT dragWith(const std::function<void()>& script, uint32_t allowed, uint32_t* effect) {
    headless::moveTo(Point{50, 50});
    headless::press();
    // Delivers the press before the drag starts, so that the button counts as held. The script
    // must run after this, or its input would be used up here.
    pump();
    script();
    return doDragDrop(data, nullptr, allowed, effect);
  }
  Hwnd source, targetTop, targetChild;
  RecordingTarget target;
  DataObject data;
};

TEST_F(DragDrop, ADragBetweenWindowsEntersGoesOverAndDropsWithCopyUnderControl) {
  // A value that is no expected result, so the check below proves that the call wrote the effect.
  uint32_t effect = 99;
  const HRESULT r = dragWith(
      [] {
        headless::moveTo(Point{100, 100});
        headless::moveTo(Point{400, 100});
        headless::moveTo(Point{410, 110});
        headless::keyDown(VK_CONTROL);
        headless::moveTo(Point{420, 120});
        // Control is still down at the release, and that decides for a copy. Letting go of the key
        // first would change the effect.
        headless::release();
        headless::keyUp(VK_CONTROL);
      },
      DROPEFFECT_COPY | DROPEFFECT_MOVE, &effect);
  EXPECT_EQ(r, DRAGDROP_S_DROP);
  EXPECT_EQ(effect, DROPEFFECT_COPY);
  EXPECT_EQ(target.names(), (std::vector<std::string>{"enter", "over", "drop"}));
  EXPECT_EQ(target.droppedText, std::string("dragged\0", 8));
  EXPECT_TRUE(target.events.front().keyState & MK_LBUTTON);
  EXPECT_FALSE(target.events.front().keyState & MK_CONTROL);
  EXPECT_EQ(target.events.front().effectIn, DROPEFFECT_COPY | DROPEFFECT_MOVE);
  EXPECT_TRUE(target.events.back().keyState & MK_CONTROL);
  // The button is already up when the drop arrives, so its flag is missing there although it was
  // set on entry.
  EXPECT_FALSE(target.events.back().keyState & MK_LBUTTON);
  // By now the effects on offer are narrowed to the one that the keys choose, while the entry
  // still offered both.
  EXPECT_EQ(target.events.back().effectIn, DROPEFFECT_COPY);
  // The drag takes the mouse capture and must give it back.
  EXPECT_FALSE(getCapture());
}

TEST_F(DragDrop, WithoutKeysTheDropMovesAndLeavingTellsTheTarget) {
  uint32_t effect = 0;
  dragWith(
      [] {
        headless::moveTo(Point{400, 100});
        headless::moveTo(Point{100, 100});  // back over the source: the target hears leave
        headless::moveTo(Point{400, 100});
        headless::release();
      },
      DROPEFFECT_COPY | DROPEFFECT_MOVE, &effect);
  // With both effects allowed and no key held, move wins over copy.
  EXPECT_EQ(effect, DROPEFFECT_MOVE);
  // No over appears, because each visit to the target consists of a single move.
  EXPECT_EQ(target.names(), (std::vector<std::string>{"enter", "leave", "enter", "drop"}));
}

TEST_F(DragDrop, EscapeCancelsWithLeaveAndARefusingTargetGetsNoDrop) {
  uint32_t effect = 99;
  EXPECT_EQ(dragWith(
                [] {
                  headless::moveTo(Point{400, 100});
                  headless::moveTo(Point{410, 100});
                  headless::key(VK_ESCAPE);
                  // The drag has ended by then. This release brings the button up again, and the
                  // pump() after the checks takes it out of the queue.
                  headless::release();
                },
                DROPEFFECT_COPY, &effect),
            DRAGDROP_S_CANCEL);
  EXPECT_EQ(effect, DROPEFFECT_NONE);
  EXPECT_EQ(target.names(), (std::vector<std::string>{"enter", "over", "leave"}));
  pump();

  target.events.clear();
  // Refusing every effect turns the release into a leave and a cancel, so the target sees no drop.
  target.answer = DROPEFFECT_NONE;
  EXPECT_EQ(dragWith(
                [] {
                  headless::moveTo(Point{400, 100});
                  headless::release();
                },
                DROPEFFECT_COPY, &effect),
            DRAGDROP_S_CANCEL);
  EXPECT_EQ(target.names(), (std::vector<std::string>{"enter", "leave"}));
}

TEST_F(DragDrop, AFileAndAFolderFromAnotherProgramArriveAsAFileList) {
  target.answer = DROPEFFECT_COPY;
  const std::string dir = ::testing::TempDir() + "drop-" + std::to_string(getpid());
  mkdir(dir.c_str(), 0700);
  const std::string file = dir + "/kick drum.wav";
  // The temporary stream closes at the end of the statement, so the file is on disk before the
  // drop.
  std::ofstream(file) << "x";
  const std::string folder = dir + "/Loops";
  headless::externalDrop(Point{400, 100}, {DroppedFile{file, false}, DroppedFile{folder, true}}, MK_SHIFT);
  pump();
  ASSERT_EQ(headless::externalDropEffects(), std::vector<uint32_t>{DROPEFFECT_COPY});
  EXPECT_EQ(target.names(), (std::vector<std::string>{"enter", "drop"}));
  const std::string& list = target.droppedFiles;
  // The index 0xFFFFFFFF asks for the number of files instead of a name.
  ASSERT_EQ(dragQueryFile(list, 0xFFFFFFFF, nullptr, 0), 2u);
  char name[260];
  // The returned length leaves out the closing zero.
  EXPECT_EQ(dragQueryFile(list, 0, name, sizeof name), file.size());
  EXPECT_EQ(std::string(name), file);
  EXPECT_EQ(dragQueryFileAttributes(list, 0), FILE_ATTRIBUTE_NORMAL);
  // The folder does not exist: only the list's flag can tell.
  EXPECT_EQ(dragQueryFileAttributes(list, 1), FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_TRUE(target.events.back().keyState & MK_SHIFT);
  // Outside every target nothing is taken.
  headless::externalDrop(Point{100, 100}, {DroppedFile{file, false}});
  pump();
  EXPECT_EQ(headless::externalDropEffects().back(), DROPEFFECT_NONE);
  // The file goes first, since rmdir removes empty folders only.
  unlink(file.c_str());
  rmdir(dir.c_str());
}

TEST(FileList, KeepsTheWindowsLayoutAndRefusesMalformedLists) {
  const std::string one = makeHDrop({DroppedFile{"/a b", false}}, Point{3, 4});
  // A header of 20 bytes, the 4 characters of the path, its closing zero and one more zero that
  // ends the list.
  EXPECT_EQ(one.size(), 20u + 4 + 2);
  // The header starts with the offset of the first name, which follows directly after it.
  EXPECT_EQ(one[0], 20);
  Point p;
  EXPECT_TRUE(dragQueryPoint(one, p));
  EXPECT_EQ(p, (Point{3, 4}));
  char small[3];
  // A short buffer gets as much as fits with a closing zero: two characters in three bytes.
  EXPECT_EQ(dragQueryFile(one, 0, small, sizeof small), 2u);
  EXPECT_STREQ(small, "/a");
  // Without a buffer the call returns the full length, so a caller can size one.
  EXPECT_EQ(dragQueryFile(one, 0, nullptr, 0), 4u);
  EXPECT_EQ(dragQueryFile(one, 1, nullptr, 0), 0u);
  const auto parsed = parseHDrop(makeHDrop({{"/x", true}, {"/y", false}}, Point{}, true));
  ASSERT_EQ(parsed.size(), 2u);
  EXPECT_TRUE(parsed[0].folder);
  EXPECT_FALSE(parsed[1].folder);
  std::string noEnd = one;
  // Both zeros go, so neither the name nor the list has an end.
  noEnd.pop_back();
  noEnd.pop_back();
  std::string wide = one;
  // Byte 16 belongs to the flag for wide characters, which these lists don't use.
  wide[16] = 1;
  std::string farOffset = one;
  // The whole list is 26 bytes long, so an offset of 100 points past its end.
  farOffset[0] = 100;
  // The cut to 19 bytes is one short of a full header. Each of these must read as an empty list in
  // both functions.
  for (const std::string& bad : {std::string(), one.substr(0, 19), noEnd, wide, farOffset}) {
    EXPECT_EQ(dragQueryFile(bad, 0xFFFFFFFF, nullptr, 0), 0u);
    EXPECT_TRUE(parseHDrop(bad).empty());
  }
}

TEST_F(DragDrop, ADragStartedWithNoButtonDownDropsWhereItStarts) {
  headless::moveTo(Point{400, 100});
  pump();
  uint32_t effect = 0;
  // With no button held there is no release to wait for, so the drag enters and drops at the
  // pointer's place at once.
  EXPECT_EQ(doDragDrop(data, nullptr, DROPEFFECT_COPY, &effect), DRAGDROP_S_DROP);
  EXPECT_EQ(effect, DROPEFFECT_COPY);
  EXPECT_EQ(target.names(), (std::vector<std::string>{"enter", "drop"}));
  EXPECT_FALSE(getCapture());
}

// A source that ends the drag itself: it drops once Shift is held, and counts its feedback.
struct ShiftDropSource : DropSource {
  int feedback = 0;
  std::vector<uint32_t> effects;
  // Escape is looked at first, so it cancels even while Shift is held. S_OK keeps the drag going,
  // and the button plays no part.
  HRESULT queryContinueDrag(bool escape, uint32_t keys) override {
    if (escape) return DRAGDROP_S_CANCEL;
    return (keys & MK_SHIFT) ? DRAGDROP_S_DROP : S_OK;
  }
  HRESULT giveFeedback(uint32_t effect) override {
    ++feedback;
    effects.push_back(effect);
    return S_OK;
  }
};

TEST_F(DragDrop, TheSourceDecidesWhenToDropAndHearsTheEffects) {
  // Hides the fixture's window of the same name within this test.
  ShiftDropSource source;
  headless::moveTo(Point{50, 50});
  headless::press();
  pump();
  headless::moveTo(Point{100, 100});
  headless::moveTo(Point{400, 100});
  headless::keyDown(VK_SHIFT);
  uint32_t effect = 0;
  EXPECT_EQ(doDragDrop(data, &source, DROPEFFECT_COPY | DROPEFFECT_MOVE, &effect), DRAGDROP_S_DROP);
  EXPECT_EQ(effect, DROPEFFECT_MOVE);
  EXPECT_EQ(target.names(), (std::vector<std::string>{"enter", "drop"}));
  // Nothing accepts the data over the source window, so the first feedback is none. The second
  // comes with the target.
  EXPECT_EQ(source.effects, (std::vector<uint32_t>{DROPEFFECT_NONE, DROPEFFECT_MOVE}));
  // The drag ended with the button and Shift still down, so both are let go here.
  headless::release();
  headless::keyUp(VK_SHIFT);
  pump();
}

TEST_F(DragDrop, RegistrationsAreOnePerWindow) {
  RecordingTarget other;
  // A second target is refused and does not replace the first.
  EXPECT_EQ(registerDragDrop(targetChild, &other), DRAGDROP_E_ALREADYREGISTERED);
  EXPECT_EQ(registerDragDrop(Hwnd::fromRaw(12345), &other), DRAGDROP_E_INVALIDHWND);
  EXPECT_EQ(revokeDragDrop(source), DRAGDROP_E_NOTREGISTERED);
  EXPECT_EQ(revokeDragDrop(targetChild), S_OK);
  // Once revoked, the window can take a new target.
  EXPECT_EQ(registerDragDrop(targetChild, &other), S_OK);
}

}  // namespace
}  // namespace ui_test
