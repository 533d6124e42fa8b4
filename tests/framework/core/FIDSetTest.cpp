// The id sets: lowest free id first, growth by the step, reuse after release.
#include "framework/core/FIDSet.h"

#include <gtest/gtest.h>

TEST(IDSet, ReceiverAndMenuSetsStartGrowAndReuse) {
  struct Case {
    int32_t first, step;
  } cases[] = {{1000, 128}, {100, 256}};
  for (const Case& c : cases) {
    FIDSet ids(c.first, c.step);
    EXPECT_EQ(ids.allocateID(), c.first);
    // Uses up the first block: with first 1000 and step 128 the ids 1000 to 1127 are taken, so the
    // next call must grow the set and give 1128.
    for (int32_t i = 1; i < c.step; ++i) ids.allocateID();
    EXPECT_EQ(ids.getBitCount(), c.step);
    EXPECT_EQ(ids.allocateID(), c.first + c.step) << "one growth";
    EXPECT_EQ(ids.getBitCount(), 2 * c.step);
    ids.releaseID(c.first);
    ids.releaseID(c.first - 1);  // outside: ignored
    EXPECT_EQ(ids.allocateID(), c.first);
    EXPECT_EQ(ids.allocateID(), c.first + c.step + 1);
    FIDSet copy(ids);
    // The copy carries the used ids along: after 1000 was reused and 1129 given out, it continues
    // with 1130.
    EXPECT_EQ(copy.allocateID(), c.first + c.step + 2);
  }
  EXPECT_EQ(FIDSet::receiverIds().getFirstId(), 1000);
  EXPECT_EQ(FIDSet::menuIds().getStep(), 256);
}
