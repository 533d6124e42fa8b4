// Processor counts from fake topology folders, and the CPU-list parser they rest on.
#include "framework/runtime/FCpuCollection.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/common/TestFolders.h"

namespace {

// A fake sysfs cpu tree: `siblings[n]` is cpu n's thread_siblings_list.
std::string makeTopology(const std::vector<std::string>& siblings) {
  std::string root = testing_support::makeTempFolder("cpu");
  for (size_t n = 0; n < siblings.size(); ++n) {
    // The position in the vector becomes the cpu number, so in {"0,2", "1,3", ...} the text "0,2"
    // lands in cpu0/topology/thread_siblings_list. The added newline means the list parser has to
    // cope with a line end after the last number.
    testing_support::writeFile(root + "/cpu" + std::to_string(n) + "/topology/thread_siblings_list", siblings[n] + "\n");
  }
  return root;
}

struct CpuCollectionTest : ::testing::Test {
  // What detectFrom finds is static state that later collections read. Forgetting it after each
  // test keeps a fake topology from reaching the test that looks at the real machine.
  void TearDown() override { FCpuCollection::forget(); }
};

}  // namespace

TEST_F(CpuCollectionTest, WithoutHyperThreadingEveryProcessorIsPhysical) {
  std::string root = makeTopology({"0", "1", "2", "3"});
  FCpuCollection::detectFrom(root, 4, {0, 1, 2, 3});
  FCpuCollection cpus;
  ASSERT_EQ(cpus.count(), 4);
  for (int i = 0; i < 4; ++i) {
    FCpu* cpu = cpus.getCpu(i);
    ASSERT_NE(cpu, nullptr);
    EXPECT_TRUE(cpu->isPhysical());
    EXPECT_TRUE(cpu->isUsable());
    EXPECT_EQ(cpu->getIndex(), i);
  }
}

TEST_F(CpuCollectionTest, SiblingsAreLogicalAndAffinityDecidesUsable) {
  // cpu0/cpu2 and cpu1/cpu3 share cores; the process may run on 0 and 2 only.
  std::string root = makeTopology({"0,2", "1,3", "0,2", "1,3"});
  FCpuCollection::detectFrom(root, 4, {0, 2});
  FCpuCollection cpus;
  ASSERT_EQ(cpus.count(), 4);
  const bool usable[] = {true, false, true, false};
  // A processor counts as physical when it comes first in its own sibling list: cpu0 leads "0,2"
  // and cpu2 does not. Affinity plays no part in this, so cpu1 is physical although it is not
  // usable.
  const bool physical[] = {true, true, false, false};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(cpus.getCpu(i)->isUsable(), usable[i]);
    EXPECT_EQ(cpus.getCpu(i)->isPhysical(), physical[i]);
  }
  EXPECT_EQ(cpus.getCpu(-1), nullptr);
  EXPECT_EQ(cpus.getCpu(4), nullptr);
}

TEST_F(CpuCollectionTest, TheMachineHasAtLeastOneUsableProcessorAndIsDetectedOnce) {
  FCpuCollection first;
  int32_t n = first.count();
  ASSERT_GE(n, 1);
  bool anyUsable = false;
  for (int i = 0; i < n; ++i) anyUsable = anyUsable || first.getCpu(i)->isUsable();
  EXPECT_TRUE(anyUsable);
  FCpuCollection second;
  // Equal addresses show that both collections hand out the same processor objects.
  EXPECT_EQ(second.getCpu(0), first.getCpu(0));
}
