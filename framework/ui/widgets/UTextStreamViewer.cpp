/*
 * Shows a stream of bytes as lines of text, with listed keywords in a colour of their own, without
 * keeping the text in memory. setStream has indexLines record the offset where each line starts;
 * the sizing, find and draw code works from that index and goes back to the stream for the bytes.
 * These steps share one stream position, so each seeks before it reads. Line widths become known
 * only while drawing, which is why draw may widen the frame afterwards.
 */
#include "framework/ui/widgets/UTextStreamViewer.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

#include "framework/core/FMessage.h"
#include "framework/core/FStream.h"
#include "framework/ui/graphics/UDrawPort.h"
#include "framework/ui/graphics/UScheme.h"
#include "framework/ui/views/tree/UScrollView.h"
#include "framework/ui/views/values/UScrollValue.h"

namespace {

constexpr int32_t kStreamViewerReadBlock = 10240;
constexpr size_t kStreamViewerLineGrowth = 1000;
constexpr uint8_t kStreamViewerCR = '\r';
constexpr uint8_t kStreamViewerLF = '\n';

// Reads a stream forward through a block of its own; the end (or a failure) answers false.
class StreamViewerReader {
 public:
  explicit StreamViewerReader(FStream& stream) : stream(stream) {}
  // Leaves the byte untouched when it answers false; drawLine depends on this. Because whole
  // blocks are read, the stream's position runs ahead of the byte delivered, so a new reader is
  // needed after each seek.
  bool next(uint8_t& byte) {
    if (at == filled) {
      const int64_t got = stream.read(block, kStreamViewerReadBlock);
      if (got <= 0) return false;
      filled = static_cast<int32_t>(got);
      at = 0;
    }
    byte = block[at++];
    return true;
  }

 private:
  FStream& stream;
  uint8_t block[kStreamViewerReadBlock];
  int32_t filled = 0;
  int32_t at = 0;
};

enum class StreamViewerClass { kNone, kSpace, kLetter, kPrintable, kOther };

// Taking an unsigned byte keeps the argument within the range isalpha and isprint accept. In the C
// locale 'a' is a letter, '7' and '_' are printable, and a tab is other.
StreamViewerClass streamViewerClassOf(uint8_t byte) {
  if (byte == ' ') return StreamViewerClass::kSpace;
  if (std::isalpha(byte) || byte > 191) return StreamViewerClass::kLetter;
  if (std::isprint(byte)) return StreamViewerClass::kPrintable;
  return StreamViewerClass::kOther;
}

bool streamViewerStartsWord(StreamViewerClass c) {
  return c == StreamViewerClass::kLetter || c == StreamViewerClass::kPrintable;
}

}  // namespace

// --- Keyword list ------------------------------------------------------------------------------

UKeywordList::UKeywordList() : color(UColor::named(kDefaultColorIndex)), words(20) { words.setOwnership(1); }

// The array must end with a null pointer; a null array gives an empty list.
UKeywordList::UKeywordList(const char* const* list) : UKeywordList() {
  for (const char* const* word = list; word && *word; ++word) addKeyword(*word);
}

UKeywordList::UKeywordList(const UKeywordList& other) : CmObject(other), color(other.color), words(20) {
  // Each list owns its words, so the copy makes new strings rather than sharing the pointers.
  words.setOwnership(1);
  for (int32_t i = 0; i < other.words.count(); ++i)
    if (auto* word = dynamic_cast<CmString*>(other.words.at(i))) addKeyword(word->text());
}

void UKeywordList::addKeyword(const char* text) { words.add(new CmString(text ? text : "")); }

bool UKeywordList::contains(const char* text) const {
  const CmTmpString probe(text ? text : "");
  return words.findEqual(&probe) != nullptr;
}

// --- Viewer ------------------------------------------------------------------------------------

UTextStreamViewer::UTextStreamViewer(const URectCoords& frame, FStream* initial)
    : UView(frame), font(kDefaultFontFamily, kDefaultFontSize, 0, 0, 1.0f) {
  setStream(initial);
  setWantsFocus(true);
}

// Stream and keywords are shared and counted, while the line index is copied, so the stream need
// not be read again.
UTextStreamViewer::UTextStreamViewer(const UTextStreamViewer& other)
    : UView(other), keywords(other.keywords), stream(other.stream), font(other.font), indent(other.indent),
      lines(other.lines) {
  if (keywords) keywords->addRef();
  if (stream) stream->addRef();
}

UTextStreamViewer::~UTextStreamViewer() {
  setStream(nullptr);
  if (keywords) keywords->release();
}

void UTextStreamViewer::setKeywords(UKeywordList* list) {
  // Retaining before releasing keeps the list alive when the same one is set again.
  if (list) list->addRef();
  if (keywords) keywords->release();
  keywords = list;
}

void UTextStreamViewer::setStream(FStream* newStream) {
  // Setting the same stream again does not index it anew, even if its content has changed.
  if (newStream == stream) return;
  if (newStream) newStream->addRef();
  if (stream) stream->release();
  stream = newStream;
  // Has to come before updateSize, which derives the height from the number of lines.
  if (stream) indexLines();
  if (!isShown()) return;
  updateSize();
  if (UScrollView* scroller = getScrollView()) {
    scroller->getHorizontalScrollValue()->setValue(0);
    scroller->getVerticalScrollValue()->setValue(0);
  }
  redraw(getSizeRect());
}

void UTextStreamViewer::indexLines() {
  lines.clear();
  // The first line exists even when the stream is empty or the seek below fails.
  lines.push_back(0);
  if (stream->seek(0, 0) < 0) return;
  StreamViewerReader reader(*stream);
  // 0 in a line, 1 after CR, 2 after LF, 3 after CR LF, 4 after LF CR.
  int32_t state = 0;
  // Raised before each byte is examined, so the first byte gets offset 0.
  int64_t p = -1;
  const auto add = [this](int64_t offset) {
    if (lines.size() == lines.capacity()) lines.reserve(lines.size() + kStreamViewerLineGrowth);
    lines.push_back(offset);
  };
  // A line start is recorded at the byte after a break, since only then is it clear whether CR and
  // LF form a pair. For a, CR, LF, b the states are 0, 1, 3, and b at offset 3 adds the second
  // line. For a, LF, LF, b lines start at 0, 2 and 3. A break at the very end adds no further
  // line.
  for (uint8_t byte = 0; reader.next(byte);) {
    ++p;
    const bool cr = byte == kStreamViewerCR;
    const bool lf = byte == kStreamViewerLF;
    switch (state) {
      case 0:
        state = cr ? 1 : lf ? 2 : 0;
        break;
      case 1:
        if (lf) {
          state = 3;
        } else {
          add(p);
          state = cr ? 1 : 0;
        }
        break;
      case 2:
        if (cr) {
          state = 4;
        } else {
          add(p);
          state = lf ? 2 : 0;
        }
        break;
      default:
        add(p);
        state = cr ? 1 : lf ? 2 : 0;
        break;
    }
  }
}

void UTextStreamViewer::setFont(const UFont& newFont) {
  font = newFont;
  if (!isShown()) return;
  updateSize();
  redraw(getSizeRect());
}

void UTextStreamViewer::setIndent(int32_t count) {
  indent = count;
  if (isShown()) redraw(getSizeRect());
}

void UTextStreamViewer::scrollToLine(int32_t line) {
  UScrollView* scroller = getScrollView();
  if (!scroller) return;
  scroller->getHorizontalScrollValue()->setValue(0);
  scroller->getVerticalScrollValue()->setValue(getLineHeight() * std::max(line, 0));
}

bool UTextStreamViewer::find(const char* text, int32_t firstLine) {
  if (!stream || !text) return false;
  const std::string wanted(text);
  const int32_t count = countLines();
  // The first line is included, so a caller looking for the next hit passes the line after the
  // last one. Bytes are compared exactly, within one line at a time, and an empty text matches at
  // once.
  for (int32_t line = std::max(firstLine, 0); line < count; ++line) {
    if (stream->seek(lines[static_cast<size_t>(line)], 0) < 0) return false;
    StreamViewerReader reader(*stream);
    std::string shown;
    for (uint8_t byte = 0; reader.next(byte) && byte != kStreamViewerCR && byte != kStreamViewerLF;)
      shown.push_back(static_cast<char>(byte));
    if (shown.find(wanted) == std::string::npos) continue;
    scrollToLine(line);
    return true;
  }
  return false;
}

void UTextStreamViewer::placeFrame(const URectCoords& placed, bool redraw) {
  if (UView* parent = getParent())
    parent->setSubviewFrame(this, placed, redraw);
  else
    setFrame(placed, redraw);
}

void UTextStreamViewer::updateSize() {
  UView* parent = getParent();
  // One line more than the count, because draw puts line n at (n + 1) times the height: ten lines
  // of 15 end at 150, and 165 leaves room below that.
  const int32_t height = std::max(getLineHeight() * (countLines() + 1), parent ? parent->getHeight() : 0);
  const int32_t width = std::max(kMinimumWidth, parent ? parent->getWidth() : 0);
  URect placed = getFrame();
  placed.bottom = placed.top + height;
  // The width only grows here, which preserves what draw has added for long lines.
  if (width > placed.width()) placed.right = placed.left + width;
  placeFrame(placed, false);
}

int32_t UTextStreamViewer::handleMessage(FMessage& message) {
  if (message.isMessage("UpdateSize")) {
    if (isShown()) updateSize();
    return 1;
  }
  return UView::handleMessage(message);
}

bool UTextStreamViewer::mouseDown(const UPointCoords& where) {
  (void)where;
  return true;
}

void UTextStreamViewer::attached(UView* parent) {
  updateSize();
  UView::attached(parent);
}

bool UTextStreamViewer::draw(const URectCoords& update) {
  UDrawPort port(*this);
  if (UScheme* scheme = UScheme::getDefault()) port.setBrush(scheme->getBrush(UScheme::kWorkArea));
  port.fillRect(update);
  if (!stream) return true;
  port.setFont(font);
  UFont keywordFont = font;
  if (keywords) keywordFont.setColor(keywords->color);
  // At least 1, since the height is a divisor below.
  const int32_t height = std::max(getLineHeight(), 1);
  const int32_t space = port.getTextWidth(" ");
  int32_t widest = getWidth();
  const int32_t count = countLines();
  for (int32_t line = std::max(update.top / height - 1, 0); line < count; ++line) {
    const int32_t y = (line + 1) * height;
    widest = std::max(widest, drawLine(port, line, y, space, keywordFont));
    if (y > update.bottom + 2 * height) break;
  }
  // Only the lines just drawn have been measured. The redraw this asks for settles, because the
  // frame is then as wide as those lines.
  if (widest > getWidth()) {
    URect wider = getFrame();
    wider.right = wider.left + widest;
    placeFrame(wider, true);
  }
  return true;
}

// Words are runs of letters or of other printable bytes; each is drawn whole, in the keyword
// colour when the list holds it. Answers where the line ended.
int32_t UTextStreamViewer::drawLine(UDrawPort& port, int32_t line, int32_t y, int32_t space,
                                    const UFont& keywordFont) {
  int32_t x = indent * space;
  if (stream->seek(lines[static_cast<size_t>(line)], 0) < 0) return x;
  StreamViewerReader reader(*stream);
  std::string word;
  StreamViewerClass previous = StreamViewerClass::kNone;
  // Draws the collected word and moves x past it, so it must run before the width of a following
  // space or tab is added.
  const auto drawWord = [&]() {
    if (word.empty()) return;
    const bool keyword = keywords && keywords->contains(word.c_str());
    port.setFont(keyword ? keywordFont : font);
    port.drawString(word.c_str(), UPointCoords{x, y});
    x += port.getTextWidth(word.c_str());
    word.clear();
  };
  for (bool first = true;; first = false) {
    // The end of the stream reads as a CR, which ends the line.
    uint8_t byte = kStreamViewerCR;
    reader.next(byte);
    const StreamViewerClass kind = streamViewerClassOf(byte);
    const bool wordByte = streamViewerStartsWord(kind);
    // A change of class ends a word, so "int32" is drawn as "int" and "32", and the keyword "int"
    // is coloured in it. A keyword mixing letters with digits or signs therefore does not match.
    if (wordByte && (kind == previous || first)) {
      word.push_back(static_cast<char>(byte));
    } else {
      drawWord();
      if (wordByte) word.push_back(static_cast<char>(byte));
      if (byte == kStreamViewerCR || byte == kStreamViewerLF) break;
    }
    if (byte == ' ') x += space;
    // A tab adds a fixed width; it does not align to a column.
    if (byte == '\t') x += kTabSpaces * space;
    previous = kind;
  }
  return x;
}
