// View components: a named view builder for objects of one class.
#include "framework/runtime/FViewComponent.h"

CM_DEFINE_CLASS(FViewComponent, CmObject)

FViewComponent::FViewComponent(const char* viewNameText, const char* classNameText, const char* categoryText,
                               Creator creatorFunction)
    : viewName(viewNameText ? viewNameText : ""),
      className(classNameText ? classNameText : ""),
      category(categoryText ? categoryText : ""),
      creator(creatorFunction) {}
