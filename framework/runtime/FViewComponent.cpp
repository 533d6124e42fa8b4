#include "framework/runtime/FViewComponent.h"

CM_DEFINE_CLASS(FViewComponent, CmObject)

FViewComponent::FViewComponent(const char* viewNameText, const char* classNameText, const char* categoryText,
                               Creator creatorFunction)
    : viewName(viewNameText ? viewNameText : ""),
      className(classNameText ? classNameText : ""),
      category(categoryText ? categoryText : ""),
      creator(creatorFunction) {}
