// The element table of the view builder: which view every view and control element other than
// "view" and "control" makes, from which attributes, with skin bitmaps where the skin names them
// and the scheme's standard controls where it does not.
#pragma once

#include <cstdint>
#include <string>

#include "framework/ui/graphics/URect.h"

class FControllerInterface;
class UIDescription;
class UIDescriptionNode;
class UIViewNode;
class UBitmap;
class UIWizard;
class UValue;
class UView;

// What the builder hands the table for one element.
struct UIElementBuild {
  UIWizard& wizard;
  UIViewNode& node;
  FControllerInterface* controller;  // never null
  URectCoords rect;                  // the element's rectangle; default sizes fill its empty sides
  UValue* value = nullptr;           // the bound value, borrowed; null when none
  bool childrenBuilt = false;        // set by an element that built its own children
};

// The element's view with one reference for the caller, or null when it makes nothing.
UView* makeElementView(UIElementBuild& build);

// Elements whose classes live in the layers above (progress bars, matrices): those layers install
// a maker per element kind, asked before the table. Answers the maker it replaces.
using UIElementMaker = UView* (*)(UIElementBuild& build);
UIElementMaker setElementMaker(int32_t kind, UIElementMaker maker);
// The element's skin bitmap of that name (borrowed), null for an empty name or a missing one.
UBitmap* elementBitmap(UIElementBuild& build, const std::string& name);
