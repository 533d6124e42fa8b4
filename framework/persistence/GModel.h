// GModel: a named model object whose subclasses say whether they hold unsaved changes.
#pragma once

#include "framework/core/CmObject.h"
#include "framework/core/CmStr.h"

class GModel : public CmObject {
  // Not registered by name: models are made by their owners.
  CM_DECLARE_CLASS_NAME(GModel, CmObject)

 public:
  GModel() = default;
  explicit GModel(const char* name) : name(name) {}
  GModel(const GModel& other) = default;

  // "Name".
  bool storeAttributes(FAttributes& attributes) const override;
  bool loadAttributes(FAttributes& attributes) override;

  virtual bool isModified() const { return false; }
  virtual void clearModified() {}

  const CmStr& getName() const { return name; }
  void setName(const char* text) { name.assign(text); }

 private:
  CmStr name;
};
