// UISkinProbe: a controller for looking at a skin's templates without the program behind them. It
// answers every value name with an integer 0..100 of its own, made on the first question, holds
// true for the condition words it was given, and keeps every name it was asked, in order. With it
// comes the listing of a built tree that "VarnixGallery build --dump" prints and the builder's
// tests compare. User-interface thread only.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "framework/ui/views/values/FValueTable.h"

class UView;
class UValue;

class UISkinProbe : public FController {
 public:
  CM_CLASS_NAME_OPERATIONS(UISkinProbe, FController)

  UISkinProbe() = default;
  ~UISkinProbe() override;

  UValue* findValue(const char* name) override;
  bool testCondition(const char* name) override;

  // The name under which the value was handed out; null for a value that is none of the probe's.
  const char* nameOf(const UValue* value) const;

  // One line per view, depth first, two blanks per level: the class name, the frame
  // "left,top,right,bottom" in the parent's coordinates, "value=NAME" for a control bound to one
  // of the probe's values (none without a probe) and title="..." for a view with a title.
  static void listTree(const UView& view, const UISkinProbe* probe, std::string& out, int depth = 0);

  std::set<std::string> conditions;
  std::vector<std::string> askedValues;

 private:
  std::map<std::string, UValue*> values;  // one reference each
};
