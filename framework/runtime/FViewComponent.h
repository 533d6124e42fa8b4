// FViewComponent: a function that builds a named view for objects of one class.
#pragma once

#include "framework/core/CmObject.h"
#include "framework/core/CmStr.h"

class FViewComponent : public CmObject {
 public:
  CM_DECLARE_CLASS(FViewComponent, CmObject)

  // Returns the new view with one reference for the caller, or null.
  using Creator = CmObject* (*)(CmObject* object, CmObject* context);

  FViewComponent() = default;
  FViewComponent(const char* viewName, const char* className, const char* category, Creator creator);

  const char* getViewName() const { return viewName.text(); }
  const char* getObjectClassName() const { return className.text(); }
  const char* getCategory() const { return category.text(); }
  Creator getCreator() const { return creator; }

 private:
  CmStr viewName;
  CmStr className;
  CmStr category;
  Creator creator = nullptr;
};
