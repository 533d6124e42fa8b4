// FXmlInstance: an object described by its class name and stored attributes, created on first use.
#pragma once

#include <vector>

#include "framework/core/CmStr.h"
#include "framework/persistence/FXmlObject.h"

class FXmlReference;

class FXmlInstance : public FXmlObject {
 public:
  CM_DECLARE_CLASS_NAME(FXmlInstance, FXmlObject)

  FXmlInstance() = default;
  // Holds its own reference on `attributes` (which may be null).
  FXmlInstance(int64_t id, const char* className, FAttributes* attributes);
  FXmlInstance(const FXmlInstance& other);  // shares object and attributes
  FXmlInstance& operator=(const FXmlInstance&) = delete;
  ~FXmlInstance() override;

  // The created object (no reference added). The first call creates it through the class registry
  // and lets it load the stored attributes, which are then given up. A failed creation is not
  // retried; it keeps the attributes, so a document saved again still carries the object (a class
  // this build does not know, or one that refused what a newer build stored).
  CmObject* getObject() override { return getObjectOfKind(nullptr); }
  // As getObject, but only a registered class that is a kind of `baseClass` (null: any) is ever
  // created; a class of another kind is refused without being constructed and the instance stays
  // as it was. A reference cycle in the stored attributes meets null instead of recursing.
  CmObject* getObjectOfKind(const char* baseClass);
  // Null once the object was made; kept when it could not be made.
  FAttributes* getAttributes() override { return attributes; }
  // The stored class name, "" when there is none (never null).
  const char* getInstanceClassName() const override { return className.text() != nullptr ? className.text() : ""; }
  const CmStr& getClassNameText() const { return className; }

  // Adopts the caller's reference on an already made object and gives up the attributes.
  void setObject(CmObject* adopted);

 private:
  friend class FXmlReference;
  void addWeakReferrer(FXmlReference* reference) { weakReferrers.push_back(reference); }
  void removeWeakReferrer(FXmlReference* reference);

  std::vector<FXmlReference*> weakReferrers;  // cleared when the instance goes
  CmObject* object = nullptr;
  FAttributes* attributes = nullptr;
  CmCharString className;
  bool creating = false;
  bool unmade = false;  // creation was tried and failed
};
