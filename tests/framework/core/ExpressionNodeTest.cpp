// Operator nodes: the twelve operators over a table of operands, evaluation
// order and context hand-over, missing operands, deep copies, visitors and
// the operator vocabulary.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/core/ExpressionNode.h"

namespace {

// A leaf holding one value; it notes its name in a log when evaluated.
class ValueNode : public ExpressionNode {
 public:
  // The log and the context slot are borrowed and optional: null turns the recording off, and
  // otherwise they must outlive the node.
  ValueNode(const CmVariant& v, std::string name = "", std::vector<std::string>* log = nullptr,
            ExpressionContext** seen = nullptr)
      : value(v), name(std::move(name)), log(log), seen(seen) {}
  // The name is logged at the moment of evaluation, so the log's order is the order in which an
  // operator ran its operands. The held value is copied out, which lets a node be evaluated
  // repeatedly.
  CmVariant& evaluate(CmVariant& out, ExpressionContext* context) override {
    if (log) log->push_back(name);
    if (seen) *seen = context;
    out.assign(value);
    return out;
  }
  void appendText(CmStr& out) const override { value.toText(out); }
  // The copy shares the log and the context slot with its source, so both would record into the
  // same place.
  ExpressionNode* clone() const override { return new ValueNode(*this); }
  CmVariant value;
  std::string name;
  std::vector<std::string>* log;
  ExpressionContext** seen;
};

CmVariant text(const char* t) {
  CmVariant v;
  v.setText(t, true);
  return v;
}

// Takes ownership of the node and deletes it together with the two leaves handed to it. The result
// lives in a separate variant, so it survives the deletion.
CmVariant evaluateWith(OperatorNode* node, const CmVariant& l, const CmVariant& r) {
  node->setFirstOperand(new ValueNode(l));
  node->setSecondOperand(new ValueNode(r));
  CmVariant out;
  // The leaves just record the context and do not use it, so null will do.
  node->evaluate(out, nullptr);
  delete node;
  return out;
}

// Each row runs twice, through the pattern node and through the basic node, to show where the two
// agree. The operator is looked up from its text, so the vocabulary is tested along the way.
TEST(ExpressionNode, TwelveOperators) {
  struct Case {
    const char* op;
    CmVariant l, r;
    uint16_t kind;
    double number;       // integer or double results
    const char* joined;  // text results
  };
  // The four arithmetic operators convert both sides to floats and give a float, so "3" + 4 is
  // 7.0. Dividing by zero gives 0.0, also when the divisor is a text without a number. Comparisons
  // and logic give the integers 1 or 0. Joining uses the variants' text forms: 2.5 and "x" make
  // "2.50x", and an empty variant adds nothing.
  const Case cases[] = {
      {"+", text("3"), CmVariant(4), CmVariant::kFloat, 7.0, nullptr},
      {"-", CmVariant(2.5), CmVariant(4), CmVariant::kFloat, -1.5, nullptr},
      {"*", text("1.5"), text("4"), CmVariant::kFloat, 6.0, nullptr},
      {"/", CmVariant(7), CmVariant(2), CmVariant::kFloat, 3.5, nullptr},
      {"/", CmVariant(7), CmVariant(0), CmVariant::kFloat, 0.0, nullptr},
      {"/", CmVariant(7), text("zero"), CmVariant::kFloat, 0.0, nullptr},
      {">", CmVariant(2), CmVariant(1), CmVariant::kInteger, 1, nullptr},
      {">", CmVariant(1), CmVariant(1), CmVariant::kInteger, 0, nullptr},
      {"<", text("abc"), text("abd"), CmVariant::kInteger, 1, nullptr},
      {"<", text("10"), CmVariant(9), CmVariant::kInteger, 0, nullptr},  // text and number as numbers
      {"<", text("10"), text("9"), CmVariant::kInteger, 1, nullptr},     // two texts as texts
      {"==", CmVariant(2), text("2.0"), CmVariant::kInteger, 1, nullptr},
      {"==", CmVariant(0), CmVariant(), CmVariant::kInteger, 0, nullptr},
      {"!=", text("a"), text("b"), CmVariant::kInteger, 1, nullptr},
      {"!=", CmVariant(3), CmVariant(3.0), CmVariant::kInteger, 0, nullptr},
      {"&&", CmVariant(0), CmVariant(5), CmVariant::kInteger, 0, nullptr},
      {"&&", CmVariant(2), text("1"), CmVariant::kInteger, 1, nullptr},
      {"&&", CmVariant(0.5), CmVariant(1), CmVariant::kInteger, 0, nullptr},  // 0.5 truncates to 0
      {"||", CmVariant(0), CmVariant(5), CmVariant::kInteger, 1, nullptr},
      {"||", CmVariant(0), text("x"), CmVariant::kInteger, 0, nullptr},
      {"=~", text("notes.TXT"), text("*.txt"), CmVariant::kInteger, 1, nullptr},
      {"=~", text("notes.doc"), text("*.txt"), CmVariant::kInteger, 0, nullptr},
      {"=~", CmVariant(5), text("*"), CmVariant::kInteger, 1, nullptr},  // a number is the empty text
      {"=~", text("a"), CmVariant(5), CmVariant::kInteger, 0, nullptr},  // empty pattern
      {".", CmVariant(1), CmVariant(2), CmVariant::kText, 0, "12"},
      {".", CmVariant(2.5), text("x"), CmVariant::kText, 0, "2.50x"},
      {".", CmVariant(), text("y"), CmVariant::kText, 0, "y"},
  };
  for (const auto& c : cases) {
    const int32_t code = patternOperatorFromText(c.op);
    // Zero means that the text is no operator; stopping here keeps a meaningless code away from
    // create.
    ASSERT_NE(code, 0) << c.op;
    const CmVariant result = evaluateWith(PatternOperatorNode::create(code), c.l, c.r);
    EXPECT_EQ(result.getKind(), c.kind) << c.op;
    if (c.kind == CmVariant::kText) {
      EXPECT_STREQ(result.getText(), c.joined) << c.op;
    } else {
      // getFloat also reads the integer results, so one number column serves both kinds.
      EXPECT_DOUBLE_EQ(result.getFloat(), c.number) << c.op;
    }
    // The basic node gives the same for 1-10 and the integer 0 for 11 and 12.
    const CmVariant basic = evaluateWith(OperatorNode::create(code), c.l, c.r);
    if (code <= kOpOr) EXPECT_TRUE(basic.equals(result)) << c.op;
    else EXPECT_TRUE(basic.getKind() == CmVariant::kInteger && basic.getInt64() == 0) << c.op;
  }
}

// The order matters to operands with side effects: "." runs left to right, while the other
// operators listed here run the right operand first.
TEST(ExpressionNode, EvaluationOrderAndContext) {
  struct Case {
    int32_t code;
    std::vector<std::string> order;
  };
  const Case cases[] = {
      {kOpAnd, {"right", "left"}},
      {kOpAdd, {"right", "left"}},
      {kOpMatches, {"right", "left"}},
      {kOpConcat, {"left", "right"}},
  };
  int marker = 0;
  // The context is passed through and compared but not dereferenced, so the address of any local
  // can stand for it.
  auto* context = reinterpret_cast<ExpressionContext*>(&marker);
  for (const auto& c : cases) {
    std::vector<std::string> log;
    ExpressionContext* seenLeft = nullptr;
    ExpressionContext* seenRight = nullptr;
    // Declared after the log and the slots, the node and its leaves are destroyed before the
    // things they point to.
    PatternOperatorNode node(c.code);
    node.setFirstOperand(new ValueNode(CmVariant(0), "left", &log, &seenLeft));
    node.setSecondOperand(new ValueNode(CmVariant(1), "right", &log, &seenRight));
    CmVariant out;
    node.evaluate(out, context);
    EXPECT_EQ(log, c.order) << c.code;  // both operands run even when the left decides "&&"
    EXPECT_EQ(seenLeft, context);
    EXPECT_EQ(seenRight, context);
  }
}

TEST(ExpressionNode, MissingOperandsAndUnknownCodes) {
  // The valid codes run from 1 to 12, so this takes both ends, their outer neighbours and a
  // negative code. With the second operand missing the result is the integer 0 for each.
  for (int32_t code : {0, 1, 12, 13, -1}) {
    PatternOperatorNode onlyLeft(code);
    onlyLeft.setFirstOperand(new ValueNode(CmVariant(5)));
    // Filled beforehand so that an evaluation that returned early without writing would be
    // noticed.
    CmVariant out(text("stale"));
    onlyLeft.evaluate(out, nullptr);
    EXPECT_EQ(out.getKind(), CmVariant::kInteger) << code;
    EXPECT_EQ(out.getInt64(), 0) << code;
  }
  // Here both operands are present, so the unknown code alone causes the 0.
  const CmVariant unknown = evaluateWith(OperatorNode::create(99), CmVariant(1), CmVariant(1));
  EXPECT_EQ(unknown.getKind(), CmVariant::kInteger);
  EXPECT_EQ(unknown.getInt64(), 0);
}

class CountingVisitor : public ExpressionVisitor {
 public:
  // The visitor does the descent itself: accept calls back for one node, and the operands are
  // reached from here. Either operand may be missing, hence the null checks.
  void visitOperator(OperatorNode* node) override {
    ++operators;
    if (node->firstOperand()) node->firstOperand()->accept(*this);
    if (node->secondOperand()) node->secondOperand()->accept(*this);
  }
  // Receives the nodes that are not operators, here the value leaves.
  void visitNode(ExpressionNode*) override { ++others; }
  int operators = 0, others = 0;
};

TEST(ExpressionNode, ClonesAreDeepAndVisitorsWalkTheTree) {
  auto* sum = OperatorNode::create(kOpAdd);
  sum->setFirstOperand(new ValueNode(CmVariant(1)));
  sum->setSecondOperand(new ValueNode(CmVariant(2)));
  PatternOperatorNode root(kOpConcat);
  // The root takes ownership of sum; the raw pointer stays usable as long as the root keeps it as
  // its first operand.
  root.setFirstOperand(sum);
  root.setSecondOperand(new ValueNode(text("!")));
  CmVariant out;
  root.evaluate(out, nullptr);
  // The inner sum is the float 3, whose text form has two decimals, so joining "!" gives "3.00!".
  EXPECT_STREQ(out.getText(), "3.00!");

  ExpressionNode* copy = root.clone();
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy->firstOperand(), sum);
  // Changing the original after cloning tells a deep copy from a shared one: the original becomes
  // 1 + 10 and reads "11.00!", while the copy must still read "3.00!".
  static_cast<OperatorNode*>(root.firstOperand())->setSecondOperand(new ValueNode(CmVariant(10)));
  copy->evaluate(out, nullptr);
  EXPECT_STREQ(out.getText(), "3.00!");
  root.evaluate(out, nullptr);
  EXPECT_STREQ(out.getText(), "11.00!");

  CountingVisitor visitor;
  copy->accept(visitor);
  // The two operators are the join and the sum; the three other nodes are the leaves 1, 2 and "!".
  EXPECT_EQ(visitor.operators, 2);
  EXPECT_EQ(visitor.others, 3);
  delete copy;

  CmStr written("a");
  // appendText adds to what is already there, and an operator writes just its own sign, not its
  // operands: "a", then ".", then "+".
  root.appendText(written);
  root.firstOperand()->appendText(written);
  OperatorNode(kOpConcat).appendText(written);  // a basic node has no text for "."
  EXPECT_STREQ(written.text(), "a.+");
}

TEST(ExpressionNode, OperatorVocabulary) {
  const char* texts[] = {"+", "-", "*", "/", ">", "<", "==", "!=", "&&", "||"};
  // Codes start at 1 and the array at 0, hence the shift by one.
  for (int32_t code = 1; code <= 10; ++code) {
    EXPECT_EQ(operatorFromText(texts[code - 1]), code);
    EXPECT_EQ(patternOperatorFromText(texts[code - 1]), code);
    EXPECT_STREQ(operatorText(code, false), texts[code - 1]);
  }
  EXPECT_EQ(operatorFromText("=~"), 0);
  // The pattern vocabulary extends the basic one with codes 11 and 12; the basic lookup answers 0
  // for both.
  EXPECT_EQ(patternOperatorFromText("=~"), 11);
  EXPECT_EQ(operatorFromText("."), 0);
  EXPECT_EQ(patternOperatorFromText("."), 12);
  EXPECT_EQ(patternOperatorFromText("=="), 7);
  // The second character has to match as well: "==" is 7 and "=~" is 11, but "= " is no operator.
  EXPECT_EQ(patternOperatorFromText("= "), 0);
  EXPECT_EQ(patternOperatorFromText(nullptr), 0);
  EXPECT_STREQ(operatorText(0, true), "");
  // The flag admits the pattern operators; without it code 11 has no text, just like the unknown
  // code 0.
  EXPECT_STREQ(operatorText(11, false), "");
  EXPECT_STREQ(operatorText(11, true), "=~");

  const std::string operators = "+-*/&|=<>!~";
  // Staying between 1 and 127 keeps the argument of isspace in its permitted range even where char
  // is signed.
  for (int c = 1; c < 128; ++c) {
    const char ch = static_cast<char>(c);
    int32_t expected = kCharOperand;
    if (std::isspace(c)) expected = kCharSpace;
    else if (ch == '(' || ch == '[' || ch == '{') expected = kCharOpenBracket;
    else if (ch == ')' || ch == ']' || ch == '}') expected = kCharCloseBracket;
    else if (operators.find(ch) != std::string::npos) expected = kCharOperator;
    EXPECT_EQ(classifyExpressionChar(ch), expected) << c;
  }
  // A dot counts as part of an operand although "." is operator 12, so the character class alone
  // does not reveal a join.
  EXPECT_EQ(classifyExpressionChar('.'), kCharOperand);
  // This byte is negative where char is signed; it must be classed as an operand character all the
  // same.
  EXPECT_EQ(classifyExpressionChar('\xC3'), kCharOperand);
}

}  // namespace
