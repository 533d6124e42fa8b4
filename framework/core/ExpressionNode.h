// Expression trees over typed values: the node protocol, the binary operator
// nodes with their twelve operators, the operator vocabulary and the
// character classes the expression tokenizer splits texts with.
#pragma once

#include <cstdint>

#include "framework/core/CmStr.h"
#include "framework/core/CmVariant.h"

class ExpressionContext;  // defined by the parsers that own the names an expression refers to
class ExpressionNode;
class OperatorNode;

class ExpressionVisitor {
 public:
  virtual ~ExpressionVisitor() = default;
  virtual void visitOperator(OperatorNode* node) = 0;
  // Node kinds without an operation of their own.
  virtual void visitNode(ExpressionNode* node) { (void)node; }
};

class ExpressionNode {
 public:
  ExpressionNode() = default;
  ExpressionNode(const ExpressionNode&) = default;
  ExpressionNode& operator=(const ExpressionNode&) = default;
  virtual ~ExpressionNode() = default;

  // Computes the node's value into `out`; the context goes to the operands unchanged.
  virtual CmVariant& evaluate(CmVariant& out, ExpressionContext* context) = 0;
  virtual void appendText(CmStr& out) const = 0;
  // A deep copy; null when memory runs out.
  virtual ExpressionNode* clone() const = 0;
  virtual void accept(ExpressionVisitor& visitor) { visitor.visitNode(this); }
  virtual ExpressionNode* firstOperand() const { return nullptr; }
  virtual ExpressionNode* secondOperand() const { return nullptr; }
};

enum ExpressionOperator : int32_t {
  kOpNone = 0,
  kOpAdd = 1,
  kOpSubtract = 2,
  kOpMultiply = 3,
  kOpDivide = 4,
  kOpGreater = 5,
  kOpLess = 6,
  kOpEqual = 7,
  kOpNotEqual = 8,
  kOpAnd = 9,
  kOpOr = 10,
  kOpMatches = 11,   // pattern nodes only
  kOpConcat = 12,    // pattern nodes only
};

// Operators 1-10. Both operands are owned; the right one is evaluated first.
// A missing operand or an unknown code gives the integer 0.
class OperatorNode : public ExpressionNode {
 public:
  explicit OperatorNode(int32_t code) : op(code) {}
  OperatorNode(const OperatorNode& other);
  OperatorNode& operator=(const OperatorNode&) = delete;
  ~OperatorNode() override;

  CmVariant& evaluate(CmVariant& out, ExpressionContext* context) override;
  void appendText(CmStr& out) const override;
  ExpressionNode* clone() const override;
  void accept(ExpressionVisitor& visitor) override { visitor.visitOperator(this); }
  ExpressionNode* firstOperand() const override { return left; }
  ExpressionNode* secondOperand() const override { return right; }

  // Take ownership; the operand replaced is destroyed.
  void setFirstOperand(ExpressionNode* node);
  void setSecondOperand(ExpressionNode* node);

  static OperatorNode* create(int32_t code) { return new (std::nothrow) OperatorNode(code); }

 protected:
  // The operators 1-10 over evaluated values.
  static void apply(int32_t code, const CmVariant& l, const CmVariant& r, CmVariant& result);

  int32_t op;
  ExpressionNode* left = nullptr;
  ExpressionNode* right = nullptr;
};

// Adds "=~" (the left text matches the right text as a wildcard pattern,
// ignoring case) and "." (the two text forms joined).
class PatternOperatorNode : public OperatorNode {
 public:
  explicit PatternOperatorNode(int32_t code) : OperatorNode(code) {}
  PatternOperatorNode(const PatternOperatorNode& other) = default;

  CmVariant& evaluate(CmVariant& out, ExpressionContext* context) override;
  void appendText(CmStr& out) const override;
  ExpressionNode* clone() const override;

  static PatternOperatorNode* create(int32_t code) { return new (std::nothrow) PatternOperatorNode(code); }
};

// The code of an operator text (exact bytes), or 0.
int32_t operatorFromText(const char* text);
// Also "=~" (11) and "." (12).
int32_t patternOperatorFromText(const char* text);
// The text of a code, empty for none; `withPatterns` includes 11 and 12.
const char* operatorText(int32_t code, bool withPatterns);

enum ExpressionCharClass : int32_t {
  kCharOperand = 0,
  kCharOperator = 1,      // one of "+-*/&|=<>!~"
  kCharOpenBracket = 2,   // "(", "[", "{"
  kCharCloseBracket = 3,  // ")", "]", "}"
  kCharSpace = 4,
};
int32_t classifyExpressionChar(char c);
