// FXmlParser: the framework's stream-based XML reader. Owners derive from it and receive start
// tags, end tags, text and (optionally) comments through its virtual handlers.
//
// Sections: flags, tokens and errors; construction; handlers; parsing; reading characters.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/CmStr.h"
#include "framework/persistence/FXmlAttributeList.h"

class FStream;

class FXmlParser {
 public:
  enum Flags : int32_t {
    kReportComments = 1,
    kBackslashKeepsQuote = 2,   // a quote right after a backslash does not close a value
    kSplitNestedComments = 4,   // a nested comment opening ends the reported piece
    kKeepWhitespace = 8,        // spaces and tabs belong to text instead of being tokens
    kStopAfterRoot = 16,
  };

  enum Token : int32_t {
    kTokenEnd = 0,
    kTokenMalformed = 1,
    kTokenStartTag = 2,       // "<name"
    kTokenEndTag = 3,         // "</name>"
    kTokenEmptyTagClose = 4,  // "/>"
    kTokenAttribute = 5,      // name="value" as written
    kTokenTagClose = 6,       // ">"
    kTokenText = 7,
    kTokenLineEnd = 8,
    kTokenBlanks = 9,
    kTokenInstructionOpen = 10,  // "<?name"
    kTokenInstructionClose = 11, // "?>"
    kTokenCommentOpen = 12,
    kTokenCDataOpen = 14,
    kTokenDoctypeOpen = 16,
  };

  enum Error : int32_t {
    kErrorNone = 0,
    kErrorMalformed = 1,
    kErrorUnexpectedTag = 2,
    kErrorEndOfFile = 3,
    kErrorMissingAttributes = 4,  // set by derived readers
    kErrorUnexpectedElement = 5,  // set by derived readers
  };

  static constexpr int32_t kBufferSize = 2048;
  static constexpr int32_t kTokenSize = 4096;
  static constexpr int32_t kMaxAttributeNameLength = 47;
  static constexpr int32_t kMaxAttributeValueLength = 2046;
  static constexpr int32_t kCommentPieceSize = 4094;

  // Holds a reference on the stream (which may be null) until it is replaced or the parser goes.
  explicit FXmlParser(FStream* stream, bool buffered = true);
  FXmlParser(const FXmlParser&) = delete;
  FXmlParser& operator=(const FXmlParser&) = delete;
  virtual ~FXmlParser();

  void setStream(FStream* stream);
  FStream* getStream() const { return stream; }

  // --- Handlers ---------------------------------------------------------------
  // `attributes` is reused for the next tag: copy what is needed before parsing on. A handler that
  // answers false stops the parse (error 2 unless it set another code).
  virtual bool onStartElement(const char* name, const FXmlAttributeList& attributes, bool isEmpty, void* context);
  virtual bool onEndElement(const char* name, void* context);
  // Pieces of one text run end with a call of length 0.
  virtual void onText(const char* text, int32_t length, void* context);
  virtual void onComment(const char* text, void* context, bool isLastPiece);

  // --- Parsing ----------------------------------------------------------------
  // Reads until the end of input, or until the element open when it was called has closed (so a
  // handler calls it again to read one element's content). True unless an error code was set.
  // Input that ends with elements still open is not an error.
  bool parse(void* context);
  // The same without calling the text and end-tag handlers.
  bool parseSilently();

  int32_t getErrorCode() const { return errorCode; }
  void setErrorCode(int32_t code) { errorCode = code; }
  // The text for the error code; empty for codes without one.
  const char* getErrorText() const;
  static const char* errorTextFor(int32_t code);
  // "Line %d", 1-based.
  void getErrorLine(CmStr& text) const;

  bool reportsComments() const { return (flags & kReportComments) != 0; }
  bool backslashKeepsQuote() const { return (flags & kBackslashKeepsQuote) != 0; }
  bool splitsNestedComments() const { return (flags & kSplitNestedComments) != 0; }
  bool keepsWhitespace() const { return (flags & kKeepWhitespace) != 0; }
  void setKeepWhitespace(bool on) { setFlag(kKeepWhitespace, on); }
  bool stopsAfterRoot() const { return (flags & kStopAfterRoot) != 0; }
  void setStopAfterRoot(bool on) { setFlag(kStopAfterRoot, on); }

  // The innermost open element, or null.
  const char* currentElementName() const;
  int32_t openElementCount() const { return static_cast<int32_t>(elements.size()); }

  // Moves the stream to the first byte the parser has not consumed, so a caller can read on.
  void syncStream();

  // One token into `buffer` (zero-terminated, `capacity` bytes); see Token.
  int32_t nextToken(char* buffer, int32_t capacity, bool inTag);

  // Copies `length` bytes of element text to `output` (room for length + 1 bytes; decoding never
  // lengthens): drops spaces and tabs at the start of each line, turns each line end into one line
  // feed (flag 1: one space) and, with flag 2, decodes entity references. Answers the output length.
  static int32_t decodeText(const char* text, int32_t length, char* output, int32_t decodeFlags);

  // Splits an attribute token into the pair and decodes the value; false when it is malformed.
  bool parseAttribute(const char* text, FXmlAttributeList::Pair& pair) const;

 protected:
  void setFlag(int32_t flag, bool on) { flags = on ? (flags | flag) : (flags & ~flag); }
  // For readers of documents whose writer escapes long texts beyond the usual limit.
  void setMaxValueLength(int32_t length);
  int32_t flags = 0;
  bool noReport = false;

 private:
  void readStartTag(const std::string& name, void* context);
  void readEndTag(const char* token, void* context);
  void readText(const char* token, void* context);
  void readInstruction();
  void readComment(void* context, bool reported);
  void skipCData();
  void skipDoctype();

  int nextChar();                  // 0 at the end of input
  // Inside a comment, section or declaration the end of input is an error: 0 and kErrorEndOfFile.
  int nextInsideMarkup();
  int peekChar(size_t ahead = 0);  // without consuming; 0 at the end
  bool peekMatches(const char* text, size_t ahead = 0);
  void skipChars(size_t count);
  int rawByte();  // -1 at the end
  void countLine(int c);
  int32_t takeLineEnd(int first, char* buffer, int32_t capacity);

  FStream* stream = nullptr;
  int32_t lineCounter = 0;
  int lastLineEnd = 0;
  int32_t readIndex = 0;
  int32_t fillCount = 0;
  std::string lookahead;  // bytes read from the buffer but not yet consumed
  int32_t errorCode = kErrorNone;
  std::vector<uint8_t> buffer;
  std::vector<std::string> elements;
  FXmlAttributeList attributes;
  std::vector<char> token;
  // Attribute tokens: grown on demand up to room for the longest value, its name and quotes, so a
  // high limit costs nothing until a document uses it.
  bool growTagToken(char*& out, int32_t& capacity);
  std::unique_ptr<char[]> tagToken;
  int32_t tagTokenSize = 0;
  int32_t tagTokenLimit = 0;
  int32_t maxValueLength = kMaxAttributeValueLength;
};
