// The standard console over a platform console screen.
#include "framework/runtime/FStdConsole.h"

#include <unistd.h>

#include <cstring>

#include "platform/console/ConsoleScreen.h"
#include "platform/console/TerminalScreen.h"

namespace {

// Colours are sums of these bits: red and green with intensity give 4 + 2 + 8 = 14. A background
// uses the same bits moved up by four.
constexpr uint16_t kBlue = 1;
constexpr uint16_t kGreen = 2;
constexpr uint16_t kRed = 4;
constexpr uint16_t kIntensity = 8;

// The colour bits of a named colour, in foreground position.
uint16_t colourBits(int32_t index) {
  // There is a single intensity bit, so three indices of a hue share two results: 12 and 14 both
  // give 4, while 13 gives 12.
  switch (index) {
    case 1:
      return kRed | kGreen | kBlue | kIntensity;
    case 12:
    case 14:
      return kRed;
    case 13:
      return kRed | kIntensity;
    case 15:
    case 17:
      return kGreen;
    case 16:
      return kGreen | kIntensity;
    case 18:
    case 20:
      return kBlue;
    case 19:
      return kBlue | kIntensity;
    case 21:
    case 23:
      return kRed | kBlue;
    case 22:
      return kRed | kBlue | kIntensity;
    case 24:
    case 26:
      return kRed | kGreen;
    case 25:
      return kRed | kGreen | kIntensity;
    default:
      return index >= 2 && index <= 11 ? kRed | kGreen | kBlue : 0;  // the ten greys; black and beyond: none
  }
}

}  // namespace

uint16_t FStdConsole::attributeFor(int32_t fore, int32_t back) {
  // The foreground takes the low four bits and the background the next four. Foreground 13 and
  // background 18 give 12 | (1 << 4) = 28.
  return static_cast<uint16_t>(colourBits(fore) | (colourBits(back) << 4));
}

FStdConsole::FStdConsole() : FStdConsole(std::make_shared<plat::con::TerminalScreen>(STDOUT_FILENO, STDIN_FILENO)) {}

// The base class sets its colours before the attribute is computed from them, so the two agree
// from the start.
FStdConsole::FStdConsole(std::shared_ptr<plat::con::ConsoleScreen> given)
    : screen(std::move(given)), attribute(attributeFor(foreground, background)) {}

int32_t FStdConsole::write(const char* text) {
  if (!screen || !text || !*text) return 0;
  // The length is in bytes, not characters, so a multi-byte character counts more than once.
  return screen->write(text, static_cast<int32_t>(std::strlen(text)), attribute);
}

char FStdConsole::readChar() { return screen ? screen->readChar() : 0; }

bool FStdConsole::isTerminal() { return screen && screen->isTerminal(); }

void FStdConsole::getSize(FConsolePoint& size) {
  // The result is reset first, so the caller's old numbers do not survive when there is no screen.
  size = FConsolePoint{};
  if (screen) screen->getSize(size.x, size.y);
}

void FStdConsole::clear() {
  if (!screen) return;
  FConsolePoint size;
  getSize(size);
  // One fill covers all rows as a single run of cells: a screen of 80 by 25 takes 2000. The cursor
  // is set afterwards, wherever it stood before.
  screen->fill(0, 0, size.x * size.y, U' ', attribute);
  screen->setCursor(0, 0);
}

void FStdConsole::clearLine(int32_t row) {
  if (!screen) return;
  FConsolePoint size;
  getSize(size);
  // The count is exactly one row's width, so the fill started at column 0 ends with the row.
  screen->fill(0, row, size.x, U' ', attribute);
  screen->setCursor(0, row);
}

void FStdConsole::setForeground(int32_t colour) {
  FConsole::setForeground(colour);
  // The attribute is derived from the base class's colours, so it must be recomputed after the
  // base call. Without this, write and the clearing methods would go on in the old colours.
  attribute = attributeFor(foreground, background);
}

void FStdConsole::setBackground(int32_t colour) {
  FConsole::setBackground(colour);
  attribute = attributeFor(foreground, background);
}

void FStdConsole::swapColours() {
  FConsole::swapColours();
  // Foreground and background sit in different bits, so a swap needs a new attribute as well.
  attribute = attributeFor(foreground, background);
}

void FStdConsole::getCursor(FConsolePoint& place) {
  place = FConsolePoint{};
  if (screen) screen->getCursor(place.x, place.y);
}

void FStdConsole::setCursor(const FConsolePoint& place) {
  if (screen) screen->setCursor(place.x, place.y);
}

void FStdConsole::showCursor(bool visible) {
  if (screen) screen->setCursorVisible(visible);
}

bool FStdConsole::isCursorVisible() { return screen && screen->isCursorVisible(); }

void FStdConsole::setCursorSize(int32_t kind) {
  static constexpr int32_t kPercent[] = {1, 50, 100};
  // The kind is an index into the table, so 1 asks for 50 percent. Any other kind than 0 to 2 is
  // ignored and leaves the size as it is.
  if (screen && kind >= 0 && kind <= 2) screen->setCursorSize(kPercent[kind]);
}

int32_t FStdConsole::vprintf(const char* format, va_list arguments) {
  // Without a screen the text is not even formatted, and the answer is 0, as from write.
  return screen ? FConsole::vprintf(format, arguments) : 0;
}
