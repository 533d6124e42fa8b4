// Drawing progress on a console.
#include "framework/runtime/FConsoleProgress.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {
// Draws a progress position on one console row as a bar, a text or a spinner. Changes of position
// or status text, and the outermost begin and end, lead to redraw, which turns the position into a
// fraction and picks the drawing by mode. Changing the limits alone draws nothing.
constexpr char kFullBlock[] = "\xE2\x96\x88";  // one bar cell
constexpr char kSpinnerGlyphs[] = "|/-\\|/-\\";
}  // namespace

FConsoleProgress::FConsoleProgress(FConsole* console, int32_t mode, const char* title)
    : console(console), mode(mode), title(title) {
  if (console) console->getCursor(place);
}

double FConsoleProgress::fraction() const {
  // An empty or reversed range counts as no progress, which also avoids dividing by zero. Position
  // 30 in the range 20 to 60 gives 10 / 40 = 0.25.
  if (maximum <= minimum) return 0.0;
  const double part = static_cast<double>(position - minimum) / static_cast<double>(maximum - minimum);
  return std::clamp(part, 0.0, 1.0);
}

void FConsoleProgress::begin() {
  if (++nesting == 1) redraw();
}

void FConsoleProgress::end() {
  if (nesting <= 0) return;
  if (--nesting > 0) return;
  position = maximum;
  status = "";
  redraw();
}

void FConsoleProgress::setStatusText(const char* text) {
  status = text ? text : "";
  redraw();
}

void FConsoleProgress::setPosition(int64_t value) {
  // std::clamp needs ordered bounds, and the limits are set one at a time, so they may be reversed
  // for a while.
  position = std::clamp(value, std::min(minimum, maximum), std::max(minimum, maximum));
  redraw();
}

void FConsoleProgress::advance(int64_t delta) { setPosition(position + delta); }

void FConsoleProgress::redraw() {
  if (!console) return;
  const double part = fraction();
  if (mode == kSpinner) {
    console->setCursor(place);
    const char glyph[2] = {kSpinnerGlyphs[spins++ % 8], 0};
    console->write(glyph);
    return;
  }
  console->clearLine(place.y);
  if (mode == kText) {
    FConsole::printf(*console, "(%.2f %%) %s %s...", part * 100.0, title.text(), status.text());
    return;
  }
  FConsolePoint size;
  console->getSize(size);
  const int32_t cells = static_cast<int32_t>(std::lround(size.x * part));
  std::string bar;
  for (int32_t i = 0; i < cells; ++i) bar += kFullBlock;
  console->setCursor(FConsolePoint{0, place.y});
  if (!bar.empty()) console->write(bar.c_str());
  // Starts the percentage near the middle of the row. With 80 columns and 50 %, the bar has 40
  // cells and the text starts at column 36, so the colours are swapped.
  const int32_t column = size.x / 2 - 4;
  console->setCursor(FConsolePoint{column, place.y});
  // Over the bar the text takes the bar's colour as its background.
  const bool overBar = cells > column;
  if (overBar) console->swapColours();
  FConsole::printf(*console, "%.2f %%", part * 100.0);
  if (overBar) console->swapColours();
}
