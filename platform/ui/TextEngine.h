// The plain text model under the edit controls: the text, its line index, wrapping, the caret
// and selection, the length limit and undo with redo. It knows nothing of windows: widths come
// from a measuring function, so the controls and the tests share one model.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace plat::ui {

class TextEngine {
 public:
  static constexpr size_t npos = static_cast<size_t>(-1);
  // The pixel width of a run of text (no line breaks in it).
  using Measure = std::function<int32_t(std::string_view)>;

  // A line break is LF, or CR LF (two characters) when the text holds them.
  TextEngine() = default;

  const std::string& text() const { return buffer; }
  size_t size() const { return buffer.size(); }
  // Grows with every change of the text (for layout caches).
  uint64_t revision() const { return version; }
  // Replaces the text as it is (the limit binds only editing); the caret goes to 0 and undo is
  // forgotten.
  void setText(std::string_view text);

  // ---- selection: the anchor stays, the caret moves ----
  size_t anchor() const { return anchorAt; }
  size_t caret() const { return caretAt; }
  size_t selectionStart() const { return anchorAt < caretAt ? anchorAt : caretAt; }
  size_t selectionEnd() const { return anchorAt < caretAt ? caretAt : anchorAt; }
  bool hasSelection() const { return anchorAt != caretAt; }
  // Offsets are clamped to the text; a negative end means the end of the text; a negative start
  // drops the selection, leaving the caret where it is.
  void setSelection(int64_t start, int64_t end);
  void moveCaret(size_t to, bool extend);
  std::string selectedText() const;

  // ---- editing (each recorded for undo) ----
  // Puts `text` in place of the selection, as far as the limit allows; answers the number of
  // bytes inserted, or npos when nothing changed.
  size_t replaceSelection(std::string_view text);
  bool deleteBackward();  // the selection, else the character (or line break) before the caret
  bool deleteForward();   // the selection, else the character (or line break) after the caret
  // A limit of 0 means none. Text already longer stays.
  void setLimit(size_t bytes) { limitBytes = bytes; }
  size_t limit() const { return limitBytes; }
  bool modified() const { return changed; }
  void setModified(bool m) { changed = m; }

  // ---- undo: at most `undoLimit` steps are kept (0 switches undo off) ----
  void setUndoLimit(size_t steps);
  size_t undoLimit() const { return maxUndo; }
  bool canUndo() const { return !undoStack.empty(); }
  bool canRedo() const { return !redoStack.empty(); }
  bool undo();
  bool redo();
  void clearUndo();
  // Ends the current typing run: the next insertion starts a new undo step.
  void breakUndoRun() { runOpen = false; }

  // ---- lines (by line breaks) ----
  size_t lineCount() const { return lineStarts().size(); }
  size_t lineFromChar(size_t offset) const;
  size_t lineIndex(size_t line) const;   // npos beyond the last line
  size_t lineLength(size_t line) const;  // without its break
  // The start of the break after the line (its end), and the offset after the break.
  size_t lineEnd(size_t line) const;
  size_t breakLength(size_t at) const;  // 2 for CR LF, 1 for LF, 0 otherwise
  size_t previousBoundary(size_t at) const;
  size_t nextBoundary(size_t at) const;
  size_t wordStart(size_t at) const;
  size_t wordEnd(size_t at) const;
  // The word a position touches (letters, digits, '_'), else the one character there.
  std::pair<size_t, size_t> wordAround(size_t at) const;

  // ---- layout ----
  struct VisualLine {
    size_t start = 0;
    size_t end = 0;  // without the break or the space a wrap ends on
  };
  // Lines as shown: by breaks, and with `wrapWidth` > 0 also wrapped at spaces (a word wider than
  // the width breaks between characters).
  std::vector<VisualLine> layout(int32_t wrapWidth, const Measure& measure) const;
  size_t visualLineOf(const std::vector<VisualLine>& lines, size_t offset) const;
  // The offset in `line` nearest to `x` (pixels from the line's start).
  size_t offsetAtX(const VisualLine& line, int32_t x, const Measure& measure) const;
  int32_t xOfOffset(const VisualLine& line, size_t offset, const Measure& measure) const;

 private:
  struct Step {
    size_t at = 0;
    std::string removed;
    std::string inserted;
    size_t anchorBefore = 0;
    size_t caretBefore = 0;
  };
  void apply(size_t at, size_t removeCount, std::string_view insert, bool record, bool typing);
  const std::vector<size_t>& lineStarts() const;

  std::string buffer;
  uint64_t version = 0;
  size_t anchorAt = 0;
  size_t caretAt = 0;
  size_t limitBytes = 0;
  bool changed = false;
  size_t maxUndo = 100;
  std::vector<Step> undoStack;
  std::vector<Step> redoStack;
  bool runOpen = false;
  mutable std::vector<size_t> starts;
  mutable bool startsValid = false;
};

}  // namespace plat::ui
