// The id-creator list, the deferred registrations and the class adapters.
#include "framework/core/FHostClassEntry.h"

#include <gtest/gtest.h>

#include <vector>

#include "framework/core/InterfaceIds.h"

namespace {

// Ids no library module registers, so these tests see only their own entries.
constexpr GUID kNewObjectId = guidFromWords(0x1D5C0001, 0x00000000, 0x00000000, 0x00000001);
constexpr GUID kSharedObjectId = guidFromWords(0x1D5C0002, 0x00000000, 0x00000000, 0x00000002);
constexpr GUID kTwiceId = guidFromWords(0x1D5C0003, 0x00000000, 0x00000000, 0x00000003);

class Made : public CmObject {
  CM_DECLARE_CLASS_NAME(Made, CmObject)
 public:
  explicit Made(int tag = 0) : tag(tag) {}
  int tag;
};

IUnknown* makeNew() { return new Made(1); }
Made sharedObject(7);
// Returns the static object without adding a reference, unlike makeNew, whose result the caller
// owns.
IUnknown* handOutShared() { return &sharedObject; }
IUnknown* makeFirst() { return new Made(10); }
IUnknown* makeSecond() { return new Made(20); }

// Valid just for faces that really are Made objects, as nothing is checked; the cast goes through
// CmObject, from which Made derives.
int tagOf(IUnknown* face) { return static_cast<Made*>(static_cast<CmObject*>(face))->tag; }

TEST(IdCreators, NewObjectCreatorMakesDistinctObjectsAndNearMissesFindNothing) {
  ASSERT_TRUE(registerUidCreator(kNewObjectId, &makeNew));
  ASSERT_TRUE(registerUidCreator(kSharedObjectId, &handOutShared));

  CmRef<IUnknown> a(createInstanceForUid(kNewObjectId));
  CmRef<IUnknown> b(createInstanceForUid(kNewObjectId));
  ASSERT_TRUE(a && b);
  EXPECT_NE(a.get(), b.get());
  // The creator's initial reference passes straight to the caller; an extra one added on the way
  // would leak the object.
  EXPECT_EQ(static_cast<CmObject*>(a.get())->getRefCount(), 1);

  const int32_t before = sharedObject.getRefCount();
  // The raw pointer is compared and not wrapped in a CmRef, which would release a reference that
  // was never given.
  EXPECT_EQ(createInstanceForUid(kSharedObjectId), &sharedObject);
  EXPECT_EQ(createInstanceForUid(kSharedObjectId), &sharedObject);
  EXPECT_EQ(sharedObject.getRefCount(), before);  // handing out a process-wide object adds nothing

  // Flips the lowest bit of one byte at a time, so a comparison that leaves out any byte of the
  // GUID would find the creator and fail here.
  for (size_t byte = 0; byte < sizeof(GUID); ++byte) {
    GUID nearMiss = kNewObjectId;
    reinterpret_cast<uint8_t*>(&nearMiss)[byte] ^= 0x01;
    EXPECT_EQ(createInstanceForUid(nearMiss), nullptr) << "byte " << byte;
  }
  EXPECT_EQ(createInstanceForUid(GUID{}), nullptr);
}

TEST(IdCreators, FirstRegistrationOfAnIdWinsAndTheHostFormReportsTheResult) {
  ASSERT_TRUE(registerUidCreator(kTwiceId, &makeFirst));
  // A repeated id still reports success, but the earlier entry keeps answering: the tag below is
  // 10 and not 20.
  ASSERT_TRUE(registerUidCreator(kTwiceId, &makeSecond));

  void* out = nullptr;
  ASSERT_EQ(createInstanceForUid(kTwiceId, &out), S_OK);
  CmRef<IUnknown> made(static_cast<IUnknown*>(out));
  EXPECT_EQ(tagOf(made.get()), 10);

  // Starts from a non-null value to prove that a failed lookup clears the output. An unknown id
  // answers S_FALSE, which SUCCEEDED would accept, so callers need to compare with S_OK.
  out = &out;
  EXPECT_EQ(createInstanceForUid(guidFromWords(0x1D5C00FF, 0, 0, 0), &out), S_FALSE);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(createInstanceForUid(kTwiceId, nullptr), E_INVALIDARG);
}

TEST(IdCreators, EntriesCompareByIdBytesAlone) {
  // The first two entries share an id but have different creators and must count as equal; the
  // third shares the creator with the first and must not.
  FHostClassEntry first(kTwiceId, &makeFirst);
  FHostClassEntry second(kTwiceId, &makeSecond);
  FHostClassEntry other(kNewObjectId, &makeFirst);
  EXPECT_TRUE(first.isEqual(&second));
  EXPECT_FALSE(first.isEqual(&other));
  // Comparing with an object of another class has to answer false instead of reading it as an
  // entry.
  Made stranger;
  EXPECT_FALSE(first.isEqual(&stranger));
  EXPECT_TRUE(first.isKindOf("FHostClassEntry"));
}

std::vector<int> deferredCalls;
void deferredA() { deferredCalls.push_back(1); }
void deferredB() { deferredCalls.push_back(2); }
void deferredLate() { deferredCalls.push_back(3); }

// The only test that runs the queue: it is a once-per-process event.
TEST(DeferredRegistrations, RunOnceInQueueOrderAndLaterOnesRunAtOnce) {
  ASSERT_TRUE(addDeferredRegistration(&deferredA));
  ASSERT_TRUE(addDeferredRegistration(&deferredB));
  // Adding merely queues the function as long as the queue has not been run.
  EXPECT_TRUE(deferredCalls.empty());

  runDeferredRegistrations();
  EXPECT_EQ(deferredCalls, (std::vector<int>{1, 2}));
  // A second run must not repeat the registrations.
  runDeferredRegistrations();
  EXPECT_EQ(deferredCalls, (std::vector<int>{1, 2}));

  // A module loaded after start-up must not lose its registrations.
  EXPECT_TRUE(addDeferredRegistration(&deferredLate));
  // The late function was called inside addDeferredRegistration, so its 3 is there without another
  // run.
  EXPECT_EQ(deferredCalls, (std::vector<int>{1, 2, 3}));
  EXPECT_FALSE(addDeferredRegistration(nullptr));
}

// A small class family for the adapter lookup.
class AdaptBase : public CmObject {
 public:
  CM_DECLARE_CLASS(AdaptBase, CmObject)
};
class AdaptChild : public AdaptBase {
 public:
  CM_DECLARE_CLASS(AdaptChild, AdaptBase)
};
class AdaptSibling : public AdaptBase {
 public:
  CM_DECLARE_CLASS(AdaptSibling, AdaptBase)
};
class AdaptNullChild : public AdaptBase {
 public:
  CM_DECLARE_CLASS(AdaptNullChild, AdaptBase)
};
CM_DEFINE_CLASS(AdaptBase, CmObject)
CM_DEFINE_CLASS(AdaptChild, AdaptBase)
CM_DEFINE_CLASS(AdaptSibling, AdaptBase)
CM_DEFINE_CLASS(AdaptNullChild, AdaptBase)

Made childAdapter(1), childAdapterLater(2), baseAdapter(3);
// The adapters are static objects told apart by address, and the tests compare raw pointers, so no
// reference is taken or released.
IUnknown* adaptChild(CmObject*) { return &childAdapter; }
IUnknown* adaptChildLater(CmObject*) { return &childAdapterLater; }
IUnknown* adaptBase(CmObject*) { return &baseAdapter; }
IUnknown* adaptToNothing(CmObject*) { return nullptr; }

TEST(ClassAdapters, NearestClassDecidesAndFirstRegistrationWins) {
  AdaptChild child;
  // Has to come before the registrations below, because they stay in place once made.
  EXPECT_EQ(createAdapterForClass(&child), nullptr);  // nothing registered yet

  ASSERT_TRUE(registerClassAdapter("AdaptChild", &adaptChild));
  ASSERT_TRUE(registerClassAdapter("AdaptBase", &adaptBase));
  // Accepted with true but without effect: child still gets childAdapter.
  ASSERT_TRUE(registerClassAdapter("AdaptChild", &adaptChildLater));
  ASSERT_TRUE(registerClassAdapter("AdaptNullChild", &adaptToNothing));

  AdaptSibling sibling;
  AdaptBase base;
  AdaptNullChild nullChild;
  Made unrelated;
  EXPECT_EQ(createAdapterForClass(&child), &childAdapter);
  // AdaptSibling has no entry of its own, so the lookup climbs to AdaptBase. Made does not descend
  // from AdaptBase and finds nothing.
  EXPECT_EQ(createAdapterForClass(&sibling), &baseAdapter);
  EXPECT_EQ(createAdapterForClass(&base), &baseAdapter);
  EXPECT_EQ(createAdapterForClass(&nullChild), nullptr);  // its own entry answers, even with null
  EXPECT_EQ(createAdapterForClass(&unrelated), nullptr);
  EXPECT_EQ(createAdapterForClass(nullptr), nullptr);
  EXPECT_FALSE(registerClassAdapter(nullptr, &adaptBase));
}

}  // namespace
