// MemoryScreen: a console screen of cells in memory, with input given as text; what tests draw on.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/console/ConsoleScreen.h"

namespace plat::con {

class MemoryScreen : public ConsoleScreen {
 public:
  struct Cell {
    char32_t character = U' ';
    uint16_t attribute = 7;
  };

  explicit MemoryScreen(int32_t width = 80, int32_t height = 25);

  bool isTerminal() const override { return true; }
  int32_t write(const char* text, int32_t length, uint16_t attribute) override;
  void fill(int32_t x, int32_t y, int32_t count, char32_t character, uint16_t attribute) override;
  void getSize(int32_t& width, int32_t& height) override;
  void getCursor(int32_t& x, int32_t& y) override;
  void setCursor(int32_t x, int32_t y) override;
  void setCursorVisible(bool visible) override { cursorVisible = visible; }
  bool isCursorVisible() override { return cursorVisible; }
  void setCursorSize(int32_t percent) override { cursorSize = percent; }
  int32_t getCursorSize() override { return cursorSize; }
  char readChar() override;

  // What the screen shows.
  const Cell& cell(int32_t x, int32_t y) const;
  // A row's characters as UTF-8, trailing blanks dropped.
  std::string rowText(int32_t y) const;
  // Bytes that readChar hands out, in order.
  void addInput(const std::string& bytes) { input += bytes; }
  size_t inputLeft() const { return input.size() - inputAt; }

 private:
  void put(char32_t character, uint16_t attribute);
  void nextRow();

  int32_t width;
  int32_t height;
  std::vector<Cell> cells;
  int32_t cursorX = 0;
  int32_t cursorY = 0;
  bool cursorVisible = true;
  int32_t cursorSize = 25;
  std::string input;
  size_t inputAt = 0;
};

}  // namespace plat::con