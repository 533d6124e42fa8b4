// The console screen on a terminal (ANSI sequences) or on any other descriptor (text only).
#include "platform/console/TerminalScreen.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

namespace plat::con {

namespace {
// The console's red, green, blue bits as an ANSI colour number (red 1, green 2, blue 4).
int ansiColour(uint16_t bits) { return ((bits & 4) ? 1 : 0) | ((bits & 2) ? 2 : 0) | ((bits & 1) ? 4 : 0); }
}  // namespace

// The terminal test is made once here; the other methods rely on the stored answer to keep escape
// sequences out of pipes and files.
TerminalScreen::TerminalScreen(int outputFd, int inputFd)
    : output(outputFd), input(inputFd), terminal(outputFd >= 0 && isatty(outputFd)) {}

std::string TerminalScreen::colourSequence(uint16_t attribute) {
  const uint16_t fore = attribute & 0x0F;
  const uint16_t back = (attribute >> 4) & 0x0F;
  char text[24];
  // The leading 0 resets earlier attributes. Attribute 0x1E has foreground 14, bright with red and
  // green, so 90 + 3 = 93, and background 1, so 40 + 4 = 44: the sequence is ESC[0;93;44m.
  std::snprintf(text, sizeof(text), "\x1b[0;%d;%dm", ((fore & 8) ? 90 : 30) + ansiColour(fore),
                ((back & 8) ? 100 : 40) + ansiColour(back));
  return text;
}

// A descriptor may take part of the bytes, so the loop goes on from `done`. An interrupted write
// is tried again; another error, or a write of 0 bytes, drops the rest.
void TerminalScreen::emit(const std::string& bytes) {
  size_t done = 0;
  while (output >= 0 && done < bytes.size()) {
    const ssize_t n = ::write(output, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

void TerminalScreen::selectAttribute(uint16_t attribute) {
  // emittedAttribute starts at -1, which no 16-bit attribute equals, so the first colour is sent;
  // after that a sequence goes out just when the colour changes.
  if (!terminal || emittedAttribute == attribute) return;
  emit(colourSequence(attribute));
  emittedAttribute = attribute;
}

void TerminalScreen::moveTo(int32_t x, int32_t y) {
  if (!terminal) return;
  char text[32];
  // The sequence counts from 1 and names the row first, so cell (0, 0) is sent as 1;1.
  std::snprintf(text, sizeof(text), "\x1b[%d;%dH", y + 1, x + 1);
  emit(text);
}

// Replays the written text on cursorX and cursorY. With width 80, the 80th character leaves
// cursorX at 80; the 81st first wraps to column 0 of the next row and then leaves cursorX at 1.
void TerminalScreen::advance(const char* text, int32_t length) {
  int32_t width = 0;
  int32_t height = 0;
  getSize(width, height);
  for (int32_t at = 0; at < length;) {
    const char32_t c = decodeUtf8(text, length, at);
    // A full row wraps only when the next character comes, as terminals do.
    const bool wraps = c != U'\r' && c != U'\n' && width > 0 && cursorX >= width;
    if (c == U'\r') {
      cursorX = 0;
    } else if (c == U'\n' || wraps) {
      cursorX = 0;
      // On the last row the terminal scrolls instead, so the row stays. Without a known height the
      // rows count on without a limit.
      if (height <= 0 || cursorY + 1 < height) ++cursorY;
    }
    if (c != U'\r' && c != U'\n') ++cursorX;
  }
}

int32_t TerminalScreen::write(const char* text, int32_t length, uint16_t attribute) {
  if (length <= 0) return 0;
  selectAttribute(attribute);
  emit(std::string(text, static_cast<size_t>(length)));
  advance(text, length);
  return length;
}

void TerminalScreen::fill(int32_t x, int32_t y, int32_t count, char32_t character, uint16_t attribute) {
  if (!terminal || count <= 0) return;
  int32_t width = 0;
  int32_t height = 0;
  getSize(width, height);
  // Cuts the run at the last cell, since writing past it would scroll the screen. On 80 by 25
  // cells a fill from (70, 24) has 2000 - 1990 = 10 cells left.
  if (width > 0 && height > 0) count = std::min(count, width * height - (y * width + x));
  char bytes[4];
  const int32_t n = encodeUtf8(character, bytes);
  std::string run;
  for (int32_t i = 0; i < count; ++i) run.append(bytes, static_cast<size_t>(n));
  moveTo(x, y);
  selectAttribute(attribute);
  emit(run);
  int32_t backX = 0;
  int32_t backY = 0;
  // The run moved the terminal's cursor but not cursorX and cursorY, so they still give the place
  // to return to.
  getCursor(backX, backY);
  moveTo(backX, backY);
}

// A size of 0 by 0 means unknown; callers then leave out wrapping and clipping.
void TerminalScreen::getSize(int32_t& width, int32_t& height) {
  winsize size{};
  if (terminal && ioctl(output, TIOCGWINSZ, &size) == 0) {
    width = size.ws_col;
    height = size.ws_row;
    return;
  }
  width = 0;
  height = 0;
}

void TerminalScreen::getCursor(int32_t& x, int32_t& y) {
  int32_t width = 0;
  int32_t height = 0;
  getSize(width, height);
  // After a full row cursorX equals the width while the wrap is pending; the cursor is reported on
  // the last column.
  x = width > 0 ? std::min(cursorX, width - 1) : cursorX;
  y = cursorY;
}

void TerminalScreen::setCursor(int32_t x, int32_t y) {
  cursorX = std::max(x, 0);
  cursorY = std::max(y, 0);
  moveTo(cursorX, cursorY);
}

void TerminalScreen::setCursorVisible(bool visible) {
  cursorVisible = visible;
  if (terminal) emit(visible ? "\x1b[?25h" : "\x1b[?25l");
}

void TerminalScreen::setCursorSize(int32_t percent) {
  cursorSize = std::clamp(percent, 1, 100);
  // A terminal knows shapes, not heights: a thin cursor is an underline, a tall one a block.
  if (terminal) emit(cursorSize <= 25 ? "\x1b[4 q" : "\x1b[2 q");
}

// Without an input descriptor, at end of input or on an error the answer is 0; a read interrupted
// by a signal is repeated.
char TerminalScreen::readChar() {
  char c = 0;
  for (;;) {
    const ssize_t n = input >= 0 ? ::read(input, &c, 1) : 0;
    if (n < 0 && errno == EINTR) continue;
    return n == 1 ? c : 0;
  }
}

}  // namespace plat::con
