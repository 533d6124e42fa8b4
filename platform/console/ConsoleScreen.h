// ConsoleScreen: the console the framework's text console draws on, in the shape of the Windows
// console calls it makes (write at the cursor, fill cells, cursor place, size and shape, read a
// character). Attributes are the console's 16-bit colour bits: foreground blue 1, green 2, red 4,
// intensity 8; background the same times 16. The back end is TerminalScreen (ANSI sequences on a
// file descriptor); the tests draw on a screen of cells in memory of their own.
#pragma once

#include <cstdint>

namespace plat::con {

class ConsoleScreen {
 public:
  virtual ~ConsoleScreen() = default;

  // True when what is written reaches a terminal that understands cursor moves and colours.
  virtual bool isTerminal() const = 0;
  // Writes UTF-8 text at the cursor in the attribute, one cell per character: a line feed moves
  // to the start of the next row, a carriage return to the start of the row, and a character
  // after a full row starts the next one (the screen scrolls up at its bottom), as on a terminal.
  // Answers the bytes taken.
  virtual int32_t write(const char* text, int32_t length, uint16_t attribute) = 0;
  // `count` cells from (x, y) on, in reading order, become the character in the attribute; the
  // cursor stays where it is.
  virtual void fill(int32_t x, int32_t y, int32_t count, char32_t character, uint16_t attribute) = 0;
  virtual void getSize(int32_t& width, int32_t& height) = 0;
  virtual void getCursor(int32_t& x, int32_t& y) = 0;
  virtual void setCursor(int32_t x, int32_t y) = 0;
  virtual void setCursorVisible(bool visible) = 0;
  virtual bool isCursorVisible() = 0;
  // The cursor's height in percent of a cell, 1 to 100.
  virtual void setCursorSize(int32_t percent) = 0;
  virtual int32_t getCursorSize() = 0;
  // One byte of input; 0 when none could be read.
  virtual char readChar() = 0;
};

// The UTF-8 bytes of one character (at most 4); answers their count.
int32_t encodeUtf8(char32_t character, char* out);
// The character that starts at `at`, which moves past it; a byte that starts no well-formed
// character is U+FFFD on its own.
char32_t decodeUtf8(const char* text, int32_t length, int32_t& at);

}  // namespace plat::con