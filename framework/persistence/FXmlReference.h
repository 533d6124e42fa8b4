// FXmlReference: a document id whose object is described elsewhere in the same document.
#pragma once

#include "framework/persistence/FXmlObject.h"

class FXmlInstance;

class FXmlReference : public FXmlObject {
 public:
  CM_DECLARE_CLASS_NAME(FXmlReference, FXmlObject)

  explicit FXmlReference(int64_t id = 0) : FXmlObject(id) {}
  FXmlReference(const FXmlReference& other);  // shares the target
  FXmlReference& operator=(const FXmlReference&) = delete;
  ~FXmlReference() override;

  // Both forward to the target; null while unresolved.
  CmObject* getObject() override;
  FAttributes* getAttributes() override;
  const char* getInstanceClassName() const override;

  FXmlInstance* getTarget() const { return target; }
  // Holds a reference on the new target (which may be null). A weak target is not held: it is
  // used where holding it would close a cycle of placeholders that would never be freed, and it
  // turns back to null when the instance goes.
  void setTarget(FXmlInstance* instance, bool weak = false);

 private:
  friend class FXmlInstance;

  FXmlInstance* target = nullptr;
  bool weak = false;
};
