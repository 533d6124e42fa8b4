// CmRegularExpression: whole-text matching against a simple wildcard pattern
// ('*' any run, '?' at most one character, backslash makes the next literal).
#pragma once

#include <cstdint>

#include "framework/core/CmObject.h"
#include "framework/core/CmStr.h"

class CmRegularExpression : public CmObject {
  CM_DECLARE_CLASS(CmRegularExpression, CmObject)

 public:
  CmRegularExpression() = default;
  explicit CmRegularExpression(const char* patternText, bool caseSensitiveMatch = true)
      : pattern(patternText), caseSensitive(caseSensitiveMatch) {}
  CmRegularExpression(const CmRegularExpression& other) = default;
  CmRegularExpression& operator=(const CmRegularExpression& other) = default;
  ~CmRegularExpression() override = default;

  // A pattern with an unescaped double star is compared with the text as a
  // whole instead (case-insensitively when the flag is clear).
  bool matches(const char* text) const;
  // Matches the text against the pattern from byte position `position` on.
  // Runs in time proportional to text length times pattern length and never
  // writes to the pattern, so one object may be read by several matchers.
  // '?' and a literal each stand for one UTF-8 character. A lone trailing
  // backslash escapes nothing and adds no condition.
  bool matchFrom(const char* text, int32_t position) const;
  // False when the pattern holds two consecutive stars whose first star is
  // not escaped by a backslash.
  static bool isWildcardPattern(const char* patternText);

  const char* getPattern() const { return pattern.text(); }
  bool isCaseSensitive() const { return caseSensitive; }

  // The pattern as a counted text, then the flag as a 16-bit boolean.
  bool storeToArchive(FBinaryArchive& archive) const override;
  bool loadFromArchive(FBinaryArchive& archive) override;

  CmCharString pattern;
  bool caseSensitive = true;
};
