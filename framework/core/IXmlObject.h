// IXmlObject and IXmlObjectFactory: what attribute sets need of the placeholder objects that
// stand for objects known only by id or by stored attributes (FXmlObject, FXmlInstance and
// FXmlReference of the persistence layer), reached without an upward include.
//
// The persistence layer derives FXmlObject from IXmlObject as a second base and installs its
// factory with setXmlObjectFactory from a static registration. Without a factory, the binary
// attribute stream refuses objects and makeSelfContained refuses live objects.
#pragma once

#include <cstdint>

class CmObject;
class FAttributes;

class IXmlObject {
 public:
  // The object it stands for (created on first call by an instance), no reference added.
  virtual CmObject* getObject() = 0;
  // The attributes that describe it; null once the object was made or without a target.
  virtual FAttributes* getAttributes() = 0;
  virtual int64_t getId() const = 0;
  // The class an instance was stored with (a reference answers its target's); null for none.
  virtual const char* getInstanceClassName() const = 0;

  // The placeholder face of an object, or null for any other object.
  static IXmlObject* of(const CmObject* object);

 protected:
  ~IXmlObject() = default;
};

class IXmlObjectFactory {
 public:
  // A new FXmlInstance (one reference for the caller) holding its own reference to `attributes`.
  virtual CmObject* newInstance(int64_t id, const char* className, FAttributes* attributes) = 0;
  // A new unresolved FXmlReference (one reference for the caller).
  virtual CmObject* newReference(int64_t id) = 0;
  // Points a reference made by newReference at an instance, adding a reference to it unless it
  // only observes the instance (a back-reference that would close a ring).
  virtual bool setTarget(CmObject* reference, CmObject* instance, bool observeOnly = false) = 0;

 protected:
  ~IXmlObjectFactory() = default;
};

// Process-wide; installed once at load by the persistence layer (the pointer is not owned).
IXmlObjectFactory* getXmlObjectFactory();
void setXmlObjectFactory(IXmlObjectFactory* factory);
