// CmObject: the reference-counted root class with interface query, class
// information, identity order, change notification and persistence hooks.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstring>
#include <new>

#include "framework/core/ClassInfo.h"
#include "framework/core/FUID.h"
#include "platform/com/ComTypes.h"

class FBinaryArchive;
class FAttributes;
class FMessage;
class CmObject;

// Implemented by the dependency manager of the runtime layer; the root object
// only forwards to it, so the core does not depend on the runtime.
class IDependencyHub {
 public:
  virtual void addDependent(CmObject* object, CmObject* dependent) = 0;
  virtual void removeDependent(CmObject* object, CmObject* dependent) = 0;
  virtual void notify(CmObject* object, int32_t code) = 0;
  virtual void defer(CmObject* object, int32_t code) = 0;

 protected:
  ~IDependencyHub() = default;
};

IDependencyHub* getDependencyHub();
void setDependencyHub(IDependencyHub* hub);

namespace cm {
// Exact, case-sensitive name test over the name's length plus its terminator.
inline bool nameEquals(const char* asked, const char* own) { return asked && std::strcmp(asked, own) == 0; }

template <class T>
CmObject* cloneOf(const T* self) {
  return new (std::nothrow) T(*self);
}
template <class T>
CmObject* createInstance() {
  return new (std::nothrow) T;
}
}  // namespace cm

// The per-class operations. A class that declares class information gets its
// own record; one that only declares its name keeps its ancestor's record.
#define CM_CLASS_NAME_OPERATIONS(Name, Parent)                                                       \
 public:                                                                                             \
  bool isClass(const char* className) const override { return ::cm::nameEquals(className, #Name); } \
  const char* getClassName() const override { return #Name; }                                      \
  bool isKindOf(const char* className) const override {                                             \
    return ::cm::nameEquals(className, #Name) || Parent::isKindOf(className);                     \
  }

#define CM_DECLARE_CLASS(Name, Parent)                                         \
  CM_CLASS_NAME_OPERATIONS(Name, Parent)                                       \
  static ClassInfo classInfo;                                                  \
  const ClassInfo* getClassInfo() const override { return &Name::classInfo; } \
  CmObject* clone() const override { return ::cm::cloneOf(this); }

#define CM_DECLARE_ABSTRACT_CLASS(Name, Parent)                                \
  CM_CLASS_NAME_OPERATIONS(Name, Parent)                                       \
  static ClassInfo classInfo;                                                  \
  const ClassInfo* getClassInfo() const override { return &Name::classInfo; } \
  CmObject* clone() const override = 0;

#define CM_DECLARE_CLASS_NAME(Name, Parent) \
  CM_CLASS_NAME_OPERATIONS(Name, Parent)    \
  CmObject* clone() const override { return ::cm::cloneOf(this); }

#define CM_DECLARE_ABSTRACT_CLASS_NAME(Name, Parent) \
  CM_CLASS_NAME_OPERATIONS(Name, Parent)             \
  CmObject* clone() const override = 0;

#define CM_CLASS_INFO_RECORD(Name, Parent, creator, version)                                           \
  constinit ClassInfo Name::classInfo{#Name, &Parent::classInfo, creator,                             \
                                      static_cast<uint16_t>(sizeof(Name)), version};                  \
  namespace {                                                                                         \
  [[maybe_unused]] const ClassInfo* const cmEnrolled_##Name = ClassInfo::enroll(&Name::classInfo); \
  }

// Registered classes: created by name through the registry.
#define CM_DEFINE_CLASS(Name, Parent) CM_CLASS_INFO_RECORD(Name, Parent, &::cm::createInstance<Name>, 0)
#define CM_DEFINE_CLASS_VERSION(Name, Parent, version) \
  CM_CLASS_INFO_RECORD(Name, Parent, &::cm::createInstance<Name>, version)
// Abstract bases: registered, but not created by name.
#define CM_DEFINE_ABSTRACT_CLASS(Name, Parent) CM_CLASS_INFO_RECORD(Name, Parent, nullptr, 0)

class CmObject : public IUnknown {
 public:
  CmObject() : refCount(1), serial(nextSerial()) {}
  CmObject(const CmObject&) : IUnknown(), refCount(1), serial(nextSerial()) {}
  CmObject& operator=(const CmObject& other) { return assign(other); }

  // COM face.
  HRESULT queryInterface(const GUID& iid, void** object) override;
  uint32_t addRef() override { return static_cast<uint32_t>(incrementRefCount()); }
  uint32_t release() override { return static_cast<uint32_t>(decrementRefCount()); }

  // Class information.
  virtual const ClassInfo* getClassInfo() const { return &classInfo; }
  virtual bool isClass(const char* className) const { return cm::nameEquals(className, "CmObject"); }
  virtual const char* getClassName() const { return "CmObject"; }
  virtual bool isKindOf(const char* className) const { return cm::nameEquals(className, "CmObject"); }
  virtual CmObject* clone() const { return cm::cloneOf(this); }
  virtual ~CmObject() = default;

  // Identity equality, unsigned address order and address hash.
  virtual bool isEqual(const CmObject* other) const { return other == this; }
  virtual int32_t compare(const CmObject* other) const;
  virtual uint32_t hash(uint32_t buckets) const;

  // May be called from any thread; the value returned may already be stale.
  virtual int32_t incrementRefCount();
  virtual int32_t decrementRefCount();

  // Change notification through the dependency manager, when there is one.
  virtual void addDependent(CmObject* dependent);
  virtual void removeDependent(CmObject* dependent);
  virtual void changed(int32_t code);
  virtual void deferChanged(int32_t code);
  virtual void updated() {}
  virtual void update(CmObject* changedObject, int32_t code) {
    (void)changedObject;
    (void)code;
  }

  // Persistence hooks.
  virtual bool loadFromArchive(FBinaryArchive& archive) {
    (void)archive;
    return true;
  }
  virtual bool storeToArchive(FBinaryArchive& archive) const {
    (void)archive;
    return true;
  }
  virtual bool storeAttributes(FAttributes& attributes) const {
    (void)attributes;
    return false;
  }
  virtual bool loadAttributes(FAttributes& attributes) {
    (void)attributes;
    return false;
  }

  virtual int32_t handleMessage(FMessage& message) {
    (void)message;
    return 0;
  }

  int32_t getRefCount() const { return refCount.load(std::memory_order_relaxed); }
  // Given at construction from a process-wide count (a copy gets its own): tells this object
  // from one made later at the same address, after this one has gone. Wraps after 2^32 objects,
  // so only an address and its serial together name one object.
  uint32_t getSerial() const { return serial; }
  CmObject& assign(const CmObject&) { return *this; }

  static ClassInfo classInfo;

 private:
  static uint32_t nextSerial() noexcept;

  std::atomic<int32_t> refCount;
  const uint32_t serial;  // in the room after the count: the root object keeps its size
};
static_assert(sizeof(CmObject) == 16);

// Gives back a reference and clears the pointer; safe on null.
template <class T>
inline void cmRelease(T*& object) {
  if (object) {
    object->release();
    object = nullptr;
  }
}

// Small RAII holder for one counted reference.
template <class T>
class CmRef {
 public:
  CmRef() = default;
  explicit CmRef(T* adopted) : object(adopted) {}  // takes over the caller's reference
  CmRef(const CmRef& other) : object(other.object) {
    if (object) object->addRef();
  }
  CmRef(CmRef&& other) noexcept : object(other.object) { other.object = nullptr; }
  ~CmRef() { cmRelease(object); }
  CmRef& operator=(CmRef other) noexcept {
    T* old = object;
    object = other.object;
    other.object = old;
    return *this;
  }
  static CmRef share(T* borrowed) {
    if (borrowed) borrowed->addRef();
    return CmRef(borrowed);
  }
  T* get() const { return object; }
  T* operator->() const { return object; }
  T& operator*() const { return *object; }
  explicit operator bool() const { return object != nullptr; }
  T* detach() {
    T* out = object;
    object = nullptr;
    return out;
  }

 private:
  T* object = nullptr;
};
