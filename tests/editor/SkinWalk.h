// What the skin's contract tests ask of a built view tree: every view inside its parent and
// every control bound to a value of a controller; the views each value is bound to.
#pragma once

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "framework/ui/windows/controls/UControl.h"
#include "framework/ui/views/tree/UView.h"
#include "framework/ui/views/values/UValue.h"

namespace skin_walk {

// Every view of a built tree, with what the contract asks of it.
struct Walk {
  std::vector<std::string> outside;   // a view not inside its parent
  std::vector<std::string> unbound;   // a control whose value belongs to no controller
  std::map<const UValue*, std::vector<const UView*>> bound;

  void visit(const UView& view, const std::string& path) {
    const URect& frame = view.getFrame();
    if (const UView* parent = view.getParent(); parent != nullptr && !path.empty()) {
      const URect& outer = parent->getFrame();
      if (frame.left < 0 || frame.top < 0 || frame.right > outer.width() || frame.bottom > outer.height())
        outside.push_back(path);
    }
    if (const auto* control = dynamic_cast<const UControl*>(&view)) {
      const UValue* value = control->getValue();
      if (value == nullptr || value->getController() == nullptr)
        unbound.push_back(path);
      else
        bound[value].push_back(&view);
    }
    for (const UView* subview : view.getSubviews()) {
      char at[64];
      std::snprintf(at, sizeof at, "@%d,%d", subview->getFrame().left, subview->getFrame().top);
      visit(*subview, path + "/" + subview->getClassName() + at);
    }
  }
};

// The view's rectangle in the coordinates of `root`.
inline URect inRoot(const UView& view, const UView& root) {
  URect r = view.getFrame();
  for (const UView* up = view.getParent(); up != nullptr && up != &root; up = up->getParent())
    r.offset(up->getFrame().left, up->getFrame().top);
  return r;
}

}  // namespace skin_walk
