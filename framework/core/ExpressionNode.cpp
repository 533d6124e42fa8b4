// Operator nodes: evaluation order, the arithmetic and comparison rules and
// the operator vocabulary.
#include "framework/core/ExpressionNode.h"

#include <cctype>
#include <cstring>
#include <new>

#include "framework/core/CmRegularExpression.h"

namespace {

// Evaluates binary operator trees: a node has its operands compute their values into local
// variants, combines them and assigns the result to the caller's variant. Plain nodes share
// apply() for the arithmetic, comparison and logic codes, and pattern nodes handle matching and
// joining themselves, passing other codes to the base. The vocabulary functions map between codes
// and texts through this table, which is indexed by code and so must keep the order of
// ExpressionOperator. Each node owns its operands, so deleting or cloning a root covers the whole
// tree.
const char* const kOperatorTexts[] = {"", "+", "-", "*", "/", ">", "<", "==", "!=", "&&", "||", "=~", "."};
constexpr int32_t kLastBasic = kOpOr;
constexpr int32_t kLastPattern = kOpConcat;

// The text of a value that should be a text; anything else is the empty text.
CmStr textOnly(const CmVariant& v) { return CmStr(v.getText()); }

CmStr textForm(const CmVariant& v) {
  CmStr out;
  // An empty variant and objects other than strings and times have no text form, so the result is
  // reset here.
  if (!v.toText(out)) out.assign(nullptr);
  return out;
}

}  // namespace

const char* operatorText(int32_t code, bool withPatterns) {
  const int32_t last = withPatterns ? kLastPattern : kLastBasic;
  // Codes outside the chosen range give "": 11 is "=~" with patterns and "" without.
  return code >= 0 && code <= last ? kOperatorTexts[code] : "";
}

int32_t operatorFromText(const char* text) {
  if (!text) return kOpNone;
  for (int32_t code = 1; code <= kLastBasic; ++code)
    if (std::strcmp(text, kOperatorTexts[code]) == 0) return code;
  return kOpNone;
}

int32_t patternOperatorFromText(const char* text) {
  const int32_t basic = operatorFromText(text);
  // Besides returning a basic match, this keeps a null text away from strcmp.
  if (basic || !text) return basic;
  if (std::strcmp(text, "=~") == 0) return kOpMatches;
  if (std::strcmp(text, ".") == 0) return kOpConcat;
  return kOpNone;
}

int32_t classifyExpressionChar(char c) {
  // The cast matters for bytes above 127: a negative char is not a valid argument for isspace().
  if (std::isspace(static_cast<unsigned char>(c))) return kCharSpace;
  if (c == '(' || c == '[' || c == '{') return kCharOpenBracket;
  if (c == ')' || c == ']' || c == '}') return kCharCloseBracket;
  // strchr() also finds the terminating zero, so a zero char is excluded first. The point is not
  // listed and counts as an operand character, which keeps "3.5" together.
  if (c != 0 && std::strchr("+-*/&|=<>!~", c)) return kCharOperator;
  return kCharOperand;
}

// --- OperatorNode -----------------------------------------------------------

OperatorNode::OperatorNode(const OperatorNode& other)
    : ExpressionNode(other), op(other.op), left(other.left ? other.left->clone() : nullptr),
      right(other.right ? other.right->clone() : nullptr) {}

OperatorNode::~OperatorNode() {
  delete left;
  delete right;
}

void OperatorNode::setFirstOperand(ExpressionNode* node) {
  // Setting the same node again must not delete it. One node must not serve as both operands,
  // since the destructor deletes each.
  if (node == left) return;
  delete left;
  left = node;
}

void OperatorNode::setSecondOperand(ExpressionNode* node) {
  if (node == right) return;
  delete right;
  right = node;
}

// Arithmetic always gives a double, so 1 + 2 takes the text form "3.00"; comparisons and logic
// give the integer 1 or 0.
void OperatorNode::apply(int32_t code, const CmVariant& l, const CmVariant& r, CmVariant& result) {
  switch (code) {
    case kOpAdd: result.setFloat(l.getFloat() + r.getFloat()); break;
    case kOpSubtract: result.setFloat(l.getFloat() - r.getFloat()); break;
    case kOpMultiply: result.setFloat(l.getFloat() * r.getFloat()); break;
    case kOpDivide: {
      const double divisor = r.getFloat();
      // A zero divisor gives 0.0 instead of an infinity or NaN.
      result.setFloat(divisor == 0.0 ? 0.0 : l.getFloat() / divisor);
      break;
    }
    // Two texts compare by bytes, so "10" > "9" gives 0, while the integer 10 against the text "9"
    // compares as numbers and gives 1.
    case kOpGreater: result.setInt64(l.compareValue(r) == 1); break;
    case kOpLess: result.setInt64(l.compareValue(r) == -1); break;
    case kOpEqual: result.setInt64(l.equals(r)); break;
    case kOpNotEqual: result.setInt64(!l.equals(r)); break;
    // Both operands are already evaluated, so nothing is short-circuited. They are read as
    // integers: 0.5 truncates to 0 and counts as false.
    case kOpAnd: result.setInt64(l.getInt64() != 0 && r.getInt64() != 0); break;
    case kOpOr: result.setInt64(l.getInt64() != 0 || r.getInt64() != 0); break;
    default: result.setInt64(0); break;
  }
}

CmVariant& OperatorNode::evaluate(CmVariant& out, ExpressionContext* context) {
  CmVariant result(0);
  if (op != kOpNone && left && right) {
    CmVariant r, l;
    right->evaluate(r, context);
    left->evaluate(l, context);
    apply(op, l, r, result);
  }
  out.assign(result);
  return out;
}

void OperatorNode::appendText(CmStr& out) const { out.append(operatorText(op, false)); }

ExpressionNode* OperatorNode::clone() const { return new (std::nothrow) OperatorNode(*this); }

// --- PatternOperatorNode ----------------------------------------------------

CmVariant& PatternOperatorNode::evaluate(CmVariant& out, ExpressionContext* context) {
  if (op != kOpMatches && op != kOpConcat) return OperatorNode::evaluate(out, context);
  CmVariant result(0);
  if (left && right) {
    CmVariant l, r;
    if (op == kOpMatches) {
      right->evaluate(r, context);
      const CmStr pattern = textOnly(r);
      left->evaluate(l, context);
      const CmStr text = textOnly(l);
      result.setInt64(CmRegularExpression(pattern.text(), false).matches(text.text()));
    } else {
      // Joining evaluates the left operand first, the reverse of matching and of the plain
      // operators.
      left->evaluate(l, context);
      right->evaluate(r, context);
      const CmStr joined = textForm(l) + textForm(r);
      // Must copy: joined ends with this block, while result is still read below.
      result.setText(joined.text(), true);
    }
  }
  out.assign(result);
  return out;
}

void PatternOperatorNode::appendText(CmStr& out) const { out.append(operatorText(op, true)); }

// Needed besides the base version, which would clone this node as a plain OperatorNode and lose
// matching and joining.
ExpressionNode* PatternOperatorNode::clone() const { return new (std::nothrow) PatternOperatorNode(*this); }
