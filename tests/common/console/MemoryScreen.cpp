// The in-memory console screen.
#include "tests/common/console/MemoryScreen.h"

#include <algorithm>

namespace plat::con {

// Keeps a console screen as one row-by-row array of cells, so cell (x, y) lies at y * width + x.
// Text written is decoded and placed character by character at the cursor, and the screen scrolls
// when it runs past the bottom row. Sizes below 1 are raised to 1, so the clamps elsewhere have a
// valid range.
MemoryScreen::MemoryScreen(int32_t width, int32_t height)
    : width(std::max(width, 1)), height(std::max(height, 1)), cells(static_cast<size_t>(this->width * this->height)) {}

void MemoryScreen::nextRow() {
  cursorX = 0;
  if (cursorY + 1 < height) {
    ++cursorY;
    return;
  }
  // The bottom row was written: everything moves up one row.
  std::move(cells.begin() + width, cells.end(), cells.begin());
  // The move leaves the old bottom row in place, so it has to be blanked.
  std::fill(cells.end() - width, cells.end(), Cell{});
}

void MemoryScreen::put(char32_t character, uint16_t attribute) {
  if (character == U'\n') {
    nextRow();
    return;
  }
  if (character == U'\r') {
    cursorX = 0;
    return;
  }
  // As on a terminal, the row ends only when the next character comes: a line feed right after a
  // full row starts one row, not two.
  if (cursorX >= width) nextRow();
  cells[static_cast<size_t>(cursorY * width + cursorX)] = Cell{character, attribute};
  ++cursorX;
}

int32_t MemoryScreen::write(const char* text, int32_t length, uint16_t attribute) {
  // The loop has no step of its own: decodeUtf8 must advance at past the bytes it consumed.
  for (int32_t at = 0; at < length;) put(decodeUtf8(text, length, at), attribute);
  return length;
}

// Runs on over row ends and stops at the last cell, without moving the cursor: at width 80, four
// cells from x 78 cover two in that row and two in the next.
void MemoryScreen::fill(int32_t x, int32_t y, int32_t count, char32_t character, uint16_t attribute) {
  const int32_t start = std::clamp(y, 0, height - 1) * width + std::clamp(x, 0, width - 1);
  const int32_t end = std::min(start + std::max(count, 0), width * height);
  for (int32_t i = start; i < end; ++i) cells[static_cast<size_t>(i)] = Cell{character, attribute};
}

void MemoryScreen::getSize(int32_t& w, int32_t& h) {
  w = width;
  h = height;
}

void MemoryScreen::getCursor(int32_t& x, int32_t& y) {
  // After a full row cursorX equals width until the next character, so the last column is reported
  // instead.
  x = std::min(cursorX, width - 1);
  y = cursorY;
}

void MemoryScreen::setCursor(int32_t x, int32_t y) {
  cursorX = std::clamp(x, 0, width - 1);
  cursorY = std::clamp(y, 0, height - 1);
}

char MemoryScreen::readChar() { return inputAt < input.size() ? input[inputAt++] : 0; }

const MemoryScreen::Cell& MemoryScreen::cell(int32_t x, int32_t y) const {
  return cells[static_cast<size_t>(std::clamp(y, 0, height - 1) * width + std::clamp(x, 0, width - 1))];
}

std::string MemoryScreen::rowText(int32_t y) const {
  std::string out;
  for (int32_t x = 0; x < width; ++x) {
    char bytes[4];
    out.append(bytes, static_cast<size_t>(encodeUtf8(cell(x, y).character, bytes)));
  }
  // For a row of spaces only, the search gives npos, and npos + 1 wraps to 0, which erases
  // everything.
  out.erase(out.find_last_not_of(' ') + 1);
  return out;
}

}  // namespace plat::con
