// GModel: a named model object whose subclasses say whether they hold unsaved changes and may
// show an icon (the tree informers' defaults name and draw models by these).
#pragma once

#include "framework/core/CmObject.h"
#include "framework/core/CmStr.h"

class GModel : public CmObject {
  CM_DECLARE_CLASS(GModel, CmObject)

 public:
  GModel() = default;
  explicit GModel(const char* name) : name(name) {}
  GModel(const GModel& other) = default;

  // "Name".
  bool storeAttributes(FAttributes& attributes) const override;
  bool loadAttributes(FAttributes& attributes) override;

  virtual bool isModified() const { return false; }
  virtual void clearModified() {}

  // The icon object a view shows for the model; none by default.
  virtual CmObject* getIcon() const { return nullptr; }

  const CmStr& getName() const { return name; }
  void setName(const char* text) { name.assign(text); }

 private:
  CmStr name;
};
