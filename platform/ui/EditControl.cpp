// "Edit" and "RichEdit20A": one adapter over the text engine. The plain control keeps its text
// verbatim; the rich one (plain-text mode) keeps LF breaks and answers CR LF from WM_GETTEXT.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/ui/Clipboard.h"
#include "platform/ui/ControlSupport.h"
#include "platform/ui/Controls.h"
#include "platform/ui/TextEngine.h"

namespace plat::ui {

namespace {

bool gRichEditAvailable = true;

// Bytes of UTF-8, the limit a new control starts with and the one EM_EXLIMITTEXT returns to when
// given 0 or less.
constexpr size_t kDefaultLimit = 32767;

// The state outlives each message, while an EditView is built afresh from it whenever geometry is
// needed. Offsets in the engine are bytes into its own text, so in the rich control a line break
// counts as one.
struct EditState final : ControlState {
  TextEngine engine;
  bool rich = false;
  Hfont font;
  int32_t leftMargin = 1;
  int32_t rightMargin = 1;
  char passwordChar = 0;
  bool focused = false;
  bool tracking = false;
  uint32_t lastPressTime = 0;  // for double clicks, which the layer leaves to each window
  // Starts far outside the client area so that the first press is not taken for the second half of
  // a double click.
  Point lastPress{-1000, -1000};
  // Pixels hidden to the left. lineLeft() applies it to left-aligned text only.
  int32_t scrollX = 0;
  // Index into the visual lines, not the lines of the text, so with wrapping on its meaning
  // depends on the current width and font.
  size_t topLine = 0;
  bool textColorSet = false;
  ColorRef textColor = 0;
  bool backgroundSet = false;
  ColorRef background = 0;
  uint32_t textMode = TM_RICHTEXT | TM_MULTILEVELUNDO;
  // The last layout, kept while text, width, font and mask stay.
  std::vector<TextEngine::VisualLine> lines;
  // The four lines* fields are the key of the cached layout. They start at odd values so that the
  // first EditView finds a mismatch and lays the text out.
  uint64_t linesRevision = ~uint64_t{0};
  int32_t linesWidth = -1;
  Hfont linesFont;
  char linesMask = 0;
};

// Line breaks in the rich control are LF; CR LF and a lone CR both become one LF.
std::string toLf(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // Stepping over the LF after a CR is what makes the pair one break: "a\r\nb\rc" becomes
    // "a\nb\nc".
    if (text[i] == '\r') {
      out.push_back('\n');
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

// Expects text that toLf() has been over. A CR already in front of an LF would be doubled, since
// each LF gets one without a look at what precedes it.
std::string toCrLf(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 16);
  for (char c : text) {
    if (c == '\n') out.push_back('\r');
    out.push_back(c);
  }
  return out;
}

// Latin-1 bytes (WM_CHAR) as the UTF-8 the layer's text is.
std::string charText(uint32_t c) {
  std::string s;
  if (c < 0x80) {
    s.push_back(static_cast<char>(c));
  } else {
    // Two bytes cover 0x80 to 0xFF: the top two bits go in the lead byte, the low six in the
    // second. For 0xE9, 0xE9 >> 6 is 3 and the low bits are 0x29, giving 0xC3 0xA9.
    s.push_back(static_cast<char>(0xC0 | (c >> 6)));
    s.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
  return s;
}

struct Layout {
  std::vector<TextEngine::VisualLine> lines;
  TextEngine::Measure measure;
  int32_t lineHeight = 16;
  int32_t ascent = 12;
  Rect area;  // the text area inside the margins (client coordinates)
};

// A short-lived snapshot of the control's geometry, joining window size, style, font and margins
// to the engine's text. It copies the lines when built, so it is out of date once the text
// changes; build another after an edit, as changed() does. Moving the caret leaves it valid. Don't
// copy or move a view: its measure function may point at its own mc.
class EditView {
 public:
  EditView(Hwnd hwnd, EditState& state) : h(hwnd), s(state), mc(state.font) {
    style = controls::styleOf(h);
    getClientRect(h, client);
    lay.lineHeight = mc.lineHeight();
    lay.ascent = mc.ascent();
    lay.area = Rect{client.left + s.leftMargin, client.top + 1, client.right - s.rightMargin, client.bottom - 1};
    if (s.passwordChar) {
      const int32_t mask = mc.width(std::string(1, s.passwordChar));
      // With a mask each character is as wide as the mask character, whatever it is. Bytes of the
      // form 10xxxxxx continue a UTF-8 character and are not counted, so a two-byte letter
      // measures as one mask.
      lay.measure = [mask](std::string_view run) {
        int32_t n = 0;
        for (char c : run) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
        return n * mask;
      };
    } else {
      const controls::MeasureContext* m = &mc;
      lay.measure = [m](std::string_view run) { return m->width(run); };
    }
    // Wrapping needs a multi-line control without horizontal scrolling. A width of 0 passed to
    // layout() stands for no wrapping, and it also keeps the cache valid when an unwrapped control
    // is resized.
    const bool wrap = multiline() && !(style & ES_AUTOHSCROLL) && !(style & WS_HSCROLL);
    const int32_t width = wrap ? lay.area.width() : 0;
    // Everything the layout depends on must be in this test. A new setting that changes line
    // breaks or widths needs a field of its own here, or the control goes on showing the old
    // lines.
    if (s.linesRevision != s.engine.revision() || s.linesWidth != width || s.linesFont != s.font || s.linesMask != s.passwordChar) {
      s.lines = s.engine.layout(width, lay.measure);
      s.linesRevision = s.engine.revision();
      s.linesWidth = width;
      s.linesFont = s.font;
      s.linesMask = s.passwordChar;
    }
    lay.lines = s.lines;
  }

  bool multiline() const { return (style & ES_MULTILINE) != 0; }
  // Counts whole lines only, and at least one, so that paging and scrolling make progress in a
  // very low control. A height of 50 with lines of 16 gives 3.
  size_t visibleLines() const { return static_cast<size_t>(std::max(1, lay.area.height() / std::max(1, lay.lineHeight))); }

  // Where a line's text starts, by the alignment style.
  int32_t lineLeft(const TextEngine::VisualLine& line) const {
    const int32_t width = lay.measure(std::string_view(s.engine.text()).substr(line.start, line.end - line.start));
    const int32_t room = lay.area.width();
    // The one pixel held back leaves room for the caret, which at the end of the line is drawn in
    // the last column of the text area.
    if (style & ES_RIGHT) return lay.area.left + room - width - 1;
    if (style & ES_CENTER) return lay.area.left + (room - width) / 2;
    return lay.area.left - s.scrollX;
  }

  Point caretPoint(size_t offset) const {
    const size_t li = s.engine.visualLineOf(lay.lines, offset);
    const auto& line = lay.lines[li];
    const int32_t x = lineLeft(line) + s.engine.xOfOffset(line, offset, lay.measure);
    const int32_t y = lay.area.top + static_cast<int32_t>(li - std::min(li, s.topLine)) * lay.lineHeight;
    return Point{x, y};
  }

  size_t offsetAt(Point p) const {
    size_t li = s.topLine;
    if (multiline()) {
      const int32_t row = (p.y - lay.area.top) / std::max(1, lay.lineHeight);
      // Division rounds towards zero, so a point 5 pixels above the area would give row 0. The
      // explicit -1 picks the line above the top one instead, and that lets a drag above the
      // control scroll it up line by line through showCaret().
      li = static_cast<size_t>(std::max<int64_t>(0, static_cast<int64_t>(s.topLine) + (p.y < lay.area.top ? -1 : row)));
    } else {
      li = 0;
    }
    // Below the last line the last one answers. The subtraction relies on the layout having at
    // least one line, even for empty text.
    li = std::min(li, lay.lines.size() - 1);
    const auto& line = lay.lines[li];
    return s.engine.offsetAtX(line, p.x - lineLeft(line), lay.measure);
  }

  // Scrolls so that the caret shows.
  void showCaret() {
    const size_t li = s.engine.visualLineOf(lay.lines, s.engine.caret());
    if (multiline()) {
      if (li < s.topLine) s.topLine = li;
      if (li >= s.topLine + visibleLines()) s.topLine = li + 1 - visibleLines();
    }
    // Centred and right-aligned text ignores scrollX, and a wrapping control has nothing to scroll
    // to sideways.
    if ((style & (ES_CENTER | ES_RIGHT)) == 0 && (multiline() ? (style & ES_AUTOHSCROLL) != 0 : true)) {
      const auto& line = lay.lines[li];
      const int32_t x = s.engine.xOfOffset(line, s.engine.caret(), lay.measure);
      const int32_t room = std::max(1, lay.area.width() - 1);
      // Scrolls a quarter of the width further than needed, so that typing at the edge doesn't
      // scroll on each character. With room 100 and the caret at 130, scrollX becomes 55 and the
      // caret shows at 75; going back to 40 then makes it 15.
      if (x - s.scrollX > room) s.scrollX = x - room + room / 4;
      if (x < s.scrollX) s.scrollX = std::max(0, x - room / 4);
    }
  }

  size_t moveVertically(int64_t rows) const {
    const size_t li = s.engine.visualLineOf(lay.lines, s.engine.caret());
    const int32_t x = s.engine.xOfOffset(lay.lines[li], s.engine.caret(), lay.measure);
    const int64_t target = std::clamp<int64_t>(static_cast<int64_t>(li) + rows, 0, static_cast<int64_t>(lay.lines.size()) - 1);
    return s.engine.offsetAtX(lay.lines[static_cast<size_t>(target)], x, lay.measure);
  }

  size_t lineStartOfCaret() const { return lay.lines[s.engine.visualLineOf(lay.lines, s.engine.caret())].start; }
  size_t lineEndOfCaret() const { return lay.lines[s.engine.visualLineOf(lay.lines, s.engine.caret())].end; }

  void paint(Hdc hdc) {
    const Hwnd parent = getParent(h);
    Hbrush brush;
    const bool disabled = !isWindowEnabled(h);
    // The colours are set before the parent is asked, so they are the defaults that its handler
    // may replace in the same device context. They are read back after the call for that reason.
    setTextColor(hdc, getSysColor(disabled ? COLOR_GRAYTEXT : COLOR_WINDOWTEXT));
    setBkColor(hdc, getSysColor(COLOR_WINDOW));
    if (parent) {
      // A read-only or disabled field asks for the static colours, as the system's does.
      const uint32_t ask = (style & ES_READONLY) || disabled ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT;
      const intptr_t answer = sendMessage(parent, ask, static_cast<uintptr_t>(hdc.raw()), static_cast<intptr_t>(h.raw()));
      brush = Hbrush::fromRaw(static_cast<uint64_t>(answer));
    }
    ColorRef back = getBkColor(hdc);
    if (s.backgroundSet) back = s.background;
    // A background set by EM_SETBKGNDCOLOR wins over the parent's brush. Without either, the
    // background colour now in the device context is used.
    if (brush && !s.backgroundSet) {
      fillRect(hdc, client, brush);
    } else {
      fillRect(hdc, client, back);
    }
    if (s.textColorSet) setTextColor(hdc, s.textColor);
    const ColorRef fore = getTextColor(hdc);
    const Hfont old = selectObject(hdc, controls::fontOr(s.font));
    setBkMode(hdc, TRANSPARENT);
    const Hrgn clip = createRectRgnIndirect(lay.area);
    selectClipRgn(hdc, clip);
    deleteObject(clip);
    const std::string& text = s.engine.text();
    const size_t selStart = s.engine.selectionStart();
    const size_t selEnd = s.engine.selectionEnd();
    const bool showSelection = s.focused || (style & ES_NOHIDESEL);
    const size_t first = multiline() ? s.topLine : 0;
    // One line more than fits whole is drawn, so that a line cut by the bottom edge still shows.
    // The clip region keeps it inside the margins.
    const size_t last = multiline() ? std::min(lay.lines.size(), first + visibleLines() + 1) : 1;
    for (size_t li = first; li < last; ++li) {
      const auto& line = lay.lines[li];
      const int32_t y = lay.area.top + static_cast<int32_t>(li - first) * lay.lineHeight;
      const int32_t x = lineLeft(line);
      std::string shown = text.substr(line.start, line.end - line.start);
      // One mask character per UTF-8 character, the same count that the measure function uses, so
      // that caret and selection line up with what is drawn.
      if (s.passwordChar) {
        size_t chars = 0;
        for (char c : shown) chars += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
        shown.assign(chars, s.passwordChar);
      }
      textOut(hdc, x, y, shown);
      // The selection is painted over the normal line: fill the selected span, clip to it, then
      // draw the whole line again in the highlight colour. Redrawing from the same x keeps the
      // letters where they were. The clip and text colour must be put back before the next line.
      if (showSelection && selEnd > selStart && selStart < line.end && selEnd > line.start) {
        const size_t a = std::max(selStart, line.start);
        const size_t b = std::min(selEnd, line.end);
        const int32_t xa = x + s.engine.xOfOffset(line, a, lay.measure);
        const int32_t xb = x + s.engine.xOfOffset(line, b, lay.measure);
        fillRect(hdc, Rect{xa, y, xb, y + lay.lineHeight}, getSysColor(COLOR_HIGHLIGHT));
        setTextColor(hdc, getSysColor(COLOR_HIGHLIGHTTEXT));
        const Hrgn part = createRectRgn(xa, y, xb, y + lay.lineHeight);
        extSelectClipRgn(hdc, part, RGN_AND);
        deleteObject(part);
        textOut(hdc, x, y, shown);
        const Hrgn back2 = createRectRgnIndirect(lay.area);
        selectClipRgn(hdc, back2);
        deleteObject(back2);
        setTextColor(hdc, fore);
      }
    }
    // The caret is a one-pixel bar drawn with the text, so anything that moves it must invalidate
    // the control.
    if (s.focused && !disabled) {
      const Point c = caretPoint(s.engine.caret());
      fillRect(hdc, Rect{c.x, c.y, c.x + 1, c.y + lay.lineHeight}, fore);
    }
    selectClipRgn(hdc, Hrgn());
    selectObject(hdc, old);
  }

  Hwnd h;
  EditState& s;
  controls::MeasureContext mc;
  uint32_t style = 0;
  Rect client;
  Layout lay;
};

EditState* editOf(Hwnd h) { return controls::stateOf<EditState>(h); }

// The control's text in its outside form (CR LF for the rich control).
std::string outsideText(const EditState& s) { return s.rich ? toCrLf(s.engine.text()) : s.engine.text(); }
std::string insideText(const EditState& s, std::string_view text) { return s.rich ? toLf(text) : std::string(text); }

// The last step of each edit by the user or by EM_REPLACESEL: scroll to the caret, repaint, then
// send EN_CHANGE. The view is built here, after the edit, so that it has the new lines. The parent
// is told last and finds the control up to date.
void changed(Hwnd h) {
  if (EditState* s = editOf(h)) {
    EditView view(h, *s);
    view.showCaret();
  }
  invalidateRect(h, nullptr, false);
  controls::notifyParent(h, EN_CHANGE);
}

// As changed() but without EN_CHANGE, for caret moves, new margins or size, and for WM_SETTEXT.
void refresh(Hwnd h) {
  if (EditState* s = editOf(h)) {
    EditView view(h, *s);
    view.showCaret();
  }
  invalidateRect(h, nullptr, false);
}

bool readOnly(Hwnd h) { return (controls::styleOf(h) & ES_READONLY) != 0; }

// Inserts typed or pasted text in place of the selection; tells the parent when the limit cut it.
void insert(Hwnd h, EditState& s, std::string_view text) {
  // The engine answers how many bytes it took, or npos for a refusal. With room for 5 of 8 bytes
  // the parent gets EN_MAXTEXT and then EN_CHANGE; after a refusal there is EN_MAXTEXT alone.
  const size_t put = s.engine.replaceSelection(text);
  if (put == TextEngine::npos) {
    controls::notifyParent(h, EN_MAXTEXT);
    return;
  }
  if (put < text.size()) controls::notifyParent(h, EN_MAXTEXT);
  changed(h);
}

void copySelection(Hwnd h, EditState& s) {
  // A masked field must not give its text away through the clipboard. With nothing selected, the
  // clipboard keeps what it has.
  if (s.passwordChar || !s.engine.hasSelection()) return;
  clipboard().putText(h, s.rich ? toCrLf(s.engine.selectedText()) : s.engine.selectedText());
}

void paste(Hwnd h, EditState& s) {
  if (readOnly(h)) return;
  std::optional<std::string> text = clipboard().takeText(h);
  if (!text) return;
  std::string in = insideText(s, *text);
  // A one-line control takes the first line only.
  if (!(controls::styleOf(h) & ES_MULTILINE)) {
    // Looks for either character because the plain control's text still has its CR LF here:
    // "one\r\ntwo" pastes as "one".
    const size_t brk = in.find_first_of("\r\n");
    if (brk != std::string::npos) in.resize(brk);
  }
  // Closing the undo run on both sides makes the paste a step of its own, not joined to the typing
  // around it.
  s.engine.breakUndoRun();
  insert(h, s, in);
  s.engine.breakUndoRun();
}

void undo(Hwnd h, EditState& s) {
  // The plain control has one level, and undoing it again puts the change back.
  if (s.engine.undo() || (!s.rich && s.engine.redo())) changed(h);
}

// Caret keys leave the switch by break and end in refresh(). Delete and Insert return early, as
// their helpers have already repainted. Other keys return too, so that pressing a modifier doesn't
// scroll the caret back into view.
void onKeyDown(Hwnd h, EditState& s, uint32_t vk) {
  EditView view(h, s);
  const bool extend = controls::shiftDown();
  const bool word = controls::controlDown();
  TextEngine& e = s.engine;
  switch (vk) {
    case VK_LEFT:
      // With a selection and no Shift, the arrow only collapses it to the side the arrow points
      // at, and the caret doesn't step further.
      if (!extend && e.hasSelection()) e.moveCaret(e.selectionStart(), false);
      else e.moveCaret(word ? e.wordStart(e.caret()) : e.previousBoundary(e.caret()), extend);
      break;
    case VK_RIGHT:
      if (!extend && e.hasSelection()) e.moveCaret(e.selectionEnd(), false);
      else e.moveCaret(word ? e.wordEnd(e.caret()) : e.nextBoundary(e.caret()), extend);
      break;
    case VK_HOME: e.moveCaret(word ? 0 : view.lineStartOfCaret(), extend); break;
    case VK_END: e.moveCaret(word ? e.size() : view.lineEndOfCaret(), extend); break;
    // A one-line control has no lines to move between, so Up and Down act as Left and Right there.
    case VK_UP: if (view.multiline()) e.moveCaret(view.moveVertically(-1), extend); else e.moveCaret(e.previousBoundary(e.caret()), extend); break;
    case VK_DOWN: if (view.multiline()) e.moveCaret(view.moveVertically(1), extend); else e.moveCaret(e.nextBoundary(e.caret()), extend); break;
    case VK_PRIOR: if (view.multiline()) e.moveCaret(view.moveVertically(-static_cast<int64_t>(view.visibleLines())), extend); break;
    case VK_NEXT: if (view.multiline()) e.moveCaret(view.moveVertically(static_cast<int64_t>(view.visibleLines())), extend); break;
    case VK_DELETE:
      if (readOnly(h)) return;
      // Shift+Delete is cut. It does nothing in a masked field, where the copy would be refused
      // and the text lost, nor without a selection, where deleteForward() would take the next
      // character.
      if (extend) {
        copySelection(h, s);
        if (!s.passwordChar && e.hasSelection() && e.deleteForward()) changed(h);
      } else if (e.deleteForward()) {
        changed(h);
      }
      return;
    case VK_INSERT:
      if (word) copySelection(h, s);
      else if (extend) paste(h, s);
      return;
    default: return;
  }
  refresh(h);
}

// Ctrl with a letter arrives as a control code, so the clipboard and undo shortcuts are handled
// here and not in onKeyDown(). Each case that changes text checks for read-only itself or through
// paste().
void onChar(Hwnd h, EditState& s, uint32_t c) {
  const uint32_t style = controls::styleOf(h);
  switch (c) {
    case 0x01: s.engine.setSelection(0, -1); refresh(h); return;           // Ctrl+A
    case 0x03: copySelection(h, s); return;                                 // Ctrl+C
    case 0x16: paste(h, s); return;                                         // Ctrl+V
    case 0x18:                                                              // Ctrl+X
      if (readOnly(h) || s.passwordChar || !s.engine.hasSelection()) return;
      copySelection(h, s);
      s.engine.deleteForward();
      changed(h);
      return;
    case 0x1A: if (!readOnly(h)) undo(h, s); return;                        // Ctrl+Z
    case 0x08:
      if (!readOnly(h) && s.engine.deleteBackward()) changed(h);
      return;
    case '\r':
    case '\n':
      if ((style & ES_MULTILINE) && !readOnly(h)) {
        // Starts a new undo step at the line break, so that undoing it need not take the typing
        // before it along.
        s.engine.breakUndoRun();
        insert(h, s, s.rich ? "\n" : "\r\n");
      }
      return;
    case '\t':
      if ((style & ES_MULTILINE) && !readOnly(h)) insert(h, s, "\t");
      return;
    default: break;
  }
  if (c < 0x20 || c == 0x7F || c > 0xFF || readOnly(h)) return;
  // The digit test is made here and not in insert(), so it applies to typed characters alone.
  if ((style & ES_NUMBER) && (c < '0' || c > '9')) return;
  insert(h, s, charText(c));
}

// Answers the byte offset of the match and puts its range in chrgText, or -1 with the range {-1,
// -1}. An empty needle answers -1 and leaves chrgText alone.
int32_t findText(const EditState& s, uint32_t flags, FindTextEx& find) {
  if (!find.lpstrText || !*find.lpstrText) return -1;
  const std::string& text = s.engine.text();
  const std::string needle(find.lpstrText);
  const auto n = static_cast<int64_t>(text.size());
  int64_t from = std::clamp<int64_t>(find.chrg.cpMin, 0, n);
  int64_t to = find.chrg.cpMax < 0 ? n : std::clamp<int64_t>(find.chrg.cpMax, 0, n);
  const bool down = (flags & FR_DOWN) != 0;
  // Upwards the range runs from cpMin back to cpMax.
  int64_t lo = down ? from : std::min(from, to);
  int64_t hi = down ? to : std::max(from, to);
  if (!down && find.chrg.cpMax < 0) lo = 0;
  // The cast matters: tolower() and isalnum() are undefined for negative values, which bytes above
  // 0x7F are where char is signed. Folding goes byte by byte, so it isn't meant for letters of
  // several bytes.
  const auto lower = [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); };
  const auto wordChar = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
  const auto matchesAt = [&](int64_t at) {
    // The whole match must lie inside the range, with hi exclusive.
    if (at < lo || at + static_cast<int64_t>(needle.size()) > hi) return false;
    for (size_t i = 0; i < needle.size(); ++i) {
      const char a = text[static_cast<size_t>(at) + i];
      const char b = needle[i];
      if ((flags & FR_MATCHCASE) ? a != b : lower(a) != lower(b)) return false;
    }
    // A neighbour spoils the match only where the needle's own edge is a word character too. So
    // "cat" isn't found in "cats", but "(x" is found right after a letter.
    if (flags & FR_WHOLEWORD) {
      const size_t end = static_cast<size_t>(at) + needle.size();
      if (at > 0 && wordChar(text[static_cast<size_t>(at) - 1]) && wordChar(needle.front())) return false;
      if (end < text.size() && wordChar(text[end]) && wordChar(needle.back())) return false;
    }
    return true;
  };
  // The last place a match can start. It falls below lo when the needle is longer than the range,
  // and then neither loop runs; signed 64-bit arithmetic keeps that from wrapping. Upwards in
  // "abcabc" with cpMin 6 and cpMax 0, "abc" is found at 3; from cpMin 3 it is found at 0.
  const int64_t last = hi - static_cast<int64_t>(needle.size());
  if (down) {
    for (int64_t at = lo; at <= last; ++at) {
      if (matchesAt(at)) {
        find.chrgText = CharRange{static_cast<int32_t>(at), static_cast<int32_t>(at + static_cast<int64_t>(needle.size()))};
        return static_cast<int32_t>(at);
      }
    }
  } else {
    for (int64_t at = last; at >= lo; --at) {
      if (matchesAt(at)) {
        find.chrgText = CharRange{static_cast<int32_t>(at), static_cast<int32_t>(at + static_cast<int64_t>(needle.size()))};
        return static_cast<int32_t>(at);
      }
    }
  }
  find.chrgText = CharRange{-1, -1};
  return -1;
}

// Both classes share this procedure. `rich` is used at creation only and kept in the state; later
// messages read it from there.
intptr_t editProc(Hwnd h, uint32_t msg, uintptr_t wParam, intptr_t lParam, bool rich) {
  if (msg == WM_CREATE) {
    EditState* s = controls::makeState<EditState>(h);
    // -1 from WM_CREATE makes the creation of the window fail.
    if (!s) return -1;
    s->rich = rich;
    s->engine.setLimit(kDefaultLimit);
    s->engine.setUndoLimit(rich ? 100 : 1);
    const uint32_t style = controls::styleOf(h);
    if (style & ES_PASSWORD) s->passwordChar = '*';
    const auto* cs = reinterpret_cast<const CreateStruct*>(lParam);
    if (cs && cs->lpszName) s->engine.setText(insideText(*s, cs->lpszName));
    return 0;
  }
  EditState* s = editOf(h);
  // Messages that come before WM_CREATE has made the state get the default handling.
  if (!s) return defWindowProc(h, msg, wParam, lParam);
  TextEngine& e = s->engine;
  switch (msg) {
    case WM_SETTEXT:
      e.setText(insideText(*s, lParam ? reinterpret_cast<const char*>(lParam) : ""));
      s->scrollX = 0;
      s->topLine = 0;
      refresh(h);
      return 1;
    case WM_GETTEXT: {
      // The size counts the closing zero. A size of 0 has to be caught first, since wParam - 1 is
      // unsigned and would wrap to a huge length.
      if (wParam == 0 || !lParam) return 0;
      const std::string text = outsideText(*s);
      const size_t n = std::min<size_t>(text.size(), wParam - 1);
      std::memcpy(reinterpret_cast<char*>(lParam), text.data(), n);
      reinterpret_cast<char*>(lParam)[n] = '\0';
      return static_cast<intptr_t>(n);
    }
    // Counts the CRs that WM_GETTEXT adds, so the two agree: rich text "a\nb" answers 4. Offsets
    // from EM_GETSEL are in the inside form, where that "b" is at 2 and not 3.
    case WM_GETTEXTLENGTH: return static_cast<intptr_t>(outsideText(*s).size());
    case WM_SETFONT:
      // No layout is made here; the next EditView sees that the font differs from linesFont and
      // does it.
      s->font = Hfont::fromRaw(static_cast<uint64_t>(wParam));
      if (lParam) invalidateRect(h, nullptr, true);
      return 0;
    case WM_GETFONT: return static_cast<intptr_t>(s->font.raw());
    case EM_GETSEL: {
      const auto start = static_cast<uint32_t>(e.selectionStart());
      const auto end = static_cast<uint32_t>(e.selectionEnd());
      if (wParam) *reinterpret_cast<uint32_t*>(wParam) = start;
      if (lParam) *reinterpret_cast<uint32_t*>(lParam) = end;
      // Two 16-bit halves can't carry an offset above 65535, so -1 is answered and the caller must
      // use the pointers, which get the full values.
      return start > 0xFFFF || end > 0xFFFF ? -1 : makeLParam(start, end);
    }
    case EM_SETSEL: {
      // Both take 32-bit values: -1 travels as 0xFFFFFFFF in a wide wParam.
      const auto start = static_cast<int64_t>(static_cast<int32_t>(wParam));
      const auto end = static_cast<int64_t>(static_cast<int32_t>(lParam));
      if (start == 0 && end == -1) e.setSelection(0, -1);
      else e.setSelection(start, end);
      refresh(h);
      return 1;
    }
    // No read-only check, unlike paste(): a program can write into a field that the user can't
    // edit. Line breaks aren't cut for one-line controls either.
    case EM_REPLACESEL:
      if (!wParam) e.clearUndo();
      e.breakUndoRun();
      insert(h, *s, insideText(*s, lParam ? reinterpret_cast<const char*>(lParam) : ""));
      e.breakUndoRun();
      return 0;
    case EM_SETMARGINS:
      if (wParam & EC_LEFTMARGIN) s->leftMargin = loWord(static_cast<uintptr_t>(lParam));
      if (wParam & EC_RIGHTMARGIN) s->rightMargin = hiWord(static_cast<uintptr_t>(lParam));
      refresh(h);
      return 0;
    case EM_GETMARGINS: return makeLParam(static_cast<uint32_t>(s->leftMargin), static_cast<uint32_t>(s->rightMargin));
    case EM_LIMITTEXT: {
      // 0 asks for the largest limit; limits are in bytes.
      const size_t limit = wParam == 0 ? size_t{0x7FFFFFFE} : static_cast<size_t>(static_cast<uint32_t>(wParam));
      e.setLimit(std::min<size_t>(limit, 0x7FFFFFFE));
      return 0;
    }
    case EM_EXLIMITTEXT:
      // Here 0 means the default of 32767, whereas for EM_LIMITTEXT it means the largest limit.
      e.setLimit(lParam <= 0 ? kDefaultLimit : std::min<size_t>(static_cast<size_t>(lParam), 0x7FFFFFFE));
      return 0;
    case EM_GETLIMITTEXT: return static_cast<intptr_t>(e.limit());
    case EM_SETPASSWORDCHAR:
      s->passwordChar = static_cast<char>(wParam);
      refresh(h);
      return 0;
    case EM_GETPASSWORDCHAR: return static_cast<unsigned char>(s->passwordChar);
    case EM_SETREADONLY: {
      const uint32_t style = controls::styleOf(h);
      setWindowLong(h, GWL_STYLE, static_cast<intptr_t>(wParam ? style | ES_READONLY : style & ~ES_READONLY));
      return 1;
    }
    case EM_GETMODIFY: return e.modified() ? 1 : 0;
    case EM_SETMODIFY: e.setModified(wParam != 0); return 0;
    // In the plain control, undo after an undo puts the change back, so a waiting redo counts as
    // something to undo. EM_CANREDO therefore answers 0 for it.
    case EM_CANUNDO: return e.canUndo() || (!s->rich && e.canRedo()) ? 1 : 0;
    case EM_CANREDO: return s->rich && e.canRedo() ? 1 : 0;
    case EM_UNDO:
    case WM_UNDO: {
      // Must be asked before undo() runs, which reports nothing and changes both answers.
      const bool could = e.canUndo() || (!s->rich && e.canRedo());
      undo(h, *s);
      return could ? 1 : 0;
    }
    case EM_REDO:
      if (!s->rich || !e.redo()) return 0;
      changed(h);
      return 1;
    case EM_EMPTYUNDOBUFFER: e.clearUndo(); return 0;
    case EM_SETUNDOLIMIT:
      if (!s->rich) return 0;
      e.setUndoLimit(static_cast<size_t>(wParam));
      return static_cast<intptr_t>(wParam);
    case EM_SETTEXTMODE:
      // Only while empty, as the rich control asks; plain text is all this control does.
      if (!s->rich || e.size() > 0) return 1;
      s->textMode = static_cast<uint32_t>(wParam);
      if (wParam & TM_SINGLELEVELUNDO) e.setUndoLimit(1);
      return 0;
    case EM_GETTEXTMODE: return s->rich ? static_cast<intptr_t>(s->textMode) : 0;
    // Lines as shown: a wrapping control counts its wrapped lines, as the system's does.
    case EM_GETLINECOUNT: return static_cast<intptr_t>(EditView(h, *s).lay.lines.size());
    case EM_LINEFROMCHAR: {
      const auto at = static_cast<int64_t>(static_cast<int32_t>(wParam));
      const EditView view(h, *s);
      return static_cast<intptr_t>(e.visualLineOf(view.lay.lines, at < 0 ? e.selectionStart() : static_cast<size_t>(at)));
    }
    // Takes a line number and answers the offset where it starts: -1 means the caret's line, and a
    // line past the end answers -1.
    case EM_LINEINDEX: {
      const auto line = static_cast<int64_t>(static_cast<int32_t>(wParam));
      const EditView view(h, *s);
      const size_t index = line < 0 ? e.visualLineOf(view.lay.lines, e.caret()) : static_cast<size_t>(line);
      return index < view.lay.lines.size() ? static_cast<intptr_t>(view.lay.lines[index].start) : -1;
    }
    // Takes the offset of a character, not a line number, and answers the length in bytes of the
    // visual line around it.
    case EM_LINELENGTH: {
      const auto at = static_cast<int64_t>(static_cast<int32_t>(wParam));
      const EditView view(h, *s);
      const auto& line = view.lay.lines[e.visualLineOf(view.lay.lines, at < 0 ? e.caret() : static_cast<size_t>(at))];
      return static_cast<intptr_t>(line.end - line.start);
    }
    case EM_SCROLLCARET: refresh(h); return 1;
    case EM_CHARFROMPOS: {
      EditView view(h, *s);
      const size_t at = view.offsetAt(Point{getXLParam(lParam), getYLParam(lParam)});
      return makeLParam(static_cast<uint32_t>(at), static_cast<uint32_t>(e.visualLineOf(view.lay.lines, at)));
    }
    case EM_POSFROMCHAR: {
      EditView view(h, *s);
      const Point at = view.caretPoint(static_cast<size_t>(wParam));
      return makeLParam(static_cast<uint32_t>(at.x), static_cast<uint32_t>(at.y));
    }
    case EM_GETFIRSTVISIBLELINE: return static_cast<intptr_t>(s->topLine);
    case EM_LINESCROLL:
      if (controls::styleOf(h) & ES_MULTILINE) {
        const EditView view(h, *s);
        const int64_t top = static_cast<int64_t>(s->topLine) + static_cast<int32_t>(lParam);
        // Keeps topLine a valid index. The control is only invalidated here, as refresh() would
        // scroll straight back to the caret; the mouse wheel does the same.
        s->topLine = static_cast<size_t>(std::clamp<int64_t>(top, 0, static_cast<int64_t>(view.lay.lines.size()) - 1));
        s->scrollX = std::max(0, s->scrollX + static_cast<int32_t>(wParam) * view.mc.width("x"));
        invalidateRect(h, nullptr, false);
        return 1;
      }
      return 0;
    case EM_GETSELTEXT: {
      if (!s->rich || !lParam) return 0;
      // The caller's buffer holds end - start + 1 bytes: the selection and its zero.
      const std::string sel = e.selectedText();
      std::memcpy(reinterpret_cast<char*>(lParam), sel.data(), sel.size());
      reinterpret_cast<char*>(lParam)[sel.size()] = '\0';
      return static_cast<intptr_t>(sel.size());
    }
    case EM_SETCHARFORMAT: {
      const auto* cf = reinterpret_cast<const CharFormat*>(lParam);
      if (!s->rich || !cf) return 0;
      // The colour applies to all the text, whatever is selected. CFE_AUTOCOLOR drops it again in
      // favour of the parent's or the system's.
      if (cf->dwMask & CFM_COLOR) {
        s->textColorSet = !(cf->dwEffects & CFE_AUTOCOLOR);
        s->textColor = cf->crTextColor;
        invalidateRect(h, nullptr, false);
      }
      return 1;
    }
    case EM_SETBKGNDCOLOR: {
      if (!s->rich) return 0;
      const ColorRef old = s->backgroundSet ? s->background : getSysColor(COLOR_WINDOW);
      // A nonzero wParam asks for the system colour again, and lParam then has no effect on
      // painting.
      s->backgroundSet = wParam == 0;
      s->background = static_cast<ColorRef>(lParam);
      invalidateRect(h, nullptr, true);
      return static_cast<intptr_t>(old);
    }
    case EM_FINDTEXTEX: {
      auto* find = reinterpret_cast<FindTextEx*>(lParam);
      return s->rich && find ? findText(*s, static_cast<uint32_t>(wParam), *find) : -1;
    }
    case WM_CUT:
      // The same rules as Ctrl+X in onChar(). The copy has to come first, as the deletion takes
      // the selection away.
      if (readOnly(h) || s->passwordChar || !e.hasSelection()) return 0;
      copySelection(h, *s);
      e.deleteForward();
      changed(h);
      return 0;
    case WM_COPY: copySelection(h, *s); return 0;
    case WM_PASTE: paste(h, *s); return 0;
    case WM_CLEAR:
      // Needs the test for a selection, because deleteForward() without one would delete the
      // character after the caret.
      if (!readOnly(h) && e.hasSelection() && e.deleteForward()) changed(h);
      return 0;
    case WM_CHAR: onChar(h, *s, static_cast<uint32_t>(wParam)); return 0;
    case WM_KEYDOWN: onKeyDown(h, *s, static_cast<uint32_t>(wParam)); return 0;
    case WM_GETDLGCODE: {
      const uint32_t code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
      // In a dialog, Enter and Tab would otherwise go to the default button and to the next field.
      // A multi-line control claims them, so that onChar() can insert them.
      return (controls::styleOf(h) & ES_MULTILINE) ? code | DLGC_WANTALLKEYS : code;
    }
    case WM_LBUTTONDOWN: {
      if (getFocus() != h) setFocus(h);
      EditView view(h, *s);
      const Point p{getXLParam(lParam), getYLParam(lParam)};
      const uint32_t now = getMessageTime();
      // The unsigned subtraction stays right when the message time wraps past zero. The distance
      // is half the system's rectangle to each side of the first press.
      const bool twice = now - s->lastPressTime <= getDoubleClickTime() && std::abs(p.x - s->lastPress.x) <= getSystemMetrics(SM_CXDOUBLECLK) / 2 &&
                         std::abs(p.y - s->lastPress.y) <= getSystemMetrics(SM_CYDOUBLECLK) / 2;
      s->lastPressTime = now;
      // Forgetting the place after a double click makes a quick third press count as a single one.
      s->lastPress = twice ? Point{-1000, -1000} : p;
      if (twice) {
        // A double click selects the word under the pointer.
        const size_t at = view.offsetAt(p);
        const auto [from, to] = e.wordAround(at);
        e.setSelection(static_cast<int64_t>(from), static_cast<int64_t>(to));
        refresh(h);
        return 0;
      }
      // Shift extends the selection from where it began. The capture that follows keeps moves
      // coming while the pointer is outside the control, until the button goes up or another
      // window takes the capture.
      e.moveCaret(view.offsetAt(p), (wParam & MK_SHIFT) != 0);
      setCapture(h);
      s->tracking = true;
      refresh(h);
      return 0;
    }
    case WM_MOUSEMOVE:
      if (s->tracking && getCapture() == h) {
        EditView view(h, *s);
        e.moveCaret(view.offsetAt(Point{getXLParam(lParam), getYLParam(lParam)}), true);
        refresh(h);
      }
      return 0;
    case WM_LBUTTONUP:
      if (s->tracking) {
        s->tracking = false;
        if (getCapture() == h) releaseCapture();
      }
      return 0;
    case WM_CAPTURECHANGED: s->tracking = false; return 0;
    case WM_MOUSEWHEEL:
      if (controls::styleOf(h) & ES_MULTILINE) {
        // Turning the wheel up gives a positive delta and must lower the top line: one notch of
        // 120 gives -3 lines, two notches down give 6.
        const int32_t lines = -getWheelDelta(wParam) / WHEEL_DELTA * 3;
        const int64_t top = std::max<int64_t>(0, static_cast<int64_t>(s->topLine) + lines);
        s->topLine = static_cast<size_t>(std::min<int64_t>(top, static_cast<int64_t>(EditView(h, *s).lay.lines.size()) - 1));
        invalidateRect(h, nullptr, false);
        return 0;
      }
      return defWindowProc(h, msg, wParam, lParam);
    case WM_SETFOCUS:
      s->focused = true;
      invalidateRect(h, nullptr, false);
      controls::notifyParent(h, EN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      s->focused = false;
      // Typing after the focus comes back starts a new undo step.
      e.breakUndoRun();
      invalidateRect(h, nullptr, false);
      controls::notifyParent(h, EN_KILLFOCUS);
      return 0;
    case WM_ENABLE: invalidateRect(h, nullptr, false); return 0;
    // A new width changes the wrapping, and the view that refresh() builds notices it through
    // linesWidth.
    case WM_SIZE: refresh(h); return 0;
    // Answers that erasing is done, since paint() fills the whole client area itself; erasing
    // first would only flicker.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT:
      return controls::paintWith(h, [&](Hdc hdc) {
        EditView view(h, *s);
        view.paint(hdc);
      });
    default: return defWindowProc(h, msg, wParam, lParam);
  }
}

intptr_t plainEditProc(Hwnd h, uint32_t msg, uintptr_t w, intptr_t l) { return editProc(h, msg, w, l, false); }

intptr_t richEditProc(Hwnd h, uint32_t msg, uintptr_t w, intptr_t l) {
  // Creation fails as with the library missing while the class is switched off.
  if (msg == WM_CREATE && !gRichEditAvailable) return -1;
  return editProc(h, msg, w, l, true);
}

}  // namespace

bool richEditAvailable() { return gRichEditAvailable; }
void setRichEditAvailable(bool available) { gRichEditAvailable = available; }

namespace controls {

// The rich class is registered whether or not it is available, because richEditProc() decides that
// for each window. Each class needs its own procedure, as the record holds a bare function pointer
// with no place for the rich flag.
void registerEditClasses(WindowCore& core) {
  core.classes.push_back(ClassRecord{WindowClass{"Edit", &plainEditProc, 0, Hcursor::fromRaw(IDC_IBEAM), {}, 0}, 0});
  core.classes.push_back(ClassRecord{WindowClass{"RichEdit20A", &richEditProc, 0, Hcursor::fromRaw(IDC_IBEAM), {}, 0}, 0});
}

}  // namespace controls

}  // namespace plat::ui
