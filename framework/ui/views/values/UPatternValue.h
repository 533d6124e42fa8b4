// UPatternValue: a text value computed from a pattern whose "%" placeholders name values of a
// controller; it follows every value it names and is enabled when all of them are.
//
// Pattern syntax: "%%" is a percent sign, "%_" separates a placeholder from following letters,
// "%name" is the text of the value called name, and "%timeSegments(name)" or
// "%timeVerbose[name]" format a value of seconds (the bracketed part is a pattern itself).
#pragma once

#include <cstdint>
#include <vector>

#include "framework/ui/views/values/UValueKinds.h"

class FControllerInterface;

class UPatternValue : public UStringValue {
 public:
  CM_DECLARE_CLASS_NAME(UPatternValue, UStringValue)
  static constexpr int32_t kMaxNesting = 16;
  enum Kind : int32_t { kPlain = 0, kTimeSegments = 1, kTimeVerbose = 2 };

  UPatternValue(const char* pattern, FControllerInterface* controller);
  UPatternValue(const UPatternValue& other);
  ~UPatternValue() override;

  void update(CmObject* changedObject, int32_t code) override;
  void recompute();

  const CmStr& getPattern() const { return pattern; }
  int32_t countSources() const { return static_cast<int32_t>(sources.size()); }

  // The evaluator's callbacks.
  static int32_t formatKind(const char* name);
  bool formatValue(int32_t kind, CmStr& text);
  bool variableText(const char* name, CmStr& text);

 private:
  UValue* lookUp(const char* name);
  void evaluate(size_t& position, CmStr& out, char closing, int32_t depth);

  CmStr pattern;
  FControllerInterface* controller;  // not counted
  std::vector<UValue*> sources;      // not counted; this value depends on each
  bool collecting = false;
};
