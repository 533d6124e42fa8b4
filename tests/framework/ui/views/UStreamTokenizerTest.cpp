// Reading a character stream in words, lines and key=value pairs, and expanding "%" patterns
// with an expander whose functions and variables the test defines.
#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "framework/runtime/FMemoryStream.h"
#include "framework/ui/views/values/UStreamTokenizer.h"

namespace {

// A stream over a copy of the text.
class TextStream {
 public:
  // The stream is built on the buffer of the string, so bytes must be declared before stream:
  // members are initialised in the order of their declaration.
  explicit TextStream(const std::string& text) : bytes(text), stream(bytes.data(), static_cast<int64_t>(bytes.size())) {}
  FStream* get() { return &stream; }

 private:
  std::string bytes;
  FMemoryStream stream;
};

// The checks share one reading position and depend on their order: each call starts at the
// character where the one before it stopped.
TEST(UStreamTokenizerTest, WordsLinesAndTerminators) {
  TextStream text("key_1 = some value\r\nnext\tline\n\nlast<!--x-->tail");
  UStreamTokenizer tokens(text.get());
  // Without the underscore among the identifier characters, the name would end before "_1".
  tokens.setIdentifierChars("_");
  CmStr word;
  EXPECT_TRUE(tokens.readIdentifier(word));
  EXPECT_STREQ(word.text(), "key_1");
  EXPECT_FALSE(tokens.readIdentifier(word)) << "a blank is no identifier character";
  tokens.skipDelimiters();
  EXPECT_TRUE(tokens.accept('='));
  // The first accept has moved past the sign, so the current character is now the blank.
  EXPECT_FALSE(tokens.accept('='));
  tokens.skipDelimiters();
  CmStr token;
  // With true the delimiter after the token is consumed too, which is why the line read next
  // starts at "value" and not at a blank.
  EXPECT_TRUE(tokens.readToken(token, true));
  EXPECT_STREQ(token.text(), "some");
  CmStr line;
  EXPECT_TRUE(tokens.readLine(line));
  EXPECT_STREQ(line.text(), "value") << "CR LF ends the line once";
  // With false the tab stays as the current character, and skipLine then drops it together with
  // "line".
  EXPECT_TRUE(tokens.readToken(token, false));
  EXPECT_STREQ(token.text(), "somenext") << "tokens append";
  EXPECT_TRUE(tokens.isDelimiter(tokens.getCurrent()));
  EXPECT_TRUE(tokens.skipLine());
  EXPECT_TRUE(tokens.readLine(line));
  EXPECT_STREQ(line.text(), "") << "an empty line still ends with its break";
  CmStr counted;
  EXPECT_EQ(tokens.readChars(counted, 4), 4);
  EXPECT_STREQ(counted.text(), "last");
  CmStr before;
  // The terminator is read past but left out of the text. When it never comes, the result is
  // false, yet the rest of the stream is still delivered, here "tail".
  EXPECT_TRUE(tokens.readUntil("-->", before));
  EXPECT_STREQ(before.text(), "<!--x");
  EXPECT_FALSE(tokens.readUntil("-->", before));
  EXPECT_STREQ(before.text(), "tail");
  EXPECT_EQ(tokens.getCurrent(), 0);
  EXPECT_FALSE(tokens.readLine(line));
  EXPECT_FALSE(tokens.skipLine());
  EXPECT_EQ(tokens.readChars(counted, 3), 0);

  tokens.rewind();
  EXPECT_EQ(tokens.getCurrent(), 'k');
  // Without a stream the current character is 0, the same as at the end, and accept does not take
  // that end mark for a match.
  UStreamTokenizer none;
  EXPECT_EQ(none.getCurrent(), 0);
  EXPECT_FALSE(none.accept(0));
}

// The first equals sign splits, so later ones stay in the value. An empty key is allowed; a
// missing sign or a null text is refused.
TEST(UStreamTokenizerTest, KeyValueSplitting) {
  CmStr key;
  CmStr value;
  EXPECT_TRUE(UStreamTokenizer::splitKeyValue("rate=44100=x", key, value));
  EXPECT_STREQ(key.text(), "rate");
  EXPECT_STREQ(value.text(), "44100=x");
  EXPECT_TRUE(UStreamTokenizer::splitKeyValue("=", key, value));
  EXPECT_STREQ(key.text(), "");
  EXPECT_FALSE(UStreamTokenizer::splitKeyValue("no equals", key, value));
  EXPECT_FALSE(UStreamTokenizer::splitKeyValue(nullptr, key, value));
}

// Functions "upper" (1) and "wrap" (2, in angle brackets), the variable "name".
class TestExpander : public UPatternExpander {
 public:
  using UPatternExpander::UPatternExpander;
  // The number returned here comes back in callFunction. 0 means no such function, and the name is
  // then tried as a variable.
  int32_t findFunction(const char* function) override {
    const std::string name(function);
    return name == "upper" ? 1 : name == "wrap" ? 2 : 0;
  }
  // The argument arrives already expanded, so "%upper(%name)" passes "Bass" and gives BASS.
  void callFunction(int32_t number, const CmStr& argument, CmStr& result) override {
    std::string text(argument.text());
    if (number == 1)
      for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    else
      text = "<" + text + ">";
    result = text.c_str();
  }
  bool findVariable(const char* variable, CmStr& text) override {
    // An unknown name contributes no text, so "%missing!" leaves only the exclamation mark.
    if (std::string(variable) != "name") return false;
    text = "Bass";
    return true;
  }
  void onLiteral(char c) override { literals.push_back(c); }
  std::string literals;
};

// expand returns false once the input is used up, which every pattern here must reach. The
// literals are handed out only on request.
std::string expanded(const std::string& pattern, std::string* literals = nullptr) {
  TextStream text(pattern);
  TestExpander expander(text.get());
  CmStr out;
  EXPECT_FALSE(expander.expand(out)) << "the whole pattern is read: " << pattern;
  if (literals) *literals = expander.literals;
  return out.text();
}

// Only the bracket that matches the opening one closes an argument. In "%upper(a%wrap[b)c]d)" the
// round bracket inside the square ones is plain text, so wrap gives <b)c> and upper then gives
// A<B)C>D. An argument that is never closed yields nothing, while a surplus closing bracket is
// copied.
TEST(UPatternExpanderTest, PlaceholdersFunctionsAndBrackets) {
  const struct {
    const char* pattern;
    const char* expected;
  } cases[] = {
      {"%%x", "%x"},
      {"a%upper(", "a"},
      {"a%upper b", "a b"},
      {"%upper(a%wrap[b)c]d)", "A<B)C>D"},
      {"%_name", "name"},
      {"%name%_s", "Basss"},
      {"%name.", "Bass."},
      {"%missing!", "!"},
      {"100%", "100"},
      {"%!", "!"},
      {"%upper{x}%wrap[y]", "X<y>"},
      {"%upper(x", ""},
      {"%upper(x))", "X)"},
      {"%upper(%name)", "BASS"},
      {"%wrap()", "<>"},
  };
  for (const auto& c : cases) EXPECT_EQ(expanded(c.pattern), c.expected) << c.pattern;
  std::string literals;
  expanded("a%%b%name", &literals);
  // The doubled percent sign reaches the hook as one character, and the text of the variable does
  // not pass through it.
  EXPECT_EQ(literals, "a%b") << "copied characters pass the literal hook";
}

TEST(UPatternExpanderTest, DeepNestingStaysLiteral) {
  std::string pattern;
  // One level more than allowed, so just the innermost call is left as "%wrap(x" while the outer
  // ones still run and add their angle brackets.
  const int32_t depth = UPatternExpander::kMaxNesting + 1;
  for (int32_t i = 0; i < depth; ++i) pattern += "%wrap(";
  pattern += "x";
  for (int32_t i = 0; i < depth; ++i) pattern += ")";
  const std::string result = expanded(pattern);
  EXPECT_NE(result.find("%wrap(x"), std::string::npos) << result;
  EXPECT_EQ(result.find("<<<<<<<<<<<<<<<<<"), std::string::npos) << "no more levels than the limit: " << result;
  EXPECT_NE(result.find(std::string(UPatternExpander::kMaxNesting, '<')), std::string::npos) << result;
}

}  // namespace
