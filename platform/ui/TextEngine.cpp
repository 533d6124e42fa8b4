// The plain text model: editing, undo, the line index and wrapping.
#include "platform/ui/TextEngine.h"

#include <algorithm>
#include <cctype>

namespace plat::ui {

namespace {
// Holds a text as bytes with an anchor and a caret, and passes edits through apply, which records
// what went out and what came in as a Step. undo and redo move those steps between two stacks and
// swap the two strings in the buffer. Each change of the text raises version and clears
// startsValid, so the line index is rebuilt only when next asked for. layout builds on the line
// and boundary methods, and its VisualLines are what the offset and pixel conversions work on.
// Bytes from 0x80 up count as word characters, which keeps multi-byte UTF-8 characters whole in
// word searches.
bool isWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || static_cast<unsigned char>(c) >= 0x80; }
}  // namespace

void TextEngine::setText(std::string_view text) {
  buffer.assign(text);
  ++version;
  anchorAt = caretAt = 0;
  changed = false;
  clearUndo();
  startsValid = false;
}

// The order of the two offsets is kept: (5, 2) puts the anchor at 5 and the caret at 2, and
// selectionStart and selectionEnd sort them when read. (0, -1) selects the whole text.
void TextEngine::setSelection(int64_t start, int64_t end) {
  if (start < 0) {
    anchorAt = caretAt;
    return;
  }
  const size_t n = buffer.size();
  const size_t s = std::min<size_t>(static_cast<size_t>(start), n);
  const size_t e = end < 0 ? n : std::min<size_t>(static_cast<size_t>(end), n);
  anchorAt = s;
  caretAt = e;
  runOpen = false;
}

void TextEngine::moveCaret(size_t to, bool extend) {
  caretAt = std::min(to, buffer.size());
  if (!extend) anchorAt = caretAt;
  runOpen = false;
}

std::string TextEngine::selectedText() const { return buffer.substr(selectionStart(), selectionEnd() - selectionStart()); }

size_t TextEngine::replaceSelection(std::string_view text) {
  const size_t s = selectionStart();
  const size_t removed = selectionEnd() - s;
  size_t room = text.size();
  if (limitBytes) {
    const size_t after = buffer.size() - removed;
    // Bytes about to be removed count as free: with a limit of 10, a text of 9 and 2 selected, 7
    // remain and 3 may come in. The test for a text already at or over the limit keeps the
    // unsigned subtraction from wrapping.
    room = after >= limitBytes ? 0 : std::min(room, limitBytes - after);
    // Never split a CR LF pair at the limit.
    if (room > 0 && room < text.size() && text[room - 1] == '\r' && text[room] == '\n') --room;
  }
  // With a selection the edit goes ahead even when nothing fits, so the selected text is still
  // deleted and the answer is 0, not npos.
  if (removed == 0 && room == 0) return npos;
  // Only a single byte that is no line break, inserted without a selection, counts as typing. A
  // multi-byte character therefore gets an undo step of its own.
  const bool typing = removed == 0 && room == 1 && text[0] != '\n' && text[0] != '\r';
  apply(s, removed, text.substr(0, room), true, typing);
  return room;
}

bool TextEngine::deleteBackward() {
  if (hasSelection()) return replaceSelection({}) != npos;
  if (caretAt == 0) return false;
  const size_t from = previousBoundary(caretAt);
  apply(from, caretAt - from, {}, true, false);
  return true;
}

bool TextEngine::deleteForward() {
  if (hasSelection()) return replaceSelection({}) != npos;
  if (caretAt >= buffer.size()) return false;
  const size_t to = nextBoundary(caretAt);
  apply(caretAt, to - caretAt, {}, true, false);
  return true;
}

// Callers pass a range that lies inside the text. The caret and the anchor both end up behind the
// inserted bytes, so no selection is left.
void TextEngine::apply(size_t at, size_t removeCount, std::string_view insert, bool record, bool typing) {
  if (record && maxUndo > 0) {
    // Characters typed one after another undo as one step.
    if (typing && runOpen && !undoStack.empty()) {
      Step& last = undoStack.back();
      // The new character must continue exactly where the last step's insertion ends: "ab" typed
      // at 4 ends at 6, so only an insertion at 6 joins it. The joined step keeps its first
      // selection, which undo then restores.
      if (last.removed.empty() && last.at + last.inserted.size() == at) {
        last.inserted.append(insert);
        buffer.insert(at, insert);
        ++version;
        anchorAt = caretAt = at + insert.size();
        changed = true;
        startsValid = false;
        redoStack.clear();
        return;
      }
    }
    // Recorded before the buffer changes, because the removed bytes and the old selection are gone
    // afterwards. Past the limit the oldest step is dropped.
    undoStack.push_back(Step{at, buffer.substr(at, removeCount), std::string(insert), anchorAt, caretAt});
    if (undoStack.size() > maxUndo) undoStack.erase(undoStack.begin());
    // Undone steps hold offsets into a text that this edit has replaced, so they can no longer be
    // redone.
    redoStack.clear();
  }
  runOpen = typing;
  buffer.replace(at, removeCount, insert);
  ++version;
  anchorAt = caretAt = at + insert.size();
  changed = true;
  startsValid = false;
}

void TextEngine::setUndoLimit(size_t steps) {
  maxUndo = steps;
  // Drops from the front, so the newest steps survive.
  if (undoStack.size() > maxUndo) undoStack.erase(undoStack.begin(), undoStack.end() - static_cast<ptrdiff_t>(maxUndo));
  if (maxUndo == 0) redoStack.clear();
}

bool TextEngine::undo() {
  if (undoStack.empty()) return false;
  Step step = undoStack.back();
  undoStack.pop_back();
  buffer.replace(step.at, step.inserted.size(), step.removed);
  ++version;
  anchorAt = step.anchorBefore;
  caretAt = step.caretBefore;
  anchorAt = std::min(anchorAt, buffer.size());
  caretAt = std::min(caretAt, buffer.size());
  // The step moves over unchanged, since redo needs the same two strings in swapped roles.
  redoStack.push_back(std::move(step));
  runOpen = false;
  changed = true;
  startsValid = false;
  return true;
}

bool TextEngine::redo() {
  if (redoStack.empty()) return false;
  Step step = redoStack.back();
  redoStack.pop_back();
  buffer.replace(step.at, step.removed.size(), step.inserted);
  ++version;
  anchorAt = caretAt = step.at + step.inserted.size();
  undoStack.push_back(std::move(step));
  runOpen = false;
  changed = true;
  startsValid = false;
  return true;
}

void TextEngine::clearUndo() {
  undoStack.clear();
  redoStack.clear();
  runOpen = false;
}

// ---- lines ---------------------------------------------------------------------------------

const std::vector<size_t>& TextEngine::lineStarts() const {
  if (!startsValid) {
    // The first line starts at 0 even in an empty text, so there is at least one line. "ab\ncd"
    // gives 0 and 3, and a text ending in LF has an empty last line.
    starts.assign(1, 0);
    for (size_t i = 0; i < buffer.size(); ++i) {
      if (buffer[i] == '\n') starts.push_back(i + 1);
    }
    startsValid = true;
  }
  return starts;
}

size_t TextEngine::lineFromChar(size_t offset) const {
  const std::vector<size_t>& s = lineStarts();
  offset = std::min(offset, buffer.size());
  return static_cast<size_t>(std::upper_bound(s.begin(), s.end(), offset) - s.begin()) - 1;
}

size_t TextEngine::lineIndex(size_t line) const {
  const std::vector<size_t>& s = lineStarts();
  return line < s.size() ? s[line] : npos;
}

size_t TextEngine::lineEnd(size_t line) const {
  const std::vector<size_t>& s = lineStarts();
  if (line >= s.size()) return npos;
  if (line + 1 == s.size()) return buffer.size();
  size_t end = s[line + 1] - 1;  // the LF
  // The first test keeps an empty line from looking at the byte before its own start.
  if (end > s[line] && buffer[end - 1] == '\r') --end;
  return end;
}

size_t TextEngine::lineLength(size_t line) const {
  const size_t start = lineIndex(line);
  return start == npos ? 0 : lineEnd(line) - start;
}

size_t TextEngine::breakLength(size_t at) const {
  if (at < buffer.size() && buffer[at] == '\n') return 1;
  if (at + 1 < buffer.size() && buffer[at] == '\r' && buffer[at + 1] == '\n') return 2;
  return 0;
}

size_t TextEngine::previousBoundary(size_t at) const {
  if (at == 0) return 0;
  at = std::min(at, buffer.size());
  // A CR LF pair is crossed in one step, so the caret does not stop inside it and deleteBackward
  // removes both bytes.
  if (at >= 2 && buffer[at - 1] == '\n' && buffer[at - 2] == '\r') return at - 2;
  size_t p = at - 1;
  // Step over a whole UTF-8 character.
  while (p > 0 && (static_cast<unsigned char>(buffer[p]) & 0xC0) == 0x80) --p;
  return p;
}

size_t TextEngine::nextBoundary(size_t at) const {
  if (at >= buffer.size()) return buffer.size();
  if (const size_t b = breakLength(at)) return at + b;
  size_t p = at + 1;
  while (p < buffer.size() && (static_cast<unsigned char>(buffer[p]) & 0xC0) == 0x80) ++p;
  return p;
}

size_t TextEngine::wordStart(size_t at) const {
  at = std::min(at, buffer.size());
  while (at > 0 && !isWordChar(buffer[at - 1])) at = previousBoundary(at);
  while (at > 0 && isWordChar(buffer[at - 1])) --at;
  return at;
}

std::pair<size_t, size_t> TextEngine::wordAround(size_t at) const {
  at = std::min(at, buffer.size());
  size_t start = at;
  size_t end = at;
  while (start > 0 && isWordChar(buffer[start - 1])) --start;
  while (end < buffer.size() && isWordChar(buffer[end])) ++end;
  if (start == end) end = nextBoundary(at);  // between words: the character there
  return {start, end};
}

// Passes the rest of the word and then the gap after it, so the answer is where the next word
// starts: from 0 in "ab  cd" it is 4.
size_t TextEngine::wordEnd(size_t at) const {
  while (at < buffer.size() && isWordChar(buffer[at])) ++at;
  while (at < buffer.size() && !isWordChar(buffer[at])) at = nextBoundary(at);
  return at;
}

// ---- layout ----------------------------------------------------------------------------------

std::vector<TextEngine::VisualLine> TextEngine::layout(int32_t wrapWidth, const Measure& measure) const {
  std::vector<VisualLine> out;
  for (size_t line = 0; line < lineCount(); ++line) {
    size_t start = lineIndex(line);
    const size_t end = lineEnd(line);
    if (wrapWidth <= 0 || !measure) {
      out.push_back(VisualLine{start, end});
      continue;
    }
    // Character boundaries of the line, so the longest fitting run is found by halving.
    std::vector<size_t> bounds;
    for (size_t at = start; at < end; at = nextBoundary(at)) bounds.push_back(at);
    bounds.push_back(end);
    size_t first = 0;
    // The body runs at least once, so an empty line still yields an empty VisualLine.
    do {
      // The longest run that fits, broken after the last space in it when there is one.
      size_t lo = first, hi = bounds.size() - 1;
      while (lo < hi) {
        // Rounding up makes lo = mid advance; rounding down would loop forever once hi is lo + 1.
        // The halving relies on a longer run never measuring narrower than a shorter one.
        const size_t mid = (lo + hi + 1) / 2;
        if (measure(std::string_view(buffer).substr(start, bounds[mid] - start)) <= wrapWidth) lo = mid;
        else hi = mid - 1;
      }
      size_t fit = bounds[lo];
      if (fit >= end) {
        out.push_back(VisualLine{start, end});
        break;
      }
      // A run that ends just before a space breaks on that space.
      size_t brk = buffer[fit] == ' ' ? fit + 1 : fit;
      while (brk > start && buffer[brk - 1] != ' ') --brk;
      // The space itself is left out of the line: for "ab cd" with room for four characters, the
      // fit ends at 4, brk falls back to 3, the line is 0 to 2 and the next one starts at 3.
      if (brk > start) {
        out.push_back(VisualLine{start, brk - 1});
        start = brk;
      } else {
        // Taking one character that does not fit guarantees progress; otherwise a very narrow
        // width would never finish.
        if (fit == start) fit = nextBoundary(start);  // one character wider than the line
        out.push_back(VisualLine{start, fit});
        start = fit;
      }
      while (first < bounds.size() && bounds[first] < start) ++first;
    } while (start < end);
  }
  return out;
}

size_t TextEngine::visualLineOf(const std::vector<VisualLine>& lines, size_t offset) const {
  // A wrap point belongs to the line it starts.
  size_t found = 0;
  // Relies on the lines being in order of start. An offset in a line break or in the space dropped
  // at a wrap falls to the line before it.
  for (size_t i = 0; i < lines.size() && lines[i].start <= offset; ++i) found = i;
  return found;
}

size_t TextEngine::offsetAtX(const VisualLine& line, int32_t x, const Measure& measure) const {
  size_t best = line.start;
  int32_t previous = 0;
  for (size_t at = line.start; at < line.end;) {
    const size_t next = nextBoundary(at);
    const int32_t w = measure(std::string_view(buffer).substr(line.start, next - line.start));
    // The answer changes at the middle of a character: one reaching from 10 to 16 pixels has its
    // middle at 13, so x = 12 gives the offset before it and x = 13 the one after.
    if (x < (previous + w + 1) / 2) return best;
    best = next;
    previous = w;
    at = next;
  }
  return best;
}

int32_t TextEngine::xOfOffset(const VisualLine& line, size_t offset, const Measure& measure) const {
  // An offset in the break or the dropped space is pulled back to the line's end, so only text of
  // this line is measured.
  offset = std::clamp(offset, line.start, line.end);
  return offset == line.start ? 0 : measure(std::string_view(buffer).substr(line.start, offset - line.start));
}

}  // namespace plat::ui
