// TerminalScreen: a console screen on file descriptors. On a terminal it writes ANSI SGR colours
// and CSI cursor moves and takes its size from the terminal (TIOCGWINSZ); elsewhere (a pipe, a
// file) it writes only the text. It cannot ask a terminal where its cursor is: it follows the
// cursor from what it wrote, starting at the top left.
#pragma once

#include <cstdint>
#include <string>

#include "platform/console/ConsoleScreen.h"

namespace plat::con {

class TerminalScreen : public ConsoleScreen {
 public:
  // The descriptors stay the caller's.
  TerminalScreen(int outputFd, int inputFd);

  bool isTerminal() const override { return terminal; }
  int32_t write(const char* text, int32_t length, uint16_t attribute) override;
  void fill(int32_t x, int32_t y, int32_t count, char32_t character, uint16_t attribute) override;
  void getSize(int32_t& width, int32_t& height) override;
  void getCursor(int32_t& x, int32_t& y) override;
  void setCursor(int32_t x, int32_t y) override;
  void setCursorVisible(bool visible) override;
  bool isCursorVisible() override { return cursorVisible; }
  void setCursorSize(int32_t percent) override;
  int32_t getCursorSize() override { return cursorSize; }
  char readChar() override;

  // The SGR sequence that selects the attribute's colours.
  static std::string colourSequence(uint16_t attribute);

 private:
  void emit(const std::string& bytes);
  void moveTo(int32_t x, int32_t y);
  void selectAttribute(uint16_t attribute);
  void advance(const char* text, int32_t length);

  int output;
  int input;
  bool terminal;
  int32_t cursorX = 0;
  int32_t cursorY = 0;
  bool cursorVisible = true;
  int32_t cursorSize = 25;
  int32_t emittedAttribute = -1;
};

}  // namespace plat::con