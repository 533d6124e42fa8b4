// UStreamTokenizer reads a character stream one character at a time: identifiers, tokens between
// delimiters, lines, counted characters, text up to a terminator, and key=value splitting.
// UPatternExpander copies a pattern from its stream and replaces "%" placeholders with the texts
// of named variables or the results of named functions, which a subclass supplies.
#pragma once

#include <cstdint>

#include "framework/core/CmStr.h"

class FStream;

class UStreamTokenizer {
 public:
  // Reads the first character when a stream is given.
  explicit UStreamTokenizer(FStream* stream = nullptr);
  UStreamTokenizer(const UStreamTokenizer&) = delete;
  UStreamTokenizer& operator=(const UStreamTokenizer&) = delete;
  virtual ~UStreamTokenizer() = default;

  // Appends the identifier characters from the current one on; false when none was read.
  virtual bool readIdentifier(CmStr& out);

  // The stream is not owned. Both read the first character.
  void setStream(FStream* stream);
  void rewind();

  // The character read last and not yet consumed; 0 at the end of the stream.
  char getCurrent() const { return current; }
  // Consumes the current character when it is `c`.
  bool accept(char c);

  // Characters that count as identifier characters besides letters and digits.
  void setIdentifierChars(const char* characters) { identifierChars = characters; }
  bool isDelimiter(char c) const;
  bool isIdentifierChar(char c) const;

  // Appends up to n characters; answers how many.
  int32_t readChars(CmStr& out, int32_t n);
  // The text before the terminator, which is consumed; false (and what was read) when the stream
  // ends first.
  bool readUntil(const char* terminator, CmStr& out);
  void skipDelimiters();
  // Up to and including the next line break (CR, LF or CR LF); false at the end of the stream.
  bool skipLine();
  // The characters before the next line break, which is consumed; true when the line ended with
  // a break or is not empty.
  bool readLine(CmStr& out);
  // Appends the characters up to the next delimiter, then skips the delimiters after it when
  // asked; true when the token is not empty.
  bool readToken(CmStr& out, bool skipAfter);
  // The text before the first "=" and the rest; false without "=".
  static bool splitKeyValue(const char* text, CmStr& key, CmStr& value);

 protected:
  // Consumes the current character.
  void advance();

 private:
  // Consumes a line break at the current character; false when there is none.
  bool acceptLineBreak();

  CmStr delimiters{" \t"};
  CmStr identifierChars;
  FStream* stream = nullptr;  // not owned
  char current = 0;
};

class UPatternExpander : public UStreamTokenizer {
 public:
  // Function arguments nested deeper than this stay literal text.
  static constexpr int32_t kMaxNesting = 16;

  explicit UPatternExpander(FStream* stream = nullptr) : UStreamTokenizer(stream) {}

  // Expands from the current character to the end of the stream, or to the closing bracket of the
  // argument being expanded (left unconsumed), and answers whether it stopped at that bracket.
  // "%%" is a percent sign, "%_" nothing (it ends a placeholder before letters), "%name" a
  // variable's text and "%name(argument)" (or [ ] or { }) a function's result on the expanded
  // argument.
  bool expand(CmStr& out);

  // The subclass's hooks: a function's number (0: no function by that name), its result on an
  // argument, a variable's text, and each character copied as it stands.
  virtual int32_t findFunction(const char* name);
  virtual void callFunction(int32_t number, const CmStr& argument, CmStr& result);
  virtual bool findVariable(const char* name, CmStr& text);
  virtual void onLiteral(char c);

 private:
  void expandPlaceholder(CmStr& out);

  // The closing bracket each open argument waits for, innermost last.
  CmStr brackets;
};
