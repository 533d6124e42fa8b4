// UISizeExpression: a view element's deferred "size", evaluated when the description's templates
// are resolved: per component a number or a left-to-right expression over numbers, the view's own
// coordinates, scheme metrics ("scheme.name"), defines ("def.name") and other views of the
// template ("view.coordinate").
#pragma once

#include <cstdint>

#include "framework/ui/skin/UIAttributes.h"

// What an expression can refer to beyond numbers and the view's own coordinates. The view nodes
// implement it over their template and description.
class UISizeResolver {
 public:
  enum Lookup : int32_t { kNotFound = 0, kFound, kTooDeep };

  // The value of the "define" element of that name; 0 when there is none.
  virtual int32_t defineValue(const char* name);
  // The view element of that name in the enclosing template (entering only variants whose
  // condition holds), its own deferred size evaluated first at `depth`; kTooDeep when that
  // evaluation failed on the nesting limit.
  virtual Lookup viewGeometry(const char* name, int32_t depth, UIGeometry& out);

 protected:
  ~UISizeResolver() = default;
};

class UISizeExpression {
 public:
  // References nested deeper than this end the evaluation: two views whose sizes name each other.
  static constexpr int32_t kMaxDepth = 10;

  // Evaluates `text` for a view whose geometry is `geometry` at nesting `depth`. On success the
  // geometry is replaced by the four results; false (geometry untouched) when the depth is above
  // the limit or a referenced view's evaluation was.
  static bool evaluate(const char* text, int32_t depth, UIGeometry& geometry, UISizeResolver& resolver);

  // A coordinate of a geometry by its name ("left", "top", "right", "bottom", "width", "height");
  // any other name gives 0.
  static int32_t coordinate(const UIGeometry& geometry, const char* name, int32_t length = -1);
};
