// Root object: reference counting, interface query, class information, order.
#include "framework/core/CmObject.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

// Counts destructor runs of TestBase and the classes derived from it. Objects in other tests raise
// it too, so a test that reads it sets it to zero first.
int destroyed = 0;

class TestBase : public CmObject {
 public:
  CM_DECLARE_CLASS(TestBase, CmObject)
  ~TestBase() override { ++destroyed; }
  int value = 0;
};

class TestDerived : public TestBase {
 public:
  CM_DECLARE_CLASS(TestDerived, TestBase)
};

// No class information of its own: answers its ancestor's.
class TestUndeclared : public TestDerived {};

// Name without a record of its own.
class TestNamed : public TestDerived {
 public:
  CM_DECLARE_CLASS_NAME(TestNamed, TestDerived)
};

class TestAbstract : public CmObject {
 public:
  CM_DECLARE_ABSTRACT_CLASS(TestAbstract, CmObject)
};

// An interface placed after the CmObject part.
const FUID IID_ITestFace(0x11111111, 0x22223333, 0x44445555, 0x66667777);
struct ITestFace : IUnknown {
  virtual int answer() = 0;
};

// Inherits the reference functions through two bases, and the ITestFace part has an address of its
// own. This exercises queries that must convert between the two parts.
class TestWithFace : public CmObject, public ITestFace {
 public:
  CM_DECLARE_CLASS(TestWithFace, CmObject)
  HRESULT queryInterface(const GUID& iid, void** object) override {
    // Answers its own interface first and leaves other ids to CmObject. The reference is added
    // before the pointer is handed out, since the caller will release it.
    if (IID_ITestFace == iid) {
      addRef();
      *object = static_cast<ITestFace*>(this);
      return S_OK;
    }
    return CmObject::queryInterface(iid, object);
  }
  // ITestFace inherits these functions as pure virtual. Without the two forwarding overrides the
  // class would stay abstract; with them both bases use the one counter in CmObject.
  uint32_t addRef() override { return CmObject::addRef(); }
  uint32_t release() override { return CmObject::release(); }
  int answer() override { return 42; }
};

}  // namespace

CM_DEFINE_CLASS(TestBase, CmObject)
CM_DEFINE_CLASS(TestDerived, TestBase)
CM_DEFINE_ABSTRACT_CLASS(TestAbstract, CmObject)
CM_DEFINE_CLASS(TestWithFace, CmObject)

namespace {

TEST(CmObject, ReleaseDestroysAtZero) {
  destroyed = 0;
  auto* object = new TestBase;
  EXPECT_EQ(object->getRefCount(), 1);
  // addRef and release return the count after the change: 1, 2, 1, 0. The object is destroyed only
  // when it reaches 0, so it must not be touched after that.
  EXPECT_EQ(object->addRef(), 2u);
  EXPECT_EQ(object->release(), 1u);
  EXPECT_EQ(destroyed, 0);
  EXPECT_EQ(object->release(), 0u);
  EXPECT_EQ(destroyed, 1);
}

TEST(CmObject, CopyStartsWithItsOwnCount) {
  TestBase a;
  // Raises the count of `a` to 2, so a copied count would be visible in `b`.
  a.addRef();
  a.value = 7;
  TestBase b(a);
  EXPECT_EQ(b.getRefCount(), 1);
  EXPECT_EQ(b.value, 7);
  b = a;  // assignment keeps the target's count
  EXPECT_EQ(b.getRefCount(), 1);
  // Undoes the addRef above and leaves 1. The object is on the stack, so its count must not reach
  // 0 through release.
  a.release();
}

TEST(CmObject, CountsReferencesFromManyThreads) {
  destroyed = 0;
  auto* object = new TestBase;
  constexpr int kThreads = 8, kRounds = 20000;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([object] {
      // Each round adds and removes one reference, so 20000 rounds change nothing in sum; an
      // update lost between threads would shift the final count.
      for (int i = 0; i < kRounds; ++i) {
        object->addRef();
        object->release();
      }
      object->addRef();
    });
  // All threads must have finished before the count is read. The expected value is 1 from creation
  // plus one kept by each of 8 threads, 9 in all.
  for (auto& t : threads) t.join();
  EXPECT_EQ(object->getRefCount(), 1 + kThreads);
  for (int t = 0; t < kThreads; ++t) object->release();
  EXPECT_EQ(destroyed, 0);
  object->release();
  EXPECT_EQ(destroyed, 1);
}

TEST(CmObject, QueryInterfaceRules) {
  auto* object = new TestWithFace;
  // Starts as a non-null value, so the checks can tell that the call really wrote the pointer.
  void* out = reinterpret_cast<void*>(1);
  // This query returns the object without adding a reference. The count stays 1, so the result
  // must not be released.
  EXPECT_EQ(object->queryInterface(FUID(), &out), S_OK);
  EXPECT_EQ(out, static_cast<CmObject*>(object));
  EXPECT_EQ(object->getRefCount(), 1);

  EXPECT_EQ(object->queryInterface(IID_IUnknown, &out), S_OK);
  EXPECT_EQ(object->getRefCount(), 2);
  object->release();

  // A refused query also clears the output, which still held the object's address from the query
  // before.
  EXPECT_EQ(object->queryInterface(FUID(9, 9, 9, 9), &out), E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);

  ASSERT_EQ(object->queryInterface(IID_ITestFace, &out), S_OK);
  // The void pointer holds the address of the ITestFace part, so it must be cast back to exactly
  // that type and not to the object's class.
  auto* face = static_cast<ITestFace*>(out);
  EXPECT_EQ(face->answer(), 42);
  // From the interface back to the object, by the all-zero id.
  void* behind = nullptr;
  EXPECT_EQ(face->queryInterface(FUID(), &behind), S_OK);
  EXPECT_EQ(behind, static_cast<CmObject*>(object));
  EXPECT_TRUE(static_cast<CmObject*>(behind)->isClass("TestWithFace"));
  // Releasing through the interface lowers the object's own count from 2 to 1, so the next release
  // destroys it.
  face->release();
  EXPECT_EQ(object->release(), 0u);
}

TEST(CmObject, ClassNameTests) {
  TestDerived derived;
  EXPECT_TRUE(derived.isClass("TestDerived"));
  // isClass accepts only the exact class name, while isKindOf also accepts ancestors. Names are
  // compared with case, and null matches nothing.
  EXPECT_FALSE(derived.isClass("CmObject"));
  EXPECT_TRUE(derived.isKindOf("CmObject"));
  EXPECT_TRUE(derived.isKindOf("TestBase"));
  EXPECT_FALSE(derived.isKindOf("cmobject"));
  EXPECT_FALSE(derived.isKindOf(nullptr));
  EXPECT_STREQ(derived.getClassName(), "TestDerived");
  EXPECT_EQ(derived.getClassInfo(), &TestDerived::classInfo);
  EXPECT_EQ(derived.getClassInfo()->getParent(), &TestBase::classInfo);

  TestUndeclared undeclared;
  EXPECT_STREQ(undeclared.getClassName(), "TestDerived");
  EXPECT_EQ(undeclared.getClassInfo(), &TestDerived::classInfo);

  TestNamed named;
  EXPECT_STREQ(named.getClassName(), "TestNamed");
  EXPECT_TRUE(named.isKindOf("TestBase"));
  // The name is the class's own, but the record is that of the nearest ancestor that has one.
  EXPECT_EQ(named.getClassInfo(), &TestDerived::classInfo);
}

TEST(CmObject, CloneCopiesWithClassOfDeclaration) {
  TestUndeclared original;
  original.value = 5;
  // CmRef takes over the reference that clone returns without adding another, as the count of 1
  // below shows.
  CmRef<CmObject> copy(original.clone());
  ASSERT_TRUE(copy);
  EXPECT_STREQ(copy->getClassName(), "TestDerived");
  EXPECT_EQ(static_cast<TestBase*>(copy.get())->value, 5);
  EXPECT_EQ(copy->getRefCount(), 1);
}

TEST(CmObject, IdentityOrderAndHash) {
  CmObject a, b;
  EXPECT_TRUE(a.isEqual(&a));
  EXPECT_FALSE(a.isEqual(&b));
  EXPECT_EQ(a.compare(&a), 0);
  // Swapping the operands must only flip the sign; otherwise a sort over objects would have no
  // consistent order.
  EXPECT_EQ(a.compare(&b), -b.compare(&a));
  EXPECT_NE(a.compare(&b), 0);
  // The hash has to be a valid index into n buckets. With n = 1 that leaves only 0.
  for (uint32_t n : {1u, 2u, 7u, 1000u}) {
    EXPECT_LT(a.hash(n), n);
    EXPECT_LT(b.hash(n), n);
  }
}

struct RecordingObject : CmObject {
  int updates = 0;
  void updated() override { ++updates; }
};

struct RecordingHub : IDependencyHub {
  int added = 0, notified = 0, deferred = 0;
  void addDependent(CmObject*, CmObject*) override { ++added; }
  void removeDependent(CmObject*, CmObject*) override {}
  void notify(CmObject*, int32_t) override { ++notified; }
  void defer(CmObject*, int32_t) override { ++deferred; }
};

TEST(CmObject, ChangeNotificationWithAndWithoutManager) {
  RecordingObject object;
  // The hub is global state. If one were already installed, the counts below would mean something
  // else, so the test stops here.
  ASSERT_EQ(getDependencyHub(), nullptr);
  object.addDependent(&object);  // nothing to register with
  object.changed(1);
  object.deferChanged(1);
  // Without a hub both the immediate and the deferred change call updated() at once, which gives
  // 2.
  EXPECT_EQ(object.updates, 2);

  RecordingHub hub;
  setDependencyHub(&hub);
  object.addDependent(&object);
  object.changed(2);
  object.deferChanged(2);
  // The hub is a local object, so it is uninstalled before it goes out of scope. The checks come
  // afterwards so that the global pointer is already cleared when they run.
  setDependencyHub(nullptr);
  EXPECT_EQ(hub.added, 1);
  EXPECT_EQ(hub.notified, 1);
  EXPECT_EQ(hub.deferred, 1);
  EXPECT_EQ(object.updates, 3);  // changed calls updated; a deferred change waits for the manager
}

}  // namespace
