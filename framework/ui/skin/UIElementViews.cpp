#include "framework/ui/skin/UIElementViews.h"

UView* makeElementView(UIElementBuild& build) {
  (void)build;
  return nullptr;
}
