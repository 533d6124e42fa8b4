// The text engine on its own: editing, selection, undo and redo with a limit, the line index,
// and wrapping measured with Liberation Sans so widths are the same on every machine.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "platform/ui/Gdi.h"
#include "platform/ui/TextEngine.h"
#include "platform/ui/Window.h"

namespace {

using plat::ui::TextEngine;

// One step of a script: an action and the text and selection it must leave.
struct Step {
  // Steps of a script run on the same engine, so each starts from what the one before left. An act
  // may chain several calls; only the state after the last of them is compared.
  std::function<void(TextEngine&)> act;
  const char* text;
  size_t selStart;
  size_t selEnd;
};

struct Script {
  const char* name;
  const char* start;
  // With 0 the scripts below grow their text freely, so 0 stands for no limit.
  size_t limit;
  // Here 0 is no special large value: it keeps no undo steps at all.
  size_t undoLimit;
  std::vector<Step> steps;
};

// Feeds one byte per call, so the engine itself has to join the calls into one undo run. A
// multi-byte character would arrive in pieces, so pass ASCII.
void type(TextEngine& e, const char* s) {
  for (const char* p = s; *p; ++p) e.replaceSelection(std::string_view(p, 1));
}

TEST(TextEngine, ScriptsOfEditsLeaveTheirTextAndSelection) {
  // How the limit cuts, in numbers: "abc" with limit 5 has room for two bytes, so "defg" goes in
  // as "de". Replacing two selected bytes frees two, so "xyz" goes in as "xy" and gives "xycde".
  // With "ab" and limit 3 the single free byte could hold the CR but not its LF, so nothing of
  // "\r\nc" is inserted.
  const std::vector<Script> scripts = {
      {"typing appends and a run undoes as one step", "", 0, 100,
       {{[](TextEngine& e) { type(e, "abc"); }, "abc", 3, 3},
        {[](TextEngine& e) { e.undo(); }, "", 0, 0},
        {[](TextEngine& e) { e.redo(); }, "abc", 3, 3}}},
      {"a selection is replaced", "hello world", 0, 100,
       {{[](TextEngine& e) { e.setSelection(0, 5); }, "hello world", 0, 5},
        {[](TextEngine& e) { e.replaceSelection("bye"); }, "bye world", 3, 3},
        {[](TextEngine& e) { e.undo(); }, "hello world", 0, 5}}},
      {"backspace and delete take whole CR LF breaks", "a\r\nb", 0, 100,
       {{[](TextEngine& e) { e.moveCaret(3, false); e.deleteBackward(); }, "ab", 1, 1},
        {[](TextEngine& e) { e.undo(); e.moveCaret(1, false); e.deleteForward(); }, "ab", 1, 1}}},
      {"the limit cuts insertions and refuses more", "abc", 5, 100,
       {{[](TextEngine& e) { e.moveCaret(3, false); e.replaceSelection("defg"); }, "abcde", 5, 5},
        {[](TextEngine& e) { EXPECT_EQ(e.replaceSelection("x"), TextEngine::npos); }, "abcde", 5, 5},
        {[](TextEngine& e) { e.setSelection(0, 2); e.replaceSelection("xyz"); }, "xycde", 2, 2}}},
      {"the limit never splits CR LF", "ab", 3, 100,
       {{[](TextEngine& e) { e.moveCaret(2, false); e.replaceSelection("\r\nc"); }, "ab", 2, 2}}},
      {"the undo limit drops the oldest step", "", 0, 2,
       {{[](TextEngine& e) { e.replaceSelection("a"); e.breakUndoRun(); e.replaceSelection("b");
                             // The breaks make three undo steps against a limit of two. The
                             // insertion of "a" falls out, so two undos end at "a" and the third
                             // is refused.
                             e.breakUndoRun(); e.replaceSelection("c"); }, "abc", 3, 3},
        {[](TextEngine& e) { EXPECT_TRUE(e.undo()); EXPECT_TRUE(e.undo()); EXPECT_FALSE(e.undo()); }, "a", 1, 1},
        {[](TextEngine& e) { EXPECT_TRUE(e.redo()); EXPECT_TRUE(e.redo()); EXPECT_FALSE(e.redo()); }, "abc", 3, 3}}},
      {"an edit after undo drops the redo", "", 0, 100,
       {{[](TextEngine& e) { type(e, "ab"); e.undo(); type(e, "c"); EXPECT_FALSE(e.canRedo()); }, "c", 1, 1}}},
      {"undo switched off keeps nothing", "", 0, 0,
       {{[](TextEngine& e) { type(e, "ab"); EXPECT_FALSE(e.undo()); }, "ab", 2, 2}}},
      {"selections clamp; (0, -1) takes all; a negative start drops it", "abcd", 0, 100,
       {{[](TextEngine& e) { e.setSelection(2, 99); }, "abcd", 2, 4},
        {[](TextEngine& e) { e.setSelection(0, -1); }, "abcd", 0, 4},
        {[](TextEngine& e) { e.setSelection(-1, -1); }, "abcd", 4, 4},
        {[](TextEngine& e) { e.setSelection(3, 1); }, "abcd", 1, 3}}},
      {"multi-byte characters go whole", "a\xC3\xA9z", 0, 100,
       {{[](TextEngine& e) { e.moveCaret(3, false); e.deleteBackward(); }, "az", 1, 1}}},
  };
  for (const Script& script : scripts) {
    SCOPED_TRACE(script.name);
    // A new engine for each script keeps text, limits and undo history from reaching the next one.
    TextEngine e;
    e.setText(script.start);
    e.setLimit(script.limit);
    e.setUndoLimit(script.undoLimit);
    for (size_t i = 0; i < script.steps.size(); ++i) {
      // Together with the script's name this puts the step's index into the failure message.
      SCOPED_TRACE(i);
      script.steps[i].act(e);
      EXPECT_EQ(e.text(), script.steps[i].text);
      EXPECT_EQ(e.selectionStart(), script.steps[i].selStart);
      EXPECT_EQ(e.selectionEnd(), script.steps[i].selEnd);
    }
  }
}

TEST(TextEngine, LineIndexCountsBreaksOfEitherKind) {
  TextEngine e;
  e.setText("one\r\ntwo\nthree\r\n");
  ASSERT_EQ(e.lineCount(), 4u);
  // The breaks sit at 3-4, 8 and 14-15, so lines start right after them at 5, 9 and 16. The last
  // break opens an empty fourth line at the end of the text. Lengths leave the break out.
  const size_t starts[] = {0, 5, 9, 16};
  const size_t lengths[] = {3, 3, 5, 0};
  for (size_t line = 0; line < 4; ++line) {
    EXPECT_EQ(e.lineIndex(line), starts[line]);
    EXPECT_EQ(e.lineLength(line), lengths[line]);
  }
  // A line number past the end gives npos, while a character offset past the end is held at the
  // last line, as 999 shows below.
  EXPECT_EQ(e.lineIndex(4), TextEngine::npos);
  EXPECT_EQ(e.lineFromChar(0), 0u);
  EXPECT_EQ(e.lineFromChar(4), 0u);  // inside the CR LF
  EXPECT_EQ(e.lineFromChar(5), 1u);
  EXPECT_EQ(e.lineFromChar(15), 2u);
  EXPECT_EQ(e.lineFromChar(999), 3u);
}

class TextEngineLayout : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(plat::ui::init(plat::ui::BackendKind::Headless));
    plat::ui::LogFont lf;
    // A negative height asks for the em size, here 12 pixels, not the height of the whole cell.
    lf.lfHeight = -12;
    std::strncpy(lf.lfFaceName, "Liberation Sans", sizeof lf.lfFaceName - 1);
    font = plat::ui::createFontIndirect(lf);
    dc = plat::ui::createCompatibleDC(plat::ui::Hdc());
    // Measuring uses whichever font is selected in the DC, so this has to come before the first
    // call of measure.
    plat::ui::selectObject(dc, font);
    // The engine gets its widths through this callable. It captures the fixture and reads its DC,
    // so it must not be called after TearDown.
    measure = [this](std::string_view run) {
      plat::ui::Size s;
      plat::ui::getTextExtentPoint32(dc, run, s);
      return s.cx;
    };
  }
  void TearDown() override {
    // The DC goes first, because a font should not be deleted while a DC still has it selected.
    // The layer ends last, since both calls need it.
    plat::ui::deleteDC(dc);
    plat::ui::deleteObject(font);
    plat::ui::shutdown();
  }
  plat::ui::Hfont font;
  plat::ui::Hdc dc;
  TextEngine::Measure measure;
};

TEST_F(TextEngineLayout, WrapsAtSpacesAndBreaksLongWords) {
  TextEngine e;
  e.setText("alpha beta gamma\nsupercalifragilistic");
  // One pixel more than the two words need: "alpha beta" fits and "gamma" has to wrap.
  const int32_t width = measure("alpha beta") + 1;
  const auto lines = e.layout(width, measure);
  std::vector<std::string> shown;
  for (const auto& l : lines) shown.push_back(e.text().substr(l.start, l.end - l.start));
  // Two lines come from the first paragraph and at least two from the long word. The check is
  // fatal because the next lines index into the list.
  ASSERT_GE(shown.size(), 4u);
  EXPECT_EQ(shown[0], "alpha beta");
  EXPECT_EQ(shown[1], "gamma");
  // The long word is cut between characters, each part within the width.
  std::string joined;
  for (size_t i = 2; i < shown.size(); ++i) {
    EXPECT_LE(measure(shown[i]), width) << shown[i];
    joined += shown[i];
  }
  EXPECT_EQ(joined, "supercalifragilistic");
  // The wrap point starts the next line; without a width there is one line per break.
  EXPECT_EQ(e.visualLineOf(lines, 11), 1u);
  // The 11 above is the offset of the "g" of "gamma": ten bytes of "alpha beta" and the space come
  // before it.
  EXPECT_EQ(e.layout(0, measure).size(), 2u);
}

TEST_F(TextEngineLayout, CaretPositionsFollowTheFontWidths) {
  TextEngine e;
  e.setText("Wiii");
  // The line is built by hand over the whole text, so these checks do not depend on layout.
  const TextEngine::VisualLine line{0, 4};
  const int32_t w = measure("W");
  EXPECT_EQ(e.xOfOffset(line, 1, measure), w);
  EXPECT_EQ(e.offsetAtX(line, 0, measure), 0u);
  // The caret goes to the nearer edge of a character. Probing one pixel to each side of the middle
  // of the W leaves the rounding at the exact middle open.
  EXPECT_EQ(e.offsetAtX(line, w / 2 - 1, measure), 0u);
  EXPECT_EQ(e.offsetAtX(line, w / 2 + 1, measure), 1u);
  // An x beyond the text is held at the end of the line.
  EXPECT_EQ(e.offsetAtX(line, 1000, measure), 4u);
  EXPECT_GT(w, measure("i") * 2);  // a proportional font: the caret math is not per character
}

}  // namespace
