// Test doubles for the placeholder objects the persistence layer provides (an instance made from
// stored attributes, a reference by id) and a factory installed for the duration of a test.
#pragma once

#include <new>

#include "framework/core/ClassInfo.h"
#include "framework/core/FAttributes.h"
#include "framework/core/IXmlObject.h"

namespace testing_support {

// Stands in for stored objects and references to them, and routes their creation through a factory
// that is active while it lives. An instance holds attributes and turns them into a real object on
// first demand; a reference holds no data and passes requests on to its target. The factory makes
// both kinds and links a reference to its target.
class TestPlaceholder : public CmObject, public IXmlObject {
 public:
  explicit TestPlaceholder(int64_t id) : id(id) {}
  int64_t getId() const override { return id; }
  bool isKindOf(const char* className) const override {
    return cm::nameEquals(className, "FXmlObject") || CmObject::isKindOf(className);
  }

 private:
  int64_t id;
};

class TestInstance : public TestPlaceholder {
 public:
  TestInstance(int64_t id, const char* className, FAttributes* stored)
      : TestPlaceholder(id), className(className), stored(stored) {
    // Takes a share of the caller's attributes, given back after the object is built or in the
    // destructor.
    if (stored) stored->addRef();
  }
  ~TestInstance() override {
    cmRelease(object);
    cmRelease(stored);
  }
  // Checks its own name first, then the base chain, so an instance also answers to "FXmlObject".
  bool isKindOf(const char* name) const override {
    return cm::nameEquals(name, "FXmlInstance") || TestPlaceholder::isKindOf(name);
  }
  // Builds the object on the first call and keeps ownership of it: the pointer is returned without
  // an added reference. The attributes are released after that one attempt, even a failed one.
  // This relies on cmRelease clearing the pointer it is given, since the members are tested and
  // released again later.
  CmObject* getObject() override {
    if (object || !stored) return object;
    object = ClassRegistry::createByName(className.text());
    if (object && !object->loadAttributes(*stored)) cmRelease(object);
    cmRelease(stored);
    return object;
  }
  FAttributes* getAttributes() override { return stored; }
  const char* getInstanceClassName() const override { return className.text(); }

 private:
  CmStr className;
  FAttributes* stored;
  CmObject* object = nullptr;
};

class TestReference : public TestPlaceholder {
 public:
  explicit TestReference(int64_t id) : TestPlaceholder(id) {}
  ~TestReference() override {
    // An observed target was never given a reference, so releasing it here would take someone
    // else's.
    if (!observing) cmRelease(target);
  }
  bool isKindOf(const char* name) const override {
    return cm::nameEquals(name, "FXmlReference") || TestPlaceholder::isKindOf(name);
  }
  CmObject* getObject() override { return target ? IXmlObject::of(target)->getObject() : nullptr; }
  FAttributes* getAttributes() override { return target ? IXmlObject::of(target)->getAttributes() : nullptr; }
  const char* getInstanceClassName() const override {
    return target ? IXmlObject::of(target)->getInstanceClassName() : nullptr;
  }
  void setTarget(CmObject* instance, bool observeOnly = false) {
    // The new target gains its reference before the old one loses its own, so setting the same
    // target again cannot destroy it in between.
    if (instance && !observeOnly) instance->addRef();
    // observing still describes the old target here, so it must be updated only after this
    // release. An observed target has to outlive its use through this reference.
    if (!observing) cmRelease(target);
    target = instance;
    observing = observeOnly;
  }
  CmObject* getTarget() const { return target; }

 private:
  CmObject* target = nullptr;
  bool observing = false;
};

class TestPlaceholderFactory : public IXmlObjectFactory {
 public:
  // The former factory is read before this one is installed; nested factories must therefore end
  // in reverse order.
  TestPlaceholderFactory() : previous(getXmlObjectFactory()) { setXmlObjectFactory(this); }
  ~TestPlaceholderFactory() { setXmlObjectFactory(previous); }
  TestPlaceholderFactory(const TestPlaceholderFactory&) = delete;
  TestPlaceholderFactory& operator=(const TestPlaceholderFactory&) = delete;

  CmObject* newInstance(int64_t id, const char* className, FAttributes* attributes) override {
    return new (std::nothrow) TestInstance(id, className, attributes);
  }
  CmObject* newReference(int64_t id) override { return new (std::nothrow) TestReference(id); }
  bool setTarget(CmObject* reference, CmObject* instance, bool observeOnly) override {
    auto* typed = dynamic_cast<TestReference*>(reference);
    // Refuses references of another type, and targets without the IXmlObject interface, which
    // TestReference's getters call through unchecked.
    if (!typed || !IXmlObject::of(instance)) return false;
    typed->setTarget(instance, observeOnly);
    return true;
  }

 private:
  IXmlObjectFactory* previous;
};

}  // namespace testing_support
