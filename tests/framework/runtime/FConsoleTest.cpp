// The text console on an in-memory screen: colours and cells, clearing, cursor, reading lines,
// formatting, deferred writes, and the progress display's three forms.
#include "framework/runtime/FStdConsole.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <memory>
#include <string>

#include "framework/core/CmString.h"
#include "framework/core/FMessage.h"
#include "framework/core/FMessenger.h"
#include "framework/runtime/FConsoleProgress.h"
#include "tests/common/console/MemoryScreen.h"

namespace {

using plat::con::MemoryScreen;

// Tests the console against a screen held in memory, so characters, colours and cursor can be read
// back cell by cell. Console and test share the screen: the test feeds input or inspects cells
// while the console writes, reads and moves the cursor. Deferred writes travel through the
// process-wide messenger and appear only when it dispatches, so the fixture empties its queue
// before every test. The progress display draws through the same console and must leave its
// colours as it found them.
class FConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override { FMessenger::instance->dispatchPending(); }

  std::shared_ptr<MemoryScreen> screen = std::make_shared<MemoryScreen>(80, 25);
  CmRef<FStdConsole> console{new FStdConsole(screen)};
};

TEST_F(FConsoleTest, NamedColoursGiveTheirAttributeBits) {
  struct Row {
    int32_t index;
    uint16_t bits;
  } rows[] = {{0, 0},   {1, 15},  {2, 7},   {7, 7},   {11, 7},  {12, 4},  {13, 12}, {14, 4},  {15, 2},
              {16, 10}, {17, 2},  {18, 1},  {19, 9},  {20, 1},  {21, 5},  {22, 13}, {23, 5},  {24, 6},
              {25, 14}, {26, 6},  {27, 0},  {99, 0},  {-1, 0}};
  for (const Row& row : rows) {
    EXPECT_EQ(FStdConsole::attributeFor(row.index, 0), row.bits) << row.index;
    // The background uses the same four bits, shifted up by four: colour 12 gives 4 in front and
    // 64 behind. Indexes outside the table, such as 99 and -1, give 0.
    EXPECT_EQ(FStdConsole::attributeFor(0, row.index), row.bits << 4) << row.index;
  }
  EXPECT_EQ(console->getAttribute(), 7);  // grey on black at the start
}

TEST_F(FConsoleTest, WritesPaintEveryWrittenCellInTheCurrentColours) {
  console->setForeground(12);
  console->setBackground(0);
  EXPECT_EQ(console->write("abc"), 3);
  for (int x = 0; x < 3; ++x) EXPECT_EQ(screen->cell(x, 0).attribute, 4);
  EXPECT_EQ(screen->cell(3, 0).attribute, 7);
  EXPECT_EQ(screen->rowText(0), "abc");

  // Wrapping to the next row paints there too.
  console->setCursor(FConsolePoint{78, 1});
  console->setForeground(16);
  // The row has 80 columns: w and x fill 78 and 79 of row 1, y and z go to 0 and 1 of row 2, and
  // the cursor stops at column 2.
  console->write("wxyz");
  EXPECT_EQ(screen->cell(78, 1).attribute, 10);
  EXPECT_EQ(screen->cell(79, 1).attribute, 10);
  EXPECT_EQ(screen->cell(0, 2).attribute, 10);
  EXPECT_EQ(screen->cell(1, 2).attribute, 10);
  EXPECT_EQ(screen->rowText(2), "yz");
  FConsolePoint at;
  console->getCursor(at);
  EXPECT_EQ(at.x, 2);
  EXPECT_EQ(at.y, 2);
  EXPECT_EQ(console->write(""), 0);
}

TEST_F(FConsoleTest, SwappingAndClearingUseTheAttribute) {
  console->setForeground(1);
  console->setBackground(18);
  // Colour 1 gives 15 and colour 18 gives 1, which is 16 as a background: 31 together. Swapped,
  // they make 1 + 240 = 241.
  EXPECT_EQ(console->getAttribute(), 15 | 16);
  console->swapColours();
  EXPECT_EQ(console->getForeground(), 18);
  EXPECT_EQ(console->getAttribute(), 1 | (15 << 4));
  console->write("text");
  console->clearLine(0);
  EXPECT_EQ(screen->rowText(0), "");
  // Clearing reaches the last column and paints in the current colours, not the screen's initial
  // ones.
  EXPECT_EQ(screen->cell(79, 0).attribute, console->getAttribute());
  FConsolePoint at;
  console->getCursor(at);
  EXPECT_EQ(at.x, 0);
  EXPECT_EQ(at.y, 0);
  console->setCursor(FConsolePoint{5, 7});
  console->write("x");
  console->clear();
  EXPECT_EQ(screen->rowText(7), "");
  EXPECT_EQ(screen->cell(79, 24).attribute, console->getAttribute());
  console->getCursor(at);
  EXPECT_EQ(at.x + at.y, 0);
}

TEST_F(FConsoleTest, CursorSizeKindsAndVisibility) {
  struct Row {
    int32_t kind;
    int32_t percent;
  } rows[] = {{0, 1}, {1, 50}, {3, 50}, {2, 100}, {-1, 100}};
  for (const Row& row : rows) {
    console->setCursorSize(row.kind);
    EXPECT_EQ(screen->getCursorSize(), row.percent) << row.kind;
  }
  EXPECT_TRUE(console->isCursorVisible());
  console->showCursor(false);
  EXPECT_FALSE(console->isCursorVisible());
  EXPECT_FALSE(screen->isCursorVisible());
}

TEST_F(FConsoleTest, ReadLineTakesTheWholeLineEnd) {
  screen->addInput("ab\r\nnext\nlast");
  CmStr line;
  // The result counts the text without its line end: "ab" gives 2 although four characters were
  // consumed.
  EXPECT_EQ(console->readLine(line), 2);
  EXPECT_STREQ(line.text(), "ab");
  EXPECT_EQ(console->readChar(), 'n');  // nothing of the first line is left
  EXPECT_EQ(console->readLine(line), 3);
  EXPECT_STREQ(line.text(), "ext");
  // The last line has no line end; the end of the input closes it, and reading on gives 0.
  EXPECT_EQ(console->readLine(line), 4);
  EXPECT_EQ(console->readChar(), 0);
}

TEST_F(FConsoleTest, FormattedTextIsCutAtTheBuffer) {
  EXPECT_EQ(FConsole::printf(*console, "%d-%s", 42, "x"), 4);
  EXPECT_EQ(screen->rowText(0), "42-x");
  const std::string longText(5000, 'k');
  // One place of the buffer goes to the terminating zero. The answer is what was written, not the
  // full 5000 that C's printf family would report.
  EXPECT_EQ(FConsole::printf(*console, "%s", longText.c_str()), FConsole::kFormatBuffer - 1);
}

TEST_F(FConsoleTest, WithoutAScreenNothingHappens) {
  FStdConsole none(nullptr);
  EXPECT_EQ(none.write("x"), 0);
  EXPECT_EQ(FConsole::printf(none, "%s", "x"), 0);
  // Values other than zero show that the console without a screen writes zeros. The base console,
  // tested below, leaves the point as it was.
  FConsolePoint point{3, 4};
  none.getSize(point);
  EXPECT_EQ(point.x + point.y, 0);
  point = FConsolePoint{3, 4};
  none.getCursor(point);
  EXPECT_EQ(point.x + point.y, 0);
  EXPECT_FALSE(none.isCursorVisible());
  EXPECT_FALSE(none.isTerminal());
  EXPECT_EQ(none.readChar(), 0);
  none.clear();
  // The standard console is a terminal exactly when standard output is one.
  FStdConsole standard;
  EXPECT_EQ(standard.isTerminal(), isatty(STDOUT_FILENO) == 1);
}

// The base console's own answers, as a console that only collects text sees them.
class TextConsole : public FConsole {
 public:
  CmObject* clone() const override { return nullptr; }
  int32_t write(const char* text) override {
    written += text;
    return static_cast<int32_t>(std::string(text).size());
  }
  char readChar() override { return 0; }
  std::string written;
};

TEST_F(FConsoleTest, BaseConsoleAnswersAndDeferredWrites) {
  CmRef<TextConsole> text(new TextConsole);
  FConsolePoint point{3, 4};
  text->getSize(point);
  EXPECT_EQ(point.x, 3);
  EXPECT_TRUE(text->isCursorVisible());
  EXPECT_FALSE(text->isTerminal());
  text->newLine();
  EXPECT_EQ(text->written, "\n");

  // Before a messenger exists the text is written at once.
  FMessenger* messenger = FMessenger::instance;
  FMessenger::instance = nullptr;
  text->writeDeferred("now ");
  // Restored before any check, so the rest of the test and the tests after it find the messenger
  // in place.
  FMessenger::instance = messenger;
  EXPECT_EQ(text->written, "\nnow ");

  // Through the console face, then only once delivered, in posting order.
  IConsole* face = nullptr;
  ASSERT_EQ(text->queryInterface(IID_IConsole, reinterpret_cast<void**>(&face)), S_OK);
  EXPECT_EQ(face->writeDeferred("one "), 0);
  face->writeDeferred("two");
  face->writeDeferred("");
  face->release();
  // Nothing has been added yet: the three texts are waiting in the queue. Releasing the face does
  // not cancel them, since text still holds the console.
  EXPECT_EQ(text->written, "\nnow ");
  messenger->dispatchPending();
  EXPECT_EQ(text->written, "\nnow one two");

  // A deferred-write message that carries no text is answered with -1, and a message the console
  // does not know with 0.
  FMessage bare("DeferWrite");
  EXPECT_EQ(text->handleMessage(bare), -1);
  FMessage other("other");
  EXPECT_EQ(text->handleMessage(other), 0);
}

TEST_F(FConsoleTest, DestroyedConsoleTakesItsQueuedWritesAlong) {
  auto* text = new TextConsole;
  text->writeDeferred("never");
  EXPECT_TRUE(FMessenger::instance->hasPending(static_cast<CmObject*>(text)));
  text->release();
  EXPECT_FALSE(FMessenger::instance->hasPending(nullptr));
  // Dispatching after the console's destruction must not deliver to it; its queued text went with
  // it.
  FMessenger::instance->dispatchPending();
}

TEST_F(FConsoleTest, BarAtHalfFillsHalfAndPrintsThePercentageSwapped) {
  console->setCursor(FConsolePoint{0, 3});
  FConsoleProgress progress(console.get(), FConsoleProgress::kBar, "Copy");
  progress.begin();
  progress.setPosition(50);
  for (int x = 0; x < 80; ++x) {
    // "50.00 %" has 7 characters and is centred: (80 - 7) / 2 = 36, so it covers columns 36 to 42.
    // Half of 80 puts the bar's end at column 40, inside the text.
    const bool inText = x >= 36 && x < 43;
    if (!inText) {
      EXPECT_EQ(screen->cell(x, 3).character, x < 40 ? U'\u2588' : U' ') << x;
    }
  }
  // The row comes back as UTF-8, where each block character takes three bytes, so the text after
  // 36 of them starts at byte 108.
  EXPECT_EQ(screen->rowText(3).substr(36 * 3, 7), "50.00 %");
  EXPECT_EQ(screen->cell(36, 3).attribute, FStdConsole::attributeFor(0, 7));  // swapped over the bar
  EXPECT_EQ(console->getAttribute(), 7);  // and swapped back

  // Short of the text's column the colours stay.
  progress.setPosition(10);
  EXPECT_EQ(screen->cell(36, 3).attribute, 7);
  // 10 of 100 over 80 columns fills 8 cells, 0 to 7.
  EXPECT_EQ(screen->cell(7, 3).character, U'\u2588');
  EXPECT_EQ(screen->cell(8, 3).character, U' ');
}

TEST_F(FConsoleTest, TextFormNestsAndEndsAtTheTop) {
  FConsoleProgress progress(console.get(), FConsoleProgress::kText, "Loading");
  progress.begin();
  EXPECT_EQ(screen->rowText(0), "(0.00 %) Loading ...");
  progress.setStatusText("bank");
  progress.setMaximum(200);
  progress.advance(50);
  // 50 of the new maximum 200 is 25 percent.
  EXPECT_EQ(screen->rowText(0), "(25.00 %) Loading bank...");
  EXPECT_TRUE(progress.isActive());
  progress.begin();  // nested: nothing drawn
  progress.end();
  EXPECT_EQ(screen->rowText(0), "(25.00 %) Loading bank...");
  progress.end();
  // Only the end that matches the first begin finishes the display: it shows 100 percent and drops
  // the status text.
  EXPECT_EQ(screen->rowText(0), "(100.00 %) Loading ...");
  EXPECT_FALSE(progress.isActive());
  EXPECT_EQ(progress.getOption(), 1);
}

TEST_F(FConsoleTest, SpinnerTurnsInPlace) {
  console->setCursor(FConsolePoint{10, 5});
  FConsoleProgress progress(console.get(), FConsoleProgress::kSpinner, nullptr);
  std::string seen;
  for (int i = 0; i < 9; ++i) {
    progress.advance(1);
    seen += static_cast<char>(screen->cell(10, 5).character);
  }
  // Four signs make a turn, so nine steps are two full turns and the first sign again.
  EXPECT_EQ(seen, "|/-\\|/-\\|");
  // Ten blank columns and one sign: the cursor returns to its place after each step.
  EXPECT_EQ(screen->rowText(5).size(), 11u);  // one cell, always the same
}

}  // namespace
