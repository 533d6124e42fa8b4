// The XML tokenizer: handler calls, entities and its fixed error texts.
#include "support/FxmlParser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
// Records every handler call and walks elements by recursion, as readers do.
class Recorder : public FxmlParser {
 public:
  using FxmlParser::FxmlParser;
  // One string per handler call, in call order, with a prefix naming the handler. End tags leave
  // no entry, as there is no handler for them here.
  std::vector<std::string> events;

  bool onText(const char* text) override {
    events.push_back(std::string("text:") + text);
    return true;
  }
  bool onComment(const char* text) override {
    events.push_back(std::string("comment:") + text);
    return true;
  }
  bool onProcessingInstruction(const char* text) override {
    events.push_back(std::string("pi:") + text);
    return true;
  }
  bool onStartElement(const char* name, bool isEmpty, int32_t count, const char* const* names,
                      const char* const* values) override {
    // A slash after the name marks an element closed in its own tag, so "start:a/ x=1" and
    // "start:a x=1" tell the two forms apart.
    std::string e = std::string("start:") + name + (isEmpty ? "/" : "");
    for (int32_t i = 0; i < count; ++i) e += std::string(" ") + names[i] + "=" + values[i];
    events.push_back(e);
    // An empty element has no content to read. For others, parse(name) re-enters the parser to
    // read the content up to the end tag of that name, and its result is handed back, so a failure
    // deep inside fails the outer calls too. Each open element therefore costs one level of
    // recursion.
    return isEmpty ? true : parse(name);
  }
};

struct Outcome {
  bool ok;
  std::string message;
  std::vector<std::string> events;
};
// Parses from the top level, where a null name means that no end tag is awaited. A null error
// message is turned into the empty string, so that outcomes can be compared as strings.
Outcome run(const std::string& text) {
  Recorder parser(text.data(), static_cast<int32_t>(text.size()));
  const bool ok = parser.parse(nullptr);
  return {ok, parser.errorMessage() ? parser.errorMessage() : "", parser.events};
}
}  // namespace

TEST(FxmlParser, HandlersAndEntities) {
  Outcome o = run("<?xml version=\"1.0\"?><a x=\"1\" y='2'/>");
  ASSERT_TRUE(o.ok);
  EXPECT_EQ(o.events, (std::vector<std::string>{"pi:xml version=\"1.0\"", "start:a/ x=1 y=2"}));
  o = run("<a>&lt;b&gt;&#65;&#x42;</a>");
  EXPECT_TRUE(o.ok);
  // Named, decimal and hexadecimal entities join their neighbours in a single text call: 65 is 'A'
  // and hexadecimal 42, which is 66, is 'B'.
  EXPECT_EQ(o.events, (std::vector<std::string>{"start:a", "text:<b>AB"}));
  EXPECT_EQ(run("<a>&nope;</a>").events.back(), "text:?");
  o = run("<a b = \"1\" ><!-- note --><c-d.e:f/> x </a>");
  EXPECT_TRUE(o.ok);
  // Blanks inside a comment or a text with content are kept on both sides. Blanks around '=' and
  // before '>' are not part of the attribute. Dash, dot and colon are fine within a name, while
  // the error cases below refuse a dash or dot at its start.
  EXPECT_EQ(o.events, (std::vector<std::string>{"start:a b=1", "comment: note ", "start:c-d.e:f/", "text: x "}));
  EXPECT_TRUE(run("").ok);
  EXPECT_TRUE(run(" \t\r\n").ok);
  Recorder zeroTerminated("<z/>", 0);
  EXPECT_TRUE(zeroTerminated.parse(nullptr));
}

TEST(FxmlParser, FixedErrorTexts) {
  // An element with the attributes n0 to n64, one more than the parser takes. The 64-attribute
  // text below is cut from it at the last attribute and closed again, so the pair pins the limit
  // from both sides.
  const std::string sixtyFive = [] {
    std::string s = "<a";
    for (int i = 0; i < 65; ++i) s += " n" + std::to_string(i) + "=\"v\"";
    return s + "/>";
  }();
  const std::string sixtyFour = sixtyFive.substr(0, sixtyFive.rfind(" n64")) + "/>";
  // The 5000-character cases overrun the limits for a name, a value, a comment and a processing
  // instruction, each with its own message. The messages are compared to the letter, so their odd
  // wording must stay as it is.
  struct Case {
    std::string text;
    const char* message;
  } cases[] = {
      {"<a>&lt</a>", "Bad token encountered"},
      {"<a></b>", "Non expected end tag"},
      {"</a>", "Non expected end tag"},
      {"<a></a x>", "syntax error at end tag"},
      {"<!DOCTYPE a>", "Non supported '<!' tag"},
      {"<!-- x", "Non closed comment"},
      {"<?pi", "Non closed processing instruction ( '<? ... ?>')"},
      {sixtyFive, "Too many attribute/value pairs"},
      {"<-a/>", "Name is not legal"},
      {"<.a/>", "Name is not legal"},
      {"<a b/>", "Attribute field not valid"},
      {"<a b=1/>", "Attribute value invalid"},
      {"<" + std::string(5000, 'n') + "/>", "Name too longDONT"},
      {"<a b=\"" + std::string(5000, 'v') + "\"/>", "Attribute value too longDONT"},
      {"<!--" + std::string(5000, 'c') + "-->", "Too longDONT comment"},
      {"<?" + std::string(5000, 'p') + "?>", "Too longDONT processing instruction"},
      {"<a>x]]>y</a>", "Bad token encountered"},
  };
  for (const Case& c : cases) {
    const Outcome o = run(c.text);
    EXPECT_FALSE(o.ok) << c.text.substr(0, 40);
    EXPECT_EQ(o.message, c.message) << c.text.substr(0, 40);
  }
  EXPECT_TRUE(run(sixtyFour).ok);
  // Input that ends with elements still open fails without a message. Callers must go by the
  // result of parse, since an empty message does not mean success.
  const Outcome unclosed = run("<a><b>");
  EXPECT_FALSE(unclosed.ok);
  EXPECT_EQ(unclosed.message, "");
}

TEST(FxmlParser, LongTextArrivesInPiecesAndDepthIsBounded) {
  const Outcome o = run("<a>" + std::string(10000, 't') + "</a>");
  ASSERT_TRUE(o.ok);
  size_t total = 0;
  // Entry 0 is the start of the element, so counting begins at 1, and the 5 taken off each entry
  // is the length of "text:". A sum of 10000 shows that nothing was lost or doubled where the
  // pieces meet.
  for (size_t i = 1; i < o.events.size(); ++i) total += o.events[i].size() - 5;
  EXPECT_EQ(total, 10000u);
  // More than three entries means the start tag plus at least three pieces, so a handler must not
  // expect a whole text in one call.
  EXPECT_GT(o.events.size(), 3u);

  // Each tag opens another level of recursion through onStartElement. The parser has to stop with
  // its own message before the call stack runs out.
  std::string deep;
  for (int i = 0; i < 5000; ++i) deep += "<a>";
  const Outcome d = run(deep);
  EXPECT_FALSE(d.ok);
  EXPECT_EQ(d.message, "Elements nested too deeply");
}
