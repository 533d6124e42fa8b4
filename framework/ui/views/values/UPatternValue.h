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
  enum Kind : int32_t { kPlain = 0, kTimeSegments = 1, kTimeVerbose = 2 };

  UPatternValue(const char* pattern, FControllerInterface* controller);
  UPatternValue(const UPatternValue& other);
  ~UPatternValue() override;

  void update(CmObject* changedObject, int32_t code) override;
  void recompute();

  const CmStr& getPattern() const { return pattern; }
  int32_t countSources() const { return static_cast<int32_t>(sources.size()); }

  // The expander's callbacks: a format's kind by name (0 for none), the text of the value named
  // by `text` in that format (in place; false and unchanged when no value has that name), and a
  // value's text by name.
  static int32_t formatKind(const char* name);
  bool formatValue(int32_t kind, CmStr& text);
  bool variableText(const char* name, CmStr& text);

 private:
  UValue* lookUp(const char* name);
  void evaluate(CmStr& out);

  CmStr pattern;
  FControllerInterface* controller;  // not counted
  std::vector<UValue*> sources;      // not counted; this value depends on each
  bool collecting = false;
};
