// FStdConsole: the text console on the process's standard output and input, drawn through a
// console screen of the platform layer (a terminal, or text only where the output is no terminal).
#pragma once

#include <cstdint>
#include <memory>

#include "framework/runtime/FConsole.h"

namespace plat::con {
class ConsoleScreen;
}

class FStdConsole : public FConsole {
 public:
  CM_DECLARE_CLASS_NAME(FStdConsole, FConsole)

  // Standard output and standard input.
  FStdConsole();
  // Draws on the given screen (null: a console without output, which does nothing).
  explicit FStdConsole(std::shared_ptr<plat::con::ConsoleScreen> screen);
  // Copies the colours, the screen and the attribute.
  FStdConsole(const FStdConsole& other) = default;

  // The text in the current colours at the cursor; nothing without a screen or for an empty text.
  int32_t write(const char* text) override;
  char readChar() override;
  bool isTerminal() override;
  // (0, 0) without a screen.
  void getSize(FConsolePoint& size) override;
  // Spaces in the current colours over the whole screen, cursor to (0, 0).
  void clear() override;
  // Spaces in the current colours over the row, cursor to its start.
  void clearLine(int32_t row) override;
  void setForeground(int32_t colour) override;
  void setBackground(int32_t colour) override;
  void swapColours() override;
  void getCursor(FConsolePoint& place) override;
  void setCursor(const FConsolePoint& place) override;
  void showCursor(bool visible) override;
  // False without a screen.
  bool isCursorVisible() override;
  void setCursorSize(int32_t kind) override;
  int32_t vprintf(const char* format, va_list arguments) override;

  uint16_t getAttribute() const { return attribute; }
  // The console attribute of a foreground and a background colour of the named-colour table.
  static uint16_t attributeFor(int32_t foreground, int32_t background);

 private:
  std::shared_ptr<plat::con::ConsoleScreen> screen;
  uint16_t attribute;
};
