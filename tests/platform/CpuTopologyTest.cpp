// The kernel's processor lists as the processor topology reads them.
#include <gtest/gtest.h>

#include <vector>

#include "platform/system/CpuTopology.h"

TEST(CpuListTest, ParsesRangesAndSkipsGarbage) {
  EXPECT_EQ(plat::sys::parseCpuList("0-3,8,10-11\n"), (std::vector<int>{0, 1, 2, 3, 8, 10, 11}));
  EXPECT_EQ(plat::sys::parseCpuList("5"), (std::vector<int>{5}));
  EXPECT_TRUE(plat::sys::parseCpuList("3-1").empty());
  EXPECT_TRUE(plat::sys::parseCpuList("").empty());
}
