// CmStr and CmCharString: the framework's narrow text value (UTF-8, one
// malloc'd buffer, no stored length) and its conversions to UTF-16.
//
// Sections: compare modes; CmStrRange; CmStr (construction, UTF-16
// conversions, assigning, appending, inserting, replacing, other editing,
// reading, searching, comparing); free operators and character helpers;
// CmCharString (the same value with its stream and archive forms).
//
// Positions and counts are byte positions from 0. A count of -1 means "up to
// the terminator". A null text pointer passed in is the empty text. Editing
// operations answer false when they did nothing because a position or count
// was out of range or memory ran out; the text is unchanged then. Source
// counts are never read past the source's terminator.
//
// Not thread-safe: a text is owned by one thread at a time. The default
// compare flag is process-wide.
#pragma once

#include <cstdint>

class CmStr;
class FStream;
class FBinaryArchive;

// Compare modes of the comparisons and searches.
enum CmCompareMode : int32_t {
  kCmCompareDefault = 0,     // the process-wide flag (CmStr::setDefaultCaseSensitive)
  kCmCaseSensitive = 1,      // also every value other than 0 and 2
  kCmCaseInsensitive = 2,    // ASCII letters fold; other bytes compare as they are
};

// A view of `count` characters of an owner's buffer; valid while the owner is
// unchanged.
struct CmStrRange {
  const char* text;
  int32_t count;
  const CmStr* owner;
};

class CmStr {
 public:
  // --- Construction -------------------------------------------------------
  CmStr() = default;
  CmStr(const char* text, int32_t count = -1);
  CmStr(const CmStr& other, int32_t count);
  CmStr(int32_t count, char character);
  explicit CmStr(const CmStrRange& range);
  CmStr(const CmStr& other);
  CmStr(CmStr&& other) noexcept;
  CmStr& operator=(const CmStr& other);
  CmStr& operator=(CmStr&& other) noexcept;
  CmStr& operator=(const char* text);

  // --- UTF-16 conversions -------------------------------------------------
  // All four convert between UTF-8 and UTF-16 (surrogate pairs included).
  // Ill-formed input never fails a conversion: each maximal ill-formed UTF-8
  // subsequence and each unpaired surrogate becomes U+FFFD. They differ only
  // in how counts and buffer sizes are read.
  //
  // `count` UTF-16 units (-1 = up to the terminator). False only when memory
  // runs out (the text is unchanged then).
  virtual bool assignWide(const char16_t* text, int32_t count = -1);
  // The whole text and its terminator into `buffer` of `size` units (-1 = the
  // text's length plus one, which is always enough). False for a null buffer
  // or when the text does not fit; the buffer then holds the empty text.
  virtual bool toWide(char16_t* buffer, int32_t size = -1) const;
  // `count` includes the terminator (-1 = up to the terminator): at most
  // count - 1 units are taken, as from a fixed-size field.
  virtual bool assignUtf16Low(const char16_t* text, int32_t count = -1);
  // Into `buffer` of `size` units including the terminator (-1 = length plus
  // one). Cuts the text at the last whole character that fits and always
  // terminates; false only for a null buffer or a size below 1.
  virtual bool toUtf16Widened(char16_t* buffer, int32_t size = -1) const;

  virtual ~CmStr();

  // --- Buffer -------------------------------------------------------------
  // Room for n characters plus terminator; n = 0 frees the buffer. A longer
  // text is cut at n. False, text unchanged, when the heap refuses.
  bool resize(int32_t n);
  // Hands the buffer (null for a text that never had one) to the caller, who
  // frees it with free(); the text becomes empty.
  char* detach();

  // --- Assigning: the text becomes the source ------------------------------
  // Assigning the text's own buffer changes nothing.
  bool assign(const char* text, int32_t count = -1);
  bool assignCopy(const CmStr& other, int32_t count = -1);
  bool assignFilled(int32_t count, char character);
  // Formats with the C locale into at most 4095 bytes; a longer result is cut
  // there (back to a whole UTF-8 character).
  bool printf(const char* format, ...) __attribute__((format(printf, 2, 3)));

  // --- Appending ----------------------------------------------------------
  // Appending the text's own buffer (or the text to itself) changes nothing.
  bool append(const char* text, int32_t count = -1);
  bool appendString(const CmStr& other, int32_t count = -1);
  bool appendFilled(int32_t count, char character);

  // --- Inserting at a position 0..length ----------------------------------
  bool insert(int32_t position, const char* text, int32_t count = -1);
  bool insertString(int32_t position, const CmStr& other, int32_t count = -1);
  bool insertFilled(int32_t position, int32_t count, char character);

  // --- Replacing `removed` characters at a position -------------------------
  // position in 0..length and position + removed <= length, else unchanged;
  // removed -1 = to the end.
  bool replace(int32_t position, int32_t removed, const char* text, int32_t count = -1);
  bool replaceString(int32_t position, int32_t removed, const CmStr& other, int32_t count = -1);
  bool replaceFilled(int32_t position, int32_t removed, int32_t count, char character);

  // --- Other editing ------------------------------------------------------
  // count -1 = to the end; unchanged unless 0 <= position and
  // position + count <= length.
  bool remove(int32_t position, int32_t count = -1);
  void replaceChar(char oldCharacter, char newCharacter);
  // ASCII letters only; bytes of other characters stay as they are.
  void makeLower();
  void makeUpper();
  // Leading and trailing " \t\n\v\f\r".
  void trim();
  // Leading and trailing characters that are not letters (lettersOnly) or
  // not letters or digits. Letters are A-Z, a-z and every non-ASCII
  // character (so UTF-8 sequences are never split); digits are 0-9.
  void trimToAlpha(bool lettersOnly);
  void trimNonLetters(bool lettersOnly) { trimToAlpha(lettersOnly); }

  // --- Reading ------------------------------------------------------------
  // Never null: the shared empty text when there is no buffer.
  const char* text() const { return fBuffer ? fBuffer : emptyText(); }
  int32_t length() const;
  bool isEmpty() const { return !fBuffer || fBuffer[0] == 0; }
  static const char* emptyText();
  // Shows a text it does not own, for read-only probes (look-ups in string sets): nothing is
  // copied. The owner forgets it with forgetBorrowedText before the text goes and before this
  // string is changed or destroyed.
  void borrowText(const char* text);
  void forgetBorrowedText() {
    fBuffer = nullptr;
    fCapacity = 0;
  }

  // count characters from position (-1 = to the end, cut at the end); empty
  // for a position below 0 or at or beyond the length.
  CmStr mid(int32_t position, int32_t count = -1) const;
  // position clamped into 0..length-1, count into 0..length-position.
  CmStrRange subRange(int32_t position, int32_t count) const;
  // Copies count characters (-1 = the whole length) from start, then a
  // terminator. 0 and nothing copied for a null buffer, a negative start or
  // start + count beyond the length.
  int32_t copyTo(char* buffer, int32_t start = 0, int32_t count = -1) const;
  // Signed decimal: leading white space, optional sign, digits up to the
  // first other character; 0 for no number; saturates on overflow.
  int64_t toInt64() const;
  int32_t toInt() const;  // toInt64 saturated to 32 bits

  // --- Searching: position or -1 ------------------------------------------
  // An empty needle or an empty text gives -1. The needle's count -1 is its
  // whole length.
  int32_t find(const char* needle, int32_t count = -1, int32_t mode = kCmCompareDefault) const;
  int32_t findString(const CmStr& needle, int32_t count = -1, int32_t mode = kCmCompareDefault) const;
  int32_t findLast(const char* needle, int32_t count = -1, int32_t mode = kCmCompareDefault) const;
  // The terminator counts as a character at the length.
  int32_t findChar(char character, int32_t mode = kCmCompareDefault) const;
  int32_t findLastChar(char character, int32_t mode = kCmCompareDefault) const;

  // --- Comparing ----------------------------------------------------------
  // Case-sensitive: unsigned byte order, exactly -1, 0 or 1. Case-insensitive:
  // the difference of the first differing bytes after folding ASCII letters
  // to lower case. Empty texts (with or without buffer) are equal and order
  // before every other text.
  int32_t compare(const char* other, int32_t mode = kCmCompareDefault) const;
  int32_t compareString(const CmStr& other, int32_t mode = kCmCompareDefault) const;
  // With count >= 0: only the first min(length, count) characters, 0 when
  // they match. With -1: the first min(length, other's length) characters,
  // and when they match the shorter text orders first.
  int32_t compareN(const char* other, int32_t count = -1, int32_t mode = kCmCompareDefault) const;

  static void setDefaultCaseSensitive(bool caseSensitive);
  static bool isDefaultCaseSensitive();
  // The case sensitivity a mode stands for.
  static bool isCaseSensitive(int32_t mode);

 private:
  // Replaces `removed` characters at `position` by `count` bytes of source,
  // or by `count` copies of `fill` when source is null. Arguments checked.
  bool splice(int32_t position, int32_t removed, const char* source, int32_t count, char fill);
  bool ownsPointer(const char* pointer) const;
  bool setLength(int32_t n, bool keepCapacity);

  char* fBuffer = nullptr;
  int32_t fCapacity = 0;  // bytes allocated, terminator included
};

bool equalsText(const CmStr& text, const char* other);
inline bool operator==(const CmStr& text, const char* other) { return equalsText(text, other); }
inline bool operator==(const CmStr& text, const CmStr& other) { return text.compareString(other) == 0; }

// The text's last character, 0 for an empty text.
inline char lastCharOf(const CmStr& text) {
  const int32_t n = text.length();
  return n > 0 ? text.text()[n - 1] : 0;
}

CmStr concatStrings(const CmStr& a, const CmStr& b);
CmStr concatStringText(const CmStr& a, const char* b);
CmStr concatTextString(const char* a, const CmStr& b);
CmStr concatStringChar(const CmStr& a, char b);
CmStr concatCharString(char a, const CmStr& b);
inline CmStr operator+(const CmStr& a, const CmStr& b) { return concatStrings(a, b); }
inline CmStr operator+(const CmStr& a, const char* b) { return concatStringText(a, b); }
inline CmStr operator+(const char* a, const CmStr& b) { return concatTextString(a, b); }
inline CmStr operator+(const CmStr& a, char b) { return concatStringChar(a, b); }
inline CmStr operator+(char a, const CmStr& b) { return concatCharString(a, b); }

// ASCII letters only; every other byte comes back unchanged, so UTF-8
// sequences survive.
char toLowerChar(char character);
char toUpperChar(char character);

// The same value under its own class; the type of most members and locals,
// and the one that reads and writes itself on streams and archives.
class CmCharString : public CmStr {
 public:
  CmCharString() = default;
  CmCharString(const char* text, int32_t count = -1) : CmStr(text, count) {}
  CmCharString(const CmStr& other, int32_t count = -1) : CmStr(other, count) {}
  CmCharString(int32_t count, char character) : CmStr(count, character) {}
  explicit CmCharString(const CmStrRange& range) : CmStr(range) {}
  CmCharString(CmStr&& other) noexcept : CmStr(static_cast<CmStr&&>(other)) {}
  CmCharString(const CmCharString& other) = default;
  CmCharString(CmCharString&& other) noexcept = default;
  CmCharString& operator=(const CmCharString& other) = default;
  CmCharString& operator=(CmCharString&& other) noexcept = default;
  CmCharString& operator=(const CmStr& other) {
    CmStr::operator=(other);
    return *this;
  }
  CmCharString& operator=(CmStr&& other) noexcept {
    CmStr::operator=(static_cast<CmStr&&>(other));
    return *this;
  }
  CmCharString& operator=(const char* text) {
    CmStr::operator=(text);
    return *this;
  }

  // Stream form: a 32-bit length that counts the terminator, then the bytes
  // and the terminator. readFrom rejects (and skips) lengths over 50000.
  bool writeTo(FStream& stream) const;
  bool readFrom(FStream& stream);
  bool writeToArchive(FBinaryArchive& archive) const;
  bool readFromArchive(FBinaryArchive& archive);
};
