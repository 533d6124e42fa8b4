// What a skin's custom-view node asks a controller for: the view's "name" and its "size" as
// "left,top,right,bottom". Controllers that make custom views read their nodes through it.
#pragma once

#include <cstdio>

#include "framework/core/CmStr.h"
#include "framework/core/FAttributes.h"
#include "framework/ui/graphics/URect.h"

// False for a node that is no attribute set; a size that does not read leaves `frame` as it is.
inline bool readCustomViewNode(CmObject* node, CmStr& name, URectCoords& frame) {
  auto* attributes = dynamic_cast<FAttributes*>(node);
  if (!attributes) return false;
  CmStr size;
  attributes->queryString("name", name);
  attributes->queryString("size", size);
  int l = 0, t = 0, r = 0, b = 0;
  if (std::sscanf(size.text(), "%d,%d,%d,%d", &l, &t, &r, &b) == 4) frame = URectCoords{l, t, r, b};
  return true;
}
