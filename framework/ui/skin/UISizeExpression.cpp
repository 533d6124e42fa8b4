// UISizeExpression: evaluating deferred view sizes.
#include "framework/ui/skin/UISizeExpression.h"

#include <cstring>
#include <string>
#include <string_view>

#include "framework/ui/graphics/UScheme.h"

namespace {

// A '-' counts as an operator here, so a sign is only recognised where component looks for it, at
// the very first character of a component.
bool isOperator(char c) { return c == '+' || c == '-' || c == '*' || c == '/'; }

int32_t saturate(int64_t value) { return UIAttributes::saturate(value); }

// Sums and products of unlimited sizes stay at the limit instead of wrapping.
int32_t apply(char op, int32_t running, int32_t term) {
  // The operands are widened to 64 bits before the operation, so the exact result exists before it
  // is cut to the 32-bit range.
  switch (op) {
    case '+': return saturate(int64_t{running} + term);
    case '-': return saturate(int64_t{running} - term);
    case '*': return saturate(int64_t{running} * term);
    // Division by zero leaves the running value as it was: "10/0" gives 10. The wide quotient also
    // covers the lowest 32-bit value divided by -1, which does not fit in 32 bits.
    default: return term == 0 ? running : saturate(int64_t{running} / term);
  }
}

// The result points into the caller's text and is not terminated; a text of nothing but blanks and
// tabs comes back empty.
std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

class Evaluation {
 public:
  Evaluation(const UIGeometry& own, int32_t depth, UISizeResolver& resolver) : own(own), depth(depth), resolver(resolver) {}

  // False when a referenced view hit the nesting limit.
  bool component(std::string_view text, int32_t& out) {
    // With a leading minus the whole component goes to parseInt as one number and no operator is
    // applied. The preset 0 stands when parseInt stores nothing.
    if (!text.empty() && text.front() == '-') {
      out = 0;
      UIAttributes::parseInt(std::string(text).c_str(), out);
      return true;
    }
    int32_t running = 0;
    char op = '+';
    size_t start = 0;
    // Running one position past the end lets the last term close like the others. There is no
    // precedence: "10+4*2" goes 0+10, 10+4, 14*2 and gives 28.
    for (size_t i = 0; i <= text.size(); ++i) {
      if (i < text.size() && !isOperator(text[i])) continue;
      const std::string_view term = trimmed(text.substr(start, i - start));
      // An empty term is skipped, and the operator after it replaces the one before: "5+*2" gives
      // 5*2, which is 10.
      if (!term.empty()) {
        int32_t value = 0;
        if (!termValue(term, value)) return false;
        running = apply(op, running, value);
      }
      if (i < text.size()) op = text[i];
      start = i + 1;
    }
    out = running;
    return true;
  }

 private:
  bool termValue(std::string_view term, int32_t& out) {
    // The caller passes no empty term, so reading the first character is valid. What does not
    // start with a letter is read as a number.
    if (!UIAttributes::isLetter(term.front())) {
      UIAttributes::parseInt(std::string(term).c_str(), out);
      return true;
    }
    const size_t dot = term.find('.');
    if (dot == std::string_view::npos) {
      out = UISizeExpression::coordinate(own, term.data(), static_cast<int32_t>(term.size()));
      return true;
    }
    // The first dot splits the term; further dots stay in the name. The copies supply the
    // terminator that the C string calls need.
    const std::string prefix(term.substr(0, dot));
    const std::string name(term.substr(dot + 1));
    if (prefix == "scheme") {
      out = schemeMetric(name.c_str());
      return true;
    }
    if (prefix == "def") {
      out = resolver.defineValue(name.c_str());
      return true;
    }
    UIGeometry other;
    // One level is added for each view reference, which is what ends a circle of views naming each
    // other. An unknown view counts as 0 and does not fail the component.
    switch (resolver.viewGeometry(prefix.c_str(), depth + 1, other)) {
      case UISizeResolver::kTooDeep: return false;
      case UISizeResolver::kFound: out = UISizeExpression::coordinate(other, name.c_str()); return true;
      default: out = 0; return true;
    }
  }

  static int32_t schemeMetric(const char* name) {
    UScheme* scheme = UScheme::getCurrent();
    const int32_t index = UScheme::findMetricIndex(name);
    return scheme != nullptr && index >= 0 ? scheme->getMetric(index) : 0;
  }

  // A reference to the geometry evaluate will replace, so terms see its old values throughout.
  const UIGeometry& own;
  int32_t depth;
  UISizeResolver& resolver;
};

}  // namespace

int32_t UISizeResolver::defineValue(const char* name) {
  (void)name;
  return 0;
}

UISizeResolver::Lookup UISizeResolver::viewGeometry(const char* name, int32_t depth, UIGeometry& out) {
  (void)name;
  (void)depth;
  (void)out;
  return kNotFound;
}

int32_t UISizeExpression::coordinate(const UIGeometry& geometry, const char* name, int32_t length) {
  if (name == nullptr) return 0;
  // A negative length means a terminated name; otherwise exactly that many characters are read.
  const std::string_view word(name, length < 0 ? std::strlen(name) : static_cast<size_t>(length));
  if (word == "left") return geometry.left;
  if (word == "top") return geometry.top;
  if (word == "right") return geometry.right();
  if (word == "bottom") return geometry.bottom();
  if (word == "width") return geometry.width;
  if (word == "height") return geometry.height;
  return 0;
}

bool UISizeExpression::evaluate(const char* text, int32_t depth, UIGeometry& geometry, UISizeResolver& resolver) {
  if (depth > kMaxDepth) return false;
  if (text == nullptr) return true;
  Evaluation evaluation(geometry, depth, resolver);
  // Components left out become 0 and do not keep the old geometry: "10,20" ends as 10, 20, 0, 0. A
  // fifth component is ignored.
  int32_t results[4] = {};
  std::string_view rest(text);
  for (int32_t i = 0; i < 4; ++i) {
    const size_t comma = rest.find(',');
    const std::string_view part = rest.substr(0, comma);
    if (!evaluation.component(part, results[i])) return false;
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  // Stored only after the last component, so no component sees another's new result and a failure
  // leaves the geometry as it was.
  geometry = UIGeometry{results[0], results[1], results[2], results[3]};
  return true;
}
