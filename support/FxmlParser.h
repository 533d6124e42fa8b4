// FxmlParser: the small in-memory XML tokenizer the instrument's readers derive from.
#pragma once

#include <cstdint>

// Reports tags, text, comments and processing instructions through handlers;
// a reader walks elements by calling parse(name) again from onStartElement.
// Texts given to handlers live in the calling level's work buffer and are
// valid only during the call. It never allocates.
class FxmlParser {
 public:
  static constexpr int32_t kBufferSize = 4096;
  static constexpr int32_t kMaxAttributes = 64;
  // Each level keeps its work buffer on the stack, so nesting is bounded.
  static constexpr int32_t kMaxDepth = 100;

  // length 0 with a text means its zero-terminated length; the text is not copied.
  FxmlParser(const char* text, int32_t length);
  virtual ~FxmlParser() = default;

  virtual bool onText(const char* text) = 0;
  virtual bool onProcessingInstruction(const char*) { return true; }
  virtual bool onComment(const char*) { return true; }
  virtual bool onStartElement(const char* name, bool isEmpty, int32_t count, const char* const* names,
                              const char* const* values) = 0;
  virtual char* readCharData(char* buffer, char* end);
  virtual char* readAttributeValue(char* buffer, char* end);
  virtual int32_t nextChar();

  // Up to the end tag of `expectedEnd`, or to the end of the text when null.
  bool parse(const char* expectedEnd);
  char* readName(char* buffer, char* end);
  int32_t skipWhitespace();
  bool decodeToken(char*& out);

  const char* errorMessage() const { return message; }

 protected:
  bool fail(const char* text);
  void advance(int32_t n);
  bool lookingAt(const char* sequence) const;

  const char* textStart;
  const char* textEnd;
  const char* cursor;
  const char* message = nullptr;
  int32_t current = 0;
  int32_t depth = 0;

 private:
  bool parseLevel(const char* expectedEnd);
  bool readDelimited(char* buffer, char* end, const char* closing, const char* notClosed, const char* tooLong);
  void moveTo(const char* at);
};
