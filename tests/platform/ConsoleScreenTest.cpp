// The console screens: the terminal one's bytes over a pseudo-terminal and over a pipe, and the
// in-memory one's cells, wrapping and scrolling.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "platform/console/TerminalScreen.h"
#include "tests/common/console/MemoryScreen.h"

namespace {

// The next `count` bytes the other end writes, or what came of them within five seconds.
std::string take(int fd, size_t count) {
  std::string out;
  pollfd entry{fd, POLLIN, 0};
  char chunk[512];
  while (out.size() < count && poll(&entry, 1, 5000) > 0) {
    const ssize_t n = read(fd, chunk, std::min(sizeof(chunk), count - out.size()));
    if (n <= 0) break;
    out.append(chunk, static_cast<size_t>(n));
  }
  return out;
}

// Expects the other end to have written exactly these bytes next.
void expectBytes(int fd, const std::string& expected) { EXPECT_EQ(take(fd, expected.size()), expected); }

TEST(ConsoleScreenTest, TerminalGetsColoursAndCursorMovesAsAnsiSequences) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  const int slave = open(ptsname(master), O_RDWR | O_NOCTTY);
  ASSERT_GE(slave, 0);
  termios raw{};
  tcgetattr(slave, &raw);
  cfmakeraw(&raw);
  tcsetattr(slave, TCSANOW, &raw);
  winsize size{};
  size.ws_col = 40;
  size.ws_row = 10;
  ASSERT_EQ(ioctl(slave, TIOCSWINSZ, &size), 0);

  plat::con::TerminalScreen screen(slave, slave);
  EXPECT_TRUE(screen.isTerminal());
  int32_t width = 0;
  int32_t height = 0;
  screen.getSize(width, height);
  EXPECT_EQ(width, 40);
  EXPECT_EQ(height, 10);

  screen.write("ab", 2, 4);            // red on black
  screen.write("c", 1, 4);             // the same colours are not selected again
  screen.write("d", 1, 0x1F | 0x80);   // bright white on bright blue
  expectBytes(master, "\x1b[0;31;40mabc\x1b[0;97;104md");
  int32_t x = 0;
  int32_t y = 0;
  screen.getCursor(x, y);
  EXPECT_EQ(x, 4);
  EXPECT_EQ(y, 0);

  screen.setCursor(3, 2);
  screen.setCursorVisible(false);
  screen.setCursorVisible(true);
  screen.fill(0, 5, 3, U'\u2588', 2);
  expectBytes(master, "\x1b[3;4H\x1b[?25l\x1b[?25h\x1b[6;1H\x1b[0;32;40m\xE2\x96\x88\xE2\x96\x88\xE2\x96\x88\x1b[3;4H");

  // The cursor follows what was written: wrapping at the width, starting rows at line feeds.
  screen.write(std::string(38, 'w').c_str(), 38, 2);
  expectBytes(master, std::string(38, 'w'));
  screen.getCursor(x, y);
  EXPECT_EQ(x, 1);
  EXPECT_EQ(y, 3);
  screen.write("\xE2\x96\x88\n", 4, 2);
  screen.getCursor(x, y);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 4);
  expectBytes(master, "\xE2\x96\x88\n");

  ASSERT_EQ(write(master, "k", 1), 1);
  EXPECT_EQ(screen.readChar(), 'k');
  close(slave);
  close(master);
}

TEST(ConsoleScreenTest, OutputThatIsNoTerminalGetsOnlyText) {
  int pipeFds[2];
  ASSERT_EQ(pipe(pipeFds), 0);
  plat::con::TerminalScreen screen(pipeFds[1], -1);
  EXPECT_FALSE(screen.isTerminal());
  screen.write("plain", 5, 4);
  screen.setCursor(1, 1);
  screen.fill(0, 0, 5, U'x', 7);
  screen.setCursorVisible(false);
  screen.write(" text", 5, 0x70);
  int32_t width = 9;
  int32_t height = 9;
  screen.getSize(width, height);
  EXPECT_EQ(width + height, 0);
  EXPECT_EQ(screen.readChar(), 0);
  close(pipeFds[1]);
  EXPECT_EQ(take(pipeFds[0], 100), "plain text");
  close(pipeFds[0]);
}

TEST(ConsoleScreenTest, MemoryScreenWrapsScrollsAndDecodes) {
  plat::con::MemoryScreen screen(4, 2);
  screen.write("abcdef", 6, 1);
  EXPECT_EQ(screen.rowText(0), "abcd");
  EXPECT_EQ(screen.rowText(1), "ef");
  screen.write("gh\nij", 5, 2);  // the bottom row is passed: the screen moves up
  EXPECT_EQ(screen.rowText(0), "efgh");
  EXPECT_EQ(screen.rowText(1), "ij");
  EXPECT_EQ(screen.cell(0, 1).attribute, 2);
  screen.write("\r\xC3\xA9\xFF", 4, 3);  // a broken byte stands for itself as U+FFFD
  EXPECT_EQ(screen.cell(0, 1).character, U'\u00E9');
  EXPECT_EQ(screen.cell(1, 1).character, U'\uFFFD');
  screen.fill(3, 0, 10, U'-', 5);  // cut at the screen's end
  EXPECT_EQ(screen.rowText(0), "efg-");
  EXPECT_EQ(screen.rowText(1), "----");
}

}  // namespace
