// The narrow text value: buffer handling, editing, searching and comparing.
#include "framework/core/CmStr.h"

#include <atomic>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <locale.h>
#include <memory>
#include <new>

#include "framework/core/FBinaryArchive.h"
#include "framework/core/FStream.h"
#include "platform/system/CLocale.h"

namespace {

// Process-wide default that isCaseSensitive reads when a call passes kCmCompareDefault. equalsText
// compares in that mode, so changing the flag changes its results too.
std::atomic<bool> defaultCaseSensitive{true};

// Stands in for a null text in the comparisons, so compareBytes can read a terminator without a
// null check of its own.
const char kEmptyText[1] = {0};

// Size of the stack buffer in printf, terminator included: at most 4095 bytes of formatted text
// are kept.
constexpr int32_t kPrintfBufferSize = 4096;

// Lengths are kept in 32 bits like every position of the interface.
int32_t textLength(const char* text) {
  if (!text) return 0;
  const size_t n = std::strlen(text);
  return n > static_cast<size_t>(INT32_MAX - 1) ? INT32_MAX - 1 : static_cast<int32_t>(n);
}

// The usable part of a caller's count: -1 (or any negative) is the whole
// text, and a count is never taken past the source's terminator.
int32_t sourceCount(const char* text, int32_t count) {
  if (!text) return 0;
  if (count < 0) return textLength(text);
  // strnlen stops at the terminator or at the count, whichever comes first: a count of 10 on "abc"
  // gives 3, and a count of 2 gives 2 without the third byte being read.
  return static_cast<int32_t>(strnlen(text, static_cast<size_t>(count)));
}

// Folding touches ASCII letters alone and does not depend on the locale. Bytes from 0x80 up pass
// unchanged, so a multi-byte UTF-8 character is never altered by a case change.
unsigned char lowerByte(unsigned char c) { return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + 32) : c; }
unsigned char upperByte(unsigned char c) { return (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - 32) : c; }

bool isSpaceByte(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool isDigitByte(unsigned char c) { return c >= '0' && c <= '9'; }
// Bytes from 0x80 up count as letters, so trimToAlpha keeps non-ASCII UTF-8 characters whole.
bool isLetterByte(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c >= 0x80; }

int sign(int v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }

// Compares up to n bytes, stopping at a terminator in either text.
int32_t compareBytes(const char* a, const char* b, size_t n, bool caseSensitive) {
  for (size_t i = 0; i < n; ++i) {
    unsigned char ca = static_cast<unsigned char>(a[i]);
    unsigned char cb = static_cast<unsigned char>(b[i]);
    if (caseSensitive) {
      if (ca != cb) return ca < cb ? -1 : 1;
    } else {
      ca = lowerByte(ca);
      cb = lowerByte(cb);
      // The result here is the byte difference, not -1 or 1, so callers may rely on its sign
      // alone. Folding down also affects the order: "_" against "A" gives 95 - 97 = -2, while the
      // case-sensitive branch compares 95 with 65 and gives 1.
      if (ca != cb) return static_cast<int32_t>(ca) - static_cast<int32_t>(cb);
    }
    // The bytes are equal at this point, so a zero ends both texts. This is what lets compare pass
    // SIZE_MAX as the limit.
    if (ca == 0) return 0;
  }
  return 0;
}

// Unlike compareBytes, this does not stop at a terminator: the caller must ensure that n bytes are
// readable in both texts. The searches do so by keeping the position plus n within the length.
bool equalBytes(const char* a, const char* b, int32_t n, bool caseSensitive) {
  if (caseSensitive) return std::memcmp(a, b, static_cast<size_t>(n)) == 0;
  for (int32_t i = 0; i < n; ++i)
    if (lowerByte(static_cast<unsigned char>(a[i])) != lowerByte(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// Folds upward where equalBytes folds downward; for a test of equality of ASCII letters both give
// the same answer.
bool sameChar(char a, char b, bool caseSensitive) {
  if (caseSensitive) return a == b;
  return upperByte(static_cast<unsigned char>(a)) == upperByte(static_cast<unsigned char>(b));
}

// --- UTF-8 and UTF-16 ---------------------------------------------------

constexpr char32_t kReplacement = 0xFFFD;

// Decodes one character at text[i] (i < n) and steps past it. An ill-formed
// sequence yields U+FFFD and steps over its maximal well-formed prefix (at
// least one byte), the practice Unicode recommends.
char32_t decodeUtf8(const unsigned char* text, int32_t n, int32_t& i) {
  const unsigned char lead = text[i++];
  if (lead < 0x80) return lead;
  int32_t trail;
  char32_t cp;
  // The first trail byte has a narrower range after some lead bytes. Checking it there rejects
  // overlong forms, surrogates and values above U+10FFFF before any of them is assembled.
  unsigned char low = 0x80, high = 0xBF;  // range of the first trail byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    trail = 1;
    cp = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    trail = 2;
    cp = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;   // overlong
    if (lead == 0xED) high = 0x9F;  // surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    trail = 3;
    cp = lead & 0x07;
    if (lead == 0xF0) low = 0x90;   // overlong
    if (lead == 0xF4) high = 0x8F;  // beyond U+10FFFF
  } else {
    // Reached for a stray trail byte, for 0xC0 and 0xC1, which could only start overlong forms,
    // and for leads above 0xF4. The lead is already stepped over, so the caller's loop always
    // advances.
    return kReplacement;
  }
  for (int32_t k = 0; k < trail; ++k) {
    if (i >= n) return kReplacement;
    const unsigned char c = text[i];
    // The offending byte is not consumed, because it may start the next character: E2 82 41 gives
    // one U+FFFD and then "A".
    if (c < low || c > high) return kReplacement;
    // Each trail byte adds six bits. For E2 82 AC the value goes from 2 to 2 * 64 + 2 = 130, then
    // to 130 * 64 + 44 = 8364, which is U+20AC.
    cp = (cp << 6) | (c & 0x3F);
    ++i;
    // The special range applies to the first trail byte alone; later ones take the full 0x80 to
    // 0xBF.
    low = 0x80;
    high = 0xBF;
  }
  return cp;
}

int32_t utf16Units(char32_t cp) { return cp >= 0x10000 ? 2 : 1; }

// Writes as many units as utf16Units reports, so the caller must have checked the room first.
// U+1F600 less 0x10000 is 0xF600; its upper ten bits 0x3D give 0xD83D and its lower ten bits 0x200
// give 0xDE00.
void putUtf16(char32_t cp, char16_t* out) {
  if (cp >= 0x10000) {
    cp -= 0x10000;
    out[0] = static_cast<char16_t>(0xD800 + (cp >> 10));
    out[1] = static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
  } else {
    out[0] = static_cast<char16_t>(cp);
  }
}

// UTF-8 text of `n` bytes into at most `room` units; returns the units written
// and sets `complete` when all of the text fitted.
int32_t utf8ToUtf16(const char* text, int32_t n, char16_t* out, int32_t room, bool& complete) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text);
  int32_t i = 0, written = 0;
  while (i < n) {
    const char32_t cp = decodeUtf8(bytes, n, i);
    const int32_t units = utf16Units(cp);
    // The room is tested for the whole character before anything is written, so a surrogate pair
    // is never split at the end of the buffer.
    if (written + units > room) {
      complete = false;
      return written;
    }
    putUtf16(cp, out + written);
    written += units;
  }
  complete = true;
  return written;
}

// UTF-8 text into `buffer` of `size` units with its terminator (-1 = length plus one). A text that
// does not fit is cut at the last whole character, or, when `wholeOnly`, refused and the buffer
// emptied.
bool copyToUtf16(const char* text, int32_t length, char16_t* buffer, int32_t size, bool wholeOnly) {
  if (!buffer) return false;
  // Length plus one units always suffice, since no UTF-8 sequence yields more units than it has
  // bytes: four bytes make two units, and a bad byte makes one. The caller must really have that
  // much room.
  if (size < 0) size = length + 1;
  // Without room for even the terminator nothing can be written, and size - 1 below would be
  // negative.
  if (size == 0) return false;
  bool complete = false;
  const int32_t written = utf8ToUtf16(text, length, buffer, size - 1, complete);
  if (wholeOnly && !complete) {
    buffer[0] = 0;
    return false;
  }
  buffer[written] = 0;
  return true;
}

int32_t wideLength(const char16_t* text, int32_t count) {
  if (!text) return 0;
  // The cap of INT32_MAX / 4 units keeps the byte count in assignWide, at most three per unit,
  // within 32 bits.
  int32_t n = 0;
  while ((count < 0 || n < count) && text[n] && n < INT32_MAX / 4) ++n;
  return n;
}

// Decodes one character at text[i] (i < n); an unpaired surrogate is U+FFFD.
char32_t decodeUtf16(const char16_t* text, int32_t n, int32_t& i) {
  const char32_t u = text[i++];
  if (u < 0xD800 || u > 0xDFFF) return u;
  // A low surrogate in first place, or a high one at the end of the text, has no partner.
  if (u >= 0xDC00 || i >= n) return kReplacement;
  const char32_t v = text[i];
  // The second unit is left unconsumed and is decoded by itself on the next call, so a valid
  // character after a lone high surrogate is not lost.
  if (v < 0xDC00 || v > 0xDFFF) return kReplacement;
  ++i;
  return 0x10000 + ((u - 0xD800) << 10) + (v - 0xDC00);
}

// Writes one to four bytes without a terminator and returns how many. The caller provides the room
// and passes a valid code point, as decodeUtf16 delivers.
int32_t putUtf8(char32_t cp, char* out) {
  if (cp < 0x80) {
    out[0] = static_cast<char>(cp);
    return 1;
  }
  if (cp < 0x800) {
    out[0] = static_cast<char>(0xC0 | (cp >> 6));
    out[1] = static_cast<char>(0x80 | (cp & 0x3F));
    return 2;
  }
  if (cp < 0x10000) {
    out[0] = static_cast<char>(0xE0 | (cp >> 12));
    out[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (cp & 0x3F));
    return 3;
  }
  out[0] = static_cast<char>(0xF0 | (cp >> 18));
  out[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
  out[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
  out[3] = static_cast<char>(0x80 | (cp & 0x3F));
  return 4;
}

// Length of the longest prefix of text[0..n) that does not end inside a
// multi-byte character.
int32_t wholeCharacterPrefix(const char* text, int32_t n) {
  // Walks back over at most three trail bytes, the most a UTF-8 character can have, so that start
  // - 1 is the index of the presumed lead byte.
  int32_t start = n;
  while (start > 0 && (static_cast<unsigned char>(text[start - 1]) & 0xC0) == 0x80 && n - start < 3) --start;
  if (start == 0) return n;
  const auto lead = static_cast<unsigned char>(text[start - 1]);
  int32_t needed = 1;
  if (lead >= 0xF0) needed = 4;
  else if (lead >= 0xE0) needed = 3;
  else if (lead >= 0xC0) needed = 2;
  const int32_t present = n - (start - 1);
  // Cuts before the lead when its character is incomplete. For "ab" followed by E2 82, n is 4 and
  // the lead is at index 2; it needs three bytes but has two, so the result is 2.
  return (needed > 1 && present < needed) ? start - 1 : n;
}


}  // namespace

// --- Construction -----------------------------------------------------------

CmStr::CmStr(const char* text, int32_t count) { assign(text, count); }

CmStr::CmStr(const CmStr& other, int32_t count) { assignCopy(other, count); }

CmStr::CmStr(int32_t count, char character) { assignFilled(count, character); }

// A range without text becomes an empty string whatever its count says.
CmStr::CmStr(const CmStrRange& range) { assign(range.text, range.text ? range.count : 0); }

CmStr::CmStr(const CmStr& other) { assignCopy(other, -1); }

CmStr::CmStr(CmStr&& other) noexcept : fBuffer(other.fBuffer), fCapacity(other.fCapacity) {
  // Ownership has moved, so the source must forget the block; otherwise both destructors would
  // free it. The source is left as an empty text.
  other.fBuffer = nullptr;
  other.fCapacity = 0;
}

CmStr& CmStr::operator=(const CmStr& other) {
  assignCopy(other, -1);
  return *this;
}

CmStr& CmStr::operator=(CmStr&& other) noexcept {
  // Without this test, a self-move would free the buffer and then keep the dangling pointer.
  if (this == &other) return *this;
  std::free(fBuffer);
  fBuffer = other.fBuffer;
  fCapacity = other.fCapacity;
  other.fBuffer = nullptr;
  other.fCapacity = 0;
  return *this;
}

CmStr& CmStr::operator=(const char* text) {
  assign(text, -1);
  return *this;
}

CmStr::~CmStr() { std::free(fBuffer); }

const char* CmStr::emptyText() { return kEmptyText; }

// The length is not stored but found by scanning to the terminator, so the cost grows with the
// text. Methods here therefore take it once into a local, and edits need only keep the terminator
// right.
int32_t CmStr::length() const { return textLength(fBuffer); }

void CmStr::borrowText(const char* text) {
  std::free(fBuffer);
  fBuffer = const_cast<char*>(text);
  fCapacity = 0;
}

// --- Buffer -------------------------------------------------------------------

bool CmStr::ownsPointer(const char* pointer) const {
  if (!fBuffer || !pointer) return false;
  // The std comparison objects give a total order even for pointers into unrelated blocks, where
  // the built-in operators do not promise one. The whole capacity counts as owned, not just the
  // part before the terminator.
  const std::less_equal<const char*> le;
  return le(fBuffer, pointer) && std::less<const char*>()(pointer, fBuffer + fCapacity);
}

// Makes room for n characters. The capacity grows geometrically so repeated
// appends do not reallocate each time; it shrinks back when a text becomes
// much shorter than its buffer, unless the caller is about to grow again.
bool CmStr::setLength(int32_t n, bool keepCapacity) {
  // The upper bound keeps n + 1 within 32 bits.
  if (n < 0 || n >= INT32_MAX) return false;
  // An emptied text gives its block back and returns to the null state, so code after a successful
  // call must not assume that fBuffer is set.
  if (n == 0 && !keepCapacity) {
    std::free(fBuffer);
    fBuffer = nullptr;
    fCapacity = 0;
    return true;
  }
  // Cut a longer text before a smaller block could drop its terminator.
  if (fBuffer && n < fCapacity && strnlen(fBuffer, static_cast<size_t>(n) + 1) > static_cast<size_t>(n))
    fBuffer[n] = 0;
  const int32_t needed = n + 1;
  int32_t wanted = fCapacity;
  if (needed > fCapacity) {
    // Growth is by half, computed in 64 bits so that it cannot overflow. With a capacity of 16, a
    // request for 16 characters needs 17 bytes and gets 24.
    const int64_t grown = static_cast<int64_t>(fCapacity) + fCapacity / 2;
    wanted = static_cast<int32_t>(grown > needed && grown < INT32_MAX ? grown : needed);
    if (wanted < 16) wanted = needed < 16 ? 16 : needed;
  } else if (!keepCapacity && needed < fCapacity / 4) {
    wanted = needed;
  }
  if (wanted != fCapacity || !fBuffer) {
    const bool fresh = !fBuffer;
    auto* grown = static_cast<char*>(std::realloc(fBuffer, static_cast<size_t>(wanted)));
    // After a failed realloc the old block is still valid, so fBuffer and fCapacity stay as they
    // were.
    if (!grown) return false;
    fBuffer = grown;
    fCapacity = wanted;
    // realloc from null returns uninitialised bytes; the terminator makes the new buffer a valid
    // empty text for length() to scan.
    if (fresh) fBuffer[0] = 0;
  }
  return true;
}

// Provides room but does not lengthen the text: the terminator stays where it is until characters
// are written. A text longer than n is cut to n.
bool CmStr::resize(int32_t n) { return setLength(n, false); }

// Hands the block to the caller, who must then release it; blocks made by setLength come from
// realloc and go back with std::free. The result is null if the text had no buffer, and the object
// is left empty.
char* CmStr::detach() {
  char* out = fBuffer;
  fBuffer = nullptr;
  fCapacity = 0;
  return out;
}

// --- Assigning ----------------------------------------------------------------

bool CmStr::assign(const char* text, int32_t count) {
  if (text && text == fBuffer) return true;
  // The source lies inside this buffer, which setLength may cut, move or free before the copy is
  // made, so the text goes through a temporary first.
  if (ownsPointer(text)) {
    const CmStr copy(text, count);
    return assignCopy(copy, -1);
  }
  const int32_t n = sourceCount(text, count);
  // A text of equal length reuses the buffer as it stands and skips the capacity logic.
  if (n != length() && !setLength(n, false)) return false;
  // Both the source and fBuffer may be null here, and neither may reach memcpy.
  if (n == 0) return true;
  std::memcpy(fBuffer, text, static_cast<size_t>(n));
  fBuffer[n] = 0;
  return true;
}

bool CmStr::assignCopy(const CmStr& other, int32_t count) {
  if (&other == this) return true;
  return assign(other.fBuffer, other.fBuffer ? count : 0);
}

bool CmStr::assignFilled(int32_t count, char character) {
  if (count < 0) count = 0;
  if (count != length() && !setLength(count, false)) return false;
  if (count == 0) return true;
  std::memset(fBuffer, character, static_cast<size_t>(count));
  fBuffer[count] = 0;
  return true;
}

bool CmStr::printf(const char* format, ...) {
  if (!format) return assign(nullptr);
  // Formatting goes to a separate buffer, so arguments may point into this object's own text; it
  // is replaced after they have been read.
  char buffer[kPrintfBufferSize];
  va_list args;
  va_start(args, format);
  const locale_t c = cLocale();
  // uselocale changes the locale of the calling thread alone. The previous one must be restored
  // before returning, or later formatting on this thread would change.
  const locale_t previous = c ? uselocale(c) : static_cast<locale_t>(nullptr);
  const int written = std::vsnprintf(buffer, sizeof buffer, format, args);
  if (c) uselocale(previous);
  va_end(args);
  if (written < 0) return false;
  // vsnprintf returns the length the full text would have had. A longer result is cut to 4095
  // bytes and then back to a whole character, and the call still succeeds.
  int32_t n = written < kPrintfBufferSize ? written : kPrintfBufferSize - 1;
  if (written >= kPrintfBufferSize) n = wholeCharacterPrefix(buffer, n);
  return assign(buffer, n);
}

// --- Appending and inserting ---------------------------------------------------

bool CmStr::splice(int32_t position, int32_t removed, const char* source, int32_t count, char fill) {
  // Growing may move the block and the memmove shifts its contents, so a source inside this buffer
  // is copied out first.
  if (source && ownsPointer(source)) {
    const CmStr copy(source, count);
    return splice(position, removed, copy.fBuffer, count, fill);
  }
  const int32_t oldLength = length();
  // Computed in 64 bits because length plus count can exceed 32. Replacing 2 bytes of a 10-byte
  // text with 5 gives 13.
  const int64_t newLength64 = static_cast<int64_t>(oldLength) - removed + count;
  if (newLength64 >= INT32_MAX) return false;
  const auto newLength = static_cast<int32_t>(newLength64);
  if (newLength == oldLength && count == 0) return true;
  // Room must exist before the tail moves right. The capacity is kept, as further appends are
  // likely to follow.
  if (newLength > oldLength && !setLength(newLength, true)) return false;
  const int32_t tail = oldLength - position - removed;
  if (fBuffer) {
    // The tail moves before the new bytes are written, or they would overwrite it. Old and new
    // places can overlap, which memmove permits and memcpy does not.
    std::memmove(fBuffer + position + count, fBuffer + position + removed, static_cast<size_t>(tail));
    if (source) std::memcpy(fBuffer + position, source, static_cast<size_t>(count));
    else std::memset(fBuffer + position, fill, static_cast<size_t>(count));
    fBuffer[newLength] = 0;
  }
  // Shrinking comes last: setLength cuts the text at the new length, which before the move would
  // have dropped part of the tail. The text is already correct here, so the result of the call is
  // not needed.
  if (newLength < oldLength) setLength(newLength, false);
  return true;
}

bool CmStr::append(const char* text, int32_t count) {
  if (text && text == fBuffer) return true;
  const int32_t n = sourceCount(text, count);
  if (n == 0) return true;
  return splice(length(), 0, text, n, 0);
}

bool CmStr::appendString(const CmStr& other, int32_t count) {
  if (&other == this) return true;
  return append(other.fBuffer, count);
}

bool CmStr::appendFilled(int32_t count, char character) {
  if (count <= 0) return true;
  return splice(length(), 0, nullptr, count, character);
}

bool CmStr::insert(int32_t position, const char* text, int32_t count) {
  // A position equal to the length is allowed and inserts at the end.
  if (position < 0 || position > length()) return false;
  const int32_t n = sourceCount(text, count);
  if (n == 0) return true;
  return splice(position, 0, text, n, 0);
}

// A text may be inserted into itself, since splice copies a source that lies in its own buffer.
bool CmStr::insertString(int32_t position, const CmStr& other, int32_t count) {
  return insert(position, other.fBuffer, count);
}

bool CmStr::insertFilled(int32_t position, int32_t count, char character) {
  if (position < 0 || position > length()) return false;
  if (count <= 0) return true;
  return splice(position, 0, nullptr, count, character);
}

// --- Replacing and removing ------------------------------------------------------

bool CmStr::replace(int32_t position, int32_t removed, const char* text, int32_t count) {
  const int32_t len = length();
  if (position < 0 || position > len) return false;
  // A negative count means everything from the position to the end.
  if (removed < 0) removed = len - position;
  // Comparing with len - position avoids the sum position + removed, which could overflow. With
  // length 5 and position 2, at most 3 bytes can be removed.
  if (removed > len - position) return false;
  return splice(position, removed, text, sourceCount(text, count), 0);
}

bool CmStr::replaceString(int32_t position, int32_t removed, const CmStr& other, int32_t count) {
  return replace(position, removed, other.fBuffer, count);
}

bool CmStr::replaceFilled(int32_t position, int32_t removed, int32_t count, char character) {
  const int32_t len = length();
  if (position < 0 || position > len) return false;
  if (removed < 0) removed = len - position;
  if (removed > len - position) return false;
  // A negative fill count is taken as zero, which turns the call into a plain removal.
  return splice(position, removed, nullptr, count < 0 ? 0 : count, character);
}

bool CmStr::remove(int32_t position, int32_t count) {
  const int32_t len = length();
  if (position < 0 || position > len) return false;
  if (count == -1) count = len - position;
  // Removing nothing is reported as failure, so remove(length(), -1) returns false although the
  // position itself is accepted.
  if (count <= 0 || count > len - position) return false;
  return splice(position, count, nullptr, 0, 0);
}

// --- Other editing ---------------------------------------------------------------

void CmStr::replaceChar(char oldCharacter, char newCharacter) {
  // A zero is refused as the character to replace, because it is the terminator and not part of
  // the text.
  if (oldCharacter == newCharacter || !fBuffer || oldCharacter == 0) return;
  for (char* p = fBuffer; *p; ++p)
    if (*p == oldCharacter) *p = newCharacter;
}

void CmStr::makeLower() {
  if (!fBuffer) return;
  for (char* p = fBuffer; *p; ++p) *p = static_cast<char>(lowerByte(static_cast<unsigned char>(*p)));
}

void CmStr::makeUpper() {
  if (!fBuffer) return;
  for (char* p = fBuffer; *p; ++p) *p = static_cast<char>(upperByte(static_cast<unsigned char>(*p)));
}

void CmStr::trim() {
  const int32_t len = length();
  int32_t begin = 0, end = len;
  while (begin < end && isSpaceByte(static_cast<unsigned char>(fBuffer[begin]))) ++begin;
  while (end > begin && isSpaceByte(static_cast<unsigned char>(fBuffer[end - 1]))) --end;
  // Also the exit for an empty text, whose buffer may be null.
  if (begin == 0 && end == len) return;
  if (begin > 0) std::memmove(fBuffer, fBuffer + begin, static_cast<size_t>(end - begin));
  if (fBuffer) fBuffer[end - begin] = 0;
  // Gives memory back when the rest is much shorter than the buffer, and frees the block when
  // nothing remains.
  setLength(end - begin, false);
}

// Strips from both ends what is not a letter, or not a letter or digit when the flag is clear; the
// middle is untouched. "12ab3!" becomes "ab" with lettersOnly and "12ab3" without.
void CmStr::trimToAlpha(bool lettersOnly) {
  auto kept = [lettersOnly](char c) {
    const auto b = static_cast<unsigned char>(c);
    return isLetterByte(b) || (!lettersOnly && isDigitByte(b));
  };
  const int32_t len = length();
  int32_t begin = 0, end = len;
  while (begin < end && !kept(fBuffer[begin])) ++begin;
  while (end > begin && !kept(fBuffer[end - 1])) --end;
  if (begin == 0 && end == len) return;
  if (begin > 0) std::memmove(fBuffer, fBuffer + begin, static_cast<size_t>(end - begin));
  if (fBuffer) fBuffer[end - begin] = 0;
  setLength(end - begin, false);
}

// --- Reading -----------------------------------------------------------------------

CmStr CmStr::mid(int32_t position, int32_t count) const {
  const int32_t len = length();
  if (position < 0 || position >= len) return CmStr();
  // A count that is negative or too large means up to the end: mid(3, 10) of "hello" yields "lo".
  if (count < 0 || count > len - position) count = len - position;
  return CmStr(fBuffer + position, count);
}

// Clamps its arguments where mid returns an empty text: position 9 in "hello" becomes 4, with at
// most one byte left. The range points into this buffer without owning it, so it must not be used
// after the text is edited or destroyed.
CmStrRange CmStr::subRange(int32_t position, int32_t count) const {
  const int32_t len = length();
  if (len == 0) return CmStrRange{text(), 0, this};
  if (position < 0) position = 0;
  if (position > len - 1) position = len - 1;
  if (count < 0) count = 0;
  if (count > len - position) count = len - position;
  return CmStrRange{fBuffer + position, count, this};
}

int32_t CmStr::copyTo(char* buffer, int32_t start, int32_t count) const {
  const int32_t len = length();
  if (count == -1) count = len;
  // The sum is taken in 64 bits so that it cannot wrap. A refused call leaves the buffer
  // untouched; otherwise it needs room for count bytes plus the terminator.
  if (!buffer || start < 0 || count < 0 || static_cast<int64_t>(start) + count > len) return 0;
  if (count > 0) std::memcpy(buffer, fBuffer + start, static_cast<size_t>(count));
  buffer[count] = 0;
  return count;
}

int64_t CmStr::toInt64() const {
  const char* p = text();
  while (isSpaceByte(static_cast<unsigned char>(*p))) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  // Accumulate as a negative number so INT64_MIN is reachable.
  int64_t value = 0;
  bool overflow = false;
  for (; isDigitByte(static_cast<unsigned char>(*p)); ++p) {
    const int digit = *p - '0';
    // Tests before multiplying, since signed overflow is undefined. At -922337203685477580 a
    // further 8 gives a limit of the same value and passes, reaching INT64_MIN; a 9 gives a limit
    // ending in 579 and is caught.
    if (value < (INT64_MIN + digit) / 10) overflow = true;
    if (!overflow) value = value * 10 - digit;
  }
  if (overflow) return negative ? INT64_MIN : INT64_MAX;
  if (negative) return value;
  // INT64_MIN has no positive counterpart, so 9223372036854775808 without a minus sign is held at
  // INT64_MAX. A text without digits arrives here as 0.
  return value == INT64_MIN ? INT64_MAX : -value;
}

int32_t CmStr::toInt() const {
  const int64_t v = toInt64();
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(v);
}

// --- Searching -----------------------------------------------------------------------

int32_t CmStr::find(const char* needle, int32_t count, int32_t mode) const {
  const int32_t n = sourceCount(needle, count);
  const int32_t len = length();
  // An empty needle is never found, not even at position 0.
  if (n == 0 || len == 0 || n > len) return -1;
  const bool sensitive = isCaseSensitive(mode);
  for (int32_t p = 0; p + n <= len; ++p)
    if (equalBytes(fBuffer + p, needle, n, sensitive)) return p;
  return -1;
}

int32_t CmStr::findString(const CmStr& needle, int32_t count, int32_t mode) const {
  return find(needle.fBuffer, count, mode);
}

int32_t CmStr::findLast(const char* needle, int32_t count, int32_t mode) const {
  const int32_t n = sourceCount(needle, count);
  const int32_t len = length();
  if (n == 0 || len == 0 || n > len) return -1;
  const bool sensitive = isCaseSensitive(mode);
  for (int32_t p = len - n; p >= 0; --p)
    if (equalBytes(fBuffer + p, needle, n, sensitive)) return p;
  return -1;
}

int32_t CmStr::findChar(char character, int32_t mode) const {
  const int32_t len = length();
  if (len == 0) return -1;
  const bool sensitive = isCaseSensitive(mode);
  // The loop includes the terminator, so searching for a zero character returns the length. An
  // empty text has already returned -1.
  for (int32_t p = 0; p <= len; ++p)
    if (sameChar(fBuffer[p], character, sensitive)) return p;
  return -1;
}

int32_t CmStr::findLastChar(char character, int32_t mode) const {
  const int32_t len = length();
  if (len == 0) return -1;
  const bool sensitive = isCaseSensitive(mode);
  for (int32_t p = len; p >= 0; --p)
    if (sameChar(fBuffer[p], character, sensitive)) return p;
  return -1;
}

// --- Comparing -----------------------------------------------------------------------

int32_t CmStr::compare(const char* other, int32_t mode) const {
  const char* own = text();
  if (!other) other = kEmptyText;
  return compareBytes(own, other, SIZE_MAX, isCaseSensitive(mode));
}

int32_t CmStr::compareString(const CmStr& other, int32_t mode) const { return compare(other.text(), mode); }

int32_t CmStr::compareN(const char* other, int32_t count, int32_t mode) const {
  if (!other) other = kEmptyText;
  const bool ownEmpty = isEmpty(), otherEmpty = other[0] == 0;
  if (ownEmpty) return otherEmpty ? 0 : -1;
  if (otherEmpty) return 1;
  const int32_t len = length();
  const bool sensitive = isCaseSensitive(mode);
  // A count beyond this text is limited to its length, so "ab" and "abc" compare equal with a
  // count of 3.
  if (count >= 0) return compareBytes(fBuffer, other, static_cast<size_t>(count < len ? count : len), sensitive);
  const int32_t otherLength = textLength(other);
  const int32_t n = len < otherLength ? len : otherLength;
  const int32_t result = compareBytes(fBuffer, other, static_cast<size_t>(n), sensitive);
  if (result != 0) return result;
  return sign(len - otherLength);
}

void CmStr::setDefaultCaseSensitive(bool caseSensitive) {
  // Relaxed order is enough because the flag stands alone and publishes no other data.
  defaultCaseSensitive.store(caseSensitive, std::memory_order_relaxed);
}

bool CmStr::isDefaultCaseSensitive() { return defaultCaseSensitive.load(std::memory_order_relaxed); }

bool CmStr::isCaseSensitive(int32_t mode) {
  if (mode == kCmCompareDefault) return isDefaultCaseSensitive();
  // Modes other than the default and the insensitive one are treated as case-sensitive.
  return mode != kCmCaseInsensitive;
}

// --- UTF-16 conversions ------------------------------------------------------------------

bool CmStr::assignWide(const char16_t* text, int32_t count) {
  const int32_t n = wideLength(text, count);
  if (n == 0) return assign(nullptr);
  // At most 3 bytes per unit: a pair of units makes 4 bytes.
  auto* narrow = static_cast<char*>(std::malloc(static_cast<size_t>(n) * 3 + 1));
  if (!narrow) return false;
  int32_t written = 0;
  for (int32_t i = 0; i < n;) written += putUtf8(decodeUtf16(text, n, i), narrow + written);
  const bool done = assign(narrow, written);
  std::free(narrow);
  return done;
}

// Fails and leaves an empty buffer when the text does not fit, whereas toUtf16Widened cuts it and
// succeeds.
bool CmStr::toWide(char16_t* buffer, int32_t size) const { return copyToUtf16(text(), length(), buffer, size, true); }

bool CmStr::assignUtf16Low(const char16_t* text, int32_t count) {
  // The count includes the terminator, so 6 means five units of text. Zero needs its own branch,
  // because 0 - 1 would give -1 and read the whole source.
  if (count == 0) return assign(nullptr);
  return assignWide(text, count < 0 ? -1 : count - 1);
}

bool CmStr::toUtf16Widened(char16_t* buffer, int32_t size) const {
  return copyToUtf16(text(), length(), buffer, size, false);
}

// --- Free operations ------------------------------------------------------------------------

bool equalsText(const CmStr& text, const char* other) { return text.compare(other, kCmCompareDefault) == 0; }

// The result is a separate object, so passing the same string twice works: appendString sees a
// different `this` and doubles the text.
CmStr concatStrings(const CmStr& a, const CmStr& b) {
  CmStr out(a);
  out.appendString(b);
  return out;
}

CmStr concatStringText(const CmStr& a, const char* b) {
  CmStr out(a);
  out.append(b);
  return out;
}

CmStr concatTextString(const char* a, const CmStr& b) {
  CmStr out(a);
  out.appendString(b);
  return out;
}

CmStr concatStringChar(const CmStr& a, char b) {
  CmStr out(a);
  // A single char has no terminator after it, so the count of 1 is what keeps the read in bounds.
  // A zero character appends nothing.
  out.append(&b, 1);
  return out;
}

CmStr concatCharString(char a, const CmStr& b) {
  CmStr out(&a, 1);
  out.appendString(b);
  return out;
}

char toLowerChar(char character) { return static_cast<char>(lowerByte(static_cast<unsigned char>(character))); }
char toUpperChar(char character) { return static_cast<char>(upperByte(static_cast<unsigned char>(character))); }

// --- CmCharString: stream and archive form -------------------------------------

namespace {
// Longer stored texts are taken for damage: they are skipped, not read.
constexpr int32_t kMaxStoredText = 50000;
}  // namespace

bool CmCharString::writeTo(FStream& stream) const { return stream.writeString(text()); }

bool CmCharString::readFrom(FStream& stream) {
  int32_t length = 0;
  if (!stream.readInt32(length)) return false;
  if (length > kMaxStoredText) {
    // Stepping over the bytes leaves a reader of a longer record past the bad text.
    stream.seek(length, 1);
    return false;
  }
  // Empties the old text before the bytes are read, so a failure from here on leaves an empty
  // text. The refusal of an overlong length above leaves the old one in place.
  assign("", 0);
  if (length == 0) return true;
  if (length < 0) return false;
  std::unique_ptr<char[]> bytes(new (std::nothrow) char[static_cast<size_t>(length)]);
  if (!bytes) return false;
  if (stream.read(bytes.get(), length) != length) return false;
  // The stored length counts the terminator: 6 means five characters and a zero. Writing the zero
  // here ends the text whatever the last stored byte was.
  bytes[static_cast<size_t>(length) - 1] = '\0';
  return assign(bytes.get(), length - 1);
}

bool CmCharString::writeToArchive(FBinaryArchive& archive) const {
  FStream* stream = archive.getStream();
  // Without a stream the call reports failure instead of dereferencing null.
  return stream && writeTo(*stream);
}

bool CmCharString::readFromArchive(FBinaryArchive& archive) {
  FStream* stream = archive.getStream();
  return stream && readFrom(*stream);
}
