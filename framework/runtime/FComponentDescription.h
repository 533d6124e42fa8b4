// FComponentDescription: a class the framework can make by category and name or by class id
// without knowing it when built; built-in components carry their creator function.
#pragma once

#include <cstdint>

#include "framework/core/CmObject.h"
#include "framework/core/CmStr.h"
#include "framework/core/FUID.h"

class FNPath;

class FComponentDescription : public CmObject {
 public:
  CM_DECLARE_CLASS_NAME(FComponentDescription, CmObject)

  // `context` is the caller's, passed through as it is.
  using Creator = CmObject* (*)(CmObject* context, FComponentDescription* description);
  static constexpr int32_t kManyInstances = 0x7FFFFFFF;

  // A null `classID` leaves the id all zero.
  FComponentDescription(const char* category, const char* name, Creator creator, int32_t cardinality,
                        const FUID* classID);
  FComponentDescription(const FComponentDescription& other) = default;
  FComponentDescription& operator=(const FComponentDescription&) = delete;
  ~FComponentDescription() override = default;

  // By category, then by name, each in the process-default compare mode: -1, 0 or 1.
  int32_t compare(const CmObject* other) const override;

  virtual const char* getName() const { return name.text(); }
  virtual void setName(const char* text) { name = text ? text : ""; }
  virtual const char* getCategory() const { return category.text(); }
  virtual const FUID* getClassID() const { return &classID; }
  virtual int32_t getCardinality() const { return cardinality; }
  // The maker's, for built-in components.
  virtual const char* getVendor() const;
  virtual const char* getUrl() const;
  virtual const char* getEmail() const;
  // The file of the code that makes the component: the framework's own library or program for
  // built-in components.
  virtual CmStr getModuleName() const;
  virtual bool getModulePath(FNPath& out) const;
  // Null when there is no creator or it made nothing; a made object marks the component
  // available again.
  virtual CmObject* createInstance(CmObject* context);

  void setLocation(const char* text) { location = text ? text : ""; }
  const char* getLocation() const { return location.text(); }
  void setAvailable(bool flag) { available = flag; }
  bool isAvailable() const { return available; }
  uint32_t getClassFlags() const { return classFlags; }
  const CmStr& getVersion() const { return version; }
  // Taken from a process-wide counter (first value 1) on the first call, then kept.
  int32_t getSerialNumber();

 protected:
  uint32_t classFlags = 0;
  CmStr subCategories;
  CmStr version;
  CmStr sdkVersion;
  CmStr location;
  Creator creator = nullptr;
  int32_t cardinality = 1;
  CmStr name;
  CmStr category;
  FUID classID;
  int32_t serialNumber = -1;
  bool available = true;
};
