// The controller that "VarnixGallery build" hands a template, and the tree listing it prints; the
// builder's tests use both, so what the gallery shows is what they check. Header only: the tests
// include it without the gallery's sources.
#pragma once

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "framework/core/CmObject.h"
#include "framework/ui/views/controls/UControl.h"
#include "framework/ui/views/tree/UView.h"
#include "framework/ui/views/values/FValueTable.h"
#include "framework/ui/views/values/UValueKinds.h"

namespace gallery {

// Answers every value name with an integer 0..100 of its own, made on the first question; holds
// true for the condition words it was given. Everything asked is kept, in order.
class SkinProbeController : public FController {
 public:
  SkinProbeController() = default;
  ~SkinProbeController() override {
    for (auto& [name, value] : values) value->release();
  }

  UValue* findValue(const char* name) override {
    const std::string key = name != nullptr ? name : "";
    askedValues.push_back(key);
    auto found = values.find(key);
    if (found != values.end()) return found->second;
    UValue* value = new UIntValue(0, 100);
    values.emplace(key, value);
    return value;
  }
  bool testCondition(const char* name) override { return name != nullptr && conditions.count(name) != 0; }

  // The name under which the value was handed out; null for a value that is none of the probe's.
  const char* nameOf(const UValue* value) const {
    for (const auto& [name, own] : values)
      if (own == value) return name.c_str();
    return nullptr;
  }

  std::set<std::string> conditions;
  std::vector<std::string> askedValues;

 private:
  std::map<std::string, UValue*> values;
};

// One line per view, depth first, two blanks per level: the class name, the frame in the parent's
// coordinates, "value=NAME" for a control bound to one of the probe's values and the title.
inline void describeViewTree(const UView& view, const SkinProbeController* probe, std::string& out, int depth = 0) {
  const URect& f = view.getFrame();
  char frame[96];
  std::snprintf(frame, sizeof frame, " %d,%d,%d,%d", f.left, f.top, f.right, f.bottom);
  out.append(static_cast<size_t>(depth) * 2, ' ');
  out += view.getClassName();
  out += frame;
  if (auto* control = dynamic_cast<const UControl*>(&view); control != nullptr && probe != nullptr) {
    if (const char* name = probe->nameOf(control->getValue())) {
      out += " value=";
      out += name;
    }
  }
  if (view.getName() != nullptr && view.getName()[0] != '\0') {
    out += " title=\"";
    out += view.getName();
    out += "\"";
  }
  out += "\n";
  for (const UView* subview : view.getSubviews()) describeViewTree(*subview, probe, out, depth + 1);
}

}  // namespace gallery
