// The counting allocator: block layout, counters and deletion through a base.
#include "support/VstPlugObject.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {
// Checks the counting allocator at three levels: placing an object inside a raw block, calling
// operator new and delete directly, and freeing a whole object through its CmObject base. The
// counters are shared by the whole process, so the tests note them first, compare differences and
// give back what they took. The out-of-memory flag stays set once raised.
struct Sized : VstPlugObject {
  char payload[200] = {};
};
}  // namespace

TEST(VstPlugObject, BlockLayoutForEveryRawAlignment) {
  alignas(64) static uint8_t arena[512];
  // The 64 shifts cover every raw address modulo 64. Shift 0 gives the largest distance, 128, and
  // shift 63 the smallest, 65.
  for (size_t shift = 0; shift < 64; ++shift) {
    void* raw = arena + shift;
    void* object = vst_block::place(raw, 77);
    const auto distance = static_cast<uint8_t*>(object) - static_cast<uint8_t*>(raw);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(object) % 64, 0u);
    EXPECT_GE(distance, 65);
    EXPECT_LE(distance, 128);
    EXPECT_EQ(vst_block::rawOf(object), raw);
    EXPECT_EQ(vst_block::sizeOf(object), 77u);
    EXPECT_EQ(reinterpret_cast<const uint64_t*>(object)[-2], 0u);
  }
}

TEST(VstPlugObject, ZeroByteBlockAndCountersReturnToStart) {
  const int32_t blocks = VstPlugObject::liveBlocks();
  const uint64_t bytes = VstPlugObject::allocatedBytes();
  void* empty = VstPlugObject::operator new(0);
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(empty) % 64, 0u);
  EXPECT_EQ(vst_block::sizeOf(empty), 0u);
  // An empty request still costs the 128 bytes of overhead that any block is charged.
  EXPECT_EQ(VstPlugObject::allocatedBytes(), bytes + 128);
  VstPlugObject::operator delete(empty);
  EXPECT_EQ(VstPlugObject::allocatedBytes(), bytes);

  std::vector<void*> held;
  for (size_t size : {1, 63, 64, 65, 4096, 100000}) held.push_back(VstPlugObject::operator new(size));
  EXPECT_EQ(VstPlugObject::liveBlocks(), blocks + 6);
  for (void* p : held) VstPlugObject::operator delete(p);
  EXPECT_EQ(VstPlugObject::liveBlocks(), blocks);
  EXPECT_EQ(VstPlugObject::allocatedBytes(), bytes);
}

TEST(VstPlugObject, ObjectsAreAlignedCountedAndFreedThroughTheRoot) {
  const int32_t objects = VstPlugObject::liveObjects();
  const int32_t blocks = VstPlugObject::liveBlocks();
  const uint64_t bytes = VstPlugObject::allocatedBytes();
  auto* sized = new Sized;
  EXPECT_EQ(reinterpret_cast<uintptr_t>(sized) % 64, 0u);
  EXPECT_EQ(sized->getRefCount(), 1);
  EXPECT_STREQ(sized->getClassName(), "CmObject");
  EXPECT_EQ(VstPlugObject::liveObjects(), objects + 1);
  EXPECT_EQ(VstPlugObject::allocatedBytes(), bytes + sizeof(Sized) + 128);
  CmObject* asRoot = sized;
  // A new object starts with one reference, so this single release destroys it. Calling through
  // the root shows that the matching operator delete is still reached.
  asRoot->release();  // deleting destructor through the root
  EXPECT_EQ(VstPlugObject::liveObjects(), objects);
  EXPECT_EQ(VstPlugObject::liveBlocks(), blocks);
  EXPECT_EQ(VstPlugObject::allocatedBytes(), bytes);
}

TEST(VstPlugObject, ExhaustedAllocationReturnsNullAndLatchesTheFlag) {
  const int32_t blocks = VstPlugObject::liveBlocks();
  // Adding the 128 bytes of overhead to this size would wrap round to 111 in 64 bits, so an
  // unchecked sum would ask for a tiny block and succeed.
  EXPECT_EQ(VstPlugObject::operator new(SIZE_MAX - 16), nullptr);
  EXPECT_TRUE(VstPlugObject::outOfMemory());
  EXPECT_EQ(VstPlugObject::liveBlocks(), blocks);
  void* fine = VstPlugObject::operator new(8);
  VstPlugObject::operator delete(fine);
  EXPECT_TRUE(VstPlugObject::outOfMemory());
}
