// Stand-in until the skin subsystem is built.
// UViewClassRegistry: the view classes a skin description may name, each with the creator that
// builds one from a view node. Libraries register their classes from start-up initializers; the
// skin reader will look them up. Until that reader exists the node is only its rectangle.
#pragma once

#include <cstdint>

#include "framework/ui/graphics/URect.h"

class UView;

class UViewClassRegistry {
 public:
  // A new view with one reference for the caller, or null.
  using Creator = UView* (*)(const URectCoords& nodeRect);

  // A second registration of a name replaces the first. False for an empty name or no creator.
  static bool registerClass(const char* name, Creator creator);
  // Null when no class of that name (compared exactly) was registered.
  static Creator find(const char* name);
  static int32_t count();
  // Forgets every class (tests).
  static void clear();
};
