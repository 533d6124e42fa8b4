// The shared allocator: its ids, growing blocks and the allocator classes made by name.
#include "framework/runtime/FAllocator.h"

#include <gtest/gtest.h>

#include <cstring>

#include "framework/core/ClassInfo.h"

// Exercises the one shared allocator through its global pointer, then the allocator classes made
// by name. The shared object keeps answering 1 to addRef and release, so no test has to balance
// its count. Instances from the class registry are different: each one, and each clone of one, is
// given back with release.
TEST(FAllocatorTest, DefaultAllocatorIsUncountedAndAnswersOnlyItsIds) {
  IMemoryAllocator* a = defaultMemoryAllocator;
  ASSERT_NE(a, nullptr);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(a->addRef(), 1u);
    EXPECT_EQ(a->release(), 1u);
  }
  void* out = nullptr;
  EXPECT_EQ(a->queryInterface(IMemoryAllocator::kInterfaceId, &out), S_OK);
  EXPECT_EQ(out, a);
  EXPECT_EQ(a->queryInterface(IID_IUnknown, &out), S_OK);
  EXPECT_EQ(out, a);
  // A non-null start value shows that a failed query writes null itself instead of leaving out
  // alone.
  out = reinterpret_cast<void*>(1);
  EXPECT_EQ(a->queryInterface(FUID(1, 2, 3, 4), &out), E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(createDefaultMemoryAllocator(), a);
}

TEST(FAllocatorTest, BlocksGrowKeepingContentsAndFreeAcceptsNull) {
  IMemoryAllocator* a = defaultMemoryAllocator;
  auto* block = static_cast<char*>(a->allocate(16));
  ASSERT_NE(block, nullptr);
  std::memcpy(block, "0123456789abcdef", 16);
  // Growing from 16 to 1048576 bytes (1 << 20) may move the block, so only the returned pointer is
  // used from here on.
  block = static_cast<char*>(a->reallocate(block, 1 << 20));
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(std::memcmp(block, "0123456789abcdef", 16), 0);
  a->free(block);
  a->free(nullptr);
}

TEST(FAllocatorTest, ClassesAreCreatedByNameWithTheirAncestry) {
  for (const char* name : {"FAllocator", "FSharedAllocator", "FLockedAllocator"}) {
    SCOPED_TRACE(name);
    CmObject* made = ClassRegistry::createByName(name);
    ASSERT_NE(made, nullptr);
    EXPECT_STREQ(made->getClassName(), name);
    EXPECT_TRUE(made->isKindOf("FAllocator"));
    EXPECT_TRUE(made->isKindOf("CmObject"));
    CmObject* copy = made->clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy->getClassName(), name);
    copy->release();
    made->release();
  }
}
